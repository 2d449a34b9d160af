/*
 * Checks the JSON bodies built for a market search and for a currency exchange, mostly as exact
 * text. search_of() reads a saved search from JSON, and body() passes it to build_market_query and
 * writes the result, so the tests cover reading, building and writing together. Two further tests
 * look at the pieces inside that path: the choice of sort key and the order of filter entries
 * within a group. The exchange test needs no saved search, just a wanted currency and a listing
 * status.
 */
#include "market/market_query.h"

#include <gtest/gtest.h>

#include <string>

#include "support/test_data.h"
#include "support/test_files.h"

namespace brindlet {
namespace {

// Failures are recorded with the JSON that caused them, and an empty search is returned so that
// the calling test can go on.
MarketSearch search_of(const std::string& json) {
  auto value = read_json_value(json);
  EXPECT_TRUE(value) << json;
  // Text that did not parse must not be dereferenced, so a failed Result is made in its place and
  // takes the same path as a search that could not be read.
  auto s = value ? read_market_search(*value) : Result<MarketSearch>(fail("unparsed"));
  EXPECT_TRUE(s) << json << ": " << (s ? "" : s.error());
  return s ? *s : MarketSearch{};
}

std::string body(const std::string& json, ListingStatus status = ListingStatus::available) {
  return write_json(build_market_query(search_of(json), status));
}

// A search without stats still sends one "and" group with no filters, so this piece recurs in many
// of the expected bodies.
constexpr const char* kNoStats = R"("stats":[{"filters":[],"type":"and"}])";

// Comparing text rather than values also pins key order, number format and escaping, which a
// comparison of Json values would let through.
TEST(MarketQuery, BodiesAreByteExact) {
  struct Case {
    // Printed when a case fails, because the bodies are too long to tell apart by eye.
    const char* what;
    const char* search;
    ListingStatus status;
    std::string body;
  };
  // Text is trimmed, and a term made of blanks, the no-break space included, is left out. A stat
  // with `also` ids moves to a "count" group of its own that needs one match, while plain stats
  // share the "and" group. Bounds in the wrong order are swapped: min 12 with max 8 is sent as min
  // 8, max 12. In the filters, a blank option or an unknown key is dropped, a bound beside a blank
  // option survives, and `account` is sent as "input" where the others use "option".
  const Case cases[] = {
      {"empty search", "{}", ListingStatus::available,
       std::string(R"({"query":{"filters":{},)") + kNoStats +
           R"(,"status":{"option":"available"}},"sort":{"price":"asc"}})"},
      {"trimmed term, escaped", R"({"text":"  Bow \"of\" ü\t"})", ListingStatus::online,
       std::string(R"({"query":{"filters":{},)") + kNoStats +
           R"(,"status":{"option":"online"},"term":"Bow \"of\" ü"},"sort":{"price":"asc"}})"},
      {"blank term", R"({"text":" \u00a0 "})", ListingStatus::any,
       std::string(R"({"query":{"filters":{},)") + kNoStats + R"(,"status":{"option":"any"}},"sort":{"price":"asc"}})"},
      {"stats: and entries, a count group, disabled left out",
       R"({"stats":[{"id":"explicit.stat_1","text":"t","kind":"explicit","min":30,"enabled":true},)"
       R"({"id":"explicit.stat_2","also":["fractured.stat_2"],"text":"t","kind":"explicit","max":10,"enabled":true},)"
       R"({"id":"explicit.off","also":["x"],"text":"t","kind":"explicit","min":1,"enabled":false},)"
       R"({"id":"explicit.stat_3","text":"t","kind":"explicit","min":12,"max":8,"enabled":true},)"
       R"({"id":"pseudo.pseudo_total_life","text":"t","kind":"pseudo","min":7.5,"enabled":true}]})",
       ListingStatus::securable,
       R"({"query":{"filters":{},"stats":[{"filters":[{"id":"explicit.stat_1","value":{"min":30}},)"
       R"({"id":"explicit.stat_3","value":{"max":12,"min":8}},{"id":"pseudo.pseudo_total_life","value":{"min":7.5}}],)"
       R"("type":"and"},{"filters":[{"id":"explicit.stat_2","value":{"max":10}},)"
       R"({"id":"fractured.stat_2","value":{"max":10}}],"type":"count","value":{"min":1}}],)"
       R"("status":{"option":"securable"}},"sort":{"price":"asc"}})"},
      {"filters in their groups, keys in byte order",
       R"({"filters":{"account":{"option":"  Some One "},"rarity":{"option":"unique"},"quality":{"min":20,"max":10},)"
       R"("ilvl":{"min":80.5},"blank":{"option":"  "},"lvl":{"max":60},"map_tier":{"min":15},)"
       R"("corrupted":{"option":"false"},"price":{"min":1,"max":1e20,"option":"divine"},"nothing":{"option":" "},)"
       R"("unknown_key":{"min":1},"es":{"min":-3},"collapse":{"option":"true"}}})",
       ListingStatus::available,
       R"({"query":{"filters":{"equipment_filters":{"filters":{"es":{"min":-3}}},)"
       R"("map_filters":{"filters":{"map_tier":{"min":15}}},"misc_filters":{"filters":{"corrupted":{"option":"false"}}},)"
       R"("req_filters":{"filters":{"lvl":{"max":60}}},)"
       R"("trade_filters":{"filters":{"account":{"input":"Some One"},"collapse":{"option":"true"},)"
       R"("price":{"max":1e+20,"min":1,"option":"divine"}}},)"
       R"("type_filters":{"filters":{"ilvl":{"min":80.5},"quality":{"max":20,"min":10},"rarity":{"option":"unique"}}}},)" +
           std::string(kNoStats) + R"(,"status":{"option":"available"}},"sort":{"price":"asc"}})"},
      {"blank option with a bound", R"({"filters":{"sale_type":{"option":"  ","min":5}}})", ListingStatus::available,
       R"({"query":{"filters":{"trade_filters":{"filters":{"sale_type":{"min":5}}}},)" + std::string(kNoStats) +
           R"(,"status":{"option":"available"}},"sort":{"price":"asc"}})"},
      {"sort on an enabled stat, downward",
       R"({"stats":[{"id":"explicit.stat_1","text":"t","kind":"explicit","enabled":true}],)"
       R"("sort":{"key":"stat.explicit.stat_1","down":true}})",
       ListingStatus::available,
       R"({"query":{"filters":{},"stats":[{"filters":[{"id":"explicit.stat_1","value":{}}],"type":"and"}],)"
       R"("status":{"option":"available"}},"sort":{"stat.explicit.stat_1":"desc"}})"},
  };
  // The search text is parsed afresh for each case, so no state passes from one to the next.
  for (const auto& c : cases) EXPECT_EQ(body(c.search, c.status), c.body) << c.what;
}

// A request body the trade site answered, written by another client with
// its keys in another order: the same value, and in key order the same text.
TEST(MarketQuery, SameAsARealRequestBody) {
  BRINDLET_NEEDS_SHARED_DATA();
  // The sample is kept as a parsed value because its key order differs from ours.
  auto real = read_json(
      testing::read_file(std::string(BRINDLET_TEST_DATA) + "/trade2/samples/pob2-mcp/search-body-armour.request.json"));
  // Stops here if the sample could not be read, since *real is dereferenced below.
  ASSERT_TRUE(real);
  // The filters are given flat; sorting them into misc_filters and type_filters is left to the
  // builder.
  auto search = search_of(R"({"filters":{"category":{"option":"armour.chest"},"rarity":{"option":"rare"},)"
                          R"("fractured_item":{"option":"true"},"corrupted":{"option":"true"}},)"
                          R"("sort":{"key":"price","down":false}})");
  // This local hides the body() helper within the test, as the Json value itself is needed as well
  // as its text.
  Json body = build_market_query(search, ListingStatus::available);
  // Equality of values ignores the order of keys in an object; the text check after it then fixes
  // the order we write.
  EXPECT_EQ(body, *real);
  EXPECT_EQ(write_json(body),
            R"({"query":{"filters":{"misc_filters":{"filters":{"corrupted":{"option":"true"},)"
            R"("fractured_item":{"option":"true"}}},"type_filters":{"filters":{"category":{"option":"armour.chest"},)"
            R"("rarity":{"option":"rare"}}}},"stats":[{"filters":[],"type":"and"}],"status":{"option":"available"}},)"
            R"("sort":{"price":"asc"}})");
}

TEST(MarketQuery, SortKeys) {
  // One enabled stat with an `also` id and one disabled stat, shared by the cases so that each
  // "stat." key has something to match or miss.
  const char* stats =
      R"("stats":[{"id":"explicit.on","also":["explicit.also"],"text":"t","kind":"explicit","enabled":true},)"
      R"({"id":"explicit.off","text":"t","kind":"explicit","enabled":false}])";
  struct Case {
    const char* sort;
    MarketSort expected;
  };
  // A key passes if it is one of the fixed names, or "stat." followed by the id of an enabled
  // stat. Anything else falls back to price, and the direction falls back with it:
  // "stat.explicit.off" with down set gives price ascending. An `also` id is not enough, case
  // matters, and a filter key such as "ilvl" is no sort key.
  const Case cases[] = {
      {"null", {"price", false}},
      {R"({"key":"price","down":true})", {"price", true}},
      {R"({"key":"indexed","down":true})", {"indexed", true}},
      {R"({"key":"total_augment_sockets","down":false})", {"total_augment_sockets", false}},
      {R"({"key":"reload_time","down":true})", {"reload_time", true}},
      {R"({"key":"stat.explicit.on","down":true})", {"stat.explicit.on", true}},
      {R"({"key":"stat.explicit.off","down":true})", {"price", false}},
      {R"({"key":"stat.explicit.also","down":true})", {"price", false}},
      {R"({"key":"stat.","down":true})", {"price", false}},
      {R"({"key":"explicit.on","down":true})", {"price", false}},
      {R"({"key":"Price","down":true})", {"price", false}},
      {R"({"key":"ilvl","down":true})", {"price", false}},
  };
  for (const auto& c : cases) {
    // A null sort is a valid search and means price ascending, so search_of must accept that case
    // too.
    auto s = search_of(std::string("{") + stats + R"(,"sort":)" + c.sort + "}");
    EXPECT_EQ(market_sort(s), c.expected) << c.sort;
  }
  // Follows the direction through to the body: a downward price sort is written as "desc".
  auto none = search_of(R"({"sort":{"key":"price","down":true}})");
  EXPECT_EQ(write_json(build_market_query(none, ListingStatus::available)["sort"]), R"({"price":"desc"})");
}

TEST(MarketQuery, FilterEntriesKeepTheGroupOrder) {
  // Rarity comes before category here on purpose, so the order checked below can come only from
  // the group's key list. The empty `quality` must yield no entry, which leaves three.
  auto s = search_of(R"({"filters":{"rarity":{"option":"rare"},"category":{"option":" weapon.bow "},)"
                     R"("ilvl":{"min":1},"quality":{}}})");
  // The groups are reached by index, so this test depends on the order in which
  // market_filter_groups() returns them.
  auto pairs = filter_entries(market_filter_groups()[0].keys, s.filters);
  ASSERT_EQ(pairs.size(), 3u);
  EXPECT_EQ(pairs[0].first, "category");
  EXPECT_EQ(write_json(pairs[0].second), R"({"option":"weapon.bow"})");
  EXPECT_EQ(pairs[1].first, "rarity");
  EXPECT_EQ(pairs[2].first, "ilvl");
  // The search has no filter from this group, so the list is empty; in a body such a group is not
  // written.
  EXPECT_TRUE(filter_entries(market_filter_groups()[5].keys, s.filters).empty());
}

// The exchange body has a fixed shape in which only the currencies and the status option vary.
TEST(ExchangeQuery, BodiesAreByteExact) {
  struct Case {
    const char* want;
    ListingStatus status;
    const char* body;
  };
  // The currencies offered are divine, exalted and chaos without the wanted one: wanting divine
  // leaves exalted and chaos. The match is by exact case, so "Chaos" removes none of them. Just
  // two status options are sent: `any` stays "any", while available, securable and online all
  // become "online".
  const Case cases[] = {
      {"divine", ListingStatus::available,
       R"({"engine":"new","query":{"have":["exalted","chaos"],"minimum":1,"status":{"option":"online"},)"
       R"("want":["divine"]},"sort":{"have":"asc"}})"},
      {"exalted", ListingStatus::any,
       R"({"engine":"new","query":{"have":["divine","chaos"],"minimum":1,"status":{"option":"any"},)"
       R"("want":["exalted"]},"sort":{"have":"asc"}})"},
      {"chaos", ListingStatus::securable,
       R"({"engine":"new","query":{"have":["divine","exalted"],"minimum":1,"status":{"option":"online"},)"
       R"("want":["chaos"]},"sort":{"have":"asc"}})"},
      {"Chaos", ListingStatus::online,
       R"({"engine":"new","query":{"have":["divine","exalted","chaos"],"minimum":1,"status":{"option":"online"},)"
       R"("want":["Chaos"]},"sort":{"have":"asc"}})"},
      {"greater-jeweller's \"orb\"", ListingStatus::any,
       R"({"engine":"new","query":{"have":["divine","exalted","chaos"],"minimum":1,"status":{"option":"any"},)"
       R"("want":["greater-jeweller's \"orb\""]},"sort":{"have":"asc"}})"},
  };
  // The wanted id goes out as given apart from JSON escaping, as the case with quotes shows.
  for (const auto& c : cases) EXPECT_EQ(write_json(build_exchange_query(c.want, c.status)), c.body) << c.want;
}

}  // namespace
}  // namespace brindlet
