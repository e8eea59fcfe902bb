// Date and time functions: @YMD2STM, @STM2YR .. @STM2DWK, @STMNOW and the
// multi-result statement yr, mo, da, dwk, hr, mn, sc = @STM2YMD( time);.
// A scalar time value counts the seconds from 00:00:00 on 1 January of the
// BASEYR year.
#include <cmath>

#include "engine/compiler/ilist.h"
#include "engine/compiler/var_bounds.h"
#include "engine/executor/function_args.h"
#include "engine/executor/numeric_functions.h"

using namespace function_args;

namespace {

constexpr int32_t DATE_FIELD_COUNT = 7;   // year, month, day, weekday, hour, minute, second

bool whole(double v) { return v == std::trunc(v); }

// The calendar fields of a scalar time in the statement's order.
bool split_time(PRXTYPE& st, double value, double fields[DATE_FIELD_COUNT]) {
    int32_t year = 0, month = 0, day = 0, hour = 0, minute = 0, weekday = 0;
    double second = 0.0;
    if (!is_true(STM2DMY(st, value, year, month, day, hour, minute, second, weekday))) return false;
    const double out[DATE_FIELD_COUNT] = {double(year), double(month), double(day), double(weekday),
                                          double(hour), double(minute), second};
    for (int32_t i = 0; i < DATE_FIELD_COUNT; ++i) fields[i] = out[i];
    return true;
}

void ymd2stm(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t& status) {
    const int32_t at = f.IP;
    if (!has_operands(f, 6, status)) return;
    const int32_t pos = f.top - 5;
    f.top = pos;
    if (merge_flags(f, pos, 6)) {
        mark_undefined(f, pos);
        return;
    }
    if (any_text(f, pos, 6)) {
        status = text_status(f);
        return;
    }
    fold_tags(work, st, f, pos, 6);
    const bool definite = plain(f, pos);
    auto refuse = [&] { status = domain_error_no_measure(work, st, f, at, pos, definite); };
    // A symbolic run cannot take an expression of the variables being solved for.
    if (!f.evaluator && !f.numeric && !plain(f, pos)) return refuse();
    for (int32_t i = 0; i < 5; ++i)
        if (!whole(f.value[pos + i])) return refuse();
    double result = 0.0;
    const auto field = [&](int32_t i) { return static_cast<int32_t>(f.value[pos + i]); };
    if (!is_true(DATE_TO_STM(st, field(0), field(1), field(2), field(3), field(4), f.value[pos + 5], result)))
        return refuse();
    f.value[pos] = result;
}

void stm_field(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t opcode, int32_t& status) {
    const int32_t at = f.IP;
    if (!has_operands(f, 1, status)) return;
    const int32_t pos = f.top;
    if (is_text(f, pos)) {
        status = text_status(f);
        return;
    }
    if (f.flag[pos] > 0) return;
    double fields[DATE_FIELD_COUNT];
    if (!split_time(st, f.value[pos], fields)) {
        // Never deferred in the executor.
        if (f.evaluator) {
            status = domain_error_no_measure(work, st, f, at, pos, plain(f, pos));
        } else {
            set_message_int(st, f, 1, at);
            set_message_int(st, f, 3, at);
            status = RUN_UNDEFINED_ARITHMETIC;
        }
        return;
    }
    // Field of each opcode in the statement's order.
    constexpr int32_t field_of[] = {0, 1, 2, 4, 5, 6, 3};   // YR, MON, DAY, HR, MIN, SEC, DWK
    store_result(work, st, f, pos, 1, fields[field_of[opcode - OP_STM2YR]]);
}

// yr, mo, da, dwk, hr, mn, sc = @STM2YMD( time); with m targets below the time.
void stm2ymdhms(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t m, int32_t& status) {
    const int32_t at = f.IP;
    if (m < 1 || !has_operands(f, m + 1, status)) {
        if (status == 0) status = RUN_UNSUPPORTED_OPCODE;
        return;
    }
    const int32_t top = f.top;
    if (is_text(f, top)) {
        status = RUN_TEXT_IN_ARITHMETIC;
        return;
    }
    if (f.flag[top] > 0) return;   // nothing is assigned; the entries stay
    double fields[DATE_FIELD_COUNT];
    if (!split_time(st, f.value[top], fields)) {
        set_message_int(st, f, 1, at);
        set_message_int(st, f, 3, at);
        status = RUN_UNDEFINED_ARITHMETIC;
        return;
    }
    const int32_t first = top - m;
    if (m == 1 && f.tag[first] == TAG_ATTRIBUTE) {
        STORE_VAR_VALUES(work, st, f.index[first], fields, DATE_FIELD_COUNT, f.IPASS - 1);
    } else {
        for (int32_t k = 1; k <= m; ++k) {
            const int32_t e = first + k - 1;
            if (f.tag[e] == TAG_DEFAULT_ARG) continue;
            if (f.tag[e] != TAG_VARIABLE || k > DATE_FIELD_COUNT) {
                status = RUN_CALC_NOT_ASSIGNMENT;
                return;
            }
            FIX_VAR_VALUE(work, st, f.index[e], fields[k - 1], f.IPASS - 1);
        }
    }
    f.top = first - 1;
}

}  // namespace

bool dispatch_date_functions(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t opcode, int32_t& status) {
    switch (opcode) {
        case OP_YMD2STM: ymd2stm(work, st, f, status); return true;
        case OP_STM2YR:
        case OP_STM2MON:
        case OP_STM2DAY:
        case OP_STM2HR:
        case OP_STM2MIN:
        case OP_STM2SEC:
        case OP_STM2DWK: stm_field(work, st, f, opcode, status); return true;
        case OP_STMNOW: push_value(f, TODAY_STM(st)); return true;
        case OP_STM2YMDHMS: {
            if (f.evaluator) return false;   // the evaluator does not run the statement
            const int32_t m = code_word(f, f.IP + 1);
            stm2ymdhms(work, st, f, m, status);
            f.IP += 1;
            return true;
        }
        default: return false;
    }
}
