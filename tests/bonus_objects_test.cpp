// The objects bonuses put into the arena: how they move, burn, kill and leave.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/bonus_fixture.h"

namespace tdx {
namespace {

using testing::BonusGame;

// Each test builds a scene with the BonusGame helpers, runs one update function per frame through
// Frame, and then reads the results from three places: the arena map, the worms' alive and
// cloneAlive flags, and the object lists.
class BonusObjects : public BonusGame {
 protected:
  void SetUp() override {
    BonusGame::SetUp();
    // Every cell holds a trail of slot 3, so burning shows.
    g.match.ArenaMap.cells.fill(3);
  }
  // SetUp fills every cell with 3, so true here means an update cleared that cell since the test
  // began.
  bool Empty(int x, int y) const { return g.match.ArenaMap.At(x, y) == EmptyCell; }
  // Tick runs before the update, so the update always works on the clock of the new frame.
  void Frame(void (*update)(Match&)) {
    Tick();
    update(g.match);
  }
  // Lists returns a reference, so tests can change a live object in place, as with the digger's x
  // and the bomb's stage.
  BonusObjectLists& Lists() { return g.match.bonus.objects; }
};

// The ball is added at view (216, 256). The tests place its arena centre 16 left of and 56 above
// the view point, so (216.7, 256) after one frame gives (200.7, 200). The owner at (201, 200)
// stands inside the burnt block and so does its extra head 0, and both live because the last
// argument names slot 0 as the owner. The worm at (206, 200) and the extra head at (199, 203) die.
TEST_F(BonusObjects, FireBallBurnsKillsOthersAndSparesItsOwner) {
  TCerv& owner = Place(0, 201, 200);
  TCerv& near = Place(1, 206, 200);
  TCerv& far = Place(2, 200, 207.5);
  TCerv& cloned = Place(3, 400, 300);
  AddClone(cloned, 1, 199, 203);
  AddClone(cloned, 2, 199, 215);
  AddClone(owner, 0, 199, 199);
  AddFireBall(g.match, 216, 256, 1, 0, 0);
  Frame(UpdateFireBalls);
  const BonusObject& ball = Lists().BonusShots.at(0);
  // One frame moves the ball 0.7 view pixels, so 216 becomes 216.7.
  EXPECT_NEAR(ball.look.x, 216.7, 1e-4) << "1.4 * S view pixels a second";
  EXPECT_EQ(ball.look.y, 256);
  EXPECT_TRUE(owner.alive);
  EXPECT_TRUE(owner.cloneAlive[0]);
  EXPECT_FALSE(near.alive);
  EXPECT_TRUE(far.alive);
  EXPECT_TRUE(cloned.alive);
  EXPECT_FALSE(cloned.cloneAlive[1]);
  EXPECT_TRUE(cloned.cloneAlive[2]);
  // Two heads die in this frame, one worm and one extra head, yet one death sound is expected.
  EXPECT_EQ(CountSound("death.mp3"), 1);
  // An 11 by 11 block around (200.7, 200): x 196..206, y 195..205.
  EXPECT_TRUE(Empty(196, 195));
  EXPECT_TRUE(Empty(206, 205));
  // Cells one step outside each side of the block keep their trail.
  EXPECT_FALSE(Empty(195, 200));
  EXPECT_FALSE(Empty(207, 200));
  EXPECT_FALSE(Empty(200, 194));
  EXPECT_FALSE(Empty(200, 206));
  // A second frame runs after the kills, and the ball is still in the list.
  Frame(UpdateFireBalls);
  EXPECT_EQ(Lists().BonusShots.size(), 1u) << "the ball flies on after a hit";
}

// Each moving case takes one 0.7 step before the edge test. -15.0 goes to -15.7 and stays, while
// -15.9 goes to -16.6 and is removed. 655.0 goes to 655.7 and stays, while 655.9 goes to 656.6 and
// is removed. The same holds for y at 495.0 and 495.9, so each pair brackets an edge.
TEST_F(BonusObjects, FireBallLeavesPastTheScreenEdge) {
  struct Case {
    float x, y;
    double dx, dy;
    bool removed;
  };
  const Case cases[] = {
      {-15.0f, 100, -1, 0, false}, {-15.9f, 100, -1, 0, true}, {655.9f, 100, 1, 0, true},
      {655.0f, 100, 1, 0, false},  {300, -15.9f, 0, -1, true}, {300, 495.9f, 0, 1, true},
      {300, 495.0f, 0, 1, false},
  };
  for (const Case& c : cases) {
    // Clearing first leaves just this case's ball, so empty() speaks for it alone.
    ClearBonusObjects(g.match);
    AddFireBall(g.match, c.x, c.y, c.dx, c.dy, 0);
    Frame(UpdateFireBalls);
    EXPECT_EQ(Lists().BonusShots.empty(), c.removed) << c.x << ", " << c.y;
  }
}

// The two leaving balls sit next to each other at indices 1 and 2. If removal skipped the element
// after a removed one, ball 2 or ball 3 would survive or miss its move. If removal moved a ball
// twice, the result would read 301.4 instead of 300.7.
TEST_F(BonusObjects, ARemovalInTheListKeepsEveryOtherObjectUpdatedOnceInOrder) {
  AddFireBall(g.match, 300, 100, 1, 0, 0);
  AddFireBall(g.match, 655.9, 100, 1, 0, 0);  // leaves this frame
  AddFireBall(g.match, 655.9, 120, 1, 0, 0);  // and so does this one
  AddFireBall(g.match, 300, 300, 0, 1, 0);
  Frame(UpdateFireBalls);
  const auto& shots = Lists().BonusShots;
  ASSERT_EQ(shots.size(), 2u);
  EXPECT_NEAR(shots[0].look.x, 300.7, 1e-4);
  EXPECT_EQ(shots[0].look.y, 100);
  EXPECT_EQ(shots[1].look.x, 300);
  EXPECT_NEAR(shots[1].look.y, 300.7, 1e-4);
}

// The kill area and the cut area differ. The worm at x 92.2 dies even though the tunnel's last
// column is 89. The owner at (85, 200) stands inside the tunnel and lives. The worm at (84.3,
// 208.1) lies below the tunnel's last row, 206, and lives.
TEST_F(BonusObjects, DiggerCutsItsTunnelAndKillsAllButItsOwner) {
  TCerv& owner = Place(0, 85, 200);
  TCerv& hit = Place(1, 92.2, 200);
  TCerv& missed = Place(2, 84.3, 208.1);
  TCerv& cloned = Place(3, 400, 300);
  AddClone(cloned, 0, 80, 195);
  AddDigger(g.match, 100, 256, 0);
  Frame(UpdateDiggers);
  // This is an ASSERT, so a wrong step stops the test before the cell checks, which depend on x
  // being 100.3.
  ASSERT_NEAR(Lists().Diggers.at(0).look.x, 100.3, 1e-4) << "0.6 * S view pixels a second";
  EXPECT_TRUE(owner.alive);
  EXPECT_FALSE(hit.alive);
  EXPECT_TRUE(missed.alive);
  EXPECT_FALSE(cloned.cloneAlive[0]);
  // x from round(74.3) to round(89.3), y from 189 to 206.
  EXPECT_TRUE(Empty(74, 189));
  EXPECT_TRUE(Empty(89, 206));
  EXPECT_FALSE(Empty(73, 200));
  EXPECT_FALSE(Empty(90, 200));
  EXPECT_FALSE(Empty(80, 188));
  EXPECT_FALSE(Empty(80, 207));
}

// The drill goes 1, 2, 3, 2, 1 at eight steps a second, so the frames run back and forth rather
// than wrapping around.
TEST_F(BonusObjects, DiggerTurnsItsDrillAndLeavesPastTheRightEdge) {
  AddDigger(g.match, 100, 256, 0);
  double start = g.match.Now;
  const char* expected[] = {"digger1", "digger2", "digger3", "digger2", "digger1"};
  for (int step = 0; step < 5; ++step) {
    // Tick moves the clock on by FrameDelta, so the update sees start + step * 0.125 exactly.
    g.match.Now = start + step * 0.125 - g.match.FrameDelta;
    Frame(UpdateDiggers);
    EXPECT_EQ(Lists().Diggers[0].look.MaterialName(), expected[step]) << step;
  }
  // At 0.3 a frame, 659.5 becomes 659.8 and the digger stays. The next frame gives 660.1, and the
  // digger is removed.
  Lists().Diggers[0].look.x = 659.5f;
  Frame(UpdateDiggers);
  EXPECT_EQ(Lists().Diggers.size(), 1u);
  Frame(UpdateDiggers);
  EXPECT_TRUE(Lists().Diggers.empty());
}

TEST_F(BonusObjects, WallWalkerBuildsANeutralWallAlongItsRowOnly) {
  g.match.ArenaMap.Clear();
  AddXonixWalker(g.match, 0, 100);
  int frames = 0;
  while (!Lists().XonixWalkers.empty() && frames < 10000) Frame(UpdateWallWalkers), ++frames;
  EXPECT_NEAR(frames, 640 / 0.3, 2);
  for (int x = 0; x < kArenaWidth; ++x) {
    // The walker fills its whole row with WallCell, and the rows just above and below stay empty.
    ASSERT_EQ(g.match.ArenaMap.At(x, 100), WallCell) << x;
    ASSERT_EQ(g.match.ArenaMap.At(x, 99), EmptyCell) << x;
    ASSERT_EQ(g.match.ArenaMap.At(x, 101), EmptyCell) << x;
  }
}

TEST_F(BonusObjects, WallWalkerNeverWritesPastTheLastColumn) {
  g.match.ArenaMap.Clear();
  // The walker still moves 30 columns a second, so half a second gives the 15 columns.
  g.match.FrameDelta = 0.5;  // a long frame: 15 columns in one step
  AddXonixWalker(g.match, 600, 200);
  Frame(UpdateWallWalkers);
  for (int x = 600; x < kArenaWidth; ++x) EXPECT_EQ(g.match.ArenaMap.At(x, 200), WallCell);
  // The cells just after the row's end are the start of the next row.
  for (int x = 0; x < 20; ++x) EXPECT_EQ(g.match.ArenaMap.At(x, 201), EmptyCell) << x;
  AddXonixWalker(g.match, 100, 407.6f);  // rounds to row 408: outside the grid, nothing written
  Frame(UpdateWallWalkers);
  // Row 407 is the last row inside the grid, so it is where a write clamped to the grid would
  // land.
  for (int x = 0; x < kArenaWidth; ++x) ASSERT_EQ(g.match.ArenaMap.At(x, 407), EmptyCell);
}

// Fuse 100 / S seconds, then half a second of blast, whatever the speed.
TEST_F(BonusObjects, FuseAndExplosionTimingAtTwoSpeeds) {
  // The fuse is 100 / S seconds: S 50 gives 2.0 s and S 100 gives 1.0 s.
  struct Case {
    double speed;
    double fuse;
  };
  for (const Case& c : {Case{50, 2.0}, Case{100, 1.0}}) {
    ClearBonusObjects(g.match);
    g.match.GlobalSpeed = c.speed;
    // The gate is opened by hand, so the bomb sound count does not depend on earlier play.
    g.match.gates.BombSoundReady = true;
    size_t soundsBefore = Sounds().size();
    AddBomb(g.match, 316, 256);
    const double laid = g.match.Now;
    double exploded = -1, gone = -1;
    // The loop records the first frame that shows stage 1 and the frame where the list empties. It
    // gives up after 1000 frames.
    for (int f = 0; f < 1000 && gone < 0; ++f) {
      Frame(UpdateBombs);
      if (Lists().Bombs.empty()) {
        gone = g.match.Now;
      } else if (Lists().Bombs[0].stage == 1 && exploded < 0) {
        exploded = g.match.Now;
      }
    }
    SCOPED_TRACE(c.speed);
    EXPECT_DOUBLE_EQ(Lists().BombFuse, c.fuse);
    // The stage change shows in the first frame after the fuse has passed, so the delay may exceed
    // the fuse by at most one FrameDelta. The same rule bounds the blast below.
    EXPECT_GT(exploded - laid, c.fuse);
    EXPECT_LE(exploded - laid, c.fuse + g.match.FrameDelta + 1e-9);
    EXPECT_GT(gone - exploded, kBombBlastSeconds);
    EXPECT_LE(gone - exploded, kBombBlastSeconds + g.match.FrameDelta + 1e-9);
    ASSERT_EQ(Sounds().size(), soundsBefore + 1);
    EXPECT_EQ(Sounds().back(), "bomb.mp3");
    EXPECT_EQ(g.match.events.raised.back().kind, MatchEvent::Kind::SoundPanned);
    EXPECT_EQ(g.match.events.raised.back().value, 0) << "the bomb sounds from the middle";
  }
}

TEST_F(BonusObjects, BombsGoingOffTogetherSoundOnce) {
  AddBomb(g.match, 100, 100);
  AddBomb(g.match, 200, 100);
  // Here the clock is moved by hand and UpdateBombs is called without Tick, so both bombs go off
  // in a single update.
  g.match.Now += 2.5;
  UpdateBombs(g.match);
  EXPECT_EQ(CountSound("bomb.mp3"), 1);
  AddBomb(g.match, 300, 100);
  g.match.Now += 2.1;  // the third one 2.1 s later: the gate has opened again
  UpdateBombs(g.match);
  EXPECT_EQ(CountSound("bomb.mp3"), 2);
}

// The bomb's centre is (216 - 16, 256 - 56). A head 5 from it dies and one 7.1 from it lives, even
// while the fuse is still burning.
TEST_F(BonusObjects, BurningBombIsAMineForEverybody) {
  TCerv& eater = Place(0, 205, 200);
  TCerv& outside = Place(1, 207.1, 200);
  TCerv& cloned = Place(2, 400, 300);
  AddClone(cloned, 4, 200, 194);
  AddBomb(g.match, 216, 256);  // centre (200, 200)
  Frame(UpdateBombs);
  EXPECT_FALSE(eater.alive);
  EXPECT_TRUE(outside.alive);
  EXPECT_FALSE(cloned.cloneAlive[4]);
  EXPECT_FALSE(Empty(200, 200)) << "the fuse burns nothing";
}

// The cross has five points: the centre and one 16 away along each axis. Each point kills within
// 6.9 but not 7.1 on either axis. So (23.1, 0) lives, and (8, 8) lives because it lies between the
// arms.
TEST_F(BonusObjects, BlastIsACrossOfFivePoints) {
  struct Case {
    double x, y;  // head relative to the centre
    bool dies;
  };
  const Case cases[] = {
      {0, 0, true},        {16 + 6.9, 0, true}, {-16 - 6.9, 0, true},
      {0, 16 + 6.9, true}, {0, -22.9, true},    {8, 8, false},
      {23.1, 0, false},    {-16, 7.1, false},   {-16, 6.9, true},
  };
  const double cx = 300, cy = 200;
  for (const Case& c : cases) {
    ClearBonusObjects(g.match);
    TCerv& w = Place(5, cx + c.x, cy + c.y);
    TCerv& m = Place(6, 50, 50);
    // Clearing the other extra heads leaves clone 0 as the only one that can die.
    m.cloneAlive.fill(0);
    AddClone(m, 0, cx + c.x, cy + c.y);
    // The bomb's view point is its centre plus (16, 56). Stage 1 with startTime set to now puts
    // the blast at its first frame.
    AddBomb(g.match, cx + 16, cy + 56);
    Lists().Bombs[0].stage = 1;
    Lists().Bombs[0].startTime = g.match.Now;
    Frame(UpdateBombs);
    EXPECT_EQ(!w.alive, c.dies) << c.x << ", " << c.y;
    EXPECT_EQ(!m.cloneAlive[0], c.dies) << c.x << ", " << c.y;
  }
  // Five 17 by 17 squares: 49 cells from end to end along each arm.
  for (int d = -24; d <= 24; ++d) {
    EXPECT_TRUE(Empty(300 + d, 200)) << d;
    EXPECT_TRUE(Empty(300, 200 + d)) << d;
  }
  // These are d = ±25, one cell past each arm's end.
  EXPECT_FALSE(Empty(275, 200));
  EXPECT_FALSE(Empty(325, 200));
  EXPECT_FALSE(Empty(300, 175));
  EXPECT_FALSE(Empty(300, 225));
  EXPECT_FALSE(Empty(310, 210)) << "between the arms";
}

// One of each of the four object kinds is added, so clearing must empty all four lists.
TEST_F(BonusObjects, ClearingTheListsEmptiesThemAll) {
  AddFireBall(g.match, 1, 2, 1, 0, 0);
  AddDigger(g.match, 1, 2, 0);
  AddXonixWalker(g.match, 1, 2);
  AddBomb(g.match, 1, 2);
  ClearBonusObjects(g.match);
  EXPECT_TRUE(Lists().BonusShots.empty());
  EXPECT_TRUE(Lists().Diggers.empty());
  EXPECT_TRUE(Lists().XonixWalkers.empty());
  EXPECT_TRUE(Lists().Bombs.empty());
}

}  // namespace
}  // namespace tdx
