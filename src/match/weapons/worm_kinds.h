// The kinds' rules as the worm step, the controls and the round reset ask them: each
// kind's row of the kind table (match/kinds.h).
#pragma once

#include "match/kinds.h"

namespace tdx {

// The rules of a kind; "none" and bytes outside the table have no fire control.
const WormKindRules& RulesOf(WormKind kind);

// The ability is on this frame: fire held with energy to spend.
bool AbilityOn(const TCerv& w);
bool PassesTrails(const TCerv& w);
bool WrapsAtEdges(const TCerv& w);
bool StandsStill(const TCerv& w);

// In play, once a frame after the controls were read: every alive worm's turn flags,
// and the press, hold or release of its fire control as its kind says. Unfreezes
// everybody first, so a stopper freezes the others only while it holds fire.
void ApplyControls(Match& m);

}  // namespace tdx
