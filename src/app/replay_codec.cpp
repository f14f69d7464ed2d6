/*
 * Writes and reads format-1 recordings: a header (magic, format, version, seed, start, settings
 * block, frame count, unpacked and packed sizes), the zlib-packed frames, then a crc32 of every
 * byte before it. Each frame is a flag byte naming the parts that follow. The clock may be stored
 * as raw times, a step, microsecond offsets, or nothing when the last step repeats, so a
 * ReplayClock carries state from frame to frame and frames must be decoded in order. LoadReplay
 * decodes every frame at once. OpenReplay keeps the unpacked payload in ReplayFrames, checks it
 * whole with CheckAll, then rewinds it so Next hands out one frame at a time. ReplaySetupStore
 * answers settings loads from what the frames recorded.
 */
#include "app/replay_codec.h"

#include <zlib.h>

#include <sys/stat.h>
#include <algorithm>

#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>
#include <utility>

#include "app/match_tape.h"
#include "app/recording_bytes.h"

namespace tdx {

namespace {

namespace fs = std::filesystem;
using recording::kMicrosLimit;
using recording::Micros;
using recording::Reader;
using recording::Writer;

// A recording never needs more (the most frames a recording holds, with room for their
// keys and clock); a larger figure in a header is damage, not a long match. With the file
// read whole beside it, checking a recording takes under 200 MB.
constexpr uint32_t kMaxPayload = 96u << 20;

// What a frame carries besides its flag byte.
enum FrameFlag : uint8_t {
  // At most one of kRawTimes, kStep and kMicros may be set, and the decoder refuses two. A frame
  // with none of them repeats the last step.
  kRawTimes = 1,  // two f64: now and end
  kKeys = 2,
  kMouse = 4,
  kSetup = 8,
  kScored = 16,
  kStep = 32,          // one f64 step: now = previous now + step, end = now
  kSetupMissing = 64,  // reading tandrix.cfg failed in this frame
  kMicros = 128,       // two counts of whole microseconds: from the last start, and to the end
};

// Each frame is its flag byte, then its clock reading, then only the parts its flags name, in the
// order DecodeReplayFrame reads them: keys, mouse, settings block, scored rounds.
void EncodeFrames(const Replay& r, Writer& w) {
  recording::ClockWriter clock;
  for (const ReplayFrame& f : r.frames) {
    uint8_t flags = 0;
    switch (clock.Choose(f.now, f.end)) {
      // SameStep sets no clock flag; the decoder adds the previous step again.
      case recording::ClockForm::SameStep: break;
      case recording::ClockForm::Step: flags |= kStep; break;
      case recording::ClockForm::Micros: flags |= kMicros; break;
      case recording::ClockForm::Raw: flags |= kRawTimes; break;
    }
    if (!f.keys.empty()) flags |= kKeys;
    if (!f.mouse.empty()) flags |= kMouse;
    if (f.setupChanged) flags |= kSetup;
    if (f.setupMissing) flags |= kSetupMissing;
    if (!f.scored.empty()) flags |= kScored;
    w.Put<uint8_t>(flags);
    // The clock reading goes straight after the flag byte, where DecodeReplayFrame looks for it.
    clock.Write(w);
    if (flags & kKeys) {
      w.Put<uint16_t>(static_cast<uint16_t>(f.keys.size()));
      for (auto [code, state] : f.keys) {
        w.Put<uint8_t>(code);
        w.Put<uint8_t>(state);
      }
    }
    if (flags & kMouse) {
      w.Put<uint16_t>(static_cast<uint16_t>(f.mouse.size()));
      for (const MouseEvent& m : f.mouse) {
        w.Put<uint8_t>(static_cast<uint8_t>(m.kind));
        // Coordinates pass through int16_t, so negative positions keep their sign. For example, x
        // = -3 is written as 65533, and the decoder's cast turns it back into -3.
        w.Put<uint16_t>(static_cast<uint16_t>(static_cast<int16_t>(m.x)));
        w.Put<uint16_t>(static_cast<uint16_t>(static_cast<int16_t>(m.y)));
      }
    }
    if (flags & kSetup) w.Raw(&f.setup, sizeof f.setup);
    if (flags & kScored) {
      w.Put<uint8_t>(static_cast<uint8_t>(f.scored.size()));
      for (const ScoredRound& s : f.scored) {
        w.Put<uint32_t>(static_cast<uint32_t>(s.round));
        // A draw (-1) goes through int8_t and is stored as 255.
        w.Put<uint8_t>(static_cast<uint8_t>(static_cast<int8_t>(s.winner)));
        w.Put<uint64_t>(s.digest);
      }
    }
  }
}

// Longer than this, a frame would make the rules catch up for ever; no real clock gives one.
constexpr double kMaxFrameSeconds = 600;

// Decodes frame `i` and moves the clock state `c` forward; `out` is written only on success. A
// read past the end clears rd.ok instead of stopping, so the checks below are guarded by rd.ok,
// and one "cut short" message at the end reports it.
bool DecodeReplayFrame(Reader& rd, ReplayClock& c, uint64_t i, ReplayFrame& out,
                       std::string& error) {
  ReplayFrame f;
  auto at = [i] { return "frame " + std::to_string(i); };  // for messages only
  uint8_t flags = rd.Get<uint8_t>();
  const int clocks = ((flags & kRawTimes) != 0) + ((flags & kStep) != 0) + ((flags & kMicros) != 0);
  if (clocks > 1) {
    error = "damaged: " + at() + " has two clock readings";
    return false;
  }
  if (flags & kRawTimes) {
    f.now = rd.Get<double>();
    f.end = rd.Get<double>();
    // A raw reading ends the step chain: a later frame with no clock flag is refused until a kStep
    // frame sets a step again.
    c.haveStep = false;
  } else if (flags & kStep) {
    c.step = rd.Get<double>();
    c.haveStep = true;
    f.now = f.end = c.prevNow + c.step;
  } else if (flags & kMicros) {
    // Both counts are offsets, now from the previous frame's now and end from this now. Taking
    // them modulo kMicrosLimit bounds each one. Example: 2,516,667 microseconds divided by 1e6
    // gives now = 2.516667 s.
    int64_t now = Micros(c.prevNow) + static_cast<int64_t>(rd.VarU64() % kMicrosLimit);
    int64_t end = now + static_cast<int64_t>(rd.VarU64() % kMicrosLimit);
    f.now = static_cast<double>(now) / 1e6;
    f.end = static_cast<double>(end) / 1e6;
    c.haveStep = false;
  } else {
    // No clock flag repeats the last step: with prevNow 1.0 and step 0.016, now = end = 1.016.
    if (!c.haveStep) {
      error = "damaged: " + at() + " has no clock time";
      return false;
    }
    f.now = f.end = c.prevNow + c.step;
  }
  // A clock that is not a time, runs backwards or jumps would stall or hang the rules.
  if (rd.ok &&
      (!std::isfinite(f.now) || !std::isfinite(f.end) || f.now < c.prevNow || f.end < f.now ||
       f.now - c.prevNow > kMaxFrameSeconds || f.end - f.now > kMaxFrameSeconds || f.end > 1e9)) {
    error = "damaged: " + at() + " has an impossible clock reading";
    return false;
  }
  // Frame 0 fixes the start, so the length limit counts from the first frame's time and not from
  // zero.
  if (i == 0) c.firstNow = f.now;
  if (rd.ok && f.end - c.firstNow > recording::kMostSeconds) {
    error = "damaged: longer than the longest match takes";
    return false;
  }
  // prevNow is updated here, before the body is read, so the next frame's step or offset builds on
  // this frame.
  c.prevNow = f.now;
  if (flags & kKeys) {
    uint16_t n = rd.Get<uint16_t>();
    for (uint16_t k = 0; k < n && rd.ok; ++k) {
      uint8_t code = rd.Get<uint8_t>();
      uint8_t state = rd.Get<uint8_t>();
      f.keys.emplace_back(code, state);
    }
  }
  if (flags & kMouse) {
    uint16_t n = rd.Get<uint16_t>();
    for (uint16_t k = 0; k < n && rd.ok; ++k) {
      MouseEvent m;
      uint8_t kind = rd.Get<uint8_t>();
      // Any kind byte other than Click decodes as Move.
      m.kind = kind == MouseEvent::Click ? MouseEvent::Click : MouseEvent::Move;
      m.x = static_cast<int16_t>(rd.Get<uint16_t>());
      m.y = static_cast<int16_t>(rd.Get<uint16_t>());
      f.mouse.push_back(m);
    }
  }
  if (flags & kSetup) {
    rd.Raw(&f.setup, sizeof f.setup);
    f.setupChanged = true;
  }
  f.setupMissing = (flags & kSetupMissing) != 0;
  if (flags & kScored) {
    uint8_t n = rd.Get<uint8_t>();
    // Each list loop also stops once rd.ok is false, so a damaged count does not keep reading.
    for (uint8_t k = 0; k < n && rd.ok; ++k) {
      ScoredRound s;
      s.round = static_cast<int>(rd.Get<uint32_t>());
      const uint8_t winner = rd.Get<uint8_t>();  // -1 (a draw) is stored as 255
      // Example: a stored 255 becomes 255 - 256 = -1, a draw; values 0 to 127 stay as they are.
      s.winner = winner < 128 ? winner : winner - 256;
      s.digest = rd.Get<uint64_t>();
      // The frame index is not stored in the file; it comes from the frame's position in the
      // recording.
      s.frame = i;
      f.scored.push_back(s);
    }
  }
  if (!rd.ok) {
    error = "damaged: " + at() + " is cut short";
    return false;
  }
  out = std::move(f);
  return true;
}

// The reserve is capped at 65536 frames, so a large damaged count cannot force a huge allocation
// before any frame is read. Every payload byte must belong to a frame.
bool DecodeFrames(Reader& rd, uint32_t count, Replay& r, std::string& error) {
  ReplayClock clock;
  r.frames.clear();
  r.frames.reserve(std::min<uint32_t>(count, 1u << 16));
  for (uint32_t i = 0; i < count; ++i) {
    ReplayFrame f;
    if (!DecodeReplayFrame(rd, clock, i, f, error)) return false;
    r.frames.push_back(std::move(f));
  }
  if (rd.Left() != 0) {
    error = "damaged: " + std::to_string(rd.Left()) + " stray byte" + (rd.Left() == 1 ? "" : "s") +
            " after the last frame";
    return false;
  }
  return true;
}

}  // namespace

// Returns an empty vector if zlib fails; SaveReplay treats empty as "could not be packed". The
// field order here must match what DecodeReplayHeader reads.
std::vector<uint8_t> EncodeReplay(const Replay& r) {
  Writer payload;
  EncodeFrames(r, payload);
  uLongf packedSize = compressBound(static_cast<uLong>(payload.bytes.size()));
  std::vector<uint8_t> packed(packedSize);
  if (compress2(packed.data(), &packedSize, payload.bytes.data(),
                static_cast<uLong>(payload.bytes.size()), Z_BEST_COMPRESSION) != Z_OK) {
    return {};
  }
  packed.resize(packedSize);

  Writer w;
  w.Raw(kReplayMagic, sizeof kReplayMagic);
  w.Put<uint32_t>(kReplayFormat);
  // The version length takes 16 bits, but the decoder accepts at most 64 bytes.
  w.Put<uint16_t>(static_cast<uint16_t>(r.version.size()));
  w.Raw(r.version.data(), r.version.size());
  w.Put<uint64_t>(r.seed);
  w.Put<uint8_t>(r.start);
  w.Raw(&r.setup, sizeof r.setup);
  w.Put<uint32_t>(static_cast<uint32_t>(r.frames.size()));
  w.Put<uint32_t>(static_cast<uint32_t>(payload.bytes.size()));
  w.Put<uint32_t>(static_cast<uint32_t>(packed.size()));
  w.Raw(packed.data(), packed.size());
  // The checksum covers every earlier byte, magic included, just as DecodeReplayHeader recomputes
  // it over all but the last 4 bytes.
  w.Put<uint32_t>(
      static_cast<uint32_t>(crc32(0, w.bytes.data(), static_cast<uInt>(w.bytes.size()))));
  return w.bytes;
}

namespace {

// Everything but the frames: the header checked, the payload unpacked (its size checked
// against what the packed bytes can hold before anything is allocated).
bool DecodeReplayHeader(const std::vector<uint8_t>& bytes, Replay& r, std::vector<uint8_t>& payload,
                        uint32_t& frames, std::string& error) {
  if (bytes.size() < sizeof kReplayMagic ||
      std::memcmp(bytes.data(), kReplayMagic, sizeof kReplayMagic) != 0) {
    error = "not a Tandrix recording";
    return false;
  }
  Reader rd(bytes.data() + sizeof kReplayMagic, bytes.size() - sizeof kReplayMagic);
  uint32_t format = rd.Get<uint32_t>();
  if (rd.ok && format != kReplayFormat) {
    error = "recorded by an incompatible build (recording format " + std::to_string(format) +
            ", this build reads format " + std::to_string(kReplayFormat) + ")";
    return false;
  }
  uint16_t versionSize = rd.Get<uint16_t>();
  // An overlong version length clears rd.ok. The string is then built empty, and the check below
  // reports "truncated".
  if (rd.ok && versionSize > 64) rd.ok = false;
  std::string version(rd.ok ? versionSize : 0, '\0');
  rd.Raw(version.data(), version.size());
  uint64_t seed = rd.Get<uint64_t>();
  uint8_t start = rd.Get<uint8_t>();
  SettingsBlock setup{};
  rd.Raw(&setup, sizeof setup);
  frames = rd.Get<uint32_t>();
  uint32_t rawSize = rd.Get<uint32_t>();
  uint32_t packedSize = rd.Get<uint32_t>();
  // What is left must hold the packed bytes plus the 4-byte checksum. Example: with 104 bytes
  // left, packedSize 100 fits exactly, 101 is truncated, and 99 leaves 1 stray byte.
  if (!rd.ok || rd.Left() < 4 || packedSize > rd.Left() - 4) {
    error = "truncated";
    return false;
  }
  if (rd.Left() - 4 != packedSize) {
    const size_t stray = rd.Left() - 4 - packedSize;
    error = "damaged: " + std::to_string(stray) + " stray byte" + (stray == 1 ? "" : "s") +
            " at the end";
    return false;
  }
  uint32_t stored = 0;
  std::memcpy(&stored, bytes.data() + bytes.size() - 4, 4);
  auto crc = static_cast<uint32_t>(crc32(0, bytes.data(), static_cast<uInt>(bytes.size() - 4)));
  if (stored != crc) {
    error = "damaged: checksum mismatch";
    return false;
  }
  for (char c : version) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      error = "damaged: the version name holds control characters";
      return false;
    }
  }
  if (version != TANDRIX_VERSION) {
    error = "recorded by tandrix " + version + ", an incompatible build (this is tandrix " +
            TANDRIX_VERSION + ")";
    return false;
  }
  // zlib packs at most about 1,032 to 1; every frame takes at least a byte.
  if (start > 2 || rawSize > kMaxPayload ||
      static_cast<uint64_t>(rawSize) > static_cast<uint64_t>(packedSize) * 1032 + 64 ||
      frames > rawSize || frames > recording::kMostFrames) {
    error = "damaged: impossible header values";
    return false;
  }
  if (frames == 0) {
    error = "holds no frames";
    return false;
  }
  // The buffer is allocated only after the size checks above bound rawSize.
  std::vector<uint8_t> raw(rawSize);
  uLongf got = rawSize;
  uLong used = packedSize;
  // uncompress2 reports in `used` how many packed bytes it consumed. Fewer than packedSize means
  // data follows the compressed stream.
  if (uncompress2(raw.data(), &got, rd.At(), &used) != Z_OK || got != rawSize) {
    error = "damaged: the frames do not unpack";
    return false;
  }
  if (used != packedSize) {
    error = "damaged: bytes after the packed frames";
    return false;
  }
  // `r` is overwritten only once every header check has passed.
  r = Replay{};
  r.version = version;
  r.seed = seed;
  r.start = start;
  r.setup = setup;
  payload = std::move(raw);
  return true;
}

}  // namespace

// All frames are decoded into a local Replay, and `r` is replaced only if both the header and the
// frames pass.
bool DecodeReplay(const std::vector<uint8_t>& bytes, Replay& r, std::string& error) {
  Replay out;
  std::vector<uint8_t> raw;
  uint32_t frames = 0;
  if (!DecodeReplayHeader(bytes, out, raw, frames, error)) return false;
  Reader fr(raw.data(), raw.size());
  if (!DecodeFrames(fr, frames, out, error)) return false;
  r = std::move(out);
  return true;
}

// Resets the read position, the frame index and the clock. It must come before Next.
void ReplayFrames::Take(std::vector<uint8_t> payload, uint32_t count) {
  payload_ = std::move(payload);
  at_ = 0;
  count_ = count;
  next_ = 0;
  clock_ = {};
}

// Decodes every frame only to find damage, then rewinds, so playback starts again at frame 0 with
// a fresh clock. Stray bytes are caught because Next reports them on the call after the last
// frame.
bool ReplayFrames::CheckAll(std::string& error) {
  ReplayFrame f;
  while (Next(f, error)) {
  }
  const bool ok = error.empty();
  at_ = 0;
  next_ = 0;
  clock_ = {};
  return ok;
}

bool ReplayFrames::Next(ReplayFrame& f, std::string& error) {
  // Cleared first, so a false return with an empty error means the frames simply ran out.
  error.clear();
  if (next_ >= count_) {
    // next_ equals count_ only on the first call past the end. Incrementing it makes later calls
    // return false without repeating the error.
    if (at_ != payload_.size() && next_ == count_) {
      const size_t stray = payload_.size() - at_;
      error = "damaged: " + std::to_string(stray) + " stray byte" + (stray == 1 ? "" : "s") +
              " after the last frame";
      ++next_;  // said once
    }
    return false;
  }
  Reader rd(payload_.data() + at_, payload_.size() - at_);
  if (!DecodeReplayFrame(rd, clock_, next_, f, error)) {
    // Setting next_ past count_ makes every later call return false without an error.
    next_ = count_ + 1;  // nothing more is read from damaged frames
    return false;
  }
  // at_ moves forward by exactly the bytes the Reader used.
  at_ = payload_.size() - rd.Left();
  ++next_;
  return true;
}

// Writes to path.part and then renames it over path, so path is replaced only by a file that was
// written in full. The part file is removed on any failure.
bool SaveReplay(const std::string& path, const Replay& r, std::string& error) {
  std::vector<uint8_t> bytes = EncodeReplay(r);
  if (bytes.empty()) {
    error = path + ": the recording could not be packed";
    return false;
  }
  std::string temp = path + ".part";
  {
    std::ofstream out(temp, std::ios::binary | std::ios::trunc);
    if (out)
      out.write(reinterpret_cast<const char*>(bytes.data()),
                static_cast<std::streamsize>(bytes.size()));
    if (out) out.flush();
    if (!out) {
      error = path + ": cannot write (" + std::strerror(errno) + ")";
      std::error_code ec;
      fs::remove(temp, ec);
      return false;
    }
  }
  std::error_code ec;
  fs::rename(temp, path, ec);
  if (ec) {
    error = path + ": cannot write (" + ec.message() + ")";
    fs::remove(temp, ec);
    return false;
  }
  return true;
}

namespace {

// The whole file, if it is a regular one of a size a recording can have.
bool ReadRecording(const std::string& path, std::vector<uint8_t>& bytes, std::string& error) {
  std::FILE* f = OpenRecording(path, error);
  if (!f) return false;
  struct stat st {};
  // Files larger than kMaxPayload plus 4096 bytes are refused before the buffer is sized.
  if (::fstat(::fileno(f), &st) != 0 || st.st_size > static_cast<off_t>(kMaxPayload) + 4096) {
    error = path + ": too large for a recording";
    std::fclose(f);
    return false;
  }
  bytes.resize(static_cast<size_t>(st.st_size));
  size_t got = std::fread(bytes.data(), 1, bytes.size(), f);
  // If a byte can still be read after the expected size, the file grew while it was being read,
  // and the read fails.
  bool more = std::fgetc(f) != EOF;  // it grew while being read
  std::fclose(f);
  if (got != bytes.size() || more) {
    error = path + ": cannot read";
    return false;
  }
  return true;
}

}  // namespace

// Decodes the header and every frame at once; errors are prefixed with the path.
bool LoadReplay(const std::string& path, Replay& r, std::string& error) {
  std::vector<uint8_t> bytes;
  if (!ReadRecording(path, bytes, error)) return false;
  std::string why;
  if (!DecodeReplay(bytes, r, why)) {
    error = path + ": " + why;
    return false;
  }
  return true;
}

// Only the header is decoded here; the frames stay packed in `frames` and are decoded one at a
// time by Next.
bool OpenReplay(const std::string& path, Replay& r, ReplayFrames& frames, std::string& error) {
  std::vector<uint8_t> bytes;
  if (!ReadRecording(path, bytes, error)) return false;
  std::vector<uint8_t> payload;
  uint32_t count = 0;
  std::string why;
  if (!DecodeReplayHeader(bytes, r, payload, count, why)) {
    error = path + ": " + why;
    return false;
  }
  frames.Take(std::move(payload), count);
  // The whole recording is checked before playback, so damage is found up front rather than
  // partway through a replay.
  if (!frames.CheckAll(why)) {
    error = path + ": " + why;
    return false;
  }
  return true;
}

// Called for each played frame before the game loads settings. A recorded change lasts until the
// next one, but setupMissing holds only for the frame that carried it.
void ReplaySetupStore::Frame(const ReplayFrame& f) {
  if (f.setupChanged) current_ = f.setup;
  missing_ = f.setupMissing;
}

// Fails as the recorded run failed when reading the settings file then; otherwise it hands back
// the latest recorded settings.
bool ReplaySetupStore::Load(SettingsBlock& out, std::string& error) {
  if (missing_) {
    error = std::string(kSettingsFileName) + " could not be read when this match was recorded";
    return false;
  }
  out = current_;
  return true;
}

}  // namespace tdx
