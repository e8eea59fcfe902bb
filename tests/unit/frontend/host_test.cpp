// The engine host without widgets: output buffer, record buffers, command
// lines, the waiting loop, progress, clock and start-up helpers.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>

#include "engine/kernel/text_utils.h"
#include "frontend/shell/host_logic.h"

namespace {

// Records what the output host sends to the Command Window. Setting can_open to false makes
// opening fail, which is how the tests provoke a failed flush; opened_empty counts windows opened
// without the ": " prompt.
class FakeWindow : public CommandWindowSink {
public:
    bool exists = false;
    bool can_open = true;
    std::string text;
    std::vector<int> errors;
    int opened_empty = 0;
    bool CommandWindowExists() override { return exists; }
    bool OpenCommandWindow(int fill) override {
        if (!exists && can_open) {
            exists = true;
            if (fill) text = ": ";
            else ++opened_empty;
        }
        return exists;
    }
    void AppendOutput(const std::string& t) override { text += t; }
    void MarkCommandWindowNotModified() override {}
    void ShowError(int code) override { errors.push_back(code); }
};

// Items that were not set read as 0, so a plain Items{} means that routing and error dialogs are
// off.
struct Items {
    std::map<int, int> values;
    int operator()(int item) const {
        auto it = values.find(item);
        return it == values.end() ? 0 : it->second;
    }
};

}  // namespace

// The second argument of TEXTOUTF ends the line and the third asks for immediate output. A
// finished line opens the window at once, without a prompt, and the text is compared after a
// flush, by which time CR LF has been added.
TEST(OutputHost, FirstLineCreatesEmptyCommandWindow) {
    FakeWindow w;
    OutputHost out(w, Items{});
    out.TEXTOUTF("hello", 1, 0);
    EXPECT_TRUE(w.exists);
    EXPECT_EQ(w.opened_empty, 1);
    out.FlushOutput();
    EXPECT_EQ(w.text, "hello\r\n");
}

TEST(OutputHost, TextWithoutLineEndWaitsForFlush) {
    FakeWindow w;
    OutputHost out(w, Items{});
    out.TEXTOUTF("part", 0, 0);
    EXPECT_FALSE(w.exists);
    out.FlushOutput();
    EXPECT_EQ(w.text, "part");
}

// Text waiting in the buffer must go out ahead of the immediate text, or the prompt would appear
// before the line "a".
TEST(OutputHost, ImmediateTextBypassesBuffer) {
    FakeWindow w;
    w.exists = true;
    OutputHost out(w, Items{});
    out.TEXTOUTF("a", 1, 0);
    out.TEXTOUTF(": ", 0, 1);
    EXPECT_EQ(w.text, "a\r\n: ");
    EXPECT_EQ(out.Length(), 0);
}

// While flushes fail the buffer cannot be emptied, yet each line brings 700 characters and a line
// end. The buffer must stay within CAPACITY, and its terminator must agree with Length after each
// call. Once the window can open, the next flush empties what was kept.
TEST(OutputHost, NeverExceedsCapacityAfterFailedFlush) {
    FakeWindow w;
    w.can_open = false;  // every flush fails: no Command Window can be made
    OutputHost out(w, Items{});
    std::string line(700, 'x');
    for (int i = 0; i < 10; ++i) {
        out.BufferOutput(line.c_str(), 1, 0);
        ASSERT_LE(out.Length(), OutputHost::CAPACITY);
        ASSERT_EQ(std::strlen(out.Buffer()), static_cast<size_t>(out.Length()));
    }
    w.can_open = true;
    out.FlushOutput();
    EXPECT_LE(w.text.size(), static_cast<size_t>(OutputHost::CAPACITY));
    EXPECT_EQ(out.Length(), 0);
}

// Each line takes 502 bytes with its CR LF, 5020 in total, collected by the record buffer without
// opening a window. The caller owns the popped text and must free it; a pop with no record buffer
// left returns null.
TEST(OutputHost, RecordBufferCapturesPendingAndGrows) {
    FakeWindow w;
    OutputHost out(w, Items{});
    ASSERT_EQ(out.PushRecordBuffer(), 1);
    std::string line(500, 'r');
    for (int i = 0; i < 10; ++i) out.TEXTOUTF(line.c_str(), 1, 0);
    char* text = out.PopRecordBuffer();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(std::strlen(text), 10u * 502u);
    std::free(text);
    EXPECT_FALSE(w.exists);
    EXPECT_EQ(out.PopRecordBuffer(), nullptr);
}

// When the record buffer cannot grow, the text stays in the output buffer: 1200 characters and CR
// LF make 1202. The second line must then respect CAPACITY although the first was not cleared.
TEST(OutputHost, FailedRecordGrowthKeepsOutputAndReports) {
    FakeWindow w;
    OutputHost out(w, Items{});
    out.PushRecordBuffer();
    std::string line(1200, 'r');
    out.BufferOutput(line.c_str(), 1, 0);
    out.FailNextRecordGrowth();
    out.FlushOutput();
    EXPECT_EQ(w.errors, std::vector<int>{FE_ERROR_REPORT_MEMORY});
    EXPECT_EQ(out.Length(), 1202);
    out.BufferOutput(line.c_str(), 1, 0);  // no room behind the kept text
    EXPECT_LE(out.Length(), OutputHost::CAPACITY);
    std::free(out.PopRecordBuffer());
}

// With ITEM_OROUTE set, a pushed record buffer alone does not capture output; it takes RECORD(1)
// from the engine. ITEM_ERRDLG must be set as well, because RECORD has no effect without it, as
// the next test shows.
TEST(OutputHost, RouteToCommandWindowSkipsRecordUnlessEngineRecords) {
    FakeWindow w;
    Items items;
    items.values[ITEM_OROUTE] = 1;
    items.values[ITEM_ERRDLG] = 1;
    OutputHost out(w, items);
    out.PushRecordBuffer();
    EXPECT_EQ(out.IsRecordingOutput(), 0);
    out.RECORD(1);
    EXPECT_EQ(out.IsRecordingOutput(), 1);
    out.RECORD(0);
    std::free(out.PopRecordBuffer());
}

TEST(OutputHost, RecordAndEboxOnlyWithErrorDialogs) {
    FakeWindow w;
    OutputHost out(w, Items{});
    out.RECORD(1);
    EXPECT_EQ(out.RecordDepth(), 0);
}

// With a log open and echo off, text goes to the file and not to the window.
TEST(OutputHost, LogWithoutEchoAndWriteFailure) {
    FakeWindow w;
    OutputHost out(w, Items{});
    const std::string path = testing::TempDir() + "praxo_log_test.log";
    ASSERT_TRUE(out.OpenLog(std::fopen(path.c_str(), "wb")));
    out.TEXTOUTF("to log", 1, 0);
    out.FlushOutput();
    out.CloseLog();
    std::ifstream f(path);
    std::string content((std::istreambuf_iterator<char>(f)), {});
    EXPECT_EQ(content, "to log\n");  // a line feed alone in the file
    EXPECT_EQ(w.text, "");
    // On Linux, /dev/full opens normally but writes to it fail for lack of space. Where it does
    // not exist this part is skipped. After the failure the error is reported, the echoed text
    // still reaches the window and the buffer is emptied, so the lost line is not tried again.
    FILE* full = std::fopen("/dev/full", "w");
    if (full != nullptr) {
        out.UseLogStream(full);
        out.SetEcho(1);
        out.TEXTOUTF("lost", 1, 0);
        out.FlushOutput();
        EXPECT_EQ(w.errors, std::vector<int>{FE_ERROR_LOG_WRITE});
        EXPECT_EQ(w.text, "lost\r\n");
        EXPECT_EQ(out.Length(), 0);
    }
}

TEST(CommandLine, TypedLineReachesTheEngineWhole) {
    // A typed or pasted line of any length comes in pieces of at most the
    // engine's width, cut before a blank, each marked, nothing lost; a line
    // entered meanwhile waits behind it and comes next, whole.
    PendingCommand p;
    ScriptInput s;
    // The line is 1909 characters long: 6, then 499 times 2, then 3, 900 and 2. At most 800 fit in
    // a piece, so at least three pieces are needed and one of them lies in the middle. The blanks
    // before the line end are dropped.
    std::string line = "MAX= Y";
    for (int k = 1; k < 500; ++k) line += "+Y";
    line += " + " + std::string(900, 'z') + " ;";
    EnterCommandLine(p, line + "  \r\n");
    char buf[COMMAND_LINE_WIDTH];
    int count = -1;
    std::string joined;
    std::vector<int> pieces;
    do {
        pieces.push_back(GetNextCommandLine(p, s, buf, COMMAND_LINE_WIDTH, count, nullptr));
        EXPECT_LE(count, COMMAND_LINE_WIDTH);
        joined.append(buf, static_cast<size_t>(count));
        // Entered while the long line is being handed out (Enter pressed
        // again at once, or more lines of a paste).
        if (pieces.size() == 1) {
            EnterCommandLine(p, "second\r\n");
            EnterCommandLine(p, "\r\n");
            EnterCommandLine(p, "third\r\n");
        }
    } while ((pieces.back() & INPUT_PIECE_GOES_ON) != 0);
    // The flags show a piece's place in its line: the first has only GOES_ON, middle ones have
    // both flags, the last has only CONTINUES, and a line that fits whole returns 0.
    EXPECT_EQ(joined, line);
    ASSERT_GE(pieces.size(), 3u);
    EXPECT_EQ(pieces.front(), INPUT_PIECE_GOES_ON);
    for (size_t k = 1; k + 1 < pieces.size(); ++k) EXPECT_EQ(pieces[k], INPUT_PIECE_CONTINUES | INPUT_PIECE_GOES_ON);
    EXPECT_EQ(pieces.back(), INPUT_PIECE_CONTINUES);
    // Still pending, because the three lines entered during the first piece are queued; the flag
    // drops after the last of them is taken.
    EXPECT_EQ(p.linePending, 1);
    for (const char* next : {"second", "", "third"}) {
        EXPECT_EQ(GetNextCommandLine(p, s, buf, COMMAND_LINE_WIDTH, count, nullptr), 0);
        EXPECT_EQ(std::string(buf, static_cast<size_t>(count)), next);
    }
    EXPECT_EQ(p.linePending, 0);
    // A line of exactly the width comes whole.
    EnterCommandLine(p, std::string(COMMAND_LINE_WIDTH, 'a') + "\r\n");
    EXPECT_EQ(GetNextCommandLine(p, s, buf, COMMAND_LINE_WIDTH, count, nullptr), 0);
    EXPECT_EQ(count, COMMAND_LINE_WIDTH);
    EXPECT_EQ(p.linePending, 0);
}

// An empty typed line is a command of its own, returned with count 0 ahead of the script. Blank
// script lines are skipped instead, so "two" follows "one" directly. Taking the last script line
// also releases the script and calls undo once.
TEST(CommandLine, EmptyLineAndTypedBeforeScript) {
    PendingCommand p;
    ScriptInput s;
    s.held = true;
    s.text = "one\r\n\r\n\ntwo";
    EnterCommandLine(p, "\r\n");
    char buf[COMMAND_LINE_WIDTH];
    int count = -1, undone = 0;
    auto undo = [&] { ++undone; };
    GetNextCommandLine(p, s, buf, COMMAND_LINE_WIDTH, count, undo);
    EXPECT_EQ(count, 0);
    GetNextCommandLine(p, s, buf, COMMAND_LINE_WIDTH, count, undo);
    EXPECT_EQ(std::string(buf, static_cast<size_t>(count)), "one");
    EXPECT_EQ(undone, 0);
    GetNextCommandLine(p, s, buf, COMMAND_LINE_WIDTH, count, undo);
    EXPECT_EQ(std::string(buf, static_cast<size_t>(count)), "two");
    EXPECT_EQ(undone, 1);  // undone together with the last line
    EXPECT_FALSE(s.held);
}

TEST(CommandLine, LongScriptLineComesInPieces) {
    // Cut at 800 where the line has no blank, else before its last blank
    // within reach; every piece marked, nothing lost.
    PendingCommand p;
    ScriptInput s;
    s.held = true;
    // The text up to the last "c" is exactly 800 characters, so the blank lies just behind a full
    // piece. It still counts as the cutting point and opens the next piece, " dd;", while the
    // blanks at the end of the line are dropped.
    const std::string words = "x = " + std::string(796, 'c') + " dd;  ";
    s.text = std::string(1000, 'b') + "\r\n" + words + "\nend";
    char buf[COMMAND_LINE_WIDTH];
    int count = 0;
    auto next = [&](int expected_piece) {
        EXPECT_EQ(GetNextCommandLine(p, s, buf, COMMAND_LINE_WIDTH, count, [] {}), expected_piece);
        return std::string(buf, static_cast<size_t>(count));
    };
    EXPECT_EQ(next(INPUT_PIECE_GOES_ON), std::string(800, 'b'));
    EXPECT_EQ(next(INPUT_PIECE_CONTINUES), std::string(200, 'b'));
    EXPECT_EQ(next(INPUT_PIECE_GOES_ON), "x = " + std::string(796, 'c'));
    EXPECT_EQ(next(INPUT_PIECE_CONTINUES), " dd;");
    EXPECT_EQ(next(0), "end");
    EXPECT_FALSE(s.held);
}

namespace {
// A scripted pump: each entry is one pumped message's effect.
class ScriptPump : public MessagePump {
public:
    // A test queues the effects in the order in which the loop shall meet them; each returns true
    // to keep the loop running.
    std::deque<std::function<bool()>> messages;  // false = quit message
    bool exited = false;
    PendingCommand* pending = nullptr;
    ScriptInput script;
    bool MessageWaiting() override { return false; }
    bool OnIdle(int) override { return false; }
    bool PumpMessage(bool& idle) override {
        idle = true;
        // An empty queue acts as a quit message, so a loop that misses its reason to stop ends
        // instead of hanging the test.
        if (messages.empty()) return false;
        auto m = messages.front();
        messages.pop_front();
        return m();
    }
    void ExitInstance() override { exited = true; }
    bool TakeCommandLine(char* buffer, int width, int& count) override {
        // Without a pending line the loop must go on pumping, so false is returned and count is
        // left as it was.
        if (pending == nullptr || !pending->linePending) return false;
        GetNextCommandLine(*pending, script, buffer, width, count, nullptr);
        return true;
    }
};
}  // namespace

TEST(EventLoop, QuitMessageSetsCountZeroAndQuit) {
    ScriptPump pump;
    LoopFlags flags;
    char buf[COMMAND_LINE_WIDTH];
    // Both start at 77, so the values checked below must have been written by the loop.
    int count = 77, quit = 77;
    pump.messages.push_back([] { return false; });
    EventLoop(pump, flags, buf, COMMAND_LINE_WIDTH, count, quit);
    EXPECT_TRUE(pump.exited);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(quit, 1);
    EXPECT_EQ(flags.loopStarted, 1);
}

// One pump and one set of flags serve three runs that end for different reasons. A typed line
// returns its text, a queued take returns count 0 without quitting and clears its flag, and
// exiting returns count 0 with quit set. The first message has no effect and shows that the loop
// keeps waiting.
TEST(EventLoop, TypedLineTakeAndExit) {
    ScriptPump pump;
    PendingCommand pending;
    pump.pending = &pending;
    LoopFlags flags;
    char buf[COMMAND_LINE_WIDTH];
    int count = 0, quit = 0;
    pump.messages.push_back([] { return true; });
    pump.messages.push_back([&] {
        EnterCommandLine(pending, "GEN\r\n");
        return true;
    });
    EventLoop(pump, flags, buf, COMMAND_LINE_WIDTH, count, quit);
    EXPECT_EQ(std::string(buf, static_cast<size_t>(count)), "GEN");
    EXPECT_EQ(quit, 0);

    pump.messages.push_back([&] { flags.takeQueued = 1; return true; });
    EventLoop(pump, flags, buf, COMMAND_LINE_WIDTH, count, quit);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(quit, 0);
    EXPECT_EQ(flags.takeQueued, 0);

    pump.messages.push_back([&] { flags.exiting = 1; return true; });
    EventLoop(pump, flags, buf, COMMAND_LINE_WIDTH, count, quit);
    EXPECT_EQ(count, 0);
    EXPECT_EQ(quit, 1);
}

// Neither counter drops below 0. In the solve counter the sign of the step matters and not its
// size, so 7 raises it from 0 to 1, while a step of 0 resets it.
TEST(Counters, BusyAndSolve) {
    int busy = 0;
    ChangeBusyCount(busy, 0);
    ChangeBusyCount(busy, 1);
    ChangeBusyCount(busy, 1);
    EXPECT_EQ(busy, 0);
    int c = 0;
    for (int d : {-5, -1, -1}) c = NextSolveCounter(c, d);
    EXPECT_EQ(c, 0);
    c = NextSolveCounter(c, 7);
    EXPECT_EQ(c, 1);
    EXPECT_EQ(NextSolveCounter(c, 0), 0);
}

// The divisor scales the maximum into 16 bits: 10000000 / 153 is 65359, while 152 would give
// 65789, above 65535. The step is a fortieth of the maximum, rounded down but at least 1, which
// gives 250000, 2 and 1. A second BeginProgress is refused while a progress display exists.
TEST(Progress, Arithmetic) {
    struct Case { int max, divisor, range, step; } cases[] = {
        {10000000, 153, 65359, 250000}, {100, 1, 100, 2}, {0, 1, 0, 1}};
    for (const Case& c : cases) {
        ProgressState p;
        ASSERT_TRUE(BeginProgress(p, c.max));
        EXPECT_EQ(p.divisor, c.divisor);
        EXPECT_EQ(p.rangeEnd, c.range);
        EXPECT_EQ(p.step, c.step);
        EXPECT_FALSE(BeginProgress(p, 5));
    }
    // With a maximum of 100 the step is 2. Position 1 is below the next update point and is
    // ignored; 50 is shown and moves that point to 52; 150 would move it to 152, so it is held at
    // 100.
    ProgressState p;
    BeginProgress(p, 100);
    EXPECT_FALSE(StepProgress(p, 1));
    EXPECT_TRUE(StepProgress(p, 50));
    EXPECT_EQ(p.position, 50);
    EXPECT_EQ(p.next, 52);
    EXPECT_TRUE(StepProgress(p, 150));  // past the end: next is clamped
    EXPECT_EQ(p.next, 100);
    EndProgress(p);
    EXPECT_FALSE(p.exists);
    ProgressState zero;
    BeginProgress(zero, 0);
    EXPECT_FALSE(StepProgress(zero, 0));
}

// Hours above 12 are reduced by 12, but midnight stays 0 and noon stays 12. A one-digit hour gets
// a leading blank, which keeps the texts equally wide.
TEST(Clock, Text) {
    EXPECT_EQ(ClockText(13, 7), " 1:07 pm");
    EXPECT_EQ(ClockText(0, 5), " 0:05 am");
    EXPECT_EQ(ClockText(12, 30), "12:30 pm");
}

// Tracing is switched on by the presence of praxo.trc when Init runs. Checkpoint 100 starts the
// log afresh, so the 250 of the first run is gone and 100 and 142 remain. The process number in
// the folder name keeps test runs apart.
TEST(Startup, TraceCheckpoints) {
    const std::string dir = testing::TempDir() + "praxo_trace_" + std::to_string(getpid()) + "/";
    std::filesystem::create_directories(dir);
    std::ofstream(dir + "praxo.trc") << "";
    StartupTrace t;
    t.Init(dir);
    ASSERT_TRUE(t.On());
    for (int n : {100, 142, 250}) t.Checkpoint(n);
    t.Checkpoint(100);  // a new start empties the log
    t.Checkpoint(142);
    std::ifstream f(dir + "praxo.log");
    std::string content((std::istreambuf_iterator<char>(f)), {});
    EXPECT_EQ(content, "100\n142\n");
    std::filesystem::remove(dir + "praxo.trc");
    StartupTrace off;
    off.Init(dir);
    EXPECT_FALSE(off.On());
}

TEST(Startup, FirstMissingLibraryIsNamed) {
    const std::string dir = testing::TempDir() + "praxo_libs_" + std::to_string(getpid()) + "/";
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    std::vector<void*> handles;
    EXPECT_EQ(CheckRuntimeFiles(dir, {"liba.so", "libb.so"}, handles), dir + "liba.so");
    std::ofstream(dir + "liba.so") << "not a library";
    EXPECT_EQ(CheckRuntimeFiles(dir, {"liba.so", "libb.so"}, handles), dir + "libb.so");
    std::ofstream(dir + "libb.so") << "not a library";
    EXPECT_EQ(CheckRuntimeFiles(dir, {"liba.so", "libb.so"}, handles), dir + "liba.so");  // fails to load
    EXPECT_TRUE(handles.empty());
}

TEST(Startup, EngineMemorySizing) {
    // An allocator that refuses anything above a limit and remembers sizes.
    int64_t limit = 0;
    std::vector<int64_t> asked;
    // The address returned is a dummy that must not be read or written, so the test relies on
    // SizeEngineMemory merely passing it on.
    Allocator alloc = [&](int64_t bytes) -> void* {
        asked.push_back(bytes);
        return bytes <= limit ? reinterpret_cast<void*>(0x1000) : nullptr;
    };
    auto release = [](void*) {};
    void* block = nullptr;

    limit = int64_t{1} << 40;
    const int64_t big = MemoryRequestBytes(4096, 32);  // 4 GB: needs 64 bits
    EXPECT_EQ(big, int64_t{4096} << 20);
    EXPECT_EQ(SizeEngineMemory(big, &block, alloc, release), big);  // whole, no reserve

    // The 33554432 bytes asked for are refused, so a smaller size is searched for and a reserve of
    // 512000 is taken off. The result must lie above 9477992 and at most at 9488000, which allows
    // 10000 for the search and 8 for rounding to a multiple of 8.
    limit = 10000000;
    const int64_t got = SizeEngineMemory(int64_t{32} << 20, &block, alloc, release);
    EXPECT_GT(got, limit - 512000 - 10000 - 8);
    EXPECT_LE(got, limit - 512000);
    EXPECT_EQ(got % 8, 0);

    limit = 500000;  // bisected size minus the reserve is below 64,000
    EXPECT_EQ(SizeEngineMemory(int64_t{32} << 20, &block, alloc, release), 0);

    // "None" (0) asks for the default limit instead of stopping start-up.
    EXPECT_EQ(MemoryRequestBytes(0, 32), int64_t{32} << 20);
    EXPECT_EQ(StartupFailureText(6),
              "Unable to initialize the Praxo application (6). Please contact KORVA Systems technical support.");
}
