// Recordings from strangers, fuzzed with their structure kept: the committed recordings of
// both formats are unpacked into what their checksums and packing guard (the header, the
// snapshot, the frames), changed there (bytes, numbers at the edges, spans deleted, copied
// and repeated, tails cut), then packed and checksummed again, so every change reaches the
// decoders rather than stopping at a checksum. Each input goes through every way the game
// reads a recording: the format check, the whole-file check, the viewer's reading and, when
// accepted, a match played from it. Nothing may crash, hang or take more memory than a
// recording may; the sanitizers of `make test` watch the rest.
//
// Reproducible: TANDRIX_FUZZ_SEED picks the inputs and TANDRIX_FUZZ_INPUTS how many (more
// for a long run by hand); a failing input's number is printed with its seed.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "app/match_tape.h"
#include "app/recording_bytes.h"
#include "app/replay.h"
#include "app/replay_cursor.h"
#include "match/round.h"
#include "match/snapshot.h"

namespace fs = std::filesystem;

namespace tdx {
namespace {

using Bytes = std::vector<uint8_t>;

constexpr uint8_t kMagic[8] = {'T', 'D', 'X', 'R', 'P', 'L', 'A', 'Y'};

struct Rng {
  uint64_t s;
  uint64_t Next() {  // splitmix64
    uint64_t z = (s += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  size_t Below(size_t n) { return n == 0 ? 0 : static_cast<size_t>(Next() % n); }
};

uint64_t EnvNumber(const char* name, uint64_t fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::strtoull(v, nullptr, 10) : fallback;
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const Bytes& b) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
}

template <typename T>
void PutLe(Bytes& b, T v) {
  const auto* p = reinterpret_cast<const uint8_t*>(&v);
  b.insert(b.end(), p, p + sizeof v);
}

template <typename T>
T GetLe(const uint8_t* p) {
  T v{};
  std::memcpy(&v, p, sizeof v);
  return v;
}

Bytes Pack(const Bytes& raw) {
  uLongf size = compressBound(static_cast<uLong>(raw.size()));
  Bytes packed(size);
  EXPECT_EQ(compress2(packed.data(), &size, raw.data(), static_cast<uLong>(raw.size()), 6), Z_OK);
  packed.resize(size);
  return packed;
}

// One zlib stream from `p`, unpacked whole (the seeds are small).
bool Unpack(const uint8_t* p, size_t n, Bytes& out) {
  z_stream z{};
  if (inflateInit(&z) != Z_OK) return false;
  z.next_in = const_cast<Bytef*>(p);
  z.avail_in = static_cast<uInt>(n);
  out.clear();
  int rc = Z_OK;
  uint8_t chunk[1 << 14];
  while (rc == Z_OK) {
    z.next_out = chunk;
    z.avail_out = sizeof chunk;
    rc = inflate(&z, Z_NO_FLUSH);
    out.insert(out.end(), chunk, chunk + (sizeof chunk - z.avail_out));
  }
  inflateEnd(&z);
  return rc == Z_STREAM_END;
}

// A format-2 recording as its checksums see it: the packed stream's bytes (header,
// snapshot, frames, end mark) and the frame count of the trailer.
struct MatchRecording {
  Bytes stream;
  uint64_t frames = 0;
};

bool Parse(const Bytes& file, MatchRecording& r) {
  if (file.size() < 24) return false;
  r.frames = GetLe<uint64_t>(file.data() + file.size() - 12);
  return Unpack(file.data() + 12, file.size() - 24, r.stream);
}

Bytes Write(const MatchRecording& r) {
  Bytes file(kMagic, kMagic + 8);
  PutLe<uint32_t>(file, 2);
  const Bytes packed = Pack(r.stream);
  file.insert(file.end(), packed.begin(), packed.end());
  PutLe<uint64_t>(file, r.frames);
  PutLe<uint32_t>(file,
                  static_cast<uint32_t>(crc32(0, file.data(), static_cast<uInt>(file.size()))));
  return file;
}

// A format-1 recording likewise: its header up to the frame count (plain in the file), the
// frame count, and the unpacked frames.
struct ProgramRecording {
  Bytes head;
  uint32_t frames = 0;
  Bytes payload;
};

bool Parse(const Bytes& file, ProgramRecording& r) {
  if (file.size() < 14) return false;
  const size_t versionSize = GetLe<uint16_t>(file.data() + 12);
  const size_t headSize = 14 + versionSize + 8 + 1 + sizeof(SettingsBlock);
  if (file.size() < headSize + 16) return false;
  r.head.assign(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(headSize));
  r.frames = GetLe<uint32_t>(file.data() + headSize);
  const uint32_t packedSize = GetLe<uint32_t>(file.data() + headSize + 8);
  if (headSize + 12 + packedSize + 4 != file.size()) return false;
  return Unpack(file.data() + headSize + 12, packedSize, r.payload);
}

Bytes Write(const ProgramRecording& r) {
  Bytes file = r.head;
  const Bytes packed = Pack(r.payload);
  PutLe<uint32_t>(file, r.frames);
  PutLe<uint32_t>(file, static_cast<uint32_t>(r.payload.size()));
  PutLe<uint32_t>(file, static_cast<uint32_t>(packed.size()));
  file.insert(file.end(), packed.begin(), packed.end());
  PutLe<uint32_t>(file,
                  static_cast<uint32_t>(crc32(0, file.data(), static_cast<uInt>(file.size()))));
  return file;
}

// Changes a few things of `b` at or after `from`: what a damaged disk, a careless editor or
// someone crafting a file would change.
void Mutate(Bytes& b, size_t from, Rng& rng) {
  static const uint64_t kEdges[] = {0,      1,          0x7F,       0x80,       0xFF,       0x7FFF,
                                    0xFFFF, 0x7FFFFFFF, 0xFFFFFFFF, 1ull << 40, ~0ull >> 1, ~0ull};
  static const double kClocks[] = {-1.0,
                                   0.0,
                                   -0.0,
                                   1e-300,
                                   1e300,
                                   600.0,
                                   600.001,
                                   86400.0,
                                   1e9,
                                   std::numeric_limits<double>::infinity(),
                                   std::numeric_limits<double>::quiet_NaN()};
  const size_t changes = 1 + rng.Below(4);
  for (size_t c = 0; c < changes; ++c) {
    if (b.size() <= from) b.resize(from + 1);
    const size_t span = b.size() - from;
    const size_t at = from + rng.Below(span);
    switch (rng.Below(8)) {
      case 0:  // a byte
        b[at] = static_cast<uint8_t>(rng.Next());
        break;
      case 1:  // a bit
        b[at] ^= static_cast<uint8_t>(1u << rng.Below(8));
        break;
      case 2: {  // a number at its edge, 1 to 8 bytes wide
        const uint64_t v = kEdges[rng.Below(std::size(kEdges))];
        const size_t width = std::min<size_t>(1 + rng.Below(8), b.size() - at);
        std::memcpy(b.data() + at, &v, width);
        break;
      }
      case 3: {  // a clock reading nobody's clock gives
        const double v = kClocks[rng.Below(std::size(kClocks))];
        if (b.size() - at >= 8) std::memcpy(b.data() + at, &v, 8);
        break;
      }
      case 4: {  // a span deleted
        const size_t n = std::min<size_t>(1 + rng.Below(64), b.size() - at);
        b.erase(b.begin() + static_cast<std::ptrdiff_t>(at),
                b.begin() + static_cast<std::ptrdiff_t>(at + n));
        break;
      }
      case 5: {  // a span copied elsewhere (a frame twice, frames swapped in)
        const size_t n = std::min<size_t>(1 + rng.Below(256), b.size() - at);
        const Bytes piece(b.begin() + static_cast<std::ptrdiff_t>(at),
                          b.begin() + static_cast<std::ptrdiff_t>(at + n));
        const size_t to = from + rng.Below(b.size() - from);
        b.insert(b.begin() + static_cast<std::ptrdiff_t>(to), piece.begin(), piece.end());
        break;
      }
      case 6: {  // a span repeated many times: the same frame over and over
        const size_t n = std::min<size_t>(1 + rng.Below(8), b.size() - at);
        const Bytes piece(b.begin() + static_cast<std::ptrdiff_t>(at),
                          b.begin() + static_cast<std::ptrdiff_t>(at + n));
        const size_t times = 1 + rng.Below(rng.Below(2) ? 64 : 20000);
        Bytes flood;
        flood.reserve(piece.size() * times);
        for (size_t i = 0; i < times; ++i) flood.insert(flood.end(), piece.begin(), piece.end());
        b.insert(b.begin() + static_cast<std::ptrdiff_t>(at), flood.begin(), flood.end());
        break;
      }
      default:  // the tail cut
        b.resize(at);
        break;
    }
  }
}

// Frames a match recording's trailer should count for the reader to reach its end: what the
// reader read before the count stopped it (so the count rarely stops a change early).
uint64_t FramesTheReaderReads(const std::string& path) {
  TapeReader reader;
  TapeHeader header;
  std::string error;
  if (!reader.Open(path, header, error)) return 0;
  TapeFrame f;
  while (reader.Next(f, error)) {
  }
  return reader.Frames();
}

uint32_t FramesInPayload(const Bytes& payload) {
  ReplayFrames frames;
  frames.Take(payload, static_cast<uint32_t>(std::min<size_t>(payload.size(), 1u << 24)));
  ReplayFrame f;
  std::string error;
  uint32_t n = 0;
  while (frames.Next(f, error)) ++n;
  return n;
}

// Every way the game reads a recording, and a match played from an accepted one. A match
// is played only as long as the recording lasts and the match goes on.
void ReadEveryWay(const std::string& path) {
  std::string error;
  OpenedRecording opened;
  const bool accepted = OpenRecording(path, opened, error);
  EXPECT_TRUE(accepted || error.rfind(path, 0) == 0) << "a refusal names the file: " << error;
  if (!accepted || opened.format != 2) return;
  ReplayCursor cursor;
  if (cursor.Open(path, error)) cursor.Scan(240);
  auto m = std::make_unique<Match>();
  if (!LoadSnapshot(opened.header.snapshot, *m, error)) return;
  SettingsBlock setup = m->settings;
  TapeFrame f;
  for (int i = 0; i < 600 && opened.tape.Next(f, error); ++i) {
    StepTapeFrame(*m, setup, f);
    if (!IsMatchPhase(static_cast<uint8_t>(m->phase))) break;
  }
}

// What one input may take: a recording is checked in a few seconds and under 300 MB, so
// one that takes a minute has hung the reader, and memory is checked after each input.
volatile std::sig_atomic_t currentInput = -1;
void HungInput(int) {
  char text[96];
  const int n =
      std::snprintf(text, sizeof text, "recording fuzz: input %d did not finish within a minute\n",
                    static_cast<int>(currentInput));
  if (n > 0) {
    [[maybe_unused]] const ssize_t written = ::write(2, text, static_cast<size_t>(n));
  }
  std::_Exit(1);
}

#if defined(__SANITIZE_ADDRESS__)
// Under the address sanitizer the process's peak size counts its shadow memory and the
// freed blocks it holds back to catch late uses, which grow with every input; the heap in
// use is what a recording can claim, so the allocator's hooks follow it.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*)(const volatile void*, size_t),
                                                         void (*)(const volatile void*));
extern "C" size_t __sanitizer_get_allocated_size(const volatile void*);

std::atomic<int64_t> heapInUse{0};
std::atomic<int64_t> heapPeak{0};

void OnAllocate(const volatile void*, size_t size) {
  const int64_t now = heapInUse += static_cast<int64_t>(size);
  int64_t peak = heapPeak.load();
  while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) {
  }
}
void OnFree(const volatile void* p) {
  heapInUse -= static_cast<int64_t>(__sanitizer_get_allocated_size(p));
}

// Starts counting the most memory taken from now on; returns what is taken now.
int64_t StartPeak() {
  static const bool hooked = __sanitizer_install_malloc_and_free_hooks(OnAllocate, OnFree) != 0;
  EXPECT_TRUE(hooked);
  heapPeak = heapInUse.load();
  return heapPeak;
}
int64_t PeakMegabytesSince(int64_t start) { return (heapPeak - start) >> 20; }
#else
int64_t StartPeak() {
  struct rusage u {};
  ::getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024;
}
int64_t PeakMegabytesSince(int64_t start) { return StartPeak() - start; }
#endif

std::string Seed(const std::string& name, int format) {
  return std::string(TANDRIX_SOURCE_DIR) + "/tests/replays/" + (format == 2 ? "match/" : "") +
         name + ".tdxr";
}

TEST(RecordingFuzz, NoChangedRecordingCrashesHangsOrOverrunsMemory) {
  const uint64_t seed = EnvNumber("TANDRIX_FUZZ_SEED", 20261213);
  const uint64_t inputs = EnvNumber("TANDRIX_FUZZ_INPUTS", 600);
  const fs::path dir =
      fs::temp_directory_path() / ("tdx_recording_fuzz_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  std::vector<MatchRecording> matches;
  std::vector<ProgramRecording> programs;
  for (const char* name :
       {"abilities_1_to_12", "bonuses", "people_and_computers", "computers_9_to_20"}) {
    MatchRecording m;
    ProgramRecording p;
    ASSERT_TRUE(Parse(ReadFile(Seed(name, 2)), m)) << name;
    ASSERT_TRUE(Parse(ReadFile(Seed(name, 1)), p)) << name;
    matches.push_back(m);
    programs.push_back(p);
  }

  auto before = std::signal(SIGALRM, HungInput);
  Rng rng{seed};
  // The slowest input and the most memory one took, said at the end for a run by hand;
  // TANDRIX_FUZZ_KEEP names a folder to keep the slowest input in.
  double slowest = 0;
  uint64_t slowestInput = 0;
  int64_t mostMegabytes = 0;
  const char* keep = std::getenv("TANDRIX_FUZZ_KEEP");
  for (uint64_t i = 0; i < inputs; ++i) {
    currentInput = static_cast<int>(i);
    ::alarm(60);
    const std::string path = (dir / ("input-" + std::to_string(i % 4) + ".tdxr")).string();
    if (rng.Below(3) != 0) {
      MatchRecording m = matches[rng.Below(matches.size())];
      // The header (version, rules, seed, snapshot) is changed less often than the frames,
      // which make up most of a real recording.
      Mutate(m.stream, rng.Below(5) == 0 ? 0 : 40, rng);
      WriteFile(path, Write(m));
      if (rng.Below(4) != 0) {
        m.frames = FramesTheReaderReads(path);
        WriteFile(path, Write(m));
      }
    } else {
      ProgramRecording p = programs[rng.Below(programs.size())];
      if (rng.Below(5) == 0) {
        Mutate(p.head, 12, rng);
      } else {
        Mutate(p.payload, 0, rng);
      }
      if (rng.Below(4) != 0) p.frames = FramesInPayload(p.payload);
      WriteFile(path, Write(p));
    }
    const int64_t taken = StartPeak();
    const auto start = std::chrono::steady_clock::now();
    ReadEveryWay(path);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (seconds > slowest) {
      slowest = seconds;
      slowestInput = i;
      if (keep)
        fs::copy_file(path, fs::path(keep) / "slowest.tdxr", fs::copy_options::overwrite_existing);
    }
    mostMegabytes = std::max(mostMegabytes, PeakMegabytesSince(taken));
    ASSERT_LT(PeakMegabytesSince(taken), 300)
        << "input " << i << " of seed " << seed << " took too much memory";
    if (::testing::Test::HasFailure()) {
      ADD_FAILURE() << "input " << i << " of seed " << seed << " (TANDRIX_FUZZ_SEED=" << seed
                    << " TANDRIX_FUZZ_INPUTS=" << i + 1 << " repeats it)";
      break;
    }
  }
  ::alarm(0);
  std::signal(SIGALRM, before);
  fs::remove_all(dir);
  std::printf(
      "recording fuzz: %llu inputs of seed %llu; slowest was input %llu (%.2f s), the "
      "most memory one took %lld MB\n",
      static_cast<unsigned long long>(inputs), static_cast<unsigned long long>(seed),
      static_cast<unsigned long long>(slowestInput), slowest,
      static_cast<long long>(mostMegabytes));
}

// What fuzzing found, kept small: recordings that claimed the game's time or memory.
struct RecordingFuzzFound : ::testing::Test {
  void SetUp() override {
    dir = fs::temp_directory_path() / ("tdx_fuzz_found_" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }
  fs::path dir;
};

TEST_F(RecordingFuzzFound, FloodsOfFramesAreRefusedBeforeAnyPlays) {
  // A format-1 recording whose frames after a valid start are the same frame over and over
  // (each one byte packed to almost nothing): past the most frames a recording holds.
  ProgramRecording p;
  ASSERT_TRUE(Parse(ReadFile(Seed("bonuses", 1)), p));
  p.payload.resize(p.payload.size() + recording::kMostFrames + 1, 0);
  p.frames = static_cast<uint32_t>(recording::kMostFrames + 1) + p.frames;
  const std::string one = (dir / "program-flood.tdxr").string();
  WriteFile(one, Write(p));
  EXPECT_LT(fs::file_size(one), 64u << 10);

  // A format-2 one with more frames than the longest match takes.
  MatchRecording m;
  ASSERT_TRUE(Parse(ReadFile(Seed("bonuses", 2)), m));
  ASSERT_EQ(m.stream.back(), 0xFF);  // the end mark
  m.stream.pop_back();
  m.stream.push_back(2);  // a millisecond's step, so the flood stays short of a day
  PutLe<double>(m.stream, 0.001);
  m.stream.resize(m.stream.size() + recording::kMostFrames, 0);
  m.stream.push_back(0xFF);
  m.frames += recording::kMostFrames + 1;
  const std::string two = (dir / "match-flood.tdxr").string();
  WriteFile(two, Write(m));

  // A format-2 one whose clock runs on for days of game time.
  ASSERT_TRUE(Parse(ReadFile(Seed("bonuses", 2)), m));
  m.stream.pop_back();
  for (int i = 0; i < 200; ++i) {
    m.stream.push_back(2);  // a new fixed step
    PutLe<double>(m.stream, 599.0);
  }
  m.stream.push_back(0xFF);
  m.frames += 200;
  const std::string days = (dir / "match-days.tdxr").string();
  WriteFile(days, Write(m));

  const struct {
    std::string path, says;
  } cases[] = {
      {one, "impossible header values"},
      {two, "more frames than the longest match takes"},
      {days, "longer than the longest match takes"},
  };
  for (const auto& c : cases) {
    std::string error;
    OpenedRecording opened;
    EXPECT_FALSE(OpenRecording(c.path, opened, error)) << c.path;
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
  }
}

}  // namespace
}  // namespace tdx
