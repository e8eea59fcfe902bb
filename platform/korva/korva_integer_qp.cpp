// Convex integer quadratic models: a convex quadratic objective over linear
// rows with integer (and maybe continuous) columns and no other discrete
// conditions. A branch-and-bound of its own: best bound first (a dive until
// a first point is found), branching on the column whose sides have raised
// the bound most so far (at first as the linear program measures its two
// sides), a node closed by the optimality tolerances.
//
// Each node's relaxation is a linear program on CLP's dual simplex (warm
// from its parent's basis) in which epigraph columns stand for the
// objective's quadratic part: each square (a column's alone, or the share
// of the diagonal that products leave, see split_objective) by z >= x^2,
// cut for an integer column by the secant through the whole numbers around
// x (exact at every whole x, so the relaxation is as tight as the integer
// points allow and nodes whose relaxations tie at the optimum close), and
// the semidefinite rest, x'Rx, by gradient cuts at the node's continuous
// optimum (CLP's interior-point method) and at the vertices.
// Every cut holds at every integer point and each node's bound is the
// Lagrangian of CLP's duals, so a bound holds whatever cuts the relaxation
// has so far and whatever CLP's simplex claims.

#include "korva_integer_qp.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <numeric>
#include <optional>
#include <memory>
#include <queue>
#include <tuple>
#include <unordered_set>
#include <utility>
#include <vector>

#include <coin/ClpCholeskyBase.hpp>
#include <coin/ClpEventHandler.hpp>
#include <coin/ClpInterior.hpp>
#include <coin/ClpSimplex.hpp>
#include <coin/CoinPackedMatrix.hpp>
#include <coin/CoinPackedVector.hpp>
#include <coin/CoinWarmStartBasis.hpp>
#include <coin/OsiClpSolverInterface.hpp>
#include <cblas.h>
#include <fcntl.h>
#include <lapacke.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "korva_child_process.h"
#include "korva_global_relax.h"
#include "korva_instruction.h"
#include "korva_internal.h"
#include "korva_lp_support.h"
#include "korva_nlp_internal.h"
#include "korva_nlp_reform.h"
#include "korva_nonsmooth.h"
#include "korva_point_check.h"
#include "korva_sdp.h"
#include "korva_threads.h"
#include "korva_units.h"
#include "scalar_opcodes.h"

namespace korva {
namespace {

using Clock = std::chrono::steady_clock;

// A point of whole numbers breaks a row or bound by rounding alone.
constexpr double kWholeFeasibility = 1e-9;
// A re-solved point's gain that its breach of the rows cannot have bought:
// this many times the breach's share of the objective.
constexpr double kBreachGainFactor = 1e3;
// An integer column whose range holds at most this many whole numbers gets
// all its secants at the start; wider ones get them as relaxations need them.
constexpr double kSecantsAtStart = 32;
// The least gap that closes a node, relative to |objective| plus its
// largest coefficient: the accuracy of the interior-point optima the
// coupled terms are cut at.
constexpr double kNumericGap = 1e-7;
// A column bound past this many times the range its rows hold the column
// to never binds: the search takes the rows' range instead.
constexpr double kLooseBound = 4096.0;
// Cut rounds of one relaxation before it is branched on or queued again.
constexpr int kCutRounds = 40;
// How often a node whose relaxation is still being cut is queued again
// before it is left unproven.
constexpr int kMostRequeues = 20;
// Seconds an interior-point solve of a node's continuous relaxation may
// run beyond 20 times the slowest before it; one that runs longer ends the
// interior-point solves of the search (see BarrierWorker).
constexpr double kBarrierGuard = 10.0;
// What an interior-point optimum may break a row by, beside the row's size.
constexpr double kOptimumFeasibility = 1e-5;
// The simplex's tolerance on reduced costs where the default one leaves a
// node's bound short (see Search::relax).
constexpr double kTightDualTolerance = 1e-10;

// CLP's interior-point method on the continuous relaxation, in a process of
// its own: the method can loop for good inside one of its iterations (a node
// of nested kinks in millions ran on past any time limit, deaf to an
// interrupt). The process is forked from the search at its first solve,
// holding the relaxation as it was then, and takes each node's bounds of the
// integer columns through a pipe (a fork a node cost a node as much as its
// solve); it is ended at a deadline, on a stop, when it runs too long, and
// with the search, and forked afresh for the next solve after a failure.
class BarrierWorker {
public:
    BarrierWorker() = default;
    BarrierWorker(const BarrierWorker&) = delete;
    BarrierWorker& operator=(const BarrierWorker&) = delete;
    ~BarrierWorker() { end(); }

    // The relaxation's primal point at the integer columns' bounds and
    // costs given (lower, upper and cost of each in turn) with CLP's status
    // and iterations;
    // KSERR_TIME_LIMIT past seconds, KSERR_INTERRUPTED when stop_asked
    // answers true, KSERR_NUMERIC_ERROR when the process failed.
    int solve(ClpSimplex& qp, const std::vector<int>& integers, const std::vector<double>& bounds, double seconds,
              const std::function<bool()>& stop_asked, int& status, int& iterations, std::vector<double>& x) {
        if (child_ <= 0 && !start(qp, integers)) return KSERR_NUMERIC_ERROR;
        if (!send_all(bounds.data(), sizeof(double) * bounds.size())) return end(), KSERR_NUMERIC_ERROR;
        const int n = qp.numberColumns();
        std::vector<char> bytes(2 * sizeof(int) + sizeof(double) * n);
        const int rc = read_answer(bytes, seconds, stop_asked);
        if (rc != KSERR_NONE) return end(), rc;
        std::memcpy(&status, bytes.data(), sizeof(int));
        std::memcpy(&iterations, bytes.data() + sizeof(int), sizeof(int));
        x.resize(n);
        std::memcpy(x.data(), bytes.data() + 2 * sizeof(int), sizeof(double) * n);
        return KSERR_NONE;
    }

private:
    // (a socket, not a pipe: a write to a worker that died fails with an
    // error rather than a signal that ends the process)
    bool start(ClpSimplex& qp, const std::vector<int>& integers) {
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) return false;
        const pid_t child = fork_solver_child();
        if (child == 0) {
            close(fds[0]);
            const int null = open("/dev/null", O_WRONLY);
            if (null >= 0) dup2(null, 1), dup2(null, 2);
            serve(qp, integers, fds[1]);
            _exit(0);
        }
        close(fds[1]);
        if (child < 0) {
            close(fds[0]);
            return false;
        }
        child_ = child, channel_ = fds[0];
        return true;
    }

    bool send_all(const void* data, size_t size) {
        const char* p = static_cast<const char*>(data);
        while (size > 0) {
            const ssize_t w = send(channel_, p, size, MSG_NOSIGNAL);
            if (w < 0 && errno == EINTR) continue;
            if (w <= 0) return false;
            p += w, size -= static_cast<size_t>(w);
        }
        return true;
    }

    // The worker's loop: bounds and costs in, a solve, its answer out, until the
    // search closes its end.
    static void serve(ClpSimplex& qp, const std::vector<int>& integers, int channel) {
        const int n = qp.numberColumns();
        std::vector<double> bounds(3 * integers.size());
        for (;;) {
            size_t got = 0;
            char* to = reinterpret_cast<char*>(bounds.data());
            const size_t need = sizeof(double) * bounds.size();
            while (got < need) {
                const ssize_t r = read(channel, to + got, need - got);
                if (r < 0 && errno == EINTR) continue;
                if (r <= 0) return;
                got += static_cast<size_t>(r);
            }
            for (size_t p = 0; p < integers.size(); ++p) {
                qp.setColumnBounds(integers[p], bounds[3 * p], bounds[3 * p + 1]);
                qp.setObjectiveCoefficient(integers[p], bounds[3 * p + 2]);
            }
            ClpInterior barrier(qp);
            // (a handler of its own: the copied one belongs to the simplex model)
            const ClpEventHandler plain;
            barrier.passInEventHandler(&plain);
            auto* cholesky = new ClpCholeskyBase();
            cholesky->setKKT(true);
            barrier.setCholesky(cholesky);
            barrier.setLogLevel(0);
            barrier.setMaximumBarrierIterations(200);
            barrier.primalDual();
            const int answer[2] = {barrier.status(), barrier.numberIterations()};
            if (!write_all(channel, answer, sizeof answer) ||
                !write_all(channel, barrier.primalColumnSolution(), sizeof(double) * n))
                return;
        }
    }

    int read_answer(std::vector<char>& bytes, double seconds, const std::function<bool()>& stop_asked) {
        const auto start = std::chrono::steady_clock::now();
        size_t got = 0;
        while (got < bytes.size()) {
            if (stop_asked()) return KSERR_INTERRUPTED;
            const double left = seconds - std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            if (left <= 0.0) return KSERR_TIME_LIMIT;
            pollfd pf{channel_, POLLIN, 0};
            // (short waits, so that stop_asked is asked often)
            if (poll(&pf, 1, static_cast<int>(std::ceil(std::min(0.1, left) * 1000.0))) <= 0) continue;
            const ssize_t r = read(channel_, bytes.data() + got, bytes.size() - got);
            if (r < 0 && errno == EINTR) continue;
            if (r <= 0) return KSERR_NUMERIC_ERROR;
            got += static_cast<size_t>(r);
        }
        return KSERR_NONE;
    }

    void end() {
        if (child_ <= 0) return;
        close(channel_);
        kill(child_, SIGKILL);
        while (waitpid(child_, nullptr, 0) < 0 && errno == EINTR) {
        }
        child_ = -1;
    }

    pid_t child_ = -1;
    int channel_ = -1;
};

// The minimised objective (a maximised one negated): constant + c'x +
// sum a_k x_k^2 over the columns whose square stands alone + the coupled terms.
struct Objective {
    double constant = 0.0;
    std::vector<double> linear;
    std::vector<std::pair<int, double>> squares;           // column, a > 0
    std::vector<std::tuple<int, int, double>> coupled;     // i <= j, coefficient of x_i * x_j
    // Linear forms whose square is a block's whole matrix. Those with whole
    // coefficients over integer columns take whole values only: the square
    // of one is exact at whole values as a column's is (whole_forms). Column
    // n + f (n the model's columns) of a square stands for form f.
    int columns = 0;
    std::vector<std::vector<std::pair<int, double>>> forms;
    std::vector<bool> whole_forms;
    std::vector<bool> pair_forms;  // a diagonally dominant block's x_p -+ x_q
    size_t first_direction = 0;    // forms from here on: the coupled terms' directions (split_directions)
    // Terms b (a'x - r)^2 of equality rows a'x = r, or b (a'x - r) x_j
    // (column j), zero wherever the rows hold: the objective is the rest less
    // them (see split_objective and sdp_split).
    struct RowSquare {
        std::vector<std::pair<int, double>> row;
        double rhs = 0.0, weight = 0.0;
        int column = -1;  // -1: the row's square
    };
    std::vector<RowSquare> row_squares;
    // Shares of 0-1 columns, b x^2, which the linear programs take as b x
    // (the same at 0 and 1, and below b x^2 between them where b < 0).
    std::vector<std::pair<int, double>> binary_shares;
    // Semidefinite coupled terms too small to matter anywhere in the
    // columns' ranges, which the relaxations leave out (split_directions).
    std::vector<std::tuple<int, int, double>> left_out;

    // The objective times a factor.
    void scale(double factor) {
        constant *= factor;
        for (double& c : linear) c *= factor;
        for (auto& square : squares) square.second *= factor;
        for (auto& term : coupled) std::get<2>(term) *= factor;
        for (RowSquare& t : row_squares) t.weight *= factor;
        for (auto& share : binary_shares) share.second *= factor;
        for (auto& term : left_out) std::get<2>(term) *= factor;
    }

    double column_value(const double* x, int j) const {
        if (j < columns) return x[j];
        double v = 0.0;
        for (const auto& [i, w] : forms[j - columns]) v += w * x[i];
        return v;
    }

    double coupled_value(const double* x) const {
        double v = 0.0;
        for (const auto& [i, j, c] : coupled) v += c * x[i] * x[j];
        return v;
    }
    void coupled_gradient(const double* x, std::vector<double>& g) const {
        std::fill(g.begin(), g.end(), 0.0);
        for (const auto& [i, j, c] : coupled) {
            if (i == j) g[i] += 2 * c * x[i];
            else g[i] += c * x[j], g[j] += c * x[i];
        }
    }
    double value(const double* x) const {
        double v = constant + coupled_value(x);
        for (size_t j = 0; j < linear.size(); ++j) v += linear[j] * x[j];
        for (const auto& [k, a] : squares) {
            const double xk = column_value(x, k);
            v += a * xk * xk;
        }
        for (const RowSquare& t : row_squares) {
            double r = -t.rhs;
            for (const auto& [j, w] : t.row) r += w * x[j];
            v -= t.weight * r * (t.column < 0 ? r : x[t.column]);
        }
        for (const auto& [j, b] : binary_shares) v += b * x[j] * x[j];
        for (const auto& [i, j, c] : left_out) v += c * x[i] * x[j];
        return v;
    }
};

// Sets of columns joined pairwise (union-find).
struct Unions {
    std::vector<int> parent;
    explicit Unions(int n) : parent(n) { std::iota(parent.begin(), parent.end(), 0); }
    int root(int j) {
        while (parent[j] != j) j = parent[j] = parent[parent[j]];
        return j;
    }
    void join(int i, int j) { parent[root(i)] = root(j); }
};

// The model's kind: a quadratic objective, linear rows, integer columns,
// convex; false otherwise.
bool is_convex_integer_qp(pKSmodel handle, const ModelStore& s) {
    const InstructionModel* im = s.instructions.get();
    if (im == nullptr || im->has_cone() || im->kind(-1) != RowAnalysis::Quadratic || im->quadratic_constraints())
        return false;
    if (!s.semicontinuous.empty() || !s.ordered_sets.empty() || !s.all_different.empty() ||
        !s.excluded_assignments.empty() || s.integer_columns() == 0)
        return false;
    for (int i = 0; i < s.rows(); ++i) {
        if (im->kind(i) != RowAnalysis::Linear) return false;
        // (CLP takes a right-hand side beyond what it holds as none)
        for (double v : {s.row_lower[i], s.row_upper[i]})
            if (!is_infinite(v) && std::fabs(v) >= kLargestSolverNumber) return false;
    }
    for (int j = 0; j < s.columns(); ++j)
        for (double v : {s.column_lower[j], s.column_upper[j]})
            if (!is_infinite(v) && std::fabs(v) >= kLargestIntegerBound) return false;
    return KScheckConvexity(handle) == KSERR_NONE;
}

// The rest A - diag(d) semidefinite in rounded arithmetic: near singular,
// every share is lowered by what brings the least eigenvalue to a margin
// (lowering a share only raises the rest's). False when the eigenvalues
// are not found.
bool keep_margin(const std::vector<double>& a, int k, std::vector<double>& d) {
    std::vector<double> rest(a);
    for (int i = 0; i < k; ++i) rest[i * k + i] -= d[i];
    std::vector<double> eigenvalues(k);
    if (LAPACKE_dsyev(LAPACK_ROW_MAJOR, 'N', 'L', k, rest.data(), k, eigenvalues.data()) != 0) return false;
    if (!std::isfinite(eigenvalues.front())) return false;
    double largest = 0.0;
    for (double v : a) largest = std::max(largest, std::fabs(v));
    const double margin = 2e-9 * largest;
    if (eigenvalues.front() < margin)
        for (double& v : d) v = std::max(0.0, v - (margin - eigenvalues.front()));
    return true;
}

// Raises each column's share in turn as far as the rest allows, short of
// it (nine tenths of the way, the rest staying definite): from half the
// share the eigenvalues gave, a few passes, with the rest's inverse kept by
// rank-one updates. A block whose products are weak against its diagonal
// (a sum of (x_i - x_j)^2 terms over squares of their own) keeps most of its
// diagonal where one common share keeps only its least eigenvalue. The
// share is left as it came when the rest does not stay semidefinite in
// rounded arithmetic.
// Columns of a block whose share is raised (each pass costs k^3; with the
// rows' squares added its coupled terms become dense).
constexpr int kLargestRaised = 400;

void raise_share(const std::vector<double>& a, int k, std::vector<double>& share) {
    constexpr int kPasses = 4;
    constexpr double kStep = 0.9;
    if (k > kLargestRaised) return;
    std::vector<double> d(share);
    for (double& v : d) v *= 0.5;
    std::vector<double> inverse(a);
    for (int i = 0; i < k; ++i) inverse[i * k + i] -= d[i];
    if (LAPACKE_dpotrf(LAPACK_ROW_MAJOR, 'L', k, inverse.data(), k) != 0 ||
        LAPACKE_dpotri(LAPACK_ROW_MAJOR, 'L', k, inverse.data(), k) != 0)
        return;
    for (int i = 0; i < k; ++i)
        for (int j = i + 1; j < k; ++j) inverse[i * k + j] = inverse[j * k + i];
    std::vector<double> column(k);
    for (int pass = 0; pass < kPasses; ++pass) {
        for (int i = 0; i < k; ++i) {
            // (R - t e e')^-1 = R^-1 + t R^-1 e e' R^-1 / (1 - t (R^-1)_ii), t = step / (R^-1)_ii
            const double own = inverse[i * k + i];
            if (!(own > 0.0) || !std::isfinite(own)) return;
            const double t = kStep / own;
            d[i] += t;
            for (int p = 0; p < k; ++p) column[p] = inverse[p * k + i];
            const double factor = t / (1.0 - t * own);
            for (int p = 0; p < k; ++p)
                for (int q = 0; q < k; ++q) inverse[p * k + q] += factor * column[p] * column[q];
        }
    }
    if (!keep_margin(a, k, d)) return;
    double before = 0.0, after = 0.0;
    for (int i = 0; i < k; ++i) before += share[i], after += d[i];
    if (after > before) share = d;
}

// One phase of Newton steps on sum x + mu log det(M(x)) + mu sum log x
// over the free columns, with backtracking that keeps x > 0 and M(x)
// definite: factor(at, logdet) factors M(at) and leaves its inverse in
// `inv` (k by k). False where a Newton system did not solve (the caller
// gives up).
template <class Factor>
bool barrier_phase(std::vector<double>& x, const std::vector<int>& free, int k, const std::vector<double>& inv,
                   double mu, double stop, double& logdet, Factor factor) {
    const int m = static_cast<int>(free.size());
    std::vector<double> h(static_cast<size_t>(m) * m), g(m), step(m);
    auto value = [&](const std::vector<double>& at, double at_logdet) {
        double v = mu * at_logdet;
        for (int i : free) v += at[i] + mu * std::log(at[i]);
        return v;
    };
    for (int iteration = 0; iteration < 60; ++iteration) {
        // gradient 1 - mu W_ii + mu / x_i, Hessian -mu (W o W + diag(1 / x^2))
        for (int p = 0; p < m; ++p) {
            const int i = free[p];
            g[p] = 1.0 - mu * inv[i * k + i] + mu / x[i];
            for (int q = 0; q < m; ++q) h[p * m + q] = mu * inv[i * k + free[q]] * inv[i * k + free[q]];
            h[p * m + p] += mu / (x[i] * x[i]);
        }
        step = g;
        if (LAPACKE_dposv(LAPACK_ROW_MAJOR, 'L', m, 1, h.data(), m, step.data(), 1) != 0) return false;
        double decrement = 0.0;
        for (int p = 0; p < m; ++p) decrement += g[p] * step[p];
        if (!(decrement >= 0.0) || !std::isfinite(decrement)) return false;
        if (decrement < stop) return true;
        const double before = value(x, logdet);
        double t = 1.0, after_logdet = 0.0;
        std::vector<double> next(x);
        bool moved = false;
        for (int tries = 0; tries < 40 && !moved; ++tries, t *= 0.5) {
            bool positive = true;
            for (int p = 0; p < m && positive; ++p) {
                next[free[p]] = x[free[p]] + t * step[p];
                positive = next[free[p]] > 0.0;
            }
            moved = positive && factor(next, after_logdet) && value(next, after_logdet) >= before;
        }
        if (!moved) {
            factor(x, logdet);
            return true;
        }
        x = std::move(next);
        logdet = after_logdet;
    }
    return true;
}

// The share as large in sum as the rest allows: max sum d subject to
// A - diag(d) semidefinite and d >= 0, by a barrier method (Newton steps on
// sum d + mu log det(A - diag d) + mu sum log d, mu falling tenfold a
// phase) from half the share given, over the columns whose share is
// positive (the others keep none). The greedy raise column by column
// leaves a low-rank matrix beside its diagonal (a covariance of a few
// factors) a share of some 60 % of that diagonal; this one nearly all of it.
// Columns of a block whose share is so found (each step costs k^3).
constexpr int kLargestBarrierShare = 200;

void most_share(const std::vector<double>& a, int k, std::vector<double>& share) {
    if (k > kLargestBarrierShare) return;
    std::vector<int> free;
    for (int i = 0; i < k; ++i)
        if (share[i] > 0.0) free.push_back(i);
    const int m = static_cast<int>(free.size());
    if (m == 0) return;
    std::vector<double> d(k, 0.0);
    double total = 0.0;
    for (int i : free) d[i] = 0.5 * share[i], total += d[i];
    std::vector<double> w(static_cast<size_t>(k) * k);
    // The inverse of A - diag(d), false when it is not definite.
    auto inverse = [&](const std::vector<double>& at, double& logdet) {
        w = a;
        for (int i = 0; i < k; ++i) w[i * k + i] -= at[i];
        if (LAPACKE_dpotrf(LAPACK_ROW_MAJOR, 'L', k, w.data(), k) != 0) return false;
        logdet = 0.0;
        for (int i = 0; i < k; ++i) logdet += 2.0 * std::log(w[i * k + i]);
        if (LAPACKE_dpotri(LAPACK_ROW_MAJOR, 'L', k, w.data(), k) != 0) return false;
        for (int i = 0; i < k; ++i)
            for (int j = i + 1; j < k; ++j) w[i * k + j] = w[j * k + i];
        return std::isfinite(logdet);
    };
    double logdet = 0.0;
    if (!inverse(d, logdet)) return;
    double mu = total / (2.0 * m);
    if (!(mu > 0.0)) return;
    for (int phase = 0; phase < 40 && mu * (k + m) > 1e-9 * total; ++phase, mu *= 0.1) {
        if (!barrier_phase(d, free, k, w, mu, 1e-10 * std::fabs(total), logdet, inverse)) return;
        total = 0.0;
        for (int i : free) total += d[i];
    }
    if (!keep_margin(a, k, d)) return;
    double before = 0.0, after = 0.0;
    for (int i = 0; i < k; ++i) before += share[i], after += d[i];
    if (after > before) share = d;
}

// The largest common share of the diagonal that a block of coupled columns
// can give up with the rest staying positive semidefinite: per column of
// the block, d_j such that A - diag(d) is semidefinite, for A the block's
// symmetric matrix (x'Ax its part of the objective). Two choices, the one
// with the larger sum kept: the least eigenvalue of A on every column, or
// that of A scaled to a unit diagonal, times each column's diagonal entry.
// Each d_j is cut a little below, so that rounding in the eigenvalues
// leaves the rest semidefinite.
std::vector<double> diagonal_share(const std::vector<double>& a, int k) {
    auto least_eigenvalue = [k](std::vector<double> q, double& least) {
        std::vector<double> eigenvalues(k);
        if (LAPACKE_dsyev(LAPACK_ROW_MAJOR, 'N', 'L', k, q.data(), k, eigenvalues.data()) != 0) return false;
        least = eigenvalues.front();
        return true;
    };
    double largest = 0.0;
    for (double v : a) largest = std::max(largest, std::fabs(v));
    std::vector<double> share(k, 0.0);
    double uniform = 0.0;
    if (least_eigenvalue(a, uniform) && uniform > 0.0) share.assign(k, uniform);
    bool positive_diagonal = true;
    for (int i = 0; i < k; ++i) positive_diagonal = positive_diagonal && a[i * k + i] > 0.0;
    if (positive_diagonal) {
        std::vector<double> scaled(a);
        for (int i = 0; i < k; ++i)
            for (int j = 0; j < k; ++j) scaled[i * k + j] /= std::sqrt(a[i * k + i] * a[j * k + j]);
        double least = 0.0;
        if (least_eigenvalue(scaled, least) && least > 0.0) {
            double sum_scaled = 0.0, sum_uniform = 0.0;
            for (int i = 0; i < k; ++i) sum_scaled += least * a[i * k + i], sum_uniform += share[i];
            if (sum_scaled > sum_uniform)
                for (int i = 0; i < k; ++i) share[i] = least * a[i * k + i];
        }
    }
    raise_share(a, k, share);
    most_share(a, k, share);
    for (double& d : share) {
        d = d * (1.0 - 1e-9) - 1e-12 * largest;
        if (d <= 1e-9 * largest) d = 0.0;
    }
    return share;
}

// A block's matrix (x'Ax its part of the objective) that is c (w'x)^2 with
// c > 0: w, else empty. Over integer columns w is made whole numbers with no
// common divisor where a small multiplier does it (whole true then); else
// w is the pivot column's ratios (a square of continuous columns' form has
// tangents as a column's square has: the block needs no coupled terms, and
// so no interior-point solves).
std::vector<double> rank_one(const std::vector<double>& a, int k, bool integer, double& c, bool& whole) {
    int p = 0;
    for (int q = 1; q < k; ++q)
        if (a[q * k + q] > a[p * k + p]) p = q;
    const double app = a[p * k + p];
    if (!(app > 0.0)) return {};
    // (each minor beside its own terms: beside the largest entry's square,
    // a column in millions, whose square's coefficient is 1e-12, passed
    // for a multiple of the other, and its own square was lost)
    for (int i = 0; i < k; ++i)
        for (int j = i; j < k; ++j) {
            const double left = a[i * k + j] * app, right = a[i * k + p] * a[j * k + p];
            if (std::fabs(left - right) > 1e-9 * (std::fabs(left) + std::fabs(right))) return {};
        }
    // w_j / w_p = a_jp / a_pp: the least multiplier that makes them whole.
    for (int m = 1; m <= 12 && integer; ++m) {
        std::vector<double> w(k);
        bool made = true;
        for (int j = 0; j < k && made; ++j) {
            const double v = m * a[j * k + p] / app;
            w[j] = std::round(v);
            made = std::fabs(v - w[j]) <= 1e-9 * std::max(1.0, std::fabs(v));
        }
        if (!made) continue;
        long long g = 0;
        for (double v : w) g = std::gcd(g, static_cast<long long>(std::fabs(v)));
        if (g == 0) return {};
        for (double& v : w) v /= static_cast<double>(g);
        c = app / (w[p] * w[p]);
        whole = true;
        return w;
    }
    std::vector<double> w(k);
    for (int j = 0; j < k; ++j) w[j] = a[j * k + p] / app;
    c = app;
    whole = false;
    return w;
}

// Pairs' squares a block's matrix may be written as at most (each a column
// and a row of the linear programs, with its secants).
constexpr size_t kMostPairs = 20000;
// Beyond this many pairs a block whose equality rows raise its diagonal's
// share takes that split instead (see split_objective).
constexpr size_t kMostPairsBeforeShares = 800;

// The pairs' squares a block's matrix A is a sum of (with squares of
// columns), where its diagonal holds at least the sum of each row's other
// entries' sizes; 0 where it does not.
size_t dominant_pairs_in(const std::vector<double>& a, int k) {
    size_t pairs = 0;
    for (int p = 0; p < k; ++p) {
        double rest = a[p * k + p];
        for (int q = 0; q < k; ++q)
            if (q != p && a[p * k + q] != 0.0) rest -= std::fabs(a[p * k + q]), pairs += q > p;
        if (!(rest >= 0.0)) return 0;
    }
    return pairs;
}

// A block's matrix A (x'Ax its part of the objective) whose diagonal holds
// at least the sum of each row's other entries' sizes: the squares of
// pairs, |a_pq| (x_p - sign(a_pq) x_q)^2, and of columns, a_pp less those
// sizes, added to f as forms and squares. False, f untouched, otherwise.
bool dominant_pairs(const std::vector<double>& a, int k, Objective& f, const std::vector<int>& block, int n) {
    std::vector<double> rest(k);
    size_t pairs = 0;
    for (int p = 0; p < k; ++p) {
        rest[p] = a[p * k + p];
        for (int q = 0; q < k; ++q)
            if (q != p && a[p * k + q] != 0.0) rest[p] -= std::fabs(a[p * k + q]), pairs += q > p;
        if (!(rest[p] >= 0.0)) return false;
    }
    if (pairs == 0 || pairs > kMostPairs) return false;
    for (int p = 0; p < k; ++p) {
        for (int q = p + 1; q < k; ++q) {
            const double v = a[p * k + q];
            if (v == 0.0) continue;
            f.squares.push_back({n + static_cast<int>(f.forms.size()), std::fabs(v)});
            f.forms.push_back({{block[p], 1.0}, {block[q], v < 0.0 ? -1.0 : 1.0}});
            f.whole_forms.push_back(true);
            f.pair_forms.push_back(true);
        }
        if (rest[p] > 0.0) f.squares.push_back({block[p], rest[p]});
    }
    return true;
}

// Directions that carry nearly all of a block's coupled terms: where the
// rest R (the matrix less the diagonal share) has at most kMostDirections
// eigenvalues above a hundredth of its largest, each such eigenvector v
// becomes the form v'x of a square of its own (lambda (v'x)^2, tangents at
// the nodes' continuous optima as the coupled terms have, dropped when
// slack as theirs are), and what R keeps beside them stays coupled. A
// covariance of a few factors beside its diagonal is then cut one factor
// at a time: one tangent of the whole rest holds only at the point it is
// taken at, the directions' tangents from many nodes combine.
constexpr int kMostDirections = 16;

void split_directions(Objective& f, const ModelStore& s, const Units& units) {
    const int n = s.columns();
    Unions unions(n);
    auto root = [&](int j) { return unions.root(j); };
    std::vector<bool> in_rest(n, false);
    for (const auto& [i, j, c] : f.coupled) unions.join(i, j), in_rest[i] = in_rest[j] = true;
    std::vector<std::vector<int>> blocks(n);
    for (int j = 0; j < n; ++j)
        if (in_rest[j]) blocks[root(j)].push_back(j);
    std::vector<int> at(n, -1);
    for (const std::vector<int>& block : blocks)
        for (size_t p = 0; p < block.size(); ++p) at[block[p]] = static_cast<int>(p);
    std::vector<bool> split(n, false);
    std::vector<std::tuple<int, int, double>> coupled;
    for (const std::vector<int>& block : blocks) {
        const int k = static_cast<int>(block.size());
        if (k < 3 || k > kLargestRaised) continue;
        const int b = root(block.front());
        std::vector<double> a(static_cast<size_t>(k) * k, 0.0);
        for (const auto& [i, j, c] : f.coupled) {
            if (root(i) != b) continue;
            if (i == j) a[at[i] * k + at[i]] += c;
            else a[at[i] * k + at[j]] += 0.5 * c, a[at[j] * k + at[i]] += 0.5 * c;
        }
        std::vector<double> vectors(a), values(k);
        if (LAPACKE_dsyev(LAPACK_ROW_MAJOR, 'V', 'L', k, vectors.data(), k, values.data()) != 0) continue;
        const double largest = values.back();
        if (!(largest > 0.0) || !std::isfinite(largest)) continue;
        int taken = 0;
        while (taken < k && values[k - 1 - taken] >= 0.01 * largest) ++taken;
        if (taken > kMostDirections) continue;
        for (int t = k - taken; t < k; ++t) {
            std::vector<std::pair<int, double>> form;
            for (int p = 0; p < k; ++p)
                if (vectors[p * k + t] != 0.0) form.push_back({block[p], vectors[p * k + t]});
            for (int p = 0; p < k; ++p)
                for (int q = 0; q < k; ++q) a[p * k + q] -= values[t] * vectors[p * k + t] * vectors[q * k + t];
            f.squares.push_back({n + static_cast<int>(f.forms.size()), values[t]});
            f.forms.push_back(std::move(form));
            f.whole_forms.push_back(false);
            f.pair_forms.push_back(false);
        }
        for (int j : block) split[j] = true;
        // What the directions leave may be negligible everywhere in the
        // columns' ranges (a semidefinite split leaves eigenvalues of 1e-6 of
        // the largest): it stays in the objective's value, and the linear
        // programs leave it out (a semidefinite term: their bounds hold), so
        // no interior-point solve runs for it.
        const double left = taken < k ? std::max(std::fabs(values.front()), std::fabs(values[k - 1 - taken])) : 0.0;
        double reach = 0.0;
        for (int j : block) {
            // (in the search's units, as f's coefficients are)
            const double lo = s.column_lower[j] / units.column_factor(j), up = s.column_upper[j] / units.column_factor(j);
            reach += is_infinite(lo) || is_infinite(up) ? kInfinity : std::max(lo * lo, up * up);
        }
        const bool negligible = left * reach <= 1e-9 * largest;
        for (int p = 0; p < k; ++p)
            for (int q = p; q < k; ++q) {
                const double v = p == q ? a[p * k + p] : a[p * k + q] + a[q * k + p];
                if (v != 0.0)
                    (negligible ? f.left_out : coupled)
                        .emplace_back(std::min(block[p], block[q]), std::max(block[p], block[q]), v);
            }
    }
    for (const auto& term : f.coupled)
        if (!split[std::get<0>(term)]) coupled.push_back(term);
    f.coupled = std::move(coupled);
}

// Raises the shares d of the raisable columns as far in sum as the rest
// allows along the directions W (k x kw, orthonormal): max sum e over
// e >= 0 with W'(A - D - diag(e))W semidefinite, by the barrier method of
// most_share. d is left as it came where the rest is not definite along W
// at the start (shares are lowered by what makes it so first, and raised
// back only as far as the rest allows).
void raise_along(const std::vector<double>& a, int k, const std::vector<double>& w, int kw,
                 const std::vector<bool>& raisable, std::vector<double>& d) {
    std::vector<int> free;
    for (int i = 0; i < k; ++i)
        if (raisable[i]) free.push_back(i);
    const int m = static_cast<int>(free.size());
    if (m == 0 || k > kLargestBarrierShare + 100) return;
    double largest = 0.0;
    for (double v : a) largest = std::max(largest, std::fabs(v));
    std::vector<double> base(d), p(static_cast<size_t>(kw) * kw), wp(static_cast<size_t>(k) * kw),
        sinv(static_cast<size_t>(k) * k);
    // P = W'(A - diag(at))W, its inverse's image S = W P^-1 W', and log det P.
    auto factor = [&](const std::vector<double>& at, double& logdet) {
        std::vector<double> rest(a);
        for (int i = 0; i < k; ++i) rest[i * k + i] -= at[i];
        cblas_dgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, k, kw, k, 1.0, rest.data(), k, w.data(), kw, 0.0,
                    wp.data(), kw);
        cblas_dgemm(CblasRowMajor, CblasTrans, CblasNoTrans, kw, kw, k, 1.0, w.data(), kw, wp.data(), kw, 0.0,
                    p.data(), kw);
        if (LAPACKE_dpotrf(LAPACK_ROW_MAJOR, 'L', kw, p.data(), kw) != 0) return false;
        logdet = 0.0;
        for (int i = 0; i < kw; ++i) logdet += 2.0 * std::log(p[i * kw + i]);
        if (LAPACKE_dpotri(LAPACK_ROW_MAJOR, 'L', kw, p.data(), kw) != 0) return false;
        for (int i = 0; i < kw; ++i)
            for (int j = i + 1; j < kw; ++j) p[i * kw + j] = p[j * kw + i];
        cblas_dgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, k, kw, kw, 1.0, w.data(), kw, p.data(), kw, 0.0,
                    wp.data(), kw);
        cblas_dgemm(CblasRowMajor, CblasNoTrans, CblasTrans, k, k, kw, 1.0, wp.data(), kw, w.data(), kw, 0.0,
                    sinv.data(), k);
        return std::isfinite(logdet);
    };
    // A definite start: the raisable shares lowered until P is.
    double logdet = 0.0;
    std::vector<double> start(base);
    double lower = 1e-6 * largest;
    bool definite = false;
    for (int attempt = 0; attempt < 8 && !definite; ++attempt, lower *= 10.0) {
        start = base;
        for (int i : free) start[i] -= lower;
        definite = factor(start, logdet);
    }
    if (!definite) return;
    // e = start - base + raise: the barrier keeps e > (start - base), so the
    // variable is the raise above start.
    std::vector<double> e(k, 0.0);
    auto shares = [&](const std::vector<double>& raise) {
        std::vector<double> at(start);
        for (int i : free) at[i] += raise[i];
        return at;
    };
    const double tiny = 1e-9 * largest;
    for (int i : free) e[i] = tiny;
    if (!factor(shares(e), logdet)) return;
    double mu = 1e-2 * largest;
    auto factor_raise = [&](const std::vector<double>& raise, double& at_logdet) {
        return factor(shares(raise), at_logdet);
    };
    for (int phase = 0; phase < 40 && mu * (kw + m) > 1e-10 * largest; ++phase, mu *= 0.1)
        if (!barrier_phase(e, free, k, sinv, mu, 1e-10 * largest, logdet, factor_raise)) return;
    std::vector<double> raised = shares(e);
    double before = 0.0, after = 0.0;
    for (int i : free) before += d[i], after += raised[i];
    if (after > before) d = std::move(raised);
}

// The split a semidefinite relaxation chooses for a block of coupled
// columns: the shares of the diagonal and the multiples of its equality rows
// times their columns, (a'x - r) x_j, which vanish where the rows hold, that
// make the rest semidefinite with the bound of the split's relaxation
// highest. That relaxation bounds each integer column's share by its secants
// (exact at whole numbers) and a 0-1 column's by the column itself (of any
// sign); its best bound is the semidefinite relaxation's (Shor's, with the
// secants and the rows' products): min <A, X> + c'x over the rows, bounds,
// X_jj above the secants of x_j (= x_j for a 0-1 column) and
// [1 x'; x X] semidefinite, whose multipliers are the split. The largest
// share in sum (diagonal_share) knows nothing of the linear part, the rows
// or which columns the optimum moves: a dense positive definite matrix over
// whole numbers kept a root bound of -0.52 where 0.97 is optimal.
struct SdpChoice {
    std::vector<double> share;                // per column of the block
    std::vector<bool> binary;                 // a 0-1 column (its share of any sign)
    std::vector<Objective::RowSquare> terms;  // the rows' products, taken away again
    std::vector<double> rest;                 // the semidefinite rest, k x k
    double bound = 0.0;                       // the relaxation's, less the objective's constant
};

// Blocks and problems larger than these take the other splits (CSDP's steps
// grow with the square of the constraints times the matrix's order).
constexpr int kLargestSdpBlock = 300;
constexpr int kMostSdpConstraints = 2500;

bool sdp_split(const ModelStore& s, const std::vector<int>& block, const std::vector<double>& a,
               const std::vector<double>& linear, double seconds, const std::function<bool()>& stop,
               SdpChoice& out) {
    const int k = static_cast<int>(block.size());
    if (k > kLargestSdpBlock) return false;
    const int n = s.columns();
    std::vector<int> at(n, -1);
    for (int p = 0; p < k; ++p) at[block[p]] = p;
    double scale = 0.0;
    for (double v : a) scale = std::max(scale, std::fabs(v));
    for (int j : block) scale = std::max(scale, std::fabs(linear[j]));
    if (!(scale > 0.0) || !std::isfinite(scale)) return false;
    // The columns' ranges as the search takes them.
    std::vector<double> lo(k), up(k);
    std::vector<char> kind(k, 'C');  // 'B' 0-1, 'S' integer with secants, 'I' wider, 'C' continuous
    for (int p = 0; p < k; ++p) {
        const int j = block[p];
        lo[p] = s.column_lower[j], up[p] = s.column_upper[j];
        if (s.column_types[j] == 'C') continue;
        if (s.column_types[j] == 'B') lo[p] = std::max(lo[p], 0.0), up[p] = std::min(up[p], 1.0);
        if (!is_infinite(lo[p])) lo[p] = std::ceil(lo[p] - 1e-9);
        if (!is_infinite(up[p])) up[p] = std::floor(up[p] + 1e-9);
        if (lo[p] == 0.0 && up[p] == 1.0) kind[p] = 'B';
        else if (!is_infinite(lo[p]) && !is_infinite(up[p]) && up[p] > lo[p] && up[p] - lo[p] <= kSecantsAtStart)
            kind[p] = 'S';
        else kind[p] = 'I';
    }
    // The rows within the block, each divided by its largest coefficient.
    struct Row {
        std::vector<std::pair<int, double>> terms;  // (block position, coefficient)
        double lower = 0.0, upper = 0.0;
    };
    std::vector<Row> rows(s.rows());
    std::vector<bool> outside(s.rows(), false);
    for (int j = 0; j < n; ++j)
        for (int e = s.column_starts[j]; e < s.column_starts[j + 1]; ++e) {
            if (s.coefficients[e] == 0.0) continue;
            const int i = s.row_indices[e];
            if (at[j] < 0) outside[i] = true;
            else rows[i].terms.push_back({at[j], s.coefficients[e]});
        }
    std::vector<Row> kept;
    for (int i = 0; i < s.rows(); ++i) {
        if (outside[i] || rows[i].terms.empty()) continue;
        double largest = 0.0;
        for (const auto& [p, v] : rows[i].terms) largest = std::max(largest, std::fabs(v));
        Row r;
        for (const auto& [p, v] : rows[i].terms) r.terms.push_back({p, v / largest});
        r.lower = is_infinite(s.row_lower[i]) ? -kInfinity : s.row_lower[i] / largest;
        r.upper = is_infinite(s.row_upper[i]) ? kInfinity : s.row_upper[i] / largest;
        kept.push_back(std::move(r));
    }
    // (without an equality row within the block, or over 0-1 columns alone,
    // the split with the largest share searched as fast or faster: dense 0-1
    // models of rank 3 and 5 with a cardinality row took 3 and 91 steps
    // with it, 11 and 509 with this one)
    if (std::none_of(kept.begin(), kept.end(), [](const Row& r) { return r.lower == r.upper; }) ||
        std::find(kind.begin(), kind.end(), 'S') == kind.end())
        return false;
    // A fixed column is an equality row of its own.
    for (int p = 0; p < k; ++p)
        if (!is_infinite(lo[p]) && lo[p] == up[p]) kept.push_back({{{p, 1.0}}, lo[p], lo[p]}), kind[p] = 'F';
    // The problem in the moment matrix Y = [1 x'; x X], index 0 its corner.
    DualSdp sdp;
    auto entry = [](DualSdp::Entries& e, int i, int j, double v) {
        if (v != 0.0) e[{std::min(i, j), std::max(i, j)}] += v;
    };
    DualSdp::Entries objective;
    for (int p = 0; p < k; ++p) {
        entry(objective, 0, p + 1, 0.5 * linear[block[p]] / scale);
        for (int q = p; q < k; ++q) entry(objective, p + 1, q + 1, a[p * k + q] / scale);
    }
    auto constraint = [&](double b, bool nonnegative) {
        sdp.m.emplace_back();
        sdp.b.push_back(b);
        sdp.nonnegative.push_back(nonnegative);
        return &sdp.m.back();
    };
    entry(*constraint(1.0, false), 0, 0, 1.0);  // Y_00 = 1: its multiplier is the bound
    std::vector<int> share_of(1, -1);  // per multiplier: the column whose share it is, or -1
    for (int p = 0; p < k; ++p) {
        if (kind[p] == 'B') {
            auto* m = constraint(0.0, false);  // X_pp = x_p
            entry(*m, p + 1, p + 1, 1.0), entry(*m, 0, p + 1, -0.5);
            share_of.push_back(p);
        } else if (kind[p] == 'S') {
            for (double v = lo[p]; v < up[p]; v += 1.0) {  // X_pp >= (2v + 1) x_p - v (v + 1)
                auto* m = constraint(0.0, true);
                entry(*m, p + 1, p + 1, 1.0), entry(*m, 0, p + 1, -0.5 * (2 * v + 1)), entry(*m, 0, 0, v * (v + 1));
                share_of.push_back(p);
            }
        }
        if (kind[p] != 'B' && kind[p] != 'F') {
            if (!is_infinite(lo[p])) entry(*constraint(lo[p], true), 0, p + 1, 0.5), share_of.push_back(-1);
            if (!is_infinite(up[p])) entry(*constraint(-up[p], true), 0, p + 1, -0.5), share_of.push_back(-1);
        }
    }
    for (const Row& row : kept) {
        if (row.lower == row.upper) continue;  // (held by the moment matrix itself: below)
        for (int side : {1, -1}) {
            const double rhs = side > 0 ? row.lower : -row.upper;
            if (is_infinite(rhs)) continue;
            auto* m = constraint(rhs, true);
            for (const auto& [p, v] : row.terms) entry(*m, 0, p + 1, 0.5 * side * v);
            share_of.push_back(-1);
        }
    }
    // The equality rows taken out: x = x0 + T z over the columns left free
    // (each row's pivot substituted as it is chosen, so sparse rows stay
    // sparse), and the problem over the moment matrix of (1, z), L'ML for
    // each M with L = [1 0; x0 T]. Rows held through Y's entries left the
    // interior-point method no strictly feasible point: it stalled, its
    // multipliers drifting without bound.
    std::vector<std::map<int, double>> expression(k);  // a pivot's: over free positions, -1 the constant
    std::vector<bool> pivot(k, false);
    for (const Row& row : kept) {
        if (row.lower != row.upper) continue;
        std::map<int, double> terms;
        double rhs = row.lower;
        for (const auto& [p, v] : row.terms) {
            if (!pivot[p]) {
                terms[p] += v;
                continue;
            }
            for (const auto& [q, w] : expression[p]) {
                if (q < 0) rhs -= v * w;
                else terms[q] += v * w;
            }
        }
        int chosen = -1;
        double most = 0.0;
        for (const auto& [q, v] : terms)
            if (std::fabs(v) > most) most = std::fabs(v), chosen = q;
        if (most <= 1e-9) {
            if (std::fabs(rhs) > 1e-9 * (1.0 + std::fabs(row.lower))) return false;  // (inconsistent rows)
            continue;
        }
        std::map<int, double> e;
        const double c = terms[chosen];
        e[-1] = rhs / c;
        for (const auto& [q, v] : terms)
            if (q != chosen && v != 0.0) e[q] = -v / c;
        for (int p = 0; p < k; ++p) {
            if (!pivot[p]) continue;
            auto it = expression[p].find(chosen);
            if (it == expression[p].end()) continue;
            const double w = it->second;
            expression[p].erase(it);
            for (const auto& [q, v] : e) expression[p][q] += w * v;
        }
        pivot[chosen] = true;
        expression[chosen] = std::move(e);
    }
    std::vector<int> free_at(k, -1);
    int order = 1;
    for (int p = 0; p < k; ++p)
        if (!pivot[p]) free_at[p] = order++;
    sdp.order = order;
    std::vector<std::vector<std::pair<int, double>>> rows_of_l(k + 1);  // L's rows
    rows_of_l[0] = {{0, 1.0}};
    for (int p = 0; p < k; ++p) {
        if (!pivot[p]) {
            rows_of_l[p + 1] = {{free_at[p], 1.0}};
            continue;
        }
        for (const auto& [q, v] : expression[p])
            if (v != 0.0) rows_of_l[p + 1].push_back({q < 0 ? 0 : free_at[q], v});
    }
    auto transformed = [&](const DualSdp::Entries& m) {
        DualSdp::Entries out;
        for (const auto& [ij, v] : m) {
            const bool diagonal = ij.first == ij.second;
            for (const auto& [i, vi] : rows_of_l[ij.first])
                for (const auto& [j, vj] : rows_of_l[ij.second]) {
                    // (an entry off the diagonal stands for both of its places)
                    const double w = diagonal ? (i == j ? 1.0 : 0.5) : (i == j ? 2.0 : 1.0);
                    entry(out, i, j, w * v * vi * vj);
                }
        }
        for (auto it = out.begin(); it != out.end();)
            it = std::fabs(it->second) <= 1e-13 ? out.erase(it) : std::next(it);
        return out;
    };
    sdp.c = transformed(objective);
    // Constraints that became the same (the 0-1 conditions of x and 1 - x)
    // or empty are dropped: CSDP needs them independent.
    {
        DualSdp kept_sdp;
        kept_sdp.order = sdp.order;
        kept_sdp.c = std::move(sdp.c);
        std::vector<int> kept_share;
        std::map<std::pair<std::vector<std::tuple<int, int, long long>>, long long>, int> seen;
        for (size_t t = 0; t < sdp.m.size(); ++t) {
            DualSdp::Entries m = transformed(sdp.m[t]);
            if (m.empty()) {
                if (sdp.nonnegative[t] ? sdp.b[t] > 1e-9 : std::fabs(sdp.b[t]) > 1e-9) return false;
                continue;
            }
            double size = 0.0;
            for (const auto& [ij, v] : m) size = std::max(size, std::fabs(v));
            std::vector<std::tuple<int, int, long long>> key;
            for (const auto& [ij, v] : m) key.emplace_back(ij.first, ij.second, std::llround(v / size * 1e9));
            const auto signature = std::make_pair(std::move(key), std::llround(sdp.b[t] / size * 1e9));
            if (!sdp.nonnegative[t] && !seen.emplace(signature, static_cast<int>(t)).second) continue;
            kept_sdp.m.push_back(std::move(m));
            kept_sdp.b.push_back(sdp.b[t]);
            kept_sdp.nonnegative.push_back(sdp.nonnegative[t]);
            kept_share.push_back(share_of[t]);
        }
        sdp = std::move(kept_sdp);
        share_of = std::move(kept_share);
    }
    if (static_cast<int>(sdp.m.size()) > kMostSdpConstraints) return false;
    std::vector<double> y;
    double value = 0.0;
    if (!solve_dual_sdp(sdp, seconds, stop, y, value)) return false;
    out.share.assign(k, 0.0);
    out.binary.assign(k, false);
    out.terms.clear();
    for (size_t t = 1; t < y.size(); ++t)
        if (share_of[t] >= 0) out.share[share_of[t]] += scale * (sdp.nonnegative[t] ? std::max(0.0, y[t]) : y[t]);
    for (int p = 0; p < k; ++p) out.binary[p] = kind[p] == 'B';
    // The rows' products CSDP chose are far from unique (a multiple of a
    // row's square changes nothing where the row holds, and the interior
    // point drifts along it: multipliers of 6e4 beside coefficients of 3),
    // so only the shares are kept. The rest A - D is semidefinite along the
    // directions W the equality rows leave (E'x = 0); products of the rows
    // and columns, sym(E G'), then take away its part in the rows' span and
    // across it: the rest becomes W W'(A - D) W W'.
    double largest = 0.0;
    for (double v : a) largest = std::max(largest, std::fabs(v));
    std::vector<int> equalities;
    for (size_t r = 0; r < kept.size(); ++r)
        if (kept[r].lower == kept[r].upper) equalities.push_back(static_cast<int>(r));
    const int m = static_cast<int>(equalities.size());
    int rank = 0;
    std::vector<double> e, q;  // E's factors (k x m), Q (k x k): the span's basis, then W
    std::vector<lapack_int> order_of(std::max(m, 1), 0);
    if (m > 0) {
        e.assign(static_cast<size_t>(k) * m, 0.0);
        for (int r = 0; r < m; ++r)
            for (const auto& [p, v] : kept[equalities[r]].terms) e[static_cast<size_t>(p) * m + r] += v;
        std::vector<double> tau(std::min(k, m));
        if (LAPACKE_dgeqp3(LAPACK_ROW_MAJOR, k, m, e.data(), m, order_of.data(), tau.data()) != 0) return false;
        while (rank < std::min(k, m) && std::fabs(e[static_cast<size_t>(rank) * m + rank]) > 1e-9 * std::fabs(e[0]))
            ++rank;
        if (rank == 0) return false;
        q.assign(static_cast<size_t>(k) * k, 0.0);
        for (int p = 0; p < k; ++p)
            for (int r = 0; r < rank; ++r) q[static_cast<size_t>(p) * k + r] = e[static_cast<size_t>(p) * m + r];
        if (LAPACKE_dorgqr(LAPACK_ROW_MAJOR, k, k, rank, q.data(), k, tau.data()) != 0) return false;
    }
    const int kw = k - rank;
    std::vector<double> w(static_cast<size_t>(k) * kw, 0.0);  // W, k x kw
    for (int p = 0; p < k; ++p)
        for (int t = 0; t < kw; ++t)
            w[static_cast<size_t>(p) * kw + t] = m > 0 ? q[static_cast<size_t>(p) * k + rank + t] : (p == t ? 1.0 : 0.0);
    // The shares raised as far as the rest allows along W: the split's
    // relaxation only gains (a share's secants lie above its square), and
    // what CSDP's interior point left in the rest (small eigenvalues on
    // every direction of every triple of a coupled model) goes to the
    // secants, which the linear programs hold exactly.
    std::vector<bool> raisable(k);
    for (int p = 0; p < k; ++p) raisable[p] = kind[p] == 'B' || kind[p] == 'S';
    if (kw > 0) raise_along(a, k, w, kw, raisable, out.share);
    // (an integer column's share is bounded by secants only where positive)
    for (int p = 0; p < k; ++p)
        if (kind[p] != 'B') out.share[p] = std::max(0.0, out.share[p]);
    std::vector<double> g;  // rank x k: the products' weights, row by row of the chosen rows
    std::vector<int> chosen;
    if (m > 0) {
        std::vector<double> rest(a), product(static_cast<size_t>(k) * k), inner(static_cast<size_t>(k) * k);
        for (int p = 0; p < k; ++p) rest[p * k + p] -= out.share[p];
        cblas_dgemm(CblasRowMajor, CblasNoTrans, CblasNoTrans, k, k, k, 1.0, rest.data(), k, q.data(), k, 0.0,
                    product.data(), k);
        cblas_dgemm(CblasRowMajor, CblasTrans, CblasNoTrans, k, k, k, 1.0, q.data(), k, product.data(), k, 0.0,
                    inner.data(), k);
        // B = -S Qe' - 2 X W' (rank x k), S and X the span's blocks of Q' (A - D) Q
        std::vector<double> b(static_cast<size_t>(rank) * k, 0.0);
        for (int r = 0; r < rank; ++r)
            for (int p = 0; p < k; ++p) {
                double v = 0.0;
                for (int t = 0; t < rank; ++t)
                    v -= inner[static_cast<size_t>(r) * k + t] * q[static_cast<size_t>(p) * k + t];
                for (int t = rank; t < k; ++t)
                    v -= 2.0 * inner[static_cast<size_t>(r) * k + t] * q[static_cast<size_t>(p) * k + t];
                b[static_cast<size_t>(r) * k + p] = v;
            }
        // Qe = E_chosen R^-1: G = R^-1 B
        std::vector<double> upper(static_cast<size_t>(rank) * rank, 0.0);
        for (int r = 0; r < rank; ++r)
            for (int t = r; t < rank; ++t) upper[static_cast<size_t>(r) * rank + t] = e[static_cast<size_t>(r) * m + t];
        if (LAPACKE_dtrtrs(LAPACK_ROW_MAJOR, 'U', 'N', 'N', rank, k, upper.data(), rank, b.data(), k) != 0)
            return false;
        g = std::move(b);
        for (int r = 0; r < rank; ++r) chosen.push_back(equalities[order_of[r] - 1]);
    }
    // The rest: A less the shares plus the products' symmetric parts.
    auto rest_of = [&](std::vector<double>& rest) {
        rest = a;
        for (int p = 0; p < k; ++p) rest[p * k + p] -= out.share[p];
        for (size_t r = 0; r < chosen.size(); ++r)
            for (const auto& [p, v] : kept[chosen[r]].terms)
                for (int j = 0; j < k; ++j) {
                    const double w = 0.5 * g[r * k + j] * v;
                    rest[p * k + j] += w;
                    rest[j * k + p] += w;
                }
    };
    // The rest semidefinite to rounding (its span of the rows is exactly
    // zero, and what the directions leave of it is left out where it is too
    // small to matter: see split_directions).
    const double rounding = 1e-13 * k * largest;
    std::vector<double> eigenvalues(k);
    for (int attempt = 0;; ++attempt) {
        rest_of(out.rest);
        std::vector<double> eigen(out.rest);
        if (LAPACKE_dsyev(LAPACK_ROW_MAJOR, 'N', 'L', k, eigen.data(), k, eigenvalues.data()) != 0) return false;
        if (!std::isfinite(eigenvalues.front())) return false;
        if (eigenvalues.front() >= -rounding) break;
        if (attempt == 3) return false;
        // (each share that can fall is lowered by what brings the least
        // eigenvalue to 0)
        const double lower = 2.0 * (rounding - eigenvalues.front());
        for (int p = 0; p < k; ++p)
            if (kind[p] == 'B') out.share[p] -= lower;
            else out.share[p] = std::max(0.0, out.share[p] - lower);
    }
    // Taken only where the rest is a few directions and what they leave is
    // too small to matter (see split_directions): the linear programs then
    // hold the split's relaxation exactly. A rest of many directions, cut
    // by tangents, converged so slowly at the nodes that the split with the
    // largest share in sum searched faster (dense integer and 0-1 models
    // alike), and that one is taken then.
    const double top = eigenvalues.back();
    int taken = 0;
    while (taken < k && eigenvalues[k - 1 - taken] >= 0.01 * top) ++taken;
    double reach = 0.0;
    for (int p = 0; p < k; ++p)
        reach += is_infinite(lo[p]) || is_infinite(up[p]) ? kInfinity : std::max(lo[p] * lo[p], up[p] * up[p]);
    const double left = taken < k ? std::max(std::fabs(eigenvalues.front()), std::fabs(eigenvalues[k - 1 - taken])) : 0.0;
    if (!(top > 0.0) || taken > kMostDirections || left * reach > 1e-9 * top) return false;
    for (size_t r = 0; r < chosen.size(); ++r)
        for (int j = 0; j < k; ++j) {
            if (g[r * k + j] == 0.0) continue;
            Objective::RowSquare t;
            for (const auto& [p, v] : kept[chosen[r]].terms) t.row.push_back({block[p], v});
            t.rhs = kept[chosen[r]].lower;
            t.weight = g[r * k + j];
            t.column = block[j];
            out.terms.push_back(std::move(t));
        }
    out.bound = scale * value;
    return true;
}

// Sums of integer columns squared beside other terms ((sum U - T)^2 over
// coupled triples): a set of three or more integer columns every pair of
// which has a product coefficient of one size 2c, with the signs s_p s_q of
// a form s'x (s = +-1), is c (s'x)^2 plus a rest. Where the rest stays
// semidefinite and falls apart into smaller blocks without the sum's
// products (each triple), the form is taken out: it takes whole values, so
// its secants are exact at integer points, and each smaller block is split
// on its own. As one block of 300 columns the semidefinite split took 6-15 s
// and was refused (17-20 directions left), and the largest share in sum left
// the root bound at 195.25 where 260.25 is optimal. Taken from the quadratic
// part (the model's coefficients), added to f as a form's square.
void peel_whole_sums(const ModelStore& s, std::map<std::pair<int, int>, double>& quadratic, Objective& f) {
    const int n = s.columns();
    auto integer = [&](int j) { return s.column_types[j] != 'C'; };
    auto sign_of = [&](double v) { return s.sense * v > 0.0 ? 1 : -1; };
    std::map<double, std::vector<std::pair<int, int>>> by_size;  // |coefficient| -> products
    for (const auto& [pair, c] : quadratic)
        if (pair.first != pair.second && c != 0.0 && integer(pair.first) && integer(pair.second))
            by_size[std::fabs(c)].push_back(pair);
    auto blocks_of = [&](std::vector<int>& root) {  // per column, its block's root
        Unions joined(n);
        for (const auto& [pair, v] : quadratic)
            if (pair.first != pair.second && v != 0.0) joined.join(pair.first, pair.second);
        root.resize(n);
        for (int j = 0; j < n; ++j) root[j] = joined.root(j);
    };
    // (each attempt costs a pass over the products: a dense matrix of few
    // distinct coefficients has many sets of equal ones, none a sum's)
    constexpr size_t kMostProducts = 200000;
    constexpr int kMostAttempts = 64;
    if (quadratic.size() > kMostProducts) return;
    int attempts = 0;
    for (const auto& [size, pairs] : by_size) {
        if (pairs.size() < 3) continue;
        auto at_size = [&](int i, int j) {
            const auto it = quadratic.find({std::min(i, j), std::max(i, j)});
            return it != quadratic.end() && std::fabs(it->second) == size ? it : quadratic.end();
        };
        std::map<int, std::vector<int>> mates;
        for (const auto& [i, j] : pairs)
            if (at_size(i, j) != quadratic.end()) mates[i].push_back(j), mates[j].push_back(i);
        // Greedily from the column with the most such products: its mates
        // (most products first) that pair with every one taken at that size,
        // with the signs of one form.
        std::vector<std::pair<int, int>> order;
        for (const auto& [j, list] : mates) order.push_back({-static_cast<int>(list.size()), j});
        std::sort(order.begin(), order.end());
        std::vector<bool> used(n, false);
        for (const auto& [minus, first] : order) {
            if (used[first] || -minus < 2) continue;
            std::vector<int> candidates = mates[first];
            std::sort(candidates.begin(), candidates.end(), [&](int i, int j) {
                return mates[i].size() != mates[j].size() ? mates[i].size() > mates[j].size() : i < j;
            });
            std::vector<int> group{first};
            std::vector<int> sign{1};
            for (int j : candidates) {
                if (used[j]) continue;
                int sj = 0;
                bool fits = true;
                for (size_t p = 0; p < group.size() && fits; ++p) {
                    const auto it = at_size(group[p], j);
                    fits = it != quadratic.end();
                    if (!fits) break;
                    const int implied = sign[p] * sign_of(it->second);
                    fits = sj == 0 || sj == implied;
                    sj = implied;
                }
                if (fits) group.push_back(j), sign.push_back(sj);
            }
            const size_t m = group.size();
            if (m < 3) continue;
            if (++attempts > kMostAttempts) return;
            for (int j : group) used[j] = true;
            const double c = 0.5 * size;
            std::vector<int> before;
            blocks_of(before);
            std::vector<int> block;
            for (int j = 0; j < n; ++j)
                if (before[j] == before[first]) block.push_back(j);
            const int k = static_cast<int>(block.size());
            if (k > kLargestRaised) continue;
            // The block without the sum's products falls apart.
            std::map<std::pair<int, int>, double> taken;
            for (size_t p = 0; p < m; ++p)
                for (size_t q = p + 1; q < m; ++q) {
                    const std::pair<int, int> pq{std::min(group[p], group[q]), std::max(group[p], group[q])};
                    taken[pq] = quadratic[pq];
                    quadratic.erase(pq);
                }
            std::vector<int> after;
            blocks_of(after);
            bool apart = false;
            for (int j : block) apart = apart || after[j] != after[first];
            std::vector<int> at(n, -1);
            for (int p = 0; p < k; ++p) at[block[p]] = p;
            std::vector<double> rest(static_cast<size_t>(k) * k, 0.0);
            double largest = 0.0;
            for (const auto* terms : {&quadratic, &taken})
                for (const auto& [pair, v] : *terms) {
                    const int p = at[pair.first], q = at[pair.second];
                    if (p < 0 || q < 0) continue;
                    const double w = s.sense * v;
                    largest = std::max(largest, std::fabs(w));
                    if (p == q) rest[p * k + p] += w;
                    else rest[p * k + q] += 0.5 * w, rest[q * k + p] += 0.5 * w;
                }
            for (size_t p = 0; p < m; ++p)
                for (size_t q = 0; q < m; ++q) rest[at[group[p]] * k + at[group[q]]] -= c * sign[p] * sign[q];
            std::vector<double> eigenvalues(k);
            if (!apart || LAPACKE_dsyev(LAPACK_ROW_MAJOR, 'N', 'L', k, rest.data(), k, eigenvalues.data()) != 0 ||
                !std::isfinite(eigenvalues.front()) || eigenvalues.front() < -1e-12 * k * largest) {
                for (const auto& [pq, v] : taken) quadratic[pq] = v;
                continue;
            }
            std::vector<std::pair<int, double>> form;
            for (size_t p = 0; p < m; ++p) {
                const int j = group[p];
                form.push_back({j, static_cast<double>(sign[p])});
                double& own = quadratic[{j, j}];
                own -= s.sense * c;
                if (std::fabs(own) <= 1e-15 * largest) quadratic.erase({j, j});
            }
            f.squares.push_back({n + static_cast<int>(f.forms.size()), c});
            f.forms.push_back(std::move(form));
            f.whole_forms.push_back(true);
            f.pair_forms.push_back(false);
        }
    }
}

// Blocks of up to this many columns are tried for a separable split by
// their rows' products (separable_by_rows).
constexpr int kLargestSeparable = 8;

// A small block of integer columns, with equality rows within it whose
// products make its matrix diagonal: A = D - sym(E G') with D >= 0 (E the
// rows' coefficients, G the products' weights, solved by least squares), so
// that x'Ax is x'Dx, each column's share with its secants exact at whole
// numbers, less sum (e_r'x) (g_r'x), terms that vanish where the rows hold. A
// triple's A (U - V)^2 + B (V - W)^2 under U + V + W = 4 is (2A - B) U^2 +
// 2 (A + B) V^2 + (2B - A) W^2 there: its pairs' secants let U = V = W =
// 4/3 cost nothing where every whole triple costs A or B. The shares and the
// rows' terms in out as sdp_split gives them, with what rounding leaves of
// the rest; false where no such split is found.
bool separable_by_rows(const ModelStore& s, const std::vector<int>& block, const std::vector<double>& a,
                       const std::vector<int>& row_entries, SdpChoice& out) {
    const int k = static_cast<int>(block.size());
    if (k < 3 || k > kLargestSeparable) return false;
    std::vector<bool> binary(k, false);
    for (int p = 0; p < k; ++p) {
        const int j = block[p];
        if (s.column_types[j] == 'C') return false;
        const double lo = std::ceil(s.column_lower[j] - 1e-9), up = std::floor(s.column_upper[j] + 1e-9);
        binary[p] = s.column_types[j] == 'B' || (lo == 0.0 && up == 1.0);
    }
    // The equality rows within the block (all their entries the block's:
    // row_entries counts each row's), each divided by its largest coefficient.
    std::map<int, std::vector<std::pair<int, double>>> terms;
    for (int p = 0; p < k; ++p)
        for (int e = s.column_starts[block[p]]; e < s.column_starts[block[p] + 1]; ++e)
            if (s.coefficients[e] != 0.0) terms[s.row_indices[e]].push_back({p, s.coefficients[e]});
    struct Row {
        std::vector<std::pair<int, double>> terms;
        double rhs = 0.0;
    };
    std::vector<Row> rows;
    for (const auto& [i, row_terms] : terms) {
        if (static_cast<int>(row_terms.size()) != row_entries[i] || s.row_lower[i] != s.row_upper[i] ||
            is_infinite(s.row_lower[i]))
            continue;
        double largest = 0.0;
        for (const auto& [p, v] : row_terms) largest = std::max(largest, std::fabs(v));
        Row r;
        for (const auto& [p, v] : row_terms) r.terms.push_back({p, v / largest});
        r.rhs = s.row_lower[i] / largest;
        rows.push_back(std::move(r));
    }
    const int m = static_cast<int>(rows.size());
    if (m == 0) return false;
    double largest = 0.0;
    for (double v : a) largest = std::max(largest, std::fabs(v));
    if (!(largest > 0.0) || !std::isfinite(largest)) return false;
    // Off the diagonal: a_pq + (e_rp g_rq + e_rq g_rp) / 2 = 0 over the rows r.
    std::vector<std::vector<double>> e(m, std::vector<double>(k, 0.0));
    for (int r = 0; r < m; ++r)
        for (const auto& [p, v] : rows[r].terms) e[r][p] += v;
    const int equations = k * (k - 1) / 2, unknowns = m * k;
    std::vector<double> system(static_cast<size_t>(equations) * unknowns, 0.0);
    std::vector<double> rhs(std::max(equations, unknowns), 0.0);
    int row = 0;
    for (int p = 0; p < k; ++p)
        for (int q = p + 1; q < k; ++q, ++row) {
            for (int r = 0; r < m; ++r) {
                system[static_cast<size_t>(row) * unknowns + r * k + q] += 0.5 * e[r][p];
                system[static_cast<size_t>(row) * unknowns + r * k + p] += 0.5 * e[r][q];
            }
            rhs[row] = -a[p * k + q];
        }
    std::vector<double> singular(std::min(equations, unknowns));
    lapack_int rank = 0;
    if (LAPACKE_dgelsd(LAPACK_ROW_MAJOR, equations, unknowns, 1, system.data(), unknowns, rhs.data(), 1,
                       singular.data(), 1e-12, &rank) != 0)
        return false;
    std::vector<double> g(rhs.begin(), rhs.begin() + unknowns);
    for (double v : g)
        if (!std::isfinite(v)) return false;
    // The rest A - D + sym(E G'), its diagonal 0 by the shares' choice: what
    // is left off it is rounding, or the split does not exist.
    out.share.assign(k, 0.0);
    out.binary = binary;
    out.rest = a;
    for (int r = 0; r < m; ++r)
        for (int p = 0; p < k; ++p)
            for (int q = 0; q < k; ++q) out.rest[p * k + q] += 0.5 * (e[r][p] * g[r * k + q] + e[r][q] * g[r * k + p]);
    for (int p = 0; p < k; ++p) {
        out.share[p] = out.rest[p * k + p];
        out.rest[p * k + p] = 0.0;
        if (!binary[p] && out.share[p] < 0.0) {
            if (out.share[p] < -1e-12 * largest) return false;
            out.share[p] = 0.0;
        }
    }
    for (double v : out.rest)
        if (std::fabs(v) > 1e-12 * largest) return false;
    out.terms.clear();
    for (int r = 0; r < m; ++r)
        for (int j = 0; j < k; ++j) {
            if (g[r * k + j] == 0.0) continue;
            Objective::RowSquare t;
            for (const auto& [p, v] : rows[r].terms) t.row.push_back({block[p], v});
            t.rhs = rows[r].rhs;
            t.weight = g[r * k + j];
            t.column = block[j];
            out.terms.push_back(std::move(t));
        }
    return true;
}

// The objective's quadratic part as squares and coupled terms. A column
// whose square stands alone is a square; each block of columns linked by
// products gives the diagonal share its rest allows (diagonal_share) to
// squares of their own, whose integer secants are exact at whole numbers,
// and keeps the semidefinite rest as coupled terms, cut by tangents. A
// block such as sum (x_k - t)^2 + c (sum x_k)^2 splits into its squares and
// c (sum x_k)^2, whose tangent at the rows' sum is exact: its bound closes
// at the root. A block of integer columns whose matrix is c (w'x)^2 with
// whole w (a sum of integer columns taken away from a target, squared) is
// the square of its form w'x, which takes whole values only: its secants
// bound the relaxation by the nearest whole values of the form. Any other
// block whose matrix is c (w'x)^2 is the square of its form too, cut by
// tangents (a kink's 0-1 form beside (X1 - X2 + s)^2 left the interior-point
// method a block of columns in millions, which it seldom solved).
Objective split_objective(const ModelStore& s, const Units& units, double sdp_seconds,
                          const std::function<bool()>& stop) {
    const int n = s.columns();
    // The objective over the search's columns (x_j = column[j] x'_j).
    RowAnalysis parts = s.instructions->parts(-1);
    for (auto& [j, c] : parts.linear) c *= units.column_factor(j);
    for (auto& [pair, c] : parts.quadratic) c *= units.column_factor(pair.first) * units.column_factor(pair.second);
    Objective f;
    f.columns = n;
    f.constant = s.sense * parts.constant;
    f.linear.assign(n, 0.0);
    for (const auto& [j, c] : parts.linear) f.linear[j] += s.sense * c;
    peel_whole_sums(s, parts.quadratic, f);
    // Blocks of coupled columns (union-find over the products).
    Unions unions(n);
    auto root = [&](int j) { return unions.root(j); };
    std::vector<bool> coupled(n, false);
    for (const auto& [pair, c] : parts.quadratic)
        if (pair.first != pair.second && c != 0.0) {
            coupled[pair.first] = coupled[pair.second] = true;
            unions.join(pair.first, pair.second);
        }
    std::vector<double> diagonal(n, 0.0);
    for (const auto& [pair, c] : parts.quadratic)
        if (pair.first == pair.second) diagonal[pair.first] += s.sense * c;
    std::vector<double> share(n, 0.0);
    std::vector<bool> in_form(n, false);  // the block is a form's square
    std::vector<std::vector<int>> blocks(n);
    for (int j = 0; j < n; ++j)
        if (coupled[j]) blocks[root(j)].push_back(j);
    constexpr size_t kLargestBlock = 2000;  // a dense eigenvalue problem of its size
    // The equality rows, each divided by its largest coefficient.
    std::vector<std::vector<std::pair<int, double>>> equalities(s.rows());
    for (int j = 0; j < n; ++j)
        for (int k = s.column_starts[j]; k < s.column_starts[j + 1]; ++k)
            if (const int i = s.row_indices[k]; s.row_lower[i] == s.row_upper[i] && !is_infinite(s.row_lower[i]) &&
                                                s.coefficients[k] != 0.0)
                equalities[i].push_back({j, s.coefficients[k] * units.column_factor(j)});
    std::vector<int> row_entries(s.rows(), 0);  // each row's nonzero entries
    for (size_t e = 0; e < s.coefficients.size(); ++e)
        if (s.coefficients[e] != 0.0) ++row_entries[s.row_indices[e]];
    std::vector<bool> dense(n, false);  // the block's coupled terms are its matrix less the share, in full
    // Equality rows within a block: b (a'x - r)^2, zero on them, added to
    // its matrix (raised) and taken away again (added).
    auto raise_by_rows = [&](const std::vector<double>& a, int k, const std::vector<int>& at,
                             std::vector<double>& raised, std::vector<Objective::RowSquare>& added) {
        double largest = 0.0;
        if (k <= kLargestRaised) {
            std::vector<double> eigen(a), eigenvalues(k);
            if (LAPACKE_dsyev(LAPACK_ROW_MAJOR, 'N', 'L', k, eigen.data(), k, eigenvalues.data()) == 0)
                largest = eigenvalues.back();
        }
        for (int i = 0; i < s.rows() && k <= kLargestRaised && std::isfinite(largest) && largest > 0.0; ++i) {
            const auto& row = equalities[i];
            if (row.empty() || !std::all_of(row.begin(), row.end(), [&](const auto& t) { return at[t.first] >= 0; }))
                continue;
            double scale = 0.0, norm = 0.0;
            for (const auto& [j, v] : row) scale = std::max(scale, std::fabs(v));
            Objective::RowSquare t;
            for (const auto& [j, v] : row) t.row.push_back({j, v / scale}), norm += (v / scale) * (v / scale);
            t.rhs = s.row_lower[i] / scale;
            t.weight = 2.0 * largest / norm;
            for (const auto& [i1, v1] : t.row)
                for (const auto& [j1, v2] : t.row) raised[at[i1] * k + at[j1]] += t.weight * v1 * v2;
            added.push_back(std::move(t));
        }
    };
    // The rows' share e is taken where it is larger in sum than the share d
    // of the matrix alone.
    auto raises = [](const std::vector<double>& d, const std::vector<double>& e) {
        double before = 0.0, after = 0.0;
        for (size_t p = 0; p < d.size(); ++p) before += d[p], after += e[p];
        return after > 1.01 * before;
    };
    for (const std::vector<int>& block : blocks) {
        if (block.size() < 2 || block.size() > kLargestBlock) continue;
        const int k = static_cast<int>(block.size());
        std::vector<int> at(n, -1);
        for (int p = 0; p < k; ++p) at[block[p]] = p;
        std::vector<double> a(static_cast<size_t>(k) * k, 0.0);
        for (const auto& [pair, c] : parts.quadratic) {
            const int p = at[pair.first], q = at[pair.second];
            if (p < 0 || q < 0) continue;
            if (p == q) a[p * k + p] += s.sense * c;
            else a[p * k + q] += 0.5 * s.sense * c, a[q * k + p] += 0.5 * s.sense * c;
        }
        const bool integer = std::all_of(block.begin(), block.end(), [&](int j) { return s.column_types[j] != 'C'; });
        double c = 0.0;
        bool whole = false;
        const std::vector<double> w = rank_one(a, k, integer, c, whole);
        if (!w.empty()) {
            std::vector<std::pair<int, double>> form;
            for (int p = 0; p < k; ++p)
                if (w[p] != 0.0) form.push_back({block[p], w[p]});
            f.squares.push_back({n + static_cast<int>(f.forms.size()), c});
            f.forms.push_back(std::move(form));
            f.whole_forms.push_back(whole);
            f.pair_forms.push_back(false);
            for (int j : block) in_form[j] = true;
            continue;
        }
        // The shares and the rows' products a split chose, its rest coupled
        // (or left out where it is rounding).
        auto take = [&](SdpChoice& choice, bool negligible) {
            for (int p = 0; p < k; ++p) {
                const int j = block[p];
                dense[j] = true;
                if (choice.binary[p]) {
                    if (choice.share[p] != 0.0) f.binary_shares.push_back({j, choice.share[p]});
                } else {
                    share[j] = choice.share[p];
                }
                for (int q = p; q < k; ++q) {
                    const double v = p == q ? choice.rest[p * k + p] : 2 * choice.rest[p * k + q];
                    if (v != 0.0) (negligible ? f.left_out : f.coupled).emplace_back(std::min(j, block[q]), std::max(j, block[q]), v);
                }
            }
            for (Objective::RowSquare& t : choice.terms) {
                f.linear[t.column] -= t.weight * t.rhs;
                f.row_squares.push_back(std::move(t));
            }
        };
        // (before the pairs: a small block its rows make separable)
        if (SdpChoice separable; integer && separable_by_rows(s, block, a, row_entries, separable)) {
            take(separable, true);
            continue;
        }
        // A diagonally dominant block of integer columns is a sum of
        // squares of pairs x_p -+ x_q (each product's) and of columns (what
        // the diagonal leaves): each form takes whole values, so its secants
        // are exact at every integer point, with no rest to cut by tangents.
        // Not where the pairs are many and the block's rows raise its share
        // (below): the pairs let every column sit at the rows' mean at no
        // cost, and their linear programs grow with their number. 100
        // columns in 0..4 over 1,678 pairs under a row fixing their sum: a
        // root bound of 105 with the pairs, 161 with the rows' share, the
        // optimum 168.04; 80 columns over some 1,050 pairs: 1,070 steps in
        // 17.8 s with the pairs, 2,007 in 8.2 s with the share. At 60
        // columns (564 pairs) the pairs stay the faster: 342 steps in
        // 3.0 s against 2,320 in 8.5 s.
        bool many_pairs = false;
        if (integer && dominant_pairs_in(a, k) > kMostPairsBeforeShares) {
            std::vector<Objective::RowSquare> added;
            std::vector<double> raised(a);
            raise_by_rows(a, k, at, raised, added);
            many_pairs = !added.empty() && raises(diagonal_share(a, k), diagonal_share(raised, k));
        }
        if (integer && !many_pairs && dominant_pairs(a, k, f, block, n)) {
            for (int j : block) in_form[j] = true;
            continue;
        }
        SdpChoice choice;
        if (integer && sdp_split(s, block, a, f.linear, sdp_seconds, stop, choice)) {
            take(choice, false);
            continue;
        }
        std::vector<double> d = diagonal_share(a, k);
        // Equality rows within the block: b (a'x - r)^2, zero on them,
        // added to the matrix and taken away again (a vanishing term the
        // relaxations leave out). The matrix then need be semidefinite only
        // along the rows, so the share may rise above what it allows alone
        // (a sum of (x_i - x_j)^2 terms, singular along the sum of all
        // columns, under a row fixing that sum).
        std::vector<Objective::RowSquare> added;
        std::vector<double> raised(a);
        raise_by_rows(a, k, at, raised, added);
        if (!added.empty()) {
            std::vector<double> e = diagonal_share(raised, k);
            if (raises(d, e)) {
                d = std::move(e);
                for (int p = 0; p < k; ++p) {
                    dense[block[p]] = true;
                    for (int q = p; q < k; ++q) {
                        const double v = p == q ? raised[p * k + p] - d[p] : 2 * raised[p * k + q];
                        if (v != 0.0) f.coupled.emplace_back(std::min(block[p], block[q]), std::max(block[p], block[q]), v);
                    }
                }
                for (Objective::RowSquare& t : added) {
                    f.constant += t.weight * t.rhs * t.rhs;
                    for (const auto& [j, v] : t.row) f.linear[j] -= 2 * t.weight * t.rhs * v;
                    f.row_squares.push_back(std::move(t));
                }
            }
        }
        for (int p = 0; p < k; ++p) share[block[p]] = d[p];
    }
    for (int j = 0; j < n; ++j) {
        if (!coupled[j] && diagonal[j] != 0.0) f.squares.push_back({j, diagonal[j]});
        if (coupled[j] && share[j] > 0.0) f.squares.push_back({j, share[j]});
    }
    for (const auto& [pair, c] : parts.quadratic) {
        if (in_form[pair.first] || dense[pair.first]) continue;
        double v = s.sense * c;
        if (pair.first == pair.second) {
            if (!coupled[pair.first]) continue;
            v = diagonal[pair.first] - share[pair.first];
            diagonal[pair.first] = 0.0;  // (a column's square once, whatever the split's entries)
        }
        if (v != 0.0) f.coupled.emplace_back(pair.first, pair.second, v);
    }
    f.first_direction = f.forms.size();
    split_directions(f, s, units);
    return f;
}

// What the caller may ask of a running search.
struct Limits {
    std::optional<Clock::time_point> deadline;
    int nodes = 0;  // 0: none
    double relative_gap = 0.0, absolute_gap = 0.0;
    double integer_tolerance = 1e-6;
};

struct Node {
    double bound = 0.0;
    int depth = 0;
    long id = 0;
    int requeues = 0;
    std::vector<double> lower, upper;  // of the integer columns, in the order of `integers`
    std::shared_ptr<CoinWarmStartBasis> basis;
    int basis_generation = 0;  // the cuts' generation the basis belongs to
    // The branch that made the node: the column (-1: the root), its side
    // (1 up, 0 down), how far it moved the column's value, the parent's bound.
    int branched = -1, side = 0;
    double moved = 0.0, parent_bound = 0.0;
};

struct WorseNode {
    bool operator()(const Node& a, const Node& b) const {
        if (a.bound != b.bound) return a.bound > b.bound;
        if (a.depth != b.depth) return a.depth < b.depth;  // deeper first: its points come sooner
        return a.id > b.id;
    }
};

// Seconds the split's semidefinite program may take: a share of the time
// left (none: a minute at most).
double split_seconds(const Limits& limits) {
    if (!limits.deadline) return 60.0;
    const double left = std::chrono::duration<double>(*limits.deadline - Clock::now()).count();
    return std::max(0.01, 0.5 * left);
}

bool asked_to_stop_splitting(Model& m, pKSmodel handle) {
    Registration<KS_CALLBACK> callback;
    {
        std::lock_guard<std::mutex> lock(m.mutex);
        callback = m.callback;
    }
    return callback.function != nullptr && callback.function(handle, kLocationNonlinear, callback.user_data) != 0;
}

// The step between the values the objective takes at integer points where
// every column it holds is integer and every coefficient a whole multiple
// of one step (base: its constant, in the minimised sense); 0 otherwise.
// A bound between two such values rises to the upper: weights of 1 and 2
// and a target half a whole number off (values k + 1/4) closed 60 coupled
// triples at the root, where the bound 161.03 below the optimum 161.25
// took over a minute of branching.
double objective_step(const ModelStore& s, double& base) {
    const RowAnalysis& parts = s.instructions->parts(-1);
    base = s.sense * parts.constant;
    std::vector<double> sizes;
    auto integer = [&](int j) { return s.column_types[j] != 'C'; };
    for (const auto& [j, c] : parts.linear)
        if (c != 0.0) {
            if (!integer(j)) return 0.0;
            sizes.push_back(std::fabs(c));
        }
    for (const auto& [pair, c] : parts.quadratic)
        if (c != 0.0) {
            if (!integer(pair.first) || !integer(pair.second)) return 0.0;
            sizes.push_back(std::fabs(c));
        }
    if (sizes.empty() || !std::isfinite(base)) return 0.0;
    const double largest = *std::max_element(sizes.begin(), sizes.end());
    if (!std::isfinite(largest)) return 0.0;
    const double noise = 1e-9 * largest;
    // Euclid's algorithm to the coefficients' rounding.
    double step = sizes.front();
    for (double v : sizes) {
        double a = std::max(step, v), b = std::min(step, v);
        while (b > noise) {
            const double r = std::fabs(a - b * std::round(a / b));
            a = b, b = r;
        }
        step = a;
    }
    if (!(step > 1e-4 * largest)) return 0.0;
    for (double v : sizes)
        if (std::fabs(v / step - std::round(v / step)) > 1e-9 * (1.0 + v / step)) return 0.0;
    return step;
}

double implied_magnitude(const ModelStore& s, int j);
std::vector<double> implied_magnitudes(const ModelStore& s);

class Search {
public:
    Search(Model& m, pKSmodel handle, ModelStore& s, const Limits& limits, const Units& scaled)
        : m_(m), handle_(handle), s_(s), limits_(limits), scaled_(scaled),
          f_(split_objective(s, scaled, split_seconds(limits),
                             [&m, handle] { return asked_to_stop_splitting(m, handle); })) {
        // (a near-zero objective's gap is judged by its coefficients: a
        // fixed 1 closed a model in units of 1E-6 0.2 % from its bound)
        for (double v : f_.linear) objective_size_ = std::max(objective_size_, std::fabs(v));
        for (const auto& [k, a] : f_.squares) objective_size_ = std::max(objective_size_, std::fabs(a));
        for (const auto& [k, b] : f_.binary_shares) objective_size_ = std::max(objective_size_, std::fabs(b));
        for (const auto& [i, j, c] : f_.coupled) objective_size_ = std::max(objective_size_, std::fabs(c));
        if (!(objective_size_ > 0.0) || !std::isfinite(objective_size_)) objective_size_ = 1.0;
        // The gap is judged by what each term can amount to: a column that
        // keeps within 1 of 0 shrinks its coefficient (1E16 on X^2 with X
        // within 3E-8 is a term of 9, and a gap of 1e-7 of 1E16 closed every
        // node at the root, 3 from the optimum). Columns in the search's
        // units, as f_'s coefficients are.
        // (a column its bounds leave open by the range its rows hold it to:
        // a cost of 2E4 on the square of a free column that its rows hold
        // within 0.05 closed the root 1e-5 of the objective from its
        // incumbent)
        auto magnitude = [&](int j) {
            const double lo = s.column_lower[j], up = s.column_upper[j];
            return is_infinite(lo) || is_infinite(up)
                       ? implied_magnitude(s, j) / scaled.column_factor(j)
                       : std::max(std::fabs(lo), std::fabs(up)) / scaled.column_factor(j);
        };
        auto reach = [&](int j) {
            if (j < s.columns()) return std::min(1.0, magnitude(j));
            double v = 0.0;  // a form's, from its columns'
            for (const auto& [i, w] : f_.forms[j - s.columns()]) v += std::fabs(w) * magnitude(i);
            return std::isfinite(v) ? std::min(1.0, v) : 1.0;
        };
        for (size_t j = 0; j < f_.linear.size(); ++j)
            gap_size_ = std::max(gap_size_, std::fabs(f_.linear[j]) * reach(static_cast<int>(j)));
        for (const auto& [k, a] : f_.squares) gap_size_ = std::max(gap_size_, std::fabs(a) * reach(k) * reach(k));
        for (const auto& [i, j, c] : f_.coupled) gap_size_ = std::max(gap_size_, std::fabs(c) * reach(i) * reach(j));
        if (!(gap_size_ > 0.0) || !std::isfinite(gap_size_)) gap_size_ = objective_size_;
        // The search sees an objective far from unit size at unit size (a
        // power of 2), and so do its linear programs and its tolerances:
        // CLP's reduced-cost tolerance is absolute, and costs of 1e-9 all
        // passed it, so every point was optimal; a cut of a square in
        // millionths was not added short of a breach of 1e-9, a thousandth
        // of the objective, and a node 2e-5 from its incumbent never closed.
        // (by its terms: a coefficient of 1E16 on a square within 3E-8
        // brought the other costs below CLP's tolerance)
        if (gap_size_ < 0x1p-10 || gap_size_ > 0x1p10) objective_factor_ = std::ldexp(1.0, -std::ilogb(gap_size_));
        f_.scale(objective_factor_);
        objective_size_ *= objective_factor_;
        gap_size_ *= objective_factor_;
        // (its steps in the search's units, as the bounds they raise are)
        objective_step_ = objective_step(s, objective_base_) * objective_factor_;
        objective_base_ *= objective_factor_;
        const InstructionModel& im = s.instructions->with_tapes();
        objective_tape_ = &im.tape(-1);
        context_ = context_of(m, handle);
        units_ = feasibility_units(s, context_);
        std::lock_guard<std::mutex> lock(m.mutex);
        callback_ = m.callback;
    }

    enum class Root { Solved, NotSettled };

    // Runs the search; NotSettled when the root's relaxation did not solve
    // to an optimum (the caller's general search takes the model).
    Root run();

    bool has_incumbent() const { return !incumbent_.empty(); }
    const std::vector<double>& incumbent() const { return incumbent_; }
    // In the model's units, minimised.
    double incumbent_value() const { return incumbent_value_ / objective_factor_; }
    double bound() const { return bound_ / objective_factor_; }
    bool proven() const { return proven_; }
    // The gap at a point (the model's units) of a value (minimised), beside
    // the objective's terms there, in the model's units.
    double gap_at(const std::vector<double>& x, double value) const {
        return point_gap(x, value * objective_factor_, false) / objective_factor_;
    }
    // The largest of the objective's terms at a point, in the model's units.
    double largest_term_at(const std::vector<double>& x) const { return largest_term(x) / objective_factor_; }
    bool stopped() const { return stopped_; }
    bool timed_out() const { return timed_out_; }
    bool node_limit() const { return node_limit_; }
    long nodes() const { return nodes_; }
    long iterations() const { return iterations_; }
    // One last report of the nodes searched, however the search ended: a
    // caller that counts the steps from the reports otherwise sees the
    // count at the last 20 ms poll, which hangs on the machine's speed (a
    // search handed on to the boxes after 21 nodes showed 16 to 20). Its
    // answer is the next stage's to hear.
    void report_nodes() {
        if (nodes_ == 0) return;
        s_.progress.nodes = static_cast<int>(std::min<long>(nodes_, std::numeric_limits<int>::max()));
        s_.progress.active_nodes = 0;
        if (callback_.function != nullptr) callback_.function(handle_, kLocationNonlinear, callback_.user_data);
    }

private:
    enum class Outcome { Bounded, Infeasible, Unsolved };
    struct Relaxation {
        Outcome outcome = Outcome::Unsolved;
        double bound = 0.0;
        bool cut_short = false;  // still violated cuts when the rounds ran out
        std::vector<double> x;       // the point the node is judged by
        std::vector<double> vertex;  // the linear program's own, where x is the continuous optimum
    };

    void build();
    void drop_slack_cuts();
    void learn(const Node& node, double bound);
    void probe_branches(const Node& node);
    int branching_column(const Node& node, const std::vector<double>& x) const;
    // (into: another linear program over the same columns, which keeps no
    // record of its cuts; none: the search's own)
    bool add_square_cut(int k, int column, double at, bool secant, OsiSolverInterface* into = nullptr);
    bool add_violated_cuts(const double* x, const double* epigraph, double objective, bool coupled = true,
                           OsiSolverInterface* into = nullptr);
    bool qp_optimum(const double* at, std::vector<double>& x);
    bool relaxation_has_ray();
    Relaxation relax(const Node& node);
    double gap(double value) const {
        return std::max({limits_.absolute_gap * objective_factor_, limits_.relative_gap * std::fabs(value),
                         kNumericGap * (gap_size_ + std::fabs(value))});
    }
    // The gap at the best point, its size the largest of the objective's
    // terms there (no more than gap_size_; that where all are 0), in the
    // search's units.
    double point_gap() const { return point_gap(incumbent_, incumbent_value_); }
    // The largest of the objective's terms at a point (the model's units),
    // in the search's.
    double largest_term(const std::vector<double>& at) const {
        std::vector<double> x = at;
        primal_to_solver(scaled_, x.data(), s_.columns());
        double largest = 0.0;
        for (size_t j = 0; j < f_.linear.size(); ++j) largest = std::max(largest, std::fabs(f_.linear[j] * x[j]));
        for (const auto& [k, a] : f_.squares) {
            const double v = f_.column_value(x.data(), k);
            largest = std::max(largest, std::fabs(a * v * v));
        }
        for (const auto& [i, j, c] : f_.coupled) largest = std::max(largest, std::fabs(c * x[i] * x[j]));
        return largest;
    }
    double point_gap(const std::vector<double>& at, double value, bool capped = true) const {
        const double largest = largest_term(at);
        const double size = largest > 0.0 && std::isfinite(largest) ? (capped ? std::min(largest, gap_size_) : largest)
                                                                      : gap_size_;
        return std::max({limits_.absolute_gap * objective_factor_, limits_.relative_gap * std::fabs(value),
                         kNumericGap * (size + std::fabs(value))});
    }
    // The node's bound is within the tolerance of the incumbent: closed, its
    // bound kept where it lies below the incumbent (the proven bound).
    bool closed(double bound) {
        if (!has_incumbent() || bound < incumbent_value_ - gap(incumbent_value_)) return false;
        closed_bound_ = std::min(closed_bound_, bound);
        return true;
    }
    void offer(const std::vector<double>& x);
    bool take(const std::vector<double>& x);
    bool resolve_continuous(std::vector<double>& x);
    // (share: what a row may be broken by beside its size; 0: a point's own tolerance)
    bool rows_hold_scaled(const std::vector<double>& x, double share = 0.0) const;
    void improve();
    // Columns past which no incumbent is improved by moves (each pass tries
    // every pair).
    static constexpr int kMostImproved = 400;
    bool asked_to_stop();
    // A progress line for the log, when one is open: the nodes searched and
    // still open, the incumbent and the bound, in the model's sense.
    void log_progress(const char* what, double bound, size_t open) const {
        if (log_print_level(m_) <= 0) return;
        char best[40] = "none", line[200];
        if (has_incumbent()) std::snprintf(best, sizeof best, "%.10g", s_.sense * incumbent_value());
        std::snprintf(line, sizeof line, "Integer QP search %s: nodes %ld, open %zu, best %s, bound %.10g\n", what,
                      nodes_, open, best, std::isfinite(bound) ? s_.sense * bound / objective_factor_ : s_.sense * kInfinity);
        m_.log_line(line);
    }
    bool objective_agrees();

    Model& m_;
    pKSmodel handle_;
    ModelStore& s_;
    Limits limits_;
    // The factors of the rows and columns the linear programs see (an
    // integer column keeps its units): the search and its tolerances work in
    // these; points are judged in the model's.
    Units scaled_;
    Objective f_;
    double objective_size_ = 0.0;    // the objective's largest coefficient, in the search's units
    double gap_size_ = 0.0;          // its largest term over the columns' ranges (at most the coefficient)
    double objective_factor_ = 1.0;  // the search's objective (f_, its values and bounds) is the model's times this
    // The objective takes the values base + step * whole at every integer
    // point (step 0: not known to), in the search's units.
    double objective_step_ = 0.0, objective_base_ = 0.0;
    // A bound raised to the next value the objective takes.
    double on_step(double bound) const {
        if (!(objective_step_ > 0.0) || !std::isfinite(bound)) return bound;
        const double at = (bound - objective_base_) / objective_step_;
        if (std::fabs(at) > 1e12) return bound;
        // (a bound a little above a value is kept at that value: the linear
        // programs' bounds stray above the truth by their tolerances, 1e-9
        // at 2.56e-4 in steps of 1e-6, and a step up then closed the node
        // of the optimum)
        const double slack =
            std::max(0.05, 1e-5 * (objective_size_ + std::fabs(bound - objective_base_)) / objective_step_);
        const double next = std::ceil(at - slack);
        return next > at ? objective_base_ + next * objective_step_ : bound;
    }
    const Expression* objective_tape_ = nullptr;
    EvalContext context_;
    Units units_;  // in which a point is judged (feasibility_units)
    Registration<KS_CALLBACK> callback_;
    std::unique_ptr<OsiClpSolverInterface> lp_;
    // The linear program with the integer columns fixed, in which a rounded
    // point's continuous columns are solved again (resolve_continuous); its
    // rows past fixed_rows_ are its own cuts.
    std::unique_ptr<OsiClpSolverInterface> fixed_;
    int fixed_rows_ = 0;
    std::vector<double> last_fixed_;  // the integer values it last solved for
    std::unique_ptr<ClpSimplex> qp_;  // the continuous relaxation with its quadratic objective
    std::unique_ptr<ClpSimplex> qp_cells_;  // the same with the integer columns' shares left out (qp_optimum)
    bool has_cell_shares_ = false;
    std::optional<bool> ray_;  // relaxation_has_ray, once found
    std::vector<int> integers_;
    std::vector<bool> integer_;
    std::vector<double> held_;  // per LP column: the magnitude an integer one's rows hold it within (infinite: none)
    std::vector<int> square_column_;  // the LP column of each square's epigraph
    std::vector<double> cell_share_;    // per column: an integer column's share (qp_optimum)
    std::vector<double> binary_share_;  // per column: a 0-1 column's share, linear
    std::vector<int> form_column_;    // the LP column of each form (-1: its cuts name its columns)
    std::vector<std::array<double, 2>> form_range_;  // of each form's values, from its columns' bounds
    std::vector<std::unordered_set<long long>> secants_;  // per square: the whole numbers its secants start at
    int coupled_column_ = -1;
    std::vector<double> gradient_;
    std::vector<int> coupled_cuts_;  // the rows of the coupled terms' cuts, ascending
    // Per integer column and side: the bound's rise per unit moved, summed, and how often seen.
    std::vector<std::array<double, 2>> gain_sum_;
    std::vector<std::array<int, 2>> gain_count_;
    int generation_ = 0;             // counts the times cuts were dropped
    bool continuous_ = false;
    std::vector<double> incumbent_;
    double incumbent_value_ = 0.0;
    double bound_ = -kInfinity;
    double unproven_bound_ = kInfinity;  // least bound of the nodes left unproven
    double closed_bound_ = kInfinity;    // least bound of the nodes the tolerance closed
    bool proven_ = false, stopped_ = false, timed_out_ = false, node_limit_ = false;
    BarrierWorker barrier_;          // solves qp_ (see qp_optimum)
    BarrierWorker cells_barrier_;    // solves qp_cells_
    double slowest_barrier_ = 0.0;   // seconds of the slowest interior-point solve so far
    bool barrier_given_up_ = false;  // one ran on far beyond the others
    long nodes_ = 0, iterations_ = 0;
    Clock::time_point last_poll_ = Clock::now();
    Clock::time_point last_log_ = Clock::now();
};

bool Search::add_square_cut(int k, int column, double at, bool secant, OsiSolverInterface* into) {
    // z >= (2a+1) x - a(a+1) through (a, a^2) and (a+1, (a+1)^2), or the
    // tangent z >= 2v x - v^2. A secant is made once.
    if (into == nullptr && secant && !secants_[k].insert(static_cast<long long>(at)).second) return false;
    const double slope = secant ? 2 * at + 1 : 2 * at, value = secant ? at * (at + 1) : at * at;
    CoinPackedVector row;
    row.insert(square_column_[k], 1.0);
    if (slope != 0.0 && column >= s_.columns() && form_column_[column - s_.columns()] < 0) {
        for (const auto& [j, w] : f_.forms[column - s_.columns()]) row.insert(j, -slope * w);
    } else if (slope != 0.0) {
        row.insert(column < s_.columns() ? column : form_column_[column - s_.columns()], -slope);
    }
    (into != nullptr ? *into : static_cast<OsiSolverInterface&>(*lp_)).addRow(row, -value, COIN_DBL_MAX);
    return true;
}

void Search::build() {
    const int n = s_.columns();
    auto clp = make_clp(s_);
    // Rows as the model gives them (a budget of 1e11 * X beside a cover of
    // unit size) leave the simplex's absolute tolerances at the money's
    // scale. Each row is divided by a power of 2 (scaled_, korva_units.h: the
    // same integer points, and a bound the same whatever the rows' scale).
    scale_clp(*clp, scaled_);
    clp->setOptimizationDirection(1);
    // (a 0-1 column's share is linear in the linear programs)
    std::vector<double> cost(f_.linear);
    binary_share_.assign(n, 0.0);
    for (const auto& [j, b] : f_.binary_shares) cost[j] += b, binary_share_[j] += b;
    for (int j = 0; j < n; ++j) clp->setObjectiveCoefficient(j, cost[j]);
    integer_.assign(n, false);
    for (int j = 0; j < n; ++j) {
        if (s_.column_types[j] == 'C') {
            continuous_ = true;
            continue;
        }
        integer_[j] = true;
        integers_.push_back(j);
        double lo = s_.column_lower[j], up = s_.column_upper[j];
        if (s_.column_types[j] == 'B') lo = std::max(lo, 0.0), up = std::min(up, 1.0);
        clp->setColumnLower(j, is_infinite(lo) ? -COIN_DBL_MAX : std::ceil(lo - 1e-9));
        clp->setColumnUpper(j, is_infinite(up) ? COIN_DBL_MAX : std::floor(up + 1e-9));
    }
    // A bound far looser than the rows hold its column to (1E9 where the
    // rows keep it within 20) gives way to twice the rows' range: it never
    // binds, yet the duals' reduced costs were priced at it, and the caps of
    // the epigraph columns grew with its square (a reduced cost of 4e-9 on a
    // cap of 1e18 left the root's bound at -3.8E9, and the search ended
    // "Feasible" where the model without the bounds is proven at once).
    {
        const std::vector<double> implied = implied_magnitudes(s_);
        held_.assign(n, std::numeric_limits<double>::infinity());
        for (int j = 0; j < n; ++j) {
            // (an integer column only: a continuous one is searched at its
            // own size, where the tolerance is judged beside it already)
            if (integer_[j]) held_[j] = implied[j];
            const double most = 2.0 * implied[j] / scaled_.column_factor(j);
            if (!std::isfinite(most)) continue;
            // (a side without a bound keeps none: only a written one is taken in)
            auto loose = [&](double b) { return std::fabs(b) < COIN_DBL_MAX && std::fabs(b) > kLooseBound * most; };
            double a = clp->columnLower()[j], b = clp->columnUpper()[j];
            if (!loose(a) && !loose(b)) continue;
            if (loose(a)) a = integer_[j] ? std::ceil(-most - 1e-9) : -most;
            if (loose(b)) b = integer_[j] ? std::floor(most + 1e-9) : most;
            if (a <= b) clp->setColumnLower(j, a), clp->setColumnUpper(j, b);
        }
    }
    // The forms' columns, each with its row f - w'x = 0 and the range the
    // columns' bounds give it; never branched on. A form of two columns (a
    // pair's) has none: its cuts name the two columns (a block's pairs were
    // half the linear programs' rows and columns).
    for (size_t g = 0; g < f_.forms.size(); ++g) {
        const auto& form = f_.forms[g];
        double lo = 0.0, up = 0.0;
        for (const auto& [j, w] : form) {
            const double a = clp->columnLower()[j], b = clp->columnUpper()[j];
            lo += w > 0 ? w * a : w * b;
            up += w > 0 ? w * b : w * a;
        }
        lo = std::isfinite(lo) && lo > -1e15 ? lo : -COIN_DBL_MAX;
        up = std::isfinite(up) && up < 1e15 ? up : COIN_DBL_MAX;
        form_range_.push_back({lo, up});
        integer_.push_back(f_.whole_forms[g]);
        if (form.size() <= 2) {
            form_column_.push_back(-1);
            continue;
        }
        const int column = clp->numberColumns();
        form_column_.push_back(column);
        clp->addColumn(0, nullptr, nullptr, lo, up, 0.0);
        CoinPackedVector row;
        row.insert(column, 1.0);
        for (const auto& [j, w] : form) row.insert(j, -w);
        clp->addRow(row.getNumElements(), row.getIndices(), row.getElements(), 0.0, 0.0);
    }
    // Epigraph columns: x^2 >= 0 and x'Rx >= 0 (R positive semidefinite),
    // each no larger than its term reaches in the columns' ranges: a bound
    // from CLP's duals then holds whatever their signs (an unbounded column
    // with a reduced cost of the wrong sign by rounding left only CLP's own
    // optimum, which its dual simplex had called optimal where it was not).
    auto reach = [&](int j) {  // the largest magnitude of a column's or form's values
        const double lo = j < n ? clp->columnLower()[j] : form_range_[j - n][0];
        const double up = j < n ? clp->columnUpper()[j] : form_range_[j - n][1];
        return std::max(std::fabs(lo), std::fabs(up));
    };
    auto cap = [](double v) { return std::isfinite(v) && v < 1e30 ? v : COIN_DBL_MAX; };
    secants_.assign(f_.squares.size(), {});
    for (const auto& [k, a] : f_.squares) {
        square_column_.push_back(clp->numberColumns());
        const double most = reach(k);
        clp->addColumn(0, nullptr, nullptr, 0.0, cap(2.0 * most * most), a);
    }
    if (!f_.coupled.empty()) {
        coupled_column_ = clp->numberColumns();
        double most = 0.0;
        for (const auto& [i, j, c] : f_.coupled) most += std::fabs(c) * reach(i) * reach(j);
        clp->addColumn(0, nullptr, nullptr, 0.0, cap(2.0 * most), 1.0);
    }
    // What the forms' and epigraph columns reach where the integer columns
    // they follow are held by rows alone (the bound of a reduced cost within
    // the tolerance prices them there with those columns, see relax): a column
    // priced at its rows' range beside its square's epigraph priced at its
    // value made a bound above the program's optimum.
    {
        auto within = [&](int j) {
            const double r = reach(j);
            return r < COIN_DBL_MAX ? std::min(r, held_[j]) : held_[j];
        };
        auto held_of = [&](int j) {  // a model column's or a form's
            if (j < n) return within(j);
            double v = 0.0;
            for (const auto& [i, w] : f_.forms[j - n]) v += std::fabs(w) * within(i);
            return v;
        };
        held_.resize(clp->numberColumns(), std::numeric_limits<double>::infinity());
        for (size_t g = 0; g < f_.forms.size(); ++g)
            if (form_column_[g] >= 0) held_[form_column_[g]] = held_of(n + static_cast<int>(g));
        for (size_t k = 0; k < f_.squares.size(); ++k) {
            const double v = held_of(f_.squares[k].first);
            held_[square_column_[k]] = v * v;
        }
        if (coupled_column_ >= 0) {
            double most = 0.0;
            for (const auto& [i, j, c] : f_.coupled) most += std::fabs(c) * within(i) * within(j);
            held_[coupled_column_] = most;
        }
        // (none: infinite, which the bound reads as no bound)
        for (double& v : held_)
            if (!(v < kInfinity)) v = std::numeric_limits<double>::infinity();
    }
    clp->setLogLevel(0);
    lp_ = std::make_unique<OsiClpSolverInterface>(clp.release(), true);
    lp_->messageHandler()->setLogLevel(0);
    lp_->setHintParam(OsiDoReducePrint, true, OsiHintTry);
    gradient_.assign(n, 0.0);
    gain_sum_.assign(integers_.size(), {0.0, 0.0});
    gain_count_.assign(integers_.size(), {0, 0});
    const double* lower = lp_->getColLower();
    const double* upper = lp_->getColUpper();
    // Cuts to start with: every secant of a narrow integer column; around
    // the square's own minimum (and at doubling distances from it, so that
    // an unbounded column's relaxation is bounded) for the others.
    for (size_t k = 0; k < f_.squares.size(); ++k) {
        const auto [j, a] = f_.squares[k];
        const double lo = j < n ? lower[j] : form_range_[j - n][0], up = j < n ? upper[j] : form_range_[j - n][1];
        const bool narrow = lo > -COIN_DBL_MAX && up < COIN_DBL_MAX && up - lo <= kSecantsAtStart;
        // (a pair's square starts from the two secants around 0, or its
        // range's nearest end: a block's pairs are many, and most of their
        // secants never bind)
        if (j >= n && f_.pair_forms[j - n]) {
            const double at = std::clamp(0.0, lo, up - 1.0);
            if (at - 1.0 >= lo) add_square_cut(static_cast<int>(k), j, at - 1.0, true);
            if (at + 1.0 <= up) add_square_cut(static_cast<int>(k), j, at, true);
            continue;
        }
        if (integer_[j] && narrow) {
            for (double v = lo; v < up; v += 1.0) add_square_cut(static_cast<int>(k), j, v, true);
            continue;
        }
        const double linear = j < n ? f_.linear[j] : 0.0;
        const double centre = std::clamp(-linear / (2 * a), std::max(lo, -1e9), std::min(up, 1e9));
        auto cut_at = [&](double v) {
            if (v < lo || v > up) return;
            if (integer_[j]) add_square_cut(static_cast<int>(k), j, std::floor(v), true);
            else add_square_cut(static_cast<int>(k), j, v, false);
        };
        cut_at(centre);
        for (double d = 1.0; d <= 1048576.0; d *= 2.0) cut_at(centre - d), cut_at(centre + d);
        if (narrow && !integer_[j]) cut_at(lo), cut_at(up);
    }
    // Integer columns' shares, which the continuous relaxation takes on
    // the whole numbers' cell around a point (qp_optimum).
    cell_share_.assign(n, 0.0);
    for (const auto& [k, a] : f_.squares)
        if (k < n && integer_[k]) cell_share_[k] += a, has_cell_shares_ = true;
    if (coupled_column_ >= 0 || f_.first_direction < f_.forms.size()) {
        // The coupled terms' cuts converge slowly from the relaxation's
        // vertices alone (one cut a round in many dimensions): each node
        // first cuts at its continuous relaxation's optimum, where one cut
        // makes the linear program's bound the relaxation's.
        for (int cells = 0; cells < (has_cell_shares_ ? 2 : 1); ++cells) {
        auto& qp = cells == 0 ? qp_ : qp_cells_;
        qp = make_clp(s_);
        scale_clp(*qp, scaled_);
        qp->setOptimizationDirection(1);
        qp->setLogLevel(0);
        for (int j = 0; j < n; ++j) qp->setObjectiveCoefficient(j, cost[j]);
        // (a coupled column's square has a share in each part: one entry)
        std::map<std::pair<int, int>, double> entries;
        for (const auto& [k, a] : f_.squares) {
            if (k < n) {
                if (cells == 0 || !integer_[k]) entries[{k, k}] += a;
                continue;
            }
            const auto& form = f_.forms[k - n];  // a (w'x)^2
            for (size_t p = 0; p < form.size(); ++p)
                for (size_t q = p; q < form.size(); ++q) {
                    const auto [i, wi] = form[p];
                    const auto [j, wj] = form[q];
                    entries[{std::min(i, j), std::max(i, j)}] += (p == q ? 1.0 : 2.0) * a * wi * wj;
                }
        }
        for (const auto& [i, j, c] : f_.coupled) entries[{i, j}] += c;
        CoinPackedMatrix q;
        quadratic_objective_matrix(entries, n, 1.0, q);
        qp->loadQuadraticObjective(q);
        }
        std::vector<double> x(n);
        for (int j = 0; j < n; ++j) x[j] = start_value(s_, j);
        primal_to_solver(scaled_, x.data(), n);
        add_violated_cuts(x.data(), nullptr, 0.0);
    }
}

// Adds the cuts that x with its epigraph columns' values (the relaxation's
// point; none: every cut at x) breaks; true when it added any.
bool Search::add_violated_cuts(const double* x, const double* z, double objective, bool coupled,
                               OsiSolverInterface* into) {
    OsiSolverInterface& lp = into != nullptr ? *into : static_cast<OsiSolverInterface&>(*lp_);
    const double tolerance = 1e-9 * (1.0 + std::fabs(objective));
    const bool have_z = z != nullptr;
    bool added = false;
    for (size_t k = 0; k < f_.squares.size(); ++k) {
        const auto [j, a] = f_.squares[k];
        const double v = f_.column_value(x, j);
        // An integer column's envelope is its secants, which lie below the
        // square between whole numbers: a point on the secant through them
        // is cut already (adding it again only grew the linear program).
        const double f = std::floor(v), envelope = integer_[j] ? (2 * f + 1) * v - f * (f + 1) : v * v;
        if (have_z && a * (envelope - z[square_column_[k]]) <= tolerance) continue;
        // (a direction of the coupled terms is cut where they are)
        const bool direction = j >= s_.columns() && static_cast<size_t>(j - s_.columns()) >= f_.first_direction;
        if (direction && !coupled) continue;
        if (integer_[j]) added = add_square_cut(static_cast<int>(k), j, f, true, into) || added;
        else if (add_square_cut(static_cast<int>(k), j, v, false, into)) {
            added = true;
            if (direction && into == nullptr) coupled_cuts_.push_back(lp_->getNumRows() - 1);
        }
    }
    if (coupled && coupled_column_ >= 0) {
        const double r = f_.coupled_value(x);
        if (!have_z || r - z[coupled_column_] > tolerance) {
            // t >= g'x - x0'R x0 with g = 2 R x0.
            f_.coupled_gradient(x, gradient_);
            // (slopes that are rounding beside the largest are left out, the
            // cut lowered by what they could add in the columns' ranges: they
            // left CLP's scaled and unscaled answers apart)
            double steepest = 0.0, lowered = 0.0;
            for (int j = 0; j < s_.columns(); ++j) steepest = std::max(steepest, std::fabs(gradient_[j]));
            CoinPackedVector row;
            row.insert(coupled_column_, 1.0);
            for (int j = 0; j < s_.columns(); ++j) {
                const double g = gradient_[j];
                if (g == 0.0) continue;
                const double lo = lp.getColLower()[j], up = lp.getColUpper()[j];
                if (std::fabs(g) <= 1e-9 * steepest && lo > -1e15 && up < 1e15) {
                    lowered += std::max(g * lo, g * up);
                    continue;
                }
                row.insert(j, -g);
            }
            lp.addRow(row, -r - lowered, COIN_DBL_MAX);
            if (into == nullptr) coupled_cuts_.push_back(lp_->getNumRows() - 1);
            added = true;
        }
    }
    return added;
}

// The continuous relaxation's optimum at the current bounds, by CLP's
// interior-point method (in a worker process); false when it found none.
// Only a point to cut at: whatever its accuracy, the cuts hold. With a
// point `at`, the relaxation whose integer columns' shares are their
// secants on the cell of whole numbers around it.
bool Search::qp_optimum(const double* at, std::vector<double>& x) {
    if (barrier_given_up_) return false;
    const int n = s_.columns();
    // An integer column's share is its secants' envelope, exact at whole
    // numbers: on the cell of whole numbers around the point it is the
    // secant there (its square instead put the optimum where the secants'
    // relaxation is not, and the cut there closed little of the gap).
    std::vector<double> bounds;
    for (int j : integers_) {
        double lo = lp_->getColLower()[j], up = lp_->getColUpper()[j];
        if (at == nullptr) {
            bounds.insert(bounds.end(), {lo, up, qp_->objective()[j]});
            continue;
        }
        double cost = f_.linear[j];
        if (cell_share_[j] > 0.0 && lo < up) {
            const double a = std::clamp(std::floor(at[j]), lo, up - 1.0);
            lo = a, up = a + 1.0;
            cost += cell_share_[j] * (2.0 * a + 1.0);
        } else if (cell_share_[j] > 0.0) {
            cost += cell_share_[j] * 2.0 * lo;  // (a fixed column: its square's slope there)
        }
        bounds.insert(bounds.end(), {lo, up, cost + binary_share_[j]});
    }
    double seconds = kBarrierGuard + 20.0 * slowest_barrier_;
    for (const auto& deadline : {limits_.deadline, s_.solve_deadline})
        if (deadline)
            seconds = std::min(seconds, std::max(1e-3, std::chrono::duration<double>(*deadline - Clock::now()).count()));
    auto stop_asked = [this] {
        if (callback_.function != nullptr && callback_.function(handle_, kLocationNonlinear, callback_.user_data) != 0)
            stopped_ = true;
        return stopped_;
    };
    const auto started = Clock::now();
    int status = 0, iterations = 0;
    std::vector<double> point;
    BarrierWorker& worker = at == nullptr ? barrier_ : cells_barrier_;
    const int rc = worker.solve(at == nullptr ? *qp_ : *qp_cells_, integers_, bounds, seconds, stop_asked, status,
                                iterations, point);
    if (rc == KSERR_TIME_LIMIT && !(limits_.deadline && Clock::now() >= *limits_.deadline) &&
        !(s_.solve_deadline && Clock::now() >= *s_.solve_deadline))
        barrier_given_up_ = true;  // (looping: the nodes are cut at their vertices from here on)
    if (rc != KSERR_NONE) return false;
    slowest_barrier_ = std::max(slowest_barrier_, std::chrono::duration<double>(Clock::now() - started).count());
    iterations_ += iterations;
    if (status != 0 || point.size() != static_cast<size_t>(n)) return false;
    for (int j = 0; j < n; ++j) {
        if (!std::isfinite(point[j])) return false;
        point[j] = std::clamp(point[j], lp_->getColLower()[j], lp_->getColUpper()[j]);
    }
    // A point the method calls optimal may break the rows outright (columns
    // in hundredths: a row that held an integer column at its bound broken
    // by a seventh of its size). Judged by it, a node at whole values whose
    // linear program was cut only there was left unproven 1.5e-3 short of
    // its bound; the node's vertices are cut instead.
    if (!rows_hold_scaled(point, kOptimumFeasibility)) return false;
    x = std::move(point);
    return true;
}

// What the branch that made the node did to the bound, per unit moved.
void Search::learn(const Node& node, double bound) {
    if (node.branched < 0 || node.moved <= 0.0 || !std::isfinite(bound) || !std::isfinite(node.parent_bound)) return;
    gain_sum_[node.branched][node.side] += std::max(0.0, bound - node.parent_bound) / node.moved;
    ++gain_count_[node.branched][node.side];
}

// Columns whose sides have not yet been seen to move the bound get a
// first measure from the linear program itself: each side solved from the
// node's basis (a few iterations), its rise per unit moved learned as a
// branch's would be. The relaxation's state is left as it was.
void Search::probe_branches(const Node& node) {
    constexpr int kMostProbed = 16;
    constexpr int kProbeIterations = 200;
    const double* x = lp_->getColSolution();
    const double parent = lp_->getObjValue();
    std::vector<std::pair<double, int>> candidates;
    for (size_t p = 0; p < integers_.size(); ++p) {
        const double v = x[integers_[p]], fraction = std::fabs(v - std::round(v));
        if (fraction <= limits_.integer_tolerance || node.lower[p] >= node.upper[p]) continue;
        if (gain_count_[p][0] > 0 && gain_count_[p][1] > 0) continue;
        candidates.push_back({-fraction, static_cast<int>(p)});
    }
    if (candidates.empty()) return;
    std::sort(candidates.begin(), candidates.end());
    if (candidates.size() > static_cast<size_t>(kMostProbed)) candidates.resize(kMostProbed);
    std::vector<double> values(x, x + lp_->getNumCols());
    const std::unique_ptr<CoinWarmStart> basis(lp_->getWarmStart());
    // Each side by the dual simplex from the node's basis, not by CLP's
    // hot start: its fast dual simplex ends in an assertion where its answer
    // leaves columns on the stand-in bounds it gives those without (an
    // epigraph column of a square in millions: the process ended).
    int limit = 0;
    lp_->getIntParam(OsiMaxNumIteration, limit);
    lp_->setIntParam(OsiMaxNumIteration, kProbeIterations);
    for (const auto& [minus_fraction, p] : candidates) {
        const int j = integers_[p];
        const double v = values[j], lo = lp_->getColLower()[j], up = lp_->getColUpper()[j];
        for (int side : {0, 1}) {
            if (side == 0) lp_->setColUpper(j, std::floor(v));
            else lp_->setColLower(j, std::ceil(v));
            lp_->setWarmStart(basis.get());
            lp_->resolve();
            iterations_ += lp_->getIterationCount();
            // (a side without a point closes at once: a rise as large as
            // the objective's size, so that a later probe passes it over)
            const bool infeasible = lp_->isProvenPrimalInfeasible();
            const bool solved = infeasible || lp_->isProvenOptimal() || lp_->isIterationLimitReached();
            const double rise = infeasible ? objective_size_ + std::fabs(parent)
                                           : lp_->getObjValue() - parent;
            if (side == 0) lp_->setColUpper(j, up);
            else lp_->setColLower(j, lo);
            const double moved = side == 0 ? v - std::floor(v) : std::ceil(v) - v;
            if (!solved || !std::isfinite(rise) || moved <= 0.0) continue;
            gain_sum_[p][side] += std::max(0.0, rise) / moved;
            ++gain_count_[p][side];
        }
    }
    lp_->setIntParam(OsiMaxNumIteration, limit);
    lp_->setWarmStart(basis.get());
}

// The fractional column to branch on: the one whose two sides are expected
// to raise the bound most (each side's past rise per unit moved, the mean of
// all columns' where the column has none yet, times how far that side
// moves it), the weaker side weighing most; among equals the most
// fractional. -1 when no column the node leaves free is fractional.
int Search::branching_column(const Node& node, const std::vector<double>& x) const {
    double mean[2] = {1.0, 1.0};
    for (int side : {0, 1}) {
        double sum = 0.0;
        int count = 0;
        for (size_t p = 0; p < integers_.size(); ++p) sum += gain_sum_[p][side], count += gain_count_[p][side];
        if (count > 0 && sum > 0.0) mean[side] = sum / count;
    }
    int best = -1;
    double best_score = -1.0, best_fraction = 0.0;
    for (size_t p = 0; p < integers_.size(); ++p) {
        const double v = x[integers_[p]], fraction = std::fabs(v - std::round(v));
        if (fraction <= limits_.integer_tolerance || node.lower[p] >= node.upper[p]) continue;
        const double moved[2] = {v - std::floor(v), std::ceil(v) - v};
        double rise[2];
        for (int side : {0, 1})
            rise[side] = moved[side] *
                         (gain_count_[p][side] > 0 ? gain_sum_[p][side] / gain_count_[p][side] : mean[side]);
        const double score = 5.0 / 6.0 * std::min(rise[0], rise[1]) + 1.0 / 6.0 * std::max(rise[0], rise[1]);
        if (score > best_score * (1.0 + 1e-9) || (score >= best_score * (1.0 - 1e-9) && fraction > best_fraction))
            best = static_cast<int>(p), best_score = score, best_fraction = fraction;
    }
    return best;
}

// The coupled terms' cuts pile up, one or more each node, each as dense as
// the coupled terms, and the linear programs slow with them: past a number
// those slack at the last relaxation's point are dropped (the squares'
// secants stay: they make a relaxation exact at the integer points). The
// number grows with the model, not with its square: each cut holds up to a
// column per column, and 340 of them kept for 60 dense integers made half
// of every node's time refactoring (24 s against 11 s with 60).
void Search::drop_slack_cuts() {
    const int most = 30 + (s_.columns() + s_.rows()) / 2;
    if (static_cast<int>(coupled_cuts_.size()) <= most) return;
    const double* activity = lp_->getRowActivity();
    const double* lower = lp_->getRowLower();
    std::vector<int> slack, kept;
    for (int i : coupled_cuts_)
        (activity[i] - lower[i] > 1e-6 * (1.0 + std::fabs(lower[i])) ? slack : kept).push_back(i);
    if (slack.empty()) return;
    lp_->deleteRows(static_cast<int>(slack.size()), slack.data());
    // Each kept row moves down by the dropped rows before it.
    size_t dropped = 0;
    for (int& i : kept) {
        while (dropped < slack.size() && slack[dropped] < i) ++dropped;
        i -= static_cast<int>(dropped);
    }
    coupled_cuts_ = std::move(kept);
    ++generation_;
}

Search::Relaxation Search::relax(const Node& node) {
    Relaxation r;
    for (size_t p = 0; p < integers_.size(); ++p) lp_->setColBounds(integers_[p], node.lower[p], node.upper[p]);
    drop_slack_cuts();
    // (a basis from before cuts were dropped no longer fits: the last one serves)
    if (node.basis && node.basis_generation == generation_) {
        CoinWarmStartBasis basis(*node.basis);
        basis.resize(lp_->getNumRows(), lp_->getNumCols());
        lp_->setWarmStart(&basis);
    }
    ClpSimplex* clp = lp_->getModelPtr();
    // With coupled terms: the continuous relaxation's optimum, which one cut
    // of those terms makes the linear program's bound, and the point the
    // node is judged by (the linear program's vertex lies anywhere on the
    // face of equal bounds).
    std::vector<double> optimum;
    // CLP's solve: true when it calls its answer optimal.
    auto solve = [&] {
        if (limits_.deadline)
            clp->setMaximumSeconds(
                std::max(0.01, std::chrono::duration<double>(*limits_.deadline - Clock::now()).count()));
        lp_->resolve();
        iterations_ += lp_->getIterationCount();
        // CLP's dual simplex has called a round's relaxation unbounded where
        // the round before was bounded (its cuts only tighten it: a column
        // in billions); the primal simplex from where it stopped settles it.
        if (clp->status() == 2) {
            clp->primal();
            iterations_ += clp->numberIterations();
        }
        // And it has called a round's relaxation infeasible where a point
        // exists: its proof is judged by an absolute tolerance beside
        // columns at bounds of 1e11 that never bind (the root of an integer
        // QP that X1 = 0, X3 = -2 meets, and the model was "infeasible").
        // Only when the primal simplex from there agrees is it so (its
        // iterations are a check of the verdict, not the search's: uncounted).
        if (lp_->isProvenPrimalInfeasible()) clp->primal();
        if (lp_->isProvenPrimalInfeasible()) r.outcome = Outcome::Infeasible;
        return lp_->isProvenOptimal();
    };
    // The point of the last round solved: a later round's solve that fails
    // leaves the bound and point before its cuts, and the node still to cut.
    std::vector<double> solved;
    // (the round whose point is checked against the bound its cut gave)
    int checked = 1;
    bool from_vertex = false;
    auto unsolved = [&] {
        if (r.outcome == Outcome::Bounded) {
            r.x = std::move(solved);
            r.cut_short = true;
            optimum.clear();
        }
        return r;
    };
    for (int round = 0;; ++round) {
        if (!solve()) return unsolved();
        // CLP's dual simplex has called points optimal that are not (a
        // column at a bound whose reduced cost favours leaving it, the
        // bound half a unit high): such an answer is solved again from the
        // slack basis, and the bound is the duals' in any case.
        double bound = lagrangian_bound(*lp_->getModelPtr());
        if (bound < lp_->getObjValue() - 1e-7 * (1.0 + std::fabs(lp_->getObjValue()))) {
            lp_->setWarmStart(nullptr);
            if (!solve()) return unsolved();
            bound = lagrangian_bound(*lp_->getModelPtr());
            // Duals that leave a column without a bound on the side its
            // reduced cost favours: CLP's optimum, unless the relaxation runs
            // down a ray that CLP's tolerances hid (an objective in millionths
            // of an integer QP unbounded along X = Y, its Y in units of 2^18:
            // "optimal" at Y = 0 with Y's reduced cost -1.6e-5, and the model
            // "Feasible" -10905.90 where as written it is unbounded). The
            // search does not take such a model (the general search decides).
            if (!std::isfinite(bound) && relaxation_has_ray()) {
                r.outcome = Outcome::Unsolved;  // (cuts only narrow it: no earlier round's bound holds)
                return r;
            }
            // (duals that leave a column without a bound: CLP's optimum)
            if (!std::isfinite(bound)) bound = lp_->getObjValue();
        }
        // The bound prices a reduced cost within the simplex's tolerance
        // (1e-7, absolute) at its column's value: over a column's whole width
        // such costs may amount to more than the gap that closes a node (a
        // square weighed 3E-9 on a column of -1000 .. 0 was left at -8.5, and
        // the bound lay 2.2e-7 above the optimum 0.002, beside a gap of
        // 4e-10). Priced at the columns' bounds instead, such a shortfall
        // has the program solved on with a tolerance below those costs.
        // (Not where a column without a bound on the side its reduced cost
        // prices keeps a cost beyond the tolerance: solved on, a twin with
        // free columns in 1e-6 and its objective in 1e10 closed 2e-4 above
        // its optimum, and ended 'Feasible' once that point was bettered.)
        // An integer column without bounds that its rows hold is priced at
        // the range they hold it to (it keeps its units): one of millions
        // bounded by rows kept a cost of 4e-8 at 320512, 7168 short of its best, and
        // the node closed 1.6e-4 of the objective above its optimum.
        if (const double strict = lagrangian_bound(*clp, 1e-6, true, &held_);
            std::isfinite(strict) && strict < bound - gap(bound)) {
            const double tolerance = clp->dualTolerance();
            clp->setDualTolerance(kTightDualTolerance);
            clp->primal(1);
            iterations_ += clp->numberIterations();
            if (clp->status() == 0) {
                const double tight = lagrangian_bound(*clp, kTightDualTolerance);
                if (std::isfinite(tight)) bound = std::max(strict, tight);
            }
            clp->setDualTolerance(tolerance);
        }
        const double* x = lp_->getColSolution();
        r.bound = on_step(bound + f_.constant);
        r.outcome = Outcome::Bounded;
        solved.assign(x, x + s_.columns());
        if (closed(r.bound)) break;
        if (round >= kCutRounds) {
            r.cut_short = true;
            break;
        }
        // The interior-point method has called points optimal that are
        // not (the bound its cut gives lies well below their value): such a
        // point is dropped, and the coupled terms are cut at the vertices.
        // A point on the cells around the linear program's vertex is
        // dropped so too where the linear program leaves it, and the
        // continuous optimum taken instead.
        bool again = false;
        if (round == checked && !optimum.empty() &&
            f_.value(optimum.data()) > r.bound + 1e-6 * (1.0 + std::fabs(r.bound))) {
            optimum.clear();
            again = from_vertex;
        }
        from_vertex = false;
        // Where the coupled terms are a few directions (their tangents from
        // many nodes combine), the first cut is at the optimum on the cells
        // of whole numbers around the linear program's own vertex, which
        // the secants' relaxation already holds: one interior-point solve a
        // node where the continuous optimum first took two (money at 100
        // columns, seed 2: 611 steps in 4.6 s to 427 in 2.2 s; a dense
        // rest's one tangent there bounded its nodes less: 8,089 steps
        // against 3,669, and it keeps both).
        if (round == 0 && qp_ && has_cell_shares_ && f_.first_direction < f_.forms.size()) {
            std::vector<double> point(x, x + lp_->getNumCols()), within;
            if (qp_optimum(point.data(), within)) {
                std::copy(within.begin(), within.end(), point.begin());
                add_violated_cuts(point.data(), nullptr, r.bound);
                optimum = std::move(within);
                from_vertex = true;
                continue;
            }
        }
        if ((round == 0 || again) && qp_ && qp_optimum(nullptr, optimum)) {
            checked = round + 1;
            // (then again with the shares on the whole numbers' cells around
            // that optimum, whose cut lies where the secants' relaxation has
            // its optimum)
            std::vector<double> point(x, x + lp_->getNumCols());
            std::copy(optimum.begin(), optimum.end(), point.begin());
            add_violated_cuts(point.data(), nullptr, r.bound);
            std::vector<double> within;
            if (has_cell_shares_ && qp_optimum(optimum.data(), within)) {
                std::copy(within.begin(), within.end(), point.begin());
                add_violated_cuts(point.data(), nullptr, r.bound);
                optimum = std::move(within);
            }
            continue;
        }
        if (!add_violated_cuts(x, x, r.bound, optimum.empty())) break;
    }
    r.x.assign(lp_->getColSolution(), lp_->getColSolution() + s_.columns());
    if (!optimum.empty()) r.vertex = std::exchange(r.x, std::move(optimum));
    return r;
}

// Whether the continuous relaxation decreases without end along a
// direction d: the objective's quadratic flat along it (Q d = 0), each row
// and column bound kept (a'd >= 0 for a row's lower side, d >= 0 for a
// column's), its linear part falling, c'd < 0. An LP over d in a box of 1
// in the search's units, each open side's, judged beside the costs' size:
// scale-free where CLP's tolerances on the relaxation itself are not. (With
// rational data and a whole point the integer model runs down it too.)
bool Search::relaxation_has_ray() {
    if (ray_) return *ray_;
    ray_ = false;
    const int n = s_.columns();
    auto clp = make_clp(s_);
    scale_clp(*clp, scaled_);
    clp->setOptimizationDirection(1);
    double largest = 0.0;
    for (int j = 0; j < n; ++j) largest = std::max(largest, std::fabs(f_.linear[j]));
    if (!(largest > 0.0) || !std::isfinite(largest)) return false;
    for (int j = 0; j < n; ++j) {
        clp->setObjectiveCoefficient(j, f_.linear[j] / largest);
        clp->setColumnLower(j, lp_->getColLower()[j] > -COIN_DBL_MAX ? 0.0 : -1.0);
        clp->setColumnUpper(j, lp_->getColUpper()[j] < COIN_DBL_MAX ? 0.0 : 1.0);
    }
    for (int i = 0; i < clp->numberRows(); ++i) {
        clp->setRowLower(i, clp->rowLower()[i] > -COIN_DBL_MAX ? 0.0 : -COIN_DBL_MAX);
        clp->setRowUpper(i, clp->rowUpper()[i] < COIN_DBL_MAX ? 0.0 : COIN_DBL_MAX);
    }
    // Q d = 0, a row per column of the quadratic part, in the search's units.
    std::map<int, std::vector<std::pair<int, double>>> q;
    for (const auto& [pair, v] : s_.instructions->parts(-1).quadratic) {
        if (v == 0.0) continue;
        const auto [i, j] = pair;
        const double a = v * scaled_.column_factor(i) * scaled_.column_factor(j);
        if (i == j) {
            q[i].emplace_back(i, 2.0 * a);
        } else {
            q[i].emplace_back(j, a);
            q[j].emplace_back(i, a);
        }
    }
    for (const auto& [i, entries] : q) {
        CoinPackedVector row;
        std::map<int, double> merged;
        for (const auto& [j, a] : entries) merged[j] += a;
        double top = 0.0;
        for (const auto& [j, a] : merged) top = std::max(top, std::fabs(a));
        if (!(top > 0.0)) continue;
        for (const auto& [j, a] : merged)
            if (a != 0.0) row.insert(j, a / top);
        clp->addRow(row.getNumElements(), row.getIndices(), row.getElements(), 0.0, 0.0);
    }
    clp->setLogLevel(0);
    clp->primal();
    ray_ = clp->status() == 0 && clp->objectiveValue() < -1e-6;
    return *ray_;
}

// Takes the relaxation's point, its integer columns rounded, as the
// incumbent when it meets the model and is better: as the relaxation left
// its continuous columns, and with those solved again for the whole values
// (a column tied to an integer one by a row keeps the fractional value's
// share: XUNITS = 1E-6 * U with U at 2.67 rounded to 3 broke the row by a
// third of its size, and the point was taken as optimal).
void Search::offer(const std::vector<double>& x) {
    std::vector<double> y = x;
    for (int j : integers_) y[j] = std::round(y[j]);
    bool taken = take(y);
    if (continuous_ && resolve_continuous(y)) taken = take(y) || taken;
    if (taken) improve();
}

// Takes a point (the search's units, integer columns whole) as the
// incumbent when it meets every row and bound and is better.
bool Search::take(const std::vector<double>& x) {
    std::vector<double> y = x;
    primal_to_model(scaled_, y.data(), s_.columns());
    double objective = 0.0;
    if (objective_tape_->evaluate(y.data(), objective, &context_) != KSERR_NONE || !std::isfinite(objective))
        return false;
    objective *= s_.sense * objective_factor_;
    if (has_incumbent() && objective >= incumbent_value_) return false;
    std::vector<double> activity;
    max_violation(s_, y, activity, false);  // for the activities: the check is relative, below
    const double tolerance = continuous_ ? kPointFeasibility : kWholeFeasibility;
    if (relative_violation(s_, y, activity, &context_, kTermFeasibility, false, &units_) > tolerance) return false;
    if (!rows_hold_scaled(x)) return false;
    incumbent_ = std::move(y);
    incumbent_value_ = objective;
    s_.progress.best = s_.sense * objective / objective_factor_;
    return true;
}

// The continuous columns of x (the search's units) solved again with its
// integer columns fixed: the linear program's cuts made good at that
// point, round by round, as a node's are. False when no point is found.
bool Search::resolve_continuous(std::vector<double>& x) {
    const int n = s_.columns();
    std::vector<double> whole;
    for (int j : integers_) whole.push_back(x[j]);
    if (whole == last_fixed_) return false;  // (tried already)
    last_fixed_ = whole;
    if (!fixed_) {
        fixed_.reset(dynamic_cast<OsiClpSolverInterface*>(lp_->clone()));
        if (!fixed_) return false;
        fixed_rows_ = fixed_->getNumRows();
    } else if (fixed_->getNumRows() > fixed_rows_ + 100 + 4 * (n + s_.rows())) {
        std::vector<int> own(fixed_->getNumRows() - fixed_rows_);
        std::iota(own.begin(), own.end(), fixed_rows_);
        fixed_->deleteRows(static_cast<int>(own.size()), own.data());
    }
    for (int j : integers_) fixed_->setColBounds(j, x[j], x[j]);
    ClpSimplex* clp = fixed_->getModelPtr();
    for (int round = 0;; ++round) {
        if (asked_to_stop()) return false;
        if (limits_.deadline)
            clp->setMaximumSeconds(
                std::max(0.01, std::chrono::duration<double>(*limits_.deadline - Clock::now()).count()));
        // (its iterations are a point's check, not the search's: uncounted)
        fixed_->resolve();
        if (clp->status() == 2) clp->primal();
        if (!fixed_->isProvenOptimal()) return false;
        const double* at = fixed_->getColSolution();
        if (round >= kCutRounds || !add_violated_cuts(at, at, fixed_->getObjValue(), true, fixed_.get())) break;
    }
    const double* at = fixed_->getColSolution();
    for (int j = 0; j < n; ++j)
        if (!integer_[j]) x[j] = std::clamp(at[j], fixed_->getColLower()[j], fixed_->getColUpper()[j]);
    return true;
}

// Every row met at x (the search's units) beside its own size there, in the
// rows' and columns' units the search works in: its terms, its bound, and a
// column's unit times its coefficient (the linear programs' rounding). The
// model's own numbers floor a row's unit at 1, which passed a row in
// millionths broken by a third of its terms.
bool Search::rows_hold_scaled(const std::vector<double>& x, double share) const {
    const int m = s_.rows();
    std::vector<double> activity(m, 0.0), terms(m, 0.0), coefficient(m, 0.0);
    for (int j = 0; j < s_.columns(); ++j) {
        const double cj = scaled_.column_factor(j);
        for (int e = s_.column_starts[j]; e < s_.column_starts[j + 1]; ++e) {
            const int i = s_.row_indices[e];
            const double a = s_.coefficients[e] * scaled_.row_factor(i) * cj;
            activity[i] += a * x[j];
            terms[i] += std::fabs(a * x[j]);
            coefficient[i] = std::max(coefficient[i], std::fabs(a));
        }
    }
    const double tolerance = share > 0.0 ? share : continuous_ ? kPointFeasibility : kWholeFeasibility;
    for (int i = 0; i < m; ++i) {
        const double factor = scaled_.row_factor(i);
        const double lower = is_infinite(s_.row_lower[i]) ? -kInfinity : s_.row_lower[i] * factor;
        const double upper = is_infinite(s_.row_upper[i]) ? kInfinity : s_.row_upper[i] * factor;
        const double excess = std::max(lower - activity[i], activity[i] - upper);
        if (!(excess > 0.0)) continue;
        const double bound = activity[i] < lower ? lower : upper;
        const double size = std::max(std::fabs(bound), terms[i]);
        if (!(excess <= tolerance * size + kWholeFeasibility * coefficient[i])) return false;
    }
    return true;
}

// Moves of one or two integer columns by one each from the incumbent
// while one lowers the objective and keeps every row (the best move each
// pass): the relaxations' points rounded seldom meet equality rows, and the
// dive's first point is often far off (coupled triples: 630.25 where
// 146.25 is, one triple's two columns apart from 147.25).
void Search::improve() {
    const int n = s_.columns();
    if (n > kMostImproved) return;
    const RowAnalysis& parts = s_.instructions->parts(-1);
    std::vector<double> c(n, 0.0), own(n, 0.0);
    std::vector<std::vector<std::pair<int, double>>> mates(n);
    for (const auto& [j, v] : parts.linear) c[j] += s_.sense * v;
    for (const auto& [pair, v] : parts.quadratic) {
        if (v == 0.0) continue;
        if (pair.first == pair.second) own[pair.first] += s_.sense * v;
        else mates[pair.first].push_back({pair.second, s_.sense * v}), mates[pair.second].push_back({pair.first, s_.sense * v});
    }
    std::vector<double> y = incumbent_;
    std::vector<double> g(n);  // the objective's slope at y
    for (int j = 0; j < n; ++j) {
        g[j] = c[j] + 2.0 * own[j] * y[j];
        for (const auto& [i, v] : mates[j]) g[j] += v * y[i];
    }
    std::vector<double> activity(s_.rows(), 0.0), size(s_.rows(), 0.0);
    for (int j = 0; j < n; ++j)
        for (int e = s_.column_starts[j]; e < s_.column_starts[j + 1]; ++e) {
            activity[s_.row_indices[e]] += s_.coefficients[e] * y[j];
            size[s_.row_indices[e]] = std::max(size[s_.row_indices[e]], std::fabs(s_.coefficients[e]));
        }
    std::vector<double> lower(n), upper(n);
    for (int j = 0; j < n; ++j) {
        lower[j] = s_.column_lower[j], upper[j] = s_.column_upper[j];
        if (s_.column_types[j] == 'B') lower[j] = std::max(lower[j], 0.0), upper[j] = std::min(upper[j], 1.0);
    }
    // Integer columns that share no row with a continuous one (those stay
    // as the relaxation left them, and their rows with them).
    std::vector<bool> with_continuous(s_.rows(), false);
    for (int j = 0; j < n; ++j)
        if (s_.column_types[j] == 'C')
            for (int e = s_.column_starts[j]; e < s_.column_starts[j + 1]; ++e) with_continuous[s_.row_indices[e]] = true;
    std::vector<int> movable;
    for (int j : integers_) {
        bool free = true;
        for (int e = s_.column_starts[j]; e < s_.column_starts[j + 1] && free; ++e) free = !with_continuous[s_.row_indices[e]];
        if (free) movable.push_back(j);
    }
    // The rows a move touches stay within their bounds (to rounding beside
    // their own coefficients; the point is judged again as any other).
    std::vector<double> moved(s_.rows(), 0.0);
    std::vector<int> touched;
    auto rows_hold = [&](int i, double di, int j, double dj) {
        touched.clear();
        for (int e = s_.column_starts[i]; e < s_.column_starts[i + 1]; ++e) {
            const int r = s_.row_indices[e];
            if (moved[r] == 0.0) touched.push_back(r);
            moved[r] += s_.coefficients[e] * di;
        }
        if (j >= 0)
            for (int e = s_.column_starts[j]; e < s_.column_starts[j + 1]; ++e) {
                const int r = s_.row_indices[e];
                if (moved[r] == 0.0) touched.push_back(r);
                moved[r] += s_.coefficients[e] * dj;
            }
        bool hold = true;
        for (int r : touched) {
            const double v = activity[r] + moved[r], slack = 1e-9 * (1.0 + size[r]);
            if (!is_infinite(s_.row_lower[r]) && v < s_.row_lower[r] - slack * (1.0 + std::fabs(s_.row_lower[r]))) hold = false;
            if (!is_infinite(s_.row_upper[r]) && v > s_.row_upper[r] + slack * (1.0 + std::fabs(s_.row_upper[r]))) hold = false;
            moved[r] = 0.0;
        }
        return hold;
    };
    std::vector<double> product(static_cast<size_t>(n) * n, 0.0);  // the coefficient of x_i x_j
    for (int i = 0; i < n; ++i)
        for (const auto& [j, v] : mates[i]) product[static_cast<size_t>(i) * n + j] = v;
    auto mate = [&](int i, int j) { return product[static_cast<size_t>(i) * n + j]; };
    // (the moves' values in the model's units, the incumbent's in the search's)
    const double incumbent_value = incumbent_value_ / objective_factor_;
    const double floor = 1e-12 * (1.0 + std::fabs(incumbent_value));
    double value = incumbent_value;
    for (int pass = 0; pass < 10 * n; ++pass) {
        if (asked_to_stop()) break;
        double best = -floor;
        int bi = -1, bj = -1;
        double bdi = 0.0, bdj = 0.0;
        for (int i : movable) {
            for (double di : {-1.0, 1.0}) {
                if (y[i] + di < lower[i] - 1e-9 || y[i] + di > upper[i] + 1e-9) continue;
                const double alone = di * g[i] + own[i];
                if (alone < best && rows_hold(i, di, -1, 0.0)) best = alone, bi = i, bj = -1, bdi = di;
                for (int j : movable) {
                    if (j <= i) continue;
                    for (double dj : {-1.0, 1.0}) {
                        if (y[j] + dj < lower[j] - 1e-9 || y[j] + dj > upper[j] + 1e-9) continue;
                        const double change = alone + dj * g[j] + own[j] + di * dj * mate(i, j);
                        if (change < best && rows_hold(i, di, j, dj)) best = change, bi = i, bj = j, bdi = di, bdj = dj;
                    }
                }
            }
        }
        if (bi < 0) break;
        auto apply = [&](int j, double d) {
            y[j] += d;
            g[j] += 2.0 * own[j] * d;
            for (const auto& [k, v] : mates[j]) g[k] += v * d;
            for (int e = s_.column_starts[j]; e < s_.column_starts[j + 1]; ++e)
                activity[s_.row_indices[e]] += s_.coefficients[e] * d;
        };
        apply(bi, bdi);
        if (bj >= 0) apply(bj, bdj);
        value += best;
    }
    if (!(value < incumbent_value - floor)) return;
    double objective = 0.0;
    if (objective_tape_->evaluate(y.data(), objective, &context_) != KSERR_NONE || !std::isfinite(objective)) return;
    objective *= s_.sense * objective_factor_;
    std::vector<double> rows;
    max_violation(s_, y, rows, false);
    const double tolerance = continuous_ ? kPointFeasibility : kWholeFeasibility;
    if (relative_violation(s_, y, rows, &context_, kTermFeasibility, false, &units_) > tolerance) return;
    if (objective >= incumbent_value_) return;
    std::vector<double> in_search(y);
    primal_to_solver(scaled_, in_search.data(), n);
    if (!rows_hold_scaled(in_search)) return;
    incumbent_ = std::move(y);
    incumbent_value_ = objective;
    s_.progress.best = s_.sense * objective / objective_factor_;
}

bool Search::asked_to_stop() {
    if (stopped_) return true;  // (heard already, during a solve)
    const auto now = Clock::now();
    if (limits_.deadline && now >= *limits_.deadline) return timed_out_ = true;
    if (s_.solve_deadline && now >= *s_.solve_deadline) return timed_out_ = true;
    if (limits_.nodes > 0 && nodes_ >= limits_.nodes) return node_limit_ = true;
    if (now - last_poll_ < std::chrono::milliseconds(20)) return false;
    last_poll_ = now;
    if (callback_.function != nullptr && callback_.function(handle_, kLocationNonlinear, callback_.user_data) != 0)
        return stopped_ = true;
    return false;
}

// The split objective agrees with the model's own code at the start point
// and at two points off it (every column moved by 1, by -2), so that a
// bound the relaxations give is a bound on the model's objective.
bool Search::objective_agrees() {
    const int n = s_.columns();
    for (double shift : {0.0, 1.0, -2.0}) {
        std::vector<double> x(n);
        for (int j = 0; j < n; ++j) x[j] = start_value(s_, j) / scaled_.column_factor(j) + shift;
        const double split = f_.value(x.data());
        primal_to_model(scaled_, x.data(), n);
        double value = 0.0;
        if (objective_tape_->evaluate(x.data(), value, &context_) != KSERR_NONE || !std::isfinite(value)) return false;
        if (std::fabs(s_.sense * objective_factor_ * value - split) > 1e-9 * (1.0 + std::fabs(split))) return false;
    }
    return true;
}

Search::Root Search::run() {
    if (!objective_agrees()) return Root::NotSettled;
    build();
    std::priority_queue<Node, std::vector<Node>, WorseNode> open;
    Node root;
    const double* lower = lp_->getColLower();
    const double* upper = lp_->getColUpper();
    for (int j : integers_) root.lower.push_back(lower[j]), root.upper.push_back(upper[j]);
    root.bound = -kInfinity;
    for (size_t p = 0; p < integers_.size(); ++p)
        if (root.lower[p] > root.upper[p]) return Root::NotSettled;
    open.push(root);
    long next_id = 1;
    bool unproven = false;
    // Until a first point is found the search dives: the child on the side
    // of the relaxation's value next, its sibling queued.
    std::optional<Node> dive;
    while (!open.empty() || dive) {
        if (asked_to_stop()) break;
        Node node;
        if (dive) {
            node = std::move(*dive);
            dive.reset();
        } else {
            node = open.top();
            open.pop();
        }
        if (closed(node.bound)) continue;
        if (Clock::now() - last_log_ >= std::chrono::seconds(2)) {
            last_log_ = Clock::now();
            log_progress("progress", std::min(node.bound, open.empty() ? node.bound : open.top().bound), open.size());
        }
        s_.progress.nodes = static_cast<int>(++nodes_);
        s_.progress.active_nodes = static_cast<int>(open.size());
        const Relaxation r = relax(node);
        if (r.outcome == Outcome::Unsolved) {
            if (timed_out_ || (limits_.deadline && Clock::now() >= *limits_.deadline)) {
                timed_out_ = true;
                open.push(node);
                break;
            }
            if (nodes_ == 1) return Root::NotSettled;
            unproven = true;
            unproven_bound_ = std::min(unproven_bound_, node.bound);
            continue;
        }
        if (r.outcome == Outcome::Infeasible) {
            if (nodes_ == 1) return Root::NotSettled;
            continue;
        }
        learn(node, r.bound);
        if (nodes_ == 1) log_progress("root", r.bound, open.size());
        if (closed(r.bound)) continue;
        // The relaxation's point rounded may meet the model already.
        offer(r.x);
        if (closed(r.bound)) continue;
        if (r.vertex.empty()) probe_branches(node);
        int branch = branching_column(node, r.x);
        if (branch < 0) {
            // The interior-point optimum leaves continuous columns a hair
            // inside their bounds; the vertex may hold them there exactly.
            if (!r.vertex.empty()) offer(r.vertex);
            if (closed(r.bound)) continue;
            if (!r.cut_short) {
                // Integral, cut to the tolerance, and not closed: a point the
                // model's own numbers refuse; branch on what rounding moved.
                double farthest = 0.0;
                for (size_t p = 0; p < integers_.size(); ++p) {
                    const double v = r.x[integers_[p]], d = std::fabs(v - std::round(v));
                    if (d > farthest && node.lower[p] < node.upper[p]) farthest = d, branch = static_cast<int>(p);
                }
            }
            if (branch < 0) {
                // Its relaxation still being cut: later, with the cuts found since.
                if (r.cut_short && node.requeues < kMostRequeues) {
                    node.bound = std::max(node.bound, r.bound);
                    ++node.requeues;
                    open.push(node);
                } else {
                    unproven = true;
                    unproven_bound_ = std::min(unproven_bound_, std::max(node.bound, r.bound));
                }
                continue;
            }
        }
        const auto basis = std::shared_ptr<CoinWarmStartBasis>(dynamic_cast<CoinWarmStartBasis*>(lp_->getWarmStart()));
        const double v = r.x[integers_[branch]];
        Node down = node, up = node;
        down.bound = up.bound = std::max(node.bound, r.bound);
        down.depth = up.depth = node.depth + 1;
        down.requeues = up.requeues = 0;
        down.basis = up.basis = basis;
        down.basis_generation = up.basis_generation = generation_;
        down.upper[branch] = std::floor(v);
        up.lower[branch] = std::ceil(v);
        down.branched = up.branched = branch;
        down.side = 0, up.side = 1;
        down.moved = v - std::floor(v), up.moved = std::ceil(v) - v;
        down.parent_bound = up.parent_bound = std::max(node.bound, r.bound);
        if (down.upper[branch] == up.lower[branch]) down.upper[branch] -= 1.0;  // (v whole: rounding was refused)
        // (v a hair outside a whole bound of the node's: that value alone on
        // one side, so that each child is narrower than the node; a child
        // with the node's own bounds was searched again 3.67 million times)
        if (up.lower[branch] <= node.lower[branch]) {
            down.upper[branch] = node.lower[branch];
            up.lower[branch] = node.lower[branch] + 1.0;
        } else if (down.upper[branch] >= node.upper[branch]) {
            down.upper[branch] = node.upper[branch] - 1.0;
            up.lower[branch] = node.upper[branch];
        }
        down.id = next_id++;
        up.id = next_id++;
        // The side nearer the relaxation's value first among equal bounds.
        if (v - std::floor(v) >= 0.5) std::swap(down.id, up.id);
        const bool down_fits = down.lower[branch] <= down.upper[branch], up_fits = up.lower[branch] <= up.upper[branch];
        if (!has_incumbent() && down_fits && up_fits) {
            const bool down_first = v - std::floor(v) < 0.5;
            dive = down_first ? down : up;
            open.push(down_first ? up : down);
        } else {
            if (down_fits) open.push(down);
            if (up_fits) open.push(up);
        }
        s_.progress.bound =
            s_.sense * (open.empty() ? r.bound : std::min(open.top().bound, unproven_bound_)) / objective_factor_;
    }
    // The least bound of what is left: open nodes, those left unproven and
    // those the tolerance closed (at most the incumbent's value less the gap).
    if (dive) open.push(*dive);
    double least = has_incumbent() ? incumbent_value_ : kInfinity;
    while (!open.empty()) {
        least = std::min(least, open.top().bound);
        open.pop();
    }
    bound_ = std::min({least, unproven_bound_, closed_bound_});
    proven_ = !stopped_ && !timed_out_ && !node_limit_ && !unproven;
    // The proof stands only where the bound meets the best point within a
    // gap judged by what its terms amount to there: the coefficients' size
    // may take a column's units for its own (1E16 on the square of a column
    // that a tiny cost couples to an unbounded one).
    // Where every term is about 0 at the point (MIN = X2^2 at X2 = 0), the
    // bound is judged beside the objective's own size in the search's units,
    // the accuracy its linear programs have there.
    if (proven_ && has_incumbent() &&
        bound_ < incumbent_value_ - std::max(point_gap(), kNumericGap * std::min(gap_size_, 1.0)))
        proven_ = false;
    log_progress(proven_ ? "proven" : "ended", bound_, 0);
    return Root::Solved;
}

}  // namespace

namespace {

// implied_magnitude of every column in one pass over the matrix: each row's
// least and greatest activity over its columns' bounds, less the column's
// own share (a row's open sides counted, so that a row whose only open
// column is the one narrowed still narrows it), each limit widened by what
// rounding may leave of the row's terms.
std::vector<double> implied_magnitudes(const ModelStore& s) {
    const int n = s.columns(), m = s.rows();
    auto range = [&](int k) {
        double lo = is_infinite(s.column_lower[k]) ? -kInfinity : s.column_lower[k];
        double up = is_infinite(s.column_upper[k]) ? kInfinity : s.column_upper[k];
        if (s.column_types[k] == 'B') lo = std::max(lo, 0.0), up = std::min(up, 1.0);
        return std::pair{lo, up};
    };
    std::vector<double> low(m, 0.0), high(m, 0.0), size(m, 0.0);
    std::vector<int> low_open(m, 0), high_open(m, 0);
    for (int k = 0; k < n; ++k) {
        const auto [a, b] = range(k);
        for (int e = s.column_starts[k]; e < s.column_starts[k + 1]; ++e) {
            const int i = s.row_indices[e];
            const double c = s.coefficients[e];
            if (c == 0.0) continue;
            const double l = c > 0.0 ? a : b, h = c > 0.0 ? b : a;
            if (std::fabs(l) >= kInfinity) ++low_open[i];
            else low[i] += c * l, size[i] += std::fabs(c * l);
            if (std::fabs(h) >= kInfinity) ++high_open[i];
            else high[i] += c * h, size[i] += std::fabs(c * h);
        }
    }
    // (outward: up for a limit above, down for one below, in c's sign)
    auto rounding = [&](int i, double side, double c) { return 1e-12 * (size[i] + std::fabs(side)) / c; };
    std::vector<double> magnitude(n, kInfinity);
    for (int j = 0; j < n; ++j) {
        const auto [a, b] = range(j);
        double lo = a, up = b;
        for (int e = s.column_starts[j]; e < s.column_starts[j + 1]; ++e) {
            const int i = s.row_indices[e];
            const double c = s.coefficients[e];
            if (c == 0.0) continue;
            // The others' least and greatest activity: the row's less this column's share.
            const double l = c > 0.0 ? a : b, h = c > 0.0 ? b : a;
            const bool own_low_open = std::fabs(l) >= kInfinity, own_high_open = std::fabs(h) >= kInfinity;
            if (low_open[i] - (own_low_open ? 1 : 0) == 0 && !is_infinite(s.row_upper[i])) {
                const double others = low[i] - (own_low_open ? 0.0 : c * l);
                const double v = (s.row_upper[i] - others) / c + rounding(i, s.row_upper[i], c);
                if (c > 0.0) up = std::min(up, v);
                else lo = std::max(lo, v);
            }
            if (high_open[i] - (own_high_open ? 1 : 0) == 0 && !is_infinite(s.row_lower[i])) {
                const double others = high[i] - (own_high_open ? 0.0 : c * h);
                const double v = (s.row_lower[i] - others) / c - rounding(i, s.row_lower[i], c);
                if (c > 0.0) lo = std::max(lo, v);
                else up = std::min(up, v);
            }
        }
        if (lo > -kInfinity && up < kInfinity && lo <= up) magnitude[j] = std::max(std::fabs(lo), std::fabs(up));
    }
    return magnitude;
}

// The largest magnitude column j takes within its bounds narrowed once by
// each of its rows whose other columns are bounded; infinite where open.
double implied_magnitude(const ModelStore& s, int j) {
    double lo = is_infinite(s.column_lower[j]) ? -kInfinity : s.column_lower[j];
    double up = is_infinite(s.column_upper[j]) ? kInfinity : s.column_upper[j];
    if (s.column_types[j] == 'B') lo = std::max(lo, 0.0), up = std::min(up, 1.0);
    std::vector<double> low_activity(s.rows(), 0.0), high_activity(s.rows(), 0.0);
    std::vector<bool> open(s.rows(), false);
    for (int k = 0; k < s.columns(); ++k) {
        if (k == j) continue;
        const double a = is_infinite(s.column_lower[k]) ? -kInfinity : s.column_lower[k];
        const double b = is_infinite(s.column_upper[k]) ? kInfinity : s.column_upper[k];
        for (int e = s.column_starts[k]; e < s.column_starts[k + 1]; ++e) {
            const int i = s.row_indices[e];
            const double c = s.coefficients[e];
            if (c == 0.0) continue;
            if (a <= -kInfinity || b >= kInfinity) {
                open[i] = true;
                continue;
            }
            low_activity[i] += std::min(c * a, c * b);
            high_activity[i] += std::max(c * a, c * b);
        }
    }
    for (int e = s.column_starts[j]; e < s.column_starts[j + 1]; ++e) {
        const int i = s.row_indices[e];
        const double c = s.coefficients[e];
        if (c == 0.0 || open[i]) continue;
        // c x <= U - low and c x >= L - high
        if (!is_infinite(s.row_upper[i])) {
            const double v = (s.row_upper[i] - low_activity[i]) / c;
            if (c > 0.0) up = std::min(up, v);
            else lo = std::max(lo, v);
        }
        if (!is_infinite(s.row_lower[i])) {
            const double v = (s.row_lower[i] - high_activity[i]) / c;
            if (c > 0.0) lo = std::max(lo, v);
            else up = std::min(up, v);
        }
    }
    if (!(lo > -kInfinity && up < kInfinity) || lo > up) return kInfinity;
    return std::max(std::fabs(lo), std::fabs(up));
}

// The units the search works in: each continuous column at its own size
// (an integer column keeps its units, its values must stay whole), then
// each row's largest coefficient of unit size. A column in millionths beside
// integer columns of unit size left its square's coefficient of 1e12 as the
// objective's size, and the gap that closes a node with it: a model was
// "optimal" at 0 with its bound at -21.5.
Units search_units(const ModelStore& s) {
    UnitsChoice choice;
    choice.columns_by_own_size = true;
    choice.rows = false;
    choice.objective = false;
    Units u = choose_units(s, choice);
    u.column.resize(s.columns(), 1.0);
    // A large continuous column is brought down to the size of the integer
    // columns' values, no further: those keep their units, and beside a
    // column of millions at unit size an integer column of millions' square
    // of 1e-6 was lost, a model in millions "optimal" 25 % above its optimum.
    // Kept in its units beside integer columns of unit size, a column of up
    // to 1E8 whose cost and square weighed 4e-8 and 3e-16 had reduced costs
    // within the simplex's tolerance over its whole range, and its bound
    // lay 1.3 above the optimum. (Within 2^12 of that size it keeps its
    // units, within 2^6 where the objective holds its square.)
    // (the range its rows hold each column to, measured once)
    std::vector<double> rows_hold(s.columns());
    for (int j = 0; j < s.columns(); ++j) rows_hold[j] = implied_magnitude(s, j);
    double whole = 1.0;
    for (int j = 0; j < s.columns(); ++j) {
        if (s.column_types[j] == 'C') continue;
        const double lo = s.column_lower[j], up = s.column_upper[j];
        double size = is_infinite(lo) || is_infinite(up) ? rows_hold[j] : std::max(std::fabs(lo), std::fabs(up));
        // (by the range its rows hold it to where its bounds are far looser:
        // bounds of 1E9 on integer columns that rows keep within 7 left a
        // column of 1E8 in its units, and the search "Feasible")
        if (size > kLooseBound * rows_hold[j]) size = rows_hold[j];
        if (std::isfinite(size)) whole = std::max(whole, size);
    }
    whole = 1.0 / unit_size_factor(whole, 0.0);
    std::vector<double> kept(s.columns(), 12.0);
    for (const auto& [pair, v] : s.instructions->parts(-1).quadratic)
        if (v != 0.0) kept[pair.first] = kept[pair.second] = 6.0;
    // A small one is brought up however near 1: a column of range 3E-3 kept
    // its units, the cuts of its square, of 1e-7, lay within the simplex's
    // absolute tolerance, and a bound 4e-4 short of the optimum was left
    // unproven.
    for (int j = 0; j < s.columns(); ++j) {
        double& c = u.column[j];
        if (!(c > 1.0)) continue;
        c = std::max(1.0, c / whole);
        if (unit_size_factor(1.0 / c, kept[j]) == 1.0) c = 1.0;
    }
    // A continuous column that its bounds leave open but its rows hold to a
    // small range (XUNITS = 1E-6 * U, U in 0 .. 4) is brought to that size
    // too: at unit size its cost of 1E6 set the objective's scale, beside
    // which the other terms were rounding, and the search ended unproven.
    // One its rows hold to a large range and whose square the objective
    // holds is brought down as a bounded one is, to where that square is
    // least within that range, beside the columns that keep their units
    // (X1 in 0 .. 3.9E11 through rows, in a square of 1E-6 * X1 - 131072:
    // its slopes and its square's cuts lay within the simplex's tolerance,
    // X1 never left 5E8, and the search was "optimal" 1.9 % above the
    // optimum). Not by the rows alone: a bound of 1E11 that never binds
    // tells nothing of the column's size. Nor below the columns of millions
    // kept in their units: at unit size among them its cost set the
    // objective's scale, beside which their terms were lost.
    const RowAnalysis& parts = s.instructions->parts(-1);
    std::vector<double> own_square(s.columns(), 0.0), cost(s.columns(), 0.0);
    for (const auto& [pair, v] : parts.quadratic)
        if (pair.first == pair.second) own_square[pair.first] += v;
    for (const auto& [j, v] : parts.linear) cost[j] += v;
    std::vector<double> held(s.columns(), kInfinity), least(s.columns(), 0.0);
    for (int j = 0; j < s.columns(); ++j) {
        if (s.column_types[j] != 'C' || u.column[j] != 1.0) continue;
        held[j] = rows_hold[j];
        const double c = 1.0 / unit_size_factor(held[j], 0.0);
        if (c < 1.0) {
            u.column[j] = c;
            continue;
        }
        const double least_at = std::fabs(cost[j]) / (2.0 * std::fabs(own_square[j]));
        if (c > 1.0 && (is_infinite(s.column_lower[j]) || is_infinite(s.column_upper[j])) && own_square[j] != 0.0 &&
            std::isfinite(least_at) && least_at > 0.0)
            least[j] = std::min(least_at, held[j]);
    }
    // (Only columns with terms of their own count: one its rows hold to 3E12
    // with no cost has none to lose, and kept the next column's square in
    // units of 1.) Where one of them already sets the objective's scale by
    // a cost a unit far steeper than the square's there (beyond 2^6), the
    // square is brought down further, until its own cost a unit meets that
    // (beside a column of 2 whose cost was 4E12, a square's column of 2E9
    // at the size of the others weighed 2.3E6 a unit, its cuts stalled
    // within CLP's tolerance and the search's bound was 0.3 % short).
    double kept_size = whole, steepest = 0.0;
    for (int j = 0; j < s.columns(); ++j)
        if (u.column[j] == 1.0 && least[j] == 0.0 && held[j] < kInfinity && (cost[j] != 0.0 || own_square[j] != 0.0)) {
            kept_size = std::max(kept_size, 1.0 / unit_size_factor(held[j], 0.0));
            steepest = std::max(steepest, std::fabs(cost[j]) + std::fabs(own_square[j]) * held[j]);
        }
    for (int j = 0; j < s.columns(); ++j) {
        if (!(least[j] > 0.0)) continue;
        const double c = 1.0 / unit_size_factor(least[j], 0.0);
        double by = c / kept_size;
        const double slope = std::fabs(cost[j]) + std::fabs(own_square[j]) * least[j];
        if (const double room = steepest / slope;
            std::isfinite(room) && room > by && unit_size_factor(room / by, kept[j]) != 1.0)
            by = std::min(c, 1.0 / unit_size_factor(room, 0.0));
        if (by > 1.0 && unit_size_factor(1.0 / by, kept[j]) != 1.0) u.column[j] = by;
    }
    u.objective = 1.0;
    u.row.clear();
    auto clp = make_clp(s);
    scale_clp(*clp, u);
    u.row = rows_to_unit_size(*clp).row;
    return u;
}

// What a search (or the searches of a model's blocks) found, in the
// minimised sense.
struct SearchAnswer {
    std::vector<double> point;  // none found: empty
    double bound = -kInfinity;
    bool proven = false;
    bool infeasible = false;  // proven: no point meets the rows
    long nodes = 0, iterations = 0;
    int rc = KSERR_NONE;  // the search's end: interrupted, time or node limit
};

// The answer as the model's integer solution.
int record_answer(Model& m, pKSmodel handle, ModelStore& s, const SearchAnswer& a, double tightened_tolerance,
                  Clock::time_point start, int* status) {
    s.clear_solution();
    Solution& sol = s.solution;
    sol.method = kSolvedByBranchAndBound;
    sol.has_mip = true;
    sol.mip_nodes = static_cast<int>(std::min<long>(a.nodes, 2147483647L));
    sol.nlp_iterations = static_cast<int>(std::min<long>(a.iterations, 2147483647L));
    sol.tightened_integer_tolerance = tightened_tolerance;
    sol.mip_bound = std::isfinite(a.bound) && std::fabs(a.bound) < 1e29 ? s.sense * a.bound : s.sense * -kInfinity;
    if (!a.point.empty()) {
        sol.has_incumbent = true;
        sol.mip_primal = a.point;
        double objective = 0.0;
        const InstructionModel& im = s.instructions->with_tapes();
        const EvalContext context = context_of(m, handle);
        im.tape(-1).evaluate(sol.mip_primal.data(), objective, &context);
        sol.mip_objective = objective;
        sol.mip_infeasibility = max_violation(s, sol.mip_primal, sol.mip_activity, false);
    }
    sol.mip_status = a.proven ? KS_STATUS_OPTIMAL : !a.point.empty() ? KS_STATUS_FEASIBLE : KS_STATUS_UNKNOWN;
    if (a.infeasible) {
        sol.mip_status = KS_STATUS_INFEASIBLE;
        sol.mip_bound = s.sense * kInfinity;
    }
    sol.elapsed = std::chrono::duration<double>(Clock::now() - start).count();
    if (status != nullptr) *status = sol.mip_status;
    return a.rc;
}

// The blocks of columns that no row and no product of the objective link,
// each holding an integer column (a block without one joins the first), in
// the order of their first columns; one block when the model does not split.
std::vector<std::vector<int>> independent_blocks(const ModelStore& s) {
    const int n = s.columns();
    Unions unions(n);
    auto root = [&](int j) { return unions.root(j); };
    std::vector<int> first_in_row(s.rows(), -1);
    for (int j = 0; j < n; ++j)
        for (int k = s.column_starts[j]; k < s.column_starts[j + 1]; ++k) {
            int& first = first_in_row[s.row_indices[k]];
            if (first < 0) first = j;
            else unions.join(j, first);
        }
    for (const auto& [pair, c] : s.instructions->parts(-1).quadratic)
        if (c != 0.0) unions.join(pair.first, pair.second);
    std::vector<int> block_of(n, -1);
    std::vector<std::vector<int>> blocks;
    for (int j = 0; j < n; ++j) {
        int& b = block_of[root(j)];
        if (b < 0) b = static_cast<int>(blocks.size()), blocks.emplace_back();
        blocks[b].push_back(j);
    }
    std::vector<std::vector<int>> kept, plain;
    for (auto& block : blocks) {
        const bool integer = std::any_of(block.begin(), block.end(), [&](int j) { return s.column_types[j] != 'C'; });
        (integer ? kept : plain).push_back(std::move(block));
    }
    if (kept.empty()) return {};
    for (const auto& block : plain) kept.front().insert(kept.front().end(), block.begin(), block.end());
    std::sort(kept.front().begin(), kept.front().end());
    return kept;
}

// The part of the model over one block's columns as instruction code: its
// share of the objective (the constant goes with the first block) and its
// rows, each compared with 0 (a row bounded on both sides is two rows).
NlpCode block_code(const ModelStore& s, const std::vector<int>& block, bool with_constant) {
    const int n = s.columns();
    std::vector<int> local(n, -1);
    for (size_t p = 0; p < block.size(); ++p) local[block[p]] = static_cast<int>(p);
    NlpCode c;
    const InstructionModel& im = *s.instructions;
    c.sense = im.senses.empty() ? 1 : im.senses[0];
    c.objectives = 1;
    c.variables = static_cast<int>(block.size());
    auto number = [&](double v) {
        c.code.push_back(KSOP_PUSHNUM);
        c.code.push_back(static_cast<int>(c.constants.size()));
        c.constants.push_back(v);
    };
    auto column = [&](int j) { c.code.push_back(KSOP_PUSHVAR), c.code.push_back(local[j]); };
    auto add = [&] { c.code.push_back(KSOP_PLUS); };
    const RowAnalysis& objective = im.parts(-1);
    c.objective_starts.push_back(0);
    number(with_constant ? objective.constant : 0.0);
    for (const auto& [j, v] : objective.linear)
        if (local[j] >= 0 && v != 0.0) number(v), column(j), c.code.push_back(KSOP_MULTIPLY), add();
    for (const auto& [pair, v] : objective.quadratic)
        if (local[pair.first] >= 0 && v != 0.0) {
            number(v), column(pair.first), c.code.push_back(KSOP_MULTIPLY);
            column(pair.second), c.code.push_back(KSOP_MULTIPLY), add();
        }
    c.objective_lengths.push_back(static_cast<int>(c.code.size()));
    // The block's rows, row-wise.
    std::vector<std::vector<std::pair<int, double>>> rows(s.rows());
    for (int j : block)
        for (int k = s.column_starts[j]; k < s.column_starts[j + 1]; ++k)
            rows[s.row_indices[k]].push_back({j, s.coefficients[k]});
    auto row = [&](const std::vector<std::pair<int, double>>& terms, double rhs, char type) {
        c.row_starts.push_back(static_cast<int>(c.code.size()));
        number(-rhs);
        for (const auto& [j, v] : terms) number(v), column(j), c.code.push_back(KSOP_MULTIPLY), add();
        c.row_lengths.push_back(static_cast<int>(c.code.size()) - c.row_starts.back());
        c.row_types.push_back(type);
        ++c.constraints;
    };
    for (int i = 0; i < s.rows(); ++i) {
        if (rows[i].empty()) continue;
        const double lo = s.row_lower[i], up = s.row_upper[i];
        if (!is_infinite(lo) && lo == up) {
            row(rows[i], lo, 'E');
            continue;
        }
        if (!is_infinite(lo)) row(rows[i], lo, 'G');
        if (!is_infinite(up)) row(rows[i], up, 'L');
    }
    for (int j : block) {
        c.variable_types.push_back(s.column_types[j]);
        c.lower.push_back(s.column_lower[j]);
        c.upper.push_back(s.column_upper[j]);
        c.initial.push_back(start_value(s, j));
    }
    c.has_initial = true;
    return c;
}

// A model whose columns fall into independent blocks: each block searched
// alone (the search over the whole would branch on every block's columns
// together, its bound rising by one block's share a branch). Empty when
// the model does not split, or a block's search does not take its part
// (the search over the whole, or the caller's, decides then).
std::optional<SearchAnswer> search_blocks(Model& m, const ModelStore& s,
                                          std::optional<Clock::time_point> deadline) {
    const std::vector<std::vector<int>> blocks = independent_blocks(s);
    if (blocks.size() < 2) return std::nullopt;
    // Rows no column stands in are the whole model's to judge.
    std::vector<bool> has_entries(s.rows(), false);
    for (int i : s.row_indices) has_entries[i] = true;
    if (std::find(has_entries.begin(), has_entries.end(), false) != has_entries.end()) return std::nullopt;
    SearchAnswer whole;
    whole.point.assign(s.columns(), 0.0);
    whole.bound = 0.0;
    whole.proven = true;
    bool every_point = true;
    for (size_t b = 0; b < blocks.size(); ++b) {
        NlpCode c = block_code(s, blocks[b], b == 0);
        ScratchModel scratch(m);
        if (KSloadNLPCode(scratch.handle(), c.constraints, 1, c.variables, static_cast<int>(c.constants.size()),
                          &c.sense, c.row_types.data(), c.variable_types.data(), c.code.data(),
                          static_cast<int>(c.code.size()), nullptr, c.constants.data(), c.initial.data(),
                          c.objective_starts.data(), c.objective_lengths.data(), c.row_starts.data(),
                          c.row_lengths.data(), c.lower.data(), c.upper.data()) != KSERR_NONE)
            return std::nullopt;
        ModelStore& part = store_of(scratch.model());
        part.solve_deadline = deadline;
        int st = KS_STATUS_UNKNOWN;
        const std::optional<int> rc = solve_convex_integer_qp(scratch.model(), scratch.handle(), part, &st);
        if (!rc) return std::nullopt;
        const Solution& sol = part.solution;
        if (sol.mip_status == KS_STATUS_INFEASIBLE && *rc == KSERR_NONE) {
            // No point of this block: none of the whole.
            SearchAnswer none;
            none.infeasible = true;
            none.nodes = whole.nodes + sol.mip_nodes;
            none.iterations = whole.iterations + sol.nlp_iterations;
            return none;
        }
        whole.nodes += sol.mip_nodes;
        whole.iterations += sol.nlp_iterations;
        whole.bound += part.sense * sol.mip_bound;
        whole.proven = whole.proven && sol.mip_status == KS_STATUS_OPTIMAL;
        if (sol.has_incumbent && sol.mip_primal.size() == blocks[b].size())
            for (size_t p = 0; p < blocks[b].size(); ++p) whole.point[blocks[b][p]] = sol.mip_primal[p];
        else every_point = false;
        if (*rc != KSERR_NONE) {
            // Stopped: the blocks not searched yet have no point and no bound.
            whole.rc = *rc;
            whole.proven = false;
            if (b + 1 < blocks.size()) every_point = false, whole.bound = -kInfinity;
            break;
        }
    }
    if (!every_point) whole.point.clear();
    return whole;
}

}  // namespace

std::optional<int> solve_convex_integer_qp(Model& m, pKSmodel handle, ModelStore& s, int* status) {
    if (!is_convex_integer_qp(handle, s)) return std::nullopt;
    // Dense algebra on one thread: the same steps and bounds on any number
    // of cores, and the shares' and directions' small solves do not wait on
    // OpenBLAS's threads spinning for work (an 82-column model's split took
    // 20 s on a busy machine).
    const DenseAlgebraOnOneThread one_thread;
    const auto start = Clock::now();
    Limits limits;
    const double seconds = time_limit_seconds(
        m, {kParamMipTimeLimit, kParamSolverTimeLimit, kParamOtherTimeLimits[0], kParamOtherTimeLimits[1]});
    if (seconds > 0.0) limits.deadline = start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(seconds));
    if (s.solve_deadline && (!limits.deadline || *s.solve_deadline < *limits.deadline)) limits.deadline = s.solve_deadline;
    limits.nodes = std::max(0, m.int_parameter(kParamMipNodeLimit));
    limits.relative_gap = std::max(0.0, m.double_parameter(kParamMipRelativeGap));
    limits.absolute_gap = std::max(0.0, m.double_parameter(kParamMipAbsoluteGap));
    const double set_tolerance = std::max(0.0, m.double_parameter(kParamMipIntegerTolerance));
    // The search's rows are of unit size (see Search::build): an integer
    // column's tolerance is judged by the rows it sees. Taken at the rows of
    // 1e11 as given, it was 1e-15, and the search branched on rounding noise
    // for minutes.
    const Units scaled = search_units(s);
    const double tolerance = integer_tolerance_for_coefficients(s, BinaryExtension{}, set_tolerance, scaled.row);
    if (tolerance > 0.0) limits.integer_tolerance = std::min(limits.integer_tolerance, tolerance);
    const double tightened = tolerance != set_tolerance ? tolerance : 0.0;

    s.progress = Progress{};
    if (std::optional<SearchAnswer> blocks = search_blocks(m, s, limits.deadline))
        return record_answer(m, handle, s, *blocks, tightened, start, status);
    Search search(m, handle, s, limits, scaled);
    const Search::Root root = search.run();
    search.report_nodes();
    if (root == Search::Root::NotSettled) return std::nullopt;
    const bool ended = search.stopped() || search.timed_out() || search.node_limit();
    // A search that ends with nothing found proves the model infeasible
    // where every node's relaxation was (its cuts hold at every integer
    // point, and only the linear rows can leave a relaxation without a
    // point) and a search over the linear rows alone, in their own units,
    // agrees; else the general search decides. (It decided before in any
    // case, and on rows in units of 1e-7 its local solves' absolute
    // tolerances met them at whole points a step off: "Feasible" with no
    // objective, or no answer, where no point exists.)
    if (!search.has_incumbent() && !ended) {
        if (!search.proven() || !linear_rows_admit_no_point(m, handle, s)) return std::nullopt;
        SearchAnswer none;
        none.infeasible = true;
        none.nodes = search.nodes();
        none.iterations = search.iterations();
        return record_answer(m, handle, s, none, tightened, start, status);
    }

    // The continuous columns of the search's point come from linear programs
    // over cuts: near the best for its integer columns, not at it (a flat
    // objective hides the difference within the gap). The continuous path
    // solves them for those integer columns; its point is taken when it is
    // better by more than rounding of the two values (else the search's own
    // point, which meets the rows exactly, stands). Beside the values, not
    // 1: MIN = X2^2 with X2 <= 0 ended at X2 = -3E-5, 9.3E-10 above the
    // optimum 0 that the continuous path reached, and the point check
    // rightly said it was not stationary.
    // And only where it meets every row and bound as well as the search's
    // point, each beside its own size, or its gain is far more than its
    // breach could buy: a gain bought by a breach is none (X5 <= 2 broken
    // by 1e-8 made -9.00000005 "better" than -9, and the answer "Global
    // optimal" with infeasibilities of 1e-8).
    std::vector<double> point;
    if (search.has_incumbent()) point = search.incumbent();
    double bound = search.bound();
    bool proven = search.proven();
    const bool has_continuous = std::find(s.column_types.begin(), s.column_types.end(), 'C') != s.column_types.end();
    if (!point.empty() && has_continuous && !search.stopped()) {
        std::vector<double> y = point, activity;
        double completed = 0.0;
        bool ended = false;
        int st = KS_STATUS_UNKNOWN;
        const InstructionModel& im = s.instructions->with_tapes();
        const EvalContext context = context_of(m, handle);
        double before = 0.0, after = 0.0;
        const Units units = feasibility_units(s, context);
        auto breach = [&](const std::vector<double>& x) {
            std::vector<double> at;
            max_violation(s, x, at, false);  // (for the activities)
            return relative_violation(s, x, at, &context, kPointFeasibility, true, &units);
        };
        // (Nor where its breach could not have bought its gain: a gain of
        // many times the breach's share of the objective is the search's
        // shortfall. A model whose rows held a column of 3E12 with no cost
        // kept it in units of 1, and the next column's square, in units of
        // 2E9, weighed 5e-9 a unit, within CLP's dual tolerance: its cuts
        // stalled and the search's bound was taken as proven 72 % short of
        // the optimum, which the re-solve found 2.5e-8 from the rows where
        // the search's point was 1.6e-8; and an optimum of 4.375E-4 whose
        // cuts left the search 3.9e-6 of it above was reached within 3e-7
        // at a point that broke a row by 4.7e-11 of its size.)
        auto gain_beside_breach = [&] {
            const double scale = std::max({std::fabs(before), std::fabs(after), search.largest_term_at(point),
                                           search.largest_term_at(y)}),
                         by = breach(y);
            return by <= kPointFeasibility && s.sense * (before - after) > kBreachGainFactor * by * scale;
        };
        if (complete_continuous(m, handle, s, y, completed, activity, ended, st) &&
            im.tape(-1).evaluate(point.data(), before, &context) == KSERR_NONE &&
            im.tape(-1).evaluate(y.data(), after, &context) == KSERR_NONE && std::isfinite(after) &&
            s.sense * after < s.sense * before - 1e-9 * std::max(std::fabs(before), std::fabs(after)) &&
            (breach(y) <= std::max(breach(point), kRoundingShare) || gain_beside_breach())) {
            point = std::move(y);
            // A point below the search's bound shows that bound wrong (a
            // column of 5E8 whose square weighs 2E-16 left its relaxations
            // numbers of 1e15, and a search 'proven' at 30.625 was bettered
            // to 29.75): no bound, and no proof.
            const double value = s.sense * after;
            if (value < bound - search.gap_at(point, value)) bound = -kInfinity, proven = false;
            // Nodes whose cuts were still closing in on their relaxations
            // when the rounds ran out are left open at their bounds, the
            // least of them the search's bound, and cuts can leave a
            // continuous column a hair from its best: a point solved again
            // that meets the bound within the gap there closes them (rows
            // in 1e3: "Feasible" -1.189024 with its bound 1e-5 below;
            // MIN = 0.001 * (X1^2 - X2) left at X1 = 2^-10, 9.5E-10 above 0).
            else if (!proven && !search.stopped() && !search.timed_out() && !search.node_limit() &&
                     value <= bound + search.gap_at(point, value))
                proven = true;
        }
    }

    SearchAnswer answer;
    answer.point = std::move(point);
    answer.bound = bound;
    answer.proven = proven;
    answer.nodes = search.nodes();
    answer.iterations = search.iterations();
    answer.rc = search.stopped() ? KSERR_INTERRUPTED
                : search.timed_out() ? KSERR_TIME_LIMIT
                : search.node_limit() ? KSERR_LIMIT_REACHED
                                      : KSERR_NONE;
    return record_answer(m, handle, s, answer, tightened, start, status);
}

}  // namespace korva
