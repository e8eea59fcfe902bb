/* A C caller of libpraxd that keeps one environment per thread: two threads
 * run the same script side by side, each on its own environment with its own
 * log file, solving nonlinear models (the nonlinear solver's sparse linear
 * solver keeps process-wide state), an integer nonlinear model and an
 * integer model (CBC's full strategy reads its options through globals)
 * again and again. Every solve must give its known optimum on both threads,
 * and the process must live. thread_calls; exit status 0 when every check
 * held. */
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "api/praxd.h"
#include "tests/capi/capi_check.h"

enum { kThreads = 2, kRounds = 12, kModels = 4 };

/* The models of one round and their optima, in order. */
static const char* const kRound =
    "MODEL:\n"
    "MIN = @ABS( X - 3) + @ABS( Y - 1) + ( X - Y)^2;\n"
    "@BND( 0, X, 10); @BND( 0, Y, 10);\n"
    "END\n"
    "GO\n"
    "MODEL:\n"
    "MIN = @EXP( X - 2) + ( Y - 1)^4 - X;\n"
    "END\n"
    "GO\n"
    "MODEL:\n"
    "MIN = ( X - 2.6) ^ 2 + @SIN( X);\n"
    "@GIN( X);\n"
    "@BND( 0, X, 10);\n"
    "END\n"
    "GO\n"
    "MODEL:\n"
    "MAX = 5 * X + 4 * Y + 3 * Z;\n"
    "2 * X + 3 * Y + Z <= 5.5; 4 * X + Y + 2 * Z <= 11.3; 3 * X + 4 * Y + 2 * Z <= 8.7;\n"
    "@GIN( X); @GIN( Y); @GIN( Z);\n"
    "END\n"
    "GO\n";
/* (3 - 2.6)^2 + sin(3) at X = 3. */
static const double kOptima[kModels] = {1.75, -1.0, 0.30112000805986721, 13.0};

struct Run {
    int index;
    int script_result;
    int errors;
};

static void count_error(pPrxEnv env, void* data, int code, const char* text) {
    (void)env;
    (void)text;
    fprintf(stderr, "error %d\n", code);
    ++((struct Run*)data)->errors;
}

static void* run_thread(void* argument) {
    struct Run* run = (struct Run*)argument;
    char log[64];
    snprintf(log, sizeof log, "thread_calls_%d.log", run->index);
    size_t room = strlen(kRound) * kRounds + 64;
    char* script = malloc(room);
    if (script == NULL) return NULL;
    strcpy(script, "SET TERSEO 1\n");
    for (int r = 0; r < kRounds; ++r) strcat(script, kRound);
    strcat(script, "QUIT\n");
    pPrxEnv env = KScreateEnvPrx();
    if (env != NULL) {
        KSsetCallbackErrorPrx(env, count_error, run);
        if (KSopenLogFilePrx(env, log) == 0) {
            run->script_result = KSexecuteScriptPrx(env, script);
            KScloseLogFilePrx(env);
        }
        KSdeleteEnvPrx(env);
    }
    free(script);
    return NULL;
}

/* Every objective line of a thread's log, in order, is the next model's optimum. */
static void check_log(int index) {
    char name[64], line[512];
    snprintf(name, sizeof name, "thread_calls_%d.log", index);
    FILE* f = fopen(name, "r");
    CHECK(f != NULL);
    if (f == NULL) return;
    int solved = 0;
    while (fgets(line, sizeof line, f) != NULL) {
        const char* value = strstr(line, "Objective value:");
        if (value == NULL) continue;
        const double objective = strtod(value + strlen("Objective value:"), NULL);
        const double optimum = kOptima[solved % kModels];
        if (!(objective > optimum - 1e-5 && objective < optimum + 1e-5)) {
            fprintf(stderr, "thread %d, solve %d: objective %.9g, optimum %.9g\n", index, solved, objective, optimum);
            ++failures;
        }
        ++solved;
    }
    fclose(f);
    CHECK(solved == kRounds * kModels);
}

int main(void) {
    pthread_t threads[kThreads];
    struct Run runs[kThreads];
    for (int t = 0; t < kThreads; ++t) {
        runs[t].index = t;
        runs[t].script_result = -1;
        runs[t].errors = 0;
        CHECK(pthread_create(&threads[t], NULL, run_thread, &runs[t]) == 0);
    }
    for (int t = 0; t < kThreads; ++t) pthread_join(threads[t], NULL);
    for (int t = 0; t < kThreads; ++t) {
        CHECK(runs[t].script_result == 0);
        CHECK(runs[t].errors == 0);
        check_log(t);
    }
    if (failures == 0) printf("thread_calls: passed\n");
    return failures == 0 ? 0 : 1;
}
