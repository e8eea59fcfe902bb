// Times the engine's compile + generate + load of a model and writes the
// loaded model as an MPS file through the solver library's own writer.
//
//   export_mps MODEL_SCRIPT MPS_FILE
//
// MODEL_SCRIPT holds the model (MODEL: ... END). The tool runs it followed by
// STATS, which generates the model and loads it into the solver library, and
// by a command that does not exist: its error message marks the moment the
// model is loaded. There the model is written from the solver library. It
// prints "load_seconds peak_bytes export_seconds": the time from the start of
// the run to the loaded model, the peak resident memory at that moment, and
// the writer's time (-1 when the writer cannot hold the model, e.g. nonlinear
// rows). It exits 0 when the model was loaded, 1 otherwise.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "api/praxd.h"
#include "api/praxd_internal.h"
#include "engine/kernel/prxtype.h"
#include "platform/korva/korva.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kInfoRows = 11010;  // the library's information item: rows of the loaded model

struct Export {
    const char* file = nullptr;
    Clock::time_point start;
    bool loaded = false;
    double load_seconds = 0.0, export_seconds = -1.0;
    long peak_bytes = 0;
};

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

bool model_loaded(pPrxEnv env) {
    if (env->state == nullptr || env->state->KSMODEL == 0) return false;
    int rows = 0;
    return KSgetInfo(reinterpret_cast<pKSmodel>(env->state->KSMODEL), kInfoRows, &rows) == KSERR_NONE &&
           rows > 0;
}

void on_loaded(pPrxEnv env, Export& e) {
    if (e.loaded || !model_loaded(env)) return;
    e.loaded = true;
    e.load_seconds = seconds_since(e.start);
    e.peak_bytes = peak_resident_bytes();
    const auto write_start = Clock::now();
    const int rc = KSwriteMPSFile(reinterpret_cast<pKSmodel>(env->state->KSMODEL), e.file, 1);
    if (rc == KSERR_NONE)
        e.export_seconds = seconds_since(write_start);
    else
        std::fprintf(stderr, "export_mps: the library's writer returned %d\n", rc);
}

constexpr const char* kMarker = "BENCH_MODEL_IS_LOADED";

void on_error(pPrxEnv env, void* data, int code, const char* text) {
    if (std::strstr(text, kMarker) != nullptr) {
        on_loaded(env, *static_cast<Export*>(data));
        return;
    }
    std::fprintf(stderr, "export_mps: engine error %d: %s\n", code, text);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s SCRIPT MPS_FILE\n", argv[0]);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    if (!in) {
        std::fprintf(stderr, "export_mps: cannot read %s\n", argv[1]);
        return 2;
    }
    Export e;
    e.file = argv[2];
    e.start = Clock::now();
    pPrxEnv env = KScreateEnvPrx();
    if (env == nullptr) return 1;
    KSopenLogFilePrx(env, "/dev/null");
    KSsetCallbackErrorPrx(env, on_error, &e);
    const std::string script = text.str() + "\nSTATS\n" + kMarker + "\nQUIT\n";
    KSexecuteScriptPrx(env, script.c_str());
    KSdeleteEnvPrx(env);
    if (!e.loaded) return 1;
    std::printf("%.6f %ld %.6f\n", e.load_seconds, e.peak_bytes, e.export_seconds);
    return 0;
}
