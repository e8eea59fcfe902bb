// Primal values for the callable API (see var_primal.h).
#include "engine/reports/var_primal.h"

#include <cmath>
#include <cstring>

#include "engine/kernel/block_elements.h"
#include "engine/kernel/name_lookup.h"
#include "engine/solverlib/solve_status.h"

namespace {

constexpr double kNoBest = 1e307;

// A solution is held: the last solve ended with one, or an extended solver
// (global, branch-and-bound, branch-and-price) has a best objective so far
// and its values reached the variables (a search on a preprocessed model
// may report an objective without the values of the model's columns).
bool solution_held(const PRXTYPE& st) {
    const int32_t type = st.SOLVER_STATUS_INTS[SB_SOLVERTYPE];
    const bool extended =
        type == SOLVECLASS_GLOBAL || type == SOLVECLASS_STANDARD || type == SOLVECLASS_BRANCH_AND_PRICE;
    if (extended && std::fabs(st.SOLVER_STATUS_REALS[SB_BEST]) < kNoBest &&
        is_true(st.SOLVEDVALUES))
        return true;
    if (!is_true(st.HASPRIMAL)) return false;
    switch (st.SOLUTION_STATUS) {
        case STATUS_OPTIMAL:
        case 2:  // global optimum
        case STATUS_FEASIBLE:
        case 7:  // local optimum reported as optimal
        case STATUS_LOCAL_OPTIMAL:
        case 10:  // cutoff
            return true;
        default: return false;
    }
}

}  // namespace

int32_t FIND_VARIABLE_OBJECT(WORKWORD* work, PRXTYPE& st, const char* name, int32_t& scalar, int32_t& attribute) {
    scalar = attribute = 0;
    char copy[NAMELEN + 2];
    std::memset(copy, ' ', sizeof copy);
    int32_t n = 0;
    while (n < NAMELEN && name[n] != ' ' && name[n] != '\0') {
        copy[n] = name[n];
        ++n;
    }
    if (n == 0) return VARPRIMAL_NOT_A_VARIABLE;
    // A name longer than NAMELEN is not in stored form.
    if (n == NAMELEN && name[n] != ' ' && name[n] != '\0') return VARPRIMAL_NOT_A_VARIABLE;
    char valid[NAMELEN + 2];
    std::memcpy(valid, copy, sizeof valid);
    int32_t length = n, unchanged = 0;
    MAKE_VALID_NAME(valid, length, 0, unchanged);
    if (!is_true(unchanged) || length != n || std::memcmp(valid, copy, static_cast<size_t>(n)) != 0)
        return VARPRIMAL_NOT_A_VARIABLE;
    copy[n] = ' ';
    copy[n + 1] = '\0';
    int32_t kind = 0, index = 0;
    FIND_MODEL_NAME(work, st, copy, kind, index);
    if (index == 0) return VARPRIMAL_NOT_A_VARIABLE;
    if (kind == NAME_SCALAR) {
        scalar = index;
        return 0;
    }
    if (kind == NAME_ATTRIBUTE) {
        attribute = index;
        return 0;
    }
    return VARPRIMAL_NOT_A_VARIABLE;
}

extern "C" int32_t GETVARPRIMAL(PRXTYPE* state, const char* name, int32_t /*name_len*/, double* values) {
    if (state == nullptr || state->WORKADDR == 0) return VARPRIMAL_NO_SOLUTION;
    PRXTYPE& st = *state;
    auto* work = reinterpret_cast<WORKWORD*>(st.WORKADDR);
    if (name == nullptr) return VARPRIMAL_NOT_A_VARIABLE;
    int32_t scalar = 0, attribute = 0;
    if (FIND_VARIABLE_OBJECT(work, st, name, scalar, attribute) != 0) return VARPRIMAL_NOT_A_VARIABLE;
    if (!solution_held(st) || st.VARVALH <= 0) return VARPRIMAL_NO_SOLUTION;
    if (scalar != 0) {
        values[0] = get_real(work, st, st.VARVALH, scalar);
        return VARPRIMAL_DONE;
    }
    if (st.SETATTRH == 0) return VARPRIMAL_NOT_A_VARIABLE;
    const int32_t s = get_int(work, st, st.ATTRSETH, attribute);
    const int32_t first = get_int(work, st, st.SETATTRH, s);
    const int32_t natt = get_int(work, st, st.SETATTRH, s + 1) - first;
    int32_t v = get_int(work, st, st.SETVARH, s) + attribute - first;
    const int32_t n = get_int(work, st, st.SETCARDH, s);
    for (int32_t k = 0; k < n; ++k, v += natt) values[k] = get_real(work, st, st.VARVALH, v);
    return VARPRIMAL_DONE;
}
