// The korva functions that this build of the library does not provide yet.
// Each checks nothing and does nothing: it returns KSERR_NOT_AVAILABLE (for a
// function that creates a model, a null handle with that code through its
// error address), so that no caller mistakes a missing feature for success.
#include "korva.h"

namespace {

int not_available() { return KSERR_NOT_AVAILABLE; }

pKSmodel no_model(int* error) {
    if (error != nullptr) *error = KSERR_NOT_AVAILABLE;
    return nullptr;
}

}  // namespace

extern "C" pKSmodel KSgetScenarioModel(pKSmodel model, int scenario, int* error) {
    return no_model(error);
}

extern "C" pKSmodel KSgetDeteqModel(pKSmodel model, int kind, int* error) {
    return no_model(error);
}

extern "C" int KSwriteSMPSFile(pKSmodel model, const char* core_file, const char* time_file, const char* stoc_file, int format) {
    return not_available();
}

extern "C" int KSwriteSMPIFile(pKSmodel model, const char* core_file, const char* time_file, const char* stoc_file) {
    return not_available();
}

extern "C" int KSsolveExternally(pKSmodel model, int solver, int* reserved1, int* reserved2, int* status) {
    return not_available();
}

extern "C" int KSgetNodePrimalSolution(pKSmodel model, int node, int kind, double* primal) {
    return not_available();
}

