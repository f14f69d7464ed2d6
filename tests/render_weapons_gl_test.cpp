// A frame of the weapons drawn by the GL renderer with the generated pictures: a fireball,
// a laser, a rocket, an atomic blast and a ring of viruses in flight, in a virtual X
// display of its own, with the game folder's pictures.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/game.h"
#include "assets/catalogue.h"
#include "display/gl_renderer.h"
#include "display/match_view.h"
#include "match/arena/worm_step.h"
#include "match/weapons/abilities.h"
#include "match/weapons/projectiles.h"
#include "platform/platform.h"
#include "platform/screenshot_file.h"
#include "support/gl_window.h"

namespace tdx {
namespace {

using testing::OpenTestWindow;
using testing::OwnDisplay;

// The environment variable wins only when it is set and non-empty; otherwise the folder compiled
// in as TANDRIX_GAME_DATA is used.
std::string GameData() {
  const char* env = std::getenv("TANDRIX_GAME_DATA");
  return env && *env ? env : TANDRIX_GAME_DATA;
}

struct Rgb {
  int r, g, b;
};

class GlRenderWeapons : public ::testing::Test {
 protected:
  // One virtual display and one window serve every test in the suite; if the display fails to
  // start, platform_ stays null and each test's SetUp stops on it, reporting createError_.
  static void SetUpTestSuite() {
    display_ = new OwnDisplay;
    if (display_->Start(createError_)) platform_ = OpenTestWindow(createError_).release();
  }
  // The window's platform is deleted before the display it was opened on, and both pointers are
  // reset to null.
  static void TearDownTestSuite() {
    delete platform_;
    platform_ = nullptr;
    delete display_;
    display_ = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(std::filesystem::exists(GameData() + "/pak/gfx.pak"))
        << "no game folder at " << GameData() << " (configure with TANDRIX_GAME_DATA)";
    ASSERT_NE(platform_, nullptr) << createError_;
    // The cast yields null when the window's renderer is not the GL one, and the test then stops
    // here.
    renderer_ = dynamic_cast<GlRenderer*>(&platform_->GetRenderer());
    ASSERT_NE(renderer_, nullptr);
  }

  // Both canvases are begun but left empty, so the frame holds only the scene; the read-back
  // pixels replace frame_.
  void Render(Game& g) {
    Canvas before, after;
    before.Begin();
    after.Begin();
    renderer_->Draw(g.scene, before, after);
    ASSERT_TRUE(renderer_->ReadFrame(frame_));
  }

  // frame_ is read as 640 pixels per row at 3 bytes each, so (600, 450) starts at byte (450 * 640
  // + 600) * 3 = 865800.
  Rgb At(int x, int y) const {
    const uint8_t* p = &frame_[(static_cast<size_t>(y) * 640 + static_cast<size_t>(x)) * 3];
    return {p[0], p[1], p[2]};
  }

  // How many pixels within `reach` of the look's centre pass the test.
  int Count(const Look& l, int reach, const std::function<bool(Rgb)>& test) const {
    // The square scanned is 2 * reach + 1 pixels on a side, clipped to the 640 by 480 frame: reach
    // 2 covers 25 pixels, reach 30 covers 3721.
    int cx = static_cast<int>(l.x), cy = static_cast<int>(l.y), n = 0;
    for (int y = cy - reach; y <= cy + reach; ++y) {
      for (int x = cx - reach; x <= cx + reach; ++x) {
        if (x >= 0 && x < 640 && y >= 0 && y < 480 && test(At(x, y))) ++n;
      }
    }
    return n;
  }

  static OwnDisplay* display_;
  static Platform* platform_;
  static std::string createError_;
  GlRenderer* renderer_ = nullptr;
  std::vector<uint8_t> frame_;
};

OwnDisplay* GlRenderWeapons::display_ = nullptr;
Platform* GlRenderWeapons::platform_ = nullptr;
std::string GlRenderWeapons::createError_;

TEST_F(GlRenderWeapons, FireballLaserRocketAtomicBlastAndVirusesShowTheirPictures) {
  auto g = std::make_unique<Game>();
  g->folders = GameFolderAt(GameData());
  ASSERT_TRUE(LoadAssets(g->Reading(), g->scene, g->assets, g->headless)) << g->fatalError;
  CreateWorms(g->match);
  BuildMatchView(g->view, g->scene, g->match, g->lookRng);
  // With FrameDelta at 0.01, each ProjectileUpdate below stands for a hundredth of a second.
  g->match.GlobalSpeed = 50;
  g->match.FrameDelta = 0.01;
  g->match.Now = 10;
  g->match.phase = GamePhase::Playing;
  // Slots 0 to 5 each carry one weapon; slot 6 has no kind and is only there to be killed for its
  // marker.
  const WormKind kinds[7] = {
      WormKind::Killer,       WormKind::LaserShooter,  WormKind::RocketLauncher,
      WormKind::AtomicBomber, WormKind::VirusInfester, WormKind::Shooter,
      WormKind::None};
  const double at[7][2] = {{60, 60},   {300, 80},  {60, 330}, {250, 300},
                           {480, 250}, {580, 390}, {540, 40}};
  for (int s = 0; s < 7; ++s) {
    g->match.settings.players[s].controller = CtrlHuman;
    TCerv& w = g->match.Worm(s);
    w.alive = 1;
    w.kind = kinds[s];
    w.headX = w.nextX = at[s][0];
    w.headY = w.nextY = at[s][1];
    w.heading = s == 5 ? 180 : 0;  // the shooter fires back into the arena
    // All seven slots are marked alive with the same energy before the sprites are set up.
    w.energy = 81;
  }
  nastavsprity(g->match);
  // Only the six armed slots hold fire and act once, so slot 6 never fires.
  for (int s = 0; s < 6; ++s) {
    TCerv& w = g->match.Worm(s);
    w.fireHeld = 1;
    AbilityAction(g->match, w, 0.01);
  }
  TCerv& bomber = g->match.Worm(3);
  // Setting missileFrame to 204 with missileTime 1 makes the bomber's next update start the blast,
  // which the assertions after the loop confirm.
  bomber.missileFrame = 204;  // the warning is over: the blast begins next frame
  bomber.missileTime = 1;
  // Three quarters of a second: the beams spread and the mushroom cloud stands.
  KillWorm(g->match, g->match.Worm(6));  // its marker drifts and shrinks
  // 75 updates at 0.01 each give the three quarters of a second the comment above names.
  for (int i = 0; i < 75; ++i) ProjectileUpdate(g->match);
  ASSERT_TRUE(bomber.atomicActive);
  ASSERT_GE(bomber.missileFrame, 25);
  ShowMatch(g->view, g->scene, g->match, g->lookRng);
  Render(*g);

  // Each test is a colour threshold on one pixel; bright, for instance, needs strong red with at
  // least moderate green.
  auto bright = [](Rgb c) { return c.r > 200 && c.g > 120; };
  auto pink = [](Rgb c) { return c.r > 180 && c.b > 90; };
  auto light = [](Rgb c) { return c.r > 150 && c.g > 150 && c.b > 150; };
  // A fiery pixel is red-dominated: red above 120, more than 60 over blue, and above green.
  auto fiery = [](Rgb c) { return c.r > 120 && c.r > c.b + 60 && c.g < c.r; };
  auto yellow = [](Rgb c) { return c.r > 110 && c.g > 110 && c.b < c.r / 2; };

  const TCerv& killer = g->match.Worm(0);
  ASSERT_TRUE(killer.fireballLook.visible);
  // Nine of the 25 pixels around the fireball's centre must be bright.
  EXPECT_GE(Count(killer.fireballLook, 2, bright), 9) << "fireball";

  const TCerv& laser = g->match.Worm(1);
  for (int b = 0; b < 4; ++b) {
    ASSERT_TRUE(laser.laserBeam[static_cast<size_t>(b)].visible);
    EXPECT_GE(Count(laser.laserBeam[static_cast<size_t>(b)], 2, pink), 3) << "laser beam " << b;
  }

  const TCerv& rocket = g->match.Worm(2);
  ASSERT_TRUE(rocket.rocketFlying);
  EXPECT_GE(Count(rocket.missileLook, 4, light), 4) << "rocket";

  EXPECT_GE(Count(bomber.missileLook, 30, fiery), 200) << "atomic blast";

  const TCerv& infester = g->match.Worm(4);
  int shown = 0;
  // Each of the 16 viruses counts as shown when 4 of the 49 pixels around it are yellow; two may
  // fall short.
  for (size_t j = 0; j < 16; ++j) {
    const Look& v = infester.virusLook[j];
    ASSERT_TRUE(v.visible);
    shown += Count(v, 3, yellow) >= 4;
  }
  EXPECT_GE(shown, 14) << "yellow viruses of slot 4";

  const TCerv& shooter = g->match.Worm(5);
  ASSERT_TRUE(shooter.bulletActive[0]);
  EXPECT_GE(Count(shooter.bulletLook[0], 1, bright), 3) << "bullet";

  const Look& rip = g->match.Worm(6).ripLook;
  ASSERT_TRUE(rip.visible);
  EXPECT_GE(Count(rip, 4, [](Rgb c) { return c.r > 80 && c.g > 80 && c.b > 80; }), 6) << "marker";

  // And nothing where nothing flies.
  const Rgb empty = At(600, 450);
  // The sum is zero only for pure black, so the lower right corner must be untouched by any
  // weapon.
  EXPECT_EQ(empty.r + empty.g + empty.b, 0);

  // A frame that fails is kept for a look (TANDRIX_KEEP_FRAMES keeps it anyway).
  if (HasFailure() || std::getenv("TANDRIX_KEEP_FRAMES")) {
    // The file goes to the system's temporary folder, under the same name each run.
    const auto file = std::filesystem::temp_directory_path() / "tandrix_weapons_frame.png";
    std::string error;
    WriteScreenshotFile(file.string(), 640, 480, frame_, error);
    std::printf("the frame is kept in %s\n", file.c_str());
  }
}

}  // namespace
}  // namespace tdx
