// Convex integer nonlinear models at large scales (--scaled N, count / 100
// by default: right-hand sides of 1e6 to 1e13), each called globally optimal
// at the optimum that enumeration with the continuous column in closed form
// gives.
#include "families.h"

namespace solvecheck {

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

void add_scaled(const Options& o, Suite& s) {
  const int count = o.scaled >= 0 ? o.scaled : o.count / 100;
  for (int k = 0; k < count && (!o.one() || o.only_scaled >= 0); ++k) {
    if (o.only_scaled >= 0 && k != o.only_scaled) continue;
    s.add(generate_scaled(o.seed, k),
          "convex integer nonlinear model at scale " + std::to_string(k) + " of seed " + std::to_string(o.seed));
  }
}

}  // namespace solvecheck
