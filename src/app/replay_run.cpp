#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

#include "app/frame_clock.h"
#include "app/frame_loop.h"
#include "app/game_flow.h"
#include "app/replay.h"
#include "app/replay_list.h"
#include "app/round_cycle.h"
#include "assets/quoted_input.h"
#include "display/hooks.h"
#include "display/hud.h"
#include "display/match_view.h"
#include "match/snapshot.h"
#include "menu/menu_items.h"

namespace tdx {

namespace {

std::string Hex(uint64_t v) {
  char buf[17];
  std::snprintf(buf, sizeof buf, "%016" PRIx64, v);
  return buf;
}

std::string WinnerText(int winner) { return winner < 0 ? "draw" : std::to_string(winner); }
}  // namespace

bool CheckScoredRounds(const std::vector<ScoredRound>& want,
                       const std::vector<ScoredRound>& replayed, uint64_t frame,
                       std::string& error) {
  for (size_t i = 0; i < std::max(want.size(), replayed.size()); ++i) {
    if (i >= replayed.size()) {
      error = "differs from the recording at round " + std::to_string(want[i].round) + ", frame " +
              std::to_string(frame) + ": the recording scored the round here, the replay did not";
      return false;
    }
    if (i >= want.size()) {
      error = "differs from the recording at round " + std::to_string(replayed[i].round) +
              ", frame " + std::to_string(frame) +
              ": the replay scored a round here, the recording did not";
      return false;
    }
    const ScoredRound& a = want[i];
    const ScoredRound& b = replayed[i];
    if (a.round != b.round || a.winner != b.winner || a.digest != b.digest) {
      error = "differs from the recording at round " + std::to_string(a.round) + ", frame " +
              std::to_string(frame) + ": recorded winner=" + WinnerText(a.winner) +
              " digest=" + Hex(a.digest) + ", replayed round=" + std::to_string(b.round) +
              " winner=" + WinnerText(b.winner) + " digest=" + Hex(b.digest);
      return false;
    }
  }
  return true;
}

// What tandrix.cfg gave, each time the game reads it: the file itself, the reads a format-1
// recording holds, or the set-up a format-2 recording holds now. A live run's recording
// notes from here what the match read.
class Session::NotingStore : public SettingsStore {
 public:
  NotingStore(Game& g, SettingsStore* inner) : g_(g), inner_(inner) {}
  bool Load(SettingsBlock& out, std::string& error) override {
    bool ok = true;
    if (fixed_) {
      out = current_;
    } else {
      ok = inner_ ? inner_->Load(out, error) : LoadSettings(g_.SetupPath(), out, error);
    }
    // A failed read leaves the set-up in memory as it was: that is what the match reads.
    last_ = out;
    read_ = true;
    return ok;
  }
  bool Save(const SettingsBlock& in, std::string& error) override {
    if (fixed_) return true;  // a replay never writes
    return inner_ ? inner_->Save(in, error) : SaveSettings(g_.SetupPath(), in, error);
  }
  // A format-2 replay: every read gives this.
  void Fix(const SettingsBlock& s) {
    fixed_ = true;
    current_ = s;
  }
  bool TakeRead() { return std::exchange(read_, false); }
  const SettingsBlock& Last() const { return last_; }

 private:
  Game& g_;
  SettingsStore* inner_;
  bool fixed_ = false, read_ = false;
  SettingsBlock current_{}, last_{};
};

Session::Session(Game& g, FrameClock& clock, uint64_t seed, const ReplaySource& source)
    : g_(g),
      clock_(clock),
      seed_(seed),
      replay_(source.replay),
      replayFrames_(source.frames),
      tape_(source.tape),
      header_(source.header) {
  if (replay_) {
    replayStore_ = std::make_unique<ReplaySetupStore>(*replay_);
    // The devices of a game that played its matches under the first rules.
    g_.newMatchRules = 1;
  }
  store_ = std::make_unique<NotingStore>(g, replayStore_.get());
  g_.setupStore = store_.get();
  if (tape_ && header_) {
    // The recording brings its set-up: start-up reads it, not tandrix.cfg. (A snapshot that
    // cannot be read is said by StartTape.)
    auto start = std::make_unique<Match>();
    std::string error;
    store_->Fix(LoadSnapshot(header_->snapshot, *start, error) ? start->settings : SettingsBlock{});
  }
}

Session::~Session() {
  if (g_.setupStore == store_.get()) g_.setupStore = nullptr;
}

void Session::RecordMatches(const std::string& keepIn, const std::string& recordPath) {
  keepIn_ = keepIn;
  recordPath_ = recordPath;
}

bool Session::StartTape(std::string& error) {
  if (!tape_ || !header_) return false;
  // Straight into the match: no loading screen, no menus.
  if (g_.PreloadSprite) LoadingDoneStep(g_);
  if (!LoadSnapshot(header_->snapshot, g_.match, error)) {
    error = "the match it starts from is " + error;
    return false;
  }
  store_->Fix(g_.match.settings);
  g_.menu.MainList().Clear();
  ShowBonusPlaces(g_.view, g_.scene, g_.match);
  BuildHud(g_.Hud(), g_.match);
  return true;
}

namespace {

// The next frame of a recording of either format, read ahead once and kept in `next`;
// its end, or damage (kept in `error` unless one is there already), ends the replay.
template <typename Frame, typename Frames>
bool ReadAhead(std::unique_ptr<Frame>& next, Frames& frames, bool& done, std::string& error) {
  if (!next && !done) {
    next = std::make_unique<Frame>();
    std::string why;
    if (!frames.Next(*next, why)) {
      next.reset();
      done = true;
      if (!why.empty() && error.empty()) error = why;
    }
  }
  return next != nullptr;
}

}  // namespace

bool Session::HasFrame() {
  if (replay_) {
    if (!replayFrames_) return nextOld_ != nullptr;
    return ReadAhead(nextOld_, *replayFrames_, tapeDone_, replayError_);
  }
  if (!tape_) return true;
  return ReadAhead(next_, *tape_, tapeDone_, replayError_);
}

bool Session::Frame(std::vector<MouseEvent>& mouse, const std::array<uint8_t, 256>* keys) {
  const bool wasInMatch = IsMatchPhase(static_cast<uint8_t>(g_.match.phase));
  // A match is recorded from the first frame it plays: the snapshot is the match as that
  // frame begins.
  if (!tape_ && wasInMatch && !recording_) BeginRecording();
  store_->TakeRead();
  std::unique_ptr<ReplayFrame> recorded;
  std::unique_ptr<TapeFrame> taped;
  std::array<Controls, kPlayerSlots> people{};
  if (replay_) {
    if (!HasFrame()) return false;
    recorded = std::move(nextOld_);
    mouse = recorded->mouse;  // the viewer's own mouse and keys play no part
    for (auto [code, state] : recorded->keys) g_.input.Polled[code] = state;
    replayStore_->Frame(*recorded);
    clock_.BeginReplayedFrame(recorded->now, recorded->end);
  } else if (tape_) {
    if (!HasFrame()) return false;
    taped = std::move(next_);
    mouse.clear();  // the viewer's mouse and keys play no part either
    if (taped->setupChanged) store_->Fix(taped->setup);
    if (taped->setupNow) TakeControllers(g_.match.settings, taped->setup);
    for (size_t s = 0; s < kPlayerSlots; ++s) people[s] = UnpackControls(taped->controls[s]);
    clock_.BeginReplayedFrame(taped->now, taped->end);
  } else {
    if (keys) g_.input.Polled = *keys;
    clock_.BeginFrame();
  }
  for (const MouseEvent& e : mouse) {
    MouseMove(g_.menu, e.x, e.y);
    if (e.kind == MouseEvent::Click) MouseClick(g_.menu);
  }
  FrameStep(g_, clock_, taped ? &people : nullptr);

  // The rounds scored in this frame (a new match starts its list again).
  if (g_.match.score.Scored.size() < scoredSeen_) scoredSeen_ = 0;
  scoredNow_.assign(g_.match.score.Scored.begin() + static_cast<std::ptrdiff_t>(scoredSeen_),
                    g_.match.score.Scored.end());
  scoredSeen_ = g_.match.score.Scored.size();
  bool same = true;
  if (recorded) same = CheckScoredRounds(recorded->scored, scoredNow_, frames_, replayError_);
  if (taped) same = CheckScoredRounds(taped->scored, scoredNow_, frames_, replayError_);
  // The first rules' maths differ between kinds of machine: the likely reason.
  if (!same && g_.match.rules < kRulesVersion)
    replayError_ += std::string(" (") + kOlderRulesNote + ")";
  // A match recording ends with the frame that ends its match: what follows could only
  // keep the final screen up for as long as it claims.
  if (taped && same && !IsMatchPhase(static_cast<uint8_t>(g_.match.phase)) && HasFrame()) {
    replayError_ = "damaged: frames follow the end of the match";
    same = false;
  }

  if (!tape_) {
    const bool inMatch = IsMatchPhase(static_cast<uint8_t>(g_.match.phase));
    const bool setupRead = store_->TakeRead();
    if (wasInMatch) RecordFrame(setupRead);
    if (wasInMatch && !inMatch) EndRecording();
  }
  ++frames_;
  return same;
}

void Session::BeginRecording() {
  recording_ = true;
  if (keepIn_.empty() && recordPath_.empty()) return;
  TapeHeader header;
  header.version = TANDRIX_VERSION;
  header.rules = g_.match.rules;
  header.seed = seed_;
  header.snapshot = SaveSnapshot(g_.match);
  recordedSetup_ = g_.match.settings;
  std::string error;
  if (!keepIn_.empty()) {
    std::error_code ec;
    const std::string folder = keepIn_ + "/" + kReplayFolder;
    std::filesystem::create_directories(folder, ec);
    keep_ = std::make_unique<TapeWriter>();
    if (ec) {
      error = folder + ": cannot create (" + ec.message() + ")";
      keep_.reset();
    } else if (!keep_->Open(NewReplayPath(keepIn_), header, error)) {
      keep_.reset();
    }
    if (!keep_ && !keepWarned_) {
      PrintMessage("matches are not kept: " + error);
      keepWarned_ = true;
    }
  }
  if (!recordPath_.empty()) {
    record_ = std::make_unique<TapeWriter>();
    if (!record_->Open(recordPath_, header, error)) {
      if (recordError_.empty()) recordError_ = error;
      record_.reset();
    }
  }
}

void Session::RecordFrame(bool setupRead) {
  if (!keep_ && !record_) return;
  TapeFrame f;
  f.now = g_.match.Now;
  f.end = g_.match.LastFrameTime;
  for (int s = 0; s < kPlayerSlots; ++s) {
    if (IsHumanSlot(g_.match.settings.players[s])) {
      f.controls[static_cast<size_t>(s)] = PackControls(g_.match.controls[static_cast<size_t>(s)]);
    }
  }
  if (setupRead && std::memcmp(&store_->Last(), &recordedSetup_, sizeof recordedSetup_) != 0) {
    f.setupChanged = true;
    f.setup = recordedSetup_ = store_->Last();
  }
  f.scored = scoredNow_;
  if (keep_) keep_->Add(f);
  if (record_) record_->Add(f);
}

void Session::EndRecording() {
  recording_ = false;
  std::string error;
  if (keep_) {
    if (keep_->FinishUnique([&] { return NewReplayPath(keepIn_); }, error)) {
      lastRecording_ = keep_->Path();
      PruneReplays(keepIn_, lastRecording_);
    } else if (!keepWarned_) {
      PrintMessage("matches are not kept: " + error);
      keepWarned_ = true;
    }
    keep_.reset();
  }
  if (record_) {
    if (record_->Finish(error)) {
      lastRecording_ = record_->Path();
    } else if (recordError_.empty()) {
      recordError_ = error;
    }
    record_.reset();
  }
}

bool Session::Finish(bool toTheEnd) {
  EndRecording();  // a match cut short by the end of the run is kept as far as it went
  if (!replayError_.empty()) return false;
  if (!toTheEnd) return true;
  // The game stopped before the recording did: the first round it never reached differs.
  for (uint64_t f = frames_; Replaying() && HasFrame(); ++f) {
    std::vector<ScoredRound> scored;
    if (replay_) {
      scored = std::move(nextOld_->scored);
      nextOld_.reset();
    } else {
      scored = std::move(next_->scored);
      next_.reset();
    }
    if (scored.empty()) continue;
    replayError_ = "differs from the recording at round " + std::to_string(scored.front().round) +
                   ", frame " + std::to_string(f) + ": the replay stopped at frame " +
                   std::to_string(frames_);
    return false;
  }
  return replayError_.empty();
}

std::string ScoredRoundLine(const ScoredRound& r) {
  return "round=" + std::to_string(r.round) + " winner=" + WinnerText(r.winner) +
         " digest=" + Hex(r.digest);
}

ReplaySource OpenedRecording::Source() {
  ReplaySource source;
  if (format == 1) {
    source.replay = &replay;
    source.frames = &frames;
  } else if (format == 2) {
    source.tape = &tape;
    source.header = &header;
  }
  return source;
}

bool OpenRecording(const std::string& path, OpenedRecording& r, std::string& error) {
  r.format = RecordingFormatOf(path, error);
  return r.format == 1   ? OpenReplay(path, r.replay, r.frames, error)
         : r.format == 2 ? CheckTape(path, error) && r.tape.Open(path, r.header, error)
                         : false;
}

}  // namespace tdx
