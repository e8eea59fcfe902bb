// The library's fold of an opcode over constant arguments, shared with the
// engine: the engine writes a data-only subexpression of a linear row as the
// value the library would compute when reading the row, so the loaded model
// is the same either way.
#pragma once

#include <cfloat>
#include <cmath>

namespace korva {

// std::pow(a, b), the power the library and the engine both compute. A square
// that a double holds exactly (the usual square of a difference of data) is
// the product: pow returns exactly that value too, since its error is far
// below half a unit in the last place and an exact result is no tie. The
// product raises no flag pow would not (pow also raises inexact then; nothing
// reads the flags but the callable library, which clears them).
inline double power_value(double a, double b) {
    if (b == 2.0) {
        const double p = a * a;
        if (std::isgreaterequal(p, DBL_MIN) && std::islessequal(p, DBL_MAX) && std::fma(a, a, -p) == 0.0) return p;
    }
    return std::pow(a, b);
}

// The value of one opcode of the instruction code (scalar_opcodes.h) over
// count constant arguments (1..64, in program order), as KSloadNLPCode folds
// them when it reads a linear row: 0, KSERR_NOT_AVAILABLE for an opcode it
// does not fold, or the code of a value outside the function's domain.
int fold_constants(int opcode, int count, const double* arguments, double& value);

}  // namespace korva
