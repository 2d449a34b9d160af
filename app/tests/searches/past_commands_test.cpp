// Under ThreadSanitizer: PastCommands
//
// The saved and recent searches commands against the shared state and a
// real searches.json in a temporary folder: what each changes in memory
// and on disk, the events after, the searches they start, and bad calls.
#include "searches/search_commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <future>

#include "program/command_table.h"
#include "support/command_call.h"
#include "support/fake_shell.h"
#include "support/past_entries.h"
#include "support/temp_folder.h"
#include "trade/price_past.h"

namespace brindlet {
namespace {

namespace fs = std::filesystem;
using testing::E;
using testing::EntrySpec;
using testing::ring;
using testing::ring_search;
using testing::store_of;
using testing::summaries;

// Passed to the entry or search builders where a case needs a status other than the one
// ring_search() gives. That usual status is online, so a row such as "A #1 available" differs from
// "A #1" in status alone.
constexpr auto kAvailable = ListingStatus::available;
constexpr auto kOnline = ListingStatus::online;

// "window:name" of each event, in order.
std::vector<std::string> event_list(const RecordingEventSender& events) {
  // Order is kept and the window is part of the text, so one comparison catches a missing event,
  // an extra one, a wrong window and a swapped pair.
  std::vector<std::string> out;
  for (const auto& e : events.events()) out.push_back(e.window + ":" + e.name);
  return out;
}

// A command that touches the store tells the price window twice, first that the past lists changed
// and then that its view did. The tests compare the whole list, so the order counts.
const std::vector<std::string> kAfterChange = {"price:past", "price:price"};
const std::vector<std::string> kViewOnly = {"price:price"};

// Commands run through a real CommandHost, while the far end of the price channel stays in the
// test's hands. No worker takes the jobs, so a started search remains visible as one queued job
// and its check stays in the searching state. The host is built from the events, shell and tasks
// members, so they must be declared before it.
class PastCommands : public ::testing::Test {
 protected:
  // The channel has to be in place before any command runs, because the shared state holds the
  // sending end and the tests read the other. The body runs after all members are built, so the
  // host can be given the shared state here.
  PastCommands() {
    auto [sender, receiver] = make_channel<TradeJob>();
    shared_->trade.price_requests = std::move(sender);
    jobs_ = std::move(receiver);
    host_.manage(shared_);
  }

  CommandAnswer call(const std::string& name, Json args) { return testing::call_command(host_, name, std::move(args)); }

  // The same folder that the shared state was built with for its config.json.
  fs::path path() const { return data_ / "searches.json"; }

  // The store in memory, with the file not yet written.
  void set_store(PriceHistory store) {
    // The store carries its own path, and that is where the commands write it. Events are cleared
    // last, so a case that loops over this helper sees just what its own command sent. A file from
    // an earlier case is not removed here.
    store.path = path();
    shared_->trade.price_history.replace(std::move(store));
    events_.clear();
  }
  PriceHistory store() { return shared_->trade.price_history.copy(); }
  // Reads the file afresh through the loader the tests compare against. Ids may differ from those
  // in memory, so callers compare summaries with the ids left out.
  PriceHistory on_disk() const { return load_search_store<CheckFields>(path()); }

  // One check of ring A with the usual search, on the card.
  void set_check(bool with_item = true, bool with_search = true, PriceShown shown = PriceShown::card) {
    // Check 5 starts with serial 6, and the window's counter is 6 too, so the next search started
    // must get serial 7. The state starts as empty, which makes a change to searching visible.
    // Leaving out the item or the search sets up the cases where a command has less to work with.
    shared_->trade.price_window.with([&](PriceWindow& w) {
      w.checks.clear();
      Check c;
      c.id = 5;
      if (with_item) c.item = ring("A");
      if (with_search) c.search = ring_search();
      c.search_serial = 6;
      c.state = CheckState::of(CheckState::Kind::empty);
      w.checks.push_back(std::move(c));
      w.serial_counter = 6;
      w.active = 5;
      w.shown = shown;
    });
  }
  PriceWindow window() { return shared_->trade.price_window.copy(); }

  // Goes through the command rather than the store, so it shows the lists as the page receives
  // them, with fields worked out for the answer such as "full" and an entry's "saved".
  Json past() {
    CommandAnswer answer = call("price_past", Json::object());
    EXPECT_EQ(answer.kind, CommandAnswer::Kind::json);
    return read_json(answer.body).value();
  }

  testing::TempFolder folder_;
  fs::path data_ = folder_.path() / "data";
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>(data_ / "config.json");
  RecordingEventSender events_;
  FakeShell shell_;
  TaskPool tasks_{2};
  CommandHost host_{events_, shell_, tasks_};
  Receiver<TradeJob> jobs_;
};

// Each case gives the store before, one command and the exact rows expected after. Rows read as
// item, own name in quotes, #id, then @price or status where there is one.
TEST_F(PastCommands, KeepAndRenameChangeTheStoreAndItsFile) {
  const std::string forty(40, 'x');
  struct Case {
    const char* what;
    std::vector<EntrySpec> saved, recent;
    std::string command;
    Json args;
    std::vector<std::string> saved_after, recent_after;
  };
  // Ids run through saved first and then recent. With B saved and A recent, B is 1 and A is 2, so
  // the copy made by keeping A is 3 while the recent A stays 2. An un-kept entry that moves to
  // recent also gets a new id, but a recent row that already matches keeps its own.
  const Case cases[] = {
      {"keep copies a recent entry to the front of saved",
       {E("B")},
       {E("A").named("Mine").at(5)},
       "price_keep",
       {{"entry", 2}, {"on", true}},
       {"A 'Mine' #3 @5", "B #1"},
       {"A 'Mine' #2 @5"}},
      {"keep of a search saved with another status changes nothing",
       {E("A").with(kAvailable)},
       {E("A").at(5)},
       "price_keep",
       {{"entry", 2}, {"on", true}},
       {"A #1 available"},
       {"A #2 @5"}},
      {"un-keep moves a saved entry to the front of recent",
       {E("A").named("Mine").at(5)},
       {E("C")},
       "price_keep",
       {{"entry", 1}, {"on", false}},
       {},
       {"A 'Mine' #3 @5", "C #2"}},
      {"un-keep from a saved recent row drops the saved entry",
       {E("A").named("Mine")},
       {E("A").with(kAvailable)},
       "price_keep",
       {{"entry", 2}, {"on", false}},
       {},
       {"A #2 available"}},
      {"keep of an id that names no entry", {E("A")}, {}, "price_keep", {{"entry", 9}, {"on", true}}, {"A #1"}, {}},
      {"a name loses its blanks",
       {E("A")},
       {},
       "price_rename",
       {{"entry", 1}, {"name", "  Boots  "}},
       {"A 'Boots' #1"},
       {}},
      {"blanks only clear the name",
       {E("A").named("Old")},
       {},
       "price_rename",
       {{"entry", 1}, {"name", " \t "}},
       {"A #1"},
       {}},
      {"the item's own name clears the name",
       {E("A").named("Old")},
       {},
       "price_rename",
       {{"entry", 1}, {"name", "A"}},
       {"A #1"},
       {}},
      {"45 characters keep 40",
       {E("A")},
       {},
       "price_rename",
       {{"entry", 1}, {"name", std::string(45, 'x')}},
       {"A '" + forty + "' #1"},
       {}},
      {"a recent entry is not renamed",
       {E("A")},
       {E("B").named("Old")},
       "price_rename",
       {{"entry", 2}, {"name", "New"}},
       {"A #1"},
       {"B 'Old' #2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The file left by the case before would make the check for a written file pass without this
    // command having written anything.
    fs::remove(path());
    set_store(store_of(c.saved, c.recent));
    // The answer is null even for an id that names no entry or a rename aimed at a recent one. To
    // the page these are commands that had nothing to change, not errors.
    EXPECT_EQ(call(c.command, c.args).body, "null");
    EXPECT_EQ(summaries(store().saved), c.saved_after);
    EXPECT_EQ(summaries(store().recent), c.recent_after);
    // Written even when nothing changed; ids are given anew by a load.
    ASSERT_TRUE(fs::exists(path()));
    const PriceHistory read = on_disk();
    EXPECT_EQ(summaries(read.saved, false), summaries(store().saved, false));
    EXPECT_EQ(summaries(read.recent, false), summaries(store().recent, false));
    EXPECT_FALSE(store().unsaved);
    EXPECT_EQ(event_list(events_), kAfterChange);
    // Keeping and renaming change lists alone; neither may start a price search.
    EXPECT_FALSE(jobs_.try_recv());
  }
}

TEST_F(PastCommands, PastListsWhatTheCommandsChanged) {
  // B is entry 1, A is 2 and C is 3, so the copy of A made below has to be entry 4.
  set_store(store_of({E("B")}, {E("A").named("Mine").at(5), E("C")}));
  Json view = past();
  EXPECT_EQ(view["saved"].size(), 1u);
  EXPECT_EQ(view["recent"][0]["saved"], false);
  EXPECT_EQ(view["unsaved"], false);
  EXPECT_EQ(view["full"], false);
  EXPECT_TRUE(events_.events().empty()) << "listing sends nothing";

  // The id comes from the listing, as a page would take it, which ties the ids shown to the ids
  // the commands accept.
  call("price_keep", {{"entry", view["recent"][0]["id"]}, {"on", true}});
  view = past();
  ASSERT_EQ(view["saved"].size(), 2u);
  EXPECT_EQ(view["saved"][0]["id"], 4);
  EXPECT_EQ(view["saved"][0]["name"], "Mine");
  // The recent row is still listed after the keep, now marked as saved, because keeping copies the
  // entry instead of moving it.
  EXPECT_EQ(view["recent"][0]["saved"], true);
  EXPECT_EQ(view["recent"][1]["name"], "C") << "without a name of its own, the item's";

  // A hundred saved entries fill the list and take ids 1 to 100, so the recent entry is 101.
  // Different item names keep them from counting as the same search.
  std::vector<EntrySpec> hundred;
  for (int i = 0; i < 100; ++i) hundred.push_back(E("s" + std::to_string(i)));
  set_store(store_of(hundred, {E("A")}));
  EXPECT_EQ(past()["full"], true);
  call("price_keep", {{"entry", 101}, {"on", true}});
  // Keeping one more leaves the list at 100: the new entry is turned away and no old one is pushed
  // out to make room. Un-keeping entry 1 then leaves 99, so the list no longer reports itself
  // full.
  EXPECT_EQ(store().saved.size(), 100u);
  call("price_keep", {{"entry", 1}, {"on", false}});
  EXPECT_EQ(past()["full"], false);
}

// price_save works from a check and the search edited on it, where price_keep works from a stored
// entry. A kept search that differs from the check's in more than status, or that the check lacks,
// becomes the check's and is searched. Un-keeping touches the saved list and leaves the check
// alone.
TEST_F(PastCommands, SaveKeepsTheEditedSearchAndSearchesItAgain) {
  struct Case {
    const char* what;
    bool check_has_search;
    std::vector<EntrySpec> saved;
    ListingStatus status;
    double min;
    bool on;
    std::vector<std::string> saved_after;
    double check_min;  // of the check's search afterwards; 0 for none
    bool searched;
  };
  // The recent A is searched with a minimum of 36 and priced 5. Keeping a search of 36 matches it,
  // so the saved row carries "@5", even when the status given differs. Keeping one of 50 matches
  // nothing, so its row shows "min 50" and no price. In the fourth case the saved 50 is found
  // although its status differs from the one given.
  const Case cases[] = {
      {"a search differing only in status is kept, the check unchanged",
       true,
       {E("B")},
       kAvailable,
       36,
       true,
       {"A #3 @5", "B #1"},
       36,
       false},
      {"an edited search is kept and becomes the check's",
       true,
       {E("B")},
       kOnline,
       50,
       true,
       {"A #3 min 50", "B #1"},
       50,
       true},
      {"a check without a search takes the one kept",
       false,
       {E("B")},
       kOnline,
       36,
       true,
       {"A #3 @5", "B #1"},
       36,
       true},
      {"un-keep removes the saved entry, the check unchanged",
       true,
       {E("A").limit(50)},
       kAvailable,
       50,
       false,
       {},
       36,
       false},
      {"un-keep of a search not saved changes nothing",
       true,
       {E("A").limit(50)},
       kOnline,
       36,
       false,
       {"A #1 min 50"},
       36,
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    set_store(store_of(c.saved, {E("A").at(5)}));
    set_check(true, c.check_has_search);
    // The search goes in as the JSON a page would send, so its reading is covered along with the
    // command.
    const Search given = ring_search(c.status, c.min);
    EXPECT_EQ(call("price_save", {{"id", 5}, {"search", Json::parse(to_json_text(given))}, {"on", c.on}}).body, "null");
    EXPECT_EQ(summaries(store().saved), c.saved_after);
    EXPECT_EQ(summaries(on_disk().saved, false), summaries(store().saved, false));
    EXPECT_EQ(event_list(events_), kAfterChange);

    const Check check = window().checks.at(0);
    ASSERT_TRUE(check.search);
    EXPECT_EQ(check.search->stats.at(0).min, c.check_min);
    // When no new search starts, the check keeps the online status it began with, even if the
    // search given had another. Saving with a changed status must not quietly alter what the check
    // shows results for.
    EXPECT_EQ(check.search->status, c.searched ? c.status : kOnline);
    auto job = jobs_.try_recv();
    if (c.searched) {
      // The counter stood at 6, so the new search is 7. Check and job must carry the same serial,
      // since that number is what ties the job to this search and not to the earlier one with
      // serial 6.
      EXPECT_EQ(check.search_serial, 7u);
      EXPECT_EQ(check.state.kind, CheckState::Kind::searching);
      ASSERT_TRUE(job);
      EXPECT_EQ(job->kind, TradeJob::Kind::price);
      EXPECT_EQ(job->id, 5u);
      EXPECT_EQ(job->serial, 7u);
    } else {
      EXPECT_EQ(check.search_serial, 6u);
      EXPECT_EQ(check.state.kind, CheckState::Kind::empty);
      EXPECT_FALSE(job);
    }
  }
}

// Without a check that has an item there is nothing to make an entry from. The command then stops
// before the store: no write and no events, unlike price_keep, which writes and sends both events
// even for an unknown id.
TEST_F(PastCommands, SaveForAGoneCheckOrOneWithoutAnItemDoesNothing) {
  struct Case {
    const char* what;
    std::uint64_t id;
    bool with_item;
  };
  const Case cases[] = {{"no such check", 8, true}, {"a check without an item", 5, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    set_store(store_of({}, {}));
    // The check starts without a search, so one wrongly taken from the arguments would show in the
    // last expectation.
    set_check(c.with_item, false);
    const Json search = Json::parse(to_json_text(ring_search()));
    EXPECT_EQ(call("price_save", {{"id", c.id}, {"search", search}, {"on", true}}).body, "null");
    EXPECT_TRUE(store().saved.empty());
    EXPECT_FALSE(fs::exists(path()));
    EXPECT_TRUE(events_.events().empty());
    EXPECT_FALSE(jobs_.try_recv());
    EXPECT_FALSE(window().checks.at(0).search);
  }
}

// Recall turns a stored entry back into a check and searches it at once. It reuses the check of an
// equal item, or else puts a new one in front, and leaves the store's file alone.
TEST_F(PastCommands, RecallOpensTheEntryAsACheckWithItsSearch) {
  struct Case {
    const char* what;
    PriceShown shown;
    bool check_of_a;  // the window already has a check of ring A
    std::uint64_t entry;
    bool searched;
  };
  const Case cases[] = {
      {"a saved entry as a new check", PriceShown::card, false, 1, true},
      {"a recent entry", PriceShown::rail, false, 2, true},
      {"the check of an equal item is searched again", PriceShown::card, true, 1, true},
      {"while the window is hidden only the view goes", PriceShown::hidden, false, 1, false},
      {"an id that names no entry only sends the view", PriceShown::card, false, 7, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Both entries are for ring A and differ in their minimum, 50 for entry 1 and 60 for entry 2,
    // so the opened check shows which one was used.
    set_store(store_of({E("A").limit(50)}, {E("A").limit(60)}));
    set_check(true, true, c.shown);
    if (!c.check_of_a) {
      // With its item changed to B, the existing check no longer equals ring A, and a successful
      // recall has to open a second one.
      shared_->trade.price_window.with([](PriceWindow& w) { w.checks[0].item = ring("B"); });
    }
    const PriceWindow before = window();
    EXPECT_EQ(call("price_recall", {{"entry", c.entry}}).body, "null");
    // The view event goes out in all cases, also when the window is hidden or the id names
    // nothing. The past event does not, because the lists are unchanged.
    EXPECT_EQ(event_list(events_), kViewOnly);
    EXPECT_FALSE(fs::exists(path())) << "nothing is written";
    const PriceWindow after = window();
    auto job = jobs_.try_recv();
    if (!c.searched) {
      EXPECT_FALSE(job);
      ASSERT_EQ(after.checks.size(), 1u);
      EXPECT_EQ(after.checks[0].search_serial, 6u);
      EXPECT_EQ(after.shown, before.shown);
      continue;
    }
    ASSERT_TRUE(job);
    // With an equal item the one check is reused and keeps id 5. Otherwise there are two, the new
    // one first and made active.
    ASSERT_EQ(after.checks.size(), c.check_of_a ? 1u : 2u);
    const Check& opened = after.checks.front();
    EXPECT_EQ(opened.id, c.check_of_a ? 5u : job->id);
    EXPECT_EQ(job->id, opened.id);
    EXPECT_EQ(job->serial, opened.search_serial);
    EXPECT_EQ(after.active, opened.id);
    ASSERT_TRUE(opened.item);
    EXPECT_EQ(opened.item->name, "A");
    ASSERT_TRUE(opened.search);
    EXPECT_EQ(opened.search->stats.at(0).min, c.entry == 1 ? 50.0 : 60.0);
    EXPECT_EQ(opened.state.kind, CheckState::Kind::searching);
  }
}

// The folder refuses the write: root ignores a folder's mode, so a folder
// in the temporary file's place refuses it for anyone.
TEST_F(PastCommands, FailedWriteKeepsTheChangeAndShowsUnsaved) {
  // The recent A is entry 1, so the saved copy is entry 2, the one renamed and un-kept below. This
  // first keep must succeed, as it leaves the good file that the failed write has to preserve.
  set_store(store_of({}, {E("A").at(5)}));
  ASSERT_EQ(call("price_keep", {{"entry", 1}, {"on", true}}).body, "null");
  const std::string written = search_store_text(store());
  // Made before the folder's mode is changed, since afterwards an ordinary user could not create
  // it. The folder inside keeps the blocking one from being empty, so a plain remove or rename
  // cannot clear it out of the way.
  fs::create_directories(data_ / "searches.json.tmp" / "blocker");
  ASSERT_EQ(::chmod(data_.c_str(), 0500), 0);

  events_.clear();
  EXPECT_EQ(call("price_rename", {{"entry", 2}, {"name", "Mine"}}).body, "null");
  EXPECT_EQ(summaries(store().saved), std::vector<std::string>{"A 'Mine' #2 @5"}) << "the change stays in memory";
  EXPECT_TRUE(store().unsaved);
  EXPECT_EQ(past()["unsaved"], true);
  EXPECT_EQ(event_list(events_), kAfterChange);
  EXPECT_EQ(search_store_text(on_disk()), written) << "the file keeps the last good write";

  // The mode has to come back first, because an ordinary user cannot remove entries from a folder
  // that lacks write permission.
  ASSERT_EQ(::chmod(data_.c_str(), 0700), 0);
  fs::remove_all(data_ / "searches.json.tmp");
  EXPECT_EQ(call("price_keep", {{"entry", 2}, {"on", false}}).body, "null");
  EXPECT_FALSE(store().unsaved) << "the next good write clears it";
  EXPECT_EQ(past()["unsaved"], false);
  EXPECT_EQ(summaries(on_disk().recent, false), summaries(store().recent, false));
}

TEST_F(PastCommands, AStoreThatFailedToLoadIsNeverWritten) {
  // Put in directly and not through set_store, so the test gives it no path and it starts as
  // unsaved. The keep still works in memory, but the mark stays set and no file appears that could
  // replace one the app could not read.
  PriceHistory unloaded = store_of({}, {E("A")});
  unloaded.unsaved = true;
  shared_->trade.price_history.replace(std::move(unloaded));
  EXPECT_EQ(call("price_keep", {{"entry", 1}, {"on", true}}).body, "null");
  EXPECT_EQ(store().saved.size(), 1u);
  EXPECT_TRUE(store().unsaved);
  EXPECT_FALSE(fs::exists(path()));
}

TEST_F(PastCommands, BadArgumentsChangeNothing) {
  // A minimum of 50 differs from the check's own search. If a bad call got as far as saving it,
  // the check would take it and its serial would move from 6 to 7.
  const Json search = Json::parse(to_json_text(ring_search(kOnline, 50)));
  struct Case {
    const char* what;
    std::string command;
    Json args;
    std::string error_start;
  };
  // Each call has one fault and is otherwise sound: entry 1 and check 5 exist. A command that
  // acted before reading all its arguments would therefore leave a trace in the lists, the file,
  // the events or the jobs.
  const Case cases[] = {
      {"recall without an entry", "price_recall", Json::object(), "command price_recall missing required key entry"},
      {"recall with a text entry", "price_recall", {{"entry", "1"}}, "invalid args `entry` for command `price_recall`"},
      {"rename without a name", "price_rename", {{"entry", 1}}, "command price_rename missing required key name"},
      {"rename with a number for a name",
       "price_rename",
       {{"entry", 1}, {"name", 5}},
       "invalid args `name` for command `price_rename`"},
      {"keep with a negative entry",
       "price_keep",
       {{"entry", -1}, {"on", true}},
       "invalid args `entry` for command `price_keep`"},
      {"keep with a text for on",
       "price_keep",
       {{"entry", 1}, {"on", "yes"}},
       "invalid args `on` for command `price_keep`"},
      {"save without a search",
       "price_save",
       {{"id", 5}, {"on", true}},
       "command price_save missing required key search"},
      {"save with a search that does not read",
       "price_save",
       {{"id", 5}, {"search", {{"base", 3}}}, {"on", true}},
       "invalid args `search` for command `price_save`"},
      {"save with a number for on",
       "price_save",
       {{"id", 5}, {"search", search}, {"on", 1}},
       "invalid args `on` for command `price_save`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    set_store(store_of({E("A")}, {E("B")}));
    set_check();
    CommandAnswer answer = call(c.command, c.args);
    EXPECT_EQ(answer.kind, CommandAnswer::Kind::error);
    // Compares just the start, so the reader's own wording after the argument and command names
    // can differ; the full text is printed on a mismatch.
    EXPECT_EQ(answer.body.substr(0, c.error_start.size()), c.error_start) << answer.body;
    EXPECT_EQ(summaries(store().saved), std::vector<std::string>{"A #1"});
    EXPECT_EQ(summaries(store().recent), std::vector<std::string>{"B #2"});
    EXPECT_FALSE(fs::exists(path()));
    EXPECT_TRUE(events_.events().empty());
    EXPECT_FALSE(jobs_.try_recv());
    EXPECT_EQ(window().checks.at(0).search_serial, 6u);
  }
}

}  // namespace
}  // namespace brindlet
