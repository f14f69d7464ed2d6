// The bytes of a match recording (format 2) as the writer and the reader of
// app/match_tape.h both know them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace tdx::tape {

inline constexpr char kMagic[8] = {'T', 'D', 'X', 'R', 'P', 'L', 'A', 'Y'};
inline constexpr size_t kChunk = 1 << 16;
inline constexpr size_t kMaxVersion = 64;
// A snapshot of ours is about a hundred kilobytes; more is damage.
inline constexpr uint32_t kMaxSnapshot = 4u << 20;
// A frame longer than this would make the rules catch up for ever; the real clock never
// gives one in play.
inline constexpr double kMaxFrameSeconds = 600;
inline constexpr double kMaxClock = 1e9;

// What a frame carries besides its flag byte.
enum FrameFlag : uint8_t {
  kRawTimes = 1,   // two f64: now and end
  kStep = 2,       // one f64 step: now = previous now + step, end = now
  kMicros = 4,     // two counts of whole microseconds: from the last start, and to the end
  kControls = 8,   // twelve control bytes
  kSetup = 16,     // the set-up, 164 bytes
  kScored = 32,    // a count, then per round: u32 round, i8 winner, u64 digest
  kSetupNow = 64,  // with kSetup: the set-up takes effect as the frame begins
  kEnd = 0xFF,     // no frame follows
};
inline constexpr uint8_t kKnownFlags =
    kRawTimes | kStep | kMicros | kControls | kSetup | kScored | kSetupNow;

inline std::string Why(const std::string& path, const std::string& what) {
  return path + ": " + what;
}

}  // namespace tdx::tape
