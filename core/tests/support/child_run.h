// Runs a piece of a test in a child process, for what could hang the test
// itself (an open that waits for ever) or needs a mount namespace of its own.
#pragma once

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

namespace brindlet::testing {

// What a child ended with: its exit code, or one of these.
inline constexpr int kChildHung = -1;      // still running at the deadline; killed
inline constexpr int kChildSignaled = -2;  // ended by a signal

// Runs `body` in a child process and waits up to `limit` for it. The child
// ends with body's answer as its exit code (0..255).
template <class Body>
int run_in_child(Body body, std::chrono::milliseconds limit = std::chrono::seconds(10)) {
  const pid_t child = ::fork();
  if (child == 0) ::_exit(body());
  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    int status = 0;
    if (::waitpid(child, &status, WNOHANG) == child) {
      return WIFEXITED(status) ? WEXITSTATUS(status) : kChildSignaled;
    }
    if (std::chrono::steady_clock::now() >= until) {
      ::kill(child, SIGKILL);
      ::waitpid(child, nullptr, 0);
      return kChildHung;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
}

// The exit code run_unprivileged answers when the child could not become
// "nobody".
inline constexpr int kNoUnprivilegedChild = 101;

// Runs `body` in a child process and waits for it; as root the child first
// becomes the user "nobody" (who is given `owned_folder`), so that folder
// permissions apply to it. The child's exit code.
template <class Body>
int run_unprivileged(const std::filesystem::path& owned_folder, Body body) {
  const uid_t nobody = 65534;
  const bool root = ::geteuid() == 0;
  if (root && ::chown(owned_folder.c_str(), nobody, nobody) != 0) return 100;
  const pid_t child = ::fork();
  if (child == 0) {
    if (root && (::setgid(nobody) != 0 || ::setuid(nobody) != 0)) ::_exit(kNoUnprivilegedChild);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 102;
}

}  // namespace brindlet::testing
