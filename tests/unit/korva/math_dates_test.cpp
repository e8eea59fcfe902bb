// The date functions: calendar arithmetic, scalar dates counted from the base
// date, times of day in seconds, weekdays 0 = Monday .. 6 = Sunday.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "platform/korva/korva.h"

namespace {

// The base date is library-wide: every test starts from 1 January 1900 and
// leaves it there.
class MathDates : public ::testing::Test {
protected:
    // The base date is state shared by the whole process, so a test that changed it would shift
    // the day counts in later ones. A fatal failure here makes GoogleTest skip the test body,
    // while TearDown still runs and sets the base again.
    void SetUp() override { ASSERT_EQ(KSdateSetBaseDate(1900, 1, 1), KSERR_NONE); }
    void TearDown() override { KSdateSetBaseDate(1900, 1, 1); }
};

// The four years cover the Gregorian cases: 1900 divides by 100 but not by 400, 2000 divides by
// 400, 2024 divides by 4 only, and 2023 does not divide by 4.
TEST_F(MathDates, LeapYears) {
    EXPECT_EQ(KSdateIsLeapYear(1900), 0);
    EXPECT_EQ(KSdateIsLeapYear(2000), 1);
    EXPECT_EQ(KSdateIsLeapYear(2024), 1);
    EXPECT_EQ(KSdateIsLeapYear(2023), 0);
}

TEST_F(MathDates, ScalarDatesFromTheBaseDate) {
    EXPECT_EQ(KSdateMakeDate(1900, 1, 1), 0);
    EXPECT_EQ(KSdateMakeDate(1900, 3, 1), 59);  // 1900 has no 29 February
    EXPECT_EQ(KSdateMakeDate(1899, 12, 31), -1);
    const int d = KSdateMakeDate(2000, 2, 29);
    // From 1900 to 2000 there are 100 * 365 days plus 24 leap days (1904 to 1996), 36524 in all.
    // January adds 31 and the days before 29 February add 28, which gives 36583.
    EXPECT_EQ(d, 36583);
    EXPECT_EQ(KSdateYear(d), 2000);
    EXPECT_EQ(KSdateMonth(d), 2);
    EXPECT_EQ(KSdateDay(d), 29);
    EXPECT_EQ(KSdateIsValidDate(d), 1);
    EXPECT_EQ(KSdateDayOfWeek(KSdateMakeDate(1900, 1, 1)), 0);  // a Monday
    EXPECT_EQ(KSdateDayOfWeek(KSdateMakeDate(2026, 12, 14)), 0);
    EXPECT_EQ(KSdateDayOfWeek(KSdateMakeDate(2000, 1, 1)), 5);  // a Saturday
    // Moving the base renumbers the days but not the calendar: 1 January 1900 becomes minus the
    // 36524 days counted above. TearDown puts the base back.
    ASSERT_EQ(KSdateSetBaseDate(2000, 1, 1), KSERR_NONE);
    EXPECT_EQ(KSdateMakeDate(2000, 2, 29), 59);
    EXPECT_EQ(KSdateMakeDate(1900, 1, 1), -36524);
}

TEST_F(MathDates, InvalidDates) {
    // INT_MIN marks a refused date because small negative numbers are real dates: -1 is 31
    // December 1899.
    EXPECT_EQ(KSdateMakeDate(2023, 2, 29), INT_MIN);
    EXPECT_EQ(KSdateMakeDate(2023, 13, 1), INT_MIN);
    EXPECT_EQ(KSdateMakeDate(2000000, 1, 1), INT_MIN);  // beyond the year 1000000
    EXPECT_EQ(KSdateIsValidDate(INT_MIN), 0);
    // 500000000 days are about 1.37 million years, past the last accepted year, so the number fits
    // an int and is still no date.
    EXPECT_EQ(KSdateIsValidDate(500000000), 0);
    EXPECT_EQ(KSdateYear(INT_MIN), -1);
    EXPECT_EQ(KSdateDayOfWeek(500000000), -1);
    // Years before the common era are computed on the same calendar.
    const int early = KSdateMakeDate(-40000, 3, 1);
    // Taking a date far below zero apart must give back the fields it was made from. This fails if
    // the day count is divided with truncation toward zero instead of rounding down.
    EXPECT_EQ(KSdateYear(early), -40000);
    EXPECT_EQ(KSdateMonth(early), 3);
    EXPECT_EQ(KSdateDay(early), 1);
    EXPECT_EQ(KSdateIsLeapYear(0), 1);
    EXPECT_EQ(KSdateSetBaseDate(1900, 2, 30), KSERR_INVALID_ARGUMENT);
    EXPECT_EQ(KSdateMakeDate(1900, 1, 1), 0);  // the refused base date left the base alone
}

TEST_F(MathDates, TimesOfDay) {
    const double t = KSdateMakeTime(13, 45, 30.25);
    // 46800 + 2700 + 30.25 = 49530.25 has an exact binary form, so plain equality holds here.
    EXPECT_EQ(t, 13 * 3600 + 45 * 60 + 30.25);
    EXPECT_EQ(KSdateHour(t), 13);
    EXPECT_EQ(KSdateMinute(t), 45);
    EXPECT_DOUBLE_EQ(KSdateSecond(t), 30.25);
    EXPECT_EQ(KSdateIsValidTime(t), 1);
    // A time of day lies in the half-open range from 0 up to but not including 86400; midnight at
    // the end of a day belongs to the next date.
    EXPECT_EQ(KSdateIsValidTime(86400.0), 0);
    EXPECT_EQ(KSdateIsValidTime(-0.5), 0);
    // -1.0 can mark a refused time because no valid time is negative. Each of the three calls puts
    // one field just past its range.
    EXPECT_EQ(KSdateMakeTime(24, 0, 0), -1.0);
    EXPECT_EQ(KSdateMakeTime(1, 60, 0), -1.0);
    EXPECT_EQ(KSdateMakeTime(1, 0, 60.0), -1.0);
    EXPECT_EQ(KSdateHour(90000.0), -1);
}

TEST_F(MathDates, ScalarSecondsAndHours) {
    const int d = KSdateMakeDate(1900, 1, 3);
    // 3 January is day 2, so the scalar is 172800 + 3600.5 seconds; in hours, the next line
    // expects 48 + 5400 / 3600 = 49.5.
    EXPECT_EQ(KSdateScalarSec(d, 3600.5), 2 * 86400 + 3600.5);
    EXPECT_EQ(KSdateScalarHour(d, 5400.0), 48 + 1.5);
    int date = 0;
    double seconds = 0;
    ASSERT_EQ(KSdateScalarSecInverse(2 * 86400 + 3600.5, &date, &seconds), KSERR_NONE);
    EXPECT_EQ(date, d);
    EXPECT_EQ(seconds, 3600.5);
    // The split rounds the day down so that the seconds stay in the range of a time of day: -1 is
    // day -1 plus 86399 seconds, not day 0 minus one second.
    ASSERT_EQ(KSdateScalarSecInverse(-1.0, &date, &seconds), KSERR_NONE);  // before the base date
    EXPECT_EQ(date, -1);
    EXPECT_EQ(seconds, 86399.0);
    ASSERT_EQ(KSdateScalarHourInverse(49.5, &date, &seconds), KSERR_NONE);
    EXPECT_EQ(date, d);
    EXPECT_EQ(seconds, 5400.0);
    // NaN reports the refusal, as a negative result would be a moment before the base date. It
    // needs isnan because NaN does not compare equal to itself.
    EXPECT_TRUE(std::isnan(KSdateScalarSec(d, 86400.0)));
    EXPECT_EQ(KSdateScalarSecInverse(INFINITY, &date, &seconds), KSERR_INVALID_ARGUMENT);
    EXPECT_EQ(KSdateScalarSecInverse(1.0, nullptr, &seconds), KSERR_INVALID_ARGUMENT);
}

TEST_F(MathDates, DifferenceInSeconds) {
    double seconds = 0;
    // The first six arguments are the start and the next six the end; the result is end minus
    // start, hence negative when the end comes first.
    ASSERT_EQ(KSdateDiffSecs(1900, 1, 1, 0, 0, 0.0, 1900, 1, 2, 0, 0, 1.5, &seconds), KSERR_NONE);
    EXPECT_EQ(seconds, 86401.5);
    ASSERT_EQ(KSdateDiffSecs(2024, 3, 1, 0, 0, 0.0, 2024, 2, 28, 12, 0, 0.0, &seconds), KSERR_NONE);
    // From noon on 28 February to midnight on 1 March there are 12 hours plus the whole of 29
    // February, 36 in all.
    EXPECT_EQ(seconds, -36.0 * 3600);  // 2024 has 29 February
    ASSERT_EQ(KSdateDiffSecs(1900, 1, 1, 0, 0, 0.0, 2000, 1, 1, 0, 0, 0.0, &seconds), KSERR_NONE);
    EXPECT_EQ(seconds, 36524.0 * 86400);
    EXPECT_EQ(KSdateDiffSecs(2023, 2, 29, 0, 0, 0.0, 2024, 1, 1, 0, 0, 0.0, &seconds), KSERR_INVALID_ARGUMENT);
    EXPECT_EQ(KSdateDiffSecs(2023, 1, 1, 0, 0, 0.0, 2024, 1, 1, 0, 0, 0.0, nullptr), KSERR_INVALID_ARGUMENT);
}

TEST_F(MathDates, CalendarFieldsOfAMoment) {
    int y, mo, d, h, mi, w;
    double s;
    // 36524 days and 13:45:30.25 after 1900-01-01: Saturday 2000-01-01.
    const double moment = 36524.0 * 86400 + 13 * 3600 + 45 * 60 + 30.25;
    // The moment is counted in seconds from the base given by the six arguments after it, not from
    // the library's base date.
    ASSERT_EQ(KSdateYmdhms(moment, 1900, 1, 1, 0, 0, 0.0, &y, &mo, &d, &h, &mi, &s, &w), KSERR_NONE);
    EXPECT_EQ(y, 2000);
    EXPECT_EQ(mo, 1);
    EXPECT_EQ(d, 1);
    EXPECT_EQ(h, 13);
    EXPECT_EQ(mi, 45);
    EXPECT_DOUBLE_EQ(s, 30.25);
    EXPECT_EQ(w, 5);
    // Before the base moment, and from a base time other than midnight.
    ASSERT_EQ(KSdateYmdhms(-1.0, 1900, 1, 1, 0, 0, 0.0, &y, &mo, &d, &h, &mi, &s, &w), KSERR_NONE);
    EXPECT_EQ(y, 1899);
    EXPECT_EQ(mo, 12);
    EXPECT_EQ(d, 31);
    EXPECT_EQ(h, 23);
    EXPECT_EQ(mi, 59);
    EXPECT_EQ(s, 59.0);
    // 1 January 1900 is a Monday, so one second earlier falls on a Sunday. The weekday has to wrap
    // to 6 and not turn into -1.
    EXPECT_EQ(w, 6);
    // 23:30 plus one hour crosses midnight into the leap day, so the base time has to be added
    // before the days are split off.
    ASSERT_EQ(KSdateYmdhms(3600.0, 2024, 2, 28, 23, 30, 0.0, &y, &mo, &d, &h, &mi, &s, &w), KSERR_NONE);
    EXPECT_EQ(mo, 2);
    EXPECT_EQ(d, 29);
    EXPECT_EQ(h, 0);
    EXPECT_EQ(mi, 30);
    EXPECT_EQ(KSdateYmdhms(0.0, 2023, 2, 29, 0, 0, 0.0, &y, &mo, &d, &h, &mi, &s, &w), KSERR_INVALID_ARGUMENT);
    EXPECT_EQ(KSdateYmdhms(NAN, 2023, 1, 1, 0, 0, 0.0, &y, &mo, &d, &h, &mi, &s, &w), KSERR_INVALID_ARGUMENT);
    // 1e300 seconds is finite, but its day count fits no int, so it must be refused before any
    // conversion.
    EXPECT_EQ(KSdateYmdhms(1e300, 2023, 1, 1, 0, 0, 0.0, &y, &mo, &d, &h, &mi, &s, &w), KSERR_INVALID_ARGUMENT);
}

TEST_F(MathDates, TodayAndNowAgree) {
    int y, mo, d, h, mi, w, date;
    double s, seconds;
    ASSERT_EQ(KSdateToday(&y, &mo, &d, &h, &mi, &s, &w), KSERR_NONE);
    ASSERT_EQ(KSdateNow(&date, &seconds), KSERR_NONE);
    EXPECT_GE(y, 2020);
    EXPECT_TRUE(mo >= 1 && mo <= 12 && d >= 1 && d <= 31 && h >= 0 && h <= 23 && mi >= 0 && mi <= 59);
    EXPECT_TRUE(s >= 0 && s < 60 && w >= 0 && w <= 6);
    EXPECT_EQ(KSdateIsValidTime(seconds), 1);
    // The two calls may straddle midnight; otherwise they name the same day.
    if (seconds > 1.0) {
        // Today is read before Now, so if midnight fell between them Now would be just past 0
        // seconds. Beyond the first second both are taken to name one day, and the comparison also
        // shows that they use the same clock and time zone.
        EXPECT_EQ(date, KSdateMakeDate(y, mo, d));
        EXPECT_EQ(KSdateDayOfWeek(date), w);
    }
    EXPECT_EQ(KSdateToday(nullptr, &mo, &d, &h, &mi, &s, &w), KSERR_INVALID_ARGUMENT);
}

}  // namespace
