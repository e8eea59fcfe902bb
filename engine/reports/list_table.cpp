// The grid behind the desktop program's "Grid" commands (see list_table.h).
#include "engine/reports/list_table.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/executor/solution_fetchers.h"
#include "engine/kernel/block_elements.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/name_lookup.h"
#include "engine/kernel/name_tables.h"
#include "engine/kernel/object_names.h"
#include "engine/kernel/set_storage.h"
#include "engine/reports/object_elements.h"
#include "engine/reports/report_table.h"
#include "engine/reports/table_reports.h"

namespace {

// The tables of two columns use the first two captions and the full tables all of them, so this
// order must match the order in which variable_row adds its cells.
constexpr const char* kVariableCaptions[] = {"VARIABLE", "PRIMAL", "DUAL", "LOWER", "UPPER", "TYPE", "CLASS"};
constexpr const char* kRowCaptions[] = {"ROW", "SLACK", "DUAL", "TYPE", "CLASS"};
// Room for one built name. The name calls take this size and hand back the name's length in the
// same variable, so that variable is set anew before each call.
constexpr int32_t kNameRoom = 800;

std::string trimmed(std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

// Returns entry k of a packed name table without its trailing blanks. A negative length is cut to
// 0 before the conversion to size_t, where it would become a huge size.
std::string entry_name(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE names, int32_t k) {
    char name[NAMELEN + 1];
    int32_t length = 0;
    GET_PACKED_NAME(block_addr(work, st, names), k, NAMELEN, name, length);
    return trimmed(std::string(name, static_cast<size_t>(std::max(length, 0))));
}

// The grid as it is built, copied into the caller's blocks at the end.
struct Grid {
    // One entry per cell in both vectors. A cell carries no row or column number, so the order of
    // the text, number and bound calls alone places it: cells go in row by row, left to right.
    std::vector<int32_t> kinds, indices;
    std::string texts;
    std::vector<double> values;
    std::string captions;
    std::vector<int32_t> caption_positions;

    // Positions count from 1 and include the zero bytes: "VARIABLE" starts at 1 and takes 9 bytes,
    // so "PRIMAL" after it starts at 10.
    void caption(const std::string& c) {
        caption_positions.push_back(static_cast<int32_t>(captions.size()) + 1);
        captions += c;
        captions.push_back('\0');
    }
    // The position is taken before the text is appended, so it names the first character. An empty
    // text still adds its zero byte and keeps a position of its own.
    void text(const std::string& t) {
        kinds.push_back(LIST_CELL_TEXT);
        indices.push_back(static_cast<int32_t>(texts.size()) + 1);
        texts += t;
        texts.push_back('\0');
    }
    // The index is read after the value is pushed, which makes it count from 1 over the number
    // cells alone: a name followed by two numbers gives the numbers the indices 1 and 2.
    void number(const PRXTYPE& st, double x) {
        SNAP_TO_ZERO(st, x);
        kinds.push_back(LIST_CELL_NUMBER);
        values.push_back(x);
        indices.push_back(static_cast<int32_t>(values.size()));
    }
    // A bound: "+INFINITY" / "-INFINITY" from PINF on, else a number.
    void bound(const PRXTYPE& st, double x) {
        if (std::fabs(x) >= st.PINF) text(x >= 0 ? "+INFINITY" : "-INFINITY");
        else number(st, x);
    }
};

bool to_block(WORKWORD* work, PRXTYPE& st, int32_t kind, BLOCK_HANDLE& h, const void* data, size_t count,
              size_t size) {
    // An empty vector still gets a block, of one element with nothing copied into it, so a grid
    // without rows or without number cells yields six blocks like the others.
    int32_t n = static_cast<int32_t>(std::max<size_t>(count, 1)), rc = 0;
    SETBLK(kind, n, work, st, h, rc);
    if (rc != 0) return false;
    if (count > 0) std::memcpy(block_addr(work, st, h), data, count * size);
    return true;
}

// Returns 0, the failure result of BUILDLISTTABLE, so that the caller can report and leave in one
// statement.
int32_t unknown_name(WORKWORD* work, PRXTYPE& st, const std::string& name) {
    SET_CMDBUF_NAME(st, name);
    ERRMSH(work, st, ERR_UNRECOGNIZED_OBJECT_NAME);
    return 0;
}

// Adds one variable's cells: name and value, and with 7 columns also the dual value, both bounds,
// type and class. The number of cells added must equal ncols, or the following rows shift.
void variable_row(WORKWORD* work, PRXTYPE& st, Grid& g, int32_t v, int32_t ncols) {
    char buffer[kNameRoom];
    int32_t len = kNameRoom;
    VARIABLE_NAME(work, st, v, buffer, len);
    g.text(std::string(buffer, static_cast<size_t>(std::max(len, 0))));
    g.number(st, get_real(work, st, st.VARVALH, v));
    if (ncols < 7) return;
    g.number(st, get_real(work, st, st.VARDJH, v));
    double lb = get_real(work, st, st.VARLBH, v), ub = get_real(work, st, st.VARUBH, v);
    // Left as stored, this pair would show as the bounds 0 and -INFINITY; exchanged for the two
    // infinities it shows as -INFINITY and +INFINITY. The test needs both values, as a lower bound
    // of 0 by itself is an ordinary bound.
    if (ub <= -st.PINF && lb == 0.0) {  // the marking of a variable free in sign
        lb = -st.PINF;
        ub = st.PINF;
    }
    g.bound(st, lb);
    g.bound(st, ub);
    g.text(get_int(work, st, st.VARTYPH, v) == 1 ? "I" : "C");
    g.text(VARIABLE_CLASS_TEXT(work, st, v));
}

}  // namespace

// Builds the whole grid in a local Grid and makes the caller's blocks after the switch. The error
// returns inside the switch therefore have none of the six blocks to release, and they leave nrows
// and ncols unwritten.
extern "C" int32_t BUILDLISTTABLE(WORKWORD* work, PRXTYPE* state, const int32_t* kind_in, const char* name,
                                  int32_t, BLOCK_HANDLE* cell_kind, BLOCK_HANDLE* cell_index,
                                  BLOCK_HANDLE* cell_text, BLOCK_HANDLE* cell_value, BLOCK_HANDLE* caption,
                                  BLOCK_HANDLE* caption_position, int32_t* nrows, int32_t* ncols, int32_t* nchars,
                                  int32_t* nvalues) {
    PRXTYPE& st = *state;
    const int32_t kind = *kind_in;
    *nchars = *nvalues = 0;
    std::string text;
    // Stops at the zero byte or after CMDBUF_LEN - 2 characters, whichever comes first; a null
    // name counts as an empty one.
    for (int32_t i = 0; name != nullptr && name[i] != '\0' && i < CMDBUF_LEN - 2; ++i) text.push_back(name[i]);
    Grid g;
    int32_t rows = 0, cols = 0;
    auto lookup = [&](int32_t& k, int32_t& index) {
        // The name is looked up with one blank after it. The kind found comes back in k and must
        // be checked by the caller, since a name can belong to another sort of object.
        const std::string key = text + " ";
        FIND_MODEL_NAME(work, st, key.c_str(), k, index);
    };
    switch (kind) {
        case LIST_SET:
        case LIST_SET_ATTRIBUTES: {
            char cleaned[NAMELEN + 1];
            int32_t length = 0;
            const int32_t s = FIND_SET_BY_NAME(work, st, text.c_str(), cleaned, length);
            const std::string upper(cleaned, static_cast<size_t>(length));
            if (s < 1) {
                ERRMSH(work, st, ERR_INVALID_SET_NAME);
                return 0;
            }
            rows = get_int(work, st, st.SETCARDH, s);
            const int32_t t0 = get_int(work, st, st.SETIXBEGH, s), t1 = get_int(work, st, st.SETIXBEGH, s + 1);
            // The difference t1 - t0 is the number of index sets. It is 0 for a set with elements
            // of its own, which still needs one column for their names.
            const int32_t dim = std::max(t1 - t0, 1);
            const int32_t a0 = get_int(work, st, st.SETATTRH, s);
            // Zero attributes when just the members are wanted. With 2 index sets and 3 attributes
            // the full table has 5 columns and the plain one 2.
            const int32_t natt = kind == LIST_SET_ATTRIBUTES ? get_int(work, st, st.SETATTRH, s + 1) - a0 : 0;
            cols = dim + natt;
            // A set with its own elements is headed by its own name, a set built on others by the
            // names of those index sets, one per column.
            if (t1 == t0) g.caption(upper);
            for (int32_t j = 1; j <= t1 - t0; ++j)
                g.caption(entry_name(work, st, st.SETNAMEH, get_int(work, st, st.IXSETLSTH, t0 + j - 1)));
            for (int32_t k2 = 1; k2 <= natt; ++k2) g.caption(entry_name(work, st, st.ATTRNAMEH, a0 + k2 - 1));
            // The step from one member's attribute values to the next: the values lie member by
            // member, so it is the count of all the set's attributes, whether or not they are
            // shown.
            const int32_t natt_all = get_int(work, st, st.SETATTRH, s + 1) - a0;
            for (int32_t m = 1; m <= rows; ++m) {
                if (t1 == t0) {
                    g.text(entry_name(work, st, st.ELEMNAMEH, get_int(work, st, st.SETELEMH, s) + m - 1));
                } else {
                    int32_t tuple[MAX_SET_DIMENSION], arity = 0;
                    // Each tuple entry is a position within the index set of that column, counted
                    // from 1, so the element is found from that set's first element and not from
                    // this set's.
                    MEMBER_INDEX_TUPLE(work, st, s, m, arity, tuple);
                    for (int32_t j = 1; j <= t1 - t0; ++j) {
                        const int32_t p = get_int(work, st, st.IXSETLSTH, t0 + j - 1);
                        // A column beyond the arity returned takes position 1 and does not read a
                        // tuple entry that was not filled in.
                        g.text(entry_name(work, st, st.ELEMNAMEH,
                                          get_int(work, st, st.SETELEMH, p) + (j <= arity ? tuple[j - 1] : 1) - 1));
                    }
                }
                // With 3 attributes, the second value of member 4 lies at offset 3 * 3 + 1 = 10
                // from the set's first variable.
                for (int32_t k2 = 1; k2 <= natt; ++k2)
                    g.number(st, get_real(work, st, st.VARVALH,
                                          get_int(work, st, st.SETVARH, s) + (m - 1) * natt_all + (k2 - 1)));
            }
            break;
        }
        case LIST_ATTRIBUTE_PRIMAL:
        case LIST_ATTRIBUTE_ALL:
        case LIST_SCALAR_PRIMAL:
        case LIST_SCALAR_ALL:
        case LIST_ALL_VARIABLES_PRIMAL:
        case LIST_ALL_VARIABLES_ALL: {
            cols = kind == LIST_ATTRIBUTE_PRIMAL || kind == LIST_SCALAR_PRIMAL || kind == LIST_ALL_VARIABLES_PRIMAL ? 2 : 7;
            std::vector<int32_t> variables;
            if (kind == LIST_ATTRIBUTE_PRIMAL || kind == LIST_ATTRIBUTE_ALL) {
                int32_t k = 0, a = 0;
                lookup(k, a);
                if (k != NAME_ATTRIBUTE) return unknown_name(work, st, text);
                const int32_t s = get_int(work, st, st.ATTRSETH, a);
                const int32_t a0 = get_int(work, st, st.SETATTRH, s);
                const int32_t natt = get_int(work, st, st.SETATTRH, s + 1) - a0;
                const int32_t n = get_int(work, st, st.SETCARDH, s);
                // Here m counts from 0. For the second of 3 attributes the offsets from the set's
                // first variable are 1, 4, 7 and so on, one per member.
                for (int32_t m = 0; m < n; ++m) variables.push_back(get_int(work, st, st.SETVARH, s) + a - a0 + m * natt);
            } else if (kind == LIST_SCALAR_PRIMAL || kind == LIST_SCALAR_ALL) {
                int32_t k = 0, v = 0;
                lookup(k, v);
                // For a scalar the index found is the variable number itself, so it needs no
                // offset.
                if (k != NAME_SCALAR) return unknown_name(work, st, text);
                variables.push_back(v);
            } else {
                for (int32_t v = 1; v <= st.NSCLVARS; ++v) variables.push_back(v);
            }
            rows = static_cast<int32_t>(variables.size());
            for (int32_t c = 0; c < cols; ++c) g.caption(kVariableCaptions[c]);
            for (int32_t v : variables) variable_row(work, st, g, v, cols);
            break;
        }
        case LIST_ROW_SLACK:
        case LIST_ROW_ALL:
        case LIST_ALL_ROWS_SLACK:
        case LIST_ALL_ROWS_ALL: {
            cols = kind == LIST_ROW_SLACK || kind == LIST_ALL_ROWS_SLACK ? 2 : 5;
            std::vector<int32_t> names;
            if (kind == LIST_ROW_SLACK || kind == LIST_ROW_ALL) {
                int32_t k = 0, j = 0;
                lookup(k, j);
                if (k != NAME_ROW) return unknown_name(work, st, text);
                names.push_back(j);
            } else {
                for (int32_t j = 1; j <= st.NROWNAMES; ++j) names.push_back(j);
            }
            for (int32_t c = 0; c < cols; ++c) g.caption(kRowCaptions[c]);
            char buffer[kNameRoom];
            for (int32_t j : names) {
                BLOCK_HANDLE r = 0, values = 0, duals = 0, down = 0, up = 0;
                int32_t count = 0, capacity = 0, status = 0;
                // One row name can stand for several rows, so the elements of a name are collected
                // into temporary blocks that must be released before the next name. The down and
                // up blocks come with the call but are not shown.
                COLLECT_ATTR_ELEMENTS(work, st, j, r, values, duals, down, up, count, capacity, status);
                // These three statuses end the build; with others the loop below runs over the
                // count returned. The rows added so far are held in vectors and go away with the
                // Grid.
                if (status == ELEMENTS_BAD_NAME || status == ELEMENTS_TOO_MANY_DIMENSIONS || status == ELEMENTS_NO_MEMORY) {
                    for (BLOCK_HANDLE* h : {&r, &values, &duals, &down, &up}) RLSBLK(st, *h);
                    ERRMSH(work, st, status == ELEMENTS_NO_MEMORY ? ERR_GENERATOR_OUT_OF_MEMORY : ERR_UNEXPECTED);
                    return 0;
                }
                for (int32_t k = 1; k <= count; ++k) {
                    const int32_t row = get_int(work, st, r, k);
                    int32_t len = kNameRoom;
                    ROW_NAME(work, st, row, buffer, len);
                    g.text(std::string(buffer, static_cast<size_t>(std::max(len, 0))));
                    g.number(st, get_real(work, st, values, k));
                    if (cols == 5) {
                        g.number(st, get_real(work, st, duals, k));
                        g.text(ROW_TYPE_TEXT(work, st, row));
                        g.text(ROW_CLASS_TEXT(work, st, row));
                    }
                }
                // The height of the table is known after the last name has been collected, as it
                // is the sum of the counts.
                rows += count;
                for (BLOCK_HANDLE* h : {&r, &values, &duals, &down, &up}) RLSBLK(st, *h);
            }
            break;
        }
        // Counts as success: nchars and nvalues are 0 by now, while nrows, ncols and the six
        // handles have not been touched.
        default: return LTRUE;  // no table for this kind
    }
    *nrows = rows;
    *ncols = cols;
    BLOCK_HANDLE* outputs[] = {cell_kind, cell_index, cell_text, cell_value, caption, caption_position};
    // The chain stops at the first block that cannot be made. The character and value counts are
    // set after it, so they stay 0 when it fails.
    const bool ok = to_block(work, st, BLKINT, *cell_kind, g.kinds.data(), g.kinds.size(), sizeof(int32_t)) &&
                    to_block(work, st, BLKINT, *cell_index, g.indices.data(), g.indices.size(), sizeof(int32_t)) &&
                    to_block(work, st, BLKCHAR, *cell_text, g.texts.data(), g.texts.size(), 1) &&
                    to_block(work, st, BLKREAL8, *cell_value, g.values.data(), g.values.size(), sizeof(double)) &&
                    to_block(work, st, BLKCHAR, *caption, g.captions.data(), g.captions.size(), 1) &&
                    to_block(work, st, BLKINT, *caption_position, g.caption_positions.data(),
                             g.caption_positions.size(), sizeof(int32_t));
    if (!ok) {
        for (BLOCK_HANDLE* h : outputs) RLSBLK(st, *h);
        ERRMSH(work, st, ERR_GENERATOR_OUT_OF_MEMORY);
        return 0;
    }
    *nchars = static_cast<int32_t>(g.texts.size());
    *nvalues = static_cast<int32_t>(g.values.size());
    return LTRUE;
}
