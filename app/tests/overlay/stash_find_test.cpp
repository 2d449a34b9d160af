/*
 * Drives a stash search from start to finish on a fake desktop and checks the keys, their timing,
 * the player's clipboard and the window in front. The first fixture calls find_in_stash directly;
 * FakePlatform records each batch of input with its time, and its hooks step in mid-search to
 * change windows, answer late or copy something new. The second fixture goes in through
 * CommandHost, as the overlay page does, and looks at focus, overlay state and posted events.
 * Tests that loop over several setups build a fresh platform and Shared for each one, so no case
 * sees what another left behind.
 */
#include <gtest/gtest.h>

#include "helper/paste.h"
#include "overlay/stash_find.h"
#include "overlay/stash_text.h"
#include "platform/game_input.h"
#include "shell/task_pool.h"
#include "support/command_call.h"
#include "support/fake_platform.h"
#include "support/fake_shell.h"
#include "support/recording_overlay.h"

#include <future>
#include <thread>

namespace brindlet {
namespace {

using namespace brindlet::testing;
using namespace std::chrono_literals;
using Events = std::vector<InputEvent>;
using Clock = FakePlatform::Clock;

constexpr WindowHandle kGame = 5;
constexpr WindowHandle kOther = 9;

// Ctrl (17) goes down first and comes up last, so the letter is pressed and released inside it:
// ctrl('F') is down 17, down 70, up 70, up 17.
Events ctrl(std::uint8_t vk) { return {key_down(17), key_down(vk), key_up(vk), key_up(17)}; }
Events plain(std::uint8_t vk) { return {key_down(vk), key_up(vk)}; }
// Keeps the order of the parts, which matters because the tests compare whole event lists with ==.
Events join(std::initializer_list<Events> parts) {
  Events all;
  for (const Events& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

// Three chords of four events and Enter (13) with two, 14 events in all.
const Events kTyped = join({ctrl('F'), ctrl('A'), ctrl('V'), plain(13)});
// Backspace (8) stands where the paste would be, so this path needs nothing from the clipboard.
const Events kCleared = join({ctrl('F'), ctrl('A'), plain(8), plain(13)});

// A search with text to paste. Tests use a default StashSearch for the other path, so the keys
// sent tell which search ran.
StashSearch life_search() {
  return StashSearch{"life", false, {StashRow{"+# to maximum Life", 50, std::nullopt, false}}};
}

// Starts from a state in which a search succeeds: game known, window open and in front, clipboard
// filled. Each test then changes just the part it is about.
class StashFindTest : public ::testing::Test {
 protected:
  StashFindTest() : shared_("/nonexistent/config.json") {
    shared_.helper.game_window.replace(GameWindow{"PathOfExile", kGame, 1920, 1080, false});
    fake_.add_window(kGame, 77, "Path of Exile 2");
    fake_.foreground = kGame;
    fake_.clipboard = before_;
  }

  // Counts downs and skips ups, so a key pressed and released once counts as 1.
  std::size_t presses_of(std::uint8_t vk) {
    std::size_t n = 0;
    for (const InputEvent& e : fake_.all_events()) n += e.code == vk && !e.up;
    return n;
  }

  // Two formats, so giving back the text alone would fail the comparison. The image bytes contain
  // a zero, hence the explicit length of 6; without it the string would end after 4 bytes.
  const ClipboardSnapshot before_ = {{"UTF8_STRING", "the player's text"},
                                     {"image/png", std::string("\x89PNG\0\1", 6)}};
  FakePlatform fake_;
  Shared shared_;
};

TEST_F(StashFindTest, TypesTheSearchWithGapsAndGivesTheClipboardBack) {
  std::vector<bool> typing_flag;
  std::optional<std::string> pasted;
  // Runs as a batch is sent, so the flag and the clipboard are seen as they stand at that moment,
  // not after the search has put things back.
  fake_.on_input = [&](const Events& events) {
    typing_flag.push_back(shared_.helper.typing.typing_into_game.load());
    // A chord's first batch holds both downs, Ctrl at index 0 and the letter at index 1. Enter's
    // batches have one event, so the size is tested before index 1 is read.
    if (events.size() > 1 && events[1].code == 'V' && !events[1].up) pasted = fake_.clipboard_text();
  };
  ASSERT_TRUE(find_in_stash(fake_, shared_, life_search()).ok());

  EXPECT_EQ(fake_.all_events(), kTyped);
  ASSERT_TRUE(pasted.has_value());
  // No stat list is loaded, so nothing else needs telling apart.
  EXPECT_EQ(*pasted, stash_search_text(life_search(), {}));
  // Two empty strings would also pass the comparison above.
  EXPECT_FALSE(pasted->empty());
  EXPECT_EQ(fake_.clipboard, before_);
  EXPECT_FALSE(shared_.helper.typing.typing_into_game.load());
  // Compares with an all-true list of the same length, so a single batch sent with the flag off
  // fails.
  EXPECT_EQ(typing_flag, std::vector<bool>(typing_flag.size(), true));
  EXPECT_EQ(shared_.overlay.overlay_state.copy().find_generation, 1u);

  // Batches: each press is its downs, then its ups.
  ASSERT_EQ(fake_.batches.size(), 8u);
  // Four presses make eight batches: 0 and 1 are Ctrl+F down and up, 2 and 3 Ctrl+A, 4 and 5
  // Ctrl+V, 6 and 7 Enter. Each gap runs from one press's release to the next press.
  EXPECT_GE(fake_.batches[2].at - fake_.batches[1].at, 60ms) << "Ctrl+A came too soon after Ctrl+F";
  EXPECT_GE(fake_.batches[6].at - fake_.batches[5].at, 60ms) << "Enter came too soon after the paste";
}

TEST_F(StashFindTest, AnEmptySearchClearsTheBoxWithBackspace) {
  ASSERT_TRUE(find_in_stash(fake_, shared_, StashSearch{}).ok());
  EXPECT_EQ(fake_.all_events(), kCleared);
  EXPECT_EQ(fake_.clipboard, before_);
}

// The test holds the typing lock so that both calls have to queue, and uses find_generation to see
// when each has arrived. Once the lock is free, the older call must notice that it was overtaken
// and send no keys.
TEST_F(StashFindTest, OfTwoWaitingCallsOnlyTheNewerTypes) {
  std::promise<void> release;
  std::thread holder;
  {
    // Someone else is typing into the game while both calls come in.
    std::promise<void> held;
    // The test waits for `held` before it starts any search; otherwise a search could take the
    // lock first and type at once.
    holder = std::thread([&] {
      LockGuard guard(shared_.helper.stash_typing_lock);
      held.set_value();
      release.get_future().wait();
    });
    held.get_future().wait();
  }
  auto generation = [&] { return shared_.overlay.overlay_state.copy().find_generation; };
  // The second call starts after the first has raised the generation to 1, which fixes who is
  // older. Their searches differ, so the keys show which one typed.
  auto older = std::async(std::launch::async, [&] { return find_in_stash(fake_, shared_, life_search()).ok(); });
  while (generation() < 1) std::this_thread::sleep_for(1ms);
  auto newer = std::async(std::launch::async, [&] { return find_in_stash(fake_, shared_, StashSearch{}).ok(); });
  while (generation() < 2) std::this_thread::sleep_for(1ms);
  release.set_value();
  holder.join();

  // Being overtaken counts as success, not as an error.
  EXPECT_TRUE(older.get());
  EXPECT_TRUE(newer.get());
  EXPECT_EQ(fake_.all_events(), kCleared);
}

// Enter stays held for the whole test, so the search has to stop waiting by itself: the first
// batch comes no sooner than 1 s after the call, and the full sequence still follows.
TEST_F(StashFindTest, HeldEnterDelaysTheKeysAtMostASecond) {
  fake_.held = {13};
  Clock::time_point start = Clock::now();
  ASSERT_TRUE(find_in_stash(fake_, shared_, life_search()).ok());
  ASSERT_FALSE(fake_.batches.empty());
  EXPECT_GE(fake_.batches.front().at - start, 1s);
  EXPECT_EQ(fake_.all_events().size(), kTyped.size());
}

TEST_F(StashFindTest, ReleasedEscLetsTheKeysGo) {
  fake_.held = {27};
  Clock::time_point released{};
  std::thread player([&] {
    std::this_thread::sleep_for(100ms);
    // The search looks at the held keys from another thread, so they change under the fake's lock.
    // `released` is read after the join.
    std::lock_guard guard(fake_.lock);
    fake_.held.clear();
    released = Clock::now();
  });
  ASSERT_TRUE(find_in_stash(fake_, shared_, life_search()).ok());
  player.join();
  ASSERT_FALSE(fake_.batches.empty());
  EXPECT_GE(fake_.batches.front().at, released);
}

TEST_F(StashFindTest, BringsTheGameToTheFrontBeforeTyping) {
  fake_.foreground = kOther;
  Clock::time_point brought{};
  // The game is in front at once here, so the 80 ms checked below is a pause the search makes of
  // its own accord.
  fake_.on_bring_to_front = [&](WindowHandle w) {
    fake_.foreground = w;
    brought = Clock::now();
  };
  ASSERT_TRUE(find_in_stash(fake_, shared_, life_search()).ok());
  EXPECT_EQ(fake_.brought_to_front, std::vector<WindowHandle>{kGame});
  ASSERT_FALSE(fake_.batches.empty());
  EXPECT_GE(fake_.batches.front().at - brought, 80ms);
  EXPECT_EQ(fake_.all_events(), kTyped);
}

// A busy machine: the window manager brings the game to the front, or the
// game reads the paste, well after the fixed gaps have passed. The keys wait
// for each.
TEST_F(StashFindTest, TheKeysWaitForTheGameInFrontAndForItsReadOfThePaste) {
  // Far above the 80 ms and 60 ms gaps checked in the tests above, so sleeping for those gaps
  // alone would send keys too early and fail.
  static constexpr auto kLate = 400ms;
  struct Case {
    const char* name;
    bool late_front;
  };
  // One answer is late in each case and the other prompt, so a failure points to one wait.
  for (const Case c : {Case{"the game comes to the front late", true}, Case{"the game reads the paste late", false}}) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    fake.add_window(kGame, 77, "Path of Exile 2");
    fake.foreground = c.late_front ? kOther : kGame;
    fake.clipboard = before_;
    fake.tells_reads = true;
    Shared shared("/nonexistent/config.json");
    shared.helper.game_window.replace(GameWindow{"PathOfExile", kGame, 1920, 1080, false});
    std::vector<std::thread> late;
    Clock::time_point in_front{}, read{};
    // Each answer comes from a thread of its own, a while after it was asked for.
    auto answer_late = [&](std::function<void()> answer) {
      late.emplace_back([answer = std::move(answer)] {
        std::this_thread::sleep_for(kLate);
        answer();
      });
    };
    fake.on_bring_to_front = [&](WindowHandle w) {
      // `w` is copied because the hook has returned by the time the thread runs; what is taken by
      // reference lives until the threads are joined.
      answer_late([&, w] {
        {
          // The window and the time are set before the news goes out, so a search acting on the
          // news finds the game in front already.
          std::lock_guard guard(fake.lock);
          fake.foreground = w;
          in_front = Clock::now();
        }
        fake.announce_news();
      });
    };
    fake.on_input = [&](const Events& events) {
      // Lets through the press of Ctrl+V alone. Its release has Ctrl at index 1, and Enter's
      // batches are too short to index.
      if (events.size() < 2 || events[1].code != 'V' || events[1].up) return;
      if (c.late_front) {
        read = Clock::now();
        fake.read_by_game();
        return;
      }
      answer_late([&] {
        {
          std::lock_guard guard(fake.lock);
          read = Clock::now();
        }
        fake.read_by_game();
      });
    };
    Result<void> found = find_in_stash(fake, shared, life_search());
    // Joined before the checks, which read times written by these threads.
    for (std::thread& t : late) t.join();
    EXPECT_TRUE(found.ok()) << found.error();
    EXPECT_EQ(fake.all_events(), kTyped);
    EXPECT_EQ(fake.batches.size(), 8u);
    // Skips the indexed checks when there is nothing to index, yet still lets the next case run,
    // which an ASSERT would not.
    if (!found.ok() || fake.batches.size() != 8u) continue;
    EXPECT_GE(fake.batches.front().at, in_front) << "a key came before the game was in front";
    EXPECT_GE(fake.batches[6].at, read) << "Enter came before the game read the paste";
    EXPECT_EQ(fake.clipboard, before_);
  }
}

// `arrange` spoils one condition of a working setup, and `answer` is the error expected for it.
// `answer` is a view, so its text must outlive the table.
struct Refusal {
  const char* name;
  std::function<void(FakePlatform&, Shared&)> arrange;
  std::string_view answer;
};

TEST_F(StashFindTest, RefusalsTypeNothingAndLeaveTheClipboard) {
  const Refusal cases[] = {
      {"no game", [](FakePlatform&, Shared& s) { s.helper.game_window.replace(std::nullopt); }, kGameNotOpenText},
      {"not in front", [](FakePlatform& f, Shared&) { f.foreground = kOther; }, kGameNotInFrontText},
      {"clipboard busy", [](FakePlatform& f, Shared&) { f.clipboard_busy = true; }, kClipboardBusyText},
      {"text refused", [](FakePlatform& f, Shared&) { f.refuse_text = true; }, kClipboardBusyText},
  };
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.name);
    FakePlatform fake;
    fake.add_window(kGame, 77, "Path of Exile 2");
    fake.foreground = kGame;
    fake.clipboard = before_;
    Shared shared("/nonexistent/config.json");
    shared.helper.game_window.replace(GameWindow{"PathOfExile", kGame, 1920, 1080, false});
    // Comes after the working setup, so it overrides one part of it.
    c.arrange(fake, shared);
    Result<void> found = find_in_stash(fake, shared, life_search());
    ASSERT_FALSE(found.ok());
    EXPECT_EQ(found.error(), c.answer);
    EXPECT_TRUE(fake.all_events().empty());
    EXPECT_EQ(fake.clipboard, before_);
    EXPECT_FALSE(shared.helper.typing.typing_into_game.load());
  }
}

TEST_F(StashFindTest, ARefusedKeyStillEndsTheTypingAndRestoresTheClipboard) {
  // One number per batch, saying how many events are accepted: both downs, both ups, then none.
  fake_.accept = {2, 2, 0};  // Ctrl+F goes through, Ctrl+A is refused
  Result<void> found = find_in_stash(fake_, shared_, life_search());
  ASSERT_FALSE(found.ok());
  EXPECT_EQ(found.error(), key_blocked_text());
  EXPECT_FALSE(shared_.helper.typing.typing_into_game.load());
  EXPECT_EQ(fake_.clipboard, before_);
  // The sequence stops at the refused key, so Enter never confirms a half-entered search.
  EXPECT_EQ(presses_of(13), 0u);
}

TEST_F(StashFindTest, ACopyMadeWhileTheGameReadsTheClipboardIsKept) {
  const ClipboardSnapshot copy = {{"UTF8_STRING", "copied meanwhile"}};
  fake_.on_input = [&](const Events& events) {
    // Enter's release is the last batch: the paste is over and the clipboard has yet to be given
    // back.
    if (!events.empty() && events[0].code == 13 && events[0].up) {
      fake_.clipboard = copy;
      // The contents are swapped by hand, so the number that marks a change is raised by hand too.
      ++fake_.sequence;
    }
  };
  ASSERT_TRUE(find_in_stash(fake_, shared_, life_search()).ok());
  EXPECT_EQ(fake_.clipboard, copy);
}

// The panel's commands as the overlay page calls them.
class StashPanelCommands : public ::testing::Test {
 protected:
  static constexpr WindowHandle kOverlay = 8;

  // The panel starts open, so closing has something to change, and bringing a window to the front
  // takes effect at once. The state is complete before the host gets it.
  StashPanelCommands() {
    shell_.overlay = &window_;
    shell_.focus = &focus_;
    fake_.foreground = kGame;
    fake_.on_bring_to_front = [this](WindowHandle w) { fake_.foreground = w; };
    shared_->helper.game_window.replace(GameWindow{"PathOfExile", kGame, 1920, 1080, true});
    shared_->overlay.overlay_state.with([](OverlayState& s) {
      s.overlay_frame = OverlayFrame{1.0, 0, 0, 1920, 1080};
      s.stash_open = true;
    });
    host_.manage(shared_);
  }

  CommandAnswer call(const std::string& name, Json args = Json::object()) {
    return call_command(host_, name, std::move(args), "overlay");
  }
  // Parses the "overlay" events in the order they were posted; an empty list means that no new
  // view was sent.
  std::vector<Json> views() {
    std::vector<Json> out;
    for (const PostedEvent& e : events_.events()) {
      if (e.name == "overlay") out.push_back(read_json(e.payload).value());
    }
    return out;
  }

  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>("/nonexistent/config.json");
  RecordingEventSender events_;
  FakeShell shell_;
  RecordingOverlayShell window_;
  RecordingOverlayFocus focus_{kOverlay};
  SharedPlatform desktop_{[] { return std::make_unique<FakePlatform>(); }};
  // The cast holds because the factory above makes a FakePlatform. It reads desktop_, so it must
  // be declared after it.
  FakePlatform& fake_ = *static_cast<FakePlatform*>(desktop_.get());
  TaskPool tasks_{1};
  // Refers to the members above, so it stays last: it is built after them and destroyed before
  // them.
  CommandHost host_{events_, shell_, tasks_, &desktop_};
};

TEST_F(StashPanelCommands, TypingHandsTheKeyboardToTheOverlayAndBack) {
  CommandAnswer on = call("stash_typing", Json{{"on", true}});
  EXPECT_EQ(on.body, "null");
  EXPECT_EQ(focus_.focusable, std::vector<bool>{true});
  EXPECT_EQ(fake_.foreground, kOverlay);

  CommandAnswer off = call("stash_typing", Json{{"on", false}});
  EXPECT_EQ(off.body, "null");
  // The extra parentheses keep the comma in the list from splitting the macro's arguments.
  EXPECT_EQ(focus_.focusable, (std::vector<bool>{true, false}));
  EXPECT_EQ(fake_.brought_to_front, (std::vector<WindowHandle>{kOverlay, kGame}));
  EXPECT_TRUE(shared_->overlay.overlay_state.copy().stash_open) << "typing leaves the panel as it is";
  EXPECT_TRUE(views().empty());
}

TEST_F(StashPanelCommands, ClosingHidesThePanelAndGivesTheGameTheKeyboard) {
  fake_.foreground = kOverlay;
  CommandAnswer closed = call("stash_close");
  EXPECT_EQ(closed.body, "null");
  EXPECT_FALSE(shared_->overlay.overlay_state.copy().stash_open);
  EXPECT_EQ(focus_.focusable, std::vector<bool>{false});
  EXPECT_EQ(fake_.brought_to_front, std::vector<WindowHandle>{kGame});
  auto sent = views();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["stash"], false);
  // The overlay itself stays on; closing takes away the stash panel alone.
  EXPECT_EQ(sent[0]["on"], true);
  EXPECT_EQ(window_.passes, std::vector<bool>{true}) << "with no panel left the clicks reach the game";
}

TEST_F(StashPanelCommands, WithoutADesktopClosingStillHidesThePanel) {
  // Built without a desktop, so no window can be given the keyboard. Both commands still answer
  // null, and the one view posted comes from the close.
  CommandHost bare{events_, shell_, tasks_};
  bare.manage(shared_);
  EXPECT_EQ(call_command(bare, "stash_typing", Json{{"on", true}}, "overlay").body, "null");
  EXPECT_EQ(call_command(bare, "stash_close", Json::object(), "overlay").body, "null");
  EXPECT_FALSE(shared_->overlay.overlay_state.copy().stash_open);
  EXPECT_TRUE(focus_.focusable.empty());
  EXPECT_EQ(views().size(), 1u);
}

// `on` has to be a JSON boolean: text, numbers and null are refused rather than converted, and a
// missing key gets an answer of its own.
TEST_F(StashPanelCommands, TypingRefusesAFaultyOnAndTouchesNothing) {
  struct Case {
    Json args;
    const char* answer;
  };
  const Case cases[] = {
      {Json::object(), "command stash_typing missing required key on"},
      {Json{{"on", "yes"}},
       "invalid args `on` for command `stash_typing`: invalid type: string \"yes\", expected a boolean"},
      {Json{{"on", 1}}, "invalid args `on` for command `stash_typing`: invalid type: integer `1`, expected a boolean"},
      {Json{{"on", nullptr}}, "invalid args `on` for command `stash_typing`: invalid type: null, expected a boolean"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.dump());
    CommandAnswer answer = call("stash_typing", c.args);
    EXPECT_EQ(answer.kind, CommandAnswer::Kind::error);
    EXPECT_EQ(answer.body, c.answer);
  }
  EXPECT_TRUE(focus_.focusable.empty());
  EXPECT_TRUE(fake_.brought_to_front.empty());
  // Still 0, so the refusal came before any state was changed.
  EXPECT_EQ(shared_->overlay.overlay_state.copy().typing_generation, 0u);
}

}  // namespace
}  // namespace brindlet
