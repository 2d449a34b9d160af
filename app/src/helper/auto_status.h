// The auto helper's status record, arming and disarming, and the one road by
// which a new HUD layout is installed.
#pragma once

#include <span>

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/json_record.h"
#include "base/result.h"
#include "helper/engine_status.h"
#include "platform/platform.h"
#include "screen/hud_layout.h"
#include "screen/readings.h"
#include "screen/skills.h"
#include "shell/commands.h"
#include "shell/events.h"
#include "shell/shared.h"

namespace brindlet {

// The latest reading of one rule.
struct RuleReading {
  std::string id;
  std::string name;
  std::optional<double> value;
  bool hit = false;
  std::optional<std::uint64_t> last_fired_ms_ago;

  bool operator==(const RuleReading&) const = default;
};

template <>
struct JsonFields<RuleReading> {
  static constexpr std::string_view name = "RuleReading";
  static constexpr auto fields =
      std::make_tuple(json_field("id", &RuleReading::id), json_field("name", &RuleReading::name),
                      json_field("value", &RuleReading::value), json_field("hit", &RuleReading::hit),
                      json_field("last_fired_ms_ago", &RuleReading::last_fired_ms_ago));
};

struct Status {
  WatchState status = WatchState::disarmed;
  bool armed = false;
  std::optional<std::string> game;  // the game's program name; none without a game window
  GameState game_state = GameState::not_started;
  bool minimized = false;
  std::vector<RuleReading> rules;
  bool hud_detected = false;
  bool price_key_busy = false;
  bool toggle_key_busy = false;
  bool overlay_key_busy = false;
  bool stash_key_busy = false;
  std::array<bool, 2> globes_hidden{};  // life, mana: another window covers the centre
  Amounts amounts;
  std::array<SkillState, 8> skills{};

  bool operator==(const Status&) const = default;
};

template <>
struct JsonFields<Status> {
  static constexpr std::string_view name = "Status";
  static constexpr auto fields = std::make_tuple(
      json_field("status", &Status::status), json_field("armed", &Status::armed), json_field("game", &Status::game),
      json_field("game_state", &Status::game_state), json_field("minimized", &Status::minimized),
      json_field("rules", &Status::rules), json_field("hud_detected", &Status::hud_detected),
      json_field("price_key_busy", &Status::price_key_busy), json_field("toggle_key_busy", &Status::toggle_key_busy),
      json_field("overlay_key_busy", &Status::overlay_key_busy), json_field("stash_key_busy", &Status::stash_key_busy),
      json_field("globes_hidden", &Status::globes_hidden), json_field("amounts", &Status::amounts),
      json_field("skills", &Status::skills));
};

// What arming, the status and the HUD publication reach: the shared state,
// the pages' events and the desktop (null when there is none).
struct AutoHelper {
  Shared& shared;
  EventSender& events;
  Platform* platform = nullptr;
};

// A snapshot of the auto helper for the pages.
Status current_status(Shared& shared, Platform* platform);
// Sends the status as "status" to every window.
Result<void> emit_status(EventSender& events, const Status& status);

// Sets the master switch, plays the start or stop cue and sends the status.
// Answers the new armed value.
bool arm_watcher(const AutoHelper& helper, bool armed);
// The start/stop key and the tray item: the opposite of the armed flag.
void on_toggle_shortcut(const AutoHelper& helper);

// Makes the layout (or none) the settings' and the engine's, saves the
// settings and sends "hud". The layout stays in memory when the save fails;
// the failure is answered with the text the player sees.
Result<void> publish_hud(const AutoHelper& helper, std::optional<HudLayout> layout);

// One skill-bar slot's picture for the pages.
struct SlotView {
  std::optional<std::string> picture;  // raw RGB bytes of a square, in Base64
  bool empty = false;                  // so even that the slot looks empty

  bool operator==(const SlotView&) const = default;
};

template <>
struct JsonFields<SlotView> {
  static constexpr std::string_view name = "SlotView";
  static constexpr auto fields =
      std::make_tuple(json_field("picture", &SlotView::picture), json_field("empty", &SlotView::empty));
};

// Whether a picture of RGB bytes is so even that the slot looks empty: the
// brightness (largest of each pixel's bytes) deviates by less than 14.
bool slot_looks_empty(const std::vector<std::uint8_t>& rgb);

// The eight slots' pictures: the settled one, else the ready look, else none.
// Asking keeps the bar read for a while (kSkillsAskedFor).
std::array<SlotView, 8> skills_view(Shared& shared);

CommandAnswer get_status_command(CommandHost& host, const CommandCall& call);
CommandAnswer set_armed_command(CommandHost& host, const CommandCall& call);
CommandAnswer skills_view_command(CommandHost& host, const CommandCall& call);

// The status, arming and skill bar commands: this subsystem's span of the command table.
std::span<const CommandEntry> auto_status_commands();

}  // namespace brindlet
