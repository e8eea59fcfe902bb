// K-best selection without a dialog: candidate lines, live buttons, and the
// engine calls of Select and View with the busy counter held around them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "frontend/shell/host_logic.h"
#include "frontend/views/kbest_logic.h"

namespace {

// Host that keeps the calls in order, with the busy or idle state at the moment of the solution
// and report calls. Hiding, raising the model and counter changes add no entry, so a test can
// compare the whole list.
class FakeHost : public KBestHost {
public:
    int busy = 0, maxBusy = 0;
    bool open = true, confirm = true, hidden = false;
    int restoreStatus = 0;
    std::vector<std::string> calls;
    bool EngineIdle() override { return busy == 0; }
    void ChangeBusyCount(int release) override {
        // Zero takes the counter up and other values take it down, so a matched pair of calls
        // brings busy back to where it began.
        busy += release == 0 ? 1 : -1;
        maxBusy = std::max(maxBusy, busy);
    }
    void ShowError(int code) override { calls.push_back("error " + std::to_string(code)); }
    void Message(const std::string& text) override { calls.push_back(text); }
    void EngineError(int code) override { calls.push_back("engine " + std::to_string(code)); }
    bool ModelOpen() override { return open; }
    void BringModelToTop() override {}
    void Hide() override { hidden = true; }
    int RestoreSolution(int number) override {
        calls.push_back("restore " + std::to_string(number) + (busy > 0 ? " busy" : " idle"));
        return restoreStatus;
    }
    void EndRun() override { calls.push_back(std::string("endrun") + (busy > 0 ? " busy" : " idle")); }
    bool AskSolutionReport() override { return confirm; }
    void BuildReports(const std::vector<int>& lines) override {
        std::string s = "reports";
        // Line indices count from 0 and solutions from 1, so lines {1, 4} are recorded as "reports
        // 2 5".
        for (int l : lines) s += " " + std::to_string(l + 1);
        calls.push_back(s + (busy > 0 ? " busy" : " idle"));
    }
};

TEST(KBest, CandidateLines) {
    EXPECT_EQ(CandidateLine(1, 24.5, false, 0), " 1              24.5           N/A");
    // The value is rounded to seven significant digits, and the flag decides whether the last
    // argument or N/A fills the final column.
    EXPECT_EQ(CandidateLine(12, -1234567.891, true, 3), " 12         -1234568             3");
    EXPECT_EQ(ButtonsFor(0).view, false);
    EXPECT_EQ(ButtonsFor(1).select, true);
    // Two chosen lines can be viewed together, but Select needs a single one.
    EXPECT_EQ(ButtonsFor(2).select, false);
    EXPECT_EQ(ButtonsFor(2).view, true);
}

TEST(KBest, ViewReportsOnEachSolutionAndRestoresTheFirst) {
    FakeHost h;
    ViewSolutions(h, {1, 4}, 1);
    EXPECT_EQ(h.calls, (std::vector<std::string>{"reports 2 5 busy", "restore 1 busy"}));
    EXPECT_EQ(h.busy, 0);
    h.calls.clear();
    h.confirm = false;  // cancelled: solution 1 is current again all the same
    ViewSolutions(h, {1}, 1);
    EXPECT_EQ(h.calls, (std::vector<std::string>{"restore 1 busy"}));
}

TEST(KBest, SelectFinishesTheRunWithTheChosenSolution) {
    FakeHost h;
    SelectSolution(h, {2});
    EXPECT_EQ(h.calls, (std::vector<std::string>{"restore 3 busy", "endrun busy"}));
    EXPECT_TRUE(h.hidden);
    EXPECT_EQ(h.busy, 0);
    FakeHost two;
    // Two lines are ignored without even an error message, so the list stays empty.
    SelectSolution(two, {0, 1});
    EXPECT_TRUE(two.calls.empty());
    FakeHost failing;
    // Status 1 goes to EngineError with code 0, while 5 gives the general message. The restore
    // call is recorded first, hence the look at the last entry.
    failing.restoreStatus = 1;
    SelectSolution(failing, {0});
    EXPECT_EQ(failing.calls.back(), "engine 0");
    failing.restoreStatus = 5;
    SelectSolution(failing, {0});
    EXPECT_EQ(failing.calls.back(), "An error has occurred.");
    EXPECT_FALSE(failing.hidden);
}

TEST(KBest, RefusedWhileBusyOrWithoutTheModel) {
    FakeHost h;
    h.busy = 1;
    SelectSolution(h, {0});
    ViewSolutions(h, {0}, 1);
    EXPECT_EQ(h.calls, (std::vector<std::string>{"error 1003", "error 1003"}));
    // A refusal must leave the counter alone: the 1 belongs to the run in progress.
    EXPECT_EQ(h.busy, 1);
    FakeHost gone;
    gone.open = false;
    ViewSolutions(gone, {0}, 1);
    EXPECT_EQ(gone.calls, (std::vector<std::string>{"engine 274"}));
    EXPECT_TRUE(gone.hidden);
}

}  // namespace
