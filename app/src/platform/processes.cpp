#include "platform/processes.h"

#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <memory>

namespace brindlet {

namespace {

// Reads an open descriptor until end of file, stopping early once `stop_at`
// is seen or `limit` bytes are in. False when a read fails.
bool read_fd(int fd, std::string& out, std::size_t limit, char stop_at) {
  char buffer[4096];
  while (out.size() < limit) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (n == 0) break;
    std::string_view got(buffer, static_cast<std::size_t>(n));
    out.append(got);
    if (got.find(stop_at) != std::string_view::npos) break;
  }
  return true;
}

// Reads a small /proc file relative to the /proc/<pid> folder descriptor.
std::optional<std::string> read_proc_file(int dir_fd, const char* name, std::size_t limit,
                                          char stop_at) {
  int fd = ::openat(dir_fd, name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  std::string text;
  bool ok = read_fd(fd, text, limit, stop_at);
  ::close(fd);
  if (!ok) return std::nullopt;
  return text;
}

std::optional<std::uint32_t> parse_pid(const char* name) {
  if (*name == '\0') return std::nullopt;
  std::uint64_t value = 0;
  for (const char* c = name; *c != '\0'; ++c) {
    if (*c < '0' || *c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(*c - '0');
    if (value > UINT32_MAX) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

// argv[0] is at most a few kilobytes in practice; the kernel allows 128 KiB
// for one argument.
constexpr std::size_t kCmdlineLimit = 256 * 1024;



}  // namespace

std::string program_name_from_cmdline(std::string_view cmdline) {
  std::string_view argv0 = cmdline.substr(0, cmdline.find('\0'));
  std::size_t cut = argv0.find_last_of("/\\");
  if (cut != std::string_view::npos) argv0.remove_prefix(cut + 1);
  return std::string(argv0);
}

std::vector<ProcessEntry> list_processes() {
  std::vector<ProcessEntry> processes;
  std::unique_ptr<DIR, int (*)(DIR*)> proc(::opendir("/proc"), ::closedir);
  if (!proc) return processes;
  int proc_fd = ::dirfd(proc.get());
  while (true) {
    errno = 0;
    dirent* entry = ::readdir(proc.get());
    if (entry == nullptr) break;
    std::optional<std::uint32_t> pid = parse_pid(entry->d_name);
    if (!pid) continue;
    // Opening the folder once pins the process: both reads below see the
    // same one, or fail when it has gone.
    int dir_fd = ::openat(proc_fd, entry->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd < 0) continue;
    std::string name;
    if (std::optional<std::string> cmdline = read_proc_file(dir_fd, "cmdline", kCmdlineLimit, '\0')) {
      name = program_name_from_cmdline(*cmdline);
    }
    if (name.empty()) {
      if (std::optional<std::string> comm = read_proc_file(dir_fd, "comm", 64, '\n')) {
        name = comm->substr(0, comm->find('\n'));
      }
    }
    ::close(dir_fd);
    if (name.empty()) continue;
    processes.push_back(ProcessEntry{*pid, std::move(name)});
  }
  return processes;
}



std::optional<std::filesystem::path> current_exe_path() {
  std::string target(256, '\0');
  while (true) {
    ssize_t n = ::readlink("/proc/self/exe", target.data(), target.size());
    if (n < 0) return std::nullopt;
    if (static_cast<std::size_t>(n) < target.size()) {
      target.resize(static_cast<std::size_t>(n));
      break;
    }
    if (target.size() >= 64 * 1024) return std::nullopt;
    target.resize(target.size() * 2);
  }
  if (target.empty() || target[0] != '/') return std::nullopt;
  std::error_code ec;
  if (std::filesystem::exists(target, ec)) return std::filesystem::path(target);
  constexpr std::string_view deleted = " (deleted)";
  if (target.size() > deleted.size() && target.ends_with(deleted)) {
    target.resize(target.size() - deleted.size());
    if (std::filesystem::exists(target, ec)) return std::filesystem::path(target);
  }
  return std::nullopt;
}

namespace {

// Tells the waiting parent why the start failed, then ends the child.
[[noreturn]] void report_and_exit(int fd, int error) {
  ssize_t ignored = ::write(fd, &error, sizeof error);
  (void)ignored;
  ::_exit(127);
}

}  // namespace

Result<void> launch_detached(const std::filesystem::path& program, const std::vector<std::string>& args) {
  // Everything the children need is prepared here: between fork and exec
  // only async-signal-safe calls are made.
  std::vector<std::string> strings;
  strings.reserve(args.size() + 1);
  strings.push_back(program.string());
  strings.insert(strings.end(), args.begin(), args.end());
  for (const std::string& s : strings) {
    if (s.find('\0') != std::string::npos) return fail(std::strerror(EINVAL));
  }
  if (strings[0].empty()) return fail(std::strerror(ENOENT));
  std::vector<char*> argv;
  argv.reserve(strings.size() + 1);
  for (std::string& s : strings) argv.push_back(s.data());
  argv.push_back(nullptr);

  // The grandchild writes its errno here when it cannot run the program; a
  // successful exec closes the pipe and the parent reads end of file.
  int report[2];
  if (::pipe2(report, O_CLOEXEC) != 0) return fail(std::strerror(errno));

  pid_t child = ::fork();
  if (child < 0) {
    int error = errno;
    ::close(report[0]);
    ::close(report[1]);
    return fail(std::strerror(error));
  }
  if (child == 0) {
    ::close(report[0]);
    ::setsid();
    pid_t grandchild = ::fork();
    if (grandchild < 0) report_and_exit(report[1], errno);
    if (grandchild > 0) ::_exit(0);
    // The new program starts with default signal handling and no blocked
    // signals, and sees only the standard descriptors of ours.
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    ::execv(argv[0], argv.data());
    report_and_exit(report[1], errno);
  }

  ::close(report[1]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  int error = 0;
  ssize_t n;
  do {
    n = ::read(report[0], &error, sizeof error);
  } while (n < 0 && errno == EINTR);
  ::close(report[0]);
  if (n == 0) return {};
  return fail(std::strerror(n == sizeof error ? error : EIO));
}

std::int64_t unix_seconds_now() {
  using namespace std::chrono;
  return floor<seconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace brindlet
