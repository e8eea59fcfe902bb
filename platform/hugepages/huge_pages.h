// Huge pages for large buffers that are filled once, front to back.
//
// A model of a million nonzeros writes some hundred megabytes of fresh memory;
// in small pages every 4 KB of it costs a page fault that clears the page.
// Where the system grants transparent huge pages on request (the usual
// "madvise" setting) a buffer marked for them faults once per 2 MB instead.
// Elsewhere the marks have no effect and buffers behave as before.
#pragma once

#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>

namespace hugepages {

// Buffers from this size up get their own mapping marked for huge pages.
inline constexpr size_t kMinBytes = size_t{2} << 20;
// Mappings are whole huge pages long, which also lets the system place them
// on huge-page boundaries.
inline constexpr size_t kHugePageBytes = size_t{2} << 20;

// The work array and the heap leave their first bytes in small pages. Every
// run writes a little at the start of both (a small model some 50 KB of the
// work array and 1.2 MB of the heap); marked, that start would be a huge
// page cleared in full (2 MB) at the first write, some 5 % of the run of a
// small model. A larger model takes up to 1,500 small faults there instead
// of two or three huge ones.
inline constexpr size_t kSmallStartBytes = size_t{2} << 20;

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
// huge pages after its first small_start bytes; nullptr when the system
// refuses it. Freed by unmap(p, bytes).
// Under the address sanitizer both come from its heap, which guards the ends.
#if defined(__SANITIZE_ADDRESS__)
#define HUGEPAGES_FROM_HEAP 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define HUGEPAGES_FROM_HEAP 1
#endif
#endif

inline void* map(size_t bytes, size_t small_start = 0) {
#ifdef HUGEPAGES_FROM_HEAP
    (void)small_start;
    return std::calloc(bytes, 1);
#else
    void* p = mmap(nullptr, mapping_bytes(bytes), PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return nullptr;
    if (mapping_bytes(bytes) > small_start)
        advise(static_cast<char*>(p) + small_start, mapping_bytes(bytes) - small_start);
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

// The C library's main heap in huge pages, a program's choice (a library
// leaves its host's heap alone). A model's arrays on the heap (the engine's
// scalar model, the solver library's matrix and row lists) then take a page
// fault per 2 MB instead of per 4 KB; on a virtual machine a fault of a
// small page costs tens of microseconds, and a model of a million nonzeros
// takes some 20,000 of them. The heap keeps kHeapRoomBytes of address space
// above its top (pages are taken only when written), all of it marked; a
// heap that grows past that grows in small pages as before.
inline constexpr size_t kHeapRoomBytes = size_t{1} << 30;
// Freed memory a program's heap keeps for reuse before it goes back to the
// system (M_TRIM_THRESHOLD).
inline constexpr size_t kKeptFreeHeapBytes = size_t{256} << 20;

inline bool& heap_marked() {
    static bool marked = false;
    return marked;
}

// The first address of the main heap, from the process's map (null when the
// heap is not found there).
inline char* heap_start() {
    static char* start = [] {
        char* found = nullptr;
        if (FILE* maps = std::fopen("/proc/self/maps", "r")) {
            char line[512];
            while (std::fgets(line, sizeof line, maps) != nullptr)
                if (std::strstr(line, "[heap]") != nullptr) {
                    found = reinterpret_cast<char*>(std::strtoull(line, nullptr, 16));
                    break;
                }
            std::fclose(maps);
        }
        return found;
    }();
    return start;
}

// Grows the heap's free top to about kHeapRoomBytes (address space only) and
// marks the heap past its first kSmallStartBytes for huge pages. Called by
// the program at its start, while the heap holds no free blocks that could
// take the growing request.
inline void mark_heap() {
#if defined(MADV_HUGEPAGE) && !defined(HUGEPAGES_FROM_HEAP)
    heap_marked() = true;
    mallopt(M_TOP_PAD, static_cast<int>(kHeapRoomBytes));
    // The top grows when a request does not fit in it: one that just does not
    // makes it grow by the pad.
    const size_t top = mallinfo2().keepcost;
    if (top < kHeapRoomBytes / 2) {
        void* volatile grown = std::malloc(top + 4096);  // volatile: the pair is not optimised away
        std::free(grown);
    }
    char* start = heap_start();
    char* end = static_cast<char*>(sbrk(0));
    if (start != nullptr && end - start > static_cast<ptrdiff_t>(kSmallStartBytes))
        advise(start + kSmallStartBytes, static_cast<size_t>(end - start) - kSmallStartBytes);
#endif
}

// Gives the heap's free pages back to the system. A marked heap is not cut
// short (it would grow again in a mapping without the mark): the pages of its
// free top are discarded instead, all but the one that holds the top's header.
// Called between the generation's stages, while no other thread allocates
// (the top is read and discarded outside the C library's lock).
inline void trim_heap() {
    if (!heap_marked()) {
        malloc_trim(0);
        return;
    }
    malloc_trim(kHeapRoomBytes);
    const size_t top = mallinfo2().keepcost;
    const size_t header = 64;
    if (top > header) discard(static_cast<char*>(sbrk(0)) - top + header, top - header);
}

// CBC's cut generators ask for zeroed blocks of 80 MB at every node and
// touch little of them. The C library takes such a block from the heap's
// free top whenever the top is large enough, and then clears it in full
// (a third of misc07's search); above a small top it is a fresh mapping,
// zero for free. So while an integer search runs, a marked heap keeps the
// C library's usual small top, and afterwards it is grown and marked again
// for the next generation. Nested and concurrent scopes count as one; an
// unmarked heap (a library's host) is left alone.
class SmallHeapTopWhileSearching {
public:
    explicit SmallHeapTopWhileSearching(bool searching) : searching_(searching) {
        if (!searching_) return;
        std::lock_guard<std::mutex> lock(mutex());
        if (scopes()++ == 0 && heap_marked()) {
#if defined(MADV_HUGEPAGE) && !defined(HUGEPAGES_FROM_HEAP)
            heap_marked() = false;
            unmarked() = true;
            // The C library's own settings once it has seen large blocks:
            // blocks from 32 MB on are mappings, and a free top above 64 MB
            // goes back to the system, so that it cannot hold such a block.
            mallopt(M_TOP_PAD, static_cast<int>(kUsualTopPadBytes));
            mallopt(M_MMAP_THRESHOLD, static_cast<int>(kSearchMappedBytes));
            mallopt(M_TRIM_THRESHOLD, static_cast<int>(2 * kSearchMappedBytes));
            malloc_trim(0);
#endif
        }
    }
    ~SmallHeapTopWhileSearching() {
        if (!searching_) return;
        std::lock_guard<std::mutex> lock(mutex());
        if (--scopes() == 0 && unmarked()) {
            unmarked() = false;
            mallopt(M_TRIM_THRESHOLD, static_cast<int>(kKeptFreeHeapBytes));
            mark_heap();
        }
    }
    SmallHeapTopWhileSearching(const SmallHeapTopWhileSearching&) = delete;
    SmallHeapTopWhileSearching& operator=(const SmallHeapTopWhileSearching&) = delete;

private:
    static constexpr size_t kUsualTopPadBytes = size_t{128} << 10;  // the C library's default
    static constexpr size_t kSearchMappedBytes = size_t{32} << 20;  // the largest it takes
    static std::mutex& mutex() {
        static std::mutex m;
        return m;
    }
    static int& scopes() {
        static int n = 0;
        return n;
    }
    static bool& unmarked() {
        static bool u = false;
        return u;
    }
    bool searching_;
};

}  // namespace hugepages
