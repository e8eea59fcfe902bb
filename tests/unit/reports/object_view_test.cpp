// The object view of the model browser, read as the desktop program reads it.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/reports/object_view.h"
#include "tests/unit/reports/report_fixture.h"

namespace {

class ObjectView : public ReportFixture {
protected:
    struct Entry {
        std::string text;
        int32_t kind, level;
        bool operator==(const Entry& o) const { return text == o.text && kind == o.kind && level == o.level; }
    };
    // Status starts at -1, so a builder that never sets it fails the check. Entries count from 1,
    // and the index is passed by address like the outputs.
    std::vector<Entry> view() {
        int32_t status = -1;
        BUILD_OBJECT_VIEW(work(), st(), status);
        EXPECT_EQ(status, 0);
        INIT_OBJECT_VIEW(work(), st());
        std::vector<Entry> out;
        for (int32_t i = 1; i <= GETOBJVWCOUNT(&st()); ++i) {
            char text[256];
            int32_t kind = 0, level = 0;
            GETOBJVWOBJ(work(), &st(), &i, &kind, &level, text, 256);
            out.push_back({text, kind, level});
        }
        return out;
    }
};

TEST_F(ObjectView, TreeOfSetsRowsAndScalars) {
    // Rows 2 and 3 lose their names: they are listed by number.
    put(st().ROWNAMEH, 2, 0);
    put(st().ROWNAMEH, 3, 0);
    // CAP and DEM still appear at level 2 because clearing ROWNAMEH cuts the row's link to its
    // name, not the entry in the name table; rows 2 and 3 then come again by number, one level
    // deeper.
    const std::vector<Entry> want = {
        {"MODEL:", 0, 0},  {"SETS:", 1, 1}, {"LINKS", 6, 2},          {"FLOW", 7, 3}, {"ROWS:", 17, 1},
        {"OBJ", 12, 2},    {"CAP", 12, 2},  {"DEM", 12, 2},           {"<UNNAMED ROWS>", 13, 2},
        {"2", 12, 3},      {"3", 12, 3},    {"SCALARS:", 16, 1},      {"X", 10, 2},   {"F", 10, 2},
    };
    EXPECT_EQ(view(), want);
}

TEST_F(ObjectView, TitleOutOfRangeEntriesAndRelease) {
    BLOCK_HANDLE title = 0;
    int32_t count = 4, status = 0;
    SETBLK(BLKCHAR, count, work(), st(), title, status);
    // The title is stored without a zero byte; MODTITLELEN says where it ends.
    std::memcpy(block_addr(work(), st(), title), "PLAN", 4);
    st().MODTITLEH = title;
    st().MODTITLELEN = 4;
    EXPECT_EQ(view().front(), (Entry{"MODEL PLAN:", 0, 0}));
    // The buffer starts non-empty so that the empty text below proves the call wrote a terminator.
    // Index 0 lies just before the first entry.
    char text[256] = "x";
    int32_t i = 0, kind = 0, level = 0;
    GETOBJVWOBJ(work(), &st(), &i, &kind, &level, text, 256);
    EXPECT_EQ(kind, -1);
    EXPECT_EQ(level, -1);
    EXPECT_EQ(text[0], '\0');
    RELEASE_OBJECT_VIEW(work(), st());
    EXPECT_EQ(GETOBJVWCOUNT(&st()), 0);
    EXPECT_EQ(st().OBJVWTEXTH, 0);
}

}  // namespace
