/*
 * Finds the keywords and comments to colour in a model text and decides how much of it to scan
 * again after an edit. SortKeywordTable must run before a scan, because IsKeyword searches the
 * sorted entries and finds nothing in an empty table. ScanSyntax begins in the plain state, so its
 * range should start at a statement boundary, which RecolorRange finds around an edit.
 * DecideIdlePass only picks the next step for a view and does none of the work itself.
 */
#include "frontend/views/syntax_coloring.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <new>

namespace {
#include "frontend/views/keyword_table.inc"

bool WordStart(unsigned char c) { return std::isalnum(c) || c == '@' || c == '_'; }
bool WordPart(unsigned char c) { return std::isalnum(c) || c == '_'; }
}  // namespace

const char EXCEEDED_COLORING_TEXT[] =
    "Your document has exceeded the maximum size for syntax coloring. \n\nClick OK to continue with "
    "sytax coloring turned off.\nClick Cancel to adjust the limit in the options dialog box.";
const char TOO_LARGE_COLORING_TEXT[] =
    "The file you are opening is too large for syntax coloring.\nYou may increase the size limit with "
    "the PRAXO|Options\ncommand.\n\nShow this message in the future?";

static_assert(KEYWORD_SOURCE_COUNT == KeywordTable::ENTRY_COUNT, "keyword data and table size differ");

void KeywordTable::BuildKeywordTable(char* entries) {
    for (int i = 0; i < ENTRY_COUNT; ++i) {
        char* slot = entries + i * ENTRY_SIZE;
        std::memset(slot, ' ', ENTRY_SIZE);
        // Each slot keeps at most 15 characters and a NUL, so a keyword of 20 characters would
        // lose its last five.
        const size_t n = std::min<size_t>(std::strlen(KEYWORD_SOURCE_LIST[i]), ENTRY_SIZE - 1);
        std::memcpy(slot, KEYWORD_SOURCE_LIST[i], n);
        slot[n] = '\0';
    }
}

int KeywordTable::SortKeywordTable() {
    entries_.clear();
    if (fail_) {
        fail_ = false;
        return 0;
    }
    try {
        entries_.resize(static_cast<size_t>(ENTRY_COUNT) * ENTRY_SIZE);
    } catch (const std::bad_alloc&) {
        entries_.clear();
        return 0;
    }
    BuildKeywordTable(entries_.data());
    // Sorted as whole fixed-width entries by plain byte comparison.
    struct Entry {
        char bytes[ENTRY_SIZE];
    };
    auto* first = reinterpret_cast<Entry*>(entries_.data());
    // strcmp stops at the NUL, so the blank filling has no part in the order. IsKeyword must
    // compare in the same way, or its binary search would miss entries.
    std::sort(first, first + ENTRY_COUNT,
              [](const Entry& a, const Entry& b) { return std::strcmp(a.bytes, b.bytes) < 0; });
    return 1;
}

int KeywordTable::IsKeyword(std::string& word) const {
    for (char& c : word) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    int low = 0, high = Count();
    while (low < high) {
        const int middle = low + (high - low) / 2;
        const int order = std::strcmp(word.c_str(), entries_.data() + middle * ENTRY_SIZE);
        if (order == 0) return 1;
        if (order < 0)
            high = middle;
        else
            low = middle + 1;
    }
    return 0;
}

ScanResult ScanSyntax(const std::string& range, const KeywordTable& table,
                      const std::function<void(int position)>& progress) {
    std::string copy = range;
    for (char& c : copy) {
        const auto u = static_cast<unsigned char>(c);
        // One byte replaces one byte, so the positions of the spans still fit the caller's range.
        if (u == 0 || u > 127) c = '?';
    }
    ScanResult result;
    enum { Plain, Comment, Double, Single } state = Plain;
    int commentStart = 0;
    const int n = static_cast<int>(copy.size());
    int reported = 0;
    for (int i = 0; i < n;) {
        if (progress) {
            // A word moves i several places at once, so this loop catches up: when i goes from 95
            // to 203, it reports 100 and 200.
            for (; reported <= i; reported += 100) progress(reported);
        }
        const char c = copy[static_cast<size_t>(i)];
        switch (state) {
        case Plain:
            if (c == '!') {
                state = Comment;
                commentStart = i++;
            } else if (c == '"') {
                state = Double;
                ++i;
            } else if (c == '\'') {
                state = Single;
                ++i;
            } else if (WordStart(static_cast<unsigned char>(c))) {
                // '@' can begin a word but not continue one: "A@B" gives the words "A" and "@B". A
                // digit can begin one, so the X of "3X" is not looked up alone.
                int j = i + 1;
                while (j < n && WordPart(static_cast<unsigned char>(copy[static_cast<size_t>(j)]))) ++j;
                std::string word = copy.substr(static_cast<size_t>(i), static_cast<size_t>(j - i));
                if (table.IsKeyword(word)) result.spans.push_back({i, j - i, SpanKind::Keyword});
                i = j;
            } else {
                ++i;
            }
            break;
        case Comment:
            if (c == ';') {
                result.spans.push_back({commentStart, i + 1 - commentStart, SpanKind::Comment});
                state = Plain;
            }
            ++i;
            break;
        case Double:
        case Single:
            // A line feed also ends quoted text, so a missing quote hides keywords and comments
            // only up to the end of its line.
            if (c == (state == Double ? '"' : '\'') || c == '\n') state = Plain;
            ++i;
            break;
        }
    }
    if (state == Comment) result.openCommentStart = commentStart;
    return result;
}

bool IsColoredKind(DocumentKind kind) { return kind == KIND_MODEL || kind == KIND_GENERATED_MODEL_REPORT || kind == KIND_MODEL_TEXT ||
           kind == KIND_NONLINEAR_ROW_REPORT;
}

int FindStatementBoundary(const std::string& text, const DirtyState& d, char character, bool forward) {
    const int length = static_cast<int>(text.size());
    if (forward) {
        int q = d.dirtyEnd == -2147483647 ? 0 : d.dirtyEnd;
        q = std::clamp(q, 0, length);
        const size_t at = text.find(character, static_cast<size_t>(q));
        return at == std::string::npos ? -1 : static_cast<int>(at);
    }
    int p = d.dirtyStart == 2147483647 ? 0 : d.dirtyStart;
    // With dirtyStart 40, a coloured length of 100, a text of 105 and no paste, p becomes 100 + 40
    // - 0 - 105 - 1 = 34, and the search begins at 33.
    if (length > d.coloredLength || d.pasteLength != 0) {
        // Back by the inserted amount and one more.
        p = d.coloredLength + p - d.pasteLength - length - 1;
        if (p <= 0) p = 0;
    }
    p = std::clamp(p, 0, length);
    // Going on from 0 would turn p - 1 into the largest size_t, and rfind would then search the
    // whole text.
    if (p == 0) return -1;
    const size_t at = text.rfind(character, static_cast<size_t>(p - 1));
    return at == std::string::npos ? -1 : static_cast<int>(at);
}

void RecolorRange(const std::string& text, const DirtyState& d, int& start, int& end) {
    const int a = FindStatementBoundary(text, d, ';', false);
    const int b = FindStatementBoundary(text, d, ';', true);
    // A missing semicolon gives -1 and so start 0. In "A;BC;D" with an edit at 3 and the length
    // unchanged, the semicolons at 1 and 4 give [2, 5), which is "BC;".
    start = a + 1;
    end = b == -1 ? -1 : b + 1;
}

IdleAction DecideIdlePass(DocumentKind kind, int lineCount, int lineLimit, int coloredLength,
                          int freshlyLoaded, int tooLargeWarning) {
    if (!IsColoredKind(kind)) return coloredLength != 0 ? IdleAction::ClearKind : IdleAction::Nothing;
    if (lineCount > lineLimit) {
        // A text that already has colours is asked about first, whether freshly loaded or not.
        // With a limit of 0, an uncoloured text raises no question.
        if (coloredLength != 0) return IdleAction::AskExceeded;
        if (freshlyLoaded && tooLargeWarning && lineLimit != 0) return IdleAction::AskTooLarge;
        return IdleAction::StayUncolored;
    }
    return coloredLength != 0 ? IdleAction::RecolorAround : IdleAction::ColorWhole;
}
