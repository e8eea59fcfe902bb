// The dual of a loaded linear program (KSgetDualModel).
//
// A maximising primal  max c'x + c0, rows a_i x (<=, =, >=) b_i, bounds on x
// gives  min b'y + c0  with one dual variable per row (y_i >= 0 for <=,
// y_i <= 0 for >=, free for =) and one dual row per column:
// A_j'y >= c_j for x_j >= 0, <= c_j for x_j <= 0, = c_j for a free x_j.
// A minimising primal gives the mirror image (max, the signs of y turned,
// the dual rows reversed). Bounds other than a zero sign bound become rows of
// their own, so that every bound is carried into the dual. The dual's
// variables are named after the primal rows, its rows after the columns.
#include <string>
#include <vector>

#include "korva.h"
#include "korva_internal.h"
#include "korva_model_store.h"
#include "korva_nlp_support.h"

using namespace korva;

namespace {

// One primal row of the form used for the dual: entries, relation and rhs.
struct PrimalRow {
    std::string name;
    char relation;  // 'L', 'G', 'E'
    double rhs;
    std::vector<std::pair<int, double>> entries;  // (column, coefficient)
};

}  // namespace

extern "C" int KSgetDualModel(pKSmodel model, pKSmodel dual_model) {
    Model* primal = find_model(model);
    if (primal == nullptr) return KSERR_INVALID_HANDLE;
    ModelStore* p = &store_of(*primal);
    if (!p->loaded) return KSERR_NO_DATA;
    Model* d = find_model(dual_model);
    if (d == nullptr || dual_model == model) return KSERR_INVALID_HANDLE;
    const ModelStore& s = *p;
    // Only a purely linear, continuous program has this dual.
    const NonlinearCounts nl = nonlinear_counts(s);
    if (nl.constraint_nonzeros > 0 || nl.objective_nonzeros > 0 || nl.quadratic_terms > 0 || !s.cones.empty() ||
        s.integer_columns() > 0 ||
        !s.semicontinuous.empty() || !s.ordered_sets.empty() || !s.all_different.empty())
        return KSERR_NOT_AVAILABLE;
    const int m = s.rows(), n = s.columns();

    // The primal rows, ranged rows split in two; free rows carry no price.
    std::vector<PrimalRow> rows;
    std::vector<int> first_of(m, -1);
    for (int i = 0; i < m; ++i) {
        const std::string name = name_or_default(s.row_names, i, 'R');
        switch (s.row_types[i]) {
            case 'L': rows.push_back({name, 'L', s.row_upper[i], {}}); break;
            case 'G': rows.push_back({name, 'G', s.row_lower[i], {}}); break;
            case 'E': rows.push_back({name, 'E', s.row_upper[i], {}}); break;
            case 'R':
                rows.push_back({name + "_L", 'G', s.row_lower[i], {}});
                rows.push_back({name + "_U", 'L', s.row_upper[i], {}});
                break;
            default: continue;
        }
        first_of[i] = static_cast<int>(rows.size()) - (s.row_types[i] == 'R' ? 2 : 1);
    }
    for (int j = 0; j < n; ++j)
        for (int k = s.column_starts[j]; k < s.column_starts[j + 1]; ++k) {
            const int i = s.row_indices[k];
            if (first_of[i] < 0) continue;
            rows[first_of[i]].entries.push_back({j, s.coefficients[k]});
            if (s.row_types[i] == 'R') rows[first_of[i] + 1].entries.push_back({j, s.coefficients[k]});
        }
    // Bounds: a zero bound is the column's sign; any other finite bound a row.
    std::vector<int> sign(n, 0);  // 1: x >= 0, -1: x <= 0, 0: free
    for (int j = 0; j < n; ++j) {
        const double lo = s.column_lower[j], up = s.column_upper[j];
        const std::string name = name_or_default(s.column_names, j, 'C');
        if (lo == 0.0) sign[j] = 1;
        else if (up == 0.0 && lo < 0.0) sign[j] = -1;
        if (!is_infinite(lo) && !(sign[j] == 1 && lo == 0.0))
            rows.push_back({name + "_LB", 'G', lo, {{j, 1.0}}});
        if (!is_infinite(up) && !(sign[j] == -1 && up == 0.0))
            rows.push_back({name + "_UB", 'L', up, {{j, 1.0}}});
    }

    // The dual: sense mirrored; y's sign by the row's relation and the sense.
    const bool maximise = s.sense < 0;
    const int dual_sense = maximise ? 1 : -1;
    const int md = static_cast<int>(rows.size());
    std::vector<double> objective(md), lower(md), upper(md);
    std::vector<Triple> triples;
    std::vector<std::string> variable_names(md), row_names(n);
    for (int i = 0; i < md; ++i) {
        const PrimalRow& r = rows[i];
        objective[i] = r.rhs;
        variable_names[i] = r.name;
        // For a max primal: <= rows give y >= 0, >= rows y <= 0; for a min
        // primal the other way round.
        int ysign = r.relation == 'E' ? 0 : (r.relation == 'L' ? 1 : -1);
        if (!maximise) ysign = -ysign;
        lower[i] = ysign > 0 ? 0.0 : -kInfinity;
        upper[i] = ysign < 0 ? 0.0 : kInfinity;
        for (const auto& [j, a] : r.entries) triples.push_back({j, i, a});
    }
    std::vector<double> row_lower(n), row_upper(n);
    for (int j = 0; j < n; ++j) {
        row_names[j] = name_or_default(s.column_names, j, 'C');
        // max primal: x >= 0 gives A_j'y >= c_j; min primal: A_j'y <= c_j.
        int relation = maximise ? sign[j] : -sign[j];  // 1: >=, -1: <=, 0: =
        const double c = s.objective[j];
        row_lower[j] = relation >= 0 ? c : -kInfinity;
        row_upper[j] = relation <= 0 ? c : kInfinity;
    }
    ModelStore& out = store_of(*d);
    set_linear_program(out, dual_sense, s.objective_constant, std::move(objective), std::move(row_lower),
                       std::move(row_upper), triples, std::move(lower), std::move(upper),
                       std::vector<char>(md, 'C'));
    out.title = s.title;
    out.objective_name = s.objective_name;
    out.row_names = std::move(row_names);
    out.column_names = std::move(variable_names);
    return KSERR_NONE;
}
