#include "platform/stop_signals.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <mutex>

namespace brindlet {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM};

sigset_t stop_set() {
  sigset_t stop;
  sigemptyset(&stop);
  for (int signal : kStopSignals) sigaddset(&stop, signal);
  return stop;
}

// The pipe that a stop signal caught in a thread without the block writes
// to; the wait reads its other end. -1 until hold_stop_signals made it.
std::atomic<int> caught_write{-1};
std::atomic<int> caught_read{-1};

void on_stop_signal(int) {
  const int saved = errno;
  const int fd = caught_write.load();
  if (fd >= 0) {
    const char byte = 1;
    ssize_t ignored = write(fd, &byte, 1);  // a full pipe already holds a stop
    (void)ignored;
  }
  errno = saved;
}

}  // namespace

void hold_stop_signals() {
  const sigset_t stop = stop_set();
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  static std::once_flag caught;
  std::call_once(caught, [] {
    int ends[2];
    if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return;
    caught_read.store(ends[0]);
    caught_write.store(ends[1]);
    // Also for a signal the process was started with ignored (SIGINT in a
    // shell's background job): blocked, it reaches the wait all the same.
    for (int signal : kStopSignals) {
      struct sigaction handler {};
      handler.sa_handler = on_stop_signal;
      sigemptyset(&handler.sa_mask);
      handler.sa_flags = SA_RESTART;
      sigaction(signal, &handler, nullptr);
    }
  });
}

void wait_for_stop_signal(std::intptr_t handle, const std::function<void()>& on_readable) {
  const int fd = static_cast<int>(handle);
  const sigset_t stop = stop_set();
  // Not blocking: a signal the poll saw pending may be taken by a thread
  // that has it unblocked (one started before the block) before the read
  // here; that thread's handler then writes to the pipe, and a blocking
  // read would wait for a second signal.
  const int signals = signalfd(-1, &stop, SFD_CLOEXEC | SFD_NONBLOCK);
  if (signals < 0) {
    // Without a descriptor for the signals, quitting still works; only the
    // descriptor goes unserved.
    int signal = 0;
    sigwait(&stop, &signal);
    return;
  }
  pollfd watched[3] = {{signals, POLLIN, 0}, {caught_read.load(), POLLIN, 0}, {fd, POLLIN, 0}};
  for (;;) {
    const nfds_t count = watched[2].fd >= 0 ? 3 : 2;
    if (poll(watched, count, -1) < 0) {
      if (errno == EINTR) continue;
      int signal = 0;
      sigwait(&stop, &signal);
      break;
    }
    if (watched[0].revents & POLLIN) {
      signalfd_siginfo taken{};
      if (read(signals, &taken, sizeof taken) == static_cast<ssize_t>(sizeof taken)) break;
      // Taken elsewhere meanwhile: the pipe says so at the next poll.
      continue;
    }
    if (watched[1].revents & POLLIN) {
      char taken = 0;
      ssize_t ignored = read(watched[1].fd, &taken, 1);
      (void)ignored;
      break;
    }
    if (count == 3 && watched[2].revents & (POLLERR | POLLHUP | POLLNVAL)) {
      watched[2].fd = -1;
    } else if (count == 3 && watched[2].revents & POLLIN) {
      on_readable();
    }
  }
  close(signals);
}

}  // namespace brindlet
