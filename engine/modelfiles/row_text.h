// Row text writers: one row of the generated model printed as a statement of
// the modeling language ("[R1] 2 * X - Y >= - 3;"), and the small line and
// name routines the formulation report and the equivalent model share.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Statuses of WRITE_ROW_TEXT.
constexpr int32_t ROWTEXT_DONE = 0;
constexpr int32_t ROWTEXT_NO_BLOCK = 1;
constexpr int32_t ROWTEXT_LIBRARY = 2;      // ERRIA1 the code (ERRTXT the function for linear rows)
constexpr int32_t ROWTEXT_NO_HEAP = 3;
constexpr int32_t ROWTEXT_UNWRITABLE = 4;   // ERRIA1 the instruction word
constexpr int32_t ROWTEXT_STACK_FULL = 5;

// Writes generated row `row` (1 = the objective when there is one; library
// constraint i is row i + 2) to OUTUNIT; rows outside 1..SMROWS do nothing.
void WRITE_ROW_TEXT(WORKWORD* work, PRXTYPE& st, int32_t row, int32_t& status);
void WRITE_NONLINEAR_ROW_TEXT(WORKWORD* work, PRXTYPE& st, int32_t scalar_row, int32_t& status);
void WRITE_LINEAR_ROW_TEXT(WORKWORD* work, PRXTYPE& st, int32_t row, int32_t& status);

// Writes a heap text in wrapped lines after " [name]" (no name: just the blank).
void WRITE_WRAPPED_TEXT(PRXTYPE& st, const char* name, int32_t name_length, intptr_t text, int32_t text_length);
// Appends gap blanks and the token after position (1-based, the last used
// column) of an 800-character line, writing the line first when it would
// reach LINLEN.
void ADD_TOKEN_TO_LINE(PRXTYPE& st, char* line, int32_t& position, int32_t gap, const char* token,
                       int32_t token_length);
// The next word of a text after position (0-based count of characters
// consumed): its leading blanks, its characters and the blank that ends it.
void NEXT_TEXT_WORD(const char* text, int32_t text_length, int32_t& position, char* word, int32_t& word_length);
// The legal form of source(1..length): "_" before a leading digit, A-Z and
// 0-9 kept, blanks and ")" dropped, anything else "_". destination holds
// length + 1 characters; length becomes the destination's length.
void MAKE_LEGAL_NAME(const char* source, char* destination, int32_t& length);
// The model row of library row k (counted from 0), or the generated position
// when it lies past the model's rows.
int32_t MODEL_ROW_OF_SOLVER_ROW(WORKWORD* work, int32_t k, PRXTYPE& st);
// The six comment lines warning that fixed variables were substituted out.
void WRITE_FIXED_VAR_WARNING(WORKWORD* work, PRXTYPE& st);

// Helpers shared by the model-file writers: the legal model name of a
// variable and of a model row.
int32_t LEGAL_VARIABLE_NAME(WORKWORD* work, PRXTYPE& st, int32_t variable, char* out);
int32_t LEGAL_ROW_NAME(WORKWORD* work, PRXTYPE& st, int32_t model_row, char* out);
// The model variable of a generated column counted from 0.
int32_t VARIABLE_OF_COLUMN(WORKWORD* work, PRXTYPE& st, int32_t column);
