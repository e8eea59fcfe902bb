// Twins of every family (--twins N, --loose N; none by default, run by hand:
// scripts/solve_check.sh passes --twins and --loose, or e.g.
//   solve_check --praxo build/bin/praxo --seed S --count 0 --chance 0 --nonlinear 0 --big-m 0 --scaled 0
//               --nonsmooth 0 --large-nonsmooth 0 --twins 80 --loose 80 --jobs 3
// ). Model K is drawn from the family K % 8: an LP, an integer model (sets and
// semicontinuous columns too) or a convex QP of the random family, an
// integer QP, an integer nonlinear model through the global search, a convex
// integer nonlinear model at a large scale (the integer nonlinear search), a
// products or pooling model (the global search) or a big-M model. The model
// is solved as written and checked as its family checks it, and each twin
// must give the same status and optimum, its point taken back to the
// model's units meeting the model (check_units); a twin whose numbers pass
// what a solver takes may be refused with 173 instead, and one whose
// nonlinear objective is written through a defining row (a nonconvex
// equation as written) may be called locally optimal at the optimum.
//
// --twins: four twins in other units: rows, columns and the objective as the
// units family draws them; one continuous column alone times 1e-8 to 1e10
// (times 1e6 and more, a box of width 1e-5 or less); one row alone times
// 1e-8 to 1e10 (the objective where there is no row); and the objective
// written through a defining row (MIN = OBJV; OBJV = ...;), in its units or
// times 1e-8 to 1e6.
// --loose: two twins with rows and bounds that never bind: one or two rows
// of small coefficients over the columns with limits of 1e9 to 1e12 (a
// stock limit) and bounds of the same size on every column without one; the
// second with the objective through a defining row too.
#include <algorithm>
#include <sstream>

#include "families.h"

namespace solvecheck {
namespace {

const char* const kTwinFamilies[] = {"LP",         "integer",
                                     "QP",         "integer QP",
                                     "integer nonlinear (global)", "convex integer nonlinear",
                                     "products",   "big-M"};

// Model k of the twins: from family k % 8, its k / 8-th.
Model twin_source(uint64_t seed, int k) {
  static const std::set<std::string> none;
  const int family = k % 8, index = k / 8;
  seed += 5101;
  Model m;
  switch (family) {
    case 0:
    case 1:
    case 2:
      for (int i = 0;; ++i) {
        m = generate(seed, index * 1000 + i, none);
        if (family == 0 ? m.kind == Kind::LP : family == 1 ? is_integer_kind(m.kind) : m.kind == Kind::QP) break;
      }
      break;
    case 3: m = generate_integer_qp(seed, index); break;
    case 4:
      m = generate_nonlinear(seed, index, none);
      m.global = true;
      break;
    case 5: m = generate_scaled(seed, index); break;
    case 6: m = generate_products(seed, index); break;
    default:
      m = generate_big_m(seed, index, none);
      m.unpreprocessed = false;
      break;
  }
  return m;
}

// Each of these models ends within seconds as written: a guard far above that.
constexpr int kTwinTimeLimit = 60;

const double kOneFactors[] = {1e-8, 1e-6, 1e-3, 1e3, 1e6, 1e8, 1e10};

Twin units_twin(const Model& m, int k, int v) {
  Gen g = family_random(static_cast<uint64_t>(k), v, 409);
  Twin tw;
  tw.f = UnitFactors::none(m);
  std::vector<int> continuous;
  for (size_t j = 0; j < m.cols.size(); ++j)
    if (!m.cols[j].integer && !m.cols[j].binary) continuous.push_back(static_cast<int>(j));
  const double factor = kOneFactors[g.pick(0, 6)];
  std::ostringstream w;
  if (v == 0) {
    tw.f = units_of(m, k, k % 3);
    w << tw.f.what;
  } else if (v == 1 && !continuous.empty()) {
    const int j = continuous[g.pick(0, static_cast<long>(continuous.size()) - 1)];
    tw.f.col[j] = factor;
    w << "column " << m.cols[j].name << " alone x" << fmt_num(factor);
  } else if (v <= 2 && !m.rows.empty()) {
    const size_t i = static_cast<size_t>(g.pick(0, static_cast<long>(m.rows.size()) - 1));
    tw.f.row[i] = factor;
    w << "row " << m.rows[i].name << " alone x" << fmt_num(factor);
  } else if (v <= 2) {
    tw.f.obj = factor;
    w << "the objective alone x" << fmt_num(factor);
  } else {
    static const double kObjective[] = {1, 1e-8, 1e-6, 1e-3, 1e6};
    tw.defining_row = true;
    tw.f.obj = kObjective[g.pick(0, 4)];
    w << "the objective through a defining row, x" << fmt_num(tw.f.obj);
  }
  tw.what = w.str();
  return tw;
}

Twin loose_twin(const Model& m, int k, int v) {
  Gen g = family_random(static_cast<uint64_t>(k), v, 419);
  Twin tw;
  tw.f = UnitFactors::none(m);
  static const double kLimits[] = {1e9, 1e10, 1e11, 1e12};
  tw.loose_bound = kLimits[g.pick(0, 3)];
  const long rows = g.pick(1, 2);
  for (long i = 0; i < rows; ++i) {
    Row r;
    r.name = "LOOSE" + std::to_string(i + 1);
    for (size_t j = 0; j < m.cols.size(); ++j)
      if (i == 0 || g.chance(0.5)) r.terms.push_back({static_cast<int>(j), g.pick(1, 5) * (i == 0 ? 1 : g.chance(0.7) ? 1 : -1)});
    if (r.terms.empty()) r.terms.push_back({0, 1});
    r.rel = g.chance(0.7) ? '<' : '>';
    r.rhs = kLimits[g.pick(0, 3)] * static_cast<double>(g.pick(1, 9)) * (r.rel == '<' ? 1 : -1);
    tw.loose_rows.push_back(r);
  }
  tw.defining_row = v == 1;
  std::ostringstream w;
  w << rows << " rows that never bind, bounds of " << fmt_num(tw.loose_bound) << " where none"
    << (tw.defining_row ? ", the objective through a defining row" : "");
  tw.what = w.str();
  return tw;
}

void add_twins_of(const Options& o, Suite& s, int count, int only, const char* what, int variants,
                  Twin (*make)(const Model&, int, int)) {
  for (int k = 0; k < count && (!o.one() || only >= 0); ++k) {
    if (only >= 0 && k != only) continue;
    Model m = twin_source(o.seed, k);
    // A search that runs on in other units is a finding, not a hang.
    m.time_limit = kTwinTimeLimit;
    // Values of 1e-10 in other units are shown as they are, not cut to 0.
    m.no_cutoff = true;
    const std::string label = std::string(kTwinFamilies[k % 8]) + " model " + std::to_string(k) + " of seed " +
                              std::to_string(o.seed) + " (" + what + ")";
    const size_t at = s.add(m, label + " as written");
    if (m.kind == Kind::Products)
      s.joint.push_back([at, &s](std::vector<Outcome>& out) {
        for (const std::string& f : check_products(s.models[at], out[at].report)) out[at].faults.push_back(f);
      });
    for (int v = 0; v < variants; ++v) {
      const Twin tw = make(m, k, v);
      Model other = m;
      other.text = twin_text(m, tw);
      other.units_pair = true;
      const bool refusal_allowed = beyond_solvers(m, tw);
      const bool local_allowed = tw.defining_row && (!m.quad.empty() || !m.cubes.empty());
      const size_t twin = s.add(std::move(other), label + " twin: " + tw.what);
      s.joint.push_back([at, twin, f = tw.f, refusal_allowed, local_allowed, &s](std::vector<Outcome>& out) {
        for (const std::string& fault :
             check_units(s.models[at], f, out[at].report, out[twin].report, refusal_allowed, local_allowed))
          out[twin].faults.push_back(fault);
      });
    }
  }
}

}  // namespace

void add_twins(const Options& o, Suite& s) { add_twins_of(o, s, o.twins, o.only_twins, "units twins", 4, units_twin); }

void add_loose(const Options& o, Suite& s) {
  add_twins_of(o, s, o.loose, o.only_loose, "twins with rows and bounds that never bind", 2, loose_twin);
}

}  // namespace solvecheck
