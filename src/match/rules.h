// Which rules a match is played under. Recordings and network machines carry the number:
// a recording plays under the rules it was made with, and machines of a network match
// must all play the same ones.
#pragma once

#include <cstdint>

namespace tdx {

// Rules 1 computed sines, cosines, arc tangents and distances with the C library of the
// machine, whose last bits differ between machines and builds: its matches play the same
// only on the kind of machine they were made on. Rules 2 compute them with the game's own
// maths (match/maths.h), the same on every machine. New matches play the newest rules.
inline constexpr uint32_t kRulesVersion = 2;
inline constexpr uint32_t kOldestRulesVersion = 1;

inline bool PlaysRules(uint32_t rules) {
  return rules >= kOldestRulesVersion && rules <= kRulesVersion;
}

}  // namespace tdx
