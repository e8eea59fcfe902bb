// Test helper: an engine holding a small solved model, filled the way the
// compiler, generator and solver driver leave it.
//   variables: X (1), F (2), FLOW( A) (3), FLOW( B) (4)  (set LINKS = A, B)
//   rows:      OBJ (1, the objective), CAP (2), DEM (3)
// Values and row results are set per test; the output is captured.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include "engine/kernel/clock.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/model_arrays.h"
#include "engine/kernel/name_tables.h"
#include "engine/solverlib/wrappers.h"
#include "tests/unit/kernel/capture.h"
#include "tests/unit/kernel/set_tables_fixture.h"

class ReportFixture : public SetTablesFixture {
protected:
    void SetUp() override {
        SetTablesFixture::SetUp();
        PRXTYPE& s = st();
        s.LINLEN = 80;
        s.PRECIS = 7;
        s.DUALCO = 1;
        s.CUTOFF = 1e-9;
        s.TERSEO = 0;
        s.ERRDLG = 0;  // error texts on the terminal, as the terminal program has them
        add_scalar("X");
        add_scalar("F");
        links_ = primitive("LINKS", {"A", "B"}, {"FLOW"});
        put(s.SETVARH, links_, 3);
        ints(s.ATTRSETH, {links_});
        variables(4);
        rows({"OBJ", "CAP", "DEM"});
        s.OBJROW = 1;
        s.HASPRIMAL = LTRUE;
        s.HASDUAL = LTRUE;
        s.SOLUTION_STATUS = 1;
    }

    void TearDown() override {
        if (HasFailure() || std::getenv("PRAXO_SHOW_REPORTS")) std::cerr << "---- captured ----\n" << cap_.text() << "\n----\n";
        // The engine's own teardown: what a model run through the command
        // loop made (the scalar model's heap arrays) and the solver
        // library's model and environment.
        RLSCOMPANDGEN(work(), st());
        DELETEKORVA(st());
    }

    void add_scalar(const std::string& name) {
        int32_t status = 0;
        NAME_TABLE_INSERT(work(), st(), st().SCLNAMEH, st().NSCLVARS, st().MAXSCLVARS, name.data(),
                          static_cast<int32_t>(name.size()), st().SCLHASHH, st().SCLHASHSZ, status);
        ASSERT_EQ(status, 0);
    }
    // n variables, all 0.
    void variables(int32_t n) {
        int32_t status = 0;
        SET_VAR_ARRAYS(work(), st(), n, status);
        ASSERT_EQ(status, 0);
        st().NVARS = n;
        st().MAXVARS = n;
        // the attribute variables sit right after the scalars, as after generation
        st().NVECVARS = n - st().NSCLVARS;
        for (int32_t i = 1; i <= n; ++i) var(i, 0.0, 0.0);
    }
    // Rows with the given names (one name each), all slack 0, type <=.
    void rows(const std::vector<std::string>& names) {
        int32_t status = 0;
        const int32_t n = static_cast<int32_t>(names.size());
        SET_ROW_ARRAYS(work(), st(), n, status);
        ASSERT_EQ(status, 0);
        st().NUMCON = n;
        st().MAXROWS = n;
        for (int32_t r = 1; r <= n; ++r) {
            NAME_TABLE_INSERT(work(), st(), st().RNAMEH, st().NROWNAMES, st().MAXRNAMES, names[r - 1].data(),
                              static_cast<int32_t>(names[r - 1].size()), st().RNAMEHASHH, st().RNAMEHASHSZ, status);
            ASSERT_EQ(status, 0);
            put(st().ROWNAMEH, r, st().NROWNAMES);
            put(st().ROWTYPH, r, 1);
            row(r, 0.0, 0.0);
        }
    }
    void var(int32_t i, double value, double reduced_cost) {
        PUT_DBL_ELEMENT(block_addr(work(), st(), st().VARVALH), i, value);
        PUT_DBL_ELEMENT(block_addr(work(), st(), st().VARDJH), i, reduced_cost);
    }
    void row(int32_t r, double slack, double dual) {
        PUT_DBL_ELEMENT(block_addr(work(), st(), st().ROWSLKH), r, slack);
        PUT_DBL_ELEMENT(block_addr(work(), st(), st().ROWDUALH), r, dual);
    }
    // A block of reals or integers holding the values (1-based).
    void reals(BLOCK_HANDLE& h, const std::vector<double>& values) {
        int32_t count = static_cast<int32_t>(std::max<size_t>(values.size(), 1)), status = 0;
        SETBLK(BLKREAL8, count, work(), st(), h, status);
        ASSERT_EQ(status, 0);
        for (size_t i = 0; i < values.size(); ++i)
            PUT_DBL_ELEMENT(block_addr(work(), st(), h), static_cast<int32_t>(i) + 1, values[i]);
    }
    void ints(BLOCK_HANDLE& h, const std::vector<int32_t>& values) {
        int32_t count = static_cast<int32_t>(std::max<size_t>(values.size(), 1)), status = 0;
        SETBLK(BLKINT, count, work(), st(), h, status);
        ASSERT_EQ(status, 0);
        for (size_t i = 0; i < values.size(); ++i) put(h, static_cast<int32_t>(i) + 1, values[i]);
    }

    // The captured lines, and the position of the first line containing text (-1: none).
    const std::vector<std::string>& out() const { return cap_.lines(); }
    int find(const std::string& text) const {
        for (size_t i = 0; i < out().size(); ++i)
            if (out()[i].find(text) != std::string::npos) return static_cast<int>(i);
        return -1;
    }
    bool has_error(int32_t code) const {
        char mark[32];
        std::snprintf(mark, sizeof mark, "[Error Code:%5d]", code);
        return find(mark) >= 0;
    }

    OutputCapture cap_;
    int32_t links_ = 0;
};

// Further set-ups on top of ReportFixture.
class SolvedModelFixture : public ReportFixture {
protected:
    // A one-line model text, kept as the text of the last solve.
    void solved_text(const std::string& text) {
        PRXTYPE& s = st();
        const int32_t n = static_cast<int32_t>(text.size());
        ints(s.MODLINEH, {1, n + 1});
        int32_t count = n, status = 0;
        SETBLK(BLKCHAR, count, work(), s, s.MODTEXTH, status);
        ASSERT_EQ(status, 0);
        std::memcpy(block_addr(work(), s, s.MODTEXTH), text.data(), static_cast<size_t>(n));
        s.MODLINES = 1;
        COPY_STRING_BLOCK(work(), s, s.SOLVTEXTH, s.SOLVTEXTLEN);
    }
    // Changes the first character of the model text.
    void edit_text() { reinterpret_cast<char*>(block_addr(work(), st(), st().MODTEXTH))[0] ^= 1; }

    // Every variable a generated column of the same number, every row a
    // read-back row, ranges of a solved LP (DUALCO 2).
    void ranged() {
        PRXTYPE& s = st();
        s.DUALCO = 2;
        s.NEXPVARS = s.SMCOLS = 4;
        s.SMROWS = 3;
        ints(s.ROWMAPH, {1, 2, 3, 4});
        ints(s.ROWI2H, {1, 2, 3});
        ints(s.ROWI3H, {1, 2, 3});
        reals(s.RBOBJH, {2.0, 1.0, 3.0, 0.0});
        ints(s.RBNLCOLH, {0, 0, 0, 0});
        reals(s.RBRHSH, {0.0, 10.0, 20.0, 0.0, 0.0});
        ints(s.RBNLROWH, {0, 0, 0});
        reals(s.OBJRNGINCH, {1.5, 1e30, 0.25, 1e30});
        reals(s.OBJRNGDECH, {2.0, 1.0, 1e30, 0.5});
        reals(s.RHSRNGINCH, {0.0, 5.0, 1e30});
        reals(s.RHSRNGDECH, {0.0, 10.0, 4.0});
    }
};
