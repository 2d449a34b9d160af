// The synced settings and alert-rule bodies: their exact bytes, reading
// them back, the faults that refuse a body, and this PC's own keys.
#include "account/synced_bodies.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "account/body_print.h"

namespace brindlet::account {
namespace {

// Compared byte for byte, so the member order, the lack of white space and the form of the numbers
// all matter: size is written 1.0 while volume is a bare 60. A single different byte would also
// give the body another print.
const std::string kDefaultSettingsBody =
    R"({"form":1,"what":{"game_picture":false,"toggle_shortcut":"Ctrl+9",)"
    R"("price":{"shortcut":"Ctrl+D","league":"","status":"available","sellers":true,"list":false,"avoid":[]},)"
    R"("volume":60,)"
    R"("overlay":{"shown":true,"shortcut":"Ctrl+Shift+9","x":0.27,"y":0.79,"size":1.0,"opacity":1.0,"hidden":[]}}})";

// The three built-in rules in the settings file's form.
const std::string kTuning =
    R"("tuning":{"strip_width":0.3,"min_row_coverage":0.35,"max_gap_rows":4,"top_inset":0.0,"bottom_inset":0.04,)"
    R"("pale_top":0.07})";
// The text is put together at start-up and uses kTuning, which must stay defined above it:
// variables in one source file are initialised in the order of their definitions.
const std::string kDefaultTriggersBody =
    R"({"form":1,"what":{"rules":[)"
    R"({"id":"life-flask","name":"Life flask","enabled":true,"condition":{"kind":"globe","globe":"life",)"
    R"("below":0.5,)" +
    kTuning +
    R"(},"key":49,"mode":"alert_only","sound":"bell","cooldown_ms":2500,)"
    R"("debounce_ticks":2},)"
    R"({"id":"mana-flask","name":"Mana flask","enabled":true,"condition":{"kind":"globe","globe":"mana",)"
    R"("below":0.3,)" +
    kTuning +
    R"(},"key":50,"mode":"alert_only","sound":"drop","cooldown_ms":3000,)"
    R"("debounce_ticks":2},)"
    R"({"id":"energy-shield","name":"Energy shield","enabled":true,"condition":{"kind":"globe",)"
    R"("globe":"energy_shield","below":0.25,)" +
    kTuning +
    R"(},"key":51,"mode":"disabled","sound":"chime",)"
    R"("cooldown_ms":3000,"debounce_ticks":2}],)"
    R"("hidden":[],"autopress_acknowledged":false}})";

// The default settings payload as a parsed value, to change one thing in.
Json default_payload() { return Json::parse(kDefaultSettingsBody)["what"]; }

// Only the wrapper is known to be good here. The payload may be faulty on purpose, which lets a
// test put the same fault to the payload reader and to the body reader.
std::string body_of(const Json& payload) { return R"({"form":1,"what":)" + write_json(payload) + "}"; }

// Settings and triggers are built from the configuration. The other two kinds have no body in it,
// so push_item gives nothing for them, and a caller must check before dereferencing.
TEST(SyncedBodies, DefaultSettingsGiveTheKnownBodies) {
  const AppConfig config = default_config();
  EXPECT_EQ(push_item(SyncKind::settings, config, std::nullopt), kDefaultSettingsBody);
  EXPECT_EQ(push_item(SyncKind::triggers, config, std::nullopt), kDefaultTriggersBody);
  EXPECT_EQ(push_item(SyncKind::searches, config, std::nullopt), std::nullopt);
  EXPECT_EQ(push_item(SyncKind::market, config, std::nullopt), std::nullopt);
}

TEST(SyncedBodies, PriceVolumeAndOverlayAreWrittenAsInTheAnsweredSettings) {
  AppConfig config = default_config();
  // The values differ from the defaults, so the searches below cannot succeed on text written from
  // default values.
  config.price.avoid = {"a", "b"};
  config.price.status = ListingStatus::online;
  config.overlay.x = 0.1;
  config.overlay.hidden = {"life-flask"};
  config.volume = 7;
  const std::string answer = answer_config(config);
  const std::string body = *push_item(SyncKind::settings, config, std::nullopt);
  // The part writers emit a named member, which is only valid inside an object. The lambda opens
  // one around the call and then cuts off its first and last character, leaving the bare member
  // text to search for.
  auto member = [](auto write, const auto& value) {
    JsonWriter w;
    w.begin_object();
    write(w, value);
    w.end_object();
    return w.text().substr(1, w.text().size() - 2);
  };
  // The same text has to occur in the answer and in the body, so a change of form in one place but
  // not the other fails here.
  for (const std::string& text : {member(write_price_config, config.price), member(write_volume, config.volume),
                                  member(write_overlay_config, config.overlay)}) {
    EXPECT_NE(answer.find(text), std::string::npos) << text;
    EXPECT_NE(body.find(text), std::string::npos) << text;
  }
}

TEST(SyncedBodies, WriteReadWriteGivesTheSameBytes) {
  // Entry 0 stays at the defaults, and the others each bring values that are hard to write back:
  // control characters, 0.1 and 1e-7, a whole number in a floating-point member, volume at both
  // ends of 0 to 255, and an empty rule list.
  std::vector<AppConfig> configs(6, default_config());
  configs[1].toggle_shortcut = std::string("q\"b\\s/\b\t\n\f\r\x01\x1f\x7f\xc3\xa9", 16);
  configs[1].price.league = "Dawn of the Hunt";
  configs[2].overlay.x = 0.1;
  configs[2].overlay.y = 1e-7;
  configs[2].overlay.size = 2;
  configs[2].overlay.opacity = 0.2;
  configs[3].volume = 0;
  configs[3].price.status = ListingStatus::any;
  configs[3].price.avoid = {"map_monsters_curse", "map_boss_damage"};
  configs[4].volume = 255;
  configs[4].game_picture = true;
  configs[4].overlay.shown = false;
  configs[4].overlay.hidden = {"mana-flask", "x"};
  configs[5].rules.clear();
  configs[5].autopress_acknowledged = true;
  for (std::size_t i = 0; i < configs.size(); ++i) {
    const std::string settings = *push_item(SyncKind::settings, configs[i], std::nullopt);
    auto read = read_settings_body(settings);
    ASSERT_TRUE(read) << i << ": " << read.error();
    // Equal values alone are not enough, so the bytes are compared after a second write as well. A
    // number that came back equal but was written in another form would pass here and fail on the
    // next line.
    EXPECT_EQ(*read, settings_from_config(configs[i])) << i;
    EXPECT_EQ(write_settings_body(*read), settings) << i;

    const std::string triggers = *push_item(SyncKind::triggers, configs[i], std::nullopt);
    auto rules = read_triggers_body(triggers);
    ASSERT_TRUE(rules) << i << ": " << rules.error();
    EXPECT_EQ(*rules, triggers_from_config(configs[i])) << i;
    EXPECT_EQ(write_triggers_body(*rules), triggers) << i;
  }
}

// JSON demands escapes for the quote, the backslash and the characters below 0x20. The slash, 0x7f
// and the two UTF-8 bytes at the end must come out as they are; escaping them would be valid JSON
// but would change the bytes and with them the print.
TEST(SyncedBodies, TextsAreEscapedOnlyWhereJsonMust) {
  AppConfig config = default_config();
  config.toggle_shortcut = std::string("q\"b\\s/\b\t\n\f\r\x01\x1f\x7f\xc3\xa9", 16);
  // The expected text is in two pieces because a raw string cannot hold byte escapes: the first
  // has the backslashes as written in the body, the second the three plain bytes and the closing
  // quote.
  EXPECT_NE(push_item(SyncKind::settings, config, std::nullopt)
                ->find(R"("toggle_shortcut":"q\"b\\s/\b\t\n\f\r\u0001\u001f)"
                       "\x7f\xc3\xa9\""),
            std::string::npos);
}

TEST(SyncedBodies, MembersThatStayOnThisPcChangeNeitherBody) {
  const AppConfig base = default_config();
  // The copy starts equal and then differs only in members that belong to this PC. If one of them
  // reached a body, changing it would alter the print and look like a change to sync.
  AppConfig other = base;
  other.captures_per_second = 12;
  other.require_foreground = false;
  other.global_min_press_gap_ms = 1;
  other.target_processes = {"Game"};
  other.notes.shortcut = "F2";
  other.notes.left = true;
  other.stash.shown = false;
  other.recap = false;
  other.auto_detect_hud = false;
  other.welcomed = true;
  other.hud = HudLayout{};
  other.meter_version = 1;
  for (auto kind : {SyncKind::settings, SyncKind::triggers}) {
    EXPECT_EQ(push_item(kind, other, std::nullopt), push_item(kind, base, std::nullopt));
  }
}

// A slot holds the key used here and the synced key it replaces, for the toggle, price and overlay
// shortcuts in that order. When the current shortcut equals the slot's own key, the synced key is
// sent in its place; otherwise the shortcut goes out unchanged.
TEST(SyncedBodies, OwnKeysAreSentAsTheSyncedKeysTheyStandFor) {
  // Each slot's pair as this PC's key and the synced key, nullptr for an
  // empty slot.
  using Pairs = std::array<const char*, 6>;
  struct Case {
    const char* what;
    bool has_own;
    Pairs pairs;
    const char* toggle;
    const char* price;
    const char* overlay;
  } cases[] = {
      {"no own keys", false, {}, "Ctrl+9", "Ctrl+D", "Ctrl+Shift+9"},
      {"all slots empty", true, {}, "Ctrl+9", "Ctrl+D", "Ctrl+Shift+9"},
      {"price key is this PC's own", true, {nullptr, nullptr, "Ctrl+D", "F3"}, "Ctrl+9", "F3", "Ctrl+Shift+9"},
      {"letter case differs", true, {"ctrl+9", "F4"}, "Ctrl+9", "Ctrl+D", "Ctrl+Shift+9"},
      {"each slot swaps its own key only",
       true,
       {"Ctrl+9", "F4", "Ctrl+Shift+9", "F5", "Ctrl+Shift+9", "F6"},
       "F4",
       "Ctrl+D",
       "F6"},
      {"the key is the pair's synced one already", true, {"F4", "Ctrl+9"}, "Ctrl+9", "Ctrl+D", "Ctrl+Shift+9"},
  };
  // No own keys at all and three empty slots are different values, and both must leave the
  // shortcuts alone. Slot 1 takes entries 2 and 3 of the flat list, slot 2 takes entries 4 and 5.
  auto own_keys = [](const Case& c) -> std::optional<OwnKeys> {
    if (!c.has_own) return std::nullopt;
    OwnKeys keys;
    for (std::size_t slot = 0; slot < 3; ++slot) {
      if (c.pairs[2 * slot]) keys[slot] = OwnKey{c.pairs[2 * slot], c.pairs[2 * slot + 1]};
    }
    return keys;
  };
  const AppConfig config = default_config();
  for (const auto& c : cases) {
    const Settings sent = restore_synced_keys(settings_from_config(config), own_keys(c));
    EXPECT_EQ(sent.toggle_shortcut, c.toggle) << c.what;
    EXPECT_EQ(sent.price.shortcut, c.price) << c.what;
    EXPECT_EQ(sent.overlay.shortcut, c.overlay) << c.what;
    // push_item has to make the same replacement itself, so its body is compared with one written
    // from the already restored settings.
    EXPECT_EQ(push_item(SyncKind::settings, config, own_keys(c)), write_settings_body(sent)) << c.what;
  }
}

TEST(SyncedBodies, OwnKeysReadAsTheAccountFileHoldsThem) {
  // The slots are held as an array of three, with null for an empty one and a pair of own key and
  // synced key for a filled one. Writing gives the same text back.
  auto own = read_as<std::optional<OwnKeys>>(Json::parse(R"([null,["F3","Ctrl+D"],null])"));
  ASSERT_TRUE(own) << own.error();
  EXPECT_EQ(*own, (OwnKeys{std::nullopt, OwnKey{"F3", "Ctrl+D"}, std::nullopt}));
  EXPECT_EQ(to_json_text(*own), R"([null,["F3","Ctrl+D"],null])");
  // A null in place of the whole array reads as no own keys, which is a success with an empty
  // value. That is why the result and the optional inside it are checked separately.
  auto none = read_as<std::optional<OwnKeys>>(Json(nullptr));
  ASSERT_TRUE(none);
  EXPECT_EQ(*none, std::nullopt);
  // The counts are strict: two or four slots are refused, and so are one or three strings in a
  // slot. A number for a key or an object for the array is refused too.
  for (const char* bad : {"[null,null]", "[null,null,null,null]", R"([["F3"],null,null])",
                          R"([["F3","Ctrl+D","x"],null,null])", R"([["F3",1],null,null])", "{}"}) {
    EXPECT_FALSE(read_as<std::optional<OwnKeys>>(Json::parse(bad))) << bad;
  }
}

TEST(SyncedBodies, SettingsPayloadsThatRead) {
  struct Case {
    const char* what;
    Json payload;
    Settings expected;
  };
  Settings defaults = settings_from_config(default_config());
  Settings league_only = defaults;
  // Members missing from a price part are filled from PriceConfig{}, so the expected value starts
  // there. The empty price array below expects the plain defaults, which ties those fill-in values
  // to the ones in default_config.
  league_only.price = PriceConfig{};
  league_only.price.league = "Standard";
  Settings online = defaults;
  online.price.status = ListingStatus::online;
  Settings volume0 = defaults;
  volume0.volume = 0;
  Settings volume255 = defaults;
  volume255.volume = 255;
  Settings whole_size = defaults;
  whole_size.overlay.size = 2;

  // An array payload is read by position, so this list of keys must follow the declared order of
  // the members; a swapped pair would put a value into the wrong member.
  Json as_array = Json::array();
  for (const char* key : {"game_picture", "toggle_shortcut", "price", "volume", "overlay"}) {
    as_array.push_back(default_payload()[key]);
  }
  // The path is a JSON pointer such as /price/status, so nested members can be replaced. Each call
  // changes a fresh copy, and the cases cannot affect one another.
  auto with = [](const char* pointer, Json value) {
    Json p = default_payload();
    p[Json::json_pointer(pointer)] = std::move(value);
    return p;
  };
  // Unknown keys are put into the payload, its price part and its overlay part, and none of them
  // may disturb the read.
  Json unknown_everywhere = default_payload();
  unknown_everywhere["later"] = Json{{"a", {1, 2}}};
  unknown_everywhere["price"]["later"] = nullptr;
  unknown_everywhere["overlay"]["later"] = "x";
  // The three entries stand for shortcut, league and status. The members after them keep their
  // defaults.
  Json price_array = with("/price", Json::array({"Ctrl+D", "", "online"}));

  const Case cases[] = {
      {"the five members in declared order", as_array, defaults},
      {"unknown keys at every level", unknown_everywhere, defaults},
      {"a price part of only league", with("/price", Json{{"league", "Standard"}}), league_only},
      {"an empty price array", with("/price", Json::array()), defaults},
      {"a shorter price array", price_array, online},
      {"status as a variant object", with("/price/status", Json{{"online", nullptr}}), online},
      {"volume 0", with("/volume", 0), volume0},
      {"volume 255", with("/volume", 255), volume255},
      {"an integer size", with("/overlay/size", 2), whole_size},
  };
  for (const auto& c : cases) {
    auto read = read_synced_settings(c.payload);
    ASSERT_TRUE(read) << c.what << ": " << read.error();
    EXPECT_EQ(*read, c.expected) << c.what;
  }
  // White space between every token.
  auto spaced = read_settings_body(" {\n\"form\" :\t1 ,\r\"what\": " + default_payload().dump(1) + " } ");
  ASSERT_TRUE(spaced) << spaced.error();
  EXPECT_EQ(*spaced, defaults);
}

// The payload reader reports the exact reason, and the body reader replaces it with one fixed
// sentence. Both are checked, because the detailed reason would be lost if only the body were
// read.
TEST(SyncedBodies, SettingsPayloadsThatAreRefusedWithTheirReason) {
  auto with = [](const char* pointer, Json value) {
    Json p = default_payload();
    p[Json::json_pointer(pointer)] = std::move(value);
    return p;
  };
  auto without = [](const char* key) {
    Json p = default_payload();
    p.erase(key);
    return p;
  };
  // The settings payload as an array needs exactly five entries, so four and six are both refused
  // for their length. A price array is looser: it may be short, but a seventh entry is one too
  // many.
  Json four = Json::array({false, "Ctrl+9", Json::object(), 60});
  Json six = Json::array({false, "Ctrl+9", Json::object(), 60, Json::object(), 1});
  // Volume takes whole numbers from 0 to 255 only, and even 60.0 is refused, although an integer
  // is accepted for the floating-point overlay size. The reasons quote the value in its JSON form,
  // which keeps 60.0 apart from 60.
  struct Case {
    Json payload;
    const char* reason;
  } cases[] = {
      {without("volume"), "missing field `volume`"},
      {without("game_picture"), "missing field `game_picture`"},
      {four, "invalid length 4, expected struct Settings with 5 elements"},
      {six, "invalid length 6, expected struct Settings with 5 elements"},
      {with("/volume", 256), "invalid value: integer `256`, expected u8"},
      {with("/volume", -1), "invalid value: integer `-1`, expected u8"},
      {with("/volume", 60.5), "invalid type: floating point `60.5`, expected u8"},
      {with("/volume", 60.0), "invalid type: floating point `60.0`, expected u8"},
      {with("/game_picture", "true"), "invalid type: string \"true\", expected a boolean"},
      {with("/toggle_shortcut", nullptr), "invalid type: null, expected a string"},
      {with("/price/status", "sold"),
       "unknown variant `sold`, expected one of `available`, `securable`, `online`, `any`"},
      {with("/price/avoid", Json::array({"a", 1})), "invalid type: integer `1`, expected a string"},
      {with("/price", Json::array({"Ctrl+D", "", "any", true, false, Json::array(), 1})),
       "invalid length 7, expected fewer elements in array"},
      {with("/overlay/x", "0.5"), "invalid type: string \"0.5\", expected f64"},
      {with("/overlay/hidden", Json::array({2})), "invalid type: integer `2`, expected a string"},
      {with("/overlay", 1), "invalid type: integer `1`, expected struct OverlayConfig"},
      {Json("settings"), "invalid type: string \"settings\", expected struct Settings"},
  };
  for (const auto& c : cases) {
    auto read = read_synced_settings(c.payload);
    ASSERT_FALSE(read) << c.payload.dump();
    EXPECT_EQ(read.error(), c.reason) << c.payload.dump();
    // The whole body is refused with the player's sentence.
    auto body = read_settings_body(body_of(c.payload));
    ASSERT_FALSE(body) << c.payload.dump();
    EXPECT_EQ(body.error(), kUnreadableBody);
    EXPECT_EQ(body.kind(), ErrorKind::player);
  }
}

TEST(SyncedBodies, TriggersPayloads) {
  const Json rules = Json::parse(kDefaultTriggersBody)["what"]["rules"];
  // A rule that cannot be read is dropped and its neighbours are kept in order. Of three rules the
  // middle one is broken, so two remain, and the second of them is the third default rule.
  Json one_bad = Json::object({{"rules", Json::array({rules[0], Json{{"id", "broken"}}, rules[2]})},
                               {"hidden", Json::array({"life-flask"})},
                               {"autopress_acknowledged", true}});
  auto read = read_synced_triggers(one_bad);
  ASSERT_TRUE(read) << read.error();
  ASSERT_EQ(read->rules.size(), 2u);
  EXPECT_EQ(read->rules[0], default_rules()[0]);
  EXPECT_EQ(read->rules[1], default_rules()[2]);
  EXPECT_EQ(read->hidden, std::vector<std::string>{"life-flask"});
  EXPECT_TRUE(read->autopress_acknowledged);

  // The leniency covers single rules only. A wrong entry in the hidden list, a missing member or a
  // rules value that is not an array refuses the whole payload.
  struct Case {
    Json payload;
    const char* reason;
  } cases[] = {
      {Json{{"rules", rules}, {"hidden", Json::array({1})}, {"autopress_acknowledged", false}},
       "invalid type: integer `1`, expected a string"},
      {Json{{"rules", rules}, {"hidden", Json::array()}}, "missing field `autopress_acknowledged`"},
      {Json{{"rules", Json::object()}, {"hidden", Json::array()}, {"autopress_acknowledged", false}},
       "invalid type: map, expected a sequence"},
      {Json::array({rules, Json::array()}), "invalid length 2, expected struct Triggers with 3 elements"},
  };
  for (const auto& c : cases) {
    auto refused = read_synced_triggers(c.payload);
    ASSERT_FALSE(refused) << c.payload.dump();
    EXPECT_EQ(refused.error(), c.reason) << c.payload.dump();
    EXPECT_EQ(read_triggers_body(body_of(c.payload)).error(), kUnreadableBody);
  }
  // Unlike in the settings file, a key given twice inside a rule refuses the body.
  std::string twice = kDefaultTriggersBody;
  // The first "name" in the text belongs to the first rule and follows its id, so the insertion
  // gives that rule a second id. The unchanged body is read afterwards to show that the repeated
  // key alone caused the refusal.
  twice.insert(twice.find("\"name\""), R"("id":"other",)");
  EXPECT_EQ(read_triggers_body(twice).error(), kUnreadableBody);
  EXPECT_TRUE(read_triggers_body(kDefaultTriggersBody));
}

// `depth` containers nested inside an unknown member of the settings
// payload, which itself sits two levels down in the body.
std::string nested_body(int depth) {
  std::string body = kDefaultSettingsBody;
  // The body ends in three braces, which close the overlay, the payload and the body. Stepping
  // back two characters lands behind the overlay, so the new member belongs to the payload.
  body.insert(body.size() - 2, ",\"deep\":" + std::string(depth, '[') + std::string(depth, ']'));
  return body;
}

TEST(SyncedBodies, BodiesThatAreRefused) {
  const std::string what = default_payload().dump();
  // The form is judged before the payload: form 2 gives the newer-body message even when its
  // payload is an array of seven numbers that form 1 would refuse. Repeated keys are refused at
  // each level tried, including a key that would otherwise be skipped as unknown. The cases build
  // them by inserting text, since a parsed Json object holds a key only once.
  struct Case {
    const char* fault;
    std::string body;
    std::string_view message;
  } cases[] = {
      {"a newer form", R"({"form":2,"what":)" + what + "}", kNewerBody},
      {"a newer form with a payload of its own", R"({"form":2,"what":[1,2,3,4,5,6,7]})", kNewerBody},
      {"no form", R"({"what":)" + what + "}", kUnreadableBody},
      {"form as text", R"({"form":"1","what":)" + what + "}", kUnreadableBody},
      {"a negative form", R"({"form":-1,"what":)" + what + "}", kUnreadableBody},
      {"no payload", R"({"form":1})", kUnreadableBody},
      {"not an object", "[1," + what + "]", kUnreadableBody},
      {"text after the body", kDefaultSettingsBody + "x", kUnreadableBody},
      {"form twice", R"({"form":1,"form":1,"what":)" + what + "}", kUnreadableBody},
      {"payload twice", R"({"form":1,"what":)" + what + R"(,"what":)" + what + "}", kUnreadableBody},
      {"a payload member twice", R"({"form":1,"what":{"volume":1,)" + what.substr(1) + "}", kUnreadableBody},
      {"a price member twice",
       R"({"form":1,"what":)" +
           default_payload().dump().insert(default_payload().dump().find("\"league\""), "\"list\":true,") + "}",
       kUnreadableBody},
      {"an unknown key twice", nested_body(1).insert(nested_body(1).size() - 2, ",\"deep\":1"), kUnreadableBody},
      {"nested 128 deep", nested_body(126), kUnreadableBody},
  };
  for (const auto& c : cases) {
    auto read = read_settings_body(c.body);
    ASSERT_FALSE(read) << c.fault;
    EXPECT_EQ(read.error(), c.message) << c.fault;
  }
  // The deepest nesting that is read, and form 0 as this format.
  EXPECT_TRUE(read_settings_body(nested_body(125)));
  // This body also has its payload ahead of the form, so the reader must not depend on the order
  // of the two.
  EXPECT_TRUE(read_settings_body(R"({"what":)" + what + R"(,"form":0})"));
}

// Both parts have a shortcut, but each lookup returns its own enumeration, and a name that belongs
// only to the other part gives nothing. Matching is exact, so "Shortcut" and "X" are unknown.
TEST(SyncedBodies, KeysNameTheirPartsMembersExactly) {
  EXPECT_EQ(price_config_field("shortcut"), PriceField::shortcut);
  EXPECT_EQ(price_config_field("league"), PriceField::league);
  EXPECT_EQ(price_config_field("status"), PriceField::status);
  EXPECT_EQ(price_config_field("sellers"), PriceField::sellers);
  EXPECT_EQ(price_config_field("list"), PriceField::list);
  EXPECT_EQ(price_config_field("avoid"), PriceField::avoid);
  EXPECT_EQ(overlay_config_field("shown"), OverlayField::shown);
  EXPECT_EQ(overlay_config_field("shortcut"), OverlayField::shortcut);
  EXPECT_EQ(overlay_config_field("x"), OverlayField::x);
  EXPECT_EQ(overlay_config_field("y"), OverlayField::y);
  EXPECT_EQ(overlay_config_field("size"), OverlayField::size);
  EXPECT_EQ(overlay_config_field("opacity"), OverlayField::opacity);
  EXPECT_EQ(overlay_config_field("hidden"), OverlayField::hidden);
  for (const char* other : {"Shortcut", "hidden ", "", "x", "shown"}) {
    EXPECT_EQ(price_config_field(other), std::nullopt) << other;
  }
  for (const char* other : {"X", "avoid", "league", ""}) {
    EXPECT_EQ(overlay_config_field(other), std::nullopt) << other;
  }
}

// A SHA-256 digest has 32 bytes, or 256 bits, which take 43 characters of six bits each; the usual
// = at the end is left off. The URL-safe alphabet has - and _ where plain Base64 has + and /. The
// bytes are hashed as they stand, so one added space gives a different print.
TEST(BodyPrint, IsTheUrlSafeSha256OfTheBytes) {
  EXPECT_EQ(body_print(""), "47DEQpj8HBSa-_TImW-5JCeuQeRkm5NMpJWZG3hSuFU");
  EXPECT_EQ(body_print("abc"), "ungWv48Bz-pBQUDeXa4iI7ADYaOWF3qctBD_YfIAFa0");
  EXPECT_EQ(body_print(R"({"form":1})"), "_Tg4ByC8r_bAh1echg0glv3Ag-NkK5yExxWIDOy2_sk");
  EXPECT_EQ(body_print(kDefaultSettingsBody).size(), 43u);
  EXPECT_NE(body_print(kDefaultSettingsBody), body_print(kDefaultSettingsBody + " "));
}

}  // namespace
}  // namespace brindlet::account
