/*
 * Finds the HUD's globes on request and supplies cut-out pictures of them to a page. Detection
 * looks up the game window itself, captures the whole client area and hands the layout to
 * publish_hud, which puts it in the settings and the engine. The live view changes nothing: it
 * reads the window the engine loop last published and the stored layout, so it stays empty until
 * the engine has found the game. Two command entries expose them, one answering JSON, the other
 * raw bytes.
 */
#include "helper/hud_commands.h"

#include <array>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <thread>

#include "helper/desktop_tick.h"
#include "helper/hud_upkeep.h"
#include "helper/rule_eval.h"
#include "platform/capture_exclusion.h"
#include "platform/game_window.h"
#include "screen/hud_detect.h"
#include "screen/meter.h"
#include "settings/settings_commands.h"

namespace brindlet {

namespace {

using namespace std::chrono_literals;

// cx is a fraction of the client width, cy and r of its height: at 1920 x 1080 the life globe sits
// near (124, 974) with a radius of about 84 pixels.
constexpr GlobeGeom kDefaultLife{0.0646, 0.9019, 0.0778};
constexpr GlobeGeom kDefaultMana{0.9354, 0.9019, 0.0778};

void append_f32(std::string& out, double value) {
  const float f = static_cast<float>(value);
  char bytes[4];
  std::memcpy(bytes, &f, 4);  // the build targets little-endian machines only
  out.append(bytes, 4);
}

}  // namespace

Result<HudLayout> detect_hud(const AutoHelper& helper, Platform* platform, ShellServices& shell,
                             std::string_view calling_window) {
  Shared& shared = helper.shared;
  auto names = shared.settings.app_settings.with([](const AppConfig& c) { return c.target_processes; });
  if (!platform) return fail(std::string(kStartGameText));
  GameWindowTracker tracker(*platform, std::move(names), &shared.overlay.overlay_window);
  std::optional<GameWindow> game = tracker.find_game_window();
  if (!game) return fail(std::string(tracker.minimised() ? kGameMinimizedText : kStartGameText));

  // Leave the calling window out, then put back what it had before.
  const WindowHandle caller = shell.window_handle(calling_window);
  // Without a known earlier state there is nothing to put back, so the window is then left as it
  // is and captured along with the game.
  const std::optional<bool> before = capture_excluded(caller);
  std::optional<CapturedFrame> captured;
  if (before && set_capture_excluded(caller, true)) {
    // Gives the screen time to be drawn without the window before the capture.
    std::this_thread::sleep_for(80ms);
    captured = platform->capture_client_area(game->window, CaptureRect{0, 0, game->width, game->height});
    // Restored before the capture is checked, so a failed capture can't leave the window excluded.
    set_capture_excluded(caller, *before);
  } else {
    captured = platform->capture_client_area(game->window, CaptureRect{0, 0, game->width, game->height});
  }
  if (!captured) return fail(std::string(kGameUnseenText));

  std::optional<HudLayout> stored = shared.settings.app_settings.with([](const AppConfig& c) { return c.hud; });
  auto detected = detect_hud_layout(frame_of(std::move(*captured)));
  if (!detected) return std::move(detected).take_error();
  HudLayout layout = std::move(*detected);
  // Rims belong to one globe position at one client size. They are kept only while version, size
  // and globes still agree; otherwise they are emptied.
  if (stored && stored->version == kHudLayoutVersion && stored->client_width == layout.client_width &&
      stored->client_height == layout.client_height &&
      globes_close(*stored, layout, layout.client_width, layout.client_height)) {
    layout.life_rims = stored->life_rims;
    layout.mana_rims = stored->mana_rims;
  } else {
    layout.life_rims.clear();
    layout.mana_rims.clear();
  }
  // The layout is in use, handed to the engine and sent to the pages even
  // when config.json can't take it: the globes were found, and saying
  // otherwise would tell the player they weren't.
  (void)publish_hud(helper, layout);
  return layout;
}

// An empty answer means no view: the page's window is hidden, no game is known, or either capture
// failed. One globe is not sent alone.
std::string live_view(Shared& shared, Platform* platform, ShellServices& shell, std::string_view calling_window) {
  if (!platform || !shell.window_shown(calling_window)) return {};
  std::optional<GameWindow> game = shared.helper.game_window.copy();
  if (!game) return {};
  const std::optional<HudLayout> stored = shared.settings.app_settings.with([](const AppConfig& c) { return c.hud; });
  if (!platform->client_origin(game->window)) return {};

  const double W = game->width, H = game->height;
  const bool usable = layout_is_current(stored, game->width, game->height);
  const WindowHandle overlay = shared.overlay.overlay_window.load();
  std::string heads, pixels;
  for (Globe globe : {Globe::life, Globe::mana}) {
    // A stored layout places the crop even when it is not current, since its fractions scale with
    // the window; `usable` only governs the rim test below.
    const GlobeGeom g = stored ? (globe == Globe::life ? stored->life : stored->mana)
                               : (globe == Globe::life ? kDefaultLife : kDefaultMana);
    const double rp = g.r * H, gx = g.cx * W, gy = g.cy * H;
    // The lower bound of 1 keeps the crop from being empty, the upper one keeps the clamps' ranges
    // valid.
    const double cw = std::max(std::min(rp * 4.516, W), 1.0);
    const double ch = std::max(std::min(rp * 2.641, H), 1.0);
    // The crop reaches 1.6 radii past the globe's centre on the outer side and about 2.9 towards
    // the middle of the window. For the default life globe at 1920 x 1080, left is -10.4, clamped
    // to 0, and top 863.1, clamped to 858.1, giving a rectangle of 379 x 221 at (0, 858).
    const double left = std::clamp(gx < W / 2 ? gx - 1.6 * rp : gx + 1.6 * rp - cw, 0.0, W - cw);
    const double top = std::clamp(gy - ch / 2, 0.0, H - ch);
    const PixelRect rect{floor_u32(left), floor_u32(top), floor_u32(cw), floor_u32(ch)};
    auto captured = platform->capture_client_area(
        game->window,
        CaptureRect{static_cast<std::int32_t>(rect.x), static_cast<std::int32_t>(rect.y), rect.width, rect.height});
    if (!captured) return {};
    Frame crop = frame_of(std::move(*captured));

    // Covered when the globe's centre doesn't show the game, or when a current layout's rims don't
    // match the crop. Without a current layout the centre alone decides.
    double covered = 1.0;
    if (client_point_shows_game(*platform, *game, pixel_coordinate(gx), pixel_coordinate(gy), overlay)) {
      covered = usable && !rim_matches_any(*stored, globe, crop, rect).first ? 1.0 : 0.0;
    }
    // Six floats a globe, 24 bytes; the centre is given relative to the crop.
    for (double v : {double(crop.width), double(crop.height), gx - rect.x, gy - rect.y, rp, covered}) {
      append_f32(heads, v);
    }
    pixels.reserve(pixels.size() + std::size_t(crop.width) * crop.height * 4);
    for (std::uint32_t y = 0; y < crop.height; ++y) {
      for (std::uint32_t x = 0; x < crop.width; ++x) {
        const std::uint8_t* p = crop.at(x, y);
        // The frame holds blue first; the page gets red first and full opacity.
        const char rgba[4] = {static_cast<char>(p[2]), static_cast<char>(p[1]), static_cast<char>(p[0]),
                              static_cast<char>(255)};
        pixels.append(rgba, 4);
      }
    }
  }
  // Both heads come first, so life's pixels start at byte 48 and mana's follow after life's width
  // x height x 4 bytes.
  return heads + pixels;
}

CommandAnswer detect_hud_command(CommandHost& host, const CommandCall& call) {
  auto shared = command_state(host, call);
  if (!shared) return CommandAnswer::error(shared.error());
  Platform* platform = host.platform();
  auto layout = detect_hud(AutoHelper{**shared, host.events(), platform}, platform, host.shell(), call.window);
  if (!layout) return CommandAnswer::error(layout.error());
  return CommandAnswer::json(to_json_text(*layout));
}

CommandAnswer live_view_command(CommandHost& host, const CommandCall& call) {
  auto shared = command_state(host, call);
  if (!shared) return CommandAnswer::error(shared.error());
  return CommandAnswer::bytes(live_view(**shared, host.platform(), host.shell(), call.window));
}

std::span<const CommandEntry> hud_commands() {
  // Static, because the returned span points into it.
  static constexpr std::array kEntries{
      CommandEntry{{"detect_hud", CommandKind::async}, detect_hud_command},
      CommandEntry{{"live_view", CommandKind::async}, live_view_command},
  };
  return kEntries;
}

}  // namespace brindlet
