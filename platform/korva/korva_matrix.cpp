// Dense matrix functions on LAPACK (through LAPACKE, row-major). Matrices are
// stored row by row; the caller's input is never changed (LAPACK works on a
// copy). `info` receives LAPACK's own info value (0 when it succeeded).
//
// Eigenvector matrices hold one eigenvector per row: eigenvector j is the n
// values from element j*n on, with its real parts in vr and imaginary parts in
// vi (a complex conjugate pair gives two rows whose imaginary parts differ in
// sign).
#include <cmath>
#include <cstddef>
#include <new>
#include <vector>

#include <boost/math/distributions/fisher_f.hpp>
#include <lapacke.h>

#include "korva.h"
#include "korva_solver_module.h"

namespace {

using Matrix = std::vector<double>;

std::size_t cells(int rows, int columns) { return static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns); }

// A copy of the caller's rows x columns matrix; false when out of memory.
bool copy_of(const double* a, int rows, int columns, Matrix& out) {
    try {
        out.assign(a, a + cells(rows, columns));
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void set_info(int* info, lapack_int value) {
    if (info != nullptr) *info = static_cast<int>(value);
}

// LAPACK's info below 0 names a bad argument; above 0 a numerical failure.
int code_of(lapack_int info) {
    if (info < 0) return KSERR_INVALID_ARGUMENT;
    if (info > 0) return KSERR_NUMERIC_ERROR;
    return KSERR_NONE;
}

// Column-per-vector (LAPACK) to row-per-vector, splitting LAPACK's packed
// complex pairs: for wi[j] > 0, columns j and j+1 hold the real and imaginary
// parts of eigenvector j, and eigenvector j+1 is its conjugate.
void unpack_vectors(int n, const Matrix& packed, const double* wi, double* real_rows, double* imag_rows) {
    for (int j = 0; j < n; ++j) {
        const bool pair_first = wi[j] > 0.0 && j + 1 < n;
        for (int i = 0; i < n; ++i) {
            const double re = packed[cells(i, n) + j];
            const double im = pair_first ? packed[cells(i, n) + j + 1] : 0.0;
            real_rows[cells(j, n) + i] = re;
            if (imag_rows != nullptr) imag_rows[cells(j, n) + i] = im;
            if (pair_first) {
                real_rows[cells(j + 1, n) + i] = re;
                if (imag_rows != nullptr) imag_rows[cells(j + 1, n) + i] = -im;
            }
        }
        if (pair_first) ++j;
    }
}

}  // namespace

int KSgetEigg(int n, char job, double* a, double* wr, double* wi, double* vr, double* vi, double* vl_real,
              double* vl_imag, int* info) {
    set_info(info, 0);
    const bool right = job == 'R' || job == 'r' || job == 'B' || job == 'b';
    const bool left = job == 'L' || job == 'l' || job == 'B' || job == 'b';
    if (!right && !left && job != 'N' && job != 'n') return KSERR_INVALID_ARGUMENT;
    if (n < 1 || a == nullptr || wr == nullptr || wi == nullptr) return KSERR_INVALID_ARGUMENT;
    if ((right && vr == nullptr) || (left && vl_real == nullptr)) return KSERR_INVALID_ARGUMENT;
    Matrix work, right_vectors, left_vectors;
    try {
        if (!copy_of(a, n, n, work)) return KSERR_OUT_OF_MEMORY;
        right_vectors.resize(right ? cells(n, n) : 1);
        left_vectors.resize(left ? cells(n, n) : 1);
    } catch (const std::bad_alloc&) {
        return KSERR_OUT_OF_MEMORY;
    }
    lapack_int status = LAPACKE_dgeev(LAPACK_ROW_MAJOR, left ? 'V' : 'N', right ? 'V' : 'N', n, work.data(), n, wr,
                                      wi, left_vectors.data(), left ? n : 1, right_vectors.data(), right ? n : 1);
    set_info(info, status);
    if (status != 0) return code_of(status);
    if (right) unpack_vectors(n, right_vectors, wi, vr, vi);
    if (left) unpack_vectors(n, left_vectors, wi, vl_real, vl_imag);
    return KSERR_NONE;
}

// job 'N': eigenvalues only (ascending); 'V' or 'L': also the eigenvectors,
// reading the lower triangle; 'U': the same from the upper triangle.
int KSgetEigs(int n, char job, double* a, double* eigenvalues, double* eigenvectors, int* info) {
    set_info(info, 0);
    const bool vectors = job != 'N' && job != 'n';
    if (vectors && job != 'V' && job != 'v' && job != 'L' && job != 'l' && job != 'U' && job != 'u') {
        return KSERR_INVALID_ARGUMENT;
    }
    if (n < 1 || a == nullptr || eigenvalues == nullptr || (vectors && eigenvectors == nullptr)) {
        return KSERR_INVALID_ARGUMENT;
    }
    const char uplo = (job == 'U' || job == 'u') ? 'U' : 'L';
    Matrix work;
    if (!copy_of(a, n, n, work)) return KSERR_OUT_OF_MEMORY;
    lapack_int status = LAPACKE_dsyevd(LAPACK_ROW_MAJOR, vectors ? 'V' : 'N', uplo, n, work.data(), n, eigenvalues);
    set_info(info, status);
    if (status != 0) return code_of(status);
    if (vectors) {
        for (int j = 0; j < n; ++j) {
            for (int i = 0; i < n; ++i) eigenvectors[cells(j, n) + i] = work[cells(i, n) + j];
        }
    }
    return KSERR_NONE;
}

// uplo 'L': factor L (lower) with A = L L'; 'U': factor U (upper) with A = U'U.
// The other triangle of the factor is 0.
int KSgetMatrixCholFactor(int n, char uplo, double* a, double* factor, int* info) {
    set_info(info, 0);
    const bool lower = uplo == 'L' || uplo == 'l';
    if ((!lower && uplo != 'U' && uplo != 'u') || n < 1 || a == nullptr || factor == nullptr) {
        return KSERR_INVALID_ARGUMENT;
    }
    Matrix work;
    if (!copy_of(a, n, n, work)) return KSERR_OUT_OF_MEMORY;
    lapack_int status = LAPACKE_dpotrf(LAPACK_ROW_MAJOR, lower ? 'L' : 'U', n, work.data(), n);
    set_info(info, status);
    if (status < 0) return KSERR_INVALID_ARGUMENT;
    if (status > 0) return KSERR_NOT_CONVEX;  // a leading minor is not positive definite
    for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
            const bool keep = lower ? j <= i : j >= i;
            factor[cells(i, n) + j] = keep ? work[cells(i, n) + j] : 0.0;
        }
    }
    return KSERR_NONE;
}

// A singular matrix has determinant 0; that is a result, not a failure.
int KSgetMatrixDeterminant(int n, double* a, double* determinant, int* info) {
    set_info(info, 0);
    if (n < 1 || a == nullptr || determinant == nullptr) return KSERR_INVALID_ARGUMENT;
    Matrix work;
    std::vector<lapack_int> pivots;
    if (!copy_of(a, n, n, work)) return KSERR_OUT_OF_MEMORY;
    try {
        pivots.resize(n);
    } catch (const std::bad_alloc&) {
        return KSERR_OUT_OF_MEMORY;
    }
    lapack_int status = LAPACKE_dgetrf(LAPACK_ROW_MAJOR, n, n, work.data(), n, pivots.data());
    if (status < 0) {
        set_info(info, status);
        return KSERR_INVALID_ARGUMENT;
    }
    if (status > 0) {
        *determinant = 0.0;
        return KSERR_NONE;
    }
    double value = 1.0;
    for (int i = 0; i < n; ++i) {
        value *= work[cells(i, n) + i];
        if (pivots[i] != i + 1) value = -value;
    }
    *determinant = value;
    return KSERR_NONE;
}

// A singular matrix has no inverse: KSERR_NUMERIC_ERROR, with info the
// (1-based) position of the zero pivot.
int KSgetMatrixInverse(int n, double* a, double* inverse, int* info) {
    set_info(info, 0);
    if (n < 1 || a == nullptr || inverse == nullptr) return KSERR_INVALID_ARGUMENT;
    Matrix work;
    std::vector<lapack_int> pivots;
    if (!copy_of(a, n, n, work)) return KSERR_OUT_OF_MEMORY;
    try {
        pivots.resize(n);
    } catch (const std::bad_alloc&) {
        return KSERR_OUT_OF_MEMORY;
    }
    lapack_int status = LAPACKE_dgetrf(LAPACK_ROW_MAJOR, n, n, work.data(), n, pivots.data());
    if (status == 0) status = LAPACKE_dgetri(LAPACK_ROW_MAJOR, n, work.data(), n, pivots.data());
    set_info(info, status);
    if (status != 0) return code_of(status);
    for (std::size_t k = 0; k < cells(n, n); ++k) inverse[k] = work[k];
    return KSERR_NONE;
}

// A (m x n) = Q R with Q orthogonal (m x m) and R upper trapezoidal (m x n).
int KSgetMatrixQRFactor(int m, int n, double* a, double* q, double* r, int* info) {
    set_info(info, 0);
    if (m < 1 || n < 1 || a == nullptr || q == nullptr || r == nullptr) return KSERR_INVALID_ARGUMENT;
    const int reflectors = m < n ? m : n;
    Matrix work, full, tau;
    if (!copy_of(a, m, n, work)) return KSERR_OUT_OF_MEMORY;
    try {
        full.assign(cells(m, m), 0.0);
        tau.resize(reflectors);
    } catch (const std::bad_alloc&) {
        return KSERR_OUT_OF_MEMORY;
    }
    lapack_int status = LAPACKE_dgeqrf(LAPACK_ROW_MAJOR, m, n, work.data(), n, tau.data());
    if (status == 0) {
        for (int i = 0; i < m; ++i) {
            for (int j = 0; j < n; ++j) r[cells(i, n) + j] = j >= i ? work[cells(i, n) + j] : 0.0;
            for (int j = 0; j < reflectors; ++j) full[cells(i, m) + j] = work[cells(i, n) + j];
        }
        status = LAPACKE_dorgqr(LAPACK_ROW_MAJOR, m, m, reflectors, full.data(), m, tau.data());
    }
    set_info(info, status);
    if (status != 0) return code_of(status);
    for (std::size_t k = 0; k < cells(m, m); ++k) q[k] = full[k];
    return KSERR_NONE;
}

// Least squares fit of y on the p columns of x, with an intercept when b0 is
// given. stats: R-squared, F statistic, its p-value, error variance (with an
// intercept R-squared and F are about the centred data, without one about the
// raw data). There must be more observations than fitted coefficients. An
// exact fit has F = +infinity and p-value 0.
int KSregress(int n, int p, double* y, double* x, double* b, double* b0, double* residuals, double* stats) {
    if (n < 1 || p < 1 || y == nullptr || x == nullptr || b == nullptr || residuals == nullptr || stats == nullptr) {
        return KSERR_INVALID_ARGUMENT;
    }
    const bool intercept = b0 != nullptr;
    const int k = p + (intercept ? 1 : 0);
    if (n <= k) return KSERR_INVALID_ARGUMENT;
    Matrix design, rhs;
    try {
        design.resize(cells(n, k));
        rhs.assign(y, y + n);
    } catch (const std::bad_alloc&) {
        return KSERR_OUT_OF_MEMORY;
    }
    for (int i = 0; i < n; ++i) {
        int c = 0;
        if (intercept) design[cells(i, k) + c++] = 1.0;
        for (int j = 0; j < p; ++j) design[cells(i, k) + c++] = x[cells(i, p) + j];
    }
    lapack_int status = LAPACKE_dgels(LAPACK_ROW_MAJOR, 'N', n, k, 1, design.data(), k, rhs.data(), 1);
    if (status != 0) return code_of(status);  // > 0: the columns are linearly dependent
    const double constant = intercept ? rhs[0] : 0.0;
    for (int j = 0; j < p; ++j) b[j] = rhs[(intercept ? 1 : 0) + j];
    if (intercept) *b0 = constant;
    double mean = 0.0;
    if (intercept) {
        for (int i = 0; i < n; ++i) mean += y[i];
        mean /= n;
    }
    double sse = 0.0, sst = 0.0;
    for (int i = 0; i < n; ++i) {
        double fit = constant;
        for (int j = 0; j < p; ++j) fit += x[cells(i, p) + j] * b[j];
        residuals[i] = y[i] - fit;
        sse += residuals[i] * residuals[i];
        sst += (y[i] - mean) * (y[i] - mean);
    }
    const double df_model = p;
    const double df_error = n - k;
    const double variance = sse / df_error;
    const double r_squared = sst > 0.0 ? 1.0 - sse / sst : 1.0;
    double f_statistic, p_value;
    if (sse > 0.0) {
        f_statistic = ((sst - sse) / df_model) / variance;
        if (f_statistic < 0.0) f_statistic = 0.0;
        p_value = boost::math::cdf(boost::math::complement(
            boost::math::fisher_f_distribution<double>(df_model, df_error), f_statistic));
    } else {
        f_statistic = HUGE_VAL;
        p_value = 0.0;
    }
    stats[0] = r_squared;
    stats[1] = f_statistic;
    stats[2] = p_value;
    stats[3] = variance;
    return KSERR_NONE;
}

namespace korva {

int correlation_factor(std::vector<double>& a, int n) {
    std::vector<double> copy = a, eigenvalues(n);
    if (LAPACKE_dsyev(LAPACK_ROW_MAJOR, 'N', 'L', n, copy.data(), n, eigenvalues.data()) != 0) return KSERR_NOT_CONVEX;
    if (eigenvalues.front() < -1e-9) return KSERR_NOT_CONVEX;
    for (int i = 0; i < n; ++i) a[i * n + i] += 1e-10;  // semidefinite: a tiny shift keeps the factor real
    return LAPACKE_dpotrf(LAPACK_ROW_MAJOR, 'L', n, a.data(), n) == 0 ? KSERR_NONE : KSERR_NOT_CONVEX;
}

}  // namespace korva
