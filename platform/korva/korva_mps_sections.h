// The sections of an MPS file that the MPS reader underneath does not take:
// OBJSENSE (before ROWS), the quadratic sections QUADOBJ, QSECTION, QMATRIX
// and QCMATRIX, and the cone section CSECTION. They are taken out of the file
// before it is read (their lines become comment lines, so line numbers stay)
// and are read here; the writer adds them back.
#pragma once

#include <string>
#include <vector>

#include "korva_model_store.h"

namespace korva {

struct MpsLine {
    int number = 0;  // 1-based line number in the file
    std::string text;
};

struct MpsSection {
    std::string keyword;             // QUADOBJ, QSECTION, QMATRIX, QCMATRIX, CSECTION
    MpsLine header;                  // the section line itself
    std::vector<MpsLine> lines;      // its data lines (comments and blank lines left out)
};

struct MpsSplit {
    bool named = false;              // the NAME line gives a name (else the reader makes one up)
    bool maximise = false;           // OBJSENSE MAX (or MAXIMIZE)
    bool taken = false;              // something was taken out: read `rest` instead of the file
    std::string rest;                // the file with those lines turned into comment lines
    std::vector<MpsSection> sections;
};

// Reads the file (decompressing a gzip file) and splits it. False when it
// cannot be opened.
bool split_mps_file(const char* file_name, MpsSplit& split);

// Puts the quadratic terms and cones of the sections into the store, with
// the rows, columns and objective row the reader found. On a fault (a name
// that is not in the model, a value that is not a number, an unknown cone
// type) returns false with the line's number and text.
bool load_mps_sections(const MpsSplit& split, const std::vector<std::string>& row_names,
                       const std::vector<std::string>& column_names, const std::string& objective_name,
                       ModelStore& s, MpsLine& fault);

// The sections that write the quadratic terms (ordered by row, the
// objective's first) and the store's cones, to go before ENDATA; empty when
// there are none.
std::string mps_sections_text(const ModelStore& s, const std::vector<ModelStore::QuadraticTerm>& terms,
                              const std::vector<std::string>& row_names,
                              const std::vector<std::string>& column_names);

}  // namespace korva
