// The commands whose work is done inside the command loop: model entry and
// editing, listing and saving, output and paging settings, hiding a model,
// timing, pausing, database credentials. Each is entered with INPOS on its
// command word and returns to the loop, which reads the next line.
#pragma once

#include <cstdint>

#include "engine/kernel/prxtype.h"

constexpr int32_t PASSWORD_SIZE = 56;

// State that the loop keeps from its start to its return (not in PRXTYPE).
struct CommandLoopLocals {
    int32_t error_count = 0;           // consecutive command errors
    int32_t help_flag = 0;             // HELP: show the next match's help
    char password[PASSWORD_SIZE];      // hidden-model password, blank padded
    int32_t password_length = 0;       // 0 = none
    int32_t width_at_entry = 800;      // TXTWIDTH at entry: the upper bound of WIDTH
};

// Reports error 5 and drops the line when there is no model; true when there is one.
bool REQUIRE_MODEL(WORKWORD* work, PRXTYPE& st);
// Error 61 ("Command disregarded.") and the rest of the line dropped.
void DISREGARD_COMMAND(WORKWORD* work, PRXTYPE& st);

// Model entry: MODEL, HMODEL, EXT, HEXT, MIN/MAX, INT/GIN/FREE/SLB/SUB.
void MODEL_COMMAND(WORKWORD* work, PRXTYPE& st, CommandLoopLocals& loop, int32_t hidden_mode);
void HMODEL_COMMAND(WORKWORD* work, PRXTYPE& st, CommandLoopLocals& loop);
void EXTEND_COMMAND(WORKWORD* work, PRXTYPE& st, CommandLoopLocals& loop, int32_t hidden_mode);
void SOLVER_SYNTAX_MODEL_COMMAND(WORKWORD* work, PRXTYPE& st, CommandLoopLocals& loop);
void DECLARATION_COMMAND(WORKWORD* work, PRXTYPE& st, CommandLoopLocals& loop);

void LOOK_COMMAND(WORKWORD* work, PRXTYPE& st);
void DEL_COMMAND(WORKWORD* work, PRXTYPE& st);
void SAVE_COMMAND(WORKWORD* work, PRXTYPE& st, CommandLoopLocals& loop);
void DIV_COMMAND(WORKWORD* work, PRXTYPE& st);
void PAGE_COMMAND(WORKWORD* work, PRXTYPE& st);
void WIDTH_COMMAND(WORKWORD* work, PRXTYPE& st, const CommandLoopLocals& loop);
void TRACE_COMMAND(WORKWORD* work, PRXTYPE& st);
void IPTOL_COMMAND(WORKWORD* work, PRXTYPE& st);
void BAT_COMMAND(PRXTYPE& st);
void CLRMEM_COMMAND(WORKWORD* work, PRXTYPE& st);
void TIME_COMMAND(PRXTYPE& st);
// The body of PAUS.
void PAUSE_TEXT(WORKWORD* work, PRXTYPE& st);
void HIDE_COMMAND(WORKWORD* work, PRXTYPE& st, CommandLoopLocals& loop);
void FREEZE_COMMAND(WORKWORD* work, PRXTYPE& st);
// DBUID (password false) and DBPWD (password true).
void DATABASE_TEXT_COMMAND(PRXTYPE& st, bool password);

// The elapsed time since initialisation in seconds (TIME's arithmetic).
double ELAPSED_SINCE_START(const PRXTYPE& st, double now_seconds, int32_t today);
// Writes TIME's report line for elapsed seconds into line; returns its length.
int32_t FORMAT_CUMULATIVE_TIME(double elapsed, char* line);
