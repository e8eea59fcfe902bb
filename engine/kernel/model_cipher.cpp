// The cipher of hidden model text (see model_cipher.h).
#include "engine/kernel/model_cipher.h"

#include <cstdlib>
#include <cstring>

#include "engine/kernel/text_utils.h"

namespace {

#include "engine/kernel/data/cipher_tables.inc"

// Seed of the key block's filler. Any value serves: reading never looks at it.
constexpr uint32_t KEY_BLOCK_FILLER_SEED = 0x2F6B1D37u;

// The state is kept per thread, so calls running at once cannot disturb each other's filler. The
// padding and key block code seed it right before drawing, so the starting value does not reach
// their output.
thread_local uint32_t generator_state = 1;

void clear_context(CIPHER_CONTEXT& c) { SCRUB_MEMORY(&c, sizeof c); }

// A context that is cleared when the call that keyed it ends.
struct ScopedContext {
    // Each direction keys this twice, once with the caller's key and once with the built-in one.
    // The second schedule overwrites the first completely, so the order of keying and use matters.
    CIPHER_CONTEXT c;
    ~ScopedContext() { clear_context(c); }
};

// The round function: each byte of x picks a word from its own table. The additions wrap at 32
// bits, and the mix of add, xor, add must keep this order or stored text no longer reads.
uint32_t F(const CIPHER_CONTEXT& c, uint32_t x) {
    return ((c.S[0][x >> 24] + c.S[1][(x >> 16) & 0xFF]) ^ c.S[2][(x >> 8) & 0xFF]) + c.S[3][x & 0xFF];
}

// The high byte comes first whatever the machine's byte order: 01 02 03 04 gives 0x01020304.
// put_word is the exact inverse, so text written on one platform reads on another.
uint32_t get_word(const unsigned char* b) {
    return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | uint32_t{b[3]};
}
void put_word(unsigned char* b, uint32_t w) {
    b[0] = static_cast<unsigned char>(w >> 24);
    b[1] = static_cast<unsigned char>(w >> 16);
    b[2] = static_cast<unsigned char>(w >> 8);
    b[3] = static_cast<unsigned char>(w);
}

// Takes upper case digits only, the form BYTE_TO_HEX writes; any other character, lower case
// included, gives -1.
int hex_value(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Only the first length bytes are meaningful when the key comes from the environment. Text longer
// than CIPHER_KEY_MAX is cut there, and no terminator is stored.
struct BuiltinKey {
    unsigned char bytes[CIPHER_KEY_MAX];
    int length;
    BuiltinKey() {
        const char* text = std::getenv("PRAXO_HIDDEN_MODEL_KEY");
        if (text != nullptr && text[0] != '\0') {
            length = static_cast<int>(strnlen(text, CIPHER_KEY_MAX));
            std::memcpy(bytes, text, static_cast<size_t>(length));
        } else {
            length = CIPHER_KEY_MAX;
            std::memcpy(bytes, DEFAULT_BUILTIN_KEY, sizeof bytes);
        }
    }
};

const BuiltinKey& builtin_key() {
    // Built once, on first use, and the language makes that safe between threads. Later changes to
    // the environment variable have no effect in this process.
    static const BuiltinKey key;
    return key;
}

// The outer layer: message (m bytes) padded, chained, enciphered, as digits.
int encode_outer_layer(CIPHER_CONTEXT& c, const unsigned char* message, char* digits, int m, int& capacity,
                       int mode) {
    ScrubbedBuffer padded(int64_t{m} + 8);
    if (!padded.ok()) return CIPHER_NO_MEMORY;
    // Eight more bytes always hold the padded form, since padding adds between 1 and 8.
    // PAD_MESSAGE then replaces d2 with the real size: m = 76 gives 80.
    int d2 = m + 8;
    PAD_MESSAGE(message, m, padded.bytes(), d2);
    const int room = capacity;
    // The digit count is reported even when the call fails for lack of room, so a caller can
    // retry. It leaves out the terminator: for d2 = 80 it reports 160, but the buffer needs 161.
    capacity = 2 * d2;
    if (room < 2 * d2 + 1) return CIPHER_CAPACITY;
    CHAIN_BYTES(padded.bytes(), d2);
    ScrubbedBuffer enciphered(d2);
    if (!enciphered.ok()) return CIPHER_NO_MEMORY;
    ENCIPHER_BLOCKS(c, padded.bytes(), enciphered.bytes(), d2, mode);
    BYTES_TO_HEX(enciphered.bytes(), digits, d2);
    return CIPHER_OK;
}

}  // namespace

void CIPHER_SEED(uint32_t seed) { generator_state = seed; }

int CIPHER_RANDOM() {
    // The multiplication wraps at 32 bits, and the result is bits 16 to 30, so 0 to 32767. Seed 1
    // gives state 2745024 and returns 41. Reading regenerates filler from this sequence, so the
    // constants are part of the text format.
    generator_state = generator_state * 214013u + 2531011u;
    return static_cast<int>((generator_state >> 16) & 0x7FFF);
}

const unsigned char* CIPHER_BUILTIN_KEY(int& length) {
    length = builtin_key().length;
    return builtin_key().bytes;
}

// Forces the one-time read of the key now instead of at the first text handled.
void LOAD_CIPHER_BUILTIN_KEY() { (void)builtin_key(); }

void CIPHER_KEY_SCHEDULE(CIPHER_CONTEXT& c, const unsigned char* key, int length) {
    std::memcpy(c.P, INITIAL_P_TABLE, sizeof c.P);
    std::memcpy(c.S, INITIAL_S_TABLES, sizeof c.S);
    int j = 0;
    for (int i = 0; i < 18; ++i) {
        uint32_t w = 0;
        for (int k = 0; k < 4; ++k) {
            // The 18 words take 72 key bytes, so a shorter key repeats from its start through j. A
            // 56-byte key starts again at word 14.
            const unsigned char b = length > 0 ? key[j] : (key != nullptr ? key[0] : 0);
            w = (w << 8) | b;
            ++j;
            if (j >= length) j = 0;
        }
        c.P[i] ^= w;
    }
    // l and r carry on from one block to the next, through P and then all four S tables. Each
    // result is stored before the next block is enciphered, so later entries depend on earlier
    // ones; the loops cannot be reordered or split.
    uint32_t l = 0, r = 0;
    for (int i = 0; i < 18; i += 2) {
        ENCIPHER_BLOCK(c, l, r);
        c.P[i] = l;
        c.P[i + 1] = r;
    }
    for (int s = 0; s < 4; ++s) {
        for (int i = 0; i < 256; i += 2) {
            ENCIPHER_BLOCK(c, l, r);
            c.S[s][i] = l;
            c.S[s][i + 1] = r;
        }
    }
}

void ENCIPHER_BLOCK(const CIPHER_CONTEXT& c, uint32_t& left, uint32_t& right) {
    uint32_t l = left, r = right;
    for (int i = 0; i < 16; ++i) {
        l ^= c.P[i];
        r ^= F(c, l);
        const uint32_t t = l;
        l = r;
        r = t;
    }
    // Undoes the swap of the last round, so that DECIPHER_BLOCK can run the same steps with P
    // taken from 17 down to 0.
    const uint32_t t = l;
    l = r;
    r = t;
    r ^= c.P[16];
    l ^= c.P[17];
    left = l;
    right = r;
}

void DECIPHER_BLOCK(const CIPHER_CONTEXT& c, uint32_t& left, uint32_t& right) {
    uint32_t l = left, r = right;
    for (int i = 17; i >= 2; --i) {
        l ^= c.P[i];
        r ^= F(c, l);
        const uint32_t t = l;
        l = r;
        r = t;
    }
    const uint32_t t = l;
    l = r;
    r = t;
    r ^= c.P[1];
    l ^= c.P[0];
    left = l;
    right = r;
}

void ENCIPHER_BLOCKS(const CIPHER_CONTEXT& c, const unsigned char* in, unsigned char* out, int length,
                     int mode) {
    // A length that is not a whole number of 8-byte blocks leaves out untouched and reports
    // nothing, so callers pad first. Both words are read before they are written, so in and out
    // may be the same buffer.
    if (length < 0 || length % 8 != 0) return;
    uint32_t l0 = 0, r0 = 0;
    for (int p = 0; p < length; p += 8) {
        uint32_t l = get_word(in + p), r = get_word(in + p + 4);
        if (mode == CIPHER_MODE_CHAINED) {
            l ^= l0;
            r ^= r0;
            ENCIPHER_BLOCK(c, l, r);
            l0 = l;
            r0 = r;
        } else if (mode == CIPHER_MODE_FEEDBACK) {
            // The previous output block is enciphered and xored onto the text, starting from
            // zeros. The text itself never goes through the block cipher in this mode.
            ENCIPHER_BLOCK(c, l0, r0);
            l ^= l0;
            r ^= r0;
            l0 = l;
            r0 = r;
        } else {
            ENCIPHER_BLOCK(c, l, r);
        }
        put_word(out + p, l);
        put_word(out + p + 4, r);
    }
}

void DECIPHER_BLOCKS(const CIPHER_CONTEXT& c, const unsigned char* in, unsigned char* out, int length,
                     int mode) {
    if (length < 0 || length % 8 != 0) return;
    uint32_t l0 = 0, r0 = 0;
    for (int p = 0; p < length; p += 8) {
        // The enciphered words are kept because the next block is chained to them, not to the
        // plain result; this also holds when out overwrites in.
        const uint32_t cl = get_word(in + p), cr = get_word(in + p + 4);
        uint32_t l = cl, r = cr;
        if (mode == CIPHER_MODE_CHAINED) {
            DECIPHER_BLOCK(c, l, r);
            l ^= l0;
            r ^= r0;
            l0 = cl;
            r0 = cr;
        } else if (mode == CIPHER_MODE_FEEDBACK) {
            // Enciphers here too: the mask must be the one the writer used, and a second xor with
            // it takes it off.
            ENCIPHER_BLOCK(c, l0, r0);
            l ^= l0;
            r ^= r0;
            l0 = cl;
            r0 = cr;
        } else {
            DECIPHER_BLOCK(c, l, r);
        }
        put_word(out + p, l);
        put_word(out + p + 4, r);
    }
}

int PAD_MESSAGE(const unsigned char* data, int n, unsigned char* out, int& capacity) {
    // One byte for the zero mark, then up to the next multiple of 8. With n = 10, 11 becomes 16
    // and leaves 5 filler bytes; n = 7 needs none; n = 8 needs 7.
    int d = n + 1;
    if (d % 8 != 0) d += 8 - d % 8;
    const int room = capacity;
    capacity = d;
    if (d > room) return CIPHER_CAPACITY;
    // The seed comes from the data itself, so PADDING_AS_WRITTEN can draw the same filler again
    // without anything extra being stored.
    uint32_t seed = 0;
    if (n >= 2) seed = data[0] + 256u * data[1];
    else if (n == 1) seed = data[0];
    CIPHER_SEED(seed);
    const int f = d - n - 1;
    for (int i = 0; i < f; ++i) {
        const int v = CIPHER_RANDOM() % 256;
        // Filler is never 0, because the first zero byte marks where the data begins. Zeros within
        // the data do no harm, as they come after the mark.
        out[i] = static_cast<unsigned char>(v == 0 ? 1 : v);
    }
    out[f] = 0;
    if (n > 0) std::memmove(out + f + 1, data, static_cast<size_t>(n));
    return CIPHER_OK;
}

// Recomputes the filler from the data behind the mark and compares, which tells a wrongly
// deciphered or altered buffer from one PAD_MESSAGE wrote. It changes no byte of the buffer but
// does reseed the generator.
bool PADDING_AS_WRITTEN(const unsigned char* buffer, int length) {
    const void* zero = length > 0 ? std::memchr(buffer, 0, static_cast<size_t>(length)) : nullptr;
    if (zero == nullptr || length % 8 != 0) return false;
    const int f = static_cast<int>(static_cast<const unsigned char*>(zero) - buffer);
    if (f > 7) return false;  // the padded length is the smallest that holds the data
    const int n = length - f - 1;
    const unsigned char* data = buffer + f + 1;
    if (n == 0) return true;  // no data byte seeds the filler
    CIPHER_SEED(n >= 2 ? data[0] + 256u * data[1] : data[0]);
    for (int i = 0; i < f; ++i) {
        const int v = CIPHER_RANDOM() % 256;
        if (buffer[i] != static_cast<unsigned char>(v == 0 ? 1 : v)) return false;
    }
    return true;
}

bool UNPAD_MESSAGE(unsigned char* buffer, int& length) {
    const void* zero = length > 0 ? std::memchr(buffer, 0, static_cast<size_t>(length)) : nullptr;
    if (zero == nullptr) return false;
    const int z = static_cast<int>(static_cast<const unsigned char*>(zero) - buffer);
    const int rest = length - z - 1;
    // The ranges can overlap, hence memmove. Bytes past the new length keep their old contents.
    if (rest > 0) std::memmove(buffer, buffer + z + 1, static_cast<size_t>(rest));
    length = rest;
    return true;
}

// Two running sums modulo 256, forward then backward, let each byte affect the whole buffer: 1, 2,
// 3 becomes 1, 3, 6 and then 10, 9, 6.
void CHAIN_BYTES(unsigned char* buffer, int n) {
    for (int i = 1; i < n; ++i) buffer[i] = static_cast<unsigned char>(buffer[i] + buffer[i - 1]);
    for (int i = n - 2; i >= 0; --i) buffer[i] = static_cast<unsigned char>(buffer[i] + buffer[i + 1]);
}

void UNCHAIN_BYTES(unsigned char* buffer, int n) {
    // Takes off the backward sum first, going upwards so that buffer[i + 1] is still unchanged
    // when used; the second loop goes downwards for the same reason. 10, 9, 6 becomes 1, 3, 6 and
    // then 1, 2, 3.
    for (int i = 0; i <= n - 2; ++i) buffer[i] = static_cast<unsigned char>(buffer[i] - buffer[i + 1]);
    for (int i = n - 1; i >= 1; --i) buffer[i] = static_cast<unsigned char>(buffer[i] - buffer[i - 1]);
}

void BYTE_TO_HEX(unsigned char b, char* digits) {
    static const char kDigits[] = "0123456789ABCDEF";
    digits[0] = kDigits[b >> 4];
    digits[1] = kDigits[b & 0xF];
}

unsigned char HEX_TO_BYTE(const char* digits) {
    int v = 0;
    for (int i = 0; i < 2; ++i) {
        const int h = hex_value(digits[i]);
        // A bad digit ends the value without an error, so "4G" reads as 4. Damaged text is left
        // for the padding and layout checks to notice.
        if (h < 0) break;
        v = v * 16 + h;
    }
    return static_cast<unsigned char>(v);
}

void BYTES_TO_HEX(const unsigned char* bytes, char* digits, int n) {
    for (int i = 0; i < n; ++i) BYTE_TO_HEX(bytes[i], digits + 2 * i);
    // The terminator makes the output 2n + 1 characters, and it is written even when n is 0.
    digits[2 * (n > 0 ? n : 0)] = '\0';
}

void HEX_TO_BYTES(const char* digits, unsigned char* bytes, int n) {
    for (int i = 0; i < n; ++i) bytes[i] = HEX_TO_BYTE(digits + 2 * i);
}

int ENCIPHER_MODEL_TEXT(const unsigned char* plain, char* digits, const unsigned char* key, int n,
                        int& capacity, int key_length, int mode) {
    if (n < 0) n = 0;
    const int w = key_length < 0 ? 0 : (key_length > CIPHER_KEY_MAX ? CIPHER_KEY_MAX : key_length);
    ScopedContext ctx;
    // The caller's key covers only the inner text. The context is then keyed again with the
    // built-in key for the key block and the outer layer, which is what lets the reader recover
    // the caller's key.
    CIPHER_KEY_SCHEDULE(ctx.c, key, w);

    ScrubbedBuffer padded(2 * int64_t{n} + 16);
    ScrubbedBuffer inner(2 * int64_t{n} + 16);
    if (!padded.ok() || !inner.ok()) return CIPHER_NO_MEMORY;
    int d = 2 * n + 16;
    PAD_MESSAGE(plain, n, padded.bytes(), d);
    ENCIPHER_BLOCKS(ctx.c, padded.bytes(), inner.bytes(), d, mode);
    const unsigned char* cipher_text = inner.bytes();

    int builtin_length = 0;
    const unsigned char* builtin = CIPHER_BUILTIN_KEY(builtin_length);
    CIPHER_KEY_SCHEDULE(ctx.c, builtin, builtin_length);

    unsigned char key_block[CIPHER_KEY_MAX];
    unsigned char sealed[CIPHER_KEY_MAX];
    if (w > 0) std::memcpy(key_block, key, static_cast<size_t>(w));
    // The key's length is not stored: reading stops at the first zero, or at the full block when
    // there is none. A zero byte inside a key would therefore end it early.
    if (w < CIPHER_KEY_MAX) key_block[w] = 0;
    CIPHER_SEED(KEY_BLOCK_FILLER_SEED);
    for (int i = w + 1; i < CIPHER_KEY_MAX; ++i) key_block[i] = static_cast<unsigned char>((CIPHER_RANDOM() + 1) % 256);
    ENCIPHER_BLOCKS(ctx.c, key_block, sealed, CIPHER_KEY_MAX, mode);
    SCRUB_MEMORY(key_block, sizeof key_block);

    // The fraction lies between 0 and 1, so off is from 0 to d - 1. With first bytes 128 and 0 and
    // d = 16, it is 0.50001 times 15, giving 7.
    const double t = (cipher_text[0] * 256.0 + sealed[0]) / 65535.0;
    const int off = static_cast<int>(t * (d - 1));

    const int m = d + 60;
    ScrubbedBuffer message(m);
    if (!message.ok()) return CIPHER_NO_MEMORY;
    unsigned char* msg = message.bytes();
    // At least one inner byte goes before the key block, so msg[0] is always the first inner byte
    // and the reader can recompute off. For d = 16 and off = 7: inner text in 0 to 7, key block in
    // 8 to 63, the rest in 64 to 71, and the offset, low byte first, in 72 to 75.
    std::memcpy(msg, cipher_text, static_cast<size_t>(off) + 1);
    std::memcpy(msg + off + 1, sealed, CIPHER_KEY_MAX);
    std::memcpy(msg + off + 57, cipher_text + off + 1, static_cast<size_t>(d - off - 1));
    const uint32_t u = static_cast<uint32_t>(off);
    for (int i = 0; i < 4; ++i) msg[d + 56 + i] = static_cast<unsigned char>(u >> (8 * i));
    return encode_outer_layer(ctx.c, msg, digits, m, capacity, mode);
}

int DECIPHER_MODEL_TEXT(const char* digits, unsigned char* plain, unsigned char* key, int digit_count,
                        int& plain_length, int& key_length, int mode) {
    // Hidden text comes from outside (any file given to TAKE): every length
    // and offset is checked before it is used.
    const int b = digit_count > 0 ? digit_count / 2 : 0;
    if (b < 8 || b % 8 != 0) return CIPHER_BAD_LAYOUT;

    ScopedContext ctx;
    int builtin_length = 0;
    const unsigned char* builtin = CIPHER_BUILTIN_KEY(builtin_length);
    CIPHER_KEY_SCHEDULE(ctx.c, builtin, builtin_length);

    ScrubbedBuffer raw(b);
    ScrubbedBuffer message(b);
    if (!raw.ok() || !message.ok()) return CIPHER_NO_MEMORY;
    HEX_TO_BYTES(digits, raw.bytes(), b);
    DECIPHER_BLOCKS(ctx.c, raw.bytes(), message.bytes(), b, mode);
    unsigned char* msg = message.bytes();
    UNCHAIN_BYTES(msg, b);
    int m = b;
    // The filler is checked before UNPAD_MESSAGE, which moves the data over it.
    if (!PADDING_AS_WRITTEN(msg, b) || !UNPAD_MESSAGE(msg, m)) return CIPHER_BAD_LAYOUT;
    if (m < 4) return CIPHER_BAD_LAYOUT;

    uint32_t off = 0;
    for (int i = 3; i >= 0; --i) off = (off << 8) | msg[m - 4 + i];
    const int64_t M = m - 4;
    // The whole 56-byte key block must lie before the offset word. The sum is taken in 64 bits, so
    // a huge offset cannot wrap past the test.
    if (int64_t{off} + 57 > M) return CIPHER_BAD_LAYOUT;
    const int64_t c_length = M - 56;
    if (c_length < 8 || c_length % 8 != 0) return CIPHER_BAD_LAYOUT;
    // The offset follows from the first bytes of the inner text and of the
    // key block, as the writer placed it.
    const double t = (msg[0] * 256.0 + msg[off + 1]) / 65535.0;
    // The comparison is exact, so this must stay the same floating-point expression, with the same
    // truncation, as in ENCIPHER_MODEL_TEXT.
    if (off != static_cast<uint32_t>(t * static_cast<double>(c_length - 1))) return CIPHER_BAD_LAYOUT;

    unsigned char key_block[CIPHER_KEY_MAX];
    DECIPHER_BLOCKS(ctx.c, msg + off + 1, key_block, CIPHER_KEY_MAX, mode);
    int w = 0;
    while (w < CIPHER_KEY_MAX && key_block[w] != 0) ++w;

    const int64_t after = M - off - 57;
    // Closes the gap the key block left, so the inner text is contiguous again. The key block has
    // to be deciphered before this, because the move overwrites it.
    if (after > 0) std::memmove(msg + off + 1, msg + off + 57, static_cast<size_t>(after));

    CIPHER_KEY_SCHEDULE(ctx.c, key_block, w);
    ScrubbedBuffer text(c_length);
    if (!text.ok()) {
        SCRUB_MEMORY(key_block, sizeof key_block);
        return CIPHER_NO_MEMORY;
    }
    DECIPHER_BLOCKS(ctx.c, msg, text.bytes(), static_cast<int>(c_length), mode);
    int p = static_cast<int>(c_length);
    // A well-formed message never carries more than b - 65 plain bytes: the
    // room the caller's buffer is promised.
    if (!PADDING_AS_WRITTEN(text.bytes(), p) || !UNPAD_MESSAGE(text.bytes(), p) || p > b - 65) {
        SCRUB_MEMORY(key_block, sizeof key_block);
        return CIPHER_BAD_LAYOUT;
    }
    // The caller's buffers and lengths are written only here, after every check has passed, so a
    // failed call leaves them as they were. Neither output gets a terminator.
    if (p > 0) std::memcpy(plain, text.bytes(), static_cast<size_t>(p));
    if (w > 0) std::memcpy(key, key_block, static_cast<size_t>(w));
    SCRUB_MEMORY(key_block, sizeof key_block);
    plain_length = p;
    key_length = w;
    return CIPHER_OK;
}

int ENCIPHER_HIDDEN_TEXT(const unsigned char* plain, char* digits, const unsigned char* key,
                         int plain_length, int& capacity, int key_length) {
    // The mode is not recorded in the digits, so this and DECIPHER_HIDDEN_TEXT must name the same
    // one.
    return ENCIPHER_MODEL_TEXT(plain, digits, key, plain_length, capacity, key_length, CIPHER_MODE_FEEDBACK);
}

int DECIPHER_HIDDEN_TEXT(const char* digits, unsigned char* plain, unsigned char* key, int digit_count,
                         int& plain_length, int& key_length) {
    return DECIPHER_MODEL_TEXT(digits, plain, key, digit_count, plain_length, key_length,
                               CIPHER_MODE_FEEDBACK);
}
