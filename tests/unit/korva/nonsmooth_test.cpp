// Nonsmooth terms of nonlinear models rewritten at load: a term on its convex
// side becomes an epigraph column (no integer), one elsewhere the 0-1 form;
// the answer is the model's own optimum, its columns and slacks the model's
// own, and a model whose caller turned linearization off is loaded as it stands.
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "instruction_code_support.h"
#include "platform/korva/korva_linearize.h"
#include "platform/korva/korva_model_store.h"
#include "platform/korva/scalar_opcodes.h"

namespace {

using korva_test::Code;

class Nonsmooth : public korva_test::InstructionModelTest {
protected:
    // A fresh model for each case of a table.
    void ResetModel() {
        if (model_ != nullptr) KSdeleteModel(&model_);
        int error = -1;
        model_ = KScreateModel(env_, &error);
        ASSERT_NE(model_, nullptr);
    }
    int info(int item) {
        int v = -1;
        EXPECT_EQ(KSgetInfo(model_, item, &v), KSERR_NONE);
        return v;
    }
    int columns() { return info(korva::item::VARIABLES); }
    int integers() { return info(korva::item::BINARY_VARIABLES) + info(korva::item::GENERAL_INTEGERS); }
};

// Two columns x (0) and y (1) in [-3, 3]; the objective and rows as code.
struct Case {
    const char* name;
    int sense;  // 1 minimize, -1 maximize
    std::function<void(Code&)> code;  // objective then rows
    std::string rows;
    double optimum;
    int epigraphs, integers;
    std::vector<double> slacks;  // of the model's own rows at the answer
};

TEST_F(Nonsmooth, EachTermGetsTheFormOfItsSideAndTheAnswerIsTheModelsOwn) {
    const Case cases[] = {
        // min x^2 + |y - 2|: 0 at (0, 2).
        {"absolute value minimized", 1,
         [](Code& c) {
             c.row().var(0).num(2).op(KSOP_POWER).var(1).num(2).op(KSOP_MINUS).op(KSOP_ABS).op(KSOP_PLUS);
         },
         "", 0.0, 1, 0, {}},
        // max y^3 + y s.t. y + max(x - 1, 1 - x) <= 1: 2 at (1, 1).
        {"maximum bounded above in a row", -1,
         [](Code& c) {
             c.row().var(1).num(3).op(KSOP_POWER).var(1).op(KSOP_PLUS);
             c.row().var(1).var(0).num(1).op(KSOP_MINUS).num(1).var(0).op(KSOP_MINUS).op(KSOP_MAX, 2).op(KSOP_PLUS);
             c.num(1).op(KSOP_MINUS);
         },
         "L", 2.0, 1, 0, {0.0}},
        // max min(x, 2 - y) - 0.5 y^2 s.t. |x - 1| <= 3: x = 3, y = -1 gives
        // 3 - 0.5 = 2.5, where the row does not bind (slack 3 - |3 - 1| = 1).
        {"minimum maximized, a row that does not bind", -1,
         [](Code& c) {
             c.row().var(0).num(2).var(1).op(KSOP_MINUS).op(KSOP_MIN, 2).num(0.5).var(1).num(2).op(KSOP_POWER);
             c.op(KSOP_MULTIPLY).op(KSOP_MINUS);
             c.row().var(0).num(1).op(KSOP_MINUS).op(KSOP_ABS).num(3).op(KSOP_MINUS);
         },
         "L", 2.5, 2, 0, {1.0}},
        // min x^2 + y^2 s.t. |x - y| = 2: 2 at (1, -1) or (-1, 1): a 0-1 form.
        {"absolute value in an equation", 1,
         [](Code& c) {
             c.row().var(0).num(2).op(KSOP_POWER).var(1).num(2).op(KSOP_POWER).op(KSOP_PLUS);
             c.row().var(0).var(1).op(KSOP_MINUS).op(KSOP_ABS).num(2).op(KSOP_MINUS);
         },
         "E", 2.0, 0, 1, {0.0}},
        // min ||x| - 2| + 0.1 (x - 1)^2: 0.1 at x = 2; the inner term is
        // on its convex side in one row of the outer epigraph, not in the other.
        {"a term inside another", 1,
         [](Code& c) {
             c.row().var(0).op(KSOP_ABS).num(2).op(KSOP_MINUS).op(KSOP_ABS);
             c.num(0.1).var(0).num(1).op(KSOP_MINUS).num(2).op(KSOP_POWER).op(KSOP_MULTIPLY).op(KSOP_PLUS);
         },
         "", 0.1, 2, 1, {}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        ResetModel();
        ASSERT_EQ(KSsetModelIntParameter(model_, korva::kParamLinearization, 0), KSERR_NONE);
        Code c;
        k.code(c);
        ASSERT_EQ(load(c, 2, k.rows, k.sense, {'C', 'C'}, {-3, -3}, {3, 3}), KSERR_NONE);
        EXPECT_EQ(info(korva::item::EPIGRAPHS), k.epigraphs);
        EXPECT_EQ(integers(), k.integers);
        const int n = columns();
        std::vector<double> x(n), slacks(k.slacks.size() + n + 8);
        double objective = 0.0;
        int status = -1;
        if (k.integers > 0) {
            ASSERT_EQ(KSsolveMIP(model_, &status), KSERR_NONE);
            ASSERT_EQ(KSgetMIPSolution(model_, &objective, x.data()), KSERR_NONE);
            ASSERT_EQ(KSgetMIPSlacks(model_, slacks.data()), KSERR_NONE);
        } else {
            ASSERT_EQ(KSoptimize(model_, 0, &status), KSERR_NONE);
            ASSERT_EQ(KSgetPrimalSolution(model_, x.data()), KSERR_NONE);
            ASSERT_EQ(KSgetSlacks(model_, slacks.data()), KSERR_NONE);
            double value = 0.0;
            ASSERT_EQ(KSgetInfo(model_, korva::item::LP_OBJECTIVE, &value), KSERR_NONE);
            objective = value;
        }
        EXPECT_TRUE(status == KS_STATUS_OPTIMAL || status == KS_STATUS_LOCAL_OPTIMAL) << status;
        EXPECT_NEAR(objective, k.optimum, 1e-5);
        for (size_t i = 0; i < k.slacks.size(); ++i) EXPECT_NEAR(slacks[i], k.slacks[i], 1e-5) << "row " << i;
    }
}

TEST_F(Nonsmooth, WithoutLinearizationTheModelIsLoadedAsItStands) {
    for (int degree : {-1, korva::kLinearizeNone}) {
        SCOPED_TRACE(degree);
        ResetModel();
        if (degree >= 0) {
            ASSERT_EQ(KSsetModelIntParameter(model_, korva::kParamLinearization, degree), KSERR_NONE);
        }
        Code c;
        c.row().var(0).num(2).op(KSOP_POWER).var(1).num(2).op(KSOP_MINUS).op(KSOP_ABS).op(KSOP_PLUS);
        ASSERT_EQ(load(c, 2, "", 1, {'C', 'C'}, {-3, -3}, {3, 3}), KSERR_NONE);
        EXPECT_EQ(columns(), 2);
        EXPECT_EQ(info(korva::item::EPIGRAPHS), 0);
    }
}

}  // namespace
