/*
 * Checks how a configuration is taken over into the engine's running status, then the state names
 * in JSON and the values of a fresh status. Applying a configuration replaces the rules, HUD
 * layout, foreground setting and press gap, but keeps the armed flag and the runtime state of
 * rules whose id is still present.
 */
#include "helper/engine_status.h"

#include <gtest/gtest.h>

namespace brindlet {
namespace {

TEST(ApplyConfig, CopiesTheEnginesPartsAndKeepsStateByRuleId) {
  EngineStatus status;
  status.armed = true;
  const Instant t0{};
  status.rule_runtime["life-flask"] = RuleRuntime{3, t0, t0 + std::chrono::seconds(1), 0.25, true};
  // No default rule has this id, so its state has to be dropped: the map goes from two entries to
  // one.
  status.rule_runtime["gone"] = RuleRuntime{1, t0, std::nullopt, std::nullopt, false};

  AppConfig config = default_config();
  config.rules[0].name = "Renamed";  // same id: its state stays
  config.rules[0].key = 0x35;
  config.require_foreground = false;
  config.global_min_press_gap_ms = 1500;
  HudLayout hud;
  hud.client_width = 1920;
  hud.client_height = 1080;
  config.hud = hud;

  apply_config(status, config);
  EXPECT_TRUE(status.armed);
  EXPECT_EQ(status.rules, config.rules);
  EXPECT_EQ(status.hud, config.hud);
  EXPECT_FALSE(status.require_foreground);
  EXPECT_EQ(status.press_gap, std::chrono::seconds(1) + std::chrono::milliseconds(500));
  ASSERT_EQ(status.rule_runtime.size(), 1u);
  EXPECT_EQ(status.rule_runtime.at("life-flask").streak, 3u);

  // Applying the same configuration a second time must change nothing.
  EngineStatus once = status;
  apply_config(status, config);
  EXPECT_EQ(status, once);

  // Emptying the configuration has to empty the status too: without rules no runtime state may
  // stay, and a missing HUD layout replaces the one copied before.
  config.rules.clear();
  config.hud.reset();
  config.global_min_press_gap_ms = 150;
  apply_config(status, config);
  EXPECT_TRUE(status.rules.empty());
  EXPECT_TRUE(status.rule_runtime.empty());
  EXPECT_FALSE(status.hud.has_value());
  EXPECT_EQ(status.press_gap, std::chrono::milliseconds(150));

  config.global_min_press_gap_ms = 0;
  apply_config(status, config);
  EXPECT_EQ(status.press_gap.count(), 0);

  // Past the range of a nanosecond count the gap takes its end.
  config.global_min_press_gap_ms = UINT64_MAX;
  apply_config(status, config);
  EXPECT_EQ(status.press_gap, std::chrono::nanoseconds::max());
  // A signed 64-bit count ends at 9,223,372,036,854,775,807 ns, which is 9,223,372,036,854.775…
  // ms. So a value ending in 854 converts exactly, and one ending in 855 is held at the maximum
  // instead of overflowing.
  config.global_min_press_gap_ms = 9'223'372'036'854u;  // the last whole count that fits
  apply_config(status, config);
  EXPECT_EQ(status.press_gap, std::chrono::milliseconds(9'223'372'036'854));
  config.global_min_press_gap_ms = 9'223'372'036'855u;
  apply_config(status, config);
  EXPECT_EQ(status.press_gap, std::chrono::nanoseconds::max());
}

// The configuration is changed and emptied after it was applied, and the status must still hold
// the three rules as they were.
TEST(ApplyConfig, CopiesShareNothingWithTheRecord) {
  EngineStatus status;
  AppConfig config = default_config();
  apply_config(status, config);
  config.rules[0].id = "changed";
  config.rules.clear();
  ASSERT_EQ(status.rules.size(), 3u);
  EXPECT_EQ(status.rules[0].id, "life-flask");
}

}  // namespace
}  // namespace brindlet

namespace brindlet {
namespace {

TEST(EngineStates, JsonNames) {
  EXPECT_EQ(to_json_text(WatchState::waiting_for_focus), "\"waiting_for_focus\"");
  EXPECT_EQ(to_json_text(WatchState::no_game), "\"no_game\"");
  EXPECT_EQ(to_json_text(GameState::not_started), "\"not_started\"");
  EXPECT_EQ(to_json_text(GameState::playing), "\"playing\"");
  EXPECT_EQ(to_json_text(SkillState::cooling), "\"cooling\"");
  // The eight elements are value-initialised, so this also pins `unknown` as the state with value
  // zero.
  EXPECT_EQ(to_json_text(std::vector<SkillState>(8)),
            R"(["unknown","unknown","unknown","unknown","unknown","unknown","unknown","unknown"])");
}

TEST(EngineStates, AFreshStatusIsDisarmedWithUnknownSlots) {
  EngineStatus status;
  EXPECT_FALSE(status.armed);
  EXPECT_EQ(status.watch_state, WatchState::disarmed);
  EXPECT_EQ(status.game_state, GameState::not_started);
  EXPECT_EQ(status.amounts, Amounts{});
  EXPECT_FALSE(status.number_layout);
  for (const auto& slot : status.skill_slots) EXPECT_EQ(slot.state, SkillState::unknown);
}

}  // namespace
}  // namespace brindlet
