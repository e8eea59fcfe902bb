/*
 * Translates the engine's option fields into numbered parameter calls on the solver library's
 * environment and model. PASS_SOLVER_OPTIONS sends them through one ParameterSender, and small
 * rule functions compute the value where an option's scale differs from the parameter's. Several
 * rules read the model's counts and class from st, so they use whatever stands there at the time
 * of the call. PASS_LIMITS sends the iteration and time limits; it runs as part of the full pass
 * and can also be called alone, when the time already spent is taken off again.
 */
#include "engine/generator/option_transfer.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <unistd.h>

#include "engine/generator/model_loader.h"
#include "engine/kernel/block_elements.h"
#include "engine/kernel/clock.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/parameters.h"
#include "engine/kernel/solve_codes.h"
#include "engine/kernel/thread_count.h"
#include "engine/kernel/types.h"
#include "engine/solverlib/wrappers.h"

namespace {

// One run of parameter calls sharing one reported flag.
class ParameterSender {
public:
    explicit ParameterSender(PRXTYPE& st) : st_(st) {}

    void env_int(int id, int value) { check(W_KSsetEnvIntParameter(&st_.KSENV, id, value)); }
    void env_dbl(int id, double value) { check(W_KSsetEnvDouParameter(&st_.KSENV, id, value)); }
    void model_int(int id, int value) { check(W_KSsetModelIntParameter(&st_.KSMODEL, id, value)); }
    void model_dbl(int id, double value) { check(W_KSsetModelDouParameter(&st_.KSMODEL, id, value)); }
    void stoc_int(int id, int value) { check(W_KSsetModelStocIntParameter(&st_.KSMODEL, id, value)); }
    void stoc_dbl(int id, double value) { check(W_KSsetModelStocDouParameter(&st_.KSMODEL, id, value)); }
    // The same id and value on the environment, then on the model.
    void both_int(int id, int value) {
        env_int(id, value);
        model_int(id, value);
    }
    void both_dbl(int id, double value) {
        env_dbl(id, value);
        model_dbl(id, value);
    }
    void solver_module(int kind, const char* path) { check(W_KSsetXSolverLibrary(&st_.KSENV, kind, path)); }

private:
    void check(int32_t code) { REPORT_SOLVER_ERROR(st_, code, reported_); }
    PRXTYPE& st_;
    int32_t reported_ = 0;
};

// 0 and 1 give 2, 2 gives 1, and higher values give 0.
int derivative_2520(int d) { return d <= 1 ? 2 : d == 2 ? 1 : 0; }
// Up to 2 gives 0, 3 gives 3, and higher values give 1.
int derivative_2505(int d) { return d <= 2 ? 0 : d == 3 ? 3 : 1; }

// Level 0 gives 1022 and level 1 gives 0. From level 2 on, more low bits are set, with bit 0 left
// clear: 2 gives 62, 3 gives 126, and 6 reaches 1022 again.
int probing_level(int level) {
    if (level == 0) return 1022;
    if (level == 1) return 0;
    return (1 << (level + 4)) - 2;
}

// Each switch is multiplied by its own bit, so it must be 0 or 1; a larger value would spill into
// other bits. GUBCTS and GOMCTS alone give 2 + 256 + 16384 = 16642.
int cut_mask(const PRXTYPE& st, bool with_basis_cuts) {
    int mask = 2 * st.GUBCTS + 4 * st.FLWCTS + 8 * st.LFTCTS + 16 * st.PLOCTS + 32 * st.DISCTS + 64 * st.KNPCTS +
               128 * st.LATCTS + 256 * st.GOMCTS + 512 * st.COFCTS + 1024 * st.GCDCTS + 2048 * st.OBJCTS + 16384;
    if (with_basis_cuts) mask += 4096 * st.BASCTS;
    return mask;
}

// The size rule applies only when both MULTIS and NSLPSV are 0: 5 rows and 7 columns give 5, one
// column more gives 1.
int multistart_rule(const PRXTYPE& st) {
    if (st.SMNLVARS < 1) return 1;
    if (st.MULTIS != 0 || st.NSLPSV != 0) return st.MULTIS;
    return st.SMROWS + st.SMCOLS <= 12 ? 5 : 1;
}

// MTMODE is tested last, so a value of 0 forces one thread whatever came before.
int thread_rule(const PRXTYPE& st) {
    int threads = GET_THREAD_COUNT(st);
    if (st.SMINTVARS < 1 && st.SMNLVARS < 1 && st.LCORES >= 2) threads = 1;  // the race solves it
    if (st.MTMODE == 0 || (st.MTMODE == 2 && st.MODCLASS == CLASS_LP)) threads = 1;
    return threads;
}

int thread_flag_rule(const PRXTYPE& st) { return GET_THREAD_COUNT(st) != 1 && st.MTMODE != 2 ? 1 : 0; }

// Bit 0 of the sample-size setting: the model gave some stage a sample size.
bool model_set_sample_size(const PRXTYPE& st) {
    // Without the block, its work area or a stage count there is nothing to look up.
    if (st.SAMPSIZEH <= 0 || st.WORKADDR == 0 || st.NSTAGES < 0) return false;
    auto* work = reinterpret_cast<WORKWORD*>(st.WORKADDR);
    // Stage s is stored at element s + 1; a negative size means that the stage has none.
    for (int32_t s = 0; s <= st.NSTAGES; ++s)
        if (get_int(work, st, st.SAMPSIZEH, s + 1) >= 0) return true;
    return false;
}

void stochastic_block(const PRXTYPE& st, ParameterSender& send) {
    // A model without stages gets this single value and none of the sampling settings.
    if (st.NSTAGES < 0) {
        send.stoc_dbl(6641, st.SPBIGM);
        return;
    }
    send.stoc_int(6601, st.SPSMSZ);
    // Sample sizes given in the model switch SPSCON off.
    send.stoc_int(6611, model_set_sample_size(st) ? 0 : st.SPSCON);
    send.stoc_int(6602, st.SPSEED);
    send.stoc_int(6603, st.SPMTHD - 1);
    send.stoc_int(6632, st.SPMTHD == 2 || st.SPMTHD == 4 ? 1 : 0);
    send.stoc_int(6609, st.NSTAGES == 0 ? 0 : st.SPEXPV);
    if (st.NSTAGES == 0) send.stoc_int(6634, -5);
    send.stoc_int(6613, st.SPMAXS);
    send.stoc_dbl(6641, st.SPBIGM);
}

// The text of a blank-padded or zero-ended field.
std::string field_text(const char* field, size_t size) {
    // A field filled to its full width has no end mark, so the scan also stops at size.
    size_t n = 0;
    while (n < size && field[n] != '\0' && field[n] != TXTSENTINEL) ++n;
    while (n > 0 && field[n - 1] == ' ') --n;
    return std::string(field, n);
}

// The module the user named for XSOLVR: an absolute path as given, any other
// name only inside the program directory (no parent-directory steps). Empty
// when the name may not be loaded.
std::string solver_module_path(const PRXTYPE& st) {
    const std::string name = field_text(st.XSOLVR_MODULE, sizeof st.XSOLVR_MODULE);
    if (name.empty()) return name;
    if (name[0] == '/') return name;
    // Catches the parent step alone, at the start, in the middle and at the end; a name such as
    // a..b still passes.
    if (name == ".." || name.rfind("../", 0) == 0 || name.find("/../") != std::string::npos ||
        (name.size() >= 3 && name.compare(name.size() - 3, 3, "/..") == 0))
        return std::string();
    // With no program directory known, a relative name has nowhere to be looked up and is refused.
    std::string dir = field_text(PROGDIR, sizeof PROGDIR);
    if (dir.empty()) return std::string();
    if (dir.back() != '/') dir += '/';
    return dir + name;
}

// Checks that the file can be read before the library is asked to load it. A refused name is shown
// as the user gave it, otherwise the full path is shown.
void pass_solver_module(PRXTYPE& st, ParameterSender& send) {
    const std::string path = solver_module_path(st);
    if (path.empty() || access(path.c_str(), R_OK) != 0) {
        const std::string shown = path.empty() ? field_text(st.XSOLVR_MODULE, sizeof st.XSOLVR_MODULE) : path;
        SET_ERRTXT(st, shown.c_str());
        ERRMSH(nullptr, st, ERR_UNABLE_TO_OPEN_FILE);
        // The message borrowed the error text, so the routine's name is put back for the parameter
        // calls that follow.
        SET_ERRTXT(st, "KSsetParameter");
        return;
    }
    send.solver_module(st.XSOLVR, path.c_str());
}

}  // namespace

void PASS_SOLVER_OPTIONS(PRXTYPE& st) {
    SET_ERRTXT(st, "KSsetParameter");
    ParameterSender send(st);
    // Parameter 1251 is sent again further down with BCROSS, so the order of the two calls
    // matters.
    send.both_int(1251, 1);
    send.both_int(1053, 0);
    send.both_int(5409, thread_flag_rule(st));
    send.both_int(2550, 1);
    send.model_int(4034, 0);
    send.both_int(1562, st.GLOBAL);
    send.both_int(5417, st.GLOBAL);
    send.both_dbl(1254, st.FLFTOL);
    send.both_dbl(2506, st.FNFTOL);
    send.both_dbl(5306, st.RELINT);
    send.both_dbl(2507, st.NOPTOL);
    send.both_int(2520, derivative_2520(st.DERCMP));
    send.both_int(2505, derivative_2505(st.DERCMP));
    // Uses a sender of its own, and so a separate reported flag.
    PASS_LIMITS(st, 0);
    // CUTAPP 0 gives 0 and 0 for this pair, 1 gives 0 and 1, and other values give 5 and 10.
    send.both_int(5317, st.CUTAPP == 0 || st.CUTAPP == 1 ? 0 : 5);
    send.both_int(5318, st.CUTAPP == 0 ? 0 : st.CUTAPP == 1 ? 1 : 10);
    send.both_dbl(5305, st.ABSINT);
    send.both_int(5319, st.HEURIS);
    send.model_int(5323, st.HURDLEON == 0 ? 0 : 1);
    if (st.HURDLEON != 0) send.model_dbl(5322, st.HURDLE);
    send.both_dbl(5347, st.IPTOLA);
    // A tolerance of 0 is sent as 1e-10.
    send.both_dbl(5308, std::max(st.IPTOLR, 1e-10));
    send.env_int(5301, st.TIM2RL);
    if (st.SOLVECLASS == SOLVECLASS_STANDARD && st.XSOLVR == 4) send.model_dbl(5307, st.IPTOLR);
    send.model_int(5301, st.TIM2RL);
    // A value outside 1 to 6 falls back to 4.
    send.both_int(5304, st.NODESL >= 1 && st.NODESL <= 6 ? st.NODESL : 4);
    send.both_int(2509, st.NSTEEP);
    send.both_int(2508, st.NCRASH);
    send.both_int(2510, st.NSLPDR);
    send.both_int(2511, st.SELCON);
    send.both_int(5303, probing_level(st.PRBLVL));
    send.both_int(4041, st.REDUCE == 0 ? 0 : 126);
    send.both_int(4029, st.SCALEM);
    send.both_int(4031, st.PRIMPR == 1 ? 1 : st.PRIMPR == 2 ? 0 : -1);
    send.both_int(4037, st.DUALPR >= 1 && st.DUALPR <= 4 ? st.DUALPR - 1 : -1);
    send.both_int(1266, st.DUALCO == 0 ? 0 : 1);
    send.both_int(5326, st.BRANDR);
    send.both_int(5335, st.BRANPR == 0 ? 0 : 4);
    send.both_int(5324, st.STRONG);
    // Relies on the order of the enum: the classes from CLASS_QP to CLASS_MIQP, 4 to 6, get 3 in
    // place of the user's REOPTB.
    send.both_int(5328, st.MODCLASS >= CLASS_QP && st.MODCLASS <= CLASS_MIQP ? 3 : st.REOPTB);
    send.both_int(5327, st.REOPTX);
    send.both_int(5309, st.MAXCTP);
    send.both_dbl(5311, st.RCTLIM);
    send.both_int(5314, cut_mask(st, true));
    send.both_int(5315, cut_mask(st, false));
    send.both_int(2521, multistart_rule(st));
    send.model_int(2519, st.USEQPR);
    // No linearization under the global solver, nor of a stochastic program
    // (a chance-constrained one included: message 308 tells the user).
    const bool stochastic = st.NSTAGES >= 0 || st.NCCPSETS > 0;
    send.model_int(2514, st.GLOBAL == 1 || stochastic ? 1 : st.LNRISE);
    send.model_dbl(5338, st.LNBIGM);
    send.model_dbl(5339, st.LNDLTA);
    send.model_int(5310, st.MAXCTR);
    send.model_int(5334, st.HUMNTM);
    send.model_int(1027, st.DECOMP == 1 ? 2 : 1);
    send.both_dbl(6400, st.GLBOPT);
    send.both_dbl(6404, st.GLBDLT);
    send.both_dbl(6405, st.GLBVBD);
    send.both_int(6417, st.GLBUBD);
    send.both_int(6408, st.GLBBRN);
    send.both_int(6412, st.GLBBXS);
    static constexpr int kRefinement[4] = {0, 2, 6, 18};
    // The clamp keeps the index inside the table, so a GLBREF of 5 is sent as 18.
    send.both_int(6414, kRefinement[std::clamp(st.GLBREF, 0, 3)]);
    send.both_int(2523, st.NLPVER);
    if (st.NLPVER == 4) send.solver_module(10, CONOPTPATH);
    send.both_int(1552, st.DBGCLD >= 1 && st.DBGCLD <= 3 ? st.DBGCLD : 0);
    send.both_int(1553, st.DBGWRM >= 1 && st.DBGWRM <= 3 ? st.DBGWRM : 0);
    send.both_int(2524, st.LCRASH);
    send.both_int(1256, 1 - st.BCROSS);
    send.both_int(1251, st.BCROSS);
    send.both_dbl(1257, st.LOPTOL);
    send.both_int(2526, st.SECORD);
    send.both_dbl(5355, st.BIGMVL);
    send.both_int(4032, st.REFRAQ == 0 ? 200 : st.REFRAQ);
    if (st.TRACELV > 0) send.model_int(6619, 7);
    stochastic_block(st, send);
    send.both_int(2501, st.NSLPSV == 0 ? 9 : 8);
    send.both_int(1048, thread_rule(st));
    send.both_int(1049, st.MTMODE);
    send.both_int(8016, st.BNPBLK == -1 ? 4 : st.BNPBLK == 1 ? 5 : st.BNPHEU);
    send.model_int(5369, st.HEUCUT);
    send.model_int(2554, st.HRDLMSON == 0 ? 0 : 1);
    if (st.HRDLMSON != 0) send.model_dbl(2553, st.HRDLMS);
    send.model_int(4044, st.XSOLVR);
    if (st.XSOLVR > 0) pass_solver_module(st, send);
    send.both_int(5397, st.REPROD > 0 ? 2 : 0);
    send.both_int(2545, st.REPROD > 0 ? 400 : -1);
}

// Bit 0 of flags chooses between two ways of limiting. Clear, the limits go to the ordinary
// parameters; set, most of those are opened with -1 and the limits go to 1558 and 1559.
void PASS_LIMITS(PRXTYPE& st, int32_t flags) {
    // 0 stands for no limit in the option, -1 in most of the parameters.
    const int it = st.ITRLIM == 0 ? -1 : st.ITRLIM;
    int tl = -1;
    if (st.TIMLIM >= 1) {
        const int spent = static_cast<int>(std::trunc(CLOCKGETRUNTIME(st)));
        // With a limit of 100 and 30.7 seconds run, 70 are left. The floor of 1 keeps an overspent
        // limit from coming out as -1, which would mean no limit.
        tl = std::max(st.TIMLIM - spent, 1);
    }
    // 3166 gets a very large count in place of -1, and it keeps the real limit in both modes.
    const int unlimited_3166 = it == -1 ? 2147483640 : it;
    ParameterSender send(st);
    if ((flags & 1) == 0) {
        send.model_int(4030, it);
        send.model_dbl(5342, it);
        send.model_int(3166, unlimited_3166);
        send.model_int(2513, it);
        send.stoc_int(6606, it);
        send.both_int(5300, tl);
        send.both_int(1252, tl);
        send.both_int(6406, tl);
        send.both_int(1559, tl);
        send.stoc_dbl(6616, tl);
        return;
    }
    send.model_int(4030, -1);
    send.model_dbl(5342, -1.0);
    send.model_int(3166, unlimited_3166);
    send.model_int(2513, -1);
    send.stoc_int(6606, -1);
    send.model_dbl(1558, it);
    send.both_int(5300, -1);
    send.both_int(1252, -1);
    send.both_int(6406, -1);
    send.stoc_dbl(6616, -1.0);
    send.both_int(1559, tl);
}
