// Independent blocks solved apart (parameter 1027 at 2, and KSsolveMipBnp on
// blocks no row links): the combined answer equals the whole model's solve
// (status, objective, values, duals and reduced costs of an LP), and is
// checked on its own: every value meets its rows, bounds and integrality,
// the objective is the sum of the costs, and each block's duals prove its
// part optimal (signs, complementary slackness, equal dual objective).
#include <fstream>
#include <sstream>
#include <vector>

#include "lp_test_support.h"

namespace {

// The name is a borrowed pointer, so its characters must outlive the row. The number after its
// underscore is read back by blocks_of as the block of the row.
struct Row {
    const char* name;
    // Pairs of column index and coefficient; activity sums them as they stand.
    std::vector<std::pair<int, double>> terms;
    char sense;  // '<', '>', '='
    double rhs;
};

// Filled by position in the brace initialisers below, so the order of the fields matters. The
// vectors cost, lower and upper run in parallel with one entry per column, and the factories
// further down copy a case and overwrite what differs.
struct Case {
    const char* title;
    bool maximize;
    std::vector<double> cost;
    std::vector<Row> rows;
    std::vector<double> lower, upper;
    std::vector<int> integers;  // columns that take whole values
    // Leaves out block 0, which the library counts too, so the tests expect blocks + 1.
    int blocks;                 // independent blocks found
    int status;                 // of the LP solve (of the MIP solve for cases with integers)
    double objective;           // when optimal
    std::vector<double> x;      // the unique optimum
};

// A bound at or beyond this size counts as infinite: lp_text writes it as inf, and check_duality
// never takes a column to rest on it.
constexpr double kInf = 1e30;

// Turns a case into LP format text for solve to read back. The objective names each column in
// index order, even one that no row uses, so a reader that numbers columns by appearance gives v0,
// v1 and so on the indices of the case.
std::string lp_text(const Case& c) {
    std::ostringstream out;
    // With 17 significant digits a double survives the trip through text unchanged.
    out.precision(17);
    auto var = [](int j) { return "v" + std::to_string(j); };
    out << (c.maximize ? "Maximize\n obj:" : "Minimize\n obj:");
    // The plus sign is written whatever the sign of the number, so a cost of -3 on column 2 comes
    // out as "+ -3 v2".
    for (size_t j = 0; j < c.cost.size(); ++j) out << " + " << c.cost[j] << " " << var(static_cast<int>(j));
    out << "\nSubject To\n";
    for (const Row& r : c.rows) {
        out << " " << r.name << ":";
        for (const auto& [j, a] : r.terms) out << " + " << a << " " << var(j);
        out << (r.sense == '<' ? " <= " : r.sense == '>' ? " >= " : " = ") << r.rhs << "\n";
    }
    out << "Bounds\n";
    for (size_t j = 0; j < c.cost.size(); ++j) {
        // Finite bounds go through std::to_string, which ignores the stream's precision and keeps
        // six decimals: 1.5 becomes 1.500000, and a bound that needs more digits would be rounded.
        out << " " << (c.lower[j] <= -kInf ? std::string("-inf") : std::to_string(c.lower[j])) << " <= "
            << var(static_cast<int>(j)) << " <= " << (c.upper[j] >= kInf ? std::string("+inf") : std::to_string(c.upper[j]))
            << "\n";
    }
    if (!c.integers.empty()) {
        out << "General\n";
        for (int j : c.integers) out << " " << var(j) << "\n";
    }
    out << "End\n";
    return out.str();
}

// What one solve brought back, copied out so that it outlives the model. The duals and reduced
// costs stay zero on the integer routes, which never query them.
struct Answer {
    int rc = -1, status = -1, blocks = 0;
    double objective = 0.0;
    std::vector<double> x, duals, reduced;
};

class KorvaBlocksApart : public lp_test::KorvaModel {
protected:
    // Optimize is the LP solve and the other three are integer solves. BnpInferred passes -1 as
    // the block count, while BnpCount passes the case's own count and sets parameter 8016 to 1.
    enum class Route { Optimize, SolveMip, BnpInferred, BnpCount };

    // Builds a fresh model on each call, so no parameter or block structure carries over from one
    // solve to the next. The checks here are EXPECT ones because gtest's ASSERT macros need a
    // function that returns void.
    Answer solve(const Case& c, int decomposition, Route route, int threads) {
        Answer a;
        const std::string file = dir_.file("model.lp");
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // KSreadLPFile opens it. Each solve overwrites the same file.
        std::ofstream(file) << lp_text(c);
        int error = 0;
        pKSmodel model = KScreateModel(env_, &error);
        EXPECT_EQ(KSreadLPFile(model, file.c_str()), KSERR_NONE);
        KSsetModelIntParameter(model, 1027, decomposition);
        KSsetModelIntParameter(model, 1048, threads);
        const size_t n = c.cost.size(), m = c.rows.size();
        const bool integer = route != Route::Optimize;
        if (route == Route::Optimize) a.rc = KSoptimize(model, 0, &a.status);
        if (route == Route::SolveMip) a.rc = KSsolveMIP(model, &a.status);
        if (route == Route::BnpInferred) a.rc = KSsolveMipBnp(model, -1, nullptr, &a.status);
        if (route == Route::BnpCount) {
            KSsetModelIntParameter(model, 8016, 1);
            a.rc = KSsolveMipBnp(model, c.blocks, nullptr, &a.status);
        }
        // A model without a block structure makes this call fail, and that is recorded as 0
        // blocks.
        if (KSgetBlockStructure(model, &a.blocks, nullptr, nullptr, nullptr) != KSERR_NONE) a.blocks = 0;
        a.x.assign(n, 0.0);
        a.duals.assign(m, 0.0);
        a.reduced.assign(n, 0.0);
        if (integer) {
            // An empty x marks a missing integer solution; check_point then stops at its size
            // check instead of accepting a point of zeros.
            if (KSgetMIPSolution(model, &a.objective, a.x.data()) != KSERR_NONE) a.x.clear();
        } else {
            KSgetObjective(model, &a.objective);
            KSgetPrimalSolution(model, a.x.data());
            KSgetDualSolution(model, a.duals.data());
            KSgetReducedCosts(model, a.reduced.data());
        }
        KSdeleteModel(&model);
        return a;
    }
    lp_test::TempDir dir_;
};

double activity(const Row& r, const std::vector<double>& x) {
    double v = 0.0;
    for (const auto& [j, a] : r.terms) v += a * x[j];
    return v;
}

// The checks that need no solver: values within rows and bounds (whole
// where asked), and the objective as the sum of the costs.
void check_point(const Case& c, const Answer& a) {
    // Absolute slack for bounds and rows; whole values are held to the tighter 1e-9 below.
    constexpr double tol = 1e-7;
    ASSERT_EQ(a.x.size(), c.cost.size());
    double objective = 0.0;
    for (size_t j = 0; j < c.cost.size(); ++j) {
        EXPECT_GE(a.x[j], c.lower[j] - tol) << j;
        EXPECT_LE(a.x[j], c.upper[j] + tol) << j;
        objective += c.cost[j] * a.x[j];
    }
    for (int j : c.integers) EXPECT_NEAR(a.x[j], std::round(a.x[j]), 1e-9) << j;
    for (const Row& r : c.rows) {
        const double v = activity(r, a.x);
        // An equality passes through both this test and the next, so it is held from both sides.
        if (r.sense != '>') {
            EXPECT_LE(v, r.rhs + tol) << r.name;
        }
        if (r.sense != '<') {
            EXPECT_GE(v, r.rhs - tol) << r.name;
        }
    }
    // The sum of the costs is held against the reported objective, and that against the expected
    // one. For kTwoBlocksMin the sum is 1.5 + 1 + 3 + 3 + 1 = 9.5.
    EXPECT_NEAR(objective, a.objective, 1e-7);
    EXPECT_NEAR(a.objective, c.objective, 1e-7);
}

// LP duality block by block: dual signs, complementary slackness, and each
// block's dual objective equal to its primal objective.
void check_duality(const Case& c, const Answer& a, const std::vector<int>& row_block, const std::vector<int>& column_block,
                   int blocks) {
    constexpr double tol = 1e-7;
    // Flips the duals and reduced costs of a maximised model, so that one set of sign rules serves
    // both directions.
    const double sense = c.maximize ? -1.0 : 1.0;  // as a minimisation
    // Slot 0 gathers the columns that stand in no row; slots 1 to blocks belong to the numbered
    // blocks.
    std::vector<double> primal(blocks + 1, 0.0), dual(blocks + 1, 0.0);
    for (size_t i = 0; i < c.rows.size(); ++i) {
        const Row& r = c.rows[i];
        const double y = sense * a.duals[i];
        if (r.sense == '>') {
            EXPECT_GE(y, -tol) << r.name;
        }
        if (r.sense == '<') {
            EXPECT_LE(y, tol) << r.name;
        }
        // Complementary slackness: a row with a nonzero dual must be tight.
        if (std::fabs(y) > tol) {
            EXPECT_NEAR(activity(r, a.x), r.rhs, tol) << r.name;
        }
        // Uses the dual in the model's own direction, to match the unflipped costs in primal. In
        // block 1 of kTwoBlocksMin the duals are 2 and -1, giving 2 * 2 - 1 * 1.5 = 2.5, the same
        // as the primal 1 * 1.5 + 2 * 0.5.
        dual[row_block[i]] += a.duals[i] * r.rhs;
    }
    for (size_t j = 0; j < c.cost.size(); ++j) {
        const double d = sense * a.reduced[j];
        // A column with an infinite bound is never at that bound, so a free column with a nonzero
        // reduced cost fails below.
        const bool at_lower = c.lower[j] > -kInf && std::fabs(a.x[j] - c.lower[j]) <= tol;
        const bool at_upper = c.upper[j] < kInf && std::fabs(a.x[j] - c.upper[j]) <= tol;
        // In a minimisation a positive reduced cost means that raising the column costs more, so
        // it must rest at its lower bound; a negative one calls for the upper bound.
        if (d > tol) {
            EXPECT_TRUE(at_lower) << j;
        }
        if (d < -tol) {
            EXPECT_TRUE(at_upper) << j;
        }
        dual[column_block[j]] += a.reduced[j] * a.x[j];  // x at the bound where d is not 0
        primal[column_block[j]] += c.cost[j] * a.x[j];
        // Recomputes the reduced cost as the cost minus the column's coefficients times the row
        // duals. Column 4 of kThreeBlocksMax gives -2 - (-1 * 1) = -1, which the flip turns into
        // 1, and the column does sit at its lower bound 0.
        EXPECT_NEAR(a.reduced[j], c.cost[j] - [&] {
            double ay = 0.0;
            for (size_t i = 0; i < c.rows.size(); ++i)
                for (const auto& [k, v] : c.rows[i].terms)
                    if (k == static_cast<int>(j)) ay += v * a.duals[i];
            return ay;
        }(), tol) << j;
    }
    for (int b = 0; b <= blocks; ++b) EXPECT_NEAR(dual[b], primal[b], 1e-7) << "block " << b;
}

// Two blocks and a column in no row: x = (1.5, 0.5), y = (1, 3), w at its lower bound.
const Case kTwoBlocksMin{"two blocks, min", false, {1, 2, 3, 1, 1},
    {{"a_1", {{0, 1}, {1, 1}}, '>', 2}, {"c_1", {{0, 1}}, '<', 1.5},
     {"a_2", {{2, 1}, {3, 1}}, '>', 4}, {"c_2", {{3, 1}}, '<', 3}},
    {0, 0, 0, 0, 1}, {kInf, kInf, kInf, kInf, 5}, {}, 2, KS_STATUS_BASIC_OPTIMAL, 9.5, {1.5, 0.5, 1, 3, 1}};

// Three blocks of a maximised model, one of them an equality.
const Case kThreeBlocksMax{"three blocks, max", true, {2, 3, 1, 1, -2},
    {{"r_1", {{0, 1}, {1, 1}}, '<', 4}, {"s_1", {{0, 1}, {1, 3}}, '<', 6}, {"e_2", {{2, 1}}, '=', 2.5},
     {"r_3", {{3, 1}, {4, -1}}, '<', 1}, {"s_3", {{3, 1}}, '<', 3}},
    {0, 0, -kInf, 0, 0}, {kInf, kInf, kInf, kInf, kInf}, {}, 3, KS_STATUS_BASIC_OPTIMAL, 12.5, {3, 1, 2.5, 1, 0}};

// Takes the case by value, so the base stays as it was. The objective and x of the base remain but
// no longer apply, which is harmless while the new status makes the tests skip them. The block
// count is still compared, so the new rows must form as many blocks as the old.
Case with_rows(Case c, const char* title, std::vector<Row> rows, int status) {
    c.title = title;
    c.rows = std::move(rows);
    c.status = status;
    return c;
}

// The second block has no feasible point.
const Case kInfeasibleBlock = with_rows(kTwoBlocksMin, "one block infeasible",
    {{"a_1", {{0, 1}, {1, 1}}, '>', 2}, {"c_1", {{0, 1}}, '<', 1.5},
     {"a_2", {{2, 1}, {3, 1}}, '>', 4}, {"c_2", {{2, 1}, {3, 1}}, '<', 3}},
    KS_STATUS_INFEASIBLE);

// The second block runs off to minus infinity along y1 = y2.
Case unbounded_block() {
    Case c = kTwoBlocksMin;
    c.title = "one block unbounded";
    // With both columns of the block at t the cost is -3t + t = -2t, while a_2 holds with equality
    // and c_2 holds from t = 0.5 on.
    c.cost = {1, 2, -3, 1, 1};
    c.rows = {{"a_1", {{0, 1}, {1, 1}}, '>', 2}, {"c_1", {{0, 1}}, '<', 1.5}, {"a_2", {{2, 1}, {3, -1}}, '<', 0},
              {"c_2", {{2, 1}, {3, 1}}, '>', 1}};
    c.status = KS_STATUS_UNBOUNDED;
    return c;
}

// The integer versions: the relaxation of the second block is fractional.
Case integer_two_blocks() {
    Case c = kTwoBlocksMin;
    c.title = "two integer blocks";
    // The relaxation now wants columns 2 and 3 at 1.5 and 2.5; whole values force 2 and 2, at a
    // cost of 3 * 2 + 2 = 8.
    c.rows[3].rhs = 2.5;
    // Column 4 stands in no row, so its bound alone makes it fractional, and it must round up to
    // 2.
    c.lower[4] = 1.5;
    c.integers = {0, 1, 2, 3, 4};
    c.status = KS_STATUS_OPTIMAL;
    // Block 1 gives 1 + 2 = 3, block 2 gives 8 and the loose column 2.
    c.objective = 13;
    c.x = {1, 1, 2, 2, 2};
    return c;
}

Case integer_three_blocks() {
    Case c = kThreeBlocksMax;
    c.title = "three blocks, integers in two";
    // Column 2 stays continuous because e_2 fixes it at 2.5. The other columns are already whole
    // at the LP optimum, so the objective and x carry over unchanged.
    c.integers = {0, 1, 3, 4};
    c.status = KS_STATUS_OPTIMAL;
    return c;
}

Case integer_infeasible() {
    Case c = integer_two_blocks();
    c.title = "an integer block without a whole solution";
    // The sum of columns 2 and 3 must lie between 4.2 and 4.8. The relaxation can meet that, but
    // no two whole numbers can, so infeasibility shows up through integrality alone.
    c.rows[2] = {"a_2", {{2, 1}, {3, 1}}, '>', 4.2};
    c.rows[3] = {"c_2", {{2, 1}, {3, 1}}, '<', 4.8};
    c.status = KS_STATUS_INFEASIBLE;
    return c;
}

// The block of each row and column, by the rows' "_N" suffix; columns in no row are in block 0.
void blocks_of(const Case& c, std::vector<int>& row_block, std::vector<int>& column_block) {
    row_block.assign(c.rows.size(), 0);
    column_block.assign(c.cost.size(), 0);
    for (size_t i = 0; i < c.rows.size(); ++i) {
        const std::string name = c.rows[i].name;
        // Reads the digits after the first underscore, so "a_2" gives 2. A name without an
        // underscore is parsed from its start, and std::stoi throws if no number is there. The
        // result indexes the sums in check_duality, so it must not exceed the case's block count.
        row_block[i] = std::stoi(name.substr(name.find('_') + 1));
        // A column takes the block of the last row that uses it, which is well defined as long as
        // no column is shared between blocks.
        for (const auto& [j, a] : c.rows[i].terms) column_block[j] = row_block[i];
    }
}

TEST_F(KorvaBlocksApart, LinearBlocksGiveTheWholeModelsAnswer) {
    for (const Case& c : {kTwoBlocksMin, kThreeBlocksMax, kInfeasibleBlock, unbounded_block()}) {
        for (int threads : {1, 2}) {
            SCOPED_TRACE(std::string(c.title) + ", threads " + std::to_string(threads));
            const Answer whole = solve(c, 1, Route::Optimize, threads);
            const Answer apart = solve(c, 2, Route::Optimize, threads);
            // An infeasible or unbounded model still returns no error here; the outcome is told by
            // the status.
            ASSERT_EQ(whole.rc, KSERR_NONE);
            ASSERT_EQ(apart.rc, KSERR_NONE);
            EXPECT_EQ(whole.status, c.status);
            EXPECT_EQ(apart.status, c.status);
            EXPECT_EQ(whole.blocks, 0);
            EXPECT_EQ(apart.blocks, c.blocks + 1);
            // Without an optimum there are no values to compare, so the status and block count are
            // the whole test for these cases.
            if (c.status != KS_STATUS_BASIC_OPTIMAL) continue;
            for (size_t j = 0; j < c.x.size(); ++j) {
                EXPECT_NEAR(apart.x[j], c.x[j], 1e-7) << j;
                EXPECT_NEAR(apart.x[j], whole.x[j], 1e-7) << j;
                // Comparing reduced costs and duals entry by entry works because both optimal
                // cases have a nondegenerate optimum and so a single set of duals. A case with
                // ties could give different, equally valid duals.
                EXPECT_NEAR(apart.reduced[j], whole.reduced[j], 1e-7) << j;
            }
            for (size_t i = 0; i < c.rows.size(); ++i) EXPECT_NEAR(apart.duals[i], whole.duals[i], 1e-7) << i;
            EXPECT_NEAR(apart.objective, whole.objective, 1e-7);
            check_point(c, apart);
            std::vector<int> row_block, column_block;
            blocks_of(c, row_block, column_block);
            check_duality(c, apart, row_block, column_block, c.blocks);
        }
    }
}

TEST_F(KorvaBlocksApart, IntegerBlocksGiveTheWholeModelsAnswerOnEveryRoute) {
    for (const Case& c : {integer_two_blocks(), integer_three_blocks(), integer_infeasible()}) {
        // One reference solve serves all routes and thread counts of the case.
        const Answer whole = solve(c, 1, Route::SolveMip, 1);
        ASSERT_EQ(whole.rc, KSERR_NONE);
        EXPECT_EQ(whole.status, c.status) << c.title;
        for (Route route : {Route::SolveMip, Route::BnpInferred, Route::BnpCount}) {
            for (int threads : {1, 2}) {
                SCOPED_TRACE(std::string(c.title) + ", route " + std::to_string(static_cast<int>(route)) +
                             ", threads " + std::to_string(threads));
                // The KSsolveMipBnp routes keep parameter 1027 at 1, as in the reference solve, so
                // a split into blocks there comes from that call and not from the parameter.
                const Answer apart = solve(c, route == Route::SolveMip ? 2 : 1, route, threads);
                ASSERT_EQ(apart.rc, KSERR_NONE);
                EXPECT_EQ(apart.status, c.status);
                EXPECT_EQ(apart.blocks, c.blocks + 1);
                if (c.status != KS_STATUS_OPTIMAL) continue;
                for (size_t j = 0; j < c.x.size(); ++j) {
                    EXPECT_NEAR(apart.x[j], c.x[j], 1e-9) << j;
                    EXPECT_NEAR(apart.x[j], whole.x[j], 1e-9) << j;
                }
                EXPECT_NEAR(apart.objective, whole.objective, 1e-9);
                check_point(c, apart);
            }
        }
    }
}

}  // namespace

// Six knapsacks of eight 0-1 items on three threads: the parts' optima add up
// to the whole model's, and the combined point is feasible.
TEST_F(KorvaBlocksApart, ManyIntegerBlocksOnThreadsAddUpToTheWhole) {
    // The objective is a placeholder until the whole solve supplies it, and x stays empty because
    // several item choices may tie for the optimum.
    Case c{"six knapsacks", true, {}, {}, {}, {}, {}, 6, KS_STATUS_OPTIMAL, 0.0, {}};
    unsigned seed = 12345;
    // A linear congruential generator that yields 1 to range. Unsigned arithmetic wraps by
    // definition and the seed is fixed, so each run builds the same model; the first cost, for
    // example, is 54236 % 20 + 1 = 17.
    auto next = [&seed](int range) {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int>((seed >> 16) % static_cast<unsigned>(range)) + 1;
    };
    static std::vector<std::string> names;
    names.clear();
    // All names are in place before any c_str() is taken below. Growing the vector later could
    // move the strings and leave the rows with dangling name pointers.
    for (int b = 1; b <= 6; ++b) names.push_back("cap_" + std::to_string(b));
    for (int b = 0; b < 6; ++b) {
        Row r{names[b].c_str(), {}, '<', 0.0};
        double total = 0.0;
        for (int k = 0; k < 8; ++k) {
            const int j = static_cast<int>(c.cost.size());
            c.cost.push_back(next(20));
            const double w = next(15);
            r.terms.push_back({j, w});
            total += w;
            c.lower.push_back(0);
            c.upper.push_back(1);
            c.integers.push_back(j);
        }
        // Half the total weight, rounded down, so the eight items of a block never all fit and
        // each knapsack has a real choice to make: a total of 61 gives a capacity of 30.
        r.rhs = std::floor(total / 2);
        c.rows.push_back(r);
    }
    const Answer whole = solve(c, 1, Route::SolveMip, 1);
    ASSERT_EQ(whole.status, KS_STATUS_OPTIMAL);
    // Lets check_point hold the split solve to the optimum of the whole model.
    c.objective = whole.objective;
    for (int threads : {3, 1}) {
        SCOPED_TRACE(threads);
        const Answer apart = solve(c, 2, Route::SolveMip, threads);
        ASSERT_EQ(apart.rc, KSERR_NONE);
        EXPECT_EQ(apart.status, KS_STATUS_OPTIMAL);
        // The six knapsacks and block 0, which is counted even though each row and column here
        // belongs to a knapsack.
        EXPECT_EQ(apart.blocks, 7);
        check_point(c, apart);
    }
}
