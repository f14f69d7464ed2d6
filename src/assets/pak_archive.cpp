/*
 * Reads the game's pak archives, which are password-protected RAR5 files, in two ways. WalkPak
 * extracts every member in stored order and hands each to a callback; the sound, music and
 * menu-word archives are loaded this way. PakIndex walks only the headers once and remembers where
 * each member name starts, so single members can be extracted later by seeking back. PakShelf
 * keeps one PakIndex per archive path for start-up to reuse. Failures become text naming the
 * archive and member, returned as warnings or recorded once in PakReading.
 */
#include "assets/pak_archive.h"

#include <memory>

#include "assets/catalogue.h"
#include "assets/quoted_input.h"
#include "assets/rar5_reader.h"
#include "platform/bmp.h"

namespace tdx {

std::string PakPath(const std::string& pakDir, const std::string& archive) {
  // With no folder the bare archive name is used: ("", "gfx.pak") gives "gfx.pak", and ("pak",
  // "gfx.pak") gives "pak/gfx.pak".
  if (pakDir.empty()) return archive;
  return pakDir + "/" + archive;
}

std::string TrimMemberName(const std::string& stored) {
  // Bytes up to and including the space are trimmed from both ends. The unsigned cast keeps bytes
  // above 127, which a signed char would make negative and trim.
  size_t begin = 0;
  size_t end = stored.size();
  while (begin < end && static_cast<unsigned char>(stored[begin]) <= ' ') ++begin;
  while (end > begin && static_cast<unsigned char>(stored[end - 1]) <= ' ') --end;
  return stored.substr(begin, end - begin);
}

std::string ItemMaterialName(const std::string& memberName) {
  // Names of up to six characters stay whole, and longer ones lose their last seven. A
  // ten-character name keeps three characters, and a seven-character name becomes empty.
  if (memberName.size() <= 6) return memberName;
  return memberName.substr(0, memberName.size() - 7);
}

namespace {

std::unique_ptr<Rar5Reader> OpenPak(const std::string& path) {
  RarOpenArchiveData request;
  request.ArcName = path;
  request.OpenMode = kRarOmExtract;
  std::unique_ptr<Rar5Reader> reader = Rar5Reader::Open(request);
  // A bad open result or a null reader both count as failure. The password is set only on a reader
  // that opened.
  if (request.OpenResult != kRarSuccess || !reader) return nullptr;
  reader->SetPassword(kPakPassword);
  return reader;
}

// How a bulk walk ended, and the reason when it ended early.
enum class WalkEnd { Complete, Stopped, Unreadable, Damaged };
struct WalkResult {
  WalkEnd end = WalkEnd::Complete;
  std::string detail;  // for Damaged: where and why
};

// The bulk walk: every member extracted in stored order and handed to `take`
// (its running index, trimmed name and bytes); `take` returns false to stop. A member
// that cannot be decoded ends the walk without being handed over. Returns how it ended.
template <typename Take>
WalkResult WalkPak(const std::string& path, Take take) {
  WalkResult result;
  std::unique_ptr<Rar5Reader> reader = OpenPak(path);
  if (!reader) {
    result.end = WalkEnd::Unreadable;
    return result;
  }
  RarHeaderData header;
  std::vector<uint8_t> data;
  int index = 0;
  // Used only to say where the damage lay when a later header cannot be read.
  std::string after;  // the last member read whole
  for (;; ++index) {
    int r = reader->ReadHeader(header);
    // Reaching the end of the archive is the normal finish and leaves the result Complete.
    if (r == kRarEndArchive) break;
    if (r != kRarSuccess) {
      result.end = WalkEnd::Damaged;
      result.detail = (after.empty() ? std::string("damaged before its first member")
                                     : "damaged after member " + QuotedInput(after)) +
                      " (" + RarResultText(r) + ")";
      break;
    }
    const std::string name = TrimMemberName(header.FileName);
    r = reader->ProcessFile(kRarExtract, &data);
    if (r != kRarSuccess) {
      result.end = WalkEnd::Damaged;
      result.detail = "member " + QuotedInput(name) + " is damaged (" + RarResultText(r) + ")";
      break;
    }
    // The same `data` vector is reused for every member, so `take` must copy whatever it keeps. A
    // false return leaves the rest of the archive unread.
    if (!take(index, name, data)) {
      result.end = WalkEnd::Stopped;
      break;
    }
    after = name;
  }
  // Reached on every path after a successful open: completion, damage and stop.
  reader->Close();
  return result;
}

// What a sound or music archive that could not be read whole costs, for the warning.
std::string StreamPakProblem(const std::string& path, const WalkResult& walk) {
  // Complete and Stopped both give an empty string, meaning there is nothing to warn about.
  if (walk.end == WalkEnd::Unreadable) return path + " is missing or not readable";
  if (walk.end == WalkEnd::Damaged) return path + ": " + walk.detail;
  return "";
}

std::string LoadStreamPak(const std::string& pakDir, const std::string& archive,
                          const std::vector<StreamTableEntry>& table,
                          std::vector<std::vector<uint8_t>>& streams) {
  const WalkResult walk = WalkPak(
      PakPath(pakDir, archive), [&](int, const std::string& name, std::vector<uint8_t>& data) {
        for (const StreamTableEntry& e : table) {
          if (e.fileName != name) continue;
          // A slot outside `streams` is skipped. If the archive holds two members of the same
          // name, the later one overwrites the slot.
          if (e.slot >= 0 && static_cast<size_t>(e.slot) < streams.size()) {
            streams[static_cast<size_t>(e.slot)] = data;
          }
          break;  // only the first entry naming the file
        }
        // Always true, so the walk goes on to the archive's end or its first damage.
        return true;
      });
  return StreamPakProblem(PakPath(pakDir, archive), walk);
}

}  // namespace

PakIndex::PakIndex(const std::string& archivePath) : reader_(OpenPak(archivePath)) {
  if (!reader_) return;
  RarHeaderData header;
  for (;;) {
    // The offset is taken before the header is read, so Extract can seek straight back to this
    // header.
    const uint64_t at = reader_->NextHeaderOffset();
    walkEnd_ = reader_->ReadHeader(header);
    if (walkEnd_ != kRarSuccess) break;
    // Only the first offset of each name is kept: emplace keeps the first and ignores later
    // duplicates.
    headers_.emplace(TrimMemberName(header.FileName), at);  // the first of a name stays
    walkEnd_ = reader_->ProcessFile(kRarSkip, nullptr);
    if (walkEnd_ != kRarSuccess) break;
  }
}

PakIndex::~PakIndex() = default;

PakStatus PakIndex::Extract(const std::string& member, std::vector<uint8_t>& out,
                            std::string* detail) {
  out.clear();
  if (!reader_) {
    if (detail) *detail = "the archive is missing or not readable";
    return PakStatus::ArchiveUnreadable;
  }
  const auto found = headers_.find(member);
  if (found == headers_.end()) {
    // The walk stopped early on damage, so the member may lie beyond it. It is reported as
    // damaged, not missing.
    if (walkEnd_ != kRarEndArchive) {
      // The walk ended on a damaged header before the member was found.
      if (detail)
        *detail =
            std::string("not found before a damaged header (") + RarResultText(walkEnd_) + ")";
      return PakStatus::MemberDamaged;
    }
    if (detail) *detail = "no such member";
    return PakStatus::MemberMissing;
  }
  reader_->SeekHeader(found->second);
  RarHeaderData header;
  int r = reader_->ReadHeader(header);
  if (r == kRarSuccess) r = reader_->ProcessFile(kRarExtract, &out);
  if (r == kRarSuccess) return PakStatus::Ok;
  // Running into the archive's end at a header the index recorded means the data is inconsistent,
  // so it is reported as bad data.
  if (detail) *detail = RarResultText(r == kRarEndArchive ? kRarBadData : r);
  return PakStatus::MemberDamaged;
}

PakStatus PakShelf::Extract(const std::string& archivePath, const std::string& member,
                            std::vector<uint8_t>& out, std::string* detail) {
  std::shared_ptr<PakIndex>& index = open_[archivePath];
  // A readable index is cached per path. An unreadable one is rebuilt on every call, so an archive
  // that becomes readable later is picked up.
  if (!index || !index->Readable()) index = std::make_shared<PakIndex>(archivePath);
  return index->Extract(member, out, detail);
}

PakStatus ExtractMember(const std::string& archivePath, const std::string& member,
                        std::vector<uint8_t>& out, std::string* detail) {
  // Builds a new index, walking every header, on each call; fine for a single member, costly in a
  // loop.
  return PakIndex(archivePath).Extract(member, out, detail);
}

bool ExtractGfxMember(const std::string& pakDir, const std::string& member,
                      std::vector<uint8_t>& out) {
  return ExtractMember(PakPath(pakDir, "gfx.pak"), member, out) == PakStatus::Ok;
}

bool ExtractPakMember(const std::string& pakDir, const std::string& member,
                      const std::string& archive, std::vector<uint8_t>& out) {
  return ExtractMember(PakPath(pakDir, archive), member, out) == PakStatus::Ok;
}

std::string LoadSoundPak(const std::string& pakDir, const std::vector<StreamTableEntry>& table,
                         std::vector<std::vector<uint8_t>>& streams) {
  return LoadStreamPak(pakDir, "snd.pak", table, streams);
}

std::string LoadMusicPak(const std::string& pakDir, const std::vector<StreamTableEntry>& table,
                         std::vector<std::vector<uint8_t>>& streams) {
  return LoadStreamPak(pakDir, "music.pak", table, streams);
}

bool PakReading::Fail(const std::string& message) {
  // Only the first problem is kept, so later failures cannot hide the cause.
  if (problem.empty()) problem = message;
  return false;
}

bool LoadItemsPak(PakReading r, Scene& scene, AssetTables& assets, bool headless) {
  MaterialLibrary& menu = scene.Library(LibGLMLmenu);
  int pictures = 0;
  const std::string path = PakPath(r.dir, "items.pak");
  const WalkResult walk =
      WalkPak(path, [&](int index, const std::string& name, std::vector<uint8_t>& data) {
        // A headless run shows no word: their sizes place them, their pixels are
        // never drawn.
        auto picture = std::make_shared<Picture>();
        std::string error;
        // Headless runs read only the picture's size, since the words are placed but never drawn.
        if (!(headless ? ReadBmpSize(data, *picture, error) : DecodeBmp(data, *picture, error))) {
          return r.Fail(path + ": member " + QuotedInput(name) + " is not a readable picture (" +
                        error + ")");
        }
        const std::string material = ItemMaterialName(name);
        menu.AddTextureMaterial(material, std::move(picture));
        // `index` counts every member in stored order. If several members are called `empty`, the
        // last one sets EmptyItemIndex.
        if (material == "empty") assets.EmptyItemIndex = index;
        ++pictures;
        return true;
      });
  // Without its words the main menu would be blank, yet clickable: stop instead.
  std::string problem;
  if (walk.end == WalkEnd::Unreadable) {
    problem = path + ": the archive of the menu words is missing or not readable";
  } else if (walk.end == WalkEnd::Damaged) {
    problem = path + ": " + walk.detail;
  } else if (walk.end == WalkEnd::Complete && pictures == 0) {
    problem = path + ": the archive holds no menu words";
  }
  if (!problem.empty()) r.Fail(problem);
  // The result comes from the recorded problem, so a picture error that stopped the walk also
  // returns false.
  return r.problem.empty();
}

}  // namespace tdx
