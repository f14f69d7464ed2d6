/*
 * Steps a local match frame by frame between the main menu's hand-over and its return.
 * MatchPhaseStep handles the clicks and HUD of the phase the frame began in, lets StepMatchPhase
 * advance the match, then ShowMatchEvents turns each raised event into menu words, music and HUD
 * updates. Words live in the main menu list under tags, so a later event removes or resizes them
 * by tag. ShowSteppedMatch does the showing half for a Match handed in already stepped, and also
 * plays its events' sounds and clears them. BackToMenuStep tears down bonus places, HUD and lists
 * before the main menu is built.
 */
#include "app/round_cycle.h"

#include <cmath>
#include <string>

#include "app/game.h"
#include "app/game_flow.h"
#include "audio/music_names.h"
#include "audio/sound.h"
#include "display/hooks.h"
#include "display/hud.h"
#include "display/match_view.h"
#include "display/tell.h"
#include "match/bonus/bonus_places.h"
#include "match/weapons/bonus_objects.h"
#include "match/weapons/projectiles.h"
#include "players/input.h"

namespace tdx {

namespace {

// Slots 0-3 go down the left edge, 4-7 down the right and 8 onward along the bottom. For example,
// slot 5 gives (539, 185) while waiting and (553, 185) once ready, and slot 9 gives (238, 440).
void WaitingPosition(int slot, bool ready, int& x, int& y) {
  if (slot < 4) {
    x = 30;
    y = 95 + 90 * slot;
  } else if (slot < 8) {
    x = ready ? 553 : 539;
    y = 95 + 90 * (slot - 4);
  } else {
    x = 148 + 90 * (slot - 8);
    y = 440;
  }
}

// PrevKeys is zeroed so that no key counts as down on the frame before; an Escape let go now
// cannot also end the match in PlayControls.
void ShowRoundPrepared(Game& g) {
  RequestRandomMusic(g.audio, g.match.settings.game, g.lookRng);
  if (g.match.settings.game.backgroundEffect) RandomiseBackground(g.BackgroundLines, g.lookRng);
  g.menu.MainList().AddItem(g, 215, 235, kTagMessage, "get_ready", false, 2.5, kOrdinaryWord);
  g.menu.ClearOtherLists();
  g.input.PrevKeys.fill(0);
  UpdateGameNumber(g.Hud(), g.match);
  UpdateScores(g.Hud(), g.match);
  UpdateRealTime(g.Hud(), g.WallClock());
  UpdateGameTime(g.Hud(), g.match);
}

// With speech the crowd waits 4.0 of match time, otherwise 0.1. GameOverStep or ShowSteppedMatch
// plays crowd.mp3 once Now passes CrowdTime, then clears CrowdPending so it sounds only once.
void ShowMatchOver(Game& g) {
  TMenuZoznam& list = g.menu.MainList();
  g.menu.ClearOtherLists();
  if (MusicChannelActive(g.audio)) FadeMusicOut(g.audio, 1000);
  g.CrowdPending = true;
  g.CrowdTime = g.match.Now + (g.match.settings.game.speech ? 4.0 : 0.1);
  list.AddItem(g, 380, 370, kTagMessage, "main_menu", true, 1.1, kOrdinaryWord);
  list.AddItem(g, 380, 390, kTagExit, "exit_program", true, 1.1, kOrdinaryWord);
  list.AddItem(g, 230, 100, kTagBanner, "congratulations", false, 1.3, kOrdinaryWord);
}

// A negative winner is a draw. With TeamMode 0 the winner is a colour, otherwise a team number.
// Human slots show "waiting" until their PlayerReady event, while computer slots show "ready" at
// once. Each word is tagged kTagWaiting plus the slot, so one can be replaced alone; a slot that
// is neither human nor computer gets no word.
void ShowRoundScored(Game& g, int winner) {
  TMenuZoznam& list = g.menu.MainList();
  g.menu.ClearOtherLists();
  RequestMusic(g.audio, g.match.settings.game, kWinnerModule);
  if (winner < 0) {
    list.AddItem(g, 265, 120, kTagResult, "draw_game", false, 1.2, kOrdinaryWord);
  } else if (g.match.score.TeamMode == 0) {
    list.AddItem(g, 225, 117, kTagWinner, ColourName(winner), false, 1.4, kOrdinaryWord);
    list.AddItem(g, 260, 120, kTagResult, "won_this_round", false, 1.2, kOrdinaryWord);
    UpdateScores(g.Hud(), g.match);
  } else {
    list.AddItem(g, 196, 120, kTagWinner, "team", false, 1.2, kOrdinaryWord);
    list.AddItem(g, 266, 124, kTagTeamNumber, std::to_string(winner), false, 1.2, kOrdinaryWord);
    list.AddItem(g, 291, 121, kTagTeamWon, "won_this_round", false, 1.2, kOrdinaryWord);
    UpdateScores(g.Hud(), g.match);
  }
  list.AddItem(g, 350, 350, kTagMessage, "main_menu", true, 1.1, kOrdinaryWord);
  list.AddItem(g, 350, 370, kTagExit, "exit_program", true, 1.1, kOrdinaryWord);
  for (int s = 0; s < kPlayerSlots; ++s) {
    int x, y;
    if (IsHumanSlot(g.match.settings.players[s])) {
      WaitingPosition(s, false, x, y);
      list.AddItem(g, x, y, kTagWaiting + s, "waiting", false, 1.0, kOrdinaryWord);
    } else if (IsComputerSlot(g.match.settings.players[s])) {
      WaitingPosition(s, true, x, y);
      list.AddItem(g, x, y, kTagWaiting + s, "ready", false, 1.0, kOrdinaryWord);
    }
  }
  list.AddItem(g, 205, 200, kTagBanner, "hit_the_fire_button", false, 1.5, kOrdinaryWord);
}

// What the match's step raised that is seen: the words, the music, the HUD.
void ShowMatchEvents(Game& g) {
  TMenuZoznam& list = g.menu.MainList();
  // Only the events of this step are looked at; ShowSteppedMatch clears them afterwards.
  for (const MatchEvent& e : g.match.events.raised) {
    switch (e.kind) {
      case MatchEvent::Kind::RoundPrepared: ShowRoundPrepared(g); break;
      case MatchEvent::Kind::CountdownWord:
        list.RemoveTag(kTagMessage);
        // The event's value is the word's x, with y fixed at 223; removing the old tag first
        // leaves one countdown word on screen.
        list.AddItem(g, e.value, 223, kTagMessage, e.name, false, 5.0, kOrdinaryWord);
        break;
      case MatchEvent::Kind::PlayBegins:
        list.RemoveTag(kTagMessage);
        g.input.ForgetHeldKeys = true;
        break;
      case MatchEvent::Kind::MatchOver: ShowMatchOver(g); break;
      case MatchEvent::Kind::RoundScored: ShowRoundScored(g, e.value); break;
      case MatchEvent::Kind::PlayerReady: {
        int x, y;
        // The slot keeps a single word, moved to the ready position, which on the right side sits
        // 14 further right.
        list.RemoveTag(kTagWaiting + e.value);
        WaitingPosition(e.value, true, x, y);
        list.AddItem(g, x, y, kTagWaiting + e.value, "ready", false, 1.0, kOrdinaryWord);
        break;
      }
      case MatchEvent::Kind::AllReady:
        // Every waiting word and every round-result word goes, so the next round starts on a clear
        // list.
        for (int s = 0; s < kPlayerSlots; ++s) list.RemoveTag(kTagWaiting + s);
        for (int tag : {kTagMessage, kTagExit, kTagBanner, kTagResult, kTagWinner, kTagTeamNumber,
                        kTagTeamWon}) {
          list.RemoveTag(tag);
        }
        break;
      case MatchEvent::Kind::TooFewPlayers:
        // The warning is 1 in a free-for-all and 2 in team mode.
        g.menu.TooFewWarning = g.match.score.TeamMode == 0 ? 1 : 2;
        break;
      default: break;  // sounds are heard at the end of the frame
    }
  }
  TellMatchEvents(g.Telling());
}

}  // namespace

void StartMatch(Game& g, int teamMode) {
  // The rules chosen in the menu are copied in before BeginMatch starts the match.
  g.match.rules = g.newMatchRules;
  BeginMatch(g.match, teamMode);
  g.tell = TellState{};
  g.menu.MainList().Clear();
  ShowBonusPlaces(g.view, g.scene, g.match);
  BuildHud(g.Hud(), g.match);
}

void MatchPhaseStep(Game& g) {
  // The phase is taken before StepMatchPhase runs, so the music and banner checks below follow the
  // phase the frame began in, even when the step changed it.
  const GamePhase phase = g.match.phase;
  switch (phase) {
    case GamePhase::RoundStart: {
      // The file is the single source of truth; if it went missing mid-match, play on
      // with the settings already in memory.
      std::string error;
      g.LoadSetup(error);
      break;
    }
    case GamePhase::WaitReady:
      UpdateRealTime(g.Hud(), g.WallClock());
      UpdateHover(g);
      if (TakeClick(g)) {
        if (g.menu.HoverTag == kTagMessage) {
          // Returning skips this frame's step and event showing, so nothing of the match advances
          // after "main menu" is clicked.
          g.match.phase = GamePhase::BackToMenu;
          PlaySound(g.audio, g.match.settings.game, "menuclick.mp3", 0);
          return;
        }
        if (g.menu.HoverTag == kTagExit) {
          TerminateProgram(g);
          return;
        }
      }
      break;
    case GamePhase::RoundOver: break;
    default:  // the intro, the countdown and play
      UpdateGameTime(g.Hud(), g.match);
      UpdateRealTime(g.Hud(), g.WallClock());
      break;
  }
  StepMatchPhase(g.match);
  ShowMatchEvents(g);
  if (phase == GamePhase::Playing && !MusicChannelActive(g.audio))
    RequestRandomMusic(g.audio, g.match.settings.game, g.lookRng);
  if (phase == GamePhase::WaitReady) {
    // The banner's scale swings between 0.97 and 1.03. For example, 0.4 after the phase began
    // gives sin(-1.6) ≈ -1.0 and a scale of about 0.97.
    g.menu.MainList().ResizeTag(kTagBanner,
                                1 + 0.03 * std::sin(4 * (g.match.PhaseStart - g.match.Now)));
  }
}

void PlayControls(Game& g) {
  StepMatchControls(g.match);
  // Escape, let go, leaves a match of computer players only; with a person playing it
  // does nothing.
  const InputState& in = g.input;
  // The test fires on release: Escape was down last frame and is up now.
  if (!AnyHumanPlayer(g.match.settings) && !in.Keys[VK_Escape] && in.PrevKeys[VK_Escape]) {
    g.match.phase = GamePhase::BackToMenu;
    nastavsprity(g.match);
  }
}

void GameOverStep(Game& g) {
  UpdateRealTime(g.Hud(), g.WallClock());
  UpdateScores(g.Hud(), g.match);
  UpdateGameNumber(g.Hud(), g.match);
  // This is the delayed crowd cheer set up by ShowMatchOver; it plays once.
  if (g.CrowdPending && g.CrowdTime < g.match.Now) {
    PlaySound(g.audio, g.match.settings.game, "crowd.mp3", 0);
    g.CrowdPending = false;
  }
  UpdateHover(g);
  if (TakeClick(g)) {
    if (g.menu.HoverTag == kTagMessage) {
      g.match.phase = GamePhase::BackToMenu;
      PlaySound(g.audio, g.match.settings.game, "menuclick.mp3", 0);
    } else if (g.menu.HoverTag == kTagExit) {
      TerminateProgram(g);
    }
  }
}

void BackToMenuStep(Game& g) {
  ClearBonusObjects(g.match);
  CloseBonusPlaces(g.match);
  HideBonusPlaces(g.view, g.scene);
  RemoveHud(g.Hud());
  for (auto& list : g.menu.lists) list.Clear();
  // The next step is the main menu's build phase, with no list, HUD or bonus place left from the
  // match.
  g.match.phase = GamePhase::MainMenuBuild;
}

bool ShowSteppedMatch(Game& g, const Match& m, const std::vector<MatchEvent>& raised) {
  // The whole match is replaced by the given one, and then its events by `raised`, so only those
  // are shown.
  g.match = m;
  g.match.events.raised = raised;
  ShowMatchEvents(g);
  // Game time stands still while waiting, between rounds and after the match.
  if (g.match.phase != GamePhase::WaitReady && g.match.phase != GamePhase::RoundOver &&
      g.match.phase != GamePhase::GameOver) {
    UpdateGameTime(g.Hud(), g.match);
  }
  UpdateRealTime(g.Hud(), g.WallClock());
  if (g.match.phase == GamePhase::Playing && !MusicChannelActive(g.audio))
    RequestRandomMusic(g.audio, g.match.settings.game, g.lookRng);
  if (g.match.phase == GamePhase::WaitReady) {
    g.menu.MainList().ResizeTag(kTagBanner,
                                1 + 0.03 * std::sin(4 * (g.match.PhaseStart - g.match.Now)));
  }
  if (g.match.phase == GamePhase::GameOver && g.CrowdPending && g.CrowdTime < g.match.Now) {
    PlaySound(g.audio, g.match.settings.game, "crowd.mp3", 0);
    g.CrowdPending = false;
  }
  bool leave = false;
  // Only these phases carry clickable words. Either "main menu" or "exit" yields true; the phase
  // is not changed here.
  if (g.match.phase == GamePhase::WaitReady || g.match.phase == GamePhase::GameOver) {
    UpdateHover(g);
    if (TakeClick(g)) leave = g.menu.HoverTag == kTagMessage || g.menu.HoverTag == kTagExit;
  }
  // The click is cleared whether or not it was taken, so it cannot carry into the next frame.
  g.menu.MouseClicked = false;
  PlayMatchEvents(g.audio, g.match.settings.game, g.match.events.raised);
  // Events are cleared after their sounds play, so the next frame does not repeat them.
  g.match.events.Clear();
  ServiceMusic(g.audio, g.match.Now);
  return leave;
}

}  // namespace tdx
