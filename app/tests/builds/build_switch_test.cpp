// Under ThreadSanitizer: BuildSwitchRace
//
// Switching builds: the setup in place goes with the build that was active,
// the new build's setup comes into the settings and both search histories,
// and whatever fails leaves builds.json, the settings and the histories as
// they were.
#include "builds/build_switch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "builds/builds_file.h"
#include "builds/setup_eq.h"
#include "settings/settings_commands.h"
#include "support/command_call.h"
#include "support/fake_shell.h"
#include "support/temp_folder.h"
#include "trade/search_history.h"

namespace brindlet {
namespace {

// gtest's own Test::Setup would hide the record inside test bodies.
using BuildSetup = brindlet::Setup;
namespace fs = std::filesystem;

// A file that can't be opened gives an empty string and no error, so a comparison with real
// contents fails instead of the read.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Rules told apart by the first rule's name.
std::vector<RuleConfig> rules_named(const std::string& tag) {
  // Starts from the default rules so that the rest of the list is one the settings accept; only
  // the first name differs between setups.
  std::vector<RuleConfig> rules = default_rules();
  rules[0].name = tag;
  return rules;
}

std::string rules_tag(const std::vector<RuleConfig>& rules) { return rules.empty() ? "" : rules[0].name; }

// The tag goes into both the item's name and the kept name, so two checks with one tag hold the
// same item and search, and different tags give different searches.
KeptCheck check(const std::string& tag) {
  KeptCheck k;
  k.name = tag;
  k.kept.item.rarity = Rarity::rare;
  k.kept.item.item_class = "Rings";
  k.kept.item.name = "Ring " + tag;
  k.kept.item.base_line = "Ruby Ring";
  k.kept.search.base = "Ruby Ring";
  return k;
}

KeptMarket market(const std::string& tag) {
  KeptMarket k;
  k.name = tag;
  k.kept.text = "Ruby Ring " + tag;
  return k;
}

// emplace() makes both lists known even when no tags are given. A list without a value means
// something else: a switch then leaves that history alone.
BuildSetup setup_of(const std::string& tag, std::vector<std::string> checks, std::vector<std::string> markets) {
  BuildSetup s;
  s.rules = rules_named(tag);
  s.checks.emplace();
  for (const std::string& c : checks) s.checks->push_back(check(c));
  s.market.emplace();
  for (const std::string& m : markets) s.market->push_back(market(m));
  return s;
}

Build build(std::uint64_t id, const std::string& name, std::optional<BuildSetup> setup) {
  Build b;
  b.id = id;
  b.name = name;
  b.source = BuildSource::game;
  b.stages = {Stage{"Act 1", {}, {}}};
  b.setup = std::move(setup);
  return b;
}

// A: a setup of its own; B: two checks; C: no setup; E: the setup in place
// at the start; N: rules only, both lists unknown.
Builds five_builds() {
  Builds builds;
  // The ids follow the order of the list, so the build with id n is at index n - 1; the tests rely
  // on this when they pick all[1] for id 2.
  builds.all = {build(1, "A", setup_of("A", {"A"}, {"A"})), build(2, "B", setup_of("B", {"B1", "B2"}, {"B"})),
                build(3, "C", std::nullopt), build(4, "E", setup_of("now", {"now"}, {"now"})),
                build(5, "N", BuildSetup{rules_named("N"), std::nullopt, std::nullopt})};
  // The highest id given out so far. A build added by a switch therefore gets 6.
  builds.last = 5;
  return builds;
}

std::vector<std::string> names_of(const std::vector<PriceEntry>& saved) {
  std::vector<std::string> out;
  // Makes a search without a name visible in a comparison instead of looking like an empty one.
  for (const auto& e : saved) out.push_back(e.name.value_or("(none)"));
  return out;
}

std::vector<std::string> names_of(const std::vector<MarketEntry>& saved) {
  std::vector<std::string> out;
  for (const auto& e : saved) out.push_back(e.name.value_or("(none)"));
  return out;
}

std::vector<std::string> names_of(const Builds& builds) {
  std::vector<std::string> out;
  for (const Build& b : builds.all) out.push_back(b.name);
  return out;
}

// Each entry is the window and the event's name, with nothing before the colon when no window is
// given. The lists are compared whole, so order counts, and so does the second price:price.
const std::vector<std::string> kAllEvents = {":config",          "price:past",  "price:price",
                                             "main:market-past", "main:builds", "price:price"};
const std::vector<std::string> kBuildsEvents = {"main:builds", "price:price"};

// One program's state over a temporary home and data folder, with the
// builds.json, settings and histories a test gives it.
class World {
 public:
  // Sets up a program whose setup in place is "now" everywhere: in the rules and in one saved
  // search in each history. All of it is put into memory only, so a config.json or searches.json
  // found later was written by the switch under test.
  World() {
    const char* home = getenv("HOME");
    // Copied before HOME is changed, because the pointer from getenv may not stay valid after
    // setenv. No value means the variable wasn't set at all.
    home_was_ = home ? std::optional<std::string>(home) : std::nullopt;
    setenv("HOME", folder_.path().c_str(), 1);
    data_ = folder_.path() / "data";
    fs::create_directories(data_);
    shared_ = std::make_shared<Shared>(data_ / "config.json", default_config());
    AppConfig start = default_config();
    start.rules = rules_named("now");
    shared_->settings.app_settings.replace(start);
    // The engine status gets the same settings, so that it starts in step with the rules in place.
    shared_->helper.engine_status.with([&](EngineStatus& e) { apply_config(e, start); });
    shared_->trade.price_history.with([&](PriceHistory& h) {
      h.path = price_history_path(shared_->settings.settings_path);
      add_saved(h, check("now"), std::nullopt);
    });
    shared_->market.market_history.with([&](MarketHistory& h) {
      h.path = market_history_path(shared_->settings.settings_path);
      add_saved(h, market("now"), std::nullopt);
    });
    host_.manage(shared_);
  }
  ~World() {
    // An unset HOME is removed again rather than set to empty text, which programs may treat
    // differently.
    if (home_was_) {
      setenv("HOME", home_was_->c_str(), 1);
    } else {
      unsetenv("HOME");
    }
  }
  // A copy would hold a host tied to the first object's members and would put HOME back a second
  // time.
  World(const World&) = delete;
  World& operator=(const World&) = delete;

  fs::path builds_file() const { return data_ / "builds.json"; }

  // builds.json holding `builds`, loaded as setup loads it.
  void start_with(const Builds& builds) {
    // A true result from save_builds means it failed. File and memory start with the same builds,
    // so a difference later is the work of the switch.
    EXPECT_FALSE(save_builds(builds_file(), builds));
    shared_->builds.builds_store.with([&](BuildsStore& store) {
      store.document = builds;
      store.file = builds_file();
    });
  }

  // Takes JSON and not a number, so that a test can also send an id of the wrong type.
  CommandAnswer switch_to(Json id) { return testing::call_command(host_, "builds_switch", Json{{"id", id}}, "main"); }

  Builds in_memory() {
    // Returns a copy made while the store is held, so the caller can compare it at leisure.
    return shared_->builds.builds_store.with([](const BuildsStore& s) { return s.document; });
  }
  bool rewrite_owed() {
    return shared_->builds.builds_store.with([](const BuildsStore& s) { return s.rewrite_owed; });
  }
  // Reads the file afresh at each call. An unreadable file is recorded as a failure and gives an
  // empty list of builds.
  Builds on_disk() {
    auto read = read_builds(slurp(builds_file()));
    EXPECT_TRUE(read.ok()) << read.error();
    return read ? *read : Builds{};
  }
  std::string live_rules() { return rules_tag(shared_->settings.app_settings.copy().rules); }
  std::vector<std::string> saved_checks() {
    return shared_->trade.price_history.with([](const PriceHistory& h) { return names_of(h.saved); });
  }
  std::vector<std::string> saved_market() {
    return shared_->market.market_history.with([](const MarketHistory& h) { return names_of(h.saved); });
  }
  std::vector<std::string> events() {
    std::vector<std::string> out;
    for (const PostedEvent& e : events_.events()) out.push_back(e.window + ":" + e.name);
    return out;
  }

  // First, so it is destroyed last, after the state and the task pool that may still use files in
  // it.
  testing::TempFolder folder_{"brindlet-switch"};
  std::optional<std::string> home_was_;
  fs::path data_;
  std::shared_ptr<Shared> shared_;
  RecordingEventSender events_;
  FakeShell shell_;
  TaskPool tasks_{3};
  CommandHost host_{events_, shell_, tasks_};
};

// With an active build, that build receives the setup in place. With none, or with an id that
// names no build, the setup is kept in a new "My build", unless the target's setup equals it (E)
// or the target has none (C). A target without setup changes only which build is active. N brings
// rules but no lists, so its switch writes config.json and leaves both histories and their files
// alone.
TEST(BuildSwitch, WhatASwitchLeavesByCase) {
  const struct {
    const char* what;
    std::optional<std::uint64_t> active;
    std::uint64_t target;
    std::vector<std::string> builds;             // names after the switch
    std::optional<std::uint64_t> keeps_current;  // the build whose setup is then what was in place
    std::string rules;                           // in the settings after the switch
    std::optional<std::string> config_rules;     // in config.json; none: never written
    std::vector<std::string> checks, market;
    std::vector<std::string> events;
  } cases[] = {
      {"target already active",
       2,
       2,
       {"A", "B", "C", "E", "N"},
       std::nullopt,
       "now",
       std::nullopt,
       {"now"},
       {"now"},
       kBuildsEvents},
      {"an active build exists", 1, 2, {"A", "B", "C", "E", "N"}, 1, "B", "B", {"B1", "B2"}, {"B"}, kAllEvents},
      {"no active build, an equal setup",
       std::nullopt,
       4,
       {"A", "B", "C", "E", "N"},
       std::nullopt,
       "now",
       "now",
       {"now"},
       {"now"},
       kAllEvents},
      {"no active build, another setup",
       std::nullopt,
       2,
       {"A", "B", "C", "E", "N", "My build"},
       6,
       "B",
       "B",
       {"B1", "B2"},
       {"B"},
       kAllEvents},
      {"the active id names no build",
       99,
       2,
       {"A", "B", "C", "E", "N", "My build"},
       6,
       "B",
       "B",
       {"B1", "B2"},
       {"B"},
       kAllEvents},
      {"no active build, no setup",
       std::nullopt,
       3,
       {"A", "B", "C", "E", "N"},
       std::nullopt,
       "now",
       std::nullopt,
       {"now"},
       {"now"},
       kBuildsEvents},
      {"both lists unknown",
       1,
       5,
       {"A", "B", "C", "E", "N"},
       1,
       "N",
       "N",
       {"now"},
       {"now"},
       {":config", "main:builds", "price:price"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    World w;
    Builds start = five_builds();
    start.active = c.active;
    w.start_with(start);
    // The setup World starts with, in the form a build would keep it.
    const BuildSetup current = setup_of("now", {"now"}, {"now"});
    fs::remove(w.builds_file());  // written again even when nothing moves

    // "null" is the body of a command that succeeded without a value to return.
    EXPECT_EQ(w.switch_to(c.target).body, "null");
    const Builds after = w.on_disk();
    // Compared as written text, which covers every field that is saved.
    EXPECT_EQ(write_builds(after), write_builds(w.in_memory()));
    EXPECT_EQ(after.active, c.target);
    EXPECT_EQ(names_of(after), c.builds);
    for (const Build& b : after.all) {
      // Stays null for a build that wasn't there before, which can only be the "My build" a case
      // expects.
      const Build* was = nullptr;
      for (const Build& s : start.all) {
        if (s.id == b.id) was = &s;
      }
      // Only one build may have received the setup in place. Every other build, the target
      // included, must still hold what it held before the switch.
      if (c.keeps_current && b.id == *c.keeps_current) {
        ASSERT_TRUE(b.setup);
        EXPECT_TRUE(setup_eq(*b.setup, current)) << b.name;
        if (!was) {
          // A kept setup is marked as such, unlike the five builds at the start, whose source is
          // the game.
          EXPECT_EQ(b.source, BuildSource::setup);
        }
      } else {
        ASSERT_TRUE(was) << b.name;
        EXPECT_EQ(b.setup.has_value(), was->setup.has_value()) << b.name;
        if (b.setup) {
          EXPECT_TRUE(setup_eq(*b.setup, *was->setup)) << b.name;
        }
      }
    }
    // Six names mean a build was added with id 6; otherwise no id was used up.
    EXPECT_EQ(after.last, c.builds.size() > 5 ? 6u : 5u);

    EXPECT_EQ(w.live_rules(), c.rules);
    if (c.config_rules) {
      auto config = config_from_text(slurp(w.data_ / "config.json"));
      ASSERT_TRUE(config.ok());
      EXPECT_EQ(rules_tag(config->rules), *c.config_rules);
      // A new World starts at 0, so 1 means the settings were replaced exactly once.
      EXPECT_EQ(w.shared_->settings.settings_revision.load(), 1u);
    } else {
      EXPECT_FALSE(fs::exists(w.data_ / "config.json"));
      EXPECT_EQ(w.shared_->settings.settings_revision.load(), 0u);
    }
    EXPECT_EQ(w.saved_checks(), c.checks);
    EXPECT_EQ(w.saved_market(), c.market);
    // A history is written only when its searches were put in place.
    const bool placed_checks = std::find(c.events.begin(), c.events.end(), "price:past") != c.events.end();
    EXPECT_EQ(fs::exists(w.data_ / "searches.json"), placed_checks);
    if (placed_checks) {
      // Memory was checked above; this reads the files back, so that the searches survive a
      // restart too.
      auto file = load_search_store<CheckFields>(w.data_ / "searches.json");
      EXPECT_EQ(names_of(file.saved), c.checks);
      auto market_file = load_search_store<MarketSearch>(w.data_ / "market-searches.json");
      EXPECT_EQ(names_of(market_file.saved), c.market);
    }
    EXPECT_EQ(w.events(), c.events);
  }
}

TEST(BuildSwitch, ASetupThatCannotBePutInPlaceUndoesTheBuilds) {
  const struct {
    const char* what;
    std::function<void(World&, Builds&)> arrange;
    std::string text;
  } cases[] = {
      {"a pressing rule without consent",
       [](World&, Builds& b) {
         b.all[1].setup->rules[1].enabled = true;
         b.all[1].setup->rules[1].mode = RuleMode::auto_press;
       },
       "Turn on \"Let the app press keys for you\" in Settings first."},
      {"rules the settings refuse", [](World&, Builds& b) { b.all[1].setup->rules[1].key = 0; },
       "Pick a key for " + default_rules()[1].name + "."},
      {"a panel key that is no key",
       [](World& t, Builds&) {
         AppConfig live = t.shared_->settings.app_settings.copy();
         live.stash.shortcut = "Ctrl+Nowhere";
         t.shared_->settings.app_settings.replace(live);
       },
       "Ctrl+Nowhere can't be used here. Pick another key."},
      {"config.json cannot be written", [](World& t, Builds&) { fs::create_directories(t.data_ / "config.json.tmp"); },
       std::string(kSaveFailedText)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    World w;
    Builds start = five_builds();  // no active build: the switch would add "My build"
    // Has to run before start_with(), because two of the cases change the builds that are then
    // saved and loaded.
    c.arrange(w, start);
    w.start_with(start);
    const std::string before = slurp(w.builds_file());
    // Copied after the case was arranged, so the unusable panel key is part of what must stay the
    // same.
    const AppConfig settings = w.shared_->settings.app_settings.copy();

    EXPECT_EQ(w.switch_to(2).body, c.text);
    EXPECT_EQ(slurp(w.builds_file()), before);
    EXPECT_EQ(write_builds(w.in_memory()), before);
    // Nothing is owed because the undo itself reached the file; the test further down covers an
    // undo that doesn't.
    EXPECT_FALSE(w.rewrite_owed());
    EXPECT_EQ(w.shared_->settings.app_settings.copy(), settings);
    EXPECT_FALSE(fs::exists(w.data_ / "config.json"));
    EXPECT_EQ(w.shared_->settings.settings_revision.load(), 0u);
    EXPECT_EQ(w.saved_checks(), std::vector<std::string>{"now"});
    EXPECT_EQ(w.saved_market(), std::vector<std::string>{"now"});
    EXPECT_FALSE(fs::exists(w.data_ / "searches.json"));
    EXPECT_TRUE(w.events().empty());
    // No shortcut may be registered for settings that never came into force.
    EXPECT_TRUE(w.shell_.registered.empty());
  }
}

// Here the switch is refused before any setup moves, so there is nothing to undo. Even the build
// that is already active is refused once the store has no file to write to.
TEST(BuildSwitch, RefusalsChangeNothing) {
  const struct {
    const char* what;
    Json id;
    std::function<void(World&)> arrange;
    std::string text;
  } cases[] = {
      {"an id that is no number", "2", [](World&) {},
       "invalid args `id` for command `builds_switch`: invalid type: string \"2\", expected u64"},
      {"no build has the id", 7, [](World&) {}, "This build isn't here anymore."},
      {"builds.json was unreadable, even for the active id", 1,
       [](World& t) { t.shared_->builds.builds_store.with([](BuildsStore& s) { s.file.reset(); }); },
       "Your builds can't be read, so nothing is changed. Restart the app."},
      {"builds.json cannot be written", 2, [](World& t) { fs::create_directories(t.data_ / "builds.json.new"); },
       std::string(kSaveFailedText)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    World w;
    Builds start = five_builds();
    // With A active, a switch that went ahead would store "now" in it, so the comparison of the
    // builds below would notice.
    start.active = 1;
    w.start_with(start);
    // Runs after start_with(), unlike in the test above: start_with() would set the file again,
    // and a folder under the temporary name would already make its own save fail.
    c.arrange(w);
    const std::string before = slurp(w.builds_file());

    EXPECT_EQ(w.switch_to(c.id).body, c.text);
    EXPECT_EQ(slurp(w.builds_file()), before);
    EXPECT_EQ(write_builds(w.in_memory()), before);
    EXPECT_EQ(w.live_rules(), "now");
    EXPECT_FALSE(fs::exists(w.data_ / "config.json"));
    EXPECT_EQ(w.saved_checks(), std::vector<std::string>{"now"});
    EXPECT_TRUE(w.events().empty());
  }
}

// Blocks the settings write until the test lets it go: config.json's
// temporary file is a pipe, whose writer waits for a reader.
class HeldSettingsWrite {
 public:
  // The folder must exist by now, and nothing may be at this path yet, or mkfifo fails.
  explicit HeldSettingsWrite(const fs::path& temp) : temp_(temp) { EXPECT_EQ(mkfifo(temp.c_str(), 0600), 0); }

  // Once `ready` holds, runs `meanwhile`, then lets the writer open the
  // pipe and takes what it sends; its flush fails and the write with it.
  // The writer waits in its open until then, so nothing it does after the
  // failed write can come before `meanwhile`.
  template <class Ready, class F>
  std::thread hold(Ready ready, F meanwhile) {
    // The thread uses this object's path through `this`, so it must be joined before the object
    // goes. Both callables are copied, but what they refer to has to live as long.
    return std::thread([this, ready, meanwhile] {
      // Gives up after 1000 rounds of 10 ms, about ten seconds, and goes on anyway, so that a
      // switch that never reaches `ready` doesn't leave the writer waiting for good.
      for (int i = 0; i < 1000 && !ready(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      meanwhile();
      // Opening the reading end is what lets the writer's own open return.
      const int fd = open(temp_.c_str(), O_RDONLY);
      char buffer[4096];
      // Reads until the writer closes its end, so that the writer never blocks on a full pipe.
      while (fd >= 0 && read(fd, buffer, sizeof buffer) > 0) {
      }
      if (fd >= 0) close(fd);
    });
  }

 private:
  fs::path temp_;
};

TEST(BuildSwitch, AnUndoThatCannotBeWrittenStillFollowsTheSettings) {
  World w;
  Builds start = five_builds();  // no active build
  w.start_with(start);
  // The text start_with() put into builds.json. The reader thread waits for the file to differ
  // from it, which shows that the switch has been saved.
  const std::string before = write_builds(start);

  HeldSettingsWrite held(w.data_ / "config.json.tmp");
  // Once builds.json holds the switch, its undo can no longer be written.
  std::thread reader = held.hold([&] { return slurp(w.builds_file()) != before; },
                                 [&w] { fs::create_directories(w.data_ / "builds.json.new"); });
  // Blocks inside the settings write until the reader thread opens the pipe. By then a folder
  // stands where the temporary builds file should go, so the undo can't be written either.
  EXPECT_EQ(w.switch_to(2).body, kSaveFailedText);
  reader.join();

  // Memory matches the settings, which still hold the setup of before.
  EXPECT_EQ(write_builds(w.in_memory()), before);
  // Remembers that file and memory differ. The file still names build 2 as active while memory is
  // back to no active build.
  EXPECT_TRUE(w.rewrite_owed());
  EXPECT_EQ(w.on_disk().active, 2u);  // as last written
  EXPECT_EQ(w.live_rules(), "now");
  EXPECT_EQ(w.saved_checks(), std::vector<std::string>{"now"});
  EXPECT_TRUE(w.events().empty());

  // The next switch writes the whole of memory: the setup in place is kept
  // once, and the file matches memory again.
  fs::remove(w.data_ / "builds.json.new");
  // Both obstacles have to go, the folder and the pipe, or the next switch would fail like the
  // first.
  fs::remove(w.data_ / "config.json.tmp");
  EXPECT_EQ(w.switch_to(2).body, "null");
  const Builds after = w.on_disk();
  EXPECT_EQ(write_builds(after), write_builds(w.in_memory()));
  EXPECT_FALSE(w.rewrite_owed());
  // Just one "My build": the one added by the failed switch was taken back and not kept beside the
  // new one.
  EXPECT_EQ(names_of(after), (std::vector<std::string>{"A", "B", "C", "E", "N", "My build"}));
  ASSERT_TRUE(after.all[5].setup);
  EXPECT_EQ(rules_tag(after.all[5].setup->rules), "now");
  EXPECT_EQ(w.live_rules(), "B");
}

TEST(BuildSwitch, TheKeptSetupTakesTheFirstFreeName) {
  World w;
  Builds start = five_builds();
  // "My build 2" is put before "My build", so the free name has to be found by looking at all the
  // names, not at the last one. With both taken, the next is "My build 3".
  start.all.push_back(build(6, "My build 2", std::nullopt));
  start.all.push_back(build(7, "My build", std::nullopt));
  start.last = 7;
  w.start_with(start);
  EXPECT_EQ(w.switch_to(2).body, "null");
  const Builds after = w.on_disk();
  ASSERT_EQ(after.all.size(), 8u);
  EXPECT_EQ(after.all[7].name, "My build 3");
  // One more than the highest id so far, 7, and `last` moves up with it.
  EXPECT_EQ(after.all[7].id, 8u);
  EXPECT_EQ(after.last, 8u);
  EXPECT_EQ(after.all[7].source, BuildSource::setup);
}

TEST(BuildSwitch, AtMostAHundredSearchesComeIntoPlaceEachOnce) {
  World w;
  Builds start = five_builds();
  // Refers into `start`, so the changes below have to be made before start_with() copies the
  // builds.
  BuildSetup& many = *start.all[1].setup;
  many.checks->clear();
  many.market->clear();
  // 150 of each, more than the hundred that may come into place.
  for (int i = 0; i < 150; ++i) {
    many.checks->push_back(check("c" + std::to_string(i)));
    many.market->push_back(market("m" + std::to_string(i)));
  }
  // The second is the first again under another name: the same item and
  // search, and for the market the same search in another order.
  (*many.checks)[1] = check("c0");
  (*many.checks)[1].name = "again";
  (*many.market)[1] = market("m0");
  (*many.market)[1].kept.sort = Sort{"price", true};
  (*many.checks)[2].name = "  c2 spaced  ";
  (*many.checks)[3].name = (*many.checks)[3].kept.item.name;  // the item's own name is no name
  start.active = 1;
  w.start_with(start);

  EXPECT_EQ(w.switch_to(2).body, "null");
  // The first hundred entries are taken and duplicates dropped after that. Entry 1 repeats entry
  // 0, so 99 remain: three listed here and 96 from 4 to 99. Entry 100 doesn't move up to fill the
  // gap. Spaces around a name are trimmed, and a name equal to the item's own counts as none.
  std::vector<std::string> want_checks{"c0", "c2 spaced", "(none)"};
  // The market search repeated with another sort order still counts as the same one, so m0 stays
  // and nothing follows it before m2.
  std::vector<std::string> want_market{"m0", "m2", "m3"};
  for (int i = 4; i < 100; ++i) {
    want_checks.push_back("c" + std::to_string(i));
    want_market.push_back("m" + std::to_string(i));
  }
  EXPECT_EQ(w.saved_checks(), want_checks);
  EXPECT_EQ(w.saved_market(), want_market);
  auto file = load_search_store<CheckFields>(w.data_ / "searches.json");
  // The file holds the shortened list as well, not the build's full 150.
  EXPECT_EQ(file.saved.size(), 99u);
  // The build that was active keeps the one search that was in place.
  EXPECT_EQ(w.on_disk().all[0].setup->checks->size(), 1u);
}

// Two players' worth of switches at once, with a reader of the builds:
// whatever the order, each setup is in exactly one place at the end.
TEST(BuildSwitchRace, TwoSwitchesAndAReader) {
  // Calls apply_build directly on shared state, without World or a command host, so the threads
  // meet in the switch itself.
  testing::TempFolder folder("brindlet-switch-race");
  Shared shared(folder.path() / "config.json", default_config());
  AppConfig start = default_config();
  start.rules = rules_named("now");
  shared.settings.app_settings.replace(start);
  shared.trade.price_history.with([&](PriceHistory& h) {
    h.path = folder.path() / "searches.json";
    add_saved(h, check("now"), std::nullopt);
  });
  shared.market.market_history.with([&](MarketHistory& h) {
    h.path = folder.path() / "market-searches.json";
    add_saved(h, market("now"), std::nullopt);
  });
  Builds builds;
  // A is active and has no setup of its own, B holds "B", and "now" is in place. So there are two
  // setups in all, and they can be followed by their tags.
  builds.all = {build(1, "A", std::nullopt), build(2, "B", setup_of("B", {"B"}, {"B"}))};
  builds.last = 2;
  builds.active = 1;
  shared.builds.builds_store.with([&](BuildsStore& s) {
    s.document = builds;
    s.file = folder.path() / "builds.json";
  });
  RecordingEventSender events;
  FakeShell shell;

  std::atomic<bool> done{false};
  std::thread reader([&] {
    while (!done.load()) {
      // Must hold at any moment, also in the middle of a switch: one of the two builds is active,
      // and no "My build" is ever added.
      shared.builds.builds_store.with([](const BuildsStore& s) {
        EXPECT_TRUE(s.document.active == 1u || s.document.active == 2u);
        EXPECT_EQ(s.document.all.size(), 2u);
      });
      (void)shared.trade.price_history.copy();
    }
  });
  std::vector<std::thread> switches;
  for (std::uint64_t target : {1u, 2u}) {
    switches.emplace_back([&, target] {
      // The threads ask for opposite builds in each round: the one with target 1 asks for 2, 1, 2
      // and so on, the other for 1, 2, 1. Some calls therefore find their build already active,
      // and these must succeed too.
      for (int i = 0; i < 12; ++i) EXPECT_TRUE(apply_build(shared, shell, events, i % 2 ? target : 3 - target));
    });
  }
  for (std::thread& t : switches) t.join();
  // Set only after both switching threads have ended, so the reader runs alongside all of the 24
  // switches.
  done = true;
  reader.join();

  const Builds after = shared.builds.builds_store.with([](const BuildsStore& s) { return s.document; });
  ASSERT_TRUE(after.active);
  // The build that isn't active. Its stored setup is the one that counts, because the active build
  // may still hold an older copy of what is now in place.
  const Build& idle = after.all[*after.active == 1 ? 1 : 0];
  ASSERT_TRUE(idle.setup);
  const std::string in_place = rules_tag(shared.settings.app_settings.copy().rules);
  std::vector<std::string> tags{rules_tag(idle.setup->rules), in_place};
  // Which build ends up active depends on timing, so the two tags are sorted before the
  // comparison. A setup lost or kept twice would show as a pair other than "B" and "now".
  std::sort(tags.begin(), tags.end());
  EXPECT_EQ(tags, (std::vector<std::string>{"B", "now"}));
  // The searches in place came with the rules in place.
  EXPECT_EQ(shared.trade.price_history.with([](const PriceHistory& h) { return names_of(h.saved); }),
            std::vector<std::string>{in_place});
  EXPECT_EQ(shared.market.market_history.with([](const MarketHistory& h) { return names_of(h.saved); }),
            std::vector<std::string>{in_place});
}

}  // namespace
}  // namespace brindlet
