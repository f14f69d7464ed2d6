// Network play in the game's window: the screens to host or join a match and its lobby
// (app/net_lobby.cpp), then the match (app/net_window.cpp).
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/net_match.h"
#include "net/link.h"
#include "net/session.h"

namespace tdx {

class FrameClock;
class Platform;
struct Game;

namespace netscreen {

// The network screens' words and rows (the main menu's tags end below these).
constexpr int kTagHostGame = 200;
constexpr int kTagJoinGame = 201;
constexpr int kTagBack = 202;
constexpr int kTagStartDeathmatch = 203;
constexpr int kTagStartTeams = 204;
constexpr int kTagText = 205;       // letters nobody clicks
constexpr int kTagFoundHost = 210;  // + the host's row
constexpr int kFoundRows = 5;

}  // namespace netscreen

// Network play in the window: from the main menu, a screen to host a match or join one (a
// host found on the local network, or an address typed in), the lobby, then the match; from
// the command line, straight to the lobby.
class NetWindow {
 public:
  NetWindow(Platform& platform, Game& g, FrameClock& clock, const AppOptions& o, bool fromMenu)
      : platform_(platform), g_(g), clock_(clock), o_(o), fromMenu_(fromMenu) {}

  // Until the players leave (from the command line: the match or the window ends). False
  // when the window was closed or the program is to end.
  bool Run();
  // The command line's exit code.
  int Code() const { return code_; }
  bool DrewFrame() const { return drewFrame_; }
  // Frames shown so far (counted against --frames).
  long long frames_ = 0;

 private:
  using Clock = std::chrono::steady_clock;
  enum class Screen : uint8_t { Choose, Lobby, Match };

  bool Open(bool host, const std::string& address, uint16_t port);
  // The session ended (or was left): its recording completed, and what went wrong said.
  void Close(const std::string& why);
  void ShowChoose();
  void StepChoose();
  void ShowLobby();
  void StepLobby();
  void EndScreen(int statusY, const std::string& traceLine);
  // False when the match is left.
  bool StepMatch();
  void Draw();
  void Status(const std::string& text) {
    status_ = text;
    rebuild_ = true;
  }

  Platform& platform_;
  Game& g_;
  FrameClock& clock_;
  AppOptions o_;
  bool fromMenu_;
  Screen screen_ = Screen::Choose;
  std::unique_ptr<net::NetSession> session_;
  std::unique_ptr<NetRecording> recording_;
  bool rebuild_ = true;
  std::string shownLobby_;
  std::string status_;
  std::string typed_;
  net::HostFinder finder_;
  std::vector<net::FoundHost> found_;
  Clock::time_point probedAt_{};
  std::array<uint8_t, 256> keys_{}, keysBefore_{};
  Clock::time_point playFrom_{};
  GamePhase traced_ = GamePhase::Loading;
  bool quit_ = false;        // leave the network screens
  bool endProgram_ = false;  // "exit_program" was clicked
  bool drewFrame_ = false;
  int code_ = 0;
};

}  // namespace tdx
