/*
 * Handles the overlay page's requests. Each handler parses its arguments and fetches the shared
 * state, answering with the first error before anything is changed. Placement and trigger levels
 * are edited through edit_settings, while the page's reported areas and the edit flag are set
 * directly in the overlay state under its lock. A handler that alters what the view shows then
 * calls apply_overlay, which sends a view only when it differs from the last one. overlay_commands
 * lists the handlers by name for the command table.
 */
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

// Answers only for the save: an error here means the file was not written, not that the edit was
// refused.
CommandAnswer saved_answer(const SettingsEdit& edit) {
  return edit.stored ? CommandAnswer::null() : CommandAnswer::error(edit.stored.error());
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
  // The placement changes even when the file can't be written, so the
  // meters stay where the player dropped them.
  const SettingsEdit edit = edit_settings(shared, [&](AppConfig& next) {
    // The current overlay goes in beside the request because its key and shown switch are carried
    // over from it, not taken from the page.
    next.overlay = sanitize_overlay(next.overlay, *placed, next.rules);
    return true;
  });
  apply_overlay_of(host, shared);
  return saved_answer(edit);
}

CommandAnswer overlay_fit_command(CommandHost& host, const CommandCall& call) {
  auto areas = command_arg<std::vector<OverlayArea>>(call, "areas");
  if (!areas) return CommandAnswer::error(areas.error());
  auto state = command_state(host, call);
  if (!state) return CommandAnswer::error(state.error());
  // Storing the areas and reading the frame share one lock. A status pass that places the overlay
  // therefore either copies these areas itself or has already left a frame for this call to use.
  std::optional<OverlayFrame> frame = (*state)->overlay.overlay_state.with([&](OverlayState& overlay) {
    overlay.fit_areas = *areas;
    return overlay.overlay_frame;
  });
  // Without a frame the engine shapes the window from the stored areas once
  // it places the overlay.
  OverlayWindowShell* window = host.shell().overlay_window();
  // The frame's zoom turns page pixels into window pixels: at zoom 1.5 an area 100 wide covers
  // about 150.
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
  // The clamp below would not catch a NaN: its comparisons are all false, so std::max and std::min
  // would both hand it on.
  if (!std::isfinite(*level)) return CommandAnswer::null();
  // A level of 1.7 becomes 0.99 and -3 becomes 0.01, while 0.5 passes unchanged. The event carries
  // this clamped value, so the page learns what was really set.
  const double clamped = std::min(std::max(*level, kLowestLevel), kHighestLevel);
  // The engine fires at the new level from its next tick, saved or not.
  const SettingsEdit edit = edit_settings(shared, [&](AppConfig& next) {
    auto rule = std::find_if(next.rules.begin(), next.rules.end(), [&](const RuleConfig& r) { return r.id == *id; });
    if (rule == next.rules.end()) return false;
    set_condition_level(rule->condition, clamped);
    return true;
  });
  // An unknown id ends here as a success, with no event and no new view.
  if (!edit.changed) return CommandAnswer::null();
  (void)emit_text(host.events(), "level", level_payload(*id, clamped));
  apply_overlay_of(host, shared);
  return saved_answer(edit);
}

CommandAnswer overlay_done_command(CommandHost& host, const CommandCall& call) {
  auto state = command_state(host, call);
  if (!state) return CommandAnswer::error(state.error());
  Shared& shared = **state;
  // The flag has to change before the view is built, since apply_overlay finds the difference by
  // comparing the new view with the last one.
  shared.overlay.overlay_state.with([](OverlayState& overlay) { overlay.editing = false; });
  apply_overlay_of(host, shared);
  return CommandAnswer::null();
}

std::span<const CommandEntry> overlay_commands() {
  // Static storage is needed because the returned span only points at this array.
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
