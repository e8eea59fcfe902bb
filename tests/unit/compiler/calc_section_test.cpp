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

class CalcSection : public RowsEngine {
protected:
    // One call of COMPILE_STATEMENTS, keeping the flags that the driver
    // carries between calls.
    Call run(int32_t istate = STATEMENT_START_STATE) {
        Call c{istate, 0, 0, 0, 0};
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
        int32_t status = -1;
        NAME_TABLE_INSERT(work(), s, s.SUBMNAMEH, s.NSUBMODELS, s.MAXSUBMODELS, n.data(),
                          static_cast<int32_t>(n.size()), s.SUBMHASHH, s.SUBMHASHSZ, status);
        EXPECT_EQ(status, 0);
        return s.NSUBMODELS;
    }
    // Words of the I-list with their 1-based positions.
    int32_t word(int32_t position) { return GET_ILIST_WORD(work(), st(), position); }
    int32_t find(int32_t opcode, int32_t from = 1) {
        const int32_t* code = CODE_BLOCK(work(), st(), st().ILISTH);
        for (int32_t p = from; p <= st().NUMINS;) {
            if (CODE_WORD(code, p) == opcode) return p;
            const int32_t n = INSTRUCTION_WORDS(code, p, st().NUMINS, st().NWREAL);
            if (n <= 0) break;
            p += n;
        }
        return 0;
    }
    // The target of the jump whose opcode stands at position p.
    int32_t target(int32_t p) { return p + 1 + word(p + 1); }

    int32_t procno_ = 0;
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
    EXPECT_EQ(operands_of(OP_SMPI), std::vector<int32_t>{2});
    EXPECT_EQ(operands_of(OP_ENDROW), std::vector<int32_t>{ROW_KIND_OUTPUT});
    SetUp();
    ASSERT_EQ(calc("CALC: @GENSCENE(3); ENDCALC").status, 0);
    EXPECT_EQ(operands_of(OP_GENSCEN), std::vector<int32_t>{1});
    SetUp();
    EXPECT_EQ(message(calc("CALC: @SMPS(); ENDCALC")), ERR_SYNTAX_ERROR);
    SetUp();
    EXPECT_EQ(message(calc("CALC: @GENSCENE(); ENDCALC")), ERR_SYNTAX_ERROR);
}

TEST_F(CalcSection, SolveOfAnUnknownSubmodelGives250) {
    add_submodel("A");
    EXPECT_EQ(message(calc("CALC: @SOLVE(A, C); ENDCALC")), ERR_SUBMODEL_NOT_DEFINED_YET);
}

TEST_F(CalcSection, SolveInTheModelSectionGives83) {
    add_submodel("A");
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
    const int32_t ifgoto = endcnd + 1;
    ASSERT_EQ(word(ifgoto), OP_IFGOTO);
    // IFGOTO leads to the word after the GOTO that ends the true branch.
    const int32_t false_branch = target(ifgoto);
    const int32_t jump = false_branch - 2;
    ASSERT_EQ(word(jump), OP_GOTO);
    EXPECT_GT(jump, ifgoto + 2);  // the true branch lies between
    // The GOTO leads past the false branch, to the end of the construct.
    EXPECT_EQ(target(jump), st().NUMINS + 1);
    EXPECT_GT(st().NUMINS + 1, false_branch);
}

TEST_F(CalcSection, IfcWithoutElseJumpsToItsEnd) {
    add_scalar("X");
    const Call c = calc("CALC: @IFC(X #GT# 1: X = 1;); ENDCALC");
    ASSERT_EQ(c.status, 0);
    const int32_t ifgoto = find(OP_ENDCND) + 1;
    ASSERT_EQ(word(ifgoto), OP_IFGOTO);
    EXPECT_EQ(target(ifgoto), st().NUMINS + 1);
}

TEST_F(CalcSection, SixtyThreeNestedIfcCompileAndTheNextGives241) {
    add_scalar("X");
    Call c = calc("CALC: " + repeat("@IFC(1: ", 63) + "X = 1;" + repeat(")", 63) + "; ENDCALC");
    EXPECT_EQ(c.status, 0);
    SetUp();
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
    ASSERT_EQ(word(ifgoto), OP_IFGOTO);
    const int32_t exit = target(ifgoto);
    EXPECT_EQ(exit, st().NUMINS + 1);
    // The last instruction jumps back to the BEGCND.
    const int32_t back = st().NUMINS - 1;
    ASSERT_EQ(word(back), OP_GOTO);
    EXPECT_EQ(target(back), begcnd);
    // The @BREAK's GOTO leads to the exit.
    const int32_t brk = find(OP_GOTO, ifgoto + 2);
    ASSERT_GT(brk, 0);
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
    EXPECT_EQ(message(calc("CALC: X = @SUM(S(I): @BREAK); ENDCALC")), ERR_BREAK_APPEAR_WHILE_FOR);
}

TEST_F(CalcSection, LoopsOneAfterTheOtherUseTheSameIndexSlot) {
    add_set("S", {}, {"V"});
    tables();
    add_scalar("X");
    ASSERT_EQ(calc("CALC: @FOR(S(I): X = I); @FOR(S(J): X = J); X = @SUM(S(K): @SUM(S(L): K + L)); ENDCALC").status,
              0);
    std::vector<int32_t> slots;
    for (int32_t p = find(OP_PUSHX); p > 0; p = find(OP_PUSHX, p + 2)) slots.push_back(word(p + 1));
    // I and J are slot 1; K and L are slots 1 and 2.
    EXPECT_EQ(slots, (std::vector<int32_t>{1, 1, 1, 2}));
}

TEST_F(CalcSection, WhileWithAnOpenConditionGives44) {
    add_scalar("X");
    EXPECT_EQ(message(calc("CALC: @WHILE(X #LT# 5); ENDCALC")), ERR_UNTERMINATED_CONDITION);
}

// ---- output statements ----

TEST_F(CalcSection, OutputStatementListsItsObjects) {
    const int32_t x = add_scalar("X");
    const int32_t y = add_scalar("Y");
    ASSERT_EQ(calc("CALC: @TEXT() = X, @DUAL(Y) 'hi'; ENDCALC").status, 0);
    EXPECT_EQ(words(), (std::vector<int32_t>{OP_LINEMARK, 1, OP_BEGROW, OP_TEXT, 1, 0, 3, x, 0, y, 1, 1, 13}));
    EXPECT_EQ(st().NTXTLIT, 3);
    SetUp();
    ASSERT_EQ(calc("CALC: @TEXT('log.txt') = @STATUS(); ENDCALC").status, 0);
    const std::vector<int32_t> w = words();
    ASSERT_GE(w.size(), 6u);
    EXPECT_EQ(std::vector<int32_t>(w.end() - 6, w.end()), (std::vector<int32_t>{OP_TEXT, 1, 1, 1, -1, -1}));
}

TEST_F(CalcSection, OutputStatementErrors) {
    add_scalar("X");
    st().IFACECODE = 0;  // a host without workbooks
    EXPECT_EQ(message(calc("CALC: @OLE('b.xlsx') = X; ENDCALC")), ERR_OLE_FUNCTION_NOT_SUPPORTED);
    SetUp();
    add_scalar("X");
    st().IFACECODE = 11;
    EXPECT_EQ(message(calc("CALC: @OLE('b.xlsx') = X 'no'; ENDCALC")), ERR_TEXT_LITERALS_NOT_ALLOWED);
    SetUp();
    add_scalar("X");
    EXPECT_EQ(message(calc("CALC: @TEXT() = @DUAL(X; ENDCALC")), ERR_MISSING_RIGHT_PARENTHESIS);
}

// ---- @NULLSET( ----

TEST_F(CalcSection, NullsetEmptiesADerivedSet) {
    const int32_t i = add_set("I");
    const int32_t d = add_set("D", {i});
    tables();
    add_scalar("X");
    ASSERT_EQ(calc("CALC: @NULLSET(D); X = 1; ENDCALC").status, 0);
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
    EXPECT_EQ(message(run()), ERR_SYNTAX_ERROR);
}

TEST_F(CalcSection, EndprocedureDoesNotEndACalcSection) {
    add_scalar("X");
    EXPECT_EQ(message(calc("CALC: X = 1; ENDPROCEDURE")), ERR_SYNTAX_ERROR);
}

TEST_F(CalcSection, ProcedureNamesMustBeNew) {
    add_scalar("X");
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
    st().NUMEXP = 4;
    source({"SUBMODEL A: X >= 1; ENDSUBMODEL"});
    Call c = run();
    ASSERT_EQ(c.status, 0);
    EXPECT_EQ(insubmodel_, 1);
    EXPECT_EQ(lookup("A").first, NAME_SUBMODEL);
    EXPECT_EQ(lookup("A").second, 1);
    EXPECT_EQ(int_entry(st().SUBMRANGEH, 1), 5);
    c = run(c.istate);  // X >= 1;
    ASSERT_EQ(c.status, 0);
    st().NUMEXP = 5;  // the driver files the statement
    c = run(c.istate);  // ENDSUBMODEL
    ASSERT_EQ(c.status, 0);
    EXPECT_EQ(insubmodel_, 0);
    EXPECT_EQ(int_entry(st().SUBMRANGEH, 2), 5);
}

TEST_F(CalcSection, SubmodelMisuseGivesItsMessages) {
    add_scalar("X");
    source({"SUBMODEL A: SUBMODEL B:"});
    ASSERT_EQ(run().status, 0);
    EXPECT_EQ(message(run()), ERR_SUBMODEL_NOT_VALID_HERE);
    SetUp();
    insubmodel_ = 0;
    EXPECT_EQ(message(calc("ENDSUBMODEL")), ERR_SYNTAX_ERROR);
    SetUp();
    add_scalar("X");
    EXPECT_EQ(message(calc("SUBMODEL X:")), ERR_SUBMODEL_NAMES_MUST_UNIQUE);
}

// ---- TITLE and @POSD( ----

TEST_F(CalcSection, TitleStoresItsText) {
    add_scalar("X");
    source({"TITLE 'Plant model'; X >= 1;"});
    Call c = run();
    ASSERT_EQ(c.status, 0);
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
    EXPECT_EQ(int_entry(st().PROCBEGH, 2), 6);
    EXPECT_EQ(int_entry(st().PROCBEGH, 3), 13);
    EXPECT_EQ(st().PROCWORDS, 12);
    EXPECT_EQ(int_entry(st().PROCCODEH, 5), OP_ENDPROC);
    EXPECT_EQ(int_entry(st().PROCCODEH, 12), OP_ENDPROC);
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
    EXPECT_FALSE(compile("X >= 1;\nCALC: X*2 = 4; ENDCALC\nEND"));
    EXPECT_NE(output().find("[Error Code:  225]"), std::string::npos) << output();
    EXPECT_NE(output().find("must be simple assignments"), std::string::npos) << output();
}

}  // namespace
