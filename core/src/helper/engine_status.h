// The auto helper's working state: the engine's own copies of the rules, the
// HUD layout and the key-press limits, beside its runtime state.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "helper/numbers.h"
#include "rules/rules.h"
#include "screen/hud_layout.h"
#include "screen/skills.h"
#include "screen/tick_inputs.h"
#include "settings/settings.h"

namespace brindlet {

// What the auto helper is doing.
enum class WatchState : std::uint8_t { disarmed, no_game, waiting_for_focus, running };

template <>
struct JsonEnum<WatchState> {
  static constexpr std::array names{std::string_view("disarmed"), std::string_view("no_game"),
                                    std::string_view("waiting_for_focus"), std::string_view("running")};
};

// Whether the player is in the game or on a loading screen.
enum class GameState : std::uint8_t { not_started, loading, playing };

template <>
struct JsonEnum<GameState> {
  static constexpr std::array names{std::string_view("not_started"), std::string_view("loading"),
                                    std::string_view("playing")};
};

// Runtime state of one rule, kept by the rule's id across settings changes.
struct RuleRuntime {
  std::uint32_t streak = 0;  // ticks in a row the condition held
  std::optional<Instant> streak_since;
  std::optional<Instant> last_fired;
  std::optional<double> value;  // the latest reading; none when unread
  bool hit = false;             // the condition held in the latest tick

  bool operator==(const RuleRuntime&) const = default;
};

struct EngineStatus {
  bool armed = false;
  std::vector<RuleConfig> rules;
  std::optional<HudLayout> hud;
  std::chrono::nanoseconds press_gap{0};
  bool require_foreground = true;
  std::map<std::string, RuleRuntime> rule_runtime;

  // Written by the engine loop before each tick: its own typing into the
  // game is under way or one of its own windows is in front.
  bool keys_blocked = false;
  WatchState watch_state = WatchState::disarmed;
  GameState game_state = GameState::not_started;
  std::optional<Instant> globes_missing_since;
  std::optional<Instant> last_press;  // the latest key press of any rule

  Amounts amounts;
  std::optional<NumberLayout> number_layout;
  std::optional<Instant> numbers_seen_at;
  NumberLayout layout_candidate = NumberLayout::life_only;
  std::optional<Instant> candidate_since;

  SkillSlots skill_slots;
  // The latest time a page asked for the skill bar's pictures, which it does
  // while it shows the bar: the bar is read for the pages, not only for the
  // rules that watch a slot.
  std::optional<Instant> skills_asked_at;

  bool operator==(const EngineStatus&) const = default;
};

// `global_min_press_gap_ms` as a duration; a value past the duration's range
// takes its end.
std::chrono::nanoseconds press_gap_of(std::uint64_t milliseconds);

// Brings the engine's copies up to date from an accepted settings record and
// forgets the runtime state of rules that are gone. Nothing else changes.
void apply_config(EngineStatus& status, const AppConfig& config);

}  // namespace brindlet
