// The model outline, read as the desktop program's browser reads it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/kernel/block_elements.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/model_outline.h"
#include "engine/reports/object_view.h"
#include "tests/unit/reports/report_fixture.h"

namespace {

// Builds outline entries directly instead of compiling a model. An entry is spread over four
// integer blocks that share an index starting at 1, and its text is the stretch of the common text
// block between the previous entry's end and its own.
class ModelOutline : public ReportFixture {
protected:
    // Opens entry n + 1 as the compiler does in outline mode.
    void open_entry(int32_t kind, int32_t level, int32_t line) {
        PRXTYPE& s = st();
        const int32_t n = s.NOUTLINE + 1;
        // A new entry starts where the previous one ended, so its text is empty until
        // ADDOBJTOOUTLINE extends it; the first starts at 0.
        const int32_t before = n > 1 ? get(s.OUTLENDH, n - 1) : 0;
        // All four blocks have to reach n elements before the new values are put, with the earlier
        // entries kept.
        for (BLOCK_HANDLE* h : {&s.OUTLKINDH, &s.OUTLLEVELH, &s.OUTLLINEH, &s.OUTLENDH}) {
            int32_t count = n, rc = 0;
            SETBLK(BLKINT, count, work(), s, *h, rc);
            ASSERT_EQ(rc, 0);
        }
        put(s.OUTLKINDH, n, kind);
        put(s.OUTLLEVELH, n, level);
        put(s.OUTLLINEH, n, line);
        put(s.OUTLENDH, n, before);
        s.NOUTLINE = n;
        s.OUTLCAP = n;
    }
    int32_t get(BLOCK_HANDLE h, int32_t i) { return get_int(work(), st(), h, i); }
    struct Entry {
        int32_t kind, level, line;
        std::string text;
    };
    Entry entry(int32_t i) {
        Entry e{0, 0, 0, "#"};
        char text[256];
        // The fill and the "#" make it visible when GETOUTLOBJ leaves the text unwritten or
        // without its terminating null.
        std::memset(text, 'x', sizeof text);
        GETOUTLOBJ(work(), &st(), &i, &e.kind, &e.level, &e.line, text, 256);
        e.text = text;
        return e;
    }
};

TEST_F(ModelOutline, EmptyAfterStartAndOutOfRange) {
    EXPECT_EQ(st().OUTLCAPTION, -1);
    EXPECT_EQ(GETOUTLOBJCOUNT(&st()), 0);
    // An index out of range is answered with -1 in the numbers and an empty text, not with a stop.
    const Entry e = entry(1);
    EXPECT_EQ(e.kind, -1);
    EXPECT_EQ(e.level, -1);
    EXPECT_EQ(e.line, -1);
    EXPECT_EQ(e.text, "");
    // Appending with no entry open is an internal stop.
    StopRunGuard guard;
    int32_t status = -1;
    try {
        ADDOBJTOOUTLINE(work(), st(), "X", 1, status);
        ADD_FAILURE() << "no stop";
    } catch (const EngineStop& stop) {
        EXPECT_STREQ(stop.tag, "ADDOBJTOOUTLINE");
    }
}

TEST_F(ModelOutline, NamesBuiltPieceByPieceAndCut) {
    int32_t status = -1;
    open_entry(7, 2, 4);
    // The pieces have 4 + 2 + 1 + 2 + 1 + 1 = 11 characters and are joined without separators.
    for (const char* piece : {"COST", "( ", "I", ", ", "J", ")"}) {
        ADDOBJTOOUTLINE(work(), st(), piece, static_cast<int32_t>(std::strlen(piece)), status);
        ASSERT_EQ(status, 0);
    }
    open_entry(12, 2, 9);
    const std::string long_name(300, 'N');
    ADDOBJTOOUTLINE(work(), st(), long_name.data(), 300, status);
    ASSERT_EQ(status, 0);
    INIT_OUTLINE(work(), st());
    // The capacity is trimmed to the text in use. The long name is stored with all 300 characters;
    // only reading it into 256 bytes cuts it to 255 and a null.
    EXPECT_EQ(st().OUTLTEXTCAP, 11 + 300);
    ASSERT_EQ(GETOUTLOBJCOUNT(&st()), 2);
    const Entry first = entry(1);
    EXPECT_EQ(first.kind, 7);
    EXPECT_EQ(first.level, 2);
    EXPECT_EQ(first.line, 4);
    EXPECT_EQ(first.text, "COST( I, J)");
    const Entry second = entry(2);
    EXPECT_EQ(second.line, 9);
    EXPECT_EQ(second.text, std::string(255, 'N'));
    // The object view records the kind of its latest level-1 entry.
    int32_t built = -1;
    BUILD_OBJECT_VIEW(work(), st(), built);
    EXPECT_EQ(st().OUTLCAPTION, 16);  // the scalars caption comes last
    // Returns the outline to its state after start, with handles at 0 and the caption at -1, so
    // later queries find no entries.
    DELETEOUTLINE(work(), &st());
    EXPECT_EQ(GETOUTLOBJCOUNT(&st()), 0);
    EXPECT_EQ(st().OUTLCAPTION, -1);
    EXPECT_EQ(st().OUTLTEXTH, 0);
    EXPECT_EQ(st().OUTLENDH, 0);
    EXPECT_EQ(entry(1).kind, -1);
}

TEST_F(ModelOutline, TrimWithoutEntriesReleasesTheText) {
    open_entry(0, 0, 1);
    int32_t status = -1;
    ADDOBJTOOUTLINE(work(), st(), "MODEL:", 6, status);
    ASSERT_NE(st().OUTLTEXTH, 0);
    // Takes the entry back while its text is still stored, which leaves INIT_OUTLINE with blocks
    // but nothing to keep.
    st().NOUTLINE = 0;
    INIT_OUTLINE(work(), st());
    EXPECT_EQ(st().OUTLTEXTH, 0);
    EXPECT_EQ(st().OUTLKINDH, 0);
    EXPECT_EQ(st().OUTLTEXTCAP, 0);
}

}  // namespace
