// The MPS reader: fixed-format and free-format MPS files (also gzip-
// compressed) into a model store.
//
// Fixed format reads a data record by its columns (fields at columns 2-3,
// 5-12, 15-22, 25-36, 40-47 and 50-61), so names may hold blanks; a field
// that starts with "$" begins a comment to the end of the record. A record
// that does not fit these columns (a long name or number, a TAB) is read by
// its words, as free format reads every record. A blank name field on a
// COLUMNS, RHS, RANGES or BOUNDS record repeats the name before it.
#pragma once

#include <string>

#include "korva_model_store.h"
#include "korva_mps_sections.h"

namespace korva {

// Reads the file into `out` (replaced only on success). Returns KSERR_NONE,
// KSERR_CANNOT_OPEN_FILE, or KSERR_FILE_FORMAT with the faulty line in
// `fault` (number 0: the file as a whole).
int read_mps_file(const char* file_name, bool fixed, ModelStore& out, MpsLine& fault);

// The file's bytes, decompressed when it is a gzip file. False when it cannot be read.
bool read_model_file_text(const char* file_name, std::string& text);

}  // namespace korva
