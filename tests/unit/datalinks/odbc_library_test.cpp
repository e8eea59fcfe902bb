// The ODBC link library on a private SQLite data source: key order, quoted
// names, refused cells, refused output and one transaction per write.
// Skipped when the SQLite ODBC driver or the sqlite3 program is absent.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "odbclink.h"

namespace {

namespace fs = std::filesystem;
// Drives the ODBC link calls against a throwaway SQLite database that the sqlite3 program fills
// and the driver then opens. The fixture writes the two ODBC configuration files, points the
// environment at them, creates the tables and opens one link, kept in link_ for the test body. The
// files and the environment have to be in place before the connect call, because the data source
// LIB is defined only there. A test checks a write by reading the column back through read().
const char kDriver[] = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";

class OdbcLibrary : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::exists(kDriver) || !fs::exists("/usr/bin/sqlite3"))
            GTEST_SKIP() << "needs the SQLite ODBC driver and sqlite3 (scripts/setup.sh installs them)";
        // The process id in the name keeps test processes that run at the same time out of each
        // other's database.
        dir_ = fs::temp_directory_path() / ("praxo_odbc_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        std::ofstream(dir_ / "odbcinst.ini") << "[SQLite3]\nDriver=" << kDriver << "\n";
        std::ofstream(dir_ / "odbc.ini") << "[LIB]\nDriver=" << kDriver << "\nDatabase=" << (dir_ / "lib.db").string()
                                         << "\n";
        ::setenv("ODBCSYSINI", dir_.c_str(), 1);
        ::setenv("ODBCINI", (dir_ / "odbc.ini").c_str(), 1);
        // In key order, row 2 holds the NULL and row 1 the text 'a'. The CHECK limit of 10 gives
        // the write test a value the database refuses, and NOKEY is the table without a key. The
        // doubled quotes make the column's real name we"ird.
        sql("CREATE TABLE T (ID INTEGER PRIMARY KEY, \"we\"\"ird\" DOUBLE CHECK (\"we\"\"ird\" < 10), N TEXT);"
            "INSERT INTO T VALUES (3, 3, 'c'), (1, 1, 'a'), (2, NULL, 'b');"
            "CREATE TABLE NOKEY (X DOUBLE); INSERT INTO NOKEY VALUES (1);");
        ODBCINIT(link_);
        ASSERT_NE(link_, 0);
        int32_t status = 0;
        ODBCDSRC(link_, "LIB", "", "", status, message_, sizeof message_);
        ASSERT_EQ(status, 0) << message_;
    }
    void TearDown() override {
        // TearDown also runs after a skipped SetUp, when link_ is still 0 and dir_ is empty, so
        // both steps are guarded.
        if (link_ != 0) ODBCEND(link_);
        EXPECT_EQ(link_, 0);
        if (!dir_.empty()) fs::remove_all(dir_);
    }
    void sql(const std::string& text) {
        const std::string command = "/usr/bin/sqlite3 '" + (dir_ / "lib.db").string() + "' \"" + escape(text) + "\"";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    static std::string escape(const std::string& s) {
        std::string out;
        for (char c : s) {
            // The SQL stands between double quotes in the shell command, so a quote or backslash
            // in it needs a backslash to reach sqlite3 unchanged.
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
        return out;
    }
    // Reads the listed columns (names separated by '|') as numbers.
    int32_t read(const char* table, const std::string& columns, std::vector<double>& values) {
        std::string list = columns;
        for (char& c : list)
            if (c == '|') c = '\0';
        // The list ends with an extra NUL after the last name's own: "ID|N" becomes ID, NUL, N,
        // NUL, NUL.
        list.push_back('\0');
        list.push_back('\0');
        values.assign(16, 0.0);
        int32_t capacity = 16, got = 0, needed = 0, spare = 0, status = 0;
        ODBCGETD(link_, values.data(), capacity, table, list.c_str(), got, needed, spare, "", "", status, message_,
                 sizeof message_);
        // Cuts the 16 prepared zeros down to the rows the call reports, so size checks see rows
        // and not capacity.
        values.resize(static_cast<size_t>(got));
        return status;
    }
    fs::path dir_;
    int32_t link_ = 0;
    char message_[800] = {};
};

TEST_F(OdbcLibrary, ReadsInKeyOrderThroughQuotedNamesAndRefusesNull) {
    std::vector<double> values;
    EXPECT_EQ(read("t", "ID", values), 0) << message_;
    EXPECT_EQ(values, (std::vector<double>{1, 2, 3}));
    EXPECT_EQ(read("T", "we\"ird", values), 1);
    EXPECT_STREQ(message_, "NULL value in column we\"ird, row 2 of table T.");
    EXPECT_EQ(read("T", "N", values), 1);
    EXPECT_STREQ(message_, "Value 'a' is not a number in column N, row 1 of table T.");
    // The text is refused as a table name, and the next read still finds three rows, so its DELETE
    // part did not run.
    EXPECT_EQ(read("T; DELETE FROM T", "ID", values), 1);
    EXPECT_EQ(read("T", "ID", values), 0);
    EXPECT_EQ(values.size(), 3u);
}

TEST_F(OdbcLibrary, OneWriteIsOneTransactionAndNeedsAKey) {
    // The literal's implicit NUL follows the written one, which gives the two that close the name
    // list.
    const char columns[] = "we\"ird\0";
    // Only 20 breaks the CHECK; 7 and 8 would pass, so a 7 read back after the refusal would mean
    // half a write was kept.
    double good[] = {4, 5, 6}, bad[] = {7, 20, 8};
    int32_t count = 3, work = 0, written = 0, fill = 0, status = 0;
    ODBCPUTD(link_, good, count, "T", columns, work, written, "", "", fill, status, message_, sizeof message_);
    EXPECT_EQ(status, 0) << message_;
    EXPECT_EQ(written, 3);
    std::vector<double> values;
    EXPECT_EQ(read("T", "we\"ird", values), 0);
    EXPECT_EQ(values, (std::vector<double>{4, 5, 6}));
    // The check refuses row 2: row 1 of that write is not kept either.
    ODBCPUTD(link_, bad, count, "T", columns, work, written, "", "", fill, status, message_, sizeof message_);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(read("T", "we\"ird", values), 0);
    EXPECT_EQ(values, (std::vector<double>{4, 5, 6}));
    const char x[] = "X\0";
    count = 1;
    ODBCPUTD(link_, good, count, "NOKEY", x, work, written, "", "", fill, status, message_, sizeof message_);
    EXPECT_EQ(status, 1);
    EXPECT_STREQ(message_, "Table NOKEY has no primary key to order its rows by.");
}

TEST_F(OdbcLibrary, AShortTableTakesFewerRowsAndFillEmptiesTheRest) {
    const char columns[] = "N\0";
    const char names[] = "p   q   r   s   ";
    // Four names of width 4 meet a table of three rows: the call succeeds and reports 3 written,
    // leaving the fourth name out.
    int32_t count = 4, width = 4, work = 0, written = 0, fill = 0, status = 0;
    ODBCPUTS(link_, names, count, width, "T", columns, work, written, "", "", fill, status, message_,
             sizeof message_);
    EXPECT_EQ(status, 0) << message_;
    EXPECT_EQ(written, 3);
    const char wcol[] = "we\"ird\0";
    double one[] = {9};
    count = 1;
    fill = 1;
    ODBCPUTD(link_, one, count, "T", wcol, work, written, "", "", fill, status, message_, sizeof message_);
    EXPECT_EQ(written, 1);
    std::vector<double> values;
    EXPECT_EQ(read("T", "we\"ird", values), 1);
    EXPECT_STREQ(message_, "NULL value in column we\"ird, row 2 of table T.");
}

}  // namespace
