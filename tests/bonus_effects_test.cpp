// What each bonus does to its taker and, for fire and bombs, to the others.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "support/bonus_fixture.h"

namespace tdx {
namespace {

using testing::BonusGame;

// Adds a read-only view of the match's bonus object lists, so tests can count and inspect the fire
// balls, bombs, diggers and walkers that a pick-up creates.
class BonusEffects : public BonusGame {
 protected:
  const BonusObjectLists& Objects() const { return g.match.bonus.objects; }
};

// In these cases a cherry adds 40 energy (81 to 121) and a heart adds 80 (81 to 161). Poison takes
// 80 but the result never drops below 1: 100 gives 20, while 50, 80.5 (80.5 - 80 = 0.5) and 1 all
// end at 1.
TEST_F(BonusEffects, EnergyKindsAndTheirSounds) {
  struct Case {
    BonusKind kind;
    double before, after;
    const char* sound;
  };
  const Case cases[] = {
      {BonusKind::Cherry, 81, 121, "ceresna.mp3"}, {BonusKind::Heart, 81, 161, "srdce.mp3"},
      {BonusKind::Poison, 100, 20, "poison.mp3"},  {BonusKind::Poison, 50, 1, "poison.mp3"},
      {BonusKind::Poison, 80.5, 1, "poison.mp3"},  {BonusKind::Poison, 1, 1, "poison.mp3"},
  };
  for (const Case& c : cases) {
    TCerv& w = Place(4, 500, 100);
    w.energy = c.before;
    Tick();
    PickUpBonus(g.match, 4, c.kind, kMainHead);
    EXPECT_DOUBLE_EQ(w.energy, c.after) << c.before;
    ASSERT_FALSE(Sounds().empty());
    EXPECT_EQ(Sounds().back(), c.sound);
    // The sound event is raised at the taker's x, 500.
    EXPECT_EQ(g.match.events.raised.back().x, 500);
  }
}

// A second speed bonus does not combine with the first (2.0 × 0.5 would give 1.0). It restarts the
// clock at the later Now and replaces the factor.
TEST_F(BonusEffects, SpeedBonusStartsAndRestartsWithTheNewFactor) {
  TCerv& w = Place(0, 100, 100);
  PickUpBonus(g.match, 0, BonusKind::Up, kMainHead);
  EXPECT_TRUE(w.speedBonusActive);
  EXPECT_EQ(w.speedBonusStart, g.match.Now);
  EXPECT_EQ(w.speedBonusFactor, 2.0);
  g.match.Now += 3;
  PickUpBonus(g.match, 0, BonusKind::Down, kMainHead);
  EXPECT_EQ(w.speedBonusStart, g.match.Now);
  EXPECT_EQ(w.speedBonusFactor, 0.5);
  EXPECT_EQ(Sounds(), (std::vector<std::string>{"faster.mp3", "slower.mp3"}));
}

TEST_F(BonusEffects, ImmunitiesMarkTheTakerAndCountAgainstTheRation) {
  TCerv& w = Place(2, 100, 100);
  // The count starts at 1 and ends at 2, so picking up the bonus adds to the count again.
  g.match.bonus.NoRocketCount = 1;  // counted when it was drawn
  PickUpBonus(g.match, 2, BonusKind::NoRocket, kMainHead);
  // An immunity taken by extra head 3 still marks the worm itself.
  PickUpBonus(g.match, 2, BonusKind::NoVirus, 3);
  EXPECT_TRUE(w.rocketImmune);
  EXPECT_TRUE(w.virusImmune);
  EXPECT_EQ(g.match.bonus.NoRocketCount, 2);
  EXPECT_EQ(g.match.bonus.NoVirusCount, 1);
  EXPECT_EQ(Sounds(), (std::vector<std::string>{"rocket.mp3", "viruses.mp3"}));
}

// Who is shot at and who gets a bomb: enemies' heads and extra heads, never the taker or
// a team mate, and nobody at all when the taker plays alone.
TEST_F(BonusEffects, FireAndBombAgainstExtraHeadsAndTeamMates) {
  struct Enemy {
    int slot;
    int team;
    int extraHeads;
    bool alive;
  };
  struct Case {
    const char* name;
    int teamMode;
    std::vector<Enemy> others;
    // Expected objects count the main head plus the extra heads of each living enemy. Two extra
    // heads give 3, and a dead enemy's extra heads add nothing.
    int objects;  // fire balls, and bombs
  };
  const std::vector<Case> cases = {
      {"alone", 0, {}, 0},
      {"one enemy", 0, {{1, 1, 0, true}}, 1},
      {"enemy with two extra heads", 0, {{1, 1, 2, true}}, 3},
      {"dead enemy", 0, {{1, 1, 2, false}, {6, 1, 0, true}}, 1},
      {"deathmatch ignores teams", 0, {{1, 1, 1, true}, {2, 2, 0, true}}, 3},
      {"team mate with extra heads spared", 1, {{1, 1, 2, true}, {2, 2, 1, true}}, 2},
      {"only team mates", 1, {{1, 1, 0, true}, {9, 1, 0, true}}, 0},
  };
  for (BonusKind kind : {BonusKind::Fire, BonusKind::Bomb}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (kind == BonusKind::Fire ? " fire" : " bomb"));
      // Every slot is switched off and all its heads are killed first, so only the worms placed
      // below take part in a case.
      for (int s = 0; s < kPlayerSlots; ++s) {
        g.match.settings.players[static_cast<size_t>(s)].controller = CtrlOff;
        g.match.Worm(s).alive = 0;
        g.match.Worm(s).cloneAlive.fill(0);
      }
      ClearBonusObjects(g.match);
      g.match.score.TeamMode = c.teamMode;
      // A full second always separates cases, well past the third-of-a-second fireball pause.
      g.match.Now += 1;  // the fireball sound may play again
      Place(0, 300, 200, 0, 1);
      // The extra head is given team 1, the same team as the taker.
      AddClone(g.match.Worm(0), 0, 310, 210);  // the taker's own extra head is never a target
      for (const Enemy& e : c.others) {
        TCerv& w = Place(e.slot, 100 + 20 * e.slot, 300, 90, e.team);
        w.alive = e.alive ? 1 : 0;
        for (int k = 0; k < e.extraHeads; ++k) AddClone(w, k, 50 + 10 * k, 50, 180);
      }
      size_t soundsBefore = Sounds().size();
      PickUpBonus(g.match, 0, kind, kMainHead);
      std::vector<std::string> sounds = Sounds();
      // Only the sounds raised by this pick-up remain for checking.
      sounds.erase(sounds.begin(), sounds.begin() + static_cast<long>(soundsBefore));
      if (kind == BonusKind::Fire) {
        EXPECT_EQ(Objects().BonusShots.size(), static_cast<size_t>(c.objects));
        EXPECT_TRUE(Objects().Bombs.empty());
        EXPECT_EQ(sounds.size(), c.objects > 0 ? 1u : 0u) << "one fireball sound at most";
      } else {
        EXPECT_EQ(Objects().Bombs.size(), static_cast<size_t>(c.objects));
        EXPECT_TRUE(Objects().BonusShots.empty());
        // A bomb pick-up sounds even when there are no targets, whereas fire stays silent when
        // there is nothing to shoot at.
        EXPECT_EQ(sounds, std::vector<std::string>{"bombeaten.mp3"}) << "even when alone";
      }
    }
  }
}

TEST_F(BonusEffects, FireBallsFlyFromTheTakingHeadTowardsEachTarget) {
  TCerv& taker = Place(0, 300, 200);
  AddClone(taker, 1, 100, 100);
  TCerv& enemy = Place(5, 400, 200);
  AddClone(enemy, 3, 100, 400);
  // Shots leave from extra head 1 at (100, 100). In view pixels that is (116, 156), offset by 16
  // and 56.
  PickUpBonus(g.match, 0, BonusKind::Fire, 1);  // taken by extra head 1
  const auto& shots = g.match.bonus.objects.BonusShots;
  ASSERT_EQ(shots.size(), 2u);
  // Both leave from the extra head, in view pixels.
  for (const BonusObject& o : shots) {
    EXPECT_EQ(o.look.x, 116);
    EXPECT_EQ(o.look.y, 156);
    EXPECT_EQ(o.look.width, 16);
    EXPECT_EQ(o.look.MaterialName(), "fire_ball");
    EXPECT_EQ(o.look.library, LibGlmlshots);
    EXPECT_TRUE(o.look.visible);
    EXPECT_EQ(o.owner, 0);
  }
  // Towards the enemy's main head at (400, 200) the vector is (300, 100), normalised by
  // sqrt(100000). Towards its extra head at (100, 400) the vector is (0, 300), which gives (0, 1).
  // The main head's target comes first.
  double d = std::sqrt(300.0 * 300 + 100 * 100);
  EXPECT_NEAR(shots[0].dirX, 300 / d, 1e-12);
  EXPECT_NEAR(shots[0].dirY, 100 / d, 1e-12);
  EXPECT_NEAR(shots[1].dirX, 0, 1e-12);
  EXPECT_NEAR(shots[1].dirY, 1, 1e-12);
  // The sound is placed at the main head.
  ASSERT_EQ(Sounds(), std::vector<std::string>{"fireball.mp3"});
  // The sound sits at the main head's x (300), even though an extra head took the bonus.
  EXPECT_EQ(g.match.events.raised.back().x, 300);
}

TEST_F(BonusEffects, FireballSoundKeepsAPauseOfAThirdOfASecond) {
  Place(0, 300, 200);
  Place(1, 400, 200);
  Place(2, 500, 200);
  PickUpBonus(g.match, 0, BonusKind::Fire, kMainHead);
  g.match.Now += 0.2;
  // At 0.2 s after the first pick-up the sound is held back. The shots are still made: three
  // pick-ups against two enemies give 6.
  PickUpBonus(g.match, 0, BonusKind::Fire, kMainHead);
  EXPECT_EQ(CountSound("fireball.mp3"), 1);
  g.match.Now += 0.2;  // 0.4 s after the first
  PickUpBonus(g.match, 0, BonusKind::Fire, kMainHead);
  EXPECT_EQ(CountSound("fireball.mp3"), 2);
  EXPECT_EQ(g.match.bonus.objects.BonusShots.size(), 6u);
}

TEST_F(BonusEffects, BombsLieOneHundredCellsAheadOfEveryEnemyHead) {
  Place(0, 300, 200);
  TCerv& e = Place(1, 200, 100, 90);
  AddClone(e, 2, 400, 300, 180);
  // Bomb places are the same at both global speeds, so the 100-cell lead does not scale with
  // speed.
  for (double s : {50.0, 120.0}) {
    ClearBonusObjects(g.match);
    g.match.GlobalSpeed = s;
    PickUpBonus(g.match, 0, BonusKind::Bomb, kMainHead);
    const auto& bombs = g.match.bonus.objects.Bombs;
    ASSERT_EQ(bombs.size(), 2u);
    // The main head at (200, 100) with heading 90 gives a bomb at (200, 200), shown at (216, 256).
    // The extra head at (400, 300) with heading 180 gives one at (300, 300), shown at (316, 356).
    EXPECT_NEAR(bombs[0].look.x, 216, 1e-3);
    EXPECT_NEAR(bombs[0].look.y, 256, 1e-3);
    EXPECT_NEAR(bombs[1].look.x, 316, 1e-3);
    EXPECT_NEAR(bombs[1].look.y, 356, 1e-3);
    EXPECT_EQ(bombs[0].look.width, 48);
    EXPECT_EQ(bombs[0].look.MaterialName(), "s_bomb_1");
    EXPECT_EQ(bombs[0].stage, 0);
    EXPECT_EQ(bombs[0].startTime, g.match.Now);
  }
}

TEST_F(BonusEffects, DiggerAndWallStartAtTheLeftEdgeOnARandomRow) {
  Place(7, 300, 200);
  for (int n = 0; n < 50; ++n) {
    // Each pass takes both bonuses once, 50 of each in all, and every pick-up must be heard.
    Tick();  // the sounds before have ended
    PickUpBonus(g.match, 7, BonusKind::Digger, kMainHead);
    PickUpBonus(g.match, 7, BonusKind::Xonix, kMainHead);
  }
  // Diggers start just off the left edge at x -10 and are visible, drawn from row 56 to 463.
  for (const BonusObject& d : g.match.bonus.objects.Diggers) {
    EXPECT_EQ(d.look.x, -10);
    EXPECT_GE(d.look.y, 56);
    EXPECT_LE(d.look.y, 463);
    EXPECT_EQ(d.look.width, 30);
    EXPECT_EQ(d.look.MaterialName(), "digger1");
    EXPECT_TRUE(d.look.visible);
    EXPECT_EQ(d.owner, 7);
  }
  // Wall walkers start hidden at x 0, on rows 0 to 407.
  for (const BonusObject& x : g.match.bonus.objects.XonixWalkers) {
    EXPECT_EQ(x.look.x, 0);
    EXPECT_GE(x.look.y, 0);
    EXPECT_LE(x.look.y, 407);
    EXPECT_FALSE(x.look.visible);
  }
  EXPECT_EQ(CountSound("digger.mp3"), 50);
  EXPECT_EQ(CountSound("xonix.mp3"), 50);
}

}  // namespace
}  // namespace tdx
