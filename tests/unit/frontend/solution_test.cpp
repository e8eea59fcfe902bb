// The Solution Report or Chart dialog without widgets: the OK check, the
// names, and the report builder's engine calls, objects, groups, legends
// and titles.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "frontend/views/solution_logic.h"

namespace {

// An engine whose OUTSOL reports the values of a table of names.
class FakeHost : public SolutionHost {
public:
    std::map<std::string, std::vector<double>> objects;  // name -> values
    std::vector<std::string> calls;
    std::vector<SolutionChartPlan> charts;
    CVStream stream;
    // busy is a net count, 0 when raises and releases balance. terse is 3 between SetTerseOutput
    // and RestoreParameters, which lets OutSol tell quiet calls from loud ones.
    int busy = 0, terse = 0, restoreStatus = 0;
    bool chartFails = false;
    std::string title, path = "/m/model.px4";

    void SaveParameters() override { calls.push_back("save"); }
    void RestoreParameters() override {
        terse = 0;
        calls.push_back("restore parameters");
    }
    void SetTerseOutput() override { terse = 3; }
    int Precision() override { return 7; }
    int RestoreSolution(int number) override {
        calls.push_back("solution " + std::to_string(number));
        return restoreStatus;
    }
    void ChangeBusyCount(int release) override { busy += release == 0 ? 1 : -1; }
    void PushRecordBuffer() override {}
    // Recordings ended without show leave no entry, so a chart run logs no "report" line. The
    // suffix keeps whether the busy count was still up when the text was shown.
    void EndRecording(bool show, int stored) override {
        if (show) calls.push_back("report " + std::to_string(stored) + (busy > 0 ? " busy" : " idle"));
    }
    void ResultSummary() override { calls.push_back("summary"); }
    // A recorded call made without terse output is marked " loud", which makes a comparison with
    // the plain "outsol [A] record" fail.
    void OutSol(const std::string& pattern, bool nonzero, const std::string& header, bool record) override {
        calls.push_back("outsol [" + pattern + "]" + (nonzero ? " nonzero" : "") + (header.empty() ? "" : " " + header) +
                        (record ? " record" : "") + (terse == 3 || !record ? "" : " loud"));
        if (!record) return;
        // Cells are numbered from 1, and the second number is the negated first: B with {2, 3}
        // adds B(1) = 2, -2 and B(2) = 3, -3. The sign shows which of the two a chart took.
        // Nothing here empties the stream between calls.
        for (const auto& [name, values] : objects)
            if (pattern.empty() || pattern == name)
                for (size_t i = 0; i < values.size(); ++i)
                    stream.Add(name + "(" + std::to_string(i + 1) + ")", values[i], -values[i]);
    }
    CVStream& Values() override { return stream; }
    bool SetMembers(const std::string& set, std::vector<std::string>& members) override {
        if (set != "S") return false;
        members = {"S1", "S2"};
        return true;
    }
    bool NodeLabels(int, const std::vector<std::string>&, std::vector<std::string>& labels) override {
        labels = {"N1", "N2"};
        return true;
    }
    std::string ModelTitle() override { return title; }
    std::string ModelPath() override { return path; }
    bool OpenChart(const SolutionChartPlan& plan) override {
        if (chartFails) return false;
        charts.push_back(plan);
        return true;
    }
    void ShowError(int code) override { calls.push_back("error " + std::to_string(code)); }
};

SolutionRequest ChartRequest(const std::string& names, int type = SOL_BAR) {
    SolutionRequest s;
    s.outputType = 1;
    s.chartType = type;
    s.namesText = names;
    return s;
}

TEST(SolutionDialog, OkChecksBoundsAndBins) {
    // control is the edit field to blame, 0 when the request is accepted. An empty bound or count
    // is accepted like "None" or "0".
    struct Case {
        std::string lower, upper, bins;
        bool ok;
        int control;
        const char* message;
    } cases[] = {
        {"None", "none", "0", true, 0, ""},
        {"", "3", "", true, 0, ""},
        {"-2.5", "1e3", "12", true, 0, ""},
        {"None", "3x", "0", false, SOLUTION_UPPER_EDIT, kUpperBoundMessage},
        {"x", "3", "0", false, SOLUTION_LOWER_EDIT, kLowerBoundMessage},
        {"None", "None", "-3", false, SOLUTION_BINS_EDIT, kBinsMessage},
        {"None", "None", "4.5", false, SOLUTION_BINS_EDIT, kBinsMessage},
        {"None", "None", "99999999999", false, SOLUTION_BINS_EDIT, kBinsMessage},
    };
    for (const Case& c : cases) {
        SolutionRequest s = ChartRequest("  a   b");
        s.lowerText = c.lower;
        s.upperText = c.upper;
        s.binsText = c.bins;
        // A marker value: if a refused text such as "4.5" were stored before it was checked, the 7
        // would be gone.
        s.bins = 7;
        const SolutionCheck check = AcceptSolutionRequest(s);
        EXPECT_EQ(check.ok, c.ok) << c.lower << " " << c.upper << " " << c.bins;
        EXPECT_EQ(check.control, c.control);
        EXPECT_EQ(check.message, c.message);
        if (c.control == SOLUTION_BINS_EDIT) {
            EXPECT_EQ(s.bins, 7) << "a refused count is not stored";
        }
    }
    // An accepted chart request is changed in place: bounds become numbers, with "None" as
    // infinity, and the names are upper-cased with their blanks squeezed.
    SolutionRequest s = ChartRequest("  a   b");
    s.lowerText = "-2.5";
    s.upperText = "None";
    s.binsText = "12";
    ASSERT_TRUE(AcceptSolutionRequest(s).binsSet);
    EXPECT_EQ(s.lowerBound, -2.5);
    EXPECT_TRUE(std::isinf(s.upperBound));
    EXPECT_EQ(s.bins, 12);
    EXPECT_EQ(s.namesText, "A B");
    // Text output takes the fields as they are.
    SolutionRequest text;
    text.upperText = "3x";
    EXPECT_TRUE(AcceptSolutionRequest(text).ok);
    EXPECT_EQ(BoundText(HUGE_VAL), "None");
    EXPECT_EQ(BoundText(2.5), "2.5");
}

TEST(SolutionDialog, NamesAreNormalised) {
    SolutionNames n = NormalizeSolutionNames("X( A,  B)   Y : : Z");
    // Blanks inside parentheses go, which keeps X(A,B) one name, while blanks outside separate
    // names. The two colons in a row count as one, leaving two groups: X(A,B) with Y, and Z.
    EXPECT_EQ(n.text, "X(A,B) Y : Z");
    ASSERT_EQ(n.groups.size(), 2u);
    EXPECT_EQ(n.flat, (std::vector<std::string>{"X(A,B)", "Y", "Z"}));
    // Empty text becomes "*", yet a lone colon yields no names at all. A ")" without its partner
    // is kept as a name of its own.
    EXPECT_EQ(NormalizeSolutionNames("").flatText, "*");
    EXPECT_EQ(NormalizeSolutionNames("A ) B").flat, (std::vector<std::string>{"A", ")", "B"}));
    EXPECT_TRUE(NormalizeSolutionNames(" : ").flat.empty());
}

TEST(SolutionDialog, ChosenNamesGoInAtTheSelection) {
    int caret = 0;
    EXPECT_EQ(InsertChosenName("", 0, 0, " X ", caret), "X ");
    EXPECT_EQ(caret, 1);
    // With nothing selected, one blank is put before the name and the blank already in the text
    // serves after it. The caret is 2 + 4 = 6, the end of FLOW.
    EXPECT_EQ(InsertChosenName("A B", 1, 1, "FLOW", caret), "A FLOW B");
    EXPECT_EQ(caret, 6);
    EXPECT_EQ(InsertChosenName("A : C", 4, 5, "Z", caret), "A : Z");
    EXPECT_EQ(InsertChosenName("A OLD C", 2, 5, "NEW", caret), "A NEW C");
}

TEST(SolutionDialog, TextReportOfTheCurrentAndOfStoredSolutions) {
    FakeHost h;
    SolutionRequest s;
    // An empty list means the current solution: no "solution" call is made, and the report carries
    // number 0.
    BuildSolutionReport(h, s, {});
    EXPECT_EQ(h.calls, (std::vector<std::string>{"save", "summary", "outsol [*]", "report 0 busy",
                                                 "restore parameters"}));
    h.calls.clear();
    s.headerText = "Head";
    s.nonzeroOnly = 1;
    // The list holds indices from 0 while the engine numbers solutions from 1, so 1 and 4 become 2
    // and 5. Parameters are saved once before the first and restored once after the last.
    BuildSolutionReport(h, s, {1, 4});
    EXPECT_EQ(h.calls, (std::vector<std::string>{"save", "solution 2", "outsol [*] nonzero Head", "report 2 busy",
                                                 "solution 5", "outsol [*] nonzero Head", "report 5 busy",
                                                 "restore parameters"}));
    EXPECT_EQ(h.busy, 0);
}

TEST(SolutionDialog, ChartNamesInTwoGroupsGiveFourObjectsAndTwoLegends) {
    FakeHost h;
    h.objects = {{"A", {1}}, {"B", {2, 3}}, {"C", {4}}, {"D", {5}}};
    SolutionRequest s = ChartRequest("A B : C D");
    BuildSolutionReport(h, s, {});
    ASSERT_EQ(h.charts.size(), 1u);
    const SolutionChartPlan& p = h.charts[0];
    EXPECT_EQ(p.objectCount, 4);
    // One object number, from 1, per value, in step with values: B has two cells, hence 2 twice.
    EXPECT_EQ(p.objects, (std::vector<int>{1, 2, 2, 3, 4}));
    EXPECT_EQ(p.values, (std::vector<double>{1, 2, 3, 4, 5}));
    // Offsets into the object list with one closing entry: group 0 is objects 0 and 1, group 1 is
    // 2 and 3, and 4 is the end.
    EXPECT_EQ(p.groupStarts, (std::vector<int>{0, 2, 4}));
    EXPECT_EQ(p.legends, (std::vector<std::string>{" A B", " C D"}));
    EXPECT_EQ(p.labelKind, SolutionChartPlan::LABELS_PER_VALUE);
    EXPECT_EQ(p.labels[1], "B(1)");
    EXPECT_EQ(p.title, "/m/model.px4");
    // Each name is reported on its own, quietly; nothing is shown as text.
    EXPECT_EQ(h.calls, (std::vector<std::string>{"save", "outsol [A] record", "outsol [B] record",
                                                 "outsol [C] record", "outsol [D] record", "restore parameters"}));
}

TEST(SolutionDialog, LegendsTitlesAndLabelsByType) {
    FakeHost h;
    h.objects = {{"X", {1}}, {"Y", {2}}, {"Z", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}}};
    SolutionRequest histo = ChartRequest("Z", SOL_HISTO);
    histo.valueKind = 1;
    BuildSolutionReport(h, histo, {});
    ASSERT_EQ(h.charts.size(), 1u);
    // The legend text " Z" brings its own leading blank, hence two blanks after "of". N is the
    // number of values, not of objects.
    EXPECT_EQ(h.charts[0].legends, (std::vector<std::string>{"Histogram of  Z (N=10)"}));
    EXPECT_EQ(h.charts[0].chartType, 5);
    EXPECT_EQ(h.charts[0].values[0], -1);  // dual values
    SolutionRequest scatter = ChartRequest("X Y", SOL_SCATTER);
    BuildSolutionReport(h, scatter, {2});
    EXPECT_EQ(h.charts[1].legends, (std::vector<std::string>{"(X,Y)"}));
    EXPECT_EQ(h.charts[1].labelKind, SolutionChartPlan::LABELS_OR_AXIS_TITLES);
    EXPECT_EQ(h.charts[1].labels, (std::vector<std::string>{"X", "Y"}));
    EXPECT_EQ(h.charts[1].title, "/m/model.px4 - Solution 3");
    SolutionRequest user = ChartRequest("Z", SOL_LINE);
    user.axisMode = 3;
    user.axisNames = " a : b ";
    user.legendMode = 2;
    user.legendNames = "S";
    h.title = "Plan";
    BuildSolutionReport(h, user, {});
    // Axis names are split at the colon and trimmed. The legend name S is a set, so its members S1
    // and S2 take its place.
    EXPECT_EQ(h.charts[2].labels, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(h.charts[2].legends, (std::vector<std::string>{"S1", "S2"}));
    EXPECT_EQ(h.charts[2].title, "Plan");
    EXPECT_FALSE(h.charts[2].labelBins);
    // A number is charted as it stands; names that match nothing give no chart.
    SolutionRequest number = ChartRequest("5");
    // No object is called 5, so the text itself gives the value, with an empty label.
    BuildSolutionReport(h, number, {});
    ASSERT_EQ(h.charts.size(), 4u);
    EXPECT_EQ(h.charts[3].values, (std::vector<double>{5}));
    EXPECT_EQ(h.charts[3].labels, (std::vector<std::string>{""}));
    SolutionRequest none = ChartRequest("NOTHING");
    BuildSolutionReport(h, none, {});
    EXPECT_EQ(h.charts.size(), 4u);
}

TEST(SolutionDialog, AFailedChartStopsTheStoredSolutions) {
    FakeHost h;
    h.objects = {{"X", {1}}};
    h.chartFails = true;
    SolutionRequest s = ChartRequest("X");
    // The first chart fails, so solutions 2 and 3 are never restored, yet the parameters and the
    // busy count are still put back.
    BuildSolutionReport(h, s, {0, 1, 2});
    EXPECT_EQ(h.calls, (std::vector<std::string>{"save", "solution 1", "outsol [X] record", "error 1011",
                                                 "restore parameters"}));
    EXPECT_EQ(h.busy, 0);
}

}  // namespace
