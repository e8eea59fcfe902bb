// Model files: MPS files (fixed or free format, also gzip-compressed) read by
// korva_mps_reader.cpp and written through CoinUtils' MPS writer (the
// sections beyond the linear program in korva_mps_sections.cpp), and LP-format
// files read by korva_lp_reader.cpp.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <coin/CoinMpsIO.hpp>
#include <coin/CoinPackedMatrix.hpp>

#include "korva_instruction.h"
#include "korva_lp_reader.h"
#include "korva_lp_support.h"
#include "korva_mps_reader.h"
#include "korva_mps_sections.h"
#include "korva_nlp_support.h"
#include "platform/files/replacing_files.h"

namespace korva {
namespace {

bool file_exists(const char* name) {
    struct stat info {};
    return ::stat(name, &info) == 0 && S_ISREG(info.st_mode);
}

// The text CoinUtils' MPS writer makes. It writes only to a named file: here
// a file in memory (never the user's file), whose bytes are then taken. The
// writer does not report a failed write (a file-size limit holds for files in
// memory too): a text that does not end with its ENDATA line is a failure.
bool coin_mps_text(const CoinMpsIO& writer, std::string& text) {
    const int fd = ::memfd_create("korva-mps", MFD_CLOEXEC);
    if (fd < 0) return false;
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    bool ok = writer.writeMps(path.c_str(), 0, 1, 2) == 0;
    text.clear();
    char buffer[65536];
    for (off_t at = 0; ok;) {
        const ssize_t got = ::pread(fd, buffer, sizeof buffer, at);
        if (got < 0) ok = false;
        if (got <= 0) break;
        text.append(buffer, static_cast<size_t>(got));
        at += got;
    }
    ::close(fd);
    constexpr std::string_view kLastLine = "ENDATA\n";
    return ok && text.size() >= kLastLine.size() && text.compare(text.size() - kLastLine.size(), kLastLine.size(), kLastLine) == 0;
}

// The NAME line of a written MPS file. Readers of free-format records find
// the FREE marker after the model's name (the CBC program reads a file
// without it by the fixed columns and refuses its records), so the name is
// never left out: an untitled model is named UNTITLED. The whole title goes
// into a free-format file (blanks made '_', as a name has none); the fixed
// columns hold 8 characters.
std::string mps_name_line(const std::string& title, bool free_format) {
    std::string name;
    for (const char c : title) name += (c == ' ' || c == '\t') ? '_' : c;
    if (name.empty()) name = "UNTITLED";
    // The name in the columns of fixed format (15 to 22), the marker after them.
    if (!free_format || name.size() < 8) name.resize(8, ' ');
    return "NAME          " + name + (free_format ? "  FREE" : "");
}

}  // namespace
}  // namespace korva

using namespace korva;

// format: 1 fixed, 0 free MPS (a gzip-compressed file is decompressed while read).
extern "C" int KSreadMPSFile(pKSmodel model, const char* file_name, int format) {
    Model* m = find_model(model);
    if (m == nullptr) return KSERR_INVALID_HANDLE;
    if (file_name == nullptr || (format != 0 && format != 1)) return KSERR_INVALID_ARGUMENT;
    ModelStore& s = store_of(*m);
    if (!file_exists(file_name)) return KSERR_FILE_NOT_FOUND;
    MpsLine fault;
    const int rc = guarded([&] { return read_mps_file(file_name, format == 1, s, fault); }, KSERR_FILE_FORMAT);
    if (rc == KSERR_FILE_FORMAT || rc == KSERR_FILE_HOLDS_NUL) {
        s.file_error_line = fault.number;
        s.file_error_text = fault.text.empty() ? "The MPS file has errors." : fault.text;
    }
    return rc;
}

extern "C" int KSreadLPFile(pKSmodel model, const char* file_name) {
    Model* m = find_model(model);
    if (m == nullptr) return KSERR_INVALID_HANDLE;
    if (file_name == nullptr) return KSERR_INVALID_ARGUMENT;
    ModelStore& s = store_of(*m);
    if (!file_exists(file_name)) return KSERR_FILE_NOT_FOUND;
    int line = 0;
    std::string text;
    const int rc = guarded([&] { return read_lp_file(file_name, s, line, text); }, KSERR_FILE_FORMAT);
    if (rc == KSERR_FILE_FORMAT || rc == KSERR_FILE_HOLDS_NUL) {
        s.file_error_line = line;
        s.file_error_text = text.empty() ? "The LP file has errors." : text;
    }
    return rc;
}

// format: 1 fixed, 0 free MPS; either way the records are written free
// format at full precision (the values do not fit the fixed columns), which
// the FREE marker of the NAME line says. A maximisation gets the section
// OBJSENSE MAX.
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
    // The names go in as C strings: the writer's form taking vectors of
    // strings never frees its copies of them.
    std::vector<const char*> row_texts(rows), column_texts(n);
    for (int i = 0; i < rows; ++i) row_texts[i] = row_names[i].c_str();
    for (int j = 0; j < n; ++j) column_texts[j] = column_names[j].c_str();
    CoinMpsIO writer;
    writer.messageHandler()->setLogLevel(0);
    writer.setInfinity(kInfinity);
    writer.setMpsData(matrix, kInfinity, s.column_lower.data(), s.column_upper.data(), objective.data(),
                      integrality.data(), s.row_lower.data(), s.row_upper.data(), column_texts.data(),
                      row_texts.data());
    writer.setProblemName(s.title.c_str());
    if (!s.objective_name.empty()) writer.setObjectiveName(s.objective_name.c_str());
    writer.setObjectiveOffset(-s.objective_constant);
    // Values are written with full precision; the writer turns to free
    // format by itself when a name does not fit the fixed columns.
    std::string text;
    if (!coin_mps_text(writer, text)) return KSERR_CANNOT_OPEN_FILE;
    // The NAME line is ours (see mps_name_line), the sense follows it and
    // the quadratic and cone sections come before ENDATA. The file is
    // written once, whole, when all is in place.
    const std::string sections = mps_sections_text(s, quadratic_terms_of(s), row_names, column_names);
    const size_t end_data = text.rfind("ENDATA");
    text.insert(end_data == std::string::npos ? text.size() : end_data, sections);
    const size_t name_end = std::min(text.find('\n'), text.size());
    const bool free_format = std::string_view(text).substr(0, name_end).find(" FREE") != std::string_view::npos;
    text.replace(0, name_end, mps_name_line(s.title, free_format));
    if (s.sense != 1) text.insert(std::min(text.find('\n'), text.size() - 1) + 1, "OBJSENSE\n    MAX\n");
    return write_whole_file(file_name, text.data(), text.size()) ? KSERR_NONE : KSERR_CANNOT_OPEN_FILE;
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
