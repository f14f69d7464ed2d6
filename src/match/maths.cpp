#include "match/maths.h"

#include <cfloat>

// The maths below, and the rules that use it, give the same bits on every machine only if
// each operation is rounded once to double: refuse to build where that does not hold.
#if defined(__FAST_MATH__)
#error \
    "the match must not be built with -ffast-math: it reorders the rules' arithmetic, so matches would differ between machines"
#endif
#if !defined(FLT_EVAL_METHOD) || FLT_EVAL_METHOD != 0
#error \
    "the match needs double arithmetic without excess precision (FLT_EVAL_METHOD 0; on 32-bit x86 build with -msse2 -mfpmath=sse), or matches would differ between machines"
#endif

namespace tdx::maths {

namespace {

// A quarter turn in three pieces: the first two have few enough bits that a multiple n of
// them (|n| < 2^20) is exact, so x - n * pi/2 keeps nearly all its bits even where it
// nearly cancels.
constexpr double kHalfPi1 = 0x1.921fb544p+0;
constexpr double kHalfPi2 = 0x1.0b4611a6p-34;
constexpr double kHalfPi3 = 0x1.3198a2e037073p-69;
constexpr double kTwoOverPi = 0x1.45f306dc9c883p-1;
// pi/2 as a double and what it leaves out.
constexpr double kHalfPiHi = 0x1.921fb54442d18p+0;
constexpr double kHalfPiLo = 0x1.1a62633145c07p-54;

// x as r + n * pi/2 with |r| <= pi/4 (a hair more from rounding), and n's quarter 0..3.
double Reduce(double x, int& quarter) {
  const double n = std::nearbyint(x * kTwoOverPi);
  const double r = ((x - n * kHalfPi1) - n * kHalfPi2) - n * kHalfPi3;
  double q = std::fmod(n, 4.0);
  if (q < 0) q += 4;
  quarter = static_cast<int>(q);
  return r;
}

// Taylor polynomials: for |r| <= pi/4 the first term left out is below 1e-19 of the value.
double SinNear(double r) {
  const double z = r * r;
  const double p =
      -1.0 / 6 +
      z * (1.0 / 120 +
           z * (-1.0 / 5040 + z * (1.0 / 362880 + z * (-1.0 / 39916800 +
                                                       z * (1.0 / 6227020800 +
                                                            z * (-1.0 / 1307674368000 +
                                                                 z * (1.0 / 355687428096000)))))));
  return r + (r * z) * p;
}

double CosNear(double r) {
  const double z = r * r;
  const double p =
      1.0 / 24 +
      z * (-1.0 / 720 +
           z * (1.0 / 40320 +
                z * (-1.0 / 3628800 +
                     z * (1.0 / 479001600 +
                          z * (-1.0 / 87178291200 +
                               z * (1.0 / 20922789888000 + z * (-1.0 / 6402373705728000)))))));
  const double half = 0.5 * z;
  const double w = 1 - half;
  // 1 - z/2 rounds away what (1 - w) - z/2 gives back: added with the small terms.
  return w + (((1 - w) - half) + (z * z) * p);
}

// atan(k / 8) for k = 0..8, as a double and what it leaves out.
constexpr double kAtanHi[9] = {0,
                               0x1.fd5ba9aac2f6ep-4,
                               0x1.f5b75f92c80ddp-3,
                               0x1.6f61941e4def1p-2,
                               0x1.dac670561bb4fp-2,
                               0x1.1e00babdefeb4p-1,
                               0x1.4978fa3269ee1p-1,
                               0x1.700a7c5784634p-1,
                               0x1.921fb54442d18p-1};
constexpr double kAtanLo[9] = {0,
                               -0x1.cd37686760c17p-59,
                               0x1.8ab6e3cf7afbdp-57,
                               -0x1.c63aae6f6e918p-56,
                               0x1.a2b7f222f65e2p-56,
                               -0x1.928df287a668fp-58,
                               0x1.2419a87f2a458p-56,
                               -0x1.8c34d25aadef6p-56,
                               0x1.1a62633145c07p-55};

// atan of 0 <= a <= 1: atan(c) + atan(t) with c the nearest eighth and
// t = (a - c) / (1 + a c), |t| <= 1/16, where the series needs eight terms.
double AtanUnit(double a) {
  const int k = static_cast<int>(std::nearbyint(a * 8));
  const double c = k / 8.0;
  const double t = (a - c) / (1 + a * c);
  const double z = t * t;
  const double p =
      -1.0 / 3 +
      z * (1.0 / 5 +
           z * (-1.0 / 7 + z * (1.0 / 9 + z * (-1.0 / 11 + z * (1.0 / 13 + z * (-1.0 / 15))))));
  const double series = t + (t * z) * p;
  return kAtanHi[k] + (kAtanLo[k] + series);
}

}  // namespace

double Sin(double x) {
  if (!std::isfinite(x)) return x - x;   // NaN
  if (std::fabs(x) < 0x1p-26) return x;  // x^3/6 is below half a unit; keeps -0
  int quarter = 0;
  const double r = Reduce(x, quarter);
  switch (quarter) {
    case 0: return SinNear(r);
    case 1: return CosNear(r);
    case 2: return -SinNear(r);
    default: return -CosNear(r);
  }
}

double Cos(double x) {
  if (!std::isfinite(x)) return x - x;
  int quarter = 0;
  const double r = Reduce(x, quarter);
  switch (quarter) {
    case 0: return CosNear(r);
    case 1: return -SinNear(r);
    case 2: return -CosNear(r);
    default: return SinNear(r);
  }
}

double Atan(double x) {
  if (std::isnan(x)) return x + x;
  const double a = std::fabs(x);
  if (a < 0x1p-27) return x;  // x^3/3 is below half a unit; keeps -0
  // Beyond 1: a quarter turn less the arc tangent of the reciprocal (infinity gives 0).
  const double v = a > 1 ? kHalfPiHi - (AtanUnit(1 / a) - kHalfPiLo) : AtanUnit(a);
  return std::signbit(x) ? -v : v;
}

double Hypot(double x, double y) {
  double a = std::fabs(x), b = std::fabs(y);
  if (std::isinf(a) || std::isinf(b)) return INFINITY;
  if (std::isnan(a) || std::isnan(b)) return a + b;
  if (a < b) {
    const double t = a;
    a = b;
    b = t;
  }
  // Powers of two scale exactly: the squares neither overflow nor lose bits below the
  // smallest normal number.
  double scale = 1;
  if (a > 0x1p500) {
    a *= 0x1p-600;
    b *= 0x1p-600;
    scale = 0x1p600;
  } else if (a < 0x1p-500) {
    a *= 0x1p600;
    b *= 0x1p600;
    scale = 0x1p-600;
  }
  return std::sqrt(a * a + b * b) * scale;
}

}  // namespace tdx::maths
