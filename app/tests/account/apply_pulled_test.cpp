// Under ThreadSanitizer: ApplyPulledRace
//
// Pulled settings and triggers applied on the main thread: the members each
// body puts in, the shortcuts this PC keeps where a pulled one cannot be
// used, the answer to the cycle, and what stays untouched when nothing can
// be applied.
#include "account/apply_pulled.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "account/body_print.h"
#include "account/synced_bodies.h"
#include "base/json_store.h"
#include "base/mutex.h"
#include "settings/settings_commands.h"
#include "settings/settings_load.h"
#include "support/fake_shell.h"
#include "support/temp_folder.h"
#include "support/test_files.h"

namespace brindlet {
namespace {

namespace fs = std::filesystem;
using account::Applied;
using account::AppliedKind;
using account::Arrived;
using account::OwnKey;
using account::OwnKeys;
using account::Settings;
using account::SyncKind;
using account::Triggers;
using testing::file_bytes;
using testing::TempFolder;

constexpr std::string_view kConsentText = "Turn on \"Let the app press keys for you\" in Settings first.";

// Records with each event whether settings_write_lock was free when it was
// sent (asked from another thread: this one may be the holder).
class LockWatchingEvents : public RecordingEventSender {
 public:
  explicit LockWatchingEvents(Shared& shared) : shared_(shared) {}
  Result<void> post(std::string_view window, std::string_view name, std::string payload) override {
    RankedMutex& lock = shared_.settings.settings_write_lock;
    const bool free = std::async(std::launch::async, [&lock] {
                        if (!lock.try_lock()) return false;
                        lock.unlock();
                        return true;
                      }).get();
    sent_while_locked_ = sent_while_locked_ || !free;
    return RecordingEventSender::post(window, name, std::move(payload));
  }
  bool sent_while_locked() const { return sent_while_locked_; }

 private:
  Shared& shared_;
  std::atomic<bool> sent_while_locked_{false};
};

class ApplyPulled : public ::testing::Test {
 protected:
  ApplyPulled() {
    shared_.helper.engine_status.with([](EngineStatus& e) { apply_config(e, default_config()); });
    bool owed = false;
    EXPECT_FALSE(save_settings(path(), default_config(), owed).has_value());
  }

  fs::path path() const { return folder_.path() / "config.json"; }
  AppConfig live() { return shared_.settings.app_settings.copy(); }
  std::uint64_t revision() { return shared_.settings.settings_revision.load(); }

  // The settings body as this PC would pull it: its own members first.
  static Settings pulled_settings() {
    Settings pulled = account::settings_from_config(default_config());
    pulled.game_picture = true;
    pulled.volume = 80;
    pulled.price.league = "Dawn";
    pulled.price.avoid = {"map_monsters_damage"};
    pulled.overlay.x = 0.4;
    pulled.overlay.opacity = 0.5;
    return pulled;
  }

  Arrived settings_item(Settings pulled, std::optional<OwnKeys> own_keys = std::nullopt) {
    return {*account::push_item(SyncKind::settings, live(), own_keys), std::move(pulled), own_keys, 7,
            SyncKind::settings};
  }
  Arrived triggers_item(Triggers pulled) {
    return {*account::push_item(SyncKind::triggers, live(), std::nullopt), std::move(pulled), std::nullopt, 9,
            SyncKind::triggers};
  }

  // Posts the apply as the cycle does and runs it as the main loop would.
  Applied apply(std::vector<Arrived> items, bool abandoned = false) {
    auto hand_off = std::make_shared<ApplyHandOff>();
    hand_off->abandoned = abandoned;
    auto [reply, answers] = make_channel<Applied>();
    EXPECT_TRUE(shell_.post_to_main([&, items = std::move(items), hand_off, reply = std::move(reply)]() mutable {
      apply_pulled(shared_, events_, shell_, std::move(items), hand_off, std::move(reply));
    }));
    EXPECT_EQ(shell_.run_main_tasks(), 1);
    auto answer = answers.try_recv();
    EXPECT_TRUE(answer.has_value()) << "no answer was sent";
    return answer.value_or(Applied{});
  }

  // This PC's settings body now, as the cycle would push it.
  std::string pushed_settings(const std::optional<OwnKeys>& own_keys) {
    return *account::push_item(SyncKind::settings, live(), own_keys);
  }

  void expect_one_config_event() {
    auto sent = events_.events();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].name, "config");
    EXPECT_EQ(sent[0].window, "");
    EXPECT_FALSE(events_.sent_while_locked());
  }

  TempFolder folder_{"brindlet-apply"};
  Shared shared_{folder_.path() / "config.json", default_config()};
  LockWatchingEvents events_{shared_};
  FakeShell shell_{FakeShell::MainLoop::queued};
};

TEST_F(ApplyPulled, VolumeAboveHundredIsAppliedAsHundred) {
  Settings pulled = pulled_settings();
  pulled.volume = 150;
  Applied applied = apply({settings_item(pulled)});

  EXPECT_EQ(live().volume, 100);
  auto on_disk = config_from_text(file_bytes(path()));
  ASSERT_TRUE(on_disk.ok()) << on_disk.error();
  EXPECT_EQ(*on_disk, live());
  const std::string body = pushed_settings(applied.own_keys);
  EXPECT_NE(body.find("\"volume\":100,"), std::string::npos) << body;
  EXPECT_EQ(applied.done, (std::vector<AppliedKind>{{SyncKind::settings, 7, account::body_print(body)}}));
  EXPECT_EQ(applied.problem, std::nullopt);
  EXPECT_EQ(applied.own_keys, OwnKeys{});
  EXPECT_FALSE(applied.again);
  EXPECT_EQ(revision(), 1u);
  expect_one_config_event();
}

// Each body puts in only its own members; what no body carries stays.
TEST_F(ApplyPulled, EachBodyPutsInOnlyItsMembers) {
  AppConfig start = live();
  start.captures_per_second = 45;
  start.notes.left = true;
  start.overlay.x = 0.6;
  start.overlay.hidden = {"life-flask"};
  shared_.settings.app_settings.replace(start);

  Settings settings = pulled_settings();
  settings.overlay.hidden = {"mana-flask"};  // travels, but is taken from the triggers only
  apply({settings_item(settings)});
  AppConfig after_settings = live();
  EXPECT_EQ(after_settings.game_picture, true);
  EXPECT_EQ(after_settings.volume, 80);
  EXPECT_EQ(after_settings.price, settings.price);
  EXPECT_EQ(after_settings.overlay.x, 0.4);
  EXPECT_EQ(after_settings.overlay.opacity, 0.5);
  EXPECT_EQ(after_settings.overlay.hidden, std::vector<std::string>{"life-flask"});
  EXPECT_EQ(after_settings.captures_per_second, 45u);
  EXPECT_TRUE(after_settings.notes.left);

  Triggers triggers = account::triggers_from_config(default_config());
  triggers.rules.pop_back();  // "energy-shield" is gone
  triggers.rules[0].cooldown_ms = 900;
  triggers.hidden = {"energy-shield", "mana-flask"};
  triggers.autopress_acknowledged = true;
  apply({triggers_item(triggers)});
  AppConfig after_triggers = live();
  EXPECT_EQ(after_triggers.rules, triggers.rules);
  EXPECT_EQ(after_triggers.overlay.hidden, std::vector<std::string>{"mana-flask"});  // no rule of that id
  EXPECT_TRUE(after_triggers.autopress_acknowledged);
  after_triggers.rules = after_settings.rules;
  after_triggers.overlay.hidden = after_settings.overlay.hidden;
  after_triggers.autopress_acknowledged = after_settings.autopress_acknowledged;
  EXPECT_EQ(after_triggers, after_settings);  // the placement and the rest as they were
  EXPECT_EQ(revision(), 2u);
}

// Which of this PC's keys are kept where a pulled one cannot be used here:
// the notes and stash keys are shown, so the price and overlay keys may not
// take them; the shell refuses Ctrl+7.
TEST_F(ApplyPulled, KeepsThisPcsKeyWhereThePulledOneCannotBeUsed) {
  const OwnKey toggle{"Ctrl+9", "Ctrl+7"};
  const struct {
    const char* what;
    std::string toggle, price, overlay;  // pulled
    OwnKeys own_keys;
  } cases[] = {
      {"all usable", "Ctrl+8", "Ctrl+E", "Ctrl+Shift+8", {}},
      {"start/stop held", "Ctrl+7", "Ctrl+E", "Ctrl+Shift+8", {toggle, std::nullopt, std::nullopt}},
      {"price on the notes key",
       "Ctrl+8",
       "Ctrl+Shift+N",
       "Ctrl+Shift+8",
       {std::nullopt, OwnKey{"Ctrl+D", "Ctrl+Shift+N"}, std::nullopt}},
      {"overlay on the stash key",
       "Ctrl+8",
       "Ctrl+E",
       "Ctrl+Shift+F",
       {std::nullopt, std::nullopt, OwnKey{"Ctrl+Shift+9", "Ctrl+Shift+F"}}},
      {"start/stop held, price on the notes key",
       "Ctrl+7",
       "Ctrl+Shift+N",
       "Ctrl+Shift+8",
       {toggle, OwnKey{"Ctrl+D", "Ctrl+Shift+N"}, std::nullopt}},
      {"start/stop held, overlay on the notes key",
       "Ctrl+7",
       "Ctrl+E",
       "Ctrl+Shift+N",
       {toggle, std::nullopt, OwnKey{"Ctrl+Shift+9", "Ctrl+Shift+N"}}},
      {"price on the stash key, overlay on the notes key",
       "Ctrl+8",
       "Ctrl+Shift+F",
       "Ctrl+Shift+N",
       {std::nullopt, OwnKey{"Ctrl+D", "Ctrl+Shift+F"}, OwnKey{"Ctrl+Shift+9", "Ctrl+Shift+N"}}},
      // Where more than one choice would do, the earlier one is taken.
      {"start/stop on the price key",
       "Ctrl+E",
       "Ctrl+E",
       "Ctrl+Shift+8",
       {OwnKey{"Ctrl+9", "Ctrl+E"}, std::nullopt, std::nullopt}},
      {"overlay on the price key",
       "Ctrl+8",
       "Ctrl+E",
       "Ctrl+E",
       {std::nullopt, OwnKey{"Ctrl+D", "Ctrl+E"}, std::nullopt}},
      {"all three on one key",
       "Ctrl+E",
       "Ctrl+E",
       "Ctrl+E",
       {OwnKey{"Ctrl+9", "Ctrl+E"}, OwnKey{"Ctrl+D", "Ctrl+E"}, std::nullopt}},
      {"none usable",
       "Ctrl+7",
       "Ctrl+Shift+F",
       "Ctrl+Shift+N",
       {toggle, OwnKey{"Ctrl+D", "Ctrl+Shift+F"}, OwnKey{"Ctrl+Shift+9", "Ctrl+Shift+N"}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder{"brindlet-apply-keys"};
    Shared shared{folder.path() / "config.json", default_config()};
    FakeShell shell{FakeShell::MainLoop::queued};
    shell.refused = {"Ctrl+7"};
    RecordingEventSender events;
    Settings pulled = pulled_settings();
    pulled.toggle_shortcut = c.toggle;
    pulled.price.shortcut = c.price;
    pulled.overlay.shortcut = c.overlay;
    Arrived item{*account::push_item(SyncKind::settings, default_config(), std::nullopt), pulled, std::nullopt, 3,
                 SyncKind::settings};
    auto [reply, answers] = make_channel<Applied>();
    apply_pulled(shared, events, shell, {item}, std::make_shared<ApplyHandOff>(), std::move(reply));
    auto applied = answers.try_recv();
    ASSERT_TRUE(applied.has_value());

    EXPECT_EQ(applied->problem, std::nullopt);
    EXPECT_EQ(applied->own_keys, c.own_keys);
    const AppConfig now = shared.settings.app_settings.copy();
    EXPECT_EQ(now.toggle_shortcut, c.own_keys[0] ? (*c.own_keys[0])[0] : c.toggle);
    EXPECT_EQ(now.price.shortcut, c.own_keys[1] ? (*c.own_keys[1])[0] : c.price);
    EXPECT_EQ(now.overlay.shortcut, c.own_keys[2] ? (*c.own_keys[2])[0] : c.overlay);
    EXPECT_EQ(now.price.league, "Dawn");
    // The other PCs keep the pulled keys: this PC sends back what it pulled.
    const std::string pushed = *account::push_item(SyncKind::settings, now, applied->own_keys);
    EXPECT_EQ(pushed, account::write_settings_body(pulled));
    EXPECT_EQ(applied->done, (std::vector<AppliedKind>{{SyncKind::settings, 3, account::body_print(pushed)}}));
    // The start/stop key in use is registered, and no other stays so.
    if (!c.own_keys[0]) {
      EXPECT_EQ(shell.unregistered, std::vector<std::string>{"Ctrl+9"});
    } else {
      EXPECT_EQ(shell.unregistered, std::vector<std::string>{});
    }
  }
}

// A key kept for an earlier pull is still this PC's key: a later pull that
// keeps it records the same pair, one that can be used drops the pair.
TEST_F(ApplyPulled, AnEarlierOwnKeyIsKeptOrDropped) {
  const OwnKeys earlier{OwnKey{"Ctrl+8", "Ctrl+7"}, std::nullopt, std::nullopt};
  AppConfig start = live();
  start.toggle_shortcut = "Ctrl+8";
  shared_.settings.app_settings.replace(start);
  shell_.refused = {"Ctrl+7"};

  Settings pulled = pulled_settings();
  pulled.toggle_shortcut = "Ctrl+7";
  Applied kept = apply({settings_item(pulled, earlier)});
  EXPECT_EQ(kept.own_keys, earlier);
  EXPECT_EQ(live().toggle_shortcut, "Ctrl+8");

  pulled.toggle_shortcut = "Ctrl+6";
  Applied dropped = apply({settings_item(pulled, kept.own_keys)});
  EXPECT_EQ(dropped.own_keys, OwnKeys{});
  EXPECT_EQ(live().toggle_shortcut, "Ctrl+6");
  EXPECT_EQ(shell_.unregistered, std::vector<std::string>{"Ctrl+8"});
}

TEST_F(ApplyPulled, BothBodiesAreAppliedTogether) {
  Triggers triggers = account::triggers_from_config(default_config());
  triggers.hidden = {"mana-flask"};
  Applied applied = apply({settings_item(pulled_settings()), triggers_item(triggers)});

  EXPECT_EQ(live().overlay.hidden, std::vector<std::string>{"mana-flask"});
  EXPECT_EQ(live().price.league, "Dawn");
  // The settings print is taken after the triggers' hidden list went in.
  const std::string settings = pushed_settings(applied.own_keys);
  const std::string triggers_body = *account::push_item(SyncKind::triggers, live(), std::nullopt);
  EXPECT_EQ(applied.done, (std::vector<AppliedKind>{{SyncKind::settings, 7, account::body_print(settings)},
                                                    {SyncKind::triggers, 9, account::body_print(triggers_body)}}));
  EXPECT_EQ(revision(), 1u);
  expect_one_config_event();
}

// The first skill slot's key is the left mouse button: a list watching it
// goes in like any other.
TEST_F(ApplyPulled, ATriggerOnTheLeftMouseButtonIsApplied) {
  Triggers triggers = account::triggers_from_config(default_config());
  RuleConfig skill;
  skill.id = "skill-1";
  skill.name = "Skill 1";
  skill.key = 0x01;
  skill.condition.node = SkillCondition{0};
  triggers.rules.push_back(skill);
  Applied applied = apply({triggers_item(triggers)});

  EXPECT_EQ(applied.problem, std::nullopt);
  EXPECT_EQ(applied.done.size(), 1u);
  EXPECT_EQ(live().rules, triggers.rules);
  auto on_disk = config_from_text(file_bytes(path()));
  ASSERT_TRUE(on_disk.ok()) << on_disk.error();
  EXPECT_EQ(on_disk->rules, triggers.rules);
  expect_one_config_event();
}

TEST_F(ApplyPulled, WhatCanBeUsedOfABatchIsApplied) {
  Triggers triggers = account::triggers_from_config(default_config());
  triggers.rules[0].mode = RuleMode::auto_press;  // enabled, without the player's consent
  Applied applied = apply({settings_item(pulled_settings()), triggers_item(triggers)});

  EXPECT_EQ(applied.problem, std::string(kConsentText));
  ASSERT_EQ(applied.done.size(), 1u);
  EXPECT_EQ(applied.done[0].kind, SyncKind::settings);
  EXPECT_EQ(applied.done[0].print, account::body_print(pushed_settings(applied.own_keys)));
  EXPECT_EQ(applied.own_keys, OwnKeys{});
  EXPECT_EQ(live().price.league, "Dawn");
  EXPECT_EQ(live().rules, default_rules());
  EXPECT_EQ(revision(), 1u);
  expect_one_config_event();
}

// When no choice can be applied, config.json, the live settings, the
// revision and the windows are as they were, and no start/stop key stays
// registered that the settings do not name.
TEST_F(ApplyPulled, NothingChangesWhenNoChoiceCanBeApplied) {
  const struct {
    const char* what;
    bool settings, triggers;  // which bodies were pulled
    bool unwritable;          // config.json cannot be replaced
    std::string_view problem;
    std::function<void(Triggers&)> change = {};  // else one key-pressing rule
  } cases[] = {
      {"a key-pressing rule without consent", false, true, false, kConsentText},
      {"config.json cannot be written", true, false, true, kSaveFailedText},
      {"a batch, config.json cannot be written", true, true, true, kSaveFailedText},
      {"more rules than a record keeps", false, true, false,
       "You can keep at most 200 triggers. Delete some, then try again.",
       [](Triggers& t) {
         const RuleConfig first = t.rules[0];
         t.rules.clear();
         for (std::size_t i = 0; i <= kMostRules; ++i) {
           t.rules.push_back(first);
           t.rules.back().id = "rule-" + std::to_string(i);
         }
       }},
      {"a chord the rule editor cannot set", false, true, false, "Pick a key for Life.",
       [](Triggers& t) {
         t.rules[0].name = "Life";
         t.rules[0].key = 0x1000 | 'Q';
       }},
      {"the left mouse button with a stray bit", false, true, false, "Pick a key for Life.",
       [](Triggers& t) {
         t.rules[0].name = "Life";
         t.rules[0].key = 0x1000 | 0x01;
       }},
      // Read back, config.json would be over what the program reads.
      {"a record too large to read back", false, true, false, kSettingsTooLargeText,
       [](Triggers& t) { t.rules[0].name = std::string(kMaxSettingsBytes, 'n'); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder{"brindlet-apply-none"};
    const fs::path file = folder.path() / "config.json";
    bool owed = false;
    ASSERT_FALSE(save_settings(file, default_config(), owed).has_value());
    const std::string bytes = file_bytes(file);
    // The writer's temporary file cannot be made where a folder has its name.
    if (c.unwritable) fs::create_directory(temporary_path(file, kTempJson));
    Shared shared{file, default_config()};
    FakeShell shell{FakeShell::MainLoop::queued};
    RecordingEventSender events;

    std::vector<Arrived> items;
    if (c.settings) {
      Settings pulled = pulled_settings();
      pulled.toggle_shortcut = "Ctrl+7";
      items.push_back({*account::push_item(SyncKind::settings, default_config(), std::nullopt), pulled, std::nullopt, 3,
                       SyncKind::settings});
    }
    if (c.triggers) {
      Triggers pulled = account::triggers_from_config(default_config());
      if (c.change) {
        c.change(pulled);
      } else {
        pulled.rules[1].mode = RuleMode::both;
        if (c.unwritable) pulled.rules[1].mode = RuleMode::alert_only, pulled.rules[1].cooldown_ms = 10;
      }
      items.push_back({*account::push_item(SyncKind::triggers, default_config(), std::nullopt), pulled, std::nullopt, 4,
                       SyncKind::triggers});
    }
    auto [reply, answers] = make_channel<Applied>();
    apply_pulled(shared, events, shell, items, std::make_shared<ApplyHandOff>(), std::move(reply));
    auto applied = answers.try_recv();
    ASSERT_TRUE(applied.has_value());

    EXPECT_EQ(applied->problem, std::string(c.problem));
    EXPECT_TRUE(applied->done.empty());
    EXPECT_EQ(applied->own_keys, std::nullopt);
    EXPECT_FALSE(applied->again);
    EXPECT_EQ(file_bytes(file), bytes);
    EXPECT_EQ(shared.settings.app_settings.copy(), default_config());
    EXPECT_EQ(shared.settings.settings_revision.load(), 0u);
    EXPECT_TRUE(events.events().empty());
    // Every new start/stop key tried was let go again; this PC's stays.
    std::vector<std::string> registered = shell.registered, unregistered = shell.unregistered;
    std::sort(registered.begin(), registered.end());
    std::sort(unregistered.begin(), unregistered.end());
    EXPECT_EQ(registered, unregistered);
    EXPECT_EQ(std::count(unregistered.begin(), unregistered.end(), "Ctrl+9"), 0);
  }
}

// The cycle gave up waiting before the main thread came to the apply.
TEST_F(ApplyPulled, AnAbandonedHandOffAppliesNothing) {
  const std::string bytes = file_bytes(path());
  Applied applied = apply({settings_item(pulled_settings())}, /*abandoned=*/true);

  EXPECT_TRUE(applied.done.empty());
  EXPECT_EQ(applied.problem, std::nullopt);
  EXPECT_EQ(applied.own_keys, std::nullopt);
  EXPECT_EQ(live(), default_config());
  EXPECT_EQ(file_bytes(path()), bytes);
  EXPECT_EQ(revision(), 0u);
  EXPECT_TRUE(events_.events().empty());
}

// The player saved between the cycle's bodies and the apply: a change to a
// member a body carries stops the apply, one to a member none carries does
// not.
TEST_F(ApplyPulled, ASaveMadeHereMeanwhileStopsTheApply) {
  const struct {
    const char* what;
    void (*change)(AppConfig&);
    bool settings;  // the settings body was pulled, else the triggers body
    bool again;
  } cases[] = {
      {"volume, settings pulled", [](AppConfig& c) { c.volume = 20; }, true, true},
      {"a rule, triggers pulled", [](AppConfig& c) { c.rules[0].cooldown_ms = 100; }, false, true},
      {"the league, settings pulled", [](AppConfig& c) { c.price.league = "Standard"; }, true, true},
      {"autopress consent, triggers pulled", [](AppConfig& c) { c.autopress_acknowledged = true; }, false, true},
      {"the screen-check rate, settings pulled", [](AppConfig& c) { c.captures_per_second = 40; }, true, false},
      {"volume, triggers pulled", [](AppConfig& c) { c.volume = 20; }, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempFolder folder{"brindlet-apply-again"};
    Shared shared{folder.path() / "config.json", default_config()};
    FakeShell shell;
    RecordingEventSender events;
    Triggers triggers = account::triggers_from_config(default_config());
    triggers.hidden = {"mana-flask"};
    Arrived item = c.settings ? Arrived{*account::push_item(SyncKind::settings, default_config(), std::nullopt),
                                        pulled_settings(), std::nullopt, 3, SyncKind::settings}
                              : Arrived{*account::push_item(SyncKind::triggers, default_config(), std::nullopt),
                                        triggers, std::nullopt, 4, SyncKind::triggers};
    AppConfig page = default_config();
    c.change(page);
    ASSERT_TRUE(save_page_settings(shared, shell, page, 0).ok());
    const AppConfig saved = shared.settings.app_settings.copy();

    auto [reply, answers] = make_channel<Applied>();
    apply_pulled(shared, events, shell, {item}, std::make_shared<ApplyHandOff>(), std::move(reply));
    auto applied = answers.try_recv();
    ASSERT_TRUE(applied.has_value());

    EXPECT_EQ(applied->again, c.again);
    EXPECT_EQ(applied->done.empty(), c.again);
    EXPECT_EQ(applied->problem, std::nullopt);
    EXPECT_EQ(shared.settings.app_settings.copy() == saved, c.again);
    EXPECT_EQ(shared.settings.settings_revision.load(), c.again ? 0u : 1u);
    EXPECT_EQ(events.events().size(), c.again ? 0u : 1u);
  }
}

// A page saving settings over and over while the main thread applies: no
// change is lost and config.json ends as the live record.
TEST(ApplyPulledRace, ApplyWhileAnotherThreadSaves) {
  TempFolder folder{"brindlet-apply-race"};
  Shared shared{folder.path() / "config.json", default_config()};
  FakeShell shell{FakeShell::MainLoop::thread};
  RecordingEventSender events;

  std::atomic<bool> go{false};
  std::uint32_t last_rate = 0;
  std::thread saver([&] {
    while (!go.load()) std::this_thread::yield();
    for (std::uint32_t rate = 10; rate <= 60; ++rate) {
      // As a page does: the revision first, then the record it edits.
      for (;;) {
        const std::uint64_t seen = shared.settings.settings_revision.load();
        AppConfig page = shared.settings.app_settings.copy();
        page.captures_per_second = rate;
        auto saved = save_page_settings(shared, shell, page, seen);
        if (saved.ok()) break;
        ASSERT_EQ(saved.error(), kStaleRevisionText);
      }
      last_rate = rate;
    }
  });

  Settings pulled = account::settings_from_config(default_config());
  pulled.volume = 150;
  pulled.price.league = "Dawn";
  Arrived item{*account::push_item(SyncKind::settings, default_config(), std::nullopt), pulled, std::nullopt, 5,
               SyncKind::settings};
  auto [reply, answers] = make_channel<Applied>();
  go.store(true);
  ASSERT_TRUE(shell.post_to_main([&, item, reply = std::move(reply)]() mutable {
    apply_pulled(shared, events, shell, {item}, std::make_shared<ApplyHandOff>(), std::move(reply));
  }));
  auto applied = answers.recv_for(std::chrono::seconds(20));
  saver.join();

  ASSERT_TRUE(applied.has_value());
  EXPECT_EQ(applied->done.size(), 1u);
  const AppConfig now = shared.settings.app_settings.copy();
  EXPECT_EQ(now.volume, 100);
  EXPECT_EQ(now.price.league, "Dawn");
  EXPECT_EQ(now.captures_per_second, last_rate);
  auto on_disk = config_from_text(file_bytes(folder.path() / "config.json"));
  ASSERT_TRUE(on_disk.ok()) << on_disk.error();
  EXPECT_EQ(*on_disk, now);
  EXPECT_EQ(shared.settings.settings_revision.load(), 1u);
}

}  // namespace
}  // namespace brindlet
