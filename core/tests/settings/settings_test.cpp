/*
 * Checks how settings text turns into an AppConfig, how the record is written back as text, and
 * how out-of-range values and clashing shortcuts are handled. Text goes through config_from_text,
 * or through read_json_value and config_from_value, and the result is compared with
 * default_config. Reading judges shape and type but lets some out-of-range numbers through, which
 * sanitize_overlay, bring_within_bounds and bounds_refusal deal with afterwards. The tests share
 * no state, though several change one config step by step, so the order of lines within a test
 * matters.
 */
#include "settings/settings.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <type_traits>

namespace brindlet {
namespace {

TEST(SettingsRecord, ReadingTable) {
  struct Case {
    const char* text;
    bool readable;
    // A row with nullptr here asserts readability alone; the loop tests the function before
    // calling it, since calling an empty std::function throws.
    std::function<void(const AppConfig&)> check;
  };
  const Case cases[] = {
      {"{}", true,
       [](const AppConfig& c) {
         AppConfig expected = default_config();
         // A text without a version reads as version 0, not the default 4, so a record that never
         // stated one can be told from a current one.
         expected.meter_version = 0;
         EXPECT_EQ(c, expected);
       }},
      {R"({"volume":20,"someday":{"x":[1,2]},"Volume":99})", true, [](const AppConfig& c) { EXPECT_EQ(c.volume, 20); }},
      {R"({"tick_interval_ms":20})", true,
       [](const AppConfig& c) {
         EXPECT_EQ(c.tick_interval_ms, 20u);
         // The interval is held in the record but left out of the answer form, so text from
         // answer_config does not carry it.
         EXPECT_EQ(answer_config(c).find("tick_interval_ms"), std::string::npos);
       }},
      {R"({"tick_interval_ms":null,"hud":null})", true,
       [](const AppConfig& c) {
         // Null means "not set" for these two members, while null for rules or welcomed makes the
         // whole text unreadable.
         EXPECT_FALSE(c.tick_interval_ms);
         EXPECT_FALSE(c.hud);
       }},
      {R"({"rules":[]})", true, [](const AppConfig& c) { EXPECT_TRUE(c.rules.empty()); }},
      {R"({"meter_version":4})", true, [](const AppConfig& c) { EXPECT_EQ(c.rules.size(), 3u); }},
      {R"({"rules":[
          {"id":"a","name":"A","condition":{"kind":"skill","slot":1},"key":49},
          {"id":"b","name":"B","condition":{"kind":"skill","slot":1},"key":50,"sound":"gong"},
          {"id":"c","name":"C","condition":{"kind":"skill","slot":1},"key":51,"key":52}]})",
       true,
       [](const AppConfig& c) {
         // Rule "b", with its sound "gong", is dropped alone and its neighbours keep their order.
         // The size is asserted first because the lines below index into the vector.
         ASSERT_EQ(c.rules.size(), 2u);
         EXPECT_EQ(c.rules[0].id, "a");
         EXPECT_EQ(c.rules[1].id, "c");
         EXPECT_EQ(c.rules[1].key, 52);  // inside a rule the later key wins
       }},
      {R"({"rules":null})", false, nullptr},
      {R"({"rules":{}})", false, nullptr},
      {R"({"volume":300})", false, nullptr},
      {R"({"volume":-1})", false, nullptr},
      {R"({"captures_per_second":-1})", false, nullptr},
      {R"({"captures_per_second":30.5})", false, nullptr},
      {R"({"captures_per_second":30.0})", false, nullptr},
      {R"({"welcomed":null})", false, nullptr},
      {R"({"toggle_shortcut":9})", false, nullptr},
      {R"({"target_processes":["a",1]})", false, nullptr},
      {R"({"global_min_press_gap_ms":18446744073709551615})", true,
       [](const AppConfig& c) { EXPECT_EQ(c.global_min_press_gap_ms, 18446744073709551615ull); }},
      {R"({"price":{"status":"unknown"}})", false, nullptr},
      {R"({"price":{"status":"Online"}})", false, nullptr},
      {R"({"price":{"status":{"any":null}}})", true,
       [](const AppConfig& c) { EXPECT_EQ(c.price.status, ListingStatus::any); }},
      {R"({"price":{"league":null}})", false, nullptr},
      {R"({"price":{}})", true, [](const AppConfig& c) { EXPECT_EQ(c.price, PriceConfig{}); }},
      {R"({"price":[]})", true, [](const AppConfig& c) { EXPECT_EQ(c.price, PriceConfig{}); }},
      {R"({"price":{"shortcut":"Ctrl+D","shortcut":"Ctrl+E"}})", false, nullptr},
      {R"({"volume":1,"volume":2})", false, nullptr},
      {R"({"overlay":{"x":2,"y":-1,"size":1,"skin":[1,2,3]}})", true,
       [](const AppConfig& c) {
         EXPECT_EQ(c.overlay.x, 2.0);  // ranges are the repair's business
         EXPECT_EQ(c.overlay.size, 1.0);
       }},
      {R"({"notes":[false,"Ctrl+Shift+N"]})", true,
       [](const AppConfig& c) {
         // A nested record may also be an array read by position: false lands in shown, and left,
         // which has no element here, is false.
         EXPECT_FALSE(c.notes.shown);
         EXPECT_FALSE(c.notes.left);
       }},
      {R"({"stash":[true,"Ctrl+F",false]})", false, nullptr},
      {R"({"hud":{"client_width":1}})", false, nullptr},
      {R"([60,20])", true,
       [](const AppConfig& c) {
         // The whole record can be an array too. Two elements fill the first two settings, and the
         // rest behave as absent keys do: version 0 and the three default rules.
         EXPECT_EQ(c.captures_per_second, 60u);
         EXPECT_EQ(c.tick_interval_ms, 20u);
         EXPECT_EQ(c.meter_version, 0u);
         EXPECT_EQ(c.rules.size(), 3u);
       }},
      {"[30,null,true,false,\"Ctrl+9\",150,[],[],{},60,{},{},{},true,false,true,false,null,4]", true,
       [](const AppConfig& c) {
         // All 19 positions are given, the version last; a twentieth element, as in the next row,
         // makes the text unreadable. An explicit empty rules array stays empty instead of
         // bringing the default rules back.
         EXPECT_EQ(c.meter_version, 4u);
         EXPECT_TRUE(c.rules.empty());
       }},
      {"[30,null,true,false,\"Ctrl+9\",150,[],[],{},60,{},{},{},true,false,true,false,null,4,0]", false, nullptr},
      {"{} x", false, nullptr},
      {"{}\n\n", true, nullptr},
      {"\xEF\xBB\xBF{}", false, nullptr},
      {"7", false, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto r = config_from_text(c.text);
    // A wrong verdict ends the whole table here, whereas a failed ASSERT inside a row's check
    // leaves just that lambda and the loop goes on.
    ASSERT_EQ(r.ok(), c.readable) << (r.ok() ? "" : r.error());
    if (r && c.check) c.check(*r);
  }
}

// The same repeats, nested and at the top level, are refused by config_from_text; going through
// read_json_value first, the later one wins.
TEST(SettingsRecord, ArgumentValuesKeepTheLaterOfARepeatedKey) {
  auto value = read_json_value(R"({"price":{"shortcut":"Ctrl+D","shortcut":"Ctrl+E"},"volume":1,"volume":2})");
  ASSERT_TRUE(value.ok());
  auto r = config_from_value(*value);
  ASSERT_TRUE(r.ok()) << r.error();
  EXPECT_EQ(r->price.shortcut, "Ctrl+E");
  EXPECT_EQ(r->volume, 2);
}

TEST(SettingsRecord, AnswerAndFileFormsHoldTheSameKeysInOrder) {
  const std::string answer = answer_config(default_config());
  EXPECT_EQ(answer.find("{\"captures_per_second\":30,"), 0u);
  // The expected tail is exactly 30 characters long, so changing its text means changing the count
  // as well.
  EXPECT_EQ(answer.substr(answer.size() - 30), ",\"hud\":null,\"meter_version\":4}");
  EXPECT_EQ(answer.find('\n'), std::string::npos);
  EXPECT_EQ(answer.find(": "), std::string::npos);

  // Lists top-level keys in the order the parsed value iterates them; keys of nested records are
  // not compared.
  auto keys = [](const std::string& text) {
    std::vector<std::string> out;
    auto v = read_json(text);
    for (auto it = v->begin(); it != v->end(); ++it) out.push_back(it.key());
    return out;
  };
  EXPECT_EQ(keys(answer), keys(config_file_text(default_config())));
  const std::string file = config_file_text(default_config());
  EXPECT_EQ(file.back(), '}');
  EXPECT_NE(file.find("\n  \"hud\": null,\n  \"meter_version\": 4\n}"), std::string::npos);
  // Both forms write version 4 explicitly, which is why the result equals the defaults in full,
  // unlike reading "{}".
  EXPECT_EQ(*config_from_text(file), default_config());
  EXPECT_EQ(*config_from_text(answer), default_config());
}

// The base supplies shown and shortcut, the placed overlay supplies position, size, opacity and
// hidden ids, and the rules decide which of those ids survive.
TEST(SettingsRecord, SanitizeOverlayTakesEachMemberFromItsOwner) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double x, y, size, opacity;
    // Expected results, in the same order as the four inputs above. In the second row -0.5 becomes
    // 0, size 0.1 becomes 0.6 and opacity 0 becomes 0.2. Values that are not finite are not
    // clamped to the nearer end: a size of -inf gives 2, not 0.6, and a NaN position gives 1.
    double ex, ey, esize, eopacity;
  };
  const Case cases[] = {
      {2, 0.5, 1, 1, 1, 0.5, 1, 1},        {-0.5, 0, 0.1, 0, 0, 0, 0.6, 0.2},        {1, 1, 5, 1.5, 1, 1, 2, 1},
      {0.3, nan, -inf, inf, 0.3, 1, 2, 1}, {nan, 0.79, 0.6, 0.2, 1, 0.79, 0.6, 0.2},
  };
  std::vector<RuleConfig> rules = default_rules();
  for (const auto& c : cases) {
    OverlayConfig base;
    base.shown = false;
    base.shortcut = "Ctrl+O";
    // Differs from each expected x, so a position wrongly taken from the base would show.
    base.x = 0.1;
    OverlayConfig placed;
    placed.x = c.x;
    placed.y = c.y;
    placed.size = c.size;
    placed.opacity = c.opacity;
    placed.shown = true;
    placed.shortcut = "Ctrl+P";
    OverlayConfig out = sanitize_overlay(base, placed, rules);
    EXPECT_FALSE(out.shown);
    EXPECT_EQ(out.shortcut, "Ctrl+O");
    EXPECT_EQ(out.x, c.ex);
    EXPECT_EQ(out.y, c.ey);
    EXPECT_EQ(out.size, c.esize);
    EXPECT_EQ(out.opacity, c.eopacity);
  }

  // Builds rules that differ in nothing but their id.
  auto with_ids = [](std::vector<std::string> ids) {
    std::vector<RuleConfig> out;
    for (auto& id : ids) {
      RuleConfig r = default_rules()[0];
      r.id = id;
      out.push_back(r);
    }
    return out;
  };
  OverlayConfig placed;
  placed.hidden = {"a", "b", "a", "c"};
  // "b" goes because no rule has that id; the repeated "a" stays, and so does the order. The next
  // two checks show that ids match by exact case and that without rules nothing stays hidden.
  EXPECT_EQ(sanitize_overlay({}, placed, with_ids({"a", "c"})).hidden, (std::vector<std::string>{"a", "a", "c"}));
  EXPECT_TRUE(sanitize_overlay({}, placed, with_ids({"A", "C"})).hidden.empty());
  EXPECT_TRUE(sanitize_overlay({}, placed, {}).hidden.empty());
}

TEST(SettingsRecord, ShortcutClashes) {
  AppConfig c = default_config();
  EXPECT_TRUE(key_taken(c.rules, "ctrl+shift+n", {"Ctrl+Shift+N"}));
  // Names in the list match regardless of case but not of modifier order, so this spelling goes
  // unnoticed until a rule holds the same key as a code.
  EXPECT_FALSE(key_taken(c.rules, "Shift+Ctrl+N", {"Ctrl+Shift+N"}));
  c.rules[0].key = 0x34E;  // Ctrl+Shift+N
  EXPECT_TRUE(key_taken(c.rules, "Shift+Ctrl+N", {"Ctrl+Shift+N"}));
  // A disabled rule no longer claims its key; the list is empty here so that it cannot cause a
  // match itself.
  c.rules[0].mode = RuleMode::disabled;
  EXPECT_FALSE(key_taken(c.rules, "Shift+Ctrl+N", {}));
  EXPECT_FALSE(key_taken(c.rules, "no key at all", {}));

  c = default_config();
  c.notes.shortcut = c.overlay.shortcut;
  EXPECT_TRUE(notes_key_taken(c));
  // A hidden overlay gives up its shortcut. It stays hidden below, so the stash clash can come
  // from the notes alone.
  c.overlay.shown = false;
  EXPECT_FALSE(notes_key_taken(c));
  c.stash.shortcut = c.notes.shortcut;
  EXPECT_TRUE(stash_key_taken(c));
  c.notes.shown = false;
  EXPECT_FALSE(stash_key_taken(c));
}

// The record's text that puts `value` at a bounded setting's key, a nested
// record's key ("overlay.size") as a member of its record.
std::string text_at_key(std::string_view key, const std::string& value) {
  const auto dot = key.find('.');
  // The last part of the key ends the recursion. "overlay.size" with 2.5 gives
  // {"overlay":{"size":2.5}}; the value goes in as it is, so it must already be JSON text.
  if (dot == std::string_view::npos) return "{\"" + std::string(key) + "\":" + value + "}";
  return "{\"" + std::string(key.substr(0, dot)) + "\":" + text_at_key(key.substr(dot + 1), value) + "}";
}

// Every row of the bounded settings: its default is the record's and lies
// within its bounds, its key reads into the place it is bound to, and a
// value above the bounds is brought within them, refused or taken as the
// row's kind says, at a load and at a save.
TEST(BoundedSettings, EachRowIsReadRepairedAndCheckedAsItsKindSays) {
  std::size_t rows = 0;
  for_each_bounded_field([&](const auto& field) {
    // Counted before any assertion, because a failed ASSERT returns from this lambda and moves on
    // to the next row.
    ++rows;
    const auto& setting = field.setting;
    using T = typename std::decay_t<decltype(setting)>::Value;
    SCOPED_TRACE(std::string(setting.key));
    const AppConfig defaults = default_config();
    EXPECT_EQ(field.place(defaults), setting.fallback);
    EXPECT_LE(setting.low, setting.fallback);
    EXPECT_LE(setting.fallback, setting.high);

    const T above = std::is_floating_point_v<T> ? T(setting.high + 0.5) : T(setting.high + 1);
    // Fails if adding one wrapped round, as it would for a bound at the type's largest value.
    ASSERT_GT(above, setting.high);
    // Whole numbers are printed without a decimal point, since reading refuses 30.0 for an integer
    // setting.
    const std::string above_text =
        std::is_floating_point_v<T> ? std::to_string(double(above)) : std::to_string(std::uint64_t(above));
    auto read = config_from_text(text_at_key(setting.key, above_text));
    ASSERT_TRUE(read) << read.error();
    AppConfig config = read.value();
    // Reading must keep the excess value untouched, or the repairs below would have nothing to act
    // on.
    ASSERT_EQ(field.place(config), above);

    // Save and load each work on their own copy, and the refusal is asked of the unrepaired
    // config.
    AppConfig at_save = config;
    bring_within_bounds(at_save, BoundsAt::save);
    AppConfig at_load = config;
    bring_within_bounds(at_load, BoundsAt::load);
    const std::optional<std::string> refusal = bounds_refusal(config);
    switch (setting.out_of_bounds) {
      case OutOfBounds::refused:
        // A save leaves the value alone so that it can be refused with a message, while a load has
        // to go on and brings it down to the bound.
        EXPECT_EQ(field.place(at_save), above);
        EXPECT_EQ(field.place(at_load), setting.high);
        ASSERT_TRUE(refusal);
        EXPECT_EQ(refusal->find('{'), std::string::npos) << *refusal;
        // The space before and the space or full stop after keep a bound from matching inside a
        // longer number, such as 5 within 15.
        EXPECT_NE(refusal->find(" " + std::to_string(setting.low) + " "), std::string::npos) << *refusal;
        EXPECT_NE(refusal->find(" " + std::to_string(setting.high) + "."), std::string::npos) << *refusal;
        break;
      case OutOfBounds::clamped:
        EXPECT_EQ(field.place(at_save), setting.high);
        EXPECT_EQ(field.place(at_load), setting.high);
        EXPECT_FALSE(refusal);
        break;
      case OutOfBounds::offered:
        // An offered bound is not enforced: the value passes load and save unchanged and is not
        // refused.
        EXPECT_EQ(field.place(at_save), above);
        EXPECT_EQ(field.place(at_load), above);
        EXPECT_FALSE(refusal);
        break;
    }
    AppConfig lowest = defaults;
    // The low bound itself is allowed, so it is neither refused nor moved.
    field.place(lowest) = setting.low;
    EXPECT_FALSE(bounds_refusal(lowest));
    bring_within_bounds(lowest, BoundsAt::load);
    EXPECT_EQ(field.place(lowest), setting.low);
  });
  // Catches a visitor that skips or repeats rows, which the checks inside the lambda could not
  // notice.
  EXPECT_EQ(rows, std::tuple_size_v<std::decay_t<decltype(kBoundedFields)>>);
}

TEST(BoundedSettings, TheRateIsRefusedOutsideFiveTo120) {
  AppConfig config = default_config();
  for (std::uint32_t rate : {4u, 121u}) {
    config.captures_per_second = rate;
    // Pins the full wording for the nearest rates outside the range; the other settings keep their
    // defaults, so the message can concern the rate alone.
    EXPECT_EQ(bounds_refusal(config), "Screen checks per second must be 5 to 120.") << rate;
  }
  for (std::uint32_t rate : {5u, 120u}) {
    config.captures_per_second = rate;
    EXPECT_FALSE(bounds_refusal(config)) << rate;
  }
}

}  // namespace
}  // namespace brindlet
