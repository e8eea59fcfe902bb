// The formulation report (see formulation_report.h).
#include "engine/modelfiles/formulation_report.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "engine/compiler/model_title.h"
#include "engine/generator/loaded_model.h"
#include "engine/kernel/block_elements.h"
#include "engine/kernel/console.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/host.h"
#include "engine/kernel/listing_interrupt.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/stochastic_tables.h"
#include "engine/kernel/text_utils.h"
#include "engine/modelfiles/model_file_support.h"
#include "engine/modelfiles/row_text.h"
#include "engine/modelfiles/row_unparser.h"
#include "engine/solverlib/wrappers.h"

namespace {

// Bounds at or beyond this size, of either sign, count as infinite and are written as this value
// when the other bound is finite.
constexpr double kInf = 1e30;
constexpr int kNoData = 2009;  // the library's answer when it holds no such data

// The declaration keyword of each parametric distribution kind (2..27).
constexpr const char* kDistributionKeywords[DIST_KIND_LAST + 1] = {
    "", "", "SPDISTNORM", "SPDISTUNIF", "SPDISTTRIA", "SPDISTBINO", "SPDISTPOIS", "SPDISTCHIS", "SPDISTEXPO",
    "SPDISTFDST", "SPDISTGEOM", "SPDISTHYPG", "SPDISTSTUT", "SPDISTNEGB", "SPDISTLOGR", "SPDISTBETA", "SPDISTCACY",
    "SPDISTGAMM", "SPDISTGMBL", "SPDISTLAPL", "SPDISTLOGN", "SPDISTLGST", "SPDISTPRTO", "SPDISTSTPA", "SPDISTWEIB",
    "SPDISTWLCX", "SPDISTBTBN", "SPDISTSMST"};

// The pending declarations: one heap text that is written out as wrapped
// lines whenever the next declaration would not fit and at each group's end.
class Declarations {
public:
    Declarations(WORKWORD* work, PRXTYPE& st) : work_(work), st_(st) {}
    ~Declarations() { FREE_HEAP_ARRAY(pointer_); }

    // Appends text; false (message 0 reported) when the heap is out.
    bool add(const std::string& text) {
        // The heap text is made on the first add. write_out sets only length_ back to 0, so later
        // declarations reuse the same buffer.
        if (count_ == 0) {
            int32_t s = 0;
            PUSHSTRING(st_, "", 0, &pointer_, &length_, count_, s);
            if (s != 0) return fail();
        }
        int32_t s = 0;
        APPENDSTRINGTOOBJ(st_, 1, text.data(), static_cast<int32_t>(text.size()), &pointer_, &length_, count_, s);
        return s == 0 || fail();
    }
    // Writes the buffer out first when need (variable parts + margin) does not fit.
    void fit(int32_t parts, int32_t margin) {
        // With LINLEN 80, 50 characters pending, parts 12 and margin 23, the sum of 85 sends the
        // pending text out first. The margin covers the fixed characters of a declaration and some
        // spare room: "@BIN( " and "); " take 10 and are passed as 17. A single declaration longer
        // than a line is still added whole, and breaking it is left to WRITE_WRAPPED_TEXT.
        if (length_ + parts + margin > st_.LINLEN && length_ > 0) write_out();
    }
    void write_out() {
        if (length_ <= 0) return;
        WRITE_WRAPPED_TEXT(st_, "", 0, pointer_, length_);
        length_ = 0;
    }
    bool failed() const { return failed_; }

private:
    // Reports the message and returns false in one step, so add can pass the result straight on
    // and the sections above it can stop.
    bool fail() {
        ERRMSH(work_, st_, ERR_GENERATOR_OUT_OF_MEMORY);
        failed_ = true;
        return false;
    }
    WORKWORD* work_;
    PRXTYPE& st_;
    intptr_t pointer_ = 0;
    int32_t length_ = 0, count_ = 0;
    bool failed_ = false;
};

// Each section method returns true to go on, also when it has nothing to write, and false when the
// report has to stop. By then the message has been given, or the user has interrupted the listing,
// so run adds no message of its own. Sections share one declaration buffer and empty it before
// they return true, which keeps the groups on separate lines.
class Report {
public:
    Report(WORKWORD* work, PRXTYPE& st) : work_(work), st_(st), decl_(work, st) {}

    void run(bool nonlinear_only) {
        const int32_t steps = st_.SMROWS - st_.NSUBMODELS;
        host().KSBPOST(&st_, &steps, " Building formulation report ...");
        if (!nonlinear_only) {
            line("MODEL:");
            WRITE_FIXED_VAR_WARNING(work_, st_);
        }
        PRINT_TITLE(work_, st_, st_.OUTUNIT, 3);
        // A nonlinear-only report is a title and some rows, not a whole model, so it has neither
        // "MODEL:" nor "END" and skips the declarations.
        if (!rows(nonlinear_only) || nonlinear_only) return;
        // The chain fixes the order of the groups and stops at the first that fails. "END" is
        // therefore written only after a complete text.
        if (semicontinuous() && sets() && types_and_bounds() && all_different() && priorities() &&
            block_rows() && stochastic()) {
            line("END");
            WRITE_BLANK_LINES(st_, st_.OUTUNIT, 1);
        }
    }

private:
    void line(const char* text) { WRITE_LINE(st_, st_.OUTUNIT, text, static_cast<int32_t>(std::strlen(text))); }

    // Returns true on failure, after the error text is set and the message is given; callers then
    // just return false.
    bool library_failed(int rc, const char* function) {
        if (rc == 0) return false;
        SET_ERROR_TEXT(st_, rc, function);
        ERRMSH(work_, st_, ERR_KORVA_API_ERROR);
        return true;
    }

    // Takes the column number as the library counts it, from 0, and goes through the model
    // variable to a name that is legal in model text.
    std::string column_name(int32_t c) {
        char name[802];
        const int32_t n = LEGAL_VARIABLE_NAME(work_, st_, VARIABLE_OF_COLUMN(work_, st_, c), name);
        return std::string(name, static_cast<size_t>(n));
    }
    std::string variable_name(int32_t v) {
        char name[802];
        const int32_t n = LEGAL_VARIABLE_NAME(work_, st_, v, name);
        return std::string(name, static_cast<size_t>(n));
    }
    std::string set_name(BLOCK_HANDLE names, int32_t i) {
        // Without a names block the sets are numbered: the third becomes SET3.
        if (names == 0) return "SET" + std::to_string(i);
        char name[65];
        int32_t n = 0;
        GET_NAME_ENTRY(block_addr(work_, st_, names), i, name, n);
        return std::string(name, static_cast<size_t>(std::max(n, 0)));
    }

    bool rows(bool nonlinear_only) {
        // Row 1 is passed over when OBJROW is 0. At the other end the loop stops DUMMYROW rows
        // short of SMROWS.
        const int32_t first = st_.OBJROW == 0 ? 2 : 1;
        for (int32_t k = first; k <= st_.SMROWS - st_.DUMMYROW; ++k) {
            host().KSBUPDT(&k);
            // The interrupt is polled once in LISTING_POLL_EVERY rows. Stopping here gives no
            // message and, through the false result, no "END".
            if (k % LISTING_POLL_EVERY == 0 && LISTING_INTERRUPTED(work_, st_)) return false;
            // In the nonlinear-only report a row counts when its entry in RBNLROWH is above 0;
            // without that block no row does.
            if (nonlinear_only && (st_.RBNLROWH == 0 || get_int(work_, st_, st_.RBNLROWH, k) <= 0)) continue;
            int32_t status = 0;
            WRITE_ROW_TEXT(work_, st_, k, status);
            // The status of WRITE_ROW_TEXT is the index into the table of messages; entry 0 is
            // there so that status 1 finds its message at place 1.
            if (status >= 1 && status <= 5) {
                static constexpr int32_t kMessages[] = {0, ERR_GENERATOR_OUT_OF_MEMORY, ERR_KORVA_API_ERROR,
                                                        ERR_NOT_ENOUGH_VIRTUAL_SYSTEM,
                                                        ERR_UNSUPPORTED_MPI_INSTRUCTION_CODE,
                                                        ERR_STACK_OVERFLOW_EXPRESSION_TOO};
                ERRMSH(work_, st_, kMessages[status]);
                return false;
            }
        }
        return true;
    }

    bool semicontinuous() {
        int n = 0;
        // The count is fetched first because the arrays of the second call are sized by it. The
        // set, all-different, correlation and chance sections work in the same two steps.
        if (library_failed(W_KSgetSemiContData_COUNT(&st_.KSMODEL, &n), "KSgetSemiContData")) return false;
        if (n < 1) return true;
        std::vector<double> lower(n), upper(n);
        std::vector<int> columns(n);
        if (library_failed(W_KSgetSemiContData(&st_.KSMODEL, &n, columns.data(), lower.data(), upper.data()),
                           "KSgetSemiContData"))
            return false;
        for (int i = 0; i < n; ++i) {
            const std::string l = real_text(lower[i]), u = real_text(upper[i]), name = column_name(columns[i]);
            decl_.fit(static_cast<int32_t>(l.size() + u.size() + name.size()), 23);
            if (!decl_.add("@SEMIC( " + l + ", " + name + ", " + u + "); ")) return false;
        }
        decl_.write_out();
        return true;
    }

    bool sets() {
        int count = 0, members = 0;
        if (library_failed(W_KSgetSETSData_COUNTS(&st_.KSMODEL, &count, &members), "KSgetSetsData")) return false;
        if (count < 1) return true;
        std::vector<char> types(count + 1);
        // starts needs count + 1 entries: the members of set i run from starts[i] up to, but not
        // including, starts[i + 1].
        std::vector<int> cards(count + 1), starts(count + 1), columns(members + 1);
        std::vector<double> weights(members + 1);
        if (library_failed(W_KSgetSETSData(&st_.KSMODEL, &count, &members, types.data(), cards.data(), starts.data(),
                                           columns.data(), weights.data()),
                           "KSgetSetsData"))
            return false;
        for (int i = 0; i < count; ++i) {
            const int t = types[i] >= '0' ? types[i] - '0' : types[i];  // the library keeps '1'..'4'
            const std::string name = set_name(st_.SOSNAMEH, i + 1);
            // Type '2' gives the number 2 and the prefix "@SOS2( '"; 4 and above is a cardinality
            // set and gives "@CARD( '".
            const std::string prefix = t >= 4 ? "@CARD( '" : "@SOS" + std::to_string(t) + "( '";
            for (int p = starts[i]; p < starts[i + 1]; ++p) {
                const std::string v = column_name(columns[p]);
                decl_.fit(static_cast<int32_t>(name.size() + v.size()), 22);
                if (!decl_.add(prefix + name + "', " + v + "); ")) return false;
            }
            // A cardinality set needs one more declaration with its limit, written after its
            // members. A set without members gets neither.
            if (t >= 4 && starts[i + 1] > starts[i] &&
                !decl_.add("@CARD( '" + name + "', " + std::to_string(std::abs(cards[i])) + "); "))
                return false;
        }
        decl_.write_out();
        return true;
    }

    // Writes what differs from the defaults of model text. What the default is depends on NONNEG:
    // with it set, a variable without declaration runs from 0 to infinity.
    bool types_and_bounds() {
        const int32_t n = st_.SMCOLS;
        std::vector<double> lower(std::max(n, 1)), upper(std::max(n, 1));
        std::vector<char> types(std::max(n, 1));
        if (library_failed(W_KSgetLPData_BOUNDS(&st_.KSMODEL, lower.data(), upper.data()), "KSgetLPData")) return false;
        if (library_failed(W_KSgetVarType(&st_.KSMODEL, types.data()), "KSgetVarType")) return false;
        for (int32_t j = 0; j < n; ++j) {
            if ((j + 1) % LISTING_POLL_EVERY == 0 && LISTING_INTERRUPTED(work_, st_)) return false;
            const char t = types[j];
            const double l = lower[j], u = upper[j];
            const bool lower_inf = l <= -kInf, upper_inf = u >= kInf;
            // The plain case, continuous from 0 upward with NONNEG set, is sorted out before a
            // name is made, so such columns cost next to nothing.
            if (t != 'B' && t != 'I' && upper_inf && l == 0.0 && st_.NONNEG != 0) continue;
            const std::string name = column_name(j);
            if (t == 'B') {
                decl_.fit(static_cast<int32_t>(name.size()), 17);
                if (!decl_.add("@BIN( " + name + "); ")) return false;
                // A binary variable is done here, since @BIN already implies the bounds 0 and 1.
                // An integer one goes on to the bound test.
                continue;
            }
            if (t == 'I') {
                // No continue follows, so an integer variable from 2 to 9 gets both @GIN and @BND.
                decl_.fit(static_cast<int32_t>(name.size()), 17);
                if (!decl_.add("@GIN( " + name + "); ")) return false;
            }
            if (!lower_inf || !upper_inf) {
                // Reached by integer variables with the default bounds: @GIN alone says enough
                // about them.
                if (st_.NONNEG != 0 && upper_inf && l == 0.0) continue;
                // With NONNEG 0 a variable is free unless declared: [0, inf) needs its bound.
                const std::string lt = real_text(std::max(l, -kInf)), ut = real_text(std::min(u, kInf));
                decl_.fit(static_cast<int32_t>(lt.size() + ut.size() + name.size()), 21);
                if (!decl_.add("@BND( " + lt + ", " + name + ", " + ut + "); ")) return false;
            } else if (st_.NONNEG == 1) {
                decl_.fit(static_cast<int32_t>(name.size()), 18);
                if (!decl_.add("@FREE( " + name + "); ")) return false;
            }
        }
        decl_.write_out();
        return true;
    }

    bool all_different() {
        int n = 0, total = 0;
        const int rc = W_KSgetALLDIFFData_SIZES(&st_.KSMODEL, &n, &total);
        // Tested ahead of library_failed, which would report this code as a general library error
        // instead of a lack of memory.
        if (rc == KORVA_ALLDIFF_NO_MEMORY) {
            ERRMSH(work_, st_, ERR_NOT_ENOUGH_VIRTUAL_SYSTEM);
            return false;
        }
        if (library_failed(rc, "KSgetALLDIFFData")) return false;
        if (n < 1) return true;
        std::vector<int> sizes(n), lo(n), hi(n), starts(n + 1), members(total + 1);
        if (library_failed(W_KSgetALLDIFFData(&st_.KSMODEL, &n, sizes.data(), lo.data(), hi.data(), starts.data(),
                                              members.data()),
                           "KSgetALLDIFFData"))
            return false;
        auto signed_text = [](int v) { return (v < 0 ? "-" : "") + std::to_string(std::abs(v)); };
        for (int i = 0; i < n; ++i) {
            const std::string name = set_name(st_.ADNAMEH, i + 1);
            // The range is written only when it is not 1 to the number of members. Three members
            // with range 1 to 3 need no range; with 0 to 5 the declaration "@ALLDIFF( 'name', 0,
            // 5); " comes before the members.
            if (!(lo[i] == 1 && hi[i] == sizes[i]) &&
                !decl_.add("@ALLDIFF( '" + name + "', " + signed_text(lo[i]) + ", " + signed_text(hi[i]) + "); "))
                return false;
            for (int m = 0; m < sizes[i]; ++m) {
                const std::string v = column_name(members[starts[i] + m]);
                decl_.fit(static_cast<int32_t>(name.size() + v.size()), 25);
                if (!decl_.add("@ALLDIFF( '" + name + "', " + v + "); ")) return false;
            }
        }
        decl_.write_out();
        return true;
    }

    bool priorities() {
        for (int32_t e = 1; e <= st_.NPRIOR; ++e) {
            const int32_t v = get_int(work_, st_, st_.PRIORVARH, e), p = get_int(work_, st_, st_.PRIORVALH, e);
            // Priority 0 means there is nothing to declare, and without ROWMAPH no variable can be
            // matched to a column.
            if (p == 0 || st_.ROWMAPH == 0) continue;
            const int32_t c = get_int(work_, st_, st_.ROWMAPH, v);
            // Only variables that have a column of their own are listed. With COLMAPOFF 10 and
            // NEXPVARS 5 those are the entries 11 to 15.
            if (c <= st_.COLMAPOFF || c > st_.COLMAPOFF + st_.NEXPVARS) continue;
            const std::string name = variable_name(v), digits = std::to_string(std::abs(p));
            decl_.fit(static_cast<int32_t>(name.size() + digits.size()), 24);
            if (!decl_.add("@PRIORITY( " + name + ", " + digits + "); ")) return false;
        }
        decl_.write_out();
        return true;
    }

    // The rows' blocks of the model's "@BLOCKROW(" assignments, as the
    // library holds them once it has taken the structure, one declaration
    // per row (the objective aside).
    bool block_rows() {
        if (st_.ROWBLOCKFLAG < 1) return true;
        host().WINDOZ();
        BLOCK_HANDLE orders[4] = {0, 0, 0, 0};
        int32_t found = 0, status = 0;
        // Called for its effect on the library's model, which holds the block structure
        // afterwards. The four order blocks are not used here; they are released before the status
        // is looked at, so a failure releases them too.
        GETPERM(work_, st_, 5, st_.NBLOCKS, found, orders[0], orders[1], orders[2], orders[3], status);
        for (BLOCK_HANDLE& h : orders) RLSBLK(st_, h);
        if (status >= 1 && status <= 3) {
            static constexpr int32_t kMessages[] = {0, ERR_GENERATOR_OUT_OF_MEMORY, ERR_KORVA_API_ERROR,
                                                    ERR_UNABLE_FIND_BLOCK_PARTITIONING};
            ERRMSH(work_, st_, kMessages[status]);
            return false;
        }
        host().WINDOZ();
        // Room for every library row, however many the generator handed over.
        int columns = 0, rows = 0, unused[8] = {};
        if (library_failed(W_KSgetDimensions(&st_.KSMODEL, &columns, &rows, &unused[0], &unused[1], &unused[2],
                                             &unused[3], &unused[4], &unused[5], &unused[6], &unused[7]),
                           "KSgetBlockStructure"))
            return false;
        std::vector<int> row_blocks(static_cast<size_t>(std::max({st_.NUMCON - st_.COLMAPOFF, rows, 1})), 0);
        int blocks = 0, type = 0;
        if (library_failed(W_KSgetBlockStructure(&st_.KSMODEL, &blocks, row_blocks.data(), nullptr, &type),
                           "KSgetBlockStructure"))
            return false;
        // c counts the rows as row_blocks does, without the objective. It must not move when the
        // objective is skipped, or the rows after it would get their neighbours' blocks.
        size_t c = 0;
        for (int32_t k = st_.COLMAPOFF + 1; k <= st_.NUMCON; ++k) {
            const int32_t r = get_int(work_, st_, st_.ROWI2H, k);
            if (r == st_.OBJROW) continue;
            const int b = row_blocks[c++];
            char label[802];
            const int32_t n = LEGAL_ROW_NAME(work_, st_, r, label);
            const std::string name(label, static_cast<size_t>(n)), digits = std::to_string(std::abs(b));
            decl_.fit(static_cast<int32_t>(digits.size() + name.size()), 24);
            if (!decl_.add("@BLOCKROW( " + digits + ", " + name + "); ")) return false;
        }
        decl_.write_out();
        return true;
    }

    // ---- the stochastic declarations ----

    int32_t I(BLOCK_HANDLE h, int32_t i) { return get_int(work_, st_, h, i); }
    double D(BLOCK_HANDLE h, int32_t i) { return get_real(work_, st_, h, i); }
    // The first variable of attribute a and the distance to the next member's.
    int32_t attribute_first(int32_t a) {
        // Values lie member by member, with the attributes of a set side by side. If set s starts
        // at variable 20 and has the attributes 5, 6 and 7, attribute 6 starts at 20 + 6 - 5 = 21.
        const int32_t s = I(st_.ATTRSETH, a);
        return I(st_.SETVARH, s) + a - I(st_.SETATTRH, s);
    }
    int32_t attribute_stride(int32_t a) {
        const int32_t s = I(st_.ATTRSETH, a);
        // The number of attributes in the set: with 5, 6 and 7 it is 3, so attribute 6 has the
        // variables 21, 24, 27 and so on.
        return I(st_.SETATTRH, s + 1) - I(st_.SETATTRH, s);
    }
    int32_t index_sets(int32_t s) { return I(st_.SETIXBEGH, s + 1) - I(st_.SETIXBEGH, s); }

    // After the block rows of a stochastic model: the stages of random
    // variables, variables and rows, the distribution tables, the bindings of
    // distributions to random variables, sample sizes, correlations and
    // chance-constrained sets, so that the text is a stochastic model again.
    bool stochastic() {
        // A negative NSTAGES means the model is not stochastic; 0 is a valid value and changes how
        // stages are numbered below.
        if (st_.NSTAGES < 0) return true;
        return random_stages() && variable_stages() && row_stages() && tables() && bindings() && sample_sizes() &&
               correlations() && chance_sets();
    }

    bool random_stages() {
        for (int32_t k = 1; k <= st_.NVARS; ++k) {
            const int32_t g = I(st_.VARSTAGEH, k);
            // A negative entry marks a random variable and also holds its stage: -3 is stage 2
            // when NSTAGES is at least 1. With NSTAGES 0 stages are numbered from 1, so -1 is
            // stage 1.
            if (g >= 0) continue;
            const std::string stage = std::to_string(st_.NSTAGES >= 1 ? -g - 1 : -g), name = variable_name(k);
            decl_.fit(static_cast<int32_t>(stage.size() + name.size()), 25);
            if (!decl_.add("@SPSTGRNDV( " + stage + ", " + name + "); ")) return false;
        }
        decl_.write_out();
        return true;
    }

    bool variable_stages() {
        std::vector<int> stages(static_cast<size_t>(std::max(st_.NEXPVARS, 1)) + 1, 0);
        if (library_failed(W_KSgetVariableStages(&st_.KSMODEL, stages.data()), "KSgetVariableStages")) return false;
        for (int32_t k = 1; k <= st_.NVARS; ++k) {
            const int32_t c = I(st_.ROWMAPH, k);
            // The last SPCOUNT1 exported columns belong to the random variables, whose stages
            // random_stages has written. With COLMAPOFF 0, NEXPVARS 10 and SPCOUNT1 3 this keeps
            // columns 1 to 7.
            if (c <= st_.COLMAPOFF || c > st_.COLMAPOFF + st_.NEXPVARS - st_.SPCOUNT1) continue;
            if (st_.VARSP1H == 0 || I(st_.VARSP1H, k) != 1) continue;
            const std::string stage = std::to_string(stages[c - st_.COLMAPOFF - 1]), name = variable_name(k);
            decl_.fit(static_cast<int32_t>(stage.size() + name.size()), 24);
            if (!decl_.add("@SPSTGVAR( " + stage + ", " + name + "); ")) return false;
        }
        decl_.write_out();
        return true;
    }

    bool row_stages() {
        std::vector<int> stages(static_cast<size_t>(std::max(st_.NUMCON - st_.COLMAPOFF, 1)) + 1, 0);
        if (library_failed(W_KSgetConstraintStages(&st_.KSMODEL, stages.data()), "KSgetConstraintStages"))
            return false;
        size_t n = 0;
        for (int32_t k = st_.COLMAPOFF + 1; k <= st_.NUMCON; ++k) {
            const int32_t r = I(st_.ROWI2H, k);
            int32_t stage = 0;
            // The objective is not among the library's rows, so its stage comes from ROWSTAGEH and
            // n stays where it is.
            if (r == st_.OBJROW) stage = I(st_.ROWSTAGEH, r);
            else stage = stages[n++];
            // Tested after n has moved on: a row that gets no declaration still uses up its entry
            // in stages.
            if (I(st_.ROWSP1H, r) < 1) continue;
            // With NSTAGES 0 the text numbers stages from 1, as random_stages and sample_sizes do.
            if (st_.NSTAGES == 0) ++stage;
            char label[802];
            const int32_t length = LEGAL_ROW_NAME(work_, st_, r, label);
            const std::string name(label, static_cast<size_t>(length)), digits = std::to_string(stage);
            decl_.fit(static_cast<int32_t>(digits.size() + name.size()), 24);
            if (!decl_.add("@SPSTGROW( " + digits + ", " + name + "); ")) return false;
        }
        decl_.write_out();
        return true;
    }

    // Only the two table kinds are written here; parametric distributions need no table and appear
    // in bindings. A table is its shape followed by one declaration per outcome, holding the
    // probability and then a value for each random variable.
    bool tables() {
        for (int32_t d = 1; d <= st_.NDISTS; ++d) {
            const int32_t p = I(st_.DISTSTARTH, d);
            const int32_t kind = static_cast<int32_t>(std::trunc(D(st_.DISTDATAH, p)));
            if (kind != DIST_KIND_ATTRIBUTE_TABLE && kind != DIST_KIND_OUTCOME_TABLE) continue;
            const std::string name = set_name(st_.DISTNAMEH, d);
            int32_t outcomes = 0, randoms = 0, a = 0, q = 0;
            // The kind stands at p. An outcome table keeps its sizes at p + 1 and p + 2 and its
            // numbers from p + 4 on; an attribute table keeps the attribute of the values at p + 1
            // and that of the probabilities at p + 2.
            if (kind == DIST_KIND_OUTCOME_TABLE) {
                randoms = static_cast<int32_t>(D(st_.DISTDATAH, p + 1));
                outcomes = static_cast<int32_t>(D(st_.DISTDATAH, p + 2));
            } else {
                a = static_cast<int32_t>(D(st_.DISTDATAH, p + 1));
                q = static_cast<int32_t>(D(st_.DISTDATAH, p + 2));
                const int32_t s = I(st_.ATTRSETH, a);
                // A value set over at most one index set describes one random variable, with a
                // member per outcome. Otherwise the first index set gives the outcomes and the
                // second the random variables: 8 by 3 means 8 outcomes of 3 variables.
                if (index_sets(s) <= 1) {
                    outcomes = I(st_.SETCARDH, s);
                    randoms = 1;
                } else {
                    outcomes = I(st_.SETCARDH, I(st_.IXSETLSTH, I(st_.SETIXBEGH, s)));
                    randoms = I(st_.SETCARDH, I(st_.IXSETLSTH, I(st_.SETIXBEGH, s) + 1));
                }
            }
            decl_.write_out();
            if (!decl_.add("@SPTABLESHAPE( '" + name + "', " + std::to_string(outcomes) + ", " +
                           std::to_string(randoms) + "); "))
                return false;
            decl_.write_out();
            // These counters run through the whole table and must not restart with an outcome.
            // With 3 random variables, the second value of outcome 2 is member 4, counted from 0.
            int32_t word = p + 4, value = 0, probability = 0;
            for (int32_t o = 1; o <= outcomes; ++o) {
                if (o > 1) decl_.write_out();
                std::string text = "@SPTABLEOUTC( '" + name + "'";
                for (int32_t j = 0; j <= randoms; ++j) {
                    double x = 0.0;
                    if (kind == DIST_KIND_OUTCOME_TABLE) {
                        x = D(st_.DISTDATAH, word++);
                    } else if (j == 0) {
                        // Without an attribute for probabilities the outcomes are equally likely:
                        // 4 outcomes get 0.25 each.
                        x = q >= 1 ? D(st_.VARVALH, attribute_first(q) + (probability++) * attribute_stride(q))
                                   : 1.0 / outcomes;
                    } else {
                        x = D(st_.VARVALH, attribute_first(a) + (value++) * attribute_stride(a));
                    }
                    text += ", " + real_text(x);
                }
                if (!decl_.add(text + "); ")) return false;
            }
            decl_.write_out();
        }
        return true;
    }

    bool bindings() {
        for (int32_t i = 1; i <= st_.NLIVEDIST; ++i) {
            // The record at b starts with the number of the distribution. What follows depends on
            // its kind: the variables from b + 2 on for an outcome table, an attribute at b + 1
            // for an attribute table, a variable at b + 1 for a parametric distribution.
            const int32_t b = I(st_.LIVESTARTH, i), d = I(st_.LIVEDATAH, b);
            const int32_t p = I(st_.DISTSTARTH, d);
            const int32_t kind = static_cast<int32_t>(std::trunc(D(st_.DISTDATAH, p)));
            if (kind == DIST_KIND_ATTRIBUTE_TABLE || kind == DIST_KIND_OUTCOME_TABLE) {
                const std::string instance = set_name(st_.LDNAMEH, i), table = set_name(st_.DISTNAMEH, d);
                // The table is first given an instance name, and the random variables are then
                // attached to that instance, so the two declarations must keep this order.
                if (!decl_.add("@SPTABLEINST( '" + table + "', '" + instance + "'); ")) return false;
                decl_.write_out();
                std::vector<int32_t> variables;
                if (kind == DIST_KIND_OUTCOME_TABLE) {
                    const int32_t randoms = static_cast<int32_t>(D(st_.DISTDATAH, p + 1));
                    for (int32_t j = 0; j < randoms; ++j) variables.push_back(I(st_.LIVEDATAH, b + 2 + j));
                } else {
                    const int32_t attribute = I(st_.LIVEDATAH, b + 1);
                    const int32_t value_set = I(st_.ATTRSETH, static_cast<int32_t>(D(st_.DISTDATAH, p + 1)));
                    // With two index sets the table covers several random variables, namely the
                    // attribute's value for each member of its set.
                    if (index_sets(value_set) == 2) {
                        const int32_t n = I(st_.SETCARDH, I(st_.ATTRSETH, attribute));
                        for (int32_t j = 0; j < n; ++j)
                            variables.push_back(attribute_first(attribute) + j * attribute_stride(attribute));
                    } else {
                        // For a single random variable the word holds the variable's number
                        // negated.
                        variables.push_back(-attribute);
                    }
                }
                std::string text = "@SPTABLERNDV( '" + instance + "'";
                for (int32_t v : variables) text += ", " + variable_name(v);
                if (!decl_.add(text + "); ")) return false;
            } else if (kind >= 2 && kind <= DIST_KIND_LAST) {
                // The parameters follow the kind in the distribution record, from p + 1, and are
                // written in that order with the variable last. Kind 2 starts with "@SPDISTNORM(
                // ".
                std::string text = std::string("@") + kDistributionKeywords[kind] + "( ";
                for (int32_t j = 1; j <= DIST_PARAM_COUNTS[kind]; ++j) text += real_text(D(st_.DISTDATAH, p + j)) + ", ";
                if (!decl_.add(text + variable_name(I(st_.LIVEDATAH, b + 1)) + "); ")) return false;
            }
            decl_.write_out();
        }
        return true;
    }

    bool sample_sizes() {
        if (st_.SAMPSIZEH == 0) return true;
        for (int32_t t = 1; t <= st_.NSTAGES + 1; ++t) {
            const int32_t size = I(st_.SAMPSIZEH, t);
            // -1 marks a stage without a sample size. With NSTAGES 2 the entries 1 to 3 are the
            // stages 0 to 2; with NSTAGES 0 the one entry is stage 1.
            if (size == -1) continue;
            const int32_t stage = st_.NSTAGES >= 1 ? t - 1 : t;
            if (!decl_.add("@SPSAMPSIZE( " + std::to_string(stage) + ", " + std::to_string(size) + "); "))
                return false;
        }
        decl_.write_out();
        return true;
    }

    // The library holds the correlations the engine handed it; without any
    // (NCORREL 0) it has none to give.
    bool correlations() {
        if (st_.NCORREL < 1) return true;
        int m = 0;
        const int rc = W_KSgetCorrelationMatrix_COUNT(&st_.KSMODEL, &m);
        // This answer is not an error: there is nothing to write and the report goes on. It has to
        // be tested before library_failed, which would end the report.
        if (rc == kNoData) return true;
        if (library_failed(rc, "KSgetCorrelationMatrix")) return false;
        if (m < 1) return true;
        std::vector<int> first(m + 1), second(m + 1);
        std::vector<double> values(m + 1);
        if (library_failed(W_KSgetCorrelationMatrix(&st_.KSMODEL, 0, -1, &m, first.data(), second.data(),
                                                    values.data()),
                           "KSgetCorrelationMatrix"))
            return false;
        static const char* const kKeywords[] = {"@SPCORRPEARSON( ", "@SPCORRKENDALL( ", "@SPCORRSPEARMAN( "};
        // The clamp keeps CORRTYPE within the three keywords: a value below 0 is taken as Pearson,
        // one above 2 as Spearman.
        const char* keyword = kKeywords[std::clamp(st_.CORRTYPE, 0, 2)];
        // The library numbers the random variables from 0, and their columns are the last SPCOUNT1
        // exported ones. With COLMAPOFF 0, NEXPVARS 10 and SPCOUNT1 3, number 0 is column 8.
        auto random = [&](int i) { return variable_name(I(st_.COLMAPH, i + st_.COLMAPOFF + st_.NEXPVARS - st_.SPCOUNT1 + 1)); };
        for (int e = 0; e < m; ++e) {
            // The diagonal, a variable with itself, is not declared.
            if (first[e] == second[e]) continue;
            if (!decl_.add(std::string(keyword) + random(first[e]) + ", " + random(second[e]) + ", " +
                           real_text(values[e]) + "); "))
                return false;
        }
        decl_.write_out();
        return true;
    }

    // Likewise the chance-constrained sets (NCCPSETS 0: none).
    bool chance_sets() {
        if (st_.NCCPSETS < 1) return true;
        int count = 0;
        if (library_failed(W_KSgetInfo(&st_.KSMODEL, KORVA_INFO_CHANCE_SETS, &count), "KSgetInforI")) return false;
        if (count < 1) return true;
        int total = 0;
        if (library_failed(COUNT_CHANCE_CONSTRAINT_ROWS(&st_.KSMODEL, &total), "KSgetChanceConstraint")) return false;
        // One array, sized by the row count over the sets, is filled anew for each set; n tells
        // how many of its entries count for the current one.
        std::vector<int> rows(static_cast<size_t>(std::max(total, 1)));
        for (int i = 1; i <= count; ++i) {
            int sense = 0, n = 0;
            double probability = 0.0, weight = 0.0;
            if (library_failed(W_KSgetChanceConstraint(&st_.KSMODEL, i - 1, &sense, &n, rows.data(), &probability,
                                                       &weight),
                               "KSgetChanceConstraint"))
                return false;
            const std::string name = set_name(st_.CCPNAMEH, i);
            // A set is opened by a declaration with its sense and probability, for example
            // "@SPCHANCE( 'S', '>=', 0.9); ", with the weight added when it is not 0. Declarations
            // that put one row each into the set follow.
            std::string text = "@SPCHANCE( '" + name + "', '";
            if (sense == 'G') text += ">=', ";
            else if (sense == 'L') text += "<=', ";
            else if (sense == 'E') text += "=', ";
            text += real_text(probability);
            if (weight != 0.0) text += ", " + real_text(weight);
            if (!decl_.add(text + "); ")) return false;
            decl_.write_out();
            for (int k = 0; k < n; ++k) {
                char label[802];
                // The library's row number is turned into the model's row before the name is
                // looked up, as the two count rows differently.
                const int32_t length = LEGAL_ROW_NAME(work_, st_, MODEL_ROW_OF_SOLVER_ROW(work_, rows[k], st_), label);
                const std::string row(label, static_cast<size_t>(length));
                decl_.fit(static_cast<int32_t>(row.size() + name.size()), 32);
                if (!decl_.add("@SPCHANCE( '" + name + "', " + row + "); ")) return false;
            }
        }
        decl_.write_out();
        return true;
    }

    WORKWORD* work_;
    PRXTYPE& st_;
    Declarations decl_;
};

}  // namespace

void FORMULATION_REPORT(WORKWORD* work, PRXTYPE& st, int32_t nonlinear_only) {
    {
        // The inner block ends the life of the report, and with it the heap text of its
        // declarations, before the host calls below. Those calls run however the report ended, so
        // the progress display posted in run is taken down after a failure or an interrupt as
        // well.
        Report report(work, st);
        report.run(nonlinear_only != 0);
    }
    host().KSBREMV();
    host().PRINTB();
}
