// One libFuzzer target per input the engine reads from outside: each run
// hands the fuzzer's bytes to the engine through the callable library, the
// way a user's script or file reaches it, and throws the environment away.
// The program works in a directory of its own (made at start), so whatever a
// fuzzed command writes stays there.
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <thread>

#include "api/praxd.h"

namespace {

std::string g_dir;

// A hang is an input that runs 20 CPU seconds (PRAXO_FUZZ_HANG_CPU): the
// fuzzers share a busy machine at low priority, where libFuzzer's wall-clock
// timeout would mostly measure the others' work. The watchdog aborts, so the
// input is kept as a crash; its message says it was a hang.
std::atomic<double> g_unit_start{-1.0};

double cpu_seconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

void start_watchdog() {
    const char* text = std::getenv("PRAXO_FUZZ_HANG_CPU");
    const double limit = text != nullptr && std::atof(text) > 0 ? std::atof(text) : 20.0;
    std::thread([limit] {
        for (;;) {
            sleep(1);
            const double start = g_unit_start.load();
            if (start >= 0 && cpu_seconds() - start > limit) {
                std::fprintf(stderr, "==fuzz== hang: the input ran more than %g CPU seconds\n", limit);
                std::abort();
            }
        }
    }).detach();
}

void write_file(const std::string& name, std::string_view text) {
    FILE* f = std::fopen(name.c_str(), "wb");
    if (f == nullptr) std::abort();
    if (!text.empty()) std::fwrite(text.data(), 1, text.size(), f);
    std::fclose(f);
}

void run(const std::string& script) {
    pPrxEnv env = KScreateEnvPrx();
    if (env == nullptr) std::abort();
    KSopenLogFilePrx(env, "/dev/null");
    KSexecuteScriptPrx(env, script.c_str());
    KSdeleteEnvPrx(env);
}

// The engine reads NUL-terminated scripts: a NUL byte in the input would only
// cut it short, so it becomes a blank.
std::string text_of(const uint8_t* data, size_t size) {
    std::string text(reinterpret_cast<const char*>(data), size);
    for (char& c : text)
        if (c == '\0') c = ' ';
    return text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    char pattern[] = "/tmp/praxo-fuzz-XXXXXX";
    const char* dir = mkdtemp(pattern);
    if (dir == nullptr || chdir(dir) != 0) std::abort();
    g_dir = dir;
    // The configuration file of a run is the one this directory holds (the
    // config target writes it at each run).
    setenv("PRAXO_19_CNF_FILE", (g_dir + "/PRAXO.CNF").c_str(), 1);
#if !defined(PRAXO_FUZZ_KIND_config)
    // A small working memory: clearing the default one at every run would
    // take most of the fuzzer's time, and the inputs are small.
    write_file("PRAXO.CNF", "! PRAXO Custom Configuration Data:\nMXMEMB=  4\n");
#endif
    start_watchdog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 64 * 1024) return -1;  // bigger inputs only slow the search
    const std::string input = text_of(data, size);
    g_unit_start = cpu_seconds();
    struct Stop {
        ~Stop() { g_unit_start = -1.0; }
    } stop;
#if defined(PRAXO_FUZZ_KIND_model)
    // Model text in the modeling language, compiled when END closes it.
    run("MODEL:\n" + input + "\nEND\nQUIT\n");
#elif defined(PRAXO_FUZZ_KIND_classic)
    // A model in the classic solver syntax.
    run("MAX " + input + "\nEND\nQUIT\n");
#elif defined(PRAXO_FUZZ_KIND_commands)
    // Any command lines (the model they name is solved only when small).
    run("SET TIMLIM 2\n" + input + "\nQUIT\n");
#elif defined(PRAXO_FUZZ_KIND_mps)
    write_file("in.mps", input);
    run("RMPS in.mps\nFRMPS in.mps\nLOOK ALL\nQUIT\n");
#elif defined(PRAXO_FUZZ_KIND_lp)
    write_file("in.lp", input);
    run("RLPF in.lp\nLOOK ALL\nQUIT\n");
#elif defined(PRAXO_FUZZ_KIND_mpi)
    write_file("in.mpi", input);
    run("RMPI in.mpi\nLOOK ALL\nQUIT\n");
#elif defined(PRAXO_FUZZ_KIND_textdata)
    // Members and values of a DATA section, and the input statements of CALC.
    write_file("in.txt", input);
    run("MODEL:\nSETS:\nS: V, W;\nP( S, S): Q;\nENDSETS\nDATA:\nS, V, W = @TEXT( 'in.txt');\n"
        "P, Q = @TEXT( 'in.txt');\nENDDATA\nCALC:\nA = @READLN( 'in.txt', 2);\nB = @READRM( 'in.txt');\n"
        "ENDCALC\nEND\nGO\nQUIT\n");
#elif defined(PRAXO_FUZZ_KIND_config)
    write_file("PRAXO.CNF", input);
    run("QUIT\n");
    unlink("PRAXO.CNF");
#elif defined(PRAXO_FUZZ_KIND_hidden)
    // The enciphered lines of a hidden model (the fuzzer varies the digits).
    write_file("in.txt", " HMODEL2:\n" + input + "\n END\n");
    run("TAKE in.txt\nLOOK ALL\nQUIT\n");
#else
#error "no fuzz target kind"
#endif
    return 0;
}
