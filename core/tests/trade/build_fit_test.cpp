// The checks' fits to the active build in the price view: what the card's
// "build" object holds, and when a check gets none.
#include "trade/build_fit.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "trade/price_view.h"

namespace brindlet {
namespace {

// Two rings made with the same name and lines are equal in every field. The tests use this to put
// a separate but equal copy on the build, and change just the lines to get a different ring of the
// same name.
Item ring(std::string name, std::vector<std::string> lines = {"+52 to maximum Life"}) {
  Item item;
  item.item_class = "Rings";
  item.rarity = Rarity::rare;
  item.name = std::move(name);
  item.base_line = "Ruby Ring";
  item.mods = {ItemMod{ModKind::explicit_, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::move(lines)}};
  return item;
}

// A build whose gear-entry choice is given: the fit answered for an item
// of a given name, none for any other. It keeps the pool it was asked with.
class GivenBuild : public FitBuild {
 public:
  std::string title = "Stormcaller";
  std::vector<std::string> stages = {"Campaign", "Early maps"};
  // Index into `stages`, so the default names "Early maps". The tests also set it past the end.
  std::size_t current = 1;
  std::map<GearSlot, Item> worn_items;
  std::map<std::string, SlotFit> fits;  // by item name
  // Mutable because slot_table is const and still has to log its calls.
  mutable std::vector<const ModPool*> pools_asked;

  std::string_view name() const override { return title; }
  std::vector<std::string_view> stage_names() const override { return {stages.begin(), stages.end()}; }
  std::size_t stage() const override { return current; }
  // The pointer leads into worn_items and holds until that entry is removed; an empty slot gives
  // null.
  const Item* worn(GearSlot slot) const override {
    auto it = worn_items.find(slot);
    return it == worn_items.end() ? nullptr : &it->second;
  }
  // Logs the pool before the lookup, so an item without a fit counts as asked too.
  std::optional<SlotFit> slot_table(const Item& item, const ModPool* pool) const override {
    pools_asked.push_back(pool);
    auto it = fits.find(item.name);
    if (it == fits.end()) return std::nullopt;
    return it->second;
  }
};

const std::vector<std::string> kWanted = {"+# to maximum Life", "+#% to Fire Resistance", "+#% to Cold Resistance"};

// write_build_fit_field writes one field into an object that is already open, so the braces are
// added here to get a complete JSON text.
std::string fit_json(const std::optional<BuildFit>& fit) {
  JsonWriter w;
  w.begin_object();
  write_build_fit_field(w, fit);
  w.end_object();
  return w.take();
}

TEST(BuildFit, TheCardsBuildObject) {
  struct Case {
    const char* what;
    // The values are the slot, the wanted mods, their met flags, then the counts shown as "have"
    // and "of". The counts are passed through, not recounted: the charm3 row has no mods and still
    // shows 1 of 1.
    SlotFit table;
    std::size_t stage;
    std::optional<Item> worn;  // in the table's slot
    std::string json;
  };
  // A fit is shown when at least one mod is met or when an equal item is worn in its slot. The two
  // ring2 rows differ in the worn copy alone: without it 0 of 3 gives null, with it the same 0 of
  // 3 is written with "worn" true. The last row shows that a shared name is not enough to count as
  // worn, since +48 and +52 Life are different items.
  const Case cases[] = {
      {"a fit with its met flags",
       {GearSlot::ring1, kWanted, {true, false, true}, 2, 3},
       1,
       std::nullopt,
       R"({"build":{"build":"Stormcaller","stage":"Early maps","slot":"ring1","mods":[)"
       R"({"text":"+# to maximum Life","met":true},{"text":"+#% to Fire Resistance","met":false},)"
       R"({"text":"+#% to Cold Resistance","met":true}],"have":2,"of":3,"worn":false}})"},
      {"flags that run out are false",
       {GearSlot::life_flask, kWanted, {true}, 1, 3},
       0,
       std::nullopt,
       R"({"build":{"build":"Stormcaller","stage":"Campaign","slot":"life_flask","mods":[)"
       R"({"text":"+# to maximum Life","met":true},{"text":"+#% to Fire Resistance","met":false},)"
       R"({"text":"+#% to Cold Resistance","met":false}],"have":1,"of":3,"worn":false}})"},
      {"a stage outside the list has no name",
       {GearSlot::charm3, {}, {}, 1, 1},
       2,
       std::nullopt,
       R"({"build":{"build":"Stormcaller","stage":"","slot":"charm3","mods":[],"have":1,"of":1,"worn":false}})"},
      {"meets nothing and is not worn",
       {GearSlot::ring2, kWanted, {false, false, false}, 0, 3},
       1,
       std::nullopt,
       R"({"build":null})"},
      {"meets nothing but an equal copy is worn there",
       {GearSlot::ring2, kWanted, {false, false, false}, 0, 3},
       1,
       ring("Storm Loop"),
       R"({"build":{"build":"Stormcaller","stage":"Early maps","slot":"ring2","mods":[)"
       R"({"text":"+# to maximum Life","met":false},{"text":"+#% to Fire Resistance","met":false},)"
       R"({"text":"+#% to Cold Resistance","met":false}],"have":0,"of":3,"worn":true}})"},
      {"another ring of the same name is worn there",
       {GearSlot::offhand2, {"+# to maximum Life"}, {true}, 1, 1},
       1,
       ring("Storm Loop", {"+48 to maximum Life"}),
       R"({"build":{"build":"Stormcaller","stage":"Early maps","slot":"offhand2","mods":[)"
       R"({"text":"+# to maximum Life","met":true}],"have":1,"of":1,"worn":false}})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GivenBuild build;
    build.current = c.stage;
    build.fits["Storm Loop"] = c.table;
    // The worn item goes into the slot the table names, because that is the slot whose worn flag
    // the row expects.
    if (c.worn) build.worn_items[c.table.slot] = *c.worn;
    EXPECT_EQ(fit_json(build_fit(build, ring("Storm Loop"), nullptr)), c.json);
  }
}

// Being worn matters only once slot_table has answered with a fit; without that answer there is no
// slot to compare against.
TEST(BuildFit, AnItemThatFitsNoGearEntryHasNone) {
  GivenBuild build;
  build.worn_items[GearSlot::ring1] = ring("Storm Loop");  // worn, but the choice finds no entry
  EXPECT_FALSE(build_fit(build, ring("Storm Loop"), nullptr));
}

// The view's checks in order: each with an item gets its own fit, asked
// with the pool; a check without an item has none.
TEST(MarkBuildFits, EveryCheckOfTheView) {
  GivenBuild build;
  // Storm Loop meets its one mod. Doom Band meets none and keeps its fit just because it is worn
  // in ring2. Pale Coil has no entry here, so slot_table answers none for it.
  build.fits["Storm Loop"] = SlotFit{GearSlot::ring1, {"+# to maximum Life"}, {true}, 1, 1};
  build.fits["Doom Band"] = SlotFit{GearSlot::ring2, {"+# to maximum Life"}, {false}, 0, 1};
  build.worn_items[GearSlot::ring2] = ring("Doom Band");

  PriceView view;
  for (const char* name : {"Storm Loop", "", "Doom Band", "Pale Coil"}) {
    Check check;
    check.id = view.checks.size() + 1;
    // The empty name stands for a check without an item; its id is 2, which the JSON comparison
    // below looks for.
    if (*name) check.item = ring(name);
    check.state = CheckState::of(*name ? CheckState::Kind::searching : CheckState::Kind::no_item);
    view.checks.push_back(ViewCheck{check, false});
  }
  view.checks[1].build = BuildFit{};  // a fit left from before goes
  // GivenBuild stores the pool's address and does not read its contents, so an empty pool will do.
  ModPool pool;

  mark_build_fits(view, &build, &pool);
  ASSERT_EQ(view.checks.size(), 4u);
  ASSERT_TRUE(view.checks[0].build);
  EXPECT_EQ(view.checks[0].build->slot, GearSlot::ring1);
  EXPECT_EQ(view.checks[0].build->mods, (std::vector<ModMark>{{"+# to maximum Life", true}}));
  EXPECT_FALSE(view.checks[1].build);
  ASSERT_TRUE(view.checks[2].build);
  EXPECT_TRUE(view.checks[2].build->worn);
  EXPECT_FALSE(view.checks[3].build);
  // Three calls for four checks: slot_table is not asked about the check without an item, but it
  // is asked about Pale Coil.
  EXPECT_EQ(build.pools_asked, (std::vector<const ModPool*>{&pool, &pool, &pool}));
  EXPECT_NE(write_price_view(view).find(R"("id":2,"pinned":false,"saved":false,"title":null,"search":null,)"
                                        R"("waystone":null,"build":null,"state":"no_item")"),
            std::string::npos);

  // Without an active build no check has a fit.
  mark_build_fits(view, nullptr, &pool);
  for (const ViewCheck& shown : view.checks) EXPECT_FALSE(shown.build) << shown.check.id;
  const std::string text = write_price_view(view);
  std::size_t nulls = 0;
  // Counts the field once per check, so a check that left the field out instead of writing null
  // would lower the count below four.
  for (std::size_t at = text.find(R"("build":null)"); at != std::string::npos;
       at = text.find(R"("build":null)", at + 1)) {
    ++nulls;
  }
  EXPECT_EQ(nulls, 4u);
}

}  // namespace
}  // namespace brindlet
