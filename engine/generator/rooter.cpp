// Phases: 0 first call, 1 no valid point yet, 2 one valid and one invalid
// point, 3 valid points of one sign, 4 bracketed root.
#include "engine/generator/rooter.h"

#include <cmath>

namespace {

// The tolerances are single precision literals widened to double, so they differ slightly from the
// double literals 1e-17, 1e-14 and 1e-7.
constexpr double kTiny = static_cast<double>(1e-17f);
constexpr double kE14 = static_cast<double>(1e-14f);
constexpr double kE7 = static_cast<double>(1e-7f);

struct Store {
    double* x;
    double* f;
    double* g;
    int32_t* s;
    int32_t& isfz() { return s[3]; }
    // The phase on entry, kept apart because the steps overwrite isfz() before finish() tests it.
    int32_t entry_phase = 0;

    void copy_slot(int to, int from, bool with_g, bool with_s) {
        x[to] = x[from];
        f[to] = f[from];
        if (with_g) g[to] = g[from];
        if (with_s) s[to] = s[from];
    }

    // Holds the step between the stored points in phase 3.
    void finish(double xs) {
        if (entry_phase == 3) {
            // With x[0] = 3, x[1] = 2, x[2] = 5 and a proposed 9, the next point becomes the
            // midpoint 3.5.
            if ((x[0] <= x[2] && xs > x[2]) || (x[0] > x[2] && xs < x[1])) xs = (x[1] + x[2]) / 2.0;
        }
        x[0] = xs;
    }

    // Valid point in slot v, invalid one in slot u.
    void one_valid(int v, int u) {
        const double xu = x[u], fu = f[u], gu = g[u];
        const double xv = x[v], fv = f[v], gv = g[v];
        const int32_t sv = s[v];
        x[2] = xu;
        f[2] = fu;
        g[2] = gu;
        s[2] = 0;
        x[1] = xv;
        f[1] = fv;
        g[1] = gv;
        s[1] = sv;
        // Steps 1/128 of the distance past the valid point, away from the invalid one: x[1] = 1
        // and x[2] = 129 give 0.
        x[0] = 1.0078125 * x[1] - 0.0078125 * x[2];
        isfz() = 2;
    }

    void g_secant() {
        // A measure of exactly 0 would make the secant return that same point again, so it is
        // replaced by 1e-7 with the other's sign.
        if (g[0] == 0.0 && g[1] != 0.0)
            g[0] = std::copysign(kE7, g[1]);
        else if (g[1] == 0.0 && g[0] != 0.0)
            g[1] = std::copysign(kE7, g[0]);
        double xs;
        if (std::fabs(g[0] - g[1]) > kTiny) {
            xs = (x[1] * g[0] - g[1] * x[0]) / (g[0] - g[1]);
            if (std::fabs(g[0]) < std::fabs(g[1])) copy_slot(1, 0, true, false);
        } else {
            xs = -4.0 * x[0];
            if (xs == 0.0) xs = 16.0;
        }
        finish(xs);
    }

    void same_sign(bool first_call) {
        isfz() = 3;
        double r = 0.0;
        if (!first_call) {
            r = x[1];
            // Halving the gap between the values doubles the secant step, which helps to cross the
            // root: x = 1, 0 with f = 2, 6 averages f[1] to 4 and gives about 2 instead of 1.5.
            if (std::fabs(f[0]) < std::fabs(f[1])) {
                f[1] = 0.5 * f[0] + 0.5 * f[1];
                r = x[0];
            }
        }
        if (std::fabs(f[0] - f[1]) <= kTiny) {
            g_secant();
            return;
        }
        double xs = (f[0] * x[1] - f[1] * x[0]) / (f[0] - f[1]);
        // The nudge d carries the step slightly past the secant zero; on the first call r is 0, so
        // there is none.
        const double d = std::fabs(r) * kE7;
        if (std::fabs(f[0]) < std::fabs(f[1])) {
            xs = (x[1] <= x[0]) ? xs + d : xs - d;
            copy_slot(1, 0, true, false);
        } else {
            xs = (x[1] <= x[0]) ? xs - d : xs + d;
        }
        finish(xs);
    }

    void retreat() {
        isfz() = 3;
        x[2] = x[0];
        g[2] = g[0];
        // A quarter of the way from x[1] to the rejected point: 0 and 8 give 2, before finish()
        // tests it.
        finish(0.25 * x[0] + 0.75 * x[1]);
    }

    void bracket() {
        isfz() = 4;
        if (x[1] <= x[0]) {
            copy_slot(2, 0, false, true);
        } else {
            copy_slot(2, 1, false, true);
            x[1] = x[0];
            f[1] = f[0];
        }
        x[0] = (x[2] * f[1] - x[1] * f[2]) / (f[1] - f[2]);
        // In phase 4 s[1] holds the class of the previous point; 0 keeps the first valid point
        // from matching it and forcing a bisection.
        s[1] = 0;
    }

    void bracketed() {
        const double x1 = x[1], x2 = x[2];
        double xs = 0.0;
        bool accepted = false;
        // Two points of one class in a row mean that only one end is moving, so the new point and
        // the opposite end are bisected instead.
        if (s[0] == s[1]) {
            const double keep = (s[0] == s[2]) ? x[1] : x[2];
            xs = (keep + x[0]) / 2.0;
            accepted = true;
        } else {
            const bool use2 = std::fabs(f[2]) < std::fabs(f[1]);
            const double xk = use2 ? x[2] : x[1], fk = use2 ? f[2] : f[1];
            if (fk != f[0]) {
                xs = (fk * x[0] - xk * f[0]) / (fk - f[0]);
                // A secant point outside the old bracket is dropped; the secant through the
                // updated ends replaces it below.
                accepted = x1 < xs && xs < x2;
            }
        }
        if (s[0] == s[2]) {
            x[2] = x[0];
            f[2] = f[0];
        } else {
            x[1] = x[0];
            f[1] = f[0];
        }
        if (!accepted) xs = (x[2] * f[1] - x[1] * f[2]) / (f[1] - f[2]);
        x[0] = xs;
        if (std::fabs(xs) < kTiny) {
            if (std::fabs(xs - x[2]) <= kTiny) isfz() = 0;
            return;
        }
        if (std::fabs(x[1] - x[2]) <= std::fabs(xs) * kE14) isfz() = 0;
        s[1] = s[0];
    }
};

}  // namespace

void ROOTER(double* x, double* f, double* g, int32_t* s) {
    Store st{x, f, g, s};
    // The bound grows with |x|; from about |x| = 1000 on it exceeds 1e-14, and a positive value is
    // then held to 1e-14.
    if (s[0] != 0 && std::fabs(f[0]) <= (std::fabs(x[0]) + 1.0) * kTiny && f[0] <= kE14) {
        st.isfz() = 0;
        return;
    }
    const int32_t p = s[0] * s[1];
    st.entry_phase = st.isfz();
    switch (st.entry_phase) {
    case 0:
        g[2] = g[1];
        if (s[1] != 0 && std::fabs(f[1]) <= kTiny) {
            st.copy_slot(2, 1, false, true);
            x[0] = x[1];
            st.isfz() = 0;
            return;
        }
        if (p == 1) {
            st.copy_slot(2, 1, false, true);
            st.same_sign(true);
        } else if (p == -1) {
            st.bracket();
        } else {
            x[2] = x[1];
            f[2] = f[1];
            if (s[1] != 0) {
                st.one_valid(1, 0);
            } else if (s[0] != 0) {
                st.one_valid(0, 1);
            } else {
                s[2] = 0;
                st.isfz() = 1;
                st.g_secant();
            }
        }
        return;
    case 1:
        if (s[0] != 0)
            st.one_valid(0, 1);
        else
            st.g_secant();
        return;
    case 2:
        if (p == -1)
            st.bracket();
        else if (p == 1)
            st.same_sign(false);
        else
            st.retreat();
        return;
    case 3:
        if (p == -1) {
            st.bracket();
        } else if (p == 1) {
            st.same_sign(false);
        } else if (std::fabs(g[0]) + kTiny < std::fabs(g[2])) {
            // The excursion is shrinking, so its secant is followed: x[2] = 8, g[2] = 4 and x[0] =
            // 6, g[0] = 2 give 4, and 6 moves to slot 2.
            const double old_x0 = x[0];
            x[0] = (x[2] * g[0] - g[2] * x[0]) / (g[0] - g[2]);
            x[2] = old_x0;
            g[2] = g[0];
        } else {
            st.retreat();
        }
        return;
    default:
        st.bracketed();
        return;
    }
}
