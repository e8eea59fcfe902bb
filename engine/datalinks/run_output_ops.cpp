// The output operations after a solve (see run_output_ops.h).
//
// Operation words (word 1 is the store kind: 0 none, 1 text, 2 spreadsheet,
// 3 database, 4 spreadsheet second form, 5 caller memory):
//   object list     kind, n, n objects, n output kind codes, the kind's texts
//   special value   kind, n (-1 .. -5: status, iterations, ...), texts
//   write program   kind, columns, -2, program, texts, 0 [, mode word]
//   @TABLE          1, 0, -3, set, attribute position, layout code, layout
//                   words, file text, mode word
// Texts are one character per word ended by a 0 word; a list of texts ends
// with an empty text. The text store's mode word is 'A' or 'a' to append.
#include "engine/datalinks/run_output_ops.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/compiler/ilist.h"
#include "engine/datalinks/database_export.h"
#include "engine/datalinks/database_link.h"
#include "engine/datalinks/include_files.h"
#include "engine/datalinks/pointer_link.h"
#include "engine/datalinks/sheet_link.h"
#include "engine/datalinks/text_output.h"
#include "engine/executor/eval_expression.h"
#include "engine/executor/exec_frame.h"
#include "engine/executor/table_display.h"
#include "engine/kernel/block_elements.h"
#include "engine/kernel/clock.h"
#include "engine/kernel/console.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/host.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/model_arrays.h"
#include "engine/kernel/text_utils.h"
#include "engine/reports/list_report.h"
#include "xlsxlink.h"

namespace {

// Run statuses.
constexpr int32_t RUN_TABLE_FULL = 2;
constexpr int32_t RUN_LINK_FAILED = 15;
constexpr int32_t RUN_CANNOT_OPEN = 16;
constexpr int32_t RUN_DATABASE_FAILED = 20;
constexpr int32_t RUN_LIST_REPORT = 27;
constexpr int32_t RUN_POINTER_TEXT = 28;
constexpr int32_t RUN_POINTER_FAILED = 29;
constexpr int32_t RUN_POINTER_REFUSED = 30;
constexpr int32_t RUN_TABLE_DIMENSIONS = 31;
constexpr int32_t RUN_TABLE_WIDTH = 32;
constexpr int32_t RUN_SHEET_EXPORT = 33;
constexpr int32_t RUN_BAD_OPERATION = 100;

constexpr int32_t FORM_EXPRESSION = -2;
constexpr int32_t FORM_TABLE = -3;
// Longest text an operation may carry (targets, names, data sources).
constexpr size_t kTextRoom = 800;

struct Failure {
    int32_t message = -1;   // printed before 134; -1 none
    int32_t status = 0;
    bool out_of_memory = false;
    bool alone = false;     // the message says it all: no 134 after it
};

// The words of one operation, read with bounds checks.
struct OpWords {
    WORKWORD* work;
    PRXTYPE& st;
    int32_t first, last;

    int32_t word(int32_t k) const {
        const int32_t at = first + k - 1;
        return at >= first && at <= last ? get_int(work, st, st.OPWORDH, at) : 0;
    }
    bool inside(int32_t k) const { return first + k - 1 <= last; }
    // The text that starts at word k; k moves past its 0 word. false when
    // it runs past the operation or over kTextRoom characters.
    bool text(int32_t& k, std::string& out) const {
        out.clear();
        for (;;) {
            if (!inside(k)) return false;
            const int32_t c = word(k++);
            if (c == 0) return true;
            if (out.size() >= kTextRoom) return false;
            out.push_back(static_cast<char>(c));
        }
    }
};

void release_items(PRXTYPE& st) {
    for (BLOCK_HANDLE* h : {&st.WRTKINDH, &st.WRTREFH, &st.WRTNUMH, &st.WRTCHARH}) RLSBLK(st, *h);
    st.WRTITEMCNT = st.WRTITEMCAP = st.WRTNUMCNT = st.WRTNUMCAP = st.WRTCHARLEN = st.WRTCHARCAP = 0;
    st.WRTPERREC = 0;
}

// The unit of a text store: OUTUNIT for an empty name, an open include file
// of that name, or the file opened now and kept in the include table.
bool text_unit(PRXTYPE& st, const std::string& name, char mode, UNIT& unit, Failure& fail) {
    if (name.empty()) {
        unit = st.OUTUNIT;
        return true;
    }
    const int32_t slot = FIND_OPEN_INCLUDE_FILE(st, name.c_str());
    if (slot > 0) {
        unit = st.INCSTREAM[slot];
        return true;
    }
    if (st.INCFREE == 0) {
        SET_ERRTXT(st, name);
        fail = {ERR_TOO_MANY_FILES_OPEN, RUN_TABLE_FULL};
        return false;
    }
    UNIT stream = FILE_OPEN(name.c_str(), mode == 'A' || mode == 'a' ? "a+" : "w+");
    if (stream == 0) {
        SET_ERRTXT(st, FILE_OPEN_FAILED_NAME(name));
        fail = {ERR_UNABLE_TO_OPEN_FILE_2, RUN_CANNOT_OPEN};
        return false;
    }
    const int32_t last = st.INCLAST;
    PUSH_INCLUDE_FILE(st, name.c_str(), stream);
    // An output file is no source of model text.
    st.INCLAST = last;
    unit = stream;
    return true;
}

// Message and run status of an evaluator failure.
Failure evaluator_failure(int32_t s) {
    switch (s) {
        case 1: case 5: return {ERR_ARITHMETIC_ERROR_OUTPUT_OPERATION, 3};
        case 2: return {ERR_SUBSCRIPT_OUT_RANGE_ATTRIBUTE, 4};
        case 3: return {ERR_PREFIX_FUNCTION_EXPECTED_TEXT, 5};
        case 4: return {ERR_PREFIX_FUNCTION_EXPECTED_NUMERIC, 8};
        case 6: return {ERR_TEXT_HANDLE_LIMIT_EXCEEDED, 13};
        case 7: return {-1, RUN_BAD_OPERATION, true};
        case 8: return {ERR_STACK_OVERFLOW_EXPRESSION_TOO, 6};
        case 10: return {ERR_SUBSCRIPT_OUT_RANGE_SET, 7};
        case 11: return {ERR_UNABLE_FIND_SPECIFIED_INSTANCE, 9};
        case 12: return {ERR_VARIABLE_ROW_REFERENCE_ARGUMENT, 14};
        case 13: return {ERR_DUAL_VALUE_REQUESTED_BUT, 10};
        case 14: return {ERR_RANGE_VALUES_REPORTED_WHEN, 11};
        case 15: return {ERR_UNSUPPORTED_OPERATION_TEXT_OPERAND, 12};
        case 16: return {ERR_FORMAT_REQUIRES_TWO_ARGUMENTS, 21};
        case 17: return {ERR_NOT_ENOUGH_VIRTUAL_SYSTEM, 26};
        case 18: return {ERR_IMPROPER_IN_FUNCTION, 34};
        case EVAL_NOT_BUILT: return {ERR_COMMAND_NOT_SUPPORTED, RUN_BAD_OPERATION, false, true};
        default: return {-1, RUN_BAD_OPERATION};
    }
}

// The failure of a spreadsheet store, whose link is not part of this build:
// the link's own message.
Failure link_unavailable(WORKWORD* work, PRXTYPE& st, int32_t kind, const std::string& source, bool object_list) {
    if (XLXINIT(st.XLLINKW) == 0)
        return {ERR_GENERAL_FAILURE_ATTEMPTING_LINK, object_list ? RUN_SHEET_EXPORT : RUN_LINK_FAILED};
    return {ERR_COMMAND_NOT_SUPPORTED, RUN_BAD_OPERATION};
}

// Caller memory: a solution figure (n = -5 .. -1), a set's member names, or
// the values of the listed objects interleaved member by member, to the
// pointer of the operation's pointer text.
bool pointer_operation(WORKWORD* work, PRXTYPE& st, const OpWords& op, Failure& fail) {
    const int32_t n = op.word(2);
    int32_t k = n > 0 ? 3 + 2 * n : 3;
    std::string text;
    if ((n < -5 || n == 0) || !op.text(k, text)) {
        fail = {ERR_UNEXPECTED, RUN_BAD_OPERATION};
        return false;
    }
    std::memset(st.CMDBUF, ' ', sizeof st.CMDBUF);
    std::memcpy(st.CMDBUF, text.data(), std::min(text.size(), sizeof st.CMDBUF - 1));
    int32_t pointer = 0;
    const bool whole = POINTER_NUMBER_OF_TEXT(st, text, pointer);
    if (n < 0) {
        if (!whole) {
            fail = {ERR_INVALID_ARGUMENT_LIST_POINTER, RUN_POINTER_TEXT};
            return false;
        }
        char blank[NAMELEN];
        std::memset(blank, ' ', sizeof blank);
        int32_t s = 0;
        POINTER_OUTPUT_SOLVED(work, st, pointer, blank, n, s);
        if (s > 0) {
            st.ERRIA1 = s;
            fail = {ERR_ERROR_PERFORMING_POINTER_OUTPUT, RUN_POINTER_FAILED};
            return false;
        }
        return true;
    }
    BLOCK_HANDLE values = 0, chars = 0;
    auto release = [&] {
        RLSBLK(st, values);
        RLSBLK(st, chars);
    };
    int32_t capacity = 100, s = 0, last = 0, members = 0;
    SETBLK(BLKREAL8, capacity, work, st, values, s);
    if (s != 0) {
        fail = {-1, RUN_BAD_OPERATION, true};
        return false;
    }
    const bool set_text = op.word(2 + n + n) == 12;
    if (set_text && n != 1) {
        // A set goes to caller memory alone.
        release();
        fail = {ERR_INVALID_ARGUMENT_LIST_POINTER, RUN_POINTER_TEXT};
        return false;
    }
    for (int32_t j = 1; j <= n; ++j) {
        const int32_t object = op.word(2 + j), code = op.word(2 + n + j);
        if (code == 12) {
            STREAMSET_OUTPUT(work, st, object, 10, chars, last, s);
            if (s == 1) {
                release();
                fail = {-1, RUN_BAD_OPERATION};
                fail.out_of_memory = true;
                return false;
            }
            if (s != 0) {
                release();
                fail = {ERR_UNEXPECTED, 22};
                return false;
            }
            continue;
        }
        std::string name;
        if (code < 0 || code > 11 || !OUTPUT_OBJECT_NAME(work, st, object, code, name)) {
            release();
            fail = {ERR_UNEXPECTED, RUN_BAD_OPERATION};
            return false;
        }
        name.resize(NAMELEN, ' ');
        COLLECT_OBJECT_VALUES(work, st, values, capacity, name.data(), code, j, n, members, last, s);
        if (s > 0) {
            release();
            fail = {-1, RUN_BAD_OPERATION};
            return false;
        }
    }
    if (!whole) {
        release();
        fail = {ERR_INVALID_ARGUMENT_LIST_POINTER, RUN_POINTER_TEXT};
        return false;
    }
    const int32_t r = set_text
                          ? host().PUTPTRSET(st.APILINK, pointer, last,
                                             reinterpret_cast<const char*>(block_addr(work, st, chars)))
                          : host().PUTPTRVALS(st.APILINK, pointer, last,
                                              reinterpret_cast<const double*>(block_addr(work, st, values)));
    release();
    if (r != 0) {
        st.ERRIA1 = pointer;
        fail = {ERR_INVALID_POINTER_INDEX_VALUE, RUN_POINTER_REFUSED};
        return false;
    }
    return true;
}

// Opens the database link on the operation's data source.
bool open_database(WORKWORD* work, PRXTYPE& st, const std::string& source, Failure& fail) {
    int32_t s = 0;
    ODBC_OPEN(work, st, source.c_str(), static_cast<int32_t>(source.size()), s);
    if (s == ODBC_OPEN_NO_OBJECT) fail = {-1, RUN_BAD_OPERATION, true};
    if (s == ODBC_OPEN_REFUSED) fail = {ERR_ODBC_SERVER_RETURNED_ERROR, RUN_DATABASE_FAILED};
    return s == 0;
}

// The texts of a text list from word k (k moves past its empty text), each
// ended by the terminator, the list by one more.
bool text_list(const OpWords& op, int32_t& k, std::string& list, int32_t& count) {
    list.clear();
    count = 0;
    for (;;) {
        if (!op.inside(k)) return false;
        if (op.word(k) == 0) {
            ++k;
            list += TXTSENTINEL;
            return true;
        }
        std::string name;
        if (!op.text(k, name)) return false;
        list += name + TXTSENTINEL;
        ++count;
    }
}

// The items of an evaluated write program into a database table, row by
// row, then the export summary.
bool database_items(WORKWORD* work, PRXTYPE& st, const OpWords& op, int32_t k, const std::string& source,
                    Failure& fail) {
    std::string table, columns;
    int32_t ncol = 0;
    if (!op.text(k, table) || !text_list(op, k, columns, ncol) || ncol < 1) {
        fail = {ERR_UNEXPECTED, RUN_BAD_OPERATION};
        return false;
    }
    if (!open_database(work, st, source, fail)) return false;
    const int32_t n = st.WRTITEMCNT;
    std::vector<int32_t> kinds(static_cast<size_t>(n));
    std::vector<const void*> items(static_cast<size_t>(n));
    for (int32_t i = 1; i <= n; ++i) {
        const int32_t kind = get_int(work, st, st.WRTKINDH, i), ref = get_int(work, st, st.WRTREFH, i);
        kinds[static_cast<size_t>(i - 1)] = kind;
        items[static_cast<size_t>(i - 1)] =
            kind == 1 ? static_cast<const void*>(reinterpret_cast<const char*>(block_addr(work, st, st.WRTCHARH)) + ref - 1)
                      : static_cast<const void*>(reinterpret_cast<const double*>(block_addr(work, st, st.WRTNUMH)) + ref - 1);
    }
    int32_t count = n, fill = st.FILOUT, rows = 0, values = 0;
    std::memset(st.ERRTXT2, ' ', sizeof st.ERRTXT2);
    if (ODBC_LIBRARY().put(st.ODBCLINKW, table.c_str(), ncol, columns.c_str(), count, kinds.data(), items.data(),
                           fill, rows, values, st.ERRTXT2) == 0) {
        fail = {ERR_ODBC_SERVER_RETURNED_ERROR, RUN_DATABASE_FAILED};
        return false;
    }
    // The model's rows against the rows the table holds.
    const int32_t model_rows = n / ncol;
    const int32_t database_rows = rows;
    if (st.TERSEO == 0)
        EXPORT_SUMMARY_ODBC(st, source.c_str(), static_cast<int32_t>(source.size()), table.c_str(),
                            static_cast<int32_t>(table.size()), ncol, columns.c_str(), model_rows, database_rows);
    if (database_rows < model_rows) {
        // The table took fewer rows than the output has.
        SET_ERRTXT2(st, table);
        st.ERRIA1 = database_rows;
        st.ERRIA2 = model_rows;
        fail = {ERR_TABLE_TOO_SMALL_RECEIVE, RUN_DATABASE_FAILED};
        return false;
    }
    return true;
}

// An object list (or a status value) into a database table through the
// export, which prints its own messages; the run goes on whatever it gives.
bool database_objects(WORKWORD* work, PRXTYPE& st, const OpWords& op, int32_t n, int32_t k, Failure& fail) {
    std::string names;
    std::vector<int32_t> codes;
    for (int32_t j = 1; j <= n; ++j) {
        const int32_t object = op.word(2 + j), code = op.word(2 + n + j);
        std::string name;
        if (code < 0 || code > 12 || !OUTPUT_OBJECT_NAME(work, st, object, code, name)) {
            fail = {ERR_UNEXPECTED, RUN_BAD_OPERATION};
            return false;
        }
        names += name + TXTSENTINEL;
        codes.push_back(code);
    }
    names += TXTSENTINEL;
    std::string source, table, columns;
    int32_t ncol = 0;
    if (!op.text(k, source) || !op.text(k, table) || !text_list(op, k, columns, ncol)) {
        fail = {ERR_UNEXPECTED, RUN_BAD_OPERATION};
        return false;
    }
    BLOCK_HANDLE kinds = 0;
    int32_t size = std::max<int32_t>(static_cast<int32_t>(codes.size()), 1), s = 0;
    SETBLK(BLKINT, size, work, st, kinds, s);
    if (s != 0) {
        fail = {-1, RUN_BAD_OPERATION, true};
        return false;
    }
    for (size_t i = 0; i < codes.size(); ++i) put_int(work, st, kinds, static_cast<int32_t>(i + 1), codes[i]);
    std::memset(st.CMDBUF, ' ', sizeof st.CMDBUF);
    if (!open_database(work, st, source, fail)) {
        RLSBLK(st, kinds);
        return false;
    }
    CMPACT(work, st);
    ODBCEXP(work, st, n, source.c_str(), static_cast<int32_t>(source.size()), table.c_str(),
            static_cast<int32_t>(table.size()), names.c_str(), columns.c_str(), n >= 1 ? kinds : 0, -1, nullptr, s);
    RLSBLK(st, kinds);
    return true;
}

// The items of an evaluated write program into workbook ranges, then the
// export summary.
bool sheet_items(WORKWORD* work, PRXTYPE& st, const OpWords& op, int32_t k, const std::string& workbook,
                 Failure& fail) {
    std::string list;
    int32_t count = 0;
    if (!text_list(op, k, list, count) || count < 1) {
        fail = {ERR_UNEXPECTED, RUN_BAD_OPERATION};
        return false;
    }
    std::vector<std::string> ranges;
    for (size_t b = 0; b < list.size() && list[b] != TXTSENTINEL;) {
        const size_t e = list.find(TXTSENTINEL, b);
        ranges.push_back(list.substr(b, e - b));
        b = e + 1;
    }
    if (const int32_t m = SHEET_OPEN(st, workbook); m != 0) {
        fail = {m, m == ERR_UNABLE_TO_OPEN_FILE_2 ? RUN_CANNOT_OPEN : RUN_LINK_FAILED};
        return false;
    }
    const int32_t n = st.WRTITEMCNT;
    // The values' addresses (pointer-sized: the staged references are
    // positions in the item blocks).
    std::vector<int32_t> kinds(static_cast<size_t>(n));
    std::vector<const void*> items(static_cast<size_t>(n));
    for (int32_t i = 1; i <= n; ++i) {
        const int32_t kind = get_int(work, st, st.WRTKINDH, i), ref = get_int(work, st, st.WRTREFH, i);
        kinds[static_cast<size_t>(i - 1)] = kind;
        items[static_cast<size_t>(i - 1)] =
            kind == 1 ? static_cast<const void*>(reinterpret_cast<const char*>(block_addr(work, st, st.WRTCHARH)) + ref - 1)
                      : static_cast<const void*>(reinterpret_cast<const double*>(block_addr(work, st, st.WRTNUMH)) + ref - 1);
    }
    const int32_t m = SHEET_PUT_ITEMS(st, workbook, ranges, std::max(st.WRTPERREC, 1), kinds, items, true);
    if (m != 0) {
        fail = {m, RUN_LINK_FAILED};
        return false;
    }
    return true;
}

// An object list (or a status value) into workbook ranges through the
// export, which prints its own messages.
bool sheet_objects(WORKWORD* work, PRXTYPE& st, const OpWords& op, int32_t n, int32_t k, Failure& fail) {
    std::vector<std::string> names;
    std::vector<int32_t> codes;
    for (int32_t j = 1; j <= n; ++j) {
        const int32_t object = op.word(2 + j), code = op.word(2 + n + j);
        std::string name;
        if (code < 0 || (code > 12 && code != 26) || !OUTPUT_OBJECT_NAME(work, st, object, code, name)) {
            fail = {ERR_UNEXPECTED, RUN_BAD_OPERATION};
            return false;
        }
        names.push_back(name);
        codes.push_back(code);
    }
    std::string workbook, list;
    int32_t count = 0;
    // A status value carries the workbook and its one range.
    std::string range;
    const bool read = n < 0 ? op.text(k, workbook) && op.text(k, range) : op.text(k, workbook) && text_list(op, k, list, count);
    if (!read) {
        fail = {ERR_UNEXPECTED, RUN_BAD_OPERATION};
        return false;
    }
    if (n < 0) list = range + TXTSENTINEL + TXTSENTINEL;
    std::vector<std::string> ranges;
    for (size_t b = 0; b < list.size() && list[b] != TXTSENTINEL;) {
        const size_t e = list.find(TXTSENTINEL, b);
        ranges.push_back(list.substr(b, e - b));
        b = e + 1;
    }
    int32_t status = 0;
    EXPORTX(work, st, workbook, n, names, codes, ranges, 1, status);
    if (status != 0) {
        fail = {-1, RUN_SHEET_EXPORT, false, false};
        return false;
    }
    return true;
}

// Expression-list form: evaluate the write program, then write its items.
bool expression_list(WORKWORD* work, PRXTYPE& st, const OpWords& op, int32_t kind, Failure& fail) {
    const int32_t program = op.word(4);
    int32_t k = 5;
    std::string target;
    if (!op.text(k, target)) {
        fail = {ERR_UNEXPECTED, RUN_BAD_OPERATION};
        return false;
    }
    if (program < 1 || program > st.NOUTPROG || st.OUTPROGH == 0) {
        fail = {ERR_UNEXPECTED, RUN_BAD_OPERATION};
        return false;
    }
    UNIT unit = 0;
    if (kind == 1) {
        // The mode word: after the target (and the list's empty text, if any).
        int32_t mode_word = op.word(k);
        if (mode_word == 0) mode_word = op.word(k + 1);
        if (!text_unit(st, target, static_cast<char>(mode_word), unit, fail)) return false;
    }
    CMPACT(work, st);
    release_items(st);
    const int32_t first = get_int(work, st, st.OUTPROGBEGH, program);
    const int32_t last = get_int(work, st, st.OUTPROGBEGH, program + 1) - 1;
    int32_t stop = 0, s = 0;
    double aux = 0.0, result = 0.0;
    const int32_t* code = reinterpret_cast<const int32_t*>(block_addr(work, st, st.OUTPROGH));
    EVAL_EXPRESSION(work, st, code, first, last, nullptr, 0, nullptr, stop, target.empty() ? 0 : 1, s, aux, result);
    if (s != 0) {
        fail = evaluator_failure(s);
        return false;
    }
    if (kind == 2 && st.WRTITEMCNT >= 1) {
        // The items are dealt to the ranges in turn: a count that is not a
        // multiple of the ranges would leave items unwritten.
        const int32_t ranges = COUNT_TEXT_LIST(work, op.first + k - 1, st);
        if (ranges >= 1 && st.WRTITEMCNT % ranges != 0) {
            st.ERRIA1 = ranges;
            st.ERRIA2 = st.WRTITEMCNT;
            fail = {ERR_INCORRECT_NUMBER_RANGES_SPECIFIED, RUN_BAD_OPERATION};
            return false;
        }
    }
    if (kind != 1) {
        if (st.WRTITEMCNT < 1) return true;
        if (kind == 3) return database_items(work, st, op, k, target, fail);
        if (kind == 2) return sheet_items(work, st, op, k, target, fail);
        fail = link_unavailable(work, st, kind, target, false);
        return false;
    }
    if (st.WRTITEMCNT < 1) return true;
    WRITE_OUTPUT_ITEMS(work, st, unit, false, s);
    if (s != 0) {
        fail = {-1, RUN_BAD_OPERATION, true};
        return false;
    }
    return true;
}

// @TABLE form.
bool table_operation(WORKWORD* work, PRXTYPE& st, const OpWords& op, Failure& fail) {
    const int32_t s = op.word(4), attribute = op.word(5), layout = op.word(6);
    if (s < 1 || s > st.NSETS || layout < 1 || layout > 4) {
        fail = {ERR_UNEXPECTED, RUN_BAD_OPERATION};
        return false;
    }
    const int32_t positions = get_int(work, st, st.SETIXBEGH, s + 1) - get_int(work, st, st.SETIXBEGH, s);
    const int32_t d = std::max(positions, 1);
    if (d > TABLE_MAX_DIMENSIONS) {
        st.ERRIA1 = TABLE_MAX_DIMENSIONS;
        fail = {ERR_OBJECTS_DISPLAYED_TABLE_LIMITED, RUN_TABLE_DIMENSIONS};
        return false;
    }
    std::vector<int32_t> order(static_cast<size_t>(d));
    for (int32_t i = 0; i < d; ++i) order[static_cast<size_t>(i)] = i + 1;
    int32_t across = d > 1 ? 1 : 0;
    int32_t k = 7;
    if (layout == 3 || layout == 4)
        for (int32_t i = 0; i < d; ++i) order[static_cast<size_t>(i)] = op.word(k++);
    if (layout == 2 || layout == 4) across = op.word(k++);
    std::string name;
    if (!op.text(k, name)) {
        fail = {ERR_UNEXPECTED, RUN_BAD_OPERATION};
        return false;
    }
    const char mode = static_cast<char>(op.word(k));
    UNIT unit = 0;
    if (!text_unit(st, name, mode, unit, fail)) return false;
    int32_t lines = 0, status = 0;
    TABLE_DISPLAY(work, st, s, attribute, order.data(), across, unit, lines, status);
    if (status == TABLE_TOO_MANY_DIMENSIONS) fail = {ERR_OBJECTS_DISPLAYED_TABLE_LIMITED, RUN_TABLE_DIMENSIONS};
    else if (status != 0) fail = {ERR_REPORT_TOO_WIDE_DISPLAY, RUN_TABLE_WIDTH};
    return status == 0;
}

// Object-list form (and the special values, n < 0).
bool object_list(WORKWORD* work, PRXTYPE& st, const OpWords& op, int32_t kind, Failure& fail) {
    const int32_t n = op.word(2);
    int32_t k = n > 0 ? 3 + 2 * n : 3;
    if (kind == 3) return database_objects(work, st, op, n, k, fail);
    if (kind == 2 || kind == 4) return sheet_objects(work, st, op, n, k, fail);
    if (kind == 5) return pointer_operation(work, st, op, fail);
    if (kind != 1) {
        std::string source;
        if (!op.text(k, source)) source.clear();
        fail = link_unavailable(work, st, kind, source, true);
        return false;
    }
    std::string names;
    std::vector<int32_t> ends, codes;
    for (int32_t j = 1; j <= n; ++j) {
        const int32_t object = op.word(2 + j), code = op.word(2 + n + j);
        std::string name;
        // An object outside the name tables: a failure of this operation.
        if (code < 0 || code > 13 || !OUTPUT_OBJECT_NAME(work, st, object, code, name)) {
            fail = {ERR_UNEXPECTED, RUN_BAD_OPERATION};
            return false;
        }
        names += name;
        ends.push_back(static_cast<int32_t>(names.size()));
        codes.push_back(code);
    }
    std::string file;
    if (!op.text(k, file)) {
        fail = {ERR_UNEXPECTED, RUN_BAD_OPERATION};
        return false;
    }
    const char mode = static_cast<char>(op.word(k));
    BLOCK_HANDLE text_h = 0, ends_h = 0, codes_h = 0, head = 0;
    auto release = [&] {
        for (BLOCK_HANDLE* h : {&text_h, &ends_h, &codes_h, &head}) RLSBLK(st, *h);
    };
    int32_t c1 = std::max<int32_t>(static_cast<int32_t>(names.size()), 8);
    int32_t c2 = std::max<int32_t>(static_cast<int32_t>(ends.size()), 1), c3 = c2, s1 = 0, s2 = 0, s3 = 0;
    SETBLK(BLKCHAR, c1, work, st, text_h, s1);
    SETBLK(BLKINT, c2, work, st, ends_h, s2);
    SETBLK(BLKINT, c3, work, st, codes_h, s3);
    if (s1 != 0 || s2 != 0 || s3 != 0) {
        release();
        fail = {-1, RUN_BAD_OPERATION, true};
        return false;
    }
    std::memcpy(block_addr(work, st, text_h), names.data(), names.size());
    for (size_t i = 0; i < ends.size(); ++i) put_int(work, st, ends_h, static_cast<int32_t>(i + 1), ends[i]);
    for (size_t i = 0; i < codes.size(); ++i) put_int(work, st, codes_h, static_cast<int32_t>(i + 1), codes[i]);
    const char separators[] = {TXTSENTINEL, ' ', ',', '\t'};
    const char separator = st.SEPCHR >= 1 && st.SEPCHR <= 3 ? separators[st.SEPCHR] : TXTSENTINEL;
    int32_t nhead = 0, nlines = 0, status = 0;
    const int32_t no_values = 0;
    // A named file stays open in the include table, so that every later
    // operation on it writes after this report.
    UNIT unit = 0;
    if (!file.empty() && !text_unit(st, file, mode, unit, fail)) {
        release();
        return false;
    }
    if (unit != 0) {
        WRITE_LIST_REPORT(work, st, unit, n, text_h, ends_h, codes_h, -1, " ", 0, head, nhead, nlines, -1, &no_values,
                          1, separator, status);
    } else {
        WRITE_LIST_REPORT(work, st, file.c_str(), n, text_h, ends_h, codes_h, mode, -1, " ", 0, head, nhead, nlines,
                          -1, &no_values, 1, separator, status);
    }
    release();
    if (status > 0) {
        st.ERRIA1 = status;
        fail = {ERR_ERROR_PERFORMING_TEXT_OUTPUT, RUN_LIST_REPORT};
        return false;
    }
    return true;
}

}  // namespace

int32_t COUNT_TEXT_LIST(WORKWORD* work, int32_t start, PRXTYPE& st) {
    const int32_t end = st.NOUTOPS >= 1 ? get_int(work, st, st.OPENDH, st.NOUTOPS) : 0;
    int32_t count = 0, k = start;
    while (k <= end) {
        if (get_int(work, st, st.OPWORDH, k) == 0) break;  // the empty text: the list's end
        while (k <= end && get_int(work, st, st.OPWORDH, k) != 0) ++k;
        ++count;
        ++k;
    }
    return count;
}

namespace {

// The words of operation i of the list.
OpWords operation(WORKWORD* work, PRXTYPE& st, int32_t i) {
    const int32_t first = i == 1 ? 1 : get_int(work, st, st.OPENDH, i - 1) + 1;
    return OpWords{work, st, first, get_int(work, st, st.OPENDH, i)};
}

// Variable v holds data (DATA, the model's statements, a reply): a value no
// solve or analysis chose.
bool data_variable(WORKWORD* work, PRXTYPE& st, int32_t v) {
    return st.VARSTATH > 0 && v >= 1 && v <= st.MAXVARS && get_int(work, st, st.VARSTATH, v) >= VAR_ASKED;
}

// Every member of attribute a holds data. A set not built yet, or arrays out
// of set order (late members), cannot tell: not data.
bool data_attribute(WORKWORD* work, PRXTYPE& st, int32_t a) {
    if (a < 1 || a > st.NATTRS || st.NLATEMEMB > 0) return false;
    const int32_t s = get_int(work, st, st.ATTRSETH, a);
    if (s < 1 || s > st.NSETS || get_int(work, st, st.SETI5H, s) <= 0) return false;
    const int32_t first = get_int(work, st, st.SETATTRH, s), n = get_int(work, st, st.SETCARDH, s);
    const int32_t stride = get_int(work, st, st.SETATTRH, s + 1) - first;
    if (n < 1 || a < first || a >= first + stride) return false;
    int32_t v = get_int(work, st, st.SETVARH, s) + a - first;
    for (int32_t k = 1; k <= n; ++k, v += stride)
        if (!data_variable(work, st, v)) return false;
    return true;
}

// A write program that reads no value a solve gives: it refers to no row and
// to no variable or attribute other than data. Code it cannot read counts as
// reading values.
bool program_without_values(WORKWORD* work, PRXTYPE& st, int32_t program) {
    if (program < 1 || program > st.NOUTPROG || st.OUTPROGH == 0) return false;
    const int32_t* code = CODE_BLOCK(work, st, st.OUTPROGH);
    const int32_t first = get_int(work, st, st.OUTPROGBEGH, program);
    const int32_t last = get_int(work, st, st.OUTPROGBEGH, program + 1) - 1;
    for (int32_t p = first; p <= last;) {
        const int32_t words = INSTRUCTION_WORDS(code, p, last, st.NWREAL);
        if (words < 1) return false;
        const int32_t w1 = words >= 2 ? CODE_WORD(code, p + 1) : 0;
        switch (CODE_WORD(code, p)) {
            case OP_PUSHV:
                if (!data_variable(work, st, w1)) return false;
                break;
            case OP_PUSHS: {
                const int32_t s = CODE_WORD(code, p + 2);
                if (s < 1 || s > st.NSETS || !data_attribute(work, st, get_int(work, st, st.SETATTRH, s) + w1 - 1))
                    return false;
                break;
            }
            case OP_PSHATREF:
                if (!data_attribute(work, st, w1)) return false;
                break;
            case OP_PUSHSR:  // rows
            case OP_ROWVEC:
            case OP_DUAL:    // reduced costs and ranges, of data too
            case OP_RANGEU:
            case OP_RANGED: return false;
            default: break;
        }
        p += words;
    }
    return true;
}

// An operation that writes no value of a solution: a run result (n -1 ..
// -5: @STATUS() ...), texts and set members, data, or a write program of
// those (texts, constants, @NEWLINE, @STATUS() ...). It runs also after a
// run that left no solution.
bool without_values(WORKWORD* work, PRXTYPE& st, const OpWords& op) {
    const int32_t kind = op.word(1), n = op.word(2), form = op.word(3);
    if (kind < 1 || kind > 5) return false;
    if (n >= -5 && n <= -1) return true;
    if (n < 0) return false;
    if (form == FORM_EXPRESSION) return kind <= 3 && program_without_values(work, st, op.word(4));
    if (form == FORM_TABLE) {
        const int32_t s = op.word(4), position = op.word(5);
        if (position == 0) return true;  // the set itself
        return s >= 1 && s <= st.NSETS && data_attribute(work, st, get_int(work, st, st.SETATTRH, s) + position - 1);
    }
    for (int32_t j = 1; j <= n; ++j) {
        const int32_t object = op.word(2 + j), code = op.word(2 + n + j);
        const bool data = code == 12 || code == 13 || (code == 0 && data_variable(work, st, object)) ||
                          (code == 4 && data_attribute(work, st, object));
        if (!data) return false;
    }
    return true;
}

// A write program that reads nothing of the model: texts, constants,
// @NEWLINE, @FORMAT and the run results, and arithmetic on them. Any other
// code (a variable, a set, a row, a loop) counts as reading the model.
bool program_of_run_results(WORKWORD* work, PRXTYPE& st, int32_t program) {
    if (program < 1 || program > st.NOUTPROG || st.OUTPROGH == 0) return false;
    const int32_t* code = CODE_BLOCK(work, st, st.OUTPROGH);
    const int32_t first = get_int(work, st, st.OUTPROGBEGH, program);
    const int32_t last = get_int(work, st, st.OUTPROGBEGH, program + 1) - 1;
    for (int32_t p = first; p <= last;) {
        const int32_t words = INSTRUCTION_WORDS(code, p, last, st.NWREAL);
        if (words < 1) return false;
        const int32_t opcode = CODE_WORD(code, p);
        const bool arithmetic = (opcode >= OP_NEGATE && opcode <= OP_NOT) || (opcode >= OP_ADD && opcode <= OP_MIN);
        switch (opcode) {
            case OP_LINEMARK:
            case OP_BEGROW:
            case OP_ENDROW:
            case OP_PUSHN:
            case OP_PUSH_STR:
            case OP_NEWLINE:
            case OP_FORMAT:
            case OP_WRITE:
            case OP_STATUS:
            case OP_ITERS:
            case OP_TIME:
            case OP_OBJBND:
            case OP_VERSION: break;
            default:
                if (!arithmetic) return false;
        }
        p += words;
    }
    return true;
}

// An operation that reads nothing of the model: a run result (n -1 .. -5)
// or a write program of run results (see program_of_run_results).
bool run_results_only(WORKWORD* work, PRXTYPE& st, const OpWords& op) {
    const int32_t kind = op.word(1), n = op.word(2), form = op.word(3);
    if (kind < 1 || kind > 5) return false;
    if (n >= -5 && n <= -1) return true;
    return n >= 0 && form == FORM_EXPRESSION && kind <= 3 && program_of_run_results(work, st, op.word(4));
}

// The operations a run taking `which` takes.
bool taken(WORKWORD* work, PRXTYPE& st, const OpWords& op, OutputOps which) {
    switch (which) {
        case OutputOps::kWithoutValues: return without_values(work, st, op);
        case OutputOps::kRunResults: return run_results_only(work, st, op);
        default: return true;
    }
}

bool has_operations(const PRXTYPE& st) { return st.NOUTOPS >= 1 && st.OPENDH != 0 && st.OPWORDH != 0; }

}  // namespace

void COUNT_OUTPUT_OPS(WORKWORD* work, PRXTYPE& st, int32_t& values, int32_t& results, OutputOps which) {
    values = results = 0;
    for (int32_t i = 1; has_operations(st) && i <= st.NOUTOPS; ++i) {
        const OpWords op = operation(work, st, i);
        if (taken(work, st, op, which)) ++results;
        else if (op.word(1) != 0) ++values;
    }
}

void RUN_OUTPUT_OPS(WORKWORD* work, PRXTYPE& st, int32_t& status, OutputOps which) {
    status = 0;
    release_items(st);
    st.SHOWERRLIN = 1;
    st.ERRLINE = 0;
    const int32_t level = st.INCLAST;
    Failure fail;
    bool failed = false;
    if (has_operations(st)) {
        host().KSBREMV();
        host().KSBPOST(&st, &st.NOUTOPS, " Running output operations ...");
        if (st.TERSEO == 0) WRITE_BLANK_LINES(st, st.OUTUNIT, 1);
        for (int32_t i = 1; i <= st.NOUTOPS && !failed; ++i) {
            host().KSBUPDT(&i);
            const OpWords op = operation(work, st, i);
            const int32_t kind = op.word(1);
            if (kind == 0) continue;
            if (!taken(work, st, op, which)) continue;
            const int32_t form = op.word(3);
            if (kind < 1 || kind > 5) continue;
            if (op.word(2) >= 0 && form == FORM_EXPRESSION) {
                if (kind <= 3) failed = !expression_list(work, st, op, kind, fail);
            } else if (op.word(2) >= 0 && form == FORM_TABLE) {
                failed = !table_operation(work, st, op, fail);
            } else {
                failed = !object_list(work, st, op, kind, fail);
            }
        }
    }
    if (failed) {
        if (fail.out_of_memory) ERRMSH(work, st, ERR_GENERATOR_OUT_OF_MEMORY);
        if (fail.message >= 0) ERRMSH(work, st, fail.message);
        if (!fail.alone) ERRMSH(work, st, ERR_UNABLE_COMPLETE_ALL_OUTPUT);
        status = fail.status != 0 ? fail.status : OUTPUT_RUN_FAILED;
    }
    release_items(st);
    if (st.NOUTOPS >= 1) host().KSBREMV();
    // Files opened by the operations are closed; the scanner's level stays.
    CLOSE_INCLUDE_LEVELS(st, level);
    host().PRINTB();
    st.SHOWERRLIN = 0;
}
