// Text values and output functions of both interpreters: @WRITE and
// @WRITEFOR (written at once by the executor, collected as items by the
// evaluator), @NEWLINE, @FORMAT, @STRLEN and @NAME.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/compiler/ilist.h"
#include "engine/executor/exec_frame.h"
#include "engine/executor/service_texts.h"
#include "engine/executor/solution_fetchers.h"
#include "engine/executor/sort_format.h"
#include "engine/kernel/console.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/host.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/object_names.h"
#include "engine/kernel/text_utils.h"

namespace {

// Executor run statuses of this family.
constexpr int32_t RUN_NEWLINE_ARGUMENT = 23;
constexpr int32_t RUN_NAME_ARGUMENT = 25;
constexpr int32_t RUN_FORMAT_ARGUMENTS = 26;
// Message argument 1 of message 222 that names @NAME().
constexpr int32_t NAME_FUNCTION_NUMBER = 4;
// Room for one @WRITE item and the widest printable name.
constexpr int32_t kItemBuffer = 800;
constexpr int32_t kNameRoom = 399;

// The entry at pos becomes a new temporary text holding s.
int32_t make_text_entry(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t pos, const std::string& s) {
    BLOCK_HANDLE h = 0;
    int32_t status = 0;
    // The entry at pos is rewritten only after the block exists, so a failed allocation returns
    // its status with the old operand still in place.
    if (!new_temp_text(work, st, f, static_cast<int32_t>(s.size()), h, status)) return status;
    std::memcpy(text_chars(work, st, h), s.data(), s.size());
    // A text entry keeps its length in value and its block handle in index. Setting all four
    // fields leaves no flag or reference of the former operand behind.
    f.value[pos] = static_cast<double>(s.size());
    f.tag[pos] = TAG_TEXT;
    f.index[pos] = h;
    f.flag[pos] = 0;
    return 0;
}

// write_items prints this text and run_strlen counts it, so in the executor @STRLEN of a number
// equals the characters that @WRITE puts out for it.
std::string number_text(double x) {
    char buffer[40];
    FORMAT_REAL_16G(x, buffer);
    return buffer;
}

// ---- @WRITE, @WRITEFOR in the executor: written at once ----

// The item's text as it stands, however wide the page.
void flush_item(PRXTYPE& st, char* buffer, int32_t& used) {
    // The sentinel needs one place after the used characters, so used may be at most kItemBuffer
    // here. It is reset to zero so that the caller can go on filling the same buffer.
    buffer[used] = TXTSENTINEL;
    WRITE_WHOLE_LINE(st, st.OUTUNIT, buffer, used + 1, 0);
    used = 0;
}

// Writes the n top entries, lowest first, each on its own: with top 5 and n 3 these are positions
// 3, 4 and 5. Entries below them stay on the stack.
int32_t write_items(WORKWORD* work, PRXTYPE& st, ExecFrame& f) {
    f.IP += 1;  // the count word
    // The number of items comes from the stack depth of the statement, not from the code word just
    // stepped over.
    const int32_t n = PROC_STATEMENT_DEPTH(work, st, f);
    char buffer[kItemBuffer + 1];
    for (int32_t pos = f.top - n + 1; pos <= f.top; ++pos) {
        if (has_frame(f, pos)) {
            // The failed item becomes the top entry before its error is consumed, which drops the
            // items after it. Items before it have been written already.
            f.top = pos;
            return consume_error(work, st, f, pos);
        }
        int32_t used = 0;
        if (f.tag[pos] == TAG_TEXT) {
            const std::string text = ENTRY_TEXT(work, st, f, pos);
            for (const char c : text) {
                buffer[used++] = c;
                // The flush comes at 799 characters so that the sentinel still fits. A text of
                // 1000 characters goes out as pieces of 799 and 201; one of exactly 799 leaves
                // used at 0, and the flush after the branches is skipped.
                if (used == kItemBuffer - 1) flush_item(st, buffer, used);
            }
        } else if (f.tag[pos] != TAG_DEFAULT_ARG) {
            const std::string text = number_text(f.value[pos]);
            std::memcpy(buffer, text.data(), text.size());
            used = static_cast<int32_t>(text.size());
        }
        // An empty text and an omitted argument leave used at 0 and write nothing.
        if (used > 0) flush_item(st, buffer, used);
    }
    st.WRTPERREC = n;
    pop_entries(f, n);
    // The texts are released only after the loop, because ENTRY_TEXT reads the items from them.
    RELEASE_ALL_TEXTS(st, f);
    if (st.OROUTE >= 1) host().PRINTB();
    return 0;
}

// ---- @WRITE, @WRITEFOR in the evaluator: items for the data-output code ----

// Grows a block to hold at least need elements: to max(2 x need + extra, 256).
bool ensure(WORKWORD* work, PRXTYPE& st, int32_t kind, BLOCK_HANDLE& h, int32_t& capacity, int32_t need,
            int32_t extra, int32_t& status) {
    // A handle that is not positive forces an allocation even if capacity seems large enough.
    if (need <= capacity && h > 0) return true;
    // A need of 10 asks for 256 elements; a need of 300 with extra 2 asks for 602. Doubling keeps
    // the number of regrowths low when items arrive one at a time.
    int32_t wanted = std::max(2 * need + extra, 256), rc = 0;
    SETBLK(kind, wanted, work, st, h, rc);
    if (rc != 0) {
        status = rc;
        return false;
    }
    // The capacity is raised only after SETBLK succeeded, so on failure it still describes the old
    // block.
    capacity = wanted;
    return true;
}

// Appends every stack entry to parallel lists numbered from 1. WRTKINDH holds 1 for a text and 0
// for a number; WRTREFH holds the text's first character position, counted from 1, or the number's
// index in WRTNUMH.
int32_t collect_items(WORKWORD* work, PRXTYPE& st, ExecFrame& f) {
    f.IP += 1;
    const int32_t count_word = code_word(f, f.IP);
    int32_t status = 0;
    if (f.top > 0) {
        st.WRTPERREC = count_word;
        for (int32_t pos = 1; pos <= f.top; ++pos) {
            if (has_frame(f, pos)) return consume_error(work, st, f, pos);
            const int32_t item = st.WRTITEMCNT + 1;
            if (item > st.WRTITEMCAP || st.WRTKINDH <= 0) {
                // Both blocks share one stored capacity, so each is grown against its own copy.
                // With a single variable the first call would raise it, and the second would then
                // find room enough and leave WRTREFH at its old size.
                int32_t cap_kind = st.WRTITEMCAP, cap_ref = st.WRTITEMCAP;
                if (!ensure(work, st, BLKINT, st.WRTKINDH, cap_kind, item, 0, status) ||
                    !ensure(work, st, BLKINT, st.WRTREFH, cap_ref, item, 0, status))
                    return status;
                // The smaller of the two is a bound that holds for both blocks.
                st.WRTITEMCAP = std::min(cap_kind, cap_ref);
            }
            st.WRTITEMCNT = item;
            if (f.tag[pos] == TAG_TEXT) {
                const std::string text = ENTRY_TEXT(work, st, f, pos);
                // The last 1 is the place for the sentinel behind the text.
                const int32_t need = st.WRTCHARLEN + static_cast<int32_t>(text.size()) + 1;
                if (!ensure(work, st, BLKCHAR, st.WRTCHARH, st.WRTCHARCAP, need, 2, status)) return status;
                // The address is taken after ensure, because growing the block can move it.
                char* pool = text_chars(work, st, st.WRTCHARH);
                std::memcpy(pool + st.WRTCHARLEN, text.data(), text.size());
                pool[st.WRTCHARLEN + text.size()] = TXTSENTINEL;
                PUT_INT_ELEMENT(block_addr(work, st, st.WRTKINDH), item, 1);
                PUT_INT_ELEMENT(block_addr(work, st, st.WRTREFH), item, st.WRTCHARLEN + 1);
                // The next text starts at a multiple of four: a first text of 5 characters needs 6
                // places, the pool length becomes 8, and the next text is recorded as starting at
                // 9.
                st.WRTCHARLEN = (need + 3) / 4 * 4;
            } else {
                // Anything that is not a text is stored as its raw value, unformatted, and an
                // omitted argument also takes a place here.
                const int32_t k = st.WRTNUMCNT + 1;
                if (!ensure(work, st, BLKREAL8, st.WRTNUMH, st.WRTNUMCAP, k, 2, status)) return status;
                st.WRTNUMCNT = k;
                PUT_DBL_ELEMENT(block_addr(work, st, st.WRTNUMH), k, f.value[pos]);
                PUT_INT_ELEMENT(block_addr(work, st, st.WRTKINDH), item, 0);
                PUT_INT_ELEMENT(block_addr(work, st, st.WRTREFH), item, k);
            }
        }
    }
    // The blocks grown above may have moved others, so the pointer to the code is fetched again
    // before the run goes on.
    refresh_code(work, st, f);
    // The number of entries really collected replaces the count word, which stands only when the
    // loop returns early.
    st.WRTPERREC = f.top;
    f.top = 0;
    RELEASE_ALL_TEXTS(st, f);
    return 0;
}

// ---- @NEWLINE ----

int32_t run_newline(WORKWORD* work, PRXTYPE& st, ExecFrame& f) {
    const int32_t pos = f.top;
    if (f.tag[pos] != TAG_VALUE) return f.evaluator ? EVAL_TEXT_IN_ARITHMETIC : RUN_NEWLINE_ARGUMENT;
    // The count is bounded before the cast, so the cast stays in range: 300 gives 256, 2.9 gives
    // 2, and 0.5, negative values and NaN give 0 and thus an empty text.
    const double n = f.value[pos];
    int32_t k = 0;
    if (n > 256) k = 256;
    else if (n >= 1) k = static_cast<int32_t>(n);
    // A line feed alone ends each line, on the screen and in files alike.
    const std::string text(static_cast<size_t>(k), '\n');
    // The entry's value is the text's real length, so that joined texts and
    // @STRLEN see every line end.
    return make_text_entry(work, st, f, pos, text);
}

// ---- @FORMAT ----

// Value of a non-text @FORMAT operand: variables and rows give their solution value.
double format_value(WORKWORD* work, PRXTYPE& st, const ExecFrame& f, int32_t pos) {
    // The entry's own value is the starting point and stays for plain numbers and for references
    // without a positive index.
    double value = f.value[pos], other = 0.0;
    if (f.tag[pos] == TAG_VARIABLE && f.index[pos] > 0) GET_VAR_SOLUTION(work, st, f.index[pos], value, other, 0);
    if (f.tag[pos] == TAG_ROW && f.index[pos] > 0) GET_ROW_SOLUTION(work, st, f.index[pos], value, other, 0);
    return value;
}

// The two operands shrink to one entry. The executor turns it into an undefined value carrying the
// error; the evaluator just returns its code.
int32_t format_refused(WORKWORD* work, PRXTYPE& st, ExecFrame& f) {
    pop_entries(f);
    if (f.evaluator) return EVAL_FORMAT_ARGUMENTS;
    const int32_t pos = f.top;
    f.value[pos] = 0.0;
    f.tag[pos] = TAG_UNDEFINED;
    f.index[pos] = -1;
    return raise_error(work, st, f, pos, RUN_FORMAT_ARGUMENTS, true);
}

// The operands may come in either order. With one text, that text is the template and the other
// operand the number. With two texts, the upper is tried as the template first, then the lower.
// The result replaces the lower entry.
int32_t run_format(WORKWORD* work, PRXTYPE& st, ExecFrame& f) {
    if (f.top < 2) return f.evaluator ? EVAL_FORMAT_ARGUMENTS : RUN_FORMAT_ARGUMENTS;
    const int32_t low = f.top - 1, high = f.top;
    const bool low_text = is_text(f, low), high_text = is_text(f, high);
    if (!low_text && !high_text) return format_refused(work, st, f);
    int32_t templ = high_text ? high : low;
    int32_t value = templ == high ? low : high;
    if (f.evaluator && has_frame(f, templ)) return EVAL_FORMAT_ARGUMENTS;
    std::string result;
    if (low_text && high_text) {
        const std::string first = ENTRY_TEXT(work, st, f, low), second = ENTRY_TEXT(work, st, f, high);
        // The text to be shown is cut to 799 characters, while the template is passed in full
        // length.
        std::string shown = first.substr(0, 799);
        if (!FORMAT_WITH_TEMPLATE(second.data(), static_cast<int32_t>(second.size()), false, 0.0,
                                  shown.c_str(), result)) {
            shown = second.substr(0, 799);
            if (!FORMAT_WITH_TEMPLATE(first.data(), static_cast<int32_t>(first.size()), false, 0.0,
                                      shown.c_str(), result))
                return format_refused(work, st, f);
            // templ follows the text that served as the template. Both entries are texts here, so
            // both are released below.
            std::swap(templ, value);
        }
    } else {
        if (f.tag[value] == TAG_UNDEFINED) {
            // The flag is read before the pop, because the undefined operand may be the upper
            // entry while the result lies in the lower one.
            const int32_t flag = f.flag[value];
            pop_entries(f);
            f.tag[f.top] = TAG_UNDEFINED;
            f.value[f.top] = 0.0;
            f.index[f.top] = -1;
            f.flag[f.top] = flag;
            return 0;
        }
        const std::string t = ENTRY_TEXT(work, st, f, templ);
        if (!FORMAT_WITH_TEMPLATE(t.data(), static_cast<int32_t>(t.size()), true, format_value(work, st, f, value),
                                  "", result))
            return format_refused(work, st, f);
    }
    // result is a separate copy, so both operand texts can go before the new text is allocated.
    RELEASE_TEMP_TEXT(st, f, f.index[templ]);
    if (is_text(f, value)) RELEASE_TEMP_TEXT(st, f, f.index[value]);
    pop_entries(f);
    return make_text_entry(work, st, f, f.top, result);
}

// ---- @STRLEN ----

int32_t run_strlen(WORKWORD* work, PRXTYPE& st, ExecFrame& f) {
    const int32_t pos = f.top;
    double length = 0;
    if (is_text(f, pos)) {
        // A text entry without a block counts as empty and gives length 0.
        length = f.index[pos] > 0 ? BLOCK_TEXT_LENGTH(work, st, f.index[pos]) : 0;
    } else {
        // The evaluator accepts texts only; the executor measures a number by its printed form.
        if (f.evaluator) return EVAL_TEXT_EXPECTED;
        length = static_cast<double>(number_text(f.value[pos]).size());
    }
    f.value[pos] = length;
    f.tag[pos] = TAG_VALUE;
    f.index[pos] = -1;
    return 0;
}

// ---- @NAME ----

int32_t run_name(WORKWORD* work, PRXTYPE& st, ExecFrame& f) {
    const int32_t pos = f.top;
    char buffer[kNameRoom + 1];
    std::memset(buffer, ' ', sizeof buffer);
    // Goes in as the room available and is used afterwards as the length of the name.
    int32_t length = kNameRoom;
    if (f.tag[pos] == TAG_VARIABLE && f.index[pos] > 0) {
        VARIABLE_NAME(work, st, f.index[pos], buffer, length);
    } else if (f.tag[pos] == TAG_ROW && f.index[pos] > 0) {
        ROW_NAME(work, st, f.index[pos], buffer, length);
    } else {
        set_message_int(st, f, 1, NAME_FUNCTION_NUMBER);
        const int32_t code = f.evaluator ? EVAL_NOT_A_REFERENCE : RUN_NAME_ARGUMENT;
        // The entry is made undefined before the error is raised on it, so no stale value or
        // reference remains under the error.
        f.value[pos] = 0.0;
        f.tag[pos] = TAG_UNDEFINED;
        f.index[pos] = -1;
        return raise_error(work, st, f, pos, code, true);
    }
    // The clamp keeps the copy inside the buffer whatever length is reported; a negative one gives
    // an empty text.
    return make_text_entry(work, st, f, pos, std::string(buffer, static_cast<size_t>(std::clamp(length, 0, kNameRoom))));
}

}  // namespace

// Returns false, with status untouched, for an opcode outside this family. True means the opcode
// was handled here, and status then tells whether the run goes on.
bool dispatch_output(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t opcode, int32_t& status) {
    // The functions of one argument need it on the stack: a code without it
    // is an internal error, never a read below the stack.
    const bool one_argument = opcode == OP_NEWLINE || opcode == OP_STRLEN || opcode == OP_NAME;
    if (one_argument && f.top < 1) {
        status = f.evaluator ? EVAL_UNSUPPORTED_OPCODE : RUN_UNSUPPORTED_OPCODE;
        return true;
    }
    switch (opcode) {
        case OP_WRITE: case OP_WRITEFOR:
            status = f.evaluator ? collect_items(work, st, f) : write_items(work, st, f);
            return true;
        case OP_NEWLINE: status = run_newline(work, st, f); return true;
        case OP_FORMAT: status = run_format(work, st, f); return true;
        case OP_STRLEN: status = run_strlen(work, st, f); return true;
        case OP_NAME: status = run_name(work, st, f); return true;
        default: return false;
    }
}
