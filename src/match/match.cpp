/*
 * Counts and orders the sides of a match from its set-up: which player slots take part, which of
 * teams 1..4 are in use, and the n-th of each. Standings then ranks those sides by the round or
 * team wins kept in the match's score. Teams are read from players as 1..4 but handed back as
 * indices 0..3.
 */
#include "match/match.h"

#include <algorithm>

namespace tdx {

int ActivePlayerCount(const SettingsBlock& setup) {
  int n = 0;
  for (int s = 0; s < kPlayerSlots; ++s) n += TakesPart(setup.players[s]);
  return n;
}

int ActivePlayerCount(const Match& m) { return ActivePlayerCount(m.settings); }

int NthActivePlayer(const Match& m, int n) {
  for (int s = 0; s < kPlayerSlots; ++s) {
    if (TakesPart(m.settings.players[s]) && n-- == 0) return s;
  }
  return -1;
}

int TeamCount(const SettingsBlock& setup) {
  bool used[4] = {};
  for (int s = 0; s < kPlayerSlots; ++s) {
    // TeamNumber gives 1..4, so team t is marked at used[t - 1].
    if (TakesPart(setup.players[s])) used[TeamNumber(setup.players[s]) - 1] = true;
  }
  return used[0] + used[1] + used[2] + used[3];
}

int TeamCount(const Match& m) { return TeamCount(m.settings); }

int NthUsedTeam(const Match& m, int n) {
  bool used[4] = {};
  for (int s = 0; s < kPlayerSlots; ++s) {
    if (TakesPart(m.settings.players[s])) used[TeamNumber(m.settings.players[s]) - 1] = true;
  }
  for (int t = 0; t < 4; ++t) {
    if (used[t] && n-- == 0) return t;
  }
  return -1;
}

int SidesTakingPart(const SettingsBlock& setup, bool teams) {
  return teams ? TeamCount(setup) : ActivePlayerCount(setup);
}

std::vector<int> Standings(const Match& m, bool teams) {
  std::vector<int> order;
  if (teams) {
    // NthUsedTeam rescans all slots on every call; with used[] holding four teams the loop stops
    // after at most five calls.
    for (int n = 0; NthUsedTeam(m, n) >= 0; ++n) order.push_back(NthUsedTeam(m, n));
  } else {
    for (int s = 0; s < kPlayerSlots; ++s) {
      if (TakesPart(m.settings.players[s])) order.push_back(s);
    }
  }
  const std::vector<int> wins =
      teams ? std::vector<int>(m.score.TeamWins.begin(), m.score.TeamWins.end())
            : std::vector<int>(m.score.RoundWins.begin(), m.score.RoundWins.end());
  // stable_sort keeps equal wins in slot or team order: teams 0, 1, 2 with wins {2, 5, 5} come out
  // as 1, 2, 0.
  std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
    return wins[static_cast<size_t>(a)] > wins[static_cast<size_t>(b)];
  });
  return order;
}

}  // namespace tdx
