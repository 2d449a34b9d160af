#include "helper/engine.h"

#include <thread>
#include <vector>

#include "base/json_record.h"
#include "game/shortcut.h"
#include "helper/auto_status.h"
#include "helper/desktop_tick.h"
#include "helper/hud_upkeep.h"
#include "platform/game_window.h"
#include "rules/sounds.h"
#include "screen/capture_meter.h"
#include "settings/live_settings.h"
#include "settings/settings.h"
#include "shell/window_placement.h"

namespace brindlet {

namespace {

using namespace std::chrono_literals;

constexpr std::uint8_t kEscapeKey = 27;
constexpr std::uint8_t kLeftButton = 1;
constexpr std::uint8_t kRightButton = 2;
constexpr auto kStatusEvery = 200ms;
constexpr auto kToggleRetryEvery = 3s;
// How long the search for the game goes on once a second, without news,
// after the start and after each piece of news: a game's process and window
// are often made ready bit by bit, not all of it with a notice (the
// process's name, say).
constexpr auto kLookAgainFor = 3s;

// The "fired" payload, keys in this order.
struct FiredEvent {
  std::string rule_id;
  std::string rule_name;
  RuleMode mode = RuleMode::alert_only;
  Sound sound = Sound::chime;
  std::uint16_t key = 0;
  double value = 0.0;
};

}  // namespace

template <>
struct JsonFields<FiredEvent> {
  // The name is for the reader's errors; this record is only written.
  [[maybe_unused]] static constexpr std::string_view name = "FiredEvent";
  static constexpr auto fields =
      std::make_tuple(json_field("rule_id", &FiredEvent::rule_id), json_field("rule_name", &FiredEvent::rule_name),
                      json_field("mode", &FiredEvent::mode), json_field("sound", &FiredEvent::sound),
                      json_field("key", &FiredEvent::key), json_field("value", &FiredEvent::value));
};

namespace {

class EngineLoop {
 public:
  explicit EngineLoop(const EngineDeps& deps)
      : deps_(deps),
        shared_(*deps.shared),
        clock_(deps.clock ? *deps.clock : real_clock_),
        helper_{shared_, deps.events, &deps.platform},
        tracker_(deps.platform, shared_.settings.app_settings.snapshot()->config.target_processes,
                 &shared_.overlay.overlay_window, [this] { return clock_.now(); }),
        tick_(deps.platform, tracker_, shared_.overlay.overlay_window),
        meter_(tick_),
        start_(clock_.now()),
        upkeep_(start_),
        last_status_(start_ - 1s),
        toggle_retry_at_(start_),
        look_until_(start_ + kLookAgainFor),
        price_window_(deps.shell.window_handle(kPriceWindow)) {}

  // The stash closers use the engine's connection and the overlay side,
  // which the application closes once this loop has ended: none outlives it.
  ~EngineLoop() {
    for (StashCloser& closer : stash_closers_) closer.thread.join();
  }

  void run() {
    // Set before the first look at the flag: a quit raised after that look
    // ends the wait.
    BellWaker waker(shared_.helper.engine_bell, deps_.platform);
    while (!shared_.quitting.load()) {
      const Instant tick_start = clock_.now();
      const std::chrono::nanoseconds period = tick(tick_start);
      rest(tick_start, period);
    }
  }

 private:
  // The bell's ring wakes the platform's wait while the loop runs.
  struct BellWaker {
    BellWaker(EngineBell& bell, Platform& platform) : bell(bell) {
      bell.set_waker([&platform] { platform.wake_window_wait(); });
    }
    ~BellWaker() { bell.set_waker({}); }
    EngineBell& bell;
  };

  // The rest of the period; or, while nothing is followed or falls due, the
  // wait for news.
  void rest(Instant tick_start, std::chrono::nanoseconds period) {
    if (!at_rest()) {
      news_owed_ = false;
      const auto spent = elapsed_since(clock_.now(), tick_start);
      if (period > spent) clock_.sleep_for(period - spent);
      return;
    }
    // News the tick could not search for yet (it came within a second of
    // the last search) is searched for once that second has passed.
    if (!tracker_.search_owed()) news_owed_ = false;
    std::optional<Instant> due;
    auto keep = [&due](Instant at) {
      if (!due || at < *due) due = at;
    };
    if (shared_.helper.shortcut_is_busy(ShortcutSlot::toggle)) keep(toggle_retry_at_);
    if (status_owed_) keep(last_status_ + kStatusEvery);
    if (news_owed_) keep(*tracker_.search_owed());
    if (tracker_.next_search() <= look_until_) keep(tracker_.next_search());
    const bool news = clock_.wait_for_news(deps_.platform, due);
    // A ring of the bell counts as news here: a change of the settings may
    // name other game processes, which the tick that follows may not yet
    // search for.
    const Instant now = clock_.now();
    if (news || !due || now < *due) {
      news_owed_ = true;
      look_until_ = now + kLookAgainFor;
    }
  }

  // No game window followed, no move of the main window waiting to be
  // saved, and the overlay side at rest.
  bool at_rest() {
    if (tracker_.following() || shared_.placement_dirty.load()) return false;
    return !deps_.overlay || deps_.overlay->at_rest();
  }

  // One tick at `tick_start`; answers the capture period.
  std::chrono::nanoseconds tick(Instant tick_start) {
    // The settings as last published: one snapshot for the whole tick.
    const std::shared_ptr<const SettingsSnapshot> snapshot = shared_.settings.app_settings.snapshot();
    const AppConfig& settings = snapshot->config;
    const std::chrono::nanoseconds period = capture_period(settings.captures_per_second);
    if (settings.target_processes != tracker_.target_names()) tracker_.set_target_names(settings.target_processes);

    // Without a game window followed no key can go out this tick, so the
    // foreground is asked only while one is.
    const WindowHandle foreground = tracker_.following() ? deps_.platform.foreground_window() : 0;
    const bool keys_blocked = own_typing_or_window_in_front(foreground);
    std::vector<Fired> fired = shared_.helper.engine_status.with([&](EngineStatus& status) {
      status.keys_blocked = keys_blocked;
      return evaluate_rules(status, tick_start, tick_, meter_);
    });

    for (const Fired& one : fired) {
      if (one.mode == RuleMode::alert_only || one.mode == RuleMode::both) {
        synth_sound(shared_.helper.sound_sender, one.sound, settings.volume, false);
      }
      (void)emit_text(deps_.events, "fired", fired_payload(one));
    }

    const std::optional<GameWindow>& game = tracker_.last_found();
    if (game) upkeep_.run(helper_, deps_.platform, *game, tick_start);
    const bool in_front = game && game->focused;

    // The keys first: whoever sees the game in front finds its keys held,
    // or known to be taken.
    rebind_game_shortcuts(in_front, settings);
    shared_.helper.game_window.replace(game);
    shared_.helper.minimized.store(tracker_.minimised());
    shared_.helper.game_found.store(game.has_value());

    close_stash_on_escape(in_front);
    retry_toggle_key(tick_start, settings);

    status_owed_ = !(tick_start >= last_status_ && elapsed_since(tick_start, last_status_) >= kStatusEvery);
    if (!status_owed_) status_pass(tick_start, game, in_front);
    return period;
  }

  // The program's own typing into the game, or one of its windows in front.
  bool own_typing_or_window_in_front(WindowHandle foreground) {
    if (shared_.helper.typing.typing_into_game.load()) return true;
    if (foreground == 0) return false;
    if (shared_.helper.typing.open_chat_window.load() == foreground) return true;
    // The shell makes its windows after the loop has started.
    if (price_window_ == 0) price_window_ = deps_.shell.window_handle(kPriceWindow);
    if (price_window_ != 0 && price_window_ == foreground) return true;
    const WindowHandle overlay = deps_.shell.window_handle(kOverlayWindow);
    return overlay != 0 && overlay == foreground;
  }

  void rebind_game_shortcuts(bool in_front, const AppConfig& settings) {
    // A key while the game is in front and, for a panel, while it is shown.
    auto wanted = [in_front](bool shown, const std::string& text) {
      return in_front && shown ? std::optional(text) : std::nullopt;
    };
    GameShortcuts* handlers = deps_.shortcuts;
    auto handler = [handlers](void (GameShortcuts::*press)()) -> std::function<void()> {
      return [handlers, press] {
        if (handlers) (handlers->*press)();
      };
    };
    auto& busy = shared_.helper.shortcut_busy;
    auto flag = [&](ShortcutSlot slot) -> std::atomic<bool>& { return busy[static_cast<int>(slot)]; };
    rebind_shortcut(deps_.shell, flag(ShortcutSlot::price), price_slot_, wanted(true, settings.price.shortcut),
                    handler(&GameShortcuts::on_price_shortcut));
    rebind_shortcut(deps_.shell, flag(ShortcutSlot::overlay), overlay_slot_,
                    wanted(settings.overlay.shown, settings.overlay.shortcut),
                    handler(&GameShortcuts::on_overlay_shortcut));
    rebind_shortcut(deps_.shell, flag(ShortcutSlot::notes), notes_slot_,
                    wanted(settings.notes.shown, settings.notes.shortcut), handler(&GameShortcuts::on_notes_shortcut));
    rebind_shortcut(deps_.shell, flag(ShortcutSlot::stash), stash_slot_,
                    wanted(settings.stash.shown, settings.stash.shortcut), handler(&GameShortcuts::on_stash_shortcut));
  }

  void close_stash_on_escape(bool in_front) {
    if (!in_front || !deps_.platform.key_held(kEscapeKey)) return;
    const bool was_open =
        shared_.overlay.overlay_state.with([](OverlayState& state) { return std::exchange(state.stash_open, false); });
    if (!was_open) return;
    join_ended_stash_closers();
    // Its own thread: the hand-back to the game waits for Esc to be let go.
    auto ended = std::make_shared<std::atomic<bool>>(false);
    std::thread thread([shared = deps_.shared, &platform = deps_.platform, control = deps_.overlay_window,
                        overlay = deps_.overlay, ended] {
      close_stash_panel(platform, control, *shared, [overlay] {
        if (overlay) overlay->apply_overlay();
      });
      ended->store(true);
    });
    stash_closers_.push_back(StashCloser{std::move(thread), std::move(ended)});
  }

  // Joins the closers that are done, without waiting for the others.
  void join_ended_stash_closers() {
    std::erase_if(stash_closers_, [](StashCloser& closer) {
      if (!closer.ended->load()) return false;
      closer.thread.join();
      return true;
    });
  }

  void retry_toggle_key(Instant now, const AppConfig& settings) {
    if (!shared_.helper.shortcut_is_busy(ShortcutSlot::toggle) || now < toggle_retry_at_) return;
    toggle_retry_at_ = now + kToggleRetryEvery;
    if (deps_.shell.register_toggle_key(settings.toggle_shortcut)) {
      shared_.helper.set_shortcut_busy(ShortcutSlot::toggle, false);
    }
  }

  void status_pass(Instant now, const std::optional<GameWindow>& game, bool in_front) {
    (void)emit_status(deps_.events, current_status(shared_, &deps_.platform));
    save_placement();
    if (deps_.overlay) deps_.overlay->status_pass(StatusPassInput{now, game, in_front});
    last_status_ = now;
  }

  // window.json, once a move of the main window has ended.
  void save_placement() {
    if (!shared_.placement_dirty.load()) return;  // nothing moved: no need to ask the buttons
    if (deps_.platform.key_held(kLeftButton) || deps_.platform.key_held(kRightButton)) return;
    if (!shared_.placement_dirty.exchange(false)) return;
    if (auto placement = deps_.shell.main_window_placement()) {
      (void)write_placement(placement_path(shared_.settings.settings_path), *placement);
    }
  }

  const EngineDeps& deps_;
  Shared& shared_;
  EngineClock real_clock_;
  EngineClock& clock_;
  AutoHelper helper_;
  GameWindowTracker tracker_;
  DesktopTick tick_;
  CaptureMeter meter_;
  Instant start_;
  HudUpkeep upkeep_;
  Instant last_status_;
  Instant toggle_retry_at_;
  Instant look_until_;        // searches go on once a second until then
  bool status_owed_ = false;  // the latest tick came too soon after a status
  bool news_owed_ = false;    // news came that no search has looked at yet
  WindowHandle price_window_;
  GameShortcutSlot price_slot_, overlay_slot_, notes_slot_, stash_slot_;

  struct StashCloser {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> ended;
  };
  std::vector<StashCloser> stash_closers_;
};

}  // namespace

void EngineClock::sleep_for(std::chrono::nanoseconds span) { std::this_thread::sleep_for(span); }

std::chrono::nanoseconds capture_period(std::uint32_t captures_per_second) {
  if (captures_per_second < 2) return 1s;
  return std::chrono::nanoseconds(1'000'000'000 / captures_per_second);
}

std::string fired_payload(const Fired& fired) {
  return to_json_text(FiredEvent{fired.rule_id, fired.rule_name, fired.mode, fired.sound, fired.key, fired.value});
}

void rebind_shortcut(ShellServices& shell, std::atomic<bool>& busy, GameShortcutSlot& slot,
                     std::optional<std::string> wanted, std::function<void()> handler) {
  if (!slot.key && !wanted) return;
  if (slot.key && wanted && *slot.key == *wanted) return;
  if (slot.key) {
    const std::string old = *std::exchange(slot.key, std::nullopt);
    if (std::exchange(slot.registered, false)) (void)shell.unregister_shortcut(old);
    if (!wanted) return;
  }
  slot.registered = parse_shortcut(*wanted) && shell.register_shortcut(*wanted, std::move(handler));
  busy.store(!slot.registered);
  slot.key = std::move(wanted);
}

void engine_loop(const EngineDeps& deps) {
  EngineLoop loop(deps);
  loop.run();
}

}  // namespace brindlet
