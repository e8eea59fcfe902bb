// Shared set-up for the compiler tests: a fresh engine (a zeroed state record
// after INIT and a work array made the memory pool), readers of its integer
// tables, its name tables and the I-list, and writers of names and integer
// tables for tests that fill a model's tables directly.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/compiler/ilist.h"
#include "engine/compiler/listings.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/model_arrays.h"
#include "engine/kernel/name_lookup.h"
#include "engine/kernel/name_tables.h"
#include "engine/kernel/prxtype.h"
#include "engine/solverlib/wrappers.h"
#include "tests/unit/kernel/capture.h"

// Words from..NUMINS of the I-list.
inline std::vector<int32_t> ilist_words(WORKWORD* work, PRXTYPE& st, int32_t from = 1) {
    std::vector<int32_t> w;
    for (int32_t i = from; i <= st.NUMINS; ++i) w.push_back(GET_ILIST_WORD(work, st, i));
    return w;
}

// The listing of I-list words from..NUMINS.
inline std::vector<std::string> ilist_listing(WORKWORD* work, PRXTYPE& st, int32_t from = 1) {
    OutputCapture cap;
    TRANSLATE_ILIST(work, st, st.ILISTH, from, st.NUMINS);
    return cap.lines();
}

// Kind and number of a model name.
inline std::pair<int32_t, int32_t> find_model_name(WORKWORD* work, PRXTYPE& st, const std::string& n) {
    std::string padded = n;
    padded.resize(NAMELEN, ' ');
    int32_t kind = 0, index = 0;
    FIND_MODEL_NAME(work, st, padded.data(), kind, index);
    return {kind, index};
}

class CompilerEngine : public ::testing::Test {
protected:
    // The engine's own teardown: what the compile and the generation made
    // (blocks and heap arrays) and the solver library's model and environment.
    ~CompilerEngine() override { release(); }
    void release() {
        if (!st_ || work_.empty()) return;
        RLSCOMPANDGEN(work(), st());
        DELETEKORVA(st());
    }
    // A fresh record and a work array of `words` words (the engine before
    // it released first).
    void start(int64_t words) {
        release();
        st_ = std::make_unique<PRXTYPE>();
        std::memset(st_.get(), 0, sizeof(PRXTYPE));
        INIT(*st_);
        work_.assign(static_cast<size_t>(words), 0);
        PRAXHEAPSZ(*st_, words * 4);
        INTMEM(work_.data(), *st_);
    }

    PRXTYPE& st() { return *st_; }
    WORKWORD* work() { return work_.data(); }

    // Words from..NUMINS of the I-list.
    std::vector<int32_t> words(int32_t from = 1) { return ilist_words(work(), st(), from); }

    // Entry i of the integer block `handle`.
    int32_t int_entry(BLOCK_HANDLE handle, int32_t i) {
        int32_t v = 0;
        GET_INT_ELEMENT(block_addr(work(), st(), handle), i, v);
        return v;
    }
    // Makes `handle` an integer block holding the values.
    void int_table(BLOCK_HANDLE& handle, const std::vector<int32_t>& values) {
        int32_t count = std::max<int32_t>(1, static_cast<int32_t>(values.size()));
        int32_t status = -1;
        SETBLK(BLKINT, count, work(), st(), handle, status);
        ASSERT_EQ(status, 0);
        for (size_t k = 0; k < values.size(); ++k)
            PUT_INT_ELEMENT(block_addr(work(), st(), handle), static_cast<int32_t>(k) + 1, values[k]);
    }

    // Kind and number of a model name.
    std::pair<int32_t, int32_t> lookup(const std::string& n) { return find_model_name(work(), st(), n); }

    // Appends a name to a table given by its five fields; returns its number.
    int32_t add_name(BLOCK_HANDLE& names, int32_t& count, int32_t& cap, BLOCK_HANDLE& hash, int32_t& hsize,
                     const std::string& name) {
        int32_t status = -1;
        NAME_TABLE_INSERT(work(), st(), names, count, cap, name.data(), static_cast<int32_t>(name.size()), hash,
                          hsize, status);
        EXPECT_EQ(status, 0);
        return count;
    }
    int32_t add_scalar(const std::string& n) {
        auto& s = st();
        return add_name(s.SCLNAMEH, s.NSCLVARS, s.MAXSCLVARS, s.SCLHASHH, s.SCLHASHSZ, n);
    }
    int32_t add_row_name(const std::string& n) {
        auto& s = st();
        return add_name(s.RNAMEH, s.NROWNAMES, s.MAXRNAMES, s.RNAMEHASHH, s.RNAMEHASHSZ, n);
    }

    std::unique_ptr<PRXTYPE> st_;
    std::vector<WORKWORD> work_;
};
