// The cipher of hidden model text: a 64-bit block cipher of sixteen rounds
// (an 18-word P array and four 256-word S boxes keyed by the classic
// expanding key schedule) started from tables of this program's own, in two
// layers:
//   inner  the plain text, padded, enciphered under the author's password;
//   key    a 56-byte block holding the password, enciphered under the
//          built-in key and inserted into the inner text at an offset that
//          depends on the data, the offset appended;
//   outer  that message padded, chained byte by byte, enciphered again under
//          the built-in key and written as upper-case hexadecimal digits.
// Reading therefore needs no password: it comes out of the message. The
// built-in key is in every copy of the program, so a hidden model is kept out
// of view, not protected.
//
// The built-in key is read once from the environment variable
// PRAXO_HIDDEN_MODEL_KEY (its bytes, at most 56 taken) and defaults to the
// program's own 56 bytes; texts written under one key do not read under
// another.
//
// Every routine takes exactly its declared arguments and returns an int.
// Work buffers come from the heap and are cleared before they are released.
#pragma once

#include <cstdint>

// Results of the top-level routines.
constexpr int CIPHER_OK = 0;
constexpr int CIPHER_NO_MEMORY = 1;
constexpr int CIPHER_CAPACITY = 2;    // digits buffer too small
constexpr int CIPHER_BAD_LAYOUT = 3;  // digits that do not form a message

// Modes of ENCIPHER_BLOCKS / DECIPHER_BLOCKS.
constexpr int CIPHER_MODE_BLOCK = 0;     // each block alone
constexpr int CIPHER_MODE_CHAINED = 1;   // xor with the previous cipher block
constexpr int CIPHER_MODE_FEEDBACK = 2;  // cipher feedback over whole blocks

constexpr int CIPHER_KEY_MAX = 56;

struct CIPHER_CONTEXT {
    uint32_t P[18];
    uint32_t S[4][256];
};

// The run-time pseudo-random generator of this unit: one 32-bit state per
// thread, state = state * 214013 + 2531011, value = bits 16 to 30.
void CIPHER_SEED(uint32_t seed);
int CIPHER_RANDOM();

// The built-in key as read at start (bytes and count, 1..56).
const unsigned char* CIPHER_BUILTIN_KEY(int& length);
// Reads PRAXO_HIDDEN_MODEL_KEY now (the engine calls it at start); later
// calls keep the first reading.
void LOAD_CIPHER_BUILTIN_KEY();

void CIPHER_KEY_SCHEDULE(CIPHER_CONTEXT& c, const unsigned char* key, int length);
void ENCIPHER_BLOCK(const CIPHER_CONTEXT& c, uint32_t& left, uint32_t& right);
void DECIPHER_BLOCK(const CIPHER_CONTEXT& c, uint32_t& left, uint32_t& right);
void ENCIPHER_BLOCKS(const CIPHER_CONTEXT& c, const unsigned char* in, unsigned char* out, int length,
                     int mode);
void DECIPHER_BLOCKS(const CIPHER_CONTEXT& c, const unsigned char* in, unsigned char* out, int length,
                     int mode);
// Filler (never 0), a zero separator, the data; capacity in: room of out,
// out: the padded length. 0, or 2 when it does not fit (nothing written).
int PAD_MESSAGE(const unsigned char* data, int n, unsigned char* out, int& capacity);
// Whether length bytes are padded data exactly as PAD_MESSAGE writes them:
// a multiple of 8 bytes, the fewest that hold the data, the filler the
// generator gives for the data's first bytes, then the zero separator.
bool PADDING_AS_WRITTEN(const unsigned char* buffer, int length);
// Drops the filler and separator; false (length unchanged) without a zero byte.
bool UNPAD_MESSAGE(unsigned char* buffer, int& length);
void CHAIN_BYTES(unsigned char* buffer, int n);
void UNCHAIN_BYTES(unsigned char* buffer, int n);
void BYTE_TO_HEX(unsigned char b, char* digits);
unsigned char HEX_TO_BYTE(const char* digits);
void BYTES_TO_HEX(const unsigned char* bytes, char* digits, int n);
void HEX_TO_BYTES(const char* digits, unsigned char* bytes, int n);

// Plain text (n bytes) under key (W bytes, at most 56) into digits. capacity
// in: room of digits (the digits and a zero byte after them); out: the number
// of digits 2 * (d + 64), d the padded length of the text. Results 0, 1, 2.
int ENCIPHER_MODEL_TEXT(const unsigned char* plain, char* digits, const unsigned char* key, int n,
                        int& capacity, int key_length, int mode);
// D digits back into the plain text and the password. plain needs room for
// D / 2 - 65 bytes, key for 56. Results 0, 1, 3 (nothing written unless 0).
// Result 3 also when the digits are not laid out as the writer lays them:
// either layer's padding, or the key block's offset, differs from what the
// data gives (a damaged digit mostly shows so; see hidden_model.h).
int DECIPHER_MODEL_TEXT(const char* digits, unsigned char* plain, unsigned char* key, int digit_count,
                        int& plain_length, int& key_length, int mode);

// The entries of the hidden-model routines: the routines above in mode 2.
int ENCIPHER_HIDDEN_TEXT(const unsigned char* plain, char* digits, const unsigned char* key,
                         int plain_length, int& capacity, int key_length);
int DECIPHER_HIDDEN_TEXT(const char* digits, unsigned char* plain, unsigned char* key, int digit_count,
                         int& plain_length, int& key_length);
