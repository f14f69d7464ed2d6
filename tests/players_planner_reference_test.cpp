// The plan search as the game runs it (hazards indexed by place, headings looked up,
// cells rounded without a library call) against a plain reading of the rules, on random
// arenas full of trails, viruses, rockets and atomic bombs: both must choose the same plan
// with the same score and draw the same chances.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

#include "app/game.h"
#include "match/arena/arena.h"
#include "match/arena/worm.h"
#include "match/computer/hazards.h"
#include "match/computer/planner.h"

namespace tdx {
namespace {

// Only the first count entries of steps are used; the rest stay unset.
struct RefPlan {
  int count = 0;
  PlanStep steps[kPlanSteps];
};

// The fixed candidates, written out again from the table.
RefPlan Fixed(int k) {
  // Index 0 has no prefix, so Fixed(0) is straight driving alone. Action 1 turns by −16 degrees
  // per tick and action 2 by +16.
  static const std::vector<std::vector<PlanStep>> table = {
      {},
      {{1, 0.3}},
      {{2, 0.3}},
      {{1, 0.5}},
      {{2, 0.5}},
      {{0, 0.2}, {1, 0.3}},
      {{0, 0.2}, {2, 0.3}},
      {{0, 0.2}, {1, 0.7}},
      {{0, 0.2}, {2, 0.7}},
      {{2, 0.3}, {1, 0.7}},
      {{1, 0.3}, {2, 0.7}},
      {{0, 0.3}},
      {{0, 0.5}},
      {{1, 0.4}},
      {{2, 0.4}},
      {{1, 0.8}},
      {{2, 0.8}},
      {{1, 0.6}},
      {{2, 0.6}},
      {{1, 0.15}},
      {{2, 0.15}},
  };
  // Every candidate ends with 0.8 s straight. For example, Fixed(2) is right 0.3 s, then straight
  // 0.8 s, with count 2.
  RefPlan p;
  for (const PlanStep& s : table[static_cast<size_t>(k)]) p.steps[p.count++] = s;
  p.steps[p.count++] = {0, 0.8};
  return p;
}

// The score grows by 0.04 for each tick survived. The bonus flag is set once any surviving tick
// comes within 6 of a bonus point.
struct RefOutcome {
  double score = 0;
  bool bonus = false;
};

double Dist(double ax, double ay, double bx, double by) {
  return std::sqrt((ax - bx) * (ax - bx) + (ay - by) * (ay - by));
}

// Rounds half to even before indexing, so 4.5 falls in cell 4. Any cell that is not EmptyCell
// counts, whoever's trail it is.
bool Occupied(const Game& g, double x, double y) {
  return g.match.ArenaMap.At(static_cast<int>(RoundEven(x)), static_cast<int>(RoundEven(y))) !=
         EmptyCell;
}

// Only alive owners count. Viruses (reach 10) and flying rockets (reach 40) of other worms are
// skipped under the matching protection. Atomic bombs (reach 60) stop the worm even when they are
// its own.
bool HazardNear(const Game& g, const TCerv& w, double x, double y) {
  for (int s = 0; s < kPlayerSlots; ++s) {
    const TCerv& o = g.match.worms[static_cast<size_t>(s)];
    if (!o.alive) continue;
    if (s != w.slot && !w.virusImmune) {
      for (size_t v = 0; v < kVirusCount; ++v) {
        if (o.virusActive[v] && Dist(x, y, o.virusX[v], o.virusY[v]) < 10) return true;
      }
    }
    if (s != w.slot && !w.rocketImmune && o.rocketActive && o.rocketFlying &&
        Dist(x, y, o.missileX, o.missileY) < 40)
      return true;
    if (o.atomicActive && Dist(x, y, o.missileX, o.missileY) < 60) return true;
  }
  return false;
}

// Replays the plain rules tick by tick from the worm's next position, without the hazard index.
// Each tick lasts 0.04 s, and the returned score is the simulated time survived. The look-ahead
// only sets the cap of lookAhead + 10 s.
RefOutcome RefSimulate(const Game& g, const TCerv& w, const RefPlan& p, double lookAhead,
                       const std::vector<HazardPoint>& bonuses) {
  RefOutcome out;
  double x = w.nextX, y = w.nextY, h = w.heading, now = g.match.Now, t = now, end = now + lookAhead;
  for (;;) {
    int i = 0;
    double acc = now;
    while (i < p.count && t >= acc + p.steps[i].duration) acc += p.steps[i++].duration;
    if (i >= p.count) break;
    if (p.steps[i].action == 1) h -= 16;
    if (p.steps[i].action == 2) h += 16;
    if (h < 0) h += 360;
    // Keeps the heading in 0..360 after a 16-degree turn.
    if (h > 360) h -= 360;
    // A tick moves 0.04 × speed. At speed 50 that is 2 units.
    x += std::cos(h * std::numbers::pi / 180.0) * 0.04 * w.speed;
    y += std::sin(h * std::numbers::pi / 180.0) * 0.04 * w.speed;
    if (x < 1 || x > 606 || y < 1 || y > 406) break;
    // The 2×2 block under the head is tested only once t − now exceeds 0.1. The ticks at 0, 0.04
    // and 0.08 pass over trail cells; the fourth tick, at 0.12, is the first checked.
    if ((Occupied(g, x, y) || Occupied(g, x + 1, y) || Occupied(g, x, y + 1) ||
         Occupied(g, x + 1, y + 1)) &&
        t - now > 0.1)
      break;
    // Unlike trails, hazards stop the worm from the first tick.
    if (HazardNear(g, w, x, y)) break;
    t += 0.04;
    // The score is added after the checks, so the tick that ends the run is never counted.
    out.score += 0.04;
    for (const HazardPoint& b : bonuses) {
      if (Dist(x, y, b.x, b.y) <= 6) out.bonus = true;
    }
    // Written as a negation, this stops once t reaches end + 10 s.
    if (!(t < end + 10)) break;
  }
  return out;
}

struct RefChoice {
  RefPlan plan;
  double best = 0;
};

// The generator is taken by value, so the game's own draws are untouched. nextDraw records the
// draw that follows, to compare how many chances each search used.
RefChoice RefSearch(const Game& g, const TCerv& w, Rng rng, RefPlan previousBest,
                    const std::vector<HazardPoint>& bonuses, uint64_t& nextDraw) {
  RefChoice c;
  // When no candidate scores above 0 and none reaches a bonus, the previous best plan is kept with
  // a score of 0.
  c.plan = previousBest;
  bool locked = false;
  // There are 21 fixed candidates, then 200 random ones.
  for (int k = 0; k < 221; ++k) {
    RefPlan p;
    if (k < 21) {
      p = Fixed(k);
    } else {
      // A random plan has 1 to 14 steps. Straight steps last 0.01 to 0.80 s and turns 0.01 to 0.40
      // s.
      p.count = rng.Random(14) + 1;
      for (int i = 0; i < p.count; ++i) {
        p.steps[i].action = static_cast<uint8_t>(rng.Random(3));
        p.steps[i].duration = (rng.Random(p.steps[i].action == 0 ? 80 : 40) + 1) / 100.0;
      }
    }
    // The look-ahead follows the global speed, not the worm's own. For example, 35 / 50 gives 0.7
    // s.
    RefOutcome o = RefSimulate(g, w, p, 35 / g.match.GlobalSpeed, bonuses);
    // The comparison is strict, so an equal score keeps the earlier candidate. The first plan that
    // passes a bonus wins even with a lower score, and it locks out every later one.
    if (!locked && (o.score > c.best || o.bonus)) {
      c.best = o.score;
      c.plan = p;
      locked = o.bonus;
    }
  }
  nextDraw = rng.Next();
  return c;
}

TEST(PlannerReference, TheIndexAnswersAsALoopOverEveryPoint) {
  for (size_t count : {3, 40, 900}) {
    Rng rng(count);
    auto real = [&](double lo, double hi) { return lo + (hi - lo) * rng.Unit(); };
    std::vector<HazardPoint> points;
    const double reaches[] = {kVirusReach, kRocketReach, kAtomicReach, kBombReach, kBonusReach};
    for (size_t i = 0; i < count; ++i) {
      size_t kind = static_cast<size_t>(rng.Random(5));
      // Kind 4 is a bonus point. Points may lie up to 70 outside the arena.
      points.push_back({real(-70, 680), real(-70, 480), reaches[kind], kind == 4});
    }
    HazardIndex index;
    index.Build(points);
    int stops = 0;
    for (int q = 0; q < 20000; ++q) {
      // Heads near the points' edges, where a block too few would show.
      const HazardPoint& p = points[static_cast<size_t>(rng.Random(static_cast<int>(count)))];
      // Each query lies within 0.5 of some point's edge, where a wrongly sized block would show.
      double a = real(0, 2 * std::numbers::pi), r = p.radius + real(-0.5, 0.5);
      double x = std::clamp(p.x + r * std::cos(a), 1.0, 606.0);
      double y = std::clamp(p.y + r * std::sin(a), 1.0, 406.0);
      int expected = 0;
      for (const HazardPoint& h : points) {
        double d = Dist(x, y, h.x, h.y);
        // A bonus reach includes its edge; a stop reach excludes it.
        if (h.bonus ? d <= h.radius : d < h.radius)
          expected |= h.bonus ? kHazardBonus : kHazardStop;
      }
      int got = index.Test(x, y);
      stops += (expected & kHazardStop) != 0;
      ASSERT_EQ(got & kHazardStop, expected & kHazardStop) << x << "," << y;
      // The bonus bit is compared only where no stop is expected.
      if (!(expected & kHazardStop)) {
        ASSERT_EQ(got, expected) << x << "," << y;
      }
    }
    EXPECT_GT(stops, 100);
  }
}

TEST(PlannerReference, TheIndexedSearchChoosesThePlanOfThePlainRules) {
  int bonusChoices = 0, hazardStops = 0;
  for (int fixture = 0; fixture < 16; ++fixture) {
    Game g;
    CreateWorms(g.match);
    Rng setup(1000 + static_cast<uint64_t>(fixture));
    auto real = [&](double lo, double hi) { return lo + (hi - lo) * setup.Unit(); };
    // The speed is 30, 50, 80 or 150 in turn. Every third fixture doubles the worm's own speed
    // below.
    g.match.GlobalSpeed = std::vector<double>{30, 50, 80, 150}[static_cast<size_t>(fixture % 4)];
    g.match.Now = real(0, 100);
    // Trails: random wandering lines of several owners.
    for (int line = 0; line < 40; ++line) {
      double x = real(0, 608), y = real(0, 408), h = real(0, 360);
      // Owners are drawn from 0 to 12.
      uint8_t owner = static_cast<uint8_t>(setup.Random(13));
      for (int k = 0; k < 120; ++k) {
        h += real(-20, 20);
        double nx = x + 2 * std::cos(h * std::numbers::pi / 180);
        double ny = y + 2 * std::sin(h * std::numbers::pi / 180);
        PaintMove(g.match.ArenaMap, owner, x, y, nx, ny);
        x = nx;
        y = ny;
      }
    }
    TCerv& w = g.match.Worm(0);
    w.slot = 0;
    w.alive = 1;
    w.nextX = real(40, 568);
    w.nextY = real(40, 368);
    w.heading = real(0, 360);
    w.speed = g.match.GlobalSpeed * (fixture % 3 == 0 ? 2 : 1);
    w.virusImmune = fixture % 5 == 1;
    w.rocketImmune = fixture % 5 == 2;
    // Twelve worms' viruses: up to 780, many near the searching worm.
    for (int s = 0; s < kPlayerSlots; ++s) {
      TCerv& o = g.match.Worm(s);
      o.slot = static_cast<uint8_t>(s);
      // Slot 0 is always alive; each other worm is alive with a chance of 5 in 6.
      if (s > 0) o.alive = setup.Random(6) != 0;
      for (size_t v = 0; v < kVirusCount; ++v) {
        o.virusActive[v] = setup.Random(3) != 0;
        bool near = setup.Random(2) == 0;
        o.virusX[v] = near ? w.nextX + real(-90, 90) : real(-10, 618);
        o.virusY[v] = near ? w.nextY + real(-90, 90) : real(-10, 418);
      }
      o.rocketActive = setup.Random(2);
      o.rocketFlying = setup.Random(3) != 0;
      o.atomicActive = setup.Random(8) == 0;
      // Other worms' protections hide points from them only, not from the searching worm.
      if (s > 0) {
        o.virusImmune = setup.Random(3) == 0;
        o.rocketImmune = setup.Random(3) == 0;
      }
      // Missiles land within 150 of the worm, inside many rocket and atomic reaches.
      o.missileX = w.nextX + real(-150, 150);
      o.missileY = w.nextY + real(-150, 150);
    }
    std::vector<HazardPoint> bonuses;
    if (fixture % 2 == 1) {
      for (int b = 0; b < 6; ++b)
        bonuses.push_back({w.nextX + real(-60, 60), w.nextY + real(-60, 60), kBonusReach, true});
    }
    // Both searches start from the same previous best: right for 0.45 s.
    RefPlan previous;
    previous.count = 1;
    previous.steps[0] = {2, 0.45};
    w.bestPlan[0] = previous.steps[0];
    w.bestPlanCount = 1;
    // The reference search gets a copy of this seeded generator, and PlanSearch draws from the
    // game's own.
    g.match.matchRng.Seed(77 + static_cast<uint64_t>(fixture));

    uint64_t refNext = 0;
    RefChoice ref = RefSearch(g, w, g.match.matchRng, previous, bonuses, refNext);

    // One index of the frame's points, shared with every other planner.
    std::vector<HazardPoint> points;
    GatherHazards(g.match, points);
    // Counts the fixtures whose gathered hazard points exceed 100.
    hazardStops += points.size() > 100;
    points.insert(points.end(), bonuses.begin(), bonuses.end());
    HazardIndex index;
    index.Build(points);
    PlanSearch(g.match, w, index);
    bonusChoices += g.match.cpu.SearchLocked;

    SCOPED_TRACE(::testing::Message() << "fixture " << fixture);
    EXPECT_EQ(g.match.cpu.BestScore, ref.best);
    ASSERT_EQ(w.planCount, ref.plan.count);
    for (int i = 0; i < ref.plan.count; ++i) {
      EXPECT_EQ(w.plan[static_cast<size_t>(i)].action, ref.plan.steps[i].action) << i;
      EXPECT_EQ(w.plan[static_cast<size_t>(i)].duration, ref.plan.steps[i].duration) << i;
    }
    // Matching next draws show that both searches consumed the same number of chances.
    EXPECT_EQ(g.match.matchRng.Next(), refNext) << "the same chances drawn";

    // The running check of a plan gives the full simulation's answer, for plans of every
    // length and look-aheads short and long.
    for (int k = 0; k < 40; ++k) {
      BuildRandomPlan(g.match, w);
      w.planStart = g.match.Now;
      w.planStep = 0;
      // The look-ahead is 0.3, 0.6, 0.9 or 1.2 s, cycling with k.
      const double lookAhead = (k % 4 + 1) * 0.3;
      const bool holds = PlanHolds(g.match, w, lookAhead, index);
      EXPECT_EQ(holds, SimulatePlan(g.match, w, lookAhead, index)) << "plan " << k;
    }
  }
  // The fixtures reach both ways of choosing.
  EXPECT_GT(bonusChoices, 0);
  // At least one fixture gathered more than 100 hazard points.
  EXPECT_GT(hazardStops, 0);
}

}  // namespace
}  // namespace tdx
