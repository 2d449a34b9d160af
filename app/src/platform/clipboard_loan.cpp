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
  // Counted before the text goes on, so that no read of it is missed.
  const std::uint64_t reads = clipboard_->clipboard_reads();
  if (!clipboard_->set_clipboard_text(text)) {
    (void)clipboard_->restore_clipboard(saved_);
    return false;
  }
  lent_text_ = true;
  sequence_ = clipboard_->clipboard_sequence();
  reads_ = reads;
  return true;
}

bool ClipboardLoan::wait_until_read(std::chrono::steady_clock::time_point deadline) {
  return lent_text_ && clipboard_->wait_for_clipboard_read(reads_, deadline);
}

void ClipboardLoan::give_back() {
  const bool changed = clipboard_->clipboard_sequence() != sequence_;
  // With a text on loan a change is someone else's copy; without, it is
  // what the game copied.
  if (lent_text_ != changed) (void)clipboard_->restore_clipboard(saved_);
}

}  // namespace brindlet
