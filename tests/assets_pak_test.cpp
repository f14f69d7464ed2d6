// The archive operations the game calls: member matching, the bulk loaders' rules, and
// what a missing or damaged archive leaves behind.
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "app/game.h"
#include "assets/pak_archive.h"
#include "assets_fixture.h"

namespace tdx {
namespace {

using assets_testing::Bytes;
using assets_testing::Member;
using assets_testing::ScratchDir;
using assets_testing::SolidBmp;

PakMember WrongPassword(PakMember m) {
  m.password = "not the game's";
  return m;
}

// Trimming removes control characters and blanks only from the two ends. The inner space of "two
// words.bmp" stays. A name made only of blanks and a control byte trims to empty.
TEST(PakNames, TrimmedOfControlsAndBlanksAtBothEnds) {
  EXPECT_EQ(TrimMemberName("  logo.bmp\t\r\n"), "logo.bmp");
  // The explicit length of 10 keeps the two trailing NUL bytes in the string, which a plain
  // C-string literal would drop, so the test shows trailing NULs are removed.
  EXPECT_EQ(TrimMemberName(std::string("logo.bmp\0\0", 10)), "logo.bmp");
  EXPECT_EQ(TrimMemberName("two words.bmp"), "two words.bmp");
  EXPECT_EQ(TrimMemberName(" \x01 "), "");
  EXPECT_EQ(TrimMemberName("caf\xC3\xA9"), "caf\xC3\xA9");  // bytes above 127 are kept
}

// Names of seven or more characters lose their last seven, and shorter names come back whole. For
// example, "play_mi.bmp" has 11 characters, so 4 remain ("play"). "abcdefgh" has 8, leaving "a".
// "abcdefg" has exactly 7, leaving "". "abcdef" has 6 and is untouched.
TEST(PakNames, ItemMaterialCutsTheLastSevenCharacters) {
  const std::pair<const char*, const char*> cases[] = {{"play_mi.bmp", "play"},
                                                       {"empty_00.bmp", "empty"},
                                                       {"abcdefgh", "a"},
                                                       {"abcdefg", ""},
                                                       {"abcdef", "abcdef"},
                                                       {"a", "a"},
                                                       {"", ""}};
  for (const auto& [member, material] : cases)
    EXPECT_EQ(ItemMaterialName(member), material) << member;
}

// Lookup compares the whole trimmed name, case-sensitively. "LOGO.BMP" and the member under
// "pics/" do not answer "logo.bmp", and "logo" is not taken as a prefix. Of two members both
// stored as logo.bmp, the earlier one is returned. The stored name " padded.bmp " is found as
// "padded.bmp", so stored names are trimmed before comparing.
TEST(PakSingleMember, MatchesTheWholeNameExactlyAndTheFirstWins) {
  ScratchDir dir;
  dir.Pack("gfx.pak", {Member("pics/logo.bmp", "in a folder"), Member("LOGO.BMP", "other case"),
                       Member("logo.bmp", "first"), Member("logo.bmp", "second"),
                       Member(" padded.bmp ", "padded")});
  std::vector<uint8_t> out;
  // The pak folder is passed rather than an archive path; the bytes come from the gfx.pak packed
  // above.
  ASSERT_TRUE(ExtractGfxMember(dir.Path() + "/pak", "logo.bmp", out));
  EXPECT_EQ(out, Bytes("first"));
  ASSERT_TRUE(ExtractGfxMember(dir.Path() + "/pak", "padded.bmp", out));
  EXPECT_EQ(out, Bytes("padded"));
  EXPECT_FALSE(ExtractGfxMember(dir.Path() + "/pak", "logo", out));
  // A failed lookup clears out instead of leaving the "padded" bytes from the previous call.
  EXPECT_TRUE(out.empty());
  ASSERT_TRUE(ExtractGfxMember(dir.Path() + "/pak", "pics/logo.bmp", out));
  EXPECT_EQ(out, Bytes("in a folder"));
}

// ExtractPakMember only answers yes or no, while ExtractMember returns a PakStatus and fills
// detail. The four cases cover a member packed under another password, a name not in the archive,
// an archive never packed into this folder, and a file that is not an archive.
TEST(PakSingleMember, ReportsWhyNothingCameOut) {
  ScratchDir dir;
  dir.Pack("dat.pak", {Member("keys.dat", "1\n"), WrongPassword(Member("preload.dat", "x\n")),
                       Member("menu_items.dat", "never reached\n")});
  std::string bad = dir.Path() + "/pak/bad.pak";
  std::ofstream(bad) << "not an archive";

  std::vector<uint8_t> out;
  EXPECT_TRUE(ExtractPakMember(dir.Path() + "/pak", "keys.dat", "dat.pak", out));
  EXPECT_EQ(out, Bytes("1\n"));
  // A member past the damaged one is still found: a single-member walk skips what it
  // does not want without decoding it.
  EXPECT_TRUE(ExtractPakMember(dir.Path() + "/pak", "menu_items.dat", "dat.pak", out));

  struct Case {
    std::string archive, member;
    PakStatus status;
  };
  // gfx.pak is not packed in this test, so its path points at no file at all.
  const Case cases[] = {{"dat.pak", "preload.dat", PakStatus::MemberDamaged},
                        {"dat.pak", "music.dat", PakStatus::MemberMissing},
                        {"gfx.pak", "logo.bmp", PakStatus::ArchiveUnreadable},
                        {"bad.pak", "logo.bmp", PakStatus::ArchiveUnreadable}};
  for (const Case& c : cases) {
    std::string detail;
    // Seeding out with "stale" before each call shows that every failure empties the buffer.
    out = Bytes("stale");
    EXPECT_EQ(ExtractMember(PakPath(dir.Path() + "/pak", c.archive), c.member, out, &detail),
              c.status)
        << c.archive << " " << c.member;
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(detail.empty());
  }
  // The yes-or-no wrapper answers false for the damaged member, matching the MemberDamaged status
  // above.
  EXPECT_FALSE(ExtractPakMember(dir.Path() + "/pak", "preload.dat", "dat.pak", out));
}

// A single PakIndex answers 31 lookups. The second m3.bmp, stored last, never wins over the first.
TEST(PakSingleMember, OneIndexServesEveryMemberInAnyOrderAndStopsAtADamagedHeader) {
  ScratchDir dir;
  std::vector<PakMember> members;
  for (int i = 0; i < 30; ++i) {
    members.push_back(Member("m" + std::to_string(i) + ".bmp", "bytes of " + std::to_string(i)));
  }
  members.push_back(Member("m3.bmp", "a later m3"));
  dir.Pack("gfx.pak", members);
  const std::string path = PakPath(dir.Path() + "/pak", "gfx.pak");
  {
    PakIndex index(path);
    std::vector<uint8_t> out;
    for (int round = 0; round < 2; ++round) {
      // Round 0 steps down by one (29 to 0); round 1 steps by two (29, 27, … 1). Repeated and
      // backward lookups therefore all come from the same index.
      for (int i = 29; i >= 0; i -= 1 + round) {
        ASSERT_EQ(index.Extract("m" + std::to_string(i) + ".bmp", out), PakStatus::Ok) << i;
        EXPECT_EQ(out, Bytes("bytes of " + std::to_string(i)));
      }
    }
    EXPECT_EQ(index.Extract("m30.bmp", out), PakStatus::MemberMissing);
  }
  // A damaged header (a name's byte changed, so its checksum fails): the members before it
  // are still served, the ones after it were never seen.
  std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  const size_t at = bytes.find("m20.bmp");
  ASSERT_NE(at, std::string::npos);
  // Reading the whole file moved the stream position to the end, so it is moved back to the first
  // "m20.bmp" before its first byte is overwritten with 'n'.
  f.seekp(static_cast<std::streamoff>(at));
  f.put('n');
  f.close();
  // A fresh index is built on the changed file. m19 lies before the damaged header and still
  // loads. m25 lies after it and is reported as damaged, not missing. m2, asked for after that
  // failure, still loads, so one failed lookup does not spoil the index.
  PakIndex index(path);
  std::vector<uint8_t> out;
  std::string detail;
  EXPECT_EQ(index.Extract("m19.bmp", out, &detail), PakStatus::Ok);
  EXPECT_EQ(index.Extract("m25.bmp", out, &detail), PakStatus::MemberDamaged);
  EXPECT_NE(detail.find("not found before a damaged header"), std::string::npos) << detail;
  EXPECT_EQ(index.Extract("m2.bmp", out, &detail), PakStatus::Ok);
  EXPECT_EQ(out, Bytes("bytes of 2"));
}

// Each Load hands the loader four empty buffers, indexed 0 to 3, and keeps the loader's returned
// message in problem.
class SoundPak : public ::testing::Test {
 protected:
  std::vector<std::vector<uint8_t>> Load(const std::vector<StreamTableEntry>& table) {
    std::vector<std::vector<uint8_t>> streams(4);
    problem = LoadSoundPak(dir.Path() + "/pak", table, streams);
    return streams;
  }
  ScratchDir dir;
  std::string problem;  // what the last Load said went wrong
};

// The first entry naming death.mp3 is slot 0, so slot 3 stays empty. Slot 1 is named by no entry.
// unused.mp3's entries point at slots 9 and -1, outside the four buffers; the walk still ends with
// an empty message.
TEST_F(SoundPak, EachMemberGoesToTheFirstEntryNamingIt) {
  dir.Pack("snd.pak",
           {Member("death.mp3", "D"), Member("bonus.mp3", "B"), Member("unused.mp3", "U")});
  const auto streams = Load({{2, "bonus.mp3"},
                             {0, "death.mp3"},
                             {3, "death.mp3"},
                             {9, "unused.mp3"},
                             {-1, "unused.mp3"}});
  EXPECT_EQ(streams[0], Bytes("D"));
  EXPECT_EQ(streams[2], Bytes("B"));
  EXPECT_TRUE(streams[3].empty());  // a second entry for death.mp3 gets nothing
  EXPECT_TRUE(streams[1].empty());
  EXPECT_EQ(problem, "");  // read to its end: nothing to say
}

// The walk follows archive order. b.mp3 fills slot 1 first, then a.mp3, stored later, overwrites
// it.
TEST_F(SoundPak, OneSlotForTwoFilesKeepsTheLaterMember) {
  dir.Pack("snd.pak", {Member("b.mp3", "stored first"), Member("a.mp3", "stored later")});
  const auto streams = Load({{1, "a.mp3"}, {1, "b.mp3"}});
  EXPECT_EQ(streams[1], Bytes("stored later"));
}

// A walk that decodes every member stops at b.mp3. a.mp3 was already placed, and c.mp3 is never
// reached. The message names the archive's folder-relative path and the member.
TEST_F(SoundPak, ADamagedMemberEndsTheWalkAndKeepsWhatCameBefore) {
  dir.Pack("snd.pak",
           {Member("a.mp3", "A"), WrongPassword(Member("b.mp3", "B")), Member("c.mp3", "C")});
  const auto streams = Load({{0, "a.mp3"}, {1, "b.mp3"}, {2, "c.mp3"}});
  EXPECT_EQ(streams[0], Bytes("A"));
  EXPECT_TRUE(streams[1].empty());
  EXPECT_TRUE(streams[2].empty());
  EXPECT_NE(problem.find("pak/snd.pak: member b.mp3 is damaged"), std::string::npos) << problem;
}

// Neither a missing snd.pak nor a file that is not an archive touches the buffers: slot 0 keeps
// "kept". The message carries the archive's full path.
TEST_F(SoundPak, AMissingOrBrokenArchiveLeavesTheBuffersAlone) {
  std::vector<std::vector<uint8_t>> streams = {Bytes("kept"), {}};
  EXPECT_EQ(LoadSoundPak(dir.Path() + "/pak", {{0, "a.mp3"}, {1, "b.mp3"}}, streams),
            dir.Path() + "/pak/snd.pak is missing or not readable");
  EXPECT_EQ(streams[0], Bytes("kept"));
  EXPECT_TRUE(streams[1].empty());
  std::ofstream(dir.Path() + "/pak/snd.pak") << "Rar!garbage";
  EXPECT_EQ(LoadSoundPak(dir.Path() + "/pak", {{0, "a.mp3"}}, streams),
            dir.Path() + "/pak/snd.pak is missing or not readable");
  EXPECT_EQ(streams[0], Bytes("kept"));
  // LoadMusicPak reads music.pak, so the same missing-or-unreadable message names that archive
  // instead.
  EXPECT_EQ(LoadMusicPak(dir.Path() + "/pak", {{0, "a.xm"}}, streams),
            dir.Path() + "/pak/music.pak is missing or not readable");
}

// The same member name sits in both archives; only the one in music.pak reaches the buffer.
TEST_F(SoundPak, MusicComesFromItsOwnArchive) {
  dir.Pack("snd.pak", {Member("tune.xm", "wrong archive")});
  dir.Pack("music.pak", {Member("tune.xm", "module")});
  std::vector<std::vector<uint8_t>> streams(2);
  LoadMusicPak(dir.Path() + "/pak", {{1, "tune.xm"}}, streams);
  EXPECT_EQ(streams[1], Bytes("module"));
}

// Each member, in archive order, becomes one menu material named by ItemMaterialName. "abcdefg"
// becomes "", and the three-character "abc" stays whole. empty_mi.bmp is fourth, so EmptyItemIndex
// is 3. The 3-by-1 picture's first pixel reads as RGBA 44 55 66 FF, with opaque alpha.
TEST(ItemsPak, EveryMemberBecomesAMenuMaterialInArchiveOrder) {
  ScratchDir dir;
  dir.Pack("items.pak",
           {Member("play_mi.bmp", SolidBmp(0x102030)), Member("abcdefg", SolidBmp(0x000001)),
            Member("abc", SolidBmp(0x000002)), Member("empty_mi.bmp", SolidBmp(0x111111)),
            Member("quit_mi.bmp", SolidBmp(0x445566, 3, 1))});
  Game g;
  g.folders = GameFolderAt(dir.Path());
  // The folder listing taken before loading is compared afterwards, showing the pictures are
  // decoded from memory.
  const auto before = dir.Listing();
  LoadItemsPak(g.Reading(), g.scene, g.assets, g.headless);
  EXPECT_TRUE(g.fatalError.empty()) << g.fatalError;
  const MaterialLibrary& menu = g.scene.Library(LibGLMLmenu);
  ASSERT_EQ(menu.Count(), 5);
  const char* names[] = {"play", "", "abc", "empty", "quit"};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(menu.At(i)->name, names[i]);
  EXPECT_EQ(g.assets.EmptyItemIndex, 3);
  const Picture& quit = *menu.At(4)->picture;
  EXPECT_EQ(quit.width, 3);
  EXPECT_EQ(quit.height, 1);
  EXPECT_EQ(std::vector<uint8_t>(quit.rgba.begin(), quit.rgba.begin() + 4),
            (std::vector<uint8_t>{0x44, 0x55, 0x66, 0xFF}));
  EXPECT_EQ(dir.Listing(), before);  // nothing extracted to disk
}

// With no member whose material is "empty", EmptyItemIndex keeps -1.
TEST(ItemsPak, WithoutAnEmptyMemberTheIndexStaysUnset) {
  ScratchDir dir;
  dir.Pack("items.pak", {Member("play_mi.bmp", SolidBmp(1))});
  Game g;
  g.folders = GameFolderAt(dir.Path());
  LoadItemsPak(g.Reading(), g.scene, g.assets, g.headless);
  EXPECT_EQ(g.assets.EmptyItemIndex, -1);
}

TEST(ItemsPak, AMissingDamagedOrEmptyArchiveStopsStartUpNamingIt) {
  // Without its words the main menu would be blank yet clickable.
  struct Case {
    const char* what;
    std::function<void(const ScratchDir&)> make;
    const char* says;
  } cases[] = {
      {"missing", [](const ScratchDir&) {}, "missing or not readable"},
      {"not an archive",
       [](const ScratchDir& d) { std::ofstream(d.Path() + "/pak/items.pak") << "Rar!garbage"; },
       "missing or not readable"},
      {"damaged member",
       [](const ScratchDir& d) {
         d.Pack("items.pak", {Member("play_mi.bmp", SolidBmp(1)),
                              WrongPassword(Member("quit_mi.bmp", SolidBmp(2)))});
       },
       "member quit_mi.bmp is damaged"},
      {"empty", [](const ScratchDir& d) { d.Pack("items.pak", {}); }, "holds no menu words"},
  };
  // Each case gets its own scratch folder and Game, so no archive or error text carries over
  // between cases.
  for (const Case& c : cases) {
    ScratchDir dir;
    c.make(dir);
    Game g;
    g.folders = GameFolderAt(dir.Path());
    EXPECT_FALSE(LoadItemsPak(g.Reading(), g.scene, g.assets, g.headless)) << c.what;
    // The message begins with the archive's path, wherever the archives are.
    EXPECT_EQ(g.fatalError.rfind(dir.Path() + "/pak/items.pak", 0), 0u)
        << c.what << ": " << g.fatalError;
    EXPECT_NE(g.fatalError.find(c.says), std::string::npos) << c.what << ": " << g.fatalError;
  }
}

// The member name is 1007 characters long. The message shows only 60 of its w's followed by "...",
// and stays under 200 characters overall.
TEST(ItemsPak, AMemberNameInAMessageIsCutShort) {
  ScratchDir dir;
  const std::string longName = std::string(1000, 'w') + "_mi.bmp";
  dir.Pack("items.pak", {Member(longName, "not a picture")});
  Game g;
  g.folders = GameFolderAt(dir.Path());
  EXPECT_FALSE(LoadItemsPak(g.Reading(), g.scene, g.assets, g.headless));
  EXPECT_NE(g.fatalError.find(std::string(60, 'w') + "..."), std::string::npos) << g.fatalError;
  EXPECT_LT(g.fatalError.size(), 200u);
}

// The unreadable picture stops loading at that member. play_mi.bmp is already in the library,
// quit_mi.bmp is never added, and the message names both the archive and the bad member.
TEST(ItemsPak, APictureThatCannotBeReadStopsStartUp) {
  ScratchDir dir;
  dir.Pack("items.pak", {Member("play_mi.bmp", SolidBmp(1)), Member("oops_mi.bmp", "not a picture"),
                         Member("quit_mi.bmp", SolidBmp(2))});
  Game g;
  g.folders = GameFolderAt(dir.Path());
  LoadItemsPak(g.Reading(), g.scene, g.assets, g.headless);
  EXPECT_NE(g.fatalError.find("pak/items.pak"), std::string::npos) << g.fatalError;
  EXPECT_NE(g.fatalError.find("oops_mi.bmp"), std::string::npos) << g.fatalError;
  EXPECT_EQ(g.scene.Library(LibGLMLmenu).Count(), 1);
}

}  // namespace
}  // namespace tdx
