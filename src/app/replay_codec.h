// Format 1 of the recordings, which earlier builds wrote and every build still plays:
// everything the game was given from the program's start, frame by frame (the clock, key
// changes, mouse moves and clicks, each reading of tandrix.cfg), with the seed and the set-up
// it started from, and the digest of every scored round. Played back through the same frame
// step, a recording gives the same rounds; the digests prove it. Matches are now recorded
// in format 2 (app/match_tape.h); app/replay.h plays and records both.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "match/match.h"
#include "menu/settings.h"
#include "platform/platform.h"

namespace tdx {

inline constexpr uint32_t kReplayFormat = 1;
// The first bytes of a format-1 file.
inline constexpr char kReplayMagic[8] = {'T', 'D', 'X', 'R', 'P', 'L', 'A', 'Y'};

struct ReplayFrame {
  double now = 0;  // the clock at the frame's start
  double end = 0;  // the clock at its end (the next frame measures its delta from here)
  std::vector<std::pair<uint8_t, uint8_t>> keys;  // key code, new state
  std::vector<MouseEvent> mouse;
  // What reading tandrix.cfg gave in this frame, if it gave something new.
  bool setupChanged = false;
  bool setupMissing = false;  // the file could not be read in this frame
  SettingsBlock setup{};
  std::vector<ScoredRound> scored;
};

struct Replay {
  std::string version;  // the game version that recorded it
  uint64_t seed = 0;
  uint8_t start = 0;      // 0 from the menu, 1 --start deathmatch, 2 --start team_deathmatch
  SettingsBlock setup{};  // as read at start-up
  std::vector<ReplayFrame> frames;
};

// The clock of a recording's frames, which each frame is read against.
struct ReplayClock {
  double prevNow = 0, step = 0, firstNow = 0;
  bool haveStep = false;
};

// The frames of a format-1 recording, read one at a time from its unpacked bytes, so a
// recording takes no more memory than those bytes whatever it claims.
class ReplayFrames {
 public:
  void Take(std::vector<uint8_t> payload, uint32_t count);
  // The next frame: true with it, false with an empty `error` at the end, or false with
  // what is wrong (not naming the file).
  bool Next(ReplayFrame& f, std::string& error);
  // Reads every frame once without keeping any, then starts again from the first: a
  // recording damaged anywhere is refused before any of it plays.
  bool CheckAll(std::string& error);

 private:
  std::vector<uint8_t> payload_;
  size_t at_ = 0;
  uint32_t count_ = 0, next_ = 0;
  ReplayClock clock_;
};

// The file's bytes; DecodeReplay says what is wrong (not naming the file) on failure.
std::vector<uint8_t> EncodeReplay(const Replay& r);
bool DecodeReplay(const std::vector<uint8_t>& bytes, Replay& r, std::string& error);
// Whole files; errors name the file. Saving writes a temporary file and renames it.
bool SaveReplay(const std::string& path, const Replay& r, std::string& error);
bool LoadReplay(const std::string& path, Replay& r, std::string& error);
// For playing: the header into `r` (its frame list stays empty), the frames into `frames`.
bool OpenReplay(const std::string& path, Replay& r, ReplayFrames& frames, std::string& error);

// Stands in for tandrix.cfg during a replay: gives the recorded set-up of the frame being
// played and never writes.
class ReplaySetupStore : public SettingsStore {
 public:
  explicit ReplaySetupStore(const Replay& r) : current_(r.setup) {}
  void Frame(const ReplayFrame& f);
  bool Load(SettingsBlock& out, std::string& error) override;
  bool Save(const SettingsBlock&, std::string&) override { return true; }

 private:
  SettingsBlock current_;
  bool missing_ = false;
};

}  // namespace tdx
