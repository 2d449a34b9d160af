/*
 * Checks how a fetch answer becomes the rows a market table shows, and how rows are marked against
 * the stats searched for. Sample answers from files go through rows_of_file(), while small
 * hand-written items go through row_of(), which wraps them in a minimal listing; both use
 * read_market_fetch_answer. Later tests take the parts of a row in turn: text markup, properties,
 * names, requirements, modifier lines and totals. Marking is a separate step that changes finished
 * rows in place, and it relies on the stat id each modifier line received while being read.
 */
#include "market/market_rows.h"

#include <gtest/gtest.h>

#include <string>

#include "support/test_files.h"

namespace brindlet {
namespace {

const std::string kSamples = std::string(BRINDLET_TEST_DATA) + "/trade2/samples/ee2/";

// Wraps an item in a listing with just a time and a seller, so price, whisper, online and instant
// keep their empty values and what differs between rows comes from the item.
MarketListing row_of(const Json& item) {
  Json listing = {{"indexed", "2026-12-30T10:00:00Z"}, {"account", {{"name", "seller"}}}};
  auto rows =
      read_market_fetch_answer(write_json(Json{{"result", {{{"id", "a"}, {"listing", listing}, {"item", item}}}}}));
  EXPECT_TRUE(rows.ok());
  // The list is reached through a pointer that is null on failure, because EXPECT does not stop
  // the function and value() must not be used on a failed result.
  auto* list = (rows.ok() ? &rows.value() : nullptr);
  EXPECT_TRUE(list && list->size() == 1);
  // A default row lets the calling test carry on and report its own mismatches.
  return list && list->size() == 1 ? (*list)[0] : MarketListing{};
}

// Writes the row the way it leaves the program, so that one string comparison covers the fields
// and their order.
std::string row_json(const MarketListing& row) {
  JsonWriter w;
  write_market_listing(w, row);
  return w.take();
}

// A file that gives no rows is reported by name, and the empty list then fails the caller's size
// check before any row is indexed.
std::vector<MarketListing> rows_of_file(const std::string& name) {
  auto rows = read_market_fetch_answer(testing::read_file(kSamples + name));
  EXPECT_TRUE(rows.ok()) << name;
  auto* list = (rows.ok() ? &rows.value() : nullptr);
  return list ? *list : std::vector<MarketListing>{};
}

TEST(MarketRows, RealAnswerInPersonListing) {
  auto rows = rows_of_file("fetch-standard-7-items.json");
  ASSERT_EQ(rows.size(), 7u);
  // The whisper piece uses the delimiter R"x( because its text contains a parenthesis followed by
  // a quote, which would end a plain raw string early. In the totals, resistance 47 is 24
  // lightning plus 23 chaos, and es is 381, the item's Energy Shield, rather than the 28 from its
  // modifier line. A line with two tiers shows both, as "P4 P6".
  EXPECT_EQ(
      row_json(rows[0]),
      R"({"id":"7f42e4abaea0b892bba7c57cf34a8e2a563ea45ae9ab056a3b09a80564b774ae",)"
      R"("price":{"amount":1.0,"currency":"divine"},"seller":"Ptatot#6545","online":true,"instant":false,)"
      R"("indexed":"2025-01-19T06:46:41Z","whisper":"@WangPing Hi, I would like to buy your Apocalypse Hide )"
      R"x(Expert Waxed Jacket listed for 1 divine in Standard (stash tab \"> 1 DIV\"; position: left 11, top 1)",)x"
      R"("name":"Apocalypse Hide","base":"Expert Waxed Jacket","rarity":"rare","item_level":79,"requires":"65",)"
      R"("needs":["86 Dex","86 Int"],"marks":[],"properties":[{"name":"Quality","values":[["+20%",1]]},)"
      R"({"name":"Evasion","values":[["965",1]]},{"name":"Energy Shield","values":[["381",1]]}],)"
      R"("mods":[{"text":"40% increased Armour, Evasion and Energy Shield","kind":"rune","tier":"","wanted":false},)"
      R"({"text":"+59 to Evasion Rating","kind":"explicit","tier":"P5","wanted":false},)"
      R"({"text":"+28 to maximum Energy Shield","kind":"explicit","tier":"P5","wanted":false},)"
      R"({"text":"106% increased Evasion and Energy Shield","kind":"explicit","tier":"P4 P6","wanted":false},)"
      R"({"text":"+48 to maximum Life","kind":"explicit","tier":"P6","wanted":false},)"
      R"({"text":"+24% to Lightning Resistance","kind":"explicit","tier":"S4","wanted":false},)"
      R"({"text":"+23% to Chaos Resistance","kind":"explicit","tier":"S5","wanted":false},)"
      R"({"text":"+267 to Stun Threshold","kind":"explicit","tier":"S10","wanted":false}],)"
      R"("totals":[["resistance",47.0],["life",48.0],["es",381.0]]})");
}

TEST(MarketRows, RealAnswerInstantListings) {
  // The rows are picked by position in the sample, so replacing that file means choosing the
  // indexes and values below again.
  auto rows = rows_of_file("fetch-fate-of-the-vaal-20-items.json");
  ASSERT_EQ(rows.size(), 20u);
  const MarketListing& maul = rows[1];
  EXPECT_EQ(maul.base, "Crumbling Maul");
  EXPECT_TRUE(maul.listing.instant);
  EXPECT_FALSE(maul.listing.whisper);
  // The number of totals is asserted first, as the next lines index them. They come in a fixed
  // order, dps, pdps, edps, and add up: 90.2 + 41.25 = 131.45. The comparison is of exact doubles,
  // so a rounding step on the way would show up here.
  ASSERT_EQ(maul.totals.size(), 3u);
  EXPECT_EQ(maul.totals[0], std::make_pair(TotalKind::dps, 131.45));
  EXPECT_EQ(maul.totals[1], std::make_pair(TotalKind::pdps, 90.2));
  EXPECT_EQ(maul.totals[2], std::make_pair(TotalKind::edps, 41.25));
  EXPECT_EQ(maul.mods.front().kind, ModKind::implicit);

  const MarketListing& sceptre = rows[11];
  ASSERT_FALSE(sceptre.mods.empty());
  // A granted skill stands first among the lines and has neither a tier nor a stat id.
  EXPECT_EQ(sceptre.mods[0], (ListingMod{"Grants Skill Level 16 Fulmination", ModKind::skill, "", false, ""}));
  EXPECT_EQ(sceptre.mods[2].text, "Allies in your Presence deal 59% increased Damage");
  ASSERT_EQ(sceptre.properties.size(), 1u);
  EXPECT_EQ(sceptre.properties[0], (ListingProperty{"Spirit", {{"100", 0}}}));
  EXPECT_EQ(sceptre.requires_level, "66");
  // Needs put the value before the name, while the required level has a field of its own and is
  // not repeated here.
  EXPECT_EQ(sceptre.needs, std::vector<std::string>{"116 Int"});

  EXPECT_EQ(rows[15].rarity, Rarity::other);  // no "rarity" at all
  EXPECT_EQ(rows[16].rarity, Rarity::normal);
  EXPECT_TRUE(rows[16].mods.empty());  // "logbookMods" is no kind of line shown
  EXPECT_EQ(rows[17].marks, std::vector<std::string>{"Corrupted"});
  EXPECT_EQ(rows[17].rarity, Rarity::rare);
}

TEST(MarketRows, RealAnswerTiersStatsAndWantedLines) {
  auto rows = rows_of_file("fetch-standard-7-items.json");
  ASSERT_EQ(rows.size(), 7u);
  const MarketListing& crossbow = rows[1];
  ASSERT_EQ(crossbow.mods.size(), 8u);
  // The last field is the stat id, which keeps the prefix of its source, here "rune.". Tiers stay
  // empty for rune, implicit and enchant lines in this sample.
  EXPECT_EQ(crossbow.mods[0],
            (ListingMod{"40% increased Physical Damage", ModKind::rune, "", false, "rune.stat_1509134228"}));
  EXPECT_EQ(crossbow.mods[1], (ListingMod{"Grenade Skills Fire an additional Projectile", ModKind::implicit, "", false,
                                          "implicit.stat_1980802737"}));
  EXPECT_EQ(crossbow.mods[3],
            (ListingMod{"Adds 20 to 36 Physical Damage", ModKind::explicit_, "P7", false, "explicit.stat_1940865751"}));
  EXPECT_EQ(crossbow.mods[7], (ListingMod{"Leeches 6.68% of Physical Damage as Life", ModKind::explicit_, "S2", false,
                                          "explicit.stat_55876295"}));
  EXPECT_EQ(rows[5].mods[1].tier, "P6 P4");  // one line of two sources
  EXPECT_EQ(rows[6].mods[0], (ListingMod{"Corrupted Blood cannot be inflicted on you", ModKind::enchant, "", false,
                                         "enchant.stat_1658498488"}));

  // Neither stat has bounds, yet lines are marked, so marking asks which stat a line has and not
  // how high it rolled. The pseudo stat has to find lines that carry ordinary ids.
  MarketStat lightning{
      "pseudo.pseudo_total_lightning_resistance", {}, "t", ModKind::pseudo, std::nullopt, std::nullopt, true};
  MarketStat life{"explicit.stat_3299347043", {}, "t", ModKind::explicit_, std::nullopt, std::nullopt, true};
  // Changes the rows in place, so it must run before the loop that collects the marked texts.
  mark_wanted_mods({lightning, life}, rows);
  std::vector<std::string> wanted;
  for (const auto& row : rows)
    for (const auto& mod : row.mods)
      if (mod.wanted) wanted.push_back(mod.text);
  // The texts follow row order and then line order, so the order of the stats passed in plays no
  // part.
  EXPECT_EQ(wanted, (std::vector<std::string>{"+48 to maximum Life", "+24% to Lightning Resistance",
                                              "+92 to maximum Life", "+35% to Lightning Resistance"}));

  auto vaal = rows_of_file("fetch-fate-of-the-vaal-20-items.json");
  ASSERT_EQ(vaal.size(), 20u);
  const MarketListing& relic = vaal[12];
  ASSERT_EQ(relic.mods.size(), 2u);
  // The kind and the id prefix are independent: this line is shown as explicit although its id
  // begins with "sanctum.".
  EXPECT_EQ(relic.mods[0], (ListingMod{"Monsters deal 7% reduced Damage", ModKind::explicit_, "P2", false,
                                       "sanctum.stat_1890519597"}));
  const MarketListing& waystone = vaal[17];
  ASSERT_EQ(waystone.mods.size(), 9u);
  EXPECT_EQ(waystone.mods[4],
            (ListingMod{"Monsters are Armoured", ModKind::explicit_, "P1", false, "explicit.stat_2539290279"}));
  EXPECT_EQ(vaal[18].mods[0], (ListingMod{"Used when you take Cold damage from a Hit", ModKind::implicit, "", false,
                                          "implicit.stat_2994271459"}));
}

TEST(MarketRows, StringLinesWithoutHashesKeepTheirText) {
  auto chest =
      *read_json(testing::read_file(std::string(BRINDLET_TEST_DATA) + "/trade2/samples/api-item-chest-rare.json"));
  // This item's lines are plain strings without hashes. They still become rows with cleaned text,
  // but with no tier and no stat id, so they cannot be marked as wanted.
  MarketListing row = row_of(chest);
  ASSERT_EQ(row.mods.size(), 7u);
  EXPECT_EQ(row.mods[0], (ListingMod{"+1 to Level of all Corrupted Skill Gems", ModKind::implicit, "", false, ""}));
  EXPECT_EQ(row.mods[1],
            (ListingMod{"71% increased Armour, Evasion and Energy Shield", ModKind::explicit_, "", false, ""}));
  EXPECT_EQ(row.totals, (std::vector<std::pair<TotalKind, double>>{{TotalKind::es, 191}}));

  // Hashes for only the first line: the second keeps its text alone.
  auto item = *read_json(R"({"explicitMods": ["+[Spirit] 30", "[Fire|Fire] line"],
    "extended": {"hashes": {"explicit": [["explicit.stat_9", [0]]]},
                 "mods": {"explicit": [{"tier": "P1", "magnitudes": [{"hash": "explicit.stat_9"}]}]}}})");
  // The first line takes its id and tier P1 from `extended`, where the hash entry refers to it by
  // index 0. The second has no such entry and must not borrow the first one's data.
  EXPECT_EQ(row_of(item).mods,
            (std::vector<ListingMod>{{"+Spirit 30", ModKind::explicit_, "P1", false, "explicit.stat_9"},
                                     {"Fire line", ModKind::explicit_, "", false, ""}}));
}

TEST(MarketRows, AnswerErrorsAndNullEntries) {
  // An error sent by the site keeps its code and message inside the failure, so callers can tell
  // it from an answer that could not be read.
  auto site = read_market_fetch_answer(R"({"error":{"code":2,"message":"Invalid query"}})");
  ASSERT_FALSE(site.ok());
  EXPECT_EQ(site_error_body(site.failure()), (ApiErrorBody{2, "Invalid query"}));
  // The null alone would be skipped; it is the entry without a listing that makes the whole answer
  // unreadable.
  auto broken = read_market_fetch_answer(R"({"result":[null,{"id":"a"}]})");
  ASSERT_FALSE(broken.ok());
  EXPECT_EQ(broken.kind(), ErrorKind::unreadable);
  auto nulls =
      read_market_fetch_answer(R"({"result":[null,{"id":"b","listing":{"account":{"name":"x"}},"item":{}},null]})");
  ASSERT_TRUE(nulls.ok());
  // Null entries are dropped, so three results give one row and a row's index need not equal its
  // place in the answer.
  ASSERT_EQ(nulls.value().size(), 1u);
  EXPECT_EQ(nulls.value()[0].listing.id, "b");
  auto none = read_market_fetch_answer(R"({"result":[]})");
  EXPECT_TRUE(none.value().empty());
}

TEST(MarketRows, EmptyOrMistypedItemGivesABareRow) {
  // Spells out each key, because empty fields are still written: as null, an empty string or an
  // empty list, depending on the field.
  const std::string bare =
      R"({"id":"a","price":null,"seller":"seller","online":false,"instant":false,)"
      R"("indexed":"2026-12-30T10:00:00Z","whisper":null,"name":"","base":"","rarity":"other",)"
      R"("item_level":null,"requires":null,"needs":[],"marks":[],"properties":[],"mods":[],"totals":[]})";
  EXPECT_EQ(row_json(row_of(Json::object())), bare);
  // Each field here has the wrong type or shape. Flags are not converted, so `identified` as 0
  // does not mean unidentified and `corrupted` as 1 does not mean corrupted; `ilvl` as the string
  // "80" is not taken for a number.
  auto mistyped = *read_json(R"({"name":null,"typeLine":["x"],"rarity":{},"ilvl":"80","identified":0,
    "corrupted":1,"duplicated":"true","requirements":{"name":"Level"},"properties":[null,1,"x",[],{"name":[]},
    {"name":"Armour","values":{}},{"name":"Armour","values":[[]]}],"grantedSkills":{"name":"x"},
    "explicitMods":[null,1,[],{"description":5},{"hash":"explicit.stat_1"}],"implicitMods":"line",
    "extended":[],"sockets":{}})");
  // Bad fields are treated as absent, one by one, and do not refuse the answer; the result must
  // match the empty item exactly.
  EXPECT_EQ(row_json(row_of(mistyped)), bare);
}

TEST(MarketRows, MarkupText) {
  // A bracket pair is replaced by the text after its last "|", or by its whole content if it has
  // none. Brackets without a partner stay as they are. Pairs do not nest: in "[a[b]c]" the first
  // "[" closes at the first "]", giving "a[b", and the rest "c]" follows, hence "a[bc]".
  const std::pair<const char*, const char*> cases[] = {
      {"[Spirit|Spirits] of [Fire]", "Spirits of Fire"},
      {"[A|B|C]", "C"},
      {"5 [x", "5 [x"},
      {"a] b", "a] b"},
      {"[|]x", "x"},
      {"[]", ""},
      {"[a[b]c]", "a[bc]"},
      {"+28 to maximum [EnergyShield|Energy Shield]", "+28 to maximum Energy Shield"},
      {"Monsters are [MonsterExtraArmour1|Armoured]", "Monsters are Armoured"},
      {"[Allies|Allies] in your [Presence|Presence]", "Allies in your Presence"},
      {"plain", "plain"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(markup_text(in), out) << in;
}

TEST(MarketRows, PropertiesAndTheirLines) {
  struct Case {
    const char* property;
    // Empty when the property is expected to give no row at all.
    std::optional<ListingProperty> row;
  };
  // With placeholders in the name, the values move into it and the value list ends up empty. A
  // value that cannot be read fills its place with nothing, so "{0} {1} {2}" with a bad middle
  // gives "a  C" with two spaces. An empty name is replaced by the joined values, "12, 15". The
  // number after a value's text falls back to 0 when it is missing, negative or not an integer, so
  // 1.0 gives 0 while 7 stays 7.
  const Case cases[] = {
      {R"({"name":"[Quality]","values":[["+20%",1]]})", ListingProperty{"Quality", {{"+20%", 1}}}},
      {R"({"name":"Evasion Rating","values":[["120",1]]})", ListingProperty{"Evasion", {{"120", 1}}}},
      {R"({"name":"Bow","values":[]})", std::nullopt},
      {R"({"name":"Bow"})", std::nullopt},
      {R"({"values":[["1",0]]})", std::nullopt},
      {R"({"name":5,"values":[["1",0]]})", std::nullopt},
      {R"({"name":"Has {0} of {1} Charges","values":[["3",0],["5",0]]})", ListingProperty{"Has 3 of 5 Charges", {}}},
      {R"({"name":"{0} {1} {2}","values":[["a",0],[7],["[c|C]",0]]})", ListingProperty{"a  C", {}}},
      {R"({"name":"","values":[["12",0],["15",0]]})", ListingProperty{"12, 15", {}}},
      {R"({"name":"Damage","values":[["9",1.0],["9"],["1-2",-1],[],5,["3",7]]})",
       ListingProperty{"Damage", {{"9", 0}, {"9", 0}, {"1-2", 0}, {"3", 7}}}},
  };
  for (const auto& c : cases) {
    MarketListing row = row_of(Json{{"properties", {*read_json(c.property)}}});
    if (c.row) {
      // ASSERT, as properties[0] is read on the next line.
      ASSERT_EQ(row.properties.size(), 1u) << c.property;
      EXPECT_EQ(row.properties[0], *c.row) << c.property;
    } else {
      EXPECT_TRUE(row.properties.empty()) << c.property;
    }
  }
  // Without placeholders the value is put after the name with a space; this is the form granted
  // skills take.
  EXPECT_EQ(property_line(*read_json(R"({"name":"Grants Skill","values":[["Level 10 Fireball",0]]})")),
            "Grants Skill Level 10 Fireball");
  // The bare "b" is skipped because a value has to be an array that starts with text; markup in
  // the others is resolved before joining.
  EXPECT_EQ(value_text(*read_json(R"({"values":[["a",0],"b",["[x|y]",1]]})")), "a, y");
  EXPECT_FALSE(value_text(*read_json(R"({"values":[[1,0]]})")));
  // The argument must be the object that holds `values`, not the values array itself.
  EXPECT_FALSE(value_text(*read_json(R"([["a",0]])")));
}

TEST(MarketRows, NamesRarityLevelAndMarks) {
  struct Case {
    const char* item;
    const char* name;
    const char* base;
    Rarity rarity;
    std::optional<std::uint64_t> item_level;
    std::vector<std::string> marks;
  };
  // Rarity ignores case and markup, and an unknown word gives `other`. The item level must be a
  // positive integer: 0, -3, 82.0 and "82" all give none. Marks need a real true, or a real false
  // for `identified`, and appear in a fixed order whatever the order of the keys, as the last case
  // shows. The `duplicated` flag is shown as "Mirrored".
  const Case cases[] = {
      {R"({"name":"[A|Doom] Halo","typeLine":"Plate Helm","rarity":"Unique","ilvl":82})",
       "Doom Halo",
       "Plate Helm",
       Rarity::unique,
       82,
       {}},
      {R"({"rarity":"[Normal]","ilvl":0,"name":7})", "", "", Rarity::normal, std::nullopt, {}},
      {R"({"rarity":"Foil","ilvl":-3})", "", "", Rarity::other, std::nullopt, {}},
      {R"({"rarity":"MAGIC","ilvl":82.0})", "", "", Rarity::magic, std::nullopt, {}},
      {R"({"rarity":5,"ilvl":"82"})", "", "", Rarity::other, std::nullopt, {}},
      {R"({"duplicated":true,"identified":false})", "", "", Rarity::other, std::nullopt, {"Mirrored", "Unidentified"}},
      {R"({"corrupted":"yes","identified":true,"sanctified":null})", "", "", Rarity::other, std::nullopt, {}},
      {R"({"identified":false,"desecrated":true,"sanctified":true,"duplicated":true,"corrupted":true})",
       "",
       "",
       Rarity::other,
       std::nullopt,
       {"Corrupted", "Mirrored", "Sanctified", "Desecrated", "Unidentified"}},
  };
  for (const auto& c : cases) {
    // The item is parsed from text and not built in C++, so 82 and 82.0 reach the reader as
    // different number types.
    MarketListing row = row_of(*read_json(c.item));
    EXPECT_EQ(row.name, c.name) << c.item;
    EXPECT_EQ(row.base, c.base) << c.item;
    EXPECT_EQ(row.rarity, c.rarity) << c.item;
    EXPECT_EQ(row.item_level, c.item_level) << c.item;
    EXPECT_EQ(row.marks, c.marks) << c.item;
  }
}

TEST(MarketRows, Requirements) {
  struct Case {
    const char* requirements;
    std::optional<std::string> level;
    std::vector<std::string> needs;
  };
  // The first entry named exactly "Level" settles the level: a second one with 70 is ignored, even
  // if the first has no value, and it does not turn into a need either. Lower-case "level" is an
  // ordinary need, "3 level". Entries without a name or a value are left out.
  const Case cases[] = {
      {R"([{"name":"Level","values":[["65",0]]},{"name":"Str","values":[["120",0]]},{"name":"Dex","values":[]}])",
       "65",
       {"120 Str"}},
      {R"([{"name":"Level","values":[["65",0]]},{"name":"Level","values":[["70",0]]},{"name":"[Strength|Str]","values":[["9",1]]}])",
       "65",
       {"9 Str"}},
      {R"([{"name":"Level","values":[]},{"name":"Level","values":[["70",0]]}])", std::nullopt, {}},
      {R"([7,{"name":"level","values":[["3",0]]},{"values":[["4",0]]}])", std::nullopt, {"3 level"}},
  };
  for (const auto& c : cases) {
    MarketListing row = row_of(Json{{"requirements", *read_json(c.requirements)}});
    // The level remains text, "65", because it is taken from the value's text and not converted.
    EXPECT_EQ(row.requires_level, c.level) << c.requirements;
    EXPECT_EQ(row.needs, c.needs) << c.requirements;
  }
}

TEST(MarketRows, ModifierLinesInKindOrder) {
  // The keys are deliberately not in display order, and the item mixes lines that must appear with
  // ones that must not: pseudo and utility lists, a list that is no array, lines without a
  // description and a granted skill without values.
  auto item = *read_json(R"({
    "implicitMods": ["+10 to [Strength]"],
    "pseudoMods": ["+30% total Resistance"],
    "craftedMods": [{"description": "crafted line", "hash": "crafted.stat_1"}],
    "explicitMods": [
      {"description": "+[Spirit] 30", "hash": "explicit.stat_9", "mods": [{"tier": "P1"}, {"tier": ""}, {"tier": "S2"}]},
      {"description": "no hash"},
      {"hash": "explicit.stat_8"},
      {"description": "tier of another type", "hash": "explicit.stat_7", "mods": [{"tier": 3}]},
      5,
      "plain line"],
    "enchantMods": ["enchanted"],
    "grantedSkills": [{"name": "Grants Skill", "values": [["Level 10 Fireball", 0]]}, {"name": "Empty"}],
    "utilityMods": ["not shown"],
    "sanctumMods": "not an array"
  })");
  MarketListing row = row_of(item);
  // Lines are grouped by kind, skill, enchant, implicit, explicit, crafted, and keep their own
  // order within a kind. Empty tiers are skipped when joining, so P1, "" and S2 give "P1 S2", and
  // a tier that is no string is ignored. A crafted line stays crafted in kind, but its id is
  // rewritten with the explicit prefix.
  const std::vector<ListingMod> expected{
      {"Grants Skill Level 10 Fireball", ModKind::skill, "", false, ""},
      {"enchanted", ModKind::enchant, "", false, ""},
      {"+10 to Strength", ModKind::implicit, "", false, ""},
      {"+Spirit 30", ModKind::explicit_, "P1 S2", false, "explicit.stat_9"},
      {"no hash", ModKind::explicit_, "", false, ""},
      {"tier of another type", ModKind::explicit_, "", false, "explicit.stat_7"},
      {"plain line", ModKind::explicit_, "", false, ""},
      {"crafted line", ModKind::crafted, "", false, "explicit.stat_1"},
  };
  EXPECT_EQ(row.mods, expected);
}

TEST(MarketRows, TotalsAboveZeroOnly) {
  auto item = *read_json(R"({"extended":{"dps":0,"es":40},"explicitMods":[
    {"description":"+20% to Fire Resistance","hash":"explicit.stat_3372524247"},
    {"description":"+10% to Cold and Lightning Resistances","hash":"explicit.stat_4277795662"}]})");
  MarketListing armour = row_of(item);
  ASSERT_EQ(armour.totals.size(), 2u);
  // The line for two resistances counts once for each: 20 + 10 + 10 = 40. The dps of 0 gets no
  // entry, and es takes its 40 from `extended`.
  EXPECT_EQ(armour.totals[0], std::make_pair(TotalKind::resistance, 40.0));
  EXPECT_EQ(armour.totals[1], std::make_pair(TotalKind::es, 40.0));
  MarketListing weapon = row_of(*read_json(R"({"extended":{"dps":100.5,"pdps":100.5}})"));
  // With dps and pdps equal there is no third entry for edps, in line with leaving out totals that
  // are not above zero.
  ASSERT_EQ(weapon.totals.size(), 2u);
  EXPECT_EQ(weapon.totals[0], std::make_pair(TotalKind::dps, 100.5));
  EXPECT_EQ(weapon.totals[1], std::make_pair(TotalKind::pdps, 100.5));
}

TEST(WantedMarks, StatMatchTable) {
  struct Case {
    const char* mod;
    const char* wanted;
    bool match;
  };
  // A line without an id matches nothing, not even an empty wanted id. The explicit, crafted and
  // fractured prefixes count as the same, as does a leading "stat.", but implicit is kept apart. A
  // pseudo total matches the stats that feed it, so one line can match several: stat_4080418644
  // counts towards both life and attributes. The last two rows show that equal pseudo ids do not
  // settle it alone: life fails against itself while strength matches.
  const Case cases[] = {
      {"", "explicit.stat_1", false},
      {"", "", false},
      {"explicit.stat_1", "explicit.stat_1", true},
      {"explicit.stat_1", "crafted.stat_1", true},
      {"explicit.stat_1", "stat.fractured.stat_1", true},
      {"explicit.stat_1", "implicit.stat_1", false},
      {"explicit.stat_4277795662", "pseudo.pseudo_total_cold_resistance", true},
      {"explicit.stat_4277795662", "pseudo.pseudo_total_fire_resistance", false},
      {"explicit.stat_2923486259", "pseudo.pseudo_total_elemental_resistance", false},
      {"explicit.stat_2923486259", "pseudo.pseudo_total_resistance", true},
      {"explicit.stat_3372524247", "pseudo.pseudo_total_elemental_resistance", true},
      {"explicit.stat_4080418644", "pseudo.pseudo_total_life", true},
      {"explicit.stat_4080418644", "pseudo.pseudo_total_attributes", true},
      {"explicit.stat_4080418644", "pseudo.pseudo_total_mana", false},
      {"explicit.stat_328541901", "pseudo.pseudo_total_mana", true},
      {"explicit.stat_3299347043", "pseudo.pseudo_total_attributes", false},
      {"explicit.stat_3489782002", "pseudo.pseudo_total_energy_shield", true},
      {"stat_3489782002", "pseudo.pseudo_total_energy_shield", true},
      {"explicit.stat_3299347043", "pseudo.pseudo_total_energy_shield", false},
      {"pseudo.pseudo_total_life", "pseudo.pseudo_total_life", false},
      {"pseudo.pseudo_total_strength", "pseudo.pseudo_total_strength", true},
  };
  for (const auto& c : cases) EXPECT_EQ(wanted_stat_match(c.mod, c.wanted), c.match) << c.mod << " / " << c.wanted;
}

TEST(WantedMarks, EnabledStatsMarkTheirLines) {
  // The lines start out marked, so the test also proves that marking clears old marks and does not
  // merely add new ones. Two equal rows show that the work goes past the first.
  auto make_rows = [] {
    MarketListing row;
    row.mods = {{"cold and lightning", ModKind::explicit_, "", true, "explicit.stat_4277795662"},
                {"life", ModKind::explicit_, "", true, "explicit.stat_3299347043"},
                {"no stat", ModKind::explicit_, "", true, ""}};
    return std::vector<MarketListing>{row, row};
  };
  // Flattens the marks in row order: positions 0 to 2 are the first row and 3 to 5 the second.
  auto marks = [](const std::vector<MarketListing>& rows) {
    std::vector<bool> out;
    for (const auto& r : rows)
      for (const auto& m : r.mods) out.push_back(m.wanted);
    return out;
  };
  MarketStat cold{"pseudo.pseudo_total_cold_resistance", {}, "t", ModKind::pseudo, std::nullopt, std::nullopt, true};
  // Its main id matches no line, so any mark it leaves must come through the `also` list.
  MarketStat life_also{
      "explicit.stat_1", {"explicit.stat_3299347043"}, "t", ModKind::explicit_, std::nullopt, std::nullopt, true};
  // Same id as the enabled stat, so a difference in the result can come only from the enabled
  // flag.
  MarketStat off = cold;
  off.enabled = false;

  auto rows = make_rows();
  // An empty list of stats still has to clear the marks.
  mark_wanted_mods({}, rows);
  EXPECT_EQ(marks(rows), (std::vector<bool>{false, false, false, false, false, false}));
  // Fresh rows are made before each call, so every case starts from marked lines and not from the
  // result of the one before.
  rows = make_rows();
  mark_wanted_mods({cold}, rows);
  EXPECT_EQ(marks(rows), (std::vector<bool>{true, false, false, true, false, false}));
  rows = make_rows();
  mark_wanted_mods({off}, rows);
  EXPECT_EQ(marks(rows), (std::vector<bool>{false, false, false, false, false, false}));
  rows = make_rows();
  mark_wanted_mods({off, life_also}, rows);
  // The disabled stat adds nothing while the other one marks the life line in both rows, at
  // positions 1 and 4.
  EXPECT_EQ(marks(rows), (std::vector<bool>{false, true, false, false, true, false}));
}

}  // namespace
}  // namespace brindlet
