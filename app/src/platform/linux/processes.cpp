#include "platform/processes.h"
#include "platform/linux/process_scanner.h"

#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <linux/close_range.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <map>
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
std::optional<std::string> read_proc_file(int dir_fd, const char* name, std::size_t limit, char stop_at) {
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

// What /proc/<pid>/stat tells of a process: its short name (field 2), its
// state (field 3) and flags (field 9).
struct StatFields {
  std::string short_name;
  bool zombie = false;         // ended, its command line gone
  bool kernel_thread = false;  // never has a command line
};

// Reads and parses a stat file relative to `dir_fd`; nullopt when it cannot
// be read (the process ended) or makes no sense.
std::optional<StatFields> read_stat(int dir_fd, const char* path) {
  int fd = ::openat(dir_fd, path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  // The fields up to the flags fit well within this; the short name is at
  // most 64 bytes.
  char buffer[1024];
  ssize_t n;
  do {
    n = ::read(fd, buffer, sizeof buffer);
  } while (n < 0 && errno == EINTR);
  ::close(fd);
  if (n <= 0) return std::nullopt;
  std::string_view text(buffer, static_cast<std::size_t>(n));
  // The name is in parentheses and may hold any character, ')' too.
  std::size_t open = text.find('(');
  std::size_t close = text.rfind(')');
  if (open == std::string_view::npos || close == std::string_view::npos || close < open) return std::nullopt;
  StatFields fields;
  fields.short_name = std::string(text.substr(open + 1, close - open - 1));
  // Field 3 (the state) follows ") "; the flags are 6 fields further.
  std::string_view rest = text.substr(close + 1);
  fields.zombie = rest.size() > 1 && (rest[1] == 'Z' || rest[1] == 'X');
  for (int field = 2; field < 9; ++field) {
    std::size_t space = rest.find(' ');
    if (space == std::string_view::npos) return std::nullopt;
    rest.remove_prefix(space + 1);
  }
  std::uint64_t flags = 0;
  std::size_t digits = 0;
  for (; digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9'; ++digits) {
    flags = flags * 10 + static_cast<std::uint64_t>(rest[digits] - '0');
  }
  if (digits == 0) return std::nullopt;
  constexpr std::uint64_t kKernelThread = 0x00200000;  // PF_KTHREAD
  fields.kernel_thread = (flags & kKernelThread) != 0;
  return fields;
}

// The short name in /proc/<pid>/comm, relative to `dir_fd`, into `out`
// (without the line end); false when it cannot be read.
bool read_comm(int dir_fd, const char* path, char (&out)[80], std::size_t& size) {
  int fd = ::openat(dir_fd, path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  ssize_t n;
  do {
    n = ::read(fd, out, sizeof out);
  } while (n < 0 && errno == EINTR);
  ::close(fd);
  if (n <= 0) return false;
  size = static_cast<std::size_t>(n);
  if (out[size - 1] == '\n') --size;
  return true;
}

}  // namespace

std::string program_name_from_cmdline(std::string_view cmdline) {
  std::string_view argv0 = cmdline.substr(0, cmdline.find('\0'));
  std::size_t cut = argv0.find_last_of("/\\");
  if (cut != std::string_view::npos) argv0.remove_prefix(cut + 1);
  return std::string(argv0);
}

std::vector<ProcessEntry> list_processes() { return ProcessScanner().scan(); }

ProcessScanner::ProcessScanner(std::filesystem::path proc_root) : proc_root_(std::move(proc_root)) {}

std::vector<ProcessEntry> ProcessScanner::scan() {
  LockGuard guard(lock_);
  const std::uint64_t scan_number = ++scans_;
  std::vector<ProcessEntry> processes;
  std::unique_ptr<DIR, int (*)(DIR*)> proc(::opendir(proc_root_.c_str()), ::closedir);
  if (!proc) return processes;
  int proc_fd = ::dirfd(proc.get());
  while (true) {
    dirent* entry = ::readdir(proc.get());
    if (entry == nullptr) break;
    if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
    std::optional<std::uint32_t> pid = parse_pid(entry->d_name);
    if (!pid) continue;

    // The folder of a process keeps its inode number for the process's
    // life; a process taking up a freed pid gets a folder of its own.
    auto known = known_.find(*pid);
    if (known != known_.end() && known->second.settled && known->second.inode == entry->d_ino) {
      const bool young = scan_number - known->second.first < kYoungScans;
      if (!young && (scan_number + *pid) % kOldEvery != 0) {
        known->second.seen = scan_number;
        if (!known->second.name.empty()) processes.push_back(ProcessEntry{*pid, known->second.name});
        continue;
      }
      // A pid has at most 10 digits.
      char path[16];
      const std::size_t digits = std::strlen(entry->d_name);
      std::memcpy(path, entry->d_name, digits);
      std::memcpy(path + digits, "/comm", 6);
      char comm[80];
      std::size_t size = 0;
      if (!read_comm(proc_fd, path, comm, size)) continue;  // ended
      if (std::string_view(comm, size) == known->second.short_name) {
        known->second.seen = scan_number;
        if (!known->second.name.empty()) processes.push_back(ProcessEntry{*pid, known->second.name});
        continue;
      }
    }

    // Opening the folder once pins the process: both reads below see the
    // same one, or fail when it has gone.
    int dir_fd = ::openat(proc_fd, entry->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd < 0) continue;
    struct stat folder {};
    std::optional<StatFields> stat;
    if (::fstat(dir_fd, &folder) == 0) stat = read_stat(dir_fd, "stat");
    std::string name;
    if (stat && !stat->zombie) {
      if (std::optional<std::string> cmdline = read_proc_file(dir_fd, "cmdline", kCmdlineLimit, '\0')) {
        name = program_name_from_cmdline(*cmdline);
      }
    }
    ::close(dir_fd);
    if (!stat) continue;
    // An empty command line is final only for a kernel thread: a process
    // caught inside exec has none for a moment, with its new short name.
    const bool settled = !name.empty() || stat->kernel_thread;
    if (name.empty()) name = stat->short_name;
    known_[*pid] =
        Known{static_cast<std::uint64_t>(folder.st_ino), stat->short_name, name, settled, scan_number, scan_number};
    if (!name.empty()) processes.push_back(ProcessEntry{*pid, std::move(name)});
  }
  std::erase_if(known_, [&](const auto& item) { return item.second.seen != scan_number; });
  return processes;
}

// /proc/self/exe; a program file replaced while running reads as
// "<path> (deleted)", and the replacement at <path> is taken when it exists.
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

// Our own variables, with the values the player's programs get instead.
struct OwnVariables {
  Mutex lock;
  std::map<std::string, std::optional<std::string>> values GUARDED_BY(lock);
};

OwnVariables& own_variables() {
  static OwnVariables record;
  return record;
}

// This process's environment as a launched program gets it.
std::vector<std::string> launch_environment() {
  OwnVariables& variables = own_variables();
  LockGuard guard(variables.lock);
  std::vector<std::string> out;
  for (char** entry = environ; entry && *entry; ++entry) {
    std::string_view text(*entry);
    std::string name(text.substr(0, text.find('=')));
    if (!variables.values.count(name)) out.emplace_back(text);
  }
  for (const auto& [name, value] : variables.values) {
    if (value) out.push_back(name + "=" + *value);
  }
  return out;
}

// Tells the waiting parent why the start failed, then ends the child.
[[noreturn]] void report_and_exit(int fd, int error) {
  ssize_t ignored = ::write(fd, &error, sizeof error);
  (void)ignored;
  ::_exit(127);
}

// A program's command line and environment, made before the fork: between
// fork and exec only async-signal-safe calls are made.
struct ExecCall {
  std::vector<std::string> strings;
  std::vector<std::string> environment;
  std::vector<char*> argv;
  std::vector<char*> envp;

  // Answers 0, or the error that refuses the call.
  int prepare(const std::filesystem::path& program, const std::vector<std::string>& args) {
    strings.reserve(args.size() + 1);
    strings.push_back(program.string());
    strings.insert(strings.end(), args.begin(), args.end());
    for (const std::string& s : strings) {
      if (s.find('\0') != std::string::npos) return EINVAL;
    }
    if (strings[0].empty()) return ENOENT;
    argv.reserve(strings.size() + 1);
    for (std::string& s : strings) argv.push_back(s.data());
    argv.push_back(nullptr);
    environment = launch_environment();
    envp.reserve(environment.size() + 1);
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);
    return 0;
  }

  // In the child: the new program starts with default signal handling and
  // no blocked signals, and sees only the standard descriptors of ours;
  // when it cannot be run, its errno goes to `report`.
  [[noreturn]] void exec(int report) {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    for (int sig = 1; sig < NSIG; ++sig) ::sigaction(sig, &dfl, nullptr);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    ::close_range(3, ~0U, CLOSE_RANGE_CLOEXEC);
    ::execve(argv[0], argv.data(), envp.data());
    report_and_exit(report, errno);
  }
};

// Reads and closes the report pipe: 0 when the exec closed it unwritten,
// else the errno the child sent.
int exec_report(int fd) {
  int error = 0;
  ssize_t n;
  do {
    n = ::read(fd, &error, sizeof error);
  } while (n < 0 && errno == EINTR);
  ::close(fd);
  if (n == 0) return 0;
  return n == sizeof error && error != 0 ? error : EIO;
}

}  // namespace

void keep_from_launched_programs(const std::string& name, std::optional<std::string> players_value) {
  OwnVariables& variables = own_variables();
  LockGuard guard(variables.lock);
  variables.values[name] = std::move(players_value);
}

Result<void> launch_detached(const std::filesystem::path& program, const std::vector<std::string>& args) {
  ExecCall call;
  if (int error = call.prepare(program, args); error != 0) return fail(std::strerror(error));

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
    call.exec(report[1]);
  }

  ::close(report[1]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (int error = exec_report(report[0]); error != 0) return fail(std::strerror(error));
  return {};
}

Result<ProgramEnd> run_and_wait(const std::filesystem::path& program, const std::vector<std::string>& args,
                                ProgramOutput wanted) {
  constexpr std::size_t max_output = 64 * 1024;
  const bool read_output = wanted == ProgramOutput::read;
  ExecCall call;
  if (int error = call.prepare(program, args); error != 0) return fail(std::strerror(error));

  int output[2] = {-1, -1};
  int report[2];
  if (read_output && ::pipe2(output, O_CLOEXEC) != 0) return fail(std::strerror(errno));
  auto close_output = [&] {
    for (int& fd : output) {
      if (fd >= 0) ::close(fd);
      fd = -1;
    }
  };
  if (::pipe2(report, O_CLOEXEC) != 0) {
    int error = errno;
    close_output();
    return fail(std::strerror(error));
  }
  pid_t child = ::fork();
  if (child < 0) {
    int error = errno;
    close_output();
    ::close(report[0]);
    ::close(report[1]);
    return fail(std::strerror(error));
  }
  if (child == 0) {
    // Only async-signal-safe calls from here to exec.
    if (read_output && ::dup2(output[1], STDOUT_FILENO) < 0) report_and_exit(report[1], errno);
    call.exec(report[1]);
  }
  ::close(report[1]);
  ProgramEnd end;
  if (read_output) ::close(output[1]);
  char buffer[4096];
  while (read_output) {
    ssize_t n = ::read(output[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    std::size_t room = max_output - std::min(max_output, end.output.size());
    end.output.append(buffer, std::min(room, static_cast<std::size_t>(n)));
  }
  if (read_output) ::close(output[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (int error = exec_report(report[0]); error != 0) return fail(std::strerror(error));
  end.exited = WIFEXITED(status);
  end.status = end.exited ? WEXITSTATUS(status) : 0;
  return end;
}

std::int64_t unix_seconds_now() {
  using namespace std::chrono;
  return floor<seconds>(system_clock::now().time_since_epoch()).count();
}

}  // namespace brindlet
