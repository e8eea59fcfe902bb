// The LP-format reader: the algebraic text format that many tools write.
//
//   Maximize | Minimize (also max, min, maximum, minimum, maximise, minimise)
//    [name:] linear terms [+ [ quadratic terms ] / 2] [constant]
//   Subject To (also st, s.t., such that; lazy constraints and user cuts
//   are read as rows)
//    [name:] terms (<, <=, =<, >, >=, =>, =) number
//    [name:] number (<= | >=) terms [(<= | >=) number]
//   Bounds: x <= 4, x >= -2, -2 <= x <= 4, x = 3, x free, with inf and infinity
//   General | Generals | Gen | Integer(s), Binary | Binaries | Bin,
//   Semi-continuous | Semis | Semi: lists of names
//   SOS: [name:] S1:: x1:1 x2:2 ... (the numbers order the members)
//   End
//
// A term is a signed number (".5" is a number: names do not start with a
// digit or a period), a name with an optional coefficient, or within
// brackets a product x * y or a square x ^ 2 with an optional coefficient.
// Terms may go on over lines; section words are read as such only first on
// a line; "\" starts a comment to the end of the line, "\* ... *\" one that
// may span lines. Constants on the side of the terms move to the right-hand
// side.
#pragma once

#include <string>

#include "korva_model_store.h"

namespace korva {

// Reads the file into `out` (replaced only on success). Returns KSERR_NONE,
// KSERR_CANNOT_OPEN_FILE, or KSERR_FILE_FORMAT with the number of the line
// at fault and what is wrong.
int read_lp_file(const char* file_name, ModelStore& out, int& fault_line, std::string& fault_text);

}  // namespace korva
