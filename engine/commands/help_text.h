// The HELP command's texts: number 0 is the general help, 1..70 a command's
// paragraph, written to the given unit. The paragraphs are data
// (engine/commands/data/help_texts.tsv, generated into help_catalogue.inc by
// tools/gen_help_texts.py); SET's listing of the parameters is built live.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

void HELP_TEXT(WORKWORD* work, PRXTYPE& st, int32_t command_number, UNIT unit);

// "*" when parameter k (1..139) is not at its default, else a blank.
char NONDEFAULT_MARK(const PRXTYPE& st, int32_t k);

// One item of a stored paragraph.
enum HelpItemKind : int32_t {
    HELP_LINE,      // a stored line, written after one blank
    HELP_EMPTY,     // an empty line
    HELP_ENTRY,     // a function of MODEL's catalogue (a stored line)
    HELP_SET_ROWS,  // SET's listing of the parameters
    HELP_SET_MARK,  // after an empty line, when a parameter is not at its default
    HELP_API_LIST,  // APISET's solver-library parameters, on the terminal only
};
struct HelpItem {
    HelpItemKind kind;
    const char* text;
};
// Paragraph p (0..70) is HELP_ITEMS[HELP_PARAGRAPH_START[p] .. HELP_PARAGRAPH_START[p + 1] - 1];
// an empty run means that command has no help.
extern const HelpItem HELP_ITEMS[];
extern const int32_t HELP_ITEM_COUNT;
extern const int32_t HELP_PARAGRAPH_START[72];
constexpr int32_t HELP_LAST_PARAGRAPH = 70;
