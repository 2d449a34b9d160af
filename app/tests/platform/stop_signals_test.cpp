// The window-less start's wait for a stop request: SIGTERM or SIGINT ends it
// with the process still alive to quit in order, also when the signal lands
// in a thread that was running before the signals were held, as the web
// engine's library starts one as it loads, before main. There the signal's
// default action would end the whole process at once.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/stop_signals.h"

namespace brindlet {
namespace {

// Runs the wait in a child process of its own (signal dispositions are the
// process's), with a thread started before the signals are held when
// `earlier_thread` and the signal ignored from the start when
// `started_ignored` (as a shell's background job starts with SIGINT), sends
// it `signal` once it is waiting, and answers how the child ended: its exit
// code, or 128 plus the signal that ended it.
int stop_child(bool earlier_thread, int signal, bool started_ignored, bool busy_thread = false) {
  int ready[2];
  if (pipe(ready) != 0) return -1;
  const pid_t child = fork();
  if (child == 0) {
    close(ready[0]);
    ::signal(signal, started_ignored ? SIG_IGN : SIG_DFL);
    if (busy_thread) {
      // Runs on a core of its own, so that it takes a signal the moment
      // it is sent, racing the wait's own look at it.
      std::thread([] {
        std::atomic<unsigned> spin{0};
        for (;;) spin.fetch_add(1, std::memory_order_relaxed);
      }).detach();
    } else if (earlier_thread) {
      std::thread([] {
        std::mutex lock;
        std::condition_variable never;
        std::unique_lock<std::mutex> held(lock);
        never.wait(held, [] { return false; });
      }).detach();
    }
    hold_stop_signals();
    const char byte = 1;
    if (write(ready[1], &byte, 1) != 1) _exit(2);
    wait_for_stop_signal(-1, [] {});
    _exit(0);
  }
  close(ready[1]);
  char byte = 0;
  const bool waiting = read(ready[0], &byte, 1) == 1;
  close(ready[0]);
  if (waiting) kill(child, signal);
  // A wait that missed the stop never ends: give it ten seconds.
  int status = 0;
  pid_t ended = 0;
  for (int tries = 0; tries < 1000 && (ended = waitpid(child, &status, WNOHANG)) == 0; ++tries) usleep(10000);
  if (ended == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
    return -2;
  }
  if (ended != child) return -1;
  if (!waiting) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(StopSignals, EitherStopRequestEndsTheWaitWhicheverThreadItLandsIn) {
  struct Case {
    bool earlier_thread;
    int signal;
    bool started_ignored;
  };
  for (const Case& c : {Case{false, SIGTERM, false}, Case{false, SIGINT, false}, Case{true, SIGTERM, false},
                        Case{true, SIGINT, false}, Case{true, SIGINT, true}}) {
    SCOPED_TRACE(std::string(c.earlier_thread ? "a thread from before, " : "no thread from before, ") +
                 strsignal(c.signal) + (c.started_ignored ? ", ignored from the start" : ""));
    EXPECT_EQ(stop_child(c.earlier_thread, c.signal, c.started_ignored), 0);
  }
}

// The signal seen pending by the wait may be taken by the other thread
// before the wait reads it; the wait must then learn of it from that
// thread and not wait on for another. A race: tried many times.
TEST(StopSignals, AStopTakenByAnotherThreadWhileTheWaitLooksStillEndsIt) {
  int hung = 0;
  for (int run = 0; run < 200 && hung == 0; ++run) {
    if (stop_child(true, SIGTERM, false, true) != 0) ++hung;
  }
  EXPECT_EQ(hung, 0);
}

}  // namespace
}  // namespace brindlet
