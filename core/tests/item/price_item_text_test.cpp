// The item-text reader against copies of real items (their wording taken
// from trade listings of the same items) in the plain and advanced forms.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "item/item.h"

namespace brindlet {
namespace {

// The modifier expected from a line without a header: affix, name, tier and increase stay empty,
// and equality checks that they do.
ItemMod plain(ModKind kind, std::vector<std::string> lines) {
  ItemMod m;
  m.kind = kind;
  m.lines = std::move(lines);
  return m;
}

// The modifier expected under a header of an advanced copy. The braces fill ItemMod by position,
// so the arguments must keep the order of its fields.
ItemMod headed(ModKind kind, std::optional<Affix> affix, std::optional<std::string> name,
               std::optional<std::uint32_t> tier, std::optional<std::uint32_t> increase,
               std::vector<std::string> lines) {
  return ItemMod{kind, affix, std::move(name), tier, increase, std::move(lines)};
}

// Uses EXPECT because ASSERT cannot stand in a function that returns a value. When nothing was
// read, a default item comes back, so the caller's checks fail one by one instead of reaching into
// an empty optional.
Item parse(const std::string& text) {
  auto item = parse_item_text(text);
  EXPECT_TRUE(item.has_value()) << text;
  return item.value_or(Item{});
}

// The rare ring many cases copy, up to the block after its item level.
std::string vortex_ring(int item_level) {
  // Ends with a separator and a line break, so whatever a test appends starts a fresh block right
  // after the item level, the place where explicit modifiers are looked for.
  return "Item Class: Rings\nRarity: Rare\nVortex Loop\nRuby Ring\n--------\nItem Level: " +
         std::to_string(item_level) + "\n--------\n";
}

// A rare body armour, corrupted, with a note; CR LF line ends as the
// clipboard gives them and a trailing blank after the sockets.
const char* const kDragonShelter =
    "Item Class: Body Armours\r\n"
    "Rarity: Rare\r\n"
    "Dragon Shelter\r\n"
    "Sacrificial Regalia\r\n"
    "--------\r\n"
    "Quality: +20% (augmented)\r\n"
    "Armour: 552 (augmented)\r\n"
    "Evasion Rating: 503 (augmented)\r\n"
    "Energy Shield: 191 (augmented)\r\n"
    "--------\r\n"
    "Requires: Level 65, 54 Str, 54 Dex, 54 Int\r\n"
    "--------\r\n"
    "Sockets: S S S \r\n"
    "--------\r\n"
    "Item Level: 83\r\n"
    "--------\r\n"
    "+1 to Level of all Corrupted Skill Gems (implicit)\r\n"
    "--------\r\n"
    "71% increased Armour, Evasion and Energy Shield\r\n"
    "+83 to maximum Life\r\n"
    "25% reduced Attribute Requirements\r\n"
    "+23% to Cold Resistance\r\n"
    "+249 to Stun Threshold\r\n"
    "115 to 154 Physical Thorns damage\r\n"
    "--------\r\n"
    "Corrupted\r\n"
    "--------\r\n"
    "Note: ~b/o 1 exalted\r\n";

TEST(ParseItemText, RareArmourPlainCopy) {
  Item item = parse(kDragonShelter);
  // The whole item is compared, so fields not set here, such as damage, gem_level and mirrored,
  // must have kept their defaults. Quality, sockets and required level have fields of their own
  // and must not turn up among the properties.
  Item want;
  want.item_class = "Body Armours";
  want.rarity = Rarity::rare;
  want.name = "Dragon Shelter";
  want.base_line = "Sacrificial Regalia";
  want.item_level = 83;
  want.quality = 20;
  want.sockets = 3;
  want.requires_level = 65;
  want.note = "~b/o 1 exalted";
  want.corrupted = true;
  want.properties = {{FactKind::ar, 552.0}, {FactKind::ev, 503.0}, {FactKind::es, 191.0}};
  // The tag decides the kind and is cut from the line. The untagged block that follows becomes a
  // single explicit modifier holding its six lines in order.
  want.mods = {plain(ModKind::implicit, {"+1 to Level of all Corrupted Skill Gems"}),
               plain(ModKind::explicit_, {"71% increased Armour, Evasion and Energy Shield", "+83 to maximum Life",
                                          "25% reduced Attribute Requirements", "+23% to Cold Resistance",
                                          "+249 to Stun Threshold", "115 to 154 Physical Thorns damage"})};
  EXPECT_EQ(item, want) << item_json_text(item);
}

TEST(ParseItemText, SameRareUnidentifiedHasNoExplicitMods) {
  std::string text = kDragonShelter;
  // The search text includes the separator because "Corrupted" occurs earlier, in the implicit
  // about Corrupted Skill Gems. Only the 9 letters of the word itself are replaced, so the
  // separator stays.
  text.replace(text.find("Corrupted\r\n--------"), 9, "Unidentified");
  Item item = parse(text);
  EXPECT_TRUE(item.unidentified);
  EXPECT_FALSE(item.corrupted);
  // The explicit block is still in the text, but an unidentified item must not take it for
  // modifiers. The implicit is known by its tag and stays.
  ASSERT_EQ(item.mods.size(), 1u);
  EXPECT_EQ(item.mods[0].kind, ModKind::implicit);
}

TEST(ParseItemText, NormalItemNeverGetsExplicitMods) {
  std::string text = kDragonShelter;
  // "Rarity: Rare" is 12 characters long, so only the rarity changes. Everything the explicit
  // block needs to be taken is still there.
  text.replace(text.find("Rarity: Rare"), 12, "Rarity: Normal");
  Item item = parse(text);
  EXPECT_EQ(item.rarity, Rarity::normal);
  ASSERT_EQ(item.mods.size(), 1u);
  EXPECT_EQ(item.mods[0].kind, ModKind::implicit);
}

// A crossbow with its damage lines, a rune and an implicit.
const char* const kPainCore = R"(Item Class: Crossbows
Rarity: Rare
Pain Core
Expert Bombard Crossbow
--------
Physical Damage: 120-362 (augmented)
Lightning Damage: 1-53 (lightning)
Critical Hit Chance: 5.00%
Attacks per Second: 1.65
Reload Time: 0.75
--------
Requires: Level 79, 92 (augmented) Str, 92 (augmented) Dex
--------
Sockets: S 
--------
Item Level: 80
--------
40% increased Physical Damage (rune)
--------
Grenade Skills Fire an additional Projectile (implicit)
--------
132% increased Physical Damage
Adds 20 to 36 Physical Damage
Adds 1 to 53 Lightning Damage
20% reduced Attribute Requirements
+33 to Dexterity
Leeches 6.68% of Physical Damage as Life
)";

TEST(ParseItemText, WeaponDamageAndProperties) {
  Item item = parse(kPainCore);
  EXPECT_EQ(item.item_class, "Crossbows");
  // Each range counts with its middle: (120 + 362) / 2 = 241 physical and (1 + 53) / 2 = 27 for
  // lightning, which goes into the elemental sum.
  EXPECT_EQ(item.damage, (Damage{241.0, 27.0, 0.0}));
  // Reload Time is no property the item keeps, so two entries remain, in the order of the copy.
  EXPECT_EQ(item.properties, (std::vector<ItemProperty>{{FactKind::crit, 5.0}, {FactKind::aps, 1.65}}));
  // The first number of the requirements line counts, not the 92 of the attributes behind it.
  EXPECT_EQ(item.requires_level, 79u);
  EXPECT_EQ(item.sockets, 1u);
  ASSERT_EQ(item.mods.size(), 3u);
  EXPECT_EQ(item.mods[0], plain(ModKind::rune, {"40% increased Physical Damage"}));
  EXPECT_EQ(item.mods[1], plain(ModKind::implicit, {"Grenade Skills Fire an additional Projectile"}));
  EXPECT_EQ(item.mods[2].kind, ModKind::explicit_);
  EXPECT_EQ(item.mods[2].lines.size(), 6u);
  EXPECT_EQ(item.mods[2].lines.back(), "Leeches 6.68% of Physical Damage as Life");
}

TEST(ParseItemText, ElementalDamageSumsEveryRange) {
  Item item = parse(R"(Item Class: Crossbows
Rarity: Rare
Hate Core
Cannonade Crossbow
--------
Physical Damage: 23-90
Elemental Damage: 12-20 (fire), 2-5 (cold)
Fire Damage: 10-20
Chaos Damage: 5-7
--------
Item Level: 68
--------
Adds 12 to 20 Fire Damage
)");
  // (23 + 90) / 2 = 56.5. Halves are exact in binary, so the doubles can be compared with plain
  // equality.
  EXPECT_EQ(item.damage.physical, 56.5);
  // The three terms are 12-20 and 2-5 from the Elemental Damage line and 10-20 from the Fire
  // Damage line. Ranges add up within a line and across lines.
  EXPECT_EQ(item.damage.elemental, 16.0 + 3.5 + 15.0);
  EXPECT_EQ(item.damage.chaos, 6.0);
}

TEST(ParseItemText, MagicItemHasOneNameLine) {
  Item item = parse(R"(Item Class: Gloves
Rarity: Magic
Crackling Gold Gloves of the Lynx
--------
Energy Shield: 39
--------
Requires: Level 59, 73 Int
--------
Item Level: 67
--------
Adds 1 to 26 Lightning damage to Attacks
+11 to Dexterity
)");
  EXPECT_EQ(item.rarity, Rarity::magic);
  // With a single line before the separator, the whole line is the name and base_line stays empty.
  // The reader does not try to cut the base "Gold Gloves" out of it.
  EXPECT_EQ(item.name, "Crackling Gold Gloves of the Lynx");
  EXPECT_FALSE(item.base_line);
  ASSERT_EQ(item.mods.size(), 1u);
  EXPECT_EQ(item.mods[0], plain(ModKind::explicit_, {"Adds 1 to 26 Lightning damage to Attacks", "+11 to Dexterity"}));
}

TEST(ParseItemText, UniqueWithFlavourText) {
  Item item = parse(R"(Item Class: Amulets
Rarity: Unique
Revered Resin
Amber Amulet
--------
Requires: Level 8
--------
Item Level: 79
--------
+15 to Strength (implicit)
--------
+53 to maximum Life
26% increased Flask Life Recovery rate
Life Flasks gain 0.23 charges per Second
--------
The sap of the great trees
remembers every wound.
)");
  // Flavour text has no mark of its own. It is told apart by place: the first untagged block after
  // the item level holds the modifiers, and the block behind it is not used.
  EXPECT_EQ(item.rarity, Rarity::unique);
  EXPECT_EQ(item.base_line, "Amber Amulet");
  ASSERT_EQ(item.mods.size(), 2u);
  EXPECT_EQ(item.mods[0], plain(ModKind::implicit, {"+15 to Strength"}));
  EXPECT_EQ(item.mods[1].lines.size(), 3u);  // the flavour block is dropped
}

TEST(ParseItemText, StackableCurrency) {
  Item item = parse(R"(Item Class: Stackable Currency
Rarity: Currency
Exalted Orb
--------
Stack Size: 1,234/5,000
--------
Augments a Rare item with a new random modifier
--------
Right click this item then left click a rare item to apply it. Rare items can have up to three prefix and three suffix modifiers.
)");
  EXPECT_EQ(item.rarity, Rarity::currency);
  EXPECT_EQ(item.name, "Exalted Orb");
  // The count is what stands before the slash, with the thousands comma dropped: "1,234/5,000"
  // gives 1234.
  EXPECT_EQ(item.stack_size, 1234u);
  EXPECT_FALSE(item.item_level);
  // Neither description block becomes a modifier, even though the first one speaks of an item and
  // a modifier. This copy has no item level line either.
  EXPECT_TRUE(item.mods.empty());
  EXPECT_TRUE(item.properties.empty());
}

TEST(ParseItemText, SkillGem) {
  Item item = parse(R"(Item Class: Skill Gems
Rarity: Gem
Spark
--------
Lightning, Spell, Projectile, Duration
Level: 20 (Max)
Quality: +20% (augmented)
Cost: 34 Mana
Cast Time: 0.70 sec
Critical Hit Chance: 9.00%
--------
Requires: Level 90, 205 Int
--------
Sockets: G G G G 
--------
Projects unpredictable Lightning Projectiles that travel along the ground.
)");
  EXPECT_EQ(item.rarity, Rarity::gem);
  // The "(Max)" behind the number does not matter. This level and the 90 of the requirements line
  // must not be mixed up, as both follow the word Level.
  EXPECT_EQ(item.gem_level, 20u);
  EXPECT_EQ(item.quality, 20u);
  EXPECT_EQ(item.requires_level, 90u);
  // The four G sockets of the gem do not count as item sockets.
  EXPECT_EQ(item.sockets, 0u);
  // Cost and Cast Time are left out, so the hit chance is the only property from this block.
  EXPECT_EQ(item.properties, (std::vector<ItemProperty>{{FactKind::crit, 9.0}}));
  EXPECT_TRUE(item.mods.empty());
}

TEST(ParseItemText, LevelLineCountsOnGemsOnly) {
  const char* text = R"(Item Class: Body Armours
Rarity: Rare
Doom Shell
Vile Robe
--------
Requirements:
Level: 24
Str: 46
--------
Item Level: 30
--------
+10 to maximum Life
)";
  Item item = parse(text);
  // The "Level: 24" under "Requirements:" looks just like a gem's level line. Only the rarity
  // tells them apart.
  EXPECT_FALSE(item.gem_level);
  ASSERT_EQ(item.mods.size(), 1u);
  EXPECT_EQ(item.mods[0].lines, std::vector<std::string>{"+10 to maximum Life"});
}

const char* const kWaystone = R"(Item Class: Waystones
Rarity: Rare
Desecrated Navigation
Waystone (Tier 16)
--------
Waystone Tier: 16
Revives Available: 0 (augmented)
Monster Pack Size: +19% (augmented)
Rare Monsters: +22% (augmented)
Item Rarity: +53% (augmented)
Waystone Drop Chance: +95% (augmented)
--------
Item Level: 82
--------
Area contains 12 additional packs of Faridun Monsters
22% increased number of Rare Monsters
Monsters have 11% increased Attack, Cast and Movement Speed
Monsters have 40% increased Accuracy Rating
Monsters are Armoured
Monsters have 125% increased Freeze Buildup
Monsters inflict 125% increased Flammability Magnitude
Monster Damage Penetrates 14% Elemental Resistances
Monsters have 125% increased Shock Chance
--------
Corrupted
)";

TEST(ParseItemText, Waystone) {
  Item item = parse(kWaystone);
  EXPECT_EQ(item.item_class, "Waystones");
  // The tier in brackets belongs to the base's name and must not be cut off as if it were a
  // modifier tag.
  EXPECT_EQ(item.base_line, "Waystone (Tier 16)");
  EXPECT_EQ(item.item_level, 82u);
  EXPECT_TRUE(item.corrupted);
  // The waystone's own figures, such as "Item Rarity: +53%", have no matching fact kind, so the
  // property list stays empty. The block comes before the item level, so it does not serve as
  // modifiers either.
  EXPECT_TRUE(item.properties.empty());
  ASSERT_EQ(item.mods.size(), 1u);
  EXPECT_EQ(item.mods[0].lines.size(), 9u);
  // A line without any number is still a modifier line.
  EXPECT_EQ(item.mods[0].lines[4], "Monsters are Armoured");
}

TEST(ParseItemText, CorruptedJewelWithEnchant) {
  Item item = parse(R"(Item Class: Jewels
Rarity: Magic
Haemorrhaging Ruby of Stunning
--------
Item Level: 53
--------
Corrupted Blood cannot be inflicted on you (enchant)
--------
16% increased Stun Buildup
14% increased Magnitude of Bleeding you inflict
--------
Place into an allocated Jewel Socket on the Passive Skill Tree. Right click to remove from the Socket.
--------
Corrupted
)");
  // The state comes from the line that consists of the word alone. The enchantment begins with
  // "Corrupted" too and must remain a modifier.
  EXPECT_TRUE(item.corrupted);
  ASSERT_EQ(item.mods.size(), 2u);
  EXPECT_EQ(item.mods[0], plain(ModKind::enchant, {"Corrupted Blood cannot be inflicted on you"}));
  // The block after this one, with the advice on jewel sockets, comes second and is dropped like
  // flavour text.
  EXPECT_EQ(item.mods[1], plain(ModKind::explicit_,
                                {"16% increased Stun Buildup", "14% increased Magnitude of Bleeding you inflict"}));
}

TEST(ParseItemText, GrantsSkillBlockIsASkillMod) {
  Item item = parse(R"(Item Class: Sceptres
Rarity: Rare
Loath Ram
Wrath Sceptre
--------
Spirit: 100
--------
Requires: Level 66, 116 Int
--------
Item Level: 74
--------
Grants Skill: Level 16 Fulmination
--------
+120 to maximum Mana
Allies in your Presence deal 59% increased Damage
)");
  EXPECT_EQ(item.properties, (std::vector<ItemProperty>{{FactKind::spirit, 100.0}}));
  ASSERT_EQ(item.mods.size(), 2u);
  // The line is kept whole, prefix included, since no tag marks it. Its block does not use up the
  // place of the explicit modifiers: the next one is still taken for them.
  EXPECT_EQ(item.mods[0], plain(ModKind::skill, {"Grants Skill: Level 16 Fulmination"}));
  EXPECT_EQ(item.mods[1].kind, ModKind::explicit_);
}

// Unrevealed modifiers show only their place; neither a plain nor an
// advanced copy makes them modifier lines.
TEST(ParseItemText, UnrevealedModifiersAreNoModLines) {
  Item plain_copy = parse(vortex_ring(80) + R"(+25% to Fire Resistance (implicit)
--------
Desecrated Prefix
+40 to maximum Life
Desecrated Suffix
--------
Corrupted
)");
  // The two place lines vanish from the middle of the block, while the life line between them
  // stays. Without that, the explicit modifier would hold three lines.
  ASSERT_EQ(plain_copy.mods.size(), 2u);
  EXPECT_EQ(plain_copy.mods[0], plain(ModKind::implicit, {"+25% to Fire Resistance"}));
  EXPECT_EQ(plain_copy.mods[1], plain(ModKind::explicit_, {"+40 to maximum Life"}));

  // When nothing else is in the block, no modifier is made at all, rather than one with an empty
  // list of lines.
  Item only_unrevealed = parse(vortex_ring(80) + R"(Desecrated Suffix
)");
  EXPECT_TRUE(only_unrevealed.mods.empty());
}

TEST(ParseItemText, FixedLines) {
  Item item = parse(vortex_ring(81) + R"(+30% to Fire Resistance (fractured)
+92 to maximum Life (desecrated)
+20 to Strength (crafted)
+12% to Cold Resistance (added rune)
--------
Mirrored
--------
Sanctified
--------
Twice Corrupted
--------
Fractured Item
)");
  EXPECT_TRUE(item.mirrored);
  EXPECT_TRUE(item.sanctified);
  // There is no plain "Corrupted" line in this copy, so "Twice Corrupted" has to set the flag by
  // itself.
  EXPECT_TRUE(item.corrupted);
  EXPECT_FALSE(item.unidentified);
  ASSERT_EQ(item.mods.size(), 4u);
  EXPECT_EQ(item.mods[0], plain(ModKind::fractured, {"+30% to Fire Resistance"}));
  EXPECT_EQ(item.mods[1], plain(ModKind::desecrated, {"+92 to maximum Life"}));
  EXPECT_EQ(item.mods[2], plain(ModKind::crafted, {"+20 to Strength"}));
  // "(added rune)" is a second spelling that leads to the same kind as "(rune)".
  EXPECT_EQ(item.mods[3], plain(ModKind::rune, {"+12% to Cold Resistance"}));
}

TEST(ParseItemText, UnidentifiedTierLine) {
  Item item = parse(
      "Item Class: Rings\nRarity: Rare\nRuby Ring\n--------\nItem Level: 81\n--------\n"
      "Unidentified (Tier 3)\n");
  // The tier in brackets may follow the word without hiding the state. The block holds no
  // modifiers.
  EXPECT_TRUE(item.unidentified);
  // A rare with only one line under its rarity has that line as its name, even though here it is
  // the base.
  EXPECT_EQ(item.name, "Ruby Ring");
}

TEST(ParseItemText, TagsTurnOneBlockIntoSeveralMods) {
  Item item = parse(R"(Item Class: Belts
Rarity: Rare
Victory Buckle
Linen Belt
--------
Item Level: 81
--------
30% increased Mana Recovery from Flasks (implicit)
+12% to Lightning Resistance (rune)
+92 to maximum Life
36% increased Flask Life Recovery rate
)");
  // A change of kind starts a new modifier, while neighbours of the same kind share one. The four
  // lines are implicit, rune, explicit, explicit, which gives three.
  ASSERT_EQ(item.mods.size(), 3u);
  EXPECT_EQ(item.mods[0].kind, ModKind::implicit);
  EXPECT_EQ(item.mods[1].kind, ModKind::rune);
  EXPECT_EQ(item.mods[2], plain(ModKind::explicit_, {"+92 to maximum Life", "36% increased Flask Life Recovery rate"}));
}

TEST(ParseItemText, ReminderTextIsLeftOut) {
  Item item = parse(R"(Item Class: Body Armours
Rarity: Rare
Doom Shell
Vile Robe
--------
Item Level: 80
--------
+94 to maximum Energy Shield
(Energy Shield protects your Life
and recharges when you have not
been hit recently)
+24% to Lightning Resistance
(Short reminder)
)");
  ASSERT_EQ(item.mods.size(), 1u);
  // A reminder runs from a line that starts with an opening bracket to the first line that ends
  // with a closing one. Its middle line has no brackets at all, so dropping only bracketed lines
  // would leave it here as a modifier.
  EXPECT_EQ(item.mods[0].lines,
            (std::vector<std::string>{"+94 to maximum Energy Shield", "+24% to Lightning Resistance"}));
}

TEST(ParseItemText, UnrecognisedBlocksAroundTheCandidate) {
  Item item = parse(R"(Item Class: Rings
Rarity: Rare
Vortex Loop
Ruby Ring
--------
A block before the item level
--------
Item Level: 81
--------
+40 to maximum Life
--------
A second unknown block
)");
  // Blocks before the item level are passed over, and after it only the first unknown block
  // counts. Here that is the one with the life line.
  ASSERT_EQ(item.mods.size(), 1u);
  EXPECT_EQ(item.mods[0].lines, std::vector<std::string>{"+40 to maximum Life"});
}

TEST(ParseItemText, CannotUseLineIsFoldedAway) {
  // Puts the warning and a separator in front, which moves the real header to the second block.
  // The reader has to join them again, or it would find no rarity in the first.
  std::string text = std::string("You cannot use this item. Its stats will be ignored\n--------\n") + kDragonShelter;
  Item with_line = parse(text);
  Item without = parse(kDragonShelter);
  EXPECT_EQ(with_line, without);
}

TEST(ParseItemText, HeaderRules) {
  EXPECT_FALSE(parse_item_text(""));
  EXPECT_FALSE(parse_item_text("--------\n--------\n  \n"));
  // An item needs a name line. A header of class and rarity alone is refused, and so is one below
  // where the name comes before the rarity.
  EXPECT_FALSE(parse_item_text("Item Class: Rings\nRarity: Rare\n--------\nItem Level: 81\n"));
  EXPECT_FALSE(parse_item_text("Item Class: Rings\nVortex Loop\nRarity: Rare\n"));
  EXPECT_FALSE(parse_item_text("Hello there\nThis is no item\n"));
  EXPECT_FALSE(parse_item_text("You cannot use this item. Its stats will be ignored\n"));

  // The class is optional: without it the item is read and item_class stays empty.
  auto no_class = parse_item_text("Rarity: Rare\nVortex Loop\nRuby Ring\n");
  ASSERT_TRUE(no_class);
  EXPECT_FALSE(no_class->item_class);
  EXPECT_EQ(no_class->rarity, Rarity::rare);

  // "Quest" counts as normal rarity. Since that is not a gem, the "Level: 9" line must not set a
  // gem level, whatever the name says.
  auto quest = parse_item_text("Rarity: Quest\nUncut Skill Gem\n--------\nLevel: 9\n");
  ASSERT_TRUE(quest);
  EXPECT_EQ(quest->rarity, Rarity::normal);
  EXPECT_FALSE(quest->gem_level);

  // An unknown rarity word leads to Rarity::other instead of a refusal, unlike in the JSON form,
  // where "legendary" is an error.
  auto other = parse_item_text("Item Class: Relics\nRarity: Legendary\nFortified Vase Relic of Dignity\n");
  ASSERT_TRUE(other);
  EXPECT_EQ(other->rarity, Rarity::other);

  // The three bytes in the class are a zero-width space, which has to go or the class would not
  // equal "Rings".
  auto zero_width = parse_item_text("Item Class: Ri\xE2\x80\x8Bngs\nRarity: Rare\nVortex Loop\nRuby Ring\n");
  ASSERT_TRUE(zero_width);
  EXPECT_EQ(zero_width->item_class, "Rings");
}

// The clipboard may hold anything: a text longer than any item copy is no
// item, one of exactly the bound is still read line by line.
TEST(ParseItemText, SizeBound) {
  const std::string head = vortex_ring(81);
  const std::string line = "+5 to maximum Life\n";
  std::string at_bound = head;
  std::size_t lines = 0;
  // Adds whole lines as long as they fit and counts them. The line is 19 bytes long, so at most 18
  // bytes remain free for the padding.
  for (; at_bound.size() + line.size() <= kMostItemTextBytes; ++lines) at_bound += line;
  // Fills up to the bound with line breaks. Empty lines make no modifier lines, so the count from
  // the loop still holds.
  at_bound.append(kMostItemTextBytes - at_bound.size(), '\n');

  struct Case {
    const char* what;
    std::string text;
    bool read;
  };
  // The extra byte is a blank at the very end, so the two texts differ in size and in nothing that
  // matters to the content.
  for (const Case& c : {Case{"at the bound", at_bound, true}, Case{"one byte over", at_bound + " ", false}}) {
    SCOPED_TRACE(c.what);
    auto item = parse_item_text(c.text);
    ASSERT_EQ(item.has_value(), c.read);
    if (!item) continue;
    ASSERT_EQ(item->mods.size(), 1u);
    EXPECT_EQ(item->mods[0].lines.size(), lines);
    EXPECT_EQ(item->mods[0].lines.back(), "+5 to maximum Life");
  }
}

TEST(ParseItemText, PropertyEdgeCases) {
  Item item = parse(R"(Item Class: Shields
Rarity: Normal
Splintered Tower Shield
--------
Block chance: 25%
Armour: 0
Evasion Rating: none
Runic Ward: 1,234 (augmented)
--------
Item Level: 10
)");
  // A zero is a value and is kept, while "none" has no digits and gives no entry. The ward shows
  // that the thousands comma and the bracket behind the number do no harm.
  EXPECT_EQ(item.properties,
            (std::vector<ItemProperty>{{FactKind::block, 25.0}, {FactKind::ar, 0.0}, {FactKind::ward, 1234.0}}));

  // A block whose only property has no digits is still a property block,
  // so it cannot become the candidate for explicit mods.
  Item magic = parse(R"(Item Class: Shields
Rarity: Magic
Sturdy Tower Shield
--------
Item Level: 10
--------
Armour: none
--------
+10 to Armour
)");
  EXPECT_TRUE(magic.properties.empty());
  ASSERT_EQ(magic.mods.size(), 1u);
  EXPECT_EQ(magic.mods[0].lines, std::vector<std::string>{"+10 to Armour"});
}

// Ctrl+Alt+C: modifier headers with kind, affix, name, tier and tags.
const char* const kAdvancedRing = R"(Item Class: Rings
Rarity: Rare
Vortex Loop
Ruby Ring
--------
Requires: Level 61
--------
Item Level: 81
--------
{ Implicit Modifier — Elemental, Fire, Resistance }
+27(20-30)% to Fire Resistance (implicit)
--------
{ Fractured Prefix Modifier "Seething" (Tier: 2) — Life }
+92(85-99) to maximum Life (fractured)
(Maximum Life is the amount of Life
you can have at most)
{ Suffix Modifier "of the Maelstrom" (Tier: 3) — Elemental, Lightning, Resistance — 22% Increased }
+35(31-35)% to Lightning Resistance
{ Desecrated Prefix Modifier "Kurgal's" (Tier: 1) — Mana, Armour }
+38(35-40) to maximum Mana
{ Crafted Prefix Modifier "Verisium" }
{ Prefix Modifier "" }
Desecrated Prefix
{ Corruption Enhancement — Life }
+5% to maximum Life
--------
Corrupted
)";

TEST(ParseItemText, AdvancedCopyHeaders) {
  Item item = parse(kAdvancedRing);
  EXPECT_TRUE(item.corrupted);
  // The header sets kind, affix, name, tier and increase for the lines below it. An empty pair of
  // quotes gives no name, and a header without lines, like the one named Verisium, still gives a
  // modifier. Rolled ranges such as "(85-99)" stay in the line, but the tag at its end is cut off.
  // Words like Life behind the dash are not kept, while "22% Increased" becomes the increase of
  // 22.
  std::vector<ItemMod> want = {
      headed(ModKind::implicit, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
             {"+27(20-30)% to Fire Resistance"}),
      headed(ModKind::fractured, Affix::prefix, "Seething", 2u, std::nullopt, {"+92(85-99) to maximum Life"}),
      headed(ModKind::explicit_, Affix::suffix, "of the Maelstrom", 3u, 22u, {"+35(31-35)% to Lightning Resistance"}),
      headed(ModKind::desecrated, Affix::prefix, "Kurgal's", 1u, std::nullopt, {"+38(35-40) to maximum Mana"}),
      headed(ModKind::crafted, Affix::prefix, "Verisium", std::nullopt, std::nullopt, {}),
      headed(ModKind::explicit_, Affix::prefix, std::nullopt, std::nullopt, std::nullopt, {"Desecrated Prefix"}),
      headed(ModKind::enchant, std::nullopt, std::nullopt, std::nullopt, std::nullopt, {"+5% to maximum Life"}),
  };
  EXPECT_EQ(item.mods, want) << item_json_text(item);
}

TEST(ParseItemText, AdvancedCopyKeepsNoCandidateBlock) {
  std::string text = kAdvancedRing;
  text += "--------\nAn unknown block after the item level\n";
  Item item = parse(text);
  // Seven is the count without the added block. Once a copy has headers, an unknown block after
  // the item level is no longer taken for explicit modifiers.
  EXPECT_EQ(item.mods.size(), 7u);
  // Lines before the first header of a block are dropped.
  Item dropped = parse(
      "Rarity: Rare\nA\nB\n--------\nItem Level: 1\n--------\n{ Unique Modifier — Attribute }\n"
      "+15 to Strength\n--------\n{ stray\n");
  ASSERT_EQ(dropped.mods.size(), 1u);
  // "Unique" in a header is no kind of its own: the modifier is explicit, without affix or name.
  // The stray opening brace at the end gives no modifier.
  EXPECT_EQ(dropped.mods[0],
            headed(ModKind::explicit_, std::nullopt, std::nullopt, std::nullopt, std::nullopt, {"+15 to Strength"}));
}

TEST(ParseItemText, KindWordsCountBeforeTheQuotedName) {
  Item item = parse(
      "Rarity: Rare\nA\nB\n--------\n{ Suffix Modifier \"of the Fractured Crafted\" (Tier: 7) }\n"
      "x\n");
  ASSERT_EQ(item.mods.size(), 1u);
  // Both "Fractured" and "Crafted" stand inside the quotes. Searching the whole header for kind
  // words would give this suffix the wrong kind.
  EXPECT_EQ(item.mods[0].kind, ModKind::explicit_);
  EXPECT_EQ(item.mods[0].affix, Affix::suffix);
  EXPECT_EQ(item.mods[0].tier, 7u);
}

struct IntegerCase {
  const char* text;
  std::optional<std::uint32_t> want;
};

TEST(ItemNumbers, LeadingInteger) {
  // The first run of digits counts wherever it stands, so "x007y" gives 7, and the minus in "-5"
  // is skipped like any other character. A run above 32 bits gives nothing instead of a wrapped
  // value: 4294967296 would otherwise come out as 0.
  const IntegerCase cases[] = {{"+20% (augmented)", 20u},
                               {"Level 40, 50 Str", 40u},
                               {"no digits", std::nullopt},
                               {"", std::nullopt},
                               {"4294967295", 4294967295u},
                               {"4294967296", std::nullopt},
                               {"x007y", 7u},
                               {"-5", 5u}};
  for (const auto& c : cases) EXPECT_EQ(leading_integer(c.text), c.want) << c.text;
}

TEST(ItemNumbers, ParseNumber) {
  struct Case {
    const char* text;
    std::optional<double> want;
  };
  // Stricter than leading_integer: the number must start the text, apart from plus signs, so "-5"
  // and "abc" give nothing. Commas are dropped, and a percent sign or a blank ends the number. A
  // second point spoils the whole text rather than cutting it to 1.2.
  const Case cases[] = {{"1,234.5 (augmented)", 1234.5},
                        {"+20%", 20.0},
                        {"++7.59%", 7.59},
                        {"-5", std::nullopt},
                        {"", std::nullopt},
                        {"abc", std::nullopt},
                        {"1.2.3", std::nullopt},
                        {".", std::nullopt},
                        {"0", 0.0},
                        {"1.65", 1.65}};
  for (const auto& c : cases) EXPECT_EQ(parse_number(c.text), c.want) << c.text;
  // A very long digit run is out of range rather than an infinity.
  EXPECT_FALSE(parse_number(std::string(400, '9')));
}

TEST(ItemNumbers, AverageDamageAndStackSize) {
  EXPECT_EQ(average_damage("10-20 (augmented)"), 15.0);
  // The middles are added, not averaged again: 15 for 10-20 and 6 for 5-7 make 21.
  EXPECT_EQ(average_damage("10-20, 5-7"), 21.0);
  // A part that is not two numbers around a dash adds nothing, so a text of such parts gives 0.0
  // and not an error.
  EXPECT_EQ(average_damage("10, 5-x, -"), 0.0);
  EXPECT_EQ(average_damage(""), 0.0);
  EXPECT_EQ(stack_size_value("1,234/5,000"), 1234u);
  EXPECT_EQ(stack_size_value("40/40"), 40u);
  // Without digits before the slash there is no count, and the limit behind it is not used in its
  // place. A count above 32 bits gives nothing either.
  EXPECT_EQ(stack_size_value("/40"), std::nullopt);
  EXPECT_EQ(stack_size_value("99999999999/1"), std::nullopt);
}

TEST(ItemNumbers, SplitModTag) {
  EXPECT_EQ(split_mod_tag("+10 to Strength (implicit)").text, "+10 to Strength");
  EXPECT_EQ(split_mod_tag("+10 to Strength (implicit)").kind, ModKind::implicit);
  // The blank before the bracket is part of the tag, so the same word without it, in the next
  // check, is no tag. Neither is a bracket with an unknown word such as "augmented".
  EXPECT_EQ(split_mod_tag(" (rune)").kind, ModKind::rune);
  EXPECT_EQ(split_mod_tag("(rune)").kind, std::nullopt);
  EXPECT_EQ(split_mod_tag("+10 to Strength (augmented)").kind, std::nullopt);
}

// Bytes that are no UTF-8 are read as U+FFFD, so the item keeps its JSON form.
TEST(ParseItemText, InvalidUtf8BecomesReplacementCharacters) {
  Item item = parse("Item Class: Rings\nRarity: Rare\nVortex \xFF Loop\nRuby Ring\xC3\n");
  // The stray FF byte turns into the three bytes of one U+FFFD. The cut-off C3 at the end of the
  // next line does the same.
  EXPECT_EQ(item.name, "Vortex \xEF\xBF\xBD Loop");
  EXPECT_EQ(item.base_line, "Ruby Ring\xEF\xBF\xBD");
  auto back = read_item(*read_json(item_json_text(item)));
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, item);
}

TEST(ItemNumbers, AddModLinesAndReminders) {
  std::vector<ItemMod> mods;
  add_mod_lines({"+10 to Strength", "+12 to Dexterity"}, ModKind::explicit_, mods);
  add_mod_lines({"+5 to Intelligence"}, ModKind::explicit_, mods);  // a new mod, not a continuation
  // The kind passed in is only the default for untagged lines. The reminder's three lines are
  // dropped, the tag turns the next line into an implicit, and "+20 to Spirit" falls back to the
  // kind skill.
  add_mod_lines(
      {"(reminder", "spread over", "three lines)", "+2 to Level of all Minion Skills (implicit)", "+20 to Spirit"},
      ModKind::skill, mods);
  EXPECT_EQ(mods, (std::vector<ItemMod>{plain(ModKind::explicit_, {"+10 to Strength", "+12 to Dexterity"}),
                                        plain(ModKind::explicit_, {"+5 to Intelligence"}),
                                        plain(ModKind::implicit, {"+2 to Level of all Minion Skills"}),
                                        plain(ModKind::skill, {"+20 to Spirit"})}));
  // A reminder that is never closed swallows everything up to the end of the list, so the last two
  // entries both disappear.
  EXPECT_EQ(skip_reminder_lines({"a", "(one line)", "b", "(open", "never closed"}),
            (std::vector<std::string_view>{"a", "b"}));
  // The first line that ends with ")" closes the reminder, a tagged line too.
  EXPECT_EQ(skip_reminder_lines({"(open", "+1 to Strength (implicit)", "after"}),
            (std::vector<std::string_view>{"after"}));
}

// The reader never yields a number that is not finite, whatever the text.
TEST(ParseItemText, NeverYieldsNaN) {
  // 400 nines exceed the largest double, about 1.8e308, as well as 32 bits, so the same run tests
  // damage, property and item level at once.
  std::string huge(400, '9');
  std::string text = "Item Class: Bows\nRarity: Rare\nA\nB\n--------\nPhysical Damage: " + huge + "-" + huge +
                     "\nArmour: " + huge + "\nAttacks per Second: 1e400\n--------\nItem Level: " + huge + "\n";
  Item item = parse(text);
  EXPECT_TRUE(std::isfinite(item.damage.physical));
  for (const auto& p : item.properties) EXPECT_TRUE(std::isfinite(p.value));
  // A level out of range leaves the field empty, and the rest of the item is still read.
  EXPECT_FALSE(item.item_level);
  EXPECT_EQ(item, item);  // equal to itself, so no NaN anywhere
}

}  // namespace
}  // namespace brindlet
