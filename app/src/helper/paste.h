// Putting a prepared text into the game's chat input through the clipboard,
// giving the player back what the clipboard held before.
#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <string_view>

#include "base/result.h"
#include "helper/helper_part.h"
#include "platform/platform.h"

namespace brindlet {

inline constexpr std::string_view kGameNotInFrontText = "The game isn't in front. Click it, then try again.";
inline constexpr std::string_view kClipboardBusyText = "Another app is using the clipboard. Try again.";

// How long a chat input opened by a paste counts as open without the player
// pressing Enter or Esc.
inline constexpr std::chrono::seconds kChatOpenLimit{60};

// Brings the game to the front, opens its chat input with Enter (or selects
// the text of the chat input the last paste opened with Ctrl+A), pastes the
// text with Ctrl+V and, 200 ms later, restores the clipboard's earlier
// contents unless someone replaced them meanwhile. Blocks for about 300 ms.
// Answers success, the not-in-front or clipboard text above, or the key
// sender's text.
Result<void> paste_into_game(Platform& platform, GameTyping& typing, WindowHandle window, const std::string& text);

// Body of the watcher thread a first paste starts: clears open_chat_window
// when the player presses Enter or Esc in the window, after `limit`, or
// when the watchers are ended.
void watch_chat_input(Platform& platform, GameTyping& typing, WindowHandle window,
                      std::chrono::milliseconds limit = kChatOpenLimit);

// Ends the watcher threads the pastes started and waits until none runs; a
// paste after it starts none and counts the chat closed. The program calls
// it at its end, before the desktop connections go.
void end_chat_watchers(GameTyping& typing);

}  // namespace brindlet
