#include "platform/processes.h"
#include "platform/autostart.h"
#include "platform/linux/desktop_entry.h"
#include "platform/linux/process_scanner.h"
#include "support/temp_folder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>

namespace brindlet {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

using TempDir = testing::TempFolder;

void write_file(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// A child process running `program` with the given argv (argv[0] included),
// killed and reaped at the end of the test.
class Child {
 public:
  Child(const char* program, std::vector<std::string> argv) : argv_(std::move(argv)) {
    std::vector<char*> raw;
    for (std::string& a : argv_) raw.push_back(a.data());
    raw.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::execv(program, raw.data());
      ::_exit(127);
    }
  }
  ~Child() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
  }
  pid_t pid() const { return pid_; }

 private:
  std::vector<std::string> argv_;
  pid_t pid_ = -1;
};

std::optional<std::string> name_of(pid_t pid) {
  for (const ProcessEntry& p : list_processes()) {
    if (p.pid == static_cast<std::uint32_t>(pid)) return p.name;
  }
  return std::nullopt;
}

// Polls until the process shows the expected name (execv takes a moment).
std::optional<std::string> wait_for_name(pid_t pid, const std::string& expected) {
  std::optional<std::string> name;
  for (int i = 0; i < 500; ++i) {
    name = name_of(pid);
    if (name == expected) break;
    std::this_thread::sleep_for(10ms);
  }
  return name;
}

// Fields of /proc/<pid>/stat after the command name: state, ppid, pgrp, session.
struct ProcStat {
  char state = '?';
  long ppid = 0;
  long pgrp = 0;
  long session = 0;
};

// A file of a process's folder; empty when the process ended meanwhile (the
// read then fails with ESRCH, which the stream throws).
std::string process_file(const fs::path& file) {
  try {
    std::ifstream in(file);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  } catch (const std::ios_base::failure&) {
    return {};
  }
}

std::optional<ProcStat> read_stat(const std::string& pid) {
  std::string text = process_file("/proc/" + pid + "/stat");
  std::size_t close = text.rfind(')');
  if (close == std::string::npos) return std::nullopt;
  std::istringstream rest(text.substr(close + 1));
  ProcStat stat;
  if (!(rest >> stat.state >> stat.ppid >> stat.pgrp >> stat.session)) return std::nullopt;
  return stat;
}

// Process ids of every process whose parent is this test process.
std::vector<std::string> children_of_us() {
  std::vector<std::string> pids;
  for (const fs::directory_entry& e : fs::directory_iterator("/proc")) {
    std::string name = e.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::optional<ProcStat> stat = read_stat(name);
    if (stat && stat->ppid == ::getpid()) pids.push_back(name);
  }
  return pids;
}

// ---------------------------------------------------------------- names

TEST(ProgramNameFromCmdline, LastComponentOfArgvZero) {
  struct Case {
    std::string cmdline;
    std::string name;
  };
  const Case cases[] = {
      {std::string("/usr/bin/sleep\0"
                   "5\0",
                   17),
       "sleep"},
      {std::string("C:\\Program Files\\Game\\PathOfExile.exe\0", 39), "PathOfExile.exe"},
      {std::string("Z:\\games/mixed\\PathOfExile_x64.exe\0-x\0", 38), "PathOfExile_x64.exe"},
      {"sleep", "sleep"},
      {std::string("plain\0/other/arg\0", 17), "plain"},
      {"", ""},
      {std::string("\0arg\0", 5), ""},
      {"/usr/bin/", ""},
      {"C:\\", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(program_name_from_cmdline(c.cmdline), c.name) << ::testing::PrintToString(c.cmdline);
  }
}

TEST(ListProcesses, IncludesThisProcess) {
  std::optional<std::string> self = name_of(::getpid());
  ASSERT_TRUE(self.has_value());
  EXPECT_EQ(*self, "app_processes_test");
}

TEST(ListProcesses, ReportsTheWindowsNameOfAWineStyleArgvZero) {
  Child child("/bin/sleep", {"Z:\\games\\PathOfExileSteam.exe", "30"});
  ASSERT_GT(child.pid(), 0);
  EXPECT_EQ(wait_for_name(child.pid(), "PathOfExileSteam.exe"), "PathOfExileSteam.exe");
}

TEST(ListProcesses, LongNamesComeInFull) {
  // The kernel's short name would stop at 15 bytes: "PathOfExile_x64".
  Child child("/bin/sleep", {"/opt/games/PathOfExile_x64Steam.exe", "30"});
  ASSERT_GT(child.pid(), 0);
  EXPECT_EQ(wait_for_name(child.pid(), "PathOfExile_x64Steam.exe"), "PathOfExile_x64Steam.exe");
}

TEST(ListProcesses, ZombieFallsBackToTheShortName) {
  // A zombie has no command line left; its short name is the file that ran.
  Child child("/bin/true", {"C:\\anything\\Named.exe"});
  ASSERT_GT(child.pid(), 0);
  bool zombie = false;
  for (int i = 0; i < 500 && !zombie; ++i) {
    std::optional<ProcStat> stat = read_stat(std::to_string(child.pid()));
    zombie = stat && stat->state == 'Z';
    if (!zombie) std::this_thread::sleep_for(10ms);
  }
  ASSERT_TRUE(zombie);
  EXPECT_EQ(name_of(child.pid()), "true");
}

TEST(ListProcesses, KernelThreadsHaveTheirShortName) {
  // kthreadd is pid 2 on a normal kernel; containers may not show it.
  std::ifstream comm("/proc/2/comm");
  std::string expected;
  if (!std::getline(comm, expected) || expected != "kthreadd") GTEST_SKIP() << "no kthreadd here";
  EXPECT_EQ(name_of(2), "kthreadd");
}

// A /proc made of plain files: folders with stat, comm and cmdline files.
// A new process gets a new folder, as in /proc.
class FakeProc {
 public:
  void put(const std::string& pid, const std::string& short_name, const std::string& cmdline, char state = 'S',
           const std::string& flags = "4194560") {
    write_file(root() / pid / "stat", pid + " (" + short_name + ") " + state + " 1 1 1 0 -1 " + flags +
                                          " 0 0 0 0 0 0 0 0 20 0 1 0 250 4096 100 18446744073709551615\n");
    write_file(root() / pid / "comm", short_name + "\n");
    write_file(root() / pid / "cmdline", cmdline);
  }
  // Another process under the same pid: the new folder is made before the
  // old one goes, so it cannot take its inode number.
  void replace(const std::string& pid, const std::string& short_name, const std::string& cmdline) {
    put(pid + ".new", short_name, cmdline);
    remove(pid);
    fs::rename(root() / (pid + ".new"), root() / pid);
  }
  void remove(const std::string& pid) { fs::remove_all(root() / pid); }
  const fs::path& root() const { return folder_.path(); }

 private:
  TempDir folder_;
};

std::map<std::uint32_t, std::string> scanned(ProcessScanner& scanner) {
  std::map<std::uint32_t, std::string> names;
  for (ProcessEntry& p : scanner.scan()) names[p.pid] = std::move(p.name);
  return names;
}

TEST(ProcessScanner, FollowsProcessesAcrossScans) {
  FakeProc proc;
  ProcessScanner scanner(proc.root());
  using Names = std::map<std::uint32_t, std::string>;
  const std::string game = std::string("C:\\Games\\PathOfExile.exe\0-dx12\0", 31);

  proc.put("10", "PathOfExile.exe", game);
  proc.put("11", "kworker/0:1", "", 'I', "69238880");  // a kernel thread
  proc.put("13", "sleep", "");                         // inside exec: no command line yet
  proc.put("12", "odd) (name", "/usr/bin/odd");
  write_file(proc.root() / "self" / "stat", "10 (self) S");
  write_file(proc.root() / "12a" / "stat", "12 (x) S");
  EXPECT_EQ(scanned(scanner), (Names{{10, "PathOfExile.exe"}, {11, "kworker/0:1"}, {12, "odd"}, {13, "sleep"}}));
  proc.put("13", "sleep", std::string("Z:\\bin\\Game.exe\0", 16));
  EXPECT_EQ(scanned(scanner)[13], "Game.exe");
  proc.remove("13");

  // Same folder and short name: the remembered name stands.
  proc.put("10", "PathOfExile.exe", "/bin/changed-in-place");
  EXPECT_EQ(scanned(scanner)[10], "PathOfExile.exe");

  // The pid now belongs to another program.
  proc.replace("10", "PathOfExile.exe", "/usr/bin/sleep");
  EXPECT_EQ(scanned(scanner)[10], "sleep");

  // The same process renamed (or run anew through exec).
  proc.put("10", "PathOfExile_x6", "Z:\\g\\PathOfExile_x64.exe");
  EXPECT_EQ(scanned(scanner)[10], "PathOfExile_x64.exe");

  // Ended and reaped.
  proc.remove("10");
  EXPECT_EQ(scanned(scanner), (Names{{11, "kworker/0:1"}, {12, "odd"}}));

  // Back with the same short name after it was gone: read afresh.
  proc.put("10", "PathOfExile_x6", "/opt/Other.exe");
  EXPECT_EQ(scanned(scanner)[10], "Other.exe");

  // A new process whose stat file makes no sense is left out; a zombie
  // shows its short name.
  proc.put("14", "cut", "/bin/cut");
  write_file(proc.root() / "14" / "stat", "14 (cut");
  proc.put("15", "true", "", 'Z');
  std::map<std::uint32_t, std::string> last = scanned(scanner);
  EXPECT_EQ(last.count(14), 0u);
  EXPECT_EQ(last[15], "true");
}

// Past its first scans a process is looked at again only in its turn, one
// scan in kOldEvery, the processes spread over the scans; a rename is seen
// by then, and a new process at once.
TEST(ProcessScanner, OldProcessesAreLookedAtInTurn) {
  FakeProc proc;
  ProcessScanner scanner(proc.root());
  proc.put("20", "launcher", "/usr/bin/launcher");
  proc.put("21", "helper", "/usr/bin/helper");
  for (std::uint64_t i = 0; i < ProcessScanner::kYoungScans; ++i) scanned(scanner);
  proc.put("20", "PathOfExile_x6", "Z:\\g\\PathOfExile_x64.exe");
  proc.put("21", "PathOfExile_x6", "Z:\\g\\PathOfExile_x64.exe");
  proc.put("22", "new", "/usr/bin/new");
  std::map<std::uint32_t, std::uint64_t> seen_after;
  for (std::uint64_t scan = 1; scan <= ProcessScanner::kOldEvery; ++scan) {
    std::map<std::uint32_t, std::string> names = scanned(scanner);
    if (scan == 1) {
      EXPECT_EQ(names[22], "new");
    }
    for (std::uint32_t pid : {20u, 21u}) {
      if (names[pid] == "PathOfExile_x64.exe" && !seen_after.count(pid)) seen_after[pid] = scan;
    }
  }
  ASSERT_EQ(seen_after.size(), 2u) << "each rename is seen within its turn";
  EXPECT_NE(seen_after[20], seen_after[21]) << "the processes take turns";
}

TEST(ProcessScanner, SeesARealProcessRunAnotherProgram) {
  int go[2];
  ASSERT_EQ(::pipe(go), 0);
  pid_t child = ::fork();
  if (child == 0) {
    char byte;
    ::close(go[1]);
    if (::read(go[0], &byte, 1) == 1) {
      char argv0[] = "/opt/Game/PathOfExile.exe";
      char seconds[] = "30";
      char* argv[] = {argv0, seconds, nullptr};
      ::execv("/bin/sleep", argv);
    }
    ::_exit(127);
  }
  ASSERT_GT(child, 0);
  ::close(go[0]);
  ProcessScanner scanner;
  auto name = [&] {
    std::map<std::uint32_t, std::string> names = scanned(scanner);
    auto it = names.find(static_cast<std::uint32_t>(child));
    return it == names.end() ? std::string() : it->second;
  };
  EXPECT_EQ(name(), "app_processes_test");
  ASSERT_EQ(::write(go[1], "x", 1), 1);
  std::string now;
  for (int i = 0; i < 500 && now != "PathOfExile.exe"; ++i) {
    now = name();
    if (now != "PathOfExile.exe") std::this_thread::sleep_for(10ms);
  }
  EXPECT_EQ(now, "PathOfExile.exe");
  ::close(go[1]);
  ::kill(child, SIGKILL);
  ::waitpid(child, nullptr, 0);
}

TEST(ListProcesses, SurvivesProcessesEndingDuringTheScan) {
  std::atomic<bool> stop{false};
  std::thread churn([&] {
    std::string argv0 = "/bin/true";
    char* argv[] = {argv0.data(), nullptr};
    while (!stop) {
      pid_t pid = ::fork();
      if (pid == 0) {
        ::execv("/bin/true", argv);
        ::_exit(127);
      }
      if (pid > 0) ::waitpid(pid, nullptr, 0);
    }
  });
  std::size_t scans = 0;
  for (; scans < 200; ++scans) {
    std::vector<ProcessEntry> list = list_processes();
    bool self_seen = false;
    for (const ProcessEntry& p : list) {
      ASSERT_FALSE(p.name.empty()) << p.pid;
      ASSERT_GT(p.pid, 0u);
      if (p.pid == static_cast<std::uint32_t>(::getpid())) self_seen = true;
    }
    ASSERT_TRUE(self_seen);
  }
  stop = true;
  churn.join();
}

// ---------------------------------------------------------------- autostart

EnvLookup env_of(std::map<std::string, std::string> vars) {
  return [vars](const char* name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
}

TEST(AutostartEntryPath, XdgConfigHomeElseHomeConfig) {
  EXPECT_EQ(autostart_entry_path("app.brindlet", env_of({{"XDG_CONFIG_HOME", "/cfg"}, {"HOME", "/home/p"}})),
            fs::path("/cfg/autostart/app.brindlet.desktop"));
  EXPECT_EQ(autostart_entry_path("app.brindlet", env_of({{"HOME", "/home/p"}})),
            fs::path("/home/p/.config/autostart/app.brindlet.desktop"));
  EXPECT_EQ(autostart_entry_path("app.brindlet", env_of({{"XDG_CONFIG_HOME", ""}, {"HOME", "/home/p"}})),
            fs::path("/home/p/.config/autostart/app.brindlet.desktop"));
  EXPECT_EQ(autostart_entry_path("app.brindlet", env_of({{"XDG_CONFIG_HOME", "cfg"}, {"HOME", "/home/p"}})),
            fs::path("/home/p/.config/autostart/app.brindlet.desktop"));
  EXPECT_EQ(autostart_entry_path("app.brindlet", env_of({})), std::nullopt);
  EXPECT_EQ(autostart_entry_path("app.brindlet", env_of({{"HOME", "relative"}})), std::nullopt);
  EXPECT_EQ(autostart_entry_path("../evil", env_of({{"HOME", "/home/p"}})), std::nullopt);
  EXPECT_EQ(autostart_entry_path("", env_of({{"HOME", "/home/p"}})), std::nullopt);
}

TEST(AutostartEnabled, ReadsTheEntryInTheConfigFolder) {
  TempDir dir;
  fs::path entry = dir.path() / "autostart" / "app.brindlet.desktop";
  EnvLookup env = env_of({{"XDG_CONFIG_HOME", dir.path().string()}, {"HOME", "/nonexistent"}});
  const std::string head =
      "[Desktop Entry]\nType=Application\nName=Brindlet\n"
      "Exec=\"/opt/brindlet/brindlet\" --wait-for-game app.brindlet \"/home/p/config.json\"\n";
  struct Case {
    const char* what;
    std::optional<std::string> text;  // nullopt: no file
    bool enabled;
  };
  const Case cases[] = {
      {"missing file", std::nullopt, false},
      {"plain entry", head, true},
      {"empty file", "", true},
      {"Hidden=true", head + "Hidden=true\n", false},
      {"Hidden=false", head + "Hidden=false\n", true},
      {"GNOME disabled", head + "X-GNOME-Autostart-enabled=false\n", false},
      {"GNOME enabled", head + "X-GNOME-Autostart-enabled=true\n", true},
      {"spaces and CRLF", "[Desktop Entry]\r\n  Hidden = true \r\n", false},
      {"key case matters", head + "hidden=true\nx-gnome-autostart-enabled=false\n", true},
      {"value case matters", head + "Hidden=True\n", true},
      {"localised key is another key", head + "Hidden[de]=true\n", true},
      {"comment", head + "#Hidden=true\n", true},
      {"other group", head + "[Desktop Action x]\nHidden=true\n", true},
      {"before any group", "Hidden=true\n" + head, true},
      {"back in the main group", "[Other]\nA=b\n[Desktop Entry]\nHidden=true\n", false},
      {"last value wins", head + "Hidden=true\nHidden=false\n", true},
      {"no final newline", head + "Hidden=true", false},
  };
  for (const Case& c : cases) {
    std::error_code ec;
    fs::remove(entry, ec);
    if (c.text) write_file(entry, *c.text);
    EXPECT_EQ(autostart_enabled("app.brindlet", env), c.enabled) << c.what;
  }
  // Another identifier has its own entry.
  write_file(entry, head);
  EXPECT_FALSE(autostart_enabled("app.other", env));
  // A folder in the entry's place is no entry.
  fs::remove(entry);
  fs::create_directories(entry);
  EXPECT_FALSE(autostart_enabled("app.brindlet", env));
}

TEST(AutostartEnabled, FallsBackToHomeConfig) {
  TempDir dir;
  write_file(dir.path() / ".config" / "autostart" / "app.brindlet.desktop", "[Desktop Entry]\n");
  EXPECT_TRUE(autostart_enabled("app.brindlet", env_of({{"HOME", dir.path().string()}})));
  EXPECT_FALSE(
      autostart_enabled("app.brindlet", env_of({{"HOME", dir.path().string()}, {"XDG_CONFIG_HOME", "/nonexistent"}})));
}

// ---------------------------------------------------------------- program path, clock

TEST(CurrentExePath, NamesThisTestProgram) {
  std::optional<fs::path> exe = current_exe_path();
  ASSERT_TRUE(exe.has_value());
  EXPECT_TRUE(exe->is_absolute());
  EXPECT_EQ(exe->filename(), "app_processes_test");
  EXPECT_TRUE(fs::is_regular_file(*exe));
  EXPECT_TRUE(fs::equivalent(*exe, "/proc/self/exe"));
}

TEST(UnixSecondsNow, FollowsTheWallClock) {
  std::int64_t before = static_cast<std::int64_t>(std::time(nullptr));
  std::int64_t now = unix_seconds_now();
  std::int64_t after = static_cast<std::int64_t>(std::time(nullptr));
  EXPECT_GE(now, before);
  EXPECT_LE(now, after);
}

// ---------------------------------------------------------------- launch

bool wait_for_file(const fs::path& path) {
  for (int i = 0; i < 1000; ++i) {
    if (fs::exists(path)) return true;
    std::this_thread::sleep_for(10ms);
  }
  return false;
}

TEST(LaunchDetached, RunsTheProgramWithItsArgumentsUnchanged) {
  TempDir dir;
  // Spaces, quotes and shell characters reach the program as they are.
  fs::path file = dir.path() / "a b \"c\" $HOME;*";
  ASSERT_TRUE(launch_detached("/usr/bin/touch", {file.string()}));
  EXPECT_TRUE(wait_for_file(file));
  EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

TEST(LaunchDetached, LeavesNoChildBehind) {
  TempDir dir;
  ASSERT_TRUE(children_of_us().empty());
  ASSERT_TRUE(launch_detached("/usr/bin/touch", {(dir.path() / "done").string()}));
  // The intermediate process is reaped before the call returns, and the
  // program itself is not our child: nothing of ours, zombie or not, is left.
  EXPECT_TRUE(children_of_us().empty());
  EXPECT_TRUE(wait_for_file(dir.path() / "done"));
  EXPECT_TRUE(children_of_us().empty());
}

// Variables the program set for its own processes: a launched program sees
// the player's value, or none; the rest of the environment is inherited.
TEST(LaunchDetached, ProgramGetsThePlayersOwnVariablesBack) {
  TempDir dir;
  setenv("BRINDLET_TEST_OURS", "x11", 1);
  setenv("BRINDLET_TEST_DROPPED", "x11", 1);
  setenv("BRINDLET_TEST_INHERITED", "kept", 1);
  keep_from_launched_programs("BRINDLET_TEST_OURS", "wayland");
  keep_from_launched_programs("BRINDLET_TEST_DROPPED", std::nullopt);
  const fs::path out = dir.path() / "seen";
  ASSERT_TRUE(launch_detached("/bin/sh", {"-c",
                                          "echo \"${BRINDLET_TEST_OURS}|${BRINDLET_TEST_DROPPED-none}|"
                                          "${BRINDLET_TEST_INHERITED}\" > \"$0.part\" && mv \"$0.part\" \"$0\"",
                                          out.string()}));
  ASSERT_TRUE(wait_for_file(out));
  std::ifstream in(out);
  std::string seen;
  std::getline(in, seen);
  EXPECT_EQ(seen, "wayland|none|kept");
  // Our own process keeps what it set.
  EXPECT_STREQ(std::getenv("BRINDLET_TEST_OURS"), "x11");
  for (const char* name : {"BRINDLET_TEST_OURS", "BRINDLET_TEST_DROPPED", "BRINDLET_TEST_INHERITED"}) unsetenv(name);
}

// Launches /bin/sleep with an odd duration that marks it, and finds its pid.
std::optional<std::string> launch_marked_sleep(const std::string& marker) {
  if (!launch_detached("/bin/sleep", {marker})) return std::nullopt;
  const std::string wanted = std::string("/bin/sleep\0", 11) + marker + std::string(1, '\0');
  for (int i = 0; i < 500; ++i) {
    for (const fs::directory_entry& e : fs::directory_iterator("/proc")) {
      if (process_file(e.path() / "cmdline") == wanted) return e.path().filename().string();
    }
    std::this_thread::sleep_for(10ms);
  }
  return std::nullopt;
}

TEST(LaunchDetached, ProgramRunsInASessionOfItsOwn) {
  std::optional<std::string> pid = launch_marked_sleep("7." + std::to_string(::getpid()));
  ASSERT_TRUE(pid.has_value());
  std::optional<ProcStat> stat = read_stat(*pid);
  ::kill(static_cast<pid_t>(std::stol(*pid)), SIGKILL);
  ASSERT_TRUE(stat.has_value());
  EXPECT_NE(stat->ppid, ::getpid());
  EXPECT_NE(stat->session, static_cast<long>(::getsid(0)));
  // The intermediate process leads the new session, so the program itself
  // is no session leader and cannot take a controlling terminal.
  EXPECT_NE(stat->session, std::stol(*pid));
  EXPECT_EQ(stat->pgrp, stat->session);
}

TEST(LaunchDetached, FailsForAProgramThatCannotRun) {
  TempDir dir;
  write_file(dir.path() / "not-executable", "data");
  EXPECT_FALSE(launch_detached(dir.path() / "missing", {}));
  EXPECT_FALSE(launch_detached(dir.path() / "not-executable", {}));
  EXPECT_FALSE(launch_detached(dir.path(), {}));
  EXPECT_FALSE(launch_detached("", {}));
  EXPECT_FALSE(launch_detached("/usr/bin/touch", {std::string("a\0b", 3)}));
  EXPECT_TRUE(children_of_us().empty());
}

TEST(LaunchDetached, ProgramGetsOnlyTheStandardDescriptors) {
  TempDir dir;
  int leaky = ::open(dir.path().c_str(), O_RDONLY);  // no O_CLOEXEC on purpose
  ASSERT_GE(leaky, 0);
  std::optional<std::string> pid = launch_marked_sleep("8." + std::to_string(::getpid()));
  ::close(leaky);
  ASSERT_TRUE(pid.has_value());
  std::vector<int> fds;
  for (const fs::directory_entry& e : fs::directory_iterator("/proc/" + *pid + "/fd")) {
    fds.push_back(std::stoi(e.path().filename().string()));
  }
  ::kill(static_cast<pid_t>(std::stol(*pid)), SIGKILL);
  for (int fd : fds) EXPECT_LT(fd, 3) << "descriptor " << fd << " reached the program";
}

}  // namespace
}  // namespace brindlet
