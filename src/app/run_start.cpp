/*
 * Begins a run step by step and tears it down in reverse. StartRun makes the optional device,
 * finds and prepares the player's folders, then, when a game is wanted, makes the Game, its clock
 * and Session, runs start-up, reads the look and starts a tape. It returns null at the first
 * failure. Running's destructor shuts the game down and releases the session before the game it
 * was built on, and the device last.
 */
#include "app/run_start.h"

#include <chrono>

#include "app/app.h"
#include "app/game.h"
#include "app/replay.h"
#include "app/startup.h"
#include "assets/quoted_input.h"
#include "audio/mixer.h"
#include "menu/look_file.h"
#include "platform/platform.h"

namespace tdx {

Running::Running() = default;

Running::~Running() {
  // The session was built on the game and its clock, so it goes before the game does.
  if (game) ShutDown(*game);
  session.reset();
  game.reset();
  platform.reset();
}

uint64_t ChosenSeed(const AppOptions& options) {
  // Without --seed the clock's tick count is used, so each run differs.
  return options.seeded ? options.seed
                        : static_cast<uint64_t>(
                              std::chrono::high_resolution_clock::now().time_since_epoch().count());
}

std::unique_ptr<Running> StartRun(const RunStart& start) {
  auto run = std::make_unique<Running>();
  std::string error;
  if (start.platform) {
    PlatformOptions po;
    po.windowed = start.windowed;
    po.headless = start.headless;
    run->platform = Platform::Create(po, error);
    if (!run->platform) {
      PrintMessage(error);
      return nullptr;
    }
  }
  run->folders = FindFolders();
  if (start.prepareFolders && !PrepareFolders(run->folders, error)) {
    PrintMessage(error);
    if (run->platform) run->platform->ShowError("Tandrix", error);
    return nullptr;
  }
  // A run without a game gets only the device and the folders.
  if (!start.game) return run;

  run->game = std::make_unique<Game>();
  Game& g = *run->game;
  g.folders = run->folders;
  // The clock stays disabled through start-up and is enabled only when everything succeeded; a
  // failed start returns with it still disabled.
  run->clock.Disable();
  if (start.fixedStep > 0) run->clock.SetFixedStep(start.fixedStep);
  StartOptions so;
  so.headless = start.headless;
  // Start-up always takes start.seed, the same seed the session is given.
  so.seeded = true;
  so.seed = start.seed;
  so.mixer = start.mixer;
  // The session sets the game's set-up store, so it comes before start-up reads tandrix.cfg.
  if (start.session) {
    const ReplaySource source = start.recording ? start.recording->Source() : ReplaySource{};
    run->session = std::make_unique<Session>(g, run->clock, so.seed, source);
    // An empty folder keeps no matches.
    run->session->RecordMatches(start.keepMatches ? g.folders.playerData : "", start.recordPath);
  }
  if (!StartUp(g, so)) {
    PrintMessage(g.fatalError);
    if (run->platform) run->platform->ShowError("Tandrix", g.fatalError);
    return nullptr;
  }
  // How the game is shown: tandrix-look.ini beside the set-up. A replay writes no file of
  // the player's, but shows the match in the colours they chose.
  ReadLookFile(g, start.classic, start.writeLook);
  // A format 2 recording starts its tape only after start-up and the look are done.
  if (start.recording && start.recording->format == 2 && !run->session->StartTape(error)) {
    PrintMessage(start.replayPath + ": " + error);
    return nullptr;
  }
  g.menu.StartRequest = start.startRequest;
  g.menu.NetworkOffered = start.networkOffered;
  if (start.recording) g.menu.SetupName = "the recording's set-up";
  run->clock.Enable();
  return run;
}

}  // namespace tdx
