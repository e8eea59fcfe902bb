// Models with positive semidefinite matrices (EP_POSD rows) on CSDP.
//
// The model, min c'x over linear rows, column bounds and matrices M_q(x) that
// must be positive semidefinite, is CSDP's dual form once its equalities are
// taken out: x = x0 + N w with E x0 = e and N a basis of the null space of E
// (fixed columns count as equalities). Every inequality (rows and finite
// bounds) becomes an entry of one diagonal block, every matrix a block of its
// own:  min (N'c)'w  s.t.  sum_k w_k A_k - C  positive semidefinite.
// Directions of w that change no block are dropped first (they would make
// CSDP's Schur complement singular); when the objective moves along one, the
// model is unbounded as soon as it is feasible.
//
// Convex quadratic parts join as matrices too: a row q(x) <= s(x) with
// q(x) = x'Hx, H = LL' positive semidefinite, holds exactly when
// [I, L'x; x'L, s(x)] is positive semidefinite; a quadratic objective (convex
// as minimised) becomes a linear one over an extra column t held by
// q(x) <= t. A quadratic part that is not convex gives 2018; integers and
// general nonlinear terms have no form here (2029).
//
// CSDP prints its iterations on standard output and reads a parameter file
// from the working folder, and it ends the process on some failures, so it
// runs in a child process that has neither, and sends its answer back
// through a pipe. The answer is then checked here, without trusting CSDP:
// rows, bounds and the eigenvalues of every matrix at x, CSDP's primal
// matrix (the multipliers) positive semidefinite and feasible, and the gap
// between the two objectives.
#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <mutex>
#include <map>
#include <tuple>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <lapacke.h>

extern "C" {
#include <csdp/blockmat.h>
int easy_sdp(int n, int k, struct blockmatrix C, double* a, struct constraintmatrix* constraints,
             double constant_offset, struct blockmatrix* pX, double** py, struct blockmatrix* pZ, double* ppobj,
             double* pdobj);
void initsoln(int n, int k, struct blockmatrix C, double* a, struct constraintmatrix* constraints,
              struct blockmatrix* pX0, double** py0, struct blockmatrix* pZ0);
void free_prob(int n, int k, struct blockmatrix C, double* a, struct constraintmatrix* constraints,
               struct blockmatrix X, double* y, struct blockmatrix Z);
}

#include "korva_instruction.h"
#include "platform/files/replacing_files.h"
#include "korva_lp_support.h"
#include "korva_nlp_support.h"
#include "korva_child_process.h"
#include "korva_sdp.h"
#include "korva_threads.h"
#include "scalar_opcodes.h"

namespace korva {
namespace {

using Dense = std::vector<double>;  // row-major

// One matrix held positive semidefinite: its order, the (column, row i,
// column j) triples, i >= j, each with its weight (1 in an @POSD row), and
// constant entries. A convex quadratic row or objective is such a matrix
// too (quadratic true): see quadratic_block.
struct PosdMatrix {
    int row = 0;  // the model row; -1 the objective
    int order = 0;
    std::vector<std::array<int, 3>> triples;
    std::vector<double> weights;
    std::vector<std::tuple<int, int, double>> constants;
    bool quadratic = false;
};

// A linear inequality a'x >= b, from a row (sign +1 'G', -1 'L') or a bound.
struct Inequality {
    std::map<int, double> a;
    double b = 0.0;
    int row = -1;     // the model row, -1 a bound
    int sign = 1;
};

struct Equality {
    std::map<int, double> a;
    double b = 0.0;
    int row = -1;  // -1 a fixed column
};

// A block of the semidefinite problem: a matrix of the given order or (order
// < 0) the diagonal block of the inequalities. Entries are (i, j) with
// i <= j, 0-based.
using Entries = std::map<std::pair<int, int>, double>;
struct Block {
    bool diagonal = false;
    int order = 0;
    Entries c;               // the constant part, -C in CSDP's terms
    std::vector<Entries> a;  // per direction w_k
};

struct Problem {
    int n = 0;
    Dense c;            // minimised objective
    Dense x0;           // a point of the equalities
    std::vector<std::vector<std::pair<int, double>>> basis;  // per column its (direction, weight): x = x0 + basis w
    int k = 0;
    std::vector<Block> blocks;
    std::vector<double> a;  // objective over w
    bool unbounded_direction = false;
};

bool read_posd_row(const InstructionModel& im, int row, PosdMatrix& out) {
    const int* words = im.code.data() + im.row_starts[row];
    const int length = im.row_lengths[row];
    int at = 0;
    while (at < length && words[at] != KSOP_EP_POSD) ++at;
    if (at + 3 > length) return false;
    out.row = row;
    out.order = words[at + 1];
    const int m = words[at + 2];
    if (out.order < 0 || m < 0 || at + 3 + 3 * static_cast<long long>(m) > length) return false;
    for (int t = 0; t < m; ++t) {
        const int c = words[at + 3 + 3 * t], i = words[at + 4 + 3 * t], j = words[at + 5 + 3 * t];
        if (c < 0 || c >= im.variables || i < 0 || j < 0 || i >= out.order || j >= out.order) return false;
        out.triples.push_back({c, std::max(i, j), std::min(i, j)});
        out.weights.push_back(1.0);
    }
    return true;
}

// A convex quadratic x'Hx <= s(x), s affine (s0 + sum s_j x_j), as the matrix
//   [ I    L'x ]
//   [ x'L  s   ]  positive semidefinite,  H = L L'
// (its Schur complement is s - |L'x|^2). q holds the coefficients of x_i x_j
// (i <= j) of x'Hx. False when H is not positive semidefinite.
bool quadratic_block(const std::map<std::pair<int, int>, double>& q, double sign, double s0,
                     const std::map<int, double>& s, int row, PosdMatrix& out) {
    std::vector<int> columns;
    for (const auto& [ij, v] : q) columns.push_back(ij.first), columns.push_back(ij.second);
    std::sort(columns.begin(), columns.end());
    columns.erase(std::unique(columns.begin(), columns.end()), columns.end());
    const int k = static_cast<int>(columns.size());
    auto at = [&columns](int c) { return static_cast<int>(std::lower_bound(columns.begin(), columns.end(), c) - columns.begin()); };
    Dense h(static_cast<size_t>(k) * k, 0.0);
    for (const auto& [ij, v] : q) {
        const int a = at(ij.first), b = at(ij.second);
        if (a == b) {
            h[static_cast<size_t>(a) * k + a] += sign * v;
        } else {
            h[static_cast<size_t>(a) * k + b] += sign * v / 2.0;
            h[static_cast<size_t>(b) * k + a] += sign * v / 2.0;
        }
    }
    Dense w(std::max(k, 1), 0.0);
    if (k > 0 && LAPACKE_dsyev(LAPACK_ROW_MAJOR, 'V', 'U', k, h.data(), k, w.data()) != 0) return false;
    double largest = 0.0;
    for (int e = 0; e < k; ++e) largest = std::max(largest, std::fabs(w[e]));
    if (k > 0 && w[0] < -1e-9 * std::max(1.0, largest)) return false;
    out = PosdMatrix{};
    out.row = row;
    out.quadratic = true;
    int r = 0;
    for (int e = 0; e < k; ++e) {
        if (w[e] <= 1e-12 * std::max(1.0, largest)) continue;
        const double root = std::sqrt(w[e]);
        for (int a = 0; a < k; ++a) {
            const double v = root * h[static_cast<size_t>(a) * k + e];
            if (v == 0.0) continue;
            out.triples.push_back({columns[a], -1, r});  // the last row's entry; its index is set below
            out.weights.push_back(v);
        }
        out.constants.emplace_back(r, r, 1.0);
        ++r;
    }
    out.order = r + 1;
    for (auto& tr : out.triples) tr[1] = r;
    if (s0 != 0.0) out.constants.emplace_back(r, r, s0);
    for (const auto& [j, v] : s) {
        if (v == 0.0) continue;
        out.triples.push_back({j, r, r});
        out.weights.push_back(v);
    }
    return true;
}

// Singular value decomposition of a rows x cols matrix (row-major): the
// rank, U's first columns and the full V' (cols x cols).
struct Svd {
    int rank = 0;
    Dense s, u, vt;
};
bool svd_of(const Dense& a, int rows, int cols, Svd& out) {
    out.vt.assign(static_cast<size_t>(cols) * cols, 0.0);
    if (rows == 0) {
        for (int j = 0; j < cols; ++j) out.vt[static_cast<size_t>(j) * cols + j] = 1.0;
        out.rank = 0;
        return true;
    }
    const int p = std::min(rows, cols);
    Dense work = a, superb(std::max(1, p));
    out.s.assign(p, 0.0);
    out.u.assign(static_cast<size_t>(rows) * p, 0.0);
    if (LAPACKE_dgesvd(LAPACK_ROW_MAJOR, 'S', 'A', rows, cols, work.data(), cols, out.s.data(), out.u.data(), p,
                       out.vt.data(), cols, superb.data()) != 0)
        return false;
    const double tol = 1e-10 * std::max(1.0, out.s.empty() ? 0.0 : out.s[0]) * std::max(rows, cols);
    out.rank = 0;
    for (double v : out.s)
        if (v > tol) ++out.rank;
    return true;
}

double smallest_eigenvalue(Dense m, int order, double& largest) {
    largest = 0.0;
    if (order == 0) return 0.0;
    Dense w(order);
    if (LAPACKE_dsyev(LAPACK_ROW_MAJOR, 'N', 'L', order, m.data(), order, w.data()) != 0) return -kInfinity;
    largest = std::max(std::fabs(w.front()), std::fabs(w.back()));
    return w.front();
}

Dense matrix_at(const PosdMatrix& p, const std::vector<double>& x) {
    Dense m(static_cast<size_t>(p.order) * p.order, 0.0);
    auto put = [&m, &p](int i, int j, double v) {
        m[static_cast<size_t>(i) * p.order + j] += v;
        if (i != j) m[static_cast<size_t>(j) * p.order + i] += v;
    };
    for (size_t e = 0; e < p.triples.size(); ++e) {
        const auto& [c, i, j] = p.triples[e];
        put(i, j, p.weights[e] * x[c]);
    }
    for (const auto& [i, j, v] : p.constants) put(i, j, v);
    return m;
}

void add(Entries& e, int i, int j, double v) {
    if (v == 0.0) return;
    e[{std::min(i, j), std::max(i, j)}] += v;
}

// The equalities taken out by elimination: each pivot column (the largest
// coefficient of its row once the pivots before it are substituted) an
// affine function of the columns left free. Sparse rows stay sparse (a
// symmetry row ties one element to one other), where a dense null-space
// basis would make every direction touch every entry of every block.
struct Elimination {
    std::vector<char> pivot;                          // per column
    std::vector<double> constant;                     // a pivot's constant part
    std::vector<std::map<int, double>> expression;    // a pivot's free columns and their weights
};

bool eliminate(const std::vector<Equality>& eqs, int n, Elimination& out) {
    out.pivot.assign(n, 0);
    out.constant.assign(n, 0.0);
    out.expression.assign(n, {});
    std::vector<std::vector<int>> used_in(n);  // pivots whose expression holds a column
    for (const Equality& eq : eqs) {
        double scale = 0.0;
        for (const auto& [j, v] : eq.a) scale = std::max(scale, std::fabs(v));
        std::map<int, double> row;
        double b = eq.b;
        for (const auto& [j, v] : eq.a) {
            if (v == 0.0) continue;
            if (!out.pivot[j]) {
                row[j] += v;
                continue;
            }
            b -= v * out.constant[j];
            for (const auto& [f, w] : out.expression[j]) row[f] += v * w;
        }
        int chosen = -1;
        double largest = 0.0;
        for (auto it = row.begin(); it != row.end();) {
            if (std::fabs(it->second) <= 1e-12 * scale) {
                it = row.erase(it);
                continue;
            }
            if (std::fabs(it->second) > largest) largest = std::fabs(it->second), chosen = it->first;
            ++it;
        }
        // A row the others imply: its consistency is checked at x0.
        if (chosen < 0 || largest <= 1e-10 * scale) continue;
        const double a = row[chosen];
        row.erase(chosen);
        std::map<int, double> expression;
        for (const auto& [f, v] : row) expression[f] = -v / a;
        const double constant = b / a;
        // Earlier pivots that held the new one now hold its free columns.
        for (int p : used_in[chosen]) {
            auto at = out.expression[p].find(chosen);
            if (at == out.expression[p].end()) continue;
            const double w = at->second;
            out.expression[p].erase(at);
            out.constant[p] += w * constant;
            for (const auto& [f, v] : expression) {
                double& e = out.expression[p][f];
                e += w * v;
                used_in[f].push_back(p);
            }
        }
        used_in[chosen].clear();
        for (const auto& [f, v] : expression) used_in[f].push_back(chosen);
        out.pivot[chosen] = 1;
        out.constant[chosen] = constant;
        out.expression[chosen] = std::move(expression);
    }
    return true;
}

// Builds the problem over w: the equalities taken out, then the directions
// that change no block.
bool build_problem(const std::vector<PosdMatrix>& matrices, const std::vector<Equality>& eqs,
                   const std::vector<Inequality>& ineqs, Problem& p, bool& inconsistent) {
    const int n = p.n;
    inconsistent = false;
    Elimination el;
    eliminate(eqs, n, el);
    std::vector<int> direction(n, -1);
    int k = 0;
    for (int j = 0; j < n; ++j)
        if (!el.pivot[j]) direction[j] = k++;
    // x = x0 + basis w, basis by column (sparse).
    std::vector<std::vector<std::pair<int, double>>> basis(n);
    p.x0.assign(n, 0.0);
    for (int j = 0; j < n; ++j) {
        if (!el.pivot[j]) {
            basis[j].emplace_back(direction[j], 1.0);
            continue;
        }
        p.x0[j] = el.constant[j];
        for (const auto& [f, v] : el.expression[j])
            if (v != 0.0) basis[j].emplace_back(direction[f], v);
    }
    for (const Equality& eq : eqs) {
        double v = -eq.b;
        for (const auto& [j, a] : eq.a) v += a * p.x0[j];
        if (std::fabs(v) > 1e-7 * (1.0 + std::fabs(eq.b))) inconsistent = true;
    }

    // The blocks as linear maps of w.
    std::vector<Block> blocks;
    for (const auto& m : matrices) {
        if (m.order == 0) continue;
        Block b;
        b.order = m.order;
        b.a.resize(k);
        for (size_t e = 0; e < m.triples.size(); ++e) {
            const auto& [c, i, j] = m.triples[e];
            const double weight = m.weights[e];
            add(b.c, i, j, weight * p.x0[c]);
            for (const auto& [t, v] : basis[c]) add(b.a[t], i, j, weight * v);
        }
        for (const auto& [i, j, v] : m.constants) add(b.c, i, j, v);
        blocks.push_back(std::move(b));
    }
    if (!ineqs.empty()) {
        Block b;
        b.diagonal = true;
        b.order = static_cast<int>(ineqs.size());
        b.a.resize(k);
        for (int i = 0; i < b.order; ++i) {
            double at = -ineqs[i].b;
            std::map<int, double> over_w;
            for (const auto& [j, v] : ineqs[i].a) {
                at += v * p.x0[j];
                for (const auto& [t, w] : basis[j]) over_w[t] += v * w;
            }
            add(b.c, i, i, at);
            for (const auto& [t, v] : over_w) add(b.a[t], i, i, v);
        }
        blocks.push_back(std::move(b));
    }
    for (auto& b : blocks)
        for (auto& entries : b.a)
            for (auto it = entries.begin(); it != entries.end();)
                it = std::fabs(it->second) < 1e-13 ? entries.erase(it) : std::next(it);
    Dense cz(k, 0.0);
    for (int j = 0; j < n; ++j)
        for (const auto& [t, v] : basis[j]) cz[t] += v * p.c[j];
    double cnorm = 0.0;
    for (double v : p.c) cnorm = std::max(cnorm, std::fabs(v));

    // The directions that change no block. Where each direction has an
    // entry of its own (one no other direction touches), none does; else
    // they are found from W, every entry of every block per direction.
    std::map<std::tuple<int, int, int>, int> slot;  // (block, i, j) -> row of W, then -> directions touching it
    for (int q = 0; q < static_cast<int>(blocks.size()); ++q)
        for (int t = 0; t < k; ++t)
            for (const auto& [ij, v] : blocks[q].a[t]) ++slot[std::make_tuple(q, ij.first, ij.second)];
    bool own_entries = true;
    for (int t = 0; t < k && own_entries; ++t) {
        bool own = false;
        for (int q = 0; q < static_cast<int>(blocks.size()) && !own; ++q)
            for (const auto& [ij, v] : blocks[q].a[t])
                if (slot[std::make_tuple(q, ij.first, ij.second)] == 1) {
                    own = true;
                    break;
                }
        own_entries = own;
    }
    if (own_entries) {
        p.k = k;
        p.basis = std::move(basis);
        p.a = std::move(cz);
        p.blocks = std::move(blocks);
        return true;
    }
    int rows = 0;
    for (auto& [key, row] : slot) row = rows++;
    Dense w(static_cast<size_t>(rows) * k, 0.0);
    for (int q = 0; q < static_cast<int>(blocks.size()); ++q)
        for (int t = 0; t < k; ++t)
            for (const auto& [ij, v] : blocks[q].a[t])
                w[static_cast<size_t>(slot[std::make_tuple(q, ij.first, ij.second)]) * k + t] = v;
    Svd dw;
    if (!svd_of(w, rows, k, dw)) return false;
    for (int t = dw.rank; t < k; ++t) {
        double v = 0.0;
        for (int u = 0; u < k; ++u) v += dw.vt[static_cast<size_t>(t) * k + u] * cz[u];
        if (std::fabs(v) > 1e-9 * (1.0 + cnorm)) p.unbounded_direction = true;
    }
    // x = x0 + basis V_r w'
    const int k2 = dw.rank;
    p.k = k2;
    p.basis.assign(n, {});
    for (int j = 0; j < n; ++j)
        for (int t = 0; t < k2; ++t) {
            double v = 0.0;
            for (const auto& [u, b] : basis[j]) v += b * dw.vt[static_cast<size_t>(t) * k + u];
            if (v != 0.0) p.basis[j].emplace_back(t, v);
        }
    p.a.assign(k2, 0.0);
    for (int t = 0; t < k2; ++t)
        for (int u = 0; u < k; ++u) p.a[t] += dw.vt[static_cast<size_t>(t) * k + u] * cz[u];
    for (auto& b : blocks) {
        std::vector<Entries> a2(k2);
        for (int t = 0; t < k2; ++t)
            for (int u = 0; u < k; ++u) {
                const double f = dw.vt[static_cast<size_t>(t) * k + u];
                if (f == 0.0) continue;
                for (const auto& [ij, v] : b.a[u]) a2[t][ij] += f * v;
            }
        for (auto& entries : a2)
            for (auto it = entries.begin(); it != entries.end();)
                it = std::fabs(it->second) < 1e-13 ? entries.erase(it) : std::next(it);
        b.a = std::move(a2);
    }
    p.blocks = std::move(blocks);
    return true;
}

// CSDP's answer as the child sends it.
struct Answer {
    int code = -1;
    double pobj = 0.0, dobj = 0.0;
    std::vector<double> y;
    std::vector<Dense> x;  // per block: the diagonal, or the full matrix column by column
};

template <typename T>
T* allocate(size_t count) {
    return static_cast<T*>(calloc(std::max<size_t>(count, 1), sizeof(T)));
}

// CSDP's data in its own (1-based, malloc'd) structures; CSDP frees them.
void csdp_data(const Problem& p, int& total, blockmatrix& c, double*& a, constraintmatrix*& constraints) {
    const int nb = static_cast<int>(p.blocks.size());
    c.nblocks = nb;
    c.blocks = allocate<blockrec>(nb + 1);
    total = 0;
    for (int q = 0; q < nb; ++q) {
        const Block& b = p.blocks[q];
        blockrec& r = c.blocks[q + 1];
        r.blocksize = b.order;
        total += b.order;
        // CSDP's C is minus the constant part: M(x0 + N w) = sum w_k A_k - C.
        if (b.diagonal) {
            r.blockcategory = DIAG;
            r.data.vec = allocate<double>(b.order + 1);
            for (const auto& [ij, v] : b.c) r.data.vec[ij.first + 1] = -v;
        } else {
            r.blockcategory = MATRIX;
            r.data.mat = allocate<double>(static_cast<size_t>(b.order) * b.order);
            for (const auto& [ij, v] : b.c) {
                r.data.mat[static_cast<size_t>(ij.second) * b.order + ij.first] = -v;
                r.data.mat[static_cast<size_t>(ij.first) * b.order + ij.second] = -v;
            }
        }
    }
    a = allocate<double>(p.k + 1);
    constraints = allocate<constraintmatrix>(p.k + 1);
    for (int t = 0; t < p.k; ++t) {
        a[t + 1] = p.a[t];
        sparseblock* last = nullptr;
        for (int q = 0; q < nb; ++q) {
            const Entries& e = p.blocks[q].a[t];
            if (e.empty()) continue;
            auto* sb = allocate<sparseblock>(1);
            sb->blocknum = q + 1;
            sb->blocksize = p.blocks[q].order;
            sb->constraintnum = t + 1;
            sb->numentries = static_cast<int>(e.size());
            sb->entries = allocate<double>(e.size() + 1);
            sb->iindices = allocate<int>(e.size() + 1);
            sb->jindices = allocate<int>(e.size() + 1);
            sb->issparse = 1;
            int at = 1;
            for (const auto& [ij, v] : e) {
                sb->iindices[at] = ij.first + 1;
                sb->jindices[at] = ij.second + 1;
                sb->entries[at] = v;
                ++at;
            }
            if (last == nullptr) constraints[t + 1].blocks = sb;
            else last->next = sb;
            last = sb;
        }
    }
}

void free_csdp_data(int k, blockmatrix& c, double* a, constraintmatrix* constraints) {
    for (int q = 1; q <= c.nblocks; ++q) free(c.blocks[q].data.vec);
    free(c.blocks);
    free(a);
    for (int t = 1; t <= k; ++t)
        for (sparseblock* sb = constraints[t].blocks; sb != nullptr;) {
            sparseblock* next = sb->next;
            free(sb->entries), free(sb->iindices), free(sb->jindices), free(sb);
            sb = next;
        }
    free(constraints);
}

// Runs CSDP in a child that ends with its parent; 0 done, KSERR_TIME_LIMIT,
// KSERR_INTERRUPTED (stop_asked answered true), KSERR_NUMERIC_ERROR.
int run_csdp(const Problem& p, double seconds, const std::function<bool()>& stop_asked, Answer& out) {
    int total = 0;
    blockmatrix c{};
    double* a = nullptr;
    constraintmatrix* constraints = nullptr;
    csdp_data(p, total, c, a, constraints);
    // The solver runs in a folder of its own (no file of the user's folder
    // steers it), in TMPDIR when that is set; a termination signal does not
    // leave it behind.
    const char* tmpdir = std::getenv("TMPDIR");
    std::string folder_name = tmpdir != nullptr && tmpdir[0] == '/' ? tmpdir : "/tmp";
    folder_name += "/korva-sdp-XXXXXX";
    char* folder = folder_name.data();
    const bool have_folder = make_temporary_folder(folder);
    int fds[2];
    if (!have_folder || pipe(fds) != 0) {
        if (have_folder) remove_temporary_folder(folder);
        free_csdp_data(p.k, c, a, constraints);
        return KSERR_NUMERIC_ERROR;
    }
    const pid_t child = fork_solver_child();
    if (child == 0) {
        close(fds[0]);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) dup2(null, 1), dup2(null, 2);
        if (chdir(folder) != 0) _exit(3);
        blockmatrix x{}, z{};
        double* y = nullptr;
        double pobj = 0.0, dobj = 0.0;
        initsoln(total, p.k, c, a, constraints, &x, &y, &z);
        const int code = easy_sdp(total, p.k, c, a, constraints, 0.0, &x, &y, &z, &pobj, &dobj);
        bool ok = write_all(fds[1], &code, sizeof code) && write_all(fds[1], &pobj, sizeof pobj) &&
                  write_all(fds[1], &dobj, sizeof dobj) && write_all(fds[1], y + 1, sizeof(double) * p.k);
        for (int q = 1; ok && q <= x.nblocks; ++q) {
            const blockrec& r = x.blocks[q];
            if (r.blockcategory == DIAG) ok = write_all(fds[1], r.data.vec + 1, sizeof(double) * r.blocksize);
            else ok = write_all(fds[1], r.data.mat, sizeof(double) * r.blocksize * r.blocksize);
        }
        _exit(ok ? 0 : 4);
    }
    close(fds[1]);
    free_csdp_data(p.k, c, a, constraints);
    if (child < 0) {
        close(fds[0]);
        remove_temporary_folder(folder);
        return KSERR_NUMERIC_ERROR;
    }
    std::string bytes;
    const int rc = collect_from_child(child, fds[0], seconds, stop_asked, bytes);
    remove_temporary_folder(folder);
    if (rc != KSERR_NONE) return rc;
    size_t need = sizeof(int) + 2 * sizeof(double) + sizeof(double) * p.k;
    for (const auto& b : p.blocks) need += sizeof(double) * (b.diagonal ? b.order : static_cast<size_t>(b.order) * b.order);
    if (bytes.size() != need) return KSERR_NUMERIC_ERROR;
    const char* at = bytes.data();
    auto take = [&at](void* to, size_t size) {
        memcpy(to, at, size);
        at += size;
    };
    take(&out.code, sizeof(int));
    take(&out.pobj, sizeof(double));
    take(&out.dobj, sizeof(double));
    out.y.assign(p.k, 0.0);
    take(out.y.data(), sizeof(double) * p.k);
    for (const auto& b : p.blocks) {
        Dense d(b.diagonal ? b.order : static_cast<size_t>(b.order) * b.order);
        take(d.data(), sizeof(double) * d.size());
        out.x.push_back(std::move(d));
    }
    return KSERR_NONE;
}

// <A, X> for a block's entries (i <= j) and CSDP's primal block.
double inner(const Block& b, const Entries& e, const Dense& x) {
    double v = 0.0;
    for (const auto& [ij, a] : e) {
        if (b.diagonal) v += a * x[ij.first];
        else v += a * x[static_cast<size_t>(ij.second) * b.order + ij.first] * (ij.first == ij.second ? 1.0 : 2.0);
    }
    return v;
}

// CSDP's primal is max <C, X> s.t. <A_k, X> = a_k, X psd: a certificate that
// the bound is right when it holds and its objective meets ours.
bool multipliers_certify(const Problem& p, const Answer& ans, double objective_w) {
    double scale = 1.0;
    for (double v : p.a) scale = std::max(scale, std::fabs(v));
    for (int t = 0; t < p.k; ++t) {
        double v = 0.0;
        for (size_t q = 0; q < p.blocks.size(); ++q) v += inner(p.blocks[q], p.blocks[q].a[t], ans.x[q]);
        if (std::fabs(v - p.a[t]) > 1e-6 * scale) return false;
    }
    double primal = 0.0, xnorm = 1.0;
    for (size_t q = 0; q < p.blocks.size(); ++q) {
        const Block& b = p.blocks[q];
        primal -= inner(b, b.c, ans.x[q]);
        if (b.diagonal) {
            for (double v : ans.x[q]) {
                if (v < -1e-7 * (1.0 + std::fabs(v))) return false;
                xnorm = std::max(xnorm, std::fabs(v));
            }
        } else {
            double largest = 0.0;
            const double low = smallest_eigenvalue(ans.x[q], b.order, largest);
            xnorm = std::max(xnorm, largest);
            if (low < -1e-7 * (1.0 + largest)) return false;
        }
    }
    return std::fabs(primal - objective_w) <= 1e-6 * (1.0 + std::fabs(objective_w));
}

// The equalities' multipliers: the least-squares solution of E' lambda = r.
// Small systems by SVD; larger ones (a symmetry row per element of a big
// matrix) by the normal equations E E' lambda = E r, whose matrix is of the
// order of the equalities alone and sparse E makes cheap to form, factored
// by Cholesky with pivoting, which stops at its rank.
bool equality_multipliers(const std::vector<Equality>& eqs, int n, const std::vector<double>& r, Dense& lambda) {
    const int m = static_cast<int>(eqs.size());
    lambda.assign(std::max(n, m), 0.0);
    if (static_cast<double>(n) * m * m <= 2e8) {
        Dense et(static_cast<size_t>(n) * m, 0.0);  // E' (n x m)
        for (int i = 0; i < m; ++i)
            for (const auto& [j, v] : eqs[i].a) et[static_cast<size_t>(j) * m + i] += v;
        std::copy(r.begin(), r.end(), lambda.begin());
        int rank = 0;
        Dense sv(std::min(n, m));
        return LAPACKE_dgelss(LAPACK_ROW_MAJOR, n, m, 1, et.data(), m, lambda.data(), 1, sv.data(), 1e-10, &rank) == 0;
    }
    std::vector<std::vector<std::pair<int, double>>> rows_of(n);  // per column: (equality, coefficient)
    for (int i = 0; i < m; ++i)
        for (const auto& [j, v] : eqs[i].a)
            if (v != 0.0) rows_of[j].emplace_back(i, v);
    Dense g(static_cast<size_t>(m) * m, 0.0), rhs(m, 0.0);
    for (int j = 0; j < n; ++j)
        for (const auto& [i, a] : rows_of[j]) {
            rhs[i] += a * r[j];
            for (const auto& [h, b] : rows_of[j]) g[static_cast<size_t>(i) * m + h] += a * b;
        }
    std::vector<lapack_int> order(m);
    lapack_int rank = 0;
    if (LAPACKE_dpstrf(LAPACK_ROW_MAJOR, 'U', m, g.data(), m, order.data(), &rank, -1.0) < 0) return false;
    // P' G P = U'U; solve on the leading rank x rank part, the rest 0.
    Dense z(m, 0.0);
    for (int i = 0; i < rank; ++i) z[i] = rhs[order[i] - 1];
    for (int i = 0; i < rank; ++i) {  // U' y = z
        double v = z[i];
        for (int h = 0; h < i; ++h) v -= g[static_cast<size_t>(h) * m + i] * z[h];
        z[i] = v / g[static_cast<size_t>(i) * m + i];
    }
    for (int i = rank - 1; i >= 0; --i) {  // U x = y
        double v = z[i];
        for (int h = i + 1; h < rank; ++h) v -= g[static_cast<size_t>(i) * m + h] * z[h];
        z[i] = v / g[static_cast<size_t>(i) * m + i];
    }
    std::fill(lambda.begin(), lambda.end(), 0.0);
    for (int i = 0; i < rank; ++i) lambda[order[i] - 1] = z[i];
    return true;
}

}  // namespace

bool solve_dual_sdp(const DualSdp& d, double seconds, const std::function<bool()>& stop_asked,
                    std::vector<double>& y, double& value) {
    const int k = static_cast<int>(d.m.size());
    if (k == 0 || d.order <= 0) return false;
    Problem p;
    p.k = k;
    p.a.resize(k);
    for (int t = 0; t < k; ++t) p.a[t] = -d.b[t];  // (CSDP minimises a'y)
    Block matrix;
    matrix.order = d.order;
    matrix.c = d.c;
    matrix.a.resize(k);
    for (int t = 0; t < k; ++t)
        for (const auto& [ij, v] : d.m[t]) add(matrix.a[t], ij.first, ij.second, -v);
    p.blocks.push_back(std::move(matrix));
    Block signs;
    signs.diagonal = true;
    signs.a.resize(k);
    for (int t = 0; t < k; ++t)
        if (t < static_cast<int>(d.nonnegative.size()) && d.nonnegative[t]) add(signs.a[t], signs.order, signs.order, 1.0), ++signs.order;
    if (signs.order > 0) p.blocks.push_back(std::move(signs));
    Answer ans;
    if (run_csdp(p, seconds, stop_asked, ans) != KSERR_NONE || (ans.code != 0 && ans.code != 3)) return false;
    y = ans.y;
    value = 0.0;
    for (int t = 0; t < k; ++t) {
        if (!std::isfinite(y[t])) return false;
        value += d.b[t] * y[t];
    }
    return true;
}

int solve_posd_model(Model& m, pKSmodel handle, ModelStore& s, int* status) {
    const InstructionModel& im = s.instructions->with_tapes();
    // Integers and general nonlinear terms have no semidefinite form here.
    if (im.parts(-1).kind == RowAnalysis::Nonlinear || s.integer_columns() > 0 || !s.semicontinuous.empty() ||
        !s.ordered_sets.empty() || !s.all_different.empty())
        return KSERR_NOT_AVAILABLE;
    const DenseAlgebraOnOneThread one_thread;
    const int n = s.columns();
    std::vector<PosdMatrix> matrices;
    std::vector<Equality> eqs;
    std::vector<Inequality> ineqs;
    std::vector<char> quadratic_row(im.constraints, 0);
    for (int i = 0; i < im.constraints; ++i) {
        if (im.cone_row[i]) {
            PosdMatrix pm;
            if (!read_posd_row(im, i, pm)) return KSERR_NOT_AVAILABLE;
            matrices.push_back(std::move(pm));
            continue;
        }
        const RowAnalysis& r = im.parts(i);
        if (r.kind == RowAnalysis::Nonlinear) return KSERR_NOT_AVAILABLE;
        const char t = im.row_types[i];
        if (r.kind == RowAnalysis::Quadratic) {
            // q(x) + a'x + c <= 0 with q convex, or >= 0 with q concave.
            if (t != 'G' && t != 'L') return KSERR_NOT_CONVEX;
            const double sign = t == 'L' ? 1.0 : -1.0;
            std::map<int, double> right;
            for (const auto& [j, v] : r.linear) right[j] = -sign * v;
            PosdMatrix pm;
            if (!quadratic_block(r.quadratic, sign, -sign * r.constant, right, i, pm)) return KSERR_NOT_CONVEX;
            matrices.push_back(std::move(pm));
            quadratic_row[i] = 1;
            continue;
        }
        if (t == 'E') {
            eqs.push_back({r.linear, -r.constant, i});
        } else if (t == 'G' || t == 'L') {
            const int sign = t == 'G' ? 1 : -1;
            Inequality q;
            for (const auto& [j, v] : r.linear) q.a[j] = sign * v;
            q.b = -sign * r.constant;
            q.row = i, q.sign = sign;
            ineqs.push_back(std::move(q));
        }
    }
    for (int j = 0; j < n; ++j) {
        const double lo = s.column_lower[j], up = s.column_upper[j];
        if (!is_infinite(lo) && !is_infinite(up) && lo == up) {
            eqs.push_back({{{j, 1.0}}, lo, -1});
            continue;
        }
        if (!is_infinite(lo)) ineqs.push_back({{{j, 1.0}}, lo, -1, 1});
        if (!is_infinite(up)) ineqs.push_back({{{j, -1.0}}, -up, -1, -1});
    }
    s.clear_solution();
    const auto start = std::chrono::steady_clock::now();
    Solution& sol = s.solution;
    sol.has_lp = true;
    sol.method = kSolvedByBarrier;
    auto finish = [&](int lp_status, int rc) {
        // Every answer has its arrays, zero where the solve gave none.
        auto sized = [](std::vector<double>& v, int count) {
            if (static_cast<int>(v.size()) != count) v.assign(count, 0.0);
        };
        sized(sol.primal, n), sized(sol.reduced_costs, n);
        sized(sol.activity, s.rows()), sized(sol.duals, s.rows());
        sol.lp_status = lp_status;
        sol.elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        if (status != nullptr) *status = lp_status;
        return rc;
    };
    Problem p;
    // A quadratic objective (convex as minimised) becomes c'x + t with an
    // extra column t >= q(x), held by a matrix of its own.
    const bool epigraph = im.parts(-1).kind == RowAnalysis::Quadratic;
    const int n_ext = epigraph ? n + 1 : n;
    p.n = n_ext;
    p.c.assign(n_ext, 0.0);
    for (const auto& [j, v] : im.parts(-1).linear) p.c[j] = s.sense * v;
    if (epigraph) {
        PosdMatrix pm;
        if (!quadratic_block(im.parts(-1).quadratic, s.sense, 0.0, {{n, 1.0}}, -1, pm))
            return finish(KS_STATUS_UNKNOWN, KSERR_NOT_CONVEX);
        matrices.push_back(std::move(pm));
        p.c[n] = 1.0;
    }
    bool inconsistent = false;
    if (!build_problem(matrices, eqs, ineqs, p, inconsistent)) return finish(KS_STATUS_NUMERICAL_ERROR, KSERR_NONE);
    if (inconsistent) return finish(KS_STATUS_INFEASIBLE, KSERR_NONE);

    Answer ans;
    if (p.k > 0 && !p.blocks.empty()) {
        const double seconds = time_limit_seconds(m, {kParamSolverTimeLimit, kParamOtherTimeLimits[0], kParamOtherTimeLimits[1]});
        Registration<KS_CALLBACK> callback;
        {
            std::lock_guard<std::mutex> lock(m.mutex);
            callback = m.callback;
        }
        auto stop_asked = [&] {
            return callback.function != nullptr && callback.function(handle, kLocationBarrier, callback.user_data) != 0;
        };
        const int rc = run_csdp(p, seconds, stop_asked, ans);
        if (rc == KSERR_TIME_LIMIT || rc == KSERR_INTERRUPTED) return finish(KS_STATUS_UNKNOWN, rc);
        if (rc != KSERR_NONE) return finish(KS_STATUS_NUMERICAL_ERROR, KSERR_NONE);
        // CSDP's dual is this model: its dual infeasible (2) is an infeasible
        // model, its primal infeasible (1) an unbounded one.
        if (ans.code == 2) return finish(KS_STATUS_INFEASIBLE, KSERR_NONE);
        if (ans.code == 1) return finish(KS_STATUS_UNBOUNDED, KSERR_NONE);
    } else {
        ans.code = 0;
    }
    std::vector<double> xe = p.x0;  // with the epigraph column
    for (int j = 0; j < n_ext; ++j)
        for (const auto& [t, v] : p.basis[j]) xe[j] += v * ans.y[t];
    sol.primal.assign(xe.begin(), xe.begin() + n);

    // The answer checked at x: rows, bounds, matrices.
    EvalContext context;
    double objective = 0.0;
    if (im.tape(-1).evaluate(sol.primal.data(), objective, &context) != KSERR_NONE)
        return finish(KS_STATUS_NUMERICAL_ERROR, KSERR_NONE);
    sol.lp_objective = objective;
    sol.activity.assign(s.rows(), 0.0);
    double worst = 0.0;
    for (int i = 0; i < im.constraints; ++i) {
        if (im.cone_row[i]) continue;
        const RowAnalysis& r = im.parts(i);
        double v = 0.0;
        for (const auto& [j, a] : r.linear) v += a * sol.primal[j];
        for (const auto& [ij, a] : r.quadratic) v += a * sol.primal[ij.first] * sol.primal[ij.second];
        sol.activity[i] = v;
        const double value = v + r.constant, scale = 1.0 + std::fabs(r.constant);
        const char t = im.row_types[i];
        if (t == 'G') worst = std::max(worst, -value / scale);
        else if (t == 'L') worst = std::max(worst, value / scale);
        else if (t == 'E') worst = std::max(worst, std::fabs(value) / scale);
    }
    for (int j = 0; j < n; ++j) {
        const double x = sol.primal[j];
        if (!is_infinite(s.column_lower[j])) worst = std::max(worst, (s.column_lower[j] - x) / (1.0 + std::fabs(x)));
        if (!is_infinite(s.column_upper[j])) worst = std::max(worst, (x - s.column_upper[j]) / (1.0 + std::fabs(x)));
    }
    for (const auto& pm : matrices) {
        double largest = 0.0;
        const double low = smallest_eigenvalue(matrix_at(pm, xe), pm.order, largest);
        if (!pm.quadratic) sol.activity[pm.row] = low;
        worst = std::max(worst, -low / (1.0 + largest));
    }
    sol.lp_infeasibility = std::max(0.0, worst);
    const bool feasible = worst <= 1e-6;
    if (!feasible) return finish(ans.code == 0 || ans.code == 3 ? KS_STATUS_NUMERICAL_ERROR : KS_STATUS_UNKNOWN, KSERR_NONE);
    if (p.unbounded_direction) return finish(KS_STATUS_UNBOUNDED, KSERR_NONE);

    // Multipliers: the inequalities' from CSDP's diagonal block, the
    // equalities' by least squares on c - G'mu - M*(X) = E'lambda.
    std::vector<double> residual = p.c;
    std::vector<double> row_dual_min(s.rows(), 0.0);
    std::vector<double> matrix_part(n_ext, 0.0);  // M*(X): what the matrices' multipliers give each column
    const bool has_blocks = p.k > 0 && !p.blocks.empty();
    if (has_blocks) {
        size_t q = 0;
        for (const auto& pm : matrices) {
            if (pm.order == 0) continue;
            const Dense& x = ans.x[q++];
            for (size_t e = 0; e < pm.triples.size(); ++e) {
                const auto& [c, i, j] = pm.triples[e];
                matrix_part[c] += pm.weights[e] * x[static_cast<size_t>(j) * pm.order + i] * (i == j ? 1.0 : 2.0);
            }
            // A quadratic row's multiplier is the one of its last diagonal
            // entry (the right-hand side s of q(x) <= s).
            if (pm.quadratic && pm.row >= 0) {
                const double last = x[static_cast<size_t>(pm.order) * pm.order - 1];
                row_dual_min[pm.row] = im.row_types[pm.row] == 'G' ? last : -last;
            }
        }
        for (int j = 0; j < n_ext; ++j) residual[j] -= matrix_part[j];
        if (!ineqs.empty()) {
            const Dense& mu = ans.x[q];
            for (size_t t = 0; t < ineqs.size(); ++t) {
                for (const auto& [j, v] : ineqs[t].a) residual[j] -= v * mu[t];
                if (ineqs[t].row >= 0) row_dual_min[ineqs[t].row] = ineqs[t].sign * mu[t];
            }
        }
    }
    if (!eqs.empty()) {
        Dense lambda;
        if (equality_multipliers(eqs, n_ext, residual, lambda))
            for (size_t i = 0; i < eqs.size(); ++i)
                if (eqs[i].row >= 0) row_dual_min[eqs[i].row] = lambda[i];
    }
    sol.duals.assign(s.rows(), 0.0);
    for (int i = 0; i < s.rows(); ++i) sol.duals[i] = s.sense * row_dual_min[i];
    // Reduced costs: c - A'y less the matrices' part, so that a free column
    // inside the answer has none.
    sol.reduced_costs.assign(n, 0.0);
    for (int j = 0; j < n; ++j) sol.reduced_costs[j] = -s.sense * matrix_part[j];
    for (const auto& [j, v] : im.parts(-1).linear) sol.reduced_costs[j] += v;
    for (int i = 0; i < im.constraints; ++i) {
        // A quadratic row's share is in its matrix's part already.
        if (im.cone_row[i] || quadratic_row[i] || sol.duals[i] == 0.0) continue;
        for (const auto& [j, v] : im.parts(i).linear) sol.reduced_costs[j] -= sol.duals[i] * v;
    }

    double objective_w = 0.0;  // CSDP's dual objective over w, without c'x0
    for (int t = 0; t < p.k; ++t) objective_w += p.a[t] * ans.y[t];
    const bool proven = !has_blocks || ((ans.code == 0 || ans.code == 3) && multipliers_certify(p, ans, objective_w));
    return finish(proven ? KS_STATUS_OPTIMAL : KS_STATUS_FEASIBLE, KSERR_NONE);
}

}  // namespace korva
