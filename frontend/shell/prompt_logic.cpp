/*
 * Supplies the fixed wording of the run-time prompts and converts text between counted character
 * buffers and std::string, with no state kept between calls.
 */
#include "frontend/shell/prompt_logic.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

const char PAUSE_DEFAULT_TEXT[] =
    "Praxo has encountered a pause commmand.  Please press the Resume button to proceed.";
const char CLASSIC_SYNTAX_QUESTION[] =
    "The model appears to be using classic Korva syntax (as opposed to default Praxo syntax). Do you "
    "wish to process it using the classic KORVA compiler?";
const char EDIT_NOT_SUPPORTED_TEXT[] = "EDIT command not supported under Windows.  Use the File|Open command instead.";
const char SCENARIO_INDEX_MESSAGE[] = "Input a positive integer corresponding to the scenario index.";

std::string PauseText(const char* text, int count) {
    if (count <= 0 || text == nullptr) return PAUSE_DEFAULT_TEXT;
    // The text is read no further than its terminator.
    const size_t n = strnlen(text, static_cast<size_t>(count));
    return std::string(text, n);
}

// Counts are in bytes and no terminator is promised: "yes" with room 5 stores three letters and
// two zeros and sets count to 3, while "abcdef" with room 4 fills all four bytes.
void StoreResponse(const std::string& answer, char* buffer, int& count) {
    const int room = std::max(count, 0);
    const int n = std::min(static_cast<int>(answer.size()), room);
    std::memcpy(buffer, answer.data(), static_cast<size_t>(n));
    std::memset(buffer + n, 0, static_cast<size_t>(room - n));
    count = n;
}

const char* RuntimeValuePrompt(int mode) {
    return mode == 2 ? "Please input an initial value for:" : "Please input a value for:";
}

// Meant for text not yet escaped: a second pass would turn the two signs into four.
std::string EscapeMnemonics(const std::string& text) {
    std::string out;
    for (char c : text) {
        out += c;
        if (c == '&') out += '&';
    }
    return out;
}

std::string ErrorClipboardText(int code, const std::string& text) {
    // The widest int takes 11 characters, so the line needs at most 25 and its terminator.
    char line[32];
    std::snprintf(line, sizeof line, " [Error Code:%5d]", code);
    const std::string rule(80, '-');
    return rule + "\r\n" + line + "\r\n\r\n" + text + rule;
}
