// The lock that keeps one start-with-game waiter per identifier and user.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "platform/paths.h"

namespace brindlet {

// An exclusive lock on "<identifier>-waiting" in the lock folder, held by
// one process at a time. Released when the object goes away or the process
// ends, however it ends. Taken with attempt_waiter_lock.
class WaiterLock {
 public:
  WaiterLock(WaiterLock&& other) noexcept;
  WaiterLock& operator=(WaiterLock&& other) noexcept;
  WaiterLock(const WaiterLock&) = delete;
  WaiterLock& operator=(const WaiterLock&) = delete;
  ~WaiterLock();

 private:
  friend struct WaiterLockAttempt attempt_waiter_lock(std::string_view identifier, const std::filesystem::path& folder);
  explicit WaiterLock(int handle) : handle_(handle) {}
  int handle_ = -1;
};

// What an attempt gives: the lock; or none and no problem, when another
// process (or another holder in this one) has it; or none and the sentence
// saying why the lock cannot be used at all (the identifier is no plain file
// name, the name is taken by a link, a pipe, a folder or another user's
// file, the folder cannot be written).
struct WaiterLockAttempt {
  std::optional<WaiterLock> lock;
  std::string problem;
};
WaiterLockAttempt attempt_waiter_lock(std::string_view identifier, const std::filesystem::path& folder);

// The user's runtime folder when the environment names an absolute one,
// else a private folder of this user in the temporary folder, made when
// missing (the temporary folder itself is shared by every user, so anyone
// could take the name there). None when neither can be had.
std::optional<std::filesystem::path> waiter_lock_folder(const Environment& env = Environment::process());

}  // namespace brindlet
