/*
 * These are widget-free rules that turn engine settings, paths, help contexts and program
 * arguments into values the shell acts on. Most are plain lookups with a fallback for unlisted
 * input, so they report no errors. Argument parsing makes one pass that fills a CommandLineValues,
 * leaning on SwitchValue for text attached to a switch letter, and decides about a plain file name
 * only once all arguments are read.
 */
#include "frontend/shell/app_logic.h"

#include <cctype>
#include <cstdlib>

// Any value other than 0 and 2, out-of-range ones included, falls back to the px4 kind.
DocumentKind DefaultModelKindFor(int filfmt) {
    switch (filfmt) {
    case 0: return KIND_MODEL_TEXT;
    case 2: return KIND_CLASSIC_MODEL;
    default: return KIND_MODEL;
    }
}

// The order matters: FileNewPreselection computes a position in this list, so moving a row changes
// which entry is preselected.
const FileNewEntry FILE_NEW_ENTRIES[5] = {
    {"1. Praxo Model (*.px4)", KIND_MODEL},
    {"2. Praxo Model (Text Only) (*.prx)", KIND_MODEL_TEXT},
    {"3. Praxo Data (*.pxd)", KIND_DATA},
    {"4. Praxo Command Script (*.pxs)", KIND_SCRIPT},
    {"5. Korva Model (*.ktx)", KIND_CLASSIC_MODEL},
};

// The result counts from 0: FILFMT 1 gives the first row, while 0 and 2 both give the second.
int FileNewPreselection(int filfmt) { return std::abs(1 - filfmt); }

// The comparisons use lower-case text without a dot, so matching any case depends on
// GetFileExtension delivering that form.
int ImportFormatFromPath(const std::string& path) {
    std::string ext;
    GetFileExtension(path, ext);
    if (ext == "mps") return 1;
    if (ext == "mpi") return 2;
    if (ext == "lp") return 3;
    return 0;
}

// The zeros count towards TOOLBAR_ENTRY_COUNT; adding a button or separator means raising that
// constant too.
const int TOOLBAR_BUTTONS[TOOLBAR_ENTRY_COUNT] = {
    57600, 57601, 57603, 57607, 0,     57635, 57634, 57637, 0,     57643, 57644, 0,     57636, 32773,
    40022, 0,     32833, 32836, 40002, 32846, 0,     32843, 32842, 57651, 0,     57667, 57669};

std::string HelpPageForContext(int context) {
    static const struct {
        int context;
        const char* page;
    } pages[] = {
        {123137, "files.htm#open"},        {123140, "files.htm#saveas"},     {98312, "files.htm#take"},
        {98313, "files.htm#classic"},      {132609, "files.htm#log"},        {105547, "files.htm#mps"},
        {131241, "files.htm#new"},         {131311, "files.htm#range"},      {131275, "dialogs.htm#dbuser"},
        {131206, "dialogs.htm#goto"},      {131229, "dialogs.htm#look"},     {131227, "dialogs.htm#tile"},
        {65536 + 32773, "edit.htm#goto"},  {65536 + 40022, "edit.htm#match"}, {65536 + 32779, "edit.htm#font"},
        {65536 + 32833, "solver.htm#solve"}, {65536 + 32776, "files.htm#take"},
        {EXPORT_FILE_HELP_CONTEXT, "solver.htm#export"},
        // The options sheet's pages by their dialog resources.
        {DialogHelpContext(158), "options.htm#interface"},  {DialogHelpContext(1542), "options.htm#general"},
        {DialogHelpContext(160), "options.htm#linear"},     {DialogHelpContext(161), "options.htm#nonlinear"},
        {DialogHelpContext(201), "options.htm#presolve"},   {DialogHelpContext(162), "options.htm#integer"},
        {DialogHelpContext(205), "options.htm#global"},     {DialogHelpContext(211), "options.htm#generator"},
        {DialogHelpContext(1544), "options.htm#sp"},
    };
    // The first match wins. 98312 equals 65536 + 32776, so that context is listed twice, and both
    // rows must name the same page.
    for (const auto& p : pages)
        if (p.context == context) return p.page;
    return "index.htm";
}

namespace {
// The value written inside a switch's argument, after its letter.
std::string SwitchValue(const std::string& rest) {
    size_t i = 0;
    while (i < rest.size() && rest[i] == ' ') ++i;
    // A quote ends the value and is not copied; the size test caps it at 255 characters.
    std::string v;
    while (i < rest.size() && rest[i] != '"' && v.size() < COMMAND_LINE_VALUE_MAX) v += rest[i++];
    return v;
}
}  // namespace

CommandLineValues ParseProgramArguments(const std::vector<std::string>& args) {
    CommandLineValues out;
    std::string plain;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        // Leading blanks are skipped only to find the dash; a plain argument is stored with them.
        size_t b = 0;
        while (b < a.size() && a[b] == ' ') ++b;
        if (b >= a.size() || a[b] != '-') {
            if (plain.empty() && !a.empty()) plain = a.substr(0, COMMAND_LINE_VALUE_MAX);
            continue;
        }
        std::string word = a.substr(b + 1);
        std::string upper;
        for (char c : word) upper += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        // The whole word is compared before the letter is looked at, since these two words carry
        // no value.
        if (upper == "EMBEDDING" || upper == "AUTOMATION") {
            out.embedded = true;
            continue;
        }
        if (word.empty()) continue;
        const char letter = upper[0];
        std::string* target = letter == 'O' ? &out.open : letter == 'L' ? &out.log : letter == 'T' ? &out.take : nullptr;
        if (target == nullptr) continue;  // a switch of the toolkit's, or unknown
        // For "-T run.pxs" the word is just "T", so the value is empty and the next argument is
        // taken; advancing i keeps run.pxs from also counting as a plain file. A final "-L" still
        // sets hasLog, with an empty value. A repeated switch overwrites the earlier one.
        std::string value = SwitchValue(word.substr(1));
        // "-T file": the value is the next argument when it is not a switch.
        if (value.empty() && word.size() == 1 && i + 1 < args.size() && !args[i + 1].empty() && args[i + 1][0] != '-')
            value = args[++i].substr(0, COMMAND_LINE_VALUE_MAX);
        *target = value;
        (letter == 'O' ? out.hasOpen : letter == 'L' ? out.hasLog : out.hasTake) = true;
    }
    // This waits for the end of the loop because -O may come after the plain argument and still
    // wins.
    if (!out.hasOpen && !plain.empty()) {
        out.open = plain;
        out.hasOpen = true;
    }
    return out;
}
