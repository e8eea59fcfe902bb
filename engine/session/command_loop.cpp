// The command loop COMMND: reads a command line, matches its first word
// against the command table, and runs the command.
#include "engine/session/command_loop.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/commands/alter_command.h"
#include "engine/commands/bip_range.h"
#include "engine/commands/help_text.h"
#include "engine/commands/loop_commands.h"
#include "engine/commands/set_command.h"
#include "engine/datalinks/r_bridge.h"
#include "engine/generator/api_params.h"
#include "engine/kernel/command_args.h"
#include "engine/kernel/command_input.h"
#include "engine/kernel/console.h"
#include "engine/kernel/diversion.h"
#include "engine/kernel/error_codes.h"
#include "engine/kernel/errors.h"
#include "engine/kernel/format.h"
#include "engine/kernel/host.h"
#include "engine/kernel/memory.h"
#include "engine/kernel/model_text.h"
#include "engine/kernel/solve_codes.h"
#include "engine/kernel/syntax_mode.h"
#include "engine/kernel/text_utils.h"
#include "engine/modelfiles/model_import.h"
#include "engine/reports/report_lines.h"
#include "engine/reports/solution_report.h"
#include "engine/reports/version_banner.h"
#include "engine/solver/model_debugger.h"
#include "engine/solver/result_summary.h"
#include "engine/solver/solver_driver.h"
#include "engine/solverlib/solver_log.h"

#include "engine/session/command_table.inc"

namespace {

// Consecutive command errors tolerated before the loop reacts.
constexpr int32_t kMaxCommandErrors = 5;

// How the loop goes on after a line.
enum class Next { Line, Exit };

char cmd_char(const PRXTYPE& st, int32_t i) {
    if (i < 1 || i > st.INLEN || i > CMDBUF_LEN) return ' ';
    return st.CMDBUF[i - 1];
}

void write_text(PRXTYPE& st, UNIT unit, const std::string& line) {
    WRITE_LINE(st, unit, line.data(), static_cast<int32_t>(line.size()));
}

// Runs the help for command n (HELP word) on the terminal and, when output
// is diverted, again on the current output unit.
void show_help(WORKWORD* work, PRXTYPE& st, int32_t n) {
    HELP_TEXT(work, st, n, st.SCRUNIT);
    if (st.OUTUNIT != st.SCRUNIT) HELP_TEXT(work, st, n, st.OUTUNIT);
}

Next run_command(WORKWORD* work, PRXTYPE& st, CommandLoopLocals& loop, int32_t n);

// Reports error 117 or 118 with the word at INPOS and counts it. At the
// sixth consecutive error a batch run ends; input from a command file
// returns to the terminal.
Next command_error(WORKWORD* work, PRXTYPE& st, CommandLoopLocals& loop, int32_t code) {
    const int32_t first = std::max(st.INPOS, 1);
    const int32_t last = std::min({st.INLEN, first + NAMELEN - 1, CMDBUF_LEN});
    std::memset(st.ERRTXT, ' ', sizeof st.ERRTXT);
    if (last >= first) std::memcpy(st.ERRTXT, st.CMDBUF + first - 1, static_cast<size_t>(last - first + 1));
    st.ERRTXT[std::max(last - first + 1, 0)] = TXTSENTINEL;
    ERRMSH(work, st, code);

    loop.error_count += 1;
    if (loop.error_count <= kMaxCommandErrors) return Next::Line;
    if (st.BATCH > 0) {
        write_text(st, st.SCRUNIT, " Too many consecutive command errors in batch mode.  Run ended.");
        st.INPUTSTOPS += 1;
        return Next::Exit;
    }
    loop.error_count = 0;
    if (st.INSTREAM != st.AUXUNIT) {
        st.INPUTSTOPS += 1;
        ERRMSH(work, st, ERR_TOO_MANY_COMMAND_ERRORS);
        DROP_COMMAND_FILES(st);
    }
    return Next::Line;
}

// Matches the word at INPOS and runs (or, with the help flag, explains) the
// command it names.
Next dispatch(WORKWORD* work, PRXTYPE& st, CommandLoopLocals& loop) {
    CommandMatch m = MATCH_COMMAND(st, st.INPOS);
    if (m.ambiguous) return command_error(work, st, loop, ERR_AMBIGUOUS_COMMAND);
    if (m.number == 0) return command_error(work, st, loop, ERR_INVALID_COMMAND);
    if (m.exact) loop.error_count = 0;
    return run_command(work, st, loop, m.number);
}

// HELP: the general help, or the help of the command named next on the line.
Next help_command(WORKWORD* work, PRXTYPE& st, CommandLoopLocals& loop) {
    SKIP_WORD(st, LTRUE);
    while (st.INPOS <= st.INLEN && cmd_char(st, st.INPOS) == ' ') ++st.INPOS;
    if (st.INPOS > st.INLEN) {
        show_help(work, st, 0);
        return Next::Line;
    }
    loop.help_flag = 1;
    return dispatch(work, st, loop);
}

// COM (mode 0) and CAT (mode 1): on the terminal, then on a diversion file.
void listing_command(WORKWORD* work, PRXTYPE& st, int32_t mode) {
    HELP_LISTING(work, st, st.SCRUNIT, mode);
    if (st.OUTUNIT != st.SCRUNIT) HELP_LISTING(work, st, st.OUTUNIT, mode);
}

// SOLU (all true) and NONZ (all false): an optional quoted heading, then a
// name pattern from the rest of the line. Without a heading the result
// summary comes first and the report gives its warnings.
void solution_report_command(WORKWORD* work, PRXTYPE& st, int32_t all) {
    if (!REQUIRE_MODEL(work, st)) return;
    if (st.NUMCON == 0 && st.NVARS == 0) {
        ERRMSH(work, st, ERR_MODEL_NOT_SOLVED_YET);
        st.INLEN = 0;
        return;
    }
    char heading[CMDBUF_LEN];
    char pattern[CMDBUF_LEN];
    int32_t heading_len = 0;
    int32_t pattern_len = 0;
    QUOTED_ARGUMENT(st, heading, heading_len);
    REST_OF_LINE(st, pattern, pattern_len);
    // A pattern the report refuses is refused before anything is written.
    if (pattern_len > 0 && PATTERN_HAS_DOUBLE_WILDCARD(pattern, pattern_len)) {
        ERRMSH(work, st, ERR_MULTIPLE_WILDCARD_NOT_SUPPORTED);
        return;
    }
    const int32_t whole = heading_len == 0 ? LTRUE : LFALSE;
    if (is_true(whole)) RESULTSUMMARY(work, st);
    if (st.SOLUTION_STATUS == STATUS_UNKNOWN) return;
    const int32_t fixed_only = 0;
    OUTSOL(work, st, all, heading, 1, heading_len, pattern, 1, pattern_len, whole, fixed_only);
}

constexpr int32_t PICTURE_DEFAULT_BLOCKS = 4;

// PICTURE [L | B [n]]: the matrix picture in model order, lower-triangular
// first (L), or in n blocks (B, 4 by default).
void picture_command(WORKWORD* work, PRXTYPE& st) {
    int32_t mode = SOLVER_MODE_PICTURE, option = PICTURE_DEFAULT_BLOCKS;
    SKIP_WORD(st, LTRUE);
    char c = ' ';
    NEXT_NONBLANK_CHAR(st, c);  // INPOS on the letter, when there is one
    if (c == 'L') {
        mode = SOLVER_MODE_PICTURE_LTF;
    } else if (c == 'B') {
        mode = SOLVER_MODE_PICTURE_BLOCKS;
        st.INPOS += 1;
        int32_t status = 0;
        double value = 0.0;
        READ_REAL_ARGUMENT(st, status, value);
        if (status == 0) option = static_cast<int32_t>(value);
    }
    SOLVER(work, st, mode, 0, nullptr, 0, option, " ", 1, 1);
}

// SCENE: the scenario index, asked for when missing; a number with a
// fraction is disregarded.
void scenario_command(WORKWORD* work, PRXTYPE& st) {
    constexpr double kWholeTolerance = 0.00001;
    PROMPT_LINE(st, "Scenario index? ", 8);
    int32_t status = 1;
    double value = 0.0;
    READ_SIGNED_REAL_ARGUMENT(st, status, value);
    if (status != 0) return;
    if (!(std::fabs(value) < static_cast<double>(INTBIG))) return;
    const int32_t k = static_cast<int32_t>(value);
    if (std::fabs(value - k) > kWholeTolerance) return;
    SOLVER(work, st, SOLVER_MODE_SCENARIO, 0, nullptr, 0, k, " ", 1, 1);
}

void solver_mode_command(WORKWORD* work, PRXTYPE& st, int32_t mode) {
    SOLVER(work, st, mode, 0, nullptr, 0, 0, " ", 1, 1);
}

// SMPS, SMPI and SLPF: the file name as typed (asked for when missing), or
// in upper case when only that opens; a name that cannot be opened gives 7
// and nothing more. Opening it makes a temporary file beside it (a device or
// pipe is opened directly, never waiting); the export then writes the file
// through a temporary file of its own. The one opened here is dropped: a
// file set, a failed export or a refused model leave no empty file under the
// name typed, and an earlier file is never emptied.
void export_command(WORKWORD* work, PRXTYPE& st, int32_t mode) {
    char name[CMDBUF_LEN];
    int32_t length = 0;
    ASK_FILE_NAME(st, name, length);
    if (length == 0) return;
    UNIT opened = FILE_OPEN(name, "wt");
    if (opened == 0) {
        std::string upper(name, static_cast<size_t>(length));
        for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        opened = FILE_OPEN(upper.c_str(), "wt");
        if (opened != 0) std::memcpy(name, upper.data(), upper.size());
    }
    if (opened == 0) {
        SET_ERRTXT(st, std::string_view(name, static_cast<size_t>(length)));
        ERRMSH(work, st, ERR_UNABLE_TO_OPEN_FILE);
        return;
    }
    SOLVER(work, st, mode, 0, nullptr, 0, 0, name, length, 1);
    FILE_DISCARD(opened);
}

// VERSION: a blank line, then the banner.
void version_command(WORKWORD* work, PRXTYPE& st) {
    WRITE_BLANK_LINES(st, st.OUTUNIT, 1);
    VERSION_BANNER(work, st);
}

Next run_command(WORKWORD* work, PRXTYPE& st, CommandLoopLocals& loop, int32_t n) {
    if (loop.help_flag) {
        show_help(work, st, n);
        return Next::Line;
    }
    if (st.MODHIDDEN >= 1 && COMMAND_TABLE[n].when_hidden == 0) {
        ERRMSH(work, st, ERR_MODEL_HIDDEN);
        return Next::Line;
    }
    st.LINECOUNT = 0;
    SET_STABILITY(st, LTRUE);
    host().PRINTB();

    switch (n) {
        case CMD_MODEL: MODEL_COMMAND(work, st, loop, 0); break;
        case CMD_LOOK: LOOK_COMMAND(work, st); break;
        case CMD_QUIT:
            host().PRINTB();
            SET_STABILITY(st, LFALSE);
            return Next::Exit;
        case CMD_COM: listing_command(work, st, 0); break;
        case CMD_CAT: listing_command(work, st, 1); break;
        case CMD_TAKE: TAKE_COMMANDS(st); break;
        case CMD_DEL: DEL_COMMAND(work, st); break;
        case CMD_EXT: EXTEND_COMMAND(work, st, loop, 0); break;
        case CMD_ALT:
            if (!REQUIRE_MODEL(work, st)) break;
            ALTER_COMMAND(work, st);
            FIT_MODEL_TEXT(work, st);
            break;
        case CMD_DIV: DIV_COMMAND(work, st); break;
        case CMD_RVRT:
        case CMD_REV: DORVRT(st); break;
        case CMD_TRACE: TRACE_COMMAND(work, st); break;
        case CMD_EDIT: return command_error(work, st, loop, ERR_INVALID_COMMAND);
        case CMD_SOLU: solution_report_command(work, st, LTRUE); break;
        case CMD_NONZ: solution_report_command(work, st, LFALSE); break;
        case CMD_SAVE: SAVE_COMMAND(work, st, loop); break;
        case CMD_GENL: DISREGARD_COMMAND(work, st); break;
        case CMD_HELP: return help_command(work, st, loop);
        case CMD_PAGE: PAGE_COMMAND(work, st); break;
        case CMD_IPTOL: IPTOL_COMMAND(work, st); break;
        case CMD_TERS: st.TERSEO = 1; break;
        case CMD_VERB: st.TERSEO = 0; break;
        case CMD_BAT: BAT_COMMAND(st); break;
        case CMD_MEM: MEMORY_REPORT(st); break;
        case CMD_CLRMEM: CLRMEM_COMMAND(work, st); break;
        case CMD_PAUS: PAUSE_TEXT(work, st); break;
        case CMD_TIME: TIME_COMMAND(st); break;
        case CMD_MIN:
        case CMD_MAX: SOLVER_SYNTAX_MODEL_COMMAND(work, st, loop); break;
        case CMD_WIDTH: WIDTH_COMMAND(work, st, loop); break;
        case CMD_HMODEL: HMODEL_COMMAND(work, st, loop); break;
        case CMD_HIDE: HIDE_COMMAND(work, st, loop); break;
        case CMD_SET: PARAMETER_COMMAND(work, st); break;
        case CMD_FREEZE: FREEZE_COMMAND(work, st); break;
        case CMD_DBUID: DATABASE_TEXT_COMMAND(st, false); break;
        case CMD_DBPWD: DATABASE_TEXT_COMMAND(st, true); break;
        case CMD_INT:
        case CMD_GIN:
        case CMD_FREE:
        case CMD_SLB:
        case CMD_SUB: DECLARATION_COMMAND(work, st, loop); break;
        case CMD_HEXT: EXTEND_COMMAND(work, st, loop, 2); break;
        case CMD_DUAL:
            if (REQUIRE_MODEL(work, st)) SOLVER(work, st, SOLVER_MODE_DUAL, 0, nullptr, 0, 0, " ", 1, 1);
            break;
        case CMD_VECTOR:
            if (REQUIRE_MODEL(work, st) && !is_true(SOLVER(work, st, SOLVER_MODE_VECTOR, 0, nullptr, 0, 0, " ", 1, 1)))
                DISREGARD_COMMAND(work, st);
            break;
        case CMD_XDETEQ:
            if (REQUIRE_MODEL(work, st)) solver_mode_command(work, st, SOLVER_MODE_DETEQ);
            break;
        case CMD_SCENE:
            if (REQUIRE_MODEL(work, st)) scenario_command(work, st);
            break;
        case CMD_GO:
            host().CLRSTS(1);
            SOLVER(work, st, SOLVER_MODE_SOLVE, 0, nullptr, 0, 0, " ", 1, 1);
            break;
        case CMD_GEN: SOLVER(work, st, SOLVER_MODE_GEN, 0, nullptr, 0, 0, " ", 1, 1); break;
        case CMD_RANGE: DORANGE(work, st); break;
        case CMD_BIP: BIP_COMMAND(work, st); break;
        case CMD_STATS: solver_mode_command(work, st, SOLVER_MODE_STATS); break;
        case CMD_LISTFIX: solver_mode_command(work, st, SOLVER_MODE_LISTFIX); break;
        case CMD_VERSION: version_command(work, st); break;
        case CMD_RMPS: IMPORT_MODEL_FILE_CMD(work, st, MODEL_FILE_MPS, 1); break;
        case CMD_FRMPS: IMPORT_MODEL_FILE_CMD(work, st, MODEL_FILE_MPS, 0); break;
        case CMD_RMPI: IMPORT_MODEL_FILE_CMD(work, st, MODEL_FILE_MPI, 0); break;
        case CMD_RLPF: IMPORT_MODEL_FILE_CMD(work, st, MODEL_FILE_LP, 0); break;
        case CMD_SMPS: export_command(work, st, SOLVER_MODE_SMPS); break;
        case CMD_SMPI:
        case CMD_SLPF: export_command(work, st, SOLVER_MODE_SMPI); break;
        case CMD_SHOWNL: solver_mode_command(work, st, SOLVER_MODE_SHOWNL); break;
        case CMD_PICTURE: picture_command(work, st); break;
        case CMD_DEBUG: DODEBUG(work, st, 0, 0, nullptr); break;
        case CMD_SOLVERPAR: SOLVERPAR_COMMAND(work, st); break;
        case CMD_APISET: API_PARAM_COMMAND(work, st); break;
        case CMD_SOLVERLOG: SOLVERLOG_COMMAND(work, st, LTRUE); break;
        default: break;  // the unused numbers do nothing
    }
    return Next::Line;
}

}  // namespace

CommandMatch MATCH_COMMAND(const PRXTYPE& st, int32_t position) {
    CommandMatch m{0, 0, 0};
    for (int32_t i = 1; i <= NUM_COMMANDS; ++i) {
        const char* word = COMMAND_TABLE[i].word;
        const int32_t len = static_cast<int32_t>(std::strlen(word));
        int32_t j = 0;
        for (; j < len; ++j) {
            char c = cmd_char(st, position + j);
            if (c == ' ') break;        // the input word ends inside this word
            if (c != word[j]) break;    // a character differs
        }
        if (j == len) {                 // the whole command word matches
            m.number = i;
            m.exact = 1;
            m.ambiguous = 0;
            return m;
        }
        if (cmd_char(st, position + j) == ' ' && j > 0) {
            if (m.number != 0) {
                m.ambiguous = 1;
                m.number = 0;
                return m;
            }
            m.number = i;
        }
    }
    return m;
}

void SET_STABILITY(PRXTYPE& st, int32_t flag) {
    st.STABLEFLAG = flag;
    host().SETPRAXOSTABILITYFLAG(is_true(flag) ? LFALSE : LTRUE);
}

void COMMND(WORKWORD* work, PRXTYPE& st, intptr_t link) {
    CommandLoopLocals loop;
    std::memset(loop.password, ' ', sizeof loop.password);
    loop.password_length = 0;
    loop.width_at_entry = st.TXTWIDTH;
    SET_SYNTAX_MODE(st, 0);
    st.APILINK = link;

    for (;;) {
        st.INLEN = 0;
        st.INPOS = 0;
        st.LINECOUNT = 0;
        host().PRINTB();
        SET_STABILITY(st, LFALSE);
        host().STSMEM(-st.POOLFREE, st.POOLSIZE);
        loop.help_flag = 0;
        std::memcpy(st.CURPROMPT, st.CMDPROMPT, sizeof st.CURPROMPT);
        st.PROMPTDIALOG = LFALSE;
        NEXT_ARGUMENT(st);
        if (st.INLEN < 1) continue;
        std::memcpy(st.CURPROMPT, st.ARGPROMPT, sizeof st.CURPROMPT);
        // An interrupt stopped the work of an earlier command; it does not
        // carry over into this one.
        __atomic_store_n(&st.INTERRUPT_STATUS, 0, __ATOMIC_RELEASE);
        if (dispatch(work, st, loop) == Next::Exit) break;
    }

    // The R connection ends with the loop (the R process with it); the
    // bridge library stays loaded. A solver log kept open for a next solve
    // that never came is closed as well, so its lines reach the file.
    if (st.RLINK != 0) {
        R_LINK_DELETE(st.RLINKLIB, st.RLINK);
        st.RLINK = 0;
    }
    st.LOGKEEP = 0;
    CLOSE_SOLVER_LOG(st);
    std::memset(loop.password, 0, sizeof loop.password);
}

void HELP_LISTING(WORKWORD* /*work*/, PRXTYPE& st, UNIT unit, int32_t mode) {
    st.LINECOUNT = 2;
    WRITE_BLANK_LINES(st, unit, 1);
    write_text(st, unit, " PRAXO commands by category.  For information on a specific command, type:");
    write_text(st, unit, " 'HELP command-name'.");
    for (int32_t k = 1; k <= NUM_COMMAND_CATEGORIES; ++k) {
        WRITE_BLANK_LINES(st, unit, 1);
        FmtLine line;
        line.text(" ").I(k, 3).text(") ").text(COMMAND_CATEGORY_NAMES[k]);
        write_text(st, unit, line.str());
        if (mode == 0) LIST_CATEGORY_COMMANDS(st, unit, k);
    }
    WRITE_BLANK_LINES(st, unit, 1);
    if (mode == 0) return;

    for (;;) {
        FmtLine question;
        question.text(" Which category is of interest (1 to").I(NUM_COMMAND_CATEGORIES, 3).text(")?");
        write_text(st, unit, question.str());
        st.LINECOUNT = 0;
        st.INLEN = 0;
        NEXT_ARGUMENT(st);
        int32_t status = 1;
        double value = 0.0;
        READ_REAL_ARGUMENT(st, status, value);
        if (status != 0 || value < 1.0 || value >= NUM_COMMAND_CATEGORIES + 1.0) break;
        write_text(st, unit, " The commands in this category are:");
        LIST_CATEGORY_COMMANDS(st, unit, static_cast<int32_t>(value));
    }
}

void LIST_CATEGORY_COMMANDS(PRXTYPE& st, UNIT unit, int32_t category) {
    // Eight columns per word; the line is written when the next word would
    // pass LINLEN - 6 (nine words at the default width of 85).
    const int32_t room = std::max(st.LINLEN - 6, 8);
    std::string line;
    int32_t c = 1;
    auto flush = [&] {
        write_text(st, unit, std::string(6, ' ') + line);
        line.clear();
        c = 1;
    };
    for (int32_t i = 1; i <= NUM_COMMANDS; ++i) {
        if (COMMAND_TABLE[i].category != category) continue;
        line.resize(static_cast<size_t>(c - 1), ' ');
        line += COMMAND_TABLE[i].word;
        c += 8;
        if (room < c + 8) flush();
    }
    if (c > 1) flush();
    st.INLEN = 0;  // the listing uses up the command line
}
