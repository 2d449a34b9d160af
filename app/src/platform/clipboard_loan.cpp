#include "platform/clipboard_loan.h"

#include <utility>

namespace brindlet {

ClipboardLoan::ClipboardLoan(Clipboard& clipboard, ClipboardSnapshot saved)
    : clipboard_(&clipboard), saved_(std::move(saved)), sequence_(clipboard.clipboard_sequence()) {}

std::optional<ClipboardLoan> ClipboardLoan::take(Clipboard& clipboard) {
  std::optional<ClipboardSnapshot> saved = clipboard.save_clipboard();
  if (!saved) return std::nullopt;
  return ClipboardLoan(clipboard, std::move(*saved));
}

bool ClipboardLoan::lend_text(const std::string& text) {
  if (!clipboard_->set_clipboard_text(text)) {
    (void)clipboard_->restore_clipboard(saved_);
    return false;
  }
  lent_text_ = true;
  sequence_ = clipboard_->clipboard_sequence();
  return true;
}

void ClipboardLoan::give_back() {
  const bool changed = clipboard_->clipboard_sequence() != sequence_;
  // With a text on loan a change is someone else's copy; without, it is
  // what the game copied.
  if (lent_text_ != changed) (void)clipboard_->restore_clipboard(saved_);
}

}  // namespace brindlet
