// Shared tables and field parsing of the desktop program.
#include <gtest/gtest.h>

#include "frontend/shell/front_tables.h"
#include "frontend/shell/range_logic.h"

#include <string>
#include <vector>

TEST(RealsDiffer, Cases) {
    // Tiny gaps count as equal: 1e-11 against 0 gives 0, while 1e-9 already gives 1.
    struct Case { double s, e; int want; } cases[] = {
        {1.0, 1.00000000001, 0}, {1.0, 1.001, 1}, {1e-11, 0, 0}, {-1, 1, 1},
        {5, 5, 0},               {1e-9, 0, 1},     {3, 1, 1},     {0.4, 1, 1},
    };
    for (const Case& c : cases) EXPECT_EQ(RealsDiffer(c.s, c.e), c.want) << c.s << " vs " << c.e;
}

TEST(ParseRealField, LimitsAndErrors) {
    int none = 0, error = 0;
    // 1e200 is still accepted; 1e201 and a number with trailing letters return -1 with error set.
    EXPECT_EQ(ParseRealField("1e201", none, error), -1.0);
    EXPECT_EQ(error, 1);
    EXPECT_EQ(ParseRealField("1e200", none, error), 1e200);
    EXPECT_EQ(error, 0);
    EXPECT_EQ(ParseRealField("12abc", none, error), -1.0);
    EXPECT_EQ(error, 1);
    EXPECT_EQ(ParseRealField(" none ", none, error), 0.0);
    EXPECT_EQ(none, 1);
    // The flags don't carry over between calls: none was 1 after " none " and is 0 again for empty
    // text, which reads as 0.
    EXPECT_EQ(ParseRealField("", none, error), 0.0);
    EXPECT_EQ(none + error, 0);
}

TEST(ParseIntField, Cases) {
    int none = 0, error = 0;
    EXPECT_EQ(ParseIntField("42", none, error), 42);
    EXPECT_EQ(ParseIntField("12x", none, error), -1);
    EXPECT_EQ(error, 1);
    EXPECT_EQ(ParseIntField("No", none, error), 0);
    EXPECT_EQ(none, 1);
}

TEST(IsNoneText, Cases) {
    // Blanks around the word and its case don't matter, but the whole word must match: NONES is
    // not none.
    EXPECT_EQ(IsNoneText("  none  "), 1);
    EXPECT_EQ(IsNoneText("nO"), 1);
    EXPECT_EQ(IsNoneText(""), 0);
    EXPECT_EQ(IsNoneText("NONES"), 0);
}

TEST(BuildSaveFilter, Kinds) {
    EXPECT_EQ(BuildSaveFilter(1),
              "Praxo Models (*.px4)|*.px4|Praxo Text Models (*.prx)|*.prx|All Files (*.*)|*.*||");
    EXPECT_EQ(BuildSaveFilter(11),
              "Praxo Text Models (*.prx)|*.prx|Praxo Models (*.px4)|*.px4|All Files (*.*)|*.*||");
    EXPECT_EQ(BuildSaveFilter(9), "Praxo Data (*.pxd)|*.pxd|All Files (*.*)|*.*||");
}

TEST(BuildOpenFilter, OwnFirstThenOthers) {
    std::string f = BuildOpenFilter(9, 5);
    // rfind with position 0 tests just the start of the string, so the kind's own filter must come
    // first.
    EXPECT_EQ(f.rfind("Praxo Data (*.pxd)|*.pxd|Praxo Models (*.px4)", 0), 0u);
    EXPECT_EQ(f.find("MPS"), std::string::npos);
    EXPECT_EQ(f.back(), '|');
}

TEST(DocumentKindFromExtension, CaseAndUnknown) {
    EXPECT_EQ(DocumentKindFromExtension("/a/b/M.PX4"), 1);
    EXPECT_EQ(DocumentKindFromExtension("m.prx"), 11);
    EXPECT_EQ(DocumentKindFromExtension("m.pxs"), 10);
    EXPECT_EQ(DocumentKindFromExtension("m.txt"), 0);
    // The last dot sits before the slash, in the folder name, so the file has no extension.
    EXPECT_EQ(DocumentKindFromExtension("dir.x/model"), 0);
}

TEST(FileNames, BaseExtensionReplace) {
    EXPECT_EQ(GetBaseFileName("/tmp/dir/transport.px4"), "transport");
    std::string p = "/tmp/dir/transport.px4";
    MakeTextModelPath(p);
    EXPECT_EQ(p, "/tmp/dir/transport.prx");
    std::string ext;
    GetFileExtension("A.PXD", ext);
    EXPECT_EQ(ext, "pxd");
    EXPECT_EQ(FileExists(nullptr), 0);
    EXPECT_EQ(FileExists(""), 0);
}

TEST(Tables, Counts) {
    // The tables are read by position, so an entry inserted before one of these shifts it and
    // fails the test.
    EXPECT_STREQ(WindowKindNames[3], "Command Window");
    EXPECT_STREQ(WindowKindNames[23], "Excel Workbook");
    EXPECT_EQ(KindToFilter[23], 9);
    EXPECT_STREQ(FileFilterTable[10], "All Files (*.*)|*.*|");
}

TEST(RangeExchange, NamesTextsAndErrors) {
    // Names are split at NUL bytes, with sizeof taking in the literal's closing one. The empty
    // entry between Data and Other is skipped, and a limit of 1 keeps MODEL alone.
    const char names[] = "MODEL\0Data\0\0Other";
    EXPECT_EQ(SplitRangeNames(names, sizeof names, 4), (std::vector<std::string>{"MODEL", "Data", "Other"}));
    EXPECT_EQ(SplitRangeNames(names, sizeof names, 1), (std::vector<std::string>{"MODEL"}));
    struct Case { const char* in; const char* out; } cases[] = {
        {"MAX = X;\r\nEND\r\n", "MAX = X;\r\nEND"}, {"A\r\n\r\n", "A\r\n"}, {"A", "A"}, {"", ""}, {"A\n", "A"},
    };
    // One line break at the end is removed and no more: "A\r\n\r\n" keeps its first CR LF. A bare
    // LF counts as a break too.
    for (const Case& c : cases) EXPECT_EQ(RangeTextToModelText(c.in), c.out) << c.in;
    EXPECT_EQ(RangeErrorForStatus(3), 133);
    EXPECT_EQ(RangeErrorForStatus(5), 13);
    EXPECT_EQ(RangeErrorForStatus(6), 175);
    EXPECT_EQ(RangeErrorForStatus(7), 27);
    EXPECT_EQ(RangeErrorForStatus(1), 30);
    EXPECT_EQ(RangeErrorForStatus(13), 48);  // another process kept the workbook locked
    EXPECT_EQ(RangeErrorForStatus(14), 13);  // the record of the cells written
    EXPECT_EQ(ModelWrittenText("/w/b.xlsx", "MODEL"), "Model successfully written to:\n   /w/b.xlsx\n   Range: MODEL");
}
