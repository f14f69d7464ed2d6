#include "app/app.h"

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>

#include "app/folders.h"
#include "app/frame_clock.h"
#include "app/frame_loop.h"
#include "app/game.h"
#include "app/net_run.h"
#include "app/output_file.h"
#include "app/replay.h"
#include "app/replays_screen.h"
#include "app/startup.h"
#include "assets/quoted_input.h"
#include "display/hooks.h"
#include "display/match_view.h"
#include "display/renderer.h"
#include "menu/look_file.h"
#include "platform/platform.h"

namespace tdx {

namespace {

void TraceLine(const Game& g) {
  const char* name = PhaseName(g.phase);
  std::printf("frame=%llu t=%.3f phase=%s\n", static_cast<unsigned long long>(g.frameNumber), g.Now,
              name ? name : "Unknown");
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

  // A file-size limit must fail a write (and the recording say so), not kill the game.
  std::signal(SIGXFSZ, SIG_IGN);
  if (options.host || options.join) {
    return options.headless ? RunNetworkHeadless(options) : RunNetworkWindow(options);
  }
  if (!options.exportVideo.empty()) return RunExport(options);

  std::string error;
  const bool replaying = !options.replay.empty();
  // A recording of either format: the devices from the program's start (format 1), or a
  // match from its start (format 2).
  OpenedRecording recording;
  if (replaying && !OpenRecording(options.replay, recording, error)) {
    PrintMessage(error);
    return 1;
  }
  const int format = recording.format;

  PlatformOptions po;
  po.windowed = options.windowed;
  po.headless = options.headless;
  std::unique_ptr<Platform> platform = Platform::Create(po, error);
  if (!platform) {
    PrintMessage(error);
    return 1;
  }

  // A replay neither reads the player's set-up nor keeps a replay: it needs no folder of theirs.
  if (!replaying && !PrepareFolders(folders, error)) {
    PrintMessage(error);
    platform->ShowError("Tandrix", error);
    return 1;
  }

  auto game = std::make_unique<Game>();
  Game& g = *game;
  g.folders = folders;
  FrameClock clock;
  clock.Disable();
  if (options.fixedDt > 0) clock.SetFixedStep(options.fixedDt);
  StartOptions so;
  so.headless = options.headless;
  so.seeded = true;
  so.seed = replaying ? recording.Seed()
            : options.seeded
                ? options.seed
                : static_cast<uint64_t>(
                      std::chrono::high_resolution_clock::now().time_since_epoch().count());
  const uint8_t start = replaying ? recording.Start() : static_cast<uint8_t>(options.start);

  // A replay reads its set-up from the recording. Every match a live run plays is kept in
  // replays/; --record writes it to a file of its own, also while a format-1 recording
  // plays (which turns it into format 2).
  const ReplaySource source = recording.Source();
  auto sessionOwner = std::make_unique<Session>(g, clock, so.seed, source);
  Session& session = *sessionOwner;
  session.RecordMatches(replaying ? "" : g.folders.playerData, options.record);

  if (!StartUp(g, so)) {
    PrintMessage(g.fatalError);
    platform->ShowError("Tandrix", g.fatalError);
    ShutDown(g);
    return 1;
  }
  // How the game is shown: tandrix-look.ini beside the set-up. A replay writes no file of
  // the player's, but shows the match in the colours they chose.
  ReadLookFile(g, options.classic, !replaying);
  // A match asked for on the command line of a headless run has no keyboard to wait for:
  // with people taking part it would wait forever at the first waiting screen.
  if (options.headless && !replaying && start != 0) {
    std::string people = PeopleTakingPart(g.settings);
    if (!people.empty()) {
      std::cerr << "tandrix: --headless --start " << (start == 1 ? "deathmatch" : "team_deathmatch")
                << " plays computer players only, and tandrix.cfg has people in " << people
                << " (make them computer players in the set-up screen, or leave out --headless)\n";
      ShutDown(g);
      return 2;
    }
  }
  if (!replaying) CleanLeftovers(g.folders.config, g.folders.playerData);
  if (format == 2 && !session.StartTape(error)) {
    PrintMessage(options.replay + ": " + error);
    ShutDown(g);
    return 1;
  }
  g.menu.StartRequest = start;
  // A recording of the keys and mouse never met the "network" word: its clicks stay where
  // they fell.
  g.menu.NetworkOffered = !replaying && !options.headless;
  if (replaying) g.menu.SetupName = "the recording's set-up";
  clock.Enable();
  if (options.trace) TraceLine(g);

  std::vector<MouseEvent> mouse;
  std::array<uint8_t, 256> keys{};
  Renderer& renderer = platform->GetRenderer();
  long long frames = 0;
  bool drewFrame = false;
  auto lastPresent = std::chrono::steady_clock::now() - std::chrono::seconds(1);
  while (!g.quitRequested && (options.frames < 0 || frames < options.frames)) {
    mouse.clear();
    if (!platform->PumpEvents(mouse)) break;  // the window was closed
    if (!session.HasFrame()) break;           // the recording is played out
    if (!session.Replaying()) platform->ReadKeys(keys);
    GamePhase before = g.phase;
    bool same = session.Frame(mouse, &keys);
    ++frames;
    if (options.trace && g.phase != before) TraceLine(g);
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
      if (!RunNetworkFromMenu(*platform, g, clock, options, frames)) break;
      continue;
    }
    if (g.menu.ReplaysRequest) {
      g.menu.ReplaysRequest = false;
      drewFrame = true;
      if (!RunReplaysFromMenu(*platform, g, clock, options, frames)) break;
      continue;
    }
    // A match asked for on the command line runs as a batch job when headless.
    if (options.headless && start != 0 && g.phase == GamePhase::GameOver) break;
    if (options.headless) continue;  // nobody sees the canvases or the fires

    ShowMatch(g.view, g.scene, g, g.lookRng);
    g.scene.TickFires(g.FrameDelta);
    // Loading frames prepare one texture each and need not wait for the display: only
    // about sixty of them a second are drawn and shown, the others only get their
    // pictures ready.
    bool loading = g.phase == GamePhase::Loading || g.phase == GamePhase::LoadingDone;
    auto now = std::chrono::steady_clock::now();
    const bool shown = !loading || now - lastPresent >= std::chrono::milliseconds(16) ||
                       !options.screenshot.empty();
    if (!shown) {
      renderer.Prepare(g.scene);
      continue;
    }
    BeforeRender(g.beforeCanvas, g, g.presentation, g.BackgroundLines);
    AfterRender(g.afterCanvas, g.Overlaid(), g.Telling());
    renderer.Draw(g.scene, g.beforeCanvas, g.afterCanvas);
    platform->Present();
    lastPresent = now;
    drewFrame = true;
  }
  clock.Disable();
  // A replay cut short with --frames is checked only as far as it went.
  session.Finish(options.frames < 0);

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
    if (!drewFrame || !renderer.SaveScreenshot(options.screenshot, error)) {
      if (!drewFrame) error = options.screenshot + ": no frame was drawn";
      PrintMessage(error);
      code = 1;
    }
  }
  ShutDown(g);
  sessionOwner.reset();
  game.reset();
  platform.reset();
  return code;
}

}  // namespace tdx
