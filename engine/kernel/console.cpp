// Placeholder bodies: replaced by the real implementation.
#include "engine/kernel/console.h"
#include <cstdlib>

void WRITE_LINE(PRXTYPE& st, UNIT unit, const char* text, int32_t length, int32_t newline) { std::abort(); }

void WRITE_LINE(PRXTYPE& st, UNIT unit, const char* text, int32_t length) { std::abort(); }

void WRITE_BLANK_LINES(PRXTYPE& st, UNIT unit, int32_t count) { std::abort(); }

void WRITE_ERROR_CODE(PRXTYPE& st, UNIT unit, int32_t code) { std::abort(); }

void READ_COMMAND_LINE(PRXTYPE& st, const char* prompt, int32_t prompt_length, char* buffer,
                       int32_t buffer_length, int32_t& position, int32_t& line_length,
                       int32_t command_mode) { std::abort(); }

void PROMPT_LINE(PRXTYPE& st, const char* prompt, int32_t prompt_length) { std::abort(); }

void NEXT_ARGUMENT(PRXTYPE& st) { std::abort(); }

void UPPER_CASE_TEXT(char* text, int32_t length, char* copy) { std::abort(); }

void FIRST_NONBLANK_CHAR(const char* text, char& result) { std::abort(); }
