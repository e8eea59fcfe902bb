// The R link: the reorderings between the engine's order and R's, the
// bridge binding with missing library and entries, @RCMD over a bridge
// without its query entry, and the real bridge's process (where Rscript is).
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "engine/datalinks/r_bridge.h"
#include "engine/datalinks/r_link.h"
#include "platform/rbridge/praxr1.h"
#include "tests/unit/compiler/section_test_support.h"
#include "tests/unit/session/command_test_support.h"

namespace {

// Exercises the R link at three levels: block reorderings between engine order and R order, the
// binding functions on a partial test bridge, and the RPraxo calls on a live R process. The block
// helpers return handles that the caller has to release, and reals_of copies values out for
// comparison. Tests of the delete call read a counter exported by the test bridge and compare
// differences, since the count can carry over between tests in one process. Tests that need a live
// R skip themselves when Rscript is not found.
class RLink : public SectionEngine {
protected:
    BLOCK_HANDLE ints_block(const std::vector<int32_t>& v) {
        BLOCK_HANDLE h = 0;
        int32_t n = static_cast<int32_t>(v.size()), s = 0;
        SETBLK(BLKINT, n, work(), st(), h, s);
        // Engine element positions start at 1, so vector index 0 goes to position 1.
        for (size_t i = 0; i < v.size(); ++i) PUT_INT_ELEMENT(block_addr(work(), st(), h), int32_t(i + 1), v[i]);
        return h;
    }
    BLOCK_HANDLE reals_block(const std::vector<double>& v) {
        BLOCK_HANDLE h = 0;
        int32_t n = static_cast<int32_t>(v.size()), s = 0;
        SETBLK(BLKREAL8, n, work(), st(), h, s);
        for (size_t i = 0; i < v.size(); ++i) PUT_DBL_ELEMENT(block_addr(work(), st(), h), int32_t(i + 1), v[i]);
        return h;
    }
    std::vector<double> reals_of(BLOCK_HANDLE h, size_t n) {
        std::vector<double> v(n);
        for (size_t i = 0; i < n; ++i) v[i] = real(h, int32_t(i + 1));
        return v;
    }
};

bool has_rscript() { return std::system("command -v Rscript > /dev/null 2>&1") == 0; }

TEST_F(RLink, ReorderingsPutEngineOrderIntoROrderAndBack) {
    struct Case {
        std::vector<int32_t> extents;
        std::vector<double> r_order;  // of the values 1, 2, ... in engine order
    };
    // Engine order moves the last index fastest, R order the first. With extents 2 and 3 the
    // engine's 1 to 6 form the rows 1 2 3 and 4 5 6; reading down the columns gives 1, 4, 2, 5, 3,
    // 6. With a single row both orders agree.
    const Case cases[] = {
        {{2, 3}, {1, 4, 2, 5, 3, 6}},
        {{3, 2}, {1, 3, 5, 2, 4, 6}},
        {{2, 2, 2}, {1, 5, 3, 7, 2, 6, 4, 8}},
        {{1, 4}, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        std::vector<double> engine(c.r_order.size());
        std::iota(engine.begin(), engine.end(), 1.0);
        const int32_t d = static_cast<int32_t>(c.extents.size());
        BLOCK_HANDLE ext = ints_block(c.extents), values = reals_block(engine), r = 0, back = 0;
        ASSERT_EQ(COLMAJORORDER(work(), st(), d, ext, values, r), 0);
        EXPECT_EQ(reals_of(r, engine.size()), c.r_order);
        // Feeding the result back through the inverse call has to restore 1, 2, 3, ... and so
        // checks both directions against each other.
        ASSERT_EQ(ROWMAJORORDER(work(), st(), d, ext, r, back), 0);
        EXPECT_EQ(reals_of(back, engine.size()), engine);
        // r and back started at 0 and were filled in by the reorderings, so they are released
        // along with the two input blocks.
        for (BLOCK_HANDLE* h : {&ext, &values, &r, &back}) RLSBLK(st(), *h);
    }
}

TEST(RBridgeBinding, MissingLibraryAndEntries) {
    // The start value 7 shows that the zeros expected after the failed start were written by the
    // call.
    intptr_t module = 7, conn = 7;
    EXPECT_EQ(LOAD_R_LINK_DLL_FROM("/nonexistent-folder/"), 0);
    EXPECT_EQ(R_LINK_INIT_MODULE(0, module, conn), R_BRIDGE_MISSING);
    EXPECT_EQ(module, 0);
    EXPECT_EQ(conn, 0);

    const intptr_t lib = LOAD_R_LINK_DLL_FROM(PRAXO_TEST_BRIDGE_DIR);
    ASSERT_NE(lib, 0);
    ASSERT_EQ(R_LINK_INIT_MODULE(lib, module, conn), 0);
    EXPECT_EQ(module, lib);
    // 42 is the connection number the test bridge's RPraxoInit hands out.
    EXPECT_EQ(conn, 42);
    // A missing query entry has its own status, while the other missing entries below give
    // R_BRIDGE_MISSING.
    EXPECT_EQ(R_LINK_QUERY(module, conn, "x <- 1"), R_QUERY_ENTRY_MISSING);
    // length starts at 780, and na below at 5.0, so the zeros checked later show that a call
    // without its entry still clears these outputs.
    int32_t d = -1, n = 0, length = 780;
    EXPECT_EQ(R_LINK_GET_DIMENSIONS(module, conn, "x", d, nullptr, n), R_BRIDGE_MISSING);
    char text[8];
    EXPECT_EQ(R_LINK_LAST_ERROR(module, conn, length, text), R_BRIDGE_MISSING);
    EXPECT_EQ(length, 0);
    double na = 5.0;
    EXPECT_EQ(R_LINK_GET_NA(module, conn, na), R_BRIDGE_MISSING);
    EXPECT_EQ(na, 0.0);
    // The counter is looked up by name in the loaded library, so the test sees the same variable
    // that RPraxoDelete raises.
    auto* deletes = static_cast<int*>(::dlsym(reinterpret_cast<void*>(lib), "praxr1_test_deletes"));
    ASSERT_NE(deletes, nullptr);
    const int before = *deletes;
    R_LINK_DELETE(module, conn);
    EXPECT_EQ(*deletes, before + 1);
    R_LINK_DELETE(0, 0);  // no library: nothing is called
    EXPECT_EQ(*deletes, before + 1);
}

TEST_F(RLink, CommandWithoutQueryEntryFailsWithoutRText) {
    const intptr_t lib = LOAD_R_LINK_DLL_FROM(PRAXO_TEST_BRIDGE_DIR);
    ASSERT_NE(lib, 0);
    // Puts the test bridge's connection into the engine state, so that @RCMD finds R already
    // started and fails only at the query.
    ASSERT_EQ(R_LINK_INIT_MODULE(lib, st().RLINKLIB, st().RLINK), 0);
    EXPECT_FALSE(compile("MODEL:\nCALC:\n @RCMD('x <- 1');\nENDCALC\nEND\n"));
    EXPECT_EQ(error_code(), 380);
    EXPECT_EQ(output().find("R Error Message"), std::string::npos);
    // Connection 42 has no R process behind it; both fields are cleared by hand before the fixture
    // is torn down.
    st().RLINK = 0;
    st().RLINKLIB = 0;
}

class RLinkCommandLoop : public EngineFixture {};

TEST_F(RLinkCommandLoop, TheEndOfTheLoopDeletesTheConnectionOnce) {
    const intptr_t lib = LOAD_R_LINK_DLL_FROM(PRAXO_TEST_BRIDGE_DIR);
    ASSERT_NE(lib, 0);
    ASSERT_EQ(R_LINK_INIT_MODULE(lib, st().RLINKLIB, st().RLINK), 0);
    auto* deletes = static_cast<int*>(::dlsym(reinterpret_cast<void*>(lib), "praxr1_test_deletes"));
    ASSERT_NE(deletes, nullptr);
    const int before = *deletes;
    run({"QUIT"});
    EXPECT_EQ(*deletes, before + 1);
    EXPECT_EQ(st().RLINK, 0);
    EXPECT_EQ(st().RLINKLIB, lib);  // the library stays loaded
    // RLINK is already 0 here, so a second loop end has no connection to delete and the count
    // stays put.
    run({"QUIT"});
    EXPECT_EQ(*deletes, before + 1);
}

TEST(RBridgeProcess, RoundTripErrorsAndEnd) {
    if (!has_rscript()) GTEST_SKIP() << "Rscript is not installed";
    intptr_t conn = 0;
    ASSERT_EQ(RPraxoInit(&conn), 0);
    ASSERT_NE(conn, 0);
    const int dims[] = {2, 3};
    // The values are in R order, so m has the rows 1 2 3 and 4 5 6, and m[2, 3] is the 6 that s
    // returns below.
    const double values[] = {1, 4, 2, 5, 3, 6};
    EXPECT_EQ(RPraxoPutNumericObject(conn, "m", 2, dims, 6, values), 0);
    EXPECT_EQ(RPraxoQuery(conn, "s <- m[2, 3] + 0L; i <- 1:3; t <- c('a', 'bc'); print('kept off the channel')"), 0);
    int d = -1, length = 0;
    // With a null extents pointer the call still gives the number of dimensions and the length, so
    // a caller can size its buffer first.
    EXPECT_EQ(RPraxoGetObjectDimensions(conn, "m", &d, nullptr, &length), 0);
    EXPECT_EQ(d, 2);
    EXPECT_EQ(length, 6);
    int count = 3;
    double got[3] = {0, 0, 0};
    EXPECT_EQ(RPraxoGetNumericObject(conn, "i", &count, got), 0);  // integers count as numbers
    EXPECT_EQ(count, 3);
    EXPECT_EQ(got[2], 3.0);
    count = 1;
    EXPECT_EQ(RPraxoGetNumericObject(conn, "s", &count, got), 0);
    EXPECT_EQ(got[0], 6.0);
    EXPECT_EQ(RPraxoGetNumericObject(conn, "t", &count, got), 5);
    // Null buffers ask for sizes only. The 5 characters are 'a' and 'bc' with one terminator each:
    // 2 + 3.
    int nchars = 0;
    count = 0;
    EXPECT_EQ(RPraxoGetTextObject(conn, "t", &count, nullptr, &nchars, nullptr), 0);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(nchars, 5);
    // An R error is a failed call with R's text; the next good call clears it.
    EXPECT_EQ(RPraxoQuery(conn, "stop('bad\\nthing')"), 1);
    char text[64];
    // room goes in as the buffer size and comes back as the text length, here 9; the line break in
    // the R message arrives as a blank.
    int room = sizeof text;
    EXPECT_EQ(RPraxoGetLastErrorMessage(conn, &room, text), 0);
    EXPECT_EQ(std::string(text, static_cast<size_t>(room)), "bad thing");
    // A name crosses as data, never as code.
    EXPECT_EQ(RPraxoPutNumericObject(conn, "x; file.create('praxo-r-oops')", 1, dims, 1, values), 0);
    EXPECT_NE(std::system("test -e praxo-r-oops"), 0);
    double na = 0;
    EXPECT_EQ(RPraxoGetNAReal(conn, &na), 0);
    EXPECT_TRUE(std::isnan(na));
    EXPECT_EQ(RPraxoPutNumericObject(conn, "n", 1, dims, 1, &na), 0);
    // R's NA is itself a NaN, so isnan cannot tell them apart. Only is.na true with is.nan false
    // proves that NA survived the trip out and back.
    EXPECT_EQ(RPraxoQuery(conn, "if (!is.na(n) || is.nan(n)) stop('not NA')"), 0);
    // R quitting by itself: later calls fail, nothing stops this process.
    EXPECT_EQ(RPraxoQuery(conn, "quit(save = 'no')"), 1);
    EXPECT_EQ(RPraxoQuery(conn, "x <- 1"), 1);
    RPraxoDelete(conn);
}

// R killed by an interrupt leaves its temporary folder behind unless the
// connection removes it.
TEST(RBridgeProcess, AnInterruptedRLeavesNoTemporaryFolder) {
    if (!has_rscript()) GTEST_SKIP() << "Rscript is not installed";
    intptr_t conn = 0;
    ASSERT_EQ(RPraxoInit(&conn), 0);
    ASSERT_EQ(RPraxoQuery(conn, "d <- tempdir(); writeLines('x', file.path(d, 'kept'))"), 0);
    int count = 1, offsets[2] = {0, 0}, nchars = 0;
    // The first call gets the size, the second the text into a buffer of that size.
    ASSERT_EQ(RPraxoGetTextObject(conn, "d", &count, nullptr, &nchars, nullptr), 0);
    std::string folder(static_cast<size_t>(nchars), '\0');
    count = 1;
    ASSERT_EQ(RPraxoGetTextObject(conn, "d", &count, offsets, &nchars, folder.data()), 0);
    // nchars includes the terminator, which would otherwise stay inside the string and cut the
    // shell command short.
    folder.resize(std::strlen(folder.c_str()));
    // The folder has to exist now, or its absence at the end would prove nothing.
    ASSERT_EQ(std::system(("test -e '" + folder + "/kept'").c_str()), 0) << folder;
    // The check answers 1 whenever it is asked, so it is installed only after the set-up queries;
    // it then breaks off the long sleep.
    RPraxoSetInterruptCheck(conn, [](void*) { return 1; }, nullptr);
    EXPECT_NE(RPraxoQuery(conn, "Sys.sleep(600)"), 0);
    RPraxoDelete(conn);
    EXPECT_NE(std::system(("test -e '" + folder + "'").c_str()), 0) << folder;
}

}  // namespace
