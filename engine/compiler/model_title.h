// The model title: the name given after MODEL at the top of a model, or the
// text of a TITLE statement, kept in a character block for the reports.
#pragma once

#include <cstdint>
#include <string>

#include "engine/kernel/prxtype.h"

// Stores text(1..length) as the model title (MODTITLEH, MODTITLELEN),
// replacing an earlier title. status: 0, or the memory manager's nonzero
// status when the block cannot be had (the old title is then dropped).
void STORE_TITLE(WORKWORD* work, PRXTYPE& st, const char* text, int32_t length, int32_t& status);

// Copies the title into buffer(1..MODTITLELEN) and returns MODTITLELEN + 1
// (1 when there is no title). The buffer must hold the title.
int32_t GETTITLE(WORKWORD* work, PRXTYPE& st, char* buffer, int32_t buffer_char_len);

// The title as a string; empty when there is none.
std::string MODEL_TITLE_TEXT(WORKWORD* work, PRXTYPE& st);

// Title line forms: the head of a solution report, and the TITLE statement
// of a generated model text.
constexpr int32_t TITLE_FORM_REPORT = 1;
constexpr int32_t TITLE_FORM_STATEMENT = 3;
// Writes the title line to the unit; nothing when there is no title.
void PRINT_TITLE(WORKWORD* work, PRXTYPE& st, UNIT unit, int32_t form);

// Copies the characters of a character block from source_pos + 1 onward,
// up to and including the text terminator, onto the end of an integer block
// (one character code per element): target_len counts the elements, and the
// block grows by 256 elements whenever the length reaches target_cap. status
// 0, or the memory manager's status when the target could not grow (the
// characters stored so far stay).
void APPEND_UNTIL_END(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE source, int32_t& source_pos, BLOCK_HANDLE& target,
                      int32_t& target_len, int32_t& target_cap, int32_t& status);
