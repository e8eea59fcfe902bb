// Functions of the desktop program that outside callers (a user's own
// library loaded into the program) call by name; the engine does not. Every
// argument by address; a text's length follows it by value.
#pragma once

#include <cstdint>

struct FrontEndCallbacks;
struct PRXTYPE;

// The engine's callbacks of the runs, outlines, K-best selection, recorded
// values and caller memory, and the status pane text.
void InstallRunCallbacks(FrontEndCallbacks& table);

extern "C" {
int CLRSOLVETIME();
int FGETFILENAME2(int32_t* mode, int32_t* length, char* buffer, int32_t bufferLength);
int GETSTARTUPDIR(char* buffer, int32_t bufferLength, int32_t* size);
int GETYESORNO(const char* text, int32_t textLength);
int IN2WND(PRXTYPE* state);
int LOADW();
int QV();
int RLSVAR();
int SETPANE0LOCK(const char* text, int32_t textLength);
int SETPANE0UNLOCK(const char* text, int32_t textLength);
int TIMETOUPDATE(int32_t* flag);
int UPDTST(int32_t* state);
int WATSUPC(int32_t* first, int32_t* second);
}
