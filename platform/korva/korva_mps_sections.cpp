// MPS sections beyond the linear program: quadratic terms and cones
// (see korva_mps_sections.h).
//
// Conventions of the quadratic sections, as the common MPS dialects have them:
// - QUADOBJ and QSECTION: one triangle of the symmetric matrix Q of
//   1/2 x'Qx (an entry i j q with i != j stands for q x_i x_j, a diagonal
//   entry for q/2 x_i^2); QSECTION names its row (the objective or a
//   constraint).
// - QMATRIX: the whole Q of 1/2 x'Qx for the objective (both i j and j i).
// - QCMATRIX: the whole Q of x'Qx for the row it names (no factor 1/2).
// - CSECTION name parameter QUAD|RQUAD, then one member column per line:
//   QUAD x1 >= norm(x2 .. xk), RQUAD 2 x1 x2 >= x3^2 + .. + xk^2.
#include "korva_mps_sections.h"

#include <cctype>
#include <cmath>
#include <map>
#include <tuple>
#include <unordered_map>

namespace korva {
namespace {

std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

constexpr size_t kMostConeNameLength = 255;

}  // namespace

bool is_mps_extra_section(const std::string& keyword) {
    return keyword == "QUADOBJ" || keyword == "QSECTION" || keyword == "QMATRIX" || keyword == "QCMATRIX" ||
           keyword == "CSECTION";
}

bool load_mps_sections(const std::vector<MpsSection>& sections, const std::vector<std::string>& row_names,
                       const std::vector<std::string>& column_names, const std::string& objective_name,
                       ModelStore& s, MpsLine& fault) {
    std::unordered_map<std::string, int> rows, columns;
    for (size_t i = 0; i < row_names.size(); ++i) rows.emplace(row_names[i], static_cast<int>(i));
    for (size_t j = 0; j < column_names.size(); ++j) columns.emplace(column_names[j], static_cast<int>(j));
    auto column_of = [&](const std::string& name, int& j) {
        const auto at = columns.find(name);
        if (at == columns.end()) return false;
        j = at->second;
        return true;
    };
    // Coefficient of each monomial x_i x_j (i <= j) by row.
    std::map<std::tuple<int, int, int>, double> monomials;
    std::vector<ModelStore::Cone> cones;
    for (const MpsSection& section : sections) {
        const std::vector<std::string>& head = section.head;
        fault = section.header;
        if (section.keyword == "CSECTION") {
            // CSECTION [name [parameter]] type
            if (head.empty()) return false;
            const std::string type = upper(head.back());
            if (type != "QUAD" && type != "RQUAD") return false;
            ModelStore::Cone cone{type == "QUAD" ? 'Q' : 'R', head.size() > 1 ? head[0] : "", {}};
            if (cone.name.size() > kMostConeNameLength) cone.name.resize(kMostConeNameLength);
            for (const MpsSection::Record& record : section.records) {
                int j = 0;
                if (record.fields.empty() || !column_of(record.fields[0], j)) {
                    fault = record.line;
                    return false;
                }
                cone.columns.push_back(j);
            }
            if (cone.columns.size() < (cone.type == 'Q' ? 1u : 2u)) return false;
            cones.push_back(std::move(cone));
            continue;
        }
        int row = -1;
        if (section.keyword == "QSECTION" || section.keyword == "QCMATRIX") {
            if (head.empty()) return false;
            if (head[0] != objective_name) {
                const auto at = rows.find(head[0]);
                if (at == rows.end()) return false;
                row = at->second;
            }
        }
        for (const MpsSection::Record& record : section.records) {
            fault = record.line;
            const std::vector<std::string>& w = record.fields;
            int i = 0, j = 0;
            double q = 0.0;
            if (w.size() < 3 || !column_of(w[0], i) || !column_of(w[1], j) || !read_real_text(w[2], q) ||
                !std::isfinite(q))
                return false;
            if (i > j) std::swap(i, j);
            const bool whole_matrix = section.keyword == "QMATRIX" || section.keyword == "QCMATRIX";
            const bool halved = section.keyword != "QCMATRIX";  // 1/2 x'Qx
            double c = q;
            if (i == j || whole_matrix) c = halved ? q / 2 : q;
            monomials[{row, i, j}] += c;
        }
    }
    s.quadratic_terms.clear();
    for (const auto& [key, c] : monomials) {
        const auto [row, i, j] = key;
        if (c != 0.0) s.quadratic_terms.push_back({row, i, j, i == j ? 2 * c : c});
    }
    s.cones = std::move(cones);
    return true;
}

std::string mps_sections_text(const ModelStore& s, const std::vector<ModelStore::QuadraticTerm>& terms,
                              const std::vector<std::string>& row_names,
                              const std::vector<std::string>& column_names) {
    std::string out;
    auto entry = [&](int i, int j, double q) {
        out += "    " + column_names[i] + "  " + column_names[j] + "  " + exact_real_text(q) + "\n";
    };
    // The objective's triangle as QUADOBJ: the stored entries are its entries.
    bool objective_started = false;
    for (const auto& t : terms) {
        if (t.row != -1) continue;
        if (!objective_started) out += "QUADOBJ\n";
        objective_started = true;
        entry(t.first, t.second, t.value);
    }
    // Each row's whole matrix of x'Qx as QCMATRIX: half the stored entry, both ways.
    int open_row = -2;
    for (const auto& t : terms) {
        if (t.row < 0) continue;
        if (t.row != open_row) out += "QCMATRIX   " + row_names[t.row] + "\n";
        open_row = t.row;
        entry(t.first, t.second, t.value / 2);
        if (t.first != t.second) entry(t.second, t.first, t.value / 2);
    }
    for (size_t k = 0; k < s.cones.size(); ++k) {
        const ModelStore::Cone& cone = s.cones[k];
        const std::string name = cone.name.empty() ? "K" + std::to_string(k + 1) : cone.name;
        out += "CSECTION   " + name + "  0  " + (cone.type == 'Q' ? "QUAD" : "RQUAD") + "\n";
        for (int j : cone.columns) out += "    " + column_names[j] + "\n";
    }
    return out;
}

}  // namespace korva
