// The replays screen's list: read from the folder without playing anything, newest first,
// with damaged and foreign recordings listed as such.
#include "app/replay_list.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <numeric>

#include "app/match_tape.h"
#include "app/replay.h"
#include "match/snapshot.h"

namespace tdx {
namespace {

namespace fs = std::filesystem;

// The committed recordings, only ever copied from, so each test works on its own copies in a
// temporary folder.
const fs::path kRecordings = fs::path(TANDRIX_SOURCE_DIR) / "tests/replays";

TEST(ReplayList, ListsNewestFirstWithWhoPlayedAndTheScoreAndSaysWhatCannotBePlayed) {
  // Named with the process id so parallel runs do not share a folder, and emptied first so a
  // killed earlier run cannot add entries.
  const fs::path dir =
      fs::temp_directory_path() / ("tdx_replay_list_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / kReplayFolder);
  const fs::path folder = dir / kReplayFolder;
  fs::copy_file(kRecordings / "match/bonuses.tdxr", folder / "match-20260101-120000-001.tdxr");
  fs::copy_file(kRecordings / "match/people_and_computers.tdxr",
                folder / "kept-20260102-120000-001.tdxr");
  // A format 1 recording of the devices. It should still list as playable, with its format given
  // as 1.
  fs::copy_file(kRecordings / "bonuses.tdxr", folder / "match-20260103-120000-001.tdxr");  // keys
  {
    // Cut short in its frames.
    std::ifstream in(kRecordings / "match/bonuses.tdxr", std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Two thirds of the bytes keep the header readable but cut off the frames, so the listing must
    // report damage instead of dropping the file.
    std::ofstream(folder / "match-20260104-120000-001.tdxr", std::ios::binary)
        << bytes.substr(0, bytes.size() * 2 / 3);
  }
  {
    // Recorded under other rules: a whole file, but not ours to play.
    TapeHeader header;
    header.version = "0.1";
    // One rules version past the current one: a complete file that the listing marks as recorded
    // under other rules and unplayable.
    header.rules = kRulesVersion + 1;
    header.snapshot = SaveSnapshot(*std::make_unique<Match>());
    TapeWriter w;
    std::string error;
    ASSERT_TRUE(w.Open((folder / "match-20260105-120000-001.tdxr").string(), header, error))
        << error;
    ASSERT_TRUE(w.Finish(error)) << error;
  }
  // Not a .tdxr recording. Six files are written, but only five are expected in the list.
  std::ofstream(folder / "notes.txt") << "a player's own file";

  const std::vector<ReplayListing> list = ListReplays(dir.string());
  ASSERT_EQ(list.size(), 5u);
  std::vector<std::string> names;
  for (const ReplayListing& r : list) names.push_back(r.name);
  // The date stamps in the names ascend as the files are copied. The kept- recording takes its
  // place by that stamp despite its different prefix.
  EXPECT_EQ(names, (std::vector<std::string>{
                       "match-20260105-120000-001.tdxr", "match-20260104-120000-001.tdxr",
                       "match-20260103-120000-001.tdxr", "kept-20260102-120000-001.tdxr",
                       "match-20260101-120000-001.tdxr"}));

  const ReplayListing& foreign = list[0];
  EXPECT_TRUE(foreign.otherRules);
  EXPECT_EQ(foreign.version, "0.1");
  EXPECT_FALSE(foreign.Playable());

  const ReplayListing& cut = list[1];
  EXPECT_FALSE(cut.Playable());
  // The damage message names the file, so a player can tell which recording it is.
  EXPECT_NE(cut.damage.find(cut.name), std::string::npos) << cut.damage;

  const ReplayListing& keys = list[2];
  EXPECT_EQ(keys.format, 1);
  EXPECT_TRUE(keys.Playable());
  EXPECT_TRUE(keys.olderRules);

  for (const ReplayListing* r : {&list[3], &list[4]}) {
    SCOPED_TRACE(r->name);
    EXPECT_EQ(r->format, 2);
    EXPECT_TRUE(r->Playable()) << r->damage;
    EXPECT_TRUE(r->olderRules) << "recorded under the first rules";
    // Only list[3] carries the kept- prefix, so only it reports kept.
    EXPECT_EQ(r->kept, r == &list[3]);
    EXPECT_GE(r->players.size(), 2u);
    EXPECT_GE(r->rounds, 2);
    const int won = std::accumulate(r->wins.begin(), r->wins.end(), 0);
    EXPECT_GT(won, 0);
    // Drawn rounds add to nobody's wins, so the sum can fall short of the round count but never
    // exceed it.
    EXPECT_LE(won, r->rounds);  // draws go to nobody
    EXPECT_GT(r->seconds, 10.0);
    EXPECT_GT(r->when, 0);
  }
  // The match of people and computer players says which is which.
  const auto& people = list[3].players;
  EXPECT_TRUE(std::any_of(people.begin(), people.end(), [](const auto& p) { return p.person; }));
  EXPECT_TRUE(std::any_of(people.begin(), people.end(), [](const auto& p) { return !p.person; }));
  fs::remove_all(dir);
}

TEST(ReplayList, FilesDatedAheadOfTheClockNeverBuryTheMatchJustPlayed) {
  const fs::path dir =
      fs::temp_directory_path() / ("tdx_replay_list_ahead_" + std::to_string(::getpid()));
  fs::remove_all(dir);
  const fs::path folder = dir / kReplayFolder;
  fs::create_directories(folder);
  // Copied from a machine whose clock ran years ahead: names and file times in 2099.
  for (const char* name : {"match-20991231-235900-001.tdxr", "kept-20991231-235901-001.tdxr"}) {
    fs::copy_file(kRecordings / "match/bonuses.tdxr", folder / name);
    // Seventy years past now, both for the file time and for the dates in the names.
    fs::last_write_time(folder / name,
                        fs::file_time_type::clock::now() + std::chrono::hours(24 * 365 * 70));
  }
  fs::copy_file(kRecordings / "match/bonuses.tdxr", folder / "match-20260101-120000-001.tdxr");
  // A day in the past: an ordinary older recording.
  fs::last_write_time(folder / "match-20260101-120000-001.tdxr",
                      fs::file_time_type::clock::now() - std::chrono::hours(24));
  // The match just played, its name from today's clock.
  fs::copy_file(kRecordings / "match/people_and_computers.tdxr",
                folder / "match-20261213-120000-001.tdxr");

  std::vector<std::string> names;
  for (const ReplayListing& r : ListReplays(dir.string())) names.push_back(r.name);
  // The match just played comes first even though its name's date is earlier than 2099. Files
  // dated past the clock sink below every present one, and among themselves they still go newest
  // first (235901 before 235900).
  EXPECT_EQ(names, (std::vector<std::string>{
                       "match-20261213-120000-001.tdxr", "match-20260101-120000-001.tdxr",
                       "kept-20991231-235901-001.tdxr", "match-20991231-235900-001.tdxr"}));
  fs::remove_all(dir);
}

// A missing folder gives an empty list rather than an error.
TEST(ReplayList, NoFolderListsNothing) { EXPECT_TRUE(ListReplays("/nonexistent/tandrix").empty()); }

}  // namespace
}  // namespace tdx
