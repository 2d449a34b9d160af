// Under ThreadSanitizer: CopyItemText
//
// The copy phase of a price check against the recording platform: a fake
// game answers the chords by putting an item's text on the clipboard, and a
// fake clock runs the holds and waits at once.
#include "trade/item_copy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <deque>
#include <future>
#include <set>

#include "platform/game_input.h"
#include "support/fake_platform.h"
#include "support/item_copies.h"

namespace brindlet {
namespace {

using namespace brindlet::testing;
using namespace std::chrono_literals;
using Events = std::vector<InputEvent>;
using Outcome = ItemCopy::Outcome;

constexpr WindowHandle kGame = 5;
constexpr WindowHandle kOther = 9;

const ClipboardSnapshot kPlayers = {{"UTF8_STRING", "the player's text"},
                                    {"image/png", std::string("\x89PNG\r\n\0\1", 8)}};

const Events kAdvanced = {key_down(17), key_down(18), key_down(67), key_up(67), key_up(18), key_up(17)};
const Events kPlain = {key_down(17), key_down(67), key_up(67), key_up(17)};

Events operator+(Events a, const Events& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Time that moves only when the copy sleeps. Each sleep may look at the
// world first (`on_sleep`, with the span asked for).
class FakeClock : public CopyClock {
 public:
  std::chrono::steady_clock::time_point now() override { return at; }
  void sleep_for(std::chrono::milliseconds span) override {
    if (on_sleep) on_sleep(span);
    at += span;
  }
  std::chrono::milliseconds since_start() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(at - std::chrono::steady_clock::time_point{});
  }

  std::chrono::steady_clock::time_point at{};
  std::function<void(std::chrono::milliseconds)> on_sleep;
};

// Which chord the game answers, and with what.
enum class Answers { advanced, plain, nothing };

class CopyItemText : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_.add_window(kGame, 77, "Path of Exile 2");
    fake_.foreground = kGame;
    fake_.clipboard = kPlayers;
    fake_.sequence = 40;
    fake_.on_input = [this](const Events& taken) { game_sees(taken); };
  }

  // The game keeps the keys that are down, the player's held ones among
  // them, and copies on the C of the chord it knows.
  void game_sees(const Events& taken) {
    for (const InputEvent& e : taken) {
      if (e.up) {
        down_.erase(e.code);
        continue;
      }
      down_.insert(e.code);
      if (e.code != 67) continue;
      const bool ctrl = down_.count(17) || fake_.held.count(17);
      const bool alt = down_.count(18) || fake_.held.count(18);
      const bool shift = down_.count(16) || (fake_.held.count(16) && !shift_let_go(taken));
      if (!ctrl || shift) continue;
      if ((answers_ == Answers::advanced && alt) || (answers_ == Answers::plain && !alt)) {
        fake_.clipboard = {{"UTF8_STRING", item_}};
        ++fake_.sequence;
        ++copies_;
      }
    }
  }
  static bool shift_let_go(const Events& taken) {
    return std::find(taken.begin(), taken.end(), key_up(16)) != taken.end();
  }

  ItemCopy copy() { return copy_item_text(fake_, trade_, helper_, kGame, clock_); }

  FakePlatform fake_;
  TradePart trade_;
  HelperPart helper_;
  FakeClock clock_;
  Answers answers_ = Answers::advanced;
  std::string item_ = kRareBodyArmour;
  std::set<std::uint8_t> down_;
  int copies_ = 0;
};

TEST_F(CopyItemText, TheAdvancedCopyAnswersAndThePlayersClipboardComesBack) {
  EXPECT_EQ(copy(), (ItemCopy{Outcome::copied, kRareBodyArmour}));
  EXPECT_EQ(fake_.all_events(), kAdvanced) << "Ctrl+C is never sent";
  ASSERT_EQ(fake_.batches.size(), 2u);
  EXPECT_EQ(fake_.batches[0].events.size(), 3u) << "the downs go in one batch, the ups in another";
  EXPECT_EQ(fake_.clipboard_writes, (std::vector<ClipboardSnapshot>{kPlayers}));
  EXPECT_EQ(fake_.clipboard, kPlayers);
  EXPECT_TRUE(down_.empty());
  EXPECT_FALSE(helper_.typing.typing_into_game.load());
}

TEST_F(CopyItemText, AGameWithoutTheAdvancedCopyGetsCtrlCAfterTheWait) {
  answers_ = Answers::plain;
  std::vector<std::chrono::milliseconds> sent_at;
  fake_.on_input = [&](const Events& taken) {
    sent_at.push_back(clock_.since_start());
    game_sees(taken);
  };
  EXPECT_EQ(copy(), (ItemCopy{Outcome::copied, kRareBodyArmour}));
  EXPECT_EQ(fake_.all_events(), kAdvanced + kPlain);
  // Downs, a 30 ms hold, ups; 300 ms of waiting; the second chord alike.
  EXPECT_EQ(sent_at, (std::vector<std::chrono::milliseconds>{0ms, 30ms, 330ms, 360ms}));
  EXPECT_EQ(fake_.clipboard, kPlayers);
}

TEST_F(CopyItemText, KeysThePlayerHoldsKeepTheirState) {
  struct Case {
    std::set<std::uint8_t> held;
    Events events;
  };
  const Case cases[] = {
      // The price shortcut's Ctrl is still down: it is pressed with the
      // chord but not released.
      {{17}, {key_down(17), key_down(18), key_down(67), key_up(67), key_up(18)}},
      {{18}, {key_down(17), key_down(18), key_down(67), key_up(67), key_up(17)}},
      {{17, 18}, {key_down(17), key_down(18), key_down(67), key_up(67)}},
      // Shift would make another chord: let go first, never pressed again.
      {{16}, {key_up(16), key_down(17), key_down(18), key_down(67), key_up(67), key_up(18), key_up(17)}},
  };
  for (const Case& c : cases) {
    fake_.batches.clear();
    fake_.clipboard = kPlayers;
    fake_.held = c.held;
    down_.clear();
    EXPECT_EQ(copy().outcome, Outcome::copied);
    EXPECT_EQ(fake_.all_events(), c.events) << "held " << c.held.size() << " first " << int(*c.held.begin());
  }
}

TEST_F(CopyItemText, WhatWentDownComesUpWhenTheSystemTakesABatchInPart) {
  struct Case {
    const char* name;
    std::set<std::uint8_t> held;
    std::deque<std::size_t> accept;  // what each send_input takes
    Answers answers;
    Events events;  // as taken
    Outcome outcome;
  };
  const Case cases[] = {
      {"two of three downs: released at once, then Ctrl+C",
       {},
       {2},
       Answers::plain,
       Events{key_down(17), key_down(18), key_up(18), key_up(17)} + kPlain,
       Outcome::copied},
      {"no down at all: nothing to release", {}, {0}, Answers::plain, kPlain, Outcome::copied},
      {"only the Shift up: nothing went down", {16}, {1, 0}, Answers::plain, Events{key_up(16)}, Outcome::no_item},
      {"one of three ups: the rest once more, and the copy is read",
       {},
       {3, 1, 2},
       Answers::advanced,
       kAdvanced,
       Outcome::copied},
      // The game copied at the first C; the second chord's wait reads it.
      {"the ups' second try fails too: Ctrl+C follows at once",
       {},
       {3, 1, 0},
       Answers::advanced,
       Events{key_down(17), key_down(18), key_down(67), key_up(67)} + kPlain,
       Outcome::copied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fake_.batches.clear();
    fake_.clipboard = kPlayers;
    fake_.held = c.held;
    fake_.accept = c.accept;
    answers_ = c.answers;
    down_.clear();
    EXPECT_EQ(copy().outcome, c.outcome);
    EXPECT_EQ(fake_.all_events(), c.events);
    EXPECT_EQ(fake_.clipboard, kPlayers);
  }
}

TEST_F(CopyItemText, TextThatIsNoItemIsWaitedPastAndTheClipboardComesBack) {
  answers_ = Answers::nothing;
  // Another program copies while the first chord waits.
  clock_.on_sleep = [&](std::chrono::milliseconds) {
    if (clock_.since_start() != 100ms) return;
    std::lock_guard guard(fake_.lock);
    fake_.clipboard = {{"UTF8_STRING", "Item Class Notes\nnot from the game"}};
    ++fake_.sequence;
  };
  EXPECT_EQ(copy().outcome, Outcome::no_item);
  EXPECT_EQ(fake_.all_events(), kAdvanced + kPlain) << "the first wait ran to its end";
  EXPECT_EQ(clock_.since_start(), 660ms);
  EXPECT_EQ(fake_.clipboard_writes, (std::vector<ClipboardSnapshot>{kPlayers}));

  // A text the game's words begin but far too long for an item.
  fake_.batches.clear();
  fake_.clipboard_writes.clear();
  answers_ = Answers::advanced;
  item_ = "Item Class: Rings\nRarity: Rare\n" + std::string(70 * 1024, 'x');
  EXPECT_EQ(copy().outcome, Outcome::no_item);
  EXPECT_EQ(fake_.clipboard_writes, (std::vector<ClipboardSnapshot>{kPlayers}));
}

TEST_F(CopyItemText, AClipboardNobodyChangedIsLeftAlone) {
  answers_ = Answers::nothing;
  EXPECT_EQ(copy().outcome, Outcome::no_item);
  EXPECT_EQ(fake_.all_events(), kAdvanced + kPlain);
  EXPECT_TRUE(fake_.clipboard_writes.empty());
}

TEST_F(CopyItemText, ABusyClipboardSendsNoKeysAndTouchesNothing) {
  fake_.clipboard_busy = true;
  EXPECT_EQ(copy().outcome, Outcome::no_item);
  EXPECT_TRUE(fake_.batches.empty());
  EXPECT_TRUE(fake_.clipboard_writes.empty());
}

TEST_F(CopyItemText, NothingHappensWhenTheGameIsNotInFront) {
  fake_.foreground = kOther;
  EXPECT_EQ(copy().outcome, Outcome::dropped);
  EXPECT_TRUE(fake_.batches.empty());
  EXPECT_TRUE(fake_.clipboard_writes.empty());

  // The game loses the front after the first chord: no keys for another program.
  fake_.foreground = kGame;
  answers_ = Answers::nothing;
  fake_.on_input = [&](const Events& taken) {
    game_sees(taken);
    fake_.foreground = kOther;
  };
  EXPECT_EQ(copy().outcome, Outcome::no_item);
  EXPECT_EQ(fake_.all_events(), kAdvanced);
}

// Whether another thread could take the lock now.
bool free_elsewhere(RankedMutex& lock) {
  return std::async(std::launch::async,
                    [&lock] {
                      if (!lock.try_lock()) return false;
                      lock.unlock();
                      return true;
                    })
      .get();
}

TEST_F(CopyItemText, OneCopyAtATimeAndTheTypingLockOnlyForTheChords) {
  answers_ = Answers::plain;
  struct Sleep {
    std::chrono::milliseconds span;
    bool lock_free;  // the typing lock
    bool typing;     // the flag that keeps the helper's own keys back
  };
  std::vector<Sleep> sleeps;
  std::vector<Outcome> second_press;
  clock_.on_sleep = [&](std::chrono::milliseconds span) {
    sleeps.push_back({span, free_elsewhere(helper_.stash_typing_lock), helper_.typing.typing_into_game.load()});
    if (second_press.empty()) {
      second_press.push_back(std::async(std::launch::async, [&] {
                               return copy_item_text(fake_, trade_, helper_, kGame, clock_).outcome;
                             }).get());
    }
  };
  EXPECT_EQ(copy().outcome, Outcome::copied);
  EXPECT_EQ(second_press, (std::vector<Outcome>{Outcome::dropped}));
  ASSERT_EQ(sleeps.size(), 32u) << "two holds and one chord's polls";
  for (const Sleep& sleep : sleeps) {
    const bool hold = sleep.span == kKeyHold;
    EXPECT_EQ(sleep.lock_free, !hold) << sleep.span.count() << " ms";
    EXPECT_EQ(sleep.typing, hold) << sleep.span.count() << " ms";
  }
  EXPECT_TRUE(free_elsewhere(trade_.price_check_lock));
  EXPECT_TRUE(free_elsewhere(helper_.stash_typing_lock));
}

}  // namespace
}  // namespace brindlet
