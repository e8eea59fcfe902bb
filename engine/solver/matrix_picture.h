// The matrix picture of the loaded model and the row and column labels it
// shares with the desktop program's graphical picture.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Prints the picture to OUTUNIT: variant 0 in model order, 1 lower-triangular
// first, 2 in `option` blocks (messages 0, 191 or 359 when no order is had).
void MATRIX_PICTURE(WORKWORD* work, PRXTYPE& st, int32_t variant, int32_t option);
// The picture's character for a value: the digit of a whole 1..9, else the
// letter of its magnitude (Z below 1e-6 .. G from 1e6).
char PICTURE_SYMBOL(double value);
// Labels of the columns (which 1) or the rows (other values) of the loaded
// model, blanks removed: text (characters end to end) and ends (the last
// position of each label) are block handles, resized here and left to the
// caller; count and longest are set. status 0, or the failing SETBLK status.
extern "C" void GETNOPT(WORKWORD* work, PRXTYPE* state, const int32_t* which, BLOCK_HANDLE* text,
                        BLOCK_HANDLE* ends, int32_t* count, int32_t* longest, int32_t* status);
