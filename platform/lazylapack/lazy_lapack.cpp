// The LAPACK that praxo links at start-up, in place of the system's: CLP's
// CoinUtils needs LAPACK for two routines (its dense factorization), and the
// system's LAPACK brings OpenBLAS with gfortran, some 17,000 relocations and
// a pool of spinning threads, into every run, though a linear model seldom
// calls either routine. This library has the system's soname, so that
// CoinUtils' dependency binds to it, and opens the system's LAPACK at the
// first call, forwarding every argument unchanged (the same routines, so the
// same results).
//
// A library opened later that needs more of LAPACK (the solver module, R,
// a user's library) finds its dependency satisfied by this one: before
// opening such a library the program calls praxo_load_system_lapack
// (through praxo_modules::load_system_lapack), which puts the system's
// LAPACK into the global scope, where the rest of its routines are found.
#include <dlfcn.h>

#include <cstddef>
#include <cstdio>
#include <cstdlib>

#ifndef PRAXO_SYSTEM_LAPACK
#error "PRAXO_SYSTEM_LAPACK: the path of the system's liblapack.so.3"
#endif

extern "C" void* praxo_load_system_lapack();

namespace {

void* system_lapack_or_exit() {
    void* handle = praxo_load_system_lapack();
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

// The system's LAPACK, opened once into the global scope; null when it
// cannot be opened (dlerror says why).
extern "C" __attribute__((visibility("default"))) void* praxo_load_system_lapack() {
    static void* const handle = dlopen(PRAXO_SYSTEM_LAPACK, RTLD_NOW | RTLD_GLOBAL);
    return handle;
}

// The routines CoinUtils calls, with the Fortran interface (every argument by
// reference; dgetrs_ has the hidden length of its character argument last).
extern "C" __attribute__((visibility("default"))) void dgetrf_(const int* m, const int* n, double* a,
                                                                const int* lda, int* pivots, int* info) {
    using Routine = void (*)(const int*, const int*, double*, const int*, int*, int*);
    static const Routine routine = system_routine<Routine>("dgetrf_");
    routine(m, n, a, lda, pivots, info);
}

extern "C" __attribute__((visibility("default"))) void dgetrs_(const char* transpose, const int* n,
                                                                const int* right_hand_sides, const double* a,
                                                                const int* lda, const int* pivots, double* b,
                                                                const int* ldb, int* info,
                                                                std::size_t transpose_length) {
    using Routine = void (*)(const char*, const int*, const int*, const double*, const int*, const int*, double*,
                             const int*, int*, std::size_t);
    static const Routine routine = system_routine<Routine>("dgetrs_");
    routine(transpose, n, right_hand_sides, a, lda, pivots, b, ldb, info, transpose_length);
}
