// Under ThreadSanitizer: MarketView
//
// The market view in both its forms: the "market" event in the members'
// own order and the `market_view` answer with every object's members by
// name, written from offers read from real fetch answers.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <future>
#include <limits>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "market/market_commands.h"
#include "support/command_call.h"
#include "support/fake_shell.h"
#include "support/temp_folder.h"
#include "support/test_files.h"
#include "trade/trade_views.h"
#include "trade/trade_worker.h"

namespace brindlet {
namespace {

using Kind = CheckState::Kind;
using Ordered = nlohmann::ordered_json;

std::vector<MarketListing> sample_offers() {
  std::string text =
      testing::read_file(std::string(BRINDLET_TEST_DATA) + "/trade2/samples/ee2/fetch-standard-7-items.json");
  return read_market_fetch_answer(text).value();
}

// Works on ordered_json, which keeps members in the order of the text; nlohmann's default type
// sorts them by name and would hide the order these tests check.
std::vector<std::string> keys(const Ordered& object) {
  std::vector<std::string> out;
  for (const auto& [key, value] : object.items()) out.push_back(key);
  return out;
}

// Every object, at any depth, has its members sorted by name.
void expect_sorted(const Ordered& value, const std::string& where) {
  // The path grows with each step down, for example view.offers[0].mods[1], so a failure names its
  // object. The order of array elements is not checked.
  if (value.is_object()) {
    std::vector<std::string> names = keys(value);
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end())) << where;
    for (const auto& [key, member] : value.items()) expect_sorted(member, where + "." + key);
  } else if (value.is_array()) {
    for (std::size_t i = 0; i < value.size(); ++i) expect_sorted(value[i], where + "[" + std::to_string(i) + "]");
  }
}

class MarketView : public ::testing::Test {
 protected:
  MarketView() { host_.manage(shared_); }

  void set_market(MarketState m) { shared_->market.market_state.replace(std::move(m)); }
  // The event the view posts now.
  PostedEvent event() {
    events_.clear();
    emit_market(trade_reach(*shared_), events_);
    auto posted = events_.events();
    EXPECT_EQ(posted.size(), 1u);
    // A missing post fails the check above and gives an empty event here, rather than reading past
    // an empty list.
    return posted.empty() ? PostedEvent{} : posted[0];
  }
  // Returns the raw text, not a parsed value, so callers can still check member order and how
  // numbers are written.
  std::string view() {
    CommandAnswer answer = testing::call_command(host_, "market_view", Json::object(), "main");
    EXPECT_EQ(answer.kind, CommandAnswer::Kind::json) << answer.body;
    return answer.body;
  }

  testing::TempFolder folder_;
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>(folder_.path() / "config.json");
  RecordingEventSender events_;
  FakeShell shell_;
  TaskPool tasks_{2};
  CommandHost host_{events_, shell_, tasks_};
};

TEST_F(MarketView, BeforeTheFirstSearchNeitherFormHasAState) {
  PostedEvent e = event();
  EXPECT_EQ(e.window, "main");
  EXPECT_EQ(e.name, "market");
  // The whole text is compared: an unset state is left out, while an unset sort is written as
  // null.
  EXPECT_EQ(e.payload,
            R"({"adding":false,"search":{"text":"","filters":{},"stats":[],"sort":null},"league":"","total":0,)"
            R"("left":0,"offers":[],"list":0,"currencies":{}})");
  Json answer = read_json(view()).value();
  EXPECT_FALSE(answer.contains("state"));
  EXPECT_EQ(answer, read_json(e.payload).value());
}

TEST_F(MarketView, TheEventKeepsThePartsOrderAndTheAnswerSortsByName) {
  MarketState m;
  m.state = CheckState::limited(1'767'225'600'000);
  m.generation = 2;
  m.list = 2;
  m.search.text = "Expert Waxed Jacket";
  m.search.filters["ilvl"] = MarketFilter{80, std::nullopt, std::nullopt};
  m.search.stats.push_back(
      MarketStat{"explicit.stat_3299347043", {}, "+# to maximum Life", ModKind::explicit_, 50, std::nullopt, true});
  m.league = "Standard";
  m.total = 7;
  m.offers = sample_offers();
  m.currencies["exalted"] = Currency{"Exalted Orb", "https://web.poecdn.com/exalted.png"};
  set_market(m);

  PostedEvent e = event();
  EXPECT_EQ(e.window, "main");
  Ordered written = Ordered::parse(e.payload);
  EXPECT_EQ(keys(written), (std::vector<std::string>{"state", "until", "adding", "search", "league", "total", "left",
                                                     "offers", "list", "currencies"}));
  EXPECT_EQ(keys(written["search"]), (std::vector<std::string>{"text", "filters", "stats", "sort"}));
  // An assert, since the loop over an empty list would check nothing and pass.
  ASSERT_EQ(written["offers"].size(), 7u);
  for (const auto& offer : written["offers"]) {
    EXPECT_EQ(keys(offer), (std::vector<std::string>{"id", "price", "seller", "online", "instant", "indexed", "whisper",
                                                     "name", "base", "rarity", "item_level", "requires", "needs",
                                                     "marks", "properties", "mods", "totals"}));
    for (const auto& mod : offer["mods"]) {
      EXPECT_EQ(keys(mod), (std::vector<std::string>{"text", "kind", "tier", "wanted"}));
    }
    for (const auto& property : offer["properties"]) {
      EXPECT_EQ(keys(property), (std::vector<std::string>{"name", "values"}));
    }
  }

  std::string answer = view();
  expect_sorted(Ordered::parse(answer), "view");
  // Parsed values compare without regard to member order, so this shows that both forms carry the
  // same data.
  EXPECT_EQ(read_json(answer).value(), read_json(e.payload).value());
  EXPECT_EQ(read_json(answer).value()["until"], 1'767'225'600'000u);
}

TEST_F(MarketView, MissingValuesAreNullAndWholeNumbersKeepAFraction) {
  MarketState m;
  m.state = CheckState::of(Kind::listed);
  m.offers = sample_offers();
  // A reference into m.offers: the edits must come before set_market(m), which hands over a copy,
  // so `bare` is still valid for the last check.
  MarketListing& bare = m.offers[0];
  bare.listing.price.reset();
  bare.listing.whisper.reset();
  bare.item_level.reset();
  // JSON has no NaN or infinity, so both are written as null in their place, and the entry with
  // its name stays.
  bare.totals = {{TotalKind::dps, std::numeric_limits<double>::quiet_NaN()},
                 {TotalKind::life, 5.0},
                 {TotalKind::es, std::numeric_limits<double>::infinity()}};
  m.offers[1].listing.price = Price{5.0, "exalted"};
  set_market(m);

  const std::string payload = event().payload;
  const std::string answer = view();
  const Json bare_offer = read_json(answer).value()["offers"][0];
  EXPECT_TRUE(bare_offer["price"].is_null());
  EXPECT_TRUE(bare_offer["whisper"].is_null());
  EXPECT_TRUE(bare_offer["item_level"].is_null());
  EXPECT_EQ(bare_offer["totals"], Json::parse(R"([["dps",null],["life",5.0],["es",null]])"));
  // The raw text is searched because parsed 5 and 5.0 compare equal; only the text shows that the
  // fraction was kept.
  for (const std::string& text : {payload, answer}) {
    EXPECT_NE(text.find(R"("totals":[["dps",null],["life",5.0],["es",null]])"), std::string::npos) << text;
    EXPECT_NE(text.find(R"("amount":5.0)"), std::string::npos) << text;
  }
  EXPECT_NE(payload.find(R"({"id":")" + bare.listing.id + R"(","price":null,)"), std::string::npos);
}

TEST_F(MarketView, OnlyAWaitCarriesUntilAndOnlyARefusalAMessage) {
  struct Case {
    CheckState state;
    std::vector<std::string> head;  // the event's first members
  };
  // Each head ends with `adding`, so a member that does not belong shows: an `until` in the listed
  // view would stand where `adding` is expected.
  const Case cases[] = {
      {CheckState::of(Kind::searching), {"state", "adding"}},
      {CheckState::limited(1'767'225'600'000), {"state", "until", "adding"}},
      {CheckState::of(Kind::listed), {"state", "adding"}},
      {CheckState::of(Kind::empty), {"state", "adding"}},
      {CheckState::of(Kind::offline), {"state", "adding"}},
      {CheckState::refused("It is limiting searches. Try again later."), {"state", "message", "adding"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(check_state_name(c.state.kind));
    MarketState m;
    m.state = c.state;
    set_market(m);
    std::vector<std::string> names = keys(Ordered::parse(event().payload));
    // Cuts the names to the head's length, 2 or 3; a shorter list would be filled with empty
    // strings and fail.
    names.resize(c.head.size());
    EXPECT_EQ(names, c.head);
    Json answer = read_json(view()).value();
    EXPECT_EQ(answer.contains("until"), c.state.kind == Kind::limited);
    EXPECT_EQ(answer.contains("message"), c.state.kind == Kind::refused);
  }
}

// Holds the first post until opened, as a busy main loop would; records
// every post in the order it finished.
class GatedSender : public EventSender {
 public:
  Result<void> post(std::string_view, std::string_view, std::string payload) override {
    std::unique_lock guard(lock_);
    // Only the first post is held. The flag is cleared before the wait, so a second one would pass
    // straight through and be seen, and the promise is set once, as a second set_value would
    // throw.
    if (first_) {
      first_ = false;
      entered_promise_.set_value();
      // The wait gives up the lock, so open and second_posted_soon can run meanwhile; after 10 s
      // it goes on by itself, so a test that fails early does not hang.
      opened_.wait_for(guard, std::chrono::seconds(10), [&] { return open_; });
    }
    // Recorded after the wait, so payloads_ stays empty while the first post is held; that is what
    // second_posted_soon relies on.
    payloads_.push_back(std::move(payload));
    posted_.notify_all();
    return {};
  }
  void wait_entered() { ASSERT_EQ(entered_.wait_for(std::chrono::seconds(10)), std::future_status::ready); }
  // Waits a little for a second post, which must not come while the first
  // is held.
  bool second_posted_soon() {
    std::unique_lock guard(lock_);
    // False after 200 ms without a payload is the wanted result; any payload in that time means a
    // later post overtook the held one.
    return posted_.wait_for(guard, std::chrono::milliseconds(200), [&] { return !payloads_.empty(); });
  }
  void open() {
    std::lock_guard guard(lock_);
    open_ = true;
    opened_.notify_all();
  }
  std::vector<std::string> taken() {
    std::lock_guard guard(lock_);
    return payloads_;
  }

 private:
  std::mutex lock_;
  std::condition_variable opened_, posted_;
  bool first_ = true;
  bool open_ = false;
  std::promise<void> entered_promise_;
  // Must stay below entered_promise_, since members are initialised in the order declared and this
  // one is taken from it.
  std::future<void> entered_ = entered_promise_.get_future();
  std::vector<std::string> payloads_;
};

TEST_F(MarketView, ViewsReachThePageInTheOrderTheyWereWritten) {
  GatedSender gate;
  TradeReach reach = trade_reach(*shared_);
  set_market(MarketState{});
  std::thread older([&] { emit_market(reach, gate); });
  // Once the first thread is inside post, its view without a state is already written, so the
  // change below cannot get into it.
  gate.wait_entered();
  // This must not block while the first post is held, so emit_market cannot keep the market state
  // locked while posting. If it did, this would wait out the gate's 10 s and the check below would
  // find a payload.
  shared_->market.market_state.with([](MarketState& m) { m.state = CheckState::of(Kind::listed); });
  std::thread newer([&] { emit_market(reach, gate); });
  EXPECT_FALSE(gate.second_posted_soon());
  gate.open();
  older.join();
  newer.join();
  std::vector<std::string> posted = gate.taken();
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_FALSE(read_json(posted[0]).value().contains("state"));
  EXPECT_EQ(read_json(posted[1]).value()["state"], "listed");
}

}  // namespace
}  // namespace brindlet
