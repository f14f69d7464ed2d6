// What the GL pixel tests share: a virtual X display of their own, so they run the same
// on a desktop, in a terminal without one and in CI, and the unpaced window they draw into.
#pragma once

#include <signal.h>
#include <sys/prctl.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "platform/platform.h"

namespace tdx::testing {

// An Xvfb started by the test and ended by its PID. Its 16:9 screen gives the full-screen
// view black bars, so the letterbox mapping is exercised. Xvfb picks a free display number
// itself (-displayfd) and writes it once it accepts clients, so tests started together never
// race for one, and nothing waits on the wall clock. It dies with the test process too.
class OwnDisplay {
 public:
  OwnDisplay() = default;
  OwnDisplay(const OwnDisplay&) = delete;
  OwnDisplay& operator=(const OwnDisplay&) = delete;
  ~OwnDisplay() { Stop(); }

  // Starts the display and points DISPLAY at it (SDL and xdotool read it from there).
  bool Start(std::string& error) {
    if (pid_ > 0) return true;
    int ready[2];
    if (pipe(ready) != 0) {
      error = std::string("no pipe for Xvfb: ") + std::strerror(errno);
      return false;
    }
    std::FILE* log = std::tmpfile();  // Xvfb's own complaints, shown if it does not start
    const std::string fd = std::to_string(ready[1]);
    std::vector<std::string> args = {"Xvfb",        "-displayfd", fd,    "-screen", "0",
                                     "1280x720x24", "-nolisten",  "tcp", "-noreset"};
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    if (pid < 0) {
      error = std::string("could not start Xvfb: ") + std::strerror(errno);
      close(ready[0]);
      close(ready[1]);
      if (log) std::fclose(log);
      return false;
    }
    if (pid == 0) {
      prctl(PR_SET_PDEATHSIG, SIGTERM);
      if (getppid() != parent) _exit(1);
      close(ready[0]);
      if (log) {
        dup2(fileno(log), STDOUT_FILENO);
        dup2(fileno(log), STDERR_FILENO);
      }
      execvp(argv[0], argv.data());
      _exit(127);
    }
    pid_ = pid;
    close(ready[1]);
    std::string number;
    for (;;) {
      char c;
      const ssize_t n = read(ready[0], &c, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n != 1 || c == '\n') break;
      number += c;
    }
    close(ready[0]);
    if (number.empty()) {
      int status = 0;
      waitpid(pid_, &status, 0);
      pid_ = -1;
      error = WIFEXITED(status) && WEXITSTATUS(status) == 127
                  ? "Xvfb is missing (scripts/install-deps installs the xvfb package)"
                  : "Xvfb did not start: " + Tail(log);
      if (log) std::fclose(log);
      return false;
    }
    if (log) std::fclose(log);
    if (const char* old = std::getenv("DISPLAY")) oldDisplay_ = std::make_unique<std::string>(old);
    setenv("DISPLAY", (":" + number).c_str(), 1);
    // The X display, whatever the surroundings ask for.
    unsetenv("WAYLAND_DISPLAY");
    setenv("SDL_VIDEODRIVER", "x11", 1);
    return true;
  }

  void Stop() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    int status = 0;
    waitpid(pid_, &status, 0);
    pid_ = -1;
    if (oldDisplay_) {
      setenv("DISPLAY", oldDisplay_->c_str(), 1);
    } else {
      unsetenv("DISPLAY");
    }
    oldDisplay_.reset();
  }

 private:
  static std::string Tail(std::FILE* log) {
    if (!log) return "(no log)";
    std::string text;
    std::rewind(log);
    char buffer[512];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, log)) > 0) text.append(buffer, n);
    if (text.size() > 2000) text = text.substr(text.size() - 2000);
    return text;
  }

  pid_t pid_ = -1;
  std::unique_ptr<std::string> oldDisplay_;
};

// A window for pixel tests: no vsync, no pacing, no message boxes. Null with `error` set
// when no view can be had.
inline std::unique_ptr<Platform> OpenTestWindow(std::string& error) {
  setenv("TANDRIX_NO_MESSAGE_BOX", "1", 1);
  PlatformOptions options;
  options.windowed = true;
  options.vsync = false;
  options.paced = false;
  return Platform::Create(options, error);
}

}  // namespace tdx::testing
