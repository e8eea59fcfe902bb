// Hashed name tables and the engine's two hash functions.
#include "engine/kernel/name_tables.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/kernel/element_access.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/text_utils.h"

namespace {

// Keeps fold from overflowing: a value below 2^55 times 256 stays below 2^63, which leaves room
// for the next character or integer.
constexpr uint64_t kFoldLimit = uint64_t{1} << 55;

// An internal inconsistency that cannot be recovered from: stop the run.
[[noreturn]] void stop_run(const char* text) {
    std::fprintf(stderr, "%s\n", text);
    std::fflush(stderr);
    std::abort();
}

// Appends value as the next base-256 digit. Reducing modulo hsize early does not alter the final
// remainder of a sum that has not wrapped. A negative value wraps in unsigned arithmetic, which is
// well defined and gives the same result on each call.
inline uint64_t fold(uint64_t h, int64_t value, int32_t hsize) {
    h = h * 256u + static_cast<uint64_t>(value);
    if (h >= kFoldLimit) h %= static_cast<uint64_t>(hsize);
    return h;
}

// Shifts by one more digit and maps to a slot in 1..hsize, so hsize must be positive. "A" (65)
// with hsize 67 gives 16640 mod 67 = 24, thus slot 25.
inline int32_t finish(uint64_t h, int32_t hsize) {
    return static_cast<int32_t>((h * 256u) % static_cast<uint64_t>(hsize)) + 1;
}

// Length of entry i of width w: position of its last non-blank.
int32_t entry_length(const char* entry, int32_t w) {
    int32_t len = w;
    while (len > 0 && entry[len - 1] == ' ') --len;
    return len;
}

// Stores entry e in the first empty slot probing from h; false when none is empty.
bool place(int32_t* slots, int32_t hsize, int32_t h, int32_t e) {
    // Linear probing that wraps from slot hsize to slot 1 and visits each slot at most once. Since
    // 0 marks an empty slot, entry numbers must start at 1. Equal names are not looked for.
    for (int32_t k = 0; k < hsize; ++k) {
        int32_t& slot = slots[h - 1];
        if (slot == 0) {
            slot = e;
            return true;
        }
        h = h == hsize ? 1 : h + 1;
    }
    return false;
}

// The result is the entry number when found, or minus the first empty slot reached on a miss; it
// is 0 without a hash, or when the probe goes full circle without a match. Stopping at an empty
// slot means that clearing a single slot would hide the entries placed beyond it.
void find(WORKWORD* work, const PRXTYPE& st, BLOCK_HANDLE names, const char* name, int32_t n,
          BLOCK_HANDLE hash, int32_t hsize, int32_t lo, int32_t hi, int32_t& result) {
    result = 0;
    if (hash < 1 || hsize < 1) return;
    const int32_t* slots = block_addr(work, st, hash);
    const char* block = reinterpret_cast<const char*>(block_addr(work, st, names));
    int32_t h = HASH_NAME_N(name, n, hsize);
    for (int32_t k = 0; k < hsize; ++k) {
        const int32_t v = slots[h - 1];
        if (v == 0) {
            result = -h;
            return;
        }
        // An entry outside lo..hi is skipped without ending the probe, because the same name may
        // be stored again further along with a number inside the range.
        if (v >= lo && v <= hi) {
            const char* entry = block + static_cast<int64_t>(v - 1) * NAMELEN;
            // The lengths must agree, so "AB" does not match "ABC"; n must not count trailing
            // blanks, since entry_length drops them.
            if (entry_length(entry, NAMELEN) == n && std::memcmp(entry, name, n) == 0) {
                result = v;
                return;
            }
        }
        h = h == hsize ? 1 : h + 1;
    }
}

}  // namespace

// Gives the same slot as HASH_NAME for the same characters. The cast to signed char makes the hash
// independent of whether plain char is signed; an empty name lands in slot 1.
int32_t HASH_NAME_N(const char* name, int32_t n, int32_t hsize) {
    uint64_t h = 0;
    for (int32_t i = 0; i < n && name[i] != TXTSENTINEL; ++i)
        h = fold(h, static_cast<signed char>(name[i]), hsize);
    return finish(h, hsize);
}

// There is no length limit, so the text must contain TXTSENTINEL. Blanks before it are hashed too.
void HASH_NAME(const char* text, int32_t hsize, int32_t& h) {
    uint64_t v = 0;
    for (const char* c = text; *c != TXTSENTINEL; ++c) v = fold(v, static_cast<signed char>(*c), hsize);
    h = finish(v, hsize);
}

// Different tuples can share a hash even before the modulo: (1, 0) and (0, 256) both fold to 256.
// A caller has to compare the values themselves.
void HASH_TUPLE(const int32_t* values, int32_t n, int32_t hsize, int32_t& h) {
    uint64_t v = 0;
    for (int32_t i = 0; i < n; ++i) v = fold(v, static_cast<int64_t>(values[i]), hsize);
    h = n <= 0 ? 1 : finish(v, hsize);
}

// buf needs room for w characters and gets no terminator. Entry 3 of width 8 is read from
// positions 17 to 24.
void GET_PACKED_NAME(const void* addr, int32_t i, int32_t w, char* buf, int32_t& len) {
    const int64_t base = static_cast<int64_t>(i - 1) * w;
    for (int32_t k = 1; k <= w; ++k) GET_CHAR_ELEMENT(addr, static_cast<int32_t>(base + k), buf[k - 1]);
    len = entry_length(buf, w);
}

// The whole width is written, so a shorter name leaves nothing of a longer one before it, and
// entry_length can recover the length from the blanks.
void PUT_PACKED_NAME(const void* /*unused*/, void* addr, int32_t i, const char* name, int32_t n) {
    const int64_t base = static_cast<int64_t>(i - 1) * NAMELEN;
    n = std::clamp<int32_t>(n, 0, NAMELEN);
    for (int32_t k = 1; k <= NAMELEN; ++k)
        PUT_CHAR_ELEMENT(addr, static_cast<int32_t>(base + k), k <= n ? name[k - 1] : ' ');
}

void PUT_PACKED_ENTRY(char* block, int32_t i, const char* name, int32_t n, int32_t w) {
    char* entry = block + static_cast<int64_t>(i - 1) * w;
    n = std::clamp<int32_t>(n, 0, w);
    std::memcpy(entry, name, n);
    std::memset(entry + n, ' ', w - n);
}

// Does not check for duplicates: a second equal name gets its own entry, and a plain find goes on
// returning the lower-numbered one. n must exclude trailing blanks, because they would be hashed
// here but not by NAME_TABLE_REHASH. On status 1 count is unchanged.
void NAME_TABLE_INSERT(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE& names, int32_t& count,
                       int32_t& cap, const char* name, int32_t n, BLOCK_HANDLE& hash,
                       int32_t& hsize, int32_t& status) {
    status = 0;
    if (count >= cap) {
        // The capacity is raised only once the names block really holds it.
        const int32_t new_cap = std::max<int32_t>(64, 2 * cap);
        int32_t units = new_cap * st.NAMEWRDS;
        int32_t rc = 0;
        SETBLK(BLKNAME8, units, work, st, names, rc);
        if (rc != 0) {
            status = 1;
            return;
        }
        cap = new_cap;
    }
    // Keeps the hash at most half full after the insertion: with hsize 67, count 32 passes (65 <
    // 67) and count 33 forces a rebuild. This runs before count is raised, or the new entry would
    // be placed twice.
    if (2 * count + 1 >= hsize) {
        NAME_TABLE_REHASH(work, st, hash, hsize, 0, names, count, status);
        if (status != 0) {
            status = 1;
            return;
        }
    }
    n = std::clamp<int32_t>(n, 0, NAMELEN);
    ++count;
    PUT_PACKED_NAME(nullptr, block_addr(work, st, names), count, name, n);
    if (hsize < 1 || !place(block_addr(work, st, hash), hsize, HASH_NAME_N(name, n, hsize), count))
        stop_run("TABLE FULL");
    status = 0;
}

void NAME_TABLE_REHASH(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE& hash, int32_t& hsize,
                       int32_t minsize, BLOCK_HANDLE names, int32_t count, int32_t& status) {
    status = 0;
    // A minsize no larger than the current size means doubling, with 64 as the least: hsize 67 and
    // minsize 0 request 134, while minsize 500 requests 500.
    const int32_t request = minsize > hsize ? minsize : std::max<int32_t>(64, 2 * hsize);
    int32_t new_size = 0;
    NEXT_PRIME(request, new_size);
    // The new hash is built beside the old one, so that a failure leaves the
    // table as it was.
    BLOCK_HANDLE fresh = 0;
    int32_t words = new_size;
    int32_t rc = 0;
    SETBLK(BLKINT, words, work, st, fresh, rc);
    if (rc != 0) {
        RLSBLK(st, fresh);
        status = 1;
        return;
    }
    RLSBLK(st, hash);
    hash = fresh;
    hsize = new_size;
    int32_t* slots = block_addr(work, st, hash);
    // Slots must be zero before place can see them as empty.
    std::fill(slots, slots + hsize, 0);
    const char* block = reinterpret_cast<const char*>(block_addr(work, st, names));
    // Entries go in by ascending number, which keeps the lower-numbered of two equal names first
    // in the probe order.
    for (int32_t e = 1; e <= count; ++e) {
        const char* entry = block + static_cast<int64_t>(e - 1) * NAMELEN;
        const int32_t len = entry_length(entry, NAMELEN);
        if (!place(slots, hsize, HASH_NAME_N(entry, len, hsize), e)) stop_run("HERROR");
    }
}

void NAME_TABLE_FIND(WORKWORD* work, const PRXTYPE& st, BLOCK_HANDLE names, const char* name,
                     int32_t n, BLOCK_HANDLE hash, int32_t hsize, int32_t& result) {
    // The range 1..INT32_MAX admits every stored entry number.
    find(work, st, names, name, n, hash, hsize, 1, INT32_MAX, result);
}

void NAME_TABLE_FIND_IN_RANGE(WORKWORD* work, const PRXTYPE& st, BLOCK_HANDLE names,
                              const char* name, int32_t n, BLOCK_HANDLE hash, int32_t hsize,
                              int32_t lo, int32_t hi, int32_t& result) {
    find(work, st, names, name, n, hash, hsize, lo, hi, result);
}
