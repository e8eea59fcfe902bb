// One analysis is a sequence of passes. Each pass runs every pending
// expression through the symbolic executor in an OpenMP loop (thread-unsafe
// expressions in a second, one-thread run), merges the rows on this thread in
// expression order, classifies them and, when equalities allow it, solves
// out fixed variables. The expressions' results wait in per-expression
// records until the merge, so row numbers never depend on thread timing.
// A long single row (the objective, as a rule) and a long @FOR are run in
// parts, one member range of their first loop each, and the parts are joined
// after the loop into what one run would have left (or, when they cannot be,
// the expression is run whole).
#include "engine/generator/structural_analyzer.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/compiler/ilist.h"
#include "engine/executor/xecutes.h"
#include "engine/generator/fixed_reduction.h"
#include "engine/generator/generator_support.h"
#include "engine/kernel/clock.h"
#include "engine/kernel/host.h"
#include "engine/kernel/import_order.h"
#include "engine/kernel/model_arrays.h"
#include "engine/kernel/number_fields.h"
#include "engine/kernel/object_names.h"
#include "engine/kernel/thread_count.h"
#include "platform/hugepages/huge_pages.h"
#include "platform/stagetimes/stage_times.h"

// The OpenMP runtime is not built for the race detector, which therefore
// cannot see the order that a parallel region's fork and join impose; these
// marks tell it (they compile to nothing in other builds).
#if defined(__SANITIZE_THREAD__)
extern "C" void __tsan_acquire(void* address);
extern "C" void __tsan_release(void* address);
#define RACE_DETECTOR_RELEASE(p) __tsan_release(p)
#define RACE_DETECTOR_ACQUIRE(p) __tsan_acquire(p)
#else
#define RACE_DETECTOR_RELEASE(p) ((void)(p))
#define RACE_DETECTOR_ACQUIRE(p) ((void)(p))
#endif

namespace {

SymbolicExecutor g_executor = nullptr;
RowEvaluation g_evaluate;

// Status for an internal stop ("TABLE FULL", ...) inside an expression's run;
// the driver reports it as the unexpected-error message.
constexpr int32_t kInternalStop = 16;

// What the symbolic run of one expression left for the merge.
struct ExprResult {
    intptr_t framevals = 0, frameends = 0, rowstarts = 0, rownames = 0, rowkinds = 0;
    intptr_t varends = 0, rowvars = 0, blockrows = 0, stagerows = 0, chancerows = 0;
    int32_t numdef = 0;
    // Trace lines of the run, written by the merge: worker threads never
    // call the front end.
    std::vector<std::string> trace;

    void free_rows() {
        for (intptr_t* p : {&framevals, &frameends, &rowstarts, &rownames, &rowkinds, &varends, &rowvars})
            FREE_HEAP_ARRAY(*p);
    }
    void free_all() {
        free_rows();
        for (intptr_t* p : {&blockrows, &stagerows, &chancerows}) FREE_HEAP_ARRAY(*p);
        numdef = 0;
    }
};

// What one symbolic run (an expression, or a part of one) gave back.
struct RunOutcome {
    ExprResult rows;
    int32_t notfin = 0, numdef = 0, newobj = 0, warnlate = 0, line = 0, code = 0;
    RUN_STATUS_RECORD record;
    const char* stop = nullptr;  // an internal stop's tag
    RowLoopPart loop;             // the part of its first loop it walked (parts only)

    void free_all() {
        rows.free_all();
        for (intptr_t& list : loop.lists) FREE_HEAP_ARRAY(list);
    }
};

// What the runs of an expression may be split by: the sum of its single row,
// or the set of its @FOR.
enum class PartKind : int8_t { None, RowSum, ForSet };

// One task of the parallel loop: an expression, or part `part` of a split one.
struct Task {
    int32_t k, part;
};

int32_t heap_int(intptr_t a, int32_t i) {
    int32_t v;
    GET_INT_ELEMENT_PTR(a, i, v);
    return v;
}

class Analyzer {
public:
    Analyzer(WORKWORD* work, PRXTYPE& st, int32_t nsub, const int32_t* sublist)
        : work_(work), st_(st), nsub_(nsub), sublist_(sublist) {}
    ~Analyzer() {
        for (ExprResult& r : results_) r.free_all();
        for (std::vector<RunOutcome>& parts : parts_)
            for (RunOutcome& o : parts) o.free_all();
    }
    int32_t run();

private:
    int32_t I(BLOCK_HANDLE h, int32_t i) const { return gen::geti(work_, st_, h, i); }
    void set(BLOCK_HANDLE h, int32_t i, int32_t v) { gen::puti(work_, st_, h, i, v); }
    int32_t start();
    void activate();
    void set_pending(int32_t k, bool pending) {
        const int32_t a = std::abs(I(st_.STMTH, k));
        set(st_.STMTH, k, pending ? -a : a);
    }
    void show_pass();
    int32_t symbolic_pass(bool serial, int32_t threads);
    void run_expression(int32_t k, int32_t slot);
    void execute(int32_t k, int32_t slot, RunOutcome& o, bool part);
    void absorb(int32_t k, RunOutcome& o);
    PartKind part_kind(int32_t k) const;
    void plan_tasks(bool serial, bool parallel, int32_t threads);
    void run_task(const Task& task, bool serial, bool parallel);
    bool join_parts(PartKind kind, std::vector<RunOutcome>& parts);
    bool join_row(std::vector<RunOutcome>& parts);
    bool join_rows(std::vector<RunOutcome>& parts);
    void finish_parts();
    int32_t after_pass(bool last);
    int32_t merge();
    int32_t resolve_references();
    int32_t resolve_list(int kind, intptr_t list);
    void classify();
    void finish();
    void exit(bool failed);

    WORKWORD* work_;
    PRXTYPE& st_;
    int32_t nsub_;
    const int32_t* sublist_;
    int32_t status_ = 0;
    int32_t pass_ = 0;
    int32_t slots_ = 1;
    int32_t ndfsav_ = 0;
    int32_t inequalities_ = 0, singletons_ = 0, others_ = 0;
    int32_t end_reached_ = 0;
    // Per expression, read on every thread: copied out of the work array
    // before the loop, so that the loop reads no block that could move.
    std::vector<int32_t> first_, last_, safe_;
    std::vector<char> pending_, done_, warned_;
    std::vector<ExprResult> results_;
    // The tasks of a run of the loop, and the parts of the split expressions.
    std::vector<Task> tasks_;
    std::vector<int32_t> parts_of_;                // per expression: its parts (0: run whole)
    std::vector<PartKind> part_kind_;             // per expression, while it is split
    std::vector<std::vector<RunOutcome>> parts_;  // per expression, while it is split
    // Per slot (thread), the variable marks and the variable list of one
    // expression's run, each NVARS + 1 words, in one cleared block.
    std::vector<int32_t, hugepages::Allocator<int32_t>> scratch_;
    size_t stride_ = 0;
    int32_t* marks(int32_t slot) { return scratch_.data() + 2 * size_t(slot) * stride_; }
    int32_t* list(int32_t slot) { return marks(slot) + stride_; }
    // Shared state of one parallel run.
    std::atomic<int32_t> started_{0}, skipped_{0}, processed_{0}, warn_count_{0};
    std::atomic<int32_t> interrupt_{0};
    int32_t error_ = 0;
    int32_t last_line_ = 0;
    int32_t obj_expr_ = 0, obj_local_ = 0;
    std::atomic<bool> has_list_[3] = {false, false, false};
    std::atomic<bool> unfinished_{false};
    std::atomic<bool> warn_in_rerun_{false};
    int32_t unfinished_rec_[3] = {0, 0, 0};
    const char* stop_tag_ = nullptr;
    // The named critical sections of the loop: last line, objective, error
    // record (with the stop tag) and the unfinished record. No thread holds
    // two at once.
    std::mutex line_lock_, objective_lock_, error_lock_, unfinished_lock_;
    char fork_mark_ = 0, join_mark_ = 0, part_mark_ = 0;  // addresses for the race detector's marks
};

int32_t Analyzer::start() {
    slots_ = std::max(GET_THREAD_COUNT(st_), 1);
    if (st_.TRACELV >= 1) gen::trace(st_, "ENTER STRUCTURAL ANALYZER...");
    st_.NFRAMEVALS = st_.NUMCON = st_.COLMAPOFF = st_.NROWVARS = 0;
    st_.ROWBLOCKFLAG = st_.OBJROW = st_.NNONUNIQUE = 0;
    const int32_t nexp = std::max(st_.NUMEXP, 0);
    try {
        results_.assign(static_cast<size_t>(std::max(nexp, 16)) + 1, ExprResult{});
        stride_ = size_t(std::max(st_.NVARS, 0)) + 1;
        scratch_.assign(2 * size_t(slots_) * stride_, 0);
        first_.assign(nexp + 2, 0);
        last_.assign(nexp + 2, 0);
        safe_.assign(nexp + 2, 1);
        pending_.assign(nexp + 2, 0);
        done_.assign(nexp + 2, 0);
        warned_.assign(nexp + 2, 0);
        parts_of_.assign(nexp + 2, 0);
        part_kind_.assign(nexp + 2, PartKind::None);
        parts_.resize(nexp + 2);
    } catch (const std::bad_alloc&) {
        return 21;
    }
    st_.MAXROWVARS = 512;
    if (!gen::size_block(work_, st_, BLKINT, st_.MAXROWVARS, st_.ROWVARH)) return 1;
    // The column maps hold every variable.
    if (!gen::size_block(work_, st_, BLKINT, st_.NVARS, st_.COLMAPH) ||
        !gen::size_block(work_, st_, BLKINT, st_.NVARS, st_.ROWMAPH))
        return 1;
    activate();
    return 0;
}

void Analyzer::activate() {
    const bool main_model = nsub_ < 1;
    for (int32_t k = 1; k <= st_.NUMEXP; ++k) set_pending(k, main_model);
    auto submodel_range = [&](int32_t s, bool pending) {
        if (s < 1 || s > st_.NSUBMODELS || st_.SUBMRANGEH <= 0) return;
        const int32_t a = I(st_.SUBMRANGEH, 2 * s - 1), b = I(st_.SUBMRANGEH, 2 * s);
        for (int32_t k = std::max(a, 1); k <= std::min(b, st_.NUMEXP); ++k) set_pending(k, pending);
    };
    if (main_model) {
        for (int32_t s = 1; s <= st_.NSUBMODELS; ++s) submodel_range(s, false);
    } else {
        for (int32_t i = 0; i < nsub_; ++i) submodel_range(sublist_[i], true);
    }
}

void Analyzer::show_pass() {
    char field[24];
    int32_t len = 0;
    REAL_TO_FIELD24(st_, static_cast<double>(pass_), field, len);
    std::string text = "Structural analysis, pass " + std::string(field + 24 - len, static_cast<size_t>(len)) + " ...";
    host().KSBREMV();
    const int32_t steps = st_.NUMEXP;
    host().KSBPOST(&st_, &steps, text.c_str());
    if (st_.TRACELV >= 1) {
        gen::trace_blank(st_);
        gen::trace(st_, std::string(78, '-'));
        gen::trace(st_, FmtLine().text("BEGIN S.A. PASS:").I(pass_, 6));
        gen::trace(st_, std::string(78, '-'));
    }
}

// One expression's symbolic run (on any thread).
void Analyzer::run_expression(int32_t k, int32_t slot) {
    RunOutcome o;
    execute(k, slot, o, false);
    absorb(k, o);
}

// The executor's run of expression k, or of the part of it `part` names;
// nothing shared is touched.
void Analyzer::execute(int32_t k, int32_t slot, RunOutcome& o, bool part) {
    ExprResult& r = o.rows;
    int32_t ipstart = first_[k], iend = last_[k], numeric = 0;
    intptr_t varmark = reinterpret_cast<intptr_t>(marks(slot));
    intptr_t varlist = reinterpret_cast<intptr_t>(list(slot));
    int32_t ipass = pass_, rownameidx = 0;
    double result = 0.0;
    CLEAR_RUN_STATUS(o.record);
    try {
        StopRunGuard guard;
        std::optional<RowLoopPartScope> scope;
        if (part) scope.emplace(o.loop);
        g_executor(work_, st_, work_, ipstart, iend, numeric, o.notfin, o.numdef, varmark, varlist, o.newobj,
                   o.warnlate, ipass, result, rownameidx, r.rowstarts, r.rownames, r.rowkinds, r.framevals,
                   r.frameends, r.varends, r.rowvars, r.blockrows, r.stagerows, r.chancerows, o.line, o.record,
                   o.code);
    } catch (const EngineStop& stop) {
        o.stop = stop.tag;
        o.code = -1;
        o.notfin = LTRUE;
    }
}

// Takes a run's outcome into expression k's record and the shared state.
void Analyzer::absorb(int32_t k, RunOutcome& o) {
    ExprResult& r = results_[k];
    for (intptr_t* p : {&r.framevals, &r.frameends, &r.rowstarts, &r.rownames, &r.rowkinds, &r.varends, &r.rowvars,
                        &r.blockrows, &r.stagerows, &r.chancerows})
        FREE_HEAP_ARRAY(*p);
    r.framevals = std::exchange(o.rows.framevals, 0);
    r.frameends = std::exchange(o.rows.frameends, 0);
    r.rowstarts = std::exchange(o.rows.rowstarts, 0);
    r.rownames = std::exchange(o.rows.rownames, 0);
    r.rowkinds = std::exchange(o.rows.rowkinds, 0);
    r.varends = std::exchange(o.rows.varends, 0);
    r.rowvars = std::exchange(o.rows.rowvars, 0);
    r.blockrows = std::exchange(o.rows.blockrows, 0);
    r.stagerows = std::exchange(o.rows.stagerows, 0);
    r.chancerows = std::exchange(o.rows.chancerows, 0);
    int32_t code = o.code;
    const int32_t numdef = o.numdef, newobj = o.newobj;
    const RUN_STATUS_RECORD& record = o.record;
    if (o.stop != nullptr) {
        std::lock_guard<std::mutex> hold(error_lock_);
        if (stop_tag_ == nullptr) stop_tag_ = o.stop;
    }
    {
        std::lock_guard<std::mutex> hold(line_lock_);
        last_line_ = o.line;
    }
    if (st_.TRACELV >= 1) {
        r.trace.push_back(ListLine().text("BACK FROM XECUTES_P, NEXP, NERR2, NUMDEF=").integer(k).text(" ").integer(code).integer(numdef).str());
        for (int32_t j = 1; j <= numdef && r.frameends != 0; ++j) {
            r.trace.push_back(ListLine().text("FRAME FOR NEWLY DEFINED ROW: ").integer(j).str());
            for (int32_t v = j == 1 ? 1 : heap_int(r.frameends, j - 1) + 1; v <= heap_int(r.frameends, j); ++v)
                r.trace.push_back(ListLine().integer(heap_int(r.framevals, v)).str());
        }
    }
    if (is_true(o.warnlate)) {
        if (end_reached_ > 0) warn_in_rerun_ = true;
        warned_[k] = 1;
        warn_count_.fetch_add(1);
    }
    if (r.blockrows != 0) has_list_[0] = true;
    if (r.stagerows != 0) has_list_[1] = true;
    if (r.chancerows != 0) has_list_[2] = true;
    r.numdef = numdef;
    if (newobj != 0) {
        {
            std::lock_guard<std::mutex> hold(objective_lock_);
            if (st_.OBJROW != 0) {
                code = 15;
            } else {
                obj_expr_ = k;
                obj_local_ = newobj;
                st_.OBJROW = newobj;
            }
        }
    }
#pragma omp atomic
    st_.NUMCON += numdef;
    // Only the caller's thread asks the front end; the others read the flag.
    if (omp_get_thread_num() == 0 && interrupt_.load() == 0) {
        const int32_t answer = CHECK_INTERRUPT(st_);
        if (answer != 0) interrupt_.store(answer);
    }
    if (code == 25) code = 0;
    if (code != 0) {
        {
            std::lock_guard<std::mutex> hold(error_lock_);
            if (error_ == 0) {
                if (code < 0) {
                    error_ = kInternalStop;
                } else {
                    error_ = code > 36 ? code + 5 : code + 2;
                    st_.ERRIA1 = record.ints[0];
                    st_.ERRIA2 = record.ints[1];
                    st_.ERRIA3 = record.ints[2];
                    st_.ERRIA4 = record.ints[3];
                    st_.ERRRA1 = record.reals[0];
                    st_.ERRRA2 = record.reals[1];
                    st_.ERRRA3 = record.reals[2];
                    std::memcpy(st_.ERRTXT2, record.text2, sizeof st_.ERRTXT2);
                }
            }
        }
    }
    if (is_true(o.notfin)) {
        if (st_.TRACELV >= 1) r.trace.emplace_back("EXPRESSION NOT FINISHED, REQUIRES ANOTHER PASS...");
        unfinished_ = true;
        {
            std::lock_guard<std::mutex> hold(unfinished_lock_);
            unfinished_rec_[0] = k;
            unfinished_rec_[1] = record.ints[1];
            unfinished_rec_[2] = record.ints[2];
        }
    } else {
        if (st_.TRACELV >= 1) r.trace.emplace_back("MARKING EXPRESSION AS DONE...");
        done_[k] = 1;
    }
}

// What the runs of expression k may be split by: one row with a loop at its
// top level (no @FOR around it), or an @FOR (its set's members).
PartKind Analyzer::part_kind(int32_t k) const {
    const int32_t* code = block_addr(work_, st_, st_.ILISTH);
    bool in_row = false;
    for (int32_t at = first_[k]; at >= 1 && at <= last_[k];) {
        const int32_t op = code[at - 1];
        if (op == OP_BEGFOR) return in_row ? PartKind::None : PartKind::ForSet;
        if (op == OP_ENDROW) return PartKind::None;
        if (op == OP_BEGROW) in_row = true;
        if (op == OP_SETUP) return in_row ? PartKind::RowSum : PartKind::None;
        const int32_t n = INSTRUCTION_WORDS(code, at, last_[k], st_.NWREAL);
        if (n < 1) return PartKind::None;
        at += n;
    }
    return PartKind::None;
}

// The loop's tasks: the parts of the split expressions first (they are the
// longest), then every other expression in order.
void Analyzer::plan_tasks(bool serial, bool parallel, int32_t threads) {
    const int32_t nexp = st_.NUMEXP;
    tasks_.clear();
    for (int32_t k = 1; k <= nexp; ++k) {
        const PartKind kind = !serial && parallel && pending_[k] && safe_[k] != 0 && st_.TRACELV < 1 &&
                                      g_executor == XECUTES_P
                                  ? part_kind(k)
                                  : PartKind::None;
        const bool split = kind != PartKind::None;
        part_kind_[k] = kind;
        parts_of_[k] = split ? threads : 0;
        if (split) {
            parts_[k].assign(static_cast<size_t>(threads), RunOutcome{});
            const int32_t least = kind == PartKind::ForSet ? FOR_PART_ROWS : ROW_PART_MEMBERS;
            for (int32_t p = 0; p < threads; ++p) {
                RowLoopPart& loop = parts_[k][static_cast<size_t>(p)].loop;
                loop = RowLoopPart{p, threads, least};
                // The part's row lists start on this thread's heap (see RowLoopPart).
                constexpr int32_t kFirstInts = 32;
                for (intptr_t& list : loop.lists) {
                    int32_t failed = 0, n = kFirstInts;
                    ALLOC_HEAP_ARRAY(BLKINT, n, list, failed);
                    if (failed != 0) list = 0;
                }
                loop.list_capacity = kFirstInts;
                tasks_.push_back({k, p});
            }
        }
    }
    for (int32_t k = 1; k <= nexp; ++k)
        if (parts_of_[k] == 0) tasks_.push_back({k, 0});
}

// A task's run. A split expression's parts are run here and joined after the
// loop; its part 0 counts as the expression in the loop's tallies.
void Analyzer::run_task(const Task& task, bool serial, bool parallel) {
    const int32_t k = task.k;
    const int32_t t = omp_get_thread_num();
    const int32_t parts = parts_of_[k];
    auto stopped = [&] {
        std::lock_guard<std::mutex> hold(error_lock_);
        return error_ != 0 || interrupt_.load() != 0;
    };
    if (task.part > 0) {
        if (!stopped()) {
            stagetimes::Stage stage(
                [&] {
                    return "    expression " + std::to_string(k) + " part " + std::to_string(task.part + 1) + " of " +
                           std::to_string(parts) + " on " + std::to_string(t);
                },
                0);
            execute(k, std::min(t, slots_ - 1), parts_[k][static_cast<size_t>(task.part)], true);
        }
        RACE_DETECTOR_RELEASE(&part_mark_);
        return;
    }
    started_.fetch_add(1, std::memory_order_acq_rel);
    bool skip = false;
    if (serial && safe_[k] != 0) skip = true;
    if (!serial && parallel && safe_[k] == 0) {
        skipped_.fetch_add(1);
        skip = true;
    }
    if (skip) return;
    if (!stopped()) {
        std::vector<std::string>& lines = results_[k].trace;
        if (st_.TRACELV >= 1) lines.push_back(ListLine().text("PERFORM SYM EXEC FOR EXP:").integer(k).str());
        if (pending_[k]) {
            stagetimes::Stage stage(
                [&] { return "    expression " + std::to_string(k) + " on " + std::to_string(t); }, 0);
            if (parts > 0) {
                execute(k, std::min(t, slots_ - 1), parts_[k][0], true);
            } else {
                run_expression(k, std::min(t, slots_ - 1));
            }
        } else if (st_.TRACELV >= 1) {
            lines.emplace_back("THIS EXPRESSION IS ALREADY DONE. SKIPPING...");
        }
    }
    const int32_t step = processed_.fetch_add(1, std::memory_order_acq_rel) + 1;
    RACE_DETECTOR_RELEASE(&join_mark_);
    if (t == 0) {
        int32_t rows = 0;
#pragma omp atomic read
        rows = st_.NUMCON;
        host().KSBUPDT(&step);
        host().STATUPD(st_.APILINK, 2, rows);
    }
}

// Joins the parts of one split expression into parts[0], as one run of it
// would have left its rows; false when they cannot be (a part met an error,
// an undefined value, a warning or a reference list, defined the objective
// where it should not, or took its rows from a variable outside them): the
// expression then runs whole.
bool Analyzer::join_parts(PartKind kind, std::vector<RunOutcome>& parts) {
    for (const RunOutcome& o : parts) {
        const ExprResult& r = o.rows;
        if (o.code != 0 || o.stop != nullptr || is_true(o.notfin) || is_true(o.warnlate) || o.loop.members < 0 ||
            o.loop.carried || r.blockrows != 0 || r.stagerows != 0 || r.chancerows != 0)
            return false;
    }
    return kind == PartKind::RowSum ? join_row(parts) : join_rows(parts);
}

// A single row: each part must have defined it, with the same frame, start,
// name and kind; the row's variables are the parts' lists in order, each
// variable where it first appears, as one run lists them.
bool Analyzer::join_row(std::vector<RunOutcome>& parts) {
    const RunOutcome& first = parts[0];
    const ExprResult& a = first.rows;
    for (const RunOutcome& o : parts) {
        const ExprResult& r = o.rows;
        if (o.numdef != 1 || o.newobj != first.newobj || r.rowstarts == 0 || r.rowkinds == 0 || r.varends == 0)
            return false;
        if ((r.frameends == 0) != (a.frameends == 0) || (r.rownames == 0) != (a.rownames == 0)) return false;
        if (heap_int(r.rowstarts, 1) != heap_int(a.rowstarts, 1) || heap_int(r.rowkinds, 1) != heap_int(a.rowkinds, 1) ||
            (r.rownames != 0 && heap_int(r.rownames, 1) != heap_int(a.rownames, 1)))
            return false;
        const int32_t frame = r.frameends != 0 ? heap_int(r.frameends, 1) : 0;
        if (frame != (a.frameends != 0 ? heap_int(a.frameends, 1) : 0)) return false;
        for (int32_t i = 1; i <= frame; ++i)
            if (heap_int(r.framevals, i) != heap_int(a.framevals, i)) return false;
    }
    int32_t total = 0;
    for (const RunOutcome& o : parts) total += heap_int(o.rows.varends, 1);
    intptr_t& vars = parts[0].rows.rowvars;
    int32_t capacity = std::max(total, 1), failed = 0;
    ALLOC_HEAP_ARRAY(BLKINT, capacity, vars, failed);
    if (failed != 0) return false;
    // This thread's variable marks (all clear between runs) note the
    // variables listed so far, and are cleared again after.
    int32_t* seen = marks(0);
    int32_t* out = reinterpret_cast<int32_t*>(vars);
    int32_t n = heap_int(parts[0].rows.varends, 1);
    for (int32_t i = 0; i < n; ++i) seen[out[i] - 1] = 1;
    for (size_t p = 1; p < parts.size(); ++p) {
        const ExprResult& r = parts[p].rows;
        const int32_t* in = reinterpret_cast<const int32_t*>(r.rowvars);
        for (int32_t i = 0, m = heap_int(r.varends, 1); i < m; ++i) {
            const int32_t v = in[i];
            if (seen[v - 1] != 0) continue;
            seen[v - 1] = 1;
            out[n++] = v;
        }
    }
    for (int32_t i = 0; i < n; ++i) seen[out[i] - 1] = 0;
    PUT_INT_ELEMENT_PTR(parts[0].rows.varends, 1, n);
    return true;
}

// An @FOR: the parts' rows one after the other, as one run walks the
// members in order. No part may define the objective.
bool Analyzer::join_rows(std::vector<RunOutcome>& parts) {
    int32_t rows = 0, frames = 0, vars = 0;
    for (const RunOutcome& o : parts) {
        const ExprResult& r = o.rows;
        if (o.newobj != 0 || o.numdef < 0) return false;
        if (o.numdef == 0) continue;
        if (r.rowstarts == 0 || r.rowkinds == 0 || r.varends == 0) return false;
        rows += o.numdef;
        frames += r.frameends != 0 ? heap_int(r.frameends, o.numdef) : 0;
        vars += heap_int(r.varends, o.numdef);
    }
    // Each list of the joined rows in a fresh array; a part's end counts move
    // by what the parts before it hold.
    ExprResult joined;
    intptr_t* lists[] = {&joined.rowstarts, &joined.rownames, &joined.rowkinds, &joined.frameends,
                         &joined.varends,   &joined.framevals, &joined.rowvars};
    const int32_t counts[] = {rows, rows, rows, rows, rows, frames, vars};
    for (int i = 0; i < 7; ++i) {
        int32_t n = std::max(counts[i], 1), failed = 0;
        ALLOC_HEAP_ARRAY(BLKINT, n, *lists[i], failed);
        if (failed != 0) {
            joined.free_all();
            return false;
        }
    }
    int32_t row = 0, frame = 0, var = 0;
    for (const RunOutcome& o : parts) {
        const ExprResult& r = o.rows;
        for (int32_t i = 1; i <= o.numdef; ++i) {
            ++row;
            PUT_INT_ELEMENT_PTR(joined.rowstarts, row, heap_int(r.rowstarts, i));
            PUT_INT_ELEMENT_PTR(joined.rownames, row, r.rownames != 0 ? heap_int(r.rownames, i) : 0);
            PUT_INT_ELEMENT_PTR(joined.rowkinds, row, heap_int(r.rowkinds, i));
            PUT_INT_ELEMENT_PTR(joined.frameends, row, frame + (r.frameends != 0 ? heap_int(r.frameends, i) : 0));
            PUT_INT_ELEMENT_PTR(joined.varends, row, var + heap_int(r.varends, i));
        }
        const int32_t f = o.numdef > 0 && r.frameends != 0 ? heap_int(r.frameends, o.numdef) : 0;
        for (int32_t i = 1; i <= f; ++i) PUT_INT_ELEMENT_PTR(joined.framevals, frame + i, heap_int(r.framevals, i));
        frame += f;
        const int32_t v = o.numdef > 0 ? heap_int(r.varends, o.numdef) : 0;
        for (int32_t i = 1; i <= v; ++i) PUT_INT_ELEMENT_PTR(joined.rowvars, var + i, heap_int(r.rowvars, i));
        var += v;
    }
    RunOutcome& into = parts[0];
    into.rows.free_all();
    into.rows = joined;
    into.numdef = rows;
    into.line = parts.back().line;
    return true;
}

// After the loop: every split expression's parts joined, or the expression
// run whole on this thread when they cannot be.
void Analyzer::finish_parts() {
    for (int32_t k = 1; k <= st_.NUMEXP; ++k) {
        if (parts_of_[k] == 0) continue;
        std::vector<RunOutcome>& parts = parts_[k];
        bool stop = false;
        {
            std::lock_guard<std::mutex> hold(error_lock_);
            stop = error_ != 0 || interrupt_.load() != 0;
        }
        if (!stop) {
            if (join_parts(part_kind_[k], parts)) {
                absorb(k, parts[0]);
            } else {
                run_expression(k, 0);
            }
        }
        for (RunOutcome& o : parts) o.free_all();
        std::vector<RunOutcome>().swap(parts);
        parts_of_[k] = 0;
    }
}

int32_t Analyzer::symbolic_pass(bool serial, int32_t threads) {
    const int32_t nexp = st_.NUMEXP;
    if (nexp < 1) return 0;
    // Blocks are packed before the loop: allocations during it then find the
    // free space at the end without compacting (moving) other blocks.
    CMPACT(work_, st_);
    for (int32_t k = 1; k <= nexp; ++k) {
        const int32_t a = I(st_.STMTH, k);
        first_[k] = std::abs(a);
        last_[k] = std::abs(I(st_.STMTH, k + 1)) - 1;
        pending_[k] = a < 0 ? 1 : 0;
        done_[k] = 0;
        safe_[k] = st_.THREADSAFEH > 0 ? I(st_.THREADSAFEH, k) : 1;
    }
    const bool parallel = threads > 1;
    plan_tasks(serial, parallel, threads);
    const int32_t ntasks = static_cast<int32_t>(tasks_.size());
    // Fork: this thread's setup before every iteration (workers acquire the
    // fork mark only, so iterations stay unordered among themselves).
    RACE_DETECTOR_RELEASE(&fork_mark_);
#pragma omp parallel for schedule(dynamic, 1) num_threads(threads)
    for (int32_t i = 0; i < ntasks; ++i) {
        RACE_DETECTOR_ACQUIRE(&fork_mark_);
        run_task(tasks_[static_cast<size_t>(i)], serial, parallel);
    }
    RACE_DETECTOR_ACQUIRE(&join_mark_);  // join: every iteration before this
    RACE_DETECTOR_ACQUIRE(&part_mark_);
    finish_parts();
    for (int32_t k = 1; k <= nexp; ++k) {
        if (done_[k]) set_pending(k, false);
    }
    return 0;
}

// Steps 6 to 8 after a run of the loop; a nonzero status ends the analysis.
// The row count is traced after the last run of a pass only (a parallel run
// followed by a serial one for the expressions that must run alone), so the
// trace does not depend on the thread count.
int32_t Analyzer::after_pass(bool last) {
    // An internal stop in a worker is raised again on this thread.
    if (error_ == kInternalStop && stop_tag_ != nullptr) STOP_RUN(stop_tag_);
    if (error_ != 0) return error_;
    const int32_t code = interrupt_.load() != 0 ? interrupt_.load() : CHECK_INTERRUPT(st_);
    if (const int32_t s = INTERRUPT_TO_ANALYZER_STATUS(code)) return s;
    host().STATUPD(st_.APILINK, -2, st_.NUMCON);
    if (last && st_.TRACELV >= 1) {
        gen::trace(st_, FmtLine()
                            .text(" NUMBER OF NEW ROWS DEFINED:")
                            .I(st_.NUMCON - ndfsav_, 6)
                            .text("   TOTAL ROWS DEFINED:")
                            .I(st_.NUMCON, 6));
        gen::trace(st_, FmtLine().text(" INDEX OF OBJECTIVE (0 IF NONE) =").I(st_.OBJROW, 5));
    }
    return 0;
}

int32_t Analyzer::merge() {
    int32_t r0 = ndfsav_;
    if (r0 == 0) {
        set(st_.ROWBEGH, 1, 1);
        set(st_.ROWVARBEGH, 1, 1);
    }
    for (int32_t k = 1; k <= st_.NUMEXP; ++k) {
        host().WINDOZ();
        ExprResult& r = results_[k];
        for (const std::string& line : r.trace) gen::trace(st_, line);
        if (!r.trace.empty()) host().PRINTB();
        r.trace.clear();
        const int32_t n = r.numdef;
        if (n >= 1) {
            if (k == obj_expr_) st_.OBJROW = r0 + obj_local_;
            r.numdef = 0;
            const int32_t R = r.frameends ? heap_int(r.frameends, n) : 0;
            if (st_.NFRAMEVALS + R >= st_.MAXFRAMEVALS) {
                st_.MAXFRAMEVALS = std::max(2 * R + 2 * st_.MAXFRAMEVALS, 512);
                if (!gen::size_block(work_, st_, BLKINT, st_.MAXFRAMEVALS, st_.SAROWH)) return 1;
            }
            const int32_t S = r.varends ? heap_int(r.varends, n) : 0;
            if (st_.NROWVARS + S >= st_.MAXROWVARS) {
                int32_t capacity = st_.MAXROWVARS;
                if (!is_true(GROW_CAPACITY(capacity, S))) return 127;
                st_.MAXROWVARS = std::max(capacity, 512);
                if (!gen::size_block(work_, st_, BLKINT, st_.MAXROWVARS, st_.ROWVARH)) return 1;
            }
            int32_t fv = 1, vv = 1;
            for (int32_t i = 1; i <= n; ++i) {
                const int32_t row = r0 + i;
                const int32_t fend = r.frameends ? heap_int(r.frameends, i) : 0;
                for (; fv <= fend; ++fv) set(st_.SAROWH, ++st_.NFRAMEVALS, heap_int(r.framevals, fv));
                const int32_t vend = r.varends ? heap_int(r.varends, i) : 0;
                for (; vv <= vend; ++vv) set(st_.ROWVARH, ++st_.NROWVARS, heap_int(r.rowvars, vv));
                set(st_.ROWBEGH, row + 1, st_.NFRAMEVALS + 1);
                set(st_.ROWVARBEGH, row + 1, st_.NROWVARS + 1);
                set(st_.ROWI1H, row, heap_int(r.rowstarts, i));
                set(st_.ROWNAMEH, row, r.rownames ? heap_int(r.rownames, i) : 0);
                set(st_.ROWTYPH, row, heap_int(r.rowkinds, i));
            }
            r0 += n;
        }
        r.free_rows();
    }
    return 0;
}

// One reference list of an expression: kind 0 @BLOCKROW, 1 @SPSTGROW,
// 2 @SPCHANCE.
int32_t Analyzer::resolve_list(int kind, intptr_t list) {
    int32_t pos = 1;
    while (true) {
        const int32_t d = heap_int(list, pos);
        if (d < 1) return 0;
        const int32_t value = heap_int(list, pos + 1);
        const int32_t n = st_.ROWNAMEDIMH > 0 && d <= st_.MAXROWNAMES ? I(st_.ROWNAMEDIMH, d) : 0;
        std::vector<double> members(static_cast<size_t>(std::max(n, 1)));
        std::vector<int32_t> sets(static_cast<size_t>(std::max(n, 1)));
        const int32_t first_set = n > 0 ? I(st_.ROWNAMESETBEGH, d) : 0;
        for (int32_t i = 0; i < n; ++i) {
            members[i] = heap_int(list, pos + 2 + i);
            sets[i] = I(st_.ROWNAMESETH, first_set + i);
        }
        st_.ERRLINE = heap_int(list, pos + 2 + n);
        pos += 3 + n;
        if (kind == 1) {
            int32_t s = 0;
            SET_STAGE_COUNT(work_, st_, value, s);
            if (s != 0) return 1;
        }
        int32_t row = 0;
        FIND_GENERATED_ROW(work_, st_, d, sets.data(), members.data(), n, row);
        if (kind == 0) {
            if (row == 0) return 123;
            if (++st_.ROWBLOCKFLAG == 1) {
                int32_t s = 0;
                SET_ROW_ARRAYS(work_, st_, st_.MAXROWS, s);
                if (s != 0) return 1;
                for (int32_t i = 1; i <= st_.MAXROWS; ++i) set(st_.ROWBLOCKH, i, 0);
            }
            set(st_.ROWBLOCKH, row, value);
        } else if (kind == 1) {
            if (row == 0) return 85;
            if (I(st_.ROWSTAGEH, row) != INTBIG) return 87;
            set(st_.ROWSTAGEH, row, value);
            set(st_.ROWSP1H, row, 1);  // the row's stage was declared
        } else {
            if (row == 0) return 116;
            if (++st_.NCCPROWS > st_.MAXCCPROWS) {
                st_.MAXCCPROWS = 2 * st_.NCCPROWS + 64;
                if (!gen::size_block(work_, st_, BLKINT, st_.MAXCCPROWS, st_.CCPROWH) ||
                    !gen::size_block(work_, st_, BLKINT, st_.MAXCCPROWS, st_.CCPSETH))
                    return 1;
            }
            set(st_.CCPROWH, st_.NCCPROWS, row);
            set(st_.CCPSETH, st_.NCCPROWS, value);
        }
    }
}

int32_t Analyzer::resolve_references() {
    for (int kind = 0; kind < 3; ++kind) {
        if (!has_list_[kind]) continue;
        has_list_[kind] = false;
        for (int32_t k = 1; k <= st_.NUMEXP; ++k) {
            intptr_t& list = kind == 0 ? results_[k].blockrows
                                       : (kind == 1 ? results_[k].stagerows : results_[k].chancerows);
            if (list == 0) continue;
            const int32_t s = resolve_list(kind, list);
            FREE_HEAP_ARRAY(list);
            if (s != 0) return s;
        }
    }
    return 0;
}

void Analyzer::classify() {
    if (st_.NUMCON <= ndfsav_) return;
    if (st_.TRACELV >= 1) {
        gen::trace(st_, "BUILDING COLUMN LISTS FOR NEWLY DEFINED ROWS...");
        gen::trace(st_, ListLine().text("NDFSAV, NUMCON=").integer(ndfsav_).integer(st_.NUMCON));
    }
    for (int32_t i = ndfsav_ + 1; i <= st_.NUMCON; ++i) {
        const int32_t c = I(st_.ROWTYPH, i);
        const int32_t v = c != 0 ? 0 : I(st_.ROWVARBEGH, i + 1) - I(st_.ROWVARBEGH, i);
        set(st_.ROWNVARH, i, v);
        const char* what = nullptr;
        int32_t count = 0;
        if (v == 0) {
            count = ++inequalities_;
            what = "   INEQUALITY:";
        } else if (v == 1) {
            count = ++singletons_;
            what = "   SINGLETON EQUALITY:";
        } else {
            count = ++others_;
            what = "   NON-SINGLETON EQUALITY:";
        }
        if (st_.TRACELV >= 2) {
            gen::trace(st_, ListLine().text("   I, NRTYPE( I):").integer(i).integer(c));
            gen::trace(st_, ListLine().text("   NUMBER OF VARS IN THE ROW:").integer(v));
            gen::trace(st_, ListLine().text(what).integer(count));
        }
    }
}

void Analyzer::finish() {
    for (int32_t v = 1; v <= st_.NVARS; ++v) set(st_.ROWMAPH, v, 0);
    for (int32_t r = 1; r <= st_.NUMCON; ++r) set(st_.ROWI3H, r, 0);
    for (int32_t p = 1; p <= st_.COLMAPOFF; ++p) {
        set(st_.ROWI3H, I(st_.ROWI2H, p), p);
        set(st_.ROWMAPH, I(st_.COLMAPH, p), p);
    }
    int32_t q = st_.COLMAPOFF;
    auto place = [&](int32_t v) {
        if (I(st_.ROWMAPH, v) != 0) return;
        set(st_.ROWMAPH, v, ++q);
        set(st_.COLMAPH, q, v);
    };
    // An imported model file's columns keep the file's order.
    for (int32_t v : IMPORTED_COLUMN_VARIABLES(work_, st_))
        if (v <= st_.NVARS) place(v);
    for (int32_t v = 1; v <= st_.NVARS; ++v) place(v);
    q = st_.COLMAPOFF;
    for (int32_t r = 1; r <= st_.NUMCON; ++r) {
        if (I(st_.ROWI3H, r) != 0) continue;
        set(st_.ROWI3H, r, ++q);
        set(st_.ROWI2H, q, r);
    }
    if (st_.NSTAGES >= 0 && st_.VARSTAGEH > 0) {
        // Random variables (negative stage) behind the other explicit columns.
        std::vector<int32_t> firsts, lasts;
        for (int32_t p = st_.COLMAPOFF + 1; p <= st_.NVARS; ++p) {
            const int32_t v = I(st_.COLMAPH, p);
            (I(st_.VARSTAGEH, v) >= 0 ? firsts : lasts).push_back(v);
        }
        st_.SPCOUNT1 = static_cast<int32_t>(lasts.size());
        firsts.insert(firsts.end(), lasts.begin(), lasts.end());
        int32_t p = st_.COLMAPOFF;
        for (int32_t v : firsts) {
            set(st_.COLMAPH, ++p, v);
            set(st_.ROWMAPH, v, p);
        }
    }
    if (status_ == 0 && st_.NNONUNIQUE >= 1) status_ = 41;
}

void Analyzer::exit(bool) {
    for (ExprResult& r : results_) r.free_all();
    st_.MAXFRAMEVALS = st_.NFRAMEVALS + 1;
    if (st_.SAROWH > 0 || st_.MAXFRAMEVALS > 0) gen::size_block(work_, st_, BLKINT, st_.MAXFRAMEVALS, st_.SAROWH);
    host().KSBREMV();
    if (st_.TRACELV >= 1) gen::trace(st_, "EXIT SYMBOLIC EXECUTOR");
}

int32_t Analyzer::run() {
    if (const int32_t s = start()) {
        exit(true);
        return s;
    }
    while (true) {
        ++pass_;
        const int32_t colmap_at_start = st_.COLMAPOFF;
        show_pass();
        ndfsav_ = st_.NUMCON;
        if (st_.MAXROWS < 1) {
            int32_t s = 0;
            GROW_ROW_ARRAYS(work_, st_, 8, s);
            if (s != 0) {
                exit(true);
                return 1;
            }
        }
        set(st_.ROWBEGH, 1, 1);
        status_ = 0;
        unfinished_ = false;
        started_ = skipped_ = processed_ = 0;
        interrupt_ = 0;
        st_.ERRLINE = 0;
        const int32_t threads = std::min(std::max(GET_THREAD_COUNT(st_), 1), slots_);
        int32_t s = 0;
        {
            stagetimes::Stage stage("  symbolic runs");
            s = symbolic_pass(false, threads);
        }
        st_.ERRLINE = last_line_;
        if (st_.TRACELV >= 1) gen::trace(st_, "EXIT FROM SYM EXEC LOOP...");
        const bool serial_run_follows = threads > 1 && started_.load() > processed_.load();
        if (!s) s = after_pass(!serial_run_follows);
        if (!s && serial_run_follows) {
            started_ = skipped_ = 0;
            s = symbolic_pass(true, 1);
            st_.ERRLINE = last_line_;
            if (!s) s = after_pass(true);
        }
        if (!s && st_.NUMCON == ndfsav_ && unfinished_) {
            if (st_.TRACELV >= 1) gen::trace(st_, "MODEL IS ILL-DEFINED.  EXITING...");
            if (unfinished_rec_[1] == -1) {
                st_.ERRIA1 = st_.ERRIA2 = 0;
                st_.ERRIA3 = unfinished_rec_[2];
                s = 10;
            } else {
                st_.ERRIA1 = unfinished_rec_[0];
                st_.ERRIA2 = unfinished_rec_[1];
                st_.ERRIA3 = unfinished_rec_[2];
                s = 2;
            }
        }
        if (!s && st_.NUMCON >= st_.MAXROWS) {
            // An eighth more than the rows found: a later pass may add a few,
            // and the arrays are cut to size once the model is complete.
            int32_t g = 0;
            GROW_ROW_ARRAYS(work_, st_, st_.NUMCON + st_.NUMCON / 8 + 1, g);
            if (g != 0) s = 1;
        }
        {
            stagetimes::Stage stage("  merge");
            if (!s) s = merge();
        }
        if (!s) s = resolve_references();
        if (s) {
            exit(true);
            return s;
        }
        {
            stagetimes::Stage stage("  classify");
            classify();
        }
        const int32_t e = singletons_ + others_;
        if (st_.TRACELV >= 1)
            gen::trace(st_, ListLine().text("EQUALITIES, SNF EQ, INEQUALITIES:").integer(e).integer(singletons_).integer(inequalities_));
        int32_t undecided = 0;
        if (e >= 1 && st_.SUBOUT != 0) {
            if (st_.TRACELV >= 1) gen::trace(st_, "MODEL HAS EQUALITIES, SOLVE FOR FIXED VARS...");
            int32_t r = 0;
            REDUCE_FIXED_VARIABLES_WITH(work_, st_, pass_, undecided, r, g_evaluate);
            if (r != 0) {
                exit(true);
                return r;
            }
        } else if (e >= 1 && st_.TRACELV >= 1) {
            gen::trace(st_, "SKIPPING REDUCTION DUE TO SUBOUT OPTION...");
        }
        if (unfinished_) {
            if (st_.TRACELV >= 1) gen::trace(st_, "UNDEFINED EXPRESSIONS REMAIN.  TRY AGAIN...");
            if (const int32_t i = INTERRUPT_TO_ANALYZER_STATUS(CHECK_INTERRUPT(st_))) {
                exit(true);
                return i;
            }
            continue;
        }
        if (is_true(undecided) && st_.COLMAPOFF > colmap_at_start) {
            if (st_.TRACELV >= 1) gen::trace(st_, "ADDITIONAL FIXED VARS FOUND IN LINEAR RED MODE...TRY AGAIN...");
            continue;
        }
        if (end_reached_++ == 0 && warn_count_.load() >= 1) {
            for (int32_t k = 1; k <= st_.NUMEXP; ++k) set_pending(k, warned_[k] != 0);
            warn_count_ = 0;
            continue;
        }
        if (st_.TRACELV >= 1) gen::trace(st_, "ALL EXPRESSIONS NOW DEFINED...RE-PERMUTING...");
        break;
    }
    if (warn_in_rerun_) status_ = 40;
    stagetimes::Stage stage("  finish");
    finish();
    exit(false);
    return status_;
}

}  // namespace

void SET_ANALYZER_SERVICES(SymbolicExecutor executor, const RowEvaluation& evaluate) {
    g_executor = executor;
    g_evaluate = evaluate;
}

void STRUCK_P(WORKWORD* work, PRXTYPE& st, int32_t nsub, const int32_t* sublist, int32_t&,
              int32_t& status) {
    if (g_executor == nullptr) g_executor = XECUTES_P;
    if (!g_evaluate) g_evaluate = EVALUATE_ROW;
    Analyzer analyzer(work, st, nsub, sublist);
    status = analyzer.run();
}
