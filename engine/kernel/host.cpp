#include "engine/kernel/host.h"

#include <cstdio>

namespace {

int default_printb() {
    std::fflush(stdout);
    return 1;
}
// The text goes out through fputs, not as a format, so percent signs in it print literally.
int default_textoutf(const char* text, int newline, int immediate) {
    std::fputs(text, stdout);
    if (newline) std::fputc('\n', stdout);
    if (immediate) std::fflush(stdout);
    return 1;
}
int default_more() { return 1; }
// Reports no line and asks to quit, so a command loop without a host ends instead of waiting for
// input; buffer is left unwritten.
int default_eventloop(char*, int, int* count, int* quit) {
    *count = 0;
    *quit = 1;
    return 1;
}
int default_readcl(char* buffer, int length) {
    if (length > 0) buffer[0] = '\0';
    return 1;
}
// A count of 0 reads as a cancelled dialog; the answer buffer is not touched.
int default_getrspc(const char*, char*, int* count) {
    *count = 0;
    return 1;
}
// 0 is the answer for Resume, unlike the usual 1 for done, so a pause does not stop the run.
int default_paws(PRXTYPE*, const char*, int) { return 0; }
int default_flag(int) { return 1; }
int default_stsmem(int32_t, int32_t) { return 1; }
int default_none() { return 1; }
int default_userinterrupt(intptr_t, int* flag) {
    *flag = 0;
    return 1;
}
int default_record(PRXTYPE*, int) { return 1; }
int default_sigboxf(const char*) { return 1; }
int default_ksbpost(PRXTYPE*, const int32_t*, const char*) { return 1; }
int default_ksbupdt(const int32_t*) { return 1; }
int default_clrstat(const int32_t*) { return 1; }
int default_statupd(intptr_t, int32_t, double) { return 1; }
// Without a host to ask, a model is taken to be in the modeling language.
int default_markaskorvamodel(PRXTYPE*) { return 0; }
// Without a host to ask, a run-time value dialog counts as cancelled.
int default_getrtic(const char*, const int32_t*, double* value, int32_t* cancel) {
    *value = 0.0;
    *cancel = 1;
    return 1;
}
int default_pane_text(PRXTYPE*, const char*) { return 1; }

// Reports the interrupt button as not pressed. The caller's ints must have at least six elements;
// reals is not used.
int default_nwatsupc(intptr_t, int32_t* ints, double*) {
    ints[5] = 0;
    return 1;
}
// The 0 result says no dialog was shown, which makes the engine write the warning as output lines.
int default_warn(const char*, int32_t* cancel) {
    *cancel = 0;
    return 0;
}

const FrontEndCallbacks kDefaults = {
    default_printb, default_textoutf,      default_more,   default_eventloop,
    default_readcl, default_getrspc,       default_paws,   default_flag,
    default_flag,   default_stsmem,        default_none,   default_userinterrupt,
    default_record, default_flag,          default_flag,   default_none,
    default_sigboxf, default_flag,          default_flag,
    default_ksbpost, default_ksbupdt,       default_none,   default_clrstat,
    default_statupd, default_markaskorvamodel, default_getrtic,
    default_flag,   default_flag,          default_nwatsupc, default_nwatsupc,
    default_warn,   default_pane_text,     default_none,
};

FrontEndCallbacks g_table = kDefaults;

template <typename F>
void take(F& slot, F given) {
    if (given) slot = given;
}

}  // namespace

// The reference is to the live table, so a later install or reset shows through it, but a pointer
// copied out of it goes stale.
FrontEndCallbacks& host() { return g_table; }

void set_frontend_callbacks(const FrontEndCallbacks& t) {
    // Starting from the defaults keeps callbacks of a previously installed host from surviving
    // where the new table has null.
    g_table = kDefaults;
    take(g_table.PRINTB, t.PRINTB);
    take(g_table.TEXTOUTF, t.TEXTOUTF);
    take(g_table.MORE, t.MORE);
    take(g_table.EVENTLOOP, t.EVENTLOOP);
    take(g_table.READCL, t.READCL);
    take(g_table.GETRSPC, t.GETRSPC);
    take(g_table.PAWS, t.PAWS);
    take(g_table.SETPRAXOSTABILITYFLAG, t.SETPRAXOSTABILITYFLAG);
    take(g_table.CLRSTS, t.CLRSTS);
    take(g_table.STSMEM, t.STSMEM);
    take(g_table.NULLNAME, t.NULLNAME);
    take(g_table.USERINTERRUPT, t.USERINTERRUPT);
    take(g_table.RECORD, t.RECORD);
    take(g_table.EBOX, t.EBOX);
    take(g_table.GOTOLF, t.GOTOLF);
    take(g_table.WINDOZ, t.WINDOZ);
    take(g_table.SIGBOXF, t.SIGBOXF);
    take(g_table.SHOWSTATUSWINDOW, t.SHOWSTATUSWINDOW);
    take(g_table.DISPLAYSTATUSBAR, t.DISPLAYSTATUSBAR);
    take(g_table.KSBPOST, t.KSBPOST);
    take(g_table.KSBUPDT, t.KSBUPDT);
    take(g_table.KSBREMV, t.KSBREMV);
    take(g_table.CLRSTAT, t.CLRSTAT);
    take(g_table.STATUPD, t.STATUPD);
    take(g_table.MARKASKORVAMODEL, t.MARKASKORVAMODEL);
    take(g_table.GETRTIC, t.GETRTIC);
    take(g_table.SETFEINTFLAG, t.SETFEINTFLAG);
    take(g_table.SETINTBUTTON, t.SETINTBUTTON);
    take(g_table.NWATSUPC, t.NWATSUPC);
    take(g_table.WATSUPGEN, t.WATSUPGEN);
    take(g_table.WARN, t.WARN);
    take(g_table.SETPANE0LOCK2, t.SETPANE0LOCK2);
    take(g_table.NEWOUTLINESREADY, t.NEWOUTLINESREADY);
}

void reset_frontend_callbacks() { g_table = kDefaults; }
