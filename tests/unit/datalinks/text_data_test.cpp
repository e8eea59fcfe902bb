// Text data files, the value stores, text output, table displays and the
// output operations after a solve, on models compiled from their text.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/compiler/value_stores.h"
#include "engine/datalinks/run_output_ops.h"
#include "engine/datalinks/text_input.h"
#include "engine/datalinks/text_output.h"
#include "engine/executor/solution_fetchers.h"
#include "engine/executor/table_display.h"
#include "engine/reports/object_elements.h"
#include "tests/unit/compiler/section_test_support.h"

namespace {

namespace fs = std::filesystem;

// Compiles small models from text and checks what the engine's reader, value stores, table display
// and output operations do with them and with data files. Every test runs inside its own temporary
// folder, made the current one, so relative names in models and in the file helpers mean the same
// place. read_values wraps one reader call in the blocks it needs and returns plain vectors.
// Engine state lasts from call to call within a test, and several tests depend on that, for
// example to continue in a half-read file or to meet a value already fixed by DATA.
class TextData : public SectionEngine {
protected:
    void SetUp() override {
        SectionEngine::SetUp();
        // Process id and test name together keep parallel runs and different tests in separate
        // folders.
        dir_ = fs::temp_directory_path() / ("praxo_text_" + std::to_string(::getpid()) + "_" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(dir_);
        old_cwd_ = fs::current_path();
        fs::current_path(dir_);
    }
    void TearDown() override {
        SectionEngine::TearDown();
        // The process leaves the folder before deleting it, so the next test does not start in a
        // current folder that no longer exists.
        fs::current_path(old_cwd_);
        fs::remove_all(dir_);
    }
    // The temporary stream is closed at the end of the statement, so the text is in the file
    // before the reader opens it.
    static void write_file(const std::string& name, const std::string& text) { std::ofstream(name) << text; }
    static std::string read_file(const std::string& name) {
        std::ifstream in(name);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Reads the file with one column per kind; numbers and names read.
    struct Read {
        int32_t status = 0;
        std::vector<double> numbers;
        std::vector<std::string> names;
    };
    // Each entry of kinds is one column, and fields go to the columns in turn. expected is the
    // number of values wanted; tests that fix no count pass INTBIG. terminator and limit matter
    // for the terminated and line-limited modes.
    Read read_values(const std::string& file, std::vector<int32_t> kinds, int32_t expected, int32_t mode = 0,
                     const char* terminator = " ", int32_t limit = 0) {
        BLOCK_HANDLE kh = 0, oh = 0, nums = 0, names = 0;
        int32_t n = static_cast<int32_t>(kinds.size()), s = 0;
        SETBLK(BLKINT, n, work(), st(), kh, s);
        // n is loaded again so that the second block does not depend on what the first call left
        // in it.
        n = static_cast<int32_t>(kinds.size());
        SETBLK(BLKINT, n, work(), st(), oh, s);
        for (size_t i = 0; i < kinds.size(); ++i) PUT_INT_ELEMENT(block_addr(work(), st(), kh), int32_t(i + 1), kinds[i]);
        Read r;
        int32_t nn = 0, nm = 0, skip = 0;
        READ_DATA_VALUES(work(), st(), 143, file.c_str(), static_cast<int32_t>(kinds.size()), expected, oh, kh, mode,
                         terminator, limit, nums, names, nn, nm, skip, r.status);
        for (int32_t i = 1; i <= nn; ++i) r.numbers.push_back(real(nums, i));
        for (int32_t i = 1; i <= nm; ++i) {
            char buf[NAMELEN];
            int32_t len = 0;
            GET_PACKED_NAME(block_addr(work(), st(), names), i, NAMELEN, buf, len);
            // The name is built from the returned length, not from a terminator in buf.
            r.names.emplace_back(buf, static_cast<size_t>(len));
        }
        // nums and names went in as 0 and come back as blocks from the reader, so they are
        // released here with the two input blocks.
        for (BLOCK_HANDLE* h : {&kh, &oh, &nums, &names}) RLSBLK(st(), *h);
        return r;
    }

private:
    fs::path dir_, old_cwd_;
};

// ---- the reader ----

TEST_F(TextData, FieldsByColumnKind) {
    // The comment runs from the exclamation mark across the line end to the semicolon, so 'running
    // on' yields no member. Names come back in upper case with the inner blank turned into an
    // underscore.
    write_file("d.txt", "'New York', 1.5 ! a comment\n running on; \"Bo ston\",-2\n");
    ASSERT_TRUE(compile("SETS: S; ENDSETS"));
    const Read r = read_values("d.txt", {DATA_COLUMN_MEMBER, DATA_COLUMN_NUMBER}, INTBIG);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.names, (std::vector<std::string>{"NEW_YORK", "BO_STON"}));
    EXPECT_EQ(r.numbers, (std::vector<double>{1.5, -2}));
}

TEST_F(TextData, ReaderStatuses) {
    ASSERT_TRUE(compile("SETS: S; ENDSETS"));
    struct Case {
        const char* text;
        int32_t expected;
        int32_t status;
    };
    const Case cases[] = {
        {"1 2 3\n", 3, 0},
        {"1 2\n", 3, DATA_COUNT},        // too few
        {"1 2 3\n4 5\n", 3, DATA_TOO_MANY},  // more lines after the expected count
        {"1 2 3\n\n\n", 3, 0},           // only empty lines after it
        {"1,,2\n", 3, DATA_INVALID},     // two commas after a number
        {"1 x 3\n", 3, DATA_INVALID},
    };
    for (const Case& c : cases) {
        write_file("s.txt", c.text);
        EXPECT_EQ(read_values("s.txt", {DATA_COLUMN_NUMBER}, c.expected).status, c.status) << c.text;
        // Reads on one file can continue where the last one stopped, so the file is closed before
        // the next case rewrites s.txt under the same name.
        CLOSE_INCLUDE_LEVELS(st(), 0);
    }
    EXPECT_EQ(read_values("none.txt", {DATA_COLUMN_NUMBER}, 1).status, DATA_CANNOT_OPEN);
}

TEST_F(TextData, LongLinesAreReadWhole) {
    // A number straddles every fixed-size piece a line could be cut into.
    std::string line;
    std::vector<double> want;
    for (int32_t i = 0; i < 400; ++i) {
        // Each entry is seven digits and a blank, which makes a line of 3200 characters. A number
        // cut in two would come back as two values and break the comparison.
        line += std::to_string(1000000 + i) + " ";
        want.push_back(1000000 + i);
    }
    write_file("long.txt", line + "\n");
    ASSERT_TRUE(compile("SETS: S; ENDSETS"));
    const Read r = read_values("long.txt", {DATA_COLUMN_NUMBER}, INTBIG);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.numbers, want);
}

TEST_F(TextData, TerminatedReadsGoOnAfterTheTerminator) {
    write_file("rm.txt", "A B end end C D\n");
    ASSERT_TRUE(compile("SETS: S; ENDSETS"));
    // The lower-case 'end' in the file matches the terminator END, so the first list stops after
    // B.
    const Read first = read_values("rm.txt", {DATA_COLUMN_MEMBER}, INTBIG, DATA_READ_TERMINATED, "END", -1);
    EXPECT_EQ(first.names, (std::vector<std::string>{"A", "B"}));
    // The repeated 'end' gives no empty list, and the end of the file closes the second list
    // without a terminator.
    const Read second = read_values("rm.txt", {DATA_COLUMN_MEMBER}, INTBIG, DATA_READ_TERMINATED, "END", -1);
    EXPECT_EQ(second.names, (std::vector<std::string>{"C", "D"}));
}

TEST_F(TextData, LineLimitCountsEmptyLines) {
    write_file("l.txt", "1 2\n\n3\n4\n");
    ASSERT_TRUE(compile("SETS: S; ENDSETS"));
    // The three lines are '1 2', the empty one and '3'. If the empty line did not count, 4 would
    // be read here too.
    EXPECT_EQ(read_values("l.txt", {DATA_COLUMN_NUMBER}, INTBIG, DATA_READ_LINES, " ", 3).numbers,
              (std::vector<double>{1, 2, 3}));
    // The next statement on the file starts on the next line.
    EXPECT_EQ(read_values("l.txt", {DATA_COLUMN_NUMBER}, INTBIG, DATA_READ_LINES, " ", 1).numbers,
              (std::vector<double>{4}));
}

// ---- DATA and CALC statements ----

TEST_F(TextData, DataStatementReadsSetAndAttribute) {
    write_file("cities.txt", "'New York' 7\nBoston 8\n");
    // The two columns alternate between the set and its attribute, so the first line gives member
    // NEW_YORK with P = 7. C has no members beforehand and gets its size from the file.
    ASSERT_TRUE(compile("SETS: C: P; ENDSETS DATA: C, P = @TEXT('cities.txt'); ENDDATA")) << output();
    EXPECT_EQ(card("C"), 2);
    EXPECT_EQ(members("C"), (std::vector<std::string>{"NEW_YORK", "BOSTON"}));
    EXPECT_EQ(values("P", 2), (std::vector<double>{7, 8}));
}

TEST_F(TextData, CalcInputNumbersAnEmptySet) {
    write_file("five.txt", "5 6 7 8 9\n");
    // S has no members, so the five numbers decide its size and the members are named 1 to 5.
    ASSERT_TRUE(compile("SETS: S: V; ENDSETS CALC: V = @TEXT('five.txt'); ENDCALC")) << output();
    EXPECT_EQ(members("S"), (std::vector<std::string>{"1", "2", "3", "4", "5"}));
    EXPECT_EQ(values("V", 5), (std::vector<double>{5, 6, 7, 8, 9}));
}

TEST_F(TextData, CalcInputRefusesMixedLists) {
    // Three numbers would exactly fill either list, 1 + 2 for X and V or 2 + 1 for V and W, so a
    // wrong count cannot be the reason for the refusal.
    write_file("v.txt", "1 2 3\n");
    // A scalar with an attribute (message 16), and attributes of two sets:
    // one member count cannot serve both.
    for (const char* calc : {"X, V = @TEXT('v.txt');", "V, W = @TEXT('v.txt');"}) {
        const std::string text =
            std::string("SETS: S /1..2/: V; T /1..1/: W; ENDSETS CALC: X = 0; ") + calc + " ENDCALC";
        EXPECT_FALSE(compile(text)) << calc;
        EXPECT_EQ(error_code(), 16) << calc;
    }
}

// ---- value stores ----

TEST_F(TextData, SetMembersAreStoredOnceAndChecked) {
    ASSERT_TRUE(compile("SETS: A; B /b1 b2/; AB(A, B); ENDSETS"));
    BLOCK_HANDLE names = 0;
    // A packed name takes NAMEWRDS elements, so the block is sized for four names.
    int32_t n = 4 * st().NAMEWRDS, s = 0;
    SETBLK(BLKNAME8, n, work(), st(), names, s);
    const char* list[] = {"X", "Y", "X", "Z"};
    for (int32_t i = 0; i < 4; ++i) PUT_PACKED_NAME(nullptr, block_addr(work(), st(), names), i + 1, list[i], 1);
    // X stands at positions 1 and 3; the call refuses the list and leaves the repeated name in
    // ERRTXT2.
    STORE_SET_MEMBERS(work(), st(), set_number("A"), names, 1, 4, s);
    EXPECT_EQ(s, MEMBERS_DUPLICATE);
    EXPECT_EQ(std::string(st().ERRTXT2, 1), "X");
    // X and Y differ, so the only ground for refusal is that B already has b1 and b2.
    STORE_SET_MEMBERS(work(), st(), set_number("B"), names, 1, 2, s);
    EXPECT_EQ(s, MEMBERS_ALREADY_DEFINED);
    // Each member of AB is a pair, and three names do not make a whole number of pairs.
    STORE_SET_MEMBERS(work(), st(), set_number("AB"), names, 1, 3, s);
    EXPECT_EQ(s, MEMBERS_NOT_WHOLE);
    RLSBLK(st(), names);
}

TEST_F(TextData, DataModeRefusesASecondValue) {
    ASSERT_TRUE(compile("SETS: S /1..3/: V; ENDSETS DATA: V = 1 2 3; ENDDATA"));
    auto [kind, a] = lookup("V");
    const double one[] = {9, 9, 9};
    int32_t s = 0;
    // DATA has already fixed V, so a second DATA value is refused and ERRIA2 points to the first
    // variable concerned.
    SET_VAR_VALUES(work(), st(), a, 0, one, STORE_MODE_DATA, s);
    EXPECT_EQ(s, 1);
    EXPECT_EQ(st().ERRIA2, attr_var("V", 1));
    // INIT leaves values fixed by DATA as they are, while the CALC store after it overwrites them.
    SET_VAR_VALUES(work(), st(), a, 0, one, STORE_MODE_INIT, s);
    EXPECT_EQ(values("V", 3), (std::vector<double>{1, 2, 3}));
    SET_VAR_VALUES(work(), st(), a, 0, one, STORE_MODE_CALC, s);
    EXPECT_EQ(values("V", 3), (std::vector<double>{9, 9, 9}));
}

TEST_F(TextData, TableRecordsRespectDataAlreadyGiven) {
    ASSERT_TRUE(compile("SETS: S /a b/: V; ENDSETS DATA: V = 1 2; ENDDATA"));
    auto [kind, a] = lookup("V");
    BLOCK_HANDLE target = 0, stride = 0, kinds = 0, objects = 0, names = 0, vals = 0;
    // Each block has one element, enough for a statement with a single input item.
    for (BLOCK_HANDLE* h : {&target, &stride, &kinds, &objects}) {
        int32_t n = 1, s = 0;
        SETBLK(BLKINT, n, work(), st(), *h, s);
    }
    int32_t n = st().NAMEWRDS, s = 0;
    SETBLK(BLKNAME8, n, work(), st(), names, s);
    n = 1;
    SETBLK(BLKREAL8, n, work(), st(), vals, s);
    PUT_DBL_ELEMENT(block_addr(work(), st(), vals), 1, 9.0);
    // Describes that single item. The test uses kind 3 with a variable of V and kind 4 with the
    // set S; the stride stays 1.
    auto set_item = [&](int32_t k, int32_t t, int32_t o) {
        PUT_INT_ELEMENT(block_addr(work(), st(), kinds), 1, k);
        PUT_INT_ELEMENT(block_addr(work(), st(), target), 1, t);
        PUT_INT_ELEMENT(block_addr(work(), st(), stride), 1, 1);
        PUT_INT_ELEMENT(block_addr(work(), st(), objects), 1, o);
    };
    // A second DATA value for a fixed variable (message 214) ...
    set_item(3, attr_var("V", 1), a);
    STORE_INPUT_ITEMS(work(), st(), target, stride, kinds, objects, names, vals, 1, 1, STORE_MODE_DATA, s);
    EXPECT_EQ(s, ITEMS_ALREADY_FIXED);
    EXPECT_EQ(st().ERRIA2, attr_var("V", 1));
    // The 9 in vals was not stored: the refused record leaves the old value 1 in place.
    EXPECT_EQ(values("V", 1), (std::vector<double>{1}));
    // ... and new records for a set that has members (message 154).
    set_item(4, set_number("S"), set_number("S"));
    STORE_INPUT_ITEMS(work(), st(), target, stride, kinds, objects, names, vals, 1, 1, STORE_MODE_DATA, s);
    EXPECT_EQ(s, ITEMS_SET_DEFINED);
    // The refused record must not have added a member either.
    EXPECT_EQ(card("S"), 2);
    for (BLOCK_HANDLE* h : {&target, &stride, &kinds, &objects, &names, &vals}) RLSBLK(st(), *h);
}

TEST_F(TextData, TransposeTurnsRowsIntoColumns) {
    ASSERT_TRUE(compile("SETS: S; ENDSETS"));
    BLOCK_HANDLE h = 0;
    int32_t n = 6, s = 0;
    SETBLK(BLKREAL8, n, work(), st(), h, s);
    for (int32_t i = 1; i <= 6; ++i) PUT_DBL_ELEMENT(block_addr(work(), st(), h), i, i);
    // As 2 rows of 3 the block holds 1 2 3 and 4 5 6; turned, it lists the columns one after
    // another: 1 4, 2 5, 3 6.
    TRANSPOSE_VALUES(work(), st(), h, 2, 3, s);
    std::vector<double> got;
    for (int32_t i = 1; i <= 6; ++i) got.push_back(real(h, i));
    EXPECT_EQ(got, (std::vector<double>{1, 4, 2, 5, 3, 6}));
    const BLOCK_HANDLE before = h;
    // A single row has the same element order when turned, so the block and its handle are
    // expected to stay the same.
    TRANSPOSE_VALUES(work(), st(), h, 1, 6, s);
    EXPECT_EQ(h, before);
    RLSBLK(st(), h);
}

// ---- table display ----

TEST_F(TextData, PrimitiveSetTable) {
    ASSERT_TRUE(compile("SETS: S /one two/; ENDSETS"));
    int32_t order[] = {1}, lines = 0, s = 0;
    // Drops what compiling printed, so that the comparison below sees the table alone.
    out().clear();
    TABLE_DISPLAY(work(), st(), set_number("S"), 0, order, 0, st().OUTUNIT, lines, s);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(lines, 2);
    // A set shown without attributes marks each member with an X, one line per member, and no line
    // break follows the last.
    EXPECT_EQ(output(), "   ONE X\n   TWO X");
}

TEST_F(TextData, TableLimits) {
    ASSERT_TRUE(compile("SETS: A /a1 a2/; B /b1 b2/; AB(A, B): W; ENDSETS DATA: W = 1 2 3 4; ENDDATA"));
    const int32_t ab = set_number("AB");
    // The array has one place more than the table's limit, for the case below that goes past it;
    // places after the first two are 0.
    int32_t order[TABLE_MAX_DIMENSIONS + 1] = {1, 2}, lines = 0, s = 0;
    st().LINLEN = 10;
    TABLE_DISPLAY(work(), st(), ab, 1, order, 1, st().OUTUNIT, lines, s);
    EXPECT_EQ(s, TABLE_TOO_WIDE);
    // With a wide line again, the next refusal cannot come from the width.
    st().LINLEN = 85;
    // A set of 49 index positions: the table's own limit.
    const int32_t end = int_entry(st().SETIXBEGH, ab + 1);
    // A set's index positions run from its own entry to the next set's entry, so moving the next
    // entry to 49 past AB's makes AB look 49-dimensional without declaring such a set.
    PUT_INT_ELEMENT(block_addr(work(), st(), st().SETIXBEGH), ab + 1, int_entry(st().SETIXBEGH, ab) + 49);
    TABLE_DISPLAY(work(), st(), ab, 1, order, 1, st().OUTUNIT, lines, s);
    // Put back straight after the call, because the changed entry is also where the next set's
    // positions begin.
    PUT_INT_ELEMENT(block_addr(work(), st(), st().SETIXBEGH), ab + 1, end);
    EXPECT_EQ(s, TABLE_TOO_MANY_DIMENSIONS);
    // ERRIA1 carries the limit, 48, and not the 49 that was asked for.
    EXPECT_EQ(st().ERRIA1, 48);
}

// ---- output operations after a solve ----

int g_progress_posts = 0;
// Replaces the host's KSBPOST during the progress test; it ignores its arguments and only counts
// the calls.
int count_post(PRXTYPE*, const int32_t*, const char*) { return ++g_progress_posts; }

TEST_F(TextData, ProgressOnlyWithOutputStatements) {
    // The host table is changed for this test, so the old function is kept and put back at the
    // end.
    const auto saved = host().KSBPOST;
    host().KSBPOST = count_post;
    ASSERT_TRUE(compile("SETS: S /1..2/: V; ENDSETS DATA: V = 1 2; ENDDATA"));
    out().clear();
    int32_t s = -1;
    g_progress_posts = 0;
    RUN_OUTPUT_OPS(work(), st(), s);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(output(), "");
    EXPECT_EQ(g_progress_posts, 0);
    ASSERT_TRUE(compile("DATA: @TEXT('p.txt') = @WRITE('x'); ENDDATA"));
    // Reset after compiling, so that only posts made by the output run are counted.
    g_progress_posts = 0;
    RUN_OUTPUT_OPS(work(), st(), s);
    EXPECT_EQ(s, 0);
    EXPECT_EQ(g_progress_posts, 1);
    host().KSBPOST = saved;
}

TEST_F(TextData, WritingAndAppendingOnOneFile) {
    // The first statement starts the file, and the second opens the same name with 'a' and so
    // keeps the 'a 2' line. -X shows that @WRITE takes an expression, not just a name.
    ASSERT_TRUE(compile("DATA: X = 2; @TEXT('o.txt') = @WRITE('a ', X, @NEWLINE(1));"
                        " @TEXT('o.txt', 'a') = @WRITE('b ', -X, @NEWLINE(1)); ENDDATA"))
        << output();
    int32_t s = -1;
    RUN_OUTPUT_OPS(work(), st(), s);
    EXPECT_EQ(s, 0) << output();
    EXPECT_EQ(read_file("o.txt"), "a 2\nb -2\n");
    EXPECT_EQ(st().INCCUR, 0);  // the file was closed at the end of the run
}

TEST_F(TextData, AFailingOperationStopsTheRun) {
    ASSERT_TRUE(compile("DATA: @TEXT('first.txt') = @WRITE('one', @NEWLINE(1));"
                        " @TEXT('/no/such/dir/x.txt') = @WRITE('two');"
                        " @TEXT('late.txt') = @WRITE('three'); ENDDATA"))
        << output();
    // s starts at 0, so the 16 has to come from the failing run.
    int32_t s = 0;
    RUN_OUTPUT_OPS(work(), st(), s);
    EXPECT_EQ(s, 16);
    EXPECT_NE(output().find("Error Code:   48"), std::string::npos);
    EXPECT_NE(output().find("Error Code:  134"), std::string::npos);
    // Output written before the failure is kept, while the third statement is not reached and
    // late.txt is not even created.
    EXPECT_EQ(read_file("first.txt"), "one\n");
    EXPECT_FALSE(fs::exists("late.txt"));
}

TEST_F(TextData, OutputValueKinds) {
    // The index is the solution status and the entry the expected kind: status 1 gives 0 and
    // status 4 gives 2. Codes 0, 2, 7 and 12 share kind 3.
    const int32_t want[] = {3, 0, 3, 1, 2, 4, 5, 3, 6, 7, 8, 9, 3};
    for (int32_t code = 0; code <= 12; ++code) {
        st().SOLUTION_STATUS = code;
        int32_t n = -1;
        OUTPUT_VALUE_KIND(st(), n);
        EXPECT_EQ(n, want[code]) << code;
    }
}

TEST_F(TextData, RowElementsOfAnUnknownName) {
    ASSERT_TRUE(compile("SETS: S; ENDSETS"));
    BLOCK_HANDLE rows = 0, values = 0, duals = 0, down = 0, up = 0;
    int32_t count = -1, capacity = 0, s = 0;
    // The name number is one past the last row name. The call changes count from -1 to 0 and
    // leaves rows at 0, so there is no rows block to release.
    COLLECT_ATTR_ELEMENTS(work(), st(), st().NROWNAMES + 1, rows, values, duals, down, up, count, capacity, s);
    EXPECT_EQ(s, ELEMENTS_BAD_NAME);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(rows, 0);
}

TEST_F(TextData, LineBreaksAndBlanks) {
    EXPECT_EQ(FIRST_NONBLANK_POS("  ab", 4), 3);
    // Positions count from 1, and an all-blank text gives its length plus one: 3 blanks give 4.
    EXPECT_EQ(FIRST_NONBLANK_POS("   ", 3), 4);
    ASSERT_TRUE(compile("SETS: S; ENDSETS"));
    BLOCK_HANDLE h = 0;
    int32_t n = 5, s = 0;
    SETBLK(BLKCHAR, n, work(), st(), h, s);
    std::memcpy(block_addr(work(), st(), h), "ab\ncd", 5);
    EXPECT_EQ(FIND_LINE_BREAK(work(), st(), h, 1, 5), 3);
    // Without a break the result is one past the end of the range: 4 to 5 gives 6, and the empty
    // range 5 to 4 gives 5.
    EXPECT_EQ(FIND_LINE_BREAK(work(), st(), h, 4, 5), 6);
    EXPECT_EQ(FIND_LINE_BREAK(work(), st(), h, 5, 4), 5);
    RLSBLK(st(), h);
}

}  // namespace
