// Start-up of sound and music: the two tables from dat.pak, the output, the buffers.
#include <cstdio>
#include <string>
#include <utility>

#include "assets/pak_archive.h"
#include "assets/quoted_input.h"
#include "audio/sound.h"

namespace tdx {
namespace {

constexpr const char* kTableArchive = "dat.pak";

// A table that cannot be read stops start-up with a message naming archive and member.
bool ReadTable(PakReading& r, const char* member, std::vector<uint8_t>& text) {
  std::string detail;
  const std::string path = PakPath(r.dir, kTableArchive);
  PakStatus status = r.shelf.Extract(path, member, text, &detail);
  if (status == PakStatus::Ok) return true;
  return r.Fail(path + ": cannot read member " + member +
                (detail.empty() ? std::string() : " (" + detail + ")"));
}

// A sound or music archive that cannot be read whole does not stop the game: it plays on
// without what is missing, and says so once, at start-up.
// An installed game's archives come with its package: putting it back mends them.
void WarnMissing(const PakReading& r, const std::string& problem, const char* lost) {
  if (problem.empty()) return;
  const std::string hint = r.installed ? std::string(" (") + kReinstallHint + ")" : "";
  PrintMessage(problem + "; playing on without the " + lost + " that could not be read" + hint);
}

template <typename Entry>
std::vector<StreamTableEntry> StreamTable(const std::vector<Entry>& table) {
  std::vector<StreamTableEntry> out;
  out.reserve(table.size());
  for (const Entry& e : table) out.push_back({e.slot, e.fileName});
  return out;
}

}  // namespace

bool LoadSoundTable(PakReading r, AudioState& a) {
  std::vector<uint8_t> text;
  if (!ReadTable(r, "sounds.dat", text)) return false;
  a.SoundTable = ParseSoundTable(text);
  return true;
}

bool LoadMusicTable(PakReading r, AudioState& a) {
  std::vector<uint8_t> text;
  if (!ReadTable(r, "music.dat", text)) return false;
  a.MusicTable = ParseMusicTable(text);
  return true;
}

void InitAudio(AudioState& a, PakReading r, bool headless) {
  InitAudio(a, r, headless ? CreateNullMixer() : CreateSdlMixer());
}

void InitAudio(AudioState& a, PakReading r, std::unique_ptr<Mixer> mixer) {
  StartAudio(a, std::move(mixer));
  if (!a.AudioAvailable || a.SoundCount() == 0) return;
  WarnMissing(r, LoadSoundPak(r.dir, StreamTable(a.SoundTable), a.SoundStreams), "sound effects");
  // Decoding now keeps the first play of each effect from costing a frame.
  for (int slot = 0; slot < kSoundSlots; ++slot) {
    if (a.SoundStreams[slot].empty()) continue;
    a.sampleTried[slot] = 1;
    a.samples[slot] = a.mixer->LoadSample(a.SoundStreams[slot]);
  }
}

void LoadMusic(AudioState& a, PakReading r) {
  if (!a.AudioAvailable || a.MusicCount() == 0) return;
  WarnMissing(r, LoadMusicPak(r.dir, StreamTable(a.MusicTable), a.MusicStreams), "music");
}

}  // namespace tdx
