// The symbol reader of the compilers. There is no separate tokenizer pass:
// whenever a compiler needs the next symbol it hands GETSYM the ordered list
// of token codes that its current state accepts, and the reader tries them one
// after another against SRCBUF at BUFFPTR; the first that matches wins (first
// match, not longest match, so the order of a list is part of the grammar).
//
// Pseudo-tokens are token texts that begin with '!': !1 a number, !2 a name,
// !3 a text (quoted or bare), !4 a quoted text, !5 an unsigned integer; a '!'
// with any other digit reads a number. Keywords match case-insensitively, and
// blanks and line markers between their characters are skipped.
#pragma once

#include <cstdint>

#include "engine/compiler/keywords.h"
#include "engine/kernel/prxtype.h"

// Room of the text value of a symbol.
constexpr int32_t SYMBOL_TEXT_LEN = 800;

// The value read with the matched symbol.
struct SymbolValue {
    int32_t unsigned_value = 0;   // !5
    double real_value = 0.0;      // !1
    char name[NAMELEN] = {};      // !2, upper case, blank padded
    int32_t name_length = 0;
    char text[SYMBOL_TEXT_LEN] = {};  // !3 and !4, exactly as written
    int32_t text_length = 0;
};

// Reads the next symbol.
//   model_text, modptr, txtend: the model text's characters, the last position
//     moved into SRCBUF and the text's last position (for FILBUF's refill).
//   keywords, list, count: the token table and the codes to try, in order.
//   ndxkod (out): 1-based position in list of the entry that matched; 0 when
//     none matched (BUFFPTR unchanged); -1 at the end of the text.
//   separated_token: a code that matches only when a separator follows it.
//   token_start (out): BUFFPTR at the symbol's first significant character.
//   data_context: bit 0 set means number entries are not tried.
//   status (out): 0, or the positive status of FILBUF (nothing read).
void GETSYM(WORKWORD* work, PRXTYPE& st, const char* model_text, int32_t& modptr, int32_t txtend,
            const KeywordTable& keywords, const int16_t* list, int32_t count, int32_t& ndxkod,
            SymbolValue& value, int32_t separated_token, int32_t& token_start,
            int32_t data_context, int32_t& status);

// Reads one text symbol (!3, quoted or bare) and copies it to text
// (SYMBOL_TEXT_LEN characters of room); length 0 when no text could be read or
// the source reader failed.
void READ_TEXT_SYMBOL(WORKWORD* work, PRXTYPE& st, const char* model_text, int32_t& modptr,
                      int32_t txtend, char* text, int32_t& length);

// Refills SRCBUF under the same condition as GETSYM, then moves BUFFPTR to the
// next blank (the rest of the word is skipped). status: 0 done, 1 the text
// ended without a blank (BUFFPTR back where it was), above 1 a FILBUF status.
void SKIP_SYMBOL(WORKWORD* work, PRXTYPE& st, const char* model_text, int32_t& modptr,
                 int32_t txtend, int32_t line_flag, int32_t& status);
