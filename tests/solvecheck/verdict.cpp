// The verdict on one answer of a model, from praxo's report alone: the
// status, the point's bounds, integrality, sets and rows, the objective, the
// duals' optimality certificate of LPs and convex QPs, and the optimum by
// enumeration of small pure-integer models.
#include <algorithm>

#include "core.h"

namespace solvecheck {
namespace {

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
    // A model built unbounded or infeasible: that verdict and no other.
    if (m.expect_unbounded || m.expect_infeasible) {
      if (!rep.seen) return fault("no output for the model (the run stopped before it)");
      const std::string want = m.expect_unbounded ? "unbounded" : "infeasible";
      if (rep.status != want) {
        std::string why = rep.status.empty() ? "no solve status" : "status " + rep.status;
        for (int e : rep.errors) why += ", error " + std::to_string(e);
        fault("an " + want + " model is not reported " + want + ": " + why);
      }
      return;
    }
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
    // Products in rows: no duals' certificate here (the global search's answer
    // is checked against its twins and its references).
    if (m.kind == Kind::Products) return;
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

}  // namespace

std::vector<std::string> check_model(const Model& m, const Report& rep, const std::set<std::string>& awaiting) {
  Checker c{m, rep, awaiting, {}};
  c.run();
  return c.faults;
}

}  // namespace solvecheck
