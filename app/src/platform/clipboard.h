// The desktop's clipboard: its contents saved and served again, text put on
// it and read from it, and the count of its changes.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "base/clipboard_snapshot.h"

namespace brindlet {

class Clipboard {
 public:
  virtual ~Clipboard() = default;

  // The clipboard. `save_clipboard` gives nullopt when the clipboard's owner
  // did not answer in time (busy), an empty list when the clipboard is empty.
  // It keeps the kinds worth keeping within the bounds of
  // base/clipboard_snapshot.h, and waits for the owner kMostClipboardWait
  // at most: a kind that does not come in time, or would not fit, is left
  // out.
  virtual std::optional<ClipboardSnapshot> save_clipboard() = 0;
  // Makes this program the clipboard's owner serving these contents (an
  // empty snapshot empties the clipboard). False when ownership was refused,
  // or the contents are not within those bounds.
  virtual bool restore_clipboard(const ClipboardSnapshot& contents) = 0;
  // Makes this program the owner serving the text as UTF-8 text.
  virtual bool set_clipboard_text(const std::string& text) = 0;
  // The clipboard's text, of kMostClipboardBytes at most; nullopt when there
  // is none, it is larger, or the owner is busy.
  virtual std::optional<std::string> clipboard_text() = 0;
  // Raised by one at every change of the clipboard's owner, our own changes
  // included; tells whether someone replaced the contents.
  virtual std::uint64_t clipboard_sequence() = 0;
  // Raised by one each time another program has been handed the contents
  // this program serves (their data, not only the list of their kinds): a
  // paste took them. Stays 0 where the clipboard cannot tell.
  virtual std::uint64_t clipboard_reads() { return 0; }
  // Waits until clipboard_reads() is past `seen`, or until `deadline`;
  // answers whether it is. A clipboard that cannot tell answers false at
  // once.
  virtual bool wait_for_clipboard_read(std::uint64_t /*seen*/, std::chrono::steady_clock::time_point /*deadline*/) {
    return false;
  }
};

}  // namespace brindlet
