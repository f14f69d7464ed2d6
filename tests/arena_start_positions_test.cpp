// Start points, headings and the place shuffle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/game.h"
#include "match/arena/start_positions.h"
#include "match/arena/worm.h"
#include "menu/settings.h"

namespace tdx {
namespace {

// The expected headings are in degrees, with positive y giving 90. A direction of no length gives
// 0. The cases also show that the result is not brought into one range: (1, -1) is expected as -45
// while (-1, -1) is expected as 225.
TEST(StartPositions, HeadingTowardsCoversEveryQuadrant) {
  struct Case {
    double fx, fy, tx, ty, want;
  } cases[] = {
      {5, 5, 5, 5, 0},    {0, 0, 0, 3, 90},    {0, 0, 0, -3, 270},
      {0, 0, 3, 0, 0},    {0, 0, -3, 0, 180},  {0, 0, 1, 1, 45},
      {0, 0, -1, 1, 135}, {0, 0, -1, -1, 225}, {0, 0, 1, -1, -45},
  };
  for (const Case& c : cases) {
    // A tolerance of 1e-9 allows for the rounding of the angle arithmetic, and the streamed pair
    // names the failing case.
    EXPECT_NEAR(HeadingTowards(c.fx, c.fy, c.tx, c.ty), c.want, 1e-9)
        << "(" << c.fx << ", " << c.fy << ") -> (" << c.tx << ", " << c.ty << ")";
  }
}

// The expected places fit a centre of (304, 204) in a 608 by 408 field. Into the middle puts place
// 0 at 577.6, which is 0.45 × 608 right of the centre, facing 180 towards it. Away from the middle
// puts it only 0.1 × 608 out, at 364.8, facing 0. Proportional places on one row fall at 608 ×
// (place + 1) / (count + 1), for example 405.33 for place 1 of 2. Race places fall at y = 408 ×
// (place + 1) / (count + 1).
TEST(StartPositions, RulesGiveTheirWorkedPlaces) {
  struct Case {
    const char* name;
    StartPositionRule rule;
    int count, place;
    double x, y, heading;  // a heading below 0 is a random one
  } cases[] = {
      {"into the middle, 4 worms, place 0", StartPositionRule::IntoTheMiddle, 4, 0, 577.6, 204,
       180},
      {"into the middle, 4 worms, place 1", StartPositionRule::IntoTheMiddle, 4, 1, 304, 387.6,
       270},
      {"away from the middle, 4 worms, place 0", StartPositionRule::AwayFromTheMiddle, 4, 0, 364.8,
       204, 0},
      {"away from the middle, 4 worms, place 3", StartPositionRule::AwayFromTheMiddle, 4, 3, 304,
       163.2, 270},
      {"circle, 4 worms, place 0", StartPositionRule::Circle, 4, 0, 547.2, 204, 270},
      {"circle, 4 worms, place 1", StartPositionRule::Circle, 4, 1, 304, 367.2, 0},
      {"proportional, 1 worm", StartPositionRule::ProportionalRandom, 1, 0, 304, 204, -1},
      {"proportional, 2 worms, place 1", StartPositionRule::ProportionalRandom, 2, 1,
       405.3333333333333, 204, -1},
      {"proportional, 3 worms, place 2", StartPositionRule::ProportionalRandom, 3, 2, 456, 204, -1},
      {"proportional, 4 worms, place 0", StartPositionRule::ProportionalRandom, 4, 0,
       202.66666666666666, 136, -1},
      {"proportional, 4 worms, place 1", StartPositionRule::ProportionalRandom, 4, 1,
       405.3333333333333, 136, -1},
      {"proportional, 4 worms, place 2", StartPositionRule::ProportionalRandom, 4, 2,
       202.66666666666666, 272, -1},
      {"proportional, 4 worms, place 3", StartPositionRule::ProportionalRandom, 4, 3,
       405.3333333333333, 272, -1},
      {"proportional, 5 worms, place 0", StartPositionRule::ProportionalRandom, 5, 0, 152, 136, -1},
      {"proportional, 5 worms, place 2", StartPositionRule::ProportionalRandom, 5, 2, 456, 136, -1},
      {"proportional, 5 worms, place 4", StartPositionRule::ProportionalRandom, 5, 4, 304, 272, -1},
      {"race, 3 worms, place 0", StartPositionRule::Race, 3, 0, 16, 102, 0},
      {"race, 3 worms, place 2", StartPositionRule::Race, 3, 2, 16, 306, 0},
      {"an unknown rule acts as into the middle", static_cast<StartPositionRule>(9), 4, 0, 577.6,
       204, 180},
  };
  for (const Case& c : cases) {
    // A fresh generator with the same seed for every case keeps the random headings comparable
    // with a replay.
    Rng rng(7);
    // The empty list means no earlier start points for the rule to keep away from.
    StartPlace p = ComputeStartPlace(c.rule, c.place, c.count, rng, {});
    EXPECT_NEAR(p.x, c.x, 1e-9) << c.name;
    EXPECT_NEAR(p.y, c.y, 1e-9) << c.name;
    if (c.heading >= 0) {
      EXPECT_NEAR(p.heading, c.heading, 1e-9) << c.name;
    } else {
      // The heading must equal the first draw of an identically seeded generator, so a
      // random-heading rule draws nothing before its heading.
      Rng again(7);
      EXPECT_EQ(p.heading, again.Random(360)) << c.name;
    }
  }
}

TEST(StartPositions, RandomRuleDrawsPointThenHeadingAndKeepsItsDistance) {
  // The first worm takes its first draw.
  Rng rng(42);
  // The copy shares the generator's state, so it can replay the draws the rule is expected to
  // make.
  Rng replay = rng;
  StartPlace first = ComputeStartPlace(StartPositionRule::RandomPlaces, 0, 12, rng, {});
  // The draws come in this order: x from 50 to 557, then y from 50 to 357, then the heading.
  double x = replay.Random(508) + 50;
  double y = replay.Random(308) + 50;
  EXPECT_EQ(first.x, x);
  EXPECT_EQ(first.y, y);
  EXPECT_EQ(first.heading, replay.Random(360));

  // Later worms keep 100 units from the start points before them.
  std::vector<StartPoint> earlier{{first.x, first.y}};
  // Each later place is checked against every earlier point, and the list grows as places are
  // given out.
  for (int i = 1; i < 6; ++i) {
    StartPlace p = ComputeStartPlace(StartPositionRule::RandomPlaces, i, 12, rng, earlier);
    for (const StartPoint& e : earlier) EXPECT_GE(std::hypot(p.x - e.x, p.y - e.y), 100);
    earlier.push_back({p.x, p.y});
  }
}

// The crowd lies on a 60-unit grid, at x = 50..530 and y = 50..350. No point of the field is more
// than about 42 units from it (the middle of a 60 by 60 square), so no draw can reach 100.
TEST(StartPositions, RandomRuleEndsWhenNoPlaceIsFarEnough) {
  // Earlier worms every 60 units over the whole field leave no place 100 units from
  // all of them: the rule settles for the roomiest place it drew.
  std::vector<StartPoint> crowd;
  for (double y = 50; y <= 358; y += 60) {
    for (double x = 50; x <= 558; x += 60) crowd.push_back({x, y});
  }
  Rng rng(3);
  StartPlace p = ComputeStartPlace(StartPositionRule::RandomPlaces, 5, 12, rng, crowd);
  EXPECT_GE(p.x, 50);
  EXPECT_LT(p.x, 558);
  EXPECT_GE(p.y, 50);
  EXPECT_LT(p.y, 358);
  double gap = 1e9;
  for (const StartPoint& e : crowd) gap = std::min(gap, std::hypot(p.x - e.x, p.y - e.y));
  // A gap above 30 shows the rule kept the draw with the largest distance to its nearest
  // neighbour.
  EXPECT_GT(gap, 30);  // near the middle of a gap, not wherever the last draw fell
}

// The fixture begins with every slot off. Only the slots a test names are switched to human and
// made alive.
class ShuffleTest : public ::testing::Test {
 protected:
  ShuffleTest() {
    CreateWorms(g.match);
    for (auto& p : g.match.settings.players) p.controller = CtrlOff;
  }
  // Round start: the playing slots are alive, then shuffled and placed.
  void StartRound(std::initializer_list<int> playing, StartPositionRule rule) {
    g.match.settings.game.startPosition = static_cast<uint8_t>(rule);
    for (int s = 0; s < kPlayerSlots; ++s) g.match.Worm(s).alive = 0;
    for (int s : playing) {
      g.match.settings.players[s].controller = CtrlHuman;
      g.match.Worm(s).alive = 1;
      // Energy starts at 3 here, so finding kStartEnergy after placing proves the shuffle refills
      // it.
      g.match.Worm(s).energy = 3;
    }
    ShuffleAndPlace(g.match);
  }
  Game g;
};

TEST_F(ShuffleTest, EveryPlayingWormGetsItsOwnPlaceAsHeadAndTail) {
  // Slot 1 stays off, and its marker x of 123.25 must survive the round start untouched.
  TCerv& off = g.match.Worm(1);
  off.headX = off.tailX = 123.25;
  StartRound({0, 2, 5, 11}, StartPositionRule::Race);
  std::vector<int> places;
  for (int s : {0, 2, 5, 11}) {
    const TCerv& w = g.match.Worm(s);
    places.push_back(w.placeIndex);
    EXPECT_EQ(w.slot, s);
    EXPECT_EQ(w.energy, kStartEnergy);
    EXPECT_EQ(w.headX, 16);
    EXPECT_EQ(w.tailX, w.headX);
    EXPECT_EQ(w.tailY, w.headY);
    // With four racers, y = (place + 1) × 408 / 5. For example, place 0 is at 81.6. The tail faces
    // 180 because race heads face 0.
    EXPECT_EQ(w.headY, (w.placeIndex + 1) * 408.0 / 5);
    EXPECT_EQ(w.tailHeading, 180);
  }
  std::sort(places.begin(), places.end());
  EXPECT_EQ(places, (std::vector<int>{0, 1, 2, 3}));
  EXPECT_EQ(off.headX, 123.25);  // a slot that is off is never placed

  // The tail heading is the start heading turned round, not reduced.
  StartRound({0, 2, 5, 11}, StartPositionRule::Circle);
  // A circle heading of 270 gives a tail heading of 450: the turn-round is never reduced modulo
  // 360.
  for (int s : {0, 2, 5, 11}) EXPECT_EQ(g.match.Worm(s).tailHeading, g.match.Worm(s).heading + 180);
}

TEST_F(ShuffleTest, TwelveScatteredWormsAlwaysGetPlaces) {
  int crowded = 0;
  // Forty seeds of the match generator are tried, each placing all twelve slots with the random
  // rule.
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    g.match.matchRng.Seed(seed);
    StartRound({0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, StartPositionRule::RandomPlaces);
    for (int s = 0; s < kPlayerSlots; ++s) {
      const TCerv& w = g.match.Worm(s);
      ASSERT_GE(w.headX, 50);
      ASSERT_LT(w.headX, 558);
      ASSERT_GE(w.headY, 50);
      ASSERT_LT(w.headY, 358);
      for (int j = 0; j < s; ++j) {
        const TCerv& o = g.match.Worm(j);
        // Head and tail coincide at the start, so measuring to the other worm's tail measures to
        // its start point.
        if (std::hypot(w.headX - o.tailX, w.headY - o.tailY) < 100) ++crowded;
      }
    }
  }
  // Twelve worms fit the field 100 units apart; the draw limit never cuts this short.
  EXPECT_EQ(crowded, 0);
}

}  // namespace
}  // namespace tdx
