// The library's fold of an opcode over constant arguments, shared with the
// engine: the engine writes a data-only subexpression of a linear row as the
// value the library would compute when reading the row, so the loaded model
// is the same either way.
#pragma once

namespace korva {

// The value of one opcode of the instruction code (scalar_opcodes.h) over
// count constant arguments (1..64, in program order), as KSloadNLPCode folds
// them when it reads a linear row: 0, KSERR_NOT_AVAILABLE for an opcode it
// does not fold, or the code of a value outside the function's domain.
int fold_constants(int opcode, int count, const double* arguments, double& value);

}  // namespace korva
