// The engine state record's own memory, for the programs that own one.
#pragma once

#include "engine/kernel/prxtype.h"

// A record cleared to zeros, in pages of its own (the system clears a page
// only when it is first touched: most of the record's 1.7 MB never is, where
// a cleared heap block would be written in full at every start); nullptr
// when there is no memory. Freed by DELETE_STATE.
PRXTYPE* NEW_STATE();
void DELETE_STATE(PRXTYPE* state);
