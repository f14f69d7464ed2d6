// Playing effects, speech and music from the game's side.
#pragma once

#include <memory>
#include <string>

#include "audio/audio.h"
#include "audio/mixer.h"
#include "match/events.h"
#include "match/setup.h"

namespace tdx {

struct PakReading;
class Rng;

// ---- Start-up, in this order (each after the previous). ----
// sounds.dat and music.dat from pak/dat.pak. A table that cannot be read stops start-up:
// false, with the reading's problem naming the archive and the member.
bool LoadSoundTable(PakReading r, AudioState& a);
bool LoadMusicTable(PakReading r, AudioState& a);
// Opens the output (never with headless) and loads pak/snd.pak into the sound buffers.
// Without a device the game runs silent: no message, no delay.
void InitAudio(AudioState& a, PakReading r, bool headless);
// The same over a given layer: the output, then the sound buffers, decoded.
void InitAudio(AudioState& a, PakReading r, std::unique_ptr<Mixer> mixer);
// The first half of InitAudio with a given layer (tests hand in a FakeMixer): the version
// check and the output; AudioAvailable tells how it went. Loads nothing.
void StartAudio(AudioState& a, std::unique_ptr<Mixer> mixer);
// pak/music.pak into the module buffers.
void LoadMusic(AudioState& a, PakReading r);

// ---- Effects. Unknown names, a full channel pool, an empty or undecodable buffer: the
// sound is dropped without a word. The switches (sounds, speech, right-left) are the
// set-up's. ----
// An effect panned by its arena x position (0 left .. 608 right).
void PlaySoundByName(AudioState& a, const GameSetup& switches, const std::string& fileName,
                     double arenaX);
// An effect with a pan of -100 (left) .. 100 (right).
void PlaySound(AudioState& a, const GameSetup& switches, const std::string& fileName, int pan);
// What the match's last steps raised, in order (what is only seen is left to the views).
void PlayMatchEvents(AudioState& a, const GameSetup& switches,
                     const std::vector<MatchEvent>& raised);
// Stops one playing effect or announcement started by that name (a network match stepped
// again no longer makes it); nothing when none plays.
void StopEffect(AudioState& a, const std::string& fileName);
// A spoken announcement (plays even with effect sounds off when speech is on).
void PlaySpeech(AudioState& a, const GameSetup& switches, const std::string& fileName);
// The pan of an arena x: -100 at 0, 0 at 304, 100 at 608, clamped outside.
int ArenaPan(double arenaX);
// The lowest effect channel whose sound has ended, or -1 when all 20 still play.
int FindFreeChannel(AudioState& a);

// ---- Music: the menu module, the winner module, or a random one of the play list. ----
// The music switch is the set-up's; the random choice is the look's (never the match's).
void RequestMusic(AudioState& a, const GameSetup& switches,
                  const std::string& moduleFileName);  // see music_names.h
void RequestRandomMusic(AudioState& a, const GameSetup& switches, Rng& look);
// Once a frame, after the game flow and the keyboard; `now` is the program's clock.
void ServiceMusic(AudioState& a, double now);
void FadeMusicOut(AudioState& a, int milliseconds);
// The music switch was turned off: silence now, and forget a switch still waiting.
void StopMusic(AudioState& a);
bool MusicChannelActive(AudioState& a);
// Effect channel 0..19.
bool ChannelActive(AudioState& a, int channel);
// One letter per effect channel: "P" playing, "N" not.
std::string AudioActivityText(AudioState& a);

// Stops and frees the 20 effect channels, then the music channel, then closes the output.
void ShutdownAudio(AudioState& a);

}  // namespace tdx
