// The random family: small LPs, pure and mixed integer models, SOS and CARD
// sets, semicontinuous columns and convex QPs, built around a point that
// keeps every row and declaration, so each is feasible and bounded. The
// verdict (verdict.cpp) checks every answer; other families (the units
// family, the row-scaled QPs) build on these models.
#include <algorithm>

#include "families.h"

namespace solvecheck {
namespace {

long domain_size(const Column& c) { return static_cast<long>(c.hi - c.lo) + 1; }

}  // namespace

Model generate(uint64_t seed, int index, const std::set<std::string>& awaiting) {
  Gen g(seed * 1000003ULL + static_cast<uint64_t>(index) * 7919ULL + 17, awaiting);
  Model m;
  m.name = "M" + std::to_string(index);
  long r = g.pick(0, 99);
  m.kind = r < 32 ? Kind::LP : r < 57 ? Kind::PureInteger : r < 72 ? Kind::MixedInteger : r < 92 ? Kind::Sets : Kind::QP;
  m.maximize = g.chance(0.5);
  const double sense = m.maximize ? -1 : 1;  // objective * sense is minimised
  int n = m.kind == Kind::PureInteger ? static_cast<int>(g.pick(2, 12)) : static_cast<int>(g.pick(2, 7));
  std::vector<long> x0(n, 0);  // a point that every row and declaration keeps
  long domain_product = 1;
  bool set_members_integer = g.chance(0.5);
  for (int j = 0; j < n; ++j) {
    Column c;
    c.name = "X" + std::to_string(j + 1);
    bool integer = m.kind == Kind::PureInteger || (m.kind == Kind::MixedInteger && g.chance(0.5)) ||
                   (m.kind == Kind::Sets && set_members_integer && g.chance(0.7));
    if (integer) {
      c.integer = true;
      if (g.chance(0.4) || domain_product > 20000) {
        c.binary = true;
        c.lo = 0, c.hi = 1;
      } else {
        c.lo = g.chance(0.7) ? 0 : -g.pick(1, 2);
        c.hi = c.lo + g.pick(1, 4);
      }
      domain_product *= domain_size(c);
      x0[j] = g.pick(static_cast<long>(c.lo), static_cast<long>(c.hi));
    } else {
      long t = g.pick(0, 99);
      if (t < 55) {
        c.lo = g.chance(0.7) ? 0 : -g.pick(1, 4);
        c.hi = c.lo + g.pick(1, 10);
      } else if (t < 70 && m.kind != Kind::QP) {
        c.lo = 0, c.hi = kInf;  // default bounds: the objective must not gain along it
      } else if (t < 85) {
        c.free = true, c.lo = -kInf, c.hi = kInf;
      } else {
        c.lo = c.hi = g.pick(-3, 5);  // fixed
      }
      if (c.free) x0[j] = g.pick(-5, 5);
      else if (c.hi == kInf) x0[j] = g.pick(0, 5);
      else x0[j] = g.pick(static_cast<long>(c.lo), static_cast<long>(c.hi));
    }
    m.cols.push_back(c);
  }
  // Sets and semicontinuous columns: members have bounds 0..u, and x0 keeps
  // every condition.
  std::vector<bool> in_set(n, false);
  if (m.kind == Kind::Sets) {
    for (int j = 0; j < n; ++j) {
      Column& c = m.cols[j];
      if (c.binary || c.free || c.lo == c.hi) {
        c.free = false, c.binary = false;
        c.lo = 0, c.hi = g.pick(2, 6);
      }
      c.lo = 0;
      if (c.hi == kInf) c.hi = g.pick(2, 8);
      if (c.hi < 2) c.hi = 2;
      x0[j] = g.pick(0, static_cast<long>(c.hi));
    }
    std::vector<int> order(n);
    for (int j = 0; j < n; ++j) order[j] = j;
    std::shuffle(order.begin(), order.end(), g.rng);
    size_t at = 0;
    int nsets = g.on("sos_card_sets") ? static_cast<int>(g.pick(1, 2)) : 0;
    for (int s = 0; s < nsets && at + 2 <= order.size(); ++s) {
      SetDecl d;
      long t = g.pick(0, 2);
      d.type = t == 0 ? 1 : t == 1 ? 2 : 4;
      d.label = "S" + std::to_string(s + 1);
      size_t size = std::min<size_t>(order.size() - at, static_cast<size_t>(g.pick(2, 4)));
      for (size_t k = 0; k < size; ++k) d.members.push_back(order[at++]);
      // x0 keeps the set: zero every member but the allowed ones.
      std::vector<bool> keep(d.members.size(), false);
      if (d.type == 1) keep[g.pick(0, static_cast<long>(size) - 1)] = true;
      if (d.type == 2) {
        size_t k = static_cast<size_t>(g.pick(0, static_cast<long>(size) - 2));
        keep[k] = keep[k + 1] = true;
      }
      if (d.type == 4) {
        d.card = static_cast<int>(g.pick(1, static_cast<long>(size) - 1));
        for (int k = 0; k < d.card; ++k) keep[g.pick(0, static_cast<long>(size) - 1)] = true;
      }
      for (size_t k = 0; k < size; ++k) {
        in_set[d.members[k]] = true;
        if (!keep[k]) x0[d.members[k]] = 0;
      }
      m.sets.push_back(d);
    }
    for (int j = 0; j < n; ++j) {
      Column& c = m.cols[j];
      if (in_set[j] || !g.chance(0.5)) continue;
      c.semic = true;
      c.semic_hi = static_cast<long>(c.hi);
      c.semic_lo = g.pick(1, c.semic_hi - 1);
      x0[j] = g.chance(0.4) ? 0 : g.pick(c.semic_lo, c.semic_hi);
    }
  }
  // Objective; a column without an upper bound must not improve it.
  m.cost.assign(n, 0);
  for (int j = 0; j < n; ++j) {
    if (g.chance(0.85)) m.cost[j] = g.pick(-6, 6);
    if (m.cols[j].hi == kInf && !m.cols[j].free && sense * m.cost[j] < 0) m.cost[j] = -m.cost[j];
  }
  if (m.kind == Kind::QP) {
    // Convex (MIN) or concave (MAX): positive squares, one cross term that
    // keeps the matrix definite.
    std::vector<int> sq;
    for (int j = 0; j < n; ++j)
      if (m.cols[j].lo != m.cols[j].hi && g.chance(0.7)) {
        m.quad.push_back({j, j, m.maximize ? -g.pick(1, 3) : g.pick(1, 3)});
        sq.push_back(j);
      }
    if (sq.size() >= 2 && g.chance(0.5)) m.quad.push_back({sq[0], sq[1], g.chance(0.5) ? 1 : -1});
    if (sq.empty()) {
      int j = 0;
      while (j < n && m.cols[j].lo == m.cols[j].hi) ++j;
      if (j == n) m.cols[0].hi = m.cols[0].lo + 3, j = 0;
      m.quad.push_back({j, j, m.maximize ? -1L : 1L});
    }
  }
  // Rows around x0.
  int nrows = static_cast<int>(g.pick(1, 6));
  int rowno = 0;
  auto add_row = [&](std::vector<std::pair<int, long>> terms, char rel, long slack, const std::string& name) {
    long act = 0;
    for (auto [j, a] : terms) act += a * x0[j];
    Row row;
    row.name = name;
    row.terms = std::move(terms);
    row.rel = rel;
    row.rhs = rel == '<' ? act + slack : rel == '>' ? act - slack : act;
    m.rows.push_back(row);
  };
  auto random_terms = [&](int count) {
    std::vector<int> cols(n);
    for (int j = 0; j < n; ++j) cols[j] = j;
    std::shuffle(cols.begin(), cols.end(), g.rng);
    std::vector<std::pair<int, long>> terms;
    for (int k = 0; k < count && k < n; ++k) {
      long a = g.pick(1, 5) * (g.chance(0.5) ? 1 : -1);
      terms.push_back({cols[k], a});
    }
    std::sort(terms.begin(), terms.end());
    return terms;
  };
  for (int i = 0; i < nrows; ++i) {
    auto terms = random_terms(static_cast<int>(g.pick(1, std::min(n, 4))));
    long t = g.pick(0, 99);
    // A one-column equation fixes its column, and a fixed column may not be
    // in an SOS or CARD set (message 270).
    if (t >= 70 && t < 85 && terms.size() == 1 && in_set[terms[0].first]) t = 0;
    auto slack = [&] { return g.chance(0.35) ? 0 : g.pick(1, 4); };
    ++rowno;
    if (t < 35) add_row(terms, '<', slack(), "R" + std::to_string(rowno));
    else if (t < 70) add_row(terms, '>', slack(), "R" + std::to_string(rowno));
    else if (t < 85) add_row(terms, '=', 0, "R" + std::to_string(rowno));
    else {  // a ranged row: the same expression between two limits
      add_row(terms, '>', slack(), "R" + std::to_string(rowno) + "L");
      add_row(terms, '<', slack(), "R" + std::to_string(rowno) + "U");
    }
  }
  // A free column is held by a ranged pair with a bounded partner.
  for (int j = 0; j < n; ++j) {
    if (!m.cols[j].free) continue;
    std::vector<std::pair<int, long>> terms = {{j, 1}};
    for (int k = 0; k < n; ++k)
      if (k != j && !m.cols[k].free && m.cols[k].hi < kInf) {
        terms.push_back({k, g.pick(1, 3)});
        std::sort(terms.begin(), terms.end());
        break;
      }
    ++rowno;
    add_row(terms, '>', g.pick(0, 5), "F" + std::to_string(rowno) + "L");
    add_row(terms, '<', g.pick(0, 5), "F" + std::to_string(rowno) + "U");
  }
  // Integer columns in no row are allowed (a switch keeps them out).
  if (!g.on("integer_column_in_no_row")) {
    for (int j = 0; j < n; ++j) {
      if (!m.cols[j].integer) continue;
      bool used = false;
      for (const Row& row : m.rows)
        for (auto [k, a] : row.terms) used |= k == j;
      if (used) continue;
      Row& row = m.rows[g.pick(0, static_cast<long>(m.rows.size()) - 1)];
      long a = g.pick(1, 3);
      row.terms.push_back({j, a});
      std::sort(row.terms.begin(), row.terms.end());
      row.rhs += a * x0[j];
    }
  }
  return m;
}

void add_random(const Options& o, Suite& s) {
  for (int k = 0; k < o.count && (!o.one() || o.only >= 0); ++k) {
    if (o.only >= 0 && k != o.only) continue;
    Model m = generate(o.seed, k, o.awaiting());
    m.unpreprocessed = is_integer_kind(m.kind) && k % 2 == 1;
    const std::string label = "model " + std::to_string(k) + " of seed " + std::to_string(o.seed) + " (" +
                              kind_name(m.kind) + (m.unpreprocessed ? ", without preprocessing" : "") + ")";
    s.add(std::move(m), label);
  }
}

}  // namespace solvecheck
