// @USER and @WARN. @USER calls MYUSER of the user function library when one
// is loaded; without it the engine shows the call once, asks the user for a
// value and returns that value for every later call of the same state record.
// @WARN shows its message; this engine has no warning dialog, so the message
// is written as output lines and the run continues, as in the engine built
// for the callable API.
#include <algorithm>
#include <cstring>
#include <string>

#include "engine/executor/numeric_functions.h"
#include "engine/kernel/command_args.h"
#include "engine/kernel/console.h"
#include "engine/kernel/format.h"
#include "engine/kernel/host.h"
#include "engine/kernel/text_utils.h"

namespace {

constexpr const char* USER_BANNER[] = {
    "  Call To @USER Function",
    "  ----------------------",
    "  The  @USER function may be replaced by a function of your",
    "  own design.  This  provides  you  with the ability to add",
    "  your own custom functions to the PRAXO language. For more",
    "  information, please see the PRAXO documentation.",
};
// Prompt texts are measured in pairs of characters: the trailing blank pads
// this one to an even length.
constexpr char USER_PROMPT[] = "Please input a value for @USER to return for this run: ";

void write_text(PRXTYPE& st, const std::string& text) {
    WRITE_LINE(st, st.SCRUNIT, text.c_str(), static_cast<int32_t>(text.size()));
}

// The notice that shows the call: banner, argument count and values.
void show_user_call(PRXTYPE& st, int32_t n, const double* args) {
    WRITE_BLANK_LINES(st, st.SCRUNIT, 1);
    for (const char* line : USER_BANNER) write_text(st, line);
    WRITE_BLANK_LINES(st, st.SCRUNIT, 1);
    write_text(st, FmtLine().text("   Number of arguments:").I(n, 4).str());
    WRITE_BLANK_LINES(st, st.SCRUNIT, 1);
    write_text(st, "  Argument Values:");
    for (int32_t i = 0; i < n; ++i) write_text(st, FmtLine().X(3).G(args[i], 12, 4).str());
    WRITE_BLANK_LINES(st, st.SCRUNIT, 1);
    host().PRINTB();
}

// Reads the reply: an optional sign, then a number; 0 when there is none.
double read_user_answer(PRXTYPE& st) {
    int32_t status = 1;
    double value = 0.0;
    READ_SIGNED_REAL_ARGUMENT(st, status, value);
    return status == 1 ? 0.0 : value;
}

}  // namespace

double USER_FUNCTION(PRXTYPE& st, int32_t n, const double* args) {
    if (st.USERFUNC != 0) {
        int count = n;
        double result = 0.0;
        CALL_USER_FUNCTION(st.USERFUNC, &count, const_cast<double*>(args), &result);
        return result;
    }
    if (st.USERANSWERSET != 0) return st.USERANSWER;
    if (st.TERSEO <= 0) show_user_call(st, n, args);
    st.PROMPTDIALOG = LTRUE;
    PROMPT_LINE(st, USER_PROMPT, static_cast<int32_t>(sizeof USER_PROMPT - 1) / 2);
    const double answer = read_user_answer(st);
    st.USERANSWER = answer;
    st.USERANSWERSET = LTRUE;
    st.PROMPTDIALOG = LFALSE;
    return answer;
}

void WARN_BOX(PRXTYPE& st, const char* text, int32_t start, int32_t length, int32_t& cancel) {
    if (console_hooks.warn != nullptr) {
        console_hooks.warn(st, text, start, length, cancel);
        return;
    }
    std::string message;
    if (length >= 1 && text != nullptr) {
        const int32_t count = std::min(length, std::max(st.LINLEN - 1, 1));
        message.assign(text + (start - 1), static_cast<size_t>(count));
    } else {
        message = WARN_DEFAULT_TEXT;
    }
    // The desktop program asks in its warning dialog; Cancel stops the run.
    int32_t answer = 0;
    if (host().WARN(message.c_str(), &answer) != 0) {
        cancel = answer != 0 ? 1 : 0;
        return;
    }
    // Without a dialog: written as output lines no wider than the page, broken at blanks.
    const size_t width = static_cast<size_t>(std::max(st.LINLEN - 1, 1));
    while (message.size() > width) {
        size_t cut = message.rfind(' ', width);
        if (cut == std::string::npos || cut == 0) cut = width;
        write_text(st, message.substr(0, cut));
        message.erase(0, message[cut] == ' ' ? cut + 1 : cut);
    }
    write_text(st, message);
    cancel = 0;
}
