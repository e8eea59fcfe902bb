// Placeholder bodies: replaced by the real implementation.
#include "engine/kernel/memory.h"
#include <cstdlib>

void SETBLK(int32_t kind, int32_t& count, WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE& handle,
            int32_t& status) { std::abort(); }

void GETBLK(int32_t kind, int32_t& count, WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE& handle,
            int32_t& status) { std::abort(); }

void RLSBLK(PRXTYPE& st, BLOCK_HANDLE& handle) { std::abort(); }

void CMPACT(WORKWORD* work, PRXTYPE& st) { std::abort(); }

void MOVBLK(WORKWORD* work, PRXTYPE& st, int32_t target, int32_t source, int32_t count) { std::abort(); }

void MOVE_WORDS_UP(WORKWORD* work, int32_t target_end, int32_t source_end, int32_t count) { std::abort(); }

int32_t COMPB(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE a, BLOCK_HANDLE b) { std::abort(); }

void DUPLICATE_BLOCK(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE a, BLOCK_HANDLE& b, int32_t& status) { std::abort(); }

void INTMEM(WORKWORD* work, PRXTYPE& st) { std::abort(); }

void PRAXHEAPSZ(PRXTYPE& st, int64_t bytes) { std::abort(); }

void GETBLKADDR(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE handle, intptr_t& address) { std::abort(); }

void DEBUGMEMF() { std::abort(); }

void MEMORY_REPORT(PRXTYPE& st) { std::abort(); }

int32_t GROW_CAPACITY(int32_t& capacity, int32_t need) { std::abort(); }

void DOUBLE_CAPPED(int32_t& capacity) { std::abort(); }

void ALLOC_HEAP_ARRAY(int32_t kind, int32_t& count, intptr_t& pointer, int32_t& failed) { std::abort(); }

void FREE_HEAP_ARRAY(intptr_t& pointer) { std::abort(); }
