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

#include <algorithm>
#include <sstream>

#include "families.h"

namespace solvecheck {
namespace {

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
  // The objective printed is the model's at the point printed (to the 15
  // digits both are printed with), not a solver's value of its own form: a
  // 0-1 form's column a hair of its big M off its term moved it by 3 in
  // 3E6, within the tolerance of the point's rows below.
  if (std::fabs(obj - *rep.objective) > 1e-9 * nm.scale(x))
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
  // An optimum that its terms all but cancel is known only beside their
  // size: the search's gap is judged there (0 beside terms of 1E7, closed
  // at 2.6e-4).
  if (best < kInf && sense * *rep.objective > best + 1e-6 * (1 + std::fabs(best)) + 1e-9 * nm.scale(best_point)) {
    std::string where;
    for (size_t j = 0; j < n; ++j) where += " X" + std::to_string(j + 1) + "=" + fmt_num(best_point[j]);
    faults.push_back("called globally optimal at " + fmt_num(*rep.objective) + ", but the grid point" + where +
                     " gives " + fmt_num(sense * best));
  }
  return faults;
}

// Adds a nonsmooth model (stretched or not) and its check.
void add_one(Suite& s, Model m, NonsmoothModel nm, const std::string& label) {
  const size_t at = s.add(std::move(m), label);
  s.joint.push_back([nm = std::move(nm), at, &s](std::vector<Outcome>& out) {
    for (const std::string& f : check_nonsmooth(s.models[at], nm, out[at].report)) out[at].faults.push_back(f);
  });
}

}  // namespace

// Twins of nonsmooth models (--nonsmooth-twins N, none by default; every
// fourth stretched): each in other units (every column, row and the
// objective; one column or row alone times 1e-8 to 1e10), with the
// objective through a defining row, and with a row that never binds. Each
// twin's answer, taken back to the model's units, is checked as the model's
// own (check_nonsmooth) and must give the model's status and optimum.
void add_nonsmooth_twins(const Options& o, Suite& s) {
  for (int k = 0; k < o.nonsmooth_twins && (!o.one() || o.only_nonsmooth_twins >= 0); ++k) {
    if (o.only_nonsmooth_twins >= 0 && k != o.only_nonsmooth_twins) continue;
    NonsmoothModel nm;
    const bool stretch = k % 4 == 3;
    Model m = generate_nonsmooth(o.seed + 6007, k, nm, stretch);
    m.time_limit = 60;  // a guard far above the seconds each takes as written
    m.no_cutoff = true;  // values of 1e-10 in other units shown as they are, not cut to 0
    const std::string label = std::string(stretch ? "large " : "") + "nonsmooth model " + std::to_string(k) +
                              " of seed " + std::to_string(o.seed) + " (twins)";
    const size_t at = s.add(m, label + " as written");
    s.joint.push_back([nm, at, &s](std::vector<Outcome>& out) {
      for (const std::string& f : check_nonsmooth(s.models[at], nm, out[at].report)) out[at].faults.push_back(f);
    });
    for (int v = 0; v < 5; ++v) {
      const TextTwin tw = text_twin(nm.integer, nm.rows.size(), k, v);
      Model other = m;
      other.text = text_twin_text(m.text, tw);
      const bool beyond = numbers_beyond_solvers(other.text);
      const size_t twin = s.add(std::move(other), label + " twin: " + tw.what);
      s.joint.push_back([nm, at, twin, tw, beyond, &s](std::vector<Outcome>& out) {
        const Report& base = out[at].report;
        const Report own = in_model_units(out[twin].report, tw);
        std::vector<std::string>& faults = out[twin].faults;
        if (!base.seen || !own.seen) return faults.push_back("no output for the model (the run stopped before it)");
        // A twin whose numbers pass what a solver takes may be refused (173).
        if (beyond && own.status.empty() && std::count(own.errors.begin(), own.errors.end(), 173) > 0) return;
        // The defining row makes the model one the solver may call locally
        // optimal only; a nonconvex model may end at a local optimum or a
        // feasible point in either units, each answer checked for what it claims.
        const bool local = tw.defining_row && base.status == "global" && own.status == "local";
        const auto answered = [](const Report& r) {
          return r.status == "global" || r.status == "local" || r.status == "feasible";
        };
        const bool either = !s.models[at].must_prove && answered(base) && answered(own);
        if (own.status != base.status && !local && !either)
          return faults.push_back("status " + (own.status.empty() ? "none" : own.status) + ", as written " +
                                  (base.status.empty() ? "none" : base.status));
        Model judged = s.models[at];
        judged.must_prove = judged.must_prove && !local;
        for (const std::string& f : check_nonsmooth(judged, nm, own)) faults.push_back("in the model's units: " + f);
        if (!base.objective || !own.objective) return;
        std::vector<double> x;
        for (size_t j = 0; j < nm.lo.size(); ++j) {
          auto it = own.vars.find("X" + std::to_string(j + 1));
          x.push_back(it == own.vars.end() ? 0 : it->second.first);
        }
        // Where both are called optimal (or the model is convex) the optima
        // agree; else an answer called global is no worse than the other.
        const double sense = nm.maximize ? -1 : 1, tol = 1e-6 * nm.scale(x);
        const double gain = sense * (*own.objective - *base.objective);
        const bool both = (own.status == "global" || local) && base.status == "global";
        if (both || !either ? std::fabs(gain) > tol
                            : (own.status == "global" && gain > tol) || (base.status == "global" && gain < -tol))
          faults.push_back("objective " + fmt_num(*own.objective) + " in the model's units (" + own.status +
                           "), as written " + fmt_num(*base.objective) + " (" + base.status + ")");
      });
    }
  }
}

void add_nonsmooth(const Options& o, Suite& s) {
  const int count = o.nonsmooth >= 0 ? o.nonsmooth : o.count / 10;
  for (int k = 0; k < count && (!o.one() || o.only_nonsmooth >= 0); ++k) {
    if (o.only_nonsmooth >= 0 && k != o.only_nonsmooth) continue;
    NonsmoothModel nm;
    Model m = generate_nonsmooth(o.seed, k, nm);
    const std::string label = "nonsmooth model " + std::to_string(k) + " of seed " + std::to_string(o.seed) +
                              (m.must_prove ? " (convex)" : "");
    add_one(s, std::move(m), std::move(nm), label);
  }
}

void add_large_nonsmooth(const Options& o, Suite& s) {
  const int count = o.large_nonsmooth >= 0 ? o.large_nonsmooth : o.count / 20;
  for (int k = 0; k < count && (!o.one() || o.only_large_nonsmooth >= 0); ++k) {
    if (o.only_large_nonsmooth >= 0 && k != o.only_large_nonsmooth) continue;
    NonsmoothModel nm;
    Model m = generate_nonsmooth(o.seed, k, nm, true);
    const std::string label = "large nonsmooth model " + std::to_string(k) + " of seed " + std::to_string(o.seed) +
                              (m.must_prove ? " (convex)" : "");
    add_one(s, std::move(m), std::move(nm), label);
  }
}

}  // namespace solvecheck
