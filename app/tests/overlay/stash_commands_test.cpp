// Under ThreadSanitizer: StashCommandsRace
//
// The stash list commands through the command table, over a real
// stash-searches.json in a private folder: the text of a search with and
// without the trade site's stat list, the list with its texts, and keeping
// and forgetting searches, with the store's refusals and a failed write.
#include "overlay/stash_commands.h"

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "market/stash_mod_texts.h"
#include "overlay/stash_store.h"
#include "overlay/stash_text.h"
#include "support/command_call.h"
#include "support/english_stats.h"
#include "support/fake_shell.h"
#include "support/temp_folder.h"
#include "support/test_data.h"

namespace brindlet {
namespace {

namespace fs = std::filesystem;

// The tests compare the whole message, so a change of wording in the commands has to be made here
// too.
constexpr std::string_view kUnread = "This list can't be read, so nothing is changed. Restart the app.";
constexpr std::string_view kNotSaved =
    "Your changes couldn't be saved. Check that your disk isn't full, then try again.";
constexpr std::string_view kFull = "You have 50 saved searches. Remove one first.";

// One row with a minimum of 70; "any" and "max" are left out and take their defaults. The texts
// pass through to_json_text, so tabs, line ends and accented letters arrive properly quoted.
Json search_json(std::string name, std::string row_text = "# to maximum Life") {
  return read_json(R"({"name":)" + to_json_text(name) + R"(,"rows":[{"text":)" + to_json_text(row_text) +
                   R"(,"min":70,"not":false}]})")
      .value();
}

// Each test sends commands through the real command table and compares three views of the result:
// the answer, the store in memory and the bytes of the file. Tests about the list call load first,
// after writing any file they want to start from.
class StashCommands : public ::testing::Test {
 protected:
  // The receiving end stays with the fixture, so a price request made by a command waits there for
  // the test to look at instead of being carried out.
  StashCommands() {
    auto [sender, receiver] = make_channel<TradeJob>();
    shared_->trade.price_requests = std::move(sender);
    jobs_ = std::move(receiver);
    host_.manage(shared_);
  }

  fs::path file() const { return folder_.path() / "stash-searches.json"; }

  // Binary mode keeps the bytes as given, since the tests compare the file exactly.
  void write_file(const std::string& bytes) { std::ofstream(file(), std::ios::binary) << bytes; }
  std::string file_bytes() const {
    std::ifstream in(file(), std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
  }
  // The store as the program's start leaves it over the folder.
  void load() { shared_->overlay.stash_store.replace(load_stashes(folder_.path())); }
  Stashes held() { return shared_->overlay.stash_store.copy().stashes; }

  // Until this is called there is no stat list, which is the state a test starts in.
  void give_stats() {
    auto data = std::make_shared<TradeData>();
    data->stats = testing::english_stat_index();
    shared_->trade.trade_data.replace(data);
  }

  CommandAnswer call(const std::string& name, Json args = Json::object()) {
    return testing::call_command(host_, name, std::move(args), "overlay");
  }
  // The id is a Json value so that a test can pass null. A missing key is a separate case, which
  // keep_new covers.
  CommandAnswer keep(Json id, Json search) {
    Json args = Json::object();
    args["id"] = std::move(id);
    args["search"] = std::move(search);
    return call("stash_keep", std::move(args));
  }
  CommandAnswer keep_new(Json search) {
    Json args = Json::object();
    args["search"] = std::move(search);
    return call("stash_keep", std::move(args));
  }
  CommandAnswer forget(std::uint64_t id) {
    Json args = Json::object();
    args["id"] = id;
    return call("stash_forget", std::move(args));
  }

  testing::TempFolder folder_{"brindlet-stash"};
  // The config path leads nowhere on purpose. The stash file's place comes from the folder given
  // to load_stashes, not from this path.
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>("/nonexistent/brindlet-test/config.json");
  RecordingEventSender events_;
  FakeShell shell_;
  TaskPool tasks_{2};
  CommandHost host_{events_, shell_, tasks_};
  Receiver<TradeJob> jobs_;
};

TEST_F(StashCommands, TextOfASearchUsesTheStatListOnceItIsThere) {
  BRINDLET_NEEDS_SHARED_DATA();
  const StashSearch search = read_as<StashSearch>(search_json("Life")).value();
  const std::string bare = stash_search_text(search, {});
  const std::string told = stash_search_text(search, known_mod_texts(testing::english_stat_index().entries));
  // If both texts were equal, the answers below would match whether or not the command used the
  // list.
  ASSERT_NE(bare, told) << "the search must need the other mod texts to be told apart";

  Json args = Json::object();
  args["search"] = search_json("Life");
  CommandAnswer without = call("stash_text", args);
  ASSERT_EQ(without.kind, CommandAnswer::Kind::json) << without.body;
  EXPECT_EQ(without.body, to_json_text(bare));
  // The command answers at once with the plain text and leaves the request in the channel; it
  // doesn't wait for the list.
  EXPECT_EQ(jobs_.try_recv()->kind, TradeJob::Kind::refresh) << "the missing list is asked for";

  give_stats();
  EXPECT_EQ(call("stash_text", args).body, to_json_text(told));
  EXPECT_TRUE(events_.events().empty());
}

TEST_F(StashCommands, TextReadsEverySearchFormAndRefusesAFaultyOne) {
  // No stat list is given in this test, so the expected text is built with no known mod texts.
  const std::string life = to_json_text(stash_search_text(read_as<StashSearch>(search_json("Life")).value(), {}));
  struct Case {
    const char* args;
    std::optional<std::string> answer;  // none for an argument error
  };
  // The accepted forms are an object, with absent fields taking defaults, and an array in field
  // order: name, any, then rows of text, min, max and not. A search without rows gives the empty
  // text. The refused ones are a missing or null search, a row without "not", a text that is a
  // number, and a bare string.
  for (const Case& c : {
           Case{R"({"search":{"name":"Empty","rows":[]}})", R"("")"},
           Case{R"({"search":{}})", R"("")"},
           Case{R"({"search":["Life",false,[["# to maximum Life",70,null,false]]]})", life},
           Case{R"({})", std::nullopt},
           Case{R"({"search":null})", std::nullopt},
           Case{R"({"search":{"rows":[{"text":"Life"}]}})", std::nullopt},
           Case{R"({"search":{"rows":[{"text":5,"not":false}]}})", std::nullopt},
           Case{R"({"search":"Life"})", std::nullopt},
       }) {
    CommandAnswer answer = call("stash_text", read_json(c.args).value());
    if (c.answer) {
      EXPECT_EQ(answer.kind, CommandAnswer::Kind::json) << c.args;
      EXPECT_EQ(answer.body, *c.answer) << c.args;
    } else {
      EXPECT_EQ(answer.kind, CommandAnswer::Kind::error) << c.args;
      // An argument error must name both the command and the argument.
      EXPECT_NE(answer.body.find("stash_text"), std::string::npos) << answer.body;
      EXPECT_NE(answer.body.find("search"), std::string::npos) << answer.body;
    }
  }
}

TEST_F(StashCommands, ViewListsTheKeptSearchesWithTheirTexts) {
  BRINDLET_NEEDS_SHARED_DATA();
  load();
  EXPECT_EQ(call("stash_view").body, R"({"unread":false,"all":[]})");

  give_stats();
  ASSERT_EQ(keep_new(search_json("Life")).body, "1");
  ASSERT_EQ(keep_new(read_json(R"({"name":"Res","any":true,"rows":[{"text":"#% to Fire Resistance","min":30.5,)"
                               R"("max":null,"not":true},{"text":"Ring","min":null,"max":2,"not":false}]})")
                         .value())
                .body,
            "2");
  const std::string text = call("stash_view").body;
  // The numbers show how limits are written: 30.5 stays, the given 2 becomes 2.0, and an absent
  // limit is null.
  EXPECT_TRUE(text.starts_with(R"({"unread":false,"all":[{"id":2,"name":"Res","any":true,"rows":[)"
                               R"({"text":"#% to Fire Resistance","min":30.5,"max":null,"not":true},)"
                               R"({"text":"Ring","min":null,"max":2.0,"not":false}],"written":")"))
      << text;
  const Json view = read_json(text).value();
  ASSERT_EQ(view["all"].size(), 2u);
  for (std::size_t i = 0; i < 2; ++i) {
    const Json& listed = view["all"][i];
    // With two searches the ids run 2, 1, so index i has id 2 - i.
    EXPECT_EQ(listed["id"], 2 - i) << "newest first";
    Json args = Json::object();
    // The listed entry is sent back as it is, with its extra "id" and "written" keys, and must
    // still be read as a search.
    args["search"] = listed;
    EXPECT_EQ(to_json_text(listed["written"].get<std::string>()), call("stash_text", args).body)
        << "the list's text is what stash_text answers";
    EXPECT_FALSE(listed["written"].get<std::string>().empty());
  }
  EXPECT_TRUE(events_.events().empty());
}

TEST_F(StashCommands, KeepAddsReplacesByIdAndGivesAGoneIdANewOne) {
  load();
  EXPECT_FALSE(fs::exists(file()));
  EXPECT_EQ(keep(Json(), search_json("  Life  ")).body, "1") << "a null id is a new search";
  // The exact bytes fix the file's form: the counter first, the name trimmed, 70 written as 70.0
  // and the defaults spelled out.
  EXPECT_EQ(file_bytes(), R"({"last":1,"all":[{"id":1,"name":"Life","any":false,"rows":[{"text":"# to maximum Life",)"
                          R"("min":70.0,"max":null,"not":false}]}]})");
  EXPECT_EQ(keep_new(search_json("Second")).body, "2") << "a missing id is a new search";
  EXPECT_EQ(keep_new(read_json(R"({})").value()).body, "3") << "an empty search is kept as given";

  // The first search of id 1 changes in its place.
  EXPECT_EQ(keep(Json(1), search_json("Life again", "Ring")).body, "1");
  Stashes now = held();
  ASSERT_EQ(now.all.size(), 3u);
  EXPECT_EQ(now.last, 3u);
  // The list runs 3, 2, 1, so id 1 is last. An edit neither moves it to the front nor raises the
  // counter, which stays at 3.
  EXPECT_EQ(now.all[2].id, 1u);
  EXPECT_EQ(now.all[2].search.name, "Life again");
  EXPECT_EQ(now.all[2].search.rows.at(0).text, "Ring");
  EXPECT_EQ(now.all[0].search, StashSearch{});

  // An id no longer listed is never handed out again.
  ASSERT_EQ(forget(3).kind, CommandAnswer::Kind::json);
  // After the removal of 3 the counter still stands at 3. Keeping under the gone id therefore adds
  // a new search with 4, at the front, and doesn't bring 3 back.
  EXPECT_EQ(keep(Json(3), search_json("Back")).body, "4");
  now = held();
  ASSERT_EQ(now.all.size(), 3u);
  EXPECT_EQ(now.all[0].id, 4u);
  EXPECT_EQ(now.all[0].search.name, "Back");
  EXPECT_EQ(read_stashes(file_bytes()).value().all.size(), 3u) << "the file follows memory";
  EXPECT_TRUE(events_.events().empty());
}

TEST_F(StashCommands, KeepTrimsAndCutsTheNameByCharacters) {
  load();
  // These are 70 characters in 71 bytes, as é takes two. Cut at 60 characters, 61 bytes remain; a
  // cut at 60 bytes would split the é and leave broken UTF-8.
  const std::string seventy = std::string(59, 'a') + "\xC3\xA9" + std::string(10, 'b');  // é is the 60th
  struct Case {
    std::string given, kept;
  };
  for (const Case& c :
       {Case{"\t Life \n", "Life"}, Case{seventy, std::string(59, 'a') + "\xC3\xA9"}, Case{"   ", ""}}) {
    CommandAnswer id = keep_new(search_json(c.given));
    ASSERT_EQ(id.kind, CommandAnswer::Kind::json) << id.body;
    // A new search goes to the front, so index 0 is the one just kept. A name of nothing but
    // blanks becomes empty and is still accepted.
    EXPECT_EQ(held().all.at(0).search.name, c.kept);
  }
}

TEST_F(StashCommands, FiftySearchesAreTheMostButEditingStillWorks) {
  Stashes many;
  many.last = 60;
  // The 49 searches have ids 49 down to 1 while the counter stands at 60. The next id must be 61,
  // which shows that it comes from the counter and not from the number of searches or the highest
  // id.
  for (std::uint64_t id = 49; id >= 1; --id) many.all.push_back({id, {"s" + std::to_string(id), false, {}}});
  write_file(stashes_text(many));
  load();
  EXPECT_EQ(keep_new(search_json("Fiftieth")).body, "61");
  ASSERT_EQ(held().all.size(), 50u);
  const std::string full = file_bytes();

  CommandAnswer refused = keep(Json(), search_json("One more"));
  EXPECT_EQ(refused.kind, CommandAnswer::Kind::error);
  EXPECT_EQ(refused.body, kFull);
  EXPECT_EQ(file_bytes(), full);
  // The refusal comes before an id is taken, so the counter keeps 61.
  EXPECT_EQ(held().last, 61u);

  // An edit adds no entry, so the limit doesn't apply to it.
  EXPECT_EQ(keep(Json(61), search_json("Fiftieth edited")).body, "61");
  EXPECT_EQ(held().all.at(0).search.name, "Fiftieth edited");
  EXPECT_EQ(held().all.size(), 50u);
}

TEST_F(StashCommands, ACounterWithNoIdLeftRefusesANewSearchOnly) {
  // The counter holds the largest 64-bit unsigned number, 2^64 - 1. One more would wrap round to 0
  // and start giving out ids anew. The entry has no "any" and no "rows", which is still a readable
  // search.
  write_file(R"({"last":18446744073709551615,"all":[{"id":7,"name":"Old"}]})");
  load();
  const std::string before = file_bytes();
  CommandAnswer refused = keep_new(search_json("New"));
  EXPECT_EQ(refused.kind, CommandAnswer::Kind::error);
  EXPECT_EQ(refused.body, kNotSaved);
  EXPECT_EQ(file_bytes(), before);
  EXPECT_EQ(held().all.size(), 1u);
  // Replacing takes no new id, so it works with the counter used up.
  EXPECT_EQ(keep(Json(7), search_json("Renamed")).body, "7");
}

TEST_F(StashCommands, ForgetRemovesEverySearchOfTheIdAndWritesAlways) {
  write_file(R"({"last":5,"all":[{"id":5,"name":"a"},{"id":2,"name":"b"},{"id":5,"name":"c"},{"id":1,"name":"d"}],)"
             R"("extra":true})");
  load();
  EXPECT_EQ(forget(9).body, "null");
  // The rewrite leaves its marks: the unknown "extra" key is gone and the missing "any" and "rows"
  // are filled in, while the doubled id 5 stays.
  EXPECT_EQ(file_bytes(), R"({"last":5,"all":[{"id":5,"name":"a","any":false,"rows":[]},)"
                          R"({"id":2,"name":"b","any":false,"rows":[]},{"id":5,"name":"c","any":false,"rows":[]},)"
                          R"({"id":1,"name":"d","any":false,"rows":[]}]})")
      << "an unknown id still rewrites the file";
  // A hand-edited file may give two searches one id: a keep edits the first.
  EXPECT_EQ(keep(Json(5), search_json("a2")).body, "5");
  EXPECT_EQ(held().all[0].search.name, "a2");
  EXPECT_EQ(held().all[2].search.name, "c");

  EXPECT_EQ(forget(5).body, "null");
  // Both searches with id 5 are gone, first and third, and the others keep their order. The
  // counter stays at 5, so the id is not given out again.
  const Stashes now = held();
  ASSERT_EQ(now.all.size(), 2u);
  EXPECT_EQ(now.all[0].search.name, "b");
  EXPECT_EQ(now.all[1].search.name, "d");
  EXPECT_EQ(now.last, 5u);
  EXPECT_EQ(read_stashes(file_bytes()).value().all.size(), 2u);

  // Null means a new search for stash_keep, but here there is nothing it could mean, so it is
  // refused like a missing id.
  CommandAnswer missing = call("stash_forget", read_json(R"({"id":null})").value());
  EXPECT_EQ(missing.kind, CommandAnswer::Kind::error) << "the id of stash_forget is required";
  EXPECT_EQ(call("stash_forget").kind, CommandAnswer::Kind::error);
  EXPECT_TRUE(events_.events().empty());
}

TEST_F(StashCommands, AnUnreadListRefusesEveryChangeAndIsNeverWritten) {
  // An id can't be negative, and this one bad entry makes the whole list unread rather than being
  // skipped. Saving from the then empty store would wipe what the user has in the file.
  const std::string bad = R"({"last":1,"all":[{"id":-1}]})";
  write_file(bad);
  load();
  for (CommandAnswer answer : {keep_new(search_json("Life")), keep(Json(1), search_json("Life")), forget(1)}) {
    EXPECT_EQ(answer.kind, CommandAnswer::Kind::error);
    EXPECT_EQ(answer.body, kUnread);
  }
  EXPECT_EQ(file_bytes(), bad);
  // The write must not even have begun: its side file is absent as well.
  EXPECT_FALSE(fs::exists(folder_.path() / "stash-searches.json.new"));
  EXPECT_EQ(call("stash_view").body, R"({"unread":true,"all":[]})");
}

TEST_F(StashCommands, AFailedWriteLeavesMemoryAndFileAsTheyWere) {
  load();
  ASSERT_EQ(keep_new(search_json("Life")).body, "1");
  const std::string before = file_bytes();
  const Stashes held_before = held();
  // A save goes through this side file. A folder of the same name can't be opened for writing, so
  // each save fails there, before the real file is touched.
  fs::create_directory(folder_.path() / "stash-searches.json.new");
  // All three commands have run before the first check, since the list in braces is built first.
  // The checks therefore cover the adding, the edit and the removal together.
  for (CommandAnswer answer : {keep_new(search_json("New")), keep(Json(1), search_json("Edit")), forget(1)}) {
    EXPECT_EQ(answer.kind, CommandAnswer::Kind::error);
    EXPECT_EQ(answer.body, kNotSaved);
    EXPECT_EQ(file_bytes(), before);
    const Stashes now = held();
    EXPECT_EQ(now.last, held_before.last);
    ASSERT_EQ(now.all.size(), 1u);
    EXPECT_EQ(now.all[0].search, held_before.all[0].search);
  }
  fs::remove(folder_.path() / "stash-searches.json.new");
  // The failed attempt left the counter at 1, so the next id is 2.
  EXPECT_EQ(keep_new(search_json("New")).body, "2") << "the failed new search used up no id";
}

// Four pages keeping, renaming and forgetting searches at once while a fifth
// reads the list: every id is handed out once, every change lands, and
// stash-searches.json holds what the store holds.
TEST(StashCommandsRace, PagesChangingSearchesAtOnceLeaveOneStoreAndItsFile) {
  constexpr int kPages = 4;
  constexpr int kEach = 6;
  testing::TempFolder folder("brindlet-stash-race");
  auto shared = std::make_shared<Shared>(folder.path() / "config.json");
  auto [sender, jobs] = make_channel<TradeJob>();  // the stat list the view asks for
  shared->trade.price_requests = std::move(sender);
  shared->overlay.stash_store.replace(load_stashes(folder.path()));
  RecordingEventSender events;
  FakeShell shell;
  TaskPool tasks{4};
  CommandHost host{events, shell, tasks};
  host.manage(shared);
  auto call = [&](const std::string& name, Json args) {
    return testing::call_command(host, name, std::move(args), "overlay");
  };

  // Each page writes only to its own element, and the outer vectors have their full size before
  // the threads start, so they need no lock.
  std::vector<std::vector<std::uint64_t>> added(kPages);
  std::vector<std::map<std::uint64_t, std::string>> kept(kPages);  // id: name
  std::vector<std::thread> pages;
  for (int p = 0; p < kPages; ++p) {
    // The page number is captured by value, as the loop changes p while the threads run.
    pages.emplace_back([&, p] {
      for (int i = 0; i < kEach; ++i) {
        const std::string name = "page " + std::to_string(p) + " search " + std::to_string(i);
        CommandAnswer answer = call("stash_keep", Json{{"search", search_json(name)}});
        // In a thread, ASSERT leaves only this function; the page stops and the join below still
        // works.
        ASSERT_EQ(answer.kind, CommandAnswer::Kind::json) << answer.body;
        const std::uint64_t id = std::stoull(answer.body);
        added[p].push_back(id);
        EXPECT_EQ(call("stash_keep", Json{{"id", id}, {"search", search_json(name + " again")}}).body,
                  std::to_string(id));
        // Searches 0, 2 and 4 of each page are forgotten, 1, 3 and 5 stay under their changed
        // name. That leaves 3 per page, 12 in all.
        if (i % 2 == 0) {
          EXPECT_EQ(call("stash_forget", Json{{"id", id}}).body, "null");
        } else {
          kept[p][id] = name + " again";
        }
      }
    });
  }
  std::atomic<bool> changing{true};
  std::thread reader([&] {
    while (changing.load()) {
      // The reader may meet the list in any state between two changes, so it checks only what
      // holds in each of them: the answer is valid JSON and no id is listed twice.
      auto view = read_json(call("stash_view", Json::object()).body);
      ASSERT_TRUE(view);
      std::set<std::uint64_t> ids;
      for (const Json& kept_one : (*view)["all"]) {
        EXPECT_TRUE(ids.insert(kept_one["id"].get<std::uint64_t>()).second);
      }
    }
  });
  // The pages are joined first, so that the reader goes on for as long as changes are being made.
  // Only then is it told to stop.
  for (std::thread& page : pages) page.join();
  changing = false;
  reader.join();

  std::set<std::uint64_t> handed_out;
  std::map<std::uint64_t, std::string> expected;
  for (int p = 0; p < kPages; ++p) {
    handed_out.insert(added[p].begin(), added[p].end());
    expected.insert(kept[p].begin(), kept[p].end());
  }
  // A set drops duplicates, so an id given out twice would make it smaller than 4 * 6 = 24.
  EXPECT_EQ(handed_out.size(), static_cast<std::size_t>(kPages * kEach)) << "an id was handed out twice";

  const Stashes live = shared->overlay.stash_store.copy().stashes;
  // Edits and removals take no ids, so the counter ends at exactly 24.
  EXPECT_EQ(live.last, static_cast<std::uint64_t>(kPages * kEach));
  std::map<std::uint64_t, std::string> held;
  for (const KeptStash& one : live.all) held[one.id] = one.search.name;
  // Compared by id and name, not by place: the order of the list depends on how the pages happened
  // to take turns.
  EXPECT_EQ(held, expected);

  // Read afresh from the disk. Here the order does count, because the file must be the last state
  // of this very store; a save overtaken by an older one would show as a difference.
  const Stashes saved = load_stashes(folder.path()).stashes;
  EXPECT_EQ(saved.last, live.last);
  ASSERT_EQ(saved.all.size(), live.all.size());
  for (std::size_t i = 0; i < saved.all.size(); ++i) {
    EXPECT_EQ(saved.all[i].id, live.all[i].id);
    EXPECT_EQ(saved.all[i].search, live.all[i].search);
  }
}

}  // namespace
}  // namespace brindlet
