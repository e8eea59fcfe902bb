// The solver driver's exports (see solver_exports.h).
#include "engine/solver/solver_exports.h"

#include <cstring>

#include "engine/solver/kbest_store.h"
#include "engine/solver/run_end.h"

extern "C" {

void GETPERM(WORKWORD* work, PRXTYPE* st, const int32_t* method, const int32_t* requested, int32_t* block_count,
             BLOCK_HANDLE* column_order, BLOCK_HANDLE* row_order, BLOCK_HANDLE* column_position,
             BLOCK_HANDLE* row_position, int32_t* status) {
    GETPERM(work, *st, *method, *requested, *block_count, *column_order, *row_order, *column_position, *row_position,
            *status);
}

void ENDRUN(WORKWORD* work, PRXTYPE* st) { ENDRUN(work, *st); }

int32_t GETMULTIMIPOBJVALS(WORKWORD* work, PRXTYPE* st, double* values) {
    return GETMULTIMIPOBJVALS(work, *st, values);
}

int32_t GETMULTIMIPTRADEOFFS(WORKWORD* work, PRXTYPE* st, const char* name, const int32_t*, double* values) {
    const int32_t n = name == nullptr ? 0 : static_cast<int32_t>(strnlen(name, NAMELEN));
    return GETMULTIMIPTRADEOFFS(work, *st, name == nullptr ? "" : name, n, values);
}

}  // extern "C"
