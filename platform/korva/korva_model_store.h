// What a korva model holds once it is loaded: the linear program (objective,
// rows with their bounds, a column-ordered matrix), the column types, the
// names, and what the last solve left behind. The row-wise loader
// (KSloadLPInstRowWise .. KSbuildLRWModel) and the file readers fill it; the
// LP and MIP solvers read it and store their results in it.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "korva_internal.h"

namespace korva {

// Constraint properties: a convex row (f convex in f <= 0), a concave one
// (f concave in f >= 0); any other value is kept and read back.
constexpr int kPropertyConvex = 3;
constexpr int kPropertyConcave = 4;

// Bounds at or beyond this magnitude mean "no bound".
constexpr double kInfinity = 1e30;
inline bool is_infinite(double v) { return v >= kInfinity || v <= -kInfinity; }

// The file readers' integer marks of a column: general integer, or declared
// binary (a BV bound, an LP file's binaries). A binary column whose bounds
// are still [0, 1] is of type 'B', every other integer column 'I'.
constexpr char kInteger = 1;
constexpr char kBinary = 2;
inline char column_type(char mark, double lower, double upper) {
    return mark == kBinary && lower == 0.0 && upper == 1.0 ? 'B' : 'I';
}

// The words of the row-wise instruction code that the linear loader reads.
namespace opcode {
constexpr int PLUS = 1001;
constexpr int MINUS = 1002;
constexpr int MULTIPLY = 1003;
constexpr int DIVIDE = 1004;
constexpr int NEGATE = 1017;
constexpr int PUSHNUM = 1062;
constexpr int PUSHVAR = 1063;
constexpr int MARKER = 1070;  // followed by one marker code
}  // namespace opcode

// Parameter ids the solvers honour (seconds; -1 or 0: none).
constexpr int kParamMipTimeLimit = 5300;
constexpr int kParamSolverTimeLimit = 1252;
constexpr int kParamOtherTimeLimits[] = {6406, 1559};
// Simplex iteration limit of KSoptimize (-1 or 0: none).
constexpr int kParamIterationLimit = 4030;
// Print levels (0: no log lines) of the LP simplex and barrier, the
// nonlinear solver, the integer search, the global search, the stochastic
// solve and branch-and-price.
constexpr int kParamLpPrintLevel = 4035;
constexpr int kParamNlpPrintLevel = 2503;
constexpr int kParamMipPrintLevel = 5320;
constexpr int kParamGlobalPrintLevel = 6416;
constexpr int kParamStochasticPrintLevel = 6607;
constexpr int kParamBranchAndPricePrintLevel = 8012;
// Branch-and-bound: iteration limit (double), node limit, relative and
// absolute optimality tolerances, absolute integrality tolerance.
constexpr int kParamMipIterationLimit = 5342;
constexpr int kParamMipNodeLimit = 5302;
constexpr int kParamMipRelativeGap = 5308;
constexpr int kParamMipAbsoluteGap = 5347;
constexpr int kParamMipIntegerTolerance = 5305;

// Information items of KSgetInfo.
namespace item {
constexpr int CONSTRAINTS = 11010;       // int: rows
constexpr int VARIABLES = 11011;         // int: columns
constexpr int NONZEROS = 11012;          // int: matrix nonzeros
constexpr int BINARY_VARIABLES = 11013;  // int: 0-1 columns
constexpr int GENERAL_INTEGERS = 11014;  // int: other integer columns (the two sum to the integer columns)
constexpr int LP_OBJECTIVE = 11201;      // double
constexpr int LP_INFEASIBILITY = 11203;  // double: largest primal violation
constexpr int LP_STATUS = 11205;         // int: solution status
constexpr int LP_BARRIER_ITERATIONS = 11209;  // int
constexpr int LP_SIMPLEX_ITERATIONS = 11210;  // int
constexpr int MIP_STATUS = 11300;        // int
constexpr int MIP_OBJECTIVE = 11301;     // double: incumbent
constexpr int MIP_BOUND = 11302;         // double: best bound
constexpr int MIP_BRANCH_COUNT = 11303;  // int: nodes
constexpr int MIP_PRIMAL_INFEASIBILITY = 11353;  // double: largest row violation of the incumbent
constexpr int MIP_INTEGER_INFEASIBILITY = 11354; // double: largest distance to an integer
constexpr int CONES = 11033;                 // int: cones
constexpr int INSTRUCTION_WORDS = 11057;     // int: words of the instruction code kept
constexpr int INSTRUCTION_CONSTANTS = 11058; // int: constants of the instruction code
constexpr int COLUMN_NAME_LENGTH = 11063;    // int: characters of all column names, a NUL after each
constexpr int ROW_NAME_LENGTH = 11064;       // int: characters of all row names, a NUL after each
constexpr int DEBUG_MEMBERS = 11857;          // int: members under test in the running debugging search
constexpr int DEBUG_SOLVES = 11858;           // int: sub-solves of the running (or last) debugging search
constexpr int LARGE_NUMBER_ROW = 11870;       // int: the constraint (-1 the objective) of a number too large for the solvers
constexpr int LARGE_NUMBER_COLUMN = 11871;    // int: the column of such a number
constexpr int TIGHTENED_INTEGER_TOLERANCE = 11872;  // double: the integrality tolerance the last integer solve took for large coefficients
constexpr int EPIGRAPHS = 11873;              // int: nonsmooth terms the load replaced by their epigraph (korva_nonsmooth.h)
constexpr int MULTISTART_BEST = 11238;        // int: the multistart run (0-based) whose answer was kept
constexpr int GLOBAL_OBJECTIVE = 11600;       // double: incumbent of the global search
constexpr int GLOBAL_BOUND = 11604;           // double: its proven bound
constexpr int GLOBAL_STATUS = 11605;          // int: its status
}  // namespace item

// The name of row or column index (given, or R1.., C1.. by default) and the
// room all count of them take with a NUL after each.
std::string name_or_default(const std::vector<std::string>& names, int index, char prefix);
int name_text_length(const std::vector<std::string>& names, int count, char prefix);

// The shortest text (15 to 17 significant digits) that reads back as the
// same value: the form model files write reals in.
std::string exact_real_text(double value);
// Reads a whole text as a real, correctly rounded (a leading "+" and the
// words inf and infinity are taken; nan and trailing characters are not).
bool read_real_text(std::string_view text, double& value);

// How the last solve was made (KSgetSolutionInfo).
constexpr int kSolvedByPrimal = 1;
constexpr int kSolvedByDual = 2;
constexpr int kSolvedByBarrier = 3;
constexpr int kSolvedByIpopt = 4;
constexpr int kSolvedByQuadraticBarrier = 5;  // a convex QP on CLP's barrier
constexpr int kSolvedByBranchAndBound = 6;
constexpr int kSolvedByBonmin = 7;

struct Solution {
    int method = 0;        // kSolvedBy*, 0: not solved
    double elapsed = 0.0;  // seconds
    int nlp_iterations = 0;
    // The nonlinear solve's answer is its rescaled run's.
    bool nlp_rescaled_answer = false;
    // Continuous solve
    bool has_lp = false;
    int lp_status = KS_STATUS_UNLOADED;
    double lp_objective = 0.0;
    double lp_infeasibility = 0.0;
    int simplex_iterations = 0;
    int barrier_iterations = 0;
    std::vector<double> primal, duals, reduced_costs, activity;
    // The simplex's final basis (column then row statuses): the one whose
    // duals are reported; empty when the solve ended without one.
    std::vector<unsigned char> basis;
    bool has_ranges = false;
    std::vector<double> cost_decrease, cost_increase, rhs_decrease, rhs_increase;
    // Integer solve
    bool has_mip = false;
    int mip_status = KS_STATUS_UNLOADED;
    bool has_incumbent = false;
    double mip_objective = 0.0;
    double mip_bound = 0.0;
    int mip_nodes = 0;
    std::vector<double> mip_primal, mip_activity;
    double mip_infeasibility = 0.0;  // largest row or bound violation of the incumbent
    // The integrality tolerance the integer search took in place of the one
    // set, where large coefficients would let the set one hide a row's
    // violation (integer_tolerance_for_coefficients); 0 when it took the set one.
    double tightened_integer_tolerance = 0.0;
    // Multistart: the run (0: from the given start) whose answer was kept; -1: none.
    int multistart_best = -1;
    // Global search (KSsolveGOP): status, incumbent objective and proven bound.
    bool has_global = false;
    int global_status = KS_STATUS_UNLOADED;
    double global_objective = 0.0;
    double global_bound = 0.0;
};

// What a running solve shows its callbacks (KSgetCallbackInfo and
// KSgetQuickbackInfo); written on the solving thread before each callback.
struct Progress {
    int status = KS_STATUS_UNKNOWN;
    int iterations = 0;
    int nodes = 0;         // branch-and-bound nodes so far
    int active_nodes = 0;  // nodes still open
    double objective = 0.0;
    double infeasibility = 0.0;
    double best = kInfinity;  // incumbent objective; kInfinity in magnitude: none yet
    double bound = 0.0;    // best bound
};

// Items of KSgetCallbackInfo and KSgetQuickbackInfo.
namespace item {
constexpr int CB_OBJECTIVE = 11700;      // double
constexpr int CB_INFEASIBILITY = 11701;  // double
constexpr int CB_BEST = 11702;           // double: incumbent (MIP)
constexpr int CB_ITERATIONS = 11703;     // int
constexpr int CB_BOUND = 11704;          // double: best bound (MIP)
constexpr int CB_STATUS = 11705;         // int
constexpr int CB_NODES = 11707;          // int: nodes (MIP)
constexpr int CB_ACTIVE = 11708;         // int: open nodes (MIP)
}  // namespace item

struct InstructionModel;  // korva_instruction.h

struct ModelStore {
    Progress progress;
    bool loaded = false;
    int sense = 1;  // 1 minimise, -1 maximise
    double objective_constant = 0.0;
    std::vector<double> objective;                  // per column
    std::vector<double> row_lower, row_upper;       // per row; +-kInfinity: none
    std::vector<char> row_types;                    // 'L', 'G', 'E', 'N' (free), 'R' (ranged)
    // Column-ordered matrix.
    std::vector<int> column_starts;                 // columns + 1
    std::vector<int> row_indices;
    std::vector<double> coefficients;
    std::vector<double> column_lower, column_upper;
    std::vector<char> column_types;                 // 'C', 'I', 'B'
    // Names; empty vectors: none loaded.
    std::string title, objective_name, rhs_name, range_name, bound_name;
    std::vector<std::string> row_names, column_names;

    // A model loaded as instruction code (KSloadNLPCode): the programs of its
    // rows; the linear part above holds each row's linear terms. Null for a
    // model loaded otherwise.
    std::shared_ptr<const InstructionModel> instructions;
    // Start values (KSloadVarStartPoint and its variants); empty: none given.
    std::vector<double> start_point;
    // The wall-clock end that a search running solves on this store (the
    // global search's local solves) gives them: they stop there as at their
    // own time limit. Empty: none.
    std::optional<std::chrono::steady_clock::time_point> solve_deadline;
    // The iterations each nonlinear solve a search runs on this store (the
    // global search's local solves) may take at most; 0: their own limit.
    int solve_iteration_limit = 0;
    // The nonlinear solves a search runs on this store (the integer
    // nonlinear search's walk over neighbours) start with their rescaled run,
    // as one before them ended: each neighbour of a point in rows of 8E20
    // spent 3,000 iterations unscaled first, where the rescaled run takes 7.
    bool nlp_rescaled_first = false;
    // The nonlinear solves a search runs on this store keep the rows and
    // bounds exactly, not loosened by the solver's hair (the global search's
    // solve from a point it pulled back within its bounds).
    bool nlp_exact_bounds = false;
    // Branching priorities (KSloadVarPriorities); empty: none given.
    std::vector<int> priorities;
    // Semicontinuous columns: x = 0 or lower <= x <= upper.
    struct SemiContinuous { int column; double lower, upper; };
    std::vector<SemiContinuous> semicontinuous;
    // Special ordered sets: type '1' or '2', the member columns in order.
    struct OrderedSet { char type; int cardinality; std::vector<int> columns; };
    std::vector<OrderedSet> ordered_sets;
    // All-different sets: the member columns take pairwise different whole
    // values within lower .. upper.
    struct AllDifferent { int lower, upper; std::vector<int> columns; };
    std::vector<AllDifferent> all_different;
    // Quadratic terms and cones read from a model file (an MPS file's
    // QUADOBJ, QSECTION, QMATRIX, QCMATRIX and CSECTION sections, or an MPI
    // file). They are kept as read, so that the model can be shown and written
    // again; the solvers here do not take them (a model loaded as instruction
    // code keeps its quadratic terms in its code instead).
    // A term: row (-1 the objective), columns first <= second and its entry of
    // the symmetric matrix Q of 1/2 x'Qx: c*x_i^2 is 2c, c*x_i*x_j (i < j) is c.
    struct QuadraticTerm { int row, first, second; double value; };
    std::vector<QuadraticTerm> quadratic_terms;
    // A cone: type 'Q' (x1 >= norm of x2..xk) or 'R' (2 x1 x2 >= x3^2 + .. + xk^2).
    struct Cone { char type; std::string name; std::vector<int> columns; };
    std::vector<Cone> cones;
    bool has_file_quadratic_or_cones() const { return !quadratic_terms.empty() || !cones.empty(); }
    // Constraint properties (KSsetConstraintProperty): row -> property.
    std::map<int, int> constraint_properties;
    // 0-1 assignments of the integer columns that KSgetNextBestMIPSol has
    // already reported; each is cut off in the next integer solve.
    std::vector<std::vector<double>> excluded_assignments;

    // The block structure (KSloadBlockStructure, or found by
    // KSdisplayBlockStructure): block 0 holds the linking rows and columns,
    // blocks 1 .. blocks - 1 the independent parts. Empty: none.
    struct BlockStructure {
        int blocks = 0;  // highest block + 1
        int type = 0;
        std::vector<int> row_blocks, column_blocks;
        bool empty() const { return row_blocks.empty(); }
    } block_structure;

    // The integer solve takes CBC's plain search (set for the parts of a
    // model solved apart on several threads).
    bool plain_search = false;

    Solution solution;

    // Stages, random parameters and the stochastic solve (korva_stochastic.h);
    // null for a model without them.
    std::shared_ptr<struct StochasticData> stochastic;

    // What linearization assumed of quantities without bounds of their own
    // (korva_linearize.h); null for a model not linearized.
    std::shared_ptr<const struct BigMLimits> big_m_limits;
    // The instruction code a linearized model was loaded from (its rows that
    // were not linear keep their tapes): its own reduced costs are read from
    // it. Null for a model not linearized.
    std::shared_ptr<const InstructionModel> linearized_from;
    // The nonsmooth terms rewritten at load (korva_nonsmooth.h): the columns
    // after the model's own that stand for them. Null for a model not rewritten.
    std::shared_ptr<const struct NonsmoothRewrite> nonsmooth;

    // The row whose evaluation failed in the last load or solve (KSgetErrorRowIndex):
    // a constraint counted from 0, kObjectiveRow for the objective, kNoErrorRow for none.
    static constexpr int kObjectiveRow = -1;
    static constexpr int kNoErrorRow = -2;
    int error_row = kNoErrorRow;
    // Where the last solve met a number too large for the solvers
    // (KS_INFO_LARGE_NUMBER_ROW and _COLUMN): a constraint as error_row, and
    // a column counted from 0 (kNoErrorRow: none).
    int large_number_row = kNoErrorRow;
    int large_number_column = kNoErrorRow;

    // What the last debugging search found (KSfindIIS, KSfindIUS) and how far
    // a running one has got.
    struct DebugSet {
        bool infeasible_set = false;  // KSfindIIS ran: rows and bounds below
        bool unbounded_set = false;   // KSfindIUS ran: columns below
        std::vector<int> rows;        // sufficient ones first
        int sufficient_rows = 0;
        std::vector<int> columns;     // sufficient ones first; a column may stand twice (both bounds)
        std::vector<int> bound_types; // per column entry: -1 its lower bound, 1 its upper bound, 2 its semicontinuous condition
        int sufficient_columns = 0;
        int solves = 0;               // sub-solves so far
        int under_test = 0;           // members of the set still under test
    } debug;

    // The last file error (KSgetFileError): line (0: none known) and text.
    int file_error_line = 0;
    std::string file_error_text;

    int rows() const { return static_cast<int>(row_lower.size()); }
    int columns() const { return static_cast<int>(objective.size()); }
    int nonzeros() const { return column_starts.empty() ? 0 : column_starts.back(); }
    int integer_columns() const;
    // Integer columns of type 'B', or of type 'I' with bounds within 0 and 1.
    int binary_columns() const;
    // The right-hand side reported for a row: the finite bound its type names.
    double rhs(int row) const;
    // Drops the solution (after any change of the model).
    void clear_solution() {
        solution = Solution{};
        error_row = kNoErrorRow;
        large_number_row = large_number_column = kNoErrorRow;
    }

    // Row-wise loading in progress (KSloadLPInstRowWise .. KSbuildLRWModel).
    struct RowWise {
        bool active = false;
        int declared_rows = 0;
        int declared_columns = 0;
        std::vector<double> numbers;
        bool has_objective = false;
        std::vector<std::vector<std::pair<int, double>>> rows;  // terms per row
    } rowwise;
};

// The store of a live model, made on first use.
ModelStore& store_of(Model& model);

// The store of the model behind a handle once its data are loaded; null
// with rc KSERR_INVALID_HANDLE or KSERR_NO_DATA otherwise.
ModelStore* loaded_store(pKSmodel model, int& rc);

// Sets a model's contents from a row-ordered description: row bounds and
// a list of (row, column, value) triples. Used by the loaders.
struct Triple { int row, column; double value; };
void set_linear_program(ModelStore& s, int sense, double constant, std::vector<double> objective,
                        std::vector<double> row_lower, std::vector<double> row_upper,
                        const std::vector<Triple>& triples, std::vector<double> column_lower,
                        std::vector<double> column_upper, std::vector<char> column_types);
// The linear entries of one row, each column at most once (in any order);
// zero values are dropped.
struct RowEntries {
    const int* columns = nullptr;
    const double* values = nullptr;
    int count = 0;
};
// The same from the rows' entries, row by row: the matrix the triples of the
// rows in order give, built with up to `threads` threads.
void set_linear_program(ModelStore& s, int sense, double constant, std::vector<double> objective,
                        std::vector<double> row_lower, std::vector<double> row_upper,
                        const std::vector<RowEntries>& rows, int threads, std::vector<double> column_lower,
                        std::vector<double> column_upper, std::vector<char> column_types);

// Reads a linear row of instruction code: value = constant + sum(coef * x).
// Returns 0, KSERR_ROW_NOT_LINEAR (an opcode other than + - * / negation, or
// a product of variables, or a division by one), KSERR_NUMERIC_ERROR (a
// division by zero or a value that is not finite) or KSERR_INDEX_OUT_OF_RANGE
// (a number or variable index outside the load, or words that do not leave
// exactly one value).
struct LinearForm {
    double constant = 0.0;
    std::vector<std::pair<int, double>> terms;  // merged, by column
};
int extract_linear(const int* words, int count, const std::vector<double>& numbers, int columns,
                    LinearForm& out);

// The largest violation of row bounds, column bounds and (when integers is
// true) integrality by the point x; activity receives the row activities.
// Per column: whether a semicontinuous, ordered-set, cardinality or
// all-different condition holds it.
std::vector<bool> columns_in_conditions(const ModelStore& s);

double max_violation(const ModelStore& s, const std::vector<double>& x, std::vector<double>& activity,
                     bool integers, double* integer_part = nullptr);

// The solvers hold finite numbers only below these magnitudes: CLP takes a
// bound of 1e20 or more as none in its ratio tests (a model bounded there is
// "unbounded", one whose row needs such a number "infeasible") and aborts on
// objective coefficients from 1e25; CBC takes an integer column bounded at
// 1e15 or more as unbounded; Ipopt (and Bonmin through it) takes a bound of
// 1e19 or more as none. Only 1e30 and beyond means "no bound" here.
constexpr double kLargestSolverNumber = 1e20;
constexpr double kLargestIntegerBound = 1e15;
constexpr double kLargestNonlinearBound = 1e19;

// Solves s through `solve` (the solve proper: it fills the solution and
// returns the library code) so that no solver meets a number it cannot hold:
// - A lower bound at plus infinity or an upper bound at minus infinity (a
//   number of 1e30 or more, such as one cut to 1e307, that no solver holds
//   as a number; for a nonlinear model's row, its constant) and an
//   objective or matrix coefficient (a nonlinear model's linear parts) of
//   kLargestSolverNumber or more: no solver is called; the solution records
//   a numerical error without a point.
// - Any other finite bound beyond what the solver holds (row bounds in an
//   integer solve are held to an integer column's, as CBC's preprocessing
//   makes rows into bounds; a nonlinear model's rows keep their constants in
//   their code) is taken as none for the solve, and the answer is checked
//   against it afterwards: an answer that breaks it, or an unbounded verdict,
//   becomes the same numerical error, as the true answer lies on that bound;
//   an answer that meets it, and an infeasible verdict (the model is
//   infeasible without the bound already), stand.
// A numerical error of either kind names the place of the number
// (large_number_row, large_number_column).
// The store of a model a solve may take: loaded (else status
// KS_STATUS_UNLOADED and rc KSERR_NO_DATA), without quadratic terms or cones
// read from a file (no solver here takes them as data) and without random
// parameters (only KSsolveSP solves such a model): else rc
// KSERR_NOT_AVAILABLE. Null with rc when it is not.
ModelStore* store_to_solve(Model& m, int* status, int& rc);

int solve_within_solver_numbers(ModelStore& s, bool integer_solve, bool nonlinear, int* status,
                                const std::function<int(int*)>& solve);

// Ends a solve before it starts because column's range is too large for the
// solver to state a condition exactly: a numerical error with no point,
// naming the column.
void refuse_large_column(ModelStore& s, bool integer_solve, int column, int* status);

}  // namespace korva
