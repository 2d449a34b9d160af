// The built program as the running instance and as a later start, with and
// without windows: a start that sends its hand-over slowly freezes neither
// the program's loop nor its end, and a later start never runs beside the
// one that holds the guard: it hands over, or says why not and ends.
#include <gtest/gtest.h>

#include "support/desktop_program.h"
#include "support/x_session.h"

#include <X11/Xlib.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "shell/version.h"
#include "support/long_wait.h"
#include "support/socket_peer.h"

namespace brindlet {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::find_window;
using testing::Home;
using testing::kLongWait;
using testing::Program;
using testing::read_text;
using testing::viewable;
using testing::wait_for;

struct Shell {
  const char* name;
  bool windowed;
};
constexpr Shell kShells[] = {{"without windows", false}, {"with windows", true}};

fs::path socket_in(const Home& home) { return home.runtime() / "brindlet" / (std::string(kAppIdentifier) + ".sock"); }

// Arguments that add up to `bytes`, in pieces the system lets one argument be.
std::vector<std::string> long_arguments(std::size_t bytes) {
  std::vector<std::string> args{"brindlet"};
  for (std::size_t left = bytes; left > 0;) {
    std::size_t piece = std::min<std::size_t>(left, 100'000);
    args.push_back(std::string(piece, 'a'));
    left -= piece;
  }
  return args;
}

// A start that sends one byte every 0.2 s and never finishes; dropped, it
// connects again, so that one is always being read. Stops after a minute.
class SlowStart {
 public:
  explicit SlowStart(fs::path socket) : socket_(std::move(socket)) {
    thread_ = std::thread([this] {
      const auto until = std::chrono::steady_clock::now() + 60s;
      int fd = -1;
      while (!done_ && std::chrono::steady_clock::now() < until) {
        if (fd < 0) fd = testing::connect_to(socket_);
        if (fd >= 0 && send(fd, "/", 1, MSG_NOSIGNAL) != 1) {
          close(fd);
          fd = -1;
          continue;
        }
        if (fd >= 0) sent_ = true;
        std::this_thread::sleep_for(200ms);
      }
      if (fd >= 0) close(fd);
    });
  }
  ~SlowStart() {
    done_ = true;
    thread_.join();
  }
  bool sending() const { return sent_; }

 private:
  fs::path socket_;
  std::atomic<bool> done_{false};
  std::atomic<bool> sent_{false};
  std::thread thread_;
};

// A listener planted on the socket: it takes every connection and never
// reads from it nor answers.
class DeafListener {
 public:
  explicit DeafListener(const fs::path& socket) {
    fs::create_directories(socket.parent_path());
    chmod(socket.parent_path().c_str(), 0700);
    fd_ = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address = testing::socket_address(socket);
    bound_ = bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && listen(fd_, 8) == 0;
    thread_ = std::thread([this] {
      while (!done_) {
        pollfd watched{fd_, POLLIN, 0};
        if (poll(&watched, 1, 100) == 1) {
          int client = accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
          if (client >= 0) held_.push_back(client);
        }
      }
    });
  }
  ~DeafListener() {
    done_ = true;
    thread_.join();
    for (int fd : held_) close(fd);
    close(fd_);
  }
  bool bound() const { return bound_; }

 private:
  int fd_ = -1;
  bool bound_ = false;
  std::atomic<bool> done_{false};
  std::vector<int> held_;
  std::thread thread_;
};

class SecondStart : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    testing::XSession::start();
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  }

  // The program's environment for one shell: the private X session's display
  // with windows, none without; its bus either way.
  static std::vector<std::string> environment(const Home& home, const Shell& shell) {
    std::vector<std::string> desktop;
    if (const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS")) {
      desktop.push_back(std::string("DBUS_SESSION_BUS_ADDRESS=") + bus);
    }
    if (shell.windowed) desktop.push_back(std::string("DISPLAY=") + std::getenv("DISPLAY"));
    return home.environment(desktop);
  }

  // Whether the program's loop runs: its main window is shown, or it says it
  // runs without windows.
  static bool running_loop(Program& program, const Shell& shell, const fs::path& output) {
    if (!shell.windowed) {
      return wait_for([&] { return read_text(output).find("running without windows") != std::string::npos; },
                      kLongWait);
    }
    Display* x = XOpenDisplay(nullptr);
    if (!x) return false;
    bool shown = wait_for(
        [&] {
          Window main = find_window(x, DefaultRootWindow(x), program.pid(), "Brindlet");
          return main && viewable(x, main);
        },
        kLongWait);
    XCloseDisplay(x);
    return shown;
  }
};

TEST_F(SecondStart, ASlowStartNeitherHoldsUpTheNextNorTheEnd) {
  for (const Shell& shell : kShells) {
    SCOPED_TRACE(shell.name);
    Home home("slow-start");
    const fs::path output = home.path("first.log");
    Program first({"brindlet"}, {environment(home, shell), output});
    ASSERT_TRUE(running_loop(first, shell, output)) << read_text(output);

    SlowStart slow(socket_in(home));
    ASSERT_TRUE(wait_for([&] { return slow.sending(); }, kLongWait));
    std::this_thread::sleep_for(500ms);
    const fs::path later_output = home.path("later.log");
    Program later({"brindlet", "brindlet://account"}, {environment(home, shell), later_output});
    EXPECT_EQ(later.wait(kLongWait), 0) << read_text(later_output);

    EXPECT_TRUE(first.running());
    EXPECT_EQ(first.stop(), 0) << read_text(output);
  }
}

TEST_F(SecondStart, AStartTooLongToHandOverSaysSoAndEnds) {
  const Shell shell = kShells[0];
  Home home("long-start");
  const fs::path output = home.path("first.log");
  Program first({"brindlet"}, {environment(home, shell), output});
  ASSERT_TRUE(running_loop(first, shell, output)) << read_text(output);

  const fs::path later_output = home.path("later.log");
  Program later(long_arguments(1'200'000), {environment(home, shell), later_output});
  EXPECT_EQ(later.wait(kLongWait), 101) << read_text(later_output);
  const std::string said = read_text(later_output);
  EXPECT_NE(said.find("error while running Brindlet: another instance is running, and this start's arguments ("),
            std::string::npos)
      << said;
  EXPECT_NE(said.find(") are longer than it takes (1048576 bytes)\n"), std::string::npos) << said;

  EXPECT_TRUE(first.running());
  EXPECT_EQ(first.stop(), 0) << read_text(output);
}

// However long its arguments: a small start would otherwise run unguarded,
// and a long one would wait in its send for good.
TEST_F(SecondStart, AListenerThatNeverReadsMakesAStartSaySoAndEnd) {
  struct Case {
    Shell shell;
    std::size_t bytes;
  };
  const Case cases[] = {{kShells[0], 0}, {kShells[1], 0}, {kShells[0], 700'000}, {kShells[1], 700'000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.shell.name) + ", " + std::to_string(c.bytes) + " bytes");
    Home home("deaf-listener");
    DeafListener listener(socket_in(home));
    ASSERT_TRUE(listener.bound());
    const fs::path output = home.path("start.log");
    Program start(long_arguments(c.bytes), {environment(home, c.shell), output});
    EXPECT_EQ(start.wait(kLongWait), 101) << read_text(output);
    EXPECT_NE(read_text(output).find("error while running Brindlet: another instance is running and didn't take "
                                     "this start's arguments within 5 s\n"),
              std::string::npos)
        << read_text(output);
  }
}

}  // namespace
}  // namespace brindlet
