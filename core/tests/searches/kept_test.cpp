// The saved searches as they are synced and as builds keep them: the JSON
// lists, byte for byte, and adding a kept search to a store.
#include "searches/kept.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "market/market_past.h"
#include "support/item_copies.h"
#include "support/real_checks.h"
#include "support/test_data.h"
#include "support/test_files.h"
#include "trade/price_past.h"

namespace brindlet {
namespace {

using testing::real_check;

// Built on the first call and then shared, so a test that needs a variant changes a copy. Each
// test that uses this or amulet() opens with BRINDLET_NEEDS_SHARED_DATA(), which puts that check
// ahead of the first real_check call.
const CheckFields& crossbow() {
  static const CheckFields check = real_check(testing::kRareCrossbow);
  return check;
}

const CheckFields& amulet() {
  static const CheckFields check = real_check(testing::kUniqueAmulet);
  return check;
}

// Covers both forms of the optional parts: a filter with bounds and one with an option, a stat
// with a minimum and no `also`, and a disabled stat without bounds that has one. The exact JSON
// further down is written out from these values, so a change here needs the same change there.
MarketSearch bow_search() {
  MarketSearch s;
  s.text = "Expert Bombard Crossbow";
  // Set before "ilvl" on purpose of order only: the expected JSON lists "ilvl" first, so filters
  // are written by key and not in the order they were added.
  s.filters["rarity"] = MarketFilter{std::nullopt, std::nullopt, "rare"};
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

// Only the time and the amount vary. Two answers made here are equal exactly when both arguments
// are, which lets a test tell from which entry an answer was taken.
Answer priced(std::uint64_t at, double amount) {
  return Answer{at, "Standard", 12, Price{amount, "divine"}, Currency{"Divine Orb", std::nullopt}};
}

// As the callers read a list: parsed with a repeated key refused.
Result<std::vector<KeptCheck>> checks_of_text(std::string_view text) {
  auto parsed = read_json(text);
  // A list can fail at two stages, as JSON text or as a list of kept searches, and both come back
  // as the same kind of failed Result. A test that expects a failure therefore does not show which
  // stage refused the text.
  if (!parsed) return std::move(parsed).take_error();
  return read_kept_list<CheckFields>(*parsed);
}

Result<std::vector<KeptMarket>> market_of_text(std::string_view text) {
  auto parsed = read_json(text);
  if (!parsed) return std::move(parsed).take_error();
  return read_kept_list<MarketSearch>(*parsed);
}

std::string checks_text(const std::vector<KeptCheck>& list) {
  JsonWriter w;
  write_kept_list(w, list);
  return w.take();
}

std::string market_text(const std::vector<KeptMarket>& list) {
  JsonWriter w;
  write_kept_list(w, list);
  return w.take();
}

// The expected texts take the item and the search from the same writers the lists rely on. What
// the tests spell out by hand is the frame around them: the member names, their order, the nulls
// and the commas.
std::string item_json(const CheckFields& check) { return item_json_text(check.item); }
std::string search_json(const CheckFields& check) { return to_json_text(check.search); }

// ---------------------------------------------------------------------------
// The lists' JSON.

TEST(KeptListsJson, ChecksWriteInTheStoresFormAndReadBackByteForByte) {
  BRINDLET_NEEDS_SHARED_DATA();
  ASSERT_FALSE(crossbow().item.name.empty());
  // The name holds a character of three UTF-8 bytes, which must pass through unchanged, and two
  // quotes, which must gain a backslash. The second entry has no name and still writes the member,
  // as null.
  const std::vector<KeptCheck> list = {{"Pain Core \xe2\x80\x94 \"bows\"", crossbow()}, {std::nullopt, amulet()}};
  const std::string text = checks_text(list);
  EXPECT_EQ(text, "[{\"name\":\"Pain Core \xe2\x80\x94 \\\"bows\\\"\",\"item\":" + item_json(crossbow()) +
                      ",\"search\":" + search_json(crossbow()) + "},{\"name\":null,\"item\":" + item_json(amulet()) +
                      ",\"search\":" + search_json(amulet()) + "}]");

  auto read = checks_of_text(text);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*read, list);
  // Writing the read list again catches what comparing the lists cannot, such as a member written
  // in another order or form the second time.
  EXPECT_EQ(checks_text(*read), text);
  EXPECT_EQ(checks_text({}), "[]");
  EXPECT_EQ(market_text({}), "[]");
}

TEST(KeptListsJson, MarketWritesEveryMemberInOrderAndReadsBackByteForByte) {
  MarketSearch bare;
  bare.text = "Gold Ring";
  const std::vector<KeptMarket> list = {{"bows", bow_search()}, {std::nullopt, bare}};
  const std::string text = market_text(list);
  // Missing bounds, options and sorts are written as null, and whole numbers keep their decimal,
  // as in 75.0. The one member that may be absent is "also": the first stat has an empty list
  // there and does not write it, the second writes its single id.
  EXPECT_EQ(text,
            R"([{"name":"bows","text":"Expert Bombard Crossbow","filters":{)"
            R"("ilvl":{"min":75.0,"max":86.0,"option":null},"rarity":{"min":null,"max":null,"option":"rare"}},)"
            R"("stats":[{"id":"explicit.stat_1509134228","text":"#% increased Physical Damage","kind":"explicit",)"
            R"("min":100.0,"max":null,"enabled":true},)"
            R"({"id":"pseudo.pseudo_total_life","also":["explicit.stat_3299347043"],"text":"+# total maximum Life",)"
            R"("kind":"pseudo","min":null,"max":null,"enabled":false}],"sort":{"key":"price","down":false}},)"
            R"({"name":null,"text":"Gold Ring","filters":{},"stats":[],"sort":null}])");

  auto read = market_of_text(text);
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(*read, list);
  EXPECT_EQ(market_text(*read), text);
}

// What reads, and what it reads as, for a list of one element.
TEST(KeptListsJson, ElementsReadByTheStoresRules) {
  BRINDLET_NEEDS_SHARED_DATA();
  const std::string fields = "\"item\":" + item_json(crossbow()) + ",\"search\":" + search_json(crossbow());
  struct Case {
    const char* what;
    std::string text;
    std::optional<std::string> name;
  };
  const Case cases[] = {
      {"no name", "[{" + fields + "}]", std::nullopt},
      {"a null name", "[{\"name\":null," + fields + "}]", std::nullopt},
      {"the name last", "[{" + fields + ",\"name\":\"late\"}]", "late"},
      {"the name's key written with escapes", "[{\"na\\u006de\":\"escaped\"," + fields + "}]", "escaped"},
      {"a store entry's own members are ignored",
       "[{\"name\":\"x\"," + fields + ",\"last\":" + to_json_text(priced(1, 2)) + ",\"before\":7,\"id\":3}]", "x"},
      {"white space between the tokens", " [ \n{ \"name\" :\t\"spaced\" , " + fields + " } ] ", "spaced"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto read = checks_of_text(c.text);
    ASSERT_TRUE(read) << read.error();
    ASSERT_EQ(read->size(), 1u);
    EXPECT_EQ((*read)[0], (KeptCheck{c.name, crossbow()}));
  }
}

// One bad element refuses the whole list, the good ones around it too.
TEST(KeptListsJson, OneBadElementRefusesTheWholeList) {
  BRINDLET_NEEDS_SHARED_DATA();
  const std::string fields = "\"item\":" + item_json(crossbow()) + ",\"search\":" + search_json(crossbow());
  const std::string good = "{\"name\":\"good\"," + fields + "}";
  std::string bad_item = item_json(crossbow());
  // Turns the rarity into the number 42 and moves its old value to an unknown member "was". The
  // text stays valid JSON, so the refusal has to come from reading the item and not from the
  // parser. The 9 is the length of the key with its quotes and colon.
  bad_item.replace(bad_item.find("\"rarity\":"), 9, "\"rarity\":42,\"was\":");
  struct Case {
    const char* what;
    std::string bad;
  };
  const Case cases[] = {
      {"null", "null"},
      {"an array", "[" + good + "]"},
      {"a text", "\"Pain Core\""},
      {"the name given twice", "{\"name\":\"a\",\"name\":\"b\"," + fields + "}"},
      {"the name twice, once with escapes", "{\"name\":\"a\",\"n\\u0061me\":\"b\"," + fields + "}"},
      {"a name that is a number", "{\"name\":5," + fields + "}"},
      {"no item", "{\"name\":\"a\",\"search\":" + search_json(crossbow()) + "}"},
      {"no search", "{\"name\":\"a\",\"item\":" + item_json(crossbow()) + "}"},
      {"an item that does not read",
       "{\"name\":\"a\",\"item\":" + bad_item + ",\"search\":" + search_json(crossbow()) + "}"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The bad element stands between two good ones, so a reader that kept the elements before it,
    // or skipped it and went on, would fail here.
    EXPECT_FALSE(checks_of_text("[" + good + "," + c.bad + "," + good + "]"));
  }
  // Shows that the good element is accepted, even twice in one list; without this the refusals
  // above could come from `good` itself.
  EXPECT_TRUE(checks_of_text("[" + good + "," + good + "]"));
  EXPECT_FALSE(checks_of_text("{\"0\":" + good + "}")) << "an object instead of an array";
  EXPECT_FALSE(checks_of_text("null"));
}

TEST(KeptListsJson, OneBadMarketElementRefusesTheWholeList) {
  const std::string good = market_text({{"good", bow_search()}});
  // Drops the first and the last character, the brackets of the one-element list, which leaves the
  // bare object to be put into other lists.
  const std::string element = good.substr(1, good.size() - 2);
  struct Case {
    const char* what;
    std::string bad;
  };
  const Case cases[] = {
      {"null", "null"},
      {"an array of the values", R"(["Gold Ring",{},[],null])"},
      {"a stat without its id", R"({"text":"Gold Ring","stats":[{"text":"#","kind":"explicit","enabled":true}]})"},
      {"a filter that is a number", R"({"text":"Gold Ring","filters":{"ilvl":5}})"},
      {"a sort without its direction", R"({"text":"Gold Ring","sort":{"key":"price"}})"},
      {"the name given twice", R"({"name":"a","name":null,"text":"Gold Ring"})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(market_of_text("[" + element + "," + c.bad + "]"));
  }
  // Filters, stats and sort may all be missing and then read as empty, empty and none, unlike a
  // check, which needs both its item and its search. The "last" member of a store entry is ignored
  // here too.
  auto lenient = market_of_text(R"([{"name":"only text","text":"Gold Ring","last":null}])");
  ASSERT_TRUE(lenient) << lenient.error();
  MarketSearch ring;
  ring.text = "Gold Ring";
  EXPECT_EQ(*lenient, (std::vector<KeptMarket>{{"only text", ring}}));
}

// ---------------------------------------------------------------------------
// From a store's saved list.

TEST(KeptFromStore, CopiesNamesAndSearchesButNotAnswersOrIds) {
  BRINDLET_NEEDS_SHARED_DATA();
  PriceHistory checks;
  checks.saved.push_back(PriceEntry{"bows", crossbow(), priced(5, 1), priced(4, 2), 8});
  checks.saved.push_back(PriceEntry{std::nullopt, amulet(), std::nullopt, std::nullopt, 9});
  // Must not turn up in the result: kept_of sees only the list it is given, here the saved one.
  checks.recent.push_back(PriceEntry{"recent", amulet(), priced(6, 3), std::nullopt, 10});
  EXPECT_EQ(kept_of(checks.saved), (std::vector<KeptCheck>{{"bows", crossbow()}, {std::nullopt, amulet()}}));

  MarketHistory market;
  market.saved.push_back(MarketEntry{std::nullopt, bow_search(), priced(5, 1), std::nullopt, 3});
  EXPECT_EQ(kept_of(market.saved), (std::vector<KeptMarket>{{std::nullopt, bow_search()}}));
  // The type has to be named because an empty pair of braces gives the compiler nothing to deduce
  // it from.
  EXPECT_TRUE(kept_of<CheckFields>({}).empty());
}

// ---------------------------------------------------------------------------
// Adding to a store.

TEST(AddSavedCheck, NamesAreTrimmedCutAndDroppedWhenTheyAddNothing) {
  BRINDLET_NEEDS_SHARED_DATA();
  const std::string item_name = crossbow().item.name;  // "Pain Core"
  const std::string forty = "Fourty characters of a saved name, cut a";
  // The text is plain ASCII, so its 40 bytes are also 40 characters, the longest name that is
  // stored. The case with 45 characters relies on this.
  ASSERT_EQ(forty.size(), 40u);
  struct Case {
    const char* what;
    std::optional<std::string> typed;
    std::optional<std::string> stored;
  };
  // Trimming comes before the comparison with the item's name, so blanks around that name do not
  // save it, while a difference in case does. In the case of 39 letters and two accented ones the
  // input has 41 characters in 43 bytes; the stored name keeps 40 characters in 41 bytes, and a
  // cut at 40 bytes would split the last one.
  const Case cases[] = {
      {"plain", "bows", "bows"},
      {"blanks at both ends", "  bows for sale \t", "bows for sale"},
      {"Unicode white space at both ends",
       "\xe3\x80\x80"
       "bows\xc2\xa0",
       "bows"},
      {"45 characters", forty + "t her", forty},
      {"cut by characters, not bytes", std::string(39, 'x') + "\xc3\xa9\xc3\xa9", std::string(39, 'x') + "\xc3\xa9"},
      {"only white space", " \t\xe2\x80\x83 ", std::nullopt},
      {"empty", "", std::nullopt},
      {"the item's name", item_name, std::nullopt},
      {"the item's name with blanks", "  " + item_name + " ", std::nullopt},
      {"the item's name in other letters", "pain core", "pain core"},
      {"none", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PriceHistory store;
    add_saved(store, KeptCheck{c.typed, crossbow()}, std::nullopt);
    ASSERT_EQ(store.saved.size(), 1u);
    EXPECT_EQ(store.saved[0].name, c.stored);
  }
}

TEST(AddSavedMarket, NamesAreDroppedWhenTheyAreTheSearchText) {
  struct Case {
    const char* what;
    std::optional<std::string> typed;
    std::optional<std::string> stored;
  };
  // A market search has no item, so its own text takes the place of the item's name, again
  // compared after trimming.
  const Case cases[] = {
      {"the search text", "Expert Bombard Crossbow", std::nullopt},
      {"the search text with blanks", " Expert Bombard Crossbow  ", std::nullopt},
      {"another name", "bows", "bows"},
      {"only white space", "   ", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MarketHistory store;
    add_saved(store, KeptMarket{c.typed, bow_search()}, std::nullopt);
    ASSERT_EQ(store.saved.size(), 1u);
    EXPECT_EQ(store.saved[0].name, c.stored);
  }
}

// Where the new entry's answers come from, and that a recent entry found for
// them stays as it was.
TEST(AddSavedCheck, TakesTheAnswersOfTheEarlierEntryOrOfTheSameRecentCheck) {
  BRINDLET_NEEDS_SHARED_DATA();
  CheckFields other_status = crossbow();
  other_status.search.status = ListingStatus::any;
  // Makes sure the copy really differs; if the check already had this status, the case built on it
  // would prove nothing.
  ASSERT_NE(other_status.search.status, crossbow().search.status);
  CheckFields other_search = crossbow();
  ASSERT_FALSE(other_search.search.stats.empty());
  // One flipped `enabled` flag makes it another search, whereas another listing status, as above,
  // does not keep two checks from matching.
  other_search.search.stats[0].enabled = !other_search.search.stats[0].enabled;

  struct Case {
    const char* what;
    std::vector<CheckFields> recent;  // answered priced(10 + i, i + 1), none before
    std::optional<PriceEntry> earlier;
    std::optional<Answer> last;
    std::optional<Answer> before;
  };
  // In the second case the match is at index 1, so its answer is priced(11, 2); the amulet at
  // index 0 is passed over. In the last case the earlier entry has no answers and still decides:
  // the matching recent check, answered priced(10, 1), is not used to fill them in.
  const Case cases[] = {
      {"nothing to take", {}, std::nullopt, std::nullopt, std::nullopt},
      {"the same check with another status", {amulet(), other_status}, std::nullopt, priced(11, 2), std::nullopt},
      {"the first of two", {crossbow(), other_status}, std::nullopt, priced(10, 1), std::nullopt},
      {"the same item with another search", {other_search}, std::nullopt, std::nullopt, std::nullopt},
      {"another item", {amulet()}, std::nullopt, std::nullopt, std::nullopt},
      {"the earlier entry wins over the recent one",
       {crossbow()},
       PriceEntry{"old name", amulet(), priced(3, 7), priced(2, 8), 77},
       priced(3, 7),
       priced(2, 8)},
      {"an earlier entry without answers", {crossbow()}, PriceEntry{}, std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PriceHistory store;
    for (std::size_t i = 0; i < c.recent.size(); ++i) {
      store.recent.push_back(
          PriceEntry{std::nullopt, c.recent[i], priced(10 + i, double(i + 1)), std::nullopt, store.next_id()});
    }
    // A copy made before the add, since the comparison at the end has to be against the old
    // contents.
    const std::vector<PriceEntry> recent_before = store.recent;
    add_saved(store, KeptCheck{"kept", crossbow()}, c.earlier);
    ASSERT_EQ(store.saved.size(), 1u);
    const PriceEntry& added = store.saved[0];
    EXPECT_EQ(added.last, c.last);
    EXPECT_EQ(added.before, c.before);
    EXPECT_EQ(added.name, "kept");
    EXPECT_EQ(added.kept, crossbow()) << "the earlier entry's item and search are dropped";
    // next_id() starts at 1 in a new store and has been called once for each recent entry, so with
    // two of them the new entry gets 3. The id 77 of the earlier entry is not taken over.
    EXPECT_EQ(added.id, c.recent.size() + 1);
    ASSERT_EQ(store.recent.size(), recent_before.size());
    for (std::size_t i = 0; i < recent_before.size(); ++i) {
      EXPECT_EQ(store.recent[i].kept, recent_before[i].kept);
      EXPECT_EQ(store.recent[i].last, recent_before[i].last);
      EXPECT_EQ(store.recent[i].id, recent_before[i].id);
    }
  }
}

TEST(AddSavedMarket, TakesTheAnswersOfTheSameRecentSearchWhateverItsSort) {
  MarketSearch sorted_down = bow_search();
  sorted_down.sort = Sort{"price", true};
  MarketSearch fewer_stats = bow_search();
  fewer_stats.stats.pop_back();

  MarketHistory store;
  // Stands first in the list and lacks one stat, so the search for a match has to go past it to
  // the second entry.
  store.recent.push_back(MarketEntry{std::nullopt, fewer_stats, priced(1, 1), std::nullopt, store.next_id()});
  store.recent.push_back(MarketEntry{"r", sorted_down, priced(2, 2), priced(1, 3), store.next_id()});
  add_saved(store, KeptMarket{std::nullopt, bow_search()}, std::nullopt);
  ASSERT_EQ(store.saved.size(), 1u);
  EXPECT_EQ(store.saved[0].last, priced(2, 2));
  EXPECT_EQ(store.saved[0].before, priced(1, 3));
  EXPECT_EQ(store.saved[0].kept, bow_search()) << "the kept sort stays";
  // The matching recent entry is named "r"; only its answers are taken, not its name.
  EXPECT_EQ(store.saved[0].name, std::nullopt);
  EXPECT_EQ(store.recent.size(), 2u);

  // The first recent entry has exactly this search and the answer priced(1, 1), but the earlier
  // entry is given and wins. Its name, its search and its id 40 are left behind.
  add_saved(store, KeptMarket{"given", fewer_stats}, MarketEntry{"e", bow_search(), priced(9, 9), std::nullopt, 40});
  ASSERT_EQ(store.saved.size(), 2u);
  EXPECT_EQ(store.saved[1].last, priced(9, 9));
  EXPECT_EQ(store.saved[1].kept, fewer_stats);
}

// Each add raises the counter by one and appends; nothing is refused or
// limited here, the same check twice included.
TEST(AddSavedCheck, AppendsUnderTheNextIdsInTheOrderAdded) {
  BRINDLET_NEEDS_SHARED_DATA();
  PriceHistory store;
  store.saved.push_back(PriceEntry{"first", amulet(), std::nullopt, std::nullopt, 1});
  // The counter is far ahead of the only id in the list, so the next id shows its source: 42 comes
  // from the counter, while the highest id plus one would be 2.
  store.last_id = 41;
  add_saved(store, KeptCheck{"a", crossbow()}, std::nullopt);
  add_saved(store, KeptCheck{"b", crossbow()}, std::nullopt);
  ASSERT_EQ(store.saved.size(), 3u);
  EXPECT_EQ(store.saved[0].name, "first");
  EXPECT_EQ(store.saved[1].name, "a");
  EXPECT_EQ(store.saved[1].id, 42u);
  EXPECT_EQ(store.saved[2].name, "b");
  EXPECT_EQ(store.saved[2].id, 43u);
  EXPECT_EQ(store.last_id, 43u);
  EXPECT_TRUE(store.recent.empty());

  for (int i = 0; i < 120; ++i) add_saved(store, KeptCheck{std::nullopt, amulet()}, std::nullopt);
  // 3 + 120 = 123 entries, and the counter goes from 43 to 163, although all 120 checks are alike.
  EXPECT_EQ(store.saved.size(), 123u);
  EXPECT_EQ(store.saved.back().id, 163u);
}

// A list taken from one store, written and read on another PC, and added
// there gives the same saved searches, its file text included.
TEST(KeptFromStore, ATravelledListAddsBackToTheSameSavedEntries) {
  BRINDLET_NEEDS_SHARED_DATA();
  PriceHistory here;
  here.saved.push_back(PriceEntry{"bows", crossbow(), priced(5, 1), std::nullopt, 1});
  here.saved.push_back(PriceEntry{std::nullopt, amulet(), std::nullopt, std::nullopt, 2});
  auto read = checks_of_text(checks_text(kept_of(here.saved)));
  ASSERT_TRUE(read) << read.error();

  PriceHistory there;
  // Each element is moved into the store, so `read` must not be used for its contents after this
  // loop.
  for (KeptCheck& kept : *read) add_saved(there, std::move(kept), std::nullopt);
  // The answers do not travel with the list, so they are removed here before the stores are
  // compared. The ids agree without help: the new store counts from 1 in the order of the list,
  // and these entries were given 1 and 2.
  here.saved[0].last.reset();
  EXPECT_EQ(search_store_text(there), search_store_text(here));
}

}  // namespace
}  // namespace brindlet
