// Stand-in until the model executor exists: the printable text of an
// attribute element for message 70.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Builds "NAME( I1, I2)" of the element into text and returns its length in
// length; 0 when it cannot be built.
void ELEMENT_NAME_TEXT(WORKWORD* work, PRXTYPE& st, int32_t attribute, int32_t set,
                       double element, char* text, int32_t& length);
