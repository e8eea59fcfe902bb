// The model outline of the model browser: entries with a kind (the kinds of
// the object view), a tree level, the model source line they stand for and a
// name. The compiler fills it in outline mode; the browser reads it through
// GETOUTLOBJCOUNT and GETOUTLOBJ after a run. It is emptied whenever the
// model tables are reset or released.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Appends text(1..length) to the name of the last entry; status 0, or 1
// (nothing appended) without room. Appending with no entry stops the run.
void ADDOBJTOOUTLINE(WORKWORD* work, PRXTYPE& st, const char* text, int32_t length, int32_t& status);
// Sizes the blocks to the entries present.
void INIT_OUTLINE(WORKWORD* work, PRXTYPE& st);
// Empties the outline and releases its blocks.
void DELETEOUTLINE(WORKWORD* work, PRXTYPE& st);

extern "C" {
// The number of entries.
int32_t GETOUTLOBJCOUNT(PRXTYPE* st);
// Kind, level, source line and name (at most 255 characters and a zero byte;
// text holds 256) of entry i; -1, -1, -1 and an empty name for i outside
// 1..count. text_len is not used.
void GETOUTLOBJ(WORKWORD* work, PRXTYPE* st, const int32_t* i, int32_t* kind, int32_t* level, int32_t* line,
                char* text, int32_t text_len);
// Empties the outline.
void DELETEOUTLINE(WORKWORD* work, PRXTYPE* st);
}
