// Block ordering of matched pairs: strongly connected blocks sinks first,
// then the front / middle / back regrouping.
#include <gtest/gtest.h>

#include <vector>

#include "engine/generator/block_ordering.h"

namespace {

using Vec = std::vector<int32_t>;

// Holds a small graph as the 1-based arrays the ordering routines take: the links of node i are
// entries first to last of edges, both ends included. The tests pass it to order_links for the
// blocks and then, with that result, to structure for the regrouping. For {{1}, {2, 3}} first is
// {1, 2} and last is {1, 3}. A node without links would get a last one below its first.
struct Graph {
    Vec first, last, edges;
    explicit Graph(const std::vector<Vec>& adjacency) {
        for (const Vec& a : adjacency) {
            first.push_back(static_cast<int32_t>(edges.size()) + 1);
            edges.insert(edges.end(), a.begin(), a.end());
            last.push_back(static_cast<int32_t>(edges.size()));
        }
    }
    int32_t n() const { return static_cast<int32_t>(first.size()); }
};

struct Ordered {
    Vec order, pos, start;
    int32_t nblocks = 0;
};

Ordered order_links(const Graph& g) {
    const int32_t n = g.n();
    // There can be as many blocks as nodes, so the block starts also get n entries.
    Ordered o{Vec(n), Vec(n), Vec(n)};
    Vec low(n), prev(n);
    ORDER_LINKS(n, static_cast<int32_t>(g.edges.size()), g.first.data(), g.last.data(),
                g.edges.data(), o.order.data(), o.pos.data(), o.start.data(), low.data(),
                prev.data(), o.nblocks);
    // The routine has to leave n + 1 in each entry of low, which is 6 for a graph of five nodes.
    for (int32_t v : low) EXPECT_EQ(v, n + 1);
    // Cut to the blocks found, so that comparing with an expected vector sees no leftover entries.
    o.start.resize(static_cast<size_t>(o.nblocks));
    return o;
}

// The ordering is taken by value, so the caller keeps the first result to compare with the
// regrouped one.
Ordered structure(const Graph& g, Ordered o) {
    const int32_t n = g.n();
    // Undoes the cut made by order_links, as the routine is handed an array for up to n blocks.
    o.start.resize(static_cast<size_t>(n));
    Vec mark(n), neworder(n), newstart(n);
    STRUCTURE_BLOCK_ORDER(n, g.edges.data(), g.first.data(), static_cast<int32_t>(g.edges.size()),
                          g.last.data(), o.nblocks, o.order.data(), o.start.data(), mark.data(),
                          neworder.data(), newstart.data());
    o.start.resize(static_cast<size_t>(o.nblocks));
    return o;
}

TEST(BlockOrdering, SingleNode) {
    Graph g(std::vector<Vec>{{1}});
    Ordered o = order_links(g);
    EXPECT_EQ(o.order, Vec({1}));
    EXPECT_EQ(o.start, Vec({1}));
    EXPECT_EQ(o.nblocks, 1);
}

TEST(BlockOrdering, OneTwoNodeBlockIsLeftAlone) {
    // Nodes 2 and 3 link to each other and form the one larger block, at positions 2 and 3. Node 5
    // needs 3 and so comes after it.
    Graph g({{1}, {2, 3}, {3, 2}, {4}, {5, 3}});
    Ordered o = order_links(g);
    EXPECT_EQ(o.order, Vec({1, 3, 2, 4, 5}));
    // The positions are the inverse of the order. This order only swaps 2 and 3, so its inverse
    // looks the same.
    EXPECT_EQ(o.pos, Vec({1, 3, 2, 4, 5}));
    EXPECT_EQ(o.start, Vec({1, 2, 4, 5}));
    EXPECT_EQ(o.nblocks, 4);
    Ordered s = structure(g, o);
    EXPECT_EQ(s.order, o.order);
    EXPECT_EQ(s.start, o.start);
}

TEST(BlockOrdering, EightNodeGraphFrontMiddleBack) {
    Graph g({{1, 2}, {2, 1}, {3}, {4, 1}, {5, 6, 4}, {6, 5}, {7, 5}, {8, 1}});
    Ordered o = order_links(g);
    EXPECT_EQ(o.order, Vec({2, 1, 3, 4, 6, 5, 7, 8}));
    EXPECT_EQ(o.start, Vec({1, 3, 4, 5, 7, 8}));
    EXPECT_EQ(o.nblocks, 6);
    Ordered s = structure(g, o);
    // Node 3 has no link to another node and moves to the front. The pair 2, 1 slides back one
    // place, so its block now starts at 2 instead of 1.
    EXPECT_EQ(s.order, Vec({3, 2, 1, 4, 6, 5, 7, 8}));
    EXPECT_EQ(s.start, Vec({1, 2, 4, 5, 7, 8}));
    EXPECT_EQ(s.nblocks, 6);
}

TEST(BlockOrdering, AcyclicGraphFollowsNeeds) {
    // 1 needs 2, 2 needs 3: every node comes after the nodes it needs.
    Graph g({{1, 2}, {2, 3}, {3}});
    Ordered o = order_links(g);
    EXPECT_EQ(o.order, Vec({3, 2, 1}));
    EXPECT_EQ(o.nblocks, 3);
    Ordered s = structure(g, o);
    EXPECT_EQ(s.order, o.order);
}

}  // namespace
