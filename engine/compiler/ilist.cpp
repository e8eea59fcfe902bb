// Writing and reading the instruction list.
#include "engine/compiler/ilist.h"

#include <algorithm>
#include <cstring>
#include <iterator>

#include "engine/kernel/clock.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/memory.h"

static_assert(sizeof(ILIST_OPCODE_NAMES) == ILIST_OPCODE_COUNT * ILIST_NAME_WIDTH + 1,
              "the opcode-name table holds one 12-character field per opcode");
static_assert(ILIST_LAST_OPCODE - ILIST_FIRST_OPCODE + 1 == ILIST_OPCODE_COUNT);

namespace {

constexpr int32_t kSpdstbtbnRepeat = 243;  // repeats the name of -64; never emitted

int32_t table_index(int32_t c) { return c - ILIST_FIRST_OPCODE; }

// Bytes of a double and words per inline real as PUT_INLINE_REAL writes them.
constexpr int32_t kRealWords = static_cast<int32_t>(sizeof(double) / sizeof(int32_t));

}  // namespace

// ---- the opcode table ----

std::string_view ILIST_OPCODE_NAME(int32_t c) {
    if (!ILIST_OPCODE_VALID(c)) return {};
    return std::string_view(ILIST_OPCODE_NAMES + table_index(c) * ILIST_NAME_WIDTH, ILIST_NAME_WIDTH);
}

std::string_view ILIST_OPCODE_SHORT_NAME(int32_t c) {
    std::string_view name = ILIST_OPCODE_NAME(c);
    while (!name.empty() && name.back() == ' ') name.remove_suffix(1);
    return name;
}

OperandLayout ILIST_OPERAND_LAYOUT_OF(int32_t c) {
    if (!ILIST_OPCODE_VALID(c)) return OperandLayout::Invalid;
    return ILIST_OPERAND_LAYOUT[table_index(c)];
}

bool ILIST_OPCODE_RESERVED(int32_t c) {
    if (!ILIST_OPCODE_VALID(c)) return false;
    const std::string_view name = ILIST_OPCODE_SHORT_NAME(c);
    return name == "X" || name == "?" || c == kSpdstbtbnRepeat;
}

// ---- writing ----

namespace {

// Resizes the I-list block to `words` words. On failure MAXINS keeps the
// block's true size, so that no writer is promised room it does not have.
void resize_ilist(WORKWORD* work, PRXTYPE& st, int32_t words, int32_t& status) {
    int32_t count = words;
    status = 0;
    SETBLK(BLKINT, count, work, st, st.ILISTH, status);
    if (status == 0) {
        st.MAXINS = words;
    } else {
        st.MAXINS = (st.ILISTH > 0) ? st.BLKSIZE[st.ILISTH] : 0;
    }
}

// Doubles the capacity (at least ILIST_INITIAL_WORDS) until more than `room`
// words are free; false when the block cannot grow.
bool grow_for(WORKWORD* work, PRXTYPE& st, int32_t room, int32_t& status) {
    status = 0;
    if (st.ILISTH <= 0 || st.MAXINS > st.BLKSIZE[st.ILISTH]) {
        // No block yet, or a capacity the block does not have.
        st.MAXINS = (st.ILISTH > 0) ? st.BLKSIZE[st.ILISTH] : 0;
    }
    if (st.ILISTH > 0 && st.NUMINS < st.MAXINS - room) return true;
    int64_t want = std::max<int64_t>(st.MAXINS, 0);
    do {
        want = std::max<int64_t>(2 * want, ILIST_INITIAL_WORDS);
    } while (st.NUMINS >= want - room && want < INTBIG);
    if (want > INTBIG) want = INTBIG;
    if (st.NUMINS >= want - room) {
        status = 2;
        return false;
    }
    resize_ilist(work, st, static_cast<int32_t>(want), status);
    return status == 0;
}

int32_t* ilist_words(WORKWORD* work, PRXTYPE& st) { return block_addr(work, st, st.ILISTH); }

}  // namespace

void ILIST_ENSURE_ROOM(WORKWORD* work, PRXTYPE& st, int32_t room, int32_t& status) {
    status = 0;
    if (room < 0) room = 0;
    if (st.ILISTFULL != 0) {
        // An append lost a word since the last check: the list is incomplete.
        // Reported once; the compilation that gets this status ends.
        st.ILISTFULL = 0;
        status = 2;
        return;
    }
    grow_for(work, st, room, status);
}

void APPEND_ILIST_WORD(WORKWORD* work, PRXTYPE& st, int32_t word) {
    // Once a word is lost the list stays a prefix of what was written.
    if (st.ILISTFULL != 0) return;
    if (st.ILISTH <= 0 || st.NUMINS >= st.MAXINS || st.MAXINS > st.BLKSIZE[st.ILISTH]) {
        int32_t status = 0;
        grow_for(work, st, 0, status);
        // A failed growth may still have left a larger block (MAXINS is its size).
        if (st.ILISTH <= 0 || st.NUMINS >= st.MAXINS) {
            st.ILISTFULL = 1;
            return;
        }
    }
    st.NUMINS += 1;
    PUT_INT_ELEMENT(ilist_words(work, st), st.NUMINS, word);
}

void APPEND_INSTRUCTION(WORKWORD* work, PRXTYPE& st, int32_t opcode) { APPEND_ILIST_WORD(work, st, opcode); }

void APPEND_INSTRUCTION(WORKWORD* work, PRXTYPE& st, int32_t opcode, int32_t operand) {
    APPEND_ILIST_WORD(work, st, opcode);
    APPEND_ILIST_WORD(work, st, operand);
}

void APPEND_INSTRUCTION(WORKWORD* work, PRXTYPE& st, int32_t opcode, int32_t operand1, int32_t operand2) {
    APPEND_ILIST_WORD(work, st, opcode);
    APPEND_ILIST_WORD(work, st, operand1);
    APPEND_ILIST_WORD(work, st, operand2);
}

void APPEND_INLINE_REAL(WORKWORD* work, PRXTYPE& st, double value) {
    int32_t words[kRealWords];
    PUT_INLINE_REAL(st, value, words);
    // NWREAL is 2, the size of a double; any further words are zero.
    for (int32_t k = 0; k < st.NWREAL; ++k) APPEND_ILIST_WORD(work, st, k < kRealWords ? words[k] : 0);
}

void APPEND_PUSHN(WORKWORD* work, PRXTYPE& st, double value) {
    APPEND_ILIST_WORD(work, st, OP_PUSHN);
    APPEND_INLINE_REAL(work, st, value);
}

void APPEND_ILIST_TEXT(WORKWORD* work, PRXTYPE& st, const char* text, int32_t length) {
    if (length < 0) length = 0;
    APPEND_ILIST_WORD(work, st, length);
    for (int32_t k = 0; k < length; k += 4) {
        char bytes[4] = {0, 0, 0, 0};
        std::memcpy(bytes, text + k, static_cast<size_t>(std::min(4, length - k)));
        int32_t word;
        std::memcpy(&word, bytes, 4);
        APPEND_ILIST_WORD(work, st, word);
    }
}

void APPEND_PUSH_STR(WORKWORD* work, PRXTYPE& st, const char* text, int32_t length) {
    APPEND_ILIST_WORD(work, st, OP_PUSH_STR);
    APPEND_ILIST_TEXT(work, st, text, length);
}

void APPEND_LINEMARK(WORKWORD* work, PRXTYPE& st, int32_t line) { APPEND_INSTRUCTION(work, st, OP_LINEMARK, line); }

void APPEND_JUMP(WORKWORD* work, PRXTYPE& st, int32_t opcode, int32_t target) {
    APPEND_ILIST_WORD(work, st, opcode);
    // The offset word goes to NUMINS + 1.
    APPEND_ILIST_WORD(work, st, target - (st.NUMINS + 1));
}

int32_t APPEND_FORWARD_JUMP(WORKWORD* work, PRXTYPE& st, int32_t opcode, int32_t placeholder) {
    APPEND_ILIST_WORD(work, st, opcode);
    APPEND_ILIST_WORD(work, st, placeholder);
    return st.NUMINS;
}

void PATCH_JUMP(WORKWORD* work, PRXTYPE& st, int32_t offset_position, int32_t target) {
    PUT_ILIST_WORD(work, st, offset_position, target - offset_position);
}

void PUT_ILIST_WORD(WORKWORD* work, PRXTYPE& st, int32_t position, int32_t word) {
    if (position < 1 || position > st.NUMINS || st.ILISTH <= 0) return;
    PUT_INT_ELEMENT(ilist_words(work, st), position, word);
}

int32_t GET_ILIST_WORD(WORKWORD* work, const PRXTYPE& st, int32_t position) {
    int32_t v = 0;
    GET_INT_ELEMENT(block_addr(work, st, st.ILISTH), position, v);
    return v;
}

int32_t APPEND_SET_LOOP_HEAD(WORKWORD* work, PRXTYPE& st, int32_t set) {
    APPEND_INSTRUCTION(work, st, OP_SETUP, set);
    const int32_t getnext = st.NUMINS + 1;
    APPEND_FORWARD_JUMP(work, st, OP_GETNEXT, LOOP_EXIT_PLACEHOLDER);
    return getnext;
}

int32_t APPEND_SET_LOOP_TAIL(WORKWORD* work, PRXTYPE& st, int32_t getnext_position) {
    APPEND_JUMP(work, st, OP_GOTO, getnext_position);
    const int32_t popset = st.NUMINS + 1;
    PATCH_JUMP(work, st, getnext_position + 1, popset);
    APPEND_INSTRUCTION(work, st, OP_POPSET);
    return popset;
}

// ---- reading ----

const int32_t* CODE_BLOCK(const WORKWORD* work, const PRXTYPE& st, BLOCK_HANDLE h) {
    if (h <= 0 || h > MAXBLKS_LIMIT || st.BLKSTART[h] <= 0) return nullptr;
    return work + (st.BLKSTART[h] - 1);
}

int32_t CODE_BLOCK_WORDS(const PRXTYPE& st, BLOCK_HANDLE h) {
    if (h <= 0 || h > MAXBLKS_LIMIT || st.BLKSTART[h] <= 0) return 0;
    return st.BLKSIZE[h];
}

double CODE_INLINE_REAL(const PRXTYPE& st, const int32_t* code, int32_t position) {
    double value = 0.0;
    GET_INLINE_REAL(const_cast<PRXTYPE&>(st), code + (position - 1), value);
    return value;
}

std::string CODE_INLINE_TEXT(const int32_t* code, int32_t position, int32_t* words) {
    int32_t length = std::max(0, CODE_WORD(code, position));
    if (words) *words = INLINE_TEXT_WORDS(length);
    std::string text(static_cast<size_t>(length), ' ');
    std::memcpy(text.data(), code + position, static_cast<size_t>(length));
    return text;
}

int32_t INSTRUCTION_WORDS(const int32_t* code, int32_t position, int32_t limit, int32_t nwreal) {
    if (position < 1 || position > limit) return 0;
    const int32_t c = CODE_WORD(code, position);
    const int64_t avail = static_cast<int64_t>(limit) - position + 1;  // words from the opcode on
    int64_t n = 0;
    switch (ILIST_OPERAND_LAYOUT_OF(c)) {
    case OperandLayout::None: n = 1; break;
    case OperandLayout::Word: n = 2; break;
    case OperandLayout::TwoWords: n = 3; break;
    case OperandLayout::InlineReal: n = 1 + static_cast<int64_t>(std::max(nwreal, 0)); break;
    case OperandLayout::InlineText:
        if (avail < 2) return 0;
        n = 1 + INLINE_TEXT_WORDS(CODE_WORD(code, position + 1));
        break;
    case OperandLayout::CountedList:
    case OperandLayout::CountedPairs: {
        if (avail < 2) return 0;
        const int64_t count = std::max(0, CODE_WORD(code, position + 1));
        n = 2 + count * (ILIST_OPERAND_LAYOUT_OF(c) == OperandLayout::CountedPairs ? 2 : 1);
        break;
    }
    case OperandLayout::DataLink: {
        if (avail < 4) return 0;
        n = 4;
        if (CODE_WORD(code, position + 1) == LINK_DIRECTION_OUTPUT) {
            int32_t left = CODE_WORD(code, position + 3);
            while (left > 0) {
                if (n + 2 > avail) return 0;
                if (CODE_WORD(code, position + static_cast<int32_t>(n)) != OP_LINEMARK) --left;
                n += 2;
            }
        }
        break;
    }
    case OperandLayout::SetRange: {
        if (avail < 3) return 0;
        n = 2 + INLINE_TEXT_WORDS(CODE_WORD(code, position + 2));
        if (n + 1 > avail) return 0;
        n += INLINE_TEXT_WORDS(CODE_WORD(code, position + static_cast<int32_t>(n)));
        break;
    }
    case OperandLayout::Invalid: return 0;
    }
    return n <= avail ? static_cast<int32_t>(n) : 0;
}

namespace {

// The word at k, or NOP outside 1..limit.
int32_t word_at(const int32_t* code, int32_t limit, int32_t k) {
    return k >= 1 && k <= limit ? CODE_WORD(code, k) : OP_NOP;
}

// The position after a loop's SETUP, GETNEXT, LINEMARKs and BEGCND at
// `position`; 0 when the loop does not start so.
int32_t condition_start(const int32_t* code, int32_t position, int32_t limit) {
    if (word_at(code, limit, position) != OP_SETUP || word_at(code, limit, position + 2) != OP_GETNEXT) return 0;
    int32_t k = position + 4;
    while (word_at(code, limit, k) == OP_LINEMARK) k += 2;
    return word_at(code, limit, k) == OP_BEGCND ? k + 1 : 0;
}

// True when the test that ends before k decides the condition of the loop
// whose GETNEXT is at getnext: a false test skips the member (ENDCND and an
// IFGOTO back to the GETNEXT, or DUPETOS and an IFGOTO to such an ENDCND).
bool test_skips_member(const int32_t* code, int32_t k, int32_t limit, int32_t getnext) {
    auto skips = [&](int32_t endcnd) {
        return word_at(code, limit, endcnd) == OP_ENDCND && word_at(code, limit, endcnd + 1) == OP_IFGOTO &&
               endcnd + 2 <= limit && JUMP_TARGET(code, endcnd + 2) == getnext;
    };
    if (skips(k)) return true;
    return word_at(code, limit, k) == OP_DUPETOS && word_at(code, limit, k + 1) == OP_IFGOTO && k + 2 <= limit &&
           skips(JUMP_TARGET(code, k + 2));
}

}  // namespace

bool LOOP_MEMBER_TEST(const int32_t* code, int32_t position, int32_t limit, LoopMemberTest& test) {
    auto at = [&](int32_t k) { return word_at(code, limit, k); };
    int32_t k = condition_start(code, position, limit);
    if (k == 0 || at(k) != OP_STOPGEN) return false;
    ++k;
    test.count = 0;
    while (at(k) == OP_PUSHX) {
        if (test.count >= static_cast<int32_t>(std::size(test.ids))) return false;
        test.ids[test.count++] = at(k + 1);
        k += 2;
    }
    if (test.count < 1 || at(k) != OP_BEGINGEN || at(k + 1) != OP_IN) return false;
    test.set = at(k + 2);
    return test_skips_member(code, k + 3, limit, position + 2);
}

bool LOOP_BINDING_TEST(const int32_t* code, int32_t position, int32_t limit, LoopBindingTest& test) {
    auto at = [&](int32_t k) { return word_at(code, limit, k); };
    int32_t k = condition_start(code, position, limit);
    if (k == 0) return false;
    test.count = 0;
    while (at(k) == OP_PUSHX && at(k + 2) == OP_PUSHX && at(k + 4) == OP_CMPEQ) {
        if (test.count >= static_cast<int32_t>(std::size(test.left))) return false;
        test.left[test.count] = at(k + 1);
        test.right[test.count] = at(k + 3);
        k += 5;
        if (test.count++ >= 1) {
            if (at(k) != OP_AND) return false;
            ++k;
        }
    }
    return test.count >= 1 && test_skips_member(code, k, limit, position + 2);
}
