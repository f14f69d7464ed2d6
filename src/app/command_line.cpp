// The command line: every option is a row of one table (its name, how its value is read
// and checked, where it goes in AppOptions, its help), read by one loop; then the options
// that cannot work together are refused.
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/app.h"
#include "assets/quoted_input.h"
#include "net/packets.h"

namespace tdx {

namespace {

// Whole numbers on the command line are plain decimal digits: no sign, no spaces, and
// nothing beyond what 64 bits hold.
bool ParseCount(const std::string& s, unsigned long long& out) {
  if (s.empty() || s.size() > 20) return false;
  for (char c : s) {
    if (c < '0' || c > '9') return false;
  }
  errno = 0;
  char* end = nullptr;
  unsigned long long v = std::strtoull(s.c_str(), &end, 10);
  if (errno != 0 || *end != '\0') return false;
  out = v;
  return true;
}

bool ParseDouble(const std::string& s, double& out) {
  if (s.empty()) return false;
  errno = 0;
  char* end = nullptr;
  double v = std::strtod(s.c_str(), &end);
  if (errno != 0 || *end != '\0') return false;
  out = v;
  return true;
}

// Which argument, if any, is an option's value.
enum class Take : uint8_t {
  Nothing,
  Next,             // the next argument, which must be there
  NextIfCount,      // the next argument when it is a whole number
  NextIfNotOption,  // the next argument unless it begins with "--"
};

// How the value is read and checked.
enum class Value : uint8_t {
  None,
  Count,        // a whole number from `low` to `high`
  Seconds,      // a number of seconds from `lowSeconds` to `highSeconds`
  FileName,     // any name but an empty one
  Mode,         // deathmatch (1) or team_deathmatch (2)
  HostAddress,  // ADDRESS or ADDRESS:PORT
};

// What was read, for the row to put in its place.
struct Given {
  bool present = false;  // an optional value was there
  unsigned long long count = 0;
  double seconds = 0;
  std::string text;
  uint16_t port = 0;
};

struct Option {
  const char* name;
  const char* alias;  // another spelling, or nullptr
  Take take;
  Value value;
  unsigned long long low, high;
  double lowSeconds, highSeconds;
  // What the refusal of a bad value says is needed ("needs WANTS, not 'VALUE'"); nullptr:
  // "a whole number from LOW to HIGH".
  const char* wants;
  void (*put)(AppOptions& o, const Given& v);
  const char* usage;  // "NAME ARG": the help's left column
  const char* help;   // one line of help per '\n'
};

constexpr unsigned long long kNoLow = 0, kNoHigh = 0;

// The order of the help.
const Option kOptions[] = {
    {"--windowed", nullptr, Take::Nothing, Value::None, kNoLow, kNoHigh, 0, 0, nullptr,
     [](AppOptions& o, const Given&) { o.windowed = true; }, "--windowed",
     "open a window instead of full screen"},
    {"--headless", nullptr, Take::Nothing, Value::None, kNoLow, kNoHigh, 0, 0, nullptr,
     [](AppOptions& o, const Given&) { o.headless = true; }, "--headless",
     "no window, no sound device (everything else runs)"},
    {"--frames", nullptr, Take::Next, Value::Count, 0, static_cast<unsigned long long>(LLONG_MAX),
     0, 0, "a whole number of frames",
     [](AppOptions& o, const Given& v) { o.frames = static_cast<long long>(v.count); },
     "--frames N", "stop after N frames"},
    // A step shorter than a millisecond makes a match of hours take billions of frames.
    {"--fixed-dt", nullptr, Take::Next, Value::Seconds, kNoLow, kNoHigh, kShortestFixedStep,
     kLongestFixedStep, "seconds from 0.001 to 10",
     [](AppOptions& o, const Given& v) { o.fixedDt = v.seconds; }, "--fixed-dt S",
     "advance the clock by exactly S seconds each frame"},
    {"--seed", nullptr, Take::Next, Value::Count, 0, ULLONG_MAX, 0, 0, nullptr,
     [](AppOptions& o, const Given& v) {
       o.seeded = true;
       o.seed = v.count;
     },
     "--seed N", "seed the random generator with N"},
    {"--screenshot", nullptr, Take::Next, Value::FileName, kNoLow, kNoHigh, 0, 0, nullptr,
     [](AppOptions& o, const Given& v) { o.screenshot = v.text; }, "--screenshot FILE",
     "save the last rendered frame (.bmp or .png)"},
    {"--trace", nullptr, Take::Nothing, Value::None, kNoLow, kNoHigh, 0, 0, nullptr,
     [](AppOptions& o, const Given&) { o.trace = true; }, "--trace",
     "print a line for every change of game phase and\n"
     "round=N winner=W digest=HEX for every scored round"},
    {"--debug", nullptr, Take::Nothing, Value::None, kNoLow, kNoHigh, 0, 0, nullptr,
     [](AppOptions& o, const Given&) { o.debug = true; }, "--debug",
     "print the effect-channel activity every frame"},
    {"--classic", nullptr, Take::Nothing, Value::None, kNoLow, kNoHigh, 0, 0, nullptr,
     [](AppOptions& o, const Given&) { o.classic = true; }, "--classic",
     "show the screens as the game always drew them: no labels,\n"
     "notices, winner lines, set-up help or palettes of ours,\n"
     "for this run (classic = yes in tandrix-look.ini: always)"},
    {"--start", nullptr, Take::Next, Value::Mode, kNoLow, kNoHigh, 0, 0,
     "deathmatch or team_deathmatch",
     [](AppOptions& o, const Given& v) { o.start = static_cast<int>(v.count); }, "--start MODE",
     "begin a deathmatch or team_deathmatch at once; with\n"
     "--headless the program ends at the final screen"},
    {"--record", nullptr, Take::Next, Value::FileName, kNoLow, kNoHigh, 0, 0, nullptr,
     [](AppOptions& o, const Given& v) { o.record = v.text; }, "--record FILE",
     "record the match played (with --replay: a recording\n"
     "of the older kind is written anew as a match)"},
    {"--replay", nullptr, Take::Next, Value::FileName, kNoLow, kNoHigh, 0, 0, nullptr,
     [](AppOptions& o, const Given& v) { o.replay = v.text; }, "--replay FILE",
     "play a recording back and check its round digests"},
    {"--export", nullptr, Take::Next, Value::FileName, kNoLow, kNoHigh, 0, 0, nullptr,
     [](AppOptions& o, const Given& v) { o.exportVideo = v.text; }, "--export FILE",
     "with --replay: turn the recording into a video (.mp4,\n"
     ".webm, ...) at sixty frames a second with its sound,\n"
     "drawn off-screen and encoded by the ffmpeg program"},
    {"--host", nullptr, Take::NextIfCount, Value::Count, 1, 65535, 0, 0, "a port from 1 to 65535",
     [](AppOptions& o, const Given& v) {
       o.host = true;
       o.port = v.present ? static_cast<uint16_t>(v.count) : net::kDefaultPort;
     },
     "--host [PORT]",
     "host a network match (port 24512 unless given); in a\n"
     "window its lobby starts it, see --start and --machines"},
    // Without an address the machine looks for a host on the local network.
    {"--join", nullptr, Take::NextIfNotOption, Value::HostAddress, kNoLow, kNoHigh, 0, 0, nullptr,
     [](AppOptions& o, const Given& v) {
       o.join = true;
       o.port = v.present ? v.port : net::kDefaultPort;
       if (v.present) o.address = v.text;
     },
     "--join [ADDR[:PORT]]",
     "join the network match hosted at ADDR, or the\n"
     "first host found on the local network"},
    {"--watch", nullptr, Take::Nothing, Value::None, kNoLow, kNoHigh, 0, 0, nullptr,
     [](AppOptions& o, const Given&) { o.watch = true; }, "--watch",
     "with --join: only watch the match, from its start,\n"
     "whenever joining"},
    {"--machines", nullptr, Take::Next, Value::Count, 1, net::kMaxMachines, 0, 0, nullptr,
     [](AppOptions& o, const Given& v) { o.machines = static_cast<int>(v.count); }, "--machines N",
     "with --host and --start: begin once N machines\n"
     "(the host too) are there"},
    {"--input-delay", nullptr, Take::Next, Value::Count, 0, 4, 0, 0, nullptr,
     [](AppOptions& o, const Given& v) { o.inputDelay = static_cast<int>(v.count); },
     "--input-delay N",
     "frames from a key to its frame in a network match,\n"
     "0 to 4 (0 unless given)"},
    {"--realtime", nullptr, Take::Nothing, Value::None, kNoLow, kNoHigh, 0, 0, nullptr,
     [](AppOptions& o, const Given&) { o.realtime = true; }, "--realtime",
     "with --headless: a network match runs at sixty\n"
     "frames a second, as in a window"},
    {"--script-people", nullptr, Take::Next, Value::Count, 0, ULLONG_MAX, 0, 0, nullptr,
     [](AppOptions& o, const Given& v) {
       o.scripted = true;
       o.scriptSeed = v.count;
     },
     "--script-people N",
     "with --headless: people's keys follow a fixed\n"
     "pattern from N (for tests)"},
    {"--help", "-h", Take::Nothing, Value::None, kNoLow, kNoHigh, 0, 0, nullptr,
     [](AppOptions& o, const Given&) { o.help = true; }, "--help", "show this help"},
    {"--version", nullptr, Take::Nothing, Value::None, kNoLow, kNoHigh, 0, 0, nullptr,
     [](AppOptions& o, const Given&) { o.version = true; }, "--version", "show the version"},
};

const Option* FindOption(const std::string& a) {
  for (const Option& option : kOptions) {
    if (a == option.name || (option.alias && a == option.alias)) return &option;
  }
  return nullptr;
}

// The value `v` of `option` (given as `a`) read into `out`; false with the refusal.
bool ReadValue(const Option& option, const std::string& a, const std::string& v, Given& out,
               std::string& error) {
  const auto needs = [&](const std::string& wants) {
    error = a + " needs " + wants + ", not '" + QuotedInput(v) + "'";
    return false;
  };
  switch (option.value) {
    case Value::None: return true;
    case Value::Count:
      if (!ParseCount(v, out.count) || out.count < option.low || out.count > option.high) {
        return needs(option.wants ? option.wants
                                  : "a whole number from " + std::to_string(option.low) + " to " +
                                        std::to_string(option.high));
      }
      return true;
    case Value::Seconds:
      if (!ParseDouble(v, out.seconds) || !(out.seconds >= option.lowSeconds) ||
          out.seconds > option.highSeconds) {
        return needs(option.wants);
      }
      return true;
    case Value::FileName:
      if (v.empty()) {
        error = a + " needs a file name";
        return false;
      }
      out.text = v;
      return true;
    case Value::Mode:
      if (v != "deathmatch" && v != "team_deathmatch") return needs(option.wants);
      out.count = v == "deathmatch" ? 1 : 2;
      return true;
    case Value::HostAddress:
      if (!SplitHostAddress(v, out.text, out.port, error)) {
        error = a + " " + error;
        return false;
      }
      return true;
  }
  return true;
}

// Options that cannot work together, and what the refusal says.
struct Conflict {
  bool (*found)(const AppOptions& o);
  const char* message;
};

bool Network(const AppOptions& o) { return o.host || o.join; }

const Conflict kConflicts[] = {
    // A recording brings its own seed, start, clock and input.
    {[](const AppOptions& o) {
       return !o.replay.empty() && (o.seeded || o.start != 0 || o.fixedDt > 0);
     },
     "--replay cannot be combined with --seed, --start or --fixed-dt"},
    {[](const AppOptions& o) { return !o.exportVideo.empty() && o.replay.empty(); },
     "--export needs --replay: the recording to turn into a video"},
    // A video is drawn off-screen from the recording alone, and is its only output.
    {[](const AppOptions& o) {
       return !o.exportVideo.empty() &&
              (o.windowed || o.headless || !o.record.empty() || !o.screenshot.empty());
     },
     "--export cannot be combined with --windowed, --headless, --record or --screenshot"},
    {[](const AppOptions& o) { return o.host && o.join; },
     "--host and --join cannot be combined: a machine hosts or joins"},
    {[](const AppOptions& o) { return o.watch && !o.join; }, "--watch needs --join"},
    {[](const AppOptions& o) { return Network(o) && !o.replay.empty(); },
     "--replay cannot be combined with --host or --join"},
    {[](const AppOptions& o) { return o.machines > 0 && !(o.host && o.start != 0); },
     "--machines needs --host and --start"},
    // In a window the host's lobby has the words to start the match; headless, nobody is
    // there to click them.
    {[](const AppOptions& o) { return o.host && o.headless && (o.start == 0 || o.machines == 0); },
     "--headless --host needs --start and --machines"},
    {[](const AppOptions& o) { return o.host && o.start != 0 && o.machines == 0; },
     "--host --start needs --machines: how many machines to begin with"},
    {[](const AppOptions& o) { return o.realtime && !(Network(o) && o.headless); },
     "--realtime needs --headless with --host or --join"},
    {[](const AppOptions& o) { return o.scripted && !o.headless; },
     "--script-people needs --headless"},
};

// The help's left column is this wide; a longer entry gets one space.
constexpr size_t kUsageColumn = 19;

}  // namespace

std::string UsageText() {
  std::string text =
      "usage: tandrix [options]\n"
      "Run from a game folder (a working directory holding pak/), it keeps its set-up\n"
      "and replays there. Installed, it reads its archives from $TANDRIX_DATA_DIR\n"
      "(else " TANDRIX_INSTALLED_DATA_DIR
      "), keeps tandrix.cfg in $XDG_CONFIG_HOME/tandrix\n"
      "(~/.config/tandrix) and replays in $XDG_DATA_HOME/tandrix/replays\n"
      "(~/.local/share/tandrix/replays).\n";
  for (const Option& option : kOptions) {
    const std::string left = option.usage;
    text +=
        "  " + left + std::string(left.size() < kUsageColumn ? kUsageColumn - left.size() : 1, ' ');
    for (const char* c = option.help; *c; ++c) {
      text += *c;
      if (*c == '\n') text += std::string(2 + kUsageColumn, ' ');
    }
    text += "\n";
  }
  return text;
}

bool SplitHostAddress(const std::string& text, std::string& address, uint16_t& port,
                      std::string& error) {
  const size_t colon = text.rfind(':');
  address = colon == std::string::npos ? text : text.substr(0, colon);
  port = net::kDefaultPort;
  unsigned long long n = 0;
  if (colon != std::string::npos &&
      (!ParseCount(text.substr(colon + 1), n) || n < 1 || n > 65535)) {
    error = "needs ADDRESS or ADDRESS:PORT with a port from 1 to 65535, not '" + QuotedInput(text) +
            "'";
    return false;
  }
  if (colon != std::string::npos) port = static_cast<uint16_t>(n);
  if (address.empty()) {
    error = "needs the host's name or address";
    return false;
  }
  return true;
}

ParseResult ParseCommandLine(const std::vector<std::string>& args, AppOptions& o,
                             std::string& error) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const Option* option = FindOption(a);
    if (!option) {
      error = "unknown option '" + QuotedInput(a) + "'";
      return ParseResult::Usage;
    }
    const bool more = i + 1 < args.size();
    unsigned long long n = 0;
    Given given;
    switch (option->take) {
      case Take::Nothing: break;
      case Take::Next:
        if (!more) {
          error = a + " needs a value";
          return ParseResult::Usage;
        }
        given.present = true;
        break;
      case Take::NextIfCount: given.present = more && ParseCount(args[i + 1], n); break;
      case Take::NextIfNotOption: given.present = more && args[i + 1].rfind("--", 0) != 0; break;
    }
    if (given.present && !ReadValue(*option, a, args[++i], given, error)) {
      return ParseResult::Usage;
    }
    option->put(o, given);
  }
  for (const Conflict& conflict : kConflicts) {
    if (conflict.found(o)) {
      error = conflict.message;
      return ParseResult::Usage;
    }
  }
  return (o.help || o.version) ? ParseResult::Exit : ParseResult::Run;
}

}  // namespace tdx
