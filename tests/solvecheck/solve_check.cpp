// A solve test that checks itself: small random models (LP, MIP, sets,
// semicontinuous columns, convex QP) are written as model text, solved with GO
// through the terminal program praxo, and every answer is checked from the
// solution report alone, without trusting the solver:
//   - a model built to be feasible and bounded must end with an optimum;
//   - every column within its bounds, integral where declared so, every
//     SOS1/SOS2/CARD set and semicontinuous column kept;
//   - every row activity (computed from the reported values) within its
//     right-hand side, and the reported slack equal to it (>= 0 when met);
//   - the objective value equal to the objective at the reported values;
//   - for LPs and convex QPs the reported duals and reduced costs form an
//     optimality certificate: reduced cost = sense * gradient + sum of dual
//     price * coefficient, the sign conditions of both, complementary
//     slackness, and for LPs strong duality;
//   - for pure-integer models with bounded columns the optimum by enumeration;
//   - integer models are solved both with the integer preprocessing (the
//     default) and without it (SET REDUCE 0).
// Integer nonlinear models (--nonlinear N of them, count / 10 by default:
// products, squares and cubes of integer columns in the objective and the
// rows, convex or not, sometimes with sets) go through the integer nonlinear
// search (whose answer on a nonconvex model may be local: never better than
// the optimum by enumeration, and equal to it when called global) and through
// the global search (SET GLOBAL 1), whose answer must be the optimum. Neither
// may end praxo (the integer solvers' own assertions abort the process).
// The model data are small integers, so enumeration is exact. Convex
// integer nonlinear models at large scales (--scaled N, count / 100 by
// default: right-hand sides of 1e6 to 1e13) must be called globally optimal
// at the optimum that enumeration with the continuous column in closed form
// gives (see generate_scaled). Chance-
// constrained stochastic programs (--chance N of them, count / 20 by default)
// are checked against their scenario subsets solved as plain models, and
// their reported values scenario by scenario (see check_chance). Big-M
// models (--big-m N of them, count / 10 by default: continuous columns
// switched by 0-1 and semicontinuous columns, some without an upper limit,
// through rows with coefficients of 1e6 to 1e12) are checked against the
// best of their switch models, one linear program for each setting of the
// switches (see check_big_m); every third asks for a small demand (5 down
// to 5e-5) through switches of 1e10 to 1e16, its optimum in closed form
// (see generate_demand).
// Nonlinear models with nonsmooth terms (--nonsmooth N, count / 10 by
// default) are checked by evaluating the model and against a fine grid (see
// generate_nonsmooth); so are the same models stretched to columns and
// arguments of 1e5 to 6e6, their column bounds given as rows
// (--large-nonsmooth N, count / 20 by default).
// Models with log and exp terms (--unbounded N, none by default) whose
// objective runs away along a ray through those terms must be called
// unbounded; their bounded look-alikes must not be, and an optimum they
// report must be the one the closed form gives (see generate_log_exp).
// Convex QPs with their rows multiplied by 1e8 to 1e10 (--row-scaled N, none
// by default) must be called optimal at the optimum of the same model at
// its own scale (see generate_row_scaled).
// The units family (--units N, none by default): N models, the shapes of
// units_shapes (an LP and a 0-1 model with objectives of 1e-5, a QP in
// dollars, a product with a column at its bound) and then models of the
// random family, each solved at its own units and again in three others:
// rows, columns (continuous ones) and the objective multiplied by powers of
// ten from 1e-6 to 1e10. The status must be the same and the point, taken
// back to the model's units, must meet its rows and bounds and give its
// optimum, within 1e-6 of the size of the numbers each test belongs to (see
// check_units).
//
//   solve_check --praxo PATH [--seed S] [--count N] [--jobs J] [--batch B]
//               [--all-features] [--keep DIR] [--only K] [--chance N]
//               [--only-chance K] [--nonlinear N] [--only-nonlinear K]
//               [--big-m N] [--only-big-m K] [--scaled N] [--only-scaled K]
//               [--nonsmooth N] [--only-nonsmooth K] [--large-nonsmooth N] [--only-large-nonsmooth K]
//               [--unbounded N] [--only-unbounded K] [--row-scaled N] [--only-row-scaled K]
//               [--units N] [--only-units K]
//               [--verbose]
//
// The same seed and count give the same models; model K of a run can be
// rerun alone with --only K (its text is printed with every failure).
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <limits>
#include <map>
#include <mutex>
#include <numeric>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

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
const std::set<std::string> kAwaitingFix = {};

constexpr double kInf = std::numeric_limits<double>::infinity();

enum class Kind { LP, PureInteger, MixedInteger, Sets, QP, Chance, Nonlinear, BigM, Nonsmooth, Unbounded };
const char* kind_name(Kind k) {
  switch (k) {
    case Kind::LP: return "LP";
    case Kind::PureInteger: return "pure integer";
    case Kind::MixedInteger: return "mixed integer";
    case Kind::Sets: return "sets";
    case Kind::QP: return "QP";
    case Kind::Chance: return "chance-constrained";
    case Kind::Nonlinear: return "integer nonlinear";
    case Kind::BigM: return "big-M";
    case Kind::Nonsmooth: return "nonsmooth";
    case Kind::Unbounded: return "log and exp (unbounded or not)";
  }
  return "?";
}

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
  bool expect_unbounded = false;               // log and exp family: unbounded by construction
  bool nonconvex_look_alike = false;           // log and exp family: a local optimum may lie off the optimum
  bool no_cutoff = false;                      // solved with SET CUTOFF 0: tiny duals reported as they are
  bool units_pair = false;                     // units family: checked against its twin (check_units) only
};

bool is_integer_kind(Kind k) {
  return k == Kind::PureInteger || k == Kind::MixedInteger || k == Kind::Sets || k == Kind::BigM;
}

const std::vector<QTerm>& products_in_row(const Model& m, size_t i) {
  static const std::vector<QTerm> none;
  return i < m.row_products.size() ? m.row_products[i] : none;
}

std::string product_name(const Model& m, const QTerm& q) {
  return q.i == q.j ? m.cols[q.i].name + "^2" : m.cols[q.i].name + "*" + m.cols[q.j].name;
}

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

FixedMember set_member_fixed(const Model& m) {
  std::vector<bool> fixed(m.cols.size(), false), certain(m.cols.size(), true);
  for (bool more = true; more;) {
    more = false;
    for (size_t i = 0; i < m.rows.size(); ++i) {
      if (m.rows[i].rel != '=') continue;
      std::set<int> open;
      bool sure = true;
      for (auto [j, a] : m.rows[i].terms)
        if (a != 0) {
          if (!fixed[j]) open.insert(j);
          else sure = sure && certain[j];
        }
      for (const QTerm& q : products_in_row(m, i))
        for (int j : {q.i, q.j})
          if (q.coef != 0) {
            sure = false;
            if (!fixed[j]) open.insert(j);
          }
      if (open.size() == 1) {
        fixed[*open.begin()] = more = true;
        certain[*open.begin()] = sure;
      }
    }
  }
  for (const SetDecl& d : m.sets)
    for (int j : d.members)
      if (fixed[j]) return {d.label, m.cols[j].name, certain[j]};
  return {};
}

std::string fmt_num(double v) {
  if (v == std::floor(v) && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(v));
  // The shortest text that reads back as v (0.0005, not 0.00050000000000000001).
  for (int digits = 15; ; ++digits) {
    std::ostringstream s;
    s.precision(digits);
    s << v;
    if (digits == 17 || std::stod(s.str()) == v) return s.str();
  }
}

// The factors of a model in other units (the units family): row i times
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

// The model text of m in the units f.
std::string units_text(const Model& m, const UnitFactors& f) {
  std::ostringstream t;
  t << "MODEL:\n[OBJ] " << (m.maximize ? "MAX" : "MIN") << " =";
  bool first = true;
  // A whole coefficient as an integer (a big M of 1e16 too), any other as fmt_num.
  auto text = [](double v) {
    return v == std::floor(v) && v < 9e18 ? std::to_string(static_cast<long long>(v)) : fmt_num(v);
  };
  auto term = [&](double coef, const std::string& what) {
    if (coef == 0) return;
    if (first) t << " " << (coef < 0 ? "-" + text(-coef) : text(coef)) << "*" << what;
    else t << (coef < 0 ? " - " : " + ") << text(std::fabs(coef)) << "*" << what;
    first = false;
  };
  for (size_t j = 0; j < m.cols.size(); ++j) term(m.cost[j] * f.col[j] * f.obj, m.cols[j].name);
  for (const QTerm& q : m.quad) term(q.coef * f.col[q.i] * f.col[q.j] * f.obj, product_name(m, q));
  for (const Cube& c : m.cubes) term(c.coef * std::pow(f.col[c.i], 3) * f.obj, m.cols[c.i].name + "^3");
  if (first) t << " 0";
  t << ";\n";
  for (size_t i = 0; i < m.rows.size(); ++i) {
    const Row& r = m.rows[i];
    t << "[" << r.name << "]";
    first = true;
    for (auto [j, a] : r.terms) term(a * f.row[i] * f.col[j], m.cols[j].name);
    for (const QTerm& q : products_in_row(m, i)) term(q.coef * f.row[i] * f.col[q.i] * f.col[q.j], product_name(m, q));
    if (first) t << " 0";
    t << (r.rel == '<' ? " <= " : r.rel == '>' ? " >= " : " = ") << fmt_num(r.rhs * f.row[i]) << ";\n";
  }
  for (size_t j = 0; j < m.cols.size(); ++j) {
    const Column& c = m.cols[j];
    if (c.binary) {
      t << "@BIN(" << c.name << ");\n";
      continue;
    }
    if (c.integer) t << "@GIN(" << c.name << ");\n";
    if (c.free) t << "@FREE(" << c.name << ");\n";
    else if (c.bound_row) t << "[B" << c.name << "] " << c.name << " <= " << fmt_num(c.hi) << ".5;\n";
    else if (c.hi < kInf || c.lo != 0)
      t << "@BND(" << fmt_num(c.lo / f.col[j]) << ", " << c.name << ", "
        << (c.hi < kInf ? fmt_num(c.hi / f.col[j]) : "1E30") << ");\n";
    if (c.semic)
      t << "@SEMIC(" << fmt_num(c.semic_lo / f.col[j]) << ", " << c.name << ", "
        << (c.semic_open ? "1E30" : fmt_num(c.semic_hi / f.col[j])) << ");\n";
  }
  for (const SetDecl& s : m.sets) {
    const char* fn = s.type == 1 ? "@SOS1" : s.type == 2 ? "@SOS2" : "@CARD";
    for (int j : s.members) t << fn << "('" << s.label << "', " << m.cols[j].name << ");\n";
    if (s.type == 4) t << "@CARD('" << s.label << "', " << s.card << ");\n";
  }
  t << "END\n";
  return t.str();
}

std::string model_text(const Model& m) {
  if (!m.text.empty()) return m.text;
  return units_text(m, UnitFactors::none(m));
}

// ---------------------------------------------------------------------------
// Generator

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
Gen family_random(uint64_t seed, int index, uint64_t salt) {
  static const std::set<std::string> none;
  return Gen(seed * 1000003ULL + static_cast<uint64_t>(index) * 7919ULL + salt, none);
}

long domain_size(const Column& c) { return static_cast<long>(c.hi - c.lo) + 1; }

Model generate(uint64_t seed, int index, const std::set<std::string>& awaiting) {
  Gen g(seed * 1000003ULL + static_cast<uint64_t>(index) * 7919ULL + 17, awaiting);
  Model m;
  m.name = "M" + std::to_string(index);
  long r = g.pick(0, 99);
  m.kind = r < 32 ? Kind::LP : r < 57 ? Kind::PureInteger : r < 72 ? Kind::MixedInteger : r < 92 ? Kind::Sets : Kind::QP;
  m.maximize = g.chance(0.5);
  const double sense = m.maximize ? -1 : 1;  // objective * sense is minimised
  int n = m.kind == Kind::PureInteger ? static_cast<int>(g.pick(2, 12)) : static_cast<int>(g.pick(2, 7));
  std::vector<long> x0(n, 0);  // a point that every row and declaration keeps
  long domain_product = 1;
  bool set_members_integer = g.chance(0.5);
  for (int j = 0; j < n; ++j) {
    Column c;
    c.name = "X" + std::to_string(j + 1);
    bool integer = m.kind == Kind::PureInteger || (m.kind == Kind::MixedInteger && g.chance(0.5)) ||
                   (m.kind == Kind::Sets && set_members_integer && g.chance(0.7));
    if (integer) {
      c.integer = true;
      if (g.chance(0.4) || domain_product > 20000) {
        c.binary = true;
        c.lo = 0, c.hi = 1;
      } else {
        c.lo = g.chance(0.7) ? 0 : -g.pick(1, 2);
        c.hi = c.lo + g.pick(1, 4);
      }
      domain_product *= domain_size(c);
      x0[j] = g.pick(static_cast<long>(c.lo), static_cast<long>(c.hi));
    } else {
      long t = g.pick(0, 99);
      if (t < 55) {
        c.lo = g.chance(0.7) ? 0 : -g.pick(1, 4);
        c.hi = c.lo + g.pick(1, 10);
      } else if (t < 70 && m.kind != Kind::QP) {
        c.lo = 0, c.hi = kInf;  // default bounds: the objective must not gain along it
      } else if (t < 85) {
        c.free = true, c.lo = -kInf, c.hi = kInf;
      } else {
        c.lo = c.hi = g.pick(-3, 5);  // fixed
      }
      if (c.free) x0[j] = g.pick(-5, 5);
      else if (c.hi == kInf) x0[j] = g.pick(0, 5);
      else x0[j] = g.pick(static_cast<long>(c.lo), static_cast<long>(c.hi));
    }
    m.cols.push_back(c);
  }
  // Sets and semicontinuous columns: members have bounds 0..u, and x0 keeps
  // every condition.
  std::vector<bool> in_set(n, false);
  if (m.kind == Kind::Sets) {
    for (int j = 0; j < n; ++j) {
      Column& c = m.cols[j];
      if (c.binary || c.free || c.lo == c.hi) {
        c.free = false, c.binary = false;
        c.lo = 0, c.hi = g.pick(2, 6);
      }
      c.lo = 0;
      if (c.hi == kInf) c.hi = g.pick(2, 8);
      if (c.hi < 2) c.hi = 2;
      x0[j] = g.pick(0, static_cast<long>(c.hi));
    }
    std::vector<int> order(n);
    for (int j = 0; j < n; ++j) order[j] = j;
    std::shuffle(order.begin(), order.end(), g.rng);
    size_t at = 0;
    int nsets = g.on("sos_card_sets") ? static_cast<int>(g.pick(1, 2)) : 0;
    for (int s = 0; s < nsets && at + 2 <= order.size(); ++s) {
      SetDecl d;
      long t = g.pick(0, 2);
      d.type = t == 0 ? 1 : t == 1 ? 2 : 4;
      d.label = "S" + std::to_string(s + 1);
      size_t size = std::min<size_t>(order.size() - at, static_cast<size_t>(g.pick(2, 4)));
      for (size_t k = 0; k < size; ++k) d.members.push_back(order[at++]);
      // x0 keeps the set: zero every member but the allowed ones.
      std::vector<bool> keep(d.members.size(), false);
      if (d.type == 1) keep[g.pick(0, static_cast<long>(size) - 1)] = true;
      if (d.type == 2) {
        size_t k = static_cast<size_t>(g.pick(0, static_cast<long>(size) - 2));
        keep[k] = keep[k + 1] = true;
      }
      if (d.type == 4) {
        d.card = static_cast<int>(g.pick(1, static_cast<long>(size) - 1));
        for (int k = 0; k < d.card; ++k) keep[g.pick(0, static_cast<long>(size) - 1)] = true;
      }
      for (size_t k = 0; k < size; ++k) {
        in_set[d.members[k]] = true;
        if (!keep[k]) x0[d.members[k]] = 0;
      }
      m.sets.push_back(d);
    }
    for (int j = 0; j < n; ++j) {
      Column& c = m.cols[j];
      if (in_set[j] || !g.chance(0.5)) continue;
      c.semic = true;
      c.semic_hi = static_cast<long>(c.hi);
      c.semic_lo = g.pick(1, c.semic_hi - 1);
      x0[j] = g.chance(0.4) ? 0 : g.pick(c.semic_lo, c.semic_hi);
    }
  }
  // Objective; a column without an upper bound must not improve it.
  m.cost.assign(n, 0);
  for (int j = 0; j < n; ++j) {
    if (g.chance(0.85)) m.cost[j] = g.pick(-6, 6);
    if (m.cols[j].hi == kInf && !m.cols[j].free && sense * m.cost[j] < 0) m.cost[j] = -m.cost[j];
  }
  if (m.kind == Kind::QP) {
    // Convex (MIN) or concave (MAX): positive squares, one cross term that
    // keeps the matrix definite.
    std::vector<int> sq;
    for (int j = 0; j < n; ++j)
      if (m.cols[j].lo != m.cols[j].hi && g.chance(0.7)) {
        m.quad.push_back({j, j, m.maximize ? -g.pick(1, 3) : g.pick(1, 3)});
        sq.push_back(j);
      }
    if (sq.size() >= 2 && g.chance(0.5)) m.quad.push_back({sq[0], sq[1], g.chance(0.5) ? 1 : -1});
    if (sq.empty()) {
      int j = 0;
      while (j < n && m.cols[j].lo == m.cols[j].hi) ++j;
      if (j == n) m.cols[0].hi = m.cols[0].lo + 3, j = 0;
      m.quad.push_back({j, j, m.maximize ? -1L : 1L});
    }
  }
  // Rows around x0.
  int nrows = static_cast<int>(g.pick(1, 6));
  int rowno = 0;
  auto add_row = [&](std::vector<std::pair<int, long>> terms, char rel, long slack, const std::string& name) {
    long act = 0;
    for (auto [j, a] : terms) act += a * x0[j];
    Row row;
    row.name = name;
    row.terms = std::move(terms);
    row.rel = rel;
    row.rhs = rel == '<' ? act + slack : rel == '>' ? act - slack : act;
    m.rows.push_back(row);
  };
  auto random_terms = [&](int count) {
    std::vector<int> cols(n);
    for (int j = 0; j < n; ++j) cols[j] = j;
    std::shuffle(cols.begin(), cols.end(), g.rng);
    std::vector<std::pair<int, long>> terms;
    for (int k = 0; k < count && k < n; ++k) {
      long a = g.pick(1, 5) * (g.chance(0.5) ? 1 : -1);
      terms.push_back({cols[k], a});
    }
    std::sort(terms.begin(), terms.end());
    return terms;
  };
  for (int i = 0; i < nrows; ++i) {
    auto terms = random_terms(static_cast<int>(g.pick(1, std::min(n, 4))));
    long t = g.pick(0, 99);
    // A one-column equation fixes its column, and a fixed column may not be
    // in an SOS or CARD set (message 270).
    if (t >= 70 && t < 85 && terms.size() == 1 && in_set[terms[0].first]) t = 0;
    auto slack = [&] { return g.chance(0.35) ? 0 : g.pick(1, 4); };
    ++rowno;
    if (t < 35) add_row(terms, '<', slack(), "R" + std::to_string(rowno));
    else if (t < 70) add_row(terms, '>', slack(), "R" + std::to_string(rowno));
    else if (t < 85) add_row(terms, '=', 0, "R" + std::to_string(rowno));
    else {  // a ranged row: the same expression between two limits
      add_row(terms, '>', slack(), "R" + std::to_string(rowno) + "L");
      add_row(terms, '<', slack(), "R" + std::to_string(rowno) + "U");
    }
  }
  // A free column is held by a ranged pair with a bounded partner.
  for (int j = 0; j < n; ++j) {
    if (!m.cols[j].free) continue;
    std::vector<std::pair<int, long>> terms = {{j, 1}};
    for (int k = 0; k < n; ++k)
      if (k != j && !m.cols[k].free && m.cols[k].hi < kInf) {
        terms.push_back({k, g.pick(1, 3)});
        std::sort(terms.begin(), terms.end());
        break;
      }
    ++rowno;
    add_row(terms, '>', g.pick(0, 5), "F" + std::to_string(rowno) + "L");
    add_row(terms, '<', g.pick(0, 5), "F" + std::to_string(rowno) + "U");
  }
  // Integer columns in no row are allowed (a switch keeps them out).
  if (!g.on("integer_column_in_no_row")) {
    for (int j = 0; j < n; ++j) {
      if (!m.cols[j].integer) continue;
      bool used = false;
      for (const Row& row : m.rows)
        for (auto [k, a] : row.terms) used |= k == j;
      if (used) continue;
      Row& row = m.rows[g.pick(0, static_cast<long>(m.rows.size()) - 1)];
      long a = g.pick(1, 3);
      row.terms.push_back({j, a});
      std::sort(row.terms.begin(), row.terms.end());
      row.rhs += a * x0[j];
    }
  }
  return m;
}

// An integer nonlinear model: a few integer columns with small ranges (some
// upper bounds written as a row with a fractional limit, which the nonlinear
// solvers see as a row, not a bound), an
// objective of linear terms, products, squares (of either sign, so convex or
// not) and perhaps a cube, rows around a point x0 that keeps every one of
// them, some with a product, and perhaps a set. Every other one is solved
// with the global search.
Model generate_nonlinear(uint64_t seed, int index, const std::set<std::string>& awaiting) {
  Gen g(seed * 1000003ULL + static_cast<uint64_t>(index) * 7919ULL + 43, awaiting);
  Model m;
  m.name = "N" + std::to_string(index);
  m.kind = Kind::Nonlinear;
  m.maximize = g.chance(0.5);
  m.global = index % 2 == 1;
  const int n = static_cast<int>(g.pick(2, 5));
  std::vector<long> x0(n);
  for (int j = 0; j < n; ++j) {
    Column c;
    c.name = "X" + std::to_string(j + 1);
    c.integer = true;
    c.lo = g.chance(0.6) ? 0 : -g.pick(1, 2);
    c.hi = c.lo + g.pick(1, 4);
    c.binary = c.lo == 0 && c.hi == 1 && g.chance(0.5);
    c.bound_row = c.lo == 0 && !c.binary && g.chance(0.5);
    x0[j] = g.pick(static_cast<long>(c.lo), static_cast<long>(c.hi));
    m.cols.push_back(c);
  }
  m.cost.assign(n, 0);
  for (int j = 0; j < n; ++j)
    if (g.chance(0.8)) m.cost[j] = g.pick(-6, 6);
  auto product = [&] {
    return QTerm{static_cast<int>(g.pick(0, n - 1)), static_cast<int>(g.pick(0, n - 1)),
                 g.pick(1, 4) * (g.chance(0.5) ? 1 : -1)};
  };
  for (int k = 0, terms = static_cast<int>(g.pick(1, 3)); k < terms; ++k) m.quad.push_back(product());
  if (g.chance(0.3)) m.cubes.push_back({static_cast<int>(g.pick(0, n - 1)), g.pick(1, 2) * (g.chance(0.5) ? 1 : -1)});
  // A set over columns from 0 up, x0 kept within it.
  if (n >= 3 && g.chance(0.3) && (m.global || g.on("nonlinear_sets"))) {
    SetDecl d;
    const long t = g.pick(0, 2);
    d.type = t == 0 ? 1 : t == 1 ? 2 : 4;
    d.label = "S1";
    const int size = static_cast<int>(g.pick(2, n));
    for (int k = 0; k < size; ++k) {
      Column& c = m.cols[k];
      c.lo = 0, c.hi = std::max(1.0, c.hi), c.binary = c.binary && c.hi == 1, c.bound_row = c.bound_row && !c.binary;
      x0[k] = 0;
      d.members.push_back(k);
    }
    const int kept = static_cast<int>(g.pick(0, size - (d.type == 2 ? 2 : 1)));
    x0[kept] = g.pick(0, static_cast<long>(m.cols[kept].hi));
    if (d.type == 2) x0[kept + 1] = g.pick(0, static_cast<long>(m.cols[kept + 1].hi));
    if (d.type == 4) d.card = static_cast<int>(g.pick(1, size - 1));
    m.sets.push_back(d);
  }
  // (no more equations than columns: Ipopt refuses a model with too few
  // degrees of freedom, message 191, even where the integer point meets them)
  int equations = 0;
  for (int i = 0, rows = static_cast<int>(g.pick(1, 4)); i < rows; ++i) {
    Row r;
    r.name = "R" + std::to_string(i + 1);
    for (int j = 0; j < n; ++j)
      if (g.chance(0.6)) r.terms.push_back({j, g.pick(1, 5) * (g.chance(0.5) ? 1 : -1)});
    std::vector<QTerm> products;
    if (g.chance(0.4) || r.terms.empty()) products.push_back(product());
    long act = 0;
    for (auto [j, a] : r.terms) act += a * x0[j];
    for (const QTerm& q : products) act += q.coef * x0[q.i] * x0[q.j];
    const long t = g.pick(0, 9), slack = g.chance(0.35) ? 0 : g.pick(1, 4);
    // (a one-column equation fixes its column, which may not be in a set: message 270)
    r.rel = t < 4 ? '<' : t < 8 || (r.terms.size() == 1 && products.empty()) || equations + 1 >= n ? '>' : '=';
    equations += r.rel == '=';
    r.rhs = r.rel == '<' ? act + slack : r.rel == '>' ? act - slack : act;
    m.rows.push_back(r);
    m.row_products.push_back(products);
  }
  return m;
}

// A big-M model: continuous columns X, each switched on by a 0-1 column or a
// semicontinuous column W through a row X - M W <= C with M from 1e6 to
// 1e12 (a switch that is 0 holds X at C at most), switches that cost, X that
// gain, and rows of small coefficients over the X around a point x0 that
// keeps every row. Half the semicontinuous switches have no upper limit
// (@SEMIC( l, W, 1E30): only the rows hold them). Every third model asks
// for a small demand instead (generate_demand). Its optimum comes from its
// switch models (below).
Model generate_demand(Gen& g, Model m);

Model generate_big_m(uint64_t seed, int index, const std::set<std::string>& awaiting) {
  Gen g(seed * 1000003ULL + static_cast<uint64_t>(index) * 7919ULL + 61, awaiting);
  Model m;
  m.name = "B" + std::to_string(index);
  m.kind = Kind::BigM;
  m.unpreprocessed = index % 2 == 1;
  if (index % 3 == 2) return generate_demand(g, m);
  m.maximize = g.chance(0.5);
  const long sense = m.maximize ? -1 : 1;  // objective * sense is minimised
  const int nx = static_cast<int>(g.pick(1, 4));
  const int nw = static_cast<int>(g.pick(1, std::min(nx, 3)));
  std::vector<double> x0;
  for (int j = 0; j < nx; ++j) {
    Column c;
    c.name = "X" + std::to_string(j + 1);
    c.hi = static_cast<double>(g.pick(5, 400));
    m.cols.push_back(c);
  }
  std::vector<bool> on(nw);
  for (int k = 0; k < nw; ++k) {
    Column c;
    c.name = "W" + std::to_string(k + 1);
    c.integer = true;
    if (g.chance(0.6)) {
      c.binary = true, c.hi = 1;
    } else {
      c.integer = false, c.semic = true;
      c.semic_lo = g.pick(1, 3);
      c.semic_hi = c.semic_lo + g.pick(0, 6);
      c.semic_open = g.chance(0.5);
      c.hi = c.semic_open ? kInf : static_cast<double>(c.semic_hi);
    }
    on[k] = g.chance(0.6);
    m.cols.push_back(c);
  }
  const long big[] = {1000000L,     10000000L,     100000000L,     120000000L,
                      1000000000L,  10000000000L,  100000000000L,  1000000000000L};
  std::vector<long> point(m.cols.size(), 0);  // x0 and the switches' values
  for (int k = 0; k < nw; ++k) point[nx + k] = on[k] ? std::max(1L, m.cols[nx + k].semic_lo) : 0;
  for (int j = 0; j < nx; ++j) {
    const int k = j % nw;
    const long c = g.chance(0.7) ? 0 : g.pick(1, 5);
    point[j] = on[k] ? g.pick(0, static_cast<long>(m.cols[j].hi)) : g.pick(0, std::min(c, static_cast<long>(m.cols[j].hi)));
    m.rows.push_back({"M" + std::to_string(j + 1), {{j, 1}, {nx + k, -big[g.pick(0, 7)]}}, '<', static_cast<double>(c)});
  }
  m.cost.assign(m.cols.size(), 0);
  for (int j = 0; j < nx; ++j) m.cost[j] = -sense * g.pick(1, 9);
  for (int k = 0; k < nw; ++k) m.cost[nx + k] = sense * g.pick(1, 60);
  // Rows of small coefficients over the X (and the semicontinuous switches), around the point.
  for (int i = 0, rows = static_cast<int>(g.pick(1, 3)); i < rows; ++i) {
    Row r;
    r.name = "R" + std::to_string(i + 1);
    for (int j = 0; j < static_cast<int>(m.cols.size()); ++j)
      if ((j < nx || m.cols[j].semic) && g.chance(0.6)) r.terms.push_back({j, g.pick(1, 4) * (g.chance(0.8) ? 1 : -1)});
    if (r.terms.empty()) r.terms.push_back({static_cast<int>(g.pick(0, nx - 1)), 1});
    long act = 0;
    for (auto [j, a] : r.terms) act += a * point[j];
    r.rel = g.chance(0.75) ? '<' : '>';
    const long slack = g.chance(0.3) ? 0 : g.pick(1, 20);
    r.rhs = static_cast<double>(r.rel == '<' ? act + slack : act - slack);
    m.rows.push_back(r);
  }
  return m;
}

// A demand model: X that cost and have no upper bound, each switched on by
// a 0-1 or semicontinuous column W through X - M W <= 0 with M from 1e10 to
// 1e16, at times an X that no switch holds at a high cost, and one row
// asking the X for a small demand D (5 down to 5e-5). The relaxation's
// switch at D / M (down to 5e-21) lies below any integrality tolerance:
// such a model was called infeasible.
Model generate_demand(Gen& g, Model m) {
  m.maximize = false;
  const int nx = static_cast<int>(g.pick(1, 3));
  for (int j = 0; j < nx; ++j) {
    Column c;
    c.name = "X" + std::to_string(j + 1);
    m.cols.push_back(c);
  }
  for (int k = 0; k < nx; ++k) {
    Column c;
    c.name = "W" + std::to_string(k + 1);
    if (g.chance(0.6)) {
      c.integer = c.binary = true, c.hi = 1;
    } else {
      c.semic = true;
      c.semic_lo = g.pick(1, 3);
      c.semic_hi = c.semic_lo + g.pick(0, 6);
      c.semic_open = g.chance(0.5);
      c.hi = c.semic_open ? kInf : static_cast<double>(c.semic_hi);
    }
    m.cols.push_back(c);
  }
  const bool spare = g.chance(0.4);  // an X without a switch
  if (spare) {
    Column c;
    c.name = "XS";
    m.cols.push_back(c);
  }
  // A semicontinuous switch takes M of 1e10: from 1e12, with the switch on,
  // the linear solver's scaling can hide a demand of 5e-5 (the answer is
  // then right but only "feasible").
  const double big[] = {1e10, 1e12, 1e13, 1e16};
  for (int j = 0; j < nx; ++j) {
    const double M = big[g.pick(0, m.cols[nx + j].semic ? 0 : 3)];
    m.rows.push_back({"M" + std::to_string(j + 1), {{j, 1}, {nx + j, -static_cast<long>(M)}}, '<', 0});
  }
  const double demand[] = {5, 0.5, 0.005, 0.0005, 0.00005};
  Row r{"DEMAND", {}, '>', demand[g.pick(0, 4)]};
  for (int j = 0; j < nx; ++j) r.terms.push_back({j, 1});
  if (spare) r.terms.push_back({2 * nx, 1});
  m.rows.push_back(r);
  m.cost.assign(m.cols.size(), 0);
  for (int j = 0; j < nx; ++j) m.cost[j] = g.pick(1, 9);
  for (int k = 0; k < nx; ++k) m.cost[nx + k] = g.pick(1, 100);
  if (spare) m.cost[2 * nx] = g.pick(1000, 100000);
  // Its optimum in closed form: one switch on at its least value and its X
  // meeting the demand, or the X without a switch alone. (Its switch models
  // would be LPs such as X <= 0, X >= 0.0005, which the LP path calls a
  // numerical error rather than infeasible: not what this family checks.)
  const double d = m.rows.back().rhs;
  double best = spare ? d * static_cast<double>(m.cost[2 * nx]) : kInf;
  for (int j = 0; j < nx; ++j) {
    const Column& w = m.cols[nx + j];
    const double least = w.binary ? 1.0 : static_cast<double>(w.semic_lo);
    best = std::min(best, static_cast<double>(m.cost[nx + j]) * least + d * static_cast<double>(m.cost[j]));
  }
  m.expected_objective = best;
  return m;
}

// The switch models of a big-M model: one linear program for each setting
// of its switches (a 0-1 column fixed at 0 or 1, a semicontinuous column
// fixed at 0 or held within its range), solved and checked as LPs; the best
// of them is the model's optimum. A fixed switch is taken out of its rows
// (its big M moved to the right-hand side), so that each LP is plainly
// scaled.
std::vector<Model> switch_models(const Model& m) {
  if (m.expected_objective) return {};  // a demand model: its optimum is known
  std::vector<int> switches;
  for (size_t j = 0; j < m.cols.size(); ++j)
    if (m.cols[j].binary || m.cols[j].semic) switches.push_back(static_cast<int>(j));
  std::vector<Model> subs;
  for (int mask = 0; mask < (1 << switches.size()); ++mask) {
    Model sub = m;
    sub.kind = Kind::LP;
    sub.expect_optimum = false;
    sub.unpreprocessed = false;
    sub.expected_objective.reset();
    sub.name = m.name + "S" + std::to_string(mask);
    for (size_t k = 0; k < switches.size(); ++k) {
      Column& c = sub.cols[switches[k]];
      const bool up = mask >> k & 1;
      if (c.binary) c.lo = c.hi = up ? 1 : 0;
      else if (up) c.lo = static_cast<double>(c.semic_lo), c.hi = c.semic_open ? kInf : static_cast<double>(c.semic_hi);
      else c.lo = c.hi = 0;
      c.binary = c.integer = c.semic = false;
      if (c.lo != c.hi) continue;
      for (Row& r : sub.rows)
        for (size_t t = 0; t < r.terms.size(); ++t)
          if (r.terms[t].first == switches[k]) {
            r.rhs -= static_cast<double>(r.terms[t].second) * c.lo;
            r.terms.erase(r.terms.begin() + static_cast<long>(t));
            break;
          }
    }
    subs.push_back(std::move(sub));
  }
  return subs;
}

// Whole square root: the largest x with x * x <= v (v >= 0, below 2^62).
long whole_sqrt(long v) {
  long x = static_cast<long>(std::sqrt(static_cast<long double>(v)));
  while (x > 0 && x * x > v) --x;
  while ((x + 1) * (x + 1) <= v) ++x;
  return x;
}

// A convex integer nonlinear model at a large scale (a right-hand side R of
// 1e6 to 1e13), where the local solves of the integer search meet rows far
// from unit size. Its optimum comes from enumerating the integer columns,
// each with the continuous column solved in closed form:
//   0: MIN = -a*X1 (or MAX = a*X1); b*X1^2 <= R; X1 integer: X1 = isqrt(R / b)
//   1: MAX = X1 + c*X2; X1^2 + X2^2 <= R; X1 integer, X2 continuous: the
//      objective over X1 is concave, its best whole X1 next to sqrt(R / (1 + c^2))
//   2: MIN = -X1 - c*X2; X1^2 + c*X2^2 <= R; both integer: every X1 enumerated
// The answer must be called globally optimal, with that objective.
Model generate_scaled(uint64_t seed, int index) {
  Gen g = family_random(seed, index, 71);
  Model m;
  m.name = "L" + std::to_string(index);
  m.kind = Kind::Nonlinear;
  m.must_prove = true;
  const double exponent = std::uniform_real_distribution<double>(6.0, 13.0)(g.rng);
  const long R = std::max(4L, std::lround(std::pow(10.0, exponent)));
  Column x1, x2;
  x1.name = "X1", x1.integer = true;
  x2.name = "X2";
  Row r;
  r.name = "R1";
  r.rel = '<';
  r.rhs = R;
  std::vector<QTerm> products;
  switch (index % 3) {
    case 0: {
      const long a = g.pick(1, 5), b = g.pick(1, 4);
      m.maximize = g.chance(0.5);
      m.cols = {x1};
      m.cost = {m.maximize ? a : -a};
      products.push_back({0, 0, b});
      const double best = static_cast<double>(a * whole_sqrt(R / b));
      m.expected_objective = m.maximize ? best : -best;
      break;
    }
    case 1: {
      const long c = g.pick(1, 3);
      m.maximize = true;
      m.cols = {x1, x2};
      m.cost = {1, c};
      products.push_back({0, 0, 1});
      products.push_back({1, 1, 1});
      const long top = whole_sqrt(R);
      const long at = static_cast<long>(std::sqrt(static_cast<double>(R) / static_cast<double>(1 + c * c)));
      double best = -kInf;
      for (long x = std::max(0L, at - 2); x <= std::min(top, at + 2); ++x)
        best = std::max(best, static_cast<double>(x) + static_cast<double>(c) * std::sqrt(static_cast<double>(R - x * x)));
      m.expected_objective = best;
      break;
    }
    default: {
      const long c = g.pick(1, 4);
      x2.integer = true;
      m.cols = {x1, x2};
      m.cost = {-1, -c};
      products.push_back({0, 0, 1});
      products.push_back({1, 1, c});
      long best = 0;
      for (long x = 0, top = whole_sqrt(R); x <= top; ++x) best = std::min(best, -x - c * whole_sqrt((R - x * x) / c));
      m.expected_objective = static_cast<double>(best);
      break;
    }
  }
  m.rows = {r};
  m.row_products = {products};
  return m;
}

// A model with log and exp terms whose objective runs away along a ray
// through them (a random instance of one of five forms), or a bounded
// look-alike of it with its optimum in closed form (a, c, d, e, f small
// whole numbers):
//   0: MIN = a*@EXP( -X) - c*Y; Y - d*X <= e; @FREE( X): unbounded along Y = d*X + e.
//   1: MAX = a*@LOG( X) + c*Y - f*X; Y <= d*X: unbounded when c*d > f; for
//      f > c*d the optimum a*ln( a / (f - c*d)) - a at X = a / (f - c*d).
//   2: MAX = a*@LOG( 1 + X) + c*Y; Y - d*X <= e; X + Y >= 2: unbounded.
//   3: MIN = a*@EXP( -X) + f*X - c*Y; Y - d*X <= e; @FREE( X), f = c*d + 1 < a:
//      the optimum 1 + ln( a) - c*e at X = ln( a), Y = d*X + e.
//   4: MAX = @EXP( 0.01*X) + c*N; N - X <= e; @GIN( N): unbounded.
// and forms whose only way out is a nonlinear term of a column that no
// linear term helps (the proof needs the term's growth):
//   5: MAX = a*@LOG( 1 + X) + c*Y + Z; Y <= d; Y + Z <= d + e; X + Y >= 1: unbounded.
//   6: MIN = c*Y - @EXP( X / (50 d)); Y >= 2; X >= Y: unbounded.
//   7: MAX = a*@SQRT( X) + c*Y; Y <= d: unbounded.
//   8: MAX = @EXP( X / d) + c*Y; Y <= e: unbounded.
//   9: MAX = @LOG( X) - X / 10^k (k from 8 to 15): bounded, turning at
//      X = 10^k, the optimum k ln( 10) - 1.
//  10: MAX = a*@SQRT( X) - X / 10^k (k from 4 to 7): bounded, turning at
//      X = (a 10^k / 2)^2, the optimum a^2 10^k / 4.
// and bounded look-alikes of products with a column at its bound, whose
// solvers' points lie just past that bound (u, a unit of 10^-6 to 10^10;
// each bounded below by its value at the bound):
//  11: MIN = a*X*Y; X + Y >= c*u: the optimum 0.
//  12: MIN = a*X*Y + X; X + Y >= c*u; X <= d*u: the optimum 0.
//  13: MAX = e - a*X*Y; X + Y >= c*u: the optimum e.
//  14: MIN = a*X*@LOG( 1 + Y / u); X + Y >= c*u: the optimum 0.
//  15: MIN = a*(X - d*u)*Y; X >= d*u; X <= (d + c)*u; Y >= u: the optimum 0.
// Every other round of 11 to 14 goes through the global search (the
// global search over 15 at units of 1E6 runs on to its limit on boxes, its
// row X >= d*u met within its tolerance).
Model generate_log_exp(uint64_t seed, int index) {
  Gen g = family_random(seed, index, 173);
  Model m;
  m.name = "U" + std::to_string(index);
  m.kind = Kind::Unbounded;
  m.expect_optimum = false;
  const long a = g.pick(2, 5), c = g.pick(1, 3), d = g.pick(1, 3), e = g.pick(0, 4);
  const std::string u = "1E" + std::to_string(g.pick(-6, 10));
  m.global = index % 16 >= 11 && index % 16 <= 14 && index / 16 % 2 == 1;
  m.nonconvex_look_alike = index % 16 >= 11;
  std::ostringstream t;
  t << "MODEL:\n";
  switch (index % 16) {
    case 0:
      t << "MIN = " << a << " * @EXP( - X) - " << c << " * Y; Y - " << d << " * X <= " << e << "; @FREE( X);\n";
      m.expect_unbounded = true;
      break;
    case 1: {
      // Half of them bounded: f above c * d.
      const bool bounded = g.chance(0.5);
      const long f = bounded ? c * d + g.pick(1, 3) : c * d - 1;
      t << "MAX = " << a << " * @LOG( X) + " << c << " * Y - " << f << " * X; Y <= " << d << " * X;\n";
      if (bounded) {
        const double at = static_cast<double>(a) / static_cast<double>(f - c * d);
        m.expected_objective = static_cast<double>(a) * std::log(at) - static_cast<double>(a);
      } else {
        m.expect_unbounded = true;
      }
      break;
    }
    case 2:
      t << "MAX = " << a << " * @LOG( 1 + X) + " << c << " * Y; Y - " << d << " * X <= " << e << "; X + Y >= 2;\n";
      m.expect_unbounded = true;
      break;
    case 3: {
      const long f = c * d + 1, top = std::max(a, f + 1);
      t << "MIN = " << top << " * @EXP( - X) + " << f << " * X - " << c << " * Y; Y - " << d << " * X <= " << e
        << "; @FREE( X);\n";
      m.expected_objective = 1.0 + std::log(static_cast<double>(top)) - static_cast<double>(c * e);
      break;
    }
    case 4:
      t << "MAX = @EXP( 0.01 * X) + " << c << " * N; N - X <= " << e << "; @GIN( N);\n";
      m.expect_unbounded = true;
      break;
    case 5:
      t << "MAX = " << a << " * @LOG( 1 + X) + " << c << " * Y + Z; Y <= " << d << "; Y + Z <= " << d + e
        << "; X + Y >= 1;\n";
      m.expect_unbounded = true;
      break;
    case 6:
      t << "MIN = " << c << " * Y - @EXP( X / " << 50 * d << "); Y >= 2; X >= Y;\n";
      m.expect_unbounded = true;
      break;
    case 7:
      t << "MAX = " << a << " * @SQRT( X) + " << c << " * Y; Y <= " << d << ";\n";
      m.expect_unbounded = true;
      break;
    case 8:
      t << "MAX = @EXP( X / " << d << ") + " << c << " * Y; Y <= " << e << ";\n";
      m.expect_unbounded = true;
      break;
    case 9: {
      const long k = g.pick(8, 15);
      t << "MAX = @LOG( X) - X / 1E" << k << ";\n";
      m.expected_objective = static_cast<double>(k) * std::log(10.0) - 1.0;
      break;
    }
    case 10: {
      const long k = g.pick(4, 7);
      t << "MAX = " << a << " * @SQRT( X) - X / 1E" << k << ";\n";
      m.expected_objective = static_cast<double>(a * a) * std::pow(10.0, static_cast<double>(k)) / 4.0;
      break;
    }
    case 11:
      t << "MIN = " << a << " * X * Y; X + Y >= " << c << " * " << u << ";\n";
      m.expected_objective = 0.0;
      break;
    case 12:
      t << "MIN = " << a << " * X * Y + X; X + Y >= " << c + d << " * " << u << "; X <= " << d << " * " << u << ";\n";
      m.expected_objective = 0.0;
      break;
    case 13:
      t << "MAX = " << e << " - " << a << " * X * Y; X + Y >= " << c << " * " << u << ";\n";
      m.expected_objective = static_cast<double>(e);
      break;
    case 14:
      t << "MIN = " << a << " * X * @LOG( 1 + Y / " << u << "); X + Y >= " << c << " * " << u << ";\n";
      m.expected_objective = 0.0;
      break;
    default:
      t << "MIN = " << a << " * (X - " << d << " * " << u << ") * Y; X >= " << d << " * " << u << "; X <= " << d + c
        << " * " << u << "; Y >= " << u << ";\n";
      m.expected_objective = 0.0;
      break;
  }
  t << "END\n";
  m.text = t.str();
  return m;
}

// A convex QP of the random family (generate) at its own scale, and the same
// model with each row multiplied by a factor of 1e8 to 1e10 (a budget row in
// money): the same optimum, which the scaled model must be called optimal
// at (its rows, duals and reduced costs checked as any QP's at their own
// scale); every other pair is solved with the global search.
std::pair<Model, Model> generate_row_scaled(uint64_t seed, int index) {
  static const std::set<std::string> none;
  Model plain;
  for (int k = 0; plain.kind != Kind::QP; ++k) plain = generate(seed + 977, index * 1000 + k, none);
  plain.name = "Q" + std::to_string(index);
  plain.global = index % 2 == 1;
  Gen g = family_random(seed, index, 211);
  Model scaled = plain;
  scaled.name += "S";
  // A row of 1e9 has dual prices of 1e-9 and less, which the report would
  // cut to 0 (CUTOFF).
  scaled.no_cutoff = true;
  for (Row& r : scaled.rows) {
    const long factor = g.pick(10, 100) * (g.chance(0.5) ? 10000000L : 100000000L);
    for (auto& term : r.terms) term.second *= factor;
    r.rhs *= static_cast<double>(factor);
  }
  return {plain, scaled};
}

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

// Numbers as the report writes them: fixed, E+nn exponent, or a three-digit
// exponent without the letter (0.1000000+308).
bool parse_number(const std::string& s, double& v) {
  const char* p = s.c_str();
  char* end = nullptr;
  v = std::strtod(p, &end);
  if (end == p) return false;
  if (*end == '+' || *end == '-') {
    char* e2 = nullptr;
    long ex = std::strtol(end, &e2, 10);
    if (e2 == end) return false;
    v *= std::pow(10.0, static_cast<double>(ex));
    end = e2;
  }
  return *end == 0;
}

std::vector<std::string> words(const std::string& line) {
  std::istringstream s(line);
  std::vector<std::string> w;
  std::string x;
  while (s >> x) w.push_back(x);
  return w;
}

std::map<int, Report> parse_output(const std::string& out) {
  std::map<int, Report> reports;
  std::istringstream in(out);
  std::string line;
  Report* cur = nullptr;
  int table = 0;  // 1 variables, 2 rows
  while (std::getline(in, line)) {
    if (line.rfind(": ! CASE ", 0) == 0) {
      cur = &reports[std::atoi(line.c_str() + 9)];
      cur->seen = true;
      table = 0;
      continue;
    }
    if (!cur) continue;
    if (line.rfind(": ", 0) == 0 || line.rfind("? ", 0) == 0) {
      table = 0;
      continue;
    }
    cur->text += line + "\n";
    if (line.find("[Error Code:") != std::string::npos) {
      cur->errors.push_back(std::atoi(line.c_str() + line.find(':') + 1));
      continue;
    }
    auto has = [&](const char* s) { return line.find(s) != std::string::npos; };
    if (has("Global optimal solution found.")) cur->status = "global";
    else if (has("Local optimal solution found.")) cur->status = "local";
    else if (has("No feasible solution found.")) cur->status = "infeasible";
    else if (has("Unbounded solution.")) cur->status = "unbounded";
    else if (has("Feasible solution found.")) cur->status = "feasible";
    if (has(" Objective value:")) {
      double v;
      if (parse_number(words(line).back(), v)) cur->objective = v;
      continue;
    }
    if (has("Model Class:")) {
      cur->model_class = words(line).back();
      continue;
    }
    if (has("Variable") && has("Value")) {
      table = 1;
      continue;
    }
    if (has("Row") && has("Slack or Surplus")) {
      table = 2;
      cur->has_duals = has("Dual Price");
      continue;
    }
    std::vector<std::string> w = words(line);
    if (w.size() == 5 && w[0] == "CS" && (w[3] == ">=" || w[3] == "<=")) {
      double v;
      cur->ccp_unsatisfied = std::atoi(w[1].c_str());
      if (parse_number(w[2], v)) cur->ccp_probability = v;
      continue;
    }
    if (w.empty()) {
      table = 0;
      continue;
    }
    if (table && (w.size() == 2 || w.size() == 3)) {
      double a = 0, b = 0;
      if (!parse_number(w[1], a) || (w.size() == 3 && !parse_number(w[2], b))) continue;
      (table == 1 ? cur->vars : cur->rows)[w[0]] = {a, b};
    }
  }
  return reports;
}

// ---------------------------------------------------------------------------
// Checking

struct Checker {
  const Model& m;
  const Report& rep;
  const std::set<std::string>& awaiting;
  std::vector<std::string> faults;

  void fault(const std::string& s) { faults.push_back(s); }
  bool on(const char* feature) const { return awaiting.count(feature) == 0; }
  static bool near(double a, double b, double tol) { return std::fabs(a - b) <= tol; }

  // A column the model text names: in the objective, a row or a declaration.
  bool mentioned(size_t j) const {
    const Column& c = m.cols[j];
    if (m.cost[j] != 0 || c.integer || c.free || c.semic || c.lo != 0 || c.hi < kInf) return true;
    for (const QTerm& q : m.quad)
      if (q.i == static_cast<int>(j) || q.j == static_cast<int>(j)) return true;
    for (const Row& r : m.rows)
      for (auto [k, a] : r.terms)
        if (k == static_cast<int>(j)) return true;
    for (const SetDecl& s : m.sets)
      for (int k : s.members)
        if (k == static_cast<int>(j)) return true;
    return false;
  }

  bool integer_model() const {
    for (const Column& c : m.cols)
      if (c.integer || c.semic) return true;
    return !m.sets.empty();
  }
  bool pure_integer() const {
    for (const Column& c : m.cols)
      if (!c.integer) return false;
    return true;
  }

  // The log and exp family: an unbounded model named so, a bounded one
  // never, and an optimum it reports the right one.
  void run_log_exp() {
    if (!rep.seen) return fault("no output for the model (the run stopped before it)");
    std::string why = rep.status.empty() ? "no solve status" : "status " + rep.status;
    for (int e : rep.errors) why += ", error " + std::to_string(e);
    if (m.expect_unbounded) {
      if (rep.status != "unbounded") fault("an unbounded model is not reported unbounded: " + why);
      return;
    }
    if (rep.status == "unbounded") return fault("a bounded model is reported unbounded");
    const bool optimum = rep.status == "global" || rep.status == "local";
    if (!optimum || !m.expected_objective) return;
    const double expected = *m.expected_objective, tolerance = 1e-6 * (1 + std::fabs(expected));
    if (!rep.objective) return fault("an optimum without an objective (" + why + ")");
    // A nonconvex look-alike's local optimum may lie elsewhere (X*Y + X at
    // X's upper bound), never beyond the optimum.
    const bool maximised = m.text.find("MAX =") != std::string::npos;
    const double beyond = maximised ? *rep.objective - expected : expected - *rep.objective;
    if (m.nonconvex_look_alike && rep.status == "local" ? beyond > tolerance
                                                         : std::fabs(*rep.objective - expected) > tolerance)
      fault("an optimum other than " + fmt_num(expected) + " (" + why + ")");
  }

  void run() {
    if (m.kind == Kind::Unbounded) return run_log_exp();
    // The local integer nonlinear search may also end with a feasible point
    // and no bound: the point is checked, its objective no better than the optimum.
    const bool local_search = m.kind == Kind::Nonlinear && !m.global;
    bool optimum = rep.status == "global" || (rep.status == "local" && (m.kind == Kind::QP || m.kind == Kind::Nonlinear)) ||
                   (rep.status == "feasible" && local_search);
    if (!rep.seen) return fault("no output for the model (the run stopped before it)");
    // A set member that the equations fix is refused (message 270).
    const FixedMember fixed = set_member_fixed(m);
    const bool refused = std::count(rep.errors.begin(), rep.errors.end(), 270) > 0;
    if (!fixed.set.empty() && (fixed.certain || refused)) {
      if (!refused || !rep.status.empty())
        fault("set " + fixed.set + " holds " + fixed.member + ", which its equations fix: message 270 expected");
      return;
    }
    // The local search may end a nonconvex model as locally infeasible (201
    // says that feasible points may exist elsewhere).
    const bool locally_infeasible = std::count(rep.errors.begin(), rep.errors.end(), 201) > 0;
    if (local_search && locally_infeasible) return;
    if (m.must_prove && rep.status != "global") {
      std::string why = rep.status.empty() ? "no solve status" : "status " + rep.status;
      for (int e : rep.errors) why += ", error " + std::to_string(e);
      return fault("a convex model is not reported globally optimal: " + why);
    }
    if (m.expect_optimum && !optimum) {
      std::string why = rep.status.empty() ? "no solve status" : "status " + rep.status;
      for (int e : rep.errors) why += ", error " + std::to_string(e);
      return fault("a feasible, bounded model is not reported optimal: " + why);
    }
    if (!optimum) return;
    if (!rep.objective) return fault("no objective value line");
    std::vector<double> x(m.cols.size()), rc(m.cols.size());
    for (size_t j = 0; j < m.cols.size(); ++j) {
      auto it = rep.vars.find(m.cols[j].name);
      if (it == rep.vars.end() && !mentioned(j)) continue;  // not a variable of the model text
      if (it == rep.vars.end()) return fault("variable " + m.cols[j].name + " missing from the report");
      x[j] = it->second.first;
      rc[j] = it->second.second;
    }
    // The objective at the reported values.
    double obj = 0, objscale = 1;
    for (size_t j = 0; j < m.cols.size(); ++j) obj += m.cost[j] * x[j], objscale += std::fabs(m.cost[j] * x[j]);
    for (const QTerm& q : m.quad) obj += q.coef * x[q.i] * x[q.j], objscale += std::fabs(q.coef * x[q.i] * x[q.j]);
    for (const Cube& c : m.cubes) obj += c.coef * std::pow(x[c.i], 3), objscale += std::fabs(c.coef * std::pow(x[c.i], 3));
    double tolobj = 1e-6 * objscale;
    if (!near(obj, *rep.objective, tolobj))
      fault("objective value " + fmt_num(*rep.objective) + " but the reported values give " + fmt_num(obj));
    auto objrow = rep.rows.find("OBJ");
    if (objrow == rep.rows.end()) fault("objective row OBJ missing from the report");
    else if (!near(objrow->second.first, *rep.objective, tolobj))
      fault("row OBJ shows " + fmt_num(objrow->second.first) + ", the objective value is " + fmt_num(*rep.objective));
    // Columns: bounds, integrality, semicontinuity.
    for (size_t j = 0; j < m.cols.size(); ++j) {
      const Column& c = m.cols[j];
      double tol = 1e-6 * (1 + std::fabs(x[j]));
      if (x[j] < c.lo - tol || x[j] > c.hi + tol)
        fault(c.name + " = " + fmt_num(x[j]) + " outside its bounds [" + fmt_num(c.lo) + ", " + fmt_num(c.hi) + "]");
      if (c.integer && std::fabs(x[j] - std::round(x[j])) > 1e-5)
        fault(c.name + " = " + fmt_num(x[j]) + " is declared integer");
      if (c.semic && std::fabs(x[j]) > tol && (x[j] < c.semic_lo - tol || (!c.semic_open && x[j] > c.semic_hi + tol)))
        fault(c.name + " = " + fmt_num(x[j]) + " is semicontinuous: 0 or [" + std::to_string(c.semic_lo) + ", " +
              std::to_string(c.semic_hi) + "]");
    }
    for (const SetDecl& s : m.sets) {
      std::vector<size_t> nz;
      for (size_t k = 0; k < s.members.size(); ++k)
        if (std::fabs(x[s.members[k]]) > 1e-6) nz.push_back(k);
      bool ok = s.type == 1 ? nz.size() <= 1
                : s.type == 2 ? nz.size() <= 1 || (nz.size() == 2 && nz[1] == nz[0] + 1)
                              : nz.size() <= static_cast<size_t>(s.card);
      if (!ok) {
        std::string vals;
        for (int j : s.members) vals += " " + m.cols[j].name + "=" + fmt_num(x[j]);
        fault(std::string(s.type == 1 ? "SOS1" : s.type == 2 ? "SOS2" : "CARD") + " set " + s.label + " broken:" + vals);
      }
    }
    // Rows: activity from the values, feasibility, the reported slack.
    std::vector<double> price(m.rows.size(), 0);
    std::vector<double> act(m.rows.size(), 0);
    for (size_t i = 0; i < m.rows.size(); ++i) {
      const Row& r = m.rows[i];
      double scale = 1 + std::fabs(static_cast<double>(r.rhs));
      for (auto [j, a] : r.terms) act[i] += a * x[j], scale += std::fabs(a * x[j]);
      for (const QTerm& q : products_in_row(m, i)) act[i] += q.coef * x[q.i] * x[q.j], scale += std::fabs(q.coef * x[q.i] * x[q.j]);
      double tol = 1e-6 * scale;
      double viol = r.rel == '<' ? act[i] - r.rhs : r.rel == '>' ? r.rhs - act[i] : std::fabs(act[i] - r.rhs);
      if (viol > tol)
        fault("row " + r.name + " violated: activity " + fmt_num(act[i]) + (r.rel == '<' ? " <= " : r.rel == '>' ? " >= " : " = ") +
              std::to_string(r.rhs));
      auto it = rep.rows.find(r.name);
      if (it == rep.rows.end()) {
        fault("row " + r.name + " missing from the report");
        continue;
      }
      double slack = it->second.first;
      price[i] = it->second.second;
      double want = r.rel == '<' ? r.rhs - act[i] : r.rel == '>' ? act[i] - r.rhs : 0;
      if (r.rel == '>' && !on("ge_slack_sign")) continue;
      if (!near(slack, want, tol))
        fault("row " + r.name + " slack " + fmt_num(slack) + ", the values give " + fmt_num(want));
    }
    if (integer_model()) {
      // A local optimum of a nonconvex model need only be no better than the optimum.
      if (pure_integer()) enumerate(*rep.objective, tolobj, m.kind == Kind::Nonlinear && rep.status != "global");
      return;
    }
    if (!rep.has_duals) return fault("no dual prices for a continuous model");
    duals(x, rc, price, act);
  }

  // Optimality certificate of an LP or a convex QP from the reported reduced
  // costs and dual prices. Dual price = objective gain per unit of right-hand
  // side (>= 0 on a <= row, <= 0 on a >= row); reduced cost = sense * gradient
  // + sum over rows of dual price * coefficient (>= 0 at a lower bound, <= 0
  // at an upper bound, 0 between them).
  void duals(const std::vector<double>& x, const std::vector<double>& rc, const std::vector<double>& price,
             const std::vector<double>& act) {
    const double sense = m.maximize ? -1 : 1;
    // The duals of rows that generation solved out come from a forward
    // difference with step 2^-12: exact for linear rows and objectives, off
    // by up to the step times the curvature for a quadratic objective.
    const double rel = m.kind == Kind::QP ? 2e-3 : 1e-6;
    size_t n = m.cols.size();
    std::vector<double> d(n), dscale(n, 1);
    for (size_t j = 0; j < n; ++j) d[j] = sense * m.cost[j], dscale[j] += std::fabs(m.cost[j]);
    for (const QTerm& q : m.quad) {
      double gi = q.coef * (q.i == q.j ? 2 * x[q.i] : x[q.j]);
      d[q.i] += sense * gi, dscale[q.i] += std::fabs(gi);
      if (q.i != q.j) d[q.j] += sense * q.coef * x[q.i], dscale[q.j] += std::fabs(q.coef * x[q.i]);
    }
    for (size_t i = 0; i < m.rows.size(); ++i)
      for (auto [j, a] : m.rows[i].terms) d[j] += price[i] * a, dscale[j] += std::fabs(price[i] * a);
    for (size_t i = 0; i < m.rows.size(); ++i) {
      const Row& r = m.rows[i];
      double tol = rel * (1 + std::fabs(price[i]));
      if (r.rel == '<' && price[i] < -tol) fault("row " + r.name + " (<=) has dual price " + fmt_num(price[i]) + " < 0");
      if (r.rel == '>' && price[i] > tol) fault("row " + r.name + " (>=) has dual price " + fmt_num(price[i]) + " > 0");
      double gap = std::fabs(act[i] - r.rhs);
      if (r.rel != '=' && gap > 1e-6 * (1 + std::fabs(r.rhs)) && std::fabs(price[i]) > tol)
        fault("row " + r.name + " has slack " + fmt_num(gap) + " and dual price " + fmt_num(price[i]));
    }
    double dual_obj = 0, scale = 1;
    for (size_t i = 0; i < m.rows.size(); ++i)
      dual_obj -= price[i] * m.rows[i].rhs, scale += std::fabs(price[i] * m.rows[i].rhs);
    for (size_t j = 0; j < n; ++j) {
      const Column& c = m.cols[j];
      double tol = rel * dscale[j];
      bool fixed = c.lo == c.hi;
      if (!fixed && !near(rc[j], d[j], tol))
        fault(c.name + " reduced cost " + fmt_num(rc[j]) + ", the dual prices give " + fmt_num(d[j]));
      double xt = 1e-6 * (1 + std::fabs(x[j]));
      if (x[j] > c.lo + xt && d[j] > tol) fault(c.name + " above its lower bound with reduced cost " + fmt_num(d[j]) + " > 0");
      if (x[j] < c.hi - xt && d[j] < -tol) fault(c.name + " below its upper bound with reduced cost " + fmt_num(d[j]) + " < 0");
      if (m.kind == Kind::QP) continue;
      double bound = d[j] > 0 ? c.lo : c.hi;
      if (std::fabs(d[j]) > tol && std::isinf(bound)) fault(c.name + " has reduced cost " + fmt_num(d[j]) + " toward an infinite bound");
      else if (std::fabs(d[j]) > tol) dual_obj += d[j] * bound, scale += std::fabs(d[j] * bound);
    }
    if (m.kind == Kind::QP) return;
    double primal = sense * *rep.objective;
    if (!near(primal, dual_obj, 1e-6 * (scale + std::fabs(primal))))
      fault("no strong duality: objective " + fmt_num(*rep.objective) + ", dual objective " + fmt_num(sense * dual_obj));
  }

  // The optimum of a pure-integer model by enumeration of every point.
  void enumerate(double reported, double tol, bool local = false) {
    size_t n = m.cols.size();
    double points = 1;
    for (const Column& c : m.cols) points *= c.hi - c.lo + 1;
    if (points > 3e5) return;
    const long sense = m.maximize ? -1 : 1;
    std::vector<long> x(n);
    for (size_t j = 0; j < n; ++j) x[j] = static_cast<long>(m.cols[j].lo);
    bool found = false;
    long best = 0;
    while (true) {
      bool ok = true;
      for (size_t j = 0; j < n && ok; ++j) {
        const Column& c = m.cols[j];
        if (c.semic && x[j] != 0 && (x[j] < c.semic_lo || (!c.semic_open && x[j] > c.semic_hi))) ok = false;
      }
      for (size_t i = 0; i < m.rows.size() && ok; ++i) {
        const Row& r = m.rows[i];
        long a = 0;
        for (auto [j, c] : r.terms) a += c * x[j];
        for (const QTerm& q : products_in_row(m, i)) a += q.coef * x[q.i] * x[q.j];
        ok = r.rel == '<' ? a <= r.rhs : r.rel == '>' ? a >= r.rhs : a == r.rhs;
      }
      for (size_t s = 0; s < m.sets.size() && ok; ++s) {
        const SetDecl& d = m.sets[s];
        std::vector<size_t> nz;
        for (size_t k = 0; k < d.members.size(); ++k)
          if (x[d.members[k]] != 0) nz.push_back(k);
        ok = d.type == 1 ? nz.size() <= 1
             : d.type == 2 ? nz.size() <= 1 || (nz.size() == 2 && nz[1] == nz[0] + 1)
                           : nz.size() <= static_cast<size_t>(d.card);
      }
      if (ok) {
        long v = 0;
        for (size_t j = 0; j < n; ++j) v += m.cost[j] * x[j];
        for (const QTerm& q : m.quad) v += q.coef * x[q.i] * x[q.j];
        for (const Cube& c : m.cubes) v += c.coef * x[c.i] * x[c.i] * x[c.i];
        if (!found || sense * v < sense * best) best = v, found = true;
      }
      size_t j = 0;
      while (j < n && x[j] == static_cast<long>(m.cols[j].hi)) x[j] = static_cast<long>(m.cols[j].lo), ++j;
      if (j == n) break;
      ++x[j];
    }
    if (!found) return fault("enumeration finds no feasible point, yet an optimum was reported");
    if (local && sense * reported >= sense * best - tol) return;
    if (!near(static_cast<double>(best), reported, tol))
      fault("objective " + fmt_num(reported) + " but enumeration finds the optimum " + std::to_string(best));
  }
};

// ---------------------------------------------------------------------------
// Chance-constrained stochastic models
//
// A single-stage program whose set CS of rows (right-hand sides D1, D2 drawn
// from an outcome table of K scenarios) must hold in scenarios weighing at
// least p. Its optimum is checked by enumeration: every minimal scenario
// subset weighing p gives a plain model (the set's rows in those scenarios),
// solved through praxo as well; the best of them is the program's optimum.
// The reported values are checked scenario by scenario, and so are the
// counts of the CCP sets report. A set with the direction '<=' must be
// refused (library code 2040).

struct ChanceRow {
  std::string name;
  std::vector<std::pair<int, long>> terms;
  char rel = '<';
  std::vector<long> rhs;  // per scenario
  // A term whose coefficient is random too (over a bounded column): its
  // position in terms and its coefficient per scenario.
  int random_term = -1;
  std::vector<long> coef;
};

struct ChanceProgram {
  Model core;  // columns, objective and the rows without random data
  std::vector<ChanceRow> set;
  std::vector<long> weight;  // per scenario; probability weight / total
  long total = 0;
  double p = 0;
  char dir = '>';
  std::vector<std::vector<int>> subsets;  // minimal subsets weighing p
};

double probability_of(const ChanceProgram& c, int k) { return static_cast<double>(c.weight[k]) / c.total; }

std::string chance_text(const ChanceProgram& c) {
  std::string core = model_text(c.core);
  core.resize(core.size() - 4);  // without "END\n"
  std::ostringstream t;
  t << core;
  // The random variables: Di the right-hand side of set row i, Ei the random
  // coefficient of row i.
  std::vector<std::pair<std::string, const std::vector<long>*>> random;
  for (size_t i = 0; i < c.set.size(); ++i) {
    const ChanceRow& r = c.set[i];
    const std::string rhs = "D" + std::to_string(i + 1), coef = "E" + std::to_string(i + 1);
    random.push_back({rhs, &r.rhs});
    if (r.random_term >= 0) random.push_back({coef, &r.coef});
    t << "[" << r.name << "]";
    for (size_t k = 0; k < r.terms.size(); ++k) {
      auto [j, a] = r.terms[k];
      if (static_cast<int>(k) == r.random_term) t << (k == 0 ? " " : " + ") << coef << "*" << c.core.cols[j].name;
      else if (k == 0) t << " " << a << "*" << c.core.cols[j].name;
      else t << (a < 0 ? " - " : " + ") << std::labs(a) << "*" << c.core.cols[j].name;
    }
    t << (r.rel == '<' ? " <= " : r.rel == '>' ? " >= " : " = ") << rhs << ";\n";
  }
  const size_t k = c.weight.size();
  for (const auto& v : random) t << "@SPSTGRNDV( 0, " << v.first << ");\n";
  t << "@SPTABLESHAPE( 'T', " << k << ", " << random.size() << ");\n@SPTABLEOUTC( 'T'";
  for (size_t s = 0; s < k; ++s) {
    std::ostringstream p;
    p.precision(17);
    p << probability_of(c, static_cast<int>(s));
    t << ", " << p.str();
    for (const auto& v : random) t << ", " << (*v.second)[s];
  }
  t << ");\n@SPTABLEINST( 'T', 'I');\n@SPTABLERNDV( 'I'";
  for (const auto& v : random) t << ", " << v.first;
  t << ");\n@SPCHANCE( 'CS', '" << (c.dir == '>' ? ">=" : "<=") << "', " << fmt_num(c.p) << ");\n";
  for (const ChanceRow& r : c.set) t << "@SPCHANCE( 'CS', " << r.name << ");\n";
  t << "END\n";
  return t.str();
}

// The terms of a set row in scenario s.
std::vector<std::pair<int, long>> terms_in(const ChanceRow& r, size_t s) {
  std::vector<std::pair<int, long>> terms = r.terms;
  if (r.random_term >= 0) terms[r.random_term].second = r.coef[s];
  return terms;
}

// The plain model of one scenario subset: the core and the set's rows in
// those scenarios.
Model subset_model(const ChanceProgram& c, const std::vector<int>& subset) {
  Model m = c.core;
  m.expect_optimum = false;
  for (int s : subset)
    for (const ChanceRow& r : c.set) m.rows.push_back({r.name + "S" + std::to_string(s + 1), terms_in(r, s), r.rel,
                                      static_cast<double>(r.rhs[s])});
  return m;
}

ChanceProgram generate_chance(uint64_t seed, int index) {
  const std::set<std::string> none;
  Gen g(seed * 1000003ULL + static_cast<uint64_t>(index) * 7919ULL + 29, none);
  ChanceProgram c;
  Model& m = c.core;
  m.name = "C" + std::to_string(index);
  m.maximize = g.chance(0.5);
  m.expect_optimum = false;
  const bool bounded = g.chance(0.5);  // every column bounded, or none but a few
  const int n = static_cast<int>(g.pick(1, 3));
  std::vector<long> x0(n);
  for (int j = 0; j < n; ++j) {
    Column col;
    col.name = "X" + std::to_string(j + 1);
    if (bounded || g.chance(0.2)) {
      col.lo = g.chance(0.7) ? 0 : -g.pick(1, 3);
      col.hi = col.lo + g.pick(1, 8);
      col.integer = g.chance(0.3);
      x0[j] = g.pick(static_cast<long>(col.lo), static_cast<long>(col.hi));
    } else {
      x0[j] = g.pick(0, 4);
    }
    m.cols.push_back(col);
  }
  m.kind = std::any_of(m.cols.begin(), m.cols.end(), [](const Column& col) { return col.integer; })
               ? Kind::MixedInteger
               : Kind::LP;
  // Every column in the objective (so in the report).
  m.cost.assign(n, 0);
  for (int j = 0; j < n; ++j) m.cost[j] = g.pick(1, 5) * (g.chance(0.5) ? 1 : -1);
  auto random_terms = [&]() {
    std::vector<std::pair<int, long>> terms;
    for (int j = 0; j < n; ++j)
      if (terms.empty() ? g.chance(0.8) || j == n - 1 : g.chance(0.5))
        terms.push_back({j, g.pick(1, 4) * (g.chance(0.7) ? 1 : -1)});
    return terms;
  };
  auto activity = [&](const std::vector<std::pair<int, long>>& terms) {
    long a = 0;
    for (auto [j, v] : terms) a += v * x0[j];
    return a;
  };
  for (int i = 0, rows = static_cast<int>(g.pick(0, 2)); i < rows; ++i) {
    Row r{"R" + std::to_string(i + 1), random_terms(), g.chance(0.5) ? '<' : '>', 0};
    r.rhs = activity(r.terms) + (r.rel == '<' ? 1 : -1) * g.pick(0, 3);
    m.rows.push_back(r);
  }
  const int k = static_cast<int>(g.pick(2, 5));
  for (int s = 0; s < k; ++s) c.weight.push_back(g.chance(0.5) ? 1 : g.pick(1, 4));
  c.total = std::accumulate(c.weight.begin(), c.weight.end(), 0L);
  for (int i = 0, rows = static_cast<int>(g.pick(1, 2)); i < rows; ++i) {
    ChanceRow r;
    r.name = "C" + std::to_string(i + 1);
    r.terms = random_terms();
    const long t = g.pick(0, 9);
    r.rel = t < 5 ? '<' : t < 9 ? '>' : '=';
    if (r.rel == '=' && r.terms.size() < 2) r.rel = '<';  // one column fixed by an equation: message 72 when not integral
    for (size_t t = 0; t < r.terms.size(); ++t)
      if (m.cols[r.terms[t].first].hi < kInf && r.random_term < 0 && g.chance(0.3)) r.random_term = static_cast<int>(t);
    for (int s = 0; s < k; ++s) {
      if (r.random_term >= 0) r.coef.push_back(g.pick(1, 4) * (g.chance(0.7) ? 1 : -1));
      const long a = activity(terms_in(r, static_cast<size_t>(s)));
      r.rhs.push_back(r.rel == '=' ? a + g.pick(-1, 1) : a + g.pick(-4, 4));
    }
    c.set.push_back(r);
  }
  // p: a sum of scenario weights, or 0 or 1.
  std::vector<int> order(k);
  std::iota(order.begin(), order.end(), 0);
  std::shuffle(order.begin(), order.end(), g.rng);
  long part = 0;
  for (int s = 0, upto = static_cast<int>(g.pick(0, k)); s < upto; ++s) part += c.weight[order[s]];
  c.p = static_cast<double>(part) / c.total;
  c.dir = g.chance(0.2) ? '<' : '>';
  // Bounded programs only: a column without an upper bound that improves
  // the objective is held by a set row a * X <= D of its own, which holds in
  // every scenario the set holds in (at least one when p > 0); with p = 0
  // its cost changes sign.
  const double sense = m.maximize ? -1 : 1;
  for (int j = 0; j < n; ++j) {
    if (m.cols[j].hi < kInf || sense * m.cost[j] >= 0) continue;
    if (c.p == 0) {
      m.cost[j] = -m.cost[j];
      continue;
    }
    ChanceRow r;
    r.name = "CX" + std::to_string(j + 1);
    r.terms = {{j, g.pick(1, 3)}};
    for (int s = 0; s < k; ++s) r.rhs.push_back(r.terms[0].second * x0[j] + g.pick(-2, 4));
    c.set.push_back(r);
  }
  // Minimal subsets weighing p.
  const double need = c.p * c.total - 1e-6;
  for (int mask = 0; mask < (1 << k); ++mask) {
    long w = 0;
    for (int s = 0; s < k; ++s)
      if (mask >> s & 1) w += c.weight[s];
    if (w < need) continue;
    bool minimal = true;
    for (int s = 0; s < k && minimal; ++s)
      if ((mask >> s & 1) && w - c.weight[s] >= need) minimal = false;
    if (!minimal) continue;
    std::vector<int> subset;
    for (int s = 0; s < k; ++s)
      if (mask >> s & 1) subset.push_back(s);
    c.subsets.push_back(subset);
  }
  return c;
}

// Checks the program's report against the reports of its subset models.
std::vector<std::string> check_chance(const ChanceProgram& c, const Report& rep, const std::vector<const Report*>& subs) {
  std::vector<std::string> faults;
  auto fault = [&](const std::string& s) { faults.push_back(s); };
  if (!rep.seen) return {"no output for the model (the run stopped before it)"};
  const bool optimum = rep.status == "global";
  if (c.dir == '<') {
    if (optimum || rep.objective) fault("a '<=' chance set is answered, not refused");
    if (std::find(rep.errors.begin(), rep.errors.end(), 191) == rep.errors.end() ||
        rep.text.find("2040") == std::string::npos)
      fault("a '<=' chance set is not refused with message 191, library code 2040");
    return faults;
  }
  // The optimum by enumeration.
  bool unbounded = false, feasible = false, known = true;
  double best = 0;
  for (const Report* s : subs) {
    if (s->status == "unbounded") unbounded = true;
    else if (s->status == "global" && s->objective) {
      if (!feasible || (c.core.maximize ? *s->objective > best : *s->objective < best)) best = *s->objective;
      feasible = true;
    } else if (s->status != "infeasible") {
      known = false;
    }
  }
  if (!known) return {"a subset model has no clear answer; the enumeration cannot decide"};
  if (unbounded) {
    if (optimum) fault("the program is unbounded (a subset model is) but reported optimal");
    return faults;
  }
  if (!feasible) {
    if (optimum || rep.status != "infeasible") fault("no subset model is feasible, yet the program is not reported infeasible");
    return faults;
  }
  if (!optimum) {
    std::string why = rep.status.empty() ? "no solve status" : "status " + rep.status;
    for (int e : rep.errors) why += ", error " + std::to_string(e);
    return {"the enumeration finds the optimum " + fmt_num(best) + ", the program is not reported optimal: " + why};
  }
  if (!rep.objective) return {"no objective value line"};
  const double scale = 1 + std::fabs(best);
  if (std::fabs(*rep.objective - best) > 1e-6 * scale)
    fault("objective " + fmt_num(*rep.objective) + ", the enumeration finds " + fmt_num(best));
  // The reported values: bounds, integrality, the rows without random data,
  // the objective, and the set's rows scenario by scenario.
  const Model& m = c.core;
  std::vector<double> x(m.cols.size(), 0);
  for (size_t j = 0; j < m.cols.size(); ++j) {
    auto it = rep.vars.find(m.cols[j].name);
    if (it == rep.vars.end()) return {"variable " + m.cols[j].name + " missing from the report"};
    x[j] = it->second.first;
    const double tol = 1e-6 * (1 + std::fabs(x[j]));
    if (x[j] < m.cols[j].lo - tol || x[j] > m.cols[j].hi + tol) fault(m.cols[j].name + " outside its bounds");
    if (m.cols[j].integer && std::fabs(x[j] - std::round(x[j])) > 1e-5) fault(m.cols[j].name + " is not integral");
  }
  double obj = 0;
  for (size_t j = 0; j < x.size(); ++j) obj += m.cost[j] * x[j];
  if (std::fabs(obj - *rep.objective) > 1e-6 * scale)
    fault("the reported values give the objective " + fmt_num(obj) + ", not " + fmt_num(*rep.objective));
  auto violation = [&](const std::vector<std::pair<int, long>>& terms, char rel, double rhs) {
    double a = 0;
    for (auto [j, v] : terms) a += v * x[j];
    return rel == '<' ? a - rhs : rel == '>' ? rhs - a : std::fabs(a - rhs);
  };
  for (const Row& r : m.rows)
    if (violation(r.terms, r.rel, static_cast<double>(r.rhs)) > 1e-6) fault("row " + r.name + " is violated");
  int unsatisfied = 0;
  long held = 0;
  for (size_t s = 0; s < c.weight.size(); ++s) {
    bool holds = true;
    for (const ChanceRow& r : c.set) holds &= violation(terms_in(r, s), r.rel, static_cast<double>(r.rhs[s])) <= 1e-6;
    if (holds) held += c.weight[s];
    else ++unsatisfied;
  }
  if (held < c.p * c.total - 1e-6)
    fault("the set holds in scenarios weighing " + fmt_num(static_cast<double>(held) / c.total) + ", below " +
          fmt_num(c.p));
  if (!rep.ccp_unsatisfied || !rep.ccp_probability) {
    fault("no line of the set CS in the CCP sets report");
  } else {
    if (*rep.ccp_unsatisfied != unsatisfied)
      fault("the CCP sets report counts " + std::to_string(*rep.ccp_unsatisfied) +
            " unsatisfied scenarios, the reported values " + std::to_string(unsatisfied));
    if (std::fabs(*rep.ccp_probability - static_cast<double>(held) / c.total) > 1e-6)
      fault("the CCP sets report gives the probability " + fmt_num(*rep.ccp_probability) + ", the reported values " +
            fmt_num(static_cast<double>(held) / c.total));
  }
  return faults;
}

// Checks a big-M model's report against the reports of its switch models.
std::vector<std::string> check_big_m(const Model& m, const Report& rep, const std::vector<const Report*>& subs) {
  if (m.expected_objective) return {};  // checked against it as every model is
  bool feasible = false, known = true;
  double best = 0;
  for (const Report* s : subs) {
    if (s->status == "global" && s->objective) {
      if (!feasible || (m.maximize ? *s->objective > best : *s->objective < best)) best = *s->objective;
      feasible = true;
    } else if (s->status != "infeasible") {
      known = false;
    }
  }
  if (!known) return {"a switch model has no clear answer; the enumeration cannot decide"};
  if (!feasible) {
    if (rep.status != "infeasible") return {"no switch model is feasible, yet the model is not reported infeasible"};
    return {};
  }
  if (rep.status != "global" || !rep.objective) return {};  // the checker has said why
  if (std::fabs(*rep.objective - best) > 1e-6 * (1 + std::fabs(best)))
    return {"objective " + fmt_num(*rep.objective) + ", the switch models give the optimum " + fmt_num(best)};
  return {};
}

// ---------------------------------------------------------------------------
// Nonsmooth terms in nonlinear models (--nonsmooth N): @ABS, @SMAX, @SMIN
// and @MAX, @MIN over a set of affine arguments, with coefficients of either
// sign in the objective (beside squares, convex or concave) and in up to two
// rows (<=, >= or =), over 1-3 bounded columns, some of them integer. Rows are
// built to hold at a point of the grid. The checker evaluates the model
// itself: the reported point within its bounds, whole where integer, every
// row met and its slack the model's own, its dual price of the right sign
// (0 where the row has slack), the objective the model's value
// there; an answer called globally optimal no worse than the best point of a
// fine grid (every integer value, steps of 1/16 for continuous columns), and
// a model whose every term is on its convex side called globally optimal (a
// nonconvex one may end locally optimal, or feasible with nothing proven).
// Stretched by a factor S (131072 to 1048576, so that the grid's steps of
// S / 16 stay whole): bounds, centres and the arguments' constants times S,
// each square divided by S; the columns free, their bounds rows of their
// own. The terms' arguments then reach far beyond the linearization's big M
// (1e5), and only the rows tell their range. The checker's tolerances count
// in the model's unit, S.

struct Affine {
  std::vector<long> a;  // per column
  long c = 0;
  double at(const std::vector<double>& x) const {
    double v = static_cast<double>(c);
    for (size_t j = 0; j < a.size(); ++j) v += static_cast<double>(a[j]) * x[j];
    return v;
  }
};

struct NonsmoothTerm {
  enum Op { Abs, SMax, SMin, SetMax, SetMin } op = Abs;
  long coef = 1;
  std::vector<Affine> args;  // one for Abs; set terms: args over one column
  int column = 0, set = 0;    // set terms: that column, and the set's number
  double at(const std::vector<double>& x) const {
    double v = args[0].at(x);
    for (size_t k = 1; k < args.size(); ++k) {
      const double w = args[k].at(x);
      v = op == SMax || op == SetMax ? std::max(v, w) : std::min(v, w);
    }
    return static_cast<double>(coef) * (op == Abs ? std::fabs(v) : v);
  }
  // The term grows with a larger argument value on its convex side.
  bool convex_when_minimized() const { return (op == SMin || op == SetMin) ? coef < 0 : coef > 0; }
};

struct NonsmoothRow {
  NonsmoothTerm term;
  Affine linear;
  char rel = '<';
  double rhs = 0;
  double at(const std::vector<double>& x) const { return term.at(x) + linear.at(x); }
};

struct NonsmoothModel {
  std::vector<long> lo, hi;
  std::vector<bool> integer;
  std::vector<long> square, centre;  // square[j] * (Xj - centre[j])^2 / stretch in the objective
  long stretch = 1;                  // the factor S of a stretched model (1: none)
  std::vector<NonsmoothTerm> terms;  // in the objective
  std::vector<NonsmoothRow> rows;
  bool maximize = false;
  bool convex = true;
  double objective(const std::vector<double>& x) const {
    double v = 0;
    for (size_t j = 0; j < x.size(); ++j)
      v += static_cast<double>(square[j]) * (x[j] - centre[j]) * (x[j] - centre[j]) / static_cast<double>(stretch);
    for (const NonsmoothTerm& t : terms) v += t.at(x);
    return v;
  }
  // The size of the model's numbers at x: a stretched model's constants and
  // bounds are S times its twin's, and so is its unit.
  double scale(const std::vector<double>& x) const {
    double s = static_cast<double>(stretch);
    for (double v : x) s += std::fabs(v);
    return s * 10;
  }
  bool feasible(const std::vector<double>& x, double tol) const {
    for (const NonsmoothRow& r : rows) {
      const double a = r.at(x);
      if (r.rel == '<' ? a > r.rhs + tol : r.rel == '>' ? a < r.rhs - tol : std::fabs(a - r.rhs) > tol) return false;
    }
    return true;
  }
};

std::string affine_text(const Affine& f) {
  std::string s = std::to_string(f.c);
  for (size_t j = 0; j < f.a.size(); ++j)
    if (f.a[j] != 0) s += (f.a[j] < 0 ? " - " : " + ") + std::to_string(std::labs(f.a[j])) + " * X" + std::to_string(j + 1);
  return s;
}

Model generate_nonsmooth(uint64_t seed, int index, NonsmoothModel& nm, bool stretched = false) {
  static const std::set<std::string> none;
  Gen g(seed * 1000003ULL + static_cast<uint64_t>(index) * 7919ULL + (stretched ? 4099 : 97), none);
  Model m;
  m.name = (stretched ? "NL" : "N") + std::to_string(index);
  m.kind = Kind::Nonsmooth;
  m.expect_optimum = false;  // checked by check_nonsmooth
  nm = NonsmoothModel{};
  static const long kStretches[] = {131072, 655360, 1048576};
  const long S = stretched ? kStretches[g.pick(0, 2)] : 1;
  nm.stretch = S;
  nm.maximize = m.maximize = g.chance(0.4);
  const double sense = nm.maximize ? -1 : 1;
  const int n = static_cast<int>(g.pick(1, 3));
  std::vector<double> x0(n);
  for (int j = 0; j < n; ++j) {
    nm.lo.push_back(S * g.pick(-4, 0));
    nm.hi.push_back(nm.lo.back() + S * g.pick(2, 6));
    nm.integer.push_back(g.chance(0.25));
    x0[j] = static_cast<double>(S * g.pick(nm.lo[j] / S, nm.hi[j] / S));
    // A square minimized is convex; one of the other sign makes the model nonconvex.
    const long q = g.chance(0.2) ? -1 : g.pick(0, 2);
    nm.square.push_back(static_cast<long>(sense) * q);
    nm.centre.push_back(S * g.pick(nm.lo[j] / S, nm.hi[j] / S));
    if (q < 0) nm.convex = false;
  }
  auto affine = [&]() {
    Affine f;
    f.c = S * g.pick(-4, 4);
    for (int j = 0; j < n; ++j) f.a.push_back(g.chance(0.6) ? g.pick(-3, 3) : 0);
    return f;
  };
  int sets = 0;
  std::string set_text, data_text;
  auto term = [&]() {
    NonsmoothTerm t;
    t.op = static_cast<NonsmoothTerm::Op>(g.pick(0, 4));
    t.coef = g.chance(0.3) ? -g.pick(1, 3) : g.pick(1, 3);
    if (t.op == NonsmoothTerm::SetMax || t.op == NonsmoothTerm::SetMin) {
      const int j = static_cast<int>(g.pick(0, n - 1)), k = static_cast<int>(g.pick(2, 4));
      t.column = j, t.set = ++sets;
      std::string as, bs;
      for (int i = 0; i < k; ++i) {
        Affine f;
        f.a.assign(n, 0);
        f.a[j] = g.pick(-3, 3), f.c = S * g.pick(-4, 4);
        as += " " + std::to_string(f.a[j]), bs += " " + std::to_string(f.c);
        t.args.push_back(f);
      }
      const std::string s = std::to_string(sets);
      set_text += "K" + s + " /1.." + std::to_string(k) + "/: A" + s + ", B" + s + ";\n";
      data_text += "A" + s + " =" + as + ";\nB" + s + " =" + bs + ";\n";
    } else {
      const int args = t.op == NonsmoothTerm::Abs ? 1 : static_cast<int>(g.pick(2, 3));
      for (int i = 0; i < args; ++i) t.args.push_back(affine());
    }
    return t;
  };
  auto term_text = [&](const NonsmoothTerm& t) {
    std::string s = std::to_string(t.coef) + " * ";
    switch (t.op) {
      case NonsmoothTerm::Abs: return s + "@ABS( " + affine_text(t.args[0]) + ")";
      case NonsmoothTerm::SMax:
      case NonsmoothTerm::SMin: {
        s += t.op == NonsmoothTerm::SMax ? "@SMAX(" : "@SMIN(";
        for (size_t k = 0; k < t.args.size(); ++k) s += (k ? ", " : " ") + affine_text(t.args[k]);
        return s + ")";
      }
      default: {
        const std::string k = std::to_string(t.set);
        return s + (t.op == NonsmoothTerm::SetMax ? "@MAX(" : "@MIN(") + " K" + k + "(I): A" + k + "(I) * X" +
               std::to_string(t.column + 1) + " + B" + k + "(I))";
      }
    }
  };
  std::string objective, rows_text;
  const int term_count = static_cast<int>(g.pick(1, 2));
  for (int i = 0; i < term_count; ++i) {
    NonsmoothTerm t = term();
    // Minimized (sense * coefficient > 0) a maximum or absolute value is on its convex side.
    if (!(sense * (t.convex_when_minimized() ? 1 : -1) > 0)) nm.convex = false;
    objective += " + " + term_text(t);
    nm.terms.push_back(t);
  }
  for (int j = 0; j < n; ++j)
    if (nm.square[j] != 0)
      objective += " + " + std::to_string(nm.square[j]) + " * ( X" + std::to_string(j + 1) + " - " +
                   std::to_string(nm.centre[j]) + ")^2" + (S > 1 ? " / " + std::to_string(S) : "");
  const int row_count = static_cast<int>(g.pick(0, 2));
  for (int i = 0; i < row_count; ++i) {
    NonsmoothRow r;
    r.term = term();
    r.linear = affine();
    r.linear.c = 0;
    const long pick = g.pick(0, 9);
    r.rel = pick < 5 ? '<' : pick < 8 || n == 1 ? '>' : '=';
    // An equation over one column is solved for it before the solve (a
    // nonsmooth one cannot be): an equation has every column in its linear part.
    if (r.rel == '=')
      for (long& a : r.linear.a)
        if (a == 0) a = g.chance(0.5) ? 1 : -1;
    const double at = r.at(x0);
    r.rhs = r.rel == '=' ? at : r.rel == '<' ? at + static_cast<double>(S * g.pick(0, 4)) : at - static_cast<double>(S * g.pick(0, 4));
    const bool convex_side = r.rel == '<' ? r.term.convex_when_minimized() : r.rel == '>' && !r.term.convex_when_minimized();
    if (!convex_side) nm.convex = false;
    rows_text += "[R" + std::to_string(i + 1) + "] " + term_text(r.term) + " + " + affine_text(r.linear) +
                 (r.rel == '<' ? " <= " : r.rel == '>' ? " >= " : " = ") + fmt_num(r.rhs) + ";\n";
    nm.rows.push_back(r);
  }
  std::ostringstream t;
  t << "MODEL:\n";
  if (sets > 0) t << "SETS:\n" << set_text << "ENDSETS\nDATA:\n" << data_text << "ENDDATA\n";
  t << "[OBJ] " << (nm.maximize ? "MAX" : "MIN") << " = 0" << objective << ";\n" << rows_text;
  for (int j = 0; j < n; ++j) {
    const std::string x = "X" + std::to_string(j + 1);
    if (S > 1) t << "@FREE( " << x << "); [L" << j + 1 << "] " << x << " >= " << nm.lo[j] << "; [U" << j + 1 << "] "
                 << x << " <= " << nm.hi[j] << ";";
    else t << "@BND( " << nm.lo[j] << ", " << x << ", " << nm.hi[j] << ");";
    if (nm.integer[j]) t << " @GIN( " << x << ");";
    t << "\n";
  }
  t << "END\n";
  m.text = t.str();
  m.must_prove = nm.convex;
  return m;
}

std::vector<std::string> check_nonsmooth(const Model& m, const NonsmoothModel& nm, const Report& rep) {
  std::vector<std::string> faults;
  const size_t n = nm.lo.size();
  if (!rep.seen) return {"no output for the model (the run stopped before it)"};
  // A nonconvex model may end with a feasible point only (nothing proven).
  const bool answered = rep.status == "global" || rep.status == "local" || (rep.status == "feasible" && !m.must_prove);
  if (!answered) {
    std::string why = rep.status.empty() ? "no solve status" : "status " + rep.status;
    for (int e : rep.errors) why += ", error " + std::to_string(e);
    return {"a feasible, bounded model is not reported optimal: " + why};
  }
  if (m.must_prove && rep.status != "global") faults.push_back("a convex model is not reported globally optimal");
  if (!rep.objective) return {"no objective value line"};
  std::vector<double> x(n);
  for (size_t j = 0; j < n; ++j) {
    const std::string name = "X" + std::to_string(j + 1);
    auto it = rep.vars.find(name);
    if (it == rep.vars.end()) return {"variable " + name + " missing from the report"};
    x[j] = it->second.first;
    const double tol = 1e-6 * (static_cast<double>(nm.stretch) + std::fabs(x[j]));
    if (x[j] < nm.lo[j] - tol || x[j] > nm.hi[j] + tol) faults.push_back(name + " = " + fmt_num(x[j]) + " outside its bounds");
    if (nm.integer[j] && std::fabs(x[j] - std::round(x[j])) > 1e-5) faults.push_back(name + " = " + fmt_num(x[j]) + " is declared integer");
  }
  const double tol = 1e-6 * nm.scale(x);
  const double obj = nm.objective(x);
  if (std::fabs(obj - *rep.objective) > tol)
    faults.push_back("objective value " + fmt_num(*rep.objective) + " but the reported values give " + fmt_num(obj));
  for (size_t i = 0; i < nm.rows.size(); ++i) {
    const NonsmoothRow& r = nm.rows[i];
    const std::string name = "R" + std::to_string(i + 1);
    const double act = r.at(x);
    const double viol = r.rel == '<' ? act - r.rhs : r.rel == '>' ? r.rhs - act : std::fabs(act - r.rhs);
    if (viol > tol) faults.push_back("row " + name + " violated: activity " + fmt_num(act));
    auto it = rep.rows.find(name);
    if (it == rep.rows.end()) {
      faults.push_back("row " + name + " missing from the report");
      continue;
    }
    const double want = r.rel == '<' ? r.rhs - act : r.rel == '>' ? act - r.rhs : 0;
    if (std::fabs(it->second.first - want) > tol)
      faults.push_back("row " + name + " slack " + fmt_num(it->second.first) + ", the values give " + fmt_num(want));
    // Dual price = objective gain per unit of right-hand side: >= 0 on a <=
    // row, <= 0 on a >= row, 0 on a row with slack.
    const double price = it->second.second, ptol = 1e-5 * (1 + std::fabs(price));
    if ((r.rel == '<' && price < -ptol) || (r.rel == '>' && price > ptol))
      faults.push_back("row " + name + " has dual price " + fmt_num(price) + " of the wrong sign");
    if (r.rel != '=' && want > 1e-5 * nm.scale(x) && std::fabs(price) > ptol)
      faults.push_back("row " + name + " has slack " + fmt_num(want) + " and dual price " + fmt_num(price));
  }
  if (rep.status != "global") return faults;
  // The best point of the grid.
  std::vector<std::vector<double>> axes(n);
  for (size_t j = 0; j < n; ++j)
    for (double v = static_cast<double>(nm.lo[j]); v <= nm.hi[j] + 1e-9;
         v += nm.integer[j] && nm.stretch == 1 ? 1.0 : static_cast<double>(nm.stretch) / 16)
      axes[j].push_back(v);
  std::vector<size_t> at(n, 0);
  std::vector<double> p(n);
  double best = kInf;
  std::vector<double> best_point;
  const double sense = nm.maximize ? -1 : 1;
  for (bool more = true; more;) {
    for (size_t j = 0; j < n; ++j) p[j] = axes[j][at[j]];
    if (nm.feasible(p, 1e-9)) {
      const double v = sense * nm.objective(p);
      if (v < best) best = v, best_point = p;
    }
    more = false;
    for (size_t j = 0; j < n && !more; ++j) {
      if (++at[j] < axes[j].size()) more = true;
      else at[j] = 0;
    }
  }
  if (best < kInf && sense * *rep.objective > best + 1e-6 * (1 + std::fabs(best))) {
    std::string where;
    for (size_t j = 0; j < n; ++j) where += " X" + std::to_string(j + 1) + "=" + fmt_num(best_point[j]);
    faults.push_back("called globally optimal at " + fmt_num(*rep.objective) + ", but the grid point" + where +
                     " gives " + fmt_num(sense * best));
  }
  return faults;
}

// ---------------------------------------------------------------------------
// Named regression cases: each fault the generator found, fixed for good.

Model regression(const std::string& name, Kind kind, bool maximize, std::vector<Column> cols, std::vector<long> cost,
                 std::vector<Row> rows, double optimum, std::vector<SetDecl> sets = {}, std::string awaiting = {},
                 std::vector<QTerm> quad = {}) {
  Model m;
  m.quad = std::move(quad);
  m.name = name;
  m.kind = kind;
  m.maximize = maximize;
  m.cols = std::move(cols);
  m.cost = std::move(cost);
  m.rows = std::move(rows);
  m.sets = std::move(sets);
  m.expected_objective = optimum;
  m.awaiting = std::move(awaiting);
  return m;
}

Column col(const std::string& name, double lo, double hi, bool integer = false) {
  Column c;
  c.name = name, c.lo = lo, c.hi = hi, c.integer = integer;
  return c;
}

std::vector<Model> regression_cases() {
  std::vector<Model> v;
  // A set member that equations fix in a chain (X1 = 3, then X1 + X2 = 5)
  // is refused with message 270, as is one of -4 X1^2 = 0.
  v.push_back(regression("set_member_fixed_by_equations", Kind::Sets, false,
                         {col("X1", 0, 5), col("X2", 0, 5), col("X3", 0, 5)}, {1, 1, 1},
                         {{"R1", {{0, 2}}, '=', 6}, {"R2", {{0, 1}, {1, 1}}, '=', 5}, {"R3", {{1, 1}, {2, 1}}, '>', 1}}, 5,
                         {{1, "S", {1, 2}, 0}}));
  // A met >= row of a MAX model: slack 0.5, not -0.5.
  v.push_back(regression("ge_row_slack", Kind::LP, true, {col("X", 0, 2), col("Y", 0, 1.5)}, {1, 1},
                         {{"LOW", {{0, 1}, {1, 1}}, '>', 3}}, 3.5, {}, "ge_slack_sign"));
  // One SOS1 set over three continuous columns: one of them only.
  v.push_back(regression("sos1_continuous", Kind::Sets, true, {col("Z1", 0, 5), col("Z2", 0, 5), col("Z3", 0, 5)},
                         {1, 2, 3}, {{"CAP", {{0, 1}, {1, 1}, {2, 1}}, '<', 10}}, 15, {{1, "S", {0, 1, 2}, 0}},
                         "sos_card_sets"));
  // The same with @CARD limit 1, and with one integer member.
  v.push_back(regression("card_continuous", Kind::Sets, true, {col("Z1", 0, 5), col("Z2", 0, 5), col("Z3", 0, 5)},
                         {1, 2, 3}, {{"CAP", {{0, 1}, {1, 1}, {2, 1}}, '<', 10}}, 15, {{4, "S", {0, 1, 2}, 1}},
                         "sos_card_sets"));
  v.push_back(regression("sos1_with_integer", Kind::Sets, true,
                         {col("Z1", 0, 5, true), col("Z2", 0, 5), col("Z3", 0, 5)}, {1, 2, 3},
                         {{"CAP", {{0, 1}, {1, 1}, {2, 1}}, '<', 10}}, 15, {{1, "S", {0, 1, 2}, 0}}, "sos_card_sets"));
  // An integer column in no row, with a bound only.
  v.push_back(regression("integer_column_in_no_row", Kind::MixedInteger, true,
                         {col("X", 0, kInf), col("Y", 0, kInf), col("Z", 0, 9, true)}, {1, 1, 0},
                         {{"CAP", {{0, 1}, {1, 1}}, '<', 4}}, 4));
  // The same crash with every integer column in a row: presolve drops the
  // redundant row 5 X1 - 4 X7 >= -5 and leaves the binary X7 in no row.
  v.push_back(regression("integer_column_in_redundant_row", Kind::MixedInteger, false,
                         {col("X1", 0, kInf), col("X2", 0, kInf), col("X6", -2, 8), col("X7", 0, 1, true)},
                         {-5, -4, 0, 1},
                         {{"R1", {{0, -5}, {1, -5}, {2, 2}}, '>', -17}, {"R2", {{0, 5}, {3, -4}}, '>', -5}}, -33,
                         {}));
  // CBC's full strategy given the start point (all 0, feasible) ended with
  // "No feasible solution found." (and, in larger models, with the start as
  // the optimum, or a crash).
  v.push_back(regression("mip_start_reported_infeasible", Kind::PureInteger, false,
                         {col("X2", 0, 1, true), col("X3", 0, 1, true)}, {-2, 1},
                         {{"R1", {{0, -3}, {1, 1}}, '>', -2}}, -1));
  v.push_back(regression("mip_start_taken_as_optimum", Kind::PureInteger, true,
                         {col("X1", 0, 2, true), col("X2", -2, 2, true), col("X3", 0, 1, true), col("X4", 0, 1, true),
                          col("X5", 0, 4, true), col("X6", 0, 1, true), col("X7", -1, 0, true)},
                         {-5, -3, 3, -1, -3, 0, -6},
                         {{"R1", {{0, 1}, {1, 4}, {2, -2}, {3, 3}, {4, 2}, {5, 2}, {6, 3}}, '>', 5}}, 3));
  // CBC's preprocessing proved this feasible model infeasible (X4 = 0 or
  // 2 <= X4 <= 3; all three columns at their upper bounds is optimal) ...
  Column semic = col("X4", 0, 3);
  semic.semic = true, semic.semic_lo = 2, semic.semic_hi = 3;
  v.push_back(regression("semicontinuous_reported_infeasible", Kind::Sets, false, {col("X1", 0, 7), col("X3", 0, 4), semic},
                         {-6, -6, -6}, {{"R1", {{0, -5}, {1, 3}, {2, 5}}, '<', 8}}, -84));
  // ... and ended this one at -4 as "optimal" (X3 = 1, X7 = 2 gives -5).
  v.push_back(regression("better_integer_point_missed", Kind::PureInteger, false,
                         {col("X1", 0, 1, true), col("X2", 0, 1, true), col("X3", 0, 1, true), col("X4", 0, 1, true),
                          col("X5", -1, 0, true), col("X6", 0, 1, true), col("X7", 0, 3, true)},
                         {-1, 2, -5, 0, -1, 1, 0},
                         {{"R1", {{1, 5}, {2, 3}, {4, -1}, {6, -1}}, '<', 6},
                          {"R2L", {{0, -5}, {1, 5}, {3, -1}, {5, 3}}, '>', -1},
                          {"R2U", {{0, -5}, {1, 5}, {3, -1}, {5, 3}}, '<', 6},
                          {"R3", {{1, 2}, {6, -3}}, '<', -4},
                          {"R4", {{6, 1}}, '<', 2}},
                         -5));
  // Once X1 is solved out, no row holds a coefficient: the reduced cost of
  // X2 (at its lower bound of a MAX model) came back as -1 where 1 is right.
  v.push_back(regression("reduced_cost_sign_without_coefficients", Kind::LP, true, {col("X1", 0, 6), col("X2", 0, 7)},
                         {-3, -1}, {{"R1", {{0, 5}}, '=', 10}, {"R2", {{0, 1}}, '>', -1}}, -6));
  // The switch X2 (0, or 2 to 10) at 1.5e-8 in the relaxation counted as
  // whole at the integrality tolerance 1e-6, which hid X1 - 1e8 * X2 <= 5 off
  // by 1.5: 57.5 was called optimal where X1 = 16, X2 = 2 give 114.
  Column switched = col("X2", 0, 10);
  switched.semic = true, switched.semic_lo = 2, switched.semic_hi = 10;
  v.push_back(regression("semicontinuous_big_m_switch", Kind::Sets, true, {col("X1", 0, kInf), switched, col("X3", 0, kInf)},
                         {7, 1, 3},
                         {{"R1", {{0, 1}, {1, 2}, {2, 2}}, '<', 20}, {"R2", {{0, 1}, {1, -100000000}}, '<', 5}}, 114));
  // CLP's QP simplex stopped at X3 = 1 (objective 12) where X3 = 0.5 is optimal.
  v.push_back(regression("qp_interior_optimum", Kind::QP, false, {col("X2", -10, 10), col("X3", 0, 1)}, {-1, 0},
                         {{"R1", {{0, 1}}, '<', -3}}, 11.25, {}, {}, {{0, 0, 1}, {1, 1, 3}, {0, 1, 1}}));
  // ... and at X5 = -4, its lower bound, where X5 = -2 is optimal (objective 10, not 6).
  v.push_back(regression("qp_column_left_at_bound", Kind::QP, true,
                         {col("X1", 0, 4), col("X2", 0, 3), col("X3", 0, 7), col("X4", -1, 5), col("X5", -4, 2),
                          col("X6", 0, 8)},
                         {-2, 4, -4, -3, -4, -4},
                         {{"R1", {{3, 3}}, '>', -4}, {"R2", {{2, -1}}, '>', -6}, {"R3", {{0, 3}}, '<', 9}}, 10, {}, {},
                         {{0, 0, -2}, {1, 1, -1}, {3, 3, -1}, {4, 4, -1}, {5, 5, -2}}));
  // CLP's QP simplex called this QP infeasible (X1 = 0, X2 = 2.25 meets every row).
  Column free_x1 = col("X1", -kInf, kInf);
  free_x1.free = true;
  v.push_back(regression("qp_reported_infeasible", Kind::QP, false, {free_x1, col("X2", 0, 7)}, {0, 0},
                         {{"R1", {{1, 3}}, '<', 9},
                          {"R2", {{0, -1}, {1, -4}}, '=', -9},
                          {"R3", {{0, 1}, {1, 3}}, '>', 6},
                          {"R4", {{0, -5}, {1, 2}}, '<', 24},
                          {"F5L", {{0, 1}, {1, 2}}, '>', -2},
                          {"F5U", {{0, 1}, {1, 2}}, '<', 7}},
                         0, {}, {}, {{0, 0, 2}}));
  return v;
}

// ---------------------------------------------------------------------------
// The units family: a model of another family, or one of the shapes below,
// solved again with its rows, columns and objective multiplied by powers of
// ten from 1e-6 to 1e10 (a row times f: its coefficients and right-hand
// side; a column times f: X = f * X', so its coefficients and costs times f
// and its bounds divided by f; integer columns keep their units). The
// status must be the same, and the point, taken back to the model's units,
// must meet the model's rows and bounds and give its optimum, each within
// 1e-6 of the size of the numbers it belongs to.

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
std::vector<std::string> check_units(const Model& m, const UnitFactors& f, const Report& base, const Report& other) {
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
  if (other.status != base.status)
    return fault("status " + (other.status.empty() ? "none" : other.status) + ", at its own units " +
                 (base.status.empty() ? "none" : base.status)),
           faults;
  if (!solved) return faults;
  if (!base.objective || !other.objective) return {"no objective value line"};
  std::vector<double> x(m.cols.size()), xb(m.cols.size());
  for (size_t j = 0; j < m.cols.size(); ++j) {
    auto it = other.vars.find(m.cols[j].name);
    auto ib = base.vars.find(m.cols[j].name);
    if ((it == other.vars.end()) != (ib == base.vars.end()))
      return {"variable " + m.cols[j].name + " reported in one units and not in the other"};
    if (it == other.vars.end()) continue;  // in no row, objective or declaration
    x[j] = it->second.first * f.col[j];
    xb[j] = ib->second.first;
  }
  // The objective at the point, and the size of its terms.
  double obj = 0, size = std::fabs(*base.objective);
  auto add = [&](double v) { obj += v, size += std::fabs(v); };
  for (size_t j = 0; j < m.cols.size(); ++j) add(m.cost[j] * x[j]);
  for (const QTerm& q : m.quad) add(q.coef * x[q.i] * x[q.j]);
  for (const Cube& c : m.cubes) add(c.coef * std::pow(x[c.i], 3));
  const double tol = 1e-6 * size + 1e-300;
  const double reported = *other.objective / f.obj;
  if (std::fabs(reported - *base.objective) > tol)
    fault("objective " + fmt_num(*other.objective) + " (" + fmt_num(reported) + " in the model's units), at its own units " +
          fmt_num(*base.objective));
  if (std::fabs(obj - *base.objective) > tol)
    fault("the point gives the objective " + fmt_num(obj) + " in the model's units, at its own units " +
          fmt_num(*base.objective));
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
  // A row of one term bounds its column as a bound would (F7U: X1 <= 2
  // for a free X1).
  for (const Row& r : m.rows)
    if (r.terms.size() == 1 && r.terms[0].second != 0)
      col_size[r.terms[0].first] = std::max(col_size[r.terms[0].first], std::fabs(r.rhs / r.terms[0].second));
  // A row is judged beside its terms at the columns' sizes too: a column
  // met within a millionth of its size may leave that much in a row (X2 of
  // -4 .. 0 at -2.8e-15 in -X2 <= 0; a free X1 of -1 .. 2 at -1e-8 in
  // -X1 <= 0), which a right-hand side of 0 and terms that vanish at the
  // point do not show.
  for (size_t i = 0; i < m.rows.size(); ++i) {
    const Row& r = m.rows[i];
    double act = 0, scale = std::fabs(r.rhs);
    for (auto [j, a] : r.terms) act += a * x[j], scale += std::fabs(a) * std::max(std::fabs(x[j]), col_size[j]);
    for (const QTerm& q : products_in_row(m, i)) act += q.coef * x[q.i] * x[q.j], scale += std::fabs(q.coef * x[q.i] * x[q.j]);
    const double viol = r.rel == '<' ? act - r.rhs : r.rel == '>' ? r.rhs - act : std::fabs(act - r.rhs);
    if (viol > 1e-6 * scale)
      fault("row " + r.name + " broken in the model's units: activity " + fmt_num(act) + ", right-hand side " + fmt_num(r.rhs));
  }
  return faults;
}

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
  bool all_features = false;
  bool verbose = false;
  std::string keep;
};

std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// Runs praxo on one script; returns its exit status (128 + signal when killed).
int run_praxo(const Options& o, const std::string& dir, const std::string& script, std::string& out) {
  std::string sp = dir + "/models.pxs", op = dir + "/output.txt";
  {
    std::ofstream f(sp, std::ios::binary);
    f << script;
  }
  pid_t pid = fork();
  if (pid == 0) {
    if (chdir(dir.c_str()) != 0) _exit(126);
    FILE* f = std::freopen(op.c_str(), "w", stdout);
    if (!f || !std::freopen(op.c_str(), "a", stderr)) _exit(126);
    std::freopen("/dev/null", "r", stdin);
    alarm(600);
    execl(o.praxo.c_str(), o.praxo.c_str(), sp.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int st = 0;
  waitpid(pid, &st, 0);
  out = read_file(op);
  if (WIFSIGNALED(st)) return 128 + WTERMSIG(st);
  return WEXITSTATUS(st);
}

std::string script_of(const std::vector<const Model*>& models, const std::vector<int>& ids) {
  std::ostringstream s;
  s << "SET ECHOIN 1\nSET PRECIS 15\nSET TERSEO 0\n";
  for (size_t k = 0; k < models.size(); ++k) {
    s << "! CASE " << ids[k] << "\n" << model_text(*models[k]);
    if (models[k]->no_cutoff) s << "SET CUTOFF 0\n";
    s << (models[k]->unpreprocessed ? "SET REDUCE 0\nGO\nSET REDUCE 2\n"
          : models[k]->global       ? "SET GLOBAL 1\nGO\nSET GLOBAL 0\n"
                                    : "GO\n");
    if (models[k]->no_cutoff) s << "SET CUTOFF 1E-9\n";
  }
  s << "QUIT\n";
  return s.str();
}

struct Outcome {
  std::vector<std::string> faults;
  std::string output;  // what praxo printed for the model
  Report report;
};

// Solves the models (in one praxo run, again in a new run after a crash) and
// checks each answer.
std::vector<Outcome> solve_and_check(const Options& o, const std::string& dir, const std::vector<const Model*>& models,
                                     const std::set<std::string>& awaiting) {
  std::vector<Outcome> res(models.size());
  size_t from = 0;
  while (from < models.size()) {
    std::vector<const Model*> part(models.begin() + static_cast<long>(from), models.end());
    std::vector<int> ids;
    for (size_t k = from; k < models.size(); ++k) ids.push_back(static_cast<int>(k));
    std::string out;
    int rc = run_praxo(o, dir, script_of(part, ids), out);
    std::map<int, Report> reps = parse_output(out);
    size_t last_seen = from;
    for (size_t k = from; k < models.size(); ++k)
      if (reps.count(static_cast<int>(k))) last_seen = k;
    size_t upto = rc == 0 ? models.size() : last_seen + 1;
    for (size_t k = from; k < upto; ++k) {
      Report rep = reps.count(static_cast<int>(k)) ? reps[static_cast<int>(k)] : Report{};
      if (rc != 0 && k == last_seen) {
        res[k].faults.push_back("praxo ended with exit status " + std::to_string(rc) +
                                (rc > 128 ? " (signal " + std::to_string(rc - 128) + ")" : "") + " on this model");
        continue;
      }
      res[k].report = rep;
      res[k].output = rep.text;
      if (models[k]->kind == Kind::Chance) continue;  // checked with its subset models (check_chance)
      if (models[k]->units_pair) continue;  // checked against its twin (check_units)
      if (models[k]->kind == Kind::Nonsmooth) continue;  // checked by check_nonsmooth
      if (models[k]->kind == Kind::Unbounded) {  // its objective is checked only where optimal
        Checker c{*models[k], rep, awaiting, {}};
        c.run();
        res[k].faults = c.faults;
        continue;
      }
      Checker c{*models[k], rep, awaiting, {}};
      c.run();
      if (models[k]->expected_objective && rep.objective &&
          std::fabs(*rep.objective - *models[k]->expected_objective) > 1e-6 * (1 + std::fabs(*rep.objective)))
        c.fault("objective " + fmt_num(*rep.objective) + ", the right optimum is " +
                fmt_num(*models[k]->expected_objective));
      res[k].faults = c.faults;
    }
    from = upto;
  }
  return res;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::cerr << "solve_check: " << a << " needs a value\n";
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--praxo") o.praxo = next();
    else if (a == "--seed") o.seed = std::stoull(next());
    else if (a == "--count") o.count = std::stoi(next());
    else if (a == "--jobs") o.jobs = std::max(1, std::stoi(next()));
    else if (a == "--batch") o.batch = std::max(1, std::stoi(next()));
    else if (a == "--only") o.only = std::stoi(next());
    else if (a == "--chance") o.chance = std::stoi(next());
    else if (a == "--only-chance") o.only_chance = std::stoi(next());
    else if (a == "--nonlinear") o.nonlinear = std::stoi(next());
    else if (a == "--only-nonlinear") o.only_nonlinear = std::stoi(next());
    else if (a == "--big-m") o.big_m = std::stoi(next());
    else if (a == "--only-big-m") o.only_big_m = std::stoi(next());
    else if (a == "--scaled") o.scaled = std::stoi(next());
    else if (a == "--only-scaled") o.only_scaled = std::stoi(next());
    else if (a == "--nonsmooth") o.nonsmooth = std::stoi(next());
    else if (a == "--only-nonsmooth") o.only_nonsmooth = std::stoi(next());
    else if (a == "--large-nonsmooth") o.large_nonsmooth = std::stoi(next());
    else if (a == "--only-large-nonsmooth") o.only_large_nonsmooth = std::stoi(next());
    else if (a == "--unbounded") o.unbounded = std::stoi(next());
    else if (a == "--only-unbounded") o.only_unbounded = std::stoi(next());
    else if (a == "--row-scaled") o.row_scaled = std::stoi(next());
    else if (a == "--only-row-scaled") o.only_row_scaled = std::stoi(next());
    else if (a == "--units") o.units = std::stoi(next());
    else if (a == "--only-units") o.only_units = std::stoi(next());
    else if (a == "--keep") o.keep = next();
    else if (a == "--all-features") o.all_features = true;
    else if (a == "--verbose") o.verbose = true;
    else {
      std::cerr << "usage: solve_check --praxo PATH [--seed S] [--count N] [--jobs J] [--batch B] [--only K]"
                   " [--chance N] [--only-chance K] [--nonlinear N] [--only-nonlinear K] [--big-m N]"
                   " [--only-big-m K] [--scaled N] [--only-scaled K] [--nonsmooth N] [--only-nonsmooth K]"
                   " [--large-nonsmooth N] [--only-large-nonsmooth K]"
                   " [--unbounded N] [--only-unbounded K] [--row-scaled N] [--only-row-scaled K] [--units N]"
                   " [--only-units K] [--keep DIR]"
                   " [--all-features] [--verbose]\n";
      return 2;
    }
  }
  if (o.praxo.empty()) {
    std::cerr << "solve_check: --praxo PATH is required\n";
    return 2;
  }
  o.praxo = std::filesystem::absolute(o.praxo).string();  // praxo runs in a scratch folder
  const std::set<std::string> none;
  const std::set<std::string>& awaiting = o.all_features ? none : kAwaitingFix;

  // The models: the named regression cases first, then the generated ones.
  std::vector<Model> models;
  std::vector<std::string> labels;
  // --only, --only-chance, --only-nonlinear, --only-big-m, --only-scaled, --only-nonsmooth,
  // --only-large-nonsmooth, --only-unbounded and --only-row-scaled each rerun one model (or pair) alone.
  const bool one = o.only >= 0 || o.only_chance >= 0 || o.only_nonlinear >= 0 || o.only_big_m >= 0 ||
                   o.only_scaled >= 0 || o.only_nonsmooth >= 0 || o.only_large_nonsmooth >= 0 ||
                   o.only_unbounded >= 0 || o.only_row_scaled >= 0 || o.only_units >= 0;
  if (!one) {
    // Integer solves take two paths (with the integer preprocessing, whose
    // answers are checked and confirmed, and without it): every integer
    // regression case runs on both, the generated models alternate.
    for (Model& m : regression_cases()) {
      if (!m.awaiting.empty() && awaiting.count(m.awaiting)) continue;
      if (is_integer_kind(m.kind)) {
        labels.push_back("regression case " + m.name + " without preprocessing");
        models.push_back(m);
        models.back().unpreprocessed = true;
      }
      labels.push_back("regression case " + m.name);
      models.push_back(std::move(m));
    }
  }
  for (int k = 0; k < o.count && (!one || o.only >= 0); ++k) {
    if (o.only >= 0 && k != o.only) continue;
    models.push_back(generate(o.seed, k, awaiting));
    models.back().unpreprocessed = is_integer_kind(models.back().kind) && k % 2 == 1;
    labels.push_back("model " + std::to_string(k) + " of seed " + std::to_string(o.seed) + " (" +
                     kind_name(models.back().kind) + (models.back().unpreprocessed ? ", without preprocessing" : "") +
                     ")");
  }
  // The chance-constrained programs, each followed by its subset models.
  struct Program {
    ChanceProgram c;
    size_t model;                // its position in models
    std::vector<size_t> subsets;  // the positions of its subset models
  };
  std::vector<Program> programs;
  const int chance_count = o.chance >= 0 ? o.chance : std::max(1, o.count / 20);
  for (int k = 0; k < chance_count && (!one || o.only_chance >= 0); ++k) {
    if (o.only_chance >= 0 && k != o.only_chance) continue;
    Program p{generate_chance(o.seed, k), models.size(), {}};
    Model text;
    text.name = p.c.core.name;
    text.kind = Kind::Chance;
    text.expect_optimum = false;
    text.text = chance_text(p.c);
    const std::string label = "chance-constrained program " + std::to_string(k) + " of seed " + std::to_string(o.seed);
    models.push_back(text);
    labels.push_back(label);
    if (p.c.dir == '>') {
      for (const std::vector<int>& subset : p.c.subsets) {
        p.subsets.push_back(models.size());
        models.push_back(subset_model(p.c, subset));
        std::string which;
        for (int s : subset) which += (which.empty() ? "" : ",") + std::to_string(s + 1);
        labels.push_back("scenarios {" + which + "} of " + label + " as a plain model");
      }
    }
    programs.push_back(std::move(p));
  }
  const int nonlinear_count = o.nonlinear >= 0 ? o.nonlinear : o.count / 10;
  for (int k = 0; k < nonlinear_count && (!one || o.only_nonlinear >= 0); ++k) {
    if (o.only_nonlinear >= 0 && k != o.only_nonlinear) continue;
    models.push_back(generate_nonlinear(o.seed, k, awaiting));
    labels.push_back("integer nonlinear model " + std::to_string(k) + " of seed " + std::to_string(o.seed) +
                     (models.back().global ? " (global search)" : ""));
  }
  // The big-M models, each followed by its switch models.
  struct BigM {
    size_t model;
    std::vector<size_t> subs;
  };
  std::vector<BigM> big_ms;
  const int big_m_count = o.big_m >= 0 ? o.big_m : o.count / 10;
  for (int k = 0; k < big_m_count && (!one || o.only_big_m >= 0); ++k) {
    if (o.only_big_m >= 0 && k != o.only_big_m) continue;
    BigM b{models.size(), {}};
    models.push_back(generate_big_m(o.seed, k, awaiting));
    const std::string label = "big-M model " + std::to_string(k) + " of seed " + std::to_string(o.seed) +
                              (models.back().unpreprocessed ? " (without preprocessing)" : "");
    labels.push_back(label);
    for (Model& sub : switch_models(models.back())) {
      b.subs.push_back(models.size());
      labels.push_back("switch model " + sub.name + " of " + label);
      models.push_back(std::move(sub));
    }
    big_ms.push_back(std::move(b));
  }
  const int scaled_count = o.scaled >= 0 ? o.scaled : o.count / 100;
  for (int k = 0; k < scaled_count && (!one || o.only_scaled >= 0); ++k) {
    if (o.only_scaled >= 0 && k != o.only_scaled) continue;
    models.push_back(generate_scaled(o.seed, k));
    labels.push_back("convex integer nonlinear model at scale " + std::to_string(k) + " of seed " +
                     std::to_string(o.seed));
  }
  std::map<size_t, NonsmoothModel> nonsmooth;  // by position in models
  const int nonsmooth_count = o.nonsmooth >= 0 ? o.nonsmooth : o.count / 10;
  for (int k = 0; k < nonsmooth_count && (!one || o.only_nonsmooth >= 0); ++k) {
    if (o.only_nonsmooth >= 0 && k != o.only_nonsmooth) continue;
    NonsmoothModel nm;
    models.push_back(generate_nonsmooth(o.seed, k, nm));
    nonsmooth[models.size() - 1] = std::move(nm);
    labels.push_back("nonsmooth model " + std::to_string(k) + " of seed " + std::to_string(o.seed) +
                     (models.back().must_prove ? " (convex)" : ""));
  }
  const int large_count = o.large_nonsmooth >= 0 ? o.large_nonsmooth : o.count / 20;
  for (int k = 0; k < large_count && (!one || o.only_large_nonsmooth >= 0); ++k) {
    if (o.only_large_nonsmooth >= 0 && k != o.only_large_nonsmooth) continue;
    NonsmoothModel nm;
    models.push_back(generate_nonsmooth(o.seed, k, nm, true));
    nonsmooth[models.size() - 1] = std::move(nm);
    labels.push_back("large nonsmooth model " + std::to_string(k) + " of seed " + std::to_string(o.seed) +
                     (models.back().must_prove ? " (convex)" : ""));
  }
  for (int k = 0; k < o.unbounded && (!one || o.only_unbounded >= 0); ++k) {
    if (o.only_unbounded >= 0 && k != o.only_unbounded) continue;
    models.push_back(generate_log_exp(o.seed, k));
    labels.push_back("log and exp model " + std::to_string(k) + " of seed " + std::to_string(o.seed));
  }
  std::vector<std::pair<size_t, size_t>> row_scaled;  // positions of the plain and the scaled model
  for (int k = 0; k < o.row_scaled && (!one || o.only_row_scaled >= 0); ++k) {
    if (o.only_row_scaled >= 0 && k != o.only_row_scaled) continue;
    auto [plain, scaled] = generate_row_scaled(o.seed, k);
    const std::string label = "convex QP " + std::to_string(k) + " of seed " + std::to_string(o.seed) +
                              (plain.global ? " (global search)" : "");
    row_scaled.push_back({models.size(), models.size() + 1});
    models.push_back(std::move(plain));
    labels.push_back(label);
    models.push_back(std::move(scaled));
    labels.push_back(label + " with its rows scaled by 1e8 to 1e10");
  }

  // The units family: each model (the shapes first, then models of the
  // random family) at its own units and in three others.
  struct UnitsPair {
    size_t base, other;
    UnitFactors f;
  };
  std::vector<UnitsPair> units_pairs;
  const std::vector<std::pair<Model, UnitFactors>> shapes = units_shapes();
  for (int k = 0; k < o.units && (!one || o.only_units >= 0); ++k) {
    if (o.only_units >= 0 && k != o.only_units) continue;
    const bool shape = k < static_cast<int>(shapes.size());
    if (shape && !shapes[k].first.awaiting.empty() && awaiting.count(shapes[k].first.awaiting)) continue;
    Model m = shape ? shapes[k].first : generate(o.seed + 4099, k, none);
    m.units_pair = m.no_cutoff = true;
    m.unpreprocessed = m.global = false;
    const std::string label = (shape ? "shape " + m.name : "model " + std::to_string(k) + " of seed " +
                                                               std::to_string(o.seed) + " (" + kind_name(m.kind) + ")") +
                              " of the units family";
    const size_t at = models.size();
    models.push_back(m);
    labels.push_back(label + " at its own units");
    for (int v = 0; v < 3; ++v) {
      UnitFactors f = shape && v == 0 ? shapes[k].second : units_of(m, k, v);
      Model other = m;
      other.text = units_text(m, f);
      units_pairs.push_back({at, models.size(), f});
      models.push_back(std::move(other));
      labels.push_back(label + " in other units: " + f.what);
    }
  }

  std::string base = o.keep;
  if (base.empty()) {
    char tmpl[] = "/tmp/solve_check.XXXXXX";
    if (!mkdtemp(tmpl)) {
      std::perror("mkdtemp");
      return 2;
    }
    base = tmpl;
  }
  std::filesystem::create_directories(base);

  std::vector<Outcome> outcomes(models.size());
  std::atomic<size_t> next_batch{0};
  size_t nbatches = (models.size() + static_cast<size_t>(o.batch) - 1) / static_cast<size_t>(o.batch);
  std::mutex mu;
  auto worker = [&](int id) {
    std::string dir = base + "/job" + std::to_string(id);
    std::filesystem::create_directories(dir);
    for (size_t b; (b = next_batch++) < nbatches;) {
      size_t lo = b * static_cast<size_t>(o.batch), hi = std::min(models.size(), lo + static_cast<size_t>(o.batch));
      std::vector<const Model*> part;
      for (size_t k = lo; k < hi; ++k) part.push_back(&models[k]);
      std::vector<Outcome> r = solve_and_check(o, dir, part, awaiting);
      std::lock_guard<std::mutex> lock(mu);
      for (size_t k = lo; k < hi; ++k) outcomes[k] = r[k - lo];
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < o.jobs; ++t) threads.emplace_back(worker, t);
  for (std::thread& t : threads) t.join();

  for (const Program& p : programs) {
    std::vector<const Report*> subsets;
    for (size_t k : p.subsets) subsets.push_back(&outcomes[k].report);
    for (const std::string& f : check_chance(p.c, outcomes[p.model].report, subsets))
      outcomes[p.model].faults.push_back(f);
  }
  for (const BigM& b : big_ms) {
    std::vector<const Report*> subs;
    for (size_t k : b.subs) subs.push_back(&outcomes[k].report);
    for (const std::string& f : check_big_m(models[b.model], outcomes[b.model].report, subs))
      outcomes[b.model].faults.push_back(f);
  }
  // A scaled QP's optimum is its plain twin's.
  for (const auto& [plain, scaled] : row_scaled) {
    const Report& p = outcomes[plain].report;
    const Report& r = outcomes[scaled].report;
    if (p.status != "global" || !p.objective || !r.objective) continue;
    if (std::fabs(*r.objective - *p.objective) > 1e-6 * (1 + std::fabs(*p.objective)))
      outcomes[scaled].faults.push_back("objective " + fmt_num(*r.objective) + ", the model at its own scale has " +
                                        fmt_num(*p.objective));
  }
  for (const UnitsPair& p : units_pairs)
    for (const std::string& f : check_units(models[p.base], p.f, outcomes[p.base].report, outcomes[p.other].report))
      outcomes[p.other].faults.push_back(f);
  for (const auto& [k, nm] : nonsmooth)
    for (const std::string& f : check_nonsmooth(models[k], nm, outcomes[k].report)) outcomes[k].faults.push_back(f);
  int failed = 0;
  std::map<std::string, int> by_kind;
  for (size_t k = 0; k < models.size(); ++k) {
    by_kind[kind_name(models[k].kind)]++;
    const bool bad = !outcomes[k].faults.empty();
    if (!bad && !o.verbose) continue;
    failed += bad;
    std::cout << (bad ? "FAILED: " : "checked: ") << labels[k] << "\n";
    for (const std::string& f : outcomes[k].faults) std::cout << "  " << f << "\n";
    std::cout << "  praxo printed:\n" << outcomes[k].output << "  model text:\n" << model_text(models[k]) << "\n";
  }
  if (o.keep.empty()) std::filesystem::remove_all(base);
  std::cout << "solve_check: seed " << o.seed << ", " << models.size() << " models (";
  bool first = true;
  for (auto& [k, c] : by_kind) std::cout << (first ? "" : ", ") << c << " " << k, first = false;
  std::cout << "), " << failed << " failed";
  if (!o.all_features && !kAwaitingFix.empty()) {
    std::cout << "; not yet tested:";
    for (const std::string& s : kAwaitingFix) std::cout << " " << s;
  }
  std::cout << "\n";
  return failed == 0 ? 0 : 1;
}
