// PICTURE: the loaded model's matrix as a text picture, one character per
// coefficient, in model order or reordered (lower-triangular first, blocks).
#include "engine/solver/matrix_picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/generator/loaded_model.h"
#include "engine/kernel/block_elements.h"
#include "engine/kernel/console.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/host.h"
#include "engine/kernel/listing_interrupt.h"
#include "engine/kernel/object_names.h"
#include "engine/modelfiles/row_text.h"
#include "engine/solver/derived_models.h"

namespace {

// Longest record written, its leading blank included; write_record cuts off the rest.
constexpr int32_t kRecordLen = 800;
constexpr int32_t kPermNoMemory = 1, kPermLibrary = 2, kPermNoBlocks = 3;

// The lower bound of each symbol's interval of absolute values.
struct SymbolEntry {
    double bound;
    char letter;
};
// The bounds must stay in ascending order because PICTURE_SYMBOL scans them upwards. An interval
// includes its own bound but not the next: 0.5 gives T, 10 gives B and 15 also gives B.
constexpr SymbolEntry kSymbols[14] = {{0.0, 'Z'},  {1e-6, 'Y'}, {1e-5, 'X'}, {1e-4, 'W'}, {1e-3, 'V'},
                                      {1e-2, 'U'}, {0.1, 'T'},  {1.0, 'A'},  {10.0, 'B'}, {100.0, 'C'},
                                      {1e3, 'D'},  {1e4, 'E'},  {1e5, 'F'},  {1e6, 'G'}};

// The model row named by picture row r (1 the objective).
int32_t model_row(WORKWORD* work, PRXTYPE& st, int32_t r) {
    // With an objective, picture row 1 is that row. The other rows are passed on as solver indices
    // counted from 0, so picture row 2 is solver row 0.
    if (r == 1 && st.OBJROW != 0) return st.OBJROW;
    return MODEL_ROW_OF_SOLVER_ROW(work, r - 2, st);
}

void write_record(PRXTYPE& st, const std::string& built) {
    std::string record = " " + built;
    if (record.size() > static_cast<size_t>(kRecordLen)) record.resize(kRecordLen);
    WRITE_LINE(st, st.OUTUNIT, record.data(), static_cast<int32_t>(record.size()));
}

struct Labels {
    std::vector<std::string> names;
    int32_t longest = 0;
};

// Reads the labels through GETNOPT and cuts its run of characters into strings. Both blocks are
// released on success and on failure, since GETNOPT leaves them to its caller.
bool read_labels(WORKWORD* work, PRXTYPE& st, int32_t which, Labels& out) {
    BLOCK_HANDLE text = 0, ends = 0;
    int32_t count = 0, status = 0;
    GETNOPT(work, &st, &which, &text, &ends, &count, &out.longest, &status);
    if (status == 0) {
        const char* chars = text != 0 ? reinterpret_cast<const char*>(block_addr(work, st, text)) : "";
        int32_t from = 0;
        for (int32_t k = 1; k <= count; ++k) {
            // Each end is a running total: labels X1 and COST have ends 2 and 6, so the second is
            // the four characters from offset 2. An empty label repeats the previous end.
            const int32_t to = get_int(work, st, ends, k);
            out.names.emplace_back(chars + from, static_cast<size_t>(to - from));
            from = to;
        }
    }
    RLSBLK(st, text);
    RLSBLK(st, ends);
    return status == 0;
}

// The entries of each row: (column, position in the column-wise arrays).
using RowIndex = std::vector<std::vector<std::pair<int32_t, int32_t>>>;

// Turns the column-wise arrays into lists by row, so that a picture line need not search every
// column. Element 0 stays empty because rows count from 1.
RowIndex row_index(WORKWORD* work, PRXTYPE& st) {
    RowIndex rows(static_cast<size_t>(std::max(st.SMROWS, 0)) + 1);
    if (st.SMNONZ <= 0 || st.RBBEGH == 0) return rows;
    for (int32_t j = 1; j <= st.SMCOLS; ++j) {
        // Column j owns the positions from its own start up to, but not including, the start of
        // column j + 1. Signs are stripped here and on the row numbers; the sign of a row number
        // is looked at again when the cell is drawn.
        const int32_t from = std::abs(get_int(work, st, st.RBBEGH, j)), to = std::abs(get_int(work, st, st.RBBEGH, j + 1));
        for (int32_t k = from; k < to && k <= st.SMNONZ; ++k) {
            const int32_t r = std::abs(get_int(work, st, st.RBROWH, k));
            if (r >= 1 && r <= st.SMROWS) rows[static_cast<size_t>(r)].push_back({j, k});
        }
    }
    return rows;
}

// Draws the picture panel by panel. The object owns the four order blocks, so its destructor
// releases them on every early return of run(), whether after an error or an interrupt.
class Picture {
public:
    Picture(WORKWORD* work, PRXTYPE& st, int32_t variant, int32_t option)
        : work_(work), st_(st), variant_(variant), option_(option) {}
    ~Picture() {
        for (BLOCK_HANDLE* h : {&col_order_, &row_order_, &col_pos_, &row_pos_}) RLSBLK(st_, *h);
    }

    void run() {
        // Variant 0 skips the reordering and leaves the four handles at 0, so the order blocks may
        // be read only when variant_ is at least 1.
        if (variant_ >= 1) {
            host().WINDOZ();
            int32_t blocks = 0, status = 0;
            GETPERM(work_, st_, variant_, option_, blocks, col_order_, row_order_, col_pos_, row_pos_, status);
            if (status == kPermNoMemory) return ERRMSH(work_, st_, ERR_GENERATOR_OUT_OF_MEMORY);
            if (status == kPermLibrary) return ERRMSH(work_, st_, ERR_KORVA_API_ERROR);
            if (status == kPermNoBlocks) return ERRMSH(work_, st_, ERR_UNABLE_FIND_BLOCK_PARTITIONING);
            if (status != 0) return ERRMSH(work_, st_, ERR_GENERATOR_OUT_OF_MEMORY);
        }
        host().WINDOZ();
        Labels columns, rows;
        if (!read_labels(work_, st_, 1, columns) || !read_labels(work_, st_, 0, rows))
            return ERRMSH(work_, st_, ERR_GENERATOR_OUT_OF_MEMORY);
        const RowIndex index = row_index(work_, st_);
        const int32_t page = REPORT_PAGE_WIDTH(st_);
        // Row labels get at most half the line length, which leaves room for cells when a name is
        // very long.
        const int32_t w = std::min(rows.longest, st_.LINLEN / 2);
        const int32_t ncols = st_.SMCOLS;
        if (ncols <= 0) {
            WRITE_BLANK_LINES(st_, st_.OUTUNIT, 1);
            host().PRINTB();
            return;
        }
        const bool maximised = st_.OBJROW > 0 && get_int(work_, st_, st_.ROWTYPH, st_.OBJROW) == 2;
        // The picture leaves out the dummy row and the rows counted by NPOSDROWS and NPOSDSYMROWS:
        // with 10 rows, 2 of them in NPOSDROWS and none of the others, 8 are drawn.
        const int32_t p = st_.SMROWS - st_.DUMMYROW - st_.NPOSDROWS - st_.NPOSDSYMROWS;
        const bool reordered = variant_ >= 1;
        int32_t done = 0, listed = 0;
        while (done < ncols) {
            WRITE_BLANK_LINES(st_, st_.OUTUNIT, 1);
            // A column takes two characters, one for the sign and one for the symbol. With page 80
            // and w 8 that is (80 - 8 - 3) / 2 = 34 columns. The minimum of 1 below keeps the loop
            // advancing on a page narrower than the labels.
            int32_t n = std::min((page - w - 3) / 2, ncols - done);
            n = std::max(n, 1);
            bool rhs_part = false;
            if (done + n >= ncols) {
                // The last panel also needs four characters for the right-hand side. With page 80,
                // w 8 and 34 columns left, 83 characters would be needed, so 32 are drawn now and
                // the last two go with the right-hand side in one more panel. At one or two
                // columns the right-hand side is always taken, so the loop ends.
                if (w + 3 + 2 * n + 4 > page && n > 2) n -= 2;
                else rhs_part = true;
            }
            // Column heads, aligned at the bottom.
            for (int32_t l = 1; l <= columns.longest; ++l) {
                std::string line(static_cast<size_t>(w + 3 + 2 * n), ' ');
                for (int32_t c = 1; c <= n; ++c) {
                    const std::string& label = columns.names[static_cast<size_t>(shown_column(done + c) - 1)];
                    const int32_t d = columns.longest - static_cast<int32_t>(label.size());
                    if (l > d) line[static_cast<size_t>(w + 2 + 2 * c - 1)] = label[static_cast<size_t>(l - d - 1)];
                }
                write_line(line);
            }
            WRITE_BLANK_LINES(st_, st_.OUTUNIT, 1);
            const int32_t b = w + 3;
            for (int32_t r = 1; r <= p; ++r) {
                if (++listed % LISTING_POLL_EVERY == 0 && LISTING_INTERRUPTED(work_, st_)) return;
                int32_t row = r;
                // Row 1 keeps its place in a reordered picture. The order block holds row numbers
                // counted from 0 without row 1, hence r - 1 as the element and the added 2.
                if (reordered && r >= 2) row = get_int(work_, st_, row_order_, r - 1) + 2 - st_.DUMMYROW;
                std::string line(static_cast<size_t>(b + 2 * n + 4), ' ');
                // Print positions count from 1, the string from 0.
                auto at = [&](int32_t pos) -> char& { return line[static_cast<size_t>(pos - 1)]; };
                // The label, cut to the label width so that the cells stay under their heads.
                std::string label =
                    row >= 1 && row <= static_cast<int32_t>(rows.names.size()) ? rows.names[static_cast<size_t>(row - 1)] : "";
                if (static_cast<int32_t>(label.size()) > w) label.resize(static_cast<size_t>(w));
                // The label is set flush right against the colon: with w 8 a label of three
                // characters takes positions 7 to 9 and the colon position 10.
                for (size_t k = 0; k < label.size(); ++k)
                    at(w + 2 - static_cast<int32_t>(label.size()) + static_cast<int32_t>(k)) = label[k];
                at(w + 2) = ':';
                // Guide marks for the eye, every 3 positions on each third row and every 6 on the
                // others. They are placed before the coefficients so that those overwrite them.
                const int32_t s = r % 3 == 0 ? 3 : 6;
                for (int32_t pos = b + 1; pos <= b + 2 * n; pos += s) at(pos) = '\'';
                int32_t last = b + 2 * n;
                if (row >= 1 && row <= st_.SMROWS) {
                    for (const auto& [column, k] : index[static_cast<size_t>(row)]) {
                        // col_pos_ is the way back from col_order_: it gives the place of a model
                        // column in the picture, counted from 0. Entries outside the current panel
                        // are skipped.
                        const int32_t position = reordered ? get_int(work_, st_, col_pos_, column) + 1 : column;
                        if (position <= done || position > done + n) continue;
                        const int32_t c = position - done;
                        // A negative row number marks an entry that has no constant to show; it is
                        // drawn as a question mark and its value is not read.
                        if (get_int(work_, st_, st_.RBROWH, k) < 0) {
                            at(b + 2 * c - 1) = '?';
                            continue;
                        }
                        double value = get_real(work_, st_, st_.RBVALH, k);
                        // For a maximised objective the sign is turned before drawing, and only in
                        // row 1.
                        if (r == 1 && maximised) value = -value;
                        at(b + 2 * c - 1) = symbol(std::fabs(value));
                        // The sign stands just before its symbol: with b 11 the first column has
                        // its symbol at 12 and its sign at 11.
                        if (value < 0) at(b + 2 * c - 2) = '-';
                    }
                }
                if (rhs_part && row >= 1 && row <= st_.SMROWS) {
                    const int32_t type = get_int(work_, st_, st_.RBTYPH, row);
                    if (r == 1) {
                        if (type == 1 || type == -1) {
                            const char* word = type == 1 ? "MIN" : "MAX";
                            for (int32_t k = 0; k < 3; ++k) at(b + 2 * n + 2 + k) = word[k];
                            last = b + 2 * n + 4;
                        }
                    } else {
                        const double rhs = get_real(work_, st_, st_.RBRHSH, row);
                        at(b + 2 * n + 2) = type == 0 ? '=' : type == 1 ? '<' : type == -1 ? '>' : ' ';
                        if (rhs < 0) at(b + 2 * n + 3) = '-';
                        // Zero is tested apart because PICTURE_SYMBOL would give it the letter Z,
                        // the same as a tiny value.
                        at(b + 2 * n + 4) = rhs == 0.0 ? '0' : PICTURE_SYMBOL(rhs);
                        last = b + 2 * n + 4;
                    }
                }
                // Cuts the line after its last used position, so rows without a right-hand side
                // carry no trailing blanks for it.
                line.resize(static_cast<size_t>(last));
                write_line(line);
            }
            done += n;
        }
        WRITE_BLANK_LINES(st_, st_.OUTUNIT, 1);
        host().PRINTB();
    }

private:
    int32_t shown_column(int32_t k) {
        // The order block counts columns from 0, while the labels and arrays count from 1.
        return variant_ >= 1 ? get_int(work_, st_, col_order_, k) + 1 : k;
    }
    static char symbol(double a) { return PICTURE_SYMBOL(a); }
    void write_line(const std::string& line) { write_record(st_, line); }

    WORKWORD* work_;
    PRXTYPE& st_;
    int32_t variant_, option_;
    BLOCK_HANDLE col_order_ = 0, row_order_ = 0, col_pos_ = 0, row_pos_ = 0;
};

}  // namespace

// The sign is dropped and left to the caller to draw. A whole 3 gives the digit 3, 2.5 gives A and
// 10 gives B, because digits stop at 9.
char PICTURE_SYMBOL(double value) {
    const double a = std::fabs(value);
    if (a >= 1.0 && a <= 9.0 && a == std::floor(a)) return static_cast<char>('0' + static_cast<int>(a));
    if (a >= kSymbols[13].bound) return kSymbols[13].letter;
    for (int i = 0; i < 13; ++i)
        if (a < kSymbols[i + 1].bound) return kSymbols[i].letter;
    // Reached only by a NaN, for which every comparison above is false.
    return kSymbols[13].letter;
}

// Collects all labels in one string first, because the size of the text block is known only at the
// end. The ends block is sized before that, with at least one element even when there are no
// labels.
extern "C" void GETNOPT(WORKWORD* work, PRXTYPE* state, const int32_t* which, BLOCK_HANDLE* text,
                        BLOCK_HANDLE* ends, int32_t* count, int32_t* longest, int32_t* status) {
    PRXTYPE& st = *state;
    *longest = 0;
    *status = 0;
    const bool columns = *which == 1;
    *count = columns ? st.SMCOLS : st.SMROWS - st.NPOSDROWS - st.NPOSDSYMROWS;
    *count = std::max(*count, 0);
    int32_t size = std::max(*count, 1), rc = 0;
    SETBLK(BLKINT, size, work, st, *ends, rc);
    if (rc != 0) {
        *status = rc;
        return;
    }
    std::string all;
    std::vector<char> buffer(static_cast<size_t>(std::max<int32_t>(st.LINLEN, 64)) + 1);
    for (int32_t k = 1; k <= *count; ++k) {
        // len goes in as the room in the buffer and comes back as the length of the name, so it
        // must be set anew for each label.
        int32_t len = static_cast<int32_t>(buffer.size()) - 1;
        if (columns) {
            VARIABLE_NAME(work, st, VARIABLE_OF_COLUMN(work, st, k - 1), buffer.data(), len);
        } else {
            const int32_t row = model_row(work, st, k);
            if (row >= 1 && row <= st.NUMCON) {
                ROW_NAME(work, st, row, buffer.data(), len);
            } else {
                // A row without a model row in 1..NUMCON is labelled with its picture row number.
                const std::string number = std::to_string(k);
                len = static_cast<int32_t>(number.size());
                std::memcpy(buffer.data(), number.data(), number.size());
            }
        }
        int32_t added = 0;
        for (int32_t i = 0; i < len; ++i)
            if (buffer[static_cast<size_t>(i)] != ' ') {
                all.push_back(buffer[static_cast<size_t>(i)]);
                ++added;
            }
        put_int(work, st, *ends, k, static_cast<int32_t>(all.size()));
        *longest = std::max(*longest, added);
    }
    // With no characters at all there is no text block; status stays 0 and the ends are still
    // valid.
    if (all.empty()) {
        RLSBLK(st, *text);
        return;
    }
    int32_t n = static_cast<int32_t>(all.size());
    SETBLK(BLKCHAR, n, work, st, *text, rc);
    if (rc != 0) {
        *status = rc;
        return;
    }
    std::memcpy(block_addr(work, st, *text), all.data(), all.size());
}

void MATRIX_PICTURE(WORKWORD* work, PRXTYPE& st, int32_t variant, int32_t option) {
    Picture picture(work, st, variant, option);
    picture.run();
}
