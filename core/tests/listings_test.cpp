/*
 * Checks how the text of a fetch answer becomes Listing values and how those values give a price
 * estimate. Most tests build one result entry with result(), change the part under test, and send
 * it through one(), which writes it as JSON text, parses it and hands back the single Listing. The
 * first test stops one step earlier, at the RawFetch or AnswerError that parse_fetch_answer gives.
 * The last two call numbers_in_text and estimate_listings directly, without JSON.
 */
#include "price/listings.h"

#include <gtest/gtest.h>

namespace brindlet::price {
namespace {

// Starts from a valid entry that is online and priced, so a test names just its difference. Values
// in listing_extra replace keys of the listing, and the string "<erase>" removes the key, which
// lets tests tell a missing key from a null one.
Json result(const std::string& id, Json listing_extra = Json::object(), Json item = Json::object()) {
  Json listing = {{"indexed", "2026-12-30T10:00:00Z"}, {"account", {{"name", "seller"}, {"online", Json::object()}}},
                  {"whisper", "@seller hi"}, {"price", {{"amount", 3}, {"currency", "exalted"}}}};
  for (auto& [k, v] : listing_extra.items()) {
    if (v.is_string() && v == "<erase>") listing.erase(k);
    else listing[k] = v;
  }
  return {{"id", id}, {"listing", listing}, {"item", item}};
}

Listing one(const Json& r) {
  auto a = read_fetch_answer(write_json(Json{{"result", {r}}}));
  EXPECT_TRUE(std::holds_alternative<std::vector<Listing>>(a));
  // If the answer was refused, std::get throws here and ends the test, after the check above has
  // recorded the failure.
  auto& v = std::get<std::vector<Listing>>(a);
  EXPECT_EQ(v.size(), 1u);
  // EXPECT does not stop the function, so the empty case needs its own way out before v[0].
  return v.empty() ? Listing{} : v[0];
}

TEST(FetchAnswer, ReadsAndRefusesWholeAnswers) {
  EXPECT_TRUE(std::get<RawFetch>(parse_fetch_answer(R"({"result":[]})")).result.empty());
  // Null results keep their places as empty entries at this stage: two nulls give size 2, not 0.
  auto nulls = std::get<RawFetch>(parse_fetch_answer(R"({"result":[null,null]})"));
  ASSERT_EQ(nulls.result.size(), 2u);
  EXPECT_FALSE(nulls.result[0]);
  // An `error` object decides the outcome even when a usable `result` array stands beside it.
  auto site = parse_fetch_answer(R"({"error":{"message":"m","code":2},"result":[]})");
  EXPECT_EQ(std::get<AnswerError>(site).site, (ApiErrorBody{2, "m"}));
  auto missing = std::get<AnswerError>(parse_fetch_answer("{}"));
  EXPECT_NE(missing.description.find("`result`"), std::string::npos);

  Json no_account = result("b");
  no_account["listing"].erase("account");
  // One bad entry refuses the whole answer, as with the good "a" followed by an entry without an
  // account. A null `indexed` is refused here, though leaving the key out is accepted further
  // down. A key given twice outside the item, here `id`, is refused too.
  for (const std::string& text :
       {std::string(R"({"result":null})"), write_json(Json{{"result", {result("a"), no_account}}}),
        write_json(Json{{"result", {result("a", {{"indexed", nullptr}})}}}),
        write_json(Json{{"result", {result("a", {{"price", {{"amount", "3"}, {"currency", "c"}}}})}}}),
        write_json(Json{{"result", {{{"id", "a"}, {"listing", result("a")["listing"]}, {"item", nullptr}}}}}),
        std::string(R"({"result":[{"id":"a","id":"b","listing":{"account":{"name":"x"}}}]})"),
        std::string(R"({"result":[7]})")}) {
    auto r = parse_fetch_answer(text);
    // Has to be an ASSERT, since std::get on the next line would throw for a RawFetch.
    ASSERT_TRUE(std::holds_alternative<AnswerError>(r)) << text;
    EXPECT_EQ(std::get<AnswerError>(r).kind, AnswerError::Kind::unreadable) << text;
  }
  // A key twice inside the item keeps its later value.
  auto later = parse_fetch_answer(
      R"({"result":[{"id":"a","listing":{"account":{"name":"x"}},"item":{"ilvl":1,"ilvl":80}}]})");
  EXPECT_EQ(std::get<RawFetch>(later).result[0]->item.at("ilvl"), 80);
}

TEST(FetchedListing, SaleDataAndWhisperRules) {
  Listing l = one(result("a"));
  EXPECT_EQ(l.id, "a");
  EXPECT_EQ(l.price, (Price{3, "exalted"}));
  EXPECT_TRUE(l.online);
  EXPECT_FALSE(l.instant);
  EXPECT_EQ(l.whisper, "@seller hi");

  // A fee makes the listing instant and takes its whisper away, although the whisper text is still
  // in the JSON.
  Listing fee = one(result("a", {{"fee", 2}}));
  EXPECT_TRUE(fee.instant);
  EXPECT_FALSE(fee.whisper);
  Json offline = result("a");
  offline["listing"]["account"]["online"] = nullptr;
  EXPECT_FALSE(one(offline).online);
  EXPECT_FALSE(one(offline).whisper);
  Json no_online = result("a");
  no_online["listing"]["account"].erase("online");
  EXPECT_FALSE(one(no_online).online);
  Json online_false = result("a");
  // Any non-null `online` counts, so even false means online; null or a missing key means offline.
  online_false["listing"]["account"]["online"] = false;
  EXPECT_TRUE(one(online_false).online);
  EXPECT_FALSE(one(result("a", {{"whisper", "seller hi"}})).whisper);
  // The tab and the newline each become one space, which keeps the whisper on a single line.
  EXPECT_EQ(one(result("a", {{"whisper", "@seller\thi\nthere"}})).whisper, "@seller hi there");
  EXPECT_FALSE(one(result("a", {{"price", nullptr}})).price);
  EXPECT_FALSE(one(result("a", {{"price", "<erase>"}})).price);
  EXPECT_EQ(one(result("a", {{"indexed", "<erase>"}})).indexed, "");
}

TEST(FetchedListing, StatsFromTheItemsMods) {
  // A null argument leaves `mods` out of the object, which is a different case from an empty
  // array.
  auto mod = [](Json mods) {
    Json m = {{"description", "Adds 10 to 20 Fire Damage"}, {"hash", "crafted.stat_7"}};
    if (!mods.is_null()) m["mods"] = mods;
    return m;
  };
  struct Case {
    Json item;
    std::optional<double> value;  // under explicit.stat_7
  };
  // The text holds 10 and 20. Two magnitudes give their mean, 15; one magnitude, or no `mods`
  // entries, gives the first number, 10; an empty magnitudes list gives no stat. The same stat in
  // two lists adds up, 10 + 10 = 20. A list is read when its key ends in "Mods", with that
  // capital, so "mods" and "Modsx" are passed over.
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
  for (const auto& c : cases) {
    Listing l = one(result("a", Json::object(), c.item));
    // The hash says crafted.stat_7, but the value must be filed under the explicit prefix.
    auto it = l.stats.find("explicit.stat_7");
    if (c.value) {
      ASSERT_NE(it, l.stats.end()) << c.item;
      EXPECT_EQ(it->second, *c.value) << c.item;
    } else {
      EXPECT_EQ(it, l.stats.end()) << c.item;
    }
  }
}

TEST(FetchedListing, FactsFromExtendedLevelSocketsAndProperties) {
  // Json::array is spelled out because nested braces around a string and a value would build an
  // object. The map is compared whole, so stray facts fail too: `ilvl` must be the item's 80 and
  // not the 50 in `extended`, "Dps" must not replace `dps`, and the later Quality of "N/A" must
  // not disturb the 20.
  Listing l = one(result("a", Json::object(),
                         {{"extended", {{"dps", 250.5}, {"pdps", 100}, {"mods", Json::object()}, {"es", "x"},
                                        {"Dps", 9}, {"ilvl", 50}}},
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
  // Without sockets the count is still stored, as 0, while other facts are simply absent.
  Listing bare = one(result("b"));
  EXPECT_TRUE(bare.stats.empty());
  EXPECT_EQ(bare.facts, (std::map<FactKind, double>{{FactKind::rune_sockets, 0}}));
  EXPECT_EQ(one(result("c", Json::object(), {{"ilvl", 82.0}})).facts.at(FactKind::ilvl), 82);
}

TEST(FetchedListing, NumbersInText) {
  struct Case {
    const char* text;
    std::vector<double> numbers;
  };
  // A comma separates numbers, so "1,250" gives 1 and 250. Runs that can be read in more than one
  // way, such as "1.2.3", "10-20" and "+-5", give nothing at all rather than a part.
  const Case cases[] = {
      {"Adds 12 to 24 Fire Damage", {12, 24}}, {"+35% to Cold Resistance", {35}}, {"-10%", {-10}},
      {"1,250", {1, 250}}, {".5 and 5.", {0.5, 5}}, {"1.2.3 10-20 +-5 + -", {}}, {"", {}}, {"x+7y", {7}},
  };
  for (const auto& c : cases) EXPECT_EQ(numbers_in_text(c.text), c.numbers) << c.text;
}

TEST(FetchedListing, EstimateIsTheMiddleByPosition) {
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
  // Four prices give the second one: the position is (4 - 1) / 2 = 1, counted from 0. The other
  // fields are the first price and the number of prices used.
  EXPECT_EQ(*estimate_listings(priced({1, 2, 3, 4})), (Estimate{{2, "exalted"}, {1, "exalted"}, 4}));
  EXPECT_EQ(*estimate_listings(priced({1, 2})), (Estimate{{1, "exalted"}, {1, "exalted"}, 2}));
  // Ten of the twelve prices count, so the position is (10 - 1) / 2 = 4, which holds 5.
  EXPECT_EQ(*estimate_listings(priced({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})), (Estimate{{5, "exalted"}, {1, "exalted"}, 10}));
  EXPECT_EQ(*estimate_listings(priced({std::nullopt, 5, std::nullopt, 7, 9})), (Estimate{{7, "exalted"}, {5, "exalted"}, 3}));
  // Amounts in different currencies are not compared: the middle is the second entry, 50 exalted,
  // whatever 1 divine is worth.
  auto mixed = priced({1, 50, 60});
  mixed[0].price->currency = "divine";
  EXPECT_EQ(estimate_listings(mixed)->price, (Price{50, "exalted"}));
}

}  // namespace
}  // namespace brindlet::price
