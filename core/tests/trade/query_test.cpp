/*
 * Checks how a Search becomes the text of a trade query, and how stat ids are folded and weighted
 * for totals. The query tests fill a Search by hand, run it through build_item_query and
 * write_json and compare the whole text, so a key that appears, vanishes or changes its number
 * format is noticed. The later tests take range_value, option_filter and the stat id functions on
 * their own. The tests share no state.
 */
#include "trade/query.h"
#include "item/stat_ids.h"

#include <gtest/gtest.h>

#include <limits>

namespace brindlet {
namespace {

StatFilter stat(std::vector<std::string> ids, std::optional<double> min, std::optional<double> max, bool on = true) {
  StatFilter s;
  s.ids = std::move(ids);
  s.min = min;
  s.max = max;
  s.enabled = on;
  return s;
}

// An empty filter object and one empty "and" group are still written when nothing but the base is
// set.
TEST(ItemQuery, PlainSearchOfABase) {
  Search s;
  s.base = "Plate Helm";
  EXPECT_EQ(write_json(build_item_query(s)),
            R"({"query":{"filters":{},"stats":[{"filters":[],"type":"and"}],"status":{"option":"available"},)"
            R"("type":"Plate Helm"},"sort":{"price":"asc"}})");
}

TEST(ItemQuery, EveryFilterInItsGroup) {
  Search s;
  s.name = "Doom Halo";
  s.base = "Plate Helm";
  s.status = ListingStatus::securable;
  s.rarity = "unique";
  // With `any` true the category filter stands in for the base, so the expected text has
  // "armour.helmet" and no "type", though the base is set.
  s.category = Category{"armour.helmet", "Helmet", true};
  s.unidentified = true;
  // The first member is the wanted value and the second switches the filter on, so this asks for
  // items that are not corrupted: "option":"false".
  s.corrupted = Flag{false, true};
  s.mirrored = true;
  s.sanctified = true;
  // The two pdps facts land on the same key and the later one replaces the earlier whole: the
  // result is {"min":260}, without the 400 maximum of the first. The disabled es fact leaves
  // nothing behind.
  s.facts = {Fact{FactKind::ilvl, "Item level", 82, 80.0, std::nullopt, true, false},
             Fact{FactKind::pdps, "Physical DPS", 300, 250.5, 400.0, true, false},
             Fact{FactKind::es, "Energy shield", 100, 90.0, std::nullopt, false, false},
             Fact{FactKind::gem_level, "Level", 20, 20.0, std::nullopt, true, false},
             Fact{FactKind::pdps, "Physical DPS", 300, 260.0, std::nullopt, true, false}};
  // Filters with one id share the "and" group, while one with several ids gets a "count" group of
  // its own that needs one match. A filter without ids becomes a count group with no entries, and
  // the disabled one is left out.
  s.stats = {stat({"explicit.stat_1"}, 30, std::nullopt), stat({"explicit.a", "fractured.a"}, 30, std::nullopt),
             stat({"explicit.off"}, 1, 2, false), stat({}, std::nullopt, std::nullopt),
             stat({"explicit.stat_2"}, 12, 8)};
  EXPECT_EQ(write_json(build_item_query(s)),
            R"({"query":{"filters":{"equipment_filters":{"filters":{"pdps":{"min":260}}},)"
            R"("misc_filters":{"filters":{"corrupted":{"option":"false"},"gem_level":{"min":20},)"
            R"("identified":{"option":"false"},"mirrored":{"option":"true"},"sanctified":{"option":"true"}}},)"
            R"("type_filters":{"filters":{"category":{"option":"armour.helmet"},"ilvl":{"min":80},)"
            R"("rarity":{"option":"unique"}}}},"name":"Doom Halo",)"
            R"("stats":[{"filters":[{"id":"explicit.stat_1","value":{"min":30}},)"
            R"({"id":"explicit.stat_2","value":{"max":12,"min":8}}],"type":"and"},)"
            R"({"filters":[{"id":"explicit.a","value":{"min":30}},{"id":"fractured.a","value":{"min":30}}],)"
            R"("type":"count","value":{"min":1}},{"filters":[],"type":"count","value":{"min":1}}],)"
            R"("status":{"option":"securable"}},"sort":{"price":"asc"}})");
  s.corrupted->enabled = false;
  s.category->any = false;
  Json q = build_item_query(s);
  // Only the key goes; misc_filters itself stays because other filters still fill it.
  EXPECT_FALSE(q["query"]["filters"]["misc_filters"]["filters"].contains("corrupted"));
  EXPECT_EQ(q["query"]["type"], "Plate Helm");
  EXPECT_FALSE(q["query"]["filters"]["type_filters"]["filters"].contains("category"));
}

TEST(ItemQuery, RangeValues) {
  const double inf = std::numeric_limits<double>::infinity();
  // Bounds given the wrong way round are swapped, so 12 and 8 give min 8 and max 12.
  EXPECT_EQ(write_json(range_value(12, 8)), R"({"max":12,"min":8})");
  EXPECT_EQ(write_json(range_value(7.5, std::nullopt)), R"({"min":7.5})");
  EXPECT_EQ(write_json(range_value(std::nullopt, -3)), R"({"max":-3})");
  EXPECT_EQ(write_json(range_value(std::nullopt, std::nullopt)), "{}");
  // Whole numbers below 1e15 are written as integers; from 1e15 on they keep the decimal form. The
  // next check is the last integer below that limit.
  EXPECT_EQ(write_json(range_value(1e15, std::nullopt)), R"({"min":1000000000000000.0})");
  EXPECT_EQ(write_json(range_value(999999999999999, std::nullopt)), R"({"min":999999999999999})");
  // JSON has no infinity, so the bound is written as null.
  EXPECT_EQ(write_json(range_value(inf, std::nullopt)), R"({"min":null})");
  EXPECT_EQ(write_json(option_filter(true)), R"({"option":"true"})");
}

TEST(StatIds, FoldsAndWeights) {
  EXPECT_EQ(normalize_stat_id("crafted.stat_1"), "explicit.stat_1");
  EXPECT_EQ(normalize_stat_id("fractured.stat_1"), "explicit.stat_1");
  EXPECT_EQ(normalize_stat_id("desecrated.stat_1"), "explicit.stat_1");
  // The leading "stat." is taken off before the kind is folded, so both steps apply to this id.
  EXPECT_EQ(normalize_stat_id("stat.crafted.stat_1"), "explicit.stat_1");
  EXPECT_EQ(normalize_stat_id("stat.implicit.stat_1"), "implicit.stat_1");
  EXPECT_EQ(normalize_stat_id("implicit.stat_1"), "implicit.stat_1");
  EXPECT_EQ(normalize_stat_id("pseudo.pseudo_total_life"), "pseudo.pseudo_total_life");
  EXPECT_EQ(normalize_stat_id("stat_1"), "stat_1");

  auto r = adds_resistance("explicit.stat_2901986750", {1, 1, 1, 0});
  EXPECT_TRUE(r.adds);
  EXPECT_EQ(r.sum, 3);
  EXPECT_FALSE(adds_resistance("explicit.stat_2923486259", {1, 1, 1, 0}).adds);
  // An id without its kind prefix adds nothing here even with four weights set, whereas
  // stat_weight below does accept a bare id.
  EXPECT_FALSE(adds_resistance("stat_3372524247", {1, 1, 1, 1}).adds);
  EXPECT_EQ(resistance_weights("pseudo.pseudo_total_elemental_resistance"), (ResistanceWeights{1, 1, 1, 0}));
  EXPECT_FALSE(resistance_weights("pseudo.pseudo_total_life"));

  EXPECT_EQ(stat_weight(TotalKind::life, "explicit.stat_4080418644"), 2);
  EXPECT_EQ(stat_weight(TotalKind::mana, "crafted.stat_328541901"), 2);
  EXPECT_EQ(stat_weight(TotalKind::attributes, "explicit.stat_1379411836"), 3);
  EXPECT_EQ(stat_weight(TotalKind::life, "stat_3299347043"), 1);
  EXPECT_EQ(stat_weight(TotalKind::resistance, "explicit.stat_2915988346"), 2);
  EXPECT_EQ(stat_weight(TotalKind::es, "implicit.stat_3489782002"), 1);
  // The weight depends on the total as well as the id: the same stat weighs 1 for life and 0 for
  // dps.
  EXPECT_EQ(stat_weight(TotalKind::dps, "explicit.stat_3299347043"), 0);
}

}  // namespace
}  // namespace brindlet
