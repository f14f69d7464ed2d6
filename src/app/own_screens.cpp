/*
 * Shared steps for the game's own window loops: reading one frame's events into the menu, and
 * restoring the main menu's state when another screen hands control back.
 */
#include "app/own_screens.h"

#include "app/frame_clock.h"
#include "app/game.h"
#include "display/hooks.h"

namespace tdx {

bool ReadWindowFrame(Platform& platform, Game& g, std::vector<MouseEvent>& mouse,
                     std::array<uint8_t, 256>& keys, std::array<uint8_t, 256>& before) {
  mouse.clear();
  if (!platform.PumpEvents(mouse)) return false;
  // Last frame's keys are saved first, so a caller sees a fresh press as down now but not before.
  before = keys;
  platform.ReadKeys(keys);
  g.input.Polled = keys;
  for (const MouseEvent& e : mouse) {
    MouseMove(g.menu, e.x, e.y);
    if (e.kind == MouseEvent::Click) MouseClick(g.menu);
  }
  return true;
}

void HandBackToMainMenu(Game& g, const FrameClock& clock, const SettingsBlock& own) {
  g.match.settings = own;
  g.match.Now = g.match.LastFrameTime = clock.Current();
  g.match.FrameDelta = 0;
  for (auto& list : g.menu.lists) list.Clear();
  g.menu.PopupFrameShown = false;
  g.match.phase = GamePhase::MainMenuBuild;
}

}  // namespace tdx
