// Model files: MPS (fixed or free format, also gzip-compressed; the sections
// beyond the linear program in korva_mps_sections.cpp) read and
// written through CoinUtils' MPS reader and writer, and the CPLEX-style LP
// format read through its LP reader.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>
#include <sys/stat.h>
#include <unistd.h>

#include <coin/CoinLpIO.hpp>
#include <coin/CoinMessageHandler.hpp>
#include <coin/CoinMpsIO.hpp>
#include <coin/CoinPackedMatrix.hpp>

#include "korva_instruction.h"
#include "korva_lp_support.h"
#include "korva_mps_sections.h"
#include "korva_nlp_support.h"

namespace korva {
namespace {

bool file_exists(const char* name) {
    struct stat info {};
    return ::stat(name, &info) == 0 && S_ISREG(info.st_mode);
}

// Keeps the reader's messages (they name the line of a fault) instead of
// printing them.
class CaptureMessages : public CoinMessageHandler {
public:
    explicit CaptureMessages(int threshold) : threshold_(threshold) {}
    int print() override {
        if (!first_error.empty()) return 0;
        const char* text = messageBuffer();
        const int severity = currentMessage().externalNumber();
        // The readers report a faulty line as a warning (3000-5999: "Bad image at
        // line 6 < ... >") and count it as an error; errors are 6000 and above.
        if (severity >= threshold_) first_error = text;
        return 0;
    }
    std::string first_error;

private:
    int threshold_;
};

// The faulty line a reader message quotes between "<" and ">", else the message.
std::string quoted_line(const std::string& text) {
    const size_t open = text.find(" <"), close = text.rfind('>');
    if (open == std::string::npos || close == std::string::npos || close <= open + 2) return text;
    std::string line = text.substr(open + 2, close - open - 2);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

// The line number a CoinUtils message names ("... line 17 ..."), or 0.
int line_in(const std::string& text) {
    const size_t at = text.find("line ");
    if (at == std::string::npos) return 0;
    return std::atoi(text.c_str() + at + 5);
}

// Fills a store from a reader's problem (CoinMpsIO and CoinLpIO share these
// accessors).
template <class Reader>
void load_from(ModelStore& s, const Reader& r, double constant) {
    const int n = r.getNumCols(), m = r.getNumRows();
    const CoinPackedMatrix* by_row = r.getMatrixByRow();
    std::vector<Triple> triples;
    triples.reserve(by_row->getNumElements());
    const CoinBigIndex* starts = by_row->getVectorStarts();
    const int* lengths = by_row->getVectorLengths();
    const int* indices = by_row->getIndices();
    const double* values = by_row->getElements();
    for (int i = 0; i < m; ++i)
        for (CoinBigIndex k = starts[i]; k < starts[i] + lengths[i]; ++k) triples.push_back({i, indices[k], values[k]});
    std::vector<char> types(n, 'C');
    for (int j = 0; j < n; ++j)
        if (r.isInteger(j)) types[j] = 'I';
    set_linear_program(s, 1, constant, std::vector<double>(r.getObjCoefficients(), r.getObjCoefficients() + n),
                       std::vector<double>(r.getRowLower(), r.getRowLower() + m),
                       std::vector<double>(r.getRowUpper(), r.getRowUpper() + m), triples,
                       std::vector<double>(r.getColLower(), r.getColLower() + n),
                       std::vector<double>(r.getColUpper(), r.getColUpper() + n), std::move(types));
    s.row_names.assign(m, std::string());
    s.column_names.assign(n, std::string());
    for (int i = 0; i < m; ++i) s.row_names[i] = r.rowName(i);
    for (int j = 0; j < n; ++j) s.column_names[j] = r.columnName(j);
}

// True when the LP reader takes the text (a file of its own is needed).
bool lp_text_reads(const std::string& text) {
    std::string pattern = "/tmp/korva-lp-XXXXXX.lp";  // the reader wants the .lp ending
    const int fd = ::mkstemps(pattern.data(), 3);
    if (fd < 0) return false;
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    bool ok = false;
    if (written) {
        CoinLpIO reader;
        CaptureMessages messages(6000);
        reader.passInMessageHandler(&messages);
        try {
            reader.readLp(pattern.c_str());
            ok = messages.first_error.empty();
        } catch (...) {
            ok = false;
        }
    }
    std::remove(pattern.c_str());
    return ok;
}

// The line of an LP file where reading fails: the reader names none, so the
// longest run of leading lines that still reads (closed by "End") is found;
// the line after it is at fault. 0 when the file is too long to search.
int lp_fault_line(const char* file_name) {
    constexpr int kMostLines = 2000;
    std::FILE* in = std::fopen(file_name, "rb");
    if (in == nullptr) return 0;
    std::vector<std::string> lines;
    std::string line;
    for (int c; (c = std::fgetc(in)) != EOF;) {
        if (c == '\n') {
            lines.push_back(line);
            line.clear();
        } else if (c != '\r') {
            line.push_back(static_cast<char>(c));
        }
    }
    std::fclose(in);
    if (!line.empty()) lines.push_back(line);
    const int n = static_cast<int>(lines.size());
    if (n > kMostLines) return 0;
    for (int k = n - 1; k >= 1; --k) {
        std::string text;
        for (int i = 0; i < k; ++i) text += lines[i] + "\n";
        if (lp_text_reads(text + "End\n")) return k + 1;
    }
    return 1;
}

}  // namespace
}  // namespace korva

using namespace korva;

// format: 0 fixed, 1 free MPS (the reader recognises either; a file whose
// name ends in .gz is decompressed while read).
extern "C" int KSreadMPSFile(pKSmodel model, const char* file_name, int format) {
    Model* m = find_model(model);
    if (m == nullptr) return KSERR_INVALID_HANDLE;
    if (file_name == nullptr || (format != 0 && format != 1)) return KSERR_INVALID_ARGUMENT;
    ModelStore& s = store_of(*m);
    if (!file_exists(file_name)) return KSERR_FILE_NOT_FOUND;
    MpsSplit split;
    if (!split_mps_file(file_name, split)) return KSERR_CANNOT_OPEN_FILE;
    // A file with sections the reader does not take is read from a copy without them.
    std::string copy;
    if (split.taken) {
        std::string pattern = "/tmp/korva-mps-XXXXXX";
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0) return KSERR_CANNOT_OPEN_FILE;
        const bool written = ::write(fd, split.rest.data(), split.rest.size()) ==
                             static_cast<ssize_t>(split.rest.size());
        ::close(fd);
        copy = pattern;
        if (!written) {
            std::remove(copy.c_str());
            return KSERR_CANNOT_OPEN_FILE;
        }
    }
    CoinMpsIO reader;
    CaptureMessages messages(3000);
    reader.passInMessageHandler(&messages);
    reader.setInfinity(kInfinity);
    int errors;
    try {
        errors = reader.readMps(copy.empty() ? file_name : copy.c_str(), "");
    } catch (...) {  // the reader throws on some malformed cards
        errors = 1;
    }
    if (!copy.empty()) std::remove(copy.c_str());
    if (errors != 0) {
        s.file_error_line = line_in(messages.first_error);
        s.file_error_text = messages.first_error.empty() ? "The MPS file has errors." : quoted_line(messages.first_error);
        return errors < 0 ? KSERR_CANNOT_OPEN_FILE : KSERR_FILE_FORMAT;
    }
    // The right-hand side of the objective row is minus the objective's constant.
    ModelStore loaded;
    load_from(loaded, reader, -reader.objectiveOffset());
    loaded.title = split.named ? reader.getProblemName() : "";
    loaded.objective_name = reader.getObjectiveName();
    if (split.maximise) loaded.sense = -1;
    MpsLine fault;
    if (!load_mps_sections(split, loaded.row_names, loaded.column_names, loaded.objective_name, loaded, fault)) {
        s.file_error_line = fault.number;
        s.file_error_text = fault.text;
        return KSERR_FILE_FORMAT;
    }
    s = std::move(loaded);
    return KSERR_NONE;
}

extern "C" int KSreadLPFile(pKSmodel model, const char* file_name) {
    Model* m = find_model(model);
    if (m == nullptr) return KSERR_INVALID_HANDLE;
    if (file_name == nullptr) return KSERR_INVALID_ARGUMENT;
    ModelStore& s = store_of(*m);
    if (!file_exists(file_name)) return KSERR_FILE_NOT_FOUND;
    CoinLpIO reader;
    CaptureMessages messages(6000);
    reader.passInMessageHandler(&messages);
    reader.setInfinity(kInfinity);
    try {
        reader.readLp(file_name);
    } catch (...) {  // the LP reader throws on malformed input
        messages.first_error += " ";
    }
    if (!messages.first_error.empty()) {
        s.file_error_line = lp_fault_line(file_name);
        s.file_error_text = messages.first_error.size() > 1 ? messages.first_error : "The LP file has errors.";
        return KSERR_FILE_FORMAT;
    }
    ModelStore loaded;
    load_from(loaded, reader, -reader.objectiveOffset());
    if (reader.wasMaximization()) {
        // The reader turned the maximisation into a minimisation: undo it.
        loaded.sense = -1;
        for (double& c : loaded.objective) c = -c;
        loaded.objective_constant = -loaded.objective_constant;
    }
    loaded.title = reader.getProblemName() != nullptr ? reader.getProblemName() : "";
    if (reader.getObjName() != nullptr) loaded.objective_name = reader.getObjName();
    s = std::move(loaded);
    return KSERR_NONE;
}

// format: 0 fixed, 1 free MPS. A maximisation gets the section OBJSENSE MAX.
static int KSwriteMPSFile_body(pKSmodel model, const char* file_name, int format) {
    Model* m = find_model(model);
    if (m == nullptr) return KSERR_INVALID_HANDLE;
    if (file_name == nullptr || (format != 0 && format != 1)) return KSERR_INVALID_ARGUMENT;
    ModelStore& s = store_of(*m);
    if (!s.loaded) return KSERR_NO_DATA;
    // The file holds a linear model with quadratic terms and cones: general
    // nonlinear rows, ordered sets, semicontinuous columns and all-different
    // sets would be lost.
    const InstructionModel* im = s.instructions.get();
    if ((im != nullptr && (im->has_nonlinear() || im->has_cone())) || !s.ordered_sets.empty() ||
        !s.semicontinuous.empty() || !s.all_different.empty())
        return KSERR_NOT_AVAILABLE;
    const int n = s.columns(), rows = s.rows();
    CoinPackedMatrix matrix(true, rows, n, s.nonzeros(), s.coefficients.data(), s.row_indices.data(),
                            s.column_starts.data(), nullptr);
    std::vector<double> objective(s.objective);
    std::vector<char> integrality(n, 0);
    for (int j = 0; j < n; ++j) integrality[j] = s.column_types[j] != 'C' ? 1 : 0;
    std::vector<std::string> row_names(rows), column_names(n);
    for (int i = 0; i < rows; ++i) {
        row_names[i] = i < static_cast<int>(s.row_names.size()) && !s.row_names[i].empty() ? s.row_names[i]
                                                                                           : "R" + std::to_string(i + 1);
    }
    for (int j = 0; j < n; ++j)
        column_names[j] = j < static_cast<int>(s.column_names.size()) && !s.column_names[j].empty()
                              ? s.column_names[j]
                              : "C" + std::to_string(j + 1);
    CoinMpsIO writer;
    writer.messageHandler()->setLogLevel(0);
    writer.setInfinity(kInfinity);
    writer.setMpsData(matrix, kInfinity, s.column_lower.data(), s.column_upper.data(), objective.data(),
                      integrality.data(), s.row_lower.data(), s.row_upper.data(), column_names, row_names);
    writer.setProblemName(s.title.c_str());
    if (!s.objective_name.empty()) writer.setObjectiveName(s.objective_name.c_str());
    writer.setObjectiveOffset(-s.objective_constant);
    // Values are written with full precision; the writer turns to free
    // format by itself when a name does not fit the fixed columns.
    if (writer.writeMps(file_name, 0, 1, 2) != 0) return KSERR_CANNOT_OPEN_FILE;
    const std::string sections = mps_sections_text(s, quadratic_terms_of(s), row_names, column_names);
    if (s.sense == 1 && sections.empty() && !s.title.empty()) return KSERR_NONE;
    // An untitled model gets a NAME line without a name (the writer would
    // make one up), the sense after it and the quadratic and cone sections
    // before ENDATA.
    std::FILE* in = std::fopen(file_name, "rb");
    if (in == nullptr) return KSERR_CANNOT_OPEN_FILE;
    std::string text;
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, in)) > 0) text.append(buffer, got);
    std::fclose(in);
    const size_t end_data = text.rfind("ENDATA");
    text.insert(end_data == std::string::npos ? text.size() : end_data, sections);
    const size_t name_end = text.find('\n');
    if (s.sense != 1) text.insert(name_end == std::string::npos ? 0 : name_end + 1, "OBJSENSE\n    MAX\n");
    if (s.title.empty() && name_end != std::string::npos) text.replace(0, name_end, "NAME");
    std::FILE* out = std::fopen(file_name, "wb");
    if (out == nullptr) return KSERR_CANNOT_OPEN_FILE;
    const bool ok = std::fwrite(text.data(), 1, text.size(), out) == text.size();
    return std::fclose(out) == 0 && ok ? KSERR_NONE : KSERR_CANNOT_OPEN_FILE;
}

extern "C" int KSgetFileError(pKSmodel model, int* line, char* text) {
    Model* m = find_model(model);
    if (m == nullptr) return KSERR_INVALID_HANDLE;
    const ModelStore& s = store_of(*m);
    if (s.file_error_text.empty()) return KSERR_NO_DATA;
    if (line != nullptr) *line = s.file_error_line;
    if (text != nullptr) {
        const size_t n = std::min<size_t>(s.file_error_text.size(), KS_MAX_ERROR_MESSAGE_LENGTH - 1);
        std::memcpy(text, s.file_error_text.data(), n);
        text[n] = 0;
    }
    return KSERR_NONE;
}

extern "C" int KSwriteMPSFile(pKSmodel model, const char* file_name, int format) {
    return guarded([&] { return KSwriteMPSFile_body(model, file_name, format); }, KSERR_CANNOT_OPEN_FILE);
}
