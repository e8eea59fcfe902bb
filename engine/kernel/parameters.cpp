// The engine parameter table, the copy routines between the value columns
// (PARIVAL/PARRVAL) and the working fields, keyword lookup, defaults, and the
// checked setting of one parameter by keyword.
#include "engine/kernel/parameters.h"

#include <cmath>
#include <cstring>

#include "engine/kernel/console.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/host.h"

namespace {

// True when the first six characters of name equal the six of keyword. Stops
// at the first difference, so a shorter zero-ended name is never read past
// its end (keywords hold no zero byte).
bool same_keyword(const char* name, const char* keyword) {
    for (int i = 0; i < 6; ++i)
        if (name[i] != keyword[i]) return false;
    return true;
}

}  // namespace

const ParameterDef PARAMETER_TABLE[NUM_PARAMETERS + 1] = {
#include "engine/kernel/parameter_table.inc"
};

const char PARAMETER_NAMES[NUM_PARAMETERS * 6 + 1] =
#include "engine/kernel/parameter_names.inc"
    ;

void CLEAR_SOLVER_MODULE(PRXTYPE& st) {
    std::memset(st.XSOLVR_MODULE, ' ', sizeof st.XSOLVR_MODULE);
    st.XSOLVR_MODULE[0] = '\0';
}

int32_t SOLVER_MODULE_LENGTH(const PRXTYPE& st) {
    const void* end = std::memchr(st.XSOLVR_MODULE, '\0', sizeof st.XSOLVR_MODULE);
    if (!end) return static_cast<int32_t>(sizeof st.XSOLVR_MODULE);
    return static_cast<int32_t>(static_cast<const char*>(end) - st.XSOLVR_MODULE);
}

int32_t PARAMETER_INT_UPPER(int32_t k) {
    const int32_t m = PARAMETER_TABLE[k].int_max;
    return m == -1 ? INTBIG : m;
}

double PARAMETER_REAL_UPPER(const PRXTYPE& st, int32_t k) {
    const double m = PARAMETER_TABLE[k].real_max;
    return m == -1.0 ? st.PINF : m;
}

void GET_PARAMETERS(PRXTYPE& st) {
    for (int32_t k = 1; k <= NUM_PARAMETERS; ++k) {
        const ParameterDef& p = PARAMETER_TABLE[k];
        if (p.int_field) st.PARIVAL[k] = st.*p.int_field;
        if (p.real_field) st.PARRVAL[k] = st.*p.real_field;
    }
    if (st.XSOLVR == 0) CLEAR_SOLVER_MODULE(st);
}

void PUT_PARAMETERS(PRXTYPE& st) {
    for (int32_t k = 1; k <= NUM_PARAMETERS; ++k) {
        const ParameterDef& p = PARAMETER_TABLE[k];
        if (p.int_field) st.*p.int_field = st.PARIVAL[k];
        if (p.real_field) st.*p.real_field = st.PARRVAL[k];
    }
    if (st.PARIVAL[PARAM_XSOLVR] == 0) CLEAR_SOLVER_MODULE(st);
}

void FIND_PARAMETER(PRXTYPE& /*st*/, const char* name, int32_t /*name_length*/, int32_t& k) {
    k = 0;
    for (int32_t i = 1; i <= NUM_PARAMETERS; ++i) {
        if (same_keyword(name, PARAMETER_TABLE[i].keyword)) {
            k = i;
            return;
        }
    }
}

void RESET_PARAMETER(PRXTYPE& st, int32_t k) {
    if (k >= 1 && k <= NUM_PARAMETERS) {
        st.PARIVAL[k] = PARAMETER_TABLE[k].int_default;
        st.PARRVAL[k] = PARAMETER_TABLE[k].real_default;
        if (k == PARAM_XSOLVR) CLEAR_SOLVER_MODULE(st);
    }
    PUT_PARAMETERS(st);
}

void DEFPARAM(PRXTYPE& st) {
    // Both columns of every parameter first, then one pass into the working
    // fields: the same end state as resetting one parameter at a time.
    for (int32_t k = 1; k <= NUM_PARAMETERS; ++k) {
        st.PARIVAL[k] = PARAMETER_TABLE[k].int_default;
        st.PARRVAL[k] = PARAMETER_TABLE[k].real_default;
    }
    CLEAR_SOLVER_MODULE(st);
    PUT_PARAMETERS(st);
}

void SET_PARAMETER(PRXTYPE& st, const char* keyword, int32_t int_value, double real_value,
                   int32_t& status) {
    // A word beginning DEFAUL (DEFAULT, DEFAULTS, ...) restores every default.
    if (same_keyword(keyword, "DEFAUL")) {
        DEFPARAM(st);
        status = 0;
        return;
    }
    int32_t k = 0;
    FIND_PARAMETER(st, keyword, 6, k);
    st.ERRIA1 = k;
    if (k == 0) {
        std::memset(st.ERRTXT2, ' ', sizeof st.ERRTXT2);
        for (int i = 0; i < 6 && keyword[i] != '\0'; ++i) st.ERRTXT2[i] = keyword[i];
        ERRMSH(nullptr, st, ERR_UNRECOGNIZED_PARAMETER_NAME);
        status = 1;
        return;
    }

    const ParameterDef& p = PARAMETER_TABLE[k];
    bool accepted = false;
    if (p.kind == PARAM_INTEGER) {
        if (int_value <= PARAMETER_INT_UPPER(k) && int_value >= p.int_min) {
            st.PARIVAL[k] = int_value;
            accepted = true;
        }
    } else if (p.kind == PARAM_REAL) {
        // Written so that a value that is not a number fails both tests.
        if (real_value <= PARAMETER_REAL_UPPER(st, k) && real_value >= p.real_min) {
            st.PARRVAL[k] = real_value;
            accepted = true;
        }
    } else if (k == PARAM_XSOLVR) {
        if (int_value >= 0 && int_value <= XSOLVR_MAX_CODE) {
            st.PARIVAL[k] = int_value;
            st.PARRVAL[k] = 0.0;
            accepted = true;
        }
    } else {
        // HURDLE / HRDLMS: the integer is the set flag; the value itself is
        // taken as it is.
        if (int_value == 0 || int_value == 1) {
            st.PARIVAL[k] = int_value;
            st.PARRVAL[k] = real_value;
            accepted = true;
        }
    }

    if (!accepted) {
        ERRMSH(nullptr, st, ERR_INVALID_PARAMETER_VALUE);
        WRITE_BLANK_LINES(st, st.SCRUNIT, 1);
        status = 2;
        return;
    }

    status = 0;
    PUT_PARAMETERS(st);
    if (k == PARAM_STAWIN) host().SHOWSTATUSWINDOW(int_value);
    if (k == PARAM_STABAR) host().DISPLAYSTATUSBAR(int_value);
}
