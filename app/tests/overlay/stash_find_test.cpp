#include <gtest/gtest.h>

#include "overlay/stash_find.h"
#include "overlay/stash_text.h"
#include "platform/game_input.h"
#include "platform/paste.h"
#include "support/fake_platform.h"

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

Events ctrl(std::uint8_t vk) { return {key_down(17), key_down(vk), key_up(vk), key_up(17)}; }
Events plain(std::uint8_t vk) { return {key_down(vk), key_up(vk)}; }
Events join(std::initializer_list<Events> parts) {
  Events all;
  for (const Events& p : parts) all.insert(all.end(), p.begin(), p.end());
  return all;
}

const Events kTyped = join({ctrl('F'), ctrl('A'), ctrl('V'), plain(13)});
const Events kCleared = join({ctrl('F'), ctrl('A'), plain(8), plain(13)});

StashSearch life_search() { return StashSearch{"life", false, {StashRow{"+# to maximum Life", 50, std::nullopt, false}}}; }

class StashFindTest : public ::testing::Test {
 protected:
  StashFindTest() : shared_("/nonexistent/config.json") {
    shared_.helper.game_window.replace(GameWindow{"PathOfExile", kGame, 1920, 1080, false});
    fake_.add_window(kGame, 77, "Path of Exile 2");
    fake_.foreground = kGame;
    fake_.clipboard = before_;
  }

  std::size_t presses_of(std::uint8_t vk) {
    std::size_t n = 0;
    for (const InputEvent& e : fake_.all_events()) n += e.code == vk && !e.up;
    return n;
  }

  const ClipboardSnapshot before_ = {{"UTF8_STRING", "the player's text"}, {"image/png", std::string("\x89PNG\0\1", 6)}};
  FakePlatform fake_;
  Shared shared_;
};

TEST_F(StashFindTest, TypesTheSearchWithGapsAndGivesTheClipboardBack) {
  std::vector<bool> typing_flag;
  std::optional<std::string> pasted;
  fake_.on_input = [&](const Events& events) {
    typing_flag.push_back(shared_.helper.typing.typing_into_game.load());
    if (events.size() > 1 && events[1].code == 'V' && !events[1].up) pasted = fake_.clipboard_text();
  };
  ASSERT_TRUE(find_in_stash(fake_, shared_, life_search()).ok());

  EXPECT_EQ(fake_.all_events(), kTyped);
  ASSERT_TRUE(pasted.has_value());
  // No stat list is loaded, so nothing else needs telling apart.
  EXPECT_EQ(*pasted, stash_search_text(life_search(), {}));
  EXPECT_FALSE(pasted->empty());
  EXPECT_EQ(fake_.clipboard, before_);
  EXPECT_FALSE(shared_.helper.typing.typing_into_game.load());
  EXPECT_EQ(typing_flag, std::vector<bool>(typing_flag.size(), true));
  EXPECT_EQ(shared_.overlay.overlay_state.copy().find_generation, 1u);

  // Batches: each press is its downs, then its ups.
  ASSERT_EQ(fake_.batches.size(), 8u);
  EXPECT_GE(fake_.batches[2].at - fake_.batches[1].at, 60ms) << "Ctrl+A came too soon after Ctrl+F";
  EXPECT_GE(fake_.batches[6].at - fake_.batches[5].at, 60ms) << "Enter came too soon after the paste";
}

TEST_F(StashFindTest, AnEmptySearchClearsTheBoxWithBackspace) {
  ASSERT_TRUE(find_in_stash(fake_, shared_, StashSearch{}).ok());
  EXPECT_EQ(fake_.all_events(), kCleared);
  EXPECT_EQ(fake_.clipboard, before_);
}

TEST_F(StashFindTest, OfTwoWaitingCallsOnlyTheNewerTypes) {
  std::promise<void> release;
  std::thread holder;
  {
    // Someone else is typing into the game while both calls come in.
    std::promise<void> held;
    holder = std::thread([&] {
      LockGuard guard(shared_.helper.stash_typing_lock);
      held.set_value();
      release.get_future().wait();
    });
    held.get_future().wait();
  }
  auto generation = [&] { return shared_.overlay.overlay_state.copy().find_generation; };
  auto older = std::async(std::launch::async, [&] { return find_in_stash(fake_, shared_, life_search()).ok(); });
  while (generation() < 1) std::this_thread::sleep_for(1ms);
  auto newer = std::async(std::launch::async, [&] { return find_in_stash(fake_, shared_, StashSearch{}).ok(); });
  while (generation() < 2) std::this_thread::sleep_for(1ms);
  release.set_value();
  holder.join();

  EXPECT_TRUE(older.get());
  EXPECT_TRUE(newer.get());
  EXPECT_EQ(fake_.all_events(), kCleared);
}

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
  fake_.accept = {2, 2, 0};  // Ctrl+F goes through, Ctrl+A is refused
  Result<void> found = find_in_stash(fake_, shared_, life_search());
  ASSERT_FALSE(found.ok());
  EXPECT_EQ(found.error(), key_blocked_text());
  EXPECT_FALSE(shared_.helper.typing.typing_into_game.load());
  EXPECT_EQ(fake_.clipboard, before_);
  EXPECT_EQ(presses_of(13), 0u);
}

TEST_F(StashFindTest, ACopyMadeWhileTheGameReadsTheClipboardIsKept) {
  const ClipboardSnapshot copy = {{"UTF8_STRING", "copied meanwhile"}};
  fake_.on_input = [&](const Events& events) {
    if (!events.empty() && events[0].code == 13 && events[0].up) {
      fake_.clipboard = copy;
      ++fake_.sequence;
    }
  };
  ASSERT_TRUE(find_in_stash(fake_, shared_, life_search()).ok());
  EXPECT_EQ(fake_.clipboard, copy);
}

}  // namespace
}  // namespace brindlet
