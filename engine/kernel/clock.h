// Run clock, interrupt poll, include-file table and small utilities.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

void CLOCK_RESET(PRXTYPE& st);
void CLOCK_START(PRXTYPE& st);
void CLOCK_CLEAR_STOP(PRXTYPE& st);
// Only the first stop after a start or CLOCK_CLEAR_STOP counts; later calls leave the frozen time
// alone.
void CLOCK_STOP(PRXTYPE& st);
double CLOCKGETRUNTIME(PRXTYPE& st);
void CLOCK_HUNDREDTHS(int32_t& hundredths);
void CLOCK_SECONDS(double& seconds);
void TODAY(int32_t& day);
int32_t CHECK_INTERRUPT(PRXTYPE& st);

void INIT_INCLUDE_TABLE(PRXTYPE& st);
// Closes from the innermost file outwards until level is current; level 0 closes them all.
void CLOSE_INCLUDE_LEVELS(PRXTYPE& st, int32_t level);

void COPY_STRING_BLOCK(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE& handle, int32_t& length);
int32_t COMPARE_BLOCK_TEXTS(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE handle, int32_t length);

void FREELIBRARY(PRXTYPE& st);
void NEXT_NONBLANK(const char* text, int32_t length, int32_t& position, int32_t end, char& ch);
int32_t APPEND_TEXT(char* buffer, int32_t length, const char* text, int32_t text_length);
void NUMBERED_NAME(PRXTYPE& st, const char* prefix, int32_t width, int32_t number, char* result);
void GET_INLINE_REAL(PRXTYPE& st, const int32_t* words, double& value);
void PUT_INLINE_REAL(PRXTYPE& st, double value, int32_t* words);
void HEAP_BUILD(int32_t n, int32_t* index, const double* key);
// Needs a heap from HEAP_BUILD. Moves the index with the largest key to place n and restores the
// heap in 1..n-1, so call it next with n - 1.
void HEAP_POP(int32_t n, int32_t* index, const double* key);
