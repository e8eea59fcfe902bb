// The custom solver-library parameter list. Entries are kept as three reals
// (id, type, value) in one work-array block so that the solve command can
// copy and restore the whole list in one block.
#include "engine/generator/api_params.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/generator/model_loader.h"
#include "engine/kernel/block_elements.h"
#include "engine/kernel/command_args.h"
#include "engine/kernel/console.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/format.h"
#include "engine/kernel/host.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/solve_codes.h"
#include "engine/kernel/text_utils.h"
#include "engine/kernel/types.h"
#include "engine/solverlib/solver_log.h"
#include "engine/solverlib/wrappers.h"

namespace {

// Keeps a list of solver parameters chosen by the user and puts them into the solver model.
// API_PARAM_COMMAND asks for id, type and value in turn, stores the answer through
// SET_API_PARAM_ENTRY and shows the list. APPLY_API_PARAMS later sets the print level, reads the
// parameter file if there is one, and sets the list entries last. The dialogue and the apply step
// share the list block APIPARSH and its count NAPIPARS; changes to the list set APIPARCHG to -1.
constexpr int32_t kIntType = 0;
constexpr int32_t kDoubleType = 1;
constexpr char kParamFile[] = "KORVA.PAR";

void write_text(PRXTYPE& st, UNIT unit, const std::string& line) {
    WRITE_LINE(st, unit, line.data(), static_cast<int32_t>(line.size()));
}

double entry_field(WORKWORD* work, const PRXTYPE& st, int32_t entry, int32_t field) {
    // Entries and fields both count from 1: field 1 is the id, 2 the type, 3 the value. Entry 2
    // thus takes reals 4 to 6.
    return get_real(work, st, st.APIPARSH, 3 * entry - 3 + field);
}

// Asks one question of the dialogue. Returns false on an empty answer.
bool ask(PRXTYPE& st, const char* prompt) {
    PROMPT_LINE(st, prompt, static_cast<int32_t>(std::strlen(prompt) + 1) / 2);
    // Only looks for a character that is not blank and leaves INPOS alone, so the caller's reader
    // starts at the same place. Positions in CMDBUF count from 1, hence the - 1.
    for (int32_t p = std::max(st.INPOS, 1); p <= st.INLEN; ++p) {
        if (st.CMDBUF[p - 1] != ' ') return true;
    }
    return false;
}


bool word_is(const char (&word)[32], const char* keyword) {
    const size_t n = std::strlen(keyword);
    if (std::memcmp(word, keyword, n) != 0) return false;
    // The keyword must be the whole word: the blank after it keeps "INTEGER" from matching "INT".
    return n == sizeof word || word[n] == ' ';
}

// Question 1. Returns 1 with an id, 0 when the command is done.
int32_t ask_id(WORKWORD* work, PRXTYPE& st, int32_t& id) {
    for (;;) {
        if (!ask(st, "API Parameter ID? ")) {
            // An empty answer to the first question is a request to see the list, and it ends the
            // command.
            LIST_API_PARAMS(work, st);
            WRITE_BLANK_LINES(st, st.SCRUNIT, 1);
            return 0;
        }
        int32_t status = 1;
        double value = 0.0;
        const int32_t start = st.INPOS;
        READ_REAL_ARGUMENT(st, status, value);
        if (status == 0 && !NUMBER_ENDS_WORD(st)) {
            status = 1;  // "1O" is no number: read as a word
            st.INPOS = start;
        }
        if (status != 0) {
            char word[32];
            TAKE_COMMAND_WORD(st, word);
            if (word_is(word, "DEFAULT")) {
                CLEAR_API_PARAMS(st);
                WRITE_BLANK_LINES(st, st.SCRUNIT, 1);
                write_text(st, st.SCRUNIT, " Default Korva API parameter values restored.");
                WRITE_BLANK_LINES(st, st.SCRUNIT, 1);
                return 0;
            }
        } else {
            value = std::min(value, static_cast<double>(INTBIG));
            // The message argument is an integer, so the value is brought into integer range
            // before the cast.
            st.ERRIA1 = static_cast<int32_t>(std::max(value, -static_cast<double>(INTBIG)));
            // An id must be a whole number from 1 up; 2.5 and 0 both go on to the error message.
            if (value >= 1.0 && value == std::floor(value)) {
                id = static_cast<int32_t>(value);
                return 1;
            }
        }
        ERRMSH(work, st, ERR_INVALID_API_PARAMETER_INDEX);
        if (!ASK_AGAIN(st)) return 0;
    }
}

// Question 2. Returns false on an empty answer.
bool ask_type(WORKWORD* work, PRXTYPE& st, int32_t& type) {
    for (;;) {
        if (!ask(st, "Int or Double?")) return false;
        char word[32];
        TAKE_COMMAND_WORD(st, word);
        if (word[0] == ' ') {
            if (!ASK_AGAIN(st)) return false;
            continue;
        }
        if (word_is(word, "INT")) {
            type = kIntType;
            return true;
        }
        if (word_is(word, "DOUBLE")) {
            type = kDoubleType;
            return true;
        }
        ERRMSH(work, st, ERR_INVALID_API_PARAMETER_TYPE);
        if (!ASK_AGAIN(st)) return false;
    }
}

// Question 3. Returns false on an empty answer.
bool ask_value(WORKWORD* work, PRXTYPE& st, int32_t type, double& value) {
    for (;;) {
        if (!ask(st, "Parameter value?")) return false;
        int32_t status = 1;
        READ_SIGNED_REAL_ARGUMENT(st, status, value);
        // These two checks turn a successful read into a failed one when something follows the
        // number, so that the question is asked again.
        if (status == 0 && !NUMBER_ENDS_WORD(st)) status = 1;  // "4a" is no number
        if (status == 0 && !LINE_USED_UP(st)) status = 1;        // nor is "4 5"
        if (status != 1) {
            if (type != kIntType) return true;
            // Integer parameters need a whole number, so 3.5 is refused; a value above INTBIG is
            // lowered to INTBIG first. Double parameters have returned before this point.
            value = std::min(value, static_cast<double>(INTBIG));
            if (value == std::floor(value)) return true;
        }
        ERRMSH(work, st, ERR_INVALID_API_PARAMETER_VALUE);
        if (!ASK_AGAIN(st)) return false;
    }
}

// Applies one list entry in its regular and stochastic forms.
void apply_entry(WORKWORD* work, PRXTYPE& st, int32_t entry) {
    const int32_t id = static_cast<int32_t>(entry_field(work, st, entry, 1));
    const int32_t type = static_cast<int32_t>(entry_field(work, st, entry, 2));
    const double value = entry_field(work, st, entry, 3);
    int32_t rc_regular = 0;
    int32_t rc_stoc = 0;
    if (type == kIntType) {
        const int32_t v = static_cast<int32_t>(value);
        rc_regular = W_KSsetModelIntParameter(&st.KSMODEL, id, v);
        rc_stoc = W_KSsetModelStocIntParameter(&st.KSMODEL, id, v);
    } else {
        rc_regular = W_KSsetModelDouParameter(&st.KSMODEL, id, value);
        rc_stoc = W_KSsetModelStocDouParameter(&st.KSMODEL, id, value);
    }
    // The entry counts as applied when either form accepts it; an error is shown only if both
    // refuse.
    if (rc_regular == 0 || rc_stoc == 0) return;
    st.ERRIA1 = id;
    st.ERRIA2 = type;
    if (type == kIntType) {
        st.ERRIA3 = static_cast<int32_t>(value);
    } else {
        st.ERRRA1 = value;
    }
    ERRMSH(work, st, ERR_UNABLE_SET_KORVA_API);
    // ERRIA1 held the parameter id for the first message and is reused for the return code, so the
    // first message must be out before this line.
    st.ERRIA1 = rc_stoc;
    SET_ERRTXT(st, "KSset*Parameter");
    ERRMSH(work, st, ERR_KORVA_API_ERROR);
}

}  // namespace

// Takes the next word from the command line into a blank-padded array without a terminating zero.
// Characters past the 32nd are dropped. With nothing left on the line the word is all blanks.
void TAKE_COMMAND_WORD(PRXTYPE& st, char (&word)[32]) {
    std::memset(word, ' ', sizeof word);
    int32_t p = std::max(st.INPOS, 1);
    while (p <= st.INLEN && st.CMDBUF[p - 1] == ' ') ++p;
    // SKIP_WORD is called with INPOS on the first character of the word, not on the blanks before
    // it.
    st.INPOS = p;
    for (int32_t i = 0; p + i <= st.INLEN && st.CMDBUF[p + i - 1] != ' ' && i < 32; ++i)
        word[i] = st.CMDBUF[p + i - 1];
    SKIP_WORD(st, LTRUE);
}

void CLEAR_API_PARAMS(PRXTYPE& st) {
    // Clearing an empty list is no change, so APIPARCHG stays as it is.
    if (st.NAPIPARS <= 0) return;
    RLSBLK(st, st.APIPARSH);
    st.NAPIPARS = 0;
    st.APIPARCHG = -1;
}

void SET_API_PARAM_ENTRY(WORKWORD* work, PRXTYPE& st, int32_t id, int32_t type, double value,
                         int32_t& status) {
    int32_t entry = 0;
    // An id occurs once in the list: a known id keeps its entry and gets the new type and value,
    // and only an unknown id makes the list grow.
    for (int32_t i = 1; i <= st.NAPIPARS && entry == 0; ++i) {
        if (entry_field(work, st, i, 1) == static_cast<double>(id)) entry = i;
    }
    if (entry == 0) {
        // The grown list goes into a new block so that a failure leaves the
        // old list untouched.
        int32_t count = 3 * (st.NAPIPARS + 1);
        const int32_t wanted = count;
        int32_t blk_status = 0;
        BLOCK_HANDLE handle = 0;
        SETBLK(BLKREAL8, count, work, st, handle, blk_status);
        // SETBLK can hand back a smaller count than asked for, and that is a failure too. The
        // partial block is released, and neither NAPIPARS nor APIPARCHG is touched.
        if (blk_status > 0 || count < wanted) {
            RLSBLK(st, handle);
            status = 1;
            return;
        }
        // With two entries, reals 1 to 6 are copied and the new entry takes 7 to 9.
        for (int32_t k = 1; k <= 3 * st.NAPIPARS; ++k) put_real(work, st, handle, k, get_real(work, st, st.APIPARSH, k));
        RLSBLK(st, st.APIPARSH);
        st.APIPARSH = handle;
        entry = ++st.NAPIPARS;
        put_real(work, st, st.APIPARSH, 3 * entry - 2, static_cast<double>(id));
    }
    put_real(work, st, st.APIPARSH, 3 * entry - 1, static_cast<double>(type));
    put_real(work, st, st.APIPARSH, 3 * entry, value);
    st.APIPARCHG = -1;
    status = 0;
}

void LIST_API_PARAMS(WORKWORD* work, PRXTYPE& st) {
    // Nothing is written for an empty list, not even the heading.
    if (st.NAPIPARS <= 0) return;
    write_text(st, st.SCRUNIT, " Custom Korva API Parameter Settings:");
    WRITE_BLANK_LINES(st, st.SCRUNIT, 1);
    write_text(st, st.SCRUNIT, "   Index    Type           Value");
    for (int32_t i = 1; i <= st.NAPIPARS; ++i) {
        const int32_t id = static_cast<int32_t>(entry_field(work, st, i, 1));
        const double value = entry_field(work, st, i, 3);
        FmtLine line;
        line.I(id, 9);
        // The value is stored as a real whatever its type; the type decides whether it is shown as
        // an integer.
        if (static_cast<int32_t>(entry_field(work, st, i, 2)) == kIntType) {
            line.text("    int").I(static_cast<int32_t>(value), 17);
        } else {
            line.text("    double").G(value, 18, 6);
        }
        write_text(st, st.SCRUNIT, line.str());
    }
}

void API_PARAM_COMMAND(WORKWORD* work, PRXTYPE& st) {
    int32_t id = 0;
    int32_t type = kIntType;
    double value = 0.0;
    if (ask_id(work, st, id) == 0) return;
    // An empty answer here or to the next question leaves the list unchanged, as nothing is stored
    // until all three answers are in.
    if (!ask_type(work, st, type)) return;
    if (!ask_value(work, st, type, value)) return;
    int32_t status = 0;
    SET_API_PARAM_ENTRY(work, st, id, type, value, status);
    // After this failure the old list is still whole, and it is shown below as usual.
    if (status == 1) ERRMSH(work, st, ERR_GENERATOR_OUT_OF_MEMORY);
    WRITE_BLANK_LINES(st, st.SCRUNIT, 1);
    LIST_API_PARAMS(work, st);
    WRITE_BLANK_LINES(st, st.SCRUNIT, 1);
}

void SET_SOLVER_PRINT_LEVEL(WORKWORD* work, PRXTYPE& st) {
    // Without an open log the level is 0, and a negative LOGLEVEL counts as 0.
    int32_t level = is_true(st.LOGOPEN) ? std::max(st.LOGLEVEL, 0) : 0;
    // These are zeroed first so that a level set for an earlier solve of another class does not
    // stay on. Classes below SOLVECLASS_GLOBAL stop after this step.
    for (int32_t id : {6607, 5320, 4035, 2503, 1555}) W_KSsetModelIntParameter(&st.KSMODEL, id, 0);
    if (st.SOLVECLASS < SOLVECLASS_GLOBAL) return;
    int32_t id = 0;
    // A stage count of 0 or more decides the parameter by itself; the solve class is looked at
    // only when NSTAGES is negative.
    if (st.NSTAGES >= 0) {
        id = 6607;
    } else {
        switch (st.SOLVECLASS) {
            case SOLVECLASS_GLOBAL: id = 6416; break;
            case SOLVECLASS_MULTISTART: id = 2503; break;
            case SOLVECLASS_STANDARD: id = 5320; break;
            case SOLVECLASS_CONTINUOUS:
                id = (st.MODCLASS == CLASS_LP || st.MODCLASS == CLASS_PILP || st.MODCLASS == CLASS_CONE) ? 4035 : 2503;
                break;
            case SOLVECLASS_DEBUGGER:
                id = 1555;
                // The level is capped for this class: a LOGLEVEL of 250 is passed as 100.
                level = std::min(level, 100);
                break;
            case SOLVECLASS_BRANCH_AND_PRICE: id = 8012; break;
            default: return;
        }
    }
    const int32_t rc = W_KSsetModelIntParameter(&st.KSMODEL, id, level);
    if (rc != 0) {
        st.ERRIA1 = rc;
        ERRMSH(work, st, ERR_KORVA_API_ERROR);
    }
}

void APPLY_API_PARAMS(WORKWORD* work, PRXTYPE& st) {
    // Without a solver model there is nothing to set parameters on.
    if (st.KSMODEL == 0) return;
    // The order matters where the same parameter is set more than once: the print level goes
    // first, then the file, then the list, so the user's entries are set last.
    SET_SOLVER_PRINT_LEVEL(work, st);
    if (FILE_EXISTS(kParamFile)) {
        // Only the message depends on this bit; the file itself is read on every call. Setting
        // PARFILESEEN to -1 sets the bit, so later calls stay quiet while it is set.
        if ((st.PARFILESEEN & 1) == 0) {
            if (st.TERSEO < 2) write_text(st, st.SCRUNIT, " Reading API parameters from: KORVA.PAR");
            host().PRINTB();
            st.PARFILESEEN = -1;
        }
        W_KSreadModelParameter(&st.KSMODEL, kParamFile);
    }
    for (int32_t i = 1; i <= st.NAPIPARS; ++i) apply_entry(work, st, i);
}
