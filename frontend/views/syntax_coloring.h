// Syntax colouring of model windows without widgets: the fixed-width keyword
// table, the scan that finds keywords and comments, the statement range that
// is recoloured after an edit, and the decisions of the idle colouring pass.
// The editor view only applies the spans found here to its styles.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "frontend/shell/front_tables.h"

// Colours of the editor (RGB).
struct RgbColour {
    int r, g, b;
};
constexpr RgbColour KEYWORD_COLOUR = {0, 0, 255};
constexpr RgbColour COMMENT_COLOUR = {0, 175, 0};
constexpr RgbColour PLAIN_COLOUR = {0, 0, 0};

// The keyword table: entries of 16 bytes, each a NUL-terminated keyword
// blank-filled after its terminator, sorted by byte value.
class KeywordTable {
public:
    static constexpr int ENTRY_SIZE = 16;
    static constexpr int ENTRY_COUNT = 315;

    // Writes the keywords in their building order into `count` slots.
    static void BuildKeywordTable(char* entries);
    // Allocates, builds and sorts the table: 0 when memory runs out (then no
    // word is a keyword), else 1.
    int SortKeywordTable();
    // Upper-cases `word` in place and looks it up: 1 when it is a keyword.
    int IsKeyword(std::string& word) const;
    int IsKeyword(const std::string& word) const {
        std::string copy = word;
        return IsKeyword(copy);
    }
    int Count() const { return static_cast<int>(entries_.size() / ENTRY_SIZE); }
    // Entry i (from 0) up to its terminator.
    std::string Entry(int i) const { return std::string(entries_.data() + i * ENTRY_SIZE); }
    // Test seam: the next SortKeywordTable fails as out of memory.
    void FailNextAllocation() { fail_ = true; }

private:
    std::vector<char> entries_;
    bool fail_ = false;
};

enum class SpanKind { Keyword, Comment };
struct ColourSpan {
    int start;   // position in the scanned range
    int length;
    SpanKind kind;
};
struct ScanResult {
    std::vector<ColourSpan> spans;
    // A comment still open at the end of the range: it runs from this
    // position (in the range) to the end of the whole text; -1 when none.
    int openCommentStart = -1;
};
// Scans one range of text: keywords (whole words the table holds) and
// comments ("!" through ";", outside quoted text). Characters of code 0 and
// above 127 end any word.
// `progress` (when given) is called at every position that is a multiple of 100.
ScanResult ScanSyntax(const std::string& range, const KeywordTable& table,
                      const std::function<void(int position)>& progress = nullptr);
// Ranges longer than this show a progress bar while they are scanned.
constexpr int COLORING_PROGRESS_THRESHOLD = 10000;

// Kinds whose windows are coloured: model, generated model report, text
// model and nonlinear row report. Every other kind stays black.
bool IsColoredKind(DocumentKind kind);

// The range [start, end) recoloured after edits between dirtyStart and
// dirtyEnd: from just after the ";" before the first change through the ";"
// after the last one (end -1 = to the end of the text).
struct DirtyState {
    int dirtyStart = 2147483647;
    int dirtyEnd = -2147483647;
    int coloredLength = 0;
    int pasteLength = 0;
};
int FindStatementBoundary(const std::string& text, const DirtyState& d, char character, bool forward);
void RecolorRange(const std::string& text, const DirtyState& d, int& start, int& end);

// What one idle pass does for a view.
enum class IdleAction {
    ColorWhole,          // colour the whole text
    RecolorAround,       // recolour the statements around the edits
    AskExceeded,         // 61835: the coloured text grew past the limit
    AskTooLarge,         // 61836: a freshly loaded text is too long
    StayUncolored,       // too long, nothing to ask
    ClearKind,           // a kind without colouring that still has colours
    Nothing,
};
IdleAction DecideIdlePass(DocumentKind kind, int lineCount, int lineLimit, int coloredLength,
                          int freshlyLoaded, int tooLargeWarning);

extern const char EXCEEDED_COLORING_TEXT[];   // string 61835
extern const char TOO_LARGE_COLORING_TEXT[];  // string 61836
