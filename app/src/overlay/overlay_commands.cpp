#include "overlay/overlay_commands.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/mutex.h"
#include "overlay/overlay_upkeep.h"
#include "overlay/overlay_window.h"
#include "settings/settings_commands.h"
#include "settings/settings_load.h"

namespace brindlet {

namespace {

// A trigger line dragged to either end still leaves the meter something to
// measure against.
constexpr double kLowestLevel = 0.01;
constexpr double kHighestLevel = 0.99;

void apply_overlay_of(CommandHost& host, Shared& shared) {
  apply_overlay(shared, host.events(), host.shell().overlay_window());
}

std::string level_payload(const std::string& id, double level) {
  JsonWriter w;
  w.begin_object();
  write_field(w, "id", id);
  write_field(w, "level", level);
  w.end_object();
  return w.take();
}

CommandAnswer saved_answer(const std::optional<Error>& failure) {
  return failure ? CommandAnswer::error(save_failure_text(*failure)) : CommandAnswer::null();
}

}  // namespace

CommandAnswer overlay_view_command(CommandHost& host, const CommandCall& call) {
  auto shared = command_state(host, call);
  if (!shared) return CommandAnswer::error(shared.error());
  return CommandAnswer::json(write_overlay_view(overlay_view_of(**shared)));
}

CommandAnswer overlay_set_command(CommandHost& host, const CommandCall& call) {
  auto placed = command_arg<OverlayConfig>(call, "placed");
  if (!placed) return CommandAnswer::error(placed.error());
  auto state = command_state(host, call);
  if (!state) return CommandAnswer::error(state.error());
  Shared& shared = **state;
  std::optional<Error> failure;
  {
    LockGuard write(shared.settings.settings_write_lock);
    // The placement changes in memory even when the file can't be written,
    // so the meters stay where the player dropped them.
    AppConfig config = shared.settings.app_settings.with([&](AppConfig& live) {
      live.overlay = sanitize_overlay(live.overlay, *placed, live.rules);
      return live;
    });
    failure = save_settings(shared.settings.settings_path, config, shared.settings.settings_copy_owed);
  }
  apply_overlay_of(host, shared);
  return saved_answer(failure);
}

CommandAnswer overlay_fit_command(CommandHost& host, const CommandCall& call) {
  auto areas = command_arg<std::vector<OverlayArea>>(call, "areas");
  if (!areas) return CommandAnswer::error(areas.error());
  auto state = command_state(host, call);
  if (!state) return CommandAnswer::error(state.error());
  std::optional<OverlayFrame> frame = (*state)->overlay.overlay_state.with([&](OverlayState& overlay) {
    overlay.fit_areas = *areas;
    return overlay.overlay_frame;
  });
  // Without a frame the engine shapes the window from the stored areas once
  // it places the overlay.
  OverlayWindowShell* window = host.shell().overlay_window();
  if (window && frame) window->set_overlay_region(region_edges(frame->zoom, *areas));
  return CommandAnswer::null();
}

CommandAnswer overlay_level_command(CommandHost& host, const CommandCall& call) {
  auto id = command_arg<std::string>(call, "id");
  if (!id) return CommandAnswer::error(id.error());
  auto level = command_arg<double>(call, "level");
  if (!level) return CommandAnswer::error(level.error());
  auto state = command_state(host, call);
  if (!state) return CommandAnswer::error(state.error());
  Shared& shared = **state;
  if (!std::isfinite(*level)) return CommandAnswer::null();
  const double clamped = std::min(std::max(*level, kLowestLevel), kHighestLevel);
  std::optional<Error> failure;
  {
    LockGuard write(shared.settings.settings_write_lock);
    std::optional<AppConfig> config = shared.settings.app_settings.with([&](AppConfig& live) {
      auto rule = std::find_if(live.rules.begin(), live.rules.end(),
                               [&](const RuleConfig& r) { return r.id == *id; });
      if (rule == live.rules.end()) return std::optional<AppConfig>{};
      set_condition_level(rule->condition, clamped);
      return std::optional<AppConfig>{live};
    });
    if (!config) return CommandAnswer::null();
    failure = save_settings(shared.settings.settings_path, *config, shared.settings.settings_copy_owed);
    // The engine fires at the new level from its next tick, saved or not.
    shared.helper.engine_status.with([&](EngineStatus& status) { apply_config(status, *config); });
  }
  (void)emit_text(host.events(), "level", level_payload(*id, clamped));
  apply_overlay_of(host, shared);
  return saved_answer(failure);
}

CommandAnswer overlay_done_command(CommandHost& host, const CommandCall& call) {
  auto state = command_state(host, call);
  if (!state) return CommandAnswer::error(state.error());
  Shared& shared = **state;
  shared.overlay.overlay_state.with([](OverlayState& overlay) { overlay.editing = false; });
  apply_overlay_of(host, shared);
  return CommandAnswer::null();
}

std::span<const CommandEntry> overlay_commands() {
  static constexpr std::array kEntries{
      CommandEntry{{"overlay_view", CommandKind::async}, overlay_view_command},
      CommandEntry{{"overlay_set", CommandKind::async}, overlay_set_command},
      CommandEntry{{"overlay_fit", CommandKind::async}, overlay_fit_command},
      CommandEntry{{"overlay_level", CommandKind::async}, overlay_level_command},
      CommandEntry{{"overlay_done", CommandKind::async}, overlay_done_command},
  };
  return kEntries;
}

}  // namespace brindlet
