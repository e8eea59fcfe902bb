/*
 * Composes the line naming the program, its version and build date and the solver library's
 * version, and writes it to the output unit with two blank lines after it. VERSION_BANNER fetches
 * the library's text; VERSION_BANNER_TEXT only builds the string.
 */
#include "engine/reports/version_banner.h"

#include <cstdio>
#include <cstring>
#include <string>

#include "engine/kernel/console.h"
#include "engine/kernel/version.h"
#include "engine/solverlib/wrappers.h"

void VERSION_BANNER_TEXT(const char* library_version, char* line, int32_t room) {
    std::string text = "  PRAXO/WIN32";
    char numbers[64];
    std::snprintf(numbers, sizeof numbers, " %d.%d.%d (%s)", PRAXO_VERSION[0], PRAXO_VERSION[1], PRAXO_VERSION[3],
                  PRAXO_BUILD_DATE);
    text += numbers;
    // Only the first line of the library's text, within its first 800 characters.
    std::string version(library_version, strnlen(library_version, 800));
    version.resize(version.find_first_of("\r\n") == std::string::npos ? version.size()
                                                                       : version.find_first_of("\r\n"));
    text += ", KORVA API ";
    text += version;
    if (room <= 0) return;
    // Cuts a long banner to room - 1 characters and ends it with a zero byte, which the strlen in
    // VERSION_BANNER needs.
    std::snprintf(line, static_cast<size_t>(room), "%s", text.c_str());
}

void VERSION_BANNER(WORKWORD* /*work*/, PRXTYPE& st) {
    char version[KORVA_VERSION_TEXT_LEN] = "";
    char build[KORVA_VERSION_TEXT_LEN] = "";
    W_KSgetVersionInfo(version, build);
    // Keeps the text terminated even if the library filled the whole buffer.
    version[KORVA_VERSION_TEXT_LEN - 1] = '\0';
    char line[OUTLINE_LEN];
    VERSION_BANNER_TEXT(version, line, OUTLINE_LEN);
    WRITE_LINE(st, st.OUTUNIT, line, static_cast<int32_t>(std::strlen(line)));
    WRITE_BLANK_LINES(st, st.OUTUNIT, 2);
}
