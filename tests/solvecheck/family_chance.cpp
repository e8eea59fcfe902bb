// Chance-constrained stochastic programs (--chance N, count / 20 by
// default), each checked against its scenario subsets solved as plain
// models, and its reported values scenario by scenario.
#include <algorithm>
#include <numeric>
#include <sstream>

#include "families.h"

namespace solvecheck {
namespace {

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

}  // namespace

void add_chance(const Options& o, Suite& s) {
  const int count = o.chance >= 0 ? o.chance : std::max(1, o.count / 20);
  for (int k = 0; k < count && (!o.one() || o.only_chance >= 0); ++k) {
    if (o.only_chance >= 0 && k != o.only_chance) continue;
    ChanceProgram c = generate_chance(o.seed, k);
    Model text;
    text.name = c.core.name;
    text.kind = Kind::Chance;
    text.expect_optimum = false;
    text.text = chance_text(c);
    const std::string label = "chance-constrained program " + std::to_string(k) + " of seed " + std::to_string(o.seed);
    const size_t at = s.add(std::move(text), label);
    // Each program is followed by its subset models.
    std::vector<size_t> subsets;
    if (c.dir == '>') {
      for (const std::vector<int>& subset : c.subsets) {
        std::string which;
        for (int i : subset) which += (which.empty() ? "" : ",") + std::to_string(i + 1);
        subsets.push_back(s.add(subset_model(c, subset), "scenarios {" + which + "} of " + label + " as a plain model"));
      }
    }
    s.joint.push_back([c = std::move(c), at, subsets](std::vector<Outcome>& out) {
      std::vector<const Report*> reports;
      for (size_t i : subsets) reports.push_back(&out[i].report);
      for (const std::string& f : check_chance(c, out[at].report, reports)) out[at].faults.push_back(f);
    });
  }
}

}  // namespace solvecheck
