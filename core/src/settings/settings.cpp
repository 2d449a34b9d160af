/*
 * Turns the settings record to and from JSON, keeps its numbers within their bounds and finds
 * shortcuts that clash. The bounds work walks one table of fields, where each setting's kind
 * decides whether its value is corrected, refused or left alone. The clash tests for notes and
 * stash share one key test and count another panel's shortcut only while that panel is shown.
 */
#include "settings/settings.h"

#include "game/keys.h"

namespace brindlet {

std::vector<std::string> default_target_processes() {
  return {"PathOfExile", "PathOfExileSteam", "PathOfExile_x64", "PathOfExile_x64Steam", "PathOfExile_KG"};
}

AppConfig default_config() {
  AppConfig config;
  // A bare AppConfig has generation 0, which a load would take for an old record to upgrade.
  config.meter_version = kMeterVersion;
  return config;
}

Result<AppConfig> config_from_text(std::string_view text) {
  return from_json_text<AppConfig>(text, JsonReadOptions{Duplicates::refuse, {"rules"}, false});
}

Result<AppConfig> config_from_value(const Json& value) { return read_as<AppConfig>(value); }

std::string answer_config(const AppConfig& config) { return to_json_text(config, JsonLayout::compact); }

std::string config_file_text(const AppConfig& config) { return to_json_text(config, JsonLayout::indented); }

namespace {

void put_in_place_of(std::string& text, std::string_view mark, const std::string& value) {
  if (auto at = text.find(mark); at != std::string::npos) text.replace(at, mark.size(), value);
}

}  // namespace

void bring_within_bounds(AppConfig& config, BoundsAt at) {
  for_each_bounded_field([&](const auto& field) {
    const OutOfBounds kind = field.setting.out_of_bounds;
    // At a save a refused setting is left as it is, so that bounds_refusal can still see it: a
    // rate of 200 becomes 120 at a load but stays 200 at a save.
    if (kind == OutOfBounds::clamped || (kind == OutOfBounds::refused && at == BoundsAt::load)) {
      auto& value = field.place(config);
      value = within_bounds(field.setting, value);
    }
  });
}

std::optional<std::string> bounds_refusal(const AppConfig& config) {
  std::optional<std::string> refusal;
  for_each_bounded_field([&](const auto& field) {
    // The walk cannot stop early, so later fields are skipped once a message is set, which keeps
    // the first.
    if (refusal || field.setting.out_of_bounds != OutOfBounds::refused) return;
    const auto value = field.place(config);
    if (value < field.setting.low || value > field.setting.high) {
      refusal = std::string(field.setting.refusal);
      put_in_place_of(*refusal, "{0}", std::to_string(field.setting.low));
      put_in_place_of(*refusal, "{1}", std::to_string(field.setting.high));
    }
  });
  return refusal;
}

OverlayConfig sanitize_overlay(OverlayConfig base, const OverlayConfig& placement,
                               const std::vector<RuleConfig>& rules) {
  base.x = within_bounds(kOverlayXSetting, placement.x);
  base.y = within_bounds(kOverlayYSetting, placement.y);
  base.size = within_bounds(kOverlaySizeSetting, placement.size);
  base.opacity = within_bounds(kOverlayOpacitySetting, placement.opacity);
  base.hidden.clear();
  for (const auto& id : placement.hidden) {
    for (const auto& rule : rules) {
      if (rule.id == id) {
        base.hidden.push_back(id);
        break;
      }
    }
  }
  return base;
}

bool key_taken(const std::vector<RuleConfig>& rules, std::string_view shortcut,
               const std::vector<std::string_view>& others) {
  // Compared as text, so a clash is found even when the shortcut names no key.
  for (auto other : others) {
    if (same_key_text(shortcut, other)) return true;
  }
  auto code = normalize_key_name(shortcut);
  if (!code) return false;
  for (const auto& rule : rules) {
    if (rule.mode != RuleMode::disabled && rule.key == *code) return true;
  }
  return false;
}

bool notes_key_taken(const AppConfig& config) {
  std::vector<std::string_view> others{config.toggle_shortcut, config.price.shortcut};
  if (config.overlay.shown) others.push_back(config.overlay.shortcut);
  return key_taken(config.rules, config.notes.shortcut, others);
}

// Stash gives way to notes: their clash is found here, while notes_key_taken does not look at the
// stash shortcut.
bool stash_key_taken(const AppConfig& config) {
  std::vector<std::string_view> others{config.toggle_shortcut, config.price.shortcut};
  if (config.overlay.shown) others.push_back(config.overlay.shortcut);
  if (config.notes.shown) others.push_back(config.notes.shortcut);
  return key_taken(config.rules, config.stash.shortcut, others);
}

}  // namespace brindlet
