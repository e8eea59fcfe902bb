// The SETS section: each declaration names a set, optionally its parents, its
// members (a list, a range, a link call or a membership condition) and its
// attributes, and is one compile unit. Declarations fill the set tables;
// derived sets are built later, when first needed, except those given an
// explicit member list, which are built at the declaration's end.
#include "engine/compiler/sets_section.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/compiler/actions.h"
#include "engine/compiler/ilist.h"
#include "engine/compiler/keywords.h"
#include "engine/compiler/link_arguments.h"
#include "engine/compiler/link_readers.h"
#include "engine/compiler/value_stores.h"
#include "engine/kernel/command_args.h"
#include "engine/kernel/console.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/host.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/model_arrays.h"
#include "engine/kernel/name_lookup.h"
#include "engine/kernel/name_tables.h"
#include "engine/kernel/set_builder.h"
#include "engine/kernel/set_members.h"
#include "engine/kernel/set_storage.h"
#include "engine/kernel/text_utils.h"
#include "xlsxlink.h"

namespace section_support {

// Callers report by message number; cx.fail wants a compile status, and hold_failed_input turns
// that status back into the message by adding COMPILE_STATUS_OFFSET. The call does not leave the
// caller, so each action has to return right after it.
void fail_message(CompileContext& cx, int32_t message) { cx.fail(compile_status(message)); }

// Turns a failed read of outside data into a reported but survivable event. It returns true when
// it took the failure over: the message is printed, kept in INPUTFAILED, and done and status are
// cleared so that the scan goes on. Running out of memory, an interrupt, the time limit and an
// internal error stay fatal and return false, as does a compile that has not failed at all.
bool hold_failed_input(CompileContext& cx) {
    if (!cx.done || cx.status <= 0) return false;
    const int32_t message = cx.status + COMPILE_STATUS_OFFSET;
    if (message == ERR_RAN_OUT_GENERATOR_MEMORY || message == ERR_USER_INTERRUPT ||
        message == ERR_TIME_LIMIT_EXCEEDED || cx.status == CSTAT_INTERNAL)
        return false;
    // Reported as the compile driver reports a failed call.
    host().KSBREMV();
    // The error position has to be in ERRIA1 before ERRMSH runs, because the message is produced
    // in that call and the compile goes on afterwards.
    cx.st.ERRIA1 = cx.errpos;
    ERRMSH(cx.work, cx.st, message);
    cx.st.INPUTFAILED = message;
    cx.status = 0;
    cx.done = false;
    return true;
}

// Copies text up to the first blank, sentinel, length or NAMELEN, whichever comes first, and ends
// it with TXTSENTINEL. "ABC  " gives n = 3 and the sentinel at index 3. ERRTXT2 therefore needs
// room for NAMELEN + 1 characters.
void set_errtxt2(CompileContext& cx, const char* text, int32_t length) {
    int32_t n = 0;
    while (n < length && n < NAMELEN && text[n] != ' ' && text[n] != TXTSENTINEL) ++n;
    std::memset(cx.st.ERRTXT2, ' ', sizeof cx.st.ERRTXT2);
    std::memcpy(cx.st.ERRTXT2, text, static_cast<size_t>(n));
    cx.st.ERRTXT2[n] = TXTSENTINEL;
}

// FIND_MODEL_NAME gets a bare pointer with no length, so the name is filled with blanks to the
// full NAMELEN. The clamp keeps a negative or overlong name_length from reading outside the
// symbol's name.
std::string padded_name(const SymbolValue& v) {
    std::string s(v.name, static_cast<size_t>(std::clamp<int32_t>(v.name_length, 0, NAMELEN)));
    s.resize(NAMELEN, ' ');
    return s;
}

// Reads the next symbol at MODPTR and returns the 1-based place of its token in the list passed
// in, so {TOK_NAME, TOK_COLON} gives 1 for a name and 2 for a colon. 0 means either no match or a
// failed read; callers tell the two apart by testing cx.done.
int32_t read_symbol(CompileContext& cx, std::initializer_list<int16_t> tokens, SymbolValue& out) {
    std::vector<int16_t> list(tokens);
    const char* text = model_text(cx);
    int32_t ndxkod = 0, start = 0, status = 0;
    GETSYM(cx.work, cx.st, text, cx.st.MODPTR, cx.txtend, KEYWORD_TABLE(), list.data(),
           static_cast<int32_t>(list.size()), ndxkod, out, TOK_END, start, 0, status);
    if (status >= 1) {
        cx.fail(SOURCE_READER_STATUS(status));
        return 0;
    }
    return std::max(ndxkod, 0);
}

// NAME_TABLE_INSERT counts NELEMS up, so after a true return NELEMS is the number of the new
// member. primitive_member depends on that.
bool add_member_name(CompileContext& cx, const char* name, int32_t length) {
    int32_t status = 0;
    NAME_TABLE_INSERT(cx.work, cx.st, cx.st.ELEMNAMEH, cx.st.NELEMS, cx.st.MAXELEMS, name, length,
                      cx.st.ELEMHASHH, cx.st.ELEMHASHSZ, status);
    if (status != 0) cx.fail(CSTAT_OUT_OF_MEMORY);
    return status == 0;
}

// Makes h hold at least n integers, growing to the largest of n, twice the old capacity and
// minimum. With capacity 64 and n = 65 it asks for 128; with no block yet, n = 1 and minimum 64 it
// asks for 64. On failure the compile has already failed and capacity keeps its old value.
bool ensure_int_block(CompileContext& cx, BLOCK_HANDLE& h, int32_t& capacity, int32_t n, int32_t minimum) {
    if (h > 0 && n <= capacity) return true;
    int32_t count = std::max({n, 2 * capacity, minimum});
    int32_t status = 0;
    SETBLK(BLKINT, count, cx.work, cx.st, h, status);
    if (status != 0) {
        cx.fail(CSTAT_OUT_OF_MEMORY);
        return false;
    }
    capacity = count;
    return true;
}

// Accepts either ':' alone or a name followed by ':', and refuses both when outlinemode is 0. The
// label's name is read past and not kept.
bool read_section_label(CompileContext& cx) {
    if (cx.outlinemode == 0) {
        fail_message(cx, ERR_SYNTAX_ERROR);
        return false;
    }
    SymbolValue v;
    int32_t k = read_symbol(cx, {TOK_NAME, TOK_COLON}, v);
    if (cx.done) return false;
    // A name has to be followed by a colon, so the second read folds into the same code as a colon
    // read at once: 2 is good, anything else is a syntax error.
    if (k == 1) k = read_symbol(cx, {TOK_COLON}, v) == 1 ? 2 : 0;
    if (cx.done) return false;
    if (k != 2) {
        fail_message(cx, ERR_SYNTAX_ERROR);
        return false;
    }
    return true;
}

// The lookup covers the model's names at large, not just sets or attributes, so a set and an
// attribute cannot share a name. On a clash the name goes to ERRTXT2 before the failure is raised,
// and the caller just returns.
bool new_name_is_free(CompileContext& cx) {
    const std::string name = padded_name(cx.symbol);
    int32_t kind = 0, index = 0;
    FIND_MODEL_NAME(cx.work, cx.st, name.data(), kind, index);
    if (kind == NAME_NOT_FOUND) return true;
    set_errtxt2(cx, cx.symbol.name, cx.symbol.name_length);
    fail_message(cx, ERR_NAME_ALREADY_IN_USE);
    return false;
}

}  // namespace section_support

using namespace section_support;

namespace {

// Limit on parents in one declaration. The number of index positions has its own limit, which
// parent_name checks separately, since one derived parent can add several positions.
constexpr int32_t kMaxParents = 48;

// The declaration being read (cleared at each set name).
struct Declaration {
    // Number of the set being declared. 0 means that no set name was read since the last reset,
    // which declaration_end takes as an empty declaration.
    int32_t set = 0;
    int32_t parents = 0;
    int32_t position = 0;        // index position of the next name of a tuple list
    // For each index position, the 1-based place of the chosen member within its primitive set,
    // not its number in the member-name table.
    int32_t tuple[MAX_SET_DIMENSION] = {};
    bool derived_list = false;   // a '/' list after the parent list
    bool condition = false;
    int32_t condition_mark = 0;  // NUMINS when the condition began
    // True while the members are to come from a link or the caller's memory. Clearing it again
    // makes declaration_end treat the set like one written out in the model.
    bool link_list = false;
    int32_t link_token = 0;
    // Count of text arguments in the link call; read_link_members checks it against the set's
    // dimension before anything is fetched.
    int32_t link_texts = 0;
    std::vector<std::string> link_literals;  // the texts of a link member list
    std::vector<std::string> link_names;     // the member names it gave, stored at the ';'
    int32_t pointer = 0;         // the pointer number of "/@POINTER( n )/"
    // Kept because range_end runs in a later action, when cx.symbol already holds the range's
    // second end.
    std::string last_member;     // the member name added last
};
// The state machine calls one action per symbol, so whatever a declaration needs later has to live
// between calls. set_name starts a fresh record, which also drops whatever a declaration that
// broke off left behind.
thread_local Declaration g_decl;

// SETIXBEG holds where each set's index positions begin, so the next set's entry marks the end: 5
// for s and 7 for s + 1 mean two positions. A set without parents gives 0, which is why callers
// that need a tuple width take at least 1. Entry s + 1 must already be written.
int32_t dimension_of(CompileContext& cx, int32_t s) {
    return int_word(cx, cx.st.SETIXBEGH, s + 1) - int_word(cx, cx.st.SETIXBEGH, s);
}

}  // namespace

namespace {

void store_link_members(CompileContext& cx);

// SETS: or SETS followed by a blank, an optional section name and ':'.
void section_start(CompileContext& cx) {
    if (cx.in_calc) return fail_message(cx, ERR_SYNTAX_ERROR);
    if (cx.token == 298) {  // SETS written with a separator
        if (!read_section_label(cx)) return;
    }
    // Open parentheses or waiting operators mean that the statement before the section header is
    // unfinished. The checks come before COMPSECTION changes, so a refused header leaves the
    // section as it was.
    if (cx.paren_count != 0) return fail_message(cx, ERR_MISSING_RIGHT_PARENTHESIS);
    if (!cx.opstack.empty()) return fail_message(cx, ERR_SYNTAX_ERROR);
    if (cx.insubmodel != 0) return fail_message(cx, ERR_SET_SECTIONS_NOT_ALLOWED);
    cx.st.COMPSECTION = COMPILE_SECTION_SETS;
}

// A new set: its name must be free.
void set_name(CompileContext& cx) {
    PRXTYPE& st = cx.st;
    if (!new_name_is_free(cx)) return;
    int32_t status = 0;
    // The tables grow one set early because each new set also writes entry s + 1 of the begin
    // tables. With MAXSETS = 10, the ninth set uses entries 9 and 10 and fits; the tenth would
    // need entry 11, so NSETS = 9 triggers the growth.
    if (st.NSETS >= st.MAXSETS - 1) {
        GROW_ATTR_TABLES(cx.work, st, status);
        if (status != 0) return fail_message(cx, ERR_RAN_OUT_GENERATOR_MEMORY);
    }
    NAME_TABLE_INSERT(cx.work, st, st.SETNAMEH, st.NSETS, st.MAXSETS, cx.symbol.name, cx.symbol.name_length,
                      st.SETHASHH, st.SETHASHSZ, status);
    if (status != 0) return fail_message(cx, ERR_RAN_OUT_GENERATOR_MEMORY);
    const int32_t s = st.NSETS;
    // Each set's start is normally written by the set before it as entry s + 1. The first set has
    // no predecessor, so its own entries are seeded here.
    if (s == 1) {
        put_int_word(cx, st.SETIXBEGH, 1, st.NIXSETLST + 1);
        put_int_word(cx, st.SETATTRH, 1, st.NATTRS + 1);
        put_int_word(cx, st.SETCONDBEGH, 1, 1);
    }
    put_int_word(cx, st.SETI4H, s, -1);
    put_int_word(cx, st.SETI5H, s, 0);
    // Start and end are equal at first, so the set has no positions and no attributes. parent_name
    // and attribute_name move the end on as they append, which works because the set being
    // declared is the last one in these tables.
    put_int_word(cx, st.SETIXBEGH, s + 1, st.NIXSETLST + 1);
    put_int_word(cx, st.SETATTRH, s + 1, st.NATTRS + 1);
    put_int_word(cx, st.SETDEPBEGH, s, st.NSETDEP + 1);
    put_int_word(cx, st.SETDEPBEGH, s + 1, st.NSETDEP + 1);
    // Zero is meaningful here: primitive_member takes SETELEM 0 as "no member yet", and
    // declaration_end takes SETCARD 0 as "no members given".
    for (BLOCK_HANDLE h : {st.SETELEMH, st.SETVARH, st.SETCARDH, st.SETTUPH, st.SETCAPH, st.SETBKTH,
                           st.SETBKTSZH, st.SETLATEH, st.SETLATEVARH, st.SETLATECAPH})
        put_int_word(cx, h, s, 0);
    // The condition range starts empty, beginning where the previous set's words end;
    // declaration_end widens it when there is a condition.
    put_int_word(cx, st.SETCONDBEGH, s + 1, int_word(cx, st.SETCONDBEGH, s));
    g_decl = Declaration{};
    g_decl.set = s;
}

// A parent: a declared set other than the one being declared.
void parent_name(CompileContext& cx) {
    // Records the parent twice: as itself in SETDEP, and as its primitive sets in IXSETLST. The
    // second list gives the set's index positions, so a tuple can be resolved without walking up
    // through derived parents.
    PRXTYPE& st = cx.st;
    const int32_t s = g_decl.set;
    int32_t p = 0;
    NAME_TABLE_FIND(cx.work, st, st.SETNAMEH, cx.symbol.name, cx.symbol.name_length, st.SETHASHH, st.SETHASHSZ,
                    p);
    if (p <= 0) return fail_message(cx, ERR_INVALID_SET_NAME);
    // set_name has already entered the new set in the name table, so a set naming itself as parent
    // is found by the lookup and has to be refused here.
    if (p == s) return fail_message(cx, ERR_IMPROPER_SET_NAME);
    if (g_decl.parents >= kMaxParents) {
        st.ERRIA2 = MAX_SET_DIMENSION;
        return fail_message(cx, ERR_SET_DIMENSION_EXCEEDS_LIMIT);
    }
    ++g_decl.parents;
    if (!ensure_int_block(cx, st.SETDEPH, st.MAXSETDEP, st.NSETDEP + 1, 64)) return;
    put_int_word(cx, st.SETDEPH, ++st.NSETDEP, p);
    put_int_word(cx, st.SETDEPBEGH, s + 1, st.NSETDEP + 1);

    const int32_t first = int_word(cx, st.SETIXBEGH, p);
    // Number of index positions the parent brings. A primitive parent has an empty range of its
    // own but still takes one position, hence the minimum of 1; a parent derived from two
    // primitive sets brings 2.
    const int32_t added = std::max(1, int_word(cx, st.SETIXBEGH, p + 1) - first);
    if (st.NIXSETLST + added > st.MAXIXSETLST) {
        int32_t cap = st.MAXIXSETLST;
        // The request is at least double what is in use. With 60 entries used, room for 64 and 6
        // to add, need is 2 * (60 + 64 + 6) = 260. The capacity goes through the copy cap, so
        // MAXIXSETLST changes after the block has really grown.
        const int32_t need = std::max(2 * (st.NIXSETLST + st.MAXIXSETLST + added), 64);
        if (!ensure_int_block(cx, st.IXSETLSTH, cap, need, 64)) return;
        st.MAXIXSETLST = cap;
    }
    // A primitive parent is its own position; a derived one has its list copied. Either way
    // IXSETLST ends up naming primitive sets, which derived_member needs to look names up by
    // position.
    if (is_true(IS_PRIMITIVE_SET(cx.work, st, p))) {
        put_int_word(cx, st.IXSETLSTH, ++st.NIXSETLST, p);
    } else {
        for (int32_t k = first; k < first + added; ++k)
            put_int_word(cx, st.IXSETLSTH, ++st.NIXSETLST, int_word(cx, st.IXSETLSTH, k));
    }
    put_int_word(cx, st.SETIXBEGH, s + 1, st.NIXSETLST + 1);
    // Checked after the append, when the end entry already counts the new positions. Several small
    // parents can pass this limit together although none does alone.
    if (dimension_of(cx, s) > MAX_SET_DIMENSION) {
        st.ERRIA2 = MAX_SET_DIMENSION;
        return fail_message(cx, ERR_SET_DIMENSION_EXCEEDS_LIMIT);
    }
}

// An attribute of the set being declared.
void attribute_name(CompileContext& cx) {
    PRXTYPE& st = cx.st;
    if (!new_name_is_free(cx)) return;
    int32_t status = 0;
    // The insert numbers the attribute NATTRS, and the owner entry and the set's end marker below
    // both use that number. A set's attributes are therefore one unbroken run of numbers.
    NAME_TABLE_INSERT(cx.work, st, st.ATTRNAMEH, st.NATTRS, st.MAXATTRS, cx.symbol.name, cx.symbol.name_length,
                      st.ATTRHASHH, st.ATTRHASHSZ, status);
    if (status != 0) return fail_message(cx, ERR_RAN_OUT_GENERATOR_MEMORY);
    // The owner table follows the attribute names' capacity.
    int32_t count = std::max(st.MAXATTRS, st.NATTRS);
    SETBLK(BLKINT, count, cx.work, st, st.ATTRSETH, status);
    if (status != 0) return fail_message(cx, ERR_RAN_OUT_GENERATOR_MEMORY);
    put_int_word(cx, st.ATTRSETH, st.NATTRS, g_decl.set);
    put_int_word(cx, st.SETATTRH, g_decl.set + 1, st.NATTRS + 1);
}

// A member name of a primitive list.
void primitive_member(CompileContext& cx) {
    PRXTYPE& st = cx.st;
    const int32_t next = st.BUFFPTR;  // 0-based index of the character after the name
    // A letter, digit or underscore directly after the name means the characters belong together
    // with it; the member is refused instead of being cut in two. The index is checked against the
    // buffer first, as the name may be the last thing in it.
    if (next >= 0 && next < st.SRCBUFLEN) {
        const unsigned char c = static_cast<unsigned char>(st.SRCBUF[next]);
        if ((c >= 'A' && c <= 'Z') || std::isdigit(c) || c == '_') return fail_message(cx, ERR_INVALID_SET_NAME);
    }
    const int32_t s = g_decl.set;
    if (!add_member_name(cx, cx.symbol.name, cx.symbol.name_length)) return;
    // The first member fixes where the set begins in the member-name table; later ones just raise
    // the count. Members must therefore be inserted without a gap: other code finds them at
    // SETELEM to SETELEM + SETCARD - 1.
    if (int_word(cx, st.SETELEMH, s) == 0) put_int_word(cx, st.SETELEMH, s, st.NELEMS);
    put_int_word(cx, st.SETCARDH, s, int_word(cx, st.SETCARDH, s) + 1);
    g_decl.last_member.assign(cx.symbol.name, static_cast<size_t>(cx.symbol.name_length));
}

// Meant for a status other than RANGE_OK; whatever is neither a bad range nor lack of memory is
// reported as too large.
int32_t range_status_message(int32_t status) {
    switch (status) {
        case RANGE_BAD: return ERR_INVALID_IMPLICIT_SET_DEFINITION;
        case RANGE_NO_MEMORY: return ERR_RAN_OUT_GENERATOR_MEMORY;
        default: return ERR_BLOCK_TOO_LARGE;
    }
}

// The name after "..": the member added last is the range's first end.
void range_end(CompileContext& cx) {
    int32_t status = 0;
    // The fourth argument is 1 here, where primitive_member has already stored the first end as a
    // member. read_pointer_members passes 0, where neither end has been stored.
    EXPAND_MEMBER_RANGE(cx.work, cx.st, g_decl.set, 1, g_decl.last_member.data(),
                        static_cast<int32_t>(g_decl.last_member.size()), cx.symbol.name, cx.symbol.name_length,
                        status);
    if (status != RANGE_OK) fail_message(cx, range_status_message(status));
}

// The '/' that opens a tuple list: the parents are built first.
void derived_list_open(CompileContext& cx) {
    PRXTYPE& st = cx.st;
    const int32_t s = g_decl.set;
    int32_t status = 0;
    // derived_member looks each name up within the member range of a primitive set, so those
    // ranges have to be settled before the first name arrives.
    BUILD_PARENT_SETS(cx.work, st, s, status);
    if (status != 0) {
        st.ERRIA2 = s;
        return fail_message(cx, ERR_OUT_MEMORY_ALLOCATING_SET);
    }
    put_int_word(cx, st.SETELEMH, s, 0);
    put_int_word(cx, st.SETI4H, s, 0);
    g_decl.position = 0;
    g_decl.derived_list = true;
    st.NAMESTART = 1;
}

// Translates a failed SET_HASH_ADD_MEMBER; any status not listed is reported as a tuple that the
// parents do not contain.
int32_t add_member_message(int32_t status) {
    switch (status) {
        case SET_ADD_NO_MEMORY: return ERR_RAN_OUT_GENERATOR_MEMORY;
        case SET_ADD_DUPLICATE: return ERR_SET_MEMBER_APPEARS_MORE;
        case SET_ADD_PARENT_FAILED: return ERR_OUT_MEMORY_ALLOCATING_SET;
        default: return ERR_DERIVED_SET_MEMBER_NOT;
    }
}

// A name of a tuple list: a member of the primitive set at its position.
void derived_member(CompileContext& cx) {
    PRXTYPE& st = cx.st;
    const int32_t s = g_decl.set;
    const int32_t dim = dimension_of(cx, s);
    const int32_t pos = ++g_decl.position;
    // The position picks the primitive set. In a set over two primitives, the first, third and
    // fifth names are looked up in the first one and the others in the second.
    const int32_t p = int_word(cx, st.IXSETLSTH, int_word(cx, st.SETIXBEGH, s) + pos - 1);
    const int32_t lo = int_word(cx, st.SETELEMH, p);
    const int32_t hi = lo + int_word(cx, st.SETCARDH, p) - 1;
    int32_t found = 0;
    // An empty primitive set has no range to search; found then stays 0 and the name is reported
    // as not belonging to it.
    if (lo >= 1 && hi >= lo)
        NAME_TABLE_FIND_IN_RANGE(cx.work, st, st.ELEMNAMEH, cx.symbol.name, cx.symbol.name_length, st.ELEMHASHH,
                                 st.ELEMHASHSZ, lo, hi, found);
    if (found <= 0) {
        set_errtxt2(cx, cx.symbol.name, cx.symbol.name_length);
        return fail_message(cx, ERR_SET_ELEMENT_NOT_DERIVED);
    }
    // Turns the table number into a place within the primitive set: with lo = 11 and found = 13
    // the member is the third.
    g_decl.tuple[pos - 1] = found - lo + 1;
    if (pos < dim) return;
    // Reset before the tuple is added, so that the next name starts a new tuple and list_close can
    // read a nonzero position as an unfinished one.
    g_decl.position = 0;
    int32_t status = 0;
    SET_HASH_ADD_MEMBER(cx.work, st, s, g_decl.tuple, status);
    if (status != SET_ADD_OK) {
        st.ERRIA2 = s;
        fail_message(cx, add_member_message(status));
    }
}

// The closing '/' of a member list.
void list_close(CompileContext& cx) {
    PRXTYPE& st = cx.st;
    const int32_t s = g_decl.set;
    st.NAMESTART = 11;
    // A link member list gives its members at the declaration's end.
    if (!g_decl.derived_list || g_decl.link_list) return;
    // Names left over from an incomplete tuple: five names for a two-dimensional set leave
    // position at 1.
    if (g_decl.position != 0) return fail_message(cx, ERR_INVALID_NUMBER_DERIVED_SET);
    put_int_word(cx, st.SETI4H, s, 0);
    if (int_word(cx, st.SETCARDH, s) == 0) {
        // An empty list: the set is empty and final.
        put_int_word(cx, st.SETVARH, s, st.MAXVARS - st.NVECVARS + 1);
        // The 1 tells declaration_end that the set is finished, so that it leaves SETVARH alone
        // and neither builds the set nor resets its tables.
        put_int_word(cx, st.SETI5H, s, 1);
    }
}

// The end of a declaration: the condition's words move to the set's
// condition table; a set given members is built at once.
void declaration_end(CompileContext& cx) {
    PRXTYPE& st = cx.st;
    const int32_t s = g_decl.set;
    if (s <= 0) {
        cx.done = true;  // an empty declaration
        return;
    }
    // Read before anything is changed: a set closed as empty by list_close keeps the SETVARH value
    // stored there, any other set starts from 0.
    const bool final_empty = int_word(cx, st.SETI5H, s) == 1;
    if (!final_empty) put_int_word(cx, st.SETVARH, s, 0);
    if (g_decl.condition) {
        // The condition's words are those emitted since condition_start. With the mark at 120 and
        // NUMINS at 127, first is 121 and n is 7; if the set's condition range begins at 1, the
        // words go to 1 to 7 and the next set's range begins at 8.
        const int32_t first = g_decl.condition_mark + 1;
        const int32_t n = std::max(0, st.NUMINS - g_decl.condition_mark);
        const int32_t at = int_word(cx, st.SETCONDBEGH, s);
        int32_t count = at + n - 1;
        if (n > 0) {
            int32_t status = 0;
            SETBLK(BLKINT, count, cx.work, st, st.SETCONDH, status);
            if (status != 0) return fail_message(cx, ERR_RAN_OUT_GENERATOR_MEMORY);
            st.MAXSETCOND = count;
            for (int32_t k = 0; k < n; ++k) put_int_word(cx, st.SETCONDH, at + k, GET_ILIST_WORD(cx.work, st, first + k));
        }
        st.NSETCOND = at + n - 1;
        put_int_word(cx, st.SETCONDBEGH, s + 1, at + n);
        // Takes the words back out of the I-list once they are copied; otherwise the condition
        // would stay behind as part of the model's code. The copy above must come first.
        st.NUMINS = g_decl.condition_mark;
    }
    // Names fetched at the closing parenthesis become members here. After a held read failure
    // link_list is false, so this step is skipped and the set goes through the branch for listed
    // sets below with no members.
    if (g_decl.link_list &&
        (g_decl.link_token == TOK_ODBC || g_decl.link_token == TOK_OLE || g_decl.link_token == TOK_POINTER)) {
        store_link_members(cx);
        // done by itself is not a failure, since a finished declaration sets it too; the status
        // has to be nonzero as well.
        if (cx.done && cx.status != 0) return;
    }
    // A set with members is built now. One without any gets zero count and start, and, if it is
    // derived, waits until it is first needed.
    if (!final_empty && !g_decl.link_list) {
        if (int_word(cx, st.SETCARDH, s) >= 1) {
            int32_t status = 0;
            BUILD_SET(cx.work, st, s, status);
            if (status != 0) {
                st.ERRIA2 = st.NSETS;
                return fail_message(cx, ERR_OUT_MEMORY_ALLOCATING_SET);
            }
        } else {
            put_int_word(cx, st.SETCARDH, s, 0);
            put_int_word(cx, st.SETELEMH, s, 0);
        }
    }
    g_decl = Declaration{};
    st.NAMESTART = 11;
    // Ends the compile unit. The record has been cleared, so a stray ';' after this reaches the
    // empty-declaration branch.
    cx.done = true;
}

// ENDSETS.
void section_end(CompileContext& cx) {
    if (cx.paren_count != 0) return fail_message(cx, ERR_MISSING_RIGHT_PARENTHESIS);
    // An open loop or operator means that the last declaration was not finished, and the section
    // cannot be left in the middle of it.
    if (!cx.opstack.empty() || cx.open_loops > 0 || cx.open_ifc > 0) return fail_message(cx, ERR_SYNTAX_ERROR);
    cx.st.COMPSECTION = COMPILE_SECTION_MODEL;
    g_decl = Declaration{};
    // The next statement is read from the statement start.
    cx.istate = STATEMENT_START_STATE;
    cx.done = true;
}

// '|': the membership condition's code follows in the I-list.
void condition_start(CompileContext& cx) {
    g_decl.condition = true;
    // Everything emitted after this point counts as the condition. declaration_end copies the
    // words past this mark and then sets NUMINS back to it.
    g_decl.condition_mark = cx.st.NUMINS;
}

// '&' n: the n-th index of the candidate tuple.
void index_reference(CompileContext& cx) {
    SymbolValue v;
    const int32_t k = read_symbol(cx, {TOK_NUMBER}, v);
    if (cx.done) return;
    // '&' has a meaning just inside a set's membership condition, where there is a candidate tuple
    // to index; anywhere else it is a syntax error.
    if (!g_decl.condition || cx.st.COMPSECTION != COMPILE_SECTION_SETS || k != 1)
        return fail_message(cx, ERR_SYNTAX_ERROR);
    const double x = v.real_value;
    const int32_t dim = dimension_of(cx, g_decl.set);
    // The index must be whole and within the set's dimension. For a two-dimensional set &1 and &2
    // pass, while &0, &3 and &1.5 fail. A set without parents has dimension 0, so every index is
    // refused.
    if (x != std::floor(x) || x < 1 || x > dim) return fail_message(cx, ERR_SYNTAX_ERROR);
    EMIT(cx, OP_PUSH_ATX, static_cast<int32_t>(x));
}

// @OLE( or @ODBC( as a member list.
void link_list_open(CompileContext& cx) {
    const bool ole = cx.token == 273;
    // The interface check comes before the reader check, so an unsupported interface gets the
    // message of its own link function. Nothing in g_decl is touched until both have passed.
    if (!(cx.st.IFACECODE >= 11 && cx.st.IFACECODE <= 14))
        return fail_message(cx, ole ? ERR_OLE_FUNCTION_NOT_SUPPORTED : ERR_ODBC_INTERFACE_NOT_SUPPORTED);
    if (!LINK_READERS_REGISTERED()) return fail_message(cx, ERR_COMMAND_NOT_SUPPORTED);
    ++cx.st.NEXTREFS;
    g_decl.link_list = true;
    g_decl.link_token = cx.token;
    g_decl.link_texts = 0;
    // Counted back down in link_list_close, before anything there can return early, so the two
    // stay paired.
    ++cx.link_calls_open;
}

// The texts of a link member list as the link argument routines take them:
// the literals' ends and their text, released when it goes.
struct LinkLiterals {
    PRXTYPE& st;
    BLOCK_HANDLE litend = 0, littext = 0;
    int32_t ntxtlit = 0, litend_capacity = 0, littext_capacity = 0;
    explicit LinkLiterals(PRXTYPE& state) : st(state) {}
    // The struct owns two memory blocks by handle; a copy would release the same blocks a second
    // time.
    LinkLiterals(const LinkLiterals&) = delete;
    LinkLiterals& operator=(const LinkLiterals&) = delete;
    // Runs on every way out of the member readers, so their many error returns need no release of
    // their own.
    ~LinkLiterals() {
        RLSBLK(st, litend);
        RLSBLK(st, littext);
    }
    // Stores the declaration's literals; false (the compile has failed) when
    // memory runs out.
    bool load(CompileContext& cx) {
        int32_t used = 0, status = 0;
        for (const std::string& t : g_decl.link_literals) {
            APPEND_TEXT_LITERAL(cx.work, st, littext, used, littext_capacity, t.data(),
                                static_cast<int32_t>(t.size()), status);
            if (status != 0) {
                fail_message(cx, ERR_RAN_OUT_GENERATOR_MEMORY);
                return false;
            }
            // Counted up before the store because the table of ends is 1-based: entry k holds the
            // end of literal k within the shared text block.
            ++ntxtlit;
            if (!ensure_int_block(cx, litend, litend_capacity, ntxtlit, 16)) return false;
            put_int_word(cx, litend, ntxtlit, used);
        }
        return true;
    }
};

// The member names of "/@ODBC( source, table, columns )/": one column per
// index position, read row by row; blank names are dropped. They are stored
// at the declaration's end.
void database_members(CompileContext& cx) {
    PRXTYPE& st = cx.st;
    LinkLiterals lit(st);
    // The path is: load the literals, let ODBCARGS2 complete them, open the source, read the
    // names, drop blanks, make the names valid and copy them into link_names. A failure at any
    // step leaves link_names as it was.
    if (!lit.load(cx)) return;
    BLOCK_HANDLE& litend = lit.litend;
    BLOCK_HANDLE& littext = lit.littext;
    int32_t& ntxtlit = lit.ntxtlit;
    int32_t& litend_capacity = lit.litend_capacity;
    int32_t& littext_capacity = lit.littext_capacity;
    BLOCK_HANDLE names = 0;
    // Holds the handle by reference because the block does not exist yet: the reader fills names
    // in later, and the destructor must release whatever it then holds.
    struct ReleaseNames {
        PRXTYPE& st;
        BLOCK_HANDLE& h;
        ~ReleaseNames() { RLSBLK(st, h); }
    } release{st, names};
    int32_t status = 0;
    int32_t dsn = 0, table = 0, columns = 0;
    ODBCARGS2(cx.work, st, g_decl.set, litend, littext, ntxtlit, litend_capacity, littext_capacity, dsn, table,
              columns, status);
    if (status == 1) return fail_message(cx, ERR_INVALID_ARGUMENT_LIST_ODBC);
    if (status != 0) return fail_message(cx, ERR_RAN_OUT_GENERATOR_MEMORY);
    // Read after ODBCARGS2, not before: fewer than three texts are allowed in the call, and the
    // literal blocks and their count are handed to that routine to be worked on.
    const std::string source = LINK_LITERAL(cx.work, st, litend, littext, 1);
    const std::string table_name = LINK_LITERAL(cx.work, st, litend, littext, 2);
    const std::string column_list = LINK_COLUMN_LIST(cx.work, st, litend, littext, 3, ntxtlit);
    compile_link_readers.odbc_open(cx.work, st, source.data(), static_cast<int32_t>(source.size()), status);
    if (status == ODBC_OPEN_NO_OBJECT) return fail_message(cx, ERR_RAN_OUT_GENERATOR_MEMORY);
    if (status == ODBC_OPEN_REFUSED) return fail_message(cx, ERR_ODBC_SERVER_RETURNED_ERROR);
    int32_t count = 0;
    compile_link_readers.odbc_read_names(cx.work, st, table_name, column_list, 100, names, count, status);
    if (status == 1) return fail_message(cx, ERR_RAN_OUT_GENERATOR_MEMORY);
    if (status != 0) return fail_message(cx, ERR_ODBC_SERVER_RETURNED_ERROR);
    DROP_BLANK_NAMES(cx.work, st, names, count, status);
    if (status != 0) return fail_message(cx, ERR_RAN_OUT_GENERATOR_MEMORY);
    int32_t empty = LFALSE, changed = 0;
    VALIDATE_NAME_BLOCK(cx.work, st, names, count, LFALSE, empty, changed);
    if (is_true(empty)) return fail_message(cx, ERR_ATTEMPT_IMPORT_BLANK_SET);
    // The names block is released on return, so the names are copied into strings that last until
    // the ';'.
    g_decl.link_names.clear();
    for (int32_t i = 1; i <= count; ++i) {
        char entry[NAMELEN];
        int32_t n = 0;
        GET_PACKED_NAME(block_addr(cx.work, st, names), i, NAMELEN, entry, n);
        g_decl.link_names.emplace_back(entry, static_cast<size_t>(std::clamp<int32_t>(n, 0, NAMELEN)));
    }
}

// The workbook member list: each range's names, blank cells dropped; the
// names of range k are position k of the tuples. A range holding only a
// numbered-range cell ("1..n") gives the members 1 to n.
void workbook_members(CompileContext& cx) {
    PRXTYPE& st = cx.st;
    LinkLiterals lit(st);
    if (!lit.load(cx)) return;
    BLOCK_HANDLE& litend = lit.litend;
    BLOCK_HANDLE& littext = lit.littext;
    int32_t& ntxtlit = lit.ntxtlit;
    int32_t& litend_capacity = lit.litend_capacity;
    int32_t& littext_capacity = lit.littext_capacity;
    BLOCK_HANDLE names = 0;
    struct ReleaseNames {
        PRXTYPE& st;
        BLOCK_HANDLE& h;
        ~ReleaseNames() { RLSBLK(st, h); }
    } release{st, names};
    int32_t status = 0;
    // Takes the same blocks and counters as the literals were loaded into; the workbook and the
    // ranges are read from them afterwards, with ntxtlit as it stands after the call.
    SSARGS2(cx.work, st, 1, 0, litend, littext, ntxtlit, litend_capacity, littext_capacity, g_decl.set, 0, LFALSE,
            status);
    if (status == 1) return fail_message(cx, ERR_RAN_OUT_GENERATOR_MEMORY);
    if (status == 2) return fail_message(cx, ERR_INVALID_ARGUMENT_LIST_OLE);
    if (status != 0) return fail_message(cx, ERR_GENERAL_FAILURE_ATTEMPTING_LINK);
    const std::string workbook = LINK_LITERAL(cx.work, st, litend, littext, 1);
    if (workbook.size() > 800) return fail_message(cx, ERR_INVALID_ARGUMENT_LIST_OLE);
    // sheet_open returns a message number, 0 for success, so its result can be reported as it is.
    if (const int32_t m = compile_link_readers.sheet_open(st, workbook); m != 0) return fail_message(cx, m);
    std::vector<std::vector<std::string>> ranges;
    // Literal 1 is the workbook; the ranges begin at 2.
    for (int32_t k = 2; k <= ntxtlit; ++k) {
        const std::string range = LINK_LITERAL(cx.work, st, litend, littext, k);
        if (range.size() > 800) return fail_message(cx, ERR_INVALID_ARGUMENT_LIST_OLE);
        // Set before the read, so that whichever error follows can name the range.
        SET_ERRTXT2(st, range);
        std::vector<std::string> read;
        const int32_t s = compile_link_readers.sheet_read_names(st, range, read);
        if (s == XLX_NO_RANGE) return fail_message(cx, ERR_SPECIFIED_SPREADSHEET_RANGE_NOT);
        if (s == XLX_NOT_CONTIGUOUS) return fail_message(cx, ERR_SPREADSHEET_RANGE_DISCONTINUOUS);
        // ERRTXT names the cell.
        if (s == XLX_NO_STORED_VALUE || s == XLX_STALE_VALUE || s == XLX_BAD_STRING)
            return fail_message(cx, ERR_ERROR_READING_FROM);
        if (s != 0) return fail_message(cx, ERR_GENERAL_FAILURE_ATTEMPTING_LINK);
        // Blank names drop out of one range of single names; names that
        // make tuples go together by their places.
        const SheetCountNote note =
            compile_link_readers.sheet_count_note(st, range, static_cast<int32_t>(read.size()));
        // Dropping a blank is harmless in a single list, but in tuples it would shift the rest.
        // With A, blank, C beside X, Y, Z, C would end up next to Y instead of Z.
        if (note.gap && (ntxtlit > 2 || dimension_of(cx, g_decl.set) > 1)) {
            st.ERRIA2 = note.found;
            SHEET_COUNT_MESSAGE_FIELDS(st, note);
            return fail_message(cx, ERR_INVALID_NUMBER_INITIALIZATION_VALUES);
        }
        int64_t n = 0;
        // One cell holding "1..4" is replaced by the names 1, 2, 3 and 4. NUMBERED_RANGE_CELL caps
        // huge numbers instead of overflowing, so they still arrive here as too large and are
        // refused.
        if (read.size() == 1 && NUMBERED_RANGE_CELL(read[0].data(), static_cast<int32_t>(read[0].size()), n)) {
            if (n < 1 || n > INTBIG) return fail_message(cx, ERR_SYNTAX_ERROR);
            read.clear();
            for (int64_t i = 1; i <= n; ++i) read.push_back(std::to_string(i));
        }
        // Compared after a numbered range was expanded, so "1..3" in one range goes with three
        // cells in another.
        if (!ranges.empty() && ranges[0].size() != read.size())
            return fail_message(cx, ERR_RANGE_LENGTHS_MUST_IDENTICAL);
        ranges.push_back(std::move(read));
    }
    // The names in tuple order, made valid model names.
    const int32_t count = ranges.empty() ? 0 : static_cast<int32_t>(ranges[0].size() * ranges.size());
    // Space is counted in units of 8 characters, NAMELEN / 8 per name. The minimum of one name
    // keeps the request above zero when nothing was read.
    int32_t units = std::max(count, 1) * (NAMELEN / 8);
    SETBLK(BLKNAME8, units, cx.work, st, names, status);
    if (status != 0) return fail_message(cx, ERR_RAN_OUT_GENERATOR_MEMORY);
    int32_t at = 0;
    // Turns columns into tuples: ranges A, B and X, Y are stored as A, X, B, Y. Equal range
    // lengths, checked above, make r[m] valid for every range.
    for (size_t m = 0; !ranges.empty() && m < ranges[0].size(); ++m)
        for (const auto& r : ranges)
            PUT_PACKED_NAME(nullptr, block_addr(cx.work, st, names), ++at, r[m].data(),
                            static_cast<int32_t>(std::min<size_t>(r[m].size(), NAMELEN)));
    int32_t empty = LFALSE, changed = 0;
    VALIDATE_NAME_BLOCK(cx.work, st, names, count, LFALSE, empty, changed);
    if (is_true(empty)) return fail_message(cx, ERR_ATTEMPT_IMPORT_BLANK_SET);
    g_decl.link_names.clear();
    for (int32_t i = 1; i <= count; ++i) {
        char entry[NAMELEN];
        int32_t n = 0;
        GET_PACKED_NAME(block_addr(cx.work, st, names), i, NAMELEN, entry, n);
        g_decl.link_names.emplace_back(entry, static_cast<size_t>(std::clamp<int32_t>(n, 0, NAMELEN)));
    }
}


// The names a link member list gave become the set's members.
void store_link_members(CompileContext& cx) {
    store_named_members(cx, g_decl.set, g_decl.link_names, cx.st.NSETS);
}

// A link member list that gives no members: its read failed, or one before
// it did. The set stands declared without members.
void no_link_members() {
    // With link_list false and no members counted, declaration_end takes the branch that sets
    // count and start to zero.
    g_decl.link_list = false;
    g_decl.link_names.clear();
}

void read_link_members(CompileContext& cx) {
    // A primitive set has dimension 0 in the tables but still takes one column or range.
    const int32_t dim = std::max(1, dimension_of(cx, g_decl.set));
    if (g_decl.link_token == 273) {  // @OLE(
        const int32_t n = g_decl.link_texts;
        // Either up to two texts, or the workbook and one range per index position: for three
        // positions the call may have 0, 1, 2 or 4 texts.
        if (!(n <= 2 || n == dim + 1)) return fail_message(cx, ERR_INVALID_ARGUMENT_LIST_OLE);
        workbook_members(cx);
        return;
    }
    const int32_t n = g_decl.link_texts;  // @ODBC(
    // Either fewer than three texts, or source, table and one column per index position: for two
    // positions 0, 1, 2 or 4 texts.
    if (!(n < 3 || n == dim + 2)) return fail_message(cx, ERR_INVALID_ARGUMENT_LIST_ODBC);
    database_members(cx);
}

// The ')' of a link member list: the names are fetched at once.
void link_list_close(CompileContext& cx) {
    --cx.link_calls_open;
    ++cx.st.NEXTREFS;
    // Once an earlier input has failed nothing more is fetched, but the declaration is still
    // carried through so that later statements find the set.
    if (input_failed(cx)) return no_link_members();
    read_link_members(cx);
    if (hold_failed_input(cx)) no_link_members();
}

// @POINTER( n ) as a member list: the names come from the caller.
void pointer_number(CompileContext& cx) {
    const double x = cx.symbol.real_value;
    // The argument is a real and must be whole to within 1e-6: 2.9999999 counts as 3, while 2.5 is
    // refused.
    if (std::fabs(x - std::round(x)) > 1e-6) return fail_message(cx, ERR_INVALID_ARGUMENT_LIST_POINTER);
    if (!LINK_READERS_REGISTERED()) return fail_message(cx, ERR_COMMAND_NOT_SUPPORTED);
    g_decl.link_list = true;
    g_decl.link_token = TOK_POINTER;
    // The clamp keeps the value inside the 32-bit range, where the conversion to an integer is
    // defined.
    g_decl.pointer = static_cast<int32_t>(std::clamp(std::round(x), -2147483640.0, 2147483640.0));
}

void read_pointer_members(CompileContext& cx);

// The ')': the caller's text at the pointer gives the names, one per line.
// The desktop program registers no caller memory: there it always fails.
void pointer_close(CompileContext& cx) {
    if (input_failed(cx)) return no_link_members();
    read_pointer_members(cx);
    if (hold_failed_input(cx)) no_link_members();
}

void read_pointer_members(CompileContext& cx) {
    PRXTYPE& st = cx.st;
    const int32_t s = g_decl.set;
    std::vector<std::string> names;
    if (!compile_link_readers.read_pointer_names(st, g_decl.pointer, names))
        return fail_message(cx, ERR_INVALID_POINTER_SET_I);
    const bool primitive = is_true(IS_PRIMITIVE_SET(cx.work, st, s));
    // Applies to a primitive set and exactly three texts, so "1", "..", "5" stands for five
    // members. For a derived set the same three texts are taken as ordinary names.
    if (primitive && names.size() == 3 && names[1] == "..") {
        // "a", "..", "b": the members of the range.
        int32_t status = 0;
        std::string first = names[0], last = names[2];
        EXPAND_MEMBER_RANGE(cx.work, st, s, 0, first.data(), static_cast<int32_t>(first.size()), last.data(),
                            static_cast<int32_t>(last.size()), status);
        if (status != RANGE_OK) return fail_message(cx, range_status_message(status));
        put_int_word(cx, st.SETI4H, s, -1);
        g_decl.link_list = false;  // built at the ';' as a listed set
        return;
    }
    for (std::string& name : names) {
        std::vector<char> text(name.begin(), name.end());
        // MAKE_VALID_NAME changes the text in place, so it gets its own blank-filled buffer of at
        // least NAMELEN + 2 characters. The length comes back in n.
        text.resize(std::max<size_t>(name.size(), NAMELEN) + 2, ' ');
        int32_t n = static_cast<int32_t>(name.size()), unchanged = LTRUE;
        MAKE_VALID_NAME(text.data(), n, LFALSE, unchanged);
        if (n <= 0) {
            SET_ERRTXT2(st, name);
            return fail_message(cx, ERR_INVALID_PRAXO_NAME);
        }
        name.assign(text.data(), static_cast<size_t>(n));
    }
    const int32_t dim = std::max(1, dimension_of(cx, s));
    const int32_t count = static_cast<int32_t>(names.size());
    if (count % dim != 0) {
        char set_name[CMDBUF_LEN + 1];
        int32_t length = 0;
        GET_NAME_ENTRY(block_addr(cx.work, st, st.SETNAMEH), s, set_name, length);
        SET_ERRTXT2(st, std::string(set_name, static_cast<size_t>(std::clamp<int32_t>(length, 0, CMDBUF_LEN))));
        st.ERRIA2 = count;
        // The next count that would make whole tuples, for the message: 7 names in three
        // dimensions give (7 / 3 + 1) * 3 = 9.
        st.ERRIA3 = (count / dim + 1) * dim;
        return fail_message(cx, ERR_INVALID_NUMBER_DATA_VALUES);
    }
    put_int_word(cx, st.SETI4H, s, primitive ? -1 : 0);
    g_decl.link_names = std::move(names);
}

}  // namespace

// The names become the members of set s; a name given twice reports the set
// numbered duplicate_set.
void section_support::store_named_members(CompileContext& cx, int32_t s, const std::vector<std::string>& list, int32_t duplicate_set) {
    PRXTYPE& st = cx.st;
    const int32_t count = static_cast<int32_t>(list.size());
    BLOCK_HANDLE names = 0;
    int32_t units = std::max(count, 1) * (NAMELEN / 8), status = 0;
    SETBLK(BLKNAME8, units, cx.work, st, names, status);
    if (status != 0) return fail_message(cx, ERR_RAN_OUT_GENERATOR_MEMORY);
    for (int32_t i = 1; i <= count; ++i) {
        const std::string& name = list[static_cast<size_t>(i - 1)];
        PUT_PACKED_NAME(nullptr, block_addr(cx.work, st, names), i, name.data(), static_cast<int32_t>(name.size()));
    }
    STORE_SET_MEMBERS(cx.work, st, s, names, 1, count, status);
    // Released before the status is looked at, so every outcome below frees the block.
    RLSBLK(st, names);
    switch (status) {
        case 0: return;
        case MEMBERS_NO_MEMORY: return fail_message(cx, ERR_RAN_OUT_GENERATOR_MEMORY);
        case MEMBERS_ALREADY_DEFINED: return fail_message(cx, ERR_ATTEMPT_REDEFINE_PREVIOUSLY_DEFINED);
        case MEMBERS_NOT_WHOLE: return fail_message(cx, ERR_INVALID_NUMBER_DERIVED_SET);
        case MEMBERS_NOT_IN_PARENT: return fail_message(cx, ERR_DERIVED_SET_MEMBER_NOT);
        case MEMBERS_BUILD_FAILED:
            // This message takes the set number from ERRIA2, as in derived_list_open, so the
            // number has to be moved there from ERRIA1.
            st.ERRIA2 = st.ERRIA1;
            return fail_message(cx, ERR_OUT_MEMORY_ALLOCATING_SET);
        default:
            st.ERRIA2 = duplicate_set;
            return fail_message(cx, ERR_SET_MEMBER_APPEARS_MORE);
    }
}

// One action per parser state. The states handled here and those IS_SETS_STATE accepts must stay
// the same list: a state accepted there but missing here ends in an internal error.
void SETS_SECTION_ACTION(CompileContext& cx) {
    switch (cx.istate) {
        case 35: return section_start(cx);
        case 36: return set_name(cx);
        case 37: case 39: case 40: case 41: case 43: case 47: case 51: case 87:
            return;  // '(' ',' ')' ':' '..': nothing to do
        case 38: return parent_name(cx);
        case 42: return attribute_name(cx);
        case 44: return declaration_end(cx);
        case 45: cx.st.NAMESTART = 1; return;
        case 46: return primitive_member(cx);
        case 49: return derived_list_open(cx);
        case 50: return derived_member(cx);
        case 52: return list_close(cx);
        case 55: return section_end(cx);
        case 56: return condition_start(cx);
        case 57: return index_reference(cx);
        case 62: return link_list_open(cx);
        case 73:
            // Count and texts grow together; the count is checked at the closing parenthesis and
            // the texts are loaded by LinkLiterals.
            ++g_decl.link_texts;
            g_decl.link_literals.emplace_back(cx.symbol.text, static_cast<size_t>(std::max(cx.symbol.text_length, 0)));
            return;
        case 74: return;
        case 75: return link_list_close(cx);
        case 88: return range_end(cx);
        case 136: g_decl.link_list = true; return;
        case 137: return pointer_number(cx);
        case 138: return pointer_close(cx);
        default: return cx.fail(CSTAT_INTERNAL);
    }
}

bool IS_SETS_STATE(const CompileContext& cx) {
    const int32_t s = cx.istate;
    if ((s >= 35 && s <= 47) || (s >= 49 && s <= 52) || (s >= 55 && s <= 57)) return true;
    if (s == 62 || s == 87 || s == 88 || (s >= 136 && s <= 138)) return true;
    // States 73 to 75 belong to this section just while it is open, so the section has to be
    // checked as well as the number.
    return s >= 73 && s <= 75 && cx.st.COMPSECTION == COMPILE_SECTION_SETS;
}

// Returns false, having done nothing, when no set condition is being read, so that the caller can
// handle the end of the expression in its own way. True says that it was handled here, even if it
// failed.
bool SETS_CONDITION_END_ACTION(CompileContext& cx) {
    if (cx.st.COMPSECTION != COMPILE_SECTION_SETS || !g_decl.condition) return false;
    SETS_CONDITION_END(cx);
    return true;
}

void SETS_CONDITION_END(CompileContext& cx) {
    // Has to come first: waiting operators still have to be emitted into the I-list before
    // declaration_end counts and moves the condition's words. It also empties the stack that is
    // tested below.
    RELEASE_PENDING_OPERATORS(cx);
    if (!CHECK_STATEMENT_PARENTHESES(cx)) return;
    if (!cx.opstack.empty() || cx.open_loops > 0 || cx.loop_header_open) return fail_message(cx, ERR_SYNTAX_ERROR);
    // The condition was compiled like a statement's expression; these marks are cleared so that
    // the next statement does not inherit them.
    cx.row_kind = ROW_KIND_NONE;
    cx.statement_begun = false;
    cx.construct_flag = false;
    cx.statement_tokens = 0;
    declaration_end(cx);
    // A finished declaration also sets done, so the status decides: after a real failure istate
    // stays where it was.
    if (!cx.done || cx.status == 0) cx.istate = 44;  // the next declaration or ENDSETS
}

// ---- numbered-range cells ----

bool NUMBERED_RANGE_CELL(const char* text, int32_t length, int64_t& n) {
    // Recognizes "1..n" with blanks or tabs around it and blanks before n. " 1..12 " gives 12;
    // "2..5", "1.." and "1..a" return false and leave n untouched. "1..0" returns true with n = 0,
    // so callers check the lower bound themselves.
    int32_t i = 0, end = length;
    while (i < end && (text[i] == ' ' || text[i] == '\t')) ++i;
    while (end > i && (text[end - 1] == ' ' || text[end - 1] == '\t' || text[end - 1] == TXTSENTINEL)) --end;
    if (end - i < 4 || text[i] != '1' || text[i + 1] != '.' || text[i + 2] != '.') return false;
    i += 3;
    while (i < end && text[i] == ' ') ++i;
    if (i >= end) return false;
    int64_t value = 0;
    for (; i < end; ++i) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
        // Capped at 2 to the 40th, so any number of digits stays clear of 64-bit overflow and
        // still shows up as too large to the caller.
        value = std::min<int64_t>(value * 10 + (text[i] - '0'), int64_t(1) << 40);
    }
    n = value;
    return true;
}

// Gives set s the members 1 to n straight in the member-name table. It has no compile context to
// fail, so it returns a compile status, 0 for success, and the caller must act on it.
int32_t MAKE_CELL_RANGE_MEMBERS(WORKWORD* work, PRXTYPE& st, int32_t s, int64_t n) {
    if (n < 1) return compile_status(ERR_SYNTAX_ERROR);
    // The same cap as a member range: the member table could never hold more.
    if (int64_t(st.NELEMS) + n >= MAX_MEMBER_NAMES) return compile_status(ERR_BLOCK_TOO_LARGE);
    // Written before the inserts move NELEMS on. With 20 names in the table and n = 3, the set
    // begins at 21 and its members get 21 to 23.
    PUT_INT_ELEMENT(block_addr(work, st, st.SETELEMH), s, st.NELEMS + 1);
    PUT_INT_ELEMENT(block_addr(work, st, st.SETCARDH), s, static_cast<int32_t>(n));
    for (int64_t i = 1; i <= n; ++i) {
        const std::string digits = std::to_string(i);
        int32_t status = 0;
        NAME_TABLE_INSERT(work, st, st.ELEMNAMEH, st.NELEMS, st.MAXELEMS, digits.data(),
                          static_cast<int32_t>(digits.size()), st.ELEMHASHH, st.ELEMHASHSZ, status);
        if (status != 0) return compile_status(ERR_RAN_OUT_GENERATOR_MEMORY);
    }
    return 0;
}
