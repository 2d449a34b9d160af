// The status pass's overlay side against the recording platform: the run
// recap read from synthetic experience bars, its saves, the overlay's frame
// over the game with the hide delay, the recap panel and the view events.
#include <gtest/gtest.h>

#include <filesystem>

#include "base/store_file.h"
#include "overlay/overlay_upkeep.h"
#include "support/experience_bar_picture.h"
#include "support/fake_platform.h"
#include "support/recording_overlay.h"
#include "support/temp_folder.h"

namespace brindlet {
namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;
using testing::BarPicture;
using testing::FakePlatform;
using testing::RecordingOverlayShell;

// The two handles differ so that a test can move the foreground from the game to the overlay. Only
// kGame is registered as a window of the fake platform; kOverlay is just the number stored as the
// overlay's window.
constexpr WindowHandle kGame = 77;
constexpr WindowHandle kOverlay = 99;

// An empty slot stands for no pad. The number in a filled slot is only compared with the one of
// the pass before, so a test plays input by changing it. The polled list keeps the slots in the
// order they were asked, which lets a test tell a full round from a poll of the known pads.
class FakeGamepads : public Gamepads {
 public:
  std::array<std::optional<std::uint32_t>, kGamepadSlots> pads{};
  std::vector<std::size_t> polled;
  std::optional<std::uint32_t> poll(std::size_t slot) override {
    polled.push_back(slot);
    return pads[slot];
  }
};

CapturedFrame captured(const Frame& frame) {
  return CapturedFrame{frame.pixels, frame.stride, frame.width, frame.height, nullptr};
}

// A session that the recap accepts as being played: the level-up event gives the character's name
// and level, and the one zone has no leaving time, so it counts as still open. A test that needs
// the zone closed sets its left time afterwards.
GameSession playing_session(std::uint32_t level) {
  GameSession session;
  session.start = -400;  // the log's clock may lie before 1970
  session.events.push_back(CharacterEvent{"Mira", 10, kLevelUpEvent, level});
  ZoneEntry zone;
  zone.id = "G1_4";
  zone.level = 8;
  zone.seed = 4242;
  session.zones.push_back(zone);
  return session;
}

// Tests drive the upkeep by hand: they set the shared state and the fakes, call status_pass with a
// chosen time, then look at the run store, the overlay state, the sent events and the recording
// shell. Time comes from the pass input, so delays are tested without waiting.
class OverlayUpkeepTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // No file exists yet, so the store starts without runs, yet it is tied to this path and the
    // upkeep's saves land here.
    shared_.recap.progress_store.replace(load_run_store(folder_.path() / "progress.json"));
    shared_.helper.engine_status.with([](EngineStatus& s) { s.game_state = GameState::playing; });
    shared_.recap.log_state.with([](GameLog& log) { log.sessions = {playing_session(7)}; });
    shared_.overlay.overlay_window.store(kOverlay);
    platform_.add_window(kGame, 1, "Path of Exile 2", 1920, 1080);
    // The origin is away from zero so that window coordinates and screen coordinates can't be
    // mixed up unnoticed: the overlay's frame must contain 100 and 50, the capture box must not.
    platform_.states[kGame].origin = ScreenPoint{100, 50};
    platform_.foreground = kGame;
    // The picture is drawn at the moment of the capture from the current bar_, so a test changes
    // what the next pass reads just by assigning bar_. The box is noted before bar_ is checked, so
    // asked_ counts failed captures as well.
    platform_.pictures[kGame] = [this](CaptureRect rect) -> std::optional<CapturedFrame> {
      asked_.push_back(rect);
      if (!bar_) return std::nullopt;
      return captured(testing::bar_box_picture(rect.width, rect.height, 1080, *bar_));
    };
  }

  // The front flag goes into both the window and the input, which have to agree. The fake
  // platform's own foreground is not touched; a test that needs another window there sets it
  // itself.
  StatusPassInput pass(Instant now, bool in_front = true) {
    StatusPassInput input;
    input.now = now;
    input.game = GameWindow{"PathOfExile", kGame, 1920, 1080, in_front};
    input.game_in_front = in_front;
    return input;
  }

  std::vector<std::string> overlay_events() {
    std::vector<std::string> out;
    for (const auto& e : events_.events()) {
      if (e.name == "overlay") out.push_back(e.payload);
    }
    return out;
  }

  // The count is checked with EXPECT because gtest's ASSERT can't be used in a function that
  // returns a value. The empty run then stands in, so a failed check doesn't lead to reading past
  // the end.
  brindlet::Run only_run() {
    auto runs = shared_.recap.progress_store.copy().runs;
    EXPECT_EQ(runs.size(), 1u);
    return runs.empty() ? brindlet::Run{} : runs[0];
  }

  // The order of the members matters: shared_ takes its path from folder_, and upkeep_ is built
  // from the state, the fakes and the shell declared above it. Members are destroyed in reverse,
  // so upkeep_ goes before what it was given.
  testing::TempFolder folder_;
  Shared shared_{folder_.path() / "config.json"};
  FakePlatform platform_;
  RecordingEventSender events_;
  FakeGamepads pads_;
  RecordingOverlayShell shell_;
  OverlayRecapUpkeep upkeep_{shared_, platform_, events_, pads_, &shell_};
  std::optional<BarPicture> bar_ = BarPicture{0.5};
  std::vector<CaptureRect> asked_;
  const Instant t0 = Instant{} + 1000s;
};

TEST_F(OverlayUpkeepTest, ReadsTheBarBoxEveryTwoSecondsIntoTheRun) {
  upkeep_.status_pass(pass(t0));
  ASSERT_EQ(asked_.size(), 1u);
  // The box is relative to the client area, without the window's origin. It ends at the bottom
  // edge of the picture: 1056 + 24 = 1080.
  EXPECT_EQ(asked_[0].x, 574);
  EXPECT_EQ(asked_[0].y, 1056);
  EXPECT_EQ(asked_[0].width, 771u);
  EXPECT_EQ(asked_[0].height, 24u);
  brindlet::Run run = only_run();
  EXPECT_EQ(run.start, -400);
  EXPECT_EQ(run.who, "Mira");
  EXPECT_EQ(run.from.level, 7u);
  EXPECT_NEAR(run.from.share, 0.5, 0.01);

  bar_ = BarPicture{0.55};
  // One second after the first reading no new one is due, so the count stays at 1; the pass at two
  // seconds takes the second picture.
  upkeep_.status_pass(pass(t0 + 1s));
  EXPECT_EQ(asked_.size(), 1u);
  upkeep_.status_pass(pass(t0 + 2s));
  EXPECT_EQ(asked_.size(), 2u);
  run = only_run();
  EXPECT_NEAR(run.now.share, 0.55, 0.01);
  EXPECT_GT(run.earned, 0.0);
  // The run's time is the span between its two readings, from t0 to t0 + 2 s. The pass in between
  // read nothing and adds nothing of its own.
  EXPECT_DOUBLE_EQ(run.seconds, 2.0);
  ASSERT_EQ(run.zones.size(), 1u);
  EXPECT_EQ(run.zones[0].id, "G1_4");
  EXPECT_EQ(run.zones[0].seed, 4242u);
  EXPECT_EQ(run.zones[0].level, 8u);
}

// The passes are two seconds apart so that the reading interval can't be what holds them back.
// Each has one reason of its own: the game behind another window in the first two, then a loading
// screen, then no game at all.
TEST_F(OverlayUpkeepTest, ReadsNoBarWhileTheGameIsNotInFrontOrNotPlayed) {
  upkeep_.status_pass(pass(t0, false));
  upkeep_.status_pass(pass(t0 + 2s, false));
  shared_.helper.engine_status.with([](EngineStatus& s) { s.game_state = GameState::loading; });
  upkeep_.status_pass(pass(t0 + 4s));
  StatusPassInput none = pass(t0 + 6s);
  none.game.reset();
  upkeep_.status_pass(none);
  EXPECT_TRUE(asked_.empty());
  EXPECT_TRUE(shared_.recap.progress_store.copy().runs.empty());
}

TEST_F(OverlayUpkeepTest, ALevelUpCountsOnceItHoldsThreeSeconds) {
  bar_ = BarPicture{0.95};
  upkeep_.status_pass(pass(t0));
  shared_.recap.log_state.with([](GameLog& log) {
    log.sessions[0].events.push_back(CharacterEvent{"Mira", 20, kLevelUpEvent, 8});
  });
  // The share falls from 0.95 to 0.05 together with the new level in the log, as it does at a real
  // level-up. Until the level is accepted, the run must keep level 7.
  bar_ = BarPicture{0.05};
  upkeep_.status_pass(pass(t0 + 2s));
  EXPECT_EQ(only_run().now.level, 7u);
  // Level 8 was first seen at 2 s, so here it has held for 2 s, short of the three. Readings come
  // every two seconds, so the pass at 6 s, after 4 s, is the first that can count it.
  upkeep_.status_pass(pass(t0 + 4s));
  EXPECT_EQ(only_run().now.level, 7u);
  upkeep_.status_pass(pass(t0 + 6s));
  brindlet::Run run = only_run();
  EXPECT_EQ(run.now.level, 8u);
  // The bar is shorter than at the start, yet the gain is positive, because the level is counted
  // along with the share.
  EXPECT_GT(run.earned, 0.0);
}

TEST_F(OverlayUpkeepTest, ABarThatIsNotTheExperienceBarChangesNothing) {
  // The capture itself works, as the count of 1 shows; it is the content of the picture that is
  // turned down. No run may be started from such a reading.
  bar_ = BarPicture{0.5, true, 20, 20};
  upkeep_.status_pass(pass(t0));
  EXPECT_EQ(asked_.size(), 1u);
  EXPECT_TRUE(shared_.recap.progress_store.copy().runs.empty());
}

TEST_F(OverlayUpkeepTest, SavesEveryThirtySecondsOnlyWhatChanged) {
  fs::path path = folder_.path() / "progress.json";
  // With the overlay off, at_rest depends on the unsaved run alone. A standing overlay would also
  // make it false and hide what is tested here.
  shared_.settings.app_settings.with([](AppConfig& c) { c.overlay.shown = false; });
  EXPECT_TRUE(upkeep_.at_rest());
  upkeep_.status_pass(pass(t0));
  // The later passes have the game out of front, so no bar is read and the run stays as the first
  // pass left it. The save is due 30 s after that pass: not at 29 s, but at 30 s.
  upkeep_.status_pass(pass(t0 + 29s, false));
  EXPECT_FALSE(fs::exists(path));
  // A run waits to be saved: the engine may not stop its passes.
  EXPECT_FALSE(upkeep_.at_rest());
  upkeep_.status_pass(pass(t0 + 30s, false));
  ASSERT_TRUE(fs::exists(path));
  EXPECT_TRUE(upkeep_.at_rest());
  auto written = read_file_bytes(path);
  ASSERT_TRUE(written);
  EXPECT_EQ(written.value(), progress_text(shared_.recap.progress_store.copy().runs));

  // Nothing changed since: the file is not touched again.
  fs::remove(path);
  // Both passes fall on a save time, 30 s and 60 s after the first save. Since the file was
  // removed, any further write would show by its return.
  upkeep_.status_pass(pass(t0 + 60s, false));
  upkeep_.status_pass(pass(t0 + 90s, false));
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(OverlayUpkeepTest, TheOverlayCoversTheClientAreaAndLeavesAfterTheHideDelay) {
  shared_.overlay.overlay_state.with([](OverlayState& s) { s.fit_areas = {{10.4, 20.5, 100, 50}}; });
  upkeep_.status_pass(pass(t0));
  ASSERT_EQ(shell_.placed.size(), 1u);
  EXPECT_EQ(shell_.placed[0], (OverlayFrame{1.0, 100, 50, 1920, 1080}));
  ASSERT_EQ(shell_.regions.size(), 1u);
  // The edges are rounded, not the size: left 10.4 gives 10 and right 110.4 gives 110, top 20.5
  // gives 21 and bottom 70.5 gives 71.
  EXPECT_EQ(shell_.regions[0], (std::vector<PixelEdges>{{10, 21, 110, 71}}));
  // The same frame again must not place the window a second time.
  upkeep_.status_pass(pass(t0 + 200ms));
  EXPECT_EQ(shell_.placed.size(), 1u);

  // The game loses the front: the overlay stays 220 ms, its view says off at once.
  upkeep_.status_pass(pass(t0 + 400ms, false));
  // The front was lost at 400 ms, so this pass is 219 ms later and the overlay still stands; the
  // one at 620 ms reaches the 220 ms and hides it.
  upkeep_.status_pass(pass(t0 + 619ms, false));
  EXPECT_EQ(shell_.hidden, 0);
  EXPECT_TRUE(shared_.overlay.overlay_state.copy().hide_pending_since);
  // Standing or waiting to hide, the overlay needs the engine's passes.
  shared_.recap.progress_store.with([](RunStore& store) { store.stored = store.runs; });
  EXPECT_FALSE(upkeep_.at_rest());
  upkeep_.status_pass(pass(t0 + 620ms, false));
  EXPECT_EQ(shell_.hidden, 1);
  EXPECT_FALSE(shared_.overlay.overlay_state.copy().overlay_frame);
  EXPECT_TRUE(upkeep_.at_rest());
  upkeep_.status_pass(pass(t0 + 1s, false));
  EXPECT_EQ(shell_.hidden, 1);
  auto sent = overlay_events();
  // Two events for the whole course: one for on, one for off. The hiding of the window changes
  // nothing in the view and sends nothing.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_TRUE(sent[0].starts_with("{\"on\":true,"));
  EXPECT_TRUE(sent[1].starts_with("{\"on\":false,"));
}

TEST_F(OverlayUpkeepTest, AShortLossOfTheFrontKeepsTheOverlayAndANewSizeReplacesIt) {
  upkeep_.status_pass(pass(t0));
  upkeep_.status_pass(pass(t0 + 200ms, false));
  // The front is back after 200 ms, within the 220 ms. The pending hide must be cleared, or its
  // old start would hide the overlay in a later pass, and the window is not placed anew.
  upkeep_.status_pass(pass(t0 + 400ms));
  EXPECT_EQ(shell_.hidden, 0);
  EXPECT_FALSE(shared_.overlay.overlay_state.copy().hide_pending_since);
  EXPECT_EQ(shell_.placed.size(), 1u);

  StatusPassInput bigger = pass(t0 + 600ms);
  bigger.game->width = 2560;
  bigger.game->height = 1440;
  upkeep_.status_pass(bigger);
  ASSERT_EQ(shell_.placed.size(), 2u);
  // The scale follows the client height against 1080, here 1440 / 1080, about 1.33.
  EXPECT_EQ(shell_.placed[1], (OverlayFrame{1440 / 1080.0, 100, 50, 2560, 1440}));
}

TEST_F(OverlayUpkeepTest, NoGameAndNoReasonHidesTheOverlayAndClearsEditing) {
  upkeep_.status_pass(pass(t0));
  // Editing alone does not keep the overlay up: with the setting off it is cleared in the next
  // pass, and the hide delay runs from that pass, 200 ms, to 420 ms.
  shared_.overlay.overlay_state.with([](OverlayState& s) { s.editing = true; });
  shared_.settings.app_settings.with([](AppConfig& c) { c.overlay.shown = false; });
  upkeep_.status_pass(pass(t0 + 200ms));
  EXPECT_FALSE(shared_.overlay.overlay_state.copy().editing);
  upkeep_.status_pass(pass(t0 + 420ms));
  EXPECT_EQ(shell_.hidden, 1);
}

TEST_F(OverlayUpkeepTest, TheStashPanelKeepsTheOverlayWhileTheOverlayIsInFront) {
  upkeep_.status_pass(pass(t0));
  shared_.overlay.overlay_state.with([](OverlayState& s) { s.stash_open = true; });
  // A click into the panel brings the overlay itself to the front, so the game no longer has it.
  // The passes run 400 ms past that change, well over the hide delay.
  platform_.foreground = kOverlay;
  upkeep_.status_pass(pass(t0 + 200ms, false));
  upkeep_.status_pass(pass(t0 + 600ms, false));
  EXPECT_EQ(shell_.hidden, 0);
  EXPECT_TRUE(shared_.overlay.overlay_state.copy().overlay_frame);
  // The panel takes clicks.
  ASSERT_FALSE(shell_.passes.empty());
  EXPECT_FALSE(shell_.passes.back());
}

TEST_F(OverlayUpkeepTest, TheViewIsSentOnlyWhenItChanges) {
  // The view is applied without a status pass, so no overlay frame stands and the view is the one
  // for off.
  upkeep_.apply_overlay();
  upkeep_.apply_overlay();
  EXPECT_EQ(overlay_events().size(), 1u);
  // A flag that the view shows as false while the overlay is off.
  shared_.overlay.overlay_state.with([](OverlayState& s) { s.notes_open = true; });
  upkeep_.apply_overlay();
  EXPECT_EQ(overlay_events().size(), 1u);
  // The rules are part of the view even while the overlay is off, so this change does alter the
  // text and is sent.
  shared_.settings.app_settings.with([](AppConfig& c) { c.rules[0].enabled = false; });
  upkeep_.apply_overlay();
  auto sent = overlay_events();
  ASSERT_EQ(sent.size(), 2u);
  auto view = read_json(sent[1]);
  ASSERT_TRUE(view);
  ASSERT_EQ((*view)["rules"].size(), 2u);
  EXPECT_EQ((*view)["rules"][0]["id"], "mana-flask");
  // Four calls, two entries: the shell is told about clicks as often as a view was sent, not at
  // each call.
  EXPECT_EQ(shell_.passes, (std::vector<bool>{true, true}));
}

TEST_F(OverlayUpkeepTest, IdlingInAZoneShowsTheRecapUntilTheNextActivity) {
  shared_.helper.engine_status.with([](EngineStatus& s) { s.amounts.life = Amount{500, 1000}; });
  // An hour of desktop idle time is longer than the test's whole span, so the game's own readings
  // decide at first.
  platform_.idle_ms = 3'600'000;
  upkeep_.status_pass(pass(t0));
  upkeep_.status_pass(pass(t0 + 29s));
  EXPECT_EQ(upkeep_.idle_seconds(), 29u);
  EXPECT_FALSE(shared_.overlay.overlay_state.copy().recap_shown);
  upkeep_.status_pass(pass(t0 + 30s));
  EXPECT_TRUE(shared_.overlay.overlay_state.copy().recap_shown);
  EXPECT_NE(overlay_events().back().find("\"recap\":true"), std::string::npos);

  // The desktop's own idle time is the shorter one.
  platform_.idle_ms = 5000;
  // The game's readings have been still for 31 s and the desktop for 5 s. The smaller value
  // counts, and it is below the 30 s the recap needs.
  upkeep_.status_pass(pass(t0 + 31s));
  EXPECT_EQ(upkeep_.idle_seconds(), 5u);
  EXPECT_FALSE(shared_.overlay.overlay_state.copy().recap_shown);
  platform_.idle_ms = 3'600'000;
  // The recap is back at once: the short desktop time did not restart the count of the game's own
  // readings, which stands at 32 s.
  upkeep_.status_pass(pass(t0 + 32s));
  EXPECT_TRUE(shared_.overlay.overlay_state.copy().recap_shown);

  // Life changes: active again.
  shared_.helper.engine_status.with([](EngineStatus& s) { s.amounts.life = Amount{450, 1000}; });
  upkeep_.status_pass(pass(t0 + 33s));
  EXPECT_EQ(upkeep_.idle_seconds(), 0u);
  EXPECT_FALSE(shared_.overlay.overlay_state.copy().recap_shown);
}

TEST_F(OverlayUpkeepTest, TheRecapStaysClosedBehindOtherPanelsOrWithTheSettingOff) {
  platform_.idle_ms = 3'600'000;
  // Each case has exactly one thing in the way of the recap, with all the rest set so that it
  // would open.
  struct Case {
    const char* what;
    bool notes, stash, editing, recap_on, zone_open;
  } cases[] = {
      {"notes open", true, false, false, true, true},  {"stash open", false, true, false, true, true},
      {"editing", false, false, true, true, true},     {"setting off", false, false, false, false, true},
      {"zone left", false, false, false, true, false},
  };
  for (const auto& c : cases) {
    // State and upkeep are new for each case, so neither an idle time nor a flag carries over from
    // the case before.
    Shared shared(folder_.path() / "config.json");
    shared.helper.engine_status.with([](EngineStatus& s) { s.game_state = GameState::playing; });
    shared.recap.log_state.with([&](GameLog& log) {
      log.sessions = {playing_session(7)};
      if (!c.zone_open) log.sessions[0].zones[0].left = 50;
    });
    shared.settings.app_settings.with([&](AppConfig& config) { config.recap = c.recap_on; });
    shared.overlay.overlay_state.with([&](OverlayState& s) {
      s.notes_open = c.notes;
      s.stash_open = c.stash;
      s.editing = c.editing;
    });
    OverlayRecapUpkeep upkeep(shared, platform_, events_, pads_, &shell_);
    upkeep.status_pass(pass(t0));
    upkeep.status_pass(pass(t0 + 40s));
    // The 40 s show that the idle time was long enough, so the closed recap must come from the
    // case's own reason.
    EXPECT_EQ(upkeep.idle_seconds(), 40u) << c.what;
    EXPECT_FALSE(shared.overlay.overlay_state.copy().recap_shown) << c.what;
  }
}

TEST_F(OverlayUpkeepTest, GamepadsPollAllEveryFiveSecondsAndKnownOnesEachPass) {
  platform_.idle_ms = 3'600'000;
  pads_.pads[1] = 10;
  upkeep_.status_pass(pass(t0));
  // The first pass asks all four slots and finds the pad in slot 1; two seconds later only that
  // one is asked.
  EXPECT_EQ(pads_.polled, (std::vector<std::size_t>{0, 1, 2, 3}));
  pads_.polled.clear();
  upkeep_.status_pass(pass(t0 + 2s));
  EXPECT_EQ(pads_.polled, (std::vector<std::size_t>{1}));
  EXPECT_EQ(upkeep_.idle_seconds(), 2u);

  pads_.pads[1] = 11;  // the pad sent something
  upkeep_.status_pass(pass(t0 + 4s));
  EXPECT_EQ(upkeep_.idle_seconds(), 0u);

  pads_.pads[2] = 3;  // newly connected: only recorded
  // Six seconds after the first full round a new one is due, and it finds slot 2. Idle time runs
  // on from the input at 4 s, hence 2.
  upkeep_.status_pass(pass(t0 + 6s));
  EXPECT_EQ(upkeep_.idle_seconds(), 2u);
  pads_.pads[2].reset();  // unplugged: activity
  upkeep_.status_pass(pass(t0 + 8s));
  EXPECT_EQ(upkeep_.idle_seconds(), 0u);
}

}  // namespace
}  // namespace brindlet
