#include <chrono>
#include <memory>

#include "app/draw_frame.h"
#include "app/frame_clock.h"
#include "app/frame_loop.h"
#include "app/game.h"
#include "app/game_flow.h"
#include "app/net_run.h"
#include "app/net_window.h"
#include "app/own_screens.h"
#include "app/round_cycle.h"
#include "app/run_start.h"
#include "assets/quoted_input.h"
#include "audio/sound.h"
#include "display/hooks.h"
#include "display/hud.h"
#include "display/match_view.h"
#include "display/renderer.h"
#include "menu/main_menu.h"
#include "menu/menu_items.h"
#include "menu/menu_text.h"
#include "platform/platform.h"
#include "players/input.h"
#include "players/key_codes.h"

namespace tdx {

using namespace netscreen;  // the screens' words and rows (app/net_window.h)

bool NetWindow::StepMatch() {
  Game& g = g_;
  net::NetSession& s = *session_;
  net::RollbackMatch& r = *s.Match();
  if (screen_ != Screen::Match) {
    // Straight into the match, as a replay goes: the pictures not yet prepared load as they
    // are first shown.
    if (g.match.phase == GamePhase::Loading || g.match.phase == GamePhase::LoadingDone)
      LoadingDoneStep(g);
    DestroyTicker(g);
    g.match = s.Start();
    // Over a network the labels and notices say whose machine each worm plays on.
    g.tell = TellState{};
    for (const net::LobbyEntry& e : s.Lobby()) {
      for (int slot = 0; slot < kPlayerSlots; ++slot) {
        if (e.slots >> slot & 1) {
          g.tell.names[static_cast<size_t>(slot)] =
              "player " + std::to_string(slot + 1) + " (" + Shown(e.name, 10) + ")";
        }
      }
    }
    for (auto& list : g.menu.lists) list.Clear();
    ShowBonusPlaces(g.view, g.scene, g.match);
    BuildHud(g.Hud(), g.match);
    r.collectEvents = true;
    recording_ = std::make_unique<NetRecording>(o_, s, g.folders);
    playFrom_ = Clock::now();
    screen_ = Screen::Match;
  }
  processkeyboard(g.input, g.match);
  std::array<uint8_t, kPlayerSlots> bits{};
  for (int slot = 0; slot < kPlayerSlots; ++slot) {
    bits[static_cast<size_t>(slot)] = g.match.controls[static_cast<size_t>(slot)].NowBits();
  }
  s.SetControls(bits);
  // The frames due by the clock, a few at a time when behind.
  const auto due = static_cast<uint32_t>(
      std::chrono::duration<double>(Clock::now() - playFrom_).count() / net::kNetStep);
  for (int k = 0; k < 4 && r.Frame() < due; ++k) {
    const uint32_t before = r.Frame();
    s.Step(before + 1);
    if (r.Frame() == before) break;  // waiting for the others
    s.SetControls(bits);
  }
  // Our people's new frame goes out now, not with the next frame's news.
  s.Poll(0);
  KeepFinalFrames(s, *recording_, o_.trace, traced_);
  // Sounds a correction newly raised are heard late; those it undid stop.
  std::vector<MatchEvent> raised = std::move(r.raised);
  raised.insert(raised.end(), r.late.begin(), r.late.end());
  for (const MatchEvent& e : r.cancelled) StopEffect(g.audio, e.name);
  r.raised.clear();
  r.late.clear();
  r.cancelled.clear();
  if (ShowSteppedMatch(g, r.Current(), raised)) {
    if (g.menu.HoverTag == kTagExit) quit_ = endProgram_ = true;
    return false;
  }
  return true;
}

void NetWindow::Draw() {
  Game& g = g_;
  PlaceFrame(g);
  DrawFrame(g, platform_.GetRenderer());
  platform_.Present();
  drewFrame_ = true;
}

bool NetWindow::Run() {
  Game& g = g_;
  // The set-up and clock of the menu come back as they were, whatever the match did.
  const SettingsBlock own = g.match.settings;
  bool windowOpen = true;
  if (!fromMenu_ && !Open(o_.host, o_.address, o_.port)) return false;
  std::vector<MouseEvent> mouse;
  for (; o_.frames < 0 || frames_ < o_.frames; ++frames_) {
    if (!ReadWindowFrame(platform_, g, mouse, keys_, keysBefore_)) {
      windowOpen = false;
      break;
    }
    if (keys_[VK_Escape] && !keysBefore_[VK_Escape]) {
      // Escape steps back: out of a match or lobby, then out of the network screens.
      if (!fromMenu_ || screen_ == Screen::Choose) break;
      Close("");
      continue;
    }
    if (session_) session_->Poll(0);
    const auto state = session_ ? session_->GetState() : net::NetSession::State::Failed;
    if (session_ && state == net::NetSession::State::Failed) {
      if (!fromMenu_) break;
      const std::string why = session_->Message();
      Close(why);
    }
    const bool loading =
        g.match.phase == GamePhase::Loading || g.match.phase == GamePhase::LoadingDone;
    if (session_ && state != net::NetSession::State::Connecting &&
        state != net::NetSession::State::Lobby) {
      if (!StepMatch()) {
        if (!fromMenu_ || quit_) break;
        Close("");
      }
    } else if (loading) {
      // The loading screen goes on while the machines gather.
      clock_.BeginFrame();
      FrameStep(g, clock_);
    } else {
      g.match.Now = clock_.Current();
      g.match.FrameDelta = g.match.Now - g.match.LastFrameTime;
      g.match.LastFrameTime = g.match.Now;
      if (!MusicChannelActive(g.audio))
        RequestRandomMusic(g.audio, g.match.settings.game, g.lookRng);
      ServiceMusic(g.audio, g.match.Now);
      if (screen_ == Screen::Choose) {
        StepChoose();
      } else {
        StepLobby();
      }
      g.menu.MouseClicked = false;
    }
    if (quit_) break;
    Draw();
  }
  Close("");
  HandBackToMainMenu(g, clock_, own);
  return windowOpen && !endProgram_;
}

bool RunNetworkFromMenu(Platform& platform, Game& g, FrameClock& clock, const AppOptions& o,
                        long long& frames) {
  NetWindow w(platform, g, clock, o, true);
  w.frames_ = frames;
  const bool goOn = w.Run();
  frames = w.frames_;
  return goOn;
}

int RunNetworkWindow(const AppOptions& o) {
  RunStart rs;
  rs.windowed = o.windowed;
  rs.seed = ChosenSeed(o);
  rs.classic = o.classic;
  std::unique_ptr<Running> run = StartRun(rs);
  if (!run) return 1;
  NetWindow w(*run->platform, *run->game, run->clock, o, false);
  w.Run();
  run->clock.Disable();
  int code = w.Code();
  std::string error;
  if (!o.screenshot.empty() &&
      (!w.DrewFrame() || !run->platform->GetRenderer().SaveScreenshot(o.screenshot, error))) {
    PrintMessage(w.DrewFrame() ? error : o.screenshot + ": no frame was drawn");
    code = 1;
  }
  return code;
}

}  // namespace tdx
