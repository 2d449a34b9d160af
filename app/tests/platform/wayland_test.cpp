// The built program on a Wayland desktop: weston's headless backend with
// XWayland, as on most GNOME and KDE desktops, where the game is an XWayland
// window; and on a desktop with no X server at all.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>

#include "support/desktop_program.h"

namespace brindlet {
namespace {

namespace fs = std::filesystem;
using testing::find_window;
using testing::Home;
using testing::Program;
using testing::read_text;
using testing::viewable;
using testing::wait_for;

// A D-Bus session bus of its own, as every desktop session has one.
class SessionBus {
 public:
  SessionBus() {
    FILE* started = popen("dbus-daemon --session --fork --print-address=1 --print-pid=1", "r");
    if (!started) return;
    char line[512];
    if (fgets(line, sizeof line, started)) address_ = std::string(line, strcspn(line, "\n"));
    if (fgets(line, sizeof line, started)) pid_ = static_cast<pid_t>(std::atol(line));
    pclose(started);
  }
  ~SessionBus() {
    if (pid_ > 0) kill(pid_, SIGTERM);
  }
  std::string variable() const { return "DBUS_SESSION_BUS_ADDRESS=" + address_; }
  bool running() const { return !address_.empty() && pid_ > 0; }

 private:
  std::string address_;
  pid_t pid_ = -1;
};

// weston with its headless backend and XWayland, on a socket of its own.
class Weston {
 public:
  explicit Weston(const Home& home) : socket_("brindlet-" + std::to_string(getpid())), log_(home.path("weston.log")) {
    std::vector<std::string> args{"weston",        "--backend=headless-backend.so", "--xwayland",
                                  "--idle-time=0", "--socket=" + socket_,           "--log=" + log_.string()};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = home.environment({});
    std::vector<char*> envp;
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    if (posix_spawnp(&pid_, "weston", nullptr, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
    // XWayland's display is named in weston's log once it listens.
    const std::regex listening(R"(xserver listening on display (:\d+))");
    wait_for(
        [&] {
          std::smatch m;
          std::string log = read_text(log_);
          if (std::regex_search(log, m, listening)) x_display_ = m[1].str();
          return !x_display_.empty();
        },
        15000);
  }
  ~Weston() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    if (!wait_for([&] { return waitpid(pid_, nullptr, WNOHANG) == pid_; }, 5000)) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  const std::string& socket() const { return socket_; }
  const std::string& x_display() const { return x_display_; }
  std::string log() const { return read_text(log_); }

 private:
  std::string socket_;
  fs::path log_;
  pid_t pid_ = -1;
  std::string x_display_;
};

TEST(Wayland, TheWindowsAreX11WindowsOnXWaylandBesideTheGame) {
  Home home("wayland");
  SessionBus bus;
  ASSERT_TRUE(bus.running());
  Weston weston(home);
  ASSERT_FALSE(weston.x_display().empty()) << "weston started no XWayland:\n" << weston.log();
  // XWayland starts with its first client: this connection.
  Display* x = nullptr;
  ASSERT_TRUE(wait_for([&] { return (x = XOpenDisplay(weston.x_display().c_str())) != nullptr; }, 15000));
  XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });

  const fs::path output = home.path("brindlet.log");
  Program program({"brindlet"},
                  {home.environment({"WAYLAND_DISPLAY=" + weston.socket(), "DISPLAY=" + weston.x_display(),
                                     "XDG_SESSION_TYPE=wayland", bus.variable()}),
                   output});
  // All three windows live on the X server, the main one shown.
  Window main = 0;
  EXPECT_TRUE(wait_for(
      [&] {
        main = find_window(x, DefaultRootWindow(x), program.pid(), "Brindlet");
        return main && viewable(x, main) &&
               find_window(x, DefaultRootWindow(x), program.pid(), "Brindlet price check") &&
               find_window(x, DefaultRootWindow(x), program.pid(), "Brindlet overlay");
      },
      30000))
      << read_text(output);
  EXPECT_TRUE(program.running());
  EXPECT_EQ(program.stop(), 0);
  const std::string said = read_text(output);
  EXPECT_EQ(said.find("Gdk-CRITICAL"), std::string::npos) << said;
  XCloseDisplay(x);
}

// A Wayland desktop without XWayland, or a display name no server answers:
// the program says why and runs without windows, until it is asked to stop.
TEST(Wayland, WithoutAnXServerItSaysSoAndRunsWithoutWindows) {
  struct Case {
    std::vector<std::string> desktop;
    std::string said;
  };
  const std::vector<Case> cases{
      {{"WAYLAND_DISPLAY=wayland-0", "XDG_SESSION_TYPE=wayland"},
       "Brindlet needs XWayland on a Wayland desktop, and none is running, so it runs without windows."},
      {{"WAYLAND_DISPLAY=wayland-0", "DISPLAY=:97"},
       "The X display :97 doesn't answer, so Brindlet runs without windows."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.said);
    Home home("no-x");
    SessionBus bus;
    std::vector<std::string> desktop = c.desktop;
    desktop.push_back(bus.variable());
    const fs::path output = home.path("brindlet.log");
    Program program({"brindlet"}, {home.environment(desktop), output});
    EXPECT_TRUE(wait_for([&] { return read_text(output).find("running without windows") != std::string::npos; }, 20000))
        << read_text(output);
    const std::string said = read_text(output);
    EXPECT_NE(said.find(c.said + "\n"), std::string::npos) << said;
    EXPECT_TRUE(program.running());
    EXPECT_EQ(program.stop(), 0);
  }
}

}  // namespace
}  // namespace brindlet
