#include "base/store_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <vector>

namespace brindlet {

namespace fs = std::filesystem;

namespace {

StoreError io_error(int err, std::string what) {
  return StoreError{StoreFailure::io, std::error_code(err, std::generic_category()),
                    std::move(what)};
}

std::string describe(std::string_view step, const fs::path& path) {
  std::string text(step);
  text += ' ';
  text += path.string();
  return text;
}

// The folder a file lives in; "." for a bare file name.
fs::path folder_of(const fs::path& file) {
  fs::path parent = file.parent_path();
  return parent.empty() ? fs::path(".") : parent;
}

// Writes all of `bytes` to `fd`. Returns 0 or an errno value.
int write_all(int fd, std::string_view bytes) {
  const char* data = bytes.data();
  size_t left = bytes.size();
  while (left > 0) {
    ssize_t n = ::write(fd, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return EIO;  // the system took nothing: give up instead of spinning
    data += n;
    left -= static_cast<size_t>(n);
  }
  return 0;
}

int close_fd(int fd) {
  // After EINTR the descriptor is already released on Linux; do not retry.
  if (::close(fd) != 0 && errno != EINTR) return errno;
  return 0;
}

// Opens (with `flags`), fills, optionally flushes and closes one file. The
// file is closed in every case.
std::optional<StoreError> fill_file(const fs::path& path, std::string_view bytes,
                                    int flags, bool flush) {
  int fd;
  do {
    fd = ::open(path.c_str(), flags | O_WRONLY | O_CLOEXEC, 0644);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return io_error(errno, describe("open", path));

  int err = write_all(fd, bytes);
  std::string step = "write";
  if (err == 0 && flush) {
    if (::fsync(fd) != 0) err = errno;
    step = "fsync";
  }
  int close_err = close_fd(fd);
  if (err == 0 && close_err != 0) {
    err = close_err;
    step = "close";
  }
  if (err != 0) return io_error(err, describe(step, path));
  return std::nullopt;
}

// Flushes a folder's entries (a rename or a new name in it) to the disk.
std::optional<StoreError> sync_folder(const fs::path& folder) {
  int fd;
  do {
    fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return io_error(errno, describe("open folder", folder));
  int err = 0;
  // EINVAL: this file system cannot flush folders at all; the rename is as
  // durable as it can be made there.
  if (::fsync(fd) != 0 && errno != EINVAL) err = errno;
  close_fd(fd);
  if (err != 0) return io_error(err, describe("fsync folder", folder));
  return std::nullopt;
}

// Creates `folder` and its missing parents; each newly made folder's name is
// flushed in its parent so that a stored file does not vanish with it.
std::optional<StoreError> make_folders(const fs::path& folder) {
  if (folder.empty()) return std::nullopt;
  std::vector<fs::path> missing;  // deepest first
  std::error_code ec;
  for (fs::path p = folder; !p.empty(); p = p.parent_path()) {
    if (fs::exists(fs::status(p, ec))) break;
    missing.push_back(p);
    if (p == p.parent_path()) break;
  }
  fs::create_directories(folder, ec);
  if (ec) return io_error(ec.value(), describe("create folder", folder));
  if (!fs::is_directory(folder, ec)) return io_error(ENOTDIR, describe("create folder", folder));
  for (const fs::path& made : missing) {
    if (auto error = sync_folder(folder_of(made))) return error;
  }
  return std::nullopt;
}

std::optional<StoreError> rename_over(const fs::path& from, const fs::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) {
    return io_error(errno, describe("rename", from) + " -> " + to.string());
  }
  return std::nullopt;
}

std::atomic<unsigned long> cache_writer_counter{0};

}  // namespace

fs::path temporary_path(const fs::path& store, std::string_view temp_extension) {
  fs::path temp = store;
  temp.replace_extension(fs::path(std::string(temp_extension)));
  return temp;
}

std::optional<StoreError> write_store_bytes(const fs::path& store, std::string_view bytes,
                                            std::string_view temp_extension,
                                            bool create_folder) {
  if (create_folder) {
    if (auto error = make_folders(store.parent_path())) return error;
  }
  const fs::path temp = temporary_path(store, temp_extension);
  if (auto error = fill_file(temp, bytes, O_CREAT | O_TRUNC, /*flush=*/true)) return error;
  if (auto error = rename_over(temp, store)) return error;
  return sync_folder(folder_of(store));
}

std::optional<StoreError> write_cache_bytes(const fs::path& path, std::string_view bytes) {
  if (auto error = make_folders(path.parent_path())) return error;

  // O_EXCL: a leftover of a killed process with the same pid and number is
  // never shared with it; take the next number instead.
  const std::string prefix = path.filename().string() + "." + std::to_string(::getpid()) + "-";
  fs::path temp;
  std::optional<StoreError> error;
  for (int attempt = 0; attempt < 8; ++attempt) {
    temp = path;
    temp.replace_filename(prefix + std::to_string(cache_writer_counter.fetch_add(1)) + ".tmp");
    error = fill_file(temp, bytes, O_CREAT | O_EXCL, /*flush=*/true);
    if (!error || error->code != std::errc::file_exists) break;
  }
  if (error) {
    // EEXIST means the file is not ours; anything else may have left a part.
    if (error->code != std::errc::file_exists) ::unlink(temp.c_str());
    return error;
  }
  if (auto rename_error = rename_over(temp, path)) {
    ::unlink(temp.c_str());
    return rename_error;
  }
  return sync_folder(folder_of(path));
}

std::optional<StoreError> write_file_direct(const fs::path& path, std::string_view bytes) {
  return fill_file(path, bytes, O_CREAT | O_TRUNC, /*flush=*/false);
}

ReadResult read_file_bytes(const fs::path& path) {
  auto failure = [&](int err, std::string_view step) {
    return ReadError{err == ENOENT, std::error_code(err, std::generic_category()),
                     describe(step, path)};
  };
  int fd;
  do {
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0) return failure(errno, "open");

  std::string bytes;
  struct stat info {};
  if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size > 0) {
    bytes.reserve(static_cast<size_t>(info.st_size));
  }
  char buffer[64 * 1024];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      close_fd(fd);
      return failure(err, "read");
    }
    if (n == 0) break;
    bytes.append(buffer, static_cast<size_t>(n));
  }
  close_fd(fd);
  return bytes;
}

}  // namespace brindlet
