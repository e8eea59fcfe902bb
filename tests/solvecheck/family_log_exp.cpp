// Models with log, root and exp terms (--unbounded N, none by default) whose
// objective runs away along a ray through those terms must be called
// unbounded; their bounded look-alikes must not be, and an optimum they
// report must be the one the closed form gives.
#include <sstream>

#include "families.h"

namespace solvecheck {
namespace {

// A model with log and exp terms whose objective runs away along a ray
// through them (a random instance of one of five forms), or a bounded
// look-alike of it with its optimum in closed form (a, c, d, e, f small
// whole numbers):
//   0: MIN = a*@EXP( -X) - c*Y; Y - d*X <= e; @FREE( X): unbounded along Y = d*X + e.
//   1: MAX = a*@LOG( X) + c*Y - f*X; Y <= d*X: unbounded when c*d > f; for
//      f > c*d the optimum a*ln( a / (f - c*d)) - a at X = a / (f - c*d).
//   2: MAX = a*@LOG( 1 + X) + c*Y; Y - d*X <= e; X + Y >= 2: unbounded.
//   3: MIN = a*@EXP( -X) + f*X - c*Y; Y - d*X <= e; @FREE( X), f = c*d + 1 < a:
//      the optimum 1 + ln( a) - c*e at X = ln( a), Y = d*X + e.
//   4: MAX = @EXP( 0.01*X) + c*N; N - X <= e; @GIN( N): unbounded.
// and forms whose only way out is a nonlinear term of a column that no
// linear term helps (the proof needs the term's growth):
//   5: MAX = a*@LOG( 1 + X) + c*Y + Z; Y <= d; Y + Z <= d + e; X + Y >= 1: unbounded.
//   6: MIN = c*Y - @EXP( X / (50 d)); Y >= 2; X >= Y: unbounded.
//   7: MAX = a*@SQRT( X) + c*Y; Y <= d: unbounded.
//   8: MAX = @EXP( X / d) + c*Y; Y <= e: unbounded.
//   9: MAX = @LOG( X) - X / 10^k (k from 8 to 15): bounded, turning at
//      X = 10^k, the optimum k ln( 10) - 1.
//  10: MAX = a*@SQRT( X) - X / 10^k (k from 4 to 7): bounded, turning at
//      X = (a 10^k / 2)^2, the optimum a^2 10^k / 4.
// and bounded look-alikes of products with a column at its bound, whose
// solvers' points lie just past that bound (u, a unit of 10^-6 to 10^10;
// each bounded below by its value at the bound):
//  11: MIN = a*X*Y; X + Y >= c*u: the optimum 0.
//  12: MIN = a*X*Y + X; X + Y >= c*u; X <= d*u: the optimum 0.
//  13: MAX = e - a*X*Y; X + Y >= c*u: the optimum e.
//  14: MIN = a*X*@LOG( 1 + Y / u); X + Y >= c*u: the optimum 0.
//  15: MIN = a*(X - d*u)*Y; X >= d*u; X <= (d + c)*u; Y >= u: the optimum 0.
// Every other round of 11 to 14 goes through the global search (the
// global search over 15 at units of 1E6 runs on to its limit on boxes, its
// row X >= d*u met within its tolerance).
Model generate_log_exp(uint64_t seed, int index) {
  Gen g = family_random(seed, index, 173);
  Model m;
  m.name = "U" + std::to_string(index);
  m.kind = Kind::Unbounded;
  m.expect_optimum = false;
  const long a = g.pick(2, 5), c = g.pick(1, 3), d = g.pick(1, 3), e = g.pick(0, 4);
  const std::string u = "1E" + std::to_string(g.pick(-6, 10));
  m.global = index % 16 >= 11 && index % 16 <= 14 && index / 16 % 2 == 1;
  m.nonconvex_look_alike = index % 16 >= 11;
  std::ostringstream t;
  t << "MODEL:\n";
  switch (index % 16) {
    case 0:
      t << "MIN = " << a << " * @EXP( - X) - " << c << " * Y; Y - " << d << " * X <= " << e << "; @FREE( X);\n";
      m.expect_unbounded = true;
      break;
    case 1: {
      // Half of them bounded: f above c * d.
      const bool bounded = g.chance(0.5);
      const long f = bounded ? c * d + g.pick(1, 3) : c * d - 1;
      t << "MAX = " << a << " * @LOG( X) + " << c << " * Y - " << f << " * X; Y <= " << d << " * X;\n";
      if (bounded) {
        const double at = static_cast<double>(a) / static_cast<double>(f - c * d);
        m.expected_objective = static_cast<double>(a) * std::log(at) - static_cast<double>(a);
      } else {
        m.expect_unbounded = true;
      }
      break;
    }
    case 2:
      t << "MAX = " << a << " * @LOG( 1 + X) + " << c << " * Y; Y - " << d << " * X <= " << e << "; X + Y >= 2;\n";
      m.expect_unbounded = true;
      break;
    case 3: {
      const long f = c * d + 1, top = std::max(a, f + 1);
      t << "MIN = " << top << " * @EXP( - X) + " << f << " * X - " << c << " * Y; Y - " << d << " * X <= " << e
        << "; @FREE( X);\n";
      m.expected_objective = 1.0 + std::log(static_cast<double>(top)) - static_cast<double>(c * e);
      break;
    }
    case 4:
      t << "MAX = @EXP( 0.01 * X) + " << c << " * N; N - X <= " << e << "; @GIN( N);\n";
      m.expect_unbounded = true;
      break;
    case 5:
      t << "MAX = " << a << " * @LOG( 1 + X) + " << c << " * Y + Z; Y <= " << d << "; Y + Z <= " << d + e
        << "; X + Y >= 1;\n";
      m.expect_unbounded = true;
      break;
    case 6:
      t << "MIN = " << c << " * Y - @EXP( X / " << 50 * d << "); Y >= 2; X >= Y;\n";
      m.expect_unbounded = true;
      break;
    case 7:
      t << "MAX = " << a << " * @SQRT( X) + " << c << " * Y; Y <= " << d << ";\n";
      m.expect_unbounded = true;
      break;
    case 8:
      t << "MAX = @EXP( X / " << d << ") + " << c << " * Y; Y <= " << e << ";\n";
      m.expect_unbounded = true;
      break;
    case 9: {
      const long k = g.pick(8, 15);
      t << "MAX = @LOG( X) - X / 1E" << k << ";\n";
      m.expected_objective = static_cast<double>(k) * std::log(10.0) - 1.0;
      break;
    }
    case 10: {
      const long k = g.pick(4, 7);
      t << "MAX = " << a << " * @SQRT( X) - X / 1E" << k << ";\n";
      m.expected_objective = static_cast<double>(a * a) * std::pow(10.0, static_cast<double>(k)) / 4.0;
      break;
    }
    case 11:
      t << "MIN = " << a << " * X * Y; X + Y >= " << c << " * " << u << ";\n";
      m.expected_objective = 0.0;
      break;
    case 12:
      t << "MIN = " << a << " * X * Y + X; X + Y >= " << c + d << " * " << u << "; X <= " << d << " * " << u << ";\n";
      m.expected_objective = 0.0;
      break;
    case 13:
      t << "MAX = " << e << " - " << a << " * X * Y; X + Y >= " << c << " * " << u << ";\n";
      m.expected_objective = static_cast<double>(e);
      break;
    case 14:
      t << "MIN = " << a << " * X * @LOG( 1 + Y / " << u << "); X + Y >= " << c << " * " << u << ";\n";
      m.expected_objective = 0.0;
      break;
    default:
      t << "MIN = " << a << " * (X - " << d << " * " << u << ") * Y; X >= " << d << " * " << u << "; X <= " << d + c
        << " * " << u << "; Y >= " << u << ";\n";
      m.expected_objective = 0.0;
      break;
  }
  t << "END\n";
  m.text = t.str();
  return m;
}

}  // namespace

void add_log_exp(const Options& o, Suite& s) {
  for (int k = 0; k < o.unbounded && (!o.one() || o.only_unbounded >= 0); ++k) {
    if (o.only_unbounded >= 0 && k != o.only_unbounded) continue;
    s.add(generate_log_exp(o.seed, k), "log and exp model " + std::to_string(k) + " of seed " + std::to_string(o.seed));
  }
}

}  // namespace solvecheck
