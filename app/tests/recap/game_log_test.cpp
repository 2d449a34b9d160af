/*
 * Checks how the game's log file is found and then followed, using real files, links and processes
 * in temporary folders. The first tests take the lookups one by one: the log in a game folder, the
 * folder named in game-folder.txt, the Steam and Wine places, and the executable behind a process
 * id. The Follower tests then change a file or a fixture field, call pass() and look at the log
 * state in Shared and the recorded "log" events. The last test runs the same work in a thread
 * until the quitting flag is set.
 */
#include "recap/game_log.h"
#include "platform/linux/wine_prefix.h"
#include "shell/shared.h"
#include "support/temp_folder.h"
#include "support/test_files.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

namespace brindlet {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

using TempFolder = testing::TempFolder;

// Replaces the whole file and makes its folders first. Binary mode keeps the bytes as given, and
// the stream closes on return, so the next read sees the full text.
void write_text(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

// Opens and closes the file anew for the append, so the bytes are there for a pass that follows
// directly. The folder must exist already.
void append_text(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out << text;
}

Environment make_env(std::map<std::string, std::string> vars) {
  Environment env;
  // The function owns the map, so the environment stays valid after make_env returns. A variable
  // that is not in the map gives nullopt, which is different from one set to an empty string.
  env.get = [vars = std::move(vars)](const char* name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
  env.temp = "/tmp";
  return env;
}

// One complete line, with its line feed, that the follower turns into one session with one zone.
const std::string kZoneLine =
    "2025/12/12 13:01:30 1004484500 2caa22da [DEBUG Client 1157464] Generating level 1 area \"G1_1\" with seed 1\n";

// A game folder with a log file.
fs::path make_game(const fs::path& folder, const char* log_name = "Client.txt", const std::string& text = kZoneLine) {
  write_text(folder / "logs" / log_name, text);
  // Answers the log file and not the game folder, since the lookups are compared with the log's
  // path.
  return folder / "logs" / log_name;
}

TEST(ClientLogPath, PrefersClientTxtAndNeedsARegularFile) {
  TempFolder tmp;
  fs::path game = tmp.path() / "game";
  EXPECT_FALSE(client_log_path(game));
  fs::create_directories(game / "logs" / "Client.txt");  // a folder does not count
  EXPECT_FALSE(client_log_path(game));
  // Client.txt is still a folder at this point, so the second name is taken.
  fs::path latest = make_game(game, "LatestClient.txt");
  EXPECT_EQ(client_log_path(game), latest);
  // Removes the folder, which is empty, to free the name for the link; create_symlink throws if
  // the name is taken.
  fs::remove(game / "logs" / "Client.txt");
  write_text(tmp.path() / "elsewhere.txt", "x");
  fs::create_symlink(tmp.path() / "elsewhere.txt", game / "logs" / "Client.txt");  // links followed
  EXPECT_EQ(client_log_path(game), game / "logs" / "Client.txt");
  fs::remove(tmp.path() / "elsewhere.txt");  // a dangling link does not count
  EXPECT_EQ(client_log_path(game), latest);
}

TEST(GameFolderFile, ReadsOneTrimmedAbsoluteFolder) {
  TempFolder tmp;
  // The file lies beside config.json: the last part of the path is replaced and the folder kept.
  fs::path file = game_folder_file(tmp.path() / "config.json");
  EXPECT_EQ(file, tmp.path() / "game-folder.txt");
  EXPECT_FALSE(read_game_folder_file(file));  // missing
  // White space around the path is trimmed, but a control character inside it refuses the whole
  // text. The case with a zero byte passes its length, 8 characters + 1 zero byte + 1 letter = 10,
  // because the literal would otherwise end at the zero byte and look like a good path.
  struct Case {
    std::string text;
    std::optional<fs::path> folder;
  } cases[] = {
      {"/games/Path of Exile 2", fs::path("/games/Path of Exile 2")},
      {"  /games/Path of Exile 2 \r\n", fs::path("/games/Path of Exile 2")},
      {"/spiel/\xC3\xA9t\xC3\xA9", fs::path("/spiel/\xC3\xA9t\xC3\xA9")},
      {"", std::nullopt},
      {" \n", std::nullopt},
      {"relative/game", std::nullopt},
      {"/games/\xFF", std::nullopt},  // not UTF-8
      {"/games/a\nb", std::nullopt},  // a control character inside
      {std::string("/games/a\0b", 10), std::nullopt},
  };
  for (const Case& c : cases) {
    write_text(file, c.text);
    EXPECT_EQ(read_game_folder_file(file), c.folder) << c.text;
  }
}

TEST(InstalledGameLog, SteamLibrariesThenWinePrefixes) {
  TempFolder tmp;
  fs::path home = tmp.path() / "home";
  fs::create_directories(home);
  auto env = [&](std::map<std::string, std::string> extra = {}) {
    // The places are added from the weakest to the strongest while the earlier ones stay, so each
    // new answer shows that the new place goes before those already there.
    extra["HOME"] = home.string();
    return make_env(extra);
  };
  EXPECT_FALSE(installed_game_log(env()));
  // Without HOME and WINEPREFIX there is no place to start from, and the answer is empty.
  EXPECT_FALSE(installed_game_log(make_env({})));

  // Wine prefix ~/.wine, the standalone client.
  fs::path wine_game = home / ".wine/drive_c/Program Files (x86)/Grinding Gear Games/Path of Exile 2";
  fs::path wine_log = make_game(wine_game, "LatestClient.txt");
  EXPECT_EQ(installed_game_log(env()), wine_log);
  // $WINEPREFIX replaces ~/.wine; Steam for Windows inside it.
  fs::path prefix = tmp.path() / "prefix";
  fs::path prefix_log = make_game(prefix / "drive_c/Program Files/Steam/steamapps/common/Path of Exile 2");
  // The log under ~/.wine still exists here, so this shows that the variable replaces that prefix
  // and not just adds to it.
  EXPECT_EQ(installed_game_log(env({{"WINEPREFIX", prefix.string()}})), prefix_log);

  // A Steam library named in libraryfolders.vdf comes before Wine.
  fs::path library = tmp.path() / "mnt" / "SteamLibrary";
  fs::path library_log = make_game(library / "steamapps/common/Path of Exile 2");
  write_text(home / ".steam/steam/steamapps/libraryfolders.vdf",
             "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" + library.string() + "\"\n\t}\n}\n");
  EXPECT_EQ(installed_game_log(env()), library_log);
  // The Steam root itself comes first.
  fs::path root_log = make_game(home / ".local/share/Steam/steamapps/common/Path of Exile 2");
  EXPECT_EQ(installed_game_log(env()), root_log);
}

TEST(WinePrefixPath, MapsDrivePathsThroughDosdevices) {
  const fs::path prefix = "/p";
  // Both kinds of slash are taken, the drive letter is made lower case, and doubled separators and
  // "." drop out: D:\\x\.\y.exe becomes d:/x/y.exe below dosdevices. A bare name, a network share,
  // a drive that is no letter and a drive without a path give nothing.
  struct Case {
    const char* windows;
    std::optional<fs::path> path;
  } cases[] = {
      {"C:\\Games\\Path of Exile 2\\PathOfExile.exe",
       fs::path("/p/dosdevices/c:/Games/Path of Exile 2/PathOfExile.exe")},
      {"z:/home/a/PathOfExile.exe", fs::path("/p/dosdevices/z:/home/a/PathOfExile.exe")},
      {"D:\\\\x\\.\\y.exe", fs::path("/p/dosdevices/d:/x/y.exe")},
      {"PathOfExile.exe", std::nullopt},
      {"\\\\server\\share\\x.exe", std::nullopt},
      {"1:\\x.exe", std::nullopt},
      {"C:", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(wine_prefix_path(c.windows, prefix), c.path) << c.windows;
}

// Starts /bin/sleep with the given argv[0] and environment.
pid_t spawn_sleeper(const std::string& argv0, const std::vector<std::string>& environment) {
  // The program sleeps for 30 seconds, long enough to be examined, and ends by itself if nobody
  // stops it.
  std::vector<std::string> args = {argv0, "30"};
  std::vector<char*> argv, envp;
  // The pointers lead into the strings of args and env, so neither vector may change before the
  // spawn. Both lists end with a null pointer, as posix_spawn requires.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env = environment;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  // The program that runs is /bin/sleep whatever argv[0] says, which lets a test give a process
  // the command line of a Windows game. Callers check for the -1 of a failed spawn.
  if (::posix_spawn(&pid, "/bin/sleep", nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
  // The new program's arguments show in /proc a moment after the spawn returns.
  for (int i = 0; i < 500 && testing::read_file("/proc/" + std::to_string(pid) + "/cmdline").rfind(argv0, 0) != 0;
       ++i) {
    // At most 500 waits of 2 ms, about a second. The arguments in cmdline are separated by zero
    // bytes, so the loop compares just the beginning with argv0.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return pid;
}

// Kills the process and then collects it with waitpid; without that it would stay as a zombie with
// its id in use.
void stop(pid_t pid) {
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
}

TEST(GameExePath, FollowsTheWindowsPathIntoTheProcessPrefix) {
  TempFolder tmp;
  fs::path prefix = tmp.path() / "pfx";
  fs::create_directories(prefix / "drive_c");
  fs::create_directories(prefix / "dosdevices");
  // The link is relative and is resolved from the dosdevices folder, so "../drive_c" leads to the
  // prefix's own drive_c.
  fs::create_symlink("../drive_c", prefix / "dosdevices" / "c:");
  fs::path game = prefix / "drive_c" / "Games" / "Path of Exile 2";
  make_game(game);

  // The prefix is set in the sleeper's environment and not in the test's, so it has to be read
  // from the process itself.
  pid_t wine = spawn_sleeper("C:\\Games\\Path of Exile 2\\PathOfExile.exe", {"WINEPREFIX=" + prefix.string()});
  ASSERT_GT(wine, 0);
  std::optional<fs::path> exe = game_exe_path(static_cast<std::uint32_t>(wine));
  ASSERT_TRUE(exe);
  // The answer has its links resolved. The executable is never created, so canonical is applied to
  // the game folder, which exists, and the name is added after it.
  EXPECT_EQ(*exe, fs::canonical(game) / "PathOfExile.exe");
  EXPECT_EQ(client_log_path(exe->parent_path()), fs::canonical(game) / "logs" / "Client.txt");
  stop(wine);

  fs::path compat = tmp.path() / "compat";
  fs::create_directories(compat);
  // With STEAM_COMPAT_DATA_PATH the prefix is the pfx folder below it. Here that is a link to the
  // first prefix, so the expected executable stays the same.
  fs::create_directory_symlink(prefix, compat / "pfx");
  pid_t proton =
      spawn_sleeper("c:/Games/Path of Exile 2/PathOfExile.exe", {"STEAM_COMPAT_DATA_PATH=" + compat.string()});
  ASSERT_GT(proton, 0);
  exe = game_exe_path(static_cast<std::uint32_t>(proton));
  ASSERT_TRUE(exe);
  EXPECT_EQ(*exe, fs::canonical(game) / "PathOfExile.exe");
  stop(proton);

  pid_t native = spawn_sleeper((game / "PathOfExile.exe").string(), {});
  ASSERT_GT(native, 0);
  // An absolute Linux path in argv[0] is answered as it stands, with no prefix in the environment.
  EXPECT_EQ(game_exe_path(static_cast<std::uint32_t>(native)), game / "PathOfExile.exe");
  stop(native);

  pid_t plain = spawn_sleeper("sleep", {});
  ASSERT_GT(plain, 0);
  // "sleep" is no absolute path of either kind, so the answer is the program that really runs.
  EXPECT_EQ(game_exe_path(static_cast<std::uint32_t>(plain)), fs::canonical("/bin/sleep"));
  stop(plain);
}

// The follower with sources the test controls.
class Follower : public ::testing::Test {
 protected:
  // Only the folder is made, without a config.json in it; the follower needs it to write
  // game-folder.txt there.
  Follower() : shared_(tmp_.path() / "data" / "config.json") { fs::create_directories(tmp_.path() / "data"); }

  // The functions capture the fixture, so a test changes a field and the next pass sees it. The
  // counters tell how often the follower really asked, which is how the tests catch needless
  // lookups.
  GameLogSources sources() {
    GameLogSources s;
    s.running_game = [this] { return game_; };
    s.game_exe = [this](std::uint32_t pid) -> std::optional<fs::path> {
      ++exe_lookups_;
      auto it = exes_.find(pid);
      if (it == exes_.end()) return std::nullopt;
      return it->second;
    };
    s.installed_log = [this] {
      ++installed_lookups_;
      return installed_;
    };
    s.now = [this] { return now_; };
    return s;
  }

  // Counts the events and checks them on the way: they must be "log" events for the main window
  // without a payload.
  std::size_t log_events() const {
    std::size_t n = 0;
    for (const PostedEvent& e : events_.events()) {
      EXPECT_EQ(e.name, "log");
      EXPECT_EQ(e.window, "main");
      EXPECT_EQ(e.payload, "null");
      ++n;
    }
    return n;
  }

  fs::path folder_file() const { return tmp_.path() / "data" / "game-folder.txt"; }

  // Has to stay before shared_: members are built in this order, and the constructor gives shared_
  // a path inside this folder.
  TempFolder tmp_;
  Shared shared_;
  RecordingEventSender events_;
  std::optional<RunningGame> game_;
  std::map<std::uint32_t, fs::path> exes_;
  std::optional<fs::path> installed_;
  // Time stands still unless a test moves it, so waiting periods can be checked without real
  // waiting.
  Clock::time_point now_{};
  int exe_lookups_ = 0;
  int installed_lookups_ = 0;
};

TEST_F(Follower, TheFirstPassAlwaysSendsLog) {
  GameLogFollower follower(shared_.recap, shared_.settings, events_, sources());
  follower.pass();
  // The event comes although no log was found: the state has changed from not looked to looked.
  // The two passes after it change nothing and stay silent.
  EXPECT_EQ(log_events(), 1u);
  EXPECT_TRUE(shared_.recap.log_state.copy().looked);
  EXPECT_FALSE(shared_.recap.log_state.copy().path);
  follower.pass();
  follower.pass();
  EXPECT_EQ(log_events(), 1u);
  EXPECT_EQ(installed_lookups_, 3);  // looked for again every pass while nothing is known
}

TEST_F(Follower, GameFolderFileFirstThenTheRunningGameWins) {
  fs::path listed = tmp_.path() / "listed";
  fs::path listed_log = make_game(listed);
  write_text(folder_file(), listed.string() + "\n");
  // Present as a rival: the folder from game-folder.txt must win, and the installed log must not
  // even be looked up.
  installed_ = make_game(tmp_.path() / "installed");

  GameLogFollower follower(shared_.recap, shared_.settings, events_, sources());
  EXPECT_EQ(follower.candidate(), listed_log);
  follower.pass();
  EXPECT_EQ(installed_lookups_, 0);
  EXPECT_EQ(shared_.recap.log_state.copy().path, listed_log);
  ASSERT_EQ(shared_.recap.log_state.copy().sessions.size(), 1u);

  // A running game elsewhere: its folder is written down and its log read.
  fs::path running = tmp_.path() / "running game";
  fs::path running_log =
      make_game(running, "LatestClient.txt",
                "2025/12/12 15:00:00 1 2 [DEBUG Client 1] Generating level 9 area \"X\" with seed 3\n");
  // The second number is the process id, the key under which the executable is entered in exes_ on
  // the next line.
  game_ = RunningGame{77, 4242};
  exes_[4242] = running / "PathOfExile.exe";
  follower.pass();
  EXPECT_EQ(follower.candidate(), running_log);
  EXPECT_EQ(testing::read_file(folder_file()), running.string());
  GameLog log = shared_.recap.log_state.copy();
  EXPECT_EQ(log.path, running_log);
  ASSERT_EQ(log.sessions.size(), 1u);
  EXPECT_EQ(log.sessions[0].zones.at(0).id, "X");  // rebuilt from the new file
  // One event for the first pass and one for the change to the new file.
  EXPECT_EQ(log_events(), 2u);

  // The same window is examined once.
  follower.pass();
  follower.pass();
  EXPECT_EQ(exe_lookups_, 1);
  // A new window of a game whose folder has no log changes nothing.
  game_ = RunningGame{78, 4243};
  exes_[4243] = tmp_.path() / "no logs" / "PathOfExile.exe";
  follower.pass();
  EXPECT_EQ(exe_lookups_, 2);
  EXPECT_EQ(follower.candidate(), running_log);
}

TEST_F(Follower, TheProgramsSourcesLookAtTheEnginesGameWindow) {
  fs::path game = tmp_.path() / "game";
  fs::path log_file = make_game(game);
  pid_t running = spawn_sleeper((game / "PathOfExile.exe").string(), {});
  ASSERT_GT(running, 0);
  GameLogFollower follower(shared_.recap, shared_.settings, events_, GameLogSources::system(shared_.helper));
  follower.pass();
  // The program's own sources also look for an installed game on the machine that runs the test,
  // so the candidate may be something; it just must not be this log.
  EXPECT_NE(follower.candidate(), log_file);
  // A window that names no process has nothing to look at, and is looked at
  // again once it does.
  shared_.helper.game_window.replace(GameWindow{"PathOfExile", 7, 800, 600, true});
  follower.pass();
  EXPECT_NE(follower.candidate(), log_file);
  // The window is the same as before and gains a process id. Had the earlier pass marked window 7
  // as examined, the game would not be found now.
  shared_.helper.game_window.replace(GameWindow{"PathOfExile", 7, 800, 600, true, static_cast<std::uint32_t>(running)});
  follower.pass();
  EXPECT_EQ(follower.candidate(), log_file);
  EXPECT_EQ(testing::read_file(folder_file()), game.string());
  EXPECT_EQ(shared_.recap.log_state.copy().path, log_file);
  stop(running);
}

TEST_F(Follower, AFailedFileIsLookedForAgainAtMostEveryTenSeconds) {
  fs::path game = tmp_.path() / "game";
  fs::path log_file = make_game(game);
  write_text(folder_file(), game.string());
  game_ = RunningGame{5, 99};  // a window whose process cannot be read
  GameLogFollower follower(shared_.recap, shared_.settings, events_, sources());
  // The clock starts at 0 s with this pass, which reads game-folder.txt. The file fails at 1 s,
  // nothing is looked for at 6 s, and at 10 s both the file and the window are examined again.
  follower.pass();
  EXPECT_EQ(exe_lookups_, 1);
  ASSERT_EQ(follower.candidate(), log_file);

  fs::rename(game / "logs" / "Client.txt", tmp_.path() / "away.txt");
  // A folder under the log's name makes the read fail even for a user who may read everything,
  // which changed permissions would not do.
  fs::create_directory(game / "logs" / "Client.txt");  // now a folder: reading fails
  now_ += std::chrono::seconds(1);
  follower.pass();
  EXPECT_FALSE(follower.candidate());
  EXPECT_EQ(shared_.recap.log_state.copy().path, log_file);  // what was read stays

  fs::remove(game / "logs" / "Client.txt");
  fs::rename(tmp_.path() / "away.txt", game / "logs" / "Client.txt");
  now_ += std::chrono::seconds(5);  // 6 s after the last read of game-folder.txt
  follower.pass();
  EXPECT_FALSE(follower.candidate());
  EXPECT_EQ(exe_lookups_, 1);

  now_ += std::chrono::seconds(4);  // 10 s
  follower.pass();
  EXPECT_EQ(follower.candidate(), log_file);
  EXPECT_EQ(exe_lookups_, 2);  // the window is looked at again too
  now_ += std::chrono::seconds(30);
  follower.pass();
  EXPECT_EQ(exe_lookups_, 2);  // no failure since: nothing more
}

TEST_F(Follower, ALogAppendedLineByLineSendsOneEventPerRecognisingPass) {
  const std::string excerpt =
      testing::read_file(fs::path(BRINDLET_TEST_DATA) / "logs" / "FullCampaign-Client.excerpt-lines207-686.txt");
  ASSERT_FALSE(excerpt.empty());
  fs::path log_file = tmp_.path() / "game" / "logs" / "Client.txt";
  write_text(log_file, "");
  installed_ = log_file;

  GameLogFollower follower(shared_.recap, shared_.settings, events_, sources());
  follower.pass();
  ASSERT_EQ(log_events(), 1u);

  // The expected state is built by giving the same lines straight to apply_log_line, so the
  // follower is measured against the parser and not against fixed numbers.
  GameLog expected;
  std::size_t expected_events = 1;
  std::istringstream lines(excerpt);
  std::string line;
  int lines_fed = 0;
  while (std::getline(lines, line)) {
    // Half a line first: nothing happens until its line feed arrives.
    std::size_t half = line.size() / 2;
    // A line of 9 characters is written as 4 and then 5 with the line end. The first pass must
    // keep the unfinished part without sending an event.
    append_text(log_file, line.substr(0, half));
    follower.pass();
    EXPECT_EQ(log_events(), expected_events) << line;
    append_text(log_file, line.substr(half) + "\r\n");
    follower.pass();
    // A line that the parser does not recognise changes no state and must not cause an event, so
    // the expected count rises only here.
    if (apply_log_line(expected, line)) ++expected_events;
    ASSERT_EQ(log_events(), expected_events) << line;
    ++lines_fed;
  }
  EXPECT_EQ(lines_fed, 480);
  GameLog got = shared_.recap.log_state.copy();
  EXPECT_EQ(got.sessions, expected.sessions);
  EXPECT_EQ(got.afk_since, expected.afk_since);
  // The position has reached the end of the file and nothing is pending, because the last line was
  // written with its line feed.
  EXPECT_EQ(got.position, fs::file_size(log_file));
  EXPECT_TRUE(got.pending.empty());
  ASSERT_EQ(got.sessions.size(), 1u);
  EXPECT_GT(got.sessions[0].zones.size(), 5u);
  // A floor that keeps the comparison from passing on an excerpt with hardly any recognised lines.
  EXPECT_GT(expected_events, 20u);
}

TEST_F(Follower, TheThreadFollowsTheFileAndEndsOnQuit) {
  fs::path log_file = make_game(tmp_.path() / "game");
  installed_ = log_file;
  std::atomic<bool> ended{false};
  std::thread thread([&] {
    follow_game_log(shared_.recap, shared_.settings, shared_.quitting, events_, sources());
    ended = true;
  });
  auto wait_for = [&](auto done) {
    // Up to 400 waits of 10 ms, about 4 seconds, and less when the condition holds sooner. The
    // condition is asked once more at the end to give the answer.
    for (int i = 0; i < 400 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return done();
  };
  EXPECT_TRUE(wait_for([&] { return events_.events().size() == 1; }));
  append_text(log_file, "2025/12/12 13:02:00 1 2 [INFO Client 1] : Hero (Witch) is now level 2\n");
  EXPECT_TRUE(wait_for([&] { return events_.events().size() == 2; }));
  // The level line joins the session that the zone line opened, so the file is read on from where
  // it stood.
  EXPECT_EQ(shared_.recap.log_state.copy().sessions.at(0).events.size(), 1u);
  shared_.quitting = true;
  // Shows that the thread ended after the flag was set; join alone would wait without a limit.
  EXPECT_TRUE(wait_for([&] { return ended.load(); }));
  thread.join();
}

}  // namespace
}  // namespace brindlet
