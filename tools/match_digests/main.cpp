// Plays a fixed table of seeded matches of computer players with the match alone (no
// window, sound or files) and prints every scored round as "round=N winner=W digest=HEX".
// Every build of the game on every machine must print the same for the newest rules:
// tests compare the output with golden.txt, built natively, with other compilers and
// optimisations, and for other processors.
//
// Usage: match_digests [--rules N]   (default: the newest rules)
#include <array>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "match/arena/worm.h"
#include "match/match.h"
#include "match/round.h"
#include "match/rules.h"

namespace {

using tdx::StartPositionRule;

struct TableMatch {
  uint64_t seed;
  int teamMode;                   // 0 free for all, 1 teams
  std::array<uint8_t, 12> kinds;  // 0: the slot is off; 255: a kind drawn every round
  StartPositionRule start;
  bool constantSpeed;
};

constexpr uint8_t R = tdx::kKindRandomByte;

// Every kind, the random kind, both computer levels (slots alternate), both modes and
// every start rule; bonuses on throughout.
constexpr TableMatch kTable[] = {
    {11, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, StartPositionRule::IntoTheMiddle, false},
    {12, 0, {13, 14, 15, 16, 17, 18, 19, 20, 9, 10, 11, 12}, StartPositionRule::Circle, true},
    {13, 1, {13, 14, 15, 16, 17, 18, 19, 20, 0, 0, 0, 0}, StartPositionRule::RandomPlaces, false},
    {14, 1, {R, R, R, R, R, R, 0, 0, 0, 0, 0, 0}, StartPositionRule::ProportionalRandom, true},
    {15, 0, {R, 0, R, 0, R, 0, R, 0, 0, 0, 0, 0}, StartPositionRule::Race, false},
    {16, 0, {11, 12, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, StartPositionRule::AwayFromTheMiddle, false},
};

constexpr double kFrame = 0.02;          // seconds a frame
constexpr uint64_t kMostFrames = 60000;  // a match that never ends is cut here

tdx::SettingsBlock SetupOf(const TableMatch& t) {
  tdx::SettingsBlock s{};
  for (int i = 0; i < 12; ++i) {
    tdx::PlayerSetup& p = s.players[i];
    const uint8_t kind = t.kinds[static_cast<size_t>(i)];
    p.controller = kind == 0 ? tdx::CtrlOff : (i % 2 == 0 ? tdx::CtrlCpuIq10 : tdx::CtrlCpuIq0);
    p.kind = kind == 0 ? 1 : kind;
    p.team = static_cast<uint8_t>(1 + i % 4);
  }
  tdx::GameSetup& g = s.game;
  g.bonus = 1;
  g.startPosition = static_cast<uint8_t>(t.start);
  g.scoreLimit = 1;  // ten rounds
  g.speedMode = t.constantSpeed ? 1 : 0;
  g.constantSpeed = 4;
  g.fromSpeed = 2;
  g.toSpeed = 6;
  return s;
}

void Play(const TableMatch& t, uint32_t rules, int index) {
  auto m = std::make_unique<tdx::Match>();
  m->rules = rules;
  m->matchRng.Seed(t.seed);
  tdx::CreateWorms(*m);
  const tdx::SettingsBlock setup = SetupOf(t);
  m->settings = setup;
  tdx::BeginMatch(*m, t.teamMode);
  std::printf("match=%d seed=%" PRIu64 " %s rules=%u\n", index, t.seed,
              t.teamMode ? "teams" : "free-for-all", rules);
  size_t shown = 0;
  for (uint64_t f = 0; f < kMostFrames && m->phase != tdx::GamePhase::GameOver; ++f) {
    // The program reads the set-up afresh at every round start.
    if (m->phase == tdx::GamePhase::RoundStart) m->settings = setup;
    const double now = static_cast<double>(f + 1) * kFrame;
    tdx::StepMatchFrame(*m, now, now, nullptr);
    for (; shown < m->score.Scored.size(); ++shown) {
      const tdx::ScoredRound& r = m->score.Scored[shown];
      std::printf("round=%d winner=%d digest=%016" PRIx64 "\n", r.round, r.winner, r.digest);
    }
  }
  if (m->phase != tdx::GamePhase::GameOver) std::printf("unfinished\n");
}

}  // namespace

int main(int argc, char** argv) {
  uint32_t rules = tdx::kRulesVersion;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--rules") == 0 && i + 1 < argc) {
      rules = static_cast<uint32_t>(std::strtoul(argv[++i], nullptr, 10));
    } else {
      std::fprintf(stderr, "usage: match_digests [--rules N]\n");
      return 2;
    }
  }
  if (!tdx::PlaysRules(rules)) {
    std::fprintf(stderr, "match_digests: rules %u are not played here (%u to %u are)\n", rules,
                 tdx::kOldestRulesVersion, tdx::kRulesVersion);
    return 2;
  }
  int index = 0;
  for (const TableMatch& t : kTable) Play(t, rules, ++index);
  return 0;
}
