// The model's parallel arrays and their release.
//
// Variable layout: entries 1..NSCLVARS hold the scalar variables; the top
// NVECVARS entries up to MAXVARS hold the attribute variables, set by set
// (SETVARH(s) is the first of set s); the entries between are free.
#include "engine/kernel/model_arrays.h"

#include <algorithm>
#include <vector>

#include "engine/kernel/block_elements.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/engine_hooks.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/model_outline.h"
#include "engine/kernel/model_text.h"
#include "engine/kernel/set_storage.h"

namespace {

// Sizes, grows, repacks and releases the arrays indexed by variable, row and set number, which are
// blocks behind handles in PRXTYPE. Raising MAXVARS means moving the attribute variables to the
// new top and renumbering whatever refers to them. GROW_VAR_ARRAYS does this in place, or hands
// over to PACK_VAR_ARRAYS when NLATEMEMB reports members whose variables lie outside their set's
// run. Capacity fields such as MAXVARS and MAXSETS are raised only after the blocks were resized.
// RLSGENERATED drops the generated state; RLSCOMPANDGEN calls it first, then empties the compiled
// model.
constexpr int32_t kMinGrowth = 256;
constexpr int32_t kSetTableGrowth = 32;
constexpr int32_t kInitialIlistWords = 1000;

// Points at the handle field inside PRXTYPE, so an allocation made through it lands in the model
// directly. The kind serves both SETBLK and the element size lookup in BLKTYPESIZE, so it must
// match how the array is read.
struct ArrayRef {
    int32_t* handle;
    int32_t kind;
};


// Zero stages already counts as stochastic; only a negative NSTAGES marks an ordinary model.
bool stochastic(const PRXTYPE& st) { return st.NSTAGES >= 0; }

// The per-variable arrays in allocation order; the stochastic three when
// asked for.
std::vector<ArrayRef> var_arrays(PRXTYPE& st, bool with_stochastic) {
    std::vector<ArrayRef> a = {
        {&st.VARSETH, BLKINT},   {&st.VARSTATH, BLKINT}, {&st.VARTYPH, BLKINT},
        {&st.VARVALH, BLKREAL8}, {&st.VARDJH, BLKREAL8}, {&st.VARLBH, BLKREAL8},
        {&st.VARUBH, BLKREAL8},
    };
    // These three handles may be 0 in an ordinary model, so loops over the full list have to skip
    // empty handles.
    if (with_stochastic) {
        a.push_back({&st.VARSTAGEH, BLKINT});
        a.push_back({&st.VARRVH, BLKINT});
        a.push_back({&st.VARSP1H, BLKINT});
    }
    return a;
}

// Sizes each array to n elements in order; stops at the first failure.
void size_arrays(WORKWORD* work, PRXTYPE& st, const std::vector<ArrayRef>& arrays, int32_t n,
                 int32_t& status) {
    status = 0;
    // SETBLK may lower the count it is given, so each array gets its own copy of n. A smaller
    // block counts as failure too. Arrays resized before the failure keep their new size; undoing
    // that is left to the caller.
    for (const ArrayRef& a : arrays) {
        int32_t count = n;
        int32_t s = 0;
        SETBLK(a.kind, count, work, st, *a.handle, s);
        if (s != 0) {
            status = s;
            return;
        }
    }
}

void release(PRXTYPE& st, int32_t& handle) { RLSBLK(st, handle); }

// A new variable is nonnegative, or free (the marker 0, -PINF) when NONNEG is 0.
double default_upper_bound(const PRXTYPE& st) { return st.NONNEG == 1 ? st.PINF : -st.PINF; }

// Entries first..last of every per-variable array get the values of new variables.
void init_new_variables(WORKWORD* work, PRXTYPE& st, int32_t first, int32_t last) {
    const int32_t n = last - first + 1;
    // Callers pass ranges that can be empty, for example when no free entries remain between
    // scalars and attributes.
    if (n <= 0) return;
    fill_ints(work, st, st.VARSETH, first, n, INTBIG);
    fill_ints(work, st, st.VARSTATH, first, n, VAR_OPEN);
    fill_ints(work, st, st.VARTYPH, first, n, 0);
    fill_reals(work, st, st.VARVALH, first, n, st.STARTP);
    fill_reals(work, st, st.VARDJH, first, n, 0.0);
    INIT_VAR_BOUNDS(work, st, first, n);
    // The stochastic arrays are tested by handle, not by NSTAGES, so the fill follows what was
    // really allocated.
    if (st.VARSTAGEH > 0) fill_ints(work, st, st.VARSTAGEH, first, n, INTBIG);
    if (st.VARRVH > 0) fill_ints(work, st, st.VARRVH, first, n, 0);
    if (st.VARSP1H > 0) fill_ints(work, st, st.VARSP1H, first, n, 0);
}

// Adds d to every entry of a run-time input list that names an attribute variable.
void shift_runtime_list(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE list, int32_t count, int32_t d) {
    if (list <= 0) return;
    for (int32_t k = 1; k <= count; ++k) {
        const int32_t v = get_int(work, st, list, k);
        // Scalar variables keep their numbers when the arrays grow. With NSCLVARS 10 and d 256,
        // entry 201 becomes 457 while entry 7 stays.
        if (v > st.NSCLVARS) put_int(work, st, list, k, v + d);
    }
}

// Renumbers the attribute-variable entries of a run-time input list after a repack.
void remap_runtime_list(WORKWORD* work, PRXTYPE& st, BLOCK_HANDLE list, int32_t count,
                        const std::vector<int32_t>& moved_to) {
    if (list <= 0) return;
    for (int32_t k = 1; k <= count; ++k) {
        const int32_t v = get_int(work, st, list, k);
        // An entry of 0 in moved_to means the old variable was not copied, and the list entry is
        // then left as it is.
        if (v > st.NSCLVARS && v < static_cast<int32_t>(moved_to.size()) && moved_to[v] > 0) {
            put_int(work, st, list, k, moved_to[v]);
        }
    }
}

// RLSBLK zeroes the handles and ignores a handle of 0, so releasing the same table twice changes
// nothing. RLSCOMPANDGEN relies on this for the tables that RLSGENERATED has already emptied.
void release_name_table(PRXTYPE& st, int32_t& names, int32_t& count, int32_t& cap, int32_t& hash,
                        int32_t& hsize) {
    release(st, names);
    release(st, hash);
    count = cap = hsize = 0;
}

// Both GROW_ATTR_TABLES and RLSCOMPANDGEN walk this list, so a per-set integer table added here is
// grown and freed with the others.
std::vector<int32_t*> per_set_int_tables(PRXTYPE& st) {
    return {&st.SETIXBEGH, &st.SETATTRH, &st.SETELEMH,  &st.SETI4H,     &st.SETVARH,
            &st.SETCARDH,  &st.SETDEPBEGH, &st.SETI5H,  &st.SETCONDBEGH, &st.SETTUPH,
            &st.SETBKTH,   &st.SETBKTSZH, &st.SETCAPH,  &st.SETLATEH,   &st.SETLATEVARH,
            &st.SETLATECAPH};
}

}  // namespace

void SET_VAR_ARRAYS(WORKWORD* work, PRXTYPE& st, int32_t n, int32_t& status) {
    // A release frees the stochastic arrays too, whatever the model.
    size_arrays(work, st, var_arrays(st, stochastic(st) || n <= 0), n, status);
}

void INIT_VAR_BOUNDS(WORKWORD* work, PRXTYPE& st, int32_t first, int32_t count) {
    fill_reals(work, st, st.VARLBH, first, count, 0.0);
    fill_reals(work, st, st.VARUBH, first, count, default_upper_bound(st));
}

// Compares exactly, against the default under the present NONNEG setting. A variable created while
// NONNEG had another value therefore does not count as having default bounds.
bool HAS_DEFAULT_VAR_BOUNDS(WORKWORD* work, PRXTYPE& st, int32_t v) {
    return get_real(work, st, st.VARLBH, v) == 0.0 && get_real(work, st, st.VARUBH, v) == default_upper_bound(st);
}

// n is the number of entries to add, not the new total. Attribute variables get new numbers and
// blocks may move, so callers must read variable numbers and addresses again afterwards. Only
// SETVARH and the two run-time input lists are renumbered here; any other place that keeps such
// numbers across a call needs the same treatment.
void GROW_VAR_ARRAYS(WORKWORD* work, PRXTYPE& st, int32_t n, int32_t& status) {
    status = 0;
    // With late members a set's variables are not one run, so a plain shift of the top entries
    // would not be enough. Packing makes room and gathers them in one pass.
    if (st.NLATEMEMB >= 1) {
        int32_t s = 0;
        PACK_VAR_ARRAYS(work, st, n, s);
        if (s != 0) status = 2;
        return;
    }
    const int32_t old = st.MAXVARS;
    // Summed in 64 bits so that the test against INTBIG sees the true value instead of a wrapped
    // one.
    const int64_t grown = int64_t(old) + std::max(n, kMinGrowth);
    if (grown > INTBIG) {
        status = 2;
        return;
    }
    const int32_t top = static_cast<int32_t>(grown);
    int32_t s = 0;
    SET_VAR_ARRAYS(work, st, top, s);
    if (s != 0) {
        status = 2;
        return;
    }
    st.MAXVARS = top;
    init_new_variables(work, st, old + 1, top);
    if (old < 1) return;

    // Move the attribute variables to the new top with all their data; the
    // entries they leave become free entries.
    const int32_t nvec = std::min(st.NVECVARS, old);
    const int32_t d = top - old;
    if (nvec > 0) {
        // The resize kept the contents at their old positions, so the top run still has to move.
        // With old 300, 100 attribute variables and top 556, entries 201..300 go to 457..556.
        for (const ArrayRef& a : var_arrays(st, true)) {
            if (*a.handle <= 0) continue;
            copy_elements(work, st, *a.handle, old - nvec + 1, *a.handle, top - nvec + 1, nvec,
                          BLKTYPESIZE[a.kind]);
        }
        // Source and target runs can overlap, and only the part not covered by the moved run may
        // be reset. With old 1000, 600 attribute variables and top 1256, the run moves from
        // 401..1000 to 657..1256, so 401..656 is cleared.
        init_new_variables(work, st, old - nvec + 1, std::min(old, top - nvec));
    }
    if (st.SETVARH > 0) {
        for (int32_t s2 = 1; s2 <= st.NSETS; ++s2) {
            const int32_t v = get_int(work, st, st.SETVARH, s2);
            // A start of 0 means the set has no regular run of variables and must stay 0.
            if (v > 0) put_int(work, st, st.SETVARH, s2, v + d);
        }
    }
    shift_runtime_list(work, st, st.RTASKH, st.NRTASK, d);
    shift_runtime_list(work, st, st.RTINITH, st.NRTINIT, d);
}

// Returns an increment for GROW_VAR_ARRAYS, chosen as the largest of three targets so that
// repeated growth stays rare. With MAXVARS 1000 and need 1200 the targets are 1350, 1500 and 1256,
// so the result is 500. The cap at INTBIG can leave the new top below the need.
int32_t VAR_ARRAY_GROWTH(const PRXTYPE& st, int64_t need) {
    const int64_t top = std::max<int64_t>({need + need / 8, int64_t(st.MAXVARS) + st.MAXVARS / 2,
                                           int64_t(st.MAXVARS) + kMinGrowth});
    return static_cast<int32_t>(std::min<int64_t>(top, INTBIG) - st.MAXVARS);
}

// Builds new arrays in which each set's variables form one run again, regular members first and
// late members after them in order. It needs room for old and new arrays at once. Without late
// members it returns status 0 and adds nothing, even when n is positive.
void PACK_VAR_ARRAYS(WORKWORD* work, PRXTYPE& st, int32_t n, int32_t& status) {
    status = 0;
    if (st.NLATEMEMB < 1) return;
    const int64_t grown = int64_t(st.MAXVARS) + std::max(n, 0);
    if (grown > INTBIG) {
        status = 1;
        return;
    }
    const int32_t old_top = st.MAXVARS;
    const int32_t top = static_cast<int32_t>(grown);

    // Allocate the new arrays first; the old ones are kept until the copy is done.
    std::vector<ArrayRef> arrays = var_arrays(st, stochastic(st));
    std::vector<int32_t> kept;
    for (const ArrayRef& a : arrays) {
        // Zeroing the handle makes SETBLK allocate a new block instead of resizing the old one,
        // whose handle now lives only in kept.
        kept.push_back(*a.handle);
        *a.handle = 0;
    }
    int32_t s = 0;
    size_arrays(work, st, arrays, top, s);
    if (s != 0) {
        // Nothing changes: give back what was allocated and keep the old arrays.
        for (size_t k = 0; k < arrays.size(); ++k) {
            // An array that was never reached has handle 0, which the release ignores.
            release(st, *arrays[k].handle);
            *arrays[k].handle = kept[k];
        }
        status = 1;
        return;
    }
    st.NLATEMEMB = 0;
    st.MAXVARS = top;

    // Maps old variable numbers to new ones, indexed from 1; copy_all fills it as a side effect,
    // so the run-time lists can be renumbered at the end.
    std::vector<int32_t> moved_to(static_cast<size_t>(old_top) + 1, 0);
    auto copy_all = [&](int32_t from, int32_t to, int32_t count) {
        for (size_t k = 0; k < arrays.size(); ++k) {
            if (kept[k] <= 0) continue;
            copy_elements(work, st, kept[k], from, *arrays[k].handle, to, count,
                          BLKTYPESIZE[arrays[k].kind]);
        }
        for (int32_t j = 0; j < count; ++j) {
            if (from + j >= 1 && from + j <= old_top) moved_to[from + j] = to + j;
        }
    };

    // Filling runs downwards from the top, last set first, so pos is always the lowest entry in
    // use. For a set with 2 attributes, 5 members, 2 of them late, and top 100, the late members
    // take 99..100 and 97..98, the regular six entries take 91..96, and SETVARH becomes 91.
    int32_t pos = top + 1;
    for (int32_t set = st.NSETS; set >= 1; --set) {
        // A set's attribute count is the distance to the next set's start, so SETATTRH must have a
        // valid entry at NSETS + 1.
        const int32_t attrs = get_int(work, st, st.SETATTRH, set + 1) - get_int(work, st, st.SETATTRH, set);
        const int32_t card = get_int(work, st, st.SETCARDH, set);
        const int32_t late = (st.SETLATEH > 0) ? get_int(work, st, st.SETLATEH, set) : 0;
        if (st.SETLATEH > 0) put_int(work, st, st.SETLATEH, set, 0);
        if (late > 0) {
            // The table entry is itself a block handle. It is copied out and cleared in the table
            // first, because the release zeroes only the local copy.
            BLOCK_HANDLE firsts = get_int(work, st, st.SETLATEVARH, set);
            put_int(work, st, st.SETLATEVARH, set, 0);
            put_int(work, st, st.SETLATECAPH, set, 0);
            for (int32_t k = late; k >= 1; --k) {
                pos -= attrs;
                copy_all(get_int(work, st, firsts, k), pos, attrs);
            }
            release(st, firsts);
        }
        const int32_t start = get_int(work, st, st.SETVARH, set);
        if (start > 0) {
            const int32_t regular = attrs * (card - late);
            pos -= regular;
            copy_all(start, pos, regular);
            put_int(work, st, st.SETVARH, set, pos);
        } else {
            // Without a regular run the set starts at its first late member, or has no variables
            // at all.
            put_int(work, st, st.SETVARH, set, late > 0 ? pos : 0);
        }
    }
    copy_all(1, 1, st.NSCLVARS);
    // New blocks hold no defined values in the gap, so it is initialised here. Taking the lower
    // limit keeps the fill below the packed entries.
    init_new_variables(work, st, st.NSCLVARS + 1, std::min(pos - 1, top - st.NVECVARS));
    for (int32_t& h : kept) release(st, h);

    remap_runtime_list(work, st, st.RTASKH, st.NRTASK, moved_to);
    remap_runtime_list(work, st, st.RTINITH, st.NRTINIT, moved_to);
}

void SET_ROW_ARRAYS(WORKWORD* work, PRXTYPE& st, int32_t n, int32_t& status) {
    status = 0;
    // One entry more than the row count, so n = 0 releases the other arrays but leaves this block
    // with one element.
    int32_t count = n + 1;
    SETBLK(BLKINT, count, work, st, st.ROWBEGH, status);
    if (status != 0) return;
    std::vector<ArrayRef> arrays = {
        {&st.ROWI1H, BLKINT}, {&st.ROWTYPH, BLKINT}, {&st.ROWI2H, BLKINT}, {&st.ROWI3H, BLKINT},
        {&st.ROWNAMEH, BLKINT}, {&st.ROWVARBEGH, BLKINT}, {&st.ROWNVARH, BLKINT},
    };
    if (stochastic(st)) {
        arrays.push_back({&st.ROWSTAGEH, BLKINT});
        arrays.push_back({&st.ROWSP1H, BLKINT});
        arrays.push_back({&st.ROWSP2H, BLKINT});
    }
    if (st.ROWBLOCKFLAG > 0) arrays.push_back({&st.ROWBLOCKH, BLKINT});
    arrays.push_back({&st.ROWSLKH, BLKREAL8});
    arrays.push_back({&st.ROWDUALH, BLKREAL8});
    size_arrays(work, st, arrays, n, status);
}

// Here n is the total capacity wanted, unlike in GROW_VAR_ARRAYS. It replaces MAXROWS even when
// lower, so callers must pass at least the rows they want to keep.
void GROW_ROW_ARRAYS(WORKWORD* work, PRXTYPE& st, int32_t n, int32_t& status) {
    const int32_t capacity = std::max(n, kMinGrowth);
    SET_ROW_ARRAYS(work, st, capacity, status);
    if (status != 0) return;
    const int32_t old = st.MAXROWS;
    st.MAXROWS = capacity;
    // Only these arrays get starting values; the other row arrays are merely resized.
    for (int32_t i = old + 1; i <= capacity; ++i) {
        put_real(work, st, st.ROWSLKH, i, 0.0);
        put_real(work, st, st.ROWDUALH, i, 0.0);
        if (stochastic(st)) {
            put_int(work, st, st.ROWSTAGEH, i, INTBIG);
            put_int(work, st, st.ROWSP1H, i, 0);
        }
        if (st.ROWBLOCKFLAG > 0) put_int(work, st, st.ROWBLOCKH, i, 0);
    }
}

// Adds room for 32 more sets. After a failure some tables may already be longer, but MAXSETS still
// states the old size, and a later call resizes them all again. New entries are not initialised.
void GROW_ATTR_TABLES(WORKWORD* work, PRXTYPE& st, int32_t& status) {
    const int32_t sets = st.MAXSETS + kSetTableGrowth;
    int32_t units = sets * st.NAMEWRDS;
    SETBLK(BLKNAME8, units, work, st, st.SETNAMEH, status);
    if (status != 0) return;
    for (int32_t* table : per_set_int_tables(st)) {
        int32_t count = sets;
        SETBLK(BLKINT, count, work, st, *table, status);
        if (status != 0) return;
    }
    st.MAXSETS = sets;
}

void RLSGENERATED(WORKWORD* work, PRXTYPE& st) {
    st.SMNONZ = st.SMROWS = st.SMCOLS = st.SMINTVARS = 0;
    st.NVTYPED = st.SMNLROWS = st.SMNLVARS = 0;

    engine_hooks().release_scalar_model(work, st);
    engine_hooks().release_readback_blocks(st);

    release_name_table(st, st.CCPNAMEH, st.NCCPSETS, st.MAXCCPSETS, st.CCPHASHH, st.CCPHASHSZ);
    engine_hooks().reset_stochastic_tables(st);
    release_name_table(st, st.SOSNAMEH, st.NSOSSETS, st.MAXSOSSETS, st.SOSHASHH, st.SOSHASHSZ);
    release_name_table(st, st.ADNAMEH, st.NALLDIFF, st.MAXALLDIFF, st.ADHASHH, st.ADHASHSZ);
    engine_hooks().release_declaration_lists(st);
    engine_hooks().free_convex_row_list(st);

    // SET_ROW_ARRAYS allocates the block array whenever this flag is positive, so flag and block
    // are cleared together.
    st.ROWBLOCKFLAG = 0;
    release(st, st.ROWBLOCKH);
}

void RLSCOMPANDGEN(WORKWORD* work, PRXTYPE& st) {
    RLSGENERATED(work, st);
    int32_t status = 0;
    // A count of 0 makes SETBLK release each array; MAXVARS is reset further down.
    SET_VAR_ARRAYS(work, st, 0, status);

    // the K-best store belongs to the compiled model's variables and rows
    for (int32_t* h : {&st.KBVARVALH, &st.KBVARDJH, &st.KBROWSLKH, &st.KBROWDUALH, &st.KBSTATUSH, &st.KBDUALCOH,
                       &st.KBITERSH, &st.KBSTEPSH, &st.KBOBJH, &st.KBBOUNDH, &st.KBINFH})
        release(st, *h);
    st.NKBEST = st.KBVARWIDTH = st.KBROWWIDTH = 0;

    // statement index and scalar names
    release(st, st.STMTH);
    release(st, st.THREADSAFEH);
    st.NUMEXP = st.MAXSTMT = 0;
    // the model-text snapshots of the compile and the generation
    release(st, st.CMPTEXTH);
    release(st, st.GENTEXTH);
    st.CMPTEXTLEN = st.GENTEXTLEN = 0;
    // NSCLVARS is the name table's entry count as well as the limit between scalar and attribute
    // variables, so this also empties the scalar part.
    release_name_table(st, st.SCLNAMEH, st.NSCLVARS, st.MAXSCLVARS, st.SCLHASHH, st.SCLHASHSZ);

    // sets, attributes and member names; the member hashes go before the
    // per-set tables that name their blocks
    if (st.NSETS > 0 && st.SETI4H > 0) RELEASE_SET_BLOCKS(work, st);
    RELEASE_SET_HASHES(work, st);
    for (int32_t* table : per_set_int_tables(st)) release(st, *table);
    release_name_table(st, st.SETNAMEH, st.NSETS, st.MAXSETS, st.SETHASHH, st.SETHASHSZ);
    st.NLATEMEMB = 0;
    release(st, st.IXSETLSTH);
    st.NIXSETLST = st.MAXIXSETLST = 0;
    release(st, st.SETDEPH);
    st.NSETDEP = st.MAXSETDEP = 0;
    release_name_table(st, st.ATTRNAMEH, st.NATTRS, st.MAXATTRS, st.ATTRHASHH, st.ATTRHASHSZ);
    release(st, st.ATTRSETH);
    release_name_table(st, st.ELEMNAMEH, st.NELEMS, st.MAXELEMS, st.ELEMHASHH, st.ELEMHASHSZ);

    // variables and rows
    release(st, st.COLMAPH);
    release(st, st.ROWMAPH);
    st.COLMAPOFF = 0;
    st.NVARS = st.MAXVARS = st.NVECVARS = 0;
    for (int32_t* h : {&st.ROWBEGH, &st.ROWI1H, &st.ROWTYPH, &st.ROWI2H, &st.ROWI3H, &st.ROWNAMEH,
                       &st.ROWVARBEGH, &st.ROWNVARH, &st.ROWSTAGEH, &st.ROWSP1H, &st.ROWSP2H,
                       &st.ROWBLOCKH, &st.ROWSLKH, &st.ROWDUALH}) {
        release(st, *h);
    }
    st.NUMCON = st.MAXROWS = st.OBJROW = 0;
    release_name_table(st, st.RNAMEH, st.NROWNAMES, st.MAXRNAMES, st.RNAMEHASHH, st.RNAMEHASHSZ);
    release(st, st.SAROWH);
    st.NFRAMEVALS = st.MAXFRAMEVALS = 0;
    // the row generator's lists and indicators
    for (int32_t* h : {&st.ROWVARH, &st.ROOTPAIRH, &st.NOSUBINDH, &st.POSDINDH, &st.ALLDIFFINDH,
                       &st.CCPROWH, &st.CCPSETH}) {
        release(st, *h);
    }
    st.NROWVARS = st.MAXROWVARS = st.NNONUNIQUE = st.NNOSUBVARS = 0;
    st.NCCPROWS = st.MAXCCPROWS = st.NEXPVARS = st.NPARAMVARS = 0;

    // run-time input lists, the remaining name tables, positive-definiteness data
    release(st, st.RTINITH);
    st.NRTINIT = st.MAXRTINIT = 0;
    release(st, st.RTASKH);
    st.NRTASK = st.MAXRTASK = 0;
    release_name_table(st, st.SUBMNAMEH, st.NSUBMODELS, st.MAXSUBMODELS, st.SUBMHASHH, st.SUBMHASHSZ);
    release_name_table(st, st.SOSNAMEH, st.NSOSSETS, st.MAXSOSSETS, st.SOSHASHH, st.SOSHASHSZ);
    release_name_table(st, st.ADNAMEH, st.NALLDIFF, st.MAXALLDIFF, st.ADHASHH, st.ADHASHSZ);
    release_name_table(st, st.DISTNAMEH, st.NDISTS, st.MAXDISTS, st.DISTHASHH, st.DISTHASHSZ);
    release_name_table(st, st.CCPNAMEH, st.NCCPSETS, st.MAXCCPSETS, st.CCPHASHH, st.CCPHASHSZ);
    st.NPOSD = st.MAXPOSD = st.POSDCOUNT = 0;
    release(st, st.POSDH);
    release(st, st.POSD2H);

    // output operations, set conditions, output programs, row-name index sets,
    // procedures, the outline
    release(st, st.OPENDH);
    st.NOUTOPS = st.MAXOUTOPS = 0;
    release(st, st.OPWORDH);
    st.NOPWORDS = st.MAXOPWORDS = 0;
    release(st, st.TXTLITH);
    st.NTXTLIT = st.MAXTXTLIT = 0;
    release(st, st.SETCONDH);
    st.NSETCOND = st.MAXSETCOND = 0;
    release(st, st.OUTPROGH);
    release(st, st.OUTPROGBEGH);
    st.NOUTPROG = st.MAXOUTPROG = 0;
    st.ODBCLINKW = 0;
    release(st, st.ROWNAMESETH);
    st.NROWNAMESETS = st.MAXROWNAMESETS = 0;
    release(st, st.ROWNAMESETBEGH);
    release(st, st.ROWNAMEDIMH);
    st.MAXROWNAMES = 0;
    st.ROWCURSOR = 0;
    engine_hooks().release_set_usage(work, st);
    release(st, st.PROCNPARH);
    release(st, st.PROCCODEH);
    release(st, st.PROCBEGH);
    st.PROCWORDS = st.PROCCAP = 0;
    release(st, st.SUBMRANGEH);
    release_name_table(st, st.PROCNAMEH, st.NPROCS, st.MAXPROCS, st.PROCHASHH, st.PROCHASHSZ);
    release_name_table(st, st.PARNAMEH, st.NPARAMS, st.MAXPARAMS, st.PARHASHH, st.PARHASHSZ);
    engine_hooks().delete_outline(work, st);

    // The instruction list stays, emptied, with room for 1000 words.
    st.NUMINS = 0;
    st.ILISTFULL = 0;
    int32_t words = kInitialIlistWords;
    // Resizing rather than releasing leaves an instruction list ready for use after the release.
    SETBLK(BLKINT, words, work, st, st.ILISTH, status);
    if (status == 0) {
        st.MAXINS = kInitialIlistWords;
    } else {
        // Never claim more room than the block has.
        st.MAXINS = (st.ILISTH > 0) ? st.BLKSIZE[st.ILISTH] : 0;
        ERRMSH(work, st, ERR_UNEXPECTED);
    }
}

// Counts distinct variables in the SOSMVARH list whose VARTYPH value is not 1. Members 3, 5, 3, 0
// with type 1 for variable 3 and type 0 for variable 5 give 1: the repeated 3 and the out-of-range
// 0 are skipped.
int32_t SET_MEMBERS_NOT_INTEGER(WORKWORD* work, PRXTYPE& st) {
    if (st.NSOSMEMB < 1 || st.SOSMVARH == 0) return 0;
    // One extra element lets variable numbers index from 1; a negative NVARS is treated as 0.
    std::vector<bool> seen(static_cast<size_t>(std::max(st.NVARS, 0)) + 1, false);
    int32_t count = 0;
    for (int32_t k = 1; k <= st.NSOSMEMB; ++k) {
        const int32_t v = get_int(work, st, st.SOSMVARH, k);
        if (v < 1 || v > st.NVARS || seen[v]) continue;
        seen[v] = true;
        if (get_int(work, st, st.VARTYPH, v) != 1) ++count;
    }
    return count;
}
