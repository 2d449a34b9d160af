// The auto helper's working state: the engine's own copies of the rules, the
// HUD layout and the key-press limits, beside its runtime state.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "hud_layout.h"
#include "rules.h"
#include "settings.h"

namespace brindlet {

using Instant = std::chrono::steady_clock::time_point;

// Runtime state of one rule, kept by the rule's id across settings changes.
struct RuleRuntime {
  std::uint32_t streak = 0;           // ticks in a row the condition held
  std::optional<Instant> streak_since;
  std::optional<Instant> last_fired;

  bool operator==(const RuleRuntime&) const = default;
};

struct EngineStatus {
  bool armed = false;
  std::vector<RuleConfig> rules;
  std::optional<HudLayout> hud;
  std::chrono::nanoseconds press_gap{0};
  bool require_foreground = true;
  std::map<std::string, RuleRuntime> rule_runtime;

  bool operator==(const EngineStatus&) const = default;
};

// Brings the engine's copies up to date from an accepted settings record and
// forgets the runtime state of rules that are gone. Nothing else changes.
void apply_config(EngineStatus& status, const AppConfig& config);

}  // namespace brindlet
