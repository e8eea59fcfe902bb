// The wrapper layer: null defaults, flags and sentinels, handle passing, and
// the composite routines, checked against a recording double of the library.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/solverlib/wrappers.h"
#include "tests/unit/korva/korva_recording_double.h"

using korva_test::Call;
using korva_test::RecordingKorva;

namespace {

// The wrappers take the address of this word, and the library must receive the word's value as its
// first argument. BoundsVariantAsksForTheBoundsAlone checks that; the other tests against the
// double start at position 2 or later.
const intptr_t kModelWord = 0x5a5a10;  // a handle the double never dereferences

// Positions count from 1 in the library's argument order, so a model handle is position 1. The
// is_pointer test tells a null pointer from an integer 0, and at() throws when the call has fewer
// arguments than the position asks for.
bool is_null(const Call& c, size_t position) { return c.args.at(position - 1).is_pointer && c.args[position - 1].pointer == nullptr; }

// Yields null for a number argument too, because Arg::pointer keeps its default there. A check for
// null therefore goes through is_null, which also looks at the kind of the argument.
const void* pointer_at(const Call& c, size_t position) { return c.args.at(position - 1).pointer; }

// Numbers were widened to double by to_arg, so an int 2 compares as 2.0 and a char as its
// character code. A pointer argument gives 0.0.
double value_at(const Call& c, size_t position) { return c.args.at(position - 1).value; }

TEST(KorvaWrappers, TableHoldsEveryWrapper) { EXPECT_EQ(KORVA_WRAPPER_COUNT, 193); }

TEST(KorvaWrappers, BoundsVariantAsksForTheBoundsAlone) {
    // Construction clears the recording and installs the table, and the destructor puts the
    // previous table back. The object must therefore exist before the first wrapper call and
    // outlive the last one.
    RecordingKorva korva;
    // A function without a chosen code returns 0, so a nonzero code is needed to see that the
    // wrapper hands the result through.
    korva.set_code("KSgetLPData", 2009);
    intptr_t m = kModelWord;
    double lb[3], ub[3];
    EXPECT_EQ(W_KSgetLPData_BOUNDS(&m, lb, ub), 2009);  // the library's code unchanged
    const Call* c = korva.only_call("KSgetLPData");
    // only_call gives null for no call and for more than one, so this also proves that the wrapper
    // called the library exactly once.
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->args.size(), 12u);
    EXPECT_EQ(pointer_at(*c, 1), reinterpret_cast<const void*>(kModelWord));
    for (size_t i = 2; i <= 10; ++i) EXPECT_TRUE(is_null(*c, i)) << "argument " << i;
    EXPECT_EQ(pointer_at(*c, 11), lb);
    EXPECT_EQ(pointer_at(*c, 12), ub);
}

TEST(KorvaWrappers, LPDataVariantsPassOnlyTheirNamedOutputs) {
    RecordingKorva korva;
    intptr_t m = kModelWord;
    int sense = 0, starts[4], lengths[4], rows[4];
    double constant = 0, obj[3], rhs[3], values[4];
    char types[3];
    // The order of these five calls matters: each entry of the table below finds its call by its
    // index in the recording.
    W_KSgetLPData_OBJ(&m, &sense, &constant, obj);
    W_KSgetLPData_RHS(&m, rhs);
    W_KSgetLPData_CONTYPES(&m, types);
    W_KSgetLPData_COLLENS(&m, lengths);
    W_KSgetLPData_MATRIX(&m, starts, rows, values);
    ASSERT_EQ(korva.calls().size(), 5u);
    struct Expect {
        size_t call;
        // Maps a library position to the address expected there. Any position from 2 to 12 that is
        // absent from the map must arrive as null, so an output passed by mistake fails as surely
        // as a missing one.
        std::map<size_t, const void*> wanted;
    };
    const Expect cases[] = {
        {0, {{2, &sense}, {3, &constant}, {4, obj}}},
        {1, {{5, rhs}}},
        {2, {{6, types}}},
        {3, {{8, lengths}}},
        {4, {{7, starts}, {9, values}, {10, rows}}},  // coefficients before row indices
    };
    for (const Expect& e : cases) {
        const Call& c = korva.calls()[e.call];
        // Starts at 2 because position 1 is the model handle. For the OBJ call, positions 2 to 4
        // are in the map and 5 to 12 must be null.
        for (size_t i = 2; i <= 12; ++i) {
            auto it = e.wanted.find(i);
            if (it == e.wanted.end())
                EXPECT_TRUE(is_null(c, i)) << "call " << e.call << " argument " << i;
            else
                EXPECT_EQ(pointer_at(c, i), it->second) << "call " << e.call << " argument " << i;
        }
    }
}

TEST(KorvaWrappers, BlockStructureCountPassesNullForBothArraysAndTheType) {
    RecordingKorva korva;
    intptr_t m = kModelWord;
    int blocks = 0;
    EXPECT_EQ(W_KSgetBlockStructure_COUNT(&m, &blocks), 0);
    const Call* c = korva.only_call("KSgetBlockStructure");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(pointer_at(*c, 2), &blocks);
    EXPECT_TRUE(is_null(*c, 3));
    EXPECT_TRUE(is_null(*c, 4));
    EXPECT_TRUE(is_null(*c, 5));
}

TEST(KorvaWrappers, ColumnBlockArrayStartingWithMinusOneArrivesAsNull) {
    RecordingKorva korva;
    intptr_t m = kModelWord;
    int blocks = 2, type = 0;
    int row_blocks[3] = {0, 1, 1};
    // The first element alone is the sentinel. The array below starts with 0, a valid block
    // number, and so must be passed on.
    int no_columns[3] = {-1, 0, 0};
    int columns[3] = {0, 1, 0};
    // The column array is an output here, yet its content on entry decides whether the library
    // sees it. A caller must set the first element before the call, even though the library may
    // overwrite it.
    W_KSgetBlockStructure(&m, &blocks, row_blocks, no_columns, &type);
    W_KSgetBlockStructure(&m, &blocks, row_blocks, columns, &type);
    W_KSloadBlockStructure(&m, blocks, row_blocks, no_columns, 3);
    W_KSloadBlockStructure(&m, blocks, row_blocks, columns, 3);
    ASSERT_EQ(korva.calls().size(), 4u);
    EXPECT_TRUE(is_null(korva.calls()[0], 4));
    EXPECT_EQ(pointer_at(korva.calls()[1], 4), columns);
    EXPECT_TRUE(is_null(korva.calls()[2], 4));
    EXPECT_EQ(pointer_at(korva.calls()[3], 4), columns);
    // The sentinel in the column array leaves the row array alone: it still arrives at its own
    // position.
    EXPECT_EQ(pointer_at(korva.calls()[2], 3), row_blocks);
    EXPECT_EQ(value_at(korva.calls()[2], 2), 2.0);
    EXPECT_EQ(value_at(korva.calls()[2], 5), 3.0);
}

TEST(KorvaWrappers, RegressionWeightsStartingWithZeroArriveAsNull) {
    RecordingKorva korva;
    double y[3], x[6], b[2], res[3], stats[4];
    double no_weights[3] = {0.0, 1.0, 1.0};
    // Zeros after the first element do not switch the weights off, since the test is on element 0
    // alone.
    double weights[3] = {1.0, 0.0, 0.0};
    W_KSregress(3, 2, y, x, b, no_weights, res, stats);
    W_KSregress(3, 2, y, x, b, weights, res, stats);
    ASSERT_EQ(korva.calls().size(), 2u);
    const Call& off = korva.calls()[0];
    // This function takes no handle, so position 1 is already the first count and the weights are
    // at position 6.
    EXPECT_EQ(value_at(off, 1), 3.0);
    EXPECT_EQ(value_at(off, 2), 2.0);
    EXPECT_EQ(pointer_at(off, 3), y);
    EXPECT_TRUE(is_null(off, 6));
    EXPECT_EQ(pointer_at(off, 7), res);
    EXPECT_EQ(pointer_at(korva.calls()[1], 6), weights);
}

TEST(KorvaWrappers, ConeIndexArrayOnlyWhenTheCountIsNonzeroOnEntry) {
    RecordingKorva korva;
    intptr_t m = kModelWord;
    char type[2];
    // The count is both input and output. The double writes nothing back, so it stays 0 through
    // the first call and has to be set to 3 by hand for the second.
    int count = 0, columns[3];
    W_KSgetConeDatai(&m, 4, type, &count, columns);
    count = 3;
    W_KSgetConeDatai(&m, 4, type, &count, columns);
    ASSERT_EQ(korva.calls().size(), 2u);
    for (const Call& c : korva.calls()) {
        EXPECT_EQ(value_at(c, 2), 4.0);
        EXPECT_TRUE(is_null(c, 4));  // the cone parameter is never asked for
        EXPECT_EQ(pointer_at(c, 5), &count);
    }
    EXPECT_TRUE(is_null(korva.calls()[0], 6));
    EXPECT_EQ(pointer_at(korva.calls()[1], 6), columns);
}

TEST(KorvaWrappers, NLPRangesPairsFollowTheirFlags) {
    RecordingKorva korva;
    intptr_t m = kModelWord;
    int work = 0;
    double a1[2], a2[2], a3[2], a4[2], a5[2], a6[2];
    // Each flag governs the pair of arrays after it and is not passed on itself: 11 wrapper
    // arguments become 8 library arguments. With flags 1, 1, 0 the last pair, positions 7 and 8,
    // arrives as null.
    W_KSgetNLPRanges(&m, &work, 1, a1, a2, 1, a3, a4, 0, a5, a6);
    const Call* c = korva.only_call("KSgetNLPRanges");
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->args.size(), 8u);
    EXPECT_EQ(pointer_at(*c, 2), &work);
    EXPECT_EQ(pointer_at(*c, 3), a1);
    EXPECT_EQ(pointer_at(*c, 4), a2);
    EXPECT_EQ(pointer_at(*c, 5), a3);
    EXPECT_EQ(pointer_at(*c, 6), a4);
    EXPECT_TRUE(is_null(*c, 7));
    EXPECT_TRUE(is_null(*c, 8));
}

TEST(KorvaWrappers, LoadNLPCodeDropsTheIndexListAndStartPointByTheirFlags) {
    RecordingKorva korva;
    intptr_t m = kModelWord;
    int senses[1] = {1}, code[4] = {}, index[2] = {}, obj_start[1] = {}, obj_len[1] = {}, starts[2] = {}, lens[2] = {};
    char con_types[2] = {'L', 'E'}, var_types[2] = {'C', 'C'};
    double constants[1] = {}, initial[2] = {}, lb[2] = {}, ub[2] = {};
    // The 0 after the code length 4 is the flag for index, and the 0 after constants is the flag
    // for initial. Both arrays are real here, so a null at the library can come from the flags
    // alone.
    W_KSloadNLPCode(&m, 2, 1, 2, 1, senses, con_types, var_types, code, 4, 0, index, constants, 0, initial, obj_start,
                    obj_len, starts, lens, lb, ub);
    W_KSloadNLPCode(&m, 2, 1, 2, 1, senses, con_types, var_types, code, 4, 1, index, constants, 1, initial, obj_start,
                    obj_len, starts, lens, lb, ub);
    ASSERT_EQ(korva.calls().size(), 2u);
    const Call& off = korva.calls()[0];
    // The wrapper's 21 arguments less the two flags. Everything after a dropped flag moves
    // forward, which is why the last array, ub, is checked at position 19.
    ASSERT_EQ(off.args.size(), 19u);
    EXPECT_EQ(value_at(off, 2), 2.0);
    EXPECT_EQ(value_at(off, 10), 4.0);
    EXPECT_TRUE(is_null(off, 11));
    EXPECT_EQ(pointer_at(off, 12), constants);
    EXPECT_TRUE(is_null(off, 13));
    EXPECT_EQ(pointer_at(off, 19), ub);
    const Call& on = korva.calls()[1];
    // With both flags 1 the same two positions carry the arrays, so the nulls above are not fixed
    // values.
    EXPECT_EQ(pointer_at(on, 11), index);
    EXPECT_EQ(pointer_at(on, 13), initial);
}

TEST(KorvaWrappers, PtrVariantsPassTheAddressHeldInAnInteger) {
    RecordingKorva korva;
    intptr_t m = kModelWord;
    int columns[2] = {0, 1};
    double values[2] = {1.0, 2.0};
    // The integer holds the address of the array itself. The wrapper must turn it back into that
    // pointer, not pass the address of the integer.
    const intptr_t held = reinterpret_cast<intptr_t>(columns);
    W_KSaddLRWconstraint_PTR(&m, 'G', 2, held, values);
    const Call* c = korva.only_call("KSaddLRWconstraint");
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(value_at(*c, 2), static_cast<double>('G'));
    EXPECT_EQ(pointer_at(*c, 4), columns);
    EXPECT_EQ(pointer_at(*c, 5), values);

    W_KSaddLRWNumbers_PTR(&m, 2, reinterpret_cast<intptr_t>(values));
    const Call* n = korva.only_call("KSaddLRWNumbers");
    ASSERT_NE(n, nullptr);
    EXPECT_EQ(pointer_at(*n, 3), values);
    // The wrapper has no parameter for the library's fourth argument and fills it with null.
    EXPECT_TRUE(is_null(*n, 4));
}

TEST(KorvaWrappers, ConstantsAndDiscardedWords) {
    RecordingKorva korva;
    intptr_t m = kModelWord;
    int nonzeros = 0, columns[1];
    double values[1], a[4], w[2], v[4];
    // Positions 2 and 3 are constants supplied by the wrapper, 0 and -1. The three arrays at
    // positions 5 to 7 are null because the count alone is wanted.
    W_KSgetCorrelationMatrix_COUNT(&m, &nonzeros);
    W_KSmodifyUpperBounds(&m, columns, values);
    W_KSgetEigs(2, 'V', a, w, v);
    W_KSsolveMipBnp(&m, 3);
    const Call* corr = korva.only_call("KSgetCorrelationMatrix");
    ASSERT_NE(corr, nullptr);
    EXPECT_EQ(value_at(*corr, 2), 0.0);
    EXPECT_EQ(value_at(*corr, 3), -1.0);
    EXPECT_EQ(pointer_at(*corr, 4), &nonzeros);
    for (size_t i = 5; i <= 7; ++i) EXPECT_TRUE(is_null(*corr, i));
    const Call* upper = korva.only_call("KSmodifyUpperBounds");
    ASSERT_NE(upper, nullptr);
    // The wrapper takes no count: it changes one bound per call and supplies the 1 itself.
    EXPECT_EQ(value_at(*upper, 2), 1.0);
    const Call* eigs = korva.only_call("KSgetEigs");
    ASSERT_NE(eigs, nullptr);
    EXPECT_NE(pointer_at(*eigs, 6), nullptr);  // a scratch word of the wrapper
    const Call* bnp = korva.only_call("KSsolveMipBnp");
    ASSERT_NE(bnp, nullptr);
    EXPECT_EQ(value_at(*bnp, 2), 3.0);
    EXPECT_TRUE(is_null(*bnp, 3));
    // The library's last output has no counterpart among the wrapper's arguments, so the wrapper
    // must still supply a place for it. Its value is lost to the caller.
    EXPECT_NE(pointer_at(*bnp, 4), nullptr);
}

TEST(KorvaWrappers, UsercalcRegistersTheEngineBridge) {
    RecordingKorva korva;
    intptr_t m = kModelWord;
    int state = 0;
    W_KSsetUsercalc(&m, &state);
    const Call* c = korva.only_call("KSsetUsercalc");
    ASSERT_NE(c, nullptr);
    // The caller gives just its state word. The callback is fixed by the wrapper, and the address
    // of the state arrives unchanged behind it.
    EXPECT_EQ(pointer_at(*c, 2), reinterpret_cast<const void*>(&USERCALC_BRIDGE));
    EXPECT_EQ(pointer_at(*c, 3), &state);
}

TEST(KorvaWrappers, InstructionCodeAddressesHeldInIntegers) {
    RecordingKorva korva;
    intptr_t m = kModelWord;
    int code[3];
    double constants[2];
    int ob = 0, ol = 0, rb[2], rl[2];
    // The first two outputs are addresses held in integers and the other four are ordinary
    // pointers. The library has 13 positions, and the six that the wrapper does not offer must be
    // null.
    W_KSgetInstruct(&m, reinterpret_cast<intptr_t>(code), reinterpret_cast<intptr_t>(constants), &ob, &ol, rb, rl);
    const Call* c = korva.only_call("KSgetInstruct");
    ASSERT_NE(c, nullptr);
    ASSERT_EQ(c->args.size(), 13u);
    EXPECT_EQ(pointer_at(*c, 5), code);
    EXPECT_EQ(pointer_at(*c, 6), constants);
    EXPECT_EQ(pointer_at(*c, 8), &ob);
    EXPECT_EQ(pointer_at(*c, 11), rl);
    for (size_t i : {2, 3, 4, 7, 12, 13}) EXPECT_TRUE(is_null(*c, i)) << i;
}

// ---- Against the library itself --------------------------------------------

TEST(KorvaWrappersLibrary, LifeCycleThroughTheHandleWords) {
    // No RecordingKorva lives in this test, so the calls reach the library. Starting from -1 shows
    // that the 0 checked below was written by the call.
    int error = -1;
    intptr_t env = W_KScreateEnvProdCode(&error, nullptr, nullptr, nullptr);
    ASSERT_NE(env, 0);
    EXPECT_EQ(error, 0);
    intptr_t model = W_KScreateModel(&env, &error);
    ASSERT_NE(model, 0);
    EXPECT_EQ(W_KSsetModelIntParameter(&model, 6609, 3), 0);
    int value = 0;
    EXPECT_EQ(W_KSgetModelIntParameter(&model, 6609, &value), 0);
    EXPECT_EQ(value, 3);
    intptr_t copy = W_KScopyModel(&model, &error);
    ASSERT_NE(copy, 0);
    EXPECT_EQ(W_KSdeleteModel(&copy), 0);
    // Deleting goes through the address of the word so that the word can be cleared, which keeps a
    // stale handle from being used again. The original model stays usable and is deleted next.
    EXPECT_EQ(copy, 0);
    EXPECT_EQ(W_KSdeleteModel(&model), 0);
    EXPECT_EQ(model, 0);
    // The environment goes last, after both models created under it.
    EXPECT_EQ(W_KSdeleteEnv(&env), 0);
    EXPECT_EQ(env, 0);
}

// The result is 1 when an environment was released and 0 when none was. KSENV ends as 0 in every
// case, while KSMODEL is cleared when the model was released with its environment.
TEST(KorvaWrappersLibrary, DeleteKorvaReleasesTheEnvironment) {
    PRXTYPE* st = static_cast<PRXTYPE*>(std::calloc(1, sizeof(PRXTYPE)));
    ASSERT_NE(st, nullptr);
    // calloc leaves both handle words zero, which is the state of a structure that never opened an
    // environment.
    EXPECT_EQ(DELETEKORVA(*st), 0);  // none: nothing to do
    int error = 0;
    st->KSENV = W_KScreateEnvProdCode(&error, nullptr, nullptr, nullptr);
    st->KSMODEL = 77;
    EXPECT_EQ(DELETEKORVA(*st), 1);
    EXPECT_EQ(st->KSENV, 0);
    EXPECT_EQ(st->KSMODEL, 77);  // not the library's: left alone
    st->KSENV = W_KScreateEnvProdCode(&error, nullptr, nullptr, nullptr);
    st->KSMODEL = W_KScreateModel(&st->KSENV, &error);
    ASSERT_NE(st->KSMODEL, 0);
    EXPECT_EQ(DELETEKORVA(*st), 1);
    EXPECT_EQ(st->KSMODEL, 0);  // the model went with its environment
    st->KSENV = 0x1234;          // a handle the library does not know
    EXPECT_EQ(DELETEKORVA(*st), 0);
    // The word is cleared although nothing was released, so a second call would find no
    // environment and do nothing.
    EXPECT_EQ(st->KSENV, 0);
    std::free(st);
}

TEST(KorvaWrappersLibrary, NotAvailableIsTheLibrarysCode) {
    EXPECT_EQ(W_NOT_AVAILABLE(), 2029);
    int error = 0;
    intptr_t env = W_KScreateEnvProdCode(&error, nullptr, nullptr, nullptr);
    intptr_t model = W_KScreateModel(&env, &error);
    EXPECT_EQ(W_KSsolveExternally(&model, 1), 2029);
    // The model is deleted before the environment it was created in.
    W_KSdeleteModel(&model);
    W_KSdeleteEnv(&env);
}

// ---- Composite routines ----------------------------------------------------

// Fakes of the library functions the composites read, over a small model.
struct FakeModel {
    // The defaults describe a linear model of 4 variables and 3 constraints with no quadratic
    // terms or chance sets. Each test fills in just the parts its composite reads.
    int variables = 4, constraints = 3;
    // While both counts are 0 the NLP composites answer 0 without asking for the NLP data. One of
    // them being nonzero is enough to make them read it.
    int nl_constraint_nz = 0, nl_objective_nz = 0;
    // One byte per constraint, nonzero for a nonlinear row.
    std::vector<char> nonlinear_rows;
    // per_variable has one count per variable, while objective_list holds variable indices, so the
    // two have to be merged by index.
    std::vector<int> per_variable, objective_list;
    // Three parallel lists, one entry per quadratic term. They must have equal length, because the
    // number of terms is reported from qc_rows alone. A row of -1 stands for the objective.
    std::vector<int> qc_rows, qc_first, qc_second;
    std::vector<double> objective;
    int chance_sets = 0;
    std::vector<int> chance_rows;
    // Sets are numbered from 0, so -1 means that none fails.
    int fail_chance_set = -1;
};

// The fakes are stored as plain function pointers, so their lambdas cannot capture anything. The
// model they read has to be reachable through a function like this one.
FakeModel& fake() {
    static FakeModel f;
    return f;
}

// Call this before setting fields of fake(), since it resets them. A replaced entry no longer goes
// through the recording template: it must record its own call, and set_code has no effect on it.
void install_fakes(RecordingKorva& korva) {
    fake() = FakeModel{};
    korva.table.KSgetDimensions = [](pKSmodel, int* v, int* c, int*, int*, int*, int*, int* nlc, int* nlo, int*, int*,
                                     int*) {
        korva_test::recording().calls.push_back({"KSgetDimensions", {}});
        if (v) *v = fake().variables;
        if (c) *c = fake().constraints;
        if (nlc) *nlc = fake().nl_constraint_nz;
        if (nlo) *nlo = fake().nl_objective_nz;
        return 0;
    };
    // The copies are as long as the vectors of the fake, not as long as the caller's buffers, so a
    // test must not give a vector more entries than the model has variables or constraints.
    korva.table.KSgetNLPData = [](pKSmodel, int*, int* per_var, int*, int*, int* obj_count, int* obj_list, double*,
                                  char* rows) {
        korva_test::recording().calls.push_back({"KSgetNLPData", {}});
        if (rows) std::memcpy(rows, fake().nonlinear_rows.data(), fake().nonlinear_rows.size());
        if (per_var) std::copy(fake().per_variable.begin(), fake().per_variable.end(), per_var);
        if (obj_count) *obj_count = static_cast<int>(fake().objective_list.size());
        if (obj_list) std::copy(fake().objective_list.begin(), fake().objective_list.end(), obj_list);
        return 0;
    };
    korva.table.KSgetInfo = [](pKSmodel, int item, void* result) {
        // The item is the one argument the fakes record; the other replaced functions log an empty
        // argument list, so tests can count their calls but not inspect them.
        korva_test::recording().calls.push_back({"KSgetInfo", {korva_test::to_arg(item)}});
        int* out = static_cast<int*>(result);
        if (item == KORVA_INFO_QUADRATIC_TERMS) *out = static_cast<int>(fake().qc_rows.size());
        else if (item == KORVA_INFO_VARIABLES) *out = fake().variables;
        else if (item == KORVA_INFO_CHANCE_SETS) *out = fake().chance_sets;
        else return 2029;
        return 0;
    };
    korva.table.KSgetQCData = [](pKSmodel, int* rows, int* first, int* second, double*) {
        korva_test::recording().calls.push_back({"KSgetQCData", {}});
        if (rows) std::copy(fake().qc_rows.begin(), fake().qc_rows.end(), rows);
        if (first) std::copy(fake().qc_first.begin(), fake().qc_first.end(), first);
        if (second) std::copy(fake().qc_second.begin(), fake().qc_second.end(), second);
        return 0;
    };
    korva.table.KSgetLPData = [](pKSmodel, int*, double*, double* obj, double*, char*, int*, int*, double*, int*,
                                 double*, double*) {
        korva_test::recording().calls.push_back({"KSgetLPData", {}});
        if (obj) std::copy(fake().objective.begin(), fake().objective.end(), obj);
        return 0;
    };
    korva.table.KSgetNLPObjectiveData = [](pKSmodel, int* count, int* list, double*) {
        korva_test::recording().calls.push_back({"KSgetNLPObjectiveData", {}});
        *count = static_cast<int>(fake().objective_list.size());
        // The list is optional, so a caller can ask for the count first with null and fetch the
        // entries once it has room for them.
        if (list) std::copy(fake().objective_list.begin(), fake().objective_list.end(), list);
        return 0;
    };
    korva.table.KSgetChanceConstraint = [](pKSmodel, int set, int*, int* count, int*, double*, double*) {
        korva_test::recording().calls.push_back({"KSgetChanceConstraint", {}});
        // Returns before the count is written, as a failing call leaves no result to add.
        if (set == fake().fail_chance_set) return 2009;
        *count = fake().chance_rows.at(set);
        return 0;
    };
}

TEST(KorvaComposites, NLPVarCountOfALinearModelIsZeroWithoutReadingNLPData) {
    RecordingKorva korva;
    install_fakes(korva);
    intptr_t m = kModelWord;
    // Starts from a value that cannot be the answer, so the 0 below must have been written by the
    // composite.
    int count = 99;
    EXPECT_EQ(KSgetNLPVarCount(&m, &count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(korva.count("KSgetNLPData"), 0);
}

TEST(KorvaComposites, NLPVarCountCountsEachVariableOnce) {
    RecordingKorva korva;
    install_fakes(korva);
    fake().nl_constraint_nz = 3;
    // Variables 0 and 2 have a nonzero count. The objective list adds 3 and repeats 0, so the
    // distinct variables are 0, 2 and 3: three, where a plain sum would give four.
    fake().per_variable = {2, 0, 1, 0};
    fake().objective_list = {0, 3};  // 0 is already counted
    intptr_t m = kModelWord;
    int count = 0;
    EXPECT_EQ(KSgetNLPVarCount(&m, &count), 0);
    EXPECT_EQ(count, 3);
}

TEST(KorvaComposites, NLPConstraintCountCountsTheFlagBytes) {
    RecordingKorva korva;
    install_fakes(korva);
    intptr_t m = kModelWord;
    int count = 5;
    EXPECT_EQ(KSgetNLPConstraintCount(&m, &count), 0);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(korva.count("KSgetNLPData"), 0);
    // A nonlinear objective alone now makes the composite read the row flags. Of {0, 1, 1} two are
    // set.
    fake().nl_objective_nz = 1;
    fake().nonlinear_rows = {0, 1, 1};
    EXPECT_EQ(KSgetNLPConstraintCount(&m, &count), 0);
    EXPECT_EQ(count, 2);
}

TEST(KorvaComposites, QCExpressionCountWithOnlyObjectiveTermsIsOne) {
    RecordingKorva korva;
    install_fakes(korva);
    // Three terms in the same row make one expression, and the objective counts as a row of its
    // own. With rows {-1, 2, 2} below, the objective and row 2 make two.
    fake().qc_rows = {-1, -1, -1};
    fake().qc_first = {0, 1, 0};
    fake().qc_second = {0, 1, 1};
    intptr_t m = kModelWord;
    int count = 0;
    EXPECT_EQ(KSgetQCExpressionCount(&m, &count), 0);
    EXPECT_EQ(count, 1);
    fake().qc_rows = {-1, 2, 2};
    EXPECT_EQ(KSgetQCExpressionCount(&m, &count), 0);
    EXPECT_EQ(count, 2);
}

TEST(KorvaComposites, QCVarCountCountsDistinctVariablesOfBothLists) {
    RecordingKorva korva;
    install_fakes(korva);
    intptr_t m = kModelWord;
    int count = 7;
    EXPECT_EQ(KSgetQCVarCount(&m, &count), 0);  // no quadratic terms
    EXPECT_EQ(count, 0);
    EXPECT_EQ(korva.count("KSgetQCData"), 0);
    fake().qc_rows = {-1, 0, 1};
    // The union of {0, 2, 2} and {2, 3, 2} is 0, 2 and 3. A variable that appears in both lists,
    // or is squared as in the last term, counts once.
    fake().qc_first = {0, 2, 2};
    fake().qc_second = {2, 3, 2};
    EXPECT_EQ(KSgetQCVarCount(&m, &count), 0);
    EXPECT_EQ(count, 3);
}

TEST(KorvaComposites, ObjectiveNonzeroCounts) {
    RecordingKorva korva;
    install_fakes(korva);
    // The linear objective has nonzeros at 0 and 3 and the nonlinear one at 1 and 3. The first
    // composite counts the union, three variables, and the second the linear coefficients alone,
    // two.
    fake().objective = {1.0, 0.0, 0.0, -2.0};
    fake().objective_list = {1, 3};
    intptr_t m = kModelWord;
    int count = 0;
    EXPECT_EQ(KSgetObjectiveNZCount(&m, &count), 0);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(COUNT_LINEAR_OBJECTIVE_NZ(&m, &count), 0);
    EXPECT_EQ(count, 2);
}

TEST(KorvaComposites, ChanceConstraintRowsSumTheSetsAndKeepZeroOnFailure) {
    RecordingKorva korva;
    install_fakes(korva);
    fake().chance_sets = 3;
    fake().chance_rows = {2, 4, 1};
    intptr_t m = kModelWord;
    int count = 0;
    EXPECT_EQ(COUNT_CHANCE_CONSTRAINT_ROWS(&m, &count), 0);
    EXPECT_EQ(count, 7);
    // Set 0 has already contributed 2 rows when set 1 fails. The partial sum is dropped: the
    // caller gets the library's code and a count of 0.
    fake().fail_chance_set = 1;
    EXPECT_EQ(COUNT_CHANCE_CONSTRAINT_ROWS(&m, &count), 2009);
    EXPECT_EQ(count, 0);
}

TEST(KorvaComposites, FailingDimensionsReturnTheLibrarysCode) {
    RecordingKorva korva;
    // The plain recording entry is used here without the fakes, so the outputs are never filled.
    // The composite must not use them, and it clears the count from 12 to 0.
    korva.set_code("KSgetDimensions", 2003);
    intptr_t m = kModelWord;
    int count = 12;
    EXPECT_EQ(KSgetNLPConstraintCount(&m, &count), 2003);
    EXPECT_EQ(count, 0);
}

TEST(KorvaComposites, FindIISFetchesThePartialSetAfterALimit) {
    struct Case {
        // expected is the code of the fetch when that is nonzero, otherwise the code of the
        // search. A search ending in 2017 followed by a fetch failing with 2009 gives 2009.
        int find_code, get_code, expected;
        bool fetched;
    };
    const Case cases[] = {
        {0, 0, 0, true},         {2016, 0, 2016, true}, {2017, 0, 2017, true}, {2023, 0, 2023, true},
        {2017, 2009, 2009, true}, {2001, 0, 2001, false}, {-1, 0, -1, true},
    };
    for (const Case& c : cases) {
        // A new object for each case empties the recording and the codes, so the call counts below
        // belong to this case alone.
        RecordingKorva korva;
        korva.set_code("KSfindIIS", c.find_code);
        korva.set_code("KSgetIIS", c.get_code);
        intptr_t m = kModelWord;
        int a[7][2];
        EXPECT_EQ(W_KSfindIIS(&m, a[0], a[1], a[2], a[3], a[4], a[5], a[6], 2), c.expected) << c.find_code;
        EXPECT_EQ(korva.count("KSgetIIS"), c.fetched ? 1 : 0) << c.find_code;
        const Call* find = korva.only_call("KSfindIIS");
        ASSERT_NE(find, nullptr);
        // The wrapper takes this number last, and the library takes it right after the handle.
        EXPECT_EQ(value_at(*find, 2), 2.0);
        if (c.fetched) {
            // Seven arrays follow the handle, so the seventh is at position 8.
            EXPECT_EQ(pointer_at(*korva.only_call("KSgetIIS"), 8), a[6]);
        }
    }
}

TEST(KorvaComposites, FindIUSFetchesOnlyAfterSuccess) {
    // Unlike the IIS routine, a search that stopped with 2017 is not followed by a fetch and its
    // code is returned as it is. After a 0 the fetch runs, and its 2009 becomes the result.
    for (int code : {0, 2017}) {
        RecordingKorva korva;
        korva.set_code("KSfindIUS", code);
        korva.set_code("KSgetIUS", 2009);
        intptr_t m = kModelWord;
        int a[3][2];
        EXPECT_EQ(W_KSfindIUS(&m, a[0], a[1], a[2], 1), code == 0 ? 2009 : code);
        EXPECT_EQ(korva.count("KSgetIUS"), code == 0 ? 1 : 0);
    }
}

TEST(KorvaComposites, AllDiffSizesAreStartPlusLengthOfTheLastSet) {
    RecordingKorva korva;
    korva.table.KSgetALLDIFFData = [](pKSmodel, int* count, int* sizes, int*, int*, int* starts, int*) {
        if (count) *count = 3;
        // The last set starts at 5 and has 4 members, so the total is 5 + 4 = 9.
        if (sizes) sizes[0] = 2, sizes[1] = 3, sizes[2] = 4;
        if (starts) starts[0] = 0, starts[1] = 2, starts[2] = 5;
        return 0;
    };
    intptr_t m = kModelWord;
    int number = 0, total = 0;
    EXPECT_EQ(W_KSgetALLDIFFData_SIZES(&m, &number, &total), 0);
    EXPECT_EQ(number, 3);
    EXPECT_EQ(total, 9);
}

TEST(KorvaComposites, PackNameListPacksInPlace) {
    char text[32] = "ROW1\0R2\0CONSTRAINT3";
    // The names start at offsets 0, 5 and 8, each after the terminator of the one before. Packing
    // drops the terminators, so in this order a name moves toward the front and never overwrites
    // one still to be moved.
    char* pointers[3] = {text, text + 5, text + 8};
    int ends[3] = {};
    PACK_NAME_LIST(text, ends, pointers, 3);
    EXPECT_EQ(std::string(text, 17), "ROW1R2CONSTRAINT3");
    // Each end is the running length so far: 4, then 4 + 2 = 6, then 6 + 11 = 17. A name begins
    // where the previous one ends.
    EXPECT_EQ(ends[0], 4);
    EXPECT_EQ(ends[1], 6);
    EXPECT_EQ(ends[2], 17);
}

TEST(KorvaComposites, GetAllNamesPacksVariablesAndConstraints) {
    RecordingKorva korva;
    korva.table.KSgetDimensions = [](pKSmodel, int* v, int* c, int*, int*, int*, int*, int*, int*, int*, int*, int*) {
        *v = 2;
        *c = 1;
        return 0;
    };
    korva.table.KSgetNameData = [](pKSmodel, char* title, char*, char*, char*, char*, char** con_ptrs, char* con_text,
                                   char** var_ptrs, char* var_text) {
        std::strcpy(title, "T");
        std::memcpy(con_text, "CAP\0", 4);
        con_ptrs[0] = con_text;
        // memcpy with an explicit length is needed because strcpy would stop at the zero after X.
        // The second name therefore starts at offset 2.
        std::memcpy(var_text, "X\0YY\0", 5);
        var_ptrs[0] = var_text;
        var_ptrs[1] = var_text + 2;
        return 0;
    };
    intptr_t m = kModelWord;
    char title[8] = {}, obj[8], rhs[8], rng[8], bnd[8], con_text[16] = {}, var_text[16] = {};
    int con_ends[1] = {}, var_ends[2] = {};
    EXPECT_EQ(GET_ALL_NAMES(&m, title, obj, rhs, rng, bnd, con_ends, con_text, var_ends, var_text), 0);
    EXPECT_STREQ(title, "T");
    EXPECT_EQ(std::string(var_text, 3), "XYY");
    // The ends count packed characters, 1 for X and 1 + 2 = 3 for YY, although YY lay at offset 2
    // in the library's text.
    EXPECT_EQ(var_ends[0], 1);
    EXPECT_EQ(var_ends[1], 3);
    EXPECT_EQ(std::string(con_text, 3), "CAP");
    EXPECT_EQ(con_ends[0], 3);
}

TEST(KorvaComposites, GetAllNamesWithoutDimensionsIs9001) {
    RecordingKorva korva;
    korva.set_code("KSgetDimensions", 2003);
    intptr_t m = kModelWord;
    char t[8], o[8], r[8], g[8], b[8], ct[8], vt[8];
    int ce[1], ve[1];
    // The library's 2003 is replaced by the routine's own code. Without the dimensions it does not
    // know how many names to pack, so the names are not requested at all.
    EXPECT_EQ(GET_ALL_NAMES(&m, t, o, r, g, b, ce, ct, ve, vt), 9001);
    EXPECT_EQ(korva.count("KSgetNameData"), 0);
}

}  // namespace
