/* A C caller of libpraxd checking that the library leaves its host alone:
 * every export answers 3 to a NULL environment or a NULL required argument,
 * a line source that misreports its length gets an answer instead of an
 * abort, and the signal dispositions the engine changes while it runs come
 * back when the last environment goes; a model line longer than the text
 * width reaches the compiler as written; a line holding a zero byte is
 * refused, never cut. host_calls CASE; exit status 0 when
 * every check held. */
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "api/praxd.h"
#include "tests/capi/capi_check.h"


static int quiet_solver(pPrxEnv env, int always_zero, void* data) {
    (void)env;
    (void)always_zero;
    (void)data;
    return 0;
}

static void quiet_error(pPrxEnv env, void* data, int code, const char* text) {
    (void)env;
    (void)data;
    (void)code;
    (void)text;
}

static int one_line(pPrxEnv env, void* data, const char* prompt, const char** line, long* length) {
    (void)env;
    (void)data;
    (void)prompt;
    (void)line;
    (void)length;
    return 1;
}

/* Every export of the library with a NULL environment, then with a live one
 * and NULL for each argument it needs. */
static void null_arguments(void) {
    int n = 0;
    double d = 0.0;
    char text[16];
    const int status_after = 3;
    CHECK(KSdeleteEnvPrx(NULL) == status_after);
    CHECK(KSopenLogFilePrx(NULL, "log.txt") == 3);
    CHECK(KScloseLogFilePrx(NULL) == 3);
    CHECK(KSexecuteScriptPrx(NULL, "QUIT\n") == 3);
    CHECK(KSexecuteInputPrx(NULL, one_line, NULL) == 3);
    CHECK(KSinputIsSecretPrx(NULL) == 3);
    CHECK(KSgetInputEndPrx(NULL, &n) == 3);
    CHECK(KSsetPointerPrx(NULL, &d, &n) == 3);
    CHECK(KSsetSizedPointerPrx(NULL, &d, sizeof d, &n) == 3);
    CHECK(KSclearPointersPrx(NULL) == 3);
    CHECK(KSsetCallbackSolverPrx(NULL, quiet_solver, NULL) == 3);
    CHECK(KSsetCallbackErrorPrx(NULL, quiet_error, NULL) == 3);
    CHECK(KSgetCallbackInfoPrx(NULL, 0, &n) == 3);
    CHECK(KSgetCallbackInfoPrx(NULL, 10, &d) == 3);
    CHECK(KSgetCallbackVarPrimalPrx(NULL, "X", &d) == 3);
    CHECK(KSgetTakenFilePrx(NULL, text, sizeof text) == 3);
    CHECK(KSsetInputNamePrx(NULL, "input") == 3);
    CHECK(KSsetChartHostPrx(NULL, NULL) == 3);
    CHECK(KSgetChartBaseYearPrx(NULL, &n) == 3);
    CHECK(KSgetVersionPrx(NULL, 16) == 3);
    PXCSCRIPT(NULL, NULL, NULL);
    PXVBSCRIPT(NULL, NULL, NULL, NULL, NULL, NULL);
    int status = -1;
    PXCSCRIPT(NULL, &n, &status);
    CHECK(status == 1);
    status = -1;
    PXVBSCRIPT(NULL, NULL, NULL, NULL, NULL, &status);
    CHECK(status == 1);
    /* A position below 1 would name memory before the caller's array. */
    double values[2] = {0.0, 0.0};
    const int positions[2] = {2, -1};
    int pointers = 2;
    status = -1;
    PXVBSCRIPT("QUIT\n", NULL, &pointers, values, positions, &status);
    CHECK(status == 1);

    pPrxEnv env = KScreateEnvPrx();
    CHECK(env != NULL);
    if (env == NULL) return;
    CHECK(KSopenLogFilePrx(env, NULL) == 3);
    CHECK(KSexecuteScriptPrx(env, NULL) == 3);
    CHECK(KSexecuteInputPrx(env, NULL, NULL) == 3);
    CHECK(KSsetPointerPrx(env, NULL, &n) == 3);
    CHECK(KSsetSizedPointerPrx(env, NULL, 8, &n) == 3);
    CHECK(KSgetCallbackInfoPrx(env, 0, NULL) == 3);
    CHECK(KSgetCallbackVarPrimalPrx(env, NULL, &d) == 3);
    CHECK(KSgetCallbackVarPrimalPrx(env, "X", NULL) == 3);
    CHECK(KSgetTakenFilePrx(env, NULL, 16) == 3);
    CHECK(KSsetInputNamePrx(env, NULL) == 0);
    CHECK(KSgetChartBaseYearPrx(env, NULL) == 3);
    /* NULL callbacks remove them; NULL chart host removes it. */
    CHECK(KSsetCallbackSolverPrx(env, NULL, NULL) == 0);
    CHECK(KSsetCallbackErrorPrx(env, NULL, NULL) == 0);
    CHECK(KSsetChartHostPrx(env, NULL) == 0);
    CHECK(KSclearPointersPrx(env) == 0);
    CHECK(KScloseLogFilePrx(env) == 0);
    CHECK(KSdeleteEnvPrx(env) == 0);
}

/* A line source whose first line is short but said to be 2^40 characters
 * long: the run ends with 1 (no memory) and the host goes on; the same
 * environment then runs a script as usual. */
static int lying_calls = 0;
static int lying_source(pPrxEnv env, void* data, const char* prompt, const char** line, long* length) {
    (void)env;
    (void)data;
    (void)prompt;
    if (lying_calls++ > 0) return 1;
    *line = "GO";
    *length = 1L << 40;
    return 0;
}

static void huge_line(void) {
    pPrxEnv env = KScreateEnvPrx();
    CHECK(env != NULL);
    if (env == NULL) return;
    CHECK(KSopenLogFilePrx(env, "host_calls_huge_line.log") == 0);
    CHECK(KSexecuteInputPrx(env, lying_source, NULL) == 1);
    CHECK(KSexecuteScriptPrx(env, "MODEL:\nMAX = X; X <= 3;\nEND\nGO\nQUIT\n") == 0);
    CHECK(KScloseLogFilePrx(env) == 0);
    CHECK(KSdeleteEnvPrx(env) == 0);
    remove("host_calls_huge_line.log");
}

/* A model line longer than the engine's text width (800 characters) that
 * has no blank near column 800: 300 members listed with commas, C1,...,C300
 * (1,391 characters). It reaches the compiler as written, from a script and
 * from a line source alike: the set has 300 members. */
static char long_set_line[2048];
static const char* long_model_lines[8];
static int long_model_next = 0;

static void make_long_model(void) {
    char* p = long_set_line;
    p += sprintf(p, "SETS: S /");
    for (int i = 1; i <= 300; ++i) p += sprintf(p, i == 1 ? "C%d" : ",C%d", i);
    sprintf(p, "/; ENDSETS");
    const char* lines[] = {"MODEL:", long_set_line, "CALC: @WRITE( 'members ', @SIZE( S), @NEWLINE( 1)); ENDCALC",
                           "END", "TERSE", "GO", "QUIT", NULL};
    memcpy(long_model_lines, lines, sizeof lines);
}

static int long_model_source(pPrxEnv env, void* data, const char* prompt, const char** line, long* length) {
    (void)env;
    (void)data;
    (void)prompt;
    if (long_model_lines[long_model_next] == NULL) return 1;
    *line = long_model_lines[long_model_next++];
    *length = (long)strlen(*line);
    return 0;
}

/* The members line that the run wrote to its log, or 0 when there is none. */
static int logged_members(const char* log) {
    FILE* f = fopen(log, "r");
    if (f == NULL) return 0;
    char line[4096];
    int members = 0;
    while (fgets(line, sizeof line, f) != NULL) {
        if (strncmp(line, "members ", 8) == 0) members = atoi(line + 8);
    }
    fclose(f);
    return members;
}

static void long_lines(void) {
    make_long_model();
    static char script[4096];
    script[0] = '\0';
    for (int i = 0; long_model_lines[i] != NULL; ++i) {
        strcat(script, long_model_lines[i]);
        strcat(script, "\n");
    }
    pPrxEnv env = KScreateEnvPrx();
    CHECK(env != NULL);
    if (env == NULL) return;
    CHECK(KSopenLogFilePrx(env, "host_calls_long_script.log") == 0);
    CHECK(KSexecuteScriptPrx(env, script) == 0);
    CHECK(KScloseLogFilePrx(env) == 0);
    CHECK(logged_members("host_calls_long_script.log") == 300);
    CHECK(KSopenLogFilePrx(env, "host_calls_long_source.log") == 0);
    CHECK(KSexecuteInputPrx(env, long_model_source, NULL) == 0);
    CHECK(KScloseLogFilePrx(env) == 0);
    CHECK(logged_members("host_calls_long_source.log") == 300);
    CHECK(KSdeleteEnvPrx(env) == 0);
    remove("host_calls_long_script.log");
    remove("host_calls_long_source.log");
}

/* Lines holding a zero byte (NUL): the line source's line 2, MAX = X;<NUL>
 * X <= 3; (an unbounded model were it cut at the byte), and the @FILE lines
 * A B<NUL>C D of a set (2 members were it cut) and 3<NUL> 4 of DATA. Each is
 * refused with message 49 naming its input and line; nothing of the rest is
 * read, so nothing is solved and no set is built. */
static char nul_messages[8192];
static int nul_codes[8];
static int nul_count = 0;

static void record_error(pPrxEnv env, void* data, int code, const char* text) {
    (void)env;
    (void)data;
    if (nul_count < 8) nul_codes[nul_count] = code;
    ++nul_count;
    strncat(nul_messages, text, sizeof nul_messages - strlen(nul_messages) - 1);
}

static void clear_errors(void) {
    nul_messages[0] = '\0';
    nul_count = 0;
}

static const char nul_line[] = "MAX = X;\0 X <= 3;";
static int nul_next = 0;
static int nul_source(pPrxEnv env, void* data, const char* prompt, const char** line, long* length) {
    (void)env;
    (void)data;
    (void)prompt;
    static const char* const lines[] = {"MODEL:", nul_line, "END", "GO", "QUIT"};
    if (nul_next >= 5) return 1;
    *line = lines[nul_next];
    *length = lines[nul_next] == nul_line ? (long)(sizeof nul_line - 1) : (long)strlen(lines[nul_next]);
    ++nul_next;
    return 0;
}

/* Whether the log file holds the text. */
static int logged(const char* log, const char* text) {
    FILE* f = fopen(log, "r");
    if (f == NULL) return 0;
    char line[4096];
    int found = 0;
    while (fgets(line, sizeof line, f) != NULL) found |= strstr(line, text) != NULL;
    fclose(f);
    return found;
}

static void write_bytes(const char* path, const char* bytes, size_t n) {
    FILE* f = fopen(path, "wb");
    CHECK(f != NULL);
    if (f == NULL) return;
    CHECK(fwrite(bytes, 1, n, f) == n);
    CHECK(fclose(f) == 0);
}

static void nul_lines(void) {
    char folder[] = "/tmp/capi_nul_XXXXXX";
    CHECK(mkdtemp(folder) != NULL);
    char set_file[64], data_file[64], log[64], script[512];
    snprintf(set_file, sizeof set_file, "%s/set.txt", folder);
    snprintf(data_file, sizeof data_file, "%s/data.txt", folder);
    snprintf(log, sizeof log, "%s/run.log", folder);
    static const char set_bytes[] = "A B\0C D\nE F\n";
    static const char data_bytes[] = "1 2\n3\0 4\n";
    write_bytes(set_file, set_bytes, sizeof set_bytes - 1);
    write_bytes(data_file, data_bytes, sizeof data_bytes - 1);

    pPrxEnv env = KScreateEnvPrx();
    CHECK(env != NULL);
    if (env == NULL) return;
    CHECK(KSsetCallbackErrorPrx(env, record_error, NULL) == 0);

    /* The line source, named and unnamed. */
    for (int named = 1; named >= 0; --named) {
        clear_errors();
        nul_next = 0;
        CHECK(KSsetInputNamePrx(env, named ? "model source" : NULL) == 0);
        CHECK(KSopenLogFilePrx(env, log) == 0);
        CHECK(KSexecuteInputPrx(env, nul_source, NULL) == 0);
        CHECK(KScloseLogFilePrx(env) == 0);
        CHECK(nul_count == 1 && nul_codes[0] == 49);
        CHECK(strstr(nul_messages, named ? "model source" : "(line source)") != NULL);
        CHECK(strstr(nul_messages, "A zero byte (NUL) on line number:            2") != NULL);
        CHECK(!logged(log, "Unbounded") && !logged(log, "Objective"));
        /* The source was not asked for lines after the refused one. */
        CHECK(nul_next == 2);
        /* The run tells its host that a line was refused. */
        int how = -1;
        CHECK(KSgetInputEndPrx(env, &how) == 0 && how == 1);
        CHECK(KSgetInputEndPrx(env, NULL) == 3);
    }

    /* @FILE of a set and of DATA, from a script: the refused line, and the
     * output the model would have written. */
    const struct {
        const char* model;
        const char* file;
        const char* refused;
        const char* output;
    } includes[] = {
        {"SETS: S /@FILE('%s')/; ENDSETS\nCALC: @WRITE( 'members ', @SIZE( S), @NEWLINE( 1)); ENDCALC",
         set_file, "A zero byte (NUL) on line number:            1", "members"},
        {"SETS: T /1..4/: V; ENDSETS\nDATA: V = @FILE('%s'); ENDDATA\n"
         "CALC: @WRITE( 'sum ', @SUM( T( I): V( I)), @NEWLINE( 1)); ENDCALC",
         data_file, "A zero byte (NUL) on line number:            2", "sum "},
    };
    for (size_t i = 0; i < sizeof includes / sizeof includes[0]; ++i) {
        clear_errors();
        char model[256];
        snprintf(model, sizeof model, includes[i].model, includes[i].file);
        snprintf(script, sizeof script, "MODEL:\n%s\nEND\nGO\nQUIT\n", model);
        CHECK(KSopenLogFilePrx(env, log) == 0);
        CHECK(KSexecuteScriptPrx(env, script) == 0);
        CHECK(KScloseLogFilePrx(env) == 0);
        CHECK(nul_count == 1 && nul_codes[0] == 49);
        CHECK(strstr(nul_messages, includes[i].file) != NULL);
        CHECK(strstr(nul_messages, includes[i].refused) != NULL);
        CHECK(!logged(log, includes[i].output));
        /* A model's file refused is the model's error: every command was read. */
        int how = -1;
        CHECK(KSgetInputEndPrx(env, &how) == 0 && how == 0);
    }

    CHECK(KSdeleteEnvPrx(env) == 0);
    remove(set_file);
    remove(data_file);
    remove(log);
    rmdir(folder);
}

/* A reply that SET's "New value?" refuses (1O0): in a script, and from a
 * line source that is not typed, the command ends there and the next line
 * (GO) runs, so the model is solved; from a typed line source the question
 * is asked again and the next line (7) is the value. */
static const char* const refused_lines[] = {"MODEL:", "MAX = X;", "X <= 3;", "END", "SET TIMLIM 1O0", "7", "GO",
                                            "QUIT", NULL};
static int refused_next = 0;
static int refused_source(pPrxEnv env, void* data, const char* prompt, const char** line, long* length) {
    (void)env;
    (void)data;
    (void)prompt;
    if (refused_lines[refused_next] == NULL) return 1;
    *line = refused_lines[refused_next++];
    *length = (long)strlen(*line);
    return 0;
}

static void refused_replies(void) {
    char script[256] = "";
    for (int i = 0; refused_lines[i] != NULL; ++i) {
        if (strcmp(refused_lines[i], "7") == 0) continue; /* a command line would be refused */
        strcat(script, refused_lines[i]);
        strcat(script, "\n");
    }
    const char* log = "host_calls_refused.log";
    CHECK(KSsetInputTypedPrx(NULL, 1) == 3);
    pPrxEnv env = KScreateEnvPrx();
    CHECK(env != NULL);
    if (env == NULL) return;
    CHECK(KSsetCallbackErrorPrx(env, record_error, NULL) == 0);
    /* The script: typed or not, a script is never asked again. */
    for (int typed = 0; typed <= 1; ++typed) {
        clear_errors();
        CHECK(KSsetInputTypedPrx(env, typed) == 0);
        CHECK(KSopenLogFilePrx(env, log) == 0);
        CHECK(KSexecuteScriptPrx(env, script) == 0);
        CHECK(KScloseLogFilePrx(env) == 0);
        CHECK(nul_count == 1 && nul_codes[0] == 129);
        CHECK(logged(log, "Objective value"));
    }
    /* A line source that is not typed: the same. */
    clear_errors();
    refused_next = 0;
    CHECK(KSsetInputTypedPrx(env, 0) == 0);
    CHECK(KSopenLogFilePrx(env, log) == 0);
    CHECK(KSexecuteInputPrx(env, refused_source, NULL) == 0);
    CHECK(KScloseLogFilePrx(env) == 0);
    CHECK(nul_count >= 1 && nul_codes[0] == 129);
    CHECK(logged(log, "Objective value"));
    /* A typed one: asked again, 7 is the new value. */
    clear_errors();
    refused_next = 0;
    CHECK(KSsetInputTypedPrx(env, 1) == 0);
    CHECK(KSopenLogFilePrx(env, log) == 0);
    CHECK(KSexecuteInputPrx(env, refused_source, NULL) == 0);
    CHECK(KScloseLogFilePrx(env) == 0);
    CHECK(nul_count == 1 && nul_codes[0] == 129);
    CHECK(logged(log, "    TIMLIM             0             7"));
    CHECK(logged(log, "Objective value"));
    CHECK(KSdeleteEnvPrx(env) == 0);
    remove(log);
}

static void host_handler(int signal_number) { (void)signal_number; }

static int disposition_is(int signal_number, void (*handler)(int)) {
    struct sigaction current;
    memset(&current, 0, sizeof current);
    if (sigaction(signal_number, NULL, &current) != 0) return 0;
    return (current.sa_flags & SA_SIGINFO) == 0 && current.sa_handler == handler;
}

/* A script that writes files changes the dispositions at their default while
 * an environment lives; a handler of the host's own is never touched; after
 * the last environment is deleted the defaults are back. */
static void signals(void) {
    struct sigaction own;
    memset(&own, 0, sizeof own);
    own.sa_handler = host_handler;
    sigemptyset(&own.sa_mask);
    sigaction(SIGHUP, &own, NULL);
    const char* script = "MODEL:\nMAX = X; X <= 3;\nEND\nSAVE host_calls_signals.prx\nGO\nQUIT\n";
    pPrxEnv first = KScreateEnvPrx();
    pPrxEnv second = KScreateEnvPrx();
    CHECK(first != NULL && second != NULL);
    if (first == NULL || second == NULL) return;
    CHECK(KSopenLogFilePrx(first, "host_calls_signals.log") == 0);
    CHECK(KSexecuteScriptPrx(first, script) == 0);
    CHECK(access("host_calls_signals.prx", F_OK) == 0);
    CHECK(!disposition_is(SIGTERM, SIG_DFL));
    CHECK(disposition_is(SIGXFSZ, SIG_IGN));
    CHECK(disposition_is(SIGHUP, host_handler));
    CHECK(KScloseLogFilePrx(first) == 0);
    CHECK(KSdeleteEnvPrx(first) == 0);
    /* One environment still lives: nothing is given back yet. */
    CHECK(disposition_is(SIGXFSZ, SIG_IGN));
    CHECK(KSdeleteEnvPrx(second) == 0);
    const int restored[] = {SIGINT, SIGTERM, SIGQUIT, SIGXFSZ};
    for (size_t i = 0; i < sizeof restored / sizeof restored[0]; ++i) {
        if (!disposition_is(restored[i], SIG_DFL)) {
            fprintf(stderr, "signal %d is not back at its default\n", restored[i]);
            ++failures;
        }
    }
    CHECK(disposition_is(SIGHUP, host_handler));
    /* A second round changes and gives back again. */
    pPrxEnv again = KScreateEnvPrx();
    CHECK(again != NULL);
    if (again != NULL) {
        CHECK(KSopenLogFilePrx(again, "host_calls_signals.log") == 0);
        CHECK(KSexecuteScriptPrx(again, script) == 0);
        CHECK(disposition_is(SIGXFSZ, SIG_IGN));
        CHECK(KSdeleteEnvPrx(again) == 0);
        CHECK(disposition_is(SIGXFSZ, SIG_DFL) && disposition_is(SIGTERM, SIG_DFL));
    }
    remove("host_calls_signals.prx");
    remove("host_calls_signals.log");
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fprintf(stderr, "usage: host_calls null_arguments|huge_line|signals|long_lines|nul_lines|refused_replies\n");
        return 2;
    }
    if (strcmp(argv[1], "null_arguments") == 0) {
        null_arguments();
    } else if (strcmp(argv[1], "huge_line") == 0) {
        huge_line();
    } else if (strcmp(argv[1], "signals") == 0) {
        signals();
    } else if (strcmp(argv[1], "long_lines") == 0) {
        long_lines();
    } else if (strcmp(argv[1], "nul_lines") == 0) {
        nul_lines();
    } else if (strcmp(argv[1], "refused_replies") == 0) {
        refused_replies();
    } else {
        fprintf(stderr, "unknown case %s\n", argv[1]);
        return 2;
    }
    return failures == 0 ? 0 : 1;
}
