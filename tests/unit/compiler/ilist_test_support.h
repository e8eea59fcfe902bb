// Shared set-up for the instruction-list and listing tests: a fresh engine
// (state record and work array) with helpers that fill the name tables and
// integer tables the listings read, and that walk code blocks.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "engine/compiler/ilist.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/name_tables.h"
#include "engine/kernel/prxtype.h"

class IlistEngine : public ::testing::Test {
protected:
    void SetUp() override { start(1 << 18); }

    // A fresh record and a work array of `words` words.
    void start(int64_t words) {
        st_ = std::make_unique<PRXTYPE>();
        std::memset(st_.get(), 0, sizeof(PRXTYPE));
        INIT(*st_);
        work_.assign(static_cast<size_t>(words), 0);
        PRAXHEAPSZ(*st_, words * 4);
        INTMEM(work_.data(), *st_);
    }

    PRXTYPE& st() { return *st_; }
    WORKWORD* work() { return work_.data(); }

    // Words 1..NUMINS of the I-list.
    std::vector<int32_t> ilist() {
        std::vector<int32_t> words;
        for (int32_t i = 1; i <= st().NUMINS; ++i) words.push_back(GET_ILIST_WORD(work(), st(), i));
        return words;
    }
    const int32_t* code() { return CODE_BLOCK(work(), st(), st().ILISTH); }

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
    int32_t add_set_name(const std::string& n) {
        auto& s = st();
        return add_name(s.SETNAMEH, s.NSETS, s.MAXSETS, s.SETHASHH, s.SETHASHSZ, n);
    }
    int32_t add_attribute(const std::string& n) {
        auto& s = st();
        return add_name(s.ATTRNAMEH, s.NATTRS, s.MAXATTRS, s.ATTRHASHH, s.ATTRHASHSZ, n);
    }
    int32_t add_member(const std::string& n) {
        auto& s = st();
        return add_name(s.ELEMNAMEH, s.NELEMS, s.MAXELEMS, s.ELEMHASHH, s.ELEMHASHSZ, n);
    }
    int32_t add_submodel(const std::string& n) {
        auto& s = st();
        return add_name(s.SUBMNAMEH, s.NSUBMODELS, s.MAXSUBMODELS, s.SUBMHASHH, s.SUBMHASHSZ, n);
    }
    int32_t add_procedure(const std::string& n) {
        auto& s = st();
        return add_name(s.PROCNAMEH, s.NPROCS, s.MAXPROCS, s.PROCHASHH, s.PROCHASHSZ, n);
    }

    // Makes `handle` an integer block holding the values.
    void int_table(BLOCK_HANDLE& handle, const std::vector<int32_t>& values) {
        int32_t count = std::max<int32_t>(1, static_cast<int32_t>(values.size()));
        int32_t status = -1;
        SETBLK(BLKINT, count, work(), st(), handle, status);
        ASSERT_EQ(status, 0);
        for (size_t k = 0; k < values.size(); ++k) {
            PUT_INT_ELEMENT(block_addr(work(), st(), handle), static_cast<int32_t>(k) + 1, values[k]);
        }
    }

    // Writes raw words to the I-list (for lists that no writer routine makes,
    // such as damaged ones).
    void raw(const std::vector<int32_t>& words) {
        for (int32_t w : words) APPEND_ILIST_WORD(work(), st(), w);
    }

    // The acceptance row "[R1] X + Y <= 10;" on line 1, as the compiler emits it.
    void append_example_row() {
        const int32_t x = add_scalar("X");
        const int32_t y = add_scalar("Y");
        const int32_t r1 = add_row_name("R1");
        APPEND_INSTRUCTION(work(), st(), OP_BEGROW);
        APPEND_LINEMARK(work(), st(), 1);
        APPEND_INSTRUCTION(work(), st(), OP_ROWNAME, r1);
        APPEND_LINEMARK(work(), st(), 1);
        APPEND_INSTRUCTION(work(), st(), OP_PUSHV, x);
        APPEND_INSTRUCTION(work(), st(), OP_PUSHV, y);
        APPEND_INSTRUCTION(work(), st(), OP_ADD);
        APPEND_PUSHN(work(), st(), 10.0);
        APPEND_INSTRUCTION(work(), st(), OP_SUB);
        APPEND_INSTRUCTION(work(), st(), OP_ENDROW, ROW_KIND_LESS);
    }

    std::unique_ptr<PRXTYPE> st_;
    std::vector<WORKWORD> work_;
};
