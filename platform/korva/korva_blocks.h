// Block structures inside the library: the solvers that split a model into
// blocks (korva_blocks.cpp) share these.
#pragma once

#include "korva_internal.h"
#include "korva_model_store.h"

namespace korva {

// Keeps a block structure in the model after checking it (block numbers
// 0 .. blocks - 1); a null column array, or one that leaves every column in
// block 0, makes each column follow its rows.
int store_block_structure(ModelStore& s, int blocks, const int* row_blocks, const int* column_blocks, int type);

// Finds and keeps a block structure by the method of parameter 8016 with at
// most `wanted` blocks (0 or less: any number).
int find_block_structure(Model& model, ModelStore& s, int wanted);

// With parameter 1027 at 2: the model's independent blocks (two or more)
// become its block structure before a solve.
// True when it kept such a structure.
bool note_independent_blocks(Model& model, ModelStore& s);

// Solves a linear (integer false; method as KSoptimize takes it) or
// mixed-integer model whose block structure links no two blocks one part at
// a time, on worker threads (parameter 1048), and puts the parts' answers
// together as the whole model's solution. False, with nothing solved, when
// the structure links blocks or the model has parts the split does not carry
// (ordered, semicontinuous and all-different sets, excluded assignments,
// stages, cones or quadratic terms read from a file); rc receives the code.
bool solve_blocks_apart(Model& m, pKSmodel model, ModelStore& s, bool integer, int method, int* status, int& rc);

}  // namespace korva
