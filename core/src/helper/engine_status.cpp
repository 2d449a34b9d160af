/*
 * Copies accepted settings into the engine's status, turns the press gap into a duration and drops
 * the runtime state of removed rules.
 */
#include "helper/engine_status.h"

#include <limits>
#include <set>

namespace brindlet {

std::chrono::nanoseconds press_gap_of(std::uint64_t milliseconds) {
  // The largest count of milliseconds that still fits in nanoseconds; anything above it would
  // overflow in the conversion on return.
  constexpr std::uint64_t kMaxMs =
      static_cast<std::uint64_t>(std::numeric_limits<std::chrono::nanoseconds::rep>::max()) / 1'000'000u;
  if (milliseconds > kMaxMs) return std::chrono::nanoseconds::max();
  return std::chrono::milliseconds(static_cast<std::int64_t>(milliseconds));
}

void apply_config(EngineStatus& status, const AppConfig& config) {
  status.rules = config.rules;
  status.hud = config.hud;
  status.press_gap = press_gap_of(config.global_min_press_gap_ms);
  status.require_foreground = config.require_foreground;
  std::set<std::string_view> ids;
  // The set holds views of the ids in status.rules, so it is filled only after the rules were
  // replaced.
  for (const auto& rule : status.rules) ids.insert(rule.id);
  std::erase_if(status.rule_runtime, [&](const auto& entry) { return !ids.count(entry.first); });
}

}  // namespace brindlet
