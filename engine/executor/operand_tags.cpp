// Operand tags and small value-stack utilities of the two interpreters.
#include "engine/executor/operand_tags.h"

#include "engine/executor/exec_frame.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/model_arrays.h"
#include "engine/kernel/text_utils.h"

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// The scan stops at the first operand that decides the result. A variable counts as a plain value
// when VARSTATH names no block or its index is below 1, since there is no status to read then.
int32_t FOLDED_TAG(WORKWORD* work, const PRXTYPE& st, const int32_t* tags, const int32_t* indexes, int32_t n) {
    const int32_t* status = st.VARSTATH > 0 ? block_addr(work, st, st.VARSTATH) : nullptr;
    for (int32_t k = 0; k < n; ++k) {
        if (tags[k] == TAG_VAR_EXPR) return TAG_VAR_EXPR;
        if (tags[k] == TAG_VARIABLE && status != nullptr && indexes[k] >= 1) {
            int32_t s = 0;
            GET_INT_ELEMENT(status, indexes[k], s);
            if (s < VAR_FIXED) return TAG_VAR_EXPR;
        }
    }
    return TAG_VALUE;
}

void FOLD_OPERAND_TAGS(WORKWORD* work, PRXTYPE& st, int32_t* tags, int32_t* indexes, int32_t n) {
    tags[0] = FOLDED_TAG(work, st, tags, indexes, n);
    indexes[0] = -1;
}

// The state names the part expected next: 1 flag, 2 width, 3 point, 4 precision, 5 conversion
// letter. A character that does not fit a part falls through to the next one in the same pass, so
// each part may be missing. In %8.2f the 8 is taken as width, the point moves on to precision, 2
// is counted there and f converts. In %-+5s the + reaches the letter test and is refused.
int32_t CHECK_FORMAT_SPEC(char* text, int32_t numeric) {
    if (text[0] != '%') return LFALSE;
    int32_t state = 1, width = 0, precision = 0;
    bool converted = false;
    for (int32_t i = 1; text[i] != TXTSENTINEL; ++i) {
        char& c = text[i];
        if (c == 'F') c = 'f';
        if (c == 'S') c = 's';
        if (converted) return LFALSE;  // something after the conversion letter
        if (state == 1) {
            state = 2;
            if (c == ' ' || c == '-' || c == '+' || c == '#') continue;
        }
        if (state == 2) {
            if (is_digit(c)) {
                ++width;
                continue;
            }
            state = 3;
        }
        if (state == 3) {
            state = 4;
            if (c == '.') continue;
        }
        if (state == 4) {
            if (is_digit(c)) {
                ++precision;
                continue;
            }
            state = 5;
        }
        const bool accepted = is_true(numeric) ? (c == 'f' || c == 'e' || c == 'E' || c == 'g' || c == 'G')
                                              : c == 's';
        if (!accepted) return LFALSE;
        converted = true;
    }
    // A lone % ends the loop without a conversion and is refused here. Digits are counted, not
    // valued, so %123f fails for its three width digits.
    if (!converted || width > 2 || precision > 2) return LFALSE;
    return LTRUE;
}

void ILIST_BASE(PRXTYPE& st, int32_t& position) { position = st.BLKSTART[st.ILISTH]; }

int32_t IS_NONE_WORD(const char* text, int32_t length) {
    // The length is tested first, so text is not read unless it has exactly four characters.
    if (length != 4) return LFALSE;
    static const char kNone[] = "NONE";
    for (int32_t i = 0; i < 4; ++i) {
        char up = ' ';
        UPPER_CHAR(up, text[i]);
        if (up != kNone[i]) return LFALSE;
    }
    return LTRUE;
}
