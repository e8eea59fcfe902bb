// Integer nonlinear models (--nonlinear N, count / 10 by default): products,
// squares and cubes of integer columns in the objective and the rows, convex
// or not, sometimes with sets, through the integer nonlinear search (whose
// answer on a nonconvex model may be local: never better than the optimum by
// enumeration, and equal to it when called global) and through the global
// search (SET GLOBAL 1), whose answer must be the optimum. Neither may end
// praxo. The data are small integers, so enumeration is exact.
#include "families.h"

namespace solvecheck {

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

void add_nonlinear(const Options& o, Suite& s) {
  const int count = o.nonlinear >= 0 ? o.nonlinear : o.count / 10;
  for (int k = 0; k < count && (!o.one() || o.only_nonlinear >= 0); ++k) {
    if (o.only_nonlinear >= 0 && k != o.only_nonlinear) continue;
    Model m = generate_nonlinear(o.seed, k, o.awaiting());
    const std::string label = "integer nonlinear model " + std::to_string(k) + " of seed " + std::to_string(o.seed) +
                              (m.global ? " (global search)" : "");
    s.add(std::move(m), label);
  }
}

}  // namespace solvecheck
