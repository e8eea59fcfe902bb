// Shared pieces of the korva tests that load models as instruction code: a
// builder of rows' words and constants, and a fixture that loads them.
#pragma once

#include <initializer_list>
#include <utility>
#include <string>
#include <vector>

#include "lp_test_support.h"
#include "platform/korva/scalar_opcodes.h"

namespace korva_test {

// Methods reported by KSgetSolutionInfo.
constexpr int kMethodIpopt = 4, kMethodQuadraticBarrier = 5, kMethodBranchAndBound = 6, kMethodBonmin = 7;

// Builds the words of rows over one shared constant pool.
class Code {
public:
    // The pushed word is the constant's index in the pool, so it is taken before the value is
    // appended. Equal values are not shared: in the quartic of the global tests the first num(4)
    // gets index 0 and the second index 1.
    Code& num(double v) {
        words_.insert(words_.end(), {KSOP_PUSHNUM, static_cast<int>(constants_.size())});
        constants_.push_back(v);
        return *this;
    }
    Code& var(int j) { return push({KSOP_PUSHVAR, j}); }
    Code& op(int code) { return push({code}); }
    Code& op(int code, int count) { return push({code, count}); }
    Code& row() {  // starts a row: its marker pair
        // The start is taken before the marker pair goes in, so it points at the marker and
        // length() counts those two words.
        starts_.push_back(static_cast<int>(words_.size()));
        return push({KSOP_MARKER, KSOP_MARK_ROW});
    }
    // A row sum(coefficient * x_column) - rhs.
    Code& linear_row(std::initializer_list<std::pair<double, int>> terms, double rhs = 0.0) {
        // Writes the sum in postfix order: from the second term on, each product is followed by a
        // plus. Terms {1, 0} and {1, 1} with rhs 2 become 1 x0 * 1 x1 * + 2 -.
        row();
        bool first = true;
        for (const auto& [c, j] : terms) {
            num(c).var(j).op(KSOP_MULTIPLY);
            if (!first) op(KSOP_PLUS);
            first = false;
        }
        // Without terms there is nothing to subtract from, so the row becomes the single constant
        // -rhs.
        if (first) return num(-rhs);
        return rhs != 0.0 ? num(rhs).op(KSOP_MINUS) : *this;
    }
    int start(int r) const { return starts_[r]; }
    // A row ends where the next one starts, and the last row at the end of the words. The last
    // row's length therefore grows until all its words are added.
    int length(int r) const {
        return (r + 1 < static_cast<int>(starts_.size()) ? starts_[r + 1] : static_cast<int>(words_.size())) - starts_[r];
    }
    std::vector<int> words_;
    std::vector<double> constants_;

private:
    Code& push(std::initializer_list<int> w) {
        words_.insert(words_.end(), w);
        return *this;
    }
    std::vector<int> starts_;
};

// Adds loading from a Code builder to the model fixture, and short readers for facts about the
// solved or loaded model.
class InstructionModelTest : public lp_test::KorvaModel {
protected:
    // Loads objective (row 0 of code) and constraints (rows 1..) with the given types.
    int load(Code& c, int variables, const std::string& row_types, int sense = 1, std::vector<char> types = {},
             std::vector<double> lower = {}, std::vector<double> upper = {}) {
        // One type character per constraint, so the code must hold at least one row more than
        // row_types has characters.
        const int m = static_cast<int>(row_types.size());
        std::vector<int> starts, lengths;
        for (int i = 1; i <= m; ++i) starts.push_back(c.start(i)), lengths.push_back(c.length(i));
        int obj_start = c.start(0), obj_length = c.length(0);
        // An empty vector means the default for all columns: type 'C' and bounds of -1e30 and
        // 1e30. A vector that is given must have one entry per variable, because only its pointer
        // is passed on.
        if (types.empty()) types.assign(variables, 'C');
        if (lower.empty()) lower.assign(variables, -1e30);
        if (upper.empty()) upper.assign(variables, 1e30);
        // The load call takes a writable character pointer, which the const parameter cannot give.
        std::string rt = row_types;
        return KSloadNLPCode(model_, m, 1, variables, static_cast<int>(c.constants_.size()), &sense, rt.data(),
                             types.data(), c.words_.data(), static_cast<int>(c.words_.size()), nullptr,
                             c.constants_.data(), nullptr, &obj_start, &obj_length, starts.data(), lengths.data(),
                             lower.data(), upper.data());
    }
    int method() {
        int method = -1;
        EXPECT_EQ(KSgetSolutionInfo(model_, &method, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                    nullptr, nullptr, nullptr, nullptr),
                  KSERR_NONE);
        return method;
    }
    int model_type() {
        int type = -1;
        EXPECT_EQ(KSgetInfo(model_, 12956, &type), KSERR_NONE);
        return type;
    }
};

}  // namespace korva_test
