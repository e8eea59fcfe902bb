// The benchmark's floor: builds the same matrix as a benchmark model directly
// through CLP's own API, so the other figures can be read as multiples of what
// the hardware and the solver library allow.
//
//   floor DATA_FILE [--solve]
//
// DATA_FILE is written by bench/bench.py: a first line "transport N",
// "pmedian N P", "balance N" or "network N ARCS", then the family's numbers. The program reads
// them, builds the column-ordered matrix, loads it into a ClpSimplex (integer
// columns and the quadratic objective included) and, with --solve, solves it
// with CLP's dual simplex (the LP relaxation for pmedian; balance with the
// primal simplex of its quadratic objective). It prints
// "rows columns nonzeros seconds_build seconds_solve objective status"
// (objective and status "nan -1" without --solve); the objective includes the
// model's constant term (balance: the sum of the squared targets).
#include <cctype>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <coin/ClpPackedMatrix.hpp>
#include <coin/ClpSimplex.hpp>
#include <coin/CoinPackedMatrix.hpp>

namespace {

// The column-ordered matrix is written once, into arrays of its final size,
// and handed to CLP without a copy (CoinPackedMatrix::assignMatrix takes
// arrays from new[]); the vectors of bounds and costs are reserved up front.
struct Problem {
    int rows = 0, columns = 0;
    long long capacity = 0, entries = 0;
    std::unique_ptr<CoinBigIndex[]> starts;
    std::unique_ptr<int[]> indices;
    std::unique_ptr<double[]> values;
    std::vector<double> objective, column_lower, column_upper, row_lower, row_upper;
    std::vector<int> integers;
    std::vector<double> quadratic_diagonal;  // the Hessian's diagonal when not empty
    double objective_constant = 0.0;

    void reserve(int column_count, long long entry_count) {
        capacity = entry_count;
        starts.reset(new CoinBigIndex[column_count + 1]);
        starts[0] = 0;
        indices.reset(new int[entry_count]);
        values.reset(new double[entry_count]);
        for (auto* v : {&objective, &column_lower, &column_upper}) v->reserve(column_count);
    }
    void add_column(double cost, double lower, double upper) {
        objective.push_back(cost);
        column_lower.push_back(lower);
        column_upper.push_back(upper);
        starts[++columns] = static_cast<CoinBigIndex>(entries);
    }
    void add_entry(int row, double value) {
        indices[entries] = row;
        values[entries] = value;
        ++entries;
    }
    long long nonzeros() const {
        long long n = entries;
        for (double c : objective) n += c != 0.0;
        return n;
    }
};

// The data file read whole, its numbers parsed in place (no stream).
class Numbers {
public:
    explicit Numbers(const char* path) {
        if (std::FILE* f = std::fopen(path, "rb")) {
            std::fseek(f, 0, SEEK_END);
            text_.resize(static_cast<size_t>(std::ftell(f)));
            std::fseek(f, 0, SEEK_SET);
            ok_ = std::fread(text_.data(), 1, text_.size(), f) == text_.size();
            std::fclose(f);
        }
        at_ = text_.data();
    }
    explicit operator bool() const { return ok_; }
    std::string word() {
        skip();
        const char* begin = at_;
        while (at_ < end() && !std::isspace(static_cast<unsigned char>(*at_))) ++at_;
        return std::string(begin, at_);
    }
    template <typename T>
    Numbers& operator>>(T& value) {
        skip();
        const auto [next, error] = std::from_chars(at_, end(), value);
        if (error != std::errc()) ok_ = false;
        at_ = next;
        return *this;
    }

private:
    const char* end() const { return text_.data() + text_.size(); }
    void skip() {
        while (at_ < end() && std::isspace(static_cast<unsigned char>(*at_))) ++at_;
    }
    std::string text_;
    const char* at_ = nullptr;
    bool ok_ = false;
};

std::vector<double> read_numbers(Numbers& in, size_t count) {
    std::vector<double> v(count);
    for (auto& x : v) in >> x;
    return v;
}

// Rows 0..n-1 supply (<=), n..2n-1 demand (>=); column (i, j) at i * n + j.
void build_transport(Numbers& in, int n, Problem& p) {
    const auto supply = read_numbers(in, n), demand = read_numbers(in, n), cost = read_numbers(in, size_t(n) * n);
    p.rows = 2 * n;
    p.reserve(n * n, 2LL * n * n);
    for (int i = 0; i < n; ++i) {
        p.row_lower.push_back(-COIN_DBL_MAX);
        p.row_upper.push_back(supply[i]);
    }
    for (int j = 0; j < n; ++j) {
        p.row_lower.push_back(demand[j]);
        p.row_upper.push_back(COIN_DBL_MAX);
    }
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            p.add_entry(i, 1.0);
            p.add_entry(n + j, 1.0);
            p.add_column(cost[size_t(i) * n + j], 0.0, COIN_DBL_MAX);
        }
}

// Rows 0..n-1 assignment (= 1), n + i*n + j link assign(i,j) <= open(j), last the count (= p).
void build_pmedian(Numbers& in, int n, int count, Problem& p) {
    const auto x = read_numbers(in, n), y = read_numbers(in, n);
    const int link0 = n, count_row = n + n * n;
    p.rows = count_row + 1;
    p.reserve(n * n + n, 3LL * n * n + n);
    p.row_lower.assign(p.rows, 0.0);
    p.row_upper.assign(p.rows, 0.0);
    for (int i = 0; i < n; ++i) p.row_lower[i] = p.row_upper[i] = 1.0;
    for (int k = link0; k < count_row; ++k) p.row_lower[k] = -COIN_DBL_MAX;
    p.row_lower[count_row] = p.row_upper[count_row] = count;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            p.add_entry(i, 1.0);
            p.add_entry(link0 + i * n + j, 1.0);
            p.add_column(std::hypot(x[i] - x[j], y[i] - y[j]), 0.0, COIN_DBL_MAX);
        }
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) p.add_entry(link0 + i * n + j, -1.0);
        p.add_entry(count_row, 1.0);
        p.integers.push_back(p.columns);
        p.add_column(0.0, 0.0, 1.0);
    }
}

// Rows 0..n-1 row sums, n..2n-1 column sums (all =); objective sum (x - a)^2
// = sum x^2 - 2 a x + a^2: Hessian diagonal 2, linear part -2a.
void build_balance(Numbers& in, int n, Problem& p) {
    const auto rows = read_numbers(in, n), cols = read_numbers(in, n), target = read_numbers(in, size_t(n) * n);
    p.rows = 2 * n;
    p.reserve(n * n, 2LL * n * n);
    for (int i = 0; i < n; ++i) p.row_lower.push_back(rows[i]);
    for (int j = 0; j < n; ++j) p.row_lower.push_back(cols[j]);
    p.row_upper = p.row_lower;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            p.add_entry(i, 1.0);
            p.add_entry(n + j, 1.0);
            p.add_column(-2.0 * target[size_t(i) * n + j], -COIN_DBL_MAX, COIN_DBL_MAX);
        }
    p.quadratic_diagonal.assign(p.columns, 2.0);
    for (double a : target) p.objective_constant += a * a;
}

// Row k-1 the flow balance of node k (=): out - in = supply; column a the arc a.
void build_network(Numbers& in, int n, int arcs, Problem& p) {
    const auto supply = read_numbers(in, n);
    p.rows = n;
    p.row_lower = p.row_upper = supply;
    p.reserve(arcs, 2LL * arcs);
    for (int a = 0; a < arcs; ++a) {
        int i = 0, j = 0;
        double cost = 0.0;
        in >> i >> j >> cost;
        p.add_entry(i - 1, 1.0);
        p.add_entry(j - 1, -1.0);
        p.add_column(cost, 0.0, COIN_DBL_MAX);
    }
}

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s DATA_FILE [--solve]\n", argv[0]);
        return 2;
    }
    const bool solve = argc > 2 && std::strcmp(argv[2], "--solve") == 0;
    const auto start = std::chrono::steady_clock::now();
    Numbers in(argv[1]);
    const std::string family = in.word();
    int n = 0;
    if (!(in >> n) || n <= 0) {
        std::fprintf(stderr, "floor: cannot read %s\n", argv[1]);
        return 2;
    }
    Problem p;
    if (family == "transport") {
        build_transport(in, n, p);
    } else if (family == "pmedian") {
        int count = 0;
        in >> count;
        build_pmedian(in, n, count, p);
    } else if (family == "balance") {
        build_balance(in, n, p);
    } else if (family == "network") {
        int arcs = 0;
        in >> arcs;
        build_network(in, n, arcs, p);
    } else {
        std::fprintf(stderr, "floor: unknown family %s\n", family.c_str());
        return 2;
    }
    if (!in || p.entries != p.capacity) {
        std::fprintf(stderr, "floor: %s is short of numbers\n", argv[1]);
        return 2;
    }

    ClpSimplex model;
    model.setLogLevel(0);
    // Bounds and costs through an empty matrix of the right shape, then our
    // arrays handed over as the model's matrix: the one copy of it.
    const std::vector<CoinBigIndex> no_entries(p.columns + 1, 0);
    model.loadProblem(p.columns, p.rows, no_entries.data(), nullptr, nullptr, p.column_lower.data(),
                      p.column_upper.data(), p.objective.data(), p.row_lower.data(), p.row_upper.data());
    const long long entries = p.entries;
    double* values = p.values.release();
    int* indices = p.indices.release();
    CoinBigIndex* starts = p.starts.release();
    int* lengths = nullptr;
    auto* matrix = new CoinPackedMatrix();
    matrix->assignMatrix(true, p.rows, p.columns, static_cast<CoinBigIndex>(entries), values, indices, starts,
                         lengths);
    model.replaceMatrix(new ClpPackedMatrix(matrix), true);
    for (int c : p.integers) model.setInteger(c);
    if (!p.quadratic_diagonal.empty()) {
        std::vector<CoinBigIndex> q_starts(p.columns + 1);
        std::vector<int> q_rows(p.columns);
        for (int c = 0; c <= p.columns; ++c) q_starts[c] = c;
        for (int c = 0; c < p.columns; ++c) q_rows[c] = c;
        model.loadQuadraticObjective(p.columns, q_starts.data(), q_rows.data(), p.quadratic_diagonal.data());
    }
    const double build = seconds_since(start);
    double solve_seconds = 0.0, objective = std::nan("");
    int status = -1;
    if (solve) {
        const auto solve_start = std::chrono::steady_clock::now();
        if (p.quadratic_diagonal.empty())
            model.dual();
        else
            model.primal();
        solve_seconds = seconds_since(solve_start);
        status = model.status();
        objective = model.objectiveValue() + p.objective_constant;
    }
    std::printf("%d %d %lld %.6f %.6f %.10g %d\n", p.rows, p.columns, p.nonzeros(), build, solve_seconds, objective,
                status);
    return 0;
}
