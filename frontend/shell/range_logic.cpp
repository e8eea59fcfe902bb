/*
 * Converts link data for a model's move between a workbook range and a window: a packed name
 * buffer into a list, range text into window text, a status into an engine error. Each function
 * works from its arguments alone, so the calls need no order.
 */
#include "frontend/shell/range_logic.h"

#include <cstring>

#include "engine/kernel/error_codes.h"

std::vector<std::string> SplitRangeNames(const char* buffer, int size, int count) {
    std::vector<std::string> names;
    int at = 0;
    // Dropped empty names do not use up count: the five bytes A, 0, 0, B, 0 with count 2 give A
    // and B.
    while (buffer != nullptr && at < size && static_cast<int>(names.size()) < count) {
        const void* end = std::memchr(buffer + at, '\0', static_cast<size_t>(size - at));
        const int length = end != nullptr ? static_cast<int>(static_cast<const char*>(end) - (buffer + at)) : size - at;
        if (length > 0) names.emplace_back(buffer + at, static_cast<size_t>(length));
        // A last name without its zero has length size - at, so this step sets at to size + 1 and
        // the loop ends.
        at += length + 1;
    }
    return names;
}

std::string RangeTextToModelText(const std::string& text) {
    // CR LF -> CR, then one trailing CR or LF goes.
    std::string t;
    t.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        t += text[i];
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
    }
    // Pairs are already folded to CR here, so one pop removes a whole CR LF: A CR LF B CR LF
    // becomes A CR B, then A CR LF B.
    if (!t.empty() && (t.back() == '\r' || t.back() == '\n')) t.pop_back();
    // The window's own line ends are CR LF.
    std::string out;
    out.reserve(t.size() + t.size() / 16);
    for (char c : t) {
        out += c;
        if (c == '\r') out += '\n';
    }
    return out;
}

int RangeErrorForStatus(int status) {
    switch (status) {
    case 3: return ERR_UNABLE_INITIALIZE_WORKBOOK_OLE;
    case 5: return ERR_SPECIFIED_SPREADSHEET_RANGE_NOT;
    case 6: return ERR_NOT_ENOUGH_VIRTUAL_SYSTEM;
    case 7: return ERR_SPREADSHEET_RANGE_DISCONTINUOUS;
    case 13: return ERR_UNABLE_TO_OPEN_FILE_2;
    case 14: return ERR_SPECIFIED_SPREADSHEET_RANGE_NOT;
    // Status 0 would land here too, so callers test for success first.
    default: return ERR_GENERAL_FAILURE_ATTEMPTING_LINK;
    }
}

std::string ModelWrittenText(const std::string& workbook, const std::string& range) {
    return "Model successfully written to:\n   " + workbook + "\n   Range: " + range;
}
