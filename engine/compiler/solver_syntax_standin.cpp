// Stand-in until the solver-syntax compiler exists. Weak: its definition
// replaces this one.
#include "engine/compiler/solver_syntax_standin.h"

#include "engine/compiler/state_machine.h"

__attribute__((weak)) void SOLVER_SYNTAX_COMPILE(WORKWORD*, PRXTYPE& st, int32_t&, int32_t& detail,
                                                 int32_t& status) {
    detail = st.BUFFPTR;
    status = CSTAT_NOT_SUPPORTED;
}
