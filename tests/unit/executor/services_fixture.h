// Test helper for the executor services: the set tables of a small model
// (SetTablesFixture) plus per-variable and per-row arrays.
#pragma once

#include "engine/kernel/element_access.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/model_arrays.h"
#include "tests/unit/kernel/set_tables_fixture.h"

class ServicesFixture : public SetTablesFixture {
protected:
    // n variables with default bounds (0, PINF), value 0, status 0.
    void variables(int32_t n) {
        int32_t status = 0;
        st().NONNEG = 1;
        SET_VAR_ARRAYS(work(), st(), n, status);
        ASSERT_EQ(status, 0);
        st().MAXVARS = n;
        st().NVARS = n;
        INIT_VAR_BOUNDS(work(), st(), 1, n);
        for (int32_t i = 1; i <= n; ++i) {
            put(st().VARSTATH, i, 0);
            put(st().VARSETH, i, INTBIG);
            put(st().VARTYPH, i, 0);
            putr(st().VARVALH, i, 0.0);
            putr(st().VARDJH, i, 0.0);
        }
    }
    void rows(int32_t n) {
        int32_t status = 0;
        SET_ROW_ARRAYS(work(), st(), n, status);
        ASSERT_EQ(status, 0);
        st().MAXROWS = n;
    }
    double getr(BLOCK_HANDLE h, int32_t i) {
        double v = 0.0;
        GET_DBL_ELEMENT(block_addr(work(), st(), h), i, v);
        return v;
    }
    void putr(BLOCK_HANDLE h, int32_t i, double v) { PUT_DBL_ELEMENT(block_addr(work(), st(), h), i, v); }
    double lower(int32_t v) { return getr(st().VARLBH, v); }
    double upper(int32_t v) { return getr(st().VARUBH, v); }
};
