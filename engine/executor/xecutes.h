// The executor: the stack machine that runs a stretch of the I-list, in
// numeric mode (CALC sections, procedures, row values) or symbolically for
// the structural analyzer (rows and declarations of the generated model).
#pragma once

#include <cstdint>

#include "engine/executor/run_status.h"
#include "engine/kernel/prxtype.h"

// Runs code words ipstart..iend of the I-list (ILISTH; code is the work
// array). numeric: true (-1) for a numeric run. Outputs as the names say;
// the ten heap arrays rowstarts .. ccp_row_list are set at entry and handed
// to the caller, who frees them (FREE_HEAP_ARRAY). varmark/varlist: addresses
// of the caller's per-variable mark array and marked-variable list (symbolic
// runs). status 0 success, else the run's failure status (message:
// CALC_RUN_STATUS_MESSAGE); the message arguments are in runstat.
void XECUTES_P(WORKWORD* work, PRXTYPE& st, WORKWORD* code, int32_t ipstart, int32_t iend, int32_t numeric,
               int32_t& notfin, int32_t& numdef, intptr_t varmark, intptr_t varlist, int32_t& newobj,
               int32_t& warnlate, int32_t ipass, double& result, int32_t& rownameidx, intptr_t& rowstarts,
               intptr_t& rownames, intptr_t& rowkinds, intptr_t& framevals, intptr_t& frameends,
               intptr_t& varends, intptr_t& rowvars, intptr_t& block_row_list, intptr_t& row_stage_list,
               intptr_t& ccp_row_list, int32_t& line, RUN_STATUS_RECORD& runstat, int32_t& status);

// A symbolic run may walk only part of the members of its first loop at the
// top level: the sum of a single row (a long objective) or the set of an
// @FOR, run in parts on several threads. The loop's members (those its
// condition's picks leave, when it has them) are cut into `parts` ranges of
// equal size and the run walks range `part` (0-based). A loop of fewer than
// min_members members is not cut: part 0 walks it all, the others none.
// members gives back the loop's member count (-1: the run met no such loop);
// carried is set when a variable is met outside the rows (in an @FOR's
// condition), whose pass decides the rows of later members too.
struct RowLoopPart {
    int32_t part = 0, parts = 1, min_members = 0;
    int32_t members = -1;
    bool carried = false;
    // Blocks of list_capacity ints the run starts its row lists from, in
    // the order of the lists (0: none), taken on the caller's thread; the
    // run takes them over. A block grows in the C library's arena it came
    // from, and a worker thread's own arena gives large blocks as fresh
    // mappings of small pages, a page fault each at the first write, where
    // praxo's main heap is in huge pages.
    static constexpr int32_t kRowLists = 10;
    intptr_t lists[kRowLists] = {};
    int32_t list_capacity = 0;
};
// The members and rows from which a single row's loop and an @FOR are
// generated in parts; shorter loops run whole.
constexpr int32_t ROW_PART_MEMBERS = 4096;
constexpr int32_t FOR_PART_ROWS = 256;
// The next XECUTES_P call on this thread runs the given part (the call takes
// it over: runs it makes itself walk their loops whole).
class RowLoopPartScope {
public:
    explicit RowLoopPartScope(RowLoopPart& part);
    ~RowLoopPartScope();
    RowLoopPartScope(const RowLoopPartScope&) = delete;
    RowLoopPartScope& operator=(const RowLoopPartScope&) = delete;
};
