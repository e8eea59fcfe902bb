// Block structures: loaded ones read back (columns following their rows),
// the methods of parameter 8016 find the parts of a model of three blocks
// tied by one row, the orders group blocks with the links last, and
// KSfindLtf puts a scrambled lower-triangular system in triangular order.
#include <fstream>
#include <vector>

#include "lp_test_support.h"

namespace {

class KorvaBlocks : public lp_test::KorvaModel {
protected:
    void read(const std::string& text) {
        const std::string file = dir_.file("model.lp");
        std::ofstream(file) << text;
        ASSERT_EQ(KSreadLPFile(model_, file.c_str()), KSERR_NONE);
    }
    int blocks() {
        int count = -1;
        const int rc = KSgetBlockStructure(model_, &count, nullptr, nullptr, nullptr);
        return rc == 0 ? count : -rc;
    }
    lp_test::TempDir dir_;
};

// Rows cap_1 (x1 x2), cap_2 (y1 y2), cap_3 (z1 z2) and link (x1 y1 z1).
const char* const kThreeBlocks =
    "Maximize\n obj: x1 + x2 + y1 + y2 + z1 + z2\nSubject To\n cap_1: x1 + 2 x2 <= 4\n"
    " cap_2: y1 + 2 y2 <= 5\n cap_3: z1 + 2 z2 <= 6\n link: x1 + y1 + z1 <= 7\nEnd\n";

TEST_F(KorvaBlocks, LoadedStructureReadsBackWithColumnsFollowingRows) {
    read(kThreeBlocks);
    EXPECT_EQ(blocks(), -KSERR_NO_DATA);  // none yet
    int rows[] = {1, 2, 3, 0};
    std::vector<int> zeros(6, 0);
    EXPECT_EQ(KSloadBlockStructure(model_, 3, rows, nullptr, 0), KSERR_INDEX_OUT_OF_RANGE);  // block 3 of 3
    ASSERT_EQ(KSloadBlockStructure(model_, 4, rows, zeros.data(), 0), KSERR_NONE);
    int count = 0, type = -1;
    int row_blocks[4], column_blocks[6];
    ASSERT_EQ(KSgetBlockStructure(model_, &count, row_blocks, column_blocks, &type), KSERR_NONE);
    EXPECT_EQ(count, 4);
    EXPECT_EQ(type, 0);
    EXPECT_EQ(std::vector<int>(row_blocks, row_blocks + 4), std::vector<int>({1, 2, 3, 0}));
    EXPECT_EQ(std::vector<int>(column_blocks, column_blocks + 6), std::vector<int>({1, 1, 2, 2, 3, 3}));
    // Given columns stay as given.
    int columns[] = {1, 0, 2, 2, 3, 3};
    ASSERT_EQ(KSloadBlockStructure(model_, 4, rows, columns, 0), KSERR_NONE);
    ASSERT_EQ(KSgetBlockStructure(model_, &count, nullptr, column_blocks, nullptr), KSERR_NONE);
    EXPECT_EQ(column_blocks[1], 0);
}

TEST_F(KorvaBlocks, MethodsFindTheBlocksAndOrderLinksLast) {
    read(kThreeBlocks);
    struct Case {
        int method, wanted, count;  // count: blocks + 1, or 0 for none found
    };
    for (const Case& c : {Case{5, 0, 0}, Case{1, 0, 0}, Case{2, 0, 4}, Case{2, 2, 3}, Case{4, 0, 4}}) {
        SCOPED_TRACE(c.method * 10 + c.wanted);
        ASSERT_EQ(KSsetModelIntParameter(model_, 8016, c.method), KSERR_NONE);
        int wanted = c.wanted;
        std::vector<int> column_order(6), row_order(4), column_inverse(6), row_inverse(4);
        const int rc = KSdisplayBlockStructure(model_, &wanted, column_order.data(), row_order.data(),
                                               column_inverse.data(), row_inverse.data());
        if (c.count == 0) {
            EXPECT_EQ(rc, KSERR_NO_DATA);
            EXPECT_EQ(blocks(), -KSERR_NO_DATA);
            continue;
        }
        ASSERT_EQ(rc, KSERR_NONE);
        EXPECT_EQ(wanted, c.count);
        EXPECT_EQ(blocks(), c.count);
        EXPECT_EQ(row_order.back(), 3);  // the linking row last
        for (int p = 0; p < 4; ++p) EXPECT_EQ(row_inverse[row_order[p]], p);
        for (int p = 0; p < 6; ++p) EXPECT_EQ(column_inverse[column_order[p]], p);
        if (c.count == 4) {
            EXPECT_EQ(column_order, std::vector<int>({0, 1, 2, 3, 4, 5}));
            EXPECT_EQ(row_order, std::vector<int>({0, 1, 2, 3}));
        }
    }
    // Method 5 shows the loaded structure.
    int rows[] = {2, 1, 0, 0};
    ASSERT_EQ(KSloadBlockStructure(model_, 3, rows, nullptr, 0), KSERR_NONE);
    ASSERT_EQ(KSsetModelIntParameter(model_, 8016, 5), KSERR_NONE);
    int wanted = 0;
    std::vector<int> column_order(6), row_order(4);
    ASSERT_EQ(KSdisplayBlockStructure(model_, &wanted, column_order.data(), row_order.data(), nullptr, nullptr),
              KSERR_NONE);
    EXPECT_EQ(wanted, 3);
    EXPECT_EQ(row_order, std::vector<int>({1, 0, 2, 3}));
    EXPECT_EQ(column_order, std::vector<int>({2, 3, 0, 1, 4, 5}));
}

TEST_F(KorvaBlocks, IndependentPartsNeedNoLinks) {
    read("Minimize\n obj: a + b + c\nSubject To\n r1: a + b >= 1\n r2: c >= 2\n r3: b - a >= 0\nEnd\n");
    ASSERT_EQ(KSsetModelIntParameter(model_, 8016, 1), KSERR_NONE);
    int wanted = 0;
    ASSERT_EQ(KSdisplayBlockStructure(model_, &wanted, nullptr, nullptr, nullptr, nullptr), KSERR_NONE);
    EXPECT_EQ(wanted, 3);
    int row_blocks[3];
    ASSERT_EQ(KSgetBlockStructure(model_, &wanted, row_blocks, nullptr, nullptr), KSERR_NONE);
    EXPECT_EQ(row_blocks[0], row_blocks[2]);
    EXPECT_NE(row_blocks[0], row_blocks[1]);
    EXPECT_NE(row_blocks[1], 0);
}

TEST_F(KorvaBlocks, FindLtfPutsTheTriangularPartFirst) {
    // Lower triangular in (r1: x, r2: x y, r3: x y z) entered scrambled, plus a
    // 2 x 2 cycle (r4, r5 over u, v) that cannot be triangular.
    read("Minimize\n obj: x\nSubject To\n r3: z + y + x >= 1\n r4: u + v >= 1\n r1: x >= 1\n"
         " r5: u - v >= 0\n r2: y + x >= 1\nEnd\n");
    std::vector<int> column_order(5), row_order(5), column_inverse(5), row_inverse(5);
    ASSERT_EQ(KSfindLtf(model_, column_order.data(), row_order.data(), column_inverse.data(), row_inverse.data()),
              KSERR_NONE);
    // Rows in the file's order: r3 r4 r1 r5 r2; columns in order of appearance: x z y u v.
    EXPECT_EQ(std::vector<int>(row_order.begin(), row_order.begin() + 3), std::vector<int>({2, 4, 0}));
    EXPECT_EQ(std::vector<int>(column_order.begin(), column_order.begin() + 3), std::vector<int>({0, 2, 1}));
    for (int p = 0; p < 5; ++p) {
        EXPECT_EQ(row_inverse[row_order[p]], p);
        EXPECT_EQ(column_inverse[column_order[p]], p);
    }
}

}  // namespace
