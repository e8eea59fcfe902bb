// The version banner of the VERSION command and the first result summary:
// program, platform, version, build date and the solver library's version.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Builds the banner line into line (NUL-ended, at most room - 1 characters)
// from the solver library's version text.
void VERSION_BANNER_TEXT(const char* library_version, char* line, int32_t room);
// Writes the banner line and two blank lines to OUTUNIT.
void VERSION_BANNER(WORKWORD* work, PRXTYPE& st);
