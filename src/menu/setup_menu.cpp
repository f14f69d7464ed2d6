/*
 * Runs the set-up screen: BuildSetupMenu turns the settings block into a list of tagged words, and
 * three per-frame steps work on that list by phase. SetupMenuStep reads the hovered tag on a click
 * and either flips a two-state setting or opens a pop-up, which sets the list's mode to 2, records
 * the clicked tag as popupTag and switches the phase. SetupPickStep and KeyCaptureStep then write
 * the chosen value, with the row taken from popupTag or, from a heading, written to every player,
 * and Commit rebuilds the list, saves and returns to SetupMenu. Cancelling closes the pop-up and
 * writes nothing. On readable screens a help line replaces the title and frames mark shared keys.
 */
#include "menu/setup_menu.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <string>

#include "app/game.h"
#include "assets/quoted_input.h"
#include "audio/sound.h"
#include "display/hud.h"
#include "menu/setup_help.h"
#include "players/input.h"
#include "players/key_names.h"

namespace tdx {

namespace {

// Indexed by controller minus one through ControllerWord, so controller 1 reads "off" and 4 reads
// "cpuiq10"; any other controller gets an empty cell.
constexpr const char* kControllerWords[] = {"off", "human", "cpuiq0", "cpuiq10"};  // 1..4
// Speed indices 0..9; OpenSpeedPopup lays out ten options and WritePick accepts
// kOptSpeed..kOptSpeed+9, so all three must agree on the count.
constexpr const char* kSpeedNames[] = {"30b", "40b", "50b",  "60b",  "70b",
                                       "80b", "90b", "100b", "120b", "150b"};
// Score limit indices 0..5, in the order stored in scoreLimit and offered by the score pop-up.
constexpr const char* kScoreLimitWords[] = {"3b", "10b", "21b", "50b", "100b", "1000b"};
// Same order as kStartHelp and the startPosition values; each word plus "_pic" also names the
// preview picture SetupPickStep shows for that option.
constexpr const char* kStartPositionWords[] = {
    "into_the_middle", "away_from_the_middle", "circle", "proportional_random", "random", "race"};
// One option row per start rule, in the pop-up built by OpenStartPositionPopup.
constexpr int kStartOptionY[] = {357, 373, 389, 405, 421, 438};
// The key prompt's frame on the readable screens.
constexpr int kPromptWidth = 160;
// The width sets the frame's size and also its centre line: the prompt's extra lines are centred
// at PopupFrameX + 80.
constexpr int kPromptHeight = 76;

// A heading word laid out unchanged at every rebuild; of these, only "back", "active" and "job"
// can be clicked.
struct FixedWord {
  int tag;
  const char* name;
  int x, y;
  double scale;
  bool selectable;
};
// BuildSetupMenu adds these first, before any value of the settings block.
constexpr FixedWord kFixedWords[] = {
    {kTagSetupBack, "back", 574, 454, 1.1, true},
    {0, "player", 7, 78, 1.0, false},
    {1, "team", 84, 78, 1.1, false},
    {kTagActive, "active", 158, 78, 1.1, true},
    {1, "left", 256, 78, 1.1, false},
    {1, "right", 329, 78, 1.1, false},
    {1, "fire", 402, 78, 1.1, false},
    {kTagJob, "job", 476, 78, 1.1, true},
};

// A two-state match option: any nonzero byte is the first word.
struct TwoState {
  int tag;
  const char* label;  // none for "rightleft", which explains itself
  // Ignored when label is null.
  int labelX, labelY;
  int valueX, valueY;
  const char* onWord;
  const char* offWord;
  // The value's size; only "rightleft" is drawn at 1.1.
  double valueScale;
  // The GameSetup byte this option shows; AddTwoState reads it through this member pointer each
  // rebuild.
  uint8_t GameSetup::*field;
};
// Bonus and speed mode come first; the speeds follow the speed mode.
constexpr TwoState kFirstOptions[] = {
    {kTagBonus, "bonus", 26, 302, 100, 302, "on", "off", 1.0, &GameSetup::bonus},
    {kTagSpeedMode, "speed", 26, 326, 100, 327, "constant", "accelerating", 1.0,
     &GameSetup::speedMode},
};
// The rest, in the order the screen adds them after the score limit.
constexpr TwoState kLaterOptions[] = {
    {kTagBackgroundEffect, "background_effect", 26, 430, 230, 431, "on", "off", 1.0,
     &GameSetup::backgroundEffect},
    {kTagSounds, "sounds", 26, 454, 114, 455, "on", "off", 1.0, &GameSetup::sounds},
    {kTagMusic, "music", 314, 454, 387, 455, "on", "off", 1.0, &GameSetup::music},
    {kTagSpeech, "speech", 170, 454, 256, 455, "on", "off", 1.0, &GameSetup::speech},
    {kTagRightLeft, nullptr, 0, 0, 450, 439, "rightleft", "leftright", 1.1, &GameSetup::rightLeft},
    {kTagGameNumber, "game_number", 340, 374, 520, 375, "show", "hide", 1.0,
     &GameSetup::showGameNumber},
    {kTagGameTime, "game_time", 26, 390, 200, 391, "show", "hide", 1.0, &GameSetup::showGameTime},
    {kTagRealTime, "real_time", 340, 390, 520, 391, "show", "hide", 1.0, &GameSetup::showRealTime},
    {kTagScore, "score", 26, 406, 200, 407, "show", "hide", 1.0, &GameSetup::showScore},
    {kTagPositions, "positions", 340, 406, 520, 407, "show", "surprise", 1.0,
     &GameSetup::positions},
};

// The plain toggles: "on.mp3" when switching off, "off.mp3" when switching on (the sound
// names the word that was clicked).
uint8_t GameSetup::*PlainToggle(int tag) {
  // Speed mode, right-left and sounds are handled by Toggle before it asks here; a null result
  // means the tag is no toggle at all, and Toggle returns false.
  switch (tag) {
    case kTagBonus: return &GameSetup::bonus;
    case kTagGameNumber: return &GameSetup::showGameNumber;
    case kTagGameTime: return &GameSetup::showGameTime;
    case kTagRealTime: return &GameSetup::showRealTime;
    case kTagScore: return &GameSetup::showScore;
    case kTagPositions: return &GameSetup::positions;
    case kTagBackgroundEffect: return &GameSetup::backgroundEffect;
    case kTagSpeech: return &GameSetup::speech;
    case kTagMusic: return &GameSetup::music;
    default: return nullptr;
  }
}

// An index outside 0..count-1 gives an empty word, e.g. index -1 from controller 0.
std::string TableWord(const char* const* words, int count, int index) {
  return index >= 0 && index < count ? words[index] : "";
}

// Tag 1 and not selectable: a label gives no click target and no help.
void Label(Game& g, int x, int y, const char* name, double scale = 1.1) {
  g.menu.MainList().AddItem(g, x, y, 1, name, false, scale, kOrdinaryWord);
}

// A clickable value. A value with no word (outside its table, or a key without a name)
// keeps an empty cell there, so the player can still click it and choose a proper value.
void Value(Game& g, int x, int y, int tag, const std::string& word, double scale = 1.0) {
  // The node keeps its tag even when hidden, so hovering and clicking still reach it.
  TMenuVrchol* n = g.menu.MainList().AddItem(g, x, y, tag, word, true, scale, kOrdinaryWord);
  if (word.empty()) n->sprite->visible = false;
}

// E.g. bonus 0 draws the label "bonus" at (26,302) and "off" at (100,302).
void AddTwoState(Game& g, const TwoState& o) {
  if (o.label) Label(g, o.labelX, o.labelY, o.label);
  Value(g, o.valueX, o.valueY, o.tag, g.match.settings.game.*o.field ? o.onWord : o.offWord,
        o.valueScale);
}

// E.g. tag 305 with base 300 is row 5; heading tags 99 and 199 sit below their bases and match no
// row.
bool InRows(int tag, int base) { return tag >= base && tag < base + kPlayerSlots; }

// Clearing the pointer lets later calls, and the check in SetupPickStep, see that no preview
// exists.
void RemovePreview(Game& g) {
  if (!g.menu.PreviewSprite) return;
  g.scene.RemoveSprite(g.menu.PreviewSprite);
  g.menu.PreviewSprite = nullptr;
}

// ---- Help: what only the readable screens show ----

constexpr const char* kControlNames[] = {"left", "right", "fire"};
// Indexed by control 0..2, in the same order as kControlNames and KeyOf.
constexpr int kKeyTagBase[] = {kTagLeftKey, kTagRightKey, kTagFireKey};

// Any control other than 0 or 1 reads the fire key.
uint8_t KeyOf(const PlayerSetup& p, int control) {
  return control == 0 ? p.leftKey : control == 1 ? p.rightKey : p.fireKey;
}

// The key cell a tag names, if it names one.
bool KeyCellOf(int tag, KeyBinding* b) {
  // E.g. tag 407 gives row 7, control 1; the binding is written only when a column matches.
  for (int c = 0; c < 3; ++c) {
    if (InRows(tag, kKeyTagBase[c])) {
      *b = {tag - kKeyTagBase[c], c};
      return true;
    }
  }
  return false;
}

// Table kinds 1..kKindCount use entry kind-1; the random byte uses the last entry; any other byte
// gets no help.
std::vector<std::string> KindHelp(int kind) {
  if (kind == kKindRandomByte) return {kRandomKindHelp.picture};
  if (IsTableKind(kind)) return {kKindHelp[static_cast<size_t>(kind - 1)].picture};
  return {};
}

// Words side by side, centred on cx, as words of `kind`.
void AddCentredWords(Game& g, int cx, int y, int tag, const std::vector<std::string>& words,
                     double scale, int kind) {
  // The first pass lays the words left to right from x 0, adding each scaled width; the second
  // moves them all by cx minus half the total. E.g. widths 40 and 60 at scale 1 with cx 320 give a
  // total of 100, dx 270, and words at 270 and 310.
  TMenuZoznam& list = g.menu.MainList();
  // Only nodes from this index on belong to this line, so the second pass leaves earlier words
  // alone.
  const size_t first = list.Count();
  double at = 0;
  for (const std::string& w : words) {
    TMenuVrchol* n = list.AddItem(g, 0, y, tag, w, false, scale, kind);
    n->x = static_cast<int>(at);
    // AddItem placed the sprite for x 0, so it moves by the same offset as the node.
    n->sprite->x += static_cast<float>(n->x);
    at += n->pictureWidth * scale;
  }
  const int dx = cx - static_cast<int>(at / 2);
  for (size_t i = first; i < list.Count(); ++i) {
    TMenuVrchol& n = *list.Nodes()[i];
    n.x += dx;
    n.sprite->x += static_cast<float>(dx);
  }
}

// The help line sits where the title is, which steps aside while it shows; beside the
// kind pop-up it keeps to the left of it.
void ShowHelp(Game& g, const std::vector<std::string>& words) {
  // The key holds the position and the words; while it matches SetupHelp the line is left as it is
  // instead of being rebuilt every frame.
  MenuState& m = g.menu;
  const int cx = g.match.phase == GamePhase::PickKind ? kHelpBesideKindsX : kHelpX;
  std::string key;
  // Empty words give an empty key, which equals the cleared SetupHelp after a rebuild, so nothing
  // is removed then.
  if (!words.empty()) key = std::to_string(cx);
  for (const std::string& w : words) key += " " + w;
  if (key == m.SetupHelp) return;
  // Each call removes one help-line node; the loop runs until none is left.
  while (m.MainList().RemoveTag(kTagHelpLine)) {
  }
  m.SetupHelp = key;
  // The title shows only while no help line does.
  if (g.TitleSprite) g.TitleSprite->visible = words.empty();
  if (words.empty()) return;
  AddCentredWords(g, cx, kHelpY, kTagHelpLine, words, 1.0, kOrdinaryWord);
}

// Frames round every key a human shares with another binding of a human.
void MarkSharedKeys(Game& g) {
  // Each of a human's twelve rows and three keys is checked; x matches the key columns
  // BuildSetupMenu uses, and the frame sits one pixel left of the cell.
  for (int row = 0; row < kPlayerSlots; ++row) {
    for (int c = 0; c < 3; ++c) {
      if (SharersOf(g.match.settings, {row, c}).empty()) continue;
      const int x = c == 0 ? 256 : c == 1 ? 329 : 402;
      g.menu.MainList().AddItem(g, x - 1, 98 + 16 * row, kTagSharedKey, "shared_key", false, 1.0,
                                kOrdinaryWord);
    }
  }
}

// ---- Pop-ups ----

void OpenPopup(Game& g, int tag, GamePhase phase) {
  // Mode 2 marks the list as showing a pop-up; popupTag is what PopupRow later turns back into a
  // row.
  TMenuZoznam& list = g.menu.MainList();
  list.mode = 2;
  list.popupTag = tag;
  g.match.phase = phase;
  PlaySound(g.audio, g.match.settings.game, "menuclick.mp3", 0);
}

// An "empty" word stretched to the given size, drawn behind the pop-up's options.
void PopupFrame(Game& g, int x, int y, int width, int height) {
  g.menu.MainList().AddSizedItem(g, x, y, kTagPopupFrame, "empty", false, 1.0, kPopupWord, width,
                                 height);
}

void Option(Game& g, int x, int y, int tag, const std::string& word) {
  g.menu.MainList().AddItem(g, x, y, tag, word, true, 1.0, kPopupWord);
}

// Each row is 16 pixels lower: tag 103 gives dy 48 and a frame at y 106, and the heading (99)
// gives dy -16.
void OpenControllerPopup(Game& g, int tag) {
  const int dy = 16 * (tag - kTagController);
  PopupFrame(g, 132, 58 + dy, 122, 94);
  Option(g, 148, 74 + dy, kOptController + CtrlHuman, "human");
  Option(g, 148, 90 + dy, kOptController + CtrlOff, "off");
  Option(g, 148, 106 + dy, kOptController + CtrlCpuIq0, "cpuiq0");
  Option(g, 148, 122 + dy, kOptController + CtrlCpuIq10, "cpuiq10");
  // Set only from the heading, so WritePlayers writes all players instead of one row.
  g.menu.PickAllPlayers = tag == kTagActive;
  OpenPopup(g, tag, GamePhase::PickController);
}

void OpenKindPopup(Game& g, int tag) {
  // Beside the clicked row, pulled up by half the pointer's height so it fits the screen.
  const int b = 58 - g.menu.MouseY / 2 + 16 * (tag - kTagKind);
  // A row of 16 for every kind and the random one, and a margin above and below.
  PopupFrame(g, 440, b, 188, 16 * (kKindCount + 1) + 32);
  // Kind k sits k rows below the frame's top, and the random kind sits one row below the last
  // table kind.
  for (int k = 1; k <= kKindCount; ++k) Option(g, 456, b + 16 * k, kOptKind + k, KindWord(k));
  Option(g, 456, b + 16 * (kKindCount + 1), kOptKindRandom, kRandomKindNames.word);
  g.menu.PickAllPlayers = tag == kTagJob;
  OpenPopup(g, tag, GamePhase::PickKind);
}

// The frame hangs 18 pixels below the pointer; on readable screens it is clamped to x 2..(638
// minus its width) so it stays on the screen.
void OpenKeyPrompt(Game& g, int tag, GamePhase phase) {
  const int mx = g.menu.MouseX, my = g.menu.MouseY;
  if (!g.presentation.Extras()) {
    PopupFrame(g, mx - 69, my + 18, 138, 48);
  } else {
    // Taller and wider, for whose key it is and how to leave without binding one: a click
    // anywhere, since Escape is a key like any other here.
    PopupFrame(g, std::clamp(mx - kPromptWidth / 2, 2, 638 - kPromptWidth), my + 18, kPromptWidth,
               kPromptHeight);
  }
  g.menu.MainList().AddItem(g, mx - 53, my + 32, kTagKeyPrompt, "press_a_key", false, 1.0,
                            kPopupWord);
  if (g.presentation.Extras()) {
    KeyBinding b;
    KeyCellOf(tag, &b);
    const int cx = g.menu.PopupFrameX + kPromptWidth / 2;
    AddCentredWords(g, cx, my + 50, kTagPromptLine, KeyWords(b), 1.0, kPopupWord);
    AddCentredWords(g, cx, my + 68, kTagPromptLine, {kClickToCancel.picture}, 1.0, kPopupWord);
  }
  // PhaseStart is the origin of the prompt's pulse in KeyCaptureStep.
  g.match.PhaseStart = g.match.Now;
  OpenPopup(g, tag, phase);
}

// Any earlier preview is removed first, so only one preview sprite exists; it starts without a
// material, and SetupPickStep picks one from the hovered option.
void OpenStartPositionPopup(Game& g) {
  PopupFrame(g, 206, 341, 260, 128);
  for (int v = 0; v < 6; ++v)
    Option(g, 222, kStartOptionY[v], kOptStartPosition + v, kStartPositionWords[v]);
  RemovePreview(g);
  Sprite* s = g.scene.CreateSprite();
  s->SetLibrary(&g.scene.Library(LibGLMLmenu));
  s->width = 64;
  s->height = 64;
  s->x = 496;
  s->y = 330;
  s->visible = true;
  g.menu.PreviewSprite = s;
  OpenPopup(g, kTagStartPosition, GamePhase::PickStartPosition);
}

// The options start at my-32, so the third one, "21b", lies on the pointer's row.
void OpenScoreLimitPopup(Game& g) {
  const int mx = g.menu.MouseX, my = g.menu.MouseY;
  PopupFrame(g, mx - 38, my - 46, 76, 124);
  for (int v = 0; v < 6; ++v)
    Option(g, mx - 22, my - 32 + 16 * v, kOptScoreLimit + v, kScoreLimitWords[v]);
  OpenPopup(g, kTagScoreLimit, GamePhase::PickScoreLimit);
}

void OpenSpeedPopup(Game& g, int tag, GamePhase phase) {
  const int mx = g.menu.MouseX, my = g.menu.MouseY;
  PopupFrame(g, mx - 34, my - 62, 68, 188);
  // Options start at my-48, so the fourth speed, "60b", lies on the pointer's row.
  for (int v = 0; v < 10; ++v) Option(g, mx - 18, my - 48 + 16 * v, kOptSpeed + v, kSpeedNames[v]);
  OpenPopup(g, tag, phase);
}

void OpenTeamPopup(Game& g, int tag) {
  const int mx = g.menu.MouseX, my = g.menu.MouseY;
  PopupFrame(g, mx - 24, my - 62, 48, 92);
  for (int v = 0; v < 4; ++v)
    Option(g, mx - 8, my - 48 + 16 * v, kOptTeam + v, std::to_string(v + 1) + "c");
  OpenPopup(g, tag, GamePhase::PickTeam);
}

// Back to the table without a change.
void ClosePopup(Game& g) {
  // Only the pop-up's items go; the table stays, and nothing is written or saved.
  TMenuZoznam& list = g.menu.MainList();
  list.RemovePopupItems();
  list.mode = 1;
  g.menu.PopupFrameShown = false;
  g.match.phase = GamePhase::SetupMenu;
}

// The setting is written: show it, and keep tandrix.cfg in step with the screen.
void Commit(Game& g, const char* sound) {
  // The rebuild comes first so the new value shows, and it clears the pop-up with the rest of the
  // list; the mode and phase are reset after it.
  BuildSetupMenu(g);
  g.menu.MainList().mode = 1;
  g.menu.PopupFrameShown = false;
  g.match.phase = GamePhase::SetupMenu;
  SaveSetupNow(g);
  PlaySound(g.audio, g.match.settings.game, sound, 0);
}

// The player a pop-up was opened for, or -1 when its tag names no row.
int PopupRow(const Game& g, int base) {
  // A heading tag lies below its base and gives -1, so from a heading only the PickAllPlayers path
  // writes.
  const int row = g.menu.MainList().popupTag - base;
  return row >= 0 && row < kPlayerSlots ? row : -1;
}

// Writes a choice to the player the pop-up belongs to, or to all twelve from a heading.
template <typename Write>
void WritePlayers(Game& g, int base, Write write) {
  // Set when the pop-up was opened from a heading; the row is ignored then.
  if (g.menu.PickAllPlayers) {
    for (PlayerSetup& p : g.match.settings.players) write(p);
  } else if (int row = PopupRow(g, base); row >= 0) {
    write(g.match.settings.players[row]);
  }
}

// The option `tag` of the open pop-up, written to its setting; false when `tag` is not one
// of this pop-up's options.
bool WritePick(Game& g, GamePhase phase, int tag) {
  // Each case first checks that the tag is one of its own options, so a click on the frame or
  // elsewhere writes nothing and Commit is skipped.
  GameSetup& s = g.match.settings.game;
  auto in = [tag](int first, int last) { return tag >= first && tag <= last; };
  switch (phase) {
    case GamePhase::PickController:
      if (!in(kOptController + CtrlOff, kOptController + CtrlCpuIq10)) return false;
      WritePlayers(g, kTagController, [&](PlayerSetup& p) {
        // Stores the option's offset from kOptController, the same controller value the option was
        // built with.
        p.controller = static_cast<uint8_t>(tag - kOptController);
      });
      return true;
    case GamePhase::PickKind:
      if (!in(kOptKind + 1, kOptKindRandom)) return false;
      WritePlayers(g, kTagKind, [&](PlayerSetup& p) {
        // Option kOptKind+k stores kind k; the random option stores kKindRandomByte.
        p.kind = tag == kOptKindRandom ? kKindRandomByte : static_cast<uint8_t>(tag - kOptKind);
      });
      return true;
    case GamePhase::PickStartPosition:
      if (!in(kOptStartPosition, kOptStartPosition + 5)) return false;
      s.startPosition = static_cast<uint8_t>(tag - kOptStartPosition);
      return true;
    case GamePhase::PickScoreLimit:
      if (!in(kOptScoreLimit, kOptScoreLimit + 5)) return false;
      s.scoreLimit = static_cast<uint8_t>(tag - kOptScoreLimit);
      return true;
    case GamePhase::PickConstantSpeed:
    case GamePhase::PickFromSpeed:
    case GamePhase::PickToSpeed: {
      if (!in(kOptSpeed, kOptSpeed + 9)) return false;
      // One picker for three settings: the phase chooses which speed the index goes to.
      const auto v = static_cast<uint8_t>(tag - kOptSpeed);
      (phase == GamePhase::PickConstantSpeed ? s.constantSpeed
       : phase == GamePhase::PickFromSpeed   ? s.fromSpeed
                                             : s.toSpeed) = v;
      return true;
    }
    case GamePhase::PickTeam: {
      if (!in(kOptTeam, kOptTeam + 3)) return false;
      // Option v stores team v+1, matching its word "(v+1)c"; the team pop-up always belongs to
      // one row.
      if (int row = PopupRow(g, kTagTeam); row >= 0)
        g.match.settings.players[row].team = static_cast<uint8_t>(tag - kOptTeam + 1);
      return true;
    }
    default: return false;
  }
}

// A click on a two-state value: flip it, say so, save it, show it.
bool Toggle(Game& g, int tag) {
  // Every branch that flips a value saves it and then rebuilds, so the screen and the file agree.
  GameSetup& s = g.match.settings.game;
  if (tag == kTagSpeedMode || tag == kTagRightLeft) {
    // Flipping speed mode swaps the constant speed for the from/to pair at the rebuild.
    uint8_t& v = tag == kTagSpeedMode ? s.speedMode : s.rightLeft;
    v = v ? 0 : 1;
    PlaySound(g.audio, g.match.settings.game, "menuclick.mp3", 0);
  } else if (tag == kTagSounds) {
    // Written first: switching sounds off is silent, switching them on is heard.
    const bool was = s.sounds != 0;
    s.sounds = was ? 0 : 1;
    PlaySound(g.audio, g.match.settings.game, was ? "on.mp3" : "off.mp3", 0);
  } else if (uint8_t GameSetup::*field = PlainToggle(tag)) {
    const bool was = s.*field != 0;
    PlaySound(g.audio, g.match.settings.game, was ? "on.mp3" : "off.mp3", 0);
    s.*field = was ? 0 : 1;
    // Music is stopped only when it was on and is now switched off.
    if (tag == kTagMusic && was) StopMusic(g.audio);
  } else {
    return false;
  }
  SaveSetupNow(g);
  BuildSetupMenu(g);
  return true;
}

// True on the frame Escape goes up: down in the previous frame, up in this one.
bool EscapeReleased(const Game& g) {
  return g.input.PrevKeys[VK_Escape] && !g.input.Keys[VK_Escape];
}

}  // namespace

// E.g. controller 2 reads index 1, "human".
std::string ControllerWord(int controller) {
  return TableWord(kControllerWords, 4, controller - 1);
}

// Kinds 1..kKindCount read their row of the kind table, the random byte its own word, any other
// byte nothing.
std::string KindWord(int kind) {
  if (kind == kKindRandomByte) return kRandomKindNames.word;
  return IsTableKind(kind) ? kKinds[kind - 1].names.word : "";
}

std::string SpeedName(int speedIndex) { return TableWord(kSpeedNames, 10, speedIndex); }

std::string ScoreLimitWord(int scoreLimitIndex) {
  return TableWord(kScoreLimitWords, 6, scoreLimitIndex);
}

std::string StartPositionWord(int rule) { return TableWord(kStartPositionWords, 6, rule); }

// Every human row and all three of its keys are compared, so two keys of the same row can share a
// key; `b` itself is skipped and a zero key gives none.
std::vector<KeyBinding> SharersOf(const SettingsBlock& s, KeyBinding b) {
  std::vector<KeyBinding> others;
  if (b.row < 0 || b.row >= kPlayerSlots || b.control < 0 || b.control > 2) return others;
  const PlayerSetup& p = s.players[b.row];
  const uint8_t key = KeyOf(p, b.control);
  // Only people press keys; a computer player's or a switched-off row's keys are idle.
  if (p.controller != CtrlHuman || key == 0) return others;
  for (int row = 0; row < kPlayerSlots; ++row) {
    if (s.players[row].controller != CtrlHuman) continue;
    for (int c = 0; c < 3; ++c) {
      const KeyBinding o{row, c};
      if (o != b && KeyOf(s.players[row], c) == key) others.push_back(o);
    }
  }
  return others;
}

// The first matching check wins: headings, a row's kind, kind options, start rule, then key cells.
// A shared key reads "same key as player 3 left", plus "and more" when more than one other binding
// shares it.
std::vector<std::string> HelpFor(const Game& g, int tag) {
  if (tag == kTagActive) return {kActiveHelp.picture};
  if (tag == kTagJob) return {kJobHelp.picture};
  if (InRows(tag, kTagKind)) return KindHelp(g.match.settings.players[tag - kTagKind].kind);
  if (tag > kOptKind && tag < kOptKindRandom) return KindHelp(tag - kOptKind);
  if (tag == kOptKindRandom) return KindHelp(kKindRandomByte);
  // For the start-rule value the rule is the current setting; for an option it is the option's
  // offset.
  const int rule =
      tag == kTagStartPosition ? g.match.settings.game.startPosition : tag - kOptStartPosition;
  if ((tag == kTagStartPosition || (tag >= kOptStartPosition && tag < kOptStartPosition + 6)) &&
      rule >= 0 && rule < 6)
    return {kStartHelp[rule].picture};
  if (KeyBinding b; KeyCellOf(tag, &b)) {
    const std::vector<KeyBinding> others = SharersOf(g.match.settings, b);
    if (others.empty()) return {};
    std::vector<std::string> words = {kSameKeyAs.picture};
    for (const std::string& w : KeyWords(others[0])) words.push_back(w);
    if (others.size() > 1) words.emplace_back(kAndMore.picture);
    return words;
  }
  return {};
}

std::vector<std::string> KeyWords(KeyBinding b) {
  // Clamping keeps the row number and control word in range even for a binding outside the table.
  return {"player", std::to_string(std::clamp(b.row, 0, kPlayerSlots - 1) + 1),
          kControlNames[std::clamp(b.control, 0, 2)]};
}

// Rebuilds the whole list: headings, then each row's number, team and controller, the colour
// names, the three key columns, the kinds, and then the match options.
void BuildSetupMenu(Game& g) {
  // The title sits higher here, above the players' table.
  if (g.TitleSprite) g.TitleSprite->y = 106;
  TMenuZoznam& list = g.menu.MainList();
  list.Clear();
  for (const FixedWord& w : kFixedWords)
    list.AddItem(g, w.x, w.y, w.tag, w.name, w.selectable, w.scale, kOrdinaryWord);
  const auto& players = g.match.settings.players;
  for (int i = 0; i < kPlayerSlots; ++i) {
    const int top = 98 + 16 * i;
    list.AddItem(g, 26, 101 + 16 * i, 0, std::to_string(i + 1), false, 1.0, kOrdinaryWord);
    const int team = players[i].team;
    // Teams 1..4 read "1c".."4c"; any other team leaves an empty, still clickable cell.
    Value(g, 84, top, kTagTeam + i, team >= 1 && team <= 4 ? std::to_string(team) + "c" : "");
    Value(g, 158, top, kTagController + i, ControllerWord(players[i].controller));
  }
  for (int i = 0; i < kPlayerSlots; ++i)
    list.AddItem(g, 7, 100 + 16 * i, 1, ColourName(i), false, 0.9, kOrdinaryWord);
  for (int i = 0; i < kPlayerSlots; ++i) {
    const int top = 98 + 16 * i;
    Value(g, 256, top, kTagLeftKey + i, KeyName(g.input.KeyNameTable, players[i].leftKey));
    Value(g, 329, top, kTagRightKey + i, KeyName(g.input.KeyNameTable, players[i].rightKey));
    Value(g, 402, top, kTagFireKey + i, KeyName(g.input.KeyNameTable, players[i].fireKey));
  }
  for (int i = 0; i < kPlayerSlots; ++i)
    Value(g, 476, 98 + 16 * i, kTagKind + i, KindWord(players[i].kind));

  const GameSetup& s = g.match.settings.game;
  for (const TwoState& o : kFirstOptions) AddTwoState(g, o);
  // Nonzero speed mode is "constant": one speed shows; otherwise the from/to pair does.
  if (s.speedMode) {
    Value(g, 222, 329, kTagConstantSpeed, SpeedName(s.constantSpeed));
  } else {
    Label(g, 240, 327, "from", 1.0);
    Label(g, 400, 327, "to", 1.0);
    Value(g, 320, 329, kTagFromSpeed, SpeedName(s.fromSpeed));
    Value(g, 448, 329, kTagToSpeed, SpeedName(s.toSpeed));
  }
  Label(g, 26, 350, "starting_position");
  Value(g, 222, 351, kTagStartPosition, StartPositionWord(s.startPosition));
  Label(g, 26, 374, "score_limit");
  Value(g, 200, 377, kTagScoreLimit, ScoreLimitWord(s.scoreLimit));
  for (const TwoState& o : kLaterOptions) AddTwoState(g, o);
  // The list is new: no help line shows, so the title is back.
  g.menu.SetupHelp.clear();
  if (g.presentation.Extras()) {
    if (g.TitleSprite) g.TitleSprite->visible = true;
    MarkSharedKeys(g);
  }
}

// SetupSaveFailed reports a failing save once; a success clears it, so a later failure is reported
// again.
bool SaveSetupNow(Game& g) {
  std::string error;
  if (g.SaveSetup(error)) {  // a replay stands in for the file and writes nothing
    g.menu.SetupSaveFailed = false;
    return true;
  }
  // The old file is still whole; say it once, not at every click.
  if (!g.menu.SetupSaveFailed)
    PrintMessage(error + "; set-up changes are kept only until the game ends");
  g.menu.SetupSaveFailed = true;
  return false;
}

void SetupMenuStep(Game& g) {
  MenuState& m = g.menu;
  // Hover is updated first, so the help line and the click both use this frame's pointer.
  UpdateHover(g);
  if (g.presentation.Extras()) ShowHelp(g, HelpFor(g, m.HoverTag));
  if (!TakeClick(g)) return;
  const int tag = m.HoverTag;
  // "Back" clears the list and saves before handing over to the main menu's build phase.
  if (tag == kTagSetupBack) {
    m.MainList().Clear();
    SaveSetupNow(g);
    g.match.phase = GamePhase::MainMenuBuild;
    m.MenuMusicRunning = true;
    PlaySound(g.audio, g.match.settings.game, "menuclick.mp3", 0);
  } else if (tag == kTagActive || InRows(tag, kTagController)) {
    OpenControllerPopup(g, tag);
  } else if (tag == kTagJob || InRows(tag, kTagKind)) {
    OpenKindPopup(g, tag);
  } else if (InRows(tag, kTagLeftKey)) {
    OpenKeyPrompt(g, tag, GamePhase::CaptureLeftKey);
  } else if (InRows(tag, kTagRightKey)) {
    OpenKeyPrompt(g, tag, GamePhase::CaptureRightKey);
  } else if (InRows(tag, kTagFireKey)) {
    OpenKeyPrompt(g, tag, GamePhase::CaptureFireKey);
  } else if (InRows(tag, kTagTeam)) {
    OpenTeamPopup(g, tag);
  } else if (tag == kTagStartPosition) {
    OpenStartPositionPopup(g);
  } else if (tag == kTagScoreLimit) {
    OpenScoreLimitPopup(g);
  } else if (tag == kTagConstantSpeed) {
    OpenSpeedPopup(g, tag, GamePhase::PickConstantSpeed);
  } else if (tag == kTagFromSpeed) {
    OpenSpeedPopup(g, tag, GamePhase::PickFromSpeed);
  } else if (tag == kTagToSpeed) {
    OpenSpeedPopup(g, tag, GamePhase::PickToSpeed);
  } else {
    // Toggle returns false and does nothing for any tag it doesn't know.
    Toggle(g, tag);  // a label or empty space changes nothing
  }
}

void SetupPickStep(Game& g) {
  MenuState& m = g.menu;
  const GamePhase phase = g.match.phase;
  const bool startPosition = phase == GamePhase::PickStartPosition;
  // The preview follows whichever start option is hovered and is hidden over anything else.
  if (startPosition && m.PreviewSprite) {
    m.PreviewSprite->visible = false;
    for (int v = 0; v < 6; ++v) {
      if (IsHovered(g, kOptStartPosition + v)) {
        m.PreviewSprite->SetMaterialName(std::string(kStartPositionWords[v]) + "_pic");
        m.PreviewSprite->visible = true;
      }
    }
  }
  UpdateHover(g);
  if (g.presentation.Extras() && (phase == GamePhase::PickKind || startPosition))
    ShowHelp(g, HelpFor(g, m.HoverTag));
  if (TakeClick(g)) {
    // A click on no word cancels; a click on a word that isn't an option does nothing.
    if (m.HoverTag == 0) {
      ClosePopup(g);
    } else if (WritePick(g, phase, m.HoverTag)) {
      Commit(g, "menuclick.mp3");
    }
  }
  // Checked only if this frame's click left the phase unchanged, so a committed pick is not
  // rebuilt a second time.
  if (g.match.phase == phase && EscapeReleased(g)) {
    // Escape leaves the pop-up; nothing was written, so nothing is saved.
    BuildSetupMenu(g);
    m.MainList().mode = 1;
    m.PopupFrameShown = false;
    g.match.phase = GamePhase::SetupMenu;
  }
  // Whichever path left the start-rule pop-up, its preview goes with it.
  if (startPosition && g.match.phase != phase) RemovePreview(g);
}

void KeyCaptureStep(Game& g) {
  MenuState& m = g.menu;
  // The prompt pulses between 0.97 and 1.03 times its size, timed from PhaseStart.
  m.MainList().ResizeTag(kTagKeyPrompt,
                         1 + 0.03 * std::sin(4 * (g.match.PhaseStart - g.match.Now)));
  // One key held alone and now released; two keys together bind nothing. Escape is a key
  // like any other here.
  if (SingleKeyDown(g.input) && NoKeyDown(g.input)) {
    const uint8_t key = LastKeyDown(g.input);
    const GamePhase phase = g.match.phase;
    // The capture phase chooses which key column, and so which key of the row, gets the key.
    const int base = phase == GamePhase::CaptureLeftKey    ? kTagLeftKey
                     : phase == GamePhase::CaptureRightKey ? kTagRightKey
                                                           : kTagFireKey;
    if (int row = PopupRow(g, base); row >= 0) {
      PlayerSetup& p = g.match.settings.players[row];
      (base == kTagLeftKey ? p.leftKey : base == kTagRightKey ? p.rightKey : p.fireKey) = key;
    }
    Commit(g, "key.mp3");
  }
  UpdateHover(g);
  // Only a click outside every word cancels the prompt; nothing is written or saved then.
  if (TakeClick(g) && m.HoverTag == 0) ClosePopup(g);
}

}  // namespace tdx
