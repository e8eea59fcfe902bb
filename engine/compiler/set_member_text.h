// Printable text of a set member.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Writes the text of member m of set s into text: a primitive member's name,
// or for a derived set the names of its primitive members joined by "," and
// enclosed in parentheses when there are two or more. length: in the room of
// text, out the text's length. extra is set to 0.
void SET_MEMBER_TEXT(WORKWORD* work, PRXTYPE& st, int32_t s, int32_t m, char* text,
                     int32_t& length, int32_t& extra);
