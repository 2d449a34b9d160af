// The engine thread against a real X server and the stand-in game: rules
// firing with their sounds, events and keys, the status, the capture period,
// the HUD commands and the game-time shortcuts.
#include <gtest/gtest.h>

#include "game/shortcut.h"
#include "helper/auto_status.h"
#include "helper/engine.h"
#include "helper/hud_commands.h"
#include "helper/player.h"
#include "platform/capture_exclusion.h"
#include "platform/linux/x11_error_trap.h"
#include "platform/linux/x11_keys.h"
#include "platform/linux/x11_platform.h"
#include "support/fake_platform.h"
#include "support/fake_shell.h"
#include "support/hud_painter.h"
#include "support/standin_game.h"
#include "support/temp_folder.h"
#include "support/x_session.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <fstream>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace brindlet {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::StandinGame;

template <class F>
bool wait_until(F&& done, std::chrono::milliseconds limit = std::chrono::milliseconds(testing::kLongWait)) {
  const auto end = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(10ms);
  }
  return done();
}

// A picture of a whole HUD as a PPM file for the stand-in game.
fs::path hud_picture(const fs::path& folder, std::uint32_t w, std::uint32_t h, double life) {
  Frame frame = testing::draw_hud(w, h, testing::HudPicture{.life_level = life});
  fs::path path = folder / ("hud-" + std::to_string(life) + ".ppm");
  std::ofstream out(path, std::ios::binary);
  out << "P6\n" << w << " " << h << "\n255\n";
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x) {
      const std::uint8_t* p = frame.at(x, y);
      out.put(static_cast<char>(p[2])).put(static_cast<char>(p[1])).put(static_cast<char>(p[0]));
    }
  return path;
}

// The desktop's global keys, dispatched by a thread of their own in place
// of the shell's main loop.
class KeysShell : public ShellServices {
 public:
  KeysShell() : keys_(X11Keys::open(nullptr)) {
    thread_ = std::thread([this] {
      while (!stop_) {
        keys_->dispatch_pending();
        std::this_thread::sleep_for(5ms);
      }
    });
  }
  ~KeysShell() override {
    stop_ = true;
    thread_.join();
  }
  Result<void> register_toggle_key(std::string_view text) override {
    return register_shortcut(text, [] {});
  }
  Result<void> unregister_shortcut(std::string_view text) override {
    auto key = parse_shortcut(text);
    if (key) keys_->release(*key);
    return {};
  }
  void translate_tray() override {}
  Result<void> register_shortcut(std::string_view text, std::function<void()> on_press) override {
    auto key = parse_shortcut(text);
    if (!key) return std::move(key).take_error();
    Result<void> grabbed = keys_->grab(*key, std::move(on_press));
    std::lock_guard hold(asked_lock_);
    asked_.emplace_back(text);
    return grabbed;
  }
  // Whether the engine has asked to hold `text`, held or not.
  bool asked_for(std::string_view text) const {
    std::lock_guard hold(asked_lock_);
    return std::find(asked_.begin(), asked_.end(), text) != asked_.end();
  }

 private:
  std::unique_ptr<X11Keys> keys_;
  mutable std::mutex asked_lock_;
  std::vector<std::string> asked_;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

struct CountingShortcuts : GameShortcuts {
  std::atomic<int> price{0};
  void on_price_shortcut() override { ++price; }
};

// Another X client: plain windows in front of the game, and grabs.
class OtherClient {
 public:
  OtherClient() : display_(XOpenDisplay(nullptr)) {}
  ~OtherClient() { XCloseDisplay(display_); }
  Window window(int w, int h) {
    Window made = XCreateSimpleWindow(display_, DefaultRootWindow(display_), 0, 0, w, h, 0, 0, 0x404040);
    XMapRaised(display_, made);
    XSync(display_, False);
    return made;
  }
  // Whether this client can grab Ctrl+D: false while someone else holds it.
  bool grab_ctrl_d() {
    KeyCode code = XKeysymToKeycode(display_, XK_d);
    ErrorTrap trap(display_);
    XGrabKey(display_, code, ControlMask, DefaultRootWindow(display_), False, GrabModeAsync, GrabModeAsync);
    if (trap.failed()) return false;
    ungrab_ctrl_d();
    return true;
  }
  // Takes Ctrl+D and keeps it.
  void hold_ctrl_d() {
    XGrabKey(display_, XKeysymToKeycode(display_, XK_d), ControlMask, DefaultRootWindow(display_), False, GrabModeAsync,
             GrabModeAsync);
    XSync(display_, False);
  }
  void ungrab_ctrl_d() {
    XUngrabKey(display_, XKeysymToKeycode(display_, XK_d), ControlMask, DefaultRootWindow(display_));
    XSync(display_, False);
  }
  Display* display() const { return display_; }

 private:
  Display* display_;
};

class Engine : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::XSession::start(); }

  void SetUp() override {
    platform_ = X11Platform::open();
    ASSERT_TRUE(platform_);
  }
  void TearDown() override { stop(); }

  // Starts the engine on settings `config` with the fixture's shell.
  void start(AppConfig config, GameShortcuts* shortcuts = nullptr, EngineClock* clock = nullptr) {
    if (!shell_) shell_ = std::make_unique<FakeShell>();
    ShellServices& shell = *shell_;
    EngineStatus engine;
    apply_config(engine, config);
    shared_ = std::make_shared<Shared>(folder_.path() / "config.json", std::move(config), std::move(engine));
    auto [sender, receiver] = make_channel<SoundMessage>();
    shared_->helper.sound_sender = std::move(sender);
    sound_thread_ = std::thread(
        [this, receiver = std::move(receiver)]() mutable { sound_player(std::move(receiver), sound_out_); });
    deps_.emplace(EngineDeps{shared_, events_, shell, *platform_, nullptr, nullptr, shortcuts, clock});
    engine_thread_ = std::thread([this] { engine_loop(*deps_); });
  }
  void stop() {
    if (!engine_thread_.joinable()) return;
    shared_->quitting = true;
    engine_thread_.join();
    shared_->helper.sound_sender = Sender<SoundMessage>();
    deps_.reset();
    sound_thread_.join();
  }

  bool wait_foreground(WindowHandle window) {
    return wait_until([&] {
      if (platform_->foreground_window() == window) return true;
      platform_->bring_to_front(window);
      std::this_thread::sleep_for(50ms);
      return platform_->foreground_window() == window;
    });
  }

  std::vector<PostedEvent> named(std::string_view name) const {
    std::vector<PostedEvent> out;
    for (auto& e : events_.events())
      if (e.name == name) out.push_back(e);
    return out;
  }
  std::string last_status() const {
    auto all = named("status");
    return all.empty() ? std::string() : all.back().payload;
  }
  bool status_says(const std::string& part) {
    return wait_until([&] { return last_status().find(part) != std::string::npos; });
  }

  testing::TempFolder folder_;
  std::unique_ptr<X11Platform> platform_;
  std::unique_ptr<ShellServices> shell_;
  CountingShortcuts shortcuts_;
  std::shared_ptr<Shared> shared_;
  RecordingEventSender events_;
  RecordingSoundOutput sound_out_;
  std::optional<EngineDeps> deps_;
  std::thread engine_thread_;
  std::thread sound_thread_;
};

AppConfig armed_config() {
  AppConfig config = default_config();
  RuleConfig press = config.rules[0];
  press.id = "press-four";
  press.name = "Press four";
  press.mode = RuleMode::auto_press;
  press.key = 52;  // 4
  press.cooldown_ms = 600000;
  config.rules.push_back(press);
  config.autopress_acknowledged = true;
  return config;
}

TEST_F(Engine, LowLifeFiresWithItsSoundEventAndKeyWhileTheGameIsInFront) {
  const fs::path low = hud_picture(folder_.path(), 1280, 720, 0.4);
  const fs::path high = hud_picture(folder_.path(), 1280, 720, 0.9);
  StandinGame game({"PathOfExile_x64.exe", {"--size", "1280x720", "--picture", low.string()}});
  ASSERT_NE(game.window(), 0u);
  ASSERT_TRUE(wait_foreground(game.window()));
  start(armed_config());
  arm_watcher(AutoHelper{*shared_, events_, platform_.get()}, true);

  ASSERT_TRUE(status_says(R"("status":"running")")) << last_status();
  EXPECT_TRUE(status_says(R"("game":"PathOfExile_x64")"))
      << last_status() << " " << shared_->helper.game_window.copy().has_value();

  // The life rule fires; its payload's keys in their order: the rule's id,
  // name, mode, sound and key, then the value read.
  ASSERT_TRUE(wait_until([&] { return !named("fired").empty(); })) << last_status();
  const std::string prefix = R"({"rule_id":"life-flask","rule_name":"Life flask","mode":"alert_only",)"
                             R"("sound":"bell","key":49,"value":)";
  std::optional<std::string> life_fired;
  ASSERT_TRUE(wait_until([&] {
    for (auto& e : named("fired"))
      if (e.payload.rfind(prefix, 0) == 0) life_fired = e.payload;
    return life_fired.has_value();
  }));
  EXPECT_EQ(named("fired")[0].window, "");
  const std::string value = life_fired->substr(prefix.size(), life_fired->size() - prefix.size() - 1);
  EXPECT_EQ(life_fired->back(), '}');
  EXPECT_NEAR(std::stod(value), 0.4, 0.08) << *life_fired;

  // The bell reaches the output at the player's volume, after the start cue.
  const auto bell = sound_wave(Sound::bell, default_config().volume);
  ASSERT_TRUE(wait_until([&] {
    for (auto& w : sound_out_.played())
      if (*w == bell) return true;
    return false;
  }));

  // The pressing rule's key arrives at the game, held about 30 ms.
  auto down = game.wait_for("key down 4");
  ASSERT_TRUE(down);
  auto up = game.wait_for("key up 4");
  ASSERT_TRUE(up);
  auto time_of = [](const std::string& line) { return std::stol(line.substr(line.rfind(' ') + 1)); };
  EXPECT_GE(time_of(*up) - time_of(*down), 25);
  EXPECT_LT(time_of(*up) - time_of(*down), 200);
  bool pressed_event = false;
  for (auto& e : named("fired")) pressed_event |= e.payload.find(R"("rule_id":"press-four")") != std::string::npos;
  EXPECT_TRUE(pressed_event);

  // Another window in front: waiting for the game, and no key goes anywhere.
  OtherClient other;
  Window cover = other.window(300, 200);
  ASSERT_TRUE(wait_foreground(cover));
  EXPECT_TRUE(status_says(R"("status":"waiting_for_focus")")) << last_status();
  XDestroyWindow(other.display(), cover);
  XSync(other.display(), False);

  // A full globe stops the firing.
  ASSERT_TRUE(wait_foreground(game.window()));
  ASSERT_TRUE(game.command("picture " + high.string()));
  ASSERT_TRUE(status_says(R"("id":"life-flask","name":"Life flask","value":0.)"));
  ASSERT_TRUE(wait_until([&] {
    return last_status().find(R"("name":"Life flask","value":0.9)") != std::string::npos ||
           last_status().find(R"("name":"Life flask","value":0.8)") != std::string::npos;
  })) << last_status();
  const std::size_t fired_before = named("fired").size();
  std::this_thread::sleep_for(3s);  // longer than the life rule's cooldown
  EXPECT_EQ(named("fired").size(), fired_before);
  EXPECT_NE(last_status().find(R"("hit":false)"), std::string::npos);
}

TEST_F(Engine, KeysGoOnlyToTheGameInFrontEvenWithoutTheForegroundRule) {
  const fs::path low = hud_picture(folder_.path(), 1280, 720, 0.4);
  StandinGame game({"PathOfExile_x64.exe", {"--size", "1280x720", "--picture", low.string()}});
  ASSERT_TRUE(wait_foreground(game.window()));
  OtherClient other;
  Window cover = other.window(300, 200);
  ASSERT_TRUE(wait_foreground(cover));

  AppConfig config = armed_config();
  config.require_foreground = false;
  config.rules.back().cooldown_ms = 100;
  RuleConfig both = config.rules.back();
  both.id = "both-five";
  both.name = "Both five";
  both.mode = RuleMode::both;
  both.key = 53;  // 5
  config.rules.push_back(both);
  config.global_min_press_gap_ms = 0;
  start(config);
  arm_watcher(AutoHelper{*shared_, events_, platform_.get()}, true);

  // Running with another window in front: the alerts fire, no key is sent.
  ASSERT_TRUE(status_says(R"("status":"running")"));
  auto fired_as = [&](const std::string& id, const std::string& mode) {
    for (auto& e : named("fired"))
      if (e.payload.find(R"("rule_id":")" + id + R"(","rule_name")") != std::string::npos &&
          e.payload.find(R"("mode":")" + mode + R"(")") != std::string::npos)
        return true;
    return false;
  };
  ASSERT_TRUE(wait_until([&] { return fired_as("both-five", "alert_only"); }));
  std::this_thread::sleep_for(500ms);
  EXPECT_FALSE(fired_as("press-four", "auto_press"));
  EXPECT_FALSE(fired_as("both-five", "both"));
  for (const std::string& line : game.lines()) EXPECT_EQ(line.rfind("key ", 0), std::string::npos) << line;

  // The game in front: both rules press their keys.
  XDestroyWindow(other.display(), cover);
  XSync(other.display(), False);
  ASSERT_TRUE(wait_foreground(game.window()));
  EXPECT_TRUE(game.wait_for("key down 4"));
  EXPECT_TRUE(game.wait_for("key down 5"));
  EXPECT_TRUE(wait_until([&] { return fired_as("both-five", "both") && fired_as("press-four", "auto_press"); }));
}

TEST_F(Engine, AClearClientAreaNeedsNoPointTests) {
  StandinGame game({"PathOfExile_x64.exe", {"--size", "640x480"}});
  ASSERT_TRUE(wait_foreground(game.window()));
  auto covered_clear = [](Platform& platform, WindowHandle window, WindowHandle allowed) {
    const std::optional<ClientCover> cover = platform.client_cover(window, allowed);
    return cover && cover->clear();
  };
  EXPECT_TRUE(wait_until([&] { return covered_clear(*platform_, game.window(), 0); }));
  OtherClient other;
  auto origin = platform_->client_origin(game.window());
  ASSERT_TRUE(origin);
  Window cover = other.window(100, 100);
  XMoveWindow(other.display(), cover, origin->x + 50, origin->y + 50);
  XSync(other.display(), False);
  EXPECT_TRUE(wait_until([&] { return !covered_clear(*platform_, game.window(), 0); }));
  // Our own overlay over the game counts as the game.
  EXPECT_TRUE(wait_until([&] { return covered_clear(*platform_, game.window(), cover); }));
  // Beside the game it covers nothing.
  XMoveWindow(other.display(), cover, origin->x + 700, origin->y + 50);
  XSync(other.display(), False);
  EXPECT_TRUE(wait_until([&] { return covered_clear(*platform_, game.window(), 0); }));
}

// The game's process and its window, in front, on a fake desktop.
void put_game_in_front(testing::FakePlatform& platform) {
  platform.processes = {{4321, "PathOfExile_x64.exe"}};
  platform.add_window(500, 4321, "Path of Exile 2", 1280, 720);
  platform.foreground = 500;
}

// An engine's surroundings on a fake desktop: its settings, the desktop,
// the shell and the events it sends.
struct FakeDesk {
  explicit FakeDesk(const AppConfig& config)
      : shared(std::make_shared<Shared>(folder.path() / "config.json", config)) {}
  EngineDeps deps(EngineClock& clock) {
    return EngineDeps{shared, events, shell, platform, nullptr, nullptr, nullptr, &clock};
  }

  testing::TempFolder folder;
  std::shared_ptr<Shared> shared;
  testing::FakePlatform platform;
  FakeShell shell;
  RecordingEventSender events;
};

// A clock that only moves when the engine sleeps, or waits for news that
// never comes: to the wait's end, or to the end of the run.
class FakeClock : public EngineClock {
 public:
  FakeClock(Shared& shared, std::chrono::nanoseconds run_for) : shared_(shared), end_(now_ + run_for) {}
  Instant now() override {
    if (on_time) on_time(now_ - start_);
    return now_;
  }
  void sleep_for(std::chrono::nanoseconds span) override {
    ++sleeps;
    now_ += span;
    if (now_ >= end_) shared_.quitting = true;
  }
  bool wait_for_news(Platform&, std::optional<Instant> deadline) override {
    ++waits;
    now_ = deadline && *deadline < end_ ? std::max(now_, *deadline) : end_;
    if (now_ >= end_) shared_.quitting = true;
    return false;
  }
  int sleeps = 0;
  int waits = 0;
  // Called at each reading of the clock, with the time since the start.
  std::function<void(std::chrono::nanoseconds)> on_time;

 private:
  Shared& shared_;
  Instant now_ = std::chrono::steady_clock::now();
  Instant start_ = now_;
  Instant end_;
};

// The real clock, telling whether the engine waits for news with no end:
// all it does at rest.
struct RestingClock : EngineClock {
  std::atomic<bool> waiting_without_end{false};
  bool wait_for_news(Platform& platform, std::optional<Instant> deadline) override {
    waiting_without_end = !deadline;
    const bool news = EngineClock::wait_for_news(platform, deadline);
    waiting_without_end = false;
    return news;
  }
};

// The game is found however it comes: running before the engine starts and
// already in front, started while the engine waits at rest, or listed under
// another title and named as the game only after the engine has gone to
// rest (as a program naming its window once it has loaded).
TEST_F(Engine, FindsTheGameRunningBeforeStartedAfterOrNamedLate) {
  enum class Order { before, after, named_late };
  for (Order order : {Order::before, Order::after, Order::named_late}) {
    SCOPED_TRACE(static_cast<int>(order));
    std::unique_ptr<StandinGame> game;
    auto start_game = [&] {
      if (order == Order::named_late) {
        // A program name no setting lists: only its title tells the game.
        game = std::make_unique<StandinGame>(StandinGame::Options{"loader", {"--title", "Loading"}});
      } else {
        game = std::make_unique<StandinGame>(StandinGame::Options{});
      }
      ASSERT_NE(game->window(), 0u);
      ASSERT_TRUE(wait_foreground(game->window()));
    };
    if (order != Order::after) start_game();
    RestingClock clock;
    start(default_config(), nullptr, &clock);
    auto follows_game = [&] {
      auto seen = shared_->helper.game_window.copy();
      return game && seen && seen->window == game->window();
    };
    if (order == Order::before) {
      EXPECT_TRUE(wait_until(follows_game));
    } else {
      ASSERT_TRUE(wait_until([&] { return clock.waiting_without_end.load(); }));
      if (order == Order::after) start_game();
      if (order == Order::named_late) {
        EXPECT_FALSE(follows_game());
        ASSERT_TRUE(game->command("title Path of Exile 2"));
      }
      EXPECT_TRUE(wait_until(follows_game));
    }
    EXPECT_TRUE(shared_->helper.game_window.copy().value_or(GameWindow{}).focused);
    stop();
    game.reset();
  }
}

TEST(EnginePeriod, CapturesPerSecondSetTheTicks) {
  EXPECT_EQ(capture_period(30), std::chrono::nanoseconds(33'333'333));
  EXPECT_EQ(capture_period(2), 500ms);
  struct Case {
    std::uint32_t per_second;
    int ticks;
    int statuses;  // the first tick, then the first tick 200 ms or more after the last
  } cases[] = {{30, 90, 13}, {1, 3, 3}, {0, 3, 3}, {2, 6, 6}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.per_second);
    AppConfig config = default_config();
    config.captures_per_second = c.per_second;
    FakeDesk desk(config);
    put_game_in_front(desk.platform);
    FakeClock clock(*desk.shared, 3s);
    engine_loop(desk.deps(clock));
    EXPECT_NEAR(clock.sleeps, c.ticks, 1);
    EXPECT_EQ(clock.waits, 0);
    // The status goes out at the first tick and then every 200 ms at most.
    int statuses = 0;
    for (auto& e : desk.events.events()) statuses += e.name == "status";
    EXPECT_NEAR(statuses, c.statuses, 1);
  }
}

// Without a game window the loop waits: no tick at the capture rate; a
// search once a second for the first seconds and none after without news;
// the start/stop key, when busy, tried again every 3 s.
TEST(EngineWithoutGame, WaitsForNewsTheBellOrWhatFallsDue) {
  for (bool key_busy : {false, true}) {
    SCOPED_TRACE(key_busy);
    AppConfig config = default_config();
    config.captures_per_second = 30;
    FakeDesk desk(config);
    testing::FakePlatform& platform = desk.platform;
    desk.shell.refused = {"Ctrl+9"};
    desk.shared->helper.set_shortcut_busy(ShortcutSlot::toggle, key_busy);
    FakeClock clock(*desk.shared, 9500ms);
    // The searches made by each reading of the clock.
    std::vector<std::pair<std::chrono::nanoseconds, int>> readings;
    clock.on_time = [&](std::chrono::nanoseconds at) { readings.emplace_back(at, platform.list_processes_calls); };
    engine_loop(desk.deps(clock));
    EXPECT_EQ(clock.sleeps, 0);
    const auto tries = std::count(desk.shell.registered.begin(), desk.shell.registered.end(), "Ctrl+9");
    if (key_busy) {
      // At the start, 3 s, 6 s and 9 s.
      EXPECT_EQ(tries, 4);
      continue;
    }
    // The latest reading before a search: within the first seconds.
    readings.emplace_back(9500ms, platform.list_processes_calls);
    std::chrono::nanoseconds last_search{};
    for (std::size_t i = 1; i < readings.size(); ++i) {
      if (readings[i].second > readings[i - 1].second) last_search = readings[i - 1].first;
    }
    EXPECT_GT(platform.list_processes_calls, 2);
    EXPECT_LE(last_search, 4s);
  }
}

// A game whose window or process is ready only a moment after the start,
// with no word from the desktop (a process named late, a window the desktop
// tells nothing of), is found by the searches of the first seconds.
TEST(EngineWithoutGame, AGameReadyInTheFirstSecondsIsFoundWithoutNews) {
  for (auto ready_at : {300ms, 1500ms, 2500ms}) {
    SCOPED_TRACE(ready_at.count());
    AppConfig config = default_config();
    config.target_processes = {"PathOfExile_x64"};
    FakeDesk desk(config);
    FakeClock clock(*desk.shared, 6s);
    bool made = false;
    clock.on_time = [&](std::chrono::nanoseconds at) {
      if (made || at < ready_at) return;
      made = true;
      put_game_in_front(desk.platform);
    };
    engine_loop(desk.deps(clock));
    EXPECT_TRUE(made);
    EXPECT_TRUE(desk.shared->helper.game_found.load());
    // Followed at the capture rate once found.
    EXPECT_GT(clock.sleeps, 30);
  }
}

// The bell rung for a change of the settings that names the game's process,
// a moment after a search: the game is found by a search soon after, with
// no news from the desktop.
TEST(EngineWithoutGame, SettingsNamingTheGameFindItWithoutNews) {
  AppConfig config = default_config();
  config.target_processes = {"Other.exe"};
  FakeDesk desk(config);
  desk.platform.processes = {{4321, "Launcher.exe"}};
  desk.platform.add_window(500, 4321, "Launcher", 1280, 720);
  desk.platform.foreground = 500;
  // At its first wait without end, the settings change and the bell rings,
  // 100 ms on; then the clock runs to the end as FakeClock does.
  struct RingingClock : FakeClock {
    using FakeClock::FakeClock;
    std::function<void()> ring;
    bool wait_for_news(Platform& platform, std::optional<Instant> deadline) override {
      if (!deadline && ring) {
        std::exchange(ring, {})();
        sleep_for(100ms);
        --sleeps;
        return false;
      }
      return FakeClock::wait_for_news(platform, deadline);
    }
  } clock(*desk.shared, 8s);
  clock.ring = [&] {
    desk.shared->settings.app_settings.with([](AppConfig& c) { c.target_processes = {"Launcher.exe"}; });
  };
  engine_loop(desk.deps(clock));
  EXPECT_FALSE(clock.ring);
  EXPECT_TRUE(desk.shared->helper.game_found.load());
}

TEST(EngineWithoutGame, ANewGameWindowOrTheBellWakesIt) {
  AppConfig config = default_config();
  config.target_processes = {"PathOfExile_x64"};
  FakeDesk desk(config);
  const std::shared_ptr<Shared>& shared = desk.shared;
  testing::FakePlatform& platform = desk.platform;
  RecordingEventSender& events = desk.events;
  struct Counting : EngineClock {
    std::atomic<int> sleeps{0};
    std::atomic<bool> waiting_without_end{false};
    void sleep_for(std::chrono::nanoseconds span) override {
      ++sleeps;
      EngineClock::sleep_for(span);
    }
    bool wait_for_news(Platform& platform, std::optional<Instant> deadline) override {
      waiting_without_end = !deadline;
      const bool news = EngineClock::wait_for_news(platform, deadline);
      waiting_without_end = false;
      return news;
    }
  } clock;
  auto statuses = [&] {
    std::vector<std::string> out;
    for (auto& e : events.events())
      if (e.name == "status") out.push_back(e.payload);
    return out;
  };
  std::thread loop([&] { engine_loop(desk.deps(clock)); });
  // Once the first seconds' searches are over, nothing runs until news.
  ASSERT_TRUE(wait_until([&] { return clock.waiting_without_end.load(); }, 6s));
  const auto searches = [&] {
    std::lock_guard guard(platform.lock);
    return platform.list_processes_calls;
  };
  const int searched = searches();
  const std::size_t sent = statuses().size();
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(clock.sleeps.load(), 0);
  EXPECT_EQ(searches(), searched);
  EXPECT_EQ(statuses().size(), sent);
  EXPECT_GE(sent, 1u);

  // Armed: the watch state the next tick gives goes out at once.
  arm_watcher(AutoHelper{*shared, events, &platform}, true);
  EXPECT_TRUE(wait_until([&] { return statuses().back().find(R"("status":"no_game")") != std::string::npos; }, 1s));

  // A start/stop key found busy is tried again at once.
  shared->helper.set_shortcut_busy(ShortcutSlot::toggle, true);
  EXPECT_TRUE(wait_until([&] { return !shared->helper.shortcut_is_busy(ShortcutSlot::toggle); }, 1s));

  // The game's window comes: found without a second's wait, then followed
  // at the capture rate.
  const auto came = std::chrono::steady_clock::now();
  {
    std::lock_guard guard(platform.lock);
    put_game_in_front(platform);
  }
  platform.announce_news();
  ASSERT_TRUE(wait_until([&] { return shared->helper.game_found.load(); }, 2s));
  EXPECT_LT(std::chrono::steady_clock::now() - came, 1200ms);
  EXPECT_TRUE(wait_until([&] { return clock.sleeps.load() > 10; }, 2s));

  // Gone again: back to waiting, which the quit ends at once.
  {
    std::lock_guard guard(platform.lock);
    platform.states[500].exists = false;
  }
  EXPECT_TRUE(wait_until([&] { return !shared->helper.game_found.load(); }, 1s));
  std::this_thread::sleep_for(300ms);
  const int sleeps = clock.sleeps.load();
  std::this_thread::sleep_for(500ms);
  EXPECT_EQ(clock.sleeps.load(), sleeps);
  const auto quit = std::chrono::steady_clock::now();
  shared->quitting = true;
  loop.join();
  EXPECT_LT(std::chrono::steady_clock::now() - quit, 500ms);
}

// The time a tick takes comes off the sleep after it: the ticks keep to the
// capture rate however long each takes, as long as it fits the period.
// (The rate on the real clock is a row of the engine benchmark.)
TEST(EnginePeriod, EachTicksTimeComesOffTheSleepAfterIt) {
  // Each tick's work takes 5 ms: the tick's first reading of the clock is
  // its start, the later ones come 5 ms after it.
  struct Working : EngineClock {
    explicit Working(Shared& shared) : shared(shared) {}
    Instant now() override {
      if (std::exchange(tick_begins, false)) return at;
      return at + 5ms;
    }
    void sleep_for(std::chrono::nanoseconds span) override {
      spans.push_back(span);
      at += 5ms + span;
      tick_begins = true;
      if (at - start >= 3s) shared.quitting = true;
    }
    Shared& shared;
    Instant start = std::chrono::steady_clock::now();
    Instant at = start;
    bool tick_begins = true;
    std::vector<std::chrono::nanoseconds> spans;
  };
  AppConfig config = default_config();
  config.captures_per_second = 30;
  FakeDesk desk(config);
  put_game_in_front(desk.platform);
  Working clock(*desk.shared);
  engine_loop(desk.deps(clock));
  EXPECT_NEAR(static_cast<int>(clock.spans.size()), 90, 1);
  // The loop reads the clock once before the first tick, which thus
  // seems to take no time.
  for (std::size_t i = 1; i < clock.spans.size(); ++i) {
    const auto span = clock.spans[i];
    EXPECT_GT(span, 0ns);
    EXPECT_LT(span, capture_period(30));
  }
}

TEST_F(Engine, DetectHudFindsTheGamesGlobesOrAsksForTheGame) {
  AppConfig config = default_config();
  auto shared = std::make_shared<Shared>(folder_.path() / "config.json", config);
  FakeShell shell;
  AutoHelper helper{*shared, events_, platform_.get()};
  auto none = detect_hud(helper, platform_.get(), shell, "main");
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error(), "Start Path of Exile 2 first.");
  EXPECT_TRUE(named("hud").empty());

  const fs::path picture = hud_picture(folder_.path(), 1280, 720, 1.0);
  StandinGame game({"PathOfExile_x64.exe", {"--size", "1280x720", "--picture", picture.string()}});
  ASSERT_TRUE(wait_foreground(game.window()));
  auto found = detect_hud(helper, platform_.get(), shell, "main");
  ASSERT_TRUE(found) << found.error();
  const testing::HudGeometry g = testing::hud_geometry(1280, 720, 1.0, 0.0);
  EXPECT_NEAR(found->life.cx * 1280, g.life_cx, 2.0);
  EXPECT_NEAR(found->mana.cx * 1280, g.mana_cx, 2.0);
  EXPECT_NEAR(found->life.r * 720, g.r, 2.0);
  EXPECT_EQ(shared->helper.engine_status.copy().hud, *found);
  EXPECT_EQ(named("hud").size(), 1u);

  // Found again on the same screen: the learned rim prints stay. The calling
  // window gets back the capture state it had.
  struct CallerShell : FakeShell {
    WindowHandle window_handle(std::string_view label) override { return label == "overlay" ? 4242 : 0; }
  } caller;
  HudLayout learned = *found;
  learned.life_rims = {RimPrint(480, 7)};
  learned.mana_rims = {RimPrint(480, 9)};
  shared->settings.app_settings.with([&](AppConfig& c) { c.hud = learned; });
  set_capture_excluded(4242, true);
  auto again = detect_hud(helper, platform_.get(), caller, "overlay");
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(again->life_rims, learned.life_rims);
  EXPECT_EQ(again->mana_rims, learned.mana_rims);
  EXPECT_EQ(capture_excluded(4242), true);
  set_capture_excluded(4242, false);
  ASSERT_TRUE(detect_hud(helper, platform_.get(), caller, "overlay"));
  EXPECT_EQ(capture_excluded(4242), false);

  // A save that fails is dropped: the layout is in use, sent, and answered.
  fs::remove(shared->settings.settings_path);
  fs::create_directories(shared->settings.settings_path / "blocked");
  shared->helper.engine_status.with([](EngineStatus& e) { e.hud.reset(); });
  const std::size_t sent = named("hud").size();
  auto unsaved = detect_hud(helper, platform_.get(), shell, "main");
  ASSERT_TRUE(unsaved) << unsaved.error();
  EXPECT_NEAR(unsaved->life.cx * 1280, g.life_cx, 2.0);
  EXPECT_EQ(shared->helper.engine_status.copy().hud, *unsaved);
  EXPECT_EQ(shared->settings.app_settings.copy().hud, *unsaved);
  ASSERT_EQ(named("hud").size(), sent + 1);
  EXPECT_EQ(named("hud").back().payload, to_json_text(*unsaved));
  fs::remove_all(shared->settings.settings_path);

  // The game's own size at 1920 x 1080: the live crops' size for the default geometry.
  game.stop();
  StandinGame big({"PathOfExile_x64.exe", {"--size", "1920x1080"}});
  ASSERT_NE(big.window(), 0u);
  shared->helper.game_window.replace(GameWindow{"PathOfExile_x64", big.window(), 1920, 1080, true});
  shared->settings.app_settings.with([](AppConfig& c) { c.hud.reset(); });
  struct ShownShell : FakeShell {
    bool window_shown(std::string_view) override { return true; }
  } shown;
  EXPECT_EQ(live_view(*shared, platform_.get(), shown, "main").size(), 670120u);
  // A hidden calling window gets no picture.
  EXPECT_TRUE(live_view(*shared, platform_.get(), shell, "main").empty());
}

TEST_F(Engine, GameShortcutsAreHeldOnlyWhileTheGameIsInFront) {
  OtherClient other;
  StandinGame game({"PathOfExile_x64.exe", {"--size", "640x480"}});
  ASSERT_TRUE(wait_foreground(game.window()));
  auto keys = std::make_unique<KeysShell>();
  const KeysShell& asked = *keys;
  shell_ = std::move(keys);
  CountingShortcuts& shortcuts = shortcuts_;
  start(default_config(), &shortcuts);

  // In front: the price key (Ctrl+D) is ours. Looked at once the engine has
  // asked for it: a look of ours holds the key for a moment, and the
  // engine's ask would find it taken then.
  ASSERT_TRUE(wait_until([&] { return asked.asked_for(default_config().price.shortcut); }));
  EXPECT_FALSE(other.grab_ctrl_d());
  EXPECT_FALSE(shared_->helper.shortcut_is_busy(ShortcutSlot::price));
  // Held down for a second: the handler runs once.
  Display* d = other.display();
  KeyCode ctrl = XKeysymToKeycode(d, XK_Control_L), key_d = XKeysymToKeycode(d, XK_d);
  auto xtest = [&](KeyCode code, bool down) {
    XTestFakeKeyEvent(d, code, down, CurrentTime);
    XSync(d, False);
  };
  xtest(ctrl, true);
  xtest(key_d, true);
  std::this_thread::sleep_for(1200ms);
  xtest(key_d, false);
  xtest(ctrl, false);
  EXPECT_TRUE(wait_until([&] { return shortcuts.price.load() == 1; }));
  std::this_thread::sleep_for(200ms);
  EXPECT_EQ(shortcuts.price.load(), 1);

  // Another window in front: the key goes back to the desktop.
  Window cover = other.window(200, 200);
  ASSERT_TRUE(wait_foreground(cover));
  ASSERT_TRUE(wait_until([&] { return other.grab_ctrl_d(); }));

  // Taken by another program when the game comes back: busy, and the status says so.
  other.hold_ctrl_d();
  ASSERT_TRUE(wait_foreground(game.window()));
  EXPECT_TRUE(wait_until([&] { return shared_->helper.shortcut_is_busy(ShortcutSlot::price); }));
  EXPECT_TRUE(status_says(R"("price_key_busy":true)"));
  other.ungrab_ctrl_d();
  XDestroyWindow(d, cover);
  XSync(d, False);
}

}  // namespace
}  // namespace brindlet
