// The waiter's lock on Linux: flock(2) on a file of the runtime folder
// ($XDG_RUNTIME_DIR), which the kernel releases with the last descriptor.
#include "platform/waiter_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace brindlet {

std::optional<WaiterLock> WaiterLock::take(std::string_view identifier,
                                           const std::filesystem::path& folder) {
  if (!is_plain_file_name(identifier)) return std::nullopt;
  std::filesystem::path file = folder / (std::string(identifier) + "-waiting");
  int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return std::nullopt;
  WaiterLock lock(fd);
  // In a shared temporary folder someone else could have made the file and
  // hold it locked; only a regular file of our own counts.
  struct stat info {};
  if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) {
    return std::nullopt;
  }
  int rc;
  do {
    rc = ::flock(fd, LOCK_EX | LOCK_NB);
  } while (rc != 0 && errno == EINTR);
  if (rc != 0) return std::nullopt;
  return lock;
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

std::filesystem::path waiter_lock_folder(const EnvLookup& env) {
  std::optional<std::string> runtime = env("XDG_RUNTIME_DIR");
  if (runtime && !runtime->empty() && (*runtime)[0] == '/') return *runtime;
  std::error_code ec;
  std::filesystem::path temp = std::filesystem::temp_directory_path(ec);
  if (ec) return "/tmp";
  return temp;
}

}  // namespace brindlet
