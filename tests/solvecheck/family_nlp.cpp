// Smooth convex nonlinear models (--nlp N, none by default) and their twins
// (--nlp-twins N, run by hand): 1-3 bounded continuous columns, an
// objective of squares, exponentials of linear terms and negative logs
// (convex; MAX of its negative half the time), linear rows around a whole
// point of the box. The answer must be called optimal (locally or globally:
// the local solve of a convex model is the optimum), at a point that meets
// the model, no worse than the best point of a grid over the box. The twins
// (text_twin.cpp) put every column, row and the objective in other units,
// one column or row alone times 1e-8 to 1e10, the objective through a
// defining row, and a row that never binds; each answer, taken back to the
// model's units, must give the model's status and optimum.
#include <algorithm>
#include <sstream>

#include "families.h"

namespace solvecheck {
namespace {

struct NlpModel {
  std::vector<double> lo, hi;
  std::vector<long> square, centre;  // square[j] * (Xj - centre[j])^2
  struct Exp {
    long coef;
    std::vector<long> a;
    long c;
  };
  std::vector<Exp> exps;  // coef * @EXP( (a . X + c) / 4)
  std::vector<long> logs;  // -logs[j] * @LOG( Xj - lo[j] + 1)
  std::vector<Row> rows;
  bool maximize = false;  // MAX of the negative objective
  double convex_part(const std::vector<double>& x) const {
    double v = 0;
    for (size_t j = 0; j < x.size(); ++j) {
      v += static_cast<double>(square[j]) * (x[j] - static_cast<double>(centre[j])) * (x[j] - static_cast<double>(centre[j]));
      v -= static_cast<double>(logs[j]) * std::log(x[j] - lo[j] + 1);
    }
    for (const Exp& e : exps) {
      double s = static_cast<double>(e.c);
      for (size_t j = 0; j < x.size(); ++j) s += static_cast<double>(e.a[j]) * x[j];
      v += static_cast<double>(e.coef) * std::exp(s / 4);
    }
    return v;
  }
  double objective(const std::vector<double>& x) const { return maximize ? -convex_part(x) : convex_part(x); }
  // The size of the objective's terms at x.
  double size(const std::vector<double>& x) const {
    double s = 1;
    for (size_t j = 0; j < x.size(); ++j)
      s += static_cast<double>(square[j]) * (std::fabs(x[j]) + std::fabs(static_cast<double>(centre[j]))) *
               (std::fabs(x[j]) + std::fabs(static_cast<double>(centre[j]))) +
           static_cast<double>(logs[j]) * std::fabs(std::log(x[j] - lo[j] + 1));
    for (const Exp& e : exps) {
      double t = static_cast<double>(std::labs(e.c));
      for (size_t j = 0; j < x.size(); ++j) t += static_cast<double>(std::labs(e.a[j])) * std::fabs(x[j]);
      s += static_cast<double>(e.coef) * std::exp(t / 4);
    }
    return s;
  }
  // How far x breaks row i, and the row's size there.
  std::pair<double, double> breach(size_t i, const std::vector<double>& x) const {
    const Row& r = rows[i];
    double act = 0, scale = 1 + std::fabs(r.rhs);
    for (auto [j, a] : r.terms)
      act += static_cast<double>(a) * x[j], scale += std::fabs(static_cast<double>(a)) * std::max({std::fabs(x[j]), std::fabs(lo[j]), std::fabs(hi[j])});
    return {r.rel == '<' ? act - r.rhs : r.rel == '>' ? r.rhs - act : std::fabs(act - r.rhs), scale};
  }
};

Model generate_nlp(uint64_t seed, int index, NlpModel& nm) {
  Gen g = family_random(seed, index, 433);
  Model m;
  m.name = "S" + std::to_string(index);
  m.kind = Kind::Smooth;  // checked apart (check_nlp)
  m.expect_optimum = false;
  nm = NlpModel{};
  nm.maximize = m.maximize = g.chance(0.5);
  const int n = static_cast<int>(g.pick(1, 3));
  std::vector<long> x0(n);
  std::ostringstream body;
  body << "0";
  for (int j = 0; j < n; ++j) {
    nm.lo.push_back(static_cast<double>(-g.pick(0, 3)));
    nm.hi.push_back(nm.lo[j] + static_cast<double>(g.pick(1, 6)));
    x0[j] = g.pick(static_cast<long>(nm.lo[j]), static_cast<long>(nm.hi[j]));
    nm.square.push_back(g.pick(0, 2));
    nm.centre.push_back(g.pick(-3, 5));
    nm.logs.push_back(g.chance(0.4) ? g.pick(1, 3) : 0);
  }
  for (int k = 0, count = static_cast<int>(g.pick(1, 2)); k < count; ++k) {
    NlpModel::Exp e{g.pick(1, 3), {}, g.pick(-4, 4)};
    for (int j = 0; j < n; ++j) e.a.push_back(g.pick(-2, 2));
    nm.exps.push_back(e);
  }
  // The text of the objective: each term with the objective's sign.
  const char* plus = nm.maximize ? " - " : " + ";
  const char* minus = nm.maximize ? " + " : " - ";
  for (int j = 0; j < n; ++j) {
    const std::string x = "X" + std::to_string(j + 1);
    if (nm.square[j]) body << plus << nm.square[j] << " * ( " << x << " - " << nm.centre[j] << ")^2";
    if (nm.logs[j]) body << minus << nm.logs[j] << " * @LOG( " << x << " - " << fmt_num(nm.lo[j]) << " + 1)";
  }
  for (const NlpModel::Exp& e : nm.exps) {
    body << plus << e.coef << " * @EXP( ( " << e.c;
    for (int j = 0; j < n; ++j)
      if (e.a[j]) body << (e.a[j] < 0 ? " - " : " + ") << std::labs(e.a[j]) << " * X" << j + 1;
    body << ") / 4)";
  }
  std::ostringstream t;
  t << "MODEL:\n[OBJ] " << (nm.maximize ? "MAX" : "MIN") << " = " << body.str() << ";\n";
  for (int i = 0, rows = static_cast<int>(g.pick(0, 2)); i < rows; ++i) {
    Row r;
    r.name = "R" + std::to_string(i + 1);
    for (int j = 0; j < n; ++j)
      if (g.chance(0.7)) r.terms.push_back({j, g.pick(1, 5) * (g.chance(0.5) ? 1 : -1)});
    if (r.terms.empty()) r.terms.push_back({0, 1});
    long act = 0;
    for (auto [j, a] : r.terms) act += a * x0[j];
    const long pick = g.pick(0, 9), slack = g.chance(0.3) ? 0 : g.pick(1, 4);
    r.rel = pick < 5 ? '<' : pick < 9 || r.terms.size() < 2 ? '>' : '=';
    r.rhs = static_cast<double>(r.rel == '<' ? act + slack : r.rel == '>' ? act - slack : act);
    t << "[" << r.name << "]";
    for (size_t k = 0; k < r.terms.size(); ++k)
      t << (k == 0 ? (r.terms[k].second < 0 ? " -" : " ") : r.terms[k].second < 0 ? " - " : " + ")
        << std::labs(r.terms[k].second) << " * X" << r.terms[k].first + 1;
    t << (r.rel == '<' ? " <= " : r.rel == '>' ? " >= " : " = ") << fmt_num(r.rhs) << ";\n";
    nm.rows.push_back(r);
  }
  for (int j = 0; j < n; ++j) t << "@BND( " << fmt_num(nm.lo[j]) << ", X" << j + 1 << ", " << fmt_num(nm.hi[j]) << ");\n";
  t << "END\n";
  m.text = t.str();
  return m;
}

// The answer of a smooth convex model: called optimal at a point of the box
// that meets its rows, with the objective the model gives there, no worse
// than the best point of a grid of 1/16 steps.
std::vector<std::string> check_nlp(const NlpModel& nm, const Report& rep) {
  if (!rep.seen) return {"no output for the model (the run stopped before it)"};
  if (rep.status != "global" && rep.status != "local") {
    std::string why = rep.status.empty() ? "no solve status" : "status " + rep.status;
    for (int e : rep.errors) why += ", error " + std::to_string(e);
    return {"a feasible, bounded convex model is not reported optimal: " + why};
  }
  if (!rep.objective) return {"no objective value line"};
  std::vector<std::string> faults;
  const size_t n = nm.lo.size();
  std::vector<double> x(n);
  for (size_t j = 0; j < n; ++j) {
    auto it = rep.vars.find("X" + std::to_string(j + 1));
    if (it == rep.vars.end()) return {"variable X" + std::to_string(j + 1) + " missing from the report"};
    x[j] = it->second.first;
    const double tol = 1e-6 * (1 + std::max(std::fabs(nm.lo[j]), std::fabs(nm.hi[j])));
    if (x[j] < nm.lo[j] - tol || x[j] > nm.hi[j] + tol) faults.push_back("X" + std::to_string(j + 1) + " = " + fmt_num(x[j]) + " outside its bounds");
  }
  const double tol = 1e-6 * nm.size(x);
  if (std::fabs(nm.objective(x) - *rep.objective) > tol)
    faults.push_back("objective value " + fmt_num(*rep.objective) + " but the reported values give " + fmt_num(nm.objective(x)));
  for (size_t i = 0; i < nm.rows.size(); ++i) {
    auto [viol, scale] = nm.breach(i, x);
    if (viol > 1e-6 * scale) faults.push_back("row " + nm.rows[i].name + " broken by " + fmt_num(viol));
  }
  // The best point of the grid.
  std::vector<size_t> at(n, 0);
  std::vector<double> p(n), best_point;
  double best = kInf;
  for (bool more = true; more;) {
    for (size_t j = 0; j < n; ++j) p[j] = nm.lo[j] + static_cast<double>(at[j]) / 16;
    bool ok = true;
    for (size_t i = 0; i < nm.rows.size() && ok; ++i) ok = nm.breach(i, p).first <= 1e-9;
    if (ok && nm.convex_part(p) < best) best = nm.convex_part(p), best_point = p;
    more = false;
    for (size_t j = 0; j < n && !more; ++j) {
      if (nm.lo[j] + static_cast<double>(++at[j]) / 16 <= nm.hi[j] + 1e-9) more = true;
      else at[j] = 0;
    }
  }
  const double reached = nm.maximize ? -*rep.objective : *rep.objective;
  if (best < kInf && reached > best + 1e-6 * nm.size(best_point)) {
    std::string where;
    for (size_t j = 0; j < n; ++j) where += " X" + std::to_string(j + 1) + "=" + fmt_num(best_point[j]);
    faults.push_back("called optimal at " + fmt_num(*rep.objective) + ", but the grid point" + where + " gives " +
                     fmt_num(nm.maximize ? -best : best));
  }
  return faults;
}

}  // namespace

void add_nlp(const Options& o, Suite& s) {
  for (int k = 0; k < o.nlp && (!o.one() || o.only_nlp >= 0); ++k) {
    if (o.only_nlp >= 0 && k != o.only_nlp) continue;
    NlpModel nm;
    Model m = generate_nlp(o.seed, k, nm);
    const size_t at = s.add(std::move(m), "smooth nonlinear model " + std::to_string(k) + " of seed " + std::to_string(o.seed));
    s.joint.push_back([nm, at](std::vector<Outcome>& out) {
      for (const std::string& f : check_nlp(nm, out[at].report)) out[at].faults.push_back(f);
    });
  }
}

void add_nlp_twins(const Options& o, Suite& s) {
  for (int k = 0; k < o.nlp_twins && (!o.one() || o.only_nlp_twins >= 0); ++k) {
    if (o.only_nlp_twins >= 0 && k != o.only_nlp_twins) continue;
    NlpModel nm;
    Model m = generate_nlp(o.seed + 6007, k, nm);
    m.time_limit = 60;   // a guard far above the second each takes as written
    m.no_cutoff = true;  // values of 1e-10 in other units shown as they are
    const std::string label = "smooth nonlinear model " + std::to_string(k) + " of seed " + std::to_string(o.seed) + " (twins)";
    const size_t at = s.add(m, label + " as written");
    s.joint.push_back([nm, at](std::vector<Outcome>& out) {
      for (const std::string& f : check_nlp(nm, out[at].report)) out[at].faults.push_back(f);
    });
    for (int v = 0; v < 5; ++v) {
      const TextTwin tw = text_twin(std::vector<bool>(nm.lo.size(), false), nm.rows.size(), k, v);
      Model other = m;
      other.text = text_twin_text(m.text, tw);
      const size_t twin = s.add(std::move(other), label + " twin: " + tw.what);
      s.joint.push_back([nm, at, twin, tw](std::vector<Outcome>& out) {
        const Report& base = out[at].report;
        const Report own = in_model_units(out[twin].report, tw);
        std::vector<std::string>& faults = out[twin].faults;
        for (const std::string& f : check_nlp(nm, own)) faults.push_back("in the model's units: " + f);
        if (!base.objective || !own.objective || !faults.empty()) return;
        std::vector<double> x;
        for (size_t j = 0; j < nm.lo.size(); ++j) x.push_back(own.vars.at("X" + std::to_string(j + 1)).first);
        if (std::fabs(*own.objective - *base.objective) > 1e-6 * nm.size(x))
          faults.push_back("objective " + fmt_num(*own.objective) + " in the model's units, as written " +
                           fmt_num(*base.objective));
      });
    }
  }
}

}  // namespace solvecheck
