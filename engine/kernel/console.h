// Console line input and output: every engine output line goes through
// WRITE_LINE; command lines come in through READ_COMMAND_LINE.
//
// Output units: SCRUNIT (0 after INIT) is the front end's command window, with
// paging every LENPAG lines (MORE prompt; not in batch mode, not while output
// is diverted); AUXUNIT is the front end without a line end; the value 13 of
// SCRUNIT stands for the process's standard output (no paging, no front-end
// calls); any other unit is an open file stream.
//
// Input echo and passwords: in batch mode (BATCH) or with ECHOIN set every
// line read is echoed to SCRUNIT. A caller that is about to read a secret (a
// password for a hidden model or the database) sets st.ECHOSECRET = 1 before
// its PROMPT_LINE / READ_COMMAND_LINE call: the next line read is then echoed
// as the prompt and a fixed mask "********" (the text and its length are never
// shown) and ECHOSECRET is cleared again. A secret that is already on the
// current line needs no read, so the flag must be cleared by the caller when
// no line was read (clear_echo_secret below does it).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/kernel/prxtype.h"

// SCRUNIT value that sends screen output to standard output.
constexpr UNIT STDOUT_SCREEN_UNIT = 13;
// The mask echoed in place of a secret line.
inline constexpr char SECRET_ECHO_MASK[] = "********";

// Bits of PRXTYPE::WRITEFAILING (the guard against a failing file unit).
constexpr int32_t WRITEFAIL_REPORTING = 1;      // message 195 is being written
constexpr int32_t WRITEFAIL_COPY_REPORTED = 2;  // this block's copy already failed
constexpr int32_t WRITEFAIL_IN_COPY = 4;        // ERRMSH writes its second copy

inline void clear_echo_secret(PRXTYPE& st) { st.ECHOSECRET = 0; }

// Writes one output line to unit (SCRUNIT: the front end with paging;
// AUXUNIT: the front end without a line end; else a file stream). The line is
// cut at LINLEN and its trailing blanks dropped, except that a text ended by
// TXTSENTINEL within length and written without a line end (newline 0) keeps
// them, as more text follows on the line; text is not changed. A failed
// file write reports message 195 and the line is lost.
void WRITE_LINE(PRXTYPE& st, UNIT unit, const char* text, int32_t length, int32_t newline);
// The entry without a newline flag: always ends the line.
void WRITE_LINE(PRXTYPE& st, UNIT unit, const char* text, int32_t length);
// The columns a laid-out line may fill so that WRITE_LINE writes it whole:
// the console of the callable API never writes column LINLEN itself, so a
// report laid out to the whole page would lose its last character there.
// Every writer that fills its lines up to the page lays them out to this.
int32_t REPORT_PAGE_WIDTH(const PRXTYPE& st);
// WRITE_LINE of a line that must reach its unit as it is, whatever LINLEN
// (a data line as its items make it, a field wider than the page): the line
// width is raised for the call so that nothing is cut.
void WRITE_WHOLE_LINE(PRXTYPE& st, UNIT unit, const char* text, int32_t length, int32_t newline);
// The same, always ending the line.
void WRITE_WHOLE_LINE(PRXTYPE& st, UNIT unit, const char* text, int32_t length);
// Writes count blank lines.
void WRITE_BLANK_LINES(PRXTYPE& st, UNIT unit, int32_t count);
// " [Error Code:" + code in 5 positions + "]", between blank lines.
void WRITE_ERROR_CODE(PRXTYPE& st, UNIT unit, int32_t code);
// Makes the next word of the line available at position, reading a new line
// when the current one has none. prompt_length counts pairs of characters.
void READ_COMMAND_LINE(PRXTYPE& st, const char* prompt, int32_t prompt_length, char* buffer,
                       int32_t buffer_length, int32_t& position, int32_t& line_length,
                       int32_t command_mode);
// Input lines longer than the text width reach READ_COMMAND_LINE as several
// lines (pieces, INPUT_PIECE_* of text_utils.h), so that no character is lost;
// INPIECE and INPIECELEN tell the caller which piece it got. Model entry
// (command mode 0) joins the pieces into the line as written, and the
// pieces after a comment on a command line are skipped. Message 3 is given
// once for a command line whose rest is read as a line of its own (with the
// first such piece; previous: INPIECE before it), and for a whole line of
// TXTWIDTH - 1 characters or more from a source that may have cut it to its
// room (source_cuts: the front end). text holds length characters of the
// piece as read.
void REPORT_OVERLENGTH_LINE(WORKWORD* work, PRXTYPE& st, const char* text, int32_t length, int32_t piece,
                            int32_t previous, int32_t command_mode, bool source_cuts);
// Message 3 for a line past MAX_INPUT_LINE: it and the rest of its input are
// not read.
void REPORT_ENDLESS_LINE(WORKWORD* work, PRXTYPE& st);
// Message 49 naming the input (a file, or the callable library's line
// source) and its line that holds a zero byte (LINE_HOLDS_NUL, text_utils.h):
// that line and the rest of the input are not read.
void REPORT_NUL_LINE(WORKWORD* work, PRXTYPE& st, std::string_view input, int64_t line);
// A line number as a message argument (an int, clamped): ERRIA2 of messages
// 49 and 56 for a zero-byte line (0 leaves those lines out), ERRIA3 of 49 for
// an overlength @FILE line.
int32_t LINE_NUMBER_ARGUMENT(int64_t line);
// What message 3 says (its ERRIA1).
constexpr int32_t OVERLENGTH_IN_PIECES = 0;
constexpr int32_t OVERLENGTH_ENDLESS = 1;
constexpr int32_t OVERLENGTH_MAY_BE_CUT = 2;
// Message 49's ERRIA4 for a file read that broke off at a line past
// MAX_INPUT_LINE (ERRIA3 the line's number; 0: any other failure).
constexpr int32_t READ_FAILED_OVERLENGTH = 1;
// True when, on a command line that goes on as further pieces, a comment has
// begun (the comment character at the start of a word): the pieces after it
// are part of the comment and are skipped.
bool COMMENT_GOES_ON(const PRXTYPE& st, const char* text, int32_t length);
// Reads the next line in model-entry mode (command mode 0, ARGPROMPT) whole:
// the pieces of a line longer than the text width are joined again, so that
// the line holds the same tokens as written. Trailing blanks are dropped.
void READ_WHOLE_LINE(PRXTYPE& st, std::string& line);
// Appends to line the pieces still to come of the line read last (INPIECE),
// as READ_WHOLE_LINE does, and drops its trailing blanks.
void READ_REST_OF_LINE(PRXTYPE& st, std::string& line);
// READ_COMMAND_LINE on CMDBUF/INPOS/INLEN in command mode.
void PROMPT_LINE(PRXTYPE& st, const char* prompt, int32_t prompt_length);
// Advances INPOS past the current character and blanks; reads a new line when used up.
void NEXT_ARGUMENT(PRXTYPE& st);
// Copies text to copy and upper-cases text (a-z only).
void UPPER_CASE_TEXT(char* text, int32_t length, char* copy);
// First non-blank character, stopping at TXTSENTINEL, CR or LF; blank when none.
void FIRST_NONBLANK_CHAR(const char* text, char& result);

// The console of the engine built for the callable API. Both engine builds
// hold the same kernel; the API build's console layer (engine/apivariant)
// installs these hooks when an API environment is set up. While a hook is
// set, WRITE_LINE, READ_COMMAND_LINE, WRITE_ERROR_CODE, the @WARN message and
// the run-time value question hand their whole work to it and do nothing
// themselves. api_build answers
// IS_API_BUILD for shared engine code that must tell the builds apart.
struct ConsoleHooks {
    bool api_build = false;
    void (*write_line)(PRXTYPE& st, UNIT unit, const char* text, int32_t length,
                       int32_t newline) = nullptr;
    void (*read_line)(PRXTYPE& st, const char* prompt, int32_t prompt_length, char* buffer,
                      int32_t buffer_length, int32_t& position, int32_t& line_length,
                      int32_t command_mode) = nullptr;
    void (*write_error_code)(PRXTYPE& st, UNIT unit, int32_t code) = nullptr;
    // @WARN's message (length characters of text from position start,
    // 1-based); cancel out: 1 stops the run. Stands for the warning dialog.
    void (*warn)(PRXTYPE& st, const char* text, int32_t start, int32_t length,
                 int32_t& cancel) = nullptr;
    // Asks for the value of variable v that waits for input at run time and
    // stores it as the variable's value; status 1 when the user cancelled.
    // Stands for the run-time value dialog.
    void (*read_runtime_value)(WORKWORD* work, PRXTYPE& st, int32_t v, int32_t& status) = nullptr;
};
inline ConsoleHooks console_hooks;
// True (-1) in the engine built for the callable API, else 0.
inline int32_t IS_API_BUILD() { return console_hooks.api_build ? LTRUE : LFALSE; }
