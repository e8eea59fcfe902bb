// The database export and its summary (see database_export.h).
#include "engine/datalinks/database_export.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/datalinks/database_link.h"
#include "engine/executor/solution_fetchers.h"
#include "engine/kernel/block_elements.h"
#include "engine/kernel/clock.h"
#include "engine/kernel/console.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/format.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/model_arrays.h"
#include "engine/kernel/name_lookup.h"
#include "engine/kernel/name_tables.h"
#include "engine/kernel/set_storage.h"
#include "engine/kernel/text_utils.h"
#include "engine/reports/object_elements.h"
#include "engine/reports/range_report.h"

namespace {

// Exports model values and set member names into the columns of a database table over an ODBC link
// that the caller has opened, then prints a summary. ODBCEXP writes a single status value when
// npairs is below 1; otherwise it resolves the listed items, fills a block of values row by row,
// and then a block of member names. Values alone, names alone, or both together each go out
// through a different library call. Items and column names are matched by order, and the items
// must agree on their number of rows. The Export object holds the work blocks for the whole run,
// and the cells written are finally turned into rows to see whether the table took them all.
constexpr int32_t kMessageRoom = 800;
constexpr int32_t kMaxRowDimensions = 32;
// Given as the range of a variable whose status is VAR_FIXED or above, in place of an allowable
// increase or decrease.
constexpr double kNotAvailable = 1e30;
constexpr double kVersionNumber = 19.0;
// Kinds 0 to 3 read one variable, 4 to 7 an attribute of a set and 8 to 11 a row. Within each
// group of four the order is value (slack for rows), dual, allowable increase, allowable decrease,
// which is why kind % 4 selects the quantity.
constexpr int32_t KIND_SET = 12;
// The item's name is then no model name but the text of a 1-based position in ivals.
constexpr int32_t KIND_CALLER_VALUE = 26;

void line(PRXTYPE& st, UNIT unit, const std::string& text) {
    WRITE_LINE(st, unit, text.data(), static_cast<int32_t>(text.size()));
}

// The names of a list ended by an empty name.
std::vector<std::string> name_list(const char* p) {
    std::vector<std::string> out;
    char buffer[CMDBUF_LEN + 1];
    // A terminator where a name should begin is the empty name that ends the list. A null list
    // gives no names.
    while (p != nullptr && *p != TXTSENTINEL) {
        const int32_t n = COPY_TO_TERMINATOR(p, buffer);
        out.emplace_back(buffer, static_cast<size_t>(n));
        // n leaves out the terminator, so one more step reaches the next name.
        p += n + 1;
    }
    return out;
}

// One item of an export and where its values come from.
struct Item {
    std::string name;
    int32_t kind = 0;
    int32_t object = 0;   // set, attribute, variable or row name
    int32_t set = 0;      // an attribute's set
    // -1 stands for a row name whose count is not known until COLLECT_ATTR_ELEMENTS has run.
    int32_t rows = 0;
    int32_t width = 1;    // columns: a set's index positions, at least 1
    double caller_value = 0.0;
};

// Working state of one export. The blocks are kept as handles starting at 0, and ODBCEXP also
// reads values == 0 as "not yet allocated".
struct Export {
    WORKWORD* work;
    PRXTYPE& st;
    bool print;
    BLOCK_HANDLE values = 0, column_text = 0, member_names = 0;
    BLOCK_HANDLE rows_h = 0, slack_h = 0, dual_h = 0, down_h = 0, up_h = 0;
    int32_t elements_capacity = 0;
    // Releases the blocks on whichever return ODBCEXP takes, so its many early exits need no
    // clean-up of their own.
    ~Export() {
        for (BLOCK_HANDLE* h : {&values, &column_text, &member_names, &rows_h, &slack_h, &dual_h, &down_h, &up_h})
            RLSBLK(st, *h);
    }
    // Silent when printing is off; the caller then learns of a failure from status alone, so
    // status must be set as well.
    void message(int32_t code) {
        if (print) ERRMSH(work, st, code);
    }
};

// The value of row m of a variable item (kinds 0 to 7); false with the
// failure in status.
bool variable_value(Export& x, const Item& it, int32_t m, double& out, int32_t& status) {
    status = OUTPUT_VARIABLE_VALUE(x.work, x.st, it.kind, it.object, it.set, m, out);
    return status == 0;
}

bool grow_text(Export& x, BLOCK_HANDLE& h, int32_t& capacity, int32_t need) {
    // need must stay below capacity, not just reach it. A need of 10 on an empty block gets 64
    // characters, a need of 40 gets 80.
    if (need < capacity) return true;
    int32_t n = std::max(64, 2 * need), s = 0;
    SETBLK(BLKCHAR, n, x.work, x.st, h, s);
    if (s != 0) return false;
    // Updated only once the block has grown, so a failed request leaves the old capacity standing.
    capacity = n;
    return true;
}

// Appends name and a terminator to the column text, which always ends with
// one more terminator.
bool add_column(Export& x, int32_t& used, int32_t& capacity, const std::string& name) {
    const int32_t n = static_cast<int32_t>(name.size());
    // Room for the name and two terminators. Adding COST at used = 0 asks for 6, puts terminators
    // at 4 and 5, and leaves used at 5, where the next name overwrites the second one.
    if (!grow_text(x, x.column_text, capacity, used + n + 2)) return false;
    // The address is taken after grow_text, which may have reallocated the block.
    char* c = reinterpret_cast<char*>(block_addr(x.work, x.st, x.column_text));
    std::memcpy(c + used, name.data(), name.size());
    used += n;
    c[used++] = TXTSENTINEL;
    c[used] = TXTSENTINEL;
    return true;
}

std::string member_name(Export& x, int32_t set, int32_t m) {
    char buffer[NAMELEN];
    int32_t n = 0;
    // The set's members have consecutive entries in the element name table, beginning at SETELEMH,
    // so member 1 is the first entry itself.
    GET_NAME_ENTRY(block_addr(x.work, x.st, x.st.ELEMNAMEH), get_int(x.work, x.st, x.st.SETELEMH, set) + m - 1, buffer,
                   n);
    return std::string(buffer, static_cast<size_t>(std::clamp<int32_t>(n, 0, NAMELEN)));
}

// ERRTXT2 for message 143: the item names, three blanks apart, up to the
// first one after which the next would start beyond position 60.
void lengths_text(PRXTYPE& st, const std::vector<Item>& items) {
    std::string text;
    for (const Item& it : items) {
        if (!text.empty()) {
            // Only the start of the next name is tested: after 56 characters one more name is
            // added, after 57 none, and that last name may itself run past position 60.
            if (text.size() + 3 + 1 > 60) break;
            text += "   ";
        }
        text += it.name;
    }
    SET_ERRTXT2(st, text);
}

// Writes rows of nv values (x.values) followed by ns member names
// (x.member_names) into the listed columns with one library call; written =
// the cells placed. False with the library's text in ERRTXT2.
bool write_values_and_names(Export& x, const std::string& table, const std::string& columns, int32_t rows,
                            int32_t nv, int32_t ns, int32_t fill, int32_t& written) {
    const size_t cells = static_cast<size_t>(rows) * static_cast<size_t>(nv + ns);
    // Sized in full at the start, because items keeps c_str() pointers into these strings. Growing
    // the vector later could move them and leave the pointers dangling.
    std::vector<std::string> names(static_cast<size_t>(rows) * static_cast<size_t>(ns));
    std::vector<int32_t> kinds;
    std::vector<const void*> items;
    kinds.reserve(cells);
    items.reserve(cells);
    const auto* values = reinterpret_cast<const double*>(block_addr(x.work, x.st, x.values));
    const void* packed = block_addr(x.work, x.st, x.member_names);
    for (int32_t m = 0; m < rows; ++m) {
        for (int32_t j = 0; j < nv; ++j) {
            // Kind 0 marks a pointer to a double, kind 1 a pointer to a terminated string. kinds
            // and items must be filled in step, row by row, values before names.
            kinds.push_back(0);
            items.push_back(values + static_cast<size_t>(m) * static_cast<size_t>(nv) + static_cast<size_t>(j));
        }
        for (int32_t k = 1; k <= ns; ++k) {
            char buffer[NAMELEN + 1];
            int32_t n = 0;
            // Packed names are numbered from 1. With ns = 2, the second row (m = 1) holds names 3
            // and 4, stored in names[2] and names[3].
            GET_PACKED_NAME(packed, m * ns + k, NAMELEN, buffer, n);
            std::string& name = names[static_cast<size_t>(m * ns + k - 1)];
            name.assign(buffer, static_cast<size_t>(std::clamp<int32_t>(n, 0, NAMELEN)));
            kinds.push_back(1);
            items.push_back(name.c_str());
        }
    }
    int32_t ncol = nv + ns, count = static_cast<int32_t>(cells), table_rows = 0;
    // Blanked first so that no text of an earlier error remains under what the library writes.
    std::memset(x.st.ERRTXT2, ' ', sizeof x.st.ERRTXT2);
    const int32_t done = ODBC_LIBRARY().put(x.st.ODBCLINKW, table.c_str(), ncol, columns.c_str(), count,
                                            kinds.data(), items.data(), fill, table_rows, written, x.st.ERRTXT2);
    return done != 0;
}

}  // namespace

int32_t COPY_TO_TERMINATOR(const char* text, char* buffer) {
    // The terminator is not copied and buffer is not ended in any way, so callers have to use the
    // returned length. text must contain a terminator, and buffer must have room for what comes
    // before it.
    int32_t n = 0;
    while (text[n] != TXTSENTINEL) {
        buffer[n] = text[n];
        ++n;
    }
    return n;
}

void GET_STATUS_CODE(const PRXTYPE& st, int32_t& code) { OUTPUT_VALUE_KIND(st, code); }

void EXPORT_SUMMARY_ODBC(PRXTYPE& st, const char* source, int32_t source_length, const char* table,
                         int32_t table_length, int32_t ncolumns, const char* columns, int32_t model_rows,
                         int32_t database_rows) {
    // Any nonzero TERSEO suppresses the report.
    if (st.TERSEO != 0) return;
    const UNIT u = st.OUTUNIT;
    auto count = [](int32_t n) { return FmtLine().I(n, 7).str(); };
    line(st, u, "  Export Summary Report");
    line(st, u, "  ---------------------");
    line(st, u, "  Transfer Method:       ODBC BASED");
    // The length is held to 0 to 200, so a negative one gives an empty name and a long one is cut.
    line(st, u, "  ODBC Data Source:      " + std::string(source, static_cast<size_t>(std::clamp(source_length, 0, 200))));
    line(st, u, "  Data Table Name:       " + std::string(table, static_cast<size_t>(std::clamp(table_length, 0, 200))));
    line(st, u, "  Columns Specified:        " + count(ncolumns));
    for (const std::string& name : name_list(columns)) line(st, u, "      " + name);
    line(st, u, "  PRAXO Column Length:      " + count(model_rows));
    line(st, u, "  Database Column Length:   " + count(database_rows));
    WRITE_BLANK_LINES(st, u, 1);
}

int32_t OUTPUT_VARIABLE_VALUE(WORKWORD* work, PRXTYPE& st, int32_t kind, int32_t object, int32_t set, int32_t m,
                              double& out) {
    int32_t v = object;
    // Kinds 4 to 7 find the variable of member m; other kinds take object itself as the variable
    // and ignore m. For a set starting at variable 10 with attributes 4 and 5, attribute 5 of
    // member 3 is 10 + 1 + 2 * 2 = 15.
    if (kind >= 4 && kind <= 7) {
        const int32_t first = get_int(work, st, st.SETATTRH, set);
        const int32_t attrs = get_int(work, st, st.SETATTRH, set + 1) - first;
        v = get_int(work, st, st.SETVARH, set) + (object - first) + (m - 1) * attrs;
    }
    switch (kind % 4) {
        case 0: out = get_real(work, st, st.VARVALH, v); break;
        case 1:
            // DUALCO 0 means no duals were computed, while ranges further down need DUALCO to be
            // exactly 2.
            if (st.DUALCO == 0) return ODBCEXP_NO_DUALS;
            out = get_real(work, st, st.VARDJH, v);
            break;
        default: {
            // Comes before the DUALCO test, so a fixed variable yields kNotAvailable even when no
            // ranges were computed.
            if (get_int(work, st, st.VARSTATH, v) >= VAR_FIXED) {
                out = kNotAvailable;
                return 0;
            }
            if (st.DUALCO != 2) return ODBCEXP_NO_RANGES;
            // 2 and 6 the allowable increase (@RANGEU), 3 and 7 the decrease.
            double current = 0.0, increase = 0.0, decrease = 0.0;
            GET_VAR_RANGE(work, st, v, LTRUE, current, increase, decrease);
            out = kind % 4 == 2 ? increase : decrease;
            return 0;
        }
    }
    // Reached by values and duals only; the range cases have returned already, unsnapped.
    SNAP_TO_ZERO(st, out);
    return 0;
}

// names must hold npairs names, and columns runs parallel to them, except that a set uses one
// column per index position. kinds is a handle to 1-based codes; without it each item has kind 0.
// status stays 0 on success, and a set or value item that cannot be exported ends the run before
// anything is written.
void ODBCEXP(WORKWORD* work, PRXTYPE& st, int32_t npairs, const char* source, int32_t source_length,
             const char* table, int32_t table_length, const char* names, const char* columns, BLOCK_HANDLE kinds,
             int32_t print, const int32_t* ivals, int32_t& status) {
    status = 0;
    if (st.TRACELV >= 5) {
        const UNIT u = st.SCRUNIT;
        line(st, u, FmtLine().text(" ENTER ODBCEXP, NPAIRS=").text(list_int(npairs)).str());
        line(st, u, " KODBC=" + std::string(source, static_cast<size_t>(std::max(source_length, 0))));
        // Shows the character just past the given length, so source and table must both be
        // readable one position beyond their lengths.
        line(st, u, FmtLine().text(" ICHAR(KODBC(LENODBC+1)):").text(list_int(static_cast<unsigned char>(source[source_length]))).str());
        line(st, u, " KTABLE=" + std::string(table, static_cast<size_t>(std::max(table_length, 0))));
        line(st, u, FmtLine().text(" ICHAR(KTABLE(LENTAB+1)):").text(list_int(static_cast<unsigned char>(table[table_length]))).str());
        // Cut at 10 characters, as this is a whole list of names and only its beginning is traced.
        line(st, u, " KATTR=" + std::string(names, strnlen(names, 10)));
        line(st, u, " KCOL=" + std::string(columns, strnlen(columns, 10)));
    }
    // Only the lowest bit of print decides whether messages appear.
    Export x{work, st, (print & 1) != 0};
    ODBC_LINK_CALLS& lib = ODBC_LIBRARY();
    // Each failure helper sets status and reports; being void, it can be returned directly, which
    // leaves ODBCEXP in the same statement.
    auto server_failure = [&] {
        status = ODBCEXP_SERVER;
        x.message(ERR_ODBC_SERVER_RETURNED_ERROR);
    };
    auto memory_failure = [&] {
        status = ODBCEXP_NO_MEMORY;
        x.message(ERR_GENERATOR_OUT_OF_MEMORY);
    };
    // The link the caller opened: this export writes over its connection.
    if (st.ODBCLINKW == 0) {
        SET_ERRTXT2(st, "The database link is not open.");
        return server_failure();
    }
    const std::string table_text(table, static_cast<size_t>(std::max(table_length, 0)));
    int32_t fill = st.FILOUT, work_field = 0, written_total = 0, rows = 0, nv = 0, ns = 0;
    int32_t column_used = 0, column_capacity = 0;

    if (npairs < 1) {
        // One status value into the first listed column.
        double value = 0.0;
        switch (npairs) {
            case -1: {
                int32_t code = 3;
                GET_STATUS_CODE(st, code);
                value = code;
                break;
            }
            case -2: value = st.SOLSTATE; break;
            case -3: value = CLOCKGETRUNTIME(st); break;
            case -4: value = st.KSBOUND; break;
            case -5: value = kVersionNumber; break;
            default: value = 0.0; break;
        }
        // Only the first column is used here. An empty column list passes an empty column name on
        // to the library.
        const std::vector<std::string> cols = name_list(columns);
        if (!add_column(x, column_used, column_capacity, cols.empty() ? std::string() : cols[0]))
            return memory_failure();
        int32_t one = 1, written = 0, s = 0;
        std::memset(st.ERRTXT2, ' ', sizeof st.ERRTXT2);
        lib.putd(st.ODBCLINKW, &value, one, table_text.c_str(),
                 reinterpret_cast<const char*>(block_addr(work, st, x.column_text)), work_field, written, "", "", fill,
                 s, st.ERRTXT2, kMessageRoom);
        // Only a positive s is a failure. A write that placed nothing without one is caught by the
        // row check at the end.
        if (s > 0) return server_failure();
        written_total = written;
        rows = 1;
        nv = 1;
    } else {
        // First pass: the items, their rows, the value and set columns.
        std::vector<Item> items;
        const char* p = names;
        char buffer[CMDBUF_LEN + 1];
        // -1 until the first set is seen. Only sets change it in this pass; the other items are
        // compared with it in the next one.
        int32_t common = -1;
        for (int32_t i = 1; i <= npairs; ++i) {
            Item it;
            const int32_t n = COPY_TO_TERMINATOR(p, buffer);
            p += n + 1;
            it.name.assign(buffer, static_cast<size_t>(n));
            it.kind = kinds > 0 ? get_int(work, st, kinds, i) : 0;
            if (it.kind == KIND_CALLER_VALUE) {
                // The name "3" selects ivals[2]. Text without a leading number gives 0 from atoi,
                // and so the value 0.
                const int32_t k = std::atoi(it.name.c_str());
                it.caller_value = k >= 1 && ivals != nullptr ? ivals[k - 1] : 0.0;
                it.rows = 1;
                items.push_back(it);
                ++nv;
                continue;
            }
            std::string padded = it.name;
            // Names are looked up at the full width of NAMELEN, filled with blanks; a longer name
            // is cut to that width.
            padded.resize(NAMELEN, ' ');
            int32_t found = 0, index = 0;
            FIND_MODEL_NAME(work, st, padded.c_str(), found, index);
            if (it.kind == KIND_SET) {
                it.object = index;
                if (found != NAME_SET || index < 1) {
                    SET_ERRTXT2(st, it.name);
                    status = ODBCEXP_UNKNOWN_NAME;
                    x.message(ERR_VARIABLE_NAME_NOT_RECOGNIZED);
                    return;
                }
                // The next set's start closes this one's list, so starts of 7 and 9 mean two index
                // positions. A primitive set has none, yet still needs one column for its own
                // member names, hence the minimum of 1.
                const int32_t d = get_int(work, st, st.SETIXBEGH, index + 1) - get_int(work, st, st.SETIXBEGH, index);
                it.width = std::max(1, d);
                it.rows = get_int(work, st, st.SETCARDH, index);
                ns += it.width;
                if (common >= 0 && common != it.rows) {
                    // Added before lengths_text runs, so that the message can also name the set
                    // that does not fit.
                    items.push_back(it);
                    lengths_text(st, items);
                    status = ODBCEXP_LENGTHS;
                    x.message(ERR_OUTPUT_OPERATION_FAILED_MODEL);
                    return;
                }
                common = it.rows;
                items.push_back(it);
                continue;
            }
            it.object = index;
            if (found == NAME_ATTRIBUTE) {
                it.set = get_int(work, st, st.ATTRSETH, index);
                it.rows = get_int(work, st, st.SETCARDH, it.set);
            } else if (found == NAME_SCALAR || found == NAME_INDEX) {
                it.rows = 1;
            } else if (found == NAME_ROW) {
                it.rows = -1;  // known after its rows are collected
            } else {
                SET_ERRTXT2(st, it.name);
                status = ODBCEXP_UNKNOWN_NAME;
                x.message(ERR_VARIABLE_NAME_NOT_RECOGNIZED);
                return;
            }
            ++nv;
            items.push_back(it);
        }
        // Stands as the row count when there are sets. Without one it is only a placeholder,
        // replaced by the count of the first value item.
        rows = std::max(common, 0);
        // Second pass: the value columns.
        const std::vector<std::string> cols = name_list(columns);
        size_t next_column = 0;
        int32_t j = 0;
        bool have_rows = common >= 0;
        for (Item& it : items) {
            if (it.kind == KIND_SET) {
                // Sets produce no values here, but their columns must be passed over. After a set
                // of width 2, the next attribute takes cols[2].
                next_column += static_cast<size_t>(it.width);
                continue;
            }
            // 1-based column of this item within the value block, which leaves sets out, unlike
            // next_column.
            ++j;
            const std::string column = next_column < cols.size() ? cols[next_column] : std::string();
            ++next_column;
            if (!add_column(x, column_used, column_capacity, column)) return memory_failure();
            bool substituted = false;
            if (it.rows < 0) {
                int32_t count = 0, s = 0;
                // All row items share these five blocks. Each item's values are therefore copied
                // into x.values below before the next item collects its own.
                COLLECT_ATTR_ELEMENTS(work, st, it.object, x.rows_h, x.slack_h, x.dual_h, x.down_h, x.up_h, count,
                                      x.elements_capacity, s);
                if (s == ELEMENTS_BAD_NAME) {
                    SET_ERRTXT2(st, it.name);
                    status = ODBCEXP_UNKNOWN_NAME;
                    x.message(ERR_VARIABLE_NAME_NOT_RECOGNIZED);
                    return;
                }
                if (s == ELEMENTS_NO_MEMORY) return memory_failure();
                if (s == ELEMENTS_TOO_MANY_DIMENSIONS) {
                    status = ODBCEXP_DIMENSIONS;
                    x.message(ERR_UNEXPECTED);
                    return;
                }
                // Remembered for the range kinds 10 and 11, which are refused for such a row; its
                // slack and dual may still be exported.
                substituted = s == ELEMENTS_SUBSTITUTED;
                it.rows = count;
            }
            // A scalar or caller value counts as one row and is not repeated, so it cannot stand
            // beside a set of 5 members.
            if (have_rows && it.rows != rows) {
                lengths_text(st, items);
                status = ODBCEXP_LENGTHS;
                x.message(ERR_OUTPUT_OPERATION_FAILED_MODEL);
                return;
            }
            if (!have_rows) {
                have_rows = true;
                rows = it.rows;
            }
            // Allocated at the first value item, the earliest point where rows is settled. nv is
            // already final, so the block serves the later items too, and the minimum of 1 avoids
            // an empty request when there are no rows.
            if (x.values == 0) {
                int32_t n = std::max(rows * nv, 1), s = 0;
                SETBLK(BLKREAL8, n, work, st, x.values, s);
                if (s != 0) return memory_failure();
            }
            // The checks for duals and ranges sit inside the loop, so with no rows they are not
            // made and the export succeeds with nothing written.
            for (int32_t m = 1; m <= rows; ++m) {
                double value = 0.0;
                if (it.kind == KIND_CALLER_VALUE) {
                    value = it.caller_value;
                } else if (it.kind >= 8 && it.kind <= 11) {
                    if (it.kind == 9 && st.DUALCO <= 0) {
                        status = ODBCEXP_NO_DUALS;
                        x.message(ERR_DUAL_VALUE_REQUESTED_BUT);
                        return;
                    }
                    if (it.kind >= 10) {
                        if (substituted) {
                            status = ODBCEXP_SUBSTITUTED;
                            x.message(ERR_RANGE_VALUES_REQUESTED_ROW);
                            return;
                        }
                        if (st.DUALCO != 2) {
                            status = ODBCEXP_NO_RANGES;
                            x.message(ERR_RANGE_VALUES_REPORTED_WHEN);
                            return;
                        }
                    }
                    // Kind 10 is the increase and reads up_h, kind 11 the decrease and reads
                    // down_h, the same order as for variables.
                    const BLOCK_HANDLE h = it.kind == 8 ? x.slack_h : it.kind == 9 ? x.dual_h
                                                                  : it.kind == 10 ? x.up_h : x.down_h;
                    value = get_real(work, st, h, m);
                    SNAP_TO_ZERO(st, value);
                } else {
                    int32_t s = 0;
                    if (!variable_value(x, it, m, value, s)) {
                        status = s;
                        x.message(s == ODBCEXP_NO_DUALS ? ERR_DUAL_VALUE_REQUESTED_BUT : ERR_RANGE_VALUES_REPORTED_WHEN);
                        return;
                    }
                }
                // Stored row by row, as the library calls take it. With nv = 3, the first value of
                // row 2 goes to entry 4.
                put_real(work, st, x.values, (m - 1) * nv + j, value);
            }
        }
        // Sent now only when no names follow; otherwise the values wait in x.values for the joint
        // write.
        if (nv >= 1 && rows >= 1 && ns == 0) {
            int32_t count = rows * nv, written = 0, s = 0;
            std::memset(st.ERRTXT2, ' ', sizeof st.ERRTXT2);
            lib.putd(st.ODBCLINKW, reinterpret_cast<const double*>(block_addr(work, st, x.values)), count,
                     table_text.c_str(), reinterpret_cast<const char*>(block_addr(work, st, x.column_text)), work_field,
                     written, "", "", fill, s, st.ERRTXT2, kMessageRoom);
            if (s > 0) return server_failure();
            written_total += written;
        }
        // Third pass: the member-name columns.
        if (ns >= 1) {
            // Each name takes NAMELEN / 8 units of the block, and there are ns names for each row.
            int32_t n = std::max(rows * ns, 1) * (NAMELEN / 8), s = 0;
            SETBLK(BLKNAME8, n, work, st, x.member_names, s);
            if (s != 0) return memory_failure();
            // The column text starts afresh (the value columns kept for a
            // write of both).
            const std::string value_columns(reinterpret_cast<const char*>(block_addr(work, st, x.column_text)),
                                            static_cast<size_t>(column_used));
            // The length used for the copy just made leaves out the extra last terminator, so the
            // name columns can later be appended without an empty name ending the list in the
            // middle.
            column_used = 0;
            if (!grow_text(x, x.column_text, column_capacity, 2)) return memory_failure();
            // Two terminators make an empty list, overwriting the value columns left in the same
            // block.
            std::memset(block_addr(work, st, x.column_text), TXTSENTINEL, 2);
            next_column = 0;
            // 1-based position of the current set's first name within a row. Sets of width 2 and 1
            // begin at 1 and 3.
            int32_t c0 = 1;
            for (const Item& it : items) {
                if (it.kind != KIND_SET) {
                    ++next_column;
                    continue;
                }
                for (int32_t k = 0; k < it.width; ++k) {
                    const std::string column = next_column < cols.size() ? cols[next_column] : std::string();
                    ++next_column;
                    if (!add_column(x, column_used, column_capacity, column)) return memory_failure();
                }
                const int32_t d = get_int(work, st, st.SETIXBEGH, it.object + 1) -
                                  get_int(work, st, st.SETIXBEGH, it.object);
                for (int32_t m = 1; m <= rows; ++m) {
                    // A primitive set has no parents to look up; its own member name fills its
                    // single column.
                    if (d == 0) {
                        const std::string name = member_name(x, it.object, m);
                        PUT_PACKED_NAME(nullptr, block_addr(work, st, x.member_names), (m - 1) * ns + c0,
                                        name.c_str(), static_cast<int32_t>(name.size()));
                        continue;
                    }
                    int32_t tuple[MAX_SET_DIMENSION] = {}, length = 0;
                    // Gives the member's position in each parent set, so every index position
                    // becomes a name from its own parent and lands in its own column.
                    MEMBER_INDEX_TUPLE(work, st, it.object, m, length, tuple);
                    for (int32_t k = 1; k <= d && k <= length; ++k) {
                        const int32_t parent =
                            get_int(work, st, st.IXSETLSTH, get_int(work, st, st.SETIXBEGH, it.object) + k - 1);
                        const std::string name = member_name(x, parent, tuple[k - 1]);
                        // With ns = 3 and c0 = 2, row 2 and index position 2 give slot 3 + 2 + 1 =
                        // 6, the last name of that row.
                        PUT_PACKED_NAME(nullptr, block_addr(work, st, x.member_names), (m - 1) * ns + c0 + k - 1,
                                        name.c_str(), static_cast<int32_t>(name.size()));
                    }
                }
                c0 += it.width;
            }
            // Without value columns the packed block can go out as it is, each name NAMELEN wide.
            if (rows * ns >= 1 && nv == 0) {
                int32_t count = rows * ns, width = NAMELEN, written = 0;
                std::memset(st.ERRTXT2, ' ', sizeof st.ERRTXT2);
                lib.puts(st.ODBCLINKW, reinterpret_cast<const char*>(block_addr(work, st, x.member_names)), count,
                         width, table_text.c_str(), reinterpret_cast<const char*>(block_addr(work, st, x.column_text)),
                         work_field, written, "", "", fill, s, st.ERRTXT2, kMessageRoom);
                if (s > 0) return server_failure();
                written_total += written;
            } else if (rows >= 1) {
                // Values and names in one write, so that a failure part way
                // leaves the table as it was.
                const std::string all_columns =
                    value_columns + std::string(reinterpret_cast<const char*>(block_addr(work, st, x.column_text)),
                                                static_cast<size_t>(column_used)) +
                    static_cast<char>(TXTSENTINEL);
                // written_total is set by this call instead of added to, which is right because no
                // earlier write has happened when both values and names are present.
                if (!write_values_and_names(x, table_text, all_columns, rows, nv, ns, fill, written_total))
                    return server_failure();
            }
        }
    }
    // The summary, then the check that the table took every row.
    const int32_t ncolumns = std::max(1, nv + ns);
    // The library counts cells, not rows. 12 cells in 3 columns are 4 rows; 11 cells are 3, since
    // an incomplete row is not counted.
    const int32_t database_rows = written_total / ncolumns;
    // Printed before the check, so a short export still shows both lengths. An export without rows
    // prints no summary.
    if (st.TERSEO == 0 && rows >= 1)
        EXPORT_SUMMARY_ODBC(st, source, source_length, table, table_length, ncolumns, columns, rows, database_rows);
    if (database_rows < rows) {
        SET_ERRTXT2(st, table_text);
        // The message gets the rows the table took first, then the rows the model had. What was
        // written stays counted; only status tells the caller that rows are lacking.
        st.ERRIA1 = database_rows;
        st.ERRIA2 = rows;
        status = ODBCEXP_TABLE_TOO_SMALL;
        x.message(ERR_TABLE_TOO_SMALL_RECEIVE);
    }
}
