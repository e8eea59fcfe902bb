/* A program that loads an engine library by name and drives it through its
 * plain C exports, as a caller without the engine's headers would:
 * engine_calls LIBRARY LOG [WORKBOOK]. It sizes, initialises and lays out the engine,
 * hands it a small model, compiles and solves it with its output diverted to
 * the file LOG, and checks the answers of the set, attribute and row queries and
 * of the model text handed back against the model worked by hand (below).
 * With a WORKBOOK (ranges OUTMAKE, OUTPLANT and OUTNUM) it exports MAKE, the
 * members of PLANT and a value of its own into it.
 * Exit status 0 when every check held; each failed check is printed. */
#include <dlfcn.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

/* Two sets, three attributes, two row names. Make 3 per unit of P1 and 2 of
 * P2, at most CAP of each and at most 8 in all: P1 = 4 (its whole capacity,
 * it earns more), P2 = 8 - 4 = 4, profit 3*4 + 2*4 = 20. Slacks: LIMIT(P1)
 * 4 - 4 = 0, LIMIT(P2) 6 - 4 = 2, TOTAL 8 - 8 = 0. The lines end with CR LF
 * as a window's text does; the engine hands them back ended by LF alone. */
static const char* const model_lines[] = {
    "MODEL:",
    "TITLE Two plants;",
    "SETS:",
    " SIZE /S M L/;",
    " PLANT /P1 P2/: CAP, W, MAKE;",
    "ENDSETS",
    "DATA:",
    " CAP = 4 6;",
    " W = 3 2;",
    "ENDDATA",
    "MAX = @SUM( PLANT( I): W( I) * MAKE( I));",
    "@FOR( PLANT( I): [LIMIT] MAKE( I) <= CAP( I));",
    "[TOTAL] @SUM( PLANT( I): MAKE( I)) <= 8;",
    "END",
};
enum { kLines = sizeof model_lines / sizeof model_lines[0] };

typedef int32_t word_t;
typedef struct prxtype prxtype;

static void* library;
static int failures;

static void* need(const char* name) {
    void* f = dlsym(library, name);
    if (f == NULL) {
        fprintf(stderr, "missing: %s\n", name);
        exit(1);
    }
    return f;
}
#define BIND(result, name, arguments) result(*name) arguments = (result(*) arguments)need(#name)

static void check_int(const char* what, long got, long want) {
    if (got != want) {
        fprintf(stderr, "%s: %ld, expected %ld\n", what, got, want);
        ++failures;
    }
}

static void check_real(const char* what, double got, double want) {
    if (got < want - 1e-7 || got > want + 1e-7) {
        fprintf(stderr, "%s: %.10g, expected %.10g\n", what, got, want);
        ++failures;
    }
}

/* How many lines of the file at path are exactly want (with its line feed). */
static int count_lines(const char* path, const char* want) {
    FILE* f = fopen(path, "r");
    int n = 0;
    char line[256];
    while (f != NULL && fgets(line, sizeof line, f) != NULL) n += strcmp(line, want) == 0;
    if (f != NULL) fclose(f);
    return n;
}

static void check_bytes(const char* what, const char* got, const char* want, size_t n) {
    if (memcmp(got, want, n) != 0) {
        fprintf(stderr, "%s: bytes differ\n", what);
        ++failures;
    }
}

int main(int argc, char** argv) {
    if (argc != 3 && argc != 4) return 2;
    library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
    if (library == NULL) {
        fprintf(stderr, "cannot load: %s\n", dlerror());
        return 2;
    }
    BIND(int32_t, SIZEOFPRXTYPE, (void));
    BIND(void, INIT, (prxtype*));
    BIND(void, PRAXHEAPSZ, (prxtype*, const int64_t*));
    BIND(void, INTMEM, (word_t*, prxtype*));
    BIND(void, LOADMODEL, (word_t*, prxtype*, const char*, int32_t, const int32_t*));
    BIND(int32_t, COMPILE, (word_t*, prxtype*, const int32_t*));
    BIND(int32_t, SOLVER, (word_t*, prxtype*, const int32_t*, const int32_t*, const int32_t*, const int32_t*,
                     const int32_t*, const char*, int32_t, const int32_t*));
    BIND(void, LINKTOPRAX, (word_t*, prxtype*, const int32_t*, const int32_t*, double*, int32_t*));
    BIND(int32_t, GETTITLE, (word_t*, prxtype*, char*, int32_t));
    BIND(void, GETMODELSIZE, (word_t*, prxtype*, int32_t*));
    BIND(void, GETMODEL, (word_t*, prxtype*, char*, int32_t));
    BIND(int32_t, GETSETINDEX, (word_t*, prxtype*, const char*, int32_t));
    BIND(int32_t, GETATTRSET, (word_t*, prxtype*, const char*, int32_t));
    BIND(void, GETATTRVALUES, (word_t*, prxtype*, const int32_t*, const int32_t*, int32_t*, double*, int32_t*));
    BIND(void, GTROWN, (word_t*, prxtype*, const int32_t*, char*, int32_t, int32_t*));
    BIND(int32_t, GETROWLENGTH, (word_t*, prxtype*, const char*, int32_t, int32_t*));
    BIND(void, GETROWNAMES, (word_t*, prxtype*, const int32_t*, const intptr_t*, int32_t*, const int32_t*, int32_t*, int32_t*));
    BIND(void, GETROWVALUES, (word_t*, prxtype*, const int32_t*, const int32_t*, int32_t*, double*, int32_t*));
    BIND(void, DBUSER, (prxtype*, const int32_t*, char*, int32_t, char*, int32_t));
    BIND(void, EXPORTX, (word_t*, prxtype*, const char*, int32_t, const int32_t*, const char*, int32_t, const int32_t*,
                         const char*, int32_t, const int32_t*, const int32_t*, const int32_t*, const int32_t*,
                         const int32_t*, int32_t*));
    BIND(void, DODIVE, (prxtype*, const int32_t*, const char*, int32_t, const char*, int32_t, int32_t*));
    BIND(void, DORVRT, (prxtype*));
    BIND(void, DVRTOUT, (prxtype*, const char*, int32_t, int32_t*));
    BIND(void, RVRTOUT, (prxtype*));
    BIND(void, ERRMSH, (word_t*, prxtype*, const int32_t*));
    BIND(void, LINKTOPRAXTEXT, (word_t*, prxtype*, const int32_t*, const int32_t*, char*, int32_t));
    BIND(void, RETTOLS, (prxtype*, int32_t*, int32_t*, double*, double*, double*, double*, int32_t*, int32_t*,
                         int32_t*, int32_t*));

    /* The engine as a caller starts it: the record, its defaults, the work array. */
    prxtype* st = calloc(1, (size_t)SIZEOFPRXTYPE());
    const int64_t bytes = 64 << 20;
    word_t* work = malloc((size_t)bytes);
    if (st == NULL || work == NULL) return 2;
    INIT(st);
    PRAXHEAPSZ(st, &bytes);
    INTMEM(work, st);

    char text[2048] = "";
    for (int i = 0; i < kLines; ++i) {
        strcat(text, model_lines[i]);
        if (i + 1 < kLines) strcat(text, "\r\n");
    }
    const int32_t n = (int32_t)strlen(text);
    LOADMODEL(work, st, text, n + 1, &n);
    const int32_t zero = 0, get = 0;
    int32_t status = -1;
    const int32_t log_length = (int32_t)strlen(argv[2]);
    DODIVE(st, &log_length, argv[2], log_length + 1, "wt", 3, &status);
    check_int("DODIVE", status, 0);
    check_int("COMPILE", COMPILE(work, st, &zero), -1);
    const int32_t go = 0, flags = 1;
    check_int("SOLVER", SOLVER(work, st, &go, &zero, &zero, &zero, &zero, " ", 1, &flags), -1);
    const int32_t no_model = 5;
    ERRMSH(work, st, &no_model);
    DORVRT(st);
    /* The log holds the solve's report and the message's code line. */
    FILE* log = fopen(argv[2], "r");
    int report = 0, code_line = 0;
    char line[256];
    while (log != NULL && fgets(line, sizeof line, log) != NULL) {
        if (strcmp(line, " Objective value:                                  20.00000\n") == 0) ++report;
        if (strcmp(line, " [Error Code:    5]\n") == 0) ++code_line;
    }
    if (log != NULL) fclose(log);
    check_int("objective line in the log", report, 1);
    check_int("code line in the log", code_line, 1);

    /* The callable API's engine (it has no desktop-only GTLINE) writes the
     * terminal's lines into a log file opened by DVRTOUT. */
    if (dlsym(library, "GTLINE") == NULL) {
        char terminal_log[4096];
        snprintf(terminal_log, sizeof terminal_log, "%s.terminal", argv[2]);
        DVRTOUT(st, terminal_log, (int32_t)strlen(terminal_log) + 1, &status);
        check_int("DVRTOUT", status, 0);
        ERRMSH(work, st, &no_model);
        RVRTOUT(st);
        check_int("code line in the DVRTOUT log", count_lines(terminal_log, " [Error Code:    5]\n"), 1);
    }

    /* Engine items: model lines, sets, attributes, the title's length. */
    const int32_t items[][2] = {{5, kLines}, {77, 2}, {32, 3}, {33, 2}, {83, 10}};
    for (size_t i = 0; i < sizeof items / sizeof items[0]; ++i) {
        double real = 0.0;
        int32_t value = 0;
        LINKTOPRAX(work, st, &get, &items[i][0], &real, &value);
        char what[32];
        snprintf(what, sizeof what, "LINKTOPRAX item %d", items[i][0]);
        check_int(what, value, items[i][1]);
    }
    char title[16];
    memset(title, '#', sizeof title);
    check_int("GETTITLE", GETTITLE(work, st, title, 10), 11);
    check_bytes("GETTITLE text", title, "Two plants#", 11);

    /* The model text back: every line ended by a line feed, then a zero byte. */
    char expected[2048] = "";
    for (int i = 0; i < kLines; ++i) {
        strcat(expected, model_lines[i]);
        strcat(expected, "\n");
    }
    const int32_t size_wanted = (int32_t)strlen(expected) + 1;
    int32_t size = 0;
    GETMODELSIZE(work, st, &size);
    check_int("GETMODELSIZE", size, size_wanted);
    char handed[2048];
    memset(handed, '#', sizeof handed);
    GETMODEL(work, st, handed, size);
    check_bytes("GETMODEL", handed, expected, (size_t)size_wanted);
    check_int("GETMODEL stops at its size", handed[size], '#');
    memset(handed, '#', sizeof handed);
    GETMODEL(work, st, handed, size - 1); /* too small: an empty text, nothing past the buffer */
    check_int("GETMODEL small buffer", handed[0], 0);
    check_int("GETMODEL small buffer end", handed[1], '#');

    /* Sets and attributes by name: the model-name lookup gives a set its set
     * number and any other object its number of its own kind. */
    const struct {
        const char* name;
        int32_t set_index, attr_set;
    } names[] = {{"SIZE", 1, 0}, {"PLANT", 2, 0}, {"CAP", 1, 2}, {"MAKE", 3, 2}, {"TOTAL", 2, 0}, {"NOSUCH", 0, 0}};
    for (size_t i = 0; i < sizeof names / sizeof names[0]; ++i) {
        char what[48];
        snprintf(what, sizeof what, "GETSETINDEX %s", names[i].name);
        check_int(what, GETSETINDEX(work, st, names[i].name, 1), names[i].set_index);
        snprintf(what, sizeof what, "GETATTRSET %s", names[i].name);
        check_int(what, GETATTRSET(work, st, names[i].name, 1), names[i].attr_set);
    }

    /* The solution: MAKE = 4 4. */
    const int32_t make = 3;
    int32_t count = 0;
    double values[8] = {0};
    GETATTRVALUES(work, st, &make, &zero, &count, values, &status);
    check_int("GETATTRVALUES count", count, 2);
    check_int("GETATTRVALUES status", status, 0);
    check_real("MAKE(P1)", values[0], 4.0);
    check_real("MAKE(P2)", values[1], 4.0);

    /* Row names by number, and the rows of a row name with their slacks. */
    const char* row_names[] = {"LIMIT", "TOTAL"};
    for (int32_t i = 1; i <= 3; ++i) {
        char buffer[64];
        int32_t length = -1;
        memset(buffer, ' ', sizeof buffer);
        GTROWN(work, st, &i, buffer, (int32_t)sizeof buffer, &length);
        const char* want = i <= 2 ? row_names[i - 1] : "";
        check_int("GTROWN length", length, (long)strlen(want));
        check_bytes("GTROWN name", buffer, want, strlen(want));
    }
    int32_t row = -1;
    check_int("GETROWLENGTH LIMIT", GETROWLENGTH(work, st, "LIMIT", 1, &row), 2);
    check_int("GETROWLENGTH LIMIT number", row, 1);
    int32_t total = -1;
    check_int("GETROWLENGTH TOTAL", GETROWLENGTH(work, st, "TOTAL", 1, &total), 1);
    check_int("GETROWLENGTH TOTAL number", total, 2);
    int32_t none = -1;
    check_int("GETROWLENGTH of an attribute", GETROWLENGTH(work, st, "MAKE", 1, &none), 0);
    check_int("GETROWLENGTH of an attribute number", none, 0);

    char row_text[64];
    memset(row_text, '#', sizeof row_text);
    const intptr_t address = (intptr_t)row_text;
    int32_t capacity = (int32_t)sizeof row_text;
    GETROWNAMES(work, st, &row, &address, &capacity, &zero, &count, &status);
    check_int("GETROWNAMES count", count, 2);
    check_int("GETROWNAMES status", status, 0);
    check_int("GETROWNAMES bytes", capacity, 22);
    check_bytes("GETROWNAMES text", row_text, "LIMIT( P1)\0LIMIT( P2)\0#", 23);
    capacity = 5; /* too small: the bytes needed come back, status 2 */
    GETROWNAMES(work, st, &row, &address, &capacity, &zero, &count, &status);
    check_int("GETROWNAMES small status", status, 2);
    check_int("GETROWNAMES small bytes", capacity, 22);

    const int32_t nonzero = 1;
    GETROWVALUES(work, st, &row, &zero, &count, values, &status);
    check_int("GETROWVALUES count", count, 2);
    check_int("GETROWVALUES status", status, 0);
    check_real("slack LIMIT(P1)", values[0], 0.0);
    check_real("slack LIMIT(P2)", values[1], 2.0);
    GETROWVALUES(work, st, &row, &nonzero, &count, values, &status);
    check_int("GETROWVALUES nonzero count", count, 1);
    check_real("nonzero slack", values[0], 2.0);
    GETROWVALUES(work, st, &total, &zero, &count, values, &status);
    check_int("GETROWVALUES TOTAL count", count, 1);
    check_real("slack TOTAL", values[0], 0.0);

    /* The database user and password, set and read back. */
    char user[128] = "PLANNER", password[128] = "SECRET", back_user[128], back_password[128];
    const int32_t store = 1;
    DBUSER(st, &store, user, 7, password, 6);
    DBUSER(st, &get, back_user, 128, back_password, 128);
    check_bytes("DBUSER user", back_user, "PLANNER", 8);
    check_bytes("DBUSER password", back_password, "SECRET", 7);

    /* The message text argument, set and read back. */
    char message[800] = "PLANT P3", back[800];
    const int32_t first_text = 1;
    LINKTOPRAXTEXT(work, st, &store, &first_text, message, 800);
    LINKTOPRAXTEXT(work, st, &get, &first_text, back, 800);
    check_bytes("LINKTOPRAXTEXT", back, "PLANT P3", 9);

    /* The parameter table: 139 parameters, each of kind 0, 1 or 2. */
    int32_t parameters = 0, kinds[139], ints[4][139];
    double reals[4][139];
    RETTOLS(st, &parameters, kinds, reals[0], reals[1], reals[2], reals[3], ints[0], ints[1], ints[2], ints[3]);
    check_int("RETTOLS count", parameters, 139);
    int bad_kinds = 0;
    for (int i = 0; i < 139; ++i) bad_kinds += kinds[i] < 0 || kinds[i] > 2;
    check_int("RETTOLS kinds", bad_kinds, 0);

    /* Spreadsheet export: three objects into three ranges, the names packed
     * one after another with their end positions; the number object "2"
     * stands for the caller's second value. */
    if (argc == 4) {
        const int32_t objects = 3, ranges = 3, print = 1;
        const int32_t name_ends[] = {4, 9, 10}, range_ends[] = {7, 15, 21}, kinds_out[] = {0, 12, 26};
        const int32_t numbers[] = {5, 7};
        const char* books[] = {argv[3], "no_such_book.xlsx"};
        const int32_t book_status[] = {0, 1};
        for (int b = 0; b < 2; ++b) {
            status = -1;
            EXPORTX(work, st, books[b], (int32_t)strlen(books[b]) + 1, &objects, "MAKEPLANT2", 10, &ranges,
                    "OUTMAKEOUTPLANTOUTNUM", 21, name_ends, range_ends, kinds_out, &print, numbers, &status);
            check_int(b == 0 ? "EXPORTX" : "EXPORTX of a missing workbook", status, book_status[b]);
        }
        /* A number object must name one of the caller's values (from 1). */
        const int32_t one = 1, zero_end[] = {1}, range_end[] = {6}, number_kind[] = {26};
        status = -1;
        EXPORTX(work, st, argv[3], (int32_t)strlen(argv[3]) + 1, &one, "0", 1, &one, "OUTNUM", 6, zero_end,
                range_end, number_kind, &zero, numbers, &status);
        check_int("EXPORTX of value 0", status, 2);
        /* Printed, its message names that object, not one exported before it. */
        char refusal_log[4096];
        snprintf(refusal_log, sizeof refusal_log, "%s.refusal", argv[2]);
        const int32_t refusal_length = (int32_t)strlen(refusal_log);
        DODIVE(st, &refusal_length, refusal_log, refusal_length + 1, "wt", 3, &status);
        EXPORTX(work, st, argv[3], (int32_t)strlen(argv[3]) + 1, &one, "0", 1, &one, "OUTNUM", 6, zero_end,
                range_end, number_kind, &print, numbers, &status);
        DORVRT(st);
        check_int("EXPORTX of value 0 names it", count_lines(refusal_log, "  Unrecognized model object name: 0\n"), 1);
    }
    return failures == 0 ? 0 : 1;
}
