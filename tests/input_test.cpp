/*
 * Tests run keyboard frames through processkeyboard and, while the match is Playing, through
 * PlayControls, then read the worm flags and the match phase those calls set. Frame fills Polled
 * afresh on every call, so any key not listed counts as released, and each test is a sequence of
 * frames. The key-name tests parse code and name line pairs and then look names up.
 */
#include <gtest/gtest.h>

#include "app/game.h"
#include "app/round_cycle.h"
#include "match/arena/worm.h"
#include "players/input.h"
#include "players/key_names.h"

using namespace tdx;

namespace {

struct InputGame : ::testing::Test {
  void SetUp() override {
    CreateWorms(g.match);
    for (auto& p : g.match.settings.players) p.controller = CtrlOff;
    g.match.phase = GamePhase::Playing;
  }
  // Makes the slot human and its worm alive, with the given kind and keys and a full 81 energy.
  TCerv& Human(int slot, WormKind kind, uint8_t l, uint8_t r, uint8_t f) {
    g.match.settings.players[slot].controller = CtrlHuman;
    TCerv& w = g.match.Worm(slot);
    w.alive = 1;
    w.kind = kind;
    w.leftKey = l;
    w.rightKey = r;
    w.fireKey = f;
    w.energy = 81;
    return w;
  }
  // One frame of polling with exactly these keys down, then, in play, what the controls do.
  void Frame(std::initializer_list<uint8_t> down) {
    g.input.Polled.fill(0);
    for (uint8_t k : down) g.input.Polled[k] = 1;
    processkeyboard(g.input, g.match);
    if (g.match.phase == GamePhase::Playing) PlayControls(g);
  }
  Game g;
};

}  // namespace

TEST_F(InputGame, BothTurnKeysSteerStraight) {
  TCerv& w = Human(0, WormKind::Traveller, 37, 39, 38);
  Frame({37});
  EXPECT_TRUE(w.turnLeft);
  EXPECT_FALSE(w.turnRight);
  Frame({37, 39});
  EXPECT_FALSE(w.turnLeft);
  EXPECT_FALSE(w.turnRight);
  Frame({39});
  EXPECT_TRUE(w.turnRight);
}

// A Killer's fire flag is set only in the frame its key goes down. A Speeder's stays set while the
// key is held and clears on release.
TEST_F(InputGame, FireHeldOnlyOnPressForOneShotKindsAndWhileHeldForHeldKinds) {
  TCerv& killer = Human(0, WormKind::Killer, 37, 39, 38);
  TCerv& speeder = Human(1, WormKind::Speeder, 65, 68, 87);
  Frame({38, 87});
  EXPECT_TRUE(killer.fireHeld);
  EXPECT_TRUE(speeder.fireHeld);
  Frame({38, 87});
  EXPECT_FALSE(killer.fireHeld);
  EXPECT_TRUE(speeder.fireHeld);
  Frame({});
  EXPECT_FALSE(speeder.fireHeld);
}

// ForgetHeldKeys is set on entering Playing. A fire key held through the countdown still counts as
// a press in the first playing frame, and the flag is cleared after it.
TEST_F(InputGame, KeyHeldThroughTheCountdownFiresInTheFirstPlayingFrame) {
  TCerv& w = Human(0, WormKind::Killer, 37, 39, 38);
  g.match.phase = GamePhase::ShowingGo;
  Frame({38});
  Frame({38});
  g.match.phase = GamePhase::Playing;
  g.input.ForgetHeldKeys = true;
  Frame({38});
  EXPECT_TRUE(w.fireHeld);
  EXPECT_FALSE(g.input.ForgetHeldKeys);
}

// At energy 1.0 fireHeld is set but nobody freezes. At 50, every other worm is stopped in free for
// all, with stoppedBy naming slot 0; in team mode, only the other team's worm is stopped.
TEST_F(InputGame, StopperFreezesOthersOnlyWithEnergyAndOnlyOtherTeamsInTeamPlay) {
  TCerv& stopper = Human(0, WormKind::Stopper, 37, 39, 38);
  TCerv& mate = Human(1, WormKind::Traveller, 65, 68, 87);
  TCerv& foe = Human(2, WormKind::Traveller, 74, 76, 73);
  g.match.settings.players[0].team = 1;
  g.match.settings.players[1].team = 1;
  g.match.settings.players[2].team = 2;
  stopper.energy = 1.0;
  Frame({38});
  EXPECT_TRUE(stopper.fireHeld);
  EXPECT_FALSE(mate.stopped);
  EXPECT_FALSE(foe.stopped);
  stopper.energy = 50;
  Frame({38});  // hold
  EXPECT_TRUE(mate.stopped);
  EXPECT_EQ(foe.stoppedBy, 0);
  g.match.score.TeamMode = 1;
  Frame({38});
  EXPECT_FALSE(mate.stopped);
  EXPECT_TRUE(foe.stopped);
  Frame({});  // released: nobody stays frozen
  EXPECT_FALSE(foe.stopped);
}

// Escape acts on release rather than on press, and only when no slot is human.
TEST_F(InputGame, EscapeReleasedLeavesAComputerOnlyMatch) {
  g.match.settings.players[0].controller = CtrlCpuIq10;
  g.match.Worm(0).alive = 1;
  Frame({VK_Escape});
  Frame({VK_Escape});
  EXPECT_EQ(g.match.phase, GamePhase::Playing);  // held: nothing yet
  Frame({});
  EXPECT_EQ(g.match.phase, GamePhase::BackToMenu);
  // With a person playing, Escape does nothing.
  g.match.phase = GamePhase::Playing;
  Human(1, WormKind::Traveller, 37, 39, 38);
  Frame({VK_Escape});
  Frame({});
  EXPECT_EQ(g.match.phase, GamePhase::Playing);
}

// After the sound plays at 10.0, the gate stays closed at 10.2 and reopens at 10.4, but the press
// at 10.4 only re-arms it.
TEST_F(InputGame, InfernalSoundGateOpensAgainOnlyAfterItsPause) {
  TCerv& w = Human(0, WormKind::WInfernal, 37, 39, 38);
  g.match.gates.InfernalSoundReady = true;
  g.match.Now = 10.0;
  Frame({38});
  EXPECT_FALSE(g.match.gates.InfernalSoundReady);  // sound played, gate closed until 10.3
  EXPECT_TRUE(w.infernalOn);
  Frame({});
  EXPECT_FALSE(w.infernalOn);
  g.match.Now = 10.2;
  Frame({38});
  EXPECT_FALSE(g.match.gates.InfernalSoundReady);
  Frame({});
  g.match.Now = 10.4;
  Frame({38});
  EXPECT_TRUE(g.match.gates.InfernalSoundReady);  // re-armed, silent on this press
}

// After a release, SingleKeyDown reports whether one key alone was down and LastKeyDown reports
// which one. With 65 and 66 both down, LastKeyDown gives 66.
TEST_F(InputGame, KeyCaptureSeesOneKeyJustReleased) {
  g.match.phase = GamePhase::CaptureLeftKey;
  Frame({65});
  Frame({});
  EXPECT_TRUE(SingleKeyDown(g.input));
  EXPECT_TRUE(NoKeyDown(g.input));
  EXPECT_EQ(LastKeyDown(g.input), 65);
  Frame({65, 66});
  Frame({});
  EXPECT_FALSE(SingleKeyDown(g.input));
  EXPECT_EQ(LastKeyDown(g.input), 66);
}

// Each line gives a code and the next line its name. A carriage return before the newline is
// dropped, a non-number reads as 0, and 300 keeps only its low byte, 44. Nothing from the blank
// line onward becomes an entry, and at most 256 entries are kept.
TEST(KeyNames, LinePairsParseSafely) {
  auto t = ParseKeyNames("37\r\nleft\r\nabc\nmystery\n300\nwrapped\n\n65\nafter_blank\n");
  ASSERT_EQ(t.size(), 3u);
  EXPECT_EQ(t[0].code, 37);
  EXPECT_EQ(t[0].name, "left");
  EXPECT_EQ(t[1].code, 0);  // not a number
  EXPECT_EQ(t[2].code, 300 & 0xFF);
  std::string many;
  for (int i = 0; i < 400; ++i) many += std::to_string(i % 256) + "\nk" + std::to_string(i) + "\n";
  EXPECT_EQ(ParseKeyNames(many).size(), 256u);
}

// Code 0 gives an empty name even though abc parsed to code 0 with the name mystery. A code not in
// the table, or any code looked up in an empty table, gives f12.
TEST(KeyNames, KnownCodesShowTheirNameUnknownOnesF12AndNoKeyNothing) {
  Game g;
  // "abc" is not a number and reads as code 0; it must not name "no key".
  g.input.KeyNameTable = ParseKeyNames("37\nleft\nabc\nmystery\n39\nright\n");
  struct Case {
    uint8_t code;
    const char* name;
  } cases[] = {{39, "right"}, {37, "left"}, {200, "f12"}, {0, ""}};
  for (const Case& c : cases)
    EXPECT_EQ(KeyName(g.input.KeyNameTable, c.code), c.name) << int(c.code);
  g.input.KeyNameTable.clear();
  EXPECT_EQ(KeyName(g.input.KeyNameTable, 0), "");
  EXPECT_EQ(KeyName(g.input.KeyNameTable, 65), "f12");
}
