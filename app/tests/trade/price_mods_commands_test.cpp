// Under ThreadSanitizer: PriceModsCommands
//
// The finder's commands through the command table: the mods view of a check,
// the stats found by typed words, and "Try again" of the mod pool's load
// against a hand-made data export on the static-file server.
#include "trade/price_mods_commands.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

#include "file_server.h"
#include "program/command_table.h"
#include "support/command_call.h"
#include "support/english_stats.h"
#include "support/fake_shell.h"
#include "support/temp_folder.h"
#include "support/test_data.h"
#include "support/test_files.h"
#include "trade/mod_pool_load.h"

namespace brindlet {
namespace {

using file_server::FileServer;
using file_server::Reply;
using std::chrono::seconds;

constexpr const char* kModsPath = "/poe2/mods.min.json";

// One ring base with two tiers of a life prefix.
const char* const kExportMods =
    R"({"Life1":{"domain":"item","generation_type":"prefix","name":"Hale","required_level":1,)"
    R"("spawn_weights":[{"tag":"ring","weight":100}],"text":"+(10-19) to maximum Life","type":"IncreasedLife"},)"
    R"("Life2":{"domain":"item","generation_type":"prefix","name":"Healthy","required_level":11,)"
    R"("spawn_weights":[{"tag":"ring","weight":100}],"text":"+(20-29) to maximum Life","type":"IncreasedLife"}})";
const char* const kExportBases =
    R"({"Metadata/Ring1":{"domain":"item","name":"Ruby Ring","release_state":"released","tags":["ring","default"]}})";

// Builds the data at the first call and hands out the same pointer afterwards, so no test can
// change it for itself alone. The tests that call this begin with BRINDLET_NEEDS_SHARED_DATA; a
// new caller needs that line too.
std::shared_ptr<const TradeData> english_data() {
  static const auto data = [] {
    auto d = std::make_shared<TradeData>();
    d->stats = testing::english_stat_index();
    d->bases.all.insert("Ruby Ring");
    d->bases.words.insert("Ruby Ring");
    d->bases.most_words = 2;
    return std::shared_ptr<const TradeData>(std::move(d));
  }();
  return data;
}

class PriceModsCommands : public ::testing::Test {
 protected:
  PriceModsCommands() : server(folder.path() / "export") {
    testing::write_file(folder.path() / "export" / "poe2" / "mods.min.json", kExportMods);
    testing::write_file(folder.path() / "export" / "poe2" / "base_items.min.json", kExportBases);
    loads.events = std::make_shared<LoadEvents>(events);
    loads.folder = folder.path() / "trade";
    loads.mod_export = server.base();
    // No worker reads this channel. The jobs stay queued in the fixture until refresh_jobs takes
    // them out, so a test can count how often a command asked for data.
    auto [sender, receiver] = make_channel<TradeJob>();
    shared->trade.price_requests = std::move(sender);
    jobs = std::move(receiver);
    // This is what the command price_mods_again ends up calling. The `true` marks a start asked
    // for by hand, which skips the wait after a failed load; the automatic starts in the last test
    // pass `false`.
    shared->trade.load_mod_pool_again = [this] { start_mod_pool_load(loads, shared, true); };
    // The one check, id 7, is a rare ring with a single prefix. Its Healthy line rolled 25 in the
    // range 20-29, which is the second life entry of the export, so the view has something to
    // match once the pool is loaded.
    shared->trade.price_window.with([](PriceWindow& w) {
      Check check;
      check.id = 7;
      Item item;
      item.item_class = "Rings";
      item.rarity = Rarity::rare;
      item.name = "Gale Loop";
      item.base_line = "Ruby Ring";
      ItemMod life;
      life.affix = Affix::prefix;
      life.name = "Healthy";
      life.lines = {"+25(20-29) to maximum Life"};
      item.mods = {life};
      check.item = item;
      w.checks.push_back(check);
    });
    host.manage(shared);
  }

  ~PriceModsCommands() override {
    // A load that outlives the test tells no one, and its end is awaited
    // while the servers are still there.
    loads.events->close();
    wait_until([&] { return !shared->trade.mod_pool.copy().loading; });
  }

  CommandAnswer call(const std::string& name, Json args = Json::object()) {
    return testing::call_command(host, name, std::move(args));
  }

  std::string state_of_check() {
    auto answer = call("price_mods", {{"id", 7}});
    EXPECT_EQ(answer.kind, CommandAnswer::Kind::json);
    auto parsed = read_json(answer.body);
    if (!parsed || !parsed->is_object() || !parsed->contains("state")) return "unreadable: " + answer.body;
    return (*parsed)["state"].get<std::string>();
  }

  // Polls every 2 ms and gives up after ten seconds without reporting it. The caller has to check
  // the condition again afterwards, as wait_for_load_end does with its two asserts.
  template <class F>
  static void wait_until(F done) {
    const auto deadline = std::chrono::steady_clock::now() + seconds(10);
    while (!done() && std::chrono::steady_clock::now() < deadline)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }

  // Counts from the start of the test, not from the last call: after a second load the number
  // expected is 2, not 1.
  std::size_t mods_events() {
    std::size_t n = 0;
    for (const auto& e : events.events()) n += e.name == "mods" ? 1 : 0;
    return n;
  }

  // Waits for `count` "mods" events and the end of the load.
  void wait_for_load_end(std::size_t count) {
    wait_until([&] { return mods_events() >= count && !shared->trade.mod_pool.copy().loading; });
    ASSERT_EQ(mods_events(), count);
    ASSERT_FALSE(shared->trade.mod_pool.copy().loading);
  }

  // Empties the queue as it counts. Each call therefore sees only the jobs sent since the one
  // before, and jobs of another kind are dropped uncounted.
  int refresh_jobs() {
    int n = 0;
    while (auto job = jobs.try_recv()) n += job->kind == TradeJob::Kind::refresh ? 1 : 0;
    return n;
  }

  testing::TempFolder folder;
  FileServer server;
  RecordingEventSender events;
  DataLoads loads;
  std::shared_ptr<Shared> shared = std::make_shared<Shared>(folder.path() / "config.json");
  Receiver<TradeJob> jobs;
  FakeShell shell;
  TaskPool tasks{2};
  CommandHost host{events, shell, tasks};
};

TEST_F(PriceModsCommands, RefuseMissingAndMistypedArguments) {
  struct Case {
    const char* name;
    Json args;
    std::string error;
  };
  // An id must be a whole number that is not negative, and a text must be a string; null is
  // refused as a wrong type, not treated as a missing key. The expected texts of the `invalid
  // args` cases stop at the colon, where the detail begins.
  const Case cases[] = {
      {"price_mods", Json::object(), "command price_mods missing required key id"},
      {"price_mods", {{"id", "7"}}, "invalid args `id` for command `price_mods`: "},
      {"price_mods", {{"id", -7}}, "invalid args `id` for command `price_mods`: "},
      {"price_mods", {{"id", 7.5}}, "invalid args `id` for command `price_mods`: "},
      {"price_stats", Json::object(), "command price_stats missing required key text"},
      {"price_stats", {{"text", 5}}, "invalid args `text` for command `price_stats`: "},
      {"price_stats", {{"text", nullptr}}, "invalid args `text` for command `price_stats`: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " " + write_json(c.args));
    const CommandAnswer answer = call(c.name, c.args);
    EXPECT_EQ(answer.kind, CommandAnswer::Kind::error);
    EXPECT_TRUE(answer.body.starts_with(c.error)) << answer.body;
  }
  // Nothing was asked for or loaded.
  EXPECT_EQ(refresh_jobs(), 0);
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(PriceModsCommands, StatsAreNullUntilTheStatListIsThere) {
  BRINDLET_NEEDS_SHARED_DATA();
  // null means that there is no stat data yet, while an empty list, as below for blank text, means
  // that the data is there and nothing was asked.
  EXPECT_EQ(call("price_stats", {{"text", "max LIFE"}}).body, "null");
  EXPECT_EQ(refresh_jobs(), 1);  // the worker is asked for the data
  EXPECT_EQ(call("price_stats", {{"text", "   "}}).body, "null");

  shared->trade.trade_data.replace(english_data());
  EXPECT_EQ(call("price_stats", {{"text", " \t "}}).body, "[]");
  auto answer = call("price_stats", {{"text", "max LIFE"}});
  ASSERT_EQ(answer.kind, CommandAnswer::Kind::json);
  auto found = read_json(answer.body);
  ASSERT_TRUE(found && found->is_array()) << answer.body;
  EXPECT_LE(found->size(), 30u);
  bool life = false;
  for (const auto& hit : *found) {
    ASSERT_TRUE(hit.is_object());
    EXPECT_EQ(hit.size(), 4u);
    EXPECT_TRUE(hit["also"].is_array());
    life = life || (hit["text"] == "# to maximum Life" && hit["kind"] == "explicit");
  }
  EXPECT_TRUE(life) << answer.body;
  auto many = read_json(call("price_stats", {{"text", "life"}}).body);
  ASSERT_TRUE(many && many->is_array());
  // The word life alone matches enough stats to fill the list to its limit of 30, with a pseudo
  // stat at the front.
  EXPECT_EQ(many->size(), 30u);
  EXPECT_EQ((*many)[0]["kind"], "pseudo");
  // Covers every call since the count above, among them the blank text sent while the data was
  // missing: that one put no job in the queue.
  EXPECT_EQ(refresh_jobs(), 0);
}

TEST_F(PriceModsCommands, TheViewStartsNoLoad) {
  BRINDLET_NEEDS_SHARED_DATA();
  EXPECT_EQ(state_of_check(), "loading");  // no stat data
  shared->trade.trade_data.replace(english_data());
  EXPECT_EQ(state_of_check(), "failed");  // no pool and no load
  EXPECT_EQ(call("price_mods", {{"id", 8}}).body, R"({"state":"none"})");
  // A load started by mistake would run on another thread, so it gets 100 ms to reach the server
  // before the counts are taken.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_TRUE(server.requests().empty());
  EXPECT_EQ(mods_events(), 0u);
  EXPECT_FALSE(shared->trade.mod_pool.copy().loading);
  // The first view found no stat data and still asked for none: unlike price_stats, price_mods
  // leaves the worker alone.
  EXPECT_EQ(refresh_jobs(), 0);
}

TEST_F(PriceModsCommands, TryAgainDuringALoadStartsNoSecond) {
  BRINDLET_NEEDS_SHARED_DATA();
  shared->trade.trade_data.replace(english_data());
  server.hold(kModsPath);
  EXPECT_EQ(call("price_mods_again").body, "null");
  wait_until([&] { return server.held_requests() == 1; });
  ASSERT_EQ(server.held_requests(), 1u);
  EXPECT_EQ(state_of_check(), "loading");
  EXPECT_EQ(call("price_mods_again").body, "null");  // answered while the first load waits
  server.release();
  wait_for_load_end(1);
  EXPECT_EQ(server.requests().size(), 2u);  // one load: mods and base items
  EXPECT_EQ(state_of_check(), "ready");
  auto view = read_json(call("price_mods", {{"id", 7}}).body);
  ASSERT_TRUE(view);
  EXPECT_EQ((*view)["mods"].size(), 1u);
  ASSERT_EQ((*view)["owned"].size(), 1u);
  // The Healthy prefix, 20-29, is the stronger of the export's two tiers and gets number 0: tiers
  // count from the strongest down, not in the order of the file, where it comes second. Both tiers
  // make up the single entry in `mods`.
  EXPECT_EQ((*view)["owned"][0]["tier"], 0);
}

TEST_F(PriceModsCommands, TryAgainRightAfterAFailedLoadStartsAtOnce) {
  BRINDLET_NEEDS_SHARED_DATA();
  shared->trade.trade_data.replace(english_data());
  // A second server over the same files, so that `server` counts only the requests of the load
  // that is meant to work: two, for mods and base items.
  FileServer failing(folder.path() / "export");
  failing.answer(kModsPath, Reply{503, "busy"});
  loads.mod_export = failing.base();
  start_mod_pool_load(loads, shared, false);
  wait_for_load_end(1);
  EXPECT_EQ(state_of_check(), "failed");
  // An automatic start waits five minutes now.
  start_mod_pool_load(loads, shared, false);
  EXPECT_FALSE(shared->trade.mod_pool.copy().loading);

  loads.mod_export = server.base();
  EXPECT_EQ(call("price_mods_again").body, "null");
  wait_for_load_end(2);
  EXPECT_EQ(server.requests().size(), 2u);
  EXPECT_EQ(state_of_check(), "ready");
}

}  // namespace
}  // namespace brindlet
