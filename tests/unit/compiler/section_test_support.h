// Shared set-up for the SETS and DATA/INIT section tests: a fresh engine that
// compiles a whole model text through the compile driver, and readers of the
// set tables and variable values the sections fill.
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
#include "tests/unit/kernel/capture.h"

class SectionEngine : public ::testing::Test {
protected:
    void SetUp() override {
        st_ = std::make_unique<PRXTYPE>();
        std::memset(st_.get(), 0, sizeof(PRXTYPE));
        INIT(*st_);
        work_.assign(1 << 21, 0);
        PRAXHEAPSZ(*st_, (1 << 21) * 4);
        INTMEM(work_.data(), *st_);
        st_->ERRDLG = 0;
        out_ = std::make_unique<OutputCapture>();
    }
    void TearDown() override {
        CLOSE_INCLUDE_LEVELS(st(), 0);
        out_.reset();
    }

    PRXTYPE& st() { return *st_; }
    WORKWORD* work() { return work_.data(); }
    std::string output() { return out_->text(); }

    // Loads and compiles the model; true when it compiled.
    bool compile(const std::string& text) {
        LOADMODEL(work(), st(), text.data(), static_cast<int32_t>(text.size()));
        return is_true(COMPILE(work(), st(), 0));
    }
    // The last error code reported (0 when none was).
    int32_t error_code() {
        const std::string t = output();
        const auto at = t.rfind("[Error Code:");
        if (at == std::string::npos) return 0;
        return std::stoi(t.substr(at + 12, 5));
    }

    int32_t table(BLOCK_HANDLE h, int32_t i) {
        int32_t v = 0;
        GET_INT_ELEMENT(block_addr(work(), st(), h), i, v);
        return v;
    }
    double real(BLOCK_HANDLE h, int32_t i) {
        double v = 0;
        GET_DBL_ELEMENT(block_addr(work(), st(), h), i, v);
        return v;
    }
    std::pair<int32_t, int32_t> lookup(const std::string& n) {
        std::string padded = n;
        padded.resize(NAMELEN, ' ');
        int32_t kind = 0, index = 0;
        FIND_MODEL_NAME(work(), st(), padded.data(), kind, index);
        return {kind, index};
    }
    int32_t set_number(const std::string& n) {
        auto [kind, index] = lookup(n);
        EXPECT_EQ(kind, NAME_SET) << n;
        return index;
    }
    int32_t card(const std::string& set) { return table(st().SETCARDH, set_number(set)); }
    // Member names of a primitive set.
    std::vector<std::string> members(const std::string& set) {
        const int32_t s = set_number(set);
        std::vector<std::string> names;
        const int32_t first = table(st().SETELEMH, s);
        for (int32_t k = 0; k < table(st().SETCARDH, s); ++k) {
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
        const int32_t s = table(st().ATTRSETH, a);
        const int32_t first = table(st().SETATTRH, s);
        const int32_t na = table(st().SETATTRH, s + 1) - first;
        return table(st().SETVARH, s) + (a - first) + (m - 1) * na;
    }
    std::vector<double> values(const std::string& attribute, int32_t n) {
        std::vector<double> v;
        for (int32_t m = 1; m <= n; ++m) v.push_back(real(st().VARVALH, attr_var(attribute, m)));
        return v;
    }
    int32_t status_of(int32_t v) { return table(st().VARSTATH, v); }
    int32_t scalar_var(const std::string& n) {
        auto [kind, index] = lookup(n);
        EXPECT_EQ(kind, NAME_SCALAR) << n;
        return index;
    }

private:
    std::unique_ptr<PRXTYPE> st_;
    std::vector<WORKWORD> work_;
    std::unique_ptr<OutputCapture> out_;
};
