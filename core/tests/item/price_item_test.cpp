/*
 * Checks the JSON form of an item in both directions: item_json_text and write_item produce it,
 * read_json followed by read_item takes it back. Two samples feed the cases, an item with many
 * fields filled and the exact text of one whose optional fields are null. Helpers change or remove
 * a single key of the bare text, so that a refusal can be put down to that key. Round trips are
 * judged by item equality, which therefore has a test of its own.
 */
#include "item/item.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace brindlet {
namespace {

// A parse error is moved on unchanged, so a caller sees one kind of Result whether the JSON or the
// item was at fault. read_item must run only after the check, since a failed parse has no value to
// pass.
Result<Item> item_from(const std::string& text) {
  auto parsed = read_json(text);
  if (!parsed) return std::move(parsed).take_error();
  return read_item(*parsed);
}

// Not every field is set: gem_level and stack_size stay empty. The three modifiers differ on
// purpose of coverage: one has only lines, one has all header fields, one has an affix and a tier
// but no lines. The numbers mix whole values such as 274.0 with fractions such as 21.5.
Item full_item() {
  Item item;
  item.item_class = "Body Armours";
  item.rarity = Rarity::rare;
  item.name = "Doom Shell";
  item.base_line = "Vile Robe";
  item.item_level = 79;
  item.quality = 20;
  item.sockets = 2;
  item.requires_level = 65;
  item.note = "~price 3 divine";
  item.corrupted = true;
  item.damage = Damage{15.0, 21.5, 0.0};
  item.properties = {{FactKind::es, 274.0}, {FactKind::spirit, 30.0}, {FactKind::crit, 5.5}};
  item.mods = {
      ItemMod{ModKind::rune, std::nullopt, std::nullopt, std::nullopt, std::nullopt, {"+12% to Lightning Resistance"}},
      ItemMod{ModKind::fractured, Affix::prefix, "Seething", 2u, 35u, {"+94 to maximum Energy Shield"}},
      ItemMod{ModKind::explicit_, Affix::suffix, std::nullopt, 1u, std::nullopt, {}},
  };
  return item;
}

// An item whose every optional field is none: text of 6.101 and 8.108.
const std::string kBareText =
    R"({"class":null,"rarity":"currency","name":"Chaos Orb","base_line":null,"item_level":null,)"
    R"("quality":null,"sockets":0,"gem_level":null,"stack_size":null,"requires_level":null,"note":null,)"
    R"("unidentified":false,"corrupted":false,"mirrored":false,"sanctified":false,)"
    R"("damage":{"physical":0.0,"elemental":0.0,"chaos":0.0},"properties":[],"mods":[]})";

// The text is compared byte for byte, so key order, spacing and the form 0.0 are all part of the
// contract. Empty options are written as null rather than left out, although the reader accepts
// both.
TEST(ItemJson, WritesAllEighteenKeysInOrderWithNulls) {
  Item bare;
  bare.rarity = Rarity::currency;
  bare.name = "Chaos Orb";
  EXPECT_EQ(item_json_text(bare), kBareText);
  auto back = item_from(kBareText);
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, bare);
}

TEST(ItemJson, WritesModsPropertiesAndFloatsInTheirForm) {
  std::string text = item_json_text(full_item());
  // Real numbers keep a decimal point even when whole, so 15 is written 15.0, while integers such
  // as the tier below stay 2.
  EXPECT_NE(text.find(R"("damage":{"physical":15.0,"elemental":21.5,"chaos":0.0})"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("properties":[["es",274.0],["spirit",30.0],["crit",5.5]])"), std::string::npos) << text;
  EXPECT_NE(text.find(R"({"kind":"fractured","affix":"prefix","name":"Seething","tier":2,"increase":35,)"
                      R"("lines":["+94 to maximum Energy Shield"]})"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(R"({"kind":"explicit","affix":"suffix","name":null,"tier":1,"increase":null,"lines":[]})"),
            std::string::npos)
      << text;
  // The compact layout has no line breaks and no blank after a key's colon. The second search
  // works because no string in the sample holds a quote followed by a colon and a blank.
  EXPECT_EQ(text.find('\n'), std::string::npos);
  EXPECT_EQ(text.find("\": "), std::string::npos);
}

TEST(ItemJson, RoundTripsEqual) {
  Item item = full_item();
  auto back = item_from(item_json_text(item));
  ASSERT_TRUE(back) << back.error();
  EXPECT_EQ(*back, item);
  // The indented layout reads back the same.
  JsonWriter w(JsonLayout::indented);
  // Goes through write_item with a writer of its own, since item_json_text gives only the compact
  // layout.
  write_item(w, item);
  auto again = item_from(w.take());
  ASSERT_TRUE(again) << again.error();
  EXPECT_EQ(*again, item);
}

TEST(ItemJson, ArrayFormReadsLikeTheObject) {
  Item item = full_item();
  auto object = read_json(item_json_text(item));
  ASSERT_TRUE(object);
  Json array = Json::array();
  // In the array form a value is known by its place alone, so this list must follow the order in
  // which the writer puts the keys.
  for (const char* key : {"class", "rarity", "name", "base_line", "item_level", "quality", "sockets", "gem_level",
                          "stack_size", "requires_level", "note", "unidentified", "corrupted", "mirrored", "sanctified",
                          "damage", "properties", "mods"}) {
    array.push_back(object->at(key));
  }
  // Fails when the writer gains a key that the list above lacks, which would otherwise go
  // unnoticed.
  ASSERT_EQ(array.size(), object->size());
  auto from_array = read_item(array);
  ASSERT_TRUE(from_array) << from_array.error();
  EXPECT_EQ(*from_array, item);

  Json short_array = array;
  // The length must fit exactly: seventeen values are refused, and so are nineteen, even if the
  // extra one is null.
  short_array.erase(short_array.size() - 1);
  EXPECT_FALSE(read_item(short_array));
  Json long_array = array;
  long_array.push_back(nullptr);
  EXPECT_FALSE(read_item(long_array));

  // Damage as [p, e, c] and a mod as its six values.
  auto mixed = item_from(R"({"rarity":"rare","name":"N","sockets":0,"unidentified":false,"corrupted":false,)"
                         R"("mirrored":false,"sanctified":false,"damage":[1,2.5,0],"properties":[],)"
                         R"("mods":[["rune",null,null,null,null,["a"]]]})");
  ASSERT_TRUE(mixed) << mixed.error();
  EXPECT_EQ(mixed->damage, (Damage{1.0, 2.5, 0.0}));
  ASSERT_EQ(mixed->mods.size(), 1u);
  EXPECT_EQ(mixed->mods[0].kind, ModKind::rune);
  // The short forms are strict too: two damage values instead of three are refused here, and below
  // a modifier with five values instead of six, its lines missing.
  EXPECT_FALSE(read_item(*read_json(R"({"rarity":"rare","name":"N","sockets":0,"unidentified":false,)"
                                    R"("corrupted":false,"mirrored":false,"sanctified":false,)"
                                    R"("damage":[1,2.5],"properties":[],"mods":[]})")));
  EXPECT_FALSE(read_item(*read_json(R"({"rarity":"rare","name":"N","sockets":0,"unidentified":false,)"
                                    R"("corrupted":false,"mirrored":false,"sanctified":false,)"
                                    R"("damage":[1,2,3],"properties":[],"mods":[["rune",null,null,null,null]]})")));
}

// Replaces the value of one key of the bare item's text.
std::string with(const std::string& key, const std::string& value) {
  auto j = *read_json(kBareText, {Duplicates::refuse, {}, false});
  // The value is JSON text, so a string needs its own quotes, and it must parse because the result
  // is used unchecked. A key the bare text lacks is added, which the test with "league" relies on.
  j[key] = *read_json(value);
  return write_json(j);
}

// Leaves the key out altogether, which is a different case from setting it to null.
std::string without(const std::string& key) {
  auto j = *read_json(kBareText);
  j.erase(key);
  return write_json(j);
}

TEST(ItemJson, RequiredAndOptionalKeys) {
  for (const char* key :
       {"class", "base_line", "item_level", "quality", "gem_level", "stack_size", "requires_level", "note"}) {
    auto r = item_from(without(key));
    EXPECT_TRUE(r) << key << ": " << r.error();
  }
  // Together with the eight optional keys above, these ten make up the eighteen. The error must
  // name the missing key in backquotes, so a message about some other key does not pass.
  for (const char* key : {"rarity", "name", "sockets", "unidentified", "corrupted", "mirrored", "sanctified", "damage",
                          "properties", "mods"}) {
    auto r = item_from(without(key));
    ASSERT_FALSE(r) << key;
    EXPECT_NE(r.error().find(std::string("`") + key + "`"), std::string::npos) << r.error();
  }
  // Inside damage all three numbers are looked for, and inside a modifier both kind and lines. The
  // remaining modifier keys may be absent.
  auto no_chaos = item_from(with("damage", R"({"physical":10,"elemental":0})"));
  ASSERT_FALSE(no_chaos);
  EXPECT_NE(no_chaos.error().find("chaos"), std::string::npos);
  auto mod_without_lines = item_from(with("mods", R"([{"kind":"rune"}])"));
  ASSERT_FALSE(mod_without_lines);
  EXPECT_NE(mod_without_lines.error().find("lines"), std::string::npos);
  EXPECT_FALSE(item_from(with("mods", R"([{"lines":[]}])")));
}

// One row of the table: the value, as JSON text, is put under the key of the bare item, and reads
// tells whether the item must still be accepted.
struct ValueCase {
  const char* key;
  const char* value;
  bool reads;
};

class ItemValues : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ItemValues, FollowTheValueRules) {
  const auto& c = GetParam();
  auto r = item_from(with(c.key, c.value));
  EXPECT_EQ(r.ok(), c.reads) << c.key << " = " << c.value << (r ? "" : ": " + r.error());
}

// Integers must be written as such and fit 32 bits: 4294967295 reads, while 4294967296, 3.0 and
// 3e0 do not. Null passes only for optional keys. An enum may be a string or an object with
// exactly one key, and its case counts. A property is a pair, no shorter and no longer, with a
// known name and a number. Unknown keys such as "fire" are passed over.
INSTANTIATE_TEST_SUITE_P(
    Table, ItemValues,
    ::testing::Values(
        ValueCase{"item_level", "3", true}, ValueCase{"item_level", "3.0", false}, ValueCase{"item_level", "-1", false},
        ValueCase{"item_level", "4294967296", false}, ValueCase{"item_level", "4294967295", true},
        ValueCase{"item_level", "null", true}, ValueCase{"item_level", "3e0", false},
        ValueCase{"item_level", "\"3\"", false}, ValueCase{"sockets", "null", false}, ValueCase{"sockets", "2", true},
        ValueCase{"name", "null", false}, ValueCase{"name", "5", false}, ValueCase{"class", "null", true},
        ValueCase{"class", "\"Rings\"", true}, ValueCase{"class", "[]", false}, ValueCase{"corrupted", "null", false},
        ValueCase{"corrupted", "1", false}, ValueCase{"corrupted", "\"true\"", false},
        ValueCase{"rarity", "\"Rare\"", false}, ValueCase{"rarity", "\"rare\"", true},
        ValueCase{"rarity", R"({"rare":null})", true}, ValueCase{"rarity", R"({"rare":null,"magic":null})", false},
        ValueCase{"rarity", "{}", false}, ValueCase{"rarity", "\"legendary\"", false},
        ValueCase{"properties", "null", false}, ValueCase{"properties", "{}", false},
        ValueCase{"properties", R"([["pdps",12]])", true}, ValueCase{"properties", R"([["pdps"]])", false},
        ValueCase{"properties", R"([["pdps",12,1]])", false}, ValueCase{"properties", R"([["life",12]])", false},
        ValueCase{"properties", R"([["ar",null]])", false}, ValueCase{"properties", R"([{"ar":null}])", false},
        ValueCase{"damage", R"({"physical":10,"elemental":0,"chaos":2.5,"fire":1})", true},
        ValueCase{"damage", R"({"physical":"10","elemental":0,"chaos":0})", false},
        ValueCase{"mods", R"([{"kind":"rune","lines":["a"]}])", true},
        ValueCase{"mods", R"([{"kind":"rune","affix":null,"lines":[]}])", true},
        ValueCase{"mods", R"([{"kind":"rune","affix":"infix","lines":[]}])", false},
        ValueCase{"mods", R"([{"kind":"runic","lines":[]}])", false},
        ValueCase{"mods", R"([{"kind":"rune","tier":"2","lines":[]}])", false},
        ValueCase{"mods", R"([{"kind":"rune","lines":[1]}])", false}, ValueCase{"mods", "null", false}));

TEST(ItemJson, ReadsTheValuesItWasGiven) {
  auto r = item_from(with("damage", R"({"physical":10,"elemental":0,"chaos":2.5,"fire":1})"));
  ASSERT_TRUE(r);
  // Damage lists physical, elemental, chaos in that order, so the 2.5 comes last. The unknown
  // "fire" is not added to any of them.
  EXPECT_EQ(r->damage, (Damage{10.0, 0.0, 2.5}));
  auto p = item_from(with("properties", R"([["pdps",12]])"));
  ASSERT_TRUE(p);
  EXPECT_EQ(p->properties, (std::vector<ItemProperty>{{FactKind::pdps, 12.0}}));
  auto m = item_from(with("mods", R"([{"kind":"rune","lines":["+10% to Fire Resistance"],"extra":{"x":1}}])"));
  ASSERT_TRUE(m);
  ASSERT_EQ(m->mods.size(), 1u);
  EXPECT_EQ(
      m->mods[0],
      (ItemMod{ModKind::rune, std::nullopt, std::nullopt, std::nullopt, std::nullopt, {"+10% to Fire Resistance"}}));
  auto unknown = item_from(with("league", R"({"deep":[1,2,{"x":null}]})"));
  EXPECT_TRUE(unknown) << unknown.error();
}

TEST(ItemJson, RepeatedKeyInTheTextIsRefused) {
  std::string text = kBareText;
  // Position 1 is just behind the opening brace, so the object holds "name" twice. Without the
  // refusal one of the two names would win silently.
  text.insert(1, R"("name":"Exalted Orb",)");
  EXPECT_FALSE(item_from(text));
}

TEST(ItemEquality, NaNNeverEquals) {
  Item a = full_item();
  Item b = a;
  // Shows that the copies are equal beforehand, so the NaN set next is the only thing that can
  // part them.
  EXPECT_EQ(a, b);
  a.damage.physical = std::numeric_limits<double>::quiet_NaN();
  b.damage.physical = a.damage.physical;
  EXPECT_NE(a, b);
  // Both are reset, because a NaN left in either would make the next comparison pass whatever the
  // tier.
  b = a = full_item();
  b.mods[1].tier = 3;
  EXPECT_NE(a, b);
}

TEST(ItemJson, NonFiniteIsWrittenAsNullAndNeverReadBack) {
  Item item = full_item();
  item.damage.chaos = std::numeric_limits<double>::infinity();
  std::string text = item_json_text(item);
  EXPECT_NE(text.find(R"("chaos":null)"), std::string::npos) << text;
  EXPECT_FALSE(item_from(text));  // a null real number does not read
  // Huge literals are refused by the reader instead of becoming infinities.
  std::string huge = kBareText;
  // The 14 characters replaced are the key with its quotes, the colon and 0.0. The new literal
  // lies far above the largest double, about 1.8e308.
  huge.replace(huge.find(R"("physical":0.0)"), 14, R"("physical":1e999)");
  EXPECT_FALSE(item_from(huge));
}

}  // namespace
}  // namespace brindlet
