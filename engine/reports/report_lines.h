// The lines of the solution report and the name patterns that narrow it: the
// variable line with its column header, the row line with its header, the
// pattern tests, and small text routines that other reports share.
#pragma once

#include <cstdint>

#include "engine/executor/solution_fetchers.h"
#include "engine/kernel/console.h"
#include "engine/kernel/prxtype.h"

// Width of a report line buffer handed to WRITE_LINE.
constexpr int32_t REPORT_LINE_LEN = 800;

// Moves text(1..len) up to its last non-blank to the right end; blank-fills
// the left. An all-blank text is left as it is.
void RIGHT_JUSTIFY(char* text, int32_t len);
// Moves the text from its first non-blank to the start, blank-fills the rest
// and sets len to the last non-blank; an all-blank text and len stay.
void LEFT_JUSTIFY(char* text, int32_t& len);
// Blanks each "E+00" that begins at positions 1..limit-3 of line(1..line_len).
void BLANK_ZERO_EXPONENTS(char* line, int32_t line_len, int32_t limit);

// True (-1) when the word matches the name: "*" stands for one or more
// characters, case is ignored, and a word without "*" also matches the
// name followed by its index list ("X" matches X and X( A), not XY).
void MATCH_NAME_WORD(const char* word, const char* name, int32_t word_len, int32_t name_len, int32_t& result);
// True when pattern_len is 0, false when it is below 0, else true when any
// blank-separated word of the pattern matches the name.
void MATCH_NAME_PATTERN(const char* pattern, const char* name, int32_t pattern_len, int32_t name_len,
                        int32_t& result);
// True when some blank-separated word of the pattern holds two "*".
bool PATTERN_HAS_DOUBLE_WILDCARD(const char* pattern, int32_t pattern_len);

// A report number field of width W: the kernel's general real form with
// PRECIS digits (0 for magnitudes not above CUTOFF), right-justified; a
// number without exponent is moved so that it ends four columns before the
// field's end, where the column headings and an exponent form's last
// mantissa digit end. The field is left blank when the number cannot be
// written. With snap false the value is written as it is.
void REPORT_NUMBER_FIELD(PRXTYPE& st, double value, char* field, int32_t width, bool snap = true);

// Widths of the solution report: the name column (0 or more) and the number field.
int32_t SOLUTION_NAME_WIDTH(const PRXTYPE& st, bool two_numbers);
inline int32_t SOLUTION_NUMBER_WIDTH(const PRXTYPE& st) { return st.PRECIS + 13; }

// One variable of the solution report: applies the pattern and the NONZ
// rule, writes the column header once (header_done) and the line. dual_flag
// is the caller's dual flag (DUALCO or 0); title/title_len replace the column
// title "Variable" when title_len > 0; print false writes nothing. Every
// value that passes the pattern and the NONZ rule goes to the host's RECVAR
// (with scenario above 0 named NAME[scenario], when that fits TXTWIDTH).
void VARIABLE_SECTION(WORKWORD* work, PRXTYPE& st, int32_t var, int32_t dual_flag, const char* pattern,
                      int32_t pattern_len, int32_t& header_done, int32_t show_names, const char* title,
                      int32_t title_len, int32_t scenario, int32_t all, int32_t print);

// The row section's column header (preceded by a blank line) and one row
// line, whose slack and dual also go to the host's RECVAR. The dual comes
// judged against its row's scale (GET_ROW_SOLUTION) and is written as it is.
void WRITE_ROW_HEADER(PRXTYPE& st, bool duals);
void WRITE_ROW_LINE(WORKWORD* work, PRXTYPE& st, int32_t row, double slack, double dual, bool duals,
                    bool show_names, const char* name, int32_t name_len);
