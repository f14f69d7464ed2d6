#include "players/input.h"

#include "match/match.h"

namespace tdx {

namespace {

uint8_t ControlKey(const TCerv& w, int control) {
  return control == kControlLeft ? w.leftKey : control == kControlRight ? w.rightKey : w.fireKey;
}

// A person's controls are their keys, in every phase (the waiting screen reads fire too).
void FillFromKeys(const InputState& in, Match& m, int slot) {
  const TCerv& w = m.Worm(slot);
  Controls& c = m.controls[static_cast<size_t>(slot)];
  for (int k = 0; k < 3; ++k) {
    uint8_t key = ControlKey(w, k);
    c.now[k] = key != 0 && in.Keys[key] != 0;
    c.before[k] = key != 0 && in.PrevKeys[key] != 0;
  }
}

}  // namespace

bool AnyHumanPlayer(const SettingsBlock& settings) {
  for (int s = 0; s < kPlayerSlots; ++s) {
    if (IsHumanSlot(settings.players[s])) return true;
  }
  return false;
}

bool SingleKeyDown(const InputState& in) {
  int n = 0;
  for (uint8_t k : in.PrevKeys) n += k != 0;
  return n == 1;
}

bool NoKeyDown(const InputState& in) {
  for (int c = 0; c < 256; ++c) {
    if (in.Keys[static_cast<size_t>(c)]) return false;
  }
  return true;
}

uint8_t LastKeyDown(const InputState& in) {
  for (int c = 255; c >= 0; --c) {
    if (in.PrevKeys[static_cast<size_t>(c)]) return static_cast<uint8_t>(c);
  }
  return 0;
}

void processkeyboard(InputState& in, Match& m) {
  in.PrevKeys = in.Keys;
  in.Keys = in.Polled;
  in.Keys[0] = 0;  // code 0 is never down
  if (in.ForgetHeldKeys) {
    in.PrevKeys.fill(0);
    in.ForgetHeldKeys = false;
  }
  // People's controls are their keys, in every phase (the waiting screen reads fire too);
  // the computer players decide theirs in the match's own step.
  for (int s = 0; s < kPlayerSlots; ++s) {
    if (IsHumanSlot(m.settings.players[s])) FillFromKeys(in, m, s);
  }
}

}  // namespace tdx
