// Automation scripts: RunScript runs a command script through a second,
// nested command loop of the engine, with @POINTER links into the caller's
// array of numbers; RunScriptRange reads the script from a spreadsheet
// range first.
#include <cstring>
#include <string>

#include "engine/kernel/command_input.h"
#include "engine/kernel/diversion.h"
#include "engine/session/command_loop.h"
#include "frontend/shell/praxo_shell.h"
#include "frontend/views/text_views.h"
#include "xlsx_model_exchange.h"
#include "xlsxlink.h"

int CPRAXOApp::RunScript(const ScriptValue& scriptArg, const ScriptValue& logArg, const ScriptValue& countArg,
                         const ScriptValue& valuesArg, const ScriptValue& indicesArg) {
    // A second engine run is refused; the busy counter stays as it is.
    if (!IsEngineIdle()) return SCRIPT_BUSY;
    ChangeBusyCount(0);
    script = ScriptInput{};
    pointers.Clear();
    std::string text, logName;
    int result = PrepareScriptRun(scriptArg, logArg, countArg, valuesArg, indicesArg, text, logName, pointers);
    if (result == SCRIPT_OK) {
        int32_t status = 0;
        DOMEMTAKE(*state, status);
        if (status != 0) {
            result = SCRIPT_ENGINE_REFUSED;
        } else {
            script.text = text;
            script.held = true;
            bool logged = false;
            if (!logName.empty()) {
                DVRTOUT(*state, logName.c_str(), status);
                if (status != 0) result = SCRIPT_LOG_FAILED;
                logged = status == 0;
            }
            if (result == SCRIPT_OK) {
                // The nested loop asks for lines until the script's QUIT;
                // a script that ends without one ends as if it had.
                ++scriptRuns;
                COMMND(work, *state, 0);
                --scriptRuns;
            }
            // Also when the last line has undone the memory input already.
            UNDOMEMTAKE(*state);
            if (logged) RVRTOUT(*state);
        }
    }
    script = ScriptInput{};
    pointers.Clear();
    ChangeBusyCount(1);
    return result;
}

namespace {
// The result of a failed link call, by the link's status.
int RangeFailure(int32_t status) {
    switch (status) {
        case 5: return SCRIPT_LINK_STATUS_5;  // no such range
        case 4: return SCRIPT_LINK_STATUS_4;
        case 2: return SCRIPT_BAD_COUNT;
        default: return SCRIPT_CONVERSION;
    }
}
}  // namespace

// The script comes from a range of the active workbook: on this platform the
// workbook that Read Model from Range or Write Model to Range last used.
int CTextDoc::RunScriptRange(const ScriptValue& rangeName) {
    if (rangeName.kind != ScriptValue::STRING || rangeName.text.empty()) return SCRIPT_BAD_COUNT;
    int32_t link = 0;
    if (XLXINIT(link) == 0 || link == 0) return SCRIPT_NO_LINK;
    if (!theApp->rangeWorkbookPath.empty()) XLXOPENFILE(link, theApp->rangeWorkbookPath.c_str());
    const char* range = rangeName.text.c_str();
    int32_t size = 0, count = 0;
    if (const int32_t status = XLXGETSIZEOFTEXTRANGE(link, range, size); status != XLX_OK) {
        XLXEXIT(link);
        return RangeFailure(status);
    }
    std::string text(static_cast<size_t>(size) + 1, '\0');
    int32_t room = size + 1;
    const int32_t status = XLXREADSCRIPT(link, range, text.data(), room, count);
    XLXEXIT(link);
    if (status != XLX_OK) return RangeFailure(status);
    text.resize(std::strlen(text.c_str()));
    if (text.empty()) return SCRIPT_NO_SCRIPT;
    // The range's lines end with CR LF; the command loop takes LF alone.
    std::string script;
    for (char c : text)
        if (c != '\r') script += c;
    const ScriptValue none;
    return theApp->RunScript(ScriptValue::Text(script), none, ScriptValue::Integer(0), none, none);
}
