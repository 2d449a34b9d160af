/*
 * Checks a changed settings record and answers the first problem as a message for the player.
 * Whole-record checks come first, from bounds to panel shortcuts to the number of rules; then each
 * rule is checked against the rules before it, the two main shortcuts and the picture. Consent to
 * key presses is a separate check that validate_config does not make.
 */
#include "settings/settings_check.h"

#include <string_view>
#include <vector>

#include "game/keys.h"
#include "screen/regions.h"

namespace brindlet {

namespace {

std::string already_used(std::string_view shortcut) {
  return std::string(shortcut) + " is already used. Pick another key.";
}

// A real size and at least part of it on the picture; NaN fails every test.
bool area_on_picture(const RelativeRegion& a) {
  // An area with x -0.2 and width 0.3 passes, as its right edge is at 0.1.
  return a.width > 0.0 && a.height > 0.0 && a.x + a.width > 0.0 && a.y + a.height > 0.0 && a.x < 1.0 && a.y < 1.0;
}

// A shortcut that names no key matches no rule.
bool reads_as_key(std::string_view shortcut, std::uint16_t key) {
  auto code = normalize_key_name(shortcut);
  return code && *code == key;
}

std::optional<std::string> check_rule(const AppConfig& config, std::size_t index) {
  const RuleConfig& rule = config.rules[index];
  // Only earlier rules are compared, so a repeated id is reported at its second rule.
  for (std::size_t i = 0; i < index; ++i) {
    if (config.rules[i].id == rule.id) return "Two triggers got mixed up. Delete the newest one and add it again.";
  }
  if (!rule_key_settable(rule.key)) return "Pick a key for " + rule.name + ".";
  // A disabled rule may keep a key that a shortcut uses.
  if (rule.mode != RuleMode::disabled) {
    std::string_view use;
    if (reads_as_key(config.toggle_shortcut, rule.key)) {
      use = "starts and stops the app";
    } else if (reads_as_key(config.price.shortcut, rule.key)) {
      use = "checks prices";
    }
    if (!use.empty()) {
      return key_display_name(rule.key) + " already " + std::string(use) + ". Pick another key for " + rule.name + ".";
    }
  }
  for (const auto& area : measured_regions(rule.condition, config.hud)) {
    if (!area_on_picture(area)) return "The area of " + rule.name + " is outside the game. Draw it again.";
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> validate_config(const AppConfig& config) {
  if (auto refusal = bounds_refusal(config)) return refusal;
  if (same_key_text(config.toggle_shortcut, config.price.shortcut)) return already_used(config.toggle_shortcut);
  if (config.overlay.shown &&
      key_taken(config.rules, config.overlay.shortcut, {config.toggle_shortcut, config.price.shortcut})) {
    return already_used(config.overlay.shortcut);
  }
  // notes_key_taken does not look at notes.shown, so a hidden panel is exempted here.
  if (config.notes.shown && notes_key_taken(config)) return already_used(config.notes.shortcut);
  if (config.stash.shown && stash_key_taken(config)) return already_used(config.stash.shortcut);
  // Counted before the loop below, whose id comparisons grow with the square of the rules.
  if (config.rules.size() > kMostRules) {
    return "You can keep at most " + std::to_string(kMostRules) + " triggers. Delete some, then try again.";
  }
  for (std::size_t i = 0; i < config.rules.size(); ++i) {
    if (auto message = check_rule(config, i)) return message;
  }
  return std::nullopt;
}

std::optional<std::string> check_autopress_consent(const AppConfig& config) {
  if (config.autopress_acknowledged) return std::nullopt;
  for (const auto& rule : config.rules) {
    // The enabled flag counts as well as the mode: a rule that is not enabled needs no consent.
    if (rule.enabled && (rule.mode == RuleMode::auto_press || rule.mode == RuleMode::both)) {
      return "Turn on \"Let the app press keys for you\" in Settings first.";
    }
  }
  return std::nullopt;
}

}  // namespace brindlet
