// Rules of the application commands, the command line and automation scripts
// that need no widgets (checked headless).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "frontend/shell/front_tables.h"

// The model kind that File New without a dialog opens, by the engine's
// FILFMT parameter: 0 text model, 1 px4 model, 2 classic-syntax model.
DocumentKind DefaultModelKindFor(int filfmt);

// The File New list: its texts in order and the window kind of each.
struct FileNewEntry {
    const char* text;
    DocumentKind kind;
};
extern const FileNewEntry FILE_NEW_ENTRIES[5];
// The entry preselected for FILFMT: |1 - FILFMT|.
int FileNewPreselection(int filfmt);

// Import on open: 1 MPS, 2 MPI, 3 LP by the extension (any case); 0 for
// every other file.
int ImportFormatFromPath(const std::string& path);

// The main toolbar's buttons in order; 0 is a separator.
constexpr int TOOLBAR_ENTRY_COUNT = 27;
extern const int TOOLBAR_BUTTONS[TOOLBAR_ENTRY_COUNT];

// The page of the program's HTML help for a help context (65536 + command
// for commands, 131072 + resource for dialogs, 5000 + number for an error's
// Explain); the contents page for any other number.
std::string HelpPageForContext(int context);
// The help context of a dialog resource (a dialog's or an options page's).
constexpr int DialogHelpContext(int resource) { return 131072 + resource; }
// The help context of the Export MPS File and Export MPI File dialogs.
constexpr int EXPORT_FILE_HELP_CONTEXT = 105553;
// The help contexts of the File Open and File Save As dialogs.
constexpr int FILE_OPEN_HELP_CONTEXT = 123137;
constexpr int SAVE_AS_HELP_CONTEXT = 123140;

// The program's command line: -O a file to open, -L a log file, -T a command
// file. Only "-" starts a switch; the letter may be in either case. The value
// follows the letter in the same argument (blanks after the letter skipped,
// copied up to a double quote or the end, at most 255 characters), or, when
// that is empty, is the next argument (the usual form "-T file"). A plain
// argument opens like -O when no -O is given.
struct CommandLineValues {
    std::string open, log, take;
    bool hasOpen = false, hasLog = false, hasTake = false;
    bool embedded = false;  // started as an automation server
};
constexpr size_t COMMAND_LINE_VALUE_MAX = 255;
CommandLineValues ParseProgramArguments(const std::vector<std::string>& args);
