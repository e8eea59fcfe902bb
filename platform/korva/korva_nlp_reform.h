// The 0-1 reformulation of semicontinuous columns and all-different sets for
// the nonlinear integer solver: extra binary columns after the model's own
// and extra linear rows after its own, the same rows the linear integer path
// adds.
#pragma once

#include <vector>

#include "korva_model_store.h"

namespace korva {

struct BinaryExtension {
    int binaries = 0;  // extra 0-1 columns, numbered from the model's column count
    // Column bounds the reformulation sets on the model's own columns
    // (a semicontinuous column ranges over min(0, l) .. u).
    std::vector<std::pair<int, std::pair<double, double>>> bounds;
    struct Row {
        std::vector<int> columns;  // model columns and extra ones
        std::vector<double> values;
        double lower, upper;
    };
    std::vector<Row> rows;
    // Model columns whose integrality the binaries carry (all-different
    // members): continuous for the solver, so that it branches on the binaries.
    std::vector<int> implied_integers;
    int nonzeros() const {
        int count = 0;
        for (const auto& r : rows) count += static_cast<int>(r.columns.size());
        return count;
    }
    bool empty() const { return binaries == 0 && rows.empty(); }
};

// KSERR_NOT_AVAILABLE when a semicontinuous column has no finite upper bound.
int build_binary_extension(const ModelStore& s, BinaryExtension& out);

// How far x is from the conditions themselves: a semicontinuous column at 0
// or within its bounds, the members of an all-different set whole, within
// their range and pairwise different (a clash counts 1).
double extension_violation(const ModelStore& s, const std::vector<double>& x);

}  // namespace korva
