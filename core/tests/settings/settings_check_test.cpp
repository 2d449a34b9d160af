/*
 * Checks the two questions asked of a settings record: whether it is valid, and whether it may
 * press keys. Each table row changes a fresh default record and states the exact message expected,
 * or none. Validation stops at the first fault, so many rows plant two faults to pin the order:
 * rate, toggle against price, overlay, notes, stash, then the rules one by one. Consent is a
 * separate question, and a record that passes validation can still be refused there.
 */
#include "settings/settings_check.h"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>

#include "game/keys.h"
#include "screen/regions.h"

namespace brindlet {
namespace {

// default_config(): toggle Ctrl+9, price Ctrl+D, overlay Ctrl+Shift+9,
// notes Ctrl+Shift+N, stash Ctrl+Shift+F, all three panels shown; rules
// "Life flask" (key 1), "Mana flask" (key 2), both alert only, and
// "Energy shield" (key 3), disabled; no HUD layout.
constexpr std::uint16_t kCtrl9 = kCtrlBit | '9';
// Every comparison with NaN is false, so an area test has to be put in a way that lets a false
// comparison mean "outside".
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A condition that measures no globe and therefore has no area to check.
Condition skill(std::uint64_t slot) { return Condition(Condition::Skill{slot}); }

// Without a region the area comes from the HUD layout, or from the built-in box when there is no
// layout; with one, the drawn region is used.
Condition globe(Globe g, std::optional<RelativeRegion> region = std::nullopt) {
  Condition::Globe test;
  test.globe = g;
  test.below = 0.4;
  test.region = region;
  return Condition(test);
}

// Draws a region on the life rule.
void life_area(AppConfig& c, RelativeRegion area) { c.rules[0].condition = globe(Globe::life, area); }

// Only the centre of the life globe varies. The mana globe stays on the picture, so a fault can
// come only from areas placed by the life globe.
HudLayout layout_with_life_at(double cx) {
  HudLayout layout;
  layout.client_width = 1920;
  layout.client_height = 1080;
  layout.life = GlobeGeom{cx, 0.9, 0.08};
  layout.mana = GlobeGeom{0.93, 0.9, 0.08};
  return layout;
}

// The change is a plain function pointer, so the lambdas in the table can capture nothing and each
// row stands alone.
struct Case {
  const char* name;
  void (*mutate)(AppConfig&);
  std::optional<std::string> message;  // none: the record passes
};

// Names the rule by its display name; the rows below expect it whenever the first rule is the
// first at fault.
const std::string kLifeOutside = "The area of Life flask is outside the game. Draw it again.";
const std::string kMixedUp = "Two triggers got mixed up. Delete the newest one and add it again.";

const Case kCases[] = {
    {"defaults", [](AppConfig&) {}, std::nullopt},
    {"no_rules", [](AppConfig& c) { c.rules.clear(); }, std::nullopt},
    {"no_rules_bad_rate",
     [](AppConfig& c) {
       // Without rules there is nothing to check rule by rule, but the rate is still looked at.
       c.rules.clear();
       c.captures_per_second = 4;
     },
     "Screen checks per second must be 5 to 120."},

    // 1. Rate.
    {"rate_5", [](AppConfig& c) { c.captures_per_second = 5; }, std::nullopt},
    {"rate_120", [](AppConfig& c) { c.captures_per_second = 120; }, std::nullopt},
    {"rate_4", [](AppConfig& c) { c.captures_per_second = 4; }, "Screen checks per second must be 5 to 120."},
    {"rate_121", [](AppConfig& c) { c.captures_per_second = 121; }, "Screen checks per second must be 5 to 120."},
    {"rate_0", [](AppConfig& c) { c.captures_per_second = 0; }, "Screen checks per second must be 5 to 120."},
    {"rate_before_shortcuts",
     [](AppConfig& c) {
       // Two faults at once: the shortcut clash is real too, but the rate comes first.
       c.captures_per_second = 200;
       c.price.shortcut = c.toggle_shortcut;
     },
     "Screen checks per second must be 5 to 120."},

    // 2. Toggle against price.
    {"toggle_price_case_folded",
     [](AppConfig& c) {
       // These two shortcuts are compared as texts without regard to case. The message quotes the
       // toggle's spelling, which the next row shows with the cases swapped.
       c.toggle_shortcut = "Ctrl+D";
       c.price.shortcut = "ctrl+d";
     },
     "Ctrl+D is already used. Pick another key."},
    {"toggle_price_shows_toggle_text",
     [](AppConfig& c) {
       c.toggle_shortcut = "ctrl+d";
       c.price.shortcut = "Ctrl+D";
     },
     "ctrl+d is already used. Pick another key."},
    {"toggle_price_modifier_order_differs",
     [](AppConfig& c) {
       // Both texts name the same key, but as texts they differ, so this step lets them pass. The
       // overlay has to move away because its default, Ctrl+Shift+9, would clash with the new
       // toggle.
       c.toggle_shortcut = "Ctrl+Shift+9";
       c.price.shortcut = "Shift+Ctrl+9";
       c.overlay.shortcut = "Ctrl+Shift+O";
     },
     std::nullopt},
    {"toggle_price_spacing_differs",
     [](AppConfig& c) {
       // One trailing space is enough to make the texts differ; nothing is trimmed here.
       c.toggle_shortcut = "Ctrl+D";
       c.price.shortcut = "Ctrl+D ";
     },
     std::nullopt},

    // 3. Overlay.
    {"overlay_equals_toggle", [](AppConfig& c) { c.overlay.shortcut = "CTRL+9"; },
     "CTRL+9 is already used. Pick another key."},
    {"overlay_equals_price", [](AppConfig& c) { c.overlay.shortcut = "ctrl+D"; },
     "ctrl+D is already used. Pick another key."},
    {"overlay_hidden_not_checked",
     [](AppConfig& c) {
       // A panel that is not shown takes no part in the check, even with the toggle's own
       // shortcut.
       c.overlay.shown = false;
       c.overlay.shortcut = "Ctrl+9";
     },
     std::nullopt},
    {"overlay_reads_as_rule_key_before_rules",
     [](AppConfig& c) {
       // Against rules the panel's text is read as a key and compared with the rule's key code.
       // This happens before the rules are checked themselves, so the second rule's lack of a key
       // goes unreported.
       c.overlay.shortcut = "Ctrl+O";
       c.rules[0].key = kCtrlBit | 'O';
       c.rules[1].key = 0;  // would fail at the rules
     },
     "Ctrl+O is already used. Pick another key."},
    {"overlay_hidden_rule_key_not_checked",
     [](AppConfig& c) {
       c.overlay.shown = false;
       c.overlay.shortcut = "Ctrl+O";
       c.rules[0].key = kCtrlBit | 'O';
     },
     std::nullopt},
    {"overlay_key_of_disabled_rule", [](AppConfig& c) { c.overlay.shortcut = "3"; }, std::nullopt},
    {"overlay_key_of_enabled_rule", [](AppConfig& c) { c.overlay.shortcut = "2"; },
     "2 is already used. Pick another key."},
    {"overlay_unreadable_text", [](AppConfig& c) { c.overlay.shortcut = "Hyper+Q"; }, std::nullopt},

    // 4. Notes.
    {"notes_equals_toggle", [](AppConfig& c) { c.notes.shortcut = "ctrl+9"; },
     "ctrl+9 is already used. Pick another key."},
    {"notes_equals_price", [](AppConfig& c) { c.notes.shortcut = "Ctrl+d"; },
     "Ctrl+d is already used. Pick another key."},
    {"notes_equals_shown_overlay", [](AppConfig& c) { c.notes.shortcut = "ctrl+shift+9"; },
     "ctrl+shift+9 is already used. Pick another key."},
    {"notes_equals_hidden_overlay",
     [](AppConfig& c) {
       // The notes shortcut equals the overlay's text, but a hidden overlay does not hold its
       // shortcut.
       c.overlay.shown = false;
       c.notes.shortcut = "Ctrl+Shift+9";
     },
     std::nullopt},
    {"notes_hidden_not_checked",
     [](AppConfig& c) {
       c.notes.shown = false;
       c.notes.shortcut = "Ctrl+9";
     },
     std::nullopt},
    {"notes_reads_as_rule_key",
     [](AppConfig& c) {
       // The clash is with the second rule, so the search goes past the first one.
       c.notes.shortcut = "Alt+N";
       c.rules[1].key = kAltBit | 'N';
     },
     "Alt+N is already used. Pick another key."},

    // 5. Stash.
    {"stash_equals_toggle", [](AppConfig& c) { c.stash.shortcut = "Ctrl+9"; },
     "Ctrl+9 is already used. Pick another key."},
    {"stash_equals_price", [](AppConfig& c) { c.stash.shortcut = "CTRL+D"; },
     "CTRL+D is already used. Pick another key."},
    {"stash_equals_shown_overlay", [](AppConfig& c) { c.stash.shortcut = "Ctrl+Shift+9"; },
     "Ctrl+Shift+9 is already used. Pick another key."},
    {"stash_equals_hidden_overlay",
     [](AppConfig& c) {
       c.overlay.shown = false;
       c.stash.shortcut = "Ctrl+Shift+9";
     },
     std::nullopt},
    {"stash_equals_shown_notes", [](AppConfig& c) { c.stash.shortcut = "ctrl+shift+n"; },
     "ctrl+shift+n is already used. Pick another key."},
    {"stash_equals_hidden_notes",
     [](AppConfig& c) {
       // As with the overlay, hidden notes give their shortcut free for the stash.
       c.notes.shown = false;
       c.stash.shortcut = "Ctrl+Shift+N";
     },
     std::nullopt},
    {"stash_hidden_not_checked",
     [](AppConfig& c) {
       c.stash.shown = false;
       c.stash.shortcut = "Ctrl+9";
     },
     std::nullopt},
    {"stash_reads_as_rule_key",
     [](AppConfig& c) {
       c.stash.shortcut = "F7";
       // The code 118 is what the text F7 reads as, so text and code meet although they are
       // written differently.
       c.rules[0].key = 118;
     },
     "F7 is already used. Pick another key."},
    {"overlay_notes_stash_all_equal_reports_notes",
     [](AppConfig& c) {
       c.notes.shortcut = "Ctrl+Shift+9";
       c.stash.shortcut = "Ctrl+Shift+9";
     },
     "Ctrl+Shift+9 is already used. Pick another key."},

    // 6.3 Rule keys of the application's shortcuts.
    {"disabled_rule_on_toggle_key",
     [](AppConfig& c) {
       // A rule in mode disabled may sit on the toggle key. The following rows show that the other
       // three modes may not.
       c.rules[0].mode = RuleMode::disabled;
       c.rules[0].key = kCtrl9;
     },
     std::nullopt},
    {"alert_rule_on_toggle_key", [](AppConfig& c) { c.rules[0].key = kCtrl9; },
     "Ctrl+9 already starts and stops the app. Pick another key for Life flask."},
    {"auto_press_rule_on_toggle_key",
     [](AppConfig& c) {
       c.rules[0].mode = RuleMode::auto_press;
       c.rules[0].key = kCtrl9;
     },
     "Ctrl+9 already starts and stops the app. Pick another key for Life flask."},
    {"both_rule_on_toggle_key",
     [](AppConfig& c) {
       c.rules[0].mode = RuleMode::both;
       c.rules[0].key = kCtrl9;
     },
     "Ctrl+9 already starts and stops the app. Pick another key for Life flask."},
    {"toggle_text_read_as_key",
     [](AppConfig& c) {
       // The message shows the key's display name, Ctrl+9, and not the toggle's text, ctrl+9. In
       // the panel checks above it is the text that is quoted.
       c.toggle_shortcut = "ctrl+9";
       c.rules[1].key = kCtrl9;
     },
     "Ctrl+9 already starts and stops the app. Pick another key for Mana flask."},
    {"key_without_modifier_does_not_clash", [](AppConfig& c) { c.rules[0].key = '9'; }, std::nullopt},
    {"rule_on_price_key", [](AppConfig& c) { c.rules[1].key = kCtrlBit | 'D'; },
     "Ctrl+D already checks prices. Pick another key for Mana flask."},
    {"toggle_checked_before_price",
     [](AppConfig& c) {
       // Toggle and price pass each other as differing texts, yet both read as the key of this
       // rule. Either message would fit, so the row pins that the toggle is compared first.
       c.toggle_shortcut = "Ctrl+Shift+9";
       c.price.shortcut = "Shift+Ctrl+9";
       c.overlay.shortcut = "Ctrl+Shift+O";
       c.rules[0].key = kCtrlBit | kShiftBit | '9';
     },
     "Ctrl+Shift+9 already starts and stops the app. Pick another key for Life flask."},
    {"price_key_shown_by_display_name",
     [](AppConfig& c) {
       // The modifiers are written in another order and in lower case. Reading the text as a key
       // makes it meet the rule, and the display name puts the modifiers in a fixed order.
       c.price.shortcut = "shift+alt+ctrl+p";
       c.rules[0].key = kCtrlBit | kAltBit | kShiftBit | 'P';
     },
     "Ctrl+Alt+Shift+P already checks prices. Pick another key for Life flask."},
    {"two_rules_share_a_key", [](AppConfig& c) { c.rules[1].key = c.rules[0].key; }, std::nullopt},

    // 6.2 No key.
    {"disabled_rule_without_key", [](AppConfig& c) { c.rules[2].key = 0; }, "Pick a key for Energy shield."},
    {"modifiers_only_is_no_key", [](AppConfig& c) { c.rules[0].key = kCtrlBit | kShiftBit; },
     "Pick a key for Life flask."},
    // A chord the rule editor cannot set: another bit.
    {"a_bit_past_the_modifiers", [](AppConfig& c) { c.rules[0].key = 0x800 | 'Q'; }, "Pick a key for Life flask."},
    {"the_highest_bit", [](AppConfig& c) { c.rules[1].key = 0x8000 | '1'; }, "Pick a key for Mana flask."},
    {"the_left_button_with_a_stray_bit", [](AppConfig& c) { c.rules[0].key = 0x1000 | 0x01; },
     "Pick a key for Life flask."},
    // The left button is the first skill slot's key.
    {"the_left_button", [](AppConfig& c) { c.rules[0].key = 0x01; }, std::nullopt},
    {"ctrl_left_click", [](AppConfig& c) { c.rules[0].key = kCtrlBit | 0x01; }, std::nullopt},
    {"every_modifier_and_the_right_button",
     [](AppConfig& c) { c.rules[0].key = kCtrlBit | kAltBit | kShiftBit | 0x02; }, std::nullopt},
    {"the_last_key_code", [](AppConfig& c) { c.rules[0].key = 0xff; }, std::nullopt},
    // The most rules a record keeps, and one more.
    {"the_most_rules",
     [](AppConfig& c) {
       // Starts from the three default rules and ends with exactly 200, the limit the message of
       // the next row names.
       while (c.rules.size() < kMostRules) {
         c.rules.push_back(c.rules[0]);
         // Each copy needs an id of its own, or the duplicate check would refuse the record. The
         // size is taken after the push, so the ids run from copy-4 to copy-200. The key stays
         // shared, which is allowed.
         c.rules.back().id = "copy-" + std::to_string(c.rules.size());
       }
     },
     std::nullopt},
    {"one_rule_too_many",
     [](AppConfig& c) {
       // The comparison with <= adds one rule more than above and stops at 201.
       while (c.rules.size() <= kMostRules) {
         c.rules.push_back(c.rules[0]);
         c.rules.back().id = "copy-" + std::to_string(c.rules.size());
       }
     },
     "You can keep at most 200 triggers. Delete some, then try again."},
    {"empty_name_without_key",
     [](AppConfig& c) {
       // The name is put into the message as it is, so an empty one leaves a gap before the full
       // stop.
       c.rules[1].name = "";
       c.rules[1].key = 0;
     },
     "Pick a key for ."},
    {"missing_key_before_toggle_clash_of_later_rule",
     [](AppConfig& c) {
       // All checks of one rule run before the next rule is looked at. The first rule's lack of a
       // key therefore wins over the second rule's clash.
       c.rules[0].key = 0;
       c.rules[1].key = kCtrl9;
     },
     "Pick a key for Life flask."},

    // 6.1 Duplicate ids.
    {"duplicate_id", [](AppConfig& c) { c.rules[2].id = c.rules[0].id; }, kMixedUp},
    {"duplicate_id_first_has_no_key",
     [](AppConfig& c) {
       // A duplicate is noticed at the later of the two rules. The first rule is checked before
       // that, and its own fault is the one reported.
       c.rules[2].id = c.rules[0].id;
       c.rules[0].key = 0;
     },
     "Pick a key for Life flask."},
    {"duplicate_id_reported_before_own_missing_key",
     [](AppConfig& c) {
       // Within one rule the id comes before the key: the third rule has both faults and the id is
       // named.
       c.rules[2].id = c.rules[0].id;
       c.rules[2].key = 0;
     },
     kMixedUp},
    {"duplicate_id_after_earlier_area_fault",
     [](AppConfig& c) {
       // The duplicate would show at the third rule, but the second rule's area fails earlier.
       c.rules[2].id = c.rules[0].id;
       c.rules[1].condition = globe(Globe::mana, RelativeRegion{1.5, 0.5, 0.1, 0.1});
     },
     "The area of Mana flask is outside the game. Draw it again."},
    {"ids_differ_by_case", [](AppConfig& c) { c.rules[2].id = "Life-flask"; }, std::nullopt},
    {"empty_ids_twice",
     [](AppConfig& c) {
       // An empty id is compared like any other, so one is accepted and two are a duplicate.
       c.rules[0].id = "";
       c.rules[1].id = "";
     },
     kMixedUp},

    // 6.4 Areas.
    {"area_partly_past_right_edge",
     [](AppConfig& c) {
       // The area runs from 0.99 to 1.49. A strip of 0.01 lies on the picture, and any overlap is
       // enough.
       life_area(c, {0.99, 0.5, 0.5, 0.1});
     },
     std::nullopt},
    {"area_at_right_edge",
     [](AppConfig& c) {
       // A left edge at exactly 1.0 shares no width with the picture, so the bound itself is
       // outside.
       life_area(c, {1.0, 0.5, 0.1, 0.1});
     },
     kLifeOutside},
    {"area_at_bottom_edge",
     [](AppConfig& c) {
       life_area(c, {0.5, 1.0, 0.1, 0.1});
     },
     kLifeOutside},
    {"area_partly_left_of_picture",
     [](AppConfig& c) {
       // The right edge is -0.2 + 0.3 = 0.1, so a tenth of the picture's width is covered.
       life_area(c, {-0.2, 0.5, 0.3, 0.1});
     },
     std::nullopt},
    {"area_partly_above_picture",
     [](AppConfig& c) {
       life_area(c, {0.5, -0.5, 0.1, 0.6});
     },
     std::nullopt},
    {"area_ends_at_left_edge",
     [](AppConfig& c) {
       // The right edge is -0.5 + 0.5 = 0. Touching the border without covering anything counts as
       // outside.
       life_area(c, {-0.5, 0.5, 0.5, 0.1});
     },
     kLifeOutside},
    {"area_ends_at_top_edge",
     [](AppConfig& c) {
       life_area(c, {0.5, -0.25, 0.1, 0.25});
     },
     kLifeOutside},
    {"area_zero_width",
     [](AppConfig& c) {
       // The position is fine, but an area without width holds nothing to measure.
       life_area(c, {0.5, 0.5, 0.0, 0.1});
     },
     kLifeOutside},
    {"area_zero_height",
     [](AppConfig& c) {
       life_area(c, {0.5, 0.5, 0.1, 0.0});
     },
     kLifeOutside},
    {"area_negative_height",
     [](AppConfig& c) {
       // A negative height must not be taken as an area drawn upwards.
       life_area(c, {0.5, 0.5, 0.1, -0.1});
     },
     kLifeOutside},
    {"area_nan_x",
     [](AppConfig& c) {
       // One NaN among the four members is enough to refuse the area; this row and the next three
       // try each member in turn.
       life_area(c, {kNaN, 0.5, 0.1, 0.1});
     },
     kLifeOutside},
    {"area_nan_y",
     [](AppConfig& c) {
       life_area(c, {0.5, kNaN, 0.1, 0.1});
     },
     kLifeOutside},
    {"area_nan_width",
     [](AppConfig& c) {
       life_area(c, {0.5, 0.5, kNaN, 0.1});
     },
     kLifeOutside},
    {"area_nan_height",
     [](AppConfig& c) {
       life_area(c, {0.5, 0.5, 0.1, kNaN});
     },
     kLifeOutside},
    {"area_of_disabled_rule_checked",
     [](AppConfig& c) {
       // Energy shield is in mode disabled and its area is still checked, unlike its key against
       // the application's shortcuts.
       c.rules[2].condition = globe(Globe::energy_shield, RelativeRegion{0.5, 0.5, -1.0, 0.1});
     },
     "The area of Energy shield is outside the game. Draw it again."},
    {"bad_area_deep_in_any",
     [](AppConfig& c) {
       // The bad region sits two levels down, in an any inside an all, behind members without a
       // fault. It belongs to a life globe, but the message names the rule that holds it, Mana
       // flask.
       c.rules[1].condition = Condition(Condition::All{
           {skill(0),
            Condition(Condition::Any{{globe(Globe::mana), globe(Globe::life, RelativeRegion{2, 2, 1, 1})}})}});
     },
     "The area of Mana flask is outside the game. Draw it again."},
    {"skill_rule_has_no_areas", [](AppConfig& c) { c.rules[0].condition = skill(9); }, std::nullopt},
    {"all_of_skills_has_no_areas",
     [](AppConfig& c) {
       c.rules[0].condition = Condition(Condition::All{{skill(0), skill(1)}});
     },
     std::nullopt},
    {"layout_places_default_area_off_picture", [](AppConfig& c) { c.hud = layout_with_life_at(-0.5); }, kLifeOutside},
    {"layout_on_picture", [](AppConfig& c) { c.hud = layout_with_life_at(0.07); }, std::nullopt},
    {"layout_off_picture_but_region_drawn",
     [](AppConfig& c) {
       // The life rule draws its own region and no longer depends on the layout. The energy shield
       // rule has none and takes its place from the life globe at -0.5, so the fault moves on to
       // the third rule.
       c.hud = layout_with_life_at(-0.5);
       c.rules[0].condition = globe(Globe::life, RelativeRegion{0.1, 0.8, 0.05, 0.1});
     },
     "The area of Energy shield is outside the game. Draw it again."},
};

// Adds nothing to the base; it gives the table a suite name of its own, apart from the consent
// table below.
class ValidateConfig : public testing::TestWithParam<Case> {};

TEST_P(ValidateConfig, GivesTheFirstFault) {
  AppConfig config = default_config();
  // The record is built anew for each row, so changes cannot leak from one row into the next.
  GetParam().mutate(config);
  EXPECT_EQ(validate_config(config), GetParam().message);
}

// Row names become test names. GoogleTest wants them unique and made of letters, digits and
// underscores, so a new row must keep to that.
INSTANTIATE_TEST_SUITE_P(Cases, ValidateConfig, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(ValidateConfigDefaults, BuiltInAreasLieOnThePicture) {
  // The default record passes only if every built-in box is on the picture;
  // make sure the rules really read those boxes.
  const AppConfig config = default_config();
  ASSERT_EQ(config.rules.size(), 3u);
  // Exactly one region, the built-in box. An empty list here would let the default record pass
  // without any area being checked.
  EXPECT_EQ(measured_regions(config.rules[2].condition, config.hud), std::vector<RelativeRegion>{kEnergyShieldBox});
  EXPECT_EQ(validate_config(config), std::nullopt);
}

struct ConsentCase {
  const char* name;
  void (*mutate)(AppConfig&);
  // Just yes or no is enough, since the refusal has a single message.
  bool refused;
};

const ConsentCase kConsentCases[] = {
    {"defaults", [](AppConfig&) {}, false},
    {"no_rules", [](AppConfig& c) { c.rules.clear(); }, false},
    {"auto_press", [](AppConfig& c) { c.rules[0].mode = RuleMode::auto_press; }, true},
    {"both", [](AppConfig& c) { c.rules[1].mode = RuleMode::both; }, true},
    {"auto_press_acknowledged",
     [](AppConfig& c) {
       // The same pressing rule as above passes once the acknowledgement is set.
       c.rules[0].mode = RuleMode::auto_press;
       c.autopress_acknowledged = true;
     },
     false},
    {"auto_press_not_enabled",
     [](AppConfig& c) {
       // A rule that is switched off cannot press, so its mode needs no consent.
       c.rules[0].mode = RuleMode::auto_press;
       c.rules[0].enabled = false;
     },
     false},
    {"both_not_enabled_other_enabled_alert",
     [](AppConfig& c) {
       c.rules[0].mode = RuleMode::both;
       c.rules[0].enabled = false;
       c.rules[1].mode = RuleMode::alert_only;
     },
     false},
    {"last_rule_presses",
     [](AppConfig& c) {
       // The only rule that presses is the last one, so the search has to go through the whole
       // list.
       c.rules[0].enabled = false;
       c.rules[2].mode = RuleMode::auto_press;
     },
     true},
    {"disabled_mode_enabled", [](AppConfig& c) { c.rules[0].mode = RuleMode::disabled; }, false},
};

class AutopressConsent : public testing::TestWithParam<ConsentCase> {};

// The test compares the message in both branches: the exact text when refused, and no text at all
// when not.
TEST_P(AutopressConsent, RefusesKeyPressesWithoutConsent) {
  AppConfig config = default_config();
  GetParam().mutate(config);
  auto message = check_autopress_consent(config);
  if (GetParam().refused) {
    EXPECT_EQ(message, "Turn on \"Let the app press keys for you\" in Settings first.");
  } else {
    EXPECT_EQ(message, std::nullopt);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, AutopressConsent, testing::ValuesIn(kConsentCases),
                         [](const testing::TestParamInfo<ConsentCase>& info) { return std::string(info.param.name); });

TEST(AutopressConsentAfterValidation, ValidRecordCanStillNeedConsent) {
  AppConfig config = default_config();
  config.rules[0].mode = RuleMode::auto_press;
  // Whoever takes in a record has to ask both questions; the first one says nothing about key
  // presses.
  EXPECT_EQ(validate_config(config), std::nullopt);
  EXPECT_TRUE(check_autopress_consent(config).has_value());
}

}  // namespace
}  // namespace brindlet
