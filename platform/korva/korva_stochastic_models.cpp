// Models derived from a stochastic program (one scenario, the deterministic
// equivalent) as named linear models, and the SMPS and SMPI file sets: a
// core file (free or fixed MPS, or MPI), a time file and a stochastic file.
// The formats are described in platform/korva/MPI_FORMAT.md.
#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "korva_lp_support.h"
#include "korva_model_store.h"
#include "korva_stochastic.h"
#include "platform/files/replacing_files.h"

namespace korva {
namespace {

// The data of one scenario that may differ between scenarios: objective
// coefficients (row -1), right-hand sides (column -1) and matrix entries.
using Entries = std::map<std::pair<int, int>, double>;

Entries entries_of(const ModelStore& s) {
    Entries e;
    for (int j = 0; j < s.columns(); ++j) {
        if (s.objective[j] != 0.0) e[{-1, j}] = s.objective[j];
        for (int p = s.column_starts[j]; p < s.column_starts[j + 1]; ++p) e[{s.row_indices[p], j}] = s.coefficients[p];
    }
    for (int i = 0; i < s.rows(); ++i) {
        const double rhs = s.row_types[i] == 'G' || is_infinite(s.row_upper[i]) ? s.row_lower[i] : s.row_upper[i];
        if (!is_infinite(rhs)) e[{i, -1}] = rhs;
    }
    return e;
}

// A derived model, deleted when the holder goes.
struct Derived {
    pKSmodel handle = nullptr;
    ~Derived() {
        if (handle != nullptr) KSdeleteModel(&handle);
    }
    const ModelStore& store() const { return store_of(*find_model(handle)); }
};

std::string period_name(int stage) { return "STAGE" + std::to_string(stage); }

std::string field(const std::string& text, size_t width) {
    return text.size() >= width ? text + " " : text + std::string(width - text.size(), ' ');
}

// The first line of a file: its keyword and the model's title, if any.
std::string section_head(const std::string& keyword, const std::string& title) {
    return (title.empty() ? keyword : field(keyword, 14) + title) + "\n";
}

// The time file: the periods (one per stage) and the period of every row and
// column, listed explicitly.
std::string time_text(const ModelStore& core, const StochasticLayout& layout) {
    std::string t = section_head("TIME", core.title) + "PERIODS       EXPLICIT\n";
    for (int p = 0; p < layout.stages; ++p) t += "    " + period_name(p) + "\n";
    t += "ROWS\n";
    for (int i = 0; i < core.rows(); ++i)
        t += "    " + field(name_or_default(core.row_names, i, 'R'), 10) + period_name(layout.row_stage[i]) + "\n";
    t += "COLUMNS\n";
    for (int j = 0; j < core.columns(); ++j)
        t += "    " + field(name_or_default(core.column_names, j, 'C'), 10) + period_name(layout.column_stage[j]) + "\n";
    t += "ENDATA\n";
    return t;
}

// The stochastic file: every scenario with its parent (the earlier scenario
// that shares the longest run of outcomes with it, ROOT for the core), its
// probability, the period where it leaves the parent and the entries of that
// period and later that differ from the parent's; then the chance-constrained
// sets.
int stoc_text(pKSmodel model, const ModelStore& core, const StochasticLayout& layout, std::string& t) {
    const int scenarios = static_cast<int>(layout.probability.size());
    const std::string objective = core.objective_name.empty() ? "OBJROW" : core.objective_name;
    t = section_head("STOC", core.title) + "SCENARIOS     DISCRETE\n";
    std::vector<Entries> data(scenarios);
    auto scenario_name = [](int k) {
        std::string digits = std::to_string(k + 1);
        return "SCEN" + std::string(digits.size() < 2 ? 2 - digits.size() : 0, '0') + digits;
    };
    for (int k = 0; k < scenarios; ++k) {
        Derived d;
        if (k == 0) {
            data[0] = entries_of(core);
        } else {
            if (int rc = derive_model(model, 0, k, false, d.handle)) return rc;
            data[k] = entries_of(d.store());
        }
        int parent = -1, shared = 0;
        for (int p = 0; p < k; ++p) {
            int common = 0;
            while (common < layout.stages && layout.path[p][common] == layout.path[k][common]) ++common;
            if (parent < 0 || common > shared) parent = p, shared = common;
        }
        const int branch = std::min(shared, layout.stages - 1);
        t += " SC " + field(scenario_name(k), 10) + field(parent < 0 ? "ROOT" : scenario_name(parent), 10) +
             field(exact_real_text(layout.probability[k]), 15) + period_name(parent < 0 ? 0 : branch) + "\n";
        if (parent < 0) continue;
        const Entries& base = data[parent];
        auto stage_of = [&](const std::pair<int, int>& at) {
            return at.first < 0 ? layout.column_stage[at.second] : layout.row_stage[at.first];
        };
        auto line = [&](const std::pair<int, int>& at, double value) {
            const std::string column = at.second < 0 ? "RHS" : name_or_default(core.column_names, at.second, 'C');
            const std::string row = at.first < 0 ? objective : name_or_default(core.row_names, at.first, 'R');
            t += "    " + field(column, 10) + field(row, 10) + exact_real_text(value) + "\n";
        };
        for (const auto& [at, value] : data[k]) {
            if (stage_of(at) < branch) continue;
            auto it = base.find(at);
            if (it == base.end() || it->second != value) line(at, value);
        }
        for (const auto& [at, value] : base)
            if (stage_of(at) >= branch && data[k].find(at) == data[k].end()) line(at, 0.0);
    }
    return KSERR_NONE;
}

// The chance-constrained sets: per set its sense (L or G), name (CCP and its
// number), probability and weight, then its rows.
std::string chance_text(const ModelStore& core, const StochasticLayout& layout) {
    if (layout.chances.empty()) return "";
    std::string t = "CHANCE\n";
    for (size_t c = 0; c < layout.chances.size(); ++c) {
        const auto& set = layout.chances[c];
        t += " " + std::string(1, static_cast<char>(set.sense)) + "  " + field("CCP" + std::to_string(c + 1), 10) +
             field(exact_real_text(set.probability), 15) + exact_real_text(set.weight) + "\n";
        for (int i : set.rows) t += "    " + name_or_default(core.row_names, i, 'R') + "\n";
    }
    return t;
}

int write_file_set(pKSmodel model, const char* core_file, const char* time_file, const char* stoc_file,
                   int format, bool mpi) {
    if (find_model(model) == nullptr) return KSERR_INVALID_HANDLE;
    if (core_file == nullptr || time_file == nullptr || stoc_file == nullptr) return KSERR_INVALID_ARGUMENT;
    StochasticLayout layout;
    if (int rc = stochastic_layout(model, layout)) return rc;
    Derived core;
    if (int rc = derive_model(model, 0, 0, false, core.handle)) return rc;
    const int rc = mpi ? KSwriteMPIFile(core.handle, core_file) : KSwriteMPSFile(core.handle, core_file, format);
    if (rc != KSERR_NONE) return rc;
    std::string stoc;
    if (int code = stoc_text(model, core.store(), layout, stoc)) return code;
    stoc += chance_text(core.store(), layout);
    stoc += "ENDATA\n";
    const std::string time = time_text(core.store(), layout);
    if (!write_whole_file(time_file, time.data(), time.size()) || !write_whole_file(stoc_file, stoc.data(), stoc.size()))
        return KSERR_CANNOT_OPEN_FILE;
    return KSERR_NONE;
}

}  // namespace
}  // namespace korva

using namespace korva;

extern "C" pKSmodel KSgetScenarioModel(pKSmodel model, int scenario, int* error) {
    pKSmodel out = nullptr;
    const int rc = guarded([&] { return derive_model(model, 0, scenario, true, out); }, KSERR_OUT_OF_MEMORY);
    if (error != nullptr) *error = rc;
    return rc == KSERR_NONE ? out : nullptr;
}

// kind 1: a copy per node of the scenario tree; kind 2: a copy per scenario
// with nonanticipativity rows.
extern "C" pKSmodel KSgetDeteqModel(pKSmodel model, int kind, int* error) {
    pKSmodel out = nullptr;
    const int rc = kind != 1 && kind != 2
                       ? KSERR_INVALID_ARGUMENT
                       : guarded([&] { return derive_model(model, kind, 0, true, out); }, KSERR_OUT_OF_MEMORY);
    if (error != nullptr) *error = rc;
    return rc == KSERR_NONE ? out : nullptr;
}

extern "C" int KSwriteSMPSFile(pKSmodel model, const char* core_file, const char* time_file, const char* stoc_file,
                               int format) {
    if (format != 0 && format != 1) return KSERR_INVALID_ARGUMENT;
    return guarded([&] { return write_file_set(model, core_file, time_file, stoc_file, format, false); },
                   KSERR_CANNOT_OPEN_FILE);
}

extern "C" int KSwriteSMPIFile(pKSmodel model, const char* core_file, const char* time_file, const char* stoc_file) {
    return guarded([&] { return write_file_set(model, core_file, time_file, stoc_file, 0, true); },
                   KSERR_CANNOT_OPEN_FILE);
}
