// What is drawn around the sprites every frame: background grid, arena frame, energy bars
// and trails under them; the pop-up frame, the loading bar and the tellings over them.
#pragma once

#include "match/phase.h"

#include <cstdint>

namespace tdx {

class Canvas;
class Rng;
struct Match;
struct Presentation;
struct Teller;

// The scrolling background grid of a round, chosen by RandomiseBackground.
struct BackgroundGrid {
  uint32_t colour = 0x202020;  // $00BBGGRR, each channel 0..63
  int horizontalSpeed = 5;     // pixels per second
  int verticalSpeed = 5;
  int verticalSpacing = 20;  // pixels between lines
  int horizontalSpacing = 20;
  int verticalDirection = 0;  // 0 or 1
  int horizontalDirection = 0;
};

// What the program's own screens draw over everything: the frame of an open pop-up and the
// loading screen's progress.
struct Overlay {
  bool popup = false;
  int popupX = 0, popupY = 0, popupWidth = 0, popupHeight = 0;
  bool loading = false;  // the loading screen shows its bar
  int loadedIndex = 0;   // of the preload table's entries 0 .. loadedLast
  int loadedLast = -1;
};

// Draws into `c` (begun afresh): in the match phases only, the background grid (when the
// set-up has it on), the arena frame, the energy bars and the trails from the arena.
void BeforeRender(Canvas& c, const Match& m, const Presentation& look, const BackgroundGrid& b);
// Draws into `c` (begun afresh): the pop-up frame and the loading bar, then what the match
// tells its players (display/tell.h).
void AfterRender(Canvas& c, const Overlay& o, const Teller& t);

// A new background grid for the round, from the look's generator.
void RandomiseBackground(BackgroundGrid& b, Rng& look);

// The energy as a bar shows it: at most 81 pixels.
double ClampEnergy(double energy);

// Whether the before-render hook draws anything in this phase.
bool IsMatchDrawPhase(GamePhase phase);

}  // namespace tdx
