// The file calls on Linux: POSIX descriptors (open, fcntl, read, pread, write,
// fsync, close, fstat, stat, rename, unlink, getpid), errno as the error:
// std::generic_category() is errno's own numbering, so no translation is
// needed (ENOENT, EACCES, EISDIR, EEXIST, ENOTDIR, EIO, EINVAL).
//
// - A call interrupted by a signal (EINTR) is made again, close apart.
// - Every descriptor is opened with O_CLOEXEC, so no started program
//   inherits it; a file for reading is opened with O_NONBLOCK (cleared at
//   once with fcntl), so that a pipe with no writer does not hold the
//   opening.
// - New files are made with mode 0644, less the umask.
// - fsync of a folder answers EINVAL on file systems that cannot flush
//   folders; flush_entries takes that as success.
// - unlink of a folder is EISDIR on Linux (POSIX also allows EPERM).
// - The closed handle -1 is no descriptor.
#include "base/file_calls.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <limits>

namespace brindlet {

namespace {

std::error_code last_error() { return std::error_code(errno, std::generic_category()); }

int descriptor(std::intptr_t handle) { return static_cast<int>(handle); }

FileStatus status_of(const struct stat& info) {
  FileStatus status;
  if (S_ISREG(info.st_mode)) {
    status.kind = FileKind::regular;
  } else if (S_ISDIR(info.st_mode)) {
    status.kind = FileKind::folder;
  }
  status.size = info.st_size > 0 ? static_cast<std::uint64_t>(info.st_size) : 0;
  status.identity = {static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino)};
  return status;
}

// open(2) with O_CLOEXEC added, repeated while interrupted.
std::error_code open_descriptor(const std::filesystem::path& path, int flags, std::intptr_t& handle) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_CLOEXEC, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return last_error();
  handle = fd;
  return {};
}

}  // namespace

SystemFile& SystemFile::operator=(SystemFile&& other) noexcept {
  if (this != &other) {
    close();
    handle_ = other.handle_;
    other.handle_ = kClosed;
  }
  return *this;
}

SystemFile::~SystemFile() { close(); }

std::error_code SystemFile::write_all(std::string_view bytes) {
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(descriptor(handle_), data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return last_error();
    }
    if (n == 0) return std::make_error_code(std::errc::io_error);
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  return {};
}

std::error_code SystemFile::read_some(char* buffer, std::size_t size, std::size_t& got) {
  got = 0;
  for (;;) {
    ssize_t n = ::read(descriptor(handle_), buffer, size);
    if (n >= 0) {
      got = static_cast<std::size_t>(n);
      return {};
    }
    if (errno != EINTR) return last_error();
  }
}

std::error_code SystemFile::read_at(std::uint64_t position, char* buffer, std::size_t size, std::size_t& got) {
  got = 0;
  if (position > static_cast<std::uint64_t>(std::numeric_limits<off_t>::max())) {
    return std::make_error_code(std::errc::invalid_argument);
  }
  for (;;) {
    ssize_t n = ::pread(descriptor(handle_), buffer, size, static_cast<off_t>(position));
    if (n >= 0) {
      got = static_cast<std::size_t>(n);
      return {};
    }
    if (errno != EINTR) return last_error();
  }
}

std::error_code SystemFile::flush() {
  if (::fsync(descriptor(handle_)) != 0) return last_error();
  return {};
}

std::error_code SystemFile::flush_entries() {
  if (::fsync(descriptor(handle_)) != 0 && errno != EINVAL) return last_error();
  return {};
}

std::error_code SystemFile::status(FileStatus& status) const {
  struct stat info {};
  if (::fstat(descriptor(handle_), &info) != 0) return last_error();
  status = status_of(info);
  return {};
}

std::error_code SystemFile::close() {
  if (!is_open()) return {};
  const int fd = descriptor(handle_);
  handle_ = kClosed;
  // close(2): after EINTR the descriptor is gone on Linux; never retry.
  if (::close(fd) != 0 && errno != EINTR) return last_error();
  return {};
}

std::error_code open_file(const std::filesystem::path& path, OpenMode mode, SystemFile& file) {
  file.close();
  int flags = O_RDONLY;
  switch (mode) {
    case OpenMode::read:
      // Without O_NONBLOCK, opening a FIFO waits for a writer, for ever when
      // none comes; the flag is taken off again below so that reads behave
      // as on any descriptor.
      flags = O_RDONLY | O_NONBLOCK;
      break;
    case OpenMode::replace:
      flags = O_WRONLY | O_CREAT | O_TRUNC;
      break;
    case OpenMode::create_new:
      flags = O_WRONLY | O_CREAT | O_EXCL;
      break;
  }
  if (std::error_code err = open_descriptor(path, flags, file.handle_)) return err;
  if (mode == OpenMode::read) {
    const int fd = descriptor(file.handle_);
    const int now = ::fcntl(fd, F_GETFL);
    if (now < 0 || ::fcntl(fd, F_SETFL, now & ~O_NONBLOCK) != 0) {
      std::error_code err = last_error();
      file.close();
      return err;
    }
  }
  return {};
}

std::error_code open_folder(const std::filesystem::path& path, SystemFile& file) {
  file.close();
  return open_descriptor(path, O_RDONLY | O_DIRECTORY, file.handle_);
}

std::error_code file_status(const std::filesystem::path& path, FileStatus& status) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return last_error();
  status = status_of(info);
  return {};
}

std::error_code rename_file(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return last_error();
  return {};
}

std::error_code remove_file(const std::filesystem::path& path) {
  if (::unlink(path.c_str()) != 0) return last_error();
  return {};
}

std::uint64_t process_number() { return static_cast<std::uint64_t>(::getpid()); }

}  // namespace brindlet
