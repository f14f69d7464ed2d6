// The match display: captions, digit groups, the clock and the scoreboard.
#pragma once

#include <array>
#include <string>
#include <vector>

namespace tdx {

struct Match;
struct Sprite;
struct Presentation;
struct MenuItemEntry;
class Scene;
class TMenuZoznam;

struct HudState {
  bool built = false;
  // Panels as they were when the display was built (removal frees what was made).
  bool gameNumberOn = false, gameTimeOn = false, realTimeOn = false, scoreOn = false;
  int teamMode = 0;
  std::vector<Sprite*> roundsDigits;    // 4
  std::vector<Sprite*> gameTimeDigits;  // 5
  std::vector<Sprite*> realTimeDigits;  // 4
  Sprite* colon = nullptr;
  std::vector<Sprite*> markers;                   // players (free for all)
  std::vector<std::vector<Sprite*>> scoreDigits;  // 4 per player or team
  std::vector<Sprite*> teamCaptions;
  std::vector<Sprite*> teamNumbers;
};

// "c" followed by the slot's colour as RRGGBB.
std::string ColourName(int slot);

// What the HUD is made of: its own record, its sprites in the scene, its captions among the
// menu words of the main list, the game's mark beside it (may be null), and the look that
// picks its layout.
struct HudParts {
  HudState& hud;
  Scene& scene;
  TMenuZoznam& words;
  const std::vector<MenuItemEntry>& wordSizes;
  const Presentation& look;
  Sprite* title;
};

// The slot (team) with the rank-th most round wins of the match, -1 past the last.
int PlayerAtRank(const Match& m, int rank);
int TeamAtRank(const Match& m, int rank);

// The panels the match's set-up switches on, laid out for its players or teams.
void BuildHud(const HudParts& p, const Match& m);
void RemoveHud(const HudParts& p);
void UpdateGameNumber(const HudParts& p, const Match& m);
void UpdateGameTime(const HudParts& p, const Match& m);
// The wall clock's hours and minutes; `now` in seconds since 1970.
void UpdateRealTime(const HudParts& p, long long now);
void UpdateScores(const HudParts& p, const Match& m);

// Lays out v with its most significant digit at baseX and each further digit `step`
// pixels right; digits beyond the group's size are dropped from the top.
void LayOutNumber(const std::vector<Sprite*>& digits, long long v, float baseX, float step);

}  // namespace tdx
