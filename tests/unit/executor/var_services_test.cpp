/*
 * Calls the engine's variable, set, name and solution services directly and checks what they leave
 * in the model state. The fixture builds a small model from variables, rows, primitive sets and
 * derived sets; a test then writes state arrays through put and putr, calls one service and reads
 * the result back through get, getr or an output argument. Variables, rows and members are
 * numbered from 1. Status variables often start at an odd value such as -1 or 77, so that a test
 * can tell a written status from an untouched one.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/compiler/var_bounds.h"
#include "engine/executor/member_names.h"
#include "engine/executor/solution_fetchers.h"
#include "tests/unit/executor/services_fixture.h"

namespace {

class VarBoundsTest : public ServicesFixture {
protected:
    void SetUp() override {
        ServicesFixture::SetUp();
        variables(4);
    }
    // Status starts at -1, so a 0 in the tests proves that the call itself reported success.
    int32_t apply(int32_t v, double lo, double up) {
        int32_t status = -1;
        APPLY_VAR_BOUNDS(work(), st(), v, lo, up, status);
        return status;
    }
};

// Each call narrows the range already held: -5..5 met with -2..10 leaves -2..5, the larger lower
// bound and the smaller upper bound.
TEST_F(VarBoundsTest, SecondBoundsIntersectWithTheFirst) {
    EXPECT_EQ(apply(1, -5, 5), 0);
    EXPECT_EQ(lower(1), -5);
    EXPECT_EQ(upper(1), 5);
    EXPECT_EQ(apply(1, -2, 10), 0);
    EXPECT_EQ(lower(1), -2);
    EXPECT_EQ(upper(1), 5);
}

// Refused bounds must leave the old pair intact. With 2..3 held, 0..1 would give lower 2 above
// upper 1; 3.5..2 is empty in itself; 2e307 is refused under a separate code for exceeding
// infinity.
TEST_F(VarBoundsTest, EmptyIntersectionChangesNothing) {
    ASSERT_EQ(apply(2, 2, 3), 0);
    EXPECT_EQ(apply(2, 0, 1), BOUNDS_EMPTY);  // @BIN on (2, 3)
    EXPECT_EQ(lower(2), 2);
    EXPECT_EQ(upper(2), 3);
    EXPECT_EQ(apply(2, 3.5, 2), BOUNDS_EMPTY);
    EXPECT_EQ(apply(2, 0, 2e307), BOUNDS_BEYOND_INFINITY);
    EXPECT_EQ(upper(2), 3);
}

TEST_F(VarBoundsTest, FreeMarkerAndClamping) {
    const double pinf = st().PINF;
    ASSERT_EQ(apply(3, 0, -pinf), 0);  // @FREE
    EXPECT_EQ(lower(3), 0);
    EXPECT_EQ(upper(3), -pinf);
    EXPECT_EQ(get(st().VARSTATH, 3), 1);
    putr(st().VARVALH, 3, 5.0);
    ASSERT_EQ(apply(3, 0, 1), 0);  // @BIN on a free variable
    EXPECT_EQ(lower(3), 0);
    EXPECT_EQ(upper(3), 1);
    EXPECT_EQ(getr(st().VARVALH, 3), 1.0);
    ASSERT_EQ(apply(4, -pinf, pinf), 0);
    EXPECT_EQ(upper(4), -pinf);
    ASSERT_EQ(apply(4, -1, 1), 0);
    EXPECT_EQ(lower(4), -1);
    EXPECT_EQ(upper(4), 1);
    // A negative variable number names the same variable.
    ASSERT_EQ(apply(-4, 0, 0.5), 0);
    EXPECT_EQ(upper(4), 0.5);
}

// Status 6 marks a variable whose value is held: 7 stays although the new range is 0..1, whereas
// the free variable in the previous test was clamped.
TEST_F(VarBoundsTest, FixedVariableKeepsItsValue) {
    put(st().VARSTATH, 1, 6);
    putr(st().VARVALH, 1, 7.0);
    ASSERT_EQ(apply(1, 0, 1), 0);
    EXPECT_EQ(getr(st().VARVALH, 1), 7.0);
}

// The stage count can grow but not shrink. Going from -1 to 2 fills three sample sizes, one more
// than the count, with -1, and gives variables and rows the stage INTBIG. Asking for 1 succeeds
// but leaves 2. Asking for 3 adds a fourth sample size and keeps the 50 already stored. A negative
// count returns status 2.
TEST_F(VarBoundsTest, StageCountCreatesTheStochasticArrays) {
    rows(3);
    st().NSTAGES = -1;
    int32_t status = -1;
    SET_STAGE_COUNT(work(), st(), 2, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(st().NSTAGES, 2);
    for (int32_t i = 1; i <= 3; ++i) EXPECT_EQ(get(st().SAMPSIZEH, i), -1);
    for (int32_t v = 1; v <= 4; ++v) EXPECT_EQ(get(st().VARSTAGEH, v), INTBIG);
    for (int32_t r = 1; r <= 3; ++r) EXPECT_EQ(get(st().ROWSTAGEH, r), INTBIG);
    put(st().SAMPSIZEH, 3, 50);
    SET_STAGE_COUNT(work(), st(), 1, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(st().NSTAGES, 2);
    SET_STAGE_COUNT(work(), st(), 3, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(get(st().SAMPSIZEH, 3), 50);  // the old last stage keeps its size
    EXPECT_EQ(get(st().SAMPSIZEH, 4), -1);
    SET_STAGE_COUNT(work(), st(), -1, status);
    EXPECT_EQ(status, 2);
}

class ValueServicesTest : public ServicesFixture {};

// The attributes of one member lie side by side. With the set starting at variable 2 and three
// attributes, member A has P, Q, R at 2, 3, 4, member B at 5, 6, 7 and member C at 8, 9, 10, so Q
// is found at 3, 6 and 9. Five values are offered but the set has three members, so 3 is returned
// and the rest are ignored. Stored variables also get status 6 and the given number, 7, in
// VARSETH.
TEST_F(ValueServicesTest, StoreVarValuesFollowsTheLayout) {
    const int32_t s = primitive("S", {"A", "B", "C"}, {"P", "Q", "R"});
    variables(12);
    put(st().SETVARH, s, 2);
    const double values[] = {10, 20, 30, 40, 50};
    EXPECT_EQ(STORE_VAR_VALUES(work(), st(), 2, values, 5, 7), 3);  // attribute Q
    EXPECT_EQ(getr(st().VARVALH, 3), 10);
    EXPECT_EQ(getr(st().VARVALH, 6), 20);
    EXPECT_EQ(getr(st().VARVALH, 9), 30);
    EXPECT_EQ(get(st().VARSTATH, 6), 6);
    EXPECT_EQ(get(st().VARSETH, 6), 7);
    EXPECT_EQ(getr(st().VARVALH, 4), 0);
    EXPECT_EQ(STORE_VAR_VALUES(work(), st(), 2, values, 0, 7), 0);
}

// A primitive set has one index position, itself, so positions 0 and 2 give -1. Being square takes
// two index positions of equal size: A by A passes, 3 by 2 does not.
TEST_F(ValueServicesTest, SetShapes) {
    const int32_t a = primitive("A", {"X", "Y", "Z"});
    const int32_t b = primitive("B", {"U", "V"});
    const int32_t ab = derived("AB", {a, b});
    const int32_t aa = derived("AA", {a, a});
    EXPECT_EQ(INDEX_SET_SIZE(work(), st(), a, 1), 3);
    EXPECT_EQ(INDEX_SET_SIZE(work(), st(), a, 2), -1);
    EXPECT_EQ(INDEX_SET_SIZE(work(), st(), a, 0), -1);
    EXPECT_EQ(INDEX_SET_SIZE(work(), st(), ab, 2), 2);
    EXPECT_FALSE(is_true(IS_SQUARE_MATRIX(work(), st(), ab)));
    EXPECT_TRUE(is_true(IS_SQUARE_MATRIX(work(), st(), aa)));
    EXPECT_FALSE(is_true(IS_SQUARE_MATRIX(work(), st(), a)));
    // The seed is the argument without sign and fraction, so -5.9 gives 5. A result of 0 is
    // replaced by 777, which is why 0.5 gives 777 too, and values too large for an integer stop at
    // INTBIG.
    EXPECT_EQ(RANDOM_SEED_OF(0), 777);
    EXPECT_EQ(RANDOM_SEED_OF(-5.9), 5);
    EXPECT_EQ(RANDOM_SEED_OF(0.5), 777);
    EXPECT_EQ(RANDOM_SEED_OF(1e12), INTBIG);
}

class NamesTest : public ServicesFixture {};

// The name's length comes back in n, so the strings are built from n and not from a terminator.
// Set numbers 0 and NSETS + 1 lie just outside the valid range and give length 0.
TEST_F(NamesTest, ElementNames) {
    const int32_t a = primitive("A", {"P", "Q", "R"}, {"X", "W"});
    const int32_t b = primitive("B", {"U", "V"});
    const int32_t ab = derived("AB", {a, b}, {"Y"});
    char text[800];
    int32_t n = -1;
    const double three[] = {3};
    ELEMENT_NAME_TEXT(work(), st(), 1, a, three, text, 800, n);
    EXPECT_EQ(std::string(text, n), "X(3)");
    ELEMENT_NAME_TEXT(work(), st(), 2, a, three, text, 800, n);
    EXPECT_EQ(std::string(text, n), "W(3)");
    const double two[] = {1, 0.5};
    ELEMENT_NAME_TEXT(work(), st(), 1, ab, two, text, 800, n);
    EXPECT_EQ(std::string(text, n), "Y(1,0.5)");
    ELEMENT_NAME_TEXT(work(), st(), 1, 0, two, text, 800, n);
    EXPECT_EQ(n, 0);
    EXPECT_EQ(text[0], ' ');
    ELEMENT_NAME_TEXT(work(), st(), 1, st().NSETS + 1, two, text, 800, n);
    EXPECT_EQ(n, 0);
}

// The text is returned in a block that the caller must release with RLSBLK before the handle is
// used for the next name. In a name of two parts the first is padded to four characters: member 2
// of A and member 3 of B give "B", three blanks and "Z", length 5.
TEST_F(NamesTest, MemberNameTexts) {
    const int32_t a = primitive("A", {"A", "B", "C"});
    const int32_t b = primitive("B", {"X", "Y", "Z"});
    const int32_t ab = derived("AB", {a, b});
    put(st().SETI4H, ab, -1);  // dense: all combinations
    put(st().SETCARDH, ab, 9);
    put(st().SETI5H, ab, 1);
    const double values[] = {2, 3};
    const int32_t indexes[] = {-1, -1};
    BLOCK_HANDLE h = 0;
    int32_t length = 0, status = -1;
    SET_MEMBER_NAME_TEXT(work(), st(), ab, values, indexes, 2, 1, h, length, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(length, 5);
    const char* text = reinterpret_cast<const char*>(block_addr(work(), st(), h));
    EXPECT_EQ(std::string(text, length), "B   Z");
    RLSBLK(st(), h);
    SET_MEMBER_NAME_TEXT(work(), st(), a, values, indexes, 1, 1, h, length, status);
    ASSERT_EQ(status, 0);
    // One character more than the length is read, to show that a terminator follows the name and
    // is not counted.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(block_addr(work(), st(), h)), length + 1),
              std::string("B") + '\0');
    RLSBLK(st(), h);
    // A has three members, so 4 is outside the set; the length is reset to 0 along with the error
    // status.
    const double bad[] = {4};
    SET_MEMBER_NAME_TEXT(work(), st(), a, bad, indexes, 1, 1, h, length, status);
    EXPECT_EQ(status, MEMBER_NAME_OUT_OF_SET);
    EXPECT_EQ(length, 0);
    // An index of -1 means that the number in values is used as it stands; 3 here is refused as a
    // variable index.
    const int32_t variable_index[] = {3};
    SET_MEMBER_NAME_TEXT(work(), st(), a, values, variable_index, 1, 1, h, length, status);
    EXPECT_EQ(status, MEMBER_NAME_VARIABLE_INDEX);
    EXPECT_EQ(SET_NAME_PARTS(work(), st(), ab), 2);
    EXPECT_EQ(SET_NAME_PARTS(work(), st(), a), 1);
    EXPECT_EQ(SET_NAME_PARTS(work(), st(), 0), 0);
}

class FetchersTest : public ServicesFixture {
protected:
    void SetUp() override {
        ServicesFixture::SetUp();
        variables(2);
        rows(3);
    }
};

// The last argument switches snapping on. The limit is inclusive: 1e-9 equals CUTOFF and becomes
// 0, -1.1e-9 is just beyond it and is kept, and with the argument at 0 the raw 1e-9 comes back.
TEST_F(FetchersTest, SnapAndRowSigns) {
    st().CUTOFF = 1e-9;
    putr(st().VARVALH, 1, 1e-9);
    putr(st().VARVALH, 2, -1.1e-9);
    double value = 0, dj = 0;
    GET_VAR_SOLUTION(work(), st(), 1, value, dj, 1);
    EXPECT_EQ(value, 0.0);
    GET_VAR_SOLUTION(work(), st(), 2, value, dj, 1);
    EXPECT_EQ(value, -1.1e-9);
    GET_VAR_SOLUTION(work(), st(), 1, value, dj, 0);
    EXPECT_EQ(value, 1e-9);

    // Row types are -1 for >=, 0 for equality and 1 for <=. An equality row reports its slack as a
    // negative amount whichever sign was stored, so 2 and -2 both give -2; the other two rows
    // return the stored slack here. The dual is 0 until DUALCO is set.
    put(st().ROWTYPH, 1, -1);
    putr(st().ROWSLKH, 1, 3);
    put(st().ROWTYPH, 2, 0);
    putr(st().ROWSLKH, 2, 2);
    put(st().ROWTYPH, 3, 1);
    putr(st().ROWSLKH, 3, 4);
    putr(st().ROWDUALH, 3, 0.5);
    double dual = 0;
    st().HASPRIMAL = LFALSE;
    GET_ROW_SOLUTION(work(), st(), 1, value, dual, 0);
    EXPECT_EQ(value, 3);
    st().HASPRIMAL = LTRUE;  // a satisfied >= row keeps its surplus
    GET_ROW_SOLUTION(work(), st(), 1, value, dual, 0);
    EXPECT_EQ(value, 3);
    GET_ROW_SOLUTION(work(), st(), 2, value, dual, 0);
    EXPECT_EQ(value, -2);
    putr(st().ROWSLKH, 2, -2);
    GET_ROW_SOLUTION(work(), st(), 2, value, dual, 0);
    EXPECT_EQ(value, -2);
    st().DUALCO = 0;
    GET_ROW_SOLUTION(work(), st(), 3, value, dual, 0);
    EXPECT_EQ(value, 4);
    EXPECT_EQ(dual, 0);
    st().DUALCO = 1;
    GET_ROW_SOLUTION(work(), st(), 3, value, dual, 0);
    EXPECT_EQ(dual, 0.5);
}

// With no stages, the status keeps its 77 and the results still get defined values. The last two
// form an inverted pair, 1e307 then -1e307, which cannot be mistaken for a real range.
TEST_F(FetchersTest, StatisticsWithoutScenarios) {
    st().NSTAGES = -1;
    double results[4];
    int32_t status = 77;
    SP_STATISTICS(work(), st(), 1, 1, 0, results, status);
    EXPECT_EQ(status, 77);
    EXPECT_EQ(results[0], 0);
    EXPECT_EQ(results[1], 0);
    EXPECT_EQ(results[2], 1e307);
    EXPECT_EQ(results[3], -1e307);
}

}  // namespace
