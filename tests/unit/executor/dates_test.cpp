/*
 * Checks the conversions between calendar dates, day numbers and scalar time, which counts seconds
 * from 1 January of the base year held in the engine state. The fixture supplies a zeroed state
 * with base year 1900, and a test may move that year before converting. Known dates are converted
 * forwards, split back into fields, and pushed past their limits to see which inputs carry over
 * and which are refused.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <ctime>
#include <memory>

#include "engine/executor/dates.h"
#include "engine/kernel/prxtype.h"

namespace {

class Dates : public ::testing::Test {
protected:
    void SetUp() override {
        st = std::make_unique<PRXTYPE>();
        std::memset(st.get(), 0, sizeof(PRXTYPE));
        st->BASEYR = 1900;
    }
    std::unique_ptr<PRXTYPE> st;
};

// Day 1 is 1 March 1800, so 28 February 1800 is day 0. Weekdays count Monday as 1: 1 January 2024
// gives 1 and Saturday 1 January 2000 gives 6.
TEST_F(Dates, DayNumberTable) {
    const struct {
        int32_t day, month, year, number, weekday;
    } cases[] = {
        {1, 3, 1800, 1, 6},       {1, 1, 2000, 72990, 6}, {1, 1, 2024, 81756, 1},
        {29, 2, 2000, 73049, 2},  {28, 2, 1800, 0, 5},    {31, 12, 2099, 109514, 4},
    };
    for (const auto& c : cases) {
        int32_t number = -1, weekday = -1;
        DAY_NUMBER(c.day, c.month, c.year, number, weekday);
        EXPECT_EQ(number, c.number) << c.year << "-" << c.month << "-" << c.day;
        EXPECT_EQ(weekday, c.weekday) << c.year << "-" << c.month << "-" << c.day;
    }
}

// A number of 0 alone does not prove a date invalid, since 28 February 1800 also gives 0. The
// untouched weekday, still 99, tells the two apart.
TEST_F(Dates, DayNumberInvalidDatesGiveZeroAndLeaveTheWeekday) {
    const int32_t invalid[][3] = {{29, 2, 1900}, {31, 12, 1799}, {31, 4, 2001}, {0, 5, 2001},
                                  {32, 1, 2001}, {1, 13, 2001},  {1, 0, 2001},  {29, 2, 2023}};
    for (const auto& d : invalid) {
        int32_t number = -1, weekday = 99;
        DAY_NUMBER(d[0], d[1], d[2], number, weekday);
        EXPECT_EQ(number, 0) << d[2] << "-" << d[1] << "-" << d[0];
        EXPECT_EQ(weekday, 99);
    }
    int32_t number = 0, weekday = 0;
    DAY_NUMBER(29, 2, 2024, number, weekday);
    EXPECT_GT(number, 0);
}

TEST_F(Dates, ScalarTimeFromTheBaseYear) {
    double v = 0;
    EXPECT_EQ(DATE_TO_STM(*st, 1900, 1, 1, 0, 0, 0.0, v), LTRUE);
    EXPECT_EQ(v, 0.0);
    EXPECT_EQ(DATE_TO_STM(*st, 1900, 1, 2, 0, 0, 0.0, v), LTRUE);
    EXPECT_EQ(v, 86400.0);
    st->BASEYR = 2000;
    EXPECT_EQ(DATE_TO_STM(*st, 2000, 1, 1, 0, 0, 0.0, v), LTRUE);
    EXPECT_EQ(v, 0.0);
    EXPECT_EQ(DATE_TO_STM(*st, 2000, 1, 2, 0, 0, 0.0, v), LTRUE);
    EXPECT_EQ(v, 86400.0);
    // January and the leap February make 31 + 29 = 60 whole days before 1 March.
    EXPECT_EQ(DATE_TO_STM(*st, 2000, 3, 1, 12, 30, 15.5, v), LTRUE);
    EXPECT_EQ(v, 60.0 * 86400 + 12 * 3600 + 30 * 60 + 15.5);  // 2000 is a leap year
    EXPECT_EQ(DATE_TO_STM(*st, 1999, 12, 31, 0, 0, 0.0, v), LTRUE);
    EXPECT_EQ(v, -86400.0);
}

// Seconds that round to 60 carry through all larger fields: 59.999996 on New Year's Eve equals
// midnight of the next year, and 29 February 2000 at 23:59:59.999999 becomes 1 March at 0:00.
TEST_F(Dates, SecondRoundedTo60Carries) {
    double v = 0, want = 0;
    ASSERT_EQ(DATE_TO_STM(*st, 2001, 12, 31, 23, 59, 59.999996, v), LTRUE);
    ASSERT_EQ(DATE_TO_STM(*st, 2002, 1, 1, 0, 0, 0.0, want), LTRUE);
    EXPECT_EQ(v, want);
    int32_t y = 2000, mo = 2, d = 29, h = 23, mi = 59;
    double s = 59.999999;
    NORMALIZE_DATE_TIME(y, mo, d, h, mi, s);
    EXPECT_EQ(y, 2000);
    EXPECT_EQ(mo, 3);
    EXPECT_EQ(d, 1);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(mi, 0);
    EXPECT_EQ(s, 0.0);
}

TEST_F(Dates, OutOfRangeFieldsFailWithTheFailureValue) {
    EXPECT_EQ(STM_FAILURE_VALUE, -1.0000000150474662e30);
    // One field is wrong in each row. A second of exactly 60 is refused, although 59.999996 is
    // accepted and carried.
    const struct {
        int32_t mo, d, h, mi;
        double s;
    } bad[] = {{13, 1, 0, 0, 0.0}, {1, 0, 0, 0, 0.0}, {1, 1, 24, 0, 0.0}, {1, 1, 0, 60, 0.0},
               {1, 1, 0, 0, 60.0}, {1, 1, 0, 0, -0.5}, {2, 30, 0, 0, 0.0}};
    for (const auto& b : bad) {
        double v = 0;
        EXPECT_EQ(DATE_TO_STM(*st, 2001, b.mo, b.d, b.h, b.mi, b.s, v), LFALSE);
        EXPECT_EQ(v, STM_FAILURE_VALUE);
    }
    double v = 0;
    EXPECT_EQ(DATE_TO_STM(*st, -40000, 1, 1, 0, 0, 0.0, v), LTRUE);  // a year is never refused
    EXPECT_LT(v, 0.0);
}

TEST_F(Dates, SplitScalarTime) {
    int32_t y, mo, d, h, mi, wd;
    double s;
    ASSERT_EQ(STM2DMY(*st, 0.0, y, mo, d, h, mi, s, wd), LTRUE);
    EXPECT_EQ(y, 1900);
    EXPECT_EQ(mo, 1);
    EXPECT_EQ(d, 1);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(mi, 0);
    EXPECT_EQ(s, 0.0);
    EXPECT_EQ(wd, 1);  // 1 January 1900 was a Monday
    double v = 0;
    ASSERT_EQ(DATE_TO_STM(*st, 2024, 2, 29, 13, 14, 15.25, v), LTRUE);
    ASSERT_EQ(STM2DMY(*st, v, y, mo, d, h, mi, s, wd), LTRUE);
    EXPECT_EQ(y, 2024);
    EXPECT_EQ(mo, 2);
    EXPECT_EQ(d, 29);
    EXPECT_EQ(h, 13);
    EXPECT_EQ(mi, 14);
    EXPECT_DOUBLE_EQ(s, 15.25);
    EXPECT_EQ(wd, 4);  // a Thursday
    // One second before the base must round down to the previous day. Cutting towards zero would
    // leave it on 1 January 1900 with a negative time.
    ASSERT_EQ(STM2DMY(*st, -1.0, y, mo, d, h, mi, s, wd), LTRUE);
    EXPECT_EQ(y, 1899);
    EXPECT_EQ(mo, 12);
    EXPECT_EQ(d, 31);
    EXPECT_EQ(h, 23);
    EXPECT_EQ(mi, 59);
    EXPECT_EQ(s, 59.0);
}

// The clock is read twice, so the two values may differ by a moment; the tolerance is 2 seconds.
// tm_year counts from 1900 and tm_mon from 0, hence the additions.
TEST_F(Dates, TodayIsNow) {
    double now = TODAY_STM(*st);
    std::time_t t = std::time(nullptr);
    std::tm local;
    localtime_r(&t, &local);
    double want = 0;
    ASSERT_EQ(DATE_TO_STM(*st, local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour,
                          local.tm_min, local.tm_sec, want),
              LTRUE);
    EXPECT_NEAR(now, want, 2.0);
}

}  // namespace
