// Long listings (the solution report, the listing of the generated model and
// the like) poll the user interrupt once every LISTING_POLL_EVERY objects. An
// interrupted listing keeps the lines already written and ends with a blank
// line, the line "<...truncated...>", a blank line and message 73.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

constexpr int32_t LISTING_POLL_EVERY = 100;

// The closing lines and message 73 of an interrupted listing.
void LISTING_TRUNCATED(WORKWORD* work, PRXTYPE& st);

// True, after LISTING_TRUNCATED, when the user has asked to stop. Asks the
// front end itself, so that a run-time limit of the solver never cuts a
// listing short.
bool LISTING_INTERRUPTED(WORKWORD* work, PRXTYPE& st);
