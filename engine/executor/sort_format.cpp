// Permutation sorts and the checked C-style value formatting.
#include "engine/executor/sort_format.h"

#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

#include "engine/executor/operand_tags.h"
#include "engine/kernel/types.h"

namespace {

// Quicksort of row numbers with the first entry as pivot; the recursion goes
// into the left part only, the right part is handled by the loop.
template <class Compare>
void quicksort_rows(int32_t* a, int32_t n, const Compare& compare) {
    // For 3, 1, 4, 2 the pivot is 3. The scans stop at 4 and 2 and swap them, giving 3, 1, 2, 4,
    // then cross with i = 3. Swapping a[0] with a[2] gives 2, 1, 3, 4: the pivot is in place, the
    // left part has two entries and the right part one.
    while (n > 1) {
        const int32_t pivot = a[0];
        int32_t i = 0, j = n;
        for (;;) {
            if (i < n) {
                // Both scans stop at entries equal to the pivot. The downward scan needs no bound
                // of its own, because it stops at a[0] at the latest, where the pivot is compared
                // with itself.
                ++i;
                while (i < n && compare(a[i], pivot) < 0) ++i;
            }
            --j;
            while (compare(a[j], pivot) > 0) --j;
            if (i < j) {
                std::swap(a[i], a[j]);
            } else {
                break;
            }
        }
        // Everything in a[1..i-1] is at most the pivot, so a[i-1] may move to the front and the
        // pivot takes its final place.
        std::swap(a[0], a[i - 1]);
        quicksort_rows(a, i - 1, compare);
        a += i;
        n -= i;
    }
}

// Compares as unsigned, so bytes above 127 sort after ASCII. A text that is a prefix of another
// comes first, since its closing 0 is the smaller byte.
int compare_texts(const char* x, const char* y) {
    const unsigned char* p = reinterpret_cast<const unsigned char*>(x);
    const unsigned char* q = reinterpret_cast<const unsigned char*>(y);
    for (;; ++p, ++q) {
        if (*p != *q) return *p < *q ? -1 : 1;
        if (*p == 0) return 0;
    }
}

template <class Compare>
int32_t sort_rows(int32_t n, double* order, const Compare& compare) {
    // Nothing to sort counts as success, and order may then be null.
    if (n <= 0) return 1;
    std::vector<int32_t> rows;
    try {
        rows.resize(static_cast<size_t>(n) + 1, 0);
    } catch (const std::bad_alloc&) {
        return 0;
    }
    // Row numbers start at 1, as the comparers expect. Equal rows do not keep their order: three
    // equal rows come out as 3, 1, 2.
    for (int32_t i = 0; i < n; ++i) rows[i] = i + 1;
    quicksort_rows(rows.data(), n, compare);
    for (int32_t i = 0; i < n; ++i) order[i] = rows[i];
    return 1;
}

}  // namespace

int32_t SORT_INDEX_REAL(int32_t n, int32_t k, const double* keys, double* order) {
    auto compare = [k, keys](int32_t i, int32_t j) {
        // The product is taken in 64 bits, so a large k times a large row number does not overflow
        // before it is added to the pointer.
        const double* x = keys + static_cast<int64_t>(k) * (i - 1);
        const double* y = keys + static_cast<int64_t>(k) * (j - 1);
        // A pair holding a NaN is neither less nor greater, so the next column decides.
        for (int32_t c = 0; c < k; ++c) {
            if (x[c] < y[c]) return -1;
            if (x[c] > y[c]) return 1;
        }
        return 0;
    };
    return sort_rows(n, order, compare);
}

int32_t SORT_INDEX_TEXT(int32_t n, int32_t k, const char* texts, double* order) {
    if (n <= 0) return 1;
    std::vector<const char*> starts;
    try {
        starts.resize(static_cast<size_t>(n) * static_cast<size_t>(k > 0 ? k : 0));
    } catch (const std::bad_alloc&) {
        return 0;
    }
    const char* p = texts;
    // Finds each text's start once, so that comparisons need not walk the packed block. With k =
    // 2, row 3's keys are starts[4] and starts[5].
    for (const char*& s : starts) {
        s = p;
        p += std::strlen(p) + 1;
    }
    auto compare = [k, &starts](int32_t i, int32_t j) {
        for (int32_t c = 0; c < k; ++c) {
            const int r = compare_texts(starts[static_cast<size_t>(k) * (i - 1) + c],
                                        starts[static_cast<size_t>(k) * (j - 1) + c]);
            if (r != 0) return r;
        }
        return 0;
    };
    return sort_rows(n, order, compare);
}

int32_t FORMAT_REAL_C(char* buffer, const char* format, double x) {
    if (x == 0.0) x = 0.0;  // never a minus sign on zero
    return std::sprintf(buffer, format, x);
}

int32_t FORMAT_TEXT_C(char* buffer, const char* format, const char* text) {
    return std::sprintf(buffer, format, text);
}

bool FORMAT_WITH_TEMPLATE(const char* templ, int32_t templ_length, bool numeric, double number,
                          const char* text, std::string& result) {
    result.clear();
    const int32_t m = templ_length < 32 ? (templ_length < 0 ? 0 : templ_length) : 32;
    int32_t first = 0;
    while (first < m && templ[first] == ' ') ++first;
    int32_t from = 0;
    // "  %8.2f" and "8.2f" both give "%8.2f". Without a '%' the leading blanks are kept and land
    // behind the added one.
    if (first < m && templ[first] == '%') from = first + 1;
    char spec[40];
    int32_t n = 0;
    spec[n++] = '%';
    // Copying stops at a NUL or after 30 characters, so spec holds at most 31 characters and its
    // terminator.
    for (int32_t i = from; i < m && n <= 30 && templ[i] != '\0'; ++i) spec[n++] = templ[i];
    spec[n] = '\0';
    // The check must precede the formatter calls: a conversion that does not fit the argument's
    // type would make sprintf read the wrong kind of value.
    if (!is_true(CHECK_FORMAT_SPEC(spec, numeric ? LTRUE : LFALSE))) return false;
    // Widths and precisions have at most two digits: 99 characters plus the
    // longest number or a text of 799 characters fit.
    char buffer[1024];
    if (numeric) {
        FORMAT_REAL_C(buffer, spec, number);
    } else {
        char limited[800];
        // Cuts the text to 799 characters, the length on which the size of buffer rests.
        std::snprintf(limited, sizeof limited, "%s", text);
        FORMAT_TEXT_C(buffer, spec, limited);
    }
    result = buffer;
    return true;
}
