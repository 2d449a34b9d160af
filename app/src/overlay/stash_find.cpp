#include "overlay/stash_find.h"

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "base/mutex.h"
#include "helper/overlay_focus.h"
#include "helper/paste.h"
#include "overlay/overlay_upkeep.h"
#include "overlay/stash_commands.h"
#include "overlay/stash_store.h"
#include "platform/clipboard_loan.h"
#include "platform/game_input.h"

namespace brindlet {

using namespace std::chrono_literals;

namespace {

constexpr std::uint8_t kEnterKey = 13;
constexpr std::uint8_t kEscKey = 27;
constexpr std::uint8_t kBackspaceKey = 8;

// The box must have opened before Ctrl+A selects its text, and the pasted
// text must have landed before Enter runs the search: at least this long
// between them, and for the paste until the game has read the clipboard.
constexpr auto kKeyGap = 60ms;
// A key the player still holds would reach the game among ours.
constexpr auto kHeldKeyLimit = 1s;
// The game, brought to the front, settles into it at least this long
// before the keys come.
constexpr auto kFocusSettle = 80ms;
// How long the window manager's and the game's answers are waited for (the
// game in front, its read of the paste); only a busy machine comes near.
constexpr auto kGameAnswerWait = 5s;
// Time for the game to read the clipboard before it gets its old contents.
constexpr auto kPasteSettle = 200ms;

void wait_for_enter_and_esc_up(Platform& platform) {
  auto deadline = std::chrono::steady_clock::now() + kHeldKeyLimit;
  while ((platform.key_held(kEscKey) || platform.key_held(kEnterKey)) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(10ms);
}

// Ctrl+F opens the box, Ctrl+A selects what it held, the paste (or a
// Backspace for an empty search) replaces it and Enter runs it, once the
// game has read the paste: a busy machine hands it over late, and an Enter
// before it would run the box's old search. The first refused press ends
// the sequence.
Result<void> type_search_keys(Platform& platform, ClipboardLoan& loan, bool empty) {
  if (auto r = press_ctrl_key(platform, 'F'); !r) return r;
  std::this_thread::sleep_for(kKeyGap);
  if (auto r = press_ctrl_key(platform, 'A'); !r) return r;
  if (auto r = empty ? send_key_combo(platform, kBackspaceKey) : press_ctrl_key(platform, 'V'); !r) return r;
  const auto pasted = std::chrono::steady_clock::now();
  // Where the clipboard cannot tell of the read, the gap alone stands.
  if (!empty) (void)loan.wait_until_read(pasted + kGameAnswerWait);
  std::this_thread::sleep_until(pasted + kKeyGap);
  return send_key_combo(platform, kEnterKey);
}

}  // namespace

Result<void> find_in_stash(Platform& platform, Shared& shared, const StashSearch& search) {
  std::optional<WindowHandle> game =
      shared.helper.game_window.with([](const std::optional<GameWindow>& w) -> std::optional<WindowHandle> {
        if (!w) return std::nullopt;
        return w->window;
      });
  if (!game) return fail(std::string(kGameNotOpenText));
  std::uint64_t generation =
      shared.overlay.overlay_state.with([](OverlayState& overlay) { return ++overlay.find_generation; });
  std::string text = stash_text_of(shared, search);

  LockGuard typing(shared.helper.stash_typing_lock);
  bool overtaken = shared.overlay.overlay_state.with(
      [&](const OverlayState& overlay) { return overlay.find_generation != generation; });
  if (overtaken) return {};

  wait_for_enter_and_esc_up(platform);
  if (platform.foreground_window() != *game) {
    // The window manager's answer comes however late a busy machine gives it.
    const auto asked = std::chrono::steady_clock::now();
    platform.bring_to_front(*game);
    const bool front = platform.wait_for_foreground(*game, asked + kGameAnswerWait);
    std::this_thread::sleep_until(asked + kFocusSettle);
    if (!front) return fail(std::string(kGameNotInFrontText));
  }

  // Pasting whatever the clipboard holds would search for the wrong thing.
  std::optional<ClipboardLoan> loan = ClipboardLoan::take(platform);
  if (!loan || !loan->lend_text(text)) return fail(std::string(kClipboardBusyText));

  shared.helper.typing.typing_into_game.store(true);
  Result<void> typed = type_search_keys(platform, *loan, text.empty());
  shared.helper.typing.typing_into_game.store(false);

  std::this_thread::sleep_for(kPasteSettle);
  loan->give_back();
  return typed;
}

CommandAnswer stash_find_command(CommandHost& host, const CommandCall& call) {
  auto search = command_arg<StashSearch>(call, "search");
  if (!search) return CommandAnswer::error(search.error());
  auto state = command_state(host, call);
  if (!state) return CommandAnswer::error(state.error());
  Shared& shared = **state;
  Platform* platform = host.platform();
  if (!platform) {
    bool known = shared.helper.game_window.with([](const std::optional<GameWindow>& w) { return w.has_value(); });
    return CommandAnswer::error(std::string(known ? kGameNotInFrontText : kGameNotOpenText));
  }
  auto found = find_in_stash(*platform, shared, *search);
  return found ? CommandAnswer::null() : CommandAnswer::error(found.error());
}

CommandAnswer stash_typing_command(CommandHost& host, const CommandCall& call) {
  auto on = command_arg<bool>(call, "on");
  if (!on) return CommandAnswer::error(on.error());
  auto state = command_state(host, call);
  if (!state) return CommandAnswer::error(state.error());
  if (Platform* platform = host.platform()) set_overlay_typing(*platform, host.shell().overlay_focus(), **state, *on);
  return CommandAnswer::null();
}

CommandAnswer stash_close_command(CommandHost& host, const CommandCall& call) {
  auto state = command_state(host, call);
  if (!state) return CommandAnswer::error(state.error());
  Shared& shared = **state;
  shared.overlay.overlay_state.with([](OverlayState& overlay) { overlay.stash_open = false; });
  if (Platform* platform = host.platform()) set_overlay_typing(*platform, host.shell().overlay_focus(), shared, false);
  apply_overlay(shared, host.events(), host.shell().overlay_window());
  return CommandAnswer::null();
}

std::span<const CommandEntry> stash_find_commands() {
  static constexpr std::array kEntries{
      CommandEntry{{"stash_find", CommandKind::async}, stash_find_command},
      CommandEntry{{"stash_typing", CommandKind::async}, stash_typing_command},
      CommandEntry{{"stash_close", CommandKind::async}, stash_close_command},
  };
  return kEntries;
}

}  // namespace brindlet
