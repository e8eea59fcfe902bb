// Placeholder bodies: replaced by the real implementation.
#include "engine/kernel/clock.h"
#include <cstdlib>

void CLOCK_RESET(PRXTYPE& st) { std::abort(); }

void CLOCK_START(PRXTYPE& st) { std::abort(); }

void CLOCK_CLEAR_STOP(PRXTYPE& st) { std::abort(); }

void CLOCK_STOP(PRXTYPE& st) { std::abort(); }

double CLOCKGETRUNTIME(PRXTYPE& st) { std::abort(); }

void CLOCK_HUNDREDTHS(int32_t& hundredths) { std::abort(); }

void CLOCK_SECONDS(double& seconds) { std::abort(); }

void TODAY(int32_t& day) { std::abort(); }

int32_t CHECK_INTERRUPT(PRXTYPE& st) { std::abort(); }

void INIT_INCLUDE_TABLE(PRXTYPE& st) { std::abort(); }

void CLOSE_INCLUDE_LEVELS(PRXTYPE& st, int32_t level) { std::abort(); }

void COPY_STRING_BLOCK(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE& handle, int32_t& length) { std::abort(); }

int32_t COMPARE_BLOCK_TEXTS(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE handle, int32_t length) { std::abort(); }

void FREELIBRARY(PRXTYPE& st) { std::abort(); }

void NEXT_NONBLANK(const char* text, int32_t length, int32_t& position, int32_t end, char& ch) { std::abort(); }

int32_t APPEND_TEXT(char* buffer, int32_t length, const char* text, int32_t text_length) { std::abort(); }

void NUMBERED_NAME(PRXTYPE& st, const char* prefix, int32_t width, int32_t number, char* result) { std::abort(); }

void GET_INLINE_REAL(PRXTYPE& st, const int32_t* words, double& value) { std::abort(); }

void PUT_INLINE_REAL(PRXTYPE& st, double value, int32_t* words) { std::abort(); }

void HEAP_BUILD(int32_t n, int32_t* index, const double* key) { std::abort(); }

void HEAP_POP(int32_t n, int32_t* index, const double* key) { std::abort(); }
