// Declaration lists of the generated model.
#include "engine/executor/declaration_lists.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/compiler/var_bounds.h"
#include "engine/kernel/block_elements.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/model_arrays.h"
#include "engine/kernel/name_lookup.h"
#include "engine/kernel/name_tables.h"
#include "engine/kernel/text_utils.h"

namespace {


// Pairs a handle with its element kind, so that integer and real blocks of one list can grow in
// the same call.
struct Block {
    BLOCK_HANDLE* handle;
    int32_t kind;
};

// Makes room for entry count + 1 of parallel blocks: when full they grow to
// max(2 x capacity, minimum). False when a block cannot be had.
bool make_room(WORKWORD* work, PRXTYPE& st, int32_t count, int32_t& capacity, int32_t minimum,
               std::initializer_list<Block> blocks) {
    if (count < capacity) return true;
    // An empty list starts at the minimum, for example 128, and then doubles to 256, 512 and so
    // on.
    int32_t wanted = std::max(2 * capacity, minimum);
    for (const Block& b : blocks) {
        int32_t n = wanted, s = 0;
        SETBLK(b.kind, n, work, st, *b.handle, s);
        if (s != 0) return false;
    }
    // Raised only after all blocks have grown. After a failure the old capacity stands, so the
    // next call tries again and no entry is written past a block that stayed small.
    capacity = wanted;
    return true;
}

// Per-set arrays of a name table follow the table's capacity.
bool follow_capacity(WORKWORD* work, PRXTYPE& st, int32_t capacity, BLOCK_HANDLE& a, BLOCK_HANDLE& b) {
    for (BLOCK_HANDLE* h : {&a, &b}) {
        // Asks for at least one element even when the capacity is zero.
        int32_t n = std::max(capacity, 1), s = 0;
        SETBLK(BLKINT, n, work, st, *h, s);
        if (s != 0) return false;
    }
    return true;
}

// The label padded to a name buffer for FIND_MODEL_NAME.
void padded(const char* label, int32_t n, char* name) {
    // The name is filled with blanks and has no terminator; a label longer than NAMELEN is cut.
    std::memset(name, ' ', NAMELEN);
    std::memcpy(name, label, static_cast<size_t>(std::clamp(n, 0, NAMELEN)));
}

}  // namespace

// Builds the label in upper case, with each run of blanks between words turned into one comma and
// blanks around a comma dropped: " my  set , a " becomes "MY,SET,A". The result has n characters
// and no terminator.
int32_t SOS_LABEL(const char* text, int32_t length, char* label, int32_t& n) {
    n = 0;
    char previous = ',';  // no comma before the first character
    bool pending_comma = false;
    for (int32_t i = 0; i < length && text[i] != '\0'; ++i) {
        const char c = text[i];
        if (c == ' ') {
            // The comma is only noted here and written when another character follows, so trailing
            // blanks leave nothing behind.
            if (previous != ',' && n > 0) pending_comma = true;
            continue;
        }
        auto put = [&](char ch) {
            if (n >= NAMELEN) return false;
            label[n++] = ch;
            return true;
        };
        // A comma in the text itself replaces the noted one, so "a ,b" gives "A,B" with a single
        // comma.
        if (pending_comma && c != ',') {
            if (!put(',')) return DECL_LABEL_TOO_LONG;
        }
        pending_comma = false;
        char upper = c;
        UPPER_CHAR(upper, c);
        if (!put(upper)) return DECL_LABEL_TOO_LONG;
        previous = upper;
    }
    return 0;
}

int32_t DECLARE_BOUNDS(WORKWORD* work, PRXTYPE& st, int32_t v, double lower, double upper) {
    // The functions that add or change declarations share one named critical section, so parallel
    // callers cannot interleave their changes to the counts and blocks. RELEASE_DECLARATION_LISTS
    // does not enter it.
    int32_t status = 0;
#pragma omp critical(praxo_declarations)
    APPLY_VAR_BOUNDS(work, st, v, lower, upper, status);
    if (status == BOUNDS_BEYOND_INFINITY) return DECL_BOUND_TOO_LARGE;
    if (status == BOUNDS_EMPTY) return DECL_CONFLICTING_BOUNDS;
    return 0;
}

void DECLARE_INTEGER(WORKWORD* work, PRXTYPE& st, int32_t v) {
#pragma omp critical(praxo_declarations)
    put_int(work, st, st.VARTYPH, v, 1);
}

int32_t FIND_OR_ADD_SOS_SET(WORKWORD* work, PRXTYPE& st, const char* label, int32_t n,
                            int32_t type, int32_t& set) {
    // The outcome is collected in status and returned after the block, because a return may not
    // jump out of an OpenMP critical section.
    int32_t status = 0;
#pragma omp critical(praxo_declarations)
    {
        char name[NAMELEN];
        padded(label, n, name);
        int32_t kind = 0, index = 0;
        // Lookup and insertion sit in the same critical section; otherwise two threads could both
        // miss a label and both add it.
        FIND_MODEL_NAME(work, st, name, kind, index);
        if (kind == NAME_NOT_FOUND) {
            const int32_t old_capacity = st.MAXSOSSETS;
            int32_t s = 0;
            NAME_TABLE_INSERT(work, st, st.SOSNAMEH, st.NSOSSETS, st.MAXSOSSETS, label, n, st.SOSHASHH,
                              st.SOSHASHSZ, s);
            // The type and cardinality arrays are indexed by set number, so they must grow
            // whenever the name table did, and be created for the first set. If the insertion
            // failed, they are not touched.
            if (s != 0 || ((st.MAXSOSSETS != old_capacity || st.SOSTYPEH == 0) &&
                           !follow_capacity(work, st, st.MAXSOSSETS, st.SOSTYPEH, st.SOSCARDH))) {
                status = DECL_NO_MEMORY;
            } else {
                set = st.NSOSSETS;
                put_int(work, st, st.SOSTYPEH, set, type);
                // -1 means that no cardinality has been given yet; SET_SOS_CARDINALITY relies on
                // it.
                put_int(work, st, st.SOSCARDH, set, -1);
            }
        } else if (kind == NAME_SOS_SET) {
            set = index;
            // An existing label may be used again only with the same type; set already holds its
            // number when the mismatch is reported.
            if (get_int(work, st, st.SOSTYPEH, set) != type) status = DECL_LABEL_OTHER_TYPE;
        } else {
            status = DECL_LABEL_IN_USE;
        }
    }
    return status;
}

int32_t ADD_SOS_MEMBER(WORKWORD* work, PRXTYPE& st, int32_t v, int32_t set) {
    int32_t status = 0;
#pragma omp critical(praxo_declarations)
    {
        if (!make_room(work, st, st.NSOSMEMB, st.MAXSOSMEMB, 128,
                       {{&st.SOSMVARH, BLKINT}, {&st.SOSMSETH, BLKINT}})) {
            status = DECL_NO_MEMORY;
        } else {
            // Entries are numbered from 1, so the count goes up first and then serves as the index
            // of the new member.
            ++st.NSOSMEMB;
            put_int(work, st, st.SOSMVARH, st.NSOSMEMB, v);
            put_int(work, st, st.SOSMSETH, st.NSOSMEMB, set);
        }
    }
    return status;
}

int32_t SET_SOS_CARDINALITY(WORKWORD* work, PRXTYPE& st, int32_t set, double value) {
    const double whole = std::trunc(value);
    // Allows a tiny excess over a whole number: 3.0000004 is taken as 3, while 2.5 is refused. The
    // negated comparison refuses NaN too, and the limit to INTBIG keeps the later conversion in
    // range.
    if (!(std::fabs(value - whole) <= 1e-6) || whole < 0 || whole > INTBIG) return DECL_IMPROPER_USE;
    int32_t status = 0;
#pragma omp critical(praxo_declarations)
    {
        // A cardinality can be set once per set; a second attempt is refused even with the same
        // value.
        if (get_int(work, st, st.SOSCARDH, set) != -1) {
            status = DECL_IMPROPER_USE;
        } else {
            put_int(work, st, st.SOSCARDH, set, static_cast<int32_t>(whole));
        }
    }
    return status;
}

int32_t FIND_OR_ADD_ALLDIFF_SET(WORKWORD* work, PRXTYPE& st, const char* label, int32_t n,
                                int32_t& set) {
    int32_t status = 0;
#pragma omp critical(praxo_declarations)
    {
        char name[NAMELEN];
        padded(label, n, name);
        int32_t kind = 0, index = 0;
        FIND_MODEL_NAME(work, st, name, kind, index);
        // The table holds the name up to its first blank, as it is looked up.
        int32_t used = 0;
        while (used < std::min(n, NAMELEN) && label[used] != ' ') ++used;
        if (kind == NAME_NOT_FOUND) {
            const int32_t old_capacity = st.MAXALLDIFF;
            int32_t s = 0;
            NAME_TABLE_INSERT(work, st, st.ADNAMEH, st.NALLDIFF, st.MAXALLDIFF, label, used, st.ADHASHH,
                              st.ADHASHSZ, s);
            // Same rule as for the SOS sets: the two range arrays follow the capacity of the name
            // table.
            if (s != 0 || ((st.MAXALLDIFF != old_capacity || st.ADLOH == 0) &&
                           !follow_capacity(work, st, st.MAXALLDIFF, st.ADLOH, st.ADHIH))) {
                status = DECL_NO_MEMORY;
            } else {
                set = st.NALLDIFF;
                // A new set starts with its lowest value above its highest, which marks the range
                // as not given until SET_ALLDIFF_RANGE overwrites both.
                put_int(work, st, st.ADLOH, set, INTBIG);
                put_int(work, st, st.ADHIH, set, -INTBIG);
            }
        } else if (kind == NAME_ALLDIFF_SET) {
            set = index;
        } else {
            status = DECL_LABEL_IN_USE;
        }
    }
    return status;
}

int32_t ADD_ALLDIFF_MEMBER(WORKWORD* work, PRXTYPE& st, int32_t v, int32_t set) {
    int32_t status = 0;
#pragma omp critical(praxo_declarations)
    {
        if (!make_room(work, st, st.NADMEMB, st.MAXADMEMB, 128,
                       {{&st.ADMVARH, BLKINT}, {&st.ADMFIXH, BLKINT}, {&st.ADMSETH, BLKINT}})) {
            status = DECL_NO_MEMORY;
        } else {
            const int32_t k = ++st.NADMEMB;
            put_int(work, st, st.ADMVARH, k, v);
            put_int(work, st, st.ADMSETH, k, set);
            // Membership makes the variable an integer one, with the same mark that
            // DECLARE_INTEGER writes.
            put_int(work, st, st.VARTYPH, v, 1);
            int32_t fixed = 0;
            // A variable that is already fixed loses that state and gets its current value as both
            // bounds: one fixed at 4 ends up with bounds 4..4 and a 1 in ADMFIXH.
            if (get_int(work, st, st.VARSTATH, v) >= VAR_FIXED) {
                put_int(work, st, st.VARSTATH, v, VAR_BOUNDS_CHANGED);
                const double x = get_real(work, st, st.VARVALH, v);
                int32_t s = 0;
                APPLY_VAR_BOUNDS(work, st, v, x, x, s);
                if (s == BOUNDS_BEYOND_INFINITY) status = DECL_BOUND_TOO_LARGE;
                if (s == BOUNDS_EMPTY) status = DECL_CONFLICTING_BOUNDS;
                fixed = 1;
            }
            // Written even if applying the bounds failed, so the entry counted above has all three
            // of its fields filled.
            put_int(work, st, st.ADMFIXH, k, fixed);
        }
    }
    return status;
}

void SET_ALLDIFF_RANGE(WORKWORD* work, PRXTYPE& st, int32_t set, double lowest, double highest) {
    // Cuts the fraction toward zero and limits the size before converting: -2.7 becomes -2, and a
    // value beyond INTBIG becomes INTBIG.
    auto whole = [](double x) {
        return static_cast<int32_t>(std::clamp(std::trunc(x), -double(INTBIG), double(INTBIG)));
    };
#pragma omp critical(praxo_declarations)
    {
        put_int(work, st, st.ADLOH, set, whole(lowest));
        put_int(work, st, st.ADHIH, set, whole(highest));
    }
}

int32_t ADD_PRIORITY(WORKWORD* work, PRXTYPE& st, int32_t v, double priority) {
    int32_t status = 0;
#pragma omp critical(praxo_declarations)
    {
        if (st.NPRIOR >= st.MAXPRIOR) {
            // Capacities run 0, 32, 96, 224; the 32 gets growth going from an empty list.
            const int32_t wanted = 2 * st.MAXPRIOR + 32;
            for (BLOCK_HANDLE* h : {&st.PRIORVARH, &st.PRIORVALH}) {
                int32_t n = wanted, s = 0;
                SETBLK(BLKINT, n, work, st, *h, s);
                if (s != 0) status = DECL_NO_MEMORY;
            }
            // Stays at the old value if either block could not grow, and the entry below is then
            // not added.
            if (status == 0) st.MAXPRIOR = wanted;
        }
        if (status == 0) {
            double p = std::min(static_cast<double>(INTBIG), priority);
            // A negative priority such as -5 is stored as 0, and NEGPRIOR remembers that one
            // occurred. Fractions are cut, so 7.9 is stored as 7.
            if (p < 0 || std::isnan(p)) {
                st.NEGPRIOR = -1;
                p = 0;
            }
            // No search for an earlier entry is made: a variable given two priorities appears
            // twice, in the order of the calls.
            ++st.NPRIOR;
            put_int(work, st, st.PRIORVARH, st.NPRIOR, v);
            put_int(work, st, st.PRIORVALH, st.NPRIOR, static_cast<int32_t>(p));
        }
    }
    return status;
}

int32_t ADD_SEMICONTINUOUS(WORKWORD* work, PRXTYPE& st, int32_t v, double lower, double upper) {
    int32_t status = 0;
#pragma omp critical(praxo_declarations)
    {
        if (!make_room(work, st, st.NSEMIC, st.MAXSEMIC, 256,
                       {{&st.SEMICVARH, BLKINT}, {&st.SEMICLBH, BLKREAL8}, {&st.SEMICUBH, BLKREAL8}})) {
            status = DECL_NO_MEMORY;
        } else {
            // The bounds are kept in this list only; the variable's own bounds and type are not
            // changed here.
            const int32_t k = ++st.NSEMIC;
            put_int(work, st, st.SEMICVARH, k, v);
            put_real(work, st, st.SEMICLBH, k, lower);
            put_real(work, st, st.SEMICUBH, k, upper);
        }
    }
    return status;
}

// Frees the member, range, type and priority blocks, but leaves the name tables of the SOS and
// ALLDIFF sets and their counts alone.
void RELEASE_DECLARATION_LISTS(PRXTYPE& st) {
    for (BLOCK_HANDLE* h : {&st.SEMICVARH, &st.SEMICLBH, &st.SEMICUBH, &st.SOSTYPEH, &st.SOSCARDH,
                            &st.SOSMVARH, &st.SOSMSETH, &st.ADLOH, &st.ADHIH, &st.ADMVARH,
                            &st.ADMFIXH, &st.ADMSETH, &st.PRIORVARH, &st.PRIORVALH})
        RLSBLK(st, *h);
    // Capacities must drop to zero along with the counts; otherwise make_room would see room in
    // blocks that are gone.
    st.NSEMIC = st.MAXSEMIC = 0;
    st.NSOSMEMB = st.MAXSOSMEMB = 0;
    st.NADMEMB = st.MAXADMEMB = 0;
    st.NPRIOR = st.MAXPRIOR = 0;
    st.NEGPRIOR = 0;
}
