// Member texts and name lists of sets, and attribute values, on compiled
// models.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/executor/model_queries.h"
#include "tests/unit/compiler/section_test_support.h"

namespace {

// Compiles small models and reads back block contents whose strings are separated by null
// characters.
class ModelQueries : public SectionEngine {
protected:
    std::string block_text(BLOCK_HANDLE h, int32_t length) {
        // A handle of 0 stands for an empty list and has no address to read.
        if (h == 0) return std::string();
        // The length is passed on because the text contains null characters, at which a plain C
        // string would end.
        return std::string(reinterpret_cast<const char*>(block_addr(work(), st(), h)), static_cast<size_t>(length));
    }
};

TEST_F(ModelQueries, MemberTextsAndSingleNames) {
    ASSERT_TRUE(compile("MODEL:\nSETS:\n R /A B/; C /X Y/;\n RC(R, C) / A X, B Y/: V;\n E;\n RE(R) / B/;\n"
                        "ENDSETS\nDATA:\n V = 3 4;\nENDDATA\nEND\n"));
    struct Case {
        const char* set;
        std::string members;
        std::string split;
    };
    // The explicit lengths keep the embedded nulls; each name ends with one and the list with
    // another. For RC, two members of 7 characters and a null plus the final null make 17, and the
    // split form has 4 * 2 + 1 = 9.
    const Case cases[] = {
        {"R", std::string("A\0B\0\0", 5), std::string("A\0B\0\0", 5)},
        {"RC", std::string("( A, X)\0( B, Y)\0\0", 17), std::string("A\0X\0B\0Y\0\0", 9)},
        {"RE", std::string("( B)\0\0", 6), std::string("B\0\0", 3)},
    };
    for (const Case& c : cases) {
        BLOCK_HANDLE h = 0;
        int32_t length = 0, status = 0;
        SET_MEMBER_NAMES(work(), st(), set_number(c.set), h, length, status);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(block_text(h, length), c.members) << c.set;
        // Handle and length are updated in place: member texts become single names, and a list of
        // plain names such as R stays the same.
        SPLIT_NAME_LIST(work(), st(), h, length, status);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(block_text(h, length), c.split) << c.set;
        RLSBLK(st(), h);
    }
    // A member text cut to the room given.
    char buffer[6];
    // Six bytes leave room for five characters and the null, so the second member "( B, Y)" is cut
    // after the blank.
    int32_t room = sizeof buffer;
    GETSETMEMBERNAME(work(), st(), set_number("RC"), 2, room, buffer);
    EXPECT_EQ(std::string(buffer), "( B, ");
    // Values in member order.
    auto [kind, v] = lookup("V");
    double values[2] = {0, 0};
    int32_t count = 0, status = 0;
    GETATTRVALUES(work(), st(), v, 0, count, values, status);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(values[0], 3.0);
    EXPECT_EQ(values[1], 4.0);
}

TEST_F(ModelQueries, ListOfNothingButBlanksAndParenthesesIsEmpty) {
    BLOCK_HANDLE h = 0;
    int32_t size = 5, status = 0;
    SETBLK(BLKCHAR, size, work(), st(), h, status);
    // The five characters fill the block without a terminator, so the split has to go by the
    // length.
    std::memcpy(block_addr(work(), st(), h), "( ) (", 5);
    int32_t length = 5;
    SPLIT_NAME_LIST(work(), st(), h, length, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(length, 0);
    // The block is already released along with its contents, so this test has nothing to free.
    EXPECT_EQ(h, 0);
}

}  // namespace
