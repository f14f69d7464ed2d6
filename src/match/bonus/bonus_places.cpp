#include "match/bonus/bonus_places.h"

#include <algorithm>
#include <array>
#include <string>

#include "match/arena/arena.h"
#include "match/bonus/bonus_effects.h"
#include "match/match.h"

namespace tdx {

namespace {

// "00" .. "47": the swirl's frames.
const std::array<std::string, kSwirlFrames>& SwirlNames() {
  static const std::array<std::string, kSwirlFrames> names = [] {
    std::array<std::string, kSwirlFrames> n;
    for (int i = 0; i < kSwirlFrames; ++i) {
      n[static_cast<size_t>(i)] = {static_cast<char>('0' + i / 10),
                                   static_cast<char>('0' + i % 10)};
    }
    return n;
  }();
  return names;
}

// The frame at `step` of the kind's four-step animation.
const char* FrameAt(BonusKind kind, long long step) {
  return BonusRowOf(kind).frames[static_cast<size_t>(((step % 4) + 4) % 4)];
}

// The game speed as the bonus times divide by it; a speed of zero would stop no clock
// but divide by nothing, so it counts as the slowest one.
double BonusSpeed(const Match& m) { return m.GlobalSpeed >= 1 ? m.GlobalSpeed : 1; }

int RoundToInt(double v) { return static_cast<int>(RoundEven(v)); }

void HideLooks(BonusSlot& b) {
  b.swirl.visible = false;
  b.picture.visible = false;
}

// Waiting is over: draw the kind and the place, start the swirl.
void Appear(Match& m, BonusSlot& b) {
  Bonuses& bs = m.bonus;
  b.state = BonusState::Appearing;
  b.timer = 0;
  int kind = m.Random(kBonusKindCount);
  // Immunities are rationed: with too many of them about, the draw becomes an ordinary
  // kind. A replaced draw no longer counts, so nothing leaks into the count when the
  // bonus that took its place vanishes.
  if (kind == static_cast<int>(BonusKind::NoRocket)) {
    bs.NoRocketCount += 1;
    if (bs.NoRocketCount + bs.NoVirusCount >= m.score.HalfPlayerCount) {
      bs.NoRocketCount -= 1;
      kind = m.Random(kOrdinaryBonusCount);
    }
  } else if (kind == static_cast<int>(BonusKind::NoVirus)) {
    bs.NoVirusCount += 1;
    if (bs.NoRocketCount + bs.NoVirusCount >= m.score.HalfPlayerCount) {
      bs.NoVirusCount -= 1;
      kind = m.Random(kOrdinaryBonusCount);
    }
  }
  b.kind = static_cast<BonusKind>(kind);
  b.x = m.Random(548) + 30;
  b.y = m.Random(348) + 30;
  b.swirl.x = static_cast<float>(b.x + 15);
  b.swirl.y = static_cast<float>(b.y + 57);
  b.swirl.SetMaterialName(SwirlNames()[0]);
  b.swirl.visible = true;
  b.picture.x = static_cast<float>(b.x + kArenaViewX);
  b.picture.y = static_cast<float>(b.y + kArenaViewY);
  b.picture.visible = false;  // it shows halfway through the swirl
  SetBonusFirstFrame(b);
  m.events.Sound("bonus.mp3", b.x - 1);
}

// The swirl's frame at f hundredths of a second, or, once it has run its 1.44 s, the
// switch to the long stay.
void SwirlStep(Match& m, BonusSlot& b, int f) {
  if (f < 3 * kSwirlFrames) {
    b.swirl.SetMaterialName(SwirlNames()[static_cast<size_t>(std::max(f, 0) / 3)]);
    return;
  }
  double s = BonusSpeed(m);
  b.timer = m.Random(RoundToInt(2500 / s)) / 10.0 + 750 / s;
  b.state = BonusState::Lasting;
  b.swirl.visible = false;
}

void TryPickUp(Match& m, BonusSlot& b) {
  for (int s = 0; s < kPlayerSlots; ++s) {
    TCerv& w = m.Worm(s);
    if (!w.alive) continue;
    // Every head inside the box takes it, even after the first one has: the kind stays.
    if (InBonusBox(b.x, b.y, w.nextX, w.nextY)) {
      HideLooks(b);
      b.state = BonusState::Start;
      PickUpBonus(m, s, b.kind, kMainHead);
    }
    for (int k = 0; k < kCloneCount; ++k) {
      size_t i = static_cast<size_t>(k);
      if (!w.cloneAlive[i] || !InBonusBox(b.x, b.y, w.cloneX[i], w.cloneY[i])) continue;
      HideLooks(b);
      b.state = BonusState::Start;
      PickUpBonus(m, s, b.kind, k);
    }
  }
}

}  // namespace

const char* BonusFirstFrame(BonusKind kind) { return BonusRowOf(kind).frames[0]; }

const char* BonusFrame(BonusKind kind, int step) { return FrameAt(kind, step); }

void SetBonusFirstFrame(BonusSlot& b) { b.picture.SetMaterialName(BonusFirstFrame(b.kind)); }

void AnimateBonus(Match& m, BonusSlot& b) {
  long long step = static_cast<long long>(RoundEven((m.Now - b.shownAt) * 4));
  b.picture.SetMaterialName(FrameAt(b.kind, step));
}

void OpenBonusPlaces(Match& m) {
  for (BonusSlot& b : m.bonus.slots) {
    b.swirl = Look{};
    b.swirl.SetMaterial(LibGLMLMyst, SwirlNames()[0]);
    b.swirl.width = 96;
    b.swirl.height = 192;
    b.picture = Look{};
    b.picture.SetMaterial(LibGLMLMyst, "cherry");
    b.picture.width = 16;
    b.picture.height = 16;
    for (Look* l : {&b.swirl, &b.picture}) {
      l->x = 320;
      l->y = 240;
    }
  }
  m.bonus.placesOpen = true;
}

void CloseBonusPlaces(Match& m) {
  for (BonusSlot& b : m.bonus.slots) HideLooks(b);
  m.bonus.placesOpen = false;
}

void ResetBonusRound(Match& m) {
  m.bonus.NoRocketCount = 0;
  m.bonus.NoVirusCount = 0;
  for (BonusSlot& b : m.bonus.slots) {
    b.state = BonusState::Start;
    HideLooks(b);
  }
}

void UpdateBonusSlot(Match& m, int index) {
  if (!m.settings.game.bonus || index < 0 || index >= kBonusSlots) return;
  BonusSlot& b = m.bonus.slots[static_cast<size_t>(index)];
  if (!m.bonus.placesOpen) return;  // no match, no places
  const double s = BonusSpeed(m);
  const double dt = m.FrameDelta;
  switch (b.state) {
    case BonusState::Start:
      b.state = BonusState::Waiting;
      b.timer = m.Random(RoundToInt(1500 / s)) / 10.0;
      break;
    case BonusState::Waiting:
      b.timer -= dt;
      if (b.timer < 0) Appear(m, b);
      break;
    case BonusState::Appearing: {
      b.timer += dt;
      int f = RoundToInt(std::min(b.timer * 100, 1e6));
      if (!b.picture.visible && f > 72) {
        b.picture.visible = true;
        b.state = BonusState::Shown;
        b.shownAt = m.Now;
      }
      SwirlStep(m, b, f);
      break;
    }
    case BonusState::Shown: {
      b.timer += dt;
      int f = RoundToInt(std::min(b.timer * 100, 1e6));
      AnimateBonus(m, b);
      SwirlStep(m, b, f);
      break;
    }
    case BonusState::LastShow:
      b.timer -= dt;
      AnimateBonus(m, b);
      if (b.timer < 0) {
        b.picture.visible = false;
        b.state = BonusState::Start;
        if (b.kind == BonusKind::NoRocket) m.bonus.NoRocketCount -= 1;
        if (b.kind == BonusKind::NoVirus) m.bonus.NoVirusCount -= 1;
      }
      break;
    default:  // Lasting and the five blink phases
      b.timer -= dt;
      AnimateBonus(m, b);
      if (b.timer < 0) {
        b.state = static_cast<BonusState>(static_cast<int>(b.state) + 1);
        b.timer = 20 / s;
        // Off on entering 5, 7 and 9, on again on entering 6, 8 and the last show.
        b.picture.visible = (static_cast<int>(b.state) % 2) == 0;
      }
      break;
  }
  if (b.state >= BonusState::Shown && b.state <= BonusState::Blinking9) TryPickUp(m, b);
}

}  // namespace tdx
