// What the render hooks draw into the two overlay canvases.
#include <gtest/gtest.h>

#include <vector>

#include "app/game.h"
#include "display/hooks.h"
#include "match/arena/worm.h"
#include "menu/settings.h"

namespace tdx {
namespace {

// The value of a pixel that no hook has written to.
constexpr uint32_t kNone = 0;
// An opaque pen colour $00BBGGRR as the canvas stores it.
constexpr uint32_t Opaque(uint32_t bgr) { return bgr | 0xFF000000u; }

// Each test gets a fresh Game with its worms created and the match Playing with positions 1. In
// that state the frame, the energy bars and the full-colour trails are all drawn. Tests change the
// phase or settings before calling BeforeRender or AfterRender.
class HooksTest : public ::testing::Test {
 protected:
  HooksTest() {
    CreateWorms(g.match);
    g.match.phase = GamePhase::Playing;
    g.match.settings.game.positions = 1;
  }
  // Before and After each read one stored pixel from the canvas that the matching hook drew into,
  // so the expectations compare against Opaque colours or kNone.
  uint32_t Before(int x, int y) const { return g.beforeCanvas.At(x, y); }
  uint32_t After(int x, int y) const { return g.afterCanvas.At(x, y); }
  Game g;
};

// The frame's corners sit at x 16 and 624 and at y 56 and 464. The bottom edge reaches one pixel
// further, to x 625, while the top edge stops at 624, and the inside stays empty.
TEST_F(HooksTest, ArenaFrameInTheMatchPhasesOnly) {
  BeforeRender(g.beforeCanvas, g.match, g.presentation, g.BackgroundLines);
  for (auto [x, y] : std::vector<std::pair<int, int>>{
           {16, 56}, {16, 464}, {624, 56}, {624, 464}, {625, 464}, {300, 56}}) {
    EXPECT_EQ(Before(x, y), Opaque(0xFFFFFF)) << x << ", " << y;
  }
  EXPECT_EQ(Before(626, 464), kNone);
  EXPECT_EQ(Before(625, 56), kNone);
  EXPECT_EQ(Before(300, 200), kNone);

  for (GamePhase phase :
       {GamePhase::MainMenu, GamePhase::SetupMenu, GamePhase::Loading, GamePhase::AboutScreen}) {
    g.match.phase = phase;
    // Worm 0 alive and a cell at arena (10,10) would give a bar at (6,64) and a trail at (26,66)
    // in a match phase, since the offset is (16,56). In these menu phases neither is drawn, and
    // neither is the frame.
    g.match.Worm(0).alive = 1;
    g.match.ArenaMap.At(10, 10) = 0;
    BeforeRender(g.beforeCanvas, g.match, g.presentation, g.BackgroundLines);
    EXPECT_EQ(Before(16, 56), kNone) << int(phase);
    EXPECT_EQ(Before(26, 66), kNone) << int(phase);
    EXPECT_EQ(Before(6, 64), kNone) << int(phase);
  }
}

// A bar's fill is ClampEnergy(energy) pixels long. Energy 200 and 81 both give 81, so the left bar
// fills y 64 through 64+81-1 = 144 and is empty at 145, and energy 1 lights only row 154. The dim
// part halves each channel, so green 0x00FF00 dims to 0x007F00 and orange 0x0080FF dims to
// 0x00407F.
TEST_F(HooksTest, EnergyBarsFullAndNearlyEmpty) {
  TCerv& left = g.match.Worm(0);    // green, left edge, top bar
  TCerv& right = g.match.Worm(5);   // magenta, right edge, second bar
  TCerv& bottom = g.match.Worm(9);  // orange, bottom edge, second bar
  left.alive = right.alive = bottom.alive = 1;
  left.energy = 200;  // shown as a full 81 pixels
  right.energy = 1;   // one pixel
  bottom.energy = 81;
  // The left edge's second bar, checked at (5,154) below, stays empty for this dead worm.
  g.match.Worm(1).alive = 0;
  BeforeRender(g.beforeCanvas, g.match, g.presentation, g.BackgroundLines);

  // Left: frame, then colour in x 6..8 and dim colour in x 9..10 from y 64 down 81 rows.
  EXPECT_EQ(Before(5, 64), Opaque(0xFFFFFF));
  EXPECT_EQ(Before(12, 146), Opaque(0xFFFFFF));
  EXPECT_EQ(Before(11, 100), Opaque(0xFFFFFF));
  for (int y : {64, 100, 144}) {
    EXPECT_EQ(Before(6, y), Opaque(0x00FF00)) << y;
    EXPECT_EQ(Before(8, y), Opaque(0x00FF00)) << y;
    EXPECT_EQ(Before(9, y), Opaque(0x007F00)) << y;
    EXPECT_EQ(Before(10, y), Opaque(0x007F00)) << y;
  }
  EXPECT_EQ(Before(6, 145), kNone);
  EXPECT_EQ(Before(9, 145), kNone);

  // Right, second bar (y0 = 154): one pixel of each colour.
  EXPECT_EQ(Before(630, 154), Opaque(0xFF00FF));
  EXPECT_EQ(Before(633, 154), Opaque(0x7F007F));
  EXPECT_EQ(Before(630, 155), kNone);
  EXPECT_EQ(Before(633, 155), kNone);
  EXPECT_EQ(Before(636, 236), Opaque(0xFFFFFF));

  // Bottom, second bar (x0 = 234): colour in rows 469..471, dim colour in 472..473.
  EXPECT_EQ(Before(235, 469), Opaque(0x0080FF));
  EXPECT_EQ(Before(315, 471), Opaque(0x0080FF));
  EXPECT_EQ(Before(316, 471), Opaque(0xFFFFFF));  // the bar's end, not its fill
  EXPECT_EQ(Before(235, 473), Opaque(0x00407F));
  EXPECT_EQ(Before(317, 475), Opaque(0xFFFFFF));

  // A dead worm has no bar at all.
  EXPECT_EQ(Before(5, 154), kNone);
}

// Arena cells map to the view by adding (16,56), so cell (10,20) is read at (26,76) and cell
// (607,407) at (623,463). Value 3 draws cyan 0xFFFF00, which dims to 0x7F7F00. Playing and
// RoundOver show full colour, as do RoundIntro and ShowingGo with positions 1. RoundStart,
// GameOver and WaitReady dim the trail, and RoundIntro or ShowingTwo with positions 0 hide it.
TEST_F(HooksTest, TrailsInColourDimOrHiddenByPhase) {
  g.match.ArenaMap.At(10, 20) = 3;     // cyan
  g.match.ArenaMap.At(607, 407) = 12;  // the neutral wall, white
  g.match.ArenaMap.At(1, 1) = 200;     // never written by the game: not drawn
  struct Case {
    GamePhase phase;
    uint8_t positions;
    uint32_t want;
  } cases[] = {
      {GamePhase::Playing, 1, Opaque(0xFFFF00)},
      {GamePhase::RoundOver, 0, Opaque(0xFFFF00)},
      {GamePhase::RoundStart, 1, Opaque(0x7F7F00)},
      {GamePhase::GameOver, 1, Opaque(0x7F7F00)},
      {GamePhase::WaitReady, 0, Opaque(0x7F7F00)},
      {GamePhase::RoundIntro, 1, Opaque(0xFFFF00)},
      {GamePhase::RoundIntro, 0, kNone},
      {GamePhase::ShowingTwo, 0, kNone},
      {GamePhase::ShowingGo, 1, Opaque(0xFFFF00)},
  };
  for (const Case& c : cases) {
    g.match.phase = c.phase;
    g.match.settings.game.positions = c.positions;
    BeforeRender(g.beforeCanvas, g.match, g.presentation, g.BackgroundLines);
    EXPECT_EQ(Before(26, 76), c.want) << int(c.phase) << "/" << int(c.positions);
    EXPECT_EQ(Before(16, 56), Opaque(0xFFFFFF)) << "the frame is always drawn";
  }
  g.match.phase = GamePhase::Playing;
  BeforeRender(g.beforeCanvas, g.match, g.presentation, g.BackgroundLines);
  EXPECT_EQ(Before(623, 463), Opaque(0xFFFFFF));
  // (17,57) holds arena cell (1,1), whose value 200 the hook skips.
  EXPECT_EQ(Before(17, 57), kNone);
}

// The first lit row is the scroll offset, horizontalSpeed times Now rounded. Direction 1 puts that
// row at the offset, and direction 0 puts it at the spacing minus one minus the offset. So Now 1
// gives 5, or 20-1-5 = 14; Now 0 gives 0 or 19; and Now 0.5 gives 2.5, which rounds to 2. Rows
// then repeat every 20.
TEST_F(HooksTest, BackgroundGridScrollsByDirection) {
  g.match.settings.game.backgroundEffect = 1;
  BackgroundGrid& b = g.BackgroundLines;
  b.colour = 0x102030;
  b.verticalSpacing = 100;
  b.verticalSpeed = 0;
  b.verticalDirection = 1;  // vertical lines at x 0, 100, ...: column 50 sees only rows
  b.horizontalSpacing = 20;
  b.horizontalSpeed = 5;
  struct Case {
    double now;
    int direction, firstRow;
  } cases[] = {{0, 1, 0}, {0, 0, 19}, {1, 1, 5}, {1, 0, 14}, {0.5, 1, 2}};  // 2.5 rounds to 2
  for (const Case& c : cases) {
    g.match.Now = c.now;
    b.horizontalDirection = c.direction;
    BeforeRender(g.beforeCanvas, g.match, g.presentation, g.BackgroundLines);
    std::vector<int> rows;
    for (int y = 0; y < kViewHeight; ++y) {
      if (y == 56 || y == 464) continue;  // the arena frame
      if (Before(50, y) != kNone) rows.push_back(y);
    }
    std::vector<int> want;
    for (int y = c.firstRow; y < kViewHeight; y += 20) want.push_back(y);
    EXPECT_EQ(rows, want) << c.now << "/" << c.direction;
    EXPECT_EQ(Before(50, c.firstRow), Opaque(0x102030));
  }
  // Not while a round is being set up.
  g.match.phase = GamePhase::RoundStart;
  BeforeRender(g.beforeCanvas, g.match, g.presentation, g.BackgroundLines);
  EXPECT_EQ(Before(50, 5), kNone);
}

// The copy must start where RandomiseBackground's generator starts, so that drawing in the same
// order reproduces each field. The order is red, green and blue, packed as r | g<<8 | b<<16, then
// horizontal and vertical speed, vertical and horizontal spacing, and the two directions. Moving
// any draw shifts every later value.
TEST_F(HooksTest, RandomiseBackgroundDrawsInItsOrder) {
  Rng replay = g.match.matchRng;
  RandomiseBackground(g.BackgroundLines, g.lookRng);
  const BackgroundGrid& b = g.BackgroundLines;
  uint32_t r = static_cast<uint32_t>(replay.Random(64));
  uint32_t gr = static_cast<uint32_t>(replay.Random(64));
  uint32_t bl = static_cast<uint32_t>(replay.Random(64));
  EXPECT_EQ(b.colour, r | gr << 8 | bl << 16);
  EXPECT_EQ(b.horizontalSpeed, replay.Random(160) + 5);
  EXPECT_EQ(b.verticalSpeed, replay.Random(120) + 5);
  EXPECT_EQ(b.verticalSpacing, replay.Random(100) + 20);
  EXPECT_EQ(b.horizontalSpacing, replay.Random(80) + 20);
  EXPECT_EQ(b.verticalDirection, replay.Random(2));
  EXPECT_EQ(b.horizontalDirection, replay.Random(2));
}

// The popup outline is inset 4 pixels: across at 100+4 = 104 and 100+50-4 = 146, and down at 200+4
// = 204 and 200+40-4 = 236. The loading bar runs PreloadIndex*89/PreloadLast pixels past x 279, so
// 5*89/10 = 44 lights x 279 through 323. It is bright green on row 300 and 0x00A000 on row 301.
TEST_F(HooksTest, PopupFrameAndLoadingBarOverTheScene) {
  g.match.phase = GamePhase::Loading;
  g.menu.PopupFrameShown = true;
  g.menu.PopupFrameX = 100;
  g.menu.PopupFrameY = 200;
  g.menu.PopupFrameWidth = 50;
  g.menu.PopupFrameHeight = 40;
  g.assets.PreloadLast = 10;
  g.assets.PreloadIndex = 5;  // 5 * 89 div 10 = 44 pixels
  AfterRender(g.afterCanvas, g.Overlaid(), g.Telling());
  constexpr uint32_t cyan = Opaque(0xFFFF00);
  EXPECT_EQ(After(104, 204), cyan);
  EXPECT_EQ(After(146, 204), cyan);
  EXPECT_EQ(After(104, 236), cyan);
  EXPECT_EQ(After(146, 237), cyan);  // the right side runs one pixel further down
  EXPECT_EQ(After(104, 237), kNone);
  EXPECT_EQ(After(125, 220), kNone);
  EXPECT_EQ(After(279, 300), Opaque(0x00FF00));
  EXPECT_EQ(After(323, 300), Opaque(0x00FF00));
  EXPECT_EQ(After(324, 300), kNone);
  EXPECT_EQ(After(323, 301), Opaque(0x00A000));

  // A one-entry table shows a full bar instead of dividing by zero.
  g.menu.PopupFrameShown = false;
  // With PreloadLast 0 the bar is the full 89 pixels, ending at x 279+89 = 368.
  g.assets.PreloadLast = 0;
  g.assets.PreloadIndex = 0;
  AfterRender(g.afterCanvas, g.Overlaid(), g.Telling());
  EXPECT_EQ(After(104, 204), kNone);
  EXPECT_EQ(After(368, 300), Opaque(0x00FF00));

  // A negative PreloadLast during Loading, or any phase other than Loading, draws no bar.
  for (auto [phase, last] : std::vector<std::pair<GamePhase, int>>{{GamePhase::Loading, -1},
                                                                   {GamePhase::MainMenu, 10}}) {
    g.match.phase = phase;
    g.assets.PreloadLast = last;
    AfterRender(g.afterCanvas, g.Overlaid(), g.Telling());
    EXPECT_EQ(After(279, 300), kNone) << int(phase);
  }
}

// ClampEnergy caps the bar length at 81 and passes smaller values through unchanged, which the bar
// positions above depend on.
TEST(Hooks, EnergyBarsStopAtEightyOne) {
  EXPECT_EQ(ClampEnergy(200), 81);
  EXPECT_EQ(ClampEnergy(81), 81);
  EXPECT_EQ(ClampEnergy(1), 1);
}

}  // namespace
}  // namespace tdx
