/*
 * Checks start-up at two levels: Application is built inside the test process with a recording
 * event sender and a fake shell, and the finished executable is run as a child process. The
 * in-process tests point XDG_DATA_HOME at an emptied temporary folder before calling setup, then
 * read the state that setup leaves. The child tests use one fixture that forks, executes the
 * program with private home folders and polls for its exit code, so a time-out and a real exit can
 * be told apart.
 */
#include "app.h"
#include "fake_shell.h"

#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#include <fcntl.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

namespace brindlet {
namespace {

namespace fs = std::filesystem;

TEST(App, ContextThreadHasAnEightMebibyteStack) {
  std::size_t stack = 0;
  ASSERT_TRUE(run_on_large_stack([&] {
    pthread_attr_t attr;
    // A failed assertion here leaves only the lambda; stack then stays 0 and the size check after
    // it fails as well.
    ASSERT_EQ(pthread_getattr_np(pthread_self(), &attr), 0);
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
  }));
  EXPECT_GE(stack, 8u * 1024 * 1024);
  auto context = build_app_context();
  EXPECT_EQ(context.version, "0.1.29");
  EXPECT_EQ(context.identifier, "app.brindlet");
}

TEST(App, SetupLoadsTheSettingsAndHandsTheStateToTheDispatcher) {
  fs::path data = fs::temp_directory_path() / ("brindlet-setup-" + std::to_string(getpid()));
  // A config.json left by an earlier process with the same id would make this no first start, and
  // settings_were_new would be false.
  fs::remove_all(data);
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  RecordingEventSender events;
  FakeShell shell;
  Application app(events, shell);
  CommandCall before{"app_version", Json::object(), std::nullopt, "main", {}};
  // The same call is refused before setup and accepted after it, which shows that setup is what
  // hands over the state.
  EXPECT_FALSE(command_state(app.host(), before).ok());
  ASSERT_TRUE(app.setup({"brindlet"}).ok());
  ASSERT_TRUE(app.shared());
  EXPECT_EQ(app.shared()->settings_path, data / "app.brindlet" / "config.json");
  EXPECT_TRUE(command_state(app.host(), before).ok());
  // A first start writes the defaults, registers the start/stop key and
  // gives the engine the rules.
  EXPECT_TRUE(fs::exists(data / "app.brindlet" / "config.json"));
  EXPECT_TRUE(app.shared()->settings_were_new);
  EXPECT_EQ(shell.registered, std::vector<std::string>{"Ctrl+9"});
  EXPECT_EQ(app.shared()->engine_status.copy().rules.size(), 3u);
  EXPECT_FALSE(app.shared()->shortcut_is_busy(ShortcutSlot::toggle));
  fs::remove_all(data);
}

TEST(App, ARefusedStartStopKeyIsMarkedBusy) {
  fs::path data = fs::temp_directory_path() / ("brindlet-setup-busy-" + std::to_string(getpid()));
  fs::remove_all(data);
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  RecordingEventSender events;
  FakeShell shell;
  // A key the shell refuses does not fail setup; it only marks the toggle slot busy.
  shell.refused.insert("Ctrl+9");
  Application app(events, shell);
  ASSERT_TRUE(app.setup({"brindlet"}).ok());
  EXPECT_TRUE(app.shared()->shortcut_is_busy(ShortcutSlot::toggle));
  fs::remove_all(data);
}

// Runs the real program with a private home, so it touches nothing of the user's.
class Program : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = fs::temp_directory_path() / ("brindlet-app-test-" + std::to_string(getpid()));
    fs::create_directories(home_ / "run");
    fs::permissions(home_ / "run", fs::perms::owner_all);
  }
  void TearDown() override { fs::remove_all(home_); }

  pid_t start(std::vector<std::string> args) {
    pid_t pid = fork();
    // The variables are set in the child alone, so the test process keeps its own environment.
    if (pid == 0) {
      setenv("HOME", home_.c_str(), 1);
      setenv("XDG_RUNTIME_DIR", (home_ / "run").c_str(), 1);
      setenv("XDG_CONFIG_HOME", (home_ / "config").c_str(), 1);
      setenv("XDG_DATA_HOME", (home_ / "data").c_str(), 1);
      std::vector<char*> argv;
      argv.push_back(const_cast<char*>(BRINDLET_EXE));
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      int null = open("/dev/null", O_WRONLY);
      dup2(null, 1);
      execv(BRINDLET_EXE, argv.data());
      // Reached only when execv fails. _exit skips the exit handlers inherited from the test
      // process, and 127 can't pass for the expected 0.
      _exit(127);
    }
    return pid;
  }

  // Waits up to `limit` for the process; its exit code, or -1 when it is still running.
  static int wait_exit(pid_t pid, std::chrono::milliseconds limit) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      int status = 0;
      // WNOHANG makes waitpid return 0 while the child runs. Death by a signal gives 128, which
      // keeps -1 for a time-out alone.
      if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }

  fs::path home_;
};

// The program loads the desktop libraries before it can take a stop request:
// the checks below give it time to start.
TEST_F(Program, NormalStartRunsUntilAskedToStop) {
  pid_t pid = start({});
  EXPECT_EQ(wait_exit(pid, std::chrono::milliseconds(1500)), -1);
  kill(pid, SIGTERM);
  // Exit code 0 means the program handled SIGTERM and ended by itself; being killed by it would
  // give 128.
  EXPECT_EQ(wait_exit(pid, std::chrono::seconds(10)), 0);
}

TEST_F(Program, WaiterEndsAtOnceWithoutAnAutostartEntry) {
  pid_t pid = start({"--wait-for-game", "app.brindlet", (home_ / "data/config.json").string()});
  EXPECT_EQ(wait_exit(pid, std::chrono::seconds(10)), 0);
}

TEST_F(Program, OtherCommandLinesAreANormalStart) {
  // Each line misses the waiter's form in one way: capital letters, one argument too few, one too
  // many.
  const std::vector<std::vector<std::string>> normal = {
      {"--Wait-For-Game", "app.brindlet", "x"},
      {"--wait-for-game", "app.brindlet"},
      {"--wait-for-game", "app.brindlet", "x", "y"},
  };
  for (const auto& args : normal) {
    pid_t pid = start(args);
    EXPECT_EQ(wait_exit(pid, std::chrono::milliseconds(1500)), -1) << args[0] << " " << args.size();
    kill(pid, SIGTERM);
    EXPECT_EQ(wait_exit(pid, std::chrono::seconds(10)), 0);
  }
}

}  // namespace
}  // namespace brindlet
