// The engine's side of the benchmark, run in-process through the callable
// library with the solver library's entry points wrapped by timers.
//
//   export_mps MODEL_SCRIPT MPS_FILE     generation: the model, then STATS
//   export_mps --go GO_SCRIPT            the whole run: the script with its GO
//
// Generation: the tool runs the model followed by STATS, which generates the
// model and loads it into the solver library, and by a command that does not
// exist: its error message marks the moment the model is loaded. There the
// model is written from the solver library. It prints
//   "loaded_at peak_bytes export_seconds rows columns nonzeros"
// loaded_at: the wall clock (seconds since the epoch) at the loaded model, so
// the caller, which noted the clock before starting this process, counts the
// process start-up too, as it does for the other systems; peak_bytes: the
// resident high-water mark then; export_seconds: the writer's time (-1 when
// the writer cannot hold the model, e.g. nonlinear rows); rows, columns,
// nonzeros: the loaded model's (nonzeros of the matrix and the objective).
//
// Whole run: prints "end_at loaded_at solve_seconds objective": the clock at
// the end of the script and when the model load returned, the seconds spent
// inside the library's solve calls, and the objective the last solve left
// (nan when nothing was solved).
// It exits 0 on success, 1 otherwise.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "api/praxd.h"
#include "api/praxd_internal.h"
#include "engine/kernel/prxtype.h"
#include "engine/solverlib/wrappers.h"
#include "platform/korva/korva.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kInfoRows = 11010, kInfoColumns = 11011, kInfoNonzeros = 11012;  // the library's items
constexpr int kInfoLPObjective = 11201, kInfoMIPObjective = 11301;

struct Export {
    const char* file = nullptr;
    bool loaded = false;
    double loaded_at = 0.0, export_seconds = -1.0;
    long peak_bytes = 0;
    int rows = 0, columns = 0;
    long long nonzeros = 0;
};

double wall_clock() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

double seconds_since(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// The peak resident memory of this process image (VmHWM): unlike the peak
// that getrusage reports, it does not count the process that started us.
long peak_resident_bytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0) return std::atol(line.c_str() + 6) * 1024L;
    return 0;
}

pKSmodel model_of(pPrxEnv env) {
    return env->state == nullptr ? nullptr : reinterpret_cast<pKSmodel>(env->state->KSMODEL);
}

bool model_loaded(pPrxEnv env) {
    int rows = 0;
    return model_of(env) != nullptr && KSgetInfo(model_of(env), kInfoRows, &rows) == KSERR_NONE && rows > 0;
}

// The nonzeros of the matrix and of the objective row, as the other systems count them.
long long nonzeros_with_objective(pKSmodel model, int columns) {
    int matrix = 0;
    KSgetInfo(model, kInfoNonzeros, &matrix);
    std::vector<double> objective(static_cast<size_t>(columns));
    if (KSgetLPData(model, nullptr, nullptr, objective.data(), nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                    nullptr, nullptr) != KSERR_NONE)
        return matrix;
    long long n = matrix;
    for (double c : objective) n += c != 0.0;
    return n;
}

void on_loaded(pPrxEnv env, Export& e) {
    if (e.loaded || !model_loaded(env)) return;
    e.loaded = true;
    e.loaded_at = wall_clock();
    e.peak_bytes = peak_resident_bytes();
    pKSmodel model = model_of(env);
    KSgetInfo(model, kInfoRows, &e.rows);
    KSgetInfo(model, kInfoColumns, &e.columns);
    e.nonzeros = nonzeros_with_objective(model, e.columns);
    const auto write_start = Clock::now();
    const int rc = KSwriteMPSFile(model, e.file, 1);
    if (rc == KSERR_NONE)
        e.export_seconds = seconds_since(write_start);
    else
        std::fprintf(stderr, "export_mps: the library's writer returned %d\n", rc);
}

constexpr const char* kMarker = "BENCH_MODEL_IS_LOADED";

void on_error(pPrxEnv env, void* data, int code, const char* text) {
    if (data != nullptr && std::strstr(text, kMarker) != nullptr) {
        on_loaded(env, *static_cast<Export*>(data));
        return;
    }
    std::fprintf(stderr, "export_mps: engine error %d: %s\n", code, text);
}

// ---- the whole run: the library's load and solve calls timed ----

struct Timed {
    double loaded_at = std::nan("");
    double solve_seconds = 0.0;
    double objective = std::nan("");
} g_timed;

const KorvaEntryPoints* g_library = nullptr;

template <class Call>
int timed_solve(pKSmodel model, int objective_item, Call call) {
    const auto start = Clock::now();
    const int rc = call();
    g_timed.solve_seconds += seconds_since(start);
    double value = 0.0;
    if (g_library->KSgetInfo(model, objective_item, &value) == KSERR_NONE) g_timed.objective = value;
    return rc;
}

int load_code(pKSmodel m, int a, int b, int c, int d, int* e, char* f, char* g, int* h, int i, int* j, double* k,
              double* l, int* n, int* o, int* p, int* q, double* r, double* s) {
    const int rc = g_library->KSloadNLPCode(m, a, b, c, d, e, f, g, h, i, j, k, l, n, o, p, q, r, s);
    g_timed.loaded_at = wall_clock();
    return rc;
}
int optimize(pKSmodel m, int method, int* status) {
    return timed_solve(m, kInfoLPObjective, [&] { return g_library->KSoptimize(m, method, status); });
}
int optimize_qp(pKSmodel m, int* status) {
    return timed_solve(m, kInfoLPObjective, [&] { return g_library->KSoptimizeQP(m, status); });
}
int solve_mip(pKSmodel m, int* status) {
    return timed_solve(m, kInfoMIPObjective, [&] { return g_library->KSsolveMIP(m, status); });
}

int whole_run(const std::string& script) {
    g_library = &korva_library_entry_points();
    static KorvaEntryPoints table = *g_library;
    table.KSloadNLPCode = load_code;
    table.KSoptimize = optimize;
    table.KSoptimizeQP = optimize_qp;
    table.KSsolveMIP = solve_mip;
    set_korva_entry_points(&table);
    pPrxEnv env = KScreateEnvPrx();
    if (env == nullptr) return 1;
    KSopenLogFilePrx(env, "/dev/null");
    KSsetCallbackErrorPrx(env, on_error, nullptr);
    KSexecuteScriptPrx(env, script.c_str());
    const double end_at = wall_clock();
    KSdeleteEnvPrx(env);
    std::printf("%.6f %.6f %.6f %.10g\n", end_at, g_timed.loaded_at, g_timed.solve_seconds, g_timed.objective);
    return std::isnan(g_timed.objective) ? 1 : 0;
}

bool read_file(const char* path, std::string& text) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    text = s.str();
    return static_cast<bool>(in);
}

}  // namespace

int main(int argc, char** argv) {
    std::string text;
    if (argc == 3 && std::strcmp(argv[1], "--go") == 0) {
        if (!read_file(argv[2], text)) {
            std::fprintf(stderr, "export_mps: cannot read %s\n", argv[2]);
            return 2;
        }
        return whole_run(text);
    }
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SCRIPT MPS_FILE | --go SCRIPT\n", argv[0]);
        return 2;
    }
    if (!read_file(argv[1], text)) {
        std::fprintf(stderr, "export_mps: cannot read %s\n", argv[1]);
        return 2;
    }
    Export e;
    e.file = argv[2];
    pPrxEnv env = KScreateEnvPrx();
    if (env == nullptr) return 1;
    KSopenLogFilePrx(env, "/dev/null");
    KSsetCallbackErrorPrx(env, on_error, &e);
    const std::string script = text + "\nSTATS\n" + kMarker + "\nQUIT\n";
    KSexecuteScriptPrx(env, script.c_str());
    KSdeleteEnvPrx(env);
    if (!e.loaded) return 1;
    std::printf("%.6f %ld %.6f %d %d %lld\n", e.loaded_at, e.peak_bytes, e.export_seconds, e.rows, e.columns,
                e.nonzeros);
    return 0;
}
