/*
 * Converts between calendar dates and a count of days from 1970-01-01, and builds differences,
 * offsets and weekdays on that count. Differences turn both dates into day numbers and add the
 * time of day; offsets split the seconds into whole days and a rest, then turn the day number back
 * into a date. The functions share no state, and dates passed in are checked before any
 * arithmetic.
 */
#include "engine/solver/date_library.h"

#include <sys/time.h>

#include <cmath>
#include <ctime>

namespace {

// Days from 1970-01-01 to the given date (proleptic Gregorian).
int64_t days_from_civil(int64_t y, int64_t m, int64_t d) {
    // Years are counted from March, so a leap day falls at the year's end: 1970-01-01 becomes year
    // 1969, day 306.
    y -= m <= 2;
    // Division truncates toward zero; subtracting 399 makes it round down, so year -1 lands in era
    // -1 with yoe 399.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

void civil_from_days(int64_t z, int64_t& y, int64_t& m, int64_t& d) {
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    // The corrections take out leap days so that 365 divides evenly into years. On the era's last
    // day, 146096, they leave 145999, giving year 399; without the final term it would be 400.
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // mp counts months from March as 0, so 10 and 11 are January and February of the next calendar
    // year.
    const int64_t mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y = yoe + era * 400 + (m <= 2);
}

// 0 = Monday .. 6 = Sunday (1970-01-01 was a Thursday).
int32_t weekday_of(int64_t days) {
    // The remainder can be negative before 1970: day -4 gives -1, which becomes 6, a Sunday.
    int64_t w = (days + 3) % 7;
    return static_cast<int32_t>(w < 0 ? w + 7 : w);
}

bool valid_date(int32_t year, int32_t month, int32_t day) {
    static const int32_t kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12 || day < 1) return false;
    int32_t length = kDays[month - 1] + (month == 2 && W_KSdateIsLeapYear(year) ? 1 : 0);
    return day <= length;
}

}  // namespace

int32_t W_KSdateIsLeapYear(int32_t year) {
    return (year % 4 == 0 && (year % 100 != 0 || year % 400 == 0)) ? 1 : 0;
}

int32_t W_KSdateToday(int32_t& year, int32_t& month, int32_t& day, int32_t& hour, int32_t& minute,
                      double& second, int32_t& weekday) {
    struct timeval now;
    if (::gettimeofday(&now, nullptr) != 0) return 1;
    std::time_t t = now.tv_sec;
    std::tm local;
    if (::localtime_r(&t, &local) == nullptr) return 1;
    year = local.tm_year + 1900;
    month = local.tm_mon + 1;
    day = local.tm_mday;
    hour = local.tm_hour;
    minute = local.tm_min;
    second = local.tm_sec + now.tv_usec / 1e6;
    // tm_wday starts at Sunday = 0; adding 6 modulo 7 makes Monday 0 and Sunday 6.
    weekday = (local.tm_wday + 6) % 7;
    return 0;
}

int32_t W_KSdateDiffSecs(int32_t year1, int32_t month1, int32_t day1, int32_t hour1, int32_t minute1,
                         double second1, int32_t year2, int32_t month2, int32_t day2, int32_t hour2,
                         int32_t minute2, double second2, double& seconds) {
    if (!valid_date(year1, month1, day1) || !valid_date(year2, month2, day2)) return 1;
    int64_t days = days_from_civil(year2, month2, day2) - days_from_civil(year1, month1, day1);
    // Negative hour or minute differences offset the day count: 23:00 to 01:00 the next day is
    // 86400 - 79200 = 7200.
    int64_t whole = days * 86400 + (int64_t(hour2) - hour1) * 3600 + (int64_t(minute2) - minute1) * 60;
    seconds = static_cast<double>(whole) + (second2 - second1);
    return 0;
}

int32_t W_KSdateYmdhms(double seconds, int32_t base_year, int32_t base_month, int32_t base_day,
                       int32_t base_hour, int32_t base_minute, double base_second, int32_t& year,
                       int32_t& month, int32_t& day, int32_t& hour, int32_t& minute, double& second,
                       int32_t& weekday) {
    if (!valid_date(base_year, base_month, base_day) || !std::isfinite(seconds)) return 1;
    double total = seconds + base_hour * 3600.0 + base_minute * 60.0 + base_second;
    if (std::fabs(total) > 8.64e4 * 366.0 * 1e7) return 1;  // beyond ten million years
    // Rounding down keeps the rest non-negative: a total of -1 gives day -1 and 86399 seconds.
    double whole_days = std::floor(total / 86400.0);
    double rest = total - whole_days * 86400.0;
    if (rest < 0) rest = 0;
    int64_t days = days_from_civil(base_year, base_month, base_day) + static_cast<int64_t>(whole_days);
    int64_t y, m, d;
    civil_from_days(days, y, m, d);
    year = static_cast<int32_t>(y);
    month = static_cast<int32_t>(m);
    day = static_cast<int32_t>(d);
    int32_t secs = static_cast<int32_t>(std::floor(rest));
    // A total just below zero, such as -1e-12, rounds the rest up to 86400; the cap keeps the hour
    // at 23.
    if (secs > 86399) secs = 86399;
    hour = secs / 3600;
    minute = (secs % 3600) / 60;
    second = rest - hour * 3600.0 - minute * 60.0;
    weekday = weekday_of(days);
    return 0;
}
