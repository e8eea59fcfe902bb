// Shared set-up for the instruction-list and listing tests: the compiler
// engine with helpers that fill the remaining name tables the listings read,
// and that write raw or example code.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/compiler/ilist.h"
#include "tests/unit/compiler/engine_test_support.h"

class IlistEngine : public CompilerEngine {
protected:
    void SetUp() override { start(1 << 18); }

    const int32_t* code() { return CODE_BLOCK(work(), st(), st().ILISTH); }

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
};
