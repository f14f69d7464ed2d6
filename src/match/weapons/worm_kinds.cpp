/*
 * Answers the per-kind questions from each WormKind's kind-table row, and turns each frame's
 * control state into turn flags and fire-control callbacks. The trait queries count only while
 * AbilityOn holds, so a trait needs both its table flag and fire held with energy above 1.
 */
#include "match/weapons/worm_kinds.h"

#include "match/match.h"
#include "match/weapons/abilities.h"

namespace tdx {

namespace {

// "None", and any byte outside the table: no fire control.
constexpr WormKindRules kNoKind{.control = FireControl::None};

}  // namespace

// IsTableKind checks the raw value first, so an out-of-range byte never reaches KindRowOf and gets
// the shared kNoKind row.
const WormKindRules& RulesOf(WormKind kind) {
  return IsTableKind(static_cast<int>(kind)) ? KindRowOf(kind).rules : kNoKind;
}

// Energy must be above 1, the floor the drain keeps, so a drained worm holding fire is not on.
bool AbilityOn(const TCerv& w) { return w.fireHeld && w.energy > 1; }
bool PassesTrails(const TCerv& w) { return RulesOf(w.kind).passesTrails && AbilityOn(w); }
bool WrapsAtEdges(const TCerv& w) { return RulesOf(w.kind).wrapsAtEdges && AbilityOn(w); }
bool StandsStill(const TCerv& w) { return RulesOf(w.kind).standsStill && AbilityOn(w); }

void ApplyControls(Match& m) {
  for (int s = 0; s < kPlayerSlots; ++s) {
    // All alive worms are unfrozen in a pass of their own before any callback runs, so a freeze
    // made in the second pass is not undone by a later slot.
    if (m.Worm(s).alive) m.Worm(s).stopped = 0;
  }
  for (int s = 0; s < kPlayerSlots; ++s) {
    TCerv& w = m.Worm(s);
    if (!w.alive) continue;
    const Controls& c = m.controls[static_cast<size_t>(s)];
    bool left = c.now[kControlLeft], right = c.now[kControlRight];
    w.turnLeft = left && !right;  // both together steer straight
    w.turnRight = right && !left;
    // Cleared every frame and set only on a press, or on a hold for held kinds; a release leaves
    // it 0.
    w.fireHeld = 0;
    const WormKindRules& r = RulesOf(w.kind);
    if (r.control == FireControl::None) continue;
    // Press is tested before hold, so on the press frame only the press callback runs.
    if (c.Pressed(kControlFire)) {
      w.fireHeld = 1;
      if (r.press) r.press(m, s, w);
    } else if (c.Held(kControlFire)) {
      if (r.control != FireControl::Held) continue;  // one-shot kinds act on the press only
      w.fireHeld = 1;
      if (r.hold) r.hold(m, s, w);
    } else if (c.Released(kControlFire)) {
      if (r.release) r.release(m, w);
    }
  }
}

}  // namespace tdx
