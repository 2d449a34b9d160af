/*
 * Compares the JSON text written for the price page with literal text, and checks how the view
 * behind that text is put together. build_price_view gathers the window's state, the saved
 * entries, the settings and the league into a PriceView, and write_price_view turns the view into
 * text. The tests of a single check skip the first step: they fill a Check, wrap it with
 * one_check_view and compare it with in_one_check_view, so their literals hold just the check's
 * own part. The comparison is exact, so a key that is added, renamed or moved in the writer has to
 * change in these literals too.
 */
#include "trade/price_view.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace brindlet {
namespace {

using Kind = CheckState::Kind;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Rings made here differ by name alone, so two of them are equal exactly when their names are. The
// test of saved checks counts on that.
Item ring(std::string name) {
  Item item;
  item.item_class = "Rings";
  item.rarity = Rarity::rare;
  item.name = std::move(name);
  item.base_line = "Ruby Ring";
  return item;
}

// kFireSearchJson below is this search written out, so the two have to change together. The
// status, the kind and the other fields not set here stand in that text with their defaults, such
// as available and explicit.
Search fire_search() {
  Search s;
  s.base = "Ruby Ring";
  StatFilter fire;
  fire.ids = {"explicit.stat_3372524247"};
  fire.text = "+#% to Fire Resistance";
  fire.value = 30;
  fire.enabled = true;
  s.stats = {fire};
  return s;
}

constexpr std::string_view kFireSearchJson =
    R"({"name":null,"base":"Ruby Ring","category":null,"status":"available","rarity":null,"unidentified":false,)"
    R"("corrupted":null,"mirrored":false,"sanctified":false,"facts":[],"stats":[{"ids":["explicit.stat_3372524247"],)"
    R"("text":"+#% to Fire Resistance","kind":"explicit","tier":null,"value":30.0,"range":null,"min":null,)"
    R"("max":null,"enabled":true,"minor":false,"lower":false}],"unmatched":[]})";

// The view of one check, every other field as before any price check.
std::string one_check_view(Check check, bool saved = false) {
  PriceView view;
  // The id is read before the check is moved into the list; after the move its fields can no
  // longer be relied on.
  view.active = check.id;
  view.checks = {ViewCheck{std::move(check), saved}};
  return write_price_view(view);
}

// The frame holds a PriceView's own defaults, which differ from what build_price_view makes of
// default settings: here the shortcut is empty and sellers is false, where the next test has
// Ctrl+D and true. The id has to match the one in check_json, since one_check_view makes its check
// the active one.
std::string in_one_check_view(std::uint64_t id, std::string_view check_json) {
  return R"({"shown":"hidden","from_left":false,"max_height":0.0,"shortcut":"","league":"","sellers":false,)"
         R"("avoid":[],"can_pin":true,"active":)" +
         std::to_string(id) + R"(,"checks":[)" + std::string(check_json) + "]}";
}

TEST(PriceView, BeforeAnyPriceCheck) {
  PriceConfig settings;
  settings.avoid = {"Monsters are Armoured", "Area has #% increased Magic Monsters"};
  EXPECT_EQ(write_price_view(build_price_view(PriceWindow{}, {}, settings, "Standard")),
            R"({"shown":"hidden","from_left":false,"max_height":0.0,"shortcut":"Ctrl+D","league":"Standard",)"
            R"("sellers":true,"avoid":["Monsters are Armoured","Area has #% increased Magic Monsters"],)"
            R"("can_pin":true,"active":0,"checks":[]})");
}

TEST(PriceView, ACheckWithoutItemIsAllNullsButItsState) {
  Check check;
  check.id = 3;
  // A new check starts as searching, so another state has to be set.
  check.state = CheckState::of(Kind::no_item);
  EXPECT_EQ(one_check_view(check),
            in_one_check_view(3, R"({"id":3,"pinned":false,"saved":false,"title":null,"search":null,)"
                                 R"("waystone":null,"build":null,"state":"no_item"})"));
}

TEST(PriceView, EachStateWritesItsOwnKeysOnly) {
  struct Case {
    CheckState state;
    std::string keys;
  };
  // Rows made with of() carry no further data, so unlearned writes lacking as false. A found state
  // also needs its data behind the pointer, so that row fills it in a lambda.
  const std::vector<Case> cases = {
      {CheckState::of(Kind::searching), R"("state":"searching")"},
      {CheckState::limited(1767225600123), R"("state":"limited","until":1767225600123)"},
      {CheckState::of(Kind::listed), R"("state":"listed")"},
      {CheckState::of(Kind::empty), R"("state":"empty")"},
      {CheckState::of(Kind::learning), R"("state":"learning")"},
      {CheckState::of(Kind::unlearned), R"("state":"unlearned","lacking":false)"},
      {CheckState::unlearned(true), R"("state":"unlearned","lacking":true)"},
      {CheckState::of(Kind::unknown_item), R"("state":"unknown_item")"},
      {CheckState::of(Kind::offline), R"("state":"offline")"},
      {CheckState::refused("Too many \"requests\"\n"), R"("state":"refused","message":"Too many \"requests\"\n")"},
      // A found state without estimate or listings still writes every key.
      {[] {
         CheckState s = CheckState::of(Kind::found);
         s.found = std::make_shared<FoundState>();
         return s;
       }(),
       R"("state":"found","total":0,"estimate":null,"listings":[],"totals":[],"currencies":{})"},
  };
  for (const Case& c : cases) {
    // write_check_state adds its keys to an object that is already open, since in the page's text
    // they lie flat among the check's own keys. The braces therefore come from the test.
    JsonWriter w;
    w.begin_object();
    write_check_state(w, c.state);
    w.end_object();
    EXPECT_EQ(w.text(), "{" + c.keys + "}");
  }
}

TEST(PriceView, AFoundCheckInFull) {
  auto found = std::make_shared<FoundState>();
  found->total = 42;
  found->estimate = Estimate{{5, "exalted"}, {1.5, "chaos"}, 3};
  Listing sold;
  sold.id = "a1";
  sold.price = Price{1.5, "chaos"};
  sold.seller = "Trader";
  sold.online = true;
  sold.indexed = "2027-01-01T00:00:00Z";
  sold.whisper = "@Trader Hi, I would like to buy your Storm Loop";
  Listing bare;  // no price, no whisper, and a seller name that is markup
  bare.id = "b2";
  bare.seller = "<img src=x onerror=alert(1)>";
  bare.instant = true;
  bare.indexed = "2026-12-31T23:00:00Z";
  // The three lists are the rolls for stats, facts and totals. An absent roll and a NaN both come
  // out as null, so the page cannot tell them apart, and 1e21 is spelled 1e+21.
  found->listings = {RolledListing{sold, {35.0, std::nullopt}, {20.0}, {940.0}},
                     RolledListing{bare, {0.25, 1e21}, {std::nullopt}, {kNaN}}};
  Total life;
  life.kind = TotalKind::life;
  life.value = 80;
  life.covers = {0, 2};
  life.rolls = {1.0, 2.0};  // the listings carry them
  Total resistance;
  resistance.kind = TotalKind::resistance;
  resistance.value = kNaN;
  found->totals = {life, resistance};
  found->currencies = {{"chaos", {"Chaos Orb", "https://web.poecdn.com/gen/image/chaos.png"}},
                       {"exalted", {"Exalted \"Orb\"", std::nullopt}}};

  Check check;
  check.id = 7;
  check.pinned = true;
  check.title = CheckTitle{"Storm Loop", "Ruby Ring", Rarity::rare};
  check.search = fire_search();
  // The item does not appear in the expected text; the page gets the name, base and rarity from
  // the title.
  check.item = ring("Storm Loop");
  check.state = CheckState::of(Kind::found);
  check.state.found = found;

  EXPECT_EQ(one_check_view(check, true),
            in_one_check_view(
                7, R"({"id":7,"pinned":true,"saved":true,"title":{"name":"Storm Loop","base":"Ruby Ring",)"
                   R"("rarity":"rare"},"search":)" +
                       std::string(kFireSearchJson) +
                       R"(,"waystone":null,"build":null,"state":"found","total":42,)"
                       R"("estimate":{"price":{"amount":5.0,"currency":"exalted"},)"
                       R"("cheapest":{"amount":1.5,"currency":"chaos"},"sample":3},"listings":[)"
                       R"({"id":"a1","price":{"amount":1.5,"currency":"chaos"},"seller":"Trader","online":true,)"
                       R"("instant":false,"indexed":"2027-01-01T00:00:00Z",)"
                       R"("whisper":"@Trader Hi, I would like to buy your Storm Loop",)"
                       R"("stat_rolls":[35.0,null],"fact_rolls":[20.0],"total_rolls":[940.0]},)"
                       R"({"id":"b2","price":null,"seller":"<img src=x onerror=alert(1)>","online":false,)"
                       R"("instant":true,"indexed":"2026-12-31T23:00:00Z","whisper":null,)"
                       R"("stat_rolls":[0.25,1e+21],"fact_rolls":[null],"total_rolls":[null]}],)"
                       R"("totals":[{"id":"life","value":80.0,"covers":[0,2]},)"
                       R"({"id":"resistance","value":null,"covers":[]}],)"
                       R"("currencies":{"chaos":{"name":"Chaos Orb",)"
                       R"("image":"https://web.poecdn.com/gen/image/chaos.png"},)"
                       R"("exalted":{"name":"Exalted \"Orb\"","image":null}}})"));
}

TEST(PriceView, AStackCheckInFull) {
  auto stack = std::make_shared<StackState>();
  stack->count = 20;
  // The numbers agree with each other: paying 1 for 4 makes 0.25 each, and the stack of 20 then
  // comes to 5. For chaos, 12 each makes 240.
  ExchangeOffer offer{"o1", 0.25, 1, 4, 80, "Seller\\One", "2027-01-01T00:00:00Z", "@Seller\\One hi"};
  stack->prices = {ExchangePrice{"divine", 0.25, 5, 3, 2, {offer}},
                   ExchangePrice{"chaos", 12, 240, 0, 0, {}}};  // an empty offer list
  stack->currencies = {{"divine", {"Divine Orb", std::nullopt}}};
  // Copied before the whisper is cleared, so the two offers differ in that field alone and
  // offer_json can serve for both.
  ExchangeOffer silent = offer;
  silent.whisper.reset();
  stack->prices[0].offers.push_back(silent);

  Check check;
  check.id = 9;
  check.title = CheckTitle{"Exalted Orb", std::nullopt, Rarity::currency};
  check.currency = "exalted";
  check.state = CheckState::of(Kind::stack);
  check.state.stack = stack;

  const std::string offer_json =
      R"({"id":"o1","each":0.25,"costs":1.0,"gives":4.0,"stock":80.0,"seller":"Seller\\One",)"
      R"("indexed":"2027-01-01T00:00:00Z",)";
  EXPECT_EQ(one_check_view(check),
            in_one_check_view(
                9, R"({"id":9,"pinned":false,"saved":false,"title":{"name":"Exalted Orb","base":null,)"
                   R"("rarity":"currency"},"search":null,"waystone":null,"build":null,"state":"stack",)"
                   R"("count":20,"prices":[{"currency":"divine","each":0.25,"whole":5.0,"sellers":3,"sample":2,)"
                   R"("offers":[)" +
                       offer_json + R"("whisper":"@Seller\\One hi"},)" + offer_json +
                       R"("whisper":null}]},{"currency":"chaos","each":12.0,"whole":240.0,"sellers":0,)"
                       R"("sample":0,"offers":[]}],"currencies":{"divine":{"name":"Divine Orb","image":null}}})"));
}

TEST(PriceView, AWaystoneCheckWritesItsRows) {
  Check check;
  check.id = 4;
  check.title = CheckTitle{"Desecrated Navigation", "Waystone (Tier 16)", Rarity::rare};
  // The first value is written as text and the second as key, where # stands for the number: 30%
  // becomes #%. A line without a number has the same words in both.
  check.waystone =
      std::vector<WaystoneMod>{{"Monsters are Armoured", "Monsters are Armoured"},
                               {"Area has 30% increased Magic Monsters", "Area has #% increased Magic Monsters"}};
  // The base holds a closing bracket followed by a quote, which would end a plain raw string, so
  // that piece uses the delimiter j. The state was left unset and reads searching.
  EXPECT_EQ(one_check_view(check),
            in_one_check_view(4, R"({"id":4,"pinned":false,"saved":false,"title":{"name":"Desecrated Navigation",)"
                                 R"j("base":"Waystone (Tier 16)","rarity":"rare"},"search":null,"waystone":[)j"
                                 R"({"text":"Monsters are Armoured","key":"Monsters are Armoured"},)"
                                 R"({"text":"Area has 30% increased Magic Monsters",)"
                                 R"("key":"Area has #% increased Magic Monsters"}],"build":null,)"
                                 R"("state":"searching"})"));
}

TEST(BuildPriceView, TakesTheWindowsStateAndTheSettings) {
  PriceWindow window;
  window.shown = PriceShown::card;
  window.active = 5;
  // The expected height of 800 is the fifth value over the first, 1000 / 1.25, not a rounding of
  // the 809 beside it; from_left is the last value.
  window.placement = WindowPlacement{1.25, 10, 20, 809, 1000, true};
  Check check;
  check.id = 5;
  window.checks = {check};
  PriceConfig settings;
  settings.shortcut = "Ctrl+Shift+D";
  settings.sellers = false;
  settings.league = "Dawn";
  settings.avoid = {"Monsters are Armoured"};

  PriceView view = build_price_view(window, {}, settings, "Standard");
  EXPECT_EQ(view.shown, PriceShown::card);
  EXPECT_EQ(view.active, 5u);
  EXPECT_TRUE(view.from_left);
  EXPECT_DOUBLE_EQ(view.max_height, 800);
  EXPECT_EQ(view.shortcut, "Ctrl+Shift+D");
  EXPECT_EQ(view.league, "Standard");  // the league searched, not the configured one
  EXPECT_FALSE(view.sellers);
  EXPECT_EQ(view.avoid, settings.avoid);
  ASSERT_EQ(view.checks.size(), 1u);
  EXPECT_EQ(view.checks[0].check.id, 5u);
  EXPECT_TRUE(write_price_view(view).starts_with(
      R"({"shown":"card","from_left":true,"max_height":800.0,"shortcut":"Ctrl+Shift+D","league":"Standard",)"));
}

TEST(BuildPriceView, PinsAreOfferedWhileFewerThanTwelveArePinned) {
  // The counts are none and both sides of the limit. Thirteen checks leave one unpinned even with
  // 12 pinned, so can_pin is false because of the limit and not for want of a check to pin.
  for (std::size_t pinned : {0u, 11u, 12u}) {
    PriceWindow window;
    for (std::uint64_t id = 1; id <= 13; ++id) {
      Check check;
      check.id = id;
      check.pinned = id <= pinned;
      window.checks.push_back(check);
    }
    EXPECT_EQ(build_price_view(window, {}, {}, "").can_pin, pinned < 12) << pinned << " pinned";
  }
}

TEST(BuildPriceView, ACheckIsSavedWithAnEqualItemAndTheSameSearch) {
  PriceEntry kept;
  kept.kept.item = ring("Storm Loop");
  kept.kept.search = fire_search();
  kept.kept.search.status = ListingStatus::online;  // the listing status does not count

  struct Case {
    std::string name;
    std::optional<Item> item;
    std::optional<Search> search;
    bool saved;
  };
  Search other_search = fire_search();
  other_search.stats[0].value = 31;
  Search any_listing = fire_search();
  any_listing.status = ListingStatus::any;
  const std::vector<Case> cases = {
      {"same", ring("Storm Loop"), fire_search(), true},
      {"other_listing_status", ring("Storm Loop"), any_listing, true},
      {"other_item", ring("Vigil Band"), fire_search(), false},
      {"other_search", ring("Storm Loop"), other_search, false},
      {"no_search_yet", ring("Storm Loop"), std::nullopt, false},
      {"no_item", std::nullopt, fire_search(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PriceWindow window;
    Check check;
    // Either one may be absent, and a check that lacks one counts as not saved, even if the part
    // it has is equal.
    check.item = c.item;
    check.search = c.search;
    window.checks = {check};
    PriceEntry unrelated;
    unrelated.kept.item = ring("Other");
    // The matching entry comes second, so the look-up has to pass the unrelated one. The line
    // after repeats the check without it, which shows that the saved mark comes from that entry.
    EXPECT_EQ(build_price_view(window, {unrelated, kept}, {}, "").checks.at(0).saved, c.saved);
    EXPECT_FALSE(build_price_view(window, {unrelated}, {}, "").checks.at(0).saved);
  }
}

}  // namespace
}  // namespace brindlet
