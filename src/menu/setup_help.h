// The set-up screen's help lines: the picture each line is shown with, and the text the data
// tools write on it. One table for both, so a line and its picture never drift apart; the
// kinds' lines are in their rows of the kind table.
#pragma once

#include <array>

#include "match/kinds.h"

namespace tdx {

// What each worm kind does with its fire key, from its row of the kind table: kinds
// 1 .. kKindCount, then the random kind.
inline constexpr std::array<SetupHelpLine, kKindCount + 1> kKindHelp = [] {
  std::array<SetupHelpLine, kKindCount + 1> lines{};
  for (int k = 0; k < kKindCount; ++k) lines[static_cast<size_t>(k)] = kKinds[k].names.help;
  lines[kKindCount] = kRandomKindNames.help;
  return lines;
}();
// The random kind's line.
inline constexpr const SetupHelpLine& kRandomKindHelp = kKindHelp[kKindCount];

// The start rules, in the order of their setting's values.
inline constexpr SetupHelpLine kStartHelp[6] = {
    {"help_into_the_middle", "worms start round the edge, facing the middle"},
    {"help_away_from_the_middle", "worms start near the middle, facing out"},
    {"help_circle", "worms start on a ring, heading round it"},
    {"help_proportional_random", "worms start on a grid, facing anywhere"},
    {"help_random", "worms start anywhere, at a safe distance apart"},
    {"help_race", "worms start side by side at the left, facing right"},
};

// The headings of the controller and kind columns.
inline constexpr SetupHelpLine kActiveHelp = {
    "help_active", "who steers each worm: off, a human or the computer. click: all 12"};
inline constexpr SetupHelpLine kJobHelp = {
    "help_job", "the worm's kind: its ability on the fire key. click: all 12"};

// Pieces of the lines about keys, put together with the words "player", "left", "right",
// "fire" and a row number.
inline constexpr SetupHelpLine kSameKeyAs = {"help_same_key_as", "same key as"};
inline constexpr SetupHelpLine kAndMore = {"help_and_more", "and more"};
inline constexpr SetupHelpLine kClickToCancel = {"help_click_to_cancel", "click to cancel"};

}  // namespace tdx
