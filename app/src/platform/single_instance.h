// One running instance per user and identifier. The first start holds the
// guard, a name in a private folder of the user's that only one process can
// hold; a later start reaches the holder through it, hands over its working
// folder and arguments, and ends.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/paths.h"

namespace brindlet {

struct HandOver {
  std::string cwd;
  std::vector<std::string> args;  // program path first
};

// This process's working folder, handed over by a later start; empty when it
// cannot be read.
std::string current_folder();

// Where the guard of the identifier lives, in a folder of the user's that is
// made private when needed. Nothing when no private folder can be had.
std::optional<std::filesystem::path> instance_socket_path(std::string_view identifier,
                                                          const Environment& env = Environment::process());

// The bounds of a hand-over, on both sides.
struct HandOverLimits {
  // The longest hand-over (working folder and arguments, each with its end
  // mark); a later start refuses a longer one rather than send it.
  std::size_t max_bytes = 1 << 20;
  // How long the running instance waits for one later start to send all of
  // its hand-over; past it the start is dropped unanswered.
  std::chrono::milliseconds read_deadline{2000};
  // How long a later start waits, in all, to send its hand-over and have it
  // taken.
  std::chrono::milliseconds answer_wait{5000};
};

class SingleInstance {
 public:
  enum class Role {
    first,        // this process runs; ready_handle() and serve() take later starts
    handed_over,  // another instance runs and has the arguments
    refused,      // another instance runs and did not take them; problem() says why
    unguarded,    // no guard could be set up; this process runs alone
  };

  // Connects to a running instance and hands over, or becomes the one that
  // listens. A guard left by another user is never used or removed.
  static SingleInstance acquire(const std::filesystem::path& socket, const HandOver& mine,
                                const HandOverLimits& limits = {});

  SingleInstance(SingleInstance&& other) noexcept;
  SingleInstance& operator=(SingleInstance&&) = delete;
  ~SingleInstance();

  Role role() const { return role_; }
  // For a refused start, the sentence saying why.
  const std::string& problem() const { return problem_; }

  // For the first instance, the system's handle that the shell's event loop
  // waits on: ready whenever serve() has work (a later start waits, one sent
  // more, or one ran out of time). -1 otherwise.
  std::intptr_t ready_handle() const;

  // Does that work without ever waiting: accepts waiting starts, reads what
  // they have sent so far, answers the complete ones, and drops those past
  // the read deadline or the size bound. Answers the hand-overs completed.
  std::vector<HandOver> serve();

  // For the first instance, while it hands its place to a new program:
  // stops listening and frees the name, so that the new program's start
  // becomes the first instead of handing over to this one. ready_handle()
  // stays the same. Callable from any thread, as are serve and take_back.
  void release();
  // Listens on the name again after release(), when the new program did
  // not start; false when another start holds the name by now or it cannot
  // be bound. True at once when it was never released.
  bool take_back();

 private:
  struct Listener;  // the system's side of a first instance
  SingleInstance(Role role, std::string problem = {}, std::unique_ptr<Listener> listener = nullptr);
  Role role_;
  std::string problem_;
  std::unique_ptr<Listener> listener_;
};

}  // namespace brindlet
