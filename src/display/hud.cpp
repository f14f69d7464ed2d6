/*
 * Builds the match display's captions and sprites from the match set-up's switches, records what
 * it made in HudState, and moves and relabels those digit sprites as the match runs. BuildHud must
 * come before any Update call: each update checks the switches recorded at build time, not the
 * current set-up, and returns early when its panel was off. Building again first removes the
 * previous display. The look picks one of two layouts, and the update functions read it afresh
 * each call. Scoreboard entries are re-ranked on every UpdateScores, so the first marker always
 * shows the leader.
 */
#include "display/hud.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <numeric>

#include "display/presentation.h"
#include "display/scene.h"
#include "match/match.h"
#include "menu/menu_items.h"

namespace tdx {

namespace {

// Every HUD sprite takes its picture from the menu material library, looked up by material name.
Sprite* MakeSprite(Scene& scene, const std::string& material, float x, float y, float w, float h,
                   bool visible) {
  Sprite* s = scene.CreateSprite();
  s->SetMaterial(&scene.Library(LibGLMLmenu), material);
  s->x = x;
  s->y = y;
  s->width = w;
  s->height = h;
  s->visible = visible;
  return s;
}

// Digit groups start hidden and all carry the "0" picture; LayOutNumber later sets the picture, x
// and visibility of each digit.
std::vector<Sprite*> MakeDigits(Scene& scene, int count, float size, float y) {
  std::vector<Sprite*> v;
  for (int i = 0; i < count; ++i) v.push_back(MakeSprite(scene, "0", 0, y, size, size, false));
  return v;
}

void Free(Scene& scene, std::vector<Sprite*>& v) {
  for (Sprite* s : v) scene.RemoveSprite(s);
  v.clear();
}

// Gives -1 for any rank outside the order, including negative ranks, so callers can skip ranks
// that have no entry.
int AtRank(const std::vector<int>& order, int rank) {
  return rank >= 0 && rank < static_cast<int>(order.size()) ? order[static_cast<size_t>(rank)] : -1;
}

// Where the display's groups go. The classic layout is the game's own: digits twice their
// pictures' size. The readable one keeps each group in its stretch of the top strip but
// shows the pictures at their own size: the numbers of the first line stay clear of the
// scoreboard below, the clock's last digit inside the view, and each score sits under its
// player's square or its team's badge.
struct Layout {
  // Groups are laid out in the order digitSize, digitY, step; then roundsX and timeX; the four
  // clock x positions; the colon; then the score size, y and step.
  float digitSize, digitY, step;  // rounds left, game time and the clock
  float roundsX, timeX;
  float clockX[4];
  float colonX, colonY;
  float scoreSize, scoreY, scoreStep;
};
constexpr Layout kClassic = {32, 20, 12, 260, 450, {596, 608, 627, 639}, 611, 12, 24, 48, 8};
constexpr Layout kReadable = {16, 12, 9, 260, 450, {593, 601, 615, 623}, 603, 8, 16, 44, 8};

const Layout& LayoutOf(const Presentation& look) { return look.Extras() ? kReadable : kClassic; }

// Free for all: the colour squares, 37 pixels apart.
float MarkerX(size_t rank) { return 190.0f + 37.0f * static_cast<float>(rank); }
// Teams: the middle of a team's stretch of the scoreboard, 87 pixels apart.
float TeamCentreX(size_t rank) { return 228.0f + 87.0f * static_cast<float>(rank); }

// How many digits LayOutNumber shows for v in a group of `size`: one more for each power of
// ten passed, up to the group's size.
int DigitsShown(long long v, size_t size) {
  // For example, v = 0 or 9 gives 1, v = 10 gives 2, and v = 99999 in a group of 4 stops at 4.
  int shown = 1;
  for (long long p = 10; static_cast<size_t>(shown) < size && v >= p; p *= 10) ++shown;
  return shown;
}

// The base x that centres v's digits on `centre`.
float CentredBase(long long v, size_t size, float centre, float step) {
  // For example, v = 12 in a group of 4 centred on 190 with step 8 shows 2 digits: base 186, so
  // the digits sit at 186 and 194 around the centre. Negative values count as 0, as in
  // LayOutNumber.
  return centre - step * static_cast<float>(DigitsShown(std::max(v, 0LL), size) - 1) / 2;
}

}  // namespace

// Worm colours are $00BBGGRR; the colour words spell them RRGGBB.
std::string ColourName(int slot) {
  // Slots outside 0..11 are clamped to the nearest table entry. The low byte is red, so it is
  // printed first; the buffer holds "c", six hex digits and the terminator.
  uint32_t c = kSlotColours[std::clamp(slot, 0, 11)];
  char buf[8];
  std::snprintf(buf, sizeof buf, "c%02x%02x%02x", c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
  return buf;
}

int PlayerAtRank(const Match& m, int rank) { return AtRank(Standings(m, false), rank); }

int TeamAtRank(const Match& m, int rank) { return AtRank(Standings(m, true), rank); }

// Digits fill from the least significant one, and digit i is placed shown-1-i steps right of
// baseX. For example, 12345 in a group of 4 shows "2345". Digit 0 is always shown, so only digits
// 1 and up are hidden first. Negative values show as 0.
void LayOutNumber(const std::vector<Sprite*>& digits, long long v, float baseX, float step) {
  if (digits.empty()) return;
  if (v < 0) v = 0;
  for (size_t i = 1; i < digits.size(); ++i) digits[i]->visible = false;
  const auto shown = static_cast<size_t>(DigitsShown(v, digits.size()));
  long long rest = v;
  for (size_t i = 0; i < shown; ++i) {
    Sprite* d = digits[i];
    d->SetMaterialName(std::string(1, static_cast<char>('0' + rest % 10)));
    rest /= 10;
    d->x = baseX + step * static_cast<float>(shown - 1 - i);
    d->visible = true;
  }
}

// Captions go into the menu word list at fixed positions. The digit, marker and team sprites go
// into the scene, one score group per active player (free for all) or per used team.
void BuildHud(const HudParts& p, const Match& m) {
  HudState& h = p.hud;
  if (h.built) RemoveHud(p);
  const GameSetup& gs = m.settings.game;
  TMenuZoznam& list = p.words;
  h.gameNumberOn = gs.showGameNumber != 0;
  h.gameTimeOn = gs.showGameTime != 0;
  h.realTimeOn = gs.showRealTime != 0;
  h.scoreOn = gs.showScore != 0;
  h.teamMode = m.score.TeamMode;
  if (h.gameNumberOn)
    list.AddItem(p.scene, p.wordSizes, 128, 4, 1, "game_number", false, 0.8, kOrdinaryWord);
  if (h.gameTimeOn)
    list.AddItem(p.scene, p.wordSizes, 340, 4, 1, "game_time", false, 0.8, kOrdinaryWord);
  if (h.realTimeOn)
    list.AddItem(p.scene, p.wordSizes, 496, 4, 1, "real_time", false, 0.8, kOrdinaryWord);
  if (h.scoreOn) list.AddItem(p.scene, p.wordSizes, 128, 22, 1, "score", false, 0.8, kOrdinaryWord);

  if (p.title) {
    if (Material* mark = p.scene.Library(LibGlmlzorbel).At(0)) mark->SetDiffuse(3, 1.0f);
    p.title->width = 128;
    p.title->height = 128;
    p.title->x = 56;
    p.title->y = 56;
    p.title->visible = true;
  }
  const Layout& l = LayoutOf(p.look);
  const bool readable = p.look.Extras();
  if (h.gameNumberOn) h.roundsDigits = MakeDigits(p.scene, 4, l.digitSize, l.digitY);
  if (h.gameTimeOn) h.gameTimeDigits = MakeDigits(p.scene, 5, l.digitSize, l.digitY);
  if (h.realTimeOn) {
    h.realTimeDigits = MakeDigits(p.scene, 4, l.digitSize, l.digitY);
    // The clock's digits never pass through LayOutNumber, which is where the other groups are made
    // visible, so they are shown here once.
    for (Sprite* s : h.realTimeDigits) s->visible = true;
    h.colon = MakeSprite(p.scene, "dvojbodka", l.colonX, l.colonY, 16, 16, true);
  }
  if (h.scoreOn) {
    if (h.teamMode == 0) {
      for (int r = 0, n = ActivePlayerCount(m); r < n; ++r) {
        h.markers.push_back(MakeSprite(p.scene, ColourName(NthActivePlayer(m, r)),
                                       MarkerX(static_cast<size_t>(r)), 28, 12, 12, true));
        h.scoreDigits.push_back(MakeDigits(p.scene, 4, l.scoreSize, l.scoreY));
      }
    } else {
      for (int r = 0, n = TeamCount(m); r < n; ++r) {
        const std::string number = std::to_string(NthUsedTeam(m, r) + 1);
        // In the readable layout, the team's number uses its "c" picture, the same name
        // UpdateScores rebuilds when it renames the sprite.
        if (readable) {
          // A small caption and the team's badge side by side, the score under them: the
          // team's number no longer looks like its result.
          const float cx = TeamCentreX(static_cast<size_t>(r));
          h.teamCaptions.push_back(MakeSprite(p.scene, "team", cx - 14, 28, 25.6f, 12.8f, true));
          h.teamNumbers.push_back(MakeSprite(p.scene, number + "c", cx + 14, 28, 26, 16, true));
        } else {
          // Classic team captions and numbers sit 87 pixels apart per rank, matching the spacing
          // of the classic score digits in UpdateScores.
          h.teamCaptions.push_back(
              MakeSprite(p.scene, "team", 210.0f + 87.0f * r, 35, 51.2f, 25.6f, true));
          h.teamNumbers.push_back(
              MakeSprite(p.scene, number, 246.0f + 87.0f * r, 38, 32, 32, true));
        }
        h.scoreDigits.push_back(MakeDigits(p.scene, 4, l.scoreSize, l.scoreY));
      }
    }
  }
  h.built = true;
}

void RemoveHud(const HudParts& p) {
  HudState& h = p.hud;
  // Every group is freed whatever the switches say; groups that were never made are empty, so
  // freeing them does nothing.
  Free(p.scene, h.roundsDigits);
  Free(p.scene, h.gameTimeDigits);
  Free(p.scene, h.realTimeDigits);
  p.scene.RemoveSprite(h.colon);
  h.colon = nullptr;
  Free(p.scene, h.markers);
  for (auto& group : h.scoreDigits) Free(p.scene, group);
  h.scoreDigits.clear();
  Free(p.scene, h.teamCaptions);
  Free(p.scene, h.teamNumbers);
  h.built = false;
}

void UpdateGameNumber(const HudParts& p, const Match& m) {
  if (!p.hud.gameNumberOn) return;
  const Layout& l = LayoutOf(p.look);
  LayOutNumber(p.hud.roundsDigits, m.score.RoundsLeft, l.roundsX, l.step);
}

void UpdateGameTime(const HudParts& p, const Match& m) {
  if (!p.hud.gameTimeOn) return;
  // Elapsed seconds of the round, rounded to the nearest second; a negative value shows as 0.
  long long secs = std::llrint(m.Now - m.score.RoundStartTime);
  const Layout& l = LayoutOf(p.look);
  LayOutNumber(p.hud.gameTimeDigits, secs, l.timeX, l.step);
}

void UpdateRealTime(const HudParts& p, long long now) {
  HudState& h = p.hud;
  // Needs all four clock digits; with fewer it draws nothing.
  if (!h.realTimeOn || h.realTimeDigits.size() < 4) return;
  const auto seconds = static_cast<std::time_t>(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  // Hours and minutes split into tens and units; for example, 09:47 gives 0, 9, 4, 7.
  const int digits[4] = {local.tm_hour / 10, local.tm_hour % 10, local.tm_min / 10,
                         local.tm_min % 10};
  const Layout& l = LayoutOf(p.look);
  for (int i = 0; i < 4; ++i) {
    h.realTimeDigits[static_cast<size_t>(i)]->SetMaterialName(
        std::string(1, static_cast<char>('0' + digits[i])));
    // The x is set on every call, so a change of look moves the clock at once.
    h.realTimeDigits[static_cast<size_t>(i)]->x = l.clockX[i];
  }
}

void UpdateScores(const HudParts& p, const Match& m) {
  HudState& h = p.hud;
  if (!h.scoreOn) return;
  const bool readable = p.look.Extras();
  const float step = LayoutOf(p.look).scoreStep;
  if (h.teamMode == 0) {
    for (size_t r = 0; r < h.markers.size(); ++r) {
      // The marker at rank r is recoloured to the slot now holding that rank, so squares and
      // scores move together as the standings change. Ranks with no entry keep their last picture
      // and number.
      int slot = PlayerAtRank(m, static_cast<int>(r));
      if (slot < 0) continue;
      h.markers[r]->SetMaterialName(ColourName(slot));
      const long long wins = m.score.RoundWins[static_cast<size_t>(slot)];
      LayOutNumber(h.scoreDigits[r], wins,
                   readable ? CentredBase(wins, h.scoreDigits[r].size(), MarkerX(r), step)
                            : 195.0f + 37.0f * static_cast<float>(r),
                   step);
    }
  } else {
    for (size_t r = 0; r < h.teamNumbers.size(); ++r) {
      int team = TeamAtRank(m, static_cast<int>(r));
      if (team < 0) continue;
      // The "c" suffix must match the picture chosen in BuildHud for the same layout.
      h.teamNumbers[r]->SetMaterialName(std::to_string(team + 1) + (readable ? "c" : ""));
      const long long wins = m.score.TeamWins[static_cast<size_t>(team)];
      LayOutNumber(h.scoreDigits[r], wins,
                   readable ? CentredBase(wins, h.scoreDigits[r].size(), TeamCentreX(r), step)
                            : 198.0f + 87.0f * static_cast<float>(r),
                   step);
    }
  }
}

}  // namespace tdx
