#include "app/app.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>

#include "app/draw_frame.h"
#include "app/folders.h"
#include "app/frame_clock.h"
#include "app/frame_loop.h"
#include "app/game.h"
#include "app/net_run.h"
#include "app/output_file.h"
#include "app/replay.h"
#include "app/replays_screen.h"
#include "app/run_start.h"
#include "assets/quoted_input.h"
#include "display/hooks.h"
#include "display/match_view.h"
#include "display/renderer.h"
#include "platform/platform.h"

namespace tdx {

namespace {

void TraceLine(const Game& g) {
  const char* name = PhaseName(g.match.phase);
  std::printf("frame=%llu t=%.3f phase=%s\n", static_cast<unsigned long long>(g.match.frameNumber),
              g.match.Now, name ? name : "Unknown");
  std::fflush(stdout);
}

// "player 1", "players 1 and 3", "players 1, 2 and 5": the slots (counted from 1) that
// people play, or nothing.
std::string PeopleTakingPart(const SettingsBlock& setup) {
  std::vector<int> slots;
  for (int s = 0; s < kPlayerSlots; ++s) {
    if (IsHumanSlot(setup.players[s])) slots.push_back(s + 1);
  }
  if (slots.empty()) return "";
  std::string text = slots.size() == 1 ? "player " : "players ";
  for (size_t i = 0; i < slots.size(); ++i) {
    if (i > 0) text += i + 1 == slots.size() ? " and " : ", ";
    text += std::to_string(slots[i]);
  }
  return text;
}

// The game's frames until the player quits, the window closes, the recording is played
// out or --frames are done. True when a frame was drawn.
bool PlayFrames(Running& run, const AppOptions& options, int start) {
  Game& g = *run.game;
  Session& session = *run.session;
  Platform& platform = *run.platform;
  Renderer& renderer = platform.GetRenderer();
  std::vector<MouseEvent> mouse;
  std::array<uint8_t, 256> keys{};
  long long frames = 0;
  bool drewFrame = false;
  auto lastPresent = std::chrono::steady_clock::now() - std::chrono::seconds(1);
  while (!g.quitRequested && (options.frames < 0 || frames < options.frames)) {
    mouse.clear();
    if (!platform.PumpEvents(mouse)) break;  // the window was closed
    if (!session.HasFrame()) break;          // the recording is played out
    if (!session.Replaying()) platform.ReadKeys(keys);
    GamePhase before = g.match.phase;
    bool same = session.Frame(mouse, &keys);
    ++frames;
    if (options.trace && g.match.phase != before) TraceLine(g);
    if (options.debug) {
      // The debug form's lines: the effect channels, and the planner when it ran.
      std::cout << g.AudioActivityText << (*g.PlannerText ? " " : "") << g.PlannerText << "\n";
    }
    if (options.trace) {
      for (const ScoredRound& r : session.ScoredNow()) std::cout << ScoredRoundLine(r) << "\n";
      std::cout.flush();
    }
    if (!same) break;
    if (g.quitRequested) break;
    if (g.menu.NetworkRequest) {
      g.menu.NetworkRequest = false;
      drewFrame = true;
      if (!RunNetworkFromMenu(platform, g, run.clock, options, frames)) break;
      continue;
    }
    if (g.menu.ReplaysRequest) {
      g.menu.ReplaysRequest = false;
      drewFrame = true;
      if (!RunReplaysFromMenu(platform, g, run.clock, options, frames)) break;
      continue;
    }
    // A match asked for on the command line runs as a batch job when headless.
    if (options.headless && start != 0 && g.match.phase == GamePhase::GameOver) break;
    if (options.headless) continue;  // nobody sees the canvases or the fires

    PlaceFrame(g);
    // Loading frames prepare one texture each and need not wait for the display: only
    // about sixty of them a second are drawn and shown, the others only get their
    // pictures ready.
    bool loading = g.match.phase == GamePhase::Loading || g.match.phase == GamePhase::LoadingDone;
    auto now = std::chrono::steady_clock::now();
    const bool shown = !loading || now - lastPresent >= std::chrono::milliseconds(16) ||
                       !options.screenshot.empty();
    if (!shown) {
      renderer.Prepare(g.scene);
      continue;
    }
    DrawFrame(g, renderer);
    platform.Present();
    lastPresent = now;
    drewFrame = true;
  }
  return drewFrame;
}

// What went wrong in a run that played, said: the game's own fault, a replay that differed,
// a recording or screenshot not written. 0, or 1 when anything did.
int EndOfGame(Running& run, const AppOptions& options, bool drewFrame) {
  Game& g = *run.game;
  Session& session = *run.session;
  int code = 0;
  if (!g.fatalError.empty()) {
    PrintMessage(g.fatalError);
    code = 1;
  }
  if (session.Replaying() && !session.ReplayError().empty()) {
    PrintMessage(options.replay + ": " + session.ReplayError());
    code = 1;
  }
  if (!session.RecordError().empty()) {
    PrintMessage(session.RecordError());
    code = 1;
  } else if (!options.record.empty() && session.LastRecording().empty()) {
    PrintMessage(options.record + ": no match was played to record");
    code = 1;
  }
  if (!options.screenshot.empty()) {
    std::string error;
    if (!drewFrame || !run.platform->GetRenderer().SaveScreenshot(options.screenshot, error)) {
      if (!drewFrame) error = options.screenshot + ": no frame was drawn";
      PrintMessage(error);
      code = 1;
    }
  }
  return code;
}

// The game in a window or headless, live or playing a recording back.
int RunGame(const AppOptions& options) {
  std::string error;
  const bool replaying = !options.replay.empty();
  // A recording of either format: the devices from the program's start (format 1), or a
  // match from its start (format 2).
  OpenedRecording recording;
  if (replaying && !OpenRecording(options.replay, recording, error)) {
    PrintMessage(error);
    return 1;
  }
  const int start = replaying ? recording.Start() : options.start;

  RunStart rs;
  rs.windowed = options.windowed;
  rs.headless = options.headless;
  // A replay neither reads the player's set-up nor keeps a replay: it needs no folder of theirs.
  rs.prepareFolders = !replaying;
  rs.seed = replaying ? recording.Seed() : ChosenSeed(options);
  rs.fixedStep = options.fixedDt;
  // A replay reads its set-up from the recording. Every match a live run plays is kept in
  // replays/; --record writes it to a file of its own, also while a format-1 recording
  // plays (which turns it into format 2).
  rs.session = true;
  rs.recording = replaying ? &recording : nullptr;
  rs.replayPath = options.replay;
  rs.keepMatches = !replaying;
  rs.recordPath = options.record;
  rs.classic = options.classic;
  rs.writeLook = !replaying;
  rs.startRequest = start;
  // A recording of the keys and mouse never met the "network" word: its clicks stay where
  // they fell.
  rs.networkOffered = !replaying && !options.headless;
  std::unique_ptr<Running> run = StartRun(rs);
  if (!run) return 1;
  Game& g = *run->game;
  // A match asked for on the command line of a headless run has no keyboard to wait for:
  // with people taking part it would wait forever at the first waiting screen.
  if (options.headless && !replaying && start != 0) {
    std::string people = PeopleTakingPart(g.match.settings);
    if (!people.empty()) {
      std::cerr << "tandrix: --headless --start " << (start == 1 ? "deathmatch" : "team_deathmatch")
                << " plays computer players only, and tandrix.cfg has people in " << people
                << " (make them computer players in the set-up screen, or leave out --headless)\n";
      return 2;
    }
  }
  if (!replaying) CleanLeftovers(g.folders.config, g.folders.playerData);
  if (options.trace) TraceLine(g);

  const bool drewFrame = PlayFrames(*run, options, start);
  run->clock.Disable();
  // A replay cut short with --frames is checked only as far as it went.
  run->session->Finish(options.frames < 0);
  return EndOfGame(*run, options, drewFrame);
}

}  // namespace

int RunProgram(const AppOptions& given) {
  const GameFolders folders = FindFolders();
  if (given.help) {
    std::cout << UsageText() << "\n" << FoldersText(folders);
    return 0;
  }
  if (given.version) {
    std::cout << "tandrix " << TANDRIX_VERSION << "\n";
    return 0;
  }
  // What the game is asked to write goes to a new file or over a plain one, before anything
  // is played: a pipe, a device or a folder at that name is never replaced.
  AppOptions options = given;
  for (std::string* out : {&options.record, &options.exportVideo}) {
    std::string error;
    if (!out->empty() && !ResolveOutputFile(*out, *out, error)) {
      PrintMessage(error);
      return 1;
    }
  }

  // A file-size limit must fail a write (and the recording say so), not kill the game; what
  // the export starts (the encoder) inherits it.
  std::signal(SIGXFSZ, SIG_IGN);
  if (options.host || options.join) {
    return options.headless ? RunNetworkHeadless(options) : RunNetworkWindow(options);
  }
  if (!options.exportVideo.empty()) return RunExport(options);
  return RunGame(options);
}

}  // namespace tdx
