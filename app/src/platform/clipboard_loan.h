// Borrowing the player's clipboard and giving it back.
//
// Typing a text into the game goes through the clipboard (the text is put
// on it and pasted), and so does copying an item out of the game (the game
// puts the item's text on it). Either way the player's contents are saved
// first and served again afterwards, unless the clipboard already holds
// something newer than the borrowing made: a copy the player made meanwhile
// is theirs to keep.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/clipboard.h"

namespace brindlet {

class ClipboardLoan {
 public:
  // Saves the clipboard's contents; none when its owner did not answer
  // (busy): nothing may then replace them.
  static std::optional<ClipboardLoan> take(Clipboard& clipboard);

  // Puts the text on the clipboard for a paste. False when the clipboard
  // refused it: the player's contents are then served again at once, so
  // that no paste puts whatever the clipboard held instead.
  bool lend_text(const std::string& text);

  // Waits until another program has read the lent text (the game's paste),
  // or until `deadline`; false when no read came, or the clipboard cannot
  // tell.
  bool wait_until_read(std::chrono::steady_clock::time_point deadline);

  // The clipboard's count of changes when this loan last changed it: at
  // the saving, or when the text went on.
  std::uint64_t sequence() const { return sequence_; }

  // Serves the player's contents again when the clipboard holds what the
  // loan let come: the text it put on, if nobody changed it since; without
  // a text, whatever changed it since the saving (the game's copy). A
  // clipboard nobody changed keeps its owner.
  void give_back();

 private:
  ClipboardLoan(Clipboard& clipboard, ClipboardSnapshot saved);

  Clipboard* clipboard_;
  ClipboardSnapshot saved_;
  std::uint64_t sequence_ = 0;
  std::uint64_t reads_ = 0;  // the clipboard's count of reads when the text went on
  bool lent_text_ = false;
};

}  // namespace brindlet
