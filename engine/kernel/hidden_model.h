// Hidden (enciphered) model text: reading it back after a hidden entry and
// writing the current model enciphered.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/kernel/prxtype.h"

// Status values of the hidden-model routines.
constexpr int32_t HIDDEN_MODEL_OK = 0;
constexpr int32_t HIDDEN_MODEL_NO_MEMORY = 1;
constexpr int32_t HIDDEN_MODEL_TOO_SHORT = 2;   // WRITE_HIDDEN_MODEL only
constexpr int32_t HIDDEN_MODEL_BAD_FORMAT = 3;  // READ_HIDDEN_MODEL only

// Deciphers the hidden-model lines first_line..MODLINES that an entry just
// stored (header "HMODEL2:") and puts the plain model text in their place;
// returns the model's password (blank padded to 56 characters) and its
// length. The digits "0".."9" and "A".."F" are read, every other character
// is skipped. On status 3 (not a valid message) the model keeps only the
// lines before first_line. MODHIDDEN is left to the caller.
void READ_HIDDEN_MODEL(WORKWORD* work, PRXTYPE& st, int32_t first_line, char* password,
                       int32_t& password_length, int32_t& status);

// Whether hidden-model lines (those after the header "HMODEL2:", without
// the END line) hold a text READ_HIDDEN_MODEL can decipher: HIDDEN_MODEL_OK,
// HIDDEN_MODEL_BAD_FORMAT or HIDDEN_MODEL_NO_MEMORY. Nothing is changed.
int32_t CHECK_HIDDEN_TEXT(const std::vector<std::string>& lines);

// Writes the model enciphered to OUTUNIT: " HMODEL2:", lines of 80 digits
// (the last holds the rest), " END". Status 2 (nothing written) when the
// model text has fewer than 64 characters, 1 when memory runs out.
void WRITE_HIDDEN_MODEL(WORKWORD* work, PRXTYPE& st, const char* password,
                        int32_t password_length, int32_t& status);
