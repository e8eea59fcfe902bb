// What a caller can read back of a stochastic model: its correlations and
// chance-constrained sets as loaded, and one scenario's solution of the last
// KSsolveSP written to a text file.
#include <cstdio>
#include <iomanip>
#include <sstream>
#include <string>

#include "korva_internal.h"
#include "korva_model_store.h"
#include "korva_stochastic.h"
#include "platform/files/replacing_files.h"

namespace korva {
namespace {

// The stochastic data of a loaded instruction model, or null with rc set.
StochasticData* data_of(pKSmodel handle, int& rc, ModelStore** store = nullptr) {
    Model* m = find_model(handle);
    if (m == nullptr) {
        rc = KSERR_INVALID_HANDLE;
        return nullptr;
    }
    ModelStore& s = store_of(*m);
    if (!s.loaded || s.instructions == nullptr) {
        rc = KSERR_NO_DATA;
        return nullptr;
    }
    if (store != nullptr) *store = &s;
    rc = KSERR_NONE;
    return &stochastic_of(s);
}

}  // namespace
}  // namespace korva

using namespace korva;

// which 0: the entries as loaded; correlation_type -1: in the loaded kind
// (else it must be that kind). The count form passes null arrays.
extern "C" int KSgetCorrelationMatrix(pKSmodel model, int which, int correlation_type, int* nonzeros, int* first,
                                      int* second, double* values) {
    int rc = 0;
    StochasticData* d = data_of(model, rc);
    if (d == nullptr) return rc;
    if (nonzeros == nullptr || which != 0) return KSERR_INVALID_ARGUMENT;
    if (correlation_type != -1 && correlation_type != d->correlation_type) return KSERR_INVALID_ARGUMENT;
    if (d->correlations.empty()) return KSERR_NO_DATA;
    *nonzeros = static_cast<int>(d->correlations.size());
    for (size_t e = 0; e < d->correlations.size(); ++e) {
        if (first != nullptr) first[e] = d->correlations[e].first;
        if (second != nullptr) second[e] = d->correlations[e].second;
        if (values != nullptr) values[e] = d->correlations[e].value;
    }
    return KSERR_NONE;
}

// Set `set` (from 0): its sense ('L' or 'G'), row count, rows (from 0),
// probability and weight; any address may be null.
extern "C" int KSgetChanceConstraint(pKSmodel model, int set, int* sense, int* count, int* rows, double* probability,
                                     double* weight) {
    int rc = 0;
    StochasticData* d = data_of(model, rc);
    if (d == nullptr) return rc;
    if (set < 0 || set >= static_cast<int>(d->chances.size())) return KSERR_INDEX_OUT_OF_RANGE;
    const StochasticData::Chance& c = d->chances[static_cast<size_t>(set)];
    if (sense != nullptr) *sense = c.sense;
    if (count != nullptr) *count = static_cast<int>(c.rows.size());
    if (rows != nullptr)
        for (size_t k = 0; k < c.rows.size(); ++k) rows[k] = c.rows[k];
    if (probability != nullptr) *probability = c.probability;
    if (weight != nullptr) *weight = c.weight;
    return KSERR_NONE;
}

// The scenario's probability, objective, parameter outcomes, column values
// with reduced costs and row duals, one item a line.
extern "C" int KSwriteScenarioSolutionFile(pKSmodel model, int scenario, const char* file_name) {
    int rc = 0;
    ModelStore* s = nullptr;
    StochasticData* d = data_of(model, rc, &s);
    if (d == nullptr) return rc;
    if (file_name == nullptr) return KSERR_INVALID_ARGUMENT;
    if (!d->solved || d->primal.empty()) return KSERR_NO_DATA;
    if (scenario < 0 || scenario >= static_cast<int>(d->primal.size()) ||
        scenario >= static_cast<int>(d->scenario_probability.size()))
        return KSERR_INDEX_OUT_OF_RANGE;
    const size_t k = static_cast<size_t>(scenario);
    std::ostringstream out;
    out << std::setprecision(16);
    out << "SCENARIO " << scenario + 1 << " OF " << d->primal.size() << '\n';
    out << "PROBABILITY " << d->scenario_probability[k] << '\n';
    out << "OBJECTIVE " << d->scenario_objective[k] << '\n';
    out << "RANDOM PARAMETERS\n";
    const std::vector<double>& p = d->scenario_parameters[k];
    for (size_t i = 0; i < p.size(); ++i) out << std::setw(8) << i + 1 << ' ' << p[i] << '\n';
    out << "COLUMNS: NAME VALUE REDUCED-COST\n";
    const std::vector<double>& x = d->primal[k];
    for (size_t j = 0; j < x.size(); ++j) {
        const double dj = k < d->reduced_costs.size() && j < d->reduced_costs[k].size() ? d->reduced_costs[k][j] : 0.0;
        out << name_or_default(s->column_names, static_cast<int>(j), 'C') << ' ' << x[j] << ' ' << dj << '\n';
    }
    out << "ROWS: NAME DUAL\n";
    if (k < d->duals.size())
        for (size_t i = 0; i < d->duals[k].size(); ++i)
            out << name_or_default(s->row_names, static_cast<int>(i), 'R') << ' ' << d->duals[k][i] << '\n';
    const std::string text = out.str();
    return write_whole_file(file_name, text.data(), text.size()) ? KSERR_NONE : KSERR_CANNOT_OPEN_FILE;
}
