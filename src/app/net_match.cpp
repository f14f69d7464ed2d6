/*
 * Ties a network session to the match's recordings and to how a network run ends. NetRecording
 * opens up to two tape writers from the session's start, one kept among the replays and one at the
 * file given with --record. It receives each confirmed frame through Add and completes both
 * writers in Finish. KeepFinalFrames feeds it the frames the session made final, EndOfRun turns
 * the session's state and the recording's outcome into an exit code, and SessionOptionsOf builds
 * the session's options from the command line.
 */
#include "app/net_match.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <vector>

#include "app/game_flow.h"
#include "app/replay.h"
#include "assets/quoted_input.h"
#include "match/snapshot.h"

namespace tdx {

namespace {

std::string MachineName() {
  char name[64] = {};
  // One byte is kept back so the name always ends in a zero, even when it was cut; an error or an
  // empty name gives "tandrix".
  if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "tandrix";
  std::string n;
  for (char c : std::string(name)) {
    // Only printable ASCII is kept, at most 32 characters.
    if (c >= 0x20 && c < 0x7F && n.size() < 32) n += c;
  }
  return n.empty() ? "tandrix" : n;
}

}  // namespace

NetRecording::NetRecording(const AppOptions& o, const net::NetSession& s,
                           const GameFolders& folders)
    : playerData_(folders.playerData) {
  TapeHeader header;
  header.version = TANDRIX_VERSION;
  header.rules = s.Start().rules;
  header.seed = s.Seed();
  header.snapshot = SaveSnapshot(s.Start());
  std::string error;
  std::error_code ec;
  std::filesystem::create_directories(playerData_ + "/" + kReplayFolder, ec);
  keep_ = std::make_unique<TapeWriter>();
  // A replay that cannot be kept only prints why; the match goes on without it.
  if (ec || !keep_->Open(NewReplayPath(playerData_), header, error)) {
    PrintMessage("matches are not kept: " + (ec ? ec.message() : error));
    keep_.reset();
  }
  if (!o.record.empty()) {
    record_ = std::make_unique<TapeWriter>();
    if (!record_->Open(o.record, header, error)) {
      // A --record failure is held back and returned by Finish, so the run still plays but ends
      // with code 1.
      recordError_ = error;
      record_.reset();
    }
  }
  setup_ = s.Start().settings;
}

void NetRecording::Add(const net::ConfirmedFrame& c) {
  TapeFrame f;
  f.now = c.now;
  f.end = c.end;
  for (size_t s = 0; s < kPlayerSlots; ++s) {
    // Only slots that are human under setup_ get controls from the frame; setup_ follows each
    // set-up a frame brings, so later frames use the new one.
    if (IsHumanSlot(setup_.players[s])) f.controls[s] = PackControls(c.controls[s]);
  }
  f.scored = c.scored;
  if (c.setupNow) {
    f.setupChanged = f.setupNow = true;
    f.setup = setup_ = c.setup;
  }
  if (keep_) keep_->Add(f);
  if (record_) record_->Add(f);
}

bool NetRecording::Finish(std::string& error) {
  std::string why;
  // A kept replay gets a fresh name and old ones are pruned; its failure is not reported, and only
  // the outcome of --record reaches error.
  if (keep_ && keep_->FinishUnique([this] { return NewReplayPath(playerData_); }, why)) {
    PruneReplays(playerData_, keep_->Path());
  }
  if (record_ && !record_->Finish(why) && recordError_.empty()) recordError_ = why;
  error = recordError_;
  return recordError_.empty();
}

void KeepFinalFrames(net::NetSession& session, NetRecording& recording, bool trace,
                     GamePhase& traced) {
  std::vector<net::ConfirmedFrame> frames;
  session.TakeFinal(frames);
  for (const net::ConfirmedFrame& f : frames) {
    recording.Add(f);
    if (!trace) continue;
    if (f.phase != traced) {
      const char* name = PhaseName(f.phase);
      // The frame is shown counted from 1, and a line is printed only when the phase differs from
      // the last one traced.
      std::printf("frame=%u t=%.3f phase=%s\n", f.frame + 1, f.end, name ? name : "Unknown");
      traced = f.phase;
    }
    for (const ScoredRound& s : f.scored) std::printf("%s\n", ScoredRoundLine(s).c_str());
  }
  std::fflush(stdout);
  for (const std::string& notice : session.TakeNotices()) {
    PrintMessage(notice);
  }
}

int EndOfRun(const net::NetSession& session, NetRecording* recording) {
  int code = 0;
  if (session.GetState() == net::NetSession::State::Failed) {
    PrintMessage(session.Message());
    code = 1;
  }
  std::string error;
  if (recording && !recording->Finish(error)) {
    PrintMessage(error);
    code = 1;
  }
  return code;
}

net::SessionOptions SessionOptionsOf(const AppOptions& o, uint64_t seed) {
  net::SessionOptions so;
  so.host = o.host;
  so.port = o.port;
  so.address = o.address;
  so.name = MachineName();
  so.version = TANDRIX_VERSION;
  so.seed = seed;
  so.teamMode = o.start == 2 ? 1 : 0;
  so.inputDelay = static_cast<uint8_t>(o.inputDelay);
  so.watcher = o.watch;
  return so;
}

}  // namespace tdx
