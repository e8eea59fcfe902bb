// DATA and INIT sections: each item gives values to the variables of its
// targets (scalars and attributes), may define or size a set, and is one
// compile unit. Nothing of an item goes into the I-list: the values are
// stored in the variable arrays while the model is compiled.
//
// Values go to the targets' columns row-wise: value k (from 0) goes to column
// (k mod NCOL) + 1. An item that defines or sizes its set is deferred: its
// values wait in per-column lists until the item's end knows the set's size.
#include "engine/compiler/data_section.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "engine/compiler/actions.h"
#include "engine/compiler/compile_support.h"
#include "engine/compiler/keywords.h"
#include "engine/compiler/link_arguments.h"
#include "engine/compiler/link_readers.h"
#include "engine/compiler/sets_section.h"
#include "engine/compiler/value_stores.h"
#include "engine/compiler/var_bounds.h"
#include "engine/kernel/block_elements.h"
#include "engine/kernel/clock.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/model_arrays.h"
#include "engine/kernel/name_lookup.h"
#include "engine/kernel/name_tables.h"
#include "engine/kernel/number_fields.h"
#include "engine/kernel/scanner.h"
#include "engine/kernel/set_builder.h"
#include "engine/kernel/set_members.h"
#include "engine/kernel/set_storage.h"
#include "engine/solverlib/support_routines.h"
#include "xlsxlink.h"

using namespace section_support;

namespace {

// Column kinds.
constexpr int32_t COL_VALUE_SET = 1;     // value column that received a value
constexpr int32_t COL_VALUE_ASK = 2;     // value column that received '?'
constexpr int32_t COL_VALUE = 3;         // value column, nothing stored yet
constexpr int32_t COL_MEMBER = 4;        // member column of a primitive set
constexpr int32_t COL_INDEX = 5;         // index column of a derived set

struct Target {
    std::string name;  // NAMELEN characters
    int32_t kind = 0;  // model-name kind
    int32_t index = 0;
};

struct Column {
    int32_t object = 0;     // attribute, scalar or (index columns) primitive set
    int32_t kind = COL_VALUE;
    int32_t position = 0;   // variable of the next value (1-based entry while deferred)
    int32_t step = 1;
    bool empty_value = false;
    bool attribute = false;        // a value column of an attribute (not of a scalar)
    std::vector<double> values;    // deferred values, entry = member
    std::vector<int32_t> statuses; // deferred statuses (0 unchanged, 5 asked, 6 fixed)
};

struct Item {
    std::vector<Target> targets;
    int32_t set = -1;        // -1 none yet, 0 scalars only, else the item's set
    bool mixed = false;
    int32_t set_count = 0;   // sets named (>= 1: deferred)
    bool numbered = false;
    int32_t nval = 0;
    int32_t nexpect = 0;
    std::vector<Column> columns;
    int32_t index_set = 0;   // the derived set an index column belongs to
    int32_t tuple[MAX_SET_DIMENSION] = {};
    int32_t minus_signs = 0;
    bool ranged = false;     // a member range ended the list
    std::string last_member;
    int32_t link_token = 0;
    std::vector<std::string> link_texts;
    // A pair list: rows of a member name of the first target's set followed
    // by row_width values of the two-index attribute.
    bool pair = false;
    int32_t row_width = 0;
    int32_t row_pos = 0;     // 0: a row's name comes next
    int32_t names = 0;
    int32_t pair_set = 0;
    // @QRAND( [seed] ): the seed given, or none (the clock's).
    bool qrand_seed_given = false;
    int32_t qrand_seed = 0;
    // The values came from a workbook range: why they may be too few.
    SheetCountNote count_note;
    bool deferred() const { return set_count >= 1; }
    int32_t ncol() const { return static_cast<int32_t>(columns.size()); }
};
thread_local Item g_item;

bool in_data(const CompileContext& cx) { return cx.st.COMPSECTION == COMPILE_SECTION_DATA; }

int32_t attrs_of(CompileContext& cx, int32_t s) {
    return int_word(cx, cx.st.SETATTRH, s + 1) - int_word(cx, cx.st.SETATTRH, s);
}

// Appends variable v to a run-time input list.
bool join_runtime_list(CompileContext& cx, int32_t v) {
    PRXTYPE& st = cx.st;
    if (in_data(cx)) {
        if (!ensure_int_block(cx, st.RTASKH, st.MAXRTASK, st.NRTASK + 1, 64)) return false;
        put_int_word(cx, st.RTASKH, ++st.NRTASK, v);
    } else {
        if (!ensure_int_block(cx, st.RTINITH, st.MAXRTINIT, st.NRTINIT + 1, 64)) return false;
        put_int_word(cx, st.RTINITH, ++st.NRTINIT, v);
    }
    return true;
}

// A value fixed by DATA; false (message 214) when it was given before.
bool fix_value(CompileContext& cx, int32_t v, double value) {
    PRXTYPE& st = cx.st;
    const int32_t status = int_word(cx, st.VARSTATH, v);
    if (in_data(cx)) {
        if (status == VAR_ASKED || status == VAR_SET) {
            st.ERRIA2 = v;
            fail_message(cx, ERR_DUPLICATE_INITIALIZATION_VARIABLE);
            return false;
        }
        put_real(cx, st.VARVALH, v, value);
        put_int_word(cx, st.VARSTATH, v, VAR_SET);
        put_int_word(cx, st.VARSETH, v, 0);
    } else if (status < VAR_FIXED) {
        put_real(cx, st.VARVALH, v, value);
    }
    return true;
}

// A value asked for at run time.
bool ask_value(CompileContext& cx, int32_t v) {
    PRXTYPE& st = cx.st;
    if (!join_runtime_list(cx, v)) return false;
    if (in_data(cx)) {
        put_int_word(cx, st.VARSTATH, v, VAR_ASKED);
        put_int_word(cx, st.VARSETH, v, 0);
    }
    put_real(cx, st.VARVALH, v, st.PINF);
    return true;
}

// A new scalar variable named name; its number, 0 after a failure.
int32_t new_scalar(CompileContext& cx, const std::string& name) {
    PRXTYPE& st = cx.st;
    int32_t s = 0;
    if (st.NSCLVARS + st.NVECVARS >= st.MAXVARS) {
        GROW_VAR_ARRAYS(cx.work, st, std::max(st.MAXVARS, 1), s);
        if (s != 0 || st.NSCLVARS + st.NVECVARS >= st.MAXVARS) {
            cx.fail(CSTAT_OUT_OF_MEMORY);
            return 0;
        }
    }
    int32_t n = static_cast<int32_t>(name.find_last_not_of(' ') + 1);
    NAME_TABLE_INSERT(cx.work, st, st.SCLNAMEH, st.NSCLVARS, st.MAXSCLVARS, name.data(), n, st.SCLHASHH,
                      st.SCLHASHSZ, s);
    if (s != 0) {
        cx.fail(CSTAT_OUT_OF_MEMORY);
        return 0;
    }
    const int32_t v = st.NSCLVARS;
    put_int_word(cx, st.VARSTATH, v, VAR_OPEN);
    if (st.NSTAGES >= 0 && st.VARSTAGEH > 0) {
        put_int_word(cx, st.VARSTAGEH, v, INTBIG);
        if (st.VARRVH > 0) put_int_word(cx, st.VARRVH, v, 0);
    }
    st.NVARS = st.NSCLVARS + st.NVECVARS;
    return v;
}

void clear_item(CompileContext& cx) {
    g_item = Item{};
    cx.st.NAMESTART = 11;
}

// ---- section start and end ----

void section_start(CompileContext& cx) {
    PRXTYPE& st = cx.st;
    if (cx.in_calc || cx.insubmodel != 0 || st.COMPSECTION == COMPILE_SECTION_DATA ||
        st.COMPSECTION == COMPILE_SECTION_INIT || !cx.opstack.empty())
        return fail_message(cx, ERR_SYNTAX_ERROR);
    if (cx.paren_count != 0) return fail_message(cx, ERR_MISSING_RIGHT_PARENTHESIS);
    const int32_t t = cx.token;
    if (t == TOK_DATA_BLANK || t == 302) {  // the keyword with a separator: a section name and ':'
        if (!read_section_label(cx)) return;
    }
    st.COMPSECTION = (t == TOK_DATA_COLON || t == TOK_DATA_BLANK) ? COMPILE_SECTION_DATA : COMPILE_SECTION_INIT;
    clear_item(cx);
}

// ENDDATA or ENDINIT: the output operations get their section end.
void section_end(CompileContext& cx) {
    PRXTYPE& st = cx.st;
    clear_item(cx);
    END_OUTPUT_SECTION(cx);
    if (cx.done) return;
    st.COMPSECTION = COMPILE_SECTION_MODEL;
    // The next statement is read from the statement start (the table's own
    // list after ENDDATA and ENDINIT has no SETS keyword).
    cx.istate = STATEMENT_START_STATE;
    cx.done = true;
}

// ---- targets ----

void target_name(CompileContext& cx) {
    PRXTYPE& st = cx.st;
    if (cx.prev_state != 26 && cx.prev_state != 76) clear_item(cx);
    Target t;
    t.name = padded_name(cx.symbol);
    FIND_MODEL_NAME(cx.work, st, t.name.data(), t.kind, t.index);
    Item& it = g_item;
    switch (t.kind) {
        case NAME_NOT_FOUND:
        case NAME_SCALAR:
            if (it.set > 0) it.mixed = true;
            if (it.set < 0) it.set = 0;
            break;
        case NAME_SET:
            if (st.COMPSECTION == COMPILE_SECTION_INIT) return fail_message(cx, ERR_SET_DEFINITIONS_NOT_ALLOWED);
            if (int_word(cx, st.SETI5H, t.index) == 1) return fail_message(cx, ERR_ATTEMPT_REDEFINE_PREVIOUSLY_DEFINED);
            ++it.set_count;
            if (it.set >= 0 && it.set != t.index) it.mixed = true;
            it.set = t.index;
            break;
        case NAME_ATTRIBUTE: {
            const int32_t s = int_word(cx, st.ATTRSETH, t.index);
            if (it.set < 0) {
                it.set = s;
            } else if (it.set != s) {
                it.set = 0;
                it.mixed = true;
            }
            break;
        }
        case NAME_ROW: return fail_message(cx, ERR_INVALID_ROW_NAME);
        case NAME_SUBMODEL: return fail_message(cx, ERR_INVALID_SUBMODEL_NAME);
        default: return fail_message(cx, ERR_SYNTAX_ERROR);  // not a data target
    }
    it.targets.push_back(t);
}

bool add_value_columns_for_attribute(CompileContext& cx, const Target& t) {
    PRXTYPE& st = cx.st;
    Item& it = g_item;
    const int32_t s = int_word(cx, st.ATTRSETH, t.index);
    if (!it.deferred()) {
        int32_t status = 0;
        BUILD_SET(cx.work, st, s, status);
        if (status != 0) {
            st.ERRIA2 = s;
            fail_message(cx, ERR_OUT_MEMORY_ALLOCATING_SET);
            return false;
        }
        if (int_word(cx, st.SETCARDH, s) == 0) {
            it.set_count = std::max(it.set_count, 1);
            it.numbered = true;
        }
    }
    Column c;
    c.object = t.index;
    c.attribute = true;
    const int32_t card = int_word(cx, st.SETCARDH, s);
    if (card == 0) {
        it.nexpect = INTBIG;
        c.position = 1;
        c.step = 1;
    } else {
        c.position = int_word(cx, st.SETVARH, s) + (t.index - int_word(cx, st.SETATTRH, s));
        c.step = attrs_of(cx, s);
        if (it.nexpect != INTBIG) it.nexpect += card;
    }
    it.columns.push_back(c);
    return true;
}

void store_deferred(Column& c, double value, int32_t status) {
    const size_t at = static_cast<size_t>(c.position);
    if (c.values.size() < at) {
        c.values.resize(std::max<size_t>(at, 2 * c.values.size() + 64), 0.0);
        c.statuses.resize(c.values.size(), 0);
    }
    c.values[at - 1] = value;
    c.statuses[at - 1] = status;
}

// A pair list: a primitive set p and an attribute of the two-index set s
// over p and q; each row is a new member of p and the values of its q row.
void pair_list_build(CompileContext& cx, int32_t s) {
    PRXTYPE& st = cx.st;
    Item& it = g_item;
    const int32_t p = it.targets[0].index;
    const int32_t first = int_word(cx, st.IXSETLSTH, int_word(cx, st.SETIXBEGH, s));
    const int32_t q = int_word(cx, st.IXSETLSTH, int_word(cx, st.SETIXBEGH, s) + 1);
    if (first != p) return fail_message(cx, ERR_INVALID_DATA_FRAME_INPUT);
    if (int_word(cx, st.SETCARDH, s) != 0 || int_word(cx, st.SETCARDH, q) == 0 || int_word(cx, st.SETCARDH, p) != 0)
        return fail_message(cx, ERR_SYNTAX_ERROR);
    Column names;
    names.object = p;
    names.kind = COL_MEMBER;
    Column values;
    values.object = it.targets[1].index;
    values.position = 1;
    values.step = 1;
    it.columns = {names, values};
    it.pair = true;
    it.pair_set = p;
    it.set = s;
    it.nexpect = INTBIG;
    it.row_width = int_word(cx, st.SETCARDH, q);
    it.row_pos = 0;
}

// One entry of a pair list: a row's name (name != nullptr) or one of its
// values (status 6 a number, 5 '?', 0 empty).
void pair_entry(CompileContext& cx, const char* name, int32_t length, double value, int32_t status) {
    PRXTYPE& st = cx.st;
    Item& it = g_item;
    if (name != nullptr) {
        if (it.row_pos != 0) return fail_message(cx, ERR_SYNTAX_ERROR);
        it.mixed = false;
        it.numbered = false;
        if (!add_member_name(cx, name, length)) return;
        if (int_word(cx, st.SETELEMH, it.pair_set) == 0) put_int_word(cx, st.SETELEMH, it.pair_set, st.NELEMS);
        ++it.names;
        ++it.nval;
        it.row_pos = 1;
        return;
    }
    if (it.row_pos == 0) return fail_message(cx, it.mixed ? ERR_ALL_MODEL_OBJECTS_MUST : ERR_SYNTAX_ERROR);
    Column& c = it.columns[1];
    c.position = (it.names - 1) * it.row_width + it.row_pos;
    store_deferred(c, value, status);
    c.kind = COL_VALUE_SET;
    ++it.nval;
    it.row_pos = it.row_pos == it.row_width ? 0 : it.row_pos + 1;
}

// '=': the targets become columns.
void column_build(CompileContext& cx) {
    PRXTYPE& st = cx.st;
    Item& it = g_item;
    st.NAMESTART = 1;
    it.nval = 0;
    it.columns.clear();
    if (it.targets.size() == 2 && it.targets[0].kind == NAME_SET && it.targets[1].kind == NAME_ATTRIBUTE &&
        is_true(IS_PRIMITIVE_SET(cx.work, st, it.targets[0].index))) {
        const int32_t s = int_word(cx, st.ATTRSETH, it.targets[1].index);
        if (int_word(cx, st.SETIXBEGH, s + 1) - int_word(cx, st.SETIXBEGH, s) == 2) return pair_list_build(cx, s);
    }
    for (const Target& t : it.targets) {
        if (t.kind == NAME_ATTRIBUTE) {
            if (!add_value_columns_for_attribute(cx, t)) return;
        } else if (t.kind == NAME_SET) {
            const int32_t s = t.index;
            it.nexpect = INTBIG;
            if (is_true(IS_PRIMITIVE_SET(cx.work, st, s))) {
                Column c;
                c.object = s;
                c.kind = COL_MEMBER;
                it.columns.push_back(c);
            } else {
                int32_t status = 0;
                BUILD_PARENT_SETS(cx.work, st, s, status);
                if (status != 0) {
                    st.ERRIA2 = s;
                    return fail_message(cx, ERR_OUT_MEMORY_ALLOCATING_SET);
                }
                put_int_word(cx, st.SETI4H, s, 0);
                it.index_set = s;
                const int32_t first = int_word(cx, st.SETIXBEGH, s);
                const int32_t end = int_word(cx, st.SETIXBEGH, s + 1);
                for (int32_t k = first; k < end; ++k) {
                    Column c;
                    c.object = int_word(cx, st.IXSETLSTH, k);
                    c.kind = COL_INDEX;
                    it.columns.push_back(c);
                }
            }
        } else {
            int32_t v = t.index;
            if (t.kind == NAME_NOT_FOUND) {
                v = new_scalar(cx, t.name);
                if (cx.done) return;
            }
            Column c;
            c.object = v;
            c.position = v;
            c.step = 1;
            if (it.nexpect != INTBIG) it.nexpect += 1;
            it.columns.push_back(c);
        }
    }
}

// ---- values ----

// Message 29: not the number of values required (expected), with what the
// workbook range they came from says of it.
void wrong_value_count(CompileContext& cx, int32_t expected) {
    cx.st.ERRIA2 = expected;
    SHEET_COUNT_MESSAGE_FIELDS(cx.st, g_item.count_note);
    fail_message(cx, ERR_INVALID_NUMBER_INITIALIZATION_VALUES);
}

// Message 29 for a workbook range with an empty cell before a value: the
// values after it would each be taken for the member before its own.
// False, for the caller to return.
bool refuse_gap(CompileContext& cx) {
    const Item& it = g_item;
    wrong_value_count(cx, it.deferred() || it.nexpect == INTBIG ? it.count_note.found : it.nexpect);
    return false;
}

// The column of the next value; nullptr after failing the call (message 29).
Column* next_column(CompileContext& cx) {
    Item& it = g_item;
    if (it.ncol() == 0) {
        fail_message(cx, ERR_SYNTAX_ERROR);
        return nullptr;
    }
    if (it.nval == it.nexpect) {
        wrong_value_count(cx, it.nexpect);
        return nullptr;
    }
    return &it.columns[static_cast<size_t>(it.nval % it.ncol())];
}

bool is_value_column(const Column& c) { return c.kind <= COL_VALUE; }


// A member name for a member or index column.
void member_value(CompileContext& cx, Column& c, const char* name, int32_t length) {
    PRXTYPE& st = cx.st;
    Item& it = g_item;
    if (c.kind == COL_MEMBER) {
        if (!add_member_name(cx, name, length)) return;
        if (int_word(cx, st.SETELEMH, c.object) == 0) put_int_word(cx, st.SETELEMH, c.object, st.NELEMS);
        it.last_member.assign(name, static_cast<size_t>(length));
        ++it.nval;
        return;
    }
    // An index column: the name must be a member of that position's set.
    const int32_t p = c.object;
    const int32_t lo = int_word(cx, st.SETELEMH, p);
    const int32_t hi = lo + int_word(cx, st.SETCARDH, p) - 1;
    int32_t found = 0;
    if (lo >= 1 && hi >= lo)
        NAME_TABLE_FIND_IN_RANGE(cx.work, st, st.ELEMNAMEH, name, length, st.ELEMHASHH, st.ELEMHASHSZ, lo, hi, found);
    if (found <= 0) {
        set_errtxt2(cx, name, length);
        return fail_message(cx, ERR_SET_ELEMENT_NOT_DERIVED);
    }
    // Positions of the set's index columns: its columns are consecutive.
    int32_t first = 0;
    while (first < it.ncol() && it.columns[first].kind != COL_INDEX) ++first;
    const int32_t pos = it.nval % it.ncol() - first;
    const int32_t dim = int_word(cx, st.SETIXBEGH, it.index_set + 1) - int_word(cx, st.SETIXBEGH, it.index_set);
    it.tuple[pos] = found - lo + 1;
    ++it.nval;
    if (pos + 1 < dim) return;
    int32_t status = 0;
    SET_HASH_ADD_MEMBER(cx.work, st, it.index_set, it.tuple, status);
    if (status == SET_ADD_OK) return;
    st.ERRIA2 = it.index_set;
    switch (status) {
        case SET_ADD_NO_MEMORY: return fail_message(cx, ERR_RAN_OUT_GENERATOR_MEMORY);
        case SET_ADD_DUPLICATE: return fail_message(cx, ERR_SET_MEMBER_APPEARS_MORE);
        case SET_ADD_PARENT_FAILED: return fail_message(cx, ERR_OUT_MEMORY_ALLOCATING_SET);
        default: return fail_message(cx, ERR_DERIVED_SET_MEMBER_NOT);
    }
}

void number_value(CompileContext& cx) {
    Item& it = g_item;
    Column* c = next_column(cx);
    if (!c) return;
    if (it.mixed && !it.pair) return fail_message(cx, ERR_ALL_MODEL_OBJECTS_MUST);
    double value = cx.symbol.real_value;
    if (it.minus_signs % 2 == 1) value = -value;
    it.minus_signs = 0;
    if (it.pair) return pair_entry(cx, nullptr, 0, value, in_data(cx) ? VAR_SET : 0);
    if (!is_value_column(*c)) {
        int32_t whole = 0;
        if (!(value >= 1 && value <= INTBIG && value == std::floor(value) && is_true(IS_INTEGRAL(value, whole))))
            return fail_message(cx, ERR_SET_MEMBER_NAME_EXPECTED);
        char field[24];
        int32_t length = 0;
        const int32_t start = REAL_TO_FIELD24(cx.st, value, field, length);
        return member_value(cx, *c, field + start, length);
    }
    if (it.deferred()) {
        store_deferred(*c, value, in_data(cx) ? VAR_SET : 0);
    } else if (!fix_value(cx, c->position, value)) {
        return;
    }
    c->position += c->step;
    c->kind = COL_VALUE_SET;
    ++it.nval;
}

void name_value(CompileContext& cx) {
    Item& it = g_item;
    Column* c = next_column(cx);
    if (!c) return;
    if (it.pair) return pair_entry(cx, cx.symbol.name, cx.symbol.name_length, 0.0, 0);
    if (it.mixed) return fail_message(cx, ERR_ALL_MODEL_OBJECTS_MUST);
    if (is_value_column(*c)) return fail_message(cx, ERR_SYNTAX_ERROR);
    member_value(cx, *c, cx.symbol.name, cx.symbol.name_length);
}

// One field read through a link: the next number of `numbers` or the next name
// of `names`, fed to the item as if it stood in the model text.
// Imported member names, already cleaned, read again as model names (a
// digit may begin one): a name is what the reader takes from its entry, so
// leading blanks go; an entry the reader does not take whole is refused,
// its text in ERRTXT2.
bool reread_member_names(CompileContext& cx, BLOCK_HANDLE names, int32_t count) {
    PRXTYPE& st = cx.st;
    const int32_t namestart = st.NAMESTART;
    st.NAMESTART = 1;
    bool valid = true;
    for (int32_t i = 1; i <= count && valid; ++i) {
        char entry[NAMELEN], name[NAMELEN];
        int32_t n = 0, length = 0, position = 0;
        GET_PACKED_NAME(block_addr(cx.work, st, names), i, NAMELEN, entry, n);
        n = std::clamp<int32_t>(n, 0, NAMELEN);
        ENKODE(cx.work, st, entry, position, n, 0, name, length);
        while (position < n && entry[position] == ' ') ++position;
        if (length <= 0 || position < n) {
            SET_ERRTXT2(st, std::string(entry, static_cast<size_t>(n)));
            valid = false;
        } else if (length != n || std::memcmp(name, entry, static_cast<size_t>(n)) != 0) {
            PUT_PACKED_NAME(nullptr, block_addr(cx.work, st, names), i, name, length);
        }
    }
    st.NAMESTART = namestart;
    return valid;
}

void feed_linked_field(CompileContext& cx, bool number, BLOCK_HANDLE numbers, BLOCK_HANDLE names,
                       int32_t& next_number, int32_t& next_name) {
    if (number) {
        cx.symbol.real_value = real(cx, numbers, ++next_number);
        g_item.minus_signs = 0;
        number_value(cx);
        return;
    }
    char entry[NAMELEN];
    int32_t n = 0;
    GET_PACKED_NAME(block_addr(cx.work, cx.st, names), ++next_name, NAMELEN, entry, n);
    std::memset(cx.symbol.name, ' ', sizeof cx.symbol.name);
    std::memcpy(cx.symbol.name, entry, static_cast<size_t>(std::clamp<int32_t>(n, 0, NAMELEN)));
    cx.symbol.name_length = n;
    name_value(cx);
}

void question_value(CompileContext& cx) {
    Item& it = g_item;
    ++cx.st.NEXTREFS;
    Column* c = next_column(cx);
    if (!c) return;
    if (it.pair) {
        if (it.row_pos == 0) return fail_message(cx, ERR_RUNTIME_INPUT_SET_MEMBERS);
        return pair_entry(cx, nullptr, 0, cx.st.PINF, VAR_ASKED);
    }
    if (it.mixed) return fail_message(cx, ERR_ALL_MODEL_OBJECTS_MUST);
    if (!is_value_column(*c)) return fail_message(cx, ERR_RUNTIME_INPUT_SET_MEMBERS);
    if (it.deferred()) {
        store_deferred(*c, cx.st.PINF, VAR_ASKED);
    } else if (!ask_value(cx, c->position)) {
        return;
    }
    c->position += c->step;
    c->kind = COL_VALUE_ASK;
    ++it.nval;
}

// An empty entry: one value that leaves its variable unchanged.
void empty_value(CompileContext& cx) {
    Item& it = g_item;
    Column* c = next_column(cx);
    if (!c) return;
    if (it.pair) {
        if (it.row_pos == 0) return fail_message(cx, ERR_RUNTIME_INPUT_SET_MEMBERS);
        return pair_entry(cx, nullptr, 0, 0.0, 0);
    }
    if (!is_value_column(*c)) return fail_message(cx, ERR_RUNTIME_INPUT_SET_MEMBERS);
    if (it.deferred()) store_deferred(*c, 0.0, 0);
    c->position += c->step;
    c->empty_value = true;
    ++it.nval;
}

// ',' between values: right after '=' or another ',' it is an empty entry.
void comma(CompileContext& cx) {
    if (cx.prev_state == 28 || cx.prev_state == 32) empty_value(cx);
}

// A member range: name .. name.
void range_end(CompileContext& cx) {
    Item& it = g_item;
    int32_t s = it.set;
    if (s <= 0 || !is_true(IS_PRIMITIVE_SET(cx.work, cx.st, s)) || it.last_member.empty())
        return fail_message(cx, ERR_INVALID_IMPLICIT_SET_DEFINITION);
    int32_t status = 0;
    EXPAND_MEMBER_RANGE(cx.work, cx.st, s, 1, it.last_member.data(), static_cast<int32_t>(it.last_member.size()),
                        cx.symbol.name, cx.symbol.name_length, status);
    switch (status) {
        case RANGE_OK: it.ranged = true; return;
        case RANGE_BAD: return fail_message(cx, ERR_INVALID_IMPLICIT_SET_DEFINITION);
        case RANGE_NO_MEMORY: return fail_message(cx, ERR_RAN_OUT_GENERATOR_MEMORY);
        default: return fail_message(cx, ERR_BLOCK_TOO_LARGE);
    }
}

// ---- item end ----

bool build_item_set(CompileContext& cx) {
    const int32_t s = g_item.set;
    if (s <= 0) return true;
    int32_t status = 0;
    BUILD_SET(cx.work, cx.st, s, status);
    if (status == 0) return true;
    cx.st.ERRIA2 = s;
    fail_message(cx, ERR_OUT_MEMORY_ALLOCATING_SET);
    return false;
}

// One value per column given for a set with members: every member gets it.
bool broadcast(CompileContext& cx) {
    PRXTYPE& st = cx.st;
    Item& it = g_item;
    if (!build_item_set(cx)) return false;
    const int32_t s = it.set;
    const int32_t card = s > 0 ? int_word(cx, st.SETCARDH, s) : 1;
    for (Column& c : it.columns) {
        if (c.empty_value || !is_value_column(c)) continue;
        const int32_t first = c.position - c.step;  // the variable that got the value
        for (int32_t m = 2; m <= card; ++m) {
            const int32_t v = first + (m - 1) * c.step;
            if (c.kind == COL_VALUE_SET) {
                if (!fix_value(cx, v, real(cx, st.VARVALH, first))) return false;
            } else if (c.kind == COL_VALUE_ASK) {
                if (!ask_value(cx, v)) return false;
            }
        }
    }
    return true;
}

// The item sized its set: variables for count members, filled from the
// deferred values.
bool size_set(CompileContext& cx, int32_t count) {
    PRXTYPE& st = cx.st;
    Item& it = g_item;
    const int32_t s = it.set;
    put_int_word(cx, st.SETCARDH, s, count);
    if (count == 0) {
        put_int_word(cx, st.SETVARH, s, st.MAXVARS - st.NVECVARS + 1);
        put_int_word(cx, st.SETI4H, s, 0);
        put_int_word(cx, st.SETI5H, s, 1);
        return true;
    }
    const int32_t na = attrs_of(cx, s);
    const int64_t nv = int64_t(na) * count;
    const int64_t need = int64_t(st.NSCLVARS) + st.NVECVARS + nv;
    if (need > INTBIG) {
        fail_message(cx, ERR_RAN_OUT_GENERATOR_MEMORY);
        return false;
    }
    if (need >= st.MAXVARS) {
        int32_t status = 0;
        GROW_VAR_ARRAYS(cx.work, st, VAR_ARRAY_GROWTH(st, need), status);
        if (status != 0 || need >= st.MAXVARS) {
            fail_message(cx, ERR_RAN_OUT_GENERATOR_MEMORY);
            return false;
        }
    }
    st.NVECVARS += static_cast<int32_t>(nv);
    st.NVARS = st.NSCLVARS + st.NVECVARS;
    const int32_t base = st.MAXVARS - st.NVECVARS + 1;
    put_int_word(cx, st.SETVARH, s, base);
    const int32_t n = static_cast<int32_t>(nv);
    fill_ints(cx.work, st, st.VARSTATH, base, n, VAR_OPEN);
    fill_ints(cx.work, st, st.VARSETH, base, n, 0);
    fill_reals(cx.work, st, st.VARVALH, base, n, 0.0);
    INIT_VAR_BOUNDS(cx.work, st, base, n);
    for (Column& c : it.columns) {
        if (!is_value_column(c)) continue;
        const int32_t a = c.object - int_word(cx, st.SETATTRH, s);
        for (int32_t m = 1; m <= count; ++m) {
            const size_t e = static_cast<size_t>(m - 1);
            const int32_t status = e < c.statuses.size() ? c.statuses[e] : 0;
            const int32_t v = base + a + (m - 1) * na;
            if (status == VAR_SET) {
                put_real(cx, st.VARVALH, v, c.values[e]);
                put_int_word(cx, st.VARSTATH, v, VAR_SET);
            } else if (status == VAR_ASKED) {
                put_real(cx, st.VARVALH, v, st.PINF);
                put_int_word(cx, st.VARSTATH, v, VAR_ASKED);
                if (!join_runtime_list(cx, v)) return false;
            } else if (!in_data(cx) && e < c.values.size() && c.kind != COL_VALUE) {
                put_real(cx, st.VARVALH, v, c.values[e]);  // an INIT starting value
            }
        }
        c.values.clear();
        c.statuses.clear();
    }
    put_int_word(cx, st.SETI5H, s, 1);
    return true;
}

// The numbered flag: the sized set's members are "1" .. count.
bool number_members(CompileContext& cx, int32_t count) {
    PRXTYPE& st = cx.st;
    const int32_t s = g_item.set;
    int32_t status = 0;
    if (is_true(IS_PRIMITIVE_SET(cx.work, st, s))) {
        MAKE_NUMBERED_MEMBERS(cx.work, st, s, count, status);
        if (status != 0) {
            st.ERRIA2 = s;
            fail_message(cx, ERR_OUT_MEMORY_ALLOCATING_SET);
            return false;
        }
        return true;
    }
    // A derived set: exactly one parent without members takes the rest.
    const int32_t first = int_word(cx, st.SETDEPBEGH, s);
    const int32_t end = int_word(cx, st.SETDEPBEGH, s + 1);
    int32_t open = 0, open_count = 0;
    int64_t product = 1;
    for (int32_t k = first; k < end; ++k) {
        const int32_t p = int_word(cx, st.SETDEPH, k);
        const int32_t card = int_word(cx, st.SETCARDH, p);
        if (card == 0) {
            open = p;
            ++open_count;
        } else {
            product *= card;
        }
    }
    if (open_count != 1 || product <= 0 || count % product != 0 || !is_true(IS_PRIMITIVE_SET(cx.work, st, open))) {
        st.ERRIA2 = s;
        fail_message(cx, ERR_ERROR_DYNAMIC_SET_DEFINITION);
        return false;
    }
    MAKE_NUMBERED_MEMBERS(cx.work, st, open, static_cast<int32_t>(count / product), status);
    if (status == 0) BUILD_SET(cx.work, st, s, status);
    if (status != 0) {
        st.ERRIA2 = s;
        fail_message(cx, ERR_OUT_MEMORY_ALLOCATING_SET);
        return false;
    }
    return true;
}

void item_end(CompileContext& cx) {
    Item& it = g_item;
    // A ',' right before the ';' is one more empty entry.
    if (cx.prev_state == 32) {
        empty_value(cx);
        if (cx.done) return;
    }
    if (it.pair) {
        const int32_t count = it.nval - it.names;
        if (count != it.names * it.row_width) {
            cx.st.ERRIA2 = it.ncol();
            cx.st.ERRIA3 = it.nval;
            cx.st.ERRIA4 = it.set;
            return fail_message(cx, ERR_INCORRECT_NUMBER_ARGUMENTS_DATA);
        }
        const int32_t p = it.pair_set;
        put_int_word(cx, cx.st.SETCARDH, p, it.names);
        int32_t status = 0;
        BUILD_SET(cx.work, cx.st, p, status);
        if (status != 0) {
            cx.st.ERRIA2 = p;
            return fail_message(cx, ERR_OUT_MEMORY_ALLOCATING_SET);
        }
        if (!size_set(cx, count)) return;
        clear_item(cx);
        g_item = Item{};
        cx.done = true;
        return;
    }
    if (it.ranged) {
        build_item_set(cx);
        if (!cx.done) clear_item(cx);
        cx.done = true;
        return;
    }
    if (!(it.nval == it.nexpect && !it.deferred())) {
        if (!it.deferred()) {
            if (it.nval != it.ncol()) return wrong_value_count(cx, it.nexpect);
            if (!broadcast(cx)) return;
        } else {
            const int32_t ncol = it.ncol();
            if (ncol == 0 || it.set <= 0 || it.nval % ncol != 0) {
                cx.st.ERRIA2 = ncol;
                cx.st.ERRIA3 = it.nval;
                cx.st.ERRIA4 = std::max(it.set, 0);
                return fail_message(cx, ERR_INCORRECT_NUMBER_ARGUMENTS_DATA);
            }
            const int32_t count = it.nval / ncol;
            const bool numbered = it.numbered && it.set_count == 1 &&
                                  std::none_of(it.columns.begin(), it.columns.end(),
                                               [](const Column& c) { return !is_value_column(c); });
            if (!size_set(cx, count)) return;
            if (numbered && count > 0 && !number_members(cx, count)) return;
        }
    }
    const int32_t s = it.set;
    clear_item(cx);
    g_item.set = s;
    build_item_set(cx);
    g_item = Item{};
    cx.done = true;
}

// ---- link calls on the right side ----

void link_open(CompileContext& cx) {
    PRXTYPE& st = cx.st;
    const int32_t t = cx.token;
    g_item.link_token = t;
    g_item.link_texts.clear();
    switch (t) {
        case 272: return fail_message(cx, ERR_WKX_NO_LONGER_SUPPORTED);  // @WKX(
        case 273:  // @OLE(
            if (!(st.IFACECODE >= 11 && st.IFACECODE <= 14)) return fail_message(cx, ERR_OLE_FUNCTION_NOT_SUPPORTED);
            break;
        case 274:  // @ODBC(
            if (!(st.IFACECODE >= 11 && st.IFACECODE <= 14))
                return fail_message(cx, ERR_ODBC_INTERFACE_NOT_SUPPORTED);
            if (g_item.set_count >= 2) return fail_message(cx, ERR_SET_DEFINED_EACH_DATA);
            if (g_item.mixed) return fail_message(cx, ERR_ALL_MODEL_OBJECTS_MUST);
            if (g_item.numbered) return fail_message(cx, ERR_ATTEMPT_INITIALIZE_ATTRIBUTE_NULL);
            break;
        case 275:  // @TEXT(
            if (g_item.set_count >= 2) return fail_message(cx, ERR_SET_DEFINED_EACH_DATA);
            if (g_item.mixed) return fail_message(cx, ERR_ALL_MODEL_OBJECTS_MUST);
            break;
        case 305:  // @POINTER(
            if (!(st.IFACECODE >= 7 && st.IFACECODE <= 14))
                return fail_message(cx, ERR_POINTER_NOT_SUPPORTED_PLATFORM);
            if (g_item.mixed && g_item.deferred()) return fail_message(cx, ERR_ALL_MODEL_OBJECTS_MUST);
            break;
        default: break;  // @IMPORT(
    }
    if (!LINK_READERS_REGISTERED()) return fail_message(cx, ERR_COMMAND_NOT_SUPPORTED);
    ++cx.link_calls_open;
}

// The values of "targets = @TEXT(file);" read from the file, then entered
// field by field as if they stood in the model text.
void text_file_input(CompileContext& cx, const std::string& file) {
    PRXTYPE& st = cx.st;
    Item& it = g_item;
    const int32_t ncol = it.ncol();
    if (ncol == 0) return fail_message(cx, ERR_SYNTAX_ERROR);
    BLOCK_HANDLE kinds = 0, objects = 0, numbers = 0, names = 0;
    int32_t kinds_cap = 0, objects_cap = 0;
    auto release = [&] {
        for (BLOCK_HANDLE* h : {&kinds, &objects, &numbers, &names}) RLSBLK(st, *h);
    };
    if (!ensure_int_block(cx, kinds, kinds_cap, ncol, ncol) || !ensure_int_block(cx, objects, objects_cap, ncol, ncol))
        return release();
    for (int32_t c = 1; c <= ncol; ++c) {
        const Column& col = it.columns[static_cast<size_t>(c - 1)];
        const int32_t kind = col.kind == COL_MEMBER  ? DATA_COLUMN_MEMBER
                             : col.kind == COL_INDEX ? DATA_COLUMN_INDEX
                                                     : DATA_COLUMN_NUMBER;
        put_int_word(cx, kinds, c, kind);
        put_int_word(cx, objects, c, col.object);
    }
    std::string name = file.substr(0, 800);
    int32_t nnum = 0, nname = 0, nskip = 0, status = 0;
    const int32_t expected = it.pair ? INTBIG : it.nexpect;
    compile_link_readers.file_data_input(cx.work, st, name.c_str(), ncol, expected, objects, kinds, numbers, names,
                                         nnum, nname, nskip, status);
    switch (status) {
        case 0: break;
        case DATA_CANNOT_OPEN: release(); return fail_message(cx, ERR_UNABLE_OPEN_TEXT_DATA);
        case DATA_READ_ERROR: release(); return fail_message(cx, ERR_ERROR_READING_TEXT_DATA);
        case DATA_INVALID: release(); return fail_message(cx, ERR_INVALID_INPUT_ENCOUNTERED_TEXT);
        case DATA_TOO_MANY:
            release();
            st.ERRIA2 = it.nexpect;
            return fail_message(cx, ERR_TOO_MANY_VALUES_ENCOUNTERED);
        case DATA_NO_MEMORY: release(); return fail_message(cx, ERR_RAN_OUT_GENERATOR_MEMORY);
        default:
            release();
            if (expected == INTBIG) {
                const int32_t got = st.ERRIA2;
                st.ERRIA2 = ncol;
                st.ERRIA3 = got;
                st.ERRIA4 = std::max(it.set, 0);
                return fail_message(cx, ERR_INCORRECT_NUMBER_ARGUMENTS_DATA);
            }
            return wrong_value_count(cx, it.nexpect);
    }
    // Field f belongs to column f mod ncol (names and numbers in reading order).
    int32_t next_number = 0, next_name = 0;
    const int64_t total = int64_t(nnum) + nname;
    for (int64_t f = 0; f < total && !cx.done; ++f) {
        const int32_t kind = int_word(cx, kinds, static_cast<int32_t>(f % ncol) + 1);
        feed_linked_field(cx, kind == DATA_COLUMN_NUMBER, numbers, names, next_number, next_name);
    }
    release();
}

bool workbook_input(CompileContext& cx);
bool database_input(CompileContext& cx);


// "targets = @POINTER( n [, n ...] );": a set's members, or the values of
// scalars and attributes, fetched from caller memory at once.
void pointer_input(CompileContext& cx) {
    PRXTYPE& st = cx.st;
    Item& it = g_item;
    const auto& texts = it.link_texts;
    const bool set_item = std::any_of(it.columns.begin(), it.columns.end(),
                                      [](const Column& c) { return !is_value_column(c); });
    if (set_item) {
        std::vector<int32_t> objects;
        for (const Column& c : it.columns) objects.push_back(c.object);
        std::vector<std::string> names;
        int32_t status = 0;
        compile_link_readers.pointer_input_set(cx.work, st, texts, objects, it.set, names, status);
        switch (status) {
            case 0: break;
            case 2: return fail_message(cx, ERR_RAN_OUT_GENERATOR_MEMORY);
            case 3: return fail_message(cx, ERR_ATTEMPT_REDEFINE_PREVIOUSLY_DEFINED);
            case 4: return fail_message(cx, ERR_INVALID_NUMBER_DERIVED_SET);
            default: return fail_message(cx, ERR_INVALID_POINTER_SET_I);
        }
        store_named_members(cx, it.set, names, it.set);
        if (cx.done) return;
    } else {
        std::vector<int32_t> objects, kinds;
        for (const Column& c : it.columns) {
            objects.push_back(c.object);
            kinds.push_back(c.attribute ? 4 : 0);
        }
        std::vector<double> values;
        int32_t status = 0;
        compile_link_readers.pointer_input_data(cx.work, st, texts, objects, kinds, values, status);
        if (status == 1) return fail_message(cx, ERR_INVALID_ARGUMENT_LIST_POINTER);
        if (status == 2) return fail_message(cx, ERR_RAN_OUT_GENERATOR_MEMORY);
        if (status == 3) return fail_message(cx, ERR_ALL_MODEL_OBJECTS_MUST);
        // The values go through the value store: DATA fixes them, INIT
        // gives start values.
        BLOCK_HANDLE v = 0, o = 0, k = 0;
        const int32_t n = static_cast<int32_t>(objects.size());
        int32_t s1 = 0, s2 = 0, s3 = 0;
        int32_t nvalues = std::max<int32_t>(static_cast<int32_t>(values.size()), 1), nobjects = std::max(n, 1);
        SETBLK(BLKREAL8, nvalues, cx.work, st, v, s1);
        SETBLK(BLKINT, nobjects, cx.work, st, o, s2);
        SETBLK(BLKINT, nobjects, cx.work, st, k, s3);
        if (s1 == 0 && s2 == 0 && s3 == 0) {
            for (size_t i = 0; i < values.size(); ++i) put_real(cx, v, static_cast<int32_t>(i + 1), values[i]);
            for (int32_t i = 1; i <= n; ++i) {
                put_int_word(cx, o, i, objects[static_cast<size_t>(i - 1)]);
                put_int_word(cx, k, i, kinds[static_cast<size_t>(i - 1)]);
            }
            SET_VALUES_FROM_LIST(cx.work, st, v, o, k, n, in_data(cx) ? 1 : 0, status);
        }
        for (BLOCK_HANDLE* h : {&v, &o, &k}) RLSBLK(st, *h);
        if (s1 != 0 || s2 != 0 || s3 != 0) return fail_message(cx, ERR_RAN_OUT_GENERATOR_MEMORY);
        if (status != 0) return fail_message(cx, ERR_DUPLICATE_INITIALIZATION_VARIABLE);
    }
    // The item is complete: nothing more is expected of it.
    it.nval = it.nexpect;
    it.set_count = 0;
    it.ranged = true;
}

// The item is complete without values: @IMPORT( fetches none, and an input
// that failed (this one or one before it) gives none.
void nothing_fetched() {
    g_item.nval = g_item.nexpect;
    g_item.set_count = 0;
    g_item.ranged = true;
}

// What an input that failed had fed of the item is dropped: no set is
// built or sized from it, no pair list checked.
void nothing_fetched_after_failure() {
    nothing_fetched();
    g_item.pair = false;
    g_item.set = 0;
}

void read_link(CompileContext& cx);

void link_close(CompileContext& cx) {
    --cx.link_calls_open;
    ++cx.st.NEXTREFS;
    if (input_failed(cx)) return nothing_fetched_after_failure();
    read_link(cx);
    if (hold_failed_input(cx)) nothing_fetched_after_failure();
}

void read_link(CompileContext& cx) {
    const auto& texts = g_item.link_texts;
    switch (g_item.link_token) {
        case 275: {  // @TEXT( file )
            if (texts.size() != 1) return fail_message(cx, ERR_FILE_NAME_REQUIRED_TEXT);
            return text_file_input(cx, texts[0]);
        }
        case 273:  // @OLE(
            workbook_input(cx);
            return;
        case 274:  // @ODBC(
            database_input(cx);
            return;
        case 305:  // @POINTER( n [, n ...] )
            return pointer_input(cx);
        default:  // @IMPORT( ... ): accepted, nothing is fetched
            return nothing_fetched();
    }
}

void link_text(CompileContext& cx) {
    g_item.link_texts.emplace_back(cx.symbol.text, static_cast<size_t>(std::max(cx.symbol.text_length, 0)));
}

// State 74: ',' between texts. Right after the '(' it leaves the first
// argument out: for @OLE( the active workbook, for the other links an error.
void link_comma(CompileContext& cx) {
    if (cx.prev_state != 72) return;
    if (g_item.link_token != TOK_OLE) return fail_message(cx, ERR_SYNTAX_ERROR);
    char name[801];
    if (!is_true(ACTIVE_WORKBOOK_NAME(cx.st, name))) return fail_message(cx, ERR_DEFAULT_WORKBOOK_NOT_OPEN);
    g_item.link_texts.emplace_back(name);
}

// The literal blocks and object list of an input link, as the argument
// resolvers take them; released with the record.
struct InputLinkArguments {
    CompileContext& cx;
    BLOCK_HANDLE litend = 0, littext = 0;
    int32_t ntxtlit = 0, litend_capacity = 0, littext_capacity = 0, used = 0, objects = 0;
    LINK_OBJECT_LIST list;

    explicit InputLinkArguments(CompileContext& c) : cx(c) {}
    ~InputLinkArguments() {
        for (BLOCK_HANDLE* h : {&litend, &littext, &list.obj, &list.kind, &list.owner, &list.coltype})
            RLSBLK(cx.st, *h);
    }
    bool fail(int32_t message) {
        fail_message(cx, message);
        return false;
    }

    // The link's texts.
    bool collect_texts() {
        for (const std::string& t : g_item.link_texts) {
            int32_t status = 0;
            APPEND_TEXT_LITERAL(cx.work, cx.st, littext, used, littext_capacity, t.data(),
                                static_cast<int32_t>(t.size()), status);
            if (status == 2) return fail(ERR_RAN_OUT_GENERATOR_MEMORY);
            ++ntxtlit;
            if (!ensure_int_block(cx, litend, litend_capacity, ntxtlit, 64)) return false;
            put_int_word(cx, litend, ntxtlit, used);
        }
        return true;
    }

    // One object per column: values (scalar 0, attribute 4), the members of
    // a primitive set, the index positions of a derived set (kind 12).
    bool collect_objects() {
        const Item& it = g_item;
        objects = it.ncol();
        for (BLOCK_HANDLE* h : {&list.obj, &list.kind, &list.owner, &list.coltype}) {
            int32_t capacity = 0;
            if (!ensure_int_block(cx, *h, capacity, std::max(objects, 1), 8)) return false;
        }
        for (int32_t i = 1; i <= objects; ++i) {
            const Column& c = it.columns[static_cast<size_t>(i - 1)];
            int32_t kind = LINK_KIND_SET, owner = c.object, type = LINK_COLUMN_PRIMITIVE_SET;
            if (is_value_column(c)) {
                kind = c.attribute ? 4 : 0;
                type = 3;
            } else if (c.kind == COL_INDEX) {
                owner = it.index_set;
                type = LINK_COLUMN_DERIVED_SET;
            }
            put_int_word(cx, list.obj, i, c.object);
            put_int_word(cx, list.kind, i, kind);
            put_int_word(cx, list.owner, i, owner);
            put_int_word(cx, list.coltype, i, type);
        }
        return true;
    }

    // A copy of the literal blocks and the object and kind lists, for a
    // resolver that replaces what it is given.
    bool copy_into(InputLinkArguments& to) {
        to.ntxtlit = ntxtlit;
        to.objects = objects;
        to.used = used;
        int32_t s = 0;
        for (auto [from, into] : {std::pair{litend, &to.litend}, std::pair{littext, &to.littext},
                                  std::pair{list.obj, &to.list.obj}, std::pair{list.kind, &to.list.kind}}) {
            if (from == 0) continue;
            DUPLICATE_BLOCK(cx.work, cx.st, from, *into, s);
            if (s != 0) return fail(ERR_RAN_OUT_GENERATOR_MEMORY);
        }
        to.litend_capacity = litend_capacity;
        to.littext_capacity = littext_capacity;
        return true;
    }
};

// The workbook input: the workbook and one range per target or per column
// (resolved by the argument resolver), each range read in turn (numbers
// for value columns, member names for set columns; a derived set's range
// holds its index positions side by side), then the fields entered row by
// row as if they stood in the model text. False after failing.
bool workbook_input(CompileContext& cx) {
    PRXTYPE& st = cx.st;
    Item& it = g_item;
    InputLinkArguments args(cx);
    if (!args.collect_texts() || !args.collect_objects()) return false;
    const int32_t n = args.objects;
    int32_t groups = 0, status = 0;
    SSARGS(cx.work, st, LTRUE, n, args.litend, args.littext, args.ntxtlit, args.litend_capacity,
           args.littext_capacity, args.list, groups, status);
    if (status != 0) return args.fail(SSARGS_MESSAGE(status));
    // One range per target or one per column.
    if (args.ntxtlit != groups + 1 && args.ntxtlit != n + 1) return args.fail(ERR_INVALID_ARGUMENT_LIST_OLE);
    const bool per_column = args.ntxtlit == n + 1;
    const std::string workbook = LINK_LITERAL(cx.work, st, args.litend, args.littext, 1);
    if (workbook.size() > 800) return args.fail(ERR_INVALID_ARGUMENT_LIST_OLE);
    if (const int32_t m = compile_link_readers.sheet_open(st, workbook); m != 0) return args.fail(m);

    // Every range is read before anything is entered.
    std::vector<std::vector<std::string>> names(static_cast<size_t>(n));
    std::vector<std::vector<double>> numbers(static_cast<size_t>(n));
    int32_t next_range = 2;
    for (int32_t c = 0; c < n;) {
        const Column& col = it.columns[static_cast<size_t>(c)];
        int32_t width = 1;
        if (!per_column && col.kind == COL_INDEX)
            width = std::max(1, int_word(cx, st.SETIXBEGH, it.index_set + 1) - int_word(cx, st.SETIXBEGH, it.index_set));
        const std::string range = LINK_LITERAL(cx.work, st, args.litend, args.littext, next_range++);
        if (range.size() > 800) return args.fail(ERR_INVALID_ARGUMENT_LIST_OLE);
        SET_ERRTXT2(st, range);
        if (is_value_column(col)) {
            const int32_t s = compile_link_readers.sheet_read_values(st, range, numbers[static_cast<size_t>(c)]);
            if (s == XLX_NO_RANGE) return args.fail(ERR_UNABLE_LOCATE_RANGE_NAME);
            if (s != 0) return args.fail(ERR_ERROR_READING_FROM);  // ERRTXT names the range (and cell)
            it.count_note = compile_link_readers.sheet_count_note(
                st, range, static_cast<int32_t>(numbers[static_cast<size_t>(c)].size()));
            if (it.count_note.gap) return refuse_gap(cx);
        } else {
            std::vector<std::string> read;
            const int32_t s = compile_link_readers.sheet_read_names(st, range, read);
            if (s == XLX_NO_RANGE) return args.fail(ERR_SPECIFIED_SPREADSHEET_RANGE_NOT);
            if (s == XLX_NOT_CONTIGUOUS) return args.fail(ERR_SPREADSHEET_RANGE_DISCONTINUOUS);
            // ERRTXT names the cell.
            if (s == XLX_NO_STORED_VALUE || s == XLX_STALE_VALUE || s == XLX_BAD_STRING)
                return args.fail(ERR_ERROR_READING_FROM);
            if (s != 0) return args.fail(ERR_GENERAL_FAILURE_ATTEMPTING_LINK);
            const int32_t count = static_cast<int32_t>(read.size());
            it.count_note = compile_link_readers.sheet_count_note(st, range, count);
            // Blank names drop out, unless the names go with other columns
            // by their places.
            if (it.count_note.gap && n > 1) return refuse_gap(cx);
            if (count % width != 0) {
                SET_ERRTXT2(st, LINK_LITERAL(cx.work, st, args.litend, args.littext, next_range - 1));
                st.ERRIA2 = count;
                st.ERRIA3 = count + width - count % width;
                return args.fail(ERR_INVALID_NUMBER_DATA_VALUES);
            }
            for (int32_t k = 0; k < count; ++k)
                names[static_cast<size_t>(c + k % width)].push_back(read[static_cast<size_t>(k)]);
        }
        c += width;
    }
    // Rows: the member columns' length; the ranges of one set agree, and
    // every value column holds one value per row.
    int32_t rows = -1;
    for (int32_t c = 0; c < n; ++c) {
        if (is_value_column(it.columns[static_cast<size_t>(c)])) continue;
        const int32_t len = static_cast<int32_t>(names[static_cast<size_t>(c)].size());
        if (rows >= 0 && len != rows) return args.fail(ERR_RANGE_LENGTHS_MUST_IDENTICAL);
        rows = len;
    }
    for (int32_t c = 0; c < n; ++c) {
        if (!is_value_column(it.columns[static_cast<size_t>(c)])) continue;
        const int32_t len = static_cast<int32_t>(numbers[static_cast<size_t>(c)].size());
        if (rows < 0) rows = len;
        if (len != rows) {
            st.ERRIA2 = len;
            st.ERRIA3 = rows;
            return args.fail(ERR_INVALID_NUMBER_DATA_VALUES);
        }
    }
    rows = std::max(rows, 0);
    // The fields in reading order, names made valid model names.
    BLOCK_HANDLE name_block = 0, number_block = 0;
    struct Release {
        PRXTYPE& st;
        BLOCK_HANDLE &a, &b;
        ~Release() {
            RLSBLK(st, a);
            RLSBLK(st, b);
        }
    } release{st, name_block, number_block};
    int32_t nnames = 0, nnumbers = 0;
    for (int32_t c = 0; c < n; ++c) (is_value_column(it.columns[static_cast<size_t>(c)]) ? nnumbers : nnames) += rows;
    int32_t units = std::max(nnames, 1) * (NAMELEN / 8), reals = std::max(nnumbers, 1);
    SETBLK(BLKNAME8, units, cx.work, st, name_block, status);
    if (status == 0) SETBLK(BLKREAL8, reals, cx.work, st, number_block, status);
    if (status != 0) return args.fail(ERR_RAN_OUT_GENERATOR_MEMORY);
    int32_t at_name = 0, at_number = 0;
    for (int32_t r = 0; r < rows; ++r)
        for (int32_t c = 0; c < n; ++c) {
            if (is_value_column(it.columns[static_cast<size_t>(c)])) {
                put_real(cx, number_block, ++at_number, numbers[static_cast<size_t>(c)][static_cast<size_t>(r)]);
            } else {
                const std::string& name = names[static_cast<size_t>(c)][static_cast<size_t>(r)];
                PUT_PACKED_NAME(nullptr, block_addr(cx.work, st, name_block), ++at_name, name.data(),
                                static_cast<int32_t>(std::min<size_t>(name.size(), NAMELEN)));
            }
        }
    if (nnames > 0) {
        int32_t empty = LFALSE, changed = 0;
        VALIDATE_NAME_BLOCK(cx.work, st, name_block, nnames, LFALSE, empty, changed);
        if (is_true(empty)) return args.fail(ERR_ATTEMPT_IMPORT_INVALID_PRIMITIVE);
        if (!reread_member_names(cx, name_block, nnames)) return args.fail(ERR_INVALID_PRAXO_NAME);
    }
    int32_t next_name = 0, next_number = 0;
    for (int32_t r = 0; r < rows && !cx.done; ++r)
        for (int32_t c = 0; c < n && !cx.done; ++c)
            feed_linked_field(cx, is_value_column(it.columns[static_cast<size_t>(c)]), number_block, name_block,
                              next_number, next_name);
    return !cx.done;
}

// The database input: the set members' columns (pass 2) and the values'
// columns (pass 0), each resolved on a copy of the statement's texts and
// objects; the data source is opened, the member columns read as names and
// the value columns as numbers, and the fields entered row by row as if
// they stood in the model text. False after failing.
bool database_input(CompileContext& cx) {
    PRXTYPE& st = cx.st;
    Item& it = g_item;
    InputLinkArguments args(cx);
    if (!args.collect_texts() || !args.collect_objects()) return false;
    const int32_t tgtset = std::max(it.set, 0);
    std::string source;
    struct Columns {
        std::string table, list;
        int32_t count = 0;
    } sets, values;
    for (int32_t pass : {2, 0}) {
        InputLinkArguments copy(cx);
        if (!args.copy_into(copy)) return false;
        int32_t capacity = copy.objects, dsn = 0, table = 0, columns = 0, status = 0;
        ODBCARGS(cx.work, st, tgtset, pass, copy.objects, capacity, copy.litend, copy.littext, copy.ntxtlit,
                 copy.litend_capacity, copy.littext_capacity, copy.list.obj, copy.list.kind, dsn, table, columns,
                 status);
        if (status == 1) return args.fail(ERR_INVALID_ARGUMENT_LIST_ODBC);
        if (status != 0) return args.fail(ERR_RAN_OUT_GENERATOR_MEMORY);
        source = LINK_LITERAL(cx.work, st, copy.litend, copy.littext, 1);
        Columns& c = pass == 2 ? sets : values;
        c.count = copy.objects;
        c.table = LINK_LITERAL(cx.work, st, copy.litend, copy.littext, 2);
        c.list = LINK_COLUMN_LIST(cx.work, st, copy.litend, copy.littext, 3, 2 + copy.objects);
    }
    int32_t status = 0;
    compile_link_readers.odbc_open(cx.work, st, source.data(), static_cast<int32_t>(source.size()), status);
    if (status == ODBC_OPEN_NO_OBJECT) return args.fail(ERR_RAN_OUT_GENERATOR_MEMORY);
    if (status == ODBC_OPEN_REFUSED) return args.fail(ERR_ODBC_SERVER_RETURNED_ERROR);

    BLOCK_HANDLE names = 0, numbers = 0;
    struct Release {
        PRXTYPE& st;
        BLOCK_HANDLE &a, &b;
        ~Release() {
            RLSBLK(st, a);
            RLSBLK(st, b);
        }
    } release{st, names, numbers};
    const bool open_count = it.deferred() || it.pair;
    int32_t nnames = 0, nnumbers = 0;
    if (sets.count > 0) {
        compile_link_readers.odbc_read_names(cx.work, st, sets.table, sets.list, 100, names, nnames, status);
        if (status == 1) return args.fail(ERR_RAN_OUT_GENERATOR_MEMORY);
        if (status != 0) return args.fail(ERR_ODBC_SERVER_RETURNED_ERROR);
        int32_t empty = LFALSE, changed = 0;
        VALIDATE_NAME_BLOCK(cx.work, st, names, nnames, LFALSE, empty, changed);
        if (is_true(empty)) return args.fail(ERR_ATTEMPT_IMPORT_BLANK_SET);
    }
    if (values.count > 0) {
        compile_link_readers.odbc_read_values(cx.work, st, values.table, values.list, open_count ? 32 : it.nexpect,
                                              numbers, nnumbers, status);
        if (status == 1) return args.fail(ERR_RAN_OUT_GENERATOR_MEMORY);
        if (status != 0) return args.fail(ERR_ODBC_SERVER_RETURNED_ERROR);
    }
    // Rows: every column must have read the same number.
    const int32_t rows = sets.count > 0 ? nnames / sets.count : nnumbers / std::max(values.count, 1);
    const bool whole = (sets.count == 0 || nnames == rows * sets.count) &&
                       (values.count == 0 || nnumbers == rows * values.count);
    if (!whole || (!open_count && nnumbers != it.nexpect)) {
        st.ERRIA2 = it.nexpect;
        SHEET_COUNT_MESSAGE_FIELDS(st, it.count_note);
        return args.fail(ERR_INVALID_NUMBER_INITIALIZATION_VALUES);
    }
    // The fields in reading order: row by row, column by column.
    int32_t next_name = 0, next_number = 0;
    const int32_t ncol = it.ncol();
    for (int32_t r = 0; r < rows && !cx.done; ++r) {
        for (int32_t c = 0; c < ncol && !cx.done; ++c) {
            feed_linked_field(cx, is_value_column(it.columns[static_cast<size_t>(c)]), numbers, names, next_number,
                              next_name);
        }
    }
    return !cx.done;
}

// ---- @QRAND( [seed] ): a quasi-random sample for one attribute ----

// State 89: allowed for one attribute of a dense set that has members.
void qrand_open(CompileContext& cx) {
    PRXTYPE& st = cx.st;
    const Item& it = g_item;
    for (const Target& t : it.targets) {
        if (t.kind == NAME_SET) return fail_message(cx, ERR_ATTRIBUTES_INTIALIZED_QRAND);
        if (t.kind == NAME_ATTRIBUTE && int_word(cx, st.SETCARDH, int_word(cx, st.ATTRSETH, t.index)) == 0)
            return fail_message(cx, ERR_ATTRIBUTES_INTIALIZED_QRAND);
    }
    if (it.targets.size() >= 2) return fail_message(cx, ERR_LHS_ATTRIBUTE_INTITIALIZED_QRAND);
    if (it.targets.empty() || it.targets[0].kind != NAME_ATTRIBUTE)
        return fail_message(cx, ERR_ATTRIBUTES_INTIALIZED_QRAND);
    if (int_word(cx, st.SETI4H, int_word(cx, st.ATTRSETH, it.targets[0].index)) >= 0)
        return fail_message(cx, ERR_ATTRIBUTES_INITIALIZED_QRAND_MUST);
}

// States 91 and 92: the seed, an unsigned integer or a scalar fixed by DATA.
void qrand_seed(CompileContext& cx) {
    Item& it = g_item;
    if (cx.token == TOK_UNSIGNED) {
        it.qrand_seed = cx.symbol.unsigned_value;
    } else {
        int32_t kind = 0, v = 0;
        FIND_MODEL_NAME(cx.work, cx.st, cx.symbol.name, kind, v);
        if (kind != NAME_SCALAR || int_word(cx, cx.st.VARSTATH, v) != VAR_SET)
            return fail_message(cx, ERR_INVALID_SEED);
        const double x = std::clamp(real(cx, cx.st.VARVALH, v), -double(INTBIG), double(INTBIG));
        it.qrand_seed = static_cast<int32_t>(x);
    }
    it.qrand_seed_given = true;
}

// State 90: ')' draws the sample, R rows of K values (a derived set: R the
// size of its first index set), and stores it member by member.
void qrand_close(CompileContext& cx) {
    PRXTYPE& st = cx.st;
    Item& it = g_item;
    ++st.NEXTREFS;
    const int32_t s = int_word(cx, st.ATTRSETH, it.targets[0].index);
    const int32_t card = int_word(cx, st.SETCARDH, s);
    int32_t rows = card, per_row = 1;
    if (!is_true(IS_PRIMITIVE_SET(cx.work, st, s))) {
        rows = int_word(cx, st.SETCARDH, int_word(cx, st.IXSETLSTH, int_word(cx, st.SETIXBEGH, s)));
        if (rows < 1 || card % rows != 0) return fail_message(cx, ERR_SYNTAX_ERROR);
        per_row = card / rows;
    }
    int32_t seed = it.qrand_seed;
    if (!it.qrand_seed_given) CLOCK_HUNDREDTHS(seed);
    int32_t state = RANDOM_SEED_OF(seed);
    std::vector<double> sample, candidates;
    std::vector<int32_t> strata;
    try {
        sample.resize(static_cast<size_t>(card));
        candidates.resize(static_cast<size_t>(rows));
        strata.resize(static_cast<size_t>(per_row));
    } catch (const std::bad_alloc&) {
        return fail_message(cx, ERR_SYNTAX_ERROR);
    }
    QRAND_SAMPLE(rows, per_row, sample.data(), state, strata.data(), candidates.data());
    const Column& c = it.columns.front();
    for (int32_t m = 1; m <= card; ++m)
        if (!fix_value(cx, c.position + (m - 1) * c.step, sample[static_cast<size_t>(m - 1)])) return;
    it.nval = it.nexpect;
}

}  // namespace

void DATA_SECTION_ACTION(CompileContext& cx) {
    switch (cx.istate) {
        case 25: return section_start(cx);
        case 26: return target_name(cx);
        case 76: return;  // ',' between targets
        case 27: return section_end(cx);
        case 28: return column_build(cx);
        case 58:  // a leading sign
            if (cx.token == TOK_MINUS) ++g_item.minus_signs;
            return;
        case 30: return number_value(cx);
        case 85: return name_value(cx);
        case 31: return question_value(cx);
        case 32: return comma(cx);
        case 34: return item_end(cx);
        case 95: return item_end(cx);
        case 96: return;  // '..'
        case 97: return range_end(cx);
        case 72: return link_open(cx);
        case 73: return link_text(cx);
        case 74: return link_comma(cx);
        case 75: return link_close(cx);
        case 89: return qrand_open(cx);
        case 90: return qrand_close(cx);
        case 91: case 92: return qrand_seed(cx);
        default: return cx.fail(CSTAT_INTERNAL);
    }
}

bool IS_DATA_STATE(const CompileContext& cx) {
    const int32_t s = cx.istate;
    if ((s >= 25 && s <= 28) || (s >= 30 && s <= 32) || s == 34 || s == 58 || s == 72 || s == 76) return true;
    if (s == 85 || (s >= 89 && s <= 92) || (s >= 95 && s <= 97)) return true;
    return s >= 73 && s <= 75 && cx.st.COMPSECTION != COMPILE_SECTION_SETS;
}

int32_t DATA_CONTEXT_FLAG(CompileContext& cx) {
    if (!in_data(cx)) return 0;
    const Item& it = g_item;
    if (it.pair) return it.row_pos == 0 ? 1 : 0;
    if (it.ncol() == 0) return 0;
    const Column& c = it.columns[static_cast<size_t>(it.nval % it.ncol())];
    return c.kind == COL_MEMBER || c.kind == COL_INDEX ? 1 : 0;
}
