/*
 * Tests add_check, which puts an item, or the lack of one, at the front of a PriceWindow's checks
 * and hands back a job when there is an item to search. Ids and search serials are drawn from the
 * window's serial_counter, so tests that fill the list by hand also set the counter, and the
 * expected ids follow from it. The cases cover new and repeated items, the tidying of checks
 * without a search, the limit on the list's length, and the rows made for waystones.
 */
#include "trade/check_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brindlet {
namespace {

using Kind = CheckState::Kind;

// Two calls with the same name give items equal in every field, which the test of repeated items
// relies on.
Item rare(std::string name) {
  Item item;
  item.item_class = "Rings";
  item.rarity = Rarity::rare;
  item.name = std::move(name);
  item.base_line = "Ruby Ring";
  item.mods = {ItemMod{ModKind::explicit_, {}, {}, {}, {}, {"+30% to Fire Resistance"}}};
  return item;
}

Item waystone(std::vector<ItemMod> mods) {
  Item item;
  item.item_class = "Waystones";
  item.rarity = Rarity::rare;
  item.name = "Desecrated Navigation";
  item.base_line = "Waystone (Tier 16)";
  item.mods = std::move(mods);
  return item;
}

ItemMod mod(ModKind kind, std::vector<std::string> lines) { return ItemMod{kind, {}, {}, {}, {}, std::move(lines)}; }

// A check as the worker leaves it after a search.
Check searched(std::uint64_t id, bool pinned = false) {
  Check check;
  check.id = id;
  check.pinned = pinned;
  check.item = rare("Ring " + std::to_string(id));
  check.search = Search{};
  // Matches what add_check does for a new item: the id takes one number from the counter and the
  // serial takes the next.
  check.search_serial = id + 1;
  check.state = CheckState::of(Kind::found);
  return check;
}

// Keeps the list's own order, newest check first, so a comparison also tells whether a check
// moved.
std::vector<std::uint64_t> ids(const PriceWindow& window) {
  std::vector<std::uint64_t> out;
  for (const Check& check : window.checks) out.push_back(check.id);
  return out;
}

// An item takes two numbers from the counter and a check without an item takes one. From 0 the
// first item gets id 1 and serial 2, the item-less check gets id 3, and the next item gets id 4
// and serial 5.
TEST(AddCheck, NewChecksTakeTheirIdAndSerialFromOneCounter) {
  PriceWindow window;
  auto job = add_check(window, rare("Storm Loop"));
  ASSERT_TRUE(job);
  EXPECT_EQ(job->kind, TradeJob::Kind::price);
  EXPECT_EQ(job->id, 1u);
  EXPECT_EQ(job->serial, 2u);
  ASSERT_EQ(window.checks.size(), 1u);
  const Check& made = window.checks[0];
  EXPECT_EQ(window.active, 1u);
  EXPECT_EQ(made.title, (CheckTitle{"Storm Loop", "Ruby Ring", Rarity::rare}));
  EXPECT_EQ(made.state.kind, Kind::searching);
  EXPECT_EQ(made.search_serial, 2u);
  EXPECT_FALSE(made.waystone);
  EXPECT_FALSE(made.search);
  EXPECT_FALSE(made.pinned);
  EXPECT_TRUE(made.request.is_null());

  // Without an item: no_item, no title, and no serial taken from the counter.
  EXPECT_FALSE(add_check(window, std::nullopt));
  EXPECT_EQ(ids(window), (std::vector<std::uint64_t>{3, 1}));
  EXPECT_EQ(window.active, 3u);
  EXPECT_EQ(window.checks[0].state.kind, Kind::no_item);
  EXPECT_FALSE(window.checks[0].title);
  EXPECT_EQ(window.checks[0].search_serial, 0u);
  EXPECT_EQ(window.serial_counter, 3u);

  // The next item drops the item-less check; the searching one stays.
  job = add_check(window, rare("Vigil Band"));
  ASSERT_TRUE(job);
  EXPECT_EQ(job->id, 4u);
  EXPECT_EQ(job->serial, 5u);
  EXPECT_EQ(ids(window), (std::vector<std::uint64_t>{4, 1}));
}

TEST(AddCheck, AnEqualItemIsSearchedAgainInItsPlace) {
  PriceWindow window;
  window.checks = {searched(5), searched(3, true)};
  window.checks[1].search->base = "kept";
  // The highest number already in use, the serial of check 5. Searching an item again takes just a
  // new serial, 7, so the different item after it gets id 8.
  window.serial_counter = 6;
  window.active = 5;

  // A separately read copy, equal in every field, of the older pinned check's item.
  auto job = add_check(window, rare("Ring 3"));
  ASSERT_TRUE(job);
  EXPECT_EQ(job->id, 3u);
  EXPECT_EQ(job->serial, 7u);
  EXPECT_EQ(ids(window), (std::vector<std::uint64_t>{5, 3}));
  // The repeated check becomes the active one without moving in the list.
  EXPECT_EQ(window.active, 3u);
  const Check& again = window.checks[1];
  EXPECT_EQ(again.search_serial, 7u);
  EXPECT_EQ(again.state, CheckState::of(Kind::searching));
  EXPECT_TRUE(again.pinned);
  // The earlier search, with whatever was set in it, survives the new request.
  EXPECT_EQ(again.search->base, "kept");

  // One field apart is another item.
  Item other = rare("Ring 3");
  // rare() does not set the item level, so this one field makes the item unequal to the listed
  // ring.
  other.item_level = 80;
  job = add_check(window, other);
  ASSERT_TRUE(job);
  EXPECT_EQ(job->id, 8u);
  EXPECT_EQ(window.checks.size(), 3u);
}

TEST(AddCheck, TidyingDropsOnlyUnpinnedChecksThatNeverGotASearch) {
  struct Case {
    std::string name;
    bool pinned;
    bool search;
    bool currency;
    CheckState state;
    bool stays;
  };
  // Having no search is not enough to be dropped: checks that are searching or limited stay, and
  // so does a stack, which carries a currency instead of a search. The two offline rows differ
  // only in having a search.
  const std::vector<Case> cases = {
      {"no_item", false, false, false, CheckState::of(Kind::no_item), false},
      {"learning", false, false, false, CheckState::of(Kind::learning), false},
      {"unlearned", false, false, false, CheckState::of(Kind::unlearned), false},
      {"offline_before_its_search", false, false, false, CheckState::of(Kind::offline), false},
      {"pinned_no_item", true, false, false, CheckState::of(Kind::no_item), true},
      {"with_a_search", false, true, false, CheckState::of(Kind::offline), true},
      {"a_stack", false, false, true, CheckState::of(Kind::stack), true},
      {"searching", false, false, false, CheckState::of(Kind::searching), true},
      {"limited", false, false, false, CheckState::limited(1700000000000), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PriceWindow window;
    Check check;
    check.id = 1;
    check.pinned = c.pinned;
    if (c.search) check.search = Search{};
    if (c.currency) check.currency = "chaos";
    check.state = c.state;
    window.checks = {check};
    // Check 1 holds the one number used so far, so the check added next gets id 2.
    window.serial_counter = 1;
    (void)add_check(window, std::nullopt);
    EXPECT_EQ(ids(window), c.stays ? (std::vector<std::uint64_t>{2, 1}) : (std::vector<std::uint64_t>{2}));
  }
}

// The list holds 13 checks at most. With 13 present, a new one makes 14 and one must go: the last
// unpinned check in the list or, when every old check is pinned, the last one regardless.
TEST(AddCheck, ANewCheckMakesRoomByDroppingTheOldestUnpinned) {
  struct Case {
    std::string name;
    std::vector<std::uint64_t> pinned;  // ids of the 13 checks 13..1 that are pinned
    std::uint64_t dropped;
  };
  const std::vector<Case> cases = {
      {"none_pinned", {}, 1},
      {"oldest_pinned", {1, 2}, 3},
      {"only_a_middle_one_unpinned", {1, 2, 3, 4, 5, 6, 8, 9, 10, 11, 12, 13}, 7},
      {"all_pinned", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PriceWindow window;
    // The counter is set to 99 below, so the new check gets id 100 and stands first.
    std::vector<std::uint64_t> expected{100};
    for (std::uint64_t id = 13; id >= 1; --id) {
      bool pinned = std::find(c.pinned.begin(), c.pinned.end(), id) != c.pinned.end();
      // These checks have a search, so tidying leaves them alone and a missing id can only come
      // from the length limit.
      window.checks.push_back(searched(id, pinned));
      if (id != c.dropped) expected.push_back(id);
    }
    window.serial_counter = 99;
    auto job = add_check(window, rare("New"));
    ASSERT_TRUE(job);
    EXPECT_EQ(ids(window), expected);
  }

  // Twelve others and the new one: nothing is dropped.
  PriceWindow window;
  for (std::uint64_t id = 12; id >= 1; --id) window.checks.push_back(searched(id));
  window.serial_counter = 99;
  (void)add_check(window, rare("New"));
  EXPECT_EQ(window.checks.size(), 13u);
  EXPECT_EQ(window.checks.back().id, 1u);
}

// Rows come from the modifiers other than the implicit one. The text loses its roll range and the
// "Unscalable Value" notes, and the key puts # in place of the number: "30(25-35)%" becomes "30%"
// in the text and "#%" in the key. A row is left out only when both text and key repeat, so 30%
// and 25% Magic Monsters stay two rows under one key.
TEST(AddCheck, AWaystoneGetsItsModifierLinesAsRows) {
  PriceWindow window;
  (void)add_check(
      window, waystone({
                  mod(ModKind::implicit, {"Area has 10% increased Rarity of Items"}),
                  mod(ModKind::explicit_, {"Area has 30(25-35)% increased Magic Monsters", "Monsters are Armoured"}),
                  // The same line on a second modifier gives no second row.
                  mod(ModKind::explicit_, {"Monsters are Armoured"}),
                  mod(ModKind::explicit_, {"Monsters have 40% increased Accuracy Rating \u2014 "
                                           "Unscalable Value \u2014 Unscalable Value"}),
                  // Same key, another text: its own row.
                  mod(ModKind::desecrated, {"Area has 25% increased Magic Monsters"}),
              }));
  ASSERT_TRUE(window.checks[0].waystone);
  EXPECT_EQ(*window.checks[0].waystone,
            (std::vector<WaystoneMod>{
                {"Area has 30% increased Magic Monsters", "Area has #% increased Magic Monsters"},
                {"Monsters are Armoured", "Monsters are Armoured"},
                {"Monsters have 40% increased Accuracy Rating", "Monsters have #% increased Accuracy Rating"},
                {"Area has 25% increased Magic Monsters", "Area has #% increased Magic Monsters"},
            }));

  // Only the class "Waystones" gets rows; a waystone without lines gets none.
  Item ring = rare("Ring");
  // The item class is compared as a whole, so a class that merely starts with "Waystones" does not
  // count.
  ring.item_class = "Waystones (Tier 16)";
  (void)add_check(window, ring);
  EXPECT_FALSE(window.checks[0].waystone);
  (void)add_check(window, waystone({}));
  // The row list exists but is empty, unlike the ring above, which has no list at all.
  ASSERT_TRUE(window.checks[0].waystone);
  EXPECT_TRUE(window.checks[0].waystone->empty());
}

}  // namespace
}  // namespace brindlet
