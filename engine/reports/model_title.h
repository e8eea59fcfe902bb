// The model title: the name given after MODEL at the top of a model, or the
// text of a TITLE statement, kept in a character block for the reports.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Stores text(1..length) as the model title (MODTITLEH, MODTITLELEN),
// replacing an earlier title. status: 0, or the memory manager's nonzero
// status when the block cannot be had (the old title is then dropped).
void STORE_TITLE(WORKWORD* work, PRXTYPE& st, const char* text, int32_t length, int32_t& status);
