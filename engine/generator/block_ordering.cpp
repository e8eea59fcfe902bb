// Tarjan's strongly-connected-components search without recursion: the node
// stack lives in the far end of block_start while block starts fill it from
// the front, and order doubles as the per-node edge pointer.
#include "engine/generator/block_ordering.h"

#include <algorithm>

namespace {

// 1-based views of the caller's arrays.
struct Ix {
    int32_t* a;
    int32_t& operator()(int32_t i) const { return a[i - 1]; }
};
struct CIx {
    const int32_t* a;
    int32_t operator()(int32_t i) const { return a[i - 1]; }
};

}  // namespace

void ORDER_LINKS(int32_t n, int32_t, const int32_t* first_p, const int32_t* last_p,
                 const int32_t* edges_p, int32_t* order_p, int32_t* pos_p, int32_t* start_p,
                 int32_t* low_p, int32_t* prev_p, int32_t& nblocks) {
    CIx first{first_p}, last{last_p}, edges{edges_p};
    Ix order{order_p}, pos{pos_p}, start{start_p}, low{low_p}, prev{prev_p};
    nblocks = 0;
    if (n < 1) return;
    for (int32_t k = 1; k <= n; ++k) {
        low(k) = n + 1;
        pos(k) = 0;
        order(k) = first(k);
    }
    int32_t placed = 0, height = 0, s = 0;
    auto stack_at = [&](int32_t h) -> int32_t& { return start(n + 1 - h); };

    while (placed < n) {
        do ++s;
        while (pos(s) != 0);
        int32_t v = s;
        // Push v and follow its first edge.
        bool push = true;
        int32_t w = 0;
        while (true) {
            if (push) {
                ++height;
                low(v) = pos(v) = height;
                stack_at(height) = v;
                w = edges(order(v));
                order(v) = order(v) + 1;
                push = false;
            }
            if (pos(w) == 0) {
                prev(w) = v;
                v = w;
                push = true;
                continue;
            }
            low(v) = std::min(low(v), low(w));
            if (order(v) <= last(v)) {
                w = edges(order(v));
                order(v) = order(v) + 1;
                continue;
            }
            // v has no edges left.
            if (low(v) >= pos(v)) {
                // The block start is written after the pop: when the stack is
                // full its top entry shares that slot.
                const int32_t block_first = placed + 1;
                while (true) {
                    const int32_t node = stack_at(height);
                    --height;
                    ++placed;
                    pos(node) = placed;
                    low(node) = n + 1;
                    if (node == v) break;
                }
                ++nblocks;
                start(nblocks) = block_first;
                if (height == 0) break;
            }
            w = v;
            v = prev(v);
        }
    }
    for (int32_t k = 1; k <= n; ++k) order(pos(k)) = k;
}

void STRUCTURE_BLOCK_ORDER(int32_t n, const int32_t* edges_p, const int32_t* first_p, int32_t,
                           const int32_t* last_p, int32_t nblocks, int32_t* order_p,
                           int32_t* start_p, int32_t* mark_p, int32_t* neworder_p,
                           int32_t* newstart_p) {
    CIx first{first_p}, last{last_p}, edges{edges_p};
    Ix order{order_p}, start{start_p}, mark{mark_p}, neworder{neworder_p}, newstart{newstart_p};
    if (nblocks >= n - 1) return;

    auto block_end = [&](int32_t b) { return b < nblocks ? start(b + 1) - 1 : n; };
    int32_t f = nblocks + 1;  // first block with more than one node
    int32_t c = 0;            // nodes in the front section
    auto to_front = [&](int32_t v) {
        ++c;
        neworder(c) = v;
        newstart(c) = c;
    };
    for (int32_t b = 1; b <= nblocks; ++b) {
        const int32_t p0 = start(b), p1 = block_end(b);
        if (p0 == p1) {
            const int32_t v = order(p0);
            mark(v) = -1;
            if (b < f) {
                to_front(v);
                continue;
            }
            bool needs_block = false;
            for (int32_t e = first(v); e <= last(v); ++e) {
                if (mark(edges(e)) >= 1) {
                    needs_block = true;
                    break;
                }
            }
            if (needs_block)
                mark(v) = 1;
            else
                to_front(v);
        } else {
            f = std::min(f, b);
            for (int32_t p = p0; p <= p1; ++p) mark(order(p)) = 2;
        }
    }
    if (f >= nblocks) return;

    // Back section, built from the end; middle-block needs spread backwards.
    int32_t o = n + 1, q = nblocks + 1;
    for (int32_t p = n; p >= start(f + 1); --p) {
        const int32_t v = order(p);
        if (mark(v) == 1) {
            --o;
            neworder(o) = v;
            --q;
            newstart(q) = o;
        } else if (mark(v) == 2) {
            for (int32_t e = first(v); e <= last(v); ++e) {
                if (mark(edges(e)) > 0) mark(edges(e)) = 2;
            }
        }
    }
    // Middle section: the blocks still marked 2, in their old order.
    int32_t placed = c, blocks = c;
    for (int32_t b = f; b <= nblocks; ++b) {
        if (mark(order(start(b))) != 2) continue;
        ++blocks;
        newstart(blocks) = placed + 1;
        for (int32_t p = start(b); p <= block_end(b); ++p) neworder(++placed) = order(p);
    }
    for (int32_t i = 1; i <= n; ++i) order(i) = neworder(i);
    for (int32_t b = 1; b <= nblocks; ++b) start(b) = newstart(b);
}
