// Model text that the engine writes itself becomes the current model, and
// the current model text is handed to the host as lines ended by CR LF.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Makes the n lines (line_ends: int block, entry i = last character of line
// i; text: character block) the current model. The text block is adopted
// (text becomes 0); line_ends stays the caller's. The new text is sized first
// and the old one released only then, so a failure (status 1) leaves the old
// model in place.
void INSTALL_MODEL_TEXT(WORKWORD* work, PRXTYPE& st, int32_t& line_count, BLOCK_HANDLE& line_ends,
                        BLOCK_HANDLE& text, int32_t& status);
// Bytes GETMODEL writes: characters + 1 per line + the terminating zero.
void GETMODELSIZE(WORKWORD* work, PRXTYPE& st, int32_t& size);
// Copies the model text, each line followed by a line feed, then a zero byte, into
// buffer. Nothing is written beyond buffer_length bytes: a buffer smaller than
// GETMODELSIZE gets an empty text (just the zero byte) when it has room for it.
void GETMODEL(WORKWORD* work, PRXTYPE& st, char* buffer, int32_t buffer_length);
// True (-1) when there is no model text; with report, message 5.
int32_t NO_CURRENT_MODEL(WORKWORD* work, PRXTYPE& st, bool report);
