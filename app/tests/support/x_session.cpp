#include "x_session.h"

#include "platform/linux/leak_suppressions.h"
#include "support/long_wait.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace brindlet::testing {

namespace {

[[noreturn]] void die(const std::string& what) {
  std::fprintf(stderr, "X session: %s\n", what.c_str());
  std::abort();
}

// Starts a program with its output descriptor `report` kept open, others closed.
pid_t spawn(std::vector<std::string> args, int keep_fd = -1) {
  // Made before the fork: the copy of a process with other threads must not
  // allocate before it runs the program (one of them may have held the
  // allocator's lock at the fork).
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const bool quiet = std::getenv("BRINDLET_X_VERBOSE") == nullptr;
  pid_t pid = fork();
  if (pid < 0) die("fork failed");
  if (pid == 0) {
    setpgid(0, 0);
    int null = open("/dev/null", O_RDWR);
    dup2(null, 0);
    if (quiet) {
      dup2(null, 1);
      dup2(null, 2);
    }
    for (int fd = 3; fd < 1024; ++fd) {
      if (fd != keep_fd) close(fd);
    }
    execvp(argv[0], argv.data());
    _exit(127);
  }
  return pid;
}

// Reads one line from `fd`, waiting at most `seconds`.
std::string read_line(int fd, int seconds) {
  std::string line;
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (std::chrono::steady_clock::now() < until) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 100) <= 0) continue;
    char c;
    ssize_t n = read(fd, &c, 1);
    if (n <= 0) break;
    if (c == '\n') return line;
    line += c;
  }
  return line;
}

void stop(pid_t& pid) {
  if (pid <= 0) return;
  kill(-pid, SIGTERM);
  for (int i = 0; i < 100; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) {
      pid = -1;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  kill(-pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  pid = -1;
}

// Whether the root window has the property, of the type.
bool root_has(Display* d, const char* name, Atom wanted) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const bool ok = XGetWindowProperty(d, DefaultRootWindow(d), XInternAtom(d, name, False), 0, 1, False, wanted, &type,
                                     &format, &count, &after, &data) == Success &&
                  type == wanted;
  if (data) XFree(data);
  return ok;
}

// The window manager names itself first as it starts and lists the windows
// it manages once it has taken them all (an empty list on a new session):
// only then is it done with the root window, whose later changes a test
// may be waiting for.
bool window_manager_running(Display* d) {
  return root_has(d, "_NET_SUPPORTING_WM_CHECK", XA_WINDOW) && root_has(d, "_NET_CLIENT_LIST", XA_WINDOW);
}

std::unique_ptr<XSession> instance;

}  // namespace

XSession& XSession::start(const Options& options) {
  if (!instance) {
    instance.reset(new XSession());
    instance->launch(options);
    std::atexit([] { instance.reset(); });
  }
  return *instance;
}

void XSession::launch(const Options& options) {
  int pipe_fds[2];
  if (pipe(pipe_fds) != 0) die("pipe failed");
  std::string screen = std::to_string(options.width) + "x" + std::to_string(options.height) + "x24";
  xvfb_ = spawn({"Xvfb", "-displayfd", std::to_string(pipe_fds[1]), "-screen", "0", screen, "-nolisten", "tcp",
                 "-noreset", "+extension", "Composite", "+extension", "XTEST"},
                pipe_fds[1]);
  close(pipe_fds[1]);
  std::string number = read_line(pipe_fds[0], kLongWait / 1000);
  close(pipe_fds[0]);
  if (number.empty()) die("Xvfb did not start (is the xvfb package installed?)");
  display_ = ":" + number;
  setenv("DISPLAY", display_.c_str(), 1);
  unsetenv("WAYLAND_DISPLAY");

  if (pipe(pipe_fds) != 0) die("pipe failed");
  dbus_ =
      spawn({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=" + std::to_string(pipe_fds[1])},
            pipe_fds[1]);
  close(pipe_fds[1]);
  std::string bus = read_line(pipe_fds[0], kLongWait / 1000);
  close(pipe_fds[0]);
  if (bus.empty()) die("dbus-daemon did not start");
  setenv("DBUS_SESSION_BUS_ADDRESS", bus.c_str(), 1);

  if (options.window_manager) {
    window_manager_ = spawn({"openbox", "--sm-disable"});
    Display* d = XOpenDisplay(display_.c_str());
    if (!d) die("cannot open " + display_);
    const bool up = eventually([&] { return window_manager_running(d); });
    XCloseDisplay(d);
    if (!up) die("openbox did not start");
  }
}

XSession::~XSession() {
  stop(window_manager_);
  stop(dbus_);
  stop(xvfb_);
}

}  // namespace brindlet::testing
