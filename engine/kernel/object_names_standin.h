// Stand-ins for the object-name services that ERRMSH uses until the set
// tables and the generated-row names exist (name tables, member positions and
// object names). Each is a weak definition: the real routine, once linked in,
// replaces it.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// The name blocks that messages print names from.
enum class NameBlock : int32_t {
    Sets,        // set names
    Attributes,  // attribute names
    RowNames,    // row names of the model (the row-name block)
    Members,     // set member names
    SosLabels,   // labels of SOS / cardinality sets
    ChanceSets,  // names of chance-constrained sets
};

// Address of the first character of a name block (NAMELEN-wide entries) and
// its entry count; nullptr when the block does not exist.
const void* OBJECT_NAME_BLOCK(WORKWORD* work, PRXTYPE& st, NameBlock which, int32_t& count);

// Printable names of variable k and generated row k: buf receives the name,
// len is the room on entry and the name's length on return (0: no name).
void VARIABLE_NAME(WORKWORD* work, PRXTYPE& st, int32_t k, char* buf, int32_t& len);
void ROW_NAME(WORKWORD* work, PRXTYPE& st, int32_t k, char* buf, int32_t& len);

// Number of the first attribute of set s in the attribute-name block; 0 when
// the set tables do not know the set.
void SET_FIRST_ATTRIBUTE(WORKWORD* work, PRXTYPE& st, int32_t s, int32_t& first);
