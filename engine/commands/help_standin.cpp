// Stand-in for the HELP texts until the help catalogue is built: every help
// request, general or for one command, gets the same single line.
#include <string>

#include "engine/commands/help_text.h"
#include "engine/kernel/console.h"

void HELP_TEXT(WORKWORD* /*work*/, PRXTYPE& st, int32_t /*command_number*/, UNIT unit) {
    static const std::string kLine = " Help texts are not available yet.";
    WRITE_LINE(st, unit, kLine.data(), static_cast<int32_t>(kLine.size()));
}
