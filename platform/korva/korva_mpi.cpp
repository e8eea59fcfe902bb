// MPI files: the library's own text format of a whole model, written by
// KSwriteMPIFile and read by KSreadMPIFile. Every model the library holds
// round-trips: a linear model as its matrix, a model loaded as instruction
// code as that code; names, column types and bounds, semicontinuous columns,
// ordered and cardinality sets, all-different sets, priorities and constraint
// properties go along. The format is described in platform/korva/MPI_FORMAT.md.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <span>
#include <string>
#include <sys/stat.h>
#include <vector>

#include "korva_instruction.h"
#include "korva_lp_support.h"
#include "korva_model_store.h"
#include "korva_mps_reader.h"
#include "platform/files/replacing_files.h"

namespace korva {
namespace {

// Written as one line but read back as two separate words, so a change to this text has to be made
// in read_model's first test as well.
constexpr const char* kMagic = "KORVA-MPI 1";

// A name written as the rest of its line; "-" stands for an empty name.
std::string name_field(const std::string& n) { return n.empty() ? "-" : n; }

// Sixteen values go on a line, with the count after the keyword: 18 values give the keyword line,
// a line of 16 and a line of 2. An empty list is just the keyword and 0. The reader goes by the
// count, so the line breaks serve only the eye.
void write_list(std::ostream& out, const char* keyword, std::span<const int> values) {
    out << keyword << ' ' << values.size();
    for (size_t k = 0; k < values.size(); ++k) out << (k % 16 == 0 ? "\n " : " ") << values[k];
    out << '\n';
}

// Laid out like write_list but with six values a line, each spelled by exact_real_text as in the
// other records.
void write_reals(std::ostream& out, const char* keyword, const std::vector<double>& values) {
    out << keyword << ' ' << values.size();
    for (size_t k = 0; k < values.size(); ++k) out << (k % 6 == 0 ? "\n " : " ") << exact_real_text(values[k]);
    out << '\n';
}

// The order of the records is part of the format: read_model expects the header, the columns, the
// rows and the matrix or code in this sequence, and only the records after them may come in any
// order. The text is built in memory first, so the file is written in one call once the whole
// model has been turned into text.
int write_model(const ModelStore& s, const char* file_name) {
    std::ostringstream out;
    const int n = s.columns(), m = s.rows();
    const InstructionModel* im = s.instructions.get();
    out << kMagic << '\n';
    out << "TITLE " << name_field(s.title) << '\n';
    out << "OBJNAME " << name_field(s.objective_name) << '\n';
    out << "DIMENSIONS " << m << ' ' << n << ' ' << (im != nullptr ? "CODE" : "LINEAR") << '\n';
    out << "SENSE " << s.sense << '\n';
    out << "CONSTANT " << exact_real_text(s.objective_constant) << '\n';
    for (int j = 0; j < n; ++j) {
        // The name list may be shorter than the number of columns; a column beyond its end is
        // written as unnamed, and rows are treated the same way.
        const std::string name = j < static_cast<int>(s.column_names.size()) ? s.column_names[j] : "";
        out << "COLUMN " << j << ' ' << s.column_types[j] << ' ' << exact_real_text(s.column_lower[j]) << ' '
            << exact_real_text(s.column_upper[j]) << ' ' << exact_real_text(s.objective[j]) << ' ' << name_field(name) << '\n';
    }
    for (int i = 0; i < m; ++i) {
        const std::string name = i < static_cast<int>(s.row_names.size()) ? s.row_names[i] : "";
        out << "ROW " << i << ' ' << s.row_types[i] << ' ' << exact_real_text(s.row_lower[i]) << ' ' << exact_real_text(s.row_upper[i])
            << ' ' << name_field(name) << '\n';
    }
    if (im == nullptr) {
        // The entries of column j lie from column_starts[j] up to, but not including,
        // column_starts[j + 1]. Starts of 0, 2, 3 give column 0 the entries 0 and 1, and column 1
        // the entry 2.
        for (int j = 0; j < n; ++j)
            for (int k = s.column_starts[j]; k < s.column_starts[j + 1]; ++k)
                out << "COEF " << s.row_indices[k] << ' ' << j << ' ' << exact_real_text(s.coefficients[k]) << '\n';
        for (const auto& t : s.quadratic_terms)
            out << "QTERM " << t.row << ' ' << t.first << ' ' << t.second << ' ' << exact_real_text(t.value) << '\n';
        for (const auto& cone : s.cones) {
            // The line must end after the name, because the reader takes everything up to the line
            // end as the name; MEMBERS on the same line would become part of it.
            out << "CONE " << cone.type << ' ' << name_field(cone.name) << '\n';
            write_list(out, "MEMBERS", cone.columns);
        }
    } else {
        out << "OBJECTIVES " << im->objectives << '\n';
        if (im->objectives > 0) out << "OBJCODE " << im->senses[0] << ' ' << im->objective_starts[0] << ' '
                                    << im->objective_lengths[0] << '\n';
        for (int i = 0; i < m; ++i)
            out << "ROWCODE " << i << ' ' << im->row_types[i] << ' ' << im->row_starts[i] << ' ' << im->row_lengths[i]
                << '\n';
        write_list(out, "CODE", im->code);
        write_reals(out, "CONSTANTS", im->constants);
        // Left out when there are no initial values; the reader looks for the keyword before it
        // takes the list.
        if (!im->initial_values.empty()) write_reals(out, "INITIAL", im->initial_values);
    }
    for (const auto& sc : s.semicontinuous)
        out << "SEMICONT " << sc.column << ' ' << exact_real_text(sc.lower) << ' ' << exact_real_text(sc.upper) << '\n';
    for (const auto& set : s.ordered_sets) {
        // No name stands here, so the MEMBERS keyword can follow on the same line, unlike in a
        // CONE record.
        out << "SET " << set.type << ' ' << set.cardinality << ' ';
        write_list(out, "MEMBERS", set.columns);
    }
    for (const auto& set : s.all_different) {
        out << "ALLDIFF " << set.lower << ' ' << set.upper << ' ';
        write_list(out, "MEMBERS", set.columns);
    }
    if (!s.priorities.empty()) write_list(out, "PRIORITIES", s.priorities);
    for (const auto& [row, property] : s.constraint_properties) out << "PROPERTY " << row << ' ' << property << '\n';
    out << "END\n";
    const std::string text = out.str();
    return write_whole_file(file_name, text.data(), text.size()) ? KSERR_NONE : KSERR_CANNOT_OPEN_FILE;
}

// ---- Reading -----------------------------------------------------------------------------------

// The file as words with their line numbers; names take the rest of a line.
class Reader {
public:
    // Lines are read as the words are needed: a bad file is refused at its
    // first bad word, without reading the rest.
    explicit Reader(ModelFileLines& in) : in_(in) {}
    // May read further lines from the file, but takes no word, so it can be called repeatedly
    // without moving the position.
    bool done() { return !fill(); }
    // Valid only after done() has returned false: that call makes sure a word is there, and
    // nothing is checked here.
    const std::string& peek() { return words_[at_].text; }
    int line() const { return at_ < words_.size() ? words_[at_].line : (words_.empty() ? 1 : words_.back().line); }
    std::string line_text() const {
        // With no words at all the subtraction wraps round, which does no harm because the next
        // line tests for that case before k is used.
        const size_t k = at_ < words_.size() ? at_ : words_.size() - 1;
        return words_.empty() ? std::string() : lines_[words_[k].index];
    }
    std::string word() {
        if (done()) throw Fault{};
        return words_[at_++].text;
    }
    // The rest of the current word's line (a name), "-" meaning empty.
    std::string rest_of_line() {
        if (done()) throw Fault{};
        // The line is that of the next word to take, not of the word before it. This is why an
        // empty name needs its "-": with nothing written, the following line would be taken as the
        // name.
        const int index = words_[at_].index;
        std::string text;
        // done() comes first because it may have to load the next line before its index can be
        // compared. The words are joined again with single spaces.
        while (!done() && words_[at_].index == index) {
            if (!text.empty()) text += ' ';
            text += words_[at_++].text;
        }
        return text == "-" ? "" : text;
    }
    long integer() {
        const std::string w = word();
        char* end = nullptr;
        // strtol sets errno on overflow but does not clear it on success, so an old value would
        // make a good number look bad.
        errno = 0;
        const long v = std::strtol(w.c_str(), &end, 10);
        // The whole word must be a number: "12x" leaves end at the x and is refused, as is a value
        // outside the range of long.
        if (end == w.c_str() || *end != 0 || errno != 0) back_and_fail();
        return v;
    }
    // The limit itself is allowed. Callers size vectors by the result, so a negative or huge count
    // is stopped before any memory is asked for.
    int count(long limit) {
        const long v = integer();
        if (v < 0 || v > limit) back_and_fail();
        return static_cast<int>(v);
    }
    double number() {
        const std::string w = word();
        char* end = nullptr;
        const double v = std::strtod(w.c_str(), &end);
        // strtod also understands words for infinity and NaN; infinity passes, NaN is refused.
        if (end == w.c_str() || *end != 0 || std::isnan(v)) back_and_fail();
        return v;
    }
    char character() {
        const std::string w = word();
        if (w.size() != 1) back_and_fail();
        return w[0];
    }
    void expect(const char* keyword) {
        if (word() != keyword) back_and_fail();
    }
    // Carries nothing, since the reader's position already tells where the trouble is;
    // KSreadMPIFile catches it and asks the reader for the line.
    struct Fault {};
    [[noreturn]] void back_and_fail() {
        // Steps back onto the word just taken, so that line() and line_text() report the offending
        // word and not the one after it, which may stand on a later line.
        if (at_ > 0) --at_;
        throw Fault{};
    }

private:
    // Reads lines until a word is there to take; false at the end.
    bool fill() {
        std::string line;
        // Blank lines add no words, so the loop goes on until a line has some. They are still
        // counted, which keeps the reported line numbers right.
        while (at_ >= words_.size() && in_.next(line)) {
            ++number_;
            lines_.push_back(line);
            std::istringstream words(line);
            for (std::string w; words >> w;) words_.push_back({w, number_, static_cast<int>(lines_.size()) - 1});
        }
        return at_ < words_.size();
    }

    struct Word {
        std::string text;
        int line;
        // Position in lines_, used to fetch the text of the line and to tell where a name ends.
        int index;
    };
    // Borrowed, so it must outlive the reader.
    ModelFileLines& in_;
    int number_ = 0;
    std::vector<std::string> lines_;
    std::vector<Word> words_;
    size_t at_ = 0;
};

// Cap for the dimensions and list lengths; it fits an int, so the cast in count loses nothing.
constexpr long kMaxCount = 100000000;

std::vector<int> int_list(Reader& r) {
    r.expect("MEMBERS");
    std::vector<int> v(r.count(kMaxCount));
    for (int& x : v) x = static_cast<int>(r.integer());
    return v;
}

// Parses the file front to back and fills s, the store behind handle. It may fail with s already
// changed, by throwing Fault or returning a loader's error code, and relies on KSreadMPIFile to
// put the old model back.
int read_model(pKSmodel handle, ModelStore& s, Reader& r) {
    // If the first word is wrong the second is not taken, so the step back lands on the word that
    // failed.
    if (r.word() != "KORVA-MPI" || r.word() != "1") r.back_and_fail();
    r.expect("TITLE");
    const std::string title = r.rest_of_line();
    r.expect("OBJNAME");
    const std::string objective_name = r.rest_of_line();
    r.expect("DIMENSIONS");
    const int m = r.count(kMaxCount), n = r.count(kMaxCount);
    const std::string kind = r.word();
    if (kind != "CODE" && kind != "LINEAR") r.back_and_fail();
    r.expect("SENSE");
    const int sense = static_cast<int>(r.integer());
    if (sense != 1 && sense != -1) r.back_and_fail();
    r.expect("CONSTANT");
    const double constant = r.number();
    std::vector<char> types(n);
    std::vector<double> lower(n), upper(n), objective(n), row_lower(m), row_upper(m);
    std::vector<char> row_types(m);
    std::vector<std::string> column_names(n), row_names(m);
    for (int j = 0; j < n; ++j) {
        r.expect("COLUMN");
        // Columns must come complete and in order: where column 2 is due, an index of 3 is
        // refused. Rows and ROWCODE records are held to the same rule.
        if (r.integer() != j) r.back_and_fail();
        types[j] = r.character();
        if (types[j] != 'C' && types[j] != 'I' && types[j] != 'B') r.back_and_fail();
        lower[j] = r.number();
        upper[j] = r.number();
        objective[j] = r.number();
        column_names[j] = r.rest_of_line();
    }
    for (int i = 0; i < m; ++i) {
        r.expect("ROW");
        if (r.integer() != i) r.back_and_fail();
        row_types[i] = r.character();
        row_lower[i] = r.number();
        row_upper[i] = r.number();
        row_names[i] = r.rest_of_line();
    }
    if (kind == "LINEAR") {
        std::vector<Triple> triples;
        while (!r.done() && r.peek() == "COEF") {
            r.word();
            const long i = r.integer(), j = r.integer();
            if (i < 0 || i >= m || j < 0 || j >= n) r.back_and_fail();
            triples.push_back({static_cast<int>(i), static_cast<int>(j), r.number()});
        }
        std::vector<ModelStore::QuadraticTerm> terms;
        while (!r.done() && r.peek() == "QTERM") {
            r.word();
            const long row = r.integer();
            // -1 is accepted beside the row numbers 0 to m - 1.
            if (row < -1 || row >= m) r.back_and_fail();
            const long first = r.integer();
            if (first < 0 || first >= n) r.back_and_fail();
            const long second = r.integer();
            // The smaller column comes first: the pair 1 3 is accepted, 3 1 is refused, and a
            // square such as 2 2 passes.
            if (second < first || second >= n) r.back_and_fail();
            terms.push_back({static_cast<int>(row), static_cast<int>(first), static_cast<int>(second), r.number()});
        }
        std::vector<ModelStore::Cone> cones;
        while (!r.done() && r.peek() == "CONE") {
            r.word();
            const char type = r.character();
            if (type != 'Q' && type != 'R') r.back_and_fail();
            // The braces matter: they guarantee evaluation from left to right, so the name is read
            // before the members. Function arguments in parentheses would have no fixed order.
            ModelStore::Cone cone{type, r.rest_of_line(), int_list(r)};
            for (int j : cone.columns)
                if (j < 0 || j >= n) r.back_and_fail();
            // A Q cone needs at least one member, an R cone at least two.
            if (cone.columns.size() < (type == 'Q' ? 1u : 2u)) r.back_and_fail();
            cones.push_back(std::move(cone));
        }
        // Built apart and then moved over s, so nothing of the previously held model stays behind
        // in the linear case.
        ModelStore loaded;
        set_linear_program(loaded, sense, constant, objective, row_lower, row_upper, triples, lower, upper, types);
        loaded.quadratic_terms = std::move(terms);
        loaded.cones = std::move(cones);
        s = std::move(loaded);
    } else {
        r.expect("OBJECTIVES");
        const int objectives = r.count(1);
        // These stand in when the file has no objective, so the loader still gets valid addresses.
        int osense = sense, ostart = 0, olength = 0;
        if (objectives == 1) {
            r.expect("OBJCODE");
            osense = static_cast<int>(r.integer());
            ostart = static_cast<int>(r.integer());
            olength = static_cast<int>(r.integer());
        }
        std::vector<char> code_types(m);
        std::vector<int> starts(m), lengths(m);
        for (int i = 0; i < m; ++i) {
            r.expect("ROWCODE");
            if (r.integer() != i) r.back_and_fail();
            code_types[i] = r.character();
            starts[i] = static_cast<int>(r.integer());
            lengths[i] = static_cast<int>(r.integer());
        }
        r.expect("CODE");
        std::vector<int> code(r.count(kMaxCount));
        for (int& w : code) w = static_cast<int>(r.integer());
        r.expect("CONSTANTS");
        std::vector<double> constants(r.count(kMaxCount));
        for (double& c : constants) c = r.number();
        std::vector<double> initial;
        if (!r.done() && r.peek() == "INITIAL") {
            r.word();
            initial.resize(r.count(kMaxCount));
            for (double& x : initial) x = r.number();
        }
        // Loads through the handle, which leads to the same store as s. Initial values are handed
        // over only if there is one for each column; otherwise the loader gets a null pointer.
        const int rc = KSloadNLPCode(handle, m, objectives, n, static_cast<int>(constants.size()), &osense,
                                     code_types.data(), types.data(), code.data(), static_cast<int>(code.size()),
                                     nullptr, constants.data(), initial.size() == static_cast<size_t>(n) ? initial.data() : nullptr,
                                     &ostart, &olength, starts.data(), lengths.data(), lower.data(), upper.data());
        if (rc != 0) return rc;
    }
    // Set after the model is loaded, since the linear branch replaces the whole store and would
    // wipe names set earlier.
    s.title = title;
    s.objective_name = objective_name;
    s.column_names = column_names;
    s.row_names = row_names;
    // The rest: each part through the library's own loader, which checks it.
    std::vector<int> sc_columns;
    std::vector<double> sc_lower, sc_upper;
    std::vector<char> set_types;
    // Starts with 0 and gains the running total after each set, so it holds one entry more than
    // there are sets: sets of 2 and 3 members give 0, 2, 5. The all-different sets instead keep
    // starts 0, 2 and sizes 2, 3.
    std::vector<int> set_cards, set_starts{0}, set_columns;
    std::vector<int> ad_sizes, ad_lower, ad_upper, ad_starts, ad_columns;
    std::vector<int> priorities;
    std::vector<std::pair<int, int>> properties;
    // Also stops at the end of the file; the expect("END") below then fails, which is how a
    // cut-off file is noticed.
    while (!r.done() && r.peek() != "END") {
        const std::string key = r.word();
        if (key == "SEMICONT") {
            sc_columns.push_back(static_cast<int>(r.integer()));
            sc_lower.push_back(r.number());
            sc_upper.push_back(r.number());
        } else if (key == "SET") {
            set_types.push_back(r.character());
            set_cards.push_back(static_cast<int>(r.integer()));
            const std::vector<int> members = int_list(r);
            set_columns.insert(set_columns.end(), members.begin(), members.end());
            set_starts.push_back(static_cast<int>(set_columns.size()));
        } else if (key == "ALLDIFF") {
            ad_lower.push_back(static_cast<int>(r.integer()));
            ad_upper.push_back(static_cast<int>(r.integer()));
            const std::vector<int> members = int_list(r);
            ad_starts.push_back(static_cast<int>(ad_columns.size()));
            ad_sizes.push_back(static_cast<int>(members.size()));
            ad_columns.insert(ad_columns.end(), members.begin(), members.end());
        } else if (key == "PRIORITIES") {
            priorities.resize(r.count(kMaxCount));
            // A priority list covers all columns or is refused.
            if (priorities.size() != static_cast<size_t>(n)) r.back_and_fail();
            for (int& p : priorities) p = static_cast<int>(r.integer());
        } else if (key == "PROPERTY") {
            // Read in a statement of its own because the order in which function arguments are
            // evaluated is not fixed, and the row stands first in the file.
            const int row = static_cast<int>(r.integer());
            properties.emplace_back(row, static_cast<int>(r.integer()));
        } else {
            r.back_and_fail();
        }
    }
    r.expect("END");
    // These loaders run only once END has been seen. The first non-zero code stops the chain and
    // is returned.
    int rc = 0;
    if (!sc_columns.empty())
        rc = KSloadSemiContData(handle, static_cast<int>(sc_columns.size()), sc_columns.data(), sc_lower.data(),
                                sc_upper.data());
    if (rc == 0 && !set_types.empty())
        rc = KSloadSETSData(handle, static_cast<int>(set_types.size()), set_types.data(), set_cards.data(),
                            set_starts.data(), set_columns.data());
    if (rc == 0 && !ad_sizes.empty())
        rc = KSloadALLDIFFData(handle, static_cast<int>(ad_sizes.size()), ad_sizes.data(), ad_lower.data(),
                               ad_upper.data(), ad_starts.data(), ad_columns.data());
    if (rc == 0 && !priorities.empty()) rc = KSloadVarPriorities(handle, priorities.data());
    for (size_t k = 0; rc == 0 && k < properties.size(); ++k)
        rc = KSsetConstraintProperty(handle, properties[k].first, properties[k].second);
    return rc;
}

}  // namespace
}  // namespace korva

using namespace korva;

// Refuses an unknown handle, a null name and a model with nothing loaded, in that order, before
// the file is touched.
extern "C" int KSwriteMPIFile(pKSmodel model, const char* file_name) {
    Model* m = find_model(model);
    if (m == nullptr) return KSERR_INVALID_HANDLE;
    if (file_name == nullptr) return KSERR_INVALID_ARGUMENT;
    const ModelStore& s = store_of(*m);
    if (!s.loaded) return KSERR_NO_DATA;
    return guarded([&] { return write_model(s, file_name); }, KSERR_CANNOT_OPEN_FILE);
}

// Reads into the model only when the whole file is sound: a fault leaves the
// model as it was and KSgetFileError names the line.
extern "C" int KSreadMPIFile(pKSmodel model, const char* file_name) {
    Model* m = find_model(model);
    if (m == nullptr) return KSERR_INVALID_HANDLE;
    if (file_name == nullptr) return KSERR_INVALID_ARGUMENT;
    struct stat info {};
    // Tells a missing path or a directory apart from a file that exists but cannot be opened.
    if (::stat(file_name, &info) != 0 || !S_ISREG(info.st_mode)) return KSERR_FILE_NOT_FOUND;
    ModelFileLines in(file_name);
    if (!in.opened()) return KSERR_CANNOT_OPEN_FILE;
    Reader reader(in);
    ModelStore& s = store_of(*m);
    // A full copy, needed because read_model works directly on s and may fail halfway through.
    const std::shared_ptr<ModelStore> before = std::make_shared<ModelStore>(s);
    int rc = 0;
    try {
        rc = guarded([&] { return read_model(model, s, reader); }, KSERR_FILE_FORMAT);
    } catch (const Reader::Fault&) {
        rc = KSERR_FILE_FORMAT;
    }
    if (rc == 0) {
        s.loaded = true;
        return KSERR_NONE;
    }
    // Must come before the error fields are set, as the restored copy would overwrite them.
    s = *before;
    // Asked before the general error, because a zero byte has its own line number and return code.
    if (in.nul_line() > 0) {
        s.file_error_line = in.nul_line();
        s.file_error_text = "The line holds a zero byte (NUL).";
        return KSERR_FILE_HOLDS_NUL;
    }
    s.file_error_line = reader.line();
    s.file_error_text = reader.line_text();
    if (s.file_error_text.empty()) s.file_error_text = "The MPI file has errors.";
    // A refusal by one of the library's loaders is reported as a format error too, with the line
    // the reader had reached.
    return rc == KSERR_FILE_FORMAT ? rc : KSERR_FILE_FORMAT;
}
