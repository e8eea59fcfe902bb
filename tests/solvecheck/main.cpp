// A solve test that checks itself: small random models (LP, MIP, sets,
// semicontinuous columns, convex QP) are written as model text, solved with GO
// through the terminal program praxo, and every answer is checked from the
// solution report alone, without trusting the solver:
//   - a model built to be feasible and bounded must end with an optimum;
//   - every column within its bounds, integral where declared so, every
//     SOS1/SOS2/CARD set and semicontinuous column kept;
//   - every row activity (computed from the reported values) within its
//     right-hand side, and the reported slack equal to it (>= 0 when met);
//   - the objective value equal to the objective at the reported values;
//   - for LPs and convex QPs the reported duals and reduced costs form an
//     optimality certificate: reduced cost = sense * gradient + sum of dual
//     price * coefficient, the sign conditions of both, complementary
//     slackness, and for LPs strong duality;
//   - for pure-integer models with bounded columns the optimum by enumeration;
//   - integer models are solved both with the integer preprocessing (the
//     default) and without it (SET REDUCE 0).
// Integer nonlinear models (--nonlinear N of them, count / 10 by default:
// products, squares and cubes of integer columns in the objective and the
// rows, convex or not, sometimes with sets) go through the integer nonlinear
// search (whose answer on a nonconvex model may be local: never better than
// the optimum by enumeration, and equal to it when called global) and through
// the global search (SET GLOBAL 1), whose answer must be the optimum. Neither
// may end praxo (the integer solvers' own assertions abort the process).
// The model data are small integers, so enumeration is exact. Convex
// integer nonlinear models at large scales (--scaled N, count / 100 by
// default: right-hand sides of 1e6 to 1e13) must be called globally optimal
// at the optimum that enumeration with the continuous column in closed form
// gives (see generate_scaled). Chance-
// constrained stochastic programs (--chance N of them, count / 20 by default)
// are checked against their scenario subsets solved as plain models, and
// their reported values scenario by scenario (see check_chance). Big-M
// models (--big-m N of them, count / 10 by default: continuous columns
// switched by 0-1 and semicontinuous columns, some without an upper limit,
// through rows with coefficients of 1e6 to 1e12) are checked against the
// best of their switch models, one linear program for each setting of the
// switches (see check_big_m); every third asks for a small demand (5 down
// to 5e-5) through switches of 1e10 to 1e16, its optimum in closed form
// (see generate_demand).
// Nonlinear models with nonsmooth terms (--nonsmooth N, count / 10 by
// default) are checked by evaluating the model and against a fine grid (see
// generate_nonsmooth); so are the same models stretched to columns and
// arguments of 1e5 to 6e6, their column bounds given as rows
// (--large-nonsmooth N, count / 20 by default).
// Models with log and exp terms (--unbounded N, none by default) whose
// objective runs away along a ray through those terms must be called
// unbounded; their bounded look-alikes must not be, and an optimum they
// report must be the one the closed form gives (see generate_log_exp).
// Convex QPs with their rows multiplied by 1e8 to 1e10 (--row-scaled N, none
// by default) must be called optimal at the optimum of the same model at
// its own scale (see generate_row_scaled).
// The units family (--units N, none by default): N models, the shapes of
// units_shapes (an LP and a 0-1 model with objectives of 1e-5, a QP in
// dollars, a product with a column at its bound) and then models of the
// random family, each solved at its own units and again in three others:
// rows, columns (continuous ones) and the objective multiplied by powers of
// ten from 1e-6 to 1e10. The status must be the same and the point, taken
// back to the model's units, must meet its rows and bounds and give its
// optimum, within 1e-6 of the size of the numbers each test belongs to (see
// check_units).
// Models with a column in no row whose cost improves the objective
// (--lone-column N, none by default): random and knapsack models, LP and
// integer, unbounded with that column, infeasible beside a row no point
// meets, or bounded on the side the column improves towards (see
// generate_lone_column): each must get that verdict (an LP of the kind
// ended praxo in an assertion of the linear solver).
//
// Convex integer QPs (--integer-qp N) and products and pooling models
// through the global search (--products N) are new families of their own
// (none by default); every family has twins that must give the same status
// and optimum (family_twins.cpp: --twins N in other units, one column or
// row alone at 1e-8 to 1e10, the objective through a defining row; --loose N
// with rows and bounds that never bind; family_nonsmooth.cpp:
// --nonsmooth-twins N; smooth convex nonlinear models, family_nlp.cpp:
// --nlp N alone, --nlp-twins N with their twins). The twins run by hand
// (scripts/solve_check.sh): they still find faults that the solvers' mends
// await.
//
//   solve_check --praxo PATH [--seed S] [--count N] [--jobs J] [--batch B]
//               [--all-features] [--keep DIR] [--only K] [--chance N]
//               [--only-chance K] [--nonlinear N] [--only-nonlinear K]
//               [--big-m N] [--only-big-m K] [--scaled N] [--only-scaled K]
//               [--nonsmooth N] [--only-nonsmooth K] [--large-nonsmooth N] [--only-large-nonsmooth K]
//               [--unbounded N] [--only-unbounded K] [--row-scaled N] [--only-row-scaled K]
//               [--units N] [--only-units K] [--integer-qp N] [--only-integer-qp K]
//               [--products N] [--only-products K] [--twins N] [--only-twins K]
//               [--loose N] [--only-loose K] [--nonsmooth-twins N] [--only-nonsmooth-twins K]
//               [--nlp N] [--only-nlp K] [--nlp-twins N] [--only-nlp-twins K]
//               [--lone-column N] [--only-lone-column K]
//               [--verbose]
//
// The same seed and count give the same models; model K of a run can be
// rerun alone with --only K (its text is printed with every failure).
//
// Files: core.h (the models, the twin makers, reading praxo's report, the
// verdict, the runner) with model.cpp, report.cpp, verdict.cpp and
// runner.cpp; each family in a file of its own (family_*.cpp, declared in
// families.h); this file reads the options and runs the families.
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <mutex>
#include <thread>

#include "families.h"

using namespace solvecheck;

int main(int argc, char** argv) {
  Options o;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) {
        std::cerr << "solve_check: " << a << " needs a value\n";
        std::exit(2);
      }
      return argv[++i];
    };
    if (a == "--praxo") o.praxo = next();
    else if (a == "--seed") o.seed = std::stoull(next());
    else if (a == "--count") o.count = std::stoi(next());
    else if (a == "--jobs") o.jobs = std::max(1, std::stoi(next()));
    else if (a == "--batch") o.batch = std::max(1, std::stoi(next()));
    else if (a == "--only") o.only = std::stoi(next());
    else if (a == "--chance") o.chance = std::stoi(next());
    else if (a == "--only-chance") o.only_chance = std::stoi(next());
    else if (a == "--nonlinear") o.nonlinear = std::stoi(next());
    else if (a == "--only-nonlinear") o.only_nonlinear = std::stoi(next());
    else if (a == "--big-m") o.big_m = std::stoi(next());
    else if (a == "--only-big-m") o.only_big_m = std::stoi(next());
    else if (a == "--scaled") o.scaled = std::stoi(next());
    else if (a == "--only-scaled") o.only_scaled = std::stoi(next());
    else if (a == "--nonsmooth") o.nonsmooth = std::stoi(next());
    else if (a == "--only-nonsmooth") o.only_nonsmooth = std::stoi(next());
    else if (a == "--large-nonsmooth") o.large_nonsmooth = std::stoi(next());
    else if (a == "--only-large-nonsmooth") o.only_large_nonsmooth = std::stoi(next());
    else if (a == "--unbounded") o.unbounded = std::stoi(next());
    else if (a == "--only-unbounded") o.only_unbounded = std::stoi(next());
    else if (a == "--row-scaled") o.row_scaled = std::stoi(next());
    else if (a == "--only-row-scaled") o.only_row_scaled = std::stoi(next());
    else if (a == "--units") o.units = std::stoi(next());
    else if (a == "--only-units") o.only_units = std::stoi(next());
    else if (a == "--integer-qp") o.integer_qp = std::stoi(next());
    else if (a == "--only-integer-qp") o.only_integer_qp = std::stoi(next());
    else if (a == "--products") o.products = std::stoi(next());
    else if (a == "--only-products") o.only_products = std::stoi(next());
    else if (a == "--twins") o.twins = std::stoi(next());
    else if (a == "--only-twins") o.only_twins = std::stoi(next());
    else if (a == "--loose") o.loose = std::stoi(next());
    else if (a == "--only-loose") o.only_loose = std::stoi(next());
    else if (a == "--nonsmooth-twins") o.nonsmooth_twins = std::stoi(next());
    else if (a == "--only-nonsmooth-twins") o.only_nonsmooth_twins = std::stoi(next());
    else if (a == "--nlp") o.nlp = std::stoi(next());
    else if (a == "--only-nlp") o.only_nlp = std::stoi(next());
    else if (a == "--nlp-twins") o.nlp_twins = std::stoi(next());
    else if (a == "--only-nlp-twins") o.only_nlp_twins = std::stoi(next());
    else if (a == "--lone-column") o.lone_column = std::stoi(next());
    else if (a == "--only-lone-column") o.only_lone_column = std::stoi(next());
    else if (a == "--keep") o.keep = next();
    else if (a == "--all-features") o.all_features = true;
    else if (a == "--verbose") o.verbose = true;
    else {
      std::cerr << "usage: solve_check --praxo PATH [--seed S] [--count N] [--jobs J] [--batch B] [--only K]"
                   " [--chance N] [--only-chance K] [--nonlinear N] [--only-nonlinear K] [--big-m N]"
                   " [--only-big-m K] [--scaled N] [--only-scaled K] [--nonsmooth N] [--only-nonsmooth K]"
                   " [--large-nonsmooth N] [--only-large-nonsmooth K]"
                   " [--unbounded N] [--only-unbounded K] [--row-scaled N] [--only-row-scaled K] [--units N]"
                   " [--only-units K] [--integer-qp N] [--only-integer-qp K] [--products N] [--only-products K]"
                   " [--twins N] [--only-twins K] [--loose N] [--only-loose K] [--nonsmooth-twins N]"
                   " [--only-nonsmooth-twins K] [--nlp N] [--only-nlp K] [--nlp-twins N] [--only-nlp-twins K]"
                   " [--lone-column N] [--only-lone-column K] [--keep DIR]"
                   " [--all-features] [--verbose]\n";
      return 2;
    }
  }
  if (o.praxo.empty()) {
    std::cerr << "solve_check: --praxo PATH is required\n";
    return 2;
  }
  o.praxo = std::filesystem::absolute(o.praxo).string();  // praxo runs in a scratch folder

  const std::set<std::string>& awaiting = o.awaiting();

  // The models: the named regression cases first, then the generated ones.
  Suite suite;
  add_regression_cases(o, suite);
  add_random(o, suite);
  add_chance(o, suite);
  add_nonlinear(o, suite);
  add_big_m(o, suite);
  add_scaled(o, suite);
  add_nonsmooth(o, suite);
  add_large_nonsmooth(o, suite);
  add_log_exp(o, suite);
  add_row_scaled(o, suite);
  add_units(o, suite);
  add_integer_qp(o, suite);
  add_products(o, suite);
  add_twins(o, suite);
  add_loose(o, suite);
  add_nonsmooth_twins(o, suite);
  add_nlp(o, suite);
  add_nlp_twins(o, suite);
  add_lone_column(o, suite);
  const std::vector<Model>& models = suite.models;
  const std::vector<std::string>& labels = suite.labels;

  std::string base = o.keep;
  if (base.empty()) {
    char tmpl[] = "/tmp/solve_check.XXXXXX";
    if (!mkdtemp(tmpl)) {
      std::perror("mkdtemp");
      return 2;
    }
    base = tmpl;
  }
  std::filesystem::create_directories(base);

  std::vector<Outcome> outcomes(models.size());
  std::atomic<size_t> next_batch{0};
  size_t nbatches = (models.size() + static_cast<size_t>(o.batch) - 1) / static_cast<size_t>(o.batch);
  std::mutex mu;
  auto worker = [&](int id) {
    std::string dir = base + "/job" + std::to_string(id);
    std::filesystem::create_directories(dir);
    for (size_t b; (b = next_batch++) < nbatches;) {
      size_t lo = b * static_cast<size_t>(o.batch), hi = std::min(models.size(), lo + static_cast<size_t>(o.batch));
      std::vector<const Model*> part;
      for (size_t k = lo; k < hi; ++k) part.push_back(&models[k]);
      std::vector<Outcome> r = solve_and_check(o, dir, part, awaiting);
      std::lock_guard<std::mutex> lock(mu);
      for (size_t k = lo; k < hi; ++k) outcomes[k] = r[k - lo];
    }
  };
  std::vector<std::thread> threads;
  for (int t = 0; t < o.jobs; ++t) threads.emplace_back(worker, t);
  for (std::thread& t : threads) t.join();

  for (const auto& check : suite.joint) check(outcomes);
  int failed = 0;
  std::map<std::string, int> by_kind;
  for (size_t k = 0; k < models.size(); ++k) {
    by_kind[kind_name(models[k].kind)]++;
    const bool bad = !outcomes[k].faults.empty();
    if (!bad && !o.verbose) continue;
    failed += bad;
    std::cout << (bad ? "FAILED: " : "checked: ") << labels[k] << "\n";
    for (const std::string& f : outcomes[k].faults) std::cout << "  " << f << "\n";
    std::cout << "  praxo printed:\n" << outcomes[k].output << "  model text:\n" << model_text(models[k]) << "\n";
  }
  if (o.keep.empty()) std::filesystem::remove_all(base);
  std::cout << "solve_check: seed " << o.seed << ", " << models.size() << " models (";
  bool first = true;
  for (auto& [k, c] : by_kind) std::cout << (first ? "" : ", ") << c << " " << k, first = false;
  std::cout << "), " << failed << " failed";
  if (!o.all_features && !kAwaitingFix.empty()) {
    std::cout << "; not yet tested:";
    for (const std::string& s : kAwaitingFix) std::cout << " " << s;
  }
  std::cout << "\n";
  return failed == 0 ? 0 : 1;
}
