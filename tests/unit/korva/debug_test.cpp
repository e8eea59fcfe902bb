// The debugging searches: KSfindIIS gives an irreducibly infeasible set of
// rows and bounds and KSfindIUS an irreducibly unbounded set of columns,
// each member marked sufficient when the whole model without it is feasible
// (bounded). Every set is checked here on fresh models, solved cold: the set
// alone is infeasible, dropping any member makes it feasible, dropping a
// sufficient one makes the whole model feasible. Small netlib models made
// infeasible by a row that holds the objective beyond its optimum are
// debugged the same way.
#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "instruction_code_support.h"
#include "lp_test_support.h"

namespace {

using lp_test::KorvaModel;

constexpr int PLUS = 1001, MULTIPLY = 1003, MINUS = 1002, PUSHNUM = 1062, PUSHVAR = 1063, MARKER = 1070,
              SIN = 1023;
constexpr double kNone = 1e30;

// A linear program with 'L', 'G' and 'E' rows.
struct Lp {
    struct Row {
        std::vector<std::pair<int, double>> terms;
        char type;
        double rhs;
    };
    int sense = 1;
    std::vector<double> objective;
    std::vector<Row> rows;
    std::vector<double> lower, upper;
    std::vector<char> types;

    int columns() const { return static_cast<int>(lower.size()); }
    int add_column(double l, double u, char type = 'C', double cost = 0.0) {
        lower.push_back(l);
        upper.push_back(u);
        types.push_back(type);
        objective.push_back(cost);
        return columns() - 1;
    }
    void add_row(std::vector<std::pair<int, double>> terms, char type, double rhs) {
        rows.push_back({std::move(terms), type, rhs});
    }
};

// Loads lp row by row into model (with a zero objective unless asked).
void load(pKSmodel model, const Lp& lp, bool with_objective) {
    const int n = lp.columns();
    std::vector<char> types(lp.types);
    std::vector<double> lower(lp.lower), upper(lp.upper);
    ASSERT_EQ(KSloadLPInstRowWise(model, static_cast<int>(lp.rows.size()), 1, n, types.data(), nullptr, nullptr,
                                  lower.data(), upper.data()),
              KSERR_NONE);
    std::vector<double> numbers{0.0};
    auto number = [&numbers](double v) {
        numbers.push_back(v);
        return static_cast<int>(numbers.size()) - 1;
    };
    auto sum = [&](const std::vector<std::pair<int, double>>& terms, std::vector<int>& words) {
        int count = 0;
        for (const auto& [j, c] : terms) {
            words.insert(words.end(), {PUSHNUM, number(c), PUSHVAR, j, MULTIPLY});
            if (++count > 1) words.push_back(PLUS);
        }
        if (count == 0) words.insert(words.end(), {PUSHNUM, 0});
    };
    std::vector<int> objective{MARKER, -101};
    std::vector<std::pair<int, double>> costs;
    for (int j = 0; with_objective && j < n; ++j)
        if (lp.objective[j] != 0.0) costs.emplace_back(j, lp.objective[j]);
    sum(costs, objective);
    std::vector<std::vector<int>> rows;
    for (const auto& row : lp.rows) {
        std::vector<int> words{MARKER, -101};
        sum(row.terms, words);
        words.insert(words.end(), {PUSHNUM, number(row.rhs), MINUS});
        rows.push_back(std::move(words));
    }
    ASSERT_EQ(KSaddLRWNumbers(model, static_cast<int>(numbers.size()), numbers.data(), nullptr), KSERR_NONE);
    ASSERT_EQ(KSaddLRWobjective(model, lp.sense, static_cast<int>(objective.size()), objective.data(), nullptr),
              KSERR_NONE);
    for (size_t i = 0; i < rows.size(); ++i)
        ASSERT_EQ(KSaddLRWconstraint(model, lp.rows[i].type, static_cast<int>(rows[i].size()), rows[i].data(), nullptr),
                  KSERR_NONE);
    ASSERT_EQ(KSbuildLRWModel(model), KSERR_NONE);
}

// What the searches found.
struct FoundSet {
    int sufficient_rows = 0, sufficient_columns = 0;
    std::vector<int> rows, columns, bound_types;
};

FoundSet infeasible_set(pKSmodel model, int rows, int columns) {
    FoundSet f;
    int row_count = -1, column_count = -1;
    f.rows.assign(std::max(rows, 1), -1);
    f.columns.assign(2 * std::max(columns, 1), -1);
    f.bound_types.assign(2 * std::max(columns, 1), 0);
    EXPECT_EQ(KSgetIIS(model, &f.sufficient_rows, &row_count, f.rows.data(), &f.sufficient_columns, &column_count,
                       f.columns.data(), f.bound_types.data()),
              KSERR_NONE);
    f.rows.resize(std::max(row_count, 0));
    f.columns.resize(std::max(column_count, 0));
    f.bound_types.resize(std::max(column_count, 0));
    return f;
}

// A member of a set: a row (bound_type 0) or a column's lower (-1) or upper (1) bound.
struct Member {
    int index;
    int bound_type;
};

std::vector<Member> members_of(const FoundSet& f) {
    std::vector<Member> m;
    for (int i : f.rows) m.push_back({i, 0});
    for (size_t k = 0; k < f.columns.size(); ++k) m.push_back({f.columns[k], f.bound_types[k]});
    return m;
}

bool is_member_sufficient(const FoundSet& f, size_t k) {
    const size_t rows = f.rows.size();
    return k < rows ? static_cast<int>(k) < f.sufficient_rows
                    : static_cast<int>(k - rows) < f.sufficient_columns;
}

// lp with only the given rows and bounds (integrality kept), less one member.
Lp restricted(const Lp& lp, const std::vector<Member>& keep, int skip) {
    Lp out = lp;
    out.rows.clear();
    std::fill(out.lower.begin(), out.lower.end(), -kNone);
    std::fill(out.upper.begin(), out.upper.end(), kNone);
    for (size_t k = 0; k < keep.size(); ++k) {
        if (static_cast<int>(k) == skip) continue;
        const Member& e = keep[k];
        if (e.bound_type == 0) out.rows.push_back(lp.rows[e.index]);
        else if (e.bound_type == -1) out.lower[e.index] = lp.lower[e.index];
        else out.upper[e.index] = lp.upper[e.index];
    }
    return out;
}

// lp less one member.
Lp without(const Lp& lp, const Member& e) {
    Lp out = lp;
    if (e.bound_type == 0) out.rows.erase(out.rows.begin() + e.index);
    else if (e.bound_type == -1) out.lower[e.index] = -kNone;
    else out.upper[e.index] = kNone;
    return out;
}

// The largest violation of lp's rows and bounds by x (relative to each bound).
double violation(const Lp& lp, const std::vector<double>& x) {
    double worst = 0.0;
    auto check = [&worst](double v, double lower, double upper) {
        if (lower > -kNone) worst = std::max(worst, (lower - v) / (1.0 + std::fabs(lower)));
        if (upper < kNone) worst = std::max(worst, (v - upper) / (1.0 + std::fabs(upper)));
    };
    for (int j = 0; j < lp.columns(); ++j) check(x[j], lp.lower[j], lp.upper[j]);
    for (const auto& row : lp.rows) {
        double a = 0.0;
        for (const auto& [j, c] : row.terms) a += c * x[j];
        check(a, row.type == 'L' ? -kNone : row.rhs, row.type == 'G' ? kNone : row.rhs);
    }
    return worst;
}

// Whether lp has a solution: a point that one of the simplex methods or the
// barrier finds on a model of its own, checked here; none when every
// method finds the model infeasible. (A single method has been seen to call
// a badly scaled model infeasible that another one solves.)
bool has_solution(const Lp& lp) {
    int error = 0;
    pKSenv env = KScreateEnvProdCode(&error, "", nullptr, nullptr);
    pKSmodel model = KScreateModel(env, &error);
    load(model, lp, false);
    const bool integer = std::any_of(lp.types.begin(), lp.types.end(), [](char t) { return t != 'C'; });
    bool found = false;
    int infeasible = 0, tries = 0;
    for (int method : {0, 1, 2, 3}) {
        if (integer && method > 0) break;
        ++tries;
        int status = 0;
        EXPECT_EQ(integer ? KSsolveMIP(model, &status) : KSoptimize(model, method, &status), KSERR_NONE);
        if (status == KS_STATUS_INFEASIBLE) {
            ++infeasible;
            continue;
        }
        std::vector<double> x(lp.columns());
        const int rc = integer ? KSgetMIPSolution(model, nullptr, x.data()) : KSgetPrimalSolution(model, x.data());
        if (rc == KSERR_NONE && violation(lp, x) <= 1e-6) {
            found = true;
            break;
        }
    }
    KSdeleteModel(&model);
    KSdeleteEnv(&env);
    EXPECT_TRUE(found || infeasible == tries) << "the methods disagree and none finds a solution";
    return found;
}

// The three properties of an irreducibly infeasible set.
void check_infeasible_set(const Lp& lp, const FoundSet& f) {
    const std::vector<Member> set = members_of(f);
    ASSERT_FALSE(set.empty());
    EXPECT_FALSE(has_solution(restricted(lp, set, -1))) << "the set alone has a solution";
    for (size_t k = 0; k < set.size(); ++k) {
        EXPECT_TRUE(has_solution(restricted(lp, set, static_cast<int>(k))))
            << "member " << k << " (" << set[k].index << ", " << set[k].bound_type << ") is not needed";
        if (is_member_sufficient(f, k)) {
            EXPECT_TRUE(has_solution(without(lp, set[k])))
                << "sufficient member " << k << " (" << set[k].index << ") leaves the model infeasible";
        }
    }
}

class KorvaDebug : public KorvaModel {
protected:
    FoundSet find_infeasible_set(const Lp& lp, int level = 15) {
        load(model_, lp, true);
        EXPECT_EQ(KSfindIIS(model_, level), KSERR_NONE);
        return infeasible_set(model_, static_cast<int>(lp.rows.size()), lp.columns());
    }
};

TEST_F(KorvaDebug, OneSufficientRowAndOneOfTwoNecessaryOnes) {
    // [R1] X + Y >= 10; [R2] X + Y <= 5; [R3] X + Y <= 6.
    Lp lp;
    const int x = lp.add_column(0, kNone), y = lp.add_column(0, kNone);
    lp.add_row({{x, 1}, {y, 1}}, 'G', 10);
    lp.add_row({{x, 1}, {y, 1}}, 'L', 5);
    lp.add_row({{x, 1}, {y, 1}}, 'L', 6);
    const FoundSet f = find_infeasible_set(lp);
    ASSERT_EQ(f.rows.size(), 2u);
    EXPECT_EQ(f.sufficient_rows, 1);
    EXPECT_EQ(f.rows[0], 0);
    EXPECT_TRUE(f.rows[1] == 1 || f.rows[1] == 2);
    EXPECT_TRUE(f.columns.empty());  // the lower bounds play no part
    check_infeasible_set(lp, f);
}

TEST_F(KorvaDebug, BoundsAreMembersUnlessTheLevelLeavesThemOut) {
    // [R1] X + Y >= 10 with X <= 3 and Y <= 4.
    Lp lp;
    const int x = lp.add_column(0, 3), y = lp.add_column(0, 4);
    lp.add_row({{x, 1}, {y, 1}}, 'G', 10);
    FoundSet f = find_infeasible_set(lp);
    EXPECT_EQ(f.rows, std::vector<int>{0});
    EXPECT_EQ(f.columns, (std::vector<int>{0, 1}));
    EXPECT_EQ(f.bound_types, (std::vector<int>{1, 1}));
    EXPECT_EQ(f.sufficient_rows, 1);
    EXPECT_EQ(f.sufficient_columns, 2);
    check_infeasible_set(lp, f);
    // Level 1: rows only, nothing sorted into sufficient ones.
    ASSERT_EQ(KSfindIIS(model_, 1), KSERR_NONE);
    f = infeasible_set(model_, 1, 2);
    EXPECT_EQ(f.rows, std::vector<int>{0});
    EXPECT_TRUE(f.columns.empty());
    EXPECT_EQ(f.sufficient_rows, 0);
}

TEST_F(KorvaDebug, IntegralityIsKeptForIntegerModels) {
    // 0.2 <= 2 Z <= 1.6 and 0 <= Z <= 1 integer: the linear relaxation has a
    // solution, the integer model none.
    Lp lp;
    const int z = lp.add_column(0, 1, 'I'), x = lp.add_column(0, kNone);
    lp.add_row({{z, 2}}, 'G', 0.2);
    lp.add_row({{z, 2}}, 'L', 1.6);
    lp.add_row({{x, 1}, {z, 1}}, 'L', 10);
    const FoundSet f = find_infeasible_set(lp);
    EXPECT_EQ(f.rows, (std::vector<int>{0, 1}));
    check_infeasible_set(lp, f);
}

TEST_F(KorvaDebug, AFeasibleModelGivesAnEmptySet) {
    Lp lp;
    const int x = lp.add_column(0, kNone);
    lp.add_row({{x, 1}}, 'G', 2);
    const FoundSet f = find_infeasible_set(lp);
    EXPECT_TRUE(f.rows.empty());
    EXPECT_TRUE(f.columns.empty());
    ASSERT_EQ(KSfindIUS(model_, 15), KSERR_NONE);  // bounded too
    int sufficient = -1, count = -1;
    ASSERT_EQ(KSgetIUS(model_, &sufficient, &count, nullptr), KSERR_NONE);
    EXPECT_EQ(count, 0);
}

TEST_F(KorvaDebug, TheUnboundedSetOfAnUnboundedModel) {
    // MAX = X; X - Y <= 1; Z free and unused: the ray moves X and Y together.
    Lp lp;
    lp.sense = -1;
    const int x = lp.add_column(0, kNone, 'C', 1.0), y = lp.add_column(0, kNone),
              z = lp.add_column(-kNone, kNone);
    lp.add_row({{x, 1}, {y, -1}}, 'L', 1);
    lp.add_row({{z, 1}, {y, 1}}, 'G', -5);
    load(model_, lp, true);
    ASSERT_EQ(KSfindIUS(model_, 15), KSERR_NONE);
    int sufficient = -1, count = -1;
    std::vector<int> columns(3, -1);
    ASSERT_EQ(KSgetIUS(model_, &sufficient, &count, columns.data()), KSERR_NONE);
    ASSERT_EQ(count, 2);
    EXPECT_EQ(sufficient, 2);
    EXPECT_EQ(std::set<int>(columns.begin(), columns.begin() + 2), (std::set<int>{x, y}));
    // Fixing either of them leaves the model bounded.
    for (int j : {x, y}) {
        Lp fixed = lp;
        fixed.lower[j] = fixed.upper[j] = 0.0;
        pKSmodel other = KScreateModel(env_, nullptr);
        load(other, fixed, true);
        int status = 0;
        ASSERT_EQ(KSoptimize(other, 0, &status), KSERR_NONE);
        EXPECT_TRUE(status == KS_STATUS_OPTIMAL || status == KS_STATUS_BASIC_OPTIMAL) << status;
        KSdeleteModel(&other);
    }
}

// Answers the search's callback: counts the calls and reads the two items.
struct Watch {
    int calls = 0;
    int stop_at = 0;  // 0: never stop
    int last_solves = -1, last_members = -1;
};

int watch(pKSmodel model, int, void* data) {
    auto* w = static_cast<Watch*>(data);
    ++w->calls;
    EXPECT_EQ(KSgetInfo(model, 11858, &w->last_solves), KSERR_NONE);
    EXPECT_EQ(KSgetInfo(model, 11857, &w->last_members), KSERR_NONE);
    return w->stop_at > 0 && w->calls >= w->stop_at ? 1 : 0;
}

// Twenty columns x_i >= 0, the rows x_i >= 1 and the row sum x_i <= 5: the
// sum row with all twenty rows is an irreducibly infeasible set, and so is
// the sum row with six of the rows and the other fourteen lower bounds.
Lp many_sets() {
    Lp lp;
    std::vector<std::pair<int, double>> total;
    for (int i = 0; i < 20; ++i) {
        const int x = lp.add_column(0, kNone);
        lp.add_row({{x, 1}}, 'G', 1);
        total.emplace_back(x, 1);
    }
    lp.add_row(total, 'L', 5);
    return lp;
}

TEST_F(KorvaDebug, TheCallbackSeesTheProgressAndStopsTheSearchWithThePartialSet) {
    const Lp lp = many_sets();
    load(model_, lp, true);
    // Level 7 starts from every row and bound, 15 from a proof's rows.
    for (int level : {15, 7}) {
        Watch full;
        ASSERT_EQ(KSsetCallback(model_, watch, &full), KSERR_NONE);
        ASSERT_EQ(KSfindIIS(model_, level), KSERR_NONE);
        EXPECT_GT(full.calls, 21);
        EXPECT_EQ(full.last_solves, full.calls);
        EXPECT_GE(full.last_members, 1);
        const FoundSet whole = infeasible_set(model_, 21, 20);
        EXPECT_EQ(whole.rows.size() + whole.columns.size(), 21u) << level;
        check_infeasible_set(lp, whole);

        Watch stop;
        stop.stop_at = 4;
        ASSERT_EQ(KSsetCallback(model_, watch, &stop), KSERR_NONE);
        EXPECT_EQ(KSfindIIS(model_, level), KSERR_INTERRUPTED);
        EXPECT_EQ(stop.calls, 4);
        // The set found so far: infeasible, not yet reduced.
        const FoundSet partial = infeasible_set(model_, 21, 20);
        EXPECT_GE(partial.rows.size() + partial.columns.size(), 21u) << level;
        if (level == 7) {
            EXPECT_GT(partial.rows.size() + partial.columns.size(), 21u);
        }
        EXPECT_FALSE(has_solution(restricted(lp, members_of(partial), -1)));
    }
    KSsetCallback(model_, nullptr, nullptr);
}

TEST_F(KorvaDebug, TheLimitsStopTheSearch) {
    const Lp lp = many_sets();
    load(model_, lp, true);
    ASSERT_EQ(KSsetModelDouParameter(model_, 1558, 1.0), KSERR_NONE);  // simplex iterations
    EXPECT_EQ(KSfindIIS(model_, 15), KSERR_LIMIT_REACHED);
    ASSERT_EQ(KSsetModelDouParameter(model_, 1558, -1.0), KSERR_NONE);
    ASSERT_EQ(KSsetModelIntParameter(model_, 1559, 3600), KSERR_NONE);  // seconds: far more than needed
    EXPECT_EQ(KSfindIIS(model_, 15), KSERR_NONE);
}

TEST_F(KorvaDebug, NonlinearModelsGetTheLocalSearchAndModelsNotLoadedAreRefused) {
    EXPECT_EQ(KSfindIIS(model_, 15), KSERR_NO_DATA);
    EXPECT_EQ(KSgetIIS(model_, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), KSERR_NO_DATA);
    // min sin(x) subject to x >= 1, as instruction code.
    int code[] = {PUSHVAR, 0, SIN, PUSHVAR, 0, PUSHNUM, 0, MINUS};
    double constants[] = {1.0};
    int senses[] = {1}, objective_start[] = {0}, objective_length[] = {3}, row_start[] = {3}, row_length[] = {5};
    char row_types[] = {'G'}, column_types[] = {'C'};
    ASSERT_EQ(KSloadNLPCode(model_, 1, 1, 1, 1, senses, row_types, column_types, code, 8, nullptr, constants, nullptr,
                            objective_start, objective_length, row_start, row_length, nullptr, nullptr),
              KSERR_NONE);
    // Feasible (x = 1 satisfies the row): the local search finds an empty set.
    EXPECT_EQ(KSfindIIS(model_, 15), KSERR_NONE);
    int rows = -1, columns = -1;
    EXPECT_EQ(KSgetIIS(model_, nullptr, &rows, nullptr, nullptr, &columns, nullptr, nullptr), KSERR_NONE);
    EXPECT_EQ(rows, 0);
    EXPECT_EQ(columns, 0);
    EXPECT_EQ(KSfindIUS(model_, 15), KSERR_NOT_AVAILABLE);
}

class KorvaErrorRow : public korva_test::InstructionModelTest {
protected:
    // min x + y  s.t.  y <= 2, x >= ln(y - 3): the logarithm is never defined
    // where the model could be satisfied.
    int load_never_defined(std::vector<double> lower = {}) {
        korva_test::Code c;
        c.linear_row({{1.0, 0}, {1.0, 1}});
        c.linear_row({{1.0, 1}}, 2.0);
        c.row().var(0).var(1).num(3.0).op(KSOP_MINUS).op(KSOP_LN).op(KSOP_MINUS);
        return load(c, 2, "LG", 1, {}, std::move(lower));
    }
};

TEST_F(KorvaErrorRow, TheRowOfAFailedEvaluationIsKnownAfterTheSolve) {
    int row = 7;
    EXPECT_EQ(KSgetErrorRowIndex(model_, &row), KSERR_NO_DATA);
    ASSERT_EQ(load_never_defined(), KSERR_NONE);
    EXPECT_EQ(KSgetErrorRowIndex(model_, &row), KSERR_NO_DATA);
    int status = 0;
    ASSERT_EQ(KSoptimize(model_, 0, &status), KSERR_NONE);
    EXPECT_EQ(status, KS_STATUS_NUMERICAL_ERROR);
    ASSERT_EQ(KSgetErrorRowIndex(model_, &row), KSERR_NONE);
    EXPECT_EQ(row, 1);
}

// The same model over nonnegative columns with five multistart runs: the
// sampled starts where the logarithm is defined lead towards y <= 2, where
// every step meets undefined points. Each such run ends soon after it is held
// there, not at the iteration limit (3000 a run), and the row is named.
TEST_F(KorvaErrorRow, RunsHeldAtTheEdgeOfTheDomainEndEarly) {
    ASSERT_EQ(load_never_defined({0.0, 0.0}), KSERR_NONE);
    ASSERT_EQ(KSsetModelIntParameter(model_, 2521, 5), KSERR_NONE);
    int status = 0, row = -7, iterations = -1;
    ASSERT_EQ(KSoptimize(model_, 0, &status), KSERR_NONE);
    EXPECT_EQ(status, KS_STATUS_NUMERICAL_ERROR);
    ASSERT_EQ(KSgetErrorRowIndex(model_, &row), KSERR_NONE);
    EXPECT_EQ(row, 1);
    ASSERT_EQ(KSgetSolutionInfo(model_, nullptr, nullptr, nullptr, nullptr, &iterations, nullptr, nullptr, nullptr,
                                nullptr, nullptr, nullptr, nullptr),
              KSERR_NONE);
    EXPECT_GT(iterations, 100);   // some sampled run got under way
    EXPECT_LT(iterations, 1000);  // and none ran to the iteration limit
}

// ---- netlib ------------------------------------------------------------------------------------

class KorvaDebugNetlib : public KorvaDebug, public ::testing::WithParamInterface<const char*> {};

// The model of an MPS file as an Lp: ranged rows split in two, free rows left out.
Lp lp_of(pKSmodel model) {
    int n = 0, m = 0, unused[9] = {};
    EXPECT_EQ(KSgetDimensions(model, &n, &m, &unused[0], &unused[1], &unused[2], &unused[3], &unused[4], &unused[5],
                              &unused[6], &unused[7], &unused[8]),
              KSERR_NONE);
    const int nonzeros = unused[1];  // after the cone count
    Lp lp;
    std::vector<double> objective(n), lower(n), upper(n), values(nonzeros);
    std::vector<int> starts(n + 1), lengths(n), rows(nonzeros);
    double constant = 0.0;
    EXPECT_EQ(KSgetLPData(model, &lp.sense, &constant, objective.data(), nullptr, nullptr, starts.data(),
                          lengths.data(), values.data(), rows.data(), lower.data(), upper.data()),
              KSERR_NONE);
    std::vector<std::vector<std::pair<int, double>>> terms(m);
    for (int j = 0; j < n; ++j) {
        lp.add_column(lower[j], upper[j], 'C', objective[j]);
        for (int k = starts[j]; k < starts[j] + lengths[j]; ++k) terms[rows[k]].emplace_back(j, values[k]);
    }
    for (int i = 0; i < m; ++i) {
        double l = 0, u = 0;
        EXPECT_EQ(KSgetConstraintRange(model, i, &l, &u), KSERR_NONE);
        const bool has_l = l > -kNone, has_u = u < kNone;
        if (has_l && has_u && l == u) lp.add_row(terms[i], 'E', l);
        else {
            if (has_l) lp.add_row(terms[i], 'G', l);
            if (has_u) lp.add_row(terms[i], 'L', u);
        }
    }
    return lp;
}

TEST_P(KorvaDebugNetlib, AnObjectiveHeldBeyondItsOptimumGivesAnIrreducibleSet) {
    const std::string name = GetParam();
    const auto objectives = lp_test::optimal_objectives("netlib");
    if (objectives.count(name) == 0) GTEST_SKIP() << "test set not present";
    lp_test::TempDir dir;
    const std::string file = lp_test::decompress(dir, "netlib", name);
    ASSERT_FALSE(file.empty());
    ASSERT_EQ(KSreadMPSFile(model_, file.c_str(), 0), KSERR_NONE);
    Lp lp = lp_of(model_);
    // The objective row, one per cent of the optimum beyond it.
    const double optimum = objectives.at(name);
    const double margin = 0.01 * std::max(1.0, std::fabs(optimum));
    std::vector<std::pair<int, double>> costs;
    for (int j = 0; j < lp.columns(); ++j)
        if (lp.objective[j] != 0.0) costs.emplace_back(j, lp.objective[j]);
    lp.add_row(costs, lp.sense == 1 ? 'L' : 'G', optimum - lp.sense * margin);
    KSdeleteModel(&model_);
    model_ = KScreateModel(env_, nullptr);
    const FoundSet f = find_infeasible_set(lp);
    // The objective row belongs to every such set.
    const int objective_row = static_cast<int>(lp.rows.size()) - 1;
    EXPECT_NE(std::find(f.rows.begin(), f.rows.end(), objective_row), f.rows.end());
    check_infeasible_set(lp, f);
}

INSTANTIATE_TEST_SUITE_P(SmallModels, KorvaDebugNetlib,
                         ::testing::Values("afiro", "sc50a", "sc50b", "kb2", "adlittle", "blend"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

}  // namespace

namespace {

// A feasibility problem from kb2 (a subsystem the deletion filter tests: the
// objective held beyond its optimum, some rows and lower bounds dropped) that
// the dual simplex alone calls infeasible. Every method of KSoptimize must
// find a point meeting the rows and bounds.
TEST_F(KorvaDebug, ABadlyScaledFeasibleSubsystemIsSolvedByEveryMethod) {
    const auto objectives = lp_test::optimal_objectives("netlib");
    if (objectives.count("kb2") == 0) GTEST_SKIP() << "test set not present";
    lp_test::TempDir dir;
    const std::string file = lp_test::decompress(dir, "netlib", "kb2");
    ASSERT_FALSE(file.empty());
    ASSERT_EQ(KSreadMPSFile(model_, file.c_str(), 0), KSERR_NONE);
    Lp lp = lp_of(model_);
    ASSERT_EQ(lp.rows.size(), 43u);
    const double optimum = objectives.at("kb2");
    std::vector<std::pair<int, double>> costs;
    for (int j = 0; j < lp.columns(); ++j)
        if (lp.objective[j] != 0.0) costs.emplace_back(j, lp.objective[j]);
    lp.add_row(costs, 'L', optimum - 0.01 * std::fabs(optimum));
    std::fill(lp.objective.begin(), lp.objective.end(), 0.0);
    for (int j : {0, 4, 5, 6, 8, 9, 10, 11, 12}) lp.lower[j] = -kNone;
    Lp sub = lp;
    sub.rows.clear();
    const std::vector<int> dropped = {11, 14, 15, 17, 18, 20, 21, 23, 24, 31, 32, 35, 36, 38, 39, 40, 42};
    for (int i = 0; i < static_cast<int>(lp.rows.size()); ++i)
        if (std::find(dropped.begin(), dropped.end(), i) == dropped.end()) sub.rows.push_back(lp.rows[i]);
    KSdeleteModel(&model_);
    model_ = KScreateModel(env_, nullptr);
    load(model_, sub, false);
    for (int method : {0, 1, 2, 3}) {
        int status = 0;
        ASSERT_EQ(KSoptimize(model_, method, &status), KSERR_NONE) << method;
        EXPECT_EQ(status, KS_STATUS_BASIC_OPTIMAL) << method;
        std::vector<double> x(sub.columns());
        ASSERT_EQ(KSgetPrimalSolution(model_, x.data()), KSERR_NONE);
        EXPECT_LE(violation(sub, x), 1e-6) << method;
    }
}

// The confirming solves leave sound verdicts as they are, whatever the method.
TEST_F(KorvaDebug, InfeasibleAndUnboundedVerdictsStandWithEveryMethod) {
    Lp infeasible;  // x + y >= 3, x + y <= 1
    infeasible.add_column(0.0, kNone, 'C', 1.0);
    infeasible.add_column(0.0, kNone, 'C', 1.0);
    infeasible.add_row({{0, 1.0}, {1, 1.0}}, 'G', 3.0);
    infeasible.add_row({{0, 1.0}, {1, 1.0}}, 'L', 1.0);
    Lp unbounded;  // min -x - y, x - y <= 1
    unbounded.add_column(0.0, kNone, 'C', -1.0);
    unbounded.add_column(0.0, kNone, 'C', -1.0);
    unbounded.add_row({{0, 1.0}, {1, -1.0}}, 'L', 1.0);
    const std::pair<const Lp*, int> cases[] = {{&infeasible, KS_STATUS_INFEASIBLE}, {&unbounded, KS_STATUS_UNBOUNDED}};
    for (const auto& [lp, expected] : cases) {
        load(model_, *lp, true);
        for (int method : {0, 1, 2, 3}) {
            int status = 0;
            EXPECT_EQ(KSoptimize(model_, method, &status), KSERR_NONE) << method;
            EXPECT_EQ(status, expected) << method;
        }
    }
}

}  // namespace
