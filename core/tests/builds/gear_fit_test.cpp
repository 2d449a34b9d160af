// Gear slots as the pages send them, the equipment table's class choice,
// how well an item meets one wanted piece, and which piece of a build's
// current stage a checked item goes into.
#include "builds/gear_fit.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "base/json_record.h"
#include "trade/price_past.h"

namespace brindlet {
namespace {

// The tail of the unknown-name error, compared word for word, so a slot added, renamed or moved in
// the reader's list must be changed here too.
const std::string kSlotList =
    "expected one of `weapon1`, `offhand1`, `weapon2`, `offhand2`, `helmet`, `body`, `gloves`, `boots`, "
    "`amulet`, `belt`, `ring1`, `ring2`, `life_flask`, `mana_flask`, `charm1`, `charm2`, `charm3`";

// increase is a percentage that scales the numbers in the mod's lines; left out, they stay as
// written.
ItemMod explicit_mod(std::vector<std::string> lines, std::optional<std::uint32_t> increase = std::nullopt) {
  ItemMod mod;
  mod.kind = ModKind::explicit_;
  mod.increase = increase;
  mod.lines = std::move(lines);
  return mod;
}

// Rare unless told otherwise, which matters for wanted uniques: a rare item of the right name does
// not match.
Item item_of(std::optional<std::string> item_class, std::string name, std::vector<ItemMod> mods = {},
             std::optional<std::string> base_line = std::nullopt, Rarity rarity = Rarity::rare) {
  Item item;
  item.item_class = std::move(item_class);
  item.rarity = rarity;
  item.name = std::move(name);
  item.base_line = std::move(base_line);
  item.mods = std::move(mods);
  return item;
}

Gear wanting(GearSlot slot, std::vector<std::string> mods, std::optional<std::string> base = std::nullopt) {
  Gear gear;
  gear.slot = slot;
  gear.mods = std::move(mods);
  gear.base = std::move(base);
  return gear;
}

// Base and mods are filled in but stop counting once a unique is named: a rare Gold Ring with +30
// to maximum Life still scores 0 of 1.
Gear wanting_unique(GearSlot slot, std::string unique) {
  Gear gear;
  gear.slot = slot;
  gear.unique = std::move(unique);
  gear.base = "Gold Ring";
  gear.mods = {"+30 to maximum Life"};
  return gear;
}

// The gear goes into the second stage, and index 1 makes that the current one. The empty first
// stage lets a test place entries outside the current stage.
Build build_of(std::vector<Gear> gear, std::map<GearSlot, Item> worn = {}) {
  Build build;
  build.name = "Stormcaller";
  build.stages = {Stage{"Campaign", {}, {}}, Stage{"Maps", std::move(gear), {}}};
  build.stage = 1;
  build.worn = std::move(worn);
  return build;
}

// The tags are what turn a base name into an item class. Marble Maul, wanted in one test, is not
// among these bases and gives the unknown-base case.
ModPool mace_pool() {
  ModPool pool;
  pool.bases.emplace("Oak Greathammer", Base{"item", {"mace", "two_hand_weapon", "weapon"}});
  pool.bases.emplace("Wooden Club", Base{"item", {"mace", "one_hand_weapon", "weapon"}});
  pool.bases.emplace("Iron Ring", Base{"item", {"ring", "default"}});
  return pool;
}

// A slot comes as a plain name or as an object with that name as its one key and null as its
// value. Two keys, no key and a non-null value give the same error. Names are matched by case, so
// Ring1 is unknown.
TEST(GearSlotArgument, ReadsANameOrASingleKeyObject) {
  struct Case {
    const char* json;
    std::optional<GearSlot> slot;
    std::string error;
  };
  const Case cases[] = {
      {R"("ring1")", GearSlot::ring1, ""},
      {R"("charm3")", GearSlot::charm3, ""},
      {R"({"ring1":null})", GearSlot::ring1, ""},
      {R"({"ring1":null,"ring2":null})", std::nullopt, "invalid value: map, expected map with a single key"},
      {R"({})", std::nullopt, "invalid value: map, expected map with a single key"},
      {R"({"ring1":1})", std::nullopt, "invalid value: map, expected map with a single key"},
      {R"("Ring1")", std::nullopt, "unknown variant `Ring1`, " + kSlotList},
      {R"("ring3")", std::nullopt, "unknown variant `ring3`, " + kSlotList},
      {R"({"hat":null})", std::nullopt, "unknown variant `hat`, " + kSlotList},
      {R"("")", std::nullopt, "unknown variant ``, " + kSlotList},
      {R"(10)", std::nullopt, "invalid type: integer `10`, expected string or map"},
      {R"(null)", std::nullopt, "invalid type: null, expected string or map"},
      {R"(["ring1"])", std::nullopt, "invalid type: sequence, expected string or map"},
  };
  for (const Case& c : cases) {
    Result<GearSlot> read = read_gear_slot_arg(read_json(c.json).value());
    if (c.slot) {
      ASSERT_TRUE(read.ok()) << c.json << ": " << read.error();
      EXPECT_EQ(*read, *c.slot) << c.json;
    } else {
      ASSERT_FALSE(read.ok()) << c.json;
      EXPECT_EQ(read.error(), c.error) << c.json;
    }
  }
  // Runs each slot's own name back through the reader, which also covers the slots that the cases
  // above do not read.
  for (GearSlot slot : all_gear_slots()) {
    Result<GearSlot> read = read_gear_slot(enum_name(slot));
    ASSERT_TRUE(read.ok()) << enum_name(slot);
    EXPECT_EQ(*read, slot);
  }
}

// A weapon type such as mace needs two_hand_weapon for its two-hand row and falls to the one-hand
// row without it, as the lone axe tag shows. Handedness without a type gives nothing. Tags are
// matched by case, and tags that fit no row, such as default, do not get in the way.
TEST(EquipmentTable, ClassOfABasesTags) {
  ASSERT_EQ(equipment_table().size(), 34u);
  EXPECT_EQ(equipment_table().front().item_class, "Helmets");
  EXPECT_EQ(equipment_table().back().category, "weapon.twoaxe");
  struct Case {
    std::vector<std::string> tags;
    const char* item_class;  // null: none
    const char* category;
  };
  const Case cases[] = {
      {{"mace", "two_hand_weapon", "weapon"}, "Two Hand Maces", "weapon.twomace"},
      {{"mace", "one_hand_weapon", "weapon"}, "One Hand Maces", "weapon.onemace"},
      {{"two_hand_weapon", "sword"}, "Two Hand Swords", "weapon.twosword"},
      {{"axe"}, "One Hand Axes", "weapon.oneaxe"},
      {{"bow", "two_hand_weapon"}, "Bows", "weapon.bow"},      // no handedness in its row
      {{"shield", "crest"}, "Shields", "armour.crestshield"},  // table order, not tag order
      {{"default", "ring"}, "Rings", "accessory.ring"},
      {{"utility_flask"}, "Charms", "flask.charm"},
      {{"body_armour", "str_armour"}, "Body Armours", "armour.chest"},
      {{"two_hand_weapon"}, nullptr, nullptr},
      {{"Ring"}, nullptr, nullptr},
      {{"default", "weapon"}, nullptr, nullptr},
      {{}, nullptr, nullptr},
  };
  for (const Case& c : cases) {
    std::optional<EquipmentRow> row = gear_class_of_tags(c.tags);
    // front() on an empty vector is undefined, so the case without tags needs its own label.
    const std::string what = c.tags.empty() ? "no tags" : c.tags.front();
    if (!c.item_class) {
      EXPECT_FALSE(row) << what;
      continue;
    }
    ASSERT_TRUE(row) << what;
    EXPECT_EQ(row->item_class, c.item_class) << what;
    EXPECT_EQ(row->category, c.category) << what;
  }
}

// Off-hand classes go only into off-hands, while a bow or a two-hand mace goes into any weapon or
// off-hand slot. An unknown class goes nowhere, and neither does rings in lower case.
TEST(EquipmentTable, ClassesEachSlotTakes) {
  using S = GearSlot;
  struct Case {
    const char* item_class;
    std::vector<GearSlot> takes;  // of every slot
  };
  const Case cases[] = {
      {"Quivers", {S::offhand1, S::offhand2}},
      {"Foci", {S::offhand1, S::offhand2}},
      {"Bucklers", {S::offhand1, S::offhand2}},
      {"Shields", {S::offhand1, S::offhand2}},
      {"Bows", {S::weapon1, S::offhand1, S::weapon2, S::offhand2}},
      {"Two Hand Maces", {S::weapon1, S::offhand1, S::weapon2, S::offhand2}},
      {"Rings", {S::ring1, S::ring2}},
      {"Charms", {S::charm1, S::charm2, S::charm3}},
      {"Body Armours", {S::body}},
      {"Life Flasks", {S::life_flask}},
      {"rings", {}},
      {"Jewels", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    std::vector<GearSlot> takes;
    // Trying every slot checks refusals as well as matches. Results come in all_gear_slots order,
    // so the expected lists must keep it: weapon1, offhand1, weapon2, offhand2.
    for (GearSlot slot : all_gear_slots()) {
      if (slot_accepts(slot, c.item_class)) takes.push_back(slot);
    }
    EXPECT_EQ(takes, c.takes) << c.item_class;
  }
}

// A fit holds one flag per wanted line, the number met and the number wanted. Item lines of the
// same wording are summed and compared by absolute value, so -20 meets a wanted -15 and -10 does
// not. With no lines to judge, the flags are empty and the score is 0 or 1 of 1: a unique needs
// its exact name and rarity, a base must be found in the base line, or in the name if there is no
// base line.
TEST(GearFit, HowAnItemMeetsOneWantedPiece) {
  struct Case {
    const char* what;
    Gear gear;
    Item item;
    GearFit fit;
  };
  // The two life lines differ in case and spacing yet add up: 50 + 40 = 90, which meets a wanted
  // 85 and also a wanted 90, since an equal value is enough.
  const Item life_ring = item_of(
      "Rings", "Doom Loop",
      {explicit_mod({"+50 to maximum Life"}), explicit_mod({"+40 to Maximum  life", "+12% to Fire Resistance"})});
  // An increase of 20 turns +50 into 60, enough for a wanted 55, whereas the unscalable line stays
  // at 50 and falls short. An entry that wants nothing scores 0 of 1, not full marks.
  const Case cases[] = {
      {"two lines of one template add up",
       wanting(GearSlot::ring1, {"+85 to maximum Life"}),
       life_ring,
       {{true}, 1, 1}},
      {"84 is not enough",
       wanting(GearSlot::ring1, {"+85 to maximum Life"}),
       item_of("Rings", "R", {explicit_mod({"+84 to maximum Life"})}),
       {{false}, 0, 1}},
      {"case, runs of blanks and the plus sign do not count",
       wanting(GearSlot::ring1, {"90 TO   maximum life", "+12% to fire Resistance", "+20% to Cold Resistance"}),
       life_ring,
       {{true, true, false}, 2, 3}},
      {"a negative wanted value by its absolute value",
       wanting(GearSlot::ring1, {"-15% to Chaos Resistance"}),
       item_of("Rings", "R", {explicit_mod({"-20% to Chaos Resistance"})}),
       {{true}, 1, 1}},
      {"a smaller negative value falls short",
       wanting(GearSlot::ring1, {"-15% to Chaos Resistance"}),
       item_of("Rings", "R", {explicit_mod({"-10% to Chaos Resistance"})}),
       {{false}, 0, 1}},
      {"a mod's increase scales its lines",
       wanting(GearSlot::body, {"+55 to maximum Life"}),
       item_of("Body Armours", "B", {explicit_mod({"+50 to maximum Life"}, 20)}),
       {{true}, 1, 1}},
      {"an unscalable line keeps its number",
       wanting(GearSlot::body, {"+55 to maximum Life"}),
       item_of("Body Armours", "B", {explicit_mod({"+50 to maximum Life — Unscalable Value"}, 20)}),
       {{false}, 0, 1}},
      {"mods of any kind count",
       wanting(GearSlot::ring1, {"+10% to Cold Resistance"}),
       item_of("Rings", "R",
               {ItemMod{ModKind::implicit,
                        std::nullopt,
                        std::nullopt,
                        std::nullopt,
                        std::nullopt,
                        {"+10% to Cold Resistance"}}}),
       {{true}, 1, 1}},
      {"the wanted unique itself",
       wanting_unique(GearSlot::ring1, "Ventor's Gamble"),
       item_of("Rings", "Ventor's Gamble", {}, "Gold Ring", Rarity::unique),
       {{}, 1, 1}},
      {"a rare of the unique's name",
       wanting_unique(GearSlot::ring1, "Ventor's Gamble"),
       item_of("Rings", "Ventor's Gamble", {explicit_mod({"+30 to maximum Life"})}, "Gold Ring"),
       {{}, 0, 1}},
      {"another unique",
       wanting_unique(GearSlot::ring1, "Ventor's Gamble"),
       item_of("Rings", "ventor's gamble", {}, "Gold Ring", Rarity::unique),
       {{}, 0, 1}},
      {"the base within the base line",
       wanting(GearSlot::helmet, {}, "Iron Cap"),
       item_of("Helmets", "Grim Crown", {}, "Superior Iron Cap"),
       {{}, 1, 1}},
      {"the base within the name without a base line",
       wanting(GearSlot::helmet, {}, "Iron Cap"),
       item_of("Helmets", "Superior Iron Cap"),
       {{}, 1, 1}},
      {"another base",
       wanting(GearSlot::helmet, {}, "Iron Cap"),
       item_of("Helmets", "Grim Crown", {}, "Iron Hat"),
       {{}, 0, 1}},
      {"nothing wanted", wanting(GearSlot::helmet, {}), item_of("Helmets", "Grim Crown", {}, "Iron Cap"), {{}, 0, 1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(gear_fit(c.gear, c.item), c.fit) << c.what;
  }
  // 2 of 3 is 66.7 percent and is cut, not rounded. The next two lines pin a total of zero, which
  // must not be divided by: 0 with nothing met, 100 with one met.
  EXPECT_EQ(fit_percent(GearFit{{true, true, false}, 2, 3}), 66u);
  EXPECT_EQ(fit_percent(GearFit{{}, 0, 0}), 0u);
  EXPECT_EQ(fit_percent(GearFit{{}, 1, 0}), 100u);
}

// A worn item is scored only if its class does not clash with that of the wanted base. That check
// needs the pool, the base in it and a class on the item; where one is missing, the lines alone
// decide. Nullopt means there was nothing to compare, which is not the same as a fit of 0.
TEST(GearFit, WornItemAgainstTheWantedBasesClass) {
  const ModPool pool = mace_pool();
  const Item two_hand =
      item_of("Two Hand Maces", "Skull Crack", {explicit_mod({"+20 to Strength"})}, "Oak Greathammer");
  const std::map<GearSlot, Item> worn{{GearSlot::weapon1, two_hand}};
  const Gear one_hand_wanted = wanting(GearSlot::weapon1, {"+10 to Strength"}, "Wooden Club");
  const Gear two_hand_wanted = wanting(GearSlot::weapon1, {"+10 to Strength"}, "Oak Greathammer");
  const Gear no_base = wanting(GearSlot::weapon1, {"+10 to Strength"});
  const Gear unknown_base = wanting(GearSlot::weapon1, {"+10 to Strength"}, "Marble Maul");

  // Wooden Club is tagged one_hand_weapon and the worn mace is two-handed, so its +20 against the
  // wanted +10 is not even scored.
  EXPECT_EQ(gear_slot_names(worn, one_hand_wanted, &pool), std::nullopt);
  // Base and line are both wanted here, yet the total is 1: next to wanted lines the base is not
  // counted.
  EXPECT_EQ(gear_slot_names(worn, two_hand_wanted, &pool), (GearFit{{true}, 1, 1}));
  EXPECT_EQ(gear_slot_names(worn, no_base, &pool), (GearFit{{true}, 1, 1}));
  EXPECT_EQ(gear_slot_names(worn, unknown_base, &pool), (GearFit{{true}, 1, 1}));
  EXPECT_EQ(gear_slot_names(worn, one_hand_wanted, nullptr), (GearFit{{true}, 1, 1})) << "no pool, lines alone";
  EXPECT_EQ(gear_slot_names(worn, wanting(GearSlot::weapon2, {"+10 to Strength"}), &pool), std::nullopt)
      << "nothing worn in the slot";

  Item classless = two_hand;
  classless.item_class.reset();
  EXPECT_EQ(gear_slot_names({{GearSlot::weapon1, classless}}, one_hand_wanted, &pool), (GearFit{{true}, 1, 1}));
}

// Entries whose slot cannot take the item's class, or whose base is known to be of another class,
// drop out first. Of the rest, the one where this same item is already worn wins, then the higher
// share of wanted lines, then the higher count. Between equal fits an empty slot beats an occupied
// one, and after that the earlier entry wins.
TEST(PobSlotTable, ChoosesTheEntryAnItemGoesInto) {
  using S = GearSlot;
  const std::vector<std::string> lines = {"+30 to maximum Life", "+10% to Fire Resistance"};
  // Meets both wanted lines, 40 against 30 and 12 against 10. It has no cold or chaos line, so an
  // entry wanting those gets a lower share.
  const Item checked =
      item_of("Rings", "Doom Loop", {explicit_mod({"+40 to maximum Life", "+12% to Fire Resistance"})});
  const Item other_ring = item_of("Rings", "Other", {explicit_mod({"+5 to maximum Life"})});
  const Item quiver = item_of("Quivers", "Q");
  const Item bow = item_of("Bows", "B");
  const ModPool pool = mace_pool();
  const Item one_hand_mace = item_of("One Hand Maces", "M", {explicit_mod({"+20 to Strength"})}, "Wooden Club");

  struct Case {
    const char* what;
    Build build;
    Item item;
    const ModPool* pool;
    std::optional<GearSlot> slot;  // none: no entry
    GearFit fit;
  };
  // Share goes before count: 2 of 3 in ring1 loses to 1 of 1 in ring2, but at equal halves 2 of 4
  // beats 1 of 2. With the pool, the +20 Strength mace skips the two-hand entry whose +10 it would
  // meet and lands on weapon2, where +30 is wanted and it scores 0 of 1.
  const Case cases[] = {
      {"equal rings, nothing worn: the first",
       build_of({wanting(S::ring1, lines), wanting(S::ring2, lines)}),
       checked,
       nullptr,
       S::ring1,
       {{true, true}, 2, 2}},
      {"another ring in the first: the free one",
       build_of({wanting(S::ring1, lines), wanting(S::ring2, lines)}, {{S::ring1, other_ring}}),
       checked,
       nullptr,
       S::ring2,
       {{true, true}, 2, 2}},
      {"this very ring worn in the second wins over a better fit",
       build_of({wanting(S::ring1, lines), wanting(S::ring2, {"+10% to Cold Resistance"})}, {{S::ring2, checked}}),
       checked,
       nullptr,
       S::ring2,
       {{false}, 0, 1}},
      {"the higher share beats the higher count",
       build_of({wanting(S::ring1, {"+30 to maximum Life", "+10% to Fire Resistance", "+5% to Cold Resistance"}),
                 wanting(S::ring2, {"+30 to maximum Life"})}),
       checked,
       nullptr,
       S::ring2,
       {{true}, 1, 1}},
      {"equal shares: the higher count",
       build_of({wanting(S::ring1, {"+30 to maximum Life", "+5% to Cold Resistance"}),
                 wanting(S::ring2, {"+30 to maximum Life", "+10% to Fire Resistance", "+5% to Cold Resistance",
                                    "+5% to Chaos Resistance"})}),
       checked,
       nullptr,
       S::ring2,
       {{true, true, false, false}, 2, 4}},
      {"a quiver goes only into an off-hand",
       build_of({wanting(S::weapon1, {}), wanting(S::weapon2, {}), wanting(S::offhand2, {})}),
       quiver,
       nullptr,
       S::offhand2,
       {{}, 0, 1}},
      {"a bow into the first entry taking weapons, an off-hand too",
       build_of({wanting(S::helmet, {}), wanting(S::offhand1, {}), wanting(S::weapon1, {})}),
       bow,
       nullptr,
       S::offhand1,
       {{}, 0, 1}},
      {"a ring fits neither a charm nor an amulet",
       build_of({wanting(S::charm1, lines), wanting(S::amulet, lines)}),
       checked,
       nullptr,
       std::nullopt,
       {}},
      {"an item without a class fits nothing",
       build_of({wanting(S::ring1, lines)}),
       item_of(std::nullopt, "X"),
       nullptr,
       std::nullopt,
       {}},
      {"a base of another class is passed over",
       build_of({wanting(S::weapon1, {"+10 to Strength"}, "Oak Greathammer"),
                 wanting(S::weapon2, {"+30 to Strength"}, "Wooden Club")}),
       one_hand_mace,
       &pool,
       S::weapon2,
       {{false}, 0, 1}},
      {"without the pool the base is not judged",
       build_of({wanting(S::weapon1, {"+10 to Strength"}, "Oak Greathammer"),
                 wanting(S::weapon2, {"+30 to Strength"}, "Wooden Club")}),
       one_hand_mace,
       nullptr,
       S::weapon1,
       {{true}, 1, 1}},
      {"a wanted unique takes any ring at 0 percent",
       build_of({wanting_unique(S::ring2, "Ventor's Gamble")}),
       checked,
       nullptr,
       S::ring2,
       {{}, 0, 1}},
  };
  for (const Case& c : cases) {
    std::optional<GearChoice> choice = pob_slot_table(c.build, c.item, c.pool);
    // No choice is expected only where no entry can take the item; a poor fit is still returned,
    // even at 0 of 1.
    if (!c.slot) {
      EXPECT_FALSE(choice) << c.what;
      continue;
    }
    ASSERT_TRUE(choice) << c.what;
    EXPECT_EQ(choice->gear->slot, *c.slot) << c.what;
    EXPECT_EQ(choice->fit, c.fit) << c.what;
    const auto& gear = c.build.stages[c.build.stage].gear;
    // The chosen gear must point into the build's own vector and not at a copy, so it is usable
    // only while that build is alive and its gear unchanged.
    EXPECT_TRUE(choice->gear >= gear.data() && choice->gear < gear.data() + gear.size()) << c.what;
  }
}

TEST(PobSlotTable, NothingOutsideTheCurrentStage) {
  const Item ring = item_of("Rings", "Doom Loop");
  Build past = build_of({wanting(GearSlot::ring1, {})});
  // The build has two stages, so index 2 is past the end and must give no choice instead of an
  // out-of-range read.
  past.stage = 2;
  EXPECT_FALSE(pob_slot_table(past, ring, nullptr));
  Build empty_stage = build_of({});
  EXPECT_FALSE(pob_slot_table(empty_stage, ring, nullptr));
  Build earlier = build_of({});
  earlier.stages[0].gear = {wanting(GearSlot::ring1, {})};
  EXPECT_FALSE(pob_slot_table(earlier, ring, nullptr)) << "only the current stage's entries count";
  // Only the index moves, and the entry in the first stage is now found, although it wants
  // nothing.
  earlier.stage = 0;
  EXPECT_TRUE(pob_slot_table(earlier, ring, nullptr));
}

// Optional fields tell absent from empty, and mods are compared in order.
TEST(ItemEquality, EveryFieldCounts) {
  Item a = item_of("Rings", "Doom Loop",
                   {explicit_mod({"+40 to maximum Life"}), explicit_mod({"+5% to Cold Resistance"})}, "Iron Ring");
  a.properties = {{FactKind::ar, 0.0}};
  Item same = a;
  // -0.0 has other bits than 0.0 but equals it as a double, so comparing raw memory would fail
  // here.
  same.properties = {{FactKind::ar, -0.0}};
  EXPECT_TRUE(item_eq(a, same)) << "0 equals -0";

  Item swapped = a;
  std::swap(swapped.mods[0], swapped.mods[1]);
  EXPECT_FALSE(item_eq(a, swapped)) << "mod order counts";

  Item nan = a;
  // A NaN property makes an item unequal even to itself, so equality cannot be cut short when both
  // sides are the same object.
  nan.properties = {{FactKind::ar, std::numeric_limits<double>::quiet_NaN()}};
  EXPECT_FALSE(item_eq(nan, nan)) << "NaN equals nothing, not even itself";

  Item noted = a;
  noted.note = "";
  EXPECT_FALSE(item_eq(a, noted)) << "an empty note is not an absent one";
  Item tiered = a;
  tiered.mods[0].tier = 1;
  EXPECT_FALSE(item_eq(a, tiered));
}

}  // namespace
}  // namespace brindlet
