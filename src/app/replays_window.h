// The replays screen's window: the list of the replays folder (app/replays_screen.cpp) and
// the viewer that plays one (app/replay_viewer.cpp).
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/replay_cursor.h"
#include "app/replay_list.h"
#include "app/replays_screen.h"
#include "menu/menu_items.h"
#include "platform/platform.h"

namespace tdx {

class FrameClock;
struct Game;

namespace replays {

// The replays screen's words and rows (above the main menu's and the network screens' tags).
constexpr int kTagWatch = 2000;   // + the row on the page
constexpr int kTagKeep = 2100;    // + the row
constexpr int kTagDelete = 2200;  // + the row
constexpr int kTagBack = 2300;
constexpr int kTagPrevious = 2301;
constexpr int kTagNext = 2302;
constexpr int kTagText = 2303;  // letters nobody clicks
constexpr int kRowsShown = 7;
constexpr int kRowTop = 58;
constexpr int kRowHeight = 50;
constexpr int kPlayersPerLine = 6;

// Windows virtual-key codes the viewer answers to.
constexpr int kKeySpace = 0x20;
constexpr int kKeyPageUp = 0x21;
constexpr int kKeyPageDown = 0x22;
constexpr int kKeyEnd = 0x23;
constexpr int kKeyHome = 0x24;
constexpr int kKeyLeft = 0x25;
constexpr int kKeyUp = 0x26;
constexpr int kKeyRight = 0x27;
constexpr int kKeyDown = 0x28;
constexpr int kKeyS = 'S';
constexpr int kKeyF12 = 0x7B;
constexpr int kKeyPeriod = 190;

// The position bar along the strip under the arena.
constexpr int kBarLeft = 96;
constexpr int kBarRight = 456;
constexpr int kBarTop = 468;
constexpr int kBarBottom = 476;
constexpr int kStripTop = 464;  // clicks below it seek

}  // namespace replays

class ReplaysWindow {
 public:
  ReplaysWindow(Platform& platform, Game& g, FrameClock& clock, const AppOptions& o)
      : platform_(platform), g_(g), clock_(clock), o_(o) {}
  // False when the window was closed.
  bool Run(long long& frames);

 private:
  using Clock = std::chrono::steady_clock;
  enum class Screen { List, Watch };

  void Refresh();
  void ShowList();
  void StepList();
  void Watch(const ReplayListing& r);
  void StopWatching();
  void StepWatch();
  void Seek(int64_t frame);
  void SeekRoundFrom(int direction);
  void ShowOverlay();
  void DrawBar();
  void Trace(const std::string& line) const;
  bool Pressed(int key) const {
    return keys_[static_cast<size_t>(key)] && !keysBefore_[static_cast<size_t>(key)];
  }

  Platform& platform_;
  Game& g_;
  FrameClock& clock_;
  const AppOptions& o_;
  Screen screen_ = Screen::List;
  std::vector<ReplayListing> listing_;
  size_t page_ = 0;
  int armedDelete_ = -1;  // the row whose "delete" asks to be clicked again
  bool rebuild_ = true;
  bool leave_ = false;  // "back" was clicked
  std::string status_;
  std::array<uint8_t, 256> keys_{}, keysBefore_{};
  std::vector<MouseEvent> mouse_;

  // Watching.
  std::unique_ptr<ReplayCursor> cursor_;
  std::string watched_;
  bool paused_ = false;
  int speed_ = kNormalSpeed;
  double owed_ = 0;
  bool pictureWanted_ = false;
  TMenuZoznam overlay_;  // the marker and the position's words, kept apart from the match's
  std::string shownOverlay_;
  std::string note_;  // a word for a few seconds (a picture saved)
  Clock::time_point noteUntil_{};
};

}  // namespace tdx
