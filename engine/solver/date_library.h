// The solver library's date functions, as the engine's date routines call
// them: calendar arithmetic on the proleptic Gregorian calendar, with times of
// day in seconds. Every function returns 0 when it succeeded.
//
// Stand-in until the solver-library wrapper layer exists: the arithmetic is
// done here directly, with the same arguments and results the wrappers give.
#pragma once

#include <cstdint>

// Today's local date and time; weekday 0 = Monday .. 6 = Sunday.
int32_t W_KSdateToday(int32_t& year, int32_t& month, int32_t& day, int32_t& hour, int32_t& minute,
                      double& second, int32_t& weekday);
// Seconds from the first moment to the second; nonzero for an invalid date.
int32_t W_KSdateDiffSecs(int32_t year1, int32_t month1, int32_t day1, int32_t hour1, int32_t minute1,
                         double second1, int32_t year2, int32_t month2, int32_t day2, int32_t hour2,
                         int32_t minute2, double second2, double& seconds);
// The calendar fields of the moment `seconds` after the base moment, and its
// weekday (0 = Monday .. 6 = Sunday); nonzero for an invalid base date.
int32_t W_KSdateYmdhms(double seconds, int32_t base_year, int32_t base_month, int32_t base_day,
                       int32_t base_hour, int32_t base_minute, double base_second, int32_t& year,
                       int32_t& month, int32_t& day, int32_t& hour, int32_t& minute, double& second,
                       int32_t& weekday);
// Nonzero for a Gregorian leap year.
int32_t W_KSdateIsLeapYear(int32_t year);
