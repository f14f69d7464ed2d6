/*
 * Moves each worm's fireballs, bullets and four-beam lasers, burns the arena under them and kills
 * what they touch, alongside the rocket, atomic bomb and virus updates. It also places teleport
 * landings, fades death markers and resets the shot sprites at round start. Launch functions put a
 * projectile just ahead of the head, set its active flag and show its Look. ProjectileUpdate then
 * runs once a frame, and for each weapon the flight pass moves and retires projectiles before the
 * hits pass acts at the new positions. Positions are kept in arena coordinates and turned into
 * sprite positions by PlaceAtArena, except laser beams, whose Looks hold screen coordinates
 * directly.
 */
#include "match/weapons/projectiles.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "match/arena/arena.h"
#include "match/bonus/bonus_places.h"
#include "match/match.h"
#include "match/weapons/rockets.h"
#include "match/weapons/victims.h"
#include "match/weapons/viruses.h"

namespace tdx {

namespace {

// Applied along the heading converted to radians: with heading 0 a shot starts at headX + 7,
// headY.
constexpr double kLaunchOffset = 7;  // projectiles leave this far ahead of the head
// Radius of the arena disc cleared round a teleport landing; TeleportWorm's ±40 loop square only
// covers the disc while this stays at 40 or less.
constexpr double kTeleportDisc = 40;

// Places the sprite from arena coordinates and makes it visible in one step, for the launches that
// show a Look at once.
void ShowAt(Look& l, double x, double y) {
  PlaceAtArena(l, x, y);
  l.visible = true;
}

}  // namespace

// ---------------------------------------------------------------- launches

void LaunchFireball(Match& m, TCerv& w) {
  double r = w.heading * kDegToRad;
  w.fireballX = w.headX + kLaunchOffset * m.Maths().Cos(r);
  w.fireballY = w.headY + kLaunchOffset * m.Maths().Sin(r);
  // The fireball keeps its own heading, so later turns of the worm do not bend its flight.
  w.fireballHeading = w.heading;
  ShowAt(w.fireballLook, w.fireballX, w.fireballY);
  w.fireballActive = 1;
  // The pulse restarts so each fireball begins at its 16-unit size.
  w.fireballPulseTime = 0;
  w.fireballPulse = 0;
  m.events.Sound("fireball.mp3", w.headX);
}

// index picks which of the worm's bullet slots is used; whatever was in that slot is overwritten.
void LaunchBullet(Match& m, TCerv& w, int index) {
  size_t i = static_cast<size_t>(index);
  double r = w.heading * kDegToRad;
  w.bulletX[i] = w.headX + kLaunchOffset * m.Maths().Cos(r);
  w.bulletY[i] = w.headY + kLaunchOffset * m.Maths().Sin(r);
  w.bulletHeading[i] = w.heading;
  ShowAt(w.bulletLook[i], w.bulletX[i], w.bulletY[i]);
  w.bulletActive[i] = 1;
}

void LaunchLaser(Match& m, TCerv& w) {
  const float cx = static_cast<float>(w.headX + kArenaViewX);
  const float cy = static_cast<float>(w.headY + kArenaViewY);
  // Screen coordinates (arena plus the view offset): beams 0 and 1 start 9 right and left of the
  // head, beams 2 and 3 at +9 and -9 in y, the same order UpdateLaserFlight moves them outwards
  // in.
  const float at[kLaserBeamCount][2] = {{cx + 9, cy}, {cx - 9, cy}, {cx, cy + 9}, {cx, cy - 9}};
  for (size_t b = 0; b < kLaserBeamCount; ++b) {
    w.laserBeam[b].x = at[b][0];
    w.laserBeam[b].y = at[b][1];
    w.laserBeam[b].visible = true;
  }
  w.laserActive = 1;
  w.laserPulseTime = 0;
  w.laserPulse = 0;
  m.events.Sound("laser.mp3", w.headX);
}

// Picks a random landing and heading, carves an empty disc round the landing, and starts the flash
// animation there; headX and nextX both take the landing so the next step starts from it.
void TeleportWorm(Match& m, TCerv& w) {
  // Never closer than 30 to an edge, and on a cleared disc: the worm cannot die landing.
  w.nextX = m.Random(548) + 30;
  w.nextY = m.Random(348) + 30;
  w.headX = w.nextX;
  w.headY = w.nextY;
  w.heading = m.Random(360);
  // Loops over the square of side 81 round the rounded landing, clamped to the arena grid, and
  // clears only the cells inside the radius.
  const int cx = static_cast<int>(RoundEven(w.nextX));
  const int cy = static_cast<int>(RoundEven(w.nextY));
  for (int x = std::max(0, cx - 40); x <= std::min(kArenaWidth - 1, cx + 40); ++x) {
    for (int y = std::max(0, cy - 40); y <= std::min(kArenaHeight - 1, cy + 40); ++y) {
      if (Closer(x, y, w.nextX, w.nextY, kTeleportDisc)) m.ArenaMap.At(x, y) = EmptyCell;
    }
  }
  Look& s = w.teleportLook;
  ShowAt(s, w.nextX, w.nextY);
  s.width = 24;
  s.height = 48;
  s.SetMaterial(LibGLMLtele, "tele00");
  w.teleportAnimActive = 1;
  w.teleportAnimStart = m.Now;
  // The flash lasts 50 / GlobalSpeed of m.Now's units, e.g. 1 at speed 50.
  w.teleportAnimEnd = m.Now + 50 / m.GlobalSpeed;
  m.events.Sound("teleport.mp3", w.headX);
}

// ---------------------------------------------------------------- fireballs

void UpdateFireballFlight(Match& m, double dt) {
  const double s = m.GlobalSpeed;
  for (int slot = 0; slot < kPlayerSlots; ++slot) {
    TCerv& w = m.Worm(slot);
    if (!w.fireballActive) continue;
    w.fireballPulseTime += dt;
    // A while loop rather than an if, so a long frame can flip the pulse several times and keep
    // the period; at speed 50 the size flips every 0.1.
    while (w.fireballPulseTime > 5 / s) {
      w.fireballPulseTime -= 5 / s;
      w.fireballPulse ^= 1;
    }
    Look& sp = w.fireballLook;
    sp.width = sp.height = static_cast<float>(16 + 2 * w.fireballPulse);
    double r = w.fireballHeading * kDegToRad;
    // 150 * s / 50 per unit of dt: at GlobalSpeed 50 the fireball covers 150 per unit of dt, at
    // 100 twice that.
    w.fireballX += m.Maths().Cos(r) * 150 * dt * s / 50;
    w.fireballY += m.Maths().Sin(r) * 150 * dt * s / 50;
    PlaceAtArena(sp, w.fireballX, w.fireballY);
    // Off screen the fireball is retired, and UpdateFireballHits skips it in the same frame.
    if (OffScreen(sp.x, sp.y)) {
      sp.visible = false;
      w.fireballActive = 0;
    }
  }
}

void UpdateFireballHits(Match& m) {
  for (int slot = 0; slot < kPlayerSlots; ++slot) {
    TCerv& w = m.Worm(slot);
    if (!w.fireballActive) continue;
    // The fireball burns a 5-by-5 patch each frame along its path and kills victims within 7.
    BurnSquare(m.ArenaMap, w.fireballX, w.fireballY, 5, 5);
    HitVictimsNear(m, {DeathCause::Fireball, slot}, slot, w.fireballX, w.fireballY,
                   7);  // and flies on
  }
}

// ---------------------------------------------------------------- bullets

void UpdateBulletFlight(Match& m, double dt) {
  // One step for every bullet: 110 * dt * s / 50, e.g. 2.2 units for dt 0.02 at speed 50.
  const double step = 110 * dt * m.GlobalSpeed / 50;
  for (int slot = 0; slot < kPlayerSlots; ++slot) {
    TCerv& w = m.Worm(slot);
    for (size_t i = 0; i < kBulletCount; ++i) {
      if (!w.bulletActive[i]) continue;
      double r = w.bulletHeading[i] * kDegToRad;
      w.bulletX[i] += m.Maths().Cos(r) * step;
      w.bulletY[i] += m.Maths().Sin(r) * step;
      Look& sp = w.bulletLook[i];
      PlaceAtArena(sp, w.bulletX[i], w.bulletY[i]);
      if (OffScreen(sp.x, sp.y)) {
        sp.visible = false;
        w.bulletActive[i] = 0;
      }
    }
  }
}

void UpdateBulletHits(Match& m) {
  for (int slot = 0; slot < kPlayerSlots; ++slot) {
    TCerv& w = m.Worm(slot);
    for (size_t i = 0; i < kBulletCount; ++i) {
      if (!w.bulletActive[i]) continue;
      // Bullets burn a smaller 4-by-4 patch and hit within 5, and like fireballs keep flying after
      // a hit.
      BurnSquare(m.ArenaMap, w.bulletX[i], w.bulletY[i], 4, 4);
      HitVictimsNear(m, {DeathCause::Shot, slot}, slot, w.bulletX[i], w.bulletY[i], 5);
    }
  }
}

// ---------------------------------------------------------------- lasers

void UpdateLaserFlight(Match& m, double dt) {
  const double s = m.GlobalSpeed;
  const float step = static_cast<float>(100 * dt * s / 50);
  for (int slot = 0; slot < kPlayerSlots; ++slot) {
    TCerv& w = m.Worm(slot);
    if (!w.laserActive) continue;
    w.laserPulseTime += dt;
    // At speed 50 the beam width flips every 0.1 between 12 and 14.
    while (w.laserPulseTime > 0.1 * 50 / s) {
      w.laserPulseTime -= 0.1 * 50 / s;
      w.laserPulse ^= 1;
    }
    // The pulse widens each beam across its way.
    const float across = static_cast<float>(12 + 2 * w.laserPulse);
    auto& b = w.laserBeam;
    b[0].height = b[1].height = across;
    b[2].width = b[3].width = across;
    // Each beam moves only along its own axis: 0 to larger x, 1 to smaller x, 2 to larger y, 3 to
    // smaller y.
    b[0].x += step;
    b[1].x -= step;
    b[2].y += step;
    b[3].y -= step;
    // Beams fly on off screen until all four are out.
    if (b[0].x > 650 && b[1].x < -10 && b[2].y > 490 && b[3].y < -10) {
      for (Look& beam : b) beam.visible = false;
      w.laserActive = 0;
    }
  }
}

void UpdateLaserHits(Match& m) {
  for (int slot = 0; slot < kPlayerSlots; ++slot) {
    TCerv& w = m.Worm(slot);
    if (!w.laserActive) continue;
    double bx[kLaserBeamCount], by[kLaserBeamCount];
    for (size_t b = 0; b < kLaserBeamCount; ++b) {
      // Beam Looks hold screen coordinates, so the view offset is taken off before burning the
      // arena and testing hits.
      bx[b] = static_cast<double>(w.laserBeam[b].x) - kArenaViewX;
      by[b] = static_cast<double>(w.laserBeam[b].y) - kArenaViewY;
      bool horizontal = b < 2;
      // Horizontal beams (0 and 1) burn a patch 5 wide in x, vertical ones 5 wide in y.
      BurnSquare(m.ArenaMap, bx[b], by[b], horizontal ? 5 : 2, horizontal ? 2 : 5);
    }
    // A victim counts as hit when it is within 4 in both x and y of any beam: a square test, not a
    // distance.
    HitVictims(m, {DeathCause::Laser, slot}, slot, false, [&](double x, double y) {
      for (size_t b = 0; b < kLaserBeamCount; ++b) {
        if (std::fabs(x - bx[b]) < 4 && std::fabs(y - by[b]) < 4) return true;
      }
      return false;
    });
  }
}

// ---------------------------------------------------------------- death markers

void UpdateDeathMarkers(Match& m, double dt) {
  for (int slot = 0; slot < kPlayerSlots; ++slot) {
    TCerv& w = m.Worm(slot);
    Look& sp = w.ripLook;
    if (!sp.visible) continue;
    w.ripTime += dt;
    // After 1.0 of summed dt the marker is hidden, and this loop skips it from then on.
    if (w.ripTime > 1.0) {
      sp.visible = false;
      continue;
    }
    // The marker drifts on along the dead worm's heading and shrinks to half.
    double r = w.heading * kDegToRad;
    sp.x += static_cast<float>(m.Maths().Cos(r) * dt * 3);
    sp.y += static_cast<float>(m.Maths().Sin(r) * dt * 3);
    // At ripTime 0.5 the marker is 12 wide; just before 1.0 it is near 8.
    sp.width = sp.height = static_cast<float>(16 - 8 * w.ripTime);
  }
}

// ---------------------------------------------------------------- the frame

void ProjectileUpdate(Match& m) {
  // Each weapon's flight runs before its hits, so hits use the new positions and skip projectiles
  // retired off screen; UpdateViruses draws from m.Random, so its place in this order decides
  // which numbers it gets.
  const double dt = m.FrameDelta;
  UpdateAtomicBombs(m, dt);
  UpdateRockets(m, dt);
  UpdateFireballFlight(m, dt);
  UpdateFireballHits(m);
  UpdateBulletFlight(m, dt);
  UpdateBulletHits(m);
  UpdateViruses(m, dt);
  UpdateLaserFlight(m, dt);
  UpdateLaserHits(m);
  UpdateDeathMarkers(m, dt);
}

void AnimateTeleports(Match& m) {
  for (int slot = 0; slot < kPlayerSlots; ++slot) {
    TCerv& w = m.Worm(slot);
    if (!w.alive || !w.teleportAnimActive) continue;
    if (m.Now > w.teleportAnimEnd) {
      w.teleportAnimActive = 0;
      w.teleportLook.visible = false;
      continue;
    }
    // The flash stays where the worm landed; only its frame changes.
    double span = w.teleportAnimEnd - w.teleportAnimStart;
    // Frame is elapsed / span * 24, rounded to even and clamped to 0..23: halfway it is 12, giving
    // "tele12", and at the end 24 is clamped to 23. A zero span shows frame 0.
    double f = span > 0 ? RoundEven((m.Now - w.teleportAnimStart) * 24 / span) : 0;
    int frame = static_cast<int>(std::clamp(f, 0.0, 23.0));
    // "tele", two digits and the terminator need 7 bytes, so 8 fits.
    char name[8];
    std::snprintf(name, sizeof name, "tele%02d", frame);
    w.teleportLook.SetMaterialName(name);
  }
}

// Round-start reset of each worm's shot state: flags cleared, thickness back to 1.0, and each Look
// given its library, material and size, moved to 0,0 and hidden.
void nastavsprity(Match& m) {
  // The bonus counters and the twelve bonus places start again with the shots.
  ResetBonusRound(m);
  const LibraryId shots = LibGlmlshots;
  auto set = [&](Look& l, LibraryId lib, float w, float h, const char* material) {
    l.SetMaterial(lib, material);
    l.width = w;
    l.height = h;
    l.x = l.y = 0;
    l.rotation = 0;
    l.visible = false;
  };
  for (int slot = 0; slot < kPlayerSlots; ++slot) {
    TCerv& w = m.Worm(slot);
    w.teleportAnimActive = 0;
    w.teleportLook.visible = false;
    w.infernalOn = 0;
    w.rocketActive = 0;
    w.rocketFlying = 0;
    for (size_t i = 0; i < kBulletCount; ++i) {
      w.bulletLook[i].visible = false;
      w.bulletActive[i] = 0;
    }
    w.thickness = 1.0;
    w.thickMode = 0;

    set(w.fireballLook, shots, 16, 16, "shot");
    set(w.ripLook, shots, 16, 16, "rip");
    // missileLook serves both the rocket and the atomic bomb, so its starting library and size
    // follow the worm's kind; for other kinds only its visibility is set.
    if (w.kind == WormKind::RocketLauncher) {
      set(w.missileLook, shots, 24, 24, "rocket1");
    } else if (w.kind == WormKind::AtomicBomber) {
      set(w.missileLook, LibGLMLatomic, 96, 64, "01");
    } else {
      w.missileLook.visible = false;
    }
    set(w.laserBeam[0], shots, 12, 12, "laserh");
    set(w.laserBeam[1], shots, 12, 12, "laserh");
    set(w.laserBeam[2], shots, 12, 12, "laserv");
    set(w.laserBeam[3], shots, 12, 12, "laserv");
    // A base picture only; ReleaseViruses sets the coloured one when a virus goes out.
    for (Look& v : w.virusLook) set(v, shots, 12, 12, "virus1a");
    for (Look& b : w.bulletLook) set(b, shots, 10, 10, "tripple");
  }
}

}  // namespace tdx
