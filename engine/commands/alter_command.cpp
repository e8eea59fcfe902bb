// ALT: string replacement in the model text.
#include "engine/commands/alter_command.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "engine/kernel/command_args.h"
#include "engine/kernel/console.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/model_text.h"

namespace {

// Room for the old and the new string each.
constexpr int32_t ALTER_STRING_MAX = 800;

char upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

void disregard(WORKWORD* work, PRXTYPE& st) {
    ERRMSH(work, st, ERR_COMMAND_DISREGARDED);
    st.INLEN = 0;
}

// The text between the delimiter at position p (1-based, CMDLINE as typed)
// and the next one; false when there is no closing delimiter. p ends on the
// closing delimiter.
bool delimited(const PRXTYPE& st, char delimiter, int32_t& p, int32_t& from, int32_t& length) {
    const int32_t last = std::min(st.INLEN, CMDBUF_LEN);
    int32_t q = p + 1;
    while (q <= last && st.CMDLINE[q - 1] != delimiter) ++q;
    if (q > last) return false;
    from = p + 1;
    length = q - p - 1;
    p = q;
    return true;
}

}  // namespace

void SUBSTITUTE_IN_LINE(const char* old, int32_t old_length, const char* new_text, int32_t new_length,
                        const char* line, int32_t line_length, char* out, int32_t capacity,
                        int32_t& out_length, int32_t& count, int32_t& status) {
    out_length = 0;
    count = 0;
    status = 0;
    int32_t k = 0;
    while (k < line_length) {
        bool match = old_length > 0;
        for (int32_t j = 0; match && j < old_length; ++j)
            match = k + j < line_length && upper(line[k + j]) == upper(old[j]);
        if (match) {
            ++count;
            if (out_length + new_length > capacity) {
                status = 1;
                return;
            }
            if (new_length > 0) std::memcpy(out + out_length, new_text, static_cast<size_t>(new_length));
            out_length += new_length;
            k += old_length;
        } else {
            if (out_length + 1 > capacity) {
                status = 1;
                return;
            }
            out[out_length++] = line[k++];
        }
    }
}

void ALTER_COMMAND(WORKWORD* work, PRXTYPE& st) {
    SKIP_WORD(st, LTRUE);
    int32_t first = 0, last = 0;
    ASK_ROW(work, st, first, last);
    if (first < 0) return;  // refused, its message given
    if (first <= 0) {
        disregard(work, st);
        return;
    }
    last = std::min(last, st.MODLINES);
    if (first > last) return;

    // What is left of the line answers the string question.
    st.INPOS -= 1;
    for (int32_t i = 1; i <= std::min(st.INPOS, CMDBUF_LEN); ++i) st.CMDBUF[i - 1] = ' ';
    PROMPT_LINE(st, "'Old string'New string'?", 12);
    if (st.INLEN <= 0 || st.INPOS < 1 || st.INPOS > st.INLEN) {
        disregard(work, st);
        return;
    }
    // The delimiter is an apostrophe or a double quote; the old string may
    // not be empty (an empty one would never advance the replacement).
    const char delimiter = st.CMDLINE[st.INPOS - 1];
    if (delimiter != '\'' && delimiter != '"') {
        disregard(work, st);
        return;
    }
    int32_t p = st.INPOS;
    int32_t old_from = 0, old_length = 0, new_from = 0, new_length = 0;
    if (!delimited(st, delimiter, p, old_from, old_length) || old_length == 0 ||
        !delimited(st, delimiter, p, new_from, new_length)) {
        disregard(work, st);
        return;
    }
    char strings[ALTER_STRING_MAX * 2];
    const int32_t room = static_cast<int32_t>(sizeof strings);
    old_length = std::min(old_length, room / 2);
    new_length = std::min(new_length, room / 2);
    std::memcpy(strings, st.CMDLINE + old_from - 1, static_cast<size_t>(old_length));
    std::memcpy(strings + old_length, st.CMDLINE + new_from - 1, static_cast<size_t>(new_length));
    const char* old_text = strings;
    const char* new_text = strings + old_length;
    st.INLEN = 0;

    const UNIT noted = st.OUTUNIT;
    if (st.INSTREAM == st.AUXUNIT) st.OUTUNIT = st.SCRUNIT;
    bool listed = false;
    std::vector<char> out;
    for (int32_t i = first; i <= last; ++i) {
        const char* line;
        int32_t length;
        MODEL_LINE(work, st, i, line, length);
        if (st.MODLINES < 1 || line == nullptr) {
            ERRMSH(work, st, ERR_ALTER_FAILED);
            st.OUTUNIT = noted;
            return;
        }
        // Room for the line with every possible match replaced: a line of
        // any length is altered whole, within the model text's own limit.
        const int64_t growth = std::max(new_length - old_length, 0);
        const int64_t room =
            std::min<int64_t>(length + static_cast<int64_t>(length / old_length) * growth, INTBIG / 2);
        int32_t out_length = 0, count = 0, status = 0;
        try {
            out.resize(static_cast<size_t>(std::max<int64_t>(room, 1)));
        } catch (const std::bad_alloc&) {
            status = 1;
        }
        if (status == 0) {
            SUBSTITUTE_IN_LINE(old_text, old_length, new_text, new_length, line, length, out.data(),
                               static_cast<int32_t>(room), out_length, count, status);
        }
        // A line that would become empty stays as it was, and so does one
        // that cannot be held or whose text cannot grow.
        int32_t code = 0;
        if (status == 0 && count > 0) {
            if (out_length < 1) status = 1;
            else REPLACE_MODEL_LINE(work, st, i, out.data(), out_length, code);
        }
        if (status != 0 || code != 0) {
            ERRMSH(work, st, ERR_ALTER_FAILED);
            st.OUTUNIT = noted;
            return;
        }
        if (count > 0 && st.MODHIDDEN == 0) {
            if (!listed) WRITE_BLANK_LINES(st, st.OUTUNIT, 1);
            listed = true;
            LOOK2(work, st, i, i, 0, nullptr, 0, 0, 1, 0);
        }
    }
    if (listed) WRITE_BLANK_LINES(st, st.OUTUNIT, 1);
    st.OUTUNIT = noted;
}
