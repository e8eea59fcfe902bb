/*
 * Converts between calendar fields and two number scales: seconds from the start of the BASEYR
 * year, and whole days in a calendar whose years begin in March. The seconds scale relies on the
 * solver library's date routines, and both directions pass their fields through
 * NORMALIZE_DATE_TIME, so a second that rounds up to 60 is not left standing. TODAY_STM reads the
 * clock and hands the fields to DATE_TO_STM. DAY_NUMBER works by integer arithmetic alone.
 */
#include "engine/executor/dates.h"

#include <cmath>

#include "engine/solverlib/wrappers.h"

namespace {

constexpr int32_t kDaysPerMonth[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
// Cumulative days of the March-based year: March .. February.
constexpr int32_t kMarchYear[13] = {0, 31, 61, 92, 122, 153, 184, 214, 245, 275, 306, 337, 365};

}  // namespace

void NORMALIZE_DATE_TIME(int32_t& year, int32_t& month, int32_t& day, int32_t& hour, int32_t& minute,
                         double& second) {
    // 59.999996 rounds to 60.0 here and so starts the carry below; 59.999994 becomes 59.99999 and
    // returns at once.
    second = std::trunc(second * 100000.0 + 0.5) / 100000.0;
    if (second < 60.0) return;
    second -= 60.0;
    if (++minute < 60) return;
    minute = 0;
    if (++hour < 24) return;
    hour = 0;
    int32_t length = (month >= 1 && month <= 12) ? kDaysPerMonth[month - 1] : 31;
    if (month == 2 && W_KSdateIsLeapYear(year) != 0) ++length;
    if (++day <= length) return;
    day = 1;
    if (++month <= 12) return;
    month = 1;
    ++year;
}

int32_t DATE_TO_STM(PRXTYPE& st, int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                    double second, double& value) {
    // The second is tested in negated form so that NaN is refused as well.
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || !(second >= 0.0 && second < 60.0)) {
        value = STM_FAILURE_VALUE;
        return LFALSE;
    }
    NORMALIZE_DATE_TIME(year, month, day, hour, minute, second);
    double seconds = 0.0;
    if (W_KSdateDiffSecs(st.BASEYR, 1, 1, 0, 0, 0.0, year, month, day, hour, minute, second, &seconds) != 0) {
        value = STM_FAILURE_VALUE;
        return LFALSE;
    }
    value = seconds;
    return LTRUE;
}

double TODAY_STM(PRXTYPE& st) {
    int32_t year = 1, month = 1, day = 1, hour = 1, minute = 1, weekday = 1;
    double second = 1.0;
    W_KSdateToday(&year, &month, &day, &hour, &minute, &second, &weekday);
    double value = STM_FAILURE_VALUE;
    DATE_TO_STM(st, year, month, day, hour, minute, second, value);
    return value;
}

int32_t STM2DMY(PRXTYPE& st, double value, int32_t& year, int32_t& month, int32_t& day, int32_t& hour,
                int32_t& minute, double& second, int32_t& weekday) {
    year = month = day = hour = minute = weekday = 1;
    second = 1.0;
    if (W_KSdateYmdhms(value, st.BASEYR, 1, 1, 0, 0, 0.0, &year, &month, &day, &hour, &minute, &second, &weekday) != 0) {
        return LFALSE;
    }
    weekday += 1;
    NORMALIZE_DATE_TIME(year, month, day, hour, minute, second);
    return LTRUE;
}

void DAY_NUMBER(int32_t day, int32_t month, int32_t year, int32_t& number, int32_t& weekday) {
    if (year < 1800 || month < 1 || month > 12 || day < 1 || day > 31) {
        number = 0;
        return;
    }
    // January and February belong to the March-based year that began the year before, which puts
    // the leap day at the very end of a year.
    int32_t y = year - 1800 - (month <= 2 ? 1 : 0);
    // March is row 1, January row 11 and February row 12.
    int32_t row = month >= 3 ? month - 2 : month + 10;
    int32_t start = kMarchYear[row - 1];
    int32_t length = kMarchYear[row] - start;
    // The table gives February 28 days, so 29 February needs the leap year test; 31 April is
    // refused.
    if (day > length) {
        bool leap = year % 4 == 0 && (year % 400 == 0 || year % 100 != 0);
        if (!(month == 2 && day == 29 && leap)) {
            number = 0;
            return;
        }
    }
    // 1 March 2000 has y = 200 and start = 0: 1 + 73000 + 50 - 2 + 1 = 73050, and the next line
    // gives weekday 3, a Wednesday. Adding 200 makes the 400-year term step at 2000.
    number = day + 365 * y + y / 4 - y / 100 + (y + 200) / 400 + start;
    weekday = ((number + 4) % 7) + 1;
}
