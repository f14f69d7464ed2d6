// Recorded runs played back and checked, and live runs recorded: a Session plays either
// format of recording (format 1 in app/replay_codec.h, format 2 in app/match_tape.h) through
// the same frame step, and keeps every match a live run plays in the replays folder
// (app/replay_folder.h).
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/game.h"
#include "app/match_tape.h"
#include "app/replay_codec.h"
#include "app/replay_folder.h"
#include "menu/settings.h"
#include "platform/platform.h"

namespace tdx {

// Checks a replayed frame's scored rounds against the recorded ones. Returns false with
// `error` saying at which round and frame they differ.
bool CheckScoredRounds(const std::vector<ScoredRound>& recorded,
                       const std::vector<ScoredRound>& replayed, uint64_t frame,
                       std::string& error);

class FrameClock;

// What a replay plays: a format-1 recording (its header and its frames) or a format-2 one;
// all null for a live run.
struct ReplaySource {
  const Replay* replay = nullptr;
  ReplayFrames* frames = nullptr;
  TapeReader* tape = nullptr;
  const TapeHeader* header = nullptr;
};

// A recording of either format opened to be played back.
struct OpenedRecording {
  int format = 0;  // 1 or 2
  Replay replay;   // format 1: its header and its frames
  ReplayFrames frames;
  TapeReader tape;  // format 2
  TapeHeader header;

  uint64_t Seed() const { return format == 1 ? replay.seed : header.seed; }
  // The match a format-1 recording's command line asked for; a match recording needs none.
  uint8_t Start() const { return format == 1 ? replay.start : 0; }
  ReplaySource Source();
};

// Opens `path` in whichever format it is (a match recording is checked whole first); false
// with `error` naming the file and the fault.
bool OpenRecording(const std::string& path, OpenedRecording& r, std::string& error);

// A run as the frame loop plays it: live, or a recording played back and checked (format 1:
// the devices from the program's start; format 2: a match from its start). One frame at a
// time: input in, frame step, scored rounds out. Live runs and format-1 replays record every
// match they play in format 2 where RecordMatches says.
class Session {
 public:
  // The game's set-up store is set here, so make the session before start-up reads
  // tandrix.cfg.
  Session(Game& g, FrameClock& clock, uint64_t seed, const ReplaySource& source = {});
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;
  ~Session();

  // Every match played is kept in `keepIn`/replays/ (the newest kReplaysKept; "" none) and
  // written to `recordPath` ("" none).
  void RecordMatches(const std::string& keepIn, const std::string& recordPath);
  // A format-2 replay, after start-up: the match as it started, on screen.
  bool StartTape(std::string& error);

  bool Replaying() const { return replay_ != nullptr || tape_ != nullptr; }
  // Whether a recorded frame is left to play (always true for a live run).
  bool HasFrame();
  // Plays one frame. Live: `keys` and `mouse` are the platform's; a format-1 replay
  // replaces them with the recorded frame's, a format-2 replay replaces the people's
  // controls. Returns false when a replay differs from its recording.
  bool Frame(std::vector<MouseEvent>& mouse, const std::array<uint8_t, 256>* keys);
  // The rounds scored in the last frame.
  const std::vector<ScoredRound>& ScoredNow() const { return scoredNow_; }
  // After the last frame: a match still running is recorded as far as it went, and a
  // replay that stopped before its recording's last scored round differs from it (checked
  // only `toTheEnd`: a replay cut short on purpose is checked as far as it went).
  bool Finish(bool toTheEnd = true);
  const std::string& ReplayError() const { return replayError_; }
  // Why --record's file could not be written ("" when it was, or nothing asked for it).
  const std::string& RecordError() const { return recordError_; }
  // The last match recorded to --record's file or replays/ ("" none yet).
  const std::string& LastRecording() const { return lastRecording_; }

 private:
  void BeginRecording();
  void RecordFrame(bool setupRead);
  void EndRecording();

  Game& g_;
  FrameClock& clock_;
  uint64_t seed_;
  const Replay* replay_;
  ReplayFrames* replayFrames_;
  TapeReader* tape_;
  const TapeHeader* header_;
  class NotingStore;
  std::unique_ptr<ReplaySetupStore> replayStore_;
  std::unique_ptr<NotingStore> store_;
  uint64_t frames_ = 0;
  size_t scoredSeen_ = 0;
  std::vector<ScoredRound> scoredNow_;
  std::string replayError_, recordError_, lastRecording_;
  // A replay: the frame read ahead, and whether the recording has more.
  std::unique_ptr<ReplayFrame> nextOld_;
  std::unique_ptr<TapeFrame> next_;
  bool tapeDone_ = false;
  // Recording: where, the two writers, and the set-up the recording holds now.
  std::string keepIn_, recordPath_;
  std::unique_ptr<TapeWriter> keep_, record_;
  SettingsBlock recordedSetup_{};
  bool keepWarned_ = false;
  bool recording_ = false;  // the match being played is being recorded (or failed to be)
};

// The trace line of a scored round: "round=N winner=W digest=HEX".
std::string ScoredRoundLine(const ScoredRound& r);

}  // namespace tdx
