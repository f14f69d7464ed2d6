/*
 * Drives the menu screens of network play before a match: the choose screen, where the player
 * hosts, types an address or picks a host found on the local network, and the lobby, where
 * machines gather until the host starts. Each Step function runs once per frame, reads new key
 * presses and clicks, and redraws through its Show function only when rebuild_ is set. Each Show
 * function clears every menu list, adds its rows, and ends with EndScreen, which clears rebuild_.
 * Open creates the session and moves from choose to lobby; Close ends it, keeps the worst result
 * in code_, and goes back to choose.
 */
#include <chrono>
#include <cstdio>
#include <string>

#include "app/game.h"
#include "app/game_flow.h"
#include "app/net_window.h"
#include "app/own_screens.h"
#include "app/replay.h"
#include "app/round_cycle.h"
#include "assets/quoted_input.h"
#include "audio/sound.h"
#include "menu/menu_items.h"
#include "menu/menu_text.h"

namespace tdx {

using namespace netscreen;  // the screens' words and rows (app/net_window.h)

namespace {

// The title above the network screens, where the main menu shows it.
void ShowTitle(Game& g) {
  // Without a title sprite the screens simply show none.
  if (!g.TitleSprite) return;
  g.TitleSprite->x = 320;
  g.TitleSprite->y = 144;
  g.TitleSprite->width = 256;
  g.TitleSprite->height = 256;
  g.TitleSprite->visible = true;
}

// A key typed this frame as a character of an address, 8 for Backspace, 13 for Enter, or 0.
char TypedCharacter(const std::array<uint8_t, 256>& now, const std::array<uint8_t, 256>& before) {
  // Only a key that is down now and was up before counts, and the lowest key code wins, so holding
  // a key types it once and two keys pressed together give one character.
  for (int k = 0; k < 256; ++k) {
    if (!now[static_cast<size_t>(k)] || before[static_cast<size_t>(k)]) continue;
    if (k >= '0' && k <= '9') return static_cast<char>(k);
    // 96 gives '0' and 105 gives '9'.
    if (k >= 96 && k <= 105) return static_cast<char>('0' + k - 96);  // the number pad
    // Letters arrive as capitals and are stored lower-case: 'A' becomes 'a'.
    if (k >= 'A' && k <= 'Z') return static_cast<char>(k - 'A' + 'a');
    if (k == 190 || k == 110) return '.';
    if (k == 189 || k == 109) return '-';
    if (k == 186) return ':';
    if (k == 8 || k == 13) return static_cast<char>(k);
  }
  return 0;
}

}  // namespace

bool NetWindow::Open(bool host, const std::string& address, uint16_t port) {
  o_.host = host;
  o_.join = !host;
  o_.address = address;
  o_.port = port;
  const uint64_t seed =
      o_.seeded ? o_.seed : static_cast<uint64_t>(Clock::now().time_since_epoch().count());
  session_ = std::make_unique<net::NetSession>();
  std::string error;
  // On failure the session is dropped and code_ set to 1; the screen stays where it was, with the
  // error shown.
  if (!session_->Open(SessionOptionsOf(o_, seed), g_.match.settings, error)) {
    session_.reset();
    PrintMessage(error);
    Status(error);
    code_ = 1;
    return false;
  }
  CleanLeftovers(g_.folders.config, g_.folders.playerData);
  screen_ = Screen::Lobby;
  // Clearing the last lobby text makes the first StepLobby see a change and draw the lobby.
  shownLobby_.clear();
  rebuild_ = true;
  status_.clear();
  return true;
}

void NetWindow::Close(const std::string& why) {
  if (session_) {
    // std::max keeps a failure already in code_ from being overwritten by a later clean end.
    code_ = std::max(code_, EndOfRun(*session_, recording_.get()));
    session_.reset();
  }
  // The recording is dropped only after EndOfRun has finished it.
  recording_.reset();
  // Back from a match: its pictures go, and the screens show this machine's own set-up again.
  if (screen_ == Screen::Match) {
    BackToMenuStep(g_);
    g_.match.phase = GamePhase::MainMenu;
  }
  screen_ = Screen::Choose;
  Status(why);
}

void NetWindow::ShowChoose() {
  Game& g = g_;
  for (auto& list : g.menu.lists) list.Clear();
  ShowTitle(g);
  TMenuZoznam& list = g.menu.MainList();
  list.AddItem(g, 270, 160, kTagHostGame, "host_game", true, 1.2, kOrdinaryWord);
  list.AddItem(g, 270, 190, kTagJoinGame, "join_game", true, 1.2, kOrdinaryWord);
  const int x = AddText(g, 130, 232, kTagText, "address: ", 0.8);
  AddText(g, x, 232, kTagText, typed_ + "-", 0.8);
  AddText(g, 130, 262, kTagText,
          found_.empty() ? "no host found on the local network yet" : "hosts on the local network:",
          0.8);
  // At most kFoundRows hosts are listed; each row's tag is kTagFoundHost plus its index, which
  // StepChoose turns back into the host.
  for (size_t i = 0; i < found_.size() && i < kFoundRows; ++i) {
    const net::FoundHost& h = found_[i];
    AddText(g, 150, 288 + 24 * static_cast<int>(i), kTagFoundHost + static_cast<int>(i),
            Shown(h.name, 20) + "  " + h.address + ":" + std::to_string(h.port) + "  " +
                std::to_string(h.machines) + (h.machines == 1 ? " machine" : " machines") +
                (h.started ? "  playing" : ""),
            0.8, true);
  }
  EndScreen(420, "network=choose hosts=" + std::to_string(found_.size()));
}

// What every network screen ends with: what went wrong last, "back", and with --trace a line
// saying the screen was drawn.
void NetWindow::EndScreen(int statusY, const std::string& traceLine) {
  if (!status_.empty()) AddText(g_, 20, statusY, kTagText, Shown(status_), 0.7);
  g_.menu.MainList().AddItem(g_, 574, 454, kTagBack, "back", true, 1.1, kOrdinaryWord);
  rebuild_ = false;
  if (o_.trace) {
    std::printf("%s\n", traceLine.c_str());
    std::fflush(stdout);
  }
}

void NetWindow::StepChoose() {
  Game& g = g_;
  // A probe every two seconds; the answers as they come.
  const auto now = Clock::now();
  if (now - probedAt_ > std::chrono::seconds(2)) {
    finder_.Probe("255.255.255.255", net::kDiscoveryPort);
    probedAt_ = now;
  }
  // A true from Collect marks the screen for a redraw.
  if (finder_.Collect(found_)) rebuild_ = true;
  const char c = TypedCharacter(keys_, keysBefore_);
  bool join = false;
  if (c == 8) {
    if (!typed_.empty()) typed_.pop_back();
    rebuild_ = true;
  } else if (c == 13) {
    join = true;
  } else if (c != 0 && typed_.size() < 40) {
    typed_ += c;
    rebuild_ = true;
  }
  if (rebuild_) ShowChoose();
  UpdateHover(g);
  // The click is read after the redraw and UpdateHover, so HoverTag refers to the rows now shown.
  if (TakeClick(g)) {
    const int tag = g.menu.HoverTag;
    if (tag == kTagBack) {
      quit_ = true;
    } else if (tag == kTagHostGame) {
      PlaySound(g.audio, g.match.settings.game, "menuclick.mp3", 0);
      Open(true, "", net::kDefaultPort);
    } else if (tag == kTagJoinGame) {
      join = true;
    } else if (tag >= kTagFoundHost && tag < kTagFoundHost + kFoundRows &&
               static_cast<size_t>(tag - kTagFoundHost) < found_.size()) {
      PlaySound(g.audio, g.match.settings.game, "menuclick.mp3", 0);
      const net::FoundHost& h = found_[static_cast<size_t>(tag - kTagFoundHost)];
      Open(false, h.address, h.port);
    }
  }
  // A click on a found host may already have opened the lobby this frame; the check on screen_
  // keeps Enter or "join" from opening a second session.
  if (join && screen_ == Screen::Choose) {
    PlaySound(g.audio, g.match.settings.game, "menuclick.mp3", 0);
    std::string address, error;
    uint16_t port = net::kDefaultPort;
    // Nothing typed: the first host that answers on the local network.
    if (typed_.empty() || SplitHostAddress(typed_, address, port, error)) {
      Open(false, address, port);
    } else {
      Status("the address " + error);
    }
  }
}

void NetWindow::ShowLobby() {
  Game& g = g_;
  net::NetSession& s = *session_;
  for (auto& list : g.menu.lists) list.Clear();
  ShowTitle(g);
  TMenuZoznam& list = g.menu.MainList();
  std::string heading;
  if (o_.host) {
    heading = "your match - machines join at port " + std::to_string(s.Port());
  } else if (s.GetState() == net::NetSession::State::Connecting) {
    heading = o_.address.empty() ? "looking for a host on the local network"
                                 : "joining " + o_.address + ":" + std::to_string(o_.port);
  } else {
    heading = "in the lobby: the host starts the match";
  }
  AddText(g, 60, 150, kTagText, heading, 0.8);
  int y = 180;
  for (const net::LobbyEntry& e : s.Lobby()) {
    // Machines are numbered from 1 on screen; machine 0 is the host, and only the others show a
    // round trip.
    std::string line = "machine " + std::to_string(e.machine + 1) + "  " + Shown(e.name, 20);
    if (e.machine == 0) line += "  host";
    if (e.machine > 0) line += "  " + std::to_string(e.roundTripMs) + " ms";
    if (e.watcher) line += "  watching";
    int x = AddText(g, 60, y, kTagText, line, 0.8) + 8;
    // Its people, then its computer players, in their colours.
    for (const bool people : {true, false}) {
      // people and slots are bit sets over the player slots, and slots not in people are computer
      // players: for example, slots 0b0111 with people 0b0001 lists slot 0 under people and slots
      // 1 and 2 under computer.
      const uint16_t these = people ? e.people : static_cast<uint16_t>(e.slots & ~e.people);
      if (these == 0) continue;
      x = AddText(g, x, y, kTagText, people ? "people " : "computer ", 0.7);
      for (int slot = 0; slot < kPlayerSlots; ++slot) {
        if (!(these >> slot & 1)) continue;
        list.AddItem(g, x, y + 4, kTagText, ColourName(slot), false, 1.0, kOrdinaryWord);
        x += 18;
      }
      x += 10;
    }
    y += 24;
    // Rows start at y 180 and are 24 apart, so the list stops after its eighth row, at 348.
    if (y > 350) break;
  }
  if (o_.host) {
    list.AddItem(g, 270, 370, kTagStartDeathmatch, "deathmatch", true, 1.2, kOrdinaryWord);
    list.AddItem(g, 270, 400, kTagStartTeams, "team_deathmatch", true, 1.2, kOrdinaryWord);
  } else {
    list.AddItem(g, 270, 380, kTagText, "waiting", false, 1.2, kOrdinaryWord);
  }
  EndScreen(432, "network=lobby machines=" + std::to_string(s.Machines()));
}

void NetWindow::StepLobby() {
  Game& g = g_;
  net::NetSession& s = *session_;
  // Redrawn when what it shows changes (round trips in steps of ten milliseconds).
  std::string shown = std::to_string(static_cast<int>(s.GetState()));
  for (const net::LobbyEntry& e : s.Lobby()) {
    shown.append("|").append(std::to_string(e.machine)).append(e.name);
    shown.append(std::to_string(e.roundTripMs / 10)).append("/").append(std::to_string(e.slots));
    shown.append(e.watcher ? "w" : "");
  }
  if (shown != shownLobby_) {
    shownLobby_ = shown;
    rebuild_ = true;
  }
  if (rebuild_) ShowLobby();
  UpdateHover(g);
  std::string error;
  // With a machine count given, the host starts as soon as that many machines have joined, in
  // teams when o_.start is 2; a failure ends the window with code 1. Clicks are not handled on
  // these frames.
  if (o_.host && o_.machines > 0 && s.Machines() >= o_.machines) {
    s.SetTeamMode(o_.start == 2 ? 1 : 0);
    if (!s.StartMatch(error)) {
      PrintMessage(error);
      code_ = 1;
      quit_ = true;
    }
    return;
  }
  if (!TakeClick(g)) return;
  const int tag = g.menu.HoverTag;
  if (tag == kTagBack) {
    PlaySound(g.audio, g.match.settings.game, "menuclick.mp3", 0);
    // Opened from the menu, "back" returns to the choose screen; otherwise it leaves the window.
    if (fromMenu_) {
      Close("");
    } else {
      quit_ = true;
    }
  } else if (o_.host && (tag == kTagStartDeathmatch || tag == kTagStartTeams)) {
    // Team mode 1 is team deathmatch and 0 is deathmatch; a refused start only shows why, and the
    // lobby stays.
    s.SetTeamMode(tag == kTagStartTeams ? 1 : 0);
    if (s.StartMatch(error)) {
      PlaySound(g.audio, g.match.settings.game, "menuclick.mp3", 0);
    } else {
      Status(error);
    }
  }
}

}  // namespace tdx
