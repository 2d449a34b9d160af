/*
 * Checks how conditions, rules and lists of rules are read from JSON, written back and compared.
 * Small helpers build the inputs and the expected text, so that several accepted input forms can
 * be held against one written form. Conditions come first, then a rule that holds one, then lists
 * of rules, and last the built-in default list; a change to how conditions are written therefore
 * shows up in the later tests too. Reading is strict inside a condition or a rule, but a list
 * drops the elements it cannot read and keeps the others.
 */
#include "rules/rules.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "support/json_cases.h"

namespace brindlet {
namespace {

// The tuning written for a globe test whose input has no tuning key: the values of a default-built
// MeterTuning, with pale_top at 0.07.
const std::string kTuning =
    R"({"strip_width":0.3,"min_row_coverage":0.35,"max_gap_rows":4,"top_inset":0.0,"bottom_inset":0.04,"pale_top":0.07})";
// The tuning that results when the key is present but pale_top is missing from it, as with an
// empty tuning object: pale_top is then 0.0.
const std::string kStoredTuning =
    R"({"strip_width":0.3,"min_row_coverage":0.35,"max_gap_rows":4,"top_inset":0.0,"bottom_inset":0.04,"pale_top":0.0})";
// An empty color object reads as this open band, which is not the same as having no color.
const std::string kBand = R"({"hue_min":0.0,"hue_max":360.0,"sat_min":0.0,"sat_max":1.0,"val_min":0.0,"val_max":1.0})";

// Builds the written form of a globe test. The below text goes in unchanged, so it must be spelled
// as the writer spells it: 1.0, not 1. The middle text holds ready-made region and color entries
// and must start with a comma; without it, neither key appears.
std::string globe_text(const std::string& globe, const std::string& below, const std::string& middle = "",
                       const std::string& tuning = kTuning) {
  return R"({"kind":"globe","globe":")" + globe + R"(","below":)" + below + middle + R"(,"tuning":)" + tuning + "}";
}

// Reading has two stages, and either can refuse: the text may not be JSON, or the value may not be
// a condition. Both errors come back in the same Result.
Result<Condition> condition_from(const std::string& text) {
  auto parsed = read_json_value(text);
  if (!parsed) return std::move(parsed).take_error();
  return read_condition(*parsed);
}

std::string condition_text(const Condition& c) {
  JsonWriter w;
  write_condition(w, c);
  return w.take();
}

Result<RuleConfig> rule_from(const std::string& text) {
  auto parsed = read_json_value(text);
  if (!parsed) return std::move(parsed).take_error();
  return rule_from_value(*parsed);
}

using Case = testing::JsonCase;

// Inside all and any, a single unreadable element refuses the whole condition. A list of rules, by
// contrast, only loses that element.
TEST(ConditionJson, ReadsEveryFormAndWritesOneForm) {
  const std::string life = globe_text("life", "0.5");
  // The kind key may stand anywhere in the object. A null region or color counts as absent, but a
  // null tuning is refused. A globe name may also be given as an object with a single null entry,
  // which kind does not allow. In the array form the kind comes first and the fields follow in
  // order: skill takes exactly one more value, while globe needs two more and accepts up to five,
  // so a seventh element is refused.
  const std::vector<Case> cases = {
      {R"({"kind":"globe","globe":"life","below":0.5})", life},
      {R"({"globe":"life","below":0.5,"kind":"globe"})", life},
      {R"({"globe":"life","kind":"globe","below":0.5})", life},
      {R"({"kind":"globe","globe":"life","below":0.5,"region":null,"color":null})", life},
      {R"({"kind":"globe","globe":{"life":null},"below":0.5})", life},
      {R"({"kind":"globe","globe":"mana","below":1})", globe_text("mana", "1.0")},
      {R"({"kind":"globe","globe":"energy_shield","below":-2.5e0})", globe_text("energy_shield", "-2.5")},
      {R"({"kind":"globe","globe":"life","below":0.5,"tuning":{}})", globe_text("life", "0.5", "", kStoredTuning)},
      {R"({"kind":"globe","globe":"life","below":0.5,"tuning":{"strip_width":0.5}})",
       globe_text(
           "life", "0.5", "",
           R"({"strip_width":0.5,"min_row_coverage":0.35,"max_gap_rows":4,"top_inset":0.0,"bottom_inset":0.04,"pale_top":0.0})")},
      {R"({"kind":"globe","globe":"life","below":0.5,"region":[0.1,0.2,0.3,0.4],"color":{"sat_min":0.45}})",
       globe_text(
           "life", "0.5",
           R"(,"region":{"x":0.1,"y":0.2,"width":0.3,"height":0.4},"color":{"hue_min":0.0,"hue_max":360.0,"sat_min":0.45,"sat_max":1.0,"val_min":0.0,"val_max":1.0})")},
      {R"({"kind":"globe","color":{},"globe":"life","below":0.5,"note":"x"})",
       globe_text("life", "0.5", R"(,"color":)" + kBand)},
      // In a parsed value the last of a repeated key has won.
      {R"({"kind":"globe","globe":"life","below":0.5,"region":{"x":0,"y":0,"width":1,"height":1,"x":0.5}})",
       globe_text("life", "0.5", R"(,"region":{"x":0.5,"y":0.0,"width":1.0,"height":1.0})")},
      {R"({"kind":"skill","slot":3})", R"({"kind":"skill","slot":3})"},
      {R"({"slot":12,"kind":"skill"})", R"({"kind":"skill","slot":12})"},
      {R"({"kind":"skill","slot":18446744073709551615})", R"({"kind":"skill","slot":18446744073709551615})"},
      {R"({"kind":"all","all":[]})", R"({"kind":"all","all":[]})"},
      {R"({"kind":"any","any":[]})", R"({"kind":"any","any":[]})"},
      {R"({"kind":"all","all":[{"kind":"skill","slot":1,"note":{"a":1}},{"note":[],"kind":"any","any":[]}]})",
       R"({"kind":"all","all":[{"kind":"skill","slot":1},{"kind":"any","any":[]}]})"},
      // The other kind's list is an unknown key.
      {R"({"kind":"any","any":[],"all":7})", R"({"kind":"any","any":[]})"},
      // The array form.
      {R"(["skill",2])", R"({"kind":"skill","slot":2})"},
      {R"(["globe","life",0.5])", life},
      {R"(["globe","life",0.5,null,null])", life},
      {R"(["globe","mana",0.25,[0,0,1,1],null,[]])",
       globe_text("mana", "0.25", R"(,"region":{"x":0.0,"y":0.0,"width":1.0,"height":1.0})", kStoredTuning)},
      {R"(["all",[["skill",1],{"kind":"globe","globe":"life","below":0.5}]])",
       R"({"kind":"all","all":[{"kind":"skill","slot":1},)" + life + "]}"},
      {R"(["any",[]])", R"({"kind":"any","any":[]})"},

      {R"({"kind":"globe","globe":"life","below":0.5,"tuning":null})", "", "expected struct MeterTuning"},
      {R"({"kind":"Globe","globe":"life","below":0.5})", "",
       "unknown variant `Globe`, expected one of `globe`, `skill`, `all`, `any`"},
      {R"({"kind":"level","globe":"life","below":0.5})", "", "unknown variant `level`"},
      {R"({"kind":null,"globe":"life","below":0.5})", "", "invalid type: null"},
      {R"({"kind":["globe"],"globe":"life","below":0.5})", ""},
      {R"({"kind":{"globe":null},"globe":"life","below":0.5})", ""},
      {R"({"globe":"life","below":0.5})", "", "missing field `kind`"},
      {R"({"kind":"globe","globe":"Life","below":0.5})", "",
       "unknown variant `Life`, expected one of `life`, `mana`, `energy_shield`"},
      {R"({"kind":"globe","globe":"shield","below":0.5})", ""},
      {R"({"kind":"globe","globe":null,"below":0.5})", ""},
      {R"({"kind":"globe","globe":{"life":0},"below":0.5})", ""},
      {R"({"kind":"globe","below":0.5})", "", "missing field `globe`"},
      {R"({"kind":"globe","globe":"life"})", "", "missing field `below`"},
      {R"({"kind":"globe","globe":"life","below":"0.5"})", "", "invalid type: string \"0.5\", expected f64"},
      {R"({"kind":"globe","globe":"life","below":null})", ""},
      {R"({"kind":"globe","globe":"life","below":[0.5]})", ""},
      {R"({"kind":"globe","globe":"life","below":0.5,"region":[0,0,1]})", ""},
      {R"({"kind":"globe","globe":"life","below":0.5,"region":"all"})", ""},
      {R"({"kind":"globe","globe":"life","below":0.5,"color":[0,1,2,3,4,5,6]})", ""},
      {R"({"kind":"globe","globe":"life","below":0.5,"color":{"hue_min":1e39}})", ""},
      {R"({"kind":"skill","slot":3.0})", "", "expected u64"},
      {R"({"kind":"skill","slot":3e0})", ""},
      {R"({"kind":"skill","slot":-1})", ""},
      {R"({"kind":"skill","slot":"3"})", ""},
      {R"({"kind":"skill"})", "", "missing field `slot`"},
      {R"({"kind":"all","all":null})", ""},
      {R"({"kind":"all","all":{}})", ""},
      {R"({"kind":"all"})", "", "missing field `all`"},
      {R"({"kind":"any","all":[]})", "", "missing field `any`"},
      {R"({"kind":"all","all":[{"kind":"skill","slot":1},{"kind":"bogus"}]})", "", "unknown variant `bogus`"},
      {R"({"kind":"any","any":[["skill",1],null]})", ""},
      {R"(["skill",2,3])", ""},
      {R"(["skill"])", ""},
      {R"(["globe","life"])", ""},
      {R"(["globe","life",0.5,null,null,{},1])", ""},
      {R"(["globe","life",0.5,null,null,null])", ""},
      {R"(["all"])", ""},
      {R"(["all",[],[]])", ""},
      {R"(["any",null])", ""},
      {"[]", ""},
      {R"(["bogus",1])", "", "unknown variant `bogus`"},
      {R"([3,1])", ""},
      {R"([null])", ""},
      {"null", ""},
      {"true", ""},
      {"0.5", ""},
      {R"("globe")", ""},
  };
  testing::check_json_cases(cases, condition_from, condition_text);
}

TEST(ConditionJson, ReadsTheFieldsIntoTheRecord) {
  // The array form mixes freely with the others: here the region is an object and the color is an
  // array, and the tuning at the end is left out.
  auto r = condition_from(R"(["globe","energy_shield",0.25,{"x":0.1,"y":0.2,"width":0.3,"height":0.4},[1,2]])");
  ASSERT_TRUE(r.ok()) << r.error();
  const auto* g = std::get_if<Condition::Globe>(&r->node);
  // get_if gives null for another kind of node. The test has to stop here in that case, because
  // the next lines read through the pointer.
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(g->globe, Globe::energy_shield);
  EXPECT_EQ(g->below, 0.25);
  EXPECT_EQ(g->region, (RelativeRegion{0.1, 0.2, 0.3, 0.4}));
  // [1,2] sets hue_min and hue_max, and the other four bounds keep their defaults.
  EXPECT_EQ(g->color, (HsvRange{1, 2, 0, 1, 0, 1}));
  // With no tuning in the input the record keeps the standard one, including its pale_top of 0.07.
  EXPECT_EQ(g->tuning, MeterTuning{});

  auto s = condition_from(R"({"kind":"skill","slot":12})");
  ASSERT_TRUE(s.ok());
  // Checked before std::get, which throws when the node is of a different kind.
  ASSERT_NE(std::get_if<Condition::Skill>(&s->node), nullptr);
  EXPECT_EQ(std::get<Condition::Skill>(s->node).slot, 12u);
}

// A condition nested `depth` levels of alternating all and any around a
// skill test, in the written form.
std::string nested_text(int depth) {
  std::string open, close;
  for (int i = 0; i < depth; ++i) {
    // Even levels are all and odd ones any, so a depth of 2 gives an all that holds an any. Both
    // kinds close with the same two characters.
    open += i % 2 == 0 ? R"({"kind":"all","all":[)" : R"({"kind":"any","any":[)";
    close += "]}";
  }
  // The innermost list holds two conditions, the globe test first and the skill second. A depth of
  // 0 would leave them without a list around them, which is not valid JSON.
  return open + globe_text("mana", "0.3") + "," + R"({"kind":"skill","slot":4})" + close;
}

TEST(ConditionJson, FortyLevelsDeepRoundTripUnchanged) {
  // Every level adds an object and an array, so 40 conditions open 80 levels of JSON. The text is
  // already in the written form, with the tuning in full, so writing must give it back unchanged.
  const std::string text = nested_text(40);
  auto r = condition_from(text);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(condition_text(*r), text);
  // The first elements lead down through all 40 lists to the globe test, not to the skill beside
  // it.
  EXPECT_EQ(condition_level(*r), 0.3);

  // Inside a rule inside a settings document, parsed as config.json is.
  const std::string doc = R"({"hud":null,"rules":[{"id":"deep","name":"Deep","condition":)" + text + R"(,"key":49}]})";
  // The document is parsed as a whole here, and read_rules then works on the parsed array instead
  // of on text.
  auto parsed = read_json(doc, JsonReadOptions{Duplicates::refuse, {"rules"}, false});
  ASSERT_TRUE(parsed.ok()) << parsed.error();
  auto rules = read_rules(parsed->at("rules"));
  ASSERT_TRUE(rules.ok()) << rules.error();
  // An unreadable element is dropped without an error, so an ok result alone would not show that
  // the rule was kept.
  ASSERT_EQ(rules->size(), 1u);
  EXPECT_EQ((*rules)[0].condition, *r);
  JsonWriter w;
  write_condition(w, (*rules)[0].condition);
  EXPECT_EQ(w.text(), text);
}

TEST(ConditionLevel, FollowsTheFirstElementDown) {
  auto level = [](const std::string& text) {
    auto r = condition_from(text);
    EXPECT_TRUE(r.ok()) << text << ": " << r.error();
    // A failed read also comes back as no level. The EXPECT above has then already failed the
    // test, so a check that expects nullopt cannot hide it.
    return r ? condition_level(*r) : std::nullopt;
  };
  // The two globe tests have different levels, so the number returned tells which of them was
  // reached.
  const std::string mana = globe_text("mana", "0.3");
  const std::string life = globe_text("life", "0.5");
  EXPECT_EQ(level(life), 0.5);
  // The path goes from any to all to mana: the first element counts at every level, and life is
  // never looked at.
  EXPECT_EQ(level(R"({"kind":"any","any":[{"kind":"all","all":[)" + mana + "," + life + "]}]}"), 0.3);
  EXPECT_EQ(level(R"({"kind":"any","any":[)" + life + "," + mana + "]}"), 0.5);
  // A skill has no level, and the search does not go on to the globe test that follows it.
  EXPECT_EQ(level(R"({"kind":"all","all":[{"kind":"skill","slot":1},)" + life + "]}"), std::nullopt);
  EXPECT_EQ(level(R"({"kind":"skill","slot":1})"), std::nullopt);
  EXPECT_EQ(level(R"({"kind":"all","all":[]})"), std::nullopt);
  // An empty list in first place ends the search in the same way, so the 0.5 after it is not
  // found.
  EXPECT_EQ(level(R"({"kind":"any","any":[{"kind":"all","all":[]},)" + life + "]}"), std::nullopt);

  // Changing the level changes that globe test only.
  auto c = condition_from(R"({"kind":"any","any":[{"kind":"all","all":[)" + mana + "," + life + "]}]}");
  ASSERT_TRUE(c.ok());
  // The pointer leads into c itself, so assigning to below changes what is later written from c.
  Condition::Globe* main = main_condition(*c);
  ASSERT_NE(main, nullptr);
  main->below = 0.42;
  EXPECT_EQ(condition_text(*c),
            R"({"kind":"any","any":[{"kind":"all","all":[)" + globe_text("mana", "0.42") + "," + life + "]}]}");
}

TEST(ConditionEquality, SameKindAndEqualFields) {
  Condition::Globe g;
  g.globe = Globe::life;
  g.below = 0.5;
  Condition a(g), b(g);
  EXPECT_EQ(a, b);

  Condition::Globe zero = g;
  zero.below = 0.0;
  Condition::Globe minus_zero = g;
  minus_zero.below = -0.0;
  // Values are compared, not bits, so the sign of a zero makes no difference.
  EXPECT_EQ(Condition(zero), Condition(minus_zero));

  Condition::Globe nan = g;
  nan.below = std::numeric_limits<double>::quiet_NaN();
  // A NaN level makes a condition unequal even to a copy of itself, and condition_eq must follow
  // == in this.
  EXPECT_NE(Condition(nan), Condition(nan));
  EXPECT_FALSE(condition_eq(Condition(nan), Condition(nan)));
  EXPECT_TRUE(condition_eq(Condition(zero), Condition(minus_zero)));

  Condition::Globe with_region = g;
  // The base condition has no region, so setting one makes the two unequal whatever its numbers
  // are.
  with_region.region = RelativeRegion{0, 0, 1, 1};
  EXPECT_NE(Condition(with_region), a);
  Condition::Globe with_band = g;
  // An open band is still a band: a color with default bounds is not equal to a missing color.
  with_band.color = HsvRange{};
  EXPECT_NE(Condition(with_band), a);
  Condition::Globe other_globe = g;
  other_globe.globe = Globe::mana;
  EXPECT_NE(Condition(other_globe), a);

  EXPECT_NE(Condition(Condition::Skill{0}), Condition(Condition::All{}));
  // Both lists are empty, so the kind alone tells these two apart.
  EXPECT_NE(Condition(Condition::All{}), Condition(Condition::Any{}));
  EXPECT_EQ(Condition(Condition::All{{a, Condition::Skill{2}}}), Condition(Condition::All{{b, Condition::Skill{2}}}));
  // The order of the elements counts. So does their number, as the next check shows with a
  // repeated element.
  EXPECT_NE(Condition(Condition::All{{a, Condition::Skill{2}}}), Condition(Condition::All{{Condition::Skill{2}, a}}));
  EXPECT_NE(Condition(Condition::Any{{a}}), Condition(Condition::Any{{a, a}}));
  // A NaN inside a nested condition makes the lists that hold it unequal too.
  EXPECT_NE(Condition(Condition::Any{{Condition(nan)}}), Condition(Condition::Any{{Condition(nan)}}));
}

// The short input form. Once read and written again it becomes globe_text("life", "0.5"), with the
// tuning filled in.
const std::string kLifeCondition = R"({"kind":"globe","globe":"life","below":0.5})";

// The members go in directly after the key 49, so a text that is passed must begin with a comma.
std::string rule_text(const std::string& members) {
  return R"({"id":"a","name":"A","condition":)" + kLifeCondition + R"(,"key":49)" + members + "}";
}

// The expected text for such a rule. The tail must not begin with a comma, unlike the members of
// rule_text, because the one after key is already here.
std::string written_rule(const std::string& enabled, const std::string& tail) {
  return R"({"id":"a","name":"A","enabled":)" + enabled + R"(,"condition":)" + globe_text("life", "0.5") +
         R"(,"key":49,)" + tail + "}";
}

TEST(RuleJson, ReadsDefaultsAndWritesAllNineKeys) {
  // What a rule gets when it names none of these four keys. The fifth optional key, enabled,
  // becomes true.
  const std::string defaults = R"("mode":"alert_only","sound":"chime","cooldown_ms":3000,"debounce_ticks":2)";
  const std::string cond = kLifeCondition;
  // A key with a default may be missing but may not be null. Names match by case, so Mode is
  // skipped as unknown and the mode stays alert_only. The key is an unsigned 16-bit number, so
  // 70000 is over the limit of 65535. The array form takes five to nine values in written order: 4
  // and 10 are refused, and enabled cannot be left out there, although the object form has a
  // default for it.
  const std::vector<Case> cases = {
      {rule_text(""), written_rule("true", defaults)},
      {R"({"key":49,"condition":)" + cond + R"(,"name":"A","id":"a"})", written_rule("true", defaults)},
      {rule_text(R"(,"note":{"x":[1]},"Mode":"both")"), written_rule("true", defaults)},
      {R"({"id":"a","name":"first","name":"A","condition":)" + cond + R"(,"key":49})", written_rule("true", defaults)},
      {rule_text(
           R"(,"enabled":false,"mode":"both","sound":"stop","cooldown_ms":18446744073709551615,"debounce_ticks":4294967295)"),
       written_rule("false",
                    R"("mode":"both","sound":"stop","cooldown_ms":18446744073709551615,"debounce_ticks":4294967295)")},
      {rule_text(R"(,"mode":{"auto_press":null},"sound":{"heart":null},"cooldown_ms":0,"debounce_ticks":0)"),
       written_rule("true", R"("mode":"auto_press","sound":"heart","cooldown_ms":0,"debounce_ticks":0)")},
      // The array form: the first five values are needed.
      {R"(["a","A",true,)" + cond + ",49]", written_rule("true", defaults)},
      {R"(["a","A",false,["globe","life",0.5],49,"disabled","bell",2500,3])",
       written_rule("false", R"("mode":"disabled","sound":"bell","cooldown_ms":2500,"debounce_ticks":3)")},

      {R"({"id":"a","name":"A","key":49})", "", "missing field `condition`"},
      {R"({"name":"A","condition":)" + cond + R"(,"key":49})", "", "missing field `id`"},
      {R"({"id":"a","condition":)" + cond + R"(,"key":49})", "", "missing field `name`"},
      {R"({"id":"a","name":"A","condition":)" + cond + "}", "", "missing field `key`"},
      {rule_text(R"(,"mode":"Both")"), "",
       "unknown variant `Both`, expected one of `disabled`, `alert_only`, `auto_press`, `both`"},
      {rule_text(R"(,"mode":null)"), ""},
      {rule_text(R"(,"mode":{"both":null,"bell":null})"), ""},
      {rule_text(R"(,"mode":1)"), ""},
      {rule_text(R"(,"sound":"gong")"), "", "unknown variant `gong`"},
      {rule_text(R"(,"sound":null)"), ""},
      {rule_text(R"(,"enabled":1)"), "", "invalid type: integer `1`, expected a boolean"},
      {rule_text(R"(,"enabled":null)"), ""},
      {rule_text(R"(,"cooldown_ms":2500.0)"), "", "expected u64"},
      {rule_text(R"(,"cooldown_ms":25e2)"), ""},
      {rule_text(R"(,"cooldown_ms":-1)"), ""},
      {rule_text(R"(,"cooldown_ms":null)"), ""},
      {rule_text(R"(,"debounce_ticks":-1)"), "", "invalid value: integer `-1`, expected u32"},
      {rule_text(R"(,"debounce_ticks":4294967296)"), ""},
      {R"({"id":"a","name":"A","condition":)" + cond + R"(,"key":70000})", "", "expected u16"},
      {R"({"id":"a","name":"A","condition":)" + cond + R"(,"key":-1})", ""},
      {R"({"id":"a","name":"A","condition":)" + cond + R"(,"key":49.0})", ""},
      {R"({"id":"a","name":"A","condition":)" + cond + R"(,"key":null})", ""},
      {R"({"id":7,"name":"A","condition":)" + cond + R"(,"key":49})", "", "expected a string"},
      {R"({"id":"a","name":null,"condition":)" + cond + R"(,"key":49})", ""},
      {R"({"id":"a","name":"A","condition":{"kind":"bogus"},"key":49})", "", "unknown variant `bogus`"},
      {R"({"id":"a","name":"A","condition":null,"key":49})", ""},
      {R"(["a","A",true,)" + cond + "]", "", "invalid length 4"},
      {R"(["a","A",)" + cond + ",49]", ""},
      {R"(["a","A",true,)" + cond + R"(,49,"both","bell",1,1,null])", "", "invalid length 10"},
      {"null", ""},
      {"true", ""},
      {"49", ""},
      {R"("a")", ""},
  };
  testing::check_json_cases(cases, rule_from, [](const RuleConfig& rule) { return to_json_text(rule); });
}

TEST(RuleJson, EveryModeAndSoundReadsAndWritesByName) {
  // The loops run over the name tables themselves, so a name added to either table is tested as
  // well.
  for (std::size_t m = 0; m < JsonEnum<RuleMode>::names.size(); ++m) {
    for (std::size_t s = 0; s < JsonEnum<Sound>::names.size(); ++s) {
      std::string mode(JsonEnum<RuleMode>::names[m]);
      std::string sound(JsonEnum<Sound>::names[s]);
      auto r = rule_from(rule_text(R"(,"mode":")" + mode + R"(","sound":")" + sound + R"(")"));
      ASSERT_TRUE(r.ok()) << mode << " " << sound << ": " << r.error();
      // The position of a name must equal the numeric value of its enumerator. If the two orders
      // drifted apart, a name would read as a different mode or sound.
      EXPECT_EQ(static_cast<std::size_t>(r->mode), m);
      EXPECT_EQ(static_cast<std::size_t>(r->sound), s);
      EXPECT_EQ(to_json_text(*r), written_rule("true", R"("mode":")" + mode + R"(","sound":")" + sound +
                                                           R"(","cooldown_ms":3000,"debounce_ticks":2)"));
    }
  }
  // Eight names with stop at 7 means that the table covers the values 0 to 7 with none left over.
  EXPECT_EQ(JsonEnum<Sound>::names.size(), 8u);
  EXPECT_EQ(static_cast<int>(Sound::stop), 7);
  EXPECT_EQ(static_cast<int>(RuleMode::both), 3);
}

TEST(RuleJson, SoundAndKeyEntries) {
  JsonWriter w;
  // write_sound and write_key each write a key with its value but no braces, so an object has to
  // be open already.
  w.begin_object();
  write_sound(w, Sound::harp);
  // The key is written in decimal: 0x231 is 2*256 + 3*16 + 1 = 561.
  write_key(w, 0x231);
  w.end_object();
  EXPECT_EQ(w.text(), R"({"sound":"harp","key":561})");
}

// The id doubles as the name. Passing a bad key or condition gives an element that a list must
// drop.
std::string rule_element(const std::string& id, const std::string& key = "49",
                         const std::string& condition = kLifeCondition) {
  return R"({"id":")" + id + R"(","name":")" + id + R"(","condition":)" + condition + R"(,"key":)" + key + "}";
}

// Comparing the ids shows both which rules were kept and in what order.
std::vector<std::string> ids_of(const std::vector<RuleConfig>& rules) {
  std::vector<std::string> out;
  for (const auto& r : rules) out.push_back(r.id);
  return out;
}

TEST(RuleList, UnreadableRulesAreDroppedAndTheOrderKept) {
  // The readable flag separates a text that is refused outright from one whose rules were all
  // dropped, since ids is empty for both.
  struct ListCase {
    std::string text;
    bool readable;
    std::vector<std::string> ids;
  };
  // An element that is not a rule costs only itself, but broken JSON costs the whole list. The
  // trailing comma is such a case, and so is the last row: its condition nests 140 levels deep for
  // its lists alone, and the good rule in front of it is lost as well.
  const ListCase cases[] = {
      {"[]", true, {}},
      {"[" + rule_element("a") + "," + rule_element("b", "70000") + "," + rule_element("c") + "]", true, {"a", "c"}},
      {"[" + rule_element("a") + "," + rule_element("b", "49", R"({"kind":"level"})") + "," + rule_element("c") + "]",
       true,
       {"a", "c"}},
      {"[" + rule_element("z") + ",null,7,\"x\",[]," + rule_element("y") + "," + rule_element("x") + "]",
       true,
       {"z", "y", "x"}},
      {"[" + rule_element("a", "-1") + "," + rule_element("b", "1.5") + "]", true, {}},
      // The same id twice is kept: the settings check refuses it later.
      {"[" + rule_element("a") + "," + rule_element("a") + "]", true, {"a", "a"}},
      {"null", false, {}},
      {"{}", false, {}},
      {R"({"rules":[]})", false, {}},
      {R"("[]")", false, {}},
      {"[" + rule_element("a") + ",]", false, {}},
      {"[" + rule_element("a") + "," + nested_text(70) + "]", false, {}},
  };
  for (const auto& c : cases) {
    // The text is cut to 200 characters because the deeply nested row would flood the output.
    SCOPED_TRACE(c.text.substr(0, 200));
    auto r = read_rules_text(c.text);
    ASSERT_EQ(r.ok(), c.readable) << (r ? "" : r.error());
    if (c.readable) {
      EXPECT_EQ(ids_of(*r), c.ids);
    }
  }
}

TEST(RuleList, LastRepeatedKeyWinsInsideARule) {
  // Both name and key are repeated. The later values must win, and the repetition must not cause
  // the rule to be dropped.
  auto r = read_rules_text(R"([{"id":"a","name":"first","name":"second","condition":)" + kLifeCondition +
                           R"(,"key":49,"key":50}])");
  ASSERT_TRUE(r.ok()) << r.error();
  ASSERT_EQ(r->size(), 1u);
  EXPECT_EQ((*r)[0].name, "second");
  EXPECT_EQ((*r)[0].key, 50);
}

// A record holding a rule list reads it with the list rule.
struct Holder {
  std::string label;
  std::vector<RuleConfig> rules;
};

}  // namespace

// A specialization cannot be declared in a namespace nested inside the template's own, so the
// unnamed namespace is closed here and opened again below. It must also come before the first read
// or write of a Holder.
template <>
struct JsonFields<Holder> {
  static constexpr std::string_view name = "Holder";
  // The order of the entries is the order in which the keys are written, as the last check on
  // Holder shows.
  static constexpr auto fields =
      std::make_tuple(json_field("label", &Holder::label), json_required("rules", &Holder::rules));
};

namespace {

TEST(RuleList, ComposesIntoOtherRecords) {
  // The element b has no name, condition or key, so it is dropped, and the record around the list
  // is still read.
  auto parsed = read_json_value(R"({"label":"x","rules":[)" + rule_element("a") + R"(,{"id":"b"}]})");
  ASSERT_TRUE(parsed.ok());
  auto h = read_as<Holder>(*parsed);
  ASSERT_TRUE(h.ok()) << h.error();
  EXPECT_EQ(ids_of(h->rules), std::vector<std::string>{"a"});

  // A null element would only be dropped, but null in place of the list itself is refused, and the
  // whole record with it.
  auto null_list = read_json_value(R"({"label":"x","rules":null})");
  ASSERT_TRUE(null_list.ok());
  auto refused = read_as<Holder>(*null_list);
  ASSERT_FALSE(refused.ok());
  EXPECT_NE(refused.error().find("expected a sequence"), std::string::npos) << refused.error();

  EXPECT_EQ(to_json_text(Holder{"y", {}}), R"({"label":"y","rules":[]})");
}

TEST(RuleList, SerializeWritesTheRulesEntry) {
  JsonWriter w;
  w.begin_object();
  // An empty list still produces its entry, and the caller supplies the braces around it.
  serialize_rules(w, {});
  w.end_object();
  EXPECT_EQ(w.text(), R"({"rules":[]})");

  auto rules = read_rules_text("[" + rule_element("a") + "," + rule_element("b", "50") + "]");
  ASSERT_TRUE(rules.ok());
  JsonWriter w2;
  w2.begin_object();
  // With another entry in front, the check also covers the comma before the rules key.
  w2.key("volume");
  w2.integer(40);
  serialize_rules(w2, *rules);
  w2.end_object();
  // The brace at the end closes the rule, so the text before it stops after the key number.
  const std::string tail = R"(,"mode":"alert_only","sound":"chime","cooldown_ms":3000,"debounce_ticks":2})";
  EXPECT_EQ(w2.text(), R"({"volume":40,"rules":[{"id":"a","name":"a","enabled":true,"condition":)" +
                           globe_text("life", "0.5") + R"(,"key":49)" + tail +
                           R"(,{"id":"b","name":"b","enabled":true,"condition":)" + globe_text("life", "0.5") +
                           R"(,"key":50)" + tail + "]}");

  // The indented form of config.json reads back to the same rules.
  JsonWriter file(JsonLayout::indented);
  file.begin_object();
  serialize_rules(file, *rules);
  file.end_object();
  auto doc = read_json(file.text(), JsonReadOptions{Duplicates::refuse, {"rules"}, false});
  ASSERT_TRUE(doc.ok()) << doc.error();
  auto back = read_rules(doc->at("rules"));
  ASSERT_TRUE(back.ok());
  // This holds because the tuning is written in full: pale_top is in the text as 0.07, so reading
  // does not turn it into 0.0.
  EXPECT_EQ(*back, *rules);
}

TEST(DefaultRules, ThreeGlobeRules) {
  JsonWriter w;
  write_as(w, default_rules());
  // Fills in what the three default rules share: enabled set to true, the standard tuning and a
  // debounce of 2 ticks.
  auto rule = [](const std::string& id, const std::string& name, const std::string& globe, const std::string& below,
                 const std::string& key, const std::string& mode, const std::string& sound,
                 const std::string& cooldown) {
    return R"({"id":")" + id + R"(","name":")" + name + R"(","enabled":true,"condition":)" + globe_text(globe, below) +
           R"(,"key":)" + key + R"(,"mode":")" + mode + R"(","sound":")" + sound + R"(","cooldown_ms":)" + cooldown +
           R"(,"debounce_ticks":2})";
  };
  // The third rule has the mode disabled while its enabled flag is true: the two settings are
  // separate and are written separately.
  EXPECT_EQ(w.text(),
            "[" + rule("life-flask", "Life flask", "life", "0.5", "49", "alert_only", "bell", "2500") + "," +
                rule("mana-flask", "Mana flask", "mana", "0.3", "50", "alert_only", "drop", "3000") + "," +
                rule("energy-shield", "Energy shield", "energy_shield", "0.25", "51", "disabled", "chime", "3000") +
                "]");
  auto back = read_rules_text(w.text());
  ASSERT_TRUE(back.ok());
  // If a default rule could not be read it would be dropped without an error, so the comparison is
  // what shows that none was lost.
  EXPECT_EQ(*back, default_rules());
}

}  // namespace
}  // namespace brindlet
