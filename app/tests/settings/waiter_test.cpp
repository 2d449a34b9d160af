/*
 * Checks the waiter, a loop that watches for a game process and launches the program when one
 * appears, together with its settings reader, its lock folder and its lock file. Most loop tests
 * replace the outside world with FakeWorld, whose callbacks share one cycle counter: the autostart
 * question opens a cycle, then targets and processes are read, a launch may follow, and a sleep
 * closes it. The loop ends when autostart answers false, so a script of n true entries gives n
 * full cycles and one last question. The lock tests use real files in temporary folders, and
 * forked children where the lock must hold between processes.
 */
#include "settings/waiter.h"
#include "settings/settings.h"
#include "support/temp_folder.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace brindlet {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;

using TempDir = testing::TempFolder;

// Truncation makes a second call on the same path replace the old text, which the settings tests
// rely on. The stream closes on return, so a reader called next sees the whole text.
void write_file(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// ---------------------------------------------------------------- command line

TEST(IsWaiterCommandLine, OnlyExactlyFourEntriesWithTheExactOption) {
  struct Case {
    std::vector<std::string> args;
    bool waiter;
  };
  // The row of empty strings is accepted, so what counts is the number of entries and the exact
  // option in second place. A trailing space, other letter case, or the option one place later is
  // refused.
  const Case cases[] = {
      {{"/usr/bin/brindlet", "--wait-for-game", "app.brindlet", "/home/p/config.json"}, true},
      {{"", "--wait-for-game", "", ""}, true},
      {{"/usr/bin/brindlet", "--Wait-For-Game", "app.brindlet", "/c.json"}, false},
      {{"/usr/bin/brindlet", "--WAIT-FOR-GAME", "app.brindlet", "/c.json"}, false},
      {{"/usr/bin/brindlet", "--wait-for-game ", "app.brindlet", "/c.json"}, false},
      {{"/usr/bin/brindlet", "--wait-for-game", "app.brindlet"}, false},
      {{"/usr/bin/brindlet", "--wait-for-game", "app.brindlet", "/c.json", "x"}, false},
      {{"/usr/bin/brindlet", "app.brindlet", "--wait-for-game", "/c.json"}, false},
      {{"/usr/bin/brindlet"}, false},
      {{}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_waiter_command_line(c.args), c.waiter) << ::testing::PrintToString(c.args);
  }
}

// Negative times are clamped to zero, so the argument never carries a minus sign: both -1 and
// INT64_MIN give "--with-game=0".
TEST(WithGameArgument, DecimalSecondsWithoutSign) {
  EXPECT_EQ(with_game_argument(1700000000), "--with-game=1700000000");
  EXPECT_EQ(with_game_argument(0), "--with-game=0");
  EXPECT_EQ(with_game_argument(7), "--with-game=7");
  EXPECT_EQ(with_game_argument(-1), "--with-game=0");
  EXPECT_EQ(with_game_argument(INT64_MIN), "--with-game=0");
  EXPECT_EQ(with_game_argument(INT64_MAX), "--with-game=9223372036854775807");
}

// ---------------------------------------------------------------- settings

TEST(LoadTargetProcesses, FallsBackToTheDefaultsOnAnyFault) {
  TempDir dir;
  // The default names are spelled out here so that a changed list fails at once. The ASSERT stops
  // the test there, because the comparisons below are all made against this copy.
  const std::vector<std::string> defaults = {"PathOfExile", "PathOfExileSteam", "PathOfExile_x64",
                                             "PathOfExile_x64Steam", "PathOfExile_KG"};
  ASSERT_EQ(default_target_processes(), defaults);

  struct Case {
    const char* what;
    std::optional<std::string> text;  // nullopt: no file
  };
  // One bad entry spoils the whole list: ["game", 3] gives the defaults, not a list with just
  // "game".
  const Case cases[] = {
      {"missing file", std::nullopt},
      {"empty file", ""},
      {"not JSON", "{\"target_processes\": [\"game\""},
      {"JSON but not an object", "[\"game\"]"},
      {"no target_processes", "{\"other\": 1}"},
      {"target_processes is a text", "{\"target_processes\": \"game\"}"},
      {"target_processes is null", "{\"target_processes\": null}"},
      {"a non-text entry", "{\"target_processes\": [\"game\", 3]}"},
      {"a nested list", "{\"target_processes\": [[\"game\"]]}"},
  };
  for (const Case& c : cases) {
    fs::path file = dir.path() / "config.json";
    // All cases share one path, so the file of the previous case has to go first. Without this, a
    // case with no text would read its predecessor's file.
    fs::remove(file);
    if (c.text) write_file(file, *c.text);
    EXPECT_EQ(load_target_processes(file), defaults) << c.what;
  }
  // A folder where the file should be.
  fs::create_directory(dir.path() / "folder.json");
  // A folder exists under the path but can't be read as a file, which counts as a fault like the
  // others.
  EXPECT_EQ(load_target_processes(dir.path() / "folder.json"), defaults);
}

TEST(LoadTargetProcesses, TakesTheListFromTheSettings) {
  TempDir dir;
  fs::path file = dir.path() / "config.json";
  write_file(file, R"({"hotkey": "F5", "target_processes": ["MyGame", "Other.exe"], "x": {}})");
  EXPECT_THAT(load_target_processes(file), ElementsAre("MyGame", "Other.exe"));
  // An empty list is a valid choice and stays empty. It must not be mistaken for a fault, or a
  // user who cleared the list would get the defaults back.
  write_file(file, R"({"target_processes": []})");
  EXPECT_TRUE(load_target_processes(file).empty());
}

// ---------------------------------------------------------------- the cycle

// A scripted outside world: the autostart answer and the process list for each
// cycle, a clock that moves two seconds with every sleep, and a record of
// every launch.
struct FakeWorld {
  std::vector<bool> autostart;                      // per cycle; false after the end
  std::vector<std::vector<std::string>> processes;  // per cycle; none after the end
  std::vector<std::string> targets = {"game"};
  std::optional<fs::path> exe = fs::path("/opt/brindlet/brindlet");
  bool launch_succeeds = true;
  std::int64_t clock = 1700000000;

  // Starts at -1 because the autostart callback adds one before anything else reads it, which
  // makes the first cycle 0.
  int cycle = -1;  // index of the current cycle
  int autostart_calls = 0;
  int list_calls = 0;
  int sleeps = 0;
  std::vector<std::string> identifiers_asked;
  std::vector<fs::path> settings_read;
  struct Launch {
    int cycle;
    fs::path program;
    std::string argument;
  };
  std::vector<Launch> launches;
  // Called in each sleep, after the cycle's work: lets a test change things.
  std::function<void(int cycle)> on_sleep;

  // The callbacks capture this object by pointer, so it must outlive the returned deps and stay
  // where it is. In return, a test can change fields while the loop runs and read the counters
  // afterwards.
  WaiterDeps deps(const fs::path& lock_folder) {
    WaiterDeps d;
    d.autostart_enabled = [this](std::string_view identifier) {
      // Asking about autostart marks the start of a cycle. The process list and the launch record
      // use this index, so they are right only while the loop asks this question first.
      ++cycle;
      ++autostart_calls;
      identifiers_asked.emplace_back(identifier);
      // Past the end of the script the answer is false, which ends the loop. With {true, true} the
      // third question, at cycle 2, stops it, so no script can run forever.
      return cycle < static_cast<int>(autostart.size()) && autostart[cycle];
    };
    d.load_targets = [this](const fs::path& path) {
      settings_read.push_back(path);
      return targets;
    };
    d.list_processes = [this] {
      ++list_calls;
      std::vector<ProcessEntry> list;
      if (cycle < static_cast<int>(processes.size())) {
        // Process ids count up from 100 within one list and start again in the next cycle, so the
        // same name may carry another id from cycle to cycle.
        std::uint32_t pid = 100;
        for (const std::string& name : processes[cycle]) list.push_back({pid++, name});
      }
      return list;
    };
    d.current_exe = [this] { return exe; };
    d.launch = [this](const fs::path& program, const std::string& argument) {
      // The attempt is recorded before the result is given, so failed launches show up in
      // launch_cycles() too.
      launches.push_back({cycle, program, argument});
      return launch_succeeds;
    };
    d.now_seconds = [this] { return clock; };
    d.sleep = [this](std::chrono::milliseconds duration) {
      EXPECT_EQ(duration, std::chrono::milliseconds(2000));
      ++sleeps;
      // Two seconds match the 2000 ms checked above. The clock in cycle n is therefore its
      // starting value plus 2n, which the launch arguments are checked against.
      clock += 2;
      if (on_sleep) on_sleep(cycle);
    };
    d.lock_folder = lock_folder;
    return d;
  }

  std::vector<int> launch_cycles() const {
    std::vector<int> cycles;
    for (const Launch& l : launches) cycles.push_back(l.cycle);
    return cycles;
  }
};

// Each test gets its own lock folder, so waiters that share "test.identifier" can't shut each
// other out when tests run side by side.
class WaiterCycle : public ::testing::Test {
 protected:
  // The world is taken by reference because the callbacks write into it. The lock is gone when
  // wait_for_game returns, so a test may call this again.
  WaiterEnd run(FakeWorld& world, const fs::path& settings = "/data/config.json") {
    WaiterDeps deps = world.deps(locks_.path());
    return wait_for_game("test.identifier", settings, deps);
  }
  TempDir locks_;
};

// The target in FakeWorld is "game", so this list also relies on a name matching with ".exe"
// added.
const std::vector<std::string> kGame = {"bash", "game.exe"};
const std::vector<std::string> kNoGame = {"bash", "systemd"};

TEST_F(WaiterCycle, GameAlreadyRunningLaunchesInTheFirstCycleOnly) {
  FakeWorld world;
  world.autostart = {true, true, true};
  world.processes = {kGame, kGame, kGame};
  EXPECT_EQ(run(world), WaiterEnd::autostart_off);
  EXPECT_THAT(world.launch_cycles(), ElementsAre(0));
  ASSERT_EQ(world.launches.size(), 1u);
  EXPECT_EQ(world.launches[0].program, fs::path("/opt/brindlet/brindlet"));
  EXPECT_EQ(world.launches[0].argument, "--with-game=1700000000");
  // Cycles 0, 1 and 2 each end in a sleep. The fourth autostart question answers false and ends
  // the loop before another one.
  EXPECT_EQ(world.sleeps, 3);
}

TEST_F(WaiterCycle, EachStartOfTheGameLaunchesOnce) {
  FakeWorld world;
  world.autostart = {true, true, true, true, true, true, true};
  // Launches follow the change from absent to present. The game appears in cycle 1, stays in 2, is
  // gone in 3, returns in 4, is gone again with the empty list in 5, and returns in 6, where the
  // all-capitals name matches too.
  world.processes = {kNoGame, kGame, kGame, kNoGame, kGame, {}, {"GAME.EXE"}};
  EXPECT_EQ(run(world), WaiterEnd::autostart_off);
  EXPECT_THAT(world.launch_cycles(), ElementsAre(1, 4, 6));
  // Each launch carries the clock of its own cycle.
  ASSERT_EQ(world.launches.size(), 3u);
  // Cycle 1 comes after one sleep, so its clock is 1700000000 + 2. Cycles 4 and 6 add 8 and 12 in
  // the same way.
  EXPECT_EQ(world.launches[0].argument, "--with-game=1700000002");
  EXPECT_EQ(world.launches[1].argument, "--with-game=1700000008");
  EXPECT_EQ(world.launches[2].argument, "--with-game=1700000012");
}

TEST_F(WaiterCycle, NoGameNoLaunch) {
  FakeWorld world;
  world.autostart = {true, true, true};
  // Near misses: a suffix in mixed case, "game.Exe", doesn't match although "GAME.EXE" does, and
  // "gamer" shows that a target is not taken as a prefix.
  world.processes = {kNoGame, {"game.Exe"}, {"gamer"}};
  EXPECT_EQ(run(world), WaiterEnd::autostart_off);
  EXPECT_TRUE(world.launches.empty());
}

TEST_F(WaiterCycle, EmptyTargetListMeansNotRunning) {
  FakeWorld world;
  world.autostart = {true, true};
  world.processes = {kGame, kGame};
  // No targets means nothing can match, even with game.exe in the list. An empty list must not be
  // read as "match anything".
  world.targets = {};
  run(world);
  EXPECT_TRUE(world.launches.empty());
}

TEST_F(WaiterCycle, AutostartOffEndsAtTheStartOfTheNextCycle) {
  FakeWorld world;
  world.autostart = {true, true, false, true};
  // The game first shows up in cycle 2, just when autostart turns off. Since the question comes
  // before the list, it is never seen, and the true in cycle 3 is never reached.
  world.processes = {kNoGame, kNoGame, kGame, kGame};
  EXPECT_EQ(run(world), WaiterEnd::autostart_off);
  // Three questions but two lists, two settings reads and two sleeps: the third question ends the
  // loop before any other work.
  EXPECT_EQ(world.autostart_calls, 3);
  EXPECT_EQ(world.list_calls, 2);
  EXPECT_EQ(world.settings_read.size(), 2u);
  EXPECT_EQ(world.sleeps, 2);
  EXPECT_TRUE(world.launches.empty());
}

TEST_F(WaiterCycle, AutostartOffFromTheStartDoesNothing) {
  FakeWorld world;
  world.autostart = {false};
  world.processes = {kGame};
  EXPECT_EQ(run(world), WaiterEnd::autostart_off);
  EXPECT_EQ(world.autostart_calls, 1);
  EXPECT_EQ(world.list_calls, 0);
  // There is no sleep on the way out, so a waiter that isn't wanted leaves without a two second
  // delay.
  EXPECT_EQ(world.sleeps, 0);
  EXPECT_TRUE(world.launches.empty());
}

TEST_F(WaiterCycle, PassesTheIdentifierAndSettingsPathThrough) {
  FakeWorld world;
  world.autostart = {true, true};
  run(world, "/home/player/.local/share/app.brindlet/config.json");
  // Three questions against two settings reads, because the last question answers false and the
  // loop ends before the file is read again.
  EXPECT_THAT(world.identifiers_asked, ElementsAre("test.identifier", "test.identifier", "test.identifier"));
  EXPECT_THAT(world.settings_read, ElementsAre(fs::path("/home/player/.local/share/app.brindlet/config.json"),
                                               fs::path("/home/player/.local/share/app.brindlet/config.json")));
}

TEST_F(WaiterCycle, ClockBefore1970LaunchesWithZero) {
  FakeWorld world;
  world.autostart = {true};
  world.processes = {kGame};
  // One day before the epoch. The launch happens before the first sleep, so the argument is built
  // from exactly -86400 and clamped to zero.
  world.clock = -86400;
  run(world);
  ASSERT_EQ(world.launches.size(), 1u);
  EXPECT_EQ(world.launches[0].argument, "--with-game=0");
}

TEST_F(WaiterCycle, FailedLaunchIsNotRetriedUntilTheGameStartsAgain) {
  FakeWorld world;
  world.autostart = {true, true, true, true, true};
  world.processes = {kGame, kGame, kGame, kNoGame, kGame};
  world.launch_succeeds = false;
  EXPECT_EQ(run(world), WaiterEnd::autostart_off);
  // A failed attempt still uses up this run of the game: cycles 1 and 2 see it running and don't
  // try again. The gap in cycle 3 makes cycle 4 a new start.
  EXPECT_THAT(world.launch_cycles(), ElementsAre(0, 4));
}

TEST_F(WaiterCycle, NoProgramPathSkipsTheLaunchForThisStart) {
  FakeWorld world;
  world.autostart = {true, true, true, true};
  world.processes = {kGame, kGame, kNoGame, kGame};
  // With no path there is nothing to launch, so cycle 0 leaves no record, yet the game still
  // counts as seen.
  world.exe = std::nullopt;
  // The path turns up after the first cycle; the game is still the same run.
  world.on_sleep = [&world](int) { world.exe = fs::path("/opt/brindlet/brindlet"); };
  run(world);
  // Cycle 1 has a path but sees the same run, cycle 2 sees no game, and cycle 3 is a new start
  // with a path.
  EXPECT_THAT(world.launch_cycles(), ElementsAre(3));
}

TEST_F(WaiterCycle, ChangedTargetsInTheFileTakeEffectNextCycle) {
  TempDir dir;
  fs::path settings = dir.path() / "config.json";
  write_file(settings, R"({"target_processes": ["alpha"]})");
  FakeWorld world;
  world.autostart = {true, true, true};
  world.processes = {{"beta.exe"}, {"beta.exe"}, {"beta.exe"}};
  // The write falls into the sleep of cycle 0, so cycle 1 is the first to read the new list. A
  // waiter that read its settings once at the start would never launch here.
  world.on_sleep = [&](int cycle) {
    if (cycle == 0) write_file(settings, R"({"target_processes": ["BETA"]})");
  };
  WaiterDeps deps = world.deps(locks_.path());
  // Puts the real reader in place of the scripted one, so that the file on disk decides the
  // targets.
  deps.load_targets = load_target_processes;
  wait_for_game("test.identifier", settings, deps);
  // beta.exe runs all the time, but it becomes a target in cycle 1, which counts as a start. The
  // match ignores case: "BETA" finds beta.exe.
  EXPECT_THAT(world.launch_cycles(), ElementsAre(1));
}

TEST_F(WaiterCycle, BrokenSettingsUseTheDefaultTargets) {
  TempDir dir;
  struct Case {
    const char* what;
    std::optional<std::string> text;
  };
  const Case cases[] = {
      {"missing", std::nullopt},
      {"broken", "{not json"},
      {"wrong type", R"({"target_processes": {"a": 1}})"},
  };
  for (const Case& c : cases) {
    fs::path settings = dir.path() / "config.json";
    fs::remove(settings);
    if (c.text) write_file(settings, *c.text);
    FakeWorld world;
    world.autostart = {true, true, true};
    // Two different default names, one of them in capitals, with a process between them that is no
    // target. That gap makes cycle 2 a fresh start, hence launches in 0 and 2.
    world.processes = {{"PathOfExile_KG.exe"}, {"notepad.exe"}, {"PATHOFEXILESTEAM.EXE"}};
    WaiterDeps deps = world.deps(locks_.path());
    deps.load_targets = load_target_processes;
    wait_for_game("test.identifier", settings, deps);
    EXPECT_THAT(world.launch_cycles(), ElementsAre(0, 2)) << c.what;
  }
}

// The real process list and settings file in the loop: a child process that
// looks like a Wine game is found.
TEST(WaiterWithRealProcesses, FindsARunningProcessByItsName) {
  TempDir dir;
  fs::path settings = dir.path() / "config.json";
  write_file(settings, R"({"target_processes": ["BrindletWaiterProbe"]})");

  // A Windows path as the first argument, as Wine games show it. The name expected from the
  // process list is the part after the last backslash.
  std::string argv0 = "C:\\Games\\Probe\\BrindletWaiterProbe.exe";
  std::string seconds = "30";
  // execv takes pointers to writable characters, which is why the texts live in std::string
  // objects and are not passed as literals.
  char* child_argv[] = {argv0.data(), seconds.data(), nullptr};
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::execv("/bin/sleep", child_argv);
    ::_exit(127);
  }

  // The settings reader, process list and clock stay real. The replaced pieces keep the run short
  // and keep it from starting a real program.
  WaiterDeps deps = WaiterDeps::system();
  deps.lock_folder = dir.path();
  int cycle = 0;
  std::vector<std::string> arguments;
  // Here the sleep moves the counter, not this question. Cycles 0 and 1 run, and the third
  // question answers false.
  deps.autostart_enabled = [&](std::string_view) { return cycle < 2; };
  deps.launch = [&](const fs::path&, const std::string& argument) {
    arguments.push_back(argument);
    return true;
  };
  deps.sleep = [&](std::chrono::milliseconds) {
    // The child is killed after the first cycle, so the second sees the game gone. Waiting for it
    // also removes its entry from the process table.
    if (++cycle == 1) {
      ::kill(child, SIGKILL);
      ::waitpid(child, nullptr, 0);
      // Marks the child as already collected, so the cleanup below skips it. Passing -1 to kill
      // would signal every process this user may signal.
      child = -1;
    }
  };
  // The process may not show its new name until execv is done; wait for it.
  for (int i = 0; i < 200; ++i) {
    // Looks up to 200 times, 10 ms apart, so about two seconds at most. Matching the id as well as
    // the name keeps a leftover process of an earlier run from counting.
    bool seen = false;
    for (const ProcessEntry& p : list_processes()) {
      if (p.pid == static_cast<std::uint32_t>(child) && p.name == "BrindletWaiterProbe.exe") seen = true;
    }
    if (seen) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // Taken just before the run, so that the launch time can be held between two readings of the
  // same clock.
  std::int64_t before = unix_seconds_now();
  EXPECT_EQ(wait_for_game("test.identifier", settings, deps), WaiterEnd::autostart_off);
  // Reached with a live child when the loop ended before its first sleep, for example because the
  // lock was refused.
  if (child > 0) {
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
  }
  ASSERT_EQ(arguments.size(), 1u);
  ASSERT_TRUE(arguments[0].starts_with("--with-game="));
  // "--with-game=" is 12 characters long, so the rest is the number alone. It is checked for being
  // all digits before stoll, which would also accept a sign or leading spaces.
  std::string digits = arguments[0].substr(12);
  ASSERT_FALSE(digits.empty());
  EXPECT_EQ(digits.find_first_not_of("0123456789"), std::string::npos) << digits;
  std::int64_t launched_at = std::stoll(digits);
  EXPECT_GE(launched_at, before);
  EXPECT_LE(launched_at, unix_seconds_now());
}

TEST(WaiterDepsSystem, WiresEveryPiece) {
  WaiterDeps deps = WaiterDeps::system();
  EXPECT_TRUE(deps.autostart_enabled);
  EXPECT_TRUE(deps.load_targets);
  EXPECT_TRUE(deps.list_processes);
  EXPECT_TRUE(deps.current_exe);
  EXPECT_TRUE(deps.launch);
  EXPECT_TRUE(deps.now_seconds);
  EXPECT_TRUE(deps.sleep);
  // The folder is optional, so it is asserted before the next line looks into it.
  ASSERT_TRUE(deps.lock_folder);
  EXPECT_TRUE(deps.lock_folder->is_absolute());
  // The list holds at least the process running this test, so an empty one means that reading it
  // failed.
  EXPECT_FALSE(deps.list_processes().empty());
  EXPECT_EQ(deps.load_targets("/nonexistent/config.json"), default_target_processes());
}

// ---------------------------------------------------------------- the lock

// The temporary folder is every user's: the lock goes into a private folder
// of this user there, never straight into it.
TEST(WaiterLockFolder, RuntimeDirElseAPrivateFolderOfTheUser) {
  TempDir temp;
  // Builds an environment from a map, so the real variables of the test run have no influence. The
  // getter holds its own copy of the map and stays usable after this call.
  auto env = [&](std::map<std::string, std::string> vars) {
    Environment e;
    e.get = [vars](const char* name) -> std::optional<std::string> {
      auto it = vars.find(name);
      if (it == vars.end()) return std::nullopt;
      return it->second;
    };
    e.temp = temp.path();
    e.uid = ::geteuid();
    return e;
  };
  EXPECT_EQ(waiter_lock_folder(env({{"XDG_RUNTIME_DIR", "/run/user/1000"}})), fs::path("/run/user/1000"));
  const fs::path own = temp.path() / ("brindlet-" + std::to_string(::geteuid()));
  // Unset, empty and relative values all count as no runtime folder. The first round creates the
  // private folder and the later ones must accept it as it stands.
  for (const auto& vars :
       {std::map<std::string, std::string>{}, {{"XDG_RUNTIME_DIR", ""}}, {{"XDG_RUNTIME_DIR", "relative/dir"}}}) {
    EXPECT_EQ(waiter_lock_folder(env(vars)), own);
  }
  struct stat info {};
  ASSERT_EQ(::stat(own.c_str(), &info), 0);
  // The mask drops the file type bits and leaves the permissions: full access for the owner, none
  // for anyone else.
  EXPECT_EQ(info.st_mode & 0777, 0700u);
  // A folder of that name that another user made is not used.
  fs::remove_all(own);
  fs::create_directory(own);
  // Giving a folder to another user id needs root rights on Linux, so this assertion holds just
  // for a run that has them.
  ASSERT_EQ(::chown(own.c_str(), 4242, 4242), 0);
  EXPECT_FALSE(waiter_lock_folder(env({})));
}

// Anything but a regular file of ours under the lock's name makes the
// waiter say so and end; only another waiter's lock is an ordinary end.
TEST(WaiterLock, APlantedNameIsAProblemNotABusyLock) {
  // Each plant function puts something at the lock's path before the attempt. An ASSERT inside it
  // leaves that function, not the whole test.
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> plant;
    const char* problem;  // the end of the sentence
  };
  const Case cases[] = {
      {"a link", [](const fs::path& p) { fs::create_symlink("/tmp/elsewhere", p); },
       "can't be opened: Too many levels of symbolic links"},
      {"a pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); }, "is not a regular file"},
      {"a folder", [](const fs::path& p) { fs::create_directory(p); }, "can't be opened: Is a directory"},
      {"another user's file",
       [](const fs::path& p) {
         std::ofstream(p) << "";
         ASSERT_EQ(::chown(p.c_str(), 4242, 4242), 0);
       },
       "belongs to another user"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    // The lock file is named after the identifier with "-waiting" added. The planted entry must
    // have exactly this name or the attempt would simply create its own file beside it.
    const fs::path file = dir.path() / "app.brindlet-waiting";
    c.plant(file);
    WaiterLockAttempt got = attempt_waiter_lock("app.brindlet", dir.path());
    EXPECT_FALSE(got.lock);
    EXPECT_THAT(got.problem, ::testing::EndsWith(c.problem));
    // The waiter ends at once with that problem, whatever else holds.
    WaiterDeps deps;
    // Only these two pieces are set. Autostart says yes, so the end can't come from there, and the
    // process list stays unset because the loop must not get that far.
    deps.lock_folder = dir.path();
    deps.autostart_enabled = [](std::string_view) { return true; };
    std::string why;
    EXPECT_EQ(wait_for_game("app.brindlet", "/none/config.json", deps, &why), WaiterEnd::lock_unusable);
    // The caller gets the same sentence as from the direct attempt, so the reason reaches it
    // unchanged.
    EXPECT_EQ(why, got.problem);
  }
  // Held by another waiter: no problem, an ordinary end.
  TempDir dir;
  std::optional<WaiterLock> held = attempt_waiter_lock("app.brindlet", dir.path()).lock;
  ASSERT_TRUE(held);
  WaiterLockAttempt busy = attempt_waiter_lock("app.brindlet", dir.path());
  EXPECT_FALSE(busy.lock);
  // The empty problem is what tells a busy lock from an unusable one, since both come without a
  // lock.
  EXPECT_EQ(busy.problem, "");
}

TEST(WaiterLock, OneHolderPerIdentifier) {
  TempDir dir;
  std::optional<WaiterLock> first = attempt_waiter_lock("app.brindlet", dir.path()).lock;
  ASSERT_TRUE(first.has_value());
  // The second attempt is refused within the same process. Record locks set with fcntl never
  // conflict inside one process, so they alone would not pass here.
  EXPECT_FALSE(attempt_waiter_lock("app.brindlet", dir.path()).lock.has_value());
  std::optional<WaiterLock> other = attempt_waiter_lock("app.other", dir.path()).lock;
  EXPECT_TRUE(other.has_value());
  EXPECT_TRUE(fs::is_regular_file(dir.path() / "app.brindlet-waiting"));
  EXPECT_TRUE(fs::is_regular_file(dir.path() / "app.other-waiting"));

  // Moving keeps the lock; dropping it frees the identifier.
  WaiterLock moved = std::move(*first);
  // Destroys the object that was moved from. It no longer owns anything, so this must not release
  // the lock that moved now holds.
  first.reset();
  EXPECT_FALSE(attempt_waiter_lock("app.brindlet", dir.path()).lock.has_value());
  moved = std::move(*other);  // releases app.brindlet, now holds app.other
  // The lock won here is a temporary and is released at the end of the statement, so it leaves
  // nothing held for later checks.
  EXPECT_TRUE(attempt_waiter_lock("app.brindlet", dir.path()).lock.has_value());
  EXPECT_FALSE(attempt_waiter_lock("app.other", dir.path()).lock.has_value());
}

TEST(WaiterLock, FileIsPrivate) {
  TempDir dir;
  // With the mask cleared, the permissions are the ones the lock code asks for. The usual mask 022
  // would hide group write access, for instance. It is restored before any ASSERT can leave the
  // test.
  mode_t old = ::umask(0);
  std::optional<WaiterLock> lock = attempt_waiter_lock("app.brindlet", dir.path()).lock;
  ::umask(old);
  ASSERT_TRUE(lock.has_value());
  struct stat info {};
  ASSERT_EQ(::stat((dir.path() / "app.brindlet-waiting").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST(WaiterLock, RefusesIdentifiersThatAreNotPlainNames) {
  TempDir dir;
  // The folder must exist, or "sub/app" would fail merely because its parent is missing and prove
  // nothing about the check of the name.
  fs::create_directory(dir.path() / "sub");
  // The last name is given with its length, 3, to keep the zero byte. As a C string it would end
  // after "a".
  for (std::string_view bad :
       {std::string_view(""), std::string_view("."), std::string_view(".."), std::string_view("sub/app"),
        std::string_view("../app"), std::string_view("/tmp/app"), std::string_view("a\0b", 3)}) {
    EXPECT_FALSE(attempt_waiter_lock(bad, dir.path()).lock.has_value()) << ::testing::PrintToString(std::string(bad));
  }
  EXPECT_FALSE(fs::exists(dir.path() / "sub" / "app-waiting"));
  // A name cut at its zero byte would lose the suffix too and leave a file called just "a".
  EXPECT_FALSE(fs::exists(dir.path() / "a"));
}

TEST(WaiterLock, DoesNotFollowASymlink) {
  TempDir dir;
  fs::path target = dir.path() / "elsewhere";
  fs::create_symlink(target, dir.path() / "app.brindlet-waiting");
  EXPECT_FALSE(attempt_waiter_lock("app.brindlet", dir.path()).lock.has_value());
  // The link points to nothing. Opening it with creation allowed would make the target, so its
  // absence shows that the link was not followed.
  EXPECT_FALSE(fs::exists(target));
}

TEST(WaiterLock, MissingFolderMeansNoLock) {
  TempDir dir;
  // The folder is not created on the way; the caller must name one that exists.
  EXPECT_FALSE(attempt_waiter_lock("app.brindlet", dir.path() / "missing").lock.has_value());
}

TEST(WaiterLock, SecondWaiterEndsAtOnce) {
  TempDir dir;
  std::optional<WaiterLock> held = attempt_waiter_lock("app.brindlet", dir.path()).lock;
  ASSERT_TRUE(held.has_value());
  FakeWorld world;
  world.autostart = {true, true};
  world.processes = {kGame, kGame};
  WaiterDeps deps = world.deps(dir.path());
  EXPECT_EQ(wait_for_game("app.brindlet", "/c.json", deps), WaiterEnd::lock_unavailable);
  // The lock is taken before the first question about autostart, so a second waiter leaves without
  // touching settings, processes or the clock.
  EXPECT_EQ(world.autostart_calls, 0);
  EXPECT_EQ(world.list_calls, 0);
  EXPECT_TRUE(world.launches.empty());

  // A waiter for another identifier runs beside it.
  FakeWorld other;
  other.autostart = {true};
  other.processes = {kGame};
  WaiterDeps other_deps = other.deps(dir.path());
  EXPECT_EQ(wait_for_game("app.other", "/c.json", other_deps), WaiterEnd::autostart_off);
  EXPECT_EQ(other.launches.size(), 1u);

  // The waiter lets its lock go when it ends.
  EXPECT_TRUE(attempt_waiter_lock("app.other", dir.path()).lock.has_value());
  // An identifier that names no file can have no lock: that waiter cannot run.
  EXPECT_EQ(wait_for_game("bad/identifier", "/c.json", other_deps), WaiterEnd::lock_unusable);
}

// Exit status of a forked child that tries to take the lock: 0 when it got it.
int child_tries_lock(const fs::path& folder, const char* identifier) {
  pid_t child = ::fork();
  // _exit leaves without running destructors or exit handlers, so the child doesn't tear down the
  // copies of the parent's objects that it got from fork.
  if (child == 0) ::_exit(attempt_waiter_lock(identifier, folder).lock.has_value() ? 0 : 1);
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child ended by a signal gives -1, which matches neither expected answer and so fails the
  // check.
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST(WaiterLock, HeldAcrossProcesses) {
  TempDir dir;
  {
    std::optional<WaiterLock> held = attempt_waiter_lock("app.brindlet", dir.path()).lock;
    ASSERT_TRUE(held.has_value());
    // Refused for the held identifier while the other one is free, so the lock belongs to the name
    // and not to the folder.
    EXPECT_EQ(child_tries_lock(dir.path(), "app.brindlet"), 1);
    EXPECT_EQ(child_tries_lock(dir.path(), "app.other"), 0);
  }
  EXPECT_EQ(child_tries_lock(dir.path(), "app.brindlet"), 0);

  // A child holds the lock until it dies; then the lock is free again.
  int ready[2];
  // The pipe tells the parent when the child has made its attempt. Without it, the parent could
  // try first and win the lock itself.
  ASSERT_EQ(::pipe(ready), 0);
  pid_t holder = ::fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    ::close(ready[0]);
    // The lock has to stay in this scope while the child pauses below; as a temporary it would be
    // gone before the parent looked.
    std::optional<WaiterLock> lock = attempt_waiter_lock("app.brindlet", dir.path()).lock;
    char got = lock ? 'y' : 'n';
    if (::write(ready[1], &got, 1) != 1) ::_exit(2);
    while (true) ::pause();
  }
  ::close(ready[1]);
  char got = 0;
  // Blocks until the child reports. The parent has closed its own writing end, so a child that
  // dies early makes read return 0 instead of leaving the test hanging.
  ASSERT_EQ(::read(ready[0], &got, 1), 1);
  ::close(ready[0]);
  EXPECT_EQ(got, 'y');
  EXPECT_FALSE(attempt_waiter_lock("app.brindlet", dir.path()).lock.has_value());
  ::kill(holder, SIGKILL);
  ::waitpid(holder, nullptr, 0);
  // SIGKILL gives the child no chance to clean up, so the system itself must free the lock. The
  // wait above makes sure that the process has ended before this attempt.
  EXPECT_TRUE(attempt_waiter_lock("app.brindlet", dir.path()).lock.has_value());
}

}  // namespace
}  // namespace brindlet
