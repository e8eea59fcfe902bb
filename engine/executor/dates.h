// Dates of the modeling language: scalar time values (seconds from 00:00:00
// on 1 January of the BASEYR year) and the older day-number calendar of the
// run clock (1 March 1800 = day 1).
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// The failure value of DATE_TO_STM and TODAY_STM: -1e30 held in single
// precision, so the stored real is exactly -1.0000000150474662e30.
inline constexpr double STM_FAILURE_VALUE = static_cast<double>(-1e30f);

// Rounds the second to five decimals and carries a second that rounding
// pushed to 60 into the minute, hour, day, month and year (each at most once).
void NORMALIZE_DATE_TIME(int32_t& year, int32_t& month, int32_t& day, int32_t& hour, int32_t& minute,
                         double& second);
// The scalar time of a date and time; false (0) with the failure value when a
// field is out of range or the calendar refuses the date, else true (-1).
int32_t DATE_TO_STM(PRXTYPE& st, int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
                    double second, double& value);
// The current date and time as a scalar time (the failure value on failure).
double TODAY_STM(PRXTYPE& st);
// The calendar fields of a scalar time; weekday 1 = Monday .. 7 = Sunday.
int32_t STM2DMY(PRXTYPE& st, double value, int32_t& year, int32_t& month, int32_t& day, int32_t& hour,
                int32_t& minute, double& second, int32_t& weekday);
// Day number counted from 1 March 1800 = day 1 (0 for an invalid date);
// weekday 1 = Monday .. 7 = Sunday, written only for a valid date.
void DAY_NUMBER(int32_t day, int32_t month, int32_t year, int32_t& number, int32_t& weekday);
