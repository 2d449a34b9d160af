// Under ThreadSanitizer: MarketPastCommands
//
// The Market tab's saved and recent searches commands against the shared
// state and a real market-searches.json in a temporary folder: what each
// changes in memory and on disk, the lists as the page reads them, the
// event after, a refused write and bad calls.
#include "searches/search_commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "market/market_past.h"
#include "program/command_table.h"
#include "support/command_call.h"
#include "support/fake_shell.h"
#include "support/temp_folder.h"
#include "trade/price_past.h"

namespace brindlet {
namespace {

namespace fs = std::filesystem;

// A market search of the words `text`, with one filter and one mod, built
// up a call at a time.
struct SearchDraft {
  // Sort aside, the text is all that tells two drafts apart, because search() gives each the same
  // filter and mod.
  std::string text;
  std::optional<std::string> label;
  // Set only when the entry should carry a last answer.
  std::optional<std::uint64_t> last_at;
  // The default is the one summary() leaves out, so expected texts name a sort only where it
  // matters.
  std::string sort_key = "price";

  // The setters return the draft itself so that calls chain. On a temporary from S() the reference
  // lasts only to the end of the statement, so the result has to be copied, as the lists in these
  // tests do.
  SearchDraft& named(std::string n) {
    label = std::move(n);
    return *this;
  }
  SearchDraft& at(std::uint64_t t) {
    last_at = t;
    return *this;
  }
  SearchDraft& by(std::string key) {
    sort_key = std::move(key);
    return *this;
  }

  // Two drafts with the same text but different sorts count as one search to the commands; the
  // save cases rely on this.
  MarketSearch search() const {
    MarketSearch s;
    s.text = text;
    s.filters["ilvl"] = MarketFilter{80.0, std::nullopt, std::nullopt};
    s.stats = {
        MarketStat{"explicit.stat_3299347043", {}, "# to maximum Life", ModKind::explicit_, 40.0, std::nullopt, true}};
    s.sort = Sort{sort_key, false};
    return s;
  }

  // Leaves the id unset, since store_of numbers entries once both lists are filled.
  MarketEntry entry() const {
    MarketEntry e;
    e.name = label;
    e.kept = search();
    if (last_at) {
      // Only the time varies between drafts; the fixed values show up again in the exact text that
      // the listing test expects.
      e.last = Answer{*last_at, "Standard", 3, Price{5.0, "exalted"}, Currency{"Exalted Orb", std::nullopt}};
    }
    return e;
  }
};

SearchDraft S(std::string text) {
  SearchDraft draft;
  draft.text = std::move(text);
  return draft;
}

// Numbered as a load numbers them: saved first.
MarketHistory store_of(const std::vector<SearchDraft>& saved, const std::vector<SearchDraft>& recent) {
  MarketHistory store;
  for (const auto& s : saved) store.saved.push_back(s.entry());
  for (const auto& s : recent) store.recent.push_back(s.entry());
  // Ids come from the store's own counter, so entries made later by a command carry on from here.
  // With one saved and one recent entry holding 1 and 2, the next new entry is 3.
  for (auto* list : {&store.saved, &store.recent}) {
    for (auto& e : *list) e.id = store.next_id();
  }
  return store;
}

// "A 'Mine' #3 @5 by ilvl": the text, the name, the id, the last answer's
// time, and the sort where not by price.
std::string summary(const MarketEntry& e, bool with_id = true) {
  // Ids are left out when a store is compared with its file, because a load numbers the entries
  // afresh.
  std::string out = e.kept.text;
  if (e.name) out += " '" + *e.name + "'";
  if (with_id) out += " #" + std::to_string(e.id);
  if (e.last) out += " @" + std::to_string(e.last->at);
  if (e.kept.sort && e.kept.sort->key != "price") out += " by " + e.kept.sort->key;
  return out;
}

std::vector<std::string> summaries(const std::vector<MarketEntry>& list, bool with_ids = true) {
  std::vector<std::string> out;
  for (const auto& e : list) out.push_back(summary(e, with_ids));
  return out;
}

// "window:name" of each event, in order.
std::vector<std::string> event_list(const RecordingEventSender& events) {
  std::vector<std::string> out;
  for (const auto& e : events.events()) out.push_back(e.window + ":" + e.name);
  return out;
}

// A handled change sends exactly one event, to the main window, even if the store ends up as it
// was.
const std::vector<std::string> kAfterChange = {"main:market-past"};

// Goes through the program's own JSON text, so the argument has the form the command reads.
Json search_arg(const SearchDraft& draft) { return Json::parse(to_json_text(draft.search())); }

// Sets a store in memory, sends commands through the host, then compares three things: the store,
// the file loaded again, and the events sent.
class MarketPastCommands : public ::testing::Test {
 protected:
  MarketPastCommands() { host_.manage(shared_); }

  CommandAnswer call(const std::string& name, Json args) {
    return testing::call_command(host_, name, std::move(args), "main");
  }

  fs::path path() const { return data_ / "market-searches.json"; }

  // The store in memory, with the file not yet written.
  void set_store(MarketHistory store) {
    // The path decides where a command writes. The events are cleared last, so a test sees only
    // those sent after this point.
    store.path = path();
    shared_->market.market_history.replace(std::move(store));
    events_.clear();
  }
  // A copy, so later commands do not alter what a test already holds.
  MarketHistory store() { return shared_->market.market_history.copy(); }
  // Reads the file with the program's loader, independently of the store in memory.
  MarketHistory on_disk() const { return load_search_store<MarketSearch>(path()); }

  Json past() {
    CommandAnswer answer = call("market_past", Json::object());
    EXPECT_EQ(answer.kind, CommandAnswer::Kind::json);
    return read_json(answer.body).value();
  }

  // The order matters: data_ is made from folder_, shared_ from data_, and host_ from the three
  // above it. Destruction runs in reverse, so the temporary folder goes last.
  testing::TempFolder folder_;
  fs::path data_ = folder_.path() / "data";
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>(data_ / "config.json");
  RecordingEventSender events_;
  FakeShell shell_;
  TaskPool tasks_{2};
  CommandHost host_{events_, shell_, tasks_};
};

TEST_F(MarketPastCommands, SaveAndRenameChangeTheStoreAndItsFile) {
  std::vector<SearchDraft> thirty;
  // The saved A has id 1 and r0 to r29 have 2 to 31. Un-saving puts A in front under the next id,
  // 32, and the oldest, r29, falls off the end to keep the list at 30.
  std::vector<std::string> thirty_after = {"A 'Mine' #32"};
  for (int i = 0; i < 30; ++i) {
    thirty.push_back(S("r" + std::to_string(i)));
    if (i < 29) thirty_after.push_back("r" + std::to_string(i) + " #" + std::to_string(i + 2));
  }
  std::string forty_e;
  for (int i = 0; i < 40; ++i) forty_e += "\xC3\xA9";  // é, two bytes each
  // With " yyyyy" added this is 45 characters. The cut at 40 leaves the 39 letters and one blank,
  // which shows that blanks are trimmed before the cut and not again after it.
  const std::string thirty_nine(39, 'x');

  // Both lists before and after one command. Ids in the expected texts tell a kept entry from a
  // new one: a save copies recent #2 into saved as #3 and leaves #2 where it was, while an un-save
  // moves the entry and gives it a new id.
  struct Case {
    const char* what;
    std::vector<SearchDraft> saved, recent;
    std::string command;
    Json args;
    std::vector<std::string> saved_after, recent_after;
  };
  // An entry newly saved goes to the front of the saved list. A rename looks only among the saved
  // ids, so a recent entry's id is accepted as an argument but changes nothing.
  const Case cases[] = {
      {"saving a search saved with another sort changes nothing",
       {S("A").by("ilvl")},
       {},
       "market_save",
       {{"search", search_arg(S("A"))}, {"on", true}},
       {"A #1 by ilvl"},
       {}},
      {"saving copies the recent entry of the same search, its sort too",
       {S("B")},
       {S("A").named("Mine").at(5).by("ilvl")},
       "market_save",
       {{"search", search_arg(S("A"))}, {"on", true}},
       {"A 'Mine' #3 @5 by ilvl", "B #1"},
       {"A 'Mine' #2 @5 by ilvl"}},
      {"saving a search listed nowhere keeps it as given",
       {S("B")},
       {S("C")},
       "market_save",
       {{"search", search_arg(S("A").by("ilvl"))}, {"on", true}},
       {"A #3 by ilvl", "B #1"},
       {"C #2"}},
      {"un-saving moves the entry to the front of recent under a new id",
       {S("A").named("Mine").at(5)},
       {S("C")},
       "market_save",
       {{"search", search_arg(S("A"))}, {"on", false}},
       {},
       {"A 'Mine' #3 @5", "C #2"}},
      {"un-saving drops the entry when recent has the same search",
       {S("A").named("Mine").at(5)},
       {S("A").by("ilvl")},
       "market_save",
       {{"search", search_arg(S("A"))}, {"on", false}},
       {},
       {"A #2 by ilvl"}},
      {"un-saving a search not saved changes nothing",
       {S("B")},
       {},
       "market_save",
       {{"search", search_arg(S("A"))}, {"on", false}},
       {"B #1"},
       {}},
      {"30 recent stay 30 after an un-save",
       {S("A").named("Mine")},
       thirty,
       "market_save",
       {{"search", search_arg(S("A"))}, {"on", false}},
       {},
       thirty_after},
      {"a name loses its Unicode blanks",
       {S("A")},
       {},
       "market_rename",
       {{"entry", 1}, {"name", "\xC2\xA0 Boots \xE3\x80\x80"}},
       {"A 'Boots' #1"},
       {}},
      {"blanks only clear the name",
       {S("A").named("Old")},
       {},
       "market_rename",
       {{"entry", 1}, {"name", " \t "}},
       {"A #1"},
       {}},
      {"the search's own text clears the name",
       {S("A").named("Old")},
       {},
       "market_rename",
       {{"entry", 1}, {"name", " A "}},
       {"A #1"},
       {}},
      {"45 characters keep the first 40, not 40 bytes",
       {S("A")},
       {},
       "market_rename",
       {{"entry", 1}, {"name", forty_e + "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9"}},
       {"A '" + forty_e + "' #1"},
       {}},
      {"a blank left at the cut stays",
       {S("A")},
       {},
       "market_rename",
       {{"entry", 1}, {"name", thirty_nine + " yyyyy"}},
       {"A '" + thirty_nine + " ' #1"},
       {}},
      {"the id of a recent entry renames nothing",
       {S("A")},
       {S("B").named("Old")},
       "market_rename",
       {{"entry", 2}, {"name", "New"}},
       {"A #1"},
       {"B 'Old' #2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Takes away the file of the case before, so that finding one afterwards proves this command
    // wrote it. Removing a file that is not there is no error.
    fs::remove(path());
    set_store(store_of(c.saved, c.recent));
    // The answer is null whether or not anything changed; the page learns the outcome by listing
    // again.
    EXPECT_EQ(call(c.command, c.args).body, "null");
    EXPECT_EQ(summaries(store().saved), c.saved_after);
    EXPECT_EQ(summaries(store().recent), c.recent_after);
    // Written even when nothing changed; a load gives the ids anew.
    ASSERT_TRUE(fs::exists(path()));
    const MarketHistory read = on_disk();
    EXPECT_EQ(summaries(read.saved, false), summaries(store().saved, false));
    EXPECT_EQ(summaries(read.recent, false), summaries(store().recent, false));
    EXPECT_FALSE(store().unsaved);
    EXPECT_EQ(event_list(events_), kAfterChange);
  }
}

TEST_F(MarketPastCommands, PastListsTheRowsWithSortedKeys) {
  // A is saved as #1 and is also recent as #2 under another sort, so the recent row must still
  // read as saved. The recent row with empty text gets #3.
  MarketHistory listed = store_of({S("A").named("Mine").at(5)}, {S("A").by("ilvl"), S("")});
  // Emptied by hand, because a draft always has a filter, a mod and a sort. This row shows how
  // their absence is written: an empty object, an empty list and null.
  listed.recent[1].kept.filters.clear();
  listed.recent[1].kept.stats.clear();
  listed.recent[1].kept.sort.reset();
  set_store(std::move(listed));
  const std::string filters = R"("filters":{"ilvl":{"max":null,"min":80.0,"option":null}})";
  const std::string stats =
      R"("stats":[{"enabled":true,"id":"explicit.stat_3299347043","kind":"explicit","max":null,"min":40.0,)"
      R"("text":"# to maximum Life"}])";
  const std::string answer = R"({"at":5,"currency":{"image":null,"name":"Exalted Orb"},"league":"Standard",)"
                             R"("price":{"amount":5.0,"currency":"exalted"},"total":3})";
  // Compared as one text, so key order, nulls and number forms like 80.0 all count. The unnamed
  // row #2 shows its search text, A, as its name.
  EXPECT_EQ(call("market_past", Json::object()).body,
            R"({"full":false,"recent":[)"
            R"({"before":null,)" +
                filters +
                R"(,"id":2,"last":null,"name":"A","saved":true,)"
                R"("sort":{"down":false,"key":"ilvl"},)" +
                stats +
                R"(,"text":"A"},)"
                R"({"before":null,"filters":{},"id":3,"last":null,"name":"","saved":false,"sort":null,"stats":[],)"
                R"("text":""}],)"
                R"("saved":[{"before":null,)" +
                filters + R"(,"id":1,"last":)" + answer +
                R"(,"name":"Mine","saved":true,"sort":{"down":false,"key":"price"},)" + stats +
                R"(,"text":"A"}],"unsaved":false})");
  EXPECT_TRUE(events_.events().empty()) << "listing sends nothing";
  EXPECT_FALSE(fs::exists(path())) << "listing writes nothing";

  // Un-saving: the recent row of the same search is no longer saved.
  call("market_save", {{"search", search_arg(S("A"))}, {"on", false}});
  Json view = past();
  EXPECT_TRUE(view["saved"].empty());
  EXPECT_EQ(view["recent"][0]["saved"], false);

  // The saved list holds at most 100, so this store starts full.
  std::vector<SearchDraft> hundred;
  for (int i = 0; i < 100; ++i) hundred.push_back(S("s" + std::to_string(i)));
  set_store(store_of(hundred, {S("A")}));
  EXPECT_EQ(past()["full"], true);
  // The refusal is silent: the count stays at 100 and the recent row does not turn into a saved
  // one.
  call("market_save", {{"search", search_arg(S("A"))}, {"on", true}});
  EXPECT_EQ(store().saved.size(), 100u) << "a save while 100 are saved does nothing";
  EXPECT_EQ(past()["recent"][0]["saved"], false);
  // Un-saving is still allowed on a full list, and 99 entries make room again.
  call("market_save", {{"search", search_arg(S("s0"))}, {"on", false}});
  EXPECT_EQ(past()["full"], false);
}

// The folder refuses the write: root ignores a folder's mode, so a folder
// in the temporary file's place refuses it for anyone.
TEST_F(MarketPastCommands, FailedWriteKeepsTheChangeAndShowsUnsaved) {
  set_store(store_of({}, {S("A").at(5)}));
  // A good write comes first, so there is a known file to compare with later. The saved copy of
  // recent #1 gets id 2, the id renamed below.
  ASSERT_EQ(call("market_save", {{"search", search_arg(S("A"))}, {"on", true}}).body, "null");
  const std::string written = search_store_text(store());
  // Made while the folder can still be written to. The folder inside keeps this one from being
  // empty, so a plain remove or rename cannot clear it out of the way.
  fs::create_directories(data_ / "market-searches.json.tmp" / "blocker");
  ASSERT_EQ(::chmod(data_.c_str(), 0500), 0);

  // Drops the event of the save above, so the check below counts only the rename's.
  events_.clear();
  // A failed write does not make the command fail. It still answers null and sends its event, and
  // the flag alone tells the page that the file is behind.
  EXPECT_EQ(call("market_rename", {{"entry", 2}, {"name", "Mine"}}).body, "null");
  EXPECT_EQ(summaries(store().saved), std::vector<std::string>{"A 'Mine' #2 @5"}) << "the change stays in memory";
  EXPECT_TRUE(store().unsaved);
  EXPECT_EQ(past()["unsaved"], true);
  EXPECT_EQ(event_list(events_), kAfterChange);
  EXPECT_EQ(search_store_text(on_disk()), written) << "the file keeps the last good write";

  // The mode comes back first, since deleting inside the folder needs write permission on it; the
  // temporary folder's own cleanup needs it as well.
  ASSERT_EQ(::chmod(data_.c_str(), 0700), 0);
  fs::remove_all(data_ / "market-searches.json.tmp");
  // B is not listed, so the store stays the same, yet the command writes and brings the earlier
  // rename to disk.
  EXPECT_EQ(call("market_save", {{"search", search_arg(S("B"))}, {"on", false}}).body, "null");
  EXPECT_FALSE(store().unsaved) << "the next good write clears it, though nothing changed";
  EXPECT_EQ(past()["unsaved"], false);
  EXPECT_EQ(summaries(on_disk().saved, false), summaries(store().saved, false));
}

TEST_F(MarketPastCommands, AStoreThatFailedToLoadIsNeverWritten) {
  MarketHistory unloaded = store_of({}, {S("A")});
  unloaded.unsaved = true;
  // Skips set_store so that no path is given. The flag alone would not stop a write, as the
  // previous test shows by writing from an unsaved store; without a path the save changes memory
  // only and the flag stays set.
  shared_->market.market_history.replace(std::move(unloaded));
  EXPECT_EQ(call("market_save", {{"search", search_arg(S("A"))}, {"on", true}}).body, "null");
  EXPECT_EQ(store().saved.size(), 1u);
  EXPECT_TRUE(store().unsaved);
  EXPECT_EQ(past()["unsaved"], true);
  EXPECT_FALSE(fs::exists(path()));
}

TEST_F(MarketPastCommands, BadArgumentsChangeNothing) {
  // A valid search for the rows where another argument is at fault, so that the error can only be
  // about that one.
  const Json search = search_arg(S("A"));
  struct Case {
    const char* what;
    std::string command;
    Json args;
    std::string error_start;
  };
  // Values are not converted to fit: 1 is not taken for true, nor the text "1" for an id. A search
  // is checked inside as well, where a mod without its id spoils the whole argument.
  const Case cases[] = {
      {"save without a search", "market_save", {{"on", true}}, "command market_save missing required key search"},
      {"save with a search that is text",
       "market_save",
       {{"search", "A"}, {"on", true}},
       "invalid args `search` for command `market_save`"},
      {"save with a mod without its id",
       "market_save",
       {{"search", Json::parse(R"({"stats":[{"text":"# to maximum Life","kind":"explicit","enabled":true}]})")},
        {"on", true}},
       "invalid args `search` for command `market_save`"},
      {"save without on", "market_save", {{"search", search}}, "command market_save missing required key on"},
      {"save with a number for on",
       "market_save",
       {{"search", search}, {"on", 1}},
       "invalid args `on` for command `market_save`"},
      {"rename with a negative entry",
       "market_rename",
       {{"entry", -1}, {"name", "New"}},
       "invalid args `entry` for command `market_rename`"},
      {"rename with a fractional entry",
       "market_rename",
       {{"entry", 1.5}, {"name", "New"}},
       "invalid args `entry` for command `market_rename`"},
      {"rename with a text entry",
       "market_rename",
       {{"entry", "1"}, {"name", "New"}},
       "invalid args `entry` for command `market_rename`"},
      {"rename without a name", "market_rename", {{"entry", 1}}, "command market_rename missing required key name"},
      {"rename with null for a name",
       "market_rename",
       {{"entry", 1}, {"name", nullptr}},
       "invalid args `name` for command `market_rename`"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh store and an empty event list for each row, so a change made by one bad call cannot
    // hide in the next.
    set_store(store_of({S("A")}, {S("B")}));
    CommandAnswer answer = call(c.command, c.args);
    EXPECT_EQ(answer.kind, CommandAnswer::Kind::error);
    // Only the start is compared; what follows it in the message may differ from fault to fault.
    EXPECT_EQ(answer.body.substr(0, c.error_start.size()), c.error_start) << answer.body;
    EXPECT_EQ(summaries(store().saved), std::vector<std::string>{"A #1"});
    EXPECT_EQ(summaries(store().recent), std::vector<std::string>{"B #2"});
    // No call in this test is accepted, so the file must never appear, and no event may tell the
    // page to read the lists again.
    EXPECT_FALSE(fs::exists(path()));
    EXPECT_TRUE(events_.events().empty());
  }
}

}  // namespace
}  // namespace brindlet
