// Huge pages for large buffers that are filled once, front to back.
//
// A model of a million nonzeros writes some hundred megabytes of fresh memory;
// in small pages every 4 KB of it costs a page fault that clears the page.
// Where the system grants transparent huge pages on request (the usual
// "madvise" setting) a buffer marked for them faults once per 2 MB instead.
// Elsewhere the marks have no effect and buffers behave as before.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>

namespace hugepages {

// Buffers from this size up get their own mapping marked for huge pages.
inline constexpr size_t kMinBytes = size_t{2} << 20;
// Mappings are whole huge pages long, which also lets the system place them
// on huge-page boundaries.
inline constexpr size_t kHugePageBytes = size_t{2} << 20;

inline size_t mapping_bytes(size_t bytes) { return (bytes + kHugePageBytes - 1) / kHugePageBytes * kHugePageBytes; }

// Gives advice to the system on the whole pages inside [start, start + bytes).
inline void advise_whole_pages(void* start, size_t bytes, int advice) {
    const auto page = static_cast<uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<uintptr_t>(start);
    const uintptr_t first = (begin + page - 1) / page * page;
    const uintptr_t last = (begin + bytes) / page * page;
    if (last > first) madvise(reinterpret_cast<void*>(first), last - first, advice);
}

// Marks the whole pages inside [start, start + bytes) for huge pages.
inline void advise(void* start, size_t bytes) {
#ifdef MADV_HUGEPAGE
    advise_whole_pages(start, bytes, MADV_HUGEPAGE);
#else
    (void)start;
    (void)bytes;
#endif
}

// Gives the whole pages inside [start, start + bytes) back to the system (a
// huge page among them is split); they read as zero when next used.
inline void discard(void* start, size_t bytes) { advise_whole_pages(start, bytes, MADV_DONTNEED); }

// A fresh mapping of at least bytes, cleared by the system and marked for
// huge pages; nullptr when the system refuses it. Freed by unmap(p, bytes).
// Under the address sanitizer both come from its heap, which guards the ends.
#if defined(__SANITIZE_ADDRESS__)
#define HUGEPAGES_FROM_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HUGEPAGES_FROM_HEAP 1
#endif
#endif

inline void* map(size_t bytes) {
#ifdef HUGEPAGES_FROM_HEAP
    return std::calloc(bytes, 1);
#else
    void* p = mmap(nullptr, mapping_bytes(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    advise(p, mapping_bytes(bytes));
    return p;
#endif
}

inline void unmap(void* p, size_t bytes) {
#ifdef HUGEPAGES_FROM_HEAP
    (void)bytes;
    std::free(p);
#else
    if (p != nullptr) munmap(p, mapping_bytes(bytes));
#endif
}

// An allocator for std::vector: large arrays are mappings of their own
// (zeroed by the system, marked for huge pages, returned whole when freed);
// small ones come from the heap as usual.
template <class T>
struct Allocator {
    using value_type = T;
    Allocator() noexcept = default;
    template <class U>
    Allocator(const Allocator<U>&) noexcept {}

    T* allocate(size_t n) {
        if (n > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
        const size_t bytes = n * sizeof(T);
        if (bytes < kMinBytes) return static_cast<T*>(::operator new(bytes));
        void* p = map(bytes);
        if (p == nullptr) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, size_t n) noexcept {
        const size_t bytes = n * sizeof(T);
        if (bytes < kMinBytes) {
            ::operator delete(p);
        } else {
            unmap(p, bytes);
        }
    }
    template <class U>
    bool operator==(const Allocator<U>&) const noexcept {
        return true;
    }
};

}  // namespace hugepages
