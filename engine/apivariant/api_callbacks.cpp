// Callback replacements of the API build: the engine's host interface,
// answered without windows. A few callbacks go on to the callable library
// (interrupt poll, message pump, notices, script lines, error texts); the
// rest either have console behaviour (api_console.cpp) or do nothing.
#include <cstdio>
#include <cstring>

#include "engine/apivariant/api_console.h"
#include "engine/kernel/classic_chart_host.h"
#include "engine/kernel/console.h"
#include "engine/kernel/host.h"

namespace {

ApiHostCallbacks g_api{};

int api_nothing() { return 1; }
// The older @CHART statement: refused with message 332, no chart.
int api_chartcreate(PRXTYPE* state, intptr_t*) { return CHARTCREATE_API(*state, 0); }
int api_flag_nothing(int) { return 1; }
int api_stsmem(int32_t, int32_t) { return 1; }

// Never reached while the console layer is installed (WRITE_LINE and
// READ_COMMAND_LINE no longer call them); answered safely all the same.
int api_textoutf(const char* text, int newline, int) {
    std::fputs(text, stdout);
    if (newline) std::fputc('\n', stdout);
    return 1;
}
int api_eventloop(char*, int, int* count, int* quit) {
    *count = 0;
    *quit = 1;
    return 1;
}
int api_readcl(char* buffer, int length) {
    if (length > 0) buffer[0] = '\0';
    return 1;
}
int api_getrspc(const char*, char*, int* count) {
    *count = 0;
    return 1;
}

int api_paws(PRXTYPE* state, const char* text, int count) {
    // The pause text need not be terminated: count characters of it are used.
    int32_t n = text == nullptr ? 0 : count;
    return PAWS_API(*state, text == nullptr ? "" : text, n, n);
}

int api_record(PRXTYPE* state, int on) {
    SIGNAL_ERROR(*state, on);
    return 1;
}

int api_userinterrupt(intptr_t link, int* flag) {
    *flag = 0;
    if (g_api.USERINTERRUPT != nullptr) {
        intptr_t handle = link;
        int32_t answer = 0;
        g_api.USERINTERRUPT(&handle, &answer);
        *flag = answer;
    }
    return 1;
}

int api_windoz() { return g_api.WINDOZ != nullptr ? g_api.WINDOZ() : 1; }

int api_sigboxf(const char* text) {
    if (g_api.SIGBOXF == nullptr) return 1;
    return g_api.SIGBOXF(text, static_cast<int32_t>(std::strlen(text)));
}

// The solver status block goes to the caller's status callback, which may
// answer with an interrupt request in ints[5].
int api_nwatsupc(intptr_t link, int32_t* ints, double* reals) {
    if (g_api.NWATSUPC == nullptr) return 1;
    intptr_t handle = link;
    g_api.NWATSUPC(&handle, ints, reals);
    return 1;
}
int api_watsupgen(intptr_t link, int32_t* ints, double* reals) {
    if (g_api.WATSUPGEN == nullptr) return 1;
    intptr_t handle = link;
    g_api.WATSUPGEN(&handle, ints, reals);
    return 1;
}

// Model sizes and the start and end of a solve go on to the callable
// library, which keeps them for the caller and calls its solver callback.
int api_statupd(intptr_t link, int32_t code, double value) {
    if (g_api.STATUPD == nullptr) return 1;
    intptr_t handle = link;
    g_api.STATUPD(&handle, &code, &value);
    return 1;
}

// Caller memory is the callable library's: every transfer goes there.
// Without the library (no callback installed) the desktop answers hold.
int api_getptrvals(intptr_t link, int32_t pointer, int32_t count, double* values) {
    if (g_api.GETPTRVALS == nullptr) {
        for (int32_t i = 0; i < count; ++i) values[i] = 0.0;
        return 0;
    }
    intptr_t handle = link;
    return g_api.GETPTRVALS(&handle, &pointer, &count, values);
}
int api_putptrvals(intptr_t link, int32_t pointer, int32_t count, const double* values) {
    if (g_api.PUTPTRVALS == nullptr) return 0;
    intptr_t handle = link;
    return g_api.PUTPTRVALS(&handle, &pointer, &count, values);
}
int api_putptrset(intptr_t link, int32_t pointer, int32_t count, const char* text) {
    if (g_api.PUTPTRSET == nullptr) return 0;
    intptr_t handle = link;
    return g_api.PUTPTRSET(&handle, &pointer, &count, text);
}
int api_getptrnames(intptr_t link, int32_t pointer, int32_t room, int32_t width, char* names, int32_t* stored,
                    int32_t* found) {
    if (g_api.GETPTRNAMES == nullptr) {
        *stored = *found = 0;
        return 1;
    }
    intptr_t handle = link;
    return g_api.GETPTRNAMES(&handle, &pointer, &room, &width, names, stored, found);
}

// The classic-syntax question is asked on the console in this build.
int api_markaskorvamodel(PRXTYPE* state) { return ASK_SOLVER_SYNTAX(*state); }

// Status-bar texts become phase lines of the output.
int api_ksbpost(PRXTYPE* state, const int32_t* maximum, const char* text) {
    if (state == nullptr || text == nullptr) return 1;
    KSBPOST_API(*state, maximum != nullptr ? *maximum : 0, text,
                static_cast<int32_t>(::strnlen(text, 800)));
    return 1;
}
int api_setpane0lock2(PRXTYPE* state, const char* text) {
    if (state == nullptr || text == nullptr) return 1;
    SETPANE0LOCK2_API(*state, text, static_cast<int32_t>(::strnlen(text, 800)));
    return 1;
}

}  // namespace

const ApiHostCallbacks& api_host() { return g_api; }

void INSTALL_API_VARIANT(const ApiHostCallbacks& callbacks) {
    g_api = callbacks;
    console_hooks.api_build = true;
    console_hooks.write_line = CONSOLE_WRITE_LINE;
    console_hooks.read_line = CONSOLE_READ_LINE;
    console_hooks.write_error_code = API_WRITE_ERROR_CODE;
    console_hooks.warn = WARN_LINE;
    console_hooks.read_runtime_value = PROMPT_RUNTIME_INPUT;

    FrontEndCallbacks t{};
    t.PRINTB = api_nothing;
    t.TEXTOUTF = api_textoutf;
    t.MORE = api_nothing;
    t.EVENTLOOP = api_eventloop;
    t.READCL = api_readcl;
    t.GETRSPC = api_getrspc;
    t.PAWS = api_paws;
    t.SETPRAXOSTABILITYFLAG = api_flag_nothing;
    t.CLRSTS = api_flag_nothing;
    t.STSMEM = api_stsmem;
    t.NULLNAME = api_nothing;
    t.USERINTERRUPT = api_userinterrupt;
    t.RECORD = api_record;
    t.EBOX = api_flag_nothing;
    t.GOTOLF = api_flag_nothing;
    t.WINDOZ = api_windoz;
    t.SIGBOXF = api_sigboxf;
    t.SHOWSTATUSWINDOW = api_flag_nothing;
    t.DISPLAYSTATUSBAR = api_flag_nothing;
    t.MARKASKORVAMODEL = api_markaskorvamodel;
    t.KSBPOST = api_ksbpost;
    t.SETPANE0LOCK2 = api_setpane0lock2;
    t.NWATSUPC = api_nwatsupc;
    t.WATSUPGEN = api_watsupgen;
    t.STATUPD = api_statupd;
    t.GETPTRVALS = api_getptrvals;
    t.PUTPTRVALS = api_putptrvals;
    t.PUTPTRSET = api_putptrset;
    t.GETPTRNAMES = api_getptrnames;
    set_frontend_callbacks(t);
    ClassicChartCallbacks charts{};
    charts.CHARTCREATE = api_chartcreate;
    set_classic_chart_callbacks(charts);
}

void REMOVE_API_VARIANT() {
    g_api = ApiHostCallbacks{};
    console_hooks = ConsoleHooks{};
    reset_frontend_callbacks();
    reset_classic_chart_callbacks();
}
