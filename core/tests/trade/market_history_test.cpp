// The saved and recent market-search store (market-searches.json).
#include "market/market_past.h"

#include <gtest/gtest.h>

#include "support/temp_folder.h"
#include "support/test_files.h"

namespace brindlet {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// The filters go in as rarity, Zeta, ilvl but are written as Zeta, ilvl, rarity: byte order, where
// capitals come before small letters. One stat has a minimum and no further ids, the other a
// further id and no bounds, so both written forms are covered.
MarketSearch bow_search() {
  MarketSearch s;
  s.text = "Expert Bombard Crossbow";
  s.filters["rarity"] = MarketFilter{std::nullopt, std::nullopt, "rare"};
  s.filters["Zeta"] = MarketFilter{1.0, std::nullopt, std::nullopt};
  s.filters["ilvl"] = MarketFilter{75.0, 86.0, std::nullopt};
  s.stats = {MarketStat{"explicit.stat_1509134228",
                        {},
                        "#% increased Physical Damage",
                        ModKind::explicit_,
                        100.0,
                        std::nullopt,
                        true},
             MarketStat{"pseudo.pseudo_total_life",
                        {"explicit.stat_3299347043"},
                        "+# total maximum Life",
                        ModKind::pseudo,
                        std::nullopt,
                        std::nullopt,
                        false}};
  s.sort = Sort{"price", false};
  return s;
}

Answer priced(std::uint64_t at, double amount) {
  return Answer{at, "Standard", 12, Price{amount, "divine"}, Currency{"Divine Orb", std::nullopt}};
}

// Leaves name, id and before at their defaults. Without the second argument the entry has no
// answer yet, which is written as null.
MarketEntry entry_of(MarketSearch s, std::optional<Answer> last = {}) {
  MarketEntry e;
  e.kept = std::move(s);
  e.last = std::move(last);
  return e;
}

TEST(MarketHistoryFile, EntryKeysInWrittenOrder) {
  MarketHistory store;
  store.saved.push_back(entry_of(bow_search(), priced(1767225600000, 1)));
  store.saved.back().name = "bows";
  store.recent.push_back(entry_of(MarketSearch{}));
  // Compared as one string because key order is part of the format. The first stat has no "also"
  // key since its list is empty, and no id is written for an entry.
  EXPECT_EQ(search_store_text(store),
            R"({"saved":[{"name":"bows","text":"Expert Bombard Crossbow","filters":{)"
            R"("Zeta":{"min":1.0,"max":null,"option":null},"ilvl":{"min":75.0,"max":86.0,"option":null},)"
            R"("rarity":{"min":null,"max":null,"option":"rare"}},"stats":[)"
            R"({"id":"explicit.stat_1509134228","text":"#% increased Physical Damage","kind":"explicit",)"
            R"("min":100.0,"max":null,"enabled":true},)"
            R"({"id":"pseudo.pseudo_total_life","also":["explicit.stat_3299347043"],"text":"+# total maximum Life",)"
            R"("kind":"pseudo","min":null,"max":null,"enabled":false}],"sort":{"key":"price","down":false},)"
            R"("last":{"at":1767225600000,"league":"Standard","total":12,"price":{"amount":1.0,"currency":"divine"},)"
            R"("currency":{"name":"Divine Orb","image":null}},"before":null}],)"
            R"("recent":[{"name":null,"text":"","filters":{},"stats":[],"sort":null,"last":null,"before":null}]})");
}

TEST(MarketHistoryFile, WrittenStoreReadsBackEqualAndWritesByteIdentical) {
  TempFolder dir;
  const fs::path path = dir.path() / "market-searches.json";
  // Nothing is at the path yet. The load still gives a usable store that remembers the path, which
  // is where the later save, given just the store, takes it from.
  MarketHistory store = load_search_store<MarketSearch>(path);
  store.saved.push_back(entry_of(bow_search()));
  MarketSearch other = bow_search();
  other.text = "Gold Ring \xE2\x80\x94 \"cheap\"";
  other.sort.reset();
  // The newest goes first in recent: after both calls other is at 0 and the bow search at 1. Their
  // texts differ, so the second does not replace the first.
  record_answer(store, bow_search(), priced(5, 2.5));
  record_answer(store, other, Answer{6, "Hardcore", 0, std::nullopt, std::nullopt});
  save_search_store(store);
  ASSERT_FALSE(store.unsaved);
  const std::string first = testing::read_file(path.string());

  MarketHistory again = load_search_store<MarketSearch>(path);
  EXPECT_FALSE(fs::exists(dir.path() / "market-searches.broken.json"));
  ASSERT_EQ(again.saved.size(), 1u);
  ASSERT_EQ(again.recent.size(), 2u);
  EXPECT_EQ(again.saved[0].kept, store.saved[0].kept);
  EXPECT_EQ(again.saved[0].last, store.saved[0].last);
  EXPECT_EQ(again.recent[0].kept, other);
  EXPECT_EQ(again.recent[1].last, priced(5, 2.5));
  // Ids are not in the file but counted up on load, saved entries first: the saved one gets 1, the
  // recent ones 2 and 3.
  EXPECT_EQ(again.recent[1].id, 3u);
  // The result is false when the write succeeded. A load and save without changes must leave the
  // file's bytes as they were.
  ASSERT_FALSE(write_search_store(again, path));
  EXPECT_EQ(testing::read_file(path.string()), first);
}

TEST(MarketHistoryLoad, EntriesThatReadAndEntriesLeftOut) {
  TempFolder dir;
  const fs::path path = dir.path() / "market-searches.json";
  const std::string good = R"({"name":"x","text":"Bow","filters":{},"stats":[],"sort":null,"last":null})";
  // Each entry is judged alone: one that cannot be read is dropped without losing its neighbours.
  // Of these ten, the ones at 0, 1, 2, 7 and 9 stay and become saved[0] to saved[4].
  const std::string entries[] = {
      good,
      R"({"name":null})",                                                       // reads as the empty search
      R"({"text":"a","text2":1,"id":7})",                                       // unknown keys skipped
      R"({"stats":null})",                                                      // left out
      R"({"text":null})",                                                       // left out
      R"({"sort":{"key":"price"}})",                                            // left out
      R"({"stats":[{"id":"a","text":"t","kind":"Explicit","enabled":true}]})",  // left out
      R"({"stats":[{"id":"a","text":"t","kind":{"rune":null},"enabled":true}]})",
      R"({"name":3,"text":"Bow"})",  // left out
      R"({"filters":{"quality":{}},"before":{"at":1,"league":"S","total":0}})",
  };
  std::string list;
  for (const std::string& e : entries) list += (list.empty() ? "" : ",") + e;
  const std::string bytes = R"({"saved":[)" + list + R"(],"recent":[]})";
  testing::write_file(path, bytes);

  MarketHistory store = load_search_store<MarketSearch>(path);
  ASSERT_EQ(store.saved.size(), 5u);
  EXPECT_EQ(store.saved[0].name, "x");
  EXPECT_EQ(store.saved[1].kept, MarketSearch{});
  EXPECT_FALSE(store.saved[1].kept.sort);
  EXPECT_EQ(store.saved[2].kept.text, "a");
  EXPECT_EQ(store.saved[3].kept.stats.at(0).kind, ModKind::rune);
  EXPECT_EQ(store.saved[4].kept.filters.at("quality"), MarketFilter{});
  EXPECT_TRUE(store.saved[4].before);
  // Ids go to the entries that were kept, so the count ends at 5 rather than 10, and the "id":7 in
  // the third entry has no effect.
  EXPECT_EQ(store.last_id, 5u);
  // Dropped entries would be lost at the next save, so the file's original bytes are kept beside
  // it.
  EXPECT_EQ(testing::read_file((dir.path() / "market-searches.broken.json").string()), bytes);
  EXPECT_EQ(store.path, path);
}

TEST(MarketHistoryRecord, AnotherSortReplacesTheRecentEntryAndAnswersTheKeptOne) {
  MarketHistory store;
  MarketSearch by_price = bow_search();
  MarketSearch by_date = bow_search();
  by_date.sort = Sort{"indexed", true};
  // The same search is saved twice, so an answer has to reach both entries, not just the first
  // match.
  store.saved = {entry_of(by_price, priced(1, 10)), entry_of(by_price, priced(1, 10))};
  MarketSearch unrelated = bow_search();
  unrelated.stats[0].min = 90.0;
  record_answer(store, by_price, priced(2, 10));
  record_answer(store, unrelated, priced(3, 9));
  // Same search as by_price apart from the sort, so it takes over that recent entry and moves to
  // the front. The saved entries get the answer but keep their own sort.
  record_answer(store, by_date, priced(4, 12));
  ASSERT_EQ(store.recent.size(), 2u);
  EXPECT_EQ(store.recent[0].kept.sort, by_date.sort);
  EXPECT_EQ(store.recent[1].kept, unrelated);
  for (const MarketEntry& kept : store.saved) {
    EXPECT_EQ(kept.kept.sort, by_price.sort);
    EXPECT_EQ(kept.last->at, 4u);
    ASSERT_TRUE(kept.before);
    // Answer 2 has the price of answer 1 and just refreshes last. Answer 4 changes the price from
    // 10 to 12, so answer 2, the last one at 10, moves to before.
    EXPECT_EQ(kept.before->at, 2u) << "the newest earlier answer at another price";
  }
  // Forty different texts go through a list that holds 30, so 0 to 9 and the two earlier entries
  // fall off the back, leaving 39 first and 10 last.
  for (int i = 0; i < 40; ++i) {
    MarketSearch s;
    s.text = std::to_string(i);
    record_answer(store, s, priced(10 + i, 1));
  }
  ASSERT_EQ(store.recent.size(), 30u);
  EXPECT_EQ(store.recent.front().kept.text, "39");
  EXPECT_EQ(store.recent.back().kept.text, "10");
}

TEST(MarketSameSearch, SortIsIgnoredAndEverythingElseCounts) {
  const MarketEntry stored = entry_of(bow_search());
  struct Case {
    const char* what;
    void (*edit)(MarketSearch&);
    bool same;
  };
  const Case cases[] = {
      {"unchanged", [](MarketSearch&) {}, true},
      {"another sort",
       [](MarketSearch& s) {
         s.sort = Sort{"indexed", true};
       },
       true},
      {"no sort", [](MarketSearch& s) { s.sort.reset(); }, true},
      {"text case", [](MarketSearch& s) { s.text = "expert Bombard Crossbow"; }, false},
      {"text with a blank", [](MarketSearch& s) { s.text += " "; }, false},
      {"one stat's minimum", [](MarketSearch& s) { s.stats[0].min = 101.0; }, false},
      {"two stat lines swapped", [](MarketSearch& s) { std::swap(s.stats[0], s.stats[1]); }, false},
      {"a stat's further ids", [](MarketSearch& s) { s.stats[1].also.clear(); }, false},
      {"a stat turned off", [](MarketSearch& s) { s.stats[0].enabled = false; }, false},
      {"a filter's option", [](MarketSearch& s) { s.filters["rarity"].option = "unique"; }, false},
      {"one more filter", [](MarketSearch& s) { s.filters["quality"] = {}; }, false},
      {"a filter dropped", [](MarketSearch& s) { s.filters.erase("ilvl"); }, false},
  };
  for (const Case& c : cases) {
    // A fresh copy for each case keeps one edit from carrying over into the next.
    MarketSearch s = bow_search();
    c.edit(s);
    EXPECT_EQ(same_search(s, stored), c.same) << c.what;
  }
  // NaN is unequal to itself, so a search with such a bound does not even match an entry made from
  // it.
  MarketSearch nan = bow_search();
  nan.stats[0].min = std::nan("");
  EXPECT_FALSE(same_search(nan, entry_of(nan)));
}

}  // namespace
}  // namespace brindlet
