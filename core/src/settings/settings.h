// The player's settings record (config.json) with its nested records, its
// defaults and its JSON forms.
//
// Reading: an object by key (unknown keys skipped) or an array of the field
// values in declared order; absent fields take the defaults, except that a
// record without `meter_version` has generation 0. config.json is read
// strictly (a key given twice is an error) except inside each rule, where the
// later value wins. `rules` is read leniently: a rule that does not read is
// left out. Nothing is upgraded or repaired here (see settings_load.h).
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <vector>

#include "base/json_record.h"
#include "base/result.h"
#include "rules/rules.h"
#include "screen/hud_layout.h"
#include "settings/setting_bounds.h"

namespace brindlet {

// Which trade listings price checks and market searches ask for.
enum class ListingStatus { available, securable, online, any };

template <>
struct JsonEnum<ListingStatus> {
  static constexpr std::array names{std::string_view("available"), std::string_view("securable"),
                                    std::string_view("online"), std::string_view("any")};
};

struct PriceConfig {
  std::string shortcut = "Ctrl+D";
  std::string league;  // empty: the trade site's first league
  ListingStatus status = ListingStatus::available;
  bool sellers = true;
  bool list = false;
  std::vector<std::string> avoid;  // keys of avoided waystone modifiers

  bool operator==(const PriceConfig&) const = default;
};

struct OverlayConfig {
  bool shown = true;
  std::string shortcut = "Ctrl+Shift+9";
  double x = kOverlayXSetting.fallback;
  double y = kOverlayYSetting.fallback;
  double size = kOverlaySizeSetting.fallback;
  double opacity = kOverlayOpacitySetting.fallback;
  std::vector<std::string> hidden;  // ids of rules the overlay leaves out

  bool operator==(const OverlayConfig&) const = default;
};

struct NotesConfig {
  bool shown = true;
  std::string shortcut = "Ctrl+Shift+N";
  bool left = false;

  bool operator==(const NotesConfig&) const = default;
};

struct StashConfig {
  bool shown = true;
  std::string shortcut = "Ctrl+Shift+F";

  bool operator==(const StashConfig&) const = default;
};

// The generation of the settings that loading upgrades every record to.
inline constexpr std::uint32_t kMeterVersion = 4;

std::vector<std::string> default_target_processes();

struct AppConfig {
  std::uint32_t captures_per_second = kCapturesPerSecondSetting.fallback;
  std::optional<std::uint64_t> tick_interval_ms;  // earlier form of the rate; read, never written
  bool require_foreground = true;
  bool game_picture = false;
  std::string toggle_shortcut = "Ctrl+9";
  std::uint64_t global_min_press_gap_ms = kPressGapSetting.fallback;
  std::vector<std::string> target_processes = default_target_processes();
  std::vector<RuleConfig> rules = default_rules();
  PriceConfig price;
  std::uint8_t volume = kVolumeSetting.fallback;
  OverlayConfig overlay;
  NotesConfig notes;
  StashConfig stash;
  bool recap = true;
  bool autopress_acknowledged = false;
  bool auto_detect_hud = true;
  bool welcomed = false;
  std::optional<HudLayout> hud;
  std::uint32_t meter_version = 0;  // a record read without the key is generation 0

  bool operator==(const AppConfig&) const = default;
};

// A bounded setting and its place in the record (a function of the record,
// const or not, answering a reference to the value).
template <class T, class Place>
struct BoundedField {
  BoundedSetting<T> setting;
  Place place;
};

template <class T, class Place>
constexpr BoundedField<T, Place> bounded_field(const BoundedSetting<T>& setting, Place place) {
  return {setting, place};
}

// Every bounded setting bound to its place, in the order a save's check
// refuses them.
inline constexpr auto kBoundedFields =
    std::make_tuple(bounded_field(
                        kCapturesPerSecondSetting, [](auto& c) -> auto& { return c.captures_per_second; }),
                    bounded_field(
                        kPressGapSetting, [](auto& c) -> auto& { return c.global_min_press_gap_ms; }),
                    bounded_field(
                        kVolumeSetting, [](auto& c) -> auto& { return c.volume; }),
                    bounded_field(
                        kOverlayXSetting, [](auto& c) -> auto& { return c.overlay.x; }),
                    bounded_field(
                        kOverlayYSetting, [](auto& c) -> auto& { return c.overlay.y; }),
                    bounded_field(
                        kOverlaySizeSetting, [](auto& c) -> auto& { return c.overlay.size; }),
                    bounded_field(
                        kOverlayOpacitySetting, [](auto& c) -> auto& { return c.overlay.opacity; }));

// Calls `f` with each BoundedField of kBoundedFields, in order.
template <class F>
constexpr void for_each_bounded_field(F&& f) {
  std::apply([&](const auto&... field) { (f(field), ...); }, kBoundedFields);
}

// `value` within the setting's bounds; a value that is no number takes the
// upper bound.
template <class T>
T within_bounds(const BoundedSetting<T>& setting, T value) {
  if constexpr (std::is_floating_point_v<T>) {
    if (!std::isfinite(value)) return setting.high;
  }
  return value < setting.low ? setting.low : value > setting.high ? setting.high : value;
}

// When a record is brought within its bounds: a load brings every refused
// and clamped setting within them, a save only the clamped ones (it refuses
// the others, see bounds_refusal).
enum class BoundsAt : std::uint8_t { load, save };
void bring_within_bounds(AppConfig& config, BoundsAt at);

// The message for the first refused setting outside its bounds ("Screen
// checks per second must be 5 to 120."), or nothing.
std::optional<std::string> bounds_refusal(const AppConfig& config);

// The defaults, at the current generation.
AppConfig default_config();

// Reads config.json's text: strict about repeated keys outside the rules,
// white space only around the record.
Result<AppConfig> config_from_text(std::string_view text);

// Reads an already parsed record (the `config` argument of a save).
Result<AppConfig> config_from_value(const Json& value);

// The compact form answered to the pages.
std::string answer_config(const AppConfig& config);

// The indented form of config.json.
std::string config_file_text(const AppConfig& config);

// `shown` and `shortcut` of base; x, y, size and opacity of placement brought
// within their bounds (not finite: the upper bound); placement's hidden ids
// that name a rule.
OverlayConfig sanitize_overlay(OverlayConfig base, const OverlayConfig& placement,
                               const std::vector<RuleConfig>& rules);

// Whether a shortcut is taken: equal (ASCII letter case folded) to one of the
// others, or read as the key of a rule that is not disabled.
bool key_taken(const std::vector<RuleConfig>& rules, std::string_view shortcut,
               const std::vector<std::string_view>& others);
bool notes_key_taken(const AppConfig& config);
bool stash_key_taken(const AppConfig& config);

template <>
struct JsonFields<PriceConfig> {
  static constexpr std::string_view name = "PriceConfig";
  static constexpr auto fields =
      std::make_tuple(json_field("shortcut", &PriceConfig::shortcut), json_field("league", &PriceConfig::league),
                      json_field("status", &PriceConfig::status), json_field("sellers", &PriceConfig::sellers),
                      json_field("list", &PriceConfig::list), json_field("avoid", &PriceConfig::avoid));
};

template <>
struct JsonFields<OverlayConfig> {
  static constexpr std::string_view name = "OverlayConfig";
  static constexpr auto fields = std::make_tuple(
      json_field("shown", &OverlayConfig::shown), json_field("shortcut", &OverlayConfig::shortcut),
      json_field("x", &OverlayConfig::x), json_field("y", &OverlayConfig::y), json_field("size", &OverlayConfig::size),
      json_field("opacity", &OverlayConfig::opacity), json_field("hidden", &OverlayConfig::hidden));
};

template <>
struct JsonFields<NotesConfig> {
  static constexpr std::string_view name = "NotesConfig";
  static constexpr auto fields =
      std::make_tuple(json_field("shown", &NotesConfig::shown), json_field("shortcut", &NotesConfig::shortcut),
                      json_field("left", &NotesConfig::left));
};

template <>
struct JsonFields<StashConfig> {
  static constexpr std::string_view name = "StashConfig";
  static constexpr auto fields =
      std::make_tuple(json_field("shown", &StashConfig::shown), json_field("shortcut", &StashConfig::shortcut));
};

template <>
struct JsonFields<AppConfig> {
  static constexpr std::string_view name = "AppConfig";
  static constexpr auto fields = std::make_tuple(
      json_field("captures_per_second", &AppConfig::captures_per_second),
      json_read_only("tick_interval_ms", &AppConfig::tick_interval_ms),
      json_field("require_foreground", &AppConfig::require_foreground),
      json_field("game_picture", &AppConfig::game_picture), json_field("toggle_shortcut", &AppConfig::toggle_shortcut),
      json_field("global_min_press_gap_ms", &AppConfig::global_min_press_gap_ms),
      json_field("target_processes", &AppConfig::target_processes), json_field("rules", &AppConfig::rules),
      json_field("price", &AppConfig::price), json_field("volume", &AppConfig::volume),
      json_field("overlay", &AppConfig::overlay), json_field("notes", &AppConfig::notes),
      json_field("stash", &AppConfig::stash), json_field("recap", &AppConfig::recap),
      json_field("autopress_acknowledged", &AppConfig::autopress_acknowledged),
      json_field("auto_detect_hud", &AppConfig::auto_detect_hud), json_field("welcomed", &AppConfig::welcomed),
      json_field("hud", &AppConfig::hud), json_field("meter_version", &AppConfig::meter_version));
};

}  // namespace brindlet
