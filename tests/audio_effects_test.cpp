// Effects and speech against the recording mixer: pan, the stereo swap, the channel pool,
// the switches, and sounds that are missing or damaged.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/game.h"
#include "audio/fake_mixer.h"
#include "audio/sound.h"
#include "audio_fixtures.h"

namespace tdx {
namespace {

using testing::Bytes;

// Slots 0 to 3 hold sound bytes, with slot 3 carrying data the tests treat as damaged. Slot 9 is
// named in the table but has no bytes. Effects and speech are both switched on.
class AudioEffects : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each buffer holds its own name, so the fake's record names what was played.
    const char* names[] = {"death.mp3", "menuclick.mp3", "s_fight.mp3", "broken.mp3"};
    for (int slot = 0; slot < 4; ++slot) {
      g.audio.SoundTable.push_back({slot, names[slot]});
      g.audio.SoundStreams[slot] = Bytes(slot == 3 ? "broken mp3 data" : names[slot]);
    }
    g.audio.SoundTable.push_back({9, "missing.mp3"});  // its file was not in snd.pak
    g.match.settings.game.sounds = 1;
    g.match.settings.game.speech = 1;
    // The fake mixer reads the match clock through this pointer, so advancing g.match.Now is what
    // ends its sounds.
    auto fake = std::make_unique<FakeMixer>(&g.match.Now);
    // The raw pointer is taken before ownership moves into the audio state, and it stays valid as
    // long as g lives.
    mixer = fake.get();
    StartAudio(g.audio, std::move(fake));
    ASSERT_TRUE(g.audio.AudioAvailable);
  }

  std::vector<FakeMixerCall> Plays() const { return mixer->Calls("play"); }

  Game g;
  FakeMixer* mixer = nullptr;
};

// The cases fit a pan of round(x * 200 / 608) - 100, held within -100 to 100 and negated when the
// stereo swap is on. For example, x = 152 gives 50 - 100 = -50, and with the swap, x = 0 gives
// 100.
TEST_F(AudioEffects, PanFollowsArenaXAndTheStereoSwap) {
  struct Case {
    double x;
    bool swap;
    int pan;
  };
  const Case cases[] = {
      {0, false, -100},
      {304, false, 0},
      {608, false, 100},
      {0, true, 100},
      {304, true, 0},
      {608, true, -100},
      {-40, false, -100},
      {900, false, 100},
      {-40, true, 100},  // sources outside the arena
      {152, false, -50},
      {38, false, -88},   // x * 200 / 608 = 12.5: the half goes to the even
                          // 12
      {114, false, -62},  // 37.5 goes to 38
  };
  for (const Case& c : cases) {
    g.match.settings.game.rightLeft = c.swap ? 1 : 0;
    g.match.Now += 10;  // the previous sound has ended
    PlaySoundByName(g.audio, g.match.settings.game, "death.mp3", c.x);
    ASSERT_FALSE(Plays().empty());
    EXPECT_EQ(Plays().back().pan, c.pan) << "x=" << c.x << " swap=" << c.swap;
    EXPECT_EQ(Plays().back().volume, 100);
  }
  size_t before = Plays().size();
  g.match.Now += 10;
  // A NaN position still produces a play, panned to the centre.
  PlaySoundByName(g.audio, g.match.settings.game, "death.mp3",
                  std::nan(""));  // never undefined, just centred
  ASSERT_EQ(Plays().size(), before + 1);
  EXPECT_EQ(Plays().back().pan, 0);
}

// Every effect lasts 5 seconds except the click, which lasts 0.5. The first 20 plays take channels
// 0 to 19 in order, and the click lands on channel 5. AudioActivityText shows one letter per
// channel, with P for a channel that is playing.
TEST_F(AudioEffects, TheTwentyFirstEffectIsDroppedAndTheLowestFreeChannelIsReused) {
  mixer->effectSeconds = 5.0;
  mixer->lengths["menuclick.mp3"] = 0.5;
  for (int i = 0; i < 20; ++i)
    PlaySound(g.audio, g.match.settings.game, i == 5 ? "menuclick.mp3" : "death.mp3", 0);
  auto plays = Plays();
  ASSERT_EQ(plays.size(), 20u);
  for (int ch = 0; ch < 20; ++ch) EXPECT_EQ(plays[ch].channel, ch);
  EXPECT_EQ(AudioActivityText(g.audio), std::string(20, 'P'));
  EXPECT_EQ(FindFreeChannel(g.audio), -1);

  PlaySound(g.audio, g.match.settings.game, "death.mp3",
            0);  // all 20 busy: dropped, nothing cut off
  EXPECT_EQ(Plays().size(), 20u);
  EXPECT_TRUE(mixer->Calls("stop").empty());

  // After 0.6 seconds only channel 5 has gone quiet, so the next effect goes there, to the lowest
  // free channel.
  g.match.Now += 0.6;  // the click on channel 5 has ended
  EXPECT_EQ(AudioActivityText(g.audio), "PPPPPNPPPPPPPPPPPPPP");
  PlaySound(g.audio, g.match.settings.game, "death.mp3", 0);
  ASSERT_EQ(Plays().size(), 21u);
  EXPECT_EQ(Plays().back().channel, 5);

  g.match.Now += 10;
  EXPECT_EQ(AudioActivityText(g.audio), std::string(20, 'N'));
}

// The sounds switch governs effects only, and the speech switch governs speech only. Speech is
// checked at pan 0 even with the stereo swap on, so it is always centred.
TEST_F(AudioEffects, SpeechPlaysWithEffectsOffAndNeverWithSpeechOff) {
  struct Case {
    int sounds, speech;
    bool click, fight;
  };
  const Case cases[] = {
      {1, 1, true, true}, {0, 1, false, true}, {1, 0, true, false}, {0, 0, false, false}};
  for (const Case& c : cases) {
    g.match.settings.game.sounds = static_cast<uint8_t>(c.sounds);
    g.match.settings.game.speech = static_cast<uint8_t>(c.speech);
    g.match.settings.game.rightLeft = 1;
    mixer->calls.clear();
    PlaySound(g.audio, g.match.settings.game, "menuclick.mp3", 0);
    PlaySpeech(g.audio, g.match.settings.game, "s_fight.mp3");
    auto plays = Plays();
    bool click = false, fight = false;
    for (const auto& p : plays) {
      click |= p.name == "menuclick.mp3";
      fight |= p.name == "s_fight.mp3" && p.pan == 0;
    }
    EXPECT_EQ(click, c.click) << c.sounds << c.speech;
    EXPECT_EQ(fight, c.fight) << c.sounds << c.speech;
    EXPECT_EQ(g.match.settings.game.sounds, c.sounds);  // the switch is left as it was
  }
}

// None of the five attempts plays. The failed tries leave channel 0 free, so the next good effect
// takes it.
TEST_F(AudioEffects, UnknownMissingAndDamagedSoundsPlayNothingAndKeepTheChannelFree) {
  PlaySound(g.audio, g.match.settings.game, "nosuch.mp3", 0);
  PlaySound(g.audio, g.match.settings.game, "Death.mp3", 0);  // names match exactly
  PlaySound(g.audio, g.match.settings.game, "missing.mp3", 0);
  PlaySound(g.audio, g.match.settings.game, "broken.mp3", 0);
  PlaySound(g.audio, g.match.settings.game, "broken.mp3", 0);
  EXPECT_TRUE(Plays().empty());
  EXPECT_EQ(mixer->Calls("sample").size(), 1u);  // a damaged buffer is tried once
  EXPECT_EQ(FindFreeChannel(g.audio), 0);
  PlaySound(g.audio, g.match.settings.game, "death.mp3", 0);
  ASSERT_EQ(Plays().size(), 1u);
  EXPECT_EQ(Plays()[0].channel, 0);
}

// Three plays of one buffer take channels 0 to 2, and the buffer is decoded only once.
TEST_F(AudioEffects, ABufferPlaysOnSeveralChannelsAtOnceAndDecodesOnce) {
  PlaySound(g.audio, g.match.settings.game, "death.mp3", 0);
  PlaySound(g.audio, g.match.settings.game, "death.mp3", 0);
  PlaySound(g.audio, g.match.settings.game, "death.mp3", 0);
  EXPECT_EQ(Plays().size(), 3u);
  EXPECT_EQ(mixer->Calls("sample").size(), 1u);
  EXPECT_EQ(AudioActivityText(g.audio), "PPPNNNNNNNNNNNNNNNNN");
}

// A network match stepped again may no longer make a sound it already started: that one
// sound stops, the others of its name and every other sound play on.
TEST_F(AudioEffects, StoppingAnEffectByNameStopsOneOfItsPlays) {
  // death.mp3 takes channel 0, the click takes channel 1, and the second death.mp3 takes channel
  // 2. Each StopEffect stops the lowest channel still playing that name: channel 0 first, then
  // channel 2. The last call finds none left.
  PlaySound(g.audio, g.match.settings.game, "death.mp3", 0);
  PlaySound(g.audio, g.match.settings.game, "menuclick.mp3", 0);
  PlaySound(g.audio, g.match.settings.game, "death.mp3", 0);
  StopEffect(g.audio, "death.mp3");
  EXPECT_EQ(AudioActivityText(g.audio), "NPPNNNNNNNNNNNNNNNNN");
  StopEffect(g.audio, "s_fight.mp3");  // not playing: nothing happens
  StopEffect(g.audio, "death.mp3");
  StopEffect(g.audio, "death.mp3");
  EXPECT_EQ(AudioActivityText(g.audio), "NPNNNNNNNNNNNNNNNNNN");
}

TEST(AudioStart, AWrongLayerVersionOrNoDeviceMakesTheGameSilent) {
  struct Case {
    uint32_t version;
    bool device;
  };
  // Three start-ups are tried: layer version 2.1 with a device, the expected version with no
  // device, and version 0 with no device.
  const Case cases[] = {{MakeAudioVersion(2, 1), true}, {kAudioLayerVersion, false}, {0, false}};
  for (const Case& c : cases) {
    Game g;
    g.match.settings.game.sounds = g.match.settings.game.speech = g.match.settings.game.music = 1;
    g.audio.SoundTable.push_back({0, "death.mp3"});
    g.audio.SoundStreams[0] = Bytes("death.mp3");
    g.audio.MusicTable.push_back({0, "menu_theme.xm", 1, 1, 60});
    g.audio.MusicStreams[0] = Bytes("menu_theme.xm");
    auto fake = std::make_unique<FakeMixer>(&g.match.Now);
    fake->version = c.version;
    fake->deviceAvailable = c.device;
    FakeMixer* mixer = fake.get();
    StartAudio(g.audio, std::move(fake));
    EXPECT_FALSE(g.audio.AudioAvailable);
    EXPECT_EQ(mixer->Calls("open").size(), 1u);  // the output is tried in any case
    PlaySound(g.audio, g.match.settings.game, "death.mp3", 0);
    PlaySpeech(g.audio, g.match.settings.game, "death.mp3");
    RequestMusic(g.audio, g.match.settings.game, "menu_theme.xm");
    g.match.Now = 1;
    ServiceMusic(g.audio, g.match.Now);
    EXPECT_TRUE(mixer->Calls("play").empty());
    EXPECT_TRUE(mixer->Calls("module").empty());
  }
}

// Without StartAudio every entry point returns quietly. Channel 99, past the 20 effect channels,
// reads as inactive.
TEST(AudioStart, AGameThatNeverStartedAudioIsSilentAndSafe) {
  Game g;
  g.match.settings.game.sounds = g.match.settings.game.music = 1;
  PlaySoundByName(g.audio, g.match.settings.game, "death.mp3", 10);
  RequestRandomMusic(g.audio, g.match.settings.game, g.lookRng);
  ServiceMusic(g.audio, g.match.Now);
  FadeMusicOut(g.audio, 1000);
  StopMusic(g.audio);
  EXPECT_EQ(AudioActivityText(g.audio), std::string(20, 'N'));
  EXPECT_FALSE(MusicChannelActive(g.audio));
  EXPECT_FALSE(ChannelActive(g.audio, 99));
  ShutdownAudio(g.audio);
}

// Shut-down stops and then frees each of the 20 effect channels in order, busy or idle. It then
// stops and frees the music channel and closes the output: 20 × 2 + 2 + 1 = 43 calls.
TEST_F(AudioEffects, ShutDownStopsAndFreesEachEffectChannelThenTheMusic) {
  g.match.settings.game.music = 1;
  g.audio.MusicTable.push_back({0, "menu_theme.xm", 1, 1, 60});
  g.audio.MusicStreams[0] = Bytes("menu_theme.xm");
  PlaySound(g.audio, g.match.settings.game, "death.mp3", 0);
  PlaySound(g.audio, g.match.settings.game, "menuclick.mp3", 0);
  RequestMusic(g.audio, g.match.settings.game, "menu_theme.xm");
  ServiceMusic(g.audio, g.match.Now);
  ASSERT_TRUE(MusicChannelActive(g.audio));
  mixer->calls.clear();

  ShutdownAudio(g.audio);
  const auto& calls = mixer->calls;
  ASSERT_EQ(calls.size(), 20u * 2 + 2 + 1);
  for (int ch = 0; ch < 20; ++ch) {
    EXPECT_EQ(calls[2 * ch].op, "stop");
    EXPECT_EQ(calls[2 * ch + 1].op, "free");
    EXPECT_EQ(calls[2 * ch].handle, g.audio.EffectChannels[ch]);
    EXPECT_EQ(calls[2 * ch + 1].handle, g.audio.EffectChannels[ch]);
  }
  // The first stop is on channel 0, which played death.mp3. The third call stops channel 1, which
  // played the click.
  EXPECT_EQ(calls[0].name, "death.mp3");
  EXPECT_EQ(calls[2].name, "menuclick.mp3");
  EXPECT_EQ(calls[40].op, "stop");
  EXPECT_EQ(calls[40].name, "menu_theme.xm");
  EXPECT_EQ(calls[41].op, "free");
  EXPECT_EQ(calls[42].op, "close");
  EXPECT_EQ(AudioActivityText(g.audio), std::string(20, 'N'));
  EXPECT_FALSE(MusicChannelActive(g.audio));
  PlaySound(g.audio, g.match.settings.game, "death.mp3", 0);  // after shut-down nothing plays
  EXPECT_TRUE(mixer->Calls("play").empty());
}

}  // namespace
}  // namespace tdx
