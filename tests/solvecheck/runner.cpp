// Running praxo over batches of models: each batch one command script, each
// answer read from its report and checked.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "core.h"

namespace solvecheck {
namespace {

// Solves a list of models through praxo and returns one Outcome per model, in the same order.
// solve_and_check has script_of write the models as one command script, run_praxo run it in a
// child process, and parse_output split the captured output by model number. When a run ends
// badly, the last model seen is blamed and a new run starts after it. Script and output have fixed
// names in the given folder, so parallel callers need a folder each.
std::string read_file(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  std::ostringstream s;
  s << f.rdbuf();
  return s.str();
}

// Runs praxo on one script; returns its exit status (128 + signal when killed).
int run_praxo(const Options& o, const std::string& dir, const std::string& script, std::string& out) {
  std::string sp = dir + "/models.pxs", op = dir + "/output.txt";
  {
    // The inner block closes the stream, so the whole script is on disk before the child starts.
    std::ofstream f(sp, std::ios::binary);
    f << script;
  }
  pid_t pid = fork();
  if (pid == 0) {
    // Relative paths now resolve from dir, so the program path must be absolute by this point. The
    // child leaves through _exit, which does not flush stdio buffers copied from the parent.
    if (chdir(dir.c_str()) != 0) _exit(126);
    FILE* f = std::freopen(op.c_str(), "w", stdout);
    if (!f || !std::freopen(op.c_str(), "a", stderr)) _exit(126);
    std::freopen("/dev/null", "r", stdin);
    // The alarm survives execl, so it limits the whole script, not each model, to 600 seconds. A
    // run it kills returns 128 + 14 = 142.
    alarm(600);
    execl(o.praxo.c_str(), o.praxo.c_str(), sp.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int st = 0;
  waitpid(pid, &st, 0);
  out = read_file(op);
  if (WIFSIGNALED(st)) return 128 + WTERMSIG(st);
  return WEXITSTATUS(st);
}

// All models share one praxo session, so every setting changed for a model is put back after its
// GO; otherwise it would leak into the next model.
std::string script_of(const std::vector<const Model*>& models, const std::vector<int>& ids) {
  std::ostringstream s;
  s << "SET ECHOIN 1\nSET PRECIS 15\nSET TERSEO 0\n";
  for (size_t k = 0; k < models.size(); ++k) {
    // This comment line is what parse_output later finds in the output to tell the models apart.
    s << "! CASE " << ids[k] << "\n" << model_text(*models[k]);
    if (models[k]->no_cutoff) s << "SET CUTOFF 0\n";
    if (models[k]->time_limit > 0) s << "SET TIMLIM " << models[k]->time_limit << "\n";
    // When a model sets both flags, unpreprocessed wins and the global search is not switched on.
    s << (models[k]->unpreprocessed ? "SET REDUCE 0\nGO\nSET REDUCE 2\n"
          : models[k]->global       ? "SET GLOBAL 1\nGO\nSET GLOBAL 0\n"
                                    : "GO\n");
    if (models[k]->no_cutoff) s << "SET CUTOFF 1E-9\n";
    if (models[k]->time_limit > 0) s << "SET TIMLIM 0\n";
  }
  s << "QUIT\n";
  return s.str();
}
}  // namespace

// Solves the models (in one praxo run, again in a new run after a crash) and
// checks each answer.
std::vector<Outcome> solve_and_check(const Options& o, const std::string& dir, const std::vector<const Model*>& models,
                                     const std::set<std::string>& awaiting) {
  std::vector<Outcome> res(models.size());
  size_t from = 0;
  while (from < models.size()) {
    std::vector<const Model*> part(models.begin() + static_cast<long>(from), models.end());
    std::vector<int> ids;
    // The numbers are positions in the full list, not in this part, so reports from later runs
    // still match their models.
    for (size_t k = from; k < models.size(); ++k) ids.push_back(static_cast<int>(k));
    std::string out;
    int rc = run_praxo(o, dir, script_of(part, ids), out);
    std::map<int, Report> reps = parse_output(out);
    // Stays at from when no CASE line came out, so even a run that fails at once gets one model
    // blamed and the loop moves on.
    size_t last_seen = from;
    for (size_t k = from; k < models.size(); ++k)
      if (reps.count(static_cast<int>(k))) last_seen = k;
    // If five models are run and praxo dies in model 2, models 0 and 1 are checked, 2 gets the
    // exit status as its fault, and the next run starts at 3.
    size_t upto = rc == 0 ? models.size() : last_seen + 1;
    for (size_t k = from; k < upto; ++k) {
      Report rep = reps.count(static_cast<int>(k)) ? reps[static_cast<int>(k)] : Report{};
      if (rc != 0 && k == last_seen) {
        res[k].faults.push_back("praxo ended with exit status " + std::to_string(rc) +
                                (rc > 128 ? " (signal " + std::to_string(rc - 128) + ")" : "") + " on this model");
        continue;
      }
      // Stored before the kinds below are skipped, because their own checks read the report
      // afterwards.
      res[k].report = rep;
      res[k].output = rep.text;
      if (models[k]->kind == Kind::Chance) continue;  // checked with its subset models (check_chance)
      if (models[k]->units_pair) continue;  // checked against its twin (check_units)
      // checked by check_nonsmooth, check_nlp
      if (models[k]->kind == Kind::Nonsmooth || models[k]->kind == Kind::Smooth) continue;
      res[k].faults = check_model(*models[k], rep, awaiting);
      if (models[k]->kind == Kind::Unbounded) continue;  // its objective is checked only where optimal
      // The tolerance grows with the reported objective: at 99 it is 1e-4.
      if (models[k]->expected_objective && rep.objective &&
          std::fabs(*rep.objective - *models[k]->expected_objective) > 1e-6 * (1 + std::fabs(*rep.objective)))
        res[k].faults.push_back("objective " + fmt_num(*rep.objective) + ", the right optimum is " +
                                fmt_num(*models[k]->expected_objective));
    }
    from = upto;
  }
  return res;
}

}  // namespace solvecheck
