// The compile driver, the need tests and the generation trigger.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/compiler/compile_driver.h"
#include "engine/compiler/generation_trigger.h"
#include "engine/compiler/ilist.h"
#include "engine/compiler/link_readers.h"
#include "engine/kernel/clock.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/host.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/model_text.h"
#include "engine/kernel/prxtype.h"
#include "engine/solver/generate_if_needed.h"
#include "engine/solverlib/wrappers.h"
#include "tests/unit/case_names.h"
#include "tests/unit/compiler/section_test_support.h"
#include "tests/unit/kernel/capture.h"

namespace {

namespace fs = std::filesystem;

// Records the front end's progress-bar, status and syntax-question calls.
struct FrontEndLog {
    std::vector<int32_t> posts;  // maximum of each KSBPOST
    std::string post_text;
    int removes = 0;
    int questions = 0;
    // Reply given to the syntax question. 0 leaves the syntax mode alone, 1 switches it.
    int answer = 0;
    // Flag value handed to the engine whenever it asks about an interrupt; 1 stops the compile.
    int interrupt = 0;
};
// The host callbacks are free functions without access to the fixture, so they reach the running
// test's log through this pointer. It must be set before a compile starts.
FrontEndLog* g_log = nullptr;

int ksbpost(PRXTYPE*, const int32_t* maximum, const char* text) {
    g_log->posts.push_back(*maximum);
    // The added 1 keeps the terminating NUL in the string, so a test can check the text together
    // with its end.
    g_log->post_text.assign(text, std::strlen(text) + 1);
    return 1;
}
int ksbremv() {
    ++g_log->removes;
    return 1;
}
int markaskorvamodel(PRXTYPE*) {
    ++g_log->questions;
    return g_log->answer;
}
int userinterrupt(intptr_t, int* flag) {
    *flag = g_log->interrupt;
    return 1;
}

class CompileDriver : public DriverEngine {
protected:
    void SetUp() override {
        DriverEngine::SetUp();
        // The log is in place before the callbacks that write to it are installed.
        g_log = &log_;
        host().KSBPOST = ksbpost;
        host().KSBREMV = ksbremv;
        host().MARKASKORVAMODEL = markaskorvamodel;
        host().USERINTERRUPT = userinterrupt;
    }
    void TearDown() override {
        // The base teardown runs while the log pointer is still set, so a callback made during it
        // would still find a log.
        DriverEngine::TearDown();
        g_log = nullptr;
    }

    // Compiles the model loaded with the given option.
    bool compile(int32_t option = 0) { return is_true(COMPILE(work(), st(), option)); }

    FrontEndLog log_;
};

// ---- compiling ----

TEST_F(CompileDriver, EachStatementBecomesAnExpression) {
    model("1 + 2 <= 3;\n4 >= 5;");
    ASSERT_TRUE(compile()) << out().text();
    EXPECT_EQ(out().text(), "");
    EXPECT_EQ(st().NUMEXP, 2);
    EXPECT_EQ(int_entry(st().STMTH, 1), 1);
    const int32_t second = int_entry(st().STMTH, 2);
    EXPECT_GT(second, 1);
    // The table holds one entry more than there are expressions. Expression k runs from entry k up
    // to the word before entry k + 1, and the last entry points one past the final word.
    EXPECT_EQ(int_entry(st().STMTH, 3), st().NUMINS + 1);
    EXPECT_EQ(int_entry(st().THREADSAFEH, 1), 1);
    EXPECT_EQ(st().MAXSTMT, 64);
    // The I-list keeps at least 1000 words; the text is kept for the need test.
    EXPECT_EQ(st().MAXINS, 1000);
    EXPECT_NE(st().CMPTEXTH, 0);
    // The first line has 11 characters and the second 7; the line break between them is not
    // counted. The progress maximum checked below is one more, 19.
    EXPECT_EQ(st().CMPTEXTLEN, 18);  // the lines end to end
    EXPECT_EQ(st().SHOWERRPOS, 0);
    EXPECT_EQ(st().ERRLINE, 0);
    // The progress bar: the text end, the text with its leading blank, removed.
    ASSERT_EQ(log_.posts.size(), 1u);
    EXPECT_EQ(log_.posts[0], 19);
    // The explicit length of 21 takes in the 20 visible characters and the NUL that the callback
    // stored.
    EXPECT_EQ(log_.post_text, std::string(" Compiling model ...\0", 21));
    EXPECT_EQ(log_.removes, 1);
}

TEST_F(CompileDriver, SyntaxErrorShowsWhereItIs) {
    model("1 + 2 <= 3;\n 3 + 4 >= ) 5;\n6 <= 7;");
    EXPECT_FALSE(compile());
    // The whole output is compared, so the valid third line must add nothing to the report. The
    // caret stands under the stray parenthesis.
    EXPECT_EQ(out().lines(), (std::vector<std::string>{
                                 "",
                                 " [Error Code:   11]",
                                 "",
                                 "  Invalid input.  A syntax error has occurred.",
                                 "",
                                 "      2]   3 + 4 >= ) 5;",
                                 "                    ^",
                                 "",
                             }));
    // No copy of the text: the next request compiles again.
    EXPECT_EQ(st().CMPTEXTH, 0);
    EXPECT_TRUE(is_true(NEEDTOCOMPILE(work(), st())));
    EXPECT_EQ(st().SHOWERRPOS, 0);
    EXPECT_EQ(log_.removes, 2);  // once with the message, once on return
}

TEST_F(CompileDriver, NoModelGivesMessage5AndTrue) {
    // True here does not mean that there is compiled code: with no model the call reports the
    // message and still succeeds, and no text copy is kept.
    EXPECT_TRUE(compile());
    EXPECT_NE(out().text().find("  There is no current model."), std::string::npos) << out().text();
    EXPECT_EQ(st().CMPTEXTH, 0);
    EXPECT_TRUE(log_.posts.empty());
}

TEST_F(CompileDriver, UnchangedModelCompilesOnceUnderMregen0) {
    st().MREGEN = 0;
    model("1 + 2 <= 3;");
    ASSERT_TRUE(compile());
    const std::vector<int32_t> first = words();
    // Marks that a second compile would overwrite.
    st().NUMEXP = 99;
    // The second call succeeds without compiling. The planted 99 survives and no second progress
    // bar is posted.
    ASSERT_TRUE(compile());
    EXPECT_EQ(st().NUMEXP, 99);
    EXPECT_EQ(log_.posts.size(), 1u);
    EXPECT_EQ(words(), first);

    // One blank more is another text.
    st().NUMEXP = 99;
    model("1 + 2 <= 3; ");
    ASSERT_TRUE(compile());
    // The planted 99 is replaced by the real count, which shows that the trailing blank alone
    // caused a new compile.
    EXPECT_EQ(st().NUMEXP, 1);
    EXPECT_EQ(log_.posts.size(), 2u);
}

TEST_F(CompileDriver, Mregen2CompilesEveryTime) {
    st().MREGEN = 2;
    model("1 + 2 <= 3;");
    ASSERT_TRUE(compile());
    ASSERT_TRUE(compile());
    // One progress bar is posted per real compile, so two posts mean that the unchanged text was
    // compiled twice. The expression count starts afresh instead of growing to 2.
    EXPECT_EQ(log_.posts.size(), 2u);
    EXPECT_EQ(st().NUMEXP, 1);
}

TEST_F(CompileDriver, InterruptEndsTheCompile) {
    log_.interrupt = 1;
    model("1 + 2 <= 3;");
    EXPECT_FALSE(compile());
    EXPECT_NE(out().text().find("  A user interrupt occurred."), std::string::npos) << out().text();
    // An interrupted compile keeps no text copy, just like one that ended in a syntax error.
    EXPECT_EQ(st().CMPTEXTH, 0);
}

TEST_F(CompileDriver, TruncatedNumbersAreAWarningOnly) {
    // 1e400 is beyond the range of a double, whose largest value is about 1.8e308. The number is
    // counted as truncated and reported, yet the compile succeeds.
    model("1e400 <= 3;");
    ASSERT_TRUE(compile()) << out().text();
    EXPECT_EQ(TRUNCATED_NUMBER_COUNT(st()), 1);
    EXPECT_NE(out().text().find("[Error Code:  234]"), std::string::npos) << out().text();
}

// ---- the classic-syntax question ----

struct SyntaxCase {
    const char* text;
    int questions;
};

// The test names are built from this printed form. Raw model texts contain blanks and signs that a
// googletest name may not have, hence the spelled form.
void PrintTo(const SyntaxCase& c, std::ostream* os) { *os << case_names::spelled(c.text); }
class SyntaxQuestion : public CompileDriver, public ::testing::WithParamInterface<SyntaxCase> {};

TEST_P(SyntaxQuestion, AskedOnlyWhenTheTextMayBeClassic) {
    model(GetParam().text);
    // The result is ignored because the number of questions is what counts, whether or not the
    // text compiles.
    compile();
    EXPECT_EQ(log_.questions, GetParam().questions) << GetParam().text;
    // The mode stays 0 even where the question was asked, since the log's default answer is 0.
    EXPECT_EQ(st().SYNTAXMODE, 0);
}

// Letter case makes no difference. MAX followed by blanks and an equals sign does not ask, but
// MAXI = 1 does. A text with nothing but a note asks, while one of blanks does not.
INSTANTIATE_TEST_SUITE_P(
    Texts, SyntaxQuestion,
    ::testing::Values(SyntaxCase{"MAX   = 3 * X;", 0}, SyntaxCase{"MAX 3X", 1}, SyntaxCase{"max 3x", 1},
                      SyntaxCase{"mIn 2x", 1}, SyntaxCase{"MAXI = 1;", 1}, SyntaxCase{"! only a note;  ", 1},
                      SyntaxCase{"   ", 0}, SyntaxCase{"1 + 2 <= 3;", 0}),
    ::testing::PrintToStringParamName());

TEST_F(CompileDriver, AYesSwitchesToTheSolverSyntaxOnce) {
    log_.answer = 1;
    // Both options start at values other than those the switch sets, so the changes to 0 and 2 can
    // be seen.
    st().TERSEO = 1;
    st().DUALCO = 0;
    model("MAX 2X");
    compile();
    EXPECT_EQ(st().SYNTAXMODE, 1);
    EXPECT_EQ(st().TERSEO, 0);
    EXPECT_EQ(st().DUALCO, 2);
    // A later switch leaves the user's options alone.
    st().TERSEO = 1;
    SET_SYNTAX_MODE(st(), 0);
    // Going back to 0 and then to 1 again leaves TERSEO at 1: the option changes belong to the
    // first switch alone.
    SET_SYNTAX_MODE(st(), 1);
    EXPECT_EQ(st().TERSEO, 1);
    SET_SYNTAX_MODE(st(), 0);
}

// ---- the expression table and the procedure store ----

TEST_F(CompileDriver, The64thExpressionDoublesTheTable) {
    int32_t status = 0;
    for (int32_t k = 1; k <= 64; ++k) {
        st().NUMINS += 2;
        // Stands in for a compiled expression of two words. The argument is the word count before
        // it, so expression k starts at word 2k - 1.
        FILE_EXPRESSION(work(), st(), st().NUMINS - 2, k % 2, status);
        ASSERT_EQ(status, 0);
        // The table also needs an entry for the end of the last expression. With 64 expressions
        // that is entry 65, so it doubles at the 64th and not at the 65th.
        EXPECT_EQ(st().MAXSTMT, k < 64 ? 64 : 128) << k;
    }
    EXPECT_EQ(st().NUMEXP, 64);
    EXPECT_EQ(int_entry(st().STMTH, 64), 127);
    EXPECT_EQ(int_entry(st().STMTH, 65), 129);
    EXPECT_EQ(int_entry(st().THREADSAFEH, 63), 1);
    EXPECT_EQ(int_entry(st().THREADSAFEH, 64), 0);
}

TEST_F(CompileDriver, ProceduresOf5And7Words) {
    int32_t status = 0;
    // Writes n words to the end of the I-list, numbered upwards from base, then has them moved to
    // the procedure store. The mark taken first tells the store where the procedure begins.
    auto append = [&](int32_t n, int32_t base) {
        const int32_t mark = st().NUMINS;
        for (int32_t i = 0; i < n; ++i) {
            int32_t s = 0;
            ILIST_ENSURE_ROOM(work(), st(), 1, s);
            ASSERT_EQ(s, 0);
            PUT_ILIST_WORD(work(), st(), ++st().NUMINS, base + i);
        }
        // The procedure is counted before its code is stored.
        ++st().NPROCS;
        STORE_PROCEDURE_CODE(work(), st(), mark, status);
        ASSERT_EQ(status, 0);
        EXPECT_EQ(st().NUMINS, mark);  // nothing stays in the I-list
    };
    st().NUMINS = 3;  // words of statements before the procedures
    append(5, 100);
    append(7, 200);
    EXPECT_EQ(int_entry(st().PROCBEGH, 1), 1);
    EXPECT_EQ(int_entry(st().PROCBEGH, 2), 6);
    // Starts add up as 1, 1 + 5 = 6 and 6 + 7 = 13, the last being one past the 12 stored words.
    // The capacity below matches those 12 words exactly.
    EXPECT_EQ(int_entry(st().PROCBEGH, 3), 13);
    EXPECT_EQ(st().PROCWORDS, 12);
    EXPECT_EQ(st().PROCCAP, 12);
    EXPECT_EQ(st().NUMINS, 3);
    // Word 5 is the last of the first procedure, 100 + 4, and word 6 is the first of the second.
    EXPECT_EQ(int_entry(st().PROCCODEH, 5), 104);
    EXPECT_EQ(int_entry(st().PROCCODEH, 6), 200);
    EXPECT_EQ(int_entry(st().PROCCODEH, 12), 206);
}

// ---- the need tests and the trigger ----

TEST_F(CompileDriver, NeedTestRules) {
    model("1 + 2 <= 3;");
    st().MREGEN = 0;
    ASSERT_TRUE(compile());
    EXPECT_FALSE(is_true(NEEDTOCOMPILE(work(), st())));
    // Low memory asks for a compile even though the text is unchanged and MREGEN is 0.
    st().LOWMEM = 1;
    EXPECT_TRUE(is_true(NEEDTOCOMPILE(work(), st())));
    st().LOWMEM = 0;
    st().MREGEN = 1;
    EXPECT_FALSE(is_true(NEEDTOCOMPILE(work(), st())));
    // An included file can change while the model text stays the same. With such a reference
    // MREGEN 1 compiles again, but MREGEN 0 still goes by the text.
    st().NEXTREFS = 1;
    EXPECT_TRUE(is_true(NEEDTOCOMPILE(work(), st())));
    st().MREGEN = 0;
    EXPECT_FALSE(is_true(NEEDTOCOMPILE(work(), st())));
    // This setting overrides MREGEN 0, under which the unchanged model was current a moment ago.
    st().PARAMFORCE = -1;
    EXPECT_TRUE(is_true(NEEDTOCOMPILE(work(), st())));
    st().PARAMFORCE = 0;
    // No generation snapshot: the generated model is stale.
    EXPECT_TRUE(is_true(NEEDTOGENERATE(work(), st())));
}

TEST_F(CompileDriver, TriggerSkipsACurrentGeneratedModel) {
    st().MREGEN = 0;
    st().TRACELV = 2;
    model("1 + 2 <= 3;");
    ASSERT_TRUE(compile());
    COPY_STRING_BLOCK(work(), st(), st().GENTEXTH, st().GENTEXTLEN);  // as a generation would
    out().lines();
    int32_t skipped = 0;
    // The compile has already written trace lines at this level, so the count marks where the
    // trigger's own output begins.
    const size_t before = out().lines().size();
    EXPECT_TRUE(is_true(GENERATE_IF_NEEDED(work(), st(), 0, 0, 0, skipped, 0)));
    EXPECT_TRUE(is_true(skipped));
    ASSERT_GT(out().lines().size(), before);
    EXPECT_EQ(out().lines()[before], "MODELS COMPARE ... SKIPPING MODEL GENERATION...");
}

TEST_F(CompileDriver, TriggerCompilesThenGeneratesOnce) {
    st().MREGEN = 0;
    model("1 + 2 <= 3;\n 3 + 4 >= ) 5;");
    int32_t skipped = 0;
    // A failed compile stops the trigger before generation: it returns false, and skipped stays
    // false because nothing was found current.
    EXPECT_FALSE(is_true(GENERATE_IF_NEEDED(work(), st(), 0, 0, 0, skipped, 0)));
    EXPECT_FALSE(is_true(skipped));
    EXPECT_NE(out().text().find(" [Error Code:   11]"), std::string::npos);
    EXPECT_EQ(st().GENTEXTH, 0);  // not generated

    out().lines();
    model("1 + 2 <= 3;");
    EXPECT_TRUE(is_true(GENERATE_IF_NEEDED(work(), st(), 0, 0, 0, skipped, 0))) << out().text();
    EXPECT_FALSE(is_true(skipped));
    EXPECT_NE(st().CMPTEXTH, 0);  // compiled
    EXPECT_NE(st().GENTEXTH, 0);  // generated and loaded
    // The unchanged model is not generated again.
    EXPECT_TRUE(is_true(GENERATE_IF_NEEDED(work(), st(), 0, 0, 0, skipped, 0)));
    EXPECT_TRUE(is_true(skipped));
    // The generation left solver handles in the state. They are released here, the model before
    // the environment.
    if (st().KSMODEL != 0) W_KSdeleteModel(&st().KSMODEL);
    if (st().KSENV != 0) W_KSdeleteEnv(&st().KSENV);
}

TEST_F(CompileDriver, TriggerWithoutAModel) {
    int32_t skipped = 0;
    // As with a plain compile, having no model gives the message and still returns true.
    EXPECT_TRUE(is_true(GENERATE_IF_NEEDED(work(), st(), 0, 0, 0, skipped, 0)));
    EXPECT_NE(out().text().find("  There is no current model."), std::string::npos);
}

// ---- FILE() includes ----

class CompileIncludes : public CompileDriver {
protected:
    void SetUp() override {
        CompileDriver::SetUp();
        // The process id in the name keeps test processes running at the same time out of each
        // other's files.
        dir_ = fs::temp_directory_path() / ("praxo_cd_" + std::to_string(::getpid()));
        fs::create_directories(dir_);
        old_ = fs::current_path();
        // The models name their files without a path, so the test directory has to be the current
        // one.
        fs::current_path(dir_);
    }
    void TearDown() override {
        CompileDriver::TearDown();
        // The old directory is restored before the deletion, as some systems refuse to remove the
        // current directory and later tests need one that exists.
        fs::current_path(old_);
        fs::remove_all(dir_);
    }
    fs::path dir_, old_;
};

TEST_F(CompileIncludes, AnIncludedFileCompilesLikeItsText) {
    // Included lines make no line marks of their own: all is model line 1.
    model("1 + 2 <= 3; 4 >= 5;");
    ASSERT_TRUE(compile());
    const std::vector<int32_t> expected = words();
    for (const char* eol : {"\n", "\r\n", "\r"}) {
        // Binary mode writes the line ends unchanged. The stream is a temporary, so the file is
        // closed before the compile reads it. Its text stops after 4 >=, and the model line
        // supplies the 5 that ends the statement.
        std::ofstream("part.txt", std::ios::binary) << "1 +" << eol << " 2 <= 3;" << eol << "4 >=" << eol;
        model("@FILE('part.txt') 5;");
        ASSERT_TRUE(compile()) << out().text();
        EXPECT_EQ(words(), expected) << "line end " << static_cast<int>(eol[0]);
        EXPECT_EQ(st().NEXTREFS, 1);
    }
}

TEST_F(CompileIncludes, AMissingFileIsReported) {
    model("1 + 2 <= 3;\n@FILE(missing.txt) <= 3;");
    EXPECT_FALSE(compile());
    const std::string text = out().text();
    EXPECT_NE(text.find(" [Error Code:   48]"), std::string::npos) << text;
    EXPECT_NE(text.find("missing.txt"), std::string::npos) << text;
    EXPECT_EQ(st().CMPTEXTH, 0);
}

}  // namespace

namespace {

TEST_F(CompileDriver, AModelWithoutStatementsLeavesAnEmptyIlist) {
    model("MODEL: ! nothing but a note;\n\nEND");
    EXPECT_TRUE(compile()) << out().text();
    EXPECT_EQ(st().NUMEXP, 0);
    EXPECT_EQ(st().NUMINS, 0);
    // The minimum size of 1000 words holds even when there are none to store. The text copy is
    // kept too, so an empty model counts as compiled.
    EXPECT_EQ(st().MAXINS, 1000);
    EXPECT_NE(st().CMPTEXTH, 0);
}

TEST_F(CompileDriver, TraceShowsEachCompilerCall) {
    st().TRACELV = 2;
    model("1 + 2 <= 3;");
    ASSERT_TRUE(compile());
    const auto& l = out().lines();
    // Guards the fixed indexes below, which reach up to 6.
    ASSERT_GE(l.size(), 7u);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // that leaves the values after the label open.
    EXPECT_EQ(l[0].rfind("BEGIN COMPILATION AT BUFFPTR, NUMINS:", 0), 0u);
    EXPECT_EQ(l[1].rfind("BACK FROM COMPILER, NERR, NUMINS, VARS=", 0), 0u);
    EXPECT_EQ(l[2].rfind("HAVE A NEW EXPRESSION, NUMEXP=", 0), 0u);
    EXPECT_EQ(l[3], "EXPRESSION IS THREAD SAFE");
    EXPECT_EQ(l[4], "COMPILATION COMPLETE...");
    EXPECT_EQ(l[5].rfind("FINAL VAR COUNT, SC, VC, TTL: ", 0), 0u);
    EXPECT_EQ(l[6], "FREEING UP UNUSED COMPILATION SPACE...");
}

// ---- the higher layers' hooks left unregistered ----

// Clears a hook for one test and puts it back afterwards.
template <class Hook>
class Unregistered {
public:
    // The member initializers save the hook before the body clears it; saving it afterwards would
    // store the null.
    explicit Unregistered(Hook& hook) : hook_(hook), saved_(hook) { hook = nullptr; }
    // Runs on each way out of the test, including the early return of a failed ASSERT.
    ~Unregistered() { hook_ = saved_; }
    // A copy would put the hook back a second time, at the end of its own life.
    Unregistered(const Unregistered&) = delete;
    Unregistered& operator=(const Unregistered&) = delete;

private:
    Hook& hook_;
    Hook saved_;
};

TEST_F(CompileDriver, CalcSectionWithoutItsRunnerIsNotSupported) {
    // The guard needs a name: an unnamed temporary would restore the hook at the end of this
    // statement, before the compile.
    Unregistered guard(compile_hooks.run_calc);
    model("X = 1;\nCALC: X = 2; ENDCALC");
    EXPECT_FALSE(compile());
    EXPECT_NE(out().text().find(" [Error Code:  152]"), std::string::npos) << out().text();
}

TEST_F(CompileDriver, LinkInADataSectionWithoutTheLinkReadersIsNotSupported) {
    Unregistered guard(compile_link_readers.file_data_input);
    // X has two values, one per member of S, and is to be filled from a text file, which takes the
    // reader removed above.
    model("SETS: S /1..2/: X; ENDSETS\nDATA: X = @TEXT('values.txt'); ENDDATA");
    EXPECT_FALSE(compile());
    EXPECT_NE(out().text().find(" [Error Code:  152]"), std::string::npos) << out().text();
}

}  // namespace
