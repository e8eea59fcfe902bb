// Run clock, interrupt poll, include-file table, model text snapshot and
// small utilities.
#include "engine/kernel/clock.h"

#include <omp.h>
#include <time.h>

#include <cstring>
#include <ctime>

#include "engine/kernel/element_access.h"
#include "engine/kernel/engine_hooks.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/host.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/number_fields.h"
#include "engine/kernel/text_utils.h"

// ---- run clock ----

void CLOCK_RESET(PRXTYPE& st) { st.CLKSTART = st.CLKSTOP = st.CLKELAPSED = 0.0; }

void CLOCK_START(PRXTYPE& st) {
    st.CLKSTART = engine_hooks().now_as_scalar_time(st);
    st.CLKSTOP = st.CLKELAPSED = -1.0;
}

void CLOCK_CLEAR_STOP(PRXTYPE& st) { st.CLKSTOP = st.CLKELAPSED = -1.0; }

void CLOCK_STOP(PRXTYPE& st) {
    if (st.CLKSTOP != -1.0) return;
    st.CLKSTOP = engine_hooks().now_as_scalar_time(st);
    st.CLKELAPSED = st.CLKSTOP - st.CLKSTART;
}

double CLOCKGETRUNTIME(PRXTYPE& st) {
    if (st.CLKELAPSED != -1.0) return st.CLKELAPSED;
    return engine_hooks().now_as_scalar_time(st) - st.CLKSTART;
}

void CLOCK_HUNDREDTHS(int32_t& hundredths) {
    struct timespec now;
    ::clock_gettime(CLOCK_REALTIME, &now);
    std::time_t t = now.tv_sec;
    std::tm local;
    ::localtime_r(&t, &local);
    int32_t millis = static_cast<int32_t>(now.tv_nsec / 1000000);
    hundredths = (local.tm_hour * 3600000 + local.tm_min * 60000 + local.tm_sec * 1000 + millis) / 10;
}

void CLOCK_SECONDS(double& seconds) {
    int32_t hundredths = 0;
    CLOCK_HUNDREDTHS(hundredths);
    seconds = hundredths * 0.01;
}

void TODAY(int32_t& day) { day = engine_hooks().today_day_number(); }

int32_t CHECK_INTERRUPT(PRXTYPE& st) {
    // The status is read and written atomically: worker threads of a parallel
    // region only read it, and only the caller's thread (thread 0) asks the
    // front end, whose callbacks must not run on other threads.
    const int32_t known = __atomic_load_n(&st.INTERRUPT_STATUS, __ATOMIC_ACQUIRE);
    if (known > 0) return known;
    if (omp_in_parallel() && omp_get_thread_num() != 0) return known;
    int answer = 0;
    host().USERINTERRUPT(st.APILINK, &answer);
    if (answer > 0) {
        __atomic_store_n(&st.INTERRUPT_STATUS, answer, __ATOMIC_RELEASE);
        return answer;
    }
    if (is_true(engine_hooks().time_limit_reached(st))) {
        __atomic_store_n(&st.INTERRUPT_STATUS, 2, __ATOMIC_RELEASE);
        return 2;
    }
    return __atomic_load_n(&st.INTERRUPT_STATUS, __ATOMIC_ACQUIRE);
}

// ---- include-file table ----

void INIT_INCLUDE_TABLE(PRXTYPE& st) {
    st.INCMODE = 1;
    st.INCLAST = 0;
    st.INCQUOTE = 0;
    st.INCMAX = INCLUDE_SLOTS;
    st.INCFLAG = 0;
    for (int32_t slot = 1; slot <= INCLUDE_SLOTS; ++slot) {
        st.INCNEXT[slot] = slot + 1;
        st.INCPREV[slot] = slot - 1;
        st.INCSTREAM[slot] = 0;
        st.INCBUFH[slot] = 0;
    }
    st.INCNEXT[INCLUDE_SLOTS] = 0;
    st.INCFREE = 1;
    st.INCCUR = 0;
    // The include reader's two position words.
    st.SRCREADPOS1 = 0;
    st.SRCREADPOS2 = 0;
    st.CURLINE = 1;
    // The FILE() character source starts before the first model line.
    st.INCDATA = 0;
    st.CURMODLINE = 0;
    st.PENDLEN = 0;
    st.PENDCNT = 0;
    st.QUOTESTATE = '\0';
}

void CLOSE_INCLUDE_LEVELS(PRXTYPE& st, int32_t level) {
    st.INCFLAG = 0;
    st.INCDATA = 0;
    // A level that is not on the stack of open files closes them all: the
    // walk ends at the bottom of the stack (0) and never touches a slot 0.
    while (st.INCCUR != level && st.INCCUR > 0) {
        int32_t s = st.INCCUR;
        RLSBLK(st, st.INCBUFH[s]);
        // An output file (of @TEXT) that could not be written in full keeps
        // its earlier contents.
        if (FILE_CLOSE(st.INCSTREAM[s]) != 0) ERRMSH(nullptr, st, ERR_FILE_WRITE_FAILED);
        st.INCSTREAM[s] = 0;
        st.INCCUR = st.INCNEXT[s];
        int32_t old_free = st.INCFREE;
        st.INCNEXT[s] = old_free;
        st.INCPREV[s] = 0;
        if (old_free > 0) st.INCPREV[old_free] = s;
        st.INCFREE = s;
        if (st.INCCUR > 0) st.INCPREV[st.INCCUR] = 0;
    }
    st.INCLAST = st.INCCUR;
}

// ---- model text snapshot ----

namespace {

// Characters of the model text (entry MODLINES + 1 of the line index, less 1),
// or -1 when there is no line index.
int32_t model_text_length(WORKWORD* work, const PRXTYPE& st) {
    if (st.MODLINEH <= 0) return -1;
    int32_t end = 0;
    GET_INT_ELEMENT(block_addr(work, st, st.MODLINEH), st.MODLINES + 1, end);
    return end - 1;
}

}  // namespace

void COPY_STRING_BLOCK(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE& handle, int32_t& length) {
    length = model_text_length(work, st);
    if (length >= 1) {
        int32_t count = length;
        int32_t status = 0;
        SETBLK(BLKCHAR, count, work, st, handle, status);
        if (status == 0) {
            const void* from = block_addr(work, st, st.MODTEXTH);
            void* to = block_addr(work, st, handle);
            for (int32_t i = 1; i <= length; ++i) {
                char c;
                GET_CHAR_ELEMENT(from, i, c);
                PUT_CHAR_ELEMENT(to, i, c);
            }
            return;
        }
    }
    length = 0;
    RLSBLK(st, handle);
}

int32_t COMPARE_BLOCK_TEXTS(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE handle, int32_t length) {
    if (handle == 0 || length <= 0) return LFALSE;
    if (model_text_length(work, st) != length) return LFALSE;
    const void* text = block_addr(work, st, st.MODTEXTH);
    const void* copy = block_addr(work, st, handle);
    for (int32_t i = 1; i <= length; ++i) {
        char a, b;
        GET_CHAR_ELEMENT(text, i, a);
        GET_CHAR_ELEMENT(copy, i, b);
        if (a != b) return LFALSE;
    }
    return LTRUE;
}

// ---- other routines ----

void FREELIBRARY(PRXTYPE& st) {
    FREE_USER_DLL(st.USERLIB);
    // The function lived in the library just released: @USER must not call it.
    st.USERFUNC = 0;
}

void NEXT_NONBLANK(const char* text, int32_t length, int32_t& position, int32_t end, char& ch) {
    ch = ' ';
    for (int32_t p = position + 1; p <= end; ++p) {
        if (text[p - 1] != ' ') {
            ch = text[p - 1];
            position = p;
            return;
        }
    }
    position = end + 1;
}

int32_t APPEND_TEXT(char* buffer, int32_t length, const char* text, int32_t text_length) {
    int32_t a = TEXT_LENGTH(buffer);
    int32_t b = TEXT_LENGTH(text);
    std::memmove(buffer + a, text, static_cast<std::size_t>(b));
    buffer[a + b] = TXTSENTINEL;
    return a + b;
}

void NUMBERED_NAME(PRXTYPE& st, const char* prefix, int32_t width, int32_t number, char* result) {
    int32_t p = TEXT_LENGTH(prefix);
    std::memmove(result, prefix, static_cast<std::size_t>(p));
    char field[24];
    int32_t n = 0;
    REAL_TO_FIELD24(st, static_cast<double>(number), field, n);
    int32_t zeros = width - p - n;
    int32_t out = p;
    for (int32_t i = 0; i < zeros; ++i) result[out++] = '0';
    std::memcpy(result + out, field + 24 - n, static_cast<std::size_t>(n));
    out += n;
    result[out] = TXTSENTINEL;
}

void GET_INLINE_REAL(PRXTYPE& st, const int32_t* words, double& value) {
    // Word 1 holds the low half, as the I-list is stored.
    std::memcpy(&value, words, sizeof value);
}

void PUT_INLINE_REAL(PRXTYPE& st, double value, int32_t* words) { std::memcpy(words, &value, sizeof value); }

namespace {

// Sifts index(i) down within 1..n of a max-heap ordered by key.
void sift_down(int32_t i, int32_t n, int32_t* index, const double* key) {
    int32_t c = index[i - 1];
    int32_t f = i;
    while (2 * f <= n) {
        int32_t child = 2 * f;
        if (child + 1 <= n && key[index[child] - 1] > key[index[child - 1] - 1]) ++child;
        if (key[c - 1] >= key[index[child - 1] - 1]) break;
        index[f - 1] = index[child - 1];
        f = child;
    }
    index[f - 1] = c;
}

}  // namespace

void HEAP_BUILD(int32_t n, int32_t* index, const double* key) {
    for (int32_t i = n / 2; i >= 1; --i) sift_down(i, n, index, key);
}

void HEAP_POP(int32_t n, int32_t* index, const double* key) {
    if (n < 2) return;
    int32_t c = index[n - 1];
    index[n - 1] = index[0];
    index[0] = c;
    sift_down(1, n - 1, index, key);
}
