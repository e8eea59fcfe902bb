// Shared set-up for the tests that compile whole model texts through the
// compile driver (the SETS and DATA/INIT sections, CALC and procedures, the
// driver itself, the classic syntax), and readers of the set tables and
// variable values the sections fill.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/compiler/compile_driver.h"
#include "engine/compiler/ilist.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/host.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/model_text.h"
#include "engine/kernel/name_lookup.h"
#include "engine/kernel/name_tables.h"
#include "engine/kernel/prxtype.h"
#include "engine/kernel/clock.h"
#include "tests/unit/compiler/engine_test_support.h"
#include "tests/unit/kernel/capture.h"

// An engine that compiles whole model texts through the compile driver, with
// the engine's output captured and error dialogs off.
class DriverEngine : public CompilerEngine {
protected:
    void SetUp() override { open(1 << 20); }
    void TearDown() override {
        CLOSE_INCLUDE_LEVELS(st(), 0);
        out_.reset();
    }

    // A fresh engine of `words` words whose output is captured.
    void open(int64_t words) {
        start(words);
        st_->ERRDLG = 0;
        out_ = std::make_unique<OutputCapture>();
    }

    OutputCapture& out() { return *out_; }
    std::string output() { return out_->text(); }

    // Loads the model text.
    void model(const std::string& text) {
        LOADMODEL(work(), st(), text.data(), static_cast<int32_t>(text.size()));
    }
    // Loads and compiles the model; true when it compiled.
    bool compile(const std::string& text) {
        model(text);
        return is_true(COMPILE(work(), st(), 0));
    }
    // The number of scalar variable n.
    int32_t scalar_var(const std::string& n) {
        auto [kind, index] = lookup(n);
        EXPECT_EQ(kind, NAME_SCALAR) << n;
        return index;
    }

private:
    std::unique_ptr<OutputCapture> out_;
};

class SectionEngine : public DriverEngine {
protected:
    void SetUp() override { open(1 << 21); }
    // The last error code reported (0 when none was).
    int32_t error_code() {
        const std::string t = output();
        const auto at = t.rfind("[Error Code:");
        if (at == std::string::npos) return 0;
        return std::stoi(t.substr(at + 12, 5));
    }

    double real(BLOCK_HANDLE h, int32_t i) {
        double v = 0;
        GET_DBL_ELEMENT(block_addr(work(), st(), h), i, v);
        return v;
    }
    int32_t set_number(const std::string& n) {
        auto [kind, index] = lookup(n);
        EXPECT_EQ(kind, NAME_SET) << n;
        return index;
    }
    int32_t card(const std::string& set) { return int_entry(st().SETCARDH, set_number(set)); }
    // Member names of a primitive set.
    std::vector<std::string> members(const std::string& set) {
        const int32_t s = set_number(set);
        std::vector<std::string> names;
        const int32_t first = int_entry(st().SETELEMH, s);
        for (int32_t k = 0; k < int_entry(st().SETCARDH, s); ++k) {
            char buf[NAMELEN];
            int32_t len = 0;
            GET_PACKED_NAME(block_addr(work(), st(), st().ELEMNAMEH), first + k, NAMELEN, buf, len);
            names.emplace_back(buf, static_cast<size_t>(len));
        }
        return names;
    }
    // Variable of attribute a for member m (1-based).
    int32_t attr_var(const std::string& attribute, int32_t m) {
        auto [kind, a] = lookup(attribute);
        EXPECT_EQ(kind, NAME_ATTRIBUTE) << attribute;
        const int32_t s = int_entry(st().ATTRSETH, a);
        const int32_t first = int_entry(st().SETATTRH, s);
        const int32_t na = int_entry(st().SETATTRH, s + 1) - first;
        return int_entry(st().SETVARH, s) + (a - first) + (m - 1) * na;
    }
    std::vector<double> values(const std::string& attribute, int32_t n) {
        std::vector<double> v;
        for (int32_t m = 1; m <= n; ++m) v.push_back(real(st().VARVALH, attr_var(attribute, m)));
        return v;
    }
    int32_t status_of(int32_t v) { return int_entry(st().VARSTATH, v); }
};
