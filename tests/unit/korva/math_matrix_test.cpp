// The dense matrix functions: eigenvalues and eigenvectors, Cholesky, QR,
// determinant, inverse and regression (matrices row by row).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include <boost/math/distributions/fisher_f.hpp>

#include "platform/korva/korva.h"

namespace {

using Matrix = std::vector<double>;

// Rows lie one after another, so element (i, j) sits at i * columns + j. Eigenvector tables hold
// one vector per row, so at(vectors, n, j, i) is component i of vector j.
double at(const Matrix& m, int columns, int i, int j) { return m[i * columns + j]; }

// a is m x p and b is p x n. The result must start at zero because each entry is built up by
// adding p products.
Matrix multiply(const Matrix& a, const Matrix& b, int m, int p, int n) {
    Matrix c(m * n, 0.0);
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < n; ++j)
            for (int k = 0; k < p; ++k) c[i * n + j] += a[i * p + k] * b[k * n + j];
    return c;
}

// The input is m x n and the result n x m, so the result's row length is m and element (i, j)
// lands at j * m + i.
Matrix transpose(const Matrix& a, int m, int n) {
    Matrix t(m * n);
    for (int i = 0; i < m; ++i)
        for (int j = 0; j < n; ++j) t[j * m + i] = a[i * n + j];
    return t;
}

// A size mismatch ends this helper before the loop could read past the shorter vector. The ASSERT
// returns only from the helper, so the calling test carries on.
void expect_matrix_near(const Matrix& got, const Matrix& want, double tolerance) {
    ASSERT_EQ(got.size(), want.size());
    for (size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], want[k], tolerance) << "element " << k;
}

// The hand-computed case: eigenvalues 2 - sqrt 2, 2, 2 + sqrt 2 with
// eigenvectors (1, -sqrt 2, 1)/2, (1, 0, -1)/sqrt 2, (1, sqrt 2, 1)/2.
const Matrix kSymmetric = {2, 1, 0, 1, 2, 1, 0, 1, 2};
// Must stay above the two tables below: namespace constants in one file are initialised in the
// order they are defined, and both tables compute with this value.
const double kRoot2 = std::sqrt(2.0);
const double kEigenvalues[] = {2 - kRoot2, 2, 2 + kRoot2};
// Row j belongs to kEigenvalues[j], so the two tables must keep the same ascending order.
const Matrix kEigenvectors = {0.5, -kRoot2 / 2, 0.5, 1 / kRoot2, 0, -1 / kRoot2, 0.5, kRoot2 / 2, 0.5};

// Row j of vectors, up to sign, equals row j of want.
void expect_rows_up_to_sign(const Matrix& vectors, const Matrix& want, int n) {
    for (int j = 0; j < n; ++j) {
        // An eigenvector is fixed only up to a factor, and at unit length that leaves the sign.
        // The sign is taken from component 0, which works because no row of kEigenvectors starts
        // with 0. A leading 0 would make the product 0 and leave the sign at +1, whatever the
        // routine returned.
        double sign = at(vectors, n, j, 0) * at(want, n, j, 0) < 0 ? -1.0 : 1.0;
        for (int i = 0; i < n; ++i) EXPECT_NEAR(sign * at(vectors, n, j, i), at(want, n, j, i), 1e-13) << j << "," << i;
    }
}

TEST(MathMatrix, SymmetricEigenvaluesOfAHandCase) {
    Matrix a = kSymmetric, values(3), vectors(9);
    // Starts at -1 so that the later check for 0 proves that the call wrote it.
    int info = -1;
    ASSERT_EQ(KSgetEigs(3, 'V', a.data(), values.data(), vectors.data(), &info), KSERR_NONE);
    EXPECT_EQ(info, 0);
    // Compared position by position without sorting, so this also requires KSgetEigs to return the
    // eigenvalues in ascending order.
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(values[j], kEigenvalues[j], 1e-14);
    expect_rows_up_to_sign(vectors, kEigenvectors, 3);
    EXPECT_EQ(a, kSymmetric);  // the input is not changed
    Matrix only(3);
    // Job 'N' asks for eigenvalues only, and then a null vector pointer is accepted. With 'V' the
    // same null is refused, as RefusedArguments checks.
    ASSERT_EQ(KSgetEigs(3, 'N', a.data(), only.data(), nullptr, &info), KSERR_NONE);
    for (int j = 0; j < 3; ++j) EXPECT_NEAR(only[j], kEigenvalues[j], 1e-14);
}

TEST(MathMatrix, GeneralEigenvaluesAsTheExecutorAsks) {
    // Job "R", the two left-vector outputs pointing at one scratch word.
    Matrix a = kSymmetric, wr(3), wi(3), vr(9), vi(9);
    double scratch = 0;
    int info = -1;
    // Both left-vector outputs share a single double, so job 'R' must not store left vectors
    // there: a 3 x 3 result would run over the neighbouring memory. The check that scratch is
    // still 0 covers the first element.
    ASSERT_EQ(KSgetEigg(3, 'R', a.data(), wr.data(), wi.data(), vr.data(), vi.data(), &scratch, &scratch, &info),
              KSERR_NONE);
    EXPECT_EQ(info, 0);
    EXPECT_EQ(scratch, 0.0);
    // Order the eigenpairs by eigenvalue to compare them.
    std::vector<int> order = {0, 1, 2};
    // Sorts indices rather than values, because the general routine is not held to an order here.
    // wr, wi and the rows of vr and vi thus stay matched through the same index.
    std::sort(order.begin(), order.end(), [&](int x, int y) { return wr[x] < wr[y]; });
    Matrix sorted(9);
    for (int j = 0; j < 3; ++j) {
        EXPECT_NEAR(wr[order[j]], kEigenvalues[j], 1e-14);
        // A symmetric matrix has a real spectrum, so the imaginary parts are expected to be
        // exactly 0, not merely small.
        EXPECT_EQ(wi[order[j]], 0.0);
        for (int i = 0; i < 3; ++i) {
            sorted[j * 3 + i] = vr[order[j] * 3 + i];
            EXPECT_EQ(vi[order[j] * 3 + i], 0.0);
        }
    }
    expect_rows_up_to_sign(sorted, kEigenvectors, 3);
}

TEST(MathMatrix, GeneralEigenvectorsOfAComplexPair) {
    // A rotation by 90 degrees plus a real eigenvalue 3: eigenvalues +-i and 3.
    const Matrix rotation = {0, -1, 0, 1, 0, 0, 0, 0, 3};
    Matrix a = rotation, wr(3), wi(3), vr(9), vi(9), lr(9), li(9);
    int info = -1;
    // Job 'B' fills right and left vectors together. The checks below put each returned pair into
    // its defining equation, so neither the order of the eigenvalues nor the scaling of the
    // vectors matters.
    ASSERT_EQ(KSgetEigg(3, 'B', a.data(), wr.data(), wi.data(), vr.data(), vi.data(), lr.data(), li.data(), &info),
              KSERR_NONE);
    for (int j = 0; j < 3; ++j) {
        // A (vr + i vi) = (wr + i wi)(vr + i vi), row j holding eigenvector j.
        for (int i = 0; i < 3; ++i) {
            double re = 0, im = 0;
            for (int k = 0; k < 3; ++k) {
                re += at(rotation, 3, i, k) * vr[j * 3 + k];
                im += at(rotation, 3, i, k) * vi[j * 3 + k];
            }
            // Real part of the complex product: wr * vr - wi * vi. For the eigenvalue +i (wr 0, wi
            // 1) this asks that re equals -vi, and the next line that im equals vr.
            EXPECT_NEAR(re, wr[j] * vr[j * 3 + i] - wi[j] * vi[j * 3 + i], 1e-14);
            EXPECT_NEAR(im, wr[j] * vi[j * 3 + i] + wi[j] * vr[j * 3 + i], 1e-14);
            // Left eigenvectors: u^H A = lambda u^H, i.e. A^T conj(u) = lambda conj(u).
            double lre = 0, lim = 0;
            for (int k = 0; k < 3; ++k) {
                // The indices are swapped to (k, i), which multiplies by the transpose without
                // building it.
                lre += at(rotation, 3, k, i) * lr[j * 3 + k];
                // Subtracts because the vector being multiplied is conj(u), whose imaginary part
                // is -li.
                lim -= at(rotation, 3, k, i) * li[j * 3 + k];
            }
            // Expands (wr + i wi)(lr - i li): the real part is wr * lr + wi * li and the imaginary
            // part is wi * lr - wr * li.
            EXPECT_NEAR(lre, wr[j] * lr[j * 3 + i] + wi[j] * li[j * 3 + i], 1e-14);
            EXPECT_NEAR(lim, -wr[j] * li[j * 3 + i] + wi[j] * lr[j * 3 + i], 1e-14);
        }
    }
    // Sorted apart from the eigenpairs, since their order is open. The upper 2 x 2 block has the
    // characteristic polynomial x * x + 1, giving -1 and 1, and the real eigenvalue 3 adds the 0.
    std::vector<double> imaginary(wi.begin(), wi.end());
    std::sort(imaginary.begin(), imaginary.end());
    EXPECT_NEAR(imaginary[0], -1.0, 1e-14);
    EXPECT_NEAR(imaginary[1], 0.0, 1e-14);
    EXPECT_NEAR(imaginary[2], 1.0, 1e-14);
}

TEST(MathMatrix, CholeskyFactor) {
    // The 99s show that the routine itself writes the zeros of the other triangle. By hand, the
    // last diagonal entry of the product of L and its transpose is 1 + 1 + 4 = 6.
    Matrix a = {4, 2, 2, 2, 5, 3, 2, 3, 6}, factor(9, 99.0);
    int info = -1;
    ASSERT_EQ(KSgetMatrixCholFactor(3, 'L', a.data(), factor.data(), &info), KSERR_NONE);
    EXPECT_EQ(info, 0);
    expect_matrix_near(factor, {2, 0, 0, 1, 2, 0, 1, 1, 2}, 1e-15);
    // Reuses the buffer that still holds the lower factor, so the entries below the diagonal must
    // be cleared again.
    ASSERT_EQ(KSgetMatrixCholFactor(3, 'U', a.data(), factor.data(), &info), KSERR_NONE);
    expect_matrix_near(factor, {2, 1, 1, 0, 2, 1, 0, 0, 2}, 1e-15);
}

TEST(MathMatrix, CholeskyOfAMatrixNotPositiveDefinite) {
    // The executor turns code 2018 into its "not positive definite" message.
    Matrix a = {1, 2, 2, 1}, factor(4);
    int info = 0;
    // The first pivot is 1, but the second is 1 - 2 * 2 = -3, so the factorisation fails at order
    // 2 and info reports 2. In the next matrix the first pivot is already -1, hence info 1.
    EXPECT_EQ(KSgetMatrixCholFactor(2, 'L', a.data(), factor.data(), &info), 2018);
    EXPECT_EQ(KSERR_NOT_CONVEX, 2018);
    EXPECT_EQ(info, 2);
    Matrix negative = {-1, 0, 0, 1};
    EXPECT_EQ(KSgetMatrixCholFactor(2, 'L', negative.data(), factor.data(), &info), KSERR_NOT_CONVEX);
    EXPECT_EQ(info, 1);
    EXPECT_EQ(KSgetMatrixCholFactor(2, 'X', a.data(), factor.data(), &info), KSERR_INVALID_ARGUMENT);
}

// Determinant by cofactor expansion, exact for small integer matrices.
double cofactor_determinant(const Matrix& m, int n) {
    if (n == 1) return m[0];
    double sum = 0;
    for (int j = 0; j < n; ++j) {
        Matrix minor;
        // The minor drops row 0 by starting at 1 and column j by the test below. Recursion ends at
        // size 1, and the signs alternate along row 0.
        for (int i = 1; i < n; ++i)
            for (int k = 0; k < n; ++k)
                if (k != j) minor.push_back(m[i * n + k]);
        sum += (j % 2 == 0 ? 1 : -1) * m[j] * cofactor_determinant(minor, n - 1);
    }
    return sum;
}

TEST(MathMatrix, DeterminantAndInverseOfFourByFour) {
    Matrix d = {2, 0, 1, 3, 1, 1, 0, 2, 0, 3, 1, 1, 4, 1, 2, 0};
    // Checks the expected value by an independent method before the library is measured against
    // it.
    ASSERT_EQ(cofactor_determinant(d, 4), -32.0);
    double det = 0;
    int info = -1;
    ASSERT_EQ(KSgetMatrixDeterminant(4, d.data(), &det, &info), KSERR_NONE);
    EXPECT_EQ(info, 0);
    EXPECT_NEAR(det, -32.0, 32.0 * 1e-12);
    Matrix inverse(16);
    ASSERT_EQ(KSgetMatrixInverse(4, d.data(), inverse.data(), &info), KSERR_NONE);
    const Matrix exact = {-1.0 / 4, 1.0 / 2,   -1.0 / 4, 1.0 / 4,  -5.0 / 16, 3.0 / 8,  3.0 / 16, 1.0 / 16,
                          21.0 / 32, -19.0 / 16, 13.0 / 32, -1.0 / 32, 9.0 / 32,  1.0 / 16, 1.0 / 32, -5.0 / 32};
    // The tolerance is relative to each entry, which works because no exact entry is 0. The second
    // inverse does contain a 0, so its check uses an absolute floor of 1e-12 instead.
    for (int k = 0; k < 16; ++k) EXPECT_NEAR(inverse[k], exact[k], 1e-12 * std::fabs(exact[k])) << k;

    // L U with unit triangular integer factors: determinant 1, integer inverse.
    Matrix a = {1, 2, 0, -1, 2, 5, 1, 0, -1, 1, 4, 10, 0, 1, -1, -3};
    ASSERT_EQ(KSgetMatrixDeterminant(4, a.data(), &det, &info), KSERR_NONE);
    EXPECT_NEAR(det, 1.0, 1e-12);
    ASSERT_EQ(KSgetMatrixInverse(4, a.data(), inverse.data(), &info), KSERR_NONE);
    const Matrix integer_inverse = {3, -1, 0, -1, 7, -3, 1, 1, -41, 18, -5, -3, 16, -7, 2, 1};
    for (int k = 0; k < 16; ++k) EXPECT_NEAR(inverse[k], integer_inverse[k], 1e-12 * std::max(1.0, std::fabs(integer_inverse[k]))) << k;
}

TEST(MathMatrix, SingularMatrix) {
    // Row 1 is twice row 0, so the determinant is 0 and no inverse exists.
    Matrix s = {1, 2, 3, 2, 4, 6, 1, 0, 1};
    double det = 7;
    int info = -1;
    // A singular matrix is a valid input for the determinant, which succeeds with exactly 0. For
    // the inverse it is an error with a positive info. The preset 7 shows that det was written.
    EXPECT_EQ(KSgetMatrixDeterminant(3, s.data(), &det, &info), KSERR_NONE);
    EXPECT_EQ(det, 0.0);
    Matrix inverse(9, 5.0);
    EXPECT_EQ(KSgetMatrixInverse(3, s.data(), inverse.data(), &info), KSERR_NUMERIC_ERROR);
    EXPECT_GT(info, 0);
    EXPECT_EQ(inverse, Matrix(9, 5.0));  // untouched
}

TEST(MathMatrix, QRFactorsOfTallAndWideMatrices) {
    const int shapes[][2] = {{3, 2}, {2, 3}, {4, 4}};
    for (const auto& shape : shapes) {
        const int m = shape[0], n = shape[1];
        Matrix a(m * n);
        for (int k = 0; k < m * n; ++k) a[k] = std::sin(1.0 + 3.0 * k) * 4.0;
        // The full factorisation is expected: Q is square with m rows, and R has the shape of A.
        // For 3 x 2 that means 9 and 6 elements.
        Matrix q(m * m), r(m * n);
        int info = -1;
        ASSERT_EQ(KSgetMatrixQRFactor(m, n, a.data(), q.data(), r.data(), &info), KSERR_NONE);
        expect_matrix_near(multiply(q, r, m, m, n), a, 1e-13);
        Matrix identity(m * m, 0.0);
        for (int i = 0; i < m; ++i) identity[i * m + i] = 1.0;
        expect_matrix_near(multiply(transpose(q, m, m), q, m, m, m), identity, 1e-14);
        // Below its diagonal R must hold exact zeros. The bound min(i, n) keeps j inside the row
        // of a tall matrix: in the 3 x 2 case row 2 has both of its columns checked.
        for (int i = 0; i < m; ++i)
            for (int j = 0; j < std::min(i, n); ++j) EXPECT_EQ(r[i * n + j], 0.0);
    }
}

TEST(MathMatrix, RegressionWithIntercept) {
    // y = 0.6 + 0.8 x with residuals; SST 10, SSE 3.6.
    Matrix y = {1, 3, 2, 5, 4}, x = {1, 2, 3, 4, 5}, b(1), residuals(5), stats(4);
    double b0 = 1;
    ASSERT_EQ(KSregress(5, 1, y.data(), x.data(), b.data(), &b0, residuals.data(), stats.data()), KSERR_NONE);
    // Both means are 3, the cross products sum to 8 and the squares of x to 10, so the slope is 8
    // / 10 and the intercept 3 - 0.8 * 3 = 0.6.
    EXPECT_NEAR(b[0], 0.8, 1e-14);
    EXPECT_NEAR(b0, 0.6, 1e-14);
    expect_matrix_near(residuals, {-0.4, 0.8, -1.0, 1.2, -0.6}, 1e-14);
    // stats holds R squared, the F statistic, its p-value and the error variance. Here they are 1
    // - 3.6 / 10, then 6.4 / 1.2, then the upper tail of F with 1 and 3 degrees of freedom, and
    // 3.6 / 3, where 3 = 5 observations - 2 coefficients.
    EXPECT_NEAR(stats[0], 0.64, 1e-14);
    EXPECT_NEAR(stats[1], 6.4 / 1.2, 1e-13);
    const double p = boost::math::cdf(
        boost::math::complement(boost::math::fisher_f_distribution<double>(1, 3), 6.4 / 1.2));
    EXPECT_NEAR(stats[2], p, 1e-13);
    EXPECT_NEAR(stats[2], 0.104, 0.001);
    EXPECT_NEAR(stats[3], 1.2, 1e-14);
}

TEST(MathMatrix, RegressionWithoutIntercept) {
    // Two columns, exact coefficients 2 and -1 plus a known residual pattern
    // orthogonal to both columns.
    Matrix x = {1, 0, 0, 1, 1, 1, 1, 2}, e = {1, 1, -1, 0};
    // Because the residuals are orthogonal to both columns, least squares must give back exactly
    // the coefficients 2 and -1 and leave e. These two sums guard that premise if the data is
    // edited.
    ASSERT_NEAR(e[0] * 1 + e[2] * 1 + e[3] * 1, 0.0, 0);
    ASSERT_NEAR(e[1] * 1 + e[2] * 1 + e[3] * 2, 0.0, 0);
    Matrix y(4), b(2), residuals(4), stats(4);
    for (int i = 0; i < 4; ++i) y[i] = 2 * x[2 * i] - x[2 * i + 1] + e[i];
    // A null intercept pointer fits the model without a constant term.
    ASSERT_EQ(KSregress(4, 2, y.data(), x.data(), b.data(), nullptr, residuals.data(), stats.data()), KSERR_NONE);
    EXPECT_NEAR(b[0], 2.0, 1e-14);
    EXPECT_NEAR(b[1], -1.0, 1e-14);
    expect_matrix_near(residuals, e, 1e-14);
    // Without an intercept the total is taken about 0, not about the mean. y is {3, 0, 0, 0}, so
    // it is 9 and R squared is 1 - 3 / 9.
    double sst = 0;
    for (double v : y) sst += v * v;
    EXPECT_NEAR(stats[0], 1 - 3.0 / sst, 1e-14);
    EXPECT_NEAR(stats[3], 3.0 / 2.0, 1e-14);
    // Too few observations for the coefficients.
    EXPECT_EQ(KSregress(2, 2, y.data(), x.data(), b.data(), nullptr, residuals.data(), stats.data()),
              KSERR_INVALID_ARGUMENT);
}

TEST(MathMatrix, RefusedArguments) {
    Matrix a = {1, 0, 0, 1}, out(4);
    double det;
    int info;
    // The calls cover a zero size, a null input matrix, an unknown job letter and a missing vector
    // output for job 'V'. Only the return code is checked, so det and info need no starting
    // values.
    EXPECT_EQ(KSgetMatrixDeterminant(0, a.data(), &det, &info), KSERR_INVALID_ARGUMENT);
    EXPECT_EQ(KSgetMatrixInverse(2, nullptr, out.data(), &info), KSERR_INVALID_ARGUMENT);
    EXPECT_EQ(KSgetEigg(2, 'Q', a.data(), out.data(), out.data(), nullptr, nullptr, nullptr, nullptr, &info),
              KSERR_INVALID_ARGUMENT);
    EXPECT_EQ(KSgetEigs(2, 'V', a.data(), out.data(), nullptr, &info), KSERR_INVALID_ARGUMENT);
}

}  // namespace
