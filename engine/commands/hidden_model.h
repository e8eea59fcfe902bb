// Hidden (enciphered) model text: reading it back after a hidden entry and
// writing the current model enciphered.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Status values of the hidden-model routines.
constexpr int32_t HIDDEN_MODEL_OK = 0;
constexpr int32_t HIDDEN_MODEL_NO_MEMORY = 1;
constexpr int32_t HIDDEN_MODEL_TOO_SHORT = 2;   // WRITE_HIDDEN_MODEL only
constexpr int32_t HIDDEN_MODEL_BAD_FORMAT = 3;  // READ_HIDDEN_MODEL only
// The feature is not available in this build; already reported to the user.
constexpr int32_t HIDDEN_MODEL_NOT_AVAILABLE = 4;

// Deciphers the hidden-model lines first_line..MODLINES that an entry just
// stored (header "HMODEL2:") and puts the plain model text in their place;
// returns the model's password (blank padded, up to 56 characters) and its
// length.
void READ_HIDDEN_MODEL(WORKWORD* work, PRXTYPE& st, int32_t first_line, char* password,
                       int32_t& password_length, int32_t& status);

// Writes the model enciphered after the header line "HMODEL2:" to OUTUNIT.
void WRITE_HIDDEN_MODEL(WORKWORD* work, PRXTYPE& st, const char* password,
                        int32_t password_length, int32_t& status);
