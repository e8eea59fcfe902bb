// Argument resolving of spreadsheet and database links (see
// link_arguments.h). The literals are read out of the caller's blocks,
// resolved as texts, and written into new blocks that replace the caller's
// only when the whole resolution succeeded.
#include "engine/compiler/link_arguments.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/compiler/model_title.h"
#include "engine/kernel/block_elements.h"
#include "engine/kernel/console.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/format.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/name_tables.h"
#include "xlsxlink.h"

namespace {

using Literals = std::vector<std::string>;

// Buffers for the active workbook's name have one character more than this, for the terminator,
// and strnlen stops at this bound when a name is copied out.
constexpr int32_t kNameRoom = 800;  // workbook and range names from the link

// The literals 1..n of the caller's blocks.
Literals read_literals(WORKWORD* work, const PRXTYPE& st, BLOCK_HANDLE litend, BLOCK_HANDLE littext, int32_t n) {
    Literals lits;
    if (n < 1 || litend == 0 || littext == 0) return lits;
    const char* text = reinterpret_cast<const char*>(block_addr(work, st, littext));
    int32_t previous = 0;
    for (int32_t k = 1; k <= n; ++k) {
        // An end entry is the 1-based position of the literal's terminator, which is also the
        // 0-based offset of the next literal. Ends 3 and 5 give two characters from offset 0, then
        // one character from offset 3. An end of previous + 1, or an unset 0, gives an empty
        // literal.
        const int32_t end = get_int(work, st, litend, k);
        lits.emplace_back(end > previous + 1 ? std::string(text + previous, static_cast<size_t>(end - previous - 1))
                                             : std::string());
        // A 0 entry must not move the start back, or the literal after it would begin again at the
        // front of the text.
        previous = std::max(previous, end);
    }
    return lits;
}

// Replaces the caller's blocks by new ones holding lits (LITEND with
// `entries` entries, one more terminator after the last literal); false,
// with the caller's blocks kept, when memory fails.
bool store_literals(WORKWORD* work, PRXTYPE& st, const Literals& lits, int32_t entries, BLOCK_HANDLE& litend,
                    BLOCK_HANDLE& littext, int32_t& ntxtlit, int32_t& litend_capacity, int32_t& littext_capacity) {
    // One character for the closing terminator, then each literal's length plus its own
    // terminator. Two literals of 2 and 1 characters need 1 + 3 + 2 = 6.
    int32_t chars = 1;
    for (const std::string& l : lits) chars += static_cast<int32_t>(l.size()) + 1;
    entries = std::max(entries, std::max<int32_t>(static_cast<int32_t>(lits.size()), 1));
    BLOCK_HANDLE ends = 0, text = 0;
    int32_t n_ends = entries, n_chars = chars, s1 = 0, s2 = 0;
    // Both blocks are obtained under local handles before anything is released, so a failure on
    // either one leaves the caller's handles, counts and capacities as they were. SETBLK hands the
    // size back through its argument, which is why the sizes are compared again and later passed
    // on as the capacities.
    SETBLK(BLKINT, n_ends, work, st, ends, s1);
    if (s1 == 0 && n_ends >= entries) SETBLK(BLKCHAR, n_chars, work, st, text, s2);
    if (s1 != 0 || s2 != 0 || n_ends < entries || n_chars < chars) {
        RLSBLK(st, ends);
        RLSBLK(st, text);
        return false;
    }
    char* c = reinterpret_cast<char*>(block_addr(work, st, text));
    int32_t at = 0;
    for (size_t k = 0; k < lits.size(); ++k) {
        std::memcpy(c + at, lits[k].data(), lits[k].size());
        at += static_cast<int32_t>(lits[k].size());
        c[at++] = TXTSENTINEL;
        // After the terminator is written, the 0-based offset at equals the terminator's 1-based
        // position, the form read_literals expects. Literals of 2 and 1 characters store 3 and 5.
        PUT_INT_ELEMENT(block_addr(work, st, ends), static_cast<int32_t>(k) + 1, at);
    }
    c[at] = TXTSENTINEL;  // the extra terminator
    // Entries beyond the last literal are set to 0, which reads back as an empty literal.
    for (int32_t k = static_cast<int32_t>(lits.size()) + 1; k <= entries; ++k)
        PUT_INT_ELEMENT(block_addr(work, st, ends), k, 0);
    RLSBLK(st, litend);
    RLSBLK(st, littext);
    litend = ends;
    littext = text;
    litend_capacity = n_ends;
    littext_capacity = n_chars;
    ntxtlit = static_cast<int32_t>(lits.size());
    return true;
}

// Name number i of a model name table, without its trailing blanks.
std::string model_name(WORKWORD* work, const PRXTYPE& st, BLOCK_HANDLE table, int32_t i) {
    if (table == 0 || i < 1) return std::string();
    char buf[NAMELEN];
    int32_t len = 0;
    // The length is held to 0 or more before the string is built, and a name that is all blanks
    // comes back empty, so callers need to test only for an empty string.
    GET_PACKED_NAME(block_addr(work, st, table), i, NAMELEN, buf, len);
    std::string name(buf, static_cast<size_t>(std::max(len, 0)));
    const size_t last = name.find_last_not_of(' ');
    return last == std::string::npos ? std::string() : name.substr(0, last + 1);
}

// The name an object of kind code `kind` gives a range or column; empty
// when the kind has none.
std::string object_name(WORKWORD* work, const PRXTYPE& st, int32_t kind, int32_t object) {
    // Each run of four kind codes shares one name table, and object is the 1-based number within
    // that table. The kind must therefore be known before the object number means anything.
    if (kind >= 0 && kind <= 3) return model_name(work, st, st.SCLNAMEH, object);
    if (kind >= 4 && kind <= 7) return model_name(work, st, st.ATTRNAMEH, object);
    if (kind >= 8 && kind <= 11) return model_name(work, st, st.RNAMEH, object);
    if (kind == LINK_KIND_SET) return model_name(work, st, st.SETNAMEH, object);
    return std::string();
}

// Set s owns the index list entries from its own start up to the start of set s + 1. Starts 4 and
// 6 mean two positions, entries 4 and 5. A primitive set has equal starts and gives 0, which
// callers use to tell it from a derived set.
int32_t index_positions(WORKWORD* work, const PRXTYPE& st, int32_t s) {
    return get_int(work, st, st.SETIXBEGH, s + 1) - get_int(work, st, st.SETIXBEGH, s);
}

// The dimension of set s: its index positions, at least 1.
int32_t dimension(WORKWORD* work, const PRXTYPE& st, int32_t s) { return std::max(1, index_positions(work, st, s)); }

// The j-th primitive index set of set s.
int32_t index_set(WORKWORD* work, const PRXTYPE& st, int32_t s, int32_t j) {
    // With a start of 4, j = 2 reads entry 5. A primitive set owns no entries, so callers test
    // index_positions before asking.
    return get_int(work, st, st.IXSETLSTH, get_int(work, st, st.SETIXBEGH, s) + j - 1);
}

void write(PRXTYPE& st, const std::string& line) {
    WRITE_LINE(st, st.SCRUNIT, line.data(), static_cast<int32_t>(line.size()));
}

// The exit trace: the literal count, then one line per literal.
void trace_literals(PRXTYPE& st, const char* header, const Literals& lits) {
    FmtLine head;
    head.text(header).I(static_cast<int64_t>(lits.size()), 12);
    write(st, head.str());
    for (const std::string& l : lits) write(st, "    STRING( I)=" + l);
}

// A message text field: the text, then the terminator, blank-padded.
void put_text_field(char* field, size_t room, const std::string& text) {
    std::memset(field, ' ', room);
    // At most room - 1 characters are copied, so the terminator fits even when the text is cut.
    const size_t n = std::min(text.size(), room - 1);
    std::memcpy(field, text.data(), n);
    field[n] = TXTSENTINEL;
}

// k is a 0-based index into the literals. A missing literal and an empty one are treated alike:
// both ask for the default name.
bool given(const Literals& lits, size_t k) { return k < lits.size() && !lits[k].empty(); }

// One object as the statement wrote it. width is the number of list entries it covers: 1, or the
// dimension for a derived set.
struct Group {
    int32_t object = 0, kind = 0, width = 1;
};

}  // namespace

// Adds one literal and its terminator to a growing text block. used counts characters including
// terminators, so after the call it is the 1-based position of the new terminator, the value an
// end entry needs. Status 1 reports a negative argument and 2 a failed allocation; in both cases
// used and capacity stay unchanged and nothing is appended.
void APPEND_TEXT_LITERAL(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE& littext, int32_t& used, int32_t& capacity,
                         const char* text, int32_t count, int32_t& status) {
    status = 0;
    if (count < 0 || littext < 0 || used < 0 || capacity < 0) {
        status = 1;
        return;
    }
    // The terminator needs a place too, hence >= and not >. With 250 characters used, 10 to add
    // and a capacity of 256, the test holds and 2 * 261 = 522 characters are requested. Only the
    // new text is written afterwards, so the earlier literals have to survive the resize.
    if (used + count >= capacity) {
        const int32_t want = std::max(256, 2 * (used + count + 1));
        int32_t n = want, s = 0;
        SETBLK(BLKCHAR, n, work, st, littext, s);
        if (s != 0 || n < used + count + 1) {
            status = 2;
            return;
        }
        capacity = n;
    }
    char* c = reinterpret_cast<char*>(block_addr(work, st, littext));
    std::memcpy(c + used, text, static_cast<size_t>(count));
    c[used + count] = TXTSENTINEL;
    used += count + 1;
}

// The name is made empty before the link is started, so a failed start leaves a terminated, empty
// name. Success is then judged by the first character alone. The caller supplies the buffer.
int32_t ACTIVE_WORKBOOK_NAME(PRXTYPE& st, char* name) {
    name[0] = TXTSENTINEL;
    if (XLXINIT(st.XLLINKW) == 0) return LFALSE;
    XLXGETNAMEOFACTIVEWORKBOOK(st.XLLINKW, name);
    return name[0] != TXTSENTINEL ? LTRUE : LFALSE;
}

// Turns a list with one entry per object into one with an entry per output column, the layout
// SSARGS steps through. The output length is known only after the whole input is read, so the
// values are gathered in vectors first. count stays 0 unless all four blocks are filled.
void EXPAND_OBJECT_LIST(WORKWORD* work, PRXTYPE& st, int32_t n, int32_t& count, const LINK_OBJECT_LIST& list,
                        LINK_OBJECT_LIST& expanded, int32_t& status) {
    status = 0;
    count = 0;
    std::vector<int32_t> obj, kind, owner, type;
    for (int32_t i = 1; i <= n; ++i) {
        const int32_t k = get_int(work, st, list.kind, i);
        const int32_t t = get_int(work, st, list.coltype, i);
        if (k == LINK_KIND_SET && t == LINK_COLUMN_DERIVED_SET) {
            const int32_t s = get_int(work, st, list.owner, i);
            for (int32_t j = 1; j <= dimension(work, st, s); ++j) {
                // A derived set over A and B becomes two entries with objects A and B, both owned
                // by the set, so that the set can be found again from either entry. A set without
                // index positions yields one entry naming itself.
                obj.push_back(index_positions(work, st, s) > 0 ? index_set(work, st, s, j) : s);
                kind.push_back(LINK_KIND_SET);
                owner.push_back(s);
                type.push_back(LINK_COLUMN_DERIVED_SET);
            }
        } else {
            obj.push_back(get_int(work, st, list.obj, i));
            kind.push_back(k);
            owner.push_back(get_int(work, st, list.owner, i));
            type.push_back(t);
        }
    }
    const int32_t m = static_cast<int32_t>(obj.size());
    // Room for at least 8 entries keeps the request above zero when the list is empty.
    const int32_t room = std::max(8, 2 * m);
    BLOCK_HANDLE* handles[4] = {&expanded.obj, &expanded.kind, &expanded.owner, &expanded.coltype};
    const std::vector<int32_t>* values[4] = {&obj, &kind, &owner, &type};
    for (int32_t l = 0; l < 4; ++l) {
        int32_t size = room, s = 0;
        SETBLK(BLKINT, size, work, st, *handles[l], s);
        if (s != 0 || size < m) {
            // The four lists are used in parallel, so when one cannot be allocated all of them are
            // released.
            for (BLOCK_HANDLE* h : handles) RLSBLK(st, *h);
            status = 1;
            return;
        }
        for (int32_t i = 1; i <= m; ++i)
            PUT_INT_ELEMENT(block_addr(work, st, *handles[l]), i, (*values[l])[static_cast<size_t>(i - 1)]);
    }
    count = m;
}

// Resolves the literals to a workbook followed by ranges. Every check and lookup works on copies,
// and the caller's blocks are replaced in the last step, so a nonzero status leaves the literals
// as they came in. groups is set before most checks and can hold a value even on failure. The
// status values index the table in SSARGS_MESSAGE.
void SSARGS(WORKWORD* work, PRXTYPE& st, int32_t input, int32_t n, BLOCK_HANDLE& litend, BLOCK_HANDLE& littext,
            int32_t& ntxtlit, int32_t& litend_capacity, int32_t& littext_capacity, const LINK_OBJECT_LIST& list,
            int32_t& groups, int32_t& status) {
    status = 0;
    Literals lits = read_literals(work, st, litend, littext, ntxtlit);
    if (st.TRACELV >= 4)
        for (const std::string& l : lits) write(st, " ON ENTRY-> " + l);
    Literals result;
    // Each exit goes through here so that the status and the trace agree: the resolved literals on
    // success, the ones worked from otherwise.
    auto finish = [&](int32_t s) {
        status = s;
        if (st.TRACELV >= 2) trace_literals(st, " LEAVING SSARGS, NTXTLIT = ", s == 0 ? result : lits);
    };

    // The objects as written: a derived set's columns form one group.
    std::vector<Group> group_list;
    // Position in the list of the last derived set, 0 when there is none. The shared-range case
    // for input needs it.
    int32_t last_derived = 0;
    // The list holds one entry per column, so the step is the group's width. Entries x, A, B,
    // where A and B belong to derived set S, form two groups: x of width 1 and S of width 2. The
    // owner entry gives S back, since the object entry names only an index set.
    for (int32_t i = 1; i <= n;) {
        Group g;
        g.object = get_int(work, st, list.obj, i);
        g.kind = get_int(work, st, list.kind, i);
        if (g.kind == LINK_KIND_SET && get_int(work, st, list.coltype, i) == LINK_COLUMN_DERIVED_SET) {
            g.object = get_int(work, st, list.owner, i);
            g.width = dimension(work, st, g.object);
            last_derived = i;
        }
        group_list.push_back(g);
        i += g.width;
    }
    groups = static_cast<int32_t>(group_list.size());

    // The workbook: the active one when the first literal is empty or missing.
    if (lits.empty()) lits.emplace_back();
    if (lits[0].empty()) {
        char name[kNameRoom + 1];
        if (!is_true(ACTIVE_WORKBOOK_NAME(st, name))) return finish(4);
        lits[0] = std::string(name, std::strlen(name));
    }
    const int32_t count = static_cast<int32_t>(lits.size());
    // Accepted are the workbook alone, one range, one range per object, or one range per column.
    // For x and a derived set of two columns (n = 3, groups = 2), 1 to 4 literals pass and 5 fail.
    if (!(count == 1 || count == 2 || count == groups + 1 || count == n + 1)) return finish(2);

    result.push_back(lits[0]);
    // With a single object, two literals are simply its workbook and its range, which the other
    // branch handles without opening the file.
    if (count == 2 && groups >= 2) {
        // One range shared by the objects: strips of it, one per object.
        if (is_true(input) && last_derived >= 2) return finish(2);
        if (XLXINIT(st.XLLINKW) == 0) return finish(6);
        const std::string& book = lits[0];
        const std::string& range = lits[1];
        if (!is_true(XLXOPENFILE(st.XLLINKW, book.c_str()))) {
            put_text_field(st.ERRTXT, sizeof st.ERRTXT, book);
            return finish(7);
        }
        // The range's sheet, its top-left cell and size; the strips keep
        // its rows and sheet.
        char sheet[XLX_NAME_ROOM];
        int32_t a = 0, b = 0, c = 0, columns = 0;
        const int32_t info = XLXGETRANGEINFO(st.XLLINKW, range.c_str(), sheet, a, b, c, columns);
        // Only code 5 is reported as a range that cannot be located; other codes count as a
        // general link failure.
        if (info != 0) {
            put_text_field(st.ERRTXT2, sizeof st.ERRTXT2, range);
            return finish(info == 5 ? 8 : 6);
        }
        // The strips are laid side by side without gaps, so the range must have exactly one column
        // per list entry. The expected number goes into the message data.
        if (columns != n) {
            put_text_field(st.ERRTXT2, sizeof st.ERRTXT2, range);
            st.ERRIA2 = n;
            return finish(9);
        }
        for (const Group& g : group_list) {
            char name[XLX_NAME_ROOM];
            int32_t width = g.width;
            if (!is_true(XLXBUILDRANGE(st.XLLINKW, sheet, a, b, c, width, name))) return finish(6);
            // b moves right by the strip's width while a and c stay put. For a range starting at
            // column 2, x takes column 2 and a two-column set takes columns 3 and 4.
            b += g.width;
            result.emplace_back(name, strnlen(name, kNameRoom));
        }
    } else {
        // One range per output position: the objects, or their columns.
        int32_t positions = 0;
        // The count per object is tested first, so a workbook alone yields one default range per
        // object and a derived set gets a single range under its own name, not one per column.
        if (count - 1 == groups || count == 1) {
            positions = groups;
        } else if (count - 1 == n) {
            positions = n;
        } else {
            // Reached with two literals and no objects: the earlier check lets a count of 2
            // through, but neither groups nor n is 1.
            return finish(2);
        }
        for (int32_t k = 1; k <= positions; ++k) {
            // Literal 0 is the workbook, so k indexes the range of position k directly. A written
            // range is taken before the kind is looked at; the kind checks below concern only
            // default names.
            if (given(lits, static_cast<size_t>(k))) {
                result.push_back(lits[static_cast<size_t>(k)]);
                continue;
            }
            // A position's own object: its group, or with one range per
            // column its column's entry (a derived set's column names its
            // index set).
            Group g;
            if (positions == groups) {
                g = group_list[static_cast<size_t>(k - 1)];
            } else {
                g.object = get_int(work, st, list.obj, k);
                g.kind = get_int(work, st, list.kind, k);
            }
            if (g.kind == LINK_KIND_INDEX) return finish(5);
            if (!(g.kind >= 0 && g.kind <= LINK_KIND_SET)) return finish(2);
            result.push_back(object_name(work, st, g.kind, g.object));
        }
    }
    // The result holds at most the workbook and n ranges, so n + 2 entries always leave one spare,
    // set to 0.
    if (!store_literals(work, st, result, n + 2, litend, littext, ntxtlit, litend_capacity, littext_capacity))
        return finish(1);
    finish(0);
}

// The counterpart of SSARGS for a single set, whose dimension u decides how many ranges are
// allowed. The active workbook is asked for only when there are no literals at all; an empty first
// literal is kept as it is. Status 1 is memory, 2 a wrong literal count and 6 no active workbook.
void SSARGS2(WORKWORD* work, PRXTYPE& st, int32_t mode, int32_t columns, BLOCK_HANDLE& litend,
             BLOCK_HANDLE& littext, int32_t& ntxtlit, int32_t& litend_capacity, int32_t& littext_capacity,
             int32_t set, BLOCK_HANDLE kinds, int32_t extra, int32_t& status) {
    status = 0;
    Literals lits = read_literals(work, st, litend, littext, ntxtlit);
    if (lits.empty()) {
        char name[kNameRoom + 1];
        if (!is_true(ACTIVE_WORKBOOK_NAME(st, name))) {
            status = 6;
            return;
        }
        lits.emplace_back(name, strnlen(name, kNameRoom));
    }
    const int32_t u = dimension(work, st, set);
    const int32_t n = static_cast<int32_t>(lits.size());
    if (!(n == 1 || n == 2 || n == u + 1)) {
        status = 2;
        return;
    }
    Literals result{lits[0]};
    if (n == 2) {
        // One range holds every index position of the set.
        result.push_back(lits[1]);
    } else {
        // The workbook alone gives one range named after the set. With u + 1 literals there is one
        // range per index position, and an empty one takes the set's own name, whatever its
        // position.
        const int32_t positions = n == 1 ? 1 : u;
        for (int32_t k = 1; k <= positions; ++k)
            result.push_back(given(lits, static_cast<size_t>(k)) ? lits[static_cast<size_t>(k)]
                                                                  : object_name(work, st, LINK_KIND_SET, set));
    }
    if (!store_literals(work, st, result, u + 2, litend, littext, ntxtlit, litend_capacity, littext_capacity)) {
        status = 1;
        return;
    }
    if (st.TRACELV >= 2) {
        FmtLine head;
        head.text(" LEAVING SSARGS, NTXTLIT = ").I(static_cast<int64_t>(result.size()), 12);
        write(st, head.str());
        for (const std::string& l : result) write(st, "    STRING( I)=" + l);
    }
}

// Resolves the literals to data source, table and columns for one pass: pass 2 keeps the sets, any
// other value keeps everything else. The object lists, n and the literals are cut down to the
// objects kept, so the blocks left by one pass cannot serve the other; each pass has to start from
// the full lists.
void ODBCARGS(WORKWORD* work, PRXTYPE& st, int32_t tgtset, int32_t pass, int32_t& n, int32_t& capacity,
              BLOCK_HANDLE& litend, BLOCK_HANDLE& littext, int32_t& ntxtlit, int32_t& litend_capacity,
              int32_t& littext_capacity, BLOCK_HANDLE& linkobj, BLOCK_HANDLE& linkkind, int32_t& dsn, int32_t& table,
              int32_t& columns, int32_t& status) {
    status = 0;
    dsn = table = columns = 0;
    const Literals lits = read_literals(work, st, litend, littext, ntxtlit);
    Literals result;
    auto finish = [&](int32_t s) {
        status = s;
        if (st.TRACELV >= 4) trace_literals(st, " LEAVING ODBCARGS, NTXTLIT = ", s == 0 ? result : lits);
    };
    const int32_t count = static_cast<int32_t>(lits.size());
    // Up to two literals leave all columns to default names; beyond that there must be one per
    // object, counted before the pass filters them.
    if (count > 2 && count != n + 2) return finish(1);

    // The data source (an empty literal stays empty) and the table.
    if (count >= 1) {
        result.push_back(lits[0]);
    } else {
        const std::string title = MODEL_TITLE_TEXT(work, st);
        result.push_back(title);
    }
    if (given(lits, 1)) {
        result.push_back(lits[1]);
    } else {
        // Without a set to name it after, the table stays empty and the
        // database refuses it when the statement reads.
        result.push_back(tgtset > 0 ? model_name(work, st, st.SETNAMEH, tgtset) : std::string());
    }

    // Object i owns literal i + 2, kept or not.
    std::vector<int32_t> kept_obj, kept_kind;
    // Taken from the full list, before filtering. It picks one name table for every default column
    // outside pass 2, which relies on the list not mixing kinds 0 to 3 with others.
    const int32_t first_kind = n >= 1 ? get_int(work, st, linkkind, 1) : 0;
    int32_t defaulted = 0;
    for (int32_t i = 1; i <= n; ++i) {
        const int32_t kind = get_int(work, st, linkkind, i);
        const int32_t object = get_int(work, st, linkobj, i);
        if ((pass == 2) != (kind == LINK_KIND_SET)) continue;
        kept_obj.push_back(object);
        kept_kind.push_back(kind);
        if (given(lits, static_cast<size_t>(i + 1))) {
            result.push_back(lits[static_cast<size_t>(i + 1)]);
        } else if (pass == 2) {
            ++defaulted;
            // The first set without a literal takes the target's first index set, the second its
            // second, and so on. A target without index positions lends its own name.
            const int32_t s = tgtset > 0 && index_positions(work, st, tgtset) > 0 ? index_set(work, st, tgtset, defaulted)
                                                                                   : tgtset;
            result.push_back(model_name(work, st, st.SETNAMEH, s));
        } else {
            result.push_back(model_name(work, st, first_kind <= 3 ? st.SCLNAMEH : st.ATTRNAMEH, object));
        }
    }
    if (!store_literals(work, st, result, n + 2, litend, littext, ntxtlit, litend_capacity, littext_capacity))
        return finish(2);

    // The object lists keep the objects of this pass.
    const int32_t kept = static_cast<int32_t>(kept_obj.size());
    BLOCK_HANDLE* lists[2] = {&linkobj, &linkkind};
    const std::vector<int32_t>* values[2] = {&kept_obj, &kept_kind};
    for (int32_t l = 0; l < 2; ++l) {
        // An empty list is represented by released blocks, so no block of size 0 is requested.
        if (kept == 0) {
            RLSBLK(st, *lists[l]);
            continue;
        }
        int32_t size = kept, s = 0;
        SETBLK(BLKINT, size, work, st, *lists[l], s);
        if (s != 0 || size < kept) return finish(2);
        for (int32_t i = 1; i <= kept; ++i)
            PUT_INT_ELEMENT(block_addr(work, st, *lists[l]), i, (*values[l])[static_cast<size_t>(i - 1)]);
    }
    n = capacity = kept;
    // The offsets are 1-based positions in the new text. A two-character source and a
    // one-character table have ends 3 and 5, so the table starts at 4 and the columns at 6.
    // Without columns, position 6 holds the extra terminator, which reads as an empty list.
    dsn = 1;
    table = get_int(work, st, litend, 1) + 1;
    columns = get_int(work, st, litend, 2) + 1;
    finish(0);
}

// Resolves the literals to data source, table and one column name per value, leaving the object
// lists untouched. Status 1 covers a wrong literal count or a name that cannot be supplied, 2
// memory, 3 differing row counts and 4 an index without a column name.
void ODBCARG3(WORKWORD* work, PRXTYPE& st, int32_t n, BLOCK_HANDLE& litend, BLOCK_HANDLE& littext,
              int32_t& ntxtlit, int32_t& litend_capacity, int32_t& littext_capacity, const LINK_OBJECT_LIST& list,
              int32_t& dsn, int32_t& table, int32_t& columns, int32_t& nlitout, int32_t& status) {
    status = 0;
    dsn = table = columns = 0;
    const Literals lits = read_literals(work, st, litend, littext, ntxtlit);
    Literals result;
    auto finish = [&](int32_t s) {
        status = s;
        if (st.TRACELV >= 4) trace_literals(st, " LEAVING ODBCARG3, NTXTLIT = ", s == 0 ? result : lits);
    };

    // The columns and the set that names the table.
    int32_t ncol = 0, table_set = 0;
    for (int32_t i = 1; i <= n; ++i) {
        const int32_t kind = get_int(work, st, list.kind, i);
        const int32_t object = get_int(work, st, list.obj, i);
        // The first set, or the set of the first attribute (kinds 4 to 7), names the table, and
        // later ones do not replace it. A scalar, an attribute over S and a two-dimensional set T
        // give 1 + 1 + 2 = 4 columns and table S.
        ncol += kind == LINK_KIND_SET ? dimension(work, st, object) : 1;
        if (table_set == 0 && kind == LINK_KIND_SET) table_set = object;
        if (table_set == 0 && kind >= 4 && kind <= 7) table_set = get_int(work, st, st.ATTRSETH, object);
    }
    // Set before the count check, so the caller gets the number of literals needed even when the
    // call fails there.
    nlitout = ncol + 2;
    const int32_t count = static_cast<int32_t>(lits.size());
    if (count > 2 && count != ncol + 2) return finish(1);

    // The data source: the model title when no literal names one.
    if (count >= 1) {
        result.push_back(lits[0]);
    } else {
        const std::string title = MODEL_TITLE_TEXT(work, st);
        if (title.empty()) return finish(1);
        result.push_back(title);
    }
    if (given(lits, 1)) {
        result.push_back(lits[1]);
    } else {
        // Objects without any set give nothing to name the table after, so the table must then be
        // written out.
        if (table_set == 0) return finish(1);
        result.push_back(model_name(work, st, st.SETNAMEH, table_set));
    }

    // One column per value; a set gives one per index position. Columns
    // named by default must hold the same number of rows.
    int32_t literal = 2, rows_seen = 0;
    for (int32_t i = 1; i <= n; ++i) {
        const int32_t kind = get_int(work, st, list.kind, i);
        const int32_t object = get_int(work, st, list.obj, i);
        const int32_t width = kind == LINK_KIND_SET ? dimension(work, st, object) : 1;
        for (int32_t c = 1; c <= width; ++c) {
            if (given(lits, static_cast<size_t>(literal))) {
                result.push_back(lits[static_cast<size_t>(literal)]);
                ++literal;
                continue;
            }
            ++literal;
            std::string name;
            int32_t rows = 0;
            if (kind == LINK_KIND_INDEX) return finish(4);
            if (kind >= 0 && kind <= 3) {
                rows = 1;
            } else if (kind >= 4 && kind <= 7) {
                rows = get_int(work, st, st.SETCARDH, get_int(work, st, st.ATTRSETH, object));
            } else if (kind == LINK_KIND_SET) {
                // Kinds 8 to 11 leave rows at 0 and so take no part in the comparison below.
                rows = get_int(work, st, st.SETCARDH, object);
            } else if (kind > 11) {
                return finish(1);  // no default name for this kind
            }
            if (kind == LINK_KIND_SET && index_positions(work, st, object) > 0)
                name = model_name(work, st, st.SETNAMEH, index_set(work, st, object, c));
            else
                name = object_name(work, st, kind, object);
            // A scalar counts as one row, so beside a default-named attribute over five members it
            // ends in status 3. Columns with a written name never get here and are not compared.
            if (rows > 0) {
                if (rows_seen > 0 && rows != rows_seen) return finish(3);
                rows_seen = rows;
            }
            result.push_back(name);
        }
    }
    if (!store_literals(work, st, result, ncol + 2, litend, littext, ntxtlit, litend_capacity, littext_capacity))
        return finish(2);
    dsn = 1;
    table = get_int(work, st, litend, 1) + 1;
    columns = get_int(work, st, litend, 2) + 1;
    finish(0);
}

// The table is indexed by the SSARGS status, so a new status needs an entry at the same position
// and a wider bound. Status 0 and values above 9 give ERR_UNEXPECTED.
int32_t SSARGS_MESSAGE(int32_t status) {
    static constexpr int32_t kMessages[10] = {0,
                                              ERR_RAN_OUT_GENERATOR_MEMORY,
                                              ERR_INVALID_ARGUMENT_LIST_OLE,
                                              ERR_OUTPUT_OPERATION_FAILED_MODEL,
                                              ERR_DEFAULT_WORKBOOK_NOT_OPEN,
                                              ERR_SYNTAX_ERROR,
                                              ERR_GENERAL_FAILURE_ATTEMPTING_LINK,
                                              ERR_UNABLE_TO_OPEN_FILE_2,
                                              ERR_UNABLE_LOCATE_RANGE_NAME,
                                              ERR_RANGE_MUST_COLUMN_COUNT};
    return status >= 1 && status <= 9 ? kMessages[status] : ERR_UNEXPECTED;
}

// The form for one set: a column per index position and the set itself as the default table name.
// An empty model title is accepted as the data source here, whereas ODBCARG3 refuses it.
void ODBCARGS2(WORKWORD* work, PRXTYPE& st, int32_t set, BLOCK_HANDLE& litend, BLOCK_HANDLE& littext,
               int32_t& ntxtlit, int32_t& litend_capacity, int32_t& littext_capacity, int32_t& dsn, int32_t& table,
               int32_t& columns, int32_t& status) {
    status = 0;
    dsn = table = columns = 0;
    const Literals lits = read_literals(work, st, litend, littext, ntxtlit);
    Literals result;
    auto finish = [&](int32_t s) {
        status = s;
        if (st.TRACELV >= 4) trace_literals(st, " LEAVING ODBCARGS, NTXTLIT = ", s == 0 ? result : lits);
    };
    const int32_t ncol = dimension(work, st, set);
    const int32_t count = static_cast<int32_t>(lits.size());
    if (count > 2 && count != ncol + 2) return finish(1);
    result.push_back(count >= 1 ? lits[0] : MODEL_TITLE_TEXT(work, st));
    result.push_back(given(lits, 1) ? lits[1] : model_name(work, st, st.SETNAMEH, set));
    // A primitive set has one column but no index list entries, so its column takes the set's own
    // name instead of a lookup.
    const bool primitive = index_positions(work, st, set) == 0;
    for (int32_t c = 1; c <= ncol; ++c) {
        if (given(lits, static_cast<size_t>(c + 1)))
            result.push_back(lits[static_cast<size_t>(c + 1)]);
        else
            result.push_back(model_name(work, st, st.SETNAMEH, primitive ? set : index_set(work, st, set, c)));
    }
    if (!store_literals(work, st, result, ncol + 2, litend, littext, ntxtlit, litend_capacity, littext_capacity))
        return finish(2);
    dsn = 1;
    table = get_int(work, st, litend, 1) + 1;
    columns = get_int(work, st, litend, 2) + 1;
    finish(0);
}

std::string LINK_LITERAL(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE litend, BLOCK_HANDLE littext, int32_t k) {
    // The end of the previous literal is the offset where this one begins, and the entry less 1 is
    // the offset of its terminator. With ends 3 and 5, literal 2 is the one character at offset 3.
    // k starts at 1 and must lie within the entries; an unused 0 entry gives an empty text.
    const int32_t from = k == 1 ? 0 : get_int(work, st, litend, k - 1);
    const int32_t to = get_int(work, st, litend, k) - 1;
    const char* text = reinterpret_cast<const char*>(block_addr(work, st, littext));
    return to > from ? std::string(text + from, static_cast<size_t>(to - from)) : std::string();
}

std::string LINK_COLUMN_LIST(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE litend, BLOCK_HANDLE littext, int32_t first,
                             int32_t last) {
    std::string list;
    // Literals A and B become A, terminator, B, terminator, and the return adds one more to close
    // the list. When first is greater than last, only that closing terminator remains.
    for (int32_t k = first; k <= last; ++k) list += LINK_LITERAL(work, st, litend, littext, k) + TXTSENTINEL;
    return list + TXTSENTINEL;
}
