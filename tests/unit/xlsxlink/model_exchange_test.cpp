// Model and script text in workbook ranges: the defined names, a range read
// as lines and text written one line per cell.
#include <gtest/gtest.h>
#include <unistd.h>
#include <xlsxwriter.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/files/file_locks.h"
#include "xlsx_model_exchange.h"
#include "xlsxlink.h"

namespace fs = std::filesystem;

namespace {

// Builds a small workbook with libxlsxwriter for each test, then drives the XLX calls on it and
// checks statuses, counts and text. SetUp writes and closes the file before it starts a link, but
// opens no workbook in that link, so a test opens one itself or passes the path to a write. Reads
// in the tests go mostly through Read, which asks for the size first and then fetches the text. It
// uses whichever link link_ holds, and TearDown ends that same link before the directory is
// removed.
class ModelExchangeTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep test processes running side by side out of each
        // other's files.
        dir_ = fs::temp_directory_path() / ("model_exchange_" + std::to_string(getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        book_ = (dir_ / "models.xlsx").string();
        lxw_workbook* wb = workbook_new(book_.c_str());
        lxw_worksheet* ws = workbook_add_worksheet(wb, "Models");
        workbook_add_worksheet(wb, "Other");
        // Rows and columns count from 0 here, so these are A1, A3, the number in A4, C1 and C5; A2
        // stays empty on purpose.
        worksheet_write_string(ws, 0, 0, "MAX = 2*X + 3*Y;", nullptr);
        worksheet_write_string(ws, 2, 0, "X + Y <= 4;", nullptr);
        worksheet_write_number(ws, 3, 0, 12, nullptr);
        worksheet_write_string(ws, 0, 2, "old 1", nullptr);
        worksheet_write_string(ws, 4, 2, "old 5", nullptr);
        workbook_define_name(wb, "MODEL", "=Models!$A$1:$A$10");
        workbook_define_name(wb, "OUTPUT", "=Models!$C$1:$C$6");
        workbook_define_name(wb, "SMALL", "=Models!$D$1:$D$2");
        workbook_define_name(wb, "Other!Local", "=Other!$A$1");
        // The file is written only by this close, so it must come before any open. A fatal failure
        // here skips the test body.
        ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
        ASSERT_NE(XLXINIT(link_), 0);
    }
    void TearDown() override {
        XLXEXIT(link_);
        fs::remove_all(dir_);
    }
    // Returns "" with the failing status when the size call fails. The size leaves out the
    // terminator, hence the extra byte; the buffer starts zeroed, so it ends in a null even if
    // nothing is stored.
    std::string Read(const char* range, int32_t& status) {
        int32_t size = 0, count = 0;
        status = XLXGETSIZEOFTEXTRANGE(link_, range, size);
        if (status != 0) return "";
        std::vector<char> buffer(static_cast<size_t>(size) + 1);
        int32_t room = size + 1;
        status = XLXREADSCRIPT(link_, range, buffer.data(), room, count);
        return buffer.data();
    }
    fs::path dir_;
    std::string book_;
    int32_t link_ = 0;
};

TEST_F(ModelExchangeTest, NamesOfTheWorkbook) {
    int32_t size = 0, count = 0;
    EXPECT_EQ(XLXGETNAMES2(link_, nullptr, size, count), 0);  // no workbook open
    ASSERT_EQ(XLXOPENFILE(link_, book_.c_str()), 1);
    // A null buffer asks only for the size and count needed to allocate.
    ASSERT_EQ(XLXGETNAMES2(link_, nullptr, size, count), 1);
    EXPECT_EQ(count, 4);
    std::vector<char> buffer(static_cast<size_t>(size));
    // One byte short must be refused outright, not cut off.
    int32_t small = size - 1;
    EXPECT_EQ(XLXGETNAMES2(link_, buffer.data(), small, count), 0);
    ASSERT_EQ(XLXGETNAMES2(link_, buffer.data(), size, count), 1);
    std::vector<std::string> names;
    // The names lie end to end, each with its terminator, and size counts those: 6 + 7 + 12 + 6 =
    // 31. Stepping by strlen + 1 therefore lands exactly on the end.
    for (const char* p = buffer.data(); p < buffer.data() + size; p += std::strlen(p) + 1) names.emplace_back(p);
    std::sort(names.begin(), names.end());
    // The sort goes by bytes, so "OUTPUT" precedes "Other!Local": 'U' is less than 't'.
    EXPECT_EQ(names, (std::vector<std::string>{"MODEL", "OUTPUT", "Other!Local", "SMALL"}));
}

TEST_F(ModelExchangeTest, ReadsNonEmptyCellsAsLines) {
    ASSERT_EQ(XLXOPENFILE(link_, book_.c_str()), 1);
    int32_t status = -1;
    // Of the ten cells in MODEL three are filled. Empty ones give no blank line, the number
    // becomes text, and the last line ends in CR LF too.
    EXPECT_EQ(Read("MODEL", status), "MAX = 2*X + 3*Y;\r\nX + Y <= 4;\r\n12\r\n");
    EXPECT_EQ(status, 0);
    Read("NOSUCH", status);
    EXPECT_EQ(status, XLX_NO_RANGE);
    int32_t size = 0, count = 0;
    char tiny[4];
    int32_t room = sizeof tiny;
    EXPECT_EQ(XLXREADSCRIPT(link_, "MODEL", tiny, room, count), XLX_BUFFER_SMALL);
    EXPECT_EQ(XLXGETSIZEOFTEXTRANGE(link_, "MODEL", size), 0);
    // With their line ends the lines take 18 + 13 + 4 bytes.
    EXPECT_EQ(size, 35);
}

TEST_F(ModelExchangeTest, WritesOneLinePerCell) {
    // The workbook need not be open: the path names it.
    int32_t required = 0, cells = 0;
    ASSERT_EQ(XLXWRITESTRINGTORANGE(link_, book_.c_str(), "OUTPUT", "A;\r\nB;\nC;\r\n", required, cells), 0);
    // CR LF and a bare LF both end a line, and the final one starts no fourth line.
    EXPECT_EQ(required, 3);
    EXPECT_EQ(cells, 6);
    // This link never called XLXOPENFILE, so the read relies on the write having left the workbook
    // open in it.
    int32_t status = -1;
    // The old fifth cell is emptied.
    EXPECT_EQ(Read("OUTPUT", status), "A;\r\nB;\r\nC;\r\n");
    // A fresh link reads what was saved.
    int32_t other = 0;
    ASSERT_NE(XLXINIT(other), 0);
    ASSERT_EQ(XLXOPENFILE(other, book_.c_str()), 1);
    // Read works on link_, so the fresh link is swapped in, then back so that TearDown ends the
    // original.
    std::swap(link_, other);
    EXPECT_EQ(Read("OUTPUT", status), "A;\r\nB;\r\nC;\r\n");
    std::swap(link_, other);
    XLXEXIT(other);

    // Three lines into two cells: nothing written, both counts given.
    const auto before = fs::last_write_time(book_);
    // The status is 0 although nothing fits; a caller must compare required with cells to notice.
    ASSERT_EQ(XLXWRITESTRINGTORANGE(link_, book_.c_str(), "SMALL", "1\r\n2\r\n3", required, cells), 0);
    EXPECT_EQ(required, 3);
    EXPECT_EQ(cells, 2);
    EXPECT_EQ(fs::last_write_time(book_), before);
    EXPECT_EQ(XLXWRITESTRINGTORANGE(link_, book_.c_str(), "NOSUCH", "1", required, cells), XLX_NO_RANGE);
    EXPECT_EQ(XLXWRITESTRINGTORANGE(link_, (dir_ / "none.xlsx").c_str(), "OUTPUT", "1", required, cells),
              XLX_LINK_FAILED);
}

TEST_F(ModelExchangeTest, ActiveWorkbookIsTheOneOpenedLast) {
    char name[XLX_NAME_ROOM];
    int32_t none = 0;
    EXPECT_EQ(XLXGETNAMEOFACTIVEWORKBOOK(none, name), 0);
    EXPECT_STREQ(name, "");
    EXPECT_EQ(XLXGETNAMEOFACTIVEWORKBOOK(link_, name), 0);
    ASSERT_EQ(XLXOPENFILE(link_, book_.c_str()), 1);
    EXPECT_EQ(XLXGETNAMEOFACTIVEWORKBOOK(link_, name), 1);
    EXPECT_EQ(std::string(name), book_);
}

TEST_F(ModelExchangeTest, TheRecordOfWrittenCellsIsNeitherListedNorWritten) {
    // After a write the workbook holds its record of the cells written: the
    // range dialogs, which list these names, do not offer it, and a write
    // naming it is refused.
    ASSERT_EQ(XLXOPENFILE(link_, book_.c_str()), 1);
    int32_t required = 0, cells = 0;
    // An empty path stands for the workbook already open in the link.
    ASSERT_EQ(XLXWRITESTRINGTORANGE(link_, "", "OUTPUT", "MAX = X;\nX <= 3;", required, cells), XLX_OK);
    int32_t size = 0, count = 0;
    ASSERT_EQ(XLXGETNAMES2(link_, nullptr, size, count), 1);
    EXPECT_EQ(count, 4);
    std::vector<char> buffer(static_cast<size_t>(size));
    ASSERT_EQ(XLXGETNAMES2(link_, buffer.data(), size, count), 1);
    std::vector<std::string> names;
    for (const char* p = buffer.data(); p < buffer.data() + size; p += std::strlen(p) + 1) names.emplace_back(p);
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"MODEL", "OUTPUT", "Other!Local", "SMALL"}));
    EXPECT_EQ(XLXWRITESTRINGTORANGE(link_, "", "_PraxoWritten", "MAX = X;", required, cells), XLX_RECORD);
    int32_t status = 0;
    // Reading reports the record as no range at all, whereas writing has its own status,
    // XLX_RECORD.
    EXPECT_EQ(Read("_PraxoWritten", status), "");
    EXPECT_EQ(status, XLX_NO_RANGE);
    EXPECT_EQ(Read("OUTPUT", status), "MAX = X;\r\nX <= 3;\r\n");
}

TEST_F(ModelExchangeTest, AWriteWaitsForTheWorkbooksLockAndFailsWhenItStaysTaken) {
    // Write Model to Range holds the workbook's lock as the link's writes do.
    ASSERT_EQ(XLXOPENFILE(link_, book_.c_str()), 1);
    FileUpdateLock holder;
    // The lock excludes by holder, not by process: this object blocks the link's write within the
    // same program.
    ASSERT_TRUE(holder.take(book_.c_str(), 0));
    ::setenv("PRAXO_LOCK_WAIT", "0.05", 1);
    int32_t required = 0, cells = 0;
    EXPECT_EQ(XLXWRITESTRINGTORANGE(link_, "", "OUTPUT", "MAX = X;", required, cells), XLX_LOCKED);
    holder.release();
    ::unsetenv("PRAXO_LOCK_WAIT");
    int32_t status = 0;
    // The refused write changed neither C1 nor C5.
    EXPECT_EQ(Read("OUTPUT", status), "old 1\r\nold 5\r\n");
    ASSERT_EQ(XLXWRITESTRINGTORANGE(link_, "", "OUTPUT", "MAX = X;", required, cells), XLX_OK);
    // One line written to six cells also clears "old 5" from C5.
    EXPECT_EQ(Read("OUTPUT", status), "MAX = X;\r\n");
}

}  // namespace
