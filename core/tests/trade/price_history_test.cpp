// The saved and recent price-check store: its file form, lenient loading
// with the broken copy, the recording of answers and the equalities.
#include "trade/price_past.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "item/stats.h"
#include "support/child_run.h"
#include "support/item_copies.h"
#include "support/killed_writer.h"
#include "support/temp_folder.h"
#include "support/test_data.h"
#include "support/test_files.h"

namespace brindlet {
namespace {

namespace fs = std::filesystem;
using testing::TempFolder;

// real_checks appends a path that starts with a slash to this root, so it is used as a plain
// string prefix and not as an fs::path.
const std::string kData = BRINDLET_TEST_DATA;

// The name is the one part that varies, so it serves as the item's identity in these tests: two
// calls with the same name give equal items, and another name gives an item that record_answer
// treats as a different one.
Item item_named(std::string name) {
  Item item;
  item.item_class = "Rings";
  item.rarity = Rarity::rare;
  item.name = std::move(name);
  item.base_line = "Gold Ring";
  item.item_level = 80;
  item.mods = {
      ItemMod{ModKind::explicit_, std::nullopt, std::nullopt, std::nullopt, std::nullopt, {"+40 to maximum Life"}}};
  return item;
}

// Only the base varies. The rest is a fixed mix that other tests rely on: status online, a first
// fact and a first stat that are enabled, and a second of each that is disabled. PriceHistoryRow
// counts one shown fact and one shown stat from it, and the equality tests change single members
// of it.
Search search_for(std::string base) {
  Search s;
  s.base = std::move(base);
  s.status = ListingStatus::online;
  s.rarity = "nonunique";
  s.corrupted = Flag{false, true};
  s.facts = {Fact{FactKind::ilvl, "Item level", 80, 75.0, std::nullopt, true, false},
             Fact{FactKind::quality, "Quality", 20, std::nullopt, std::nullopt, false, true}};
  // The first filter fills nearly every optional member and the second leaves them empty but
  // carries two ids and the opposite flags, so written and reread text covers both the value and
  // the null form of each of those members.
  s.stats = {StatFilter{{"explicit.stat_3299347043"},
                        "+40 to maximum Life",
                        ModKind::explicit_,
                        3u,
                        40.0,
                        std::array<double, 2>{35, 45},
                        36.0,
                        std::nullopt,
                        true,
                        false,
                        false},
             StatFilter{{"explicit.stat_a", "explicit.stat_b"},
                        "Minor",
                        ModKind::implicit,
                        std::nullopt,
                        std::nullopt,
                        std::nullopt,
                        std::nullopt,
                        std::nullopt,
                        false,
                        true,
                        true}};
  return s;
}

// Without an amount the answer has neither price nor currency, which stands for a check that found
// nothing priced. The total is 7 either way. The currency argument reaches only the price: the
// display currency stays "Exalted Orb" even for "divine", so tests that vary the argument compare
// the price's own currency.
Answer answer(std::uint64_t at, std::string league, std::optional<double> amount, std::string currency = "exalted") {
  Answer a{at, std::move(league), 7, std::nullopt, std::nullopt};
  if (amount) {
    a.price = Price{*amount, currency};
    a.currency = Currency{"Exalted Orb", "https://web.poecdn.com/exalted.png"};
  }
  return a;
}

// The name and the id are left at their defaults. An entry pushed straight into a list this way
// gets no number; push_recent, record_answer and loading are what hand out ids.
PriceEntry entry_of(Item item, Search search, std::optional<Answer> last = {}, std::optional<Answer> before = {}) {
  PriceEntry e;
  e.kept = CheckFields{std::move(item), std::move(search)};
  e.last = std::move(last);
  e.before = std::move(before);
  return e;
}

// The expected file texts are put together with the same writers the store's content uses, so
// those tests pin how entries are nested and ordered. The key order inside a search is spelled out
// as literals in SearchAndFactKeyOrder.
std::string item_text(const Item& item) { return item_json_text(item); }
std::string search_text(const Search& s) { return to_json_text(s); }

// ---------------------------------------------------------------------------
// The file form.

TEST(PriceHistoryFile, KeysInWrittenOrderWithNoBlanks) {
  // An empty store still writes both keys. That matters on the way back in: a file lacking one of
  // the lists loads as damaged and gets a broken copy.
  PriceHistory store;
  EXPECT_EQ(search_store_text(store), R"({"saved":[],"recent":[]})");

  const Item item = item_named("Storm Loop");
  const Search search = search_for("Gold Ring");
  store.saved.push_back(entry_of(item, search));
  // The second answer has no amount, so one entry shows both the priced form and the form with
  // null price and null currency.
  store.recent.push_back(
      entry_of(item, search, answer(1767225600000, "Standard", 1.0), answer(5, "Standard", std::nullopt)));
  store.recent.back().name = "mine";
  // Absent members are written as null instead of being left out, and the id is not written at
  // all, since loading numbers the entries afresh. The amount 1.0 keeps its decimal point while
  // the time and the total are whole numbers.
  EXPECT_EQ(
      search_store_text(store),
      R"({"saved":[{"name":null,"item":)" + item_text(item) + R"(,"search":)" + search_text(search) +
          R"(,"last":null,"before":null}],"recent":[{"name":"mine","item":)" + item_text(item) + R"(,"search":)" +
          search_text(search) +
          R"(,"last":{"at":1767225600000,"league":"Standard","total":7,"price":{"amount":1.0,)"
          R"("currency":"exalted"},"currency":{"name":"Exalted Orb","image":"https://web.poecdn.com/exalted.png"}},)"
          R"("before":{"at":5,"league":"Standard","total":7,"price":null,"currency":null}}]})");
}

// The search keeps its status before its rarity, and a fact its bounds
// before its flags.
TEST(PriceHistoryFile, SearchAndFactKeyOrder) {
  PriceHistory store;
  store.saved.push_back(entry_of(item_named("Storm Loop"), search_for("Gold Ring")));
  const std::string text = search_store_text(store);
  // Each searched piece is an unbroken run of neighbouring keys, so a key moved or added within
  // the run makes the find fail. The item level set as 80 appears as 80.0 because a fact's value
  // is a double.
  EXPECT_NE(
      text.find(R"("base":"Gold Ring","category":null,"status":"online","rarity":"nonunique","unidentified":false,)"
                R"("corrupted":{"value":false,"enabled":true},"mirrored":false,"sanctified":false,"facts":[)"),
      std::string::npos);
  EXPECT_NE(text.find(R"({"id":"ilvl","text":"Item level","value":80.0,"min":75.0,"max":null,"enabled":true,)"
                      R"("scaled":false})"),
            std::string::npos);
  EXPECT_NE(text.find(R"({"ids":["explicit.stat_3299347043"],"text":"+40 to maximum Life","kind":"explicit",)"
                      R"("tier":3,"value":40.0,"range":[35.0,45.0],"min":36.0,"max":null,"enabled":true,)"
                      R"("minor":false,"lower":false})"),
            std::string::npos);
}

// Real item copies with the stats the trade site's own list gives them.
std::vector<CheckFields> real_checks() {
  // The index is built on the first call and kept for later ones. EXPECT is used because an ASSERT
  // can only stand in a function returning void; after a failed build the empty index matches
  // nothing, and the caller's check that the first search has stats stops the test.
  static const StatIndex index = [] {
    auto built = build_stat_index(testing::read_file(kData + "/trade2/en/stats.json"));
    EXPECT_TRUE(built);
    return built ? std::move(*built) : StatIndex{};
  }();
  // The order counts: the caller requires the first copy to yield stats, and expects the third at
  // the front of the recent list because it is recorded last.
  const char* copies[] = {testing::kRareBodyArmour, testing::kAdvancedRareBelt, testing::kUniqueAmulet};
  std::vector<CheckFields> checks;
  for (const char* copy : copies) {
    auto item = parse_item_text(copy);
    EXPECT_TRUE(item);
    // A copy that does not parse is left out here, and the caller's check for exactly three checks
    // then ends the test before it indexes the list.
    if (!item) continue;
    Search search;
    // An item without a base line is searched by its name. The search's own name is filled only
    // for uniques, so the three copies exercise both a set and an empty name.
    search.base = item->base_line.value_or(item->name);
    search.name = item->rarity == Rarity::unique ? std::optional<std::string>(item->name) : std::nullopt;
    search.rarity = item->rarity == Rarity::unique ? "unique" : "nonunique";
    search.corrupted = Flag{item->corrupted, item->corrupted};
    if (item->item_level)
      search.facts.push_back(Fact{FactKind::ilvl, "Item level", double(*item->item_level), double(*item->item_level),
                                  std::nullopt, false, false});
    for (const ItemMod& mod : item->mods) {
      StatMatches m = match_stat_lines(index, item->item_class.value_or(""), mod);
      for (const StatMatch& match : m.matched) {
        std::optional<std::array<double, 2>> range;
        if (match.range) range = std::array<double, 2>{match.range->first, match.range->second};
        // The lower bound is nine tenths of the rolled value, so a value of 50 asks for at least
        // 45; a line without a value gets no bound. Such products often have no short decimal
        // form, which makes them a good trial of whether doubles survive the file unchanged.
        search.stats.push_back(StatFilter{match.ids, match.text, mod.kind, mod.tier, match.value, range,
                                          match.value ? std::optional<double>(*match.value * 0.9) : std::nullopt,
                                          std::nullopt, true, false, match.negated});
      }
      search.unmatched.insert(search.unmatched.end(), m.unmatched.begin(), m.unmatched.end());
    }
    // The item may be moved only here, after the loop, because the loop's mod references point
    // into it.
    checks.push_back(CheckFields{std::move(*item), std::move(search)});
  }
  return checks;
}

TEST(PriceHistoryFile, RealChecksReadBackEqualAndWriteByteIdentical) {
  BRINDLET_NEEDS_SHARED_DATA();
  TempFolder dir;
  const fs::path path = dir.path() / "searches.json";
  const auto checks = real_checks();
  ASSERT_EQ(checks.size(), 3u);
  ASSERT_FALSE(checks[0].search.stats.empty());

  // The file does not exist yet. Loading it still gives a store that carries the path, and without
  // that path the later save would have nowhere to write.
  PriceHistory store = load_search_store<CheckFields>(path);
  ASSERT_EQ(store.path, path);
  store.saved.push_back(entry_of(checks[0].item, checks[0].search));
  // The name mixes a three-byte UTF-8 character with quotation marks that JSON has to escape, so
  // both must survive the trip through the file.
  store.saved.front().name = "Armour \xE2\x80\x94 \"kept\"";
  // Each answer goes to the front of the recent list, so the order ends up reversed: recent[0]
  // holds checks[2]. The first round also matches the saved entry by item and search and gives it
  // its answer, which the comparison of saved[0].last below depends on.
  for (std::size_t i = 0; i < checks.size(); ++i) {
    record_answer(store, CheckFields{checks[i].item, checks[i].search},
                  answer(1767225600000 + i, "Rise of the Abyssal", 12.5));
  }
  save_search_store(store);
  ASSERT_FALSE(store.unsaved);
  const std::string first = testing::read_file(path.string());

  PriceHistory again = load_search_store<CheckFields>(path);
  EXPECT_FALSE(fs::exists(dir.path() / "searches.broken.json"));
  ASSERT_EQ(again.saved.size(), 1u);
  ASSERT_EQ(again.recent.size(), 3u);
  EXPECT_EQ(again.saved[0].kept, store.saved[0].kept);
  EXPECT_EQ(again.saved[0].name, store.saved[0].name);
  EXPECT_EQ(again.saved[0].last, store.saved[0].last);
  for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(again.recent[i].kept, store.recent[i].kept) << i;
  EXPECT_EQ(again.recent[0].kept.item, checks[2].item);
  // write_search_store yields an error on failure and something false on success. Writing the
  // reloaded store must reproduce the first file byte for byte, so nothing was lost, reordered or
  // rounded on the way.
  ASSERT_FALSE(write_search_store(again, path));
  EXPECT_EQ(testing::read_file(path.string()), first);
}

TEST(PriceHistoryFile, WritingRecreatesADeletedFolderAndTellsFailures) {
  TempFolder dir;
  const fs::path path = dir.path() / "data" / "searches.json";
  PriceHistory store;
  store.path = path;
  // The data folder does not exist at this point, so the first save has to create it, just as the
  // save after remove_all has to create it again.
  save_search_store(store);
  EXPECT_FALSE(store.unsaved);
  fs::remove_all(dir.path() / "data");
  record_answer(store, CheckFields{item_named("A"), search_for("Gold Ring")}, answer(1, "Standard", 3.0));
  save_search_store(store);
  EXPECT_FALSE(store.unsaved);
  EXPECT_EQ(load_search_store<CheckFields>(path).recent.size(), 1u);
  // Writing goes through a .tmp file beside the target, and a finished save leaves none behind.
  EXPECT_FALSE(fs::exists(dir.path() / "data" / "searches.json.tmp"));

  // A file where the folder should be: every write fails until it is gone.
  fs::remove_all(dir.path() / "data");
  // The failed save sets the unsaved flag and the next successful one clears it. The store keeps
  // its entries in between, so calling save again is enough and no new answer has to be recorded.
  testing::write_file(dir.path() / "data", "x");
  save_search_store(store);
  EXPECT_TRUE(store.unsaved);
  fs::remove(dir.path() / "data");
  save_search_store(store);
  EXPECT_FALSE(store.unsaved);
}

// A rename that went through is a save, even when the folder cannot be
// flushed after it (a folder its user may write in but not read).
TEST(PriceHistoryFile, AFolderThatCannotBeFlushedLeavesNothingUnsaved) {
  TempFolder dir;
  const fs::path folder = dir.path() / "data";
  fs::create_directory(folder);
  const fs::path path = folder / "searches.json";
  PriceHistory store;
  store.path = path;
  record_answer(store, CheckFields{item_named("A"), search_for("Gold Ring")}, answer(1, "Standard", 3.0));
  // The outer folder lets group and others pass through, so a run without privileges can reach the
  // inner one. The inner folder then allows writing and entering but not reading: files can be
  // created and renamed in it, while opening the folder itself to flush it fails.
  fs::permissions(dir.path(), fs::perms::owner_all | fs::perms::group_exec | fs::perms::others_exec);
  fs::permissions(folder, fs::perms::owner_write | fs::perms::owner_exec);

  // The outcome is handed back as the return code, 0 for saved and 1 for unsaved, and the test
  // judges the save by that code and by the file on disk, not by its own copy of the store.
  const int code = testing::run_unprivileged(folder, [&] {
    save_search_store(store);
    return store.unsaved ? 1 : 0;
  });
  // The permissions come back before the first ASSERT, because an early return would otherwise
  // leave a folder that its owner cannot list. The load below needs them too.
  fs::permissions(folder, fs::perms::owner_all);
  ASSERT_NE(code, testing::kNoUnprivilegedChild);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(load_search_store<CheckFields>(path).recent.size(), 1u);
}

// ---------------------------------------------------------------------------
// Loading.

std::string entry_text(const std::string& name_json = "null", const std::string& last = "null") {
  // The name is pasted in as raw JSON, so callers supply the quotation marks themselves. This also
  // lets a caller slip in further keys, as the test of repeated keys does. Item and search are the
  // same in every entry, so the name tells entries apart.
  return R"({"name":)" + name_json + R"(,"item":)" + item_text(item_named("Storm Loop")) + R"(,"search":)" +
         search_text(search_for("Gold Ring")) + R"(,"last":)" + last + R"(,"before":null})";
}

TEST(PriceHistoryLoad, OneBadEntryOfTenKeepsNineAndABrokenCopy) {
  TempFolder dir;
  const fs::path path = dir.path() / "searches.json";
  std::string saved, recent;
  for (int i = 0; i < 5; ++i) saved += (i ? "," : "") + entry_text("\"s" + std::to_string(i) + "\"");
  std::string bad = entry_text();
  // Misspelling the key leaves valid JSON but an entry without an item, so just this entry is lost
  // and not the file. The 7 is the length of the replaced text, quotation marks and colon
  // included.
  bad.replace(bad.find(R"("item":)"), 7, R"("itme":)");
  for (int i = 0; i < 5; ++i) recent += (i ? "," : "") + (i == 2 ? bad : entry_text("\"r" + std::to_string(i) + "\""));
  const std::string bytes = "{\"saved\":[" + saved + "],\"recent\":[" + recent + "]}\n";
  testing::write_file(path, bytes);

  PriceHistory store = load_search_store<CheckFields>(path);
  ASSERT_EQ(store.saved.size(), 5u);
  ASSERT_EQ(store.recent.size(), 4u);
  // The kept entries are r0, r1, r3 and r4, so r3 moves up to index 2. The dropped entry uses no
  // id: five saved and four recent entries end at id 9.
  EXPECT_EQ(store.recent[2].name, "r3");
  EXPECT_EQ(store.path, path);
  EXPECT_FALSE(store.unsaved);
  EXPECT_EQ(store.last_id, 9u);
  EXPECT_EQ(store.recent.back().id, 9u);
  EXPECT_EQ(testing::read_file((dir.path() / "searches.broken.json").string()), bytes);
  EXPECT_EQ(testing::read_file(path.string()), bytes);  // untouched until a change

  // The first change after a lenient load rewrites the file from the entries that were kept, and
  // from then on the broken copy is the only place that still holds the bad entry. The reload of
  // the now whole file must not replace that copy.
  record_answer(store, CheckFields{item_named("Other"), search_for("Gold Ring")}, answer(1, "Standard", 2.0));
  save_search_store(store);
  PriceHistory reread = load_search_store<CheckFields>(path);
  EXPECT_EQ(reread.saved.size(), 5u);
  EXPECT_EQ(reread.recent.size(), 5u);
  EXPECT_EQ(testing::read_file((dir.path() / "searches.broken.json").string()), bytes);
}

// Damage costs as little as possible. A list that is missing or of the wrong type loses only
// itself, so the other list's entry is still read. Text that does not parse as a whole, such as
// the cut-off file, yields nothing even when it holds a complete entry.
TEST(PriceHistoryLoad, WholeFilesAndFilesThatAreNot) {
  struct Case {
    const char* what;
    std::string bytes;
    std::size_t saved, recent;
    bool whole;
  };
  const Case cases[] = {
      {"both lists empty", R"({"saved":[],"recent":[]})", 0, 0, true},
      {"other top-level keys", R"({"version":3,"saved":[],"recent":[],"x":null})", 0, 0, true},
      {"white space around", " \n{\"saved\":[" + entry_text() + "],\"recent\":[]}\n", 1, 0, true},
      {"an empty object", "{}", 0, 0, false},
      {"no recent", "{\"saved\":[" + entry_text() + "]}", 1, 0, false},
      {"saved an object", "{\"saved\":{},\"recent\":[" + entry_text() + "]}", 0, 1, false},
      {"an empty file", "", 0, 0, false},
      {"null", "null", 0, 0, false},
      {"a byte-order mark", "\xEF\xBB\xBF{\"saved\":[],\"recent\":[]}", 0, 0, false},
      {"cut off", "{\"saved\":[" + entry_text(), 0, 0, false},
      {"an array", "[[],[]]", 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case gets its own folder, since a broken copy left by an earlier case would spoil the
    // check for one below.
    TempFolder dir;
    const fs::path path = dir.path() / "searches.json";
    testing::write_file(path, c.bytes);
    PriceHistory store = load_search_store<CheckFields>(path);
    EXPECT_EQ(store.saved.size(), c.saved);
    EXPECT_EQ(store.recent.size(), c.recent);
    EXPECT_EQ(store.path, path);
    EXPECT_FALSE(store.unsaved);
    const fs::path broken = dir.path() / "searches.broken.json";
    // The copy exists exactly when something was not read in full. This holds for the empty file
    // as well, which gets an empty copy, while unknown top-level keys do not count as damage.
    EXPECT_EQ(fs::exists(broken), !c.whole);
    if (!c.whole) {
      EXPECT_EQ(testing::read_file(broken.string()), c.bytes);
    }
  }
}

TEST(PriceHistoryLoad, EntryReadingRules) {
  const std::string item = item_text(item_named("Storm Loop"));
  const std::string search = search_text(search_for("Gold Ring"));
  // The two required members are kept as a fragment without braces, so a case can put other keys
  // in front and close the object itself.
  const std::string checks = R"("item":)" + item + R"(,"search":)" + search;
  // Only the first match is replaced. The searched text must occur: if the writer's form changes,
  // find returns npos and replace throws std::out_of_range, so a case cannot quietly test an
  // unchanged entry.
  auto with_item = [&](const std::string& from, const std::string& to) {
    std::string text = item;
    text.replace(text.find(from), from.size(), to);
    return R"({"item":)" + text + R"(,"search":)" + search + "}";
  };
  auto with_search = [&](const std::string& from, const std::string& to) {
    std::string text = search;
    text.replace(text.find(from), from.size(), to);
    return R"({"item":)" + item + R"(,"search":)" + text + "}";
  };
  struct Case {
    const char* what;
    std::string entry;
    bool reads;
  };
  // The checks after the loop pick cases 10 and 18 by position, so a new case belongs at the end.
  // Optional members may be absent, and unknown keys are passed over. An answer may also be an
  // array of its five members in order, but a whole entry may not. The total 4294967296 is 2 to
  // the power 32, one more than 32 unsigned bits can hold.
  const Case cases[] = {
      {"name missing", "{" + checks + "}", true},
      {"name empty", R"({"name":"",)" + checks + "}", true},
      {"name a number", R"({"name":5,)" + checks + "}", false},
      {"extra keys", R"({"id":4,"extra":{"a":[1]},)" + checks + "}", true},
      {"no item", R"({"search":)" + search + "}", false},
      {"no search", R"({"item":)" + item + "}", false},
      {"answer without price and currency", R"({"last":{"at":1,"league":"Standard","total":0},)" + checks + "}", true},
      {"answer without total", R"({"last":{"at":1,"league":"Standard"},)" + checks + "}", false},
      {"answer with a negative at", R"({"last":{"at":-1,"league":"Standard","total":0},)" + checks + "}", false},
      {"answer with a total beyond 32 bits", R"({"last":{"at":1,"league":"S","total":4294967296},)" + checks + "}",
       false},
      {"answer as its array", R"({"before":[1,"Standard",2,[5,"divine"],["Divine Orb",null]],)" + checks + "}", true},
      {"answer array of four", R"({"before":[1,"Standard",2,null],)" + checks + "}", false},
      {"price without currency", R"({"last":{"at":1,"league":"S","total":0,"price":{"amount":3}},)" + checks + "}",
       false},
      {"price amount a string",
       R"({"last":{"at":1,"league":"S","total":0,"price":{"amount":"3","currency":"x"}},)" + checks + "}", false},
      {"currency without image",
       R"({"last":{"at":1,"league":"S","total":0,"currency":{"name":"Chaos Orb"}},)" + checks + "}", true},
      {"currency without name", R"({"last":{"at":1,"league":"S","total":0,"currency":{"image":null}},)" + checks + "}",
       false},
      {"last a text", R"({"last":"yesterday",)" + checks + "}", false},
      {"an array entry", "[null," + item + "," + search + ",null,null]", false},
      {"rarity as an object holding an empty object", with_item(R"("rarity":"rare")", R"("rarity":{"rare":{}})"), true},
      {"mod kind as an object holding null", with_item(R"("kind":"explicit")", R"("kind":{"explicit":null})"), true},
      {"rarity with a capital", with_item(R"("rarity":"rare")", R"("rarity":"Rare")"), false},
      {"status as an object holding an empty object", with_search(R"("status":"online")", R"("status":{"online":{}})"),
       true},
      {"status with two keys", with_search(R"("status":"online")", R"("status":{"online":null,"any":null})"), false},
      {"fact value null", with_search(R"("value":80.0)", R"("value":null)"), false},
  };
  for (const Case& c : cases) {
    auto parsed = read_json(c.entry);
    // Every case has to be well-formed JSON, so that a refusal in the next step comes from
    // read_entry and not from the parser.
    ASSERT_TRUE(parsed) << c.what;
    auto entry = read_entry<CheckFields>(*parsed);
    EXPECT_EQ(entry.ok(), c.reads) << c.what << (entry ? "" : ": " + entry.error());
  }

  auto answered = read_entry<CheckFields>(*read_json(cases[10].entry));
  ASSERT_TRUE(answered);
  // The array is read by position: time, league, total, price, currency. The nested arrays follow
  // the same rule, so [5,"divine"] becomes the price, and the null in the last one becomes a
  // missing image.
  EXPECT_EQ(answered->before, (Answer{1, "Standard", 2, Price{5, "divine"}, Currency{"Divine Orb", std::nullopt}}));
  EXPECT_EQ(read_entry<CheckFields>(*read_json(cases[18].entry))->kept.item.rarity, Rarity::rare);
}

TEST(PriceHistoryLoad, TheLaterOfARepeatedKeyCountsAndBadUtf8IsReplaced) {
  TempFolder dir;
  const fs::path path = dir.path() / "searches.json";
  // The argument closes the first name and opens a second, giving the entry two name keys. The
  // byte 0xFF cannot occur in UTF-8 and comes back as U+FFFD, the bytes EF BF BD.
  std::string entry = entry_text("\"first\",\"name\":\"sec\xFFond\"");
  testing::write_file(path, "{\"saved\":[" + entry + "],\"recent\":[],\"recent\":[" + entry + "]}");
  PriceHistory store = load_search_store<CheckFields>(path);
  ASSERT_EQ(store.saved.size(), 1u);
  EXPECT_EQ(store.saved[0].name, "sec\xEF\xBF\xBDond");
  // The first recent list is empty and the second has one entry, so a count of one shows that the
  // later list won. Neither the repetition nor the replaced byte makes the file count as damaged.
  EXPECT_EQ(store.recent.size(), 1u);
  EXPECT_FALSE(fs::exists(dir.path() / "searches.broken.json"));
}

TEST(PriceHistoryLoad, IdsRunThroughSavedThenRecent) {
  TempFolder dir;
  const fs::path path = dir.path() / "searches.json";
  const std::string e = entry_text();
  testing::write_file(path, "{\"saved\":[" + e + "," + e + "," + e + "],\"recent\":[" + e + "," + e + "]}");
  PriceHistory store = load_search_store<CheckFields>(path);
  ASSERT_EQ(store.saved.size(), 3u);
  ASSERT_EQ(store.recent.size(), 2u);
  // The ids are handed out in reading order, 1 to 3 for saved and 4 and 5 for recent. The entries
  // are equal in content, yet loading does not merge them.
  for (std::uint64_t i = 0; i < 3; ++i) EXPECT_EQ(store.saved[i].id, i + 1);
  EXPECT_EQ(store.recent[0].id, 4u);
  EXPECT_EQ(store.recent[1].id, 5u);
  record_answer(store, CheckFields{item_named("New"), search_for("Gold Ring")}, answer(1, "Standard", 1.0));
  // The new answer takes the next id, 6, but stands at the front, so ids do not follow the
  // positions in the list.
  EXPECT_EQ(store.recent[0].id, 6u);
  EXPECT_EQ(store.last_id, 6u);
}

TEST(PriceHistoryLoad, ALongerRecentListStaysUntilTheNextAnswer) {
  TempFolder dir;
  const fs::path path = dir.path() / "searches.json";
  std::string recent;
  for (int i = 0; i < 33; ++i) recent += (i ? "," : "") + entry_text("\"" + std::to_string(i) + "\"");
  testing::write_file(path, "{\"saved\":[],\"recent\":[" + recent + "]}");
  PriceHistory store = load_search_store<CheckFields>(path);
  EXPECT_EQ(store.recent.size(), 33u);
  record_answer(store, CheckFields{item_named("New"), search_for("Gold Ring")}, answer(1, "Standard", 1.0));
  ASSERT_EQ(store.recent.size(), 30u);
  // Recording adds one entry to the 33 and then cuts the list to 30. The new one plus the entries
  // "0" to "28" make 30, so "28" is the last left. The new item differs from the loaded ones, so
  // none of them is replaced first.
  EXPECT_EQ(store.recent.back().name, "28");
}

TEST(PriceHistoryLoad, AMissingFileIsAnEmptyWritableStore) {
  TempFolder dir;
  const fs::path path = dir.path() / "searches.json";
  PriceHistory store = load_search_store<CheckFields>(path);
  EXPECT_TRUE(store.saved.empty() && store.recent.empty());
  EXPECT_EQ(store.last_id, 0u);
  EXPECT_EQ(store.path, path);
  EXPECT_FALSE(store.unsaved);
  // Loading a missing file writes nothing: the file appears only with the first save, and there is
  // nothing to keep a broken copy of.
  EXPECT_FALSE(fs::exists(path));
  EXPECT_FALSE(fs::exists(dir.path() / "searches.broken.json"));
}

// A file that cannot be read is tried five times, then left alone for the
// run: the store has no path, so no change ever writes over the file.
TEST(PriceHistoryLoad, AnUnreadableFileIsNeverWritten) {
  TempFolder dir;
  const fs::path path = dir.path() / "searches.json";
  testing::write_file(path, R"({"saved":[],"recent":[]})");
  int reads = 0;
  StoreLoading failing;
  // The pause between tries is set to zero so that five failures take no time. The read function
  // is replaced too, which makes the failure certain and lets the test count the tries.
  failing.pause = std::chrono::milliseconds(0);
  failing.read = [&](const fs::path&) -> Result<std::string> {
    ++reads;
    return fail(ErrorKind::io, "busy", std::make_error_code(std::errc::device_or_resource_busy));
  };
  PriceHistory store = load_search_store<CheckFields>(path, failing);
  EXPECT_EQ(reads, 5);
  EXPECT_FALSE(store.path);
  EXPECT_TRUE(store.unsaved);
  // The answer is still recorded in memory. The save then has no path to write to, so the flag
  // stays set and the file keeps its bytes.
  record_answer(store, CheckFields{item_named("A"), search_for("Gold Ring")}, answer(1, "Standard", 3.0));
  save_search_store(store);
  EXPECT_TRUE(store.unsaved);
  EXPECT_EQ(testing::read_file(path.string()), R"({"saved":[],"recent":[]})");
  EXPECT_FALSE(fs::exists(dir.path() / "searches.json.tmp"));

  // Busy for a moment: the third read gets the file.
  reads = 0;
  // The copy keeps the zero pause and changes only the reading. The shared counter has to be reset
  // first: tries 1 and 2 fail, try 3 reads the file, and no further try follows.
  StoreLoading busy = failing;
  busy.read = [&](const fs::path& p) -> Result<std::string> {
    if (++reads < 3) return fail(ErrorKind::io, "busy", std::make_error_code(std::errc::device_or_resource_busy));
    return read_file_bytes(p);
  };
  PriceHistory later = load_search_store<CheckFields>(path, busy);
  EXPECT_EQ(reads, 3);
  EXPECT_EQ(later.path, path);
  EXPECT_FALSE(later.unsaved);

  // The system's own failure: a folder in the file's place.
  const fs::path folder = dir.path() / "folder.json";
  fs::create_directory(folder);
  StoreLoading quick;
  quick.pause = std::chrono::milliseconds(0);
  PriceHistory of_folder = load_search_store<CheckFields>(folder, quick);
  EXPECT_FALSE(of_folder.path);
  EXPECT_TRUE(of_folder.unsaved);
}

TEST(PriceHistoryLoad, ABrokenCopyThatCannotBeWrittenLeavesTheFileAlone) {
  TempFolder dir;
  const fs::path path = dir.path() / "searches.json";
  // The first entry is good and the 7 is not an entry, so this file can only be loaded leniently
  // after a broken copy has been made. The folder created below sits at that copy's path and
  // blocks it.
  const std::string bytes = "{\"saved\":[" + entry_text() + ",7],\"recent\":[]}";
  testing::write_file(path, bytes);
  fs::create_directory(dir.path() / "searches.broken.json");
  PriceHistory store = load_search_store<CheckFields>(path);
  // The good entry is not handed out either. If the store kept both it and the path, the next save
  // would overwrite the file, and the part that could not be read would be gone without a copy.
  EXPECT_TRUE(store.saved.empty());
  EXPECT_FALSE(store.path);
  EXPECT_TRUE(store.unsaved);
  save_search_store(store);
  EXPECT_EQ(testing::read_file(path.string()), bytes);
}

// ---------------------------------------------------------------------------
// Recording answers.

TEST(PriceHistoryRecord, RecentListHoldsThirtyNewestFirst) {
  // The two counts lie on either side of the limit. From 29, the new entry makes 30 and "old 0"
  // stays last; from 30, it makes 31, "old 0" drops out and "old 1" is last. The names all differ,
  // so no entry replaces another.
  for (std::size_t before : {29u, 30u}) {
    PriceHistory store;
    for (std::size_t i = 0; i < before; ++i) {
      record_answer(store, CheckFields{item_named("old " + std::to_string(i)), search_for("Gold Ring")},
                    answer(i, "S", 1.0));
    }
    record_answer(store, CheckFields{item_named("new"), search_for("Gold Ring")}, answer(99, "S", 1.0));
    ASSERT_EQ(store.recent.size(), 30u);
    EXPECT_EQ(store.recent.front().kept.item.name, "new");
    EXPECT_EQ(store.recent.front().last->at, 99u);
    EXPECT_FALSE(store.recent.front().name);
    EXPECT_FALSE(store.recent.front().before);
    EXPECT_EQ(store.recent.back().kept.item.name, before == 29 ? "old 0" : "old 1");
  }
}

// The two lists match by different rules. A recent entry is replaced when the item is the same,
// whatever its search, while a saved entry takes an answer only when the search fits as well.
TEST(PriceHistoryRecord, AnotherSearchOfTheSameItemReplacesItsRecentEntry) {
  PriceHistory store;
  const Item item = item_named("Storm Loop");
  Search other = search_for("Gold Ring");
  other.stats[0].min = 30.0;
  store.saved.push_back(entry_of(item, other, answer(1, "S", 4.0)));
  record_answer(store, CheckFields{item, search_for("Gold Ring")}, answer(2, "S", 5.0));
  record_answer(store, CheckFields{item_named("Else"), search_for("Gold Ring")}, answer(3, "S", 5.0));
  // The item's earlier recent entry goes and the new one moves to the front, so two entries
  // remain, not three. This time the search equals the saved one, so the saved answer moves from
  // time 1 to time 4; the first recording, with another lower bound, did not touch it.
  record_answer(store, CheckFields{item, other}, answer(4, "S", 6.0));
  ASSERT_EQ(store.recent.size(), 2u);
  EXPECT_EQ(store.recent[0].kept.search, other);
  EXPECT_EQ(store.recent[1].kept.item.name, "Else");
  EXPECT_EQ(store.saved[0].last->at, 4u);

  record_answer(store, CheckFields{item, search_for("Gold Ring")}, answer(5, "S", 7.0));
  EXPECT_EQ(store.saved[0].last->at, 4u) << "a kept entry of another search keeps its answer";
  EXPECT_TRUE(store.saved.size() == 1);
}

TEST(PriceHistoryRecord, EarlierAnswerFollowsThePrice) {
  const Item item = item_named("Storm Loop");
  const Search search = search_for("Gold Ring");
  struct Case {
    const char* what;
    std::optional<Answer> last, before;
    Answer fresh;
    std::optional<std::uint64_t> before_at;  // of the new `before`
  };
  // The times tell which answer ended up as the earlier one. With 10.0 at time 10 and 8.0 at time
  // 5, a fresh 12.0 makes time 10 the earlier answer, while a fresh 10.0 keeps time 5. An unpriced
  // last is passed over in favour of the older one, unless that one already has the fresh price.
  // Answers from another league are not compared and go.
  const Case cases[] = {
      {"same price again keeps before", answer(10, "S", 10.0), answer(5, "S", 8.0), answer(20, "S", 10.0), 5},
      {"same price, no older", answer(10, "S", 10.0), std::nullopt, answer(20, "S", 10.0), std::nullopt},
      {"new price: last becomes before", answer(10, "S", 10.0), answer(5, "S", 8.0), answer(20, "S", 12.0), 10},
      {"same amount in another currency", answer(10, "S", 10.0, "divine"), std::nullopt, answer(20, "S", 10.0), 10},
      {"another league loses both", answer(10, "S", 10.0), answer(5, "S", 8.0), answer(20, "H", 12.0), std::nullopt},
      {"nothing found: the priced last", answer(10, "S", 10.0), answer(5, "S", 8.0), answer(20, "S", std::nullopt), 10},
      {"unpriced last: the older before", answer(10, "S", std::nullopt), answer(5, "S", 8.0), answer(20, "S", 12.0), 5},
      {"before at the new price goes", answer(10, "S", std::nullopt), answer(5, "S", 12.0), answer(20, "S", 12.0),
       std::nullopt},
      {"NaN differs from itself", answer(10, "S", std::nan("")), std::nullopt, answer(20, "S", std::nan("")), 10},
      {"no answers yet", std::nullopt, std::nullopt, answer(20, "S", 12.0), std::nullopt},
  };
  for (const Case& c : cases) {
    PriceHistory store;
    store.saved.push_back(entry_of(item, search, c.last, c.before));
    record_answer(store, CheckFields{item, search}, c.fresh);
    // This must be an ASSERT, since the next line reads through the optional.
    ASSERT_TRUE(store.saved[0].last) << c.what;
    EXPECT_EQ(store.saved[0].last->at, c.fresh.at) << c.what;
    EXPECT_EQ(store.saved[0].before ? std::optional(store.saved[0].before->at) : std::nullopt, c.before_at) << c.what;
  }
}

TEST(PriceHistoryRecord, KeptSearchesDifferingOnlyInStatusAllTakeTheAnswer) {
  PriceHistory store;
  const Item item = item_named("Storm Loop");
  Search any = search_for("Gold Ring");
  any.status = ListingStatus::any;
  Search securable = any;
  securable.status = ListingStatus::securable;
  // The answer comes from a search with status online, which neither matching entry has. Both
  // entries of the same item take it and keep their own status; the one for another item stays
  // without an answer.
  store.saved = {entry_of(item, any), entry_of(item_named("Else"), any), entry_of(item, securable)};
  record_answer(store, CheckFields{item, search_for("Gold Ring")}, answer(9, "S", 3.0));
  EXPECT_TRUE(store.saved[0].last);
  EXPECT_FALSE(store.saved[1].last);
  EXPECT_TRUE(store.saved[2].last);
  EXPECT_EQ(store.saved[0].kept.search.status, ListingStatus::any);
  EXPECT_EQ(store.recent.front().kept.search.status, ListingStatus::online);
}

// ---------------------------------------------------------------------------
// Equalities and the history row.

TEST(PriceSearchEquality, StatusOrderAndNaN) {
  const Search a = search_for("Gold Ring");
  Search status = a;
  status.status = ListingStatus::securable;
  // The two comparisons differ only in the status: search_eq counts it and same_price_search
  // leaves it out. The latter is the rule that lets a saved entry take answers found under another
  // listing status.
  EXPECT_TRUE(search_eq(a, a));
  EXPECT_FALSE(search_eq(a, status));
  EXPECT_TRUE(same_price_search(a, status));
  EXPECT_TRUE(same_price_search(status, a));

  Search swapped = a;
  // Filters are compared position by position, so the same two stats in another order make a
  // different search.
  std::swap(swapped.stats[0], swapped.stats[1]);
  EXPECT_FALSE(search_eq(a, swapped));
  EXPECT_FALSE(same_price_search(a, swapped));

  Search nan = a;
  nan.facts[0].value = std::numeric_limits<double>::quiet_NaN();
  // The same object stands on both sides, so this also rules out a shortcut by address: a search
  // holding NaN does not equal even itself. Zero and minus zero, by contrast, compare equal as
  // doubles do.
  EXPECT_FALSE(search_eq(nan, nan));
  EXPECT_FALSE(same_price_search(nan, nan));

  Search zero = a;
  zero.facts[0].min = 0.0;
  Search minus_zero = a;
  minus_zero.facts[0].min = -0.0;
  EXPECT_TRUE(search_eq(zero, minus_zero));

  PriceHistory store;
  store.last_id = 12;
  // push_recent raises last_id and gives the entry the result, so 12 leads to 13.
  push_recent(store, entry_of(item_named("A"), a));
  EXPECT_EQ(store.recent[0].id, 13u);
}

// Apart from the listing status, any one member that differs makes
// another search, whether or not the statuses differ too.
TEST(PriceSearchEquality, EveryMemberButTheStatusCounts) {
  struct Case {
    const char* what;
    void (*change)(Search&);
  };
  // Each row changes one member away from what search_for sets, for instance a lower bound of 36
  // to 37. Switching on the disabled second fact counts as well. A member that a comparison forgot
  // would show up as the row that still compares equal.
  const Case cases[] = {
      {"name", [](Search& s) { s.name = "Mine"; }},
      {"base", [](Search& s) { s.base = "Ruby Ring"; }},
      {"category",
       [](Search& s) {
         s.category = Category{"accessory.ring", "Rings", true};
       }},
      {"rarity", [](Search& s) { s.rarity = "unique"; }},
      {"unidentified", [](Search& s) { s.unidentified = true; }},
      {"corrupted",
       [](Search& s) {
         s.corrupted = Flag{true, true};
       }},
      {"mirrored", [](Search& s) { s.mirrored = true; }},
      {"sanctified", [](Search& s) { s.sanctified = true; }},
      {"a fact", [](Search& s) { s.facts[1].enabled = true; }},
      {"a stat", [](Search& s) { s.stats[0].min = 37.0; }},
      {"the unmatched lines", [](Search& s) { s.unmatched = {"Grants Skill: Level 5 Frost Wall"}; }},
  };
  const Search a = search_for("Gold Ring");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Search other = a;
    c.change(other);
    EXPECT_FALSE(same_price_search(a, other));
    // The search now differs in the member and in the status. Ignoring the status must not hide
    // the other difference, in either order of the arguments.
    other.status = ListingStatus::available;
    EXPECT_FALSE(same_price_search(a, other));
    EXPECT_FALSE(same_price_search(other, a));
  }
}

TEST(PriceHistoryRow, ShownNameAndEnabledFilters) {
  PriceEntry entry = entry_of(item_named("Storm Loop"), search_for("Gold Ring"));
  PastEntryView view = saved_past_entries(entry);
  EXPECT_EQ(view.rarity, Rarity::rare);
  EXPECT_EQ(view.kind, "Gold Ring");
  EXPECT_EQ(view.corrupted, (Flag{false, true}));
  ASSERT_EQ(view.facts.size(), 1u);
  // The view holds pointers into the entry and not copies, so the entry has to outlive it, and
  // changes to the entry's lists can leave them dangling.
  EXPECT_EQ(view.facts[0], &entry.kept.search.facts[0]);
  ASSERT_EQ(view.stats.size(), 1u);
  EXPECT_EQ(view.stats[0], &entry.kept.search.stats[0]);

  // Having a category is not enough: the row goes on showing the base until the category's any
  // flag is set, and only then shows the category's text.
  entry.kept.search.category = Category{"accessory.ring", "Ring", false};
  EXPECT_EQ(saved_past_entries(entry).kind, "Gold Ring");
  entry.kept.search.category->any = true;
  EXPECT_EQ(saved_past_entries(entry).kind, "Ring");

  for (auto& fact : entry.kept.search.facts) fact.enabled = false;
  for (auto& stat : entry.kept.search.stats) stat.enabled = false;
  // Which filters are shown is settled when the view is made, so it has to be made again after the
  // flags change.
  view = saved_past_entries(entry);
  EXPECT_TRUE(view.facts.empty());
  EXPECT_TRUE(view.stats.empty());
}

// ---------------------------------------------------------------------------
// A writer killed at any moment leaves searches.json whole.

TEST(PriceHistoryFile, AKilledWriterNeverTearsTheStore) {
  TempFolder dir;
  const fs::path path = dir.path() / "searches.json";
  const Item item = item_named("Storm Loop");
  const Search search = search_for("Gold Ring");
  // The number k is written into the store twice over, as the time of each answer and as the count
  // of entries. For k = 83 there are 83 % 40 + 1 = 4 entries, each with time 83. Successive files
  // therefore differ in length as well as in content.
  auto store_of = [&](unsigned long k) {
    PriceHistory store;
    for (unsigned long i = 0; i <= k % 40; ++i) {
      store.saved.push_back(entry_of(item, search, answer(k, "Standard", double(i))));
    }
    return store;
  };
  testing::kill_writer_repeatedly(
      {80, 5000}, [&](unsigned long k) { return !write_search_store(store_of(k), path); },
      [&](int round, unsigned long) {
        // A writer killed before its first file was in place leaves nothing to check, which is a
        // valid outcome. Once a file exists, it has to load without a broken copy.
        if (!fs::exists(path)) return;
        PriceHistory read = load_search_store<CheckFields>(path);
        ASSERT_FALSE(fs::exists(dir.path() / "searches.broken.json")) << "round " << round << ": torn store";
        ASSERT_FALSE(read.saved.empty());
        const std::uint64_t k = read.saved[0].last->at;
        // The time read from the first entry gives back k, and the count must agree with it. A
        // file made up of parts of two writes could still parse, but its count would not fit its
        // time.
        EXPECT_EQ(read.saved.size(), k % 40 + 1) << "round " << round;
      });
}

}  // namespace
}  // namespace brindlet
