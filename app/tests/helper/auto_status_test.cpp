// The status record, arming and the publication of a HUD layout, on the
// shared state without a desktop.
#include <gtest/gtest.h>

#include "base/json.h"
#include "helper/auto_status.h"
#include "helper/rule_eval.h"
#include "program/command_table.h"
#include "settings/settings_commands.h"
#include "support/fake_shell.h"
#include "support/temp_folder.h"
#include "support/test_files.h"

#include <filesystem>

namespace brindlet {
namespace {

namespace fs = std::filesystem;

// Built afresh by each test, so no settings, events or sounds carry over. The folder comes first,
// because the path of config.json is taken from it and it must outlast the shared state.
struct Helper {
  testing::TempFolder folder;
  std::shared_ptr<Shared> shared;
  Receiver<SoundMessage> sounds;
  RecordingEventSender events;

  Helper() {
    AppConfig config = default_config();
    EngineStatus engine;
    // The engine status takes over the same config before both go into the shared state, so the
    // two agree from the start.
    apply_config(engine, config);
    shared = std::make_shared<Shared>(folder.path() / "config.json", config, engine);
    auto [sender, receiver] = make_channel<SoundMessage>();
    shared->helper.sound_sender = std::move(sender);
    sounds = std::move(receiver);
  }
  // A new object for each call is enough: what the calls change is kept in `shared` and `events`,
  // where the tests look for it.
  AutoHelper helper() { return AutoHelper{*shared, events, nullptr}; }
  // Copies the matching events in the order they were sent, so a list already taken does not grow
  // with later events.
  std::vector<PostedEvent> named(std::string_view name) const {
    std::vector<PostedEvent> out;
    for (auto& e : events.events())
      if (e.name == name) out.push_back(e);
    return out;
  }
};

// The full text, compared character by character: key order, the absence of spaces and `null` for
// a missing reading are all part of what is checked. The three rules come from the default config,
// so a change to those changes this text too.
constexpr const char* kNoGameStatus =
    R"({"status":"disarmed","armed":false,"game":null,"game_state":"not_started","minimized":false,)"
    R"("rules":[{"id":"life-flask","name":"Life flask","value":null,"hit":false,"last_fired_ms_ago":null},)"
    R"({"id":"mana-flask","name":"Mana flask","value":null,"hit":false,"last_fired_ms_ago":null},)"
    R"({"id":"energy-shield","name":"Energy shield","value":null,"hit":false,"last_fired_ms_ago":null}],)"
    R"("hud_detected":false,"price_key_busy":false,"toggle_key_busy":false,"overlay_key_busy":false,)"
    R"("stash_key_busy":false,"globes_hidden":[false,false],)"
    R"("amounts":{"life":null,"shield":null,"mana":null,"ward":false},)"
    R"("skills":["unknown","unknown","unknown","unknown","unknown","unknown","unknown","unknown"]})";

TEST(AutoStatus, NoGameRunningGivesTheGoldenText) {
  Helper h;
  EXPECT_EQ(to_json_text(current_status(*h.shared, nullptr)), kNoGameStatus);
}

TEST(AutoStatus, ReadingsGameAndBusyFlagsShowAsTheEngineLeftThem) {
  Helper h;
  const auto now = std::chrono::steady_clock::now();
  h.shared->helper.engine_status.with([&](EngineStatus& e) {
    e.watch_state = WatchState::running;
    e.game_state = GameState::playing;
    // The third field is the time of the last firing, set 1.5 seconds back, followed by the value
    // and the hit flag.
    e.rule_runtime["life-flask"] = RuleRuntime{3, now, now - std::chrono::milliseconds(1500), 0.25, true};
    // Two edge cases in one entry: a value that is not a number must come out as `null`, because
    // JSON has no NaN, and a firing 5 seconds ahead must give 0 rather than a negative or wrapped
    // age.
    e.rule_runtime["mana-flask"] = RuleRuntime{0, {}, now + std::chrono::seconds(5), std::nan(""), false};
    e.amounts.life = Amount{120, 480};
    e.skill_slots[2].state = SkillState::cooling;
  });
  h.shared->helper.game_window.replace(GameWindow{"PathOfExile_x64", 7, 1280, 720, true});
  h.shared->helper.set_shortcut_busy(ShortcutSlot::price, true);
  h.shared->helper.set_shortcut_busy(ShortcutSlot::notes, true);  // not part of the record
  Status status = current_status(*h.shared, nullptr);
  // The list follows the config, not the runtime map: energy-shield has no entry above and still
  // gets its place.
  ASSERT_EQ(status.rules.size(), 3u);
  EXPECT_EQ(status.rules[0].value, 0.25);
  EXPECT_TRUE(status.rules[0].hit);
  ASSERT_TRUE(status.rules[0].last_fired_ms_ago);
  // The lower bound is exact, since a steady clock cannot go back between the setup and the
  // reading. The upper one is loose so that a slow machine does not fail the test.
  EXPECT_GE(*status.rules[0].last_fired_ms_ago, 1500u);
  EXPECT_LT(*status.rules[0].last_fired_ms_ago, 60000u);
  EXPECT_EQ(status.rules[1].last_fired_ms_ago, 0u);  // a firing "after now" counts as just now
  const std::string text = to_json_text(status);
  EXPECT_NE(text.find(R"("status":"running","armed":false,"game":"PathOfExile_x64","game_state":"playing")"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(R"({"id":"mana-flask","name":"Mana flask","value":null,"hit":false,"last_fired_ms_ago":0})"),
            std::string::npos)
      << text;
  EXPECT_NE(
      text.find(R"("price_key_busy":true,"toggle_key_busy":false,"overlay_key_busy":false,"stash_key_busy":false)"),
      std::string::npos);
  EXPECT_NE(text.find(R"("amounts":{"life":{"now":120,"max":480},"shield":null,"mana":null,"ward":false})"),
            std::string::npos);
  EXPECT_NE(text.find(R"("skills":["unknown","unknown","cooling",)"), std::string::npos);
}

TEST(AutoStatus, ArmingPlaysItsCueAndSendsTheStatusEveryTime) {
  Helper h;
  h.shared->settings.app_settings.with([](AppConfig& c) { c.volume = 40; });
  EXPECT_TRUE(arm_watcher(h.helper(), true));
  EXPECT_TRUE(arm_watcher(h.helper(), true));  // again: the cue and the status again
  // The shortcut flips the flag rather than setting it: armed by the calls above, the helper is
  // disarmed here.
  on_toggle_shortcut(h.helper());
  EXPECT_FALSE(h.shared->helper.engine_status.copy().armed);
  // The cues must come out in the order of the three calls, each made for the volume of 40 set
  // above.
  for (Sound cue : {Sound::start, Sound::start, Sound::stop}) {
    auto message = h.sounds.try_recv();
    ASSERT_TRUE(message);
    EXPECT_TRUE(message->interrupt);
    EXPECT_EQ(message->wave, sound_wave(cue, 40));
  }
  auto statuses = h.named("status");
  ASSERT_EQ(statuses.size(), 3u);
  EXPECT_EQ(statuses[0].window, "");
  EXPECT_NE(statuses[0].payload.find(R"("armed":true)"), std::string::npos);
  EXPECT_NE(statuses[2].payload.find(R"("armed":false)"), std::string::npos);

  // Silent at volume 0, the status still goes out.
  h.shared->settings.app_settings.with([](AppConfig& c) { c.volume = 0; });
  arm_watcher(h.helper(), true);
  EXPECT_FALSE(h.sounds.try_recv());
  // Three statuses from before plus the one sent without a sound.
  EXPECT_EQ(h.named("status").size(), 4u);
}

TEST(AutoStatus, SetArmedAnswersTheNewFlag) {
  Helper h;
  FakeShell shell;
  TaskPool tasks(1);
  CommandHost host(h.events, shell, tasks);
  host.manage(h.shared);
  // The answer is written into a local through a reference, so this works only for commands that
  // answer before `dispatch_command` returns. One that had not answered yet would give back a
  // default `CommandAnswer`.
  auto call = [&](std::string name, Json args) {
    CommandAnswer out;
    dispatch_command(host, CommandCall{std::move(name), std::move(args), std::nullopt, "main",
                                       [&](CommandAnswer a) { out = std::move(a); }});
    return out;
  };
  EXPECT_EQ(call("set_armed", Json{{"armed", true}}).body, "true");
  EXPECT_TRUE(h.shared->helper.engine_status.copy().armed);
  EXPECT_EQ(call("set_armed", Json{{"armed", false}}).body, "false");
  // The number 1 is not taken for `true`. The status read below still says disarmed, so the
  // refused call changed nothing.
  CommandAnswer bad = call("set_armed", Json{{"armed", 1}});
  EXPECT_EQ(bad.kind, CommandAnswer::Kind::error);
  EXPECT_NE(bad.body.find("armed"), std::string::npos);
  CommandAnswer status = call("get_status", Json::object());
  EXPECT_EQ(status.kind, CommandAnswer::Kind::json);
  // The first 33 characters end inside the word `false`, which is enough to tell the flag without
  // repeating the whole record.
  EXPECT_EQ(status.body.substr(0, 33), R"({"status":"disarmed","armed":fals)");
}

// Every call returns an equal layout, so a test can publish one and compare with another. Life and
// mana mirror each other across the width: 0.0646 + 0.9354 = 1.
HudLayout small_layout() {
  HudLayout layout;
  layout.version = kHudLayoutVersion;
  layout.client_width = 1920;
  layout.client_height = 1080;
  layout.life = {0.0646, 0.9019, 0.0778};
  layout.mana = {0.9354, 0.9019, 0.0778};
  return layout;
}

// One call has four results: the settings in memory, the engine's copy, the saved file and a `hud`
// event. The file is read back and parsed, so a layout kept only in memory would not pass.
TEST(AutoStatus, PublishedLayoutReachesSettingsFileEngineAndPages) {
  Helper h;
  ASSERT_TRUE(publish_hud(h.helper(), small_layout()));
  EXPECT_EQ(h.shared->settings.app_settings.copy().hud, small_layout());
  EXPECT_EQ(h.shared->helper.engine_status.copy().hud, small_layout());
  auto saved = from_json_text<AppConfig>(testing::read_file(h.shared->settings.settings_path.string()));
  ASSERT_TRUE(saved);
  EXPECT_EQ(saved->hud, small_layout());
  auto huds = h.named("hud");
  ASSERT_EQ(huds.size(), 1u);
  EXPECT_EQ(huds[0].payload, to_json_text(small_layout()));
  EXPECT_TRUE(current_status(*h.shared, nullptr).hud_detected);

  // No layout is a valid thing to publish: it clears the engine's copy, and the pages are told
  // with `null`.
  ASSERT_TRUE(publish_hud(h.helper(), std::nullopt));
  EXPECT_EQ(h.named("hud").back().payload, "null");
  EXPECT_FALSE(h.shared->helper.engine_status.copy().hud);
}

TEST(AutoStatus, AFailedSaveKeepsTheLayoutAndSaysSo) {
  Helper h;
  // A folder where config.json should be: the rename over it fails.
  fs::create_directories(h.shared->settings.settings_path / "inside");
  auto published = publish_hud(h.helper(), small_layout());
  ASSERT_FALSE(published);
  EXPECT_EQ(published.error(), kSaveFailedText);
  // The failed save undoes nothing: settings and engine keep the new layout and the event still
  // goes out, so the layout is usable until the program ends.
  EXPECT_EQ(h.shared->settings.app_settings.copy().hud, small_layout());
  EXPECT_EQ(h.shared->helper.engine_status.copy().hud, small_layout());
  EXPECT_EQ(h.named("hud").size(), 1u);
}

TEST(SkillsView, SettledThenReadyLookThenNothing) {
  Helper h;
  SlotPicture even;  // every byte 0: one brightness
  SlotPicture busy;
  // `i / 3` is the pixel number, so whole pixels alternate between 10 and 200: bytes 0 to 2 are
  // 10, bytes 3 to 5 are 200.
  for (std::size_t i = 0; i < busy.bytes.size(); ++i) busy.bytes[i] = (i / 3) % 2 ? 200 : 10;
  h.shared->helper.engine_status.with([&](EngineStatus& e) {
    // Slot 0 has both pictures, slot 1 only the reference. The checks below show that the settled
    // one wins and the reference is the fallback.
    e.skill_slots[0].reference = busy;
    e.skill_slots[0].settled = even;
    e.skill_slots[1].reference = busy;
    e.skill_slots[2].away = busy;  // not a picture the pages get
  });
  // Must come before `skills_view`: that call leaves its request in the shared engine status, and
  // the same question is then answered with yes.
  EXPECT_FALSE(skill_bar_wanted(h.shared->helper.engine_status.copy(), std::chrono::steady_clock::now()));
  auto view = skills_view(*h.shared);
  // Asked for, the bar is read from the next tick on.
  EXPECT_TRUE(skill_bar_wanted(h.shared->helper.engine_status.copy(), std::chrono::steady_clock::now()));
  ASSERT_TRUE(view[0].picture);
  // The length of base64 text: 4 characters for every 3 bytes, rounded up to a whole group. 5
  // bytes would give (5 + 2) / 3 * 4 = 8.
  EXPECT_EQ(view[0].picture->size(), (kSlotPictureBytes + 2) / 3 * 4);
  // Eight characters hold 6 bytes and `A` stands for six zero bits, so this is the start of the
  // all-zero settled picture.
  EXPECT_EQ(view[0].picture->substr(0, 8), "AAAAAAAA");
  EXPECT_TRUE(view[0].empty);
  ASSERT_TRUE(view[1].picture);
  EXPECT_FALSE(view[1].empty);
  EXPECT_EQ(view[1].picture->substr(0, 8), "CgoKyMjI");  // 10 10 10 200 200 200
  EXPECT_EQ(view[2], SlotView{});
  EXPECT_EQ(to_json_text(view[2]), R"({"picture":null,"empty":false})");
}

// A pixel's brightness is its largest channel, and a slot looks empty when the spread around the
// mean is small. Brightnesses 0 and 27 have mean 13.5 and deviation 13.5, still even; 0 and 28
// give 14, too much. No bytes at all means no picture, not an empty slot. In the last case the
// single byte 200 counts as a third pixel; were it dropped, two equal pixels would remain and the
// answer would be true.
TEST(SkillsView, EmptyMeansAnEvenBrightness) {
  struct Case {
    std::vector<std::uint8_t> rgb;
    bool empty;
  } cases[] = {
      {{}, false},
      {{50, 10, 10, 10, 50, 10}, true},  // both pixels at brightness 50
      {{0, 0, 0, 27, 0, 0}, true},       // deviation 13.5
      {{0, 0, 0, 28, 0, 0}, false},      // deviation 14
      {{0, 0, 0, 0, 0, 0, 200}, false},  // a last short group is a pixel
  };
  for (const Case& c : cases) EXPECT_EQ(slot_looks_empty(c.rgb), c.empty) << c.rgb.size();
}

}  // namespace
}  // namespace brindlet
