// The read-back of a solved model: values and reduced costs of the variables,
// slacks and duals of the rows, the duals of the rows that the structural
// analysis solved out, the ranges, and the final status fields.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/generator/integer_rounding.h"
#include "engine/generator/model_handoff.h"
#include "engine/kernel/block_elements.h"
#include "engine/kernel/clock.h"
#include "engine/kernel/console.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/host.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/model_arrays.h"
#include "engine/solver/numeric_helpers.h"
#include "engine/solver/solver_run.h"
#include "engine/solverlib/solve_status.h"
#include "engine/solverlib/solver_callbacks.h"
#include "engine/solverlib/wrappers.h"

namespace {

// Whether column i of the loaded model is in none of its rows; `unknown`
// when the model's columns were not read back into the engine.
bool column_is_empty(WORKWORD* work, PRXTYPE& st, int32_t i, bool unknown) {
    if (st.RBBEGH == 0) return unknown;
    return get_int(work, st, st.RBBEGH, i + 1) <= get_int(work, st, st.RBBEGH, i);
}

// The value of variable v lies within its bounds (and is whole for an
// integer variable).
bool value_is_feasible(WORKWORD* work, PRXTYPE& st, int32_t v) {
    double lb = get_real(work, st, st.VARLBH, v), ub = get_real(work, st, st.VARUBH, v);
    if (lb == 0.0 && ub == -st.PINF) lb = -st.PINF, ub = st.PINF;
    const double y = get_real(work, st, st.VARVALH, v);
    if (y < lb || y > ub) return false;
    if (get_int(work, st, st.VARTYPH, v) == 1 && std::fabs(y - ROUND_TO_INT(y)) > st.ABSINT) return false;
    return true;
}

}  // namespace

bool KEEPS_COLUMN_VALUE(WORKWORD* work, PRXTYPE& st, int32_t i, int32_t v) {
    // A next-best solve solves the model of the solve before it again. A
    // column that a declaration made (an integer type, bounds, @FREE) is the
    // model's own: each solution has its value, also where no row uses it
    // (its bound that the objective favours, or where it is free of cost).
    // A column in none of its rows that nothing declared is a CALC value (a
    // report value, a loop counter): it holds what the solve before gave it
    // or what CALC has set since.
    if (st.NKBEST > 0)
        return column_is_empty(work, st, i, false) && get_int(work, st, st.VARTYPH, v) != 1 &&
               HAS_DEFAULT_VAR_BOUNDS(work, st, v);
    // A column of a submodel that no row of it uses keeps the value an
    // earlier solve gave it while that value is still feasible.
    return st.SOLVEPASS >= 2 && column_is_empty(work, st, i, true) && value_is_feasible(work, st, v);
}

namespace {

class ReadBack {
public:
    ReadBack(WORKWORD* work, PRXTYPE& st, SolverRunContext& run) : work_(work), st_(st), run_(run) {}
    RunOutcome run();

private:
    double* temp(int32_t k) { return reinterpret_cast<double*>(block_addr(work_, st_, run_.temp[k])); }
    bool size_temps(int32_t count) {
        for (BLOCK_HANDLE& h : run_.temp) {
            int32_t n = std::max(count, 1), s = 0;
            SETBLK(BLKREAL8, n, work_, st_, h, s);
            if (s != 0) return false;
        }
        return true;
    }
    RunOutcome error(int32_t code, const char* routine) {
        run_.failed_code = code;
        run_.failed_routine = routine;
        return RunOutcome::LibraryError;
    }
    bool integer_model() const { return st_.SMINTVARS > 0; }
    int32_t variable_of_column(int32_t i) {
        return i <= st_.NVARS - st_.COLMAPOFF ? get_int(work_, st_, st_.COLMAPH, st_.COLMAPOFF + i) : i;
    }
    RunOutcome start();
    RunOutcome variable_values();
    RunOutcome row_values();
    RunOutcome solved_out_duals();
    bool derivative(int32_t row, int32_t var, double& g);
    bool interrupted();

    WORKWORD* work_;
    PRXTYPE& st_;
    SolverRunContext& run_;
};

RunOutcome ReadBack::run() {
    RunOutcome outcome = start();
    if (outcome == RunOutcome::Done) outcome = variable_values();
    if (outcome == RunOutcome::Done) outcome = row_values();
    if (outcome == RunOutcome::Done && st_.OBJROW > 0 && st_.COLMAPOFF > 0 && st_.DUALCO != 0 && st_.DUALCO != 3)
        outcome = solved_out_duals();
    if (outcome != RunOutcome::Done) return outcome;
    if (st_.OBJROW > 0) put_real(work_, st_, st_.ROWDUALH, st_.OBJROW, run_.sense < 0 ? -1.0 : 1.0);
    const int32_t s = st_.SOLUTION_STATUS;
    if (!integer_model() && st_.DUALCO == 2 &&
        (s == STATUS_OPTIMAL || s == STATUS_FEASIBLE || s == STATUS_LOCAL_OPTIMAL)) {
        int32_t status = 0;
        GET_RANGING_DATA(work_, st_, status);
        if (status == 1) return RunOutcome::OutOfMemory;
        if (status == 3) {
            ERRMSH(work_, st_, ERR_KORVA_API_ERROR);
            return RunOutcome::Ended;
        }
    }
    // Read as the stop left it: the status of a stopped solve is no verdict.
    const int32_t during_read_back = st_.INTERRUPT_STATUS;
    st_.INTERRUPT_STATUS = std::max(during_read_back, run_.saved_interrupt);
    STORE_FINAL_RESULTS(work_, st_);
    st_.INTERRUPT_STATUS = during_read_back;
    return RunOutcome::Done;
}

RunOutcome ReadBack::start() {
    run_.saved_interrupt = st_.INTERRUPT_STATUS;
    READ_SOLVE_RESULTS(st_);  // while a stop is still known: its status is no verdict
    CLEAR_INTERRUPT(st_);
    st_.TIMLIM = 0;
    if (std::string(run_.method, 32).find_first_not_of(' ') != std::string::npos) {
        const std::string line = std::string(" First returning solver: ") + std::string(run_.method, 32);
        WRITE_LINE(st_, st_.OUTUNIT, line.data(), static_cast<int32_t>(line.size()));
        host().PRINTB();
    }
    int u[8] = {};
    const int32_t code =
        W_KSgetDimensions(&st_.KSMODEL, &run_.n, &run_.m, &u[0], &u[1], &u[2], &u[3], &u[4], &u[5], &u[6], &u[7]);
    if (code != 0) return error(code, "KSgetDimensions");
    if (!size_temps(run_.n + 1)) return RunOutcome::OutOfMemory;
    if (int32_t c = W_KSsetCallback(&st_.KSMODEL, INTERRUPT_CALLBACK, &st_); c != 0) return error(c, "KSsetCallback");
    return RunOutcome::Done;
}

RunOutcome ReadBack::variable_values() {
    if (integer_model()) {
        st_.HASPRIMAL = W_KSgetMIPSolution(&st_.KSMODEL, &st_.KSOBJ, temp(0)) == 0 ? LTRUE : LFALSE;
        if (!is_true(st_.HASPRIMAL)) st_.KSOBJ = 0.0;
        st_.HASDUAL = LFALSE;
        if (st_.DUALCO >= 1 && is_true(st_.HASPRIMAL)) {
            W_KSsetCallback(&st_.KSMODEL, SOLVE_PROGRESS_CALLBACK, &st_);
            host().PRINTB();
            st_.HASDUAL = W_KSgetDualMIPsolution_REDCOSTS(&st_.KSMODEL, temp(1)) == 0 ? LTRUE : LFALSE;
            if (int32_t c = W_KSsetCallback(&st_.KSMODEL, INTERRUPT_CALLBACK, &st_); c != 0)
                return error(c, "KSsetCallback");
        }
    } else {
        st_.HASPRIMAL = W_KSgetPrimalSolution(&st_.KSMODEL, temp(0)) == 0 ? LTRUE : LFALSE;
        st_.HASDUAL = LFALSE;
        if (st_.DUALCO != 0)
            st_.HASDUAL = W_KSgetReducedCosts(&st_.KSMODEL, temp(1)) == 0 ? LTRUE : LFALSE;
    }
    CLEAR_INTERRUPT(st_);
    double* x = temp(0);
    double* d = temp(1);
    if (!is_true(st_.HASDUAL)) std::fill(d, d + run_.n, 0.0);
    if (!is_true(st_.HASPRIMAL)) std::fill(x, x + run_.n, 0.0);
    for (int32_t i = 1; i <= std::min(st_.NEXPVARS, run_.n); ++i) {
        const int32_t v = variable_of_column(i);
        if (KEEPS_COLUMN_VALUE(work_, st_, i, v)) continue;
        x = temp(0), d = temp(1);
        put_real(work_, st_, st_.VARVALH, v, x[i - 1]);
        put_real(work_, st_, st_.VARDJH, v, run_.sense == 1 ? -d[i - 1] : d[i - 1]);
    }
    return RunOutcome::Done;
}

RunOutcome ReadBack::row_values() {
    const int32_t k = st_.NPOSDSYMROWS + st_.NPOSDROWS + 1;
    const int32_t size = std::max({st_.NUMCON + k, run_.m + k, st_.SMROWS + k});
    if (!size_temps(size)) return RunOutcome::OutOfMemory;
    if (integer_model()) {
        if (W_KSgetMIPSlacks(&st_.KSMODEL, temp(0)) != 0) st_.HASPRIMAL = LFALSE;
        if (st_.DUALCO >= 1 && is_true(st_.HASDUAL)) {
            if (W_KSgetDualMIPsolution_DUALS(&st_.KSMODEL, temp(1)) != 0) st_.HASDUAL = LFALSE;
        } else {
            st_.HASDUAL = LFALSE;
        }
    } else {
        if (W_KSgetSlacks(&st_.KSMODEL, temp(0)) != 0) st_.HASPRIMAL = LFALSE;
        if (st_.DUALCO == 0)
            st_.HASDUAL = LFALSE;
        else if (W_KSgetDualSolution(&st_.KSMODEL, temp(1)) != 0)
            st_.HASDUAL = LFALSE;
    }
    if (!is_true(st_.HASDUAL)) std::fill(temp(1), temp(1) + size, 0.0);
    if (!is_true(st_.HASPRIMAL)) std::fill(temp(0), temp(0) + size, -1.0);
    const int32_t needed = st_.COLMAPOFF + st_.SMROWS + st_.NPOSDROWS + 1;
    if (needed > st_.MAXROWS) {
        for (BLOCK_HANDLE* h : {&st_.ROWSLKH, &st_.ROWDUALH}) {
            int32_t n = needed, s = 0;
            SETBLK(BLKREAL8, n, work_, st_, *h, s);
            if (s != 0) return RunOutcome::OutOfMemory;
        }
    }
    bool negate = false;
    if (run_.has_objective == 1) {
        put_real(work_, st_, st_.ROWSLKH, st_.OBJROW, st_.KSOBJ);
        put_real(work_, st_, st_.ROWDUALH, st_.OBJROW, 1.0);
        negate = get_int(work_, st_, st_.ROWTYPH, st_.OBJROW) == -2;
    }
    for (int32_t i = 1; i <= st_.SMROWS - st_.DUMMYROW - 1; ++i) {
        const int32_t p = st_.COLMAPOFF + run_.has_objective + i;
        const int32_t r = p <= st_.NUMCON ? get_int(work_, st_, st_.ROWI2H, p) : st_.COLMAPOFF + 1 + i;
        const double slack = temp(0)[i - 1], dual = temp(1)[i - 1];
        put_real(work_, st_, st_.ROWSLKH, r, slack);
        put_real(work_, st_, st_.ROWDUALH, r, negate ? -dual : dual);
    }
    RLSBLK(st_, run_.temp[0]);
    RLSBLK(st_, run_.temp[1]);
    for (int32_t p = 1; p <= st_.COLMAPOFF; ++p) put_real(work_, st_, st_.ROWDUALH, get_int(work_, st_, st_.ROWI2H, p), 0.0);
    return RunOutcome::Done;
}

bool ReadBack::derivative(int32_t row, int32_t var, double& g) {
    int32_t status = 0;
    NUMERIC_DERIVATIVE(work_, st_, row, var, g, status);
    if (status > 0) st_.HASDUAL = LFALSE;
    return status == 0;
}

// An interrupt during the dual propagation ends the run after its message.
bool ReadBack::interrupted() {
    host().STATUPD(st_.APILINK, 1024, 0);
    const int32_t code = CHECK_INTERRUPT(st_);
    if (code <= 0) return false;
    st_.HASDUAL = LFALSE;
    ERRMSH(work_, st_, code == 2 ? ERR_TIME_LIMIT_EXCEEDED : code == 3 ? ERR_ITERATION_LIMIT_EXCEEDED : ERR_USER_INTERRUPT);
    return true;
}

// The rows that the structural analysis solved out fixed one variable each;
// their duals follow by the chain rule from the duals of the rows that use
// those variables, with numeric derivatives.
RunOutcome ReadBack::solved_out_duals() {
    host().KSBREMV();
    const int32_t s = st_.SOLUTION_STATUS;
    const bool infeasible = s == STATUS_INFEASIBLE || s == STATUS_LOCALLY_INFEASIBLE;
    put_real(work_, st_, st_.ROWDUALH, st_.OBJROW, infeasible ? 0.0 : -run_.sense);
    auto propagate = [&](int32_t r, int32_t w, double g) {
        const int32_t q = get_int(work_, st_, st_.ROWI2H, get_int(work_, st_, st_.ROWMAPH, w));
        put_real(work_, st_, st_.ROWDUALH, q,
                 get_real(work_, st_, st_.ROWDUALH, q) - g * get_real(work_, st_, st_.ROWDUALH, r));
    };
    auto in_solved_part = [&](int32_t w) {
        const int32_t position = get_int(work_, st_, st_.ROWMAPH, w);
        return position >= 1 && position <= st_.COLMAPOFF;
    };
    for (int32_t p = st_.COLMAPOFF + 1; p <= st_.NUMCON; ++p) {
        const int32_t r = get_int(work_, st_, st_.ROWI2H, p);
        for (int32_t e = get_int(work_, st_, st_.ROWVARBEGH, r); e < get_int(work_, st_, st_.ROWVARBEGH, r + 1); ++e) {
            const int32_t v = get_int(work_, st_, st_.ROWVARH, e);
            if (!in_solved_part(v)) continue;
            double g = 0.0;
            if (!derivative(r, v, g)) return RunOutcome::Done;
            if (interrupted()) return RunOutcome::Ended;
            propagate(r, v, g);
        }
    }
    for (int32_t p = st_.COLMAPOFF; p >= 1; --p) {
        if (interrupted()) return RunOutcome::Ended;
        const int32_t v = get_int(work_, st_, st_.COLMAPH, p), r = get_int(work_, st_, st_.ROWI2H, p);
        double g = 0.0;
        if (!derivative(r, v, g)) return RunOutcome::Done;
        host().WINDOZ();
        const double dual = get_real(work_, st_, st_.ROWDUALH, r);
        if (g == 0.0)
            put_real(work_, st_, st_.ROWDUALH, r, st_.PINF);
        else if (g != 1.0)
            put_real(work_, st_, st_.ROWDUALH, r, dual / g);
        for (int32_t e = get_int(work_, st_, st_.ROWVARBEGH, r); e < get_int(work_, st_, st_.ROWVARBEGH, r + 1); ++e) {
            const int32_t w = get_int(work_, st_, st_.ROWVARH, e);
            if (w == v || !in_solved_part(w)) continue;
            double gw = 0.0;
            if (!derivative(r, w, gw)) return RunOutcome::Done;
            if (interrupted()) return RunOutcome::Ended;
            propagate(r, w, gw);
        }
    }
    return RunOutcome::Done;
}

}  // namespace

RunOutcome SOLUTION_READBACK(WORKWORD* work, PRXTYPE& st, SolverRunContext& run) {
    return ReadBack(work, st, run).run();
}

void STORE_FINAL_RESULTS(WORKWORD* work, PRXTYPE& st) {
    st.SOLVER_STATUS_INTS[SB_FINAL] = 1;
    READ_SOLVE_RESULTS(st);
    const int32_t s = st.SOLUTION_STATUS;
    if (s == STATUS_OPTIMAL || s == STATUS_LOCAL_OPTIMAL || (s == STATUS_FEASIBLE && st.OBJROW == 0)) {
        COPY_STRING_BLOCK(work, st, st.SOLVTEXTH, st.SOLVTEXTLEN);
    } else {
        RLSBLK(st, st.SOLVTEXTH);
        st.SOLVTEXTLEN = 0;
    }
    st.SOLOBJ2 = st.KSOBJ;
    REFRESH_STATUS_WINDOW(st, -1);
}
