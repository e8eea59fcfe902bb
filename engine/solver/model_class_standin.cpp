// Stand-in until the solve status routines exist: the library status of a
// route cannot be read, so it reports "unknown" with the library's
// not-available code. Weak: the real routine replaces it.
#include "engine/solver/model_class.h"
#include "engine/solver/solve_status.h"
#include "platform/korva/korva.h"

__attribute__((weak)) int32_t READ_LIBRARY_STATUS(PRXTYPE&, intptr_t&, int32_t& status) {
    status = STATUS_UNKNOWN;
    return KSERR_NOT_AVAILABLE;
}
