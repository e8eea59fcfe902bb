// Stand-in until the solver driver exists (see korva_library.h).
#include "engine/solver/korva_library.h"

#include <cstdio>

void W_KSgetVersionInfo(char* version, char* build) {
    std::snprintf(version, KORVA_VERSION_TEXT_LEN, "13.0");
    std::snprintf(build, KORVA_VERSION_TEXT_LEN, "solver library not present in this build");
}

// No library object stands behind the handle, so clearing it is the whole deletion.
void W_KSdeleteModel(intptr_t& model) { model = 0; }

// Calling this again is harmless: KSENV simply stays 0.
int32_t DELETEKORVA(PRXTYPE& st) {
    st.KSENV = 0;
    return 0;
}
