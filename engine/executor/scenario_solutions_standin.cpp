// Stand-in until the solver driver loads scenario solutions: no scenario can
// be read, so the statistics over scenarios fail with status 2 (a library
// information call failed). Weak: the solver driver's definition replaces it.
#include <cstring>

#include "engine/executor/solution_fetchers.h"

__attribute__((weak)) void GET_SCENARIO_SOLUTIONS(WORKWORD*, PRXTYPE& st, int32_t,
                                                  int32_t& undefined, int32_t& status) {
    undefined = 3;
    std::memset(st.ERRTXT, ' ', sizeof st.ERRTXT);
    const char name[] = "KSgetScenarioPrimalSolution";
    std::memcpy(st.ERRTXT, name, sizeof name - 1);
    st.ERRTXT[sizeof name - 1] = '\0';
    status = 2;
}
