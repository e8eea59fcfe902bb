// Models with a column that no row holds and whose cost improves the
// objective (--lone-column N, none by default): a random model of the
// random family, or a knapsack LP or integer model of the shape that ended
// praxo in an assertion of the linear solver (costs of either sign, two
// rows of positive coefficients, bounded columns), with one more column UZ
// in no row. Three variants in turn:
//   0: UZ improves the objective without a bound (up, or down when free;
//      integer in every other integer model): the model is unbounded;
//   1: the same beside a row that no point meets (a sum of columns bounded
//      below by 0 at most -1): infeasible, whatever UZ does;
//   2: UZ bounded on the side it improves towards: the optimum is the
//      model's with UZ at that bound, checked as any other answer is.
#include "families.h"

namespace solvecheck {
namespace {

// A knapsack model: the shape, in whole numbers.
Model knapsack(Gen& g, int index) {
  Model m;
  m.name = "K" + std::to_string(index);
  const bool integer = g.chance(0.5);
  m.kind = integer ? Kind::PureInteger : Kind::LP;
  m.maximize = true;
  const int n = static_cast<int>(g.pick(3, 7));
  Row r1, r2;
  r1.name = "R1", r2.name = "R2";
  for (int j = 0; j < n; ++j) {
    Column c;
    c.name = "X" + std::to_string(j + 1);
    c.lo = 0, c.hi = static_cast<double>(integer ? g.pick(1, 4) : g.pick(4, 45));
    c.integer = integer;
    m.cols.push_back(c);
    m.cost.push_back(g.pick(-5, 5));
    r1.terms.push_back({j, g.pick(1, 5)});
    r2.terms.push_back({j, g.pick(1, 5)});
  }
  r1.rel = r2.rel = '<';
  r1.rhs = static_cast<double>(g.pick(5, 60));
  r2.rhs = static_cast<double>(g.pick(5, 60));
  m.rows = {r1, r2};
  return m;
}

Model generate_lone_column(uint64_t seed, int index, const std::set<std::string>& awaiting) {
  Gen g = family_random(seed, index, 311);
  // A random model built feasible and bounded, or a knapsack.
  Model m = g.chance(0.5) ? knapsack(g, index) : generate(seed * 31ULL + 7ULL, index, awaiting);
  if (!m.expect_optimum) m = knapsack(g, index);
  m.name = "L" + std::to_string(index);
  const double sense = m.maximize ? -1 : 1;  // objective * sense is minimised
  const int variant = index % 3;
  Column uz;
  uz.name = "UZ";
  bool integer_model = false;
  for (const Column& c : m.cols) integer_model = integer_model || c.integer;
  uz.integer = integer_model && g.chance(0.5);
  // Improving upward from 0, or downward as a free column.
  const bool down = !uz.integer && g.chance(0.3);
  const long gain = g.pick(1, 5);
  const long cost = static_cast<long>(-sense) * gain * (down ? -1 : 1);
  if (down) uz.free = true, uz.lo = -kInf, uz.hi = kInf;
  if (variant == 2) {
    const double reach = static_cast<double>(g.pick(1, 20));
    if (down) uz.free = false, uz.lo = -reach, uz.hi = 0;
    else uz.hi = reach;
  }
  m.cols.push_back(uz);
  m.cost.push_back(cost);
  if (variant == 1) {
    // A sum of columns that are at least 0 (their bounds) at most -1.
    Row r;
    r.name = "NONE";
    for (size_t j = 0; j + 1 < m.cols.size() && r.terms.size() < 3; ++j) {
      const Column& c = m.cols[j];
      if (c.lo >= 0 && !c.free && !c.semic) r.terms.push_back({static_cast<int>(j), g.pick(1, 3)});
    }
    if (r.terms.empty()) {  // every column may be negative: a new one from 0, in no other row
      Column c;
      c.name = "UA";
      m.cols.push_back(c);
      m.cost.push_back(0);
      r.terms.push_back({static_cast<int>(m.cols.size()) - 1, 1});
    }
    r.rel = '<';
    r.rhs = -1;
    m.rows.push_back(r);
    m.expect_optimum = false;
    m.expect_infeasible = true;
  } else if (variant == 0) {
    m.expect_optimum = false;
    m.expect_unbounded = true;
  }
  return m;
}

}  // namespace

void add_lone_column(const Options& o, Suite& s) {
  for (int k = 0; k < o.lone_column && (!o.one() || o.only_lone_column >= 0); ++k) {
    if (o.only_lone_column >= 0 && k != o.only_lone_column) continue;
    s.add(generate_lone_column(o.seed, k, o.awaiting()),
          "lone-column model " + std::to_string(k) + " of seed " + std::to_string(o.seed));
  }
}

}  // namespace solvecheck
