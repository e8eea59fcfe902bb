// Twins of models written as text in one form (the nonsmooth and smooth
// nonlinear families): "[OBJ] MIN = ...;", rows "[Ri] ... REL rhs;", and a
// line for each column Xj: "@BND( lo, Xj, hi); ..." or, stretched,
// "@FREE( Xj); [Lj] Xj >= lo; [Uj] Xj <= hi; ...".
#include <cctype>
#include <cstdlib>
#include <regex>
#include <sstream>

#include "core.h"

namespace solvecheck {

// Finds whether any literal in the text has a magnitude of at least 1e15, or is nonzero and at
// most 1e-15; both limits count as beyond. A sign is not part of the literal, and zero passes.
bool numbers_beyond_solvers(const std::string& text) {
  for (size_t k = 0; k < text.size(); ++k) {
    const char c = text[k];
    // Digits inside a name are no literal: in X12 the 1 follows a letter and the 2 follows a
    // digit, so neither starts a number.
    const bool starts = std::isdigit(static_cast<unsigned char>(c)) &&
                        (k == 0 || !(std::isalnum(static_cast<unsigned char>(text[k - 1])) || text[k - 1] == '_' ||
                                     text[k - 1] == '.'));
    if (!starts) continue;
    char* end = nullptr;
    const double v = std::strtod(text.c_str() + k, &end);
    if (v != 0 && (v >= 1e15 || v <= 1e-15)) return true;
    // Jumps past everything strtod consumed, exponent included, so the 15 in 1e15 is not read
    // again as a number.
    k = static_cast<size_t>(end - text.c_str());
  }
  return false;
}

// Rewrites the model line by line. Column factors are substituted into expressions and divided out
// of bounds, while row factors multiply both sides. Factors must be positive, or relations and
// bounds would need to flip. tw.col and tw.row need an entry for each number used, X1 reading
// col[0]. Lines of no known form pass through unscaled.
std::string text_twin_text(const std::string& text, const TextTwin& tw) {
  // Each column Xj in an expression becomes (f * Xj).
  auto scaled = [&](const std::string& s) {
    static const std::regex column(R"(\bX(\d+)\b)");
    std::string r;
    size_t last = 0;
    for (auto it = std::sregex_iterator(s.begin(), s.end(), column); it != std::sregex_iterator(); ++it) {
      const double f = tw.col[std::stoul((*it)[1]) - 1];
      r += s.substr(last, static_cast<size_t>(it->position()) - last);
      r += f == 1 ? it->str() : "(" + decimal(f) + " * " + it->str() + ")";
      last = static_cast<size_t>(it->position() + it->length());
    }
    return r + s.substr(last);
  };
  static const std::regex row(R"(^\[R(\d+)\] (.*) (<=|>=|=) (\S+);$)");
  static const std::regex bound(R"(^@BND\( (\S+), X(\d+), (\S+)\);(.*)$)");
  static const std::regex stretched(R"(^@FREE\( X(\d+)\); \[L\d+\] X\d+ >= (\S+); \[U\d+\] X\d+ <= (\S+);(.*)$)");
  std::istringstream in(text);
  std::ostringstream out;
  std::smatch k;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("[OBJ] ", 0) == 0) {
      const size_t eq = line.find(" = ");
      // Skips the three characters of " = " and drops the closing semicolon, hence the length of
      // size - eq - 4.
      const std::string head = line.substr(0, eq), body = scaled(line.substr(eq + 3, line.size() - eq - 4));
      // OBJV is declared free so that a negative objective value stays reachable.
      if (tw.defining_row)
        out << head << " = OBJV;\n[DEF] OBJV = " << decimal(tw.obj) << " * (" << body << ");\n@FREE( OBJV);\n";
      else if (tw.obj != 1)
        out << head << " = " << decimal(tw.obj) << " * (" << body << ");\n";
      else
        out << head << " = " << body << ";\n";
    } else if (std::regex_match(line, k, row)) {
      // With row factor 0.001 and column factor 1000, "3 * X1 <= 12" becomes "0.001 * (3 * (1000 *
      // X1)) <= 0.012".
      const double f = tw.row[std::stoul(k[1]) - 1];
      const std::string body = scaled(k[2]);
      out << "[R" << k[1] << "] " << (f == 1 ? body : decimal(f) + " * (" + body + ")") << " " << k[3] << " "
          << decimal(std::stod(k[4]) * f) << ";\n";
    } else if (std::regex_match(line, k, bound)) {
      // The old column equals f times the new one, so an upper bound of 5000 with f = 1000 becomes
      // 5. The tail in k[4] is copied as it stands.
      const double f = tw.col[std::stoul(k[2]) - 1];
      out << "@BND( " << decimal(std::stod(k[1]) / f) << ", X" << k[2] << ", " << decimal(std::stod(k[3]) / f) << ");"
          << k[4] << "\n";
    } else if (std::regex_match(line, k, stretched)) {
      const std::string x = "X" + k[1].str();
      const double f = tw.col[std::stoul(k[1]) - 1];
      out << "@FREE( " << x << "); [L" << k[1] << "] " << x << " >= " << decimal(std::stod(k[2]) / f) << "; [U" << k[1]
          << "] " << x << " <= " << decimal(std::stod(k[3]) / f) << ";" << k[4] << "\n";
    } else if (line == "END") {
      out << tw.loose << "END\n";
    } else {
      out << line << "\n";
    }
  }
  return out.str();
}


// Undoes the scaling on a copy of the report, skipping names it lacks. A row's second value is a
// rate of objective per right-hand side, so it takes both factors: with row 1000 and objective 10,
// a rate of 2 shows up as 0.02, and 0.02 * 1000 / 10 gives 2 again.
Report in_model_units(Report r, const TextTwin& tw) {
  for (size_t j = 0; j < tw.col.size(); ++j) {
    auto it = r.vars.find("X" + std::to_string(j + 1));
    if (it != r.vars.end()) it->second.first *= tw.col[j];
  }
  if (r.objective) *r.objective /= tw.obj;
  for (size_t i = 0; i < tw.row.size(); ++i) {
    auto it = r.rows.find("R" + std::to_string(i + 1));
    if (it != r.rows.end()) it->second = {it->second.first / tw.row[i], it->second.second * tw.row[i] / tw.obj};
  }
  return r;
}

// Picks one kind of change by v; 4 and above add the loose row. Integer columns keep factor 1,
// since scaling them would change which values are integral.
TextTwin text_twin(const std::vector<bool>& integer, size_t rows, int k, int v) {
  Gen g = family_random(static_cast<uint64_t>(k), v, 421);
  static const double kFactors[] = {1e-8, 1e-6, 1e-3, 1e3, 1e6, 1e8, 1e10};
  const size_t n = integer.size();
  TextTwin tw;
  tw.col.assign(n, 1);
  tw.row.assign(rows, 1);
  std::vector<size_t> continuous;
  for (size_t j = 0; j < n; ++j)
    if (!integer[j]) continuous.push_back(j);
  // Drawn before the branches, even for variants that ignore it; moving it would shift the later
  // picks.
  const double factor = kFactors[g.pick(0, 6)];
  std::ostringstream w;
  if (v == 0) {
    // Every continuous column, row and the objective, each by a factor of its own.
    w << "columns, rows and the objective in other units";
    // Indices 1 to 4 leave out the extreme factors, because here column, row and objective factors
    // multiply together.
    for (size_t j : continuous) tw.col[j] = kFactors[g.pick(1, 4)];
    for (double& f : tw.row) f = kFactors[g.pick(1, 4)];
    tw.obj = kFactors[g.pick(1, 4)];
  } else if (v == 1 && !continuous.empty()) {
    const size_t j = continuous[g.pick(0, static_cast<long>(continuous.size()) - 1)];
    tw.col[j] = factor;
    // Without a continuous column, variant 1 falls through to scaling a row, and without rows to
    // scaling the objective.
    w << "column X" << j + 1 << " alone x" << fmt_num(factor);
  } else if (v <= 2 && rows > 0) {
    const size_t i = static_cast<size_t>(g.pick(0, static_cast<long>(rows) - 1));
    tw.row[i] = factor;
    w << "row R" << i + 1 << " alone x" << fmt_num(factor);
  } else if (v <= 2) {
    tw.obj = factor;
    w << "the objective alone x" << fmt_num(factor);
  } else if (v == 3) {
    // A factor of 1 is among the choices, so the defining row can also be the sole change.
    static const double kObjective[] = {1, 1e-8, 1e-6, 1e-3, 1e6};
    tw.defining_row = true;
    tw.obj = kObjective[g.pick(0, 4)];
    w << "the objective through a defining row, x" << fmt_num(tw.obj);
  } else {
    static const double kLimits[] = {1e9, 1e10, 1e11, 1e12};
    std::string terms;
    for (size_t j = 0; j < n; ++j) terms += (j ? " + " : "") + std::to_string(g.pick(1, 5)) + " * X" + std::to_string(j + 1);
    const bool below = g.chance(0.7);
    // The limit is positive for <= and negative for >=. With coefficients up to 5, ten columns of
    // size at most 1000 reach 50,000, far from even 1e9.
    tw.loose = "[LOOSE1] " + terms + (below ? " <= " : " >= ") + decimal((below ? 1 : -1) * kLimits[g.pick(0, 3)]) + ";\n";
    w << "a row that never binds";
  }
  tw.what = w.str();
  return tw;
}


}  // namespace solvecheck
