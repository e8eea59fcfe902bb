// The private state of one run of an I-list interpreter, shared by both of
// them: the executor XECUTES_P (whole statements, rows, procedures; numeric
// or symbolic) and the expression evaluator EVAL_EXPRESSION (one expression).
// Everything a run needs lives in its ExecFrame, never in globals, so runs on
// several threads do not meet.
//
// Who implements what:
//   exec_core.cpp, eval_expression.cpp, exec_frame.cpp, operators.cpp,
//   exec_rows.cpp: the two main loops, the value stack, pushes, loops,
//   jumps, operators, error frames and the row markers.
//   The opcode families below are dispatched to from both main loops, in the
//   order listed, after the core's own opcodes:
//     dispatch_declarations    variable and set declarations: -6, -8, -10, -11,
//                              -13, -14, -18 .. -22, -61, -65, -67 (executor services)
//     dispatch_procedures      procedures, member insertion, set changes:
//                              254, 255, 321 .. 323, 334 (executor services)
//     dispatch_output          text values and output functions: 14, 89 .. 91,
//                              93, 94 (executor services)
//     dispatch_calc_statements statements of CALC sections: 100 .. 106 (executor services)
//     dispatch_references      references, SIZE, RANK and SORT: 140, 154 .. 156,
//                              160 .. 162, 167, 170, 305 (executor services)
//     dispatch_functions       elementary, probability, distribution, further
//                              mathematical and date functions: 51 .. 84, 95,
//                              107 .. 126, 171 .. 242, 280 .. 288, 296 .. 299,
//                              311, 330 .. 332 (function library)
//     dispatch_solution_queries @DUAL @RANGEU @RANGED @STATUS @ITERS @TIME
//                              @OBJBND @SOLU: 85 .. 88, 92, 127 .. 129
//     dispatch_scenario_queries @SPNUMSCENE @SPPRBSCENE @SPLOADSCENE @SPMEAN
//                              @SPSTDDEV @SPMIN @SPMAX: 130 .. 132, 301 .. 304
//     dispatch_solve_statements statements handed to the solver driver (executor
//                              only): 17, 150 .. 153, 163 .. 166, 168, 326, 333
//     dispatch_matrix_functions matrix statements and @DETERMINANT (executor
//                              only): 312 .. 318, 320, 327
//   The core's own opcodes: 1 .. 16 (not 14), 21, 22, 31 .. 45 and the row
//   markers 0, -1 .. -5, -7, -12, -15 .. -17, -58, -59, -62, -63, 250 .. 252.
//
// Dispatch protocol (bool dispatch_X(work, st, f, opcode, status)):
//   - Return false when the opcode is not one of the family's; the core then
//     tries the next family and finally reports an unsupported opcode.
//   - On entry f.IP is the position of the opcode word and status is 0.
//   - On return f.IP must be the position of the instruction's LAST word;
//     the core steps past it. A jump to position T sets f.IP = T - 1.
//   - status > 0 ends the run at once with that status. Errors that may be
//     deferred go through raise_error() instead (status stays 0 when the
//     error was deferred). f.finish = true ends the run normally.
//   - The same handlers serve both interpreters: f.evaluator tells which one
//     is running (the evaluator has no rows, procedures or symbolic mode; in
//     it f.numeric is true). Executor message arguments go to *f.runstat,
//     the evaluator's to the state record: use set_message_int/real.
//   - After any call that may allocate or move work-array blocks call
//     refresh_code(work, st, f): the I-list may have moved.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/executor/run_status.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/object_names.h"
#include "engine/kernel/prxtype.h"

// ---- VALUE_TAG: what a value-stack entry stands for ----
constexpr int32_t TAG_VALUE = -16000;        // a plain number; index -1
constexpr int32_t TAG_TEXT = -16001;         // value = length; index = character block
constexpr int32_t TAG_ROW = -16002;          // numeric: generated row; symbolic: row family
constexpr int32_t TAG_VARIABLE = -16003;     // value = current value; index = variable
constexpr int32_t TAG_VAR_EXPR = -16004;     // computed from a variable without a known value
constexpr int32_t TAG_ATTRIBUTE = -16005;    // index = attribute
constexpr int32_t TAG_SET = -16006;          // index = set
constexpr int32_t TAG_ROWVEC = -16007;       // index = constraint family
constexpr int32_t TAG_SUBMODEL = -16008;     // index = submodel
constexpr int32_t TAG_DEFAULT_ARG = -16009;  // an omitted argument
constexpr int32_t TAG_PROCEDURE = -16010;    // index = procedure
constexpr int32_t TAG_UNDEFINED = -100;      // not (yet) defined; flag = error frame or 1

// ---- capacities ----
constexpr int32_t EXEC_STACK_LIMIT = 496;      // executor value stack
constexpr int32_t EVAL_STACK_LIMIT = 510;      // evaluator value stack
constexpr int32_t STACK_ROOM = 600;            // storage: an instruction may push a few above the limit
constexpr int32_t MAX_LOOP_FRAMES = 20;
constexpr int32_t MAX_LOOP_SLOTS = 60;
constexpr int32_t EXEC_TEMP_TEXT_LIMIT = 128;
constexpr int32_t EVAL_TEMP_TEXT_LIMIT = 256;
constexpr int32_t MAX_FOR_LEVEL = 32;
constexpr int32_t MAX_PROC_DEPTH = 32;
constexpr int32_t JUMPS_BETWEEN_POLLS = 1000;  // the 1001st jump polls for interrupts
constexpr int32_t SKIPPED_WORD_PAIR = 1070;    // skipped together with the word after it

// ---- executor run statuses (message: CALC_RUN_STATUS_MESSAGE) ----
constexpr int32_t RUN_WARN_MISUSE = 1;
constexpr int32_t RUN_SUBSCRIPT_RANGE = 2;
constexpr int32_t RUN_TEXT_IN_ARITHMETIC = 4;
constexpr int32_t RUN_UNDEFINED_ARITHMETIC = 5;
constexpr int32_t RUN_CALC_ASSIGNED = 6;       // reported through VARSTATH, never a run status
constexpr int32_t RUN_USER_INTERRUPT = 10;
constexpr int32_t RUN_FOR_NESTING = 13;
constexpr int32_t RUN_MULTIPLE_OBJECTIVES = 15;
constexpr int32_t RUN_CALC_NOT_ASSIGNMENT = 18;
constexpr int32_t RUN_ROW_MEMORY = 19;
constexpr int32_t RUN_TEXT_LIMIT = 21;
constexpr int32_t RUN_OUT_OF_MEMORY = 22;
constexpr int32_t RUN_ROW_NOT_FOUND = 25;
constexpr int32_t RUN_MEMBER_NAME = 28;
constexpr int32_t RUN_TIME_LIMIT = 32;
constexpr int32_t RUN_ITERATION_LIMIT = 33;
constexpr int32_t RUN_SET_BUILD = 51;
constexpr int32_t RUN_UNSUPPORTED_OPCODE = 58;
constexpr int32_t RUN_STACK_OVERFLOW = 100;
constexpr int32_t RUN_SUBMODEL_MISUSE = 115;
// An instruction of a feature this build does not have yet (message 152).
constexpr int32_t RUN_NOT_BUILT = 149;

// ---- evaluator statuses ----
constexpr int32_t EVAL_SUBSCRIPT_RANGE = 2;
constexpr int32_t EVAL_TEXT_EXPECTED = 3;
constexpr int32_t EVAL_TEXT_IN_ARITHMETIC = 4;
constexpr int32_t EVAL_UNDEFINED_ARITHMETIC = 5;
constexpr int32_t EVAL_TEXT_LIMIT = 6;
constexpr int32_t EVAL_OUT_OF_MEMORY = 7;
constexpr int32_t EVAL_STACK_OVERFLOW = 8;
constexpr int32_t EVAL_SET_BUILD = 9;
constexpr int32_t EVAL_MEMBER_NAME = 10;
constexpr int32_t EVAL_ROW_NOT_FOUND = 11;
constexpr int32_t EVAL_NOT_A_REFERENCE = 12;
constexpr int32_t EVAL_DUALS_OFF = 13;
constexpr int32_t EVAL_RANGE_UNAVAILABLE = 14;
constexpr int32_t EVAL_TEXT_MISUSE = 15;
constexpr int32_t EVAL_FORMAT_ARGUMENTS = 16;
constexpr int32_t EVAL_PROBABILITY_MEMORY = 17;
// An instruction of a feature the evaluator does not have (message 152).
constexpr int32_t EVAL_NOT_BUILT = 19;
// An opcode the evaluator does not run: the evaluation ends with this
// internal-error status (the engine and its caller go on).
constexpr int32_t EVAL_UNSUPPORTED_OPCODE = 58;

// A growable process-heap int array (1-based elements; ALLOC_HEAP_ARRAY kind 2)
// that a run fills and hands to its caller.
struct HeapIntList {
    intptr_t ptr = 0;   // 0: none
    int32_t used = 0;
    int32_t cap = 0;
};

struct ExecFrame {
    // ---- which interpreter and mode ----
    bool evaluator = false;   // true: EVAL_EXPRESSION; false: XECUTES_P
    bool numeric = true;      // executor: numeric (true) or symbolic (false) run
    int32_t thread = 0;       // OpenMP thread number of the run
    // The part of its first top-level loop a symbolic run walks (null: all).
    struct RowLoopPart* loop_part = nullptr;

    // ---- instruction pointer ----
    const int32_t* code = nullptr;  // word k of the running code is code[k - 1]
    BLOCK_HANDLE code_block = 0;    // evaluator: the block that holds the code (0: none known)
    int64_t code_offset = 0;        // evaluator: code - start of code_block, in words
    int32_t IP = 0;
    int32_t IEND = 0;
    bool finish = false;            // set by a handler: end the run normally

    // ---- VALUE_STACK: entries 1..top ----
    int32_t top = 0;
    double value[STACK_ROOM + 1];
    int32_t tag[STACK_ROOM + 1];
    int32_t index[STACK_ROOM + 1];
    int32_t flag[STACK_ROOM + 1];   // FRAME_FLAG: 0 clean, k > 0 error frame k

    // ---- LOOP_FRAME stack (1..nloops) and LOOP_INDEX_SLOTS (1..nslots) ----
    int32_t nloops = 0;
    int32_t loop_set[MAX_LOOP_FRAMES + 1];
    int32_t loop_last[MAX_LOOP_FRAMES + 1];
    int32_t loop_stride[MAX_LOOP_FRAMES + 1];
    int32_t loop_position[MAX_LOOP_FRAMES + 1];
    int32_t nslots = 0;
    int32_t slot[MAX_LOOP_SLOTS + 1];
    // A loop whose condition starts with a test that only a few members pass
    // walks just those (symbolic runs of a generation, see pick_members):
    // picks[loop_pick[k] .. loop_pick_end[k] - 1] are left, from
    // loop_pick_first[k] on; loop_pick[k] = -1 walks every member.
    int32_t loop_pick[MAX_LOOP_FRAMES + 1];
    int32_t loop_pick_first[MAX_LOOP_FRAMES + 1];
    int32_t loop_pick_end[MAX_LOOP_FRAMES + 1];
    std::vector<int32_t> picks;
    // Symbolic runs: the layouts of the built sets' attributes that loop
    // subscripts address (see loop_subscript). A row's expression adds no
    // members to a built set, so they hold for the run.
    AttributeLayouts layouts;

    // ---- TEMP_TEXT_LIST: blocks released when the run ends ----
    int32_t ntexts = 0;
    BLOCK_HANDLE text[EVAL_TEMP_TEXT_LIMIT + 1];

    // ---- ERROR_FRAME arrays: frame k at positions 6k-5 .. 6k ----
    int32_t nframes = 0;
    int32_t frame_capacity = 0;
    intptr_t frame_ints = 0;    // heap array of ints
    intptr_t frame_reals = 0;   // heap array of reals
    bool deferral_allowed = true;

    // ---- message arguments and source line ----
    RUN_STATUS_RECORD* runstat = nullptr;  // executor only
    int32_t line = 0;                      // executor: LINEMARK line (evaluator: ERRLINE)

    // ---- procedure calls (depth 1..proc_depth) ----
    int32_t proc_depth = 0;
    int32_t proc_number[MAX_PROC_DEPTH + 1];
    int32_t proc_stack_base[MAX_PROC_DEPTH + 1];
    int32_t proc_slot_base[MAX_PROC_DEPTH + 1];
    int32_t proc_return_ip[MAX_PROC_DEPTH + 1];
    int32_t proc_return_iend[MAX_PROC_DEPTH + 1];
    BLOCK_HANDLE saved_ilist = 0;   // ILISTH when the outermost procedure was entered

    // ---- rows of symbolic runs ----
    bool NOTDFL = false;
    bool INROW = false;
    bool NUROW = false;
    int32_t NAILRW = 0;
    int32_t for_level = 1;
    int32_t for_nailrw[MAX_FOR_LEVEL + 2];
    bool for_decided[MAX_FOR_LEVEL + 2];
    int32_t cond_depth = 0;
    int32_t row_start = 0;
    bool row_unknown_reported = false;  // a variable without a value was reported for this row
    int32_t nmarked = 0;                // entries of VARLIST for the current row
    intptr_t varmark = 0;               // caller's per-variable mark array (int, 1-based)
    intptr_t varlist = 0;               // caller's list of the variables marked by the row
    int32_t pending_var = 0;            // CALC assignment noted by SUB (0: none)
    double pending_value = 0.0;

    // ---- interrupt poll ----
    int32_t jumps = 0;

    // ---- executor arguments and outputs ----
    int32_t IPASS = 1;
    int32_t NOTFIN = 0;
    int32_t NUMDEF = 0;
    int32_t NEWOBJ = 0;
    int32_t WARNLATE = 0;
    int32_t ROWNAMEIDX = 0;
    int32_t row_capacity = 0;           // shared by the five per-row arrays
    HeapIntList ROWSTARTS, ROWNAMES, ROWKINDS, FRAMEENDS, VARENDS;
    HeapIntList FRAMEVALS, ROWVARS;
    HeapIntList BLOCK_ROW_LIST, ROW_STAGE_LIST, CCP_ROW_LIST;

    // ---- evaluator arguments and outputs ----
    const int32_t* atx = nullptr;   // "PUSH ATX" k pushes atx[k - 1]
    int32_t stop_at_begrow = 0;     // >= 1: a BEGROW ends the evaluation
    int32_t to_file = 0;            // the output goes to a file
    double aux = 0.0;               // auxiliary sum of some probability functions
    bool uses_variable = false;     // a variable without a fixed value was pushed
};

// ---- the value stack ----
inline int32_t stack_limit(const ExecFrame& f) { return f.evaluator ? EVAL_STACK_LIMIT : EXEC_STACK_LIMIT; }
inline void push_entry(ExecFrame& f, double v, int32_t tag, int32_t idx, int32_t flg = 0) {
    ++f.top;
    f.value[f.top] = v;
    f.tag[f.top] = tag;
    f.index[f.top] = idx;
    f.flag[f.top] = flg;
}
inline void push_value(ExecFrame& f, double v) { push_entry(f, v, TAG_VALUE, -1, 0); }
inline void pop_entries(ExecFrame& f, int32_t n = 1) { f.top -= n; }
inline double top_value(const ExecFrame& f) { return f.value[f.top]; }
inline int32_t top_tag(const ExecFrame& f) { return f.tag[f.top]; }
// Entry k below the top (0 = the top).
inline double peek_value(const ExecFrame& f, int32_t k) { return f.value[f.top - k]; }
inline int32_t peek_tag(const ExecFrame& f, int32_t k) { return f.tag[f.top - k]; }
inline bool has_frame(const ExecFrame& f, int32_t pos) { return f.nframes > 0 && f.flag[pos] > 0; }
inline bool is_text(const ExecFrame& f, int32_t pos) { return f.tag[pos] == TAG_TEXT; }

// ---- the running code ----
inline int32_t code_word(const ExecFrame& f, int32_t k) { return f.code[k - 1]; }
// Fetches the code address again (after anything that may move blocks).
void refresh_code(WORKWORD* work, PRXTYPE& st, ExecFrame& f);
// The loop-index slot base of the procedure running (0 outside procedures).
inline int32_t slot_base(const ExecFrame& f) { return f.proc_depth > 0 ? f.proc_slot_base[f.proc_depth] : 0; }

// ---- texts ----
// Characters of a character block (character i is chars[i - 1]).
char* text_chars(WORKWORD* work, const PRXTYPE& st, BLOCK_HANDLE handle);
// A new temporary text block of n characters plus the terminator byte,
// filled with the terminator. false with status = the run's text-limit or
// out-of-memory status.
bool new_temp_text(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t n, BLOCK_HANDLE& handle,
                   int32_t& status);
// Characters before the first terminator byte of a character block.
int32_t BLOCK_TEXT_LENGTH(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE handle);
// -1, 0, 1: texts compared without case; '*' matches the rest, '%' one character.
int32_t TEXT_COMPARE(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE left, BLOCK_HANDLE right);

// ---- message arguments (i = 1..4 ints, 1..5 reals) ----
void set_message_int(PRXTYPE& st, ExecFrame& f, int32_t i, int32_t v);
void set_message_real(PRXTYPE& st, ExecFrame& f, int32_t i, double v);

// ---- deferred errors ----
// Stores an error frame for status on the entry at pos (its flag becomes the
// frame number). false when the arrays cannot grow.
int32_t PUSH_ERROR_FRAME(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t status, int32_t pos,
                         int32_t definite);
// Restores status, message arguments and line from the frame of the entry
// at pos; definite receives its definite flag.
void RESTORE_ERROR_FRAME(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t pos, int32_t& status,
                         int32_t& definite);
// Raises error `code` on the entry at pos after its message arguments have
// been set. Deferred (returns 0) when the interpreter allows it: the entry
// carries the frame; in the evaluator it also becomes TAG_UNDEFINED, index 0.
// Otherwise returns the status that ends the run.
int32_t raise_error(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t pos, int32_t code, bool definite);
// For an instruction that consumes the entry at pos: when it carries an error
// frame, restores it and returns its status (the run ends with it); else 0.
int32_t consume_error(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t pos);

// ---- stack utilities ----
// Stack entries of the current statement (all of them outside procedures).
int32_t PROC_STATEMENT_DEPTH(WORKWORD* work, PRXTYPE& st, const ExecFrame& f);
// Adds delta to the variable references above NSCLVARS (after a set was built).
void SHIFT_STACK_VAR_REFS(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t delta);
// Builds set s when its member table is not built yet. 0, or the failure
// status (executor 51, evaluator 9) with the set number in the message arguments.
int32_t build_unbuilt_set(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t s);
// The check for a built set inline: pushes of set members run it per term.
inline int32_t build_set_on_demand(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t s) {
    if (s < 1 || s > st.NSETS || LOAD_INT_ELEMENT_ACQUIRE(block_addr(work, st, st.SETI5H), s) > 0) return 0;
    return build_unbuilt_set(work, st, f, s);
}
// Folds the tags of n entries from pos up into entry pos (executor); the
// evaluator marks the result TAG_VALUE, index -1.
void fold_tags(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t pos, int32_t n);
// Grows a heap list to hold n more entries (doubling, at least 16; a longer
// run of n at once gets just the room it needs). false when memory runs out.
bool reserve_heap_ints(HeapIntList& list, int32_t n);
// Appends v to a heap list. false when memory runs out.
inline bool append_heap_int(HeapIntList& list, int32_t v) {
    if (list.used >= list.cap && !reserve_heap_ints(list, 1)) return false;
    reinterpret_cast<int32_t*>(list.ptr)[list.used++] = v;
    return true;
}

// ---- opcode families (see the top of this file) ----
bool dispatch_declarations(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t opcode, int32_t& status);
// Stochastic declarations: -23 .. -57, -60, -64, -66 and 253 (executor only;
// stochastic_declarations.cpp).
bool dispatch_stochastic(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t opcode, int32_t& status);
bool dispatch_procedures(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t opcode, int32_t& status);
bool dispatch_output(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t opcode, int32_t& status);
bool dispatch_calc_statements(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t opcode, int32_t& status);
bool dispatch_references(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t opcode, int32_t& status);
bool dispatch_functions(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t opcode, int32_t& status);
// Data statements, @TABLE and @INTEGRAL: 141 .. 143, 159, 294, 295, 324,
// 325, 328, 329, 335, 336 (executor only; data_statements.cpp).
bool dispatch_data_statements(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t opcode, int32_t& status);
bool dispatch_solution_queries(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t opcode, int32_t& status);
// @SPNUMSCENE, @SPPRBSCENE (both interpreters), @SPLOADSCENE, @SPMEAN,
// @SPSTDDEV, @SPMIN, @SPMAX (executor only): 130 .. 132, 301 .. 304
// (scenario_queries.cpp).
bool dispatch_scenario_queries(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t opcode, int32_t& status);
bool dispatch_solve_statements(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t opcode, int32_t& status);
bool dispatch_matrix_functions(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t opcode, int32_t& status);
// Chart statements: 169, 256 .. 275 (executor only; chart_statements.cpp).
bool dispatch_charts(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t opcode, int32_t& status);
