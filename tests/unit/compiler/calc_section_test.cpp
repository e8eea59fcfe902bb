// CALC sections, procedures and submodels: the section keywords, @IFC( /
// @ELSE, @WHILE(, @BREAK, the submodel commands, and the procedure store.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/compiler/compile_driver.h"
#include "engine/compiler/ilist.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/model_text.h"
#include "engine/kernel/name_lookup.h"
#include "engine/kernel/name_tables.h"
#include "tests/unit/compiler/rows_test_support.h"
#include "tests/unit/compiler/section_test_support.h"
#include "tests/unit/kernel/capture.h"

namespace {

// Tests load text with source(), compile with run() and then read the I-list through word(),
// find() and target(). A CALC section compiles whole in one run(), while model statements and the
// SUBMODEL lines take one call each, passing istate on. Tests call SetUp() again for a fresh
// engine, but that leaves procno_ and insubmodel_ alone, as they belong to this class.
class CalcSection : public RowsEngine {
protected:
    // One call of COMPILE_STATEMENTS, keeping the flags that the driver
    // carries between calls.
    Call run(int32_t istate = STATEMENT_START_STATE) {
        Call c{istate, 0, 0, 0, 0};
        // Cleared before each call, so a nonzero value afterwards comes from this call.
        // insubmodel_ is not cleared, because a submodel stays open over several calls.
        procno_ = 0;
        COMPILE_STATEMENTS(work(), st(), c.istate, c.errpos, c.section, procno_, insubmodel_, 0, c.threadsafe,
                           c.status);
        return c;
    }
    Call calc(const std::string& text) {
        source({text});
        return run();
    }
    int32_t add_submodel(const std::string& n) {
        auto& s = st();
        // Starts at -1 so that an insert that never sets the status is noticed. The new name is
        // the last in the table, so the count is also its 1-based index.
        int32_t status = -1;
        NAME_TABLE_INSERT(work(), s, s.SUBMNAMEH, s.NSUBMODELS, s.MAXSUBMODELS, n.data(),
                          static_cast<int32_t>(n.size()), s.SUBMHASHH, s.SUBMHASHSZ, status);
        EXPECT_EQ(status, 0);
        return s.NSUBMODELS;
    }
    // Words of the I-list with their 1-based positions.
    int32_t word(int32_t position) { return GET_ILIST_WORD(work(), st(), position); }
    // Steps from instruction to instruction, since an operand can have the same number as an
    // opcode and a plain search would stop at it. from must therefore be the start of an
    // instruction. Returns 0 when nothing is found, which cannot be a position because they start
    // at 1.
    int32_t find(int32_t opcode, int32_t from = 1) {
        const int32_t* code = CODE_BLOCK(work(), st(), st().ILISTH);
        for (int32_t p = from; p <= st().NUMINS;) {
            if (CODE_WORD(code, p) == opcode) return p;
            const int32_t n = INSTRUCTION_WORDS(code, p, st().NUMINS, st().NWREAL);
            // A length of 0 or less would keep the loop in place forever.
            if (n <= 0) break;
            p += n;
        }
        return 0;
    }
    // The target of the jump whose opcode stands at position p.
    int32_t target(int32_t p) { return p + 1 + word(p + 1); }

    int32_t procno_ = 0;
    // Number of the submodel being compiled, 0 outside one; COMPILE_STATEMENTS changes it.
    int32_t insubmodel_ = 0;
};

std::string repeat(const std::string& s, int n) {
    std::string r;
    for (int i = 0; i < n; ++i) r += s;
    return r;
}

// ---- CALC: and the submodel commands ----

TEST_F(CalcSection, SolveCompilesItsSubmodelList) {
    const int32_t a = add_submodel("A");
    const int32_t b = add_submodel("B");
    const Call c = calc("CALC: @SOLVE(A, B); ENDCALC");
    ASSERT_EQ(c.status, 0);
    EXPECT_EQ(c.section, 1);
    // After the opcode comes the count of submodels and then their table indexes, in the order
    // they were written.
    EXPECT_EQ(words(), (std::vector<int32_t>{OP_LINEMARK, 1, OP_SOLVE, 2, a, b}));
}

TEST_F(CalcSection, CommandsWithAnEmptyListCountZero) {
    struct Case {
        const char* text;
        int32_t opcode;
    };
    for (const Case& k : {Case{"@SOLVE()", OP_SOLVE}, Case{"@DEBUG()", OP_DEBUG}, Case{"@GEN()", OP_GEN},
                          Case{"@PIC()", OP_PICTURE}, Case{"@GENXDET()", OP_GENXDE},
                          Case{"@GENDUAL()", OP_GENDUAL}, Case{"@STATS()", OP_STATS}}) {
        // Each round needs a fresh engine, because words() must hold the code of this one section
        // only.
        SetUp();
        const Call c = calc(std::string("CALC: ") + k.text + "; ENDCALC");
        ASSERT_EQ(c.status, 0) << k.text;
        std::vector<int32_t> want{OP_LINEMARK, 1, k.opcode, 0};
        // Generating and picturing end as output statements.
        if (k.opcode == OP_GEN || k.opcode == OP_PICTURE) want.insert(want.end(), {OP_ENDROW, ROW_KIND_OUTPUT});
        EXPECT_EQ(words(), want) << k.text;
    }
}

TEST_F(CalcSection, ScenarioCallsCountTheirArguments) {
    add_scalar("X");
    ASSERT_EQ(calc("CALC: @SMPI('a.smpi', 1); ENDCALC").status, 0);
    // Both arguments of @SMPI are counted, whereas @GENSCENE counts only the submodels that follow
    // its scenario number. Either kind of call without its first argument is a syntax error.
    EXPECT_EQ(operands_of(OP_SMPI), std::vector<int32_t>{2});
    EXPECT_EQ(operands_of(OP_ENDROW), std::vector<int32_t>{ROW_KIND_OUTPUT});
    SetUp();
    ASSERT_EQ(calc("CALC: @GENSCENE(3); ENDCALC").status, 0);
    EXPECT_EQ(operands_of(OP_GENSCEN), std::vector<int32_t>{0});  // no submodels after the scenario
    SetUp();
    EXPECT_EQ(message(calc("CALC: @SMPS(); ENDCALC")), ERR_SYNTAX_ERROR);
    SetUp();
    EXPECT_EQ(message(calc("CALC: @GENSCENE(); ENDCALC")), ERR_SYNTAX_ERROR);
}

TEST_F(CalcSection, SolveOfAnUnknownSubmodelGives250) {
    // A is defined so that the error must come from C, the second name in the list.
    add_submodel("A");
    EXPECT_EQ(message(calc("CALC: @SOLVE(A, C); ENDCALC")), ERR_SUBMODEL_NOT_DEFINED_YET);
}

TEST_F(CalcSection, SolveInTheModelSectionGives83) {
    add_submodel("A");
    // Without CALC: the text belongs to the model section, where the known submodel does not help.
    EXPECT_EQ(message(calc("@SOLVE(A);")), ERR_ATTEMPT_FUNCTION_NOT_VALID);
}

TEST_F(CalcSection, CalcInsideCalcGives352) {
    add_scalar("X");
    EXPECT_EQ(message(calc("CALC: X = 1; CALC: ENDCALC")), ERR_NESTED_CALC_PROCEDURE_SECTIONS);
}

TEST_F(CalcSection, EndcalcOutsideCalcIsRefused) {
    EXPECT_EQ(message(calc("ENDCALC")), ERR_ATTEMPT_FUNCTION_NOT_VALID);
}

// ---- @IFC( ----

TEST_F(CalcSection, IfcElseJumpsAroundTheBranches) {
    add_scalar("X");
    add_scalar("Y");
    const Call c = calc("CALC: @IFC(X #GT# 1: Y = 1; @ELSE Y = 2;); ENDCALC");
    ASSERT_EQ(c.status, 0);
    const int32_t begcnd = find(OP_BEGCND);
    const int32_t endcnd = find(OP_ENDCND);
    ASSERT_GT(begcnd, 0);
    ASSERT_GT(endcnd, begcnd);
    // ENDCND is a single word, and the jump that tests the condition follows it directly.
    const int32_t ifgoto = endcnd + 1;
    ASSERT_EQ(word(ifgoto), OP_IFGOTO);
    // IFGOTO leads to the word after the GOTO that ends the true branch.
    const int32_t false_branch = target(ifgoto);
    // A GOTO takes two words, opcode and offset, so it starts two words before the false branch.
    // target() adds the offset to the position of the offset word itself: an opcode at 20 with 9
    // in word 21 leads to 30.
    const int32_t jump = false_branch - 2;
    ASSERT_EQ(word(jump), OP_GOTO);
    EXPECT_GT(jump, ifgoto + 2);  // the true branch lies between
    // The GOTO leads past the false branch, to the end of the construct.
    EXPECT_EQ(target(jump), st().NUMINS + 1);
    // The false branch must contain code; otherwise both jumps would lead to the same place and
    // the checks above would prove little.
    EXPECT_GT(st().NUMINS + 1, false_branch);
}

TEST_F(CalcSection, IfcWithoutElseJumpsToItsEnd) {
    add_scalar("X");
    const Call c = calc("CALC: @IFC(X #GT# 1: X = 1;); ENDCALC");
    ASSERT_EQ(c.status, 0);
    const int32_t ifgoto = find(OP_ENDCND) + 1;
    ASSERT_EQ(word(ifgoto), OP_IFGOTO);
    // Without an @ELSE the jump leads to one past the last word, which is where the code after the
    // construct would begin.
    EXPECT_EQ(target(ifgoto), st().NUMINS + 1);
}

TEST_F(CalcSection, SixtyThreeNestedIfcCompileAndTheNextGives241) {
    add_scalar("X");
    // 63 levels are the most that fit. The message for the 64th carries that limit in ERRIA2.
    Call c = calc("CALC: " + repeat("@IFC(1: ", 63) + "X = 1;" + repeat(")", 63) + "; ENDCALC");
    EXPECT_EQ(c.status, 0);
    SetUp();
    // SetUp() made a new engine, so X has to be declared again.
    add_scalar("X");
    c = calc("CALC: " + repeat("@IFC(1: ", 64) + "X = 1;" + repeat(")", 64) + "; ENDCALC");
    EXPECT_EQ(message(c), ERR_IFC_STRUCTURE_TOO_DEEPLY);
    EXPECT_EQ(st().ERRIA2, 63);
}

TEST_F(CalcSection, IfcMisuseGivesItsMessages) {
    add_scalar("X");
    struct Case {
        const char* text;
        int32_t message;
    };
    // In order: a second @ELSE, an @ELSE without an @IFC, a section that ends before the bracket
    // closes, a condition without its ':' and an @IFC in the model section.
    for (const Case& k : {
             Case{"CALC: @IFC(X: X = 1; @ELSE X = 2; @ELSE X = 3;); ENDCALC", ERR_INVALID_IFC_CONSTRUCT},
             Case{"CALC: X = 1; @ELSE X = 2; ENDCALC", ERR_INVALID_IFC_CONSTRUCT},
             Case{"CALC: @IFC(X: X = 1; ENDCALC", ERR_UNTERMINATED_IFC_STRUCTURE_FOUND},
             Case{"CALC: @IFC(X); ENDCALC", ERR_SYNTAX_ERROR},
             Case{"@IFC(X: X = 1;);", ERR_ATTEMPT_FUNCTION_NOT_VALID},
         }) {
        SetUp();
        add_scalar("X");
        EXPECT_EQ(message(calc(k.text)), k.message) << k.text;
    }
}

// ---- @WHILE( and @BREAK ----

TEST_F(CalcSection, WhileLoopsBackAndBreakLeavesIt) {
    add_scalar("X");
    const Call c = calc("CALC: @WHILE(X #LT# 5: X = X + 1; @BREAK;); ENDCALC");
    ASSERT_EQ(c.status, 0);
    const int32_t begcnd = find(OP_BEGCND);
    const int32_t ifgoto = find(OP_ENDCND) + 1;
    // The loop is laid out as BEGCND, condition, ENDCND, IFGOTO to the exit, body, GOTO back. The
    // jump returns to BEGCND and not to the body, so the condition is worked out anew on each
    // pass.
    ASSERT_EQ(word(ifgoto), OP_IFGOTO);
    const int32_t exit = target(ifgoto);
    EXPECT_EQ(exit, st().NUMINS + 1);
    // The last instruction jumps back to the BEGCND.
    const int32_t back = st().NUMINS - 1;
    // The closing GOTO takes the last two words, so its opcode is at NUMINS - 1.
    ASSERT_EQ(word(back), OP_GOTO);
    EXPECT_EQ(target(back), begcnd);
    // The @BREAK's GOTO leads to the exit.
    const int32_t brk = find(OP_GOTO, ifgoto + 2);
    ASSERT_GT(brk, 0);
    // find() returns the first GOTO in the body. Were there none for @BREAK, it would return the
    // closing one at back, and this check would fail.
    ASSERT_LT(brk, back);
    EXPECT_EQ(target(brk), exit);
}

TEST_F(CalcSection, BreakOutsideALoopGives260) {
    add_scalar("X");
    EXPECT_EQ(message(calc("CALC: X = 1; @BREAK; ENDCALC")), ERR_BREAK_APPEAR_WHILE_FOR);
}

TEST_F(CalcSection, BreakInsideASumGives260WhenTheSumCloses) {
    add_set("S", {}, {"V"});
    tables();
    add_scalar("X");
    // A sum runs over a set like @FOR does, but it is no loop that @BREAK can leave.
    EXPECT_EQ(message(calc("CALC: X = @SUM(S(I): @BREAK); ENDCALC")), ERR_BREAK_APPEAR_WHILE_FOR);
}

TEST_F(CalcSection, LoopsOneAfterTheOtherUseTheSameIndexSlot) {
    add_set("S", {}, {"V"});
    tables();
    add_scalar("X");
    // An index slot is free again once its loop closes, so loops side by side share slot 1 and
    // only nesting takes slot 2.
    ASSERT_EQ(calc("CALC: @FOR(S(I): X = I); @FOR(S(J): X = J); X = @SUM(S(K): @SUM(S(L): K + L)); ENDCALC").status,
              0);
    std::vector<int32_t> slots;
    // PUSHX takes two words, opcode and slot number, so the next search starts at p + 2, again on
    // an instruction.
    for (int32_t p = find(OP_PUSHX); p > 0; p = find(OP_PUSHX, p + 2)) slots.push_back(word(p + 1));
    // I and J are slot 1; K and L are slots 1 and 2.
    EXPECT_EQ(slots, (std::vector<int32_t>{1, 1, 1, 2}));
}

TEST_F(CalcSection, WhileWithAnOpenConditionGives44) {
    add_scalar("X");
    // The ')' closes the call before any ':' has ended the condition.
    EXPECT_EQ(message(calc("CALC: @WHILE(X #LT# 5); ENDCALC")), ERR_UNTERMINATED_CONDITION);
}

// ---- output statements ----

TEST_F(CalcSection, OutputStatementListsItsObjects) {
    const int32_t x = add_scalar("X");
    const int32_t y = add_scalar("Y");
    ASSERT_EQ(calc("CALC: @TEXT() = X, @DUAL(Y) 'hi'; ENDCALC").status, 0);
    // After OP_TEXT and its 1 come the number of arguments, 0, and the number of objects, 3. Each
    // object is a pair: x with 0, y with 1 for its dual, and the text with 13.
    EXPECT_EQ(words(), (std::vector<int32_t>{OP_LINEMARK, 1, OP_BEGROW, OP_TEXT, 1, 0, 3, x, 0, y, 1, 1, 13}));
    EXPECT_EQ(st().NTXTLIT, 3);
    SetUp();
    ASSERT_EQ(calc("CALC: @TEXT('log.txt') = @STATUS(); ENDCALC").status, 0);
    const std::vector<int32_t> w = words();
    ASSERT_GE(w.size(), 6u);
    // Only the tail is compared, because the words for the file name come before it. Here one
    // argument and one object are counted, and the status is the pair -1, -1.
    EXPECT_EQ(std::vector<int32_t>(w.end() - 6, w.end()), (std::vector<int32_t>{OP_TEXT, 1, 1, 1, -1, -1}));
}

TEST_F(CalcSection, OutputStatementErrors) {
    add_scalar("X");
    st().IFACECODE = 0;  // a host without workbooks
    EXPECT_EQ(message(calc("CALC: @OLE('b.xlsx') = X; ENDCALC")), ERR_OLE_FUNCTION_NOT_SUPPORTED);
    SetUp();
    add_scalar("X");
    // With workbooks available the same kind of call gets further, and it is the text after X that
    // is refused.
    st().IFACECODE = 11;
    EXPECT_EQ(message(calc("CALC: @OLE('b.xlsx') = X 'no'; ENDCALC")), ERR_TEXT_LITERALS_NOT_ALLOWED);
    SetUp();
    add_scalar("X");
    EXPECT_EQ(message(calc("CALC: @TEXT() = @DUAL(X; ENDCALC")), ERR_MISSING_RIGHT_PARENTHESIS);
}

// ---- @NULLSET( ----

TEST_F(CalcSection, NullsetEmptiesADerivedSet) {
    const int32_t i = add_set("I");
    // D is built on I, which makes it derived. @NULLSET takes D, but further down it refuses I, a
    // set without parents.
    const int32_t d = add_set("D", {i});
    tables();
    add_scalar("X");
    ASSERT_EQ(calc("CALC: @NULLSET(D); X = 1; ENDCALC").status, 0);
    // @NULLSET leaves just its opcode and the set's index, with no ENDROW; the next statement
    // opens its own row.
    EXPECT_EQ(opcodes(), (std::vector<int32_t>{OP_LINEMARK, OP_BEGROW, OP_NULLSET, OP_BEGROW, OP_PUSHV, OP_PUSHN,
                                               OP_SUB, OP_ENDROW}));
    EXPECT_EQ(operands_of(OP_NULLSET), std::vector<int32_t>{d});
    SetUp();
    add_set("I");
    tables();
    EXPECT_EQ(message(calc("CALC: @NULLSET(I); ENDCALC")), ERR_INVALID_NULLSET_USAGE_PROPER);
}

// ---- procedures ----

TEST_F(CalcSection, ProcedureEndsWithEndproc) {
    add_scalar("X");
    source({"PROCEDURE P(A, B): X = A; ENDPROCEDURE"});
    const Call c = run();
    ASSERT_EQ(c.status, 0);
    // A procedure reports the same section number as a CALC section; procno_ is what tells the two
    // apart.
    EXPECT_EQ(c.section, 1);
    EXPECT_EQ(procno_, 1);
    EXPECT_EQ(st().NPROCS, 1);
    EXPECT_EQ(int_entry(st().PROCNPARH, 1), 2);
    EXPECT_EQ(word(st().NUMINS), OP_ENDPROC);
    // The parameter table holds one procedure's parameters: it is released.
    EXPECT_EQ(st().NPARAMS, 0);
    EXPECT_EQ(st().PARNAMEH, 0);
    EXPECT_EQ(st().PARHASHSZ, 0);
}

// ENDCALC used to end a procedure body without ENDPROC: a call of the
// procedure then ran on past its end and ended the whole run.
TEST_F(CalcSection, EndcalcDoesNotEndAProcedure) {
    add_scalar("X");
    source({"PROCEDURE P: X = 1; ENDCALC"});
    // The body needs its own closing word, which is what puts ENDPROC at the end of the code. The
    // next test checks the reverse pairing.
    EXPECT_EQ(message(run()), ERR_SYNTAX_ERROR);
}

TEST_F(CalcSection, EndprocedureDoesNotEndACalcSection) {
    add_scalar("X");
    EXPECT_EQ(message(calc("CALC: X = 1; ENDPROCEDURE")), ERR_SYNTAX_ERROR);
}

TEST_F(CalcSection, ProcedureNamesMustBeNew) {
    add_scalar("X");
    // One run() compiles one procedure, so the first call succeeds and the second meets the name P
    // again.
    source({"PROCEDURE P: X = 1; ENDPROCEDURE PROCEDURE P: X = 2; ENDPROCEDURE"});
    ASSERT_EQ(run().status, 0);
    EXPECT_EQ(message(run()), ERR_SUBMODEL_NAMES_MUST_UNIQUE);
}

TEST_F(CalcSection, ProcedureInsideCalcGives352) {
    add_scalar("X");
    EXPECT_EQ(message(calc("CALC: X = 1; PROCEDURE P: ENDPROCEDURE ENDCALC")), ERR_NESTED_CALC_PROCEDURE_SECTIONS);
}

// ---- submodels ----

TEST_F(CalcSection, SubmodelRecordsItsStatements) {
    add_scalar("X");
    // Pretends that four statements are already filed, so the submodel must start at statement 5.
    // A start of 1 could come from a count that was ignored.
    st().NUMEXP = 4;
    source({"SUBMODEL A: X >= 1; ENDSUBMODEL"});
    Call c = run();
    ASSERT_EQ(c.status, 0);
    // While the submodel is open this holds its table index, which lookup() confirms below.
    EXPECT_EQ(insubmodel_, 1);
    EXPECT_EQ(lookup("A").first, NAME_SUBMODEL);
    EXPECT_EQ(lookup("A").second, 1);
    EXPECT_EQ(int_entry(st().SUBMRANGEH, 1), 5);
    // The state left by the previous call is passed on, as the text continues in the middle of a
    // submodel.
    c = run(c.istate);  // X >= 1;
    ASSERT_EQ(c.status, 0);
    st().NUMEXP = 5;  // the driver files the statement
    c = run(c.istate);  // ENDSUBMODEL
    ASSERT_EQ(c.status, 0);
    EXPECT_EQ(insubmodel_, 0);
    // The second entry is the last statement of the range. With one statement the submodel runs
    // from 5 to 5.
    EXPECT_EQ(int_entry(st().SUBMRANGEH, 2), 5);
}

TEST_F(CalcSection, SubmodelMisuseGivesItsMessages) {
    add_scalar("X");
    source({"SUBMODEL A: SUBMODEL B:"});
    ASSERT_EQ(run().status, 0);
    EXPECT_EQ(message(run()), ERR_SUBMODEL_NOT_VALID_HERE);
    SetUp();
    // The failed nesting above left submodel A open, and SetUp() does not reset this member.
    // Without the line ENDSUBMODEL would have a submodel to close.
    insubmodel_ = 0;
    EXPECT_EQ(message(calc("ENDSUBMODEL")), ERR_SYNTAX_ERROR);
    SetUp();
    add_scalar("X");
    // X is a variable, so submodel names must differ from other kinds of names too, not just from
    // other submodels.
    EXPECT_EQ(message(calc("SUBMODEL X:")), ERR_SUBMODEL_NAMES_MUST_UNIQUE);
}

// ---- TITLE and @POSD( ----

TEST_F(CalcSection, TitleStoresItsText) {
    add_scalar("X");
    source({"TITLE 'Plant model'; X >= 1;"});
    Call c = run();
    ASSERT_EQ(c.status, 0);
    // The title is kept outside the I-list, so the statement leaves no code behind. TITLE without
    // a text compiles as well.
    EXPECT_EQ(st().NUMINS, 0);
    source({"TITLE; X >= 1;"});
    c = run();
    EXPECT_EQ(c.status, 0);
}

TEST_F(CalcSection, PosdRecordsTheAttribute) {
    const int32_t i = add_set("I");
    add_set("M", {i, i}, {"Q"});
    add_set("L", {i}, {"V"});
    tables();
    const Call c = calc("@POSD(Q);");
    ASSERT_EQ(c.status, 0);
    EXPECT_EQ(st().NPOSD, 1);
    EXPECT_EQ(int_entry(st().POSDH, 1), lookup("Q").second);
    EXPECT_EQ(message(calc("@POSD(V);")), ERR_INVALID_POSD_CORRECT_USAGE);
}

// ---- through the compile driver ----

using CalcDriver = DriverEngine;

TEST_F(CalcDriver, ProceduresMoveToTheProcedureStore) {
    // P: BEGROW, LINEMARK 1, BEGROW (an empty statement), ENDPROC.
    // Q: BEGROW, LINEMARK 2, BEGROW, EXECPROC 1 (a call of P), ENDPROC.
    ASSERT_TRUE(compile("PROCEDURE P: ; ENDPROCEDURE\n"
                        "PROCEDURE Q: P; ENDPROCEDURE\n"
                        "X >= 1;\nEND"))
        << output();
    EXPECT_EQ(st().NPROCS, 2);
    EXPECT_EQ(int_entry(st().PROCBEGH, 1), 1);
    // P takes 1 + 2 + 1 + 1 = 5 words, so Q begins at 6. Q takes 1 + 2 + 1 + 2 + 1 = 7 words and
    // ends at 12. The third entry, 13, marks the end of the last procedure.
    EXPECT_EQ(int_entry(st().PROCBEGH, 2), 6);
    EXPECT_EQ(int_entry(st().PROCBEGH, 3), 13);
    EXPECT_EQ(st().PROCWORDS, 12);
    EXPECT_EQ(int_entry(st().PROCCODEH, 5), OP_ENDPROC);
    EXPECT_EQ(int_entry(st().PROCCODEH, 12), OP_ENDPROC);
    // Q's call of P is its fourth instruction, after four words: 6 + 4 = 10. The word after it is
    // the number of the procedure called.
    EXPECT_EQ(int_entry(st().PROCCODEH, 10), OP_EXECPROC);
    EXPECT_EQ(int_entry(st().PROCCODEH, 11), 1);
    // The I-list keeps only the model statement.
    EXPECT_EQ(st().NUMEXP, 1);
}

TEST_F(CalcDriver, ACalcSectionRunsAtOnce) {
    // The driver hands the compiled section to the executor at once: the
    // assignment is stored and the CALC code leaves nothing in the I-list.
    ASSERT_TRUE(compile("X >= 1;\nCALC: X = 2; ENDCALC\nEND")) << output();
    const int32_t x = scalar_var("X");
    double v = 0.0;
    GET_DBL_ELEMENT(block_addr(work(), st(), st().VARVALH), x, v);
    EXPECT_EQ(v, 2.0);
    EXPECT_EQ(int_entry(st().VARSTATH, x), 6);
    EXPECT_EQ(int_entry(st().VARSETH, x), 0);
    EXPECT_EQ(st().CALCSETCNT, 1);
    EXPECT_EQ(st().NUMEXP, 1);
}

TEST_F(CalcDriver, ACalcRowThatIsNoAssignmentEndsTheCompile) {
    // The left side is an expression and not a variable. It compiles as a row, but the compile as
    // a whole fails and the message goes to the output.
    EXPECT_FALSE(compile("X >= 1;\nCALC: X*2 = 4; ENDCALC\nEND"));
    EXPECT_NE(output().find("[Error Code:  225]"), std::string::npos) << output();
    EXPECT_NE(output().find("must be simple assignments"), std::string::npos) << output();
}

}  // namespace

// ---- assignments with several targets, and the calls that take them ----

namespace {

// Words of an inline text: its length, then four characters to a word.
Words& inline_text(Words& w, const std::string& text) {
    // The length comes first because the last word may be only partly used: "JAN" gives 3 and one
    // word, while a text of five characters would need two.
    w.op(static_cast<int32_t>(text.size()));
    for (size_t k = 0; k < text.size(); k += 4) {
        // Cleared first, so that the bytes past the end of the text are zero and the comparison of
        // words is exact.
        int32_t word = 0;
        std::memcpy(&word, text.data() + k, std::min<size_t>(4, text.size() - k));
        w.op(word);
    }
    return w;
}

// The words every one-statement CALC section below starts with.
Words calc_head() {
    Words w;
    w.op(OP_LINEMARK, 1).op(OP_BEGROW);
    return w;
}

}  // namespace

// Offers each kind of target under a fixed name: attributes of S, an attribute of another set T,
// matrices on M over S and S, and the scalar P. The tests compare complete word lists, which they
// build in the order the compiler emits them.
class CalcTargets : public CalcSection {
protected:
    void SetUp() override {
        CalcSection::SetUp();
        s_ = add_set("S", {}, {"X", "Y", "R"});
        t_ = add_set("T", {}, {"Z"});
        m_ = add_set("M", {s_, s_}, {"A", "L", "AI"});
        tables();
        p_ = add_scalar("P");
        // Lets workbook and database calls through. Tests that want them refused set it to 0, and
        // must do so after SetUp().
        st().IFACECODE = 11;
    }
    int32_t attr(const std::string& n) { return lookup(n).second; }
    int32_t s_ = 0, t_ = 0, m_ = 0, p_ = 0;
};

TEST_F(CalcTargets, LinkInputTakesWholeAttributeTargets) {
    ASSERT_EQ(calc("CALC: X, Y = @TEXT('d.txt'); ENDCALC").status, 0);
    Words w = calc_head();
    w.op(OP_PSHATREF, attr("X")).op(OP_PSHATREF, attr("Y"));
    // The targets are pushed first, then the arguments, and the call comes last with its
    // direction, 2 targets and 1 argument.
    push_str(w, "d.txt").op(OP_TEXT, LINK_DIRECTION_INPUT).op(2).op(1);
    EXPECT_EQ(words(), std::vector<int32_t>(w));
}

TEST_F(CalcTargets, ScalarAndSetTargetsAndTheLinkCount) {
    const int32_t refs = st().NEXTREFS;
    ASSERT_EQ(calc("CALC: S, P = @ODBC(); ENDCALC").status, 0);
    Words w = calc_head();
    // Each kind of target has its own push: a set by PSHSTREF, a scalar by PUSHV, an attribute by
    // PSHATREF.
    w.op(OP_PSHSTREF, s_).op(OP_PUSHV, p_).op(OP_ODBC, LINK_DIRECTION_INPUT).op(2).op(0);
    EXPECT_EQ(words(), std::vector<int32_t>(w));
    // Compared with the count before the compile, so the test does not depend on where the count
    // starts.
    EXPECT_EQ(st().NEXTREFS, refs + 1);
}

TEST_F(CalcTargets, LeftOutFirstArgumentsOfTextAndWorkbookInputs) {
    ASSERT_EQ(calc("CALC: X = @TEXT(); ENDCALC").status, 0);
    Words w = calc_head();
    // An argument that is left out still takes a place: @TEXT() counts one argument, filled by
    // PUSHDEFARG, whereas @ODBC() above counts none. In the same way @READLN(, 2) counts two.
    w.op(OP_PSHATREF, attr("X")).op(OP_PUSHDEFARG).op(OP_TEXT, LINK_DIRECTION_INPUT).op(1).op(1);
    EXPECT_EQ(words(), std::vector<int32_t>(w));
    SetUp();
    ASSERT_EQ(calc("CALC: P = @READLN(, 2); ENDCALC").status, 0);
    w = calc_head();
    w.op(OP_PUSHV, p_).op(OP_PUSHDEFARG).pushn(2).op(OP_READLN, LINK_DIRECTION_INPUT).op(1).op(2);
    EXPECT_EQ(words(), std::vector<int32_t>(w));
    SetUp();
    ASSERT_EQ(calc("CALC: X = @OLE(, 'R'); ENDCALC").status, 0);
    w = calc_head();
    w.op(OP_PSHATREF, attr("X"));
    // For a workbook call the missing first argument is pushed as a string and not as PUSHDEFARG,
    // and it is counted too.
    push_str(w, "");
    push_str(w, "R").op(OP_OLE, LINK_DIRECTION_INPUT).op(1).op(2);
    EXPECT_EQ(words(), std::vector<int32_t>(w));
}

TEST_F(CalcTargets, MatrixCallsCountTheirTargets) {
    ASSERT_EQ(calc("CALC: L, P = @CHOLESKY(A); ENDCALC").status, 0);
    Words w = calc_head();
    // The operand of CHOLESKY is the number of targets, not of arguments: L and P make 2, although
    // only A is passed.
    w.op(OP_PSHATREF, attr("L")).op(OP_PUSHV, p_).op(OP_PSHATREF, attr("A")).op(OP_CHOLESKY, 2);
    EXPECT_EQ(words(), std::vector<int32_t>(w));
    SetUp();
    ASSERT_EQ(calc("CALC: AI = @TRANSPOSE(A); L = @MTXMUL(A, AI); ENDCALC").status, 0);
    w = calc_head();
    w.op(OP_PSHATREF, attr("AI")).op(OP_PSHATREF, attr("A")).op(OP_TRANSPOSE, 1);
    w.op(OP_BEGROW).op(OP_PSHATREF, attr("L")).op(OP_PSHATREF, attr("A")).op(OP_PSHATREF, attr("AI"));
    // MTXMUL carries no count.
    w.op(OP_MTXMUL);
    EXPECT_EQ(words(), std::vector<int32_t>(w));
}

TEST_F(CalcTargets, LeftOutTargetsStandForTheDefault) {
    ASSERT_EQ(calc("CALC: X, , Y = @REGRESS(X, A); ENDCALC").status, 0);
    Words w = calc_head();
    // The gap between the commas is a target in its own right, so REGRESS counts 3. Dropping it
    // would shift Y into the second place.
    w.op(OP_PSHATREF, attr("X")).op(OP_PUSHDEFARG).op(OP_PSHATREF, attr("Y"));
    w.op(OP_PSHATREF, attr("X")).op(OP_PSHATREF, attr("A")).op(OP_REGRESS, 3);
    EXPECT_EQ(words(), std::vector<int32_t>(w));
    SetUp();
    // (A ',' starts a statement only after a ';'.)
    ASSERT_EQ(calc("CALC: P = 1; , P = @INVERSE(A); ENDCALC").status, 0);
    w = calc_head();
    // The ordinary assignment compiles to P minus 1 in a row that ends with ENDROW. The call in
    // the next row has no ENDROW, and its left-out first target is pushed before P.
    w.op(OP_PUSHV, p_).pushn(1).op(OP_SUB).op(OP_ENDROW, ROW_KIND_EQUAL).op(OP_BEGROW).op(OP_PUSHDEFARG).op(OP_PUSHV, p_).op(OP_PSHATREF, attr("A")).op(OP_INVERT, 2);
    EXPECT_EQ(words(), std::vector<int32_t>(w));
    SetUp();
    // A comma at the end also stands for a left-out target, so the count is 2 and not 1.
    ASSERT_EQ(calc("CALC: L, = @CHOLESKY(A); ENDCALC").status, 0);
    EXPECT_EQ(operands_of(OP_CHOLESKY), std::vector<int32_t>{2});
}

TEST_F(CalcTargets, QrandFillsItsTarget) {
    ASSERT_EQ(calc("CALC: X = @QRAND(5); ENDCALC").status, 0);
    Words w = calc_head();
    w.op(OP_PSHATREF, attr("X")).pushn(5).op(OP_QRAND, 1);
    EXPECT_EQ(words(), std::vector<int32_t>(w));
}

TEST_F(CalcTargets, InputCallsInsideAForLoop) {
    ASSERT_EQ(calc("CALC: @FOR(S: P = @READLN()); ENDCALC").status, 0);
    // READLN and its three operands take four words, so the jump that closes the loop must follow
    // directly, with no SUB or ENDROW for an assignment in between.
    EXPECT_EQ(find(OP_READLN) + 4, find(OP_GOTO));
    SetUp();
    // The call must end the statement: only the @FOR('s ')' may follow it.
    EXPECT_EQ(message(calc("CALC: @IFC(1: P = @READLN()); ENDCALC")), ERR_SYNTAX_ERROR);
}

TEST_F(CalcTargets, MisusedTargetsAndCallsGiveTheirMessages) {
    struct Case {
        const char* text;
        int32_t message;
    };
    // Each text has one mistake. The same bad left side P + 1 gives different messages for @ODBC
    // and @TEXT, so both are listed.
    for (const Case& k : {
             Case{"CALC: L, X, P = @CHOLESKY(A); ENDCALC", ERR_SYNTAX_ERROR},        // too many targets
             Case{"CALC: P + 1 = @ODBC(); ENDCALC", ERR_INVALID_SYNTAX_CALC_SECTION},  // link without target
             Case{"CALC: P + 1 = @TEXT(); ENDCALC", ERR_SYNTAX_ERROR},
             Case{"CALC: P = 1 + @TEXT(); ENDCALC", ERR_SYNTAX_ERROR},                // not after the '='
             Case{"CALC: P, Q = 1; ENDCALC", ERR_SYNTAX_ERROR},                       // two targets, no call
             Case{"CALC: P = @READLN() + 1; ENDCALC", ERR_SYNTAX_ERROR},              // the call ends it
             Case{"CALC: X = @QRAND(1, 2); ENDCALC", ERR_SYNTAX_ERROR},
             Case{"P = @TEXT();", ERR_ATTEMPT_FUNCTION_NOT_VALID},                    // model section
         }) {
        SetUp();
        EXPECT_EQ(message(calc(k.text)), k.message) << k.text;
    }
    SetUp();
    // SetUp() has just put IFACECODE to 11, so the 0 must be set after it, before each of the two
    // calls.
    st().IFACECODE = 0;
    EXPECT_EQ(message(calc("CALC: X = @OLE('b.xlsx'); ENDCALC")), ERR_OLE_FUNCTION_NOT_SUPPORTED);
    SetUp();
    st().IFACECODE = 0;
    EXPECT_EQ(message(calc("CALC: X = @ODBC(); ENDCALC")), ERR_ODBC_INTERFACE_NOT_SUPPORTED);
}

// ---- @RANK( @SORT( ----

TEST_F(CalcTargets, RankListsItsKeys) {
    ASSERT_EQ(calc("CALC: R = @RANK(X, -Y); ENDCALC").status, 0);
    Words w = calc_head();
    // After the number of keys each key is a pair of index and kind. The minus of -Y is kept as a
    // negative kind, while the index stays positive; a set key works the same way.
    w.op(OP_PSHATREF, attr("R")).op(OP_RANK, 2).op(attr("X")).op(RANK_KIND_ATTRIBUTE);
    w.op(attr("Y")).op(-RANK_KIND_ATTRIBUTE);
    EXPECT_EQ(words(), std::vector<int32_t>(w));
    SetUp();
    ASSERT_EQ(calc("CALC: R = @SORT(-S); ENDCALC").status, 0);
    w = calc_head();
    w.op(OP_PSHATREF, attr("R")).op(OP_SORT, 1).op(s_).op(-RANK_KIND_SET);
    EXPECT_EQ(words(), std::vector<int32_t>(w));
}

TEST_F(CalcTargets, RankMisuseGivesItsMessages) {
    struct Case {
        const char* text;
        int32_t message;
    };
    // A set is allowed only as the single key, so it fails both before and after an attribute. Z
    // belongs to T and not to the set of R, which has a message of its own.
    for (const Case& k : {
             Case{"CALC: R = @RANK(); ENDCALC", ERR_INCORRECT_USAGE_RANK_SORT},
             Case{"CALC: R = @RANK(S, X); ENDCALC", ERR_INCORRECT_USAGE_RANK_SORT},  // the set stands alone
             Case{"CALC: R = @RANK(X, S); ENDCALC", ERR_INCORRECT_USAGE_RANK_SORT},
             Case{"CALC: R = @RANK(P); ENDCALC", ERR_INCORRECT_USAGE_RANK_SORT},     // not an attribute
             Case{"CALC: P = @RANK(X); ENDCALC", ERR_INCORRECT_USAGE_RANK_SORT},     // target not an attribute
             Case{"CALC: R, Y = @SORT(X); ENDCALC", ERR_INCORRECT_USAGE_RANK_SORT},  // two targets
             Case{"CALC: R = @RANK(Z); ENDCALC", ERR_ALL_MODEL_OBJECTS_MUST},        // another set
             Case{"CALC: @IFC(1: @SORT(X)); ENDCALC", ERR_INCORRECT_USAGE_RANK_SORT},  // no target
             Case{"P = @RANK(X);", ERR_ATTEMPT_FUNCTION_NOT_VALID},                  // model section
         }) {
        SetUp();
        EXPECT_EQ(message(calc(k.text)), k.message) << k.text;
    }
}

// ---- member ranges ----

TEST_F(CalcTargets, SetRangesGiveIterateset) {
    ASSERT_EQ(calc("CALC: S = 1..P; ENDCALC").status, 0);
    Words w = calc_head();
    // The set appears twice, once as the target and once as the operand of ITERATESET. The bounds
    // follow as texts: P is a known scalar, yet its name is stored and not its value.
    w.op(OP_PSHSTREF, s_).op(OP_ITERATESET, s_);
    inline_text(w, "1");
    inline_text(w, "P");
    EXPECT_EQ(words(), std::vector<int32_t>(w));
    SetUp();
    // In 1..12 the first dot must not be read as part of the number 1. Names with blanks around
    // the dots are stored without the blanks.
    ASSERT_EQ(calc("CALC: S = 1..12; T = JAN .. MAR; ENDCALC").status, 0);
    w = calc_head();
    w.op(OP_PSHSTREF, s_).op(OP_ITERATESET, s_);
    inline_text(w, "1");
    // "12" is stored as length 2 and one word of characters, not as the number 12.
    inline_text(w, "12").op(OP_BEGROW).op(OP_PSHSTREF, t_).op(OP_ITERATESET, t_);
    inline_text(w, "JAN");
    inline_text(w, "MAR");
    EXPECT_EQ(words(), std::vector<int32_t>(w));
}

TEST_F(CalcTargets, SetRangeMisuseIsASyntaxError) {
    // A range needs exactly one set as its target: a scalar fails with numbers and with names, two
    // sets fail, and so does the model section.
    for (const char* text : {"CALC: P = 1..3; ENDCALC", "CALC: S, T = 1..3; ENDCALC", "CALC: P = JAN .. MAR; ENDCALC",
                             "P = 1..3;"}) {
        SetUp();
        EXPECT_EQ(message(calc(text)), ERR_SYNTAX_ERROR) << text;
    }
}
