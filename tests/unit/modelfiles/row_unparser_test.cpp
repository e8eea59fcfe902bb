// The row unparser: postfix code back to model text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/kernel/memory.h"
#include "engine/modelfiles/row_unparser.h"
#include "platform/korva/scalar_opcodes.h"
#include "tests/unit/modelfiles/modelfiles_fixture.h"

namespace {

// Runs the unparser on hand-written postfix code. Words and constants are passed as raw addresses
// of the vectors, which live until the call has returned.
class RowUnparser : public ModelFilesEngine {
protected:
    // Unparses the words over constants with variables named X, Y, Z (columns 0..2).
    std::string unparse(std::vector<int32_t> words, std::vector<double> constants, int32_t relation,
                        int32_t* status_out = nullptr) {
        st().OBJROW = 0;
        const std::string names = "XYZ";
        // Each name runs from one end to the next, with a leading 0 for the first: Y is the
        // character between 1 and 2.
        const std::vector<int32_t> ends = {0, 1, 2, 3};
        intptr_t text = 0;
        int32_t length = 0, status = -1;
        UNPARSE_ROW(work(), st(), 0, reinterpret_cast<intptr_t>(words.data()),
                    reinterpret_cast<intptr_t>(constants.data()), 1, static_cast<int32_t>(words.size()), text, length,
                    relation, 1, 0, 0, names.data(), ends.data(), status);
        if (status_out != nullptr) *status_out = status;
        // The text is copied before its heap array is freed. An address of 0 means that no text
        // was produced and gives an empty string.
        std::string result = text != 0 ? std::string(reinterpret_cast<char*>(text), static_cast<size_t>(length)) : "";
        FREE_HEAP_ARRAY(text);
        return result;
    }
};

constexpr int32_t NUM = KSOP_PUSHNUM, VAR = KSOP_PUSHVAR, MARK = 1070;

TEST_F(RowUnparser, SourceFormAndAddedParentheses) {
    // Operands come before their operator, and NUM and VAR take an index from 0: with constants 2
    // and 3 this reads 2 * X + Y - 3.
    const std::vector<int32_t> body = {NUM, 0, VAR, 0, KSOP_MULTIPLY, VAR, 1, KSOP_PLUS, NUM, 1, KSOP_MINUS};
    std::vector<int32_t> marked = {MARK, -101};
    marked.insert(marked.end(), body.begin(), body.end());
    // The leading mark selects the source form: no parentheses are added and the final "- 3" moves
    // to the right side as 3. Without the mark, the sum is parenthesized and the row is compared
    // with 0.
    EXPECT_EQ(unparse(marked, {2, 3}, REL_LE), " 2 * X + Y <= 3");
    EXPECT_EQ(unparse(body, {2, 3}, REL_LE), " ( 2 * X + Y) - 3 <= 0");
    EXPECT_EQ(unparse(body, {2, 3}, REL_MAX), " ( 2 * X + Y) - 3");  // objectives get no relation
}

TEST_F(RowUnparser, FunctionsNegationAndNeutralTerms) {
    struct Case {
        std::vector<int32_t> words;
        std::vector<double> constants;
        std::string text;
    };
    // A sum carries its operand count, here 3, in the word after the opcode. Adding the constant 0
    // or multiplying by 1 leaves no trace in the text.
    const Case cases[] = {
        {{KSOP_PI}, {}, " @PI()"},
        {{VAR, 0, KSOP_NEGATE}, {}, " - ( X)"},
        {{MARK, -101, VAR, 0, KSOP_NEGATE}, {}, " - X"},
        {{VAR, 0, VAR, 1, KSOP_MOD}, {}, " @MOD( X,  Y)"},
        {{VAR, 0, VAR, 1, VAR, 2, KSOP_SUM, 3}, {}, " ( ( X) + ( Y) + ( Z))"},
        {{NUM, 0, VAR, 0, KSOP_PLUS}, {0}, " X"},
        {{NUM, 0, VAR, 1, KSOP_MULTIPLY}, {1}, " Y"},
        {{MARK, -101, VAR, 0, NUM, 0, KSOP_POWER, MARK, -201}, {2}, " @POW( X,  2)"},
    };
    // REL_MIN marks an objective, so the expected texts need no relation at the end.
    for (const Case& c : cases) EXPECT_EQ(unparse(c.words, c.constants, REL_MIN), c.text);
}

TEST_F(RowUnparser, UnwritableCodeAndAFullStackFail) {
    int32_t status = 0;
    EXPECT_EQ(unparse({VAR, 0, VAR, 1, 1015}, {}, REL_LE, &status), "");
    EXPECT_EQ(status, UNPARSE_UNWRITABLE);
    // The opcode that could not be written is left here for the error message.
    EXPECT_EQ(st().ERRIA1, 1015);
    std::vector<int32_t> many;
    // Each pair pushes one text and no operator takes any off, so the stack overflows by exactly
    // one entry.
    for (int k = 0; k < TEXT_STACK_LIMIT + 1; ++k) many.insert(many.end(), {VAR, 0});
    EXPECT_EQ(unparse(many, {}, REL_LE, &status), "");
    EXPECT_EQ(status, UNPARSE_STACK_FULL);
}

}  // namespace
