/*
 * Pins the stored form of a Search: the exact text write_search gives, and what the two readers
 * accept in return. read_search and search_from_value must both give back an equal record for
 * written text. A table of small edits to one good record then fixes which departures
 * search_from_value tolerates and what its errors say. The last test covers positional arrays and
 * the enum form that only read_search takes.
 */
#include "trade/search.h"

#include <gtest/gtest.h>

namespace brindlet {
namespace {

// A record with its main optional fields filled. The initialisers are positional, so a member
// moved in Fact, Flag or StatFilter changes what these values mean.
Search sample() {
  Search s;
  s.name = "Doom Halo";
  s.base = "Plate Helm";
  s.category = Category{"armour.helmet", "Helmet", false};
  s.status = ListingStatus::online;
  s.rarity = "unique";
  s.corrupted = Flag{true, false};
  s.facts = {Fact{FactKind::es, "Energy shield", 120, 100.0, std::nullopt, true, true}};
  // The two filters are opposites: the first has most optionals set, the second has none, and
  // their three closing flags are reversed. A reader that ignored one of those flags and used a
  // fixed value could not give both back.
  s.stats = {StatFilter{{"explicit.stat_1", "explicit.stat_2"},
                        "+40 to maximum Life",
                        ModKind::explicit_,
                        2u,
                        40.0,
                        std::array<double, 2>{35, 45},
                        36.0,
                        std::nullopt,
                        true,
                        false,
                        false},
             StatFilter{{"rune.stat_9"},
                        "Added",
                        ModKind::rune,
                        std::nullopt,
                        std::nullopt,
                        std::nullopt,
                        std::nullopt,
                        std::nullopt,
                        false,
                        true,
                        true}};
  s.unmatched = {"Odd line"};
  return s;
}

std::string text_of(const Search& s) {
  JsonWriter w;
  write_search(w, s);
  return w.take();
}

TEST(SearchRecord, WritesEveryKeyAndReadsBackThroughBothReaders) {
  // Unset fields are written too, as null, false or an empty list, so the set of keys does not
  // depend on the contents.
  Search empty;
  empty.base = "Ring";
  EXPECT_EQ(text_of(empty),
            R"({"name":null,"base":"Ring","category":null,"status":"available","rarity":null,"unidentified":false,)"
            R"("corrupted":null,"mirrored":false,"sanctified":false,"facts":[],"stats":[],"unmatched":[]})");
  // Equality of the whole struct is checked, so a field added to Search but forgotten in the
  // writer or a reader shows up here once sample() sets it and the comparison covers it.
  for (const Search& s : {empty, sample()}) {
    Json v = *read_json(text_of(s));
    EXPECT_EQ(*read_search(v), s);
    EXPECT_EQ(*search_from_value(v), s);
  }
  // Doubles keep their decimal point even when whole, unlike the bounds in a trade query; the
  // integer tier is written as a plain 2.
  EXPECT_NE(text_of(sample()).find(R"("value":120.0,"min":100.0,"max":null)"), std::string::npos);
  EXPECT_NE(text_of(sample()).find(R"("tier":2,"value":40.0,"range":[35.0,45.0])"), std::string::npos);
}

TEST(SearchRecord, ReadingRules) {
  const Json base = *read_json(text_of(sample()));
  struct Case {
    const char* what;
    // Changes a fresh copy of the sample record in place, so one case cannot affect the next.
    std::function<void(Json&)> edit;
    const char* fault;  // nullptr: reads
  };
  // The faults are parts of the expected message, not the whole of it. Tier must be an unsigned
  // 32-bit integer: 2.0 fails although it is whole, -1 fails, and 4294967296 is one past the
  // largest value.
  const Case cases[] = {
      {"optional keys missing",
       [](Json& v) {
         for (auto k : {"name", "category", "rarity", "corrupted"}) v.erase(k);
       },
       nullptr},
      {"base and stats missing",
       [](Json& v) {
         // Two required keys are gone and the message names base, the earlier one in the written
         // order.
         v.erase("base");
         v.erase("stats");
       },
       "missing field `base`"},
      {"unidentified null", [](Json& v) { v["unidentified"] = nullptr; }, "expected a boolean"},
      {"mirrored 0", [](Json& v) { v["mirrored"] = 0; }, "expected a boolean"},
      {"corrupted true", [](Json& v) { v["corrupted"] = true; }, "expected struct Flag"},
      {"flag without enabled",
       [](Json& v) {
         // The nested braces build the object {"value": true}, while the single pair of braces in
         // the "flag array" case builds an array.
         v["corrupted"] = {{"value", true}};
       },
       "missing field `enabled`"},
      {"empty flag", [](Json& v) { v["corrupted"] = Json::object(); }, "missing field `value`"},
      {"flag array",
       [](Json& v) {
         // A struct may also come as an array in member order: here value true, enabled false.
         v["corrupted"] = {true, false};
       },
       nullptr},
      {"category without any", [](Json& v) { v["category"].erase("any"); }, "missing field `any`"},
      {"fact value null", [](Json& v) { v["facts"][0]["value"] = nullptr; }, "expected f64"},
      {"fact min null, max missing",
       [](Json& v) {
         // For an optional number null and a missing key mean the same, whereas the required
         // `value` above refuses null.
         v["facts"][0]["min"] = nullptr;
         v["facts"][0].erase("max");
       },
       nullptr},
      {"tier 2.0", [](Json& v) { v["stats"][0]["tier"] = 2.0; }, "expected u32"},
      {"tier -1", [](Json& v) { v["stats"][0]["tier"] = -1; }, "expected u32"},
      {"tier too big", [](Json& v) { v["stats"][0]["tier"] = 4294967296ll; }, "expected u32"},
      {"range of one", [](Json& v) { v["stats"][0]["range"] = {3}; }, "invalid length 1"},
      {"range of three",
       [](Json& v) {
         v["stats"][0]["range"] = {3, 4, 5};
       },
       "invalid length 3"},
      {"status Online", [](Json& v) { v["status"] = "Online"; }, "unknown variant `Online`"},
      {"status two keys",
       [](Json& v) {
         // An enum may be an object with exactly one key naming the variant; two keys leave the
         // choice open and fail.
         v["status"] = {{"online", nullptr}, {"any", nullptr}};
       },
       "expected one of"},
      {"kind unknown", [](Json& v) { v["stats"][0]["kind"] = "magic"; }, "`explicit`, `fractured`"},
      {"ids a string", [](Json& v) { v["stats"][0]["ids"] = "explicit.stat_1"; }, "expected a sequence"},
      {"unknown keys",
       [](Json& v) {
         // Unknown keys are ignored at the top and inside category, fact and stat records alike.
         v["x"] = {1};
         v["category"]["x"] = 1;
         v["facts"][0]["y"] = nullptr;
         v["stats"][0]["z"] = {};
       },
       nullptr},
      {"empty ids and min above max",
       [](Json& v) {
         // The reader checks shape, not sense. Reversed bounds pass here and are put in order only
         // when range_value builds the query.
         v["stats"][0]["ids"] = Json::array();
         v["stats"][0]["min"] = 9;
         v["stats"][0]["max"] = 1;
       },
       nullptr},
      {"eleven values",
       [](Json& v) {
         Json a = Json::array();
         // The length is judged before the elements: the sixth place is `unidentified`, where null
         // would be a fault of its own, yet the error speaks of the 11.
         for (int i = 0; i < 11; ++i) a.push_back(nullptr);
         v = a;
       },
       "invalid length 11, expected struct Search with 12 elements"},
      {"null", [](Json& v) { v = nullptr; }, "expected struct Search"},
  };
  for (const auto& c : cases) {
    Json v = base;
    c.edit(v);
    auto r = search_from_value(v);
    if (!c.fault) {
      EXPECT_TRUE(r.ok()) << c.what << ": " << (r.ok() ? "" : r.error());
    } else {
      // Must stop the test here, since the next line reads the error and a successful result has
      // none to read.
      ASSERT_FALSE(r.ok()) << c.what;
      EXPECT_NE(r.error().find(c.fault), std::string::npos) << c.what << ": " << r.error();
    }
  }
  Json v = base;
  // Integers are accepted where doubles are stored, so 3 and 7 read as 3.0 and 7.0.
  v["stats"][0]["range"] = {3, 7};
  EXPECT_EQ(search_from_value(v)->stats[0].range, (std::array<double, 2>{3, 7}));
}

TEST(SearchRecord, ArrayFormsAndTheOneDifferenceOfTheReaders) {
  Json v = *read_json(text_of(sample()));
  Json as_array = Json::array();
  // This order is the positional format: moving a member changes the meaning of records stored as
  // arrays.
  for (const char* k : {"name", "base", "category", "status", "rarity", "unidentified", "corrupted", "mirrored",
                        "sanctified", "facts", "stats", "unmatched"}) {
    as_array.push_back(v[k]);
  }
  Json fact = Json::array();
  for (const char* k : {"id", "text", "value", "min", "max", "enabled", "scaled"}) fact.push_back(v["facts"][0][k]);
  // Index 9 is `facts`, counting from name at 0, so the nested record is tested in array form as
  // well.
  as_array[9] = Json::array({fact});
  EXPECT_EQ(*search_from_value(as_array), sample());

  Json tagged = v;
  tagged["status"] = {{"online", nullptr}};
  EXPECT_EQ(search_from_value(tagged)->status, ListingStatus::online);
  // An empty object as the variant's content is where the readers part: read_search takes it,
  // search_from_value accepts only null there.
  tagged["status"] = {{"online", Json::object()}};
  tagged["stats"][1]["kind"] = {{"rune", Json::object()}};
  EXPECT_FALSE(search_from_value(tagged).ok());
  auto stored = read_search(tagged);
  ASSERT_TRUE(stored.ok()) << stored.error();
  EXPECT_EQ(stored->status, ListingStatus::online);
  EXPECT_EQ(stored->stats[1].kind, ModKind::rune);
  // Without a key no variant is named, so even the more lenient reader refuses.
  tagged["status"] = Json::object();
  EXPECT_FALSE(read_search(tagged).ok());
}

}  // namespace
}  // namespace brindlet
