// The generated-text line buffer and the name lists of the equivalent model.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/kernel/memory.h"
#include "engine/kernel/name_lookup.h"
#include "engine/modelfiles/equiv_model.h"

namespace {

// Grows a block to at least need elements (doubling, at least minimum).
bool grow(WORKWORD* work, PRXTYPE& st, int32_t kind, BLOCK_HANDLE& h, int32_t& capacity, int64_t need,
          int32_t minimum) {
    // The handle is tested too: a block that was not allocated yet has to be made even if the
    // capacity would do.
    if (need <= capacity && h != 0) return true;
    // Computed in 64 bits so that doubling cannot overflow before the INTBIG test. A need of 1
    // with minimum 256 gives 256; a need of 257 then gives 514.
    int64_t c = std::max<int64_t>(minimum, 2 * std::max<int64_t>(need, capacity));
    if (c > INTBIG) return false;
    int32_t count = static_cast<int32_t>(c), s = 0;
    SETBLK(kind, count, work, st, h, s);
    if (s != 0) return false;
    capacity = count;
    return true;
}

}  // namespace

int32_t GENERATED_LINE_WIDTH(const PRXTYPE& st) { return st.LINLEN - kListingLabelRoom; }

void FLUSH_TEXT_LINE(WORKWORD* work, PRXTYPE& st, int32_t need, ModelTextBuilder& b, bool indent, int32_t& status) {
    status = 0;
    // With LINLEN 80 the width is 70 and the limit 69: a line of 60 takes 8 more characters, but 9
    // move it out first. An empty line is not moved, so a fragment wider than the limit gets a
    // line to itself.
    if (b.line_length + need < GENERATED_LINE_WIDTH(st) - 1 || b.line_length <= 0) return;
    if (b.lines >= b.line_capacity &&
        !grow(work, st, BLKINT, b.ends, b.line_capacity, b.lines + 1, 256)) {
        status = 1;
        return;
    }
    // The extra 1 is room for the indent blank, counted whether or not indent is set.
    const int64_t total = static_cast<int64_t>(b.text_length) + b.line_length + 1;
    if (total > b.text_capacity && !grow(work, st, BLKCHAR, b.text, b.text_capacity, total, 2048)) {
        status = 1;
        return;
    }
    // The address is fetched after both blocks have grown, so that it belongs to the block as it
    // is now.
    char* chars = reinterpret_cast<char*>(block_addr(work, st, b.text));
    if (indent) chars[b.text_length++] = ' ';
    std::memcpy(chars + b.text_length, st.CMDBUF, static_cast<size_t>(b.line_length));
    b.text_length += b.line_length;
    // Stores the 1-based position of the line's last character. "AB" and then "C", both indented,
    // give the ends 3 and 5.
    reinterpret_cast<int32_t*>(block_addr(work, st, b.ends))[b.lines++] = b.text_length;
    b.line_length = 0;
}

void APPEND_TO_LINE(PRXTYPE& st, ModelTextBuilder& b, const std::string& text) {
    const int32_t room = CMDBUF_LEN - b.line_length;
    const int32_t n = std::min<int32_t>(static_cast<int32_t>(text.size()), room);
    std::memcpy(st.CMDBUF + b.line_length, text.data(), static_cast<size_t>(std::max(n, 0)));
    b.line_length += std::max(n, 0);
}

void APPEND_NAME_TO_LINE(WORKWORD* work, PRXTYPE& st, ModelTextBuilder& b, int32_t i, const PackedNameList& names,
                         int32_t& status) {
    const std::string name = names.name(i).substr(0, 800);
    FLUSH_TEXT_LINE(work, st, static_cast<int32_t>(name.size()) + 1, b, true, status);
    if (status != 0) return;
    APPEND_TO_LINE(st, b, " " + name);
}

void MAKE_GENERIC_NAMES(int32_t n, PackedNameList& names, char prefix) {
    // The digit count of n is the width of the numbers, so the names come out equally long: n =
    // 120 with prefix X gives X001 to X120.
    const int32_t w = n < 1 ? 1 : static_cast<int32_t>(std::log10(static_cast<float>(n))) + 1;
    names = PackedNameList{};
    for (int32_t i = 1; i <= n; ++i) {
        const std::string digits = std::to_string(i);
        names.add(std::string(1, prefix) + std::string(static_cast<size_t>(w) - digits.size(), '0') + digits);
    }
}

// The cut to 800 characters keeps a name within scratch. Names are not compared with each other
// here; that is the work of MAKE_NAMES_DISTINCT.
void MAKE_NAMES_LEGAL(PackedNameList& names, int32_t& changed) {
    PackedNameList out;
    changed = 0;
    for (int32_t i = 1; i <= names.count(); ++i) {
        std::string name = names.name(i).substr(0, 800);
        while (!name.empty() && name.back() == ' ') name.pop_back();
        char scratch[801];
        std::memcpy(scratch, name.data(), name.size());
        int32_t n = static_cast<int32_t>(name.size()), unchanged = 0;
        MAKE_VALID_NAME(scratch, n, 1, unchanged);
        if (unchanged == 0) ++changed;
        out.add(std::string(scratch, static_cast<size_t>(std::max(n, 0))));
    }
    names = std::move(out);
}

int32_t MAKE_NAMES_DISTINCT(PackedNameList& names, std::unordered_set<std::string>& taken) {
    int32_t changed = 0;
    PackedNameList out;
    for (int32_t i = 1; i <= names.count(); ++i) {
        std::string name = names.name(i);
        if (name.empty() || taken.count(name) != 0) {
            const std::string stem = name.empty() ? "_" : name;
            std::string candidate;
            // Counts up until the name is free: with A and A_2 taken, another A becomes A_3. An
            // empty name has the stem "_" and starts at "__2".
            for (int32_t k = 2; taken.count(candidate = stem + "_" + std::to_string(k)) != 0; ++k) {
            }
            name = candidate;
            ++changed;
        }
        // Final names go into taken at once, so later names of this list, and of other lists
        // sharing the set, are checked against them.
        taken.insert(name);
        out.add(name);
    }
    names = std::move(out);
    return changed;
}

// Adds 1 to the number at the end of each name and writes it with at least width digits. The new
// list is built aside, so one name off the pattern leaves the whole list as it was.
void RENUMBER_NAME_SUFFIXES(PRXTYPE& st, PackedNameList& names, int32_t width) {
    if (st.NSTAGES < 0 || st.NSCEN <= 0 || names.count() <= 0) return;
    PackedNameList out;
    for (int32_t i = 1; i <= names.count(); ++i) {
        std::string name = names.name(i).substr(0, 800);
        const int32_t v = static_cast<int32_t>(name.size());
        std::string head;
        size_t u = name.rfind('_');
        if (u == std::string::npos) {
            if (name.compare(0, 3, "NAC") != 0) return;  // off the pattern: the list stays
            head = "_";
            u = 0;
        }
        // X_AB0007 with width 3 keeps "X_AB", needs a zero in front of the last three digits,
        // reads 7 and becomes X_AB008. NAC0004 with width 4 has no "_" and becomes _NAC0005.
        const int32_t keep = static_cast<int32_t>(u) + 3;  // stem, "_" and two characters
        if (keep > v) return;
        int64_t k = 0;
        for (int32_t p = keep; p < v; ++p) {
            const char c = name[p];
            if (p < v - width) {
                if (c != '0') return;
            } else {
                if (c < '0' || c > '9') return;
                k = k * 10 + (c - '0');
            }
        }
        char digits[32];
        std::snprintf(digits, sizeof digits, "%0*lld", width, static_cast<long long>(k + 1));
        out.add(head + name.substr(0, static_cast<size_t>(keep)) + digits);
    }
    names = std::move(out);
}

// A counting sort by row. Columns with ends 2, 3 and rows 1, 2, 1 give row counts 2 and 1, starts
// 0 and 2, and in the end the columns 1, 2, 1 with row ends 2 and 3.
void TRANSPOSE_TO_ROWS(std::vector<double>& values, std::vector<int32_t>& ends, std::vector<int32_t>& indices,
                       int32_t rows, int32_t columns) {
    const int32_t t = columns >= 1 ? ends[columns - 1] : 0;
    std::vector<int32_t> start(static_cast<size_t>(rows) + 1, 0);
    for (int32_t p = 0; p < t; ++p) ++start[indices[p]];
    int32_t sum = 0;
    for (int32_t r = 1; r <= rows; ++r) {
        const int32_t c = start[r];
        start[r] = sum;
        sum += c;
    }
    std::vector<double> v(static_cast<size_t>(std::max(t, 1)));
    std::vector<int32_t> col(static_cast<size_t>(std::max(t, 1)));
    int32_t j = 1;
    for (int32_t p = 1; p <= t; ++p) {
        while (ends[j - 1] < p) ++j;
        // Entries are taken in column order, which is why the columns increase within a row. The
        // increment moves start to the row's next free place.
        const int32_t q = start[indices[p - 1]]++;
        v[q] = values[p - 1];
        col[q] = j;
    }
    std::vector<int32_t> row_ends(static_cast<size_t>(std::max(rows, 1)));
    // After the loop start[r] is one past the row's last 0-based place, which is just the 1-based
    // end.
    for (int32_t r = 1; r <= rows; ++r) row_ends[r - 1] = start[r];
    values = std::move(v);
    indices = std::move(col);
    ends = std::move(row_ends);
}
