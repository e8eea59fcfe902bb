// Output operations of DATA sections: the operation words of object lists,
// @TABLE(, status values and write programs, and the link checks.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/compiler/ilist.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/error_codes.h"
#include "engine/compiler/model_title.h"
#include "tests/unit/compiler/rows_test_support.h"

namespace {

// Compiles short DATA sections and compares the operation words they leave with words written out
// by hand. A test passes its text to data(), which drives the compiler unit by unit, and then
// reads single operations back with operation(), which depends on the tables that data() filled.
// The derived fixtures add the sets, scalars and interface code that link and @TABLE( statements
// need. Many tests call SetUp() again halfway to start from an empty engine, so names, object
// numbers and the interface code must be set up again after it.
class OutputOps : public RowsEngine {
protected:
    // Compiles the units of the text one call after another until a call
    // fails or the text is used up; the last call's result.
    Call data(const std::string& text) {
        source({text});
        // The first unit is read in the statement-start state. Later calls go on from the state
        // the previous call returned, which keeps the compiler inside an open section from one
        // unit to the next.
        Call c{STATEMENT_START_STATE, 0, 0, 0, 0};
        // The limit of 50 units turns a compiler that no longer advances into a test failure
        // instead of an endless loop.
        for (int guard = 0; guard < 50; ++guard) {
            c = compile(c.istate);
            if (c.status != 0) return c;
            // The lookahead runs on a copy of the buffer pointer, so the next compile call still
            // begins where the last one stopped. A blank left in next means that nothing but
            // blanks follows, and the text counts as used up.
            int32_t p = st().BUFFPTR;
            char next = ' ';
            GETKX2(st(), ' ', st().SRCBUF, p, st().SRCBUFLEN, 0, next);
            if (next == ' ') return c;
        }
        ADD_FAILURE() << "the text did not end";
        return c;
    }
    // The words of operation k (1-based).
    std::vector<int32_t> operation(int32_t k) {
        // OPENDH holds the last word of each operation, so an operation starts one past the end of
        // its predecessor, and operation 1 starts at word 1. With ends 10 and 11, operation 2 is
        // the single word 11.
        const int32_t from = k == 1 ? 1 : int_entry(st().OPENDH, k - 1) + 1;
        const int32_t to = int_entry(st().OPENDH, k);
        std::vector<int32_t> w;
        for (int32_t i = from; i <= to; ++i) w.push_back(int_entry(st().OPWORDH, i));
        return w;
    }
    static void text(std::vector<int32_t>& w, const std::string& s) {
        // Going through unsigned char keeps bytes above 127 positive even where plain char is
        // signed. The closing 0 is added for an empty text too, which then takes exactly one word.
        for (unsigned char c : s) w.push_back(c);
        w.push_back(0);
    }
};

TEST_F(OutputOps, TextItemWithoutArgumentsListsItsObjects) {
    const int32_t x = add_scalar("X");
    const int32_t y = add_scalar("Y");
    const int32_t z = add_scalar("Z");
    const Call c = data("DATA: @TEXT() = X Y Z; ENDDATA");
    ASSERT_EQ(c.status, 0) << message(c);
    ASSERT_EQ(st().NOUTOPS, 2);
    // Kind 1, the count 3, the three object numbers, a value code 0 for each, the missing file
    // text as a lone 0, and 87 where a mode would stand: 1 + 1 + 3 + 3 + 1 + 1 = 10 words.
    EXPECT_EQ(operation(1), (std::vector<int32_t>{1, 3, x, y, z, 0, 0, 0, 0, 87}));
    EXPECT_EQ(operation(2), (std::vector<int32_t>{0}));  // the section's end
    EXPECT_EQ(st().NUMINS, 0);
}

TEST_F(OutputOps, ValueCodesFollowTheObjectKindAndModifier) {
    const int32_t x = add_scalar("X");
    const int32_t r = add_row_name("R");
    const int32_t s = add_set("S", {}, {"V"});
    tables();
    const Call c = data("DATA: @TEXT() = @DUAL(X), @RANGEU(V), @RANGED(R), S, 'done'; ENDDATA");
    ASSERT_EQ(c.status, 0) << message(c);
    const std::vector<int32_t> w = operation(1);
    // Five items give the kind, the count, five object words, five value codes, the file text's 0
    // and 87, which is 14 words.
    ASSERT_EQ(w.size(), 14u);
    EXPECT_EQ(std::vector<int32_t>(w.begin(), w.begin() + 2), (std::vector<int32_t>{1, 5}));
    // An attribute is listed by its own number, so V, the first attribute of the model, gives 1
    // and not the number of its set S.
    EXPECT_EQ(std::vector<int32_t>(w.begin() + 2, w.begin() + 6), (std::vector<int32_t>{x, 1, r, s}));
    EXPECT_EQ(w[6], 1);  // the text literal's first character in TXTLITH
    // One code carries both kind and modifier: @DUAL of a scalar is 1, @RANGEU of an attribute 6,
    // @RANGED of a row 11, a plain set 12 and a text literal 13.
    EXPECT_EQ(std::vector<int32_t>(w.begin() + 7, w.begin() + 12), (std::vector<int32_t>{1, 6, 11, 12, 13}));
    EXPECT_EQ(st().NTXTLIT, 5);
    const char* lit = reinterpret_cast<const char*>(block_addr(work(), st(), st().TXTLITH));
    // The explicit length keeps the closing 0 in the expected string. Built from the literal alone
    // it would hold four characters and not the five that NTXTLIT counts.
    EXPECT_EQ(std::string(lit, 5), std::string("done\0", 5));
}

TEST_F(OutputOps, TextItemWithFileAndModeKeepsBothTexts) {
    const int32_t x = add_scalar("X");
    const Call c = data("DATA: @TEXT('out.txt', 'A') = X; ENDDATA");
    ASSERT_EQ(c.status, 0) << message(c);
    // A mode that is given is stored as a text with its own 0, so 'A' takes two words where the
    // default is the single word 87.
    std::vector<int32_t> want{1, 1, x, 0};
    text(want, "out.txt");
    text(want, "A");
    EXPECT_EQ(operation(1), want);
    // One file and no mode: the file's text, then 87.
    SetUp();
    add_scalar("X");
    ASSERT_EQ(data("DATA: @TEXT('out.txt') = X; ENDDATA").status, 0);
    // The old x can be used again because X is once more the first scalar added to a restarted
    // engine and so gets the same number.
    want = {1, 1, x, 0};
    text(want, "out.txt");
    want.push_back(87);
    EXPECT_EQ(operation(1), want);
}

// The interface code decides how far a statement gets. With 0, @OLE and @POINTER are refused as
// unsupported before their arguments matter, so the cases about their argument and object lists
// set 11 or 7 to get past that check.
TEST_F(OutputOps, ArgumentAndLinkErrorsGiveTheirMessages) {
    struct Case {
        const char* text;
        int32_t iface;
        int32_t message;
    };
    for (const Case& k : {
             Case{"DATA: @TEXT('f', 'AB') = X; ENDDATA", 0, ERR_INVALID_ARGUMENT_LIST_TEXT},
             Case{"DATA: @TEXT('f', 'A', 'B') = X; ENDDATA", 0, ERR_INVALID_ARGUMENT_LIST_TEXT},
             Case{"DATA: @OLE('book.xlsx') = @TABLE(X); ENDDATA", 11, ERR_INVALID_TABLE_OUTPUT_FUNCTION},
             Case{"DATA: @OLE('book.xlsx') = X 'label'; ENDDATA", 11, ERR_TEXT_LITERALS_NOT_ALLOWED},
             Case{"DATA: @OLE('book.xlsx') = X; ENDDATA", 0, ERR_OLE_FUNCTION_NOT_SUPPORTED},
             Case{"DATA: @ODBC('db') = X; ENDDATA", 0, ERR_ODBC_INTERFACE_NOT_SUPPORTED},
             Case{"DATA: @POINTER(1) = X; ENDDATA", 0, ERR_POINTER_NOT_SUPPORTED_PLATFORM},
             Case{"DATA: @POINTER(1, 2) = X; ENDDATA", 7, ERR_INVALID_ARGUMENT_LIST_POINTER},
             Case{"DATA: @WKX('book') = X; ENDDATA", 0, ERR_WKX_NO_LONGER_SUPPORTED},
             Case{"DATA: @TEXT() = NOSUCH; ENDDATA", 0, ERR_UNRECOGNIZED_NAME_OUTPUT_FUNCTION},
             Case{"DATA: @TEXT() = @DUAL(S); ENDDATA", 0, ERR_OUTPUT_MODIFIERS_NOT_ALLOWED},
             Case{"DATA: @TEXT() = @DUAL(X, X); ENDDATA", 0, ERR_SYNTAX_ERROR},
             Case{"DATA: @TEXT() = @DUAL(X; ENDDATA", 0, ERR_MISSING_RIGHT_PARENTHESIS},
         }) {
        SetUp();
        add_scalar("X");
        add_set("S");
        tables();
        // This has to follow SetUp(), which starts the engine over, and come before data(), which
        // compiles under the code.
        st().IFACECODE = k.iface;
        EXPECT_EQ(message(data(k.text)), k.message) << k.text;
    }
}

TEST_F(OutputOps, OutputItemsOnlyInData) {
    add_scalar("X");
    // The item is the same one that compiles in a DATA section; only the section around it
    // differs, and INIT gives a plain syntax error.
    EXPECT_EQ(message(data("INIT: @TEXT() = X; ENDINIT")), ERR_SYNTAX_ERROR);
}

TEST_F(OutputOps, PointerItemKeepsItsOneText) {
    const int32_t x = add_scalar("X");
    st().IFACECODE = 7;
    ASSERT_EQ(data("DATA: @POINTER(1) = X; ENDDATA").status, 0);
    // The numeric argument is kept as the text "1", so it adds the character's code and a 0.
    // Unlike a text item, a pointer item has no 87 at its end.
    std::vector<int32_t> want{5, 1, x, 0};
    text(want, "1");
    EXPECT_EQ(operation(1), want);
}

// ---- workbook and database object lists ----

class LinkObjectLists : public OutputOps {
protected:
    // The interface code and the object numbers are set here and not in the tests, so that a
    // restart in the middle of a test brings all of them back together.
    void SetUp() override {
        OutputOps::SetUp();
        x_ = add_scalar("X");
        y_ = add_scalar("Y");
        z_ = add_scalar("Z");
        a_ = add_set("A");
        b_ = add_set("B");
        s_ = add_set("S", {}, {"V", "W"});
        c_ = add_set("C", {a_, b_});
        tables();
        st().IFACECODE = 11;
    }
    // The operation of an object list: kind, count, objects, codes, texts, 0.
    std::vector<int32_t> object_list(int32_t kind, const std::vector<std::pair<int32_t, int32_t>>& objects,
                                     const std::vector<std::string>& texts) {
        // For X and Y sent to book.xlsx the words are 2, 2, x, y, 0, 0, then the three texts with
        // a 0 after each, then one more 0. That last 0 stands where a further text would begin and
        // so closes the list.
        std::vector<int32_t> w{kind, static_cast<int32_t>(objects.size())};
        for (const auto& o : objects) w.push_back(o.first);
        for (const auto& o : objects) w.push_back(o.second);
        for (const auto& t : texts) text(w, t);
        w.push_back(0);
        return w;
    }
    int32_t attr(const std::string& n) { return lookup(n).second; }
    int32_t x_ = 0, y_ = 0, z_ = 0, a_ = 0, b_ = 0, s_ = 0, c_ = 0;
};

TEST_F(LinkObjectLists, WorkbookRangesDefaultToTheObjectNames) {
    ASSERT_EQ(data("DATA: @OLE('book.xlsx') = X, Y; ENDDATA").status, 0);
    EXPECT_EQ(operation(1), object_list(2, {{x_, 0}, {y_, 0}}, {"book.xlsx", "X", "Y"}));
    SetUp();
    ASSERT_EQ(data("DATA: @OLE('book.xlsx', 'R1', '', 'R3') = X, Y, @DUAL(Z); ENDDATA").status, 0);
    // Ranges are matched to objects by position. The second one is left empty and falls back to
    // the name of its object, Y, while its neighbours keep the names given.
    EXPECT_EQ(operation(1), object_list(2, {{x_, 0}, {y_, 0}, {z_, 1}}, {"book.xlsx", "R1", "Y", "R3"}));
}

TEST_F(LinkObjectLists, ADerivedSetTakesOneRangeOrOnePerColumn) {
    ASSERT_EQ(data("DATA: @OLE('b.xlsx') = C; ENDDATA").status, 0);
    // A set built on two others is still one object with code 12, and without a range argument it
    // gets one text, its own name, rather than one per column.
    EXPECT_EQ(operation(1), object_list(2, {{c_, 12}}, {"b.xlsx", "C"}));
    SetUp();
    ASSERT_EQ(data("DATA: @OLE('b.xlsx', 'RA', 'RB') = C; ENDDATA").status, 0);
    EXPECT_EQ(operation(1), object_list(2, {{c_, 12}}, {"b.xlsx", "RA", "RB"}));
    SetUp();
    // C has two columns, so one or two ranges fit and three do not.
    EXPECT_EQ(message(data("DATA: @OLE('b.xlsx', 'R1', 'R2', 'R3') = C; ENDDATA")), ERR_INVALID_ARGUMENT_LIST_OLE);
    // One range per column: an empty one is named after its own column (the
    // set's second index set), not after the second object.
    SetUp();
    ASSERT_EQ(data("DATA: @OLE('b.xlsx', 'R1', '', 'R3') = C, X; ENDDATA").status, 0);
    // C uses up the first two ranges and X takes the third. Counting one range per object would
    // have named the empty one X.
    EXPECT_EQ(operation(1), object_list(2, {{c_, 12}, {x_, 0}}, {"b.xlsx", "R1", "B", "R3"}));
}

TEST_F(LinkObjectLists, WorkbookStatementsThatNeedTheLinkReportItsFailure) {
    struct Case {
        const char* text;
        int32_t message;
    };
    for (const Case& k : {
             // One range shared by two objects is split through the open workbook.
             Case{"DATA: @OLE('b.xlsx', 'R') = X, Y; ENDDATA", ERR_UNABLE_TO_OPEN_FILE_2},
             // No workbook named: the active one.
             Case{"DATA: @OLE() = X; ENDDATA", ERR_DEFAULT_WORKBOOK_NOT_OPEN},
             Case{"DATA: @OLE(, 'R') = X; ENDDATA", ERR_DEFAULT_WORKBOOK_NOT_OPEN},
             Case{"DATA: @OLE() = @STATUS(); ENDDATA", ERR_DEFAULT_WORKBOOK_NOT_OPEN},
         }) {
        SetUp();
        EXPECT_EQ(message(data(k.text)), k.message) << k.text;
        // The failure must leave no half-built operation behind, so the count of operations is
        // still 0.
        EXPECT_EQ(st().NOUTOPS, 0) << k.text;
    }
}

TEST_F(LinkObjectLists, DatabaseColumnsDefaultToTheObjectNames) {
    ASSERT_EQ(data("DATA: @ODBC('src') = V, W; ENDDATA").status, 0);
    // The table defaults to S, the set that owns both attributes, and the columns to the attribute
    // names. The texts run in the order source, table, columns.
    EXPECT_EQ(operation(1), object_list(3, {{attr("V"), 4}, {attr("W"), 4}}, {"src", "S", "V", "W"}));
    SetUp();
    int32_t status = 0;
    STORE_TITLE(work(), st(), "SHOP", 4, status);
    ASSERT_EQ(data("DATA: @ODBC() = C, @DUAL(V); ENDDATA").status, 0);
    // Without arguments the model title serves as the source name. The derived set C gives the
    // table name and two columns named after its index sets A and B, so two objects need three
    // column texts.
    EXPECT_EQ(operation(1), object_list(3, {{c_, 12}, {attr("V"), 5}}, {"SHOP", "C", "A", "B", "V"}));
    SetUp();
    ASSERT_EQ(data("DATA: @ODBC('src', 'T', 'c1', 'c2') = X, V; ENDDATA").status, 0);
    EXPECT_EQ(operation(1), object_list(3, {{x_, 0}, {attr("V"), 4}}, {"src", "T", "c1", "c2"}));
}

TEST_F(LinkObjectLists, DatabaseArgumentErrors) {
    struct Case {
        const char* text;
        int32_t message;
    };
    // The argument checks compare columns with objects: V alone cannot take both c1 and c2. X and
    // V together, which compile above when table and columns are named, fail here on their
    // differing row counts.
    for (const Case& k : {
             Case{"DATA: @ODBC() = V; ENDDATA", ERR_INVALID_ARGUMENT_LIST_ODBC},            // no title
             Case{"DATA: @ODBC('src') = X; ENDDATA", ERR_INVALID_ARGUMENT_LIST_ODBC},       // no table
             Case{"DATA: @ODBC('s', 'T', 'c1', 'c2') = V; ENDDATA", ERR_INVALID_ARGUMENT_LIST_ODBC},
             Case{"DATA: @ODBC('src') = X, V; ENDDATA", ERR_OUTPUT_OPERATION_FAILED_MODEL},  // 1 and 3 rows
         }) {
        SetUp();
        EXPECT_EQ(message(data(k.text)), k.message) << k.text;
    }
}

// ---- status values ----

TEST_F(OutputOps, StatusToOleWithOnlyAWorkbookNamesTheDefaultRange) {
    st().IFACECODE = 11;
    ASSERT_EQ(data("DATA: @OLE('book.xlsx') = @STATUS(); ENDDATA").status, 0);
    // A status value has no object list. Its negative code stands where the object count would be,
    // and the texts follow at once, without value codes or a closing 0.
    std::vector<int32_t> want{2, -1};
    text(want, "book.xlsx");
    text(want, "PRAXO_STATUS");
    EXPECT_EQ(operation(1), want);
}

TEST_F(OutputOps, StatusValuesHaveTheirCodes) {
    struct Case {
        const char* function;
        int32_t code;
    };
    for (const Case& k : {Case{"@STATUS()", -1}, Case{"@ITERS()", -2}, Case{"@TIME()", -3},
                          Case{"@OBJBND()", -4}, Case{"@VERSION()", -5}}) {
        SetUp();
        ASSERT_EQ(data(std::string("DATA: @TEXT() = ") + k.function + "; ENDDATA").status, 0) << k.function;
        EXPECT_EQ(operation(1), (std::vector<int32_t>{1, k.code, 0, 87})) << k.function;
    }
    SetUp();
    st().IFACECODE = 11;
    // A status value cannot go to a database even under interface code 11, where the object lists
    // above compile.
    EXPECT_EQ(message(data("DATA: @ODBC('a', 'b') = @STATUS(); ENDDATA")), ERR_INVALID_ARGUMENT_LIST_ODBC);
}

// ---- @TABLE( ----

class OutputTable : public OutputOps {
protected:
    void SetUp() override {
        OutputOps::SetUp();
        i_ = add_set("I");
        j_ = add_set("J");
        ij_ = add_set("IJ", {i_, j_}, {"A", "B"});
        tables();
    }
    int32_t i_ = 0, j_ = 0, ij_ = 0;
};

TEST_F(OutputTable, IndexSetsInOrderOrSwapped) {
    ASSERT_EQ(data("DATA: @TEXT() = @TABLE(B, I, J); ENDDATA").status, 0);
    EXPECT_EQ(operation(1), (std::vector<int32_t>{1, 0, -3, ij_, 2, 3, 1, 2, 0, 87}));
    SetUp();
    ASSERT_EQ(data("DATA: @TEXT() = @TABLE(B, J, I); ENDDATA").status, 0);
    EXPECT_EQ(operation(1), (std::vector<int32_t>{1, 0, -3, ij_, 2, 3, 2, 1, 0, 87}));
}

TEST_F(OutputTable, FormsByArgumentCount) {
    ASSERT_EQ(data("DATA: @TEXT() = @TABLE(A); ENDDATA").status, 0);
    // The argument count includes the attribute itself, so @TABLE(A) stores 1 and no places
    // follow.
    EXPECT_EQ(operation(1), (std::vector<int32_t>{1, 0, -3, ij_, 1, 1, 0, 87}));
    SetUp();
    ASSERT_EQ(data("DATA: @TEXT() = @TABLE(IJ, 1); ENDDATA").status, 0);
    // Naming the set instead of an attribute stores attribute number 0. The index set may be given
    // by its place, here 1, as well as by name.
    EXPECT_EQ(operation(1), (std::vector<int32_t>{1, 0, -3, ij_, 0, 2, 1, 0, 87}));
    SetUp();
    ASSERT_EQ(data("DATA: @TEXT() = @TABLE(A, 0, I, J); ENDDATA").status, 0);
    // A 0 among the arguments is kept as a place of its own and counted, which makes four
    // arguments with the places 0, 1, 2.
    EXPECT_EQ(operation(1), (std::vector<int32_t>{1, 0, -3, ij_, 1, 4, 0, 1, 2, 0, 87}));
    SetUp();
    ASSERT_EQ(data("DATA: @TEXT() = @TABLE(A, 2, 1); ENDDATA").status, 0);
    EXPECT_EQ(operation(1), (std::vector<int32_t>{1, 0, -3, ij_, 1, 3, 2, 1, 0, 87}));
}

TEST_F(OutputTable, MisuseGives240) {
    for (const char* t : {"DATA: @TEXT() = @TABLE(B, I, I); ENDDATA", "DATA: @TEXT() = @TABLE(B, 1, 1); ENDDATA",
                          "DATA: @TEXT() = @TABLE(B, I, 1); ENDDATA", "DATA: @TEXT() = @TABLE(B, 3); ENDDATA",
                          "DATA: @TEXT() = @TABLE(B, IJ); ENDDATA"}) {
        SetUp();
        EXPECT_EQ(message(data(t)), ERR_INVALID_TABLE_OUTPUT_FUNCTION) << t;
    }
}

// ---- write programs and section ends ----

TEST_F(OutputOps, WriteProgramMovesToTheProgramStore) {
    add_scalar("X");
    const Call c = data("DATA: @TEXT() = @WRITE('A', X); ENDDATA");
    ASSERT_EQ(c.status, 0) << message(c);
    EXPECT_EQ(st().NOUTPROG, 1);
    EXPECT_EQ(operation(1), (std::vector<int32_t>{1, 2, -2, 1, 0, 87}));
    EXPECT_EQ(int_entry(st().OUTPROGBEGH, 1), 1);
    // The start of program 2 is one past the end of program 1. The check that it is above 2 keeps
    // end - 2 a valid index in the 1-based store.
    const int32_t end = int_entry(st().OUTPROGBEGH, 2);
    ASSERT_GT(end, 2);
    // The program ends with WRITE and its argument count; the I-list keeps nothing.
    EXPECT_EQ(int_entry(st().OUTPROGH, end - 2), OP_WRITE);
    EXPECT_EQ(int_entry(st().OUTPROGH, end - 1), 2);
    EXPECT_EQ(st().NUMINS, 0);
}

TEST_F(OutputOps, EachDataSectionEndsItsOperations) {
    add_scalar("X");
    // Five operations come out: two items and an end word for the first section, one item and an
    // end word for the second. The empty third section adds nothing, not even an end word.
    ASSERT_EQ(data("DATA: @TEXT() = X; @TEXT() = X; ENDDATA DATA: @TEXT() = X; ENDDATA DATA: ENDDATA").status, 0);
    ASSERT_EQ(st().NOUTOPS, 5);
    EXPECT_EQ(operation(3), (std::vector<int32_t>{0}));
    EXPECT_EQ(operation(5), (std::vector<int32_t>{0}));
    EXPECT_EQ(operation(4)[0], 1);
}

}  // namespace
