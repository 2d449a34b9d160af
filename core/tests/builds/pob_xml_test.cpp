/*
 * Checks how an export's XML becomes a Build, mostly by handing read_pob_xml short documents put
 * together in the test. The helpers nest: helmet_of wraps one item's text with helmet_export,
 * which uses export_of, and returns the single Gear that comes out, so an item test needs only a
 * text and the wanted result. Further tests cover item sets as stages, the choice of the current
 * stage, the limits on copied gear, and faulty documents. The last three read files from the
 * shared data folder, and one of them compares a decoded build code with the XML of the same
 * build.
 */
#include "builds/pob_xml.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "builds/build_code.h"
#include "support/test_data.h"

namespace brindlet {
namespace {

// Compared word for word with the reader's errors, so a new wording there has to be made here too.
const std::string kUnreadable = "This file can't be read. Save it again in Path of Building.";
const std::string kNoGear = "This build has no gear in it.";

// Binary mode keeps line ends as they are in the file. A file that can't be opened gives an empty
// string, not an error, so a caller has to check for it or let the parse fail.
std::string shared_file(const std::string& name) {
  std::ifstream in(std::string(BRINDLET_TEST_DATA) + "/" + name, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// A small export: the Build element's attributes, and what Items holds.
std::string export_of(std::string_view build_attributes, std::string_view items) {
  // The attributes go into the open tag as they stand; an empty text still leaves a valid Build
  // element. activeItemSet is fixed at 1, so the tests that vary the current stage build their XML
  // in active_stage instead.
  std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<PathOfBuilding2>\n<Build ";
  xml += build_attributes;
  xml += "/>\n<Items activeItemSet=\"1\">\n";
  xml += items;
  xml += "\n</Items>\n</PathOfBuilding2>\n";
  return xml;
}

// An export with one item of the given text, worn as the helmet of a
// single stage.
std::string helmet_export(std::string_view item_text) {
  // The text is not escaped: "&#x1B;" in a case reaches the parser as a character reference, and a
  // bare "<" or "&" would break the document. The newline before it gives the item an empty first
  // line, which the reader has to pass over before it finds the rarity.
  std::string items = "<Item id=\"1\">\n";
  items += item_text;
  items += "\n</Item>\n<ItemSet id=\"1\"><Slot name=\"Helmet\" itemId=\"1\"/></ItemSet>";
  return export_of("className=\"Witch\" level=\"10\"", items);
}

// Gives nullopt both for an item the reader refuses and for a document that fails to read; only
// the second is reported here as a failure.
std::optional<Gear> helmet_of(std::string_view item_text) {
  Result<Build> build = read_pob_xml("b", helmet_export(item_text));
  EXPECT_TRUE(build.ok()) << item_text;
  if (!build.ok() || build->stages.size() != 1 || build->stages[0].gear.empty()) return std::nullopt;
  return build->stages[0].gear[0];
}

// The ascendancy is wanted before the class, and "None" or an empty text counts as absent in
// either. The name passed in wins once cleaned: "  Storm \t Bow  - " becomes "Storm Bow". When
// nothing is left of it, the class name takes its place, and with no class either the name is
// empty.
TEST(PobXml, ClassLevelAndNameComeFromTheBuildElement) {
  const struct {
    std::string name;
    std::string attributes;
    std::optional<std::string> class_name;
    // Only a whole number that fits 32 bits is a level: 4294967295 is kept and 4294967296, one
    // more, gives none. A leading plus is allowed; a space, a minus or a fraction is not.
    std::optional<std::uint32_t> level;
    // Cut at 60 bytes: the name of 70 letters comes out with 60.
    std::string build_name;
  } cases[] = {
      {"", R"(className="Witch" ascendClassName="Lich" level="90")", "Lich", 90, "Lich"},
      {"", R"(className="Witch" ascendClassName="None" level="+90")", "Witch", 90, "Witch"},
      {"", R"(className="Witch" ascendClassName="" level="0")", "Witch", 0, "Witch"},
      {"", R"(className="None" ascendClassName="None" level="-1")", std::nullopt, std::nullopt, ""},
      {"", R"(className="" level="90.5")", std::nullopt, std::nullopt, ""},
      {"", R"(level="4294967296")", std::nullopt, std::nullopt, ""},
      {"", R"(level="4294967295")", std::nullopt, 4294967295u, ""},
      {"", R"(level=" 90")", std::nullopt, std::nullopt, ""},
      {"", R"(level="+")", std::nullopt, std::nullopt, ""},
      {"", R"(level="None")", std::nullopt, std::nullopt, ""},
      // Not trimmed: the class text is taken as it stands.
      {"", R"(className=" Monk ")", " Monk ", std::nullopt, " Monk "},
      {"  Storm \t Bow  - ", R"(className="Ranger")", "Ranger", std::nullopt, "Storm Bow"},
      {" \n ", R"(className="Ranger")", "Ranger", std::nullopt, "Ranger"},
      {std::string(70, 'n'), "", std::nullopt, std::nullopt, std::string(60, 'n')},
  };
  for (const auto& c : cases) {
    Result<Build> build = read_pob_xml(c.name, export_of(c.attributes, R"(<ItemSet id="1"/>)"));
    ASSERT_TRUE(build.ok()) << c.attributes << ": " << build.error();
    EXPECT_EQ(build->class_name, c.class_name) << c.attributes;
    EXPECT_EQ(build->level, c.level) << c.attributes;
    EXPECT_EQ(build->name, c.build_name) << c.attributes;
    EXPECT_EQ(build->source, BuildSource::path_of_building);
    EXPECT_EQ(build->id, 0u);
    EXPECT_FALSE(build->author || build->guide || build->setup);
    EXPECT_TRUE(build->worn.empty());
  }
}

// A rare, unique or relic has a name line before its base, so it needs two lines after the rarity;
// other rarities take the next line as the base. Wanted lines start after the base, or after the
// first "Implicits: N" line and the N lines below it. In the case with three attributes,
// "Implicits: +1" drops the Dexterity line above it and the Strength line below, and only
// Intelligence is left.
TEST(PobXml, ItemsGiveTheirBaseUniqueAndWantedLines) {
  using Mods = std::vector<std::string>;
  const struct {
    const char* what;
    std::string text;
    bool usable;
    std::optional<std::string> base;
    std::optional<std::string> unique;
    Mods mods;
  } cases[] = {
      {"a rare with implicits",
       "Rarity: RARE\nDoom Grip\nVaal Mitts\nImplicits: 1\n+20 to maximum Life\n{crafted}(10-20)% increased Armour\n"
       "Item Level: 80",
       true, "Vaal Mitts", std::nullopt, Mods{"15% increased Armour"}},
      {"a unique in another case", "Rarity: Unique\nGoldrim\nFeathered Tiara\nImplicits: 0\n+30 to Evasion Rating",
       true, "Feathered Tiara", "Goldrim", Mods{}},
      {"a relic", "Rarity: relic\nThe Hand\nRelic Base\n+5 to Strength", true, "Relic Base", "The Hand", Mods{}},
      {"a magic item", "Rarity: MAGIC\nHale Iron Cap of the Fox\n+12 to maximum Life\n+8 to Dexterity", true,
       "Hale Iron Cap of the Fox", std::nullopt, Mods{"+12 to maximum Life", "+8 to Dexterity"}},
      {"a normal item", "Rarity: NORMAL\nIron Cap", true, "Iron Cap", std::nullopt, Mods{}},
      {"an unknown rarity", "Rarity: Currency\nIron Cap\n+1 to Strength", true, "Iron Cap", std::nullopt,
       Mods{"+1 to Strength"}},
      {"lines trimmed and blank lines passed over",
       "\r\n   Rarity: RARE  \r\n\r\n  Doom Grip\n\t\n  Vaal Mitts \r\n  +10 to Strength  \r\n", true, "Vaal Mitts",
       std::nullopt, Mods{"+10 to Strength"}},
      {"more implicits than lines", "Rarity: RARE\nA\nB\nImplicits: 5\n+1 to Strength", true, "B", std::nullopt,
       Mods{}},
      {"an implicit count that does not read is 0", "Rarity: RARE\nA\nB\nImplicits: x\n+1 to Strength", true, "B",
       std::nullopt, Mods{"+1 to Strength"}},
      {"only the first implicits line counts",
       "Rarity: RARE\nA\nB\n+1 to Dexterity\nImplicits: +1\n+2 to Strength\nImplicits: 1\n+3 to Intelligence", true,
       "B", std::nullopt, Mods{"+3 to Intelligence"}},
      {"no space after the colon", "Rarity:RARE\nDoom Grip\nVaal Mitts", false, std::nullopt, std::nullopt, Mods{}},
      {"rarity not on the first line", "Doom Grip\nRarity: RARE\nDoom Grip\nVaal Mitts", false, std::nullopt,
       std::nullopt, Mods{}},
      {"a rare without its base", "Rarity: RARE\nDoom Grip", false, std::nullopt, std::nullopt, Mods{}},
      {"a unique without its base", "Rarity: UNIQUE\nGoldrim", false, std::nullopt, std::nullopt, Mods{}},
      {"a magic item without its name", "Rarity: MAGIC", false, std::nullopt, std::nullopt, Mods{}},
      {"no text", "", false, std::nullopt, std::nullopt, Mods{}},
  };
  for (const auto& c : cases) {
    const std::optional<Gear> gear = helmet_of(c.text);
    ASSERT_EQ(gear.has_value(), c.usable) << c.what;
    if (!gear) continue;
    EXPECT_EQ(gear->slot, GearSlot::helmet) << c.what;
    EXPECT_EQ(gear->base, c.base) << c.what;
    EXPECT_EQ(gear->unique, c.unique) << c.what;
    EXPECT_EQ(gear->mods, c.mods) << c.what;
    EXPECT_EQ(gear->level, std::nullopt) << c.what;
  }
}

// A range "(a-b)" becomes a + r * (b - a), with r from the {range:r} tag, or 0.5 without a
// readable one. For r = 0.25, "(10-20) to (30-40)" gives 12.5 and 32.5, which round to 13 and 33;
// "(1.25-1.5)" gives 1.375 and keeps two decimals, 1.38. Brackets that hold no such pair stay as
// written.
TEST(PobXml, ModLinesAreCleanedToReadLikeACopiedItem) {
  BRINDLET_NEEDS_SHARED_DATA();
  // Tags are taken off only at the start of the line, and {enchant} or {rune} among them drops the
  // whole line. The match is by exact case, so "{Enchant}" is just taken off. Status words such as
  // "Corrupted" drop a line only when they are all of it, and a line left with nothing but
  // brackets and dots, or nothing at all, is dropped too.
  const struct {
    std::string line;
    std::optional<std::string> wanted;
  } cases[] = {
      {"{range:0.25}Adds (10-20) to (30-40) Fire Damage", "Adds 13 to 33 Fire Damage"},
      {"(1.5-2.5)% increased Attack Speed", "2% increased Attack Speed"},
      {"(1.25-1.5)% more Damage", "1.38% more Damage"},
      {"(-10-20)% to Cold Resistance", "5% to Cold Resistance"},
      {"{range:1}(-10-20)% to Cold Resistance", "20% to Cold Resistance"},
      {"{range:0}(-10-20)% to Cold Resistance", "-10% to Cold Resistance"},
      {"{range:0.5}(-1--2) to Level", "-2 to Level"},  // -1.5 rounds away from zero
      {"{range:0}(-0.004-1)% reduced", "0% reduced"},  // never "-0"
      {"{range:1}(1000000-100000000) Life", "100000000 Life"},
      {"{range:x}(10-20) Life", "15 Life"},
      {"{range:}(10-20) Life", "15 Life"},
      {"{crafted}{fractured}+(10-20) to Strength", "+15 to Strength"},
      {"{crafted}{range:1}+(10-20) to Strength", "+20 to Strength"},
      {"{enchant}+10 to Strength", std::nullopt},
      {"{crafted}{rune}+10 to Strength", std::nullopt},
      {"{Enchant}+10 to Strength", "+10 to Strength"},
      {"{unclosed +10 to Strength", "{unclosed +10 to Strength"},
      {"+10 {crafted} to Strength", "+10 {crafted} to Strength"},
      {"Gain (5) Life", "Gain (5) Life"},
      {"Gain () Life", "Gain () Life"},
      {"Gain (a-b) Life", "Gain (a-b) Life"},
      {"Gain (-5) Life", "Gain (-5) Life"},
      {"Gain (5-) Life", "Gain (5-) Life"},
      {"Gain ((5-10) Life", "Gain (8 Life"},
      {"Gain (5-10 Life", "Gain (5-10 Life"},
      {"Gain (2-4) Life (6-8) Mana", "Gain 3 Life 7 Mana"},
      {"Quality: +20%", std::nullopt},
      {"Item Level: 80", std::nullopt},
      {"Requires Level 40", std::nullopt},
      {"Requires", "Requires"},
      {"Corrupted", std::nullopt},
      {"Twice Corrupted", std::nullopt},
      {"Sanctified", std::nullopt},
      {"Unidentified", std::nullopt},
      {"Split", std::nullopt},
      {"Mirrored", std::nullopt},
      {"Corrupted Blood cannot be inflicted on you", "Corrupted Blood cannot be inflicted on you"},
      {"Bow Attacks fire an additional Arrow", "Bow Attacks fire an additional Arrow"},
      {"()", std::nullopt},
      {"(...)", std::nullopt},
      {"{crafted}()", std::nullopt},
      {"{crafted}", std::nullopt},
  };
  for (const auto& c : cases) {
    // A magic item takes one line as its base, so the tested line is the only one that can become
    // a mod.
    const std::optional<Gear> gear = helmet_of("Rarity: MAGIC\nIron Cap\n" + c.line);
    ASSERT_TRUE(gear.has_value()) << c.line;
    if (c.wanted) {
      EXPECT_EQ(gear->mods, std::vector<std::string>{*c.wanted}) << c.line;
    } else {
      EXPECT_TRUE(gear->mods.empty()) << c.line << " gave " << (gear->mods.empty() ? "" : gear->mods[0]);
    }
  }
}

// Control characters, raw or as character references, are no part of a
// gear line: not of its names, not of its mod lines.
TEST(PobXml, GearLinesHoldNoControlCharacters) {
  // In UTF-8, C2 80 to C2 9F are control characters too, while C2 A0, the next one, is a no-break
  // space and stays. A hex escape in C++ takes in every hex digit that follows, so "\x01" must not
  // stand directly before letters such as "Ca".
  const struct {
    std::string item;
    std::optional<std::string> unique;
    std::string base;
    std::vector<std::string> mods;
  } cases[] = {
      {"Rarity: MAGIC\nIron\x01 Cap\n+10\x1b to\t Strength\x7f", std::nullopt, "Iron Cap", {"+10 to Strength"}},
      {"Rarity: MAGIC\nIron Cap\n\x02\x03+10 to Strength\xC2\x80\xC2\x9F",
       std::nullopt,
       "Iron Cap",
       {"+10 to Strength"}},
      {"Rarity: MAGIC\nIron Cap\n&#x1B;+10 to &#1;Strength&#x9F;", std::nullopt, "Iron Cap", {"+10 to Strength"}},
      // A line of nothing else is no line; the next one is the base.
      {"Rarity: MAGIC\n\x01\x02\x03\nIron Cap\n\x04\n+10 to Strength", std::nullopt, "Iron Cap", {"+10 to Strength"}},
      {"Rarity: UNIQUE\nCrown\x05 of Eyes\nIron\x06 Cap", "Crown of Eyes", "Iron Cap", {}},
      // Other characters beyond ASCII stay.
      {"Rarity: MAGIC\nIron Cap\n+10 to Strength \xC2\xA0\xE2\x80\x94 \xC3\xA9",
       std::nullopt,
       "Iron Cap",
       {"+10 to Strength \xC2\xA0\xE2\x80\x94 \xC3\xA9"}},
  };
  for (const auto& c : cases) {
    const std::optional<Gear> gear = helmet_of(c.item);
    ASSERT_TRUE(gear.has_value()) << c.item;
    EXPECT_EQ(gear->unique, c.unique) << c.item;
    EXPECT_EQ(gear->base, c.base) << c.item;
    EXPECT_EQ(gear->mods, c.mods) << c.item;
  }
}

TEST(PobXml, EachItemSetIsAStageOfItsSlots) {
  // Of two items with one id the later is used, so itemId 1 is "Second Cap". An item without an id
  // can't be named by a slot, while an empty id is matched by itemId="". The text of that item
  // goes on past its ModRange child: "Empty " and "Id" join into "Empty Id".
  const std::string items = R"(
<Item id="1">Rarity: NORMAL
First Cap</Item>
<Item id="1">Rarity: NORMAL
Second Cap</Item>
<Item id="2">Rarity: NORMAL
Ring Base</Item>
<Item id="3">Rarity:MAGIC
Broken</Item>
<Item>Rarity: NORMAL
No Id</Item>
<Item id="">Rarity: NORMAL
Empty <ModRange range="0.5" id="1"/>Id</Item>
<ItemSet id="1" title="  Early   game - ">
  <Slot name="Helmet" itemId="1"/>
  <Slot name="Ring 1" itemId="2"/>
  <Slot name="Ring 2" itemId="2"/>
  <Slot name="Ring 1" itemId="2"/>
  <Slot name="Ring 3" itemId="2"/>
  <Slot name="helmet" itemId="1"/>
  <Slot name="Belt" itemId="0"/>
  <Slot name="Boots" itemId="3"/>
  <Slot name="Gloves"/>
  <Slot name="Body Armour" itemId=""/>
  <Slot name="Flask 1" itemId="1" name="Flask 2"/>
</ItemSet>
<ItemSet id="2" title="Default"><Slot name="Charm 3" itemId="2"/></ItemSet>
<ItemSet id="3" title="None"/>
<ItemSet title="Default "/>)";
  Result<Build> build = read_pob_xml("", export_of("", items));
  ASSERT_TRUE(build.ok()) << build.error();
  ASSERT_EQ(build->stages.size(), 4u);
  EXPECT_EQ(build->stage, 0u);

  const Stage& early = build->stages[0];
  EXPECT_EQ(early.name, "Early game");
  EXPECT_TRUE(early.done.empty());
  const struct {
    GearSlot slot;
    std::string base;
  } wanted[] = {
      // The second "Ring 1" takes the first one's place.
      {GearSlot::helmet, "Second Cap"}, {GearSlot::ring1, "Ring Base"},       {GearSlot::ring2, "Ring Base"},
      {GearSlot::body, "Empty Id"},     {GearSlot::life_flask, "Second Cap"},
  };
  // The size is checked first, as the loop indexes `wanted` by it. It also shows that nothing came
  // from "Ring 3", "helmet" in lower case, item 0, the unreadable item 3 or the slot without an
  // itemId. The flask slot has two name attributes, and the first one counts.
  ASSERT_EQ(early.gear.size(), std::size(wanted));
  for (std::size_t i = 0; i < early.gear.size(); ++i) {
    EXPECT_EQ(early.gear[i].slot, wanted[i].slot) << i;
    EXPECT_EQ(early.gear[i].base, wanted[i].base) << i;
  }

  // "Default" as a title means no name, even with a space after it; "None", which stands for no
  // class in the Build element, is an ordinary title here.
  EXPECT_EQ(build->stages[1].name, "");
  ASSERT_EQ(build->stages[1].gear.size(), 1u);
  EXPECT_EQ(build->stages[1].gear[0].slot, GearSlot::charm3);
  EXPECT_EQ(build->stages[2].name, "None");
  EXPECT_TRUE(build->stages[2].gear.empty());
  EXPECT_EQ(build->stages[3].name, "");
}

// One item of `mods` mod lines named by `slots` slots of one name in one
// set, the shape of a small export that once grew into gigabytes.
std::string named_many_times(std::size_t mods, std::size_t slots) {
  std::string items = "<Item id=\"1\">Rarity: RARE\nDoom Crown\nIron Hat\n";
  // i % 90 + 10 runs from 10 to 99, so every mod line has the same 19 characters. With 20000 mods
  // and 20000 slots, a copy per slot would be 400 million lines or 7.6 GB, from XML that grows
  // only with the sum of the two.
  for (std::size_t i = 0; i < mods; ++i) items += "+" + std::to_string(i % 90 + 10) + " to maximum Life\n";
  items += "</Item><ItemSet id=\"1\">";
  for (std::size_t i = 0; i < slots; ++i) items += "<Slot name=\"Helmet\" itemId=\"1\"/>";
  return items + "</ItemSet>";
}

// Counts the bytes of bases and mod lines only; the names of uniques and stages are left out, as
// is the memory the strings and vectors take up around their text.
std::size_t record_bytes(const Build& build) {
  std::size_t size = 0;
  for (const Stage& stage : build.stages) {
    for (const Gear& gear : stage.gear) {
      size += gear.base.value_or("").size();
      for (const std::string& mod : gear.mods) size += mod.size();
    }
  }
  return size;
}

TEST(PobXml, OneGearPerSlotNameAndBoundedCopies) {
  // A later slot of a name takes the earlier one's place.
  const std::string items = R"(
<Item id="1">Rarity: NORMAL
Iron Hat</Item>
<Item id="2">Rarity: NORMAL
Leather Cap</Item>
<ItemSet id="1"><Slot name="Helmet" itemId="1"/><Slot name="Belt" itemId="1"/><Slot name="Helmet" itemId="2"/>
<Slot name="Helmet" itemId="0"/></ItemSet>)";
  Result<Build> build = read_pob_xml("", export_of("", items));
  ASSERT_TRUE(build.ok()) << build.error();
  ASSERT_EQ(build->stages.size(), 1u);
  // Two pieces from four slots: the second "Helmet" replaces the first at its place in the order,
  // ahead of the belt, and the last one names item 0, which doesn't exist and so clears nothing.
  ASSERT_EQ(build->stages[0].gear.size(), 2u);
  EXPECT_EQ(build->stages[0].gear[0].slot, GearSlot::helmet);
  EXPECT_EQ(build->stages[0].gear[0].base, "Leather Cap");
  EXPECT_EQ(build->stages[0].gear[1].slot, GearSlot::belt);

  const struct { std::size_t mods, slots; } cases[] = {{1000, 1000}, {20000, 20000}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.mods) + " mods x " + std::to_string(c.slots) + " slots");
    const std::string xml = export_of("", named_many_times(c.mods, c.slots));
    Result<Build> many = read_pob_xml("", xml);
    ASSERT_TRUE(many.ok()) << many.error();
    ASSERT_EQ(many->stages[0].gear.size(), 1u);
    // Both cases have more mods than the limit, and the list must end exactly at it.
    EXPECT_EQ(many->stages[0].gear[0].mods.size(), kMostGearMods);
    EXPECT_LT(record_bytes(*many), xml.size());
  }

  // Many sets, each with every slot, naming one item of the longest lines:
  // what is copied stops at the build's bound.
  std::string wide = "<Item id=\"1\">Rarity: MAGIC\nIron Hat\n";
  // The ending " +5 to Life" is 11 characters, so each line is kGearLineBytes - 1 long and just
  // stays within the line limit. Twice kMostGearMods of them make sure the mod limit is reached
  // too.
  for (std::size_t i = 0; i < 2 * kMostGearMods; ++i) wide += std::string(kGearLineBytes - 12, 'a') + " +5 to Life\n";
  wide += "</Item>";
  // Twice as many sets as may become stages, each with 17 different slot names, so that replacing
  // by name can't shrink the total.
  for (std::size_t set = 0; set < 2 * kMostPobStages; ++set) {
    wide += "<ItemSet id=\"" + std::to_string(set) + "\" title=\"" + std::string(10000, 't') + "\">";
    for (const char* name :
         {"Weapon 1", "Weapon 2", "Weapon 1 Swap", "Weapon 2 Swap", "Helmet", "Body Armour", "Gloves", "Boots",
          "Amulet", "Belt", "Ring 1", "Ring 2", "Flask 1", "Flask 2", "Charm 1", "Charm 2", "Charm 3"}) {
      wide += "<Slot name=\"" + std::string(name) + "\" itemId=\"1\"/>";
    }
    wide += "</ItemSet>";
  }
  Result<Build> widest = read_pob_xml("", export_of("", wide));
  ASSERT_TRUE(widest.ok()) << widest.error();
  EXPECT_EQ(widest->stages.size(), kMostPobStages);
  EXPECT_LE(record_bytes(*widest), kBuildGearBytes);
  // Without this a reader that dropped nearly all gear would pass the bound above; the copying has
  // to go on until more than half of it is used.
  EXPECT_GT(record_bytes(*widest), kBuildGearBytes / 2);
  EXPECT_LE(widest->stages[0].name.size(), kGearLineBytes);
}

// Sets with the given ids (none for a set without one) under an Items
// element with the given activeItemSet attribute (none: no attribute).
std::uint64_t active_stage(std::optional<std::string> active, const std::vector<std::optional<std::string>>& ids) {
  std::string xml = "<P><Build/><Items";
  if (active) xml += " activeItemSet=\"" + *active + "\"";
  xml += ">";
  for (const auto& id : ids) xml += id ? "<ItemSet id=\"" + *id + "\"/>" : std::string("<ItemSet/>");
  xml += "</Items></P>";
  Result<Build> build = read_pob_xml("", xml);
  EXPECT_TRUE(build.ok()) << xml;
  // No caller expects 99, so a failed read can't pass as stage 0, the fallback.
  return build.ok() ? build->stage : 99;
}

// The result is the set's position counted from 0, not its id: "2" among 1, 2, 3 gives 1. Without
// a match it is 0. An absent attribute matches only a set without an id, and an empty one only an
// empty id, which the last two lines show by falling back to 0.
TEST(PobXml, TheActiveItemSetIsTheCurrentStage) {
  using Ids = std::vector<std::optional<std::string>>;
  EXPECT_EQ(active_stage("2", Ids{"1", "2", "3"}), 1u);
  EXPECT_EQ(active_stage("4", Ids{"1", "2", "3"}), 0u);
  EXPECT_EQ(active_stage("2", Ids{"1", "2", "2"}), 2u);  // the last match counts
  EXPECT_EQ(active_stage("02", Ids{"1", "2"}), 0u);      // compared as texts
  EXPECT_EQ(active_stage("", Ids{"1", ""}), 1u);
  EXPECT_EQ(active_stage(std::nullopt, Ids{"1", std::nullopt}), 1u);
  EXPECT_EQ(active_stage(std::nullopt, Ids{"1", ""}), 0u);
  EXPECT_EQ(active_stage("", Ids{"1", std::nullopt}), 0u);
}

// The no-gear error is for a document that reads well and has Build and Items directly below the
// root, but no ItemSet directly below Items; the other faults here are unreadable. An ItemSet with
// no slots is enough to succeed. A document type declaration is refused whether or not it defines
// entities, so "&b;", which would grow to 100 letters, must not become a class name.
TEST(PobXml, DocumentFaultsAndTheirErrors) {
  const std::string good = R"(<Build className="Witch"/><Items><ItemSet id="1"/></Items>)";
  const struct {
    const char* what;
    std::string xml;
    std::optional<std::string> error;
  } cases[] = {
      {"a small export", "<PathOfBuilding2>" + good + "</PathOfBuilding2>", std::nullopt},
      {"the root may have any name", "<x>" + good + "</x>", std::nullopt},
      {"byte-order marks before it", "\xEF\xBB\xBF\xEF\xBB\xBF<x>" + good + "</x>", std::nullopt},
      {"names with a namespace prefix", R"(<p:x xmlns:p="urn:p"><p:Build/><p:Items><p:ItemSet/></p:Items></p:x>)",
       std::nullopt},
      {"comments and instructions beside the root", "<?xml version=\"1.0\"?><!-- c --><x>" + good + "</x><?pi x?>\n",
       std::nullopt},
      {"Build and Items deeper down count for nothing", "<x><y>" + good + "</y></x>", kUnreadable},
      {"no Build", R"(<x><Items><ItemSet/></Items></x>)", kUnreadable},
      {"no Items", R"(<x><Build/></x>)", kUnreadable},
      {"an empty text", "", kUnreadable},
      {"white space only", " \n ", kUnreadable},
      {"not XML", "Rarity: RARE", kUnreadable},
      {"an unclosed root", "<x>" + good, kUnreadable},
      {"mismatched tags", "<x>" + good + "</y>", kUnreadable},
      {"a bad attribute", "<x a=1>" + good + "</x>", kUnreadable},
      {"two root elements", "<x>" + good + "</x><x/>", kUnreadable},
      {"text after the root", "<x>" + good + "</x>tail", kUnreadable},
      {"text before the root", "head<x>" + good + "</x>", kUnreadable},
      {"a byte-order mark after the root", "<x>" + good + "</x>\xEF\xBB\xBF", kUnreadable},
      {"a document type declaration", "<!DOCTYPE x><x>" + good + "</x>", kUnreadable},
      {"an entity of the document's own",
       R"(<!DOCTYPE x [<!ENTITY a "aaaaaaaaaa"><!ENTITY b "&a;&a;&a;&a;&a;&a;&a;&a;&a;&a;">]>)"
       R"(<x><Build className="&b;"/><Items><ItemSet/></Items></x>)",
       kUnreadable},
      {"a declaration inside the root", "<x><!DOCTYPE x>" + good + "</x>", kUnreadable},
      {"items but no item set", R"(<x><Build/><Items><Item id="1">Rarity: NORMAL
Cap</Item></Items></x>)",
       kNoGear},
      {"an item set deeper down is none", R"(<x><Build/><Items><g><ItemSet/></g></Items></x>)", kNoGear},
  };
  for (const auto& c : cases) {
    Result<Build> build = read_pob_xml("", c.xml);
    if (!c.error) {
      EXPECT_TRUE(build.ok()) << c.what << ": " << (build.ok() ? "" : build.error());
      continue;
    }
    ASSERT_FALSE(build.ok()) << c.what;
    EXPECT_EQ(build.error(), *c.error) << c.what;
    EXPECT_EQ(build.kind(), ErrorKind::player) << c.what;
  }
}

// The class wanted is the ascendancy where the file has one. The name passed in is the file's
// name, and its inner hyphens stay; only a trailing one, as in "Storm Bow - ", is cut.
TEST(PobXml, EveryRealExportReads) {
  BRINDLET_NEEDS_SHARED_DATA();
  const struct {
    const char* file;
    const char* class_name;
    std::uint32_t level;
    std::size_t gear;  // in its one stage
  } cases[] = {
      {"huntress-amazon-80", "Amazon", 80, 15},
      {"huntress-ritualist-96", "Ritualist", 96, 16},  // and a "Ring 3" that is no slot
      {"mercenary-witchhunter-100", "Witchhunter", 100, 17},
      {"monk-invoker-100", "Invoker", 100, 15},
      {"ranger-deadeye-71", "Deadeye", 71, 6},
      {"warrior-smithofkitava-89", "Smith of Kitava", 89, 12},
      {"warrior-titan-75", "Titan", 75, 3},
      {"witch-90-minimal", "Witch", 90, 0},
      {"witch-bloodmage-80", "Blood Mage", 80, 12},
      {"witch-lich-100", "Lich", 100, 16},
  };
  for (const auto& c : cases) {
    const std::string xml = shared_file(std::string("pob/xml/") + c.file + ".xml");
    ASSERT_FALSE(xml.empty()) << c.file;
    Result<Build> build = read_pob_xml(c.file, xml);
    ASSERT_TRUE(build.ok()) << c.file << ": " << build.error();
    EXPECT_EQ(build->name, c.file);
    EXPECT_EQ(build->class_name, c.class_name) << c.file;
    EXPECT_EQ(build->level, c.level) << c.file;
    ASSERT_EQ(build->stages.size(), 1u) << c.file;
    EXPECT_EQ(build->stage, 0u) << c.file;
    EXPECT_EQ(build->stages[0].name, "") << c.file;
    EXPECT_EQ(build->stages[0].gear.size(), c.gear) << c.file;
  }
}

TEST(PobXml, ARealRareWeaponKeepsItsOwnModsOnly) {
  BRINDLET_NEEDS_SHARED_DATA();
  Result<Build> build = read_pob_xml("", shared_file("pob/xml/huntress-amazon-80.xml"));
  ASSERT_TRUE(build.ok()) << build.error();
  ASSERT_EQ(build->stages.size(), 1u);
  // Points into the build's own gear, so `build` must outlive it. It stays null without a weapon1,
  // which the ASSERT catches before the lines below use it.
  const Gear* bow = nullptr;
  for (const Gear& gear : build->stages[0].gear) {
    if (gear.slot == GearSlot::weapon1) bow = &gear;
  }
  ASSERT_NE(bow, nullptr);
  EXPECT_EQ(bow->base, "Twin Bow");
  EXPECT_EQ(bow->unique, std::nullopt);
  // The rune and its implicit go; the desecrated tag is taken off.
  EXPECT_EQ(bow->mods,
            (std::vector<std::string>{"Adds 1 to 18 Lightning Damage", "Adds 30 to 47 Physical Damage",
                                      "Adds 22 to 32 Fire Damage", "24% increased Attack Speed",
                                      "+4 to Level of all Attack Skills", "Bow Attacks fire an additional Arrow"}));
}

// decode_build_code is given no name, so the class name becomes the build's name, as it does for
// an empty name passed to read_pob_xml. The source must say that the build came from a code.
TEST(PobXml, TheRealCodesDecodeToBuilds) {
  BRINDLET_NEEDS_SHARED_DATA();
  const struct {
    const char* file;
    const char* class_name;
    std::uint32_t level;
    const char* stage;
    std::size_t gear;
  } cases[] = {
      {"witch-90-minimal", "Witch", 90, "", 0},
      {"monk-13-imported", "Monk", 13, "Campaign Start", 12},
      {"sorceress-chronomancer-97", "Chronomancer", 97, "", 15},  // its set is titled "Default"
  };
  for (const auto& c : cases) {
    Result<Build> build = decode_build_code(shared_file(std::string("pob/codes/") + c.file + ".code.txt"));
    ASSERT_TRUE(build.ok()) << c.file << ": " << build.error();
    EXPECT_EQ(build->source, BuildSource::code) << c.file;
    EXPECT_EQ(build->name, c.class_name) << c.file;
    EXPECT_EQ(build->class_name, c.class_name) << c.file;
    EXPECT_EQ(build->level, c.level) << c.file;
    ASSERT_EQ(build->stages.size(), 1u) << c.file;
    EXPECT_EQ(build->stages[0].name, c.stage) << c.file;
    EXPECT_EQ(build->stages[0].gear.size(), c.gear) << c.file;
  }
  // The same stages as the file it was exported from.
  Result<Build> from_code = decode_build_code(shared_file("pob/codes/witch-90-minimal.code.txt"));
  Result<Build> from_file = read_pob_xml("", shared_file("pob/xml/witch-90-minimal.xml"));
  ASSERT_TRUE(from_code.ok() && from_file.ok());
  // The two builds differ in their source, so the stages and the current one are compared, not the
  // builds as wholes.
  EXPECT_EQ(from_code->stages, from_file->stages);
  EXPECT_EQ(from_code->stage, from_file->stage);
}

}  // namespace
}  // namespace brindlet
