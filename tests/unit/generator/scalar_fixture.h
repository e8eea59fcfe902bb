// A generated model filled directly for the scalarizer's tests: variables,
// explicit columns, rows with their code, primitive and dense sets, and the
// scalar model read back as plain vectors.
#pragma once

#include <vector>

#include "engine/generator/scalar_model.h"
#include "tests/unit/generator/generator_fixture.h"

struct ScalModel : GenModel {
    explicit ScalModel(int32_t pool = 400000) : GenModel(pool) {
        st.ALLOCMODE = 1;  // heap mode
        st.NSTAGES = -1;
        st.NTHRDS = 1;
    }
    ~ScalModel() {
        RELEASE_SCALAR_MODEL(work(), st);
        FREE_CONVEX_ROW_LIST(st);
    }

    // n variables, all explicit columns in variable order.
    void columns(int32_t n) {
        variables(n);
        std::vector<int32_t> ident(static_cast<size_t>(n));
        for (int32_t v = 1; v <= n; ++v) ident[v - 1] = v;
        st.COLMAPH = int_block(ident);
        st.ROWMAPH = int_block(ident);
        st.COLMAPOFF = 0;
        st.NEXPVARS = n;
        st.SPCOUNT1 = 0;
    }
    // Rows in row order, positions = row numbers; objective row obj (0 none).
    void model_rows(const std::vector<Row>& rs, int32_t obj) {
        rows(rs);
        for (int32_t r = 1; r <= st.NUMCON; ++r) {
            puti(st.ROWI2H, r, r);
            puti(st.ROWI3H, r, r);
        }
        st.OBJROW = obj;
    }
    // Primitive sets with the given member counts (sets 1..k).
    void primitive_sets(const std::vector<int32_t>& cards) {
        const int32_t k = static_cast<int32_t>(cards.size());
        st.NSETS = k;
        st.SETIXBEGH = int_block(std::vector<int32_t>(static_cast<size_t>(k) + 1, 1));
        st.SETCARDH = int_block(cards);
        st.SETELEMH = int_block(std::vector<int32_t>(static_cast<size_t>(k), 1));
    }

    std::vector<int32_t> words(int32_t begin, int32_t len) const {
        std::vector<int32_t> w;
        for (int32_t i = begin + 1; i <= begin + len; ++i) {
            int32_t v;
            GET_INT_ELEMENT(scalar_array(const_cast<ScalModel*>(this)->work(), st, st.SCINSH), i, v);
            w.push_back(v);
        }
        return w;
    }
    std::vector<int32_t> all_words() const { return words(0, st.NSCINS); }
    std::vector<double> constants() const {
        std::vector<double> c;
        for (int32_t i = 1; i <= st.NSCCON; ++i) {
            double v;
            GET_DBL_ELEMENT(scalar_array(const_cast<ScalModel*>(this)->work(), st, st.SCCONH), i, v);
            c.push_back(v);
        }
        return c;
    }
    int32_t row_int(intptr_t slot, int32_t r) {
        int32_t v;
        GET_INT_ELEMENT(scalar_array(work(), st, slot), r, v);
        return v;
    }
    char row_char(intptr_t slot, int32_t r) {
        char c;
        GET_CHAR_ELEMENT(scalar_array(work(), st, slot), r, c);
        return c;
    }
};
