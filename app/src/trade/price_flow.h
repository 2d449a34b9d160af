// One price check, from the press of the price shortcut to the search
// handed to the "price" worker: the item's text copied out of the game, read
// (translated first when the game speaks another language), made a check of
// the list, the window placed beside the game's side panel and the view
// sent. Runs on a thread of its own for each press; it shows no message of
// its own, every outcome is a check's state or nothing at all.
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "game/window_record.h"
#include "item/item.h"
#include "item/language.h"
#include "platform/platform.h"
#include "shell/events.h"
#include "shell/shared.h"
#include "trade/item_copy.h"
#include "trade/names_load.h"
#include "trade/price_window.h"

namespace brindlet {

// Where a foreign item's names data comes from: `cached` answers at once
// (memory, the cache file, the shipped data; null when none is at hand),
// `load` downloads it and blocks (no names when that gives nothing, and
// whether the names data lacks the language).
struct NamesSource {
  std::function<std::shared_ptr<const Names>(std::string_view language)> cached;
  std::function<LoadedNames(std::string_view language)> load;
};

// Everything a price check reaches.
struct PriceFlow {
  std::shared_ptr<Shared> shared;
  Platform* platform = nullptr;  // the desktop; a check without one does nothing
  EventSender& events;
  PriceWindowShell* window = nullptr;  // null: no window to place
  NamesSource names;
  CopyClock* clock = nullptr;  // null: the steady clock
  // Starts the follow thread of a window the check found hidden; empty: a
  // detached thread. A thread that cannot start ends the program.
  std::function<void(std::function<void()>)> spawn;
  // The follow thread's waits; empty: real sleeps.
  std::function<void(std::chrono::milliseconds)> sleep;
};

// What the copied text reads as: an item, nothing, or a language whose
// names data is not at hand (`language` set, no item).
struct ReadItem {
  std::optional<Item> item;
  std::optional<std::string> language;  // the names data this language needs is missing
};

// Reads a copied text as the program reads a price check's item: English
// parsed as it is, another language translated with its names data first.
ReadItem read_copied_item(const NamesSource& names, const std::string& text);

// How long a check waits for the shortcut's key to come up before it copies.
inline constexpr std::chrono::milliseconds kShortcutReleaseWait{500};

// The price check of one press, for the game window as the press found it.
// `shortcut_key` is the virtual key of the shortcut pressed (0: none): an X
// desktop hands the whole keyboard to the program that grabbed a shortcut
// until its key is up, so the copy's keys would not reach the game before.
void run_price_check(const PriceFlow& flow, const GameWindow& game, std::uint8_t shortcut_key = 0);

}  // namespace brindlet
