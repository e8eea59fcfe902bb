// Automation scripts: RunScript runs a command script through a second,
// nested command loop of the engine, with @POINTER links into the caller's
// array of numbers; RunScriptRange reads the script from a spreadsheet
// range first.
#include "engine/commands/command_input.h"
#include "engine/commands/diversion.h"
#include "engine/kernel/command_loop.h"
#include "frontend/shell/praxo_shell.h"
#include "frontend/views/text_views.h"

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
            script.cursor = 0;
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

int CTextDoc::RunScriptRange(const ScriptValue& rangeName) {
    if (rangeName.kind != ScriptValue::STRING || rangeName.text.empty()) return SCRIPT_BAD_COUNT;
    // The spreadsheet link is not on this platform yet: it cannot start.
    return SCRIPT_NO_LINK;
}
