// The music service frame by frame, against the recording mixer on the game's own clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>

#include "app/game.h"
#include "audio/fake_mixer.h"
#include "audio/music_names.h"
#include "audio/sound.h"
#include "audio_fixtures.h"

namespace tdx {
namespace {

using testing::Bytes;

// One frame is 0.02 seconds, so there are 50 frames per simulated second.
constexpr double kFrame = 0.02;

class MusicService : public ::testing::Test {
 protected:
  // The menu module fades in over 2 s, fades out over 3 s and plays for 10 s. The winner module's
  // times are 1, 2 and 5 s. The clock starts at 100, away from zero.
  void SetUp() override {
    // slot, name, fade-in, fade-out, play time
    AddModule(0, kMenuModule, 2, 3, 10);
    AddModule(1, kWinnerModule, 1, 2, 5);
    AddModule(2, "broken.xm", 1, 1, 30);
    AddModule(3, "missing.xm", 1, 1, 30);
    // This runs after AddModule, so missing.xm keeps its table entry but has no bytes.
    g.audio.MusicStreams[3].clear();
    g.match.settings.game.music = 1;
    auto fake = std::make_unique<FakeMixer>(&g.match.Now);
    mixer = fake.get();
    StartAudio(g.audio, std::move(fake));
    ASSERT_TRUE(g.audio.AudioAvailable);
    g.match.Now = 100.0;
  }

  void AddModule(int slot, const std::string& name, int fadeIn, int fadeOut, int playTime) {
    g.audio.MusicTable.push_back({slot, name, fadeIn, fadeOut, playTime});
    g.audio.MusicStreams[slot] = Bytes(name);
  }

  // One frame of the frame loop, as far as music goes.
  void Frame() {
    // The clock moves before the service runs, so each service call sees the new frame's time.
    g.match.Now += kFrame;
    ServiceMusic(g.audio, g.match.Now);
  }
  void RunFor(double seconds) {
    // The 1e-9 margin absorbs rounding from repeatedly adding 0.02. Without it, RunFor(1.0) could
    // run a 51st frame.
    double end = g.match.Now + seconds;
    while (g.match.Now < end - 1e-9) Frame();
  }
  // Frames until the condition holds; the time it first held.
  template <typename F>
  double RunUntil(F done, double limit = 60.0) {
    // The condition is checked before every frame, and the loop stops after at most 60 simulated
    // seconds even if the condition never holds.
    double end = g.match.Now + limit;
    while (!done() && g.match.Now < end) Frame();
    EXPECT_TRUE(done()) << "gave up at " << g.match.Now;
    return g.match.Now;
  }

  std::vector<std::string> Started() const {
    std::vector<std::string> names;
    for (const auto& c : mixer->Calls("play_module")) names.push_back(c.name);
    return names;
  }
  int Volume() const { return mixer->VolumeOf(g.audio.MusicChannel); }

  Game g;
  FakeMixer* mixer = nullptr;
};

// The fade-in slides from 0 to 75 over 2000 ms. After 1 second the volume is near 75 × 1000 / 2000
// = 37.5. The fade-out starts on the first frame past 10 seconds, and the stop comes on the first
// frame past the 3-second fade.
TEST_F(MusicService, FadesInPlaysItsTimeThenFadesOutAndStops) {
  RequestMusic(g.audio, g.match.settings.game, kMenuModule);
  EXPECT_TRUE(mixer->Calls("play_module").empty());  // nothing happens before the service runs
  Frame();
  double start = g.match.Now;
  ASSERT_EQ(Started(), std::vector<std::string>{kMenuModule});
  EXPECT_EQ(g.audio.MusicState, MusicPlaying);
  EXPECT_TRUE(MusicChannelActive(g.audio));
  auto volumes = mixer->Calls("volume");
  ASSERT_EQ(volumes.size(), 1u);
  EXPECT_EQ(volumes[0].volume, 0);  // silent at the first sample, then the slide
  auto slides = mixer->Calls("slide");
  ASSERT_EQ(slides.size(), 1u);
  EXPECT_EQ(slides[0].volume, 75);
  EXPECT_EQ(slides[0].milliseconds, 2000);
  RunFor(1.0);
  EXPECT_NEAR(Volume(), 37, 2);
  RunFor(1.5);
  EXPECT_EQ(Volume(), 75);

  // Play time 10 s from the start, then a fade-out of 3 s.
  double fadeStart = RunUntil([&] { return g.audio.MusicState == MusicFadingOut; });
  EXPECT_GT(fadeStart, start + 10.0);
  EXPECT_LE(fadeStart, start + 10.0 + kFrame + 1e-9);
  slides = mixer->Calls("slide");
  ASSERT_EQ(slides.size(), 2u);
  EXPECT_EQ(slides[1].volume, 0);
  EXPECT_EQ(slides[1].milliseconds, 3000);
  EXPECT_TRUE(MusicChannelActive(g.audio));

  double stop = RunUntil([&] { return !mixer->Calls("stop").empty(); });
  EXPECT_GT(stop, fadeStart + 3.0);
  EXPECT_LE(stop, fadeStart + 3.0 + kFrame + 1e-9);
  EXPECT_FALSE(MusicChannelActive(g.audio));
  RunFor(5.0);  // nothing asked for: silence, no restart
  EXPECT_EQ(Started().size(), 1u);
}

// A request while playing fades the current module to 0 over 1000 ms and sets MusicSwitching. The
// new module starts only on the frame after the stop.
TEST_F(MusicService, ARequestWhilePlayingSwitchesWithAOneSecondFade) {
  RequestMusic(g.audio, g.match.settings.game, kMenuModule);
  RunFor(4.0);
  RequestMusic(g.audio, g.match.settings.game, kWinnerModule);
  Frame();
  double requested = g.match.Now;
  EXPECT_EQ(g.audio.MusicState, MusicSwitching);
  auto slides = mixer->Calls("slide");
  ASSERT_EQ(slides.size(), 2u);
  EXPECT_EQ(slides[1].volume, 0);
  EXPECT_EQ(slides[1].milliseconds, 1000);

  double stop = RunUntil([&] { return !mixer->Calls("stop").empty(); });
  EXPECT_GT(stop, requested + 1.0);
  EXPECT_LE(stop, requested + 1.0 + kFrame + 1e-9);
  EXPECT_EQ(Started().size(), 1u);
  Frame();  // the next frame finds the channel quiet and the request waiting
  EXPECT_EQ(Started(), (std::vector<std::string>{kMenuModule, kWinnerModule}));
  slides = mixer->Calls("slide");
  EXPECT_EQ(slides.back().volume, 75);
  EXPECT_EQ(slides.back().milliseconds, 1000);  // the winner's own fade-in
  EXPECT_EQ(g.audio.MusicState, MusicPlaying);
}

// A second request before the service runs replaces the first, so only the later module ever
// starts.
TEST_F(MusicService, TwoRequestsInOneFrameTheLaterWins) {
  RequestMusic(g.audio, g.match.settings.game, kMenuModule);
  RequestMusic(g.audio, g.match.settings.game, kWinnerModule);
  Frame();
  EXPECT_EQ(Started(), std::vector<std::string>{kWinnerModule});

  RunFor(2.0);
  RequestMusic(g.audio, g.match.settings.game, kWinnerModule);
  RequestMusic(g.audio, g.match.settings.game, kMenuModule);
  RunFor(2.0);
  EXPECT_EQ(Started(), (std::vector<std::string>{kWinnerModule, kMenuModule}));
}

// During a fade-out the new request only waits. The slide count stays at 2, and the winner starts
// after the full 3 seconds.
TEST_F(MusicService, ARequestDuringAFadeOutWaitsForItsEnd) {
  RequestMusic(g.audio, g.match.settings.game, kMenuModule);
  Frame();
  RunUntil([&] { return g.audio.MusicState == MusicFadingOut; });
  double fadeStart = g.match.Now;
  RunFor(1.0);
  RequestMusic(g.audio, g.match.settings.game, kWinnerModule);
  Frame();
  EXPECT_EQ(g.audio.MusicState, MusicFadingOut);  // no one-second switch on top
  EXPECT_EQ(mixer->Calls("slide").size(), 2u);
  RunUntil([&] { return Started().size() == 2; });
  EXPECT_GT(g.match.Now, fadeStart + 3.0);  // the 3 s fade-out ran to its end
  EXPECT_EQ(Started().back(), kWinnerModule);
  EXPECT_EQ(mixer->Calls("slide").back().milliseconds, 1000);
}

// Asking again for the module already playing still goes through a stop and a fresh start.
TEST_F(MusicService, AskingForThePlayingModuleStartsItAgain) {
  RequestMusic(g.audio, g.match.settings.game, kMenuModule);
  RunFor(3.0);
  RequestMusic(g.audio, g.match.settings.game, kMenuModule);
  RunFor(1.5);
  EXPECT_EQ(Started(), (std::vector<std::string>{kMenuModule, kMenuModule}));
  EXPECT_EQ(mixer->Calls("stop").size(), 1u);
}

// When the module ends at 4 seconds, before its 10-second play time, the state stays MusicPlaying
// with no stop. The next request starts on the following frame, with no switch fade because the
// channel is already quiet.
TEST_F(MusicService, AModuleThatEndsByItselfLeavesSilenceUntilTheNextRequest) {
  mixer->lengths[kMenuModule] = 4.0;  // shorter than its play time
  RequestMusic(g.audio, g.match.settings.game, kMenuModule);
  RunFor(6.0);
  EXPECT_FALSE(MusicChannelActive(g.audio));
  EXPECT_EQ(g.audio.MusicState, MusicPlaying);
  EXPECT_TRUE(mixer->Calls("stop").empty());
  RequestMusic(g.audio, g.match.settings.game, kWinnerModule);
  Frame();
  EXPECT_EQ(Started().back(), kWinnerModule);
  EXPECT_TRUE(MusicChannelActive(g.audio));
}

TEST_F(MusicService, ModulesThatDoNotLoadStaySilentAndAreNotRetried) {
  // Each request gets a frame to try the module and a quiet frame after it.
  for (const char* name : {"broken.xm", "missing.xm", "broken.xm"}) {
    RequestMusic(g.audio, g.match.settings.game, name);
    Frame();
    EXPECT_FALSE(MusicChannelActive(g.audio)) << name;
    Frame();
  }
  EXPECT_TRUE(Started().empty());
  // missing.xm has no bytes to hand over, and the second broken.xm request is dropped without
  // trying again.
  EXPECT_EQ(mixer->Calls("module").size(), 1u);  // only the damaged one was handed over, once
  RequestMusic(g.audio, g.match.settings.game, kMenuModule);  // the next request starts over
  Frame();
  EXPECT_EQ(Started(), std::vector<std::string>{kMenuModule});
}

// FadeMusicOut only slides the volume to 0 over the given time. A later request then switches
// normally within 1.5 seconds.
TEST_F(MusicService, FadeMusicOutSilencesButKeepsTheModulePlaying) {
  RequestMusic(g.audio, g.match.settings.game, kMenuModule);
  RunFor(3.0);
  FadeMusicOut(g.audio, 1000);
  RunFor(1.2);
  EXPECT_EQ(Volume(), 0);
  EXPECT_TRUE(MusicChannelActive(g.audio));  // the menu asks for new music only when it has ended
  RequestMusic(g.audio, g.match.settings.game, kWinnerModule);
  RunFor(1.5);
  EXPECT_EQ(Started().back(), kWinnerModule);
}

// StopMusic silences the channel at once. While the switch is off, the waiting switch and any new
// requests are discarded, not held until music returns.
TEST_F(MusicService, TheMusicSwitchOffStopsAtOnceAndIgnoresRequests) {
  RequestMusic(g.audio, g.match.settings.game, kMenuModule);
  RunFor(3.0);
  RequestMusic(g.audio, g.match.settings.game, kWinnerModule);  // a switch is fading ...
  Frame();
  g.match.settings.game.music = 0;  // ... when the player turns music off
  StopMusic(g.audio);
  EXPECT_FALSE(MusicChannelActive(g.audio));
  RequestMusic(g.audio, g.match.settings.game, kMenuModule);
  RequestRandomMusic(g.audio, g.match.settings.game, g.lookRng);
  RunFor(3.0);
  EXPECT_EQ(Started().size(), 1u);  // neither the waiting switch nor the new requests play

  g.match.settings.game.music = 1;  // on again: nothing until the game asks
  RunFor(1.0);
  EXPECT_EQ(Started().size(), 1u);
  RequestMusic(g.audio, g.match.settings.game, kWinnerModule);
  Frame();
  EXPECT_EQ(Started().back(), kWinnerModule);
}

// An unknown name changes nothing: the module keeps playing and nothing restarts.
TEST_F(MusicService, UnknownNamesChangeNothing) {
  RequestMusic(g.audio, g.match.settings.game, kMenuModule);
  RunFor(1.0);
  RequestMusic(g.audio, g.match.settings.game, "nosuch.xm");
  RunFor(2.0);
  EXPECT_EQ(g.audio.MusicState, MusicPlaying);
  EXPECT_EQ(Started().size(), 1u);
}

// The play list has 18 distinct names, 13 .xm and 5 .mod, and includes neither the menu nor the
// winner module.
TEST(MusicPlayList, RandomMusicDrawsFromTheEighteenModules) {
  std::set<std::string> names(std::begin(kPlayList), std::end(kPlayList));
  ASSERT_EQ(names.size(), 18u);
  int xm = 0, mod = 0;
  for (const std::string& n : names) {
    xm += n.ends_with(".xm");
    mod += n.ends_with(".mod");
  }
  EXPECT_EQ(xm, 13);
  EXPECT_EQ(mod, 5);
  EXPECT_FALSE(names.count(kMenuModule));
  EXPECT_FALSE(names.count(kWinnerModule));

  Game g;
  g.match.settings.game.music = 1;
  // Table slot i holds kPlayList[i], so pendingIndex can be looked up directly in MusicTable.
  for (int i = 0; i < 18; ++i) {
    g.audio.MusicTable.push_back({i, kPlayList[i], 0, 0, 60});
    g.audio.MusicStreams[i] = Bytes(kPlayList[i]);
  }
  StartAudio(g.audio, std::make_unique<FakeMixer>(&g.match.Now));
  std::set<std::string> drawn;
  // Across 2000 draws the set of drawn names must equal the whole play list, so every one of the
  // 18 modules is reachable.
  for (int i = 0; i < 2000; ++i) {
    RequestRandomMusic(g.audio, g.match.settings.game, g.lookRng);
    ASSERT_TRUE(g.audio.musicPending);
    drawn.insert(g.audio.MusicTable[g.audio.pendingIndex].fileName);
  }
  EXPECT_EQ(drawn, names);
}

}  // namespace
}  // namespace tdx
