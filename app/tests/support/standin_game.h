// Runs the stand-in game (tools/standin_game.cpp) for a desktop test and
// collects what it reports on its standard output.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "support/long_wait.h"

namespace brindlet::testing {

class StandinGame {
 public:
  struct Options {
    std::string program_name = "PathOfExile_x64.exe";  // argv[0]
    std::vector<std::string> args;                     // e.g. {"--title", "Path of Exile 2"}
    // The file run; empty for the built stand-in. A copy of it elsewhere is
    // a game installed in that folder.
    std::string executable = {};
  };

  // The built stand-in's file.
  static std::string built_executable();

  // Starts the game and waits until its window is drawn; the test fails
  // (and window() is 0) when that takes more than 10 s.
  explicit StandinGame(Options options);
  StandinGame() : StandinGame(Options{}) {}
  ~StandinGame();
  StandinGame(const StandinGame&) = delete;
  StandinGame& operator=(const StandinGame&) = delete;

  std::uint64_t window() const { return window_; }
  pid_t pid() const { return pid_; }

  // Sends one command line ("hud 0.5 1", "minimize", "quit").
  void send(const std::string& command);
  // Sends a command and waits for its "drawn" answer.
  bool command(const std::string& command);

  // What the game copies of the item under the cursor: the file's text on
  // Ctrl+Alt+C (`item`), on Ctrl+C only (`plain_item`), or nothing
  // (`no_item`). Each waits for the stand-in's answer; false when it could
  // not read the file.
  bool item(const std::string& path) { return item_command("item " + path); }
  bool plain_item(const std::string& path) { return item_command("item plain " + path); }
  bool no_item() { return item_command("item none"); }

  // Every line reported so far.
  std::vector<std::string> lines() const;
  // Waits until a line starting with `prefix` has come after the first
  // `from` lines; answers it.
  std::optional<std::string> wait_for(const std::string& prefix, std::size_t from = 0,
                                      std::chrono::milliseconds timeout = std::chrono::milliseconds(kLongWait));
  std::size_t line_count() const;
  // The stash search box's text from the first "stash TEXT" line after the
  // first `from` lines: what the box held when Enter left it. The lines
  // "stash focus" and "stash refused" are not texts, so a box holding
  // exactly "focus" or "refused" cannot be read this way.
  std::optional<std::string> wait_for_stash_text(
      std::size_t from = 0, std::chrono::milliseconds timeout = std::chrono::milliseconds(kLongWait));

  // Ends the process (SIGTERM, then SIGKILL) and waits for it.
  void stop();

 private:
  void read_output(int fd);
  std::optional<std::string> wait_for_line(const std::function<bool(const std::string&)>& wanted, std::size_t from,
                                           std::chrono::milliseconds timeout);
  bool item_command(const std::string& command);

  pid_t pid_ = -1;
  int input_ = -1;
  std::uint64_t window_ = 0;
  mutable std::mutex lock_;
  std::condition_variable changed_;
  std::vector<std::string> lines_;
  bool ended_ = false;
  std::thread reader_;
};

}  // namespace brindlet::testing
