// The worm kinds: one row per kind, the only place that lists them. The rules, the menus,
// the labels, the replay list, the set-up help and the computer players all read their
// kind's row here, so a new kind is its rules, its row and its pictures.
#pragma once

#include <array>
#include <cstdint>
#include <iterator>

#include "match/computer/computer.h"
#include "match/setup.h"
#include "match/weapons/abilities.h"

namespace tdx {

// How the fire control acts: not at all, once on the press frame, or every frame it is held.
enum class FireControl : uint8_t { None, Press, Held };

// When a cpuiq10 worm switches its own ability on, without the planner asking.
enum class CpuSelfTrigger : uint8_t { Never, OnTrailHit, AtEdge };

// How a kind plays: how its fire control acts, what a press, a hold and a release do,
// what runs in its step, its passive rules, its round reset and its computer-player rule.
struct WormKindRules {
  FireControl control = FireControl::Press;
  // On a fresh press, after fireHeld is set (null: nothing more).
  void (*press)(Match& m, int slot, TCerv& w) = nullptr;
  // Every further frame the control is held (held kinds), after fireHeld is set.
  void (*hold)(Match& m, int slot, TCerv& w) = nullptr;
  // The frame the control is let go.
  void (*release)(Match& m, TCerv& w) = nullptr;
  // Step 4 of the worm step, while fireHeld.
  void (*action)(Match& m, TCerv& w, double dt) = nullptr;
  // Step 5 of the worm step, every step.
  void (*continuous)(Match& m, TCerv& w, double dt) = nullptr;
  // What the kind clears at every round start, after the common round reset.
  void (*roundReset)(Match& m, TCerv& w) = nullptr;
  // Passive rules while the ability is on (fireHeld with energy above 1).
  bool passesTrails = false;
  bool wrapsAtEdges = false;
  bool standsStill = false;
  CpuSelfTrigger cpuSelfTrigger = CpuSelfTrigger::Never;
  // What a computer player of this kind does with its fire control each frame (null:
  // never presses).
  void (*cpuRule)(Match& m, int slot) = nullptr;
};

// What the set-up screen shows beside a kind: the picture of the line, and the text the
// data tools write on it.
struct SetupHelpLine {
  const char* picture = "";
  const char* text = "";
};

// How a kind is named wherever it is shown.
struct KindNames {
  const char* word = "";       // its word picture in the menus ("laser_shooter")
  const char* title = "";      // as a worm's label says it ("laser shooter")
  const char* shortWord = "";  // in the replay list's narrow column ("laser")
  const char* ability = "";    // what the label says its fire key does
  SetupHelpLine help;          // its line on the set-up screen
};

struct KindRow {
  WormKind kind = WormKind::None;
  KindNames names{};
  // The sound a press makes when there is energy for it (null: the ability makes its own).
  const char* pressSound = nullptr;
  WormKindRules rules;
};

// Kinds 1 .. kKindCount, in the order of their stored byte.
inline constexpr KindRow kKinds[] = {
    {.kind = WormKind::Traveller,
     .names = {.word = "traveller",
               .title = "traveller",
               .shortWord = "travel",
               .ability = "passes through trails",
               .help = {"help_traveller", "hold fire: pass through trails"}},
     .pressSound = "traveller.mp3",
     .rules = {.control = FireControl::Held,
               .press = PressSound,
               .action = TravellerAction,
               .passesTrails = true,
               .cpuSelfTrigger = CpuSelfTrigger::OnTrailHit}},
    {.kind = WormKind::Speeder,
     .names = {.word = "speeder",
               .title = "speeder",
               .shortWord = "speed",
               .ability = "runs twice as fast",
               .help = {"help_speeder", "hold fire: double speed"}},
     .pressSound = "speeder.mp3",
     .rules = {.control = FireControl::Held,
               .press = PressSound,
               .action = SpeederAction,
               .cpuRule = CpuSpeederRule}},
    {.kind = WormKind::Stopper,
     .names = {.word = "stopper",
               .title = "stopper",
               .shortWord = "stop",
               .ability = "freezes the others",
               .help = {"help_stopper", "hold fire: freeze the other worms"}},
     .pressSound = "pause.mp3",
     .rules = {.control = FireControl::Held,
               .press = StopperPress,
               .hold = StopperHold,
               .action = StopperAction,
               .cpuRule = CpuStopperRule}},
    {.kind = WormKind::Warper,
     .names = {.word = "warper",
               .title = "warper",
               .shortWord = "warp",
               .ability = "wraps round the edges",
               .help = {"help_warper", "hold fire: wrap round the edges"}},
     .rules = {.control = FireControl::Held,
               .action = WarperAction,
               .wrapsAtEdges = true,
               .cpuSelfTrigger = CpuSelfTrigger::AtEdge}},
    {.kind = WormKind::Reverser,
     .names = {.word = "reverser",
               .title = "reverser",
               .shortWord = "revers",
               .ability = "swaps head and tail",
               .help = {"help_reverser", "fire: swap head and tail"}},
     .rules = {.action = ReverserAction, .cpuRule = CpuReverserRule}},
    {.kind = WormKind::Killer,
     .names = {.word = "killer",
               .title = "killer",
               .shortWord = "killer",
               .ability = "throws a fireball",
               .help = {"help_killer", "fire: launch a fireball"}},
     .rules = {.action = KillerAction, .cpuRule = CpuShotRule}},
    {.kind = WormKind::LaserShooter,
     .names = {.word = "laser_shooter",
               .title = "laser shooter",
               .shortWord = "laser",
               .ability = "fires four lasers",
               .help = {"help_laser_shooter", "fire: four laser beams"}},
     .rules = {.action = LaserShooterAction, .cpuRule = CpuLaserShooterRule}},
    {.kind = WormKind::Multiplier,
     .names = {.word = "multiplier",
               .title = "multiplier",
               .shortWord = "multi",
               .ability = "splits into heads",
               .help = {"help_multiplier", "fire: four or five extra heads"}},
     .rules = {.action = MultiplierAction, .cpuRule = CpuOneShotRule}},
    {.kind = WormKind::VirusInfester,
     .names = {.word = "virus_infester",
               .title = "virus infester",
               .shortWord = "virus",
               .ability = "lets out viruses",
               .help = {"help_virus_infester", "fire: a ring of sixteen viruses"}},
     .rules = {.action = VirusInfesterAction, .cpuRule = CpuVirusInfesterRule}},
    {.kind = WormKind::Repeller,
     .names = {.word = "repeller",
               .title = "repeller",
               .shortWord = "repel",
               .ability = "pushes worms away",
               .help = {"help_repeller", "hold fire: push the others away"}},
     .pressSound = "repeller.mp3",
     .rules = {.control = FireControl::Held,
               .press = PressSound,
               .action = RepellerAction,
               .cpuRule = CpuRepellerRule}},
    {.kind = WormKind::RocketLauncher,
     .names = {.word = "rocket_launcher",
               .title = "rocket launcher",
               .shortWord = "rocket",
               .ability = "fires a homing rocket",
               .help = {"help_rocket_launcher", "fire: a homing rocket"}},
     .rules = {.action = RocketLauncherAction, .cpuRule = CpuOneShotRule}},
    {.kind = WormKind::AtomicBomber,
     .names = {.word = "atomic_bomber",
               .title = "atomic bomber",
               .shortWord = "atomic",
               .ability = "drops an atomic bomb",
               .help = {"help_atomic_bomber", "fire: drop an atomic bomb"}},
     .rules = {.action = AtomicBomberAction, .cpuRule = CpuAtomicBomberRule}},
    {.kind = WormKind::Reproducer,
     .names = {.word = "reproducer",
               .title = "reproducer",
               .shortWord = "reprod",
               .ability = "grows side heads",
               .help = {"help_reproducer", "fire: extra heads side by side"}},
     .rules = {.action = ReproducerAction, .cpuRule = CpuOneShotRule}},
    {.kind = WormKind::Erector,
     .names = {.word = "erector",
               .title = "erector",
               .shortWord = "erect",
               .ability = "straightens its trail",
               .help = {"help_erector", "fire: the trail becomes a straight line"}},
     .rules = {.action = ErectorAction, .cpuRule = CpuErectorRule}},
    {.kind = WormKind::Teleporter,
     .names = {.word = "teleporter",
               .title = "teleporter",
               .shortWord = "telep",
               .ability = "jumps somewhere else",
               .help = {"help_teleporter", "fire: jump to a random place"}},
     .rules = {.action = TeleporterAction, .cpuRule = CpuTeleporterRule}},
    {.kind = WormKind::Shooter,
     .names = {.word = "shooter",
               .title = "shooter",
               .shortWord = "shoot",
               .ability = "fires seven bullets",
               .help = {"help_shooter", "fire: a burst of seven bullets"}},
     .rules = {.action = ShooterAction, .continuous = ShooterContinuous, .cpuRule = CpuShotRule}},
    {.kind = WormKind::WInfernal,
     .names = {.word = "w_infernal",
               .title = "infernal",
               .shortWord = "infern",
               .ability = "circles itself in fire",
               .help = {"help_w_infernal", "hold fire: two fires circle the head"}},
     .pressSound = "infernal.mp3",
     .rules = {.control = FireControl::Held,
               .press = InfernalPress,
               .release = InfernalRelease,
               .action = InfernalAction,
               .continuous = InfernalContinuous,
               .roundReset = InfernalRoundReset,
               .cpuRule = CpuInfernalRule}},
    {.kind = WormKind::WThicker,
     .names = {.word = "w_thicker",
               .title = "thicker",
               .shortWord = "thick",
               .ability = "grows a thick blob",
               .help = {"help_w_thicker", "hold fire: grow a thick blob"}},
     .pressSound = "thick.mp3",
     .rules = {.control = FireControl::Held,
               .press = ThickerPress,
               .release = ThickerRelease,
               .action = ThickerAction,
               .continuous = ThickerContinuous,
               .cpuRule = CpuThickerRule}},
    {.kind = WormKind::Pauser,
     .names = {.word = "pauser",
               .title = "pauser",
               .shortWord = "pause",
               .ability = "stands still",
               .help = {"help_pauser", "hold fire: stand still"}},
     .rules = {.control = FireControl::Held,
               .action = PauserAction,
               .standsStill = true,
               .cpuRule = CpuPauserRule}},
    {.kind = WormKind::VirusController,
     .names = {.word = "virus_controller",
               .title = "virus controller",
               .shortWord = "vircon",
               .ability = "steers its viruses",
               .help = {"help_virus_controller", "fire: viruses you steer, again to switch"}},
     .rules = {.action = VirusControllerAction, .cpuRule = CpuVirusControllerRule}},
};

inline constexpr int kKindCount = static_cast<int>(std::size(kKinds));

// A slot set to "a kind drawn at random every round", as the menus and the replay list
// name it (it has no label or rules: the round plays the kind it drew).
inline constexpr KindNames kRandomKindNames = {
    .word = "w_random",
    .title = "random",
    .shortWord = "random",
    .ability = "",
    .help = {"help_w_random", "a new kind drawn every round"}};

// Each row sits at its kind's byte, so a row can be looked up by the byte.
consteval bool RowsInByteOrder() {
  for (int i = 0; i < kKindCount; ++i) {
    if (static_cast<int>(kKinds[i].kind) != i + 1) return false;
  }
  return true;
}
static_assert(RowsInByteOrder(), "kKinds must list the kinds 1, 2, 3... in order");
static_assert(kKindCount < static_cast<int>(WormKind::Random));

// Whether a byte names a kind of the table (not "none", not "random").
constexpr bool IsTableKind(int stored) { return stored >= 1 && stored <= kKindCount; }

// The row of a kind of the table.
constexpr const KindRow& KindRowOf(WormKind kind) { return kKinds[static_cast<int>(kind) - 1]; }

// The names of a stored kind byte: a kind of the table, else the random kind's.
constexpr const KindNames& KindNamesOf(int stored) {
  return IsTableKind(stored) ? kKinds[stored - 1].names : kRandomKindNames;
}

// The kind a stored byte plays as: a kind outside the table in a hand-edited file plays as
// the nearest kind of the table.
constexpr WormKind PlayedKind(uint8_t stored) {
  if (stored < 1) return kKinds[0].kind;
  if (stored > kKindCount) return kKinds[kKindCount - 1].kind;
  return static_cast<WormKind>(stored);
}

}  // namespace tdx
