// Inside the korva library: the probability distributions behind the sampler
// (density or probability mass, cumulative distribution and its inverse).
// Not part of the public interface (korva.h).
#pragma once

namespace korva {

// Distribution type codes.
constexpr int DIST_BINOMIAL = 701;
constexpr int DIST_NEGBINOMIAL = 704;
constexpr int DIST_GEOMETRIC = 705;
constexpr int DIST_POISSON = 706;
constexpr int DIST_LOGARITHMIC = 707;
constexpr int DIST_HYPERGEOMETRIC = 708;
constexpr int DIST_BETA = 801;
constexpr int DIST_CAUCHY = 802;
constexpr int DIST_CHI_SQUARE = 803;
constexpr int DIST_EXPONENTIAL = 804;
constexpr int DIST_F = 805;
constexpr int DIST_GAMMA = 806;
constexpr int DIST_GUMBEL = 807;
constexpr int DIST_LAPLACE = 808;
constexpr int DIST_LOGNORMAL = 809;
constexpr int DIST_LOGISTIC = 810;
constexpr int DIST_NORMAL = 811;
constexpr int DIST_PARETO = 812;
constexpr int DIST_STABLE_PARETIAN = 813;
constexpr int DIST_STUDENT_T = 814;
constexpr int DIST_TRIANGULAR = 815;
constexpr int DIST_UNIFORM = 816;
constexpr int DIST_WEIBULL = 817;
constexpr int DIST_WILCOXON = 818;
constexpr int DIST_BETA_BINOMIAL = 819;
constexpr int DIST_SYMMETRIC_STABLE = 820;

constexpr int DIST_PARAMETER_COUNT = 3;  // a sampler always holds three parameter slots

// 0 when a sampler can be made for the type; KSERR_NOT_AVAILABLE for a known
// type that this library does not evaluate; KSERR_INVALID_ARGUMENT otherwise.
int distribution_type_status(int type);

// Number of parameters the distribution uses (the slots after them are not read).
int distribution_parameter_count(int type);

// Checks one parameter on its own when it is set: 0, or KSERR_INVALID_PARAMETER
// (KSERR_INVALID_ARGUMENT for an index outside 0..2). Slots the distribution
// does not use accept any value.
int distribution_check_parameter(int type, int index, double value);

// A parameter that must be a whole number (a count, a size) and lies within
// 1e-6 of one becomes that number, as the modeling language takes it; other
// values are left as they are.
double distribution_settled_parameter(int type, int index, double value);

// Evaluates kind KS_PDF, KS_CDF or KS_CDFINV at x (for the inverse x is the
// probability). Returns 0 with the value in result, or an error code with
// result untouched: KSERR_INVALID_PARAMETER (parameters refused, alone or
// together), KSERR_INVALID_ARGUMENT (kind, or x outside the function's domain,
// or a value that would be infinite), KSERR_NUMERIC_ERROR (no convergence).
int distribution_evaluate(int type, const double* parameters, int kind, double x, double& result);

}  // namespace korva
