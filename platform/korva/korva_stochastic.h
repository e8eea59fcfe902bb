// Inside the korva library: the stochastic data of a model (stages, random
// parameters and their distributions, correlations, chance-constrained sets,
// sample sizes) and what the stochastic solve left behind. Not part of the
// public interface (korva.h).
#pragma once

#include <vector>

#include "korva.h"

namespace korva {

struct ModelStore;

constexpr double kNotAvailable = 1e30;

struct StochasticData {
    StochasticData() = default;
    StochasticData(const StochasticData&) = delete;
    StochasticData& operator=(const StochasticData&) = delete;
    ~StochasticData();

    int stages = 0;                       // KSsetNumStages
    std::vector<int> column_stage;        // -1: taken from the rows
    std::vector<int> row_stage;           // -1: the largest stage of the row's columns and parameters
    std::vector<int> parameter_stage;     // per random parameter
    std::vector<double> parameter_value;  // its value when no distribution is given

    // A joint discrete distribution: n outcomes of the same k parameters.
    struct Discrete {
        int stage = 0;
        std::vector<double> probability;  // n
        std::vector<int> parameters;      // k
        std::vector<double> values;       // n x k, outcome after outcome
    };
    std::vector<Discrete> discrete;
    // An independent parametric distribution of one parameter (sampler order).
    struct Parametric {
        int parameter = 0, type = 0;
        double p[3] = {0, 0, 0};
    };
    std::vector<Parametric> parametric;
    int correlation_type = 0;  // 0 Pearson, 1 Kendall, 2 Spearman
    struct Correlation {
        int first = 0, second = 0;
        double value = 0;
    };
    std::vector<Correlation> correlations;
    struct Chance {
        int sense = 'L';
        std::vector<int> rows;
        double probability = 0, weight = 0;
    };
    std::vector<Chance> chances;
    std::vector<int> sample_sizes;  // per stage; empty: the model's parameter

    // The scenarios, made on first need; any change of the data drops them.
    bool built = false;
    int build_code = 0;
    std::vector<double> scenario_probability;
    std::vector<std::vector<double>> scenario_parameters;
    std::vector<std::vector<int>> scenario_path;  // outcome per stage

    // Results of the last KSsolveSP.
    bool solved = false;
    int status = KS_STATUS_UNKNOWN;
    double objective = kNotAvailable, infeasibility = kNotAvailable;
    double wait_and_see = kNotAvailable, mean_outcome = kNotAvailable;
    int bad_scenario = -1;
    std::vector<std::vector<double>> primal, duals, reduced_costs;
    std::vector<double> scenario_objective;
    std::vector<std::vector<double>> chance_held;       // per scenario and set: 1 held, 0 not
    std::vector<std::vector<double>> chance_violation;  // per scenario and set: largest row violation
    pKSmodel deteq = nullptr;                           // the deterministic equivalent solved
    int deteq_integers = 0;

    void drop_results();
};

// The stochastic data of a model, made on first use.
StochasticData& stochastic_of(ModelStore& s);

// KSgetInfo items of the stochastic solve (the size of the deterministic
// equivalent, the scenario that made it infeasible). False when the item is
// not one of them.
bool stochastic_info_item(ModelStore& s, int item, void* result, int& code);

// Random parameters in instruction code: each PUSHRNDV k becomes PUSHNUM of
// constant `constants` + k (a placeholder value), so that the rows compile;
// the stochastic solve sets those constants per scenario. Returns the number
// of random parameters met (0: the code is left as it is).
// A model derived from the stochastic model `handle`, made a new linear model
// of the same environment: kind 0 its scenario `scenario` (0-based) alone,
// kind 1 the deterministic equivalent with one copy per node of the scenario
// tree, kind 2 the equivalent with one copy per scenario, the copies of a
// node tied by nonanticipativity rows (NAC and a number). With `suffixed`
// every copy is named after the core's column or row with "_SC" and the
// number of the first scenario through it, all numbers zero-padded to one
// width of at least two digits; without, it keeps the core's name.
int derive_model(pKSmodel handle, int kind, int scenario, bool suffixed, pKSmodel& out);

// The stages of a stochastic model as the library settled them and its
// scenarios (made on first need).
struct StochasticLayout {
    int stages = 0;
    std::vector<int> column_stage, row_stage;
    std::vector<double> probability;
    std::vector<std::vector<int>> path;  // outcome per stage
    std::vector<StochasticData::Chance> chances;
};
int stochastic_layout(pKSmodel handle, StochasticLayout& out);

// The positions of the random-parameter opcodes (PUSHRNDV k, k >= 0) in the
// rows' words, found by walking the words as the compiler reads them.
std::vector<int> random_parameter_words(const int* code, const std::vector<int>& starts,
                                        const std::vector<int>& lengths);
// Turns those into constants number constants + k; returns the number of
// random parameters (the largest k + 1).
int substitute_random_parameters(std::vector<int>& code, int constants, const std::vector<int>& words);

}  // namespace korva
