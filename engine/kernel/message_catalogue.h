// The numbered message texts that ERRMSH writes, as tables generated from
// engine/kernel/data/messages.txt by tools/gen_messages.py (messages.inc).
// A message is a list of lines; a line has its leading blanks, optional
// conditions and a list of items (literal texts and message arguments).
#pragma once

#include <cstdint>

enum MessageClosing : int8_t {
    CL_NONE,       // the plain close
    CL_POS,        // input-position picture when SHOWERRPOS >= 1
    CL_POS_PLUS,   // a blank line, then the input-position picture when known
    CL_LINE,       // model-line picture
    CL_LINE_POS,   // model line when it may be shown, else as CL_POS
    CL_POS_LINE,   // input position when known, else the model line
    CL_LIB,        // the solver library's text for ERRIA1
    CL_LIB_IF,     // CL_LIB when ERRIA1 >= 1, else nothing
    CL_R,          // R's error text, then as CL_LINE
};

enum MessageItemKind : int8_t {
    IT_LITERAL,
    IT_INT,        // integer right-justified in `width` positions
    IT_TEXT,       // ERRTXT / ERRTXT2, whole or cut by the limit
    IT_REAL,       // 24-position general real form
    IT_G16,        // "%.16g"
    IT_F24,        // magnitude left-justified (REAL_TO_FIELD24)
    IT_SETNAME,
    IT_ATTRNAME,
    IT_RNAME,      // entry of the row-name block
    IT_MEMBER,
    IT_SOSNAME,
    IT_CCPNAME,
    IT_ROWNAME,    // printable name of a generated row
    IT_VARNAME,    // printable name of a variable
    IT_PINF,
    IT_CMDLINE,
    IT_CMDWORD,
    IT_TRUNCNOTE,
};

enum MessageField : int8_t {
    F_NONE,
    F_CONST,
    F_ERRIA1,
    F_ERRIA2,
    F_ERRIA3,
    F_ERRIA4,
    F_ERRRA1,
    F_ERRRA2,
    F_ERRRA3,
    F_ERRTXT,
    F_ERRTXT2,
    F_MODLINES,
    F_TXTWIDTH,
    F_NAMELEN,
    F_INTBIG,
    F_ERRLINE,
};

enum MessageLimit : int8_t {
    LIM_NONE,
    LIM_CONST,           // at most `width` characters
    LIM_TXTWIDTH_MINUS,  // at most TXTWIDTH - `width` characters
    LIM_MIN_ERRIA3,      // at most min(ERRIA3, `width`) characters
};

enum MessageOp : int8_t { OP_EQ, OP_NE, OP_LT, OP_LE, OP_GT, OP_GE, OP_NONBLANK, OP_SET };

struct MessageItem {
    MessageItemKind kind;
    MessageField field;
    int32_t constant;   // value of an F_CONST field
    MessageLimit limit;
    int32_t width;      // field width (IT_INT) or limit value
    const char* text;   // IT_LITERAL
};

// One test of a condition: FIELD op value.
struct MessageTest {
    MessageField field;
    MessageOp op;
    int32_t value;
};

// A condition holds when one of its tests holds.
struct MessageCondition {
    int32_t first_test;
    int32_t test_count;
};

struct MessageLine {
    int32_t indent;
    int32_t first_condition;  // all conditions must hold
    int32_t condition_count;
    int32_t first_item;
    int32_t item_count;       // 0: an empty line
};

struct MessageEntry {
    int32_t code;             // -1: the unexpected-error text, -2: optimizer failure
    const char* name;
    MessageClosing closing;
    bool special;             // ERRMSH builds some lines itself
    int32_t first_line;
    int32_t line_count;
};

// The whole table, in code order, followed by the entries -1 and -2.
const MessageEntry* message_entries(int32_t& count);
// Number of numbered messages (codes 0 to 386 that have a text).
int32_t message_catalogue_size();
// The entry of a code, nullptr when the code has no text of its own.
const MessageEntry* find_message(int32_t code);
const MessageLine& message_line(int32_t index);
const MessageItem& message_item(int32_t index);
const MessageCondition& message_condition(int32_t index);
const MessageTest& message_test(int32_t index);
