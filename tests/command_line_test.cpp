// The command line read into the options: each value lands in its own field (an optional
// value taken only when it is there), and a bad or missing value is refused with the words
// the player sees. The refusals of options that cannot work together, and the exit codes,
// are checked by tests/scripts/game_startup.sh.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/app.h"

namespace tdx {
namespace {

// Words splits on single spaces only. "a  b" gives "a", "", "b", while a trailing space adds no
// word and an empty line gives no words at all.
std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  size_t at = 0;
  while (at < line.size()) {
    const size_t space = line.find(' ', at);
    words.push_back(line.substr(at, space == std::string::npos ? std::string::npos : space - at));
    if (space == std::string::npos) break;
    at = space + 1;
  }
  return words;
}

// The fields a case looks at, written out so a value that lands in the wrong field shows.
std::string Fields(const AppOptions& o) {
  std::string s;
  s += o.windowed ? " windowed" : "";
  s += o.headless ? " headless" : "";
  s += o.trace ? " trace" : "";
  s += o.debug ? " debug" : "";
  s += o.classic ? " classic" : "";
  if (o.frames >= 0) s += " frames=" + std::to_string(o.frames);
  // std::to_string prints a double with six decimals, which is why the cases read
  // "fixedDt=0.001000".
  if (o.fixedDt > 0) s += " fixedDt=" + std::to_string(o.fixedDt);
  if (o.seeded) s += " seed=" + std::to_string(o.seed);
  if (!o.screenshot.empty()) s += " screenshot=" + o.screenshot;
  // start is printed as its number: deathmatch gives 1 and team_deathmatch gives 2.
  if (o.start != 0) s += " start=" + std::to_string(o.start);
  if (!o.record.empty()) s += " record=" + o.record;
  if (!o.replay.empty()) s += " replay=" + o.replay;
  if (!o.exportVideo.empty()) s += " export=" + o.exportVideo;
  s += o.host ? " host" : "";
  s += o.join ? " join" : "";
  s += o.watch ? " watch" : "";
  if (o.port != 0) s += " port=" + std::to_string(o.port);
  if (!o.address.empty()) s += " address=" + o.address;
  if (o.machines != 0) s += " machines=" + std::to_string(o.machines);
  if (o.inputDelay != 0) s += " inputDelay=" + std::to_string(o.inputDelay);
  if (o.scripted) s += " scripted=" + std::to_string(o.scriptSeed);
  s += o.realtime ? " realtime" : "";
  s += o.help ? " help" : "";
  s += o.version ? " version" : "";
  return s.empty() ? s : s.substr(1);
}

TEST(CommandLine, EachValueLandsInItsField) {
  struct Case {
    const char* line;
    ParseResult result;
    const char* fields;
  };
  // The expected text follows the order of Fields, not the order of the command line. So "--host
  // 3000 --start deathmatch --headless" reads "headless start=1 host port=3000". --host and --join
  // take the port 24512 unless a number or ADDRESS:PORT follows. A word that starts with "--" is
  // not taken as the address.
  const Case cases[] = {
      {"--windowed --trace --debug --classic", ParseResult::Run, "windowed trace debug classic"},
      {"--headless --frames 0", ParseResult::Run, "headless frames=0"},
      {"--frames 9223372036854775807", ParseResult::Run, "frames=9223372036854775807"},
      {"--fixed-dt 0.001", ParseResult::Run, "fixedDt=0.001000"},
      {"--fixed-dt 10", ParseResult::Run, "fixedDt=10.000000"},
      {"--seed 18446744073709551615 --start team_deathmatch", ParseResult::Run,
       "seed=18446744073709551615 start=2"},
      {"--seed 0 --start deathmatch", ParseResult::Run, "seed=0 start=1"},
      {"--screenshot a.png --record b.tdxr", ParseResult::Run, "screenshot=a.png record=b.tdxr"},
      {"--replay r.tdxr --export v.mp4", ParseResult::Run, "replay=r.tdxr export=v.mp4"},
      // The port is the default unless a whole number follows.
      {"--host", ParseResult::Run, "host port=24512"},
      {"--host 3000 --start deathmatch --machines 12 --headless --realtime", ParseResult::Run,
       "headless start=1 host port=3000 machines=12 realtime"},
      {"--join", ParseResult::Run, "join port=24512"},
      {"--join --watch", ParseResult::Run, "join watch port=24512"},
      {"--join example.org --input-delay 4", ParseResult::Run,
       "join port=24512 address=example.org inputDelay=4"},
      {"--join 10.0.0.2:65535 --watch", ParseResult::Run, "join watch port=65535 address=10.0.0.2"},
      {"--headless --script-people 18446744073709551615", ParseResult::Run,
       "headless scripted=18446744073709551615"},
      {"-h", ParseResult::Exit, "help"},
      {"--version --help", ParseResult::Exit, "help version"},
  };
  for (const Case& c : cases) {
    AppOptions o;
    std::string error;
    // The error text is printed too, so a case that fails with Usage shows its reason.
    EXPECT_EQ(ParseCommandLine(Words(c.line), o, error), c.result) << c.line << ": " << error;
    EXPECT_EQ(Fields(o), c.fields) << c.line;
  }
  // An empty argument list runs with every field at its default.
  AppOptions none;
  std::string error;
  EXPECT_EQ(ParseCommandLine({}, none, error), ParseResult::Run);
  EXPECT_EQ(Fields(none), "");
}

TEST(CommandLine, BadValuesAreRefusedWithTheReason) {
  struct Case {
    std::vector<std::string> args;
    const char* error;
  };
  // These are the limits just past each range: 2^63 for frames, 2^64 and -1 for seed, 0 for ports
  // and machines. A leading "+" is refused, and the start name is matched with its exact case. A
  // lone "--frames" has no value after it, a single-dash "-help" is unknown, and a loose word like
  // "game" is reported as an unknown option.
  const Case cases[] = {
      {{"--frames"}, "--frames needs a value"},
      {{"--headless", "--replay"}, "--replay needs a value"},
      {{"--frames", "9223372036854775808"},
       "--frames needs a whole number of frames, not '9223372036854775808'"},
      {{"--frames", "+5"}, "--frames needs a whole number of frames, not '+5'"},
      {{"--fixed-dt", "0"}, "--fixed-dt needs seconds from 0.001 to 10, not '0'"},
      {{"--seed", "18446744073709551616"},
       "--seed needs a whole number from 0 to 18446744073709551615, not '18446744073709551616'"},
      {{"--seed", "-1"}, "--seed needs a whole number from 0 to 18446744073709551615, not '-1'"},
      {{"--screenshot", ""}, "--screenshot needs a file name"},
      {{"--export", ""}, "--export needs a file name"},
      {{"--start", "Deathmatch"}, "--start needs deathmatch or team_deathmatch, not 'Deathmatch'"},
      {{"--host", "0"}, "--host needs a port from 1 to 65535, not '0'"},
      {{"--join", "a:0"},
       "--join needs ADDRESS or ADDRESS:PORT with a port from 1 to 65535, not 'a:0'"},
      {{"--join", ":7"}, "--join needs the host's name or address"},
      {{"--machines", "0"}, "--machines needs a whole number from 1 to 12, not '0'"},
      {{"--input-delay", "x"}, "--input-delay needs a whole number from 0 to 4, not 'x'"},
      {{"--script-people", "1.5"},
       "--script-people needs a whole number from 0 to 18446744073709551615, not '1.5'"},
      {{"-help"}, "unknown option '-help'"},
      {{"--windowed", "game"}, "unknown option 'game'"},
  };
  for (const Case& c : cases) {
    AppOptions o;
    std::string error;
    // Every bad value gives Usage together with the exact sentence the player reads, compared
    // whole.
    EXPECT_EQ(ParseCommandLine(c.args, o, error), ParseResult::Usage) << c.error;
    EXPECT_EQ(error, c.error);
  }
}

}  // namespace
}  // namespace tdx
