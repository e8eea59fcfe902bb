// Typed 1-based element access to block storage and process-heap arrays.
// No checks: these sit in the innermost loops. Element I of an array of
// element size E lies at byte (I - 1) * E from the array's first byte.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstring>

// Offsets are computed in 64 bits: a pool of up to INTBIG words holds integer
// and character blocks whose byte offsets pass 2^31.
inline void GET_INT_ELEMENT(const void* a, int32_t i, int32_t& v) {
    std::memcpy(&v, static_cast<const char*>(a) + (int64_t)(i - 1) * 4, 4);
}
inline void PUT_INT_ELEMENT(void* a, int32_t i, int32_t v) {
    std::memcpy(static_cast<char*>(a) + (int64_t)(i - 1) * 4, &v, 4);
}
// For a flag read outside the lock that guards its writer (a set's final
// mark, read on the fast path of building sets on demand): the writer
// publishes with release after everything the flag stands for, the reader
// takes it with acquire. Integer blocks are 4-byte aligned.
inline int32_t LOAD_INT_ELEMENT_ACQUIRE(const void* a, int32_t i) {
    auto* p = const_cast<int32_t*>(static_cast<const int32_t*>(a) + (int64_t)(i - 1));
    return std::atomic_ref<int32_t>(*p).load(std::memory_order_acquire);
}
inline void STORE_INT_ELEMENT_RELEASE(void* a, int32_t i, int32_t v) {
    std::atomic_ref<int32_t>(*(static_cast<int32_t*>(a) + (int64_t)(i - 1))).store(v, std::memory_order_release);
}
inline void GET_DBL_ELEMENT(const void* a, int32_t i, double& v) {
    std::memcpy(&v, static_cast<const char*>(a) + (int64_t)(i - 1) * 8, 8);
}
inline void PUT_DBL_ELEMENT(void* a, int32_t i, double v) {
    std::memcpy(static_cast<char*>(a) + (int64_t)(i - 1) * 8, &v, 8);
}
inline void GET_CHAR_ELEMENT(const void* a, int32_t i, char& c) { c = static_cast<const char*>(a)[(int64_t)i - 1]; }
inline void PUT_CHAR_ELEMENT(void* a, int32_t i, char c) { static_cast<char*>(a)[(int64_t)i - 1] = c; }
inline void ADDRESS_ADD(intptr_t a, intptr_t b, intptr_t& out) { out = a + b; }
inline void DEBUG_HOOK() {}

// The _PTR twins take an integer variable holding the array's address.
inline void GET_INT_ELEMENT_PTR(intptr_t p, int32_t i, int32_t& v) { GET_INT_ELEMENT(reinterpret_cast<void*>(p), i, v); }
inline void PUT_INT_ELEMENT_PTR(intptr_t p, int32_t i, int32_t v) { PUT_INT_ELEMENT(reinterpret_cast<void*>(p), i, v); }
inline void GET_DBL_ELEMENT_PTR(intptr_t p, int32_t i, double& v) { GET_DBL_ELEMENT(reinterpret_cast<void*>(p), i, v); }
inline void PUT_DBL_ELEMENT_PTR(intptr_t p, int32_t i, double v) { PUT_DBL_ELEMENT(reinterpret_cast<void*>(p), i, v); }
inline void GET_CHAR_ELEMENT_PTR(intptr_t p, int32_t i, char& c) { GET_CHAR_ELEMENT(reinterpret_cast<void*>(p), i, c); }
inline void PUT_CHAR_ELEMENT_PTR(intptr_t p, int32_t i, char c) { PUT_CHAR_ELEMENT(reinterpret_cast<void*>(p), i, c); }
inline void GET_WORD8_ELEMENT_PTR(intptr_t p, int32_t i, int64_t& v) {
    std::memcpy(&v, reinterpret_cast<const char*>(p) + (int64_t)(i - 1) * 8, 8);
}
inline void PUT_WORD8_ELEMENT_PTR(intptr_t p, int32_t i, int64_t v) {
    std::memcpy(reinterpret_cast<char*>(p) + (int64_t)(i - 1) * 8, &v, 8);
}
