// The waiter's lock on Linux: flock(2) on a file of the runtime folder
// ($XDG_RUNTIME_DIR), which the kernel releases with the last descriptor.
#include "platform/waiter_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace brindlet {

WaiterLockAttempt attempt_waiter_lock(std::string_view identifier, const std::filesystem::path& folder) {
  if (!is_plain_file_name(identifier)) return {std::nullopt, "the identifier is no plain file name"};
  std::filesystem::path file = folder / (std::string(identifier) + "-waiting");
  // No link followed, and no wait on a pipe planted under the name.
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
  if (fd < 0) return {std::nullopt, file.string() + " can't be opened: " + std::strerror(errno)};
  WaiterLock lock(fd);
  // Only a regular file of our own counts: anything else under the name
  // would let another program decide whether this waiter runs.
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
    return {std::nullopt, file.string() + " is not a regular file"};
  }
  if (info.st_uid != ::geteuid()) return {std::nullopt, file.string() + " belongs to another user"};
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) {
    if (errno == EWOULDBLOCK) return {};
    return {std::nullopt, file.string() + " can't be locked: " + std::strerror(errno)};
  }
  return {std::move(lock), {}};
}

WaiterLock::WaiterLock(WaiterLock&& other) noexcept : handle_(other.handle_) { other.handle_ = -1; }

WaiterLock& WaiterLock::operator=(WaiterLock&& other) noexcept {
  if (this != &other) {
    if (handle_ >= 0) ::close(handle_);
    handle_ = other.handle_;
    other.handle_ = -1;
  }
  return *this;
}

WaiterLock::~WaiterLock() {
  if (handle_ >= 0) ::close(handle_);
}

std::optional<std::filesystem::path> waiter_lock_folder(const Environment& env) {
  if (auto runtime = absolute_path_variable(env.get, "XDG_RUNTIME_DIR")) return *runtime;
  std::filesystem::path own = env.temp / ("brindlet-" + std::to_string(env.uid));
  if (make_private_folder(own, env.uid)) return own;
  return std::nullopt;
}

}  // namespace brindlet
