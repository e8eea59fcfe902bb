// Nonsmooth terms of a nonlinear model (@ABS, @SMAX/@MAX, @SMIN/@MIN)
// rewritten before the solvers see them: a smooth local solver handed a kink
// stalls at it or calls a good point infeasible.
// - A term on its convex side (an absolute value or maximum that the row or
//   objective wants small, a minimum it wants large) becomes its epigraph: a
//   new column t with t >= each argument (t <= each for a minimum). Exact,
//   with no integer.
// - A term elsewhere whose arguments have finite bounds (from the column
//   bounds and the bounds the linear rows imply) becomes the exact 0-1
//   formulation the linearization writes for linear models.
// - Anything else is left as it stands, for the nonlinear solvers.
// The new columns and rows come after the model's own; after a solve the
// epigraph columns are set to their terms' values, so that the model's own
// rows and objective read as the model states them.
#pragma once

#include <memory>
#include <vector>

#include "korva_instruction.h"
#include "korva_linearize.h"

namespace korva {

// The arrays KSloadNLPCode takes (one objective at most).
struct NlpCode {
    int constraints = 0, objectives = 0, variables = 0;
    int sense = 1;  // 1 minimize, -1 maximize
    std::vector<char> row_types, variable_types;
    std::vector<int> code;
    std::vector<double> constants;
    std::vector<int> objective_starts, objective_lengths, row_starts, row_lengths;
    std::vector<double> lower, upper, initial;
    bool has_initial = false;
};

class ScratchModel;
// Loads c into a scratch model as code kept as given (no linearization at
// the load); KSloadNLPCode's code.
int load_code_as_given(ScratchModel& scratch, NlpCode& c);

// An epigraph column and the term it stands for: its value is the largest
// (`largest`) or smallest of its arguments' values.
struct EpigraphColumn {
    int column = 0;
    bool largest = true;
    std::vector<Expression> arguments;
};

struct NonsmoothRewrite {
    std::vector<EpigraphColumn> epigraphs;  // in the order they were made (outer terms first)
    int switched_terms = 0;                 // terms written with 0-1 columns
    // A linearized model's epigraph columns (korva_linearize.h), inner terms first.
    std::vector<LinearEpigraph> linear_epigraphs;
    // Every rewritten term (epigraph or 0-1 form) by its arguments (an
    // absolute value's are e and -e; `column` unused): where none is at its
    // kink, a column's reduced cost is the model's own gradient's.
    std::vector<EpigraphColumn> terms;
    // The model as given (a rewritten nonlinear model): the reduced costs
    // of its own columns are read from its rows, not from the rows the
    // rewrite added, which a column at a bound shares with new ones.
    std::shared_ptr<const InstructionModel> original;
    int count() const { return static_cast<int>(epigraphs.size() + linear_epigraphs.size()); }
};

// Rewrites the model's nonsmooth terms; `binaries` allows the 0-1 form, whose
// big Ms come from `implied_lower` and `implied_upper` (the bounds of the
// model's columns that its rows imply; empty: the column bounds). False when
// there was nothing to rewrite (out unspecified). For the global search's
// copy of a model (`for_global_search`) the 0-1 form takes larger arguments.
bool rewrite_nonsmooth(const NlpCode& in, bool binaries, const std::vector<double>& implied_lower,
                       const std::vector<double>& implied_upper, NlpCode& out, NonsmoothRewrite& rewrite,
                       bool for_global_search = false);

// Sets each epigraph column of x to its term's value (inner terms first).
void settle_epigraphs(const NonsmoothRewrite& rewrite, std::vector<double>& x);

// After a solve of a rewritten model: the epigraph columns of every point
// the solve stored set to their terms' values, and the point's rows and
// objective evaluated again.
struct ModelStore;
void settle_nonsmooth_solution(ModelStore& s);

// Under the global solver, which the caller asks for with no linearization:
// a model whose nonsmooth terms the load left as they stand is loaded again
// with them rewritten, as any other solve gets them, into a model of its own
// that the search (or the linear or integer solver it becomes) answers; the
// answer is read back at the model's own columns and rows. False when there
// is nothing to rewrite, or the rewritten model did not load (rc unset).
class Model;
bool solve_global_rewritten(Model& m, pKSmodel handle, ModelStore& s, int* status, int& rc);
// The same for a local solve (global false): the copy, its logical operators
// and comparisons rewritten too, is solved by the linear, integer or local
// solve it becomes. A local solver handed a kink stalls at it (@IF(X #LE#
// 2, 4 - X, X) under no linearization ran ten starts to their iteration
// limits, about a minute, and ended "Feasible" beside the optimum).
bool solve_kinks_rewritten(Model& m, pKSmodel handle, ModelStore& s, int* status, int& rc, bool global);


}  // namespace korva
