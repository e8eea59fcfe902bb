/* A C caller of libpraxd with a recording chart host: runs the command
 * script named as its argument and prints every chart call beside the
 * engine's output ("chart: CALL arguments"; texts in quotes, packed texts
 * as their strings joined with '|', arrays of at most 40 entries in full,
 * longer ones as their count, first and last entries). Used by the chart
 * cases through run_e2e.sh. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "api/praxd.h"

static char chart_object; /* the address handed out as the chart */

static void line_start(const char* call, intptr_t* chart) {
    fflush(stdout);
    printf("chart: %s%s", call, chart == NULL || *chart != (intptr_t)&chart_object ? " (bad handle)" : "");
}
static void line_end(void) {
    printf("\n");
    fflush(stdout);
}
static void print_packed(int count, const char* texts) {
    printf(" %d [", count);
    for (int i = 0; i < count; ++i) {
        printf("%s%s", i ? "|" : "", texts);
        texts += strlen(texts) + 1;
    }
    printf("]");
}

static int create(intptr_t* chart) {
    *chart = (intptr_t)&chart_object;
    line_start("CREATE", chart);
    line_end();
    return 1;
}
static int text_call(const char* name, intptr_t* chart, const char* text) {
    line_start(name, chart);
    printf(" '%s'", text);
    line_end();
    return 1;
}
/* Types the host knows fail when they are named FAIL, so the failing-call
 * path can be reached. */
static int type(intptr_t* chart, const char* name, int length) {
    line_start("TYPE", chart);
    printf(" '%s' %d", name, length);
    line_end();
    return strcmp(name, "FAIL") != 0;
}
static int title(intptr_t* c, const char* t, int l) { (void)l; return text_call("TITLE", c, t); }
static int xtitle(intptr_t* c, const char* t, int l) { (void)l; return text_call("XAXISTITLE", c, t); }
static int ytitle(intptr_t* c, const char* t, int l) { (void)l; return text_call("YAXISTITLE", c, t); }
/* A z-axis title FAIL fails, to reach the delete path after create. */
static int ztitle(intptr_t* c, const char* t, int l) {
    (void)l;
    text_call("ZAXISTITLE", c, t);
    return strcmp(t, "FAIL") != 0;
}
static int legends(intptr_t* chart, const int* count, const char* texts, int length) {
    line_start("LEGENDS", chart);
    print_packed(*count, texts);
    printf(" %d", length);
    line_end();
    return 1;
}
static int labels_call(const char* name, intptr_t* chart, const int* count, const char* texts) {
    line_start(name, chart);
    print_packed(*count, texts);
    line_end();
    return 1;
}
static int labels(intptr_t* c, const int* n, const char* t) { return labels_call("LABELS", c, n, t); }
static int ylabels(intptr_t* c, const int* n, const char* t) { return labels_call("YAXISLABELS", c, n, t); }
static void print_doubles(int count, const double* v) {
    if (count <= 40) {
        for (int i = 0; i < count; ++i) printf(" %.15g", v[i]);
    } else {
        printf(" ... %.15g %.15g ... %.15g", v[0], v[1], v[count - 1]);
    }
}
static void print_ints(int count, const int* v) {
    if (count <= 40) {
        for (int i = 0; i < count; ++i) printf(" %d", v[i]);
    } else {
        printf(" ... %d ... %d", v[0], v[count - 1]);
    }
}
static int value_count; /* values loaded last: the object array has as many */
static int load_data(intptr_t* chart, const int* count, const double* values) {
    line_start("LOADDATA", chart);
    printf(" %d:", *count);
    print_doubles(*count, values);
    value_count = *count;
    line_end();
    return 1;
}
static int load_objects(intptr_t* chart, const int* count, const int* objects) {
    line_start("LOADOBJECTDATA", chart);
    printf(" %d:", *count);
    print_ints(value_count, objects);
    line_end();
    return 1;
}
static int load_groups(intptr_t* chart, const int* count, const int* starts) {
    line_start("LOADGROUPDATA", chart);
    printf(" %d:", *count);
    print_ints(*count + 1, starts);
    line_end();
    return 1;
}
static int int_call(const char* name, intptr_t* chart, const int* v) {
    line_start(name, chart);
    printf(" %d", *v);
    line_end();
    return 1;
}
static int bins(intptr_t* c, const int* v) { return int_call("HISTOBINS", c, v); }
static int tasks(intptr_t* c, const int* v) { return int_call("GANTTTASKS", c, v); }
static int direction(intptr_t* c, const int* v) { return int_call("STACKEDBARDIR", c, v); }
static int base(intptr_t* chart, const double* v) {
    line_start("TORNADOBASE", chart);
    printf(" %.15g", *v);
    line_end();
    return 1;
}
static int show(intptr_t* chart) {
    line_start("SHOW", chart);
    line_end();
    return 1;
}
static int delete_chart(intptr_t* chart) {
    line_start("DELETE", chart);
    line_end();
    *chart = 0;
    return 1;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        fprintf(stderr, "usage: chart_calls [--no-host] SCRIPT\n");
        return 2;
    }
    FILE* in = fopen(argv[argc - 1], "rb");
    if (in == NULL) return 2;
    static char script[1 << 20];
    const size_t n = fread(script, 1, sizeof script - 1, in);
    fclose(in);
    script[n] = '\0';
    PrxChartHost host;
    memset(&host, 0, sizeof host);
    host.CHART2CREATE = create;
    host.CHART2TYPE = type;
    host.CHART2TITLE = title;
    host.CHART2XAXISTITLE = xtitle;
    host.CHART2YAXISTITLE = ytitle;
    host.CHART2ZAXISTITLE = ztitle;
    host.CHART2LEGENDS = legends;
    host.CHART2LABELS = labels;
    host.CHART2YAXISLABELS = ylabels;
    host.CHART2LOADDATA = load_data;
    host.CHART2LOADGROUPDATA = load_groups;
    host.CHART2LOADOBJECTDATA = load_objects;
    host.CHART2HISTOBINS = bins;
    host.CHART2GANTTTASKS = tasks;
    host.CHART2STACKEDBARDIR = direction;
    host.CHART2TORNADOBASE = base;
    host.CHART2SHOW = show;
    host.CHART2DELETE = delete_chart;
    pPrxEnv env = KScreateEnvPrx();
    if (env == NULL) return 1;
    /* --no-host: none installed, so the chart functions do not compile. */
    if (argc > 2 && strcmp(argv[1], "--no-host") == 0) {
        KSsetChartHostPrx(env, NULL);
    } else {
        KSsetChartHostPrx(env, &host);
    }
    const int rc = KSexecuteScriptPrx(env, script);
    fflush(stdout);
    KSdeleteEnvPrx(env);
    return rc;
}
