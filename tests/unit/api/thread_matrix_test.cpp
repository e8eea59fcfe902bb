// The model loaded into the solver library is the same, byte for byte, for
// any thread count: the same script generated with NTHRDS 1 and 4 through the
// callable library, and every array the library gives back compared. The
// models are large enough (over 65,536 nonzeros) for every parallel stage of
// the generation to split its work: the structural analysis, the
// scalarization, the library's reading of the rows (the objective, over
// 131,072 words of code, read in stretches) and the read-back. Their
// objectives, and those of the models below, are long enough (4,096 members
// or more) to be generated in parts on the threads.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "api/praxd.h"
#include "api/praxd_internal.h"
#include "engine/kernel/prxtype.h"
#include "platform/korva/korva.h"

namespace {

// Everything the library holds of a linear or integer model.
struct LoadedModel {
    int rows = 0, columns = 0, nonzeros = 0, sense = 0;
    double constant = 0.0;
    std::vector<double> objective, rhs, coefficients, lower, upper;
    std::vector<char> row_types, column_types;
    std::vector<int> starts, lengths, row_indices;
};

template <class T>
bool same_bytes(const std::vector<T>& a, const std::vector<T>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(T)) == 0;
}

// Reads the model the library holds into m.
void read_loaded(pKSmodel library, LoadedModel& m) {
    ASSERT_EQ(KSgetDimensions(library, &m.columns, &m.rows, nullptr, &m.nonzeros, nullptr, nullptr, nullptr, nullptr,
                              nullptr, nullptr, nullptr),
              KSERR_NONE);
    m.objective.resize(m.columns);
    m.lower.resize(m.columns);
    m.upper.resize(m.columns);
    m.column_types.resize(m.columns);
    m.starts.resize(m.columns + 1);
    m.lengths.resize(m.columns);
    m.rhs.resize(m.rows);
    m.row_types.resize(m.rows);
    m.coefficients.resize(m.nonzeros);
    m.row_indices.resize(m.nonzeros);
    EXPECT_EQ(KSgetLPData(library, &m.sense, &m.constant, m.objective.data(), m.rhs.data(), m.row_types.data(),
                          m.starts.data(), m.lengths.data(), m.coefficients.data(), m.row_indices.data(),
                          m.lower.data(), m.upper.data()),
              KSERR_NONE);
    EXPECT_EQ(KSgetVarType(library, m.column_types.data()), KSERR_NONE);
}

// A command that does not exist, after STATS: its error message comes while
// the generated model is still loaded in the library.
constexpr const char* kMarker = "CHECK_THE_LOADED_MODEL";

struct Capture {
    LoadedModel model;
    bool read = false;
    std::vector<std::string> errors;
};

void on_error(pPrxEnv env, void* user, int, const char* text) {
    auto* capture = static_cast<Capture*>(user);
    if (std::strstr(text, kMarker) == nullptr) {
        capture->errors.emplace_back(text);
        return;
    }
    auto* library = env->state ? reinterpret_cast<pKSmodel>(env->state->KSMODEL) : nullptr;
    if (library == nullptr || capture->read) return;
    capture->read = true;
    read_loaded(library, capture->model);
}

// The model the script has loaded into the library after STATS.
LoadedModel generate(const std::string& model, int threads) {
    Capture capture;
    pPrxEnv env = KScreateEnvPrx();
    EXPECT_NE(env, nullptr);
    if (env == nullptr) return {};
    KSopenLogFilePrx(env, "/dev/null");
    KSsetCallbackErrorPrx(env, on_error, &capture);
    const std::string script =
        "SET TERSEO 1\nSET NTHRDS " + std::to_string(threads) + "\n" + model + "STATS\n" + kMarker + "\nQUIT\n";
    testing::internal::CaptureStdout();
    KSexecuteScriptPrx(env, script.c_str());
    testing::internal::GetCapturedStdout();
    EXPECT_TRUE(capture.read) << "the model was not loaded";
    EXPECT_TRUE(capture.errors.empty()) << capture.errors.front();
    EXPECT_EQ(KSdeleteEnvPrx(env), 0);
    return capture.model;
}

struct Family {
    const char* name;
    int nonzeros;  // of the matrix, objective row apart
    const char* model;
};

// The benchmark's two families, with their data computed in the model.
const Family kFamilies[] = {
    {"transport", 2 * 190 * 190, R"(MODEL:
SETS:
 SRC /1..190/: SUPPLY;
 DST /1..190/: DEMAND;
 ROUTE( SRC, DST): COST, X;
ENDSETS
CALC:
@FOR( DST( J): DEMAND( J) = 10 + @MOD( 17 * J, 41));
@FOR( SRC( I): SUPPLY( I) = 40 + @MOD( 13 * I, 11));
@FOR( ROUTE( I, J): COST( I, J) = 1 + @MOD( 7 * I + 31 * J, 97));
ENDCALC
MIN = @SUM( ROUTE( I, J): COST( I, J) * X( I, J));
@FOR( SRC( I): @SUM( DST( J): X( I, J)) <= SUPPLY( I));
@FOR( DST( J): @SUM( SRC( I): X( I, J)) >= DEMAND( J));
END
)"},
    {"p-median", 3 * 150 * 150 + 150, R"(MODEL:
SETS:
 NODE /1..150/: XC, YC, OPEN;
 ARC( NODE, NODE): ASSIGN;
ENDSETS
CALC:
P = 15;
@FOR( NODE( I): XC( I) = @MOD( 389 * I, 1001); YC( I) = @MOD( 613 * I, 997));
ENDCALC
MIN = @SUM( ARC( I, J): @SQRT( ( XC( I) - XC( J))^2 + ( YC( I) - YC( J))^2) * ASSIGN( I, J));
@FOR( NODE( I): @SUM( NODE( J): ASSIGN( I, J)) = 1);
@FOR( ARC( I, J): ASSIGN( I, J) <= OPEN( J));
@SUM( NODE( J): OPEN( J)) = P;
@FOR( NODE( J): @BIN( OPEN( J)));
END
)"},
};

// Everything loaded, the same bytes.
void expect_same(const LoadedModel& one, const LoadedModel& four) {
    EXPECT_EQ(one.rows, four.rows);
    EXPECT_EQ(one.columns, four.columns);
    EXPECT_EQ(one.nonzeros, four.nonzeros);
    EXPECT_EQ(one.sense, four.sense);
    EXPECT_EQ(std::memcmp(&one.constant, &four.constant, sizeof one.constant), 0);
    EXPECT_TRUE(same_bytes(one.objective, four.objective));
    EXPECT_TRUE(same_bytes(one.rhs, four.rhs));
    EXPECT_TRUE(same_bytes(one.row_types, four.row_types));
    EXPECT_TRUE(same_bytes(one.starts, four.starts));
    EXPECT_TRUE(same_bytes(one.lengths, four.lengths));
    EXPECT_TRUE(same_bytes(one.coefficients, four.coefficients));
    EXPECT_TRUE(same_bytes(one.row_indices, four.row_indices));
    EXPECT_TRUE(same_bytes(one.lower, four.lower));
    EXPECT_TRUE(same_bytes(one.upper, four.upper));
    EXPECT_TRUE(same_bytes(one.column_types, four.column_types));
}

TEST(LoadedMatrixThreads, SameBytesAtOneAndFourThreads) {
    for (const Family& family : kFamilies) {
        SCOPED_TRACE(family.name);
        const LoadedModel one = generate(family.model, 1), four = generate(family.model, 4);
        ASSERT_EQ(one.nonzeros, family.nonzeros);
        expect_same(one, four);
    }
}

// Objectives generated in parts (a member range of their outer sum per
// thread) whose pieces must join to the one-thread row exactly: conditions
// on the sum (the first members left out, or not), a nested sum, variables
// repeated across members and within one, constants of data in every term
// (the objective's constant is their sum, added in the one-thread order),
// quotients and functions of data folded into values, and a quadratic term
// (a row that folded and is not linear is written whole, unfolded).
const Family kObjectives[] = {
    {"conditions, nested sums, repeated variables, constants", 2 * 80 * 70 + 80, R"(MODEL:
SETS:
 A /1..80/: W, Y;
 B /1..70/: V;
 AB( A, B): C, X;
ENDSETS
CALC:
@FOR( A( I): W( I) = 1 + @MOD( 7 * I, 13));
@FOR( B( J): V( J) = 0.5 + @MOD( 3 * J, 11) / 7);
@FOR( AB( I, J): C( I, J) = @MOD( 11 * I + 5 * J, 23) / 3);
ENDCALC
MIN = @SUM( AB( I, J) | @MOD( I + J, 5) #NE# 0: C( I, J) * X( I, J) + 0.1 * C( I, J) + W( I) * Y( I)
      - X( I, J) / 3 + @SUM( B( K) | K #LE# 3: V( K) * X( I, K))) + 17.5;
@FOR( A( I): @SUM( B( J): X( I, J)) + Y( I) >= W( I));
@FOR( B( J): @SUM( A( I): X( I, J)) <= 40 * V( J));
END
)"},
    {"first members left out, folded functions of data", 2 * 80 * 70, R"(MODEL:
SETS:
 A /1..80/: W;
 B /1..70/: V;
 AB( A, B): C, X;
ENDSETS
CALC:
@FOR( A( I): W( I) = 1 + @MOD( 7 * I, 13));
@FOR( B( J): V( J) = 0.5 + @MOD( 3 * J, 11) / 7);
@FOR( AB( I, J): C( I, J) = @MOD( 11 * I + 5 * J, 23) / 3);
ENDCALC
MAX = @SUM( AB( I, J) | I #GT# 1 #OR# J #GT# 40: @SQRT( C( I, J) + V( J)) * X( I, J) + @LOG( 1 + C( I, J))
      + X( I, 1) / W( I));
@FOR( A( I): @SUM( B( J): X( I, J)) <= W( I));
@FOR( B( J): @SUM( A( I): X( I, J)) <= 40 * V( J));
END
)"},
    {"the first 350 members left out", 2 * 80 * 70, R"(MODEL:
SETS:
 A /1..80/;
 B /1..70/;
 AB( A, B): C, X;
ENDSETS
CALC:
@FOR( AB( I, J): C( I, J) = @MOD( 11 * I + 5 * J, 23) / 3);
ENDCALC
MIN = @SUM( AB( I, J) | I #GT# 5: @EXP( C( I, J) / 10) * X( I, J) + C( I, J));
@FOR( A( I): @SUM( B( J): X( I, J)) >= 1);
@FOR( B( J): @SUM( A( I): X( I, J)) <= 9);
END
)"},
    {"@FORs in parts: conditions, two rows a member, equalities that fix variables", 0, R"(MODEL:
SETS:
 A /1..80/: W, Y;
 B /1..70/;
 AB( A, B): C, X;
ENDSETS
CALC:
@FOR( A( I): W( I) = 1 + @MOD( 7 * I, 13));
@FOR( AB( I, J): C( I, J) = @MOD( 11 * I + 5 * J, 23) / 3);
ENDCALC
MIN = @SUM( AB( I, J): C( I, J) * X( I, J)) + @SUM( A( I): Y( I));
@FOR( AB( I, J) | @MOD( I * J, 3) #NE# 1: X( I, J) + Y( I) <= W( I) + 50; X( I, J) - Y( I) >= -C( I, J));
@FOR( AB( I, J) | I #LE# 70 #AND# J #LT# I: X( I, J) - X( J, I) <= C( I, J));
@FOR( AB( I, J) | I #EQ# J: X( I, J) = 2);
@FOR( A( I): @SUM( B( J): X( I, J)) >= 3);
END
)"},
};

TEST(LoadedMatrixThreads, ObjectivesInPartsSameBytesAtOneAndFourThreads) {
    for (const Family& family : kObjectives) {
        SCOPED_TRACE(family.name);
        const LoadedModel one = generate(family.model, 1), four = generate(family.model, 4);
        if (family.nonzeros > 0) {
            ASSERT_EQ(one.nonzeros, family.nonzeros);
        }
        ASSERT_GT(one.rows, 0) << one.nonzeros;
        expect_same(one, four);
    }
}

}  // namespace
