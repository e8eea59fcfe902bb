// Caller memory (@POINTER) (see pointer_link.h).
#include "engine/datalinks/pointer_link.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/compiler/value_stores.h"
#include "engine/datalinks/text_output.h"
#include "engine/executor/exec_frame.h"
#include "engine/executor/solution_fetchers.h"
#include "engine/kernel/block_elements.h"
#include "engine/kernel/clock.h"
#include "engine/kernel/console.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/host.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/model_arrays.h"
#include "engine/kernel/name_lookup.h"
#include "engine/kernel/scanner.h"
#include "engine/kernel/set_storage.h"
#include "engine/kernel/text_utils.h"
#include "engine/reports/object_elements.h"
#include "engine/reports/range_report.h"

namespace {

// Moves reals and set member names between the model and the caller's memory, which is reached
// through the host by pointer number. Output goes through object_values, which turns an object
// name and kind code into a list of reals for the host or for a block being assembled. Input goes
// through fetch_values; while a model compiles the values are handed back, whereas the CALC
// statement also stores them through store_values. Objects that share one pointer lie member by
// member in caller memory but object after object inside this code, so both directions reorder.
// Failures come back as status codes whose meaning differs from routine to routine.
constexpr double kNotAvailable = 1e30;
// Sits just below the largest int32_t, 2147483647, so a number that passes this limit can be
// truncated to int32_t without overflow.
constexpr double kLargestPointer = 2147483640.0;
// The number of names asked for on the first read; READ_POINTER_NAMES asks again with the exact
// count when there are more.
constexpr int32_t kNameRoom = 100;
constexpr double kVersionFigure = 19.0;  // @VERSION()

// Failures of object_values, each with the message it prints.
enum class ValueFailure { None, NotFound, NoMemory, NoDuals, Substituted, Collect, NoRanges };

// Carries two levels of failure, because COLLECT_OBJECT_VALUES passes on the row collector's own
// status where there is one, while the other callers translate only the failure kind. The
// collector field stays 0 for failures found outside the collector.
struct Failing {
    ValueFailure failure = ValueFailure::None;
    int32_t collector = 0;  // the row collector's own status
};

// Lets object_values and put_values serve both callers that want the message printed at once and
// POINTER_OUTPUT, which asks for silence and reports by status alone.
void say(WORKWORD* work, PRXTYPE& st, bool print, int32_t message) {
    if (print) ERRMSH(work, st, message);
}

// The values of one object (name: NAMELEN characters, blank-padded) by its
// output kind code 0..11, each snapped to zero. With print, a failure prints
// its message.
bool object_values(WORKWORD* work, PRXTYPE& st, const char* name, int32_t code, bool print, std::vector<double>& out,
                   Failing& fail) {
    // On failure out may hold the values gathered so far, so callers must use it only when the
    // result is true.
    out.clear();
    // Message 102 shows the name's first 32 characters from the command buffer.
    std::memset(st.CMDBUF, ' ', sizeof st.CMDBUF);
    std::memcpy(st.CMDBUF, name, 32);
    // The lookup gets a key with one blank beyond the NAMELEN characters of the name. The name
    // itself must be padded to full length, since exactly NAMELEN characters are copied whatever
    // they hold.
    char key[NAMELEN + 1];
    std::memcpy(key, name, NAMELEN);
    key[NAMELEN] = ' ';
    int32_t kind = 0, index = 0;
    FIND_MODEL_NAME(work, st, key, kind, index);
    // Codes 0..7 apply to attributes and scalars and 8..11 to rows. A code from the wrong group is
    // reported as an unrecognized name, even though the name exists.
    const bool variable_code = code >= 0 && code <= 7;
    const bool row_code = code >= 8 && code <= 11;
    if (kind == NAME_ATTRIBUTE || kind == NAME_SCALAR) {
        if (!variable_code) {
            say(work, st, print, ERR_UNRECOGNIZED_OBJECT_NAME);
            fail.failure = ValueFailure::NotFound;
            return false;
        }
        // These starting values describe a scalar: one variable, at its own index, with no step to
        // a next one.
        int32_t m = 1, e = index, stride = 0;
        if (kind == NAME_ATTRIBUTE) {
            const int32_t s = get_int(work, st, st.ATTRSETH, index);
            const int32_t first = get_int(work, st, st.SETATTRH, s);
            m = get_int(work, st, st.SETCARDH, s);
            // Variables of a set are stored member by member, with the set's attributes side by
            // side. If the set's variables start at 11 and its attributes are 4, 5 and 6,
            // attribute 5 starts at 11 + 5 - 4 = 12 and the stride is 7 - 4 = 3, giving 12, 15, 18
            // and so on.
            e = get_int(work, st, st.SETVARH, s) + index - first;
            stride = get_int(work, st, st.SETATTRH, s + 1) - first;
        }
        for (int32_t k = 1; k <= m; ++k, e += stride) {
            double x = 0.0;
            // Codes 0..3 and 4..7 select the same four figures: value, dual, allowable increase,
            // allowable decrease. Code 6, for example, gives 6 % 4 = 2, the increase.
            switch (code % 4) {
                case 0: x = get_real(work, st, st.VARVALH, e); break;
                case 1:
                    // The solution-state tests sit inside the loop, so an object over an empty set
                    // succeeds with no values even when duals or ranges were not computed.
                    if (st.DUALCO < 1) {
                        say(work, st, print, ERR_DUAL_VALUE_REQUESTED_BUT);
                        fail.failure = ValueFailure::NoDuals;
                        return false;
                    }
                    x = get_real(work, st, st.VARDJH, e);
                    break;
                default: {
                    // Fixed variables have no range and get the not-available figure before the
                    // test for ranges, so they never cause the NoRanges failure themselves. The
                    // loop's step still advances e on continue, and the figure skips the snap to
                    // zero.
                    if (get_int(work, st, st.VARSTATH, e) >= VAR_FIXED) {
                        out.push_back(kNotAvailable);
                        continue;
                    }
                    // Ranges need DUALCO to be exactly 2, whereas duals are satisfied by 1 or
                    // more.
                    if (st.DUALCO != 2) {
                        say(work, st, print, ERR_RANGE_VALUES_REPORTED_WHEN);
                        fail.failure = ValueFailure::NoRanges;
                        return false;
                    }
                    double current = 0.0, increase = 0.0, decrease = 0.0;
                    GET_VAR_RANGE(work, st, e, LFALSE, current, increase, decrease);
                    // 2 @RANGEU: the allowable increase; 3 @RANGED: the decrease.
                    x = code % 4 == 2 ? increase : decrease;
                    break;
                }
            }
            // A NaN would otherwise reach the caller's memory; it is delivered as zero.
            if (std::isnan(x)) x = 0.0;
            SNAP_TO_ZERO(st, x);
            out.push_back(x);
        }
        return true;
    }
    if (kind == NAME_ROW && row_code) {
        BLOCK_HANDLE rows = 0, values = 0, duals = 0, down = 0, up = 0;
        int32_t count = 0, capacity = 0, s = 0;
        COLLECT_ATTR_ELEMENTS(work, st, index, rows, values, duals, down, up, count, capacity, s);
        // Releases the five collector blocks on every way out of this branch, including the
        // failures below. It holds the addresses of the handles, so it frees whatever they contain
        // at that moment.
        struct Release {
            PRXTYPE& st;
            BLOCK_HANDLE* h[5];
            ~Release() {
                for (BLOCK_HANDLE* x : h) RLSBLK(st, *x);
            }
        } release{st, {&rows, &values, &duals, &down, &up}};
        bool substituted = false;
        switch (s) {
            case 0: break;
            // Substituted rows are not a failure yet: their values and duals can still be
            // delivered, and only the range codes 10 and 11 refuse them below.
            case ELEMENTS_SUBSTITUTED: substituted = true; break;
            case ELEMENTS_BAD_NAME:
                say(work, st, print, ERR_UNRECOGNIZED_OBJECT_NAME);
                fail = {ValueFailure::NotFound, s};
                return false;
            case ELEMENTS_NO_MEMORY:
                say(work, st, print, ERR_GENERATOR_OUT_OF_MEMORY);
                fail = {ValueFailure::NoMemory, s};
                return false;
            default:
                say(work, st, print, ERR_UNEXPECTED);
                fail = {ValueFailure::Collect, s};
                return false;
        }
        for (int32_t k = 1; k <= count; ++k) {
            double x = 0.0;
            switch (code) {
                case 8: x = get_real(work, st, values, k); break;
                case 9:
                    if (st.DUALCO < 1) {
                        say(work, st, print, ERR_DUAL_VALUE_REQUESTED_BUT);
                        fail.failure = ValueFailure::NoDuals;
                        return false;
                    }
                    x = get_real(work, st, duals, k);
                    break;
                default:
                    if (substituted) {
                        say(work, st, print, ERR_RANGE_VALUES_REQUESTED_ROW);
                        fail.failure = ValueFailure::Substituted;
                        return false;
                    }
                    if (st.DUALCO != 2) {
                        say(work, st, print, ERR_RANGE_VALUES_REPORTED_WHEN);
                        fail.failure = ValueFailure::NoRanges;
                        return false;
                    }
                    x = get_real(work, st, code == 10 ? up : down, k);
                    break;
            }
            if (std::isnan(x)) x = 0.0;
            SNAP_TO_ZERO(st, x);
            out.push_back(x);
        }
        return true;
    }
    say(work, st, print, ERR_UNRECOGNIZED_OBJECT_NAME);
    fail.failure = ValueFailure::NotFound;
    return false;
}

// Translates a failure for the output after a solve. The collector's own status is dropped here,
// and the final return serves only a value outside the enumeration.
int32_t solved_status(ValueFailure f) {
    switch (f) {
        case ValueFailure::None: return 0;
        case ValueFailure::NotFound: return POINTER_OUT_NOT_FOUND;
        case ValueFailure::NoMemory: return POINTER_OUT_NO_MEMORY;
        case ValueFailure::NoDuals: return POINTER_OUT_NO_DUALS;
        case ValueFailure::Substituted: return POINTER_OUT_SUBSTITUTED;
        case ValueFailure::Collect: return POINTER_OUT_COLLECT;
        case ValueFailure::NoRanges: return POINTER_OUT_NO_RANGES;
    }
    return POINTER_OUT_NOT_FOUND;
}

// Hands count reals to the host; false (message 107 with the number) when it
// refuses the pointer.
bool put_values(WORKWORD* work, PRXTYPE& st, int32_t pointer, const double* values, int32_t count, bool print) {
    // The number is left in ERRIA1 before the message is printed, because message 107 takes it
    // from there.
    if (host().PUTPTRVALS(st.APILINK, pointer, count, values) <= 0) return true;
    st.ERRIA1 = pointer;
    say(work, st, print, ERR_INVALID_POINTER_INDEX_VALUE);
    return false;
}

std::string member_name(WORKWORD* work, PRXTYPE& st, int32_t entry) {
    char buffer[NAMELEN];
    int32_t n = 0;
    GET_NAME_ENTRY(block_addr(work, st, st.ELEMNAMEH), entry, buffer, n);
    // The reported length is clamped to the buffer, so a length outside 0..NAMELEN cannot read
    // past it. Trailing blanks are then removed, which lets the stream join names with single
    // separators.
    std::string name(buffer, static_cast<size_t>(std::clamp<int32_t>(n, 0, NAMELEN)));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    return name;
}

// The members of the object's set and their count: 1 for a variable.
int32_t member_count(WORKWORD* work, PRXTYPE& st, int32_t kind, int32_t object, int32_t& set) {
    // Kinds up to 3 stand for single variables and report set 0. Two single variables therefore
    // count as being over the same set, while a single variable next to an attribute does not.
    if (kind <= 3) {
        set = 0;
        return 1;
    }
    set = get_int(work, st, st.ATTRSETH, object);
    return get_int(work, st, st.SETCARDH, set);
}

// A real block of n values (at least one element); 0 on failure.
BLOCK_HANDLE real_block(WORKWORD* work, PRXTYPE& st, int32_t n) {
    BLOCK_HANDLE h = 0;
    int32_t s = 0, size = std::max(n, 1);
    SETBLK(BLKREAL8, size, work, st, h, s);
    return s == 0 ? h : 0;
}

double* reals(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE h) {
    return reinterpret_cast<double*>(block_addr(work, st, h));
}

// The values of the objects from their pointers, object after object: one
// pointer for all (member-major in caller memory) or one per object.
// Status 0, 1 refused, 2 memory, 3 objects over different sets.
int32_t fetch_values(WORKWORD* work, PRXTYPE& st, const std::vector<int32_t>& objects,
                     const std::vector<int32_t>& kinds, const std::vector<int32_t>& pointers,
                     std::vector<double>& values) {
    const int32_t n = static_cast<int32_t>(objects.size());
    values.clear();
    // One pointer for several objects implies interleaved data, which makes sense only when all
    // objects have the same members; hence the check on the set itself and not just on the count.
    if (pointers.size() == 1 && n > 1) {
        int32_t first_set = -1, count = 0;
        for (int32_t i = 0; i < n; ++i) {
            int32_t set = 0;
            const int32_t c = member_count(work, st, kinds[i], objects[i], set);
            if (i == 0) {
                first_set = set;
                count = c;
            } else if (set != first_set) {
                return 3;
            }
        }
        // Computed in 64 bits because the product can exceed the 32-bit count the host takes; such
        // a request is answered with the memory status.
        const int64_t total = int64_t(n) * count;
        if (total > INT32_MAX) return 2;
        std::vector<double> buffer(static_cast<size_t>(std::max<int64_t>(total, 1)), 0.0);
        if (host().GETPTRVALS(st.APILINK, pointers[0], static_cast<int32_t>(total), buffer.data()) != 0) return 1;
        values.resize(static_cast<size_t>(total));
        // Reorders from member-major to object-major. With two objects A and B over three members,
        // the buffer A1 B1 A2 B2 A3 B3 becomes A1 A2 A3 B1 B2 B3, so B2 moves from buffer[1 * 2 +
        // 1] to values[1 * 3 + 1].
        for (int32_t k = 0; k < count; ++k)
            for (int32_t i = 0; i < n; ++i)
                values[static_cast<size_t>(i) * count + k] = buffer[static_cast<size_t>(k) * n + i];
        return 0;
    }
    // Also handles a single object with its single pointer. Here the objects may be over different
    // sets, since each one is read separately and appended.
    for (int32_t i = 0; i < n; ++i) {
        if (kinds[i] > 4) return 1;
        int32_t set = 0;
        const int32_t c = member_count(work, st, kinds[i], objects[i], set);
        const size_t at = values.size();
        values.resize(at + static_cast<size_t>(c), 0.0);
        // The address is taken afresh after each resize, because growing the vector can move its
        // storage. An object without members still goes to the host, with count 0 and a null
        // address.
        if (host().GETPTRVALS(st.APILINK, pointers[i], c, c > 0 ? values.data() + at : nullptr) != 0) return 1;
    }
    return 0;
}

// The values stored into the objects' variables through the value store.
int32_t store_values(WORKWORD* work, PRXTYPE& st, const std::vector<int32_t>& objects,
                     const std::vector<int32_t>& kinds, const std::vector<double>& values, int32_t mode) {
    const int32_t n = static_cast<int32_t>(objects.size());
    // The value store works on blocks, so values, objects and kinds are copied into three of them.
    // Block elements count from 1, hence the i + 1 below.
    BLOCK_HANDLE v = real_block(work, st, static_cast<int32_t>(values.size()));
    BLOCK_HANDLE o = 0, k = 0;
    int32_t s1 = 0, s2 = 0, size = std::max(n, 1);
    SETBLK(BLKINT, size, work, st, o, s1);
    SETBLK(BLKINT, size, work, st, k, s2);
    int32_t status = 0;
    if (v == 0 || s1 != 0 || s2 != 0) {
        // A negative status marks an allocation failure here, apart from the statuses the value
        // store returns; POINTER_INPUT turns it into its memory status 2.
        status = -1;
    } else {
        if (!values.empty()) std::memcpy(reals(work, st, v), values.data(), values.size() * sizeof(double));
        for (int32_t i = 0; i < n; ++i) {
            put_int(work, st, o, i + 1, objects[i]);
            put_int(work, st, k, i + 1, kinds[i]);
        }
        SET_VALUES_FROM_LIST(work, st, v, o, k, n, mode, status);
    }
    // Reached on success and failure alike, so a block that was obtained is released even when one
    // of the others was not.
    RLSBLK(st, v);
    RLSBLK(st, o);
    RLSBLK(st, k);
    return status;
}

}  // namespace

// ---- output after a solve ----

void POINTER_OUTPUT_SOLVED(WORKWORD* work, PRXTYPE& st, int32_t pointer, const char* name, int32_t code,
                           int32_t& status) {
    status = 0;
    // These codes ask for one figure of the solution as a whole and ignore the name. Other codes
    // go to object_values, which refuses anything outside 0..11 as an unrecognized name.
    if (code >= -5 && code <= -1) {
        double figure = 0.0;
        switch (code) {
            case -1: {
                int32_t number = 0;
                OUTPUT_VALUE_KIND(st, number);
                figure = number;
                break;
            }
            case -2: figure = st.SOLSTATE; break;
            case -3: figure = CLOCKGETRUNTIME(st); break;
            case -4: figure = st.KSBOUND; break;  // @OBJBND(): the objective bound
            default: figure = kVersionFigure; break;
        }
        if (!put_values(work, st, pointer, &figure, 1, true)) status = POINTER_OUT_NOT_FOUND;
        return;
    }
    std::vector<double> values;
    Failing fail;
    if (!object_values(work, st, name, code, true, values, fail)) {
        status = solved_status(fail.failure);
        return;
    }
    if (!put_values(work, st, pointer, values.data(), static_cast<int32_t>(values.size()), true))
        status = POINTER_OUT_NOT_FOUND;
}

void COLLECT_OBJECT_VALUES(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE& values, int32_t& capacity, const char* name,
                           int32_t code, int32_t j, int32_t n, int32_t& members, int32_t& last, int32_t& status) {
    status = 0;
    std::vector<double> got;
    Failing fail;
    if (!object_values(work, st, name, code, true, got, fail)) {
        // The collector's own status wins when there is one. Otherwise the translated status is
        // raised to at least 1, so that a failure cannot look like success.
        status = fail.collector != 0 ? fail.collector : std::max(solved_status(fail.failure), 1);
        return;
    }
    const int32_t m = static_cast<int32_t>(got.size());
    // The first object fixes the member count that later ones must match, so the call with j = 1
    // has to come first and the caller must keep members, capacity and last between the calls for
    // one list.
    if (j == 1) {
        members = m;
    } else if (m != members) {
        // Interleaved by member, objects of another length would leave
        // slots unset or values out: the list is refused.
        std::string text(name, NAMELEN);
        while (!text.empty() && text.back() == ' ') text.pop_back();
        SET_ERRTXT2(st, text);
        ERRMSH(work, st, ERR_OUTPUT_OPERATION_FAILED_MODEL);
        status = POINTER_OUT_UNEQUAL;
        return;
    }
    // The highest slot used is j + (m - 1) * n, so this asks for one more row of n than strictly
    // needed. The extra 256 elements keep later objects from growing the block again.
    const int64_t need = int64_t(j) + int64_t(m) * n;
    if (need >= capacity) {
        int32_t grown = static_cast<int32_t>(std::min<int64_t>(need + 256, INT32_MAX)), s = 0;
        SETBLK(BLKREAL8, grown, work, st, values, s);
        if (s != 0) {
            ERRMSH(work, st, ERR_GENERATOR_OUT_OF_MEMORY);
            status = POINTER_OUT_NO_MEMORY;
            return;
        }
        capacity = grown;
    }
    // Object j of n fills every n-th slot starting at j. With j = 2, n = 3 and two members, p
    // starts at -1 and the values go to slots 2 and 5. Once object n is stored, last equals m * n.
    int32_t p = j - n;
    for (int32_t k = 0; k < m; ++k) {
        p += n;
        put_real(work, st, values, p, got[static_cast<size_t>(k)]);
    }
    // An object without members leaves the earlier end in place, but never a negative one.
    last = m > 0 ? p : std::max(last, 0);
}

void STREAMSET_OUTPUT(WORKWORD* work, PRXTYPE& st, int32_t set, int32_t separator, BLOCK_HANDLE& chars,
                      int32_t& length, int32_t& status) {
    status = 0;
    length = 0;
    if (set < 1 || set > st.NSETS) {
        status = 2;
        return;
    }
    std::string text;
    const int32_t c = get_int(work, st, st.SETCARDH, set);
    const char sep = static_cast<char>(separator);
    // Members of a primitive set occupy consecutive entries of the name table, so their names are
    // read straight from the first entry on.
    if (is_true(IS_PRIMITIVE_SET(work, st, set))) {
        const int32_t first = get_int(work, st, st.SETELEMH, set);
        for (int32_t k = 0; k < c; ++k) text += member_name(work, st, first + k) + sep;
    } else {
        const int32_t begin = get_int(work, st, st.SETIXBEGH, set);
        int32_t tuple[MAX_SET_DIMENSION];
        for (int32_t m = 1; m <= c; ++m) {
            int32_t d = 0;
            // A member of a derived set is a tuple of positions, each within its own parent set;
            // position 1 is the parent's first entry, hence the - 1 below. The pairs (A,X) and
            // (A,Y) come out as A, X, A, Y, each followed by the separator.
            MEMBER_INDEX_TUPLE(work, st, set, m, d, tuple);
            for (int32_t k = 0; k < d; ++k) {
                const int32_t parent = get_int(work, st, st.IXSETLSTH, begin + k);
                text += member_name(work, st, get_int(work, st, st.SETELEMH, parent) + tuple[k] - 1) + sep;
            }
        }
    }
    // The terminator is included in length, so an empty set still yields a stream of one
    // character.
    text += static_cast<char>(TXTSENTINEL);
    int32_t s = 0, size = static_cast<int32_t>(text.size());
    // Any block already in the handle is given up first, so the caller must pass either 0 or a
    // block it no longer needs.
    RLSBLK(st, chars);
    SETBLK(BLKCHAR, size, work, st, chars, s);
    if (s != 0) {
        status = 1;
        return;
    }
    std::memcpy(block_addr(work, st, chars), text.data(), text.size());
    length = static_cast<int32_t>(text.size());
    if (st.TRACELV >= 1) {
        WRITE_LINE(st, st.OUTUNIT, "STREAMSET OUTPUT:", 17);
        // The stream without its terminator, separators shown as blanks.
        std::string shown = text.substr(0, text.size() - 1);
        // Compared as unsigned, since with a signed char the bytes above 127 would be negative and
        // would be blanked too.
        for (char& ch : shown)
            if (static_cast<unsigned char>(ch) < 32) ch = ' ';
        // At least 1, because a width of 0 would keep the loop below from advancing.
        const size_t width = static_cast<size_t>(std::max(st.LINLEN - 1, 1));
        for (size_t at = 0; at < shown.size(); at += width) {
            const size_t n = std::min(width, shown.size() - at);
            WRITE_LINE(st, st.OUTUNIT, shown.data() + at, static_cast<int32_t>(n));
        }
    }
}

bool POINTER_NUMBER_OF_TEXT(PRXTYPE& st, const std::string& text, int32_t& pointer) {
    // Only the first 800 characters of the text are read as a number.
    const std::string t = text.substr(0, 800);
    double x = 0.0;
    if (!READ_NUMBER_FIELD(st, t.data(), static_cast<int32_t>(t.size()), x)) return false;
    // The size test comes before the cast, which is undefined for a value outside int32_t. The
    // fraction is measured from the truncated number, so 5.000000001 gives 5 while 5.5 is refused.
    // Zero and negative numbers pass here, unlike in the CALC statements.
    if (std::fabs(x) > kLargestPointer || std::fabs(x - std::trunc(x)) > 1e-8) return false;
    pointer = static_cast<int32_t>(std::trunc(x));
    return true;
}

bool READ_POINTER_NAMES(PRXTYPE& st, int32_t pointer, std::vector<std::string>& names) {
    names.clear();
    int32_t room = kNameRoom;
    // The host reports how many names it stored and how many there are. With 250 names, the first
    // round stores 100 and finds 250, and the second asks for all 250. Nothing is kept from a
    // round that fell short.
    for (;;) {
        std::vector<char> buffer(static_cast<size_t>(room) * NAMELEN, ' ');
        int32_t stored = 0, found = 0;
        if (host().GETPTRNAMES(st.APILINK, pointer, room, NAMELEN, buffer.data(), &stored, &found) != 0) return false;
        if (stored >= found) {
            for (int32_t i = 0; i < stored; ++i) {
                std::string name(buffer.data() + static_cast<size_t>(i) * NAMELEN, NAMELEN);
                while (!name.empty() && name.back() == ' ') name.pop_back();
                // Blank names are dropped, so the result can be shorter than the count the host
                // gave.
                if (!name.empty()) names.push_back(name);
            }
            return true;
        }
        room = found;
    }
}

// ---- input while a model compiles ----

void POINTER_INPUT_SET(WORKWORD* work, PRXTYPE& st, const std::vector<std::string>& pointer_texts,
                       const std::vector<int32_t>& objects, int32_t set, std::vector<std::string>& names,
                       int32_t& status) {
    names.clear();
    status = 1;
    if (pointer_texts.size() != 1 || set < 1 || set > st.NSETS) return;
    const int32_t d = SET_DIMENSION(work, st, set);
    if (static_cast<int32_t>(objects.size()) != d) return;
    // Tested before the pointer is read, so a set refused with status 3 causes no call to the
    // host.
    if (get_int(work, st, st.SETI5H, set) >= 1) {
        status = 3;
        return;
    }
    int32_t pointer = 0;
    if (!POINTER_NUMBER_OF_TEXT(st, pointer_texts[0], pointer)) return;
    if (!READ_POINTER_NAMES(st, pointer, names)) return;
    // A set of dimension d takes d names per member: five names for pairs leave 5 % 2 = 1 and give
    // status 4. An empty list passes as a set without members.
    status = static_cast<int32_t>(names.size()) % d != 0 ? 4 : 0;
}

void POINTER_INPUT_DATA(WORKWORD* work, PRXTYPE& st, const std::vector<std::string>& pointer_texts,
                        const std::vector<int32_t>& objects, const std::vector<int32_t>& kinds,
                        std::vector<double>& values, int32_t& status) {
    values.clear();
    status = 1;
    const size_t n = objects.size();
    if (n < 1 || kinds.size() != n || (pointer_texts.size() != 1 && pointer_texts.size() != n)) return;
    std::vector<int32_t> pointers;
    // Every pointer text is converted before anything is fetched, so one unreadable text stops the
    // input before the host is called.
    for (const std::string& t : pointer_texts) {
        int32_t p = 0;
        if (!POINTER_NUMBER_OF_TEXT(st, t, p)) return;
        pointers.push_back(p);
    }
    status = fetch_values(work, st, objects, kinds, pointers, values);
}

// ---- CALC statements ----

void POINTER_INPUT(WORKWORD* work, PRXTYPE& st, const double* operand_values, const int32_t* objects,
                   const int32_t* tags, int32_t nobjects, int32_t npointers, int32_t& status) {
    status = 1;
    if (nobjects < 1 || (npointers != 1 && npointers != nobjects)) return;
    std::vector<int32_t> list, kinds, pointers;
    // Only variables and attributes can receive values. The tags are mapped to 0 and 4, the kinds
    // on which member_count tells a single variable from an attribute.
    for (int32_t i = 0; i < nobjects; ++i) {
        if (tags[i] != TAG_VARIABLE && tags[i] != TAG_ATTRIBUTE) return;
        list.push_back(objects[i]);
        kinds.push_back(tags[i] == TAG_VARIABLE ? 0 : 4);
    }
    // One pointer for all objects takes the fraction tolerance of the
    // parameters; pointers per object must be whole to 1e-8.
    const double tolerance = npointers == 1 ? st.FLFTOL : 1e-8;
    for (int32_t i = 0; i < npointers; ++i) {
        // The operands hold one entry per object first and the pointer numbers after them, hence
        // the offset nobjects.
        const double x = operand_values[nobjects + i];
        if (!std::isfinite(x) || std::fabs(x) > kLargestPointer) return;
        const int32_t p = static_cast<int32_t>(std::trunc(x));
        if (p < 1) return;
        // A fraction beyond the tolerance gives status 4 with the truncated number in ERRIA1, so
        // 3.4 is reported as 3; numbers below 1 or out of range have already returned status 1.
        if (std::fabs(x - p) > tolerance) {
            st.ERRIA1 = p;
            status = 4;
            return;
        }
        pointers.push_back(p);
    }
    std::vector<double> values;
    // All data is fetched before any is stored, so a pointer the host refuses leaves the model's
    // variables as they were.
    status = fetch_values(work, st, list, kinds, pointers, values);
    if (status != 0) return;
    const int32_t s = store_values(work, st, list, kinds, values, 2);
    status = s < 0 ? 2 : s;
}

void POINTER_OUTPUT(WORKWORD* work, PRXTYPE& st, const double* pointer_values, const int32_t* pairs,
                    int32_t npointers, int32_t nobjects, int32_t& status) {
    status = 1;
    if (npointers < 1 || nobjects < 1) return;
    // Turns a pointer operand into its number. Numbers that are not finite or too large become 0,
    // which fails the test for at least 1, and a refused number is left in ERRIA1 for the caller's
    // message.
    auto pointer_of = [&](int32_t i, double tolerance, int32_t& p) {
        const double x = pointer_values[i];
        p = std::isfinite(x) && std::fabs(x) <= kLargestPointer ? static_cast<int32_t>(std::trunc(x)) : 0;
        if (p >= 1 && std::fabs(x - p) <= tolerance) return true;
        st.ERRIA1 = p;
        return false;
    };
    // A set alone goes to the pointer as text.
    if (npointers == 1 && nobjects == 1 && pairs[1] == 12) {
        BLOCK_HANDLE chars = 0;
        int32_t length = 0, s = 0;
        // Separator 10 puts each name on a line of its own. The text is built before the pointer
        // is checked, so a failure to build it is reported ahead of a bad pointer.
        STREAMSET_OUTPUT(work, st, pairs[0], 10, chars, length, s);
        if (s != 0) {
            RLSBLK(st, chars);
            status = s == 1 ? 3 : 5;
            return;
        }
        int32_t p = 0;
        const double x = pointer_values[0];
        p = std::isfinite(x) && std::fabs(x) <= kLargestPointer ? static_cast<int32_t>(std::trunc(x)) : 0;
        if (p < 1) {
            RLSBLK(st, chars);
            st.ERRIA1 = p;
            status = 4;
            return;
        }
        const int32_t r =
            host().PUTPTRSET(st.APILINK, p, length, reinterpret_cast<const char*>(block_addr(work, st, chars)));
        // Released only after the host call, which reads the text directly from the block.
        RLSBLK(st, chars);
        if (r != 0) {
            st.ERRIA1 = p;
            status = 4;
            return;
        }
        status = 0;
        return;
    }
    if (npointers != 1 && npointers != nobjects) return;
    // Every object's values, object after object.
    std::vector<std::vector<double>> columns;
    for (int32_t i = 0; i < nobjects; ++i) {
        const int32_t object = pairs[2 * i], code = pairs[2 * i + 1];
        // Sets cannot be mixed into a list of values. The status tells whether the first object
        // was already one (1) or a later one (2).
        if (code == 12 || code == 13) {
            status = i == 0 ? 1 : 2;
            return;
        }
        std::string name;
        if (code < 0 || code > 11 || !OUTPUT_OBJECT_NAME(work, st, object, code, name)) return;
        // object_values copies NAMELEN characters regardless of the name's length, so the name
        // must be padded first.
        name.resize(NAMELEN, ' ');
        std::vector<double> got;
        Failing fail;
        if (!object_values(work, st, name.data(), code, false, got, fail)) {
            switch (fail.failure) {
                case ValueFailure::NoMemory: status = 3; break;
                case ValueFailure::NoDuals: status = 6; break;
                case ValueFailure::Substituted: status = 7; break;
                case ValueFailure::NoRanges: status = 9; break;
                default: status = 5; break;
            }
            return;
        }
        // All columns are gathered before anything is sent, so a failure to get any object's
        // values leaves the caller's memory untouched.
        columns.push_back(std::move(got));
    }
    const size_t r = columns[0].size();
    if (npointers == 1) {
        // Interleaved member by member: every object must have as many.
        for (const auto& c : columns)
            if (c.size() != r) {
                status = 5;
                return;
            }
        if (r == 0) {
            status = 0;
            return;
        }
        int32_t p = 0;
        if (!pointer_of(0, 1e-6, p)) {
            status = 4;
            return;
        }
        std::vector<double> out(r * static_cast<size_t>(nobjects));
        // The reverse of the reordering in fetch_values: columns A1 A2 A3 and B1 B2 B3 go out as
        // A1 B1 A2 B2 A3 B3, so a list written through one pointer can be read back through one
        // pointer.
        for (size_t k = 0; k < r; ++k)
            for (int32_t i = 0; i < nobjects; ++i)
                out[k * static_cast<size_t>(nobjects) + static_cast<size_t>(i)] = columns[static_cast<size_t>(i)][k];
        if (host().PUTPTRVALS(st.APILINK, p, static_cast<int32_t>(out.size()), out.data()) != 0) {
            st.ERRIA1 = p;
            status = 4;
            return;
        }
        status = 0;
        return;
    }
    for (int32_t i = 0; i < nobjects; ++i) {
        const auto& c = columns[static_cast<size_t>(i)];
        // An object without values is skipped before its pointer is looked at, so that pointer may
        // even be invalid.
        if (c.empty()) continue;
        int32_t p = 0;
        if (!pointer_of(i, 1e-6, p)) {
            status = 4;
            return;
        }
        // Objects are sent one after another, so when a later pointer is refused the earlier
        // objects have already been delivered.
        if (host().PUTPTRVALS(st.APILINK, p, static_cast<int32_t>(c.size()), c.data()) != 0) {
            st.ERRIA1 = p;
            status = 4;
            return;
        }
    }
    status = 0;
}
