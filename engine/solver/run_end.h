// The end of a run that the front end resumes.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Writes the summary, the solution report (unless status 12, 6 or 11) and
// the output operations of the current solution at TERSEO 0.
void ENDRUN(WORKWORD* work, PRXTYPE& st);
