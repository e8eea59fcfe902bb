// The units family: a model of another family, or one of the shapes below,
// solved again with its rows, columns and objective multiplied by powers of
// ten from 1e-6 to 1e10 (a row times f: its coefficients and right-hand
// side; a column times f: X = f * X', so its coefficients and costs times f
// and its bounds divided by f; integer columns keep their units). The
// status must be the same, and the point, taken back to the model's units,
// must meet the model's rows and bounds and give its optimum, each within
// 1e-6 of the size of the numbers it belongs to.

#include <algorithm>
#include <sstream>
#include <tuple>

#include "families.h"

namespace solvecheck {
namespace {

// The largest and smallest nonzero magnitude (as powers of ten) the text of
// m in the units f holds.
std::pair<double, double> units_span(const Model& m, const UnitFactors& f) {
  double hi = -HUGE_VAL, lo = HUGE_VAL;
  auto see = [&](double v) {
    if (v == 0 || std::isinf(v)) return;
    hi = std::max(hi, std::log10(std::fabs(v))), lo = std::min(lo, std::log10(std::fabs(v)));
  };
  for (size_t j = 0; j < m.cols.size(); ++j) {
    see(m.cost[j] * f.col[j] * f.obj);
    see(m.cols[j].lo / f.col[j]), see(m.cols[j].hi / f.col[j]);
  }
  for (const QTerm& q : m.quad) see(q.coef * f.col[q.i] * f.col[q.j] * f.obj);
  for (size_t i = 0; i < m.rows.size(); ++i) {
    see(m.rows[i].rhs * f.row[i]);
    for (auto [j, a] : m.rows[i].terms) see(a * f.row[i] * f.col[j]);
  }
  return {hi, lo};
}

const double kUnitFactors[] = {1e-6, 1e-3, 1e3, 1e6, 1e10};

}  // namespace

// Variant v of model m in other units: v % 4 says what is scaled (the rows,
// the columns, the objective, or all three), the factor cycles through
// kUnitFactors, each row and column times a further 1, 10 or 100. Numbers
// beyond 1e15 or below 1e-15 (which no solver of any kind takes as they
// are) are avoided by drawing again, with fewer kinds scaled at last.
UnitFactors units_of(const Model& m, int index, int v) {
  Gen g = family_random(static_cast<uint64_t>(index), v, 313);
  UnitFactors f;
  int which = (index + v) % 4;
  for (int attempt = 0; attempt < 40; ++attempt) {
    const double base = kUnitFactors[(index * 3 + v + attempt) % 5];
    auto any = [&]() { return kUnitFactors[g.pick(0, 4)]; };
    const double rows = which == 0 ? base : which == 3 ? any() : 1;
    const double cols = which == 1 ? base : which == 3 && attempt < 20 ? any() : 1;
    f.obj = which == 2 ? base : which == 3 ? any() : 1;
    f.row.assign(m.rows.size(), 1);
    f.col.assign(m.cols.size(), 1);
    for (double& r : f.row) r = rows * std::pow(10.0, static_cast<double>(g.pick(0, 2)));
    for (size_t j = 0; j < m.cols.size(); ++j)
      if (!m.cols[j].integer && !m.cols[j].binary)
        f.col[j] = cols * std::pow(10.0, static_cast<double>(g.pick(0, 2)));
    auto [hi, lo] = units_span(m, f);
    std::ostringstream w;
    w << "rows x" << fmt_num(rows) << ", columns x" << fmt_num(cols) << ", objective x" << fmt_num(f.obj);
    f.what = w.str();
    if (hi <= 15 && lo >= -15) break;
  }
  return f;
}

namespace {

// The shapes the family always holds, in integer data at their own units,
// each with the units it was met in: a linear program and a 0-1 model with
// objectives of 1e-5 to 1e-4 (their rows of 1e-3 to 1e-2), a mean-variance
// QP in dollars (holdings to 1.2e9, risk x'Cx / 1e12), products with a
// column at its bound and linear programs of the random family.
std::vector<std::pair<Model, UnitFactors>> units_shapes() {
  std::vector<std::pair<Model, UnitFactors>> v;
  auto units = [](const Model& m, double rows, double cols, double obj, const std::string& what) {
    UnitFactors f;
    f.row.assign(m.rows.size(), rows);
    f.col.assign(m.cols.size(), cols);
    for (size_t j = 0; j < m.cols.size(); ++j)
      if (m.cols[j].integer) f.col[j] = 1;
    f.obj = obj;
    f.what = what;
    return f;
  };
  {
    Model m = regression("small_objective_lp", Kind::LP, true,
                         {col("X1", 0, kInf), col("X2", 0, kInf), col("X3", 0, kInf), col("X4", 0, kInf)},
                         {17194900, -1409640, 12818800, 824622},
                         {{"R1", {{0, 2973030}, {1, 9106390}, {2, 56275100}, {3, 9020230}}, '<', 66069300},
                          {"R2", {{0, 2017930}, {1, 1405890}, {2, 69783900}, {3, 52763200}}, '<', 232269000},
                          {"R3", {{0, 11885100}, {1, 519393}, {2, 5217000}, {3, 148333}}, '<', 41214300}},
                         6.4974002666e7);
    v.push_back({m, units(m, 1e-9, 1, 1e-12, "rows x1e-9, objective x1e-12 (the units it was met in)")});
  }
  {
    std::vector<Column> cols;
    for (const char* n : {"X3", "X6", "X9", "X12", "X15", "X16", "X23", "X25"}) {
      cols.push_back(col(n, 0, 1, true));
      cols.back().binary = true;
    }
    Model m = regression("small_objective_mip", Kind::PureInteger, true, cols,
                         {45907000, 626129, 763415, 749145, 4001940, 55738300, 32303800, 446703},
                         {{"CAP",
                           {{0, 7000000}, {1, 4000000}, {2, 6000000}, {3, 6000000}, {4, 238123}, {5, 745266},
                            {6, 2000000}, {7, 8000000}},
                           '<', 25818500}},
                         139463600);
    v.push_back({m, units(m, 1e-6, 1, 1e-11, "rows x1e-6, objective x1e-11 (the units it was met in)")});
  }
  {
    // Five assets in billions: the budget of 4, a return of at least 34,
    // holdings up to 1.2; risk x'Cx with C diagonally dominant.
    std::vector<Column> cols;
    for (int j = 1; j <= 5; ++j) cols.push_back(col("H" + std::to_string(j), 0, 1.2));
    Model m = regression("portfolio_in_dollars", Kind::QP, false, cols, {0, 0, 0, 0, 0},
                         {{"BUDGET", {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}}, '=', 4},
                          {"RETURN", {{0, 6}, {1, 7}, {2, 8}, {3, 10}, {4, 12}}, '>', 34}},
                         0, {}, {}, {{0, 0, 4}, {1, 1, 5}, {2, 2, 6}, {3, 3, 8}, {4, 4, 10}, {0, 1, 1}, {2, 3, 2}, {3, 4, 3}});
    m.expected_objective.reset();
    v.push_back({m, units(m, 1e9, 1e-9, 1e6, "holdings in dollars: rows x1e9, columns x1e-9, objective x1e6")});
  }
  {
    // MIN = X*Y + X; X + Y >= 5; X <= 4: 0 at X = 0.
    Model m = regression("product_at_bound", Kind::Nonlinear, false, {col("X", 0, 4), col("Y", 0, kInf)}, {1, 0},
                         {{"LOW", {{0, 1}, {1, 1}}, '>', 5}}, 0, {}, {}, {{0, 1, 1}});
    v.push_back({m, units(m, 1e6, 1e-3, 1e-5, "rows x1e6, columns x1e-3, objective x1e-5")});
  }
  // Linear programs of the random family in the units they were met in:
  // rows x1e-6 with columns x1e10 (each times a further 1 .. 100), where
  // columns kept in their units ended "optimal" short of the optimum; and
  // columns x1e-6, whose point leaves a row -X2 <= 0 at 2.8e-15 (X2 of
  // -4 .. 0 met within rounding).
  for (auto [seed, index, variant, name] : {std::tuple<uint64_t, int, int, const char*>{9, 205, 2, "lp_columns_kept"},
                                            {23, 205, 0, "lp_row_of_vanishing_terms"}}) {
    Model m = generate(seed + 4099, index, {});
    m.name = name;
    v.push_back({m, units_of(m, index, variant)});
  }
  return v;
}

// A model and the same in other units: the same status, and the point in
// the model's units one that meets its rows and bounds and gives its optimum.
}  // namespace

// Whether the text of twin tw holds a number that passes what a solver takes
// (beyond 1e15 or below 1e-15 in size), or a row (or the objective) whose
// coefficients differ by 1e12 or more, past what the arithmetic holds.
bool beyond_solvers(const Model& m, const Twin& tw) {
  const UnitFactors& f = tw.f;
  bool beyond = false;
  auto see = [&](double v) {
    if (v != 0 && !std::isinf(v)) beyond |= std::fabs(v) >= 1e15 || std::fabs(v) <= 1e-15;
  };
  auto spread = [&](const std::vector<double>& coefs) {
    double hi = 0, lo = kInf;
    for (double v : coefs)
      if (v != 0) hi = std::max(hi, std::fabs(v)), lo = std::min(lo, std::fabs(v)), see(v);
    beyond |= hi >= 1e12 * lo;
  };
  std::vector<double> objective;
  for (size_t j = 0; j < m.cols.size(); ++j) {
    objective.push_back(static_cast<double>(m.cost[j]) * f.col[j] * f.obj);
    for (double b : {m.cols[j].lo, m.cols[j].hi, static_cast<double>(m.cols[j].semic_lo), static_cast<double>(m.cols[j].semic_hi)})
      see(b / f.col[j]);
    if (tw.loose_bound > 0) see(tw.loose_bound / f.col[j]);
  }
  for (const QTerm& q : m.quad) objective.push_back(static_cast<double>(q.coef) * f.col[q.i] * f.col[q.j] * f.obj);
  for (const Cube& c : m.cubes) objective.push_back(static_cast<double>(c.coef) * std::pow(f.col[c.i], 3) * f.obj);
  spread(objective);
  for (size_t i = 0; i < m.rows.size(); ++i) {
    std::vector<double> coefs;
    for (auto [j, a] : m.rows[i].terms) coefs.push_back(static_cast<double>(a) * f.row[i] * f.col[j]);
    for (const QTerm& q : products_in_row(m, i))
      coefs.push_back(static_cast<double>(q.coef) * f.row[i] * f.col[q.i] * f.col[q.j]);
    spread(coefs);
    see(m.rows[i].rhs * f.row[i]);
  }
  for (const Row& r : tw.loose_rows) {
    std::vector<double> coefs;
    for (auto [j, a] : r.terms) coefs.push_back(static_cast<double>(a) * f.col[j]);
    spread(coefs);
  }
  return beyond;
}

std::vector<std::string> check_units(const Model& m, const UnitFactors& f, const Report& base, const Report& other,
                                     bool refusal_allowed, bool local_allowed) {
  std::vector<std::string> faults;
  auto fault = [&faults](const std::string& s) { faults.push_back(s); };
  if (!base.seen || !other.seen) return {"no output for the model (the run stopped before it)"};
  const bool solved = base.status == "global" || base.status == "local" || base.status == "feasible";
  if (m.expected_objective && solved && base.objective &&
      std::fabs(*base.objective - *m.expected_objective) > 1e-6 * std::fabs(*m.expected_objective) + 1e-12)
    fault("at its own units objective " + fmt_num(*base.objective) + ", the optimum is " +
          fmt_num(*m.expected_objective));
  // A set member that the equations fix is refused (message 270) in both units.
  const FixedMember fixed = set_member_fixed(m);
  const auto refused = [](const Report& r) { return std::count(r.errors.begin(), r.errors.end(), 270) > 0; };
  if (!fixed.set.empty() && (fixed.certain || refused(base) || refused(other))) {
    for (const Report* r : {&base, &other})
      if (!refused(*r) || !r->status.empty())
        fault(std::string(r == &base ? "at its own units" : "in other units") + " set " + fixed.set + " holds " +
              fixed.member + ", which its equations fix: message 270 expected");
    return faults;
  }
  // A twin whose numbers pass what a solver takes may be refused (173).
  if (refusal_allowed && other.status.empty() && std::count(other.errors.begin(), other.errors.end(), 173) > 0)
    return faults;
  // A nonlinear objective moved into an equation makes a model the solver
  // may only call locally optimal; its optimum is still the model's.
  const bool local = local_allowed && base.status == "global" && other.status == "local";
  if (other.status != base.status && !local)
    return fault("status " + (other.status.empty() ? "none" : other.status) + ", at its own units " +
                 (base.status.empty() ? "none" : base.status)),
           faults;
  if (!solved) return faults;
  if (!base.objective || !other.objective) return {"no objective value line"};
  std::vector<double> x(m.cols.size()), xb(m.cols.size());
  for (size_t j = 0; j < m.cols.size(); ++j) {
    auto it = other.vars.find(m.cols[j].name);
    auto ib = base.vars.find(m.cols[j].name);
    // A column in no row as written is reported in a twin that adds rows
    // over every column (rows that never bind): its value there is the one.
    if (it == other.vars.end() && ib != base.vars.end())
      return {"variable " + m.cols[j].name + " reported in one units and not in the other"};
    if (it == other.vars.end()) continue;  // in no row, objective or declaration
    x[j] = it->second.first * f.col[j];
    xb[j] = ib != base.vars.end() ? ib->second.first : x[j];
  }
  // The objective at the point, and the size of its terms.
  double obj = 0, size = std::fabs(*base.objective);
  auto add = [&](double v) { obj += v, size += std::fabs(v); };
  for (size_t j = 0; j < m.cols.size(); ++j) add(m.cost[j] * x[j]);
  for (const QTerm& q : m.quad) add(q.coef * x[q.i] * x[q.j]);
  for (const Cube& c : m.cubes) add(c.coef * std::pow(x[c.i], 3));
  // A column's size: its values in both units and its finite bounds.
  std::vector<double> col_size(m.cols.size());
  for (size_t j = 0; j < m.cols.size(); ++j) {
    const Column& c = m.cols[j];
    double& scale = col_size[j];
    scale = std::max(std::fabs(x[j]), std::fabs(xb[j]));
    for (double b : {c.lo, c.hi})
      if (!std::isinf(b)) scale = std::max(scale, std::fabs(b));
    if (x[j] < c.lo - 1e-6 * scale || x[j] > c.hi + 1e-6 * scale)
      fault(c.name + " = " + fmt_num(x[j]) + " in the model's units, outside [" + fmt_num(c.lo) + ", " + fmt_num(c.hi) + "]");
  }
  // A row sizes its columns as a bound would: a row of one term bounds its
  // column (F7U: X1 <= 2 for a free X1), and a column's term in a row is as
  // large as the row's right-hand side (PY in PY + CY <= 200, where a
  // pooling model's row YQ: CY - 3 PY + 2 P PY <= 0 is met at 4e-8 with
  // PY = 0 beside a bound that never binds).
  for (const Row& r : m.rows)
    for (auto [j, a] : r.terms)
      if (a != 0) col_size[j] = std::max(col_size[j], std::fabs(r.rhs / static_cast<double>(a)));
  // An integer or global search may close within its relative optimality
  // tolerance (IPTOLR, GLBOPT: 1e-5 of the objective); each answer lies
  // on the same side of the optimum, so two lie within it of each other.
  bool searched = m.global || !m.sets.empty();
  for (const Column& c : m.cols) searched |= c.integer || c.semic;
  // A column met within a billionth of its size moves the objective by its
  // cost times that much, which an optimum of 0 does not show (MIN = 5*X2
  // with X2 of -3 .. 3 held at 0 by a row, met at -5.6e-16).
  double hair = 0;
  for (size_t j = 0; j < m.cols.size(); ++j) hair += std::fabs(m.cost[j]) * col_size[j];
  const double tol = 1e-6 * size + 1e-9 * hair + (searched ? 1e-5 * std::fabs(*base.objective) : 0) + 1e-300;
  const double reported = *other.objective / f.obj;
  if (std::fabs(reported - *base.objective) > tol)
    fault("objective " + fmt_num(*other.objective) + " (" + fmt_num(reported) + " in the model's units), at its own units " +
          fmt_num(*base.objective));
  if (std::fabs(obj - *base.objective) > tol)
    fault("the point gives the objective " + fmt_num(obj) + " in the model's units, at its own units " +
          fmt_num(*base.objective));
  // A row is judged beside its terms and products at the columns' sizes
  // too: a column met within a millionth of its size may leave that much in
  // a row (X2 of -4 .. 0 at -2.8e-15 in -X2 <= 0; a free X1 of -1 .. 2 at
  // -1e-8 in -X1 <= 0; X1 * X2 at -1e-8 in -X1 * X2 >= 0 with X1 of -2 .. 3),
  // which a right-hand side of 0 and terms that vanish at the point do not
  // show.
  for (size_t i = 0; i < m.rows.size(); ++i) {
    const Row& r = m.rows[i];
    double act = 0, scale = std::fabs(r.rhs);
    // A ranged row is as large as its range (X1 + X5 between -7 and 0, met
    // at 1e-8 with X1 = 0, is met within its size).
    for (const Row& other : m.rows)
      if (&other != &r && other.terms == r.terms && products_in_row(m, static_cast<size_t>(&other - &m.rows[0])).empty())
        scale += std::fabs(other.rhs - r.rhs);
    for (auto [j, a] : r.terms) act += a * x[j], scale += std::fabs(a) * std::max(std::fabs(x[j]), col_size[j]);
    for (const QTerm& q : products_in_row(m, i))
      act += q.coef * x[q.i] * x[q.j],
          scale += std::fabs(q.coef) * std::max(std::fabs(x[q.i]), col_size[q.i]) * std::max(std::fabs(x[q.j]), col_size[q.j]);
    const double viol = r.rel == '<' ? act - r.rhs : r.rel == '>' ? r.rhs - act : std::fabs(act - r.rhs);
    if (viol > 1e-6 * scale)
      fault("row " + r.name + " broken in the model's units: activity " + fmt_num(act) + ", right-hand side " + fmt_num(r.rhs));
  }
  return faults;
}

void add_units(const Options& o, Suite& s) {
  static const std::set<std::string> none;
  // Each model (the shapes first, then models of the random family) at its
  // own units and in three others.
  const std::vector<std::pair<Model, UnitFactors>> shapes = units_shapes();
  for (int k = 0; k < o.units && (!o.one() || o.only_units >= 0); ++k) {
    if (o.only_units >= 0 && k != o.only_units) continue;
    const bool shape = k < static_cast<int>(shapes.size());
    if (shape && !shapes[k].first.awaiting.empty() && o.awaiting().count(shapes[k].first.awaiting)) continue;
    Model m = shape ? shapes[k].first : generate(o.seed + 4099, k, none);
    m.units_pair = m.no_cutoff = true;
    m.unpreprocessed = m.global = false;
    const std::string label = (shape ? "shape " + m.name : "model " + std::to_string(k) + " of seed " +
                                                               std::to_string(o.seed) + " (" + kind_name(m.kind) + ")") +
                              " of the units family";
    const size_t at = s.add(m, label + " at its own units");
    for (int v = 0; v < 3; ++v) {
      UnitFactors f = shape && v == 0 ? shapes[k].second : units_of(m, k, v);
      Model other = m;
      other.text = units_text(m, f);
      const size_t twin = s.add(std::move(other), label + " in other units: " + f.what);
      s.joint.push_back([at, twin, f, &s](std::vector<Outcome>& out) {
        for (const std::string& fault : check_units(s.models[at], f, out[at].report, out[twin].report, false, false))
          out[twin].faults.push_back(fault);
      });
    }
  }
}

}  // namespace solvecheck
