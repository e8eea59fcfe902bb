// The numeric routines behind the @functions: probability and queueing
// functions, the F, chi-squared and t distributions, inverse distributions,
// rounding and modulo, the pseudo-random generator, the sampler-based
// distribution functions, the log mean temperature difference, @USER and
// @WARN. The date routines (DATE_TO_STM, STM2DMY, TODAY_STM) are in dates.h,
// included here so that callers need this one header.
//
// Conventions of the probability group (all but LOG_GAMMA): the result is the
// function value; a negative result means the arguments lie outside the
// domain, its size growing with the distance (callers test at or below -1e-30,
// or below 0 for BINOMIAL_CDF and FINITE_SOURCE_QUEUE). The last output is the
// slope hint that EVAL_EXPRESSION adds up for the secant solver.
//
// No routine here keeps state or writes global data except USER_FUNCTION
// (which remembers the @USER answer in the state record): all may be called
// from several threads at once.
#pragma once

#include <cstdint>

#include "engine/executor/dates.h"
#include "engine/kernel/prxtype.h"

// ---- normal distribution and log gamma --------------------------------------

// phi = the cumulative standard normal at x (Abramowitz and Stegun 26.2.17);
// hint = x.
void NORMAL_CDF(double x, double& phi, double& hint);
// value = ln Gamma(x) by Stirling's series; excess = 0 for a valid argument,
// 1 + 8e-8 - x (at least 1) for x <= 8e-8 (value then 16.63555).
void LOG_GAMMA(double x, double& value, double& excess);
// The unit normal linear loss of @PSL from NORMAL_CDF's probability.
double NORMAL_LINEAR_LOSS(double z, double phi);

// ---- discrete probabilities and queues ----------------------------------------

// Cumulative binomial probability of at most x successes in n trials of
// probability p (note the order n, p, x); r < 0 for invalid arguments.
void BINOMIAL_CDF(double n, double p, double x, double& r, double& hint);
// The same for an integer-valued number of trials nt.
void BINOMIAL_TERMS(double nt, double p, double x, double& r);
// Cumulative Poisson probability cdf of at most x for the mean arrival, and
// the linear loss E[max(K - x, 0)]; both 1000 * arrival - 0.5 for a negative mean.
void POISSON_CDF_LOSS(double arrival, double x, double& cdf, double& loss, double& hint);
// Cumulative hypergeometric probability of at most x good items in a sample
// drawn without replacement (language order).
void HYPERGEOMETRIC_CDF(double population, double good, double sample, double x, double& r,
                        double& hint);
// The same for an integer sample size ns.
void HYPERGEOMETRIC_TERMS(double population, double good, double ns, double x, double& r,
                          double& hint);
// Erlang loss (B) and delay (C) probabilities for an offered load and servers.
void ERLANG_LOSS(double arrival, double servers, double& r, double& hint);
void ERLANG_BUSY(double arrival, double servers, double& r, double& hint);
// Expected customers in a finite-source system (note the order servers,
// customers, arrival); r < 0 for invalid arguments.
void FINITE_SOURCE_QUEUE(double servers, double customers, double arrival, double& r, double& hint);
// The expected number in system for an integer number of servers si,
// summed from the state start.
double FINITE_SOURCE_TERMS(double si, double ct, double arrival, double start);

// ---- F, chi-squared and t distributions ---------------------------------------

void F_DIST_CDF(double df1, double df2, double x, double& r, double& hint);
void CHI_SQUARE_CDF(double df, double x, double& r, double& hint);
// Note the order: the point first.
void T_DIST_CDF(double x, double df, double& r, double& hint);
double F_DIST_CDF_INT(int64_t m, int64_t n, double x);
double CHI_SQUARE_CDF_INT(int64_t n, double x);
double T_DIST_CDF_INT(double x, int64_t n);

// ---- inverse distributions and the normal density ------------------------------

// Status of the inverse routines that check their arguments.
constexpr int32_t INVERSE_ARGUMENT_INVALID = 11;

// The normal quantile (Odeh-Evans, AS 70) scaled: x = sigma * z(p) + mu; status 0.
int32_t NORMAL_INVERSE(double p, double mu, double sigma, double& x);
double NORMAL_INVERSE_MS(double p, double mu, double sigma, int32_t& status);
// z(p); magnitude 1e30 when min(p, 1 - p) <= 1e-18, negative for p < 0.5.
double STD_NORMAL_INVERSE(double p);
double STD_NORMAL_DENSITY(double x);
// low + p (high - low); status 11 when low > high or p outside 0..1.
double UNIFORM_INVERSE(double p, double low, double high, int32_t& status);
// -mean ln(1 - p) (1 - p = 0 taken as 1e-11); status 11 when mean < 0 or p outside 0..1.
double EXPONENTIAL_INVERSE(double p, double mean, int32_t& status);
// Triangular quantile; callers check low <= mode <= high and 0 <= p <= 1 first.
double TRIANGULAR_INVERSE(double p, double low, double mode, double high);

// ---- rounding, modulo, log mean temperature difference -------------------------

// ipart = x truncated toward zero, snapped to the next integer away from zero
// when it falls short of it by less than about the 14th significant digit.
// Returns 0.
int32_t SPLIT_INT_FRAC(double x, double& ipart);
// The same, also giving frac = x - ipart.
int32_t SPLIT_INT_FRAC(double x, double& ipart, double& frac);
// x rounded to ndig decimals (negative: tens, hundreds ...): halves away from
// zero, away from zero, toward zero. ndig acts within -14 .. 14.
double ROUND_DIGITS(double x, double ndig);
double ROUNDUP_DIGITS(double x, double ndig);
double ROUNDDOWN_DIGITS(double x, double ndig);
// result = xn - xd * floor(xn / xd); returns 0, or 1 (result 0) when xd = 0.
int32_t FLOOR_MOD(double xn, double xd, double& result);
// The solver library's log mean temperature difference (a - b) / ln(a / b)
// and its reciprocal; the library's status (0 success).
int32_t COMPUTE_LMTD(double a, double b, double& result);
int32_t COMPUTE_RLMTD(double a, double b, double& result);

// ---- random numbers and sampler distributions ---------------------------------

// result = the pseudo-random number in (0, 1) of seed; seed becomes the
// fractional part of its magnitude (callers pass a copy).
void RAND_UNIFORM(double& seed, double& result);

// DISTRIBUTION_FUNCTION_KIND.
constexpr int32_t DIST_KIND_DENSITY = 1;
constexpr int32_t DIST_KIND_CUMULATIVE = 2;
constexpr int32_t DIST_KIND_INVERSE = 3;
// Statuses of EVAL_DISTRIBUTION.
constexpr int32_t EVAL_DIST_NO_SAMPLER = 1;
constexpr int32_t EVAL_DIST_REFUSED = 2;
// The value of the distribution function `kind` of the distribution `type`
// (the solver library's code) with parameters[0..2] at x, through a sampler
// of the library that lives for this call only. Status 0, 1 (no sampler) or
// 2 (parameter or evaluation refused); 0 returned on failure.
double EVAL_DISTRIBUTION(PRXTYPE& st, int32_t type, const double parameters[3], int32_t kind, double x,
                         int32_t& status);

// ---- @USER and @WARN -----------------------------------------------------------

// The user library's MYUSER with n and args when it is loaded; else the
// answer remembered in the state record; else shows the call, asks for a
// value, remembers and returns it.
double USER_FUNCTION(PRXTYPE& st, int32_t n, const double* args);

// The default text of an @WARN without a message.
inline constexpr const char WARN_DEFAULT_TEXT[] =
    "PRAXO has encountered an @WARN function in the model. Please press the OK button to "
    "continue, or press Cancel to halt the solver.";
// Shows the warning made of `length` characters of text from position start
// (1-based; at most LINLEN - 1 characters), or the default text when
// length < 1; cancel = 1 when the user chose Cancel, else 0.
void WARN_BOX(PRXTYPE& st, const char* text, int32_t start, int32_t length, int32_t& cancel);
