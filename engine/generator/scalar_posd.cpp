// Positive-definiteness rows: for each @POSD matrix one EP_POSD row over the
// elements on and below the diagonal and, for a dense matrix, one symmetry
// row per element below the diagonal tying it to its mirror.
#include <algorithm>
#include <vector>

#include "engine/generator/scalar_model.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/object_names.h"
#include "engine/kernel/set_storage.h"
#include "platform/korva/scalar_opcodes.h"

namespace {

// Appends rows and their instruction words to the scalar model held in st, behind those already
// there. The entry point at the end runs one PosdRows, which takes the listed matrices in turn,
// has POSD_MATRIX_SHAPE classify each one's set, writes its rows and finally trims the arrays.
// NSCINS is read as a row's start when the row is opened, so the words of one row must be complete
// before the next row begins.
constexpr int32_t POSD_OK = 0, POSD_NO_MEMORY = 1, POSD_INVALID = 2;
constexpr int32_t DENSE_SET = -1;  // SETI4H of a dense set

int32_t geti(WORKWORD* work, const PRXTYPE& st, BLOCK_HANDLE h, int32_t i) {
    int32_t v;
    GET_INT_ELEMENT(block_addr(work, st, h), i, v);
    return v;
}

// The two index positions (1-based) of member j of a two-dimensional set.
void positions(WORKWORD* work, PRXTYPE& st, int32_t s, int32_t j, int32_t& i, int32_t& k) {
    int32_t n = 0, tuple[64] = {0};
    MEMBER_INDEX_TUPLE(work, st, s, j, n, tuple);
    i = tuple[0];
    k = tuple[1];
}

class PosdRows {
public:
    PosdRows(WORKWORD* work, PRXTYPE& st) : work_(work), st_(st) {}

    int32_t run() {
        // Number of the last row already present; matrix() increments it before writing. With
        // NUMCON 12, COLMAPOFF 1, DUMMYROW 0 and OBJROW 0 this is 11, so the first new row is 12.
        rows_ = st_.NUMCON - st_.COLMAPOFF - 1 + st_.DUMMYROW + (st_.OBJROW == 0 ? 1 : 0);
        capacity_ = rows_ + st_.NPOSD;
        if (!size_rows(capacity_)) return POSD_NO_MEMORY;
        for (int32_t q = 1; q <= st_.NPOSD; ++q)
            if (int32_t s = matrix(geti(work_, st_, st_.POSDH, q))) return s;
        // Trims to the final counts, asking for at least one element even when there are none.
        if (!size_rows(std::max(rows_, 1))) return POSD_NO_MEMORY;
        int32_t c = std::max(st_.NSCINS, 1), s = 0;
        resize_scalar_array(work_, st_, BLKINT, c, st_.SCINSH, s);
        if (s != 0) return POSD_NO_MEMORY;
        st_.MAXSCINS = st_.NSCINS;
        return POSD_OK;
    }

private:
    WORKWORD* work_;
    PRXTYPE& st_;
    // rows_ is both the row count and the 1-based number of the newest row.
    int32_t rows_ = 0, capacity_ = 0;

    bool size_rows(int32_t n) {
        int32_t s = 0, c = n;
        resize_scalar_array(work_, st_, BLKINT, c, st_.SCROWBEGH, s);
        if (s == 0) {
            // The length is passed by reference, so it is set again before each call; the three
            // row arrays must all get n elements.
            c = n;
            resize_scalar_array(work_, st_, BLKINT, c, st_.SCROWLENH, s);
        }
        if (s == 0) {
            c = n;
            resize_scalar_array(work_, st_, BLKCHAR, c, st_.SCROWTYPH, s);
        }
        return s == 0;
    }
    // Tests for need words but grows by extra, counted from the words in use and not from the old
    // capacity.
    bool room(int32_t need, int32_t extra) {
        if (st_.NSCINS + need <= st_.MAXSCINS) return true;
        int32_t c = st_.NSCINS + extra, s = 0;
        resize_scalar_array(work_, st_, BLKINT, c, st_.SCINSH, s);
        if (s != 0) return false;
        st_.MAXSCINS = c;
        return true;
    }
    void word(int32_t w) { PUSH_SCALAR_WORD(work_, st_, w); }
    void set_row(int32_t r, int32_t begin, int32_t len, char type) {
        PUT_INT_ELEMENT(scalar_array(work_, st_, st_.SCROWBEGH), r, begin);
        PUT_INT_ELEMENT(scalar_array(work_, st_, st_.SCROWLENH), r, len);
        PUT_CHAR_ELEMENT(scalar_array(work_, st_, st_.SCROWTYPH), r, type);
    }
    // Column index (0-based) of variable v, or -1 when v is not an explicit column.
    int32_t column(int32_t v) {
        if (v < 1 || v > st_.NVARS) return -1;
        // With COLMAPOFF 10 and NEXPVARS 5, positions 11 to 15 give columns 0 to 4, and others
        // give -1.
        const int32_t p = geti(work_, st_, st_.ROWMAPH, v);
        if (p <= st_.COLMAPOFF || p > st_.COLMAPOFF + st_.NEXPVARS) return -1;
        return p - st_.COLMAPOFF - 1;
    }

    int32_t matrix(int32_t a) {
        const int32_t s = geti(work_, st_, st_.ATTRSETH, a);
        ++rows_;
        const int32_t shape = POSD_MATRIX_SHAPE(work_, st_, s);
        if (shape == 0) return POSD_INVALID;
        const int32_t ix = geti(work_, st_, st_.SETIXBEGH, s);
        const int32_t n = geti(work_, st_, st_.SETCARDH, geti(work_, st_, st_.IXSETLSTH, ix));
        st_.NPOSDDIM += n;
        const int32_t members = geti(work_, st_, st_.SETCARDH, s);
        const int32_t first_attr = geti(work_, st_, st_.SETATTRH, s);
        const int32_t stride = geti(work_, st_, st_.SETATTRH, s + 1) - first_attr;
        // A set's attributes are interleaved member by member. With first_attr 10, a 11, stride 3
        // and a first variable of 100, the members' variables are 101, 104, 107.
        const int32_t var0 = geti(work_, st_, st_.SETVARH, s) + (a - first_attr);
        if (!room(3 * members + 3, 3 * members + 8003)) return POSD_NO_MEMORY;
        const int32_t row = rows_;
        set_row(row, st_.NSCINS, 3, 'G');
        word(KSOP_EP_POSD);
        word(n);
        word(members);
        // word() increments NSCINS before storing, so this is the 1-based index of the count just
        // pushed. If the row began at offset 20, its three header words are elements 21 to 23 and
        // this is 23.
        const int32_t placeholder = st_.NSCINS;
        int32_t m = 0;
        for (int32_t j = 1; j <= members; ++j) {
            const int32_t c = column(var0 + (j - 1) * stride);
            if (c < 0) return POSD_INVALID;
            int32_t i, k;
            positions(work_, st_, s, j, i, k);
            bool take = true;
            int32_t ti = i, tk = k;
            if (shape == 1) take = i >= k;
            // An upper triangular element is recorded as its mirror below the diagonal: (1,3) is
            // written as 2, 0.
            if (shape == 3) std::swap(ti, tk);
            if (take) {
                word(c);
                word(ti - 1);
                word(tk - 1);
                ++m;
            }
            PUT_INT_ELEMENT(scalar_array(work_, st_, st_.SCINSH), placeholder, m);
            // Three header words plus three per element kept: a dense 3 by 3 matrix keeps 6 of 9
            // elements, giving length 21.
            PUT_INT_ELEMENT(scalar_array(work_, st_, st_.SCROWLENH), row, 3 + 3 * m);
        }
        if (members == 0) PUT_INT_ELEMENT(scalar_array(work_, st_, st_.SCINSH), placeholder, 0);
        if (shape != 1) return POSD_OK;
        if (rows_ + m > capacity_) {
            capacity_ += m + 8000;
            if (!size_rows(capacity_)) return POSD_NO_MEMORY;
        }
        for (int32_t j = 1; j <= members; ++j) {
            int32_t i, k;
            positions(work_, st_, s, j, i, k);
            if (!(k < i)) continue;
            // The subscripts are exchanged, so the lookup finds the variable of element (k,i).
            const double values[2] = {static_cast<double>(k), static_cast<double>(i)};
            const int32_t objidx[2] = {-1, -1};
            int32_t mirror = 0;
            SET_MEMBER_POSITION(work_, st_, a - first_attr + 1, s, 0, values, objidx, 2, mirror);
            if (mirror < 1) return POSD_INVALID;
            if (!room(3 * members + 3, 5 * m + 8000)) return POSD_NO_MEMORY;
            ++rows_;
            ++st_.NPOSDSYMROWS;
            set_row(rows_, st_.NSCINS, 5, 'E');
            word(KSOP_PUSHVAR);
            // Needs no check here, since the first loop already refused any member without a
            // column.
            word(column(var0 + (j - 1) * stride));
            const int32_t c2 = column(mirror);
            word(KSOP_PUSHVAR);
            word(c2);
            if (c2 < 0) return POSD_INVALID;
            word(KSOP_MINUS);
        }
        return POSD_OK;
    }
};

}  // namespace

// Returns 0 for a set that cannot be used, 1 for dense, 2 for lower and 3 for upper triangular.
// Only the sizes of the two index sets are compared, not whether they are the same set.
int32_t POSD_MATRIX_SHAPE(WORKWORD* work, PRXTYPE& st, int32_t s) {
    const int32_t ix = geti(work, st, st.SETIXBEGH, s);
    if (geti(work, st, st.SETIXBEGH, s + 1) - ix != 2) return 0;
    const int32_t p1 = geti(work, st, st.IXSETLSTH, ix), p2 = geti(work, st, st.IXSETLSTH, ix + 1);
    if (geti(work, st, st.SETCARDH, p1) != geti(work, st, st.SETCARDH, p2)) return 0;
    if (geti(work, st, st.SETI4H, s) == DENSE_SET) return 1;
    const int32_t members = geti(work, st, st.SETCARDH, s);
    if (members < 1) return 2;
    int32_t h = 0;
    for (int32_t j = 1; j <= members; ++j) {
        int32_t i, k;
        positions(work, st, s, j, i, k);
        // The first member off the diagonal fixes the triangle, and a later one on the other side
        // refuses the set: (2,1) sets h to 2, then (1,2) returns 0.
        if ((h == 2 && i < k) || (h == 3 && k < i)) return 0;
        if (h == 0) h = i < k ? 3 : k < i ? 2 : 0;
    }
    // A set with diagonal members alone counts as lower triangular, like an empty one.
    return h != 0 ? h : 2;
}

void GENERATE_POSD_ROWS(WORKWORD* work, PRXTYPE& st, int32_t& status) {
    PosdRows rows(work, st);
    status = rows.run();
}
