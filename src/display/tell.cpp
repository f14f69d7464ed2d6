/*
 * Draws the extra match information that the look's extras switch on: owner rings round shots,
 * fading markers where worms died, labels beside worms during the countdown, death notices in the
 * quietest arena corner, the round result line and the final ranking. TellMatchEvents reads the
 * events raised in a tick and records notices, markers and the result in TellState. DrawTellings
 * then draws from that state and the match each frame, so it must run after the events are
 * recorded. Labels are laid out once per round and kept until the round start time changes or they
 * are cleared. Layout works in screen pixels, with arena coordinates offset by the arena view's
 * position.
 */
#include "display/tell.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "display/canvas.h"
#include "display/hooks.h"
#include "display/palette.h"
#include "display/presentation.h"
#include "match/arena/arena.h"
#include "match/kinds.h"
#include "match/match.h"
#include "match/weapons/bonus_objects.h"
#include "players/key_names.h"

namespace tdx {

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kQuiet = 0xC8C8C8;  // what a label says about the kind
constexpr double kDegToRadians = 3.14159265358979323846 / 180.0;

struct KindText {
  const char* title;
  const char* ability;
  bool held;  // works while the fire key is held, not per press
};

// Kinds outside the kind table get a placeholder title and ability, and count as fired per press.
KindText KindTextOf(WormKind kind) {
  if (!IsTableKind(static_cast<int>(kind))) return {"worm", "nothing", false};
  const KindRow& row = KindRowOf(kind);
  return {row.names.title, row.names.ability, row.rules.control == FireControl::Held};
}

// A key's name as a label shows it: "left_shift" as "l shift".
std::string ShortKeyName(std::string name) {
  if (name.empty()) return "-";
  for (const char* side : {"left_", "right_"}) {
    const std::string prefix = side;
    if (name.size() > prefix.size() && name.compare(0, prefix.size(), prefix) == 0) {
      name = std::string(1, prefix[0]) + " " + name.substr(prefix.size());
    }
  }
  std::replace(name.begin(), name.end(), '_', ' ');
  return name;
}

TextBox Inflated(const TextBox& b, int by) {
  // Grows the box on every side; for example, {10, 10, 50, 20} grown by 2 becomes {8, 8, 54, 24}.
  return {b.x - by, b.y - by, b.w + 2 * by, b.h + 2 * by};
}

// The points a worm's head passes during the intro and countdown (about 42 pixels at the
// crawl's speed), a little further to be safe.
std::vector<std::pair<int, int>> CrawlPoints(const WormLabel& l) {
  // Fourteen points at 0, 4, ..., 52 pixels from the tail along the heading, which is taken in
  // degrees.
  std::vector<std::pair<int, int>> points;
  const double r = l.heading * kDegToRadians;
  for (int d = 0; d <= 52; d += 4) {
    points.emplace_back(static_cast<int>(std::lround(l.wormX + std::cos(r) * d)),
                        static_cast<int>(std::lround(l.wormY + std::sin(r) * d)));
  }
  return points;
}

int DistanceToBox(const TextBox& b, float px, float py) {
  // Zero when the point is inside or on the box. Otherwise it is the straight-line distance to the
  // nearest edge; for example, a box spanning x 100..150 and a point at x 160 within its rows
  // gives 10.
  const float dx =
      std::max({static_cast<float>(b.x) - px, 0.0f, px - static_cast<float>(b.Right())});
  const float dy =
      std::max({static_cast<float>(b.y) - py, 0.0f, py - static_cast<float>(b.Bottom())});
  return static_cast<int>(std::lround(std::sqrt(dx * dx + dy * dy)));
}

TextBox ShiftedInside(TextBox b, const TextBox& bounds) {
  // Clamps a box that sticks out back inside the bounds, keeping its size.
  b.x = std::clamp(b.x, bounds.x, bounds.Right() - b.w);
  b.y = std::clamp(b.y, bounds.y, bounds.Bottom() - b.h);
  return b;
}

// One greedy pass in the given order; false when a label found no place.
bool PlaceInOrder(std::vector<WormLabel>& labels, const std::vector<size_t>& order,
                  const LabelArea& area,
                  const std::vector<std::vector<std::pair<int, int>>>& crawls) {
  // Distances from the worm to try, nearest first.
  static constexpr int kGaps[] = {5, 10, 16, 24, 34, 46, 60, 76, 96, 120, 150, 190, 240};
  std::vector<TextBox> placed;
  bool all = true;
  for (size_t index : order) {
    WormLabel& l = labels[index];
    const int w = l.box.w, h = l.box.h;
    const int px = static_cast<int>(std::lround(l.wormX));
    const int py = static_cast<int>(std::lround(l.wormY));
    TextBox best{0, 0, w, 0};
    int bestCost = 1 << 30;
    for (int gap : kGaps) {
      // Twelve spots at each gap: right, left, below and above, centred on the worm, then the same
      // four sides with the box's corner near the worm.
      const TextBox candidates[] = {
          {px + gap, py - h / 2, w, h},     {px - gap - w, py - h / 2, w, h},
          {px - w / 2, py + gap, w, h},     {px - w / 2, py - gap - h, w, h},
          {px + gap, py - h + 4, w, h},     {px + gap, py - 4, w, h},
          {px - gap - w, py - h + 4, w, h}, {px - gap - w, py - 4, w, h},
          {px - 8, py + gap, w, h},         {px - w + 8, py + gap, w, h},
          {px - 8, py - gap - h, w, h},     {px - w + 8, py - gap - h, w, h},
      };
      for (const TextBox& raw : candidates) {
        const TextBox c = ShiftedInside(raw, area.bounds);
        // A box that still sticks out after shifting cannot be placed in the bounds.
        if (!area.bounds.Contains(c)) continue;
        // Labels keep 2 pixels of clearance from one another, but may touch the keep-out boxes.
        const TextBox clear = Inflated(c, 2);
        bool ok = std::none_of(placed.begin(), placed.end(),
                               [&](const TextBox& o) { return clear.Overlaps(o); }) &&
                  std::none_of(area.keepOut.begin(), area.keepOut.end(),
                               [&](const TextBox& o) { return c.Overlaps(o); });
        // No label may cover any worm's crawl path, its own included, to within 4 pixels.
        for (size_t k = 0; ok && k < crawls.size(); ++k) {
          for (const auto& [x, y] : crawls[k]) {
            if (Inflated(c, 4).ContainsPoint(x, y)) {
              ok = false;
              break;
            }
          }
        }
        if (!ok) continue;
        // The cost is the distance to the worm, plus 400 for each prefer-free box covered. So a
        // free spot up to 400 pixels further away beats one over the countdown area.
        int cost = DistanceToBox(c, l.wormX, l.wormY);
        for (const TextBox& o : area.preferFree) {
          if (c.Overlaps(o)) cost += 400;
        }
        if (cost < bestCost) {
          bestCost = cost;
          best = c;
        }
      }
      if (bestCost <= gap) break;  // nothing further out can be nearer
    }
    l.box = best;
    // best keeps zero height when no spot passed, and an empty box marks the label as unplaced.
    // Only placed labels block the later ones.
    if (best.Empty()) {
      all = false;
      continue;
    }
    placed.push_back(best);
  }
  return all;
}

// A player's colour as its words are written: a little lighter, so that deep blue and
// purple still read on the dark plates.
uint32_t InkOf(uint32_t colour) {
  // Each channel moves 30% of the way to 255; for example, 0 becomes 76 and 128 becomes 166.
  // Channel order does not matter.
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t v = (colour >> shift) & 0xFF;
    out |= (v + (255 - v) * 3 / 10) << shift;
  }
  return out;
}

uint32_t SpanColour(const Presentation& look, const TextSpan& s) {
  // Spans without a player slot, such as slot -1, are white.
  return s.slot >= 0 && s.slot < kPlayerSlots ? InkOf(ShownColour(look, s.slot)) : kWhite;
}

int SpanWidth(const SpanLine& line, int scale) { return TextWidth(SpanText(line), scale); }

bool IsCountdownPhase(GamePhase phase) {
  return phase == GamePhase::RoundIntro || static_cast<uint8_t>(phase) == 3 ||
         (phase >= GamePhase::ShowThree && phase <= GamePhase::ShowingGo);
}

int TeamOfSlot(const Match& m, int slot) {
  return TeamNumber(m.settings.players[static_cast<size_t>(slot)]);
}

// For example, 1 gives "1 round" and 0 gives "0 rounds".
std::string Rounds(int n) { return std::to_string(n) + (n == 1 ? " round" : " rounds"); }

// Draws a ring of the given thickness round (cx, cy) in the current pen.
void Ring(Canvas& c, float cx, float cy, float radius, float thickness) {
  const float lo = radius - thickness / 2, hi = radius + thickness / 2;
  // Checks a square reaching one pixel past the outer radius. Pixel centres lie at +0.5, and a
  // pixel is lit when its centre falls between the inner and outer radius. For example, radius 10
  // and thickness 2.2 light pixels from 8.9 to 11.1.
  const int r = static_cast<int>(std::ceil(hi)) + 1;
  const int x0 = static_cast<int>(std::floor(cx)), y0 = static_cast<int>(std::floor(cy));
  for (int y = y0 - r; y <= y0 + r; ++y) {
    for (int x = x0 - r; x <= x0 + r; ++x) {
      const float dx = static_cast<float>(x) + 0.5f - cx, dy = static_cast<float>(y) + 0.5f - cy;
      const float d = std::sqrt(dx * dx + dy * dy);
      if (d >= lo && d <= hi) c.Pixel(x, y);
    }
  }
}

// A shot, beam, virus or bonus object shows whose it is: a thin ring in its owner's colour.
void OwnerRing(Canvas& c, const Look& l, uint32_t colour) {
  if (!l.visible) return;
  const float size = std::max(l.width, l.height);
  // For example, a 6-pixel bullet gets radius 5, and a 32-pixel missile, which would get 18, is
  // held to 12.
  const float radius = std::clamp(size / 2 + 2, 4.0f, 12.0f);
  c.SetPenColour(colour);
  Ring(c, l.x, l.y, radius, 1.2f);
}

void DrawOwners(const Teller& v, Canvas& c) {
  // Pen alpha and width are reset because earlier drawing may have left them changed.
  c.SetPenAlpha(1.0f);
  c.SetPenWidth(1);
  for (int s = 0; s < kPlayerSlots; ++s) {
    const TCerv& w = v.m.Worm(s);
    const uint32_t colour = ShownColour(v.look, s);
    OwnerRing(c, w.fireballLook, colour);
    OwnerRing(c, w.missileLook, colour);
    for (const Look& l : w.bulletLook) OwnerRing(c, l, colour);
    for (const Look& l : w.laserBeam) OwnerRing(c, l, colour);
    for (const Look& l : w.virusLook) OwnerRing(c, l, colour);
  }
  const BonusObjectLists& objects = v.m.bonus.objects;
  for (const auto* list : {&objects.BonusShots, &objects.Diggers, &objects.Bombs}) {
    for (const BonusObject& o : *list) {
      // Bonus objects whose owner is not a player slot get no ring.
      if (o.owner >= 0 && o.owner < kPlayerSlots) {
        OwnerRing(c, o.look, ShownColour(v.look, o.owner));
      }
    }
  }
}

constexpr double kMarkerSeconds = 2.5;

void DrawMarkers(const Teller& v, Canvas& c) {
  for (int s = 0; s < kPlayerSlots; ++s) {
    TellState::Marker& m = v.tell.markers[static_cast<size_t>(s)];
    if (m.since < 0) continue;
    const double age = v.m.Now - m.since;
    // A marker ends after 2.5 seconds, or at once if the match clock reads earlier than its start.
    if (age > kMarkerSeconds || age < 0) {
      m.since = -1;
      continue;
    }
    const Look& rip = v.m.Worm(s).ripLook;
    // The marker follows the worm's rip picture while that is shown, and otherwise stays where it
    // last was.
    if (rip.visible) {
      m.x = rip.x;
      m.y = rip.y;
    }
    const uint32_t colour = ShownColour(v.look, s);
    // Full strength until the last half second, then fading; for example, at age 2.25 alpha is
    // 0.5.
    const auto alpha = static_cast<float>(std::min(1.0, (kMarkerSeconds - age) / 0.5));
    c.SetPenWidth(1);
    c.SetPenAlpha(alpha * 0.8f);
    c.SetPenColour(0x000000);
    // A wide dark ring under a thinner coloured one, then a cross, so the marker reads on any
    // background. Pen width and alpha are restored afterwards.
    Ring(c, m.x, m.y, 10, 5);
    c.SetPenAlpha(alpha);
    c.SetPenColour(colour);
    Ring(c, m.x, m.y, 10, 2.2f);
    c.SetPenWidth(2);
    const int x = static_cast<int>(std::lround(m.x)), y = static_cast<int>(std::lround(m.y));
    c.Line(x - 5, y - 5, x + 5, y + 5);
    c.Line(x - 5, y + 5, x + 5, y - 5);
    c.SetPenWidth(1);
    c.SetPenAlpha(1.0f);
  }
}

void DrawLabels(const Teller& v, Canvas& c) {
  TellState& t = v.tell;
  // Labels are laid out again only for a new round (a changed round start time) or after they were
  // cleared.
  if (t.labelsFor != v.m.score.RoundStartTime || t.labels.empty()) {
    LabelArea area = MatchLabelArea();
    // While the round result is still held on screen, labels must not cover its line.
    if (t.resultAt >= 0 && v.m.Now - t.resultAt < kResultHoldSeconds && !t.result.empty()) {
      area.keepOut.push_back(Inflated(ResultLineBox(t.result), 2));
    }
    t.labels = RoundLabels(v, t.names, area);
    t.labelsFor = v.m.score.RoundStartTime;
  }
  for (const WormLabel& l : t.labels) {
    if (l.box.Empty()) continue;
    const uint32_t colour = ShownColour(v.look, l.slot);
    // A leader line joins a label that had to stand off to its worm.
    if (DistanceToBox(l.box, l.wormX, l.wormY) > 8) {
      // The leader line runs from the label's point nearest the worm to the worm's tail.
      const int cx = std::clamp(static_cast<int>(std::lround(l.wormX)), l.box.x, l.box.Right() - 1);
      const int cy =
          std::clamp(static_cast<int>(std::lround(l.wormY)), l.box.y, l.box.Bottom() - 1);
      c.SetPenAlpha(1.0f);
      c.SetPenWidth(1);
      c.SetPenColour(QuietColour(colour));
      c.Line(cx, cy, static_cast<int>(std::lround(l.wormX)),
             static_cast<int>(std::lround(l.wormY)));
    }
    // A person's label stands out: solid plate, bright border; a computer's is quieter.
    if (l.person) {
      DrawPlate(c, l.box, 0.8f, colour, 2);
    } else {
      DrawPlate(c, l.box, 0.6f, QuietColour(colour), 1);
    }
    int y = l.box.y + kLabelPadding;
    for (size_t i = 0; i < l.lines.size(); ++i) {
      // The first line is in the player's lighter colour. A person's last line, the keys, is
      // white; other lines are grey.
      const uint32_t ink =
          i == 0 ? InkOf(colour) : (l.person && i + 1 == l.lines.size() ? kWhite : kQuiet);
      DrawText(c, l.box.x + kLabelPadding, y, l.lines[i], ink, kLabelScale);
      y += kLabelLineHeight;
    }
  }
}

void DrawNotices(const Teller& v, Canvas& c) {
  TellState& t = v.tell;
  // Notices are added in time order, so only the oldest, at the front, can have expired.
  while (!t.notices.empty() && v.m.Now - t.notices.front().shownAt > kNoticeSeconds) {
    t.notices.erase(t.notices.begin());
  }
  if (t.notices.empty()) {
    // Clearing the box lets the next notice pick its corner afresh.
    t.noticeBox = {};
    return;
  }
  constexpr int kLine = 10;
  int width = 0;
  for (const auto& n : t.notices) width = std::max(width, SpanWidth(n.line, 1));
  const int h = static_cast<int>(t.notices.size()) * kLine + 4;
  const int w = width + 8;
  if (t.noticeBox.Empty()) {
    // The corner of the arena with the fewest trails and heads under it.
    const int maxH = kNoticeLines * kLine + 4;
    // Corners sit 3 pixels in from the arena's edges, sized for the most lines allowed and at
    // least 300 wide. The chosen box then stays put until the notices run out, so it does not
    // jump.
    const int maxW = std::max(w, 300);
    const TextBox corners[] = {
        {kArenaViewX + 3, kArenaViewY + 3, maxW, maxH},
        {kArenaViewX + kArenaWidth - 3 - maxW, kArenaViewY + 3, maxW, maxH},
        {kArenaViewX + 3, kArenaViewY + kArenaHeight - 3 - maxH, maxW, maxH},
        {kArenaViewX + kArenaWidth - 3 - maxW, kArenaViewY + kArenaHeight - 3 - maxH, maxW, maxH},
    };
    long bestCount = -1;
    for (const TextBox& b : corners) {
      long count = 0;
      // Samples every second pixel in each direction, counting those whose arena map value is not
      // 255.
      for (int y = b.y; y < b.Bottom(); y += 2) {
        for (int x = b.x; x < b.Right(); x += 2) {
          const int ax = x - kArenaViewX, ay = y - kArenaViewY;
          if (ax >= 0 && ay >= 0 && ax < kArenaWidth && ay < kArenaHeight &&
              v.m.ArenaMap.At(ax, ay) != 255) {
            ++count;
          }
        }
      }
      for (int s = 0; s < kPlayerSlots; ++s) {
        const TCerv& wm = v.m.Worm(s);
        if (wm.alive && Inflated(b, 30).ContainsPoint(static_cast<int>(wm.headX) + kArenaViewX,
                                                      static_cast<int>(wm.headY) + kArenaViewY)) {
          // A live head within 30 pixels outweighs almost any amount of trail.
          count += 5000;
        }
      }
      // Only a strictly smaller count replaces the best, so ties keep the earlier corner, starting
      // with the top left.
      if (bestCount < 0 || count < bestCount) {
        bestCount = count;
        t.noticeBox = b;
      }
    }
  }
  // Notices on the right side are flush right; the box is as wide as the longest line.
  TextBox box = t.noticeBox;
  const bool right = box.x > kViewWidth / 2;
  const bool bottom = box.y > kViewHeight / 2;
  // The box shrinks toward its corner; for example, a 300-wide right corner with 120-wide text
  // moves x right by 180.
  if (right) box.x = box.Right() - w;
  if (bottom) box.y = box.Bottom() - h;
  box.w = w;
  box.h = h;
  DrawPlate(c, box, 0.65f);
  int y = box.y + 3;
  for (const auto& n : t.notices) {
    DrawSpans(c, v.look, box.x + 4, y, n.line, 1);
    y += kLine;
  }
}

void DrawResult(const Teller& v, Canvas& c) {
  const TellState& t = v.tell;
  if (t.result.empty() || t.resultAt < 0) return;
  const bool waiting = v.m.phase == GamePhase::WaitReady;
  // The result is shown throughout WaitReady. Otherwise it stays up for the hold time in match
  // draw phases other than GameOver, and not if the clock reads earlier than its start.
  const bool held = v.m.Now - t.resultAt < kResultHoldSeconds && v.m.Now >= t.resultAt &&
                    v.m.phase != GamePhase::GameOver && IsMatchDrawPhase(v.m.phase);
  if (!waiting && !held) return;
  const TextBox box = ResultLineBox(t.result);
  DrawPlate(c, box, 0.75f);
  DrawSpans(c, v.look, box.x + 4, box.y + 4, t.result, kResultScale);
}

int HeadlineScale(const MatchResult& r) {
  // The headline is doubled if it then fits with 20 pixels to spare on each side, and is otherwise
  // drawn at normal size.
  return SpanWidth(r.headline, 2) <= kViewWidth - 40 ? 2 : 1;
}

void DrawFinal(const Teller& v, Canvas& c) {
  const MatchResult r = RankMatch(v.m, v.tell.names);
  const TextBox head = FinalHeadlineBox(r);
  const std::vector<TextBox> ranks = FinalRankBoxes(r);
  TextBox plate = head;
  // The plate is the union of the headline and rank boxes, with a 6-pixel margin.
  for (const TextBox& b : ranks) {
    const int x = std::min(plate.x, b.x), y = std::min(plate.y, b.y);
    plate = {x, y, std::max(plate.Right(), b.Right()) - x,
             std::max(plate.Bottom(), b.Bottom()) - y};
  }
  DrawPlate(c, Inflated(plate, 6), 0.75f);
  DrawSpans(c, v.look, head.x, head.y, r.headline, HeadlineScale(r));
  for (size_t i = 0; i < r.ranks.size() && i < ranks.size(); ++i) {
    const RankLine& line = r.ranks[i];
    // DrawSpans returns the x after the text, where the team members' 10-pixel colour squares
    // follow, 14 pixels apart.
    int x = DrawSpans(c, v.look, ranks[i].x, ranks[i].y, line.text, kRankScale);
    for (int slot : line.members) {
      c.SetPenAlpha(1.0f);
      c.SetPenColour(ShownColour(v.look, slot));
      c.FillRect(static_cast<float>(x), static_cast<float>(ranks[i].y + 2),
                 static_cast<float>(x + 10), static_cast<float>(ranks[i].y + 12));
      x += 14;
    }
  }
}

}  // namespace

const char* KindTitle(WormKind kind) { return KindTextOf(kind).title; }

const char* KindAbility(WormKind kind) { return KindTextOf(kind).ability; }

std::vector<WormLabel> MakeWormLabels(const Teller& v, const SlotNames& names, bool full) {
  std::vector<WormLabel> labels;
  for (int s = 0; s < kPlayerSlots; ++s) {
    const PlayerSetup& p = v.m.settings.players[static_cast<size_t>(s)];
    const TCerv& w = v.m.Worm(s);
    // Only worms that take part and are alive get a label.
    if (!TakesPart(p) || !w.alive) continue;
    WormLabel l;
    l.slot = s;
    l.person = IsHumanSlot(p);
    const KindText kind = KindTextOf(w.kind);
    std::string head = SlotName(names, s) + " " + kind.title;
    if (v.m.score.TeamMode != 0) head += " team " + std::to_string(TeamOfSlot(v.m, s));
    if (!l.person) head += " cpu";
    l.lines.push_back(head);
    // The ability line is left out when full is false, which RoundLabels uses when full labels do
    // not fit.
    if (full) l.lines.push_back(std::string(kind.held ? "hold: " : "fire: ") + kind.ability);
    if (l.person) {
      l.lines.push_back("turn " + ShortKeyName(KeyName(v.keyNames, w.leftKey)) + " / " +
                        ShortKeyName(KeyName(v.keyNames, w.rightKey)) + "  fire " +
                        ShortKeyName(KeyName(v.keyNames, w.fireKey)));
    }
    int width = 0;
    for (const std::string& line : l.lines) width = std::max(width, TextWidth(line, kLabelScale));
    // Only the size is set here; the position is set by LayOutLabels.
    l.box = {0, 0, width + 2 * kLabelPadding,
             static_cast<int>(l.lines.size()) * kLabelLineHeight + 2 * kLabelPadding - 2};
    // Labels are anchored at the worm's tail in screen coordinates.
    l.wormX = static_cast<float>(w.tailX + kArenaViewX);
    l.wormY = static_cast<float>(w.tailY + kArenaViewY);
    l.heading = static_cast<float>(w.heading);
    labels.push_back(std::move(l));
  }
  return labels;
}

LabelArea MatchLabelArea() {
  LabelArea a;
  // Inside the arena's frame: the HUD above it and the energy bars beside and below it
  // stay uncovered.
  a.bounds = {kArenaViewX + 1, kArenaViewY + 1, kArenaWidth - 1, kArenaHeight - 1};
  // "get_ready", then "3", "2", "1", "go!" in the middle.
  a.preferFree.push_back({205, 215, 230, 85});
  return a;
}

bool LayOutLabels(std::vector<WormLabel>& labels, const LabelArea& area, bool besideWorms) {
  if (labels.empty()) return true;
  if (!besideWorms) {
    // Rows by slot from the arena's top; nothing gives away where anyone starts.
    int widest = 0, tallest = 0;
    for (const WormLabel& l : labels) {
      widest = std::max(widest, l.box.w);
      tallest = std::max(tallest, l.box.h);
    }
    // For example, bounds 600 wide and a widest label of 150 give 600 / 156, so 3 columns. Labels
    // whose cell falls outside the bounds get an empty box.
    const int columns = std::max(1, std::min(3, area.bounds.w / (widest + 6)));
    bool all = true;
    for (size_t i = 0; i < labels.size(); ++i) {
      const int col = static_cast<int>(i) % columns, row = static_cast<int>(i) / columns;
      TextBox b{area.bounds.x + 4 + col * (widest + 6), area.bounds.y + 4 + row * (tallest + 4),
                labels[i].box.w, labels[i].box.h};
      if (!area.bounds.Contains(b)) {
        b = {0, 0, b.w, 0};
        all = false;
      }
      labels[i].box = b;
    }
    return all;
  }
  std::vector<std::vector<std::pair<int, int>>> crawls;
  crawls.reserve(labels.size());
  for (const WormLabel& l : labels) crawls.push_back(CrawlPoints(l));
  // Each attempt starts again from these unplaced copies.
  const std::vector<WormLabel> sized = labels;
  // Greedy, in a few orders: slot order first, then the most crowded worms first.
  std::vector<size_t> order(labels.size());
  std::iota(order.begin(), order.end(), 0);
  std::vector<std::vector<size_t>> orders{order};
  std::vector<size_t> crowded = order;
  auto crowding = [&](size_t i) {
    int near = 0;
    for (const WormLabel& o : sized) {
      const float dx = o.wormX - sized[i].wormX, dy = o.wormY - sized[i].wormY;
      // A worm within 160 pixels counts as near, and each worm counts itself.
      if (dx * dx + dy * dy < 160.0f * 160.0f) ++near;
    }
    return near;
  };
  std::stable_sort(crowded.begin(), crowded.end(),
                   [&](size_t a, size_t b) { return crowding(a) > crowding(b); });
  orders.push_back(crowded);
  std::vector<size_t> byY = order;
  std::stable_sort(byY.begin(), byY.end(),
                   [&](size_t a, size_t b) { return sized[a].wormY < sized[b].wormY; });
  orders.push_back(byY);
  orders.emplace_back(order.rbegin(), order.rend());
  for (const auto& o : orders) {
    labels = sized;
    // The first order that places every label wins. If none does, the slot-order result is kept
    // and false is returned.
    if (PlaceInOrder(labels, o, area, crawls)) return true;
  }
  labels = sized;
  PlaceInOrder(labels, order, area, crawls);
  return false;
}

std::vector<WormLabel> RoundLabels(const Teller& v, const SlotNames& names, const LabelArea& area) {
  const bool beside = v.m.settings.game.positions != 0;
  std::vector<WormLabel> labels = MakeWormLabels(v, names, true);
  // Labels with the ability line go first; if any of them finds no place, every label is redone
  // without it.
  if (LayOutLabels(labels, area, beside)) return labels;
  labels = MakeWormLabels(v, names, false);
  LayOutLabels(labels, area, beside);
  return labels;
}

SpanLine NoticeSpans(const MatchEvent& death, const SlotNames& names) {
  // Takes the first characters of the notice, as many as the dead worm's name has, to be that
  // name.
  const std::string line = DeathNotice(death, names);
  const std::string dead = SlotName(names, death.value);
  SpanLine spans{{dead, death.value}};
  std::string rest = line.substr(dead.size());
  const int by = death.blame.by;
  if (by >= 0 && by < kPlayerSlots && by != death.value) {
    const std::string killer = " " + SlotName(names, by) + "'s ";
    const size_t at = rest.find(killer);
    if (at != std::string::npos) {
      spans.push_back({rest.substr(0, at + 1), -1});
      spans.push_back({SlotName(names, by), by});
      // The "'s " stays in the plain text that follows. For example, " ran into bob's trail"
      // splits into " ran into ", then "bob", then "'s trail". A worm that killed itself is not
      // split.
      rest = rest.substr(at + killer.size() - 3);
    }
  }
  if (!rest.empty()) spans.push_back({rest, -1});
  return spans;
}

// Keeps each slot's first death per round. A RoundPrepared event in the list clears the record, so
// a slot can be told again for a later round.
std::vector<MatchEvent> FirstDeaths(const std::vector<MatchEvent>& raised) {
  std::vector<MatchEvent> first;
  std::array<bool, kPlayerSlots> told{};
  for (const MatchEvent& e : raised) {
    if (e.kind == MatchEvent::Kind::RoundPrepared) told.fill(false);
    if (e.kind != MatchEvent::Kind::Death || e.value < 0 || e.value >= kPlayerSlots) continue;
    if (told[static_cast<size_t>(e.value)]) continue;
    told[static_cast<size_t>(e.value)] = true;
    first.push_back(e);
  }
  return first;
}

SpanLine RoundResultLine(int round, int winner, bool teams, const SlotNames& names) {
  SpanLine line{{"round " + std::to_string(round) + ": ", -1}};
  if (winner < 0) {
    line.push_back({"a draw", -1});
  } else if (teams) {
    // The team number is shown as given.
    line.push_back({"team " + std::to_string(winner) + " wins", -1});
  } else {
    line.push_back({SlotName(names, winner), winner});
    line.push_back({" wins", -1});
  }
  return line;
}

MatchResult RankMatch(const Match& m, const SlotNames& names) {
  MatchResult r;
  struct Entry {
    int who, wins;
  };
  std::vector<Entry> entries;
  const bool teams = m.score.TeamMode != 0;
  for (int who : Standings(m, teams)) {
    const auto at = static_cast<size_t>(who);
    entries.push_back({who, teams ? m.score.TeamWins[at] : m.score.RoundWins[at]});
  }
  auto nameSpan = [&](int who) -> TextSpan {
    if (teams) return {"team " + std::to_string(who + 1), -1};
    return {SlotName(names, who), who};
  };
  for (size_t i = 0; i < entries.size(); ++i) {
    RankLine line;
    line.who = entries[i].who;
    line.wins = entries[i].wins;
    // Equal wins share a place and the next place skips ahead; for example, wins 5, 5, 3 give
    // places 1, 1, 3.
    line.place =
        i > 0 && entries[i - 1].wins == line.wins ? r.ranks.back().place : static_cast<int>(i) + 1;
    line.text = {{std::to_string(line.place) + ". ", -1},
                 nameSpan(line.who),
                 {"  " + Rounds(line.wins), -1}};
    if (teams) {
      line.text.back().text += " ";
      for (int s = 0; s < kPlayerSlots; ++s) {
        // A team's members are the taking-part slots whose team number is its index plus one.
        if (TakesPart(m.settings.players[static_cast<size_t>(s)]) &&
            TeamOfSlot(m, s) == line.who + 1) {
          line.members.push_back(s);
        }
      }
    }
    r.ranks.push_back(std::move(line));
  }
  if (entries.empty()) return r;
  size_t tied = 1;
  while (tied < entries.size() && entries[tied].wins == entries[0].wins) ++tied;
  // With one leader, that name wins. With two or three tied, all are named, for example "a tie:
  // ann, bob and cy". With more tied, only the count is given.
  if (tied == 1) {
    r.headline = {nameSpan(entries[0].who), {" wins the match", -1}};
  } else if (tied <= 3) {
    r.headline = {{"a tie: ", -1}};
    for (size_t i = 0; i < tied; ++i) {
      if (i > 0) r.headline.push_back({i + 1 == tied ? " and " : ", ", -1});
      r.headline.push_back(nameSpan(entries[i].who));
    }
  } else {
    r.headline = {{"a tie between " + std::to_string(tied) + (teams ? " teams" : " players"), -1}};
  }
  return r;
}

TextBox FinalHeadlineBox(const MatchResult& r) {
  const int scale = HeadlineScale(r);
  const int w = SpanWidth(r.headline, scale);
  // Centred on the view at y 134.
  return {kViewWidth / 2 - w / 2, 134, w, TextHeight(scale)};
}

std::vector<TextBox> FinalRankBoxes(const MatchResult& r) {
  int widest = 0;
  for (const RankLine& l : r.ranks) {
    widest =
        std::max(widest, SpanWidth(l.text, kRankScale) + static_cast<int>(l.members.size()) * 14);
  }
  std::vector<TextBox> boxes;
  // All rank lines share the left edge that centres the widest, starting at y 158. Each line's
  // width includes 14 pixels per member square.
  const int x = kViewWidth / 2 - widest / 2;
  for (size_t i = 0; i < r.ranks.size(); ++i) {
    const RankLine& l = r.ranks[i];
    boxes.push_back({x, 158 + static_cast<int>(i) * kRankLineHeight,
                     SpanWidth(l.text, kRankScale) + static_cast<int>(l.members.size()) * 14,
                     TextHeight(kRankScale)});
  }
  return boxes;
}

TextBox ResultLineBox(const SpanLine& line) {
  const int w = SpanWidth(line, kResultScale) + 8;
  // Centred on the view at y 154, with 4 pixels of padding round the text.
  return {kViewWidth / 2 - w / 2, 154, w, TextHeight(kResultScale) + 8};
}

std::string SpanText(const SpanLine& line) {
  std::string s;
  for (const TextSpan& span : line) s += span.text;
  return s;
}

int DrawSpans(Canvas& c, const Presentation& look, int x, int y, const SpanLine& line, int scale) {
  for (const TextSpan& span : line) x = DrawText(c, x, y, span.text, SpanColour(look, span), scale);
  return x;
}

// With result false, as on RoundPrepared, the last round's result survives into the next round's
// preparation.
void ForgetTellings(TellState& t, bool result) {
  t.notices.clear();
  t.noticeBox = {};
  for (auto& m : t.markers) m.since = -1;
  t.labels.clear();
  if (result) {
    t.result.clear();
    t.resultAt = -1;
  }
}

void TellMatchEvents(const Teller& v) {
  if (!v.look.Extras()) return;
  TellState& t = v.tell;
  for (const MatchEvent& e : v.m.events.raised) {
    switch (e.kind) {
      case MatchEvent::Kind::RoundPrepared: ForgetTellings(t, false); break;
      case MatchEvent::Kind::RoundScored:
        // The round number comes from the last scored entry, or 1 when none is recorded.
        t.result = RoundResultLine(v.m.score.Scored.empty() ? 1 : v.m.score.Scored.back().round,
                                   e.value, v.m.score.TeamMode != 0, t.names);
        t.resultAt = v.m.Now;
        break;
      case MatchEvent::Kind::MatchOver:
        t.result.clear();
        t.resultAt = -1;
        break;
      default: break;
    }
  }
  for (const MatchEvent& e : FirstDeaths(v.m.events.raised)) {
    t.notices.push_back({NoticeSpans(e, t.names), v.m.Now});
    while (t.notices.size() > static_cast<size_t>(kNoticeLines)) t.notices.erase(t.notices.begin());
    TellState::Marker& m = t.markers[static_cast<size_t>(e.value)];
    const TCerv& w = v.m.Worm(e.value);
    m.since = v.m.Now;
    // The marker starts at the rip picture if it is shown, and otherwise at the worm's head in
    // screen coordinates.
    m.x = w.ripLook.visible ? w.ripLook.x : static_cast<float>(w.headX + kArenaViewX);
    m.y = w.ripLook.visible ? w.ripLook.y : static_cast<float>(w.headY + kArenaViewY);
  }
}

void DrawTellings(const Teller& v, Canvas& c) {
  if (!v.look.Extras() || !IsMatchDrawPhase(v.m.phase)) return;
  // Later drawings lie over earlier ones: rings, markers, labels, notices, then the result or the
  // final ranking.
  DrawOwners(v, c);
  DrawMarkers(v, c);
  if (IsCountdownPhase(v.m.phase)) DrawLabels(v, c);
  DrawNotices(v, c);
  if (v.m.phase == GamePhase::GameOver) {
    DrawFinal(v, c);
  } else {
    DrawResult(v, c);
  }
}

}  // namespace tdx
