// A private X session for tests: Xvfb, a D-Bus session bus and the openbox
// window manager, started for the test program and stopped at its end.
//
// Use `XSession::start()` once (e.g. from a test environment or SetUpTestSuite);
// it sets DISPLAY and DBUS_SESSION_BUS_ADDRESS for the test process and for
// everything it starts.
#pragma once

#include <sys/types.h>

#include <string>

namespace brindlet::testing {

class XSession {
 public:
  struct Options {
    int width = 1920;
    int height = 1080;
    bool window_manager = true;
  };

  // Starts the session once per process; later calls return the same one.
  // Fails the process (abort with a message) when Xvfb cannot start.
  static XSession& start(const Options& options);
  static XSession& start() { return start(Options{}); }

  const std::string& display() const { return display_; }
  ~XSession();

 private:
  XSession() = default;
  void launch(const Options& options);

  std::string display_;
  pid_t xvfb_ = -1;
  pid_t dbus_ = -1;
  pid_t window_manager_ = -1;
};

}  // namespace brindlet::testing
