// MPS sections beyond the linear program: the objective sense, quadratic
// terms and cones (see korva_mps_sections.h).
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
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <tuple>
#include <unordered_map>
#include <zlib.h>

namespace korva {
namespace {

std::vector<std::string> words_of(const std::string& line) {
    std::istringstream in(line);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

std::string upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

bool is_extra_section(const std::string& keyword) {
    return keyword == "QUADOBJ" || keyword == "QSECTION" || keyword == "QMATRIX" || keyword == "QCMATRIX" ||
           keyword == "CSECTION";
}

bool is_max(const std::string& word) { return word == "MAX" || word == "MAXIMIZE"; }

bool parse_real(const std::string& text, double& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtod(text.c_str(), &end);
    return end != text.c_str() && *end == 0 && errno == 0 && std::isfinite(value);
}

constexpr size_t kMostConeNameLength = 255;

// The file's bytes, decompressed when it is a gzip file.
bool read_whole_file(const char* file_name, std::string& text) {
    std::FILE* f = std::fopen(file_name, "rb");
    if (f == nullptr) return false;
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, got);
    std::fclose(f);
    if (text.size() < 2 || static_cast<unsigned char>(text[0]) != 0x1f || static_cast<unsigned char>(text[1]) != 0x8b)
        return true;
    text.clear();
    gzFile in = gzopen(file_name, "rb");
    if (in == nullptr) return false;
    int read;
    while ((read = gzread(in, buffer, sizeof buffer)) > 0) text.append(buffer, static_cast<size_t>(read));
    const bool ok = read == 0;
    gzclose(in);
    return ok;
}

}  // namespace

bool split_mps_file(const char* file_name, MpsSplit& split) {
    std::string text;
    if (!read_whole_file(file_name, text)) return false;
    // Only section lines and the lines of the sections taken out are looked
    // at word by word; the rest of the file is passed over as it stands.
    bool header_done = false, in_objsense = false;
    MpsSection* current = nullptr;
    std::vector<std::pair<size_t, size_t>> taken;  // [begin, end) of each line taken out
    int number = 0;
    size_t pos = 0;
    // Lines end with LF, CRLF or CR.
    while (pos < text.size()) {
        size_t end = pos;
        while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
        const size_t begin = pos;
        pos = end + 1;
        if (end < text.size() && text[end] == '\r' && pos < text.size() && text[pos] == '\n') ++pos;
        ++number;
        const char first = begin < end ? text[begin] : '\0';
        const bool section = first != '\0' && first != ' ' && first != '\t' && first != '*';
        if (!section && !in_objsense && current == nullptr) continue;  // an ordinary data line
        const std::string line = text.substr(begin, end - begin);
        const std::vector<std::string> words = words_of(line);
        if (section) {
            const std::string keyword = words.empty() ? "" : upper(words[0]);
            in_objsense = false;
            current = nullptr;
            if (keyword == "ROWS") header_done = true;
            if (!header_done && keyword == "NAME" && words.size() > 1) split.named = true;
            if (!header_done && keyword == "OBJSENSE") {
                in_objsense = true;
                if (words.size() > 1 && is_max(upper(words[1]))) split.maximise = true;  // free format: OBJSENSE MAX
                taken.emplace_back(begin, end);
            } else if (is_extra_section(keyword)) {
                split.sections.push_back({keyword, {number, line}, {}});
                current = &split.sections.back();
                taken.emplace_back(begin, end);
            }
        } else if (in_objsense) {
            if (!words.empty() && is_max(upper(words[0]))) split.maximise = true;
            taken.emplace_back(begin, end);
        } else {
            if (!words.empty() && first != '*') current->lines.push_back({number, line});
            taken.emplace_back(begin, end);
        }
    }
    // The copy the reader reads: each line taken out becomes a comment line,
    // so that the line numbers of the reader's messages stay those of the file.
    split.taken = !taken.empty();
    size_t from = 0;
    for (const auto& [begin, end] : taken) {
        split.rest.append(text, from, begin - from).push_back('*');
        from = end;
    }
    if (split.taken) split.rest.append(text, from, std::string::npos);
    return true;
}

bool load_mps_sections(const MpsSplit& split, const std::vector<std::string>& row_names,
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
    for (const MpsSection& section : split.sections) {
        const std::vector<std::string> head = words_of(section.header.text);
        fault = section.header;
        if (section.keyword == "CSECTION") {
            // CSECTION [name [parameter]] type
            if (head.size() < 2) return false;
            const std::string type = upper(head.back());
            if (type != "QUAD" && type != "RQUAD") return false;
            ModelStore::Cone cone{type == "QUAD" ? 'Q' : 'R', head.size() > 2 ? head[1] : "", {}};
            if (cone.name.size() > kMostConeNameLength) cone.name.resize(kMostConeNameLength);
            for (const MpsLine& line : section.lines) {
                int j = 0;
                if (!column_of(words_of(line.text)[0], j)) {
                    fault = line;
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
            if (head.size() < 2) return false;
            if (head[1] != objective_name) {
                const auto at = rows.find(head[1]);
                if (at == rows.end()) return false;
                row = at->second;
            }
        }
        for (const MpsLine& line : section.lines) {
            fault = line;
            const std::vector<std::string> w = words_of(line.text);
            int i = 0, j = 0;
            double q = 0.0;
            if (w.size() < 3 || !column_of(w[0], i) || !column_of(w[1], j) || !parse_real(w[2], q)) return false;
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
