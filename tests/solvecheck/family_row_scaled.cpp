// Convex QPs with their rows multiplied by 1e8 to 1e10 (--row-scaled N, none
// by default), each called optimal at the optimum of the same model at its
// own scale.
#include "families.h"

namespace solvecheck {
namespace {

// A convex QP of the random family (generate) at its own scale, and the same
// model with each row multiplied by a factor of 1e8 to 1e10 (a budget row in
// money): the same optimum, which the scaled model must be called optimal
// at (its rows, duals and reduced costs checked as any QP's at their own
// scale); every other pair is solved with the global search.
std::pair<Model, Model> generate_row_scaled(uint64_t seed, int index) {
  static const std::set<std::string> none;
  Model plain;
  for (int k = 0; plain.kind != Kind::QP; ++k) plain = generate(seed + 977, index * 1000 + k, none);
  plain.name = "Q" + std::to_string(index);
  plain.global = index % 2 == 1;
  Gen g = family_random(seed, index, 211);
  Model scaled = plain;
  scaled.name += "S";
  // A row of 1e9 has dual prices of 1e-9 and less, which the report would
  // cut to 0 (CUTOFF).
  scaled.no_cutoff = true;
  for (Row& r : scaled.rows) {
    const long factor = g.pick(10, 100) * (g.chance(0.5) ? 10000000L : 100000000L);
    for (auto& term : r.terms) term.second *= factor;
    r.rhs *= static_cast<double>(factor);
  }
  return {plain, scaled};
}

}  // namespace

void add_row_scaled(const Options& o, Suite& s) {
  for (int k = 0; k < o.row_scaled && (!o.one() || o.only_row_scaled >= 0); ++k) {
    if (o.only_row_scaled >= 0 && k != o.only_row_scaled) continue;
    auto [plain, scaled] = generate_row_scaled(o.seed, k);
    const std::string label = "convex QP " + std::to_string(k) + " of seed " + std::to_string(o.seed) +
                              (plain.global ? " (global search)" : "");
    const size_t p = s.add(std::move(plain), label);
    const size_t r = s.add(std::move(scaled), label + " with its rows scaled by 1e8 to 1e10");
    // A scaled QP's optimum is its plain twin's.
    s.joint.push_back([p, r](std::vector<Outcome>& out) {
      const Report& plain_rep = out[p].report;
      const Report& rep = out[r].report;
      if (plain_rep.status != "global" || !plain_rep.objective || !rep.objective) return;
      if (std::fabs(*rep.objective - *plain_rep.objective) > 1e-6 * (1 + std::fabs(*plain_rep.objective)))
        out[r].faults.push_back("objective " + fmt_num(*rep.objective) + ", the model at its own scale has " +
                                fmt_num(*plain_rep.objective));
    });
  }
}

}  // namespace solvecheck
