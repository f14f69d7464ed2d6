/*
 * Runs the main menu: it builds the words and the ticker, steps them each frame, and handles the
 * about pop-up. The ticker is a pool of 81 sprites. UpdateTicker gives the next letter of
 * g.TickerText to a free sprite once the last placed letter is left of x 640, moves every sprite
 * in use left, and frees each one that passes x -40. MainMenuBuildStep must run before
 * MainMenuStep, since it creates the ticker sprites and sets the phase. Every way out of the menu
 * calls DestroyTicker. TryStartMatch serves both clicked words and start requests from the command
 * line.
 */
#include "menu/main_menu.h"

#include "app/game.h"
#include "app/game_flow.h"
#include "app/round_cycle.h"
#include "audio/music_names.h"
#include "audio/sound.h"
#include "display/hud.h"
#include "menu/setup_menu.h"

namespace tdx {

namespace {

// Must equal the size of the TickerSprites and TickerInUse arrays in MenuState, which the loops
// index up to this count.
constexpr int kTickerCount = 81;

// x and y are the top-left corner passed to AddItem. Words with selectable false never pass
// HitTest.
struct MenuWord {
  int tag;
  const char* name;
  int x, y;
  double scale;
  bool selectable;
};

// The "more players" and "more teams" words are added here and hidden at once. They show only
// while a start is refused or while the pointer is on a start word that cannot start.
constexpr MenuWord kMainMenuWords[] = {
    {kTagDeathmatch, "deathmatch", 270, 160, 1.2, true},
    {kTagTeamDeathmatch, "team_deathmatch", 270, 190, 1.2, true},
    {kTagSetUp, "set_up", 270, 240, 1.2, true},
    {kTagAbout, "about", 270, 290, 1.2, true},
    {kTagQuit, "quit", 270, 340, 1.2, true},
    {1, "glscene", 480, 420, 1.0, false},
    {1, "plonquet", 10, 420, 1.0, false},
    {1, "copyright", 210, 460, 1.0, false},
    {kTagMorePlayers, "select_more_players", 250, 110, 1.2, false},
    {kTagMoreTeams, "select_more_teams", 250, 262, 1.2, false},
};

}  // namespace

// The runs of spaces become gaps in the scroll, because each space moves the next letter 9 units
// on.
std::string BuildTickerText() {
  std::string t =
      "welcome to tandrix the ultimate worms deathmatch experience           click the setup "
      "menu item to prepare your worms           click one of the deathmatch menu items to "
      "start the game           good luck";
  t += std::string(33, ' ');
  t += "you can use the following worms       traveller can go through another worms     "
       "speeder can go faster     stopper can stop other players     warper can teleport "
       "itself from the edge of the screen     reverser ";
  t += "can move from its tail   killer can shoot a fireball     laser shooter can shoot four "
       "laser fires     multiplier and reproducer can multiply themselves     virus infester "
       "can unleash viruses     repeller can repell ";
  t += "other players     rocket launcher can launch a rocket which pursues the enemy     "
       "atomic bomber can fire an atomic bomb     erector can interconnect the starting "
       "position with the current position     teleporter can teleport ";
  t += "itself to a random location     shooter can fire seven shots";
  t += "     infernal can use infernal fire     thicker can become thick";
  t += "     pauser can stop itself     virus controller can unleash and control viruses";
  return t;
}

// The shift is added to a letter's own x when it is placed and subtracted from the advance that
// follows it. For example, an 'i' sits 5 left of its slot, and the next letter is moved back by 5.
double LetterShift(char c) {
  switch (c) {
    case 'i': return -5;
    case 'j': return -4;
    case 'k': return 3;
    default: return 0;
  }
}

// The advance is 0.8 of the picture width less the letter's shift. For example, a letter 10 wide
// advances 8, and a 'k' 10 wide advances 5. A letter missing from MenuItemTable gets 5 by 5 with
// an advance of 5. A space gets 1 by 1 with an advance of 9.
void LetterAdvance(const Game& g, char c, double& advance, double& wf, double& hf) {
  if (c == ' ') {
    advance = 9;
    wf = 1;
    hf = 1;
    return;
  }
  advance = 5;
  wf = 5;
  hf = 5;
  const std::string name(1, c);
  for (const auto& e : g.assets.MenuItemTable) {
    if (e.name == name) {
      advance = 0.8 * e.width - LetterShift(c);
      wf = e.width;
      hf = e.height;
      // These height factors match the per-letter y in UpdateTicker, where 'b' is drawn at 401 and
      // every other letter at 400.
      if (c == 'q') hf *= 0.85;
      if (c == 'b') hf *= 1.15;
      if (c == 'd') hf *= 1.1;
      break;
    }
  }
}

// After this every pointer is null, so UpdateTicker returns at once until MainMenuBuildStep
// creates the sprites again.
void DestroyTicker(Game& g) {
  MenuState& m = g.menu;
  for (auto& s : m.TickerSprites) {
    g.scene.RemoveSprite(s);
    s = nullptr;
  }
  m.TickerInUse.fill(false);
}

// At most one letter is placed per frame. A letter is placed only when the last one is left of x
// 640 and a sprite is free; with all 81 in use, the letter waits a frame.
void UpdateTicker(Game& g) {
  MenuState& m = g.menu;
  if (!m.TickerSprites[0]) return;  // no ticker on this screen
  const int length = static_cast<int>(g.TickerText.size());
  Sprite* last = m.TickerSprites[static_cast<size_t>(m.TickerLast)];
  if (m.TickerPos < length) {
    if (last->x < 640) {
      int f = -1;
      for (int i = 0; i < kTickerCount; ++i) {
        if (!m.TickerInUse[static_cast<size_t>(i)]) {
          f = i;
          break;
        }
      }
      if (f >= 0) {
        char c = g.TickerText[static_cast<size_t>(m.TickerPos)];
        Sprite* s = m.TickerSprites[static_cast<size_t>(f)];
        s->SetMaterial(&g.scene.Library(LibGLMLmenu), std::string(1, c));
        m.TickerInUse[static_cast<size_t>(f)] = true;
        s->visible = true;
        // The first letter of each pass starts at 650, just off the right edge. Each later letter
        // goes after the last one, using the advance that LetterAdvance stored when that last
        // letter was placed.
        s->x = m.TickerPos == 0 ? 650.0f
                                : static_cast<float>(last->x + m.TickerAdvance + LetterShift(c));
        s->y = c == 'b' ? 401.0f : 400.0f;
        double wf, hf;
        LetterAdvance(g, c, m.TickerAdvance, wf, hf);
        // Letters are drawn at 1.6 times their table size.
        s->width = static_cast<float>(1.6 * wf);
        s->height = static_cast<float>(1.6 * hf);
        m.TickerLast = f;
        ++m.TickerPos;
      }
    }
  } else if (m.TickerPos >= length && last->x < 100) {
    // Past the last letter (also when the text got shorter under it): start again.
    m.TickerPos = 0;
  }
  for (int i = 0; i < kTickerCount; ++i) {
    if (!m.TickerInUse[static_cast<size_t>(i)]) continue;
    Sprite* s = m.TickerSprites[static_cast<size_t>(i)];
    // The scroll distance is 100 times FrameDelta, so the speed does not depend on the frame rate.
    s->x = static_cast<float>(s->x - 100 * g.match.FrameDelta);
    if (s->x < -40) {
      m.TickerInUse[static_cast<size_t>(i)] = false;
      s->visible = false;
    }
  }
}

// Builds the main menu's words and ticker and sets the MainMenu phase. Menu music is requested
// unless MenuMusicRunning says it is already playing. The flag is then cleared, so the next build
// requests the music again.
void MainMenuBuildStep(Game& g) {
  MenuState& m = g.menu;
  if (Material* title = g.scene.Library(LibGlmlzorbel).At(0)) title->SetDiffuse(3, 1.0f);
  if (g.TitleSprite) {
    g.TitleSprite->x = 320;
    g.TitleSprite->y = 144;
    g.TitleSprite->width = 256;
    g.TitleSprite->height = 256;
    g.TitleSprite->visible = true;
  }
  TMenuZoznam& list = m.MainList();
  for (const MenuWord& w : kMainMenuWords) {
    list.AddItem(g, w.x, w.y, w.tag, w.name, w.selectable, w.scale, kOrdinaryWord);
  }
  // Our own words sit in the menu's free rows.
  if (m.NetworkOffered) {
    list.AddItem(g, 270, 215, kTagNetwork, "network", true, 1.2, kOrdinaryWord);
    list.AddItem(g, 270, 315, kTagReplays, "replays", true, 1.2, kOrdinaryWord);
  }
  list.HideTag(kTagMorePlayers);
  list.HideTag(kTagMoreTeams);
  if (!m.MenuMusicRunning) RequestMusic(g.audio, g.match.settings.game, kMenuModule);
  m.MenuMusicRunning = false;
  DestroyTicker(g);  // never two tickers, whatever path led here
  for (int i = 0; i < kTickerCount; ++i) {
    Sprite* s = g.scene.CreateSprite();
    s->width = 16;
    s->height = 16;
    s->x = 660;
    s->y = 400;
    s->visible = false;
    m.TickerSprites[static_cast<size_t>(i)] = s;
  }
  m.TickerInUse.fill(false);
  m.TickerPos = 0;
  // The first sprite is a zero-size space at x 600. It gives UpdateTicker a "last" letter already
  // left of 640, so the first real letter is placed on the next update, at 650 because TickerPos
  // is 0.
  Sprite* first = m.TickerSprites[0];
  first->SetMaterial(&g.scene.Library(LibGLMLmenu), " ");
  m.TickerInUse[0] = true;
  first->visible = true;
  first->x = 600;
  first->y = 400;
  first->width = 0;
  first->height = 0;
  m.TickerAdvance = 5.0;
  m.TickerLast = 0;
  g.match.phase = GamePhase::MainMenu;
}

// A start is refused when fewer than two players or teams take part, and the matching hint word is
// shown instead. Otherwise StartMatch gets 1 for a team match and 0 for a deathmatch.
bool TryStartMatch(Game& g, bool team) {
  if (SidesTakingPart(g.match.settings, team) < 2) {
    g.menu.MainList().ShowTag(team ? kTagMoreTeams : kTagMorePlayers);
    return false;
  }
  StartMatch(g, team ? 1 : 0);
  g.menu.StartedFromCommandLine = false;  // the command line's own start says otherwise
  DestroyTicker(g);
  PlaySound(g.audio, g.match.settings.game, "menuclick.mp3", 0);
  return true;
}

// The hint words are hidden on every frame and shown again only by a warning, a refused start or
// hover, so each hint lasts only while its cause does.
void MainMenuStep(Game& g) {
  MenuState& m = g.menu;
  TMenuZoznam& list = m.MainList();
  if (!MusicChannelActive(g.audio)) RequestRandomMusic(g.audio, g.match.settings.game, g.lookRng);
  // The first frame sets the welcome speech to play 0.35 later. WelcomePending then makes sure it
  // plays only once.
  if (m.FirstMenuFrame) {
    m.FirstMenuFrame = false;
    m.WelcomeTime = g.match.Now + 0.35;
  } else if (m.WelcomePending && m.WelcomeTime < g.match.Now) {
    PlaySpeech(g.audio, g.match.settings.game, "s_welcome.mp3");
    m.WelcomePending = false;
  }
  list.HideTag(kTagMorePlayers);
  list.HideTag(kTagMoreTeams);
  UpdateTicker(g);
  // For example: "deathmatch needs at least two players taking part; tandrix.cfg has 1".
  auto tooFew = [&](bool team) {
    return std::string(team ? "team_deathmatch" : "deathmatch") + " needs at least two " +
           (team ? "teams" : "players") + " taking part; " + m.SetupName + " has " +
           std::to_string(team ? TeamCount(g.match) : ActivePlayerCount(g.match));
  };
  // TooFewWarning is 1 for players and 2 for teams. It is cleared before use, so each warning is
  // handled once.
  if (m.TooFewWarning != 0) {
    const bool team = m.TooFewWarning == 2;
    m.TooFewWarning = 0;
    if (m.StartedFromCommandLine) {  // nobody is at the menu to read the word
      g.fatalError = tooFew(team);
      g.quitRequested = true;
      return;
    }
    list.ShowTag(team ? kTagMoreTeams : kTagMorePlayers);
  }
  // A start asked for on the command line ends the run with a fatal error when it cannot start.
  // When it can, StartedFromCommandLine is set after TryStartMatch has cleared it.
  if (m.StartRequest != 0) {
    bool team = m.StartRequest == 2;
    m.StartRequest = 0;
    if (!TryStartMatch(g, team)) {
      g.fatalError = tooFew(team);
      g.quitRequested = true;
      return;
    }
    m.StartedFromCommandLine = true;
    return;
  }
  // The previous hover is kept before UpdateHover so that the speeches below play only when the
  // pointer moves onto a word, not on every frame it stays there.
  m.LastHoverTag = m.HoverTag;
  UpdateHover(g);
  if (TakeClick(g)) {
    switch (m.HoverTag) {
      case kTagDeathmatch:
      case kTagTeamDeathmatch: TryStartMatch(g, m.HoverTag == kTagTeamDeathmatch); break;
      case kTagSetUp: {
        std::string error;
        g.LoadSetup(error);
        BuildSetupMenu(g);
        g.match.phase = GamePhase::SetupMenu;
        DestroyTicker(g);
        PlaySound(g.audio, g.match.settings.game, "menuclick.mp3", 0);
        break;
      }
      case kTagNetwork:
      case kTagReplays:
        (m.HoverTag == kTagNetwork ? m.NetworkRequest : m.ReplaysRequest) = true;
        DestroyTicker(g);
        PlaySound(g.audio, g.match.settings.game, "menuclick.mp3", 0);
        break;
      // Mode 2 lets only pop-up words react, and both about words cannot be selected. In the about
      // phase, AboutScreenStep closes the pop-up on any click.
      case kTagAbout:
        g.match.phase = GamePhase::AboutScreen;
        list.mode = 2;
        list.popupTag = kTagAbout;
        list.AddSizedItem(g, 60, 26, 1, "empty", false, 1.0, kPopupWord, 520, 344);
        list.AddItem(g, 64, 30, 1, "about_pic", false, 1.0, kPopupWord);
        PlaySound(g.audio, g.match.settings.game, "menuclick.mp3", 0);
        break;
      case kTagQuit:
        DestroyTicker(g);
        TerminateProgram(g);
        break;
      default: break;
    }
    return;
  }
  // These checks run only on frames without a click, because the click branch returns.
  if (m.HoverTag == kTagDeathmatch && SidesTakingPart(g.match.settings, false) < 2) {
    list.ShowTag(kTagMorePlayers);
    if (m.LastHoverTag != kTagDeathmatch)
      PlaySpeech(g.audio, g.match.settings.game, "s_neplayers.mp3");
  }
  if (m.HoverTag == kTagTeamDeathmatch && SidesTakingPart(g.match.settings, true) < 2) {
    list.ShowTag(kTagMoreTeams);
    if (m.LastHoverTag != kTagTeamDeathmatch)
      PlaySpeech(g.audio, g.match.settings.game, "s_neteams.mp3");
  }
}

// The ticker keeps moving under the pop-up. A click removes the pop-up words, sets mode 1 again so
// every selectable word reacts, and hides the frame.
void AboutScreenStep(Game& g) {
  UpdateTicker(g);
  if (TakeClick(g)) {
    g.match.phase = GamePhase::MainMenu;
    g.menu.MainList().RemovePopupItems();
    g.menu.MainList().mode = 1;
    g.menu.PopupFrameShown = false;
  }
}

}  // namespace tdx
