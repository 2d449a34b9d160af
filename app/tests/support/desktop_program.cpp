/*
 * Starts the built program as a child process in a folder tree of its own and looks at its windows
 * through Xlib. Home makes the folders and turns them into an environment list, which a test
 * passes to Program through its options. Program keeps the child's pid until stop() or wait() has
 * collected its exit status, and the destructor kills a child still held. The window searches then
 * match that pid and a title against the properties that windows carry.
 */
#include "support/desktop_program.h"

#include "support/long_wait.h"

#include <X11/Xatom.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

extern char** environ;

namespace brindlet::testing {

// The condition is tested before the clock, so it runs at least once even with `ms` at 0. The
// deadline is looked at only between calls, so a slow `done` can overrun it.
bool wait_for(const std::function<bool()>& done, int ms) {
  auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  while (!done()) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

std::string read_text(const std::filesystem::path& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The pid in the folder name keeps test processes running side by side apart; the removal clears
// what an earlier process with the same pid left.
Home::Home(const std::string& name)
    : root_(std::filesystem::temp_directory_path() / ("brindlet-" + name + "-" + std::to_string(getpid()))) {
  std::filesystem::remove_all(root_);
  std::filesystem::create_directories(runtime());
  // The XDG rules want the runtime folder open to its owner alone, whatever the umask gave it.
  chmod(runtime().c_str(), 0700);
  std::filesystem::create_directories(root_ / "data" / "app.brindlet");
  std::ofstream(root_ / "data" / "app.brindlet" / "config.json") << R"({"welcomed": true})";
}

Home::~Home() {
  // A program the tested one opened (the browser of a sign-in link) may
  // still write here for a moment after the program ended: removed again
  // until it is gone, and never thrown out of a destructor.
  eventually([&] {
    std::error_code error;
    std::filesystem::remove_all(root_, error);
    return !std::filesystem::exists(root_, error) && !error;
  });
}

// Variables in the kept list are passed on only when set here, so an unset one stays unset for the
// child instead of becoming empty.
std::vector<std::string> Home::environment(std::vector<std::string> desktop) const {
  desktop.push_back("HOME=" + root_.string());
  desktop.push_back("XDG_DATA_HOME=" + (root_ / "data").string());
  desktop.push_back("XDG_CONFIG_HOME=" + (root_ / "config").string());
  desktop.push_back("XDG_CACHE_HOME=" + (root_ / "cache").string());
  desktop.push_back("XDG_RUNTIME_DIR=" + runtime().string());
  for (const char* keep :
       {"PATH", "ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS", "BRINDLET_TRADE_SITE", "BRINDLET_MOD_EXPORT",
        "BRINDLET_NAMES_DATA", "BRINDLET_ACCOUNT_SIGN_IN", "BRINDLET_ACCOUNT_SERVICE"}) {
    if (const char* value = std::getenv(keep)) desktop.push_back(std::string(keep) + "=" + value);
  }
  // The names repository is asked by default: a run outside the test
  // runner still sends it to a closed port instead.
  if (!std::getenv("BRINDLET_NAMES_DATA")) desktop.push_back("BRINDLET_NAMES_DATA=http://127.0.0.1:9");
  return desktop;
}

// `argv` and `envp` hold bare pointers into `args` and the local copy of the environment, so both
// must stay unchanged until posix_spawn returns.
Program::Program(std::vector<std::string> args, const Options& options) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> environment = options.environment;
  std::vector<char*> envp;
  for (auto& e : environment) envp.push_back(e.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!options.output.empty()) {
    posix_spawn_file_actions_addopen(&actions, 1, options.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    // Standard error duplicates the descriptor just opened, so the two streams share one file
    // offset and don't overwrite each other.
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
  }
  if (posix_spawn(&pid_, BRINDLET_EXE, &actions, nullptr, argv.data(), environment.empty() ? environ : envp.data()) !=
      0) {
    pid_ = -1;
  }
  posix_spawn_file_actions_destroy(&actions);
}

Program::~Program() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
}

bool Program::running() { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }

int Program::stop() {
  if (pid_ <= 0) return -1;
  kill(pid_, SIGTERM);
  int status = 0;
  // On a timeout `pid_` is kept, so the destructor can still kill and collect the child.
  if (!wait_for([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, kLongWait)) return -1;
  pid_ = -1;
  // An exit with code 3 answers 3; a child ended by a signal, SIGTERM included, answers -2.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

int Program::wait(int ms) {
  if (pid_ <= 0) return -1;
  int status = 0;
  if (!wait_for([&] { return waitpid(pid_, &status, WNOHANG) == pid_; }, ms)) return -1;
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
}

namespace {

// Walks the tree depth first, a window before its children, and stops at `enough` matches. Unnamed
// or foreign windows are still descended into, since a window manager may have put the program's
// window inside its own frame.
void collect_windows(Display* d, Window under, pid_t pid, const std::string& title, std::size_t enough,
                     std::vector<Window>& found) {
  Window root_return, parent;
  Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(d, under, &root_return, &parent, &children, &count)) return;
  for (unsigned i = 0; i < count && found.size() < enough; ++i) {
    char* name = nullptr;
    if (XFetchName(d, children[i], &name) && name) {
      Atom type;
      int format;
      unsigned long n, after;
      unsigned char* data = nullptr;
      // Xlib hands out 32-bit property items as longs, hence the read through `unsigned long`.
      bool ours = XGetWindowProperty(d, children[i], XInternAtom(d, "_NET_WM_PID", False), 0, 1, False, XA_CARDINAL,
                                     &type, &format, &n, &after, &data) == Success &&
                  data && n == 1 && static_cast<pid_t>(*reinterpret_cast<unsigned long*>(data)) == pid;
      if (data) XFree(data);
      if (ours && title == name) found.push_back(children[i]);
      XFree(name);
    }
    if (found.size() < enough) collect_windows(d, children[i], pid, title, enough, found);
  }
  if (children) XFree(children);
}

}  // namespace

Window find_window(Display* d, Window under, pid_t pid, const std::string& title) {
  std::vector<Window> found;
  collect_windows(d, under, pid, title, 1, found);
  return found.empty() ? 0 : found.front();
}

std::vector<Window> find_windows(Display* d, Window under, pid_t pid, const std::string& title) {
  std::vector<Window> found;
  // The largest size_t, so the search never stops early.
  collect_windows(d, under, pid, title, static_cast<std::size_t>(-1), found);
  return found;
}

bool viewable(Display* d, Window w) {
  XWindowAttributes a;
  return XGetWindowAttributes(d, w, &a) && a.map_state == IsViewable;
}

// Translating the window's own corner gives root coordinates even when a frame is its parent.
std::pair<int, int> root_origin(Display* d, Window w) {
  int x = 0, y = 0;
  Window child;
  XTranslateCoordinates(d, w, DefaultRootWindow(d), 0, 0, &x, &y, &child);
  return {x, y};
}

}  // namespace brindlet::testing
