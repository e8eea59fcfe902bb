// The MPS reader (see korva_mps_reader.h).
//
// Conventions kept from the files other tools write:
// - The first N row is the objective (OBJNAME may name another); further N
//   rows are free rows and are left out with their entries.
// - A right-hand side on the objective row is minus the objective's constant.
// - RANGES: on an L row [rhs - |r|, rhs], on a G row [rhs, rhs + |r|], on an
//   E row [rhs, rhs + r] for r > 0 and [rhs + r, rhs] for r < 0.
// - Only the first RHS, RANGES and BOUNDS set is read; records of other sets
//   are passed over.
// - An integer column (between the INTORG and INTEND markers) that no
//   BOUNDS record names is binary; one that is named has the bounds given.
// - UP (and UI) with a negative value on a column whose lower bound is 0
//   makes the lower bound minus infinity.
// - Bound types UP LO FX FR MI PL BV LI UI and SC (semicontinuous, the value
//   is its upper bound).
#include "korva_mps_reader.h"

#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string_view>
#include <unordered_map>
#include <zlib.h>

namespace korva {

ModelFileLines::ModelFileLines(const char* file_name) : in_(gzopen(file_name, "rb")) {
    if (in_ != nullptr) gzbuffer(static_cast<gzFile>(in_), 65536);
}

ModelFileLines::~ModelFileLines() {
    if (in_ != nullptr) gzclose(static_cast<gzFile>(in_));
}

// More bytes at the end of the buffer; false when none came.
bool ModelFileLines::fill() {
    if (ended_ || in_ == nullptr) return false;
    char piece[65536];
    const int got = gzread(static_cast<gzFile>(in_), piece, sizeof piece);
    if (got <= 0) {
        ended_ = true;
        read_failed_ = got < 0;
        return false;
    }
    buffer_.erase(0, at_);
    at_ = 0;
    buffer_.append(piece, static_cast<size_t>(got));
    return true;
}

bool ModelFileLines::next(std::string& line) {
    if (read_failed_ || too_long_ || nul_line_ > 0) return false;
    size_t end = at_;
    for (;;) {
        while (end < buffer_.size() && buffer_[end] != '\n' && buffer_[end] != '\r') ++end;
        if (end - at_ > kMaxLine) {
            too_long_ = true;
            return false;
        }
        if (end < buffer_.size()) break;
        const size_t scanned = end - at_;
        if (!fill()) {
            if (read_failed_) return false;
            // One zero byte that ends the file ends the text.
            if (at_ < buffer_.size() && buffer_.back() == '\0') buffer_.pop_back();
            if (at_ == buffer_.size()) return false;
            unended_ = true;
            end = buffer_.size();
            break;
        }
        end = at_ + scanned;
    }
    // A zero byte cannot stand in a line: the line would be read cut at it.
    if (std::memchr(buffer_.data() + at_, '\0', end - at_) != nullptr) {
        nul_line_ = lines_ + 1;
        return false;
    }
    ++lines_;
    line.assign(buffer_, at_, end - at_);
    // The UTF-8 byte-order mark some editors write is no part of the first line.
    if (!started_ && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);
    started_ = true;
    at_ = end;
    if (at_ < buffer_.size()) {
        const bool cr = buffer_[at_++] == '\r';
        // A CR may be the first half of a CRLF whose LF is in the next piece.
        if (cr && at_ == buffer_.size()) fill();
        if (cr && at_ < buffer_.size() && buffer_[at_] == '\n') ++at_;
    }
    return true;
}

namespace {

constexpr int kObjectiveRow = -1;
constexpr int kFreeRow = -2;

std::string upper(std::string_view text) {
    std::string out(text);
    for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return out;
}

bool blank(char c) { return c == ' ' || c == '\t'; }

std::string trimmed(std::string_view text) {
    size_t b = 0, e = text.size();
    while (b < e && blank(text[b])) ++b;
    while (e > b && blank(text[e - 1])) --e;
    return std::string(text.substr(b, e - b));
}

// The words of a record; with comments, a word that starts with "$" ends it.
std::vector<std::string> words_of(std::string_view line, bool comments) {
    std::vector<std::string> words;
    size_t at = 0;
    while (at < line.size()) {
        while (at < line.size() && blank(line[at])) ++at;
        if (at >= line.size()) break;
        if (comments && line[at] == '$') break;
        const size_t from = at;
        while (at < line.size() && !blank(line[at])) ++at;
        words.emplace_back(line.substr(from, at - from));
    }
    return words;
}

// The six fields of the fixed layout (columns 2-3, 5-12, 15-22, 25-36,
// 40-47, 50-61), trimmed; empty fields are blank.
using Fields = std::array<std::string, 6>;
constexpr size_t kFieldStart[6] = {1, 4, 14, 24, 39, 49};
constexpr size_t kFieldLength[6] = {2, 8, 8, 12, 8, 12};

// Cuts a record by its columns. False when it does not fit them: a TAB, or
// anything outside the fields before the comment that ends the record.
bool fixed_fields(std::string_view line, Fields& f) {
    if (line.find('\t') != std::string_view::npos) return false;
    size_t cut = line.size();
    for (int k = 0; k < 6 && kFieldStart[k] < cut; ++k) {
        const size_t first = line.find_first_not_of(' ', kFieldStart[k]);
        if (first != std::string_view::npos && first < kFieldStart[k] + kFieldLength[k] && line[first] == '$') {
            cut = first;
            break;
        }
    }
    for (size_t i = 0; i < cut; ++i) {
        if (line[i] == ' ') continue;
        bool inside = false;
        for (int k = 0; k < 6; ++k) inside = inside || (i >= kFieldStart[k] && i < kFieldStart[k] + kFieldLength[k]);
        if (!inside) return false;
    }
    for (int k = 0; k < 6; ++k)
        f[k] = kFieldStart[k] < cut ? trimmed(line.substr(kFieldStart[k], std::min(kFieldLength[k], cut - kFieldStart[k])))
                                    : std::string();
    return true;
}

bool needs_value(const std::string& type) {
    return type == "UP" || type == "LO" || type == "FX" || type == "LI" || type == "UI";
}
bool takes_no_value(const std::string& type) { return type == "FR" || type == "MI" || type == "PL" || type == "BV"; }

bool is_number(const std::string& text) {
    double v;
    return read_real_text(text, v);
}

enum class Section { None, ObjSense, ObjName, Rows, Columns, Rhs, Ranges, Bounds, Extra, End };

class MpsReader {
public:
    MpsReader(bool fixed, MpsLine& fault) : fixed_(fixed), fault_(fault) {}

    // Reads record by record and stops at the first bad one.
    bool read(ModelFileLines& lines) {
        int number = 0;
        std::string text;
        while (section_ != Section::End && lines.next(text)) {
            line_ = {++number, std::move(text)};
            while (!line_.text.empty() && blank(line_.text.back())) line_.text.pop_back();
            if (line_.text.empty() || line_.text[0] == '*') continue;
            const bool ok = blank(line_.text[0]) ? record() : section_line();
            if (!ok) return false;
        }
        if (lines.too_long()) {
            fault_ = {number + 1, "The line is too long."};
            return false;
        }
        if (lines.nul_line() > 0) {
            fault_ = {lines.nul_line(), "The line holds a zero byte (NUL)."};
            return false;
        }
        if (section_ != Section::End) return fail_file("The MPS file ends before ENDATA.");
        if (!have_objective_ && !wanted_objective_.empty()) return fail_file("OBJNAME names no N row.");
        // A semicontinuous column is 0 or within 0 <= lower <= upper.
        for (const auto& [j, line] : semi_lines_) {
            if (lower_[j] < 0.0 || upper_[j] < lower_[j]) {
                fault_ = line;
                return false;
            }
        }
        return true;
    }

    void store(ModelStore& s) {
        const int n = static_cast<int>(column_names_.size()), m = static_cast<int>(row_names_.size());
        std::vector<double> row_lower(m), row_upper(m);
        for (int i = 0; i < m; ++i) {
            const double b = rhs_[i], r = range_[i];
            double lo = b, up = b;
            switch (row_types_[i]) {
                case 'L': lo = has_range_[i] ? b - std::fabs(r) : -kInfinity; break;
                case 'G': up = has_range_[i] ? b + std::fabs(r) : kInfinity; break;
                default:
                    if (has_range_[i] && r > 0) up = b + r;
                    if (has_range_[i] && r < 0) lo = b + r;
            }
            row_lower[i] = lo;
            row_upper[i] = up;
        }
        std::vector<char> types(n, 'C');
        std::vector<ModelStore::SemiContinuous> semicontinuous;
        for (int j = 0; j < n; ++j) {
            if (marker_integer_[j] && !bounded_[j]) upper_[j] = 1.0;
            if (integer_[j]) types[j] = column_type(integer_[j], lower_[j], upper_[j]);
            if (semi_[j]) semicontinuous.push_back({j, lower_[j], upper_[j]});
        }
        set_linear_program(s, sense_, -objective_rhs_, objective_, std::move(row_lower), std::move(row_upper), triples_,
                           lower_, upper_, std::move(types));
        s.semicontinuous = std::move(semicontinuous);
        s.row_names = row_names_;
        s.column_names = column_names_;
        s.title = title_;
        s.objective_name = objective_name_;
    }

    const std::vector<MpsSection>& sections() const { return sections_; }
    const std::vector<std::string>& row_names() const { return row_names_; }
    const std::vector<std::string>& column_names() const { return column_names_; }
    const std::string& objective_name() const { return objective_name_; }

private:
    bool fail() {
        fault_ = line_;
        return false;
    }
    bool fail_file(const char* text) {
        fault_ = {0, text};
        return false;
    }

    bool section_line() {
        const std::vector<std::string> words = words_of(line_.text, false);
        const std::string keyword = upper(words[0]);
        // The rest of the line after the keyword: the name on a NAME line
        // (which may hold blanks in fixed format).
        const std::string rest = trimmed(std::string_view(line_.text).substr(words[0].size()));
        previous_name_.clear();
        if (keyword == "NAME") {
            title_ = fixed_ ? rest : (words.size() > 1 ? words[1] : "");
            // The FREE marker after a name (as this library and the COIN-OR
            // writers put it) is no part of the title: it says that the
            // records are free format, and so they are read.
            if (fixed_ && words.size() > 2 && words.back() == "FREE") {
                title_ = trimmed(std::string_view(rest).substr(0, rest.size() - 4));
                fixed_ = false;
            }
            section_ = Section::None;
        } else if (keyword == "OBJSENSE" || keyword == "OBJSENS") {
            section_ = Section::ObjSense;
            if (words.size() > 1) return objective_sense(words[1]);
        } else if (keyword == "OBJNAME") {
            section_ = Section::ObjName;
            if (words.size() > 1) wanted_objective_ = fixed_ ? rest : words[1];
        } else if (keyword == "ROWS") {
            section_ = Section::Rows;
        } else if (keyword == "COLUMNS") {
            section_ = Section::Columns;
        } else if (keyword == "RHS") {
            section_ = Section::Rhs;
        } else if (keyword == "RANGES") {
            section_ = Section::Ranges;
        } else if (keyword == "BOUNDS") {
            section_ = Section::Bounds;
        } else if (keyword == "ENDATA") {
            section_ = Section::End;
        } else if (is_mps_extra_section(keyword)) {
            section_ = Section::Extra;
            MpsSection section{keyword, line_, {}, {}};
            if ((keyword == "QSECTION" || keyword == "QCMATRIX") && fixed_) {
                if (!rest.empty()) section.head.push_back(rest);
            } else {
                section.head.assign(words.begin() + 1, words.end());
            }
            sections_.push_back(std::move(section));
        } else {
            return fail();  // a section this reader does not know
        }
        return true;
    }

    bool objective_sense(const std::string& word) {
        const std::string w = upper(word);
        if (w == "MAX" || w == "MAXIMIZE" || w == "MAXIMISE") {
            sense_ = -1;
        } else if (w == "MIN" || w == "MINIMIZE" || w == "MINIMISE") {
            sense_ = 1;
        } else {
            return fail();
        }
        return true;
    }

    // The fields of a data record: by columns when the file is fixed format
    // and the record fits them with the fields `complete` asks for, else by
    // its words, arranged by `arrange` (false: the record cannot be read).
    template <class Complete, class Arrange>
    bool fields_of(Fields& f, Complete complete, Arrange arrange) {
        if (fixed_ && fixed_fields(line_.text, f) && complete(f)) return true;
        for (std::string& field : f) field.clear();
        return arrange(words_of(line_.text, fixed_), f);
    }

    bool record() {
        switch (section_) {
            case Section::ObjSense: {
                const std::vector<std::string> w = words_of(line_.text, fixed_);
                return w.empty() || objective_sense(w[0]);
            }
            case Section::ObjName: {
                const std::string name = fixed_ ? trimmed(line_.text) : words_of(line_.text, false)[0];
                if (!name.empty() && name[0] != '$') wanted_objective_ = name;
                return true;
            }
            case Section::Rows: return row_record();
            case Section::Columns: return column_record();
            case Section::Rhs:
            case Section::Ranges: return rhs_record();
            case Section::Bounds: return bound_record();
            case Section::Extra: return extra_record();
            default: return fail();  // data before any section
        }
    }

    bool row_record() {
        Fields f;
        const bool ok = fields_of(
            f, [](const Fields& g) { return !g[0].empty() && !g[1].empty() && g[2].empty() && g[3].empty(); },
            [](const std::vector<std::string>& w, Fields& g) {
                if (w.size() != 2) return w.empty();
                g[0] = w[0];
                g[1] = w[1];
                return true;
            });
        if (!ok) return fail();
        if (f[0].empty()) return true;  // a comment record
        const std::string type = upper(f[0]);
        const std::string& name = f[1];
        if (type.size() != 1 || std::string_view("NLGE").find(type[0]) == std::string_view::npos) return fail();
        if (rows_.count(name) != 0) return fail();  // a second row of that name
        if (type == "N") {
            const bool objective =
                !have_objective_ && (wanted_objective_.empty() || wanted_objective_ == name);
            if (objective) {
                have_objective_ = true;
                objective_name_ = name;
            }
            rows_.emplace(name, objective ? kObjectiveRow : kFreeRow);
            return true;
        }
        rows_.emplace(name, static_cast<int>(row_names_.size()));
        row_names_.push_back(name);
        row_types_.push_back(type[0]);
        rhs_.push_back(0.0);
        range_.push_back(0.0);
        has_range_.push_back(0);
        return true;
    }

    // COLUMNS, RHS and RANGES records: a name and one or two (row, value) pairs.
    bool pairs_of(Fields& f) {
        return fields_of(
            f,
            [](const Fields& g) {
                return g[0].empty() && !g[2].empty() && !g[3].empty() && g[4].empty() == g[5].empty();
            },
            [](const std::vector<std::string>& w, Fields& g) {
                if (w.empty()) return true;
                if (w.size() < 2 || w.size() > 5) return false;
                const size_t from = w.size() % 2 == 1 ? 1 : 0;  // an even count leaves the name out
                if (from == 1) g[1] = w[0];
                for (size_t k = from; k < w.size(); ++k) g[2 + k - from] = w[k];
                return true;
            });
    }

    // The name field of a record, or the name before it when blank.
    const std::string& name_of(const std::string& field) {
        if (!field.empty()) previous_name_ = field;
        return previous_name_;
    }

    bool value_of(const std::string& text, double& v) {
        return read_real_text(text, v) && (std::isfinite(v) || section_ == Section::Bounds);
    }

    // The (row, value) pairs of a COLUMNS, RHS or RANGES record, each given
    // to take(row, value); pairs on free rows are passed over. An unknown row,
    // a bad value or a pair that take refuses fails the record.
    template <class Take>
    bool each_entry(const Fields& f, Take take) {
        for (int p = 2; p <= 4; p += 2) {
            if (f[p].empty()) continue;
            const auto at = rows_.find(f[p]);
            double v = 0.0;
            if (at == rows_.end() || !value_of(f[p + 1], v)) return fail();
            if (at->second == kFreeRow) continue;
            if (!take(at->second, v)) return fail();
        }
        return true;
    }

    bool column_record() {
        const std::vector<std::string> w = words_of(line_.text, fixed_);
        if (w.size() >= 3 && w[1] == "'MARKER'") {
            if (w[2] == "'INTORG'") {
                in_integers_ = true;
            } else if (w[2] == "'INTEND'") {
                in_integers_ = false;
            } else {
                return fail();
            }
            return true;
        }
        Fields f;
        if (!pairs_of(f)) return fail();
        if (f[2].empty()) return true;  // a comment record
        const std::string& name = name_of(f[1]);
        if (name.empty()) return fail();
        if (column_names_.empty() || name != column_names_.back()) {
            if (columns_.count(name) != 0) return fail();  // a column's records must stand together
            columns_.emplace(name, static_cast<int>(column_names_.size()));
            column_names_.push_back(name);
            objective_.push_back(0.0);
            lower_.push_back(0.0);
            upper_.push_back(kInfinity);
            integer_.push_back(in_integers_ ? 1 : 0);
            marker_integer_.push_back(in_integers_ ? 1 : 0);
            bounded_.push_back(0);
            semi_.push_back(0);
            objective_set_ = false;
        }
        const int j = static_cast<int>(column_names_.size()) - 1;
        if (last_column_of_row_.size() < row_names_.size()) last_column_of_row_.resize(row_names_.size(), -1);
        return each_entry(f, [&](int i, double v) {
            if (i == kObjectiveRow) {
                if (objective_set_) return false;  // a second entry for the same row
                objective_set_ = true;
                objective_[j] = v;
                return true;
            }
            if (last_column_of_row_[i] == j) return false;
            last_column_of_row_[i] = j;
            triples_.push_back({i, j, v});
            return true;
        });
    }

    bool rhs_record() {
        Fields f;
        if (!pairs_of(f)) return fail();
        if (f[2].empty()) return true;
        const std::string& name = name_of(f[1]);
        std::string& set = section_ == Section::Rhs ? rhs_set_ : range_set_;
        bool& chosen = section_ == Section::Rhs ? rhs_chosen_ : range_chosen_;
        if (!chosen) {
            chosen = true;
            set = name;
        }
        if (name != set) return true;  // another set: passed over
        return each_entry(f, [&](int i, double v) {
            if (section_ == Section::Rhs) {
                if (i == kObjectiveRow) {
                    objective_rhs_ = v;
                } else {
                    rhs_[i] = v;
                }
            } else if (i != kObjectiveRow) {
                range_[i] = v;
                has_range_[i] = 1;
            }
            return true;
        });
    }

    bool bound_record() {
        Fields f;
        const bool ok = fields_of(
            f,
            [](const Fields& g) {
                const std::string type = upper(g[0]);
                return !type.empty() && !g[2].empty() && (!needs_value(type) || !g[3].empty()) && g[4].empty() &&
                       g[5].empty();
            },
            [this](const std::vector<std::string>& w, Fields& g) {
                if (w.empty()) return true;
                if (w.size() < 2 || w.size() > 4) return false;
                const std::string type = upper(w[0]);
                g[0] = w[0];
                size_t left = w.size() - 1;  // the words after the type
                bool named;                  // the bound set's name is given
                if (needs_value(type)) {
                    named = left == 3;
                    if (left < 2) return false;
                } else if (takes_no_value(type)) {
                    named = left >= 2;
                } else {  // SC: the value may be left out
                    named = left == 3 || (left == 2 && !(is_number(w[2]) && columns_.count(w[1]) != 0));
                }
                size_t k = 1;
                if (named) g[1] = w[k++];
                g[2] = w[k++];
                if (k < w.size()) g[3] = w[k];
                return true;
            });
        if (!ok) return fail();
        if (f[0].empty()) return true;
        const std::string type = upper(f[0]);
        const std::string& name = name_of(f[1]);
        if (!bound_chosen_) {
            bound_chosen_ = true;
            bound_set_ = name;
        }
        if (name != bound_set_) return true;
        const auto at = columns_.find(f[2]);
        if (at == columns_.end()) return fail();
        const int j = at->second;
        double v = 0.0;
        const bool has_value = !f[3].empty();
        if (has_value && !value_of(f[3], v)) return fail();
        if (needs_value(type) && !has_value) return fail();
        if (!bounded_[j]) {
            // The first bound of an integer column given between the markers
            // leaves it unbounded above unless the record says otherwise.
            bounded_[j] = 1;
            if (marker_integer_[j]) upper_[j] = kInfinity;
        }
        const double infinity = kInfinity;
        if (type == "UP" || type == "UI") {
            upper_[j] = v;
            if (v < 0.0 && lower_[j] == 0.0) lower_[j] = -infinity;
            if (type == "UI") integer_[j] = 1;
        } else if (type == "LO" || type == "LI") {
            lower_[j] = v;
            if (type == "LI") integer_[j] = 1;
        } else if (type == "FX") {
            lower_[j] = upper_[j] = v;
        } else if (type == "FR") {
            lower_[j] = -infinity;
            upper_[j] = infinity;
        } else if (type == "MI") {
            lower_[j] = -infinity;
        } else if (type == "PL") {
            upper_[j] = infinity;
        } else if (type == "BV") {
            integer_[j] = kBinary;
            lower_[j] = 0.0;
            upper_[j] = 1.0;
        } else if (type == "SC") {
            semi_[j] = 1;
            semi_lines_[j] = line_;
            upper_[j] = has_value ? v : infinity;
        } else {
            return fail();
        }
        return true;
    }

    bool extra_record() {
        MpsSection& section = sections_.back();
        Fields f;
        const bool cone = section.keyword == "CSECTION";
        const bool ok = fields_of(
            f,
            [cone](const Fields& g) {
                return g[0].empty() && !g[1].empty() && (cone || (!g[2].empty() && !g[3].empty())) &&
                       g[4].empty() && g[5].empty();
            },
            [](const std::vector<std::string>& w, Fields& g) {
                for (size_t k = 0; k < w.size() && k < 5; ++k) g[k + 1] = w[k];
                return w.size() <= 5;
            });
        if (!ok) return fail();
        MpsSection::Record r{line_, {}};
        for (int k = 1; k < 6; ++k)
            if (!f[k].empty()) r.fields.push_back(f[k]);
        if (!r.fields.empty()) section.records.push_back(std::move(r));
        return true;
    }

    bool fixed_;
    MpsLine& fault_;
    MpsLine line_;
    Section section_ = Section::None;
    std::string previous_name_;

    std::string title_, objective_name_, wanted_objective_;
    bool have_objective_ = false;
    int sense_ = 1;
    double objective_rhs_ = 0.0;
    std::unordered_map<std::string, int> rows_;  // name: row, kObjectiveRow or kFreeRow
    std::vector<std::string> row_names_;
    std::vector<char> row_types_, has_range_;
    std::vector<double> rhs_, range_;
    std::unordered_map<std::string, int> columns_;
    std::vector<std::string> column_names_;
    std::vector<double> objective_, lower_, upper_;
    std::vector<char> integer_, marker_integer_, bounded_, semi_;
    std::map<int, MpsLine> semi_lines_;  // the SC record of each semicontinuous column
    bool in_integers_ = false, objective_set_ = false;
    std::vector<int> last_column_of_row_;  // the last column with an entry in the row
    std::vector<Triple> triples_;
    std::string rhs_set_, range_set_, bound_set_;
    bool rhs_chosen_ = false, range_chosen_ = false, bound_chosen_ = false;
    std::vector<MpsSection> sections_;
};

}  // namespace

int read_mps_file(const char* file_name, bool fixed, ModelStore& out, MpsLine& fault) {
    ModelFileLines lines(file_name);
    if (!lines.opened()) return KSERR_CANNOT_OPEN_FILE;
    MpsReader reader(fixed, fault);
    const bool read = reader.read(lines);
    if (lines.read_failed()) return KSERR_CANNOT_OPEN_FILE;
    if (!read) return lines.nul_line() > 0 ? KSERR_FILE_HOLDS_NUL : KSERR_FILE_FORMAT;
    ModelStore loaded;
    reader.store(loaded);
    if (!load_mps_sections(reader.sections(), reader.row_names(), reader.column_names(), reader.objective_name(),
                           loaded, fault))
        return KSERR_FILE_FORMAT;
    out = std::move(loaded);
    return KSERR_NONE;
}

}  // namespace korva
