// Real item copies from the game (Ctrl+C and, for the belt, Ctrl+Alt+C),
// shared by the tests that read, match and keep items.
#pragma once

namespace brindlet::testing {

inline constexpr const char* kRareArmourCopy =
    "Item Class: Body Armours\nRarity: Rare\nDragon Shelter\nSacrificial Regalia\n--------\n"
    "Quality: +20% (augmented)\nArmour: 552 (augmented)\nEvasion Rating: 503 (augmented)\n"
    "Energy Shield: 191 (augmented)\n--------\nRequires: Level 65, 54 Str, 54 Dex, 54 Int\n--------\n"
    "Sockets: S S S \n--------\nItem Level: 83\n--------\n"
    "+1 to Level of all Corrupted Skill Gems (implicit)\n--------\n"
    "71% increased Armour, Evasion and Energy Shield\n+83 to maximum Life\n"
    "25% reduced Attribute Requirements\n+23% to Cold Resistance\n+249 to Stun Threshold\n"
    "115 to 154 Physical Thorns damage\n--------\nCorrupted\n";

inline constexpr const char* kUniqueAmuletCopy =
    "Item Class: Amulets\nRarity: Unique\nRevered Resin\nAmber Amulet\n--------\nRequires: Level 8\n"
    "--------\nItem Level: 79\n--------\n+15 to Strength (implicit)\n--------\n+53 to maximum Life\n"
    "26% increased Flask Life Recovery rate\nLife Flasks gain 0.23 charges per Second\n";

inline constexpr const char* kAdvancedBeltCopy =
    "Item Class: Belts\nRarity: Rare\nVictory Buckle\nLinen Belt\n--------\nItem Level: 81\n--------\n"
    "{ Implicit Modifier }\n30(20-30)% increased Mana Recovery from Flasks (implicit)\n--------\n"
    "{ Prefix Modifier \"Rotund\" (Tier: 7) \xE2\x80\x94 Life }\n+92(85-99) to maximum Life\n"
    "{ Suffix Modifier \"of the Maelstrom\" (Tier: 6) \xE2\x80\x94 Elemental, Lightning, Resistance \xE2\x80\x94 22% "
    "Increased }\n+35(31-35)% to Lightning Resistance\n"
    "{ Suffix Modifier \"of Magma\" (Tier: 7) \xE2\x80\x94 Elemental, Fire, Resistance }\n"
    "+38(36-40)% to Fire Resistance\n";

}  // namespace brindlet::testing
