// The worm kind and bonus tables: every row names its kind apart from the others, and the
// game folder holds every picture and sound a row names.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "app/folders.h"
#include "app/game.h"
#include "assets/catalogue.h"
#include "assets/pak_archive.h"
#include "audio/sound.h"
#include "match/bonus/bonus_kinds.h"
#include "match/kinds.h"
#include "menu/main_menu.h"
#include "menu/setup_help.h"

namespace tdx {
namespace {

// The names of kinds 1 .. kKindCount, then the random kind's.
const KindNames& NamesAt(int i) { return i < kKindCount ? kKinds[i].names : kRandomKindNames; }

// A row copied for a new kind and not renamed would show two kinds alike in that place.
TEST(KindTables, EachKindHasItsOwnNameInEveryPlace) {
  struct Column {
    const char* what;
    const char* (*of)(const KindNames&);
    bool random;  // the random kind has one too
  };
  const Column columns[] = {
      {"menu word", [](const KindNames& n) { return n.word; }, true},
      {"label title", [](const KindNames& n) { return n.title; }, false},
      {"replay list word", [](const KindNames& n) { return n.shortWord; }, true},
      {"label ability", [](const KindNames& n) { return n.ability; }, false},
      {"help picture", [](const KindNames& n) { return n.help.picture; }, true},
      {"help text", [](const KindNames& n) { return n.help.text; }, true},
  };
  for (const Column& c : columns) {
    std::set<std::string> seen;
    for (int i = 0; i < kKindCount + (c.random ? 1 : 0); ++i) {
      const char* value = c.of(NamesAt(i));
      ASSERT_NE(value, nullptr) << c.what << " of row " << i;
      EXPECT_STRNE(value, "") << c.what << " of row " << i;
      EXPECT_TRUE(seen.insert(value).second) << c.what << " '" << value << "' twice";
    }
  }
}

// The main menu's ticker is free text; a kind left out of it is never advertised.
TEST(KindTables, TheTickerNamesEveryKind) {
  const std::string ticker = BuildTickerText();
  for (const KindRow& row : kKinds) {
    EXPECT_NE(ticker.find(std::string(" ") + row.names.title + " "), std::string::npos)
        << row.names.title;
  }
}

TEST(KindTables, EachBonusHasItsOwnNameAndPictures) {
  std::set<std::string> names, frames;
  for (const BonusRow& row : kBonusKinds) {
    SCOPED_TRACE(row.name);
    EXPECT_TRUE(names.insert(row.name).second);
    std::set<std::string> own(row.frames.begin(), row.frames.end());
    for (const std::string& f : own) EXPECT_TRUE(frames.insert(f).second) << f << " twice";
  }
}

// The menus, labels, help lines, the bonuses and the sounds all look their rows' names up
// in the game folder; a name with no picture or sound there shows or plays nothing.
TEST(KindTablesGameData, EveryPictureAndSoundARowNamesIsInTheGameFolder) {
  const std::string dir = TANDRIX_GAME_DATA;
  ASSERT_TRUE(std::filesystem::exists(dir + "/pak/gfx.pak"))
      << "no game folder at " << dir
      << " (the tests read the game folder named by TANDRIX_GAME_DATA)";
  Game g;
  g.folders = GameFolderAt(dir);  // read only
  ASSERT_TRUE(LoadAssets(g.Reading(), g.scene, g.assets, g.headless)) << g.fatalError;
  ASSERT_TRUE(LoadSoundTable(g.Reading(), g.audio)) << g.fatalError;
  const MaterialLibrary& menu = g.scene.Library(LibGLMLmenu);
  const MaterialLibrary& bonus = g.scene.Library(LibGLMLMyst);
  auto expectSound = [&](const std::string& name) {
    const auto& table = g.audio.SoundTable;
    EXPECT_TRUE(std::any_of(table.begin(), table.end(),
                            [&](const SoundEntry& e) { return e.fileName == name; }))
        << name << " is not in the sound table";
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(ExtractPakMember(g.folders.data, name, "snd.pak", bytes))
        << name << " is not in snd.pak";
  };
  for (int i = 0; i <= kKindCount; ++i) {
    const KindNames& n = NamesAt(i);
    SCOPED_TRACE(n.word);
    EXPECT_NE(menu.Find(n.word), nullptr) << "no menu word";
    EXPECT_NE(menu.Find(n.help.picture), nullptr) << "no help line";
    if (i < kKindCount && kKinds[i].pressSound) expectSound(kKinds[i].pressSound);
  }
  for (const BonusRow& row : kBonusKinds) {
    SCOPED_TRACE(row.name);
    for (const char* f : row.frames) EXPECT_NE(bonus.Find(f), nullptr) << "no picture " << f;
    expectSound(row.sound);
  }
}

}  // namespace
}  // namespace tdx
