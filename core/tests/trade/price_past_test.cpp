// The saved and recent searches' rules: keeping and un-keeping, the name a
// saved search takes, and the lists as the price page reads them.
#include "trade/price_past.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "support/killed_writer.h"
#include "support/past_entries.h"
#include "support/temp_folder.h"

namespace brindlet {
namespace {

namespace fs = std::filesystem;
using testing::E;
using testing::EntrySpec;
using testing::ring;
using testing::ring_search;
using testing::store_of;
using testing::summaries;

constexpr auto kAvailable = ListingStatus::available;
constexpr auto kOnline = ListingStatus::online;

// The lists' text read back as a value.
Json past_view(const PriceHistory& store) {
  auto parsed = read_json(past_text(store));
  EXPECT_TRUE(parsed.ok()) << parsed.error();
  return parsed.ok() ? std::move(*parsed) : Json();
}

// A summary gives the item, the saved name in quotes, the id after #, the answer's time after @,
// and then a status or limit where the spec set one. store_of numbers the saved entries first and
// the recent ones after them, starting at 1, so with one of each the next new id is 3. An entry
// that is copied or moved takes a new id; the entries that stay put keep theirs.
TEST(UpdatePriceHistory, KeepsAndUnkeeps) {
  struct Case {
    const char* what;
    std::vector<EntrySpec> saved, recent;
    std::string item;
    // Matching ignores the status, so the first row asks for available and still finds its entry.
    // The copy is expected without that status: the entry's own search is kept, not the one passed
    // in.
    ListingStatus status;
    bool on;
    std::vector<std::string> saved_after, recent_after;
  };
  const Case cases[] = {
      {"keep copies a recent entry, name and answer too, to the front under a new id",
       {E("B")},
       {E("A").named("Mine").at(5)},
       "A",
       kAvailable,
       true,
       {"A 'Mine' #3 @5", "B #1"},
       {"A 'Mine' #2 @5"}},
      {"keep copies the first matching recent entry, with its own search",
       {},
       {E("A").at(7).with(kAvailable), E("A").at(5)},
       "A",
       kOnline,
       true,
       {"A #3 @7 available"},
       {"A #1 @7 available", "A #2 @5"}},
      {"keep without a matching recent entry saves a bare one",
       {},
       {E("B").at(5), E("A").limit(50).at(6)},
       "A",
       kOnline,
       true,
       {"A #3"},
       {"B #1 @5", "A #2 @6 min 50"}},
      {"keep of a search saved with another status changes nothing, nor moves it",
       {E("B"), E("A").with(kAvailable)},
       {E("A").at(5)},
       "A",
       kOnline,
       true,
       {"B #1", "A #2 available"},
       {"A #3 @5"}},
      {"un-keep moves the entry, with its name and answer, to the front of recent",
       {E("A").named("Mine").at(5), E("B")},
       {E("C").at(6)},
       "A",
       kAvailable,
       false,
       {"B #2"},
       {"A 'Mine' #4 @5", "C #3 @6"}},
      {"un-keep drops the entry when a recent entry matches",
       {E("A").named("Mine").at(5)},
       {E("A").with(kAvailable).at(6)},
       "A",
       kOnline,
       false,
       {},
       {"A #2 @6 available"}},
      {"un-keep takes only the first matching saved entry",
       {E("A").named("One"), E("A").named("Two").with(kAvailable)},
       {},
       "A",
       kOnline,
       false,
       {"A 'Two' #2 available"},
       {"A 'One' #3"}},
      {"un-keep of an unsaved search changes nothing",
       {E("B"), E("A").limit(50)},
       {E("C")},
       "A",
       kOnline,
       false,
       {"B #1", "A #2 min 50"},
       {"C #3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PriceHistory store = store_of(c.saved, c.recent);
    // The passed fields carry nothing but the item and the search, so a name or time in the result
    // has to come from an entry already in the store. Where none matches, as in the third row,
    // there is nothing to copy and the saved entry is bare: A #3, although a recent A with another
    // limit has an answer at 6.
    keep_search(store, CheckFields{ring(c.item), ring_search(c.status)}, c.on);
    EXPECT_EQ(summaries(store.saved), c.saved_after);
    EXPECT_EQ(summaries(store.recent), c.recent_after);
  }
}

// The ids show what was added. With 99 saved, a kept A becomes #100; with 100 saved, s5 goes to
// recent as #101; with 1 saved and 30 recent, s0 comes back as #32, after the 31 ids given out at
// the start.
TEST(UpdatePriceHistory, HundredSavedIsFullAndThirtyRecentStayThirty) {
  struct Case {
    const char* what;
    std::size_t saved, recent;
    std::string item;
    bool on;
    std::size_t saved_after, recent_after;
    std::string saved_front, recent_front;
    bool full_after;
  };
  // The fillers are rings "s0".."s99" and "r0".."r29", first in list order.
  const Case cases[] = {
      {"keeping with 100 saved changes nothing", 100, 0, "A", true, 100, 0, "s0 #1", "", true},
      {"keeping with 99 saved makes 100", 99, 0, "A", true, 100, 0, "A #100", "", true},
      {"an un-keep with 100 saved makes room", 100, 0, "s5", false, 99, 1, "s0 #1", "s5 #101", false},
      {"an un-keep with 30 recent leaves 30, the oldest gone", 1, 30, "s0", false, 0, 30, "", "s0 #32", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<EntrySpec> saved, recent;
    for (std::size_t i = 0; i < c.saved; ++i) saved.push_back(E("s" + std::to_string(i)));
    for (std::size_t i = 0; i < c.recent; ++i) recent.push_back(E("r" + std::to_string(i)));
    PriceHistory store = store_of(saved, recent);
    keep_search(store, CheckFields{ring(c.item), ring_search()}, c.on);
    ASSERT_EQ(store.saved.size(), c.saved_after);
    ASSERT_EQ(store.recent.size(), c.recent_after);
    if (!c.saved_front.empty()) {
      EXPECT_EQ(testing::summary(store.saved.front()), c.saved_front);
    }
    if (!c.recent_front.empty()) {
      EXPECT_EQ(testing::summary(store.recent.front()), c.recent_front);
    }
    // Only the last row starts with 30 recent entries. Putting s0 in front makes 31, so r29 at the
    // back falls out and r28 becomes the last.
    if (c.recent == kMaxRecent) {
      EXPECT_EQ(store.recent.back().kept.item.name, "r28");
    }
    EXPECT_EQ(past_view(store)["full"], c.full_after);
  }
}

// The rows fix the order of the steps. Blanks go first, then the name is cut to 40 characters, and
// it is not trimmed again: 39 letters, a blank and zzzz keep the blank as the 40th character. The
// comparison with the item's name also comes after trimming, and it minds case.
TEST(SavedCheckName, TrimsCutsAndDropsTheItemsOwnName) {
  const std::string forty_five(45, 'x');
  std::string accents;
  for (int i = 0; i < 45; ++i) accents += "\xc3\xa9";  // é, two bytes
  struct Case {
    const char* what;
    std::string typed;
    std::optional<std::string> name;
  };
  // The ideographic space in the second row is a literal of its own because a hex escape takes
  // every hex digit that follows: written together, the B of Boots would be read as part of the
  // last byte.
  const Case cases[] = {
      {"blanks at both ends", "  Boots  ", "Boots"},
      {"Unicode white space at both ends",
       "\xe3\x80\x80"
       "Boots\xc2\xa0\n",
       "Boots"},
      {"inner blanks stay", " Fast  Boots ", "Fast  Boots"},
      {"only blanks", "   ", std::nullopt},
      {"empty", "", std::nullopt},
      {"the item's own name", "Storm Loop", std::nullopt},
      {"the item's own name with blanks", "  Storm Loop\t", std::nullopt},
      {"the item's name in another case", "storm loop", "storm loop"},
      {"45 characters keep 40", forty_five, std::string(40, 'x')},
      {"characters, not bytes", accents, accents.substr(0, 80)},
      {"a blank left at the cut stays", std::string(39, 'y') + " zzzz", std::string(39, 'y') + " "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(saved_name(c.typed, SearchKind<CheckFields>::shown(CheckFields{ring("Storm Loop"), {}})), c.name);
  }
}

// store_of gives A and B the ids 1 and 2 and C the id 3, so 3 tells the two look-ups apart:
// find_saved stops at the saved list, find_listed goes on to the recent one. An id that no entry
// has gives a null pointer.
TEST(FindEntry, SavedOnlyOrSavedThenRecent) {
  PriceHistory store = store_of({E("A"), E("B")}, {E("C")});
  ASSERT_NE(find_saved(store, 2), nullptr);
  EXPECT_EQ(find_saved(store, 2)->kept.item.name, "B");
  EXPECT_EQ(find_saved(store, 3), nullptr) << "a recent entry is not saved";
  ASSERT_NE(find_listed(store, 3), nullptr);
  EXPECT_EQ(find_listed(store, 3)->kept.item.name, "C");
  EXPECT_EQ(find_listed(store, 4), nullptr);
}

// ---------------------------------------------------------------------------
// The lists as the page reads them.

TEST(PricePastView, GoldenRows) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();

  Search boots;
  boots.base = "Stacked Sabatons";
  // The true at the end makes the row's kind the category's text, Boots. The gold search further
  // down has false there, and its row shows the base, Gold Ring, instead of Rings.
  boots.category = Category{"armour.boots", "Boots", true};
  boots.status = ListingStatus::online;
  boots.corrupted = Flag{false, true};
  boots.facts = {Fact{FactKind::ar, "Armour", 250.5, 200.0, std::nullopt, true, true},
                 Fact{FactKind::quality, "Quality", 20, std::nullopt, std::nullopt, false, false},
                 Fact{FactKind::ilvl, "Item level", 84, std::nullopt, 86.0, true, false}};
  boots.stats = {StatFilter{{"explicit.stat_a", "explicit.stat_b"},
                            "+1 to Level",
                            ModKind::fractured,
                            2u,
                            1.0,
                            std::array<double, 2>{1, 2},
                            1.0,
                            std::nullopt,
                            true,
                            false,
                            false},
                 StatFilter{{"explicit.stat_c"},
                            "off",
                            ModKind::explicit_,
                            std::nullopt,
                            std::nullopt,
                            std::nullopt,
                            std::nullopt,
                            std::nullopt,
                            false,
                            false,
                            false},
                 StatFilter{{"explicit.stat_d"},
                            "-5% to Cold Resistance",
                            ModKind::crafted,
                            std::nullopt,
                            -5.0,
                            std::array<double, 2>{-10, -1},
                            std::nullopt,
                            -2.0,
                            true,
                            true,
                            true}};
  Item sabatons = ring("Dusk Stride");
  sabatons.base_line = "Stacked Sabatons";

  Item unique = ring("Ventor's Gamble");
  unique.rarity = Rarity::unique;
  // Numbers that are not finite come out null. A search holding a NaN
  // equals no search, not even itself.
  Search gold = ring_search();
  gold.category = Category{"accessory.ring", "Rings", false};
  // In the row these become null one by one: the value and the max of the fact, the value of the
  // stat, and just the low end of the range, which comes out as [null,45.0]. The finite min of 75
  // next to them stays.
  gold.facts[0].value = inf;
  gold.facts[0].max = nan;
  gold.stats[0].value = nan;
  gold.stats[0].range = std::array<double, 2>{-inf, 45};

  PriceHistory store;
  PriceEntry saved;
  saved.name = "Boots <b>";
  saved.kept = CheckFields{sabatons, boots};
  // The values are the time, the league, the total, the price and the currency's name and image.
  // The earlier answer below has no image, which is written as null rather than left out.
  saved.last = Answer{1767225600000, "Standard", 12, Price{2.5, "divine"}, Currency{"Divine Orb", "https://x/d.png"}};
  saved.before = Answer{1767225500000, "Standard", 9, Price{3, "divine"}, Currency{"Divine Orb", std::nullopt}};
  saved.id = 4;
  store.saved.push_back(saved);

  PriceEntry again;  // the saved search with another status: its row is saved
  Search boots_available = boots;
  boots_available.status = ListingStatus::available;
  // No name is set on this entry, so its row falls back to the item's name, Dusk Stride.
  again.kept = CheckFields{sabatons, boots_available};
  again.last = Answer{7, "Hardcore", 0, std::nullopt, std::nullopt};
  again.id = 9;
  store.recent.push_back(again);

  PriceEntry other;
  // An empty name counts as a name: the row shows an empty string, not Ventor's Gamble.
  other.name = "";
  other.kept = CheckFields{unique, gold};
  other.id = 10;
  store.recent.push_back(other);
  store.unsaved = true;

  // Doubles keep a decimal point even when whole, as in 84.0, while integers such as the tier, the
  // total and the id have none. The keys stand in alphabetical order at each level, so a new
  // member has to go in at its sorted place. Filters that are not enabled, Quality here and the
  // second stat below, have no row.
  const std::string boots_facts =
      R"("facts":[{"enabled":true,"id":"ar","max":null,"min":200.0,"scaled":true,"text":"Armour","value":250.5},)"
      R"({"enabled":true,"id":"ilvl","max":86.0,"min":null,"scaled":false,"text":"Item level","value":84.0}],)";
  const std::string boots_stats =
      R"("stats":[{"enabled":true,"ids":["explicit.stat_a","explicit.stat_b"],"kind":"fractured","lower":false,)"
      R"("max":null,"min":1.0,"minor":false,"range":[1.0,2.0],"text":"+1 to Level","tier":2,"value":1.0},)"
      R"({"enabled":true,"ids":["explicit.stat_d"],"kind":"crafted","lower":true,"max":-2.0,"min":null,)"
      R"("minor":true,"range":[-10.0,-1.0],"text":"-5% to Cold Resistance","tier":null,"value":-5.0}])";
  const std::string expected =
      R"({"full":false,"recent":[)"
      R"({"before":null,"corrupted":{"enabled":true,"value":false},)" +
      boots_facts +
      R"("id":9,"kind":"Boots","last":{"at":7,"currency":null,"league":"Hardcore","price":null,"total":0},)"
      R"("name":"Dusk Stride","rarity":"rare","saved":true,)" +
      boots_stats + "}," +
      R"({"before":null,"corrupted":null,"facts":[{"enabled":true,"id":"ilvl","max":null,"min":75.0,)"
      R"("scaled":false,"text":"Item level","value":null}],"id":10,"kind":"Gold Ring","last":null,"name":"",)"
      R"("rarity":"unique","saved":false,"stats":[{"enabled":true,"ids":["explicit.stat_3299347043"],)"
      R"("kind":"explicit","lower":false,"max":null,"min":36.0,"minor":false,"range":[null,45.0],)"
      R"("text":"+40 to maximum Life","tier":3,"value":null}]}],)"
      R"("saved":[{"before":{"at":1767225500000,"currency":{"image":null,"name":"Divine Orb"},"league":"Standard",)"
      R"("price":{"amount":3.0,"currency":"divine"},"total":9},"corrupted":{"enabled":true,"value":false},)" +
      boots_facts +
      R"("id":4,"kind":"Boots","last":{"at":1767225600000,"currency":{"image":"https://x/d.png",)"
      R"("name":"Divine Orb"},"league":"Standard","price":{"amount":2.5,"currency":"divine"},"total":12},)"
      R"("name":"Boots <b>","rarity":"rare","saved":true,)" +
      boots_stats + "}]," + R"("unsaved":true})";
  EXPECT_EQ(past_text(store), expected);
}

TEST(PricePastView, RecentRowIsSavedOnlyForTheSameItemAndSearch) {
  struct Case {
    const char* what;
    EntrySpec recent;
    bool saved;
  };
  const Case cases[] = {
      {"the same search", E("A"), true},
      {"another listing status", E("A").with(kAvailable), true},
      {"another limit", E("A").limit(50), false},
      {"another item", E("B"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The matching saved entry sits second, behind C, so the look-up has to go past the first one.
    // That also puts A's own saved row at index 1 of the page's list, where it reads as saved
    // whatever the recent row holds.
    PriceHistory store = store_of({E("C"), E("A")}, {c.recent});
    const Json view = past_view(store);
    EXPECT_EQ(view["recent"][0]["saved"], c.saved);
    EXPECT_EQ(view["saved"][1]["saved"], true);
  }
}

// The text is written member by member; read back as a value (whose
// objects keep their keys sorted) and written again, it must come out byte
// for byte the same, whatever the entries hold.
TEST(PricePastView, TextIsTheSameAsItsValueWrittenAgain) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  // This holds what a JSON string has to escape, quotes, a backslash and control characters,
  // beside two-byte and four-byte UTF-8 and a lone 0xff, a byte that UTF-8 never uses. It goes
  // into names, texts, ids and the answer's strings, so a field written without escaping shows up.
  const std::string odd = "say \"hi\" \\ </script>\n\t\x01 \xc3\xa9 \xf0\x9f\x8e\xb2 \xff end";

  PriceEntry escapes;
  escapes.name = odd;
  escapes.kept = CheckFields{ring(odd), ring_search()};
  escapes.kept.search.base = odd;
  escapes.kept.search.facts[0].text = odd;
  escapes.kept.search.stats[0].ids = {odd, ""};
  escapes.kept.search.stats[0].text = odd;
  escapes.last = Answer{1, odd, 2, Price{1.5, odd}, Currency{odd, odd}};

  PriceEntry numbers;
  numbers.kept = CheckFields{ring("Numbers"), ring_search()};
  numbers.kept.search.category = Category{"accessory.ring", "Rings", true};
  numbers.kept.search.corrupted = Flag{true, false};
  Search& n = numbers.kept.search;
  n.facts = {Fact{FactKind::ar, "nan", nan, -inf, inf, true, true},
             Fact{FactKind::quality, "small and large", 1e-7, 1.5e300, -0.0, true, false},
             Fact{FactKind::ilvl, "whole", 1e15, 0.1, std::nullopt, true, false}};
  n.stats = {StatFilter{{},
                        "none at all",
                        ModKind::implicit,
                        std::nullopt,
                        std::nullopt,
                        std::nullopt,
                        std::nullopt,
                        std::nullopt,
                        true,
                        false,
                        false},
             StatFilter{{"a"},
                        "not finite",
                        ModKind::crafted,
                        std::numeric_limits<std::uint32_t>::max(),
                        nan,
                        std::array<double, 2>{nan, inf},
                        -inf,
                        nan,
                        true,
                        true,
                        true}};
  // The largest 64-bit number shows that times and ids do not pass through a double, which would
  // round 18446744073709551615 up to 18446744073709551616.
  numbers.last = Answer{std::numeric_limits<std::uint64_t>::max(), "", 0, Price{nan, ""}, Currency{"", std::nullopt}};
  numbers.before =
      Answer{0, "Standard", std::numeric_limits<std::uint32_t>::max(), Price{-2.25, "chaos"}, std::nullopt};
  numbers.id = std::numeric_limits<std::uint64_t>::max();

  PriceEntry nothing_on;  // every filter off: empty lists
  nothing_on.name = "";
  nothing_on.kept = CheckFields{ring(""), ring_search()};
  nothing_on.kept.search.facts[0].enabled = false;
  nothing_on.kept.search.stats[0].enabled = false;

  PriceHistory empty;
  PriceHistory mixed;
  mixed.saved = {escapes, numbers};
  mixed.recent = {nothing_on, numbers, escapes};
  mixed.unsaved = true;
  PriceHistory full = store_of(std::vector<EntrySpec>(kMostSaved, E("s")), {E("s").with(kAvailable), E("r")});

  struct Case {
    const char* what;
    const PriceHistory* store;
  };
  const Case cases[] = {
      {"no entries", &empty},
      {"escapes, absent and non-finite numbers, empty lists", &mixed},
      {"a hundred saved", &full},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string text = past_text(*c.store);
    auto value = read_json(text);
    ASSERT_TRUE(value.ok()) << value.error();
    EXPECT_EQ(write_json(*value), text);
    // The counts are needed beside the text comparison: a writer that dropped an entry would still
    // give text that reads and writes back the same.
    EXPECT_EQ((*value)["saved"].size(), c.store->saved.size());
    EXPECT_EQ((*value)["recent"].size(), c.store->recent.size());
  }
}

// Keeping and un-keeping written after every change, the writer killed at
// random: the file always reads whole and holds one of the states made.
TEST(UpdatePriceHistory, KilledWritesLeaveAWholeFile) {
  testing::TempFolder dir;
  const fs::path path = dir.path() / "searches.json";
  testing::kill_writer_repeatedly(
      {40, 5000},
      [&](unsigned long k) {
        std::vector<EntrySpec> recent;
        // Every recent entry carries k as its time, so a file read after a kill tells which pass
        // wrote it. The kept item depends on k as well: pass 37 keeps r7.
        for (int i = 0; i < 30; ++i) recent.push_back(E("r" + std::to_string(i)).at(k));
        PriceHistory store = store_of({}, recent);
        store.path = path;
        const std::string item = "r" + std::to_string(k % 30);
        keep_search(store, CheckFields{ring(item), ring_search()}, true);
        save_search_store(store);
        // A store still marked unsaved after the save returns false here, so the pass ends before
        // a second change is built on one that was not written.
        if (store.unsaved) return false;
        // The recent list still holds the entry that was copied, so un-keeping drops the saved one
        // and adds nothing. The two states written in a pass are therefore one saved with 30
        // recent, and none saved with 30 recent.
        keep_search(store, CheckFields{ring(item), ring_search()}, false);
        save_search_store(store);
        return !store.unsaved;
      },
      [&](int round, unsigned long) {
        if (!fs::exists(path)) return;
        PriceHistory read = load_search_store<CheckFields>(path);
        ASSERT_FALSE(fs::exists(dir.path() / "searches.broken.json")) << "round " << round << ": torn store";
        ASSERT_EQ(read.recent.size(), 30u) << "round " << round;
        ASSERT_LE(read.saved.size(), 1u) << "round " << round;
        const std::uint64_t k = read.recent[0].last->at;
        if (!read.saved.empty()) {
          // A file mixed from two passes would be found out here: its times would give one k and
          // its saved item another, for example times of 38 beside a saved r7.
          EXPECT_EQ(read.saved[0].kept.item.name, "r" + std::to_string(k % 30));
        }
      });
}

}  // namespace
}  // namespace brindlet
