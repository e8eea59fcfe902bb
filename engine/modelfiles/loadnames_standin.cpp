// Stand-in until the solver driver's name loading exists. Weak: the real
// routine replaces it. It loads nothing and says so (status 2, "not
// available"), so an export never claims to carry the model's names.
#include "engine/modelfiles/loadnames_standin.h"

#include "engine/modelfiles/model_file_support.h"
#include "platform/korva/korva.h"

__attribute__((weak)) void LOADNAMES(WORKWORD*, PRXTYPE& st, int32_t, int32_t& status) {
    SET_ERROR_TEXT(st, KSERR_NOT_AVAILABLE, "LOADNAMES");
    status = 2;
}
