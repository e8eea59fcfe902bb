// The solver status window without widgets, and the texts and answers of the
// run-time prompts.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "frontend/shell/prompt_logic.h"
#include "frontend/shell/status_logic.h"

namespace {
StatusModel Window(int posd = 0) {
    StatusModel m;
    // posd is captured by value, so the hook stays valid after the model is returned. It is set
    // before Reset, and items other than 86 read as 0.
    m.engineItem = [posd](int item) { return item == 86 ? posd : 0; };
    m.Reset(1);
    return m;
}
}  // namespace

TEST(StatusWindow, MemoryShownInK) {
    StatusModel m = Window();
    m.updateInterval = 2;
    // The first argument is a free count, the second the total, and the field shows (total - free)
    // / 256: (257000 - 1000) / 256 = 1000.
    EXPECT_TRUE(m.ShowMemory(1000, 257000, 100));
    EXPECT_EQ(m.Field(SC_MEMORY), "1000");
    // A repeat within the interval is dropped.
    EXPECT_FALSE(m.ShowMemory(2000, 257000, 101));
    EXPECT_EQ(m.Field(SC_MEMORY), "1000");
    // A negated free count is shown at once.
    EXPECT_TRUE(m.ShowMemory(-257000 + 256 * 5, 257000, 101));
    // The minus sign makes the count skip the interval and is removed first: 255720 free leaves
    // 1280, and 1280 / 256 = 5.
    EXPECT_EQ(m.Field(SC_MEMORY), "5");
    EXPECT_TRUE(m.ShowMemory(-1000, 257000, 101));
    EXPECT_EQ(m.Field(SC_MEMORY), "1000");
    // After the interval a positive count is shown again.
    EXPECT_TRUE(m.ShowMemory(1000 + 256 * 3, 257000, 103));
    EXPECT_EQ(m.Field(SC_MEMORY), "997");
}

TEST(StatusWindow, ElapsedTimeText) {
    struct Case {
        double seconds;
        const char* text;
    };
    // Seconds are rounded before they are split, so 3599.6 becomes 3600 and carries to 01:00:00.
    // Hours grow past two digits instead of wrapping, and a negative time shows as zero.
    const Case cases[] = {{0, "00:00:00"},           {0.49, "00:00:00"},       {0.5, "00:00:01"},
                          {3599.6, "01:00:00"},      {100 * 3600.0, "100:00:00"}, {61.2, "00:01:01"},
                          {99 * 3600 + 3599, "99:59:59"}, {-3, "00:00:00"}};
    for (const Case& c : cases) EXPECT_EQ(ElapsedText(c.seconds), c.text) << c.seconds;
    // Shown at most once per new time stamp.
    StatusModel m = Window();
    double clock = 5;
    // The clock is read through a reference, so the test can move it. At the same stamp 50 the
    // reading of 9 is held back and the field stays at 5; stamp 60 lets it through.
    m.runClock = [&clock] { return clock; };
    m.OnStatusUpdate(-1, 10, 50);
    EXPECT_EQ(m.Field(SC_ELAPSED), "00:00:05");
    clock = 9;
    m.OnStatusUpdate(-1, 11, 50);
    EXPECT_EQ(m.Field(SC_ELAPSED), "00:00:05");
    m.OnStatusUpdate(1024, 0, 60);
    EXPECT_EQ(m.Field(SC_ELAPSED), "00:00:09");
}

TEST(StatusWindow, ModelClassText) {
    EXPECT_EQ(ModelClassText(2, 1), "PILP/POSD");
    EXPECT_EQ(ModelClassText(2, 0), "PILP");
    EXPECT_EQ(ModelClassText(0, 1), ". . .");
    EXPECT_EQ(ModelClassText(12, 0), "MICONE");
    StatusModel m = Window(1);
    m.OnStatusUpdate(-8, 2, 10);
    EXPECT_EQ(m.Field(SC_MODEL_CLASS), "PILP/POSD");
}

TEST(StatusWindow, ReportsWithinTheIntervalAreDropped) {
    StatusModel m = Window();
    m.updateInterval = 2;
    // A positive code respects the interval: after 10, a report at 11 is one short of the 2
    // needed. The negated code reaches the same field at once.
    EXPECT_TRUE(m.OnStatusUpdate(1, 100, 10));
    EXPECT_FALSE(m.OnStatusUpdate(1, 200, 11));
    EXPECT_EQ(m.Field(SC_VARIABLES), "100");
    EXPECT_TRUE(m.OnStatusUpdate(-1, 300, 11));
    EXPECT_EQ(m.Field(SC_VARIABLES), "300");
    // Interval 0: every report is shown.
    m.updateInterval = 0;
    EXPECT_TRUE(m.OnStatusUpdate(2, 7, 11));
    EXPECT_TRUE(m.OnStatusUpdate(2, 8, 11));
    EXPECT_EQ(m.Field(SC_CONSTRAINTS), "8");
    // Codes 1..7 go to their controls.
    const int controls[7] = {129, 136, 147, 133, 148, 138, 131};
    for (int c = 1; c <= 7; ++c) {
        m.OnStatusUpdate(-c, 40 + c, 12);
        EXPECT_EQ(m.Field(controls[c - 1]), std::to_string(40 + c)) << c;
    }
}

TEST(StatusWindow, ResetShowsNotAvailable) {
    StatusModel m = Window();
    EXPECT_EQ(m.Field(SC_BEST_OBJECTIVE), ". . .");
    EXPECT_EQ(m.Field(SC_OBJECTIVE_BOUND), ". . .");
    EXPECT_EQ(m.Field(SC_STEPS), ". . .");
    EXPECT_EQ(m.Field(SC_ACTIVE), ". . .");
    EXPECT_EQ(m.Field(SC_STATE), "Unknown");
    EXPECT_EQ(m.Field(SC_OBJECTIVE), "0");
    m.modelName = "transport";
    m.Reset(0);
    EXPECT_EQ(m.title, "Praxo 19.0 Solver Status [transport]");
    EXPECT_STREQ(StateName(8), "Local Opt");
    EXPECT_STREQ(StateName(-1), "Unknown");
    EXPECT_STREQ(StateName(12), "Unknown");
    EXPECT_EQ(StatusRealText(-0.0), "0");
    EXPECT_EQ(StatusRealText(-1e200), ". . .");
    EXPECT_EQ(StatusRealText(1234.5), "1234.5");
}

TEST(StatusWindow, SolverProgressAndTheInterruptWord) {
    StatusModel m = Window();
    m.updateInterval = 2;
    // Slots checked below: ints[0] state, ints[3] iterations, ints[11] active; d[1] objective,
    // d[2] bound, d[3] best objective. ints[5] is the word written back to the caller, and
    // ints[12] is the quiet flag.
    int32_t ints[15] = {8, 0, 3, 120, 4, 0, 50, 0, 0, 0, 1, 7, 0, 0, 3};
    double d[4] = {0.0, 42.5, 40.0, 41.0};
    EXPECT_TRUE(m.OnSolverProgress(ints, d, 100));
    EXPECT_EQ(m.Field(SC_OBJECTIVE), "42.5");
    EXPECT_EQ(m.Field(SC_SOLVER_TYPE), "B-and-B");
    EXPECT_EQ(m.Field(SC_BEST_OBJECTIVE), "41");
    EXPECT_EQ(m.Field(SC_OBJECTIVE_BOUND), "40");
    EXPECT_EQ(m.Field(SC_ITERATIONS), "120");
    EXPECT_EQ(m.Field(SC_ACTIVE), "7");
    EXPECT_EQ(m.Field(SC_STATE), "Local Opt");
    EXPECT_EQ(m.Field(SC_MODEL_CLASS), "MILP");
    // Too soon: dropped, but the interrupt word is always written.
    m.interruptFlag = 0;
    ints[3] = 999;
    ints[5] = 77;
    // The 77 and 999 are put in to show what the dropped call does: the word is overwritten with
    // 0, while the iteration field keeps 120.
    EXPECT_FALSE(m.OnSolverProgress(ints, d, 101));
    EXPECT_EQ(ints[5], 0);
    EXPECT_EQ(m.Field(SC_ITERATIONS), "120");
    // A pending interrupt forces the refresh; the quiet flag writes only the word.
    m.interruptFlag = INTERRUPT_SOLVER_ONLY;
    EXPECT_TRUE(m.OnSolverProgress(ints, d, 101));
    EXPECT_EQ(ints[5], 4);
    ints[12] = 1;
    m.interruptFlag = INTERRUPT_BY_USER;
    // At 200 the interval is long over, so the false result comes from ints[12]; the word still
    // gets the user interrupt, 1.
    EXPECT_FALSE(m.OnSolverProgress(ints, d, 200));
    EXPECT_EQ(ints[5], 1);
}

TEST(StatusWindow, CalcInterruptChoices) {
    EXPECT_EQ(CalcInterruptFlag(true, 0), 1);
    // "Interrupt Solver but continue Calc script": the next poll answers 4.
    EXPECT_EQ(CalcInterruptFlag(true, 1), 4);
    EXPECT_EQ(CalcInterruptFlag(true, 2), 0);
    EXPECT_EQ(CalcInterruptFlag(false, 0), 0);
    EXPECT_TRUE(AskCalcInterrupt(1, 2));
    EXPECT_FALSE(AskCalcInterrupt(1, 1));
    EXPECT_FALSE(AskCalcInterrupt(0, 3));
}

TEST(Prompts, ResponseBuffer) {
    std::vector<char> buffer(800, 'x');
    // count goes in as the room and comes back as the length stored. The room left over is filled
    // with zero bytes.
    int count = 800;
    StoreResponse("abc", buffer.data(), count);
    EXPECT_EQ(count, 3);
    EXPECT_EQ(std::memcmp(buffer.data(), "abc", 3), 0);
    for (size_t i = 3; i < 800; ++i) ASSERT_EQ(buffer[i], '\0') << i;
    // An answer longer than the room is cut to it.
    char small[4] = {'x', 'x', 'x', 'x'};
    count = 2;
    // With a room of 2 the last two bytes must stay x: no terminator is written past the room.
    StoreResponse("abcdef", small, count);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(std::string(small, 4), "abxx");
}

TEST(Prompts, PauseAndOtherTexts) {
    EXPECT_EQ(PauseText("anything", 0), PAUSE_DEFAULT_TEXT);
    EXPECT_NE(std::string(PAUSE_DEFAULT_TEXT).find("commmand"), std::string::npos);
    EXPECT_EQ(PauseText(nullptr, 5), PAUSE_DEFAULT_TEXT);
    // The given length cuts the text, here to 15 characters; a length beyond the end, as 10 for
    // "ab", takes the whole text.
    EXPECT_EQ(PauseText("Check the data.xyz", 15), "Check the data.");
    EXPECT_EQ(PauseText("ab", 10), "ab");
    EXPECT_STREQ(RuntimeValuePrompt(2), "Please input an initial value for:");
    EXPECT_STREQ(RuntimeValuePrompt(1), "Please input a value for:");
    // An ampersand marks a mnemonic in dialog text, so each one is doubled to show as itself; two
    // become four.
    EXPECT_EQ(EscapeMnemonics("A & B && C"), "A && B &&&& C");
    const std::string clip = ErrorClipboardText(12, "Text.\r\n");
    EXPECT_EQ(clip, std::string(80, '-') + "\r\n [Error Code:   12]\r\n\r\nText.\r\n" + std::string(80, '-'));
    EXPECT_EQ(ErrorHelpPage(12), "error12.htm");
    EXPECT_EQ(ErrorHelpPage(1017), "error1017.htm");
    EXPECT_EQ(ErrorHelpPage(9999), "error9999.htm");
    EXPECT_EQ(ErrorHelpPage(10004), "error9999.htm");
    EXPECT_TRUE(ErrorDialogOffersInterrupt(2, 0));
    EXPECT_FALSE(ErrorDialogOffersInterrupt(1, 0));
    EXPECT_FALSE(ErrorDialogOffersInterrupt(2, 1));
    EXPECT_EQ(SpinScenarioIndex(1, 1), 1);
    // The step is subtracted: 3 - (-1) = 4, while 1 - 1 would be 0 and is held at 1.
    EXPECT_EQ(SpinScenarioIndex(3, -1), 4);
}
