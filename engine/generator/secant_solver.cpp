// The secant solver tries cheap guesses first (the current value, and the
// root of a row of the form x - h(others) = 0), then a safeguarded secant
// search driven by ROOTER, and finally checks that the root is integral for
// an integer variable and unique near the point found.
#include "engine/generator/secant_solver.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/executor/eval_expression.h"
#include "engine/generator/generator_support.h"
#include "engine/generator/integer_rounding.h"
#include "engine/generator/rooter.h"
#include "engine/kernel/clock.h"

namespace {

constexpr double kTol = static_cast<double>(1e-12f);
constexpr double kSep = 1e-11;
constexpr double kShift = static_cast<double>(0.01f);
constexpr double kGrow = static_cast<double>(1.1f);
constexpr int32_t kStepLimit = 120;
constexpr int32_t kMaxFrame = 60;
constexpr int32_t kDomainError = 5;

struct Point {
    double x = 0.0, f = 0.0, g = 0.0;
    int32_t s = 0;
};

int32_t sign_class(double f) { return f >= 0.0 ? 1 : -1; }

class Solver {
public:
    Solver(WORKWORD* work, PRXTYPE& st, int32_t row, int32_t var, int32_t& ndom,
           const RowEvaluation& evaluate)
        : work_(work), st_(st), row_(row), var_(var), ndom_(ndom), evaluate_(evaluate) {}

    // Evaluates the row with the variable at x.
    int32_t eval(double x, double& f, double& hint) {
        gen::putd(work_, st_, st_.VARVALH, var_, x);
        int32_t status = 0;
        f = 0.0;
        hint = 0.0;
        evaluate_(work_, st_, row_, f, status, hint);
        if (status == kDomainError) ++ndom_;
        return status;
    }

    void run(int32_t& nosoln);

private:
    // A row value counts as 0 within TOL of the row's own size (its value
    // with the variable at 0, its other numbers: at least 1), and two points
    // as one within TOL of their size (at least 1): a row or a variable in
    // millions is judged as the same one in units of one.
    bool zero(double f) const { return std::fabs(f) <= kTol * row_size_; }
    static bool same_point(double y, double x) { return std::fabs(y - x) <= kTol * std::max(1.0, std::fabs(x)); }
    void measure_row(int32_t status, double f0) {
        if (status == 0 && std::isfinite(f0)) row_size_ = std::max(1.0, std::fabs(f0));
    }
    void refine(double lo, double hi, double& x, double& f);
    double row_size_ = 1.0;
    bool bounds(double& lo, double& hi);
    bool search(double lo, double hi, Point start, Point second, double& x, double& f);
    int32_t root_check(double lo, double hi, int32_t type, double x);
    bool root_elsewhere(double lo, double hi, double x);
    void trace_entry(double value);

    WORKWORD* work_;
    PRXTYPE& st_;
    int32_t row_, var_;
    int32_t& ndom_;
    const RowEvaluation& evaluate_;
};

bool Solver::bounds(double& lo, double& hi) {
    lo = gen::getd(work_, st_, st_.VARLBH, var_);
    hi = gen::getd(work_, st_, st_.VARUBH, var_);
    if (lo == 0.0 && hi == -st_.PINF) {
        lo = -st_.PINF;
        hi = st_.PINF;
    }
    if (gen::geti(work_, st_, st_.VARTYPH, var_) == 1) {
        lo = CEIL_TO_INT(lo);
        hi = FLOOR_TO_INT(hi);
    }
    return lo <= hi;
}

void Solver::trace_entry(double value) {
    gen::trace_blank(st_);
    ListLine line;
    line.text(" IN SECSLV, ROW, VAR, DTEMP:")
        .text(gen::row_name(work_, st_, row_, 60))
        .text(gen::variable_name(work_, st_, var_, 60))
        .real(value);
    gen::trace(st_, line);
}

// The ROOTER loop; true with the accepted point, false after the step limit
// with the last point tried.
bool Solver::search(double lo, double hi, Point start, Point second, double& x, double& f) {
    double xs[4] = {start.x, second.x, 0.0, 0.0};
    double fs[4] = {start.f, second.f, 0.0, 0.0};
    double gs[4] = {start.g, second.g, 0.0, 0.0};
    int32_t ss[4] = {start.s, second.s, 0, 0};
    for (int32_t k = 1; k <= kStepLimit; ++k) {
        ROOTER(xs, fs, gs, ss);
        x = xs[0];
        // A step to a point past the largest number has no root to find.
        if (!std::isfinite(x) || CHECK_INTERRUPT(st_) > 0) return false;
        double hint = 0.0;
        const int32_t status = eval(x, f, hint);
        const bool valid = status <= 0 && std::isfinite(f);
        fs[0] = std::isfinite(f) ? f : 0.0;
        if (!valid) {
            gs[0] = x - 1.0;
            ss[0] = 0;
        } else if (x < lo - st_.FLFTOL) {
            gs[0] = std::min(lo + 1e-5 / k, hi) - x;
            ss[0] = 0;
        } else if (x > hi + st_.FLFTOL) {
            gs[0] = x - std::max(hi - 1e-5 / k, lo);
            ss[0] = 0;
        } else {
            gs[0] = hint;
            ss[0] = sign_class(f);
            // ROOTER's own test is absolute: a row of numbers in the
            // hundreds of billions cannot get nearer 0 than its rounding.
            if (zero(f)) ss[3] = 0;
        }
        if (st_.TRACELV >= 3) {
            gen::trace(st_, " AFTER ROOTER, I, X, F( X), ISFZ:");
            gen::trace(st_, ListLine().integer(k).real(x).real(f).integer(ss[3]));
        }
        if (ss[3] == 0) return true;
    }
    return false;
}

// Integrality and uniqueness of the root x: 0 unique, -1 not unique, 1 not
// integral.
int32_t Solver::root_check(double lo, double hi, int32_t type, double x) {
    if (type == 1 && std::fabs(ROUND_TO_INT(x) - x) > kTol) return 1;
    // Close to x: the first point that evaluates decides (a value of 0
    // there means the root is not isolated).
    auto close_check = [&]() {
        double f = 0.0, hint = 0.0;
        if (type == 0 && std::fabs(x) > kTol) {
            for (double factor : {1.1, 1.0 / 1.1}) {
                const double y = std::max(lo, std::min(hi, x * factor));
                if (same_point(y, x)) continue;
                if (eval(y, f, hint) == 0) return zero(f) ? -1 : 0;
            }
        }
        const double d = type == 1 ? 1.0 : 0.1;
        for (double step : {d, -d}) {
            const double y = std::max(lo, std::min(hi, x + step));
            if (same_point(y, x)) continue;
            if (eval(y + step, f, hint) == 0) return zero(f) ? -1 : 0;
        }
        return 0;
    };
    const int32_t result = close_check();
    // Farther away: a variable fixed by a row with another root inside its
    // bounds (X^2 = 4 with X free; 3X - X^2 = 2 with X integer in 0..4) must
    // not be substituted, or the root taken would decide the optimum unseen
    // (or make the other rows infeasible where the other root meets them).
    if (result == 0) {
        const int32_t domain_errors = ndom_;  // the search's count, not the check's
        const bool elsewhere = root_elsewhere(lo, hi, x);
        ndom_ = domain_errors;
        if (elsewhere) return -1;
    }
    return result;
}

// True when the row has a root within the bounds away from x: a zero, or a
// change of sign between two neighbouring sample points that lie on one
// side of x. Points where the row cannot be evaluated are passed over.
bool Solver::root_elsewhere(double lo, double hi, double x) {
    const double scale = std::max(1.0, std::fabs(x));
    const double away = 1e-3 * scale;
    std::vector<double> points;
    auto add = [&](double y) {
        if (y >= lo && y <= hi && std::isfinite(y)) points.push_back(y);
    };
    if (std::fabs(lo) < st_.PINF && std::fabs(hi) < st_.PINF) {
        constexpr int kSteps = 32;
        for (int k = 0; k <= kSteps; ++k) add(lo + (hi - lo) * k / kSteps);
    } else {
        add(lo);
        add(hi);
    }
    add(-x);
    // Steps from half the scale up to a million times it (22 doublings); a
    // step past the largest number ends them, as no point lies beyond.
    double d = 0.5 * scale;
    for (int k = 0; k < 22 && std::isfinite(d); ++k, d *= 2.0) {
        add(x - d);
        add(x + d);
    }
    std::sort(points.begin(), points.end());
    points.erase(std::unique(points.begin(), points.end()), points.end());
    double previous_y = 0.0, previous_f = 0.0, hint = 0.0;
    bool have_previous = false;
    for (double y : points) {
        double f = 0.0;
        if (eval(y, f, hint) != 0 || !std::isfinite(f)) {
            have_previous = false;
            continue;
        }
        const bool far = std::fabs(y - x) > away;
        if (far && zero(f)) return true;
        const bool same_side = (previous_y > x + away && y > x + away) || (previous_y < x - away && y < x - away);
        if (have_previous && same_side && !zero(previous_f) && !zero(f) &&
            (previous_f < 0.0) != (f < 0.0))
            return true;
        previous_y = y;
        previous_f = f;
        have_previous = true;
    }
    return false;
}

// The search stops where its steps grow small beside the point, which
// leaves the root of a row of numbers in the millions a few units of
// rounding short (9e5 - 3e-7): a variable fixed from it next then finds
// its row broken by that much. Secant steps from the point, kept while
// they bring the row nearer 0, take it to the root's last digits.
void Solver::refine(double lo, double hi, double& x, double& f) {
    double hint = 0.0;
    for (int step = 0; step < 3 && f != 0.0; ++step) {
        const double d = 1e-7 * std::max(1.0, std::fabs(x));
        double fd = 0.0, fy = 0.0;
        if (eval(x + d, fd, hint) != 0 || !std::isfinite(fd) || fd == f) return;
        const double y = x - f * d / (fd - f);
        if (!std::isfinite(y) || y < lo - st_.FLFTOL || y > hi + st_.FLFTOL) return;
        if (eval(y, fy, hint) != 0 || !std::isfinite(fy) || std::fabs(fy) >= std::fabs(f)) return;
        x = y;
        f = fy;
    }
}

void Solver::run(int32_t& nosoln) {
    ndom_ = 0;
    const double current = gen::getd(work_, st_, st_.VARVALH, var_);
    if (st_.TRACELV >= 3) trace_entry(current);
    double lo = 0.0, hi = 0.0;
    if (!bounds(lo, hi)) {
        nosoln = 1;
        return;
    }
    const int32_t type = gen::geti(work_, st_, st_.VARTYPH, var_);

    double x = 0.0, f = 0.0, hint = 0.0;
    bool have_root = false;
    Point start;
    start.x = type == 1 ? ROUND_TO_INT(current) : current;
    start.x = start.x < lo ? lo : std::min(start.x, hi);
    row_size_ = 1.0;
    int32_t status = eval(start.x, start.f, hint);
    if (status == 0 && std::fabs(start.f) <= kTol) {
        x = start.x;
        f = start.f;
        have_root = true;
    } else if (status == 0) {
        start.g = hint;
        start.s = sign_class(start.f);
    } else {
        start.g = start.f;
        start.s = 0;
    }

    if (!have_root) {
        double f0 = 0.0;
        const int32_t at_zero = eval(0.0, f0, hint);
        measure_row(at_zero, f0);
        if (at_zero == 0) {
            double xg = -f0;
            if (std::fabs(xg - start.x) <= kSep) xg += kShift;
            double fg = 0.0;
            if (eval(xg, fg, hint) == 0 && zero(fg) && lo <= xg && xg <= hi) {
                x = xg;
                f = fg;
                have_root = true;
            }
        }
    }

    if (!have_root) {
        Point second;
        second.x = kGrow * start.x + kShift;
        if (std::fabs(second.x - start.x) <= kSep) second.x = start.x + kShift;
        status = eval(second.x, second.f, hint);
        if (status == 0 && lo <= second.x && second.x <= hi) {
            second.g = hint;
            second.s = sign_class(second.f);
        } else {
            second.g = second.f;
            second.s = 0;
        }
        have_root = search(lo, hi, start, second, x, f);
        if (have_root) refine(lo, hi, x, f);
        if (!have_root) nosoln = 1;
    }

    if (have_root) nosoln = root_check(lo, hi, type, x);

    gen::putd(work_, st_, st_.VARVALH, var_, x);
    gen::putd(work_, st_, st_.ROWSLKH, row_, f);
    if (st_.TRACELV >= 3)
        gen::trace(st_, ListLine().text(" EXIT SECSLV, NOSOLN, X, F(X):").integer(nosoln).real(x).real(f));
}

}  // namespace

void EVALUATE_ROW(WORKWORD* work, PRXTYPE& st, int32_t row, double& value, int32_t& status,
                  double& hint) {
    const int32_t start = gen::geti(work, st, st.ROWI1H, row);
    int32_t a = gen::geti(work, st, st.ROWBEGH, row);
    int32_t n = gen::geti(work, st, st.ROWBEGH, row + 1) - a;
    if (n > 0 && gen::geti(work, st, st.ROWNAMEH, row) > 0) {
        const int32_t h = n / 2;
        n = h;
        a += h;
    }
    if (n > kMaxFrame) {
        status = 8;
        return;
    }
    int32_t frame[kMaxFrame] = {};
    for (int32_t i = 0; i < n; ++i) frame[i] = gen::geti(work, st, st.SAROWH, a + i);
    int32_t k = 0;
    double result = 0.0;
    const int32_t* code = block_addr(work, st, st.ILISTH);
    EVAL_EXPRESSION(work, st, code, start, INTBIG, frame, n, nullptr, k, 0, status, hint, result);
    if (status == kDomainError) {
        value = st.ERRRA1;
    } else {
        value = result;
        if (status < 1) status = 0;
    }
}

void SECSLV_WITH(WORKWORD* work, PRXTYPE& st, int32_t row, int32_t var, int32_t& ndom,
                 int32_t& nosoln, const RowEvaluation& evaluate) {
    Solver(work, st, row, var, ndom, evaluate).run(nosoln);
}

void SECSLV(WORKWORD* work, PRXTYPE& st, int32_t row, int32_t var, int32_t& ndom, int32_t& nosoln) {
    SECSLV_WITH(work, st, row, var, ndom, nosoln, EVALUATE_ROW);
}
