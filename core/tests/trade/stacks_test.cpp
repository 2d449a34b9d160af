/*
 * Checks how the text of a bulk exchange answer becomes prices per currency. The helpers build a
 * listing and wrap it as an answer; read_exchange_answer then drops unusable offers, groups the
 * rest by the currency paid, sorts them by unit price and fills in the whisper to the seller. The
 * tests follow those steps with small numbers, then cover failing answers and clean_whisper by
 * itself.
 */
#include "trade/stacks.h"

#include <gtest/gtest.h>

namespace brindlet {
namespace {

// One listing with the given offers (each: paid currency, paid amount, given amount, id).
Json listing(const std::string& seller, std::vector<std::tuple<std::string, double, double, std::string>> offers,
             Json online = true) {
  Json list = Json::array();
  for (auto& [currency, paid, gives, id] : offers) {
    // The pieces carry their own {0} for the amount; the finished pieces then go into {0} and {1}
    // of the listing's whisper.
    list.push_back(
        {{"exchange", {{"currency", currency}, {"amount", paid}, {"whisper", "{0} " + currency}}},
         {"item", {{"currency", "chance"}, {"amount", gives}, {"stock", 40}, {"id", id}, {"whisper", "{0} chance"}}}});
  }
  Json account = {{"name", seller}};
  // Passing null leaves the key out altogether, which is how a test makes an offline seller.
  if (!online.is_null()) account["online"] = online;
  return {{"listing",
           {{"indexed", "2026-12-30T10:00:00Z"},
            {"account", account},
            {"offers", list},
            {"whisper", "@" + seller + " buy {0} for {1}"}}}};
}

// Wraps the entries as a complete answer with id "q", for tests that expect the read to succeed.
ExchangeAnswer read(const Json& result, std::uint32_t quantity = 1) {
  auto r = read_exchange_answer(write_json(Json{{"id", "q"}, {"result", result}}), quantity);
  EXPECT_TRUE(r.ok());
  return r.value();
}

TEST(ExchangeAnswer, OneOfferPricesOneUnit) {
  auto a = read({{"e1", listing("s", {{"divine", 1, 10, "o1"}})}});
  ASSERT_EQ(a.id, "q");
  ASSERT_EQ(a.prices.size(), 1u);
  const auto& p = a.prices[0];
  EXPECT_EQ(p.currency, "divine");
  // Unit price is paid divided by given: 1 divine for 10 chance is 0.1 each.
  EXPECT_EQ(p.each, 0.1);
  EXPECT_EQ(p.sellers, 1u);
  ASSERT_EQ(p.offers.size(), 1u);
  // The item piece becomes "10 chance" and the exchange piece "1 divine", which fill {0} and {1}
  // of "@s buy {0} for {1}".
  EXPECT_EQ(p.offers[0],
            (ExchangeOffer{"o1", 0.1, 1, 10, 40, "s", "2026-12-30T10:00:00Z", "@s buy 10 chance for 1 divine"}));
}

TEST(ExchangeAnswer, MiddleOfTheCheapestAndTheWholeStack) {
  auto three = read({{"a", listing("s", {{"chaos", 3, 1, "x"}, {"chaos", 1, 1, "y"}, {"chaos", 2, 1, "z"}})}});
  const auto& p = three.prices[0];
  EXPECT_EQ(p.sample, 3u);
  // Offers of 3, 1 and 2 are sorted to 1, 2, 3 and the middle one is the price.
  EXPECT_EQ(p.each, 2);
  EXPECT_EQ(p.offers[0].each, 1);
  EXPECT_EQ(p.offers[2].each, 3);
  // With an even count the lower of the two middle offers is taken, not their mean: 4 and 6 give
  // 4.
  EXPECT_EQ(read({{"a", listing("s", {{"chaos", 4, 1, "x"}, {"chaos", 6, 1, "y"}})}}).prices[0].each, 4);

  std::vector<std::tuple<std::string, double, double, std::string>> many;
  // Added from dearest to cheapest, so the expected order can come only from sorting.
  for (int i = 25; i >= 1; --i) many.emplace_back("exalted", i, 1, "o" + std::to_string(i));
  auto m = read({{"a", listing("s", many)}}).prices[0];
  // `sellers` counts offers, not names: a single seller made these 25. The price comes from the
  // ten cheapest, 1 to 10, whose lower middle is 5, and only the first 20 offers are kept.
  EXPECT_EQ(m.sellers, 25u);
  EXPECT_EQ(m.sample, 10u);
  EXPECT_EQ(m.each, 5);
  ASSERT_EQ(m.offers.size(), 20u);
  EXPECT_EQ(m.offers.back().each, 20);

  EXPECT_EQ(read({{"a", listing("s", {{"chaos", 2.5, 1, "x"}})}}, 4).prices[0].whole, 10);
  // A quantity of 0 counts as 1, so the stack costs 2.5 rather than nothing.
  EXPECT_EQ(read({{"a", listing("s", {{"chaos", 2.5, 1, "x"}})}}, 0).prices[0].whole, 2.5);
}

TEST(ExchangeAnswer, TiesGoByIdAndGroupsBySellersThenRank) {
  auto ties = read({{"a", listing("s", {{"chaos", 1, 1, "b"}, {"chaos", 1, 1, "ab"}, {"chaos", 1, 1, "a"}})}});
  EXPECT_EQ(ties.prices[0].offers[0].id, "a");
  EXPECT_EQ(ties.prices[0].offers[1].id, "ab");
  EXPECT_EQ(ties.prices[0].offers[2].id, "b");

  // Exalted leads with five offers. The other three tie at three each and come out by rank, the
  // reverse of the order they are given in.
  auto groups = read({{"a", listing("s", {{"chaos", 1, 1, "1"},
                                          {"chaos", 1, 1, "2"},
                                          {"chaos", 1, 1, "3"},
                                          {"divine", 1, 1, "4"},
                                          {"divine", 1, 1, "5"},
                                          {"divine", 1, 1, "6"},
                                          {"x", 1, 1, "7"},
                                          {"x", 1, 1, "8"},
                                          {"x", 1, 1, "9"}})},
                      {"b", listing("t", {{"exalted", 1, 1, "1"},
                                          {"exalted", 1, 1, "2"},
                                          {"exalted", 1, 1, "3"},
                                          {"exalted", 1, 1, "4"},
                                          {"exalted", 1, 1, "5"}})}});
  std::vector<std::string> order;
  for (auto& p : groups.prices) order.push_back(p.currency);
  EXPECT_EQ(order, (std::vector<std::string>{"exalted", "x", "divine", "chaos"}));
}

TEST(ExchangeAnswer, UnusableOffersAndEntriesAreSkipped) {
  Json bad_account = listing("s", {{"chaos", 1, 1, "x"}});
  bad_account["listing"].erase("account");
  // An amount of zero or less on the paid side, or zero given, which would divide by zero, drops
  // that offer alone. Entries without an account, without offers or that are not objects are
  // passed over, and the answer still reads.
  auto a = read(
      {{"a",
        listing("s",
                {{"chaos", 0, 1, "zero"}, {"chaos", -1, 1, "neg"}, {"chaos", 1, 0, "none"}, {"chaos", 2, 1, "ok"}})},
       {"b", bad_account},
       {"c", {{"listing", {{"account", {{"name", "n"}}}}}}},
       {"d", 7}});
  ASSERT_EQ(a.prices.size(), 1u);
  ASSERT_EQ(a.prices[0].offers.size(), 1u);
  EXPECT_EQ(a.prices[0].offers[0].id, "ok");

  // A null, empty or missing result means no prices, not an error.
  for (const Json& empty : {Json(nullptr), Json::array(), Json::object()}) EXPECT_TRUE(read(empty).prices.empty());
  auto no_result = read_exchange_answer(R"({"id":"q"})", 1);
  EXPECT_TRUE(no_result.value().prices.empty());
}

TEST(ExchangeAnswer, WhispersNeedEveryPieceAndAnOnlineSeller) {
  // Only the whisper is withheld; the offer itself still counts towards the price.
  EXPECT_FALSE(read({{"a", listing("s", {{"chaos", 1, 1, "x"}}, nullptr)}}).prices[0].offers[0].whisper);
  Json no_at = listing("s", {{"chaos", 1.5, 10, "x"}});
  no_at["listing"]["whisper"] = "s {0}";
  EXPECT_FALSE(read({{"a", no_at}}).prices[0].offers[0].whisper);
  // An empty object is enough to count as online; what matters is that the key is there and not
  // null.
  Json odd = listing("s", {{"chaos", 1.5, 10, "x"}}, Json::object());
  odd["listing"]["whisper"] = "@s {0} / {1}";
  odd["listing"]["offers"][0]["item"]["whisper"] = "{0} a {1}";
  odd["listing"]["offers"][0]["exchange"]["whisper"] = "{0} b";
  // {0} is filled before {1}, and the inserted text is searched again: "@s 10 a {1} / {1}" first,
  // then both {1} become "1.5 b".
  EXPECT_EQ(read({{"a", odd}}).prices[0].offers[0].whisper, "@s 10 a 1.5 b / 1.5 b");
}

// The pieces are put into each other, so their lengths multiply: an answer
// of some ten kilobytes would build a whisper of three gigabytes. A whisper
// longer than a chat line is dropped while it is built; one just within it
// stays.
TEST(ExchangeAnswer, WhispersThatWouldGrowPastTheirBoundAreDropped) {
  std::string listing_whisper = "@s ";
  std::string item_whisper;
  for (int i = 0; i < 1500; ++i) {
    listing_whisper += "{0}";
    item_whisper += "{1}";
  }
  Json grown = listing("s", {{"chaos", 1.5, 10, "x"}});
  grown["listing"]["whisper"] = listing_whisper;
  grown["listing"]["offers"][0]["item"]["whisper"] = item_whisper;
  // 1500 places, each holding 1500 places, each taking 1500 bytes, would come to 3,375,000,000
  // bytes.
  grown["listing"]["offers"][0]["exchange"]["whisper"] = std::string(1500, 'x');
  const ExchangeAnswer answer = read({{"a", grown}});
  ASSERT_EQ(answer.prices.size(), 1u);
  // The price survives; losing the whisper does not cost the offer.
  EXPECT_FALSE(answer.prices[0].offers[0].whisper);

  Json longest = listing("s", {{"chaos", 1.5, 10, "x"}});
  longest["listing"]["whisper"] = "@s {0}";
  // "@s " takes three bytes, so this piece reaches the bound exactly, and the one below with a
  // byte more passes it.
  longest["listing"]["offers"][0]["item"]["whisper"] = std::string(kMostWhisperBytes - 3, 'y');
  EXPECT_EQ(read({{"a", longest}}).prices[0].offers[0].whisper, "@s " + std::string(kMostWhisperBytes - 3, 'y'));
  longest["listing"]["offers"][0]["item"]["whisper"] = std::string(kMostWhisperBytes - 2, 'y');
  EXPECT_FALSE(read({{"a", longest}}).prices[0].offers[0].whisper);
}

TEST(ExchangeAnswer, ErrorsAndUnreadableAnswers) {
  // The error member wins although id and result are present, and it has its own kind, so that a
  // refusal by the site is told apart from text that cannot be read.
  auto site = read_exchange_answer(R"({"error":{"message":"m"},"id":"q","result":{}})", 1);
  ASSERT_FALSE(site.ok());
  EXPECT_EQ(site.kind(), ErrorKind::player);
  // Unreadable are a missing id, a repeated id or result at the top level, an id that is not a
  // string, and anything after the closing brace.
  for (const char* text :
       {R"({"result":{}})", R"({"id":"q","id":"r"})", R"({"id":"q","result":{},"result":{}})", R"({"id":1})", "{} x"}) {
    auto r = read_exchange_answer(text, 1);
    ASSERT_FALSE(r.ok()) << text;
    EXPECT_EQ(r.kind(), ErrorKind::unreadable) << text;
  }
  // Inside the result the later of a repeated key counts.
  auto later = read_exchange_answer(
      R"({"id":"q","result":{"a":{"listing":{"account":{"name":"x","name":"y"},"offers":[{"exchange":{"currency":"chaos","amount":1},"item":{"currency":"c","amount":1}}]}}}})",
      1);
  // The offer in this answer has no id, stock or whisper and is kept all the same; currency and
  // amounts are enough.
  ASSERT_TRUE(later.ok());
  EXPECT_EQ(later.value().prices[0].offers[0].seller, "y");
}

TEST(CleanWhisper, KeepsOnlyWhispersToASeller) {
  struct Case {
    std::string in;
    std::optional<std::string> out;
  };
  // Control characters and line separators become one space each, even the three-byte U+2028, and
  // nothing is trimmed, so a newline before the "@" still disqualifies the text. A space right
  // after "@" is refused while "@" alone passes. The length limit is inclusive and counts the "@".
  const Case cases[] = {
      {"@s\tx", "@s x"},
      {"@ s", std::nullopt},
      {"@", "@"},
      {"", std::nullopt},
      {"s@", std::nullopt},
      {"@s\xE2\x80\xA8x", "@s x"},
      {"@s\xC2\x85x", "@s x"},
      {"@s\nx\x7f", "@s x "},
      {"@s é", "@s é"},
      {"\n@s", std::nullopt},
      {"@" + std::string(kMostWhisperBytes - 1, 's'), "@" + std::string(kMostWhisperBytes - 1, 's')},
      {"@" + std::string(kMostWhisperBytes, 's'), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(clean_whisper(c.in), c.out) << c.in;
}

}  // namespace
}  // namespace brindlet
