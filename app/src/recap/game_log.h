// The "log" thread: finds the game's folder, follows its log file once a
// second into Shared::log_state and tells the main window when it changed.
//
// Where the log file comes from, strongest first:
//  - a running game whose executable's folder holds a log file (its folder is
//    then written to "game-folder.txt", so the next start knows it);
//  - "game-folder.txt" in the data folder, read when the thread starts;
//  - while neither gave one, the usual installs: the Steam libraries
//    (steamapps/common/Path of Exile 2) and the Wine prefixes.
// A pass that cannot read the chosen file forgets it; a later pass, at most
// once every 10 seconds, reads "game-folder.txt" again and looks at the
// running game again, so the log is found again once it is back.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <string_view>

#include "helper/helper_part.h"
#include "platform/game_install.h"
#include "platform/paths.h"
#include "recap/log_lines.h"
#include "recap/recap_part.h"
#include "settings/settings_part.h"
#include "shell/events.h"
#include "shell/shared.h"

namespace brindlet {

inline constexpr std::string_view kGameFolderFile = "game-folder.txt";
inline constexpr std::chrono::seconds kGameFolderRetry{10};
inline constexpr std::chrono::milliseconds kLogPassInterval{1000};

// "game-folder.txt" beside the settings file.
std::filesystem::path game_folder_file(const std::filesystem::path& settings_path);

// The folder that "game-folder.txt" names: its UTF-8 text with white space
// trimmed at both ends. Nothing when the file is missing, unreadable, not
// UTF-8, empty, not an absolute path, or holds a control character.
std::optional<std::filesystem::path> read_game_folder_file(const std::filesystem::path& file);

// The game window the tracker holds: the window's id, and its process.
struct RunningGame {
  std::uint64_t window = 0;
  std::uint32_t pid = 0;
};

// The game window of the engine's latest lookup (the helper part's game_window), copied
// under its lock, which is let go before anything else is done. Nothing while
// no game window is tracked or the window names no process.
std::optional<RunningGame> tracked_game(HelperPart& helper);

// Where the follower looks. An empty function means that source is not there.
struct GameLogSources {
  // A copy of the tracked game window, taken without holding any lock after.
  std::function<std::optional<RunningGame>()> running_game;
  std::function<std::optional<std::filesystem::path>(std::uint32_t pid)> game_exe;
  std::function<std::optional<std::filesystem::path>()> installed_log;
  std::function<std::chrono::steady_clock::time_point()> now;

  // The engine's game window (tracked_game), /proc for the executable, the
  // Steam and Wine installs of the process environment, the steady clock.
  static GameLogSources system(HelperPart& helper);
};

// The "log" thread's memory between passes.
class GameLogFollower {
 public:
  // Reads "game-folder.txt" for the first candidate.
  GameLogFollower(RecapPart& recap, const SettingsPart& settings, EventSender& events, GameLogSources sources);

  // One pass: pick the candidate, read what the file gained under the
  // log_state lock, then send "log" to "main" after the first pass and after
  // every pass that recognised a line.
  void pass();

  const std::optional<std::filesystem::path>& candidate() const { return candidate_; }

 private:
  void examine_running_game();

  RecapPart& recap_;
  EventSender& events_;
  GameLogSources sources_;
  std::filesystem::path folder_file_;
  std::optional<std::filesystem::path> candidate_;
  std::optional<std::uint64_t> examined_window_;
  bool retry_due_ = false;
  std::chrono::steady_clock::time_point last_folder_read_;
};

// The body of the "log" thread: a pass about every second until
// `quitting` is raised, which ends the wait between two at once.
void follow_game_log(RecapPart& recap, const SettingsPart& settings, const QuitFlag& quitting, EventSender& events,
                     GameLogSources sources);

}  // namespace brindlet
