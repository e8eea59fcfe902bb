// The korva functions that this build of the library does not provide yet.
// Each checks nothing and does nothing: it returns KSERR_NOT_AVAILABLE (for a
// function that creates a model, a null handle with that code through its
// error address), so that no caller mistakes a missing feature for success.
#include "korva.h"

namespace {

int not_available() { return KSERR_NOT_AVAILABLE; }

}  // namespace

extern "C" int KSsolveExternally(pKSmodel model, int solver, int* reserved1, int* reserved2, int* status) {
    return not_available();
}

