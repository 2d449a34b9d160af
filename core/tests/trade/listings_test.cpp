/*
 * Checks how the text of a fetch answer becomes Listing values with price, whisper, stats and
 * facts, and how an estimate is drawn from them. Entries built by result() are written to text and
 * read back by one(), so they take the same path through read_fetch_answer as the sample files.
 * The stat cases use stat_7(), which narrows a listing to the value under one key.
 */
#include "trade/listings.h"

#include <gtest/gtest.h>

#include "support/test_files.h"
#include "trade/totals.h"

namespace brindlet {
namespace {

const std::string kSamples = std::string(BRINDLET_TEST_DATA) + "/trade2/samples/";

// Returns a copy, since the answer is local. A file that fails to read marks the test failed and
// gives an empty list, which is why callers check the size before they index.
std::vector<Listing> listings_of_file(const std::string& name) {
  auto a = read_fetch_answer(testing::read_file(kSamples + name));
  EXPECT_TRUE(a.ok()) << name;
  auto* list = (a.ok() ? &a.value() : nullptr);
  return list ? *list : std::vector<Listing>{};
}

// Builds a valid entry, then lays listing_extra over its listing key by key. The string "<erase>"
// removes a key, because null and absent are different input: a null indexed refuses the answer, a
// missing one reads as an empty string.
Json result(const std::string& id, Json listing_extra = Json::object(), Json item = Json::object()) {
  Json listing = {{"indexed", "2026-12-30T10:00:00Z"},
                  {"account", {{"name", "seller"}, {"online", Json::object()}}},
                  {"whisper", "@seller hi"},
                  {"price", {{"amount", 3}, {"currency", "exalted"}}}};
  for (auto& [k, v] : listing_extra.items()) {
    if (v.is_string() && v == "<erase>")
      listing.erase(k);
    else
      listing[k] = v;
  }
  return {{"id", id}, {"listing", listing}, {"item", item}};
}

Listing one(const Json& r) {
  auto a = read_fetch_answer(write_json(Json{{"result", {r}}}));
  EXPECT_TRUE(a.ok());
  auto& v = a.value();
  EXPECT_EQ(v.size(), 1u);
  return v.empty() ? Listing{} : v[0];
}

// What the listing of the item files under explicit.stat_7, if anything.
std::optional<double> stat_7(const Json& item) {
  Listing l = one(result("a", Json::object(), item));
  auto it = l.stats.find("explicit.stat_7");
  return it == l.stats.end() ? std::nullopt : std::optional(it->second);
}

TEST(FetchAnswer, ReadsAndRefusesWholeAnswers) {
  EXPECT_TRUE(parse_fetch_answer(R"({"result":[]})").value().result.empty());
  // Null entries keep their places as empty values, so the count still matches the answer.
  auto nulls = parse_fetch_answer(R"({"result":[null,null]})").value();
  ASSERT_EQ(nulls.result.size(), 2u);
  EXPECT_FALSE(nulls.result[0]);
  // An error object wins even when a result list stands beside it.
  auto site = parse_fetch_answer(R"({"error":{"message":"m","code":2},"result":[]})");
  EXPECT_EQ(site_error_body(site.failure()), (ApiErrorBody{2, "m"}));
  auto missing = parse_fetch_answer("{}").failure();
  EXPECT_NE(missing.text.find("`result`"), std::string::npos);

  Json no_account = result("b");
  no_account["listing"].erase("account");
  // Each of these is refused as a whole: one bad entry, even after a good one, loses the answer.
  // They cover a null result, a missing account, a null indexed, an amount given as text, a null
  // item, a key given twice outside the item, and an entry that is no object.
  for (const std::string& text :
       {std::string(R"({"result":null})"), write_json(Json{{"result", {result("a"), no_account}}}),
        write_json(Json{{"result", {result("a", {{"indexed", nullptr}})}}}),
        write_json(Json{{"result", {result("a", {{"price", {{"amount", "3"}, {"currency", "c"}}}})}}}),
        write_json(Json{{"result", {{{"id", "a"}, {"listing", result("a")["listing"]}, {"item", nullptr}}}}}),
        std::string(R"({"result":[{"id":"a","id":"b","listing":{"account":{"name":"x"}}}]})"),
        std::string(R"({"result":[7]})")}) {
    auto r = parse_fetch_answer(text);
    ASSERT_FALSE(r.ok()) << text;
    EXPECT_EQ(r.kind(), ErrorKind::unreadable) << text;
  }
  // A key twice inside the item keeps its later value.
  auto later =
      parse_fetch_answer(R"({"result":[{"id":"a","listing":{"account":{"name":"x"}},"item":{"ilvl":1,"ilvl":80}}]})");
  EXPECT_EQ(later.value().result[0]->item.at("ilvl"), 80);
}

TEST(FetchedListing, SaleDataAndWhisperRules) {
  Listing l = one(result("a"));
  EXPECT_EQ(l.id, "a");
  EXPECT_EQ(l.price, (Price{3, "exalted"}));
  EXPECT_TRUE(l.online);
  EXPECT_FALSE(l.instant);
  EXPECT_EQ(l.whisper, "@seller hi");

  // A fee marks an instant sale, and an instant listing carries no whisper even though the answer
  // has one.
  Listing fee = one(result("a", {{"fee", 2}}));
  EXPECT_TRUE(fee.instant);
  EXPECT_FALSE(fee.whisper);
  // Null or absent online means offline, which also drops the whisper. The value false still
  // counts as online: the rule looks for null or absence, not for truth.
  Json offline = result("a");
  offline["listing"]["account"]["online"] = nullptr;
  EXPECT_FALSE(one(offline).online);
  EXPECT_FALSE(one(offline).whisper);
  Json no_online = result("a");
  no_online["listing"]["account"].erase("online");
  EXPECT_FALSE(one(no_online).online);
  Json online_false = result("a");
  online_false["listing"]["account"]["online"] = false;
  EXPECT_TRUE(one(online_false).online);
  // A whisper must start with "@"; tabs and line breaks inside it become spaces, so it stays one
  // line.
  EXPECT_FALSE(one(result("a", {{"whisper", "seller hi"}})).whisper);
  EXPECT_EQ(one(result("a", {{"whisper", "@seller\thi\nthere"}})).whisper, "@seller hi there");
  EXPECT_FALSE(one(result("a", {{"price", nullptr}})).price);
  EXPECT_FALSE(one(result("a", {{"price", "<erase>"}})).price);
  EXPECT_EQ(one(result("a", {{"indexed", "<erase>"}})).indexed, "");
}

TEST(FetchedListing, StatsFromTheItemsMods) {
  auto mod = [](Json mods) {
    Json m = {{"description", "Adds 10 to 20 Fire Damage"}, {"hash", "crafted.stat_7"}};
    if (!mods.is_null()) m["mods"] = mods;
    return m;
  };
  struct Case {
    Json item;
    std::optional<double> value;  // under explicit.stat_7
  };
  // The count of magnitudes says how many numbers of the text are averaged: two give (10 + 20) / 2
  // = 15, one gives 10. Without mods the first number counts, but an empty magnitudes list files
  // nothing. A crafted hash is filed as explicit, and equal stats from several lists add up, 10 +
  // 10 = 20. Lists are found by keys ending in "Mods", in that case, and must be arrays.
  const Case cases[] = {
      {{{"explicitMods", {mod({{{"magnitudes", {1, 2}}, {"tier", "P2"}}})}}}, 15},
      {{{"explicitMods", {mod({{{"magnitudes", {1}}}})}}}, 10},
      {{{"explicitMods", {mod(nullptr)}}}, 10},
      {{{"explicitMods", {mod(Json::array())}}}, 10},
      {{{"explicitMods", {mod({{{"magnitudes", Json::array()}}})}}}, std::nullopt},
      {{{"explicitMods", {"plain text"}}}, std::nullopt},
      {{{"explicitMods", {mod(nullptr)}}, {"fracturedMods", {mod(nullptr)}}}, 20},
      {{{"Mods", {mod(nullptr)}}}, 10},
      {{{"runeMods", {mod(nullptr)}}}, 10},
      {{{"mods", {mod(nullptr)}}}, std::nullopt},
      {{{"Modsx", {mod(nullptr)}}}, std::nullopt},
      {{{"explicitMods", mod(nullptr)}}, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(stat_7(c.item), c.value) << c.item;
}

// A string line has no hash of its own. Its position picks an entry [hash, [indices]] from
// extended.hashes, the indices pick sources in extended.mods, and the magnitudes there with the
// line's stat tell how many numbers to average.
TEST(FetchedListing, StatsFromStringLinesAndTheirHashes) {
  // One line "<text>" under "explicitMods", its hashes entry and the sources of the explicit kind.
  auto item = [](const char* text, Json hashes, Json sources) {
    Json extended = {{"hashes", {{"explicit", hashes}}}, {"mods", {{"explicit", sources}}}};
    return Json{{"explicitMods", {text}}, {"extended", extended}};
  };
  const Json fire = {{"hash", "explicit.stat_7"}, {"min", "10"}, {"max", "30"}};
  const Json other = {{"hash", "explicit.stat_8"}, {"min", "1"}, {"max", "2"}};
  // Json::array is spelled out because a brace list holding one pair with a string first would
  // become an object instead of a list.
  auto hashes = [](Json entry) { return Json::array({entry}); };
  const Json line = hashes(Json::array({"explicit.stat_7", {0}}));
  const char* adds = "Adds 12 to 24 [Fire|Fire] Damage";
  struct Case {
    Json item;
    std::optional<double> value;  // under explicit.stat_7
  };
  // Two fire magnitudes average 12 and 24 to 18, and one gives 12. The match ignores the prefix,
  // so crafted.stat_7 finds explicit.stat_7 magnitudes. In the index cases source 0 is the number
  // 7, not an object, so pointing at it equals having no source. The sanctum hashes serve explicit
  // lines when there is no explicit entry; an empty explicit entry still shuts them out.
  const Case cases[] = {
      {item(adds, line, {{{"tier", "P2"}, {"magnitudes", {fire, fire}}}}), 18},
      // A source of several stats counts only the line's own numbers.
      {item(adds, line, {{{"magnitudes", {fire, other, other}}}}), 12},
      {item(adds, line, {{{"magnitudes", {other}}}}), std::nullopt},
      // No source listed: one number.
      {item(adds, hashes(Json::array({"explicit.stat_7", nullptr})), Json::array()), 12},
      {item(adds, hashes(Json::array({"explicit.stat_7"})), Json::array()), 12},
      {item(adds, hashes(Json::array({"crafted.stat_7", {0}})), {{{"magnitudes", {fire, fire}}}}), 18},
      // Indices that point nowhere are passed over.
      {item(adds, hashes(Json::array({"explicit.stat_7", {5, -1, "0", 1.5, 0}})), {7, {{"magnitudes", {fire, fire}}}}),
       12},
      {item(adds, hashes(Json::array({"explicit.stat_7", {5, -1, "0", 1.5, 1}})), {7, {{"magnitudes", {fire, fire}}}}),
       18},
      // The markup's own words hold no value.
      {item("[Fire7|Fire] damage", line, {{{"magnitudes", {fire}}}}), std::nullopt},
      // No hashes entry for the line, or one that does not read.
      {item(adds, Json::array(), Json::array()), std::nullopt},
      {item(adds, hashes(Json::array({7, {0}})), {{{"magnitudes", {fire}}}}), std::nullopt},
      {item(adds, Json::array({"explicit.stat_7"}), Json::array()), std::nullopt},
      {Json{{"explicitMods", {adds}}, {"extended", {{"hashes", {{"implicit", line}}}}}}, std::nullopt},
      {Json{{"explicitMods", {adds}}, {"extended", {{"hashes", {{"explicit", "x"}}}}}}, std::nullopt},
      {Json{{"explicitMods", {adds}}, {"extended", {{"hashes", {{"sanctum", line}}}}}}, 12},
      {Json{{"explicitMods", {adds}}, {"extended", {{"hashes", {{"explicit", Json::array()}, {"sanctum", line}}}}}},
       std::nullopt},
      {Json{{"explicitMods", {adds}}}, std::nullopt},
      // Object lines read as they are, whatever the hashes say.
      {Json{{"explicitMods", {{{"description", "+3 to x"}, {"hash", "explicit.stat_7"}}}},
            {"extended", {{"hashes", {{"explicit", hashes(Json::array({"explicit.stat_9", nullptr}))}}}}}},
       3},
  };
  for (const auto& c : cases) EXPECT_EQ(stat_7(c.item), c.value) << c.item;
}

TEST(FetchedListing, FractureAndLinePositions) {
  // Lines pair with hashes by position, not by the order of the sources.
  Json item = *read_json(R"({
    "explicitMods": ["+20% to [Resistances|Fire Resistance]", "+30 to maximum Life"],
    "fracturedMods": ["+15 to [Strength|Strength]"],
    "extended": {
      "mods": {"explicit": [
        {"tier": "P3", "magnitudes": [{"hash": "explicit.stat_3299347043", "min": "25", "max": "34"}]},
        {"tier": "S2", "magnitudes": [{"hash": "explicit.stat_4080418644", "min": "13", "max": "16"}]},
        {"tier": "S4", "magnitudes": [{"hash": "explicit.stat_3372524247", "min": "16", "max": "20"}]}]},
      "hashes": {
        "explicit": [["explicit.stat_3372524247", [2]], ["explicit.stat_3299347043", [0]]],
        "fractured": [["fractured.stat_4080418644", [1]]]}}
  })");
  // The fractured line has no source list of its own kind, so its index 1 is looked up among the
  // explicit sources and lands on the S2 one.
  auto lines = read_mod_lines(item.get<std::map<std::string, Json>>(), "fracturedMods");
  ASSERT_EQ(lines.size(), 1u);
  ASSERT_TRUE(lines[0]);
  EXPECT_EQ(lines[0]->description, "+15 to Strength");
  EXPECT_EQ(lines[0]->hash, "fractured.stat_4080418644");
  ASSERT_EQ(lines[0]->mods.size(), 1u);
  EXPECT_EQ(lines[0]->mods[0].tier, "S2");
  EXPECT_EQ(lines[0]->mods[0].magnitudes.size(), 1u);
  // The resistance line comes first, yet its hash points at source 2; pairing by source order
  // would give it the life stat. The fractured hash is filed under explicit.
  EXPECT_EQ(one(result("a", Json::object(), item)).stats,
            (std::map<std::string, double>{
                {"explicit.stat_3372524247", 20}, {"explicit.stat_3299347043", 30}, {"explicit.stat_4080418644", 15}}));
}

TEST(FetchedListing, StatsOfRealAnswers) {
  auto standard = listings_of_file("ee2/fetch-standard-7-items.json");
  ASSERT_EQ(standard.size(), 7u);
  const Listing& jacket = standard[0];
  EXPECT_EQ(jacket.stats.at("explicit.stat_1671376347"), 24);  // lightning resistance
  EXPECT_EQ(jacket.stats.at("explicit.stat_2923486259"), 23);  // chaos resistance
  EXPECT_EQ(jacket.stats.at("explicit.stat_3299347043"), 48);  // life
  EXPECT_EQ(jacket.stats.at("rune.stat_3523867985"), 40);      // a rune line without sources
  EXPECT_EQ(listing_total(TotalKind::resistance, jacket), 47);
  const Listing& crossbow = standard[1];
  EXPECT_EQ(crossbow.stats.at("explicit.stat_1940865751"), 28);  // "Adds 20 to 36", both numbers its own
  EXPECT_EQ(crossbow.stats.at("explicit.stat_3336890334"), 27);  // "Adds 1 to 53"
  // One stat under two prefixes stays two entries: the rune's 40 is not added to the explicit 132.
  EXPECT_EQ(crossbow.stats.at("explicit.stat_1509134228"), 132);
  EXPECT_EQ(crossbow.stats.at("rune.stat_1509134228"), 40);
  const Listing& belt = standard[2];
  EXPECT_EQ(listing_total(TotalKind::resistance, belt), 73);
  EXPECT_EQ(listing_total(TotalKind::life, belt), 92);

  auto vaal = listings_of_file("ee2/fetch-fate-of-the-vaal-20-items.json");
  ASSERT_EQ(vaal.size(), 20u);
  const Listing& relic = vaal[12];
  EXPECT_EQ(relic.stats,
            (std::map<std::string, double>{{"sanctum.stat_1890519597", 7}, {"sanctum.stat_1960517795", 7}}));
  const Listing& waystone = vaal[17];
  EXPECT_EQ(waystone.stats.size(), 8u);  // "Monsters are [MonsterExtraArmour1|Armoured]" holds no number
  EXPECT_EQ(waystone.stats.count("explicit.stat_2539290279"), 0u);
  EXPECT_EQ(waystone.stats.at("explicit.stat_2508044078"), 125);
  // The charm's "utilityMods" line has no hashes; its implicit line holds no number.
  EXPECT_EQ(vaal[18].stats,
            (std::map<std::string, double>{{"explicit.stat_2676834156", 240}, {"explicit.stat_3196823591", 31}}));

  // A single item with no hashes at all gives no stats.
  Json chest = *read_json(testing::read_file(kSamples + "api-item-chest-rare.json"));
  EXPECT_TRUE(one(result("a", Json::object(), chest)).stats.empty());
}

TEST(FetchedListing, FactsFromExtendedLevelSocketsAndProperties) {
  // In extended, known names with number values count: text, an object, a differently cased Dps
  // and an ilvl there are passed over, and the level is the item's own 80. Property names lose
  // their markup before they are matched, and the later Quality of "N/A" holds no number, so it
  // leaves the earlier 20 in place.
  Listing l = one(result(
      "a", Json::object(),
      {{"extended", {{"dps", 250.5}, {"pdps", 100}, {"mods", Json::object()}, {"es", "x"}, {"Dps", 9}, {"ilvl", 50}}},
       {"ilvl", 80},
       {"sockets", {Json::object(), Json::object()}},
       {"properties",
        {{{"name", "[Quality]"}, {"values", Json::array({Json::array({"+20%", 1})})}},
         {{"name", "[Critical|Critical Hit] Chance"}, {"values", Json::array({Json::array({"5.00%", 1})})}},
         {{"name", "Attacks per Second"}, {"values", Json::array({Json::array({"1.50", 0})})}},
         {{"name", "Quality"}, {"values", Json::array({Json::array({"N/A", 0})})}},
         7}}}));
  EXPECT_EQ(l.facts, (std::map<FactKind, double>{{FactKind::dps, 250.5},
                                                 {FactKind::pdps, 100},
                                                 {FactKind::ilvl, 80},
                                                 {FactKind::rune_sockets, 2},
                                                 {FactKind::quality, 20},
                                                 {FactKind::crit, 5},
                                                 {FactKind::aps, 1.5}}));
  Listing bare = one(result("b"));
  EXPECT_TRUE(bare.stats.empty());
  // Rune sockets are present even at zero, while the other facts are left out when the item says
  // nothing of them.
  EXPECT_EQ(bare.facts, (std::map<FactKind, double>{{FactKind::rune_sockets, 0}}));
  EXPECT_EQ(one(result("c", Json::object(), {{"ilvl", 82.0}})).facts.at(FactKind::ilvl), 82);
}

TEST(FetchedListing, NumbersInText) {
  struct Case {
    const char* text;
    std::vector<double> numbers;
  };
  // A number must fill a whole run of digits, dots and signs. That is why 10-20, 1.2.3 and +-5
  // give nothing, not pieces of themselves. A comma ends a run, so 1,250 gives 1 and 250; letters
  // do too.
  const Case cases[] = {
      {"Adds 12 to 24 Fire Damage", {12, 24}},
      {"+35% to Cold Resistance", {35}},
      {"-10%", {-10}},
      {"1,250", {1, 250}},
      {".5 and 5.", {0.5, 5}},
      {"1.2.3 10-20 +-5 + -", {}},
      {"", {}},
      {"x+7y", {7}},
  };
  for (const auto& c : cases) EXPECT_EQ(numbers_in_text(c.text), c.numbers) << c.text;
}

TEST(FetchedListing, EstimateIsTheMiddleByPosition) {
  // A nullopt amount makes a listing without a price, which is skipped and not counted.
  auto priced = [](std::vector<std::optional<double>> amounts, std::string currency = "exalted") {
    std::vector<Listing> out;
    for (auto a : amounts) {
      Listing l;
      if (a) l.price = Price{*a, currency};
      out.push_back(l);
    }
    return out;
  };
  EXPECT_EQ(estimate_listings({}), std::nullopt);
  EXPECT_EQ(estimate_listings(priced({std::nullopt})), std::nullopt);
  // An Estimate holds the middle price, the first price (here also the lowest) and the count. The
  // middle is at index (n - 1) / 2, so four listings take index 1, the price 2, and two take index
  // 0.
  EXPECT_EQ(*estimate_listings(priced({1, 2, 3, 4})), (Estimate{{2, "exalted"}, {1, "exalted"}, 4}));
  EXPECT_EQ(*estimate_listings(priced({1, 2})), (Estimate{{1, "exalted"}, {1, "exalted"}, 2}));
  // Twelve priced listings count as ten: index 9 / 2 = 4 is the price 5.
  EXPECT_EQ(*estimate_listings(priced({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})),
            (Estimate{{5, "exalted"}, {1, "exalted"}, 10}));
  EXPECT_EQ(*estimate_listings(priced({std::nullopt, 5, std::nullopt, 7, 9})),
            (Estimate{{7, "exalted"}, {5, "exalted"}, 3}));
  auto mixed = priced({1, 50, 60});
  // The middle of the three is given back in its own currency, whatever the currency of the first.
  mixed[0].price->currency = "divine";
  EXPECT_EQ(estimate_listings(mixed)->price, (Price{50, "exalted"}));
}

}  // namespace
}  // namespace brindlet
