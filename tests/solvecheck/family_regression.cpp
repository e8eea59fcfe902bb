// Named regression cases: each fault the generator found, fixed for good.
// Integer solves take two paths (with the integer preprocessing, whose
// answers are checked and confirmed, and without it): every integer
// regression case runs on both.
#include "families.h"

namespace solvecheck {

Model regression(const std::string& name, Kind kind, bool maximize, std::vector<Column> cols, std::vector<long> cost,
                 std::vector<Row> rows, double optimum, std::vector<SetDecl> sets, std::string awaiting,
                 std::vector<QTerm> quad) {
  Model m;
  m.quad = std::move(quad);
  m.name = name;
  m.kind = kind;
  m.maximize = maximize;
  m.cols = std::move(cols);
  m.cost = std::move(cost);
  m.rows = std::move(rows);
  m.sets = std::move(sets);
  m.expected_objective = optimum;
  m.awaiting = std::move(awaiting);
  return m;
}

Column col(const std::string& name, double lo, double hi, bool integer) {
  Column c;
  c.name = name, c.lo = lo, c.hi = hi, c.integer = integer;
  return c;
}

namespace {

std::vector<Model> regression_cases() {
  std::vector<Model> v;
  // A set member that equations fix in a chain (X1 = 3, then X1 + X2 = 5)
  // is refused with message 270, as is one of -4 X1^2 = 0.
  v.push_back(regression("set_member_fixed_by_equations", Kind::Sets, false,
                         {col("X1", 0, 5), col("X2", 0, 5), col("X3", 0, 5)}, {1, 1, 1},
                         {{"R1", {{0, 2}}, '=', 6}, {"R2", {{0, 1}, {1, 1}}, '=', 5}, {"R3", {{1, 1}, {2, 1}}, '>', 1}}, 5,
                         {{1, "S", {1, 2}, 0}}));
  // A met >= row of a MAX model: slack 0.5, not -0.5.
  v.push_back(regression("ge_row_slack", Kind::LP, true, {col("X", 0, 2), col("Y", 0, 1.5)}, {1, 1},
                         {{"LOW", {{0, 1}, {1, 1}}, '>', 3}}, 3.5, {}, "ge_slack_sign"));
  // One SOS1 set over three continuous columns: one of them only.
  v.push_back(regression("sos1_continuous", Kind::Sets, true, {col("Z1", 0, 5), col("Z2", 0, 5), col("Z3", 0, 5)},
                         {1, 2, 3}, {{"CAP", {{0, 1}, {1, 1}, {2, 1}}, '<', 10}}, 15, {{1, "S", {0, 1, 2}, 0}},
                         "sos_card_sets"));
  // The same with @CARD limit 1, and with one integer member.
  v.push_back(regression("card_continuous", Kind::Sets, true, {col("Z1", 0, 5), col("Z2", 0, 5), col("Z3", 0, 5)},
                         {1, 2, 3}, {{"CAP", {{0, 1}, {1, 1}, {2, 1}}, '<', 10}}, 15, {{4, "S", {0, 1, 2}, 1}},
                         "sos_card_sets"));
  v.push_back(regression("sos1_with_integer", Kind::Sets, true,
                         {col("Z1", 0, 5, true), col("Z2", 0, 5), col("Z3", 0, 5)}, {1, 2, 3},
                         {{"CAP", {{0, 1}, {1, 1}, {2, 1}}, '<', 10}}, 15, {{1, "S", {0, 1, 2}, 0}}, "sos_card_sets"));
  // An integer column in no row, with a bound only.
  v.push_back(regression("integer_column_in_no_row", Kind::MixedInteger, true,
                         {col("X", 0, kInf), col("Y", 0, kInf), col("Z", 0, 9, true)}, {1, 1, 0},
                         {{"CAP", {{0, 1}, {1, 1}}, '<', 4}}, 4));
  // The same crash with every integer column in a row: presolve drops the
  // redundant row 5 X1 - 4 X7 >= -5 and leaves the binary X7 in no row.
  v.push_back(regression("integer_column_in_redundant_row", Kind::MixedInteger, false,
                         {col("X1", 0, kInf), col("X2", 0, kInf), col("X6", -2, 8), col("X7", 0, 1, true)},
                         {-5, -4, 0, 1},
                         {{"R1", {{0, -5}, {1, -5}, {2, 2}}, '>', -17}, {"R2", {{0, 5}, {3, -4}}, '>', -5}}, -33,
                         {}));
  // CBC's full strategy given the start point (all 0, feasible) ended with
  // "No feasible solution found." (and, in larger models, with the start as
  // the optimum, or a crash).
  v.push_back(regression("mip_start_reported_infeasible", Kind::PureInteger, false,
                         {col("X2", 0, 1, true), col("X3", 0, 1, true)}, {-2, 1},
                         {{"R1", {{0, -3}, {1, 1}}, '>', -2}}, -1));
  v.push_back(regression("mip_start_taken_as_optimum", Kind::PureInteger, true,
                         {col("X1", 0, 2, true), col("X2", -2, 2, true), col("X3", 0, 1, true), col("X4", 0, 1, true),
                          col("X5", 0, 4, true), col("X6", 0, 1, true), col("X7", -1, 0, true)},
                         {-5, -3, 3, -1, -3, 0, -6},
                         {{"R1", {{0, 1}, {1, 4}, {2, -2}, {3, 3}, {4, 2}, {5, 2}, {6, 3}}, '>', 5}}, 3));
  // CBC's preprocessing proved this feasible model infeasible (X4 = 0 or
  // 2 <= X4 <= 3; all three columns at their upper bounds is optimal) ...
  Column semic = col("X4", 0, 3);
  semic.semic = true, semic.semic_lo = 2, semic.semic_hi = 3;
  v.push_back(regression("semicontinuous_reported_infeasible", Kind::Sets, false, {col("X1", 0, 7), col("X3", 0, 4), semic},
                         {-6, -6, -6}, {{"R1", {{0, -5}, {1, 3}, {2, 5}}, '<', 8}}, -84));
  // ... and ended this one at -4 as "optimal" (X3 = 1, X7 = 2 gives -5).
  v.push_back(regression("better_integer_point_missed", Kind::PureInteger, false,
                         {col("X1", 0, 1, true), col("X2", 0, 1, true), col("X3", 0, 1, true), col("X4", 0, 1, true),
                          col("X5", -1, 0, true), col("X6", 0, 1, true), col("X7", 0, 3, true)},
                         {-1, 2, -5, 0, -1, 1, 0},
                         {{"R1", {{1, 5}, {2, 3}, {4, -1}, {6, -1}}, '<', 6},
                          {"R2L", {{0, -5}, {1, 5}, {3, -1}, {5, 3}}, '>', -1},
                          {"R2U", {{0, -5}, {1, 5}, {3, -1}, {5, 3}}, '<', 6},
                          {"R3", {{1, 2}, {6, -3}}, '<', -4},
                          {"R4", {{6, 1}}, '<', 2}},
                         -5));
  // Once X1 is solved out, no row holds a coefficient: the reduced cost of
  // X2 (at its lower bound of a MAX model) came back as -1 where 1 is right.
  v.push_back(regression("reduced_cost_sign_without_coefficients", Kind::LP, true, {col("X1", 0, 6), col("X2", 0, 7)},
                         {-3, -1}, {{"R1", {{0, 5}}, '=', 10}, {"R2", {{0, 1}}, '>', -1}}, -6));
  // The switch X2 (0, or 2 to 10) at 1.5e-8 in the relaxation counted as
  // whole at the integrality tolerance 1e-6, which hid X1 - 1e8 * X2 <= 5 off
  // by 1.5: 57.5 was called optimal where X1 = 16, X2 = 2 give 114.
  Column switched = col("X2", 0, 10);
  switched.semic = true, switched.semic_lo = 2, switched.semic_hi = 10;
  v.push_back(regression("semicontinuous_big_m_switch", Kind::Sets, true, {col("X1", 0, kInf), switched, col("X3", 0, kInf)},
                         {7, 1, 3},
                         {{"R1", {{0, 1}, {1, 2}, {2, 2}}, '<', 20}, {"R2", {{0, 1}, {1, -100000000}}, '<', 5}}, 114));
  // CLP's QP simplex stopped at X3 = 1 (objective 12) where X3 = 0.5 is optimal.
  v.push_back(regression("qp_interior_optimum", Kind::QP, false, {col("X2", -10, 10), col("X3", 0, 1)}, {-1, 0},
                         {{"R1", {{0, 1}}, '<', -3}}, 11.25, {}, {}, {{0, 0, 1}, {1, 1, 3}, {0, 1, 1}}));
  // ... and at X5 = -4, its lower bound, where X5 = -2 is optimal (objective 10, not 6).
  v.push_back(regression("qp_column_left_at_bound", Kind::QP, true,
                         {col("X1", 0, 4), col("X2", 0, 3), col("X3", 0, 7), col("X4", -1, 5), col("X5", -4, 2),
                          col("X6", 0, 8)},
                         {-2, 4, -4, -3, -4, -4},
                         {{"R1", {{3, 3}}, '>', -4}, {"R2", {{2, -1}}, '>', -6}, {"R3", {{0, 3}}, '<', 9}}, 10, {}, {},
                         {{0, 0, -2}, {1, 1, -1}, {3, 3, -1}, {4, 4, -1}, {5, 5, -2}}));
  // CLP's QP simplex called this QP infeasible (X1 = 0, X2 = 2.25 meets every row).
  Column free_x1 = col("X1", -kInf, kInf);
  free_x1.free = true;
  v.push_back(regression("qp_reported_infeasible", Kind::QP, false, {free_x1, col("X2", 0, 7)}, {0, 0},
                         {{"R1", {{1, 3}}, '<', 9},
                          {"R2", {{0, -1}, {1, -4}}, '=', -9},
                          {"R3", {{0, 1}, {1, 3}}, '>', 6},
                          {"R4", {{0, -5}, {1, 2}}, '<', 24},
                          {"F5L", {{0, 1}, {1, 2}}, '>', -2},
                          {"F5U", {{0, 1}, {1, 2}}, '<', 7}},
                         0, {}, {}, {{0, 0, 2}}));
  return v;
}

}  // namespace

void add_regression_cases(const Options& o, Suite& s) {
  if (o.one()) return;
  for (Model& m : regression_cases()) {
    if (!m.awaiting.empty() && o.awaiting().count(m.awaiting)) continue;
    if (is_integer_kind(m.kind)) {
      Model twin = m;
      twin.unpreprocessed = true;
      s.add(std::move(twin), "regression case " + m.name + " without preprocessing");
    }
    const std::string label = "regression case " + m.name;
    s.add(std::move(m), label);
  }
}

}  // namespace solvecheck
