/*
 * Walks the members once, cutting each member text at its first comma into two growing strings,
 * and joins these at the end: "( A, X)" and "( B, Y)" give A, B, X, Y.
 */
#include "engine/reports/pair_names.h"

#include <new>

#include "engine/executor/model_queries.h"
#include "engine/kernel/block_elements.h"

bool SPLIT_PAIR_NAMES(WORKWORD* work, PRXTYPE& st, int32_t s, std::string& names) {
    try {
        std::string first, second;
        const int32_t n = get_int(work, st, st.SETCARDH, s);
        char text[512];
        for (int32_t k = 1; k <= n; ++k) {
            // Carries the buffer's capacity in and the text's length out, so it is set anew for
            // each member.
            int32_t length = 512;
            GETSETMEMBERNAME(work, st, s, k, length, text);
            bool after_comma = false;
            for (int32_t i = 0; i < length; ++i) {
                const char c = text[i];
                if (c == '(' || c == ')' || c == ' ') continue;
                // Only the first comma switches to the second string; a later one becomes a zero
                // byte there.
                if (c == ',' && !after_comma) {
                    first += '\0';
                    after_comma = true;
                    continue;
                }
                (after_comma ? second : first) += c == ',' ? '\0' : c;
            }
            second += '\0';
        }
        names = first + second;
        names += '\0';
        return true;
    } catch (const std::bad_alloc&) {
        names.clear();
        return false;
    }
}
