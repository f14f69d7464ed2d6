/*
 * Writes a match recording to a temporary file beside the target and moves it into place only once
 * it is complete. Open writes the magic and format word as they are, then pushes the header
 * through a zlib deflate stream. Add compresses one frame at a time into that same stream, and
 * Complete ends the stream and appends the frame count and a CRC-32. Write is the only place bytes
 * reach the file, so the CRC covers every byte before it, and the first failure, kept in failure_,
 * stops all later writes. Finish or FinishUnique must follow a successful Open; otherwise Abandon,
 * also run by the destructor, deletes the temporary.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "app/match_tape.h"
#include "app/match_tape_layout.h"
#include "app/output_file.h"
#include "app/recording_bytes.h"
#include "menu/settings.h"

namespace tdx {

using namespace tape;  // the recording's bytes (app/match_tape_layout.h)

TapeWriter::~TapeWriter() { Abandon(); }

bool TapeWriter::Open(const std::string& path, const TapeHeader& header, std::string& error) {
  Abandon();
  path_ = path;
  // A temporary of this process and writer: two games in one folder, or two recordings of
  // one game, never write into each other's.
  static std::atomic<unsigned> writers{0};
  // For example, path "m.tape" in process 1234 as its third writer gives "m.tape.1234-3.part"; the
  // counter is shared by every writer in the process and is never reused.
  temp_ = path + "." + std::to_string(::getpid()) + "-" + std::to_string(++writers) + ".part";
  int fd = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  // fdopen takes over fd on success; only when it fails is fd closed by hand below.
  file_ = fd < 0 ? nullptr : ::fdopen(fd, "wb");
  if (!file_) {
    error = Why(path, std::string("cannot write (") + std::strerror(errno) + ")");
    if (fd >= 0) ::close(fd);
    std::remove(temp_.c_str());
    return false;
  }
  // Everything a previous recording left is reset here, since the compressed stream, the clock
  // form and the last controls decide how each frame is encoded.
  failure_.clear();
  crc_ = 0;
  frames_ = 0;
  clock_ = recording::ClockWriter{};
  controls_.fill(0);
  z_ = z_stream{};
  deflateInit(&z_, Z_DEFAULT_COMPRESSION);
  out_.resize(kChunk);
  const uint32_t format = kTapeFormat;
  recording::Writer h;
  // The version is cut to kMaxVersion bytes, and the length written is that of the cut text, so
  // the length always matches the bytes that follow.
  h.Put<uint16_t>(static_cast<uint16_t>(std::min(header.version.size(), kMaxVersion)));
  h.Raw(header.version.data(), std::min(header.version.size(), kMaxVersion));
  h.Put<uint32_t>(header.rules);
  h.Put<uint64_t>(header.seed);
  h.Put<uint32_t>(static_cast<uint32_t>(header.snapshot.size()));
  h.Raw(header.snapshot.data(), header.snapshot.size());
  // Magic and format go out uncompressed so they can be checked before inflating; the header is
  // the first thing in the compressed stream.
  if (!Write(kMagic, sizeof kMagic) || !Write(&format, sizeof format) ||
      !Pack(h.bytes.data(), h.bytes.size())) {
    error = Why(path, failure_);
    Abandon();
    return false;
  }
  return true;
}

bool TapeWriter::Write(const void* p, size_t n) {
  if (!failure_.empty()) return false;
  if (std::fwrite(p, 1, n, file_) != n) {
    failure_ = std::string("cannot write (") + std::strerror(errno) + ")";
    return false;
  }
  // The CRC runs over the bytes as stored in the file, compressed ones included, not over the
  // frames before packing.
  crc_ = static_cast<uint32_t>(crc32(crc_, static_cast<const Bytef*>(p), static_cast<uInt>(n)));
  return true;
}

bool TapeWriter::Flush(int mode) {
  // Output is drained one kChunk buffer at a time. Without a finish, a buffer filled to the end
  // means deflate may hold more, so the loop goes round again; with Z_FINISH it goes round until
  // deflate reports the stream ended.
  do {
    z_.next_out = out_.data();
    z_.avail_out = static_cast<uInt>(out_.size());
    int rc = deflate(&z_, mode);
    if (rc == Z_STREAM_ERROR) {
      failure_ = "cannot pack the frames";
      return false;
    }
    if (!Write(out_.data(), out_.size() - z_.avail_out)) return false;
    if (mode == Z_FINISH && rc == Z_STREAM_END) return true;
  } while (z_.avail_out == 0 || (mode == Z_FINISH));
  return true;
}

bool TapeWriter::Pack(const void* p, size_t n) {
  if (!file_ || !failure_.empty()) return false;
  z_.next_in = const_cast<Bytef*>(static_cast<const Bytef*>(p));
  z_.avail_in = static_cast<uInt>(n);
  // Input is fed until deflate has taken all of it; bytes may stay inside deflate, unwritten,
  // until a later call or the finish.
  while (z_.avail_in > 0) {
    if (!Flush(Z_NO_FLUSH)) return false;
  }
  return true;
}

bool TapeWriter::Add(const TapeFrame& f) {
  if (!file_ || !failure_.empty()) return false;
  recording::Writer w;
  // frameBytes_ lends its capacity to this frame and gets it back after packing, so frames after
  // the first reuse one buffer.
  w.bytes.swap(frameBytes_);
  w.bytes.clear();
  uint8_t flags = 0;
  switch (clock_.Choose(f.now, f.end)) {
    case recording::ClockForm::SameStep: break;
    case recording::ClockForm::Step: flags |= kStep; break;
    case recording::ClockForm::Micros: flags |= kMicros; break;
    case recording::ClockForm::Raw: flags |= kRawTimes; break;
  }
  // Controls go only when they differ from the last ones written. controls_ starts at zero after
  // Open, so a first frame with all-zero controls carries none.
  if (f.controls != controls_) flags |= kControls;
  if (f.setupChanged || f.setupNow) flags |= kSetup;
  // A set-up that takes effect now is always written with kSetup, even when setupChanged is false.
  if (f.setupNow) flags |= kSetupNow;
  if (!f.scored.empty()) flags |= kScored;
  w.Put<uint8_t>(flags);
  clock_.Write(w);
  if (flags & kControls) {
    w.Raw(f.controls.data(), f.controls.size());
    controls_ = f.controls;
  }
  if (flags & kSetup) w.Raw(&f.setup, sizeof f.setup);
  if (flags & kScored) {
    w.Put<uint8_t>(static_cast<uint8_t>(f.scored.size()));
    for (const ScoredRound& s : f.scored) {
      w.Put<uint32_t>(static_cast<uint32_t>(s.round));
      w.Put<uint8_t>(static_cast<uint8_t>(s.winner));
      w.Put<uint64_t>(s.digest);
    }
  }
  bool ok = Pack(w.bytes.data(), w.bytes.size());
  w.bytes.swap(frameBytes_);
  // frames_ counts only frames handed to deflate, and it is the count written at the end.
  if (ok) ++frames_;
  return ok;
}

bool TapeWriter::Complete() {
  const uint8_t end = kEnd;
  // The order matters: the end marker, then the deflate finish, then the count; the CRC is taken
  // after the count is written, so it covers the count too.
  bool ok = Pack(&end, 1) && Flush(Z_FINISH) && Write(&frames_, sizeof frames_);
  const uint32_t crc = crc_;
  ok = ok && Write(&crc, sizeof crc);
  // Data is flushed and synced to disk before the caller gives the file its name.
  if (ok && (std::fflush(file_) != 0 || ::fsync(::fileno(file_)) != 0)) {
    failure_ = std::string("cannot write (") + std::strerror(errno) + ")";
    ok = false;
  }
  // The stream and the file are released whether or not writing failed, and file_ is null
  // afterwards, so Abandon does nothing after Complete.
  deflateEnd(&z_);
  if (std::fclose(file_) != 0 && ok) {
    failure_ = std::string("cannot write (") + std::strerror(errno) + ")";
    ok = false;
  }
  file_ = nullptr;
  return ok;
}

bool TapeWriter::Finish(std::string& error) {
  if (!file_) {
    error = Why(path_, "nothing was recorded");
    return false;
  }
  // What stands at the name now is what gets replaced: it must still be a plain file.
  const bool complete = Complete();
  std::string target;
  if (complete && !ResolveOutputFile(path_, target, error)) {
    std::remove(temp_.c_str());
    return false;
  }
  // When Complete failed, failure_ already holds the reason; a failed rename leaves it empty and
  // falls back to errno.
  if (!complete || std::rename(temp_.c_str(), target.c_str()) != 0) {
    if (failure_.empty()) failure_ = std::string("cannot write (") + std::strerror(errno) + ")";
    error = Why(path_, failure_);
    std::remove(temp_.c_str());
    return false;
  }
  return true;
}

bool TapeWriter::FinishUnique(const std::function<std::string()>& newName, std::string& error) {
  if (!file_) {
    error = Why(path_, "nothing was recorded");
    return false;
  }
  if (!Complete()) {
    error = Why(path_, failure_);
    std::remove(temp_.c_str());
    return false;
  }
  // link fails with EEXIST rather than replacing a file, so each attempt asks newName for another
  // name until one is free, up to 1000 tries; any other error stops at once.
  for (int attempt = 0; attempt < 1000; ++attempt) {
    std::string name = newName();
    if (::link(temp_.c_str(), name.c_str()) == 0) {
      std::remove(temp_.c_str());
      path_ = name;
      return true;
    }
    if (errno != EEXIST) {
      error = Why(name, std::string("cannot write (") + std::strerror(errno) + ")");
      break;
    }
  }
  // The generic message is used when no attempt reported a specific error.
  if (error.empty()) error = Why(path_, "no free name for the recording");
  std::remove(temp_.c_str());
  return false;
}

void TapeWriter::Abandon() {
  if (!file_) return;
  deflateEnd(&z_);
  std::fclose(file_);
  file_ = nullptr;
  std::remove(temp_.c_str());
}

}  // namespace tdx
