// The asset catalogue on a small game folder packed here: every library in order, the
// settings rows by material index, the text tables, and start-up stopping with a message
// that names the archive and the member.
#include <cstdlib>
#include <functional>

#include "app/game.h"
#include "assets/catalogue.h"
#include "assets/quoted_input.h"
#include "assets_fixture.h"

namespace tdx {
namespace {

using assets_testing::Bytes;
using assets_testing::Member;
using assets_testing::ScratchDir;
using assets_testing::SolidBmp;

// Catalogue picture i is a 2 by 2 picture of colour i + 1, so a material shows which
// member it came from.
uint32_t ColourOf(size_t i) { return static_cast<uint32_t>(i + 1) * 0x010203u & 0xFFFFFF; }

// One member list for each of the three archives the game reads: gfx.pak, dat.pak and items.pak.
struct GameFiles {
  std::vector<PakMember> gfx, dat, items;
};

// The gfx list follows the catalogue order, and member i gets colour ColourOf(i): i = 0 gives
// 0x010203 and i = 1 gives 0x020406. The menu table mixes LF and CR LF line ends, pads " 80 " with
// spaces and puts a blank line before " 30", so the parser has to skip those. It yields play 120
// by 32, quit 80 by 30 and empty 10 by 10. The added table adds network 70 by 14.
GameFiles DefaultFiles() {
  GameFiles f;
  const auto& catalogue = GfxCatalogue();
  for (size_t i = 0; i < catalogue.size(); ++i) {
    f.gfx.push_back(Member(catalogue[i].file, SolidBmp(ColourOf(i))));
  }
  f.dat.push_back(
      Member("menu_items.dat", "play\n120\n32\r\nquit\r\n 80 \r\n\r\n 30\nempty\n10\n10\n"));
  f.dat.push_back(Member("preload.dat", "logo\nglmllogo\n05\nGLMLtele\n"));
  f.dat.push_back(Member("added_items.dat", "network\n70\n14\n"));
  // The items.pak order puts empty_mi.bmp second, and the tests read that as menu library index 1
  // and EmptyItemIndex 1.
  f.items.push_back(Member("play_mi.bmp", SolidBmp(0xAA0000)));
  f.items.push_back(Member("empty_mi.bmp", SolidBmp(0x000000)));
  f.items.push_back(Member("quit_mi.bmp", SolidBmp(0x00AA00)));
  f.items.push_back(Member("network_mi.bmp", SolidBmp(0x0000AA)));
  return f;
}

// Packs the three lists under their archive names in the scratch folder. Error messages later name
// the archives as pak/gfx.pak and so on.
void PackGame(const ScratchDir& dir, const GameFiles& f) {
  dir.Pack("gfx.pak", f.gfx);
  dir.Pack("dat.pak", f.dat);
  dir.Pack("items.pak", f.items);
}

// One loaded game for the tests that only look at the result.
class Catalogue : public ::testing::Test {
 protected:
  // Packing and loading run once for the whole suite. The folder listing is taken before loading
  // so a later test can see that loading wrote nothing. Because of the &&, the preload table is
  // read only if LoadAssets succeeded.
  static void SetUpTestSuite() {
    dir_ = new ScratchDir;
    PackGame(*dir_, DefaultFiles());
    before_ = new std::vector<std::string>(dir_->Listing());
    game_ = new Game;
    game_->folders = GameFolderAt(dir_->Path());
    loaded_ = LoadAssets(game_->Reading(), game_->scene, game_->assets, game_->headless) &&
              LoadPreloadTable(game_->Reading(), game_->assets);
  }
  // Deletes in the reverse order of creation, so the game goes before the folder it was pointed
  // at.
  static void TearDownTestSuite() {
    delete game_;
    delete before_;
    delete dir_;
  }
  // When the shared load failed, every test stops here and prints the fatal message.
  void SetUp() override { ASSERT_TRUE(loaded_) << game_->fatalError; }
  const MaterialLibrary& Lib(LibraryId id) { return game_->scene.Library(id); }

  // Static, so all tests in the suite share the one loaded game.
  static ScratchDir* dir_;
  static std::vector<std::string>* before_;
  static Game* game_;
  static bool loaded_;
};
ScratchDir* Catalogue::dir_ = nullptr;
std::vector<std::string>* Catalogue::before_ = nullptr;
Game* Catalogue::game_ = nullptr;
bool Catalogue::loaded_ = false;

TEST_F(Catalogue, EveryLibraryHoldsItsPicturesInCatalogueOrder) {
  // The gfx libraries add up to the 306 catalogue pictures. GLMLmenu's 4 come from the four
  // items.pak pictures, and GLMLloading stays empty.
  const std::pair<LibraryId, int> counts[] = {
      {LibGLML1, 1},       {LibGlmllogo, 1},    {LibGlmlzorbel, 1}, {LibGlmlshots, 128},
      {LibGLMLatomic, 50}, {LibGLMLrocket, 25}, {LibGLMLMyst, 77},  {LibGLMLtele, 24},
      {LibGLMLmenu, 4},    {LibGLMLloading, 0}};
  for (const auto& [lib, count] : counts) EXPECT_EQ(Lib(lib).Count(), count) << kLibraryNames[lib];

  // Spot checks of names at the edges of the runs inside a library. For example, in the shots
  // library index 113 is the last virus frame and index 114 is the first rocket.
  const std::tuple<LibraryId, int, const char*> named[] = {
      {LibGlmllogo, 0, "logo"},          {LibGlmlzorbel, 0, "zorbel"},
      {LibGlmlshots, 0, "rip"},          {LibGlmlshots, 3, "tripple"},
      {LibGlmlshots, 6, "virus1a"},      {LibGlmlshots, 17, "virus1l"},
      {LibGlmlshots, 113, "virus9l"},    {LibGlmlshots, 114, "rocket1"},
      {LibGlmlshots, 127, "x_bomb_4"},   {LibGLMLatomic, 0, "01"},
      {LibGLMLatomic, 45, "91"},         {LibGLMLatomic, 49, "99"},
      {LibGLMLrocket, 0, "000"},         {LibGLMLrocket, 24, "024"},
      {LibGLMLMyst, 47, "47"},           {LibGLMLMyst, 48, "cherry1"},
      {LibGLMLMyst, 76, "b_no_virus_3"}, {LibGLMLtele, 23, "tele23"}};
  for (const auto& [lib, index, name] : named) {
    ASSERT_NE(Lib(lib).At(index), nullptr);
    EXPECT_EQ(Lib(lib).At(index)->name, name) << kLibraryNames[lib] << " " << index;
  }

  // Each material has the picture of its own member.
  const auto& catalogue = GfxCatalogue();
  // One cursor per library. Each catalogue entry must land at the next free index of its own
  // library, so the order inside a library matches the catalogue order.
  std::array<int, kLibraryCount> next{};
  for (size_t i = 0; i < catalogue.size(); ++i) {
    const Material* m = Lib(catalogue[i].library).At(next[catalogue[i].library]++);
    ASSERT_NE(m, nullptr);
    ASSERT_NE(m->picture, nullptr);
    const uint32_t c = ColourOf(i);
    // Compares the first pixel's four bytes with the member's colour split into red, green and
    // blue, followed by an alpha of 0xFF.
    EXPECT_EQ(std::vector<uint8_t>(m->picture->rgba.begin(), m->picture->rgba.begin() + 4),
              (std::vector<uint8_t>{uint8_t(c >> 16), uint8_t(c >> 8), uint8_t(c), 0xFF}))
        << catalogue[i].file;
  }
  // GLML1 holds a 32 by 32 picture with zero colour instead of a 2 by 2 catalogue picture, so it
  // is checked by itself.
  const Material& empty = *Lib(LibGLML1).At(0);
  EXPECT_EQ(empty.name, "empty");
  EXPECT_EQ(empty.picture->width, 32);
  EXPECT_EQ(empty.picture->height, 32);
  EXPECT_EQ(empty.picture->rgba[0] | empty.picture->rgba[1] | empty.picture->rgba[2], 0);
  // Loading leaves the folder listing unchanged, so no cache or extracted file was written.
  EXPECT_EQ(*before_, dir_->Listing());  // nothing was written beside the archives
}

// Each library's settings depend on the index. In shots, index 0 has alpha 0.6, indices 1 and 3
// are additive and index 4 is back to transparency. In atomic, alpha falls from 1.0 at index 39 to
// 0.9 at 40, 0.4 at 45 and 0.0 at 49. In Myst, index 48 and after are opaque and uncompressed.
TEST_F(Catalogue, EachMaterialCarriesItsLibrarysRow) {
  using B = BlendMode;
  using I = ImageAlpha;
  using C = Compression;
  struct Row {
    LibraryId lib;
    int index;
    float alpha;
    B blending;
    I imageAlpha;
    C compression;
  };
  const Row rows[] = {
      {LibGLML1, 0, 1.0f, B::Transparency, I::SuperBlackTransparent, C::HighQuality},
      {LibGlmllogo, 0, 1.0f, B::Transparency, I::SuperBlackTransparent, C::HighQuality},
      {LibGlmlzorbel, 0, 1.0f, B::Transparency, I::SuperBlackTransparent, C::None},
      {LibGlmlshots, 0, 0.6f, B::Transparency, I::SuperBlackTransparent, C::None},
      {LibGlmlshots, 1, 1.0f, B::Additive, I::SuperBlackTransparent, C::None},
      {LibGlmlshots, 3, 1.0f, B::Additive, I::SuperBlackTransparent, C::None},
      {LibGlmlshots, 4, 1.0f, B::Transparency, I::SuperBlackTransparent, C::None},
      {LibGlmlshots, 127, 1.0f, B::Transparency, I::SuperBlackTransparent, C::None},
      {LibGLMLatomic, 0, 1.0f, B::Transparency, I::LuminanceSqrt, C::HighQuality},
      {LibGLMLatomic, 39, 1.0f, B::Transparency, I::LuminanceSqrt, C::HighQuality},
      {LibGLMLatomic, 40, 0.9f, B::Transparency, I::LuminanceSqrt, C::HighQuality},
      {LibGLMLatomic, 45, 0.4f, B::Transparency, I::LuminanceSqrt, C::HighQuality},
      {LibGLMLatomic, 49, 0.0f, B::Transparency, I::LuminanceSqrt, C::HighQuality},
      {LibGLMLrocket, 24, 1.0f, B::Transparency, I::LuminanceSqrt, C::HighQuality},
      {LibGLMLMyst, 47, 1.0f, B::Transparency, I::LuminanceSqrt, C::HighQuality},
      {LibGLMLMyst, 48, 1.0f, B::Transparency, I::Opaque, C::None},
      {LibGLMLMyst, 76, 1.0f, B::Transparency, I::Opaque, C::None},
      {LibGLMLtele, 0, 1.0f, B::Transparency, I::LuminanceSqrt, C::None},
      {LibGLMLmenu, 0, 1.0f, B::Transparency, I::Default, C::None},
      {LibGLMLmenu, 1, 0.6f, B::Transparency, I::Default, C::HighQuality},  // `empty`
      {LibGLMLmenu, 2, 1.0f, B::Transparency, I::Default, C::None},
  };
  // The trace names the library and index, so a failing row can be found among the many checks.
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(kLibraryNames[r.lib]) + " " + std::to_string(r.index));
    const Material* m = Lib(r.lib).At(r.index);
    ASSERT_NE(m, nullptr);
    EXPECT_NEAR(m->diffuse.a, r.alpha, 1e-6);
    EXPECT_EQ(m->blending, r.blending);
    EXPECT_EQ(m->imageAlpha, r.imageAlpha);
    EXPECT_EQ(m->compression, r.compression);
  }
  // Every material in every library, whether or not it has a row above, must be enabled, use
  // Modulate and have white emission.
  for (int lib = 0; lib < kLibraryCount; ++lib) {
    for (int i = 0; i < Lib(LibraryId(lib)).Count(); ++i) {
      const Material& m = *Lib(LibraryId(lib)).At(i);
      EXPECT_TRUE(m.enabled);
      EXPECT_EQ(m.textureMode, TextureMode::Modulate);
      EXPECT_TRUE(m.emission.r == 1 && m.emission.g == 1 && m.emission.b == 1 && m.emission.a == 1)
          << kLibraryNames[lib] << " " << i;
    }
  }
}

TEST_F(Catalogue, MenuItemsAndPreloadTable) {
  // There are four items: three from menu_items.dat, in file order, and network from
  // added_items.dat.
  const auto& items = game_->assets.MenuItemTable;
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[0].name, "play");
  EXPECT_EQ(items[0].width, 120);
  EXPECT_EQ(items[0].height, 32);
  EXPECT_EQ(items[1].name, "quit");  // CR LF ends and a blank line between the numbers
  EXPECT_EQ(items[1].width, 80);
  EXPECT_EQ(items[1].height, 30);
  EXPECT_EQ(items[2].name, "empty");
  EXPECT_EQ(items[3].name, "network");  // added to the screens: sized like the others
  EXPECT_EQ(items[3].width, 70);
  // This index is into the menu library, where empty_mi.bmp is second. It is not the index of
  // empty in MenuItemTable, where empty is at 2.
  EXPECT_EQ(game_->assets.EmptyItemIndex, 1);

  // The two preload.dat pairs come first. After them come the menu table's own words play, quit
  // and empty, each paired with GLMLmenu, which makes five entries.
  const auto& preload = game_->assets.PreloadTable;
  ASSERT_EQ(preload.size(), 5u);
  EXPECT_EQ(preload[0].material, "logo");
  EXPECT_EQ(preload[0].library, "glmllogo");
  EXPECT_EQ(preload[1].material, "05");
  EXPECT_EQ(preload[1].library, "GLMLtele");
  EXPECT_EQ(preload[2].library, "GLMLmenu");
  EXPECT_EQ(preload[2].material, "play");
  EXPECT_EQ(preload[4].material, "empty");
  // ... but not on the loading screen, which keeps its length.
  EXPECT_EQ(game_->assets.PreloadLast, 4);
  // The loader starts the preload at the first entry.
  EXPECT_EQ(game_->assets.PreloadIndex, 0);
}

// Start-up stops at the first thing missing, with a message naming archive and member.
TEST(CatalogueFailures, StartUpStopsNamingTheArchiveAndMember) {
  struct Case {
    const char* what;
    std::function<void(GameFiles&)> change;
    std::vector<std::string> mentions;
  };
  // Removes every member with that name.
  auto drop = [](std::vector<PakMember>& v, const std::string& name) {
    v.erase(std::remove_if(v.begin(), v.end(), [&](const PakMember& m) { return m.name == name; }),
            v.end());
  };
  // With no gfx.pak at all, the message names logo.bmp, the first member looked for. The
  // unreadable picture is the last gfx member, tele23.bmp, and it keeps the "BM" start of a bitmap
  // so that only its body is bad. dat[0] is menu_items.dat, dat[2] is added_items.dat and items[2]
  // is quit_mi.bmp.
  const Case cases[] = {
      {"missing logo", [&](GameFiles& f) { drop(f.gfx, "logo.bmp"); }, {"pak/gfx.pak", "logo.bmp"}},
      {"missing virus frame",
       [&](GameFiles& f) { drop(f.gfx, "virus5c.bmp"); },
       {"pak/gfx.pak", "virus5c.bmp"}},
      {"no gfx.pak", [](GameFiles& f) { f.gfx.clear(); }, {"pak/gfx.pak", "logo.bmp"}},
      {"unreadable picture",
       [](GameFiles& f) { f.gfx.back().data = Bytes("BMnot really"); },
       {"pak/gfx.pak", "tele23.bmp", "picture"}},
      {"missing menu table",
       [&](GameFiles& f) { drop(f.dat, "menu_items.dat"); },
       {"pak/dat.pak", "menu_items.dat"}},
      {"menu size not a number",
       [](GameFiles& f) { f.dat[0].data = Bytes("play\nwide\n32\n"); },
       {"pak/dat.pak", "menu_items.dat", "line 2", "width", "play"}},
      {"menu size missing",
       [](GameFiles& f) { f.dat[0].data = Bytes("play\n120\n"); },
       {"menu_items.dat", "height", "missing"}},
      {"missing added words' table",
       [&](GameFiles& f) { drop(f.dat, "added_items.dat"); },
       {"pak/dat.pak", "added_items.dat"}},
      {"added word's size not a number",
       [](GameFiles& f) { f.dat[2].data = Bytes("network\n70\nhigh\n"); },
       {"pak/dat.pak", "added_items.dat", "height", "network"}},
      {"broken menu word",
       [](GameFiles& f) { f.items[2].data = Bytes("junk"); },
       {"pak/items.pak", "quit_mi.bmp"}},
      {"no menu words", [](GameFiles& f) { f.items.clear(); }, {"pak/items.pak", "no menu words"}},
  };
  // Most cases keep the 306 pictures as they are: pack those once.
  const GameFiles defaults = DefaultFiles();
  // The default gfx archive is built once, and its bytes are reused by every case that leaves the
  // pictures alone.
  const std::vector<uint8_t> defaultGfx = BuildPak(defaults.gfx);
  // True only when the names and bytes match the default list member for member, in the same order
  // and with the same count.
  auto sameGfx = [&defaults](const std::vector<PakMember>& gfx) {
    return std::equal(gfx.begin(), gfx.end(), defaults.gfx.begin(), defaults.gfx.end(),
                      [](const PakMember& a, const PakMember& b) {
                        return a.name == b.name && a.data == b.data;
                      });
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GameFiles files = defaults;
    c.change(files);
    ScratchDir dir;
    // An unchanged list gets the prebuilt bytes written to pak/gfx.pak. An emptied list gets no
    // gfx.pak at all, which is the "no gfx.pak" case. Any other change is packed fresh.
    if (sameGfx(files.gfx)) {
      std::ofstream(dir.Path() + "/pak/gfx.pak", std::ios::binary)
          .write(reinterpret_cast<const char*>(defaultGfx.data()),
                 static_cast<std::streamsize>(defaultGfx.size()));
    } else if (!files.gfx.empty()) {
      dir.Pack("gfx.pak", files.gfx);
    }
    // The other two archives are always packed, even when they are empty.
    dir.Pack("dat.pak", files.dat);
    dir.Pack("items.pak", files.items);
    Game g;
    g.folders = GameFolderAt(dir.Path());
    EXPECT_FALSE(LoadAssets(g.Reading(), g.scene, g.assets, g.headless));
    for (const std::string& text : c.mentions) {
      EXPECT_NE(g.fatalError.find(text), std::string::npos) << g.fatalError;
    }
  }
}

// dat.pak holds only a menu table, so the preload read fails. The message joins the archive and
// the member with ": member".
TEST(CatalogueFailures, MissingPreloadTableStopsStartUp) {
  ScratchDir dir;
  dir.Pack("dat.pak", {Member("menu_items.dat", "")});
  Game g;
  g.folders = GameFolderAt(dir.Path());
  EXPECT_FALSE(LoadPreloadTable(g.Reading(), g.assets));
  EXPECT_NE(g.fatalError.find("pak/dat.pak: member preload.dat"), std::string::npos)
      << g.fatalError;
}

// With an empty preload.dat and no menu words, the table stays empty and PreloadLast is -1.
// PreloadIndex goes back to 0 from the 7 set beforehand.
TEST(CatalogueTables, EmptyTablesSkipLoading) {
  ScratchDir dir;
  dir.Pack("dat.pak", {Member("preload.dat", "")});
  Game g;
  g.folders = GameFolderAt(dir.Path());
  g.assets.PreloadIndex = 7;
  ASSERT_TRUE(LoadPreloadTable(g.Reading(), g.assets)) << g.fatalError;
  EXPECT_EQ(g.assets.PreloadLast, -1);
  EXPECT_EQ(g.assets.PreloadIndex, 0);
}

TEST(CatalogueTables, MenuItemsParseSafely) {
  struct Case {
    const char* what;
    std::string text;
    size_t count;
    int lastWidth;
  };
  // The BOM case expects the name "a", so the three byte-order bytes must be dropped. A leading +
  // or - and blanks before the number are accepted, and words after it are ignored: "+7 px" reads
  // as 7 and "-2 high" as -2. An empty name ends the table, and so does a final entry without a
  // line end.
  const Case cases[] = {
      {"LF", "a\n1\n2\nb\n3\n4\n", 2, 3},
      {"CR LF and a byte-order mark",
       "\xEF\xBB\xBF"
       "a\r\n1\r\n2\r\nb\r\n3\r\n4\r\n",
       2, 3},
      {"blanks, signs and trailing words", "a\n  +7 px\n\t-2 high\n", 1, 7},
      {"stops at the first empty name", "a\n1\n2\n\nb\n3\n4\n", 1, 1},
      {"no line end at the end", "a\n1\n2", 1, 1},
      {"empty file", "", 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<MenuItemEntry> table;
    std::string error;
    ASSERT_TRUE(ReadMenuItems(Bytes(c.text), table, error)) << error;
    ASSERT_EQ(table.size(), c.count);
    if (c.count) {
      EXPECT_EQ(table.back().width, c.lastWidth);
      EXPECT_EQ(table[0].name, "a");
    }
  }
  // These fail because of a width that is not a number, a missing height, a width too big for an
  // int, and a lone sign. Each message quotes the entry's name as 'a'.
  for (const char* bad : {"a\nx\n2\n", "a\n1\n", "a\n99999999999\n1\n", "a\n-\n1\n"}) {
    std::vector<MenuItemEntry> table;
    std::string error;
    EXPECT_FALSE(ReadMenuItems(Bytes(bad), table, error)) << bad;
    EXPECT_NE(error.find("'a'"), std::string::npos) << error;
  }
  // A bad entry is quoted cut short: a megabyte of name gives a one-line message.
  const std::string huge(1 << 20, 'n');
  // A name of a megabyte is quoted as its first 60 bytes followed by "...", and the whole message
  // stays under 120 bytes.
  for (const std::string& bad : {huge + "\nwide\n1\n", huge + "\n1\n"}) {
    std::vector<MenuItemEntry> table;
    std::string error;
    EXPECT_FALSE(ReadMenuItems(Bytes(bad), table, error));
    EXPECT_NE(error.find("'" + std::string(60, 'n') + "...'"), std::string::npos) << error;
    EXPECT_LT(error.size(), 120u);
  }
}

// QuotedInput keeps up to 60 bytes. At 61 it cuts to 60 and adds "...". Control bytes become \x
// and two upper-case hex digits, while printable bytes such as '[' stay as they are.
TEST(CatalogueTables, QuotedInputIsCutAndMadePrintable) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"play", "play"},
      {std::string(60, 'a'), std::string(60, 'a')},
      {std::string(61, 'a'), std::string(60, 'a') + "..."},
      {"tab\there\r", "tab\\x09here\\x0D"},
      {"\x1B[31mred\x07", "\\x1B[31mred\\x07"},
      // A two-byte character across the cut is left out whole.
      {std::string(59, 'a') + "\xC3\xA9zz", std::string(59, 'a') + "..."},
  };
  // In the last case the two-byte character would fill bytes 60 and 61, so it is dropped whole and
  // only the 59 a's stay.
  for (const Case& c : cases) EXPECT_EQ(QuotedInput(c.in), c.out) << c.in;
}

TEST(CatalogueTables, ExtraEntriesAreIgnoredNotWrittenPastTheTable) {
  std::string menu, preload;
  // There are 1100 menu entries, against a table that holds at most kMenuItemCapacity. w1023 is
  // the last one kept.
  for (int i = 0; i < 1100; ++i) menu += "w" + std::to_string(i) + "\n1\n2\n";
  for (int i = 0; i < 4090; ++i) preload += "m" + std::to_string(i) + "\nGLMLtele\n";
  std::vector<MenuItemEntry> items;
  std::string error;
  ASSERT_TRUE(ReadMenuItems(Bytes(menu), items, error)) << error;
  ASSERT_EQ(items.size(), kMenuItemCapacity);
  EXPECT_EQ(items.back().name, "w1023");

  // Preload pairs and menu words share the 4096 entries.
  ScratchDir dir;
  dir.Pack("dat.pak", {Member("preload.dat", preload)});
  Game g;
  g.folders = GameFolderAt(dir.Path());
  // The menu table and its count are set by hand instead of running LoadAssets. The menu words are
  // then appended after the 4090 pairs.
  g.assets.MenuItemTable = items;
  g.assets.LoadedItems = items.size();
  ASSERT_TRUE(LoadPreloadTable(g.Reading(), g.assets)) << g.fatalError;
  ASSERT_EQ(g.assets.PreloadTable.size(), kPreloadCapacity);
  // The 4090 pairs take entries 0 to 4089. Menu words w0 to w5 fill 4090 to 4095, and the rest are
  // dropped at the 4096 capacity.
  EXPECT_EQ(g.assets.PreloadLast, 4095);
  EXPECT_EQ(g.assets.PreloadTable[4089].material, "m4089");
  EXPECT_EQ(g.assets.PreloadTable[4095].material, "w5");

  std::vector<PreloadEntry> pairs;
  // The doubled text holds 8180 pairs and is also cut at kPreloadCapacity.
  ReadPreloadPairs(Bytes(preload + preload), pairs);
  EXPECT_EQ(pairs.size(), kPreloadCapacity);
}

}  // namespace
}  // namespace tdx

namespace tdx {
namespace {

// The generated game folder: every catalogue picture and table loads, and the menu words
// the table names exist.
TEST(CatalogueGameData, TheGeneratedGameFolderLoads) {
  // A non-empty environment variable overrides the folder built into the test. An unset or empty
  // one falls back to TANDRIX_GAME_DATA.
  const char* env = std::getenv("TANDRIX_GAME_DATA");
  const std::string dir = env && *env ? env : TANDRIX_GAME_DATA;
  ASSERT_TRUE(std::filesystem::exists(dir + "/pak/gfx.pak"))
      << "no game folder at " << dir
      << " (the tests read the game folder named by TANDRIX_GAME_DATA)";
  Game g;
  g.folders = GameFolderAt(dir);
  ASSERT_TRUE(LoadAssets(g.Reading(), g.scene, g.assets, g.headless)) << g.fatalError;
  ASSERT_TRUE(LoadPreloadTable(g.Reading(), g.assets)) << g.fatalError;
  EXPECT_EQ(g.scene.Library(LibGlmlshots).Count(), 128);
  EXPECT_EQ(g.scene.Library(LibGLMLMyst).Count(), 77);
  const MaterialLibrary& menu = g.scene.Library(LibGLMLmenu);
  // EmptyItemIndex must be inside the menu library and name its empty material.
  ASSERT_GE(g.assets.EmptyItemIndex, 0);
  ASSERT_LT(g.assets.EmptyItemIndex, menu.Count());
  EXPECT_EQ(menu.At(g.assets.EmptyItemIndex)->name, "empty");
  EXPECT_FALSE(g.assets.MenuItemTable.empty());
  // Every word in the menu table needs a material of the same name in the menu library.
  for (const MenuItemEntry& e : g.assets.MenuItemTable) {
    EXPECT_NE(menu.Find(e.name), nullptr) << e.name;
  }
  // PreloadLast is the index of the last entry, so it is one less than the table size.
  EXPECT_EQ(g.assets.PreloadLast, static_cast<int>(g.assets.PreloadTable.size()) - 1);
}

}  // namespace
}  // namespace tdx
