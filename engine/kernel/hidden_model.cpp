// Hidden model text: the model enciphered as lines of hexadecimal digits
// between the header " HMODEL2:" and " END" (cipher in model_cipher.h).
#include "engine/kernel/hidden_model.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/kernel/console.h"
#include "engine/kernel/model_cipher.h"
#include "engine/kernel/model_text.h"
#include "engine/kernel/text_utils.h"

namespace {

constexpr int32_t DIGITS_PER_LINE = 80;
// Digit lines are one blank and 80 digits: the write runs at least this wide.
constexpr int32_t HIDDEN_LINE_WIDTH = 132;
constexpr char CR = '\r';

void write_line(PRXTYPE& st, const std::string& text) {
    char line[OUTLINE_LEN];
    std::memset(line, ' ', sizeof line);
    const size_t n = std::min(text.size(), sizeof line - 1);
    std::memcpy(line, text.data(), n);
    WRITE_LINE(st, st.OUTUNIT, line, static_cast<int32_t>(n));
}

bool is_digit_character(char c) { return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'); }

// Characters of the model text (without line ends).
int32_t text_characters(WORKWORD* work, const PRXTYPE& st) {
    int32_t n = 0;
    for (int32_t i = 1; i <= st.MODLINES; ++i) {
        const char* text;
        int32_t length;
        MODEL_LINE(work, st, i, text, length);
        n += length;
    }
    return n;
}

// Copies model lines first..last into out, each followed by CR; returns the
// characters written. out has room for them (text_characters + the line count).
int64_t join_model_lines(WORKWORD* work, const PRXTYPE& st, int32_t first, int32_t last, char* out) {
    int64_t n = 0;
    for (int32_t i = first; i <= last; ++i) {
        const char* text;
        int32_t length;
        MODEL_LINE(work, st, i, text, length);
        if (length > 0) std::memcpy(out + n, text, static_cast<size_t>(length));
        n += length;
        out[n++] = CR;
    }
    return n;
}

// Length of the well-formed UTF-8 sequence at text[0..n), 0 when there is none.
int utf8_sequence(const unsigned char* text, int n) {
    const unsigned char lead = text[0];
    const int length = lead >= 0xC2 && lead <= 0xDF ? 2 : lead >= 0xE0 && lead <= 0xEF ? 3 : lead >= 0xF0 && lead <= 0xF4 ? 4 : 0;
    if (length == 0 || length > n) return 0;
    for (int i = 1; i < length; ++i)
        if ((text[i] & 0xC0) != 0x80) return 0;
    return length;
}

// Whether deciphered bytes are a text the writer could have enciphered: model
// lines, each ended by CR, of printable characters (blanks, ASCII, UTF-8
// sequences; the line reader turns tabs into blanks and drops line feeds).
// A damaged digit garbles at least a block of 8 bytes, which then almost
// never passes.
bool is_model_text(const unsigned char* text, int n) {
    if (n < 1 || text[n - 1] != CR) return false;
    for (int i = 0; i < n;) {
        const unsigned char c = text[i];
        if (c == CR || (c >= ' ' && c <= '~')) {
            ++i;
            continue;
        }
        const int length = c >= 0x80 ? utf8_sequence(text + i, n - i) : 0;
        if (length == 0) return false;
        i += length;
    }
    return true;
}

// DECIPHER_HIDDEN_TEXT, then the check that a model text came out: a status
// of this unit's (HIDDEN_MODEL_OK, _BAD_FORMAT, _NO_MEMORY).
int32_t decipher_model_text(const char* digits, int32_t count, ScrubbedBuffer& plain, unsigned char* found,
                            int& plain_length, int& key_length) {
    const int result = DECIPHER_HIDDEN_TEXT(digits, plain.bytes(), found, count, plain_length, key_length);
    if (result == CIPHER_NO_MEMORY) return HIDDEN_MODEL_NO_MEMORY;
    if (result != CIPHER_OK || !is_model_text(plain.bytes(), plain_length)) return HIDDEN_MODEL_BAD_FORMAT;
    return HIDDEN_MODEL_OK;
}

}  // namespace

void WRITE_HIDDEN_MODEL(WORKWORD* work, PRXTYPE& st, const char* password, int32_t password_length,
                        int32_t& status) {
    const int32_t n = text_characters(work, st);
    if (n < 64) {
        status = HIDDEN_MODEL_TOO_SHORT;
        return;
    }
    const int64_t plain_size = int64_t{st.MODLINES} + n;
    ScrubbedBuffer plain(plain_size + 1);
    ScrubbedBuffer digits(2 * plain_size + 256);
    if (!plain.ok() || !digits.ok() || 2 * plain_size + 256 > INTBIG) {
        status = HIDDEN_MODEL_NO_MEMORY;
        return;
    }
    int32_t length = static_cast<int32_t>(join_model_lines(work, st, 1, st.MODLINES, plain.chars()));
    const int32_t key_length = std::clamp(password_length, 0, CIPHER_KEY_MAX);
    int capacity = static_cast<int>(2 * plain_size + 256);
    const int result = ENCIPHER_HIDDEN_TEXT(plain.bytes(), digits.chars(),
                                            reinterpret_cast<const unsigned char*>(password), length,
                                            capacity, key_length);
    if (result != CIPHER_OK) {
        status = HIDDEN_MODEL_NO_MEMORY;
        return;
    }

    // WRITE_LINE cuts lines at LINLEN (64 and up): the write runs wide enough
    // for a whole digit line and puts the width back.
    const int32_t saved_width = st.LINLEN;
    st.LINLEN = std::max(st.LINLEN, HIDDEN_LINE_WIDTH);
    write_line(st, " HMODEL2:");
    for (int32_t p = 0; p < capacity; p += DIGITS_PER_LINE) {
        const int32_t k = std::min(DIGITS_PER_LINE, capacity - p);
        write_line(st, " " + std::string(digits.chars() + p, static_cast<size_t>(k)));
    }
    write_line(st, " END");
    st.LINLEN = saved_width;
    status = HIDDEN_MODEL_OK;
}

int32_t CHECK_HIDDEN_TEXT(const std::vector<std::string>& lines) {
    int64_t characters = 0;
    for (const std::string& line : lines) characters += static_cast<int64_t>(line.size());
    if (characters > INTBIG) return HIDDEN_MODEL_NO_MEMORY;
    ScrubbedBuffer digits(characters + 2);
    ScrubbedBuffer plain(characters / 2 + 1);
    if (!digits.ok() || !plain.ok()) return HIDDEN_MODEL_NO_MEMORY;
    int32_t count = 0;
    for (const std::string& line : lines)
        for (char c : line)
            if (is_digit_character(c)) digits.chars()[count++] = c;
    unsigned char found[CIPHER_KEY_MAX];
    int plain_length = 0;
    int key_length = 0;
    const int32_t status = decipher_model_text(digits.chars(), count, plain, found, plain_length, key_length);
    SCRUB_MEMORY(found, sizeof found);
    return status;
}

void READ_HIDDEN_MODEL(WORKWORD* work, PRXTYPE& st, int32_t first_line, char* password,
                       int32_t& password_length, int32_t& status) {
    status = HIDDEN_MODEL_OK;
    password_length = 0;
    if (first_line < 1 || first_line > st.MODLINES) return;  // nothing was read

    // The digits of lines first_line..MODLINES; everything else is skipped.
    int64_t characters = 0;
    for (int32_t i = first_line; i <= st.MODLINES; ++i) {
        const char* text;
        int32_t length;
        MODEL_LINE(work, st, i, text, length);
        characters += length;
    }
    ScrubbedBuffer digits(characters + 2);
    ScrubbedBuffer plain(characters / 2 + 1);
    if (!digits.ok() || !plain.ok()) {
        status = HIDDEN_MODEL_NO_MEMORY;
        return;
    }
    int32_t count = 0;
    for (int32_t i = first_line; i <= st.MODLINES; ++i) {
        const char* text;
        int32_t length;
        MODEL_LINE(work, st, i, text, length);
        for (int32_t j = 0; j < length; ++j)
            if (is_digit_character(text[j])) digits.chars()[count++] = text[j];
    }

    // The lines read as hidden text leave the model text.
    DELETE_MODEL_LINES(work, st, first_line, st.MODLINES);

    unsigned char found[CIPHER_KEY_MAX];
    int plain_length = 0;
    int key_length = 0;
    status = decipher_model_text(digits.chars(), count, plain, found, plain_length, key_length);
    if (status != HIDDEN_MODEL_OK) {
        SCRUB_MEMORY(found, sizeof found);
        return;
    }

    // The kept lines, each followed by CR, then the deciphered text.
    int64_t kept = 0;
    for (int32_t i = 1; i <= st.MODLINES; ++i) {
        const char* text;
        int32_t length;
        MODEL_LINE(work, st, i, text, length);
        kept += length + 1;
    }
    ScrubbedBuffer whole(kept + plain_length + 1);
    if (!whole.ok() || kept + plain_length > INTBIG) {
        SCRUB_MEMORY(found, sizeof found);
        status = HIDDEN_MODEL_NO_MEMORY;
        return;
    }
    int64_t t = join_model_lines(work, st, 1, st.MODLINES, whole.chars());
    // Every written line ends with CR, the last one too: that last line end
    // would read as one more, empty, line.
    if (plain_length > 0 && plain.chars()[plain_length - 1] == CR) --plain_length;
    if (plain_length > 0) std::memcpy(whole.chars() + t, plain.chars(), static_cast<size_t>(plain_length));
    t += plain_length;
    whole.chars()[t] = TXTSENTINEL;

    std::memset(password, ' ', MODEL_PASSWORD_CAPACITY);
    if (key_length > 0) std::memcpy(password, found, static_cast<size_t>(key_length));
    password_length = key_length;
    SCRUB_MEMORY(found, sizeof found);

    LOADMODEL(work, st, whole.chars(), static_cast<int32_t>(t));
}
