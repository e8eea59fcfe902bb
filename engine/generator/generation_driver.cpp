/*
 * Turns the compiled model into a generated one and, on request, loads it into the solver library.
 * A driver object works on the work array and state it is given: run() renews the solver model,
 * prepares sets, columns and bounds, analyzes the structure and compacts the result, starting over
 * when variables with non-unique roots must stay in the model. load() builds on a successful run()
 * and passes on options, callbacks, rows, priorities, stochastic and semicontinuous data. A phase
 * that fails returns false, which ends the sequence, and exit() then tidies up on success and
 * failure alike.
 */
#include "engine/generator/generation_driver.h"
#include "engine/generator/stochastic_checks.h"
#include "engine/generator/stochastic_loading.h"
#include "engine/kernel/stochastic_tables.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "engine/compiler/listings.h"
#include "engine/compiler/params_changed.h"
#include "engine/generator/api_params.h"
#include "engine/generator/coefficient_extremes.h"
#include "engine/generator/duplicate_names.h"
#include "engine/generator/generator_support.h"
#include "engine/generator/model_handoff.h"
#include "engine/generator/model_loader.h"
#include "engine/generator/option_transfer.h"
#include "engine/generator/runtime_values.h"
#include "engine/generator/slide_vectors.h"
#include "engine/generator/start_points.h"
#include "engine/generator/structural_analyzer.h"
#include "engine/kernel/clock.h"
#include "engine/kernel/console.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/host.h"
#include "engine/kernel/member_index.h"
#include "engine/kernel/model_arrays.h"
#include "engine/kernel/name_tables.h"
#include "engine/kernel/set_builder.h"
#include "engine/kernel/solve_codes.h"
#include "engine/solverlib/solve_status.h"
#include "engine/solverlib/wrappers.h"
#include "platform/stagetimes/stage_times.h"

namespace {

// The one positive analyzer status that need not end the run: analyze() either starts over or goes
// on after its message.
constexpr int32_t kNonUniqueRoots = 41;
// Library codes of KSloadSemiContData: a variable listed twice, bounds out of range.
constexpr int32_t kSemicontListedTwice = 2032;
constexpr int32_t kSemicontBoundsOutOfRange = 2047;
// The library's model parameter that marks a model generated for an MPI export.
constexpr int kMpiExportParameter = 1039;

// Analyzer statuses 1..154 and their messages (0 = the unexpected-error text).
int32_t table_message(int32_t s) {
    // The status is the index, so the order of the entries must not change. The statuses of the
    // fixed-variable reduction are looked up here as well: 12 gives 73, 34 gives 90, 35 gives 109
    // and an unsolvable row, 39, gives 72.
    static const int32_t kMessages[155] = {
        0,                                                    // 0
        62, 63, 65, 70, 269, 67, 69, 142, 353, 71,            // 1-10
        279, 73, 74, 75, 64, 142, 68, 87, 142, 225,           // 11-20
        175, 121, 221, 0, 217, 184, 222, 236, 216, 212,       // 21-30
        257, 258, 261, 90, 109, 262, 267, 268, 72, 147,       // 31-40
        66, 33, 143, 226, 149, 30, 48, 53, 227, 54,           // 41-50
        164, 34, 36, 27, 163, 177, 154, 40, 159, 102,         // 51-60
        133, 141, 142, 167, 162, 166, 126, 38, 45, 124,       // 61-70
        16, 55, 56, 57, 29, 156, 59, 138, 139, 7,             // 71-80
        144, 107, 283, 286, 287, 288, 289, 290, 291, 292,     // 81-90
        293, 294, 295, 296, 297, 298, 299, 300, 301, 302,     // 91-100
        312, 313, 314, 320, 85, 255, 306, 183, 224, 105,      // 101-110
        149, 47, 329, 330, 331, 335, 338, 339, 100, 247,      // 111-120
        315, 355, 356, 358, 361, 191, 94, 365, 366, 238,      // 121-130
        239, 240, 368, 369, 370, 371, 186, 187, 188, 373,     // 131-140
        360, 154, 154, 376, 377, 379, 380, 381, 382, 384,     // 141-150
        383, 386, 190, 152,                                   // 151-154
    };
    if (s < 1 || s > 154) return ERR_UNEXPECTED;
    return kMessages[s];
}

// Holds references and a borrowed list, and owns none of them. sublist may be null only when nsub
// is 0, because build_derived_sets() reads nsub entries from it.
class Driver {
public:
    Driver(WORKWORD* work, PRXTYPE& st, int32_t nsub, const int32_t* sublist)
        : work_(work), st_(st), nsub_(nsub), sublist_(sublist) {}
    bool run();
    bool load();
    void exit(bool generated);

private:
    int32_t I(BLOCK_HANDLE h, int32_t i) const { return gen::geti(work_, st_, h, i); }
    // Returning false lets a phase write its message and give up in one statement.
    bool fail(int32_t message) {
        ERRMSH(work_, st_, message);
        return false;
    }
    // A driver poll; false after the interrupt's message.
    bool poll() {
        const int32_t m = INTERRUPT_MESSAGE(CHECK_INTERRUPT(st_));
        return m == 0 || fail(m);
    }
    bool renew();
    bool prepare();
    bool build_derived_sets();
    bool analyze(bool& restart);
    bool install_callbacks();
    bool load_semicontinuous();
    void check_scaling();
    bool library_error(int32_t code, const char* name) {
        SET_ERROR_TEXT(st_, code, name);
        return fail(ERR_KORVA_API_ERROR);
    }

    WORKWORD* work_;
    PRXTYPE& st_;
    int32_t nsub_;
    const int32_t* sublist_;
};

bool Driver::renew() {
    // This runs at the start of each turn in run(), so a restart begins without the generated rows
    // and the solver model of the turn before.
    RLSGENERATED(work_, st_);
    // The stochastic declarations record again in this generation.
    RESET_MODEL_SP_TABLES(work_, st_);
    // The two library calls below signal success differently: CREATEKORVA by 1,
    // RECREATE_SOLVER_MODEL by a value that is not positive.
    if (st_.CLRAPI >= 1) {
        if (CREATEKORVA(st_) != 1) return fail(ERR_KORVA_API_ERROR);
        if (st_.TERSEO < 1) {
            std::string line = " API environment cleared.";
            WRITE_LINE(st_, st_.OUTUNIT, line.data(), static_cast<int32_t>(line.size()));
        }
    }
    const int32_t s = RECREATE_SOLVER_MODEL(st_);
    if (s > 0) {
        st_.ERRIA1 = s;
        return fail(ERR_KORVA_API_ERROR);
    }
    return true;
}

bool Driver::build_derived_sets() {
    // The sets each submodel uses (k, set), in the order they are built; the
    // variables of all of them are reserved in one step first.
    std::vector<std::pair<int32_t, int32_t>> wanted;
    std::vector<int32_t> used;
    for (int32_t k = 0; k <= nsub_; ++k) {
        // Slot 1 of SETUSEH belongs to the main model and slot n + 1 to submodel n. With the list
        // 3, 5 the slots visited are 1, 4 and 6; a slot behind the end of the block is skipped.
        const int32_t e = k == 0 ? 1 : sublist_[k - 1] + 1;
        if (st_.SETUSEH <= 0 || st_.SETUSEN <= 0 || e > st_.BLKSIZE[st_.SETUSEH]) continue;
        // The slot holds the handle of another block, with one flag for each set. Without a handle
        // n is 0 and the submodel adds nothing.
        const BLOCK_HANDLE flags = I(st_.SETUSEH, e);
        const int32_t n = flags > 0 ? I(st_.SETUSEN, e) : 0;
        for (int32_t i = 1; i <= n; ++i) {
            if (I(flags, i) < 1) continue;
            // A set that two submodels use is entered twice, in both lists.
            wanted.emplace_back(k, i);
            used.push_back(i);
        }
    }
    RESERVE_SET_VARIABLES(work_, st_, used);
    for (const auto& [k, i] : wanted) {
        if (st_.TRACELV >= 2) {
            char name[NAMELEN + 1] = {};
            int32_t len = 0;
            GET_PACKED_NAME(block_addr(work_, st_, st_.SETNAMEH), i, NAMELEN, name, len);
            gen::trace(st_, ListLine()
                                .text("FOR SUBM: ")
                                .integer(k - 1)
                                .text(" ALLOCATING SET IN GENERATOR: ")
                                .integer(k - 1)
                                .text(std::string(name, static_cast<size_t>(std::max(len, 0)))));
        }
        // The first set that cannot be built ends the phase, with its number in ERRIA2 for the
        // message.
        int32_t status = 0;
        BUILD_SET(work_, st_, i, status);
        if (status >= 1) {
            st_.ERRIA2 = i;
            return fail(ERR_OUT_MEMORY_ALLOCATING_SET);
        }
    }
    return true;
}

bool Driver::prepare() {
    // The sets come first and the slide second; the maps and loops below are sized by the NVARS
    // that these two steps leave.
    if (!build_derived_sets()) return false;
    SLIDE_VECTORS(work_, st_);
    if (!gen::size_block(work_, st_, BLKINT, st_.NVARS, st_.COLMAPH) ||
        !gen::size_block(work_, st_, BLKINT, st_.NVARS, st_.ROWMAPH))
        return fail(ERR_GENERATOR_OUT_OF_MEMORY);
    // Blocks can move when others are allocated, so the addresses are taken after both maps have
    // their size. They are used in the loop below, which allocates nothing.
    int32_t* colmap = block_addr(work_, st_, st_.COLMAPH);
    int32_t* rowmap = block_addr(work_, st_, st_.ROWMAPH);
    int32_t* var_status = block_addr(work_, st_, st_.VARSTATH);
    for (int32_t k = 0; k < st_.NVARS; ++k) {
        // Both maps start as the identity, variable 5 in column 5 and back, until the reduction
        // moves the fixed variables to the front.
        colmap[k] = rowmap[k] = k + 1;
        // On a restart this reopens the variables the last analysis had fixed; other statuses stay
        // as they are.
        if (var_status[k] == VAR_FIXED) var_status[k] = VAR_OPEN;
    }
    fill_ints(work_, st_, st_.VARTYPH, 1, st_.NVARS, 0);
    INIT_VAR_BOUNDS(work_, st_, 1, st_.NVARS);
    if (st_.NRTASK >= 1) {
        int32_t status = 0;
        PROMPT_RUNTIME_VALUES(work_, st_, 1, status);
        // A cancelled prompt keeps the list: nothing was stored, and the
        // next generation asks again.
        if (status >= 1) return fail(ERR_USER_INTERRUPT);
        // With the list gone and its count at 0, a restart of the same run does not prompt for the
        // values a second time.
        RLSBLK(st_, st_.RTASKH);
        st_.NRTASK = st_.MAXRTASK = 0;
    }
    if (st_.TRACELV >= 1) {
        DUMP_DERIVED_SETS(work_, st_);
        DUMP_SUBMODEL(work_, st_);
        DUMP_PROCEDURES(work_, st_);
        gen::trace_blank(st_);
        host().PRINTB();
    }
    if (st_.TRACELV >= 2) {
        gen::trace_blank(st_);
        gen::trace(st_, FmtLine()
                            .text("  SET HASH COLLISIONS=")
                            .I(st_.SETHCOLL, 10)
                            .text("   TOTAL LOOKUPS=")
                            .I(st_.SETHLOOK, 12)
                            .text("   SET REHASHSES=")
                            .I(st_.SETHGROW, 6));
        gen::trace_blank(st_);
    }
    if (st_.CHKDUP == 1) {
        if (st_.TRACELV >= 2) gen::trace(st_, "CHECK FOR DUPE NAMES...");
        DUPLICATE_NAME_CHECK(work_, st_);
    }
    if (st_.TRACELV >= 2) gen::trace(st_, "CALL STRUCTURAL ANALYZER...");
    return true;
}

// There are three outcomes: true with restart set means the generation must begin again, true
// without it means compaction may follow, and false means the run is over.
bool Driver::analyze(bool& restart) {
    restart = false;
    int32_t scratch = 0, status = 0;
    STRUCK_P(work_, st_, nsub_, sublist_, scratch, status);
    // Starting over needs recorded pairs and a SUBOUT of at least 1. Otherwise status 41 goes on
    // to the message part below and the run continues with the roots that were found.
    if (status == kNonUniqueRoots && st_.NNONUNIQUE >= 1 && st_.SUBOUT >= 1) {
        if (st_.TRACELV >= 1) gen::trace(st_, "NON-UNIQUE ROOTS FOUND...RESTARTING REDUCTION...");
        // The marks are created and cleared at the first restart only. Later restarts add to them,
        // so a variable refused once stays refused for the rest of the run.
        if (st_.NNOSUBVARS < 1) {
            if (!gen::size_block(work_, st_, BLKCHAR, st_.NVARS, st_.NOSUBINDH))
                return fail(ERR_GENERATOR_OUT_OF_MEMORY);
            for (int32_t v = 1; v <= st_.NVARS; ++v) gen::putc(work_, st_, st_.NOSUBINDH, v, 0);
        }
        for (int32_t k = 1; k <= st_.NNONUNIQUE; ++k) {
            // The pairs lie as row, variable: pair 2 has its row in entry 3 and its variable in
            // entry 4.
            const int32_t v = I(st_.ROOTPAIRH, 2 * k);
            gen::putc(work_, st_, st_.NOSUBINDH, v, 1);
            if (st_.TRACELV >= 1)
                gen::trace(st_, "UNABLE TO SUB OUT " + gen::variable_name(work_, st_, v, 200) +
                                    " DUE TO NON-UNIQUE ROOTS...");
        }
        st_.NNOSUBVARS += st_.NNONUNIQUE;
        st_.NNONUNIQUE = 0;
        restart = true;
        return true;
    }
    if (st_.TRACELV >= 2) {
        gen::trace(st_, ListLine().text("BACK FROM STRUCTURAL ANALYZER, NERR:").integer(status));
        gen::trace(st_, ListLine().text("FIXED VARIABLE COUNT:").integer(st_.COLMAPOFF));
    }
    // The poll comes before the status is reported, so an interrupt gets the driver's own message
    // and the analyzer status behind it is not reported as well.
    if (!poll()) return false;
    if (status < 1) return true;
    // The flag is wanted for this message. It is cleared at once when the run goes on after status
    // 41; after a failure exit() clears it.
    st_.SHOWERRLIN = 1;
    ERRMSH(work_, st_, ANALYZER_STATUS_MESSAGE(status));
    if (status == kNonUniqueRoots) {
        st_.SHOWERRLIN = 0;
        return true;
    }
    // For an unsolvable row ERRIA3 holds the number of domain errors met during the root search;
    // if there were some, a second message follows.
    if (status == 39 && st_.ERRIA3 >= 1) ERRMSH(work_, st_, ERR_UNABLE_EVALUATE_ALL_WARN);
    return false;
}

bool Driver::run() {
    // Cleared before the loop and not inside it, because analyze() uses the count to tell the
    // first restart from later ones.
    st_.NNOSUBVARS = 0;
    while (true) {
        st_.SOLUTION_STATUS = STATUS_UNKNOWN;
        st_.NEGPRIOR = 0;
        if (!poll()) return false;
        if (!renew()) return false;
        {
            // The inner block ends the timing of this stage before the next one begins.
            stagetimes::Stage stage("prepare");
            if (!prepare()) return false;
        }
        bool restart = false;
        stagetimes::Stage stage("structural analysis");
        if (!analyze(restart)) return false;
        // A restart goes through the whole turn again, renewal and preparation included, since the
        // last analysis has changed maps, statuses and rows.
        if (!restart) break;
    }
    {
        stagetimes::Stage stage("compaction");
        if (!is_true(COMPACT_GENERATED_MODEL(work_, st_))) return false;
    }
    host().WINDOZ();
    // An interrupt that arrives during compaction still turns the result into a failure.
    return poll();
}

bool Driver::install_callbacks() {
    KS_CALLBACK callback = &GEN_PROGRESS_CALLBACK;
    // The state itself is registered as user data, so it must stay at this address for as long as
    // the library may call back.
    void* user_data = &st_;
    const int32_t code = W_KSsetCallback(&st_.KSMODEL, callback, user_data);
    if (code != 0) return library_error(code, "KSsetCallback");
    host().WINDOZ();
    // Whether the model is generated for an MPI export (its result is not
    // needed: the load goes on either way).
    W_KSsetModelIntParameter(&st_.KSMODEL, kMpiExportParameter, st_.MPIGENFLAG);
    return true;
}

// Semicontinuous declarations: explicit columns go to the library as 0-based
// solver columns; a fixed variable must lie within its bounds (or be 0).
bool Driver::load_semicontinuous() {
    if (st_.NSEMIC < 1) return true;
    // k counts the entries kept for the library. They are moved to the front of the same blocks,
    // and since k never passes j, no unread entry is overwritten.
    int32_t k = 0;
    for (int32_t j = 1; j <= st_.NSEMIC; ++j) {
        const int32_t v = I(st_.SEMICVARH, j);
        const int32_t p = I(st_.ROWMAPH, v);
        const double lb = gen::getd(work_, st_, st_.SEMICLBH, j), ub = gen::getd(work_, st_, st_.SEMICUBH, j);
        // Positions up to COLMAPOFF belong to fixed variables, and the next NEXPVARS are solver
        // columns. With COLMAPOFF 3 and NEXPVARS 5, positions 4 to 8 become columns 0 to 4, while
        // position 9 falls through to the value check below.
        if (st_.COLMAPOFF < p && p <= st_.COLMAPOFF + st_.NEXPVARS) {
            // The library takes 0 <= lower <= upper only: name the variable.
            if (!(lb >= 0.0 && ub >= lb)) {
                // The test is written as a negation so that a NaN bound, for which both
                // comparisons are false, is refused too.
                st_.ERRIA1 = v;
                st_.ERRRA2 = lb;
                st_.ERRRA3 = ub;
                return fail(ERR_BOUNDS_OUT_RANGE_SEMI);
            }
            ++k;
            gen::puti(work_, st_, st_.SEMICVARH, k, p - st_.COLMAPOFF - 1);
            gen::putd(work_, st_, st_.SEMICLBH, k, lb);
            gen::putd(work_, st_, st_.SEMICUBH, k, ub);
            ++st_.SMINTVARS;
            continue;
        }
        const double x = gen::getd(work_, st_, st_.VARVALH, v);
        // The bounds and the exception for 0 both allow a deviation of FLFTOL. With bounds 2 and
        // 5, a value of 0 or 5 passes and a value of 1 is refused.
        if (std::fabs(x) > st_.FLFTOL && (lb - x > st_.FLFTOL || x - ub > st_.FLFTOL)) {
            st_.ERRRA1 = x;
            st_.ERRRA2 = lb;
            st_.ERRRA3 = ub;
            st_.ERRIA1 = v;
            return fail(ERR_FIXED_VARIABLE_VIOLATES_ITS);
        }
    }
    if (k >= 1) {
        const int32_t code = W_KSloadSemiContData(
            &st_.KSMODEL, k, reinterpret_cast<int*>(block_addr(work_, st_, st_.SEMICVARH)),
            reinterpret_cast<double*>(block_addr(work_, st_, st_.SEMICLBH)),
            reinterpret_cast<double*>(block_addr(work_, st_, st_.SEMICUBH)));
        if (code == kSemicontListedTwice) return fail(ERR_DUPLICATE_VARIABLES_FOUND_SEMI);
        if (code == kSemicontBoundsOutOfRange) return fail(ERR_BOUNDS_OUT_RANGE_SEMI);
        if (code != 0) return library_error(code, "KSloadSemicontData");
    }
    // Their front entries now hold solver columns instead of variable numbers, so the blocks must
    // not be read as declarations any more.
    RLSBLK(st_, st_.SEMICVARH);
    RLSBLK(st_, st_.SEMICLBH);
    RLSBLK(st_, st_.SEMICUBH);
    st_.MAXSEMIC = 0;
    return true;
}

// The coefficient range of the read-back model, with the scaling warning.
void Driver::check_scaling() {
    // Without rows, columns or one of the read-back blocks there is nothing to measure, and the
    // check is left out silently.
    if (st_.SMROWS < 1 || st_.SMCOLS < 1 || st_.RBVALH <= 0 || st_.RBBEGH <= 0 || st_.RBROWH <= 0 ||
        st_.RBRHSH <= 0)
        return;
    // The results stay local and are dropped; the call is made for the warning.
    double largest = 0.0, smallest = 0.0;
    int32_t lr = 0, lc = 0, sr = 0, sc = 0;
    FIND_COEF_EXTREMES(work_, st_, reinterpret_cast<const double*>(block_addr(work_, st_, st_.RBVALH)),
                       reinterpret_cast<const int32_t*>(block_addr(work_, st_, st_.RBBEGH)),
                       reinterpret_cast<const int32_t*>(block_addr(work_, st_, st_.RBROWH)),
                       reinterpret_cast<const double*>(block_addr(work_, st_, st_.RBRHSH)), LTRUE, largest, lr, lc,
                       smallest, sr, sc);
}

// Loading, dimensions and class, row map and read-back, semicontinuous
// data, final counts and the saved model text.
bool Driver::load() {
    PASS_SOLVER_OPTIONS(st_);
    APPLY_API_PARAMS(work_, st_);
    if (!install_callbacks()) return false;
    // True when the reduction has solved the whole model: with 4 rows and COLMAPOFF 4 no row is
    // left, and there is no explicit variable. The loader still runs then, but the steps from
    // priorities to read-back and the classification are skipped.
    const bool empty = st_.NEXPVARS < 1 && st_.NUMCON - st_.COLMAPOFF < 1;
    // Only a model that is not linear registers a calculation callback; the state is its user data
    // too.
    if (!empty && st_.LINEAR < 1) {
        const int32_t code = W_KSsetUsercalc(&st_.KSMODEL, &st_);
        if (code != 0) return library_error(code, "KSsetUsercalc");
    }
    if ((st_.NSTAGES >= 0 || st_.NCCPSETS > 0) && st_.LINEAR >= 1 && st_.SPERRC >= 1) {
        // The linear loader takes no random variables: the checks refuse the
        // setting before the rows are loaded.
        int32_t status = 0;
        CHECK_SP_MODEL(work_, st_, status);
        if (status >= 1) return false;
    }
    if (!is_true(LOAD_GENERATED_MODEL(work_, st_))) return false;
    if (!empty) {
        if (!poll()) return false;
        int32_t status = 0;
        PASS_PRIORITIES(work_, st_, status);
        if (status == 1) return fail(ERR_GENERATOR_OUT_OF_MEMORY);
        if (status == 2) return fail(ERR_KORVA_API_ERROR);
        if (!is_true(READ_MODEL_DIMENSIONS(work_, st_))) return false;
        if (!is_true(LOAD_STOCHASTIC_MODEL(work_, st_))) return false;
        if (!is_true(MAP_AND_READ_BACK(work_, st_))) return false;
    }
    // This is called for an empty model as well, because the values of fixed variables must still
    // be checked against their semicontinuous bounds.
    if (!load_semicontinuous()) return false;
    if (!empty) CLASSIFY_LOADED_MODEL(st_);  // semicontinuous columns make an integer model
    PUBLISH_MODEL_COUNTS(st_);
    check_scaling();
    COPY_STRING_BLOCK(work_, st_, st_.GENTEXTH, st_.GENTEXTLEN);
    if (!poll()) return false;
    // Only the lowest bit of NEGPRIOR asks for the warning. run() clears the field in each turn,
    // so the bit stems from this generation.
    if ((st_.NEGPRIOR & 1) != 0 && st_.TERSEO == 0) {
        const std::string warning = " Warning: Negative branching priority replaced by 0.";
        WRITE_BLANK_LINES(st_, st_.OUTUNIT, 1);
        WRITE_LINE(st_, st_.OUTUNIT, warning.data(), static_cast<int32_t>(warning.size()));
        WRITE_BLANK_LINES(st_, st_.OUTUNIT, 1);
    }
    return true;
}

// Called after success, failure and an internal stop alike. The argument is true only when the
// model was also loaded, which is the one case that can bring the message about linearization.
void Driver::exit(bool generated) {
    RLSBLK(st_, st_.NOSUBINDH);
    st_.NNOSUBVARS = 0;
    host().KSBREMV();
    host().WINDOZ();
    st_.ERRLINE = 0;
    st_.SHOWERRLIN = 0;
    if (generated && st_.LNRISE >= 2 && st_.NSTAGES >= 0) ERRMSH(work_, st_, ERR_LINEARIZATION_OPTION_NOT_PERMITTED);
}

}  // namespace

// The branch and the table agree where they overlap: 85 gives 287 and 100 gives 302 either way.
int32_t ANALYZER_STATUS_MESSAGE(int32_t s) {
    if (s >= 85 && s <= 100) return s + 202;
    return table_message(s);
}

// Groups the codes as INTERRUPT_TO_ANALYZER_STATUS does, but yields a message number directly, for
// polls made outside the analyzer.
int32_t INTERRUPT_MESSAGE(int32_t code) {
    switch (code) {
    case 1:
    case 4:
        return ERR_USER_INTERRUPT;
    case 2:
        return ERR_TIME_LIMIT_EXCEEDED;
    case 3:
        return ERR_ITERATION_LIMIT_EXCEEDED;
    default:
        return 0;
    }
}

// A negative nsub counts as 0, the main model alone.
int32_t GENERATE_MODEL(WORKWORD* work, PRXTYPE& st, int32_t nsub, const int32_t* sublist) {
    Driver driver(work, st, std::max(nsub, 0), sublist);
    MemberIndexScope members(st);
    bool ok = false;
    try {
        // The guard lives only inside the try block, so the handler and exit() already run after
        // its end, while the member index scope lasts until the function returns.
        StopRunGuard guard;
        ok = driver.run();
    } catch (const EngineStop& stop) {
        // An internal stop ends this run, not the process.
        host().TEXTOUTF(stop.tag, 1, 1);
        ERRMSH(work, st, ERR_UNEXPECTED);
        ok = false;
    }
    // Passes false even after success, since nothing has been loaded here.
    driver.exit(false);
    return ok ? LTRUE : LFALSE;
}

int32_t GENERATE_AND_LOAD_MODEL(WORKWORD* work, PRXTYPE& st, int32_t nsub, const int32_t* sublist) {
    // Without a submodel list only the model outside any submodel is generated.
    Driver driver(work, st, sublist != nullptr ? std::max(nsub, 0) : 0, sublist);
    MemberIndexScope members(st);
    bool ok = false;
    try {
        StopRunGuard guard;
        stagetimes::Stage stage("generation and load");
        // load() is reached only when run() has succeeded; a stop inside either one ends in the
        // handler below.
        ok = driver.run() && driver.load();
    } catch (const EngineStop& stop) {
        host().TEXTOUTF(stop.tag, 1, 1);
        ERRMSH(work, st, ERR_UNEXPECTED);
        ok = false;
    }
    driver.exit(ok);
    return ok ? LTRUE : LFALSE;
}
