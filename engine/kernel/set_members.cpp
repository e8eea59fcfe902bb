// Set-member construction.
#include "engine/kernel/set_members.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/kernel/block_elements.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/model_arrays.h"
#include "engine/kernel/name_lookup.h"
#include "engine/kernel/name_tables.h"
#include "engine/kernel/number_fields.h"
#include "engine/kernel/set_builder.h"
#include "engine/kernel/set_storage.h"
#include "engine/kernel/text_utils.h"

namespace {

// Positions in both tables are the indexes DAY_INDEX and MONTH_INDEX return, and the wrap-around
// arithmetic below counts on them, so the calendar order must stay.
const char* const kDays[7] = {"SUN", "MON", "TUE", "WED", "THU", "FRI", "SAT"};
const char* const kMonths[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                 "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};

// Trailing digits of a numbered end are read up to this value; longer digit
// runs form no range.
constexpr int64_t kMaxNumberedValue = 2147483640;

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return c >= 'A' && c <= 'Z'; }

// Days and Months wrap around the end of their table, Letters and MonthYear must ascend, Numbered
// runs either way, and Single is the last resort for two equal ends.
enum class Rule { None, Days, Months, Letters, MonthYear, Numbered, Single };

// How two (upper-case, terminated) range ends form a range.
struct Range {
    Rule rule = Rule::None;
    int64_t count = 0;   // members
    // Kept in 64 bits because a long numbered range times its text length can pass the 32-bit
    // limit; COUNT_RANGE_MEMBERS caps it.
    int64_t bytes = 0;   // bytes of their terminated texts
    int32_t from = 0;    // first day / month / letter / numbered value
    int32_t step = 1;    // numbered ranges: +1 or -1
    int32_t year = 0;    // month and year: the first year
    int32_t prefix = 0;  // numbered: length of the text before the digits
};

// Reads characters 3 to 6 unchecked, so the caller must first know that they are digits: JAN2024
// gives 2024.
int32_t year_of(const char* t) {
    return (t[3] - '0') * 1000 + (t[4] - '0') * 100 + (t[5] - '0') * 10 + (t[6] - '0');
}

// Length of the text before the trailing digits, and their value; false
// when the text does not end in a digit or the digits are too many.
bool split_numbered(const char* t, int32_t length, int32_t& prefix, int64_t& value) {
    if (length < 1 || !is_digit(t[length - 1])) return false;
    // Walks back over the trailing digits: T007 gives prefix 1 and value 7, and a text of digits
    // alone gives prefix 0.
    prefix = length;
    while (prefix > 0 && is_digit(t[prefix - 1])) --prefix;
    value = 0;
    for (int32_t i = prefix; i < length; ++i) {
        value = 10 * value + (t[i] - '0');
        // Testing after each digit keeps the 64-bit value from overflowing, however long the digit
        // run is.
        if (value > kMaxNumberedValue) return false;
    }
    return true;
}

// The first rule that fits wins, so the order matters: JAN2024 also ends in digits, and the
// month-and-year test must come before the numbered one. Both ends must be upper case already, as
// the tables and is_letter match capitals only.
Range classify(const char* first, const char* last) {
    const int32_t l1 = TEXT_LENGTH(first), l2 = TEXT_LENGTH(last);
    Range r;
    if (l1 == 3 && l2 == 3) {
        const int32_t d1 = DAY_INDEX(first), d2 = DAY_INDEX(last);
        if (d1 >= 0 && d2 >= 0) {
            r.rule = Rule::Days;
            // Adding 7 keeps the remainder from going negative when the range passes Saturday: FRI
            // (5) to MON (1) gives (1 - 5 + 7) % 7 + 1 = 4 members.
            r.count = (d2 - d1 + 7) % 7 + 1;
            r.bytes = 4 * r.count;
            r.from = d1;
            return r;
        }
        const int32_t m1 = MONTH_INDEX(first), m2 = MONTH_INDEX(last);
        if (m1 >= 0 && m2 >= 0) {
            r.rule = Rule::Months;
            // The same wrap over the year's end: NOV (10) to FEB (1) gives (1 - 10 + 12) % 12 + 1
            // = 4.
            r.count = (m2 - m1 + 12) % 12 + 1;
            r.bytes = 4 * r.count;
            r.from = m1;
            return r;
        }
    }
    // Letters do not wrap: A to E gives 5 members, while E to A matches no rule at all.
    if (l1 == 1 && l2 == 1 && is_letter(first[0]) && is_letter(last[0]) && first[0] <= last[0]) {
        r.rule = Rule::Letters;
        r.count = last[0] - first[0] + 1;
        r.bytes = 2 * r.count;
        r.from = first[0];
        return r;
    }
    if (l1 == 7 && l2 == 7) {
        const int32_t m1 = MONTH_INDEX(first), m2 = MONTH_INDEX(last);
        bool digits = m1 >= 0 && m2 >= 0;
        for (int32_t i = 3; i < 7 && digits; ++i) digits = is_digit(first[i]) && is_digit(last[i]);
        if (digits) {
            const int32_t y1 = year_of(first), y2 = year_of(last);
            // A descending pair falls through to the numbered rule, which takes it only when the
            // months agree: JAN2024 to JAN2022 counts down through three members, DEC2024 to
            // JAN2024 forms no range.
            if (y1 < y2 || (y1 == y2 && m1 <= m2)) {
                r.rule = Rule::MonthYear;
                // OCT2023 to FEB2024 gives 12 * 1 + 1 - 9 + 1 = 5 members, each of 3 letters, 4
                // digits and a terminator.
                r.count = 12 * int64_t(y2 - y1) + m2 - m1 + 1;
                r.bytes = 8 * r.count;
                r.from = m1;
                r.year = y1;
                return r;
            }
        }
    }
    int32_t p1 = 0, p2 = 0;
    int64_t a = 0, b = 0;
    // Both ends must have the same text before their digits; comparing the prefix lengths first
    // keeps memcmp within both texts.
    if (split_numbered(first, l1, p1, a) && split_numbered(last, l2, p2, b) && p1 == p2 &&
        std::memcmp(first, last, static_cast<size_t>(p1)) == 0) {
        r.rule = Rule::Numbered;
        r.prefix = p1;
        r.from = static_cast<int32_t>(a);
        if (a < b) {
            r.count = b - a + 1;
            // The end with the larger value is the longest text, so this is an upper bound: T8 to
            // T10 reserves 3 * 4 = 12 bytes and fills 10.
            r.bytes = r.count * (l2 + 1);
            r.step = 1;
        } else {
            r.count = a - b + 1;
            r.bytes = r.count * (l1 + 1);
            r.step = -1;
        }
        return r;
    }
    // Reached by equal ends that no earlier rule took, such as RED to RED; T7 to T7 is already a
    // numbered range of one.
    if (l1 == l2 && std::memcmp(first, last, static_cast<size_t>(l1)) == 0) {
        r.rule = Rule::Single;
        r.count = 1;
        r.bytes = l1 + 1;
        return r;
    }
    return r;
}

void upper_in_place(char* t) {
    for (; *t != TXTSENTINEL; ++t) UPPER_CHAR(*t, *t);
}

// Appends name(1..n) to the member-name table; false when it cannot grow.
bool add_member_name(WORKWORD* work, PRXTYPE& st, const char* name, int32_t n) {
    int32_t status = 0;
    NAME_TABLE_INSERT(work, st, st.ELEMNAMEH, st.NELEMS, st.MAXELEMS, name, n, st.ELEMHASHH,
                      st.ELEMHASHSZ, status);
    return status == 0;
}

// Copies up to NAMELEN characters of a range end and terminates it.
std::string range_end(const char* text, int32_t length) {
    // A negative length gives an empty text, and a longer one is cut at NAMELEN, which lets the
    // result fit a name buffer later.
    return std::string(text, static_cast<size_t>(std::clamp<int32_t>(length, 0, NAMELEN)));
}

}  // namespace

int32_t DAY_INDEX(const char* text) {
    if (TEXT_LENGTH(text) != 3) return -1;
    for (int32_t i = 0; i < 7; ++i)
        if (std::memcmp(text, kDays[i], 3) == 0) return i;
    return -1;
}

// Unlike DAY_INDEX, this looks at the first three characters only, so that it also finds the month
// in JAN2024.
int32_t MONTH_INDEX(const char* text) {
    // A text shorter than three characters is turned away here, before memcmp could read past its
    // terminator.
    for (int32_t i = 0; i < 3; ++i)
        if (text[i] == TXTSENTINEL) return -1;
    for (int32_t i = 0; i < 12; ++i)
        if (std::memcmp(text, kMonths[i], 3) == 0) return i;
    return -1;
}

// Pads with zeros to four digits, so 7 becomes 0007; a longer number is written whole, and out
// needs room for it and the terminator.
void FOUR_DIGIT_TEXT(int32_t n, char* out) {
    const std::string digits = std::to_string(n);
    const size_t pad = digits.size() < 4 ? 4 - digits.size() : 0;
    std::memset(out, '0', pad);
    std::memcpy(out + pad, digits.data(), digits.size());
    out[pad + digits.size()] = TXTSENTINEL;
}

// Returns the bytes needed for the terminated texts, not the number of members, or -1 when the
// ends form no range. Both buffers are changed to upper case in place, which EXPAND_RANGE_MEMBERS
// relies on.
int32_t COUNT_RANGE_MEMBERS(char* first, char* last) {
    upper_in_place(first);
    upper_in_place(last);
    const Range r = classify(first, last);
    if (r.rule == Rule::None) return -1;
    return static_cast<int32_t>(std::min<int64_t>(r.bytes, INTBIG));
}

// Expects ends already in upper case and room in out for the bytes COUNT_RANGE_MEMBERS gave. The
// texts are written back to back, each with its terminator; the result is the number of members, 0
// when there is no range.
int32_t EXPAND_RANGE_MEMBERS(const char* first, const char* last, char* out) {
    const Range r = classify(first, last);
    char* p = out;
    auto emit = [&p](const char* text, size_t n) {
        std::memcpy(p, text, n);
        p[n] = TXTSENTINEL;
        p += n + 1;
    };
    for (int64_t j = 0; j < r.count; ++j) {
        switch (r.rule) {
            case Rule::Days: emit(kDays[(r.from + j) % 7], 3); break;
            case Rule::Months: emit(kMonths[(r.from + j) % 12], 3); break;
            case Rule::Letters: {
                const char c = static_cast<char>(r.from + j);
                emit(&c, 1);
                break;
            }
            case Rule::MonthYear: {
                // Months are counted from January of the first year: for OCT2023, j = 3 gives
                // month 12, which is JAN of 2023 + 1.
                const int64_t month = r.from + j;
                char text[16];
                std::memcpy(text, kMonths[month % 12], 3);
                FOUR_DIGIT_TEXT(static_cast<int32_t>(r.year + month / 12), text + 3);
                emit(text, std::strlen(text));
                break;
            }
            case Rule::Numbered: {
                // The value is written without leading zeros, so T08 to T10 yields T8, T9 and T10.
                const std::string value = std::to_string(r.from + r.step * j);
                std::string text(first, static_cast<size_t>(r.prefix));
                text += value;
                emit(text.data(), text.size());
                break;
            }
            case Rule::Single: emit(first, static_cast<size_t>(TEXT_LENGTH(first))); break;
            case Rule::None: return 0;
        }
    }
    return static_cast<int32_t>(r.count);
}

// Status starts at 1 so that each early return reports failure; names added before a failure are
// not taken back here.
void MAKE_NUMBERED_MEMBERS(WORKWORD* work, PRXTYPE& st, int32_t s, int32_t n, int32_t& status) {
    status = 1;
    // Must be read before the loop adds names: the set's members are the consecutive entries that
    // start right after the present last one.
    put_int(work, st, st.SETELEMH, s, st.NELEMS + 1);
    // The count has to be in place before BUILD_SET, whose builder would otherwise take the set as
    // having no members yet; with it, only the variables and the final mark remain to be done.
    put_int(work, st, st.SETCARDH, s, n);
    for (int32_t i = 1; i <= n; ++i) {
        char digits[16];
        int32_t length = 0;
        INT_TO_TEXT10(i, digits, length);
        if (!add_member_name(work, st, digits, length)) return;
    }
    int32_t rc = 0;
    BUILD_SET(work, st, s, rc);
    if (rc == 0) status = 0;
}

// Turns a range such as MON..FRI into member names of s. With no first text given, the first end
// is the name that the set's start entry already holds. A first_entered of 1 means that the first
// member is already the newest name in the table.
void EXPAND_MEMBER_RANGE(WORKWORD* work, PRXTYPE& st, int32_t s, int32_t first_entered,
                         const char* first, int32_t first_length, const char* last,
                         int32_t last_length, int32_t& status) {
    std::string a, b = range_end(last, last_length);
    const int32_t first_entry = get_int(work, st, st.SETELEMH, s);
    if (first_length <= 0 && first_entry >= 1 && first_entry <= st.NELEMS) {
        char name[NAMELEN];
        int32_t length = 0;
        GET_PACKED_NAME(block_addr(work, st, st.ELEMNAMEH), first_entry, NAMELEN, name, length);
        a.assign(name, static_cast<size_t>(std::max(length, 0)));
    } else if (first_length > 0) {
        a = range_end(first, first_length);
    }

    // A last end naming a scalar whose value is known stands for the value.
    if (!b.empty() && st.VARSTATH > 0 && st.VARVALH > 0) {
        char name[NAMELEN];
        std::memset(name, ' ', sizeof name);
        std::memcpy(name, b.data(), b.size());
        int32_t kind = 0, index = 0;
        FIND_MODEL_NAME(work, st, name, kind, index);
        // Any other name, or a scalar without a known value, leaves the end as it was typed.
        if (kind == NAME_SCALAR && get_int(work, st, st.VARSTATH, index) == VAR_SET) {
            double value = 0.0;
            GET_DBL_ELEMENT(block_addr(work, st, st.VARVALH), index, value);
            char field[24];
            int32_t length = 0;
            const int32_t start = REAL_TO_FIELD24(st, value, field, length);
            b.assign(field + start, static_cast<size_t>(length));
        }
    }

    if (a.empty()) {
        status = RANGE_BAD;
        return;
    }
    // The comparison is on the text, so 01 is refused as well; T5 has a letter and is not
    // affected.
    if (std::all_of(a.begin(), a.end(), is_digit) && a != "1") {
        status = RANGE_BAD;  // numeric ranges start at 1
        return;
    }
    // Both ends share one writable buffer because COUNT_RANGE_MEMBERS changes them in place; the
    // pointers hold only while this string is left alone.
    std::string ends = a + TXTSENTINEL + b + TXTSENTINEL;
    char* end1 = ends.data();
    char* end2 = ends.data() + a.size() + 1;
    const int32_t bytes = COUNT_RANGE_MEMBERS(end1, end2);
    if (bytes < 0) {
        status = RANGE_BAD;
        return;
    }
    // A range the member-name table could never hold is refused before its
    // texts are made.
    const Range r = classify(end1, end2);
    // The sum is in 64 bits because the count is, so a huge range cannot wrap around and pass the
    // test.
    if (st.NELEMS + r.count >= MAX_MEMBER_NAMES) {
        status = RANGE_TOO_MANY_NAMES;
        return;
    }
    BLOCK_HANDLE texts = 0;
    int32_t count = std::max(bytes, 1), rc = 0;
    SETBLK(BLKCHAR, count, work, st, texts, rc);
    if (rc != 0) {
        RLSBLK(st, texts);
        status = RANGE_NO_MEMORY;
        return;
    }
    const int32_t m = EXPAND_RANGE_MEMBERS(end1, end2, reinterpret_cast<char*>(block_addr(work, st, texts)));

    // With 10 names in the table the set starts at entry 11, or at entry 10 when its first member
    // was entered before.
    put_int(work, st, st.SETELEMH, s, st.NELEMS - first_entered + 1);
    int64_t at = 0;  // offset of member j's text in the block
    for (int32_t j = 1; j <= m; ++j) {
        // Copy the member out first: adding a name may move the block.
        const char* base = reinterpret_cast<const char*>(block_addr(work, st, texts)) + at;
        const std::string member(base);
        at += static_cast<int64_t>(member.size()) + 1;
        // The skip comes after the offset has moved on; otherwise the next round would read the
        // first member again.
        if (j == 1 && first_entered == 1) continue;
        if (!add_member_name(work, st, member.data(), static_cast<int32_t>(member.size()))) {
            RLSBLK(st, texts);
            status = RANGE_NO_MEMORY;
            return;
        }
    }
    // Written only once all names are in, so a range that fails midway leaves the count untouched.
    put_int(work, st, st.SETCARDH, s, m);
    // CHECK_SET_MEMBERS skips sets marked -2, since an expanded range cannot repeat a name. The
    // set builder tests only the sign, so such a parent still counts as dense.
    put_int(work, st, st.SETI4H, s, -2);
    RLSBLK(st, texts);
    status = RANGE_OK;
}

// Copies the non-blank names into a new block in their old order, closing the gaps: with entry 2
// of 3 blank, entry 3 becomes 2. The handle and count change only on success; if all names are
// blank, the count is 0 and the handle still names a block.
void DROP_BLANK_NAMES(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE& handle, int32_t& count,
                      int32_t& status) {
    status = 0;
    if (count < 1 || handle <= 0) return;
    BLOCK_HANDLE kept_block = 0;
    // Sized for the worst case, where no name is dropped and each has full length.
    int32_t chars = NAMELEN * count, rc = 0;
    SETBLK(BLKCHAR, chars, work, st, kept_block, rc);
    if (rc != 0) {
        RLSBLK(st, kept_block);
        status = 1;
        return;
    }
    int32_t kept = 0;
    for (int32_t i = 1; i <= count; ++i) {
        char name[NAMELEN];
        int32_t length = 0;
        GET_PACKED_NAME(block_addr(work, st, handle), i, NAMELEN, name, length);
        if (length <= 0) continue;
        PUT_PACKED_NAME(nullptr, block_addr(work, st, kept_block), ++kept, name, length);
    }
    RLSBLK(st, handle);
    handle = kept_block;
    count = kept;
}

// On entry length is the room in text, on return the characters written, with no terminator added.
// Text that does not fit is cut silently with status 0; status 1 means only a set number out of
// range. The member number m is not checked here.
void SET_MEMBER_TEXT(WORKWORD* work, PRXTYPE& st, int32_t s, int32_t m, char* text,
                     int32_t& length, int32_t& status) {
    const int32_t room = std::max<int32_t>(length, 0);
    length = 0;
    if (s < 1 || s > st.NSETS) {
        status = 1;
        return;
    }
    status = 0;
    auto put = [&](const char* p, int32_t k) {
        // With room for 5 and 3 already written, a name of 4 characters gives its first 2.
        const int32_t take = std::min(k, room - length);
        if (take > 0) std::memcpy(text + length, p, static_cast<size_t>(take));
        length += std::max(take, 0);
    };
    auto put_name = [&](int32_t set, int32_t member) {
        char name[NAMELEN];
        int32_t len = 0;
        // Members count from 1 and SETELEMH holds the entry of the first, hence the -1: start 11
        // and member 3 give entry 13.
        GET_PACKED_NAME(block_addr(work, st, st.ELEMNAMEH), get_int(work, st, st.SETELEMH, set) + member - 1,
                        NAMELEN, name, len);
        put(name, len);
    };
    const int32_t ixbeg = get_int(work, st, st.SETIXBEGH, s);
    const int32_t d = get_int(work, st, st.SETIXBEGH, s + 1) - ixbeg;
    // A set without index positions is primitive and has its own names; any other is spelled from
    // the names of its tuple's members.
    if (d < 1) {
        put_name(s, m);
        return;
    }
    int32_t n = 0;
    int32_t tuple[MAX_SET_DIMENSION];
    MEMBER_INDEX_TUPLE(work, st, s, m, n, tuple);
    if (n < 1) return;
    if (d >= 2) put("(", 1);
    for (int32_t i = 1; i <= n; ++i) {
        if (i > 1) put(",", 1);
        // Each tuple entry is a member number within the set that IXSETLSTH lists for that index
        // position, so two positions give a text like (A,B).
        put_name(get_int(work, st, st.IXSETLSTH, ixbeg + i - 1), tuple[i - 1]);
    }
    if (d >= 2) put(")", 1);
}

// Stops at the first repeated name, reports it and returns LTRUE; without a hash table it checks
// nothing and returns LFALSE.
int32_t CHECK_SET_MEMBERS(WORKWORD* work, PRXTYPE& st, int32_t /*primitive_only*/) {
    if (st.ELEMHASHH <= 0) return LFALSE;
    for (int32_t s = 1; s <= st.NSETS; ++s) {
        if (!is_true(IS_PRIMITIVE_SET(work, st, s)) || get_int(work, st, st.SETI4H, s) == -2) continue;
        const int32_t first = get_int(work, st, st.SETELEMH, s);
        const int32_t last = first + get_int(work, st, st.SETCARDH, s) - 1;
        // Each name is looked up only among those after it, which covers every pair once: for
        // entries 11 to 13, 11 against 12..13 and 12 against 13. Sets of no or one member skip the
        // loop.
        for (int32_t e = first; e < last; ++e) {
            char name[NAMELEN];
            int32_t length = 0;
            GET_PACKED_NAME(block_addr(work, st, st.ELEMNAMEH), e, NAMELEN, name, length);
            int32_t found = 0;
            NAME_TABLE_FIND_IN_RANGE(work, st, st.ELEMNAMEH, name, length, st.ELEMHASHH, st.ELEMHASHSZ,
                                     e + 1, last, found);
            if (found <= 0) continue;
            // Blanks first, so that no tail of a longer earlier text remains behind the name.
            std::memset(st.ERRTXT2, ' ', sizeof st.ERRTXT2);
            std::memcpy(st.ERRTXT2, name, static_cast<size_t>(length));
            st.ERRIA1 = length;
            st.ERRIA3 = length;
            st.ERRIA2 = s;
            ERRMSH(work, st, ERR_SET_MEMBER_APPEARS_MORE);
            return LTRUE;
        }
    }
    return LFALSE;
}
