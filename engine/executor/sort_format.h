// Sorting of set members by keys (@SORT, @RANK) and the C-style formatting
// of one value (@FORMAT): the permutation routines, the check of a format
// template, and the formatters of a number and a text.
#pragma once

#include <cstdint>
#include <string>

// Sorts the row numbers 1..n by rows of k real keys (row r at
// keys[k * (r - 1)] .. keys[k * r - 1]), columns compared left to right,
// ascending; order[0..n-1] receives the row numbers as reals. Returns 1, or
// 0 (order untouched) when memory runs out.
int32_t SORT_INDEX_REAL(int32_t n, int32_t k, const double* keys, double* order);
// The same over n * k NUL-terminated texts packed one after another, row by
// row and key by key, compared byte by byte as unsigned characters.
int32_t SORT_INDEX_TEXT(int32_t n, int32_t k, const char* texts, double* order);

// Writes x with the checked format into buffer (negative zero as zero);
// returns the number of characters written.
int32_t FORMAT_REAL_C(char* buffer, const char* format, double x);
// Writes the text with the checked format into buffer.
int32_t FORMAT_TEXT_C(char* buffer, const char* format, const char* text);

// The whole @FORMAT step after the operands are chosen: builds the C format
// from the model's template (its first 32 characters; leading blanks before a
// '%' skipped; a '%' put in front), checks it with CHECK_FORMAT_SPEC (only
// its accepted forms reach the C formatter) and formats the number (numeric
// true) or the text. False, with result empty, when the template is refused.
bool FORMAT_WITH_TEMPLATE(const char* templ, int32_t templ_length, bool numeric, double number,
                          const char* text, std::string& result);
