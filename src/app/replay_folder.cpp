#include "app/replay_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "app/folders.h"
#include "app/match_tape.h"
#include "app/replay_codec.h"
#include "menu/settings.h"

namespace tdx {

namespace fs = std::filesystem;

namespace {

// The number after "PREFIX" in a replay's name; 0 for none, or for one longer than the game
// ever gives (so a name copied from elsewhere can never make the next number overflow).
long long NameNumber(const std::string& name, const std::string& prefix) {
  if (name.rfind(prefix, 0) != 0) return 0;
  long long n = 0;
  size_t digits = 0;
  for (size_t i = prefix.size(); i < name.size() && name[i] >= '0' && name[i] <= '9'; ++i) {
    if (++digits > 9) return 0;
    n = n * 10 + (name[i] - '0');
  }
  return n;
}

// A file this game wrote to the replays folder: a plain file (not a link, pipe or folder)
// named "match-….tdxr" that begins as a recording does.
bool IsPrunable(const fs::path& p, struct stat& st) {
  const std::string name = p.filename().string();
  if (name.rfind("match-", 0) != 0 || p.extension() != ".tdxr") return false;
  if (::lstat(p.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  std::string error;
  std::FILE* f = OpenRecording(p.string(), error);
  if (!f) return false;
  char head[sizeof kReplayMagic] = {};
  const bool ours = std::fread(head, 1, sizeof head, f) == sizeof head &&
                    std::memcmp(head, kReplayMagic, sizeof kReplayMagic) == 0;
  std::fclose(f);
  return ours;
}

}  // namespace

std::string NewReplayPath(const std::string& playerData) {
  std::time_t t = std::time(nullptr);
  std::tm tm{};
  localtime_r(&t, &tm);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &tm);
  // Numbered within the second, past any number already used, so the names sort in the
  // order the matches were played even after the oldest were pruned.
  std::string folder = playerData + "/" + kReplayFolder;
  std::string prefix = std::string("match-") + stamp + "-";
  const std::string keptPrefix = std::string("kept-") + stamp + "-";
  long long last = 0;
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    std::string name = it->path().filename().string();
    // Kept ones too: keeping a recording must never give its name to a new one.
    for (const std::string& p : {prefix, keptPrefix}) last = std::max(last, NameNumber(name, p));
  }
  char number[24];
  std::snprintf(number, sizeof number, "%03lld", last + 1);
  return folder + "/" + prefix + number + ".tdxr";
}

void PruneReplays(const std::string& playerData, const std::string& justWritten) {
  struct Candidate {
    std::pair<std::time_t, long> when;  // seconds, nanoseconds
    fs::path path;
  };
  struct stat written {};
  const bool haveWritten = !justWritten.empty() && ::stat(justWritten.c_str(), &written) == 0;
  const std::time_t now = std::time(nullptr);
  std::error_code ec;
  std::vector<Candidate> files;
  for (fs::directory_iterator it(playerData + "/" + kReplayFolder, ec), end; !ec && it != end;
       it.increment(ec)) {
    struct stat st {};
    if (!IsPrunable(it->path(), st)) continue;
    // The match just played is never the one to go, whatever the others' names or times.
    if (haveWritten && st.st_dev == written.st_dev && st.st_ino == written.st_ino) continue;
    // Oldest first by the time each was written: a name can carry any date, and a time
    // ahead of the clock counts as now.
    const auto when = st.st_mtim.tv_sec < now ? std::pair{st.st_mtim.tv_sec, st.st_mtim.tv_nsec}
                                              : std::pair<std::time_t, long>{now, 0};
    files.push_back({when, it->path()});
  }
  const size_t keep = static_cast<size_t>(kReplaysKept) - (haveWritten ? 1 : 0);
  if (files.size() <= keep) return;
  std::sort(files.begin(), files.end(), [](const Candidate& a, const Candidate& b) {
    return a.when != b.when ? a.when < b.when : a.path < b.path;
  });
  for (size_t i = 0; i + keep < files.size(); ++i) ::unlink(files[i].path.c_str());
}

namespace {

// A recording the game named: "match-…" or "kept-…", ".tdxr".
bool IsRecordingName(const std::string& name, const char* prefix) {
  return name.rfind(prefix, 0) == 0 && name.size() > 5 &&
         name.compare(name.size() - 5, 5, ".tdxr") == 0;
}

}  // namespace

bool KeepReplay(const std::string& path, std::string& kept, std::string& error) {
  const fs::path from(path);
  const std::string name = from.filename().string();
  if (IsRecordingName(name, "kept-")) {
    kept = path;  // kept already
    return true;
  }
  if (!IsRecordingName(name, "match-")) {
    error = path + ": not a recording of the replays folder";
    return false;
  }
  const fs::path to = from.parent_path() / ("kept-" + name.substr(6));
  std::error_code ec;
  if (fs::exists(to, ec)) {
    error = to.string() + ": a kept recording of that name is already there";
    return false;
  }
  fs::rename(from, to, ec);
  if (ec) {
    error = path + ": cannot keep it (" + ec.message() + ")";
    return false;
  }
  kept = to.string();
  return true;
}

bool DeleteReplay(const std::string& path, std::string& error) {
  const std::string name = fs::path(path).filename().string();
  if (!IsRecordingName(name, "match-") && !IsRecordingName(name, "kept-")) {
    error = path + ": not a recording of the replays folder";
    return false;
  }
  std::error_code ec;
  if (!fs::remove(path, ec)) {
    error = path + ": cannot delete it (" + (ec ? ec.message() : "it is not there") + ")";
    return false;
  }
  return true;
}

namespace {

// The process number in a temporary's name (NAME.PID.tmp, NAME.PID-N.part), or 0.
long TemporaryOwner(const std::string& name, const std::string& suffix) {
  if (name.size() <= suffix.size() ||
      name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0) {
    return -1;
  }
  std::string stem = name.substr(0, name.size() - suffix.size());
  size_t dot = stem.rfind('.');
  if (dot == std::string::npos) return 0;
  std::string number = stem.substr(dot + 1);
  number = number.substr(0, number.find('-'));
  if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos ||
      number.size() > 9) {
    return 0;
  }
  return std::stol(number);
}

void CleanFolder(const fs::path& folder, const std::string& prefix, const std::string& suffix) {
  std::error_code ec;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.rfind(prefix, 0) != 0 || !it->is_regular_file(ec)) continue;
    long owner = TemporaryOwner(name, suffix);
    if (owner < 0 || OwnerRuns(owner)) continue;
    fs::remove(it->path(), ec);
  }
}

}  // namespace

void CleanLeftovers(const std::string& config, const std::string& playerData) {
  CleanFolder(config, std::string(kSettingsFileName) + ".", ".tmp");
  CleanFolder(fs::path(playerData) / kReplayFolder, "", ".part");
}

}  // namespace tdx
