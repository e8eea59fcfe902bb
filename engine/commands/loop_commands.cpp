// The commands whose work is done inside the command loop.
#include "engine/commands/loop_commands.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/kernel/clock.h"
#include "engine/kernel/command_args.h"
#include "engine/kernel/command_input.h"
#include "engine/kernel/config.h"
#include "engine/kernel/console.h"
#include "engine/kernel/diversion.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/format.h"
#include "engine/kernel/hidden_model.h"
#include "engine/kernel/host.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/model_text.h"
#include "engine/kernel/text_utils.h"

namespace {

void write_text(PRXTYPE& st, UNIT unit, const std::string& line) {
    WRITE_LINE(st, unit, line.data(), static_cast<int32_t>(line.size()));
}

// A blank line, a message line, a blank line on the terminal.
void announce(PRXTYPE& st, const char* text) {
    WRITE_BLANK_LINES(st, st.SCRUNIT, 1);
    write_text(st, st.SCRUNIT, text);
    WRITE_BLANK_LINES(st, st.SCRUNIT, 1);
}

// "old and new" for an integer setting, on the terminal.
void show_old_and_new(PRXTYPE& st, int32_t old_value, int32_t new_value) {
    WRITE_BLANK_LINES(st, st.SCRUNIT, 1);
    write_text(st, st.SCRUNIT, FmtLine().text(" Old value:").I(old_value, 8).str());
    write_text(st, st.SCRUNIT, FmtLine().text(" New value:").I(new_value, 8).str());
    WRITE_BLANK_LINES(st, st.SCRUNIT, 1);
}

// The typed answer: CMDLINE from INPOS to INLEN.
std::string typed_answer(const PRXTYPE& st) {
    const int32_t first = std::max(st.INPOS, 1);
    const int32_t last = std::min(st.INLEN, CMDBUF_LEN);
    if (last < first) return {};
    return std::string(st.CMDLINE + first - 1, static_cast<size_t>(last - first + 1));
}

// Overwrites memory that held a secret so that it does not linger.
void scrub(void* p, size_t n) { SCRUB_MEMORY(p, n); }
void scrub(std::string& s) {
    if (!s.empty()) scrub(s.data(), s.size());
    s.clear();
}

// Blanks both copies of the command line once a secret has been taken from it.
void scrub_command_line(PRXTYPE& st) {
    std::memset(st.CMDBUF, ' ', sizeof st.CMDBUF);
    std::memset(st.CMDLINE, ' ', sizeof st.CMDLINE);
    st.INLEN = 0;
}

// Asks for a secret: the line read for it is not echoed.
void prompt_secret(PRXTYPE& st, const char* prompt, int32_t units) {
    st.ECHOSECRET = 1;
    PROMPT_LINE(st, prompt, units);
    st.ECHOSECRET = 0;
}

// A password answer blank-padded to the password field.
void pad_password(const std::string& answer, char (&field)[PASSWORD_SIZE]) {
    std::memset(field, ' ', PASSWORD_SIZE);
    std::memcpy(field, answer.data(), std::min(answer.size(), sizeof field));
}

void enter_model(WORKWORD* work, PRXTYPE& st, CommandLoopLocals& loop, int32_t append,
                 int32_t hidden_mode, int32_t syntax_mode, int32_t single_line) {
    ENTER_MODEL_TEXT(append, work, st, hidden_mode, PASSWORD_SIZE, syntax_mode, single_line,
                     loop.password, loop.password_length);
}

}  // namespace

bool REQUIRE_MODEL(WORKWORD* work, PRXTYPE& st) {
    if (st.MODLINES >= 1) return true;
    ERRMSH(work, st, ERR_NO_CURRENT_MODEL);
    st.INLEN = 0;
    return false;
}

void DISREGARD_COMMAND(WORKWORD* work, PRXTYPE& st) {
    ERRMSH(work, st, ERR_COMMAND_DISREGARDED);
    st.INLEN = 0;
}

// ---- model entry ----

void MODEL_COMMAND(WORKWORD* work, PRXTYPE& st, CommandLoopLocals& loop, int32_t hidden_mode) {
    // Text after the command word makes the whole line the first model line.
    SKIP_WORD(st, LTRUE);
    enter_model(work, st, loop, 0, hidden_mode, 0, 0);
}

void HMODEL_COMMAND(WORKWORD* work, PRXTYPE& st, CommandLoopLocals& loop) {
    // The line "HMODEL:" starts the older hidden format; anything else
    // (the header "HMODEL2:") the current one.
    static const char kOldHeader[] = "HMODEL:";
    int32_t mode = 1;
    st.INPOS = 0;
    for (int32_t k = 0; k < 7 && st.INPOS < st.INLEN; ++k) {
        NEXT_ARGUMENT(st);
        if (st.INPOS < 1 || st.INPOS > st.INLEN || st.CMDBUF[st.INPOS - 1] != kOldHeader[k]) {
            mode = 2;
            break;
        }
    }
    st.INPOS = st.INLEN + 1;
    st.TRACELV = 0;
    MODEL_COMMAND(work, st, loop, mode);
}

void EXTEND_COMMAND(WORKWORD* work, PRXTYPE& st, CommandLoopLocals& loop, int32_t hidden_mode) {
    enter_model(work, st, loop, 1, hidden_mode, st.SYNTAXMODE, 0);
}

void SOLVER_SYNTAX_MODEL_COMMAND(WORKWORD* work, PRXTYPE& st, CommandLoopLocals& loop) {
    // The MIN or MAX line itself is the model's first line.
    st.INPOS = 1;
    enter_model(work, st, loop, 0, 0, 1, 0);
}

void DECLARATION_COMMAND(WORKWORD* work, PRXTYPE& st, CommandLoopLocals& loop) {
    if (!REQUIRE_MODEL(work, st)) return;
    if (st.SYNTAXMODE != 1 || st.MODHIDDEN >= 1) {
        DISREGARD_COMMAND(work, st);
        return;
    }
    enter_model(work, st, loop, 1, 0, st.SYNTAXMODE, 1);
}

// ---- listing and editing ----

void LOOK_COMMAND(WORKWORD* work, PRXTYPE& st) {
    if (!REQUIRE_MODEL(work, st)) return;
    SKIP_WORD(st, LTRUE);
    int32_t first = 0, last = 0;
    ASK_ROW(work, st, first, last);
    st.LINECOUNT = 0;
    if (first <= 0) return;
    WRITE_BLANK_LINES(st, st.OUTUNIT, 1);
    LOOK2(work, st, first, last, 0, nullptr, 0, 0, 1, 0);
    WRITE_BLANK_LINES(st, st.OUTUNIT, 1);
}

void DEL_COMMAND(WORKWORD* work, PRXTYPE& st) {
    if (!REQUIRE_MODEL(work, st)) return;
    SKIP_WORD(st, LTRUE);
    int32_t first = 0, last = 0;
    ASK_ROW(work, st, first, last);
    if (first < 0) return;  // refused, its message given
    if (first == 0) {
        DISREGARD_COMMAND(work, st);
        return;
    }
    DELETE_MODEL_LINES(work, st, first, last);
}

// SAVE's own status beside those of WRITE_HIDDEN_MODEL.
constexpr int32_t HIDDEN_MODEL_WRITE_FAILED = -1;

void SAVE_COMMAND(WORKWORD* work, PRXTYPE& st, CommandLoopLocals& loop) {
    if (!REQUIRE_MODEL(work, st)) return;
    UNIT stream = 0;
    ASK_FILE_NAME(st, stream, 0);
    if (stream == 0) return;
    const UNIT saved = st.OUTUNIT;
    st.OUTUNIT = stream;
    int32_t status = HIDDEN_MODEL_OK;
    int32_t too_long = 0;
    if (st.MODHIDDEN >= 1) {
        // A hidden model is only ever written enciphered, never as plain text.
        WRITE_HIDDEN_MODEL(work, st, loop.password, loop.password_length, status);
    } else {
        too_long = LIST_MODEL_LINES(work, st, 1, st.MODLINES, 0, loop.password, 1, 0, 1, 0);
    }
    // The model is written beside the file named and takes its place only
    // when complete: a model that was not saved (a line too long for the
    // width), or a failed write (a full disk), leaves an earlier file as it was.
    const bool written = status == HIDDEN_MODEL_OK && too_long == 0;
    if (written) {
        if (FILE_CLOSE(stream) != 0) status = HIDDEN_MODEL_WRITE_FAILED;
    } else {
        FILE_DISCARD(stream);
    }
    st.OUTUNIT = saved;
    // Reported once the file is closed, so that no copy of the message lands
    // in it.
    if (too_long != 0) {
        st.ERRIA1 = too_long;
        ERRMSH(work, st, ERR_LINE_TOO_LONG);
    } else if (status == HIDDEN_MODEL_WRITE_FAILED) {
        ERRMSH(work, st, ERR_FILE_WRITE_FAILED);
    } else if (status == HIDDEN_MODEL_NO_MEMORY) {
        ERRMSH(work, st, (st.ALLOCMODE & 1) ? ERR_NOT_ENOUGH_VIRTUAL_SYSTEM : ERR_GENERATOR_OUT_OF_MEMORY);
    } else if (status == HIDDEN_MODEL_TOO_SHORT) {
        ERRMSH(work, st, ERR_MODEL_TOO_SHORT_TO_ENCRYPT);
    }
}

// ---- output ----

void DIV_COMMAND(WORKWORD* work, PRXTYPE& st) {
    int32_t status = 0;
    DODIVE(st, 0, " ", "wt", status);
    if (status == 1) ERRMSH(work, st, ERR_TOO_MANY_NESTED_DIVERTS);
    if (status == 2) ERRMSH(work, st, ERR_DIVERT_FAILED);
}

void PAGE_COMMAND(WORKWORD* work, PRXTYPE& st) {
    SKIP_WORD(st, LTRUE);
    PROMPT_LINE(st, "Page length?", 6);
    if (st.INLEN <= 0) {
        DISREGARD_COMMAND(work, st);
        return;
    }
    // A sign is read first so that a negative length is refused rather than
    // read as "no number", which means 0 (paging off).
    int32_t status = 1;
    double value = 0.0;
    READ_SIGNED_REAL_ARGUMENT(st, status, value);  // no number reads as 0: paging off
    if (value < 0.0 || value > INTBIG || (status == 0 && !LINE_USED_UP(st))) {
        DISREGARD_COMMAND(work, st);
        return;
    }
    const int32_t old_value = st.LENPAG;
    st.LENPAG = static_cast<int32_t>(value);
    show_old_and_new(st, old_value, st.LENPAG);
}

void WIDTH_COMMAND(WORKWORD* work, PRXTYPE& st, const CommandLoopLocals& loop) {
    PROMPT_LINE(st, "Terminal width? ", 8);
    if (st.INLEN <= 0) {
        DISREGARD_COMMAND(work, st);
        return;
    }
    constexpr int32_t kMinWidth = 64;
    int32_t status = 1;
    double value = 0.0;
    READ_REAL_ARGUMENT(st, status, value);
    if (status == 0 && std::fabs(value) < INTBIG && LINE_USED_UP(st)) {
        const int32_t n = static_cast<int32_t>(value);
        if (n >= kMinWidth && n <= loop.width_at_entry) {
            show_old_and_new(st, st.LINLEN, n);
            st.LINLEN = n;
            return;
        }
    }
    st.ERRIA1 = kMinWidth;
    st.ERRIA2 = loop.width_at_entry;
    ERRMSH(work, st, ERR_MINIMUM_MAXIMUM_VALUES_WIDTH);
    st.INLEN = 0;
}

void TRACE_COMMAND(WORKWORD* /*work*/, PRXTYPE& st) {
    constexpr double kMaxTrace = 5.0;
    PROMPT_LINE(st, "Trace level?", 6);
    int32_t status = 1;
    double value = 0.0;
    READ_SIGNED_REAL_ARGUMENT(st, status, value);
    if (status != 0) return;
    // A large negative level is kept within the integer range.
    const int32_t n = static_cast<int32_t>(std::clamp(value, -static_cast<double>(INTBIG), kMaxTrace));
    show_old_and_new(st, st.TRACELV, n);
    st.TRACELV = n;
}

void IPTOL_COMMAND(WORKWORD* work, PRXTYPE& st) {
    PROMPT_LINE(st, "IPTOL?", 3);
    int32_t status = 1;
    double value = 0.0;
    if (st.INLEN > 0) READ_REAL_ARGUMENT(st, status, value);
    if (st.INLEN <= 0 || status != 0 || value < 0.0 || value > 1.0 || !LINE_USED_UP(st)) {
        DISREGARD_COMMAND(work, st);
        return;
    }
    WRITE_BLANK_LINES(st, st.SCRUNIT, 1);
    write_text(st, st.SCRUNIT, FmtLine().text(" Old value:").G(st.IPTOLR, 20, 8).str());
    write_text(st, st.SCRUNIT, FmtLine().text(" New value:").G(value, 20, 8).str());
    WRITE_BLANK_LINES(st, st.SCRUNIT, 1);
    st.IPTOLR = value;
}

void BAT_COMMAND(PRXTYPE& st) { st.BATCH = (st.BATCH < 1) ? 1 - st.BATCH : st.BATCH - 1; }

void CLRMEM_COMMAND(WORKWORD* work, PRXTYPE& st) {
    const intptr_t address = st.WORKADDR;
    INTMEM(work, st);
    st.WORKADDR = address;
}

// ---- time and pause ----

double ELAPSED_SINCE_START(const PRXTYPE& st, double now_seconds, int32_t today) {
    return static_cast<double>(today - st.STARTDAY) * 86400.0 + now_seconds - st.STARTSECS;
}

int32_t FORMAT_CUMULATIVE_TIME(double elapsed, char* line) {
    const int32_t hours = static_cast<int32_t>(elapsed / 3600.0);
    const int32_t minutes = static_cast<int32_t>((elapsed - 3600.0 * hours) / 60.0);
    const double seconds = elapsed - 3600.0 * hours - 60.0 * minutes;
    FmtLine f;
    f.text("  Cumulative HR:MIN:SEC =").I(hours, 4).text(":").I(minutes, 2).text(":").F(seconds, 5, 2);
    std::memcpy(line, f.str().data(), f.str().size());
    return f.size();
}

void TIME_COMMAND(PRXTYPE& st) {
    double now = 0.0;
    int32_t today = 0;
    CLOCK_SECONDS(now);
    TODAY(today);
    char line[OUTLINE_LEN];
    const int32_t n = FORMAT_CUMULATIVE_TIME(ELAPSED_SINCE_START(st, now, today), line);
    WRITE_BLANK_LINES(st, st.OUTUNIT, 1);
    WRITE_LINE(st, st.OUTUNIT, line, n);
    WRITE_BLANK_LINES(st, st.OUTUNIT, 1);
}

void PAUSE_TEXT(WORKWORD* work, PRXTYPE& st) {
    // The message follows the leading characters of the word that spell PAUSE.
    static const char kWord[] = "PAUSE";
    int32_t k = 0;
    while (k < 5 && st.INPOS + k <= st.INLEN && st.CMDBUF[st.INPOS + k - 1] == kWord[k]) ++k;
    const int32_t first = st.INPOS + k;
    const int32_t last = std::min(st.INLEN, CMDBUF_LEN);
    std::string text;
    if (first >= 1 && first <= last) text.assign(st.CMDLINE + first - 1, static_cast<size_t>(last - first + 1));

    const UNIT saved = st.INSTREAM;
    st.INSTREAM = st.AUXUNIT;
    const int cancelled = host().PAWS(&st, text.c_str(), static_cast<int>(text.size()));
    st.INSTREAM = saved;
    if (cancelled == 1) {
        ERRMSH(work, st, ERR_USER_INTERRUPT);
        DROP_COMMAND_FILES(st);
    }
}

// ---- hidden model ----

void HIDE_COMMAND(WORKWORD* work, PRXTYPE& st, CommandLoopLocals& loop) {
    if (!REQUIRE_MODEL(work, st)) return;
    std::string answer;
    for (;;) {
        prompt_secret(st, "Password? ", 5);
        if (st.INLEN <= 0) {
            DISREGARD_COMMAND(work, st);
            return;
        }
        answer = typed_answer(st);
        scrub_command_line(st);
        if (static_cast<int32_t>(answer.size()) <= PASSWORD_SIZE) break;
        scrub(answer);
        st.ERRIA1 = PASSWORD_SIZE;
        ERRMSH(work, st, ERR_PASSWORD_TOO_LONG);
        if (!ASK_AGAIN(st)) return;
    }

    char padded[PASSWORD_SIZE];
    pad_password(answer, padded);
    if (st.MODHIDDEN >= 1) {
        if (std::memcmp(padded, loop.password, PASSWORD_SIZE) == 0) {
            st.MODHIDDEN = 0;
            announce(st, " Model is no longer hidden.");
        } else {
            ERRMSH(work, st, ERR_INCORRECT_PASSWORD);
        }
        scrub(padded, sizeof padded);
        scrub(answer);
        return;
    }

    // The new password is kept only once the second answer confirms it.
    st.INLEN = 0;
    prompt_secret(st, "Please reenter password to verify:", 17);
    if (st.INLEN <= 0) {
        DISREGARD_COMMAND(work, st);
    } else {
        std::string again = typed_answer(st);
        scrub_command_line(st);
        if (again != answer) {
            ERRMSH(work, st, ERR_PASSWORD_VERIFICATION_FAILED);
        } else {
            std::memcpy(loop.password, padded, PASSWORD_SIZE);
            loop.password_length = static_cast<int32_t>(answer.size());
            st.MODHIDDEN = 2;
            announce(st, " Model is now hidden.");
            st.TRACELV = 0;
        }
        scrub(again);
    }
    scrub(padded, sizeof padded);
    scrub(answer);
}

// ---- settings kept elsewhere ----

void FREEZE_COMMAND(WORKWORD* work, PRXTYPE& st) {
    char directory[800];
    char name[800];
    std::memset(directory, ' ', sizeof directory);
    std::memset(name, ' ', sizeof name);
    int32_t status = 0;
    PUTCONFIG(st, directory, sizeof directory, name, sizeof name, 260, status);
    if (status & 1) {
        ERRMSH(work, st, ERR_UNABLE_TO_WRITE_PARAMETERS);
        return;
    }
    int32_t n = 0;
    while (n < 750 && st.CFGLOC[n] != TXTSENTINEL) ++n;
    WRITE_BLANK_LINES(st, st.SCRUNIT, 1);
    write_text(st, st.SCRUNIT, " Parameters successfully saved to file:");
    write_text(st, st.SCRUNIT, "   " + std::string(st.CFGLOC, static_cast<size_t>(n)));
    WRITE_BLANK_LINES(st, st.SCRUNIT, 1);
}

void DATABASE_TEXT_COMMAND(PRXTYPE& st, bool password) {
    char* field = password ? st.ODBCPWD : st.ODBCUSER;
    int32_t& length = password ? st.ODBCPWDLEN : st.ODBCUSERLEN;
    if (password) {
        prompt_secret(st, "Database password?", 9);
    } else {
        PROMPT_LINE(st, "Database user id? ", 9);
    }
    const int32_t most = std::min<int32_t>(st.ODBCTEXTMAX, 127);
    length = 0;
    for (int32_t i = std::max(st.INPOS, 1); i <= std::min(st.INLEN, CMDBUF_LEN) && length < most; ++i) {
        field[length++] = st.CMDLINE[i - 1];
    }
    field[length] = TXTSENTINEL;
    if (password) scrub_command_line(st);
}
