// What a network match needs on every machine, headless or in a window: its recordings,
// the frames that became final, how the run ends, and the session's options.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "app/app.h"
#include "app/folders.h"
#include "app/match_tape.h"
#include "match/phase.h"
#include "menu/settings.h"
#include "net/session.h"

namespace tdx {

// The match's recordings: kept in replays/ and written to --record's file.
class NetRecording {
 public:
  NetRecording(const AppOptions& o, const net::NetSession& s, const GameFolders& folders);
  void Add(const net::ConfirmedFrame& c);
  // Complete as far as the match went; false with the reason when --record failed.
  bool Finish(std::string& error);

 private:
  std::string playerData_;
  std::unique_ptr<TapeWriter> keep_, record_;
  SettingsBlock setup_{};
  std::string recordError_;
};

// The frames that became final: into the recordings, and with --trace as the usual lines
// (the phase a frame left the match in, and its scored rounds); then what players are told.
void KeepFinalFrames(net::NetSession& session, NetRecording& recording, bool trace,
                     GamePhase& traced);

// How a network run ends: why the match failed, if it did, and the recordings completed
// as far as the match went. 0, or 1 when either went wrong.
int EndOfRun(const net::NetSession& session, NetRecording* recording);

net::SessionOptions SessionOptionsOf(const AppOptions& o, uint64_t seed);

}  // namespace tdx
