#include "program/app.h"
#include "helper/player.h"
#include "platform/autostart.h"
#include "platform/linux/desktop_entry.h"
#include "platform/linux/desktop_parts.h"
#include "platform/processes.h"
#include "platform/threads.h"
#include "settings/settings_commands.h"
#include "shell/version.h"
#include "support/fake_platform.h"
#include "support/fake_shell.h"
#include "support/long_wait.h"

#include "fake_trade_site.h"
#include "net/http_client.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace brindlet {
namespace {

namespace fs = std::filesystem;

TEST(App, ContextThreadHasAnEightMebibyteStack) {
  std::size_t stack = 0;
  ASSERT_TRUE(run_on_large_stack([&] {
    pthread_attr_t attr;
    ASSERT_EQ(pthread_getattr_np(pthread_self(), &attr), 0);
    pthread_attr_getstacksize(&attr, &stack);
    pthread_attr_destroy(&attr);
  }));
  EXPECT_GE(stack, 8u * 1024 * 1024);
  auto context = build_app_context();
  EXPECT_EQ(context.version, kAppVersion);
  EXPECT_EQ(context.identifier, "app.brindlet");
}

TEST(App, SetupLoadsTheSettingsAndHandsTheStateToTheDispatcher) {
  fs::path data = fs::temp_directory_path() / ("brindlet-setup-" + std::to_string(getpid()));
  fs::remove_all(data);
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  RecordingEventSender events;
  FakeShell shell;
  DesktopParts desktop = linux_desktop_parts(true);
  Application app(events, shell, desktop);
  CommandCall before{"app_version", Json::object(), std::nullopt, "main", {}};
  EXPECT_FALSE(command_state(app.host(), before).ok());
  ASSERT_TRUE(app.setup({"brindlet"}).ok());
  ASSERT_TRUE(app.shared());
  EXPECT_EQ(app.shared()->settings.settings_path, data / "app.brindlet" / "config.json");
  EXPECT_TRUE(command_state(app.host(), before).ok());
  // A first start writes the defaults, registers the start/stop key and
  // gives the engine the rules.
  EXPECT_TRUE(fs::exists(data / "app.brindlet" / "config.json"));
  EXPECT_TRUE(app.shared()->settings.settings_were_new);
  EXPECT_EQ(shell.registered, std::vector<std::string>{"Ctrl+9"});
  EXPECT_EQ(app.shared()->helper.engine_status.copy().rules.size(), 3u);
  EXPECT_FALSE(app.shared()->helper.shortcut_is_busy(ShortcutSlot::toggle));
  fs::remove_all(data);
}

// A config.json that could not be copied aside, or that is no file at all,
// is never saved over: the player's save fails with a text that says why.
TEST(App, SavesLeaveAConfigJsonThatMustBeKeptAndSayWhy) {
  fs::path data = fs::temp_directory_path() / ("brindlet-kept-" + std::to_string(getpid()));
  const fs::path folder = data / "app.brindlet";
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  struct Case {
    const char* name;
    void (*make)(const fs::path& folder);
    std::string_view text;
  };
  const Case cases[] = {
      {"an unreadable file whose copy fails",
       [](const fs::path& f) {
         std::ofstream(f / "config.json") << "{oops";
         fs::create_directory(f / "config.broken.json.tmp");
       },
       kSaveFailedText},
      {"a pipe", [](const fs::path& f) { ASSERT_EQ(mkfifo((f / "config.json").c_str(), 0600), 0); },
       kSettingsNotAFileText},
  };
  for (const auto& c : cases) {
    fs::remove_all(data);
    fs::create_directories(folder);
    c.make(folder);
    const fs::file_status before = fs::symlink_status(folder / "config.json");
    RecordingEventSender events;
    FakeShell shell;
    DesktopParts desktop = linux_desktop_parts(true);
    Application app(events, shell, desktop);
    ASSERT_TRUE(app.setup({"brindlet"}).ok()) << c.name;
    Shared& shared = *app.shared();
    EXPECT_TRUE(shared.settings.settings_were_new) << c.name;

    AppConfig next = shared.settings.app_settings.copy();
    next.volume = 12;
    Result<void> saved = save_page_settings(shared, shell, next, shared.settings.settings_revision.load());
    ASSERT_FALSE(saved.ok()) << c.name;
    EXPECT_EQ(saved.error(), c.text) << c.name;
    EXPECT_EQ(fs::symlink_status(folder / "config.json").type(), before.type()) << c.name;
    EXPECT_FALSE(fs::exists(folder / "config.broken.json")) << c.name;
    if (fs::is_regular_file(folder / "config.json")) {
      std::ifstream kept(folder / "config.json");
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), "{oops") << c.name;
    }
  }
  fs::remove_all(data);
}

TEST(App, SetupReadsTheRunsOfProgressJson) {
  fs::path data = fs::temp_directory_path() / ("brindlet-runs-" + std::to_string(getpid()));
  fs::remove_all(data);
  fs::create_directories(data / "app.brindlet");
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  fs::path progress = data / "app.brindlet" / "progress.json";
  struct Case {
    const char* text;  // nothing: no file
    std::size_t runs;
    bool writable;
  } cases[] = {
      {nullptr, 0, true},
      {"[[-86400,\"Mira\",[3,0.5],[4,0.25],1200.0,60.0,[[\"G1_1\",2,1200.0]]]]", 1, true},
      {"[[-86400,\"Mira\",[3,0.5],[4,0.25],1200.0,60.0]]", 0, false},
  };
  for (const auto& c : cases) {
    fs::remove(progress);
    if (c.text) std::ofstream(progress) << c.text;
    RecordingEventSender events;
    FakeShell shell;
    DesktopParts desktop = linux_desktop_parts(true);
    Application app(events, shell, desktop);
    ASSERT_TRUE(app.setup({"brindlet"}).ok());
    RunStore store = app.shared()->recap.progress_store.copy();
    EXPECT_EQ(store.runs.size(), c.runs) << (c.text ? c.text : "missing");
    EXPECT_EQ(store.stored, store.runs);
    EXPECT_EQ(store.path.has_value(), c.writable);
    if (c.runs) {
      EXPECT_EQ(store.runs[0].start, -86400);
    }
  }
  fs::remove_all(data);
}

TEST(App, SetupLoadsBuildsJsonBeforeAnyCommand) {
  fs::path data = fs::temp_directory_path() / ("brindlet-builds-" + std::to_string(getpid()));
  fs::remove_all(data);
  fs::create_directories(data / "app.brindlet");
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  const fs::path file = data / "app.brindlet" / "builds.json";
  struct Case {
    const char* text;  // nothing: no file
    std::size_t builds;
    bool writable;
  } cases[] = {
      {nullptr, 0, true},
      {R"({"last":1,"active":1,"all":[{"id":1,"name":"b","source":"game","stages":[],"stage":0}]})", 1, true},
      {R"({"last":1,"active":1,"all":[{"id":1,"name":"b","source":"game","stages":[]}]})", 0, false},
  };
  for (const auto& c : cases) {
    fs::remove(file);
    if (c.text) std::ofstream(file) << c.text;
    RecordingEventSender events;
    FakeShell shell;
    DesktopParts desktop = linux_desktop_parts(true);
    Application app(events, shell, desktop);
    ASSERT_TRUE(app.setup({"brindlet"}).ok());
    BuildsStore store = app.shared()->builds.builds_store.copy();
    EXPECT_EQ(store.document.all.size(), c.builds) << (c.text ? c.text : "missing");
    EXPECT_EQ(store.file.has_value(), c.writable) << (c.text ? c.text : "missing");
    if (c.text) {
      std::ifstream kept(file);
      EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), c.text);
    } else {
      EXPECT_FALSE(fs::exists(file));  // made by the first change
    }
  }
  fs::remove_all(data);
}

// Each list is read once, before any command: a file that is there but
// can't be read leaves its list unread, and start-up writes none of them.
TEST(App, SetupLoadsTheStashSearchesAndTheNotesBeforeAnyCommand) {
  fs::path data = fs::temp_directory_path() / ("brindlet-lists-" + std::to_string(getpid()));
  fs::remove_all(data);
  fs::create_directories(data / "app.brindlet");
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  const fs::path stash_file = data / "app.brindlet" / "stash-searches.json";
  const fs::path notes_file = data / "app.brindlet" / "notes.json";
  struct Case {
    const char* what;
    const char* stash_text;  // nothing: no file
    const char* notes_text;  // nothing: no file
    std::size_t searches;
    std::size_t notes;
    bool writable;
  } cases[] = {
      {"no files", nullptr, nullptr, 0, 0, true},
      {"lists", R"({"last":2,"all":[{"id":2,"name":"Life"}]})", R"({"last":1,"open":1,"all":[{"id":1}]})", 1, 1, true},
      {"broken files", R"({"last":2,"all":[{"id":2,"name":"Life"})", R"({"last":1,"open":1,"all":[{"id":1}})", 0, 0,
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(stash_file);
    fs::remove(notes_file);
    if (c.stash_text) std::ofstream(stash_file) << c.stash_text;
    if (c.notes_text) std::ofstream(notes_file) << c.notes_text;
    RecordingEventSender events;
    FakeShell shell;
    DesktopParts desktop = linux_desktop_parts(true);
    Application app(events, shell, desktop);
    ASSERT_TRUE(app.setup({"brindlet"}).ok());
    StashStore stashes = app.shared()->overlay.stash_store.copy();
    NotesStore notes = app.shared()->overlay.notes_store.copy();
    EXPECT_EQ(stashes.stashes.all.size(), c.searches);
    EXPECT_EQ(notes.notes.all.size(), c.notes);
    EXPECT_EQ(stashes.file, c.writable ? std::optional<fs::path>(stash_file) : std::nullopt);
    EXPECT_EQ(notes.file, c.writable ? std::optional<fs::path>(notes_file) : std::nullopt);
    for (const auto& [file, text] : {std::pair{stash_file, c.stash_text}, std::pair{notes_file, c.notes_text}}) {
      if (text) {
        std::ifstream kept(file);
        EXPECT_EQ(std::string(std::istreambuf_iterator<char>(kept), {}), text);
      } else {
        EXPECT_FALSE(fs::exists(file));  // made by the first change
      }
      EXPECT_FALSE(fs::exists(fs::path(file).replace_extension("json.new")));
    }
  }
  fs::remove_all(data);
}

TEST(App, SetupStartsTheLogThreadThatReadsTheGameFolderFile) {
  fs::path data = fs::temp_directory_path() / ("brindlet-setup-log-" + std::to_string(getpid()));
  fs::remove_all(data);
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  fs::path game = data / "game";
  fs::create_directories(game / "logs");
  std::ofstream(game / "logs" / "Client.txt")
      << "2025/12/12 13:01:30 1 2 [DEBUG Client 1] Generating level 1 area \"G1_1\" with seed 1\n";
  fs::create_directories(data / "app.brindlet");
  std::ofstream(data / "app.brindlet" / "game-folder.txt") << game.string();
  RecordingEventSender events;
  FakeShell shell;
  DesktopParts desktop = linux_desktop_parts(true);
  {
    Application app(events, shell, desktop);
    ASSERT_TRUE(app.setup({"brindlet"}).ok());
    // The other threads' events (the mod pool's load ends with "mods") are
    // not this one's.
    auto logs = [&] {
      std::size_t n = 0;
      for (const auto& event : events.events()) n += event.name == "log";
      return n;
    };
    for (int i = 0; i < 300 && logs() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_EQ(logs(), 1u);
    GameLog log = app.shared()->recap.log_state.copy();
    EXPECT_TRUE(log.looked);
    EXPECT_EQ(log.path, game / "logs" / "Client.txt");
    EXPECT_EQ(log.sessions.size(), 1u);
  }  // the thread ends with the application
  fs::remove_all(data);
}

TEST(App, SetupRenewsAnEnabledAutostartEntryAndStartsTheWaiter) {
  fs::path data = fs::temp_directory_path() / ("brindlet-setup-autostart-" + std::to_string(getpid()));
  fs::remove_all(data);
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  fs::path program = data / "new place" / "brindlet";
  fs::create_directories(program.parent_path());
  std::ofstream(program) << "#!/bin/sh\nprintf '%s\\n' \"$@\" > '" << (data / "waiter.part").string() << "'\n/bin/mv '"
                         << (data / "waiter.part").string() << "' '" << (data / "waiter").string() << "'\n";
  fs::permissions(program, fs::perms::owner_all);
  fs::path entry = data / "config" / "autostart" / "app.brindlet.desktop";
  AutostartSystem system;
  system.env = [config = data / "config"](const char* name) -> std::optional<std::string> {
    if (std::string_view(name) == "XDG_CONFIG_HOME") return config.string();
    return std::nullopt;
  };
  system.program = [program] { return std::optional<fs::path>(program); };
  system.launch = launch_detached;
  use_autostart_system(system);

  RecordingEventSender events;
  FakeShell shell;
  DesktopParts desktop = linux_desktop_parts(true);
  {
    // No entry: nothing is written and no waiter starts.
    Application app(events, shell, desktop);
    ASSERT_TRUE(app.setup({"brindlet"}).ok());
    EXPECT_FALSE(fs::exists(entry));
  }
  fs::create_directories(entry.parent_path());
  std::ofstream(entry)
      << "[Desktop Entry]\nType=Application\nExec=/old/place/brindlet --wait-for-game app.brindlet x\n";
  {
    Application app(events, shell, desktop);
    ASSERT_TRUE(app.setup({"brindlet"}).ok());
    fs::path settings = data / "app.brindlet" / "config.json";
    std::ifstream in(entry);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(text, *autostart_entry_text("app.brindlet", program, settings));
    for (int i = 0; i < 500 && !fs::exists(data / "waiter"); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::ifstream waiter(data / "waiter");
    std::string args((std::istreambuf_iterator<char>(waiter)), std::istreambuf_iterator<char>());
    EXPECT_EQ(args, "--wait-for-game\napp.brindlet\n" + settings.string() + "\n");
  }
  use_autostart_system(AutostartSystem::real());
  fs::remove_all(data);
}

TEST(App, ARefusedStartStopKeyIsMarkedBusy) {
  fs::path data = fs::temp_directory_path() / ("brindlet-setup-busy-" + std::to_string(getpid()));
  fs::remove_all(data);
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  RecordingEventSender events;
  FakeShell shell;
  shell.refused.insert("Ctrl+9");
  DesktopParts desktop = linux_desktop_parts(true);
  Application app(events, shell, desktop);
  ASSERT_TRUE(app.setup({"brindlet"}).ok());
  EXPECT_TRUE(app.shared()->helper.shortcut_is_busy(ShortcutSlot::toggle));
  fs::remove_all(data);
}

// A recording desktop: keeps every connection it opens, and the sounds of
// every output it makes go to one recording.
class RecordingDesktop {
 public:
  class Output : public SoundOutput {
   public:
    explicit Output(std::shared_ptr<RecordingSoundOutput> to) : to_(std::move(to)) {}
    void play(WaveImage wave) override { to_->play(std::move(wave)); }

   private:
    std::shared_ptr<RecordingSoundOutput> to_;
  };

  std::vector<testing::FakePlatform*> opened() {
    std::lock_guard guard(lock_);
    return opened_;
  }

  std::shared_ptr<RecordingSoundOutput> sounds = std::make_shared<RecordingSoundOutput>();
  DesktopParts parts{[this]() -> std::unique_ptr<Platform> {
                       auto platform = std::make_unique<testing::FakePlatform>();
                       std::lock_guard guard(lock_);
                       opened_.push_back(platform.get());
                       return platform;
                     },
                     [to = sounds] { return std::make_unique<Output>(to); }, nullptr};

 private:
  std::mutex lock_;
  std::vector<testing::FakePlatform*> opened_;
};

CommandAnswer call_command(Application& app, std::string name, Json args) {
  CommandAnswer out = CommandAnswer::error("not answered");
  EXPECT_TRUE(app.dispatch(CommandCall{std::move(name), std::move(args), std::nullopt, "main",
                                       [&](CommandAnswer answer) { out = std::move(answer); }}));
  return out;
}

TEST(App, TheEngineAndTheCommandsEachHaveTheirOwnConnectionOfTheDesktopHandedIn) {
  fs::path data = fs::temp_directory_path() / ("brindlet-setup-desktop-" + std::to_string(getpid()));
  fs::remove_all(data);
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  RecordingEventSender events;
  FakeShell shell;
  RecordingDesktop desktop;
  {
    Application app(events, shell, desktop.parts);
    ASSERT_TRUE(app.setup({"brindlet"}).ok());
    // Setup opens the engine's connection; the engine looks for the game
    // through it.
    ASSERT_EQ(desktop.opened().size(), 1u);
    testing::FakePlatform* engine = desktop.opened()[0];
    EXPECT_NE(app.overlay_upkeep(), nullptr);
    auto engine_looked = [&] {
      std::lock_guard guard(engine->lock);
      return engine->list_processes_calls + engine->window_list_calls > 0;
    };
    for (int i = 0; i < 500 && !engine_looked(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_TRUE(engine_looked());

    // The first command that looks at the desktop opens the commands' own
    // connection; the later ones share it.
    EXPECT_EQ(call_command(app, "set_armed", Json{{"armed", true}}).body, "true");
    ASSERT_EQ(desktop.opened().size(), 2u);
    EXPECT_EQ(app.host().platform(), desktop.opened()[1]);
    EXPECT_NE(app.host().platform(), engine);
    EXPECT_EQ(call_command(app, "get_status", Json::object()).kind, CommandAnswer::Kind::json);
    EXPECT_EQ(desktop.opened().size(), 2u);

    // The start cue goes out through the desktop's sound output.
    for (int i = 0; i < 500 && desktop.sounds->played().empty(); ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_EQ(desktop.sounds->played().size(), 1u);
    EXPECT_EQ(*desktop.sounds->played()[0],
              sound_wave(Sound::start, app.shared()->settings.app_settings.copy().volume));
  }
  fs::remove_all(data);
}

TEST(App, WithoutADesktopNoEngineRunsAndTheCommandsHaveNoPlatform) {
  fs::path data = fs::temp_directory_path() / ("brindlet-setup-no-desktop-" + std::to_string(getpid()));
  fs::remove_all(data);
  setenv("XDG_DATA_HOME", data.c_str(), 1);
  RecordingEventSender events;
  FakeShell shell;
  DesktopParts desktop({}, {}, nullptr);
  {
    Application app(events, shell, desktop);
    ASSERT_TRUE(app.setup({"brindlet"}).ok());
    EXPECT_EQ(app.overlay_upkeep(), nullptr);
    EXPECT_EQ(app.host().platform(), nullptr);
    CommandAnswer status = call_command(app, "get_status", Json::object());
    EXPECT_EQ(status.kind, CommandAnswer::Kind::json);
    EXPECT_EQ(status.body.substr(0, 33), R"({"status":"disarmed","armed":fals)");
  }
  fs::remove_all(data);
}

// How long a stopped program may take to end, waits it has to cut short
// included: generous for a busy machine.
constexpr std::uint64_t kStopWithinSeconds = 10;

// Runs the real program with a private home, so it touches nothing of the user's.
class Program : public ::testing::Test {
 protected:
  void SetUp() override {
    home_ = fs::temp_directory_path() / ("brindlet-app-test-" + std::to_string(getpid()));
    fs::create_directories(home_ / "run");
    fs::permissions(home_ / "run", fs::perms::owner_all);
  }
  void TearDown() override {
    // A start that a failed check left running is ended here.
    for (pid_t pid : started_) {
      if (waitpid(pid, nullptr, WNOHANG) == 0) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
      }
    }
    fs::remove_all(home_);
  }

  // `display` false: without a display, whatever this process has.
  // `env`: variables set for this start only.
  pid_t start(std::vector<std::string> args, bool display = true,
              const std::vector<std::pair<std::string, std::string>>& env = {}) {
    // The start's environment and arguments are made here, in this process:
    // between a fork and the program, a copy of a process with other threads
    // (a stand-in site's) must not allocate, for one of them may have held
    // the allocator's lock at the fork, and the copy would wait for it for
    // ever.
    std::vector<std::pair<std::string, std::string>> set;
    auto put = [&](const std::string& name, const std::string& value) {
      auto same = std::find_if(set.begin(), set.end(), [&](const auto& one) { return one.first == name; });
      if (same != set.end()) {
        same->second = value;
      } else {
        set.emplace_back(name, value);
      }
    };
    for (const auto& [name, value] : env) put(name, value);
    put("HOME", home_.string());
    put("XDG_RUNTIME_DIR", (home_ / "run").string());
    put("XDG_CONFIG_HOME", (home_ / "config").string());
    put("XDG_DATA_HOME", (home_ / "data").string());
    std::vector<std::string> entries;
    for (char** entry = environ; *entry; ++entry) {
      const std::string_view text(*entry);
      const std::string_view name = text.substr(0, text.find('='));
      if (!display && name == "DISPLAY") continue;
      if (std::any_of(set.begin(), set.end(), [&](const auto& one) { return one.first == name; })) continue;
      entries.emplace_back(text);
    }
    for (const auto& [name, value] : set) entries.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (std::string& entry : entries) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::vector<char*> argv{const_cast<char*>(BRINDLET_EXE)};
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    const int failed = posix_spawn(&pid, BRINDLET_EXE, &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (failed != 0) {
      // No pid to hand back: one of -1 or 0 would stand for every process.
      std::fprintf(stderr, "the program did not start: %s\n", std::strerror(failed));
      std::abort();
    }
    started_.push_back(pid);
    return pid;
  }

  // Waits up to `limit` for the process; its exit code, or -1 when it is still running.
  static int wait_exit(pid_t pid, std::chrono::milliseconds limit) {
    auto until = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < until) {
      int status = 0;
      if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }

  // Waits until the program holds the stop signals back, as the first thing
  // its main() does: from then on a stop request waits for it to take it.
  // Before, while the libraries load (seconds on a busy machine), one ends
  // it at once.
  static bool takes_stop_requests(pid_t pid) {
    return testing::eventually([&] {
      std::ifstream status("/proc/" + std::to_string(pid) + "/status");
      for (std::string line; std::getline(status, line);) {
        if (line.starts_with("SigBlk:")) return ((std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1) != 0;
      }
      return false;
    });
  }

  fs::path home_;
  std::vector<pid_t> started_;
};

// The program loads the desktop libraries before it can take a stop request:
// the checks below wait for it to hold the stop signals back.
TEST_F(Program, NormalStartRunsUntilAskedToStop) {
  pid_t pid = start({});
  EXPECT_EQ(wait_exit(pid, std::chrono::milliseconds(1500)), -1);
  ASSERT_TRUE(takes_stop_requests(pid));
  kill(pid, SIGTERM);
  EXPECT_EQ(wait_exit(pid, std::chrono::milliseconds(testing::kLongWait)), 0);
}

// As with windows, one instance runs: later starts hand their arguments
// over and end, and the first runs on until asked to stop.
TEST_F(Program, AWindowlessStartTakesLaterStartsAndStillStopsOnRequest) {
  const fs::path socket = home_ / "run" / "brindlet" / "app.brindlet.sock";
  pid_t first = start({}, false);
  ASSERT_TRUE(testing::eventually([&] { return fs::is_socket(socket); })) << "the first start listens for later ones";
  const std::vector<std::vector<std::string>> later = {
      {},
      {"brindlet://account/"},
      {"--with-game=1", "brindlet://account"},
  };
  for (const auto& args : later) {
    pid_t second = start(args, false);
    EXPECT_EQ(wait_exit(second, std::chrono::milliseconds(testing::kLongWait)), 0) << args.size();
    EXPECT_EQ(waitpid(first, nullptr, WNOHANG), 0) << "the first start runs on";
  }
  kill(first, SIGTERM);
  EXPECT_EQ(wait_exit(first, std::chrono::milliseconds(testing::kLongWait)), 0);
  EXPECT_FALSE(fs::exists(socket)) << "the lock ends with the instance";
}

// A pipe in config.json's place once held a windowless start in open for
// ever, with the stop signals already blocked: now the start runs on the
// defaults, stops when asked, and leaves the pipe as it was.
TEST_F(Program, AWindowlessStartWithAPipeForSettingsStopsOnRequest) {
  const fs::path folder = home_ / "data" / "app.brindlet";
  fs::create_directories(folder);
  ASSERT_EQ(mkfifo((folder / "config.json").c_str(), 0600), 0);
  pid_t pid = start({}, false);
  EXPECT_EQ(wait_exit(pid, std::chrono::milliseconds(1500)), -1);
  ASSERT_TRUE(takes_stop_requests(pid));
  kill(pid, SIGTERM);
  EXPECT_EQ(wait_exit(pid, std::chrono::milliseconds(testing::kLongWait)), 0);
  EXPECT_TRUE(fs::is_fifo(folder / "config.json"));
  EXPECT_FALSE(fs::exists(folder / "config.broken.json"));
}

// A stop that came while the trade site held the start's data download
// waited for the download's time limit: the quit now ends the transfer, and
// the program with it, well before that limit.
TEST_F(Program, AStopEndsATradeDownloadTheSiteHolds) {
  fake_trade::FakeTradeSite site;
  site.hold(fake_trade::Endpoint::data);
  pid_t pid = start({}, false, {{"BRINDLET_TRADE_SITE", site.base()}, {"XDG_CACHE_HOME", (home_ / "cache").string()}});
  testing::eventually(
      [&] { return site.waiting(fake_trade::Endpoint::data) != 0 || waitpid(pid, nullptr, WNOHANG) != 0; });
  ASSERT_EQ(site.waiting(fake_trade::Endpoint::data), 1u)
      << "the start asks the site for its data; the program "
      << (waitpid(pid, nullptr, WNOHANG) == 0 ? "runs on" : "has ended") << ", the site was asked for "
      << site.requests().size() << " pages";
  const auto asked = std::chrono::steady_clock::now();
  kill(pid, SIGTERM);
  // Below the trade client's time limit, which alone ended the wait before.
  static_assert(kStopWithinSeconds < kTradeHttpSeconds);

  EXPECT_EQ(wait_exit(pid, std::chrono::seconds(kStopWithinSeconds)), 0);
  std::printf("stopped in %.2f s\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count());
  site.release(fake_trade::Endpoint::data);
}

// A session bus of its own whose secret store is asked for and never
// comes: the bus starts the store's stand-in, which never takes the store's
// name, and holds every call to the store until its (long) start limit, as
// a keyring prompt nobody answers holds the call. The stand-in writes
// `asked` when it is started, and ends with the bus.
class HeldSecretStore {
 public:
  explicit HeldSecretStore(const fs::path& folder) : folder_(folder) {
    fs::create_directories(folder_ / "services");
    std::ofstream(folder_ / "services" / "org.freedesktop.secrets.service")
        << "[D-BUS Service]\nName=org.freedesktop.secrets\n"
        << "Exec=/bin/sh -c 'touch " << asked().string()
        << "; exec dbus-monitor --address \"$DBUS_STARTER_ADDRESS\" >/dev/null 2>&1'\n";
    std::ofstream(folder_ / "bus.conf")
        << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
        << " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
        << "<busconfig><type>session</type><listen>unix:dir=" << folder_.string() << "</listen>"
        << "<servicedir>" << (folder_ / "services").string() << "</servicedir>"
        << "<policy context=\"default\"><allow send_destination=\"*\" eavesdrop=\"true\"/>"
        << "<allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
        << "<limit name=\"service_start_timeout\">600000</limit></busconfig>\n";
  }
  // Ends the bus, and waits until it is gone with its socket.
  ~HeldSecretStore() {
    if (pid_ <= 0) return;
    kill(pid_, SIGTERM);
    for (int i = 0; i < 1000 && kill(pid_, 0) == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }

  // The bus's address; empty when it did not start.
  std::string start() {
    const std::string command =
        "dbus-daemon --config-file=" + (folder_ / "bus.conf").string() + " --fork --print-address=1 --print-pid=1";
    FILE* bus = popen(command.c_str(), "r");
    if (!bus) return {};
    char line[512] = {};
    std::string address;
    if (fgets(line, sizeof line, bus)) address = line;
    if (fgets(line, sizeof line, bus)) pid_ = std::atoi(line);
    pclose(bus);
    while (!address.empty() && address.back() == '\n') address.pop_back();
    return address;
  }

  fs::path asked() const { return folder_ / "asked"; }

 private:
  fs::path folder_;
  pid_t pid_ = -1;
};

// A stop that came while the keyring held the start's read of the stored
// sign-in waited for the call's own limits: the quit now cancels the call.
TEST_F(Program, AStopEndsAKeyringCallThatIsNeverAnswered) {
  HeldSecretStore store(home_ / "bus");
  const std::string bus = store.start();
  ASSERT_FALSE(bus.empty()) << "dbus-daemon starts";
  pid_t pid = start({}, false, {{"DBUS_SESSION_BUS_ADDRESS", bus}});
  for (int i = 0; i < 6000 && !fs::exists(store.asked()); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(fs::exists(store.asked())) << "the start asks for the stored sign-in";
  const auto asked = std::chrono::steady_clock::now();
  kill(pid, SIGTERM);
  EXPECT_EQ(wait_exit(pid, std::chrono::seconds(kStopWithinSeconds)), 0);
  std::printf("stopped in %.2f s\n", std::chrono::duration<double>(std::chrono::steady_clock::now() - asked).count());
}

TEST_F(Program, WaiterEndsAtOnceWithoutAnAutostartEntry) {
  pid_t pid = start({"--wait-for-game", "app.brindlet", (home_ / "data/config.json").string()});
  EXPECT_EQ(wait_exit(pid, std::chrono::seconds(10)), 0);
}

// A name planted where the waiter's lock goes stops the waiter with a
// failure status, not with the silent success of a second waiter.
TEST_F(Program, AWaiterWhoseLockIsPlantedEndsWithAFailure) {
  fs::create_symlink("/tmp/elsewhere", home_ / "run" / "app.brindlet-waiting");
  pid_t pid = start({"--wait-for-game", "app.brindlet", (home_ / "data/config.json").string()});
  EXPECT_EQ(wait_exit(pid, std::chrono::seconds(10)), 101);
}

TEST_F(Program, OtherCommandLinesAreANormalStart) {
  const std::vector<std::vector<std::string>> normal = {
      {"--Wait-For-Game", "app.brindlet", "x"},
      {"--wait-for-game", "app.brindlet"},
      {"--wait-for-game", "app.brindlet", "x", "y"},
  };
  for (const auto& args : normal) {
    pid_t pid = start(args);
    EXPECT_EQ(wait_exit(pid, std::chrono::milliseconds(1500)), -1) << args[0] << " " << args.size();
    ASSERT_TRUE(takes_stop_requests(pid));
    kill(pid, SIGTERM);
    EXPECT_EQ(wait_exit(pid, std::chrono::milliseconds(testing::kLongWait)), 0);
  }
}

}  // namespace
}  // namespace brindlet
