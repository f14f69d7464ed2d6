// How every run of the program begins, the game (live, or a recording played back), a
// network match (in a window or headless) and --export alike: the device, the player's
// folders, the game, its clock and session, start-up and the look, in that order.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "app/folders.h"
#include "app/frame_clock.h"

namespace tdx {

class Mixer;
class Platform;
class Session;
struct AppOptions;
struct Game;
struct OpenedRecording;

struct RunStart {
  // A window (or, headless, its stand-in without one); none when the run draws off-screen.
  bool platform = true;
  bool windowed = false;
  bool headless = false;
  // The player's folders are made, and an installed game's default set-up written, before
  // anything else of theirs is read. A replay and an export write nothing of the player's.
  bool prepareFolders = true;
  // A headless network machine needs no game of its own: it only steps matches.
  bool game = true;
  uint64_t seed = 0;
  double fixedStep = 0;  // >0: every frame advances the clock by exactly this
  // The run's frames go through a Session, which plays `recording` back (when given, from
  // the file `replayPath`), keeps every match in the replays folder (`keepMatches`) and
  // writes it to `recordPath` ("" none). A network match records its frames itself.
  bool session = false;
  OpenedRecording* recording = nullptr;
  std::string replayPath;
  bool keepMatches = false;
  std::string recordPath;
  // Makes the sound layer in place of the device's (an exported video mixes its own).
  std::function<std::unique_ptr<Mixer>()> mixer;
  // tandrix-look.ini: --classic, and whether a missing one is written for the player.
  bool classic = false;
  bool writeLook = true;
  // The main menu's: a match to begin at once (1 deathmatch, 2 team_deathmatch), and
  // whether it offers network play.
  int startRequest = 0;
  bool networkOffered = false;
};

// A run once begun. Going, it shuts the game down, then lets go of the session, the game
// and the device, in that order.
struct Running {
  GameFolders folders;
  std::unique_ptr<Platform> platform;
  std::unique_ptr<Game> game;
  FrameClock clock;
  std::unique_ptr<Session> session;

  Running();
  Running(const Running&) = delete;
  Running& operator=(const Running&) = delete;
  ~Running();
};

// The run begun, its clock running; or null with what went wrong printed (and shown in the
// window when there is one), the run's exit code then being 1.
std::unique_ptr<Running> StartRun(const RunStart& start);

// --seed's, or one from the time of day.
uint64_t ChosenSeed(const AppOptions& options);

}  // namespace tdx
