// Abilities by worm kind, projectiles, rockets, the atomic bomb and viruses.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>

#include "app/game.h"
#include "audio/fake_mixer.h"
#include "audio/sound.h"
#include "match/arena/arena.h"
#include "match/arena/worm.h"
#include "match/arena/worm_step.h"
#include "match/weapons/abilities.h"
#include "match/weapons/projectiles.h"
#include "match/weapons/rockets.h"
#include "match/weapons/viruses.h"
#include "menu/settings.h"

namespace tdx {
namespace {

// A fresh game with its thirteen worms, every slot off until a test starts a worm, and
// the projectile sprites in their round-start state.
struct Match {
  // Builds all thirteen worms, then switches every player slot off so that only worms placed
  // through Start take part. It fixes the game speed at 50, the phase at playing and the clock at
  // 10 with a 0.01 s frame, then resets the projectile sprites. Timings traced in the tests below
  // assume this speed of 50: for example 11.5 / 50 = 0.23 s between shooter bullets, and 50 / 50 =
  // 1 s for the teleport flash.
  Match() {
    CreateWorms(g.match);
    for (auto& p : g.match.settings.players) p.controller = CtrlOff;
    g.match.GlobalSpeed = 50;
    g.match.phase = GamePhase::Playing;
    g.match.Now = 10;
    g.match.FrameDelta = 0.01;
    nastavsprity(g.match);
  }

  // Puts a worm on the board. It hands the slot to human control and sets the head, next point and
  // tail on one spot with full start energy. The returned reference points into the game's own
  // worm storage, so it stays usable for as long as the Match lives.
  TCerv& Start(int slot, double x, double y, double heading, WormKind kind = WormKind::None) {
    g.match.settings.players[slot].controller = CtrlHuman;
    TCerv& w = g.match.Worm(slot);
    w.alive = 1;
    w.slot = static_cast<uint8_t>(slot);
    w.kind = kind;
    w.headX = w.nextX = w.tailX = x;
    w.headY = w.nextY = w.tailY = y;
    w.heading = heading;
    // The tail looks the opposite way from the head, so a heading of 0 gives a tail heading of
    // 180.
    w.tailHeading = heading + 180;
    w.energy = kStartEnergy;
    return w;
  }

  // One playing frame of the weapons: every alive worm's step, then the projectiles.
  void Frame(double dt = 0.01) {
    // The clock moves forward before the steps, so timed effects in this frame see the new time.
    g.match.Now += dt;
    g.match.FrameDelta = dt;
    for (int s = 0; s < kPlayerSlots; ++s) {
      // Dead worms are skipped entirely. Only living ones run their movement and abilities.
      if (g.match.Worm(s).alive) StepWorm(g.match, g.match.Worm(s), dt);
    }
    // Projectiles move and hit only after every worm has stepped. The teleport flash is updated
    // last, so it follows positions that are already final for the frame.
    ProjectileUpdate(g.match);
    AnimateTeleports(g.match);
  }

  // Counts the grid cells holding one value. The tests use it to count burnt cells (EmptyCell) or
  // cells painted by slot 0, whose value is 0.
  int CellsOf(uint8_t value) const {
    int n = 0;
    for (uint8_t c : g.match.ArenaMap.cells) n += c == value;
    return n;
  }

  // Counts occupied virus places as the total minus what FreeVirusPlaces reports when asked for up
  // to kVirusCount places.
  int ActiveViruses(const TCerv& w) const { return kVirusCount - FreeVirusPlaces(w, kVirusCount); }

  Game g;
};

// ------------------------------------------------------------ energy rules per kind

TEST(Abilities, EnergyRulesByKind) {
  struct Case {
    const char* name;
    WormKind kind;
    double energy;
    std::function<void(Match&, TCerv&)> before;  // may be empty
    double wantEnergy;
    bool wantActed;
    std::function<bool(Match&, TCerv&)> acted;
  };
  auto none = [](Match&, TCerv&) {};
  auto fireball = [](Match&, TCerv& w) { return w.fireballActive != 0; };
  auto laser = [](Match&, TCerv& w) { return w.laserActive != 0; };
  auto rocket = [](Match&, TCerv& w) { return w.rocketActive != 0; };
  auto atomic = [](Match&, TCerv& w) { return w.atomicActive != 0; };
  auto burst = [](Match&, TCerv& w) { return w.burstActive != 0; };
  auto swapped = [](Match&, TCerv& w) { return w.headX == 400; };
  auto clones = [](Match&, TCerv& w) { return w.cloneAlive[0] != 0; };
  auto teleported = [](Match&, TCerv& w) { return w.teleportAnimActive != 0; };
  // The erector's line runs from the head at 300 to the tail at 400, passing (350, 200). Slot 0
  // paints it with value 0.
  auto lineDrawn = [](Match& m, TCerv&) { return m.g.match.ArenaMap.At(350, 200) == 0; };
  auto viruses = [](Match& m, TCerv& w) { return m.ActiveViruses(w) > 0; };
  // A fireball already flying at x 10. The case expects x to stay 10, so the press must not launch
  // a new one.
  auto fireballOut = [](Match&, TCerv& w) {
    w.fireballActive = 1;
    w.fireballX = 10;
  };
  auto bulletOut = [](Match&, TCerv& w) { w.bulletActive[6] = 1; };
  auto cloneOut = [](Match&, TCerv& w) {
    w.cloneAlive[3] = 1;
    w.cloneX[3] = 111;
  };
  // Fills fifty virus places. The case name says only 15 places then remain, fewer than the
  // infester's ring of sixteen, so the release must not happen.
  auto fiftyViruses = [](Match&, TCerv& w) {
    for (int j = 0; j < 50; ++j) w.virusActive[static_cast<size_t>(j)] = 1;
  };
  // One virus out, with control and free both set. A controller press then switches the viruses
  // home instead of releasing new ones, and `switched` checks that virusFree was cleared.
  auto oneVirus = [](Match&, TCerv& w) {
    w.virusActive[5] = 1;
    w.virusControl = 1;
    w.virusFree = 1;
  };
  auto switched = [](Match&, TCerv& w) { return w.virusFree == 0; };

  // The energies trace each cost and show that an ability needs at least 1 left after paying.
  // Killer 21 → 1 is a cost of 20. Laser 30 → 10 is 20, so 20 fails. Rocket, atomic, shooter,
  // multiplier, reproducer and teleporter cost 40. Reverser costs 10, erector 20, and infester or
  // controller release 80. Every failed press still drops energy to 1, while a press blocked by
  // something already flying keeps it.
  const Case cases[] = {
      {"killer with 21 fires", WormKind::Killer, 21, none, 1, true, fireball},
      {"killer with 20.5 fails and drops to 1", WormKind::Killer, 20.5, none, 1, false, fireball},
      {"killer while its fireball flies: free, nothing", WormKind::Killer, 50, fireballOut, 50,
       false, [](Match&, TCerv& w) { return w.fireballX != 10; }},
      {"laser shooter", WormKind::LaserShooter, 30, none, 10, true, laser},
      {"laser shooter short of 1 over the cost", WormKind::LaserShooter, 20, none, 1, false, laser},
      {"rocket launcher", WormKind::RocketLauncher, 41, none, 1, true, rocket},
      {"atomic bomber short", WormKind::AtomicBomber, 40.5, none, 1, false, atomic},
      {"atomic bomber", WormKind::AtomicBomber, 81, none, 41, true, atomic},
      {"shooter", WormKind::Shooter, 81, none, 41, true, burst},
      {"shooter while a bullet flies", WormKind::Shooter, 81, bulletOut, 81, false, burst},
      {"reverser", WormKind::Reverser, 11, none, 1, true, swapped},
      {"reverser short", WormKind::Reverser, 10.5, none, 1, false, swapped},
      {"multiplier", WormKind::Multiplier, 81, none, 41, true, clones},
      {"multiplier with an extra head out", WormKind::Multiplier, 81, cloneOut, 81, false, clones},
      {"reproducer", WormKind::Reproducer, 41, none, 1, true, clones},
      {"teleporter", WormKind::Teleporter, 81, none, 41, true, teleported},
      {"teleporter short", WormKind::Teleporter, 39, none, 1, false, teleported},
      {"erector", WormKind::Erector, 21, none, 1, true, lineDrawn},
      {"erector short", WormKind::Erector, 20, none, 1, false, lineDrawn},
      {"virus infester", WormKind::VirusInfester, 81, none, 1, true, viruses},
      {"virus infester short", WormKind::VirusInfester, 80, none, 1, false, viruses},
      {"virus infester with only 15 free places keeps its energy", WormKind::VirusInfester, 81,
       fiftyViruses, 81, false, [](Match& m, TCerv& w) { return m.ActiveViruses(w) != 50; }},
      {"virus controller releases for 80", WormKind::VirusController, 81, none, 1, true, viruses},
      {"virus controller switches for 40", WormKind::VirusController, 41, oneVirus, 1, true,
       switched},
      {"virus controller short to switch", WormKind::VirusController, 30, oneVirus, 1, false,
       switched},
      {"virus controller short to release", WormKind::VirusController, 80.5, none, 1, false,
       viruses},
  };
  // Every case gets a fresh Match, so no projectile, clone or virus carries over between rows.
  for (const Case& c : cases) {
    Match m;
    TCerv& w = m.Start(0, 300, 200, 0, c.kind);
    // Moving the tail away from the head gives the reverser and the erector two distinct ends to
    // work with.
    w.tailX = 400;
    w.energy = c.energy;
    if (c.before) c.before(m, w);
    // Fire is pressed only after `before` has set up its state, so the press sees what is already
    // flying.
    w.fireHeld = 1;
    AbilityAction(m.g.match, w, 0.01);
    EXPECT_DOUBLE_EQ(w.energy, c.wantEnergy) << c.name;
    EXPECT_EQ(c.acted(m, w), c.wantActed) << c.name;
  }
}

// Held kinds drain their rate per second times dt, so rate 50 over 0.1 s takes 5 from the start
// energy. The second press leaves only half of one drain above 1. Rate 50 leaves 3.5 with a drain
// of 5, and the energy must stop at exactly 1 rather than go below it.
TEST(Abilities, HeldKindsDrainAndActOnlyAboveOne) {
  struct Case {
    WormKind kind;
    double rate;
  } cases[] = {{WormKind::Traveller, 50}, {WormKind::Speeder, 35},  {WormKind::Stopper, 70},
               {WormKind::Warper, 50},    {WormKind::Repeller, 20}, {WormKind::WInfernal, 40},
               {WormKind::WThicker, 10},  {WormKind::Pauser, 5}};
  for (const Case& c : cases) {
    Match m;
    TCerv& w = m.Start(0, 300, 200, 0, c.kind);
    w.fireHeld = 1;
    w.speed = 50;
    AbilityAction(m.g.match, w, 0.1);
    EXPECT_DOUBLE_EQ(w.energy, kStartEnergy - c.rate * 0.1) << static_cast<int>(c.kind);
    w.energy = 1 + c.rate * 0.05;  // half of the next drain left
    AbilityAction(m.g.match, w, 0.1);
    // The drain is clamped, so energy never falls under 1.
    EXPECT_EQ(w.energy, 1) << static_cast<int>(c.kind);
  }
}

// At speed 50, an ordinary 0.02 s step moves the head 1. With fire held and energy to spare, the
// speeder moves 2, from 300 to 302. Once the drain uses up its last energy, it moves only 1 more,
// to 303.
TEST(Abilities, SpeederDoublesOnlyWithEnergy) {
  Match m;
  TCerv& w = m.Start(0, 300, 200, 0, WormKind::Speeder);
  w.fireHeld = 1;
  StepWorm(m.g.match, w, 0.02);
  EXPECT_NEAR(w.headX, 302, 1e-9);
  w.energy = 1.5;  // 35 * 0.02 = 0.7 takes it to 1
  StepWorm(m.g.match, w, 0.02);
  EXPECT_NEAR(w.headX, 303, 1e-9);
}

TEST(Abilities, PauserHoldingFireMovesAgainAfterSixteenSeconds) {
  Match m;
  TCerv& w = m.Start(0, 300, 200, 0, WormKind::Pauser);
  w.fireHeld = 1;
  double t = 0;
  // Steps until the head first moves. The 20 s bound ends the loop if the worm never moves again.
  while (w.headX == 300 && t < 20) {
    StepWorm(m.g.match, w, 0.01);
    t += 0.01;
  }
  EXPECT_NEAR(t, 16.0, 0.02);  // 80 energy at 5 per second
  // The pause ends only when the energy has been drained down to exactly 1.
  EXPECT_EQ(w.energy, 1);
}

// With 1.05 energy, a 0.01 s drain costs 0.4 for the infernal (rate 40) and 0.1 for the thicker
// (rate 10). Both are more than the 0.05 above 1, so each mode must switch itself off.
TEST(Abilities, InfernalAndThickerStopWhenTheEnergyRunsOut) {
  Match m;
  TCerv& inf = m.Start(0, 300, 200, 0, WormKind::WInfernal);
  TCerv& thick = m.Start(1, 300, 300, 0, WormKind::WThicker);
  inf.infernalOn = 1;
  thick.thickMode = 1;
  inf.energy = thick.energy = 1.05;
  inf.fireHeld = thick.fireHeld = 1;
  AbilityAction(m.g.match, inf, 0.01);
  AbilityAction(m.g.match, thick, 0.01);
  EXPECT_FALSE(inf.infernalOn);
  EXPECT_FALSE(inf.infernalOn);
  EXPECT_EQ(thick.thickMode, 0);
}

TEST(Abilities, EachKindSoundsItsNameWhereItActs) {
  struct Case {
    WormKind kind;
    const char* sound;
    double x;  // where it is heard (the head at 152, the tail at 456)
  } cases[] = {
      {WormKind::Reverser, "reverser.mp3", 456},  // from its new head, the old tail
      {WormKind::Killer, "fireball.mp3", 152},
      {WormKind::LaserShooter, "laser.mp3", 152},
      {WormKind::Multiplier, "multiplier.mp3", 152},
      {WormKind::Reproducer, "multiplier.mp3", 152},
      {WormKind::VirusInfester, "viruses.mp3", 152},
      {WormKind::VirusController, "viruses.mp3", 152},
      {WormKind::RocketLauncher, "rocket.mp3", 152},
      {WormKind::AtomicBomber, "atomicalarm.mp3", 152},
      {WormKind::Erector, "erekcia.mp3", 152},
      {WormKind::Teleporter, "teleport.mp3", -1},  // wherever it landed
      {WormKind::Shooter, "gulomet.mp3", 152},
  };
  for (const Case& c : cases) {
    Match m;
    TCerv& w = m.Start(0, 152, 200, 0, c.kind);
    w.tailX = 456;
    w.fireHeld = 1;
    AbilityAction(m.g.match, w, 0.01);
    // Exactly one event is expected per press. A wrong count stops the test before raised[0] is
    // read.
    const auto& raised = m.g.match.events.raised;
    ASSERT_EQ(raised.size(), 1u) << c.sound;
    EXPECT_STREQ(raised[0].name, c.sound);
    EXPECT_EQ(raised[0].kind, MatchEvent::Kind::Sound) << c.sound;
    // A negative x in the table stands for the head's position after the action, because the
    // teleporter has moved by then.
    EXPECT_EQ(raised[0].x, c.x < 0 ? w.headX : c.x) << c.sound;
  }
}

// ------------------------------------------------------------ the kinds' effects

TEST(Abilities, MultiplierMakesFiveHeadsOnceThenFour) {
  // The first press is expected to give five extra heads. Head 0 is at x 295, head 1 is at heading
  // -60, and head 4 sits on the tail. Each head's previous position equals its current one.
  Match m;
  TCerv& w = m.Start(0, 300, 200, 0, WormKind::Multiplier);
  w.fireHeld = 1;
  AbilityAction(m.g.match, w, 0.01);
  int alive = 0;
  for (uint8_t a : w.cloneAlive) alive += a;
  EXPECT_EQ(alive, 5);
  EXPECT_NEAR(w.cloneX[0], 295, 1e-9);
  EXPECT_NEAR(w.cloneHeading[1], -60, 1e-9);
  EXPECT_EQ(w.cloneX[4], w.tailX);
  EXPECT_EQ(w.clonePrevX[2], w.cloneX[2]);
  // Clearing the heads matters because the table showed that a press with any head still out does
  // nothing.
  w.cloneAlive.fill(0);
  AbilityAction(m.g.match, w, 0.01);
  alive = 0;
  for (uint8_t a : w.cloneAlive) alive += a;
  EXPECT_EQ(alive, 4);
}

TEST(Abilities, ReproducerHeadsRunParallelOnBothSides) {
  Match m;
  TCerv& w = m.Start(0, 300, 200, 0, WormKind::Reproducer);
  w.fireHeld = 1;
  AbilityAction(m.g.match, w, 0.01);
  // The four heads are expected at 25 and 50 on each side of the head's y of 200, all at the same
  // x and heading, so they run parallel to it.
  const double wantY[4] = {175, 150, 225, 250};
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_NEAR(w.cloneX[k], 300, 1e-9) << k;
    EXPECT_NEAR(w.cloneY[k], wantY[k], 1e-9) << k;
    EXPECT_EQ(w.cloneHeading[k], 0) << k;
  }
}

// The push moves a worm 1000 · dt / d away along the line from the repeller. The worm 10 to the
// right moves 10 · 10 / 100 = 1, to x 311. The extra head 20 above moves 0.5, to y 179.5. A
// stopped worm does not move.
TEST(Abilities, RepellerPushesOthersAwayButNotStoppedOnesNorFromItsOwnSpot) {
  Match m;
  TCerv& r = m.Start(0, 300, 200, 0, WormKind::Repeller);
  TCerv& near = m.Start(1, 310, 200, 0);
  TCerv& stopped = m.Start(2, 290, 200, 0);
  TCerv& onTop = m.Start(3, 300, 200, 0);
  TCerv& r2 = m.Start(4, 300, 220, 0, WormKind::Repeller);
  near.cloneAlive[0] = 1;
  near.cloneX[0] = 300;
  near.cloneY[0] = 180;
  stopped.stopped = 1;
  // Both repellers hold fire, but only r acts here. r2 sits 20 below r and should be pushed
  // further down.
  r.fireHeld = r2.fireHeld = 1;
  AbilityAction(m.g.match, r, 0.01);
  EXPECT_NEAR(near.headX, 310 + 10 * 1000 * 0.01 / 100, 1e-9);  // 1000 * dt / d away
  EXPECT_NEAR(near.cloneY[0], 180 - 20 * 1000 * 0.01 / 400, 1e-9);
  EXPECT_EQ(stopped.headX, 290);
  // Exactly on the repeller there is no way to push: the worm stays, and nothing is NaN.
  EXPECT_EQ(onTop.headX, 300);
  EXPECT_EQ(onTop.headY, 200);
  EXPECT_GT(r2.headY, 220);
  // And the second repeller pushes the first back.
  AbilityAction(m.g.match, r2, 0.01);
  EXPECT_LT(r.headY, 200);
}

TEST(Abilities, TeleporterLandsInsideOnAClearedDisc) {
  Match m;
  TCerv& w = m.Start(0, 300, 200, 0, WormKind::Teleporter);
  // Three hundred random landings on a grid refilled with 5 each time. Every landing must stay
  // inside [30, 577] × [30, 377] and land on whole-number x.
  for (int i = 0; i < 300; ++i) {
    m.g.match.ArenaMap.cells.fill(5);
    w.energy = 81;
    w.fireHeld = 1;
    AbilityAction(m.g.match, w, 0.01);
    ASSERT_GE(w.headX, 30);
    ASSERT_LE(w.headX, 577);
    ASSERT_GE(w.headY, 30);
    ASSERT_LE(w.headY, 377);
    ASSERT_EQ(w.headX, std::floor(w.headX));
    const int x = static_cast<int>(w.headX), y = static_cast<int>(w.headY);
    // Probing towards the centre (304, 204) keeps every test point inside the grid, whichever
    // corner the worm landed in.
    const int sx = x < 304 ? 1 : -1, sy = y < 204 ? 1 : -1;  // look towards the centre
    ASSERT_EQ(m.g.match.ArenaMap.At(x, y), EmptyCell);
    // The cleared disc has a radius of about 40. A straight offset of 39 is empty and 40 is not. A
    // diagonal of 28, 28 (39.6) is empty and 29, 29 (41.0) is not.
    ASSERT_EQ(m.g.match.ArenaMap.At(x + sx * 39, y), EmptyCell);
    ASSERT_EQ(m.g.match.ArenaMap.At(x + sx * 40, y), 5);
    ASSERT_EQ(m.g.match.ArenaMap.At(x + sx * 28, y + sy * 28), EmptyCell);  // 39.6 away
    ASSERT_EQ(m.g.match.ArenaMap.At(x + sx * 29, y + sy * 29), 5);          // 41.0 away
  }
  // It survives the landing frame whatever lay there before.
  m.g.match.ArenaMap.cells.fill(5);
  w.energy = 81;
  w.fireHeld = 1;
  // A whole step, not just the ability, must not kill the worm on the freshly cleared spot.
  StepWorm(m.g.match, w, 0.01);
  EXPECT_TRUE(w.alive);
}

// The flash is a 24 × 48 sprite running from tele00 to tele23 over 1 s at speed 50. At 0.5 s it
// shows frame 12, at 1.0 s frame 23, and just past 1.0 s it is switched off and hidden.
TEST(Abilities, TeleportFlashRunsItsFramesWhereTheWormLanded) {
  Match m;
  TCerv& w = m.Start(0, 300, 200, 0, WormKind::Teleporter);
  w.fireHeld = 1;
  AbilityAction(m.g.match, w, 0.01);
  const float x = w.teleportLook.x;
  EXPECT_EQ(w.teleportLook.width, 24);
  EXPECT_EQ(w.teleportLook.height, 48);
  EXPECT_EQ(w.teleportLook.MaterialName(), "tele00");
  m.g.match.Now += 0.5;  // half of 50 / 50 seconds
  // Moving the head checks that the flash stays where the worm landed instead of following it.
  w.headX += 30;
  AnimateTeleports(m.g.match);
  EXPECT_EQ(w.teleportLook.MaterialName(), "tele12");
  EXPECT_EQ(w.teleportLook.x, x);
  m.g.match.Now += 0.5;  // exactly at the end: the last frame
  AnimateTeleports(m.g.match);
  EXPECT_EQ(w.teleportLook.MaterialName(), "tele23");
  m.g.match.Now += 0.01;
  AnimateTeleports(m.g.match);
  EXPECT_FALSE(w.teleportAnimActive);
  EXPECT_FALSE(w.teleportLook.visible);
}

// The erector first wipes every cell holding its own slot's value 0, anywhere on the grid. Cells
// of other slots stay. It then draws one line from the head to the tail, so (200, 200), between x
// 100 and 300, holds 0.
TEST(Abilities, ErectorReplacesEverythingOfItsSlotByOneLine) {
  Match m;
  TCerv& w = m.Start(0, 300, 200, 0, WormKind::Erector);
  w.tailX = 100;
  w.tailY = 200;
  m.g.match.ArenaMap.At(500, 50) = 0;   // a blob far off
  m.g.match.ArenaMap.At(200, 300) = 0;  // an extra head's line
  m.g.match.ArenaMap.At(201, 300) = 1;  // somebody else's
  w.fireHeld = 1;
  AbilityAction(m.g.match, w, 0.01);
  EXPECT_EQ(m.g.match.ArenaMap.At(500, 50), EmptyCell);
  EXPECT_EQ(m.g.match.ArenaMap.At(200, 300), EmptyCell);
  EXPECT_EQ(m.g.match.ArenaMap.At(201, 300), 1);
  EXPECT_EQ(m.g.match.ArenaMap.At(200, 200), 0);
}

// The first bullet appears 7 ahead of the head at once. The loop turns the heading by 10 each step
// to show that each later bullet takes the heading of its own moment.
TEST(Abilities, ShooterBurstsSevenBulletsAlongTheHeadingOfTheirMoment) {
  Match m;
  TCerv& w = m.Start(0, 300, 200, 0, WormKind::Shooter);
  w.fireHeld = 1;
  AbilityAction(m.g.match, w, 0.01);
  // Fire is released so that the rest of the burst has to come from ContinuousEffects alone.
  w.fireHeld = 0;
  EXPECT_TRUE(w.bulletActive[0]);
  EXPECT_NEAR(w.bulletX[0], 307, 1e-9);
  int steps = 0;
  while (w.burstActive && steps < 1000) {
    w.heading = 10.0 * steps;
    m.g.match.Now += 0.01;
    ContinuousEffects(m.g.match, w, 0.01);
    ++steps;
  }
  // All bullets must be out, with burstCount ending at 6, one per bullet after the first.
  for (size_t i = 0; i < kBulletCount; ++i) EXPECT_TRUE(w.bulletActive[i]) << i;
  EXPECT_EQ(w.burstCount, 6);
  // 11.5 / 50 = 0.23 s apart, on the first step past it: six more in about 1.44 s.
  EXPECT_NEAR(steps, 144, 3);
  EXPECT_NE(w.bulletHeading[1], w.bulletHeading[6]);
  // Another press while bullets fly costs nothing.
  w.fireHeld = 1;
  // A press while any bullet is active is refused, so the energy stays at the 41 the test expects.
  AbilityAction(m.g.match, w, 0.01);
  EXPECT_EQ(w.energy, 41);
}

// The fire sprite's position is the arena point plus (16, 56), the same offset the other sprite
// checks use: 310 + 16 and 200 + 56.
TEST(Abilities, InfernalFiresCircleBurnAndKillOthersOnly) {
  Match m;
  TCerv& w = m.Start(0, 300, 200, 0, WormKind::WInfernal);
  TCerv& victim = m.Start(1, 310, 200, 0);
  w.infernalAngle = {0, 0};
  w.infernalOn = 1;
  m.g.match.ArenaMap.At(310, 204) = 3;
  // Existing comment retained; at angle 0 the fire sits on the victim at (310, 200) and burns cell
  // (310, 204).
  m.g.match.FrameDelta = 0;  // the fires stay at angle 0: 10 ahead of the head
  ContinuousEffects(m.g.match, w, 0.01);
  EXPECT_FALSE(victim.alive);
  // The infernal's own fire never kills its owner, although it sits 10 ahead of the head.
  EXPECT_TRUE(w.alive);
  EXPECT_EQ(m.g.match.ArenaMap.At(310, 204), EmptyCell);
  EXPECT_FLOAT_EQ(w.infernalCarrier[0].x, 310 + 16);
  EXPECT_FLOAT_EQ(w.infernalCarrier[0].y, 200 + 56);
  m.g.match.FrameDelta = 0.1;
  // After 0.1 s the two fires turn 30 degrees in opposite directions. Angle 0 goes to 30, and
  // angle 1 goes from 0 down to 330.
  ContinuousEffects(m.g.match, w, 0.1);
  EXPECT_DOUBLE_EQ(w.infernalAngle[0], 30);
  EXPECT_DOUBLE_EQ(w.infernalAngle[1], 330);
}

TEST(Abilities, ThickBlobGrowsBehindTheHeadAndShrinksBack) {
  Match m;
  TCerv& w = m.Start(0, 300, 200, 0, WormKind::WThicker);
  w.thickMode = 1;
  m.g.match.FrameDelta = 0.1;
  // Thirty 0.1 s steps grow the thickness to its cap of 16. The blob is painted 16 behind the
  // head, so x 284 holds 0 and x 305 ahead stays empty.
  for (int i = 0; i < 30; ++i) ContinuousEffects(m.g.match, w, 0.1);
  EXPECT_EQ(w.thickness, 16);
  EXPECT_EQ(m.g.match.ArenaMap.At(284, 200), 0);  // the blob's centre, 16 behind
  EXPECT_EQ(m.g.match.ArenaMap.At(305, 200), EmptyCell);
  w.thickMode = 0;
  // With the mode off, the same thirty steps shrink the thickness back to 1.
  for (int i = 0; i < 30; ++i) ContinuousEffects(m.g.match, w, 0.1);
  EXPECT_EQ(w.thickness, 1);

  // Heading down just below the top edge, most of the blob lies outside the grid: only
  // the rows 0 and 1 of the disc round (300, -14) are painted.
  m.g.match.ArenaMap.Clear();
  // With the next point at y 2 and heading 90 (down), the blob's centre 16 behind lies at y -14.
  w.nextY = 2;
  w.heading = 90;
  w.thickness = 16;
  w.thickMode = 1;
  m.g.match.FrameDelta = 0;
  ContinuousEffects(m.g.match, w, 0.0);
  EXPECT_EQ(m.CellsOf(0), 15 + 11);
}

// ------------------------------------------------------------ hits and owner exclusion

TEST(Projectiles, HitsKillOthersWithinReachButNeverTheOwner) {
  // The reach is strict. Fireball hits below 7, bullet below 5 (3, 3.9 is 4.94; 3, 4 is exactly
  // 5), the laser inside a square of half-side 4, and virus below 6. The owner is spared by every
  // weapon except its own atomic blast, which hits inside 50. Virus immunity protects, but rocket
  // immunity does not stop a direct hit.
  enum Weapon { Fireball, Bullet, Laser, Virus, Rocket, Atomic };
  enum Target { OtherHead, OtherClone, OwnHead, OwnClone };
  struct Case {
    const char* name;
    Weapon weapon;
    Target target;
    double dx, dy;
    bool wantHit;
    bool immune = false;
  } cases[] = {
      {"fireball, other head inside 7", Fireball, OtherHead, 6.9, 0, true},
      {"fireball, other head at 7", Fireball, OtherHead, 7, 0, false},
      {"fireball, other extra head", Fireball, OtherClone, 0, 6.5, true},
      {"fireball, own head", Fireball, OwnHead, 0, 0, false},
      {"fireball, own extra head", Fireball, OwnClone, 1, 0, false},
      {"bullet, other head inside 5", Bullet, OtherHead, 3, 3.9, true},
      {"bullet, other head at 5", Bullet, OtherHead, 3, 4, false},
      {"bullet, own extra head", Bullet, OwnClone, 0, 0, false},
      {"laser, corner of its square", Laser, OtherHead, 3.9, 3.9, true},
      {"laser, edge of its square", Laser, OtherHead, 4, 0, false},
      {"laser, other extra head", Laser, OtherClone, -3, 2, true},
      {"laser, own head", Laser, OwnHead, 0, 0, false},
      {"virus, other head inside 6", Virus, OtherHead, 5.9, 0, true},
      {"virus, protected head", Virus, OtherHead, 0, 0, false, true},
      {"virus, protected worm's extra head", Virus, OtherClone, 0, 0, false, true},
      {"virus, own head", Virus, OwnHead, 0, 0, false},
      {"virus, own extra head", Virus, OwnClone, 0, 0, false},
      {"rocket, protected head is still hit", Rocket, OtherHead, 6.5, 0, true, true},
      {"rocket, own head", Rocket, OwnHead, 0, 0, false},
      {"atomic blast, own head inside 50", Atomic, OwnHead, 49, 0, true},
      {"atomic blast, other head at 50", Atomic, OtherHead, 0, 50, false},
  };
  // The shot sits at (300, 200). The owner at (100, 100) and the other worm at (500, 350) are far
  // from it, so only the target moved in each case can be reached.
  const double px = 300, py = 200;
  for (const Case& c : cases) {
    Match m;
    TCerv& owner = m.Start(0, 100, 100, 0);
    TCerv& other = m.Start(1, 500, 350, 0);
    other.virusImmune = other.rocketImmune = c.immune;
    // Only the target's head or its extra head 2 is moved. The rest of both worms stays where
    // Start put it.
    TCerv& t = c.target == OtherHead || c.target == OtherClone ? other : owner;
    if (c.target == OtherHead || c.target == OwnHead) {
      t.headX = px + c.dx;
      t.headY = py + c.dy;
    } else {
      t.cloneAlive[2] = 1;
      t.cloneX[2] = px + c.dx;
      t.cloneY[2] = py + c.dy;
    }
    switch (c.weapon) {
      case Fireball:
        owner.fireballActive = 1;
        owner.fireballX = px;
        owner.fireballY = py;
        UpdateFireballHits(m.g.match);
        break;
      case Bullet:
        owner.bulletActive[3] = 1;
        owner.bulletX[3] = px;
        owner.bulletY[3] = py;
        UpdateBulletHits(m.g.match);
        break;
      case Laser:
        owner.laserActive = 1;
        for (Look& b : owner.laserBeam) {
          // Beam positions are in screen terms, the arena point plus (16, 56). Only beam 2 is put
          // over the shot point.
          b.x = 700;  // all but beam 2 far away
          b.y = 700;
        }
        owner.laserBeam[2].x = static_cast<float>(px + 16);
        owner.laserBeam[2].y = static_cast<float>(py + 56);
        UpdateLaserHits(m.g.match);
        break;
      case Virus:
        owner.virusActive[7] = 1;
        owner.virusX[7] = px;
        owner.virusY[7] = py;
        owner.virusAnimPeriod[7] = 0.03;
        // A zero-time update tests contact without the virus walking away from the shot point.
        UpdateViruses(m.g.match, 0.0);  // no time, no walk
        break;
      case Rocket:
        owner.rocketActive = owner.rocketFlying = 1;
        owner.missileX = px;
        owner.missileY = py;
        owner.rocketLeadX = owner.rocketTargetX = px;
        // The rocket aims 100 above its own point, so any hit here comes from contact rather than
        // from reaching the target.
        owner.rocketLeadY = owner.rocketTargetY = py - 100;
        UpdateRockets(m.g.match, 0.0);
        break;
      case Atomic:
        owner.atomicActive = 1;
        owner.missileX = px;
        owner.missileY = py;
        owner.missileFrame = 11;  // in the blast
        UpdateAtomicBombs(m.g.match, 0.0);
        break;
    }
    // A hit shows as a dead head or a cleared extra head 2.
    bool hit = c.target == OtherHead || c.target == OwnHead ? !t.alive : !t.cloneAlive[2];
    EXPECT_EQ(hit, c.wantHit) << c.name;
    if (c.weapon == Rocket) {
      // The rocket stops flying exactly when it hits something, and keeps flying when it does not.
      EXPECT_EQ(owner.rocketFlying == 0, c.wantHit) << c.name;
    }
  }
}

// The fireball moves 1.5 before its hits are checked, going from 298 to 299.5. From there a at
// (304, 200) is 4.5 away and b at (298, 203) about 3.4 away. Both are inside 7, and the fireball
// carries on.
TEST(Projectiles, AFireballThroughTwoWormsKillsBothAndFliesOn) {
  Match m;
  TCerv& owner = m.Start(0, 100, 100, 0, WormKind::Killer);
  TCerv& a = m.Start(1, 304, 200, 90);
  TCerv& b = m.Start(2, 298, 203, 90);
  owner.fireballActive = 1;
  owner.fireballX = 298;
  owner.fireballY = 200;
  m.g.match.FrameDelta = 0.01;
  ProjectileUpdate(m.g.match);  // moves 1.5 to x 299.5 first
  EXPECT_FALSE(a.alive);
  EXPECT_FALSE(b.alive);
  EXPECT_TRUE(owner.fireballActive);
  EXPECT_NEAR(owner.fireballX, 299.5, 1e-9);
}

TEST(Projectiles, FireballsAndBulletsAreRetiredOnceTheyLeaveTheScreen) {
  Match m;
  TCerv& owner = m.Start(0, 100, 100, 0, WormKind::Killer);
  owner.fireballActive = 1;
  owner.fireballLook.visible = true;
  owner.fireballX = 633.9;  // view x 649.9: out after this frame's 1.5
  owner.fireballY = 200;
  owner.fireballHeading = 0;
  // The two bullets start 1 apart in y, so that after the same 1.1 climb one crosses the top bound
  // and the other stays inside.
  owner.bulletActive[0] = owner.bulletActive[1] = 1;
  owner.bulletX[0] = owner.bulletX[1] = 300;
  owner.bulletY[0] = -65.5;  // view y -9.5, out after this frame's 1.1 upwards
  owner.bulletY[1] = -64.5;  // view y -8.5: still in at -9.6
  owner.bulletHeading[0] = owner.bulletHeading[1] = 270;
  ProjectileUpdate(m.g.match);
  EXPECT_FALSE(owner.fireballActive);
  EXPECT_FALSE(owner.fireballLook.visible);
  EXPECT_FALSE(owner.bulletActive[0]);
  EXPECT_TRUE(owner.bulletActive[1]);
  // Slot 0 still counts as having a bullet out, because bullet 1 survived.
  EXPECT_TRUE(AnyBulletActive(m.g.match, 0));
}

TEST(Projectiles, ALaserStaysUntilAllFourBeamsAreOutAndBurnsAlongAllFour) {
  Match m;
  TCerv& w = m.Start(0, 590, 200, 0, WormKind::LaserShooter);
  w.fireHeld = 1;
  AbilityAction(m.g.match, w, 0.01);
  // Beam 0 leaves the screen first, right beside the right edge.
  for (int i = 0; i < 60; ++i) ProjectileUpdate(m.g.match);
  EXPECT_GT(w.laserBeam[0].x, 650);
  EXPECT_TRUE(w.laserActive);
  // These cells are set after beam 0 has gone. They can only be burnt by the left beam and the
  // upward beam that are still in flight.
  m.g.match.ArenaMap.At(300, 200) = 3;
  m.g.match.ArenaMap.At(590, 60) = 3;
  int frames = 0;
  // Runs until the laser ends, with a 2000-frame bound in case it never does.
  while (w.laserActive && frames < 2000) {
    ProjectileUpdate(m.g.match);
    ++frames;
  }
  EXPECT_EQ(m.g.match.ArenaMap.At(300, 200), EmptyCell);  // burnt by the left beam
  EXPECT_EQ(m.g.match.ArenaMap.At(590, 60), EmptyCell);   // and by the upward one
  EXPECT_FALSE(w.laserActive);
  // When the laser ends, every beam sprite is hidden.
  for (Look& b : w.laserBeam) EXPECT_FALSE(b.visible);
}

TEST(Projectiles, BurningAtTheArenaEdgeStaysInsideTheGrid) {
  // Each case burns next to or past an edge of a grid filled with 7. The count of empty cells
  // shows which part of the burn shape landed inside: the fireball's 11 × 11 square at the corner
  // gives 6 × 6 = 36, and the bullet's 9 × 9 square past the right edge gives 3 × 9 = 27.
  struct Case {
    const char* name;
    std::function<void(Match&, TCerv&)> run;
    int wantBurnt;  // cells of the filled grid turned empty
  } cases[] = {
      {"fireball in the top-left corner: 6 by 6 of its 11 by 11",
       [](Match& m, TCerv& w) {
         w.fireballActive = 1;
         w.fireballX = w.fireballY = 0;
         UpdateFireballHits(m.g.match);
       },
       36},
      {"bullet past the right edge: 3 columns of 9",
       [](Match& m, TCerv& w) {
         w.bulletActive[0] = 1;
         w.bulletX[0] = 609;
         w.bulletY[0] = 200;
         UpdateBulletHits(m.g.match);
       },
       27},
      {"virus in the bottom-right corner",
       [](Match& m, TCerv& w) {
         w.virusActive[0] = 1;
         w.virusX[0] = 607;
         w.virusY[0] = 407;
         UpdateViruses(m.g.match, 0.0);
       },
       36},
      {"laser beams just left of the arena: one column of the horizontal beams",
       [](Match& m, TCerv& w) {
         w.laserActive = 1;
         for (Look& b : w.laserBeam) {
           b.x = -5 + 16;
           b.y = 200 + 56;
         }
         UpdateLaserHits(m.g.match);
       },
       5},
      {"atomic blast in the corner: a quarter disc",
       [](Match& m, TCerv& w) {
         w.atomicActive = 1;
         w.missileX = w.missileY = 0;
         // 204 is one of the warning frames, which the atomic test below treats as those above
         // 199.
         w.missileFrame = 204;
         w.missileTime = 0.3;  // the last warning step is over
         UpdateAtomicBombs(m.g.match, 0.0);
       },
       2006},
      {"infernal fire over the left edge",
       [](Match& m, TCerv& w) {
         w.kind = WormKind::WInfernal;
         w.nextX = 5;
         // Both fires point left at 180 degrees from a head at x 5, so they land outside the grid,
         // and no cell may be burnt.
         w.infernalAngle = {180, 180};
         w.infernalOn = 1;
         m.g.match.FrameDelta = 0;
         ContinuousEffects(m.g.match, w, 0.0);
       },
       0},
  };
  for (const Case& c : cases) {
    Match m;
    TCerv& w = m.Start(0, 300, 200, 0);
    // The filled grid makes every cell that becomes empty a burnt cell, so CellsOf(EmptyCell)
    // counts exactly the burn.
    m.g.match.ArenaMap.cells.fill(7);
    c.run(m, w);
    EXPECT_EQ(m.CellsOf(EmptyCell), c.wantBurnt) << c.name;
  }
}

// ------------------------------------------------------------ rockets and bombs

TEST(Rockets, WithNoEligibleTargetTheRocketExplodesThreeHundredAhead) {
  // With no living, unprotected worm to home on, the rocket aims 300 ahead of the launcher, from x
  // 100 to 400. It explodes there with the rocket library's sprite, which returns to the shots
  // library once the explosion ends.
  struct Case {
    const char* name;
    std::function<void(Match&)> others;
  } cases[] = {
      {"alone", [](Match&) {}},
      {"the others dead",
       [](Match& m) {
         m.Start(1, 300, 200, 0);
         m.g.match.Worm(1).alive = 0;
       }},
      {"the others protected",
       [](Match& m) {
         m.Start(1, 200, 300, 0).rocketImmune = 1;
         m.Start(2, 150, 100, 0).rocketImmune = 1;
       }},
  };
  for (const Case& c : cases) {
    Match m;
    TCerv& w = m.Start(0, 100, 200, 0, WormKind::RocketLauncher);
    c.others(m);
    nastavsprity(m.g.match);
    w.fireHeld = 1;
    AbilityAction(m.g.match, w, 0.01);
    EXPECT_TRUE(w.rocketActive) << c.name;
    EXPECT_NEAR(w.rocketTargetX, 400, 1e-9) << c.name;
    int frames = 0;
    // Flies until the rocket stops, with a 3000-frame bound.
    while (w.rocketFlying && frames < 3000) {
      UpdateRockets(m.g.match, 0.01);
      ++frames;
    }
    EXPECT_FALSE(w.rocketFlying) << c.name;
    EXPECT_TRUE(w.rocketActive) << c.name;  // exploding
    EXPECT_NEAR(w.missileX, 400, 2) << c.name;
    EXPECT_NEAR(w.missileY, 200, 2) << c.name;
    EXPECT_EQ(w.missileLook.library, LibGLMLrocket) << c.name;
    // 25 explosion frames of 0.03 s, whatever the game speed.
    m.g.match.GlobalSpeed = 150;
    // Twenty-five frames of 0.03 s last 0.75 s. After 70 updates of 0.01 (0.7 s) the explosion
    // runs on, and after 80 (0.8 s) it is over, even at speed 150.
    for (int i = 0; i < 70; ++i) UpdateRockets(m.g.match, 0.01);
    EXPECT_TRUE(w.rocketActive) << c.name;
    for (int i = 0; i < 10; ++i) UpdateRockets(m.g.match, 0.01);
    EXPECT_FALSE(w.rocketActive) << c.name;
    EXPECT_FALSE(w.missileLook.visible) << c.name;
    EXPECT_EQ(w.missileLook.library, LibGlmlshots) << c.name;
  }
}

// The nearest living head wins. `near` at (150, 350) is about 158 away, while `far` at (500, 200)
// is 400 away, so the target's x is 150.
TEST(Rockets, TheRocketHomesOnTheNearestHeadAndKillsIt) {
  Match m;
  TCerv& w = m.Start(0, 100, 200, 0, WormKind::RocketLauncher);
  TCerv& far = m.Start(1, 500, 200, 180);
  TCerv& near = m.Start(2, 150, 350, 90);
  w.fireHeld = 1;
  AbilityAction(m.g.match, w, 0.01);
  EXPECT_EQ(w.rocketTargetX, 150);
  int frames = 0;
  while (w.rocketFlying && frames < 3000) {
    UpdateRockets(m.g.match, 0.01);
    ++frames;
  }
  EXPECT_FALSE(near.alive);
  EXPECT_TRUE(far.alive);
  EXPECT_TRUE(w.alive);
}

// The warning shows a 48-wide target sprite. Five steps of 0.24 s take about 1.2 s, around 121
// frames of 0.01, before the frame drops to 1 and the blast begins.
TEST(Rockets, TheAtomicBombWarnsBlastsAndBurnsOnlyOnce) {
  Match m;
  TCerv& w = m.Start(0, 300, 200, 0, WormKind::AtomicBomber);
  TCerv& victim = m.Start(1, 330, 200, 0);
  nastavsprity(m.g.match);
  w.fireHeld = 1;
  AbilityAction(m.g.match, w, 0.01);
  EXPECT_TRUE(w.atomicLaunchedNow);
  EXPECT_EQ(w.missileLook.MaterialName(), "target");
  EXPECT_EQ(w.missileLook.width, 48);
  m.g.match.ArenaMap.At(310, 200) = 1;
  // Five warning steps of 12 / 50 = 0.24 s.
  int frames = 0;
  // Breaking before the alive check leaves the frame where the blast begins to be checked on its
  // own below.
  while (w.missileFrame > 199 && frames < 1000) {
    UpdateAtomicBombs(m.g.match, 0.01);
    ++frames;
    if (w.missileFrame <= 199) break;
    EXPECT_TRUE(victim.alive);
  }
  EXPECT_NEAR(frames, 121, 1);
  EXPECT_EQ(w.missileFrame, 1);
  EXPECT_TRUE(victim.alive);  // nobody is tested in the frame the blast begins
  // The arena is burnt in the first blast frame, before any worm is tested.
  EXPECT_EQ(m.g.match.ArenaMap.At(310, 200), EmptyCell);
  EXPECT_EQ(w.missileLook.height, 192);
  EXPECT_FLOAT_EQ(w.missileLook.y, 200 + 56 - 32);
  // A cell drawn after that first frame survives the later blast frames, so the burning happens
  // once.
  m.g.match.ArenaMap.At(310, 200) = 1;  // a trail drawn into the blast stays
  UpdateAtomicBombs(m.g.match, 0.01);
  // The blast reaches the victim 30 away and the bomber on its own spot, both inside 50.
  EXPECT_FALSE(victim.alive);
  EXPECT_FALSE(w.alive);  // the bomber sat on its own bomb
  EXPECT_EQ(m.g.match.ArenaMap.At(310, 200), 1);
  while (w.atomicActive && frames < 3000) {
    UpdateAtomicBombs(m.g.match, 0.01);
    ++frames;
  }
  EXPECT_FALSE(w.missileLook.visible);
  // The bomb ends hidden with its frame at 101.
  EXPECT_EQ(w.missileFrame, 101);
}

// ------------------------------------------------------------ viruses

TEST(Viruses, InfesterReleasesARingOfSixteenTowardsTheCentre) {
  // One virus is already out in place 0, so the ring of sixteen fills places 1 to 16, giving 17 in
  // all. The ring has radius 24 in steps of 22.5 degrees: place 1 is at angle 0 with x 124, and
  // place 5 is at 90 degrees with y 124.
  Match m;
  TCerv& w = m.Start(3, 100, 100, 0, WormKind::VirusInfester);
  w.virusActive[0] = 1;
  w.fireHeld = 1;
  AbilityAction(m.g.match, w, 0.01);
  EXPECT_EQ(m.ActiveViruses(w), 17);
  EXPECT_NEAR(w.virusX[1], 124, 1e-9);  // the first free place, at angle 0
  EXPECT_NEAR(w.virusY[5], 124, 1e-9);  // k = 4: 90 degrees
  for (size_t j = 1; j <= 16; ++j) {
    // Each virus drifts towards a random point within 100 of 304 - 100.
    EXPECT_GE(w.virusDriftX[j], 304 - 100 - 100) << j;
    EXPECT_LT(w.virusDriftX[j], 304 - 100 + 100) << j;
    EXPECT_GE(w.virusAnimPeriod[j], 0.02) << j;
    EXPECT_LE(w.virusAnimPeriod[j], 0.06 + 1e-12) << j;
    EXPECT_TRUE(w.virusLook[j].visible);
  }
  // Slot 3's viruses carry the colour letter 'd', which also ends their picture names.
  EXPECT_EQ(w.virusColour, 'd');
  EXPECT_EQ(w.virusLook[1].MaterialName(), "virus1d");
}

// Outside the arena a virus moves 10 per 0.1 s round the edge. State 1 goes up the left side, 2
// right along the top, 3 down the right side and 4 left along the bottom. A corner can be turned
// within one frame, and the virus vanishes once it passes the bottom left: -25 → -35 is gone,
// while -15 → -25 is still there.
TEST(Viruses, OutsideTheyLapClockwiseAndVanishAtTheBottomLeft) {
  struct Case {
    const char* name;
    double x, y;
    uint8_t state;
    double wantX, wantY;
    uint8_t wantState;
    bool wantAlive = true;
  } cases[] = {
      {"up the left side", -9, 100, 1, -9, 90, 1},
      {"round the top-left corner in one frame", -9, -7, 1, 1, -17, 2},
      {"along the top", 300, -9, 2, 310, -9, 2},
      {"top-right corner: turns, moves down next frame", 615, -9, 2, 625, -9, 3},
      {"down the right side", 625, 100, 3, 625, 110, 3},
      {"bottom-right corner in one frame", 625, 415, 3, 615, 425, 4},
      {"along the bottom", 300, 425, 4, 290, 425, 4},
      {"gone past the bottom-left", -25, 425, 4, -35, 425, 4, false},
      {"not yet gone", -15, 425, 4, -25, 425, 4, true},
  };
  for (const Case& c : cases) {
    Match m;
    TCerv& w = m.Start(0, 300, 200, 0);
    m.g.match.GlobalSpeed = 150;  // the lap does not scale with the game speed
    w.virusActive[0] = 1;
    w.virusLook[0].visible = true;
    w.virusX[0] = c.x;
    w.virusY[0] = c.y;
    w.virusEdgeState[0] = c.state;
    w.virusAnimPeriod[0] = 0.03;
    UpdateViruses(m.g.match, 0.1);
    EXPECT_NEAR(w.virusX[0], c.wantX, 1e-9) << c.name;
    EXPECT_NEAR(w.virusY[0], c.wantY, 1e-9) << c.name;
    EXPECT_EQ(w.virusEdgeState[0], c.wantState) << c.name;
    EXPECT_EQ(w.virusActive[0] != 0, c.wantAlive) << c.name;
    EXPECT_EQ(w.virusLook[0].visible, c.wantAlive) << c.name;
  }
}

TEST(Viruses, AVirusLeavingTheArenaStartsItsLapInTheSameFrame) {
  Match m;
  TCerv& w = m.Start(0, 300, 200, 0);
  w.virusActive[0] = 1;
  w.virusX[0] = -7;
  w.virusY[0] = 200;
  // The walk is forced far to the left with no vertical drift. In the same frame the virus must
  // switch to state 1 and climb 10.
  w.virusDriftX[0] = -4000;  // the walk takes it out to the left for sure
  w.virusDriftY[0] = 1224 - 1224;
  w.virusAnimPeriod[0] = 0.03;
  UpdateViruses(m.g.match, 0.1);
  EXPECT_EQ(w.virusEdgeState[0], 1);
  EXPECT_LT(w.virusX[0], -8);
  EXPECT_LT(w.virusY[0], 200 - 10 + 5);  // climbed 10 on top of its walk
}

// The controller releases 24 viruses with control and free set. The second press costs 40 (81 →
// 41) and switches them home.
TEST(Viruses, HeldViralsHomeOnTheControllerAndNeverHurtIt) {
  Match m;
  TCerv& w = m.Start(0, 300, 200, 0, WormKind::VirusController);
  w.fireHeld = 1;
  AbilityAction(m.g.match, w, 0.01);
  EXPECT_EQ(m.ActiveViruses(w), 24);
  EXPECT_TRUE(w.virusControl);
  EXPECT_TRUE(w.virusFree);
  w.energy = 81;
  AbilityAction(m.g.match, w, 0.01);  // switch: home
  EXPECT_FALSE(w.virusFree);
  EXPECT_EQ(w.energy, 41);
  for (size_t j = 0; j < 24; ++j) {
    // Zero drift leaves homing as the only thing that moves the viruses.
    w.virusDriftX[j] = 1824 - 1824;
    w.virusDriftY[j] = 1224 - 1224;
  }
  // Three seconds of homing must bring the mean distance from the head below 20, and the
  // controller must survive its own viruses.
  for (int i = 0; i < 300; ++i) UpdateViruses(m.g.match, 0.01);
  EXPECT_TRUE(w.alive);
  double mean = 0;
  for (size_t j = 0; j < 24; ++j) mean += std::hypot(w.virusX[j] - 300, w.virusY[j] - 200);
  EXPECT_LT(mean / 24, 20);  // came in from 32
}

TEST(Viruses, FramesRunThroughTheirPicturesInTheOwnersColour) {
  Match m;
  TCerv& w = m.Start(11, 300, 200, 0);
  w.virusActive[0] = 1;
  w.virusX[0] = 300;
  w.virusY[0] = 200;
  w.virusDriftX[0] = 0;
  w.virusDriftY[0] = 0;
  w.virusAnimPeriod[0] = 0.02;
  const char* want = "23454321678987612";
  // Each update of 0.0201 s is just over the 0.02 s period, so every update moves the picture on
  // by exactly one frame. The pictures follow the sequence in `want`, with slot 11's letter 'l'.
  for (int i = 0; i < 17; ++i) {
    UpdateViruses(m.g.match, 0.0201);
    EXPECT_EQ(w.virusLook[0].MaterialName(), std::string("virus") + want[i] + "l") << i;
  }
}

// ------------------------------------------------------------ sprites and markers

TEST(Projectiles, RoundStartGivesEverySpriteItsPictureSizeAndHidesIt) {
  // The round start must give each checked sprite its library, size and picture, and hide it. This
  // holds for slots that were never started too, such as 5 and 11. It must also clear active
  // bullets and reset thickness to 1.
  Match m;
  m.Start(0, 100, 100, 0, WormKind::RocketLauncher);
  m.Start(1, 100, 100, 0, WormKind::AtomicBomber);
  TCerv& other = m.Start(2, 100, 100, 0, WormKind::Killer);
  other.missileLook.width = 5;
  other.missileLook.visible = true;
  m.g.match.Worm(0).bulletActive[2] = 1;
  m.g.match.Worm(1).thickness = 9;
  nastavsprity(m.g.match);
  const LibraryId shots = LibGlmlshots;
  struct Want {
    const Look* s;
    LibraryId lib;
    float w, h;
    const char* material;
  } wants[] = {
      {&m.g.match.Worm(0).fireballLook, shots, 16, 16, "shot"},
      {&m.g.match.Worm(0).ripLook, shots, 16, 16, "rip"},
      {&m.g.match.Worm(0).missileLook, shots, 24, 24, "rocket1"},
      {&m.g.match.Worm(1).missileLook, LibGLMLatomic, 96, 64, "01"},
      {&m.g.match.Worm(0).laserBeam[1], shots, 12, 12, "laserh"},
      {&m.g.match.Worm(0).laserBeam[3], shots, 12, 12, "laserv"},
      {&m.g.match.Worm(5).virusLook[64], shots, 12, 12, "virus1a"},
      {&m.g.match.Worm(11).bulletLook[6], shots, 10, 10, "tripple"},
  };
  for (const Want& w : wants) {
    EXPECT_EQ(w.s->library, w.lib) << w.material;
    EXPECT_EQ(w.s->width, w.w) << w.material;
    EXPECT_EQ(w.s->height, w.h) << w.material;
    EXPECT_EQ(w.s->MaterialName(), w.material);
    EXPECT_FALSE(w.s->visible) << w.material;
  }
  // A missile sprite on a kind that neither launches rockets nor drops bombs is only hidden. Its
  // width of 5 stays.
  EXPECT_EQ(other.missileLook.width, 5);  // other kinds' missile sprite is only hidden
  EXPECT_FALSE(other.missileLook.visible);
  EXPECT_FALSE(m.g.match.Worm(0).bulletActive[2]);
  EXPECT_EQ(m.g.match.Worm(1).thickness, 1);
}

// The marker appears at the head in screen terms, (300 + 16, 200 + 56). Over 0.5 s it shrinks from
// 16 to 12 wide and drifts 1.5 down, and after 1.01 s it is hidden.
TEST(Projectiles, TheDeathMarkerDriftsShrinksAndGoesAfterOneSecond) {
  Match m;
  TCerv& w = m.Start(0, 300, 200, 90);
  KillWorm(m.g.match, w);
  ASSERT_TRUE(w.ripLook.visible);
  for (int i = 0; i < 50; ++i) UpdateDeathMarkers(m.g.match, 0.01);
  EXPECT_NEAR(w.ripLook.width, 12, 1e-4);
  EXPECT_NEAR(w.ripLook.y, 256 + 1.5, 1e-3);
  EXPECT_NEAR(w.ripLook.x, 316, 1e-3);
  for (int i = 0; i < 51; ++i) UpdateDeathMarkers(m.g.match, 0.01);
  EXPECT_FALSE(w.ripLook.visible);
}

}  // namespace
}  // namespace tdx
