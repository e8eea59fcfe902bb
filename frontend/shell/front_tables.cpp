#include "frontend/shell/front_tables.h"

#include <sys/stat.h>

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>

const char* const WindowKindNames[DOCUMENT_KIND_COUNT] = {
    "",
    "Praxo Model",
    "Praxo Report",
    "Command Window",
    "Solution Report",
    "Generated Model Report",
    "Range Report",
    "Export Summary Report",
    "Model Formulation Report",
    "Praxo Data",
    "Praxo Command Script",
    "Praxo Model (Text Only)",
    "Praxo Graph",
    "Praxo Matrix Picture",
    "Praxo Model Stats",
    "Praxo Debug Report",
    "Korva Model",
    "Grid Report",
    "Generated Dual Model Report",
    "Generated Deteq Model Report",
    "Generated Scenario Model Report",
    "Nonlinear Row Report",
    "Praxo Chart",
    "Excel Workbook",
};

const char* const FileFilterTable[FILE_FILTER_COUNT] = {
    "Praxo Models (*.px4)|*.px4|",
    "Praxo Text Models (*.prx)|*.prx|",
    "Praxo Data (*.pxd)|*.pxd|",
    "Praxo Script (*.pxs)|*.pxs|",
    "Praxo Report (*.pxr)|*.pxr|",
    "MPS Models (*.mps)|*.mps|",
    "Korva Models (*.ktx)|*.ktx|",
    "MPI Models (*.mpi)|*.mpi|",
    "LP Format Models (*.lp)|*.lp|",
    "Excel (*.xl*)|*.xl*|",
    "All Files (*.*)|*.*|",
};

const int KindToFilter[DOCUMENT_KIND_COUNT] = {6, 0, 4, 4, 4, 4, 4, 4, 4, 2, 3, 1,
                                               4, 4, 0, 4, 6, 4, 4, 4, 4, 4, 0, 9};

const char NOT_AVAILABLE_TEXT[] = ". . .";
const char NONE_TEXT[] = "None";

const char* const FontNameTable[FONT_NAME_COUNT] = {"arial.ttf", "arialbd.ttf", "arialbd.ttf", "arialbi.ttf",
                                                    "{value|g7}"};

const char* const FILE_KIND_EXTENSIONS[6] = {"px4", "prp", "pxd", "prx", "pxs", "ktx"};

namespace {

std::string lower(std::string s) {
    for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Position of the file name inside a path (after the last separator).
size_t name_start(const std::string& path) {
    size_t p = path.find_last_of("/\\");
    return p == std::string::npos ? 0 : p + 1;
}

// Position of the extension's dot, npos when the file name has none.
size_t dot_position(const std::string& path) {
    size_t dot = path.find_last_of('.');
    if (dot == std::string::npos || dot < name_start(path)) return std::string::npos;
    return dot;
}

std::string trim_blanks(const std::string& text) {
    size_t a = text.find_first_not_of(' ');
    if (a == std::string::npos) return "";
    size_t b = text.find_last_not_of(' ');
    return text.substr(a, b - a + 1);
}

std::string skip_leading_blanks(const std::string& text) {
    size_t a = text.find_first_not_of(' ');
    return a == std::string::npos ? "" : text.substr(a);
}

}  // namespace

DocumentKind DocumentKindFromExtension(const std::string& path) {
    std::string ext;
    GetFileExtension(path, ext);
    static const struct {
        const char* ext;
        DocumentKind kind;
    } kMap[] = {{"px4", KIND_MODEL}, {"prx", KIND_MODEL_TEXT}, {"prp", KIND_REPORT},
                {"pxd", KIND_DATA},  {"pxs", KIND_SCRIPT},     {"ktx", KIND_CLASSIC_MODEL}};
    for (const auto& m : kMap)
        if (ext == m.ext) return m.kind;
    return KIND_UNKNOWN;
}

std::string BuildSaveFilter(DocumentKind kind) {
    if (kind < 0 || kind >= DOCUMENT_KIND_COUNT) kind = KIND_UNKNOWN;
    std::string f = FileFilterTable[KindToFilter[kind]];
    // Each model format also offers the other.
    if (kind == KIND_MODEL) f += FileFilterTable[1];
    if (kind == KIND_MODEL_TEXT) f += FileFilterTable[0];
    f += FileFilterTable[FILTER_ALL_FILES];
    f += "|";
    return f;
}

std::string BuildOpenFilter(DocumentKind kind, int excluded) {
    if (kind < 0 || kind >= DOCUMENT_KIND_COUNT) kind = KIND_UNKNOWN;
    const int own = KindToFilter[kind];
    std::string f = FileFilterTable[own];
    for (int i = 0; i < FILE_FILTER_COUNT; ++i)
        if (i != own && i != excluded) f += FileFilterTable[i];
    f += "|";
    return f;
}

std::string GetBaseFileName(const std::string& path) {
    size_t start = name_start(path);
    size_t dot = dot_position(path);
    return path.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
}

void GetFileExtension(const std::string& path, std::string& extension) {
    size_t dot = dot_position(path);
    extension = dot == std::string::npos ? "" : lower(path.substr(dot + 1));
}

void ReplaceExtension(std::string& path, const std::string& extension) {
    size_t dot = dot_position(path);
    if (dot != std::string::npos) path.erase(dot);
    path += extension;
}

void MakeTextModelPath(std::string& path) { ReplaceExtension(path, ".prx"); }

int FileExists(const char* path) {
    if (path == nullptr || *path == '\0') return 0;
    struct stat sb;
    return stat(path, &sb) == 0 ? 1 : 0;
}

int IsNoneText(const std::string& text) {
    std::string t = trim_blanks(text);
    for (char& c : t) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return (t == "N" || t == "NO" || t == "NON" || t == "NONE") ? 1 : 0;
}

int ParseIntField(const std::string& text, int& isNone, int& error) {
    isNone = 0;
    error = 0;
    if (IsNoneText(text)) {
        isNone = 1;
        return 0;
    }
    // Leading blanks are skipped; anything after the number, a blank
    // included, makes the field unreadable.
    std::string t = skip_leading_blanks(text);
    if (t.empty()) return 0;
    errno = 0;
    char* end = nullptr;
    long v = std::strtol(t.c_str(), &end, 10);
    if (end == t.c_str() || *end != '\0' || errno == ERANGE || v > 2147483647L || v < -2147483647L - 1) {
        error = 1;
        return -1;
    }
    return static_cast<int>(v);
}

double ParseRealField(const std::string& text, int& isNone, int& error) {
    isNone = 0;
    error = 0;
    if (IsNoneText(text)) {
        isNone = 1;
        return 0.0;
    }
    std::string t = skip_leading_blanks(text);
    if (t.empty()) return 0.0;
    char* end = nullptr;
    double v = std::strtod(t.c_str(), &end);
    if (end == t.c_str() || *end != '\0' || !(std::fabs(v) <= 1e200)) {
        error = 1;
        return -1.0;
    }
    return v;
}

int RealsDiffer(double s, double e) {
    if (s == e) return 0;
    if (e == 0.0) return std::fabs(s) > 1e-10 ? 1 : 0;
    if (std::fabs(s) > 2 * std::fabs(e) || std::fabs(s) < std::fabs(e) / 2) return 1;
    const double ratio = s / e;
    return (ratio < 0.9999999999 || ratio > 1.0000000001) ? 1 : 0;
}

int IsNonBlank(const std::string& text) {
    return text.find_first_not_of(" \r\n") != std::string::npos ? 1 : 0;
}
