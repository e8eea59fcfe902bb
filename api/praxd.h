/* praxd: the callable library of the PRAXO modeling engine.
 *
 * A caller creates an environment, may divert the engine's output into a log
 * file, registers the addresses of its own memory that models reach through
 * @POINTER, runs scripts of engine commands and deletes the environment:
 *
 *     pPrxEnv env = KScreateEnvPrx();
 *     KSsetCallbackErrorPrx(env, on_error, NULL);
 *     KSexecuteScriptPrx(env, "MODEL:\n...\nEND\nGO\nQUIT\n");
 *     KSdeleteEnvPrx(env);
 *
 * A script is one engine run: the banner, then its commands in order, one
 * command line per script line (lines end with LF, CR LF or CR; an empty
 * line does nothing at the command prompt and is the empty answer to a
 * question, as in a command file); it should end with QUIT, and a script
 * that runs out of lines ends as if QUIT followed. Engine output goes to
 * standard output or to the log file.
 *
 * Result codes: 0 success, 1 out of memory or the engine could not start a
 * run, 2 a log file could not be opened, 3 a NULL argument, 4 an information
 * type outside 0..12, 5 a value that is not available, 8 a name that is not a
 * variable of the model. Errors inside a script do not change the result of
 * KSexecuteScriptPrx: they reach the error callback and the output.
 *
 * Every export given a NULL environment, or NULL for an argument it needs,
 * returns 3 and does nothing. No C++ exception leaves the library.
 *
 * Environments are used by one thread at a time; every callback runs on the
 * thread that runs the script, inside that call.
 *
 * Threads: a host may keep one environment per thread and run scripts on
 * them side by side, every kind of model included. Generation, linear
 * programs and convex QPs solved on the barrier run side by side in full.
 * The solvers that keep process-wide state take turns across the process: a
 * solve on the nonlinear solver (nonlinear and multistart models, and the
 * local solves of the global solver), an integer nonlinear search, and the
 * integer search's full strategy (its cuts, heuristics and preprocessing)
 * wait while another environment's solve of these kinds runs, and their
 * status callbacks are not called while they wait.
 *
 * Child processes: a solve may start solver child processes; they end with
 * the call that started them.
 *
 * Signals: while at least one environment exists, a script that writes a
 * file (SAVE, DIVERT, a log file, an export) may change the process's signal
 * dispositions: SIGTERM, SIGHUP, SIGINT and SIGQUIT, where they are at their
 * default action, get a handler that removes the half-written temporary file
 * and then ends the process by the signal as before; SIGXFSZ, where it is at
 * its default, is ignored, so that a file-size limit is a failed write rather
 * than the end of the process. A disposition the host has set itself is
 * never changed. When the last environment is deleted, the dispositions the
 * library changed go back to their default action.
 */
#ifndef PRAXD_H
#define PRAXD_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* An environment (opaque). */
typedef struct PrxEnv* pPrxEnv;

/* Status callback: called while the engine generates and solves; a nonzero
 * answer asks the engine to interrupt the run. */
typedef int (*PrxSolverCallback)(pPrxEnv env, int always_zero, void* user_data);
/* Error callback: one call per error message the engine prints, with the
 * message number and its text (lines ended by a line feed, without the code
 * line). The text is valid during the call only. */
typedef void (*PrxErrorCallback)(pPrxEnv env, void* user_data, int code, const char* text);
/* Line source of KSexecuteInputPrx: the next command line for the engine.
 * prompt is the short prompt the engine reads with (": " for a command, "? "
 * for further input, "" for a question it has already written). Set *line to
 * the text (without its line end; valid until the next call) and *length to
 * its length in bytes, and return 0, or return 1 when the input has ended. An
 * empty line is a line: the empty answer to a question (it cancels a value
 * prompt), nothing at the command prompt. A text holding line ends is read
 * as that many lines. */
typedef int (*PrxInputCallback)(pPrxEnv env, void* user_data, const char* prompt,
                                const char** line, long* length);

/* Environments. An environment whose script is running (a callback of that
 * script calling) is not deleted: 1. */
pPrxEnv KScreateEnvPrx(void);
int KSdeleteEnvPrx(pPrxEnv env);

/* Log file: the engine's output of later scripts goes to the named file
 * (created anew) instead of standard output. */
int KSopenLogFilePrx(pPrxEnv env, const char* file_name);
int KScloseLogFilePrx(pPrxEnv env);

/* Runs a script (NUL-terminated text: it ends at its first zero byte). A
 * callback of a running script may not start another on the same
 * environment: that call returns 1 and runs nothing (so does
 * KSexecuteInputPrx).
 *
 * Long lines, in a script and from a line source alike: a line of any length
 * up to 4 MiB is read whole: a line of model text stays one line, and a
 * command line longer than 800 characters is read as several command lines,
 * cut before a blank where it has one, with message 3 once. A line longer
 * than 4 MiB ends the input with message 3. */
int KSexecuteScriptPrx(pPrxEnv env, const char* script);
/* Runs the engine on lines from a line source instead of a script text: the
 * terminal program's interactive loop and its script files use it. A line
 * that holds a zero byte (NUL) within its length is refused with message 49,
 * naming the source (KSsetInputNamePrx) and the line's number from 1, and the
 * input ends there: no part of it is read as a shorter line. */
int KSexecuteInputPrx(pPrxEnv env, PrxInputCallback input, void* user_data);
/* Names the line source of later KSexecuteInputPrx runs in the engine's
 * messages about its lines (a terminal program: its script file or "standard
 * input"); NULL or "" for none, "(line source)" then. 0, 1 out of memory (no
 * name then), 3 for a NULL environment. */
int KSsetInputNamePrx(pPrxEnv env, const char* name);
/* Whether the lines of later KSexecuteInputPrx runs are typed by a person at
 * a terminal (typed 1) or read from a script (0, the default; a script run by
 * KSexecuteScriptPrx always is one). A reply that a prompt refuses (SET's
 * "New value?", ALTER's "Row?", ...) is asked for again when typed; in a
 * script the command ends there with its message, the old value kept, and
 * the next line runs as a command. 0, or 3 for a NULL environment. */
int KSsetInputTypedPrx(pPrxEnv env, int typed);
/* Whether the line a line source is being asked for is a secret (a password
 * for a hidden model or a database): 1 when it is, else 0 (3 for a NULL
 * environment). A terminal line source reads such a line without echoing
 * it. */
int KSinputIsSecretPrx(pPrxEnv env);

/* How the commands of the environment's last run (KSexecuteScriptPrx,
 * KSexecuteInputPrx) ended: *how gets 0 when every line was read as given,
 * else the sum of 1 when a line was refused and its input (the script, the
 * line source or a command file it took) read no further: a line holding a
 * zero byte or unreadable (message 49), a line longer than 4 MiB (message 3);
 * and 2 when command reading stopped after too many consecutive command
 * errors (message 8, or the end of a batch run). Returns 0, 3 for a NULL
 * environment or how. */
int KSgetInputEndPrx(pPrxEnv env, int* how);

/* Caller memory reached by @POINTER(n): register in order from n = 1; *count
 * receives n. KSsetPointerPrx registers an address without a size: the
 * caller provides room for whatever the model moves. KSsetSizedPointerPrx
 * registers an address with the size of its memory in bytes: a transfer that
 * would pass that size is refused (the model sees a refused pointer) and
 * moves nothing, and names are read no further than the size. Both return 0,
 * 1 when memory runs out (every registration is then dropped), or 3 for a
 * NULL environment or address. */
int KSsetPointerPrx(pPrxEnv env, void* address, int* count);
int KSsetSizedPointerPrx(pPrxEnv env, void* address, size_t size, int* count);
int KSclearPointersPrx(pPrxEnv env);

/* Callbacks (NULL removes one). */
int KSsetCallbackSolverPrx(pPrxEnv env, PrxSolverCallback callback, void* user_data);
int KSsetCallbackErrorPrx(pPrxEnv env, PrxErrorCallback callback, void* user_data);

/* Status values stored by the last callbacks: types 0..8 write an int
 * (variables, integer variables, nonlinear variables, constraints, nonlinear
 * constraints, nonzeros, nonlinear nonzeros, iterations, steps), types 9..12 a
 * double (infeasibility, objective, objective bound, best objective). */
int KSgetCallbackInfoPrx(pPrxEnv env, int type, void* result);

/* From inside a callback while a script runs: the latest solution's value of
 * a scalar variable (one double) or of every member of an attribute (one
 * double per member, in member order) into values. 0 written; 5 no value
 * available (no script running, no solution yet); 8 the name (exactly as
 * the model stores it) is no variable of the model; 3 a NULL argument. */
int KSgetCallbackVarPrimalPrx(pPrxEnv env, const char* name, double* values);

/* One-call runners. PXCSCRIPT: arguments[0] the script, [1] a log file name
 * or NULL, [2] not read, [3] a NULL-ended list of caller addresses or NULL;
 * *count is the number of entries given (1..4); *status 0 done, 1 bad
 * arguments, 2 failure, 3 the log file could not be opened. */
void PXCSCRIPT(void** arguments, int* count, int* status);
/* PXVBSCRIPT: *count is the number of pointers; pointer i (from 1) is
 * element positions[i-1] (1-based, at least 1) of the caller's array of
 * doubles at base. No pointer when positions is NULL or positions[0] is 0;
 * count and base are read only otherwise (then NULL for either, or a
 * position below 1, is a bad argument). *status 0 done, 1 bad arguments, 2
 * failure (the log file could not be opened included). */
void PXVBSCRIPT(const char* script, const char* log_file, int* count, double* base,
                const int* positions, int* status);

/* The engine's version text, for example "19.0.0.55" (NUL-terminated, cut
 * to size characters). Returns 0. */
int KSgetVersionPrx(char* text, int size);

/* The command file the environment's TAKE command opened last, as it was
 * given (NUL-terminated, cut to size - 1 characters; empty before the first).
 * Returns 0, or 3 for a NULL env or text or a size below 1. */
int KSgetTakenFilePrx(pPrxEnv env, char* text, int size);

#ifdef __cplusplus
}
#endif

#include "praxd_chart.h"

#endif
