// A small engine state for the row generator's tests: a work array, model
// variables, generated rows and an instruction list built word by word.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

#include "engine/compiler/ilist.h"
#include "engine/kernel/clock.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/host.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/model_arrays.h"
#include "engine/kernel/prxtype.h"
#include "engine/solverlib/wrappers.h"

// Builds a complete but small engine state for tests that do not run the compiler. The record st
// describes blocks that lie in the words array, and blocks are reached by handle and 1-based
// index. A test usually makes its variables, appends instructions while noting here() as the start
// of each row, and then stores both with load_code and rows. The code vector stays on the test's
// side until load_code copies it.
struct GenModel {
    std::unique_ptr<PRXTYPE> rec = std::make_unique<PRXTYPE>();
    std::vector<WORKWORD> words;
    // Refers to the record that rec owns, so rec must be declared before it. Resetting assigns
    // into the record instead of replacing it, which keeps this reference valid.
    PRXTYPE& st = *rec;
    std::vector<int32_t> code;  // the I-list being built (word k is code[k - 1])

    explicit GenModel(int32_t pool_words = 400000) { reset(pool_words); }
    // A fresh engine state in the same record and work array.
    void reset(int32_t pool_words = 400000) {
        reset_frontend_callbacks();
        // Must come before the record is overwritten, since the handles to release are stored in
        // it.
        DELETEKORVA(st);  // the solver model and environment a test made
        *rec = PRXTYPE{};
        code.clear();
        INIT(st);
        words.assign(static_cast<size_t>(pool_words), 0);
        // The size is given in bytes, 1600000 for the default pool, and is widened before
        // multiplying so that a large pool does not overflow 32 bits.
        PRAXHEAPSZ(st, int64_t(pool_words) * 4);
        INTMEM(work(), st);
        st.NONNEG = 1;
        st.TRACELV = 0;
        st.INTERRUPT_STATUS = 0;
        st.ERRDLG = 0;  // messages show their code line in the output
    }
    ~GenModel() {
        DELETEKORVA(st);
        reset_frontend_callbacks();
    }
    WORKWORD* work() { return words.data(); }

    int32_t geti(BLOCK_HANDLE h, int32_t i) {
        int32_t v;
        GET_INT_ELEMENT(block_addr(work(), st, h), i, v);
        return v;
    }
    void puti(BLOCK_HANDLE h, int32_t i, int32_t v) { PUT_INT_ELEMENT(block_addr(work(), st, h), i, v); }
    double getd(BLOCK_HANDLE h, int32_t i) {
        double v;
        GET_DBL_ELEMENT(block_addr(work(), st, h), i, v);
        return v;
    }
    void putd(BLOCK_HANDLE h, int32_t i, double v) { PUT_DBL_ELEMENT(block_addr(work(), st, h), i, v); }
    // Allocates a block and copies the values to its first elements. The length is the largest of
    // the value count, the capacity and 1, so an empty list still gives a block. Elements beyond
    // the values are not written here.
    BLOCK_HANDLE int_block(const std::vector<int32_t>& values, int32_t capacity = 0) {
        BLOCK_HANDLE h = 0;
        int32_t count = std::max<int32_t>(static_cast<int32_t>(values.size()), std::max(capacity, 1));
        int32_t status = -1;
        SETBLK(BLKINT, count, work(), st, h, status);
        EXPECT_EQ(status, 0);
        for (size_t k = 0; k < values.size(); ++k) puti(h, static_cast<int32_t>(k) + 1, values[k]);
        return h;
    }

    // n continuous, free-valued variables with value 0 and status 0.
    void variables(int32_t n) {
        int32_t status = 0;
        SET_VAR_ARRAYS(work(), st, n, status);
        ASSERT_EQ(status, 0);
        st.NVARS = st.MAXVARS = st.NSCLVARS = n;
        for (int32_t v = 1; v <= n; ++v) {
            puti(st.VARSTATH, v, 0);
            // INTBIG stands for a variable no pass has set yet.
            puti(st.VARSETH, v, INTBIG);
            puti(st.VARTYPH, v, 0);
            putd(st.VARVALH, v, 0.0);
            putd(st.VARLBH, v, 0.0);
            // Free is coded by the upper bound -PINF together with lower bound 0. Tests that need
            // ordinary bounds overwrite it.
            putd(st.VARUBH, v, -st.PINF);  // free
        }
    }
    // Puts a variable in the state the reduction leaves behind: status 4 and its value.
    void fix(int32_t v, double value) {
        puti(st.VARSTATH, v, 4);
        putd(st.VARVALH, v, value);
    }

    // ---- instruction list ----
    int32_t here() const { return static_cast<int32_t>(code.size()) + 1; }
    // Returns the model so that calls can be chained. Instructions are in postfix order: x + y is
    // var(1).var(2).op(OP_ADD).
    GenModel& op(int32_t w) {
        code.push_back(w);
        return *this;
    }
    // Takes three words, the opcode and a real spread over two, so here() moves on by 3.
    GenModel& num(double x) {
        code.push_back(OP_PUSHN);
        int32_t w[2];
        PUT_INLINE_REAL(st, x, w);
        code.push_back(w[0]);
        code.push_back(w[1]);
        return *this;
    }
    GenModel& var(int32_t v) { return op(OP_PUSHV).op(v); }
    GenModel& end_row(int32_t kind = 0) { return op(OP_ENDROW).op(kind); }
    // Copies the code into the I-list block.
    void load_code() {
        // Leaves eight spare words behind the code; NUMINS still counts just the words in use.
        int32_t n = static_cast<int32_t>(code.size()) + 8, status = 0;
        SETBLK(BLKINT, n, work(), st, st.ILISTH, status);
        ASSERT_EQ(status, 0);
        for (size_t k = 0; k < code.size(); ++k) puti(st.ILISTH, static_cast<int32_t>(k) + 1, code[k]);
        st.NUMINS = static_cast<int32_t>(code.size());
    }

    // Generated rows: each row's code start, relation and variables; no frames.
    struct Row {
        int32_t start;
        int32_t type;
        std::vector<int32_t> vars;
    };
    // Stores the rows with their variable lists joined into one. The start array has one entry
    // more than there are rows: lists {1, 2} and {3} give starts 1, 3 and 4.
    void rows(const std::vector<Row>& rs) {
        int32_t status = 0;
        // One row more than needed makes room for the closing start entries.
        GROW_ROW_ARRAYS(work(), st, static_cast<int32_t>(rs.size()) + 1, status);
        ASSERT_EQ(status, 0);
        std::vector<int32_t> list;
        puti(st.ROWBEGH, 1, 1);
        puti(st.ROWVARBEGH, 1, 1);
        int32_t r = 0;
        for (const Row& row : rs) {
            ++r;
            puti(st.ROWI1H, r, row.start);
            puti(st.ROWTYPH, r, row.type);
            puti(st.ROWNAMEH, r, 0);
            puti(st.ROWBEGH, r + 1, 1);
            list.insert(list.end(), row.vars.begin(), row.vars.end());
            puti(st.ROWVARBEGH, r + 1, static_cast<int32_t>(list.size()) + 1);
            // Just equations get a variable count; rows with another relation get 0 although their
            // variables are listed.
            puti(st.ROWNVARH, r, row.type == 0 ? static_cast<int32_t>(row.vars.size()) : 0);
        }
        st.NUMCON = r;
        // At least eight entries, so the block has a size even when no row lists a variable.
        int32_t cap = std::max<int32_t>(static_cast<int32_t>(list.size()), 8);
        SETBLK(BLKINT, cap, work(), st, st.ROWVARH, status);
        for (size_t k = 0; k < list.size(); ++k) puti(st.ROWVARH, static_cast<int32_t>(k) + 1, list[k]);
        st.NROWVARS = static_cast<int32_t>(list.size());
        st.MAXROWVARS = cap;
        int32_t frames = 8;
        SETBLK(BLKINT, frames, work(), st, st.SAROWH, status);
        st.MAXFRAMEVALS = frames;
        st.NFRAMEVALS = 0;
    }
};
