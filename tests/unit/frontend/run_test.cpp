// Engine runs of a model window without widgets: what is sent, what runs and
// which report window follows, with a fake program and engine.
#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "frontend/shell/host_logic.h"
#include "frontend/views/run_logic.h"

namespace {

// Stands in for the program and the engine by noting calls for the tests to inspect. Engine output
// goes into the innermost record buffer, popping hands it back to the run code, and OpenTextWindow
// keeps it as "name|text" beside the window kind.
class FakeHost : public RunHost {
public:
    int busy = 0;
    // Both units start at 0, which means output is not diverted. A test sets another number to
    // stand for a file.
    std::map<int, int> items{{ITEM_OUTPUT_UNIT, 0}, {ITEM_TERMINAL_UNIT, 0}};
    std::vector<int> errors;
    std::string text = "MAX = X; X < 4;";
    bool outOfMemory = false;
    std::vector<std::string> loads;  // texts LOADMODEL received
    std::vector<int> bufferLengths;
    std::vector<int> solverModes;
    std::vector<std::string> paths;
    int debugRuns = 0;
    std::vector<std::string> records;
    std::vector<std::pair<int, std::string>> windows;
    std::string engineOutput = " Global optimal solution found.\r\n";
    std::string exportPath;
    bool quiet = false;
    int interrupts = 0, unsent = 0, solveButtonResets = 0;

    bool EngineIdle() override { return busy == 0; }
    // The leading :: selects the free function, which this member would otherwise hide. Using the
    // real counter lets the tests check that each run releases what it took.
    void ChangeBusyCount(int release) override { ::ChangeBusyCount(busy, release); }
    // Indexing the map creates a missing item with the value 0, so a test need not set up every
    // item that is read.
    int GetItem(int item) override { return items[item]; }
    void SetItem(int item, int value) override { items[item] = value; }
    void ShowError(int code, const std::string&) override { errors.push_back(code); }
    void Message(const std::string&) override {}
    bool FetchText(std::string& t) override {
        if (outOfMemory) return false;
        t = text;
        return true;
    }
    void LoadModel(const char* buffer, int length, int count) override {
        // The length is the size of the buffer and the count is the number of characters in it.
        // Only the count is copied, and the terminator is expected directly behind it.
        loads.emplace_back(buffer, static_cast<size_t>(count));
        bufferLengths.push_back(length);
        EXPECT_EQ(buffer[count], '\0');
    }
    void MarkAllModelsUnsent() override { ++unsent; }
    void SetLastSentPath(const std::string&) override {}
    void LockPane0(const std::string&) override {}
    void UnlockPane0() override {}
    bool AskExportPath(int, std::string& path) override {
        path = exportPath;
        return !path.empty();
    }
    void TakeOutputDocument(const std::string&) override {}
    std::vector<bool> statusResets;
    void PrepareStatusWindow(bool reset) override { statusResets.push_back(reset); }
    void PushRecordBuffer() override { records.emplace_back(); }
    bool IsRecordingOutput() override { return !records.empty(); }
    // Needs a matching PushRecordBuffer first, since back() on an empty vector is undefined.
    // Buffers nest, and the newest is returned.
    bool PopRecordBuffer(std::string& t) override {
        t = records.back();
        records.pop_back();
        return true;
    }
    int Solver(int mode, int, int, const std::string& path) override {
        solverModes.push_back(mode);
        paths.push_back(path);
        // Without an open buffer the output is dropped, so a report can only appear if the run
        // code pushed a buffer before it called the engine.
        if (!records.empty()) records.back() += engineOutput;
        return 1;
    }
    // Leaves solverModes alone, so debug runs are counted apart from solver runs.
    int DoDebug() override {
        ++debugRuns;
        if (!records.empty()) records.back() += engineOutput;
        return 1;
    }
    void OpenTextWindow(DocumentKind kind, const std::string& name, const std::string& t) override {
        windows.emplace_back(kind, name + "|" + t);
    }
    void DeleteStatusFile() override {}
    void ResetSolveButton() override { ++solveButtonResets; }
    bool QuietGeneration() override { return quiet; }
    void SetQuietGeneration(bool on) override { quiet = on; }
    void InterruptSolver() override { ++interrupts; }
};

RunDocument Model() {
    RunDocument d;
    d.windowName = "transport";
    return d;
}

}  // namespace

TEST(Runs, TwoSolvesWithoutAnEditSendTheTextOnce) {
    FakeHost h;
    RunDocument d = Model();
    RunEngine(h, d, RUN_SOLVE);
    // The first run cleared the document's send flag, so this one runs the solver on the text the
    // engine already holds.
    RunEngine(h, d, RUN_SOLVE);
    ASSERT_EQ(h.loads.size(), 1u);
    EXPECT_EQ(h.loads[0], h.text);
    EXPECT_EQ(h.solverModes, (std::vector<int>{0, 0}));
    // An edit (or another window's send) makes the next solve send again.
    d.needsSend = 1;
    RunEngine(h, d, RUN_SOLVE);
    EXPECT_EQ(h.loads.size(), 2u);
    // Three runs must leave the busy count balanced, or the next run would be refused as busy. The
    // Solve button is reset once for each run.
    EXPECT_EQ(h.busy, 0);
    EXPECT_EQ(h.solveButtonResets, 3);
}

TEST(Runs, ASolveOpensTheReportWindowOfItsMode) {
    FakeHost h;
    RunDocument d = Model();
    RunEngine(h, d, RUN_SOLVE);
    ASSERT_EQ(h.windows.size(), 1u);
    EXPECT_EQ(h.windows[0].first, 4);
    EXPECT_EQ(h.windows[0].second, "transport| Global optimal solution found.\r\n");
    // Each pair is a run mode and the kind of report window it must open. Mode 0 with kind 4 is
    // checked above.
    const std::pair<int, int> modes[] = {{1, 5}, {4, 14}, {6, 15}, {12, 18}, {16, 19}, {19, 20}, {22, 21}, {5, 0}};
    for (auto [mode, kind] : modes) {
        h.windows.clear();
        RunEngine(h, d, mode);
        ASSERT_EQ(h.windows.size(), 1u) << mode;
        EXPECT_EQ(h.windows[0].first, kind) << mode;
        EXPECT_EQ(ReportKindForMode(mode), kind);
    }
    EXPECT_EQ(h.debugRuns, 1);
    // Each buffer pushed for a run must be popped again, or later output would land in a stale
    // one.
    EXPECT_TRUE(h.records.empty());
}

TEST(Runs, DivertedOutputOpensNoReportWindow) {
    FakeHost h;
    h.items[ITEM_OUTPUT_UNIT] = 7;  // a file
    RunDocument d = Model();
    // The engine still runs, in mode 1, but with output going to unit 7 there is no text to show
    // in a window.
    RunEngine(h, d, RUN_DISPLAY);
    EXPECT_EQ(h.solverModes, (std::vector<int>{1}));
    EXPECT_TRUE(h.windows.empty());
    EXPECT_TRUE(h.records.empty());
}

TEST(Runs, BlankOutputOpensNoWindow) {
    FakeHost h;
    // Spaces and line ends alone count as blank.
    h.engineOutput = "  \r\n";
    RunDocument d = Model();
    RunEngine(h, d, RUN_QUIET);
    EXPECT_TRUE(h.windows.empty());
}

TEST(Runs, RefusalsRunNothing) {
    FakeHost h;
    RunDocument data = Model();
    data.kind = KIND_DATA;
    RunEngine(h, data, RUN_SOLVE);  // only resets the Solve button
    EXPECT_TRUE(h.errors.empty());
    EXPECT_EQ(h.solveButtonResets, 1);
    RunDocument d = Model();
    h.busy = 1;  // another run in progress
    RunEngine(h, d, RUN_SOLVE);
    EXPECT_EQ(h.errors, (std::vector<int>{FE_ERROR_BUSY}));
    EXPECT_EQ(h.busy, 1);  // the other run's count is untouched
    h.busy = 0;
    d.empty = true;
    RunEngine(h, d, RUN_SOLVE);
    EXPECT_EQ(h.errors.back(), FE_ERROR_BUSY);
    EXPECT_TRUE(h.solverModes.empty());
    // Solve during a quiet generation asks to interrupt instead.
    d.empty = false;
    h.quiet = true;
    RunEngine(h, d, RUN_SOLVE);
    EXPECT_EQ(h.interrupts, 1);
    EXPECT_TRUE(h.solverModes.empty());
}

TEST(Runs, OutOfMemoryWhileSendingAbortsTheRun) {
    FakeHost h;
    h.outOfMemory = true;
    RunDocument d = Model();
    RunEngine(h, d, RUN_SOLVE);
    EXPECT_EQ(h.errors, (std::vector<int>{FE_ERROR_NO_MEMORY}));
    EXPECT_TRUE(h.solverModes.empty());  // never the text the engine held before
    // The flag stays set, so the next run tries to send again. The busy count is released on this
    // failure path too.
    EXPECT_EQ(d.needsSend, 1);
    EXPECT_EQ(h.busy, 0);
}

TEST(Runs, LongTextIsSentWhole) {
    FakeHost h;
    h.text = std::string(100000, 'x') + ";";
    RunDocument d = Model();
    EXPECT_TRUE(SendModelToEngine(h, d));
    ASSERT_EQ(h.loads.size(), 1u);
    EXPECT_EQ(h.loads[0], h.text);
    // 100001 characters need a buffer of 100002, with one place for the terminator.
    EXPECT_EQ(h.bufferLengths[0], static_cast<int>(h.text.size()) + 1);
    // The syntax mode follows the window's kind on every send.
    d.kind = KIND_CLASSIC_MODEL;
    // The text has not changed since the first send, so only the syntax item is updated and the
    // number of loads stays at 1.
    SendModelToEngine(h, d);
    EXPECT_EQ(h.items[ITEM_SYNTAX_MODE], 1);
    EXPECT_EQ(h.loads.size(), 1u);
}

TEST(Runs, ExportPaths) {
    FakeHost h;
    RunDocument d = Model();
    h.exportPath = "";
    RunEngine(h, d, RUN_EXPORT_MPS);  // cancelled
    EXPECT_TRUE(h.solverModes.empty());
    h.exportPath = "/tmp/model.mps";
    RunEngine(h, d, RUN_EXPORT_MPS);
    ASSERT_EQ(h.paths.size(), 1u);
    // The engine gets the path in a field of exactly 200 characters. "/tmp/model.mps" fills 14 of
    // them and the 15th is a null character.
    EXPECT_EQ(h.paths[0].size(), 200u);
    EXPECT_EQ(h.paths[0].substr(0, 15), std::string("/tmp/model.mps") + '\0');
    // A path the engine would cut is refused, not cut.
    h.exportPath = "/tmp/" + std::string(200, 'a') + ".mpi";
    // This path has 5 + 200 + 4 = 209 characters. It gives the only error of the test, because
    // cancelling reported none.
    RunEngine(h, d, RUN_EXPORT_MPI);
    EXPECT_EQ(h.paths.size(), 1u);
    EXPECT_EQ(h.errors, (std::vector<int>{FE_ERROR_EXPORT_PATH}));
    std::string arg;
    // 200 characters fill the field completely, with no null character behind them; 201 is the
    // first length refused.
    EXPECT_TRUE(ExportPathArgument(std::string(200, 'p'), arg));
    EXPECT_FALSE(ExportPathArgument(std::string(201, 'p'), arg));
}

TEST(Runs, QuietGeneration) {
    FakeHost h;
    RunDocument d = Model();
    EXPECT_EQ(GenerateQuietly(h, d), 1);
    EXPECT_EQ(h.solverModes, (std::vector<int>{RUN_QUIET}));
    EXPECT_EQ(h.statusResets, (std::vector<bool>{false}));  // shown, not reset
    // No window opens although the fake engine wrote text that is not blank. The quiet flag and
    // the busy count are both back at rest afterwards.
    EXPECT_TRUE(h.windows.empty());
    EXPECT_FALSE(h.quiet);
    EXPECT_EQ(h.busy, 0);
    d.empty = true;
    EXPECT_EQ(GenerateQuietly(h, d), 0);
    EXPECT_EQ(h.errors, (std::vector<int>{FE_ERROR_NO_MODEL}));
}
