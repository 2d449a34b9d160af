// Linux rules: the cache folder is $XDG_CACHE_HOME/brindlet, else
// $HOME/.cache/brindlet (each variable only when it is an absolute path);
// folders come from mkdtemp (0700); files are opened O_EXCL|O_NOFOLLOW, so
// no name planted beforehand is written through; every flush is fsync.
#include "platform/self_install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

namespace brindlet {

namespace {

std::string why(int error) { return std::strerror(error); }

Result<void> flush_folder(const std::filesystem::path& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return fail(why(errno));
  int flushed;
  do {
    flushed = ::fsync(fd);
  } while (flushed != 0 && errno == EINTR);
  int error = errno;
  ::close(fd);
  if (flushed != 0) return fail(why(error));
  return {};
}

}  // namespace

std::optional<std::filesystem::path> program_cache_dir(const Environment& env) {
  if (auto xdg = absolute_path_variable(env.get, "XDG_CACHE_HOME")) return *xdg / "brindlet";
  if (auto home = absolute_path_variable(env.get, "HOME")) return *home / ".cache" / "brindlet";
  return std::nullopt;
}

Result<std::filesystem::path> make_new_folder(const std::filesystem::path& parent, std::string_view prefix) {
  std::string pattern = (parent / (std::string(prefix) + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) return fail(why(errno));
  return std::filesystem::path(pattern);
}

Result<void> write_new_file(const std::filesystem::path& file, std::string_view bytes, unsigned mode) {
  int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return fail(why(errno));
  auto failed = [fd](int error) {
    ::close(fd);
    return fail(why(error));
  };
  if (::fchmod(fd, static_cast<mode_t>(mode)) != 0) return failed(errno);
  std::size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return failed(n < 0 ? errno : EIO);
    done += static_cast<std::size_t>(n);
  }
  int flushed;
  do {
    flushed = ::fsync(fd);
  } while (flushed != 0 && errno == EINTR);
  if (flushed != 0) return failed(errno);
  if (::close(fd) != 0 && errno != EINTR) return fail(why(errno));
  return {};
}

Result<void> rename_over(const std::filesystem::path& from, const std::filesystem::path& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return fail(why(errno));
  (void)flush_folder(to.parent_path());
  return {};
}

void remove_folder(const std::filesystem::path& folder) {
  std::error_code ignored;
  std::filesystem::remove_all(folder, ignored);
}

void end_process_now(int status) { ::_exit(status); }

}  // namespace brindlet
