// Reading praxo's solution reports.
#include <cstdlib>
#include <sstream>

#include "core.h"

namespace solvecheck {

// Numbers as the report writes them: fixed, E+nn exponent, or a three-digit
// exponent without the letter (0.1000000+308).
namespace {

// Splits praxo's output into one Report per model, keyed by the number in its CASE line.
// parse_output reads line by line and keeps two pieces of state: the report being filled and the
// table it is in. Lines are cut by words, and their numbers go through parse_number, which accepts
// a word only if all of it is a number. For 0.1000000+308 strtod stops at the plus sign, strtol
// reads 308, and the result is 1e307.
bool parse_number(const std::string& s, double& v) {
  const char* p = s.c_str();
  char* end = nullptr;
  v = std::strtod(p, &end);
  if (end == p) return false;
  if (*end == '+' || *end == '-') {
    char* e2 = nullptr;
    long ex = std::strtol(end, &e2, 10);
    if (e2 == end) return false;
    v *= std::pow(10.0, static_cast<double>(ex));
    end = e2;
  }
  return *end == 0;
}

std::vector<std::string> words(const std::string& line) {
  std::istringstream s(line);
  std::vector<std::string> w;
  std::string x;
  while (s >> x) w.push_back(x);
  return w;
}

}  // namespace

// Text before the first CASE line is dropped. Models praxo never reached have no entry in the map,
// which is how the caller tells where a run stopped.
std::map<int, Report> parse_output(const std::string& out) {
  std::map<int, Report> reports;
  std::istringstream in(out);
  std::string line;
  Report* cur = nullptr;
  int table = 0;  // 1 variables, 2 rows
  while (std::getline(in, line)) {
    if (line.rfind(": ! CASE ", 0) == 0) {
      // The prefix is nine characters long. The pointer stays valid as more reports are added,
      // since a std::map does not move its elements.
      cur = &reports[std::atoi(line.c_str() + 9)];
      cur->seen = true;
      table = 0;
      continue;
    }
    if (!cur) continue;
    // Lines with these prefixes end a table and stay out of the kept text.
    if (line.rfind(": ", 0) == 0 || line.rfind("? ", 0) == 0) {
      table = 0;
      continue;
    }
    cur->text += line + "\n";
    if (line.find("[Error Code:") != std::string::npos) {
      cur->errors.push_back(std::atoi(line.c_str() + line.find(':') + 1));
      continue;
    }
    auto has = [&](const char* s) { return line.find(s) != std::string::npos; };
    // The match is case-sensitive, so "No feasible solution found." cannot pass for "Feasible
    // solution found."; a later status line replaces an earlier one.
    if (has("Global optimal solution found.")) cur->status = "global";
    else if (has("Local optimal solution found.")) cur->status = "local";
    else if (has("No feasible solution found.")) cur->status = "infeasible";
    else if (has("Unbounded solution.")) cur->status = "unbounded";
    else if (has("Feasible solution found.")) cur->status = "feasible";
    if (has(" Objective value:")) {
      double v;
      // An unreadable number leaves the objective unset rather than 0.
      if (parse_number(words(line).back(), v)) cur->objective = v;
      continue;
    }
    if (has("Model Class:")) {
      cur->model_class = words(line).back();
      continue;
    }
    if (has("Variable") && has("Value")) {
      table = 1;
      continue;
    }
    if (has("Row") && has("Slack or Surplus")) {
      table = 2;
      cur->has_duals = has("Dual Price");
      continue;
    }
    std::vector<std::string> w = words(line);
    if (w.size() == 5 && w[0] == "CS" && (w[3] == ">=" || w[3] == "<=")) {
      double v;
      cur->ccp_unsatisfied = std::atoi(w[1].c_str());
      if (parse_number(w[2], v)) cur->ccp_probability = v;
      continue;
    }
    if (w.empty()) {
      table = 0;
      continue;
    }
    if (table && (w.size() == 2 || w.size() == 3)) {
      double a = 0, b = 0;
      // Lines whose later words are not numbers are skipped without closing the table. A two-word
      // line leaves the second value at 0.
      if (!parse_number(w[1], a) || (w.size() == 3 && !parse_number(w[2], b))) continue;
      (table == 1 ? cur->vars : cur->rows)[w[0]] = {a, b};
    }
  }
  return reports;
}

}  // namespace solvecheck
