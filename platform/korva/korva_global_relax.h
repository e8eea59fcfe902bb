// The linear relaxation of a model's products and squares over a box, for
// the global search (korva_global_relax.cpp): the rows' bounds on the
// columns (bound tightening), the relaxation's bound and the column to split.
#pragma once

#include <vector>

class ClpSimplex;

namespace korva {

struct ModelStore;

// A bound on the optimum of a minimising linear program that CLP has
// solved, which holds whatever CLP's answer (but for its tolerance): its
// Lagrangian at CLP's row duals, each row and column at the bound its dual
// or reduced cost favours (-infinity where a column's is none); a reduced
// cost within `dual_tolerance` of 0 counts at the column's value.
double lagrangian_bound(const ClpSimplex& lp, double dual_tolerance = 1e-6);

// The model's linear and quadratic rows and its objective, when that is
// linear or quadratic, as sums of terms: a_j x_j, c x_i x_j and c x_i^2.
// Over a box each product has its convex and concave envelope (McCormick's
// four planes) and each square its secant above and tangents below (for an
// integer column the secants between whole numbers below, which every
// integer point meets), so the linear program over them bounds the
// minimised objective over the box. Rows of other terms are left out (the
// relaxation only loosens).
class QuadraticRelaxation {
public:
    QuadraticRelaxation(const ModelStore& s, const std::vector<bool>& integer, double feasibility);

    // The objective is linear or quadratic and some row or the objective
    // has a product or a square: the relaxation has something to add.
    bool applies() const { return applies_; }

    // Narrows the box from the rows (each term within what the others leave
    // it), and from the minimised objective at most `cutoff` (infinite:
    // none), a few passes; false when the box holds no point that meets them.
    bool tighten(std::vector<double>& lower, std::vector<double>& upper, double cutoff) const;

    // Narrows each column of a product or square to the least and largest
    // value the linear relaxation allows (two linear programs a column),
    // then by tighten(); false when the box holds no feasible point.
    bool narrow_by_relaxation(std::vector<double>& lower, std::vector<double>& upper, double cutoff) const;

    struct Bound {
        enum Outcome { Infeasible, Bounded, Unknown } outcome = Unknown;
        double value = 0.0;          // the minimised objective's bound over the box
        std::vector<double> point;   // the relaxation's point (the model's columns)
        int split = -1;              // the column of the term the point misses most (-1: none)
        double split_at = 0.0;       // where to split it
    };
    Bound bound(const std::vector<double>& lower, const std::vector<double>& upper, double cutoff) const;

private:
    struct Term {
        int i = 0, j = -1;  // j < 0: linear in x_i; j == i: x_i^2; else x_i * x_j (i < j)
        double c = 0.0;
    };
    struct Row {
        std::vector<Term> terms;
        double lower = 0.0, upper = 0.0;  // on the sum of the terms (infinite: none)
    };
    bool tighten_row(const Row& row, std::vector<double>& lower, std::vector<double>& upper, bool& changed) const;
    bool narrow(int column, double low, double high, std::vector<double>& lower, std::vector<double>& upper,
                bool& changed) const;
    struct Lp;
    bool build(const std::vector<double>& lower, const std::vector<double>& upper, double cutoff, Lp& lp) const;

    int columns_ = 0;
    std::vector<bool> integer_;
    double feasibility_ = 1e-6;
    bool applies_ = false;
    std::vector<Row> rows_;
    Row objective_;  // the minimised objective's terms (its constant apart)
    double objective_constant_ = 0.0;
    // The products and squares of the model, each once, with the sum of
    // their coefficients' magnitudes (how much a gap in them weighs).
    std::vector<std::pair<int, int>> pairs_;
    std::vector<double> pair_weight_;
};

}  // namespace korva
