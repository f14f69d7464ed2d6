/*
 * Packs each slot's controls into a byte and back, replays one recorded frame on a bare match, and
 * reads format-2 recordings. TapeReader::Open checks the raw 12-byte head, starts inflate and
 * decodes the header; each Next then decodes one frame, checking every value as it goes. All
 * compressed bytes pass through Unpack, which keeps a CRC-32 of what it takes from the file for
 * CheckEnd to compare with the trailer. Fail names the file and stops the reader.
 */
#include "app/match_tape.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstring>

#include "app/match_tape_layout.h"
#include "app/output_file.h"
#include "app/recording_bytes.h"
#include "match/round.h"
#include "menu/settings.h"

namespace tdx {

using namespace tape;  // the recording's bytes (app/match_tape_layout.h)

// Now bits go in 0..2 and the frame-before bits in 3..5: left held now and fire held before give 1
// | 32 = 33.
uint8_t PackControls(const Controls& c) {
  uint8_t bits = 0;
  for (size_t i = 0; i < 3; ++i) {
    if (c.now[i]) bits |= static_cast<uint8_t>(1u << i);
    if (c.before[i]) bits |= static_cast<uint8_t>(8u << i);
  }
  return bits;
}

Controls UnpackControls(uint8_t bits) {
  Controls c;
  for (size_t i = 0; i < 3; ++i) {
    c.now[i] = (bits >> i & 1) != 0;
    c.before[i] = (bits >> (i + 3) & 1) != 0;
  }
  return c;
}

// The changed set-up is stored before ReadSetupForFrame, so it applies within this frame; every
// slot's byte is unpacked for StepMatchFrame.
void StepTapeFrame(Match& m, SettingsBlock& setup, const TapeFrame& f) {
  if (f.setupChanged) setup = f.setup;
  ReadSetupForFrame(m, setup, f.setupNow);
  std::array<Controls, kPlayerSlots> people{};
  for (size_t s = 0; s < kPlayerSlots; ++s) people[s] = UnpackControls(f.controls[s]);
  StepMatchFrame(m, f.now, f.end, &people);
}

// A system error from OpenPlainFile is reported with its errno text; a refusal without one is
// named from st as a folder or other non-regular file.
std::FILE* OpenRecording(const std::string& path, std::string& error) {
  struct stat st {};
  int why = 0;
  int fd = OpenPlainFile(path, st, why);
  if (fd < 0 && why != 0) {
    error = Why(path, std::string("cannot open (") + std::strerror(why) + ")");
    return nullptr;
  }
  if (fd < 0) {
    error = Why(path, S_ISDIR(st.st_mode) ? "is a folder, not a recording"
                                          : "is not a regular file, so not a recording");
    return nullptr;
  }
  // The descriptor is closed here because no stream owns it after fdopen fails.
  std::FILE* f = ::fdopen(fd, "rb");
  if (!f) {
    error = Why(path, std::string("cannot open (") + std::strerror(errno) + ")");
    ::close(fd);
  }
  return f;
}

// Only the 12-byte head is read: the magic, then a format number at offset 8; nothing read at all
// is called empty rather than foreign.
int RecordingFormatOf(const std::string& path, std::string& error) {
  std::FILE* f = OpenRecording(path, error);
  if (!f) return 0;
  uint8_t head[12] = {};
  size_t got = std::fread(head, 1, sizeof head, f);
  std::fclose(f);
  if (got < sizeof kMagic || std::memcmp(head, kMagic, sizeof kMagic) != 0) {
    error = Why(path, got == 0 ? "is empty, not a recording" : "not a Tandrix recording");
    return 0;
  }
  if (got < sizeof head) {
    error = Why(path, "truncated");
    return 0;
  }
  uint32_t format = 0;
  std::memcpy(&format, head + 8, 4);
  if (format != 1 && format != kTapeFormat) {
    error = Why(path, "recorded by an incompatible build (recording format " +
                          std::to_string(format) + ", this build reads formats 1 and 2)");
    return 0;
  }
  return static_cast<int>(format);
}

// Next returns false both at the clean end and on damage, so only the empty error after the loop
// tells them apart.
bool CheckTape(const std::string& path, std::string& error) {
  TapeReader reader;
  TapeHeader header;
  if (!reader.Open(path, header, error)) return false;
  TapeFrame f;
  while (reader.Next(f, error)) {
  }
  return error.empty();
}

// ---------------------------------------------------------------- reading

TapeReader::~TapeReader() {
  if (zOpen_) inflateEnd(&z_);
  if (file_) std::fclose(file_);
}

// done_ makes every later Next return false at once.
bool TapeReader::Fail(const std::string& why, std::string& error) {
  error = Why(path_, why);
  done_ = true;
  return false;
}

// Copies n inflated bytes, refilling when out_ runs dry. File bytes are read only when zlib holds
// no input, inflate fills up to kChunk, and just the compressed bytes it consumed go into the CRC.
// Returns false once the stream has ended, the file runs out or inflate fails.
bool TapeReader::Unpack(void* p, size_t n) {
  auto* dst = static_cast<uint8_t*>(p);
  while (n > 0) {
    if (outAt_ < out_.size()) {
      size_t take = std::min(n, out_.size() - outAt_);
      std::memcpy(dst, out_.data() + outAt_, take);
      outAt_ += take;
      dst += take;
      n -= take;
      continue;
    }
    if (streamEnded_) return false;
    if (z_.avail_in == 0) {
      size_t got = std::fread(in_.data(), 1, in_.size(), file_);
      if (got == 0) return false;  // the file ends inside the stream
      fileBytes_ += got;
      z_.next_in = in_.data();
      z_.avail_in = static_cast<uInt>(got);
    }
    out_.resize(kChunk);
    z_.next_out = out_.data();
    z_.avail_out = static_cast<uInt>(out_.size());
    const Bytef* before = z_.next_in;
    int rc = inflate(&z_, Z_NO_FLUSH);
    crc_ = static_cast<uint32_t>(crc32(crc_, before, static_cast<uInt>(z_.next_in - before)));
    if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR) return false;
    if (rc == Z_STREAM_END) streamEnded_ = true;
    out_.resize(kChunk - z_.avail_out);
    outAt_ = 0;
  }
  return true;
}

// Reads through Get byte by byte, so running past the stream clears ok_.
uint64_t TapeReader::VarU64() {
  return recording::ReadVarU64([this] { return Get<uint8_t>(); }, ok_);
}

bool TapeReader::Open(const std::string& path, TapeHeader& header, std::string& error) {
  path_ = path;
  file_ = OpenRecording(path, error);
  if (!file_) return false;
  uint8_t head[12] = {};
  size_t got = std::fread(head, 1, sizeof head, file_);
  fileBytes_ = got;
  if (got < sizeof kMagic || std::memcmp(head, kMagic, sizeof kMagic) != 0) {
    return Fail("not a Tandrix recording", error);
  }
  uint32_t format = 0;
  std::memcpy(&format, head + 8, 4);
  if (got < sizeof head) return Fail("truncated", error);
  if (format != kTapeFormat) {
    return Fail("recording format " + std::to_string(format) + " is not read here", error);
  }
  crc_ = static_cast<uint32_t>(crc32(0, head, sizeof head));
  in_.resize(kChunk);
  inflateInit(&z_);
  zOpen_ = true;

  TapeHeader h;
  auto versionSize = Get<uint16_t>();
  if (!ok_ || versionSize > kMaxVersion) return Fail("truncated or damaged header", error);
  h.version.resize(versionSize);
  ok_ = ok_ && Unpack(h.version.data(), versionSize);
  for (char c : h.version) {
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
      return Fail("damaged: the version name holds control characters", error);
    }
  }
  h.rules = Get<uint32_t>();
  h.seed = Get<uint64_t>();
  auto snapshotSize = Get<uint32_t>();
  if (!ok_) return Fail("truncated or damaged header", error);
  // The version and rules are copied into header before failing, so the caller can still show who
  // recorded it.
  if (!PlaysRules(h.rules)) {
    // Who recorded it is still worth saying (the replays list does).
    header.version = h.version;
    header.rules = h.rules;
    return Fail("recorded under other rules (version " + std::to_string(h.rules) +
                    "; this build plays versions " + std::to_string(kOldestRulesVersion) + " to " +
                    std::to_string(kRulesVersion) + ")",
                error);
  }
  if (snapshotSize > kMaxSnapshot) return Fail("damaged: impossible header values", error);
  // Read in pieces: a damaged size never claims memory the file does not back.
  while (ok_ && h.snapshot.size() < snapshotSize) {
    size_t at = h.snapshot.size();
    size_t take = std::min<size_t>(snapshotSize - at, kChunk);
    h.snapshot.resize(at + take);
    ok_ = Unpack(h.snapshot.data() + at, take);
  }
  if (!ok_) return Fail("truncated or damaged header", error);
  header = std::move(h);
  return true;
}

// The end mark must be the stream's last byte. What follows it, zlib's leftover input then the
// file, must be exactly 12 bytes: the frame count and a CRC-32 over every byte before the CRC.
bool TapeReader::CheckEnd(std::string& error) {
  // Nothing may follow the end mark inside the stream.
  uint8_t extra = 0;
  if (Unpack(&extra, 1) || !streamEnded_) return Fail("damaged: data after the last frame", error);
  // The trailer: what is left of the read buffer, then the file.
  std::vector<uint8_t> rest(z_.next_in, z_.next_in + z_.avail_in);
  uint8_t more[4096];
  size_t got = 0;
  // Stops reading once more than 12 + 4096 bytes are held, which already proves stray bytes
  // without reading the rest.
  while (rest.size() <= 12 + sizeof more && (got = std::fread(more, 1, sizeof more, file_)) > 0) {
    rest.insert(rest.end(), more, more + got);
  }
  if (rest.size() < 12) return Fail("truncated", error);
  if (rest.size() > 12) {
    return Fail("damaged: stray bytes after the end of the recording", error);
  }
  const uint8_t* trailer = rest.data();
  uint64_t count = 0;
  uint32_t stored = 0;
  std::memcpy(&count, trailer, 8);
  std::memcpy(&stored, trailer + 8, 4);
  uint32_t crc = static_cast<uint32_t>(crc32(crc_, trailer, 8));
  if (stored != crc) return Fail("damaged: checksum mismatch", error);
  if (count != frames_) return Fail("damaged: the frame count does not match", error);
  if (frames_ == 0) return Fail("holds no frames", error);
  // The clean end: done_, an empty error and false, as Next promises.
  done_ = true;
  error.clear();
  return false;
}

// Decodes one frame from its flag byte: at most one clock form, or none to repeat the last step;
// controls only when they changed; then an optional set-up and scored rounds.
bool TapeReader::Next(TapeFrame& f, std::string& error) {
  error.clear();
  if (done_ || !file_) return false;
  auto at = [this] { return "frame " + std::to_string(frames_); };  // for messages only
  auto flags = Get<uint8_t>();
  if (!ok_) return Fail("truncated or damaged at " + at(), error);
  if (flags == kEnd) return CheckEnd(error);
  if (frames_ >= recording::kMostFrames) {
    return Fail("damaged: more frames than the longest match takes", error);
  }
  if (flags & ~kKnownFlags) return Fail("damaged: " + at() + " is not a frame", error);
  // kStep with kMicros, for instance, counts 2 and is refused.
  const int clocks = ((flags & kRawTimes) != 0) + ((flags & kStep) != 0) + ((flags & kMicros) != 0);
  if (clocks > 1) return Fail("damaged: " + at() + " has two clock readings", error);
  TapeFrame out;
  if (flags & kRawTimes) {
    out.now = Get<double>();
    out.end = Get<double>();
    haveStep_ = false;
  } else if (flags & kStep) {
    step_ = Get<double>();
    haveStep_ = true;
    out.now = out.end = prevNow_ + step_;
  } else if (flags & kMicros) {
    uint64_t since = VarU64(), toEnd = VarU64();
    if (since >= recording::kMicrosLimit || toEnd >= recording::kMicrosLimit) ok_ = false;
    // Both deltas are microseconds: since is measured from the previous now, toEnd from this
    // frame's now.
    int64_t now = recording::Micros(prevNow_) + static_cast<int64_t>(since);
    int64_t end = now + static_cast<int64_t>(toEnd);
    out.now = static_cast<double>(now) / 1e6;
    out.end = static_cast<double>(end) / 1e6;
    haveStep_ = false;
  } else {
    // Only a kStep frame sets the step; a raw or microsecond frame since then cancels it, so a
    // bare frame there is refused.
    if (!haveStep_) return Fail("damaged: " + at() + " has no clock time", error);
    out.now = out.end = prevNow_ + step_;
  }
  if (!ok_) return Fail("truncated or damaged at " + at(), error);
  // A clock that is not a time, runs backwards or jumps would stall or hang the rules.
  if (!std::isfinite(out.now) || !std::isfinite(out.end) || out.now < prevNow_ ||
      out.end < out.now || out.now - prevNow_ > kMaxFrameSeconds ||
      out.end - out.now > kMaxFrameSeconds || out.end > kMaxClock) {
    return Fail("damaged: " + at() + " has an impossible clock reading", error);
  }
  if (frames_ == 0) firstNow_ = out.now;
  if (out.end - firstNow_ > recording::kMostSeconds) {
    return Fail("damaged: longer than the longest match takes", error);
  }
  prevNow_ = out.now;
  // controls_ persists between frames, so a frame without kControls repeats the last controls
  // read.
  if (flags & kControls) {
    ok_ = ok_ && Unpack(controls_.data(), controls_.size());
    for (uint8_t c : controls_) {
      // Only bits 0..5 carry controls, so any byte above 0x3F is refused.
      if (c > 0x3F) return Fail("damaged: " + at() + " has unknown controls", error);
    }
  }
  out.controls = controls_;
  if ((flags & kSetupNow) && !(flags & kSetup)) {
    return Fail("damaged: " + at() + " changes no set-up now", error);
  }
  if (flags & kSetup) {
    ok_ = ok_ && Unpack(&out.setup, sizeof out.setup);
    out.setupChanged = true;
    out.setupNow = (flags & kSetupNow) != 0;
  }
  if (flags & kScored) {
    auto n = Get<uint8_t>();
    if (n > 4) return Fail("damaged: " + at() + " scores too many rounds", error);
    for (uint8_t k = 0; k < n && ok_; ++k) {
      ScoredRound s;
      s.round = static_cast<int>(Get<uint32_t>());
      const auto winner = Get<uint8_t>();  // -1 (a draw) is stored as 255
      // 255 becomes -1 and 0..127 stay; 128..254 become negatives that the check below refuses,
      // keeping only -1 to kPlayerSlots - 1.
      s.winner = winner < 128 ? winner : winner - 256;
      s.digest = Get<uint64_t>();
      s.frame = frames_;
      if (s.round < 1 || s.winner < -1 || s.winner >= kPlayerSlots) {
        return Fail("damaged: " + at() + " scores an impossible round", error);
      }
      out.scored.push_back(s);
    }
  }
  if (!ok_) return Fail("truncated or damaged at " + at(), error);
  f = std::move(out);
  // Counted only after the frame passed every check, so CheckEnd compares the trailer with good
  // frames only.
  ++frames_;
  return true;
}

}  // namespace tdx
