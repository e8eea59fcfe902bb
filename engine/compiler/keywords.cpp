// The modeling language's token table, generated from
// engine/compiler/data/tokens.tsv by tools/gen_tokens.py.
#include "engine/compiler/keywords.h"

namespace {
#include "engine/compiler/keyword_table.inc"

// The range checks below use TOKEN_COUNT, so a mismatch with the generated arrays must stop the
// build.
static_assert(TOKEN_COUNT_GENERATED == TOKEN_COUNT, "token data and TOKEN_COUNT disagree");

const KeywordTable kTable{KEYWORD_TEXT_DATA, KEYWORD_START_DATA, TOKEN_COUNT};
}  // namespace

const KeywordTable& KEYWORD_TABLE() { return kTable; }

std::string_view TOKEN_TEXT(int32_t code) {
    if (code < 1 || code > TOKEN_COUNT) return {};
    // Starts are 1-based: 5 and 9 give four characters from offset 4. The last token's code + 1
    // reads the one extra start.
    const int32_t a = KEYWORD_START_DATA[code];
    const int32_t b = KEYWORD_START_DATA[code + 1];
    return std::string_view(KEYWORD_TEXT_DATA + a - 1, static_cast<size_t>(b - a));
}

int32_t TOKEN_MODELOK(int32_t code) {
    // Codes outside the table answer 1 without an array read.
    return code >= 1 && code <= TOKEN_COUNT ? TOKEN_MODELOK_DATA[code] : 1;
}

int32_t TOKEN_THREADSAFE(int32_t code) {
    return code >= 1 && code <= TOKEN_COUNT ? TOKEN_THREADSAFE_DATA[code] : 1;
}
