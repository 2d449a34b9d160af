// The kill test of a store writer: a child process writes the store over and
// over, and is killed with SIGKILL at a random moment; after each kill the
// store on disk is checked. A store that is ever torn fails the test.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <random>
#include <string>
#include <thread>

namespace brindlet::testing {

struct KillRounds {
  int rounds = 150;
  int max_pause_us = 5000;  // how long the writer runs before it is killed, at most
};

// `write(k)` writes version k of the store and answers false on failure;
// the child of round r writes versions r * 1000000, r * 1000000 + 1, ...
// `check(round, first)` runs after each kill, `first` being the round's
// first version; it uses gtest assertions. The random seed is traced.
inline void kill_writer_repeatedly(const KillRounds& rounds, const std::function<bool(unsigned long)>& write,
                                   const std::function<void(int round, unsigned long first)>& check) {
  const unsigned seed = std::random_device{}();
  SCOPED_TRACE("seed " + std::to_string(seed));
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> pause_us(0, rounds.max_pause_us);
  for (int round = 0; round < rounds.rounds; ++round) {
    const unsigned long first = static_cast<unsigned long>(round) * 1000000;
    pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      for (unsigned long k = first;; ++k) {
        if (!write(k)) ::_exit(3);
      }
    }
    std::this_thread::sleep_for(std::chrono::microseconds(pause_us(random)));
    ::kill(child, SIGKILL);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself, status " << status;
    check(round, first);
    if (::testing::Test::HasFatalFailure()) return;
  }
}

}  // namespace brindlet::testing
