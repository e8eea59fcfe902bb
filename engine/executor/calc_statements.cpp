// Statements of CALC sections and procedures that act on the engine: @SET,
// @STOP, @OKBOX, @PAUSE, @DIVERT, @RELEASE and @APISET. Only numeric runs of
// the executor run them.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/compiler/ilist.h"
#include "engine/executor/api_params.h"
#include "engine/executor/exec_frame.h"
#include "engine/executor/references.h"
#include "engine/executor/service_texts.h"
#include "engine/kernel/diversion.h"
#include "engine/kernel/element_access.h"
#include "engine/kernel/host.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/model_arrays.h"
#include "engine/kernel/parameters.h"
#include "engine/kernel/text_utils.h"

namespace {

// Executor run statuses of this family.
constexpr int32_t RUN_DIVERT_ARGUMENT = 27;
constexpr int32_t RUN_SET_ARGUMENT = 29;
constexpr int32_t RUN_STOP = 30;
constexpr int32_t RUN_RELEASE_ARGUMENT = 31;
constexpr int32_t RUN_APISET_ARGUMENT = 34;
constexpr int32_t RUN_TOO_MANY_DIVERTS = 73;
constexpr int32_t RUN_DIVERT_FAILED = 74;

// Messages longer than this are cut, but a solver module name longer than this is refused.
constexpr int32_t kMessageLength = 799;
constexpr int32_t kFileNameLength = 798;
constexpr int32_t kModeLength = 16;

// Resolves the n arguments below the top, from the top down.
int32_t resolve_arguments(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t n, int32_t other_failure) {
    // The caller must have checked that the stack holds n entries. With top 5 and n = 3 the
    // positions are 5, 4 and 3, and the first failure ends the loop.
    for (int32_t pos = f.top; pos > f.top - n; --pos) {
        const int32_t status = RESOLVE_REFERENCE_ARG(work, st, f, pos);
        if (status == 0) continue;
        if (status == REFERENCE_TOO_FEW_INDEXES) return RUN_SUBSCRIPT_RANGE;
        if (status == REFERENCE_TEXT_LIMIT) {
            // The place in the code goes into the message before the status is returned.
            set_message_int(st, f, 1, f.IP);
            return RUN_TEXT_LIMIT;
        }
        return other_failure;
    }
    return 0;
}

// ---- @SET ----

int32_t set_with_value(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t n, int32_t k) {
    const char* keyword = PARAMETER_TABLE[k].keyword;
    const double v = f.value[f.top];
    int32_t status = 0;
    if (k == PARAM_XSOLVR) {
        // The second argument, whichever form was used: the top entry when n is 2, the one below
        // it when n is 3.
        const double c = f.value[f.top - n + 2];
        // Written as a negated comparison so that a NaN is refused too, before the conversion to
        // an integer.
        if (!(std::fabs(c) <= INTBIG)) return RUN_SET_ARGUMENT;
        const int32_t code = static_cast<int32_t>(std::trunc(c));
        // Code 0 must come without a module name and any other code with one: two arguments with
        // code 3, or three with code 0, are refused.
        if ((code == 0) != (n == 2)) return RUN_SET_ARGUMENT;
        std::string module;
        if (n == 3) {
            if (!is_text(f, f.top)) return RUN_SET_ARGUMENT;
            module = ENTRY_TEXT(work, st, f, f.top);
            if (static_cast<int32_t>(module.size()) > kMessageLength) return RUN_SET_ARGUMENT;
        }
        SET_PARAMETER(st, keyword, code, v, status);
        // The module name changes only when the code was accepted, so the two stay in step. With
        // two arguments module is empty and the terminator lands on the first character.
        if (status == 0) {
            CLEAR_SOLVER_MODULE(st);
            std::memcpy(st.XSOLVR_MODULE, module.data(), module.size());
            st.XSOLVR_MODULE[module.size()] = TXTSENTINEL;
        }
        return 0;
    }
    if (k == PARAM_HURDLE || k == PARAM_HRDLMS) {
        SET_PARAMETER(st, keyword, 1, v, status);
    } else if (PARAMETER_TABLE[k].kind == PARAM_INTEGER) {
        if (!(std::fabs(v) <= INTBIG)) return RUN_SET_ARGUMENT;
        // The fraction is cut off, not rounded: 2.9 is set as 2 and -2.9 as -2.
        SET_PARAMETER(st, keyword, static_cast<int32_t>(std::trunc(v)), v, status);
    } else {
        SET_PARAMETER(st, keyword, 0, v, status);
    }
    // A refused value was reported by SET_PARAMETER (message 129); the code goes on.
    return 0;
}

int32_t run_set(WORKWORD* work, PRXTYPE& st, ExecFrame& f) {
    // The argument count is the code word after the opcode. IP moves onto it at once, so it has
    // been passed on the error returns too.
    const int32_t n = code_word(f, f.IP + 1);
    f.IP += 1;
    if (n < 1 || n > 3 || f.top < n) return RUN_SET_ARGUMENT;
    int32_t status = resolve_arguments(work, st, f, n, RUN_SET_ARGUMENT);
    if (status != 0) return status;
    const int32_t first = f.top - n + 1;
    if (!is_text(f, first)) return RUN_SET_ARGUMENT;
    std::string name;
    for (char c : ENTRY_TEXT(work, st, f, first)) {
        // Blanks are dropped anywhere in the name, not only at its ends, before the length test:
        // "ab cdef" becomes "ABCDEF".
        if (c == ' ') continue;
        UPPER_CHAR(c, c);
        name += c;
    }
    if (name.size() < 6 || name.size() > 7) return RUN_SET_ARGUMENT;
    RELEASE_NEWEST_TEXT(st, f, f.index[first]);
    // Alone, DEFAULT resets all parameters. With further arguments it is looked up like any other
    // parameter name.
    if (n == 1 && name == "DEFAULT") {
        DEFPARAM(st);
    } else {
        int32_t k = 0;
        FIND_PARAMETER(st, name.c_str(), static_cast<int32_t>(name.size()), k);
        if (k < 1) return RUN_SET_ARGUMENT;
        if (n == 1) {
            RESET_PARAMETER(st, k);
        } else {
            status = set_with_value(work, st, f, n, k);
            if (status != 0) return status;
        }
    }
    // Reached only on success; the error returns above leave the arguments on the stack.
    pop_entries(f, n);
    return 0;
}

// ---- @STOP, @OKBOX, @PAUSE ----

int32_t run_message_statement(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t opcode) {
    // The count is held to what the stack has, so the loop below cannot start under the first
    // entry.
    const int32_t n = std::clamp(code_word(f, f.IP + 1), 0, f.top);
    f.IP += 1;
    host().PRINTB();
    std::string message;
    // From the lowest argument up, so the pieces join in the order they were put on the stack.
    for (int32_t pos = f.top - n + 1; pos <= f.top; ++pos) {
        if (has_frame(f, pos)) return consume_error(work, st, f, pos);
        if (is_text(f, pos)) {
            message += ENTRY_TEXT(work, st, f, pos);
        } else {
            char number[40];
            FORMAT_REAL_16G(f.value[pos], number);
            message += number;
        }
    }
    if (static_cast<int32_t>(message.size()) > kMessageLength) message.resize(kMessageLength);
    if (opcode == OP_STOP) {
        if (f.runstat != nullptr) {
            // text2 is a blank-padded field without a terminator, so it is filled with blanks
            // first to remove an earlier text. It must hold at least kMessageLength characters.
            std::memset(f.runstat->text2, ' ', sizeof f.runstat->text2);
            std::memcpy(f.runstat->text2, message.data(), message.size());
        }
        // Stopping is passed on as a run status, and the stack entries and texts are left as they
        // are.
        return RUN_STOP;
    }
    if (opcode == OP_OKBOX) {
        host().SIGBOXF(message.c_str());
    } else if (host().PAWS(&st, message.c_str(), n == 0 ? 0 : static_cast<int>(message.size())) == 1) {
        // An answer of 1 from the pause ends the run as a user interrupt, before the entries are
        // popped.
        return RUN_USER_INTERRUPT;
    }
    pop_entries(f, n);
    RELEASE_ALL_TEXTS(st, f);
    return 0;
}

// ---- @DIVERT ----

int32_t run_divert(WORKWORD* work, PRXTYPE& st, ExecFrame& f) {
    const int32_t n = code_word(f, f.IP + 1);
    f.IP += 1;
    // Without arguments no file is opened; DORVRT is called and the stack is not touched.
    if (n <= 0) {
        DORVRT(st);
        return 0;
    }
    if (f.top < n) return RUN_DIVERT_ARGUMENT;
    const int32_t first = f.top - n + 1;
    if (!is_text(f, first) || (n >= 2 && !is_text(f, first + 1))) return RUN_DIVERT_ARGUMENT;
    std::string name = ENTRY_TEXT(work, st, f, first);
    if (static_cast<int32_t>(name.size()) > kFileNameLength) name.resize(kFileNameLength);
    std::string mode;
    if (n >= 2) {
        mode = ENTRY_TEXT(work, st, f, first + 1).substr(0, kModeLength);
        // The mode text lies above the file name, so it is released first. Both have been copied
        // into strings before their release.
        RELEASE_NEWEST_TEXT(st, f, f.index[first + 1]);
    }
    RELEASE_NEWEST_TEXT(st, f, f.index[first]);
    // Only a lone letter A, in either case, appends; any other mode text, or none, starts the file
    // anew.
    const char* open_mode = (mode.size() == 1 && (mode[0] == 'A' || mode[0] == 'a')) ? "a+" : "w+";
    int32_t status = 0;
    DODIVE(st, static_cast<int32_t>(name.size()), name.c_str(), open_mode, status);
    if (status != 0) {
        // The run status is saved before the failure is returned; status 1 means too many
        // diversions, any other value a failed one.
        if (f.runstat != nullptr) SAVE_RUN_STATUS(work, st, *f.runstat);
        return status == 1 ? RUN_TOO_MANY_DIVERTS : RUN_DIVERT_FAILED;
    }
    pop_entries(f, n);
    return 0;
}

// ---- @RELEASE ----

int32_t run_release(WORKWORD* work, PRXTYPE& st, ExecFrame& f) {
    // The argument must still be a reference to a variable, not its value, because the index is
    // needed to find its status entry.
    if (f.top < 1 || f.tag[f.top] != TAG_VARIABLE || f.index[f.top] < 1) return RUN_RELEASE_ARGUMENT;
    // No longer fixed, so the next solve chooses the variable again.
    PUT_INT_ELEMENT(block_addr(work, st, st.VARSTATH), f.index[f.top], VAR_RELEASED);
    pop_entries(f);
    return 0;
}

// ---- @APISET ----

bool value_kind(int32_t tag) {
    // The tags accepted for the id and the value of a parameter; texts and sets are not among
    // them.
    return tag == TAG_VALUE || tag == TAG_ROW || tag == TAG_VARIABLE || tag == TAG_ATTRIBUTE ||
           tag == TAG_ROWVEC || tag == TAG_VAR_EXPR;
}

std::string upper_text(std::string s) {
    for (char& c : s) UPPER_CHAR(c, c);
    return s;
}

int32_t run_apiset(WORKWORD* work, PRXTYPE& st, ExecFrame& f) {
    const int32_t n = code_word(f, f.IP + 1);
    f.IP += 1;
    if (n == 1) {
        // Whatever the reason an argument cannot be resolved, this statement reports it as a bad
        // argument.
        if (f.top < 1 || resolve_arguments(work, st, f, 1, RUN_APISET_ARGUMENT) != 0) return RUN_APISET_ARGUMENT;
        if (!is_text(f, f.top) || upper_text(ENTRY_TEXT(work, st, f, f.top)) != "DEFAULT") return RUN_APISET_ARGUMENT;
        CLEAR_API_PARAMS(st);
        pop_entries(f);
        return 0;
    }
    // Other argument counts are not an error: the entries are popped and the run goes on.
    if (n != 3) {
        pop_entries(f, std::clamp(n, 0, f.top));
        return 0;
    }
    if (f.top < 3) return RUN_APISET_ARGUMENT;
    const int32_t id = f.top - 2, type = f.top - 1, value = f.top;
    const double id_value = f.value[id];
    // The id may be off a whole number by at most 0.00001: 12.000004 passes, 12.5 does not. The
    // negated first test also refuses a NaN.
    if (!(id_value >= 0) || id_value > INTBIG || std::fabs(id_value - std::round(id_value)) > 0.00001)
        return RUN_APISET_ARGUMENT;
    if (!value_kind(f.tag[id]) || !value_kind(f.tag[value]) || (f.tag[type] != TAG_TEXT && f.tag[type] != TAG_SET))
        return RUN_APISET_ARGUMENT;
    if (resolve_arguments(work, st, f, 3, RUN_APISET_ARGUMENT) != 0) return RUN_APISET_ARGUMENT;
    // A set reference resolves to the length of its member's name: not a type.
    if (!is_text(f, type)) return RUN_APISET_ARGUMENT;
    const std::string kind = upper_text(ENTRY_TEXT(work, st, f, type));
    if (kind != "INT" && kind != "DOUBLE") return RUN_APISET_ARGUMENT;
    int32_t status = 0;
    // Rounding matters because 11.999995 passes the test above and must become 12, where a plain
    // conversion would give 11.
    SET_API_PARAM_ENTRY(work, st, static_cast<int32_t>(std::round(f.value[id])), kind == "INT" ? 0 : 1,
                        f.value[value], status);
    // Adding an entry may grow the list in work memory, so the frame's access to the code is
    // renewed before the frame is used again, also after a failure.
    refresh_code(work, st, f);
    if (status != 0) return RUN_OUT_OF_MEMORY;
    pop_entries(f, 3);
    return 0;
}

}  // namespace

// The result tells whether the opcode was handled here, not whether it succeeded: a failed
// statement returns true with its code in status. On false, status is left unchanged.
bool dispatch_calc_statements(WORKWORD* work, PRXTYPE& st, ExecFrame& f, int32_t opcode, int32_t& status) {
    // This switch lets only the listed opcodes through, so the default of the second one can stand
    // for OP_APISET. A new opcode must be added to both, or it would run as @APISET.
    switch (opcode) {
        case OP_SET: case OP_STOP: case OP_OKBOX: case OP_PAUSE: case OP_DIVERT: case OP_RELEASE:
        case OP_APISET:
            break;
        default:
            return false;
    }
    if (f.evaluator) return false;  // the evaluator runs none of them
    switch (opcode) {
        case OP_SET: status = run_set(work, st, f); break;
        case OP_STOP: case OP_OKBOX: case OP_PAUSE: status = run_message_statement(work, st, f, opcode); break;
        case OP_DIVERT: status = run_divert(work, st, f); break;
        case OP_RELEASE: status = run_release(work, st, f); break;
        default: status = run_apiset(work, st, f); break;
    }
    return true;
}
