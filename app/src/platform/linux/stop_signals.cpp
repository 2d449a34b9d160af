#include "platform/linux/stop_signals.h"

#include <poll.h>
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cerrno>

namespace brindlet {

void wait_for_stop_signal(int fd, const std::function<void()>& on_readable) {
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  const int signals = signalfd(-1, &stop, SFD_CLOEXEC);
  if (signals < 0) {
    // Without a descriptor for the signals, quitting still works; only the
    // descriptor goes unserved.
    int signal = 0;
    sigwait(&stop, &signal);
    return;
  }
  pollfd watched[2] = {{signals, POLLIN, 0}, {fd, POLLIN, 0}};
  for (;;) {
    const nfds_t count = watched[1].fd >= 0 ? 2 : 1;
    if (poll(watched, count, -1) < 0) {
      if (errno == EINTR) continue;
      int signal = 0;
      sigwait(&stop, &signal);
      break;
    }
    if (watched[0].revents & POLLIN) {
      signalfd_siginfo taken{};
      ssize_t ignored = read(signals, &taken, sizeof taken);
      (void)ignored;
      break;
    }
    if (count == 2 && watched[1].revents & (POLLERR | POLLHUP | POLLNVAL)) {
      watched[1].fd = -1;
    } else if (count == 2 && watched[1].revents & POLLIN) {
      on_readable();
    }
  }
  close(signals);
}

}  // namespace brindlet
