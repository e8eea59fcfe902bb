// The model loaded into the solver library is the same, byte for byte, for
// any thread count: the same script generated with NTHRDS 1 and 4 through the
// callable library, and every array the library gives back compared. The
// models are large enough (over 65,536 nonzeros) for every parallel stage of
// the generation to split its work: the structural analysis, the
// scalarization, the library's reading of the rows (the objective, over
// 131,072 words of code, read in stretches) and the read-back.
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

TEST(LoadedMatrixThreads, SameBytesAtOneAndFourThreads) {
    for (const Family& family : kFamilies) {
        SCOPED_TRACE(family.name);
        const LoadedModel one = generate(family.model, 1), four = generate(family.model, 4);
        ASSERT_EQ(one.nonzeros, family.nonzeros);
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
}

}  // namespace
