// Read-back of the solver model: the loaded model's objective and constraint
// coefficients, copied column by column from the solver library into engine
// blocks, with per-row and per-column facts (nonlinear rows and columns,
// right-hand sides, types, objective coefficients).
#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/generator/generator_support.h"
#include "engine/generator/scalar_model.h"
#include "engine/kernel/block_elements.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/host.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/thread_count.h"
#include "engine/solverlib/wrappers.h"

namespace {

// run() returns one of these, and READ_SOLVER_MODEL hands it to its caller unchanged as the
// status.
constexpr int32_t RB_OK = 0, RB_NO_MEMORY = 1, RB_LIBRARY = 2;

// Runs one read-back: run() sizes the blocks and fetches the library's arrays, then quadratic() or
// columns() writes the entries and close() ends them. Row positions count from 1 with the
// objective first, so the library's zero-based row r stands at r + 2. A negative position marks a
// nonlinear entry, whose value is a placeholder and not a coefficient: row 0 gives 2 when linear
// and -2 when nonlinear.
class ReadBack {
public:
    ReadBack(WORKWORD* work, PRXTYPE& st) : work_(work), st_(st) {}

    int32_t run() {
        int32_t nc = 0, nlp = 0, unused = 0, nlc = 0, nlo = 0, u1 = 0, u2 = 0, u3 = 0;
        // SMQCNONZ is filled here and later decides which path writes the columns; nlp, nlc and
        // nlo size the arrays the library writes into.
        int32_t code = W_KSgetDimensions(&st_.KSMODEL, &nv_, &nc, &nlp, &st_.SMQCNONZ, &unused, &nlc, &nlo,
                                         &u1, &u2, &u3);
        if (code != 0) return fail(code, "KSgetDimensions");
        const int32_t cols = st_.SMCOLS, rows = st_.SMROWS;
        // Types and right-hand sides keep position 1 for the objective. RBBEGH has one element
        // more than there are columns, for the end mark.
        if (!block(BLKINT, rows, st_.RBNLROWH) || !block(BLKINT, cols, st_.RBNLCOLH) ||
            !block(BLKREAL8, cols, st_.RBOBJH) || !block(BLKINT, rows + 2, st_.RBTYPH) ||
            !block(BLKREAL8, rows + 2, st_.RBRHSH) || !block(BLKREAL8, cols, st_.RBLBH) ||
            !block(BLKREAL8, cols, st_.RBUBH) || !block(BLKINT, cols + 1, st_.RBBEGH))
            return RB_NO_MEMORY;
        fill_ints(work_, st_, st_.RBNLROWH, 1, rows, 0);
        fill_ints(work_, st_, st_.RBNLCOLH, 1, cols, 0);
        // Room for every entry and the end mark close() keeps, so the blocks never move.
        capacity_ = nlp + nlc + nlo + cols + st_.SMQCNONZ + 1;
        if (!grow(capacity_)) return RB_NO_MEMORY;

        // The arrays the library fills are zero-based, so column j is read at j - 1. objnl_ is
        // filled here and indexed by j itself.
        obj_.assign(static_cast<size_t>(cols) + 1, 0.0);
        objnl_.assign(static_cast<size_t>(cols) + 1, 0);
        starts_.assign(static_cast<size_t>(cols) + 2, 0);
        lens_.assign(static_cast<size_t>(cols) + 1, 0);
        // At least one element, so data() gives a real address even when the model has no linear
        // entries.
        vals_.assign(static_cast<size_t>(std::max(nlp, 1)), 0.0);
        rowix_.assign(static_cast<size_t>(std::max(nlp, 1)), 0);
        std::vector<char> types(static_cast<size_t>(rows) + 1, ' ');
        std::vector<double> rhs(static_cast<size_t>(rows) + 1, 0.0), lb(cols + 1), ub(cols + 1);
        int32_t sense = 0;
        double objconst = 0.0;
        code = W_KSgetLPData(&st_.KSMODEL, &sense, &objconst, obj_.data(), rhs.data(), types.data(), starts_.data(),
                             lens_.data(), vals_.data(), rowix_.data(), lb.data(), ub.data());
        if (code != 0) return fail(code, "KSgetLPData");
        std::memcpy(block_addr(work_, st_, st_.RBLBH), lb.data(), static_cast<size_t>(cols) * sizeof(double));
        std::memcpy(block_addr(work_, st_, st_.RBUBH), ub.data(), static_cast<size_t>(cols) * sizeof(double));
        // The objective has no right-hand side; its constant takes position 1.
        gen::putd(work_, st_, st_.RBRHSH, 1, objconst);
        // Without an objective row the relation stays -2, which the halving below turns into type
        // 1. A relation of 2 becomes -1.
        int32_t relation = -2;
        if (st_.OBJROW != 0) relation = gen::geti(work_, st_, st_.ROWTYPH, st_.OBJROW);
        gen::puti(work_, st_, st_.RBTYPH, 1, -(relation / 2));
        for (int32_t i = 1; i <= nc; ++i) {
            const char t = types[i - 1];
            // A row without a bound ('N') has the sense and the bound it is
            // listed with: '<=' 1e30.
            gen::putd(work_, st_, st_.RBRHSH, i + 1, t == 'N' ? BIGREAL : rhs[i - 1]);
            gen::puti(work_, st_, st_.RBTYPH, i + 1, t == 'L' || t == 'N' ? 1 : t == 'G' ? -1 : 0);
        }
        // Under maximisation the objective's matrix entries change sign, while RBOBJH keeps the
        // coefficient as the library gave it.
        maximised_ = st_.OBJROW != 0 && relation == 2;
        host().WINDOZ();
        // The quadratic path writes its own columns and closes the blocks, so nothing below runs
        // for such a model.
        if (st_.SMQCNONZ > 0) return quadratic();
        // This must come before columns(), which counts and writes from the pattern and the objnl_
        // marks set here.
        if (nlc + nlo >= 1) {
            if (int32_t s = nonlinear(nc, nlc, nlo)) return s;
        }
        host().WINDOZ();
        return columns(cols, nlc);
    }

private:
    WORKWORD* work_;
    PRXTYPE& st_;
    int32_t nv_ = 0, capacity_ = 0, count_ = 0;
    bool maximised_ = false;
    // Sized along with the matrix blocks but owned by this object and not by st.
    BLOCK_HANDLE spare_a_ = 0, spare_b_ = 0;
    std::vector<double> obj_, vals_;
    std::vector<int32_t> objnl_, starts_, lens_, rowix_, nlstarts_, nllens_, nlrows_;

public:
    // Frees the two spare blocks on whichever path run() returns; the blocks held in st stay for
    // the caller.
    ~ReadBack() {
        RLSBLK(st_, spare_a_);
        RLSBLK(st_, spare_b_);
    }

private:
    // Records the library's code with the routine's name, and returns the status so that callers
    // can leave in one statement.
    int32_t fail(int32_t code, const char* name) {
        SET_ERROR_TEXT(st_, code, name);
        return RB_LIBRARY;
    }
    // Asks for at least one element, so a model without rows or columns still gets its blocks.
    bool block(int32_t kind, int32_t n, BLOCK_HANDLE& h) {
        return gen::size_block(work_, st_, kind, std::max(n, 1), h);
    }
    // SIZE_MATRIX_BLOCKS may raise n, and capacity_ takes the raised value: grow(10) leaves a
    // capacity of 1024.
    bool grow(int32_t n) {
        int32_t s = 0;
        SIZE_MATRIX_BLOCKS(work_, st_, n, spare_a_, spare_b_, s);
        capacity_ = n;
        return s == 0;
    }
    // Appends one entry at the next place, counted from 1, and doubles the blocks when they are
    // full. Only the quadratic path comes through here; columns() computes its places beforehand.
    int32_t add(double v, int32_t p) {
        if (++count_ > capacity_ && !grow(2 * capacity_)) return RB_NO_MEMORY;
        gen::putd(work_, st_, st_.RBVALH, count_, v);
        gen::puti(work_, st_, st_.RBROWH, count_, p);
        return RB_OK;
    }
    // Writes the cost of column j and its objective entry, if it has one. With maximisation and a
    // cost of 3, RBOBJH gets 3 and the matrix gets -3 at position 1. A column nonlinear in the
    // objective gets cost 1 and a mark at position -1.
    int32_t objective_entry(int32_t j) {
        if (st_.OBJROW == 0) {
            gen::putd(work_, st_, st_.RBOBJH, j, 0.0);
            return RB_OK;
        }
        if (objnl_[j]) {
            gen::putd(work_, st_, st_.RBOBJH, j, 1.0);
            return add(maximised_ ? -1.0 : 1.0, -1);
        }
        const double c = obj_[j - 1];
        gen::putd(work_, st_, st_.RBOBJH, j, c);
        return c != 0.0 ? add(maximised_ ? -c : c, 1) : RB_OK;
    }
    // The linear entries of column j; rows marked (quadratic there) are skipped.
    int32_t linear_entries(int32_t j, const std::vector<int32_t>& marked) {
        // The start is a zero-based offset into vals_ and rowix_.
        const int32_t s0 = starts_[j - 1];
        for (int32_t k = 0; k < lens_[j - 1]; ++k) {
            const double v = vals_[s0 + k];
            const int32_t p = rowix_[s0 + k] + 2;
            // Explicit zeros are dropped, so they do not count in SMNONZ.
            if (v == 0.0 || std::find(marked.begin(), marked.end(), p) != marked.end()) continue;
            if (int32_t s = add(v, p)) return s;
        }
        return RB_OK;
    }
    // Every column's entries: the objective's, the linear ones, then a mark
    // per nonlinear row. The blocks hold them all (sized in run()), so each
    // column's first place is known after a count and the columns are
    // written on the engine's threads, every entry in the same place whatever
    // their number.
    int32_t columns(int32_t cols, int32_t nlc) {
        // first[j - 1] is the number of entries before column j. Columns with 2, 0 and 3 entries
        // give 0, 2, 2, 5, so column 3 begins at place 3.
        std::vector<int64_t> first(static_cast<size_t>(cols) + 1, 0);
        for (int32_t j = 1; j <= cols; ++j) {
            // These tests must match the writing loop below exactly. A count that differs would
            // make a column run into its neighbour's places or leave a gap.
            const bool objective = st_.OBJROW != 0 && (objnl_[j] || obj_[j - 1] != 0.0);
            int64_t n = objective + (nlc >= 1 ? nllens_[j - 1] : 0);
            const int32_t s0 = starts_[j - 1];
            for (int32_t k = 0; k < lens_[j - 1]; ++k) n += vals_[s0 + k] != 0.0;
            first[j] = first[j - 1] + n;
        }
        if (first[cols] > capacity_ && !grow(static_cast<int32_t>(first[cols]))) return RB_NO_MEMORY;
        // Addresses taken once: nothing is allocated while the columns are written.
        void* const begins = block_addr(work_, st_, st_.RBBEGH);
        void* const costs = block_addr(work_, st_, st_.RBOBJH);
        void* const flags = block_addr(work_, st_, st_.RBNLCOLH);
        void* const values = block_addr(work_, st_, st_.RBVALH);
        void* const rows = block_addr(work_, st_, st_.RBROWH);
#pragma omp parallel for schedule(dynamic, 4096) num_threads(GET_THREAD_COUNT(st_)) if (first[cols] > 65536)
        for (int32_t j = 1; j <= cols; ++j) {
            // Holds the last place used, so add_at steps forward before it writes. Each column has
            // its own range of places, which is why threads need no lock.
            int32_t at = static_cast<int32_t>(first[j - 1]);
            auto add_at = [&](double v, int32_t p) {
                ++at;
                PUT_DBL_ELEMENT(values, at, v);
                PUT_INT_ELEMENT(rows, at, p);
            };
            // An empty column gets the same begin as the column after it.
            PUT_INT_ELEMENT(begins, j, at + 1);
            if (st_.OBJROW == 0) {
                PUT_DBL_ELEMENT(costs, j, 0.0);
            } else if (objnl_[j]) {
                PUT_DBL_ELEMENT(costs, j, 1.0);
                add_at(maximised_ ? -1.0 : 1.0, -1);
            } else {
                const double c = obj_[j - 1];
                PUT_DBL_ELEMENT(costs, j, c);
                if (c != 0.0) add_at(maximised_ ? -c : c, 1);
            }
            const int32_t s0 = starts_[j - 1];
            for (int32_t k = 0; k < lens_[j - 1]; ++k)
                if (vals_[s0 + k] != 0.0) add_at(vals_[s0 + k], rowix_[s0 + k] + 2);
            // The pattern arrays are filled only when nonlinear() has run. With nlc at 0 the
            // columns nonlinear in the objective already have their flag from there.
            if (nlc >= 1) {
                const int32_t n0 = nlstarts_[j - 1], n = nllens_[j - 1];
                int32_t flag = 0;
                GET_INT_ELEMENT(flags, j, flag);
                if ((n > 0 || objnl_[j]) && flag == 0) PUT_INT_ELEMENT(flags, j, 1);
                // The mark is 1 at the negated position: the library's row 3 is written as -5.
                for (int32_t k = 0; k < n; ++k) add_at(1.0, -(nlrows_[n0 + k] + 2));
            }
        }
        // The threads bypass add(), so the count close() relies on is set here.
        count_ = static_cast<int32_t>(first[cols]);
        return close(cols);
    }
    // Fetches which columns are nonlinear in which rows. Only the pattern is kept, for columns()
    // to turn into marks; the objective values fetched with it are not used.
    int32_t nonlinear(int32_t nc, int32_t nlc, int32_t nlo) {
        const int32_t cols = st_.SMCOLS;
        nlstarts_.assign(static_cast<size_t>(cols) + 2, 0);
        nllens_.assign(static_cast<size_t>(cols) + 1, 0);
        nlrows_.assign(static_cast<size_t>(std::max(nlc, 1)), 0);
        std::vector<int32_t> objcols(static_cast<size_t>(std::max(nlo, 1)), 0);
        std::vector<double> objvals(static_cast<size_t>(std::max(nlo, 1)), 0.0);
        std::vector<char> nlrow(static_cast<size_t>(nc) + 1, 0);
        int32_t objnz = 0, objcount = 0;
        const int32_t code = W_KSgetNLPData(&st_.KSMODEL, nlstarts_.data(), nllens_.data(), nlrows_.data(), &objnz,
                                            &objcount, objcols.data(), objvals.data(), nlrow.data());
        if (code != 0) return fail(code, "KSgetNLPData");
        for (int32_t k = 0; k < nlo; ++k) {
            const int32_t c = objcols[k];
            // The library's column numbers start at 0, so column 0 is marked at objnl_[1].
            objnl_[c + 1] = 1;
            gen::puti(work_, st_, st_.RBNLCOLH, c + 1, 1);
        }
        // Position 1 of the row flags belongs to the objective.
        if (st_.OBJROW != 0 && nlo >= 1) gen::puti(work_, st_, st_.RBNLROWH, 1, 1);
        if (nlc >= 1)
            for (int32_t i = 1; i <= nc; ++i)
                gen::puti(work_, st_, st_.RBNLROWH, i + 1, static_cast<unsigned char>(nlrow[i - 1]));
        return RB_OK;
    }
    // Quadratic models: one entry per (row, column) however the terms of a
    // row are ordered, and no linear entry where a quadratic one stands.
    int32_t quadratic() {
        const int32_t q = st_.SMQCNONZ, cols = st_.SMCOLS;
        std::vector<int32_t> trow(q + 1), tc1(q + 1), tc2(q + 1);
        std::vector<double> tval(q + 1);
        const int32_t code = W_KSgetQCData(&st_.KSMODEL, trow.data(), tc1.data(), tc2.data(), tval.data());
        if (code != 0) return fail(code, "KSgetQCData");
        std::vector<std::vector<int32_t>> rows_of(static_cast<size_t>(cols) + 1);
        for (int32_t t = 0; t < q; ++t) {
            // A negative row number means the objective, at position 1; the library's row 0 goes
            // to 2.
            const int32_t p = trow[t] < 0 ? 1 : trow[t] + 2;
            // Both variables of a product get the row; a number outside the columns is passed
            // over.
            for (int32_t c : {tc1[t], tc2[t]}) {
                if (c < 0 || c >= cols) continue;
                rows_of[c + 1].push_back(p);
                if (p == 1) objnl_[c + 1] = 1;
            }
            gen::puti(work_, st_, st_.RBNLROWH, p, 1);
        }
        host().WINDOZ();
        for (int32_t j = 1; j <= nv_ && j <= cols; ++j) {
            std::vector<int32_t>& list = rows_of[j];
            // A square, or several terms of one row, lists the same row more than once for a
            // column. A square of column 4 in row 0 gives 2, 2, and one 2 is left.
            std::sort(list.begin(), list.end());
            list.erase(std::unique(list.begin(), list.end()), list.end());
            gen::puti(work_, st_, st_.RBBEGH, j, count_ + 1);
            // The objective's entry comes first in the column, as in columns().
            if (int32_t s = objective_entry(j)) return s;
            if ((!list.empty() || objnl_[j]) && gen::geti(work_, st_, st_.RBNLCOLH, j) == 0)
                gen::puti(work_, st_, st_.RBNLCOLH, j, 1);
            std::vector<int32_t> marked;
            for (int32_t p : list) {
                // The objective's mark was already written by objective_entry().
                if (p == 1) continue;
                if (int32_t s = add(1.0, -p)) return s;
                marked.push_back(p);
            }
            // Runs last because it needs the finished list of rows to skip.
            if (int32_t s = linear_entries(j, marked)) return s;
        }
        return close(std::min(nv_, cols));
    }
    // The end mark makes column j run from its begin to one before the next begin, for the last
    // column too. The blocks are then sized again to the entries written, with the 1024 minimum,
    // and SMNONZ counts the objective's entries and the nonlinear marks as well.
    int32_t close(int32_t nv) {
        gen::puti(work_, st_, st_.RBBEGH, nv + 1, count_ + 1);
        if (!grow(count_ + 1)) return RB_NO_MEMORY;
        st_.SMNONZ = count_;
        return RB_OK;
    }
};

}  // namespace

void RELEASE_READBACK_BLOCKS(PRXTYPE& st) {
    for (BLOCK_HANDLE* h : {&st.RBVALH, &st.RBROWH, &st.RBBEGH, &st.RBRHSH, &st.RBTYPH, &st.RBLBH, &st.RBUBH,
                            &st.RBNLROWH, &st.RBSPAREH, &st.RBNLCOLH, &st.RBOBJH})
        RLSBLK(st, *h);
}

// Gives the value, row and two spare blocks one common size. count is raised to at least 1024 and
// handed back, so the caller must use the returned value as its capacity.
void SIZE_MATRIX_BLOCKS(WORKWORD* work, PRXTYPE& st, int32_t& count, BLOCK_HANDLE& a, BLOCK_HANDLE& b,
                        int32_t& status) {
    count = std::max(count, 1024);
    status = 0;
    struct Item {
        int32_t kind;
        BLOCK_HANDLE* h;
    } items[] = {{BLKREAL8, &st.RBVALH}, {BLKREAL8, &a}, {BLKINT, &st.RBROWH}, {BLKINT, &b}};
    for (const Item& item : items) {
        int32_t n = count, s = 0;
        SETBLK(item.kind, n, work, st, *item.h, s);
        // One failure is enough for status 1, and a later success does not clear it.
        if (s != 0) status = 1;
    }
}

// Drops the blocks of an earlier read first, then reads again. The inner scope ends the reader,
// and with it the spare blocks, before the last host call.
void READ_SOLVER_MODEL(WORKWORD* work, PRXTYPE& st, int32_t& status) {
    host().WINDOZ();
    RELEASE_READBACK_BLOCKS(st);
    {
        ReadBack rb(work, st);
        status = rb.run();
    }
    host().WINDOZ();
}
