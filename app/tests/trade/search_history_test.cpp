// The searches stores in the running program: loaded by setup, changed and
// written by the recording of finished searches, with their events.
#include "trade/search_history.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <future>
#include <thread>

#include "platform/linux/desktop_parts.h"
#include "program/app.h"
#include "support/fake_shell.h"
#include "support/test_files.h"

namespace brindlet {
namespace {

namespace fs = std::filesystem;

std::string read_file_text(const fs::path& path) { return testing::read_file(path.string()); }

Item ring(std::string name) {
  Item item;
  item.item_class = "Rings";
  item.rarity = Rarity::rare;
  item.name = std::move(name);
  item.base_line = "Gold Ring";
  return item;
}

Search ring_search() {
  Search s;
  s.base = "Gold Ring";
  s.status = ListingStatus::available;
  return s;
}

Answer priced(std::uint64_t at, double amount) {
  return Answer{at, "Standard", 4, Price{amount, "exalted"}, std::nullopt};
}

// Makes the JSON of one saved entry with the program's own writer, so the text follows the format
// when that changes. The store is written with a single entry, then the wrapper around it is cut
// off; this works only while the store's text begins and ends exactly with the two literals below.
std::string price_entry(const std::string& name) {
  PriceHistory one;
  PriceEntry entry;
  entry.name = name;
  entry.kept = CheckFields{ring(name), ring_search()};
  one.saved.push_back(entry);
  std::string text = search_store_text(one);
  const std::string head = R"({"saved":[)";
  return text.substr(head.size(), text.size() - head.size() - std::string(R"(],"recent":[]})").size());
}

class SearchStores : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test programs that run at the same time apart, and remove_all clears
    // what an earlier run with the same id left. The environment variable has to be set before a
    // test asks for the data folder, as the program puts app.brindlet under it.
    root_ = fs::temp_directory_path() / ("brindlet-search-stores-" + std::to_string(::getpid()));
    fs::remove_all(root_);
    ::setenv("XDG_DATA_HOME", root_.c_str(), 1);
  }
  void TearDown() override { fs::remove_all(root_); }
  fs::path data() const { return root_ / "app.brindlet"; }

  fs::path root_;
};

TEST_F(SearchStores, SetupLoadsBothStoresAndKeepsABrokenCopy) {
  std::string entries;
  // Nine good entries and one, number 6, that has no item. Loading must drop just that one, so the
  // list becomes e0 to e5 and e7 to e9, and place 6 holds e7.
  for (int i = 0; i < 10; ++i) {
    entries += (i ? "," : "") +
               (i == 6 ? std::string(R"({"name":"no item","search":{}})") : price_entry("e" + std::to_string(i)));
  }
  const std::string bytes = R"({"saved":[)" + entries + R"(],"recent":[]})";
  testing::write_file(data() / "searches.json", bytes);
  testing::write_file(data() / "market-searches.json",
                      R"({"saved":[{"name":"bows","text":"Bow"}],"recent":[{"text":"Ring"}]})");

  RecordingEventSender events;
  FakeShell shell;
  DesktopParts desktop = linux_desktop_parts(true);
  Application app(events, shell, desktop);
  ASSERT_TRUE(app.setup({"brindlet"}).ok());
  Shared& shared = *app.shared();

  PriceHistory prices = shared.trade.price_history.copy();
  ASSERT_EQ(prices.saved.size(), 9u);
  EXPECT_EQ(prices.saved[6].name, "e7");
  EXPECT_EQ(prices.path, data() / "searches.json");
  // The copy holds the file's bytes as they were, entry 6 included, because the next write of
  // searches.json loses it.
  EXPECT_EQ(read_file_text(data() / "searches.broken.json"), bytes);

  MarketHistory markets = shared.market.market_history.copy();
  ASSERT_EQ(markets.saved.size(), 1u);
  ASSERT_EQ(markets.recent.size(), 1u);
  EXPECT_EQ(markets.recent[0].id, 2u);
  EXPECT_EQ(markets.path, data() / "market-searches.json");
  EXPECT_FALSE(fs::exists(data() / "market-searches.broken.json"));

  // The next recorded check rewrites the file with the nine.
  save_price_history(events, shared.trade, ring("new"), ring_search(), priced(7, 3));
  PriceHistory reread = load_search_store<CheckFields>(data() / "searches.json");
  EXPECT_EQ(reread.saved.size(), 9u);
  EXPECT_EQ(reread.recent.size(), 1u);
  EXPECT_EQ(read_file_text(data() / "searches.broken.json"), bytes);
}

TEST_F(SearchStores, RecordingWritesTheFileAndTellsTheWindow) {
  auto shared = std::make_shared<Shared>(data() / "config.json");
  load_search_stores(*shared);
  RecordingEventSender events;

  PriceEntry kept;
  kept.kept = CheckFields{ring("Storm Loop"), ring_search()};
  kept.last = priced(1, 2);
  shared->trade.price_history.with([&](PriceHistory& store) { store.saved.push_back(kept); });
  // The same ring searched with another listing status still counts as the saved entry, whose
  // answer at 1 moves to `before` while the one at 9 becomes `last`. The recent list gets an entry
  // of its own with the new status.
  Search other_status = ring_search();
  other_status.status = ListingStatus::online;
  save_price_history(events, shared->trade, ring("Storm Loop"), other_status, priced(9, 5));

  ASSERT_EQ(events.events().size(), 1u);
  EXPECT_EQ(events.events()[0].name, "past");
  EXPECT_EQ(events.events()[0].window, "price");
  EXPECT_EQ(events.events()[0].payload, "null");
  PriceHistory on_disk = load_search_store<CheckFields>(data() / "searches.json");
  ASSERT_EQ(on_disk.saved.size(), 1u);
  EXPECT_EQ(on_disk.saved[0].last, priced(9, 5));
  EXPECT_EQ(on_disk.saved[0].before, priced(1, 2));
  ASSERT_EQ(on_disk.recent.size(), 1u);
  EXPECT_EQ(on_disk.recent[0].kept.search.status, ListingStatus::online);
  EXPECT_FALSE(shared->trade.price_history.copy().unsaved);

  events.clear();
  MarketSearch bows;
  bows.text = "Bow";
  save_market_history(events, shared->market, bows, priced(10, 1));
  ASSERT_EQ(events.events().size(), 1u);
  EXPECT_EQ(events.events()[0].name, "market-past");
  EXPECT_EQ(events.events()[0].window, "main");
  // The whole text is compared, so any change to the stored format shows up here. The amount 1 is
  // written as 1.0, and fields without a value, such as the name, are written as null instead of
  // being left out.
  EXPECT_EQ(read_file_text(data() / "market-searches.json"),
            R"({"saved":[],"recent":[{"name":null,"text":"Bow","filters":{},"stats":[],"sort":null,)"
            R"("last":{"at":10,"league":"Standard","total":4,"price":{"amount":1.0,"currency":"exalted"},)"
            R"("currency":null},"before":null}]})");
}

// Takes the store's lock from another thread for every event, so an event
// sent while the store is still locked is seen (the taker is left behind
// then, to finish once the lock is let go).
class LockProbe : public EventSender {
 public:
  explicit LockProbe(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
  Result<void> post(std::string_view, std::string_view name, std::string) override {
    // Shared with the taker because a blocked one outlives this call: its promise must still be
    // there when the lock is let go.
    auto taken = std::make_shared<std::promise<void>>();
    std::future<void> done = taken->get_future();
    std::thread([shared = shared_, taken, name = std::string(name)] {
      if (name == "past") (void)shared->trade.price_history.copy();
      if (name == "market-past") (void)shared->market.market_history.copy();
      taken->set_value();
    }).detach();
    // If the sender still holds the lock, the taker cannot finish before post returns, so the wait
    // runs out after ten seconds and the event is counted as sent under the lock.
    if (done.wait_for(std::chrono::seconds(10)) != std::future_status::ready) ++locked;
    ++posted;
    return {};
  }
  int posted = 0;
  int locked = 0;

 private:
  std::shared_ptr<Shared> shared_;
};

TEST_F(SearchStores, EventsGoOutAfterTheStoreIsLetGo) {
  auto shared = std::make_shared<Shared>(data() / "config.json");
  load_search_stores(*shared);
  LockProbe probe(shared);
  save_price_history(probe, shared->trade, ring("A"), ring_search(), priced(1, 1));
  save_market_history(probe, shared->market, MarketSearch{}, priced(2, 1));
  // Without this count a run that sent no events at all would pass the check below.
  EXPECT_EQ(probe.posted, 2);
  EXPECT_EQ(probe.locked, 0);
}

// A searches file that cannot be read is left alone for the whole run: the
// recordings change the store in memory, still tell the window, and the
// store keeps saying that it is not saved.
TEST_F(SearchStores, AnUnreadableFileIsNeverOverwritten) {
  // A folder in the file's place cannot be read as a file whatever the user's permissions are, and
  // the file inside keeps it from being replaced by a rename.
  fs::create_directories(data() / "searches.json");
  testing::write_file(data() / "searches.json" / "inside", "x");
  auto shared = std::make_shared<Shared>(data() / "config.json");
  StoreLoading quick;
  quick.pause = std::chrono::milliseconds(0);
  load_search_stores(*shared, quick);
  RecordingEventSender events;
  save_price_history(events, shared->trade, ring("A"), ring_search(), priced(1, 1));
  PriceHistory store = shared->trade.price_history.copy();
  // Without a path there is nowhere to write, which is how the failed load keeps later recordings
  // off the disk.
  EXPECT_FALSE(store.path);
  EXPECT_TRUE(store.unsaved);
  EXPECT_EQ(store.recent.size(), 1u);
  EXPECT_EQ(events.events().size(), 1u);
  EXPECT_TRUE(fs::is_directory(data() / "searches.json"));
  EXPECT_EQ(read_file_text(data() / "searches.json" / "inside"), "x");
  EXPECT_FALSE(fs::exists(data() / "searches.json.tmp"));
  // The market store's file is just missing, which is no failure, so that store does not count as
  // unsaved.
  EXPECT_FALSE(shared->market.market_history.copy().unsaved);
}

}  // namespace
}  // namespace brindlet
