// Inside the korva library: models loaded as scalar instruction code.
//
// Each row (and the objective) is a postfix program over the opcodes of
// scalar_opcodes.h. It is compiled once into an expression tape (operands
// before their operator), which is evaluated forward and differentiated in
// reverse mode for exact gradients. The loader also splits every row into its
// linear part, its quadratic terms and a general nonlinear remainder, so a
// linear model reaches CLP or CBC as a sparse matrix and a quadratic one
// reaches the QP path. Not part of the public interface (korva.h).
#pragma once

#include <cmath>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include "platform/hugepages/huge_pages.h"
#include "korva_internal.h"

namespace korva {

// What an opcode needs beyond its arguments: the model's user function.
struct EvalContext {
    pKSmodel handle = nullptr;
    Registration<KS_USERCALC> usercalc;
};

// True when the library evaluates the opcode (its value and its partials).
bool opcode_evaluable(int opcode);

// Applies one opcode to its n arguments (in program order, the last one was on
// top). value receives the result; partials, when not null, the n partial
// derivatives. Returns 0, KSERR_NUMERIC_ERROR (an argument outside the
// function's domain, or a derivative that is infinite there), or
// KSERR_NOT_AVAILABLE (an opcode the library does not evaluate, or USER
// without a registered user function).
int apply_opcode(int opcode, const double* args, int n, double& value, double* partials, const EvalContext* context);

// The second partial derivatives of one opcode (n x n, row by row, symmetric):
// exact for the arithmetic operators, powers, exp, ln, sqrt, sin and cos;
// central differences of the exact first partials for the rest.
int apply_opcode_second(int opcode, const double* args, int n, double* second, const EvalContext* context);

// One row compiled: nodes in evaluation order; a node's arguments are earlier nodes.
struct Expression {
    struct Node {
        int opcode = 0;      // KSOP_PUSHNUM (value), KSOP_PUSHVAR (column) or an operator
        int first_arg = 0;   // into args
        int arg_count = 0;
        double value = 0.0;  // of a constant
        int column = -1;     // of a variable
    };
    std::vector<Node> nodes;
    std::vector<int> args;
    std::vector<int> columns;  // the distinct columns the row uses, ascending

    // Value at x (all columns of the model).
    int evaluate(const double* x, double& value, const EvalContext* context) const;
    // Value and gradient at x; gradient[k] is the partial derivative for columns[k].
    int gradient(const double* x, double& value, std::vector<double>& gradient, const EvalContext* context) const;
    // The size of the terms the value sums at x: through sums, differences
    // and negations the sizes of their arguments added, any other node its
    // own magnitude. A value that cancels large terms (Y - 2 * X at 1E10)
    // is known only to a share of that size.
    int term_size(const double* x, double& size, const EvalContext* context) const;
    // The Hessian over the given columns (ascending, a subset of columns; the
    // row is linear in the others): k x k, row by row, by forward-over-reverse
    // sweeps, one per column.
    int hessian(const double* x, const std::vector<int>& over, std::vector<double>& hessian,
                const EvalContext* context) const;
};

// Compiles the words of one row. Marker pairs are skipped. Returns 0,
// KSERR_INDEX_OUT_OF_RANGE (an operand outside the constants or columns, a
// missing operand word, or words that do not leave exactly one value),
// KSERR_INVALID_ARGUMENT (a word that is no opcode) or KSERR_NOT_AVAILABLE
// (an opcode the library does not evaluate, random variables, a cone row).
int compile_expression(const int* words, int count, const std::vector<double>& constants, int columns,
                       Expression& out);

// The row split into parts: value = constant + linear + quadratic + nonlinear.
// The largest magnitude of a number in a row: the engine reads a larger
// number as this one (and warns of it), and a constant or coefficient that
// a row's operations on numbers make larger is truncated to it the same way.
// A result that is not a finite number is undefined (RowAnalysis::undefined).
constexpr double kLargestNumber = 1e307;
inline double truncate_large(double v) {
    return std::isfinite(v) && std::fabs(v) > kLargestNumber ? std::copysign(kLargestNumber, v) : v;
}

struct RowAnalysis {
    enum Kind { Linear = 0, Quadratic = 1, Nonlinear = 2 };
    Kind kind = Linear;
    double constant = 0.0;
    std::map<int, double> linear;                   // column -> coefficient
    std::map<std::pair<int, int>, double> quadratic;  // (i <= j) -> coefficient of x_i * x_j
    std::vector<int> nonlinear_columns;             // columns in quadratic or nonlinear terms, ascending
    // A part of the row has no value at any point: an operation on constants
    // that is undefined (a division by zero, the logarithm of a negative
    // number, ...) or a division by a constant zero.
    bool undefined = false;
};

// Splits a compiled row. In a row with a general nonlinear term the quadratic
// terms count as nonlinear (quadratic stays empty).
RowAnalysis analyse_expression(const Expression& e, const EvalContext* context);

// A linear row read straight from its words in one pass, without a tape: its
// constant and its coefficients, one per column, ascending, zeros dropped;
// exactly what compile_expression and analyse_expression give a linear row.
// False (terms and constant unspecified) for anything else: a nonlinear or
// quadratic row, random parameters or the user function, words that do not
// compile. Those take the tape.
bool read_linear_row(const int* words, int count, const std::vector<double>& constants, int columns,
                     std::vector<std::pair<int, double>>& terms, double& constant);
// The same for a long row on up to `threads` threads, each reading a stretch
// of at least `stretch_words` words (cut where one value is on the stack):
// the stretches' terms are joined in order and their constants added in the
// order one pass adds them, so the result is read_linear_row's to the bit.
// A row whose stretches cannot be read apart is read in one pass.
bool read_long_linear_row(const int* words, int count, const std::vector<double>& constants, int columns,
                          int threads, std::vector<std::pair<int, double>>& terms, double& constant,
                          int stretch_words = 1 << 16);

// Everything KSloadNLPCode received, compiled and analysed.
// True when constraint i is a second-order cone over columns bounded below by
// 0 where the cone needs it: sum a_k x_k^2 - b h^2 <= 0 (a_k, b > 0, h >= 0),
// or its rotated form sum a_k x_k^2 - c p q <= 0 (c > 0, p, q >= 0), with no
// linear part and no constant ('G' rows with the signs turned).
struct ModelStore;
bool second_order_cone_row(const ModelStore& s, int i);
// A model whose quadratic rows are cones or convex and whose objective is
// linear or convex quadratic.
bool is_cone_model(const ModelStore& s);

// A vector for large buffers filled once: big ones in huge pages where the
// system grants them (see hugepages::Allocator), and a resize leaves the new
// elements unwritten, so that a copy into it can be made on several threads,
// each writing (and so taking the fresh pages of) its own share.
template <class T>
struct UnwrittenAllocator : hugepages::Allocator<T> {
    template <class U>
    struct rebind {
        using other = UnwrittenAllocator<U>;
    };
    UnwrittenAllocator() = default;
    template <class U>
    UnwrittenAllocator(const UnwrittenAllocator<U>&) noexcept {}
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        if constexpr (sizeof...(Args) == 0)
            ::new (static_cast<void*>(p)) U;
        else
            ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};
template <class T>
using UnwrittenVector = std::vector<T, UnwrittenAllocator<T>>;

// A row compiled and split.
struct CompiledRow {
    Expression tape;
    RowAnalysis parts;
};

struct InstructionModel {
    InstructionModel() = default;
    InstructionModel(const InstructionModel&) = delete;
    InstructionModel& operator=(const InstructionModel&) = delete;

    int constraints = 0, objectives = 0, variables = 0;
    std::vector<int> senses;
    std::vector<char> row_types, variable_types;
    UnwrittenVector<int> code;  // the library's largest copy
    std::vector<double> constants, initial_values;
    std::vector<int> objective_starts, objective_lengths, row_starts, row_lengths;
    std::vector<bool> cone_row;  // rows given as cone (EP_POSD) words, which no solver here takes
    // Random parameters (PUSHRNDV k) compile as constants number
    // constants.size() + k; random_code is the code with that substitution
    // (empty without random parameters).
    int random_parameters = 0;
    std::vector<int> random_code;
    int threads = 1;  // threads the load and with_tapes() may use

    // Rows count from 0; row -1 is the objective (a constant 0 when there is
    // none). A linear row is read straight into the matrix at load and keeps
    // only its kind and constant here (most models hold nothing else): its
    // tape and split wait for with_tapes(), which the solvers that evaluate
    // rows (NLP, global, multistart, ranging, stochastic) call first. Other
    // rows are compiled and split at load.
    RowAnalysis::Kind kind(int row) const {
        return row < 0 ? objective_kind_ : static_cast<RowAnalysis::Kind>(kinds_[row]);
    }
    double constant(int row) const { return row < 0 ? objective_constant_ : constants_[row]; }
    // The tape and the split: of a row whose kind is not Linear at any time,
    // of every row once with_tapes() has returned.
    const Expression& tape(int row) const { return record(row).tape; }
    const RowAnalysis& parts(int row) const { return record(row).parts; }
    // Builds the deferred tapes and splits (once, rows in parallel); the model
    // is complete afterwards. Safe to call from several threads.
    const InstructionModel& with_tapes() const;

    bool has_nonlinear() const;   // a general nonlinear row or objective
    bool has_quadratic() const;   // a quadratic row or objective (and no general nonlinear one)
    bool has_cone() const;
    bool quadratic_constraints() const;  // a constraint row with quadratic or nonlinear terms

    // Loading: the objective first, then the rows in order, each once.
    void reserve_rows(int count);
    void defer_row(int row, double constant);  // a linear row, its tape left for later
    void keep_row(int row, CompiledRow compiled);

private:
    const CompiledRow& record(int row) const {
        if (row < 0) return objective_;
        const int slot = slots_[row];
        return slot >= 0 ? records_[slot] : built_[-slot - 1];
    }

    // Written at load only, so read without a lock.
    RowAnalysis::Kind objective_kind_ = RowAnalysis::Linear;
    double objective_constant_ = 0.0;
    std::vector<unsigned char> kinds_;  // per row
    std::vector<double> constants_;     // per row
    std::vector<int> slots_;            // per row: its record in records_, or -1 - k: the k-th deferred row's in built_
    std::deque<CompiledRow> records_;   // the rows compiled at load (a deque grows without copying them)
    int deferred_ = 0;                  // linear rows read without a tape
    bool objective_deferred_ = false;
    int nonlinear_rows_ = 0, quadratic_rows_ = 0;
    // Written by with_tapes() under the lock.
    mutable CompiledRow objective_;      // (at load unless deferred)
    mutable std::vector<CompiledRow> built_;  // the deferred rows' records
    mutable bool complete_ = false;
    mutable std::mutex tapes_mutex_;
};

// Library model types (KSgetInfo item 12956).
constexpr int kModelTypeLP = 10;
constexpr int kModelTypeQP = 11;
constexpr int kModelTypeCone = 12;     // second-order cone rows (and convex quadratic ones)
constexpr int kModelTypeNLP = 14;
constexpr int kModelTypeMICone = 17;
constexpr int kModelTypeMILP = 15;
constexpr int kModelTypeMIQP = 16;
constexpr int kModelTypeMINLP = 19;
constexpr int kModelTypeQPCone = 20;
constexpr int kModelTypeNLPCone = 21;
constexpr int kModelTypeMIQPCone = 22;
constexpr int kModelTypeMINLPCone = 23;

}  // namespace korva
