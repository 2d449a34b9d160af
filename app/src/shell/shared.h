// The one record of live application state.
//
// Setup builds `Shared` once, after the stores are loaded, and hands it to the
// shell; every command, handler and worker thread then holds a reference.
// It is never replaced. Each part has its own guard; there is no lock over
// the whole record. Parts join this record as their subsystems are built.
//
// What each lock guards:
//
// | lock                 | guards                                                   |
// |----------------------|----------------------------------------------------------|
// | app_settings         | the live settings record (held only to copy or replace)  |
// | engine_status        | the engine's copies and runtime state                    |
// | words                | the translated words of the tray and sign-in pages       |
// | build_switch_lock    | nothing but itself: held for a whole build switch        |
// | settings_write_lock  | every replacement of the settings record, from reading   |
// |                      | the live record until the new one is saved and in place  |
// | stash_typing_lock    | every keystroke and paste sent into the game             |
// | price_check_lock     | the copy phase of a price check (taken with try_lock: a  |
// |                      | second press while one copies is dropped)                |
// | log_state            | the game log state; the "log" thread, its only writer,   |
// |                      | holds it for a whole pass (reading and parsing), readers |
// |                      | only to copy what they need. Taken alone.                |
// | game_window          | the game window of the engine's latest lookup; readers   |
// |                      | copy it and let go before calling the window system      |
// | overlay_state        | the overlay's frame over the game, its hide delay, the   |
// |                      | panel flags, the typing generation, the last view sent   |
// |                      | and the page's clickable areas                           |
// | progress_store       | the runs of the recap, as held and as last saved; held   |
// |                      | for a whole save of progress.json. Taken alone.          |
// | price_window         | the price-check list; held only for short looks and      |
// |                      | writes, never across a request, a sleep or an event      |
// | league_list          | the trade site's leagues                                 |
// | trade_data           | the reference to the static trade data (the data itself  |
// |                      | is read-only): held only to copy the reference           |
// | market_state         | the market search and its results; held only for short   |
// |                      | looks and updates, never across a request or a sleep     |
// | price_history        | the saved and recent price checks (searches.json); held  |
// |                      | for a whole look, change and write of the file. Taken    |
// |                      | alone, except by the price view, which takes it inside   |
// |                      | the price window state's lock.                           |
// | market_history       | the saved and recent market searches                     |
// |                      | (market-searches.json); held for a whole look, change    |
// |                      | and write of the file. Taken alone.                      |
//
// Order in which locks may be taken (never the other way round):
//   build_switch_lock -> builds store lock -> settings_write_lock
//       -> app settings lock | engine status lock (one at a time, never both)
//   price_check_lock -> stash_typing_lock -> overlay state lock
//   price window state lock -> price_history (the price view only)
//   engine status lock -> game_window (the status record reads both at once)
// game_window, overlay_state and progress_store are never held together, nor
// while waiting or calling the window system. The "price" worker takes
// price_window, market_state, league_list, trade_data and the settings lock one
// at a time, never two together. The engine thread takes every lock alone,
// except that it holds engine_status through a whole tick of the rules, key
// presses included; publishing a HUD layout holds settings_write_lock while
// it takes app_settings and then engine_status. Each lock carries its rank
// (lock_rank.h): debug builds stop at the first lock taken out of order, and
// at a lock of rank `alone` taken while any other ranked lock is held. Every other lock is taken alone: copy what
// is needed, release, then take the next. No lock is held while waiting for
// the GTK main thread, and no event is posted while a data lock is held.
// Each guarded value is GUARDED_BY its lock (base/thread_annotations.h), so
// the thread-safety check of tools/test.sh refuses a use without the lock.
//
// `sound_sender` needs no lock: the channel takes its own for each send.
//
// The flags are atomics read and written by any thread without a lock; a
// reader may act on a flag one round late. "Take" a flag means exchange it
// with false, so that a set flag is acted on once.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/channel.h"
#include "base/mutex.h"
#include "base/thread_annotations.h"
#include "helper/engine_status.h"
#include "recap/log_lines.h"
#include "shell/lock_rank.h"
#include "platform/paste.h"
#include "recap/overlay_view.h"
#include "platform/platform.h"
#include "market/market_state.h"
#include "trade/trade_state.h"
#include "trade/urls.h"
#include "trade/history.h"
#include "recap/runs.h"
#include "settings/settings.h"
#include "rules/sounds.h"

namespace brindlet {

// A value under its own lock. Holders copy or update it and let go at once.
template <class T>
class Guarded {
 public:
  Guarded() = default;
  explicit Guarded(T value, LockRank rank = LockRank::unranked, const char* name = "lock")
      : lock_(rank, name), value_(std::move(value)) {}

  T copy() const {
    LockGuard guard(lock_);
    return value_;
  }

  // Runs `f` with the value while holding the lock; answers what `f` answers.
  template <class F>
  decltype(auto) with(F&& f) {
    LockGuard guard(lock_);
    return std::forward<F>(f)(value_);
  }

  void replace(T value) {
    T old;
    {
      LockGuard guard(lock_);
      std::swap(old, value_);
      value_ = std::move(value);
    }
  }

 private:
  mutable RankedMutex lock_;
  T value_ GUARDED_BY(lock_){};
};

// Where the overlay lies over the game's client area, in physical pixels,
// and the zoom of its page (client height / 1080).
struct OverlayFrame {
  double zoom = 1.0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool operator==(const OverlayFrame&) const = default;
};

struct OverlayState {
  std::optional<OverlayFrame> overlay_frame;  // present while the overlay covers the game
  std::optional<Instant> hide_pending_since;  // the frame's reason went away at this instant
  bool editing = false;                       // the meters are being moved
  bool notes_open = false;
  bool stash_open = false;                    // the stash search panel is shown
  bool recap_shown = false;                   // the player idles in a zone
  std::uint64_t typing_generation = 0;        // raised by every set_overlay_typing call
  std::optional<OverlayView> last_view;       // the view last handed to the pages
  std::vector<OverlayArea> fit_areas;         // what the page asked to be clickable
};

// Shortcuts whose registration may fail because another program holds the key.
enum class ShortcutSlot { price = 0, toggle = 1, overlay = 2, notes = 3, stash = 4 };

struct Shared {
  explicit Shared(std::filesystem::path settings, AppConfig config = default_config(),
                  EngineStatus engine = {})
      : settings_path(std::move(settings)),
        app_settings(std::move(config), LockRank::settings, "app_settings"),
        engine_status(std::move(engine), LockRank::engine_status, "engine_status") {}
  Shared(const Shared&) = delete;
  Shared& operator=(const Shared&) = delete;

  // config.json in the data folder; never changes. Every store of the data
  // folder derives its own path from it.
  const std::filesystem::path settings_path;
  std::filesystem::path data_dir() const { return settings_path.parent_path(); }

  // The live settings record.
  Guarded<AppConfig> app_settings;
  // Raised by one, under settings_write_lock, each time the settings are
  // changed from outside the pages (sync, build switch); a page save checks it.
  std::atomic<std::uint64_t> settings_revision{0};

  Guarded<EngineStatus> engine_status;

  // What the "log" thread has read of the game's log file.
  Guarded<GameLog> log_state{GameLog{}, LockRank::alone, "log_state"};
  // The sending end of the channel to the "sound" thread; set by setup
  // before the state is handed to the commands, kept for the program's life.
  Sender<SoundMessage> sound_sender;

  // English text -> the text shown to the player (tray items, sign-in pages).
  Guarded<std::map<std::string, std::string>> words{{}, LockRank::alone, "words"};

  // The game window found by the engine's latest lookup (none included).
  Guarded<std::optional<GameWindow>> game_window{std::nullopt, LockRank::game_window, "game_window"};
  Guarded<OverlayState> overlay_state{OverlayState{}, LockRank::overlay_state, "overlay_state"};
  // The run recap; setup fills it from progress.json.
  Guarded<RunStore> progress_store{RunStore{}, LockRank::alone, "progress_store"};
  // The overlay window's handle once the shell has made it; 0 before. The
  // point tests count it as part of the game.
  std::atomic<WindowHandle> overlay_window{0};
  // The chat input opened by pastes and the typing-into-the-game flag.
  GameTyping typing;

  RankedMutex stash_typing_lock{LockRank::stash_typing, "stash_typing_lock"};
  RankedMutex price_check_lock{LockRank::price_check, "price_check_lock"};
  RankedMutex settings_write_lock{LockRank::settings_write, "settings_write_lock"};
  RankedMutex build_switch_lock{LockRank::build_switch, "build_switch_lock"};

  // The saved and recent searches stores, loaded by setup.
  Guarded<price::PriceHistory> price_history{{}, LockRank::alone, "price_history"};
  Guarded<price::MarketHistory> market_history{{}, LockRank::alone, "market_history"};

  // The trade site's address (scheme and host, no slash at the end); set
  // before the "price" worker starts, then only read.
  std::string trade_site{price::kTradeSiteBase};
  // The sending end of the "price" worker's job channel; set by setup.
  Sender<price::TradeJob> price_requests;
  Guarded<price::PriceState> price_window{{}, LockRank::alone, "price_window"};
  Guarded<std::vector<std::string>> league_list{{}, LockRank::alone, "league_list"};
  Guarded<std::shared_ptr<const price::TradeData>> trade_data{nullptr, LockRank::alone, "trade_data"};
  Guarded<price::MarketState> market_state{{}, LockRank::alone, "market_state"};

  // Set once by setup: config.json was missing or unreadable at start.
  bool settings_were_new = false;
  // config.json failed to load at start and its broken copy could not be
  // made: every save of the settings tries the copy first (save_settings).
  bool settings_copy_owed GUARDED_BY(settings_write_lock) = false;

  std::atomic<bool> game_found{false};
  std::atomic<bool> minimized{false};
  std::array<std::atomic<bool>, 5> shortcut_busy{};
  std::atomic<bool> placement_dirty{false};
  std::atomic<bool> restore_maximized{false};
  std::atomic<bool> quitting{false};
  // Set when a start brought the account link; taken by the page's
  // `account_asked_for`.
  std::atomic<bool> sign_in_asked{false};

  bool shortcut_is_busy(ShortcutSlot slot) const { return shortcut_busy[static_cast<int>(slot)].load(); }
  void set_shortcut_busy(ShortcutSlot slot, bool busy) { shortcut_busy[static_cast<int>(slot)].store(busy); }
};

// The text shown for an English text: its translation, else the text itself.
inline std::string shown_text(Shared& shared, const std::string& english) {
  return shared.words.with([&](const auto& words) {
    auto it = words.find(english);
    return it == words.end() ? english : it->second;
  });
}

}  // namespace brindlet
