// The linear relaxation of a model's products and squares over a box, for
// the global search (korva_global_relax.cpp): the rows' bounds on the
// columns (bound tightening), the relaxation's bound and the column to split.
#pragma once

#include <array>

#include <functional>
#include <map>
#include <vector>

#include "korva_instruction.h"

class ClpSimplex;

namespace korva {

struct ModelStore;

// A bound on the optimum of a minimising linear program that CLP has
// solved, which holds whatever CLP's answer (but for its tolerance): its
// Lagrangian at CLP's row duals, each row and column at the bound its dual
// or reduced cost favours (-infinity where a column's is none); a reduced
// cost within `dual_tolerance` of 0 counts at the column's value (with
// `at_bounds`, only where that bound is none: the bound then holds whatever
// CLP's point). `held`, where given, is per column a magnitude its rows hold
// it within, the bound of a side the column has none on (infinite: none).
double lagrangian_bound(const ClpSimplex& lp, double dual_tolerance = 1e-6, bool at_bounds = false,
                        const std::vector<double>* held = nullptr);

// The size of the expression's coefficients: the least magnitude of those
// of its polynomial's terms (its constant apart) where it is one, else of
// the numbers that multiply or divide its terms (columns, functions,
// products) through its sums, but no less than 1e-6 of the largest; 1 when
// it has none. With the columns' units, each column's part of a term is
// taken at its unit (a term 1.33 * ( 1E6 * X)^3 with X of 1e-6 is of size
// 1.33, not 1.33e18, beside which every gap was closed).
double coefficient_size(const Expression& e, const std::vector<double>* units = nullptr);
// The expression's terms as a polynomial (each coefficient with its columns,
// a column repeated by its power); false when it is none.
bool polynomial_terms(const Expression& e, std::vector<std::pair<std::vector<int>, double>>& terms);

// The model's polynomial rows and its objective, when that is polynomial,
// as sums of terms: a_j x_j and c times a product of columns (a square, a
// product of two, a cube, a product of three or more). A product of more
// than two columns is built up one factor at a time, each step a product of
// two (a column or an earlier step), with the range of each step from its
// columns' box. Over a box each product of two has its convex and concave
// envelope (McCormick's four planes) and each square its secant above and
// tangents below (for an integer column the secants between whole numbers
// below, which every integer point meets), so the linear program over them
// bounds the minimised objective over the box; as the box shrinks every
// step's range shrinks with it and the envelopes close on the products.
// Rows of other terms are left out (the relaxation only loosens).
class QuadraticRelaxation {
public:
    QuadraticRelaxation(const ModelStore& s, const std::vector<bool>& integer, double feasibility);

    // The objective is polynomial and some row or the objective has a
    // product or a power: the relaxation has something to add.
    bool applies() const { return applies_; }

    // Narrows the box from the rows (each term within what the others leave
    // it), and from the minimised objective at most `cutoff` (infinite:
    // none), a few passes; false when the box holds no point that meets them.
    bool tighten(std::vector<double>& lower, std::vector<double>& upper, double cutoff) const;

    // Narrows each column of a product or square to the least and largest
    // value the linear relaxation allows (two linear programs a column; at
    // most `most` columns, those in the most products), then by tighten();
    // false when the box holds no feasible point.
    bool narrow_by_relaxation(std::vector<double>& lower, std::vector<double>& upper, double cutoff,
                              size_t most = static_cast<size_t>(-1)) const;

    // Asked between and during the relaxation's linear programs (an
    // interrupt, a time limit): true stops them. A stopped program narrows
    // nothing and bounds nothing, which leaves every box as it was.
    void set_stop(std::function<bool()> stop) { stop_ = std::move(stop); }

    struct Bound {
        enum Outcome { Infeasible, Bounded, Unknown } outcome = Unknown;
        double value = 0.0;          // the minimised objective's bound over the box
        std::vector<double> point;   // the relaxation's point (the model's columns)
        int split = -1;              // the column of the term the point misses most (-1: none)
        double split_at = 0.0;       // where to split it
    };
    Bound bound(const std::vector<double>& lower, const std::vector<double>& upper, double cutoff) const;

private:
    // A term: c x_i (product < 0), or c times a product (of the model's columns).
    struct Term {
        int i = 0;
        int product = -1;
        double c = 0.0;
    };
    struct Row {
        std::vector<Term> terms;
        double lower = 0.0, upper = 0.0;  // on the sum of the terms (infinite: none)
    };
    // A product of two operands, each a column (below columns_) or an
    // earlier product (columns_ + its index); the same operand twice is a
    // square. `leaves` are the model's columns it multiplies, ascending,
    // repeated by their powers.
    struct Product {
        int a = 0, b = 0;
        std::vector<int> leaves;
        double weight = 0.0;  // the sum of the magnitudes of the coefficients of the terms that are it
    };
    // A quality column of a pool, and the quality it takes from each feed.
    struct Quality {
        int column;
        std::vector<double> at;
    };
    int product_of(const std::vector<int>& leaves);
    void add_mix_relations(const ModelStore& s);
    void add_mix_ties(const std::vector<Quality>& qualities, const std::vector<int>& outflows);
    void add_products_of_balances();
    bool add_terms(const RowAnalysis& parts, const Expression* tape, double sign, Row& row, double& constant);
    void product_range(const Product& p, const std::vector<double>& lower, const std::vector<double>& upper,
                       double& a, double& b) const;
    // `values`: each product's range as the rows so far leave it.
    bool tighten_row(const Row& row, double tolerance, std::vector<double>& lower, std::vector<double>& upper,
                     std::vector<std::array<double, 2>>& values, bool& changed) const;
    bool narrow(int column, double low, double high, std::vector<double>& lower, std::vector<double>& upper,
                bool& changed) const;
    struct Lp;
    bool build(const std::vector<double>& lower, const std::vector<double>& upper, double cutoff, Lp& lp) const;

    bool stop_asked() const { return stop_ && stop_(); }

    std::function<bool()> stop_;
    int columns_ = 0;
    std::vector<bool> integer_;
    double feasibility_ = 1e-6;
    double row_tolerance(const Row& row) const;
    bool applies_ = false;
    std::vector<Row> rows_;
    Row objective_;  // the minimised objective's terms (its constant apart)
    double objective_constant_ = 0.0;
    // The objective's largest coefficient: the linear programs minimise the
    // objective divided by it, so that their tolerances are relative to it.
    double objective_unit_ = 1.0;
    // The products of the model, each once, every step before the products built on it.
    std::vector<Product> products_;
    std::map<std::vector<int>, int> product_at_;  // by leaves
};

}  // namespace korva
