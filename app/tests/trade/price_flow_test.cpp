// Under ThreadSanitizer: PriceFlowTest ReadCopiedItem
//
// A price check from the press to the search: a fake game that answers the
// advanced copy, a recording price window, the check list and its view, and
// the names data of a foreign item loaded while its placeholder shows.
#include "trade/price_flow.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>

#include "item/names.h"
#include "support/fake_platform.h"
#include "support/fake_price_window.h"
#include "support/item_copies.h"
#include "support/temp_folder.h"
#include "support/test_files.h"

namespace brindlet {
namespace {

using testing::FakePriceWindow;

constexpr WindowHandle kGame = 0x3000001;

// Time moves only when the copy sleeps.
class InstantClock : public CopyClock {
 public:
  std::chrono::steady_clock::time_point now() override { return at; }
  void sleep_for(std::chrono::milliseconds span) override {
    at += span;
    if (on_sleep) on_sleep();
  }
  std::chrono::steady_clock::time_point at{};
  std::function<void()> on_sleep;
};

// The German names data, read once.
std::shared_ptr<const Names> german_names() {
  static const auto names = [] {
    const std::string root = std::string(BRINDLET_TEST_DATA) + "/names/";
    auto read =
        read_names_rows("de", testing::read_file(root + "en/stats.ndjson"),
                        testing::read_file(root + "de/stats.ndjson"), testing::read_file(root + "de/items.ndjson"));
    return read ? std::make_shared<const Names>(std::move(*read)) : nullptr;
  }();
  return names;
}

const char* const kGermanBelt =
    "Gegenstandsklasse: Gürtel\nSeltenheit: Einzigartig\nMagierblut\nNutzgürtel\n--------\nGegenstandsstufe: 81\n";

class PriceFlowTest : public ::testing::Test {
 protected:
  PriceFlowTest() {
    fake_.add_window(kGame, 77, "Path of Exile 2", 2560, 1440);
    fake_.states[kGame].origin = ScreenPoint{100, 40};
    fake_.foreground = kGame;
    fake_.cursor = ScreenPoint{100 + 2000, 500};  // the right half
    fake_.clipboard = {{"UTF8_STRING", "the player's text"}};
    fake_.on_input = [this](const std::vector<InputEvent>& taken) {
      for (const auto& e : taken) {
        if (e.up || e.code != 67 || !answer_) continue;
        fake_.clipboard = {{"UTF8_STRING", item_}};
        ++fake_.sequence;
      }
    };
    auto [sender, receiver] = make_channel<TradeJob>();
    shared_->trade.price_requests = std::move(sender);
    jobs_ = std::move(receiver);
    game_.window = kGame;
    game_.width = 2560;
    game_.height = 1440;
  }

  PriceFlow flow() {
    PriceFlow f{shared_, &fake_, events_, &window_, names_, nullptr, {}, {}};
    f.clock = &clock_;
    f.spawn = [this](std::function<void()>) { ++follows_; };
    return f;
  }
  void press() { run_price_check(flow(), game_); }

  PriceWindow state() { return shared_->trade.price_window.copy(); }
  std::vector<std::string> states() {
    std::vector<std::string> out;
    for (const auto& e : events_.events()) {
      if (e.name != "price") continue;
      auto view = read_json(e.payload);
      out.push_back(view ? (*view)["checks"][0]["state"].get<std::string>() : "?");
    }
    return out;
  }

  testing::TempFolder folder_;
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>(folder_.path() / "config.json");
  testing::FakePlatform fake_;
  RecordingEventSender events_;
  FakePriceWindow window_;
  NamesSource names_;
  InstantClock clock_;
  GameWindow game_;
  Receiver<TradeJob> jobs_;
  std::string item_ = testing::kRareBodyArmour;
  bool answer_ = true;
  int follows_ = 0;
};

TEST_F(PriceFlowTest, AnItemBecomesASearchedCheckBesideTheSidePanel) {
  press();
  auto s = state();
  ASSERT_EQ(s.checks.size(), 1u);
  EXPECT_EQ(s.checks[0].state.kind, CheckState::Kind::searching);
  EXPECT_EQ(s.active, s.checks[0].id);
  EXPECT_EQ(s.shown, PriceShown::card);
  EXPECT_EQ(s.game_handle, kGame);
  auto job = jobs_.try_recv();
  ASSERT_TRUE(job);
  EXPECT_EQ(job->id, s.checks[0].id);
  EXPECT_EQ(job->serial, s.checks[0].search_serial);

  // The region goes empty before the window moves; a 2560 x 1440 client
  // area with the cursor on its right half puts the window 790 px in.
  auto calls = window_.calls();
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[0].kind, FakePriceWindow::Kind::region);
  EXPECT_TRUE(calls[0].areas.empty());
  EXPECT_EQ(calls[1].kind, FakePriceWindow::Kind::place);
  EXPECT_EQ(calls[1].x, 100 + 790);
  EXPECT_EQ(calls[1].y, 40 + 109);
  EXPECT_EQ(calls[1].width, 863);
  EXPECT_EQ(calls[1].height, 1253);
  EXPECT_EQ(follows_, 1);
  EXPECT_EQ(states(), std::vector<std::string>{"searching"});
  // The player's clipboard is back.
  EXPECT_EQ(fake_.clipboard, (ClipboardSnapshot{{"UTF8_STRING", "the player's text"}}));

  // A second press on the same item searches it again, with no second card
  // and no new placement; the shown window keeps its follow thread.
  press();
  auto again = state();
  ASSERT_EQ(again.checks.size(), 1u);
  EXPECT_GT(again.checks[0].search_serial, s.checks[0].search_serial);
  ASSERT_TRUE(jobs_.try_recv());
  EXPECT_EQ(window_.calls().size(), 2u);
  EXPECT_EQ(follows_, 1);
}

// The desktop holds the keyboard while the shortcut's key is down: the
// copy's keys go out once it is up, or after half a second at most.
TEST_F(PriceFlowTest, TheCopyWaitsForTheShortcutsKey) {
  constexpr std::uint8_t kD = 68;
  for (int release_after : {3, 1000}) {
    SCOPED_TRACE(release_after);
    shared_->trade.price_window.with([](PriceWindow& w) { w = {}; });
    fake_.held.insert(kD);
    int sleeps = 0;
    clock_.on_sleep = [&] {
      if (++sleeps == release_after) fake_.held.erase(kD);
    };
    std::optional<std::chrono::steady_clock::time_point> first_key;
    const auto start = clock_.at;
    auto game = fake_.on_input;
    fake_.on_input = [&](const std::vector<InputEvent>& taken) {
      if (!first_key) first_key = clock_.at;
      game(taken);
    };
    run_price_check(flow(), game_, kD);
    fake_.on_input = game;
    fake_.held.erase(kD);
    ASSERT_TRUE(first_key);
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds>(*first_key - start);
    if (release_after == 3) {
      EXPECT_EQ(waited, 3 * kCopyPoll);
    } else {
      EXPECT_EQ(waited, kShortcutReleaseWait);
    }
    EXPECT_EQ(state().checks.size(), 1u);
  }
}

TEST_F(PriceFlowTest, NoItemShowsItsCard) {
  for (const char* text : {"", "not an item at all"}) {
    SCOPED_TRACE(text);
    shared_->trade.price_window.with([](PriceWindow& w) { w = {}; });
    item_ = text;
    answer_ = *text != '\0';
    press();
    auto s = state();
    ASSERT_EQ(s.checks.size(), 1u);
    EXPECT_EQ(s.checks[0].state.kind, CheckState::Kind::no_item);
    EXPECT_FALSE(jobs_.try_recv());
  }
}

TEST_F(PriceFlowTest, NothingHappensWithoutTheGameInFront) {
  fake_.foreground = 0x999;
  press();
  EXPECT_TRUE(state().checks.empty());
  EXPECT_TRUE(window_.calls().empty());
  EXPECT_TRUE(events_.events().empty());

  // Nor when the client area cannot be found.
  fake_.foreground = kGame;
  fake_.states[kGame].origin.reset();
  press();
  EXPECT_TRUE(state().checks.empty());
  EXPECT_TRUE(window_.calls().empty());
}

TEST_F(PriceFlowTest, AForeignItemWaitsForItsNamesData) {
  item_ = kGermanBelt;
  ASSERT_TRUE(german_names());
  struct Case {
    const char* what;
    bool loads;
    bool lacking;  // the names data has no such language
    std::vector<std::string> seen;
  };
  const Case cases[] = {
      {"the data loads", true, false, {"learning", "searching"}},
      {"no data to be had", false, false, {"learning", "unlearned"}},
      {"a language the names data lacks", false, true, {"learning", "unlearned"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    shared_->trade.price_window.with([](PriceWindow& w) { w = {}; });
    events_.clear();
    int loads = 0;
    names_.cached = [](std::string_view) { return nullptr; };
    names_.load = [&](std::string_view code) -> LoadedNames {
      ++loads;
      EXPECT_EQ(code, "de");
      return c.loads ? LoadedNames{german_names(), false} : LoadedNames{nullptr, c.lacking};
    };
    press();
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(states(), c.seen);
    auto s = state();
    ASSERT_EQ(s.checks.size(), 1u);
    if (c.loads) {
      ASSERT_TRUE(s.checks[0].item);
      EXPECT_EQ(s.checks[0].item->name, "Mageblood");
      EXPECT_TRUE(jobs_.try_recv());
    } else {
      // The card tells a language the names data lacks from a failed try.
      EXPECT_EQ(s.checks[0].state, CheckState::unlearned(c.lacking));
      EXPECT_FALSE(jobs_.try_recv());
    }
  }

  // Closed by the player while it loads: nothing is left behind.
  shared_->trade.price_window.with([](PriceWindow& w) { w = {}; });
  events_.clear();
  names_.load = [&](std::string_view) {
    // The player's close runs on a thread of its own.
    std::thread([&] { shared_->trade.price_window.with([](PriceWindow& w) { w.checks.clear(); }); }).join();
    return LoadedNames{german_names(), false};
  };
  press();
  EXPECT_TRUE(state().checks.empty());
  EXPECT_EQ(states(), std::vector<std::string>{"learning"});
  EXPECT_FALSE(jobs_.try_recv());
}

TEST(ReadCopiedItem, EnglishForeignAndNothing) {
  NamesSource names{[](std::string_view code) { return code == "de" ? german_names() : nullptr; }, nullptr};
  EXPECT_TRUE(read_copied_item(names, testing::kRareBodyArmour).item);
  auto german = read_copied_item(names, kGermanBelt);
  ASSERT_TRUE(german.item);
  EXPECT_EQ(german.item->name, "Mageblood");
  auto french = read_copied_item(names, "Classe d'objet: Anneaux\nRareté: Rare\nX\nY\n--------\n");
  EXPECT_FALSE(french.item);
  EXPECT_EQ(french.language, "fr");
  EXPECT_FALSE(read_copied_item(names, "hello").item);
  EXPECT_FALSE(read_copied_item(names, "hello").language);
}

}  // namespace
}  // namespace brindlet
