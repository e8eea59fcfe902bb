// Models loaded as instruction code: the opcode table, the evaluator and its
// exact gradients, the split into linear, quadratic and nonlinear parts, the
// read-back, and where each kind of model is solved (CLP, CBC, the QP
// simplex or Ipopt).
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "instruction_code_support.h"
#include "platform/korva/korva_instruction.h"
#include "platform/korva/korva_model_store.h"
#include "platform/korva/scalar_opcodes.h"

namespace {

using lp_test::KorvaModel;

// ---- The opcode table ---------------------------------------------------------------------------

TEST(ScalarOpcodes, TableHas183CodesFromTheDataFile) {
    EXPECT_EQ(KSOP_COUNT, 183);
    EXPECT_EQ(KSOP_LAST - KSOP_FIRST + 1, KSOP_COUNT);
    EXPECT_EQ(sizeof(SCALAR_OPCODE_NAMES), static_cast<size_t>(183 * 16 + 1));
    EXPECT_EQ(sizeof(SCALAR_OPCODE_INFO) / sizeof(SCALAR_OPCODE_INFO[0]), 183u);
    const auto data =
        (std::filesystem::path(PRAXO_TEST_DATA) / "../../../../platform/korva/data/scalar_opcodes.tsv").lexically_normal();
    std::ifstream in(data);
    ASSERT_TRUE(in) << data;
    int rows = 0;
    std::string line;
    while (std::getline(in, line))
        if (!line.empty() && line[0] != '#' && line.rfind("code\t", 0) != 0) ++rows;
    EXPECT_EQ(rows, 183);
}

TEST(ScalarOpcodes, NamesAndCodesTheEngineWrites) {
    auto name = [](int code) {
        std::string n(SCALAR_OPCODE_NAMES + (code - KSOP_FIRST) * KSOP_NAME_WIDTH, KSOP_NAME_WIDTH);
        return n.substr(0, n.find_last_not_of(' ') + 1);
    };
    EXPECT_EQ(name(1000), "NOOP");
    EXPECT_EQ(name(KSOP_PUSHNUM), "PUSHNUM");
    EXPECT_EQ(KSOP_PUSHNUM, 1062);
    EXPECT_EQ(KSOP_PUSHVAR, 1063);
    EXPECT_EQ(KSOP_MARKER, 1070);
    EXPECT_EQ(name(KSOP_MARKER), "USER");  // the marker word shares the name of 1054
    EXPECT_EQ(name(1074), "PUSHNUM");
    EXPECT_EQ(name(1182), "EP_SIGNPOWER");
    EXPECT_EQ(KSOP_EP_POSD, 1174);
    EXPECT_TRUE(SCALAR_OPCODE_INFO[KSOP_PCX - KSOP_FIRST].written);
    EXPECT_FALSE(SCALAR_OPCODE_INFO[1074 - KSOP_FIRST].written);
    EXPECT_EQ(SCALAR_OPCODE_INFO[KSOP_MAX - KSOP_FIRST].arguments, KSOP_ARGS_FROM_COUNT);
}

// ---- Gradients of every opcode against finite differences -----------------------------------------

struct OpcodeCase {
    int opcode;
    std::vector<double> args;
    int checked = -1;  // the leading arguments checked; -1: all
};

// A point inside the domain of each opcode that has a derivative there.
const std::vector<OpcodeCase>& opcode_cases() {
    static const std::vector<OpcodeCase> cases = {
        {KSOP_PLUS, {1.5, -2.0}}, {KSOP_MINUS, {1.5, -2.0}}, {KSOP_MULTIPLY, {1.5, -2.0}},
        {KSOP_DIVIDE, {1.5, -2.0}}, {KSOP_POWER, {1.7, 2.3}}, {KSOP_POWER, {-1.5, 3.0}, 1},  // a negative base needs a whole exponent
        {KSOP_NEGATE, {0.7}}, {KSOP_ABS, {-0.7}}, {KSOP_SQRT, {2.5}}, {KSOP_LOG10, {2.5}}, {KSOP_LN, {2.5}},
        {KSOP_PI, {}}, {KSOP_SIN, {0.4}}, {KSOP_COS, {0.4}}, {KSOP_TAN, {0.4}}, {KSOP_ATAN2, {0.6, -1.3}},
        {KSOP_ATAN, {0.4}}, {KSOP_ASIN, {0.4}}, {KSOP_ACOS, {0.4}}, {KSOP_EXP, {0.4}}, {KSOP_MOD, {7.3, 2.1}},
        {KSOP_IF, {1.0, 2.0, 3.0}}, {KSOP_IF, {0.0, 2.0, 3.0}}, {KSOP_PSN, {0.3}}, {KSOP_PSL, {0.3}},
        {KSOP_LGM, {2.7}}, {KSOP_FPA, {0.05, 10.0}}, {KSOP_FPL, {0.05, 10.0}}, {KSOP_PTD, {5.0, 0.7}},
        {KSOP_PCX, {4.0, 2.5}}, {KSOP_WRAP, {7.5, 3.0}}, {KSOP_PFD, {4.0, 6.0, 1.3}}, {KSOP_NORMSDENS, {0.3}},
        {KSOP_NORMINV, {0.3, 10.0, 2.0}}, {KSOP_TRIAINV, {0.3, 1.0, 2.0, 4.0}}, {KSOP_EXPOINV, {0.3, 2.0}},
        {KSOP_UNIFINV, {0.3, 1.0, 4.0}}, {KSOP_SQR, {-1.3}}, {KSOP_SINH, {0.4}}, {KSOP_COSH, {0.4}},
        {KSOP_TANH, {0.4}}, {KSOP_ASINH, {0.4}}, {KSOP_ACOSH, {1.4}}, {KSOP_ATANH, {0.4}},
        {KSOP_LOGB, {8.0, 2.5}}, {KSOP_NORMSINV, {0.3}}, {KSOP_EP_LMTD, {3.0, 1.5}}, {KSOP_EP_RLMTD, {3.0, 1.5}},
        {KSOP_EP_SIGNPOWER, {-1.7, 2.3}}, {KSOP_EP_SIGNPOWER, {1.7, 2.3}}, {KSOP_PPS, {3.0, 2.5}},
        {KSOP_PPL, {3.0, 2.5}}, {KSOP_PEL, {5.0, 3.5}}, {KSOP_PEB, {2.0, 2.5}},
        // Continuous distributions: parameters, then the point (or the probability).
        {KSOP_EP_BTDENS, {2.0, 3.0, 0.4}}, {KSOP_EP_PBT, {2.0, 3.0, 0.4}}, {KSOP_EP_PBTINV, {2.0, 3.0, 0.4}},
        {KSOP_EP_CCDENS, {1.0, 2.0, 0.5}}, {KSOP_EP_PCC, {1.0, 2.0, 0.5}}, {KSOP_EP_PCCINV, {1.0, 2.0, 0.4}},
        {KSOP_EP_CXDENS, {4.0, 2.5}}, {KSOP_EP_PCXINV, {4.0, 0.4}}, {KSOP_EP_EXPDENS, {2.0, 0.7}},
        {KSOP_EP_EXPN, {2.0, 0.7}}, {KSOP_EP_EXPNINV, {2.0, 0.4}}, {KSOP_EP_FDENS, {4.0, 6.0, 1.3}},
        {KSOP_EP_PFDINV, {4.0, 6.0, 0.4}}, {KSOP_EP_GADENS, {2.0, 3.0, 2.5}}, {KSOP_EP_PGA, {2.0, 3.0, 2.5}},
        {KSOP_EP_PGAINV, {2.0, 3.0, 0.4}}, {KSOP_EP_GUDENS, {1.0, 2.0, 0.5}}, {KSOP_EP_PGU, {1.0, 2.0, 0.5}},
        {KSOP_EP_PGUINV, {1.0, 2.0, 0.4}}, {KSOP_EP_LADENS, {1.0, 2.0, 0.5}}, {KSOP_EP_PLA, {1.0, 2.0, 0.5}},
        {KSOP_EP_PLAINV, {1.0, 2.0, 0.4}}, {KSOP_EP_LGTDENS, {1.0, 2.0, 0.5}}, {KSOP_EP_LGT, {1.0, 2.0, 0.5}},
        {KSOP_EP_LGTINV, {1.0, 2.0, 0.4}}, {KSOP_EP_LGNMDENS, {0.5, 0.8, 1.5}}, {KSOP_EP_LGNM, {0.5, 0.8, 1.5}},
        {KSOP_EP_LGNMINV, {0.5, 0.8, 0.4}}, {KSOP_EP_NRMDENS, {1.0, 2.0, 0.5}}, {KSOP_EP_NRM, {1.0, 2.0, 0.5}},
        {KSOP_EP_NRMINV, {1.0, 2.0, 0.4}}, {KSOP_EP_PTDENS, {1.0, 3.0, 1.5}}, {KSOP_EP_PPT, {1.0, 3.0, 1.5}},
        {KSOP_EP_PPTINV, {1.0, 3.0, 0.4}}, {KSOP_EP_TDENS, {5.0, 0.7}}, {KSOP_EP_PTDINV, {5.0, 0.4}},
        {KSOP_EP_TRIADENS, {1.0, 4.0, 2.0, 2.5}}, {KSOP_EP_TRIAN, {1.0, 4.0, 2.0, 2.5}},
        {KSOP_EP_TRIANINV, {1.0, 4.0, 2.0, 0.4}}, {KSOP_EP_UNIFDENS, {1.0, 4.0, 2.5}}, {KSOP_EP_UNIFM, {1.0, 4.0, 2.5}},
        {KSOP_EP_UNIFMINV, {1.0, 4.0, 0.4}}, {KSOP_EP_WBDENS, {2.0, 3.0, 1.5}}, {KSOP_EP_PWB, {2.0, 3.0, 1.5}},
        {KSOP_EP_PWBINV, {2.0, 3.0, 0.4}},
    };
    return cases;
}

TEST(OpcodeGradients, EveryDifferentiableOpcodeMatchesFiniteDifferences) {
    for (const auto& c : opcode_cases()) {
        SCOPED_TRACE(testing::Message() << "opcode " << c.opcode);
        const int n = static_cast<int>(c.args.size());
        double value = 0.0;
        std::vector<double> partials(n + 1, -99.0);
        ASSERT_EQ(korva::apply_opcode(c.opcode, c.args.data(), n, value, partials.data(), nullptr), KSERR_NONE);
        for (int k = 0; k < (c.checked >= 0 ? c.checked : n); ++k) {
            std::vector<double> x = c.args;
            const double h = 1e-5 * std::max(1.0, std::fabs(x[k]));
            double up = 0.0, down = 0.0;
            x[k] = c.args[k] + h;
            ASSERT_EQ(korva::apply_opcode(c.opcode, x.data(), n, up, nullptr, nullptr), KSERR_NONE);
            x[k] = c.args[k] - h;
            ASSERT_EQ(korva::apply_opcode(c.opcode, x.data(), n, down, nullptr, nullptr), KSERR_NONE);
            const double expected = (up - down) / (2 * h);
            EXPECT_NEAR(partials[k], expected, 1e-5 * std::max(1.0, std::fabs(expected))) << "argument " << k;
        }
    }
}

TEST(OpcodeGradients, FlatOpcodesHaveZeroPartials) {
    const std::vector<OpcodeCase> flat = {
        {KSOP_EQUAL, {1, 2}}, {KSOP_NOTEQUAL, {1, 2}}, {KSOP_LTOREQ, {1, 2}}, {KSOP_GTOREQ, {1, 2}},
        {KSOP_LTHAN, {1, 2}}, {KSOP_GTHAN, {1, 2}}, {KSOP_AND, {1, 0}}, {KSOP_OR, {1, 0}}, {KSOP_NOT, {0.0}},
        {KSOP_SIGN, {-2.5}}, {KSOP_FLOOR, {-2.5}}, {KSOP_INT, {-2.5}}, {KSOP_EP_ROUND, {2.675, 2}},
        {KSOP_EP_ROUNDUP, {2.671, 2}}, {KSOP_EP_ROUNDDOWN, {2.679, 2}}};
    const double values[] = {0, 1, 1, 0, 1, 0, 0, 1, 1, -1, -2, -3, 2.68, 2.68, 2.67};
    for (size_t i = 0; i < flat.size(); ++i) {
        double v = 0.0, d[2] = {9, 9};
        ASSERT_EQ(korva::apply_opcode(flat[i].opcode, flat[i].args.data(), static_cast<int>(flat[i].args.size()), v, d,
                                      nullptr),
                  KSERR_NONE);
        EXPECT_NEAR(v, values[i], 1e-12) << flat[i].opcode;
        for (size_t k = 0; k < flat[i].args.size(); ++k) EXPECT_EQ(d[k], 0.0);
    }
}

TEST(OpcodeGradients, PoissonCumulativeAndLoss) {
    double v = 0.0;
    const double between[] = {3.0, 2.5}, at_zero[] = {0.5, 0.0};
    ASSERT_EQ(korva::apply_opcode(KSOP_PPS, between, 2, v, nullptr, nullptr), KSERR_NONE);
    EXPECT_NEAR(v, 0.53521098500, 1e-10);  // halfway between the values at 2 and 3
    ASSERT_EQ(korva::apply_opcode(KSOP_PPL, between, 2, v, nullptr, nullptr), KSERR_NONE);
    EXPECT_NEAR(v, 0.96053038244, 1e-10);
    ASSERT_EQ(korva::apply_opcode(KSOP_PPS, at_zero, 2, v, nullptr, nullptr), KSERR_NONE);
    EXPECT_NEAR(v, std::exp(-0.5), 1e-12);
    ASSERT_EQ(korva::apply_opcode(KSOP_PPL, at_zero, 2, v, nullptr, nullptr), KSERR_NONE);
    EXPECT_NEAR(v, 0.5, 1e-12);
}

TEST(OpcodeGradients, QueueingFunctionsAndRandomNumbers) {
    struct Case {
        int opcode;
        std::vector<double> args;
        double expected;
    };
    const Case cases[] = {
        {KSOP_PEL, {5, 3}, 0.52966101695},  {KSOP_PEL, {5, 3.5}, 0.46400195526}, {KSOP_PEL, {5, 8}, 0.07004785221},
        {KSOP_PEL, {10, 10}, 0.21458234311}, {KSOP_PEL, {3, 0}, 1.0},             {KSOP_PEL, {0, 4}, 0.0},
        {KSOP_PEL, {1, 50}, 0.0},            {KSOP_PEB, {2, 3}, 0.44444444444},   {KSOP_PEB, {9, 10}, 0.66873152411},
        {KSOP_PEB, {2, 2.5}, 0.69230769231}, {KSOP_PEB, {3, 3}, 1.0},             {KSOP_PEB, {0, 4}, 0.0},
        {KSOP_PEB, {0, 0.5}, 0.5},           {KSOP_PFS, {2, 2, 10}, 2.4037215301}, {KSOP_PFS, {30, 10, 40}, 26.666711663},
        {KSOP_PFS, {5, 3, 20}, 8.2194587905}, {KSOP_PFS, {5, 4, 20}, 5.6864487185},
    };
    for (const auto& c : cases) {
        double v = -1.0;
        ASSERT_EQ(korva::apply_opcode(c.opcode, c.args.data(), static_cast<int>(c.args.size()), v, nullptr, nullptr),
                  KSERR_NONE);
        EXPECT_NEAR(v, c.expected, 1e-9) << c.opcode << " " << c.args[0] << " " << c.args[1];
    }
    const double bad[] = {-1, 2};
    double ignored = 0.0;
    EXPECT_EQ(korva::apply_opcode(KSOP_PEL, bad, 2, ignored, nullptr, nullptr), KSERR_NUMERIC_ERROR);
    // A random number depends on its seed alone and has no slope.
    const double seed[] = {0.25}, same_fraction[] = {7.25};
    double r1 = 0.0, r2 = 0.0, d = 9.0;
    ASSERT_EQ(korva::apply_opcode(KSOP_RAND, seed, 1, r1, &d, nullptr), KSERR_NONE);
    ASSERT_EQ(korva::apply_opcode(KSOP_RAND, same_fraction, 1, r2, nullptr, nullptr), KSERR_NONE);
    EXPECT_GT(r1, 0.0);
    EXPECT_LT(r1, 1.0);
    EXPECT_EQ(r1, r2);
    EXPECT_EQ(d, 0.0);
}

TEST(OpcodeGradients, DomainErrorsAndUnsupportedCodes) {
    double v = 0.0, d[3];
    const double negative[] = {-1.0}, zero_pair[] = {1.0, 0.0};
    EXPECT_EQ(korva::apply_opcode(KSOP_LN, negative, 1, v, d, nullptr), KSERR_NUMERIC_ERROR);
    EXPECT_EQ(korva::apply_opcode(KSOP_SQRT, negative, 1, v, nullptr, nullptr), KSERR_NUMERIC_ERROR);
    EXPECT_EQ(korva::apply_opcode(KSOP_DIVIDE, zero_pair, 2, v, d, nullptr), KSERR_NUMERIC_ERROR);
    EXPECT_EQ(korva::apply_opcode(KSOP_PUSHRNDV, zero_pair, 0, v, d, nullptr), KSERR_NOT_AVAILABLE);
    EXPECT_EQ(korva::apply_opcode(KSOP_USER, negative, 1, v, d, nullptr), KSERR_NOT_AVAILABLE);
    const double three[] = {5.0, 1.0, 7.0};
    ASSERT_EQ(korva::apply_opcode(KSOP_MAX, three, 3, v, d, nullptr), KSERR_NONE);
    EXPECT_EQ(v, 7.0);
    EXPECT_EQ(d[2], 1.0);
    EXPECT_EQ(d[0], 0.0);
}

// ---- Programs -----------------------------------------------------------------------------------

using korva_test::Code;

TEST(Expression, AnEmptyExpressionIsZeroWithAZeroGradient) {
    korva::Expression e;  // an objective the model does not have
    e.columns = {0, 1};
    const double x[2] = {3.0, 4.0};
    double value = 7.0;
    ASSERT_EQ(e.evaluate(x, value, nullptr), 0);
    EXPECT_EQ(value, 0.0);
    std::vector<double> g{5.0};
    value = 7.0;
    ASSERT_EQ(e.gradient(x, value, g, nullptr), 0);
    EXPECT_EQ(value, 0.0);
    EXPECT_EQ(g, (std::vector<double>{0.0, 0.0}));
}

TEST(Expression, AnEmptyExpressionHasAZeroHessian) {
    korva::Expression e;
    e.columns = {0, 1};
    const double x[2] = {3.0, 4.0};
    std::vector<double> h{5.0};
    ASSERT_EQ(e.hessian(x, {0, 1}, h, nullptr), 0);
    EXPECT_EQ(h, (std::vector<double>(4, 0.0)));
}

TEST(Expression, ReverseSweepGradientMatchesFiniteDifferences) {
    // f = sin(x0 * x1) + exp(x2) / (1 + x0^2) - ln(x1) * x2
    Code c;
    c.row().var(0).var(1).op(KSOP_MULTIPLY).op(KSOP_SIN);
    c.var(2).op(KSOP_EXP).num(1).var(0).num(2).op(KSOP_POWER).op(KSOP_PLUS).op(KSOP_DIVIDE).op(KSOP_PLUS);
    c.var(1).op(KSOP_LN).var(2).op(KSOP_MULTIPLY).op(KSOP_MINUS);
    korva::Expression e;
    ASSERT_EQ(korva::compile_expression(c.words_.data(), c.length(0), c.constants_, 3, e), KSERR_NONE);
    EXPECT_EQ(e.columns, (std::vector<int>{0, 1, 2}));
    const double x[] = {0.7, 1.3, -0.4};
    double value = 0.0;
    std::vector<double> g;
    ASSERT_EQ(e.gradient(x, value, g, nullptr), KSERR_NONE);
    EXPECT_NEAR(value, std::sin(0.91) + std::exp(-0.4) / 1.49 + std::log(1.3) * 0.4, 1e-12);
    for (int k = 0; k < 3; ++k) {
        double up[3] = {x[0], x[1], x[2]}, down[3] = {x[0], x[1], x[2]};
        up[k] += 1e-6;
        down[k] -= 1e-6;
        double fu = 0.0, fd = 0.0;
        ASSERT_EQ(e.evaluate(up, fu, nullptr), KSERR_NONE);
        ASSERT_EQ(e.evaluate(down, fd, nullptr), KSERR_NONE);
        EXPECT_NEAR(g[k], (fu - fd) / 2e-6, 1e-7);
    }
}

TEST(Expression, ForwardOverReverseHessianMatchesDifferencesOfTheGradient) {
    // f = sin(x0 * x1) + exp(x2) / (1 + x0^2) - ln(x1) * x2 + sqrt(x1) * atan(x2)
    Code c;
    c.row().var(0).var(1).op(KSOP_MULTIPLY).op(KSOP_SIN);
    c.var(2).op(KSOP_EXP).num(1).var(0).num(2).op(KSOP_POWER).op(KSOP_PLUS).op(KSOP_DIVIDE).op(KSOP_PLUS);
    c.var(1).op(KSOP_LN).var(2).op(KSOP_MULTIPLY).op(KSOP_MINUS);
    c.var(1).op(KSOP_SQRT).var(2).op(KSOP_ATAN).op(KSOP_MULTIPLY).op(KSOP_PLUS);
    korva::Expression e;
    ASSERT_EQ(korva::compile_expression(c.words_.data(), c.length(0), c.constants_, 3, e), KSERR_NONE);
    const double x[] = {0.7, 1.3, -0.4};
    std::vector<double> h;
    ASSERT_EQ(e.hessian(x, {0, 1, 2}, h, nullptr), KSERR_NONE);
    for (int j = 0; j < 3; ++j) {
        double up[3] = {x[0], x[1], x[2]}, down[3] = {x[0], x[1], x[2]};
        up[j] += 1e-6;
        down[j] -= 1e-6;
        double v = 0.0;
        std::vector<double> gu, gd;
        ASSERT_EQ(e.gradient(up, v, gu, nullptr), KSERR_NONE);
        ASSERT_EQ(e.gradient(down, v, gd, nullptr), KSERR_NONE);
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(h[i * 3 + j], (gu[i] - gd[i]) / 2e-6, 1e-6) << i << "," << j;
    }
    // Over a subset of the columns: the same entries.
    std::vector<double> sub;
    ASSERT_EQ(e.hessian(x, {0, 2}, sub, nullptr), KSERR_NONE);
    EXPECT_NEAR(sub[1], h[2], 1e-12);
    EXPECT_NEAR(sub[3], h[8], 1e-12);
}

TEST(OpcodeGradients, SecondPartialsMatchDifferencesOfTheFirst) {
    for (const auto& c : opcode_cases()) {
        SCOPED_TRACE(testing::Message() << "opcode " << c.opcode);
        const int n = static_cast<int>(c.args.size()), checked = c.checked >= 0 ? c.checked : n;
        if (n == 0) continue;
        std::vector<double> second(n * n), up(n), down(n);
        ASSERT_EQ(korva::apply_opcode_second(c.opcode, c.args.data(), n, second.data(), nullptr), KSERR_NONE);
        for (int k = 0; k < checked; ++k) {
            std::vector<double> x = c.args;
            const double h = 1e-4 * std::max(1.0, std::fabs(x[k]));
            double v = 0.0;
            x[k] = c.args[k] + h;
            ASSERT_EQ(korva::apply_opcode(c.opcode, x.data(), n, v, up.data(), nullptr), KSERR_NONE);
            x[k] = c.args[k] - h;
            ASSERT_EQ(korva::apply_opcode(c.opcode, x.data(), n, v, down.data(), nullptr), KSERR_NONE);
            for (int l = 0; l < checked; ++l) {
                const double expected = (up[l] - down[l]) / (2 * h);
                EXPECT_NEAR(second[k * n + l], expected, 1e-3 * std::max(1.0, std::fabs(expected))) << k << "," << l;
            }
        }
    }
}

TEST(Expression, CompileErrors) {
    korva::Expression e;
    const std::vector<double> constants = {1.0};
    const int bad_variable[] = {KSOP_PUSHVAR, 5};
    EXPECT_EQ(korva::compile_expression(bad_variable, 2, constants, 2, e), KSERR_INDEX_OUT_OF_RANGE);
    const int bad_constant[] = {KSOP_PUSHNUM, 1};
    EXPECT_EQ(korva::compile_expression(bad_constant, 2, constants, 2, e), KSERR_INDEX_OUT_OF_RANGE);
    const int short_stack[] = {KSOP_PUSHVAR, 0, KSOP_PLUS};
    EXPECT_EQ(korva::compile_expression(short_stack, 3, constants, 2, e), KSERR_INDEX_OUT_OF_RANGE);
    const int two_left[] = {KSOP_PUSHVAR, 0, KSOP_PUSHVAR, 1};
    EXPECT_EQ(korva::compile_expression(two_left, 4, constants, 2, e), KSERR_INDEX_OUT_OF_RANGE);
    const int not_opcode[] = {KSOP_PUSHVAR, 0, 999};
    EXPECT_EQ(korva::compile_expression(not_opcode, 3, constants, 2, e), KSERR_INVALID_ARGUMENT);
    const int random_variable[] = {KSOP_PUSHRNDV, 0};
    EXPECT_EQ(korva::compile_expression(random_variable, 2, constants, 2, e), KSERR_NOT_AVAILABLE);
    // Markers of every kind are skipped; code 0 carries two more words.
    const int markers[] = {KSOP_MARKER, KSOP_MARK_ROW, KSOP_PUSHVAR, 0, KSOP_MARKER, 0, 7, 8, KSOP_PUSHVAR, 1,
                           KSOP_POWER, KSOP_MARKER, KSOP_MARK_POWER_FUNCTION};
    EXPECT_EQ(korva::compile_expression(markers, 13, constants, 2, e), KSERR_NONE);
}

TEST(Expression, TermsThatCancelExactlyFoldToZero) {
    // Each row's words, the columns its tape keeps, and its value at
    // x = (0.5, 1.5).
    struct Case {
        const char* what;
        std::function<void(Code&)> write;
        std::vector<int> columns;
        double value;
    };
    const std::vector<Case> cases = {
        // e^x0 - e^x0: nothing left (at x0 = 1e10 each term overflows).
        {"exp minus itself", [](Code& c) { c.row().var(0).op(KSOP_EXP).var(0).op(KSOP_EXP).op(KSOP_MINUS); }, {}, 0.0},
        // x1 + e^x0 - e^x0: x1 is left.
        {"in a longer sum",
         [](Code& c) { c.row().var(1).var(0).op(KSOP_EXP).op(KSOP_PLUS).var(0).op(KSOP_EXP).op(KSOP_MINUS); }, {1}, 1.5},
        // x1 * sin(x0) - x1 * sin(x0) + x0^2: x0 is left.
        {"products and a whole power",
         [](Code& c) {
             c.row().var(1).var(0).op(KSOP_SIN).op(KSOP_MULTIPLY).var(1).var(0).op(KSOP_SIN).op(KSOP_MULTIPLY);
             c.op(KSOP_MINUS).var(0).num(2).op(KSOP_POWER).op(KSOP_PLUS);
         },
         {0},
         0.25},
        // ln(x0) - ln(x0) keeps its domain (x0 > 0): not folded.
        {"a logarithm", [](Code& c) { c.row().var(0).op(KSOP_LN).var(0).op(KSOP_LN).op(KSOP_MINUS); }, {0}, 0.0},
        // e^x0 + e^x0: the same sign, nothing cancels.
        {"the same sign", [](Code& c) { c.row().var(0).op(KSOP_EXP).var(0).op(KSOP_EXP).op(KSOP_PLUS); }, {0},
         2.0 * std::exp(0.5)},
        // e^x0 - e^x1: different terms.
        {"different terms", [](Code& c) { c.row().var(0).op(KSOP_EXP).var(1).op(KSOP_EXP).op(KSOP_MINUS); }, {0, 1},
         std::exp(0.5) - std::exp(1.5)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        Code c;
        k.write(c);
        korva::Expression e;
        ASSERT_EQ(korva::compile_expression(c.words_.data(), c.length(0), c.constants_, 2, e), KSERR_NONE);
        EXPECT_EQ(e.columns, k.columns);
        const double x[] = {0.5, 1.5};
        double value = 0.0;
        ASSERT_EQ(e.evaluate(x, value, nullptr), KSERR_NONE);
        EXPECT_NEAR(value, k.value, 1e-12);
    }
    // At a point where the terms overflow, the folded row still has its value.
    Code c;
    c.row().var(1).var(0).op(KSOP_EXP).op(KSOP_PLUS).var(0).op(KSOP_EXP).op(KSOP_MINUS);
    korva::Expression e;
    ASSERT_EQ(korva::compile_expression(c.words_.data(), c.length(0), c.constants_, 2, e), KSERR_NONE);
    const double far[] = {1e10, 2.0};
    double value = 0.0;
    ASSERT_EQ(e.evaluate(far, value, nullptr), KSERR_NONE);
    EXPECT_EQ(value, 2.0);
}

TEST(Expression, SplitsRowsIntoLinearQuadraticAndNonlinearParts) {
    auto analyse = [](Code& c, int columns) {
        korva::Expression e;
        EXPECT_EQ(korva::compile_expression(c.words_.data(), c.length(0), c.constants_, columns, e), KSERR_NONE);
        return korva::analyse_expression(e, nullptr);
    };
    Code linear;  // 3*x0 - (x1 - 4) / 2
    linear.row().num(3).var(0).op(KSOP_MULTIPLY).var(1).num(4).op(KSOP_MINUS).num(2).op(KSOP_DIVIDE).op(KSOP_MINUS);
    auto r = analyse(linear, 2);
    EXPECT_EQ(r.kind, korva::RowAnalysis::Linear);
    EXPECT_DOUBLE_EQ(r.constant, 2.0);
    EXPECT_DOUBLE_EQ(r.linear[0], 3.0);
    EXPECT_DOUBLE_EQ(r.linear[1], -0.5);

    Code quadratic;  // (x0 - 1)^2 + x0 * x1
    quadratic.row().var(0).num(1).op(KSOP_MINUS).num(2).op(KSOP_POWER).var(0).var(1).op(KSOP_MULTIPLY).op(KSOP_PLUS);
    r = analyse(quadratic, 2);
    EXPECT_EQ(r.kind, korva::RowAnalysis::Quadratic);
    EXPECT_DOUBLE_EQ(r.constant, 1.0);
    EXPECT_DOUBLE_EQ(r.linear[0], -2.0);
    EXPECT_DOUBLE_EQ((r.quadratic[{0, 0}]), 1.0);
    EXPECT_DOUBLE_EQ((r.quadratic[{0, 1}]), 1.0);

    Code nonlinear;  // 5 + 2*x0 + exp(x1) - 3*x2
    nonlinear.row().num(5).num(2).var(0).op(KSOP_MULTIPLY).op(KSOP_PLUS).var(1).op(KSOP_EXP).op(KSOP_PLUS);
    nonlinear.num(3).var(2).op(KSOP_MULTIPLY).op(KSOP_MINUS);
    r = analyse(nonlinear, 3);
    EXPECT_EQ(r.kind, korva::RowAnalysis::Nonlinear);
    EXPECT_DOUBLE_EQ(r.constant, 5.0);
    EXPECT_DOUBLE_EQ(r.linear[0], 2.0);
    EXPECT_DOUBLE_EQ(r.linear[2], -3.0);
    EXPECT_EQ(r.linear.count(1), 0u);
    EXPECT_EQ(r.nonlinear_columns, (std::vector<int>{1}));
}

// Rows for the linear readers, each with what it shows and whether it is linear.
struct RowCase {
    const char* what;
    Code code;
    bool linear;
};
struct RowCases : std::vector<RowCase> {
    // A new case's row, to be written before the next case is added.
    Code& add(const char* what, bool linear) {
        push_back({what, Code{}, linear});
        return back().code.row();
    }
};

// The one-pass reader of linear rows gives, bit for bit, the constant and the
// coefficients the tape and its split give; every other row it leaves to them.
TEST(Expression, LinearRowsReadInOnePassMatchTheSplit) {
    RowCases cases;
    auto add = [&](const char* what, bool linear) -> Code& { return cases.add(what, linear); };
    add("scaled, divided, negated", true).num(3).var(0).op(KSOP_MULTIPLY).var(1).num(4).op(KSOP_MINUS).num(7)
        .op(KSOP_DIVIDE).op(KSOP_MINUS).op(KSOP_NEGATE);
    add("a column met twice, in both orders", true).var(2).num(0.1).op(KSOP_MULTIPLY).num(0.2).var(0)
        .op(KSOP_MULTIPLY).op(KSOP_PLUS).var(2).num(0.7).op(KSOP_MULTIPLY).op(KSOP_MINUS).var(0).op(KSOP_PLUS);
    add("terms that cancel", true).var(0).var(1).op(KSOP_PLUS).var(0).op(KSOP_MINUS);
    add("a folded constant subtree", true).num(2).op(KSOP_SQRT).num(3).op(KSOP_EXP).op(KSOP_MULTIPLY).var(1)
        .op(KSOP_MULTIPLY).num(1).op(KSOP_LN).op(KSOP_MINUS);
    add("a negative zero constant", true).num(-0.0).var(0).op(KSOP_PLUS);
    add("power one", true).var(0).num(1).op(KSOP_POWER).num(5).op(KSOP_PLUS);
    add("constants only", true).num(2).num(3).op(KSOP_MULTIPLY);
    add("numbers beyond 1e307, folded and scaled", true).num(1e307).num(10).op(KSOP_MULTIPLY).var(0)
        .op(KSOP_MULTIPLY).var(1).num(-10).op(KSOP_MULTIPLY).num(1e307).op(KSOP_MULTIPLY).op(KSOP_PLUS).num(1e307)
        .num(-10).op(KSOP_MULTIPLY).op(KSOP_PLUS);
    add("a coefficient that overflows", false).var(0).num(1e307).op(KSOP_MULTIPLY).num(1e307).op(KSOP_MULTIPLY);
    add("quadratic", false).var(0).var(1).op(KSOP_MULTIPLY);
    add("square", false).var(0).num(2).op(KSOP_POWER);
    add("nonlinear", false).var(0).op(KSOP_EXP).var(1).op(KSOP_PLUS);
    add("division by a column", false).num(1).var(0).op(KSOP_DIVIDE);
    add("division by zero", false).var(0).num(0).op(KSOP_DIVIDE);
    add("a constant outside its function's domain", false).num(-1).op(KSOP_LN).var(0).op(KSOP_PLUS);
    add("a column out of range", false).var(5);
    add("two values left", false).var(0).var(1);
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::pair<int, double>> terms;
        double constant = 0.0;
        const bool read = korva::read_linear_row(c.code.words_.data(), c.code.length(0), c.code.constants_, 3,
                                                 terms, constant);
        EXPECT_EQ(read, c.linear);
        if (!read) continue;
        korva::Expression e;
        ASSERT_EQ(korva::compile_expression(c.code.words_.data(), c.code.length(0), c.code.constants_, 3, e),
                  KSERR_NONE);
        const auto r = korva::analyse_expression(e, nullptr);
        EXPECT_EQ(r.kind, korva::RowAnalysis::Linear);
        EXPECT_EQ(std::signbit(constant), std::signbit(r.constant));
        EXPECT_EQ(constant, r.constant);
        EXPECT_EQ(terms, (std::vector<std::pair<int, double>>(r.linear.begin(), r.linear.end())));
    }
}

// A long row read in stretches on several threads gives what one pass gives,
// to the bit: the terms in their order, the constant summed in the same
// order (1e16 + 1 + 1 is 1e16, 1e16 + (1 + 1) is not). Rows whose
// stretches cannot be read apart (the whole sum negated or scaled, a first
// stretch that is only a constant) are read in one pass; rows that are not
// linear are refused as one pass refuses them.
TEST(Expression, LongLinearRowsReadInStretchesMatchOnePass) {
    RowCases cases;
    auto add = [&](const char* what, bool linear) -> Code& { return cases.add(what, linear); };
    // A sum of 400 terms over 7 columns (each column met many times), with
    // constants added and taken away between them.
    auto long_sum = [](Code& c, int from = 0) -> Code& {
        for (int k = from; k < 400; ++k) {
            c.num(0.1 * (k % 13) + 1e-3).var(k % 7).op(KSOP_MULTIPLY);
            if (k > 0) c.op(k % 5 == 0 ? KSOP_MINUS : KSOP_PLUS);
            if (k % 9 == 0) c.num(k == 0 ? 1e16 : 1.0).op(k % 4 == 0 && k > 0 ? KSOP_MINUS : KSOP_PLUS);
        }
        return c;
    };
    long_sum(add("a long sum with constants between its terms", true));
    long_sum(add("a long sum negated as a whole", true)).op(KSOP_NEGATE);
    long_sum(add("a long sum scaled as a whole", true)).num(3).op(KSOP_MULTIPLY);
    {
        Code& c = add("a long run of constants before the columns", true);
        c.num(0.5);
        for (int k = 0; k < 300; ++k) c.num(0.1 * k).op(KSOP_PLUS);
        long_sum(c).op(KSOP_PLUS);
    }
    long_sum(add("a product of two columns at the end", false)).var(0).var(1).op(KSOP_MULTIPLY).op(KSOP_PLUS);
    {
        Code& c = add("a nonlinear term in the middle", false);
        long_sum(c);
        c.var(2).op(KSOP_EXP).op(KSOP_PLUS);
        long_sum(c, 1).op(KSOP_PLUS);
    }
    {
        Code& c = add("a sum nested to the right (a deep stack), then a long sum", true);
        for (int k = 0; k < 300; ++k) c.num(1.0 + k).var(k % 7).op(KSOP_MULTIPLY);
        for (int k = 1; k < 300; ++k) c.op(KSOP_PLUS);
        long_sum(c).op(KSOP_MINUS);
    }
    long_sum(add("two values left", false)).var(3);
    {
        // Each term adds a zero of its own sign to the constant; some stretches
        // add none but -0, some one +0 after another.
        Code& c = add("terms and zeros of both signs taken from -0", true);
        c.num(-0.0);
        for (int k = 0; k < 400; ++k) {
            c.num(0.5 + k % 3).var(k % 7).op(KSOP_MULTIPLY).op(k % 100 < 60 ? KSOP_MINUS : KSOP_PLUS);
            if (k % 11 == 0) c.num(k % 2 == 0 ? 0.0 : -0.0).op(k % 3 == 0 ? KSOP_PLUS : KSOP_MINUS);
        }
    }
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int* words = c.code.words_.data() + c.code.start(0);
        const int count = c.code.length(0);
        std::vector<std::pair<int, double>> one_pass, stretches;
        double one_pass_constant = 0.0, stretches_constant = 0.0;
        const bool read = korva::read_linear_row(words, count, c.code.constants_, 7, one_pass, one_pass_constant);
        EXPECT_EQ(read, c.linear);
        for (int threads : {2, 4, 7}) {
            SCOPED_TRACE(threads);
            const bool read_apart = korva::read_long_linear_row(words, count, c.code.constants_, 7, threads,
                                                                stretches, stretches_constant, 64);
            EXPECT_EQ(read_apart, read);
            if (!read || !read_apart) continue;
            EXPECT_EQ(std::memcmp(&stretches_constant, &one_pass_constant, sizeof(double)), 0);
            ASSERT_EQ(stretches.size(), one_pass.size());
            for (size_t k = 0; k < one_pass.size(); ++k) {
                EXPECT_EQ(stretches[k].first, one_pass[k].first);
                EXPECT_EQ(std::memcmp(&stretches[k].second, &one_pass[k].second, sizeof(double)), 0);
            }
        }
    }
}

// A row's constants and coefficients beyond 1e307 are truncated to it, as
// the engine truncates the numbers it reads; a row with a part that has no
// value (an undefined operation on constants, a division by a constant zero,
// a result that overflows) is marked, whatever else it holds.
TEST(Expression, LargeNumbersAreTruncatedAndUndefinedPartsMarked) {
    auto analyse = [](Code& c) {
        korva::Expression e;
        EXPECT_EQ(korva::compile_expression(c.words_.data(), c.length(0), c.constants_, 2, e), KSERR_NONE);
        return korva::analyse_expression(e, nullptr);
    };
    Code large;  // 1e307*10*x0 - 1e307*10 - 3*x1^2*1e307
    large.row().num(1e307).num(10).op(KSOP_MULTIPLY).var(0).op(KSOP_MULTIPLY).num(1e307).num(10).op(KSOP_MULTIPLY)
        .op(KSOP_MINUS).var(1).op(KSOP_SQR).num(-3).op(KSOP_MULTIPLY).num(1e307).op(KSOP_MULTIPLY).op(KSOP_PLUS);
    auto r = analyse(large);
    EXPECT_FALSE(r.undefined);
    EXPECT_EQ(r.constant, -1e307);
    EXPECT_EQ(r.linear[0], 1e307);
    EXPECT_EQ((r.quadratic[{1, 1}]), -1e307);
    Code defined;
    defined.row().var(0).num(2).op(KSOP_DIVIDE).num(4).op(KSOP_LN).op(KSOP_PLUS);
    EXPECT_FALSE(analyse(defined).undefined);
    std::vector<Code> undefined(4);
    undefined[0].row().var(0).num(1).num(0).op(KSOP_DIVIDE).op(KSOP_PLUS);  // x0 + 1/0
    undefined[1].row().var(0).num(0).op(KSOP_DIVIDE);                       // x0/0
    undefined[2].row().var(0).num(-1).op(KSOP_LN).op(KSOP_MULTIPLY);        // x0*ln(-1)
    undefined[3].row().var(0).num(1e307).num(1e307).op(KSOP_MULTIPLY).op(KSOP_MINUS);  // x0 - 1e307*1e307
    for (size_t k = 0; k < undefined.size(); ++k) EXPECT_TRUE(analyse(undefined[k]).undefined) << k;
}

// ---- Loading and solving --------------------------------------------------------------------------

using NlpCode = korva_test::InstructionModelTest;

using korva_test::kMethodIpopt;
using korva_test::kMethodQuadraticBarrier;
using korva_test::kMethodBranchAndBound;

// min (x-1)^2 + (y-2)^2 + x*y  subject to  x + y >= 4; the optimum is 4 at (1, 3).
void acceptance_model(Code& c, bool through_abs) {
    c.row().var(0).num(1).op(KSOP_MINUS);
    if (through_abs) c.op(KSOP_ABS);  // |x-1|^2: same function, but no longer a polynomial
    c.num(2).op(KSOP_POWER).var(1).num(2).op(KSOP_MINUS).num(2).op(KSOP_POWER).op(KSOP_PLUS);
    c.var(0).var(1).op(KSOP_MULTIPLY).op(KSOP_PLUS);
    c.row().var(0).var(1).op(KSOP_PLUS).num(4).op(KSOP_MINUS);  // x + y - 4 >= 0
}

TEST_F(NlpCode, ConvexQuadraticObjectiveSolvesOnTheQpBarrier) {
    Code c;
    acceptance_model(c, false);
    ASSERT_EQ(load(c, 2, "G"), KSERR_NONE);
    EXPECT_EQ(model_type(), korva::kModelTypeQP);
    int status = -1;
    ASSERT_EQ(KSoptimize(model_, 0, &status), KSERR_NONE);
    EXPECT_EQ(status, KS_STATUS_OPTIMAL);
    EXPECT_EQ(method(), kMethodQuadraticBarrier);  // routed to CLP's QP barrier, not Ipopt
    double objective = 0.0, x[2];
    ASSERT_EQ(KSgetObjective(model_, &objective), KSERR_NONE);
    ASSERT_EQ(KSgetPrimalSolution(model_, x), KSERR_NONE);
    EXPECT_NEAR(objective, 4.0, 1e-7);
    EXPECT_NEAR(x[0], 1.0, 1e-6);
    EXPECT_NEAR(x[1], 3.0, 1e-6);
    double dual = 0.0;
    ASSERT_EQ(KSgetDualSolution(model_, &dual), KSERR_NONE);
    EXPECT_NEAR(dual, 3.0, 1e-6);  // raising the right-hand side 4 costs 3 per unit
    // KSoptimizeQP takes the same route.
    ASSERT_EQ(KSoptimizeQP(model_, &status), KSERR_NONE);
    EXPECT_EQ(method(), kMethodQuadraticBarrier);
    ASSERT_EQ(KSgetObjective(model_, &objective), KSERR_NONE);
    EXPECT_NEAR(objective, 4.0, 1e-7);
}

TEST_F(NlpCode, NonlinearObjectiveSolvesOnIpoptWithTheSameOptimum) {
    Code c;
    acceptance_model(c, true);
    ASSERT_EQ(load(c, 2, "G"), KSERR_NONE);
    EXPECT_EQ(model_type(), korva::kModelTypeNLP);
    int status = -1;
    ASSERT_EQ(KSoptimize(model_, 0, &status), KSERR_NONE);
    EXPECT_EQ(status, KS_STATUS_LOCAL_OPTIMAL);
    EXPECT_EQ(method(), kMethodIpopt);
    double objective = 0.0, x[2], dual = 0.0;
    ASSERT_EQ(KSgetObjective(model_, &objective), KSERR_NONE);
    ASSERT_EQ(KSgetPrimalSolution(model_, x), KSERR_NONE);
    ASSERT_EQ(KSgetDualSolution(model_, &dual), KSERR_NONE);
    EXPECT_NEAR(objective, 4.0, 1e-6);
    EXPECT_NEAR(x[0], 1.0, 1e-4);
    EXPECT_NEAR(x[1], 3.0, 1e-4);
    EXPECT_NEAR(dual, 3.0, 1e-4);
}

TEST_F(NlpCode, LinearModelReachesClpAndIntegerOneCbcNeverIpopt) {
    // max 3x + 5y  s.t.  x <= 4, 2y <= 12, 3x + 2y <= 18  (optimum 36 at (2, 6))
    Code c;
    c.row().num(3).var(0).op(KSOP_MULTIPLY).num(5).var(1).op(KSOP_MULTIPLY).op(KSOP_PLUS);
    c.row().var(0).num(4).op(KSOP_MINUS);
    c.row().num(2).var(1).op(KSOP_MULTIPLY).num(12).op(KSOP_MINUS);
    c.row().num(3).var(0).op(KSOP_MULTIPLY).num(2).var(1).op(KSOP_MULTIPLY).op(KSOP_PLUS).num(18).op(KSOP_MINUS);
    ASSERT_EQ(load(c, 2, "LLL", -1, {}, {0, 0}, {1e30, 1e30}), KSERR_NONE);
    EXPECT_EQ(model_type(), korva::kModelTypeLP);
    int variables = 0, nonzeros = 0, nl_rows = -1, quadratic = -1;
    ASSERT_EQ(KSgetDimensions(model_, &variables, nullptr, nullptr, &nonzeros, &quadratic, nullptr, nullptr, nullptr,
                              &nl_rows, nullptr, nullptr),
              KSERR_NONE);
    EXPECT_EQ(variables, 2);
    EXPECT_EQ(nonzeros, 4);
    EXPECT_EQ(nl_rows, 0);
    EXPECT_EQ(quadratic, 0);
    int status = -1;
    ASSERT_EQ(KSoptimize(model_, 0, &status), KSERR_NONE);
    EXPECT_EQ(status, KS_STATUS_BASIC_OPTIMAL);  // a basis: the simplex, not an interior-point NLP solver
    EXPECT_NE(method(), kMethodIpopt);
    EXPECT_NE(method(), kMethodQuadraticBarrier);
    double objective = 0.0;
    ASSERT_EQ(KSgetObjective(model_, &objective), KSERR_NONE);
    EXPECT_NEAR(objective, 36.0, 1e-9);

    ASSERT_EQ(load(c, 2, "LLL", -1, {'I', 'I'}, {0, 0}, {1e30, 1e30}), KSERR_NONE);
    EXPECT_EQ(model_type(), korva::kModelTypeMILP);
    ASSERT_EQ(KSsolveMIP(model_, &status), KSERR_NONE);
    EXPECT_EQ(method(), kMethodBranchAndBound);
    ASSERT_EQ(KSgetMIPSolution(model_, &objective, nullptr), KSERR_NONE);
    EXPECT_NEAR(objective, 36.0, 1e-9);
}

TEST_F(NlpCode, UnboundedConvexQpIsNeverHandedToTheQpBarrier) {
    // min (x + y)^2 - 3x with x, y free: convex, unbounded below along x = -y + t.
    Code c;
    c.row().var(0).var(1).op(KSOP_PLUS).op(KSOP_SQR).num(3).var(0).op(KSOP_MULTIPLY).op(KSOP_MINUS);
    c.row().var(0).var(1).op(KSOP_MINUS).num(1000).op(KSOP_PLUS);  // x - y >= -1000 leaves the ray open
    ASSERT_EQ(load(c, 2, "G"), KSERR_NONE);
    ASSERT_EQ(KSsetModelIntParameter(model_, 4030, 200), KSERR_NONE);  // iteration limit
    int status = -1;
    const int rc = KSoptimize(model_, 0, &status);
    EXPECT_EQ(method(), kMethodIpopt);
    EXPECT_TRUE(status == KS_STATUS_UNBOUNDED || rc == KSERR_LIMIT_REACHED) << "rc " << rc << " status " << status;
    EXPECT_NE(status, KS_STATUS_OPTIMAL);
}

TEST_F(NlpCode, MaximisedConcaveAndBoundedSemidefiniteQpsUseTheQpBarrier) {
    // max -((x-1)^2 + (y-2)^2 + x*y)  s.t.  x + y >= 4: -4 at (1, 3); the dual changes sign.
    Code maximised;
    maximised.row().var(0).num(1).op(KSOP_MINUS).num(2).op(KSOP_POWER).var(1).num(2).op(KSOP_MINUS).num(2);
    maximised.op(KSOP_POWER).op(KSOP_PLUS).var(0).var(1).op(KSOP_MULTIPLY).op(KSOP_PLUS).op(KSOP_NEGATE);
    maximised.linear_row({{1, 0}, {1, 1}}, 4);
    ASSERT_EQ(load(maximised, 2, "G", -1), KSERR_NONE);
    int status = -1;
    ASSERT_EQ(KSoptimize(model_, 0, &status), KSERR_NONE);
    EXPECT_EQ(method(), korva_test::kMethodQuadraticBarrier);
    EXPECT_EQ(status, KS_STATUS_OPTIMAL);
    double objective = 0.0, dual = 0.0;
    ASSERT_EQ(KSgetObjective(model_, &objective), KSERR_NONE);
    ASSERT_EQ(KSgetDualSolution(model_, &dual), KSERR_NONE);
    EXPECT_NEAR(objective, -4.0, 1e-7);
    EXPECT_NEAR(dual, -3.0, 1e-6);

    // min (x - y)^2 + x  with 0 <= x, y <= 2: semidefinite but bounded; 0 at x = y = 0.
    Code semidefinite;
    semidefinite.row().var(0).var(1).op(KSOP_MINUS).op(KSOP_SQR).var(0).op(KSOP_PLUS);
    semidefinite.linear_row({{1, 0}, {1, 1}}, 4);
    ASSERT_EQ(load(semidefinite, 2, "L", 1, {}, {0, 0}, {2, 2}), KSERR_NONE);
    ASSERT_EQ(KSoptimize(model_, 0, &status), KSERR_NONE);
    // The barrier ends 2e-5 above y's bound on this flat face; the answer
    // made exact puts it there.
    EXPECT_EQ(method(), korva_test::kMethodQuadraticBarrier);
    ASSERT_EQ(KSgetObjective(model_, &objective), KSERR_NONE);
    EXPECT_NEAR(objective, 0.0, 1e-7);
    double x[2] = {1.0, 1.0};
    ASSERT_EQ(KSgetPrimalSolution(model_, x), KSERR_NONE);
    EXPECT_EQ(x[0], 0.0);
    EXPECT_EQ(x[1], 0.0);
}

TEST_F(NlpCode, ConvexityOfQuadraticModels) {
    struct Case {
        int sense;
        bool concave_objective;
        std::string row_type;
        int expected;
    };
    // Objective +-((x-1)^2 + (y-2)^2 + x*y); row x^2 + y^2 - 4 compared with 0.
    const Case cases[] = {
        {1, false, "L", KSERR_NONE},       {1, false, "G", KSERR_NOT_CONVEX}, {1, false, "E", KSERR_NOT_CONVEX},
        {-1, true, "L", KSERR_NONE},       {-1, false, "L", KSERR_NOT_CONVEX}, {1, true, "L", KSERR_NOT_CONVEX},
    };
    for (const auto& k : cases) {
        Code c;
        c.row().var(0).num(1).op(KSOP_MINUS).num(2).op(KSOP_POWER).var(1).num(2).op(KSOP_MINUS).num(2);
        c.op(KSOP_POWER).op(KSOP_PLUS).var(0).var(1).op(KSOP_MULTIPLY).op(KSOP_PLUS);
        if (k.concave_objective) c.op(KSOP_NEGATE);
        c.row().var(0).op(KSOP_SQR).var(1).op(KSOP_SQR).op(KSOP_PLUS).num(4).op(KSOP_MINUS);
        ASSERT_EQ(load(c, 2, k.row_type, k.sense), KSERR_NONE);
        EXPECT_EQ(KScheckConvexity(model_), k.expected) << k.sense << k.concave_objective << k.row_type;
    }
    Code nonlinear;
    nonlinear.row().var(0).op(KSOP_EXP);
    nonlinear.linear_row({{1, 0}}, 1);
    ASSERT_EQ(load(nonlinear, 1, "L"), KSERR_NONE);
    EXPECT_EQ(KScheckConvexity(model_), KSERR_NOT_AVAILABLE);
}

// A nonlinear row the model declares convex makes a convex model: Ipopt's
// optimum is then reported as proven.
TEST_F(NlpCode, DeclaredConvexRowsCount) {
    Code c;  // max x + y  s.t.  exp(x) + exp(y) <= 2: 0 at x = y = 0
    c.linear_row({{1, 0}, {1, 1}});
    c.row().var(0).op(KSOP_EXP).var(1).op(KSOP_EXP).op(KSOP_PLUS).num(2).op(KSOP_MINUS);
    ASSERT_EQ(load(c, 2, "L", -1, {}, {-5, -5}, {5, 5}), KSERR_NONE);  // maximise x + y
    int property = 0;
    EXPECT_EQ(KSgetConstraintProperty(model_, 0, &property), KSERR_NO_PROPERTY);
    EXPECT_EQ(KScheckConvexity(model_), KSERR_NOT_AVAILABLE);
    int status = -1;
    ASSERT_EQ(KSoptimize(model_, 0, &status), KSERR_NONE);
    EXPECT_EQ(status, KS_STATUS_LOCAL_OPTIMAL);
    ASSERT_EQ(KSsetConstraintProperty(model_, 0, 3), KSERR_NONE);
    ASSERT_EQ(KSgetConstraintProperty(model_, 0, &property), KSERR_NONE);
    EXPECT_EQ(property, 3);
    EXPECT_EQ(KSsetConstraintProperty(model_, 1, 3), KSERR_INDEX_OUT_OF_RANGE);
    EXPECT_EQ(KScheckConvexity(model_), KSERR_NONE);
    ASSERT_EQ(KSoptimize(model_, 0, &status), KSERR_NONE);
    EXPECT_EQ(status, KS_STATUS_OPTIMAL);
    double objective = 0.0;
    ASSERT_EQ(KSgetObjective(model_, &objective), KSERR_NONE);
    EXPECT_NEAR(objective, 0.0, 1e-7);  // x = y = 0
}

// A convex quadratic constraint goes to Ipopt, whose local optimum is then global.
TEST_F(NlpCode, ConvexQuadraticConstraintSolvesToAProvenOptimum) {
    Code c;  // min x + y  s.t.  x^2 + y^2 <= 2: -2 at (-1, -1)
    c.linear_row({{1, 0}, {1, 1}});
    c.row().var(0).op(KSOP_SQR).var(1).op(KSOP_SQR).op(KSOP_PLUS).num(2).op(KSOP_MINUS);
    ASSERT_EQ(load(c, 2, "L"), KSERR_NONE);
    EXPECT_EQ(model_type(), korva::kModelTypeQP);
    int status = -1;
    ASSERT_EQ(KSoptimize(model_, 0, &status), KSERR_NONE);
    EXPECT_EQ(method(), korva_test::kMethodIpopt);
    EXPECT_EQ(status, KS_STATUS_OPTIMAL);
    double objective = 0.0, x[2], dual = 0.0;
    ASSERT_EQ(KSgetObjective(model_, &objective), KSERR_NONE);
    ASSERT_EQ(KSgetPrimalSolution(model_, x), KSERR_NONE);
    ASSERT_EQ(KSgetDualSolution(model_, &dual), KSERR_NONE);
    EXPECT_NEAR(objective, -2.0, 1e-7);
    EXPECT_NEAR(x[0], -1.0, 1e-6);
    EXPECT_NEAR(dual, -0.5, 1e-6);  // loosening the row by one lowers the minimum by a half
}

TEST_F(NlpCode, ReadBackOfAQuadraticModel) {
    Code c;
    acceptance_model(c, false);
    ASSERT_EQ(load(c, 2, "G"), KSERR_NONE);
    int nonzeros = 0, quadratic = 0, nl_objective = 0, nl_variables = 0;
    ASSERT_EQ(KSgetDimensions(model_, nullptr, nullptr, nullptr, &nonzeros, &quadratic, nullptr, nullptr,
                              &nl_objective, nullptr, &nl_variables, nullptr),
              KSERR_NONE);
    EXPECT_EQ(nonzeros, 2);
    EXPECT_EQ(quadratic, 3);  // x^2, y^2, x*y
    // A quadratic model gives its quadratic rows as terms, not as nonlinear
    // structure (the engine adds the two counts up).
    EXPECT_EQ(nl_objective, 0);
    EXPECT_EQ(nl_variables, 0);
    int rows[3], first[3], second[3];
    double values[3];
    ASSERT_EQ(KSgetQCData(model_, rows, first, second, values), KSERR_NONE);
    EXPECT_EQ(rows[0], -1);
    EXPECT_EQ(first[0], 0);
    EXPECT_EQ(second[0], 0);
    EXPECT_DOUBLE_EQ(values[0], 2.0);  // Q of 1/2 x'Qx
    EXPECT_EQ(first[1], 0);
    EXPECT_EQ(second[1], 1);
    EXPECT_DOUBLE_EQ(values[1], 1.0);
    double constant = 0.0, objective[2], rhs = 0.0;
    char type = 0;
    ASSERT_EQ(KSgetLPData(model_, nullptr, &constant, objective, &rhs, &type, nullptr, nullptr, nullptr, nullptr,
                          nullptr, nullptr),
              KSERR_NONE);
    EXPECT_DOUBLE_EQ(constant, 5.0);  // 1 + 4
    EXPECT_DOUBLE_EQ(objective[0], -2.0);
    EXPECT_DOUBLE_EQ(objective[1], -4.0);
    EXPECT_DOUBLE_EQ(rhs, 4.0);
    EXPECT_EQ(type, 'G');
    // The code comes back as it was loaded.
    std::vector<int> code(c.words_.size());
    std::vector<double> constants(c.constants_.size());
    int sense = 0, obj_start = -1;
    ASSERT_EQ(KSgetInstruct(model_, &sense, nullptr, nullptr, code.data(), constants.data(), nullptr, &obj_start,
                            nullptr, nullptr, nullptr, nullptr, nullptr),
              KSERR_NONE);
    EXPECT_EQ(code, c.words_);
    EXPECT_EQ(constants, c.constants_);
    EXPECT_EQ(sense, 1);
    EXPECT_EQ(obj_start, 0);
}

TEST_F(NlpCode, ReadBackOfANonlinearModel) {
    // min exp(x0) + x1  s.t.  x0 * sin(x1) + x2 <= 3,  x0 + x2 = 1
    Code c;
    c.row().var(0).op(KSOP_EXP).var(1).op(KSOP_PLUS);
    c.row().var(0).var(1).op(KSOP_SIN).op(KSOP_MULTIPLY).var(2).op(KSOP_PLUS).num(3).op(KSOP_MINUS);
    c.row().var(0).var(2).op(KSOP_PLUS).num(1).op(KSOP_MINUS);
    ASSERT_EQ(load(c, 3, "LE"), KSERR_NONE);
    EXPECT_EQ(model_type(), korva::kModelTypeNLP);
    int nl_constraint_nz = 0, nl_objective_nz = 0, nl_rows = 0, quadratic = -1;
    ASSERT_EQ(KSgetDimensions(model_, nullptr, nullptr, nullptr, nullptr, &quadratic, nullptr, &nl_constraint_nz,
                              &nl_objective_nz, &nl_rows, nullptr, nullptr),
              KSERR_NONE);
    EXPECT_EQ(quadratic, 0);
    EXPECT_EQ(nl_constraint_nz, 2);
    EXPECT_EQ(nl_objective_nz, 1);
    EXPECT_EQ(nl_rows, 1);
    int starts[4], counts[3], row_of[2], objective_count = 0, objective_columns[3];
    char flags[2];
    ASSERT_EQ(KSgetNLPData(model_, starts, counts, row_of, nullptr, &objective_count, objective_columns, nullptr,
                           flags),
              KSERR_NONE);
    EXPECT_EQ(std::vector<int>(counts, counts + 3), (std::vector<int>{1, 1, 0}));
    EXPECT_EQ(starts[3], 2);
    EXPECT_EQ(row_of[0], 0);
    EXPECT_EQ(objective_count, 1);
    EXPECT_EQ(objective_columns[0], 0);
    EXPECT_EQ(flags[0], 1);
    EXPECT_EQ(flags[1], 0);
    // One row at a time: its linear part and whether more stands beside it.
    char type = 0, nonlinear_flag = 0;
    int is_nonlinear = -1, count = 0, columns[3];
    double coefficients[3], rhs = 0.0;
    ASSERT_EQ(KSgetLPConstraintDatai(model_, 0, &type, &is_nonlinear, &count, columns, coefficients), KSERR_NONE);
    EXPECT_EQ(type, 'L');
    EXPECT_EQ(is_nonlinear, 1);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(columns[0], 2);
    EXPECT_EQ(coefficients[0], 1.0);
    ASSERT_EQ(KSgetConstraintDatai(model_, 1, &type, &nonlinear_flag, &rhs), KSERR_NONE);
    EXPECT_EQ(type, 'E');
    EXPECT_EQ(nonlinear_flag, 0);
    EXPECT_EQ(rhs, 1.0);
    EXPECT_EQ(KSgetConstraintDatai(model_, 2, &type, &nonlinear_flag, &rhs), KSERR_INDEX_OUT_OF_RANGE);
}

// Linear rows keep only their kind and constant until a solver asks for
// tapes; built then, from two threads at once and in parallel, every row's
// tape and split are those of compiling it alone, and the read-back of the
// nonlinear structure does not change.
TEST_F(NlpCode, TapesBuiltLaterMatchRowsCompiledAlone) {
    constexpr int kRows = 1200;  // enough for with_tapes() to build in parallel
    Code c;
    c.row().num(3).var(0).op(KSOP_PLUS).num(2).var(1).op(KSOP_MULTIPLY).op(KSOP_PLUS);  // linear objective
    std::string types;
    int nonlinear_rows = 0;
    for (int i = 0; i < kRows; ++i) {
        c.row();
        nonlinear_rows += i % 7 == 3 || i % 7 == 5;
        if (i % 7 == 3) {  // exp(x1) + i*x0 - 2
            c.var(1).op(KSOP_EXP).num(i).var(0).op(KSOP_MULTIPLY).op(KSOP_PLUS).num(2).op(KSOP_MINUS);
        } else if (i % 7 == 5) {  // x0*x2 + i
            c.var(0).var(2).op(KSOP_MULTIPLY).num(i).op(KSOP_PLUS);
        } else {  // i*x0 + x1 - i%4
            c.num(i).var(0).op(KSOP_MULTIPLY).var(1).op(KSOP_PLUS).num(i % 4).op(KSOP_MINUS);
        }
        types += "LGE"[i % 3];
    }
    ASSERT_EQ(KSsetModelIntParameter(model_, 1048, 4), KSERR_NONE);
    ASSERT_EQ(load(c, 3, types), KSERR_NONE);
    auto nonlinear_structure = [&] {
        std::vector<int> starts(4), counts(3), rows(kRows * 3);
        std::vector<char> flags(kRows);
        int objective_count = -1;
        EXPECT_EQ(KSgetNLPData(model_, starts.data(), counts.data(), rows.data(), nullptr, &objective_count, nullptr,
                               nullptr, flags.data()),
                  KSERR_NONE);
        rows.resize(starts[3]);
        return std::make_tuple(starts, counts, rows, flags, objective_count);
    };
    const auto before = nonlinear_structure();
    EXPECT_EQ(std::count(std::get<3>(before).begin(), std::get<3>(before).end(), 1), nonlinear_rows);

    const korva::InstructionModel& im = *korva::store_of(*korva::find_model(model_)).instructions;
    std::thread other([&im] { im.with_tapes(); });
    im.with_tapes();
    other.join();
    for (int i = -1; i < kRows; ++i) {
        SCOPED_TRACE(i);
        korva::Expression alone;
        ASSERT_EQ(korva::compile_expression(c.words_.data() + c.start(i + 1), c.length(i + 1), c.constants_, 3, alone),
                  KSERR_NONE);
        const korva::RowAnalysis split = korva::analyse_expression(alone, nullptr);
        const korva::Expression& tape = im.tape(i);
        const korva::RowAnalysis& parts = im.parts(i);
        ASSERT_EQ(tape.nodes.size(), alone.nodes.size());
        for (size_t k = 0; k < tape.nodes.size(); ++k) {
            EXPECT_EQ(tape.nodes[k].opcode, alone.nodes[k].opcode);
            EXPECT_EQ(tape.nodes[k].value, alone.nodes[k].value);
            EXPECT_EQ(tape.nodes[k].column, alone.nodes[k].column);
        }
        EXPECT_EQ(tape.args, alone.args);
        EXPECT_EQ(tape.columns, alone.columns);
        EXPECT_EQ(parts.kind, split.kind);
        EXPECT_EQ(im.kind(i), split.kind);
        EXPECT_EQ(parts.constant, split.constant);
        EXPECT_EQ(im.constant(i), split.constant);
        EXPECT_EQ(parts.linear, split.linear);
        EXPECT_EQ(parts.quadratic, split.quadratic);
        EXPECT_EQ(parts.nonlinear_columns, split.nonlinear_columns);
    }
    EXPECT_EQ(nonlinear_structure(), before);
}

// A model large enough to be read and put into columns in several runs: the
// loaded matrix, bounds and nonlinear structure are the same with 1 and 4
// threads, and a column lists its rows in order whatever run read them.
TEST_F(NlpCode, RowsReadOnSeveralThreadsGiveTheSameModel) {
    constexpr int kRows = 40000, kColumns = 997;
    Code c;
    c.row();  // objective: sum (j % 5 + 1) x_j, the columns in descending order
    for (int j = kColumns - 1; j >= 0; --j) {
        c.num(j % 5 + 1).var(j).op(KSOP_MULTIPLY);
        if (j < kColumns - 1) c.op(KSOP_PLUS);
    }
    std::string types;
    for (int i = 0; i < kRows; ++i) {
        c.row();
        if (i % 1000 == 7) {  // nonlinear: exp(x_i) + x_(i+1)
            c.var(i % kColumns).op(KSOP_EXP).var((i + 1) % kColumns).op(KSOP_PLUS);
        } else if (i % 1000 == 9) {  // quadratic: x_i * x_(i+2) + 3 x_(i+3)
            c.var(i % kColumns).var((i + 2) % kColumns).op(KSOP_MULTIPLY);
            c.num(3).var((i + 3) % kColumns).op(KSOP_MULTIPLY).op(KSOP_PLUS);
        } else {  // eight terms over scattered columns, one of them twice, and a constant
            for (int k = 0; k < 8; ++k) {
                c.num(1 + (i + k) % 9).var((i * 31 + k * 127) % kColumns).op(KSOP_MULTIPLY);
                if (k > 0) c.op(KSOP_PLUS);
            }
            c.num(2).var((i * 31) % kColumns).op(KSOP_MULTIPLY).op(KSOP_PLUS).num(i % 11).op(KSOP_MINUS);
        }
        types += "LGE"[i % 3];
    }
    struct Loaded {
        std::vector<double> objective, rhs, coefficients;
        std::vector<char> types, nonlinear_rows;
        std::vector<int> starts, lengths, rows, nl_starts, nl_counts, nl_rows;
        bool operator==(const Loaded&) const = default;
    };
    auto loaded = [&](int threads) {
        EXPECT_EQ(KSsetModelIntParameter(model_, 1048, threads), KSERR_NONE);
        EXPECT_EQ(load(c, kColumns, types), KSERR_NONE);
        int nonzeros = 0;
        EXPECT_EQ(KSgetInfo(model_, 11012, &nonzeros), KSERR_NONE);
        Loaded l;
        l.objective.resize(kColumns), l.rhs.resize(kRows), l.types.resize(kRows);
        l.starts.resize(kColumns + 1), l.lengths.resize(kColumns);
        l.coefficients.resize(nonzeros), l.rows.resize(nonzeros);
        int sense = 0;
        double constant = 0.0;
        EXPECT_EQ(KSgetLPData(model_, &sense, &constant, l.objective.data(), l.rhs.data(), l.types.data(),
                              l.starts.data(), l.lengths.data(), l.coefficients.data(), l.rows.data(), nullptr,
                              nullptr),
                  KSERR_NONE);
        l.nl_starts.resize(kColumns + 1), l.nl_counts.resize(kColumns), l.nl_rows.resize(kRows);
        l.nonlinear_rows.resize(kRows);
        EXPECT_EQ(KSgetNLPData(model_, l.nl_starts.data(), l.nl_counts.data(), l.nl_rows.data(), nullptr, nullptr,
                               nullptr, nullptr, l.nonlinear_rows.data()),
                  KSERR_NONE);
        return l;
    };
    const Loaded one = loaded(1), four = loaded(4);
    EXPECT_TRUE(one == four);
    EXPECT_GT(one.rows.size(), 300000u);
    for (int j = 0; j < kColumns; ++j) {
        SCOPED_TRACE(j);
        EXPECT_EQ(one.objective[j], j % 5 + 1);
        ASSERT_TRUE(std::is_sorted(one.rows.begin() + one.starts[j], one.rows.begin() + one.starts[j + 1]));
    }
    // Row 0: 1 x_0 (and 2 x_0 again) + 2 x_127 + ... + 8 x_889, constant 0.
    for (int k = 0; k < 8; ++k) {
        const int j = k * 127;
        const auto first = one.rows.begin() + one.starts[j];
        ASSERT_EQ(*first, 0);
        EXPECT_EQ(one.coefficients[first - one.rows.begin()], 1 + k + (k == 0 ? 2 : 0));
    }
    EXPECT_EQ(one.rhs[5], 5);
}

TEST_F(NlpCode, LoadErrors) {
    Code c;
    acceptance_model(c, false);
    EXPECT_EQ(load(c, 2, "X"), KSERR_INVALID_ARGUMENT);
    c.words_[3] = 7;  // a variable beyond the two declared
    EXPECT_EQ(load(c, 2, "G"), KSERR_INDEX_OUT_OF_RANGE);
    Code stochastic;
    stochastic.row().var(0).var(1).op(KSOP_PLUS);
    stochastic.row().var(0);
    stochastic.words_.insert(stochastic.words_.end(), {KSOP_PUSHRNDV, 0, KSOP_PLUS});
    // Random parameters load; only the stochastic solve takes them.
    EXPECT_EQ(load(stochastic, 2, "G"), KSERR_NONE);
    int status = 0;
    EXPECT_EQ(KSoptimize(model_, 0, &status), KSERR_NOT_AVAILABLE);
    EXPECT_EQ(KSsolveMIP(model_, &status), KSERR_NOT_AVAILABLE);
}

}  // namespace

namespace {

using korva_test::Code;
using korva_test::kMethodBonmin;
using MinlpCode = korva_test::InstructionModelTest;

// min (x - 1.4)^2 + (y - 2.2)^2  s.t.  x + y <= 3, x integer: 0.2 at (1, 2)
// (the continuous optimum is (1.1, 1.9)).
void integer_model(Code& c, bool through_abs) {
    c.row().var(0).num(1.4).op(KSOP_MINUS);
    if (through_abs) c.op(KSOP_ABS);
    c.num(2).op(KSOP_POWER).var(1).num(2.2).op(KSOP_MINUS).op(KSOP_SQR).op(KSOP_PLUS);
    c.linear_row({{1, 0}, {1, 1}}, 3);
}

// A convex integer quadratic model takes its own branch-and-bound; a
// nonlinear one Bonmin's.
TEST_F(MinlpCode, IntegerQuadraticModelsSolveByTheirOwnSearchNonlinearOnesOnBonmin) {
    for (bool through_abs : {false, true}) {
        SCOPED_TRACE(through_abs ? "nonlinear" : "quadratic");
        Code c;
        integer_model(c, through_abs);
        ASSERT_EQ(load(c, 2, "L", 1, {'I', 'C'}, {0, 0}, {10, 10}), KSERR_NONE);
        EXPECT_EQ(model_type(), through_abs ? korva::kModelTypeMINLP : korva::kModelTypeMIQP);
        int status = -1;
        ASSERT_EQ(KSsolveMIP(model_, &status), KSERR_NONE);
        EXPECT_EQ(method(), through_abs ? kMethodBonmin : kMethodBranchAndBound);
        EXPECT_EQ(status, through_abs ? KS_STATUS_LOCAL_OPTIMAL : KS_STATUS_OPTIMAL);
        double objective = 0.0, x[2];
        ASSERT_EQ(KSgetMIPSolution(model_, &objective, x), KSERR_NONE);
        EXPECT_NEAR(objective, 0.2, 1e-6);
        EXPECT_EQ(x[0], 1.0);
        EXPECT_NEAR(x[1], 2.0, 1e-5);
        // The relaxation, through KSoptimize.
        ASSERT_EQ(KSoptimize(model_, 0, &status), KSERR_NONE);
        ASSERT_EQ(KSgetPrimalSolution(model_, x), KSERR_NONE);
        EXPECT_NEAR(x[0], 1.1, 1e-5);
    }
}

// min (x - 3)^2 - y  s.t.  x + y >= 1, 0 <= x <= 5, y >= 0 integer: y lowers
// the objective without bound, and the search (led astray by it) has called
// this feasible model infeasible. Never infeasible: the point that a search
// without the objective finds is reported as a feasible solution.
TEST_F(MinlpCode, AnUnboundedIntegerColumnDoesNotMakeAFeasibleModelInfeasible) {
    Code c;
    c.row().var(0).num(3).op(KSOP_MINUS).num(2).op(KSOP_POWER).var(1).op(KSOP_MINUS);
    c.linear_row({{1, 0}, {1, 1}}, 1);
    ASSERT_EQ(load(c, 2, "G", 1, {'C', 'I'}, {0, 0}, {5, 1e30}), KSERR_NONE);
    int status = -1;
    ASSERT_EQ(KSsolveMIP(model_, &status), KSERR_NONE);
    EXPECT_NE(status, KS_STATUS_INFEASIBLE);
    EXPECT_NE(status, KS_STATUS_LOCAL_INFEASIBLE);
    double objective = 0.0, x[2];
    if (status == KS_STATUS_FEASIBLE) {
        ASSERT_EQ(KSgetMIPSolution(model_, &objective, x), KSERR_NONE);
        EXPECT_GE(x[0] + x[1], 1.0 - 1e-6);
        EXPECT_EQ(x[1], std::round(x[1]));
        EXPECT_NEAR(objective, (x[0] - 3) * (x[0] - 3) - x[1], 1e-6 * (1 + std::fabs(objective)));
    }
}

// max sum c_j y_j s.t. sum a_j y_j^2 <= 1234.5, 30 whole columns within
// [0, 10]: the search's tree runs on for minutes (2,094 nodes in 30 s, far
// from closed). Its time limit of 1 second ends it by the wall clock with
// the best point it has, at worst the start point (0), which meets the
// model: not with nothing.
TEST_F(MinlpCode, ATimeLimitEndsTheSearchWithItsBestPoint) {
    constexpr int n = 30;
    const int c[n] = {12, 5, 16, 9, 4, 14, 7, 11, 3, 15, 8, 13, 6, 17, 10, 4, 12, 9, 16, 5, 11, 7, 14, 3, 13, 8, 15, 6, 10, 17};
    const int a[n] = {3, 7, 2, 9, 5, 4, 8, 2, 6, 3, 9, 5, 7, 4, 2, 8, 6, 3, 5, 9, 2, 7, 4, 6, 8, 3, 5, 9, 2, 7};
    Code code;
    code.row();
    for (int j = 0; j < n; ++j) {
        code.num(c[j]).var(j).op(KSOP_MULTIPLY);
        if (j > 0) code.op(KSOP_PLUS);
    }
    code.row();
    for (int j = 0; j < n; ++j) {
        code.num(a[j]).var(j).num(2).op(KSOP_POWER).op(KSOP_MULTIPLY);
        if (j > 0) code.op(KSOP_PLUS);
    }
    code.num(1234.5).op(KSOP_MINUS);
    ASSERT_EQ(load(code, n, "L", -1, std::vector<char>(n, 'I'), std::vector<double>(n, 0.0),
                   std::vector<double>(n, 10.0)),
              KSERR_NONE);
    ASSERT_EQ(KSsetModelDouParameter(model_, korva::kParamMipTimeLimit, 1.0), KSERR_NONE);
    int status = -1;
    EXPECT_EQ(KSsolveMIP(model_, &status), KSERR_TIME_LIMIT);
    EXPECT_EQ(status, KS_STATUS_FEASIBLE);
    double objective = -1.0, x[n];
    std::fill(x, x + n, -1.0);
    ASSERT_EQ(KSgetMIPSolution(model_, &objective, x), KSERR_NONE);
    double value = 0.0, row = 0.0;
    for (int j = 0; j < n; ++j) {
        EXPECT_EQ(x[j], std::round(x[j]));
        EXPECT_GE(x[j], 0.0);
        EXPECT_LE(x[j], 10.0);
        value += c[j] * x[j];
        row += a[j] * x[j] * x[j];
    }
    EXPECT_LE(row, 1234.5);
    EXPECT_NEAR(objective, value, 1e-9 * (1 + std::fabs(objective)));
}

// max x + 0.01 cos(y) s.t. x - y <= 3, x and y whole: x and y grow together
// without end while the cosine stays within its limits. The ray and a point
// that meets the model prove it unbounded, as on the linear integer path.
TEST_F(MinlpCode, ARayWithAPointIsUnbounded) {
    Code c;
    c.row().var(0).num(0.01).var(1).op(KSOP_COS).op(KSOP_MULTIPLY).op(KSOP_PLUS);
    c.linear_row({{1, 0}, {-1, 1}}, 3);
    ASSERT_EQ(load(c, 2, "L", -1, {'I', 'I'}, {0, 0}, {1e30, 1e30}), KSERR_NONE);
    int status = -1;
    EXPECT_EQ(KSsolveMIP(model_, &status), KSERR_NONE);
    EXPECT_EQ(status, KS_STATUS_UNBOUNDED);
}

TEST_F(MinlpCode, ContinuousNonlinearModelThroughTheIntegerSolve) {
    Code c;
    integer_model(c, true);
    ASSERT_EQ(load(c, 2, "L", 1, {'C', 'C'}, {0, 0}, {10, 10}), KSERR_NONE);
    int status = -1;
    ASSERT_EQ(KSsolveMIP(model_, &status), KSERR_NONE);
    EXPECT_EQ(method(), korva_test::kMethodIpopt);
    double objective = 0.0;
    ASSERT_EQ(KSgetMIPSolution(model_, &objective, nullptr), KSERR_NONE);
    EXPECT_NEAR(objective, 0.18, 1e-6);  // 0.3^2 + 0.3^2
}

}  // namespace

namespace {

// Option files that Ipopt and Bonmin would read from the working folder are
// never read: a run behaves the same wherever it is started.
TEST_F(MinlpCode, OptionFilesInTheWorkingFolderAreIgnored) {
    lp_test::TempDir dir;
    for (const char* name : {"ipopt.opt", "bonmin.opt"}) {
        std::ofstream out(dir.file(name));
        out << "max_iter 1\nbonmin.node_limit 0\nprint_level 12\n";
    }
    const auto here = std::filesystem::current_path();
    std::filesystem::current_path(dir.file(""));
    Code c;
    integer_model(c, true);
    int status = -1, rc_integer = -1, rc_continuous = -1;
    double objective = 0.0;
    if (load(c, 2, "L", 1, {'I', 'C'}, {0, 0}, {10, 10}) == KSERR_NONE) {
        rc_integer = KSsolveMIP(model_, &status);
        KSgetMIPSolution(model_, &objective, nullptr);
        rc_continuous = KSoptimize(model_, 0, &status);
    }
    std::filesystem::current_path(here);
    EXPECT_EQ(rc_integer, KSERR_NONE);
    EXPECT_NEAR(objective, 0.2, 1e-6);
    EXPECT_EQ(rc_continuous, KSERR_NONE);
    EXPECT_EQ(status, KS_STATUS_LOCAL_OPTIMAL);
}

}  // namespace

namespace {

// A row nonlinear in many columns has a dense Hessian too large to form:
// Ipopt then approximates it, with the same optimum.
TEST_F(MinlpCode, WideNonlinearRowsFallBackToTheApproximateHessian) {
    for (int n : {5, 450}) {
        SCOPED_TRACE(n);
        Code c;  // min exp(sum x) + sum x_j / n  s.t.  sum x >= 1, 0 <= x <= 1
        c.row();
        for (int j = 0; j < n; ++j) {
            c.var(j);
            if (j > 0) c.op(KSOP_PLUS);
        }
        c.op(KSOP_EXP);
        for (int j = 0; j < n; ++j) c.num(1.0 / n).var(j).op(KSOP_MULTIPLY).op(KSOP_PLUS);
        c.row();
        for (int j = 0; j < n; ++j) {
            c.var(j);
            if (j > 0) c.op(KSOP_PLUS);
        }
        c.num(1).op(KSOP_MINUS);
        ASSERT_EQ(load(c, n, "G", 1, {}, std::vector<double>(n, 0.0), std::vector<double>(n, 1.0)), KSERR_NONE);
        int status = -1;
        ASSERT_EQ(KSoptimize(model_, 0, &status), KSERR_NONE);
        EXPECT_EQ(status, KS_STATUS_LOCAL_OPTIMAL);
        double objective = 0.0;
        ASSERT_EQ(KSgetObjective(model_, &objective), KSERR_NONE);
        EXPECT_NEAR(objective, std::exp(1.0) + 1.0 / n, 1e-6);
    }
}

}  // namespace

namespace {

int stop_at_once(pKSmodel, int location, void* seen) {
    *static_cast<int*>(seen) = location;
    return 1;
}

TEST_F(MinlpCode, CallbackStopsTheNonlinearSolver) {
    Code c;
    integer_model(c, true);
    ASSERT_EQ(load(c, 2, "L", 1, {'C', 'C'}, {0, 0}, {10, 10}), KSERR_NONE);
    int location = 0;
    ASSERT_EQ(KSsetCallback(model_, stop_at_once, &location), KSERR_NONE);
    int status = -1;
    EXPECT_EQ(KSoptimize(model_, 0, &status), KSERR_INTERRUPTED);
    EXPECT_EQ(location, 4);  // the nonlinear solver's location
    EXPECT_NE(status, KS_STATUS_LOCAL_OPTIMAL);
    // The QP barrier stops the same way, at its location.
    Code quadratic;
    acceptance_model(quadratic, false);
    ASSERT_EQ(load(quadratic, 2, "G"), KSERR_NONE);
    ASSERT_EQ(KSsetCallback(model_, stop_at_once, &location), KSERR_NONE);
    EXPECT_EQ(KSoptimize(model_, 0, &status), KSERR_INTERRUPTED);
    EXPECT_EQ(method(), korva_test::kMethodQuadraticBarrier);
    EXPECT_EQ(location, 3);
}

}  // namespace
