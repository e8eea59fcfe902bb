// Convex integer QPs (--integer-qp N, none by default): a convex QP of the
// random family with some of its bounded columns declared integer (the
// point the rows are built around is whole, so each stays feasible), solved
// by the integer QP search; small pure-integer ones against enumeration.
#include "families.h"

namespace solvecheck {

Model generate_integer_qp(uint64_t seed, int index) {
  static const std::set<std::string> none;
  Model m;
  for (int k = 0; m.kind != Kind::QP; ++k) m = generate(seed + 1543, index * 1000 + k, none);
  Gen g = family_random(seed, index, 331);
  m.name = "IQ" + std::to_string(index);
  bool any = false;
  for (Column& c : m.cols)
    if (!c.free && c.lo < c.hi && c.hi < kInf && g.chance(0.6)) c.integer = any = true;
  for (Column& c : m.cols)
    if (!any && !c.free && c.lo < c.hi && c.hi < kInf) c.integer = any = true;
  if (any) m.kind = Kind::IntegerQP;
  return m;
}

void add_integer_qp(const Options& o, Suite& s) {
  for (int k = 0; k < o.integer_qp && (!o.one() || o.only_integer_qp >= 0); ++k) {
    if (o.only_integer_qp >= 0 && k != o.only_integer_qp) continue;
    s.add(generate_integer_qp(o.seed, k), "integer QP " + std::to_string(k) + " of seed " + std::to_string(o.seed));
  }
}

}  // namespace solvecheck
