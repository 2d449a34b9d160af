#include "settings/settings.h"

#include <cmath>

#include "game/keys.h"

namespace brindlet {

std::vector<std::string> default_target_processes() {
  return {"PathOfExile", "PathOfExileSteam", "PathOfExile_x64", "PathOfExile_x64Steam", "PathOfExile_KG"};
}

AppConfig default_config() {
  AppConfig config;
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

double clamp_or_top(double value, double low, double high) {
  if (!std::isfinite(value)) return high;
  return value < low ? low : value > high ? high : value;
}

}  // namespace

OverlayConfig sanitize_overlay(OverlayConfig base, const OverlayConfig& placement,
                               const std::vector<RuleConfig>& rules) {
  base.x = clamp_or_top(placement.x, 0, 1);
  base.y = clamp_or_top(placement.y, 0, 1);
  base.size = clamp_or_top(placement.size, 0.6, 2);
  base.opacity = clamp_or_top(placement.opacity, 0.2, 1);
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

bool stash_key_taken(const AppConfig& config) {
  std::vector<std::string_view> others{config.toggle_shortcut, config.price.shortcut};
  if (config.overlay.shown) others.push_back(config.overlay.shortcut);
  if (config.notes.shown) others.push_back(config.notes.shortcut);
  return key_taken(config.rules, config.stash.shortcut, others);
}

}  // namespace brindlet
