// The link statements of CALC sections and procedures (@TEXT input and
// output, @READLN, @READRM, @INPUT; @R and @RCMD through the R link; @POINTER
// through the host's caller memory; @OLE and @ODBC, whose links report their
// own failure when they are not available), which the executor runs through
// its link statement hook (executor/data_statements.h).
#include "engine/datalinks/link_statements.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/compiler/ilist.h"
#include "engine/compiler/state_machine.h"
#include "engine/datalinks/database_link.h"
#include "engine/datalinks/pointer_link.h"
#include "engine/datalinks/r_bridge.h"
#include "engine/datalinks/r_link.h"
#include "engine/datalinks/sheet_link.h"
#include "engine/datalinks/text_input.h"
#include "engine/datalinks/text_output.h"
#include "engine/executor/eval_expression.h"
#include "engine/executor/exec_frame.h"
#include "engine/executor/interpreter.h"
#include "engine/executor/numeric_execute.h"
#include "engine/executor/service_texts.h"
#include "engine/kernel/block_elements.h"
#include "engine/kernel/clock.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/model_arrays.h"
#include "engine/kernel/set_storage.h"

namespace {

// Executor statuses of this family.
constexpr int32_t RUN_NUMERIC_EXPECTED = 23;
constexpr int32_t RUN_TEXT_EXPECTED = 27;
constexpr int32_t RUN_LINK_FAILURE = 41;           // message 30: the spreadsheet link
constexpr int32_t RUN_POINTER_ARGUMENTS = 76;      // message 144
constexpr int32_t RUN_TEXT_INPUT_USAGE = 138;      // message 375
constexpr int32_t RUN_R_LINK = 141;                // message 379
constexpr int32_t RUN_R_FAILED = 142;              // message 380
constexpr int32_t RUN_R_NOT_FOUND = 143;           // message 381
constexpr int32_t RUN_R_NO_HOME = 144;             // message 382
constexpr int32_t RUN_R_NOT_NUMERIC = 145;         // message 384
constexpr int32_t RUN_R_SYNTAX = 146;              // message 383
constexpr int32_t RUN_POINTER_UNAVAILABLE = RUN_POINTER_ARGUMENTS;

// Result codes of the text links to executor statuses (index = code).
constexpr int32_t kTextInput[] = {0, 22, 67, 68, 58, 66, 54, 51, 65, 69, 70, 71, 72, 116, 52, 53, 116};
constexpr int32_t kTextOutput[] = {0, 75, 62, 22, 20, 57, 58, 61, 24, 107};
// Result codes of the database link.
constexpr int32_t kDatabaseInput[] = {0, 22, 64, 63, 50, 66, 54, 51, 65, 116};
constexpr int32_t kDatabaseOutput[] = {0, 62, 106, 22, 63, 20, 57, 58, 61, 24, 105, 64};
// Result codes of caller-memory input and output.
constexpr int32_t kPointerInput[] = {0, 76, 22, 38, 77};
constexpr int32_t kPointerOutput[] = {0, 76, 78, 22, 77, 58, 20, 57, 61, 24};

// Result codes of R output, and of R input and R commands (beyond the
// tables: a failed R call).
constexpr int32_t kROutput[] = {0, 22, 141, 144, 143, 142, 145, 146};
constexpr int32_t kRInput[] = {0,   22,  142, 144, 143, 142, 145, 142, 142, 142, 142, 142,
                               142, 142, 52,  53,  116, 142, 142, 142, 142, 142, 51,  54};

int32_t map_code(const int32_t* table, size_t n, int32_t code) {
    if (code >= 1 && static_cast<size_t>(code) < n) return table[code];
    return RUN_UNSUPPORTED_OPCODE;
}

int32_t map_r_code(const int32_t* table, size_t n, int32_t code) {
    if (code >= 1 && static_cast<size_t>(code) < n) return table[code];
    return RUN_R_FAILED;
}

// Status of a failed start of the R link.
int32_t r_start_status(int32_t code) {
    switch (code) {
        case 1: return RUN_R_LINK;
        case 2: return RUN_R_NO_HOME;
        case 3: return RUN_R_NOT_FOUND;
        case 5: return RUN_R_NOT_NUMERIC;
        default: return RUN_R_FAILED;
    }
}

// Starts the R link when there is none; 0 or the executor status of the
// failure (both R link words cleared).
int32_t ensure_r_link(PRXTYPE& st) {
    if (st.RLINK != 0) return 0;
    const int32_t code = R_START(st);
    if (code == 0) return 0;
    st.RLINK = 0;
    st.RLINKLIB = 0;
    return r_start_status(code);
}

// The R text of stack entry pos: at most TXTWIDTH - 1 characters.
std::string r_text(WORKWORD* work, PRXTYPE& st, const ExecFrame& f, int32_t pos) {
    std::string text = ENTRY_TEXT(work, st, f, pos);
    const size_t nul = text.find('\0');
    if (nul != std::string::npos) text.resize(nul);
    const size_t room = static_cast<size_t>(std::clamp(st.TXTWIDTH - 1, 0, CMDBUF_LEN - 1));
    if (text.size() > room) text.resize(room);
    return text;
}

// Releases the temporary texts among entries from..to, from the top down.
void release_texts(PRXTYPE& st, ExecFrame& f, int32_t from, int32_t to) {
    for (int32_t pos = to; pos >= from; --pos)
        if (f.tag[pos] == TAG_TEXT) RELEASE_NEWEST_TEXT(st, f, f.index[pos]);
}

// Ends a statement whose argument at pos carries a deferred error; 0 when
// none of the entries from..to carries one.
int32_t deferred_errors(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t from, int32_t to) {
    for (int32_t pos = from; pos <= to; ++pos)
        if (has_frame(f, pos)) return consume_error(work, st, f, pos);
    return 0;
}

// ---- link statements ----

// The failure of a link this build does not have: the link's own message.
int32_t link_unavailable(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t opcode) {
    switch (opcode) {
        case OP_OLE: return RUN_LINK_FAILURE;
        case OP_POINTER: return RUN_POINTER_UNAVAILABLE;
        default: return RUN_R_LINK;
    }
}

// Executor statuses of the evaluator's failures while it runs the write
// program of an output statement.
int32_t evaluator_status(int32_t s) {
    switch (s) {
        case 1: case 5: return 5;
        case 2: return 2;
        case 3: return 27;
        case 4: return 23;
        case 6: return 21;
        case 7: return 22;
        case 8: return 100;
        case 9: return 9;
        case 10: return 28;
        case 11: case 12: return 25;
        case 13: return 20;
        case 14: return 24;
        case 15: return 4;
        case 16: return 26;
        case 17: return 19;
        case 18: return 16;
        case EVAL_NOT_BUILT: return RUN_NOT_BUILT;
        default: return RUN_UNSUPPORTED_OPCODE;
    }
}

void release_output_items(PRXTYPE& st) {
    for (BLOCK_HANDLE* h : {&st.WRTKINDH, &st.WRTREFH, &st.WRTNUMH, &st.WRTCHARH}) RLSBLK(st, *h);
    st.WRTITEMCNT = st.WRTITEMCAP = st.WRTNUMCNT = st.WRTNUMCAP = st.WRTCHARLEN = st.WRTCHARCAP = 0;
}

// Writes a CALC text output (the link texts on the stack from base up, b
// object items), then drops the link arguments and resumes after last_word.
int32_t write_text_output(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t base, int32_t a, const int32_t* items,
                          int32_t b, int32_t last_word) {
    int32_t status = 0;
    PACK_VAR_ARRAYS(work, st, 0, status);
    if (status != 0) return RUN_OUT_OF_MEMORY;
    std::vector<BLOCK_HANDLE> texts;
    for (int32_t pos = base; pos <= f.top; ++pos) texts.push_back(f.tag[pos] == TAG_TEXT ? f.index[pos] : 0);
    TEXT_OUTPUT_OP(work, st, texts.data(), items, a, b, 0, status);
    refresh_code(work, st, f);
    if (status != 0) {
        SAVE_RUN_STATUS(work, st, *f.runstat);
        return map_code(kTextOutput, std::size(kTextOutput), status);
    }
    release_texts(st, f, base, f.top);
    pop_entries(f, a);
    f.IP = last_word;
    return 0;
}

// The @WRITE statement that follows a link's words, evaluated into the
// output item list (to_file: as for a file). stop: the word after it. The
// run status of an evaluation that failed, else 0.
int32_t evaluate_write_items(WORKWORD* work, PRXTYPE& st, ExecFrame& f, bool to_file, int32_t& stop) {
    CMPACT(work, st);
    refresh_code(work, st, f);
    int32_t s = 0;
    double aux = 0.0, result = 0.0;
    const int32_t slots = f.nslots;
    EVAL_EXPRESSION(work, st, f.code, f.IP + 4, f.IEND, slots > 0 ? &f.slot[1] : nullptr, slots, nullptr, stop,
                    to_file ? 1 : 0, s, aux, result);
    refresh_code(work, st, f);
    if (s == 0) return 0;
    release_output_items(st);
    if (s == 8) ERRMSH(work, st, ERR_STACK_OVERFLOW_EXPRESSION_TOO);
    SAVE_RUN_STATUS(work, st, *f.runstat);
    return evaluator_status(s);
}

// "@TEXT(file [, 'A']) = @WRITE(...);": the @WRITE statement that follows
// the link words is evaluated into the output item list, written as free
// text, and skipped.
int32_t text_free_output(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t base, int32_t a) {
    std::vector<BLOCK_HANDLE> texts;
    for (int32_t pos = base; pos <= f.top; ++pos) texts.push_back(f.tag[pos] == TAG_TEXT ? f.index[pos] : 0);
    const bool to_file = a >= 1 && texts[0] > 0 && BLOCK_TEXT_LENGTH(work, st, texts[0]) > 0;
    int32_t stop = 0;
    if (const int32_t s = evaluate_write_items(work, st, f, to_file, stop)) return s;
    // Resumes at the last word of the statement's row close.
    const int32_t status = write_text_output(work, st, f, base, a, nullptr, 0, stop - 1);
    release_output_items(st);
    return status;
}

// "@ODBC(...) = objects;": the link texts on the stack from base up, b
// (object, kind) item words.
int32_t database_output(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t base, int32_t a, const int32_t* items,
                        int32_t b) {
    std::vector<BLOCK_HANDLE> texts;
    for (int32_t pos = base; pos <= f.top; ++pos) texts.push_back(f.tag[pos] == TAG_TEXT ? f.index[pos] : 0);
    // Line marks among the items set the current line and are no items.
    std::vector<int32_t> pairs;
    for (int32_t k = 0; k < b; ++k) {
        if (items[2 * k] == OP_LINEMARK) {
            st.ERRLINE = items[2 * k + 1];
            continue;
        }
        pairs.push_back(items[2 * k]);
        pairs.push_back(items[2 * k + 1]);
    }
    int32_t status = 0;
    ODBC_OUTPUT(work, st, texts.data(), pairs.data(), a, static_cast<int32_t>(pairs.size() / 2), nullptr, status);
    refresh_code(work, st, f);
    if (status != 0) {
        SAVE_RUN_STATUS(work, st, *f.runstat);
        if (const int32_t stop = interrupt_run_status(CHECK_INTERRUPT(st))) return stop;  // a cancelled wait
        return map_code(kDatabaseOutput, std::size(kDatabaseOutput), status);
    }
    release_texts(st, f, base, f.top);
    pop_entries(f, a);
    f.IP += 3 + 2 * b;
    return 0;
}

// "@POINTER(n, ...) = objects;": the pointer numbers on the stack from base
// up, b (object, kind) item words.
int32_t pointer_output(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t base, int32_t a, const int32_t* items,
                       int32_t b) {
    std::vector<double> pointers;
    for (int32_t pos = base; pos <= f.top; ++pos) pointers.push_back(f.value[pos]);
    std::vector<int32_t> pairs;
    for (int32_t k = 0; k < b; ++k) {
        if (items[2 * k] == OP_LINEMARK) {
            st.ERRLINE = items[2 * k + 1];
            continue;
        }
        pairs.push_back(items[2 * k]);
        pairs.push_back(items[2 * k + 1]);
    }
    int32_t status = 0;
    POINTER_OUTPUT(work, st, pointers.data(), pairs.data(), a, static_cast<int32_t>(pairs.size() / 2), status);
    refresh_code(work, st, f);
    if (status != 0) {
        SAVE_RUN_STATUS(work, st, *f.runstat);
        return map_code(kPointerOutput, std::size(kPointerOutput), status);
    }
    pop_entries(f, a);
    f.IP += 3 + 2 * b;
    return 0;
}

// "targets = @POINTER(n, ...);": a targets with b pointer numbers above them.
int32_t pointer_input(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t a, int32_t b) {
    const int32_t base = f.top - a - b + 1;
    std::vector<double> values;
    std::vector<int32_t> objects, tags;
    for (int32_t pos = base; pos <= f.top; ++pos) values.push_back(f.value[pos]);
    for (int32_t pos = base; pos < base + a; ++pos) {
        objects.push_back(f.index[pos]);
        tags.push_back(f.tag[pos]);
    }
    int32_t status = 0;
    POINTER_INPUT(work, st, values.data(), objects.data(), tags.data(), a, b, status);
    refresh_code(work, st, f);
    if (status != 0) {
        SAVE_RUN_STATUS(work, st, *f.runstat);
        return map_code(kPointerInput, std::size(kPointerInput), status);
    }
    pop_entries(f, a + b);
    f.IP += 3;
    return 0;
}

// "targets = @ODBC(...);": a targets with b texts above them.
// The run status of a link statement's message (spreadsheet, and set
// members read from a database).
int32_t sheet_status(int32_t message) {
    if (message == ERR_SPECIFIED_SPREADSHEET_RANGE_NOT) message = ERR_UNABLE_LOCATE_RANGE_NAME;
    const int32_t code = CALC_RUN_STATUS_FOR_MESSAGE(message);
    return code != 0 ? code : RUN_LINK_FAILURE;
}

// The end of a link input statement (a targets below b link texts from
// position args): the code and the stack entries of variables follow a
// grown variable table; a failure's run status (not 0) ends the run, else
// the statement's entries are dropped and the run goes on after it.
int32_t end_link_input(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t vars_before, int32_t a, int32_t b,
                       int32_t args, int32_t run_status) {
    refresh_code(work, st, f);
    if (st.MAXVARS != vars_before) SHIFT_STACK_VAR_REFS(work, st, f, st.MAXVARS - vars_before);
    if (run_status != 0) {
        SAVE_RUN_STATUS(work, st, *f.runstat);
        return run_status;
    }
    release_texts(st, f, args, f.top);
    pop_entries(f, a + b);
    f.IP += 3;
    return 0;
}

int32_t database_input(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t a, int32_t b) {
    const int32_t base = f.top - a - b + 1;
    const int32_t args = f.top - b + 1;
    std::vector<int32_t> objects, tags;
    for (int32_t pos = base; pos < args; ++pos) {
        objects.push_back(f.index[pos]);
        tags.push_back(f.tag[pos]);
    }
    std::vector<BLOCK_HANDLE> texts;
    for (int32_t pos = args; pos <= f.top; ++pos) texts.push_back(f.index[pos]);
    const int32_t before = st.MAXVARS;
    if (a == 1 && tags[0] == TAG_SET) {
        // The members of one set, as @OLE reads them in CALC.
        const int32_t message = ODBC_SET_INPUT(work, st, objects[0], texts.data(), b);
        return end_link_input(work, st, f, before, a, b, args, message != 0 ? sheet_status(message) : 0);
    }
    int32_t first_value = 0;  // the first target read as values
    if (tags[0] == TAG_SET) {
        // A set and its attributes, as a DATA statement reads them: first the
        // members (one column per index position of the set), then the
        // values over them. Beyond the data source and the table, the texts
        // name every column or none.
        const int32_t set = objects[0];
        const int32_t positions =
            std::max(get_int(work, st, st.SETIXBEGH, set + 1) - get_int(work, st, st.SETIXBEGH, set), 1);
        const int32_t named = std::max(b - 2, 0);
        if (named > 0 && named != positions + a - 1)
            return end_link_input(work, st, f, before, a, b, args, sheet_status(ERR_INVALID_ARGUMENT_LIST_ODBC));
        const auto head = texts.begin() + std::min(b, 2);
        std::vector<BLOCK_HANDLE> member_texts(texts.begin(), head);
        if (named > 0) member_texts.insert(member_texts.end(), head, head + positions);
        const int32_t message =
            ODBC_SET_INPUT(work, st, set, member_texts.data(), static_cast<int32_t>(member_texts.size()));
        if (message != 0) return end_link_input(work, st, f, before, a, b, args, sheet_status(message));
        if (named > 0) texts.erase(head, head + positions);
        first_value = 1;
    }
    int32_t status = 0;
    ODBC_INPUT(work, st, objects.data() + first_value, tags.data() + first_value, a - first_value, texts.data(),
               static_cast<int32_t>(texts.size()), status);
    int32_t run_status = 0;
    if (status != 0) {
        const int32_t stop = interrupt_run_status(CHECK_INTERRUPT(st));  // a cancelled wait
        run_status = stop != 0 ? stop : map_code(kDatabaseInput, std::size(kDatabaseInput), status);
    }
    return end_link_input(work, st, f, before, a, b, args, run_status);
}

// The texts of stack entries from..to (an omitted argument: empty).
std::vector<std::string> entry_texts(WORKWORD* work, PRXTYPE& st, const ExecFrame& f, int32_t from, int32_t to) {
    std::vector<std::string> out;
    for (int32_t pos = from; pos <= to; ++pos) {
        std::string t = f.tag[pos] == TAG_TEXT ? ENTRY_TEXT(work, st, f, pos) : std::string();
        const size_t nul = t.find('\0');
        if (nul != std::string::npos) t.resize(nul);
        out.push_back(t);
    }
    return out;
}

// "@OLE(...) = objects;" and "@OLE(...) = @WRITE...;": the link texts on
// the stack from base up; b (object, kind) item words, or with b = 0 the
// output statement that follows, evaluated into the output items.
int32_t sheet_output(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t base, int32_t a, const int32_t* items,
                     int32_t b) {
    const std::vector<std::string> texts = entry_texts(work, st, f, base, f.top);
    int32_t message = 0, resume = f.IP + 3 + 2 * b;
    if (b == 0) {
        int32_t stop = 0;
        if (const int32_t s = evaluate_write_items(work, st, f, true, stop)) return s;
        if (st.WRTITEMCNT >= 1) message = SHEET_OUTPUT_ITEMS(work, st, std::max(st.WRTPERREC, 1), texts);
        release_output_items(st);
        resume = stop - 1;
    } else {
        std::vector<int32_t> objects, codes;
        for (int32_t k = 0; k < b; ++k) {
            if (items[2 * k] == OP_LINEMARK) {
                st.ERRLINE = items[2 * k + 1];
                continue;
            }
            objects.push_back(items[2 * k]);
            codes.push_back(items[2 * k + 1]);
        }
        message = SHEET_OUTPUT(work, st, objects, codes, texts);
    }
    refresh_code(work, st, f);
    if (message != 0) {
        SAVE_RUN_STATUS(work, st, *f.runstat);
        return sheet_status(message);
    }
    release_texts(st, f, base, f.top);
    pop_entries(f, a);
    f.IP = resume;
    return 0;
}

// "targets = @OLE(...);": a targets with b texts above them.
int32_t sheet_input(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t a, int32_t b) {
    const int32_t base = f.top - a - b + 1;
    const int32_t args = f.top - b + 1;
    std::vector<int32_t> objects, kinds;
    for (int32_t pos = base; pos < args; ++pos) {
        objects.push_back(f.index[pos]);
        kinds.push_back(f.tag[pos] == TAG_ATTRIBUTE ? 4 : f.tag[pos] == TAG_VARIABLE ? 0 : 12);
    }
    const std::vector<std::string> texts = entry_texts(work, st, f, args, f.top);
    const int32_t before = st.MAXVARS;
    const int32_t message = SHEET_INPUT(work, st, objects, kinds, texts);
    return end_link_input(work, st, f, before, a, b, args, message != 0 ? sheet_status(message) : 0);
}

// R output: one R object name and one model object.
int32_t r_output(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t base, int32_t a, const int32_t* items, int32_t b,
                 int32_t last_word) {
    std::vector<BLOCK_HANDLE> texts;
    for (int32_t pos = base; pos <= f.top; ++pos) texts.push_back(f.tag[pos] == TAG_TEXT ? f.index[pos] : 0);
    int32_t status = 0;
    R_PUT_DATA(work, st, texts.data(), items, a, b, status);
    refresh_code(work, st, f);
    if (status != 0) {
        SAVE_RUN_STATUS(work, st, *f.runstat);
        return map_r_code(kROutput, std::size(kROutput), status);
    }
    release_texts(st, f, base, f.top);
    pop_entries(f, a);
    f.IP = last_word;
    return 0;
}

// R input: one target below one R object name.
int32_t r_input(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t a, int32_t b) {
    if (a != 1 || b != 1) return RUN_R_SYNTAX;
    const int32_t target = f.top - 1;
    const int32_t tag = f.tag[target];
    if (tag != TAG_VARIABLE && tag != TAG_ATTRIBUTE && tag != TAG_SET) return RUN_R_FAILED;
    const int32_t object = f.index[target];
    const std::string name = r_text(work, st, f, f.top);
    RELEASE_NEWEST_TEXT(st, f, f.index[f.top]);
    pop_entries(f, 2);
    if (const int32_t s = ensure_r_link(st)) return s;
    int32_t status = 0;
    R_GET_DATA(work, st, object, tag, 0, name.c_str(), status);
    refresh_code(work, st, f);
    if (status != 0) {
        SAVE_RUN_STATUS(work, st, *f.runstat);
        return map_r_code(kRInput, std::size(kRInput), status);
    }
    f.IP += 3;
    return 0;
}

// opcode, d, a, b [, 2b item words]: output when d is not 0.
int32_t link_statement(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t opcode) {
    const int32_t direction = code_word(f, f.IP + 1);
    const int32_t a = code_word(f, f.IP + 2);
    const int32_t b = code_word(f, f.IP + 3);
    if (direction != 0) {
        // Output: a link arguments on the stack, b objects in the code.
        if (a < 0 || b < 0 || a > f.top) return RUN_UNSUPPORTED_OPCODE;
        const int32_t base = f.top - a + 1;
        if (const int32_t s = deferred_errors(work, st, f, base, f.top)) return s;
        for (int32_t pos = base; pos <= f.top; ++pos) {
            const bool ok = opcode == OP_POINTER ? f.tag[pos] == TAG_VALUE
                                                 : f.tag[pos] == TAG_TEXT || f.tag[pos] == TAG_DEFAULT_ARG;
            if (!ok) return opcode == OP_POINTER ? RUN_NUMERIC_EXPECTED : RUN_TEXT_EXPECTED;
        }
        if (b == 0 && opcode == OP_TEXT) return text_free_output(work, st, f, base, a);
        if (b == 0 && opcode == OP_OLE) return sheet_output(work, st, f, base, a, nullptr, 0);
        if (f.top + 2 * b >= EXEC_STACK_LIMIT) return RUN_STACK_OVERFLOW;
        std::vector<int32_t> items;
        for (int32_t k = 0; k < 2 * b; ++k) items.push_back(code_word(f, f.IP + 4 + k));
        if (opcode != OP_TEXT) {
            int32_t status = 0;
            PACK_VAR_ARRAYS(work, st, 0, status);
            if (status != 0) return RUN_OUT_OF_MEMORY;
            if (opcode == OP_ODBC) return database_output(work, st, f, base, a, items.data(), b);
            if (opcode == OP_OLE) return sheet_output(work, st, f, base, a, items.data(), b);
            if (opcode == OP_R) return r_output(work, st, f, base, a, items.data(), b, f.IP + 3 + 2 * b);
            if (opcode == OP_POINTER && b > 0) return pointer_output(work, st, f, base, a, items.data(), b);
            return link_unavailable(work, st, f, opcode);
        }
        return write_text_output(work, st, f, base, a, items.data(), b, f.IP + 3 + 2 * b);
    }
    // Input: a targets with b link arguments above them.
    if (a < 0 || b < 0 || a + b > f.top) return RUN_UNSUPPORTED_OPCODE;
    if (const int32_t s = deferred_errors(work, st, f, f.top - b + 1, f.top)) return s;
    if (opcode != OP_TEXT) {
        for (int32_t pos = f.top - b + 1; pos <= f.top; ++pos) {
            const bool number = opcode == OP_POINTER;
            if (number ? f.tag[pos] != TAG_VALUE : f.tag[pos] != TAG_TEXT)
                return number ? RUN_NUMERIC_EXPECTED : RUN_TEXT_EXPECTED;
        }
        if (opcode == OP_ODBC) return database_input(work, st, f, a, b);
        if (opcode == OP_OLE) return sheet_input(work, st, f, a, b);
        if (opcode == OP_R) return r_input(work, st, f, a, b);
        if (opcode == OP_POINTER) return pointer_input(work, st, f, a, b);
        return link_unavailable(work, st, f, opcode);
    }
    return 0;  // not reached: text input goes through text_input()
}

// TEXT input, READLN, READRM and GET: opcode, d, a, b.
int32_t text_input(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t opcode) {
    const int32_t a = code_word(f, f.IP + 2);
    const int32_t b = code_word(f, f.IP + 3);
    if (a < 0 || b < 0 || a + b > f.top) return opcode == OP_TEXT ? RUN_UNSUPPORTED_OPCODE : RUN_TEXT_INPUT_USAGE;
    const int32_t base = f.top - a - b + 1;
    const int32_t args = f.top - b + 1;
    if (const int32_t s = deferred_errors(work, st, f, args, f.top)) return s;
    if (opcode != OP_TEXT && b >= 1 && f.tag[args] != TAG_TEXT && f.tag[args] != TAG_DEFAULT_ARG)
        return RUN_TEXT_INPUT_USAGE;
    int32_t mode = DATA_READ_VALUES, limit = 0;
    std::string terminator = " ";
    if (opcode == OP_READLN) {
        mode = DATA_READ_LINES;
        limit = 1;
        if (b >= 2 && f.tag[args + 1] != TAG_DEFAULT_ARG) {
            if (f.tag[args + 1] == TAG_TEXT) return RUN_TEXT_INPUT_USAGE;
            limit = static_cast<int32_t>(std::trunc(f.value[args + 1]));
            if (limit == 0) mode = DATA_READ_VALUES;
        }
    } else if (opcode == OP_READRM) {
        mode = DATA_READ_TERMINATED;
        limit = -1;
        if (b >= 2 && f.tag[args + 1] == TAG_TEXT) {
            terminator = ENTRY_TEXT(work, st, f, args + 1);
            if (static_cast<int32_t>(terminator.size()) > st.TXTWIDTH) terminator.resize(static_cast<size_t>(st.TXTWIDTH));
        }
    } else if (opcode == OP_GET) {
        limit = 1;
    }
    std::vector<int32_t> objects, tags;
    for (int32_t pos = base; pos < args; ++pos) {
        objects.push_back(f.index[pos]);
        tags.push_back(f.tag[pos]);
    }
    // The file entry: the first link argument, or an omitted one.
    if (b >= 1) {
        objects.push_back(f.index[args]);
        tags.push_back(f.tag[args]);
    } else {
        objects.push_back(-1);
        tags.push_back(TAG_DEFAULT_ARG);
    }
    const int32_t before = st.MAXVARS;
    int32_t status = 0;
    TEXT_INPUT(work, st, opcode, objects.data(), tags.data(), a, mode, terminator.c_str(), limit, 0, status);
    refresh_code(work, st, f);
    if (st.MAXVARS != before) SHIFT_STACK_VAR_REFS(work, st, f, st.MAXVARS - before);
    if (status != 0) {
        SAVE_RUN_STATUS(work, st, *f.runstat);
        return map_code(kTextInput, std::size(kTextInput), status);
    }
    release_texts(st, f, args, f.top);
    pop_entries(f, a + b);
    f.IP += 3;
    return 0;
}

// RCMD: opcode, n.
int32_t r_command(WORKWORD* work, PRXTYPE& st, ExecFrame& f) {
    const int32_t n = code_word(f, f.IP + 1);
    if (n < 0 || n > f.top) return RUN_UNSUPPORTED_OPCODE;
    for (int32_t pos = f.top - n + 1; pos <= f.top; ++pos) {
        if (has_frame(f, pos)) return consume_error(work, st, f, pos);
        if (f.tag[pos] != TAG_TEXT) return RUN_TEXT_EXPECTED;
    }
    const int32_t base = f.top - n + 1;
    std::vector<std::string> commands;
    for (int32_t pos = base; pos <= f.top; ++pos) commands.push_back(r_text(work, st, f, pos));
    release_texts(st, f, base, f.top);
    pop_entries(f, n);
    for (const std::string& command : commands) {
        if (const int32_t s = ensure_r_link(st)) return s;
        const int32_t r = R_LINK_QUERY(st.RLINKLIB, st.RLINK, command.c_str());
        if (r == R_BRIDGE_INTERRUPTED) {
            // R was ended in the middle of the command: the next R work
            // starts a new R.
            R_STOP(st);
            const int32_t stop = interrupt_run_status(CHECK_INTERRUPT(st));
            return stop != 0 ? stop : RUN_USER_INTERRUPT;
        }
        if (r != 0) return map_r_code(kRInput, std::size(kRInput), r + 1);
    }
    f.IP += 1;
    return 0;
}

}  // namespace

int32_t RUN_LINK_STATEMENT(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t opcode) {
    switch (opcode) {
        case OP_TEXT:
            return code_word(f, f.IP + 1) == 0 ? text_input(work, st, f, opcode) : link_statement(work, st, f, opcode);
        case OP_OLE: case OP_ODBC: case OP_POINTER: case OP_R: return link_statement(work, st, f, opcode);
        case OP_READLN: case OP_READRM: case OP_GET: return text_input(work, st, f, opcode);
        case OP_RCMD: return r_command(work, st, f);
        default: return not_built(st, f, opcode);
    }
}
