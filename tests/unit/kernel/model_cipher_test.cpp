// The cipher of hidden model text: sizes, round trips and refusal of digits
// that do not form a message.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/kernel/model_cipher.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes bytes_of(const std::string& s) { return Bytes(s.begin(), s.end()); }

// Wraps the call for strings. The capacity goes in as the room available and comes back as the
// number of digits, to which the string is then cut; 2n + 256 is more than any text of n bytes
// needs. On failure the string is empty, and the caller can read the reason through result.
std::string encipher(const Bytes& plain, const std::string& password, int* result = nullptr) {
    int capacity = static_cast<int>(2 * plain.size() + 256);
    std::string digits(static_cast<size_t>(capacity), '\0');
    const int r = ENCIPHER_HIDDEN_TEXT(plain.data(), digits.data(),
                                       reinterpret_cast<const unsigned char*>(password.data()),
                                       static_cast<int>(plain.size()), capacity,
                                       static_cast<int>(password.size()));
    if (result) *result = r;
    digits.resize(r == CIPHER_OK ? static_cast<size_t>(capacity) : 0);
    return digits;
}

struct Deciphered {
    int result = -1;
    std::string plain;
    std::string password;
};

// Two digits make one byte, so d / 2 bytes are enough for the text, with at least one so that the
// pointer is valid for empty input. The lengths start at -7, a value no success could give, which
// shows whether a failed call wrote to them.
Deciphered decipher(const std::string& digits) {
    const int d = static_cast<int>(digits.size());
    Bytes plain(static_cast<size_t>(std::max(d / 2, 1)), 0xEE);
    unsigned char key[CIPHER_KEY_MAX];
    int plain_length = -7, key_length = -7;
    Deciphered out;
    out.result = DECIPHER_HIDDEN_TEXT(digits.data(), plain.data(), key, d, plain_length, key_length);
    if (out.result == CIPHER_OK) {
        out.plain.assign(plain.begin(), plain.begin() + plain_length);
        out.password.assign(key, key + key_length);
    } else {
        EXPECT_EQ(plain_length, -7);  // nothing written
        EXPECT_EQ(key_length, -7);
    }
    return out;
}

// The outer layer over a message built by hand (as the writer builds it).
std::string outer_layer(const Bytes& message, bool pad = true) {
    // Pads, chains, enciphers and converts to digits, in that order, because deciphering undoes
    // the steps in reverse. Tests use it to wrap messages with a faulty inside that the real
    // writer would never produce. With pad set to false the message must already be a whole number
    // of 8-byte blocks.
    CIPHER_CONTEXT c;
    int key_length = 0;
    const unsigned char* key = CIPHER_BUILTIN_KEY(key_length);
    CIPHER_KEY_SCHEDULE(c, key, key_length);
    Bytes padded(message.size() + 8);
    // The room goes into PAD_MESSAGE and the padded length comes out. Eight more bytes than the
    // message are enough, since padding fills up to the next multiple of 8.
    int d2 = static_cast<int>(padded.size());
    if (pad) {
        PAD_MESSAGE(message.data(), static_cast<int>(message.size()), padded.data(), d2);
    } else {
        padded = message;
        d2 = static_cast<int>(message.size());
    }
    padded.resize(static_cast<size_t>(d2));
    CHAIN_BYTES(padded.data(), d2);
    Bytes out(padded.size());
    ENCIPHER_BLOCKS(c, padded.data(), out.data(), d2, CIPHER_MODE_FEEDBACK);
    // One character more than the digits, for the zero byte that BYTES_TO_HEX writes at the end;
    // it is cut off again below.
    std::string digits(2 * out.size() + 1, '\0');
    BYTES_TO_HEX(out.data(), digits.data(), d2);
    digits.resize(2 * out.size());
    return digits;
}

// The text and one zero byte are rounded up to a multiple of 8, then 56 bytes of key block and 4
// of offset are added and the whole is padded again. Seven bytes give 8, then 68, then 72 bytes or
// 144 digits; eight bytes need 16, then 76, then 80 bytes or 160 digits.
TEST(ModelCipher, DigitCountIsTwiceThePaddedTextPlusSixtyFour) {
    struct Case { int n; int digits; };
    for (Case c : {Case{0, 144}, Case{1, 144}, Case{7, 144}, Case{8, 160}, Case{100, 336}, Case{64, 272}}) {
        const std::string d = encipher(Bytes(static_cast<size_t>(c.n), 'x'), "pw");
        EXPECT_EQ(static_cast<int>(d.size()), c.digits) << c.n;
        EXPECT_EQ(d.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    }
}

// The result depends on nothing but the text and the password, so enciphering twice gives the same
// digits. Passwords are case-sensitive.
TEST(ModelCipher, EqualInputsGiveEqualDigitsAndOtherPasswordsOtherDigits) {
    const Bytes text = bytes_of("MAX = 3 * X + 2 * Y;\rX + Y <= 4;\r");
    EXPECT_EQ(encipher(text, "secret"), encipher(text, "secret"));
    EXPECT_NE(encipher(text, "secret"), encipher(text, "Secret"));
}

TEST(ModelCipher, TextAndPasswordComeBackWhole) {
    const std::string text = "MAX = 3 * X + 2 * Y;\rX + Y <= 4;\rX <= 3;\r";
    // The lengths cover the limits: an empty password, 55 characters and 56, which is the size of
    // the key block.
    for (const std::string& password : {std::string(), std::string("a"), std::string("pass word"),
                                        std::string(56, 'Z'), std::string("0123456789012345678901234567890123456789012345678901234")}) {
        const Deciphered d = decipher(encipher(bytes_of(text), password));
        ASSERT_EQ(d.result, CIPHER_OK) << password;
        EXPECT_EQ(d.plain, text);
        EXPECT_EQ(d.password, password);
    }
    const Deciphered empty = decipher(encipher(Bytes(), "pw"));
    ASSERT_EQ(empty.result, CIPHER_OK);
    EXPECT_EQ(empty.plain, "");
    EXPECT_EQ(empty.password, "pw");
}

// 100 bytes need 2 * (104 + 64) = 336 digits and one more place for the zero byte. The call must
// refuse before it writes, so the buffer keeps its filler.
TEST(ModelCipher, TooSmallADigitsBufferIsResultTwoWithTheCountNeeded) {
    const Bytes text(100, 'q');
    int capacity = 336;  // no room for the zero byte after the digits
    std::string digits(400, '#');
    EXPECT_EQ(ENCIPHER_HIDDEN_TEXT(text.data(), digits.data(), reinterpret_cast<const unsigned char*>("k"), 100,
                                   capacity, 1),
              CIPHER_CAPACITY);
    EXPECT_EQ(capacity, 336);
    EXPECT_EQ(digits, std::string(400, '#'));
}

TEST(ModelCipher, DigitsThatDoNotFormAMessageAreResultThree) {
    const std::string good = encipher(bytes_of("X <= 3;\rMAX = X;\r"), "pw");
    ASSERT_EQ(decipher(good).result, CIPHER_OK);
    // Not whole blocks, too short, nothing at all.
    EXPECT_EQ(decipher(good.substr(0, good.size() - 2)).result, CIPHER_BAD_LAYOUT);
    // 14 digits are 7 bytes, less than a single block.
    EXPECT_EQ(decipher(good.substr(0, 14)).result, CIPHER_BAD_LAYOUT);
    EXPECT_EQ(decipher("").result, CIPHER_BAD_LAYOUT);
    // An offset beyond the message: 8 bytes of inner text, 56 of key block,
    // the offset field 9.
    Bytes message(8 + 56, 7);
    // With 8 bytes of inner text the valid offsets are 0 to 7. 8 is the first one outside, and
    // 0xFFFFFFFF would pass as -1 if it were compared as a signed number.
    for (uint32_t off : {9u, 0xFFFFFFFFu, 8u}) {
        Bytes m = message;
        // The offset is stored with its low byte first: 9 becomes 09 00 00 00.
        for (int i = 0; i < 4; ++i) m.push_back(static_cast<unsigned char>(off >> (8 * i)));
        EXPECT_EQ(decipher(outer_layer(m)).result, CIPHER_BAD_LAYOUT) << off;
    }
    // A message too short for its fields.
    EXPECT_EQ(decipher(outer_layer(Bytes{1, 2, 0, 0})).result, CIPHER_BAD_LAYOUT);
    // No zero separator anywhere.
    EXPECT_EQ(decipher(outer_layer(Bytes(72, 0x11), false)).result, CIPHER_BAD_LAYOUT);
}

TEST(ModelCipher, OffsetLeavesRoomForTheKeyBlockAtBothEnds) {
    // An offset of 0 and of d - 1 (d = 8) both read back: inner text of
    // zero-byte filler so that the inner unpadding has its separator.
    for (uint32_t off : {0u, 7u}) {
        Bytes m(8 + 56, 0);
        for (int i = 0; i < 4; ++i) m.push_back(static_cast<unsigned char>(off >> (8 * i)));
        const Deciphered d = decipher(outer_layer(m));
        // The inner text is not a real one: the only promise is no access
        // outside the buffers and a result of 0 or 3.
        EXPECT_TRUE(d.result == CIPHER_OK || d.result == CIPHER_BAD_LAYOUT) << off;
    }
}

TEST(ModelCipher, HexDigitsAreUpperCaseAndLowerCaseIsNoDigit) {
    char digits[5];
    const unsigned char b[2] = {0xAB, 0x0F};
    BYTES_TO_HEX(b, digits, 2);
    EXPECT_STREQ(digits, "AB0F");
    EXPECT_EQ(HEX_TO_BYTE("AB"), 0xAB);
    EXPECT_EQ(HEX_TO_BYTE("ab"), 0);     // a lower-case digit ends the byte at once
    EXPECT_EQ(HEX_TO_BYTE("Ab"), 0x0A);  // the value built so far
}

// Checks both pairs of functions on the same 14 bytes. Chaining works in place and keeps the
// length; padding changes the length, which goes in and out through the last argument.
TEST(ModelCipher, ChainingAndPaddingUndoThemselves) {
    Bytes data = bytes_of("some bytes 123");
    Bytes copy = data;
    CHAIN_BYTES(data.data(), static_cast<int>(data.size()));
    EXPECT_NE(data, copy);
    UNCHAIN_BYTES(data.data(), static_cast<int>(data.size()));
    EXPECT_EQ(data, copy);

    Bytes out(32);
    int capacity = 32;
    ASSERT_EQ(PAD_MESSAGE(copy.data(), static_cast<int>(copy.size()), out.data(), capacity), 0);
    // 14 bytes and the zero separator make 15, so one filler byte is needed to reach 16. The
    // filler comes first and is never 0, since the first zero byte marks where the data begins.
    EXPECT_EQ(capacity, 16);
    for (int i = 0; i < 1; ++i) EXPECT_NE(out[i], 0);
    EXPECT_EQ(out[1], 0);
    // Goes in as the padded length and comes back as the length of the data, which has been moved
    // to the front of the buffer.
    int length = capacity;
    ASSERT_TRUE(UNPAD_MESSAGE(out.data(), length));
    EXPECT_EQ(Bytes(out.begin(), out.begin() + length), copy);
    int small = 8;
    EXPECT_EQ(PAD_MESSAGE(copy.data(), static_cast<int>(copy.size()), out.data(), small), CIPHER_CAPACITY);
    // When the room is too small, the argument returns the length needed.
    EXPECT_EQ(small, 16);
}

// Fixes the exact sequence, because the digits must come out the same on each run and platform.
// For seed 0 the first state is 2531011, and its bits 16 to 30 give 38.
TEST(ModelCipher, GeneratorFollowsItsRecurrence) {
    CIPHER_SEED(1);
    // state = 1 * 214013 + 2531011 = 2745024; bits 16..30 = 41.
    EXPECT_EQ(CIPHER_RANDOM(), 41);
    CIPHER_SEED(0);
    EXPECT_EQ(CIPHER_RANDOM(), static_cast<int>((2531011u >> 16) & 0x7FFF));
}

}  // namespace

namespace {

// Ten bytes and the separator are padded to 16: five filler bytes, a zero at index 5 and the data
// from index 6. The check must notice a change in the filler, a change in the data it is derived
// from, and a length beyond the minimum.
TEST(ModelCipher, PaddingMustBeAsWritten) {
    const Bytes data = bytes_of("model text");
    Bytes padded(24);
    int d = static_cast<int>(padded.size());
    ASSERT_EQ(PAD_MESSAGE(data.data(), static_cast<int>(data.size()), padded.data(), d), CIPHER_OK);
    EXPECT_TRUE(PADDING_AS_WRITTEN(padded.data(), d));
    Bytes filler_changed(padded.begin(), padded.begin() + d);
    filler_changed[0] ^= 0x10;
    EXPECT_FALSE(PADDING_AS_WRITTEN(filler_changed.data(), d));
    Bytes data_changed(padded.begin(), padded.begin() + d);
    data_changed[d - static_cast<int>(data.size())] ^= 0x01;  // the first data byte seeds the filler
    EXPECT_FALSE(PADDING_AS_WRITTEN(data_changed.data(), d));
    // The result is still whole blocks with a zero separator, now at index 13, so it would unpad
    // to the same data. Only the surplus of filler gives it away.
    Bytes eight_more(static_cast<size_t>(d) + 8, 1);  // eight filler bytes more than needed
    std::copy(padded.begin(), padded.begin() + d, eight_more.begin() + 8);
    EXPECT_FALSE(PADDING_AS_WRITTEN(eight_more.data(), static_cast<int>(eight_more.size())));
}

}  // namespace
