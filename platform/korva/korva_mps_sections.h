// The sections of an MPS file beyond the linear program: the quadratic
// sections QUADOBJ, QSECTION, QMATRIX and QCMATRIX and the cone section
// CSECTION. The MPS reader (korva_mps_reader.cpp) collects their records;
// they are put into the store here, and written back for the MPS writer.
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
    std::vector<std::string> head;   // its words after the keyword (QSECTION, QCMATRIX: the row name)
    struct Record {
        MpsLine line;
        std::vector<std::string> fields;  // names and values in order, as the reader cut them
    };
    std::vector<Record> records;
};

bool is_mps_extra_section(const std::string& keyword);

// Puts the quadratic terms and cones of the sections into the store, with
// the rows, columns and objective row the reader found. On a fault (a name
// that is not in the model, a value that is not a number, an unknown cone
// type) returns false with the line's number and text.
bool load_mps_sections(const std::vector<MpsSection>& sections, const std::vector<std::string>& row_names,
                       const std::vector<std::string>& column_names, const std::string& objective_name,
                       ModelStore& s, MpsLine& fault);

// The sections that write the quadratic terms (ordered by row, the
// objective's first) and the store's cones, to go before ENDATA; empty when
// there are none.
std::string mps_sections_text(const ModelStore& s, const std::vector<ModelStore::QuadraticTerm>& terms,
                              const std::vector<std::string>& row_names,
                              const std::vector<std::string>& column_names);

}  // namespace korva
