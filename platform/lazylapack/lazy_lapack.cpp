// The LAPACK routines praxo links: CLP's CoinUtils needs LAPACK for two
// routines (its dense factorization), and the system's LAPACK brings
// OpenBLAS with gfortran, some 17,000 relocations and a pool of spinning
// threads, into every run, though a linear model seldom calls either
// routine. praxo links these two in its place; they open the system's LAPACK
// at the first call and forward every argument unchanged (the same routines,
// so the same results). praxo does not export them: a library opened later
// that needs LAPACK (the solver module, R, a user's library) loads and binds
// the system's own.
#include <dlfcn.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>

#ifndef PRAXO_SYSTEM_LAPACK
#error "PRAXO_SYSTEM_LAPACK: the path of the system's liblapack.so.3"
#endif

namespace {

void* system_lapack_or_exit() {
    static void* const handle = dlopen(PRAXO_SYSTEM_LAPACK, RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        // Only when the system's LAPACK was removed after CLP was installed.
        std::fflush(stdout);
        std::fprintf(stderr, "praxo: LAPACK cannot be loaded: %s\n", dlerror());
        std::_Exit(EXIT_FAILURE);
    }
    return handle;
}

template <class Function>
Function system_routine(const char* name) {
    void* address = dlsym(system_lapack_or_exit(), name);
    if (address == nullptr) {
        std::fflush(stdout);
        std::fprintf(stderr, "praxo: LAPACK has no %s: %s\n", name, dlerror());
        std::_Exit(EXIT_FAILURE);
    }
    return reinterpret_cast<Function>(address);
}

}  // namespace

// The routines CoinUtils calls, with the Fortran interface (every argument by
// reference; dgetrs_ has the hidden length of its character argument last).
extern "C" void dgetrf_(const int* m, const int* n, double* a, const int* lda, int* pivots, int* info) {
    using Routine = void (*)(const int*, const int*, double*, const int*, int*, int*);
    static const Routine routine = system_routine<Routine>("dgetrf_");
    routine(m, n, a, lda, pivots, info);
}

extern "C" void dgetrs_(const char* transpose, const int* n, const int* right_hand_sides, const double* a,
                        const int* lda, const int* pivots, double* b, const int* ldb, int* info,
                        std::size_t transpose_length) {
    using Routine = void (*)(const char*, const int*, const int*, const double*, const int*, const int*, double*,
                             const int*, int*, std::size_t);
    static const Routine routine = system_routine<Routine>("dgetrs_");
    routine(transpose, n, right_hand_sides, a, lda, pivots, b, ldb, info, transpose_length);
}
