// The engine reaches its host (the desktop program, or the callable API) only
// through this table of callbacks. The host installs its table before its first
// engine call; until then the defaults below are in force: output goes to
// standard output, dialogs are answered as cancelled and the rest do nothing.
// Callbacks never throw; most return 1 for "done". Worker threads never call
// the host.
#pragma once

#include <cstdint>

struct PRXTYPE;

struct FrontEndCallbacks {
    // Flush pending output into the command window (or log / record buffer).
    int (*PRINTB)();
    // Append a NUL-terminated text to the front end's output; newline adds a
    // line end, immediate flushes and writes straight away.
    int (*TEXTOUTF)(const char* text, int newline, int immediate);
    // Page prompt: returns when the user continues.
    int (*MORE)();
    // Wait for the next command line; count = its length (0 none), quit != 0
    // when the program is to end. Returns 1, with the INPUT_PIECE_* bits
    // (text_utils.h) added when the line is a piece of a longer script line.
    int (*EVENTLOOP)(char* buffer, int length, int* count, int* quit);
    // Copy the last line of the command window (empty when none).
    int (*READCL)(char* buffer, int length);
    // Answer dialog: count in = room, out = answer length (0 = cancelled).
    int (*GETRSPC)(const char* prompt, char* answer, int* count);
    // Pause dialog: 0 after Resume, 1 when cancelled.
    int (*PAWS)(PRXTYPE* state, const char* text, int count);
    int (*SETPRAXOSTABILITYFLAG)(int flag);
    int (*CLRSTS)(int flag);
    int (*STSMEM)(int32_t free_words, int32_t total_words);
    int (*NULLNAME)();
    // Pump messages and return the interrupt flag in *flag (0, 1 or 4).
    int (*USERINTERRUPT)(intptr_t link, int* flag);
    int (*RECORD)(PRXTYPE* state, int on);
    int (*EBOX)(int code);
    int (*GOTOLF)(int line);
    int (*WINDOZ)();
    int (*SIGBOXF)(const char* text);
    // Show (nonzero) or hide (0) the solver status window when it exists.
    int (*SHOWSTATUSWINDOW)(int show);
    // Show (nonzero) or hide (0) the main frame's status bar.
    int (*DISPLAYSTATUSBAR)(int on);
    // Status-bar progress bar: create it for `maximum` steps with a NUL-ended
    // text, move it to `position`, remove it.
    int (*KSBPOST)(PRXTYPE* state, const int32_t* maximum, const char* text);
    int (*KSBUPDT)(const int32_t* position);
    int (*KSBREMV)();
    // Reset the status window's values and timers (its size counters too when
    // clear_counters is nonzero).
    int (*CLRSTAT)(const int32_t* clear_counters);
    // Set status-window counter |code| (1 = variables) to value; a negative
    // code repaints at once.
    int (*STATUPD)(intptr_t link, int32_t code, double value);
    // Ask whether the model is in the classic solver syntax: 1 yes, 0 no.
    int (*MARKASKORVAMODEL)(PRXTYPE* state);
    // Run-time value dialog for the NUL-ended name (mode 2: an initial
    // value); value and cancel (0 answered, 1 cancelled; value 0 then).
    int (*GETRTIC)(const char* name, const int32_t* mode, double* value, int32_t* cancel);

    // ---- solver status window and run-time prompts of the desktop program
    // Pump messages, then set the host's interrupt flag (0 clears it).
    int (*SETFEINTFLAG)(int flag);
    // Enable (nonzero, clearing the interrupt flag first) or disable the
    // status window's Interrupt button.
    int (*SETINTBUTTON)(int on);
    // Solver progress from the run-status block; the host writes its
    // interrupt button's state into ints[5]. NWATSUPC serves the solve,
    // WATSUPGEN the generation.
    int (*NWATSUPC)(intptr_t link, int32_t* ints, double* reals);
    int (*WATSUPGEN)(intptr_t link, int32_t* ints, double* reals);
    // Warning dialog for the NUL-ended text: cancel = 0 after OK, else 1.
    // Returns 0 when the host shows no dialog (the engine then writes the
    // warning as output lines and goes on).
    int (*WARN)(const char* text, int32_t* cancel);
    // Write a NUL-ended text into status-bar pane 0 and keep it there.
    int (*SETPANE0LOCK2)(PRXTYPE* state, const char* text);

    // ---- runs, outlines and K-best selection
    // Adds delta to the host's run counter of the Solve button; returns 0.
    int (*UPDATESOLVEBUTTONS)(int delta);
    // The status window's seven size counters (variables, constraints,
    // nonzeros, integers, nonlinear nonzeros, nonlinear constraints,
    // nonlinear variables) into counters[0..6].
    int (*GETGENERATESTATUS)(int32_t* counters);
    // The model's outline and object view are fresh.
    int (*NEWOUTLINESREADY)();
    // Offers the stored K-best solutions for selection.
    int (*SELECTMULTIMIPSOLUTION)(PRXTYPE* state);
    // One named pair of reported values for the host's report builder.
    int (*RECVAR)(const char* name, const double* value1, const double* value2);

    // ---- caller memory (@POINTER), read and written by the host alone
    // link is the APILINK word. Values are 8-byte reals, counts elements;
    // a nonzero result means the host refused the pointer number.
    int (*GETPTRVALS)(intptr_t link, int32_t pointer, int32_t count, double* values);
    int (*PUTPTRVALS)(intptr_t link, int32_t pointer, int32_t count, const double* values);
    // count bytes of set member text (names each followed by a line feed).
    int (*PUTPTRSET)(intptr_t link, int32_t pointer, int32_t count, const char* text);
    // The caller's text at the pointer as names, one per line, each cut or
    // padded to width, at most room of them; stored and found counts.
    int (*GETPTRNAMES)(intptr_t link, int32_t pointer, int32_t room, int32_t width, char* names,
                       int32_t* stored, int32_t* found);
};

// The table in force.
FrontEndCallbacks& host();
// Installs a host's table; null entries keep the defaults.
void set_frontend_callbacks(const FrontEndCallbacks& table);
// Restores the defaults (tests use it between cases).
void reset_frontend_callbacks();
