// Matrix statements of CALC sections and procedures: @EIGEN, @CHOLESKY,
// @INVERSE, @TRANSPOSE, @DETERMINANT (as a statement and as a value),
// @REGRESS, @QRFACTOR, @QRAND and @MTXMUL. An attribute on a two-dimensional
// set is a matrix, its values row by row; the linear algebra is the solver
// library's.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "engine/compiler/ilist.h"
#include "engine/compiler/value_stores.h"
#include "engine/compiler/var_bounds.h"
#include "engine/executor/exec_frame.h"
#include "engine/executor/model_queries.h"
#include "engine/kernel/block_elements.h"
#include "engine/kernel/clock.h"
#include "engine/kernel/set_storage.h"
#include "engine/solverlib/support_routines.h"
#include "engine/solverlib/wrappers.h"

namespace {

// Run statuses of the matrix statements.
constexpr int32_t RUN_EIGEN_USAGE = 123;  // also @DETERMINANT as a value on a matrix that is not square
// Reported by library_failure together with the library's own code as message argument 1.
constexpr int32_t RUN_LIBRARY_ERROR = 121;
constexpr int32_t RUN_NOT_POSITIVE_DEFINITE = 124;
constexpr int32_t RUN_REGRESS_USAGE = 128;
constexpr int32_t RUN_CHOLESKY_USAGE = 129;
constexpr int32_t RUN_INVERSE_USAGE = 130;
constexpr int32_t RUN_TRANSPOSE_USAGE = 131;
constexpr int32_t RUN_QRAND_TARGET = 132;
constexpr int32_t RUN_QRAND_COUNT = 133;
constexpr int32_t RUN_QRAND_SPARSE = 134;
constexpr int32_t RUN_MTXMUL_USAGE = 135;
constexpr int32_t RUN_QRFACTOR_USAGE = 140;
constexpr int32_t kNotPositiveDefinite = 2018;  // the library's code
constexpr const char* kMatrixRoutines = "Matrix Routines";

// The result is a set number, which indexes the SET arrays. An attribute has no cardinality or
// shape of its own, so these checks go through its set.
int32_t attr_set(WORKWORD* work, PRXTYPE& st, int32_t a) { return get_int(work, st, st.ATTRSETH, a); }

// The attribute's values in member order; false when they cannot be read.
bool read_values(WORKWORD* work, PRXTYPE& st, int32_t a, std::vector<double>& out) {
    // GETATTRVALUES writes one value per member and is told no capacity, so the buffer is sized
    // from the set's cardinality first. The minimum of 1 keeps out.data() a real address when the
    // set is empty.
    const int32_t n = get_int(work, st, st.SETCARDH, attr_set(work, st, a));
    out.assign(static_cast<size_t>(std::max(n, 1)), 0.0);
    int32_t count = 0, status = 0;
    GETATTRVALUES(work, st, a, 0, count, out.data(), status);
    out.resize(static_cast<size_t>(std::max(count, 0)));
    // Nothing is filtered when nonzero_only is 0, so any count other than n means the read went
    // wrong.
    return status == 0 && count == n;
}

// Rows x columns of a two-dimensional attribute whose set is dense (every
// member present); false otherwise.
bool matrix_shape(WORKWORD* work, PRXTYPE& st, int32_t a, int32_t& m, int32_t& n) {
    const int32_t s = attr_set(work, st, a);
    // Callers build the set on demand before asking for its shape, because the cardinality read
    // below describes the built set.
    if (SET_ARITY(work, st, s) != 2) return false;
    m = INDEX_SET_SIZE(work, st, s, 1);
    n = INDEX_SET_SIZE(work, st, s, 2);
    // Density is judged by count alone: a 3 by 4 set must have exactly 12 members. The row by row
    // formulas i * columns + j used in this file hold only under that condition, as a missing
    // member would shift the values after it.
    return m >= 1 && n >= 1 && get_int(work, st, st.SETCARDH, s) == m * n;
}
int32_t members(WORKWORD* work, PRXTYPE& st, int32_t a) { return get_int(work, st, st.SETCARDH, attr_set(work, st, a)); }
// A set of arity 0 passes as well as one of arity 1.
bool one_dimensional(WORKWORD* work, PRXTYPE& st, int32_t a) { return SET_ARITY(work, st, attr_set(work, st, a)) <= 1; }

// A is symmetric: equal values across the diagonal (NaN counts as equal).
bool symmetric(const std::vector<double>& a, int32_t n) {
    // Each pair off the diagonal is compared once, the entry below it against its mirror; for n =
    // 3 these are (1,0), (2,0) and (2,1). The comparison is exact, without a tolerance, so a
    // difference in the last digit makes the matrix unsymmetric. The values must be n by n, since
    // the mirror index is computed from n.
    for (int32_t t = 1; t < n; ++t)
        for (int32_t i = 0; i < t; ++i) {
            const double x = a[static_cast<size_t>(t * n + i)], y = a[static_cast<size_t>(i * n + t)];
            if (x != y && !std::isnan(x) && !std::isnan(y)) return false;
        }
    return true;
}

// Element (i, j) moves from i * columns + j to j * rows + i. In a 2 by 3 matrix the element at row
// 1, column 0 moves from index 3 to index 1. The result is a new vector, so no element is
// overwritten before it is read.
std::vector<double> transposed(const std::vector<double>& a, int32_t rows, int32_t columns) {
    std::vector<double> t(a.size());
    for (int32_t i = 0; i < rows; ++i)
        for (int32_t j = 0; j < columns; ++j)
            t[static_cast<size_t>(j * rows + i)] = a[static_cast<size_t>(i * columns + j)];
    return t;
}

void library_error_text(ExecFrame& f) {
    // A frame can run without a status record; the message text is then dropped and the run status
    // alone reports the error.
    if (f.runstat == nullptr) return;
    // The field is padded with blanks to its full width and gets no terminating zero.
    std::memset(f.runstat->text1, ' ', sizeof f.runstat->text1);
    std::memcpy(f.runstat->text1, kMatrixRoutines, std::strlen(kMatrixRoutines));
}

int32_t library_failure(PRXTYPE& st, ExecFrame& f, int32_t code) {
    // This failure has a status of its own and needs no message arguments; other codes are passed
    // on as a number in the message.
    if (code == kNotPositiveDefinite) return RUN_NOT_POSITIVE_DEFINITE;
    set_message_int(st, f, 1, code);
    library_error_text(f);
    return RUN_LIBRARY_ERROR;
}

// Each statement reports one status for a wrong count, kind or shape of its arguments, so
// matrix_statement looks it up once and returns it from all those checks.
int32_t usage_status(int32_t opcode) {
    switch (opcode) {
        case OP_EIGEN: return RUN_EIGEN_USAGE;
        case OP_CHOLESKY: return RUN_CHOLESKY_USAGE;
        case OP_INVERT: return RUN_INVERSE_USAGE;
        case OP_TRANSPOSE: return RUN_TRANSPOSE_USAGE;
        case OP_REGRESS: return RUN_REGRESS_USAGE;
        case OP_QRFACTOR: return RUN_QRFACTOR_USAGE;
        default: return RUN_CALC_NOT_ASSIGNMENT;  // @DETERMINANT as a statement
    }
}

// The counts include the optional error flag where there is one: @EIGEN has four arrays and a
// flag, @QRFACTOR two matrices and a flag. @REGRESS has no flag; its seven are the coefficients,
// the intercept, the residuals and four statistics. The default of 2 also covers @TRANSPOSE, which
// is narrowed to one result further down.
int32_t result_limit(int32_t opcode) {
    switch (opcode) {
        case OP_EIGEN: return 5;
        case OP_REGRESS: return 7;
        case OP_QRFACTOR: return 3;
        default: return 2;
    }
}

// The statements with results on the left: k results, then the inputs.
int32_t matrix_statement(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t opcode) {
    const int32_t usage = usage_status(opcode);
    // The word after the opcode is the number of results on the left, omitted ones included.
    const int32_t k = code_word(f, f.IP + 1);
    // For @REGRESS the dependent values lie just below X on the stack.
    const int32_t inputs = opcode == OP_REGRESS ? 2 : 1;
    f.IP += 1;
    // This must come before any stack access: with fewer than k + inputs entries, base would be
    // negative and the lookups below would leave the stack.
    if (k < 1 || k > result_limit(opcode) || f.top < k + inputs) return usage;
    const int32_t apos = f.top;  // A, or X for @REGRESS
    if (f.tag[apos] == TAG_TEXT) return RUN_TEXT_IN_ARITHMETIC;
    if (f.tag[apos] != TAG_ATTRIBUTE) return usage;
    // The results were pushed before the inputs. With @REGRESS, k = 3 and top = 5, base is 0:
    // results 1 to 3 are at positions 1 to 3, Y is at 4 and X at 5.
    const int32_t base = f.top - inputs - k;  // result r at base + r
    auto tag = [&](int32_t r) { return f.tag[base + r]; };
    auto index = [&](int32_t r) { return f.index[base + r]; };
    auto is_attr = [&](int32_t r) { return tag(r) == TAG_ATTRIBUTE; };
    auto is_var = [&](int32_t r) { return tag(r) == TAG_VARIABLE; };
    auto omitted = [&](int32_t r) { return tag(r) == TAG_DEFAULT_ARG; };
    // Single results may be left out, but a statement that omits all of them is refused.
    bool any = false;
    for (int32_t r = 1; r <= k; ++r) {
        if (!is_attr(r) && !is_var(r) && !omitted(r)) return usage;
        any = any || !omitted(r);
    }
    if (!any) return usage;
    // Sets not built yet are built: the inputs' and the result attributes'.
    for (int32_t pos = base + 1; pos <= f.top; ++pos)
        if (f.tag[pos] == TAG_ATTRIBUTE) {
            // This has to precede matrix_shape and read_values, which take the cardinality and the
            // values from the built set.
            const int32_t status = build_set_on_demand(work, st, f, attr_set(work, st, f.index[pos]));
            if (status != 0) return status;
        }
    const int32_t a = f.index[apos];
    int32_t m = 0, n = 0;
    if (!matrix_shape(work, st, a, m, n)) return usage;
    // Kinds of the results.
    const bool flag = (opcode != OP_REGRESS && opcode != OP_TRANSPOSE) && is_var(k);
    // Only the kinds are checked here, before any values are read. Shapes follow once the input is
    // in memory.
    switch (opcode) {
        case OP_CHOLESKY:
        case OP_INVERT:
            // The matrix result may be omitted but cannot be a scalar variable, which also rules
            // out a lone error flag. A second result can only be the flag.
            if (is_var(1) || (k == 2 && !is_var(2))) return usage;
            break;
        case OP_TRANSPOSE:
            if (k != 1 || !is_attr(1)) return usage;
            break;
        case OP_EIGEN:
        case OP_QRFACTOR:
            // Only the last result may be a variable, and it is then the error flag; the ones
            // before it are arrays or omitted.
            for (int32_t r = 1; r < k; ++r)
                if (is_var(r)) return usage;
            break;
        case OP_DETERM_MTX:
            // The determinant is a scalar and so is the flag, so no result may be an attribute or
            // left out.
            if (!is_var(k) || (k >= 2 && !is_var(k - 1))) return usage;
            break;
        case OP_REGRESS:
            // The intercept must not be an attribute and the residuals must not be a single
            // variable. Result 1 may be either, which is settled below when the number of
            // coefficients is known.
            if ((k >= 2 && is_attr(2)) || (k >= 3 && is_var(3))) return usage;
            for (int32_t r = 4; r <= k; ++r)
                if (is_attr(r)) return usage;
            if (f.tag[apos - 1] != TAG_ATTRIBUTE) return usage;
            break;
        default: break;
    }
    // Shapes of the input and the results.
    std::vector<double> values;
    // The input is copied out of the model, so the library works on this buffer and a result may
    // be stored into the input attribute itself.
    if (!read_values(work, st, a, values)) return RUN_OUT_OF_MEMORY;
    auto shape_is = [&](int32_t r, int32_t rows, int32_t cols) {
        int32_t rr = 0, cc = 0;
        return matrix_shape(work, st, index(r), rr, cc) && rr == rows && cc == cols;
    };
    int32_t p = 0, nobs = 0;
    switch (opcode) {
        case OP_EIGEN:
        case OP_INVERT:
        case OP_DETERM_MTX:
            if (m != n) return usage;
            break;
        case OP_CHOLESKY:
            // The order matters: symmetric indexes the values as n by n and could read past the
            // end if m were not yet known to equal n.
            if (m != n || !symmetric(values, n)) return usage;
            break;
        default: break;
    }
    switch (opcode) {
        case OP_CHOLESKY:
        case OP_INVERT:
            if (is_attr(1) && !shape_is(1, m, n)) return usage;
            break;
        case OP_TRANSPOSE:
            // The target has the dimensions swapped: a 2 by 3 input needs a 3 by 2 target.
            if (!shape_is(1, n, m)) return usage;
            break;
        case OP_QRFACTOR:
            // Q is square in the rows of A and R has the shape of A. For a 5 by 2 input Q is 5 by
            // 5 and R is 5 by 2.
            if (is_attr(1) && !shape_is(1, m, m)) return usage;
            if (k >= 2 && is_attr(2) && !shape_is(2, m, n)) return usage;
            break;
        case OP_REGRESS: {
            const int32_t y = f.index[apos - 1];
            nobs = members(work, st, y);
            const int32_t xs = members(work, st, a);
            // The test for nobs < 1 comes first because the remainder would otherwise divide by
            // zero.
            if (nobs < 1 || xs % nobs != 0) return usage;
            // The number of coefficients follows from the sizes: 12 values in X and 4 observations
            // give p = 3.
            p = xs / nobs;
            if (is_attr(1) && (!one_dimensional(work, st, index(1)) || members(work, st, index(1)) != p)) return usage;
            // A scalar can take the coefficients only when there is exactly one.
            if (is_var(1) && p != 1) return usage;
            // There is one residual for each observation, so this result is sized by Y, not by X.
            if (k >= 3 && is_attr(3) && (!one_dimensional(work, st, index(3)) || members(work, st, index(3)) != nobs))
                return usage;
            break;
        }
        default: break;
    }

    // The computation.
    const int32_t stamp = f.IPASS - 1;
    // code is the call's return value and info a second report written through a pointer. The
    // error flag below looks at both.
    int code = 0, info = 0;
    std::vector<double> out(static_cast<size_t>(m) * static_cast<size_t>(n), 0.0);
    std::vector<double> lr, li, vi, q;
    double determinant = 0.0, intercept = 0.0, scratch = 0.0;
    std::vector<double> y, b, res, stats(8, 0.0);
    switch (opcode) {
        case OP_EIGEN:
            // lr and li receive the real and imaginary parts of the eigenvalues, out and vi those
            // of the eigenvectors. scratch fills two output places whose contents are not stored.
            lr.assign(static_cast<size_t>(m), 0.0);
            li.assign(static_cast<size_t>(m), 0.0);
            vi.assign(out.size(), 0.0);
            code = W_KSgetEigg(m, 'R', values.data(), lr.data(), li.data(), out.data(), vi.data(), &scratch,
                               &scratch, &info);
            break;
        case OP_CHOLESKY: code = W_KSgetMatrixCholFactor(n, 'L', values.data(), out.data(), &info); break;
        case OP_INVERT: code = W_KSgetMatrixInverse(n, values.data(), out.data(), &info); break;
        case OP_TRANSPOSE: out = transposed(values, m, n); break;
        case OP_DETERM_MTX: code = W_KSgetMatrixDeterminant(n, values.data(), &determinant, &info); break;
        case OP_QRFACTOR:
            // Q needs m * m places, which may be more than the m * n of out, so it has its own
            // buffer.
            q.assign(static_cast<size_t>(m) * static_cast<size_t>(m), 0.0);
            code = W_KSgetMatrixQRFactor(m, n, values.data(), q.data(), out.data(), &info);
            break;
        case OP_REGRESS:
            // Y is read after the shape checks, which needed only its member count.
            if (!read_values(work, st, f.index[apos - 1], y)) return RUN_OUT_OF_MEMORY;
            b.assign(static_cast<size_t>(p), 0.0);
            res.assign(static_cast<size_t>(nobs), 0.0);
            // The variable carries a value both ways. On entry 1.0 asks for an intercept, which
            // happens only when result 2 is wanted; after the call it holds the value stored as
            // result 2.
            intercept = k >= 2 && !omitted(2) ? 1.0 : 0.0;
            code = W_KSregress(nobs, p, y.data(), values.data(), b.data(), &intercept, res.data(), stats.data());
            break;
        default: break;
    }
    // The error flag turns a library error into a value.
    if (flag) {
        // The flag variable becomes 1 on failure and 0 on success. Clearing code lets the
        // statement carry on to the stores below instead of ending the run.
        FIX_VAR_VALUE(work, st, index(k), code != 0 || info != 0 ? 1.0 : 0.0, stamp);
        code = 0;
    }
    if (code != 0) return library_failure(st, f, code);

    auto store = [&](int32_t r, const std::vector<double>& v) {
        // Results beyond k, omitted results and the flag, which already has its value, are
        // skipped. The cases below can therefore offer every possible result without testing k.
        if (r > k || omitted(r) || (flag && r == k)) return;
        // An attribute takes the whole array. A variable takes the first element, as for @REGRESS
        // with p = 1, where b has just one.
        if (is_attr(r)) STORE_VAR_VALUES(work, st, index(r), v.data(), static_cast<int32_t>(v.size()), stamp);
        else if (is_var(r) && !v.empty()) FIX_VAR_VALUE(work, st, index(r), v[0], stamp);
    };
    switch (opcode) {
        case OP_EIGEN:
            store(1, lr);
            // The vector matrices are turned before storing because an attribute holds its values
            // row by row, while the library's buffer has rows and columns the other way round.
            store(2, transposed(out, m, m));
            store(3, li);
            store(4, transposed(vi, m, m));
            break;
        case OP_CHOLESKY:
            // Only the lower triangle belongs to the factor; the entries above the diagonal are
            // zeroed so that the stored matrix is triangular.
            for (int32_t i = 0; i < n; ++i)
                for (int32_t j = i + 1; j < n; ++j) out[static_cast<size_t>(i * n + j)] = 0.0;
            store(1, out);
            break;
        case OP_INVERT:
        case OP_TRANSPOSE: store(1, out); break;
        case OP_QRFACTOR:
            store(1, q);
            store(2, out);
            break;
        case OP_DETERM_MTX:
            // With one result the determinant's variable took the flag first.
            FIX_VAR_VALUE(work, st, index(1), determinant, stamp);
            break;
        case OP_REGRESS:
            store(1, b);
            store(2, {intercept});
            store(3, res);
            // Results 4 to 7 take stats[0] to stats[3]; the remaining entries of the buffer are
            // not stored.
            for (int32_t r = 4; r <= 7; ++r) store(r, {stats[static_cast<size_t>(r - 4)]});
            break;
        default: break;
    }
    // Entries are popped only on success; the error returns above leave the stack as it was.
    pop_entries(f, k + inputs);
    return 0;
}

// @DETERMINANT inside an expression: pushes the determinant.
int32_t determinant_value(WORKWORD* work, PRXTYPE& st, ExecFrame& f) {
    // The attribute number is in the code word after the opcode, so nothing is taken from the
    // stack.
    const int32_t a = code_word(f, f.IP + 1);
    f.IP += 1;
    const int32_t status = build_set_on_demand(work, st, f, attr_set(work, st, a));
    if (status != 0) return status;
    int32_t m = 0, n = 0;
    // The shape test must succeed first, since m and n are meaningful only then.
    if (!matrix_shape(work, st, a, m, n) || m != n) return RUN_EIGEN_USAGE;
    std::vector<double> values;
    if (!read_values(work, st, a, values)) return RUN_OUT_OF_MEMORY;
    double determinant = 0.0;
    int info = 0;
    const int code = W_KSgetMatrixDeterminant(n, values.data(), &determinant, &info);
    // A library error ends the run as it does for the statement: no
    // undefined value is pushed.
    if (code != 0) return library_failure(st, f, code);
    push_entry(f, determinant, TAG_VALUE, -1, 0);
    return 0;
}

// A = @MTXMUL( B, C).
int32_t matrix_multiply(WORKWORD* work, PRXTYPE& st, ExecFrame& f) {
    // The target A was pushed first, so A is at top - 2, B at top - 1 and C at top.
    if (f.top < 3) return RUN_MTXMUL_USAGE;
    for (int32_t k = 0; k < 3; ++k)
        if (peek_tag(f, k) != TAG_ATTRIBUTE) return RUN_MTXMUL_USAGE;
    const int32_t a = f.index[f.top - 2], b = f.index[f.top - 1], c = f.index[f.top];
    for (int32_t x : {a, b, c}) {
        // All three sets are built before any shape is compared, the target's included.
        const int32_t status = build_set_on_demand(work, st, f, attr_set(work, st, x));
        if (status != 0) return status;
    }
    int32_t am = 0, an = 0, bm = 0, bn = 0, cm = 0, cn = 0;
    if (!matrix_shape(work, st, a, am, an) || !matrix_shape(work, st, b, bm, bn) || !matrix_shape(work, st, c, cm, cn) ||
        bm != am || cn != an || bn != cm)
        return RUN_MTXMUL_USAGE;
    // Both factors are copied and the product gets its own buffer, so A may also be B or C: with A
    // = @MTXMUL( A, C) every sum still uses the old values of A.
    std::vector<double> bv, cv;
    if (!read_values(work, st, b, bv) || !read_values(work, st, c, cv)) return RUN_OUT_OF_MEMORY;
    std::vector<double> av(static_cast<size_t>(am) * static_cast<size_t>(an), 0.0);
    for (int32_t i = 0; i < am; ++i)
        for (int32_t j = 0; j < an; ++j) {
            double sum = 0.0;
            // Element (i, j) sums row i of B times column j of C. With B 2 by 3 and C 3 by 4, bn
            // is 3 and A must be 2 by 4.
            for (int32_t t = 0; t < bn; ++t)
                sum += bv[static_cast<size_t>(i * bn + t)] * cv[static_cast<size_t>(t * cn + j)];
            av[static_cast<size_t>(i * an + j)] = sum;
        }
    STORE_VAR_VALUES(work, st, a, av.data(), static_cast<int32_t>(av.size()), f.IPASS);
    pop_entries(f, 3);
    return 0;
}

// A = @QRAND( [seed]): a stratified quasi-random sample, one row of the
// attribute's dense two-dimensional set per point. Without a seed the time
// of day seeds it.
int32_t quasi_random_sample(WORKWORD* work, PRXTYPE& st, ExecFrame& f) {
    const int32_t seeded = code_word(f, f.IP + 1);
    f.IP += 1;
    // The count word is 0 or 1 (the compiler writes another for more than one
    // target), and the target and the seed are on the stack.
    if ((seeded != 0 && seeded != 1) || f.top < 1 + seeded) return RUN_QRAND_COUNT;
    // Pushing the clock value gives both forms the same stack, target below and seed on top, so
    // the code after this need not tell them apart.
    if (seeded == 0) {
        int32_t hundredths = 0;
        CLOCK_HUNDREDTHS(hundredths);
        push_value(f, hundredths);
    }
    const int32_t seed_tag = top_tag(f);
    int32_t state = RANDOM_SEED_OF(top_value(f));
    // At least two entries are on the stack by now, so looking one below the top is valid.
    if (peek_tag(f, 1) != TAG_ATTRIBUTE) return RUN_QRAND_TARGET;
    if (seed_tag != TAG_VALUE && seed_tag != TAG_VARIABLE && seed_tag != TAG_VAR_EXPR) return RUN_CALC_NOT_ASSIGNMENT;
    const int32_t a = f.index[f.top - 1];
    const int32_t s = attr_set(work, st, a);
    const int32_t built = build_set_on_demand(work, st, f, s);
    if (built != 0) return built;
    // This entry must be negative for the set to be accepted as dense; zero or more is refused as
    // sparse.
    if (get_int(work, st, st.SETI4H, s) >= 0) return RUN_QRAND_SPARSE;
    if (SET_ARITY(work, st, s) != 2) return RUN_CALC_NOT_ASSIGNMENT;
    const int32_t n = INDEX_SET_SIZE(work, st, s, 1);
    const int32_t card = get_int(work, st, st.SETCARDH, s);
    // card >= n guarantees at least one column in the division below; n = 10 points and 30 members
    // give m = 3.
    if (n < 1 || card < n) return RUN_QRAND_SPARSE;
    const int32_t m = card / n;
    // sample holds all n * m values; strata and candidates are work space of one entry per column
    // and one per point.
    std::vector<double> sample(static_cast<size_t>(n) * static_cast<size_t>(m)), candidates(static_cast<size_t>(n));
    std::vector<int32_t> strata(static_cast<size_t>(m));
    if (QRAND_SAMPLE(n, m, sample.data(), state, strata.data(), candidates.data()) != 0) return RUN_OUT_OF_MEMORY;
    int32_t status = 0;
    SET_VAR_VALUES(work, st, a, 0, sample.data(), 2, status);
    if (status != 0) return RUN_OUT_OF_MEMORY;
    // Two entries go in either case, as a missing seed was replaced by a pushed one.
    pop_entries(f, 2);
    return 0;
}

}  // namespace

// True means the opcode belongs here and status holds its outcome; false leaves status untouched.
// With f.evaluator set every opcode is declined, because these operations need attributes of the
// model and most store into it, while a fold such as SYMBOLIC_LIBRARY_FOLD supplies plain numbers
// only.
bool dispatch_matrix_functions(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t opcode, int32_t& status) {
    switch (opcode) {
        case OP_EIGEN:
        case OP_CHOLESKY:
        case OP_INVERT:
        case OP_TRANSPOSE:
        case OP_DETERM_MTX:
        case OP_REGRESS:
        case OP_QRFACTOR:
            if (f.evaluator) return false;
            status = matrix_statement(work, st, f, opcode);
            return true;
        case OP_DETERM_SCLR:
            if (f.evaluator) return false;
            status = determinant_value(work, st, f);
            return true;
        case OP_MTXMUL:
            if (f.evaluator) return false;
            status = matrix_multiply(work, st, f);
            return true;
        case OP_QRAND:
            if (f.evaluator) return false;
            status = quasi_random_sample(work, st, f);
            return true;
        default: return false;
    }
}
