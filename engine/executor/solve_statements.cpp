// CALC statements that hand the model to the solver driver, and the decision
// whether the CALC section goes on after the driver returned.
#include "engine/executor/solve_statements.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/compiler/ilist.h"
#include "engine/executor/interpreter.h"
#include "engine/executor/service_texts.h"
#include "engine/kernel/clock.h"
#include "engine/kernel/host.h"
#include "engine/kernel/interrupt_status.h"
#include "engine/kernel/solve_codes.h"
#include "engine/solverlib/solver_callbacks.h"

// Runs the statements that pass work to the solver through this table of function pointers, which
// are null until registered. dispatch_solve_statements picks a routine, which reads its submodels
// either from the instruction's own words or from the stack, copies them, moves the instruction
// pointer and calls a hook. After the call the code pointer is refreshed and, for most statements,
// the interrupt state is turned into a status: 0 lets the section go on, another value stops it.
// Solve and debug runs also bracket the call with a temporary time limit, which must be restored
// before that decision is made.
SolveDriverHooks solve_driver_hooks;

namespace {

constexpr int32_t kFileNameLength = 799;  // TXTWIDTH - 1
constexpr int32_t kLogNameLength = 798;

// The submodel numbers of a list-form instruction (count at IP + 1).
std::vector<int32_t> submodel_list(const ExecFrame& f, int32_t n) {
    // Reads relative to the opcode, so it must run before f.IP moves. With the opcode at word 10
    // and n = 2, the count is word 11 and the submodels are words 12 and 13.
    std::vector<int32_t> list(static_cast<size_t>(std::max(n, 0)));
    for (int32_t k = 0; k < n; ++k) list[static_cast<size_t>(k)] = code_word(f, f.IP + 2 + k);
    return list;
}

// An empty list goes to the driver as count 0 with a null pointer. The default text is one blank,
// so statements without a name pass length 1, not 0.
int32_t call_solver(WORKWORD* work, PRXTYPE& st, int32_t mode, const std::vector<int32_t>& list,
                    int32_t scenario = 0, const char* text = " ") {
    return solve_driver_hooks.solve(work, st, mode, static_cast<int32_t>(list.size()),
                                    list.empty() ? nullptr : list.data(), 0, scenario, text,
                                    static_cast<int32_t>(std::strlen(text)), 0);
}

// @SOLVE (debug false) and @DEBUG (true): the listed submodels with the
// per-solve time limit armed.
int32_t run_solve(WORKWORD* work, PRXTYPE& st, ExecFrame& f, bool debug) {
    const int32_t n = code_word(f, f.IP + 1);
    if (n < 0) return RUN_UNSUPPORTED_OPCODE;
    if (f.top + n >= EXEC_STACK_LIMIT) return stack_overflow(work, st, f);
    const std::vector<int32_t> list = submodel_list(f, n);
    // Worked out before the driver call, while f.IP still points at the opcode. With the opcode at
    // 10 and n = 2 this is 13, the last submodel number.
    const int32_t last_word = f.IP + 1 + n;

    // Only @SOLVE switches to the main I-list, and only when there is one; @DEBUG keeps the
    // current one. The old handle has to be back before refresh_code, since the statement's own
    // code is read again after that.
    const BLOCK_HANDLE own_ilist = st.ILISTH;
    if (!debug && st.MAINILISTH > 0) st.ILISTH = st.MAINILISTH;
    const int32_t deadline = ARM_TIME_LIMIT(st);
    if (debug)
        solve_driver_hooks.debug(work, st, -1, n, list.empty() ? nullptr : list.data());
    else
        call_solver(work, st, SOLVER_MODE_SUBMODEL_SOLVE, list);
    if (!debug) st.ILISTH = own_ilist;
    // Must come before SOLVE_STATEMENT_STOP, which compares the deadline with the run's own TIMLIM
    // and not with the lowered one.
    RESTORE_TIME_LIMIT(st);
    refresh_code(work, st, f);
    host().PRINTB();
    f.IP = last_word;

    const int32_t stop = SOLVE_STATEMENT_STOP(st, debug, st.INTERRUPT_STATUS, deadline);
    // When the section goes on, the interrupt that ended this solve is wiped, so that later
    // statements do not find it still set.
    if (stop == 0) st.INTERRUPT_STATUS = INTERRUPT_NONE;
    return stop;
}

// After the driver call of a generate-type statement.
int32_t after_generation(WORKWORD* work, PRXTYPE& st, ExecFrame& f) {
    refresh_code(work, st, f);
    // Unlike @SOLVE, these statements ask CHECK_INTERRUPT for the state instead of reading
    // INTERRUPT_STATUS directly.
    const int32_t stop = GENERATE_STATEMENT_STOP(CHECK_INTERRUPT(st));
    if (stop == 0) host().PRINTB();
    return stop;
}

// @PIC, @GEN, @GENXDET, @GENDUAL, @STATS: the listed submodels. The list is
// copied: the driver may move the I-list's block.
int32_t run_list_generation(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t mode, bool stack_limited) {
    const int32_t n = code_word(f, f.IP + 1);
    if (n < 0) return RUN_UNSUPPORTED_OPCODE;
    // The numbers are never pushed; only the instructions with stack_limited set count them
    // against the stack limit.
    if (stack_limited && f.top + n >= EXEC_STACK_LIMIT) return stack_overflow(work, st, f);
    const std::vector<int32_t> list = submodel_list(f, n);
    // Moved ahead of the driver call, so f.IP already rests on the last operand word when
    // after_generation runs.
    f.IP += 1 + n;
    call_solver(work, st, mode, list);
    return after_generation(work, st, f);
}

// The submodel numbers of the n stack entries from pos up; false when one
// is not a submodel reference.
bool stacked_submodels(const ExecFrame& f, int32_t pos, int32_t n, std::vector<int32_t>& list) {
    for (int32_t k = 0; k < n; ++k) {
        // Submodels found before a mismatch stay in the list, so callers drop the list when this
        // returns false.
        if (f.tag[pos + k] != TAG_SUBMODEL) return false;
        list.push_back(f.index[pos + k]);
    }
    return true;
}

// The characters of the text entry at pos, at most `limit`; its temporary
// block is released when it is the newest.
std::string take_text(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t pos, int32_t limit) {
    std::string text = ENTRY_TEXT(work, st, f, pos);
    // Longer texts are cut without an error.
    if (static_cast<int32_t>(text.size()) > limit) text.resize(static_cast<size_t>(limit));
    RELEASE_NEWEST_TEXT(st, f, f.index[pos]);
    return text;
}

// @SMPI and @SMPS: a file name, then the submodels to export.
int32_t run_export(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t mode) {
    const int32_t n = code_word(f, f.IP + 1);
    f.IP += 1;
    // n counts the file name as well, so at least one entry is needed. With f.top = 5 and n = 3
    // the name is entry 3 and the submodels are entries 4 and 5.
    if (n < 1 || n > f.top) return RUN_TEXT_EXPECTED;
    const int32_t first = f.top - n + 1;
    if (!is_text(f, first)) return RUN_TEXT_EXPECTED;
    std::vector<int32_t> list;
    // The submodels are checked before the name is taken, so a refused statement leaves its text
    // block alone.
    if (!stacked_submodels(f, first + 1, n - 1, list)) return RUN_SUBMODEL_EXPECTED;
    const std::string name = take_text(work, st, f, first, kFileNameLength);
    pop_entries(f, n);
    call_solver(work, st, mode, list, 0, name.c_str());
    return after_generation(work, st, f);
}

// @GENSCENE: a scenario number, then the submodels.
int32_t run_scenario(WORKWORD* work, PRXTYPE& st, ExecFrame& f) {
    const int32_t n = code_word(f, f.IP + 1);
    f.IP += 1;
    // Here n counts only the submodels; the scenario number lies below them. With f.top = 4 and n
    // = 2 the number is entry 2 and the submodels are entries 3 and 4.
    if (n < 0 || n + 1 > f.top) return RUN_COMMAND_MISUSE;
    const int32_t first = f.top - n;
    if (f.tag[first] != TAG_VALUE) return RUN_COMMAND_MISUSE;
    std::vector<int32_t> list;
    if (!stacked_submodels(f, first + 1, n, list)) return RUN_COMMAND_MISUSE;
    const double v = f.value[first];
    // NaN and magnitudes above INTBIG are replaced by INTBIG, which keeps the integer conversion
    // below defined.
    const double clamped = std::fabs(v) > INTBIG || std::isnan(v) ? static_cast<double>(INTBIG) : v;
    // Adding one half before truncation rounds a positive number to the nearest: 2.7 becomes 3.2
    // and then 3.
    const int32_t scenario = static_cast<int32_t>(std::trunc(clamped + 0.5));
    pop_entries(f, n + 1);
    call_solver(work, st, SOLVER_MODE_SUBMODEL_SCENARIO, list, scenario);
    return after_generation(work, st, f);
}

int32_t run_next_kbest(WORKWORD* work, PRXTYPE& st, ExecFrame& f) {
    const int32_t s = st.SOLUTION_STATUS;
    // A nonzero OBJROW is accepted in place of one of the three solved statuses.
    const bool solved = s == STATUS_OPTIMAL || s == STATUS_LOCAL_OPTIMAL || s == STATUS_FEASIBLE || st.OBJROW != 0;
    if (st.NVTYPED < 1 || !solved) return RUN_KBEST_REFUSED;
    // The driver's result is not looked at, and no interrupt check follows as it does for the
    // generating statements.
    call_solver(work, st, SOLVER_MODE_NEXT_BEST, {});
    refresh_code(work, st, f);
    return 0;
}

int32_t run_solver_log(WORKWORD* work, PRXTYPE& st, ExecFrame& f) {
    const int32_t n = code_word(f, f.IP + 1);
    f.IP += 1;
    if (n < 0 || n > f.top) return stack_underflow(f);
    // Without arguments the statement closes the log instead of opening one.
    if (n == 0) {
        solve_driver_hooks.close_log(st);
        return 0;
    }
    const int32_t first = f.top - n + 1;
    if (!is_text(f, first)) return RUN_TEXT_EXPECTED;
    // Only the first argument is read; the pop below removes the rest with it.
    const std::string name = take_text(work, st, f, first, kLogNameLength);
    pop_entries(f, n);
    const int32_t opened = solve_driver_hooks.open_log(st, name.c_str(), 0, 0, st.SOLVLG);
    if (opened == SOLVE_LOG_OPENED) return 0;
    // The run status is saved before either failure status is returned, provided the frame carries
    // a place for it.
    if (f.runstat != nullptr) SAVE_RUN_STATUS(work, st, *f.runstat);
    return opened == SOLVE_LOG_LIBRARY_FAILED ? RUN_LIBRARY_ERROR : RUN_LOG_NOT_OPENED;
}

}  // namespace

int32_t ARM_TIME_LIMIT(PRXTYPE& st) {
    // With a run time of 10.2 and TATSLV 30 the sum is 40.7 and the deadline 40. The cap at INTBIG
    // keeps the cast in range.
    const int32_t deadline = static_cast<int32_t>(
        std::trunc(std::min(CLOCKGETRUNTIME(st) + 0.5 + st.TATSLV, static_cast<double>(INTBIG))));
    // Saved even when TATSLV is 0, so RESTORE_TIME_LIMIT can be called in either case. There is
    // one save slot: arming twice without a restore loses the first value.
    st.TIMLIMSAV = st.TIMLIM;
    // TIMLIM 0 means no limit, so a deadline of 40 replaces 0 or 100 but leaves 25 in place.
    if (st.TATSLV != 0 && (deadline < st.TIMLIM || st.TIMLIM == 0)) st.TIMLIM = deadline;
    return deadline;
}

void RESTORE_TIME_LIMIT(PRXTYPE& st) { st.TIMLIM = st.TIMLIMSAV; }

int32_t SOLVE_STATEMENT_STOP(PRXTYPE& st, bool debug, int32_t interrupt, int32_t deadline) {
    switch (interrupt) {
        case INTERRUPT_BY_USER:
            return RUN_USER_INTERRUPT;
        case INTERRUPT_TIME_LIMIT: {
            // Only the per-solve limit ran out: the section goes on.
            const bool global = st.TIMLIM != 0 && deadline >= st.TIMLIM;
            // With TATSLV 30, deadline 40, TIMLIM 100 and KILLSC 0 the section goes on. With
            // TIMLIM 35 the run's own limit came first, so it stops.
            return st.TATSLV == 0 || global || st.KILLSC >= 1 ? RUN_TIME_LIMIT : 0;
        }
        case INTERRUPT_LIBRARY_LIMIT:
            // An iteration limit ends the section only when KILLSC is at least 1.
            return st.KILLSC >= 1 ? RUN_ITERATION_LIMIT : 0;
        case INTERRUPT_SOLVER_ONLY:
            if (debug) return RUN_USER_INTERRUPT;
            // @SOLVE treats this interrupt as ending the solve alone, so it is cleared and the
            // section continues.
            CLEAR_INTERRUPT(st);
            return 0;
        default:
            return 0;
    }
}

// Stricter than SOLVE_STATEMENT_STOP: KILLSC is not consulted, and an interrupt meant for the
// solver alone also ends the section.
int32_t GENERATE_STATEMENT_STOP(int32_t answer) {
    switch (answer) {
        case INTERRUPT_BY_USER:
        case INTERRUPT_SOLVER_ONLY: return RUN_USER_INTERRUPT;
        case INTERRUPT_TIME_LIMIT: return RUN_TIME_LIMIT;
        case INTERRUPT_LIBRARY_LIMIT: return RUN_ITERATION_LIMIT;
        default: return 0;
    }
}

bool dispatch_solve_statements(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t opcode, int32_t& status) {
    // These act on the model: only numeric runs of the executor run them.
    if (f.evaluator || !f.numeric) return false;
    const SolveDriverHooks& h = solve_driver_hooks;
    // One missing hook of these four disables the whole group, even statements that would not call
    // it. solution_report is not tested here because run_solu checks it for itself.
    if (h.solve == nullptr || h.debug == nullptr || h.open_log == nullptr || h.close_log == nullptr) {
        switch (opcode) {
            case OP_SOLVE: case OP_DEBUG: case OP_PICTURE: case OP_GEN: case OP_GENXDE: case OP_GENDUAL:
            case OP_STATS: case OP_SMPI: case OP_SMPS: case OP_GENSCEN: case OP_NEXTKBEST: case OP_SOLVERLOG:
                status = not_built(st, f, opcode);
                return true;
            default: return false;
        }
    }
    // The last argument of run_list_generation tells whether the submodel count is held against
    // the stack limit.
    switch (opcode) {
        case OP_SOLVE: status = run_solve(work, st, f, false); return true;
        case OP_DEBUG: status = run_solve(work, st, f, true); return true;
        case OP_PICTURE: status = run_list_generation(work, st, f, SOLVER_MODE_SUBMODEL_PICTURE, true); return true;
        case OP_GEN: status = run_list_generation(work, st, f, SOLVER_MODE_SUBMODEL_GEN, false); return true;
        case OP_GENXDE: status = run_list_generation(work, st, f, SOLVER_MODE_SUBMODEL_DETEQ, true); return true;
        case OP_GENDUAL: status = run_list_generation(work, st, f, SOLVER_MODE_SUBMODEL_DUAL, true); return true;
        case OP_STATS: status = run_list_generation(work, st, f, SOLVER_MODE_SUBMODEL_STATS, false); return true;
        case OP_SMPI: status = run_export(work, st, f, SOLVER_MODE_SUBMODEL_SMPI); return true;
        case OP_SMPS: status = run_export(work, st, f, SOLVER_MODE_SUBMODEL_SMPS); return true;
        case OP_GENSCEN: status = run_scenario(work, st, f); return true;
        case OP_NEXTKBEST: status = run_next_kbest(work, st, f); return true;
        case OP_SOLVERLOG: status = run_solver_log(work, st, f); return true;
        default: return false;
    }
}
