// The column-generation bound of a block-structured integer program.
#pragma once

#include "korva_model_store.h"

namespace korva {

// A bound of the optimum (below it when minimising, above when maximising),
// with the objective's constant, from column generation over the model's
// block structure (linking rows, every column in a block); false when the
// model does not fit or no bound was proven.
bool column_generation_bound(const ModelStore& s, double& bound);

}  // namespace korva
