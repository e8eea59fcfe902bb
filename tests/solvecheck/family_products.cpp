// Products and pooling models through the global search (--products N, none
// by default): 2-4 continuous columns in boxes, an objective of linear
// terms, products and squares of either sign (nonconvex) and perhaps a cube,
// and rows with products, built around a point of the box that meets them;
// every eighth is Haverly's pooling problem (its three cases, optima 400,
// 600 and 750). The answer must be called globally optimal, at a point that
// meets the model, no worse than the best point of a grid over the box.
#include <algorithm>

#include "families.h"

namespace solvecheck {
namespace {

// Haverly's pooling problem: crudes A (sulfur 3) and B (1) blended in a pool
// of quality P, then with C (2) into X (at most 2.5, demand 100 or 600) and
// Y (at most 1.5, demand 200); case 3 prices B at 13 instead of 16.
Model haverly(int which, Model m) {
  m.name += "H" + std::to_string(which + 1);
  m.maximize = true;
  for (const char* n : {"A", "B", "CX", "CY", "PX", "PY", "P"}) m.cols.push_back(col(n, 0, kInf));
  m.cols[6].lo = 1, m.cols[6].hi = 3;
  enum { A, B, CX, CY, PX, PY, P };
  // Sales 9 X + 15 Y less purchases 6 A + (16 or 13) B + 10 C.
  m.cost = {-6, which == 2 ? -13 : -16, -1, 5, 9, 15, 0};
  m.rows = {{"MASS", {{A, 1}, {B, 1}, {PX, -1}, {PY, -1}}, '=', 0},
            {"QUALITY", {{A, -3}, {B, -1}}, '=', 0},
            {"XQ", {{CX, -1}, {PX, -5}}, '<', 0},
            {"YQ", {{CY, 1}, {PY, -3}}, '<', 0},
            {"XD", {{CX, 1}, {PX, 1}}, '<', which == 1 ? 600.0 : 100.0},
            {"YD", {{CY, 1}, {PY, 1}}, '<', 200}};
  m.row_products = {{}, {{P, PX, 1}, {P, PY, 1}}, {{P, PX, 2}}, {{P, PY, 2}}, {}, {}};
  m.expected_objective = which == 0 ? 400 : which == 1 ? 600 : 750;
  return m;
}

// The best point of a grid of 25 steps a side over the box (none where a
// column has no bounds): (sense * objective, the point).
std::pair<double, std::vector<double>> best_on_grid(const Model& m) {
  const size_t n = m.cols.size();
  for (const Column& c : m.cols)
    if (std::isinf(c.lo) || std::isinf(c.hi)) return {kInf, {}};
  const double sense = m.maximize ? -1 : 1;
  std::vector<int> at(n, 0);
  std::vector<double> x(n), best_point;
  double best = kInf;
  for (bool more = true; more;) {
    for (size_t j = 0; j < n; ++j) x[j] = m.cols[j].lo + (m.cols[j].hi - m.cols[j].lo) * at[j] / 24.0;
    bool ok = true;
    for (size_t i = 0; i < m.rows.size() && ok; ++i) {
      const Row& r = m.rows[i];
      double a = 0;
      for (auto [j, c] : r.terms) a += static_cast<double>(c) * x[j];
      for (const QTerm& q : products_in_row(m, i)) a += static_cast<double>(q.coef) * x[q.i] * x[q.j];
      ok = r.rel == '<' ? a <= r.rhs + 1e-9 : r.rel == '>' ? a >= r.rhs - 1e-9 : std::fabs(a - r.rhs) <= 1e-9;
    }
    if (ok) {
      double v = 0;
      for (size_t j = 0; j < n; ++j) v += static_cast<double>(m.cost[j]) * x[j];
      for (const QTerm& q : m.quad) v += static_cast<double>(q.coef) * x[q.i] * x[q.j];
      for (const Cube& c : m.cubes) v += static_cast<double>(c.coef) * x[c.i] * x[c.i] * x[c.i];
      if (sense * v < best) best = sense * v, best_point = x;
    }
    more = false;
    for (size_t j = 0; j < n && !more; ++j) {
      if (++at[j] <= 24) more = true;
      else at[j] = 0;
    }
  }
  return {best, best_point};
}

}  // namespace

Model generate_products(uint64_t seed, int index) {
  Gen g = family_random(seed, index, 347);
  Model m;
  m.name = "P" + std::to_string(index);
  m.kind = Kind::Products;
  m.global = true;
  if (index % 8 == 7) return haverly(index / 8 % 3, m);
  m.maximize = g.chance(0.5);
  const int n = static_cast<int>(g.pick(2, 4));
  std::vector<long> x0(n);
  for (int j = 0; j < n; ++j) {
    const double lo = g.chance(0.6) ? 0 : -static_cast<double>(g.pick(1, 3));
    m.cols.push_back(col("X" + std::to_string(j + 1), lo, lo + static_cast<double>(g.pick(1, 6))));
    x0[j] = g.pick(static_cast<long>(m.cols[j].lo), static_cast<long>(m.cols[j].hi));
  }
  m.cost.assign(n, 0);
  for (int j = 0; j < n; ++j)
    if (g.chance(0.8)) m.cost[j] = g.pick(-6, 6);
  auto product = [&] {
    int i = static_cast<int>(g.pick(0, n - 1)), j = static_cast<int>(g.pick(0, n - 1));
    return QTerm{std::min(i, j), std::max(i, j), g.pick(1, 4) * (g.chance(0.5) ? 1 : -1)};
  };
  for (int k = 0, terms = static_cast<int>(g.pick(1, 3)); k < terms; ++k) m.quad.push_back(product());
  if (g.chance(0.2)) m.cubes.push_back({static_cast<int>(g.pick(0, n - 1)), g.pick(1, 2) * (g.chance(0.5) ? 1 : -1)});
  for (int i = 0, rows = static_cast<int>(g.pick(1, 3)); i < rows; ++i) {
    Row r;
    r.name = "R" + std::to_string(i + 1);
    for (int j = 0; j < n; ++j)
      if (g.chance(0.6)) r.terms.push_back({j, g.pick(1, 5) * (g.chance(0.5) ? 1 : -1)});
    std::vector<QTerm> products;
    if (g.chance(0.5) || r.terms.empty()) products.push_back(product());
    long act = 0;
    for (auto [j, a] : r.terms) act += a * x0[j];
    for (const QTerm& q : products) act += q.coef * x0[q.i] * x0[q.j];
    r.rel = g.chance(0.5) ? '<' : '>';
    const long slack = g.chance(0.3) ? 0 : g.pick(1, 4);
    r.rhs = static_cast<double>(r.rel == '<' ? act + slack : act - slack);
    m.rows.push_back(r);
    m.row_products.push_back(products);
  }
  return m;
}

// A products model's global optimum is no worse than the best grid point.
std::vector<std::string> check_products(const Model& m, const Report& rep) {
  if (rep.status != "global" || !rep.objective) return {};
  auto [best, point] = best_on_grid(m);
  if (best == kInf) return {};
  const double sense = m.maximize ? -1 : 1;
  // The search closes within GLBOPT (1e-5) of the objective.
  if (sense * *rep.objective <= best + 1e-6 * (1 + std::fabs(best)) + 1e-5 * std::fabs(best)) return {};
  std::string where;
  for (size_t j = 0; j < point.size(); ++j) where += " " + m.cols[j].name + "=" + fmt_num(point[j]);
  return {"called globally optimal at " + fmt_num(*rep.objective) + ", but the grid point" + where + " gives " +
          fmt_num(sense * best)};
}

void add_products(const Options& o, Suite& s) {
  for (int k = 0; k < o.products && (!o.one() || o.only_products >= 0); ++k) {
    if (o.only_products >= 0 && k != o.only_products) continue;
    const size_t at = s.add(generate_products(o.seed, k), "products model " + std::to_string(k) + " of seed " +
                                                               std::to_string(o.seed) + " (global search)");
    s.joint.push_back([at, &s](std::vector<Outcome>& out) {
      for (const std::string& f : check_products(s.models[at], out[at].report)) out[at].faults.push_back(f);
    });
  }
}

}  // namespace solvecheck
