// The row scalarizer: walks one generated row's I-list code with its index
// frame and writes scalar instruction code. Loops over sets are unrolled by
// running the loop instructions; conditions, subscripts and arguments that
// must be constants are computed on a private value stack.
//
// One implementation serves both paths: the parallel path writes into the
// call's own heap buffers (BufferOut), the serial and row-wise paths append
// to the scalar model (ModelOut). Only the output differs, so a model's code
// never depends on the path that scalarized it.
#include <omp.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "engine/compiler/ilist.h"
#include "engine/executor/dates.h"
#include "engine/executor/executor_calls.h"
#include "engine/executor/xecutes.h"
#include "engine/executor/numeric_functions.h"
#include "engine/generator/scalar_model.h"
#include "engine/kernel/clock.h"
#include "engine/kernel/console.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/format.h"
#include "engine/kernel/host.h"
#include "engine/kernel/member_index.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/model_arrays.h"
#include "engine/kernel/name_lookup.h"
#include "engine/kernel/name_tables.h"
#include "engine/kernel/object_names.h"
#include "engine/kernel/set_builder.h"
#include "engine/kernel/set_storage.h"
#include "platform/hugepages/huge_pages.h"
#include "platform/korva/constant_fold.h"
#include "platform/korva/scalar_opcodes.h"
#include "platform/stagetimes/stage_times.h"

// The row scalarizer's working storage; every run starts by clearing it.
struct RowScratch {
    struct Loop {
        int32_t set, last, step, cur, frame_base, width;
        // A loop whose condition starts with a test that only a few members pass
        // walks just those (see pick_members): picks[pick .. pick_end - 1] are
        // left, from pick_first on (pick -1: every member).
        int32_t pick = -1, pick_first = 0, pick_end = 0;
    };
    // The value stack: SCAL_MAX_STACK entries allocated once, of which the
    // scalarizer's depth counter says how many are in use.
    std::vector<double> val;
    std::vector<int32_t> tag, slot;
    std::vector<int32_t> frame;
    std::vector<Loop> loops;
    std::vector<int32_t> picks;
    std::vector<int32_t> pending;  // per loop level (0 = outside every loop)
    std::vector<std::string> texts;
    std::vector<int32_t> objidx;  // -1 throughout: no stack entry is a variable's
    // What each value of the written code's stack is (see RowScalarizer::write_op).
    struct Written {
        enum Kind : int8_t { Constant, Affine } kind;
        bool held;     // a constant not written yet (see RowScalarizer::hold)
        double value;  // a constant's
        // Where the value's code starts among the row's words (its output's
        // position()); -1 while held, or not known (a part's restored state).
        int64_t at = -1;
    };
    std::vector<Written> written;
    std::vector<std::pair<size_t, int32_t>> held_markers;  // (entry, marker code) to write after a held constant
    double fold_args[64];                                  // the arguments of a fold
    // The row code last looked at by worth_folding, and its answer.
    int32_t fold_start = -1;
    bool fold_worth = false;
    // The layouts of the attributes the row's loop subscripts reached so far.
    AttributeLayouts layouts;
    // The stack's object marks for n entries.
    const int32_t* object_marks(int32_t n) {
        if (static_cast<int32_t>(objidx.size()) < n) objidx.resize(static_cast<size_t>(n), -1);
        return objidx.data();
    }
};

namespace {

constexpr int32_t TAG_VALUE = -16000;
constexpr int32_t TAG_TEXT = -16001;
constexpr int32_t TAG_VARIABLE = -16003;
constexpr int32_t UNSET_SLOT = -2147483640;
constexpr double INT_LIMIT = 2147483640.0;
// A run paused on its first top-level loop (RowScalarizer::pause_at).
constexpr int32_t kPaused = -1000;
// How far into a loop a row written in parts may look for a member after
// which no constant is held (see LOAD_ROW_PARTS).
constexpr int32_t kSettleMembers = 256;

// A trace line of the serial buffers, written at once.
void trace_line(PRXTYPE& st, const std::string& line) {
    WRITE_LINE(st, st.OUTUNIT, line.data(), static_cast<int32_t>(line.size()));
    host().PRINTB();
}

// ---- outputs ---------------------------------------------------------------

// The parallel path's private heap buffers.
struct BufferOut {
    PRXTYPE& st;
    std::vector<std::string>& traces;  // kept for the driver to write
    intptr_t words = 0, consts = 0;
    int32_t nwords = 0, wcap = 0, nconsts = 0, ccap = 0;

    int32_t start() {
        wcap = 64;
        int32_t failed = 0;
        ALLOC_HEAP_ARRAY(BLKINT, wcap, words, failed);
        return failed ? SCAL_HEAP : 0;
    }
    int32_t headroom() {
        if (nwords < wcap - 8) return 0;
        int32_t want;
        if (wcap < 240000000) {
            want = 2 * wcap + 16;
            if (want <= 64) want = 64;
        } else {
            want = static_cast<int32_t>(static_cast<float>(nwords + 8) * 1.1f);
        }
        int32_t failed = 0;
        ALLOC_HEAP_ARRAY(BLKINT, want, words, failed);
        if (failed) return SCAL_HEAP;
        wcap = want;
        if (st.TRACELV >= 1)
            traces.push_back(ListLine().text(" SUCCESSFUL SCALAR INS ALLOCATION OF: ").integer(wcap).str());
        return 0;
    }
    void word(int32_t w) { PUT_INT_ELEMENT_PTR(words, ++nwords, w); }
    // The row's words so far; drop removes words [from, to) of them (the
    // constants they name stay, unused), from on when can_drop(from).
    int64_t position() const { return nwords; }
    bool can_drop(int64_t) const { return true; }
    void drop(int64_t from, int64_t to) {
        int32_t* w = reinterpret_cast<int32_t*>(words);
        std::memmove(w + from, w + to, static_cast<size_t>(nwords - to) * sizeof(int32_t));
        nwords -= static_cast<int32_t>(to - from);
    }
    // APPEND_ROW_CONSTANT: a new constant and its operand word.
    int32_t constant(double v) {
        if (nconsts >= ccap) {
            int32_t want = 2 * ccap;
            if (want <= 32) want = 32;
            int32_t failed = 0;
            ALLOC_HEAP_ARRAY(BLKREAL8, want, consts, failed);
            if (failed) return SCAL_HEAP;
            ccap = want;
        }
        PUT_DBL_ELEMENT_PTR(consts, ++nconsts, v);
        word(st.SCCONBASE + nconsts - 1);
        return 0;
    }
    // The row written again from its start.
    void restart() { nwords = nconsts = 0; }
    // Trims both buffers to their counts.
    int32_t finish() {
        int32_t failed = 0, n = nwords;
        if (words != 0) ALLOC_HEAP_ARRAY(BLKINT, n, words, failed);
        int32_t failed2 = 0;
        n = nconsts;
        if (consts != 0) ALLOC_HEAP_ARRAY(BLKREAL8, n, consts, failed2);
        return (failed || failed2) ? SCAL_HEAP : 0;
    }
};

// The parallel path's per-thread arena: rows appended one after another in
// chunks that never move. A row that fills its chunk goes on in a new one and
// notes the part it leaves behind as a piece, so nothing is copied. It
// writes no trace lines, so the report never depends on the thread count.
struct ArenaOut {
    PRXTYPE& st;
    ScalarArena& a;
    int64_t wbase = 0, cbase = 0;  // the row's first word and constant in the current chunks
    int32_t wdone = 0, cdone = 0;  // the row's words and constants in earlier pieces
    int32_t first_piece = 0;

    // Chunk sizes in bytes: a thread's first chunk of each kind, and the rest.
    static constexpr size_t kFirstChunk = size_t{1} << 18, kChunk = size_t{4} << 20;

    // Rare (once per chunk): kept out of line so that headroom() stays small.
    template <typename T>
    [[gnu::noinline]] bool next_chunk(T*& chunk, int64_t& used, int64_t& cap, int64_t& base, bool words, int32_t& done) {
        const size_t bytes = chunk == nullptr ? kFirstChunk : kChunk;
        T* fresh = nullptr;
        try {
            a.chunks.reserve(a.chunks.size() + 1);
            if (used > base) a.pieces.push_back({chunk + base, static_cast<int32_t>(used - base), words});
            fresh = reinterpret_cast<T*>(hugepages::Allocator<char>().allocate(bytes));
        } catch (...) {
            return false;
        }
        a.chunks.push_back({reinterpret_cast<char*>(fresh), bytes});
        const int64_t size = static_cast<int64_t>(bytes / sizeof(T));
        done += static_cast<int32_t>(used - base);
        chunk = fresh;
        used = 0;
        cap = size;
        base = 0;
        return true;
    }

    int32_t start() {
        wbase = a.nwords;
        cbase = a.nconsts;
        first_piece = static_cast<int32_t>(a.pieces.size());
        return headroom();
    }
    int32_t headroom() {
        if (a.nwords < a.wcap - 8) return 0;
        return next_chunk(a.words, a.nwords, a.wcap, wbase, true, wdone) ? 0 : SCAL_HEAP;
    }
    void word(int32_t w) { a.words[a.nwords++] = w; }
    // The row's words so far; drop removes words [from, to) of them (the
    // constants they name stay, unused), from on when can_drop(from): when
    // they lie in the current chunk.
    int64_t position() const { return wdone + (a.nwords - wbase); }
    bool can_drop(int64_t from) const { return from >= wdone; }
    void drop(int64_t from, int64_t to) {
        int32_t* first = a.words + wbase;
        std::memmove(first + (from - wdone), first + (to - wdone), static_cast<size_t>(position() - to) * sizeof(int32_t));
        a.nwords -= to - from;
    }
    int32_t constant(double v) {
        if (a.nconsts >= a.ccap && !next_chunk(a.consts, a.nconsts, a.ccap, cbase, false, cdone))
            return SCAL_HEAP;
        a.consts[a.nconsts++] = v;
        word(st.SCCONBASE + cdone + static_cast<int32_t>(a.nconsts - cbase) - 1);
        return 0;
    }
    // The row written again from its start (earlier chunks keep an unused tail).
    void restart() {
        a.pieces.resize(static_cast<size_t>(first_piece));
        wdone = cdone = 0;
        a.nwords = wbase;
        a.nconsts = cbase;
    }
    int32_t finish() { return 0; }
    // Where the row written lies in the arena.
    ArenaRow code() const {
        ArenaRow row;
        row.words = a.words + wbase;
        row.consts = a.consts == nullptr ? nullptr : a.consts + cbase;
        row.nwords = wdone + static_cast<int32_t>(a.nwords - wbase);
        row.nconsts = cdone + static_cast<int32_t>(a.nconsts - cbase);
        row.first_piece = first_piece;
        row.npieces = static_cast<int32_t>(a.pieces.size()) - first_piece;
        return row;
    }
};

// The serial path: straight into the scalar model.
struct ModelOut {
    WORKWORD* work;
    PRXTYPE& st;
    int32_t first_word = 0, first_constant = 0;
    static int32_t translate(int32_t s) { return s == 1 ? SCAL_NO_MEMORY : s == 2 ? SCAL_HEAP : 0; }
    int32_t start() {
        first_word = st.NSCINS;
        first_constant = st.NSCCON;
        return headroom();
    }
    // The row written again from its start.
    void restart() {
        st.NSCINS = first_word;
        st.NSCCON = first_constant;
    }
    int32_t headroom() {
        int32_t s = 0;
        GROW_SCALAR_INS(work, st, 8, s);
        return translate(s);
    }
    void word(int32_t w) { PUSH_SCALAR_WORD(work, st, w); }
    // The row's words so far; drop removes words [from, to) of them (the
    // constants they name stay, unused), from on when can_drop(from).
    int64_t position() const { return st.NSCINS - first_word; }
    bool can_drop(int64_t) const { return true; }
    void drop(int64_t from, int64_t to) {
        int32_t* first = static_cast<int32_t*>(scalar_array(work, st, st.SCINSH)) + first_word;
        std::memmove(first + from, first + to, static_cast<size_t>(position() - to) * sizeof(int32_t));
        st.NSCINS -= static_cast<int32_t>(to - from);
    }
    int32_t constant(double v) {
        int32_t s = 0;
        PUSH_SCALAR_CONSTANT(work, st, v, s);
        return translate(s);
    }
    int32_t finish() { return 0; }
};

// ---- the scalarizer ----------------------------------------------------------

// True for the operations that make a row worth folding: those whose value
// over data the code would otherwise carry as instructions (sums, products
// and negations of data are cheap for the library to read as they stand).
bool folding_opcode(int32_t op) {
    if (op >= OP_PBETAPDF && op <= OP_PSMSTCDF) return true;
    switch (op) {
    case OP_DIV: case OP_POW: case OP_POW_FUNCTION: case OP_ABS: case OP_SIN: case OP_COS: case OP_TAN:
    case OP_LOG: case OP_LOG10: case OP_EXP: case OP_FPA: case OP_FPL: case OP_PSN: case OP_PSL: case OP_PBN:
    case OP_PEL: case OP_PEB: case OP_PPS: case OP_PPL: case OP_PFS: case OP_PTD: case OP_PCX: case OP_PFD:
    case OP_LGM: case OP_PHG: case OP_RAND: case OP_MOD: case OP_NORMSINV: case OP_NORMSDENS: case OP_NORMINV:
    case OP_TRIAINV: case OP_EXPOINV: case OP_UNIFINV: case OP_ROUND: case OP_ROUNDUP: case OP_ROUNDDOWN:
    case OP_LMTD: case OP_RLMTD: case OP_SIGN: case OP_FLOOR: case OP_INT: case OP_WRAP: case OP_IF: case OP_SQRT:
    case OP_SQR: case OP_PI: case OP_ATAN2: case OP_ATAN: case OP_ASIN: case OP_ACOS: case OP_SINH: case OP_COSH:
    case OP_TANH: case OP_ASINH: case OP_ACOSH: case OP_ATANH: case OP_LOGB: case OP_SIGNPOWER: case OP_SMAX:
    case OP_SMIN: case OP_MULTINV:
        return true;
    default:
        return false;
    }
}

// Whether the row code from start (1-based) to its ENDROW holds a folding
// operation; a code that cannot be walked counts as one.
bool worth_folding(const int32_t* code, int32_t start, int32_t limit, int32_t nwreal) {
    for (int32_t at = start; at >= 1 && at <= limit;) {
        const int32_t op = code[at - 1];
        if (op == OP_ENDROW) return false;
        if (folding_opcode(op)) return true;
        const int32_t n = INSTRUCTION_WORDS(code, at, limit, nwreal);
        if (n < 1) return true;
        at += n;
    }
    return true;
}

using Loop = RowScratch::Loop;

template <typename Out>
class RowScalarizer {
public:
    // fold: data-only subexpressions of rows the solver library reads as
    // linear are written as their values (see write_held), in rows whose code holds
    // a function, a power or a quotient (worth_folding); a stochastic model's
    // rows are written as they stand.
    RowScalarizer(WORKWORD* work, PRXTYPE& st, Out& out, RowErrorArgs& errs, RowScratch& scratch, bool fold)
        : work_(work), st_(st), out_(out), errs_(errs), scratch_(scratch), val_(scratch.val), tag_(scratch.tag),
          slot_(scratch.slot), frame_(scratch.frame), loops_(scratch.loops), picks_(scratch.picks),
          pending_(scratch.pending), texts_(scratch.texts), written_(scratch.written),
          fold_(fold && st.NSTAGES < 0) {}

    int32_t run(int32_t start, const int32_t* frame, int32_t frame_len, int32_t& stage,
                int32_t& convex, int32_t& random) {
        return close(open(start, frame, frame_len), start, frame, frame_len, stage, convex, random);
    }

    // run() in steps, for a row written in parts (see LOAD_ROW_PARTS): open
    // writes the row up to a pause (kPaused) or its end, resume goes on from
    // a pause, close ends the row.
    int32_t open(int32_t start, const int32_t* frame, int32_t frame_len) {
        if (frame_len > SCAL_MAX_FRAME) return SCAL_FRAME_TOO_LONG;
        if (int32_t s = out_.start()) return s;
        if (fold_) {
            // The rows of one @FOR share their code: it is looked at once.
            if (scratch_.fold_start != start) {
                scratch_.fold_start = start;
                scratch_.fold_worth = worth_folding(block_addr(work_, st_, st_.ILISTH), start, st_.NUMINS, st_.NWREAL);
            }
            fold_ = scratch_.fold_worth;
        }
        return write_row(start, frame, frame_len);
    }
    int32_t resume() {
        const int32_t status = main_loop(ip_);
        return status != 0 ? status : write_held();
    }
    int32_t close(int32_t status, int32_t start, const int32_t* frame, int32_t frame_len, int32_t& stage,
                  int32_t& convex, int32_t& random) {
        // A row that is not linear keeps its expressions, for the solver
        // to evaluate and for the reports that show its text.
        if (status == 0 && must_rewrite()) {
            out_.restart();
            fold_ = false;
            status = write_row(start, frame, frame_len);
        }
        texts_.clear();
        const int32_t trimmed = out_.finish();
        if (status == 0) status = trimmed;
        stage = stage_;
        convex = convex_;
        random = random_;
        return status;
    }
    bool must_rewrite() const { return folded_ && !ends_linear(); }
    bool ends_linear() const { return linear_ && written_.size() == 1; }

    // ---- the row's first top-level loop, written in parts ----
    // Pauses the run when that loop is about to take its iteration `at`
    // (1-based; 0: never).
    void pause_at(int32_t at) { pause_at_ = at; }
    int32_t members() const { return top_members_; }
    bool holds_constants() const { return held_ > 0; }
    bool folded() const { return folded_; }
    void folded(bool f) { folded_ = f; }
    // Everything a paused run goes on from.
    struct State {
        RowScratch scratch;
        int32_t ip, depth, sp, stage, convex, random, text_count, held, iteration, top_loops, top_members;
        bool fold, folded, linear;
    };
    void save(State& s) const {
        s.scratch = scratch_;
        s.ip = ip_, s.depth = depth_, s.sp = sp_, s.stage = stage_, s.convex = convex_, s.random = random_;
        s.text_count = text_count_, s.held = held_, s.iteration = iteration_, s.top_loops = top_loops_;
        s.top_members = top_members_, s.fold = fold_, s.folded = folded_, s.linear = linear_;
    }
    void restore(const State& s) {
        scratch_ = s.scratch;
        // Where the values began lies in another part's words.
        for (Written& w : written_) w.at = -1;
        ip_ = s.ip, depth_ = s.depth, sp_ = s.sp, stage_ = s.stage, convex_ = s.convex, random_ = s.random;
        text_count_ = s.text_count, held_ = s.held, iteration_ = s.iteration, top_loops_ = s.top_loops;
        top_members_ = s.top_members, fold_ = s.fold, folded_ = s.folded, linear_ = s.linear;
    }
    // The paused loop goes on with iteration `at`.
    void seek(int32_t at) {
        Loop& l = loops_.front();
        const int32_t skip = at - 1 - iteration_;
        if (l.pick >= 0)
            l.pick += skip;
        else
            l.cur += std::abs(l.step) * skip;
        iteration_ = at - 1;
    }
    // Whether this paused run goes on as one paused in state s would, but
    // for the loop's position (the member it is at and the frame it set):
    // everything else that decides what is written next is the same.
    bool goes_on_as(const State& s) const {
        const RowScratch& o = s.scratch;
        if (ip_ != s.ip || depth_ != s.depth || sp_ != s.sp || stage_ != s.stage || convex_ != s.convex ||
            random_ != s.random || text_count_ != s.text_count || held_ != s.held || top_loops_ != s.top_loops ||
            top_members_ != s.top_members || fold_ != s.fold || linear_ != s.linear)
            return false;
        const size_t n = static_cast<size_t>(sp_);
        if (std::memcmp(val_.data(), o.val.data(), n * sizeof(double)) != 0 ||
            !std::equal(tag_.begin(), tag_.begin() + sp_, o.tag.begin()) ||
            !std::equal(slot_.begin(), slot_.begin() + sp_, o.slot.begin()))
            return false;
        if (loops_.size() != 1 || o.loops.size() != 1) return false;
        const Loop &a = loops_.front(), &b = o.loops.front();
        if (a.set != b.set || a.last != b.last || a.step != b.step || a.frame_base != b.frame_base ||
            a.width != b.width || a.pick_first != b.pick_first || a.pick_end != b.pick_end || (a.pick < 0) != (b.pick < 0))
            return false;
        if (frame_.size() != o.frame.size() ||
            !std::equal(frame_.begin(), frame_.begin() + a.frame_base, o.frame.begin()))
            return false;
        if (picks_ != o.picks || pending_ != o.pending || texts_ != o.texts || scratch_.held_markers != o.held_markers ||
            written_.size() != o.written.size())
            return false;
        for (size_t k = 0; k < written_.size(); ++k) {
            const Written &x = written_[k], &y = o.written[k];
            if (x.kind != y.kind || x.held != y.held || std::memcmp(&x.value, &y.value, sizeof x.value) != 0)
                return false;
        }
        return true;
    }

private:
    int32_t write_row(int32_t start, const int32_t* frame, int32_t frame_len) {
        stage_ = -1;
        convex_ = random_ = 0;
        ip_ = depth_ = 0;
        if (val_.size() < static_cast<size_t>(SCAL_MAX_STACK)) {
            val_.resize(SCAL_MAX_STACK);
            tag_.resize(SCAL_MAX_STACK);
            slot_.resize(SCAL_MAX_STACK);
        }
        sp_ = 0;
        scratch_.layouts.clear();
        loops_.clear();
        picks_.clear();
        texts_.clear();
        text_count_ = 0;
        written_.clear();
        scratch_.held_markers.clear();
        held_ = 0;
        folded_ = false;
        linear_ = true;
        iteration_ = top_loops_ = top_members_ = 0;
        frame_.assign(frame, frame + frame_len);
        out_.word(KSOP_MARKER);
        out_.word(KSOP_MARK_ROW);
        pending_.assign(1, 0);
        const int32_t status = main_loop(start);
        return status != 0 ? status : write_held();
    }

    WORKWORD* work_;
    PRXTYPE& st_;
    Out& out_;
    RowErrorArgs& errs_;
    RowScratch& scratch_;
    int32_t ip_ = 0, depth_ = 0;
    int32_t sp_ = 0;  // value stack entries in use
    int32_t stage_ = -1, convex_ = 0, random_ = 0;
    std::vector<double>& val_;
    std::vector<int32_t>& tag_;
    std::vector<int32_t>& slot_;
    std::vector<int32_t>& frame_;
    std::vector<Loop>& loops_;
    std::vector<int32_t>& picks_;
    std::vector<int32_t>& pending_;  // per loop level (0 = outside every loop)
    std::vector<std::string>& texts_;
    int32_t text_count_ = 0;
    std::vector<RowScratch::Written>& written_;
    bool fold_;
    bool folded_ = false;       // a subexpression of this row was written as its value
    bool linear_ = true;        // the row is still linear as the solver library reads it
    bool last_folded_ = false;  // the last write_op folded its arguments
    int32_t held_ = 0;          // held constants (the top of written_)
    // The row's first top-level loop (see pause_at): where to pause, the
    // iterations it took, the top-level loops opened and the first's members.
    int32_t pause_at_ = 0, iteration_ = 0, top_loops_ = 0, top_members_ = 0;

    using Written = RowScratch::Written;
    // While folding, a constant at depth 0 is held, not written: an opcode
    // whose arguments are all held constants is applied to them by the
    // solver library's own fold and leaves one held constant, the double the
    // library would compute from the expression when reading the row. Held
    // constants are the top of the stack of the code; anything else written
    // writes them first, in order (write_held).
    int32_t write_held() { return held_ == 0 ? 0 : write_held_constants(); }
    [[gnu::noinline]] int32_t write_held_constants() {
        std::vector<std::pair<size_t, int32_t>>& markers = scratch_.held_markers;
        size_t m = 0;
        const size_t first = written_.size() - static_cast<size_t>(held_);
        held_ = 0;
        for (size_t k = first; k < written_.size(); ++k) {
            written_[k].held = false;
            if (int32_t s = out_.headroom()) return s;
            written_[k].at = out_.position();
            out_.word(KSOP_PUSHNUM);
            if (int32_t s = out_.constant(written_[k].value)) return s;
            for (; m < markers.size() && markers[m].first == k; ++m) {
                if (int32_t s = out_.headroom()) return s;
                out_.word(KSOP_MARKER);
                out_.word(markers[m].second);
            }
        }
        markers.clear();
        return 0;
    }
    // The row is not linear: what is held is written and nothing more of the
    // row is folded (a row that folded is written again, unfolded).
    int32_t not_linear() {
        const int32_t s = write_held();
        held_ = 0;
        linear_ = fold_ = false;
        written_.clear();
        return s;
    }
    // A marker at depth 0. The library's reading of a linear row passes over
    // markers; one that follows a held constant (a closing parenthesis) is
    // written after it, or goes with it when it is folded.
    void marker(int32_t code) {
        if (fold_ && !written_.empty() && written_.back().held) {
            scratch_.held_markers.emplace_back(written_.size() - 1, code);
            return;
        }
        out_.word(KSOP_MARKER);
        out_.word(code);
    }

    // Writes a scalar opcode (with its count word when count >= 0) at depth 0.
    // When folding, the kinds of the values it takes follow the library's
    // reading of a linear row (korva's read_linear_row), and an opcode over
    // held constants alone is folded (see write_held).
    int32_t write_op(int32_t code, int32_t count = -1) {
        last_folded_ = false;
        if (fold_) {
            const ScalarOpcodeInfo& info = SCALAR_OPCODE_INFO[code - KSOP_FIRST];
            const int32_t n = info.operands == ScalarOperands::Count ? count : info.arguments;
            const bool readable = (info.operands == ScalarOperands::None || info.operands == ScalarOperands::Count) &&
                                  n >= 1 && n <= 64 && n <= static_cast<int32_t>(written_.size());
            const int32_t s = readable ? fold_or_note(code, n) : not_linear();
            if (s != 0 || last_folded_) return s;
        }
        out_.word(code);
        if (count >= 0) out_.word(count);
        return 0;
    }
    // The values from first on become the one value w.
    void keep_first(size_t first, Written w) {
        w.at = w.held ? -1 : written_[first].at;
        while (written_.size() > first + 1) written_.pop_back();
        written_.back() = w;
    }
    // @IF at depth 0 over the top three values. A condition that is a
    // constant (it holds set indices and data alone) is decided here: the
    // code of the condition and of the branch not taken is taken out, and
    // the row is as linear as the branch it keeps. Otherwise (or when the
    // code to take out is no longer at hand) the library evaluates @IF.
    int32_t write_if() {
        if (!fold_ || written_.size() < 3) return write_op(KSOP_IF);
        const size_t first = written_.size() - 3;
        const Written* a = written_.data() + first;
        if (a[0].kind != Written::Constant || (a[1].kind == Written::Constant && a[2].kind == Written::Constant))
            return write_op(KSOP_IF);
        const size_t pick = first + (a[0].value != 0.0 ? 1 : 2);
        // Each written value's code runs to the next written value's start.
        int64_t start[3], end[3];
        int64_t next = out_.position();
        for (int k = 2; k >= 0; --k) {
            if (a[k].held) {
                start[k] = end[k] = next;
                continue;
            }
            if (a[k].at < 0) return write_op(KSOP_IF);
            start[k] = a[k].at;
            end[k] = next;
            next = a[k].at;
        }
        if (!out_.can_drop(next)) return write_op(KSOP_IF);
        for (int k = 2; k >= 0; --k)
            if (first + k != pick && start[k] < end[k]) out_.drop(start[k], end[k]);
        Written kept = written_[pick];
        if (!kept.held) kept.at = next;
        // The held values given up take their markers with them; the kept
        // one's move down with it.
        std::vector<std::pair<size_t, int32_t>>& markers = scratch_.held_markers;
        std::vector<std::pair<size_t, int32_t>> left;
        for (const auto& [entry, code] : markers) {
            if (entry < first) left.emplace_back(entry, code);
            else if (entry == pick) left.emplace_back(first, code);
        }
        markers.swap(left);
        for (size_t k = first; k < first + 3; ++k)
            if (k != pick && written_[k].held) --held_;
        written_.resize(first);
        written_.push_back(kept);
        folded_ = true;
        last_folded_ = false;
        return 0;
    }
    // Folds code over the top n values or notes the kind of its result;
    // what the opcode takes that is held is written unless it is folded.
    int32_t fold_or_note(int32_t code, int32_t n) {
        const size_t first = written_.size() - static_cast<size_t>(n);
        Written* a = written_.data() + first;
        bool constant = true, held = true;
        for (int32_t k = 0; k < n; ++k) {
            constant = constant && a[k].kind == Written::Constant;
            held = held && a[k].held;
        }
        if (!constant) {
            bool ok;
            switch (code) {
            case KSOP_PLUS: case KSOP_MINUS: case KSOP_NEGATE: ok = true; break;
            case KSOP_MULTIPLY: ok = a[0].kind == Written::Constant || a[1].kind == Written::Constant; break;
            case KSOP_DIVIDE: ok = a[1].kind == Written::Constant && a[1].value != 0.0; break;
            case KSOP_POWER: ok = a[1].kind == Written::Constant && a[1].value == 1.0; break;
            default: ok = false; break;
            }
            if (!ok) return not_linear();
            if (int32_t s = write_held()) return s;
            keep_first(first, {Written::Affine, false, 0.0});
            return 0;
        }
        double* args = scratch_.fold_args;
        for (int32_t k = 0; k < n; ++k) args[k] = a[k].value;
        double v = 0.0;
        if (korva::fold_constants(code, n, args, v) != 0) return not_linear();
        if (held) {
            // The arguments' markers go with them.
            std::vector<std::pair<size_t, int32_t>>& markers = scratch_.held_markers;
            while (!markers.empty() && markers.back().first >= first) markers.pop_back();
            held_ -= n - 1;
            folded_ = last_folded_ = true;
        } else if (int32_t s = write_held()) {
            return s;
        }
        keep_first(first, {Written::Constant, held, v});
        return 0;
    }

    int32_t il(int32_t pos) const {
        int32_t v;
        GET_INT_ELEMENT(block_addr(work_, st_, st_.ILISTH), pos, v);
        return v;
    }
    int32_t geti(BLOCK_HANDLE h, int32_t i) const {
        int32_t v;
        GET_INT_ELEMENT(block_addr(work_, st_, h), i, v);
        return v;
    }
    double getd(BLOCK_HANDLE h, int32_t i) const {
        double v;
        GET_DBL_ELEMENT(block_addr(work_, st_, h), i, v);
        return v;
    }
    int32_t numeric_failure() {
        errs_.ia1 = errs_.ia3 = ip_;
        errs_.ia1_set = errs_.ia3_set = true;
        return SCAL_NUMERIC;
    }

    // ---- value stack ----
    int32_t push(double v, int32_t tag = TAG_VALUE, int32_t slot = 0) {
        if (sp_ >= SCAL_MAX_STACK) return SCAL_STACK_FULL;
        val_[sp_] = v;
        tag_[sp_] = tag;
        slot_[sp_] = slot;
        ++sp_;
        return 0;
    }
    void pop(int32_t n) {
        sp_ -= std::min(n, sp_);
    }
    int32_t sp() const { return sp_; }
    // Argument k (1-based) of the top n entries; missing entries read as 0.
    double arg(int32_t n, int32_t k) const {
        const int32_t i = sp() - n + k - 1;
        return i >= 0 ? val_[i] : 0.0;
    }
    int32_t argtag(int32_t n, int32_t k) const {
        const int32_t i = sp() - n + k - 1;
        return i >= 0 ? tag_[i] : TAG_VALUE;
    }
    bool any_text(int32_t n) const {
        for (int32_t k = 1; k <= n; ++k)
            if (argtag(n, k) == TAG_TEXT) return true;
        return false;
    }
    std::string text_of(int32_t n, int32_t k) const {
        const int32_t i = sp() - n + k - 1;
        if (i < 0 || tag_[i] != TAG_TEXT) return {};
        const int32_t s = slot_[i];
        return s >= 1 && s <= static_cast<int32_t>(texts_.size()) ? texts_[s - 1] : std::string();
    }

    // A constant: code at depth 0, a stack value inside a region.
    int32_t constant(double v) {
        if (depth_ > 0) return push(v);
        if (fold_) {
            written_.push_back({Written::Constant, true, v});
            ++held_;
            return 0;
        }
        out_.word(KSOP_PUSHNUM);
        return out_.constant(v);
    }

    int32_t variable(int32_t v) {
        if (v < 1) return constant(0.0);
        if (geti(st_.VARSTATH, v) >= VAR_FIXED) return constant(getd(st_.VARVALH, v));
        if (depth_ > 0) return push(0.0, TAG_VARIABLE);
        const int32_t c = geti(st_.ROWMAPH, v);
        if (st_.NSTAGES == -1 || c <= st_.NEXPVARS + st_.COLMAPOFF - st_.SPCOUNT1) {
            if (fold_) {
                if (int32_t s = write_held()) return s;
                written_.push_back({Written::Affine, false, 0.0, out_.position()});
            }
            out_.word(KSOP_PUSHVAR);
            out_.word(c - st_.COLMAPOFF - 1);
        } else {
            if (int32_t s = fold_ ? not_linear() : 0) return s;
            out_.word(KSOP_PUSHRNDV);
            out_.word(c + st_.SPCOUNT1 - st_.COLMAPOFF - st_.NEXPVARS - 1);
            random_ = 1;
        }
        if (st_.NSTAGES >= 0 && st_.VARSTAGEH > 0) {
            int32_t g = geti(st_.VARSTAGEH, v);
            if (g < 0) g = -g - 1;
            if (g != INTBIG) stage_ = std::max(stage_, g);
        }
        return 0;
    }

    // A numeric result of a function: popped arguments, pushed value; at
    // depth 0 the scalar opcode is written instead.
    template <typename Fn>
    int32_t apply(int32_t n, int32_t code, Fn fn) {
        if (depth_ == 0) return write_op(code);
        if (any_text(n)) return SCAL_TEXT_ARGUMENT;
        double a[4] = {arg(n, 1), n > 1 ? arg(n, 2) : 0.0, n > 2 ? arg(n, 3) : 0.0, n > 3 ? arg(n, 4) : 0.0};
        double r = 0.0;
        if (!fn(a, r)) return numeric_failure();
        pop(n);
        return push(r);
    }
    // A function folded by the @function library.
    int32_t library(int32_t op, int32_t n, int32_t code) {
        return apply(n, code, [&](const double* a, double& r) {
            int32_t s = 0;
            SYMBOLIC_LIBRARY_FOLD(work_, st_, op, n, a, r, s);
            return s == 0;
        });
    }
    int32_t text_slot(std::string text, int32_t& slot) {
        if (text_count_ >= SCAL_MAX_TEXTS) return SCAL_HEAP;
        texts_.push_back(std::move(text));
        slot = ++text_count_;
        return 0;
    }

    int32_t main_loop(int32_t start) {
        ip_ = start - 1;
        for (;;) {
            ++ip_;
            const int32_t op = il(ip_);
            if (op == KSOP_MARKER) continue;
            if (int32_t s = out_.headroom()) return s;
            bool ended = false;
            const int32_t s = dispatch(op, ended);
            if (s != 0) return s;
            if (ended) return 0;
        }
    }

    // A subscript of loop indexes only, BEGSUBSCR PUSHX k1 .. PUSHX kd
    // ENDSUBSCR PUSHS a s (X( I, J) in a sum), the usual reference in a row:
    // its member is looked up straight from the frame, as the instructions
    // one by one would (they push the indexes, then PUSHS pops them). False
    // for any other form, with nothing done.
    bool loop_subscript(int32_t& status) {
        LoopSubscript form;
        if (!LOOP_SUBSCRIPT(block_addr(work_, st_, st_.ILISTH), ip_ + 1, st_.NUMINS, form) ||
            sp_ + form.count > SCAL_MAX_STACK)
            return false;
        const int32_t n = form.count, a = form.attribute, s = form.set;
        double index[MAX_SET_DIMENSION];
        for (int32_t q = 0; q < n; ++q) {
            const int32_t k = form.ids[q];
            index[q] = k >= 1 && k <= static_cast<int32_t>(frame_.size()) ? frame_[k - 1] : 0;
        }
        // A layout known from an earlier term has the set's dimension.
        const AttributeLayout* layout = scratch_.layouts.known(a, s);
        if (layout == nullptr || layout->n != n) {
            if (std::max(geti(st_.SETIXBEGH, s + 1) - geti(st_.SETIXBEGH, s), 1) != n) return false;
            layout = scratch_.layouts.find(work_, st_, a, s);
        }
        int32_t v = 0;
        if (layout != nullptr)
            v = LAYOUT_VARIABLE(*layout, index);
        else
            SET_MEMBER_POSITION(work_, st_, a, s, 0, index, scratch_.object_marks(n + 1), n, v);
        ip_ = form.last;
        status = v < 1 ? constant(0.0) : variable(v);
        return true;
    }

    int32_t jump_from(int32_t offset_pos) {
        ip_ = offset_pos + il(offset_pos) - 1;  // the loop's ++ip_ lands on the target
        return 0;
    }

    int32_t setup(int32_t s) {
        if (static_cast<int32_t>(loops_.size()) >= SCAL_MAX_LOOPS) return SCAL_LOOPS_TOO_DEEP;
        const int32_t d = geti(st_.SETIXBEGH, s + 1) - geti(st_.SETIXBEGH, s);
        const int32_t m = geti(st_.SETCARDH, s);
        Loop l{s, 0, 0, 0, static_cast<int32_t>(frame_.size()), std::max(d, 1)};
        if (d == 0) {
            l.step = -1;
            l.cur = 0;
            l.last = m;
        } else {
            const int32_t first = geti(st_.SETELEMH, s);
            l.step = d;
            l.cur = first - d;
            l.last = first + d * (m - 1);
        }
        if (m < 1) l.last -= 1;
        if (l.frame_base + l.width > SCAL_MAX_FRAME) return SCAL_FRAME_TOO_LONG;
        if (m >= 1 && st_.MEMBINDEX != 0) pick_members(l, d, m);
        frame_.resize(l.frame_base + l.width, UNSET_SLOT);
        loops_.push_back(l);
        pending_.push_back(0);
        if (loops_.size() == 1 && ++top_loops_ == 1) {
            iteration_ = 0;
            top_members_ = l.pick >= 0 ? l.pick_end - l.pick_first : std::max(m, 0);
        }
        return 0;
    }
    // The members loop l (over a set of d positions and m members, its SETUP
    // at ip_ - 1) visits when its condition starts with a test that only a
    // few members pass: for a primitive set the membership of a tuple in a
    // sparse set, for a derived one equality with enclosing loops' indexes.
    void pick_members(Loop& l, int32_t d, int32_t m) {
        const int32_t* code = block_addr(work_, st_, st_.ILISTH);
        const int32_t first = static_cast<int32_t>(picks_.size());
        const int32_t own = l.frame_base + 1;
        auto value_of = [&](int32_t id) { return id <= static_cast<int32_t>(frame_.size()) ? frame_[id - 1] : 0; };
        bool picked = false;
        if (d >= 1) {
            LoopBindingTest test;
            picked = LOOP_BINDING_TEST(code, ip_ - 1, st_.NUMINS, test) &&
                     BINDING_TEST_PICKS(work_, st_, l.set, test.count, test.left, test.right, own, value_of, picks_);
        } else {
            LoopMemberTest test;
            picked = LOOP_MEMBER_TEST(code, ip_ - 1, st_.NUMINS, test) &&
                     test.count == SET_ARITY(work_, st_, test.set) &&
                     MEMBER_TEST_PICKS(work_, st_, test.set, test.count, test.ids, own, m, value_of, picks_);
        }
        if (!picked) return;
        l.pick = l.pick_first = first;
        l.pick_end = static_cast<int32_t>(picks_.size());
    }
    int32_t getnext() {
        if (loops_.size() == 1 && top_loops_ == 1) {
            if (iteration_ + 1 == pause_at_) return kPaused;  // on this GETNEXT, taken again by resume
            ++iteration_;
        }
        Loop& l = loops_.back();
        if (l.pick >= 0) {
            ++ip_;  // the offset word
            if (l.pick >= l.pick_end) return jump_from(ip_);
            const int32_t member = picks_[static_cast<size_t>(l.pick++)];
            l.cur = l.step < 0 ? member : geti(st_.SETELEMH, l.set) + l.step * (member - 1);
        } else {
            l.cur += std::abs(l.step);
            ++ip_;  // the offset word
            if (l.cur > l.last) return jump_from(ip_);
        }
        if (l.step < 0) {
            frame_[l.frame_base] = l.cur;
        } else {
            const int32_t member = (l.cur - geti(st_.SETELEMH, l.set)) / l.step + 1;
            int32_t n = 0, tuple[64];
            MEMBER_INDEX_TUPLE(work_, st_, l.set, member, n, tuple);
            for (int32_t k = 0; k < l.width && k < n; ++k) frame_[l.frame_base + k] = tuple[k];
        }
        return 0;
    }
    // Combines the n topmost aggregate terms.
    int32_t combine(int32_t count) {
        const int32_t n = std::abs(count);
        if (depth_ == 0) return write_op(count > 0 ? KSOP_MAX : KSOP_MIN, n);
        double r = arg(n, 1);
        for (int32_t k = 2; k <= n; ++k) r = count > 0 ? std::max(r, arg(n, k)) : std::min(r, arg(n, k));
        pop(n);
        return push(r);
    }
    int32_t aggregate_term(int32_t delta) {
        int32_t& c = pending_.back();
        c += delta;
        if (std::abs(c) < 128) return 0;
        const int32_t s = combine(c);
        c = delta;
        return s;
    }
    int32_t popset() {
        if (loops_.empty()) return SCAL_BAD_OPCODE;
        const int32_t c = pending_.back();
        if (c == 0) {
            const int32_t before = il(ip_ - 3);
            if ((before == OP_MAX || before == OP_MIN) && il(ip_ - 4) != OP_NOP_CLOSE)
                return SCAL_EMPTY_AGGREGATE;
        }
        int32_t s = 0;
        if (std::abs(c) >= 2) s = combine(c);
        frame_.resize(loops_.back().frame_base);
        if (loops_.back().pick >= 0) picks_.resize(static_cast<size_t>(loops_.back().pick_first));
        loops_.pop_back();
        pending_.pop_back();
        return s;
    }

    int32_t push_text() {
        const int32_t n = il(++ip_);
        std::string t(static_cast<size_t>(std::max(n, 0)), ' ');
        for (int32_t k = 0; k < n; ++k) {
            const int32_t w = il(ip_ + 1 + k / 4);
            char bytes[4];
            std::memcpy(bytes, &w, 4);
            t[k] = bytes[k % 4];
        }
        ip_ += (n + 3) / 4;
        int32_t slot = 0;
        if (int32_t s = text_slot(std::move(t), slot)) return s;
        return push(n, TAG_TEXT, slot);
    }

    int32_t add_texts() {
        if (depth_ == 0) return write_op(KSOP_PLUS);
        const bool ta = argtag(2, 1) == TAG_TEXT, tb = argtag(2, 2) == TAG_TEXT;
        if (ta != tb) return SCAL_TEXT_ARGUMENT;
        if (!ta) return apply(2, KSOP_PLUS, [](const double* a, double& r) { return r = a[0] + a[1], true; });
        const int32_t sa = slot_[sp() - 2], sb = slot_[sp() - 1];
        std::string joined = texts_[sa - 1] + texts_[sb - 1];
        texts_[sa - 1] = joined;
        pop(2);
        return push(static_cast<double>(joined.size()), TAG_TEXT, sa);
    }

    // IN and INDEX: the member number of the argument(s) in set s.
    int32_t member_lookup(int32_t op) {
        const int32_t s = il(++ip_);
        int32_t m = 0, n = 1;
        if (s <= 0) {
            // A member of no named set: a name the compiler already resolved
            // arrives as its position, any other as a text to look up among
            // the members of every primitive set.
            int32_t pos = static_cast<int32_t>(arg(1, 1));
            if (argtag(1, 1) == TAG_TEXT) {
                std::string name = text_of(1, 1);
                for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
                name.resize(NAMELEN, ' ');
                int32_t set = 0;
                pos = 0;
                FIND_PRIMITIVE_MEMBER(work_, st_, name.data(), set, pos);
            }
            m = std::max(pos, 0);
        } else {
            const int32_t d = geti(st_.SETIXBEGH, s + 1) - geti(st_.SETIXBEGH, s);
            n = std::max(d, 1);
            for (int32_t k = 1; k <= n; ++k) {
                if (argtag(n, k) != TAG_TEXT) continue;
                const int32_t ix = d == 0 ? s : geti(st_.IXSETLSTH, geti(st_.SETIXBEGH, s) + k - 1);
                std::string name = text_of(n, k);
                for (char& ch : name) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
                const int32_t lo = geti(st_.SETELEMH, ix), hi = lo + geti(st_.SETCARDH, ix) - 1;
                int32_t entry = 0;
                NAME_TABLE_FIND_IN_RANGE(work_, st_, st_.ELEMNAMEH, name.data(),
                                         static_cast<int32_t>(name.size()), st_.ELEMHASHH,
                                         st_.ELEMHASHSZ, lo, hi, entry);
                val_[sp() - n + k - 1] = entry >= lo && entry <= hi ? entry - lo + 1 : 0;
            }
            if (d == 0) {
                const double x = arg(1, 1);
                const double r = x < 0 ? -std::floor(-x + 0.5) : std::floor(x + 0.5);
                m = (r < 1 || r > geti(st_.SETCARDH, s)) ? 0 : static_cast<int32_t>(r);
            } else {
                int32_t p = 0;
                SET_MEMBER_POSITION(work_, st_, 0, s, 0, val_.data(), scratch_.object_marks(sp() + 1), sp(), p);
                m = p >= 1 ? (p + d - 1) / d : 0;
            }
        }
        pop(n);
        return constant(op == OP_IN ? (m >= 1 ? 1.0 : 0.0) : m);
    }

    int32_t date_to_stm() {
        for (int32_t k = 1; k <= 6; ++k)
            if (argtag(6, k) != TAG_VALUE) return SCAL_BAD_OPCODE;
        int32_t f[5];
        for (int32_t k = 0; k < 5; ++k) {
            const double x = arg(6, k + 1);
            if (x != std::trunc(x) || std::fabs(x) > INT_LIMIT) return numeric_failure();
            f[k] = static_cast<int32_t>(x);
        }
        double v = 0.0;
        if (!is_true(DATE_TO_STM(st_, f[0], f[1], f[2], f[3], f[4], arg(6, 6), v))) return numeric_failure();
        pop(6);
        return constant(v);
    }
    int32_t stm_part(int32_t op) {
        if (argtag(1, 1) != TAG_VALUE) return SCAL_TIME_ARGUMENT;
        int32_t y, mo, d, h, mi, wd;
        double sec;
        if (!is_true(STM2DMY(st_, arg(1, 1), y, mo, d, h, mi, sec, wd))) return numeric_failure();
        double r = 0;
        switch (op) {
        case OP_STM2YR: r = y; break;
        case OP_STM2MON: r = mo; break;
        case OP_STM2DAY: r = d; break;
        case OP_STM2HR: r = h; break;
        case OP_STM2MIN: r = mi; break;
        case OP_STM2SEC: r = sec; break;
        default: r = wd; break;
        }
        pop(1);
        return constant(r);
    }

    int32_t distribution(int32_t op);
    int32_t dispatch(int32_t op, bool& ended);
};

// The scalar opcode each distribution function of the language writes; its
// argument count, distribution type and function kind come from the solver
// library's opcode table, so every code has one arity.
int32_t distribution_code(int32_t op) {
    static constexpr int32_t codes[] = {
        KSOP_EP_BTDENS, KSOP_EP_CCDENS, KSOP_EP_CXDENS, KSOP_EP_EXPDENS, KSOP_EP_FDENS,
        KSOP_EP_GADENS, KSOP_EP_GUDENS, KSOP_EP_LADENS, KSOP_EP_LGTDENS, KSOP_EP_LGNMDENS,
        KSOP_EP_NRMDENS, KSOP_EP_PTDENS, KSOP_EP_TDENS, KSOP_EP_TRIADENS, KSOP_EP_UNIFDENS,
        KSOP_EP_WBDENS, KSOP_EP_BNDENS, KSOP_EP_GEDENS, KSOP_EP_HGDENS, KSOP_EP_LGDENS,
        KSOP_EP_NGBNDENS, KSOP_EP_PSDENS,                                   // 171-192
        KSOP_EP_PBTINV, KSOP_EP_PCCINV, KSOP_EP_PCXINV, KSOP_EP_EXPNINV, KSOP_EP_PFDINV,
        KSOP_EP_PGAINV, KSOP_EP_PGUINV, KSOP_EP_PLAINV, KSOP_EP_LGTINV, KSOP_EP_LGNMINV,
        KSOP_EP_NRMINV, KSOP_EP_PPTINV, KSOP_EP_PTDINV, KSOP_EP_TRIANINV, KSOP_EP_UNIFMINV,
        KSOP_EP_PWBINV, KSOP_EP_PBNINV, KSOP_EP_PGEINV, KSOP_EP_PHGINV, KSOP_EP_PLGINV,
        KSOP_EP_NGBNINV, KSOP_EP_PPSINV,                                    // 193-214
        KSOP_EP_PBT, KSOP_EP_PCC, KSOP_PCX, KSOP_EP_EXPN, KSOP_PFD, KSOP_EP_PGA, KSOP_EP_PGU,
        KSOP_EP_PLA, KSOP_EP_LGT, KSOP_EP_LGNM, KSOP_EP_NRM, KSOP_EP_PPT, KSOP_PTD,
        KSOP_EP_TRIAN, KSOP_EP_UNIFM, KSOP_EP_PWB, KSOP_PBN, KSOP_EP_PGE, KSOP_PHG, KSOP_EP_PLG,
        KSOP_EP_NGBN, KSOP_PPS,                                             // 215-236
        KSOP_EP_BBDENS, KSOP_EP_PBBINV, KSOP_EP_PBB, KSOP_EP_PSSDENS, KSOP_EP_SSINV, KSOP_EP_PSS,
    };
    return codes[op - OP_PBETAPDF];
}

template <typename Out>
int32_t RowScalarizer<Out>::distribution(int32_t op) {
    const int32_t code = distribution_code(op);
    const ScalarOpcodeInfo& info = SCALAR_OPCODE_INFO[code - KSOP_FIRST];
    const int32_t n = info.arguments;
    if (depth_ == 0) return write_op(code);
    // A text argument is refused for every distribution function.
    if (any_text(n)) return SCAL_TEXT_ARGUMENT;
    double params[3] = {0.0, 0.0, 0.0};
    for (int32_t k = 1; k < n && k <= 3; ++k) params[k - 1] = arg(n, k);
    double point = arg(n, n);
    int32_t dist = info.distribution, kind = info.kind, s = 0;
    const double r = EVAL_DISTRIBUTION(st_, dist, params, kind, point, s);
    if (s == 1) return SCAL_HEAP;
    if (s != 0) return numeric_failure();
    pop(n);
    return push(r);
}

bool checked_power(double a, double b, double bigm, double& r) {
    if (a == 0.0) {
        if (b <= 0.0) return false;
        r = 0.0;
        return true;
    }
    if (a < 0.0) {
        if (b != std::trunc(b)) return false;
        r = korva::power_value(-a, b);
        if (std::fmod(std::fabs(b), 2.0) == 1.0) r = -r;
    } else {
        r = korva::power_value(a, b);
    }
    return std::isfinite(r) && std::fabs(r) < bigm;
}

// The integer part toward zero, with a relative tolerance for values that
// lie just below a whole number.
double split_int(double x) {
    double r = std::trunc(x);
    const double next = r + (x >= 0 ? 1.0 : -1.0);
    if (std::fabs(next - x) <= 1e-12 * std::max(1.0, std::fabs(x))) r = next;
    return r;
}

template <typename Out>
int32_t RowScalarizer<Out>::dispatch(int32_t op, bool& ended) {
    using F = const double*;
    const double bigm = st_.BIGM;
    switch (op) {
    case OP_BEGSUBSCR: {
        int32_t s = 0;
        if (loop_subscript(s)) return s;
        ++depth_;
        return 0;
    }
    case OP_STOPGEN: case OP_BEGCND: ++depth_; return 0;
    case OP_BEGINGEN: case OP_ENDSUBSCR: case OP_ENDCND: --depth_; return 0;
    case OP_NOP: case OP_SUBND: case OP_SLBND: case OP_WARN: case OP_BIN: case OP_FREE:
    case OP_IMPORT: case OP_BND: case OP_ROWNAME: case OP_GIN: case OP_BEGFOR: case OP_ENDFOR:
    case OP_BEGROW:
        return 0;
    case OP_LINEMARK:
        errs_.line = il(++ip_);
        errs_.line_set = true;
        return 0;
    case OP_NOP_CLOSE: {
        const int32_t k = il(++ip_);
        if (depth_ == 0 && k == 44) marker(KSOP_MARK_MAX_TERM);
        return 0;
    }
    case OP_ENDROW: ended = true; return 0;
    case OP_PUSHN: {
        double x;
        int32_t w[4] = {0, 0, 0, 0};
        for (int32_t k = 0; k < st_.NWREAL && k < 4; ++k) w[k] = il(ip_ + 1 + k);
        GET_INLINE_REAL(st_, w, x);
        ip_ += st_.NWREAL;
        return constant(x);
    }
    case OP_PUSHV: return variable(il(++ip_));
    case OP_PUSHS: {
        const int32_t a = il(++ip_), s = il(++ip_);
        const int32_t d = geti(st_.SETIXBEGH, s + 1) - geti(st_.SETIXBEGH, s);
        int32_t v = 0;
        SET_MEMBER_POSITION(work_, st_, a, s, 0, val_.data(), scratch_.object_marks(sp() + 1), sp(), v);
        pop(std::max(d, 1));
        return v < 1 ? constant(0.0) : variable(v);
    }
    case OP_PUSHX: {
        const int32_t k = il(++ip_);
        return constant(k >= 1 && k <= static_cast<int32_t>(frame_.size()) ? frame_[k - 1] : 0);
    }
    case OP_PUSHZ:
        if (il(++ip_) != 1) STOP_RUN("MULTIPLE 0 PUSH");
        return constant(0.0);
    case OP_SETUP: return setup(il(++ip_));
    case OP_GETNEXT: return loops_.empty() ? SCAL_BAD_OPCODE : getnext();
    case OP_GOTO: return jump_from(++ip_);
    case OP_IFGOTO: {
        const double c = sp() > 0 ? val_[sp() - 1] : 0.0;
        pop(1);
        ++ip_;
        return c != 0.0 ? 0 : jump_from(ip_);
    }
    case OP_POPSET: return popset();
    case OP_PUSH_INF:
        if (il(ip_ + 1) == OP_NEGATE) ++ip_;
        return 0;
    case OP_PUSH_STR: return push_text();
    case OP_PUSHSETN:
        errs_.ia2 = il(++ip_);
        errs_.ia2_set = true;
        return SCAL_SET_IN_ROW;
    case OP_MAX: return aggregate_term(1);
    case OP_MIN: return aggregate_term(-1);
    case OP_SIZE: {
        const int32_t s = il(++ip_);
        int32_t bs = 0;
#pragma omp critical(scalar_build_set)
        BUILD_SET(work_, st_, s, bs);
        scratch_.layouts.clear();  // read again after a set is built
        if (bs > 0) return SCAL_HEAP;
        return constant(geti(st_.SETCARDH, s));
    }
    case OP_DUPETOS:
        if (sp() < 1) return SCAL_BAD_OPCODE;
        return push(val_[sp() - 1], tag_[sp() - 1], slot_[sp() - 1]);
    case OP_CONVEXROW: case OP_QCONVEXROW: convex_ = 1; return 0;
    case OP_CONCAVEROW: convex_ = 2; return 0;

    case OP_NEGATE: return apply(1, KSOP_NEGATE, [](F a, double& r) { return r = -a[0], true; });
    case OP_NOT: return apply(1, KSOP_NOT, [](F a, double& r) { return r = a[0] == 0 ? 1 : 0, true; });
    case OP_ADD: return add_texts();
    case OP_SUB: return apply(2, KSOP_MINUS, [](F a, double& r) { return r = a[0] - a[1], true; });
    case OP_MUL: return apply(2, KSOP_MULTIPLY, [](F a, double& r) { return r = a[0] * a[1], true; });
    case OP_DIV:
        return apply(2, KSOP_DIVIDE, [&](F a, double& r) {
            if (std::fabs(a[1]) < 1 && std::fabs(a[1]) * st_.PINF < std::fabs(a[0])) return false;
            return r = a[0] / a[1], true;
        });
    case OP_POW: case OP_POW_FUNCTION: {
        const int32_t s = apply(2, KSOP_POWER, [&](F a, double& r) { return checked_power(a[0], a[1], bigm, r); });
        if (s == 0 && depth_ == 0 && op == OP_POW_FUNCTION && !last_folded_) marker(KSOP_MARK_POWER_FUNCTION);
        return s;
    }
    case OP_CMPEQ: return apply(2, KSOP_EQUAL, [](F a, double& r) { return r = a[0] == a[1], true; });
    case OP_CMPNE: return apply(2, KSOP_NOTEQUAL, [](F a, double& r) { return r = a[0] != a[1], true; });
    case OP_CMPLE: return apply(2, KSOP_LTOREQ, [](F a, double& r) { return r = a[0] <= a[1], true; });
    case OP_CMPGE: return apply(2, KSOP_GTOREQ, [](F a, double& r) { return r = a[0] >= a[1], true; });
    case OP_CMPLT: return apply(2, KSOP_LTHAN, [](F a, double& r) { return r = a[0] < a[1], true; });
    case OP_CMPGT: return apply(2, KSOP_GTHAN, [](F a, double& r) { return r = a[0] > a[1], true; });
    case OP_AND: return apply(2, KSOP_AND, [](F a, double& r) { return r = (a[0] != 0 && a[1] != 0), true; });
    case OP_OR: return apply(2, KSOP_OR, [](F a, double& r) { return r = (a[0] != 0 || a[1] != 0), true; });
    case OP_ABS: return apply(1, KSOP_ABS, [](F a, double& r) { return r = std::fabs(a[0]), true; });
    case OP_SIN: return apply(1, KSOP_SIN, [](F a, double& r) { return r = std::sin(a[0]), true; });
    case OP_COS: return apply(1, KSOP_COS, [](F a, double& r) { return r = std::cos(a[0]), true; });
    case OP_TAN: return apply(1, KSOP_TAN, [](F a, double& r) { return r = std::tan(a[0]), true; });
    case OP_LOG: return apply(1, KSOP_LN, [](F a, double& r) { return a[0] >= 1e-30 && (r = std::log(a[0]), true); });
    case OP_LOG10:
        return apply(1, KSOP_LOG10, [](F a, double& r) { return a[0] >= 1e-30 && (r = std::log10(a[0]), true); });
    case OP_EXP:
        return apply(1, KSOP_EXP, [&](F a, double& r) {
            if (a[0] <= -bigm) return r = 0.0, true;
            return a[0] < bigm && (r = std::exp(a[0]), true);
        });
    case OP_FPA:
        return apply(2, KSOP_FPA, [](F a, double& r) {
            if (a[0] < 0 || a[1] < 0) return false;
            return r = a[0] == 0 ? a[1] : (1 - std::pow(1 + a[0], -a[1])) / a[0], true;
        });
    case OP_FPL:
        return apply(2, KSOP_FPL, [](F a, double& r) {
            return a[0] >= 0 && a[1] >= 0 && (r = std::pow(1 + a[0], -a[1]), true);
        });
    case OP_PSN: return library(op, 1, KSOP_PSN);
    case OP_PSL: return library(op, 1, KSOP_PSL);
    case OP_PBN: return library(op, 3, KSOP_EP_PBN);
    case OP_PEL: return library(op, 2, KSOP_PEL);
    case OP_PEB: return library(op, 2, KSOP_PEB);
    case OP_PPS: return library(op, 2, KSOP_PPS);
    case OP_PPL: return library(op, 2, KSOP_PPL);
    case OP_PFS: return library(op, 3, KSOP_PFS);
    case OP_PTD: return library(op, 2, KSOP_PTD);
    case OP_PCX: return library(op, 2, KSOP_PCX);
    case OP_PFD: return library(op, 3, KSOP_PFD);
    case OP_LGM: return library(op, 1, KSOP_LGM);
    case OP_PHG: return library(op, 4, KSOP_PHG);
    case OP_RAND: return library(op, 1, KSOP_RAND);
    case OP_MOD: return library(op, 2, KSOP_MOD);
    case OP_NORMSINV:
        return apply(1, KSOP_NORMSINV, [&](F a, double& r) {
            int32_t s = 0;
            if (a[0] < 0 || a[0] > 1) return false;
            SYMBOLIC_LIBRARY_FOLD(work_, st_, op, 1, a, r, s);
            return s == 0;
        });
    case OP_NORMSDENS: return library(op, 1, KSOP_NORMSDENS);
    case OP_NORMINV: return library(op, 3, KSOP_NORMINV);
    case OP_TRIAINV: return library(op, 4, KSOP_TRIAINV);
    case OP_EXPOINV: return library(op, 2, KSOP_EXPOINV);
    case OP_UNIFINV: return library(op, 3, KSOP_UNIFINV);
    case OP_ROUND: return library(op, 2, KSOP_EP_ROUND);
    case OP_ROUNDUP: return library(op, 2, KSOP_EP_ROUNDUP);
    case OP_ROUNDDOWN: return library(op, 2, KSOP_EP_ROUNDDOWN);
    case OP_LMTD: return library(op, 2, KSOP_EP_LMTD);
    case OP_RLMTD: return library(op, 2, KSOP_EP_RLMTD);
    case OP_SIGN: return apply(1, KSOP_SIGN, [](F a, double& r) { return r = a[0] > 0 ? 1 : a[0] < 0 ? -1 : 0, true; });
    case OP_FLOOR: return apply(1, KSOP_FLOOR, [](F a, double& r) { return r = split_int(a[0]), true; });
    case OP_INT:
        return apply(1, KSOP_INT, [](F a, double& r) {
            if (std::fabs(a[0]) >= INT_LIMIT) return false;
            r = std::trunc(a[0]);
            if (a[0] < 0) r -= 1;
            return true;
        });
    case OP_WRAP:
        return apply(2, KSOP_WRAP, [](F a, double& r) {
            if (a[1] < 1e-30) return false;
            r = std::fmod(a[0] - 1, a[1]) + 1;
            if (r < 1) r += a[1];
            return true;
        });
    case OP_IF:
        if (depth_ == 0) {
            return write_if();
        } else {
            const int32_t pick = arg(3, 1) != 0 ? sp() - 2 : sp() - 1;
            const double v = val_[pick];
            const int32_t t = tag_[pick], sl = slot_[pick];
            pop(3);
            return push(v, t, sl);
        }
    case OP_SQRT: return apply(1, KSOP_SQRT, [](F a, double& r) { return a[0] >= 0 && (r = std::sqrt(a[0]), true); });
    case OP_SQR: return apply(1, KSOP_SQR, [](F a, double& r) { return r = a[0] * a[0], true; });
    case OP_PI: return apply(0, KSOP_PI, [](F, double& r) { return r = 3.141592653589793, true; });
    case OP_ATAN2:
        return apply(2, KSOP_ATAN2, [](F a, double& r) {
            return !(a[0] == 0 && a[1] == 0) && (r = std::atan2(a[1], a[0]), true);
        });
    case OP_ATAN: return apply(1, KSOP_ATAN, [](F a, double& r) { return r = std::atan(a[0]), true; });
    case OP_ASIN: return apply(1, KSOP_ASIN, [](F a, double& r) { return r = std::asin(a[0]), !std::isnan(r); });
    case OP_ACOS: return apply(1, KSOP_ACOS, [](F a, double& r) { return r = std::acos(a[0]), !std::isnan(r); });
    case OP_SINH: return apply(1, KSOP_SINH, [](F a, double& r) { return r = std::sinh(a[0]), std::isfinite(r); });
    case OP_COSH: return apply(1, KSOP_COSH, [](F a, double& r) { return r = std::cosh(a[0]), std::isfinite(r); });
    case OP_TANH: return apply(1, KSOP_TANH, [](F a, double& r) { return r = std::tanh(a[0]), true; });
    case OP_ASINH: return apply(1, KSOP_ASINH, [](F a, double& r) { return r = std::asinh(a[0]), true; });
    case OP_ACOSH: return apply(1, KSOP_ACOSH, [](F a, double& r) { return a[0] > 1 && (r = std::acosh(a[0]), true); });
    case OP_ATANH:
        return apply(1, KSOP_ATANH, [](F a, double& r) { return std::fabs(a[0]) < 1 && (r = std::atanh(a[0]), true); });
    case OP_LOGB:
        return apply(2, KSOP_LOGB, [](F a, double& r) {
            return a[0] > 0 && a[1] > 0 && a[1] != 1 && (r = std::log(a[0]) / std::log(a[1]), true);
        });
    case OP_SIGNPOWER:
        return apply(2, KSOP_EP_SIGNPOWER, [&](F a, double& r) {
            if (!checked_power(std::fabs(a[0]), a[1], bigm, r)) return false;
            if (a[0] < 0) r = -r;
            return true;
        });
    case OP_SMAX: case OP_SMIN: {
        const int32_t n = il(++ip_);
        if (depth_ == 0) return write_op(op == OP_SMAX ? KSOP_MAX : KSOP_MIN, n);
        if (any_text(n)) return SCAL_TEXT_ARGUMENT;
        return combine(op == OP_SMAX ? n : -n);
    }
    case OP_USER: case OP_MULTINV: {
        const int32_t n = il(++ip_);
        const int32_t code = op == OP_USER ? KSOP_USER : KSOP_MULTINV;
        if (depth_ == 0) return write_op(code, n);
        if (any_text(n)) return SCAL_TEXT_ARGUMENT;
        std::vector<double> a(static_cast<size_t>(std::max(n, 1)));
        for (int32_t k = 1; k <= n; ++k) a[k - 1] = arg(n, k);
        double r = 0.0;
        if (op == OP_MULTINV) {
            const int32_t kk = (n - 1) / 2;
            for (int32_t j = 1; j <= kk; ++j)
                if (a[j] < 0 || a[j] > 1) return numeric_failure();
            r = n >= 3 ? a[n - 1] : (n >= 2 ? a[1] : 0.0);
            if (n >= 3 && a[0] > 0) {
                double sum = 0.0;
                for (int32_t j = 1; j <= kk; ++j) {
                    sum += a[j];
                    if (sum >= a[0]) {
                        r = a[kk + j];
                        break;
                    }
                }
            } else if (n >= 3) {
                r = a[kk + 1];
            }
        } else {
            int32_t s = 0;
            SYMBOLIC_LIBRARY_FOLD(work_, st_, op, n, a.data(), r, s);
            if (s != 0) return numeric_failure();
        }
        pop(n);
        return push(r);
    }
    case OP_IN: case OP_INDEX: return member_lookup(op);
    case OP_YMD2STM: return date_to_stm();
    case OP_STM2YR: case OP_STM2MON: case OP_STM2DAY: case OP_STM2HR: case OP_STM2MIN:
    case OP_STM2SEC: case OP_STM2DWK:
        return stm_part(op);
    case OP_STMNOW: return constant(TODAY_STM(st_));
    default: break;
    }
    if (op >= OP_PBETAPDF && op <= OP_PSMSTCDF) return distribution(op);
    return ILIST_OPCODE_VALID(op) && !ILIST_OPCODE_RESERVED(op) ? SCAL_NOT_BUILT : SCAL_BAD_OPCODE;
}

// Loads row r's frame: the second half of a named row's frame values.
int32_t load_frame(WORKWORD* work, PRXTYPE& st, int32_t r, std::vector<int32_t>& frame) {
    int32_t s, e, named;
    GET_INT_ELEMENT(block_addr(work, st, st.ROWBEGH), r, s);
    GET_INT_ELEMENT(block_addr(work, st, st.ROWBEGH), r + 1, e);
    GET_INT_ELEMENT(block_addr(work, st, st.ROWNAMEH), r, named);
    int32_t n = e - s;
    if (n >= 1 && named >= 1) {
        n /= 2;
        s += n;
    }
    if (n > SCAL_MAX_FRAME) return SCAL_FRAME_TOO_LONG;
    frame.assign(static_cast<size_t>(std::max(n, 0)), 0);
    for (int32_t k = 0; k < n; ++k) GET_INT_ELEMENT(block_addr(work, st, st.SAROWH), s + k, frame[k]);
    return 0;
}

int32_t row_start(WORKWORD* work, PRXTYPE& st, int32_t r) {
    int32_t v;
    GET_INT_ELEMENT(block_addr(work, st, st.ROWI1H), r, v);
    return v;
}

}  // namespace

void RowErrorArgs::write_traces(PRXTYPE& st) {
    for (const std::string& line : traces) WRITE_LINE(st, st.OUTUNIT, line.data(), static_cast<int32_t>(line.size()));
    if (!traces.empty()) host().PRINTB();
    traces.clear();
}

void RowErrorArgs::apply(PRXTYPE& st) const {
    if (line_set) st.ERRLINE = line;
    if (ia1_set) st.ERRIA1 = ia1;
    if (ia2_set) st.ERRIA2 = ia2;
    if (ia3_set) st.ERRIA3 = ia3;
}

// ---- serial buffers ------------------------------------------------------------

void PUSH_SCALAR_WORD(WORKWORD* work, PRXTYPE& st, int32_t word) {
    PUT_INT_ELEMENT(scalar_array(work, st, st.SCINSH), ++st.NSCINS, word);
}

void GROW_SCALAR_INS(WORKWORD* work, PRXTYPE& st, int32_t need, int32_t& status) {
    status = 0;
    if (st.SCINSH == 0) st.MAXSCINS = 0;  // an array cleared with the work array has no room
    if (st.NSCINS + need <= st.MAXSCINS) return;
    int32_t want;
    if (st.MAXSCINS < 240000000) {
        want = 2 * (st.MAXSCINS + need);
        if (want <= 1024) want = 1024;
    } else {
        want = static_cast<int32_t>(static_cast<float>(static_cast<float>(st.NSCINS + need) * 1.1f));
    }
    const int32_t asked = want;
    resize_scalar_array(work, st, BLKINT, want, st.SCINSH, status);
    if (status != 0) {
        if (st.TRACELV >= 1)
            trace_line(st, ListLine().text(" UNSUCCESSFUL SCALAR INS ALLOCATION OF: ").integer(asked).str());
        return;
    }
    st.MAXSCINS = want;
    if (st.TRACELV >= 1)
        trace_line(st, ListLine().text(" SUCCESSFUL SCALAR INS ALLOCATION OF: ").integer(asked).str());
}

void PUSH_SCALAR_CONSTANT(WORKWORD* work, PRXTYPE& st, double value, int32_t& status) {
    status = 0;
    if (st.SCCONH == 0) st.MAXSCCON = 0;
    if (st.NSCCON >= st.MAXSCCON) {
        int32_t want = 2 * st.MAXSCCON;
        if (want <= 1024) want = 1024;
        resize_scalar_array(work, st, BLKREAL8, want, st.SCCONH, status);
        if (status != 0) return;
        st.MAXSCCON = want;
    }
    PUT_DBL_ELEMENT(scalar_array(work, st, st.SCCONH), ++st.NSCCON, value);
    PUSH_SCALAR_WORD(work, st, st.SCCONBASE + st.NSCCON - 1);
}

// ---- the two scalarizers ---------------------------------------------------------

void SCALARIZE_ROW_P(WORKWORD* work, PRXTYPE& st, int32_t start, const int32_t* frame,
                     int32_t frame_len, int32_t& stage, int32_t& convex, int32_t& random,
                     intptr_t& words, int32_t& nwords, intptr_t& consts, int32_t& nconsts,
                     int32_t& status) {
    RowErrorArgs errs;
    BufferOut out{st, errs.traces};
    RowScratch scratch;
    RowScalarizer<BufferOut> r(work, st, out, errs, scratch, true);
    status = r.run(start, frame, frame_len, stage, convex, random);
    errs.write_traces(st);
    words = out.words;
    nwords = out.nwords;
    consts = out.consts;
    nconsts = out.nconsts;
    errs.apply(st);
}

// The row's frame, with its trace lines (TRACE 1) kept for the caller.
static int32_t load_traced_frame(WORKWORD* work, PRXTYPE& st, int32_t row, std::vector<int32_t>& frame,
                                 RowErrorArgs& errs) {
    const int32_t status = load_frame(work, st, row, frame);
    if (status != 0) return status;
    if (st.TRACELV >= 1) {
        ListLine a, b;
        a.text("LOADING FRAME FOR ROW, FRAME LENGTH =").integer(row).integer(static_cast<int32_t>(frame.size()));
        b.text("FRAME: ");
        for (size_t k = 0; k < frame.size() && k < 5; ++k) b.integer(frame[k]);
        errs.traces.push_back(a.str());
        errs.traces.push_back(b.str());
    }
    return 0;
}

void LOAD_ROW_FRAME_WORKER(WORKWORD* work, PRXTYPE& st, int32_t row, int32_t& stage,
                           int32_t& convex, int32_t& random, intptr_t& words, int32_t& nwords,
                           intptr_t& consts, int32_t& nconsts, RowErrorArgs& errs, int32_t& status) {
    convex = random = 0;
    stage = -1;
    words = consts = 0;
    nwords = nconsts = 0;
    std::vector<int32_t> frame;
    status = load_traced_frame(work, st, row, frame, errs);
    if (status != 0) return;
    BufferOut out{st, errs.traces};
    RowScratch scratch;
    RowScalarizer<BufferOut> r(work, st, out, errs, scratch, true);
    status = r.run(row_start(work, st, row), frame.data(), static_cast<int32_t>(frame.size()), stage,
                   convex, random);
    words = out.words;
    nwords = out.nwords;
    consts = out.consts;
    nconsts = out.nconsts;
}

ScalarArena::~ScalarArena() { release(); }

void ScalarArena::release() {
    for (const Chunk& chunk : chunks) hugepages::Allocator<char>().deallocate(chunk.at, chunk.bytes);
    std::vector<Chunk>().swap(chunks);
    std::vector<Piece>().swap(pieces);
    words = nullptr;
    consts = nullptr;
    nwords = wcap = nconsts = ccap = 0;
    std::vector<int32_t>().swap(frame);
    delete scratch;
    scratch = nullptr;
}

void LOAD_ROW_FRAME_ARENA(WORKWORD* work, PRXTYPE& st, int32_t row, int32_t& stage, int32_t& convex,
                          int32_t& random, ScalarArena& arena, ArenaRow& code, RowErrorArgs& errs,
                          int32_t& status) {
    convex = random = 0;
    stage = -1;
    code = ArenaRow{};
    if (arena.scratch == nullptr) {
        arena.scratch = new (std::nothrow) RowScratch;
        if (arena.scratch == nullptr) {
            status = SCAL_HEAP;
            return;
        }
    }
    std::vector<int32_t>& frame = arena.frame;
    status = load_traced_frame(work, st, row, frame, errs);
    if (status != 0) return;
    ArenaOut out{st, arena};
    RowScalarizer<ArenaOut> r(work, st, out, errs, *arena.scratch, true);
    status = r.run(row_start(work, st, row), frame.data(), static_cast<int32_t>(frame.size()), stage,
                   convex, random);
    if (status != 0) return;
    code = out.code();
}

void LOAD_ROW_FRAME(WORKWORD* work, PRXTYPE& st, int32_t row, int32_t& stage, int32_t& convex,
                    int32_t& random, intptr_t& words, int32_t& nwords, intptr_t& consts,
                    int32_t& nconsts, int32_t& status) {
    RowErrorArgs errs;
    LOAD_ROW_FRAME_WORKER(work, st, row, stage, convex, random, words, nwords, consts, nconsts, errs, status);
    errs.write_traces(st);
    errs.apply(st);
}

void SCALARIZE_ROW(WORKWORD* work, PRXTYPE& st, int32_t start, const int32_t* frame,
                   int32_t frame_len, int32_t& stage, int32_t& convex, int32_t& random,
                   int32_t& status, bool fold) {
    ModelOut out{work, st};
    RowErrorArgs errs;
    RowScratch scratch;
    RowScalarizer<ModelOut> r(work, st, out, errs, scratch, fold);
    status = r.run(start, frame, frame_len, stage, convex, random);
    errs.apply(st);
}

void LOAD_ROW_FRAME_SERIAL(WORKWORD* work, PRXTYPE& st, int32_t row, int32_t& stage,
                           int32_t& convex, int32_t& random, int32_t& status, bool fold) {
    convex = random = 0;
    std::vector<int32_t> frame;
    status = load_frame(work, st, row, frame);
    if (status != 0) return;
    SCALARIZE_ROW(work, st, row_start(work, st, row), frame.data(), static_cast<int32_t>(frame.size()),
                  stage, convex, random, status, fold);
}

bool LOAD_ROW_PARTS(WORKWORD* work, PRXTYPE& st, int32_t row, int32_t threads, ScalarArena* const* arenas,
                    std::vector<ArenaRowPart>& parts) {
    using Scalarizer = RowScalarizer<ArenaOut>;
    parts.clear();
    // Stochastic rows note stages and random variables, and traced rows
    // write lines: those run whole.
    if (threads < 2 || st.NSTAGES >= 0 || st.TRACELV >= 1) return false;
    for (int32_t t = 0; t < threads; ++t)
        if (arenas[t]->scratch == nullptr && (arenas[t]->scratch = new (std::nothrow) RowScratch) == nullptr)
            return false;
    ScalarArena& home = *arenas[0];
    if (load_frame(work, st, row, home.frame) != 0) return false;
    const std::vector<int32_t> frame = home.frame;
    const int32_t start = row_start(work, st, row), frame_len = static_cast<int32_t>(frame.size());
    // The row up to its loop's second member, or a later one while constants
    // are held (the sum's start, and members whose terms are constants or
    // left out by a condition): the state every part starts from.
    RowErrorArgs errs;
    ArenaOut lead_out{st, home};
    Scalarizer lead(work, st, lead_out, errs, *home.scratch, true);
    int32_t first = 2;
    lead.pause_at(first);
    int32_t status = lead.open(start, frame.data(), frame_len);
    const int32_t members = lead.members();
    while (status == kPaused && lead.holds_constants() && first < members && first < kSettleMembers) {
        lead.pause_at(++first);
        status = lead.resume();
    }
    if (status != kPaused || members < ROW_PART_MEMBERS) {
        lead_out.restart();
        return false;
    }
    Scalarizer::State second;
    lead.save(second);
    const int32_t npieces = std::min(threads, members - first + 1);
    struct Piece {
        int32_t status = 0, arena = 0;
        bool ok = false, folded = false, rewrite = false;
        ArenaRow code{};
    };
    std::vector<Piece> pieces(static_cast<size_t>(npieces));
    parts.push_back({0, lead_out.code()});
#pragma omp parallel for schedule(static, 1) num_threads(threads)
    for (int32_t p = 0; p < npieces; ++p) {
        Piece& piece = pieces[static_cast<size_t>(p)];
        const int32_t t = omp_get_thread_num();
        ScalarArena& arena = *arenas[t];
        // Members first .. members, cut into equal ranges [from, to).
        const int32_t from = first + static_cast<int32_t>(int64_t{members - first + 1} * p / npieces);
        const int32_t to = first + static_cast<int32_t>(int64_t{members - first + 1} * (p + 1) / npieces);
        const bool last = p + 1 == npieces;
        stagetimes::Stage stage(
            [&] {
                return "  row " + std::to_string(row) + " part " + std::to_string(p + 1) + " of " +
                       std::to_string(npieces) + " on " + std::to_string(t);
            },
            0);
        RowErrorArgs piece_errs;
        ArenaOut out{st, arena};
        Scalarizer r(work, st, out, piece_errs, *arena.scratch, true);
        piece.status = out.start();
        if (piece.status == 0) {
            r.restore(second);
            r.seek(from);
            r.pause_at(last ? 0 : to);
            piece.status = r.resume();
            piece.ok = last ? piece.status == 0 : piece.status == kPaused && r.goes_on_as(second);
            piece.folded = r.folded();
            if (last) {
                int32_t row_stage = 0, convex = 0, random = 0;
                r.folded(false);  // whether the parts folded is decided below, for them all
                piece.status = r.close(piece.status, start, frame.data(), frame_len, row_stage, convex, random);
                piece.rewrite = !r.ends_linear();
                // A convex or concave mark goes on the row list: such rows run whole.
                piece.ok = piece.ok && piece.status == 0 && convex == 0;
            }
        }
        piece.arena = t;
        piece.code = out.code();
    }
    bool folded = false;
    for (const Piece& piece : pieces) {
        if (!piece.ok) {
            parts.clear();
            return false;
        }
        folded = folded || piece.folded;
    }
    // The whole row would be written again unfolded: it is, whole.
    if (folded && pieces.back().rewrite) {
        parts.clear();
        return false;
    }
    for (const Piece& piece : pieces) parts.push_back({piece.arena, piece.code});
    return true;
}
