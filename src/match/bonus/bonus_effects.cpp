/*
 * Applies the effect of a taken bonus to the taker's worm or to the field. PickUpBonus counts the
 * take, chooses the head the effect starts from (a live clone or the main head) and switches on
 * the kind. Fire and bomb effects go through IsEnemyOf for every player slot, reaching each
 * enemy's main head and its live clones. The fireball sound is rate-limited through the match's
 * FireballSoundGate and Bonuses::FireballSoundTime, so a volley of balls plays one sound.
 */
#include "match/bonus/bonus_effects.h"

#include <cmath>

#include "match/arena/arena.h"
#include "match/match.h"
#include "match/weapons/bonus_objects.h"

namespace tdx {

namespace {

constexpr double kDegToRad = 3.14159265358979323846 / 180.0;
// Seconds after a fireball sound before the next one may play.
constexpr double kFireballSoundPause = 0.3;

// One fire ball from the taking point towards (tx, ty). A target exactly on the taking
// point has no direction; that ball flies right instead of carrying a position that is
// no number and would never leave the screen.
void ThrowFireBall(Match& m, double fromX, double fromY, double tx, double ty, int owner) {
  double dx = tx - fromX;
  double dy = ty - fromY;
  double len = std::sqrt(dx * dx + dy * dy);
  if (len > 0) {
    dx /= len;
    dy /= len;
  } else {
    dx = 1;
    dy = 0;
  }
  // The ball is placed in view coordinates, so the arena offset is added to the taking point.
  AddFireBall(m, fromX + kArenaViewX, fromY + kArenaViewY, dx, dy, owner);
}

void FireballSound(Match& m, double soundX) {
  Bonuses& bs = m.bonus;
  bool& ready = m.gates.FireballSoundGate;
  // The gate reopens only once Now has passed FireballSoundTime: a sound at Now = 10 blocks others
  // until after 10.3.
  if (!ready && bs.FireballSoundTime < m.Now) ready = true;
  if (ready) {
    m.events.Sound(BonusRowOf(BonusKind::Fire).sound, soundX);
    ready = false;
    bs.FireballSoundTime = m.Now + kFireballSoundPause;
  }
}

void Fire(Match& m, int taker, double fromX, double fromY, double soundX) {
  // With at most one active player there is no enemy, and nothing happens, not even the sound,
  // which plays only from FireballSound.
  if (ActivePlayerCount(m) - 1 <= 0) return;
  for (int j = 0; j < kPlayerSlots; ++j) {
    if (!IsEnemyOf(m, taker, j)) continue;
    const TCerv& e = m.Worm(j);
    ThrowFireBall(m, fromX, fromY, e.nextX, e.nextY, taker);
    // Called once per enemy, but within the pause only the first call plays.
    FireballSound(m, soundX);
    for (int k = 0; k < kCloneCount; ++k) {
      size_t i = static_cast<size_t>(k);
      if (e.cloneAlive[i]) ThrowFireBall(m, fromX, fromY, e.cloneX[i], e.cloneY[i], taker);
    }
  }
}

// A bomb where the head will be after the fuse has burnt, at the speed of now.
void BombAhead(Match& m, double x, double y, double heading, int taker) {
  double rad = heading * kDegToRad;
  AddBomb(m, x + kArenaViewX + m.Maths().Cos(rad) * kBombLead,
          y + kArenaViewY + m.Maths().Sin(rad) * kBombLead, taker);
}

void Bombs(Match& m, int taker) {
  if (ActivePlayerCount(m) - 1 <= 0) return;
  for (int j = 0; j < kPlayerSlots; ++j) {
    if (!IsEnemyOf(m, taker, j)) continue;
    const TCerv& e = m.Worm(j);
    BombAhead(m, e.nextX, e.nextY, e.heading, taker);
    for (int k = 0; k < kCloneCount; ++k) {
      size_t i = static_cast<size_t>(k);
      if (e.cloneAlive[i]) BombAhead(m, e.cloneX[i], e.cloneY[i], e.cloneHeading[i], taker);
    }
  }
}

}  // namespace

bool IsEnemyOf(const Match& m, int taker, int other) {
  if (other == taker || other < 0 || other >= kPlayerSlots) return false;
  if (!m.worms[static_cast<size_t>(other)].alive) return false;
  // Any team mode other than 1 makes every other living worm an enemy.
  if (m.score.TeamMode != 1) return true;
  return TeamNumber(m.settings.players[static_cast<size_t>(taker)]) !=
         TeamNumber(m.settings.players[static_cast<size_t>(other)]);
}

void PickUpBonus(Match& m, int taker, BonusKind kind, int extraHead) {
  if (taker < 0 || taker >= kPlayerSlots) return;
  TCerv& w = m.Worm(taker);
  // The sound is placed at the main head even when a clone took the bonus.
  const double soundX = w.nextX;
  double fromX = w.nextX, fromY = w.nextY;
  // Any other value of extraHead means the main head throws.
  if (extraHead >= 0 && extraHead < kCloneCount) {
    fromX = w.cloneX[static_cast<size_t>(extraHead)];
    fromY = w.cloneY[static_cast<size_t>(extraHead)];
  }
  // A kind beyond the statistics array is applied without being counted.
  if (static_cast<size_t>(kind) < m.bonus.TakenCount.size()) {
    m.bonus.TakenCount[static_cast<size_t>(kind)] += 1;
  }
  const char* sound = BonusRowOf(kind).sound;
  switch (kind) {
    case BonusKind::Cherry:
      w.energy += 40;
      m.events.Sound(sound, soundX);
      break;
    case BonusKind::Fire: Fire(m, taker, fromX, fromY, soundX); break;
    case BonusKind::Bomb:
      m.events.Sound(sound, soundX);
      Bombs(m, taker);
      break;
    case BonusKind::Heart:
      w.energy += 80;
      m.events.Sound(sound, soundX);
      break;
    case BonusKind::Poison:
      w.energy -= 80;
      // Poison never kills: energy 50 becomes -30 and is raised to 1.
      if (w.energy < 1.0) w.energy = 1.0;
      m.events.Sound(sound, soundX);
      break;
    case BonusKind::Up:
    case BonusKind::Down:
      // A second speed bonus starts the five seconds again with its own factor.
      w.speedBonusActive = 1;
      w.speedBonusStart = m.Now;
      w.speedBonusFactor = kind == BonusKind::Up ? 2.0 : 0.5;
      m.events.Sound(sound, soundX);
      break;
    case BonusKind::Digger:
      // The digger enters from x = -10, left of the arena, on a random row.
      AddDigger(m, -10, m.Random(kArenaHeight) + kArenaViewY, taker);
      m.events.Sound(sound, soundX);
      break;
    case BonusKind::Xonix:
      AddXonixWalker(m, 0, m.Random(kArenaHeight));
      m.events.Sound(sound, soundX);
      break;
    case BonusKind::NoRocket:
      w.rocketImmune = 1;
      // A taken immunity stays in the round's count, so the places' rationing keeps seeing it
      // until ResetBonusRound.
      m.bonus.NoRocketCount += 1;
      m.events.Sound(sound, soundX);
      break;
    case BonusKind::NoVirus:
      w.virusImmune = 1;
      m.bonus.NoVirusCount += 1;
      m.events.Sound(sound, soundX);
      break;
  }
}

}  // namespace tdx
