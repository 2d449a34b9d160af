// Under ThreadSanitizer: PriceCommands
//
// The price window's commands against the shared state, a recording price
// window and a fake desktop: tiles and card, closing, pins, typing, the
// drawn areas, searching again and contacting a seller.
#include "trade/price_commands.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <stdexcept>
#include <thread>

#include "helper/paste.h"
#include "program/command_table.h"
#include "support/command_call.h"
#include "support/fake_platform.h"
#include "support/fake_price_window.h"
#include "support/fake_shell.h"
#include "support/temp_folder.h"

namespace brindlet {
namespace {

using testing::FakePriceWindow;

// The handle set_checks stores as the window's game_handle, so a test that finds it in
// brought_to_front knows the focus went back to the game.
constexpr WindowHandle kGame = 0x3000001;

// Counts the looks at Escape, so a test knows a stop of typing is waiting.
struct EscapeWatch : testing::FakePlatform {
  // Counts before it hands on to the fake, so a look is counted whether or not the key is held.
  bool key_held(std::uint8_t vk) override {
    if (vk == 27) ++escape_looks;
    return FakePlatform::key_held(vk);
  }
  // Atomic because the test thread spins on it while the waiting stop raises it from another
  // thread.
  std::atomic<int> escape_looks{0};
};

// A check's prices with one offer, "offer" by "Seller", in the last of
// `groups` groups.
CheckState stack_with_offer(std::size_t groups) {
  auto stack = std::make_shared<StackState>();
  // With two groups the first stays without offers and the second holds the offer, so a lookup
  // that stops at the first group fails. back() needs groups to be at least 1.
  stack->prices.resize(groups);
  auto& offer = stack->prices.back().offers.emplace_back();
  offer.id = "offer";
  offer.seller = "Seller";
  offer.whisper = "@Seller hi";
  CheckState state = CheckState::of(CheckState::Kind::stack);
  state.stack = std::move(stack);
  return state;
}

// The part of a check that the tests vary; a row written as {1} is an unpinned check with id 1.
struct CheckRow {
  std::uint64_t id;
  bool pinned = false;
};

class PriceCommands : public ::testing::Test {
 protected:
  PriceCommands() {
    shell_.price = &window_;
    // The downcast holds because the factory given to desktop_ makes an EscapeWatch.
    platform_ = static_cast<EscapeWatch*>(desktop_.get());
    // The sending end goes into the shared state and the fixture keeps the receiving end. No
    // search thread runs here, so a queued request stays until a test takes it with try_recv.
    auto [sender, receiver] = make_channel<TradeJob>();
    shared_->trade.price_requests = std::move(sender);
    jobs_ = std::move(receiver);
    host_.manage(shared_);
  }

  CommandAnswer call(const std::string& name, Json args) { return testing::call_command(host_, name, std::move(args)); }

  // Replaces the whole check list in one with() call. It resets neither the events, the recorded
  // window calls nor the fake desktop, so tests that call it several times compare counts with an
  // earlier value. The scale of 1.5 and the height of 600 come back later: price_fit passes 1.5 on
  // as region_scale, and the view's max_height is 600 / 1.5 = 400.
  void set_checks(const std::vector<CheckRow>& rows, std::uint64_t active, PriceShown shown) {
    shared_->trade.price_window.with([&](PriceWindow& w) {
      w.checks.clear();
      for (const auto& r : rows) {
        Check c;
        c.id = r.id;
        c.pinned = r.pinned;
        c.state = CheckState::of(CheckState::Kind::empty);
        w.checks.push_back(std::move(c));
      }
      w.active = active;
      w.shown = shown;
      w.game_handle = kGame;
      w.placement = WindowPlacement{1.5, 10, 20, 971, 600, false};
    });
  }
  // Ids in list order, so comparing them checks the order of the tiles as well as which are left.
  std::vector<std::uint64_t> ids() {
    return shared_->trade.price_window.with([](const PriceWindow& w) {
      std::vector<std::uint64_t> out;
      for (const auto& c : w.checks) out.push_back(c.id);
      return out;
    });
  }
  // A copy: a state taken before a further command still shows the old values.
  PriceWindow window_state() { return shared_->trade.price_window.copy(); }
  // Counts the redraw events since the start of the test. The count is never reset, so callers
  // look at the difference.
  std::size_t views() {
    std::size_t n = 0;
    for (const auto& e : events_.events()) n += e.name == "price" ? 1 : 0;
    return n;
  }

  testing::TempFolder folder_;
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>(folder_.path() / "config.json");
  RecordingEventSender events_;
  FakeShell shell_;
  FakePriceWindow window_;
  SharedPlatform desktop_{[] { return std::make_unique<EscapeWatch>(); }};
  EscapeWatch* platform_ = nullptr;
  TaskPool tasks_{2};
  // Declared after the members it is built from, so they exist before it and are destroyed after
  // it.
  CommandHost host_{events_, shell_, tasks_, &desktop_};
  Receiver<TradeJob> jobs_;
};

TEST_F(PriceCommands, OpenShowsAndFoldsTheCard) {
  // The fields up to `open` are the setup and the command's argument; the rest is what must hold
  // afterwards. `redrawn` tells whether exactly one price event goes out or none.
  struct Case {
    const char* what;
    std::vector<CheckRow> checks;
    std::uint64_t active;
    PriceShown shown;
    std::uint64_t open;
    std::vector<std::uint64_t> left;
    std::uint64_t now_active;
    PriceShown now_shown;
    bool redrawn;
  };
  // Opening the active check toggles the card only if that check is pinned. In the third row,
  // opening 1 folds the card to the rail, and the unpinned 2 goes with it, leaving 1 and 3. In the
  // fourth row 1 is unpinned and would have no tile to fold into, so nothing changes and no event
  // is sent.
  const Case cases[] = {
      {"another tile", {{1}, {2}}, 1, PriceShown::card, 2, {1, 2}, 2, PriceShown::card, true},
      {"a tile on the rail", {{1, true}, {2, true}}, 1, PriceShown::rail, 1, {1, 2}, 1, PriceShown::card, true},
      {"the card's own pinned tile",
       {{1, true}, {2}, {3, true}},
       1,
       PriceShown::card,
       1,
       {1, 3},
       1,
       PriceShown::rail,
       true},
      {"the card's own unpinned tile", {{1}, {2, true}}, 1, PriceShown::card, 1, {1, 2}, 1, PriceShown::card, false},
      {"while hidden", {{1}, {2}}, 1, PriceShown::hidden, 2, {1, 2}, 1, PriceShown::hidden, false},
      {"no such check", {{1}}, 1, PriceShown::card, 7, {1}, 1, PriceShown::card, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    set_checks(c.checks, c.active, c.shown);
    const std::size_t before = views();
    EXPECT_EQ(call("price_open", {{"id", c.open}}).body, "null");
    EXPECT_EQ(ids(), c.left);
    EXPECT_EQ(window_state().active, c.now_active);
    EXPECT_EQ(window_state().shown, c.now_shown);
    EXPECT_EQ(views() - before, c.redrawn ? 1u : 0u);
  }
}

TEST_F(PriceCommands, CloseMovesTheCardOnOrHidesTheWindow) {
  struct Case {
    const char* what;
    std::uint64_t active;
    std::uint64_t close;
    std::vector<std::uint64_t> left;
    std::uint64_t now_active;
  };
  // The card moves to the check that takes the closed one's place, or to the new last one if there
  // is none. From 1, 2, 3, closing 2 shows 3, and closing 3 shows 2. Closing an inactive or
  // unknown id leaves the active one alone.
  const Case cases[] = {
      {"the active last", 3, 3, {1, 2}, 2},
      {"the active in the middle", 2, 2, {1, 3}, 3},
      {"an inactive one", 1, 3, {1, 2}, 1},
      {"no such check", 1, 9, {1, 2, 3}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    set_checks({{1}, {2}, {3}}, c.active, PriceShown::card);
    EXPECT_EQ(call("price_close", {{"id", c.close}}).body, "null");
    EXPECT_EQ(ids(), c.left);
    EXPECT_EQ(window_state().active, c.now_active);
    EXPECT_EQ(window_state().shown, PriceShown::card);
  }

  // The only check: the window hides and the game gets the focus back.
  set_checks({{1}}, 1, PriceShown::card);
  {
    std::lock_guard guard(platform_->lock);
    // The price window is in front when it hides, the case in which the focus has to be handed
    // back.
    platform_->foreground = window_.price_window_handle();
  }
  EXPECT_EQ(call("price_close", {{"id", 1}}).body, "null");
  EXPECT_TRUE(ids().empty());
  EXPECT_EQ(window_state().shown, PriceShown::hidden);
  {
    std::lock_guard guard(platform_->lock);
    // Exactly one entry, so none of the closes above, which left the card open, brought the game
    // forward.
    EXPECT_EQ(platform_->brought_to_front, std::vector<WindowHandle>{kGame});
  }
  auto state = window_.state();
  EXPECT_FALSE(state.focusable);
  EXPECT_FALSE(state.mapped);
}

TEST_F(PriceCommands, PinsAtMostTwelve) {
  std::vector<CheckRow> rows;
  // Ids 1 to 12 land at indexes 0 to 11, so checks[4] below is id 5 and back() is id 13.
  for (std::uint64_t id = 1; id <= 12; ++id) rows.push_back({id, true});
  rows.push_back({13, false});
  set_checks(rows, 13, PriceShown::card);
  call("price_pin", {{"id", 13}, {"pinned", true}});
  EXPECT_FALSE(window_state().checks.back().pinned) << "a thirteenth pin is ignored";
  // Pinning a check that is already pinned adds no pin, so the full limit must not turn it down or
  // unpin it.
  call("price_pin", {{"id", 5}, {"pinned", true}});
  EXPECT_TRUE(window_state().checks[4].pinned) << "a pinned check stays pinned";
  // Unpinning 5 brings the count from 12 to 11, which makes room for 13.
  call("price_pin", {{"id", 5}, {"pinned", false}});
  call("price_pin", {{"id", 13}, {"pinned", true}});
  EXPECT_FALSE(window_state().checks[4].pinned);
  EXPECT_TRUE(window_state().checks.back().pinned);
  EXPECT_EQ(ids().size(), 13u) << "the card keeps its unpinned checks";
}

TEST_F(PriceCommands, UnpinningOnTheRailRemoves) {
  // The rail holds pinned checks only, so one that loses its pin has no place left there. Removing
  // 2 keeps the rail for 1; removing 1 empties the list, and the window hides and is unmapped.
  set_checks({{1, true}, {2, true}}, 1, PriceShown::rail);
  call("price_pin", {{"id", 2}, {"pinned", false}});
  EXPECT_EQ(ids(), std::vector<std::uint64_t>{1});
  EXPECT_EQ(window_state().shown, PriceShown::rail);
  call("price_pin", {{"id", 1}, {"pinned", false}});
  EXPECT_TRUE(ids().empty());
  EXPECT_EQ(window_state().shown, PriceShown::hidden);
  EXPECT_FALSE(window_.state().mapped);
}

TEST_F(PriceCommands, TypingTakesAndGivesBackTheFocus) {
  const WindowHandle own = window_.price_window_handle();
  set_checks({{1}}, 1, PriceShown::card);
  call("price_typing", {{"on", true}});
  EXPECT_TRUE(window_.state().focusable);
  {
    std::lock_guard guard(platform_->lock);
    EXPECT_EQ(platform_->brought_to_front, std::vector<WindowHandle>{own});
    platform_->brought_to_front.clear();
    // The later stop has to find the price window in front, or there would be no focus to give
    // back.
    platform_->foreground = own;
    // Escape still down from leaving the input.
    platform_->held.insert(27);
  }
  // The stop waits for Escape; a start meanwhile keeps the focus.
  std::promise<CommandAnswer> stopped;
  // Dispatched without call(), which returns only with the answer, and this answer cannot come
  // before Escape is released. The promise is captured by reference, so the test has to wait for
  // it before it leaves this scope.
  ASSERT_TRUE(
      dispatch_command(host_, CommandCall{"price_typing", {{"on", false}}, std::nullopt, "price", [&](CommandAnswer a) {
                                            stopped.set_value(std::move(a));
                                          }}));
  while (platform_->escape_looks.load() < 2) std::this_thread::yield();
  // Two looks mean the stop found Escape down and came back to look again, so this start falls
  // inside its wait. Sent earlier, it might run before the stop and prove nothing.
  call("price_typing", {{"on", true}});
  {
    std::lock_guard guard(platform_->lock);
    platform_->held.erase(27);
  }
  // The checks below mean something only after the stop has finished; before that the window would
  // be focusable anyway.
  stopped.get_future().get();
  EXPECT_TRUE(window_.state().focusable);
  {
    std::lock_guard guard(platform_->lock);
    // Only the second start's own entry: the overtaken stop did not bring the game forward.
    EXPECT_EQ(platform_->brought_to_front, std::vector<WindowHandle>{own});
    platform_->brought_to_front.clear();
  }

  // Escape is up and no start follows, so this stop runs to its end and the game comes to the
  // front.
  call("price_typing", {{"on", false}});
  EXPECT_FALSE(window_.state().focusable);
  std::lock_guard guard(platform_->lock);
  EXPECT_EQ(platform_->brought_to_front, std::vector<WindowHandle>{kGame});

  // On the rail a start takes no focus.
}

TEST_F(PriceCommands, FitSetsTheDrawnAreas) {
  set_checks({{1}}, 1, PriceShown::card);
  // The 60.5 shows that fractional sizes are accepted. The areas are recorded together with the
  // scale of the placement.
  call("price_fit", {{"areas", Json::array({Json::array({0, 0, 474, 300}), Json::array({474, 0, 173, 60.5})})}});
  auto state = window_.state();
  ASSERT_TRUE(state.areas);
  EXPECT_EQ(state.areas->size(), 2u);
  EXPECT_EQ(state.region_scale, 1.5);
  // An empty list is still passed on: areas holds a value that is empty, which differs from having
  // no areas set.
  call("price_fit", {{"areas", Json::array()}});
  ASSERT_TRUE(window_.state().areas);
  EXPECT_TRUE(window_.state().areas->empty()) << "nothing drawn or clickable";

  // Hidden, or never placed: nothing.
  const auto calls = window_.calls().size();
  set_checks({{1}}, 1, PriceShown::hidden);
  call("price_fit", {{"areas", Json::array({Json::array({0, 0, 1, 1})})}});
  shared_->trade.price_window.with([](PriceWindow& w) {
    // Shown again, so the missing placement alone has to stop the second price_fit.
    w.shown = PriceShown::card;
    w.placement.reset();
  });
  call("price_fit", {{"areas", Json::array({Json::array({0, 0, 1, 1})})}});
  EXPECT_EQ(window_.calls().size(), calls);

  // No array, a rectangle of three numbers, and a rectangle with a text in it. The placement is
  // still unset here, yet each must give an error and not be passed over in silence.
  for (const Json& bad :
       {Json("x"), Json::array({Json::array({0, 0, 1})}), Json::array({Json::array({0, 0, 1, "a"})})}) {
    auto answer = call("price_fit", {{"areas", bad}});
    EXPECT_EQ(answer.kind, CommandAnswer::Kind::error) << bad.dump();
  }
  EXPECT_EQ(window_.calls().size(), calls);
}

TEST_F(PriceCommands, SearchAgainStartsANewSearch) {
  set_checks({{1}, {2}}, 1, PriceShown::card);
  JsonWriter w;
  // The argument is made by the program's own writer and parsed back, so the test does not spell
  // out the format of a search.
  write_search(w, Search{});
  const Json search = *read_json(w.take());
  auto answer = call("price_search", {{"id", 2}, {"search", search}});
  ASSERT_EQ(answer.body, "null") << answer.body;
  auto state = window_state();
  EXPECT_EQ(state.checks[1].state.kind, CheckState::Kind::searching);
  EXPECT_TRUE(state.checks[1].search);
  // try_recv does not wait, so the request has to be queued by the time the command has answered.
  auto job = jobs_.try_recv();
  ASSERT_TRUE(job);
  EXPECT_EQ(job->id, 2u);
  // The request carries the serial the check now holds; a later search raises the check's serial,
  // and the older request no longer matches.
  EXPECT_EQ(job->serial, state.checks[1].search_serial);

  // A second search makes the first one's results void: a newer serial.
  call("price_search", {{"id", 2}, {"search", search}});
  auto again = jobs_.try_recv();
  ASSERT_TRUE(again);
  EXPECT_GT(again->serial, job->serial);

  // No such check: no request, only a redraw.
  const auto before = views();
  call("price_search", {{"id", 9}, {"search", search}});
  EXPECT_FALSE(jobs_.try_recv());
  EXPECT_EQ(views(), before + 1);

  // Missing arguments change nothing.
  EXPECT_EQ(call("price_search", {{"id", 2}}).kind, CommandAnswer::Kind::error);
  EXPECT_EQ(call("price_search", {{"search", search}}).kind, CommandAnswer::Kind::error);
  EXPECT_FALSE(jobs_.try_recv());
}

TEST_F(PriceCommands, VisitFindsTheListingOrSaysItIsGone) {
  set_checks({{1}, {2}}, 1, PriceShown::card);
  shared_->trade.price_window.with([](PriceWindow& w) {
    w.checks[0].state = CheckState::of(CheckState::Kind::searching);
    w.checks[1].state = stack_with_offer(2);
  });
  // Three ways to miss: a check still searching without a stack, a stack without that listing, and
  // an unknown check even though the listing exists elsewhere. All give the same text.
  for (const auto& [id, listing] : std::vector<std::pair<int, std::string>>{{1, "a"}, {2, "nope"}, {9, "offer"}}) {
    auto answer = call("price_visit", {{"id", id}, {"listing", listing}});
    EXPECT_EQ(answer.kind, CommandAnswer::Kind::error);
    EXPECT_EQ(answer.body, kListingGoneText);
  }

  // An offer of any group is found; while another paste types, the whisper
  // is dropped without a word and nothing reaches the game.
  shared_->helper.stash_typing_lock.lock();
  // The test holds the typing lock during the whole call, so the command can answer only if it
  // does not wait for that lock.
  auto answer = call("price_visit", {{"id", 2}, {"listing", "offer"}});
  shared_->helper.stash_typing_lock.unlock();
  EXPECT_EQ(answer.body, "null");
  {
    std::lock_guard guard(platform_->lock);
    EXPECT_TRUE(platform_->batches.empty());
  }

  // Otherwise it is pasted into the game's chat; a game not in front gives
  // the paste's own text.
  answer = call("price_visit", {{"id", 2}, {"listing", "offer"}});
  EXPECT_EQ(answer.kind, CommandAnswer::Kind::error);
  EXPECT_EQ(answer.body, kGameNotInFrontText);
  {
    std::lock_guard guard(platform_->lock);
    // One entry, from this second visit: the dropped whisper did not even bring the game forward.
    EXPECT_EQ(platform_->brought_to_front, std::vector<WindowHandle>{kGame});
  }
}

TEST_F(PriceCommands, AWhisperWhosePasteThrowsLeavesTheTypingFree) {
  set_checks({{1}}, 1, PriceShown::card);
  shared_->trade.price_window.with([](PriceWindow& w) { w.checks[0].state = stack_with_offer(1); });
  {
    std::lock_guard guard(platform_->lock);
    // Throws in the middle of the paste, after the command has claimed the typing, so only
    // unwinding can release it.
    platform_->on_bring_to_front = [](WindowHandle) { throw std::runtime_error("the desktop went away"); };
  }
  // Calls the command function directly, so the exception reaches this thread and EXPECT_THROW can
  // see it.
  EXPECT_THROW(
      (void)price_visit_command(
          host_,
          CommandCall{"price_visit", {{"id", 1}, {"listing", "offer"}}, std::nullopt, "price", [](CommandAnswer) {}}),
      std::runtime_error);
  {
    std::lock_guard guard(platform_->lock);
    platform_->on_bring_to_front = nullptr;
  }
  // The next whisper tries the game again instead of being dropped as one
  // meeting a paste under way.
  auto answer = call("price_visit", {{"id", 1}, {"listing", "offer"}});
  EXPECT_EQ(answer.body, kGameNotInFrontText);
  std::lock_guard guard(platform_->lock);
  // Two entries, since the attempt that threw is recorded as well.
  EXPECT_EQ(platform_->brought_to_front, (std::vector<WindowHandle>{kGame, kGame}));
}

TEST_F(PriceCommands, ViewAnswersTheWholeView) {
  set_checks({{1}}, 1, PriceShown::card);
  auto answer = call("price_view", Json::object());
  ASSERT_EQ(answer.kind, CommandAnswer::Kind::json);
  auto view = read_json(answer.body);
  ASSERT_TRUE(view);
  EXPECT_EQ((*view)["shown"], "card");
  EXPECT_EQ((*view)["active"], 1);
  // The placement's height of 600 divided by its scale of 1.5.
  EXPECT_EQ((*view)["max_height"], 400.0);
  EXPECT_EQ((*view)["checks"].size(), 1u);
  // set_checks changes the state without sending an event, so any event counted here would come
  // from price_view itself.
  EXPECT_EQ(views(), 0u) << "the answer is no event";
}

}  // namespace
}  // namespace brindlet
