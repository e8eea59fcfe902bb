// The column order of an imported model file. An import writes the file's
// model as text, and generation numbers variables in the order they first
// appear there (the objective's first), not in the file's order. Integer
// searches depend on the column order, so while the model text is the
// import's (edits aside), generation puts the file's columns first, in the
// file's order (IMPCOLH, NIMPCOLS).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/kernel/prxtype.h"

// Keeps names (the columns' names in the imported text, in the file's order)
// in place of any list before. false, with no list kept, when there is no
// memory for it.
bool KEEP_IMPORTED_COLUMN_ORDER(WORKWORD* work, PRXTYPE& st, const std::vector<std::string>& names);
// Drops the list: the model text is no longer an import's.
void FORGET_IMPORTED_COLUMN_ORDER(PRXTYPE& st);
// The compiled model's scalar variables named in the list, in the list's
// order (each once); empty when there is no list.
std::vector<int32_t> IMPORTED_COLUMN_VARIABLES(WORKWORD* work, PRXTYPE& st);
