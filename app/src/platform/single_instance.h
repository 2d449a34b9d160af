// One running instance per user and identifier: a Unix socket in a private
// folder of the user's runtime folder. A later start connects, hands over its
// working folder and arguments, and ends.
#pragma once

#include <filesystem>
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

// "$XDG_RUNTIME_DIR/brindlet/<identifier>.sock", else
// "<tmp>/brindlet-<uid>/<identifier>.sock"; the folder is made private
// (0700, ours). Nothing when no private folder can be had.
std::optional<std::filesystem::path> instance_socket_path(std::string_view identifier,
                                                          const Environment& env = Environment::process());

class SingleInstance {
 public:
  enum class Role {
    first,        // this process runs; listen_fd() takes later starts
    handed_over,  // another instance runs and has the arguments
    unguarded,    // no guard could be set up; this process runs alone
  };

  // Connects to a running instance and hands over, or becomes the one that
  // listens. A socket file owned by another user is never used or removed.
  static SingleInstance acquire(const std::filesystem::path& socket, const HandOver& mine);

  SingleInstance(SingleInstance&& other) noexcept;
  SingleInstance& operator=(SingleInstance&&) = delete;
  ~SingleInstance();

  Role role() const { return role_; }
  int listen_fd() const { return fd_; }

  // Accepts one waiting start and reads what it hands over (a connection
  // that sends nothing within a second gives nothing).
  std::optional<HandOver> accept_one();

 private:
  SingleInstance(Role role, int fd, std::filesystem::path path) : role_(role), fd_(fd), path_(std::move(path)) {}
  Role role_;
  int fd_ = -1;
  std::filesystem::path path_;
};

}  // namespace brindlet
