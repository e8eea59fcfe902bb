// The shared core of the self-checking solve test (main.cpp tells what it
// does): the models and their text, the twin makers, reading praxo's report,
// the verdict on one answer, and running praxo over batches of models. Each
// family of models (family_*.cpp) builds its models on it.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace solvecheck {

// Model features whose faults are being mended on another branch. While a
// name stands here, the generator does not build what triggers the fault (or
// the checker does not test it) and its named regression cases are skipped.
// Delete a name once the mend is merged; --all-features ignores the list.
// ("integer_column_in_no_row", the integer solve's crash on an integer column
// in no row, was here until the solver stopped handing its start point to
// CBC's full strategy; "semicontinuous_switch_from_1e8", switches held at
// big-M values up to 1e7, until the 0-1 form took each switched row's
// smallest big M.)
// Units family: every feature is tested. ("units_qp", convex QPs in other
// units, random ones with columns times 1e-6 or 1e3 ending locally
// infeasible or at another objective, was here until a QP with columns no
// bound or quadratic term holds reached the barrier once a linear program
// proves its objective bounded; "units_product_at_bound", a product with a
// column at its bound, until the local check judged its tolerances in the
// model's own units; "units_lp_columns" and "units_integer_rows_columns",
// models with their continuous columns times 1e-6 .. 1e10, until the linear
// and integer solves brought each column far from unit size to it;
// "units_lp_rows_with_columns", linear programs with their rows and columns
// in other units together, which ended with 173, infeasible or short of
// their optimum, until the linear solve shifted rows and columns together
// where their values lie far from unit size, brought rows far from it
// toward it and put the objective's middle cost at unit size;
// "units_integer_rows", integer models with their rows times 1e-6, and
// "units_semicontinuous_columns", semicontinuous columns times 1e10, whose
// 0-1 and set models ended "Feasible" or short of their optimum, until the
// integer search brought each row to where its smallest term is of unit
// size, measured a semicontinuous column by its range too, and took the
// objective's units from its largest term.)
extern const std::set<std::string> kAwaitingFix;

constexpr double kInf = std::numeric_limits<double>::infinity();

enum class Kind { LP, PureInteger, MixedInteger, Sets, QP, Chance, Nonlinear, BigM, Nonsmooth, Unbounded, IntegerQP, Products, Smooth };
const char* kind_name(Kind k);

struct Column {
  std::string name;
  double lo = 0, hi = kInf;  // bounds as the solver must keep them
  bool integer = false, binary = false, free = false;
  bool semic = false;
  long semic_lo = 0, semic_hi = 0;  // x = 0 or semic_lo <= x <= semic_hi
  bool semic_open = false;  // semicontinuous without an upper limit (x = 0 or semic_lo <= x)
  bool bound_row = false;  // an integer column from 0 whose upper bound is a row, hi + 0.5
};

struct QTerm {
  int i, j;
  long coef;  // coef * Xi * Xj (Xi^2 when i == j)
};

struct Row {
  std::string name;
  std::vector<std::pair<int, long>> terms;
  char rel = '<';  // '<' (<=), '>' (>=), '='
  double rhs = 0;  // whole but for the small demands of big-M models
};

struct SetDecl {
  int type = 1;  // 1 SOS1, 2 SOS2, 4 CARD
  std::string label;
  std::vector<int> members;
  int card = 0;
};

// coef * Xi^3
struct Cube {
  int i;
  long coef;
};

struct Model {
  std::string name;
  Kind kind = Kind::LP;
  bool maximize = false;
  std::vector<Column> cols;
  std::vector<long> cost;
  std::vector<QTerm> quad;
  std::vector<Cube> cubes;
  std::vector<Row> rows;
  std::vector<std::vector<QTerm>> row_products;  // products in row i (integer nonlinear models), when given
  std::vector<SetDecl> sets;
  bool expect_optimum = true;                  // built feasible and bounded
  std::optional<double> expected_objective;    // regression cases
  std::string awaiting;                        // regression case: feature of kAwaitingFix
  std::string text;                            // the model text, when not made from the parts above
  bool unpreprocessed = false;                 // integer model solved with SET REDUCE 0 (no preprocessing)
  bool global = false;                         // solved with SET GLOBAL 1 (the global search)
  bool must_prove = false;                     // convex: the answer must be called globally optimal
  bool expect_unbounded = false;               // log and exp, lone-column families: unbounded by construction
  bool expect_infeasible = false;              // lone-column family: infeasible by construction
  bool nonconvex_look_alike = false;           // log and exp family: a local optimum may lie off the optimum
  bool no_cutoff = false;                      // solved with SET CUTOFF 0: tiny duals reported as they are
  bool units_pair = false;                     // units family: checked against its twin (check_units) only
  int time_limit = 0;                          // seconds (SET TIMLIM), a guard far above the time expected
};

bool is_integer_kind(Kind k);
const std::vector<QTerm>& products_in_row(const Model& m, size_t i);
std::string product_name(const Model& m, const QTerm& q);

// The label of an SOS or CARD set holding a column that the equations fix
// by themselves (an equation whose one column not yet fixed so, in its
// terms or products, is then fixed, as the generator's structural analysis
// solves it: -4 X1^2 = 0, or X1 = 3 then X1 + X2 = 5), with that column;
// empty when none. Such a model is refused with message 270.
struct FixedMember {
  std::string set, member;
  // Fixed through linear equations alone: the structural analysis always
  // fixes it. Through a product (X2 + 3*X2^2 = 0) it fixes the member only
  // where its root search finds the one root, so the model may be solved.
  bool certain = true;
};

FixedMember set_member_fixed(const Model& m);

// The shortest text that reads back as v.
std::string fmt_num(double v);

// row[i], X_j = col[j] * X'_j, the objective times obj.
struct UnitFactors {
  std::vector<double> row, col;
  double obj = 1;
  std::string what;  // for the label
  static UnitFactors none(const Model& m) {
    UnitFactors f;
    f.row.assign(m.rows.size(), 1);
    f.col.assign(m.cols.size(), 1);
    return f;
  }
};

// A twin of a model: the same model written otherwise, which must give the
// same status and optimum (its point taken back to the model's units).
struct Twin {
  UnitFactors f;               // rows, columns and the objective in other units
  bool defining_row = false;   // the objective written through a row: MIN = OBJV; [DEF] OBJV = ...;
  std::vector<Row> loose_rows;  // rows that never bind, in the model's units
  double loose_bound = 0;      // > 0: where the model has no bound, one of this size (never binding)
  std::string what;            // for the label
};

// The model text of m written as the twin tw, and in the units f alone.
std::string twin_text(const Model& m, const Twin& tw);
std::string units_text(const Model& m, const UnitFactors& f);
std::string model_text(const Model& m);

// ---------------------------------------------------------------------------
// Random sources

struct Gen {
  std::mt19937_64 rng;
  const std::set<std::string>& awaiting;
  explicit Gen(uint64_t seed, const std::set<std::string>& a) : rng(seed), awaiting(a) {}
  long pick(long lo, long hi) { return std::uniform_int_distribution<long>(lo, hi)(rng); }
  bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(rng) < p; }
  bool on(const char* feature) const { return awaiting.count(feature) == 0; }
};

// The random source of model `index` of a family of models that test no
// awaited feature; `salt` is the family's own.
Gen family_random(uint64_t seed, int index, uint64_t salt);

// ---------------------------------------------------------------------------
// Reading praxo's output

struct Report {
  bool seen = false;
  std::string status;  // "global", "local", "infeasible", "unbounded", "other"
  std::vector<int> errors;
  std::optional<double> objective;
  std::string model_class;
  std::map<std::string, std::pair<double, double>> vars;  // value, reduced cost
  std::map<std::string, std::pair<double, double>> rows;  // slack, dual price
  bool has_duals = false;
  std::string text;
  // The line of the chance-constrained set CS in the CCP sets report.
  std::optional<int> ccp_unsatisfied;
  std::optional<double> ccp_probability;
};

std::map<int, Report> parse_output(const std::string& out);

// ---------------------------------------------------------------------------
// Twins of models written as text

// A twin of a model written as text (text_twin.cpp): its continuous
// columns, its rows and its objective in other units, the objective through
// a defining row, or rows that never bind.
struct TextTwin {
  std::vector<double> col;  // X_j = col[j] * X'_j (1 for integer columns)
  std::vector<double> row;  // row i times row[i]
  double obj = 1;
  bool defining_row = false;
  std::string loose;  // rows that never bind, as text
  std::string what;
};

// The text of a model (in the form text_twin.cpp reads) as its twin tw.
std::string text_twin_text(const std::string& text, const TextTwin& tw);
// Whether a model's text writes a number past what a solver takes (1e15 or
// more, or 1e-15 or less, not 0): its twin may be refused with 173.
bool numbers_beyond_solvers(const std::string& text);
// The twin's report in the model's units: values times their columns'
// factors, the objective divided by its factor, slacks by their rows', and
// dual prices (objective per right-hand side) times row / objective.
Report in_model_units(Report r, const TextTwin& tw);
// Twin v of model k over columns X1.. (integer ones keep their units) and
// rows R1..: 0 every column, row and the objective in other units, 1 one
// column alone, 2 one row alone, 3 the objective through a defining row,
// 4 a row that never binds.
TextTwin text_twin(const std::vector<bool>& integer, size_t rows, int k, int v);
// v to 15 significant digits, as fmt_num where that is shorter.
std::string decimal(double v);

// ---------------------------------------------------------------------------
// The verdict on one answer, from the report alone (verdict.cpp): the faults
// found, none when the answer is right.
std::vector<std::string> check_model(const Model& m, const Report& rep, const std::set<std::string>& awaiting);

// A model of the named regression cases and the units shapes.
Model regression(const std::string& name, Kind kind, bool maximize, std::vector<Column> cols, std::vector<long> cost,
                 std::vector<Row> rows, double optimum, std::vector<SetDecl> sets = {}, std::string awaiting = {},
                 std::vector<QTerm> quad = {});
Column col(const std::string& name, double lo, double hi, bool integer = false);

// ---------------------------------------------------------------------------
// Running praxo over batches of models

struct Options {
  std::string praxo;
  uint64_t seed = 20261214;
  int count = 300;
  int jobs = 2;
  int batch = 40;
  int only = -1;
  int chance = -1;       // chance-constrained programs (-1: count / 20, at least 1)
  int only_chance = -1;  // rerun one of them alone
  int nonlinear = -1;    // integer nonlinear models (-1: count / 10)
  int only_nonlinear = -1;
  int big_m = -1;  // big-M models (-1: count / 10)
  int only_big_m = -1;
  int scaled = -1;       // convex integer nonlinear models at large scales (-1: count / 100)
  int only_scaled = -1;
  int nonsmooth = -1;  // nonlinear models with nonsmooth terms (-1: count / 10)
  int only_nonsmooth = -1;
  int large_nonsmooth = -1;  // the same stretched beyond 1e5 (-1: count / 20)
  int only_large_nonsmooth = -1;
  int unbounded = 0;  // models with log and exp terms, unbounded or look-alikes
  int only_unbounded = -1;
  int row_scaled = 0;  // convex QPs with their rows multiplied by 1e8 to 1e10, beside the plain ones
  int only_row_scaled = -1;
  int units = 0;  // models solved again in other units (the shapes of units_shapes first)
  int only_units = -1;
  int integer_qp = 0;  // convex integer QPs
  int only_integer_qp = -1;
  int products = 0;  // products and pooling models through the global search
  int only_products = -1;
  int twins = 0;  // models of every family with their twins in other units
  int only_twins = -1;
  int loose = 0;  // models of every family with their twins with rows and bounds that never bind
  int only_loose = -1;
  int nonsmooth_twins = 0;  // nonsmooth models with their twins
  int only_nonsmooth_twins = -1;
  int nlp = 0;  // smooth convex nonlinear models
  int only_nlp = -1;
  int nlp_twins = 0;  // the same with their twins
  int only_nlp_twins = -1;
  int lone_column = 0;  // models with a column in no row that improves the objective
  int only_lone_column = -1;
  bool all_features = false;
  bool verbose = false;
  std::string keep;
  // --only K or one of the --only-FAMILY K options: one model (or pair) alone.
  bool one() const {
    return only >= 0 || only_chance >= 0 || only_nonlinear >= 0 || only_big_m >= 0 || only_scaled >= 0 ||
           only_nonsmooth >= 0 || only_large_nonsmooth >= 0 || only_unbounded >= 0 || only_row_scaled >= 0 ||
           only_units >= 0 || only_integer_qp >= 0 || only_products >= 0 || only_twins >= 0 || only_loose >= 0 ||
           only_nonsmooth_twins >= 0 || only_nlp >= 0 || only_nlp_twins >= 0 || only_lone_column >= 0;
  }
  // The features left out while their mends are awaited (none with --all-features).
  const std::set<std::string>& awaiting() const;
};

struct Outcome {
  std::vector<std::string> faults;
  std::string output;  // what praxo printed for the model
  Report report;
};

// Solves the models (in one praxo run, again in a new run after a crash) and
// checks each answer.
std::vector<Outcome> solve_and_check(const Options& o, const std::string& dir, const std::vector<const Model*>& models,
                                     const std::set<std::string>& awaiting);

// The models of one run, with a label each, and the verdicts that need more
// than one model's answer (a program against its subset models, a model
// against its twin), run once every model is solved.
struct Suite {
  std::vector<Model> models;
  std::vector<std::string> labels;
  std::vector<std::function<void(std::vector<Outcome>&)>> joint;
  size_t add(Model m, std::string label) {
    models.push_back(std::move(m));
    labels.push_back(std::move(label));
    return models.size() - 1;
  }
};

}  // namespace solvecheck
