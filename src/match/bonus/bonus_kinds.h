// The bonus kinds: one row per kind, the only place that lists them. The places draw from
// it, the pictures and the game's picture catalogue come from it, the computer players ask
// it which bonuses to go for, and the pick-up plays its sound. A new bonus is its effect
// (PickUpBonus), its row and its pictures.
#pragma once

#include <array>
#include <cstdint>
#include <iterator>

namespace tdx {

enum class BonusKind : uint8_t {
  Cherry,
  Fire,
  Bomb,
  Heart,
  Poison,
  Up,
  Down,
  Digger,
  Xonix,
  NoRocket,
  NoVirus
};

struct BonusRow {
  BonusKind kind = BonusKind::Cherry;
  const char* name = "";
  // Material names of its four-step animation in GLMLMyst; the first is its first frame.
  std::array<const char*, 4> frames{};
  // What taking it sounds like.
  const char* sound = "";
  // An immunity: rationed, so that at most half the players' worth are about at once.
  bool rationed = false;
  // A computer player steers for it when it is in reach.
  bool wanted = true;
};

// In the order of the draw: the ordinary kinds first, then the rationed ones.
inline constexpr BonusRow kBonusKinds[] = {
    {.kind = BonusKind::Cherry,
     .name = "cherry",
     .frames = {"cherry1", "cherry2", "cherry1", "cherry2"},
     .sound = "ceresna.mp3"},
    {.kind = BonusKind::Fire,
     .name = "fire",
     .frames = {"fire1", "fire2", "fire1", "fire3"},
     .sound = "fireball.mp3"},
    {.kind = BonusKind::Bomb,
     .name = "bomb",
     .frames = {"bomb1", "bomb2", "bomb1", "bomb3"},
     .sound = "bombeaten.mp3"},
    {.kind = BonusKind::Heart,
     .name = "heart",
     .frames = {"heart1", "heart2", "heart1", "heart2"},
     .sound = "srdce.mp3"},
    {.kind = BonusKind::Poison,
     .name = "poison",
     .frames = {"poison1", "poison2", "poison1", "poison2"},
     .sound = "poison.mp3",
     .wanted = false},
    {.kind = BonusKind::Up,
     .name = "faster",
     .frames = {"b_up_1", "b_up_2", "b_up_1", "b_up_2"},
     .sound = "faster.mp3",
     .wanted = false},
    {.kind = BonusKind::Down,
     .name = "slower",
     .frames = {"b_down_1", "b_down_2", "b_down_1", "b_down_2"},
     .sound = "slower.mp3",
     .wanted = false},
    {.kind = BonusKind::Digger,
     .name = "digger",
     .frames = {"b_digger_1", "b_digger_2", "b_digger_3", "b_digger_2"},
     .sound = "digger.mp3"},
    {.kind = BonusKind::Xonix,
     .name = "xonix",
     .frames = {"b_xonix_1", "b_xonix_2", "b_xonix_3", "b_xonix_4"},
     .sound = "xonix.mp3"},
    {.kind = BonusKind::NoRocket,
     .name = "no rocket",
     .frames = {"b_no_rocket_1", "b_no_rocket_2", "b_no_rocket_3", "b_no_rocket_2"},
     .sound = "rocket.mp3",
     .rationed = true},
    {.kind = BonusKind::NoVirus,
     .name = "no virus",
     .frames = {"b_no_virus_1", "b_no_virus_2", "b_no_virus_3", "b_no_virus_2"},
     .sound = "viruses.mp3",
     .rationed = true},
};

inline constexpr int kBonusKindCount = static_cast<int>(std::size(kBonusKinds));

// How many kinds come before the rationed ones: a rationed draw that is refused draws again
// among these.
consteval int OrdinaryBonusCount() {
  int n = 0;
  while (n < kBonusKindCount && !kBonusKinds[n].rationed) ++n;
  return n;
}
inline constexpr int kOrdinaryBonusCount = OrdinaryBonusCount();

consteval bool BonusRowsInOrder() {
  for (int i = 0; i < kBonusKindCount; ++i) {
    if (static_cast<int>(kBonusKinds[i].kind) != i) return false;
    if (i >= kOrdinaryBonusCount && !kBonusKinds[i].rationed) return false;
  }
  return true;
}
static_assert(BonusRowsInOrder(),
              "kBonusKinds lists the kinds 0, 1, 2... in order, the rationed ones last");

// The row of a kind; a value outside the table reads as the last row.
constexpr const BonusRow& BonusRowOf(BonusKind kind) {
  const int i = static_cast<int>(kind);
  return kBonusKinds[i < kBonusKindCount ? i : kBonusKindCount - 1];
}

}  // namespace tdx
