// Solves every model of a published test set with libkorva and compares the
// objective with the set's optimal-objectives.txt.
//
//   korva_testsets netlib|miplib3 TESTDATA_DIR [SECONDS_PER_MIP] [NAME...]
//
// netlib: KSreadMPSFile + KSoptimize; miplib3: KSreadMPSFile + KSsolveMIP
// with a time limit (default 60 s). Models are decompressed into a temporary
// folder. The exit code is the number of models that missed their objective.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/korva/korva.h"

// Reads the expected objectives of the chosen set into a map, then takes the selected models one
// at a time: decompress to a temporary folder, read, solve, compare, print a row, delete. All
// models share one solver environment, while each gets its own model object, so the environment is
// released only after the loop. A model that cannot be decompressed, read or solved counts as a
// failure and the run goes on to the next.
int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s netlib|miplib3 TESTDATA_DIR [SECONDS_PER_MIP] [NAME...]\n", argv[0]);
        return 2;
    }
    const std::string set = argv[1];
    const bool mip = set == "miplib3";
    const std::string folder = std::string(argv[2]) + "/" + set;
    const int seconds = argc > 3 ? std::atoi(argv[3]) : 60;
    std::map<std::string, double> expected;
    std::map<std::string, bool> hard;
    std::ifstream list(folder + "/optimal-objectives.txt");
    std::string line;
    while (std::getline(list, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string name, mark;
        double value;
        if (!(fields >> name >> value)) continue;
        expected[name] = value;
        // A missing third field makes the extraction fail and gives false. The flag only adds a
        // tag to the printed row; it does not loosen the comparison.
        hard[name] = (fields >> mark) && mark == "*";
    }
    std::vector<std::string> names;
    // Names start at the fifth argument, so picking models requires giving the seconds too, even
    // for netlib, where the value is not used.
    for (int k = 4; k < argc; ++k) names.push_back(argv[k]);
    if (names.empty())
        for (const auto& [name, value] : expected) names.push_back(name);

    std::string temp = (std::filesystem::temp_directory_path() / "korva-bench-XXXXXX").string();
    // mkdtemp overwrites the trailing XXXXXX in place, so from here on temp holds the real folder
    // name.
    if (::mkdtemp(temp.data()) == nullptr) return 2;
    int error = 0;
    pKSenv env = KScreateEnvProdCode(&error, "", nullptr, nullptr);
    int failures = 0;
    double total = 0.0;
    std::printf("%-12s %18s %18s %10s %8s  %s\n", "model", "objective", "expected", "rel.error", "seconds", "result");
    for (const auto& name : names) {
        const std::string source = folder + "/" + name + ".mps.gz";
        const std::string file = temp + "/" + name + ".mps";
        if (std::system(("gzip -dc '" + source + "' > '" + file + "'").c_str()) != 0) {
            std::printf("%-12s %s\n", name.c_str(), "cannot decompress");
            ++failures;
            continue;
        }
        pKSmodel model = KScreateModel(env, &error);
        if (mip) KSsetModelIntParameter(model, 5300, seconds);
        // The time covers reading and solving, but not decompression.
        const auto start = std::chrono::steady_clock::now();
        int rc = KSreadMPSFile(model, file.c_str(), 0);
        int status = 0;
        double objective = NAN;
        // A failed read skips the solve and keeps its own code in rc for the printed row.
        if (rc == 0) rc = mip ? KSsolveMIP(model, &status) : KSoptimize(model, 0, &status);
        if (mip) KSgetMIPSolution(model, &objective, nullptr);
        else KSgetInfo(model, 11201, &objective);
        const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        total += elapsed;
        // Looking up with count first keeps an unlisted name from being inserted with 0 as its
        // target; it gets NAN instead.
        const double want = expected.count(name) ? expected[name] : NAN;
        // The divisor is at least 1, so small targets are compared absolutely: for 0.5 the allowed
        // gap is 1e-6, for 2000 it is 0.002.
        const double relative = std::fabs(objective - want) / std::max(1.0, std::fabs(want));
        // Comparisons with NAN are false, so an unknown target or an objective left at NAN counts
        // as missed.
        const bool ok = rc == 0 && relative <= 1e-6;
        if (!ok) ++failures;
        std::printf("%-12s %18.10g %18.10g %10.2e %8.2f  %s", name.c_str(), objective, want, relative, elapsed,
                    ok ? "ok" : "MISSED");
        if (rc != 0) std::printf(" (code %d, status %d)", rc, status);
        if (hard[name]) std::printf(" [hard]");
        std::printf("\n");
        std::fflush(stdout);
        KSdeleteModel(&model);
        std::remove(file.c_str());
    }
    KSdeleteEnv(&env);
    std::filesystem::remove_all(temp);
    std::printf("%d of %zu missed; %.1f s in all\n", failures, names.size(), total);
    return failures;
}
