// Calendar arithmetic on the proleptic Gregorian calendar. Times of day are
// seconds (reals); a scalar date is a whole number of days counted from the
// base date (KSdateSetBaseDate, 1 January 1900 until set); weekdays run
// 0 = Monday .. 6 = Sunday. Dates of the years -1000000 to 1000000 are valid
// (year 0 is 1 BC), so that scalar dates stay within an int.
//
// Value-returning functions have no error code; they mark a value they cannot
// give as follows: KSdateMakeDate returns KS_DATE_INVALID (INT_MIN), the
// year/month/day/weekday/hour/minute functions return -1, and the real-valued
// ones return -1.0 (KSdateMakeTime, KSdateSecond) or not-a-number
// (KSdateScalarSec, KSdateScalarHour).
#include <sys/time.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <ctime>

#include "korva.h"

namespace {

// Dates are turned into a count of days from 1970-01-01 and back, and the rest builds on that
// count: a scalar date is the count less base_day, a weekday its remainder by 7. A scalar date
// coming in passes through absolute_day, which adds the base and refuses days outside the valid
// years. base_day is the one shared value that changes; a scalar date only has a meaning together
// with the base it was made with, so the base belongs before the first date. Seconds and hours are
// split into day and time by split_seconds.
constexpr int kDateInvalid = INT_MIN;
constexpr int kFirstYear = -1000000;
constexpr int kLastYear = 1000000;
constexpr double kSecondsPerDay = 86400.0;

// Days from 1970-01-01 to the given date.
int64_t days_from_civil(int64_t y, int64_t m, int64_t d) {
    // January and February count as the end of the year before, which puts the leap day last in
    // its year, where it shifts no other month.
    y -= m <= 2;
    // Rounds down for negative years too, where plain division would round towards zero: year -1
    // gives (-1 - 399) / 400 = -1.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    // (153 * month + 2) / 5 is the number of days before a month counted from March = 0: April 155
    // / 5 = 31, May 308 / 5 = 61.
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 400 years have 146097 days, and 719468 lie between 1 March of year 0 and 1970-01-01. That
    // date checks it: year 1969, era 4, yoe 369, doy 306, doe 135080, and 584388 + 135080 - 719468
    // = 0.
    return era * 146097 + doe - 719468;
}

// The inverse of days_from_civil, through the same years starting in March.
void civil_from_days(int64_t z, int64_t& y, int64_t& m, int64_t& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // Takes the leap days out before dividing by 365. The last day of an era, 146096, gives 146096
    // - 100 + 4 - 1 = 145999 and so year 399; without the corrections it would come out as 400.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Turns the month formula round: day 306 gives 1532 / 153 = 10, which is January, and 306 days
    // before it leave the 1st.
    const int64_t mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = yoe + era * 400 + (m <= 2);
}

// 0 = Monday .. 6 = Sunday (1970-01-01 was a Thursday).
int weekday_of(int64_t days) {
    // Day 0 gives 3, a Thursday. The remainder of a negative number is negative in C++, so day -4
    // gives -1 and is lifted to 6, a Sunday.
    int64_t w = (days + 3) % 7;
    return static_cast<int>(w < 0 ? w + 7 : w);
}

bool leap_year(int64_t year) { return year % 4 == 0 && (year % 100 != 0 || year % 400 == 0); }

bool valid_date(int64_t year, int64_t month, int64_t day) {
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month must be tested before it is used as an index below.
    if (year < kFirstYear || year > kLastYear || month < 1 || month > 12 || day < 1) return false;
    return day <= kDays[month - 1] + (month == 2 && leap_year(year) ? 1 : 0);
}

// The two ends lie about 730 million days apart, so the distance of any valid date from any valid
// base fits an int.
const int64_t kFirstDay = days_from_civil(kFirstYear, 1, 1);
const int64_t kLastDay = days_from_civil(kLastYear, 12, 31);

// The base date as days from 1970-01-01; shared by all threads.
std::atomic<int64_t> base_day{days_from_civil(1900, 1, 1)};

// Days from 1970-01-01 of a scalar date; false outside the valid years.
bool absolute_day(int scalar_date, int64_t& days) {
    if (scalar_date == kDateInvalid) return false;
    // Added in 64 bits, so even a scalar date near the end of int cannot overflow before the range
    // test. The callers use days only when the answer is true.
    days = base_day.load(std::memory_order_relaxed) + scalar_date;
    return days >= kFirstDay && days <= kLastDay;
}

// Not-a-number fails both comparisons and so counts as invalid.
bool valid_time(double seconds_of_day) { return seconds_of_day >= 0.0 && seconds_of_day < kSecondsPerDay; }

// The local date and time now, as days from 1970-01-01 and seconds of the day.
bool local_now(std::tm& local, double& fraction) {
    struct timeval now;
    if (::gettimeofday(&now, nullptr) != 0) return false;
    std::time_t t = now.tv_sec;
    if (::localtime_r(&t, &local) == nullptr) return false;
    fraction = now.tv_usec / 1e6;
    return true;
}

// Splits seconds (any real) into a scalar date and the seconds of that day.
int split_seconds(double seconds, int* scalar_date, double* seconds_of_day) {
    if (scalar_date == nullptr || seconds_of_day == nullptr || !std::isfinite(seconds)) {
        return KSERR_INVALID_ARGUMENT;
    }
    // floor, not a cut towards zero, so that times before the base keep a positive time of day: -1
    // second is day -1 and 86399 seconds.
    const double days = std::floor(seconds / kSecondsPerDay);
    // Must come before the casts to int, which are undefined for values out of range.
    if (std::fabs(days) > 4.0e8) return KSERR_INVALID_ARGUMENT;  // beyond the valid years
    double rest = seconds - days * kSecondsPerDay;
    if (rest < 0.0) rest = 0.0;
    // Rounding can give a full day: -1e-20 seconds is day -1 with a rest of 86400. The largest
    // double below that keeps the result a valid time of day.
    if (rest >= kSecondsPerDay) rest = std::nextafter(kSecondsPerDay, 0.0);
    int64_t absolute;
    // The outputs are written after the last test, so a failure leaves them as they were.
    if (!absolute_day(static_cast<int>(days), absolute)) return KSERR_INVALID_ARGUMENT;
    *scalar_date = static_cast<int>(days);
    *seconds_of_day = rest;
    return KSERR_NONE;
}

}  // namespace

int KSdateSetBaseDate(int year, int month, int day) {
    if (!valid_date(year, month, day)) return KSERR_INVALID_ARGUMENT;
    // Scalar dates made earlier are not converted: the same number now means another day. Relaxed
    // order is enough, since no other data is published along with this value.
    base_day.store(days_from_civil(year, month, day), std::memory_order_relaxed);
    return KSERR_NONE;
}

int KSdateToday(int* year, int* month, int* day, int* hour, int* minute, double* second, int* weekday) {
    if (year == nullptr || month == nullptr || day == nullptr || hour == nullptr || minute == nullptr ||
        second == nullptr || weekday == nullptr) {
        return KSERR_INVALID_ARGUMENT;
    }
    std::tm local;
    double fraction;
    // The shifts below bring the fields of tm to this file's numbering: years count from 1900,
    // months from 0 and weekdays from Sunday = 0, so Sunday gives (0 + 6) % 7 = 6 and Monday 0.
    if (!local_now(local, fraction)) return KSERR_NOT_AVAILABLE;
    *year = local.tm_year + 1900;
    *month = local.tm_mon + 1;
    *day = local.tm_mday;
    *hour = local.tm_hour;
    *minute = local.tm_min;
    *second = std::fmin(local.tm_sec, 59) + fraction;  // a leap second counts as 59.x
    *weekday = (local.tm_wday + 6) % 7;
    return KSERR_NONE;
}

int KSdateNow(int* scalar_date, double* seconds_of_day) {
    if (scalar_date == nullptr || seconds_of_day == nullptr) return KSERR_INVALID_ARGUMENT;
    std::tm local;
    double fraction;
    // One reading of the clock supplies both results, so date and time agree even around midnight.
    if (!local_now(local, fraction)) return KSERR_NOT_AVAILABLE;
    *scalar_date = static_cast<int>(days_from_civil(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday) -
                                    base_day.load(std::memory_order_relaxed));
    *seconds_of_day = local.tm_hour * 3600.0 + local.tm_min * 60.0 + std::fmin(local.tm_sec, 59) + fraction;
    return KSERR_NONE;
}

int KSdateDiffSecs(int year1, int month1, int day1, int hour1, int minute1, double second1, int year2, int month2,
                   int day2, int hour2, int minute2, double second2, double* seconds) {
    if (seconds == nullptr || !std::isfinite(second1) || !std::isfinite(second2)) return KSERR_INVALID_ARGUMENT;
    if (!valid_date(year1, month1, day1) || !valid_date(year2, month2, day2)) return KSERR_INVALID_ARGUMENT;
    const int64_t days = days_from_civil(year2, month2, day2) - days_from_civil(year1, month1, day1);
    // The second time less the first, in whole 64-bit seconds so that rounding touches just the
    // seconds part. From 23:59:30 to 00:00:15 the next day: 86400 - 82800 - 3540 = 60, and 15 - 30
    // makes it 45. Hours and minutes are not checked against a range.
    const int64_t whole = days * 86400 + (int64_t(hour2) - hour1) * 3600 + (int64_t(minute2) - minute1) * 60;
    *seconds = static_cast<double>(whole) + (second2 - second1);
    return KSERR_NONE;
}

int KSdateYmdhms(double seconds, int base_year, int base_month, int base_day_of_month, int base_hour,
                 int base_minute, double base_second, int* year, int* month, int* day, int* hour, int* minute,
                 double* second, int* weekday) {
    if (year == nullptr || month == nullptr || day == nullptr || hour == nullptr || minute == nullptr ||
        second == nullptr || weekday == nullptr) {
        return KSERR_INVALID_ARGUMENT;
    }
    if (!valid_date(base_year, base_month, base_day_of_month) || !std::isfinite(seconds) ||
        !std::isfinite(base_second)) {
        return KSERR_INVALID_ARGUMENT;
    }
    // The date to count from is given by the arguments; base_day plays no part. Its time is added
    // first and floor carries whole days: 7200 seconds after 31 December 1999, 23:00 are 90000
    // seconds, thus one day and 3600 seconds, 1 January 2000, 01:00.
    const double total = seconds + base_hour * 3600.0 + base_minute * 60.0 + base_second;
    const double whole_days = std::floor(total / kSecondsPerDay);
    if (std::fabs(whole_days) > 4.0e8) return KSERR_INVALID_ARGUMENT;
    double rest = total - whole_days * kSecondsPerDay;
    if (rest < 0.0) rest = 0.0;
    const int64_t days = days_from_civil(base_year, base_month, base_day_of_month) + static_cast<int64_t>(whole_days);
    if (days < kFirstDay || days > kLastDay) return KSERR_INVALID_ARGUMENT;
    int64_t y, m, d;
    civil_from_days(days, y, m, d);
    int32_t secs = static_cast<int32_t>(std::floor(rest));
    if (secs > 86399) secs = 86399;
    *year = static_cast<int>(y);
    *month = static_cast<int>(m);
    *day = static_cast<int>(d);
    *hour = secs / 3600;
    *minute = (secs % 3600) / 60;
    *second = rest - *hour * 3600.0 - *minute * 60.0;
    *weekday = weekday_of(days);
    return KSERR_NONE;
}

int KSdateIsLeapYear(int year) { return leap_year(year) ? 1 : 0; }

int KSdateMakeDate(int year, int month, int day) {
    if (!valid_date(year, month, day)) return kDateInvalid;
    // The base date itself is 0, and earlier dates are negative.
    return static_cast<int>(days_from_civil(year, month, day) - base_day.load(std::memory_order_relaxed));
}

int KSdateYear(int scalar_date) {
    int64_t days, y, m, d;
    if (!absolute_day(scalar_date, days)) return -1;
    civil_from_days(days, y, m, d);
    return static_cast<int>(y);
}

int KSdateMonth(int scalar_date) {
    int64_t days, y, m, d;
    if (!absolute_day(scalar_date, days)) return -1;
    civil_from_days(days, y, m, d);
    return static_cast<int>(m);
}

int KSdateDay(int scalar_date) {
    int64_t days, y, m, d;
    if (!absolute_day(scalar_date, days)) return -1;
    civil_from_days(days, y, m, d);
    return static_cast<int>(d);
}

int KSdateDayOfWeek(int scalar_date) {
    int64_t days;
    if (!absolute_day(scalar_date, days)) return -1;
    // Worked out from the absolute day, so the answer follows the calendar whichever base is set.
    return weekday_of(days);
}

int KSdateIsValidDate(int scalar_date) {
    int64_t days;
    return absolute_day(scalar_date, days) ? 1 : 0;
}

double KSdateMakeTime(int hour, int minute, double second) {
    // Written as a negated range so that not-a-number is refused as well; 60.0 is out of range.
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || !(second >= 0.0 && second < 60.0)) return -1.0;
    return hour * 3600.0 + minute * 60.0 + second;
}

int KSdateHour(double seconds_of_day) {
    if (!valid_time(seconds_of_day)) return -1;
    return static_cast<int>(seconds_of_day / 3600.0);
}

int KSdateMinute(double seconds_of_day) {
    if (!valid_time(seconds_of_day)) return -1;
    // 3725 seconds leave 125 after the full hours, and 125 / 60 is cut to 2.
    return static_cast<int>(std::fmod(seconds_of_day, 3600.0) / 60.0);
}

double KSdateSecond(double seconds_of_day) {
    if (!valid_time(seconds_of_day)) return -1.0;
    return std::fmod(seconds_of_day, 60.0);
}

int KSdateIsValidTime(double seconds_of_day) { return valid_time(seconds_of_day) ? 1 : 0; }

double KSdateScalarSec(int scalar_date, double seconds_of_day) {
    int64_t days;
    if (!absolute_day(scalar_date, days) || !valid_time(seconds_of_day)) return NAN;
    // Date 1 at 3600 seconds gives 90000. As the time of day stays below a full day,
    // KSdateScalarSecInverse can split the sum again.
    return scalar_date * kSecondsPerDay + seconds_of_day;
}

int KSdateScalarSecInverse(double scalar_seconds, int* scalar_date, double* seconds_of_day) {
    return split_seconds(scalar_seconds, scalar_date, seconds_of_day);
}

double KSdateScalarHour(int scalar_date, double seconds_of_day) {
    int64_t days;
    if (!absolute_day(scalar_date, days) || !valid_time(seconds_of_day)) return NAN;
    // Date 1 at 43200 seconds, noon, gives 36 hours.
    return scalar_date * 24.0 + seconds_of_day / 3600.0;
}

int KSdateScalarHourInverse(double scalar_hours, int* scalar_date, double* seconds_of_day) {
    if (!std::isfinite(scalar_hours)) return KSERR_INVALID_ARGUMENT;
    // The product may overflow to infinity, which split_seconds refuses. Hours that a double
    // cannot hold exactly, such as a third, can come back with the seconds slightly off.
    return split_seconds(scalar_hours * 3600.0, scalar_date, seconds_of_day);
}
