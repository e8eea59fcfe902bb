// The models' text and the helpers every family shares.
#include <algorithm>
#include <sstream>

#include "core.h"

namespace solvecheck {

// Turns a Model into the text praxo reads and answers small questions about models. The path runs
// from model_text, which returns a ready-made text as it stands, through units_text with neutral
// factors to twin_text, which writes the objective, the rows, the column declarations and the sets
// in that order. Numbers pass through fmt_num or decimal on the way. Apart from the text path,
// set_member_fixed predicts from the equations alone which models praxo must refuse.
const std::set<std::string> kAwaitingFix = {};

const char* kind_name(Kind k) {
  switch (k) {
    case Kind::LP: return "LP";
    case Kind::PureInteger: return "pure integer";
    case Kind::MixedInteger: return "mixed integer";
    case Kind::Sets: return "sets";
    case Kind::QP: return "QP";
    case Kind::Chance: return "chance-constrained";
    case Kind::Nonlinear: return "integer nonlinear";
    case Kind::BigM: return "big-M";
    case Kind::Nonsmooth: return "nonsmooth";
    case Kind::Unbounded: return "log and exp (unbounded or not)";
    case Kind::IntegerQP: return "integer QP";
    case Kind::Products: return "products and pooling";
    case Kind::Smooth: return "smooth nonlinear";
  }
  return "?";
}

// Integer nonlinear and integer QP models give false, so this does not tell whether a model has
// integer columns.
bool is_integer_kind(Kind k) {
  return k == Kind::PureInteger || k == Kind::MixedInteger || k == Kind::Sets || k == Kind::BigM;
}

// Rows past the end of row_products simply have no products, so linear models can leave it empty.
// The shared empty vector is static because a reference to it is returned.
const std::vector<QTerm>& products_in_row(const Model& m, size_t i) {
  static const std::vector<QTerm> none;
  return i < m.row_products.size() ? m.row_products[i] : none;
}

std::string product_name(const Model& m, const QTerm& q) {
  return q.i == q.j ? m.cols[q.i].name + "^2" : m.cols[q.i].name + "*" + m.cols[q.j].name;
}

// Repeats passes over the equations until one fixes nothing new. With X1 + X2 = 5 listed before X1
// = 3, the first pass fixes X1 and the second X2. Each further pass needs a newly fixed column, so
// the loop ends.
FixedMember set_member_fixed(const Model& m) {
  std::vector<bool> fixed(m.cols.size(), false), certain(m.cols.size(), true);
  for (bool more = true; more;) {
    more = false;
    for (size_t i = 0; i < m.rows.size(); ++i) {
      if (m.rows[i].rel != '=') continue;
      std::set<int> open;
      bool sure = true;
      for (auto [j, a] : m.rows[i].terms)
        if (a != 0) {
          // A column fixed earlier no longer counts as open, but its doubt carries over to
          // whatever this row fixes.
          if (!fixed[j]) open.insert(j);
          else sure = sure && certain[j];
        }
      for (const QTerm& q : products_in_row(m, i))
        for (int j : {q.i, q.j})
          if (q.coef != 0) {
            sure = false;
            if (!fixed[j]) open.insert(j);
          }
      // The set counts a column once however often the row names it, so X2 + 3*X2^2 = 0 has one
      // open column. With none open there is nothing left to fix.
      if (open.size() == 1) {
        fixed[*open.begin()] = more = true;
        certain[*open.begin()] = sure;
      }
    }
  }
  for (const SetDecl& d : m.sets)
    for (int j : d.members)
      if (fixed[j]) return {d.label, m.cols[j].name, certain[j]};
  return {};
}

std::string fmt_num(double v) {
  // The limit also keeps the cast within long long; infinity fails it and goes on to the stream
  // below.
  if (v == std::floor(v) && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(v));
  // The shortest text that reads back as v (0.0005, not 0.00050000000000000001).
  for (int digits = 15; ; ++digits) {
    std::ostringstream s;
    s.precision(digits);
    s << v;
    // Seventeen significant digits identify any double, so the loop always ends here.
    if (digits == 17 || std::stod(s.str()) == v) return s.str();
  }
}


// Takes the 15-digit text when it is shorter than the exact one, so the result may differ from v
// in its last digits. On a tie the exact text wins.
std::string decimal(double v) {
  std::ostringstream s;
  s.precision(15);
  s << v;
  const std::string f = fmt_num(v);
  return f.size() <= s.str().size() ? f : s.str();
}

// Substituting X = f * X' multiplies a column's coefficients by f and divides its bounds by f.
// With f = 1e-3, 2*X and X <= 4 become 0.002*X' and X' <= 4000, and both give 8 at the bound.
std::string twin_text(const Model& m, const Twin& tw) {
  const UnitFactors& f = tw.f;
  std::ostringstream t;
  t << "MODEL:\n[OBJ] " << (m.maximize ? "MAX" : "MIN") << " =";
  // The objective through a defining row: MIN = OBJV; [DEF] OBJV = ...;
  if (tw.defining_row) t << " OBJV;\n[DEF] OBJV =";
  bool first = true;
  // A whole coefficient as an integer (a big M of 1e16 too); in other units a whole coefficient times a power of ten, written to 15
  // digits (3e-08, not the 3.0000000000000004e-08 the product rounds to).
  auto text = [&](double v) {
    // Only magnitudes come in, as term writes the sign itself, so one upper limit is enough to
    // keep the cast in range.
    return v == std::floor(v) && v < 9e18 ? std::to_string(static_cast<long long>(v)) : decimal(v);
  };
  // Shares the flag first with the code around it, which must set it to true before each new
  // expression. Zero coefficients are dropped, and an expression left empty is written as 0.
  auto term = [&](double coef, const std::string& what) {
    if (coef == 0) return;
    if (first) t << " " << (coef < 0 ? "-" + text(-coef) : text(coef)) << "*" << what;
    else t << (coef < 0 ? " - " : " + ") << text(std::fabs(coef)) << "*" << what;
    first = false;
  };
  for (size_t j = 0; j < m.cols.size(); ++j) term(m.cost[j] * f.col[j] * f.obj, m.cols[j].name);
  for (const QTerm& q : m.quad) term(q.coef * f.col[q.i] * f.col[q.j] * f.obj, product_name(m, q));
  for (const Cube& c : m.cubes) term(c.coef * std::pow(f.col[c.i], 3) * f.obj, m.cols[c.i].name + "^3");
  if (first) t << " 0";
  t << ";\n";
  // Without this OBJV would have the default lower bound of 0 and could not take a negative
  // objective.
  if (tw.defining_row) t << "@FREE(OBJV);\n";
  // Both sides get the factor while the relation stays as it is, so the factor must be positive.
  auto row = [&](const Row& r, double factor, const std::vector<QTerm>& products) {
    t << "[" << r.name << "]";
    first = true;
    for (auto [j, a] : r.terms) term(a * factor * f.col[j], m.cols[j].name);
    for (const QTerm& q : products) term(q.coef * factor * f.col[q.i] * f.col[q.j], product_name(m, q));
    if (first) t << " 0";
    t << (r.rel == '<' ? " <= " : r.rel == '>' ? " >= " : " = ") << decimal(r.rhs * factor) << ";\n";
  };
  for (size_t i = 0; i < m.rows.size(); ++i) row(m.rows[i], f.row[i], products_in_row(m, i));
  // Factor 1 leaves these rows unscaled, but their coefficients still take the column factors, so
  // they hold for the same points as in the model's own units.
  for (const Row& r : tw.loose_rows) row(r, 1, {});
  // A bound that never binds where the model has none (a free column's on both sides).
  const double loose = tw.loose_bound;
  for (size_t j = 0; j < m.cols.size(); ++j) {
    const Column& c = m.cols[j];
    // @BIN states both bounds, so nothing else is declared. Its bounds cannot be rescaled, hence a
    // 0-1 column needs the column factor 1.
    if (c.binary) {
      t << "@BIN(" << c.name << ");\n";
      continue;
    }
    if (c.integer) t << "@GIN(" << c.name << ");\n";
    // The first matching case wins. A column from 0 without an upper limit is the default and gets
    // no line unless a loose bound is asked for. For a bound row ".5" is appended to the text of
    // hi, so 4 becomes 4.5, which admits the same whole values; hi must therefore be whole and
    // print without an exponent.
    if (c.free && loose > 0) t << "@BND(" << decimal(-loose / f.col[j]) << ", " << c.name << ", " << decimal(loose / f.col[j]) << ");\n";
    else if (c.free) t << "@FREE(" << c.name << ");\n";
    else if (c.bound_row) t << "[B" << c.name << "] " << c.name << " <= " << decimal(c.hi) << ".5;\n";
    else if (c.hi < kInf || c.lo != 0 || (loose > 0 && !c.semic))
      t << "@BND(" << decimal(c.lo / f.col[j]) << ", " << c.name << ", "
        << (c.hi < kInf ? decimal(c.hi / f.col[j]) : loose > 0 ? decimal(loose / f.col[j]) : "1E30") << ");\n";
    if (c.semic)
      t << "@SEMIC(" << decimal(c.semic_lo / f.col[j]) << ", " << c.name << ", "
        << (!c.semic_open ? decimal(c.semic_hi / f.col[j]) : loose > 0 ? decimal(loose / f.col[j]) : "1E30") << ");\n";
  }
  for (const SetDecl& s : m.sets) {
    const char* fn = s.type == 1 ? "@SOS1" : s.type == 2 ? "@SOS2" : "@CARD";
    // Members go out in their stored order, which decides which ones are neighbours in an SOS2
    // set.
    for (int j : s.members) t << fn << "('" << s.label << "', " << m.cols[j].name << ");\n";
    if (s.type == 4) t << "@CARD('" << s.label << "', " << s.card << ");\n";
  }
  t << "END\n";
  return t.str();
}

std::string units_text(const Model& m, const UnitFactors& f) {
  Twin tw;
  tw.f = f;
  return twin_text(m, tw);
}

std::string model_text(const Model& m) {
  if (!m.text.empty()) return m.text;
  return units_text(m, UnitFactors::none(m));
}

// The random source of model `index` of a family of models that test no
// awaited feature; `salt` is the family's own.
Gen family_random(uint64_t seed, int index, uint64_t salt) {
  // Static because Gen holds a reference to the set, which must outlive the returned object.
  static const std::set<std::string> none;
  return Gen(seed * 1000003ULL + static_cast<uint64_t>(index) * 7919ULL + salt, none);
}

// An empty set means that no feature is held back.
const std::set<std::string>& Options::awaiting() const {
  static const std::set<std::string> none;
  return all_features ? none : kAwaitingFix;
}

}  // namespace solvecheck
