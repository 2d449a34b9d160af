/*
 * Copies accepted settings into the engine's status and prunes the runtime state to match.
 */
#include "engine_status.h"

#include <set>

namespace brindlet {

void apply_config(EngineStatus& status, const AppConfig& config) {
  status.rules = config.rules;
  status.hud = config.hud;
  status.press_gap = std::chrono::milliseconds(config.global_min_press_gap_ms);
  status.require_foreground = config.require_foreground;
  // The set holds views into `status.rules`, so the new rules must be in place first.
  std::set<std::string_view> ids;
  for (const auto& rule : status.rules) ids.insert(rule.id);
  std::erase_if(status.rule_runtime, [&](const auto& entry) { return !ids.count(entry.first); });
}

}  // namespace brindlet
