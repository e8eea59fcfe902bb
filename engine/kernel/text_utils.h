// Text utilities and the support layer (files, environment, user library,
// sorting). Texts handed to these routines end with TXTSENTINEL (NUL).
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>

#include "engine/kernel/prxtype.h"

// Overwrites n bytes with zeros in a way the compiler keeps, so that a
// secret (a password, hidden model text) does not linger in memory.
void SCRUB_MEMORY(void* p, size_t n);

// A zero-filled heap buffer of bytes that is scrubbed before it is released;
// ok() is false when the allocation failed.
class ScrubbedBuffer {
public:
    explicit ScrubbedBuffer(int64_t size);
    ~ScrubbedBuffer();
    ScrubbedBuffer(const ScrubbedBuffer&) = delete;
    ScrubbedBuffer& operator=(const ScrubbedBuffer&) = delete;
    bool ok() const { return data_ != nullptr; }
    unsigned char* bytes() { return data_; }
    char* chars() { return reinterpret_cast<char*>(data_); }

private:
    unsigned char* data_ = nullptr;
    size_t size_ = 0;
};

void UPPER_CHAR(char& out, char in);
void NEXT_PRIME(int32_t n, int32_t& p);
int32_t TEXT_LENGTH(const char* text);
void UPPER_TEXT_COPY(const char* source, char* target, int32_t upper_flag);
void COPY_CHARS(int32_t n, const char* source, char* target);
void GET_NAME_ENTRY(const void* name_block, int32_t k, char* name /*64*/, int32_t& length);
void BLANK_FILL(char* buffer, int32_t& length, int32_t n);
void COPY_BLOCK_TEXT(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE handle, int32_t start, char* buffer,
                     int32_t& length);

void GET_ADDRESS(const void* item, intptr_t& address);
void FORMAT_TRUNCATION_NOTE(int32_t count, double value, char* buffer);
void APPEND_INT_TEXT(char* buffer, int32_t value);
void APPEND_VERSION_4(char* buffer, int32_t a, int32_t b, int32_t c, int32_t d, const char* date);
void APPEND_VERSION_3(char* buffer, int32_t a, int32_t b, int32_t c, const char* date);
void FORMAT_REAL_16G(double value, char* buffer);
void FORMAT_INT_LEFT(int32_t value, char* buffer, int32_t& length);
int32_t GET_ENV_VALUE(const char* name, char* buffer, int32_t n);
int32_t FILE_EXISTS(const char* name);
char* FULL_PATH(char* target, const char* name, int32_t length);

// The longest input line any reader takes (command files, included and text
// data files, the configuration file, standard input): 4 MiB.
constexpr int64_t MAX_INPUT_LINE = 4L * 1024 * 1024;
// An input line longer than the text width reaches the command reader as
// several lines; these bits tell a piece of such a line from a whole one
// (0). Bit 1 is left free for the callable library's end of its script.
constexpr int32_t INPUT_PIECE_CONTINUES = 2;  // the text goes on from the piece before
constexpr int32_t INPUT_PIECE_GOES_ON = 4;    // another piece of the same line follows
// Length of the next piece of an input line of which rest characters are
// left: all of them when they fit in width; else the characters before the
// last blank (or tab) among the first width + 1, which begins the next piece,
// so that no number or name is cut in two; width when no blank is there.
inline size_t INPUT_PIECE_LENGTH(const char* text, size_t rest, size_t width) {
    if (rest <= width) return rest;
    for (size_t i = width; i >= 1; --i) {
        if (text[i] == ' ' || text[i] == '\t') return i;
    }
    return width;
}

// A zero byte cannot stand in a line of text: the engine hands lines on ended
// by one, so the rest of the line would be lost without a word. Every line
// reader refuses a line that holds one (the file readers below, the callable
// library's script and line source) and reads no further in that input.
inline bool LINE_HOLDS_NUL(const char* text, size_t length) {
    return length > 0 && std::memchr(text, '\0', length) != nullptr;
}

// File streams are UNIT values (a FILE* held as an integer); 0 = none.
// A mode starting with 'w' writes a regular file through a temporary file
// beside it, which replaces the target at FILE_CLOSE; one starting with 'a'
// appends to a regular file in whole lines, each piece under the file's
// lock (open_appending), and fails when another process holds the lock the
// whole wait.
UNIT FILE_OPEN(const char* name, const char* mode);
// The name of a file FILE_OPEN just failed to open as the message about it
// gives it: with the reason when another process held its lock.
std::string FILE_OPEN_FAILED_NAME(const std::string& name);
// Opens the named file for reading as FILE_OPEN(name, "rt") does, and a
// named pipe too: its open waits until the writer has written (or has come
// and gone), asking stop() every tenth of a second; when stop() answers true
// the wait ends with 0 and stopped set.
UNIT FILE_OPEN_READ_WAITING(const char* name, const std::function<bool()>& stop, bool& stopped);
// Writes the named file itself from the first line on (a log that may be
// read while it grows).
UNIT FILE_OPEN_IN_PLACE(const char* name, const char* mode);
// 0 when everything written reached the file (and a replaced file took its
// place); nonzero otherwise. The unit is 0 afterwards either way.
int32_t FILE_CLOSE(UNIT& unit);
// 1 when what is written to the unit will land in the file the other unit
// reads (DIV onto the file TAKE is reading).
int32_t FILE_WRITES_ONTO(UNIT written, UNIT read);
// Closes the unit dropping what was written: a replaced target stays as it was.
void FILE_DISCARD(UNIT& unit);
// Reads one line (LF, CRLF or CR ends it) of at most length-1 characters.
// A line longer than MAX_INPUT_LINE characters (an endless input such as
// /dev/zero) ends the reading: the call that would pass the limit returns
// nullptr, the stream is not at its end, and FILE_LINE_TOO_LONG is 1.
char* FILE_READ_LINE(char* buffer, int32_t length, UNIT unit);
// Reads the next command line of a command file for the command reader. A
// line (LF, CRLF or CR ends it; its trailing blanks and tabs dropped) of at
// most width characters comes whole; a longer one comes as several lines, in
// pieces of width characters and a last shorter one, so that no character is
// lost. The whole line is read before its first piece is handed out: a line
// longer than MAX_INPUT_LINE gives none of its pieces (-1, FILE_LINE_TOO_LONG
// 1). Returns the number of characters put into buffer (no terminator, no
// line end), -1 when nothing more can be read; piece gets INPUT_PIECE_* bits.
int32_t FILE_READ_PIECE(char* buffer, int32_t width, UNIT unit, int32_t& piece);
// Reads one whole line of any length (up to MAX_INPUT_LINE) into line,
// without its line end. False at the end of the file; failed is then set
// when reading broke off for another reason (FILE_LINE_TOO_LONG tells an
// endless line).
bool FILE_READ_WHOLE_LINE(UNIT unit, std::string& line, bool& failed);
int32_t FILE_AT_END(UNIT unit);
// 1 when the next read of the unit would find the end of its file.
int32_t FILE_NOTHING_LEFT(UNIT unit);
int32_t FILE_LINE_TOO_LONG(UNIT unit);
// The number of the line of a stream read by lines (FILE_READ_PIECE,
// FILE_READ_LINE) that held a zero byte (LINE_HOLDS_NUL): the read of that
// line failed as at an error, and the stream gives no further line. 0 none.
int64_t FILE_NUL_LINE(UNIT unit);
// The lines a stream read by lines has handed out so far.
int64_t FILE_LINES_READ(UNIT unit);
int32_t FILE_WRITE_LINE(const char* text, UNIT unit);
int32_t FILE_WRITE_TEXT(const char* text, UNIT unit);
// Sends what is buffered to the file: 0 when it got there.
int32_t FILE_FLUSH(UNIT unit);

int32_t COMPARE_TEXT(const char* a, const char* b);
int32_t COMPARE_TEXT_NOCASE(const char* a, const char* b);
void CONSOLE_PUT_PAIR(char a, char b);
void CONSOLE_PUT_STRING(const char* text);

// Directory of the running program (from /proc/self/exe), with its trailing
// '/', NUL-terminated; the buffer must hold PATH_MAX (4096) characters.
// 1 ok, 0 failure.
int32_t PROGRAM_DIRECTORY(char* buffer, int32_t& length);
// The user function library: USER_LIBRARY_FILE beside the program, exporting
// USER_FUNCTION_EXPORT. Both outputs 0 when there is none.
inline constexpr const char* USER_LIBRARY_FILE = "libmyuser.so";
inline constexpr const char* USER_FUNCTION_EXPORT = "MYUSER";
void LOAD_USER_DLL(intptr_t& module, intptr_t& function);
// The same for the library in the given directory (ending in '/').
void LOAD_USER_DLL_FROM(const char* directory, intptr_t& module, intptr_t& function);
int32_t CALL_USER_FUNCTION(intptr_t function, void* a, void* b, void* c);
// Frees the library (when nonzero) and clears the handle: 1 when it was freed, 0 otherwise.
int32_t FREE_USER_DLL(intptr_t& module);
void QSORT_TEXT_INDEX(int32_t n, const char* const* table, int32_t* index);
int32_t COMPARE_INDEXED_TEXT(int32_t i, int32_t j, const char* const* table);
