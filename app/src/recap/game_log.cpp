/*
 * Picks the log file to read and feeds it to the shared log state, pass by pass. The follower
 * keeps one candidate path: the remembered folder gives the first, a running game's folder can
 * replace it, and the installs are asked only while there is none. A failed read drops the
 * candidate and arms a timed retry, after which the folder file and the game window are looked at
 * afresh. The lookups and the clock come in as functions, so a caller can supply others.
 */
#include "recap/game_log.h"
#include "base/ascii_text.h"

#include <thread>

#include "base/json.h"
#include "base/store_file.h"
#include "platform/game_install.h"

namespace brindlet {

namespace fs = std::filesystem;

namespace {

// The cast matters where char is signed: the UTF-8 byte 0xC3 would be -61 there and count as a
// control character.
bool has_control_character(std::string_view s) {
  for (char c : s) {
    if (static_cast<unsigned char>(c) < 0x20) return true;
  }
  return false;
}

}  // namespace

fs::path game_folder_file(const fs::path& settings_path) { return settings_path.parent_path() / kGameFolderFile; }

std::optional<fs::path> read_game_folder_file(const fs::path& file) {
  Result<std::string> read = read_file_bytes(file);
  if (!read.ok()) return std::nullopt;
  const std::string& bytes = read.value();
  if (lossy_utf8(bytes) != bytes) return std::nullopt;  // not UTF-8
  std::string_view text = trim_ascii(bytes);
  // Trimming comes first, so a line end after the path is accepted while one inside it is refused.
  if (text.empty() || has_control_character(text)) return std::nullopt;
  fs::path folder(text);
  if (!folder.is_absolute()) return std::nullopt;
  return folder;
}

std::optional<RunningGame> tracked_game(HelperPart& helper) {
  std::optional<GameWindow> window = helper.game_window.copy();
  if (!window || window->pid == 0) return std::nullopt;
  return RunningGame{window->window, window->pid};
}

// The first function keeps a reference to the helper part, which must outlive the sources.
GameLogSources GameLogSources::system(HelperPart& helper) {
  GameLogSources sources;
  sources.running_game = [&helper] { return tracked_game(helper); };
  sources.game_exe = game_exe_path;
  sources.installed_log = [] { return installed_game_log(Environment::process()); };
  sources.now = [] { return std::chrono::steady_clock::now(); };
  return sources;
}

// `now` has to be set, as it is called without a test, unlike the other sources.
GameLogFollower::GameLogFollower(RecapPart& recap, const SettingsPart& settings, EventSender& events,
                                 GameLogSources sources)
    : recap_(recap),
      events_(events),
      sources_(std::move(sources)),
      folder_file_(game_folder_file(settings.settings_path)) {
  if (auto folder = read_game_folder_file(folder_file_)) candidate_ = client_log_path(*folder);
  last_folder_read_ = sources_.now();
}

void GameLogFollower::examine_running_game() {
  if (!sources_.running_game) return;
  std::optional<RunningGame> game = sources_.running_game();
  if (!game || examined_window_ == game->window) return;
  // Each game window is looked at once, whatever comes of it.
  examined_window_ = game->window;
  if (!sources_.game_exe) return;
  std::optional<fs::path> exe = sources_.game_exe(game->pid);
  if (!exe) return;
  fs::path folder = exe->parent_path();
  std::optional<fs::path> log = client_log_path(folder);
  // When the running game's log is already the candidate, the folder file is not written again.
  if (!log || (candidate_ && *candidate_ == *log)) return;
  // A failed write is of no consequence: the new candidate is used all the same.
  (void)write_store_bytes(folder_file_, folder.string(), "txt.tmp", false);
  candidate_ = std::move(log);
}

void GameLogFollower::pass() {
  // A retry needs both a failed pass and ten seconds since the last folder read. With a read at 0
  // s, a failure at 4 s waits until 10 s, while a failure at 40 s is retried on the next pass.
  if (retry_due_ && sources_.now() - last_folder_read_ >= kGameFolderRetry) {
    retry_due_ = false;
    last_folder_read_ = sources_.now();
    // Without this, a game whose window is still the same would be skipped by
    // examine_running_game.
    examined_window_.reset();
    if (!candidate_) {
      if (auto folder = read_game_folder_file(folder_file_)) candidate_ = client_log_path(*folder);
    }
  }
  examine_running_game();
  if (!candidate_ && sources_.installed_log) candidate_ = sources_.installed_log();

  LogPass result;
  bool looked_before = false;
  // Reading and marking share one hold of the lock; the outcome is copied out so that the event is
  // sent after it is let go.
  recap_.log_state.with([&](GameLog& log) {
    result = read_log_pass(log, candidate_);
    looked_before = log.looked;
    log.looked = true;
  });
  if (result.outcome == LogPassOutcome::failed) {
    candidate_.reset();
    retry_due_ = true;
  }
  if (!looked_before || result.recognised) (void)emit(events_, "log");
}

void follow_game_log(RecapPart& recap, const SettingsPart& settings, const QuitFlag& quitting, EventSender& events,
                     GameLogSources sources) {
  GameLogFollower follower(recap, settings, events, std::move(sources));
  while (!quitting.load()) {
    follower.pass();
    (void)quitting.wait_for(kLogPassInterval);
  }
}

}  // namespace brindlet
