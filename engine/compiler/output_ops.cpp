// Output operations of DATA sections: an item "link(texts) = right side;"
// names where results go (@TEXT a text file or the console, @OLE a
// workbook, @ODBC a database, @POINTER the host's memory) and what is
// written. Each item becomes one operation in the output operation list of
// the state record (OPWORDH words, OPENDH end positions, TXTLITH text
// literals, OUTPROGH write programs), which the output runner replays after
// a solve.
//
// Operation forms (word 1 is the link kind: 1 @TEXT, 2 @OLE, 3 @ODBC,
// 5 @POINTER, 0 the end of a DATA section):
//   object list    kind, n, n objects, n value codes, argument part
//   write program  kind, a, -2, program number, argument texts, 0 [, 87]
//   table          1, 0, -3, set, attribute position, form, arguments..., @TEXT argument part
//   status value   kind, c (-1 @STATUS .. -5 @VERSION), argument part
//   section end    0
// Texts are written one character per word, each ended by a word 0.
//
// An item is compiled in one call: the per-item record below lives from the
// link (state 63) to the item's ';'.
#include <algorithm>
#include <string>
#include <vector>

#include "engine/compiler/actions.h"
#include "engine/compiler/compile_support.h"
#include "engine/compiler/ilist.h"
#include "engine/compiler/keywords.h"
#include "engine/compiler/link_arguments.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/name_lookup.h"
#include "engine/kernel/set_storage.h"

namespace {

// ---- link kinds and value codes ----

constexpr int32_t KIND_SECTION_END = 0;
constexpr int32_t KIND_TEXT = 1;
constexpr int32_t KIND_OLE = 2;
constexpr int32_t KIND_ODBC = 3;
constexpr int32_t KIND_POINTER = 5;

constexpr int32_t CODE_SCALAR = 0;
constexpr int32_t CODE_ATTRIBUTE = 4;
constexpr int32_t CODE_ROW = 8;
constexpr int32_t CODE_SET = 12;
constexpr int32_t CODE_TEXT = 13;

constexpr int32_t FORM_WRITE_PROGRAM = -2;
constexpr int32_t FORM_TABLE = -3;
constexpr int32_t WRITE_MODE_WORD = 87;  // 'W': write the file from its start

// The record of the item being compiled.
struct OutputItem {
    int32_t kind = 0;
    std::vector<std::string> texts;           // the link's text arguments
    std::vector<int32_t> objects, codes;      // object list
    int32_t modifier = 0;                     // 1 @DUAL, 2 @RANGEU, 3 @RANGED while open
    bool program_pending = false;             // '=' read, the right side may be a write program
    int32_t program_mark = 0;                 // NUMINS at the '='
    // @TABLE(
    bool table = false;
    int32_t table_args = 0;                   // k
    int32_t table_set = 0, table_position = 0, table_dimension = 0;
    std::vector<int32_t> table_words;         // words 7 ..
    std::vector<int32_t> work_list;           // the index sets of the displayed set
    std::vector<bool> used;
    bool second_number_positive = false;
};

thread_local OutputItem item;

// ---- the operation list ----

// Makes int block h hold at least need words; capacity follows.
bool grow_int_block(CompileContext& cx, BLOCK_HANDLE& h, int32_t& capacity, int32_t need, int32_t grown) {
    if (h != 0 && capacity >= need) return true;
    int32_t count = grown < need ? need : grown;
    int32_t s = 0;
    SETBLK(BLKINT, count, cx.work, cx.st, h, s);
    if (s != 0 || count < need) {
        cx.fail(CSTAT_OUT_OF_MEMORY);
        return false;
    }
    capacity = count;
    return true;
}

void append_text_words(std::vector<int32_t>& words, const std::string& text) {
    for (unsigned char c : text) words.push_back(c);
    words.push_back(TXTSENTINEL);
}

// Appends the words as one closed operation (through a block of their own,
// which APPEND_OUTPUT_OP copies).
void append_operation(CompileContext& cx, const std::vector<int32_t>& words) {
    const int32_t n = static_cast<int32_t>(words.size());
    BLOCK_HANDLE h = 0;
    int32_t count = n, s = 0;
    SETBLK(BLKINT, count, cx.work, cx.st, h, s);
    if (s != 0 || count < n) {
        RLSBLK(cx.st, h);
        return cx.fail(CSTAT_OUT_OF_MEMORY);
    }
    for (int32_t i = 0; i < n; ++i) put_int_word(cx, h, i + 1, words[static_cast<size_t>(i)]);
    APPEND_OUTPUT_OP(cx.work, cx.st, h, n, s);
    RLSBLK(cx.st, h);
    if (s != 0) cx.fail(CSTAT_OUT_OF_MEMORY);
}

}  // namespace

int32_t APPEND_OUTPUT_TEXT_LITERAL(CompileContext& cx, const char* text, int32_t length) {
    PRXTYPE& st = cx.st;
    const int32_t need = st.NTXTLIT + length + 1;
    if (st.TXTLITH == 0 || st.MAXTXTLIT < need) {
        int32_t count = need + 256, s = 0;
        SETBLK(BLKCHAR, count, cx.work, st, st.TXTLITH, s);
        if (s != 0 || count < need) {
            cx.fail(CSTAT_OUT_OF_MEMORY);
            return 0;
        }
        st.MAXTXTLIT = count;
    }
    char* block = reinterpret_cast<char*>(block_addr(cx.work, st, st.TXTLITH));
    const int32_t first = st.NTXTLIT + 1;
    for (int32_t i = 0; i < length; ++i) block[st.NTXTLIT + i] = text[i];
    block[st.NTXTLIT + length] = static_cast<char>(TXTSENTINEL);
    st.NTXTLIT = need;
    return first;
}

namespace {

// The @TEXT argument part: none: 0, 87; a file: its text, 87; a file and a
// mode of exactly one character: both texts. Status 31 otherwise.
bool text_argument_part(CompileContext& cx, std::vector<int32_t>& words) {
    const auto& t = item.texts;
    if (t.size() > 2 || (t.size() == 2 && t[1].size() != 1)) {
        cx.fail(CSTAT_BAD_TEXT_ARGS);
        return false;
    }
    if (t.empty()) {
        words.push_back(TXTSENTINEL);
    } else {
        for (const auto& text : t) append_text_words(words, text);
    }
    if (t.size() < 2) words.push_back(WRITE_MODE_WORD);
    return true;
}

// ---- the left side ----

// State 63: the link.
void link_open(CompileContext& cx) {
    item = OutputItem{};
    if (cx.st.COMPSECTION != COMPILE_SECTION_DATA) return cx.fail(CSTAT_SYNTAX);
    const int32_t iface = cx.st.IFACECODE;
    switch (cx.token) {
        case TOK_TEXT_LINK: item.kind = KIND_TEXT; return;
        case TOK_OLE:
            if (iface < 11 || iface > 14) return cx.fail(CSTAT_NO_OLE);
            item.kind = KIND_OLE;
            return;
        case TOK_ODBC:
            if (iface < 11 || iface > 14) return cx.fail(CSTAT_NO_ODBC);
            item.kind = KIND_ODBC;
            return;
        case TOK_POINTER:
            if (iface < 7 || iface > 14) return cx.fail(CSTAT_NO_POINTER);
            item.kind = KIND_POINTER;
            return;
        case TOK_WKX: return cx.fail(CSTAT_WKX);
        default: return cx.fail(CSTAT_SYNTAX);
    }
}

// State 64: a text argument of the link.
void link_text(CompileContext& cx) { item.texts.emplace_back(cx.symbol.text, static_cast<size_t>(cx.symbol.text_length)); }

// State 65: ',' between the texts; right after the '(' it leaves the first
// argument empty, which for @OLE names the active workbook.
void link_comma(CompileContext& cx) {
    if (cx.prev_state != 63) return;
    if (item.kind == KIND_OLE) {
        char name[801];
        if (!is_true(ACTIVE_WORKBOOK_NAME(cx.st, name)))
            return cx.fail(compile_status(ERR_DEFAULT_WORKBOOK_NOT_OPEN));
        item.texts.emplace_back(name);
        return;
    }
    item.texts.emplace_back();
}

// State 66: ')' of the link.
void link_close(CompileContext& cx) {
    if (item.kind == KIND_POINTER && item.texts.size() != 1) cx.fail(CSTAT_BAD_POINTER_ARGS);
}

// ---- the right side: object lists ----

// State 68: '='.
void right_side(CompileContext& cx) {
    item.program_pending = true;
    item.program_mark = cx.st.NUMINS;
}

// State 69: a name of the object list (or the name inside a modifier).
void object_name(CompileContext& cx) {
    item.program_pending = false;
    int32_t kind = 0, index = 0;
    FIND_MODEL_NAME(cx.work, cx.st, cx.symbol.name, kind, index);
    int32_t code = 0;
    switch (kind) {
        case NAME_SCALAR: code = CODE_SCALAR; break;
        case NAME_ATTRIBUTE: code = CODE_ATTRIBUTE; break;
        case NAME_ROW: code = CODE_ROW; break;
        case NAME_SET:
            if (item.modifier != 0) return cx.fail(CSTAT_MODIFIER_ON_SET);
            code = CODE_SET;
            break;
        case NAME_SUBMODEL: return cx.fail(CSTAT_BAD_SUBMODEL);
        default: return cx.fail(CSTAT_UNKNOWN_OUTPUT_NAME);
    }
    if (item.modifier != 0) {
        // A modifier wraps exactly one name.
        if (cx.prev_state != 71) return cx.fail(CSTAT_SYNTAX);
        code += item.modifier;
    }
    item.objects.push_back(index);
    item.codes.push_back(code);
}

// State 70: ',' between objects.
void object_comma(CompileContext& cx) {
    if (item.modifier != 0) cx.fail(CSTAT_SYNTAX);
}

// State 71: @DUAL( @RANGEU( @RANGED(.
void modifier_open(CompileContext& cx) {
    item.program_pending = false;
    if (item.modifier != 0) return cx.fail(CSTAT_SYNTAX);
    item.modifier = cx.token == TOK_DUAL ? 1 : cx.token == TOK_RANGEU ? 2 : 3;
}

// State 78: ')' of a modifier.
void modifier_close(CompileContext& cx) {
    if (item.modifier == 0) return cx.fail(CSTAT_SYNTAX);
    item.modifier = 0;
}

// State 86: a quoted text, @TEXT only.
void object_text(CompileContext& cx) {
    item.program_pending = false;
    if (item.kind != KIND_TEXT) return cx.fail(CSTAT_TEXT_LITERAL);
    const int32_t position = APPEND_OUTPUT_TEXT_LITERAL(cx, cx.symbol.text, cx.symbol.text_length);
    if (cx.done) return;
    item.objects.push_back(position);
    item.codes.push_back(CODE_TEXT);
}

// ---- resolving workbook and database arguments ----

// The literal blocks and object lists handed to the argument resolvers,
// released when the item's operation is written (or has failed).
struct LinkArguments {
    CompileContext& cx;
    BLOCK_HANDLE litend = 0, littext = 0;
    int32_t ntxtlit = 0, litend_capacity = 0, littext_capacity = 0, used = 0;
    LINK_OBJECT_LIST list, expanded;

    explicit LinkArguments(CompileContext& c) : cx(c) {}
    ~LinkArguments() {
        for (BLOCK_HANDLE* h : {&litend, &littext, &list.obj, &list.kind, &list.owner, &list.coltype, &expanded.obj,
                                &expanded.kind, &expanded.owner, &expanded.coltype})
            RLSBLK(cx.st, *h);
    }

    // The link's texts as literals; false after failing with the memory status.
    bool collect_texts() {
        for (const std::string& t : item.texts) {
            int32_t s = 0;
            APPEND_TEXT_LITERAL(cx.work, cx.st, littext, used, littext_capacity, t.data(),
                                static_cast<int32_t>(t.size()), s);
            if (s == 2) return fail(CSTAT_OUT_OF_MEMORY);
            ++ntxtlit;
            if (litend_capacity < ntxtlit && !grow_int_block(cx, litend, litend_capacity, ntxtlit,
                                                             std::max(64, 2 * litend_capacity)))
                return false;
            put_int_word(cx, litend, ntxtlit, used);
        }
        return true;
    }

    // The object list: each object with its value code; a set's column
    // type tells a primitive set (its members) from a derived one.
    bool collect_objects() {
        const int32_t n = static_cast<int32_t>(item.objects.size());
        for (BLOCK_HANDLE* h : {&list.obj, &list.kind, &list.owner, &list.coltype}) {
            int32_t capacity = 0;
            if (!grow_int_block(cx, *h, capacity, n, n)) return false;
        }
        for (int32_t i = 1; i <= n; ++i) {
            const int32_t object = item.objects[static_cast<size_t>(i - 1)];
            const int32_t code = item.codes[static_cast<size_t>(i - 1)];
            int32_t type = LINK_COLUMN_VALUE;
            if (code == CODE_SET)
                type = is_true(IS_PRIMITIVE_SET(cx.work, cx.st, object)) ? LINK_COLUMN_PRIMITIVE_SET
                                                                         : LINK_COLUMN_DERIVED_SET;
            put_int_word(cx, list.obj, i, object);
            put_int_word(cx, list.kind, i, code);
            put_int_word(cx, list.owner, i, object);
            put_int_word(cx, list.coltype, i, type);
        }
        return true;
    }

    // The resolved texts, each ended by its terminator word, then 0.
    void append_texts(std::vector<int32_t>& words) {
        const int32_t end = ntxtlit >= 1 ? int_word(cx, litend, ntxtlit) : 0;
        const char* text = reinterpret_cast<const char*>(block_addr(cx.work, cx.st, littext));
        for (int32_t i = 0; i < end; ++i) words.push_back(static_cast<unsigned char>(text[i]));
        words.push_back(TXTSENTINEL);
    }

    bool fail(int32_t status) {
        cx.fail(status);
        return false;
    }
};

// An @OLE object list: the workbook and one range per object (or per
// column), as the workbook resolver completes them.
bool workbook_arguments(CompileContext& cx, std::vector<int32_t>& words) {
    LinkArguments args(cx);
    if (!args.collect_texts() || !args.collect_objects()) return false;
    int32_t count = 0, s = 0, groups = 0;
    EXPAND_OBJECT_LIST(cx.work, cx.st, static_cast<int32_t>(item.objects.size()), count, args.list, args.expanded, s);
    if (s != 0) return args.fail(CSTAT_OUT_OF_MEMORY);
    SSARGS(cx.work, cx.st, LFALSE, count, args.litend, args.littext, args.ntxtlit, args.litend_capacity,
           args.littext_capacity, args.expanded, groups, s);
    if (s != 0) return args.fail(compile_status(SSARGS_MESSAGE(s)));
    args.append_texts(words);
    return true;
}

// An @ODBC object list: data source, table and one column per value, as the
// database resolver completes them.
bool database_arguments(CompileContext& cx, std::vector<int32_t>& words) {
    LinkArguments args(cx);
    if (!args.collect_texts() || !args.collect_objects()) return false;
    int32_t dsn = 0, table = 0, columns = 0, nlitout = 0, s = 0;
    ODBCARG3(cx.work, cx.st, static_cast<int32_t>(item.objects.size()), args.litend, args.littext, args.ntxtlit,
             args.litend_capacity, args.littext_capacity, args.list, dsn, table, columns, nlitout, s);
    switch (s) {
        case 0: break;
        case 1: return args.fail(CSTAT_BAD_ODBC_ARGS);
        case 2: return args.fail(CSTAT_OUT_OF_MEMORY);
        case 3: return args.fail(compile_status(ERR_OUTPUT_OPERATION_FAILED_MODEL));
        case 4: return args.fail(CSTAT_SYNTAX);
        default: return args.fail(compile_status(ERR_UNEXPECTED));
    }
    args.append_texts(words);
    return true;
}

// The argument part of an object list or a status value, for the links
// other than @TEXT.
bool link_argument_part(CompileContext& cx, std::vector<int32_t>& words, bool status_form) {
    switch (item.kind) {
        case KIND_TEXT: return text_argument_part(cx, words);
        case KIND_POINTER:
            append_text_words(words, item.texts.front());
            return true;
        case KIND_OLE:
            if (status_form && item.texts.empty()) {
                // No workbook named: the active one.
                char name[801];
                if (!is_true(ACTIVE_WORKBOOK_NAME(cx.st, name))) {
                    cx.fail(compile_status(ERR_DEFAULT_WORKBOOK_NOT_OPEN));
                    return false;
                }
                item.texts.emplace_back(name);
            }
            if (status_form && item.texts.size() == 1) {
                append_text_words(words, item.texts[0]);
                append_text_words(words, "PRAXO_STATUS");
                return true;
            }
            if (status_form && item.texts.size() == 2) {
                for (const auto& t : item.texts) append_text_words(words, t);
                return true;
            }
            if (status_form) {
                cx.fail(CSTAT_BAD_OLE_ARGS);
                return false;
            }
            return workbook_arguments(cx, words);
        case KIND_ODBC:
            if (status_form) {
                if (item.texts.size() != 3) {
                    cx.fail(CSTAT_BAD_ODBC_ARGS);
                    return false;
                }
                for (const auto& t : item.texts) append_text_words(words, t);
                words.push_back(TXTSENTINEL);
                return true;
            }
            return database_arguments(cx, words);
        default:
            cx.fail(CSTAT_INTERNAL);
            return false;
    }
}

// ---- @TABLE( ----

// State 101: @TABLE(, with @TEXT only.
void table_open(CompileContext& cx) {
    item.program_pending = false;
    if (item.kind != KIND_TEXT) return cx.fail(CSTAT_BAD_TABLE);
    item.table = true;
}

// State 102: a name argument.
void table_name(CompileContext& cx) {
    PRXTYPE& st = cx.st;
    const int32_t k = ++item.table_args;
    int32_t kind = 0, index = 0;
    FIND_MODEL_NAME(cx.work, st, cx.symbol.name, kind, index);
    if (k == 1) {
        int32_t s = 0, t = 0;
        if (kind == NAME_ATTRIBUTE) {
            for (int32_t c = 1; c <= st.NSETS && s == 0; ++c)
                if (index >= int_word(cx, st.SETATTRH, c) && index < int_word(cx, st.SETATTRH, c + 1)) s = c;
            if (s == 0) return cx.fail(CSTAT_SYNTAX);
            t = index - int_word(cx, st.SETATTRH, s) + 1;
        } else if (kind == NAME_SET) {
            s = index;
        } else {
            return cx.fail(CSTAT_SYNTAX);
        }
        item.table_set = s;
        item.table_position = t;
        item.table_dimension = SET_DIMENSION(cx.work, st, s);
        if (IS_PRIMITIVE_SET(cx.work, st, s) & 1) {
            // A primitive set is its own one index set.
            item.work_list.assign(1, s);
        } else {
            const int32_t first = int_word(cx, st.SETIXBEGH, s);
            for (int32_t i = 0; i < item.table_dimension; ++i)
                item.work_list.push_back(int_word(cx, st.IXSETLSTH, first + i));
        }
        item.used.assign(item.work_list.size(), false);
        return;
    }
    if (k > item.table_dimension + 2) return cx.fail(CSTAT_SYNTAX);
    if (kind != NAME_SET || !(IS_PRIMITIVE_SET(cx.work, st, index) & 1)) return cx.fail(CSTAT_BAD_TABLE);
    for (size_t p = 0; p < item.work_list.size(); ++p) {
        if (item.work_list[p] == index && !item.used[p]) {
            item.used[p] = true;
            item.table_words.push_back(static_cast<int32_t>(p) + 1);
            return;
        }
    }
    cx.fail(CSTAT_BAD_TABLE);
}

// State 104: a number argument. A number as the third argument is taken
// only after a second argument that was a number of 1 or more.
void table_number(CompileContext& cx) {
    const int32_t k = ++item.table_args;
    if (k == 1) return cx.fail(CSTAT_SYNTAX);
    const int32_t d = item.table_dimension;
    int32_t n = 0;
    if (!(IS_INTEGRAL(cx.symbol.real_value, n) & 1) || n < 0 || n > d || k > d + 3) return cx.fail(CSTAT_BAD_TABLE);
    auto mark = [&](int32_t position) {
        if (position < 1 || position > static_cast<int32_t>(item.used.size()) ||
            item.used[static_cast<size_t>(position - 1)])
            return false;
        item.used[static_cast<size_t>(position - 1)] = true;
        return true;
    };
    if (k == 2) {
        if (n >= 1 && !mark(n)) return cx.fail(CSTAT_BAD_TABLE);
        item.second_number_positive = n >= 1;
    } else if (k <= d + 2) {
        if (k == 3 && !item.second_number_positive) return cx.fail(CSTAT_BAD_TABLE);
        if (!mark(n)) return cx.fail(CSTAT_BAD_TABLE);
    }
    item.table_words.push_back(n);
}

void table_close(CompileContext& cx) {
    const int32_t k = item.table_args, d = item.table_dimension;
    int32_t form = 0;
    if (k == 1) form = 1;
    else if (k == 2) form = 2;
    else if (k - 1 == d) form = 3;
    else if (k == d + 2) form = 4;
    else return cx.fail(CSTAT_BAD_TABLE);
    std::vector<int32_t> words = {KIND_TEXT, 0, FORM_TABLE, item.table_set, item.table_position, form};
    words.insert(words.end(), item.table_words.begin(), item.table_words.end());
    if (!text_argument_part(cx, words)) return;
    append_operation(cx, words);
}

// ---- closing an item ----

void end_item(CompileContext& cx) {
    item = OutputItem{};
    cx.row_kind = ROW_KIND_NONE;
    cx.statement_begun = false;
    cx.construct_flag = false;
    cx.statement_tokens = 0;
    cx.status = 0;
    cx.done = true;
}

// State 67: the item's ';' (or the ');' of @TABLE().
void item_close(CompileContext& cx) {
    if (item.table) {
        table_close(cx);
    } else {
        if (item.modifier != 0) return cx.fail(CSTAT_MISSING_RIGHT_PAREN);
        const int32_t n = static_cast<int32_t>(item.objects.size());
        if (n < 1) return cx.fail(CSTAT_SYNTAX);
        std::vector<int32_t> words = {item.kind, n};
        words.insert(words.end(), item.objects.begin(), item.objects.end());
        words.insert(words.end(), item.codes.begin(), item.codes.end());
        if (!link_argument_part(cx, words, false)) return;
        append_operation(cx, words);
    }
    if (cx.done) return;
    end_item(cx);
}

// State 79: a status value; the action reads its ')' and ';'.
void status_value(CompileContext& cx) {
    item.program_pending = false;
    int32_t c = 0;
    switch (cx.token) {
        case TOK_STATUS: c = LINK_OBJECT_STATUS; break;
        case TOK_ITERS: c = LINK_OBJECT_ITERS; break;
        case TOK_TIME: c = LINK_OBJECT_TIME; break;
        case TOK_OBJBND: c = LINK_OBJECT_OBJBND; break;
        case TOK_VERSION: c = LINK_OBJECT_VERSION; break;
        default: return cx.fail(CSTAT_INTERNAL);
    }
    const char* text = model_text(cx);
    for (int16_t code : {static_cast<int16_t>(TOK_RPAREN), static_cast<int16_t>(TOK_SEMICOLON)}) {
        const int16_t list[1] = {code};
        int32_t ndxkod = 0, start = 0, s = 0;
        SymbolValue value;
        GETSYM(cx.work, cx.st, text, cx.st.MODPTR, cx.txtend, KEYWORD_TABLE(), list, 1, ndxkod, value, TOK_END,
               start, 0, s);
        if (s >= 1) return cx.fail(SOURCE_READER_STATUS(s));
        if (ndxkod != 1) return cx.fail(CSTAT_SYNTAX);
    }
    std::vector<int32_t> words = {item.kind, c};
    if (!link_argument_part(cx, words, true)) return;
    append_operation(cx, words);
    if (cx.done) return;
    end_item(cx);
}

}  // namespace

bool IS_OUTPUT_OP_STATE(int32_t s) {
    switch (s) {
        case 63: case 64: case 65: case 66: case 67: case 68: case 69: case 70: case 71: case 78: case 79:
        case 86: case 101: case 102: case 103: case 104:
            return true;
        default:
            return false;
    }
}

void OUTPUT_OP_ACTION(CompileContext& cx) {
    switch (cx.istate) {
        case 63: return link_open(cx);
        case 64: return link_text(cx);
        case 65: return link_comma(cx);
        case 66: return link_close(cx);
        case 67: return item_close(cx);
        case 68: return right_side(cx);
        case 69: return object_name(cx);
        case 70: return object_comma(cx);
        case 71: return modifier_open(cx);
        case 78: return modifier_close(cx);
        case 79: return status_value(cx);
        case 86: return object_text(cx);
        case 101: return table_open(cx);
        case 102: return table_name(cx);
        case 103: return;  // ',' between @TABLE( arguments
        case 104: return table_number(cx);
        default: return cx.fail(CSTAT_INTERNAL);
    }
}

bool OUTPUT_PROGRAM_END_ACTION(CompileContext& cx) {
    if (!item.program_pending || cx.st.COMPSECTION != COMPILE_SECTION_DATA || item.kind == 0) return false;
    PRXTYPE& st = cx.st;
    RELEASE_PENDING_OPERATORS(cx);
    if (cx.paren_count != 0 || !cx.opstack.empty() || cx.loop_levels > 0) {
        cx.fail(cx.paren_count != 0 ? CSTAT_MISSING_RIGHT_PAREN : CSTAT_SYNTAX);
        return true;
    }
    const int32_t mark = item.program_mark;
    const int32_t n = st.NUMINS - mark;
    if (n < 1) {
        cx.fail(CSTAT_SYNTAX);
        return true;
    }
    // a: the argument count the output function's close recorded.
    int32_t a = 1;
    if (cx.last_opcode == OP_WRITE || cx.last_opcode == OP_WRITEFOR) a = GET_ILIST_WORD(cx.work, st, st.NUMINS);
    // A closing @WRITEFOR( ends with its loop tail, after its count.
    if (cx.last_opcode == OP_POPSET && cx.writefor_end == st.NUMINS && cx.writefor_count > 0) a = cx.writefor_count;
    // The argument texts.
    const auto& t = item.texts;
    const int32_t given = static_cast<int32_t>(t.size());
    if (item.kind == KIND_OLE && (given < 2 || (given >= 3 && given != a + 1))) {
        cx.fail(CSTAT_BAD_OLE_ARGS);
        return true;
    }
    if (item.kind == KIND_ODBC && given < 3) {
        cx.fail(CSTAT_BAD_ODBC_ARGS);
        return true;
    }
    if (item.kind == KIND_TEXT && (given > 2 || (given == 2 && t[1].size() != 1))) {
        cx.fail(CSTAT_BAD_TEXT_ARGS);
        return true;
    }
    // The program moves to OUTPROGH as program NOUTPROG + 1.
    const int32_t p = st.NOUTPROG + 1;
    int32_t begin_capacity = st.OUTPROGBEGH != 0 ? st.BLKSIZE[st.OUTPROGBEGH] : 0;
    if (!grow_int_block(cx, st.OUTPROGBEGH, begin_capacity, p + 1, p + 16)) return true;
    if (st.NOUTPROG == 0) put_int_word(cx, st.OUTPROGBEGH, 1, 1);
    const int32_t first = int_word(cx, st.OUTPROGBEGH, p);
    int32_t code_capacity = st.OUTPROGH != 0 ? st.BLKSIZE[st.OUTPROGH] : 0;
    if (!grow_int_block(cx, st.OUTPROGH, code_capacity, first + n - 1, first + n + 255)) return true;
    st.MAXOUTPROG = begin_capacity - 1;
    for (int32_t i = 1; i <= n; ++i)
        put_int_word(cx, st.OUTPROGH, first + i - 1, GET_ILIST_WORD(cx.work, st, mark + i));
    put_int_word(cx, st.OUTPROGBEGH, p + 1, first + n);
    st.NOUTPROG = p;
    st.NUMINS = mark;

    std::vector<int32_t> words = {item.kind, a, FORM_WRITE_PROGRAM, p};
    for (const auto& text : t) append_text_words(words, text);
    words.push_back(TXTSENTINEL);
    if (item.kind == KIND_TEXT && given < 2) words.push_back(WRITE_MODE_WORD);
    append_operation(cx, words);
    if (cx.done) return true;
    end_item(cx);
    cx.istate = 67;  // the next item or the section's end
    return true;
}

void END_OUTPUT_SECTION(CompileContext& cx) {
    item = OutputItem{};
    const PRXTYPE& st = cx.st;
    if (st.NOUTOPS < 1) return;
    // The section wrote operations when the last one is not a section end.
    const int32_t previous_end = st.NOUTOPS >= 2 ? int_word(cx, st.OPENDH, st.NOUTOPS - 1) : 0;
    if (int_word(cx, st.OPWORDH, previous_end + 1) == KIND_SECTION_END) return;
    append_operation(cx, {KIND_SECTION_END});
}
