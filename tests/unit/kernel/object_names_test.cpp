/*
 * Covers the two directions between model objects and their names. Index values are turned into a
 * member's position or a variable number, and variable and row numbers are turned back into text
 * such as COST( A, B). The fixtures write the model's tables by hand: set members, first variable
 * numbers, late members, and the rows with their index frames. The lookups read those tables, so
 * the counts in the record (NVARS, NUMCON, NLATEMEMB) must match what was laid out. Searching for
 * a row also moves a cursor kept in the record.
 */
#include "engine/kernel/object_names.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/kernel/set_builder.h"
#include "tests/unit/kernel/set_tables_fixture.h"

namespace {

class MemberPosition : public SetTablesFixture {
protected:
    void SetUp() override {
        SetTablesFixture::SetUp();
        i_ = primitive("I", {"I1", "I2", "I3"});
        j_ = primitive("J", {"J1", "J2", "J3", "J4"});
        p_ = primitive("P", {"P1", "P2", "P3", "P4", "P5"});
        d_ = derived("D", {i_, j_});
        int32_t status = 0;
        BUILD_SET(work(), st(), d_, status);
        ASSERT_EQ(status, 0);
    }
    // OUT of SET_MEMBER_POSITION for the values (from plain values unless
    // from_variable marks a position).
    int32_t position(int32_t att, int32_t s, std::vector<double> values, int32_t check = 0,
                     std::vector<int32_t> objidx = {}) {
        // Positions without an object index get -1, which marks a plain value.
        objidx.resize(values.size(), -1);
        int32_t out = 99;
        SET_MEMBER_POSITION(work(), st(), att, s, check, values.data(), objidx.data(),
                            static_cast<int32_t>(values.size()), out);
        return out;
    }
    int32_t i_ = 0, j_ = 0, p_ = 0, d_ = 0;
};

TEST_F(MemberPosition, DenseSetByMixedRadix) {
    // The last position varies fastest: (2 - 1) * 4 + 3 = 7. With attribute 0 the result is where
    // the member starts in the element list, and a member of a two-position set takes two words
    // there, so member 7 starts at 13.
    EXPECT_EQ(position(0, d_, {2.0, 3.0}), 2 * (7 - 1) + 1);  // member 7
    EXPECT_EQ(position(0, d_, {2.4, 3.6}), 2 * (8 - 1) + 1);  // member 8: 3.6 rounds to 4
    EXPECT_EQ(position(0, d_, {4.0, 1.0}), MEMBER_NOT_FOUND);
    EXPECT_EQ(position(0, d_, {1.0, 4.5}), MEMBER_NOT_FOUND);
    EXPECT_EQ(position(0, d_, {1.0, 0.4}), MEMBER_NOT_FOUND);
    // The value is far beyond int32, so the range has to be settled before any conversion to an
    // integer.
    EXPECT_EQ(position(0, d_, {1.0, 1e300}), MEMBER_NOT_FOUND);
}

TEST_F(MemberPosition, IndexValuesAreTakenFromTheTopOfTheStack) {
    std::vector<double> values = {9.0, 9.0, 2.4, 3.6};
    std::vector<int32_t> objidx = {-1, -1, -1, -1};
    int32_t out = 0;
    // Four values are on the stack but D uses two, so the 9.0 entries below are ignored. The top
    // pair rounds to (2, 4), member 8, which starts at 2 * 7 + 1 = 15.
    SET_MEMBER_POSITION(work(), st(), 0, d_, 0, values.data(), objidx.data(), 4, out);
    EXPECT_EQ(out, 15);
}

TEST_F(MemberPosition, VariableIndexIsRefusedBeforeAnyRangeTest) {
    EXPECT_EQ(position(0, d_, {2.0, 3.0}, 1, {7, -1}), MEMBER_INDEX_VARIABLE);
    // 9.0 is out of range as well, but within one position the test for a variable index comes
    // first.
    EXPECT_EQ(position(0, d_, {9.0, 3.0}, 1, {7, -1}), MEMBER_INDEX_VARIABLE);
    EXPECT_EQ(position(0, d_, {2.0, 3.0}, 0, {7, -1}), 13);  // no check asked
    EXPECT_EQ(position(0, p_, {2.0}, 1, {3}), MEMBER_INDEX_VARIABLE);
}

TEST_F(MemberPosition, PrimitiveSetRoundsHalvesAwayFromZero) {
    // Members of a primitive set take one word each, so member n lies at first + n - 1. 0.49
    // rounds to 0 and 5.5 to 6, both outside 1 to 5.
    const int32_t first = get(st().SETELEMH, p_);
    EXPECT_EQ(position(0, p_, {0.49}), MEMBER_NOT_FOUND);
    EXPECT_EQ(position(0, p_, {0.5}), first);
    EXPECT_EQ(position(0, p_, {5.5}), MEMBER_NOT_FOUND);
    EXPECT_EQ(position(0, p_, {3.0}), first + 2);
}

TEST_F(MemberPosition, SetOutsideTheModel) {
    EXPECT_EQ(position(0, st().NSETS + 1, {1.0}), 0);
    EXPECT_EQ(position(0, 0, {1.0}), MEMBER_NOT_FOUND);
}

TEST_F(MemberPosition, LateMemberVariableComesFromTheLateMemberBlock) {
    // Set P has 5 members, the last 2 added late; their variables were laid
    // out apart, at 40 and 70. Two attributes.
    const int32_t s = primitive("L", {"L1", "L2", "L3", "L4", "L5"}, {"U", "V"});
    put(st().SETVARH, s, 10);
    // With 2 of the 5 members late, members 1 to 3 use the regular area from 10, and members 4 and
    // 5 use entries 1 and 2 of the late block.
    put(st().SETLATEH, s, 2);
    BLOCK_HANDLE late = 0;
    table(late, 2);
    put(late, 1, 40);
    put(late, 2, 70);
    put(st().SETLATEVARH, s, late);
    st().NLATEMEMB = 2;
    // Regular members follow the usual formula: 10 + (2 - 1) + (3 - 1) * 2 = 15. Member 5 is the
    // second late one, so its attribute 2 is 70 + 1 = 71.
    EXPECT_EQ(position(2, s, {3.0}), 10 + 1 + 2 * 2);
    EXPECT_EQ(position(2, s, {5.0}), 71);
    EXPECT_EQ(position(1, s, {4.0}), 40);
}

TEST_F(MemberPosition, AttributeVariable) {
    // Three attributes, variables from 100: attribute 2 at member 4 is 110.
    const int32_t s = primitive("S", {"S1", "S2", "S3", "S4"}, {"X", "Y", "Z"});
    put(st().SETVARH, s, 100);
    // A member's attributes lie side by side, so the step from one member to the next is the
    // attribute count: 100 + (2 - 1) + (4 - 1) * 3 = 110.
    EXPECT_EQ(position(2, s, {4.0}), 110);
}

TEST_F(MemberPosition, SparseSetThroughItsMemberHash) {
    const int32_t s = derived("S", {i_, j_});
    // Adding members through the hash makes the set sparse, and they are numbered in the order
    // added. (3, 4) is therefore member 2 and starts at word 3.
    for (auto t : std::vector<std::vector<int32_t>>{{1, 2}, {3, 4}, {2, 1}}) {
        int32_t status = 0;
        SET_HASH_ADD_MEMBER(work(), st(), s, t.data(), status);
        ASSERT_EQ(status, 0);
    }
    EXPECT_EQ(position(0, s, {3.0, 4.0}), 2 * (2 - 1) + 1);
    EXPECT_EQ(position(0, s, {2.0, 2.0}), MEMBER_NOT_FOUND);
    // The pair (2, 2) is not a member, yet the variable index is what gets reported.
    EXPECT_EQ(position(0, s, {2.0, 2.0}, 1, {-1, 4}), MEMBER_INDEX_VARIABLE);
}

TEST_F(MemberPosition, DenseSetChecksPositionsInOrder) {
    // The first position that fails decides: out of range before a variable
    // index at a later position, a variable index before a later range.
    EXPECT_EQ(position(0, d_, {9.0, 3.0}, 1, {-1, 7}), MEMBER_NOT_FOUND);
    EXPECT_EQ(position(0, d_, {2.0, 9.0}, 1, {7, -1}), MEMBER_INDEX_VARIABLE);
}

// A layout gives every variable SET_MEMBER_POSITION gives, and refuses the
// sets whose members it cannot lay out.
TEST_F(MemberPosition, AttributeLayoutAgreesWithTheLookUp) {
    const int32_t dense = derived("DA", {i_, j_}, {"COST", "X"});
    int32_t status = 0;
    BUILD_SET(work(), st(), dense, status);
    ASSERT_EQ(status, 0);
    put(st().SETVARH, dense, 20);
    const int32_t prim = primitive("PA", {"A1", "A2", "A3"}, {"U", "V", "W"});
    put(st().SETVARH, prim, 60);
    // The list mixes members, values that round, and values out of range. Results are compared
    // with the lookup itself, so failures must agree too. For {2, 3} and attribute 2 both should
    // give 20 + 1 + 6 * 2 = 33.
    const std::vector<std::vector<double>> dense_values = {{1, 1}, {2, 3}, {3, 4}, {2.4, 3.6}, {0, 1}, {4, 1},
                                                           {1, 4.5}, {1, 1e300}, {-2, 1}};
    for (int32_t att : {1, 2}) {
        AttributeLayout layout;
        ASSERT_TRUE(ATTRIBUTE_LAYOUT(work(), st(), att, dense, layout));
        for (const auto& v : dense_values)
            EXPECT_EQ(LAYOUT_VARIABLE(layout, v.data()), position(att, dense, v)) << v[0] << ", " << v[1];
    }
    for (int32_t att : {1, 3}) {
        AttributeLayout layout;
        ASSERT_TRUE(ATTRIBUTE_LAYOUT(work(), st(), att, prim, layout));
        // With three members, 2.5 rounds up to the last one and 3.5 falls outside. Attribute 3 at
        // 2.5 is 60 + 2 + 2 * 3 = 68.
        for (double v : {1.0, 3.0, 0.5, 0.49, 2.5, 3.5, 4.0, -1.0})
            EXPECT_EQ(LAYOUT_VARIABLE(layout, &v), position(att, prim, {v})) << v;
    }
    AttributeLayout layout;
    EXPECT_FALSE(ATTRIBUTE_LAYOUT(work(), st(), 0, dense, layout));  // the member, not a variable
    EXPECT_FALSE(ATTRIBUTE_LAYOUT(work(), st(), 1, st().NSETS + 1, layout));
    // This set has not gone through BUILD_SET, so its members have no dense numbering to compute
    // from.
    const int32_t sparse = derived("SA", {i_, j_}, {"Y"});
    EXPECT_FALSE(ATTRIBUTE_LAYOUT(work(), st(), 1, sparse, layout));
    // The count belongs to the whole model: PA has no late members recorded here and is refused
    // all the same. Set it last, since the layouts above depend on it being 0.
    st().NLATEMEMB = 1;  // members added late are laid out apart
    EXPECT_FALSE(ATTRIBUTE_LAYOUT(work(), st(), 1, prim, layout));
}

class ObjectNames : public SetTablesFixture {
protected:
    void SetUp() override {
        SetTablesFixture::SetUp();
        a_ = primitive("S1", {"A", "C"});
        b_ = primitive("S2", {"B", "D"});
        link_ = derived("LINKS", {a_, b_}, {"COST"});
        one_ = primitive("ONE_SET", {"ONE", "TWO"}, {"X"});
        int32_t status = 0;
        BUILD_SET(work(), st(), link_, status);
        ASSERT_EQ(status, 0);
        // Variables as a packed model numbers them: COST over LINKS first
        // (1..4), then X over ONE_SET (5..6).
        put(st().SETVARH, link_, 1);
        put(st().SETVARH, one_, 5);
        // Must cover the last variable laid out, because numbers above NVARS are treated as
        // solver-side columns.
        st().NVARS = 6;
    }
    std::string name(bool row, int32_t k, int32_t room, int32_t* len_out = nullptr) {
        // Eight extra characters act as a guard that is checked on each call. The length carries
        // the room in and the name's length out.
        std::string buf(static_cast<size_t>(room) + 8, '#');
        int32_t len = room;
        if (row)
            ROW_NAME(work(), st(), k, buf.data(), len);
        else
            VARIABLE_NAME(work(), st(), k, buf.data(), len);
        if (len_out) *len_out = len;
        EXPECT_EQ(buf.substr(static_cast<size_t>(room)), std::string(8, '#')) << "wrote beyond the room";
        return buf.substr(0, static_cast<size_t>(std::max(len, 0)));
    }
    int32_t a_ = 0, b_ = 0, link_ = 0, one_ = 0;
};

TEST_F(ObjectNames, VariableOfATwoPositionSet) {
    const int32_t v = get(st().SETVARH, link_);  // COST( A, B)
    EXPECT_EQ(name(false, v, 40), "COST( A, B)");
    // The fourth variable of LINKS belongs to member 4, the last pair. As in the member numbering,
    // the second position varies fastest.
    EXPECT_EQ(name(false, v + 3, 40), "COST( C, D)");
    EXPECT_EQ(name(false, get(st().SETVARH, one_) + 1, 40), "X( TWO)");
}

TEST_F(ObjectNames, ScalarVariablesWithoutANameTableAreNotReadFromIt) {
    // A model part-way through loading: scalars counted, names not stored yet.
    st().NSCLVARS = 2;
    st().SCLNAMEH = 0;
    // Not read from a missing table: named as the set's variable it is.
    EXPECT_EQ(name(false, 1, 40), "COST( A, B)");
}

TEST_F(ObjectNames, VariableNameIsCutAtTheRoom) {
    std::string buf(16, '#');
    int32_t len = 6;
    VARIABLE_NAME(work(), st(), get(st().SETVARH, link_), buf.data(), len);
    // The blank after the parenthesis counts towards the length. No terminator is written, so the
    // caller must rely on the length.
    EXPECT_EQ(len, 6);
    EXPECT_EQ(buf.substr(0, 6), "COST( ");
    EXPECT_EQ(buf[6], '#');
}

TEST_F(ObjectNames, LateMemberVariablesAreNamedThroughTheLateMemberBlock) {
    // ONE_SET's second member was added late; its X variable lies at 9.
    BLOCK_HANDLE late = 0;
    table(late, 1);
    put(late, 1, 9);
    put(st().SETLATEVARH, one_, late);
    put(st().SETLATEH, one_, 1);
    st().NLATEMEMB = 1;
    // Raised to 9 so that the late variable still counts as one of the model's own. ONE_SET's
    // regular area shrinks to variable 5, which leaves 6 to 8 belonging to nothing.
    st().NVARS = 9;
    EXPECT_EQ(name(false, 5, 40), "X( ONE)");
    EXPECT_EQ(name(false, 6, 40), "");  // in no area: no name
    EXPECT_EQ(name(false, 9, 40), "X( TWO)");
}

TEST_F(ObjectNames, SolverSideColumnsAreNumbered) {
    st().COLNAMEWIDTH = 5;
    const int32_t k = st().NVARS + 2;
    // The number counts from the end of the model's variables, and COLNAMEWIDTH is the full width
    // including the prefix: 5 leaves three digits. A smaller room cuts the text and does not
    // shorten the number.
    EXPECT_EQ(name(false, k, 20), "_C002");
    EXPECT_EQ(name(false, k, 3), "_C0");  // never beyond the room
}

TEST_F(ObjectNames, ScalarVariablesComeFirst) {
    int32_t status = 0, cap = 0;
    NAME_TABLE_INSERT(work(), st(), st().SCLNAMEH, st().NSCLVARS, cap, "PROFIT", 6, st().SCLHASHH,
                      st().SCLHASHSZ, status);
    ASSERT_EQ(status, 0);
    // LINKS also starts at variable 1, but the scalar names are consulted first.
    EXPECT_EQ(name(false, 1, 40), "PROFIT");
    EXPECT_EQ(name(false, 1, 3), "PRO");
}

class RowNames : public ObjectNames {
protected:
    void SetUp() override {
        ObjectNames::SetUp();
        // Row 1 CAP( ONE), row 2 unnamed, row 3 CAP( TWO), row 4 FLOW( C, B).
        int32_t status = 0, cap = 0;
        // Both inserts share one capacity variable, since the second must know how much room the
        // first allocated.
        for (const char* n : {"CAP", "FLOW"}) {
            NAME_TABLE_INSERT(work(), st(), st().RNAMEH, st().NROWNAMES, cap, n, static_cast<int32_t>(strlen(n)),
                              st().RNAMEHASHH, st().RNAMEHASHSZ, status);
            ASSERT_EQ(status, 0);
        }
        table(st().ROWNAMEH, 20);
        // One entry longer than the row names, because a row's frame ends where the next row
        // begins.
        table(st().ROWBEGH, 21);
        table(st().SAROWH, 64);
        table(st().ROWNAMEDIMH, 4);
        put(st().ROWNAMEDIMH, 1, 1);
        put(st().ROWNAMEDIMH, 2, 2);
        // A frame holds the set numbers first and then the member numbers: row 4 has S1 and S2,
        // then members 2 and 1, which reads C, B. An unnamed row has an empty frame.
        const std::vector<std::vector<int32_t>> frames = {{one_, 1}, {}, {one_, 2}, {a_, b_, 2, 1}};
        const std::vector<int32_t> names = {1, 0, 1, 2};
        int32_t at = 1;
        for (size_t r = 0; r < frames.size(); ++r) {
            put(st().ROWNAMEH, static_cast<int32_t>(r + 1), names[r]);
            put(st().ROWBEGH, static_cast<int32_t>(r + 1), at);
            for (int32_t w : frames[r]) put(st().SAROWH, at++, w);
        }
        // Closes the last row. The begins are 1, 3, 3, 5 and 9, and the equal pair is the empty
        // frame of row 2.
        put(st().ROWBEGH, 5, at);
        st().NUMCON = 4;
    }
    int32_t find(int32_t q, std::vector<int32_t> sets, std::vector<double> values) {
        int32_t row = -1;
        FIND_GENERATED_ROW(work(), st(), q, sets.data(), values.data(), static_cast<int32_t>(values.size()), row);
        return row;
    }
};

TEST_F(RowNames, NamedUnnamedAndSolverSideRows) {
    EXPECT_EQ(name(true, 1, 40), "CAP( ONE)");
    EXPECT_EQ(name(true, 4, 40), "FLOW( C, B)");
    EXPECT_EQ(name(true, 2, 40), "2");
    st().ROWNAMEWIDTH = 6;
    // Row 7 lies 3 beyond the 4 rows of the model. The width of 6 includes the prefix, so four
    // digits remain.
    EXPECT_EQ(name(true, 7, 40), "_R0003");
    EXPECT_EQ(name(true, 4, 7), "FLOW( C");
}

TEST_F(RowNames, RowNameBlanksTheRestOfTheRoom) {
    std::string buf(12, '#');
    int32_t len = 12;
    ROW_NAME(work(), st(), 1, buf.data(), len);
    EXPECT_EQ(len, 9);
    EXPECT_EQ(buf, "CAP( ONE)   ");
}

TEST_F(RowNames, RowZeroHasNoName) {
    std::string buf(8, '#');
    int32_t len = 8;
    ROW_NAME(work(), st(), 0, buf.data(), len);
    EXPECT_EQ(len, 0);
    // Unlike a named row, row 0 leaves the buffer alone and does not blank it.
    EXPECT_EQ(buf, std::string(8, '#'));
}

TEST_F(RowNames, UnnamedRowSeventeen) {
    // Raised so that row 17 is one of the model's own; beyond NUMCON it would get a solver-side
    // name.
    st().NUMCON = 17;
    EXPECT_EQ(name(true, 17, 40), "17");
}

TEST_F(RowNames, FindGeneratedRowResumesAfterTheLastFound) {
    EXPECT_EQ(find(1, {one_}, {1.0}), 1);
    EXPECT_EQ(st().ROWCURSOR, 1);
    // The search goes on from the row after the cursor and so reaches row 3. Here 2.9 means member
    // 2, whereas SET_MEMBER_POSITION would round it to 3.
    EXPECT_EQ(find(1, {one_}, {2.9}), 3);  // member numbers are truncated
    EXPECT_EQ(find(2, {a_, b_}, {2.0, 1.0}), 4);
    EXPECT_EQ(find(1, {one_}, {1.0}), 1);  // wraps around
    // No row carries FLOW for A and B, so the search comes full circle and gives 0.
    EXPECT_EQ(find(2, {a_, b_}, {1.0, 1.0}), 0);
}

TEST_F(RowNames, NameWithoutRowsCyclesOnceAndKeepsTheCursor) {
    put(st().ROWNAMEDIMH, 3, 0);
    st().ROWCURSOR = 2;
    // No row uses name 3, so the search must stop after one round. The cursor moves only on a hit
    // and keeps its 2.
    EXPECT_EQ(find(3, {}, {}), 0);
    EXPECT_EQ(st().ROWCURSOR, 2);
}

TEST_F(ObjectNames, NameBlocksForMessages) {
    int32_t count = 0;
    const void* sets = OBJECT_NAME_BLOCK(work(), st(), NameBlock::Sets, count);
    ASSERT_NE(sets, nullptr);
    EXPECT_EQ(count, 4);
    char buf[NAMELEN];
    int32_t len = 0;
    GET_PACKED_NAME(sets, 3, NAMELEN, buf, len);
    EXPECT_EQ(std::string(buf, len), "LINKS");
    // This model has no chance sets, so there is no block to return and the count is reset from 4
    // to 0.
    EXPECT_EQ(OBJECT_NAME_BLOCK(work(), st(), NameBlock::ChanceSets, count), nullptr);
    EXPECT_EQ(count, 0);
    int32_t first = 0;
    SET_FIRST_ATTRIBUTE(work(), st(), one_, first);
    // Attributes are numbered across sets: COST of LINKS is 1, so X of ONE_SET is 2.
    EXPECT_EQ(first, 2);
}

}  // namespace
