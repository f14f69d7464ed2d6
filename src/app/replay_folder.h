// The replays folder under the player's data folder: the names the game gives the matches
// it keeps, the pruning of the oldest, keeping and deleting one, and the leftovers of a game
// killed while saving.
#pragma once

#include <string>

namespace tdx {

inline constexpr const char* kReplayFolder = "replays";
inline constexpr int kReplaysKept = 20;

// The file name for a match recorded now (replays/match-YYYYMMDD-HHMMSS-NNN.tdxr under the
// player's data folder `playerData`, numbered past any of that second).
std::string NewReplayPath(const std::string& playerData);
// Removes the oldest recordings of the replays folder beyond the newest kReplaysKept, the
// one `justWritten` always kept among them. Only plain files the game recorded go.
void PruneReplays(const std::string& playerData, const std::string& justWritten);
// A player keeps a recording: "match-STAMP-N.tdxr" becomes "kept-STAMP-N.tdxr" beside it,
// which pruning never removes (and a player can keep one by renaming it so). True with the
// new path in `kept`; false with the reason, the recording left as it was.
bool KeepReplay(const std::string& path, std::string& kept, std::string& error);
// Deletes a recording of the replays folder, kept or not; false with the reason.
bool DeleteReplay(const std::string& path, std::string& error);
// What a game killed while saving left behind: temporaries of tandrix.cfg in `config` and
// of recordings in `playerData`/replays whose game no longer runs (those of a game still
// running are its own). A game folder holds both.
void CleanLeftovers(const std::string& config, const std::string& playerData);

}  // namespace tdx
