// The engine built for the callable API differs from the desktop engine only
// where the desktop engine calls its window program. Here those calls become
// console work: output lines go to standard output or to an open file, command
// lines come from the caller's script (through the callable library's
// GETCALLINPUT) or from TAKE files, questions are asked on the console and
// answered by the next script line, and every error message is handed to the
// caller's error callback (SIGERROR).
//
// Both engine builds hold the same kernel objects: this layer takes effect at
// run time, when the callable library installs it (INSTALL_API_VARIANT) before
// it runs its first script.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// GETCALLINPUT's answers besides the INPUT_PIECE_* bits (text_utils.h).
constexpr int CALLER_INPUT_ENDED = 1;
constexpr int CALLER_LINE_TOO_LONG = 1 | 8;

// The callbacks the callable library hands to the engine. Every callback that
// has a handle gets the address of the state record's APILINK field, through
// which the library finds its environment.
struct ApiHostCallbacks {
    // Next line of the caller's script: at most *length characters (the text
    // width, 800) into buffer, unterminated; *length = characters delivered. A
    // longer line comes as several lines (its trailing blanks dropped first).
    // Returns CALLER_INPUT_ENDED when the script has no further line (then
    // *length is 0), CALLER_LINE_TOO_LONG when its next line is longer than
    // MAX_INPUT_LINE (the script ends there, nothing of that line delivered),
    // else the INPUT_PIECE_* bits of the line delivered (0 for a whole line).
    int (*GETCALLINPUT)(intptr_t* handle, char* buffer, int32_t element_length, int32_t* length);
    // One error message: its number and its text (lines ended by a line feed).
    void (*SIGERROR)(intptr_t* handle, int32_t* code, const char* text);
    // Interrupt poll: *flag = 1 after the caller asked for an interrupt.
    int (*USERINTERRUPT)(intptr_t* handle, int32_t* flag);
    // Keeps the caller's windows alive during long work.
    int (*WINDOZ)();
    // A notice that needs the user's attention (NUL-terminated text).
    int (*SIGBOXF)(const char* text, int32_t length);
    // Model sizes and solve start/end while the engine generates and solves.
    int (*STATUPD)(intptr_t* handle, int32_t* code, double* value);
    // Solver status blocks from the solver library's callbacks (int 5 comes
    // back as the caller's interrupt answer).
    void (*WATSUPGEN)(intptr_t* handle, int32_t* ints, double* doubles);
    void (*NWATSUPC)(intptr_t* handle, int32_t* ints, double* doubles);
    // @POINTER transfers between models and caller memory: 0 done, 1 the
    // position is not registered.
    int (*GETPTRVALS)(intptr_t* handle, int32_t* position, int32_t* count, double* values);
    int (*PUTPTRVALS)(intptr_t* handle, int32_t* position, int32_t* count, const double* values);
    int (*PUTPTRSET)(intptr_t* handle, int32_t* position, int32_t* count, const char* text);
    int (*GETPTRNAMES)(intptr_t* handle, int32_t* position, int32_t* room, int32_t* width,
                       char* names, int32_t* stored, int32_t* found);
};

// Installs the console layer and the callback replacements of the API build
// in the engine: WRITE_LINE, READ_COMMAND_LINE and WRITE_ERROR_CODE delegate
// to the console routines below, the front-end callbacks are answered here.
void INSTALL_API_VARIANT(const ApiHostCallbacks& callbacks);
// Back to the desktop engine's behaviour (tests use it between cases).
void REMOVE_API_VARIANT();
// The callbacks installed (all null when none).
const ApiHostCallbacks& api_host();

// WRITE_LINE of the API build: cuts the line at LINLEN (never writing column
// LINLEN itself) and drops trailing blanks (an all-blank line is one blank);
// appends it to the record buffer while recording; writes it to standard
// output (unit 0) or to the unit's file stream. No paging.
void CONSOLE_WRITE_LINE(PRXTYPE& st, UNIT unit, const char* text, int32_t length,
                        int32_t newline);
// READ_COMMAND_LINE of the API build. Makes the next word of the current line
// available at position, or reads a new line: from the caller's script when
// INSTREAM is AUXUNIT, else from the command file being taken (popped at its
// end). command_mode 1 upper-cases the line in buffer (CMDLINE keeps it as
// read) and skips comment lines. Prompts of two or more pairs are written to
// standard output; the one-pair prompts are not shown.
void CONSOLE_READ_LINE(PRXTYPE& st, const char* prompt, int32_t prompt_length, char* buffer,
                       int32_t buffer_length, int32_t& position, int32_t& line_length,
                       int32_t command_mode);
// The RECORD callback of the API build: on = 0 ends recording and hands the
// recorded text and ERRCODE to SIGERROR; every call restarts the buffer and
// sets the record flag to on.
void SIGNAL_ERROR(PRXTYPE& st, int32_t on);
// The code line of ERRMSH, always written: a blank line, " [Error Code:" with
// the code in five positions and "]", a blank line.
void API_WRITE_ERROR_CODE(PRXTYPE& st, UNIT unit, int32_t code);
// WARN_BOX of the API build: the warning text (length characters of text from
// position start, 1-based) between blank lines on the terminal unit; cancel = 0.
void WARN_LINE(PRXTYPE& st, const char* text, int32_t start, int32_t length, int32_t& cancel);
// The PAUSE wait: an odd count is raised by one; the text is the prompt of
// count / 2 pairs; the next input line is consumed as the answer. Returns 0.
int32_t PAWS_API(PRXTYPE& st, const char* text, int32_t length, int32_t& count);
// The classic-syntax question on the console; -1 for yes, 0 for no.
int32_t ASK_SOLVER_SYNTAX(PRXTYPE& st);
// READ_RUNTIME_VALUE of the API build: variable v (1-based) whose value has
// a magnitude of at least 1e307 waits for input at run time. Asks with the
// variable's name and " ?" (the next word of the command line, or the next
// input line, answers); stores an optionally signed real number. An empty
// answer cancels (status 1); an answer that is not a number is asked again.
void PROMPT_RUNTIME_INPUT(WORKWORD* work, PRXTYPE& st, int32_t v, int32_t& status);
// Phase texts that the desktop program shows in its status bar: written as a
// line to the terminal unit SCRUNIT only (never into a diversion file); an
// empty text writes nothing. SETPANE0LOCK2_API puts one blank before the text.
void KSBPOST_API(PRXTYPE& st, int32_t steps, const char* text, int32_t length);
void SETPANE0LOCK2_API(PRXTYPE& st, const char* text, int32_t length);
// Charts are not made in the API build: message 332, result 0.
int32_t CHARTCREATE_API(PRXTYPE& st, int32_t chart);
