// Big-M models (--big-m N, count / 10 by default): continuous columns
// switched by 0-1 and semicontinuous columns, some without an upper limit,
// through rows with coefficients of 1e6 to 1e12, each checked against the
// best of its switch models (one linear program for each setting of the
// switches); every third asks for a small demand (5 down to 5e-5) through
// switches of 1e10 to 1e16, its optimum in closed form.
#include <algorithm>

#include "families.h"

namespace solvecheck {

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

void add_big_m(const Options& o, Suite& s) {
  const int count = o.big_m >= 0 ? o.big_m : o.count / 10;
  for (int k = 0; k < count && (!o.one() || o.only_big_m >= 0); ++k) {
    if (o.only_big_m >= 0 && k != o.only_big_m) continue;
    Model m = generate_big_m(o.seed, k, o.awaiting());
    const std::string label = "big-M model " + std::to_string(k) + " of seed " + std::to_string(o.seed) +
                              (m.unpreprocessed ? " (without preprocessing)" : "");
    std::vector<Model> subs = switch_models(m);
    const size_t at = s.add(m, label);
    // Each model is followed by its switch models.
    std::vector<size_t> at_subs;
    for (Model& sub : subs) {
      const std::string sub_label = "switch model " + sub.name + " of " + label;
      at_subs.push_back(s.add(std::move(sub), sub_label));
    }
    s.joint.push_back([m = std::move(m), at, at_subs](std::vector<Outcome>& out) {
      std::vector<const Report*> reports;
      for (size_t i : at_subs) reports.push_back(&out[i].report);
      for (const std::string& f : check_big_m(m, out[at].report, reports)) out[at].faults.push_back(f);
    });
  }
}

}  // namespace solvecheck
