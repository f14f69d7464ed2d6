// The match on its own: made and stepped with no window, sound, archives or program object,
// repeatable from its seed, and copied whole into a snapshot that plays on the same.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "match/arena/worm.h"
#include "match/digest.h"
#include "match/match.h"
#include "match/round.h"
#include "match/snapshot.h"

namespace tdx {
namespace {

// One frame's time, a sixtieth of a second; StepFrames advances from LastFrameTime by this much
// per frame.
constexpr double kStep = 1.0 / 60;

// Twelve computer players, planners and random drivers of every kind, bonuses on, a
// three-round deathmatch with the speed ramping up.
Match NewMatch(uint64_t seed) {
  Match m;
  m.matchRng.Seed(seed);
  CreateWorms(m);
  for (int s = 0; s < kPlayerSlots; ++s) {
    PlayerSetup& p = m.settings.players[s];
    // Even slots get CtrlCpuIq0 and odd slots CtrlCpuIq10.
    p.controller = s % 2 ? CtrlCpuIq10 : CtrlCpuIq0;
    // Since 7 and 20 share no factor, slots 0 to 19 get different kinds from 1 to 20: slot 0 gets
    // 1, slot 1 gets 8, slot 3 gets 1 + 21 % 20 = 2.
    p.kind = static_cast<uint8_t>(1 + (s * 7) % 20);
    // Teams cycle 1, 2, 3, 4 by slot.
    p.team = static_cast<uint8_t>(1 + s % 4);
  }
  GameSetup& gs = m.settings.game;
  gs.bonus = 1;
  gs.scoreLimit = 0;  // three rounds
  gs.fromSpeed = 2;
  gs.toSpeed = 6;
  gs.startPosition = static_cast<uint8_t>(StartPositionRule::Circle);
  BeginMatch(m, 0);
  return m;
}

// Stops early at GameOver, so a large count such as 200000 means play to the end; each frame's
// time is passed as both time arguments.
void StepFrames(Match& m, int frames) {
  for (int f = 0; f < frames && m.phase != GamePhase::GameOver; ++f) {
    double now = m.LastFrameTime + kStep;
    StepMatchFrame(m, now, now, nullptr);
  }
}

// One digest per scored round, in order: two matches compare equal only if they scored the same
// number of rounds and each pair agrees.
std::vector<uint64_t> Digests(const Match& m) {
  std::vector<uint64_t> d;
  for (const ScoredRound& r : m.score.Scored) d.push_back(r.digest);
  return d;
}

TEST(MatchAlone, PlaysToItsEndAndRepeatsItselfFromItsSeed) {
  Match a = NewMatch(7);
  StepFrames(a, 200000);
  ASSERT_EQ(a.phase, GamePhase::GameOver);
  ASSERT_EQ(a.score.Scored.size(), 3u);
  int wins = 0;
  for (int w : a.score.RoundWins) wins += w;
  EXPECT_GE(wins, 1) << "twelve worms rarely draw three times";

  Match b = NewMatch(7);
  StepFrames(b, 200000);
  // The same seed must give the same digests, and another seed different ones.
  EXPECT_EQ(Digests(a), Digests(b));
  Match c = NewMatch(8);
  StepFrames(c, 200000);
  EXPECT_NE(Digests(a), Digests(c)) << "another seed plays another match";
}

TEST(MatchAlone, ASnapshotPlaysOnExactlyAsTheOriginal) {
  Match original = NewMatch(11);
  StepFrames(original, 1500);  // well into the first round's play
  ASSERT_EQ(original.phase, GamePhase::Playing);
  // The snapshot is a plain copy of the Match; stepping the original afterwards must not move it.
  const Match snapshot = original;

  StepFrames(original, 200000);
  ASSERT_EQ(original.phase, GamePhase::GameOver);
  // The snapshot, taken mid first round, must still hold fewer scored rounds than the finished
  // original.
  EXPECT_FALSE(Digests(snapshot) == Digests(original)) << "the snapshot did not move on";

  Match resumed = snapshot;
  StepFrames(resumed, 200000);
  EXPECT_EQ(Digests(resumed), Digests(original));
  EXPECT_EQ(RoundDigest(resumed), RoundDigest(original));
  // Equal frame numbers show both copies ended on the same frame.
  EXPECT_EQ(resumed.frameNumber, original.frameNumber);
}

TEST(MatchAlone, RaisesWhatPlayersHearAndSeeInsteadOfPlayingIt) {
  Match m = NewMatch(3);
  bool countdown = false, speech = false, sound = false, scored = false, death = false;
  for (int f = 0; f < 200000 && m.phase != GamePhase::GameOver; ++f) {
    double now = m.LastFrameTime + kStep;
    StepMatchFrame(m, now, now, nullptr);
    // Read after every step: events.raised holds what the last frame raised.
    for (const MatchEvent& e : m.events.raised) {
      countdown |= e.kind == MatchEvent::Kind::CountdownWord;
      speech |= e.kind == MatchEvent::Kind::Speech;
      sound |= e.kind == MatchEvent::Kind::Sound;
      scored |= e.kind == MatchEvent::Kind::RoundScored;
      // A death event counts only when its value is a slot number.
      death |= e.kind == MatchEvent::Kind::Death && e.value >= 0 && e.value < kPlayerSlots;
    }
  }
  EXPECT_TRUE(countdown);
  EXPECT_TRUE(speech);
  EXPECT_TRUE(sound);
  EXPECT_TRUE(scored);
  EXPECT_TRUE(death);
  // Checked after the last frame; a larger list would mean events piled up across frames.
  EXPECT_LE(m.events.raised.size(), 64u) << "a frame's events are dropped with the next frame";
}

}  // namespace
}  // namespace tdx

namespace tdx {
namespace {

// Where two fields lie in a worm's record as the snapshot stores it.
size_t KindOffset() {
  // Offsets come from a pointer difference on a default TCerv; patched bytes hit these fields only
  // because the snapshot stores a worm's record in this layout.
  TCerv w;
  return static_cast<size_t>(reinterpret_cast<const uint8_t*>(&w.kind) -
                             reinterpret_cast<const uint8_t*>(&w));
}
size_t HeadXOffset() {
  TCerv w;
  return static_cast<size_t>(reinterpret_cast<const uint8_t*>(&w.headX) -
                             reinterpret_cast<const uint8_t*>(&w));
}

TEST(MatchSnapshot, ReadsBackIntoAMatchThatPlaysOnTheSame) {
  Match original = NewMatch(5);
  StepFrames(original, 2000);
  ASSERT_EQ(original.phase, GamePhase::Playing);
  std::vector<uint8_t> bytes = SaveSnapshot(original);
  // The bound only holds while the grid is stored as runs.
  EXPECT_LT(bytes.size(), 200000u) << "the grid is stored as runs";

  Match restored;
  std::string error;
  ASSERT_TRUE(LoadSnapshot(bytes, restored, error)) << error;
  EXPECT_EQ(RoundDigest(restored), RoundDigest(original));
  // Saving the restored match again must give the same bytes.
  EXPECT_EQ(SaveSnapshot(restored), bytes) << "written again, it is the same snapshot";
  StepFrames(original, 200000);
  StepFrames(restored, 200000);
  EXPECT_EQ(Digests(restored), Digests(original));
}

TEST(MatchSnapshot, RefusesWhatNoMatchCanBeAndLeavesTheMatchAlone) {
  Match m = NewMatch(9);
  StepFrames(m, 900);
  const std::vector<uint8_t> good = SaveSnapshot(m);
  // Where the first worm's record starts: magic, layout, generator and set-up before it.
  const size_t worm0 = 4 + 4 + 32 + sizeof(SettingsBlock);
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    const char* want;
  };
  // Copies the good snapshot and overwrites n bytes at the given offset.
  auto patched = [&](size_t at, const void* v, size_t n) {
    std::vector<uint8_t> b = good;
    std::memcpy(b.data() + at, v, n);
    return b;
  };
  const uint8_t badKind = 200;
  const double nan = std::nan("");
  const uint32_t otherLayout = 12345;
  const uint64_t stuck[4] = {0, 0, 0, 0};
  std::vector<uint8_t> longer = good;
  longer.push_back(0);
  const Case cases[] = {
      {"empty", {}, "not a match snapshot"},
      {"another file", {'P', 'K', 3, 4, 0, 0, 0, 0}, "not a match snapshot"},
      {"another build", patched(4, &otherLayout, 4), "another build of the rules"},
      {"cut short", std::vector<uint8_t>(good.begin(), good.begin() + 5000), "cut short"},
      {"cut in the grid", std::vector<uint8_t>(good.begin(), good.end() - 40), "cut short"},
      {"stray bytes", longer, "bytes after its end"},
      {"a kind past the table", patched(worm0 + KindOffset(), &badKind, 1),
       "values no match can have"},
      {"a generator that draws only zeros", patched(8, stuck, sizeof stuck),
       "values no match can have"},
      {"a head nowhere", patched(worm0 + HeadXOffset(), &nan, sizeof nan),
       "values no match can have"},
  };
  for (const Case& c : cases) {
    // Each case loads into a fresh match whose round digest must not change, so a refused load may
    // not leave part of the snapshot written.
    Match target = NewMatch(1);
    const uint64_t before = RoundDigest(target);
    std::string error;
    EXPECT_FALSE(LoadSnapshot(c.bytes, target, error)) << c.name;
    EXPECT_NE(error.find(c.want), std::string::npos) << c.name << ": " << error;
    EXPECT_EQ(RoundDigest(target), before) << c.name;
  }
}

TEST(MatchSnapshot, KeepsTheRulesTheMatchPlaysUnder) {
  Match m = NewMatch(9);
  // Set before stepping, so the saved snapshot records rules 1.
  m.rules = 1;
  StepFrames(m, 900);
  const std::vector<uint8_t> bytes = SaveSnapshot(m);
  const struct {
    const char* name;
    std::vector<uint8_t> bytes;
    // Zero marks a snapshot the loader must refuse.
    uint32_t rules;  // 0: refused
  } cases[] = {
      {"rules 1", bytes, 1},
      // Builds of rules 1 ended the snapshot before the rules' number.
      {"written before matches said their rules", {bytes.begin(), bytes.end() - 4}, 1},
      {"rules 2",
       [&] {
         std::vector<uint8_t> b = bytes;
         // The rules' number fills the last four bytes; setting the first of them to 2 gives the
         // rules-2 snapshot this case expects.
         b[b.size() - 4] = 2;
         return b;
       }(),
       2},
      {"rules of a later build",
       [&] {
         std::vector<uint8_t> b = bytes;
         // A number past kRulesVersion names rules this build does not have.
         b[b.size() - 4] = static_cast<uint8_t>(kRulesVersion + 1);
         return b;
       }(),
       0},
  };
  for (const auto& c : cases) {
    Match target = NewMatch(1);
    std::string error;
    EXPECT_EQ(LoadSnapshot(c.bytes, target, error), c.rules != 0) << c.name << ": " << error;
    // A refused load leaves rules at the fresh match's value, which the test expects to be
    // kRulesVersion.
    EXPECT_EQ(target.rules, c.rules ? c.rules : kRulesVersion) << c.name;
    if (c.rules == 0) EXPECT_NE(error.find("rules this build does not know"), std::string::npos);
  }
}

TEST(MatchAlone, EachRulesVersionRepeatsItselfAndTheyPlayApart) {
  // Indexed by the rules number, so index 0 stays unused.
  std::vector<uint64_t> digests[3];
  for (uint32_t rules : {1u, 2u}) {
    for (int run = 0; run < 2; ++run) {
      Match m = NewMatch(7);
      m.rules = rules;
      StepFrames(m, 200000);
      ASSERT_EQ(m.phase, GamePhase::GameOver);
      // The first run records the digests; the second must reproduce them.
      if (run == 0) digests[rules] = Digests(m);
      EXPECT_EQ(Digests(m), digests[rules]) << "rules " << rules;
    }
  }
  EXPECT_NE(digests[1], digests[2]) << "the rules' maths differ in the last bits";
}

TEST(MatchAlone, ASetUpThatLeavesNobodyToPlayAgainstEndsTheMatchAtTheRoundStart) {
  for (int teamMode : {0, 1}) {
    Match m = NewMatch(4);
    m.score.TeamMode = teamMode;
    while (m.score.Scored.empty()) StepFrames(m, 1);
    // The set-up read for the next round: one player left, or everybody in one team.
    for (int s = 1; s < kPlayerSlots; ++s) {
      // Mode 0 switches off every slot but the first; mode 1 puts every slot in slot 0's team.
      if (teamMode == 0) {
        m.settings.players[s].controller = CtrlOff;
      } else {
        m.settings.players[s].team = m.settings.players[0].team;
      }
    }
    bool said = false;
    // Up to 1000 frames, stopping as soon as the match goes back to the menu.
    for (int f = 0; f < 1000 && m.phase != GamePhase::BackToMenu; ++f) {
      double now = m.LastFrameTime + kStep;
      StepMatchFrame(m, now, now, nullptr);
      for (const MatchEvent& e : m.events.raised) {
        said |= e.kind == MatchEvent::Kind::TooFewPlayers && e.value == 1;
      }
    }
    EXPECT_EQ(m.phase, GamePhase::BackToMenu) << teamMode;
    EXPECT_TRUE(said) << teamMode;
    // Exactly one scored round shows the round start ended the match instead of playing a drawn
    // round.
    EXPECT_EQ(m.score.Scored.size(), 1u) << "no drawn round was played" << teamMode;
  }
}

}  // namespace
}  // namespace tdx
