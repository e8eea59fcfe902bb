// Run-time prompts and message dialogs without widgets: the texts the
// dialogs show and how their answers go back to the engine.
#pragma once

#include <string>

// The pause dialog's text when the engine gives none.
extern const char PAUSE_DEFAULT_TEXT[];
// The pause text: the first count characters of text, or the default text
// when count is 0 or less.
std::string PauseText(const char* text, int count);

// An accepted text answer into the engine's buffer: at most `count` (the
// incoming room) characters are copied, the rest of those count bytes are
// zeros, and count becomes the answer's length (never more than the room).
void StoreResponse(const std::string& answer, char* buffer, int& count);
// The answer field of the text prompt holds at most this many characters.
constexpr int RESPONSE_FIELD_LIMIT = 199;

// The prompt of the run-time value dialog (mode 2: an initial value).
const char* RuntimeValuePrompt(int mode);

// The error dialog: "&" doubled so that it shows literally, and the text the
// Copy button puts on the clipboard.
std::string EscapeMnemonics(const std::string& text);
std::string ErrorClipboardText(int code, const std::string& text);
// The help book's topic of a message number, which the Explain button opens:
// "error<N>.htm"; numbers from 9999 on are failures inside the solver library,
// whose one topic is 9999's.
inline std::string ErrorHelpPage(int code) { return "error" + std::to_string(code < 9999 ? code : 9999) + ".htm"; }
// The book's list of all messages, for a number that has no topic.
constexpr const char* ERROR_LIST_PAGE = "errors.htm#list";
// The error dialog offers Interrupt only while a calc section's own solve
// runs (solver depth 2 or more) and no interrupt is pending.
inline bool ErrorDialogOffersInterrupt(int solverDepth, int interruptFlag) {
    return solverDepth >= 2 && interruptFlag == 0;
}

extern const char CLASSIC_SYNTAX_QUESTION[];
extern const char EDIT_NOT_SUPPORTED_TEXT[];  // front-end error 1015
extern const char SCENARIO_INDEX_MESSAGE[];
// The spin of the scenario dialog: index - delta, at least 1.
inline int SpinScenarioIndex(int index, int delta) { return index - delta < 1 ? 1 : index - delta; }
