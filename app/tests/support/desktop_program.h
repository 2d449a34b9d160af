// The built program as a player starts it, for desktop tests: a child
// process with the test's environment (or one of its own), and what its
// windows look like to another X client.
#pragma once

#include <X11/Xlib.h>
#include <sys/types.h>

#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "support/long_wait.h"

namespace brindlet::testing {

// Polls `done` every 20 ms for up to `ms` milliseconds.
bool wait_for(const std::function<bool()>& done, int ms);

// A file's whole text; empty when it cannot be read.
std::string read_text(const std::filesystem::path& path);

// A private folder for the program's data and runtime files, with the
// welcome already seen.
class Home {
 public:
  explicit Home(const std::string& name);
  ~Home();
  Home(const Home&) = delete;
  Home& operator=(const Home&) = delete;
  std::filesystem::path runtime() const { return root_ / "run"; }
  std::filesystem::path path(const std::string& name) const { return root_ / name; }
  // The program's environment on this desktop: nothing of the test's own
  // display, bus or folders.
  std::vector<std::string> environment(std::vector<std::string> desktop) const;

 private:
  std::filesystem::path root_;
};

class Program {
 public:
  struct Options {
    // The child's whole environment, "NAME=value" each; empty: the test's own.
    std::vector<std::string> environment;
    // Where its standard output and error go; empty: the test's own.
    std::filesystem::path output;
  };
  explicit Program(std::vector<std::string> args) : Program(std::move(args), Options{}) {}
  Program(std::vector<std::string> args, const Options& options);
  ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  pid_t pid() const { return pid_; }
  // Whether it is still running.
  bool running();
  // Asks the program to stop; answers its exit code (-1: did not end in time).
  int stop();
  // Waits up to `ms` for the program to end by itself; answers its exit
  // code (-1: still running).
  int wait(int ms);

 private:
  pid_t pid_ = -1;
};

// The program's top-level window with the given title, searched below `under`.
Window find_window(Display* d, Window under, pid_t pid, const std::string& title);
// Every such window, in the order find_window meets them: besides its own
// windows the program has the tray's stand-in icon, titled like the main
// window while no tray host answers.
std::vector<Window> find_windows(Display* d, Window under, pid_t pid, const std::string& title);
bool viewable(Display* d, Window w);
std::pair<int, int> root_origin(Display* d, Window w);

}  // namespace brindlet::testing
