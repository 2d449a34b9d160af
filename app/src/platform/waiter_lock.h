// The lock that keeps one start-with-game waiter per identifier and user.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "platform/environment.h"

namespace brindlet {

// An exclusive lock on "<identifier>-waiting" in the lock folder, held by
// one process at a time. Released when the object goes away or the process
// ends, however it ends.
class WaiterLock {
 public:
  // Nullopt when another process (or another holder in this one) has the
  // lock, the identifier is not a plain file name, or the file cannot be
  // opened as a regular file of this user.
  static std::optional<WaiterLock> take(std::string_view identifier,
                                        const std::filesystem::path& folder);

  WaiterLock(WaiterLock&& other) noexcept;
  WaiterLock& operator=(WaiterLock&& other) noexcept;
  WaiterLock(const WaiterLock&) = delete;
  WaiterLock& operator=(const WaiterLock&) = delete;
  ~WaiterLock();

 private:
  explicit WaiterLock(int handle) : handle_(handle) {}
  int handle_ = -1;
};

// The user's runtime folder when the environment names an absolute one,
// else the temporary folder.
std::filesystem::path waiter_lock_folder(const EnvLookup& env);

}  // namespace brindlet
