/*
 * Filter texts are cut into pairs by SplitFilter, and FilterEntryExtension reduces one pair to a
 * single extension or an empty string. The renaming and default-extension rules build on that
 * result and treat empty as "no extension to apply". The prefix search and the caption stand
 * apart, and no state is kept between calls.
 */
#include "frontend/shell/file_dialog_logic.h"

#include <cctype>

std::vector<std::pair<std::string, std::string>> SplitFilter(const std::string& filter) {
    std::vector<std::string> parts;
    size_t pos = 0;
    while (pos < filter.size()) {
        size_t bar = filter.find('|', pos);
        if (bar == std::string::npos) bar = filter.size();
        parts.push_back(filter.substr(pos, bar - pos));
        pos = bar + 1;
    }
    // The trailing "||" ends the list.
    while (!parts.empty() && parts.back().empty()) parts.pop_back();
    // Empty parts inside the text were kept, so descriptions and patterns stay aligned; a last
    // description without a pattern is dropped.
    std::vector<std::pair<std::string, std::string>> pairs;
    for (size_t i = 0; i + 1 < parts.size(); i += 2) pairs.emplace_back(parts[i], parts[i + 1]);
    return pairs;
}

std::string FilterEntryExtension(const std::string& filter, int index) {
    const auto pairs = SplitFilter(filter);
    if (index < 0 || index >= static_cast<int>(pairs.size())) return "";
    const std::string& pattern = pairs[static_cast<size_t>(index)].second;
    // The length limits count the "*." too: "*.mps" has 5 characters and gives ".mps", while
    // "*.html" has 6 and gives nothing.
    if (pattern.size() < 3 || pattern.size() > 5 || pattern[0] != '*' || pattern[1] != '.') return "";
    for (size_t i = 2; i < pattern.size(); ++i)
        if (pattern[i] == '*' || pattern[i] == '?' || pattern[i] == ';' || pattern[i] == '.') return "";
    return pattern.substr(1);
}

bool NameForFileType(const std::string& filter, int newIndex, const std::string& name, std::string& changed) {
    const std::string ext = FilterEntryExtension(filter, newIndex);
    if (ext.empty() || name.find('"') != std::string::npos) return false;
    const size_t slash = name.find_last_of("/\\");
    const size_t dot = name.find_last_of('.');
    // The name part must carry an extension of its own.
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
    // A name ending in a dot, or one whose only dot comes first, as in "dir/.pxs", has no
    // extension to replace.
    if (dot + 1 >= name.size() || dot == (slash == std::string::npos ? 0 : slash + 1)) return false;
    // With ".prx", "dir/a.px4" becomes "dir/a.prx". The text is stored even when it equals the old
    // name and the result is false.
    changed = name.substr(0, dot) + ext;
    return changed != name;
}

std::string DefaultExtension(const std::string& given) {
    // A bar marks a filter text; anything else is read as an extension, a pattern or a name.
    if (given.find('|') != std::string::npos) {
        const std::string ext = FilterEntryExtension(given, 0);
        return ext.empty() ? ext : ext.substr(1);
    }
    const size_t dot = given.find_last_of('.');
    const std::string ext = dot == std::string::npos ? given : given.substr(dot + 1);
    return ext.find_first_of("*?") == std::string::npos ? ext : std::string();
}

std::string TypedNameExtension(const std::string& filter, int chosen, const std::string& defaultExtension) {
    const std::string fallback = DefaultExtension(defaultExtension);
    // An empty default switches the feature off, even when the chosen entry has its own extension.
    if (fallback.empty()) return fallback;
    const std::string own = FilterEntryExtension(filter, chosen);
    return own.empty() ? fallback : own.substr(1);
}

int FindNameByPrefix(const std::vector<std::string>& names, const std::string& prefix) {
    for (size_t i = 0; i < names.size(); ++i) {
        const std::string& n = names[i];
        // Shorter names are skipped here, which also keeps n[k] within range below.
        if (n.size() < prefix.size()) continue;
        bool same = true;
        for (size_t k = 0; k < prefix.size() && same; ++k)
            same = std::toupper(static_cast<unsigned char>(n[k])) == std::toupper(static_cast<unsigned char>(prefix[k]));
        if (same) return static_cast<int>(i);
    }
    return -1;
}

const char* RangeNamesCaption(int read) {
    return read != 0 ? "Read Model from Excel Range..." : "Write Model to Excel Range...";
}
