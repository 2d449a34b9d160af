// Real item copies taken from the game, shared by the tests that read,
// match and search items.
#pragma once

namespace brindlet::testing {

// Each constant is one whole item text: the adjacent literals join into a single string, where
// "\n" ends every line and a line of eight dashes parts the sections. The first section gives
// class, rarity and name; rare and unique items take two name lines, magic ones a single line.
// Later sections vary from item to item, so a reader has to know them by content, not by position.
// The space after the last "S" of a Sockets line belongs to the text, so keep it when editing.
inline constexpr const char* kRareBodyArmour =
    "Item Class: Body Armours\nRarity: Rare\nDragon Shelter\nSacrificial Regalia\n--------\n"
    "Quality: +20% (augmented)\nArmour: 552 (augmented)\nEvasion Rating: 503 (augmented)\n"
    "Energy Shield: 191 (augmented)\n--------\nRequires: Level 65, 54 Str, 54 Dex, 54 Int\n--------\n"
    "Sockets: S S S \n--------\nItem Level: 83\n--------\n"
    "+1 to Level of all Corrupted Skill Gems (implicit)\n--------\n"
    "71% increased Armour, Evasion and Energy Shield\n+83 to maximum Life\n"
    "25% reduced Attribute Requirements\n+23% to Cold Resistance\n+249 to Stun Threshold\n"
    "115 to 154 Physical Thorns damage\n--------\nCorrupted\n";

// "increased Physical Damage" stands here twice, 40% and 132%, and only the "(rune)" ending tells
// the two apart. On the Requires line "(augmented)" comes between the number and the attribute.
inline constexpr const char* kRareCrossbow =
    "Item Class: Crossbows\nRarity: Rare\nPain Core\nExpert Bombard Crossbow\n--------\n"
    "Physical Damage: 120-362 (augmented)\nLightning Damage: 1-53 (lightning)\n"
    "Critical Hit Chance: 5.00%\nAttacks per Second: 1.65\nReload Time: 0.75\n--------\n"
    "Requires: Level 79, 92 (augmented) Str, 92 (augmented) Dex\n--------\nSockets: S \n--------\n"
    "Item Level: 80\n--------\n40% increased Physical Damage (rune)\n--------\n"
    "Grenade Skills Fire an additional Projectile (implicit)\n--------\n132% increased Physical Damage\n"
    "Adds 20 to 36 Physical Damage\nAdds 1 to 53 Lightning Damage\n20% reduced Attribute Requirements\n"
    "+33 to Dexterity\nLeeches 6.68% of Physical Damage as Life\n";

// Covers a fractional value in a modifier, 0.23, which reading whole numbers alone would cut
// short.
inline constexpr const char* kUniqueAmulet =
    "Item Class: Amulets\nRarity: Unique\nRevered Resin\nAmber Amulet\n--------\nRequires: Level 8\n"
    "--------\nItem Level: 79\n--------\n+15 to Strength (implicit)\n--------\n+53 to maximum Life\n"
    "26% increased Flask Life Recovery rate\nLife Flasks gain 0.23 charges per Second\n";

// The single name line holds the affix words around the base, so the base has to be found inside
// it.
inline constexpr const char* kMagicGloves =
    "Item Class: Gloves\nRarity: Magic\nCrackling Gold Gloves of the Lynx\n--------\nEnergy Shield: 39\n"
    "--------\nRequires: Level 59, 73 Int\n--------\nItem Level: 67\n--------\n"
    "Adds 1 to 26 Lightning damage to Attacks\n+11 to Dexterity\n";

// "Monsters are Armoured" is a modifier without any number, and "(Tier 16)" is part of the base
// line, not a marker such as "(implicit)".
inline constexpr const char* kRareWaystone =
    "Item Class: Waystones\nRarity: Rare\nDesecrated Navigation\nWaystone (Tier 16)\n--------\n"
    "Waystone Tier: 16\nRevives Available: 0 (augmented)\n--------\nItem Level: 82\n--------\n"
    "Area contains 12 additional packs of Faridun Monsters\nMonsters have 40% increased Accuracy Rating\n"
    "Monsters are Armoured\nMonsters have 125% increased Freeze Buildup\n"
    "Monsters inflict 125% increased Flammability Magnitude\nMonsters have 125% increased Shock Chance\n"
    "--------\nCorrupted\n";

// Two lines begin with "Corrupted", but only the last, where the word stands alone, marks the item
// as corrupted; matching the start of a line would take the enchant for it.
inline constexpr const char* kCorruptedJewel =
    "Item Class: Jewels\nRarity: Magic\nHaemorrhaging Ruby of Stunning\n--------\nItem Level: 53\n"
    "--------\nCorrupted Blood cannot be inflicted on you (enchant)\n--------\n16% increased Stun Buildup\n"
    "14% increased Magnitude of Bleeding you inflict\n--------\nCorrupted\n";

// The property already includes the modifier: 151 Spirit is what 51% increased makes of 100.
inline constexpr const char* kRareSceptre =
    "Item Class: Sceptres\nRarity: Rare\nRift Ram\nRattling Sceptre\n--------\nSpirit: 151 (augmented)\n"
    "--------\nRequires: Level 78, 43 Str, 110 Int\n--------\nItem Level: 80\n--------\n"
    "51% increased Spirit\nAllies in your Presence deal 2 to 41 added Attack Lightning Damage\n"
    "Allies in your Presence have 13% increased Cast Speed\n53% increased Mana Regeneration Rate\n";

// Here a line in braces precedes each modifier, and the rolled value is followed directly by its
// range: "+92(85-99)" is a roll of 92, not three separate values. The "22% Increased" inside a
// brace line is not a modifier of its own.
inline constexpr const char* kAdvancedRareBelt =
    "Item Class: Belts\nRarity: Rare\nVictory Buckle\nLinen Belt\n--------\nItem Level: 81\n--------\n"
    "{ Implicit Modifier }\n30(20-30)% increased Mana Recovery from Flasks (implicit)\n--------\n"
    "{ Prefix Modifier \"Rotund\" (Tier: 7) — Life }\n+92(85-99) to maximum Life\n"
    "{ Suffix Modifier \"of the Maelstrom\" (Tier: 6) — Elemental, Lightning, Resistance — 22% Increased }\n"
    "+35(31-35)% to Lightning Resistance\n"
    "{ Suffix Modifier \"of Magma\" (Tier: 7) — Elemental, Fire, Resistance }\n"
    "+38(36-40)% to Fire Resistance\n";

}  // namespace brindlet::testing
