// Work-array memory manager: blocks of the caller's work array named by
// descriptor numbers (BLOCK_HANDLE), and process-heap arrays for the few
// tables that parallel code grows. Status: 0 ok, 1 smaller block than asked
// (count lowered), 2 not enough memory, 3 no free descriptor.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

// Allocates (handle 0), resizes (handle > 0) or releases (count <= 0) a block.
void SETBLK(int32_t kind, int32_t& count, WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE& handle,
            int32_t& status);
// Places a new block.
void GETBLK(int32_t kind, int32_t& count, WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE& handle,
            int32_t& status);
// Releases the block and sets the handle to 0; handle 0 does nothing.
void RLSBLK(PRXTYPE& st, BLOCK_HANDLE& handle);
// Gives the pages of the pool's free stretches and of the heap's free
// memory back to the system, so that the next large allocation reuses them
// instead of raising the peak; their contents are lost (free words only).
void RELEASE_FREE_PAGES(WORKWORD* work, PRXTYPE& st);
// Slides all blocks down into one contiguous run from word 1.
void CMPACT(WORKWORD* work, PRXTYPE& st);
// Copies count words from source to target (ranges may overlap); large
// non-overlapping copies run on several threads.
void MOVBLK(WORKWORD* work, PRXTYPE& st, int32_t target, int32_t source, int32_t count);
// Copies words from the end backwards (moving a run to higher words).
void MOVE_WORDS_UP(WORKWORD* work, int32_t target_end, int32_t source_end, int32_t count);
// True (-1) when both handles are nonzero, of equal size and all words equal.
int32_t COMPB(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE a, BLOCK_HANDLE b);
// Makes block b an integer copy of block a.
void DUPLICATE_BLOCK(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE a, BLOCK_HANDLE& b, int32_t& status);
// Empties the work array and clears every model handle.
void INTMEM(WORKWORD* work, PRXTYPE& st);
// Sets POOLSIZE (in words) for the next INTMEM from a byte count. The pool
// is addressed by 32-bit word numbers: larger counts are capped at INTBIG words.
void PRAXHEAPSZ(PRXTYPE& st, int64_t bytes);
// Machine address of a block's first word.
void GETBLKADDR(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE handle, intptr_t& address);
// Debugging hook, no effect (a plain-name export).
extern "C" void DEBUGMEMF();
// Ends the run after an unrecoverable internal error ("SETBLK", "RLSBLK",
// "TABLE FULL", ...). While a StopRunGuard lives on the calling thread it
// throws EngineStop with the tag, so that the guarded run can end with a
// fatal error reported to the host while the process (the callable library's
// caller) survives; without a guard it writes the tag to the front end and
// exits with a failure status.
[[noreturn]] void STOP_RUN(const char* tag);
struct EngineStop {
    const char* tag;
};
// Turns STOP_RUN on this thread into an EngineStop exception while it lives.
class StopRunGuard {
public:
    StopRunGuard();
    ~StopRunGuard();
    StopRunGuard(const StopRunGuard&) = delete;
    StopRunGuard& operator=(const StopRunGuard&) = delete;
};
// The MEM command's usage report.
void MEMORY_REPORT(PRXTYPE& st);
// Next capacity of a growing table; true (-1) when it covers the need.
int32_t GROW_CAPACITY(int32_t& capacity, int32_t need);
// Doubles a capacity, capped at INTBIG.
void DOUBLE_CAPPED(int32_t& capacity);
// Resizes the array whose address `pointer` holds, keeping its contents, or
// allocates one when it holds 0; stores the new address. Returns 1 on failure
// (the old array and the address are kept), 0 on success.
int32_t CMEM_REALLOC(intptr_t& pointer, int64_t bytes);
// Frees the array `pointer` names; the variable itself is left unchanged.
void CMEM_FREE(intptr_t& pointer);
// Process-heap arrays: allocate or resize (pointer 0 = new), and free.
void ALLOC_HEAP_ARRAY(int32_t kind, int32_t& count, intptr_t& pointer, int32_t& failed);
void FREE_HEAP_ARRAY(intptr_t& pointer);

// Address of word 1 of a block. Blocks move when others are allocated: look the
// address up again after any call that may allocate.
inline WORKWORD* block_addr(WORKWORD* work, const PRXTYPE& st, BLOCK_HANDLE h) {
    return work + (st.BLKSTART[h] - 1);
}
