// Placeholder bodies: replaced by the real implementation.
#include "engine/kernel/text_utils.h"
#include <cstdlib>

void UPPER_CHAR(char& out, char in) { std::abort(); }

void NEXT_PRIME(int32_t n, int32_t& p) { std::abort(); }

int32_t TEXT_LENGTH(const char* text) { std::abort(); }

void UPPER_TEXT_COPY(const char* source, char* target, int32_t upper_flag) { std::abort(); }

void COPY_CHARS(int32_t n, const char* source, char* target) { std::abort(); }

void GET_NAME_ENTRY(const void* name_block, int32_t k, char* name /*64*/, int32_t& length) { std::abort(); }

void BLANK_FILL(char* buffer, int32_t& length, int32_t n) { std::abort(); }

void COPY_BLOCK_TEXT(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE handle, int32_t start, char* buffer,
                     int32_t& length) { std::abort(); }

void GET_ADDRESS(const void* item, intptr_t& address) { std::abort(); }

void FORMAT_TRUNCATION_NOTE(int32_t count, double value, char* buffer) { std::abort(); }

void APPEND_INT_TEXT(char* buffer, int32_t value) { std::abort(); }

void APPEND_VERSION_4(char* buffer, int32_t a, int32_t b, int32_t c, int32_t d, const char* date) { std::abort(); }

void APPEND_VERSION_3(char* buffer, int32_t a, int32_t b, int32_t c, const char* date) { std::abort(); }

void FORMAT_REAL_16G(double value, char* buffer) { std::abort(); }

void FORMAT_INT_LEFT(int32_t value, char* buffer, int32_t& length) { std::abort(); }

int32_t GET_ENV_VALUE(const char* name, char* buffer, int32_t n) { std::abort(); }

int32_t FILE_EXISTS(const char* name) { std::abort(); }

char* FULL_PATH(char* target, const char* name, int32_t length) { std::abort(); }

UNIT FILE_OPEN(const char* name, const char* mode) { std::abort(); }

int32_t FILE_CLOSE(UNIT& unit) { std::abort(); }

char* FILE_READ_LINE(char* buffer, int32_t length, UNIT unit) { std::abort(); }

int32_t FILE_AT_END(UNIT unit) { std::abort(); }

int32_t FILE_WRITE_LINE(const char* text, UNIT unit) { std::abort(); }

int32_t FILE_WRITE_TEXT(const char* text, UNIT unit) { std::abort(); }

int32_t COMPARE_TEXT(const char* a, const char* b) { std::abort(); }

int32_t COMPARE_TEXT_NOCASE(const char* a, const char* b) { std::abort(); }

void CONSOLE_PUT_PAIR(char a, char b) { std::abort(); }

void CONSOLE_PUT_STRING(const char* text) { std::abort(); }

int32_t PROGRAM_DIRECTORY(char* buffer, int32_t& length) { std::abort(); }

void LOAD_USER_DLL(intptr_t& module, intptr_t& function) { std::abort(); }

int32_t CALL_USER_FUNCTION(intptr_t function, void* a, void* b, void* c) { std::abort(); }

int32_t FREE_USER_DLL(intptr_t& module) { std::abort(); }

void QSORT_TEXT_INDEX(int32_t n, const char* const* table, int32_t* index) { std::abort(); }

int32_t COMPARE_INDEXED_TEXT(int32_t i, int32_t j, const char* const* table) { std::abort(); }
