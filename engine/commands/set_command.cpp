// The SET command dialogue and the solver-module prompt of XSOLVR.
#include "engine/commands/set_command.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/kernel/command_args.h"
#include "engine/kernel/console.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/format.h"
#include "engine/kernel/parameters.h"

namespace {

constexpr int32_t kModuleNameSize = 800;

void write_line(PRXTYPE& st, const std::string& line) {
    WRITE_LINE(st, st.SCRUNIT, line.c_str(), static_cast<int32_t>(line.size()));
}

void blank_line(PRXTYPE& st) { WRITE_BLANK_LINES(st, st.SCRUNIT, 1); }

// True when the reply to the last prompt holds nothing more to read.
bool reply_empty(const PRXTYPE& st) { return st.INLEN <= 0 || st.INPOS > st.INLEN; }

// Character p (1-based) of the command line; blanks beyond its end.
char line_char(const PRXTYPE& st, int32_t p) {
    if (p < 1 || p > st.INLEN || p > CMDBUF_LEN) return ' ';
    return st.CMDBUF[p - 1];
}

bool is_hurdle(int32_t k) { return k == PARAM_HURDLE || k == PARAM_HRDLMS; }

std::string keyword_of(int32_t k) { return std::string(PARAMETER_TABLE[k].keyword, 6); }

std::string module_text(const char* name) {
    const void* end = std::memchr(name, '\0', kModuleNameSize);
    size_t n = end ? static_cast<size_t>(static_cast<const char*>(end) - name) : kModuleNameSize;
    return std::string(name, n);
}

// A real in 14 columns with six significant digits (G14.6).
std::string real14(double v) { return fmt_G(v, 14, 6); }

// The old/new row of parameter k. For the hurdles the integers are the set
// flags (0 = NONE).
std::string change_row(int32_t k, int32_t old_int, double old_real, int32_t new_int,
                       double new_real) {
    FmtLine line;
    line.X(4).A(keyword_of(k));
    const ParameterDef& p = PARAMETER_TABLE[k];
    if (p.kind == PARAM_INTEGER || k == PARAM_XSOLVR) {
        line.I(old_int, 14).I(new_int, 14);
    } else if (p.kind == PARAM_REAL) {
        line.X(7).text(real14(old_real)).text(real14(new_real));
    } else if (old_int == 0 && new_int == 0) {
        line.X(7).text("       NONE          NONE");
    } else if (old_int == 0) {
        line.X(7).text("       NONE    ").text(real14(new_real));
    } else if (new_int == 0) {
        line.X(8).text(real14(old_real)).text("      NONE");
    } else {
        line.X(8).text(real14(old_real)).text(real14(new_real));
    }
    return line.str();
}

// The two free-format lines with the current and the default value, then one
// blank line.
void show_current_value(PRXTYPE& st, int32_t k) {
    const ParameterDef& p = PARAMETER_TABLE[k];
    ListLine current;
    current.text("Current value for parameter ").text(keyword_of(k)).text(" is: ");
    ListLine deflt;
    deflt.text("       Default value for parameter is: ");
    if (p.kind == PARAM_INTEGER || k == PARAM_XSOLVR) {
        current.integer(st.PARIVAL[k]);
        deflt.integer(p.int_default);
    } else if (p.kind == PARAM_REAL) {
        current.real(st.PARRVAL[k]);
        deflt.real(p.real_default);
    } else {
        if (st.PARIVAL[k] == 0) {
            current.text("NONE");
        } else {
            current.real(st.PARRVAL[k]);
        }
        deflt.text("NONE");
    }
    write_line(st, current.str());
    write_line(st, deflt.str());
    blank_line(st);
}

// Stores the checked value through SET_PARAMETER and prints the change table.
// Returns false when SET_PARAMETER refused (message 61 already given).
bool apply_value(WORKWORD* work, PRXTYPE& st, int32_t k, int32_t n, double value) {
    const int32_t old_int = st.PARIVAL[k];
    const double old_real = st.PARRVAL[k];
    int32_t status = 0;
    SET_PARAMETER(st, PARAMETER_TABLE[k].keyword, n, value, status);
    PUT_PARAMETERS(st);
    if (status > 0) {
        ERRMSH(work, st, ERR_COMMAND_DISREGARDED);
        return false;
    }
    blank_line(st);
    write_line(st, "   Parameter        Old Value     New Value");
    write_line(st, change_row(k, old_int, old_real, n, value));
    blank_line(st);
    return true;
}

// The parameter step: asks until it has a parameter number, restores the
// defaults (returns -1) or gets an empty reply (returns 0).
int32_t ask_parameter(WORKWORD* work, PRXTYPE& st) {
    for (;;) {
        PROMPT_LINE(st, "Parameter?", 5);
        if (reply_empty(st)) {
            ERRMSH(work, st, ERR_COMMAND_DISREGARDED);
            return 0;
        }
        const int32_t start = st.INPOS;
        int32_t status = 0;
        double value = 0.0;
        READ_REAL_ARGUMENT(st, status, value);
        if (value > st.PINF) value = st.PINF;
        // A number that runs on into letters ("1O") is no parameter number:
        // it is read as a name, which no parameter has.
        if (status == 0 && !NUMBER_ENDS_WORD(st)) {
            status = 1;
            st.INPOS = start;
        }

        if (status == 1) {
            // A keyword: the six characters where the number was tried. A
            // longer word names no parameter (only DEFAULT and the like may
            // run on): its tail is never read as the value.
            char key[6];
            for (int32_t i = 0; i < 6; ++i) key[i] = line_char(st, start + i);
            int32_t end = start;
            while (line_char(st, end) != ' ') ++end;
            st.INPOS = start + 6;
            if (std::memcmp(key, "DEFAUL", 6) == 0) {
                DEFPARAM(st);
                blank_line(st);
                ListLine done;
                done.text("Default parameter values restored.");
                write_line(st, done.str());
                blank_line(st);
                return -1;
            }
            int32_t k = 0;
            if (end - start <= 6) FIND_PARAMETER(st, key, 6, k);
            st.ERRIA1 = k;
            if (k > 0) return k;
            std::memset(st.ERRTXT2, ' ', sizeof st.ERRTXT2);
            std::memcpy(st.ERRTXT2, key, 6);
            for (int32_t i = 6; i < end - start && i < static_cast<int32_t>(sizeof st.ERRTXT2); ++i)
                st.ERRTXT2[i] = line_char(st, start + i);
            ERRMSH(work, st, ERR_UNRECOGNIZED_PARAMETER_NAME);
            if (ASK_AGAIN(st)) continue;
            return 0;
        }

        // A number (status 0), or one too large to read (status 2).
        const bool in_range = status == 0 && value >= 1.0 && value < NUM_PARAMETERS + 1.0;
        const int32_t k = in_range ? static_cast<int32_t>(value) : 0;
        if (std::fabs(value) < 2147483647.0) st.ERRIA1 = static_cast<int32_t>(value);
        if (!in_range || static_cast<double>(k) != value) {
            st.ERRIA2 = NUM_PARAMETERS;
            ERRMSH(work, st, ERR_PARAMETER_INDEX_RANGE);
            if (ASK_AGAIN(st)) continue;
            return 0;
        }
        st.ERRIA1 = k;
        return k;
    }
}

// Message 129 for parameter k. True when the value is to be asked again on
// a fresh line; in a script the command ends with the value kept.
bool refuse_value(WORKWORD* work, PRXTYPE& st, int32_t k) {
    st.ERRIA1 = k;
    ERRMSH(work, st, ERR_INVALID_PARAMETER_VALUE);
    blank_line(st);
    return ASK_AGAIN(st);
}

// The value step for every parameter but XSOLVR.
void ask_value(WORKWORD* work, PRXTYPE& st, int32_t k) {
    const ParameterDef& p = PARAMETER_TABLE[k];
    for (;;) {
        PROMPT_LINE(st, "New value?", 5);
        if (reply_empty(st)) {
            show_current_value(st, k);
            return;
        }
        double sign = 0.0;
        READ_SIGN_ARGUMENT(st, sign);
        if (sign == 0.0) sign = 1.0;
        int32_t status = 0;
        double value = 0.0;
        READ_REAL_ARGUMENT(st, status, value);
        // The value is the whole word: a number that runs on ("1O0", "0x10",
        // "4a") is refused rather than read as its first digits.
        if (status == 0 && !NUMBER_ENDS_WORD(st)) {
            if (refuse_value(work, st, k)) continue;
            return;
        }
        if (status != 0) value = 0.0;
        if (value > st.PINF) value = st.PINF;

        int32_t n = 0;
        if (p.kind == PARAM_INTEGER) {
            // Whole numbers only, tested before the sign and the reading status
            // are looked at.
            if (value > INTBIG) value = INTBIG;
            if (value < -INTBIG) value = -INTBIG;  // keeps the conversion defined
            n = static_cast<int32_t>(std::trunc(value));
            if (static_cast<double>(n) != value) {
                if (refuse_value(work, st, k)) continue;
                return;
            }
        }
        if (sign < 0.0) {
            value = -value;
            n = -n;
        }

        if (status != 0) {
            // Not a number: only the hurdles accept NONE (blanks between the
            // letters allowed).
            st.INPOS -= 1;
            bool none = false;
            if (is_hurdle(k)) {
                none = true;
                for (char want : {'N', 'O', 'N', 'E'}) {
                    char c = ' ';
                    NEXT_NONBLANK_CHAR(st, c);
                    if (c != want) {
                        none = false;
                        break;
                    }
                }
                // The keyword is taken whole: NONEX is no NONE.
                if (none && line_char(st, st.INPOS + 1) != ' ') none = false;
            }
            if (!none) {
                if (refuse_value(work, st, k)) continue;
                return;
            }
            n = 0;
            value = 0.0;
        } else if (p.kind == PARAM_INTEGER) {
            if (n > PARAMETER_INT_UPPER(k) || n < p.int_min || static_cast<double>(n) != value) {
                if (refuse_value(work, st, k)) continue;
                return;
            }
        } else if (p.kind == PARAM_REAL) {
            if (value < p.real_min || value > PARAMETER_REAL_UPPER(st, k)) {
                if (refuse_value(work, st, k)) continue;
                return;
            }
        } else {
            n = 1;  // a hurdle value is set; the value itself is not checked
        }
        // One value: a further word ("5 6") makes the reply no value.
        if (!LINE_USED_UP(st)) {
            if (refuse_value(work, st, k)) continue;
            return;
        }
        apply_value(work, st, k, n, value);
        return;
    }
}

// XSOLVR: a solver code and, for a code above 0, the module name.
void ask_solver(WORKWORD* work, PRXTYPE& st) {
    const std::string old_name = module_text(st.XSOLVR_MODULE);
    char name[kModuleNameSize];
    int32_t code = 0;
    if (!is_true(SOLVER_MODULE_PROMPT(work, st, code, name))) {
        ERRMSH(work, st, ERR_COMMAND_DISREGARDED);
        return;
    }
    if (code == -1) {
        show_current_value(st, PARAM_XSOLVR);
        if (SOLVER_MODULE_LENGTH(st) > 0) {
            blank_line(st);
            write_line(st, "   Module name: " + module_text(st.XSOLVR_MODULE));
        }
        blank_line(st);
        return;
    }
    std::memcpy(st.XSOLVR_MODULE, name, kModuleNameSize);
    if (!apply_value(work, st, PARAM_XSOLVR, code, 0.0)) return;
    write_line(st, "   Old module name: " + old_name);
    blank_line(st);
    write_line(st, "   New module name: " + module_text(name));
    blank_line(st);
}

}  // namespace

int32_t SOLVER_MODULE_PROMPT(WORKWORD* /*work*/, PRXTYPE& st, int32_t& code, char* module_name) {
    code = 0;
    char local[kModuleNameSize];
    std::memset(local, ' ', sizeof local);
    local[0] = '\0';

    PROMPT_LINE(st, "Solver code (0-6)?", 9);
    if (st.INLEN <= 0) {
        code = -1;
        return LTRUE;
    }
    if (st.INPOS > st.INLEN) return LFALSE;
    int32_t status = 0;
    double value = 0.0;
    READ_REAL_ARGUMENT(st, status, value);
    // A reply that is not a number is refused like the other value prompts
    // refuse it, rather than being taken as code 0.
    if (status != 0 || !NUMBER_ENDS_WORD(st)) return LFALSE;
    if (value > XSOLVR_MAX_CODE || value < 0.0 || value != std::trunc(value)) return LFALSE;
    code = static_cast<int32_t>(value);
    if (code == 0) {
        std::memcpy(module_name, local, kModuleNameSize);
        return LTRUE;
    }

    PROMPT_LINE(st, "Solver module name? ", 10);
    if (reply_empty(st)) return LFALSE;
    int32_t first = st.INPOS;
    int32_t last = std::min<int32_t>(st.INLEN, CMDBUF_LEN);
    const char at_first = st.CMDLINE[first - 1];
    if (at_first == '\'' || at_first == '"') ++first;
    if (last >= first && (st.CMDLINE[last - 1] == '\'' || st.CMDLINE[last - 1] == '"')) --last;
    // The name and its zero byte must fit the 800-character field.
    int32_t n = last - first + 1;
    if (n < 0) n = 0;
    if (n > kModuleNameSize - 1) n = kModuleNameSize - 1;
    std::memset(module_name, ' ', kModuleNameSize);
    std::memcpy(module_name, st.CMDLINE + first - 1, static_cast<size_t>(n));
    module_name[n] = '\0';
    st.INLEN = 0;  // the name used the rest of the line
    return LTRUE;
}

void PARAMETER_COMMAND(WORKWORD* work, PRXTYPE& st) {
    GET_PARAMETERS(st);
    const int32_t k = ask_parameter(work, st);
    if (k <= 0) return;
    if (k == PARAM_XSOLVR) {
        ask_solver(work, st);
    } else {
        ask_value(work, st, k);
    }
}
