#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/frame_clock.h"
#include "app/game.h"
#include "app/game_flow.h"
#include "app/own_screens.h"
#include "app/replays_window.h"
#include "app/round_cycle.h"
#include "display/hooks.h"
#include "display/hud.h"
#include "display/match_view.h"
#include "display/renderer.h"
#include "display/tell.h"
#include "menu/menu_text.h"

namespace tdx {

using namespace replays;  // the screen's words, keys and bar (app/replays_window.h)

void ReplaysWindow::Watch(const ReplayListing& r) {
  Game& g = g_;
  if (r.format == 1) {
    status_ = r.name + " holds the keys and mouse of an older game: watch it with tandrix --replay";
    rebuild_ = true;
    return;
  }
  if (r.otherRules) {
    status_ = r.name + " was recorded by tandrix " +
              (r.version.empty() ? "of another version" : r.version) +
              " under other rules: this version cannot play it";
    rebuild_ = true;
    return;
  }
  auto cursor = std::make_unique<ReplayCursor>();
  std::string error;
  if (!r.damage.empty() || !cursor->Open(r.path, error)) {
    status_ = r.damage.empty() ? error : r.damage;
    rebuild_ = true;
    return;
  }
  cursor_ = std::move(cursor);
  watched_ = r.name;
  for (auto& list : g.menu.lists) list.Clear();
  g.match = cursor_->Current();
  ShowBonusPlaces(g.view, g.scene, g.match);
  BuildHud(g.Hud(), g.match);
  paused_ = false;
  speed_ = kNormalSpeed;
  owed_ = 0;
  shownOverlay_.clear();
  screen_ = Screen::Watch;
  Trace("replay=watch file=" + watched_ + " frames=" + std::to_string(cursor_->Frames()));
}

void ReplaysWindow::StopWatching() {
  BackToMenuStep(g_);
  overlay_.Clear();
  shownOverlay_.clear();
  cursor_.reset();
  g_.match.phase = GamePhase::MainMenu;
  screen_ = Screen::List;
  status_.clear();
  Refresh();
}

// A seek lands with no events: the match's screens and what was told before it go, the
// display is built anew (the frame's showing copies the match where it landed).
void ReplaysWindow::Seek(int64_t frame) {
  Game& g = g_;
  cursor_->SeekFrame(frame);
  owed_ = 0;
  for (auto& list : g.menu.lists) list.Clear();
  ForgetTellings(g.tell, true);
  BuildHud(g.Hud(), g.match);
  Trace("replay=seek frame=" + std::to_string(cursor_->Frame()));
}

// Page Up goes to the start of the round being watched, or of the one before when it has
// just begun; Page Down to the start of the next round.
void ReplaysWindow::SeekRoundFrom(int direction) {
  const std::vector<uint64_t>& starts = cursor_->RoundStarts();
  const uint64_t at = cursor_->Frame();
  if (direction > 0) {
    for (uint64_t s : starts) {
      if (s > at) {
        Seek(static_cast<int64_t>(s));
        return;
      }
    }
    if (!cursor_->Scanned()) return;  // the next round is not known yet
    Seek(static_cast<int64_t>(cursor_->Frames()));
    return;
  }
  uint64_t target = 0;
  for (uint64_t s : starts) {
    if (s + 60 <= at) target = s;  // a second into a round, its start is "back"
  }
  Seek(static_cast<int64_t>(target));
}

void ReplaysWindow::StepWatch() {
  Game& g = g_;
  ReplayCursor& c = *cursor_;
  // The first pass goes on a slice a frame, so that the rounds' starts are soon all known.
  if (!c.Scanned()) c.Scan(240);
  if (Pressed(kKeySpace)) {
    paused_ = !paused_;
    Trace(std::string(paused_ ? "replay=paused" : "replay=playing") +
          " frame=" + std::to_string(c.Frame()));
  }
  if (Pressed(kKeyUp) && speed_ + 1 < static_cast<int>(std::size(kSpeeds))) ++speed_;
  if (Pressed(kKeyDown) && speed_ > 0) --speed_;
  if (Pressed(kKeyLeft)) Seek(static_cast<int64_t>(c.Frame()) - 600);
  if (Pressed(kKeyRight)) Seek(static_cast<int64_t>(c.Frame()) + 600);
  if (Pressed(kKeyPageUp)) SeekRoundFrom(-1);
  if (Pressed(kKeyPageDown)) SeekRoundFrom(1);
  if (Pressed(kKeyHome)) Seek(0);
  if (Pressed(kKeyEnd)) Seek(static_cast<int64_t>(c.Frames()));
  if (Pressed(kKeyS) || Pressed(kKeyF12)) pictureWanted_ = true;
  for (const MouseEvent& e : mouse_) {
    if (e.kind != MouseEvent::Click || e.y < kStripTop) continue;
    if (e.x < kBarLeft - 4 || e.x > kBarRight + 4) continue;
    const double at = std::clamp((e.x - kBarLeft) / double(kBarRight - kBarLeft), 0.0, 1.0);
    Seek(std::llround(at * static_cast<double>(c.Frames())));
  }

  std::vector<MatchEvent> raised;
  int due = paused_ ? 0 : FramesToPlay(kSpeeds[speed_], owed_);
  if (paused_ && Pressed(kKeyPeriod)) {
    due = 1;
    Trace("replay=step frame=" + std::to_string(c.Frame() + 1));
  }
  for (int i = 0; i < due; ++i) {
    if (!c.Step()) {
      paused_ = true;
      Trace("replay=end frame=" + std::to_string(c.Frame()));
      break;
    }
    const std::vector<MatchEvent>& now = c.Current().events.raised;
    raised.insert(raised.end(), now.begin(), now.end());
  }
  // Clicks on the match's own words (the final screen's) mean nothing in a replay.
  ShowSteppedMatch(g, c.Current(), raised);
  ShowOverlay();
}

// The marker that says this is a replay, and where in it the viewer is.
void ReplaysWindow::ShowOverlay() {
  Game& g = g_;
  const ReplayCursor& c = *cursor_;
  std::string right = ClockText(c.Seconds()) + " of " + ClockText(c.Length());
  size_t round = 0;
  for (uint64_t s : c.RoundStarts()) {
    if (s <= c.Frame()) ++round;
  }
  std::string left = paused_ ? "paused" : "";
  if (speed_ != kNormalSpeed) {
    const double s = kSpeeds[speed_];
    if (!left.empty()) left += ' ';
    left += s < 1 ? "1-" + std::to_string(static_cast<int>(std::lround(1 / s)))
                  : std::to_string(static_cast<int>(s));
    left += 'x';
  }
  if (round > 0) right = "round " + std::to_string(round) + "  " + right;
  if (!note_.empty() && Clock::now() > noteUntil_) note_.clear();
  const std::string shown = left + "|" + right + "|" + note_;
  if (shown == shownOverlay_) return;
  shownOverlay_ = shown;
  overlay_.Clear();
  overlay_.AddItem(g, 18, 465, kTagText, "replay", false, 0.55, kOrdinaryWord);
  AddTextTo(overlay_, g, 462, 467, kTagText, right, 0.5);
  if (!left.empty()) AddTextTo(overlay_, g, 18, 450, kTagText, left, 0.6);
  if (!note_.empty()) AddTextTo(overlay_, g, 96, 450, kTagText, Shown(note_, 80), 0.5);
}

void ReplaysWindow::DrawBar() {
  Canvas& canvas = g_.afterCanvas;
  const ReplayCursor& c = *cursor_;
  const double frames = std::max<double>(1.0, static_cast<double>(c.Frames()));
  auto xOf = [&](uint64_t frame) {
    return kBarLeft +
           static_cast<float>((kBarRight - kBarLeft) * (static_cast<double>(frame) / frames));
  };
  canvas.SetPenAlpha(1.0f);
  canvas.SetPenColour(0x404040);
  canvas.FillRect(kBarLeft, kBarTop, kBarRight, kBarBottom);
  canvas.SetPenColour(0xFFFFFF);
  canvas.FillRect(kBarLeft, kBarTop, xOf(c.Frame()), kBarBottom);
  canvas.SetPenColour(0x00FFFF);  // the rounds' starts, in yellow
  for (uint64_t s : c.RoundStarts()) {
    const int x = static_cast<int>(xOf(s));
    canvas.Line(x, kBarTop - 2, x, kBarBottom + 1);
  }
}

}  // namespace tdx
