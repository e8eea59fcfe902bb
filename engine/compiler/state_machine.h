// COMPILE_STATEMENTS: the compiler of the modeling language, a table-driven
// state machine. In each step it asks the symbol reader to match the text at
// BUFFPTR against the ordered token list of the current state, enters the
// state that the matched entry names, and runs that state's action. Actions
// append postfix code to the I-list, keep a stack of pending operators and
// open constructs, and fill the model tables. One call compiles one unit (an
// outer statement or a whole @FOR, a whole CALC section or procedure, one
// item of a section) and returns; the compile driver calls again, carrying
// the parse state, until the state is END_STATE or a status comes back.
//
// Every status is the message number of the error catalogue minus
// COMPILE_STATUS_OFFSET: the driver adds the offset and reports it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/compiler/symbol_reader.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/prxtype.h"

// ---- the parse-state table ----

constexpr int32_t PARSE_STATE_COUNT = 166;
constexpr int32_t PARSE_ENTRY_COUNT = 5013;

// First entry of state s (1..PARSE_STATE_COUNT + 1): state s owns the
// entries PARSE_STATE_START(s) .. PARSE_STATE_START(s + 1) - 1.
int32_t PARSE_STATE_START(int32_t s);
// Token code and next state of entry e (1..PARSE_ENTRY_COUNT).
int32_t PARSE_ENTRY_TOKEN(int32_t e);
int32_t PARSE_ENTRY_NEXT(int32_t e);
// The token codes of state s in trial order, and their number.
const int16_t* PARSE_STATE_TOKENS(int32_t s, int32_t& count);

constexpr int32_t STATEMENT_START_STATE = 1;  // after ';'
constexpr int32_t END_STATE = 15;             // entered by END; the driver stops
constexpr int32_t MODEL_START_STATE = 126;    // the driver's first state
constexpr int32_t TITLE_TEXT_STATE = 60;      // after the text of TITLE

// ---- compile statuses ----

constexpr int32_t COMPILE_STATUS_OFFSET = 10;
constexpr int32_t compile_status(int32_t message) { return message - COMPILE_STATUS_OFFSET; }

constexpr int32_t CSTAT_SYNTAX = compile_status(ERR_SYNTAX_ERROR);                              // 1
constexpr int32_t CSTAT_MISSING_RIGHT_PAREN = compile_status(ERR_MISSING_RIGHT_PARENTHESIS);    // 2
constexpr int32_t CSTAT_OPSTACK_FULL = compile_status(ERR_NOT_ENOUGH_TEMPORARY_OPERATOR);       // 4
constexpr int32_t CSTAT_NO_RELATION = compile_status(ERR_NO_RELATIONAL_OPERATOR_FOUND);         // 5
constexpr int32_t CSTAT_TOO_MANY_RELATIONS = compile_status(ERR_TOO_MANY_INEQUALITY_EQUALITY);  // 12
// The source reader's include-file status s (1..4) gives s + this (36..39).
constexpr int32_t CSTAT_SOURCE_READER_BASE = compile_status(ERR_INADMISSABLE_FILE_NAME) - 1;    // 35
// The compile status of the source reader's include-file status s: 1..4 as
// above; a wait for a pipe's writer that a user interrupt (5) or the time
// limit (6) ended gives their messages.
constexpr int32_t SOURCE_READER_STATUS(int32_t s) {
    return s == 5 ? compile_status(ERR_USER_INTERRUPT)
                  : s == 6 ? compile_status(ERR_TIME_LIMIT_EXCEEDED) : s + CSTAT_SOURCE_READER_BASE;
}
constexpr int32_t CSTAT_OUT_OF_MEMORY = compile_status(ERR_RAN_OUT_GENERATOR_MEMORY);           // 41
constexpr int32_t CSTAT_NOT_IN_MODEL_SECTION = compile_status(ERR_ATTEMPT_FUNCTION_NOT_VALID);  // 73
constexpr int32_t CSTAT_NOT_SUPPORTED = compile_status(ERR_COMMAND_NOT_SUPPORTED);              // 142
constexpr int32_t CSTAT_MISSING_LEFT_PAREN = compile_status(ERR_MISSING_LEFT_PARENTHESIS);      // 197
// A fault inside the compiler (a state without an action, a state number out
// of range): the driver reports the unexpected-error message.
constexpr int32_t CSTAT_INTERNAL = compile_status(ERR_UNEXPECTED);                               // 132

// Statuses of the section compilers and the statement actions.
constexpr int32_t CSTAT_INDEX_STACK_FULL = compile_status(ERR_NOT_ENOUGH_INDEX_STACK);          // 7
constexpr int32_t CSTAT_SET_STACK_FULL = compile_status(ERR_OUT_SET_STACK_SPACE);               // 8
constexpr int32_t CSTAT_BAD_INDEX_CALL = compile_status(ERR_INVALID_INDEX_FUNCTION);            // 9
constexpr int32_t CSTAT_BAD_ATTRIBUTE = compile_status(ERR_IMPROPER_ATTRIBUTE_NAME);            // 11
constexpr int32_t CSTAT_ARGUMENT_COUNT = compile_status(ERR_IMPROPER_NUMBER_ARGUMENTS);         // 13
constexpr int32_t CSTAT_BAD_SET = compile_status(ERR_INVALID_SET_NAME);                         // 14
constexpr int32_t CSTAT_INDEX_COUNT = compile_status(ERR_IMPROPER_NUMBER_INDEX_VARIABLES);      // 16
constexpr int32_t CSTAT_BAD_ROW_NAME = compile_status(ERR_INVALID_ROW_NAME);                    // 18
constexpr int32_t CSTAT_BAD_TEXT_ARGS = compile_status(ERR_INVALID_ARGUMENT_LIST_TEXT);         // 21
constexpr int32_t CSTAT_BAD_OLE_ARGS = compile_status(ERR_INVALID_ARGUMENT_LIST_OLE);           // 23
constexpr int32_t CSTAT_UNKNOWN_OUTPUT_NAME = compile_status(ERR_UNRECOGNIZED_NAME_OUTPUT_FUNCTION); // 25
constexpr int32_t CSTAT_NAME_IN_USE = compile_status(ERR_NAME_ALREADY_IN_USE);                  // 27
constexpr int32_t CSTAT_OPEN_CONDITION = compile_status(ERR_UNTERMINATED_CONDITION);            // 34
constexpr int32_t CSTAT_BAD_ODBC_ARGS = compile_status(ERR_INVALID_ARGUMENT_LIST_ODBC);         // 35
constexpr int32_t CSTAT_BAD_FOR = compile_status(ERR_IMPROPER_FOR_FUNCTION);                    // 40
constexpr int32_t CSTAT_BAD_IN = compile_status(ERR_IMPROPER_IN_FUNCTION);                      // 42
constexpr int32_t CSTAT_WRITE_IN_LINK = compile_status(ERR_ODBC_POINTER_NOT_USED);              // 74
constexpr int32_t CSTAT_TEXT_LITERAL = compile_status(ERR_TEXT_LITERALS_NOT_ALLOWED);           // 93
constexpr int32_t CSTAT_NO_USER_FUNCTION = compile_status(ERR_USER_FUNCTION_NOT_CURRENTLY);     // 115
constexpr int32_t CSTAT_BAD_POINTER_ARGS = compile_status(ERR_INVALID_ARGUMENT_LIST_POINTER);   // 134
constexpr int32_t CSTAT_NO_OLE = compile_status(ERR_OLE_FUNCTION_NOT_SUPPORTED);                // 138
constexpr int32_t CSTAT_NO_ODBC = compile_status(ERR_ODBC_INTERFACE_NOT_SUPPORTED);             // 140
constexpr int32_t CSTAT_NO_POINTER = compile_status(ERR_POINTER_NOT_SUPPORTED_PLATFORM);        // 141
constexpr int32_t CSTAT_INDEX_NAME_TAKEN = compile_status(ERR_INDEX_VARIABLES_NOT_SHARE);       // 151
constexpr int32_t CSTAT_MODIFIER_ON_SET = compile_status(ERR_OUTPUT_MODIFIERS_NOT_ALLOWED);     // 158
constexpr int32_t CSTAT_WKX = compile_status(ERR_WKX_NO_LONGER_SUPPORTED);                      // 182
constexpr int32_t CSTAT_WRITEFOR_PLACE = compile_status(ERR_WRITEFOR_APPEAR_DATA_CALC);         // 198
constexpr int32_t CSTAT_RELATION_IN_WRITE = compile_status(ERR_RELATIONAL_OPERATORS_NOT_ALLOWED); // 199
constexpr int32_t CSTAT_CALC_FORMAT = compile_status(ERR_INVALID_FORMAT_CALC_EXPRESSION);       // 215
constexpr int32_t CSTAT_BAD_TABLE = compile_status(ERR_INVALID_TABLE_OUTPUT_FUNCTION);          // 230
constexpr int32_t CSTAT_IFC_TOO_DEEP = compile_status(ERR_IFC_STRUCTURE_TOO_DEEPLY);            // 231
constexpr int32_t CSTAT_BAD_IFC = compile_status(ERR_INVALID_IFC_CONSTRUCT);                    // 232
constexpr int32_t CSTAT_OPEN_IFC = compile_status(ERR_UNTERMINATED_IFC_STRUCTURE_FOUND);        // 235
constexpr int32_t CSTAT_COMMAND_OUTSIDE_CALC = compile_status(ERR_SOLVE_FUNCTION_VALID_CALC);   // 236
constexpr int32_t CSTAT_BAD_SUBMODEL = compile_status(ERR_INVALID_SUBMODEL_NAME);               // 237
constexpr int32_t CSTAT_NAME_NOT_UNIQUE = compile_status(ERR_SUBMODEL_NAMES_MUST_UNIQUE);       // 238
constexpr int32_t CSTAT_SUBMODEL_HERE = compile_status(ERR_SUBMODEL_NOT_VALID_HERE);            // 239
constexpr int32_t CSTAT_NO_SUBMODEL = compile_status(ERR_SUBMODEL_NOT_DEFINED_YET);             // 240
constexpr int32_t CSTAT_CALC_ONLY = compile_status(ERR_OPERATION_ALLOWED_CALC_SECTIONS);        // 243
constexpr int32_t CSTAT_BAD_SET_CALL = compile_status(ERR_INVALID_PARAMETER_ARGUMENT_SET);      // 244
// @WHILE( and @IFC( outside CALC (the model section refuses them earlier).
constexpr int32_t CSTAT_WHILE_OUTSIDE_CALC = compile_status(ERR_WHILE_ALLOWED_CALC_SECTIONS);   // 246
constexpr int32_t CSTAT_BREAK_PLACE = compile_status(ERR_BREAK_APPEAR_WHILE_FOR);               // 250
constexpr int32_t CSTAT_BAD_SOLU = compile_status(ERR_INCORRECT_USAGE_SOLU_VALID);              // 276
constexpr int32_t CSTAT_CHARTS_NOT_IN_API = compile_status(ERR_CHART_FUNCTIONS_NOT_SUPPORTED);  // 322
constexpr int32_t CSTAT_BAD_SPCHANCE = compile_status(ERR_INVALID_SPCHANCE_USAGE_SPCHANCE);     // 325
constexpr int32_t CSTAT_NESTED_CALC = compile_status(ERR_NESTED_CALC_PROCEDURE_SECTIONS);       // 342
constexpr int32_t CSTAT_BAD_PROCEDURE = compile_status(ERR_INVALID_PROCEDURE_REFERENCE);        // 350
constexpr int32_t CSTAT_BAD_POSD = compile_status(ERR_INVALID_POSD_CORRECT_USAGE);              // 352
constexpr int32_t CSTAT_BAD_DETERMINANT = compile_status(ERR_INVALID_DETERMINANT_USAGE_CORRECT); // 362
constexpr int32_t CSTAT_BAD_NULLSET = compile_status(ERR_INVALID_NULLSET_USAGE_PROPER);         // 375

// ---- the per-call working state ----

constexpr int32_t OPSTACK_LIMIT = 384;   // slots of the pending-operator stack
constexpr int32_t MAX_LOOP_LEVELS = 31;  // nested set loops
constexpr int32_t MAX_IFC_RECORDS = 63;  // open @IFC constructs

constexpr int32_t ROW_KIND_NONE = -16;    // no relation, objective or declaration yet
constexpr int32_t NO_OPCODE = -1024;      // nothing emitted yet

// Where the compiler stands between calls (COMPSECTION).
constexpr int32_t COMPILE_SECTION_MODEL = 0;
constexpr int32_t COMPILE_SECTION_DATA = 1;
constexpr int32_t COMPILE_SECTION_INIT = 2;
constexpr int32_t COMPILE_SECTION_SETS = 3;

// Tags of operator-stack slots.
constexpr int32_t SLOT_OPERATOR = 0;    // an operator (value < FIRST_FRAME_TOKEN) or a frame token
constexpr int32_t SLOT_SET = 1;         // subscript frame of a set
constexpr int32_t SLOT_ATTRIBUTE = 2;   // subscript frame of an attribute
constexpr int32_t SLOT_ROW_NAME = 3;    // subscript frame of a row name
constexpr int32_t SLOT_WHOLE_ARGS = 4;  // argument context: attribute names stand for the whole attribute
constexpr int32_t SLOT_PROCEDURE = 5;   // argument frame of a procedure

struct OpSlot {
    int32_t value;
    int32_t tag;
};

// One open set loop.
struct LoopLevel {
    int32_t set = 0;
    int32_t names_expected = 0;    // index names still expected
    int32_t getnext_position = 0;  // of the GETNEXT operand word; negated while a condition is open
    int32_t condition_exit = 0;    // position of the condition's exit jump
    int32_t paren_count = 0;       // open parentheses when the loop began
    int32_t bound_names = 0;       // index names bound to outer index variables
    int32_t extra_levels = 0;      // levels created for that binding
    bool split = false;            // runs over the parent sets of its free positions (LOOPOP >= 1)
    std::vector<int32_t> outer_getnexts;  // GETNEXT positions of a split loop's outer levels
    std::vector<int32_t> break_jumps;  // @BREAK jumps to patch at the loop's end
    int32_t token = 0;             // the set-loop function (@SUM( .. @WRITEFOR(, @FOR()
    int32_t first_index = 0;       // its first entry on the index stack
    int32_t first_index_id = 0;    // the index-number counter when it opened (LOOPOP >= 1)
    int32_t names_given = 0;       // index names read in its index list
    bool body_started = false;     // its ':' was read
};

// One open @IFC construct.
struct IfcRecord {
    int32_t phase = 0;          // 1 condition, 2 true branch, 3 after @ELSE
    int32_t paren_count = 0;    // open parentheses when the @IFC began
    int32_t pending_jump = 0;   // operand position to patch at the next @ELSE or ')'
};

struct CompileContext {
    WORKWORD* work;
    PRXTYPE& st;
    // the call's arguments
    int32_t& istate;
    int32_t& errpos;
    int32_t& section;
    int32_t& procno;
    int32_t& insubmodel;
    int32_t outlinemode;
    int32_t& threadsafe;
    int32_t& status;

    int32_t txtend = 0;        // last position of the model text
    int32_t entry_numins = 0;  // NUMINS at entry
    int32_t unary_minus_precedence = 7;

    // the step
    int32_t token = 0;         // token just read
    int32_t prev_state = 0;    // state before the transition
    SymbolValue symbol;        // its value (number, name, text)
    bool first_step = true;
    bool done = false;         // an action ended the call

    // operators, parentheses, constructs
    std::vector<OpSlot> opstack;
    int32_t paren_count = 0;
    int32_t loop_levels = 0;
    LoopLevel loops[MAX_LOOP_LEVELS + 1];  // levels 1..loop_levels
    int32_t open_loops = 0;
    bool loop_header_open = false;         // a set-loop header waits for its ':'
    int32_t open_ifc = 0;
    IfcRecord ifc[MAX_IFC_RECORDS + 1];    // records 1..open_ifc
    bool ifc_condition_open = false;
    int32_t construct_end = -1;            // NUMINS when an @IFC( or @WHILE( last closed

    // the statement
    int32_t row_kind = ROW_KIND_NONE;
    int32_t last_opcode = NO_OPCODE;
    int32_t writefor_end = 0;              // NUMINS after the last @WRITEFOR( loop closed
    int32_t writefor_count = 0;            // and the values each of its passes leaves
    bool statement_begun = false;
    bool construct_flag = false;
    int32_t statement_tokens = 0;          // tokens read since the statement began
    int32_t outline_counter = 1;

    // where the statement stands
    bool in_calc = false;                  // CALC section or procedure body
    int32_t link_calls_open = 0;           // open link-function calls

    // CALC assignments: the targets before '=' (whole attributes, scalars,
    // sets, omitted targets) and a member range's ends
    int32_t assignment_targets = 0;
    int32_t target_kind = 0;               // model-name kind of the last target (0 omitted)
    int32_t target_object = 0;             // its number
    int32_t target_tokens = 0;             // statement_tokens when it was read
    bool after_target_comma = false;       // the last token separated two targets
    bool target_call_closed = false;       // a call that takes the targets was closed
    bool free_text_output = false;         // the statement is the @WRITE of "@TEXT(...) = @WRITE(...)"
    std::string range_first, range_last;   // "S = first .. last;"

    // operands
    bool subscript_frame_open = false;     // a name pushed a subscript frame; '(' must follow
    int32_t last_index_id = 0;             // last fresh index variable number (LOOPOP >= 1)

    // temporary blocks released at the end of the call
    std::vector<BLOCK_HANDLE> temp_blocks;

    CompileContext(WORKWORD* w, PRXTYPE& s, int32_t& is, int32_t& ep, int32_t& sec, int32_t& pn,
                   int32_t& ism, int32_t om, int32_t& ts, int32_t& stat)
        : work(w), st(s), istate(is), errpos(ep), section(sec), procno(pn), insubmodel(ism),
          outlinemode(om), threadsafe(ts), status(stat) {}

    // Ends the call with the status.
    void fail(int32_t s) {
        status = s;
        done = true;
    }
};

// Compiles one unit.
void COMPILE_STATEMENTS(WORKWORD* work, PRXTYPE& st, int32_t& istate, int32_t& errpos,
                        int32_t& section, int32_t& procno, int32_t& insubmodel,
                        int32_t outlinemode, int32_t& threadsafe, int32_t& status);

// ---- helpers for the actions ----

// The characters of the model text; nullptr when there is none.
const char* model_text_address(WORKWORD* work, const PRXTYPE& st);
const char* model_text(const CompileContext& cx);
// Last position of the model text: the start of the line after the last, less 1.
int32_t model_text_end(WORKWORD* work, const PRXTYPE& st);
// Word i of integer block h, and its store (inline: read per data value).
inline int32_t int_word(const CompileContext& cx, BLOCK_HANDLE h, int32_t i) {
    int32_t v = 0;
    GET_INT_ELEMENT(block_addr(cx.work, cx.st, h), i, v);
    return v;
}
inline void put_int_word(CompileContext& cx, BLOCK_HANDLE h, int32_t i, int32_t v) {
    PUT_INT_ELEMENT(block_addr(cx.work, cx.st, h), i, v);
}
// Reads one symbol of the given token code from the model text at MODPTR;
// true when it was there (ERRPOS then marks it). A source-reader fault sets
// the call's status and gives false.
bool read_token(CompileContext& cx, int16_t code, SymbolValue& value);

// Appends an instruction and notes it as the last opcode.
void EMIT(CompileContext& cx, int32_t opcode);
void EMIT(CompileContext& cx, int32_t opcode, int32_t operand);
// Appends LINEMARK and CURLINE when the current line is not recorded yet.
void MARK_LINE(CompileContext& cx);

// Precedence of operator token t (3..18).
int32_t OPERATOR_PRECEDENCE(const CompileContext& cx, int32_t t);
// Opcode of operator token t.
constexpr int32_t OPERATOR_OPCODE(int32_t t) { return t < 5 ? t + 18 : t + 26; }
// Pops and emits the pending operators on top of the stack.
void RELEASE_PENDING_OPERATORS(CompileContext& cx);
// Parentheses at a statement end (or a relation) must match the count at the
// start of the innermost open @IFC or set loop (0 at the outer level); false
// after setting status 2 when they do not.
bool CHECK_STATEMENT_PARENTHESES(CompileContext& cx);
// Closes the statement's row: unless the last opcode is a statement of its
// own, SUB for a constraint and ENDROW with the row kind; a model statement
// without a row kind fails with status 5, a CALC statement without one (a
// bare value) with status 245. (The ')' of an @FOR closes its last body
// statement with it.)
void CLOSE_ROW(CompileContext& cx);
// The statement end of ';' and END: releases the operators, checks the
// parentheses, closes the row and decides whether the call returns.
void STATEMENT_END(CompileContext& cx, bool at_end_keyword);
// The next significant character of SRCBUF, BUFFPTR left unchanged.
char PEEK_SIGNIFICANT(CompileContext& cx);

// Maps the run status of a CALC section to its message and reports it with
// the model line shown.
void REPORT_COMPILE_ERROR(WORKWORD* work, PRXTYPE& st, int32_t code);
// The message REPORT_COMPILE_ERROR gives a run status.
int32_t CALC_RUN_STATUS_MESSAGE(int32_t code);
// The CALC run status whose message is `message` (0 when none has it).
int32_t CALC_RUN_STATUS_FOR_MESSAGE(int32_t message);
