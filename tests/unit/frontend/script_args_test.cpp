// Argument checks of automation script runs and the caller-pointer table.
#include <gtest/gtest.h>

#include "frontend/shell/script_args.h"

namespace {
// Bounds are inclusive: four values with lower bound 1 give an upper bound of 4. The array points
// into the vector, so the vector must outlive it and must not be resized, and writes through the
// array show up in it.
ScriptArray Doubles(std::vector<double>& v, int32_t lower) {
    ScriptArray a;
    a.type = SCRIPT_DOUBLE_ARRAY;
    a.lower = lower;
    a.upper = lower + static_cast<int32_t>(v.size()) - 1;
    a.data = v.data();
    return a;
}
ScriptArray Ints(std::vector<int32_t>& v, int32_t lower) {
    ScriptArray a;
    a.type = SCRIPT_INT_ARRAY;
    a.lower = lower;
    a.upper = lower + static_cast<int32_t>(v.size()) - 1;
    a.data = v.data();
    return a;
}
// Fixes the log name and discards the returned text and log, so that only the four arguments under
// test vary.
int Prepare(const ScriptValue& s, const ScriptValue& c, const ScriptValue& v, const ScriptValue& i, PointerTable& t) {
    std::string text, log;
    return PrepareScriptRun(s, ScriptValue::Text("run.log"), c, v, i, text, log, t);
}
}  // namespace

TEST(ScriptArgs, ResultCodes) {
    std::vector<double> values(4, 0.0);
    // The values have indices 0 to 3, so 4 is the first one past the end and -1 the first one
    // before the start.
    std::vector<int32_t> two = {0, 1}, outside = {0, 4}, negative = {-1};
    const ScriptValue quit = ScriptValue::Text("QUIT");
    const ScriptValue vals = ScriptValue::Array(Doubles(values, 0));
    PointerTable t;
    struct Case {
        const char* what;
        ScriptValue script, count, values, indices;
        int want;
    } cases[] = {
        {"quit alone", quit, ScriptValue::Integer(0), {}, {}, SCRIPT_OK},
        {"count 0 ignores the arrays", quit, ScriptValue::Integer(0), ScriptValue::Text("x"), ScriptValue::Integer(3), SCRIPT_OK},
        {"no script", ScriptValue{}, ScriptValue::Integer(0), {}, {}, SCRIPT_NO_SCRIPT},
        {"empty script", ScriptValue::Text(""), ScriptValue::Integer(0), {}, {}, SCRIPT_NO_SCRIPT},
        {"script not a string", ScriptValue::Integer(5), ScriptValue::Integer(0), {}, {}, SCRIPT_NO_SCRIPT},
        {"negative count", quit, ScriptValue::Integer(-1), {}, {}, SCRIPT_BAD_COUNT},
        {"count not a number", quit, ScriptValue::Text("many"), {}, {}, SCRIPT_CONVERSION},
        {"values not doubles", quit, ScriptValue::Integer(1), ScriptValue::Array(Ints(two, 0)), ScriptValue::Array(Ints(two, 0)), SCRIPT_BAD_VALUES},
        {"indices not integers", quit, ScriptValue::Integer(1), vals, vals, SCRIPT_BAD_INDICES},
        {"count 3, two indices", quit, ScriptValue::Integer(3), vals, ScriptValue::Array(Ints(two, 0)), SCRIPT_BAD_BOUNDS},
        {"index past the values", quit, ScriptValue::Integer(2), vals, ScriptValue::Array(Ints(outside, 0)), SCRIPT_BAD_BOUNDS},
        {"index before the values", quit, ScriptValue::Integer(1), vals, ScriptValue::Array(Ints(negative, 0)), SCRIPT_BAD_BOUNDS},
        {"two indices", quit, ScriptValue::Integer(2), vals, ScriptValue::Array(Ints(two, 0)), SCRIPT_OK},
    };
    for (const Case& c : cases) EXPECT_EQ(Prepare(c.script, c.count, c.values, c.indices, t), c.want) << c.what;
    ScriptArray twoD = Doubles(values, 0);
    // The element type is right but the shape is not. This gives the same code as indices of the
    // wrong type, while values of the wrong type give SCRIPT_BAD_VALUES.
    twoD.dimensions = 2;
    EXPECT_EQ(Prepare(quit, ScriptValue::Integer(1), ScriptValue::Array(twoD), ScriptValue::Array(Ints(two, 0)), t),
              SCRIPT_BAD_INDICES);
    ScriptArray unreadable = Doubles(values, 0);
    unreadable.boundsReadable = false;
    EXPECT_EQ(Prepare(quit, ScriptValue::Integer(1), ScriptValue::Array(unreadable), ScriptValue::Array(Ints(two, 0)), t),
              SCRIPT_BAD_BOUNDS);
    ScriptArray locked = Doubles(values, 0);
    locked.lockable = false;
    EXPECT_EQ(Prepare(quit, ScriptValue::Integer(1), ScriptValue::Array(locked), ScriptValue::Array(Ints(two, 0)), t),
              SCRIPT_VALUES_LOCKED);
}

TEST(ScriptArgs, PointersStayInsideTheCallersArray) {
    // Values with lower bound 1, indices with lower bound 1: @POINTER(1)
    // addresses value element index[1] - 1.
    std::vector<double> values = {10, 20, 30, 40};
    // Index 3 with lower bound 1 is element 2, the value 30, and index 1 is element 0, the value
    // 10.
    std::vector<int32_t> index = {3, 1};
    PointerTable t;
    ASSERT_EQ(Prepare(ScriptValue::Text("QUIT"), ScriptValue::Integer(2), ScriptValue::Array(Doubles(values, 1)),
                  ScriptValue::Array(Ints(index, 1)), t),
              SCRIPT_OK);
    double got[4] = {};
    // Get reads consecutive elements from where the pointer starts, here 30 and 40, and returns 0
    // on success.
    EXPECT_EQ(t.Get(1, 2, got), 0);
    EXPECT_EQ(got[0], 30);
    EXPECT_EQ(got[1], 40);
    // Pointer 2 starts at element 0, so all four values are within reach.
    EXPECT_EQ(t.Get(2, 4, got), 0);
    EXPECT_EQ(got[3], 40);
    // Past the array's end, or a pointer outside the table: refused.
    EXPECT_NE(t.Get(1, 3, got), 0);
    // A refused read clears the output; otherwise the 10 from the previous read would still be
    // there.
    EXPECT_EQ(got[0], 0.0);
    // Pointers count from 1 and this table holds two, so 3 and 0 are both outside it.
    EXPECT_NE(t.Get(3, 1, got), 0);
    EXPECT_NE(t.Get(0, 1, got), 0);
    const double in[2] = {7, 8};
    // Put writes straight into the caller's vector through the stored address, which the next two
    // checks read.
    EXPECT_EQ(t.Put(2, 2, in), 0);
    EXPECT_EQ(values[0], 7);
    EXPECT_EQ(values[1], 8);
    // Three elements from element 2 would run past the end. The whole write is refused, so not
    // even the first value changes.
    EXPECT_NE(t.Put(1, 3, in), 0);
    EXPECT_EQ(values[2], 30);
    // No table: zeros are read and writes go nowhere.
    PointerTable none;
    // An empty table returns 0, unlike a filled one given a pointer it does not hold.
    EXPECT_EQ(none.Get(1, 2, got), 0);
    EXPECT_EQ(got[0], 0.0);
    EXPECT_EQ(none.Put(1, 2, in), 0);
}
