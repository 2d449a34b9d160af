/*
 * Keeps the overlay in step with the game on each status pass. A pass measures how long the player
 * has been idle, reads and saves run progress on timers, decides whether the recap shows, moves or
 * hides the window, and finally sends the view. Panel flags, the frame and the last view are
 * shared with the command handlers through overlay_state, and the window is called only after that
 * lock is released. The free apply_overlay serves the handlers too, and drops views equal to the
 * last one.
 */
#include "overlay/overlay_upkeep.h"

#include <algorithm>

#include "helper/desktop_tick.h"
#include "screen/experience_bar.h"

namespace brindlet {

namespace {

constexpr double kBaseHeight = 1080.0;

// An instant after `now` counts as now.
Instant::duration since(Instant now, Instant then) { return now > then ? now - then : Instant::duration{0}; }

}  // namespace

OverlayFrame overlay_frame_over(ScreenPoint origin, std::int32_t width, std::int32_t height) {
  // A height of 1080 gives zoom 1 and 1440 gives about 1.33; 400 would give 0.37 and is held at
  // 0.5.
  double zoom = std::clamp(height / kBaseHeight, 0.5, 4.0);
  return OverlayFrame{zoom, origin.x, origin.y, width, height};
}

OverlayView overlay_view_of(Shared& shared) {
  // The first flag drops as soon as a hide is pending, although the window itself stays up for
  // kOverlayHideDelay. The settings are copied after this lock is released, so the two locks are
  // not nested.
  OverlayPanels panels = shared.overlay.overlay_state.with([](const OverlayState& state) {
    return OverlayPanels{state.overlay_frame && !state.hide_pending_since, state.editing, state.notes_open,
                         state.stash_open, state.recap_shown};
  });
  return overlay_view(panels, shared.settings.app_settings.copy());
}

OverlayRecapUpkeep::OverlayRecapUpkeep(Shared& shared, Platform& platform, EventSender& events, Gamepads& pads,
                                       OverlayWindowShell* window)
    : shared_(shared), platform_(platform), events_(events), pads_(pads), window_(window) {}

void OverlayRecapUpkeep::status_pass(const StatusPassInput& input) {
  const Instant now = input.now;
  // On the first pass the pads and the bar are due at once, the first save comes a full interval
  // later, and idle time starts from zero.
  if (!started_) {
    started_ = true;
    last_activity_ = now;
    pad_deadline_ = now;
    bar_due_ = now;
    save_due_ = now + kRunsSaveEvery;
  }
  // keep_activity stands first so that its bookkeeping runs on every pass, even when the bar is
  // not due. Its true result also guarantees that input.game is set, which read_bar relies on.
  if (keep_activity(input) && now >= bar_due_) {
    bar_due_ = now + kBarReadEvery;
    read_bar(input);
  }
  if (now >= save_due_) {
    save_due_ = now + kRunsSaveEvery;
    shared_.recap.progress_store.with([](RunStore& store) { save_progress(store); });
  }
  auto [recap_on, shown] = shared_.settings.app_settings.with([](const AppConfig& config) {
    return std::pair{config.recap, config.overlay.shown};
  });
  // The recap is decided first because it can be the only reason the overlay is needed, and the
  // view goes last so that it reflects the frame just chosen.
  PanelNeed panels = decide_recap(recap_on);
  place_overlay(input, shown, panels);
  apply_overlay();
}

bool OverlayRecapUpkeep::keep_activity(const StatusPassInput& input) {
  const Instant now = input.now;
  auto [amounts, game_state] = shared_.helper.engine_status.with([](const EngineStatus& status) {
    return std::pair{status.amounts, status.game_state};
  });
  const std::optional<Amount> current[3] = {amounts.life, amounts.shield, amounts.mana};
  bool playing = input.game && game_state == GameState::playing && input.game_in_front;
  // Time out of play counts as activity, so idle time builds up only while the game is in front
  // and being played.
  bool active = !playing;
  if (playing) {
    for (int i = 0; i < 3; ++i) {
      if (previous_[i] && current[i] && !(*previous_[i] == *current[i])) active = true;
    }
    if (pads_active(now)) active = true;
  }
  // A missing reading keeps the earlier value. Life read as 80, then missing, then 80 is no
  // activity; 80, missing, then 75 is.
  for (int i = 0; i < 3; ++i) {
    if (current[i]) previous_[i] = current[i];
  }
  if (active) last_activity_ = now;
  auto quiet = std::chrono::duration_cast<std::chrono::milliseconds>(since(now, last_activity_));
  // The shorter of the two quiet times wins: amounts unchanged for 40 s with system input 12 s ago
  // give 12 idle seconds. The division drops the rest, so 29,999 ms counts as 29.
  std::uint64_t idle_ms =
      std::min<std::uint64_t>(static_cast<std::uint64_t>(quiet.count()), platform_.idle_milliseconds());
  idle_seconds_ = idle_ms / 1000;
  return playing;
}

// Polls connected pads on each call but empty slots only once per kPadPollEvery. The loop does not
// stop at the first active pad, so the remembered packets stay current for the other slots.
bool OverlayRecapUpkeep::pads_active(Instant now) {
  bool all = now >= pad_deadline_;
  if (all) pad_deadline_ = now + kPadPollEvery;
  bool active = false;
  for (std::size_t slot = 0; slot < kGamepadSlots; ++slot) {
    PadSeen& seen = pad_seen_[slot];
    if (!all && !seen.connected) continue;
    std::optional<std::uint32_t> packet = pads_.poll(slot);
    // Losing a pad counts as activity. A newly found one does not yet, as there is no earlier
    // packet to compare with.
    if (seen.connected && (!packet || *packet != seen.packet)) active = true;
    seen = PadSeen{packet.has_value(), packet.value_or(0)};
  }
  return active;
}

void OverlayRecapUpkeep::read_bar(const StatusPassInput& input) {
  // Each step that yields nothing leaves the runs untouched. status_pass has already moved
  // bar_due_, so the next try waits for the next interval.
  auto place = shared_.recap.log_state.with([](const GameLog& log) { return run_place(log.sessions); });
  if (!place) return;
  const GameWindow& game = *input.game;
  auto box = experience_bar_box(game.width, game.height);
  if (!box) return;
  auto captured = platform_.capture_client_area(
      game.window,
      CaptureRect{static_cast<std::int32_t>(box->x), static_cast<std::int32_t>(box->y), box->width, box->height});
  if (!captured) return;
  auto share = read_experience_bar(frame_of(std::move(*captured)), game.height);
  if (!share) return;
  shared_.recap.progress_store.with(
      [&](RunStore& store) { update_runs(store, *place, *share, input.now, idle_seconds_); });
}

OverlayRecapUpkeep::PanelNeed OverlayRecapUpkeep::decide_recap(bool recap_on) {
  // The cheap checks come first, so the log is locked only once the player has been idle long
  // enough.
  bool idle_in_zone = idle_seconds_ >= kRecapIdleSeconds && recap_on &&
                      shared_.recap.log_state.with([](const GameLog& log) { return in_open_zone(log.sessions); });
  return shared_.overlay.overlay_state.with([&](OverlayState& state) {
    state.recap_shown = idle_in_zone && !state.notes_open && !state.stash_open && !state.editing;
    return PanelNeed{state.notes_open || state.stash_open || state.recap_shown, state.stash_open};
  });
}

void OverlayRecapUpkeep::place_overlay(const StatusPassInput& input, bool shown, const PanelNeed& panels) {
  std::optional<OverlayFrame> wanted;
  if (input.game && (shown || panels.needed)) {
    WindowHandle overlay = shared_.overlay.overlay_window.load();
    // An open stash panel can make the overlay itself the foreground window. That still counts as
    // in front, or the panel would hide itself. The zero check keeps an unset handle from
    // matching.
    bool in_front =
        input.game_in_front || (panels.stash_open && overlay != 0 && platform_.foreground_window() == overlay);
    std::optional<ScreenPoint> origin = in_front ? platform_.client_origin(input.game->window) : std::nullopt;
    if (origin && input.game->width > 0 && input.game->height > 0) {
      wanted = overlay_frame_over(*origin, static_cast<std::int32_t>(input.game->width),
                                  static_cast<std::int32_t>(input.game->height));
    }
  }
  bool replace = false, hide = false;
  std::vector<OverlayArea> areas;
  shared_.overlay.overlay_state.with([&](OverlayState& state) {
    if (wanted) {
      state.hide_pending_since.reset();
      auto& frame = state.overlay_frame;
      // An unchanged rectangle and zoom leave `replace` false, so a game that stays put causes no
      // window calls.
      if (frame && frame->x == wanted->x && frame->y == wanted->y && frame->width == wanted->width &&
          frame->height == wanted->height) {
        replace = frame->zoom != wanted->zoom;
        frame->zoom = wanted->zoom;
      } else {
        frame = wanted;
        replace = true;
      }
      if (replace) areas = state.fit_areas;
    } else if (state.overlay_frame) {
      state.editing = false;
      // Only the first pass without a wanted frame starts the delay. Missing at 0 ms and still
      // missing at 250 ms hides the window, as 250 reaches 220; a return at 100 ms clears the
      // delay and the frame was never dropped. Editing ends at once either way.
      if (!state.hide_pending_since) state.hide_pending_since = input.now;
      if (since(input.now, *state.hide_pending_since) >= kOverlayHideDelay) {
        state.overlay_frame.reset();
        state.hide_pending_since.reset();
        hide = true;
      }
    }
  });
  if (!window_) return;
  // `replace` is set only where `wanted` holds a frame, so the dereference is valid.
  if (replace) {
    window_->place_overlay(*wanted);
    window_->set_overlay_region(region_edges(wanted->zoom, areas));
  } else if (hide) {
    window_->hide_overlay();
  }
}

void OverlayRecapUpkeep::apply_overlay() { brindlet::apply_overlay(shared_, events_, window_); }

bool OverlayRecapUpkeep::at_rest() {
  // A delayed hide finishes only in a later status_pass, so it must not count as rest.
  const bool placed = shared_.overlay.overlay_state.with([](const OverlayState& state) {
    return state.overlay_frame.has_value() || state.hide_pending_since.has_value();
  });
  if (placed) return false;
  // A store without a file is never written: nothing waits for it.
  return shared_.recap.progress_store.with(
      [](const RunStore& store) { return !store.path || store.runs == store.stored; });
}

namespace {

// Sends the newest stored view, which may be newer than the one whose change
// asked for it, and lets clicks through while nothing on the overlay wants
// them.
void emit_overlay(Shared& shared, EventSender& events, OverlayWindowShell* window) {
  auto view = shared.overlay.overlay_state.with([](const OverlayState& state) { return state.last_view; });
  if (!view) return;
  if (window) window->set_overlay_passes_clicks(!view->editing && !view->notes && !view->stash);
  (void)emit_text(events, "overlay", write_overlay_view(*view));
}

}  // namespace

void apply_overlay(Shared& shared, EventSender& events, OverlayWindowShell* window) {
  OverlayView view = overlay_view_of(shared);
  // Comparing and storing under one lock means that two callers with the same new view send it
  // once.
  bool changed = shared.overlay.overlay_state.with([&](OverlayState& state) {
    if (state.last_view && *state.last_view == view) return false;
    state.last_view = std::move(view);
    return true;
  });
  if (!changed) return;
  if (window) {
    // The queued work holds references, so `shared`, `events` and the window must outlive it.
    window->on_main_thread([&shared, &events, window] { emit_overlay(shared, events, window); });
  } else {
    emit_overlay(shared, events, window);
  }
}

}  // namespace brindlet
