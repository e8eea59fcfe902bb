// The model browser and grid reports without widgets: stores and tree from
// the engine's lists, menus and report kinds of the commands, the engine
// calls of a report with the items it must leave as they were, and the
// copied grid table with its cell texts.
#include <gtest/gtest.h>

#include <map>
#include <tuple>
#include <vector>

#include "frontend/shell/host_logic.h"
#include "frontend/views/grid_logic.h"
#include "frontend/views/outline_logic.h"

namespace {

struct Entry {
    int kind, level, line;
    std::string name;
};

// Stands in for the engine's two lists. Tests fill the vectors directly, and leaving them empty
// gives counts of 0, the state before a generation. Object entries carry no line number, so the
// line field of Entry has no effect there.
class FakeSource : public OutlineSource {
public:
    std::vector<Entry> outline, objects;
    int OutlineCount() override { return static_cast<int>(outline.size()); }
    void OutlineEntry(int i, int& kind, int& level, int& line, std::string& name) override {
        // The caller counts from 1, as the engine's lists do, and the vector from 0. A valid i
        // runs from 1 to the count.
        const Entry& e = outline[static_cast<size_t>(i - 1)];
        kind = e.kind, level = e.level, line = e.line, name = e.name;
    }
    int ObjectViewCount() override { return static_cast<int>(objects.size()); }
    void ObjectViewEntry(int i, int& kind, int& level, std::string& name) override {
        const Entry& e = objects[static_cast<size_t>(i - 1)];
        kind = e.kind, level = e.level, name = e.name;
    }
};

// Each item as "parent-text>text" (top items with no parent: ">text").
std::vector<std::string> Edges(const std::vector<TreeItemPlan>& plan) {
    std::vector<std::string> out;
    // The parent is a position in the plan itself, with a negative value for a top item. Printing
    // texts instead of positions lets a failure show which branch went wrong.
    for (const TreeItemPlan& p : plan)
        out.push_back((p.parent < 0 ? std::string() : plan[static_cast<size_t>(p.parent)].text) + ">" + p.text);
    return out;
}

TEST(Outline, BeforeAnyGenerationOnlyTheModelRoot) {
    // With both lists empty the stores still get one node each, so the browser has a root to show.
    FakeSource none;
    CTreeStore outline, objects;
    LoadOutlineStores(none, outline, objects);
    for (const CTreeStore* s : {&outline, &objects}) {
        const auto plan = PlanTree(*s);
        ASSERT_EQ(plan.size(), 1u);
        EXPECT_EQ(plan[0].text, "MODEL:");
        EXPECT_EQ(plan[0].image, NODE_MODEL);
        EXPECT_EQ(plan[0].parent, -1);
    }
    // The two roots differ in their line: the outline's points to the first line of the model,
    // while the object view has no line and keeps 0.
    EXPECT_EQ(outline.lines[0], 1);
    EXPECT_EQ(objects.lines[0], 0);
    // An empty store (no memory) also shows the root alone.
    EXPECT_EQ(Edges(PlanTree(CTreeStore{})), (std::vector<std::string>{">MODEL:"}));
}

TEST(Outline, ObjectViewBecomesATree) {
    FakeSource src;
    // The second number is the level, and a node hangs under the latest earlier node of a lower
    // level. "R3" at level 3 goes under "<UNNAMED ROWS>" at level 2, and "SCALARS:" at level 1
    // then returns to the root. The list order therefore carries the structure and may not be
    // sorted.
    src.objects = {{0, 0, 0, "MODEL Plant:"}, {1, 1, 0, "SETS:"},     {6, 2, 0, "CITY"},
                   {7, 3, 0, "X"},            {17, 1, 0, "ROWS:"},    {12, 2, 0, "CAP"},
                   {13, 2, 0, "<UNNAMED ROWS>"}, {12, 3, 0, "R3"},   {16, 1, 0, "SCALARS:"},
                   {10, 2, 0, "Y"}};
    src.outline = {{0, 0, 7, "MODEL:"}, {4, 1, 9, "MAX"}};
    CTreeStore outline, objects;
    LoadOutlineStores(src, outline, objects);
    EXPECT_EQ(Edges(PlanTree(objects)),
              (std::vector<std::string>{">MODEL Plant:", "MODEL Plant:>SETS:", "SETS:>CITY", "CITY>X",
                                        "MODEL Plant:>ROWS:", "ROWS:>CAP", "ROWS:><UNNAMED ROWS>",
                                        "<UNNAMED ROWS>>R3", "MODEL Plant:>SCALARS:", "SCALARS:>Y"}));
    EXPECT_EQ(PlanTree(objects)[3].image, NODE_ATTRIBUTE);
    EXPECT_EQ(outline.lines[1], 9);
    EXPECT_EQ(PlanTree(outline)[1].node, 1);
}

TEST(Outline, NodesDeeperThanTheParentListHangUnderLevel63) {
    CTreeStore s;
    ASSERT_EQ(s.Allocate(70), 1);
    // Node i gets level i, so up to level 63 the position and the level are the same number. That
    // is why 63 below names both the parent's position and its level.
    for (int i = 0; i < 68; ++i) s.SetNode(i, "L" + std::to_string(i), 11, i, 0);
    s.SetNode(68, "deep", 11, 90, 0);      // far below the list
    s.SetNode(69, "sibling", 11, 64, 0);   // one below the last kept level
    const auto plan = PlanTree(s);
    ASSERT_EQ(plan.size(), 70u);
    // Levels 64 to 67 would form a longer chain if their parents were remembered. Parents are kept
    // for levels 0 to 63, so these nodes become siblings under node 63.
    for (int i = 64; i < 68; ++i) EXPECT_EQ(plan[static_cast<size_t>(i)].parent, 63) << i;
    // Level 90 is handled like level 64, and the deep node does not become the parent of the one
    // that follows it.
    EXPECT_EQ(plan[68].parent, 63);
    EXPECT_EQ(plan[69].parent, 63);
    // A level with no earlier parent climbs to the nearest shallower one.
    CTreeStore gap;
    gap.Allocate(2);
    gap.SetNode(0, "MODEL:", 0, 0, 0);
    // Level 5 comes straight after level 0, so the search for a parent passes the empty levels 4
    // to 1 and ends at the root.
    gap.SetNode(1, "skipped", 9, 5, 0);
    EXPECT_EQ(PlanTree(gap)[1].parent, 0);
    // Captions are cut to 255 characters; pictures outside the strip show 0.
    gap.SetNode(1, std::string(300, 'a'), 40, 1, 0);
    EXPECT_EQ(PlanTree(gap)[1].text.size(), 255u);
    EXPECT_EQ(PlanTree(gap)[1].image, 0);
    // The store was allocated for two nodes, so node 2 is outside it. SetNode refuses with 0 and
    // writes nothing past the end.
    EXPECT_EQ(gap.SetNode(2, "x", 0, 0, 0), 0);
}

TEST(Outline, MenusAndReportKinds) {
    const OutlineMenu model = MenuForNodeKind(NODE_MODEL);
    EXPECT_EQ(model.resource, 221);
    // An ASSERT and not an EXPECT, because the next line reads item 4 and a shorter menu must stop
    // the test first.
    ASSERT_EQ(model.items.size(), 6u);
    EXPECT_STREQ(model.items[4].caption, "Solution");
    const OutlineMenu attribute = MenuForNodeKind(NODE_ATTRIBUTE);
    EXPECT_EQ(attribute.resource, 224);
    EXPECT_STREQ(attribute.items[0].caption, "Grid Primal");
    EXPECT_EQ(attribute.items[0].command, 40157);
    EXPECT_STREQ(attribute.items.back().caption, "Close Browser");
    EXPECT_EQ(MenuForNodeKind(NODE_ROWS).resource, 228);
    EXPECT_EQ(MenuForNodeKind(NODE_SCALARS).resource, 7372);
    EXPECT_EQ(MenuForNodeKind(4).resource, 230);
    EXPECT_EQ(MenuForNodeKind(4).items.size(), 3u);
    // Every report command of every menu names a report.
    for (int kind : {1, 6, 7, 10, 12, 16, 17})
        for (const OutlineMenuItem& item : MenuForNodeKind(kind).items) {
            // The caption serves as an independent check of the command table. A command must name
            // a report exactly when its caption starts with "Grid" or "List" or is "Table", so a
            // menu item added without its entry in ReportForCommand fails here.
            NodeReport r;
            const bool report = ReportForCommand(item.command, r);
            const std::string caption = item.caption;
            EXPECT_EQ(report, caption.rfind("Grid", 0) == 0 || caption.rfind("List", 0) == 0 || caption == "Table")
                << caption;
            // The report is filled in only for a command that names one, so r is read after a true
            // result.
            if (report) {
                EXPECT_EQ(r.grid, caption.rfind("Grid", 0) == 0) << caption;
            }
        }
    // Each case holds the command, whether it opens a grid, and the report kind. These kinds are
    // the engine's report numbers and not the node kinds of the loop above; 40157 gives the {true,
    // 3} that the grid test runs.
    const std::tuple<int, bool, int> cases[] = {{40157, true, 3},   {40142, false, 18}, {40126, false, 0},
                                                {40132, false, 15}, {40173, true, 17},  {40155, true, 1}};
    for (const auto& [command, grid, kind] : cases) {
        NodeReport r;
        ASSERT_TRUE(ReportForCommand(command, r)) << command;
        EXPECT_EQ(r.grid, grid) << command;
        EXPECT_EQ(r.kind, kind) << command;
    }
    NodeReport r;
    EXPECT_FALSE(ReportForCommand(OUTLINE_GRAPH_ATTRIBUTE, r));
    EXPECT_TRUE(IsReportNodeKind(NODE_ROWS));
    EXPECT_FALSE(IsReportNodeKind(NODE_MODEL));
    EXPECT_FALSE(IsReportNodeKind(13));
    // Even with both counts at 0 the buffer has room for 100 elements, so the list report is not
    // handed an empty one.
    EXPECT_EQ(ListReportBufferSize(0, 0), 100);
    EXPECT_EQ(ListReportBufferSize(10, 4), 200);
}

// Writes the engine items into the call text at the moment of the call. A report changes some of
// them for a short time and puts them back, so the text shows the value during the call and the
// map shows the value afterwards.
class FakeHost : public OutlineHost {
public:
    int busy = 0;
    bool empty = false, needGenerate = false, tableBuilt = true;
    // The line width and the text width start with different values, so a report run at the wrong
    // one is visible in its call text.
    std::map<int, int> items{{ITEM_LINE_WIDTH, 72}, {ITEM_TEXT_WIDTH, 800}, {ITEM_STATUS_WINDOW, 1},
                             {ITEM_ATTRIBUTE_COUNT, 3}, {ITEM_SET_COUNT, 2}, {ITEM_REGENERATE, 1}};
    int outputLevel = 0;
    std::vector<std::string> calls;
    std::string Busy() const { return busy > 0 ? " busy" : " idle"; }

    bool EngineIdle() override { return busy == 0; }
    // The leading :: is needed to reach the free function of the front end. Without it the name
    // would find this one-argument member, and the call would not compile.
    void ChangeBusyCount(int release) override { ::ChangeBusyCount(busy, release); }
    void ShowError(int code) override { calls.push_back("error " + std::to_string(code)); }
    bool WindowEmpty() override { return empty; }
    void SendModelToEngine() override { calls.push_back("send"); }
    int GetItem(int item) override { return items[item]; }
    void SetItem(int item, int value) override { items[item] = value; }
    bool NeedToGenerate() override { return needGenerate; }
    void PushRecordBuffer() override { calls.push_back("record"); }
    void ShowRecordedOutput(DocumentKind kind, bool caret) override {
        calls.push_back("window " + std::to_string(kind) + (caret ? " caret" : ""));
    }
    void ListReport(int kind, const std::string& name, std::vector<int32_t>& buffer) override {
        calls.push_back("list " + std::to_string(kind) + " " + name + " " + std::to_string(buffer.size()) + " width " +
                        std::to_string(items[ITEM_LINE_WIDTH]) + " stawin " + std::to_string(items[ITEM_STATUS_WINDOW]) +
                        Busy());
    }
    bool BuildListTable(int kind, const std::string& name, ListTable&) override {
        calls.push_back("table " + std::to_string(kind) + " " + name + " stawin " +
                        std::to_string(items[ITEM_STATUS_WINDOW]) + Busy());
        // False plays an engine that could not build the table. The table argument is left
        // untouched in both cases, since these tests check just the calls.
        return tableBuilt;
    }
    void OpenGridWindow(const std::string& name, ListTable&) override { calls.push_back("grid " + name); }
    void WriteSolution() override { calls.push_back("solution" + Busy()); }
    int OutputLevel() override { return outputLevel; }
    void SetOutputLevel(int level) override {
        outputLevel = level;
        calls.push_back("terseo " + std::to_string(level));
    }
    int GenerateQuietly() override {
        calls.push_back("generate stawin " + std::to_string(items[ITEM_STATUS_WINDOW]) + " mregen " +
                        std::to_string(items[ITEM_REGENERATE]));
        return 1;
    }
};

TEST(OutlineReports, GridPrimalLeavesStatusWindowAndLineWidthAsTheyWere) {
    FakeHost h;
    RunNodeReport(h, {true, 3}, "X");
    // The status window item is 0 while the table is built, and the checks below find it back at
    // 1. The grid opens before the recorded output is shown.
    EXPECT_EQ(h.calls, (std::vector<std::string>{"send", "record", "table 3 X stawin 0 busy", "grid X", "window 2"}));
    EXPECT_EQ(h.items[ITEM_STATUS_WINDOW], 1);
    EXPECT_EQ(h.items[ITEM_LINE_WIDTH], 72);
    EXPECT_EQ(h.busy, 0);
    // A table the engine cannot build opens no grid; its message shows.
    h.calls.clear();
    h.tableBuilt = false;
    h.needGenerate = true;  // the status window may open for the generation
    // As a generation is needed, the item stays at 1 during the build. The failed table drops the
    // grid call but not the window, which has to show the engine's message.
    RunNodeReport(h, {true, 6}, "CAP");
    EXPECT_EQ(h.calls, (std::vector<std::string>{"send", "record", "table 6 CAP stawin 1 busy", "window 2"}));
    EXPECT_EQ(h.busy, 0);
}

TEST(OutlineReports, ListReportAtTheEnginesTextWidth) {
    FakeHost h;
    RunNodeReport(h, {false, 15}, "ROWS:");
    // The list runs at width 800, the engine's text width, and the item is back at 72 afterwards.
    // Its window is opened with the caret option, which the grid report does not use.
    EXPECT_EQ(h.calls, (std::vector<std::string>{"send", "record", "list 15 ROWS: 100 width 800 stawin 0 busy",
                                                 "window 2 caret"}));
    EXPECT_EQ(h.items[ITEM_LINE_WIDTH], 72);
    EXPECT_EQ(h.items[ITEM_STATUS_WINDOW], 1);
}

TEST(OutlineReports, BusyEngineRefusesWithoutRunning) {
    FakeHost h;
    // Setting the counter directly plays a run that started elsewhere. Both commands must stop
    // before "send", and the counter must still be 1 at the end, as that run will release it.
    h.busy = 1;  // a solve in progress
    RunNodeReport(h, {true, 3}, "X");
    RunBrowserSolution(h);
    EXPECT_EQ(h.calls, (std::vector<std::string>{"error 1003", "error 1003"}));
    EXPECT_EQ(h.busy, 1);
    // Generation on focus was not asked for by the user, so a busy engine makes it give up without
    // an error: the two entries are those from before.
    GenerateForBrowser(h);
    EXPECT_EQ(h.calls.size(), 2u);
}

TEST(OutlineReports, SolutionAndQuietGenerationOnFocus) {
    FakeHost h;
    RunBrowserSolution(h);
    EXPECT_EQ(h.calls, (std::vector<std::string>{"send", "record", "solution busy", "window 4"}));
    h.calls.clear();
    h.outputLevel = 1;
    GenerateForBrowser(h);
    // The output level goes from 1 to 3 for the generation and back to 1 after it. The status
    // window and regenerate items are both 0 during the call and 1 again afterwards.
    EXPECT_EQ(h.calls, (std::vector<std::string>{"terseo 3", "generate stawin 0 mregen 0", "terseo 1"}));
    EXPECT_EQ(h.items[ITEM_STATUS_WINDOW], 1);
    EXPECT_EQ(h.items[ITEM_REGENERATE], 1);
    h.calls.clear();
    // With an empty window neither command does anything, and no error is shown.
    h.empty = true;
    RunBrowserSolution(h);
    GenerateForBrowser(h);
    EXPECT_TRUE(h.calls.empty());
}

TEST(GridReport, CopiedTableAndCellTexts) {
    // Two rows of VARIABLE, PRIMAL.
    const char captions[] = "VARIABLE\0PRIMAL\0";
    // Starts count from 1. "VARIABLE" and its end mark take 9 characters, so "PRIMAL" begins at
    // 10.
    const int32_t starts[] = {1, 10};
    // Cells are stored row by row. Kind 0 takes its index as a start in the texts and kind 1 as a
    // number in the values, both counted from 1: "X(A)" and its end mark take 5 characters, so the
    // second name is at 6.
    const int32_t kinds[] = {0, 1, 0, 1};
    const int32_t indices[] = {1, 1, 6, 2};
    const char texts[] = "X(A)\0X(B)\0";
    const double values[] = {-0.0, 1234567891.5};
    ListTable t;
    // The last two arguments are the sizes of the texts and the values, 10 characters and 2
    // numbers. They set the limits for the index checks at the end of this test.
    ASSERT_EQ(SetTable(t, 2, 2, captions, starts, kinds, indices, texts, values, 10, 2), 1);
    EXPECT_EQ(GridCaption(t, 0), "VARIABLE");
    EXPECT_EQ(GridCaption(t, 1), "PRIMAL");
    // The copied length is 8 + 1 + 6 + 1 = 16, so it includes the end mark of the last caption but
    // not the extra one that C++ adds to the literal.
    EXPECT_EQ(t.captionTexts.size(), 16u);
    EXPECT_EQ(GridCellText(t, 0, 0), "X(A)");
    EXPECT_EQ(GridCellText(t, 0, 1), "0");
    EXPECT_EQ(GridCellText(t, 1, 0), "X(B)");
    EXPECT_EQ(GridCellText(t, 1, 1), "1.2345679E+09");
    // Row 2 does not exist in a table of two rows, and the answer is an empty text.
    EXPECT_EQ(GridCellText(t, 2, 0), "");
    // A table without rows keeps its headings.
    ASSERT_EQ(SetTable(t, 0, 2, captions, starts, nullptr, nullptr, nullptr, nullptr, 0, 0), 1);
    EXPECT_EQ(t.rowCount, 0);
    EXPECT_EQ(GridCaption(t, 1), "PRIMAL");
    // Indices outside the copies show nothing instead of reading past them.
    const int32_t wild[] = {0, 1, 99, 7};
    ASSERT_EQ(SetTable(t, 2, 2, captions, starts, kinds, wild, texts, values, 10, 2), 1);
    // Text index 99 lies past the 10 copied characters and value index 7 past the 2 numbers.
    // SetTable accepts such a table, so the check has to happen when a cell is read.
    EXPECT_EQ(GridCellText(t, 1, 0), "");
    EXPECT_EQ(GridCellText(t, 1, 1), "");
}

TEST(GridReport, ColumnsTakeTheirWidestText) {
    // Texts measured at 7 pixels a character; every measured text counted.
    int measured = 0;
    const auto width = [&measured](const std::string& text) {
        ++measured;
        return 7 * static_cast<int>(text.size());
    };
    const char captions[] = "VARIABLE\0PRIMAL\0";
    const int32_t starts[] = {1, 10};
    const int32_t kinds[] = {0, 1, 0, 1};
    // The first name has 9 characters and its end mark, so the second one starts at 11.
    const int32_t indices[] = {1, 1, 11, 2};
    const char texts[] = "X( A, B1)\0X( LONGER, NAME)\0";
    const double values[] = {1.5, 1234567891.5};
    ListTable t;
    ASSERT_EQ(SetTable(t, 2, 2, captions, starts, kinds, indices, texts, values, 27, 2), 1);
    EXPECT_EQ(GridTextWidth(t, 0, width), 7 * 16);  // "X( LONGER, NAME)"
    // The width comes from the formatted text and not from the number: 1234567891.5 is shown with
    // 13 characters, more than the 6 of its heading.
    EXPECT_EQ(GridTextWidth(t, 1, width), 7 * 13);  // "1.2345679E+09"
    // Room for the margins; never below the narrowest nor above the widest column.
    EXPECT_EQ(GridColumnWidth(7 * 16), 7 * 16 + GRID_COLUMN_MARGIN);
    // A text of 7 pixels is raised to the least width and one of 5000 is cut to the greatest, so
    // one long name cannot push the other columns out of view.
    EXPECT_EQ(GridColumnWidth(7), GRID_COLUMN_WIDTH);
    EXPECT_EQ(GridColumnWidth(5000), GRID_COLUMN_MAX_WIDTH);
    // Below the first rows only a text longer than all before is measured.
    const int rows = GRID_MEASURED_ROWS + 500;
    std::vector<int32_t> manyKinds(static_cast<size_t>(rows), 0), manyIndices(static_cast<size_t>(rows), 1);
    // The last row lies beyond the measured rows and points to the longer text, at 4 after "AB"
    // and its end mark. With 6 characters it is still shorter than the heading's 8, so it is not
    // measured either.
    manyIndices.back() = 4;
    const char manyTexts[] = "AB\0ABCDEF\0";
    ASSERT_EQ(SetTable(t, rows, 1, captions, starts, manyKinds.data(), manyIndices.data(), manyTexts, nullptr, 10, 0), 1);
    // The counter still holds the calls made for the small table and has to start again from 0.
    measured = 0;
    EXPECT_EQ(GridTextWidth(t, 0, width), 7 * 8);  // "VARIABLE" is wider than any cell
    // One call for the heading and one for each of the first rows, even though those rows repeat
    // the same text.
    EXPECT_EQ(measured, 1 + GRID_MEASURED_ROWS);
}

TEST(GridReport, ValuesAndTitles) {
    // Values have up to eight significant digits. 12345678 just fits and stays plain, while
    // 123456789 needs nine and turns to 1.2345679E+08. Negative zero loses its sign.
    const std::pair<double, const char*> values[] = {
        {-0.0, "0"}, {0.1, "0.1"}, {2, "2"}, {123456789.0, "1.2345679E+08"}, {-1.5e-7, "-1.5E-07"}, {12345678, "12345678"}};
    for (const auto& [v, text] : values) EXPECT_EQ(FormatGridValue(v), text) << v;
    EXPECT_EQ(GridReportTitle("X"), "Grid Report - X");
    // Without a name the title also drops the dash, so it does not end in a loose separator.
    EXPECT_EQ(GridReportTitle(""), "Grid Report");
}

}  // namespace
