/*
 * Checks how a market search is read from JSON, written back and compared. Most cases go from text
 * to a parsed value to a MarketSearch, and the accepted ones on to text again, so a table row
 * pairs an input with the exact output it must give. The reader is lenient about key order,
 * unknown keys and left-out optional parts but strict about types and required keys, while the
 * writer has one fixed form. The comparison treats two searches as the same when they differ in
 * nothing but the sort.
 */
#include "trade/market_search.h"

#include <gtest/gtest.h>

#include <string>

namespace brindlet {
namespace {

// Keeps two kinds of failure apart: text that is not JSON fails the test here, while JSON that is
// no valid search comes back as a failed result for the caller to judge. Without that, a typo in a
// refused sample would pass as a refusal.
Result<MarketSearch> read_text(const std::string& text) {
  auto value = read_json_value(text);
  EXPECT_TRUE(value) << text;
  if (!value) return fail("unparsed");
  return read_market_search(*value);
}

std::string written(const MarketSearch& s) {
  JsonWriter w;
  write_market_search(w, s);
  return w.take();
}

// A failed read gives an empty string, which matches no expected output, as those are all JSON
// objects.
std::string round_trip(const std::string& text) {
  auto s = read_text(text);
  EXPECT_TRUE(s) << text << ": " << (s ? "" : s.error());
  return s ? written(*s) : "";
}

TEST(MarketSearchRecord, WrittenInKeyOrderWithDefaults) {
  struct Case {
    const char* in;
    const char* out;
  };
  // Besides objects, arrays are read by position: a search is text, filters, stats, sort; a filter
  // min, max, option; a stat id, also, text, kind, min, max, enabled. Optional parts missing at
  // the end get defaults, so "price":[null,3] becomes max 3.0 with no option. Output is the object
  // form, with filters sorted by name, bounds as doubles (84 becomes 84.0) and an empty "also"
  // left out. A repeated key replaces the earlier value whole: "f" ends with max 2 and no min.
  const Case cases[] = {
      {"{}", R"({"text":"","filters":{},"stats":[],"sort":null})"},
      {R"({"sort":null,"text":"Bow"})", R"({"text":"Bow","filters":{},"stats":[],"sort":null})"},
      {R"({"filters":{"rarity":{"option":"unique"},"ilvl":{"max":84,"min":5}}})",
       R"({"text":"","filters":{"ilvl":{"min":5.0,"max":84.0,"option":null},)"
       R"("rarity":{"min":null,"max":null,"option":"unique"}},"stats":[],"sort":null})"},
      {R"({"filters":{"quality":{}}})",
       R"({"text":"","filters":{"quality":{"min":null,"max":null,"option":null}},"stats":[],"sort":null})"},
      {R"({"stats":[{"enabled":true,"kind":"explicit","text":"# to maximum Life","id":"explicit.stat_3299347043",)"
       R"("min":40.5,"extra":1}]})",
       R"({"text":"","filters":{},"stats":[{"id":"explicit.stat_3299347043","text":"# to maximum Life",)"
       R"("kind":"explicit","min":40.5,"max":null,"enabled":true}],"sort":null})"},
      {R"({"stats":[{"id":"a","also":["b","c"],"text":"t","kind":{"rune":null},"enabled":false}]})",
       R"({"text":"","filters":{},"stats":[{"id":"a","also":["b","c"],"text":"t","kind":"rune",)"
       R"("min":null,"max":null,"enabled":false}],"sort":null})"},
      {R"({"stats":[{"id":"a","also":[],"text":"t","kind":"pseudo","enabled":true}]})",
       R"({"text":"","filters":{},"stats":[{"id":"a","text":"t","kind":"pseudo","min":null,"max":null,)"
       R"("enabled":true}],"sort":null})"},
      {R"({"sort":{"down":true,"key":"price","x":0},"unknown":[1]})",
       R"({"text":"","filters":{},"stats":[],"sort":{"key":"price","down":true}})"},
      {R"(["Ring",{"price":[1,2,"divine"]},[],["dps",false]])",
       R"({"text":"Ring","filters":{"price":{"min":1.0,"max":2.0,"option":"divine"}},"stats":[],)"
       R"("sort":{"key":"dps","down":false}})"},
      {R"(["Ring",{"price":[null,3]}])",
       R"({"text":"Ring","filters":{"price":{"min":null,"max":3.0,"option":null}},"stats":[],"sort":null})"},
      {R"({"stats":[["a",[],"t","crafted",-1.25,1e300,true]]})",
       R"({"text":"","filters":{},"stats":[{"id":"a","text":"t","kind":"crafted","min":-1.25,"max":1e+300,)"
       R"("enabled":true}],"sort":null})"},
      // A key given twice: the later value.
      {R"({"text":"a","text":"b","filters":{"f":{"min":1},"f":{"max":2}}})",
       R"({"text":"b","filters":{"f":{"min":null,"max":2.0,"option":null}},"stats":[],"sort":null})"},
  };
  for (const auto& c : cases) EXPECT_EQ(round_trip(c.in), c.out) << c.in;
}

TEST(MarketSearchRecord, RefusesWrongValues) {
  // Null stands for absent in sort, but text, filters, stats and also refuse it. Sort needs both
  // key and down; a stat needs id, text, kind and enabled. Arrays may not have more parts than the
  // record has fields, and the stat array with six of its seven parts is refused because enabled
  // is missing. Kind as an object must have exactly one key, and its value must be null.
  const char* refused[] = {
      R"({"text":null})",
      R"({"filters":null})",
      R"({"stats":null})",
      R"({"filters":[]})",
      R"({"sort":{"key":"price"}})",
      R"({"sort":"price"})",
      R"({"sort":["price",true,1]})",
      R"({"filters":{"f":{"min":"5"}}})",
      R"({"filters":{"f":{"option":5}}})",
      R"({"filters":{"f":[1,2,"x",4]}})",
      R"({"filters":{"f":7}})",
      R"({"stats":[{"text":"t","kind":"explicit","enabled":true}]})",
      R"({"stats":[{"id":"a","kind":"explicit","enabled":true}]})",
      R"({"stats":[{"id":"a","text":"t","enabled":true}]})",
      R"({"stats":[{"id":"a","text":"t","kind":"explicit"}]})",
      R"({"stats":[{"id":"a","text":"t","kind":"Explicit","enabled":true}]})",
      R"({"stats":[{"id":"a","text":"t","kind":{"explicit":1},"enabled":true}]})",
      R"({"stats":[{"id":"a","text":"t","kind":{},"enabled":true}]})",
      R"({"stats":[{"id":"a","text":"t","kind":{"explicit":null,"rune":null},"enabled":true}]})",
      R"({"stats":[{"id":"a","text":"t","kind":"explicit","enabled":1}]})",
      R"({"stats":[{"id":"a","also":null,"text":"t","kind":"explicit","enabled":true}]})",
      R"({"stats":[{"id":"a","also":[2],"text":"t","kind":"explicit","enabled":true}]})",
      R"({"stats":[["a",[],"t","explicit",null,null]]})",
      R"(["a",{},[],null,"extra"])",
      R"("text")",
      R"(true)",
  };
  for (const char* text : refused) EXPECT_FALSE(read_text(text)) << text;
}

TEST(MarketSearchRecord, LongTextAndMembersOfAnEntry) {
  std::string long_text(5000, 'x');
  auto s = read_text(R"({"text":")" + long_text + R"("})");
  ASSERT_TRUE(s);
  EXPECT_EQ(s->text.size(), 5000u);

  MarketSearch search;
  search.text = "Ring";
  search.sort = Sort{"price", false};
  JsonWriter w;
  // write_market_search_members adds just the four keys of the search, so the caller opens and
  // closes the object and can put its own keys before and after them. An entry can thus hold a
  // search without nesting it.
  w.begin_object();
  w.key("name");
  w.null();
  write_market_search_members(w, search);
  w.key("last");
  w.null();
  w.end_object();
  EXPECT_EQ(w.text(),
            R"({"name":null,"text":"Ring","filters":{},"stats":[],"sort":{"key":"price","down":false},"last":null})");

  search.stats.push_back(MarketStat{"a", {}, "t", ModKind::rune, 5.0, std::nullopt, true});
  // The value form loses the record's key order: keys come out alphabetically at both levels,
  // filters before text and enabled before id. An empty also list is left out here as well.
  EXPECT_EQ(write_json(market_search_value(search)),
            R"({"filters":{},"sort":{"down":false,"key":"price"},)"
            R"("stats":[{"enabled":true,"id":"a","kind":"rune","max":null,"min":5.0,"text":"t"}],"text":"Ring"})");
}

TEST(MarketSearchRecord, SameSearchIgnoresOnlyTheSort) {
  // The minimum is given as 5 and the first stat has no also key. The first case writes 5.0 and an
  // empty also list instead and must still compare equal, as both read to the same values.
  auto base = *read_text(R"({"text":"Ring","filters":{"ilvl":{"min":5},"rarity":{"option":"rare"}},)"
                         R"("stats":[{"id":"a","text":"t","kind":"explicit","min":5,"enabled":true},)"
                         R"({"id":"b","also":["c"],"text":"u","kind":"implicit","enabled":false}],)"
                         R"("sort":{"key":"price","down":false}})");
  struct Case {
    const char* what;
    const char* text;
    bool same;
  };
  // The cases expected to differ leave out the sort as well; since the sort does not count, each
  // false comes from the one change named.
  const Case cases[] = {
      {"other sort, filter order and 5.0 for 5",
       R"({"text":"Ring","filters":{"rarity":{"option":"rare"},"ilvl":{"min":5.0}},)"
       R"("stats":[{"id":"a","also":[],"text":"t","kind":"explicit","min":5.0,"enabled":true},)"
       R"({"id":"b","also":["c"],"text":"u","kind":"implicit","enabled":false}],"sort":{"key":"dps","down":true}})",
       true},
      {"stats swapped",
       R"({"text":"Ring","filters":{"ilvl":{"min":5},"rarity":{"option":"rare"}},)"
       R"("stats":[{"id":"b","also":["c"],"text":"u","kind":"implicit","enabled":false},)"
       R"({"id":"a","text":"t","kind":"explicit","min":5,"enabled":true}]})",
       false},
      {"text with a blank",
       R"({"text":"Ring ","filters":{"ilvl":{"min":5},"rarity":{"option":"rare"}},)"
       R"("stats":[{"id":"a","text":"t","kind":"explicit","min":5,"enabled":true},)"
       R"({"id":"b","also":["c"],"text":"u","kind":"implicit","enabled":false}]})",
       false},
      {"a filter less",
       R"({"text":"Ring","filters":{"ilvl":{"min":5}},)"
       R"("stats":[{"id":"a","text":"t","kind":"explicit","min":5,"enabled":true},)"
       R"({"id":"b","also":["c"],"text":"u","kind":"implicit","enabled":false}]})",
       false},
      {"option null against none",
       R"({"text":"Ring","filters":{"ilvl":{"min":5},"rarity":{"option":null}},)"
       R"("stats":[{"id":"a","text":"t","kind":"explicit","min":5,"enabled":true},)"
       R"({"id":"b","also":["c"],"text":"u","kind":"implicit","enabled":false}]})",
       false},
      {"a stat switched on",
       R"({"text":"Ring","filters":{"ilvl":{"min":5},"rarity":{"option":"rare"}},)"
       R"("stats":[{"id":"a","text":"t","kind":"explicit","min":5,"enabled":true},)"
       R"({"id":"b","also":["c"],"text":"u","kind":"implicit","enabled":true}]})",
       false},
      {"another also id",
       R"({"text":"Ring","filters":{"ilvl":{"min":5},"rarity":{"option":"rare"}},)"
       R"("stats":[{"id":"a","text":"t","kind":"explicit","min":5,"enabled":true},)"
       R"({"id":"b","also":["d"],"text":"u","kind":"implicit","enabled":false}]})",
       false},
  };
  for (const auto& c : cases) {
    auto other = read_text(c.text);
    ASSERT_TRUE(other) << c.what;
    // Compared both ways round, because a check that walked the filters of one side alone would
    // miss an extra filter on the other: base has rarity, the shorter search does not.
    EXPECT_EQ(same_market_search(base, *other), c.same) << c.what;
    EXPECT_EQ(same_market_search(*other, base), c.same) << c.what;
  }
}

}  // namespace
}  // namespace brindlet
