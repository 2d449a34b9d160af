/*
 * Gathers what the pages show about the helper and applies the changes they or the shortcut ask
 * for. current_status builds one Status from the engine's state, the game window and the shortcut
 * flags, and emit_status sends it as an event. Arming goes through arm_watcher from both the
 * command and the shortcut, so both sound, report and wake the engine alike. skills_view copies
 * the slot pictures out of the engine's state and encodes them for the page.
 */
#include "helper/auto_status.h"

#include <array>

#include "base/base64.h"
#include "base/json_store.h"
#include "base/mutex.h"
#include "helper/rule_eval.h"
#include "platform/game_window.h"
#include "rules/sounds.h"
#include "settings/settings_commands.h"
#include "settings/settings_load.h"

namespace brindlet {

namespace {

// Globe centres as fractions of the game's client area, used while the settings hold no HUD
// layout. In a 1920 by 1080 window the life globe's centre lies near x 124, y 974.
constexpr double kLifeCx = 0.0646, kManaCx = 0.9354, kGlobeCy = 0.9019;

// Whether another window covers each globe's centre.
std::array<bool, 2> globes_hidden(Shared& shared, Platform* platform) {
  std::optional<GameWindow> window = shared.helper.game_window.copy();
  // Without a game window, a platform or a client origin nothing can be checked, and both globes
  // count as not hidden.
  if (!window || !platform || !platform->client_origin(window->window)) return {false, false};
  std::array<std::pair<double, double>, 2> centres{{{kLifeCx, kGlobeCy}, {kManaCx, kGlobeCy}}};
  shared.settings.app_settings.with([&](const AppConfig& config) {
    if (config.hud)
      centres = {{{config.hud->life.cx, config.hud->life.cy}, {config.hud->mana.cx, config.hud->mana.cy}}};
  });
  const WindowHandle overlay = shared.overlay.overlay_window.load();
  // A centre that no other window lies over needs no asking.
  const std::optional<ClientCover> cover = platform->client_cover(window->window, overlay);
  if (cover && cover->clear()) return {false, false};
  std::array<bool, 2> hidden{};
  for (std::size_t i = 0; i < 2; ++i) {
    const std::int32_t x = pixel_coordinate(centres[i].first * window->width);
    const std::int32_t y = pixel_coordinate(centres[i].second * window->height);
    // The cover may be missing or give no answer for the point; only then is the platform asked
    // about this single point.
    const std::optional<bool> shown = cover ? cover->shows(x, y) : std::nullopt;
    hidden[i] = shown ? !*shown : !client_point_shows_game(*platform, *window, x, y, overlay);
  }
  return hidden;
}

}  // namespace

// A null platform is allowed and leaves both globes reported as not hidden.
Status current_status(Shared& shared, Platform* platform) {
  Status out;
  // Worked out before engine_status is entered, so that the window queries do not run inside that
  // access.
  out.globes_hidden = globes_hidden(shared, platform);
  const Instant now = std::chrono::steady_clock::now();
  shared.helper.engine_status.with([&](const EngineStatus& engine) {
    out.status = engine.watch_state;
    out.armed = engine.armed;
    out.game_state = engine.game_state;
    out.hud_detected = engine.hud.has_value();
    out.amounts = engine.amounts;
    for (std::size_t i = 0; i < out.skills.size(); ++i) out.skills[i] = engine.skill_slots[i].state;
    out.rules.reserve(engine.rules.size());
    for (const RuleConfig& rule : engine.rules) {
      // A rule without a runtime entry keeps these defaults: no value, no hit, never fired.
      RuleReading reading{rule.id, rule.name, std::nullopt, false, std::nullopt};
      if (auto it = engine.rule_runtime.find(rule.id); it != engine.rule_runtime.end()) {
        reading.value = it->second.value;
        reading.hit = it->second.hit;
        if (it->second.last_fired) {
          const auto ago = elapsed_since(now, *it->second.last_fired);
          // Nanoseconds to whole milliseconds, the rest cut off: 2,500,900,000 becomes 2500.
          reading.last_fired_ms_ago = static_cast<std::uint64_t>(ago.count() / 1'000'000);
        }
      }
      out.rules.push_back(std::move(reading));
    }
    shared.helper.game_window.with([&](const std::optional<GameWindow>& window) {
      if (window) out.game = window->process_name;
    });
  });
  // Read after the engine's part has ended, so these flags may be slightly newer than the fields
  // above.
  out.minimized = shared.helper.minimized.load();
  out.price_key_busy = shared.helper.shortcut_is_busy(ShortcutSlot::price);
  out.toggle_key_busy = shared.helper.shortcut_is_busy(ShortcutSlot::toggle);
  out.overlay_key_busy = shared.helper.shortcut_is_busy(ShortcutSlot::overlay);
  out.stash_key_busy = shared.helper.shortcut_is_busy(ShortcutSlot::stash);
  return out;
}

Result<void> emit_status(EventSender& events, const Status& status) {
  return emit_text(events, "status", to_json_text(status));
}

// The flag is set first, so the status sent below already carries it. Setting the value it already
// has still plays the sound and sends a status. A failed event is ignored, and the result is the
// flag as given.
bool arm_watcher(const AutoHelper& helper, bool armed) {
  helper.shared.helper.engine_status.with([&](EngineStatus& engine) { engine.armed = armed; });
  const std::uint8_t volume =
      helper.shared.settings.app_settings.with([](const AppConfig& config) { return config.volume; });
  synth_sound(helper.shared.helper.sound_sender, armed ? Sound::start : Sound::stop, volume, true);
  (void)emit_status(helper.events, current_status(helper.shared, helper.platform));
  // The watch state follows at the engine's next tick, which a waiting
  // engine runs now.
  helper.shared.helper.engine_bell.ring();
  return armed;
}

// The read ends before arm_watcher enters engine_status again, so the two accesses are not nested.
void on_toggle_shortcut(const AutoHelper& helper) {
  const bool armed = helper.shared.helper.engine_status.with([](const EngineStatus& engine) { return engine.armed; });
  arm_watcher(helper, !armed);
}

// An empty layout clears the stored one, after which globes_hidden uses its built-in centres. The
// pages get the event even when saving failed; the result tells only how the saving went.
Result<void> publish_hud(const AutoHelper& helper, std::optional<HudLayout> layout) {
  // The engine reads with the new layout from its next tick, saved or not.
  SettingsEdit edit = edit_settings(helper.shared, [&](AppConfig& next) {
    // Copied, not moved, since the event below still needs the layout.
    next.hud = layout;
    return true;
  });
  (void)emit_text(helper.events, "hud", to_json_text(layout));
  return std::move(edit.stored);
}

// Takes each pixel's strongest channel as its brightness and calls the slot empty when the
// standard deviation is below 14. Two pixels of brightness 30 and 50 have the mean 40 and
// deviation 10, so they look empty; 30 and 70 deviate by 20 and do not.
bool slot_looks_empty(const std::vector<std::uint8_t>& rgb) {
  // No bytes means no picture rather than an empty slot, and would make the mean divide by zero.
  if (rgb.empty()) return false;
  std::vector<double> brightness;
  brightness.reserve((rgb.size() + 2) / 3);
  for (std::size_t i = 0; i < rgb.size(); i += 3) {
    std::uint8_t top = rgb[i];
    // The bound keeps an incomplete last pixel inside the data: of 7 bytes, the third group has
    // one.
    for (std::size_t j = i + 1; j < std::min(i + 3, rgb.size()); ++j) top = std::max(top, rgb[j]);
    brightness.push_back(top);
  }
  double mean = 0;
  for (double b : brightness) mean += b;
  mean /= static_cast<double>(brightness.size());
  double spread = 0;
  for (double b : brightness) spread += (b - mean) * (b - mean);
  return std::sqrt(spread / static_cast<double>(brightness.size())) < 14.0;
}

// Slots with neither a settled nor a reference picture keep a default SlotView, so positions in
// the result match the slot numbers.
std::array<SlotView, 8> skills_view(Shared& shared) {
  std::array<std::optional<std::vector<std::uint8_t>>, 8> pictures;
  std::array<bool, 8> empty{};
  const Instant now = std::chrono::steady_clock::now();
  shared.helper.engine_status.with([&](EngineStatus& engine) {
    // Asked for, the bar is read from the next tick on.
    engine.skills_asked_at = now;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
      const SkillSlot& slot = engine.skill_slots[i];
      // The settled picture is preferred; the reference stands in until there is one.
      const std::optional<SlotPicture>& shown = slot.settled ? slot.settled : slot.reference;
      if (!shown) continue;
      pictures[i] = shown->bytes;
      empty[i] = slot_looks_empty(shown->bytes);
    }
  });
  // The bytes were copied above so that the Base64 encoding runs outside the engine's state.
  std::array<SlotView, 8> out;
  for (std::size_t i = 0; i < out.size(); ++i) {
    if (pictures[i]) out[i] = SlotView{base64_encode(*pictures[i]), empty[i]};
  }
  return out;
}

CommandAnswer skills_view_command(CommandHost& host, const CommandCall& call) {
  auto shared = command_state(host, call);
  if (!shared) return CommandAnswer::error(shared.error());
  return CommandAnswer::json(to_json_text(skills_view(**shared)));
}

CommandAnswer get_status_command(CommandHost& host, const CommandCall& call) {
  auto shared = command_state(host, call);
  if (!shared) return CommandAnswer::error(shared.error());
  return CommandAnswer::json(to_json_text(current_status(**shared, host.platform())));
}

CommandAnswer set_armed_command(CommandHost& host, const CommandCall& call) {
  auto shared = command_state(host, call);
  if (!shared) return CommandAnswer::error(shared.error());
  auto armed = command_arg<bool>(call, "armed");
  if (!armed) return CommandAnswer::error(armed.error());
  // Answers with the flag arm_watcher has just set, as a bare JSON true or false.
  const bool now = arm_watcher(AutoHelper{**shared, host.events(), host.platform()}, *armed);
  return CommandAnswer::json(now ? "true" : "false");
}

std::span<const CommandEntry> auto_status_commands() {
  // Static for the same reason as any table returned by span: the entries must outlive the call.
  static constexpr std::array kEntries{
      CommandEntry{{"get_status", CommandKind::sync}, get_status_command},
      CommandEntry{{"set_armed", CommandKind::sync}, set_armed_command},
      CommandEntry{{"skills_view", CommandKind::async}, skills_view_command},
  };
  return kEntries;
}

}  // namespace brindlet
