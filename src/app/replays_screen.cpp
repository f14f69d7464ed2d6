/*
 * The replays screen's list, and the loop that drives both it and the viewer. Run reads each
 * window frame, advances the match clock, and hands the frame to StepWatch or StepList according
 * to screen_, then draws and presents it, saving a picture if one was asked for. StepList rebuilds
 * the rows through ShowList whenever rebuild_ is set, then acts on the clicked tag: paging,
 * watching, keeping, or a two-click delete. Keeping and deleting call Refresh, which reads the
 * replays folder again. Escape leaves a recording for the list, then the list for the main menu,
 * and the menu gets back the set-up it had on entry.
 */
#include "app/replays_screen.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>
#include <vector>

#include "app/draw_frame.h"
#include "app/frame_clock.h"
#include "app/frame_loop.h"
#include "app/game.h"
#include "app/game_flow.h"
#include "app/own_screens.h"
#include "app/replay.h"
#include "app/replay_cursor.h"
#include "app/replays_window.h"
#include "app/round_cycle.h"
#include "audio/sound.h"
#include "display/hooks.h"
#include "display/hud.h"
#include "display/match_view.h"
#include "display/renderer.h"
#include "display/tell.h"
#include "match/kinds.h"
#include "menu/main_menu.h"
#include "menu/menu_items.h"
#include "menu/menu_text.h"
#include "platform/platform.h"
#include "players/key_codes.h"

namespace tdx {

using namespace replays;  // the screen's words, keys and bar (app/replays_window.h)

namespace {

std::string KindShort(uint8_t kind) { return KindNamesOf(kind).shortWord; }

std::string DateText(std::time_t when) {
  std::tm t{};
  // A time of 0 means the time is unknown, so it gets no date, as does a time localtime_r cannot
  // convert.
  if (when == 0 || !localtime_r(&when, &t)) return "";
  char buf[32];
  std::strftime(buf, sizeof buf, "%d %b %H:%M", &t);
  std::string s = buf;
  // The month word is lowercased, so "07 Mar 14:05" reads "07 mar 14:05".
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

}  // namespace

void ReplaysWindow::Trace(const std::string& line) const {
  if (!o_.trace) return;
  std::printf("%s\n", line.c_str());
  std::fflush(stdout);
}

void ReplaysWindow::Refresh() {
  listing_ = ListReplays(g_.folders.playerData);
  // Pages round up, so kRowsShown + 1 recordings make two pages. An empty listing still counts as
  // one page, so pages - 1 cannot wrap around, and the clamp pulls page_ back when a delete
  // empties the last page.
  const size_t pages = listing_.empty() ? 1 : (listing_.size() + kRowsShown - 1) / kRowsShown;
  page_ = std::min(page_, pages - 1);
  // An armed delete belongs to the old rows and must not fire on whatever recording now sits in
  // that row.
  armedDelete_ = -1;
  rebuild_ = true;
}

void ReplaysWindow::ShowList() {
  Game& g = g_;
  for (auto& list : g.menu.lists) list.Clear();
  if (g.TitleSprite) g.TitleSprite->visible = false;  // the rows take the whole view
  TMenuZoznam& list = g.menu.MainList();
  list.AddItem(g, 270, 14, kTagText, "replays", false, 1.2, kOrdinaryWord);
  if (listing_.empty()) {
    AddText(g, 60, 200, kTagText, "no recordings yet: every match played is kept here", 0.8);
  }
  const size_t first = page_ * kRowsShown;
  for (size_t i = first; i < listing_.size() && i < first + kRowsShown; ++i) {
    const ReplayListing& r = listing_[i];
    const int row = static_cast<int>(i - first);
    const int y = kRowTop + kRowHeight * row;
    // Each row's tags are a base plus the row. StepList recovers the row as tag % 100, which works
    // only while every base leaves the row in the last two digits.
    AddText(g, 24, y, kTagWatch + row, Shown(ListingLine(r), 52), 0.7, true);
    // Keep is offered only for playable format-2 recordings that are not kept yet.
    if (!r.kept && r.Playable() && r.format == 2) {
      AddText(g, 500, y, kTagKeep + row, "keep", 0.7, true);
    }
    AddText(g, 562, y, kTagDelete + row, armedDelete_ == row ? "sure" : "delete", 0.7, true);
    for (size_t p = 0; p < r.players.size(); ++p) {
      const ReplayPlayer& pl = r.players[p];
      // Player p goes in column p % kPlayersPerLine and on line p / kPlayersPerLine, beneath the
      // row's own text.
      const int px = 40 + 100 * static_cast<int>(p % kPlayersPerLine);
      const int py = y + 17 + 14 * static_cast<int>(p / kPlayersPerLine);
      list.AddSizedItem(g, px, py, kTagText, ColourName(pl.slot), false, 1.0, kOrdinaryWord, 10,
                        10);
      std::string words = KindShort(pl.kind);
      // In deathmatch, wins are indexed by slot, so each player shows its own rounds. Team wins
      // appear in the row's line instead.
      if (r.teamMode == 0)
        words = std::to_string(r.wins[static_cast<size_t>(pl.slot)]) + " " + words;
      AddText(g, px + 14, py, kTagText, words, 0.55);
    }
  }
  // AddSizedItem frames a pop-up; these squares are no pop-up.
  g.menu.PopupFrameShown = false;
  if (page_ > 0) AddText(g, 24, 420, kTagPrevious, "previous", 0.8, true);
  if (first + kRowsShown < listing_.size()) AddText(g, 140, 420, kTagNext, "next", 0.8, true);
  AddText(g, 20, 404, kTagText,
          "watching: space pause  . step  up down speed  left right 10 s  page up down round  s "
          "picture  esc back",
          0.5);
  // The older-rules note is wanted only when a row on this page is older but still playable under
  // these rules. It also gives way to any status.
  bool older = false;
  for (size_t i = first; i < listing_.size() && i < first + kRowsShown; ++i) {
    older = older || (listing_[i].olderRules && !listing_[i].otherRules);
  }
  if (!status_.empty()) {
    AddText(g, 20, 440, kTagText, Shown(status_), 0.6);
  } else if (older) {
    AddText(g, 20, 440, kTagText, Shown(kOlderRulesNote, 80), 0.55);
  }
  list.AddItem(g, 574, 454, kTagBack, "back", true, 1.1, kOrdinaryWord);
  rebuild_ = false;
  Trace("replays=list rows=" + std::to_string(listing_.size()));
}

void ReplaysWindow::StepList() {
  Game& g = g_;
  if (rebuild_) ShowList();
  UpdateHover(g);
  // Once a click is taken, HoverTag names the item that was clicked.
  if (!TakeClick(g)) return;
  const int tag = g.menu.HoverTag;
  const int row = tag % 100;
  // For tags that are not rows, such as back, index can point past the listing, so every row
  // branch checks it.
  const size_t index = page_ * kRowsShown + static_cast<size_t>(row);
  std::string error;
  if (tag == kTagBack) {
    PlaySound(g.audio, g.match.settings.game, "menuclick.mp3", 0);
    leave_ = true;
    return;
  }
  PlaySound(g.audio, g.match.settings.game, "menuclick.mp3", 0);
  if (tag == kTagPrevious || tag == kTagNext) {
    // The previous and next items exist only when such a page does, so page_ stays in range.
    page_ = tag == kTagPrevious ? page_ - 1 : page_ + 1;
    armedDelete_ = -1;
    rebuild_ = true;
  } else if (tag >= kTagWatch && tag < kTagWatch + kRowsShown && index < listing_.size()) {
    Watch(listing_[index]);
  } else if (tag >= kTagKeep && tag < kTagKeep + kRowsShown && index < listing_.size()) {
    std::string kept;
    status_ = KeepReplay(listing_[index].path, kept, error)
                  ? "kept: " + std::filesystem::path(kept).filename().string()
                  : error;
    // Refresh re-reads the folder, so the row shows its kept state and the file's new name.
    Refresh();
  } else if (tag >= kTagDelete && tag < kTagDelete + kRowsShown && index < listing_.size()) {
    // The first click arms the row and shows "sure", and a second click on the same row deletes
    // it. Clicking another row's delete arms that row instead.
    if (armedDelete_ != row) {
      armedDelete_ = row;
      rebuild_ = true;
      return;
    }
    status_ =
        DeleteReplay(listing_[index].path, error) ? "deleted: " + listing_[index].name : error;
    Refresh();
  }
}

bool ReplaysWindow::Run(long long& frames) {
  Game& g = g_;
  // The set-up of the menu comes back as it was, whatever the recordings held.
  const SettingsBlock own = g.match.settings;
  bool windowOpen = true;
  Refresh();
  Renderer& renderer = platform_.GetRenderer();
  // A negative o_.frames means no limit. frames is counted through the caller's variable, so the
  // count carries on across runs.
  for (; o_.frames < 0 || frames < o_.frames; ++frames) {
    if (!ReadWindowFrame(platform_, g, mouse_, keys_, keysBefore_)) {
      windowOpen = false;
      break;
    }
    // Each frame stamps Now and derives FrameDelta from the previous stamp, as a live match would.
    g.match.Now = clock_.Current();
    g.match.FrameDelta = g.match.Now - g.match.LastFrameTime;
    g.match.LastFrameTime = g.match.Now;
    if (Pressed(VK_Escape)) {
      // Escape steps back: out of a recording to the list, then to the main menu.
      if (screen_ == Screen::List) break;
      // continue skips drawing, so this frame presents nothing.
      StopWatching();
      continue;
    }
    if (screen_ == Screen::Watch) {
      StepWatch();
    } else {
      if (!MusicChannelActive(g.audio))
        RequestRandomMusic(g.audio, g.match.settings.game, g.lookRng);
      ServiceMusic(g.audio, g.match.Now);
      StepList();
      // The click is used up here, so it cannot act again on the next frame.
      g.menu.MouseClicked = false;
      if (leave_) break;
    }
    PlaceFrame(g);
    DrawFrame(g, renderer, [this](Canvas&) {
      if (screen_ == Screen::Watch) DrawBar();
    });
    platform_.Present();
    // The picture is saved after Present, and its name carries the frame being watched.
    if (pictureWanted_) {
      pictureWanted_ = false;
      std::error_code ec;
      const std::string folder = g.folders.playerData + "/screenshots";
      std::filesystem::create_directories(folder, ec);
      char stamp[32];
      const std::time_t now = std::time(nullptr);
      std::tm t{};
      localtime_r(&now, &t);
      std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &t);
      const std::string path =
          folder + "/replay-" + stamp + "-" + std::to_string(cursor_->Frame()) + ".png";
      std::string error;
      note_ = renderer.SaveScreenshot(path, error) ? "picture saved: " + path : error;
      noteUntil_ = Clock::now() + std::chrono::seconds(4);
      Trace("replay=picture " + note_);
    }
  }
  // A window that closes, or a frame limit reached while watching, still tears the viewer down
  // before the menu is handed back.
  if (screen_ == Screen::Watch) StopWatching();
  HandBackToMainMenu(g, clock_, own);
  return windowOpen;
}

std::string ClockText(double seconds) {
  // Negative lengths show as 0:00. 125 s gives "2:05", and 3725 s gives "1:02:05".
  const long long s = std::max(0LL, static_cast<long long>(seconds));
  char buf[32];
  if (s >= 3600) {
    std::snprintf(buf, sizeof buf, "%lld:%02lld:%02lld", s / 3600, s / 60 % 60, s % 60);
  } else {
    std::snprintf(buf, sizeof buf, "%lld:%02lld", s / 60, s % 60);
  }
  return buf;
}

std::string ListingLine(const ReplayListing& r) {
  std::string line = DateText(r.when);
  // Damage is checked first, then other rules, then format 1, so each of these rows shows a single
  // reason and nothing about the match.
  if (!r.damage.empty()) return line + "  damaged: " + r.name;
  if (r.otherRules) {
    return line + "  other rules" + (r.version.empty() ? "" : ": tandrix " + r.version);
  }
  if (r.format == 1) return line + "  keys and mouse of an older game";
  if (r.olderRules) line += "  older build";
  line += r.teamMode ? "  teams" : "  deathmatch";
  if (r.teamMode) {
    // Only teams that some player is on show their wins: with teams 1 and 3 in use, the line shows
    // wins[0], then wins[2].
    for (int t = 0; t < 4; ++t) {
      bool used = false;
      for (const ReplayPlayer& p : r.players) used = used || p.team == t + 1;
      if (used) line.append(" ").append(std::to_string(r.wins[static_cast<size_t>(t)]));
    }
  }
  line += "  " + std::to_string(r.rounds) + (r.rounds == 1 ? " round" : " rounds");
  line += "  " + ClockText(r.seconds);
  if (r.kept) line += "  kept";
  return line;
}

// owed carries the fraction from one frame to the next. At speed 0.5 the counts run 0, 1, 0, 1,
// and at 1.5 they run 1, 2, 1, 2.
int FramesToPlay(double speed, double& owed) {
  owed += speed;
  const int n = static_cast<int>(owed);
  owed -= n;
  return n;
}

bool RunReplaysFromMenu(Platform& platform, Game& g, FrameClock& clock, const AppOptions& options,
                        long long& frames) {
  ReplaysWindow w(platform, g, clock, options);
  return w.Run(frames);
}

}  // namespace tdx
