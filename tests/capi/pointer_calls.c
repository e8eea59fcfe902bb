/* A C caller of libpraxd: models reading and writing the caller's memory
 * through registered pointers, the status callback's sizes and the caller's
 * own safety limits. Each case is one run: pointer_calls CASE; exit status 0
 * when every check held. */
#include <math.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "api/praxd.h"
#include "tests/capi/capi_check.h"

static int errors[64];
static int nerrors = 0;

static void on_error(pPrxEnv env, void* data, int code, const char* text) {
    (void)env;
    (void)data;
    (void)text;
    if (nerrors < 64) errors[nerrors++] = code;
}

static int saw_error(int code) {
    for (int i = 0; i < nerrors; ++i)
        if (errors[i] == code) return 1;
    return 0;
}

static pPrxEnv new_env(void) {
    pPrxEnv env = KScreateEnvPrx();
    if (env == NULL) {
        fprintf(stderr, "no environment\n");
        exit(2);
    }
    KSsetCallbackErrorPrx(env, on_error, NULL);
    nerrors = 0;
    return env;
}

static void run(pPrxEnv env, const char* script) { CHECK(KSexecuteScriptPrx(env, script) == 0); }

/* Two attributes over one three-member set to one pointer interleave member
 * by member; a set of two one-letter members is five bytes; the run time is
 * one real; a value within CUTOFF is written as 0. */
static void output_layout(void) {
    pPrxEnv env = new_env();
    double values[6], time[2] = {-1.0, -7.0}, tiny[1] = {-1.0};
    char text[8];
    memset(values, 0, sizeof values);
    memset(text, 'x', sizeof text);
    int n = 0;
    KSsetPointerPrx(env, values, &n);
    KSsetPointerPrx(env, text, &n);
    KSsetPointerPrx(env, time, &n);
    KSsetPointerPrx(env, tiny, &n);
    CHECK(n == 4);
    run(env,
        "SET CUTOFF 1e-9\n"
        "MODEL:\nSETS:\nS /1..3/: A1, A2;\nT /P Q/;\nENDSETS\n"
        "MIN = @SUM(S(I): A1(I) + A2(I)) + Z;\n"
        "@FOR(S(I): A1(I) >= I; A2(I) >= 10 * I);\n"
        "DATA:\nZ = 1e-12;\n@POINTER(1) = A1, A2;\n@POINTER(2) = T;\n@POINTER(3) = @TIME();\n"
        "@POINTER(4) = Z;\nENDDATA\n"
        "END\nGO\nQUIT\n");
    const double expected[6] = {1, 10, 2, 20, 3, 30};
    for (int i = 0; i < 6; ++i) CHECK(fabs(values[i] - expected[i]) < 1e-9);
    CHECK(memcmp(text, "P\nQ\n\0xxx", 8) == 0);
    CHECK(time[0] >= 0.0 && time[0] < 60.0);
    CHECK(time[1] == -7.0);
    CHECK(tiny[0] == 0.0);
    CHECK(nerrors == 0);
    KSdeleteEnvPrx(env);
}

/* One pointer for A and B reads A1 B1 A2 B2 A3 B3; one pointer each reads
 * A1 A2 A3 and B1 B2 B3. */
static void input_layout(void) {
    pPrxEnv env = new_env();
    double both[6] = {1, 4, 2, 5, 3, 6}, a[3] = {7, 8, 9}, b[3] = {10, 11, 12};
    double out1[6], out2[6];
    memset(out1, 0, sizeof out1);
    memset(out2, 0, sizeof out2);
    int n = 0;
    KSsetPointerPrx(env, both, &n);
    KSsetPointerPrx(env, a, &n);
    KSsetPointerPrx(env, b, &n);
    KSsetPointerPrx(env, out1, &n);
    KSsetPointerPrx(env, out2, &n);
    run(env,
        "MODEL:\nSETS:\nS /1..3/: A, B, C, D, X;\nENDSETS\n"
        "DATA:\nA, B = @POINTER(1);\nC, D = @POINTER(2, 3);\n"
        "@POINTER(4) = A, B;\n@POINTER(5) = C, D;\nENDDATA\n"
        "MIN = @SUM(S(I): X(I));\nEND\nGO\nQUIT\n");
    const double e1[6] = {1, 4, 2, 5, 3, 6}, e2[6] = {7, 10, 8, 11, 9, 12};
    for (int i = 0; i < 6; ++i) {
        CHECK(out1[i] == e1[i]);
        CHECK(out2[i] == e2[i]);
    }
    CHECK(nerrors == 0);
    KSdeleteEnvPrx(env);
}

/* Set members from caller text: a range, the count rule of a derived set in
 * SETS (163) and in DATA (40). */
static void set_input(void) {
    pPrxEnv env = new_env();
    const char* range = "M1\r\n..\r\nM4";
    char members[32];
    memset(members, 'x', sizeof members);
    int n = 0;
    KSsetPointerPrx(env, (void*)range, &n);
    KSsetPointerPrx(env, members, &n);
    run(env,
        "MODEL:\nSETS:\nS /@POINTER(1)/: X;\nENDSETS\nDATA:\n@POINTER(2) = S;\nENDDATA\n"
        "MIN = @SUM(S(I): X(I));\nEND\nGO\nQUIT\n");
    CHECK(memcmp(members, "M1\nM2\nM3\nM4\n\0", 13) == 0);
    CHECK(nerrors == 0);
    KSdeleteEnvPrx(env);

    env = new_env();
    const char* three = "A\nB\nC";
    KSsetPointerPrx(env, (void*)three, &n);
    run(env, "MODEL:\nSETS:\nP /A B C/;\nD(P, P) /@POINTER(1)/;\nENDSETS\nEND\nGO\nQUIT\n");
    CHECK(saw_error(163));
    KSdeleteEnvPrx(env);

    env = new_env();
    const char* five = "A\nB\nA\nC\nB";
    KSsetPointerPrx(env, (void*)five, &n);
    run(env, "MODEL:\nSETS:\nP /A B C/;\nD(P, P);\nENDSETS\nDATA:\nD = @POINTER(1);\nENDDATA\nEND\nGO\nQUIT\n");
    CHECK(saw_error(40));
    KSdeleteEnvPrx(env);
}

/* Pointer numbers: in DATA 2.000000001 is pointer 2 and 2.5 is refused; in
 * CALC one pointer takes the FLFTOL tolerance, several do not; a pointer
 * past the registered ones is refused with its number; a dual value with
 * dual computations off is refused and nothing is written. */
static void pointer_numbers(void) {
    pPrxEnv env = new_env();
    double one[1] = {5.0}, two[1] = {6.0}, three[1] = {-1.0};
    int n = 0;
    KSsetPointerPrx(env, one, &n);
    KSsetPointerPrx(env, two, &n);
    KSsetPointerPrx(env, three, &n);
    run(env,
        "MODEL:\nDATA:\nY = @POINTER(2.000000001);\nENDDATA\n"
        "MIN = X;\nX >= Y;\nDATA:\n@POINTER(3) = X;\nENDDATA\nEND\nGO\nQUIT\n");
    CHECK(three[0] == 6.0);
    CHECK(nerrors == 0);
    run(env, "MODEL:\nDATA:\nY = @POINTER(2.5);\nENDDATA\nMIN = Y;\nEND\nGO\nQUIT\n");
    CHECK(saw_error(144));
    /* A pointer text is a decimal number: hexadecimal, INF and NAN are
       refused (144) as any other text, and no memory moves. */
    const char* texts[] = {"0x2", "0X3", "inf", "nan", "2x", " 3 "};
    for (int k = 0; k < 6; ++k) {
        char script[256];
        nerrors = 0;
        three[0] = -1.0;
        snprintf(script, sizeof script,
                 "MODEL:\nDATA:\nY = @POINTER('%s');\nENDDATA\nMIN = X;\nX >= Y;\nEND\nGO\nQUIT\n", texts[k]);
        run(env, script);
        CHECK(k == 5 ? nerrors == 0 : saw_error(144));
        snprintf(script, sizeof script,
                 "MODEL:\nMIN = X;\nX >= 4;\nDATA:\n@POINTER('%s') = X;\nENDDATA\nEND\nGO\nQUIT\n", texts[k]);
        run(env, script);
        CHECK(k == 5 ? three[0] == 4.0 : saw_error(144) && three[0] == -1.0);
    }
    KSdeleteEnvPrx(env);

    env = new_env();
    one[0] = 1.0;
    two[0] = 2.0;
    three[0] = 3.0;
    KSsetPointerPrx(env, one, &n);
    KSsetPointerPrx(env, two, &n);
    KSsetPointerPrx(env, three, &n);
    run(env,
        "SET FLFTOL 1e-6\nMODEL:\nCALC:\nY = @POINTER(3.0000001);\n@POINTER(1) = Y;\nENDCALC\nEND\nGO\nQUIT\n");
    CHECK(one[0] == 3.0);
    CHECK(nerrors == 0);
    run(env,
        "SET FLFTOL 1e-6\nMODEL:\nCALC:\nY, Z = @POINTER(3.0000001, 2);\nENDCALC\nEND\nGO\nQUIT\n");
    CHECK(saw_error(107));
    KSdeleteEnvPrx(env);

    env = new_env();
    double first[1] = {-1.0}, second[1] = {-1.0};
    KSsetPointerPrx(env, first, &n);
    KSsetPointerPrx(env, second, &n);
    run(env, "MODEL:\nCALC:\nY = 4;\n@POINTER(3) = Y;\nENDCALC\nEND\nGO\nQUIT\n");
    CHECK(saw_error(107));
    nerrors = 0;
    run(env,
        "SET DUALCO 0\nMODEL:\nMIN = X;\nX >= 1;\nDATA:\n@POINTER(1) = @DUAL(X);\nENDDATA\nEND\nGO\nQUIT\n");
    CHECK(saw_error(140));
    CHECK(first[0] == -1.0);
    KSdeleteEnvPrx(env);
}

/* A registration with a size refuses a transfer past it and moves nothing;
 * the unequal objects of one pointer list are refused (143). */
static void safe_forms(void) {
    pPrxEnv env = new_env();
    double room[3] = {-1.0, -1.0, -9.0};
    int n = 0;
    CHECK(KSsetSizedPointerPrx(env, room, 2 * sizeof(double), &n) == 0);
    CHECK(n == 1);
    run(env,
        "MODEL:\nSETS:\nS /1..3/: X;\nENDSETS\nMIN = @SUM(S(I): X(I));\n@FOR(S(I): X(I) >= I);\n"
        "DATA:\n@POINTER(1) = X;\nENDDATA\nEND\nGO\nQUIT\n");
    CHECK(saw_error(107));
    CHECK(room[0] == -1.0 && room[1] == -1.0 && room[2] == -9.0);
    KSdeleteEnvPrx(env);

    env = new_env();
    double out[8];
    for (int i = 0; i < 8; ++i) out[i] = -1.0;
    KSsetPointerPrx(env, out, &n);
    run(env,
        "MODEL:\nSETS:\nS /1..3/: X;\nT /1..2/: Y;\nENDSETS\n"
        "MIN = @SUM(S(I): X(I)) + @SUM(T(J): Y(J));\n@FOR(S(I): X(I) >= I);\n@FOR(T(J): Y(J) >= J);\n"
        "DATA:\n@POINTER(1) = X, Y;\nENDDATA\nEND\nGO\nQUIT\n");
    CHECK(saw_error(143));
    for (int i = 0; i < 8; ++i) CHECK(out[i] == -1.0);
    KSdeleteEnvPrx(env);
}

/* The caller's memory keeps the last results when a run has no solution to
 * write: a generation that failed (63) and an integer model without an
 * integer solution write nothing; the next good solve writes again. */
static void no_solution_output(void) {
    pPrxEnv env = new_env();
    double out[2] = {-1.0, -1.0}, status[1] = {-1.0};
    int n = 0;
    KSsetPointerPrx(env, out, &n);
    KSsetPointerPrx(env, status, &n);
    const char* head = "MODEL:\nSETS: S /A B/: X, Y; ENDSETS\nDATA:\nY = 3 4;\n@POINTER(1) = X;\n"
                       "@POINTER(2) = @STATUS();\nENDDATA\nMAX = @SUM(S: X);\n";
    char script[512];
    snprintf(script, sizeof script, "%s@FOR(S: X <= Y);\nEND\nGO\nQUIT\n", head);
    run(env, script);
    CHECK(out[0] == 3.0 && out[1] == 4.0);
    CHECK(status[0] == 0.0);
    CHECK(nerrors == 0);
    out[0] = out[1] = status[0] = -1.0;
    snprintf(script, sizeof script, "%s@FOR(S: X <= Y);\n[FXR] X(C) = 2;\nEND\nGO\nQUIT\n", head);
    run(env, script);
    CHECK(saw_error(63));
    /* The values stay; the status is this run's: undetermined (3). */
    CHECK(out[0] == -1.0 && out[1] == -1.0 && status[0] == 3.0);
    /* Infeasible integer and linear models (1), an unbounded one (2): no
       point of theirs is written. */
    const char* rows[] = {"@FOR(S: X <= Y; @GIN(X));\n@SUM(S: 2 * X) = 3;\n", "@FOR(S: X <= Y);\n@SUM(S: X) >= 10;\n",
                          "@FOR(S: X >= Y);\n"};
    const double statuses[] = {1.0, 1.0, 2.0};
    const int codes[] = {81, 81, 82};
    for (int k = 0; k < 3; ++k) {
        nerrors = 0;
        status[0] = -1.0;
        snprintf(script, sizeof script, "%s%sEND\nGO\nQUIT\n", head, rows[k]);
        run(env, script);
        CHECK(saw_error(codes[k]));
        CHECK(out[0] == -1.0 && out[1] == -1.0 && status[0] == statuses[k]);
    }
    snprintf(script, sizeof script, "%s@FOR(S: X <= Y + 1);\nEND\nGO\nQUIT\n", head);
    run(env, script);
    CHECK(out[0] == 4.0 && out[1] == 5.0);
    CHECK(status[0] == 0.0);
    KSdeleteEnvPrx(env);
}

/* The status is written after every run. An input from caller memory that
 * fails (144: a pointer number that is no whole number) leaves the values
 * alone and writes 3 (undetermined); a K-best run writes no values but its
 * status once it ends: 0 with its solutions (9, 8, 7), 1 when infeasible. */
static void failed_input_status(void) {
    pPrxEnv env = new_env();
    double in[2] = {3.0, 4.0}, out[3] = {-1.0, -1.0, -1.0}, status[1] = {-1.0};
    int n = 0;
    KSsetPointerPrx(env, in, &n);
    KSsetPointerPrx(env, out, &n);
    KSsetPointerPrx(env, status, &n);
    const char* input = "MODEL:\nSETS: S /A B/: X, Y; ENDSETS\nDATA:\nY = @POINTER(%s);\n@POINTER(2) = X;\n"
                        "@POINTER(3) = @STATUS();\nENDDATA\nMIN = @SUM(S: X);\n@FOR(S: X >= Y);\nEND\nGO\nQUIT\n";
    char script[512];
    snprintf(script, sizeof script, input, "1");
    run(env, script);
    CHECK(out[0] == 3.0 && out[1] == 4.0 && status[0] == 0.0);
    CHECK(nerrors == 0);
    out[0] = out[1] = status[0] = -1.0;
    snprintf(script, sizeof script, input, "1.5");
    run(env, script);
    CHECK(saw_error(144));
    CHECK(out[0] == -1.0 && out[1] == -1.0 && status[0] == 3.0);
    const char* kbest = "SET KBESTS 3\nMODEL:\nSETS: S /1..3/: X, V; ENDSETS\nDATA:\nV = 5 4 3;\n@POINTER(2) = X;\n"
                        "@POINTER(3) = @STATUS();\nENDDATA\nMAX = @SUM(S: V * X);\n@SUM(S: X) %s;\n"
                        "@FOR(S: @BIN(X));\nEND\nGO\nSET KBESTS 1\nQUIT\n";
    const char* rows[] = {"<= 2", ">= 4"};
    const double statuses[] = {0.0, 1.0};
    for (int k = 0; k < 2; ++k) {
        nerrors = 0;
        status[0] = -1.0;
        snprintf(script, sizeof script, kbest, rows[k]);
        run(env, script);
        CHECK(k == 0 ? nerrors == 0 : saw_error(81));
        CHECK(out[0] == -1.0 && out[1] == -1.0 && out[2] == -1.0 && status[0] == statuses[k]);
    }
    KSdeleteEnvPrx(env);
}

/* The status callback sees the sizes of samples/first.pxs. */
static int sizes[3] = {0, 0, 0};
static int on_status(pPrxEnv env, int zero, void* data) {
    (void)zero;
    (void)data;
    int v = 0;
    if (KSgetCallbackInfoPrx(env, 0, &v) == 0 && v > sizes[0]) sizes[0] = v;
    if (KSgetCallbackInfoPrx(env, 3, &v) == 0 && v > sizes[1]) sizes[1] = v;
    if (KSgetCallbackInfoPrx(env, 5, &v) == 0 && v > sizes[2]) sizes[2] = v;
    return 0;
}

static void callback_sizes(const char* sample) {
    FILE* f = fopen(sample, "rb");
    if (f == NULL) {
        fprintf(stderr, "cannot read %s\n", sample);
        ++failures;
        return;
    }
    char script[4096];
    const size_t got = fread(script, 1, sizeof script - 1, f);
    fclose(f);
    script[got] = '\0';
    pPrxEnv env = new_env();
    KSsetCallbackSolverPrx(env, on_status, NULL);
    run(env, script);
    CHECK(sizes[0] == 2);
    CHECK(sizes[1] == 4);
    CHECK(sizes[2] == 6);
    KSdeleteEnvPrx(env);
}

/* A callback may not start another script on its own environment. */
static int nested_result = -1;
static int start_another(pPrxEnv env, int zero, void* data) {
    (void)zero;
    (void)data;
    if (nested_result == -1) nested_result = KSexecuteScriptPrx(env, "QUIT\n");
    return 0;
}

static void reentry(void) {
    pPrxEnv env = new_env();
    KSsetCallbackSolverPrx(env, start_another, NULL);
    run(env, "MODEL:\nMAX = X;\nX <= 3;\nEND\nGO\nQUIT\n");
    CHECK(nested_result == 1);
    KSdeleteEnvPrx(env);
}

/* The latest solution's values from inside the status callback of a MIP
 * solve: per member for an attribute; 8 for a name that is no variable; 5
 * once the script has ended. */
static int primal_ok = 0, primal_unknown = -1;
static double primal_x[3], primal_y = -1.0;
static int read_primal(pPrxEnv env, int zero, void* data) {
    (void)zero;
    (void)data;
    double x[3] = {-1.0, -1.0, -1.0}, y = -1.0;
    if (KSgetCallbackVarPrimalPrx(env, "X", x) == 0 && KSgetCallbackVarPrimalPrx(env, "Y", &y) == 0) {
        primal_ok = 1;
        memcpy(primal_x, x, sizeof x);
        primal_y = y;
    }
    primal_unknown = KSgetCallbackVarPrimalPrx(env, "NOPE", x);
    return 0;
}

static void var_primal(void) {
    pPrxEnv env = new_env();
    KSsetCallbackSolverPrx(env, read_primal, NULL);
    run(env,
        "MODEL:\nSETS:\nS /1..3/: X;\nENDSETS\nMAX = @SUM(S(I): X(I)) + Y;\n"
        "@FOR(S(I): X(I) <= 2.5; @GIN(X(I)));\nY <= 3.5;\n@GIN(Y);\nEND\nGO\nQUIT\n");
    CHECK(primal_ok == 1);
    for (int i = 0; i < 3; ++i) CHECK(fabs(primal_x[i] - 2.0) < 1e-6);
    CHECK(fabs(primal_y - 3.0) < 1e-6);
    CHECK(primal_unknown == 8);
    double x[3];
    CHECK(KSgetCallbackVarPrimalPrx(env, "X", x) == 5);
    KSdeleteEnvPrx(env);
}

/* An empty script line is the empty answer to a question: at the value
 * prompt of a DATA section it cancels the solve (message 73, once), and the
 * commands after it run: the next model solves and writes its value. */
static void empty_answer(void) {
    pPrxEnv env = new_env();
    double y[1] = {-1.0};
    int n = 0;
    KSsetPointerPrx(env, y, &n);
    run(env,
        "MODEL:\nMAX = X;\nX <= C;\nDATA:\nC = ?;\nENDDATA\nEND\nGO\n\n"
        "MODEL:\nMAX = Y;\nY <= 2;\nDATA:\n@POINTER( 1) = Y;\nENDDATA\nEND\nGO\nQUIT\n");
    int cancelled = 0;
    for (int i = 0; i < nerrors; ++i) cancelled += errors[i] == 73;
    CHECK(cancelled == 1);
    CHECK(y[0] == 2.0);
    KSdeleteEnvPrx(env);
}

/* During a MIP the callback gets the incumbent or code 5, never the start
 * values (1.2345678, not a whole number): every answer of 0 is a point of the
 * model, whole numbers with X(I) + X(J) <= 3 for each pair and Y <= 6.5. By
 * hand the optimum has one X at 2, the others at 1 and Y = 6 (objective 27):
 * two members at 2 or one at 3 break a pair or give less. The last answer,
 * after the search, is that optimum. */
static int mip_calls = 0, mip_answers = 0, mip_bad = 0;
static double mip_last[5];
static int read_incumbent(pPrxEnv env, int zero, void* data) {
    (void)zero;
    (void)data;
    double x[4] = {-1.0, -1.0, -1.0, -1.0}, y = -1.0;
    ++mip_calls;
    const int rx = KSgetCallbackVarPrimalPrx(env, "X", x);
    const int ry = KSgetCallbackVarPrimalPrx(env, "Y", &y);
    if (rx != 0 || ry != 0) return 0;  /* no solution yet (5), or no model yet (8) */
    ++mip_answers;
    for (int i = 0; i < 4; ++i) {
        if (fabs(x[i] - floor(x[i] + 0.5)) > 1e-6 || x[i] < -1e-6) ++mip_bad;
        for (int j = i + 1; j < 4; ++j)
            if (x[i] + x[j] > 3 + 1e-6) ++mip_bad;
    }
    if (fabs(y - floor(y + 0.5)) > 1e-6 || y < -1e-6 || y > 6.5) ++mip_bad;
    memcpy(mip_last, x, sizeof x);
    mip_last[4] = y;
    return 0;
}

static void var_primal_mip(void) {
    pPrxEnv env = new_env();
    KSsetCallbackSolverPrx(env, read_incumbent, NULL);
    run(env,
        "MODEL:\nSETS:\nS /1..4/: X;\nENDSETS\nMAX = 3 * @SUM(S(I): X(I)) + 2 * Y;\n"
        "@FOR(S(I): @FOR(S(J) | J #GT# I: X(I) + X(J) <= 3); @GIN(X(I)));\n"
        "Y <= 6.5;\n@GIN(Y);\nEND\nGO\nQUIT\n");
    CHECK(mip_calls > 0);
    CHECK(mip_bad == 0);
    CHECK(mip_answers > 0);
    CHECK(fabs(mip_last[0] + mip_last[1] + mip_last[2] + mip_last[3] - 5.0) < 1e-6);
    CHECK(fabs(mip_last[4] - 6.0) < 1e-6);
    KSdeleteEnvPrx(env);
}

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: pointer_calls CASE [sample]\n");
        return 2;
    }
    const char* c = argv[1];
    if (strcmp(c, "output_layout") == 0) output_layout();
    else if (strcmp(c, "input_layout") == 0) input_layout();
    else if (strcmp(c, "set_input") == 0) set_input();
    else if (strcmp(c, "pointer_numbers") == 0) pointer_numbers();
    else if (strcmp(c, "safe_forms") == 0) safe_forms();
    else if (strcmp(c, "callback_sizes") == 0 && argc >= 3) callback_sizes(argv[2]);
    else if (strcmp(c, "reentry") == 0) reentry();
    else if (strcmp(c, "var_primal") == 0) var_primal();
    else if (strcmp(c, "empty_answer") == 0) empty_answer();
    else if (strcmp(c, "var_primal_mip") == 0) var_primal_mip();
    else if (strcmp(c, "no_solution_output") == 0) no_solution_output();
    else if (strcmp(c, "failed_input_status") == 0) failed_input_status();
    else {
        fprintf(stderr, "unknown case %s\n", c);
        return 2;
    }
    return failures == 0 ? 0 : 1;
}
