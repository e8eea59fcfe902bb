// Inside the korva library: linearization of a model loaded as instruction
// code. When the caller asks for it (parameter kParamLinearization), the
// nonsmooth and logical operators of the rows (@ABS, @MAX and @MIN, products
// with a 0-1 factor; @IF, comparisons, AND, OR and NOT) are written as
// linear rows over new columns, some of them binary, with big-M bounds. A
// model whose every row becomes linear so is loaded as the mixed-integer
// linear program that results and solved to a proven optimum by the integer
// solver; a model with any other nonlinear term is loaded as it stands.
// Not part of the public interface (korva.h).
#pragma once

#include <utility>
#include <vector>

#include "korva_model_store.h"

namespace korva {

struct InstructionModel;
struct EvalContext;

// Model parameters: the degree (0 automatic, 1 none, 2 the nonsmooth
// operators, 3 those and the logical ones), the big M that bounds every
// linearized quantity without finite bounds of its own, and the gap that
// separates true from false in a comparison. A model on which the degree
// was never set is not linearized.
constexpr int kParamLinearization = 2514;
constexpr int kParamLinearizationBigM = 5338;
constexpr int kParamLinearizationDelta = 5339;
constexpr int kLinearizeNone = 1;
constexpr int kLinearizeMath = 2;
constexpr int kLinearizeLogic = 3;

struct LinearizeOptions {
    int degree = kLinearizeNone;  // 0 (automatic) takes the logical operators too
    double big_m = 1e5;
    double delta = 1e-6;
};

// A quantity that the linearization held within the big M for want of a
// bound of its own: constant + sum(coefficient * column) <= limit (upper) or
// >= limit. An answer with such a quantity at its limit may have been cut
// off by it, so it is not proven optimal.
struct BigMLimit {
    std::vector<std::pair<int, double>> terms;
    double constant = 0.0, limit = 0.0;
    bool upper = true;
};
struct BigMLimits {
    std::vector<BigMLimit> limits;
};

// One linear row: lower <= sum(coefficient * column) <= upper.
struct LinearRow {
    std::vector<std::pair<int, double>> terms;  // by column, each once
    double lower = 0.0, upper = 0.0;
};

// A column that stands for a term on its convex side (an absolute value or
// maximum the row wants small, a minimum it wants large), bounded by the
// term's arguments alone: after a solve it is set to the term's value
// (the largest argument, or the smallest).
struct LinearEpigraph {
    int column = 0;
    bool largest = true;
    std::vector<LinearForm> arguments;
};

// The model's rows rewritten. Columns and rows are appended after the
// model's own, so its columns and rows keep their numbers.
struct Linearization {
    std::vector<int> rewritten;            // the model's rows that were not linear, ascending
    std::vector<LinearRow> rewritten_rows; // their linear form, in that order
    bool objective_rewritten = false;
    std::vector<std::pair<int, double>> objective_terms;
    double objective_constant = 0.0;
    std::vector<double> column_lower, column_upper;  // the new columns
    std::vector<char> column_types;                  // 'C' or 'B'
    std::vector<LinearRow> added_rows;
    std::vector<LinearEpigraph> epigraphs;  // in the order they were made (inner terms first)
    BigMLimits limits;
    int integers() const;
};

// Rewrites the rows that are not linear (the objective too) when every one
// of them is built from linear terms and operators the degree takes. lower
// and upper are the model's column bounds. False (out unspecified) when the
// model has nothing to rewrite or holds a term that cannot be rewritten.
bool linearize_model(const InstructionModel& im, const std::vector<double>& lower, const std::vector<double>& upper,
                     const LinearizeOptions& options, const EvalContext& context, Linearization& out);

// After an integer solve of a linearized model with big-M limits: an
// optimal answer that reaches one is reported as feasible only, with no
// bound (the big M is no bound of the model), and no feasible answer as
// locally infeasible (status and solution).
struct ModelStore;
void check_big_m_limits(ModelStore& s, int* status);

}  // namespace korva
