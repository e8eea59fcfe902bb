// The solver driver's exports (see solver_exports.h).
#include "engine/solver/solver_exports.h"

#include <cstring>

#include "engine/generator/loaded_model.h"
#include "engine/generator/model_handoff.h"
#include "engine/solver/kbest_store.h"
#include "engine/solver/result_summary.h"
#include "engine/solver/run_end.h"
#include "engine/solver/solve_command.h"
#include "engine/solverlib/wrappers.h"

namespace {
// The room of an export file name that the caller hands in.
constexpr size_t kNameRoom = 800;
}  // namespace

extern "C" {

// Dereferencing st selects the C++ overload of the same name, which takes PRXTYPE&; passing the
// pointer on would call this export again without end. The other exports here depend on the same
// distinction. The pointers are dereferenced without a test, so the caller must supply them.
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
    // The caller's length argument is ignored: a name of five characters and a zero byte gives n =
    // 5, and a text without a zero byte counts as NAMELEN characters. A null name becomes an empty
    // text of length 0.
    const int32_t n = name == nullptr ? 0 : static_cast<int32_t>(strnlen(name, NAMELEN));
    return GETMULTIMIPTRADEOFFS(work, *st, name == nullptr ? "" : name, n, values);
}

int32_t SOLVER(WORKWORD* work, PRXTYPE* st, const int32_t* mode, const int32_t* count, const int32_t* list,
               const int32_t* outline_request, const int32_t* option, const char* name, int32_t,
               const int32_t* flags) {
    // A null name becomes a single blank, so n is 1 rather than 0. Otherwise the scan stops at the
    // zero byte or after kNameRoom characters, whichever comes first.
    const char* text = name == nullptr ? " " : name;
    const int32_t n = static_cast<int32_t>(strnlen(text, kNameRoom));
    return SOLVER(work, *st, *mode, *count, list, *outline_request, *option, text, n, *flags);
}

void RESTOREMULTISOL(WORKWORD* work, PRXTYPE* st, const int32_t* k, int32_t* status) {
    RESTOREMULTISOL(work, *st, *k, *status);
}

void RESULTSUMMARY(WORKWORD* work, PRXTYPE* st) { RESULTSUMMARY(work, *st); }

int32_t DELETEKORVA(PRXTYPE* st) { return DELETEKORVA(*st); }

void LOADNAMES(WORKWORD* work, PRXTYPE* st, const int32_t* mode, int32_t* status) {
    LOADNAMES(work, *st, *mode, *status);
}

}  // extern "C"
