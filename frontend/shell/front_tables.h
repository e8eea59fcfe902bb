// Shared tables and small utilities of the desktop program: window kinds,
// their names and file filters, file-name handling, parsing of dialog fields
// and the reals-differ test of the option pages. No widgets here, so all of
// it is checked headless.
#pragma once

#include <string>

// Window kind of a front-end document (0..23).
using DocumentKind = int;
constexpr int DOCUMENT_KIND_COUNT = 24;
constexpr DocumentKind KIND_UNKNOWN = 0;
constexpr DocumentKind KIND_MODEL = 1;
constexpr DocumentKind KIND_REPORT = 2;
constexpr DocumentKind KIND_COMMAND_WINDOW = 3;
constexpr DocumentKind KIND_SOLUTION_REPORT = 4;
constexpr DocumentKind KIND_GENERATED_MODEL_REPORT = 5;
constexpr DocumentKind KIND_RANGE_REPORT = 6;
constexpr DocumentKind KIND_EXPORT_SUMMARY_REPORT = 7;
constexpr DocumentKind KIND_FORMULATION_REPORT = 8;
constexpr DocumentKind KIND_DATA = 9;
constexpr DocumentKind KIND_SCRIPT = 10;
constexpr DocumentKind KIND_MODEL_TEXT = 11;
constexpr DocumentKind KIND_GRAPH = 12;
constexpr DocumentKind KIND_MATRIX_PICTURE = 13;
constexpr DocumentKind KIND_MODEL_STATS = 14;
constexpr DocumentKind KIND_DEBUG_REPORT = 15;
constexpr DocumentKind KIND_CLASSIC_MODEL = 16;
constexpr DocumentKind KIND_GRID_REPORT = 17;
constexpr DocumentKind KIND_DUAL_MODEL_REPORT = 18;
constexpr DocumentKind KIND_DETEQ_MODEL_REPORT = 19;
constexpr DocumentKind KIND_SCENARIO_MODEL_REPORT = 20;
constexpr DocumentKind KIND_NONLINEAR_ROW_REPORT = 21;
constexpr DocumentKind KIND_CHART = 22;
constexpr DocumentKind KIND_WORKBOOK = 23;

extern const char* const WindowKindNames[DOCUMENT_KIND_COUNT];
constexpr int FILE_FILTER_COUNT = 11;
constexpr int FILTER_ALL_FILES = 10;
extern const char* const FileFilterTable[FILE_FILTER_COUNT];
extern const int KindToFilter[DOCUMENT_KIND_COUNT];

// Shown for a value that is not available, and by option fields meaning "no limit".
extern const char NOT_AVAILABLE_TEXT[];  // ". . ."
extern const char NONE_TEXT[];           // "None"

// The chart fonts: label font, two bold fonts (axis titles and legends),
// title font, and the axis number format (seven significant digits).
constexpr int FONT_NAME_COUNT = 5;
extern const char* const FontNameTable[FONT_NAME_COUNT];

// The program's own file-kind extensions, without dots.
extern const char* const FILE_KIND_EXTENSIONS[6];

DocumentKind DocumentKindFromExtension(const std::string& path);
std::string BuildSaveFilter(DocumentKind kind);
std::string BuildOpenFilter(DocumentKind kind, int excluded);
std::string GetBaseFileName(const std::string& path);
void GetFileExtension(const std::string& path, std::string& extension);
// extension includes its dot.
void ReplaceExtension(std::string& path, const std::string& extension);
void MakeTextModelPath(std::string& path);
int FileExists(const char* path);

int IsNoneText(const std::string& text);
int ParseIntField(const std::string& text, int& isNone, int& error);
double ParseRealField(const std::string& text, int& isNone, int& error);
int RealsDiffer(double stored, double entered);
int IsNonBlank(const std::string& text);

// A model window in the modeling language (kinds 1 and 11), or one the
// model commands take (also 16).
inline bool IsLanguageModelKind(DocumentKind k) { return k == KIND_MODEL || k == KIND_MODEL_TEXT; }
inline bool IsModelKind(DocumentKind k) { return IsLanguageModelKind(k) || k == KIND_CLASSIC_MODEL; }
