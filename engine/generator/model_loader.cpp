// Loading the generated model into the solver library: the scalar model in
// one call (or the rows one by one under LINEAR), convexity properties, SOS,
// cardinality and all-different sets; then the loaded model's dimensions,
// class, the explicit-row to solver-row map and the read-back.
#include "engine/generator/model_loader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "engine/generator/generator_support.h"
#include "engine/generator/scalar_model.h"
#include "engine/kernel/clock.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/format.h"
#include "engine/kernel/host.h"
#include "engine/kernel/interrupt_status.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/model_arrays.h"
#include "engine/kernel/thread_count.h"
#include "engine/solverlib/wrappers.h"
#include "platform/stagetimes/stage_times.h"

namespace {

constexpr int32_t LIBRARY_NUMERIC_ERROR = 2019;
constexpr int32_t LIBRARY_INTERRUPTED = 2023;

// A failed library call: its code and name, then message 191.
int32_t library_error(WORKWORD* work, PRXTYPE& st, int32_t code, const char* name) {
    // Returns LFALSE so that a caller can report and fail in one return statement.
    SET_ERROR_TEXT(st, code, name);
    ERRMSH(work, st, ERR_KORVA_API_ERROR);
    return LFALSE;
}

// A status of either loading path as its message; false when there is one.
bool report_status(WORKWORD* work, PRXTYPE& st, int32_t status, bool row_wise) {
    if (status == 0) return true;
    const int32_t message = SCALAR_STATUS_MESSAGE(status, row_wise);
    // A status without a message of its own counts as success, so the caller goes on.
    if (message < 0) return true;
    if (status == 16 && row_wise) st.ERRLINE = -1;
    ERRMSH(work, st, message);
    return false;
}

void trace(PRXTYPE& st, const ListLine& line) { gen::trace(st, line); }

// Turns the model into scalar code and loads it in one call. LTRUE means only that the load was
// attempted: the library's result is in code, and the caller must pass it to load_code. LFALSE
// means that a message has already been issued.
int32_t instruction_path(WORKWORD* work, PRXTYPE& st, int32_t& code) {
    int32_t t0 = 0, t1 = 0, status = 0;
    if (st.TRACELV >= 1) CLOCK_HUNDREDTHS(t0);
    {
        stagetimes::Stage stage("scalarization");
        SCALARIZEMODEL_P(work, st, status);
    }
    if (!report_status(work, st, status, false)) return LFALSE;
    // These rows are appended after scalarization and before the load, because LOAD_SCALAR_MODEL
    // includes NPOSD and NPOSDSYMROWS in the constraint count it declares to the library.
    if (st.NPOSD >= 1) {
        GENERATE_POSD_ROWS(work, st, status);
        if (status == 1) return ERRMSH(work, st, ERR_NOT_ENOUGH_VIRTUAL_SYSTEM), LFALSE;
        if (status == 2) return ERRMSH(work, st, ERR_INVALID_POSD_CORRECT_USAGE), LFALSE;
        st.NPOSDROWS = st.NPOSD;
    }
    if (st.TRACELV >= 1) {
        CLOCK_HUNDREDTHS(t1);
        trace(st, ListLine().text("BACK FROM SCALARIZEMODEL, NERR=").integer(status));
        host().PRINTB();
        // The clock counts hundredths of a second: a difference of 250 is shown as 2.5.
        trace(st, ListLine().text("TIME TO SCALARIZE: ").real((t1 - t0) / 100.0));
        host().PRINTB();
        DUMP_SCALAR_MODEL(work, st);
    }
    // The scalarizer's working storage is free now: its pages go back before
    // the solver library copies the model.
    RELEASE_FREE_PAGES(work, st);
    const int32_t steps = 100;
    host().KSBPOST(&st, &steps, " Generating nonzero matrix ...");
    const double start = CLOCKGETRUNTIME(st);
    {
        stagetimes::Stage stage("library load");
        code = LOAD_SCALAR_MODEL(work, st);
    }
    if (st.TRACELV >= 1) {
        trace(st, ListLine().text("Time to generate matrix = ").real(CLOCKGETRUNTIME(st) - start));
        host().PRINTB();
    }
    // load_code reports a general failure without naming the routine, so the name is recorded
    // here.
    if (code != 0) SET_ERRTXT(st, "KSLoadNLPCode");
    return LTRUE;
}

// The load code of KSloadNLPCode as its message.
int32_t load_code(WORKWORD* work, PRXTYPE& st, int32_t code) {
    if (code == 0) return LTRUE;
    // For a numeric error the library is asked which row failed, so that the message can name the
    // model's own row.
    if (code == LIBRARY_NUMERIC_ERROR) {
        int32_t r = 0;
        const int32_t rc = W_KSgetErrorRowIndex(&st.KSMODEL, &r);
        if (rc != 0) return library_error(work, st, rc, "KSgetRowIndexNumericError");
        const int32_t h = st.OBJROW != 0 ? 1 : 0;
        // Row -1 is the objective; other rows are 0-based constraints, turned into a 1-based
        // position in ROWI2H past COLMAPOFF and the objective. With h = 1 and COLMAPOFF = 0,
        // library row 2 is read from position 4.
        st.ERRIA1 = r == -1 ? st.OBJROW : gen::geti(work, st, st.ROWI2H, r + h + st.COLMAPOFF + 1);
        st.ERRLINE = -1;
        ERRMSH(work, st, ERR_ARITHMETIC_ERROR_CONSTRAINT);
        return LFALSE;
    }
    if (code == LIBRARY_INTERRUPTED) {
        // A positive status already records why the run was interrupted and is kept.
        if (st.INTERRUPT_STATUS <= 0) st.INTERRUPT_STATUS = INTERRUPT_BY_USER;
        ERRMSH(work, st, ERR_USER_INTERRUPT);
        return LFALSE;
    }
    st.ERRIA1 = code;
    ERRMSH(work, st, ERR_KORVA_API_ERROR);
    return LFALSE;
}

// Loads SOS and cardinality sets, then all-different sets. Each kind is first collected into
// arrays grouped by set, then passed to the library, and the arrays built only for the transfer
// are released after a successful call.
int32_t load_sets(WORKWORD* work, PRXTYPE& st) {
    if (st.NSOSSETS >= 1) {
        int32_t status = 0;
        COLLECT_SETS_DATA(work, st, status);
        static constexpr int32_t messages[] = {0, ERR_GENERATOR_OUT_OF_MEMORY, ERR_SOS_CARD_SET_CONTAINS,
                                               ERR_NO_CARDINALITY_SPECIFIED_CARD,
                                               ERR_INCONSISTENT_BOUNDS_VARIABLE_SOS};
        // The status is the index into the message table; 0 means the arrays are ready.
        if (status >= 1 && status <= 4) return ERRMSH(work, st, messages[status]), LFALSE;
        // The library takes each set's type as its digit character.
        std::vector<char> types(static_cast<size_t>(st.NSOSSETS) + 1, 0);
        // COLLECT_SETS_DATA stores the type as a small number in a byte, so type 3 becomes the
        // character '3' here.
        for (int32_t i = 1; i <= st.NSOSSETS; ++i)
            types[i - 1] = static_cast<char>('0' + gen::getc(work, st, st.SOSTYPCH, i));
        const int32_t code =
            W_KSloadSETSData(&st.KSMODEL, st.NSOSSETS, types.data(), block_addr(work, st, st.SOSCARDH),
                             block_addr(work, st, st.SOSBEGH), block_addr(work, st, st.SOSCOLH));
        if (code != 0) return library_error(work, st, code, "KSloadSetsData");
        // SOSCARDH is not released with the transfer arrays, as it belongs to the collected set
        // data.
        RLSBLK(st, st.SOSTYPCH);
        RLSBLK(st, st.SOSCOLH);
        RLSBLK(st, st.SOSBEGH);
    }
    if (st.NADMEMB >= 1) {
        int32_t status = 0;
        COLLECT_ALLDIFF_DATA(work, st, status);
        if (status == 1) return ERRMSH(work, st, ERR_GENERATOR_OUT_OF_MEMORY), LFALSE;
        // The lower and upper limits in ADLOH and ADHIH are complete by now, since the collector
        // fills in those left unset.
        const int32_t code = W_KSloadALLDIFFData(&st.KSMODEL, st.NALLDIFF, block_addr(work, st, st.ALLDCNTH),
                                                 block_addr(work, st, st.ADLOH), block_addr(work, st, st.ADHIH),
                                                 block_addr(work, st, st.ALLDBEGH), block_addr(work, st, st.ALLDCOLH));
        if (code != 0) return library_error(work, st, code, "KSloadAllDiffData");
        RLSBLK(st, st.ALLDCOLH);
        RLSBLK(st, st.ALLDBEGH);
        RLSBLK(st, st.ALLDCNTH);
    }
    return LTRUE;
}

bool sized(WORKWORD* work, PRXTYPE& st, int32_t kind, int32_t n, BLOCK_HANDLE& h) {
    return gen::size_block(work, st, kind, std::max(n, 1), h);
}

}  // namespace

int32_t LOAD_SCALAR_MODEL(WORKWORD* work, PRXTYPE& st) {
    const int32_t h = st.OBJROW != 0 ? 1 : 0;
    // Positions up to COLMAPOFF are not loaded, and the objective is not a constraint. NUMCON =
    // 12, COLMAPOFF = 2 and an objective give 9; one dummy row, or each positive-definiteness row,
    // adds to that.
    const int32_t constraints = st.NUMCON - st.COLMAPOFF - h + st.DUMMYROW + st.NPOSD + st.NPOSDSYMROWS;
    const int32_t variables = st.NEXPVARS + st.DUMMYROW - st.SPCOUNT1;
    const int32_t start_flag = st.IPSTRT == -1 ? 0 : 1;
    // Written on the engine's threads, each taking the fresh pages it writes
    // (a page's first write is the costly part of filling it).
    const int32_t nstarts = st.NEXPVARS + st.DUMMYROW + 1, nexp = st.NEXPVARS;
    // Plain new leaves the doubles unwritten, so their first write happens in the parallel loop; a
    // value-initializing allocation would touch every page on one thread. Each pass writes only
    // its own element, so the threads need no lock. The array lives until the load call returns.
    const std::unique_ptr<double[]> starts(new double[static_cast<size_t>(nstarts)]);
#pragma omp parallel for schedule(static) num_threads(GET_THREAD_COUNT(st)) if (nstarts > 65536)
    for (int32_t i = 1; i <= nstarts; ++i)
        starts[i - 1] =
            i <= nexp ? gen::getd(work, st, st.VARVALH, gen::geti(work, st, st.COLMAPH, st.COLMAPOFF + i)) : 0.0;
    // Local copies, because the library takes these by address.
    int32_t sense = st.OBJSENSE, objbeg = st.SCOBJBEG, objlen = st.SCOBJLEN;
    // In heap mode the array slots are passed on as they stand; otherwise scalar_array first turns
    // each slot into an address. The arguments mean the same in both calls, so a change to one
    // belongs in the other.
    if (heap_mode(st)) {
        return W_KSloadNLPCode_PTR(&st.KSMODEL, constraints, 1, variables, st.NSCCON, &sense, st.SCROWTYPH,
                                   st.VTYPEH, st.SCINSH, st.NSCINS, 0, nullptr, st.SCCONH, start_flag,
                                   reinterpret_cast<intptr_t>(starts.get()), &objbeg, &objlen, st.SCROWBEGH,
                                   st.SCROWLENH, st.SCVLBH, st.SCVUBH);
    }
    auto a = [&](intptr_t slot) { return scalar_array(work, st, slot); };
    return W_KSloadNLPCode(&st.KSMODEL, constraints, 1, variables, st.NSCCON, &sense,
                           static_cast<char*>(a(st.SCROWTYPH)), static_cast<char*>(a(st.VTYPEH)),
                           static_cast<int*>(a(st.SCINSH)), st.NSCINS, 0, nullptr, static_cast<double*>(a(st.SCCONH)),
                           start_flag, starts.get(), &objbeg, &objlen, static_cast<int*>(a(st.SCROWBEGH)),
                           static_cast<int*>(a(st.SCROWLENH)), static_cast<double*>(a(st.SCVLBH)),
                           static_cast<double*>(a(st.SCVUBH)));
}

// Runs the whole load in order: reset the counters, generate and load by one of two paths, check
// the load code, set convexity properties, then add the sets. Each step starts only if the one
// before succeeded, and a failing step has issued its message by the time LFALSE is returned.
int32_t LOAD_GENERATED_MODEL(WORKWORD* work, PRXTYPE& st) {
    st.SMNLVARS = st.SMNLROWS = st.SMQCNONZ = st.SMNLNONZ = 0;
    // The positive-definiteness rows are counted afresh by every generation.
    st.NPOSDROWS = st.NPOSDSYMROWS = st.NPOSDDIM = 0;
    // A row type of 0 or less gives sense 1, a positive one gives -1. This must be set before the
    // load, which passes OBJSENSE to the library.
    if (st.OBJROW != 0) st.OBJSENSE = gen::geti(work, st, st.ROWTYPH, st.OBJROW) <= 0 ? 1 : -1;
    // With neither explicit variables nor rows there is nothing to load, and that counts as
    // success.
    if (st.NEXPVARS < 1 && st.NUMCON - st.COLMAPOFF < 1) return LTRUE;
    st.SHOWERRLIN = 1;
    int32_t code = 0;
    // The row-wise linear path has no form for the positive-definiteness
    // rows: a model with @POSD matrices always takes the instruction path.
    if (st.LINEAR >= 1 && st.NPOSD < 1) {
        // This path reports through its own status and leaves code at 0, so load_code below lets
        // it through.
        int32_t status = 0;
        GENERATE_LP_ROWWISE(work, st, status);
        if (!report_status(work, st, status, true)) return LFALSE;
    } else if (!is_true(instruction_path(work, st, code))) {
        return LFALSE;
    }
    st.SHOWERRLIN = 0;
    if (!is_true(load_code(work, st, code))) return LFALSE;
    if (st.NCVXROWS >= 1) {
        int32_t status = 0;
        SET_CONSTRAINT_PROPERTIES(work, st, status);
        if (st.TRACELV >= 1) trace(st, ListLine().text(" NUMBER OF CONVEX ROWS: ").integer(st.NCVXROWS));
        if (status >= 1) {
            // The status of the properties call is itself the library's code, so it goes into the
            // message unchanged.
            st.ERRIA1 = status;
            ERRMSH(work, st, ERR_KORVA_API_ERROR);
            return LFALSE;
        }
    }
    return load_sets(work, st);
}

// Quadratic terms decide first, then other nonlinear ones, then the linear classes. n is the
// integer count: with qc = 2 and 5 columns, n = 0 gives QP, n = 3 MIQP and n = 5 PIQP. The linear
// case asks for n equal to cols, so an n above cols is classed as MILP.
int32_t CLASSIFY_MODEL(int32_t qc, int32_t nl, int32_t n, int32_t cols) {
    if (qc > 0) return n <= 0 ? CLASS_QP : n >= cols ? CLASS_PIQP : CLASS_MIQP;
    if (nl > 0) return n <= 0 ? CLASS_NLP : n >= cols ? CLASS_PINLP : CLASS_MINLP;
    return n <= 0 ? CLASS_LP : n == cols ? CLASS_PILP : CLASS_MILP;
}

int32_t ROW_NAME_WIDTH(int32_t smrows) {
    // The cast drops the fraction: 50 rows give log10(51) + 3, about 4.7, hence width 4. The added
    // 1 keeps the logarithm defined for 0 rows.
    return static_cast<int32_t>(std::log10(static_cast<float>(smrows + 1)) + 3.0f);
}
// A model without columns (every variable random or fixed) is as wide as one
// of one column: the logarithm of 0 has no width.
int32_t COLUMN_NAME_WIDTH(int32_t smcols) {
    // 250 columns give about 5.4, hence width 5; 0 columns are treated as 1 and give 3.
    return static_cast<int32_t>(std::log10(static_cast<float>(std::max(smcols, 1))) + 3.0f);
}

// Fills the SM* size fields from the library's view of the loaded model rather than from the
// generator's own counts. It needs a loaded KSMODEL, and the class is worked out last because it
// depends on the nonzero and integer counts gathered before it. After a failed query the fields
// already set keep their new values.
int32_t READ_MODEL_DIMENSIONS(WORKWORD* work, PRXTYPE& st) {
    int32_t nv = 0, nc = 0, nz = 0, qc = 0, cone = 0, nlc = 0, nlo = 0, u1 = 0, u2 = 0, u3 = 0;
    int32_t code = W_KSgetDimensions(&st.KSMODEL, &nv, &nc, &nz, &qc, &cone, &nlc, &nlo, &u1, &u2, &u3);
    if (code != 0) return library_error(work, st, code, "KSgetDimensions");
    st.SMCOLS = nv;
    // SMROWS counts the objective even when the model has none. The status window takes that one
    // off and adds h instead: with nc = 5 and no dummy it shows 6 rows with an objective and 5
    // without.
    st.SMROWS = nc + 1;
    st.SMQCNONZ = qc;
    const int32_t h = st.OBJROW != 0 ? 1 : 0;
    host().STATUPD(st.APILINK, -1, st.SMCOLS - st.DUMMYROW);
    host().STATUPD(st.APILINK, -2, st.SMROWS + h - st.DUMMYROW - 1);
    st.ROWNAMEWIDTH = ROW_NAME_WIDTH(st.SMROWS);
    st.COLNAMEWIDTH = COLUMN_NAME_WIDTH(st.SMCOLS);
    st.SMNLNONZ = nlc + nlo + st.SMQCNONZ;
    int32_t value = 0;
    // value is reused by every query below, so each result must be stored or added before the next
    // call.
    if ((code = W_KSgetInfo(&st.KSMODEL, KORVA_INFO_NONZEROS, &value)) != 0)
        return library_error(work, st, code, "KSgetInfoI");
    st.SMNONZ = value;
    if ((code = KSgetObjectiveNZCount(&st.KSMODEL, &value)) != 0)
        return library_error(work, st, code, "KSgetObjectiveNZCount");
    // The total is made of three parts: constraint nonzeros, objective nonzeros and quadratic
    // ones.
    st.SMNONZ += value + st.SMQCNONZ;
    if ((code = W_KSgetInfo(&st.KSMODEL, KORVA_INFO_BINARIES, &value)) != 0)
        return library_error(work, st, code, "KSgetInfoI");
    st.SMINTVARS = value;
    if ((code = W_KSgetInfo(&st.KSMODEL, KORVA_INFO_GENERAL_INTEGERS, &value)) != 0)
        return library_error(work, st, code, "KSgetInfoI");
    st.SMINTVARS += value;
    // A nonlinear objective counts as one row, to which the nonlinear constraints and the
    // quadratic expressions are added.
    st.SMNLROWS = (h == 1 && nlo > 0) ? 1 : 0;
    if ((code = KSgetNLPConstraintCount(&st.KSMODEL, &value)) != 0)
        return library_error(work, st, code, "KSgetNLPConstraintCount");
    st.SMNLROWS += value;
    if ((code = KSgetQCExpressionCount(&st.KSMODEL, &value)) != 0)
        return library_error(work, st, code, "KSgetQCExpressionCount");
    st.SMNLROWS += value;
    st.SOLNLROWS = st.SMNLROWS;
    if ((code = KSgetNLPVarCount(&st.KSMODEL, &value)) != 0)
        return library_error(work, st, code, "KSgetNLPVarCount");
    st.SMNLVARS = value;
    if ((code = KSgetQCVarCount(&st.KSMODEL, &value)) != 0)
        return library_error(work, st, code, "KSgetQCVarCount");
    st.SMNLVARS += value;
    // Must come before the classification, which reads SMINTVARS and treats set members like
    // integers.
    st.SMINTVARS += SET_MEMBERS_NOT_INTEGER(work, st);
    CLASSIFY_LOADED_MODEL(st);
    return LTRUE;
}

void CLASSIFY_LOADED_MODEL(PRXTYPE& st) {
    // A model that is already a stage-0 stochastic model counts one integer
    // more, so that it is never classed as LP, QP or NLP.
    const int32_t n = st.SMINTVARS + (st.NSTAGES == 0 ? 1 : 0);
    // Set members and semicontinuous columns count with the integers, but
    // only integer columns make a pure integer model. The dummy column of a
    // model without rows is none of the model's: its integer columns alone
    // make it pure.
    const int32_t columns = st.SMCOLS - st.DUMMYROW;
    int binaries = 0, generals = 0;
    // Asks the library again because SMINTVARS also contains set members. If either query fails,
    // the model is not taken as pure.
    const bool pure = W_KSgetInfo(&st.KSMODEL, KORVA_INFO_BINARIES, &binaries) == 0 &&
                      W_KSgetInfo(&st.KSMODEL, KORVA_INFO_GENERAL_INTEGERS, &generals) == 0 &&
                      binaries + generals >= columns;
    // For a mixed model the column count is raised above n if needed, so that CLASSIFY_MODEL
    // cannot see n reach it. With 4 columns, 3 integers and 2 set members, n is 5 and 6 is passed,
    // which gives a mixed class; 4 integers of 4 columns pass 4 and give a pure one.
    st.MODCLASS = CLASSIFY_MODEL(st.SMQCNONZ, st.SMNLNONZ, n, pure ? columns : std::max(columns, n + 1));
}

// Works only from the fields set by READ_MODEL_DIMENSIONS, so that must have succeeded first.
void PUBLISH_MODEL_COUNTS(PRXTYPE& st) {
    const int32_t h = st.OBJROW != 0 ? 1 : 0;
    const int32_t values[8] = {st.SMCOLS - st.DUMMYROW, h + st.SMROWS - st.DUMMYROW - 1, st.SMNONZ, st.SMINTVARS,
                               st.SMNLNONZ, st.SMNLROWS, st.SMNLVARS, st.MODCLASS};
    // The values go out under the indices -1 to -8, in the order of the array.
    for (int32_t k = 0; k < 8; ++k) host().STATUPD(st.APILINK, -(k + 1), values[k]);
    // The solver library reports no generation progress, so the status
    // block's size fields (nonzeros, nonlinear nonzeros, rows and variables)
    // are filled here; every later refresh of the status window shows them.
    st.SOLVER_STATUS_INTS[6] = std::max(0, st.SMNONZ - st.DUMMYROW);
    st.SOLVER_STATUS_INTS[7] = st.SMNLNONZ;
    st.SOLVER_STATUS_INTS[8] = st.SMNLROWS;
    st.SOLVER_STATUS_INTS[9] = st.SMNLVARS;
}

// Builds the map from explicit rows to solver rows, then reads the loaded model back. The map is
// filled before the read-back, and the scalar code may be released between the two, so the steps
// cannot be swapped freely.
int32_t MAP_AND_READ_BACK(WORKWORD* work, PRXTYPE& st) {
    int32_t n = st.NUMCON + st.DUMMYROW - st.COLMAPOFF, s = 0;
    int32_t count = std::max(n, 1);
    resize_scalar_array(work, st, BLKINT, count, st.SCROWMAPH, s);
    if (s != 0) {
        ERRMSH(work, st, heap_mode(st) ? ERR_NOT_ENOUGH_VIRTUAL_SYSTEM : ERR_GENERATOR_OUT_OF_MEMORY);
        return LFALSE;
    }
    int32_t k = 0;
    for (int32_t p = st.COLMAPOFF + 1; p <= st.NUMCON + st.DUMMYROW; ++p) {
        // The dummy row lies beyond NUMCON and has no model row, hence 0. The test for row != 0
        // below keeps it from matching OBJROW when that is 0 because the model has no objective.
        const int32_t row = p <= st.NUMCON ? gen::geti(work, st, st.ROWI2H, p) : 0;
        // The objective maps to 0 and uses up no number. With four rows and the objective second,
        // the map reads 1, 0, 2, 3.
        const int32_t mapped = (row != 0 && row == st.OBJROW) ? 0 : ++k;
        PUT_INT_ELEMENT(scalar_array(work, st, st.SCROWMAPH), p - st.COLMAPOFF, mapped);
    }
    // Without nonlinear rows every row text comes from the read-back matrix:
    // the scalar code is not read again, and it goes before the read-back
    // so that the engine never holds both.
    if (st.SMNLNONZ == 0 && st.NSTAGES < 0) RELEASE_SCALAR_CODE(work, st);
    {
        stagetimes::Stage stage("read-back");
        READ_SOLVER_MODEL(work, st, s);
    }
    // Done before the status is checked, so free pages are given back after a failed read-back
    // too.
    RELEASE_FREE_PAGES(work, st);
    if (s == 1) return ERRMSH(work, st, ERR_GENERATOR_OUT_OF_MEMORY), LFALSE;
    if (s == 2) return ERRMSH(work, st, ERR_KORVA_API_ERROR), LFALSE;
    host().WINDOZ();
    return LTRUE;
}

// ---- SOS and cardinality sets ----------------------------------------------------

void COLLECT_SETS_DATA(WORKWORD* work, PRXTYPE& st, int32_t& status) {
    // Groups the members by set with a counting sort over SOSBEGH: count, turn the counts into
    // starts, place the members, then restore the starts. SOSCOLH receives 0-based solver columns.
    // On a data error ERRIA1 holds the set, and ERRIA2 the variable where one is at fault.
    status = 0;
    const int32_t ns = st.NSOSSETS, nm = st.NSOSMEMB;
    if (ns < 1) return;
    for (int32_t i = 1; i <= ns; ++i) {
        // A set of type 4 needs a cardinality, and -1 marks one that was not given. This is
        // checked before any block is sized.
        if (gen::geti(work, st, st.SOSTYPEH, i) == 4 && gen::geti(work, st, st.SOSCARDH, i) == -1) {
            st.ERRIA1 = i;
            status = 3;
            return;
        }
    }
    // The member arrays are resized to the exact counts and the output arrays created. Their
    // contents are read again below, so handles, not addresses, are used throughout.
    if (!sized(work, st, BLKINT, ns, st.SOSTYPEH) || !sized(work, st, BLKINT, ns, st.SOSCARDH) ||
        !sized(work, st, BLKCHAR, ns, st.SOSTYPCH) || !sized(work, st, BLKINT, nm, st.SOSMVARH) ||
        !sized(work, st, BLKINT, nm, st.SOSCOLH) || !sized(work, st, BLKINT, nm, st.SOSMSETH) ||
        !sized(work, st, BLKINT, ns + 1, st.SOSBEGH)) {
        status = 1;
        return;
    }
    st.MAXSOSSETS = ns;
    st.MAXSOSMEMB = nm;
    for (int32_t i = 1; i <= ns + 1; ++i) gen::puti(work, st, st.SOSBEGH, i, 0);
    for (int32_t k = 1; k <= nm; ++k) {
        const int32_t s = gen::geti(work, st, st.SOSMSETH, k);
        gen::puti(work, st, st.SOSBEGH, s, gen::geti(work, st, st.SOSBEGH, s) + 1);
    }
    // Replaces each count by the 0-based start of its set: the counts 2, 3, 1 become 0, 2, 5.
    for (int32_t i = 1, start = 0; i <= ns; ++i) {
        const int32_t c = gen::geti(work, st, st.SOSBEGH, i);
        gen::puti(work, st, st.SOSBEGH, i, start);
        start += c;
    }
    for (int32_t k = 1; k <= nm; ++k) {
        const int32_t v = gen::geti(work, st, st.SOSMVARH, k), s = gen::geti(work, st, st.SOSMSETH, k);
        // The start doubles as a fill pointer: adding 1 gives the 1-based element for this member,
        // and storing it back moves on. After the loop 0, 2, 5 has become 2, 5, 6.
        const int32_t p = gen::geti(work, st, st.SOSBEGH, s) + 1;
        gen::puti(work, st, st.SOSBEGH, s, p);
        // The 1-based solver column of the variable. A value of 0 or less means that the variable
        // has no column in the loaded model and cannot be a set member.
        const int32_t c = gen::geti(work, st, st.ROWMAPH, v) - st.COLMAPOFF;
        if (c <= 0) {
            st.ERRIA1 = s;
            st.ERRIA2 = v;
            status = 2;
            return;
        }
        const double lb = gen::getd(work, st, st.VARLBH, v), ub = gen::getd(work, st, st.VARUBH, v);
        // Each member must be able to take the value 0, so bounds of 1 to 5 are refused. A member
        // of a type 3 set must also be able to reach 1, so an upper bound of 0.5 is refused.
        if (lb > 0 || ub < 0 || lb > ub || (gen::geti(work, st, st.SOSTYPEH, s) == 3 && ub < 1.0)) {
            st.ERRIA1 = s;
            st.ERRIA2 = v;
            status = 4;
            return;
        }
        gen::puti(work, st, st.SOSCOLH, p, c - 1);
    }
    // The begin array holds each set's end: shift it into starts.
    for (int32_t i = ns + 1; i >= 2; --i) gen::puti(work, st, st.SOSBEGH, i, gen::geti(work, st, st.SOSBEGH, i - 1));
    gen::puti(work, st, st.SOSBEGH, 1, 0);
    gen::puti(work, st, st.SOSBEGH, ns + 1, nm);
    for (int32_t i = 1; i <= ns; ++i)
        gen::putc(work, st, st.SOSTYPCH, i, static_cast<char>(gen::geti(work, st, st.SOSTYPEH, i)));
}

// ---- all-different sets -------------------------------------------------------------

void COLLECT_ALLDIFF_DATA(WORKWORD* work, PRXTYPE& st, int32_t& status) {
    // Uses the same counting sort as COLLECT_SETS_DATA, but keeps the counts in ALLDCNTH because
    // the library receives them beside the starts. ALLDCOLH ends up with 0-based columns grouped
    // by set.
    status = 0;
    const int32_t ns = st.NALLDIFF, nm = st.NADMEMB;
    if (ns < 1) return;
    if (!sized(work, st, BLKINT, ns, st.ADLOH) || !sized(work, st, BLKINT, ns, st.ADHIH) ||
        !sized(work, st, BLKINT, nm, st.ADMVARH) || !sized(work, st, BLKINT, nm, st.ALLDCOLH) ||
        !sized(work, st, BLKINT, nm, st.ADMSETH) || !sized(work, st, BLKINT, ns, st.ALLDCNTH) ||
        !sized(work, st, BLKINT, ns, st.ALLDBEGH)) {
        status = 1;
        return;
    }
    st.MAXALLDIFF = ns;
    st.MAXADMEMB = nm;
    for (int32_t i = 1; i <= ns; ++i) gen::puti(work, st, st.ALLDCNTH, i, 0);
    for (int32_t k = 1; k <= nm; ++k) {
        const int32_t s = gen::geti(work, st, st.ADMSETH, k);
        gen::puti(work, st, st.ALLDCNTH, s, gen::geti(work, st, st.ALLDCNTH, s) + 1);
    }
    for (int32_t i = 1, t = 0; i <= ns; ++i) {
        gen::puti(work, st, st.ALLDBEGH, i, t);
        const int32_t c = gen::geti(work, st, st.ALLDCNTH, i);
        t += c;
        // INTBIG marks a set without limits of its own. It gets 1 up to its member count, the
        // tightest range that still has a distinct value for each: 4 members get 1 to 4.
        if (gen::geti(work, st, st.ADLOH, i) == INTBIG) {
            gen::puti(work, st, st.ADLOH, i, 1);
            gen::puti(work, st, st.ADHIH, i, c);
        }
    }
    for (int32_t k = 1; k <= nm; ++k) {
        const int32_t v = gen::geti(work, st, st.ADMVARH, k), s = gen::geti(work, st, st.ADMSETH, k);
        const int32_t p = gen::geti(work, st, st.ALLDBEGH, s) + 1;
        gen::puti(work, st, st.ALLDBEGH, s, p);
        // ROWMAPH holds a 1-based position. Taking off COLMAPOFF and 1 gives the library's 0-based
        // column: position 7 with COLMAPOFF = 2 becomes 4.
        gen::puti(work, st, st.ALLDCOLH, p, gen::geti(work, st, st.ROWMAPH, v) - st.COLMAPOFF - 1);
    }
    // Placing the members moved each start to its set's end, which is where the next set starts,
    // so shifting by one restores them. No closing element is needed, since the counts give the
    // lengths.
    for (int32_t i = ns; i >= 2; --i) gen::puti(work, st, st.ALLDBEGH, i, gen::geti(work, st, st.ALLDBEGH, i - 1));
    gen::puti(work, st, st.ALLDBEGH, 1, 0);
}
