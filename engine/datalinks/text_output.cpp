// Text output (see text_output.h).
#include "engine/datalinks/text_output.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/reports/list_report.h"
#include "engine/kernel/block_elements.h"
#include "engine/kernel/console.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/host.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/number_fields.h"
#include "engine/kernel/text_utils.h"

namespace {

// Turns a list of texts and numbers into free text, or a list of model objects into the packed
// blocks a list report takes. TEXT_OUTPUT_OP chooses between the two: without objects it goes
// through TEXT_OUTPUT, which picks the unit, to WRITE_OUTPUT_ITEMS, otherwise it collects names
// with OUTPUT_OBJECT_NAME and calls WRITE_LIST_REPORT. Free text comes from the output item list
// in st (the WRT* fields), which must be filled before the call and is only read here. Items are
// joined in one string and leave it as whole lines, so a line may be built from several items.
constexpr size_t kFlushAt = 1024;   // text gathered before it is written out

// Writes one chunk (its own line feed included) whole: neither wrapped nor
// cut, however long the line the items make.
void write_chunk(PRXTYPE& st, UNIT unit, const std::string& chunk) {
    std::vector<char> buffer(chunk.begin(), chunk.end());
    buffer.push_back(TXTSENTINEL);
    // The length handed over counts the terminator byte pushed just before, so it is one more than
    // the chunk's own characters.
    WRITE_WHOLE_LINE(st, unit, buffer.data(), static_cast<int32_t>(buffer.size()), 0);
    host().PRINTB();
}

// Writes what text holds up to its last line feed, each line whole; at the
// last item also the rest (a line without its line feed). The unwritten rest
// stays in text for the items that follow.
void flush(PRXTYPE& st, UNIT unit, std::string& text, bool last) {
    size_t p = 0;
    // With "ab\ncd" this writes "ab\n" and leaves p at 3. "cd" then stays in text for the next
    // item, or is written below if this was the last one.
    for (size_t q; (q = text.find('\n', p)) != std::string::npos; p = q + 1)
        write_chunk(st, unit, text.substr(p, q - p + 1));
    // The test on p keeps a text that ends in a line feed from producing an extra empty chunk.
    if (last && p < text.size()) {
        write_chunk(st, unit, text.substr(p));
        p = text.size();
    }
    text.erase(0, p);
}

// The number's characters: the engine's number format without leading
// blanks, or "-" and the magnitude's digits.
std::string number_text(PRXTYPE& st, double v, bool plain) {
    if (plain) {
        char field[33];
        // A number that cannot be formatted into 32 characters is written as a single asterisk.
        if (!is_true(FORMAT_REAL_FIELD(st, v, field, 32, 0))) return "*";
        const int32_t first = FIRST_NONBLANK_POS(field, 32);
        // The position counts from 1 and the pointer from 0. For "12.5" at the right end of the
        // field, first is 29, so 4 characters are taken from offset 28. An all-blank field gives
        // 33 and an empty string.
        return std::string(field + first - 1, static_cast<size_t>(32 - first + 1));
    }
    char field[25];
    int32_t length = 0;
    const int32_t start = REAL_TO_FIELD24(st, v, field, length);
    // The sign comes from v itself, so a negative zero gets none.
    return (v < 0 ? std::string("-") : std::string()) + std::string(field + start, static_cast<size_t>(length));
}

}  // namespace

// Only the space character counts as blank; a tab ends the search. With n = 0 the result is 1.
int32_t FIRST_NONBLANK_POS(const char* text, int32_t n) {
    for (int32_t i = 0; i < n; ++i)
        if (text[i] != ' ') return i + 1;
    return n + 1;
}

int32_t FIND_LINE_BREAK(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE h, int32_t from, int32_t to) {
    // Tested before the block's address is taken, so an empty range or a missing block gives to +
    // 1 without any read. Otherwise from must be at least 1 and to must lie within the block.
    if (from > to || h <= 0) return to + 1;
    const char* chars = reinterpret_cast<const char*>(block_addr(work, st, h));
    for (int32_t i = from; i <= to; ++i)
        if (chars[i - 1] == '\n') return i;
    return to + 1;
}

void WRITE_OUTPUT_ITEMS(WORKWORD* work, PRXTYPE& st, UNIT unit, bool numbers_plain, int32_t& status) {
    status = 0;
    const int32_t n = st.WRTITEMCNT;
    std::string text;
    for (int32_t b = 1; b <= n; ++b) {
        // The meaning of ref depends on the item's kind: a position from 1 in the character block
        // for a text, an entry number in WRTNUMH for a number.
        const int32_t ref = get_int(work, st, st.WRTREFH, b);
        if (get_int(work, st, st.WRTKINDH, b) == 1) {
            const char* chars = reinterpret_cast<const char*>(block_addr(work, st, st.WRTCHARH));
            // Characters from ref to the end of the character block. With WRTCHARLEN 100 and ref
            // 98 that is 3; a ref past the end gives 0. The text ends at its zero byte or at this
            // limit, whichever comes first.
            const int32_t room = std::max(st.WRTCHARLEN - ref + 1, 0);
            text.append(chars + ref - 1, strnlen(chars + ref - 1, static_cast<size_t>(room)));
        } else {
            text += number_text(st, get_real(work, st, st.WRTNUMH, ref), numbers_plain);
        }
        // The last item forces a flush whatever the size, which is what brings out a final line
        // without a line feed.
        if (text.size() > kFlushAt || b == n) flush(st, unit, text, b == n);
    }
}

void TEXT_OUTPUT(WORKWORD* work, PRXTYPE& st, const char* file, char mode, int32_t& status) {
    status = 0;
    std::string name(file, strnlen(file, 800));
    while (!name.empty() && name.back() == ' ') name.pop_back();
    UNIT unit = st.OUTUNIT;
    UNIT opened = 0;
    // A name of blanks only has become empty by now and so selects OUTUNIT. Only a file opened
    // here is closed at the end.
    if (!name.empty()) {
        // The file is opened before the item count is looked at, so an empty list still creates
        // the file, or empties it when not appending.
        opened = FILE_OPEN(name.c_str(), mode == 'A' || mode == 'a' ? "at" : "wt");
        if (opened == 0) {
            SET_ERRTXT(st, FILE_OPEN_FAILED_NAME(name));
            status = TEXT_OUT_CANNOT_OPEN;
            return;
        }
        unit = opened;
    }
    if (st.WRTITEMCNT >= 1) WRITE_OUTPUT_ITEMS(work, st, unit, true, status);
    if (opened != 0 && FILE_CLOSE(opened) != 0) ERRMSH(work, st, ERR_FILE_WRITE_FAILED);
}

bool OUTPUT_OBJECT_NAME(WORKWORD* work, PRXTYPE& st, int32_t object, int32_t code, std::string& name) {
    char buffer[CMDBUF_LEN + 1];
    int32_t length = 0;
    BLOCK_HANDLE table = 0;
    if (code >= 0 && code <= 3) table = st.SCLNAMEH;
    else if (code >= 4 && code <= 7) table = st.ATTRNAMEH;
    else if (code >= 8 && code <= 11) table = st.RNAMEH;
    else if (code == 12) table = st.SETNAMEH;
    // For codes 0 to 12 a name table whose handle is 0 falls through to the last branch and gives
    // false.
    if (table != 0) {
        GET_NAME_ENTRY(block_addr(work, st, table), object, buffer, length);
    } else if (code == 13) {
        if (st.TXTLITH <= 0 || object < 1) return false;
        COPY_BLOCK_TEXT(work, st, st.TXTLITH, object, buffer, length);
    } else if (code == 26) {
        char digits[11];
        INT_TO_TEXT10(object, digits, length);
        // Right-justified in 10 characters: 42 becomes 8 blanks and "42".
        name.assign(static_cast<size_t>(10 - length), ' ');
        name.append(digits, static_cast<size_t>(length));
        return true;
    } else {
        return false;
    }
    name.assign(buffer, static_cast<size_t>(std::clamp<int32_t>(length, 0, CMDBUF_LEN)));
    return true;
}

void TEXT_OUTPUT_OP(WORKWORD* work, PRXTYPE& st, const BLOCK_HANDLE* texts, const int32_t* items, int32_t ntexts,
                    int32_t nobjects, int32_t further, int32_t& status) {
    status = 0;
    std::string file;
    if (ntexts >= 1 && texts[0] >= 1) {
        char buffer[CMDBUF_LEN + 1];
        int32_t length = 0;
        COPY_BLOCK_TEXT(work, st, texts[0], 1, buffer, length);
        // Characters past TXTWIDTH, or past 800 if that is less, are dropped.
        file.assign(buffer, static_cast<size_t>(std::clamp<int32_t>(length, 0, std::min(st.TXTWIDTH, 800))));
    }
    char mode = TXTSENTINEL;
    if (ntexts >= 2 && texts[1] >= 1) {
        char buffer[CMDBUF_LEN + 1];
        int32_t length = 0;
        COPY_BLOCK_TEXT(work, st, texts[1], 1, buffer, length);
        // Only a text of exactly one letter asks for appending; "AB" leaves the mode at the
        // terminator byte.
        if (length == 1 && (buffer[0] == 'A' || buffer[0] == 'a')) mode = 'A';
    }
    if (nobjects == 0) return TEXT_OUTPUT(work, st, file.c_str(), mode, status);

    // The objects' names end to end, each with its terminator byte.
    std::string names;
    std::vector<int32_t> ends, codes;
    int32_t count = nobjects;
    for (int32_t k = 0; k < nobjects; ++k) {
        const int32_t object = items[2 * k], code = items[2 * k + 1];
        codes.push_back(code);
        if (object <= 0) {
            // A special value (status, iterations, ...): its code is the count.
            names.push_back(TXTSENTINEL);
            ends.push_back(static_cast<int32_t>(names.size()));
            // The zero or negative object number replaces the count, and the loop stops, so
            // objects after it are not listed.
            count = object;
            break;
        }
        std::string name;
        if (!OUTPUT_OBJECT_NAME(work, st, object, code, name)) {
            status = TEXT_OUT_NO_MEMORY;
            return;
        }
        names += name;
        names.push_back(TXTSENTINEL);
        // Each end is the position, from 1, of the name's terminator byte. For "X" and "COST" the
        // ends are 2 and 7.
        ends.push_back(static_cast<int32_t>(names.size()));
    }
    names.push_back(TXTSENTINEL);
    BLOCK_HANDLE text_h = 0, ends_h = 0, codes_h = 0, head = 0;
    auto release = [&] {
        for (BLOCK_HANDLE* h : {&text_h, &ends_h, &codes_h, &head}) RLSBLK(st, *h);
    };
    int32_t ntext = static_cast<int32_t>(names.size()), nends = static_cast<int32_t>(ends.size()) + 1;
    int32_t ncodes = nends, s1 = 0, s2 = 0, s3 = 0;
    SETBLK(BLKCHAR, ntext, work, st, text_h, s1);
    SETBLK(BLKINT, nends, work, st, ends_h, s2);
    SETBLK(BLKINT, ncodes, work, st, codes_h, s3);
    // Tested only after all three requests, so one release call covers whichever of them
    // succeeded.
    if (s1 != 0 || s2 != 0 || s3 != 0) {
        release();
        status = TEXT_OUT_NO_MEMORY;
        return;
    }
    std::memcpy(block_addr(work, st, text_h), names.data(), names.size());
    for (size_t i = 0; i < ends.size(); ++i) put_int(work, st, ends_h, static_cast<int32_t>(i + 1), ends[i]);
    for (size_t i = 0; i < codes.size(); ++i) put_int(work, st, codes_h, static_cast<int32_t>(i + 1), codes[i]);
    const char separators[] = {TXTSENTINEL, ' ', ',', '\t'};
    // SEPCHR 1 is a blank, 2 a comma and 3 a tab; any other value passes the terminator byte.
    const char separator = st.SEPCHR >= 1 && st.SEPCHR <= 3 ? separators[st.SEPCHR] : TXTSENTINEL;
    int32_t nhead = 0, nlines = 0;
    WRITE_LIST_REPORT(work, st, file.c_str(), count, text_h, ends_h, codes_h, mode, -1, "", 0, head, nhead, nlines, 0,
                      &further, 1, separator, status);
    release();
}
