/*
 * Runs the settings commands through the real dispatcher against a config.json in a folder made
 * for each test, with a fake shell that records key registrations and tray updates. Most tests
 * take the live record, change it as a page would, save it and then compare the answer, the record
 * in memory, the file and the engine's copy. A save has to change all of these or none, and some
 * fields stay the app's own whatever the page sends. The last test leaves the dispatcher out and
 * saves from several threads at once.
 */
#include "settings/settings_commands.h"
#include "program/command_table.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <sstream>

#include "base/json_store.h"
#include "support/fake_shell.h"
#include "support/stub_opener.h"

namespace brindlet {
namespace {

namespace fs = std::filesystem;

// A file that does not exist reads as an empty text, which the concurrent reader relies on. Binary
// mode keeps the bytes as they are for exact comparison.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class SettingsCommands : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name keep tests that run side by side out of each other's
    // folders. Removing the folder first covers one left by an earlier run that had the same
    // process id.
    dir_ = fs::temp_directory_path() / ("brindlet-settings-" + std::to_string(getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    // Starts from the default record in memory with no file on disk, so a config.json that exists
    // later proves that a save took place.
    shared_ = std::make_shared<Shared>(dir_ / "config.json", default_config());
    // The engine holds its own copy of the rules. Filling it here lets a test tell a refused save,
    // which leaves that copy equal to the live rules, from an applied one.
    shared_->helper.engine_status.with([&](EngineStatus& e) { apply_config(e, default_config()); });
    host_.manage(shared_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  CommandAnswer call(const std::string& name, Json args = Json::object()) {
    // The answer may come from another thread, so the call blocks on a future. Waiting here also
    // keeps the promise alive until the reply, which holds it by reference, has been used.
    std::promise<CommandAnswer> answer;
    auto future = answer.get_future();
    CommandCall c{name, std::move(args), std::nullopt, "main",
                  [&](CommandAnswer a) { answer.set_value(std::move(a)); }};
    EXPECT_TRUE(dispatch_command(host_, std::move(c))) << name;
    return future.get();
  }

  // The page's way of saving: the record it holds, with the revision it read.
  CommandAnswer save(const AppConfig& page, std::uint64_t revision = 0) {
    // Revision 0 is that of a fresh state, and neither a page save nor "welcomed" raises it. That
    // is why tests can save several times in a row without passing a newer one.
    return call("save_config", Json{{"config", Json::parse(answer_config(page))}, {"revision", revision}});
  }

  // A copy, so it can be edited as the page's record without touching the shared one.
  AppConfig live() { return shared_->settings.app_settings.copy(); }
  AppConfig on_disk() {
    auto read = config_from_text(slurp(dir_ / "config.json"));
    EXPECT_TRUE(read.ok()) << read.error();
    return read ? *read : AppConfig{};
  }

  fs::path dir_;
  std::shared_ptr<Shared> shared_;
  RecordingEventSender events_;
  FakeShell shell_;
  TaskPool tasks_{2};
  CommandHost host_{events_, shell_, tasks_};
};

TEST_F(SettingsCommands, GetConfigAndRevisionAnswerTheLiveRecord) {
  auto a = call("get_config");
  ASSERT_EQ(a.kind, CommandAnswer::Kind::json);
  EXPECT_EQ(a.body, answer_config(default_config()));
  // "Life" has four letters, so the blank inside "Life flask" is at its start plus 4. That this is
  // the first blank in the whole answer means none was put between keys and values before it.
  EXPECT_EQ(a.body.find(' '), a.body.find("Life flask") + 4);  // the only blanks are inside texts
  EXPECT_EQ(call("config_revision").body, "0");
  {
    // As every caller does: the revision is raised under the write lock.
    LockGuard write(shared_->settings.settings_write_lock);
    raise_settings_revision(*shared_);
  }
  EXPECT_EQ(call("config_revision").body, "1");
}

TEST_F(SettingsCommands, StaleRevisionIsRefusedAndChangesNothing) {
  // The page read its record at revision 0 and the app then moves to 1. Saving with 0 would
  // overwrite what changed in between, so it is refused before memory or file are touched; the
  // volume stays at the default 60.
  AppConfig page = live();
  page.volume = 20;
  {
    // As every caller does: the revision is raised under the write lock.
    LockGuard write(shared_->settings.settings_write_lock);
    raise_settings_revision(*shared_);
  }
  auto a = save(page, 0);
  EXPECT_EQ(a.kind, CommandAnswer::Kind::error);
  EXPECT_EQ(a.body, kStaleRevisionText);
  EXPECT_FALSE(fs::exists(dir_ / "config.json"));
  EXPECT_EQ(live().volume, 60);

  // The same record passes once it comes with the current revision, so the refusal depended on the
  // number and not on the content.
  a = save(page, 1);
  EXPECT_EQ(a.body, "null");
  EXPECT_EQ(live().volume, 20);
  EXPECT_EQ(on_disk(), live());
  EXPECT_TRUE(events_.events().empty());  // a page save sends no event
}

// The page sends a whole record, but the HUD layout, the welcomed flag, the side of the notes and
// the overlay's position and hidden list belong to the app. For these the save keeps the live
// values, while the overlay's shown flag and shortcut are taken from the page.
TEST_F(SettingsCommands, SaveKeepsWhatThePageDoesNotOwn) {
  AppConfig start = live();
  HudLayout hud;
  hud.client_width = 2560;
  hud.client_height = 1440;
  hud.life = {0.2, 0.9, 0.08};
  hud.mana = {0.8, 0.9, 0.08};
  start.hud = hud;
  start.welcomed = true;
  start.notes.left = true;
  start.overlay.x = 0.3;
  start.overlay.hidden = {"mana-flask", "life-flask"};
  // Set straight into the live record, because a page save could not change these fields.
  shared_->settings.app_settings.replace(start);

  AppConfig page = start;
  page.hud.reset();
  page.welcomed = false;
  page.notes.left = false;
  page.overlay.x = 0.9;
  page.overlay.shown = false;
  page.overlay.shortcut = "Ctrl+Shift+O";
  page.overlay.hidden = {};
  page.volume = 150;
  page.rules.erase(page.rules.begin());  // life-flask is gone
  ASSERT_EQ(save(page).body, "null");

  AppConfig saved = live();
  EXPECT_EQ(saved.hud, start.hud);
  EXPECT_TRUE(saved.welcomed);
  EXPECT_TRUE(saved.notes.left);
  EXPECT_EQ(saved.overlay.x, 0.3);
  EXPECT_FALSE(saved.overlay.shown);
  EXPECT_EQ(saved.overlay.shortcut, "Ctrl+Shift+O");
  // The page sent an empty list, yet the live one is the base: of "mana-flask" and "life-flask",
  // the second goes because its rule was erased in this save. An entry for a rule that no longer
  // exists is not carried along.
  EXPECT_EQ(saved.overlay.hidden, std::vector<std::string>{"mana-flask"});
  // The 150 sent is brought down to the limit of 100, not refused.
  EXPECT_EQ(saved.volume, 100);
  EXPECT_EQ(saved.rules.size(), 2u);
  EXPECT_EQ(on_disk(), saved);
  // Beyond reading back as the same record, the file must match the writer's text byte for byte.
  EXPECT_EQ(slurp(dir_ / "config.json"), config_file_text(saved));
}

TEST_F(SettingsCommands, RefusedRecordsChangeNothing) {
  struct Case {
    const char* what;
    std::function<void(AppConfig&)> change;
    std::string text;
  };
  // Each change puts one fault into an otherwise valid record, so the text shows which check
  // refused it. The stash key is checked even with its panel off, as the panel could be turned on
  // later with a key that does not work.
  const Case cases[] = {
      {"rate", [](AppConfig& c) { c.captures_per_second = 4; }, "Screen checks per second must be 5 to 120."},
      {"consent", [](AppConfig& c) { c.rules[0].mode = RuleMode::auto_press; },
       "Turn on \"Let the app press keys for you\" in Settings first."},
      {"unreadable stash key, panel off",
       [](AppConfig& c) {
         c.stash.shown = false;
         c.stash.shortcut = "Ctrl+Hyper";
       },
       "Ctrl+Hyper can't be used here. Pick another key."},
      {"unreadable price key", [](AppConfig& c) { c.price.shortcut = "Ctrl+"; },
       "Ctrl+ can't be used here. Pick another key."},
      {"toggle refused", [](AppConfig& c) { c.toggle_shortcut = "Ctrl+8"; },
       "Ctrl+8 can't be used. Another app may be using it."},
  };
  // Makes the fake shell turn this key down, standing for a key that reads well but cannot be
  // registered.
  shell_.refused.insert("Ctrl+8");
  for (const auto& c : cases) {
    AppConfig page = live();
    c.change(page);
    auto a = save(page);
    EXPECT_EQ(a.kind, CommandAnswer::Kind::error) << c.what;
    EXPECT_EQ(a.body, c.text) << c.what;
    EXPECT_EQ(live(), default_config()) << c.what;
    EXPECT_FALSE(fs::exists(dir_ / "config.json")) << c.what;
  }
  // Even when the new start/stop key is refused, the old one has not been given up.
  EXPECT_TRUE(shell_.unregistered.empty());

  // Consent is needed for a rule that is enabled. The same mode on a disabled rule presses nothing
  // and may be stored.
  AppConfig allowed = live();
  allowed.rules[0].mode = RuleMode::auto_press;
  allowed.rules[0].enabled = false;
  EXPECT_EQ(save(allowed).body, "null");
}

TEST_F(SettingsCommands, ArgumentFaultsNameTheArgument) {
  EXPECT_EQ(call("save_config", Json{{"revision", 0}}).body, "command save_config missing required key config");
  Json config = Json::parse(answer_config(live()));
  // A volume is one byte, at most 255, so 300 fails while the record is read. It does not reach
  // the step that limits values such as 150 to 100.
  config["volume"] = 300;
  EXPECT_EQ(call("save_config", Json{{"config", config}, {"revision", 0}}).body,
            "invalid args `config` for command `save_config`: invalid value: integer `300`, expected u8");
  EXPECT_EQ(call("save_config", Json{{"config", Json::parse(answer_config(live()))}, {"revision", -1}}).body,
            "invalid args `revision` for command `save_config`: invalid value: integer `-1`, expected u64");
  // Starts from a valid record again, so that the null list is the only fault and not the volume
  // from above.
  config = Json::parse(answer_config(live()));
  config["overlay"]["hidden"] = nullptr;
  EXPECT_NE(call("save_config", Json{{"config", config}, {"revision", 0}}).body.find("invalid args `config`"),
            std::string::npos);
}

// Keys are compared by meaning and not by spelling. "ctrl+9" is the default "Ctrl+9", so the shell
// is left alone but the new spelling is stored. On the real change to "Ctrl+7" the old key is
// dropped under the spelling that was stored last.
TEST_F(SettingsCommands, StartStopKeyIsRegisteredOnlyWhenItChanges) {
  AppConfig page = live();
  page.toggle_shortcut = "ctrl+9";  // the same key in other letters
  ASSERT_EQ(save(page).body, "null");
  EXPECT_TRUE(shell_.registered.empty());
  EXPECT_TRUE(shell_.unregistered.empty());
  EXPECT_EQ(live().toggle_shortcut, "ctrl+9");

  page.toggle_shortcut = "Ctrl+7";
  ASSERT_EQ(save(page).body, "null");
  EXPECT_EQ(shell_.registered, std::vector<std::string>{"Ctrl+7"});
  EXPECT_EQ(shell_.unregistered, std::vector<std::string>{"ctrl+9"});
}

// A save that fails at the file must take back what it did before. The record, the file, the busy
// flags, the engine's rules and the registered keys all end as they were after the first save.
TEST_F(SettingsCommands, FailedWriteLeavesEverythingAsItWas) {
  AppConfig page = live();
  page.volume = 10;
  ASSERT_EQ(save(page).body, "null");
  const std::string before = slurp(dir_ / "config.json");

  // A folder in the temporary file's place makes the write fail, and the one inside it keeps it
  // from being removed as an empty folder.
  fs::create_directories(dir_ / "config.json.tmp" / "in-the-way");
  // A successful save with a new price key would clear this flag, so finding it still set shows
  // that flags are cleared after the write and not before.
  shared_->helper.set_shortcut_busy(ShortcutSlot::price, true);
  page.volume = 90;
  page.toggle_shortcut = "Ctrl+7";
  page.price.shortcut = "Ctrl+E";
  auto a = save(page);
  EXPECT_EQ(a.body, kSaveFailedText);
  EXPECT_EQ(live().volume, 10);
  EXPECT_EQ(live().toggle_shortcut, "Ctrl+9");
  EXPECT_EQ(slurp(dir_ / "config.json"), before);
  EXPECT_TRUE(shared_->helper.shortcut_is_busy(ShortcutSlot::price));
  // The new key was registered for the save and is dropped again; the old one stays.
  EXPECT_EQ(shell_.registered, std::vector<std::string>{"Ctrl+7"});
  EXPECT_EQ(shell_.unregistered, std::vector<std::string>{"Ctrl+7"});
  EXPECT_EQ(shared_->helper.engine_status.copy().rules, live().rules);
}

// Saving a changed shortcut clears its busy flag, since the mark was about the old key. Each step
// sets all five flags first, so a 0 afterwards was cleared by that step.
TEST_F(SettingsCommands, BusyFlagsOfChangedShortcutsAreCleared) {
  auto set_all = [&] {
    for (int i = 0; i < 5; ++i) shared_->helper.set_shortcut_busy(static_cast<ShortcutSlot>(i), true);
  };
  auto busy = [&] {
    std::string out;
    // The digits stand for price, toggle, overlay, notes and stash, in that order. "01111" means
    // that the price flag alone was cleared.
    for (auto slot :
         {ShortcutSlot::price, ShortcutSlot::toggle, ShortcutSlot::overlay, ShortcutSlot::notes, ShortcutSlot::stash}) {
      out += shared_->helper.shortcut_is_busy(slot) ? '1' : '0';
    }
    return out;
  };
  AppConfig page = live();
  set_all();
  page.price.shortcut = "Ctrl+E";
  ASSERT_EQ(save(page).body, "null");
  EXPECT_EQ(busy(), "01111");
  // A changed price key is not registered by the save itself, unlike the start/stop key.
  EXPECT_TRUE(shell_.registered.empty());

  set_all();
  // Hiding the notes clears their flag and the new stash key clears its own, giving "11100". The
  // price flag stays because Ctrl+E is by now the live key and no longer a change.
  page.notes.shown = false;
  page.stash.shortcut = "Ctrl+Shift+G";
  ASSERT_EQ(save(page).body, "null");
  EXPECT_EQ(busy(), "11100");

  set_all();
  page.overlay.shown = false;
  ASSERT_EQ(save(page).body, "null");
  EXPECT_EQ(busy(), "11011");
  set_all();
  // The overlay differs from the notes here. Its flag is cleared by each store made while it is
  // off, even by "welcomed", whereas the notes have been hidden since the second save and their
  // flag now stays set.
  ASSERT_EQ(save(page).body, "null");  // nothing changed, the overlay is still off
  EXPECT_EQ(busy(), "11011");
  set_all();
  ASSERT_EQ(call("welcomed").body, "null");
  EXPECT_EQ(busy(), "11011");

  set_all();
  // The save puts the live side back before comparing, so this is no change to the notes and their
  // flag stays.
  page.notes.left = !live().notes.left;  // the page does not own the side
  ASSERT_EQ(save(page).body, "null");
  EXPECT_EQ(busy(), "11011");
}

TEST_F(SettingsCommands, SaveAppliesToTheEngineAndKeepsRuleState) {
  shared_->helper.engine_status.with([](EngineStatus& e) {
    // Runtime state is kept by rule id and not by name or position. Renaming the first rule
    // therefore keeps its streak of 2, while the state of the erased second rule goes with it,
    // leaving one entry.
    e.rule_runtime["life-flask"].streak = 2;
    e.rule_runtime["mana-flask"].streak = 1;
  });
  AppConfig page = live();
  page.rules[0].name = "Big flask";
  page.rules.erase(page.rules.begin() + 1);
  page.require_foreground = false;
  ASSERT_EQ(save(page).body, "null");
  EngineStatus engine = shared_->helper.engine_status.copy();
  EXPECT_EQ(engine.rules, live().rules);
  EXPECT_FALSE(engine.require_foreground);
  EXPECT_EQ(engine.rule_runtime.size(), 1u);
  EXPECT_EQ(engine.rule_runtime.at("life-flask").streak, 2u);
}

TEST_F(SettingsCommands, ResetRulesAnswersTheRecordWithTheDefaultRulesAndStoresNothing) {
  AppConfig page = live();
  page.rules.resize(1);
  page.rules[0].name = "Mine";
  page.volume = 33;
  ASSERT_EQ(save(page).body, "null");
  const std::string on_file = slurp(dir_ / "config.json");

  // The command only hands the page a proposal: the live record, volume 33 included, with the
  // default rules put in. The single rule named "Mine" stays live and on file until the page
  // saves.
  auto a = call("reset_rules_to_defaults");
  ASSERT_EQ(a.kind, CommandAnswer::Kind::json);
  AppConfig answered = *config_from_text(a.body);
  EXPECT_EQ(answered.rules, default_rules());
  EXPECT_EQ(answered.volume, 33);
  EXPECT_EQ(live().rules.size(), 1u);
  EXPECT_EQ(slurp(dir_ / "config.json"), on_file);
}

// The flag can be set by its own command but not taken back by a page save, so a page still
// holding an older record cannot undo it.
TEST_F(SettingsCommands, WelcomedIsOneWay) {
  ASSERT_EQ(call("welcomed").body, "null");
  EXPECT_TRUE(live().welcomed);
  EXPECT_TRUE(on_disk().welcomed);
  AppConfig page = live();
  page.welcomed = false;
  ASSERT_EQ(save(page).body, "null");
  EXPECT_TRUE(live().welcomed);
}

// Each call replaces the whole table, and a text without a translation is shown as it is. The tray
// is given new titles once per accepted table, so a refused one leaves both the words and the
// count alone.
TEST_F(SettingsCommands, WordsReplaceTheTableWhole) {
  ASSERT_EQ(call("set_words", Json{{"words", {{"Quit", "Beenden"}, {"Open Brindlet", "Brindlet öffnen"}}}}).body,
            "null");
  EXPECT_EQ(shown_text(*shared_, "Quit"), "Beenden");
  EXPECT_EQ(shown_text(*shared_, "Start / Stop"), "Start / Stop");
  EXPECT_EQ(shell_.tray_retitled, 1);

  auto bad = call("set_words", Json{{"words", {{"Quit", 5}}}});
  EXPECT_EQ(bad.body, "invalid args `words` for command `set_words`: invalid type: integer `5`, expected a string");
  EXPECT_EQ(shown_text(*shared_, "Quit"), "Beenden");
  EXPECT_EQ(shell_.tray_retitled, 1);

  // An empty table is valid and is the way back to the built-in texts.
  ASSERT_EQ(call("set_words", Json{{"words", Json::object()}}).body, "null");
  EXPECT_EQ(shown_text(*shared_, "Quit"), "Quit");
  EXPECT_EQ(shell_.tray_retitled, 2);
}

TEST_F(SettingsCommands, OpenConfigFolderStartsTheOpenerWithTheFolder) {
  testing::StubOpener opener{dir_};
  // Copied into a string before the variable is changed, as the pointer from getenv may not
  // survive a setenv.
  const std::string with_opener = std::getenv("PATH");
  auto a = call("open_config_folder");
  EXPECT_EQ(a.body, "null");
  EXPECT_EQ(opener.wait_next().value_or("(nothing opened)"), "1\n" + dir_.string() + "\n");

  // With a search path that leads nowhere the opener cannot be started, and the system's own error
  // text becomes the answer. The path is put back right after the call, before the checks, because
  // it applies to the whole process.
  setenv("PATH", (dir_ / "nowhere").c_str(), 1);
  a = call("open_config_folder");
  setenv("PATH", with_opener.c_str(), 1);
  EXPECT_EQ(a.kind, CommandAnswer::Kind::error);
  EXPECT_EQ(a.body, "No such file or directory");
}

TEST_F(SettingsCommands, ConcurrentSavesNeverInterleave) {
  std::atomic<bool> done{false};
  std::atomic<int> unreadable{0};
  std::thread reader([&] {
    // Reads without any lock while the saves go on, so it would catch a half-written file. An
    // empty text is skipped because the file does not exist until the first save is done.
    while (!done) {
      std::string text = slurp(dir_ / "config.json");
      if (!text.empty() && !config_from_text(text)) ++unreadable;
    }
  });
  std::vector<std::thread> writers;
  for (int t = 0; t < 6; ++t) {
    writers.emplace_back([&, t] {
      for (int i = 0; i < 20; ++i) {
        // The live record may hold another writer's values, but all three marked fields are set
        // again from this thread's number. Writer 3 saves rate 8 and "league 3". Volumes reach 59
        // at most and rates run from 5 to 10, so no value is limited or refused.
        AppConfig page = live();
        page.volume = static_cast<std::uint8_t>(t * 10 + i % 10);
        page.captures_per_second = static_cast<std::uint32_t>(5 + t);
        page.price.league = "league " + std::to_string(t);
        // Revision 0 stays valid for all 120 saves because a page save does not raise it. What is
        // tested is thus the write lock and not the refusal of stale pages.
        ASSERT_EQ(save_page_settings(*shared_, shell_, page, 0).ok(), true);
      }
    });
  }
  for (auto& w : writers) w.join();
  // Set after the writers have joined, so the reader runs alongside all of their saves.
  done = true;
  reader.join();
  EXPECT_EQ(unreadable.load(), 0);
  AppConfig last = live();
  EXPECT_EQ(on_disk(), last);
  // Each save wrote one writer's record whole: its league and rate belong together.
  EXPECT_EQ(last.price.league, "league " + std::to_string(last.captures_per_second - 5));
}

}  // namespace
}  // namespace brindlet
