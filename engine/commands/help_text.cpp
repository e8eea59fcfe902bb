// HELP: the general help, the stored paragraphs and SET's live listing.
#include "engine/commands/help_text.h"

#include <cmath>
#include <cstring>
#include <string>

#include "engine/commands/command_numbers.h"
#include "engine/generator/api_params.h"
#include "engine/kernel/console.h"
#include "engine/kernel/format.h"
#include "engine/kernel/parameters.h"

#include "engine/commands/help_catalogue.inc"

namespace {

// HELP runs this wide, so that no help line is cut (the longest, a SET row,
// has 126 characters).
constexpr int32_t HELP_LINE_WIDTH = 132;
// Parameters with a row in SET's listing (the rest have none).
constexpr int32_t SET_LISTED_PARAMETERS = 133;
constexpr int32_t PARAM_BIGMVL = 101;

void write_text(PRXTYPE& st, UNIT unit, const std::string& text) {
    WRITE_LINE(st, unit, text.data(), static_cast<int32_t>(text.size()));
}

// A stored line: one blank in front of it.
void write_stored(PRXTYPE& st, UNIT unit, const char* text) { write_text(st, unit, std::string(" ") + text); }

std::string set_value(const PRXTYPE& st, int32_t k, int32_t saved_width) {
    const ParameterDef& p = PARAMETER_TABLE[k];
    if (k == PARAM_LINLEN) return fmt_I(saved_width, 16);
    if (k == PARAM_HURDLE || k == PARAM_HRDLMS) {
        const bool set = p.int_field != nullptr && st.*p.int_field != 0;
        if (!set || p.real_field == nullptr) return fmt_A("", 12) + "NONE";
        return fmt_E(st.*p.real_field, 16, 5);
    }
    if (p.kind == PARAM_REAL && p.real_field != nullptr)
        return fmt_E(st.*p.real_field, 16, k == PARAM_BIGMVL ? 1 : 5);
    if (p.int_field != nullptr) return fmt_I(st.*p.int_field, 16);
    return fmt_A("", 16);
}

std::string set_description(const PRXTYPE& st, int32_t k) {
    const ParameterDef& p = PARAMETER_TABLE[k];
    std::string text = p.description;
    if (k == PARAM_HURDLE && st.HURDLEON == 0) {
        // Without a hurdle there is nothing to disable.
        const size_t cut = text.find(" (");
        if (cut != std::string::npos) text.resize(cut);
    }
    return text;
}

void set_rows(PRXTYPE& st, UNIT unit, int32_t saved_width) {
    for (int32_t k = 1; k <= SET_LISTED_PARAMETERS; ++k) {
        FmtLine row;
        row.X(2).text(std::string(1, NONDEFAULT_MARK(st, k))).I(k, 3).X(3);
        row.A(std::string_view(PARAMETER_TABLE[k].keyword, 6), 6);
        row.text(set_value(st, k, saved_width)).X(3).text(set_description(st, k));
        write_text(st, unit, row.str());
    }
}

bool any_not_at_default(const PRXTYPE& st) {
    for (int32_t k = 1; k <= NUM_PARAMETERS; ++k)
        if (NONDEFAULT_MARK(st, k) == '*') return true;
    return false;
}

void paragraph(WORKWORD* work, PRXTYPE& st, int32_t n, UNIT unit, int32_t saved_width) {
    for (int32_t i = HELP_PARAGRAPH_START[n]; i < HELP_PARAGRAPH_START[n + 1]; ++i) {
        const HelpItem& item = HELP_ITEMS[i];
        switch (item.kind) {
            case HELP_LINE:
            case HELP_ENTRY: write_stored(st, unit, item.text); break;
            case HELP_EMPTY: WRITE_BLANK_LINES(st, unit, 1); break;
            case HELP_SET_ROWS: set_rows(st, unit, saved_width); break;
            case HELP_SET_MARK:
                if (any_not_at_default(st)) {
                    WRITE_BLANK_LINES(st, unit, 1);
                    write_stored(st, unit, item.text);
                }
                break;
            case HELP_API_LIST:
                // The solver-library settings are shown on the terminal only.
                WRITE_BLANK_LINES(st, st.SCRUNIT, 1);
                LIST_API_PARAMS(work, st);
                WRITE_BLANK_LINES(st, st.SCRUNIT, 1);
                break;
        }
    }
}

}  // namespace

char NONDEFAULT_MARK(const PRXTYPE& st, int32_t k) {
    if (k < 1 || k > NUM_PARAMETERS) return ' ';
    const ParameterDef& p = PARAMETER_TABLE[k];
    switch (p.kind) {
        case PARAM_INTEGER: return st.PARIVAL[k] != p.int_default ? '*' : ' ';
        case PARAM_REAL: {
            const double v = st.PARRVAL[k];
            // An unordered comparison (a NaN) counts as equal.
            return (v < p.real_default || v > p.real_default) ? '*' : ' ';
        }
        case PARAM_SPECIAL: return st.PARIVAL[k] != 0 ? '*' : ' ';
        default: return ' ';
    }
}

void HELP_TEXT(WORKWORD* work, PRXTYPE& st, int32_t command_number, UNIT unit) {
    // SET's marks read the value columns: they are refreshed while LINLEN
    // still holds its own value.
    if (command_number == CMD_SET) GET_PARAMETERS(st);
    const int32_t saved_width = st.LINLEN;
    st.LINLEN = HELP_LINE_WIDTH;
    const int32_t n = command_number;
    if (n <= 0) {
        paragraph(work, st, 0, unit, saved_width);
    } else {
        WRITE_BLANK_LINES(st, unit, 1);
        if (n <= HELP_LAST_PARAGRAPH && HELP_PARAGRAPH_START[n] < HELP_PARAGRAPH_START[n + 1]) {
            paragraph(work, st, n, unit, saved_width);
        } else {
            WRITE_BLANK_LINES(st, unit, 1);
            write_text(st, unit, " No help available on this command");
        }
    }
    WRITE_BLANK_LINES(st, unit, 1);
    st.LINLEN = saved_width;
}
