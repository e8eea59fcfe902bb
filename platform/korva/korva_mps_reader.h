// The MPS reader: fixed-format and free-format MPS files (also gzip-
// compressed) into a model store.
//
// Fixed format reads a data record by its columns (fields at columns 2-3,
// 5-12, 15-22, 25-36, 40-47 and 50-61), so names may hold blanks; a field
// that starts with "$" begins a comment to the end of the record. A record
// that does not fit these columns (a long name or number, a TAB) is read by
// its words, as free format reads every record. A blank name field on a
// COLUMNS, RHS, RANGES or BOUNDS record repeats the name before it. A NAME
// line that ends with the word FREE after the name (the marker free-format
// writers put there) makes the reading free format from there on.
#pragma once

#include <string>

#include "korva_model_store.h"
#include "korva_mps_sections.h"

namespace korva {

// Reads the file into `out` (replaced only on success). Returns KSERR_NONE,
// KSERR_CANNOT_OPEN_FILE, or KSERR_FILE_FORMAT with the faulty line in
// `fault` (number 0: the file as a whole).
int read_mps_file(const char* file_name, bool fixed, ModelStore& out, MpsLine& fault);

// The lines of a model file, read as they are needed (a gzip-compressed
// file is inflated on the way), so that a reader refuses a bad file at its
// first bad line without reading the rest. Lines end with LF, CRLF or CR.
class ModelFileLines {
public:
    // Lines longer than this are a fault of the file (an endless or binary input).
    static constexpr size_t kMaxLine = 4u * 1024 * 1024;

    explicit ModelFileLines(const char* file_name);
    ~ModelFileLines();
    ModelFileLines(const ModelFileLines&) = delete;
    ModelFileLines& operator=(const ModelFileLines&) = delete;

    bool opened() const { return in_ != nullptr; }
    // The next line without its end (the first without a UTF-8 byte-order
    // mark); false at the end of the file, after a read error (read_failed),
    // at a line longer than kMaxLine (too_long) or at a line holding a zero
    // byte (nul_line). One zero byte as the file's last byte ends its text
    // (a desktop save writes the text followed by one): it is no part of the
    // last line.
    bool next(std::string& line);
    bool read_failed() const { return read_failed_; }
    bool too_long() const { return too_long_; }
    // The number (from 1) of the line that held a zero byte; 0 none.
    int nul_line() const { return nul_line_; }
    // The last line read was the file's last and had no line end.
    bool last_line_unended() const { return unended_; }

private:
    bool fill();

    void* in_ = nullptr;  // the gzFile
    std::string buffer_;
    size_t at_ = 0;
    bool ended_ = false, read_failed_ = false, too_long_ = false, unended_ = false;
    bool started_ = false;  // a line was handed out
    int lines_ = 0;         // lines handed out
    int nul_line_ = 0;
};

}  // namespace korva
