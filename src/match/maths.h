// The game's own sine, cosine, arc tangent and distance. Every machine steps a match
// alike only if the rules compute the same bits everywhere; the C libraries of different
// machines (and WebAssembly's) disagree in the last bits of these functions, so the rules
// use these instead: argument reduction and polynomials in plain double arithmetic (+, -,
// *, / and sqrt only, each rounded once: the match is built without fused multiply-adds
// and without extended precision), which IEEE-754 defines to the bit. Each is within a
// couple of units in the last place of the true value over the values the rules meet.
#pragma once

#include <cmath>
#include <cstdint>

namespace tdx {

namespace maths {

// Accurate for |x| up to about 800 000 (a quarter turn times 2^19); beyond that the
// results stay the same on every machine but lose accuracy.
double Sin(double x);
double Cos(double x);
double Atan(double x);
// sqrt(x * x + y * y) without overflow or underflow on the way.
double Hypot(double x, double y);

}  // namespace maths

// The maths of one version of the rules: version 1 the C library's, later ones the game's
// own. Cheap to copy; every rule that needs one of these functions takes it from the match.
struct RulesMaths {
  bool own = true;

  double Sin(double x) const { return own ? maths::Sin(x) : std::sin(x); }
  double Cos(double x) const { return own ? maths::Cos(x) : std::cos(x); }
  double Atan(double x) const { return own ? maths::Atan(x) : std::atan(x); }
  double Hypot(double x, double y) const { return own ? maths::Hypot(x, y) : std::hypot(x, y); }
};

inline RulesMaths MathsOfRules(uint32_t rules) { return RulesMaths{rules >= 2}; }

}  // namespace tdx
