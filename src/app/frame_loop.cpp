#include "app/frame_loop.h"

#include "app/frame_clock.h"
#include "app/game.h"
#include "app/game_flow.h"
#include "app/round_cycle.h"
#include "audio/sound.h"
#include "match/computer/computer.h"
#include "players/input.h"

namespace tdx {

void FrameStep(Game& g, const FrameClock& clock, const std::array<Controls, 12>* people) {
  g.match.Now = clock.Current();
  g.match.FrameDelta =
      g.match.Now - g.match.LastFrameTime;  // not clamped: a slow frame moves everything further
  GameFlowStep(g);
  processkeyboard(g.input, g.match);
  if (people) {
    for (int s = 0; s < kPlayerSlots; ++s) {
      if (IsHumanSlot(g.match.settings.players[s]))
        g.match.controls[static_cast<size_t>(s)] = (*people)[s];
    }
  }
  if (g.match.phase == GamePhase::Playing) PlayControls(g);
  // What the rules raised is heard after the step, in the order raised.
  PlayMatchEvents(g.audio, g.match.settings.game, g.match.events.raised);
  g.match.events.Clear();
  g.PlannerText = CpuDebugText(g.match);
  g.AudioActivityText = AudioActivityText(g.audio);
  ServiceMusic(g.audio, g.match.Now);
  g.match.LastFrameTime = clock.Current();
  ++g.match.frameNumber;
}

}  // namespace tdx
