// The game's own sine, cosine, arc tangent and distance (match/maths.h): close to the C
// library's over every value the rules give them, exact where the answer is, and the
// rules' choice between the two by the rules version.
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <limits>
#include <numbers>
#include <random>
#include <string>

#include "match/maths.h"

namespace tdx {
namespace {

// How many doubles lie between a and b (0 when they are the same number).
double UlpsApart(double a, double b) {
  // Equal values, 0.0 and -0.0 among them since they compare equal, count as zero apart before any
  // bit pattern is read.
  if (a == b) return 0;
  // Maps a double's bits onto a signed integer line on which neighbouring doubles differ by
  // exactly one, so subtracting two mapped values counts the doubles between them.
  auto ordered = [](double v) {
    const auto bits = std::bit_cast<int64_t>(v);
    // Non-negative doubles already order by their bit pattern; a negative one reads as a negative
    // int64 and is reflected by min() - bits, so larger magnitudes map further below zero. For
    // example, -0.0 has bits equal to min() and maps to 0, the same as +0.0.
    return bits < 0 ? std::numeric_limits<int64_t>::min() - bits : bits;
  };
  return std::fabs(static_cast<double>(ordered(a) - ordered(b)));
}

// One row of the accuracy table: the game's function and the library's behind one two-argument
// signature (the one-argument functions ignore y), and how that row draws its inputs.
struct Range {
  const char* function;
  const char* values;  // what the rules give it
  std::function<double(double, double)> ours, library;
  // Fills x and, for hypot, y from the generator it is handed; since each row reseeds that
  // generator, a row's inputs repeat from run to run.
  std::function<void(std::mt19937_64&, double&, double&)> draw;
};

// A new distribution is built for each draw, so the result depends only on the generator's state
// and the bounds.
double Uniform(std::mt19937_64& g, double lo, double hi) {
  return std::uniform_real_distribution<double>(lo, hi)(g);
}

// For each range, draws 200000 inputs, prints the largest distance in ulps from the C library and
// the share of inputs that differ at all, and fails a range whose largest distance is over 3.
TEST(MatchMaths, StaysWithinAFewUnitsInTheLastPlaceOfTheCLibrary) {
  // Multiplies drawn degrees into radians: a draw of 90 becomes pi/2.
  constexpr double kDeg = std::numbers::pi / 180;
  const Range ranges[] = {
      // Headings and the angles of the weapons: degrees, a turn or two either side.
      {"sin", "headings -720..720 degrees", [](double x, double) { return maths::Sin(x); },
       [](double x, double) { return std::sin(x); },
       [&](std::mt19937_64& g, double& x, double&) { x = Uniform(g, -720, 720) * kDeg; }},
      {"cos", "headings -720..720 degrees", [](double x, double) { return maths::Cos(x); },
       [](double x, double) { return std::cos(x); },
       [&](std::mt19937_64& g, double& x, double&) { x = Uniform(g, -720, 720) * kDeg; }},
      // Whole degrees, as start headings and computer plans meet them.
      {"sin", "whole degrees 0..720", [](double x, double) { return maths::Sin(x); },
       [](double x, double) { return std::sin(x); },
       [&](std::mt19937_64& g, double& x, double&) { x = static_cast<double>(g() % 721) * kDeg; }},
      {"cos", "whole degrees 0..720", [](double x, double) { return maths::Cos(x); },
       [](double x, double) { return std::cos(x); },
       [&](std::mt19937_64& g, double& x, double&) { x = static_cast<double>(g() % 721) * kDeg; }},
      // Slopes between two arena points: any ratio of differences up to the arena's size.
      {"atan", "slopes of arena differences", [](double x, double) { return maths::Atan(x); },
       [](double x, double) { return std::atan(x); },
       [](std::mt19937_64& g, double& x, double&) {
         // A signed numerator up to 608 over a positive denominator from 0.001 gives magnitudes up
         // to about 608 / 0.001 = 608000, with a random sign flip on top.
         x = Uniform(g, -608, 608) / Uniform(g, 1e-3, 608) * (g() % 2 ? 1 : -1);
       }},
      {"atan", "small slopes", [](double x, double) { return maths::Atan(x); },
       [](double x, double) { return std::atan(x); },
       [](std::mt19937_64& g, double& x, double&) {
         // Scales a value in [-1, 1) by 2 to the power -k for k from 0 to 39, reaching slopes near
         // 2^-39, about 1.8e-12, where atan(x) is close to x.
         x = std::ldexp(Uniform(g, -1, 1), -static_cast<int>(g() % 40));
       }},
      // Distances across the arena, and past its edges.
      {"hypot", "arena differences", [](double x, double y) { return maths::Hypot(x, y); },
       [](double x, double y) { return std::hypot(x, y); },
       [](std::mt19937_64& g, double& x, double& y) {
         x = Uniform(g, -1000, 1000);
         y = Uniform(g, -1000, 1000);
       }},
  };
  constexpr int kDraws = 200000;
  std::printf("%-6s %-30s %10s %10s\n", "", "values", "most ulps", "differ");
  for (const Range& r : ranges) {
    // Every range starts from the same seed, so a failure can be reproduced for one row alone.
    std::mt19937_64 g(12345);
    double most = 0, worstX = 0;
    int differ = 0;
    for (int i = 0; i < kDraws; ++i) {
      double x = 0, y = 0;
      r.draw(g, x, y);
      const double apart = UlpsApart(r.ours(x, y), r.library(x, y));
      // Adds one for each draw with any difference, giving the percentage printed below.
      differ += apart > 0;
      if (apart > most) {
        most = apart;
        // Only x is kept, so for hypot the failure message shows the worst x without its y.
        worstX = x;
      }
    }
    std::printf("%-6s %-30s %10.0f %9.2f%%\n", r.function, r.values, most, 100.0 * differ / kDraws);
    // The C library is itself within about half a unit of the true value.
    EXPECT_LE(most, 3) << r.function << " over " << r.values << ", worst at " << worstX;
  }
}

TEST(MatchMaths, IsExactWhereTheAnswerIs) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double halfPi = std::numbers::pi / 2;
  const struct {
    const char* what;
    double got, want;
  } cases[] = {
      {"sin 0", maths::Sin(0.0), 0.0},
      {"cos 0", maths::Cos(0.0), 1.0},
      {"sin of pi/2 as a double", maths::Sin(halfPi), 1.0},
      {"cos of pi as a double", maths::Cos(std::numbers::pi), -1.0},
      {"sin of pi as a double: its distance from pi", maths::Sin(std::numbers::pi),
       std::sin(std::numbers::pi)},
      {"atan 0", maths::Atan(0.0), 0.0},
      {"atan 1", maths::Atan(1.0), std::numbers::pi / 4},
      {"atan of infinity", maths::Atan(inf), halfPi},
      {"atan of -infinity", maths::Atan(-inf), -halfPi},
      {"hypot 3 4", maths::Hypot(3, -4), 5.0},
      {"hypot 0 0", maths::Hypot(0, 0), 0.0},
      {"hypot of an infinity and a NaN", maths::Hypot(nan, -inf), inf},
      {"hypot without overflow", maths::Hypot(0x3p1000, 0x4p1000), 0x5p1000},
      {"hypot without underflow", maths::Hypot(0x3p-1070, 0x4p-1070), 0x5p-1070},
  };
  // Exact equality throughout: the sine of the double nearest pi expects the library's tiny
  // nonzero result, not 0. Squaring 3·2^1000 would pass the double range (about 2^1024), and
  // squaring 3·2^-1070 would fall to zero, so the exact 5·2^1000 and 5·2^-1070 results show Hypot
  // does not square its arguments directly. An infinite argument wins over a NaN, as in the C
  // library.
  for (const auto& c : cases) EXPECT_EQ(c.got, c.want) << c.what;
  // EXPECT_EQ cannot tell -0.0 from 0.0, so the sign of a zero result is checked on its own.
  EXPECT_TRUE(std::signbit(maths::Sin(-0.0)));
  EXPECT_TRUE(std::signbit(maths::Atan(-0.0)));
  for (double v : {nan, inf, -inf}) {
    EXPECT_TRUE(std::isnan(maths::Sin(v))) << v;
    EXPECT_TRUE(std::isnan(maths::Cos(v))) << v;
  }
  // A NaN gives NaN; the infinity-and-NaN hypot case above is the one exception.
  EXPECT_TRUE(std::isnan(maths::Atan(nan)));
  EXPECT_TRUE(std::isnan(maths::Hypot(nan, 1)));
}

// Checks with exact equality on 10000 draws in [-20, 20]; a reduction that treats negative
// arguments apart from positive ones would break these by a last bit.
TEST(MatchMaths, SymmetriesHoldBitForBit) {
  std::mt19937_64 g(7);
  for (int i = 0; i < 10000; ++i) {
    const double x = Uniform(g, -20, 20);
    EXPECT_EQ(maths::Sin(-x), -maths::Sin(x)) << x;
    EXPECT_EQ(maths::Cos(-x), maths::Cos(x)) << x;
    EXPECT_EQ(maths::Atan(-x), -maths::Atan(x)) << x;
    // Swaps both the signs and the order of the arguments at once.
    EXPECT_EQ(maths::Hypot(x, 1.5), maths::Hypot(-1.5, -x)) << x;
  }
}

TEST(MatchMaths, RulesOneUseTheCLibraryAndLaterRulesTheGamesOwn) {
  std::mt19937_64 g(3);
  // Rules 1 must give the library's results bit for bit and rules 2 the game's own.
  const RulesMaths one = MathsOfRules(1), two = MathsOfRules(2);
  int ownDiffers = 0;
  for (int i = 0; i < 1000; ++i) {
    const double x = Uniform(g, -10, 10), y = Uniform(g, -10, 10);
    EXPECT_EQ(one.Sin(x), std::sin(x));
    EXPECT_EQ(one.Cos(x), std::cos(x));
    EXPECT_EQ(one.Atan(x), std::atan(x));
    EXPECT_EQ(one.Hypot(x, y), std::hypot(x, y));
    EXPECT_EQ(two.Sin(x), maths::Sin(x));
    EXPECT_EQ(two.Cos(x), maths::Cos(x));
    EXPECT_EQ(two.Atan(x), maths::Atan(x));
    EXPECT_EQ(two.Hypot(x, y), maths::Hypot(x, y));
    ownDiffers += two.Sin(x) != std::sin(x);
  }
  // At least one draw must differ; otherwise the rules 2 checks would also pass if both rules used
  // the library.
  EXPECT_GT(ownDiffers, 0) << "the game's own sine is not the library's under another name";
}

}  // namespace
}  // namespace tdx
