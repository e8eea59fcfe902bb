// The engine item accessor: the front end reads and changes single engine
// values by number (an "engine item", 1..92) instead of knowing the layout
// of PRXTYPE, exchanges the second message text, and fetches the names of
// scalar variables and rows.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Direction 1 sets the item from the argument of its type (real_value or
// int_value); any other direction gets it into that argument. An item that
// does not exist answers -1 / -1.0 for direction 0 and changes nothing for
// other directions.
void LINKTOPRAX(WORKWORD* work, PRXTYPE& st, int32_t direction, int32_t item, double& real_value,
                int32_t& int_value);
// Item 1 only: direction 1 copies text (up to its zero byte, at most 800
// characters) into ERRTXT2; other directions copy the 800 characters of
// ERRTXT2 into text, which must hold 800 characters.
void LINKTOPRAXTEXT(WORKWORD* work, PRXTYPE& st, int32_t direction, int32_t item, char* text,
                    int32_t length);
// Name of scalar variable i (1..NSCLVARS) into buffer (capacity length, not
// terminated); name_length = its length without trailing blanks, 0 when i is
// out of range (the buffer is then untouched).
void GTSCLR(WORKWORD* work, PRXTYPE& st, int32_t i, char* buffer, int32_t length,
            int32_t& name_length);
// Name of named row i (1..NROWNAMES), as GTSCLR.
void GTROWN(WORKWORD* work, PRXTYPE& st, int32_t i, char* buffer, int32_t length,
            int32_t& name_length);
// Name of set i (1..NSETS) and of attribute i (1..NATTRS), as GTSCLR.
void GETSETNAME(WORKWORD* work, PRXTYPE& st, int32_t i, char* buffer, int32_t length,
                int32_t& name_length);
void GTATTR(WORKWORD* work, PRXTYPE& st, int32_t i, char* buffer, int32_t length,
            int32_t& name_length);
