// Copying the item under the cursor out of the game: the first phase of a
// price check.
//
// The game puts an item's text on the clipboard on Ctrl+Alt+C (the advanced
// copy, with the modifiers' tiers) and on Ctrl+C. The copy saves the
// player's clipboard, presses the chords in turn until the clipboard holds
// an item's text, and gives the player's contents back whenever the
// clipboard changed meanwhile.
#pragma once

#include <chrono>
#include <string>

#include "helper/helper_part.h"
#include "platform/platform.h"
#include "trade/trade_part.h"

namespace brindlet {

// How long each chord has to change the clipboard, and how often it is
// looked at meanwhile.
inline constexpr std::chrono::milliseconds kCopyWait{300};
inline constexpr std::chrono::milliseconds kCopyPoll{10};

// The copy's time: the steady clock and a real sleep, or a test's own.
class CopyClock {
 public:
  virtual ~CopyClock() = default;
  virtual std::chrono::steady_clock::time_point now() { return std::chrono::steady_clock::now(); }
  virtual void sleep_for(std::chrono::milliseconds span);
};

// What the copy gave the price check.
struct ItemCopy {
  enum class Outcome {
    copied,   // `text` is the item's text
    no_item,  // the clipboard was busy, or neither chord gave an item's text
    dropped,  // another press is copying, or the game is not in front: nothing to show
  };
  Outcome outcome = Outcome::dropped;
  std::string text;

  bool operator==(const ItemCopy&) const = default;
};

// Copies the text of the item under the cursor in `game`, which must be in
// front. Only one copy runs at a time (`price_check_lock`, taken with
// try_lock); the chords' keys are sent under `stash_typing_lock`, so that no
// other typing into the game comes between them. Keys the player holds keep
// their state: a held Ctrl or Alt is not released, a held Shift is let go
// before the chord and not pressed again. Blocks for the two chords' waits
// at most (about 700 ms), besides the clipboard owners' answers.
ItemCopy copy_item_text(Platform& platform, TradePart& trade, HelperPart& helper, WindowHandle game, CopyClock& clock);

}  // namespace brindlet
