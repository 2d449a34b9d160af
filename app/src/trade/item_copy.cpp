#include "trade/item_copy.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <thread>
#include <vector>

#include "base/mutex.h"
#include "item/item.h"
#include "item/language.h"
#include "platform/clipboard_loan.h"
#include "platform/game_input.h"

namespace brindlet {

namespace {

constexpr std::uint8_t kShift = 16, kCtrl = 17, kAlt = 18, kC = 67;

InputEvent key(std::uint8_t vk, bool up) { return InputEvent{InputEvent::Kind::key, vk, up}; }

// Sends the key-ups; a batch the system took only in part is sent once more
// for the rest. True when every key came up.
bool release(Platform& platform, const std::vector<InputEvent>& ups) {
  const std::size_t sent = std::min(platform.send_input(ups), ups.size());
  if (sent == ups.size()) return true;
  const std::vector<InputEvent> rest(ups.begin() + static_cast<std::ptrdiff_t>(sent), ups.end());
  return platform.send_input(rest) >= rest.size();
}

// Presses Ctrl (+ Alt) + C, holds it and lets go. True when the whole chord
// went down and came up again.
bool press_chord(Platform& platform, HelperPart& helper, bool advanced, CopyClock& clock) {
  std::vector<std::uint8_t> chord = {kCtrl};
  if (advanced) chord.push_back(kAlt);
  chord.push_back(kC);
  // The player's own Ctrl or Alt (often the price shortcut's, still down)
  // must still be down after the chord.
  const bool ctrl_held = platform.key_held(kCtrl);
  const bool alt_held = platform.key_held(kAlt);
  std::vector<InputEvent> downs;
  // With Shift the game would see another chord: it goes up first and stays up.
  if (platform.key_held(kShift)) downs.push_back(key(kShift, true));
  for (std::uint8_t vk : chord) downs.push_back(key(vk, false));

  LockGuard typing(helper.stash_typing_lock);
  helper.typing.typing_into_game.store(true);
  const std::size_t taken = std::min(platform.send_input(downs), downs.size());
  const bool whole = taken == downs.size();
  if (whole) clock.sleep_for(kKeyHold);
  // Whatever went down comes up, last first, even when the system took the
  // batch only in part.
  std::vector<InputEvent> ups;
  for (std::size_t i = taken; i-- > 0;) {
    const InputEvent& e = downs[i];
    if (e.up || (e.code == kCtrl && ctrl_held) || (e.code == kAlt && alt_held)) continue;
    ups.push_back(key(e.code, true));
  }
  const bool released = ups.empty() || release(platform, ups);
  helper.typing.typing_into_game.store(false);
  return whole && released;
}

bool is_item_text(const std::string& text) {
  return text.size() <= kMostItemTextBytes && detect_language(text).has_value();
}

// Waits for the clipboard to change from `saved` to an item's text.
std::optional<std::string> wait_for_item(Platform& platform, std::uint64_t saved, CopyClock& clock) {
  const auto deadline = clock.now() + kCopyWait;
  while (clock.now() < deadline) {
    // Another program's text may come first: the game's copy can still follow.
    if (platform.clipboard_sequence() != saved) {
      std::optional<std::string> text = platform.clipboard_text();
      if (text && is_item_text(*text)) return text;
    }
    clock.sleep_for(kCopyPoll);
  }
  return std::nullopt;
}

ItemCopy copy_in_front(Platform& platform, HelperPart& helper, WindowHandle game, CopyClock& clock) {
  if (game == 0 || platform.foreground_window() != game) return {ItemCopy::Outcome::dropped, {}};
  // Without the player's contents nothing may replace them.
  std::optional<ClipboardLoan> loan = ClipboardLoan::take(platform);
  if (!loan) return {ItemCopy::Outcome::no_item, {}};

  std::optional<std::string> text;
  for (bool advanced : {true, false}) {
    if (platform.foreground_window() != game) continue;  // keys would land in another program
    if (!press_chord(platform, helper, advanced, clock)) continue;
    text = wait_for_item(platform, loan->sequence(), clock);
    if (text) break;
  }
  loan->give_back();
  if (!text) return {ItemCopy::Outcome::no_item, {}};
  return {ItemCopy::Outcome::copied, std::move(*text)};
}

}  // namespace

void CopyClock::sleep_for(std::chrono::milliseconds span) { std::this_thread::sleep_for(span); }

ItemCopy copy_item_text(Platform& platform, TradePart& trade, HelperPart& helper, WindowHandle game, CopyClock& clock) {
  // A press while another copies is dropped.
  if (!trade.price_check_lock.try_lock()) return {ItemCopy::Outcome::dropped, {}};
  ItemCopy copy = copy_in_front(platform, helper, game, clock);
  trade.price_check_lock.unlock();
  return copy;
}

}  // namespace brindlet
