// Block-triangular ordering of the pairs that the transversal matched: the
// strongly connected blocks of the pair graph, sinks first, then regrouped so
// that single rows that need no simultaneous block are solved first.
// Both routines read and write only their arguments; arrays are 1-based
// (element i is array[i - 1]).
#pragma once

#include <cstdint>

// Splits nodes 1..n into strongly connected blocks (edges of node k are
// edges(first(k)) .. edges(last(k)), at least one each) and orders them so
// that every edge leads into the same or an earlier block. Outputs order,
// pos (position of each node), block_start and nblocks; low and prev are
// work arrays (low ends all n + 1). nedges is not read.
void ORDER_LINKS(int32_t n, int32_t nedges, const int32_t* first, const int32_t* last,
                 const int32_t* edges, int32_t* order, int32_t* pos, int32_t* block_start,
                 int32_t* low, int32_t* prev, int32_t& nblocks);

// Regroups an ORDER_LINKS ordering in place: single-node blocks needing no
// multi-node block first, the multi-node blocks with the single nodes they
// need in the middle, the single nodes that only follow from them last.
// mark, new_order and new_start are work arrays of n entries.
void STRUCTURE_BLOCK_ORDER(int32_t n, const int32_t* edges, const int32_t* first, int32_t nedges,
                           const int32_t* last, int32_t nblocks, int32_t* order,
                           int32_t* block_start, int32_t* mark, int32_t* new_order,
                           int32_t* new_start);
