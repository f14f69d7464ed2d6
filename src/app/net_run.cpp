#include "app/net_run.h"

#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>

#include "app/game.h"
#include "app/net_match.h"
#include "app/replay.h"
#include "app/run_start.h"
#include "assets/quoted_input.h"
#include "menu/settings.h"
#include "net/session.h"

namespace tdx {

uint8_t ScriptedControls(uint64_t seed, int slot, uint32_t frame) {
  const auto s = static_cast<uint32_t>(slot);
  const uint32_t span = (frame + s * 37) / (13 + s);
  uint64_t h = (span + seed * 0x9E3779B97F4A7C15ull) * 2654435761u ^ s * 40503u;
  h ^= h >> 29;
  const auto turn = static_cast<uint8_t>((h >> 7) % 3 == 0 ? 1 : (h >> 7) % 3 == 1 ? 2 : 0);
  return static_cast<uint8_t>(turn | ((h >> 13) % 5 == 0 ? 4 : 0));
}

namespace {

using Clock = std::chrono::steady_clock;

// This machine's controls for the next frame (scripted, or none), and the frame stepped
// when the others' controls allow (--realtime: when the clock says it is due). True when
// the match could not go on.
bool StepOwnFrame(net::NetSession& session, const AppOptions& o, Clock::time_point& playFrom) {
  net::RollbackMatch& r = *session.Match();
  std::array<uint8_t, kPlayerSlots> bits{};
  if (o.scripted) {
    const uint32_t f = r.Frame() + static_cast<uint32_t>(o.inputDelay);
    for (int s = 0; s < kPlayerSlots; ++s) bits[s] = ScriptedControls(o.scriptSeed, s, f);
  }
  session.SetControls(bits);
  const uint32_t before = r.Frame();
  if (!o.realtime) {
    session.Step(before + 1);
  } else {
    if (playFrom == Clock::time_point::max()) playFrom = Clock::now();
    const double seconds = std::chrono::duration<double>(Clock::now() - playFrom).count();
    session.Step(std::min(before + 1, static_cast<uint32_t>(seconds * 60)));
  }
  return r.Frame() == before;
}

// What the network cost this machine: bytes sent per second of play, the frames stepped
// again because a control came late, and how many times that happened.
void PrintNetworkCost(net::NetSession& session) {
  const net::RollbackMatch& r = *session.Match();
  const double seconds = static_cast<double>(r.Frame()) * net::kNetStep;
  std::printf("net frames=%u sent=%llu bytes_per_second=%.0f stepped_again=%llu corrections=%llu\n",
              r.Frame(), static_cast<unsigned long long>(session.BytesSent()),
              seconds > 0 ? static_cast<double>(session.BytesSent()) / seconds : 0.0,
              static_cast<unsigned long long>(r.TotalRollbackFrames()),
              static_cast<unsigned long long>(r.Corrections()));
}

}  // namespace

int RunNetworkHeadless(const AppOptions& o) {
  RunStart rs;
  rs.platform = false;
  rs.game = false;
  const std::unique_ptr<Running> run = StartRun(rs);
  if (!run) return 1;
  const GameFolders& folders = run->folders;
  SettingsBlock own{};
  std::string error;
  if (!LoadSettings(folders.config + "/" + kSettingsFileName, own, error)) {
    PrintMessage(error);
    return 1;
  }
  if (!o.scripted && !o.watch) {
    for (int s = 0; s < kPlayerSlots; ++s) {
      if (IsHumanSlot(own.players[s])) {
        std::cerr << "tandrix: a headless network machine plays computer players only, and "
                     "tandrix.cfg has people in it (make them computer players, or give "
                     "--script-people)\n";
        return 2;
      }
    }
  }
  const net::SessionOptions so = SessionOptionsOf(
      o, o.seeded ? o.seed : static_cast<uint64_t>(Clock::now().time_since_epoch().count()));
  auto session = std::make_unique<net::NetSession>();
  if (!session->Open(so, own, error)) {
    PrintMessage(error);
    return 1;
  }
  for (const std::string& notice : session->TakeNotices()) {
    PrintMessage(notice);
  }
  CleanLeftovers(folders.config, folders.playerData);
  std::unique_ptr<NetRecording> recording;
  GamePhase shown = GamePhase::Loading;
  const auto began = Clock::now();
  auto lingerUntil = Clock::time_point::max();
  bool blocked = true;
  auto playFrom = Clock::time_point::max();  // --realtime: when the first frame was due
  for (;;) {
    // Waits a moment for news only when the match cannot go on without it.
    session->Poll(blocked ? 1 : 0);
    blocked = true;
    const auto state = session->GetState();
    if (state == net::NetSession::State::Failed) break;
    if (state == net::NetSession::State::Connecting || state == net::NetSession::State::Lobby) {
      if (o.host && o.machines > 0 && session->Machines() >= o.machines &&
          !session->StartMatch(error)) {
        PrintMessage(error);
        return 1;
      }
      if (Clock::now() - began > std::chrono::minutes(10)) {
        std::cerr << "tandrix: no match began within ten minutes\n";
        return 1;
      }
      continue;
    }
    if (!recording) recording = std::make_unique<NetRecording>(o, *session, folders);
    if (state == net::NetSession::State::Playing) blocked = StepOwnFrame(*session, o, playFrom);
    KeepFinalFrames(*session, *recording, o.trace, shown);
    if (session->GetState() == net::NetSession::State::Over) {
      // The others may still lack our last controls: stay until they say they have them
      // (a busy machine may take a while), ten seconds at most.
      if (lingerUntil == Clock::time_point::max())
        lingerUntil = Clock::now() + std::chrono::seconds(1);
      const auto now = Clock::now();
      // A watcher still catching up is waited for, a minute at most.
      const bool waiting =
          (session->WatchersCatchingUp() && now < lingerUntil + std::chrono::seconds(60)) ||
          (!session->OthersHaveAllOfOurs() && now < lingerUntil + std::chrono::seconds(9));
      if (now >= lingerUntil && !waiting) break;
      session->Poll(5);
    }
    if (session->GetState() == net::NetSession::State::Failed) break;
  }
  if (o.trace && session->Match()) PrintNetworkCost(*session);
  int code = EndOfRun(*session, recording.get());
  return code;
}

}  // namespace tdx
