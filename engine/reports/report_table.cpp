// The report table builder (see report_table.h).
#include "engine/reports/report_table.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/executor/solution_fetchers.h"
#include "engine/kernel/block_elements.h"
#include "engine/kernel/clock.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/host.h"
#include "engine/kernel/model_arrays.h"
#include "engine/kernel/name_lookup.h"
#include "engine/kernel/name_tables.h"
#include "engine/kernel/object_names.h"
#include "engine/kernel/set_storage.h"
#include "engine/reports/object_elements.h"
#include "engine/reports/range_report.h"
#include "engine/reports/report_lines.h"

namespace {

// Starting size of the text block only; TableBuilder::append enlarges it when needed.
constexpr int32_t kFirstTextRoom = 8000;
constexpr int32_t kNameRoom = 800;
// Increase and decrease given for a fixed variable, for which no range is looked up.
constexpr double kFixedRange = 1e30;

// What one item refers to, found in the shape phase.
enum class ItemKind { Text, CallerValue, Attribute, Scalar, RowName, RowNumber, Set };

// The shape phase of build fills an item and the fill phase only reads it. For a row name, rows
// and the four number vectors run in parallel, one entry per collected row; for other kinds they
// stay empty.
struct Item {
    std::string text;        // the item's characters as given
    std::string name;        // up to its terminator or first blank
    int32_t code = 0;        // normalised: 4..7 -> 0..3, 19..22 -> 15..18
    ItemKind kind = ItemKind::Text;
    int32_t number = 0;      // attribute, scalar, row name, row, set or caller index
    // Above 1 only for set members and row members, which take one column per index position.
    int32_t cols = 1;
    // the collected rows of a row name
    std::vector<int32_t> rows;
    std::vector<double> slacks, duals, decreases, increases;
    // Set when the collection reports substitution; right-hand side ranges of the item are then
    // refused.
    bool substituted = false;
};

// Both upper ranges fold onto the codes four below them, so 5 becomes 1 and 20 becomes 16, and one
// case in build serves both forms. Other codes pass through unchanged.
int32_t normalised(int32_t code) {
    if (code >= 4 && code <= 7) return code - 4;
    if (code >= 19 && code <= 22) return code - 4;
    return code;
}

// These two tests decide which codes may go with a variable name and which with a row; in build, a
// code that does not suit the kind of name found ends as TABLE_BAD_ITEM.
bool is_variable_code(int32_t c) { return (c >= 0 && c <= 3) || (c >= 15 && c <= 18) || c == ITEM_PRINTABLE_NAME; }
bool is_row_code(int32_t c) { return (c >= 8 && c <= 11) || c == 14 || c == 23 || c == 24 || c == 25; }

// The name of member entry k of the member-name table, trailing blanks dropped.
std::string member_name(WORKWORD* work, PRXTYPE& st, int32_t entry) {
    char name[NAMELEN + 1];
    int32_t length = 0;
    GET_PACKED_NAME(block_addr(work, st, st.ELEMNAMEH), entry, NAMELEN, name, length);
    while (length > 0 && name[length - 1] == ' ') --length;
    return std::string(name, static_cast<size_t>(std::max(length, 0)));
}

// Collects the rows of row name j into the item; the collection's blocks
// are released here on every path.
int32_t collect_rows(WORKWORD* work, PRXTYPE& st, int32_t j, Item& item) {
    // The five blocks live only within this call. Their contents are copied into the item's
    // vectors, so the fill phase does not depend on them.
    BLOCK_HANDLE rows = 0, values = 0, duals = 0, down = 0, up = 0;
    int32_t count = 0, capacity = 0, status = 0;
    COLLECT_ATTR_ELEMENTS(work, st, j, rows, values, duals, down, up, count, capacity, status);
    int32_t result = 0;
    if (status == ELEMENTS_BAD_NAME || status == ELEMENTS_TOO_MANY_DIMENSIONS) result = TABLE_ROWS_NOT_COLLECTED;
    else if (status == ELEMENTS_NO_MEMORY) result = TABLE_NO_MEMORY;
    if (result == 0) {
        // Substitution is not an error here: the rows, slacks and duals are still usable, and only
        // the range columns turn it into a failure.
        item.substituted = status == ELEMENTS_SUBSTITUTED;
        for (int32_t k = 1; k <= count; ++k) {
            item.rows.push_back(get_int(work, st, rows, k));
            item.slacks.push_back(get_real(work, st, values, k));
            item.duals.push_back(get_real(work, st, duals, k));
            item.decreases.push_back(get_real(work, st, down, k));
            item.increases.push_back(get_real(work, st, up, k));
        }
    }
    // Runs after failures as well, so blocks from a collection that stopped halfway are given
    // back.
    for (BLOCK_HANDLE* h : {&rows, &values, &duals, &down, &up}) RLSBLK(st, *h);
    return result;
}

// The index positions of generated row r (its frame: index sets, then members).
int32_t row_dimension(WORKWORD* work, PRXTYPE& st, int32_t r) {
    // A frame holds the d index sets and then the d members, so its length is 2d: begins of 11 and
    // 17 give 6 entries and 3 index positions.
    return (get_int(work, st, st.ROWBEGH, r + 1) - get_int(work, st, st.ROWBEGH, r)) / 2;
}

// A decimal number of at most 32 digits, 1 or more.
bool parse_number(const std::string& text, int32_t& k) {
    if (text.empty() || text.size() > 32) return false;
    int64_t value = 0;
    for (char ch : text) {
        if (ch < '0' || ch > '9') return false;
        value = value * 10 + (ch - '0');
        // Tested after each digit, so the 64-bit value cannot overflow however many of the 32
        // digits follow. Leading zeros are accepted: "007" gives 7.
        if (value > INT32_MAX) return false;
    }
    if (value < 1) return false;
    k = static_cast<int32_t>(value);
    return true;
}

// A row given by its number: leading digits of the text, 1 <= k <= NUMCON
// and the row without a name.
bool unnamed_row(WORKWORD* work, PRXTYPE& st, const std::string& text, int32_t& k) {
    if (text.empty() || text[0] < '0' || text[0] > '9') return false;
    int64_t value = 0;
    size_t i = 0;
    // Stops at the first character that is no digit, so text behind the number is ignored. A value
    // beyond NUMCON is refused at once, which also keeps the sum small.
    for (; i < text.size() && i < 32 && text[i] >= '0' && text[i] <= '9'; ++i) {
        value = value * 10 + (text[i] - '0');
        if (value > st.NUMCON) return false;
    }
    if (value < 1 || st.ROWNAMEH == 0) return false;
    k = static_cast<int32_t>(value);
    // A zero name entry marks a row without a name; a row that has one must be asked for by that
    // name.
    return get_int(work, st, st.ROWNAMEH, k) == 0;
}

// CLASS of variable v: "F" fixed, "N" nonlinear column, else "L"; a column
// outside the read-back model, or no read-back model, counts as fixed.
}  // namespace

const char* VARIABLE_CLASS_TEXT(WORKWORD* work, PRXTYPE& st, int32_t v) {
    if (get_int(work, st, st.VARSTATH, v) >= VAR_FIXED) return "F";
    const int32_t g = st.ROWMAPH > 0 ? get_int(work, st, st.ROWMAPH, v) - st.COLMAPOFF : 0;
    // The range of g is checked before RBNLCOLH is read with it, as a variable outside the
    // generated model has no entry there.
    if (st.RBNLCOLH <= 0 || g < 1 || g > st.SMCOLS) return "F";
    return get_int(work, st, st.RBNLCOLH, g) == 1 ? "N" : "L";
}

// CLASS of generated row r: "F" outside the generated model, "N" nonlinear, else "L".
const char* ROW_CLASS_TEXT(WORKWORD* work, PRXTYPE& st, int32_t r) {
    // With no row map g becomes 0 and the row counts as outside the model. Unlike the column flag,
    // which must equal 1, a row flag of 1 or more means nonlinear.
    const int32_t g = st.ROWI3H > 0 ? get_int(work, st, st.ROWI3H, r) - st.COLMAPOFF : 0;
    if (g < 1 || g > st.NUMCON || st.RBNLROWH <= 0 || g > st.SMROWS) return "F";
    return get_int(work, st, st.RBNLROWH, g) >= 1 ? "N" : "L";
}

const char* ROW_TYPE_TEXT(WORKWORD* work, PRXTYPE& st, int32_t r) {
    switch (get_int(work, st, st.ROWTYPH, r)) {
        case 1: return "<";
        case 0: return "=";
        case -1: return ">";
        case 2: return "MAX";
        case -2: return "MIN";
        default: return "?";
    }
}

namespace {

// Writes the cells during the fill phase. Numbers and texts are appended to their own blocks, and
// a cell holds just its kind and the 1-based position there, so several cells may share one text.
// The handles are references, so a block that SETBLK enlarges is seen by the caller too. Column
// widths grow with texts only; a column of numbers keeps width 0.
class TableBuilder {
public:
    TableBuilder(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE& kinds, BLOCK_HANDLE& indices, BLOCK_HANDLE& texts,
                 BLOCK_HANDLE& values, BLOCK_HANDLE& widths, int32_t nrows, int32_t ncols)
        : work_(work), st_(st), kinds_(kinds), indices_(indices), texts_(texts), values_(values), widths_(widths),
          ncols_(ncols) {
        (void)nrows;
    }

    // Appends a number to the cell values and makes cell (r, c) point to it.
    void number(int32_t r, int32_t c, double x) {
        // Tiny values are cleaned here, in the one place through which the numbers of an item
        // table pass.
        SNAP_TO_ZERO(st_, x);
        put_real(work_, st_, values_, ++nvalues_, x);
        put_cell(r, c, TABLE_NUMBER_CELL, nvalues_);
    }
    // Appends a text and its terminator; cell (r, c) points to it. False without room.
    bool text(int32_t r, int32_t c, const std::string& t) {
        int32_t at = 0;
        if (!append(t, at)) return false;
        put_cell(r, c, TABLE_TEXT_CELL, at);
        widen(c, static_cast<int32_t>(t.size()));
        return true;
    }
    bool append(const std::string& t, int32_t& at) {
        const int32_t len = static_cast<int32_t>(t.size());
        // The extra 1 is for the terminator. Growing doubles the room and adds space for the new
        // text: 8000 with a text of 10 becomes 16022, so a single step is enough.
        if (nchars_ + len + 1 > room_) {
            int32_t grown = 2 * room_ + 2 * len + 2, rc = 0;
            SETBLK(BLKCHAR, grown, work_, st_, texts_, rc);
            if (rc != 0) return false;
            room_ = grown;
        }
        // The address is taken after the possible growth and not kept between calls, because an
        // enlarged block may lie elsewhere.
        char* out = reinterpret_cast<char*>(block_addr(work_, st_, texts_));
        std::memcpy(out + nchars_, t.data(), static_cast<size_t>(len));
        out[nchars_ + len] = TXTSENTINEL;
        // Positions are 1-based and point at the text's first character; the reader finds the end
        // by the terminator.
        at = nchars_ + 1;
        nchars_ += len + 1;
        return true;
    }
    void put_cell(int32_t r, int32_t c, int32_t kind, int32_t index) {
        // Cells are stored row by row: with 3 columns, row 2 and column 1 give entry 4.
        const int32_t k = (r - 1) * ncols_ + c;
        put_int(work_, st_, kinds_, k, kind);
        put_int(work_, st_, indices_, k, index);
    }
    void widen(int32_t c, int32_t w) {
        if (get_int(work_, st_, widths_, c) < w) put_int(work_, st_, widths_, c, w);
    }
    // Must be called with the size of the allocated text block before the first append, since the
    // room starts at 0.
    void set_room(int32_t room) { room_ = room; }

private:
    WORKWORD* work_;
    PRXTYPE& st_;
    BLOCK_HANDLE &kinds_, &indices_, &texts_, &values_, &widths_;
    int32_t ncols_;
    int32_t nvalues_ = 0, nchars_ = 0, room_ = 0;
};

// Status 7: ERRTXT2 = " previous   failing" (terminators inside left out).
void lengths_differ(PRXTYPE& st, const std::string& previous, const std::string& failing) {
    auto clean = [](const std::string& t) {
        std::string out;
        for (char c : t)
            if (c != TXTSENTINEL) out.push_back(c);
        return out;
    };
    SET_ERRTXT2(st, " " + clean(previous) + "   " + clean(failing));
}

// The failing item's name in CMDBUF for message 102 (followed by a blank).
void failing_name(PRXTYPE& st, const std::string& name) {
    // Long names are cut so that the blank and the terminator still fit into CMDBUF.
    const size_t n = std::min(name.size(), static_cast<size_t>(CMDBUF_LEN - 2));
    std::memcpy(st.CMDBUF, name.data(), n);
    st.CMDBUF[n] = ' ';
    st.CMDBUF[n + 1] = TXTSENTINEL;
}

bool allocate(WORKWORD* work, PRXTYPE& st, int32_t kind, BLOCK_HANDLE& h, int32_t n) {
    // At least one element is requested, so a table without columns still gets its blocks.
    int32_t count = std::max(n, 1), rc = 0;
    SETBLK(kind, count, work, st, h, rc);
    return rc == 0;
}

// Works in two passes. The shape pass resolves each item, counts columns and checks that row
// counts agree; the fill pass then writes the cells into blocks of exactly that size. A negative n
// asks for one special value instead. On failure the blocks allocated so far stay in the caller's
// handles, and this function does not release them.
int32_t build(WORKWORD* work, PRXTYPE& st, int32_t n, BLOCK_HANDLE item_text, BLOCK_HANDLE item_end,
              BLOCK_HANDLE item_code, BLOCK_HANDLE& cell_kind, BLOCK_HANDLE& cell_index, BLOCK_HANDLE& item_cols,
              BLOCK_HANDLE& cell_text, BLOCK_HANDLE& cell_value, BLOCK_HANDLE& col_width, int32_t& nrows,
              int32_t& ncols, const int32_t* caller_values, int32_t caller_count) {
    if (n < 0) {
        double x = 0.0;
        switch (n) {
            case SPECIAL_STATUS: {
                int32_t code = 3;
                OUTPUT_VALUE_KIND(st, code);
                x = code;
                break;
            }
            case SPECIAL_ITERATIONS: x = st.SOLSTATE; break;
            case SPECIAL_RUN_TIME: x = CLOCKGETRUNTIME(st); break;
            case SPECIAL_BOUND: x = st.KSBOUND; break;
            case SPECIAL_VERSION: x = PRAXVERSION; break;
            default: return TABLE_BAD_ITEM;
        }
        // A special value needs only the three cell blocks; the item, text and width handles are
        // not touched.
        if (!allocate(work, st, BLKINT, cell_kind, 1) || !allocate(work, st, BLKINT, cell_index, 1) ||
            !allocate(work, st, BLKREAL8, cell_value, 1))
            return TABLE_NO_MEMORY;
        put_real(work, st, cell_value, 1, x);
        put_int(work, st, cell_kind, 1, TABLE_NUMBER_CELL);
        put_int(work, st, cell_index, 1, 1);
        nrows = ncols = 1;
        return 0;
    }

    // Shape.
    nrows = ncols = 0;
    if (!allocate(work, st, BLKINT, item_cols, n)) return TABLE_NO_MEMORY;
    std::vector<Item> items(static_cast<size_t>(n));
    const char* chars = n > 0 ? reinterpret_cast<const char*>(block_addr(work, st, item_text)) : nullptr;
    // Stays true while only quoted texts and caller values are seen, which have no row count of
    // their own.
    bool all_scalar = true;
    // 0 means that no row count is known yet.
    int32_t previous_rows = 0;
    std::string previous_text;
    for (int32_t i = 1; i <= n; ++i) {
        Item& item = items[static_cast<size_t>(i - 1)];
        // item_end holds running end positions: ends of 5 and 9 make item 2 the four characters
        // from offset 5.
        const int32_t from = i == 1 ? 0 : get_int(work, st, item_end, i - 1);
        const int32_t to = get_int(work, st, item_end, i);
        if (to > from) item.text.assign(chars + from, static_cast<size_t>(to - from));
        size_t stop = 0;
        while (stop < item.text.size() && item.text[stop] != TXTSENTINEL && item.text[stop] != ' ') ++stop;
        item.name = item.text.substr(0, stop);
        item.code = normalised(get_int(work, st, item_code, i));
        put_int(work, st, item_cols, i, 1);
        // A quoted text adds a column but no row count, and it is not looked up as a name.
        if (item.code == ITEM_QUOTED_TEXT) {
            ++ncols;
            continue;
        }
        if (item.code == ITEM_CALLER_VALUE) {
            int32_t k = 0;
            // The index is checked here against caller_count, so the fill pass can read
            // caller_values without a further test.
            if (!parse_number(item.name, k) || k > caller_count) {
                failing_name(st, item.name);
                return TABLE_BAD_ITEM;
            }
            item.kind = ItemKind::CallerValue;
            item.number = k;
            ++ncols;
            continue;
        }
        int32_t kind = 0, index = 0;
        std::string key = item.name + " ";
        FIND_MODEL_NAME(work, st, key.c_str(), kind, index);
        int32_t rows = 0;
        // The kind of name and the code must fit together. A row number is tried last, after the
        // lookup has given no usable pairing.
        if (kind == NAME_ATTRIBUTE && is_variable_code(item.code)) {
            item.kind = ItemKind::Attribute;
            rows = get_int(work, st, st.SETCARDH, get_int(work, st, st.ATTRSETH, index));
        } else if (kind == NAME_SCALAR && is_variable_code(item.code)) {
            item.kind = ItemKind::Scalar;
            // A scalar counts as one row and is not repeated: beside an attribute with 3 members
            // it makes the lengths differ.
            rows = 1;
        } else if (kind == NAME_ROW && is_row_code(item.code)) {
            item.kind = ItemKind::RowName;
            const int32_t rc = collect_rows(work, st, index, item);
            if (rc != 0) return rc;
            rows = static_cast<int32_t>(item.rows.size());
            // The first collected row sets the number of columns for the whole item; a row without
            // index sets still takes one column.
            if (item.code == ITEM_ROW_MEMBERS && rows > 0)
                item.cols = std::max(row_dimension(work, st, item.rows[0]), 1);
        } else if (kind == NAME_SET && item.code == ITEM_SET_MEMBERS) {
            item.kind = ItemKind::Set;
            // A set with no index sets gets one column for its member names, a derived set one for
            // each index set.
            item.cols = std::max(get_int(work, st, st.SETIXBEGH, index + 1) - get_int(work, st, st.SETIXBEGH, index),
                                 1);
            rows = get_int(work, st, st.SETCARDH, index);
        } else if (is_row_code(item.code) && unnamed_row(work, st, item.name, index)) {
            item.kind = ItemKind::RowNumber;
            rows = 1;
        } else {
            failing_name(st, item.name);
            return TABLE_BAD_ITEM;
        }
        item.number = index;
        ncols += item.cols;
        put_int(work, st, item_cols, i, item.cols);
        // Once a nonzero count is known, the next item with rows must have the same: 3 and 3 pass,
        // 3 and 4 stop here with both item texts in the message.
        if (previous_rows != 0 && rows != previous_rows) {
            lengths_differ(st, previous_text, item.text);
            return TABLE_LENGTHS_DIFFER;
        }
        previous_rows = rows;
        previous_text = item.text;
        nrows = rows;
        all_scalar = false;
    }
    // A named item without elements gives an empty table and success, and no cell blocks are
    // allocated. With texts and caller values alone the table has one row.
    if (nrows == 0) {
        if (!all_scalar) return 0;
        nrows = 1;
    }
    const int32_t cells = nrows * ncols;
    if (!allocate(work, st, BLKREAL8, cell_value, cells) || !allocate(work, st, BLKCHAR, cell_text, kFirstTextRoom) ||
        !allocate(work, st, BLKINT, cell_kind, cells) || !allocate(work, st, BLKINT, cell_index, cells) ||
        !allocate(work, st, BLKINT, col_width, ncols))
        return TABLE_NO_MEMORY;
    // Cleared first because widen only raises a width.
    for (int32_t c = 1; c <= ncols; ++c) put_int(work, st, col_width, c, 0);

    // Fill.
    TableBuilder table(work, st, cell_kind, cell_index, cell_text, cell_value, col_width, nrows, ncols);
    table.set_room(kFirstTextRoom);
    // An item can span several columns, so its first column is not its position in the list.
    int32_t c0 = 0;  // columns before the item
    char buffer[kNameRoom + 1];
    for (const Item& item : items) {
        const int32_t code = item.code;
        // The variable of row r of an attribute or scalar item.
        auto variable = [&](int32_t r) {
            if (item.kind == ItemKind::Scalar) return item.number;
            // Within a set the variables are stored member by member. With SETVARH 10 and 3
            // attributes, the second attribute of member 2 is variable 10 + 1 + 3 = 14.
            const int32_t s = get_int(work, st, st.ATTRSETH, item.number);
            const int32_t first = get_int(work, st, st.SETATTRH, s);
            const int32_t natt = get_int(work, st, st.SETATTRH, s + 1) - first;
            return get_int(work, st, st.SETVARH, s) + (item.number - first) + (r - 1) * natt;
        };
        auto row_of = [&](int32_t r) {
            return item.kind == ItemKind::RowNumber ? item.number : item.rows[static_cast<size_t>(r - 1)];
        };
        const int32_t c = c0 + 1;
        switch (code) {
            case ITEM_VALUE:
            case ITEM_REDUCED_COST:
            case ITEM_LOWER:
            case ITEM_UPPER:
                // Refused before any cell of the column is written, as reduced costs need dual
                // computation switched on.
                if (code == ITEM_REDUCED_COST && st.DUALCO <= 0) return TABLE_DUALS_OFF;
                for (int32_t r = 1; r <= nrows; ++r) {
                    const int32_t v = variable(r);
                    const double lb = get_real(work, st, st.VARLBH, v), ub = get_real(work, st, st.VARUBH, v);
                    // An upper bound at or below -PINF together with a lower bound of 0 is the
                    // stored form of a free variable; the table shows it as -PINF and PINF.
                    const bool free = ub <= -st.PINF && lb == 0.0;
                    double x = 0.0;
                    if (code == ITEM_VALUE) x = get_real(work, st, st.VARVALH, v);
                    else if (code == ITEM_REDUCED_COST) x = get_real(work, st, st.VARDJH, v);
                    else if (code == ITEM_LOWER) x = free ? -st.PINF : lb;
                    else x = free ? st.PINF : ub;
                    table.number(r, c, x);
                }
                break;
            case ITEM_OBJ_INCREASE:
            case ITEM_OBJ_DECREASE:
                for (int32_t r = 1; r <= nrows; ++r) {
                    const int32_t v = variable(r);
                    double x = kFixedRange;
                    // Fixed variables take the constant and need no ranging data, so a column made
                    // up of them succeeds even with ranging off. The first variable that is not
                    // fixed brings the check below into play.
                    if (get_int(work, st, st.VARSTATH, v) < VAR_FIXED) {
                        if (st.DUALCO != 2 || st.SMINTVARS > 0) return TABLE_RANGES_OFF;
                        double current = 0.0, increase = 0.0, decrease = 0.0;
                        // A range that is not available is shown as 0 and does not stop the table.
                        if (GET_VAR_RANGE(work, st, v, 0, current, increase, decrease) == RANGE_NOT_AVAILABLE)
                            increase = decrease = 0.0;
                        x = code == ITEM_OBJ_INCREASE ? increase : decrease;
                    }
                    table.number(r, c, x);
                }
                break;
            case ITEM_SLACK:
            case ITEM_DUAL:
                if (code == ITEM_DUAL && st.DUALCO <= 0) return TABLE_DUALS_OFF;
                for (int32_t r = 1; r <= nrows; ++r) {
                    double slack = 0.0, dual = 0.0;
                    // Named rows had slack and dual collected in the shape pass; a row given by
                    // number is fetched only now.
                    if (item.kind == ItemKind::RowNumber) {
                        GET_ROW_SOLUTION(work, st, item.number, slack, dual, 0);
                    } else {
                        slack = item.slacks[static_cast<size_t>(r - 1)];
                        dual = item.duals[static_cast<size_t>(r - 1)];
                    }
                    table.number(r, c, code == ITEM_SLACK ? slack : dual);
                }
                break;
            case ITEM_RHS_INCREASE:
            case ITEM_RHS_DECREASE:
                // Tested ahead of the ranging switch, so a substituted row is reported as such
                // even when ranging is off.
                if (item.substituted) return TABLE_ROW_SUBSTITUTED;
                if (st.DUALCO != 2) return TABLE_RANGES_OFF;
                for (int32_t r = 1; r <= nrows; ++r) {
                    double x = 0.0;
                    if (item.kind == ItemKind::RowNumber) {
                        double current = 0.0, increase = 0.0, decrease = 0.0;
                        const int32_t rc = GET_ROW_RANGE(work, st, item.number, 0, current, increase, decrease);
                        // A row that was not generated stops the table, while a range that is
                        // merely not available leaves x at 0.
                        if (rc == RANGE_NOT_GENERATED) return TABLE_ROW_SUBSTITUTED;
                        if (rc != RANGE_NOT_AVAILABLE) x = code == ITEM_RHS_INCREASE ? increase : decrease;
                    } else {
                        x = code == ITEM_RHS_INCREASE ? item.increases[static_cast<size_t>(r - 1)]
                                                      : item.decreases[static_cast<size_t>(r - 1)];
                    }
                    table.number(r, c, x);
                }
                break;
            case ITEM_CALLER_VALUE:
                // The one caller value is repeated down the column, stored again for each row.
                for (int32_t r = 1; r <= nrows; ++r) table.number(r, c, caller_values[item.number - 1]);
                break;
            case ITEM_SET_MEMBERS: {
                const int32_t s = item.number;
                const int32_t first = get_int(work, st, st.SETIXBEGH, s);
                const int32_t d = get_int(work, st, st.SETIXBEGH, s + 1) - first;
                for (int32_t m = 1; m <= nrows; ++m) {
                    // A set without index sets has its names in consecutive entries from SETELEMH:
                    // base 21 and member 3 give entry 23.
                    if (d < 1) {
                        if (!table.text(m, c, member_name(work, st, get_int(work, st, st.SETELEMH, s) + m - 1)))
                            return TABLE_NO_MEMORY;
                        continue;
                    }
                    int32_t tuple[MAX_SET_DIMENSION];
                    int32_t arity = 0;
                    // Splits member m of a derived set into one position per index set; the names
                    // are then read from those parent sets.
                    MEMBER_INDEX_TUPLE(work, st, s, m, arity, tuple);
                    for (int32_t j = 1; j <= d; ++j) {
                        const int32_t p = get_int(work, st, st.IXSETLSTH, first + j - 1);
                        // An index position beyond the tuple's length falls back to the parent
                        // set's first member.
                        const int32_t t = j <= arity ? tuple[j - 1] : 1;
                        if (!table.text(m, c0 + j, member_name(work, st, get_int(work, st, st.SETELEMH, p) + t - 1)))
                            return TABLE_NO_MEMORY;
                    }
                }
                break;
            }
            case ITEM_ROW_MEMBERS: {
                // A row given by number has no members to show, so the number itself is printed as
                // it was typed.
                if (item.kind == ItemKind::RowNumber) {
                    if (!table.text(1, c, item.name)) return TABLE_NO_MEMORY;
                    break;
                }
                const int32_t d = row_dimension(work, st, item.rows[0]);
                for (int32_t r = 1; r <= nrows; ++r) {
                    const int32_t row = row_of(r);
                    // A row name without index sets has no member names either, so the row's own
                    // name fills the column.
                    if (d < 1) {
                        int32_t len = kNameRoom;
                        ROW_NAME(work, st, item.rows[0], buffer, len);
                        if (!table.text(r, c, std::string(buffer, static_cast<size_t>(std::max(len, 0)))))
                            return TABLE_NO_MEMORY;
                        continue;
                    }
                    const int32_t begin = get_int(work, st, st.ROWBEGH, row);
                    for (int32_t j = 1; j <= d; ++j) {
                        // The sets come first in the frame and the members d entries later: with
                        // begin 11 and d 2, the sets are at 11 and 12 and their members at 13 and
                        // 14.
                        const int32_t set = get_int(work, st, st.SAROWH, begin + j - 1);
                        const int32_t member = get_int(work, st, st.SAROWH, begin + d + j - 1);
                        if (!table.text(r, c0 + j,
                                        member_name(work, st, get_int(work, st, st.SETELEMH, set) + member - 1)))
                            return TABLE_NO_MEMORY;
                    }
                }
                break;
            }
            case ITEM_PRINTABLE_NAME:
                for (int32_t r = 1; r <= nrows; ++r) {
                    std::string name;
                    if (item.kind == ItemKind::RowNumber) {
                        name = item.name.substr(0, NAMELEN);
                    } else {
                        // Reset for each row, because the name routines replace the room with the
                        // length of the name.
                        int32_t len = kNameRoom;
                        if (item.kind == ItemKind::RowName) ROW_NAME(work, st, row_of(r), buffer, len);
                        else VARIABLE_NAME(work, st, variable(r), buffer, len);
                        name.assign(buffer, static_cast<size_t>(std::max(len, 0)));
                    }
                    if (!table.text(r, c, name)) return TABLE_NO_MEMORY;
                }
                break;
            case ITEM_QUOTED_TEXT: {
                int32_t at = 0;
                // The text is stored once and the cells of the column all point to it; the width
                // is therefore raised by hand below.
                if (!table.append(item.text, at)) return TABLE_NO_MEMORY;
                for (int32_t r = 1; r <= nrows; ++r) table.put_cell(r, c, TABLE_TEXT_CELL, at);
                table.widen(c, static_cast<int32_t>(item.text.size()));
                break;
            }
            case ITEM_TYPE:
            case ITEM_CLASS:
                for (int32_t r = 1; r <= nrows; ++r) {
                    const int32_t v = variable(r);
                    const char* t = code == ITEM_TYPE ? (get_int(work, st, st.VARTYPH, v) == 1 ? "I" : "C")
                                                      : VARIABLE_CLASS_TEXT(work, st, v);
                    if (!table.text(r, c, t)) return TABLE_NO_MEMORY;
                }
                break;
            case ITEM_ROW_TYPE:
            case ITEM_ROW_CLASS:
                for (int32_t r = 1; r <= nrows; ++r) {
                    const int32_t row = row_of(r);
                    if (!table.text(r, c, code == ITEM_ROW_TYPE ? ROW_TYPE_TEXT(work, st, row) : ROW_CLASS_TEXT(work, st, row)))
                        return TABLE_NO_MEMORY;
                }
                break;
            default: break;
        }
        // Moves on by the columns the item was given in the shape pass, which keeps both passes in
        // step.
        c0 += item.cols;
    }
    return 0;
}

}  // namespace

void BUILD_REPORT_TABLE(WORKWORD* work, PRXTYPE& st, int32_t n, BLOCK_HANDLE item_text, BLOCK_HANDLE item_end,
                        BLOCK_HANDLE item_code, int32_t progress, BLOCK_HANDLE& cell_kind, BLOCK_HANDLE& cell_index,
                        BLOCK_HANDLE& item_cols, BLOCK_HANDLE& cell_text, BLOCK_HANDLE& cell_value,
                        BLOCK_HANDLE& col_width, int32_t& nrows, int32_t& ncols, const int32_t* caller_values,
                        int32_t caller_count, int32_t& status) {
    status = build(work, st, n, item_text, item_end, item_code, cell_kind, cell_index, item_cols, cell_text,
                   cell_value, col_width, nrows, ncols, caller_values, caller_count);
    // Runs after success and failure alike, because build reports errors by its result and leaves
    // this one way out.
    if (is_true(progress)) host().KSBREMV();
}
