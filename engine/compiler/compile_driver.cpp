// The compile driver.
#include "engine/compiler/compile_driver.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "engine/compiler/compile_support.h"
#include "engine/compiler/generation_trigger.h"
#include "engine/compiler/listings.h"
#include "engine/compiler/model_text_handover.h"
#include "engine/compiler/solver_syntax.h"
#include "engine/compiler/state_machine.h"
#include "engine/kernel/block_elements.h"
#include "engine/kernel/clock.h"
#include "engine/kernel/console.h"
#include "engine/kernel/diversion.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/format.h"
#include "engine/kernel/host.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/model_arrays.h"
#include "engine/kernel/model_text.h"
#include "engine/kernel/scanner.h"
#include "engine/kernel/set_builder.h"
#include "engine/kernel/set_members.h"
#include "engine/kernel/solve_codes.h"
#include "engine/kernel/text_utils.h"

// Both hooks may stay null: without fresh_solver_model the step counts as done (result 0), but
// without run_calc the first CALC section that has to run ends the compile with
// ERR_COMMAND_NOT_SUPPORTED.
CompileHooks compile_hooks;

namespace {

// Floor for the doubling in FILE_EXPRESSION. A table that starts at capacity 0 would stay at 0 if
// it were only doubled; with the floor it goes to 64.
constexpr int32_t kMinExpressionTable = 64;
constexpr int32_t kMinIlistWords = 1000;
constexpr char kProgressText[] = " Compiling model ...";

// Writes whatever the trace level is, so each caller tests TRACELV first.
void trace(PRXTYPE& st, std::string_view line) {
    WRITE_LINE(st, st.OUTUNIT, line.data(), static_cast<int32_t>(line.size()));
}

void trace(PRXTYPE& st, const FmtLine& line) { trace(st, std::string_view(line.str())); }

// The line table holds 1-based start positions and one extra entry, MODLINES + 1, for the position
// just after the last line. If that entry is 41 the text has 40 characters. No table or no lines
// gives 0.
int32_t model_text_length(WORKWORD* work, const PRXTYPE& st) {
    if (st.MODLINEH == 0 || st.MODLINES < 1) return 0;
    int32_t next = 0;
    GET_INT_ELEMENT(block_addr(work, st, st.MODLINEH), st.MODLINES + 1, next);
    return std::max(0, next - 1);
}

// Reports an interrupt found by CHECK_INTERRUPT; true when there was one.
bool interrupted(WORKWORD* work, PRXTYPE& st) {
    // Any code other than 0, 2 and 3 counts as an interrupt by the user. The message is written
    // here, so callers just return Failed.
    switch (CHECK_INTERRUPT(st)) {
        case 0: return false;
        case 2: ERRMSH(work, st, ERR_TIME_LIMIT_EXCEEDED); return true;
        case 3: ERRMSH(work, st, ERR_ITERATION_LIMIT_EXCEEDED); return true;
        default: ERRMSH(work, st, ERR_USER_INTERRUPT); return true;
    }
}

// The classic-syntax question: a model that opens with MIN or MAX (not
// followed by '='), or a modeling-language text with nothing significant in
// it, may be in the classic solver syntax; the front end asks the user.
void check_syntax_mode(WORKWORD* work, PRXTYPE& st, int32_t text_length) {
    if (st.SYNTAXMODE != 0) return;
    const char* text = reinterpret_cast<const char*>(block_addr(work, st, st.MODTEXTH));
    // Returns the next character in upper case. The quote state and the position are the caller's,
    // so successive calls walk on through the text; c starts as a blank, which is how an exhausted
    // text shows itself below.
    auto next = [&](char& quote, int32_t& p) {
        char c = ' ';
        GETKX3(st, st.CMTCHAR, quote, text, p, text_length, 0, c);
        char up = c;
        UPPER_CHAR(up, c);
        return up;
    };
    char quote = '\0';
    int32_t p = 0;
    char head[3];
    for (char& h : head) h = next(quote, p);
    const bool min_max = head[0] == 'M' &&
                         ((head[1] == 'I' && head[2] == 'N') || (head[1] == 'A' && head[2] == 'X'));
    if (min_max) {
        // "MAX=3*X" has '=' as its fourth character and is taken as the modeling language without
        // a question. The order of the tests matters: the host, which asks the user, is called
        // only when the '=' is absent. Only the low bit of its answer counts.
        if (next(quote, p) != '=' && (host().MARKASKORVAMODEL(&st) & 1) != 0) SET_SYNTAX_MODE(st, 1);
    } else {
        // The three reads above moved the position and may have changed the quote state, so the
        // search for significant text starts over from the beginning.
        quote = '\0';
        p = 0;
        // A text of three characters or fewer raises no question.
        if (next(quote, p) == ' ' && text_length > 3 && (host().MARKASKORVAMODEL(&st) & 1) != 0)
            SET_SYNTAX_MODE(st, 1);
    }
    // The compile loop reads from MODPTR, so it must be back at the start after this look ahead.
    st.MODPTR = 0;
}

// Sizes a block to n elements of the kind; n <= 0 releases it. The status is
// not needed: a shrink that does not happen leaves a larger block.
void trim(WORKWORD* work, PRXTYPE& st, int32_t kind, int32_t n, BLOCK_HANDLE& h) {
    // A release is expected to leave the handle at 0; trim_tables tests the handle afterwards to
    // decide the capacity it records.
    if (h == 0) return;
    if (n <= 0) {
        RLSBLK(st, h);
        return;
    }
    int32_t count = n, status = 0;
    SETBLK(kind, count, work, st, h, status);
}

// Cuts the compile-time tables to their final sizes.
void trim_tables(WORKWORD* work, PRXTYPE& st) {
    // The instruction list is never asked to go below 1000 words: 300 words in use give MAXINS
    // 1000, and 4200 give 4200.
    st.MAXINS = std::max(st.NUMINS, kMinIlistWords);
    int32_t words = st.MAXINS, status = 0;
    SETBLK(BLKINT, words, work, st, st.ILISTH, status);
    if (status != 0) st.MAXINS = std::max(st.MAXINS, words);
    trim(work, st, BLKNAME8, st.NELEMS * st.NAMEWRDS, st.ELEMNAMEH);
    // Capacity and block must agree, so a table without a block gets capacity 0 and a later append
    // knows it has to allocate.
    st.MAXELEMS = st.ELEMNAMEH != 0 ? st.NELEMS : 0;
    trim(work, st, BLKINT, st.NROWNAMESETS, st.ROWNAMESETH);
    st.MAXROWNAMESETS = st.ROWNAMESETH != 0 ? st.NROWNAMESETS : 0;
    // One entry more than there are procedures, because entry k + 1 marks the end of procedure k.
    // With no procedures the count is still 1, which trim would keep, hence the separate release
    // on the next step.
    trim(work, st, BLKINT, st.NPROCS + 1, st.PROCBEGH);
    if (st.NPROCS == 0) RLSBLK(st, st.PROCBEGH);
    trim(work, st, BLKINT, st.PROCWORDS, st.PROCCODEH);
    st.PROCCAP = st.PROCCODEH != 0 ? st.PROCWORDS : 0;
}

// InputFailed: a data input failed (reported where it failed); the compile
// went on only to find the output operations, which stay for the solve
// command to write the run's status.
enum class Outcome { Compiled, Failed, RunStop, InputFailed };

// A CALC section stopped by an input that could not be read (a text file,
// a workbook, a table, caller memory): held as a failed input of DATA is.
bool input_message(int32_t message) {
    // Any message not listed here makes a failed CALC run end the compile at once.
    switch (message) {
        case ERR_ODBC_SERVER_RETURNED_ERROR:
        case ERR_ERROR_READING_FROM:
        case ERR_UNABLE_OPEN_TEXT_DATA:
        case ERR_ERROR_READING_TEXT_DATA:
        case ERR_INVALID_INPUT_ENCOUNTERED_TEXT:
        case ERR_NOT_ENOUGH_VALUES_FOUND:
        case ERR_TOO_MANY_VALUES_ENCOUNTERED:
        case ERR_INVALID_ARGUMENT_LIST_POINTER: return true;
        default: return false;
    }
}

// What the statement compilers carry from one pass of the loop to the next. istate and insubmodel
// live through the whole model, while section and procno are cleared before each pass. A status
// above 0 means failure, with errpos as its position.
struct Pass {
    int32_t istate = MODEL_START_STATE;
    int32_t errpos = 0;
    int32_t section = 0;
    int32_t procno = 0;
    int32_t insubmodel = 0;
    int32_t threadsafe = 1;
    int32_t status = 0;
};

// Steps 5 to 12: everything between the progress bar and the final clean-up.
Outcome compile_model(WORKWORD* work, PRXTYPE& st, int32_t option) {
    // Checked before anything is released, so an interrupt this early leaves the previous compiled
    // tables as they were.
    if (interrupted(work, st)) return Outcome::Failed;

    // Start from nothing.
    RLSBLK(st, st.DSNAMEH);
    st.DSNAMELEN = 0;
    RLSCOMPANDGEN(work, st);
    switch (compile_hooks.fresh_solver_model != nullptr ? compile_hooks.fresh_solver_model(st) : 0) {
        case 0: break;
        case 1: ERRMSH(work, st, ERR_UNABLE_CREATE_MODEL_DATA); return Outcome::Failed;
        case 2: ERRMSH(work, st, ERR_UNABLE_TO_OPEN_FILE); return Outcome::Failed;
        case 3: {
            SET_ERROR_TEXT(st, 3, "KSdeleteModel");
            ERRMSH(work, st, ERR_KORVA_API_ERROR);
            return Outcome::Failed;
        }
        default: ERRMSH(work, st, ERR_GENERATOR_OUT_OF_MEMORY); return Outcome::Failed;
    }

    st.MODPTR = 0;
    // Measured once; the end test compares MODPTR with it to tell whether the whole text has been
    // read.
    const int32_t text_length = model_text_length(work, st);
    int32_t status = 0;
    RESET_MODEL_TABLES(work, st, status);
    if (status != 0) {
        ERRMSH(work, st, ERR_GENERATOR_OUT_OF_MEMORY);
        return Outcome::Failed;
    }
    st.NUMEXP = 0;
    st.NUMINS = 0;
    // The compiler input starts empty at the first model line; files left open
    // by an earlier compile are closed, so every reference reads its file from
    // the start.
    CLOSE_INCLUDE_LEVELS(st, 0);
    st.SRCBUFLEN = 0;
    st.BUFFPTR = 0;
    st.CURLINE = 1;
    st.CURMODLINE = 0;
    st.PENDLEN = st.PENDCNT = 0;
    st.QUOTESTATE = '\0';
    st.NEXTREFS = 0;
    st.NBIGNUMS = 0;

    // Has to run before the start state is chosen below, since it may change SYNTAXMODE.
    check_syntax_mode(work, st, text_length);

    st.SECTKIND = -1;
    if (option >= 2) {
        int32_t s = 0;
        DECLARE_OBJECT_HOOK(work, st, 0, 0, "MODEL:", 6, s);
    }

    Pass pass;
    // The two syntaxes have separate state machines, and the one for the solver syntax starts in
    // state 1.
    pass.istate = st.SYNTAXMODE == 0 ? MODEL_START_STATE : 1;
    st.SHOWERRPOS = 1;
    bool run_stop = false;
    int32_t idle_passes = 0;

    // Each pass compiles a piece of text into the instruction list, files it as an expression,
    // then runs it (CALC), moves it away (procedure) or leaves it in place (model expression), and
    // finally tests for the end.
    for (;;) {
        if (st.TRACELV >= 2) {
            FmtLine line;
            line.text("BEGIN COMPILATION AT BUFFPTR, NUMINS:").I(st.BUFFPTR, 12).I(st.NUMINS, 12);
            trace(st, line);
        }
        // The words of this pass will be start_mark + 1 to NUMINS. With a mark of 120 and NUMINS
        // 135 afterwards, 15 words were added, at 121 to 135. The other saved values serve the
        // test for an idle pass.
        const int32_t start_mark = st.NUMINS;
        const int32_t buffptr_before = st.BUFFPTR;
        const int32_t modptr_before = st.MODPTR;
        const int32_t istate_before = pass.istate;
        // Cleared so that a CALC section or procedure of an earlier pass is not acted on again.
        pass.section = 0;
        pass.procno = 0;
        if (st.SYNTAXMODE == 0) {
            COMPILE_STATEMENTS(work, st, pass.istate, pass.errpos, pass.section, pass.procno,
                               pass.insubmodel, option, pass.threadsafe, pass.status);
        } else {
            SOLVER_SYNTAX_COMPILE(work, st, pass.istate, pass.errpos, pass.status);
            pass.threadsafe = 1;
        }
        if (st.TRACELV >= 2) {
            FmtLine line;
            line.text("BACK FROM COMPILER, NERR, NUMINS, VARS=")
                .I(pass.status, 12)
                .I(st.NUMINS, 12)
                .I(st.NSCLVARS + st.NVECVARS, 12);
            trace(st, line);
        }
        const int32_t added = st.NUMINS - start_mark;
        // MODPTR moves the progress bar, whose end COMPILE set to the text length plus 1.
        host().KSBUPDT(&st.MODPTR);
        st.NVARS = st.NSCLVARS + st.NVECVARS;
        host().STATUPD(st.APILINK, 1, st.NVARS);
        if (interrupted(work, st)) return Outcome::Failed;

        if (pass.status > 0 && st.INPUTFAILED != 0) {
            // After a failed input a failure is most likely its consequence
            // (a set without its members): the input's message stands alone.
            host().KSBREMV();
            return Outcome::InputFailed;
        }
        // The position goes into ERRIA1 before the message is written, and the compiler's own
        // status is shifted into the range of the message numbers. The tables are then emptied, so
        // no half-built model remains.
        if (pass.status > 0) {
            host().KSBREMV();
            st.ERRIA1 = pass.errpos;
            ERRMSH(work, st, pass.status + COMPILE_STATUS_OFFSET);
            RESET_MODEL_TABLES(work, st, status);
            return Outcome::Failed;
        }

        bool filed = false;
        // A pass may add no words, for instance when it only read declarations or needs more text;
        // then there is nothing to file.
        if (added >= 1) {
            FILE_EXPRESSION(work, st, start_mark, pass.threadsafe, status);
            if (status != 0) {
                host().KSBREMV();
                ERRMSH(work, st, ERR_GENERATOR_OUT_OF_MEMORY);
                return Outcome::Failed;
            }
            filed = true;
            if (st.TRACELV >= 1) {
                FmtLine line;
                line.text("HAVE A NEW EXPRESSION, NUMEXP=").I(st.NUMEXP, 12);
                trace(st, line);
                if (st.SYNTAXMODE == 0)
                    trace(st, pass.threadsafe == 1 ? "EXPRESSION IS THREAD SAFE"
                                                   : "EXPRESSION IS *NOT* THREAD SAFE");
                host().PRINTB();
            }
        }

        // The low bit of section marks code that is not part of the model. Taking NUMEXP back lets
        // the next expression reuse the number and overwrite its table entries.
        if (pass.section & 1) {
            // A CALC section or a procedure is not an expression of the model.
            if (filed) --st.NUMEXP;
            const bool calc = pass.procno == 0;
            // Listed before the branches below, because they give the words back by resetting
            // NUMINS.
            if (st.TRACELV >= 1) LIST_CALC_SECTION(work, st, start_mark + 1, calc);
            if (calc && st.INPUTFAILED != 0) {
                // Nothing runs on data an input failed to give.
                st.NUMINS = start_mark;
            } else if (calc) {
                // Remembered so that only diversions opened by this CALC section are closed after
                // it; outer ones stay open.
                const int32_t depth = st.DIVDEPTH;
                // While the section runs, errors are shown by line and not by position in the
                // text; both settings are turned back before the next pass compiles.
                st.SHOWERRPOS = 0;
                st.SHOWERRLIN = 1;
                if (compile_hooks.run_calc == nullptr) {
                    ERRMSH(work, st, ERR_COMMAND_NOT_SUPPORTED);
                    return Outcome::Failed;
                }
                int32_t run = 0;
                compile_hooks.run_calc(work, st, start_mark + 1, st.NUMINS, run);
                // These three run codes end the whole compile with RunStop, and COMPILE then
                // judges success from the solution status.
                run_stop = run == 9 || run == 10 || run == 11;
                bool packed = true;
                // A packing failure is only noted here, so that the diversions are closed and the
                // output is flushed before it is reported.
                if (st.NLATEMEMB > 0) {
                    int32_t s = 0;
                    PACK_VAR_ARRAYS(work, st, 0, s);
                    packed = s == 0;
                }
                while (st.DIVDEPTH > depth) {
                    const int32_t before = st.DIVDEPTH;
                    DORVRT(st);
                    // A revert that does not lower the depth would otherwise repeat forever.
                    if (st.DIVDEPTH >= before) break;
                }
                host().PRINTB();
                if (!packed) {
                    ERRMSH(work, st, ERR_GENERATOR_OUT_OF_MEMORY);
                    return Outcome::Failed;
                }
                if (run > 0) {
                    if (run == 18) st.ERRIA1 = pass.errpos;
                    REPORT_COMPILE_ERROR(work, st, run);
                    const int32_t message = CALC_RUN_STATUS_MESSAGE(run);
                    // A failed input does not end the compile. INPUTFAILED is set, later CALC
                    // sections are compiled but not run, and the loop goes on to find the output
                    // operations.
                    if (run_stop || !input_message(message)) return run_stop ? Outcome::RunStop : Outcome::Failed;
                    st.INPUTFAILED = message;
                }
                st.SHOWERRPOS = 1;
                // The section has run, so its words are dropped and the next pass starts at the
                // same mark.
                st.NUMINS = start_mark;
                st.SHOWERRLIN = 0;
            } else {
                STORE_PROCEDURE_CODE(work, st, start_mark, status);
                if (status != 0) {
                    ERRMSH(work, st, ERR_GENERATOR_OUT_OF_MEMORY);
                    return Outcome::Failed;
                }
            }
        }

        // The end test.
        if (pass.istate == END_STATE) break;
        // The look ahead uses a local position, so BUFFPTR stays put when nothing significant is
        // left in the buffer.
        int32_t p = st.BUFFPTR;
        char c = ' ';
        GETKX2(st, ' ', st.SRCBUF, p, st.SRCBUFLEN, 0, c);
        if (c == ' ') {
            // An empty buffer ends the model only if the model text is used up and no include file
            // is open; otherwise the next pass reads more.
            if (st.MODPTR >= text_length && st.INCLAST == 0) break;
        } else {
            // Steps back over the character just read so that the next pass sees it again: a
            // position of 8 after the read gives BUFFPTR 7.
            st.BUFFPTR = p - 1;
        }
        // A call that neither read nor wrote anything would be repeated
        // forever: the text cannot be compiled.
        const bool idle = added == 0 && st.BUFFPTR == buffptr_before && st.MODPTR == modptr_before &&
                          pass.istate == istate_before;
        // One idle pass is tolerated; the second in a row ends the compile, and any progress in
        // between starts the count again.
        idle_passes = idle ? idle_passes + 1 : 0;
        if (idle_passes >= 2 && st.INPUTFAILED != 0) {
            host().KSBREMV();
            return Outcome::InputFailed;
        }
        if (idle_passes >= 2) {
            host().KSBREMV();
            st.ERRIA1 = st.BUFFPTR + 1;
            ERRMSH(work, st, ERR_SYNTAX_ERROR);
            RESET_MODEL_TABLES(work, st, status);
            return Outcome::Failed;
        }
    }

    // The model is complete; after a failed input its output operations
    // are all that is wanted of it.
    if (st.INPUTFAILED != 0) return Outcome::InputFailed;
    if (st.TRACELV >= 2) {
        trace(st, "COMPILATION COMPLETE...");
        host().PRINTB();
    }
    if (pass.insubmodel > 0) {
        ERRMSH(work, st, ERR_MODEL_CONTAINS_UNTERMINATED_SUBMODEL);
        return Outcome::Failed;
    }
    // Reported as a message only; the compile goes on.
    if (TRUNCATED_NUMBER_COUNT(st) > 0) ERRMSH(work, st, ERR_LARGE_NUMBERS_TRUNCATED);

    // Building a set can add variables, so the totals are taken again after the loop. Sets are
    // built in index order, and a positive status ends the compile.
    for (int32_t s = 1; s <= st.NSETS; ++s) {
        if (st.TRACELV >= 2) {
            char name[NAMELEN];
            int32_t length = 0;
            GET_NAME_ENTRY(block_addr(work, st, st.SETNAMEH), s, name, length);
            FmtLine line;
            line.text("ALLOCATE SET: ").I(s, 8).X(1).text(std::string_view(name, std::max(length, 0)));
            trace(st, line);
        }
        BUILD_SET(work, st, s, status);
        if (status > 0) return Outcome::Failed;
        if (st.TRACELV >= 2) {
            FmtLine line;
            line.text("NUMBER OF VARS: ").I(st.NSCLVARS + st.NVECVARS, 12);
            trace(st, line);
        }
    }
    st.NVARS = st.NSCLVARS + st.NVECVARS;
    if (st.TRACELV >= 2) {
        FmtLine line;
        line.text("FINAL VAR COUNT, SC, VC, TTL: ")
            .I(st.NSCLVARS, 12)
            .I(st.NVECVARS, 12)
            .I(st.NVARS, 12);
        trace(st, line);
    }
    // Once a matrix has been generated its column count is shown less DUMMYROW, so 50 columns with
    // DUMMYROW 1 show as 49. Without one, the variable count less COLMAPOFF is used.
    const int32_t shown = st.SMCOLS > 0 ? st.SMCOLS - st.DUMMYROW : st.NVARS - st.COLMAPOFF;
    host().STATUPD(st.APILINK, -1, shown);
    if (interrupted(work, st)) return Outcome::Failed;

    if (st.TRACELV >= 2) trace(st, "FREEING UP UNUSED COMPILATION SPACE...");
    // Comes after the last set is built, when the counts used as final sizes no longer grow.
    trim_tables(work, st);
    if (is_true(CHECK_SET_MEMBERS(work, st, LTRUE))) return Outcome::Failed;

    // Reached only by a complete compile; failed and stopped ones return earlier and leave
    // CMPTEXTH as it was.
    COPY_STRING_BLOCK(work, st, st.CMPTEXTH, st.CMPTEXTLEN);
    return Outcome::Compiled;
}

}  // namespace

int32_t TRUNCATED_NUMBER_COUNT(const PRXTYPE& st) { return st.NBIGNUMS; }

// Records the words start_mark + 1 to NUMINS as expression NUMEXP + 1. Entry k of the statement
// table is the first word and entry k + 1 the first word after it: mark 120 and NUMINS 135 store
// 121 and 136. The next expression then writes its own start over that end entry. On failure
// status is 1 and NUMEXP is unchanged.
void FILE_EXPRESSION(WORKWORD* work, PRXTYPE& st, int32_t start_mark, int32_t thread_safe,
                     int32_t& status) {
    status = 0;
    const int32_t k = st.NUMEXP + 1;
    // Entry k + 1 is written too, so k itself must stay below the capacity. With 64 entries, k =
    // 63 still fits, and k = 64 doubles the table to 128.
    if (k >= st.MAXSTMT || st.STMTH == 0 || st.THREADSAFEH == 0) {
        int32_t capacity = st.MAXSTMT;
        while (k >= capacity) capacity = std::max(2 * capacity, kMinExpressionTable);
        for (BLOCK_HANDLE* h : {&st.STMTH, &st.THREADSAFEH}) {
            int32_t n = capacity, s = 0;
            SETBLK(BLKINT, n, work, st, *h, s);
            if (s != 0) {
                status = 1;
                return;
            }
        }
        // Set only after both tables have grown. If the second one fails, the old capacity still
        // holds for both.
        st.MAXSTMT = capacity;
    }
    st.NUMEXP = k;
    put_int(work, st, st.STMTH, k, start_mark + 1);
    put_int(work, st, st.STMTH, k + 1, st.NUMINS + 1);
    put_int(work, st, st.THREADSAFEH, k, thread_safe);
}

// Moves the words after start_mark from the instruction list to the end of the procedure code and
// gives them to the latest procedure, NPROCS. When memory runs out, status is 1 and neither
// PROCWORDS nor NUMINS has changed.
void STORE_PROCEDURE_CODE(WORKWORD* work, PRXTYPE& st, int32_t start_mark, int32_t& status) {
    status = 0;
    const int32_t added = st.NUMINS - start_mark;
    // With no words or no procedure there is nothing to store; the list is cut back and status
    // stays 0.
    if (added < 1 || st.NPROCS < 1) {
        st.NUMINS = start_mark;
        return;
    }
    int32_t words = st.PROCWORDS + added, s = 0;
    SETBLK(BLKINT, words, work, st, st.PROCCODEH, s);
    if (s != 0) {
        status = 1;
        return;
    }
    st.PROCCAP = st.PROCWORDS + added;
    int32_t entries = st.NPROCS + 1;
    SETBLK(BLKINT, entries, work, st, st.PROCBEGH, s);
    if (s != 0) {
        status = 1;
        return;
    }
    // Same scheme as the statement table: with PROCWORDS 200, 15 new words and NPROCS 3, entry 3
    // becomes 201 and entry 4 becomes 216.
    put_int(work, st, st.PROCBEGH, st.NPROCS, st.PROCWORDS + 1);
    put_int(work, st, st.PROCBEGH, st.NPROCS + 1, st.PROCWORDS + added + 1);
    // Both addresses are taken after the resizes above, because a resized block may have moved.
    const WORKWORD* ilist = block_addr(work, st, st.ILISTH);
    WORKWORD* code = block_addr(work, st, st.PROCCODEH);
    for (int32_t i = 1; i <= added; ++i) {
        int32_t w = 0;
        GET_INT_ELEMENT(ilist, start_mark + i, w);
        PUT_INT_ELEMENT(code, st.PROCWORDS + i, w);
    }
    // The counts change last, once the copy is complete, since the loop uses the old PROCWORDS as
    // its offset.
    st.PROCWORDS += added;
    st.NUMINS = start_mark;
}

// Returns LTRUE when the model is compiled, needs no compile, or does not exist. The work is done
// by compile_model, and its outcome is turned into the return value after a clean-up that is the
// same for every outcome.
int32_t COMPILE(WORKWORD* work, PRXTYPE& st, int32_t option) {
    st.ERRLINE = 0;
    if (is_true(NO_CURRENT_MODEL(work, st, true))) {
        COPY_STRING_BLOCK(work, st, st.CMPTEXTH, st.CMPTEXTLEN);
        return LTRUE;
    }
    if (!is_true(NEEDTOCOMPILE(work, st))) return LTRUE;

    // The extra 1 keeps the end of the progress bar above zero even for an empty text.
    const int32_t end = model_text_length(work, st) + 1;
    host().KSBPOST(&st, &end, kProgressText);
    const int32_t clear = -1;
    host().CLRSTAT(&clear);

    const Outcome outcome = compile_model(work, st, option);

    // Runs whatever the outcome. Several failure paths have already removed the progress bar to
    // show their message, so KSBREMV can be called twice.
    RLSBLK(st, st.DSNAMEH);
    st.DSNAMELEN = 0;
    host().KSBREMV();
    st.ERRLINE = 0;
    st.SHOWERRPOS = 0;

    switch (outcome) {
        case Outcome::Compiled: return LTRUE;
        case Outcome::Failed:
        case Outcome::InputFailed: return LFALSE;
        case Outcome::RunStop: {
            // A run stopped in a CALC section still succeeds if a matrix with rows or columns
            // exists and the solution status is none of the four below; with no matrix the result
            // is LFALSE whatever the status.
            const bool generated = st.SMCOLS > 0 || st.SMROWS > 0;
            const int32_t s = st.SOLUTION_STATUS;
            const bool bad = s == STATUS_NUMERIC_ERROR || s == STATUS_UNKNOWN || s == STATUS_LOADED || s == 15;
            return generated && !bad ? LTRUE : LFALSE;
        }
    }
    return LFALSE;
}
