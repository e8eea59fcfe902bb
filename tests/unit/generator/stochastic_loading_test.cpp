// What the generator hands the solver library for a stochastic model: the
// chance-constrained rows grouped by set, a parametric distribution, the
// arrays of a written-out outcome table.
#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

#include "engine/kernel/block_elements.h"
#include "engine/solverlib/wrappers.h"
#include "tests/unit/generator/generating_engine.h"

namespace {

// The library's own functions, with a few that note their arguments first.
struct Noted {
    std::vector<std::vector<int>> chance_rows;
    std::vector<double> parametric;  // parameter, code, count, values
    std::vector<double> probabilities, values;
    std::vector<int> begins, indices;
};
Noted& noted() {
    static Noted n;
    return n;
}

int chance(pKSmodel m, int sense, int count, int* rows, double p, double w) {
    noted().chance_rows.emplace_back(rows, rows + count);
    return korva_library_entry_points().KSaddChanceConstraint(m, sense, count, rows, p, w);
}

int parametric(pKSmodel m, int instruction, int position, int parameter, int code, int count, double* p, int kind) {
    if (code == 811) {  // the normal distribution's call
        noted().parametric = {double(parameter), double(code), double(count)};
        noted().parametric.insert(noted().parametric.end(), p, p + count);
    }
    return korva_library_entry_points().KSaddParamDistIndep(m, instruction, position, parameter, code, count, p, kind);
}

int discrete(pKSmodel m, int stage, int n, double* probabilities, int* begins, int* r1, int* r2, int* indices,
             double* values, int kind) {
    auto until = [](auto* a, double end) {
        std::vector<std::remove_pointer_t<decltype(a)>> v;
        for (int k = 0;; ++k) {
            v.push_back(a[k]);
            if (a[k] == end) return v;
        }
    };
    noted().probabilities = until(probabilities, -1.0);
    noted().begins = until(begins, -1);
    noted().indices = until(indices, -1);
    noted().values = until(values, -1.0);
    return korva_library_entry_points().KSaddDiscreteBlocks(m, stage, n, probabilities, begins, r1, r2, indices,
                                                           values, kind);
}

class StochasticLoading : public GeneratingEngine {
protected:
    void SetUp() override {
        GeneratingEngine::SetUp();
        noted() = Noted{};
        table_ = korva_library_entry_points();
        table_.KSaddChanceConstraint = chance;
        table_.KSaddParamDistIndep = parametric;
        table_.KSaddDiscreteBlocks = discrete;
        previous_ = set_korva_entry_points(&table_);
    }
    void TearDown() override {
        set_korva_entry_points(previous_);
        GeneratingEngine::TearDown();
    }
    // The 0-based solver constraint of model row r.
    int solver_row(int32_t r) {
        return get_int(work(), st(), st().ROWI3H, r) - st().COLMAPOFF - (st().OBJROW != 0 ? 1 : 0) - 1;
    }
    KorvaEntryPoints table_{};
    const KorvaEntryPoints* previous_ = nullptr;
};

TEST_F(StochasticLoading, ChanceRowsGroupedBySetAndDistributionArrays) {
    const std::string model =
        "MIN = X1 + X2 + X3;\n"
        "[R1] X1 >= A;\n[R2] X2 >= B;\n[R3] X3 >= C + E;\n"
        "@SPSTGRNDV( 0, A); @SPSTGRNDV( 0, B); @SPSTGRNDV( 0, C); @SPSTGRNDV( 0, E);\n"
        "@SPDISTNORM( 100, 10, A);\n"
        "@SPTABLESHAPE( 'T', 3, 2);\n"
        "@SPTABLEOUTC( 'T', 0.2, 1, 2, 0.3, 3, 4, 0.5, 5, 6);\n"
        "@SPTABLEINST( 'T', 'TI');\n@SPTABLERNDV( 'TI', B, C);\n"
        "@SPDISTUNIF( 0, 1, E);\n"
        "@SPCHANCE( 'S1', '>=', 0.5);\n@SPCHANCE( 'S2', '>=', 0.5);\n"
        "@SPCHANCE( 'S2', R1);\n@SPCHANCE( 'S1', R2);\n@SPCHANCE( 'S2', R3);\n";
    ASSERT_TRUE(generate(model));
    ASSERT_EQ(st().NCCPSETS, 2);
    EXPECT_EQ(get_int(work(), st(), st().CCPENDH, 1), 1);
    EXPECT_EQ(get_int(work(), st(), st().CCPENDH, 2), 3);
    // Rows R1, R2, R3 are model rows 2, 3, 4 (the objective is row 1).
    ASSERT_EQ(noted().chance_rows.size(), 2u);
    EXPECT_EQ(noted().chance_rows[0], std::vector<int>({solver_row(3)}));
    EXPECT_EQ(noted().chance_rows[1], std::vector<int>({solver_row(2), solver_row(4)}));
    ASSERT_EQ(noted().parametric.size(), 5u);
    EXPECT_EQ(noted().parametric[1], 811);
    EXPECT_EQ(noted().parametric[2], 2);
    EXPECT_EQ(noted().parametric[3], 100);
    EXPECT_EQ(noted().parametric[4], 10);
    EXPECT_EQ(noted().probabilities, std::vector<double>({0.2, 0.3, 0.5, -1.0}));
    EXPECT_EQ(noted().begins, std::vector<int>({0, 2, 4, 6, -1}));
    ASSERT_EQ(noted().indices.size(), 7u);
    const int i1 = noted().indices[0], i2 = noted().indices[1];
    EXPECT_NE(i1, i2);
    EXPECT_EQ(noted().indices, std::vector<int>({i1, i2, i1, i2, i1, i2, -1}));
    EXPECT_EQ(noted().values, std::vector<double>({1, 2, 3, 4, 5, 6, -1.0}));
}

}  // namespace
