// What the instruction-code loader, the read-back and the QP and NLP solvers
// of the korva library share. Not part of the public interface (korva.h).
#pragma once

#include "korva_lp_support.h"

namespace korva {

// Callback location of the nonlinear solvers (KS_CALLBACK).
constexpr int kLocationNonlinear = 4;

// Information items beyond those of korva_model_store.h.
namespace item {
constexpr int QUADRATIC_TERMS = 11016;  // int: quadratic terms of the loaded model
constexpr int NLP_ITERATIONS = 11211;   // int: iterations of the nonlinear solver
constexpr int MODEL_TYPE = 12956;       // int: the library's model type (kModelType*)
}  // namespace item

struct InstructionModel;
struct EvalContext;
// True when a row (-1 the objective) is part of the nonlinear structure (KSgetNLPData): a row
// with a general nonlinear term, or a quadratic row of a model that also has
// general nonlinear rows. The quadratic rows of a quadratic model are given
// as quadratic terms (KSgetQCData) instead.
bool nonlinear_structure(const InstructionModel& im, int row);

// Counts of the nonlinear structure (KSgetDimensions).
struct NonlinearCounts {
    int constraint_nonzeros = 0;  // (row, column) pairs of the nonlinear structure
    int objective_nonzeros = 0;   // columns of the objective's nonlinear structure
    int constraints = 0;          // rows of the nonlinear structure
    int variables = 0;            // columns of the nonlinear structure anywhere
    int quadratic_terms = 0;      // quadratic terms of a quadratic model (0 for a general nonlinear one)
};
NonlinearCounts nonlinear_counts(const ModelStore& s);

// The quadratic terms of the model (KSgetQCData): those read from a file, or
// those of a quadratic model loaded as instruction code.
std::vector<ModelStore::QuadraticTerm> quadratic_terms_of(const ModelStore& s);

// The start value of column j: the one given, else 0, moved inside its bounds.
double start_value(const ModelStore& s, int j);

// The nonlinear solvers move a column that neither the objective nor any
// row or set uses to wherever their steps take it: such a continuous column
// is set to its start value in the solution, as a linear solve leaves it.
void settle_unused_columns(ModelStore& s);

// What evaluating the model's rows needs: its handle and user function.
EvalContext context_of(Model& m, pKSmodel handle);

// The reduced costs of a model loaded as instruction code at the point x,
// for row duals in the sense of the objective: the objective's gradient less
// each row's gradient times its dual, over the model's own rows and columns.
// Rows and an objective of kind Linear are read from the store's matrix, the
// others from their tapes; s may be the linear program of a linearized model
// (whose rewritten rows stand in the matrix in their linear form).
std::vector<double> model_reduced_costs(const ModelStore& s, const InstructionModel& im, const std::vector<double>& x,
                                        const std::vector<double>& duals, const EvalContext& context);
// The same for a model whose nonsmooth terms were rewritten at load
// (korva_nonsmooth.h): its own columns' reduced costs from the model as
// given, whose rows' duals are the first of `duals` (a column at a bound
// shares the rows the rewrite added with new columns, and their duals
// there are not its own). d keeps the other columns'.
void own_reduced_costs(const ModelStore& s, const std::vector<double>& x, const std::vector<double>& duals,
                       const EvalContext& context, std::vector<double>& d);

// The model type: kModelTypeLP, kModelTypeMILP, kModelTypeQP, ... (korva_instruction.h).
int model_type(const ModelStore& s);

// True when the store holds quadratic or nonlinear rows (loaded as instruction code).
bool is_nonlinear_model(const ModelStore& s);

// True when the value of row `row` (-1: the objective) without its linear
// terms stays within finite limits over the columns' whole ranges (by
// interval arithmetic over its code, the columns that appear in it only
// linearly held at 0): 0.01 * @COS( Y) does, X * Y without bounds does not.
bool nonlinear_part_bounded(const ModelStore& s, int row);

// Solves a quadratic or nonlinear model without its integrality: a convex
// quadratic objective over linear rows on CLP when that is safe, else Ipopt.
// Fills s.solution as an LP solve does; returns 0 or a KSERR_* code.
// With parameter 2521 above 1 that many solves from the given start and from
// points sampled over the bounds (korva_multistart.cpp), the best one kept.
int solve_continuous_nonlinear(Model& m, pKSmodel handle, ModelStore& s, int* status);
// One solve from the given start.
int solve_continuous_once(Model& m, pKSmodel handle, ModelStore& s, int* status);

// The duals and reduced costs at the point x of a model whose discrete
// choices `fixed` has settled (integer columns fixed, semicontinuous columns
// within their range): its continuous solve from x, taken when it stays at x
// or ends at another point of the same objective. Into fixed.solution's
// duals and reduced_costs; false when the solve gives none that hold at x.
// The objective and row activities of x come in fixed.solution's
// mip_objective and mip_activity.
bool duals_at_point(pKSmodel model, ModelStore& fixed, const std::vector<double>& x);

// A quadratic or nonlinear model with integer columns, on Bonmin.
int solve_mixed_integer_nonlinear(Model& m, pKSmodel handle, ModelStore& s, int* status);
int solve_mixed_integer_once(Model& m, pKSmodel handle, ModelStore& s, int* status);

// The global search of KSsolveGOP, keeping the assignments that K-best has
// excluded so far (korva_global.cpp).
int solve_global(pKSmodel model, int* status);

// A model whose objective is written through a defining row (MIN = F;
// F = g(x);) solved by `solve` in a copy with the objective written out
// (korva_definition.cpp), so that a search judges the objective by its own
// size; the answer, with F and its row's dual, in s. False (rc unset) where
// the model has no such row or F cannot be written out.
bool solve_through_definition(Model& m, pKSmodel handle, ModelStore& s, int* status, int& rc,
                              int (*solve)(Model&, pKSmodel, ModelStore&, int*));

// After a local solve of the model as written: F set from its defining row
// at the answer's point (the row met exactly, the objective the row's value
// there), where F is free and stands in that row alone.
void settle_defined_objective(Model& m, pKSmodel handle, ModelStore& s);

}  // namespace korva
