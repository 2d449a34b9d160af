// The player's clipboard as the program keeps it while it borrows the
// clipboard (to paste a whisper or a stash search, or to copy an item out of
// the game), and the bounds of what it keeps.
//
// Any program may own the clipboard and list whatever kinds of data it
// likes, answer slowly or never, and offer data of any size. What is worth
// giving back afterwards is the player's text and one kind of picture: the
// program keeps those and no others, a few entries at most, within one cap
// on their bytes together. The same bounds hold for what the program itself
// serves, so that every snapshot it makes can be served again and every
// contents it serves can be saved again.
#pragma once

#include <chrono>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace brindlet {

// One kind of data the clipboard's owner offered, and its bytes.
struct ClipboardEntry {
  std::string type;  // the system's name of the kind, e.g. "UTF8_STRING", "image/png"
  std::string bytes;
  bool operator==(const ClipboardEntry&) const = default;
};
using ClipboardSnapshot = std::vector<ClipboardEntry>;

// The kinds worth keeping: text in the forms programs ask for, and the one
// picture kind every desktop program can read.
inline constexpr std::string_view kKeptClipboardKinds[] = {"UTF8_STRING", "text/plain;charset=utf-8", "STRING",
                                                           "image/png"};
// The most entries a snapshot holds.
inline constexpr std::size_t kMostClipboardKinds = std::size(kKeptClipboardKinds);
// The most bytes of all the entries of a snapshot together. A screenshot
// of a large screen fits; more would cost memory the program must keep for
// as long as it serves the contents again.
inline constexpr std::size_t kMostClipboardBytes = 32 * 1024 * 1024;
// The most kinds of an owner's list that are looked at.
inline constexpr std::size_t kMostClipboardOffers = 256;
// The longest a save waits for the owner, everything together: the price
// check and the paste wait for it. Time enough to take the most bytes kept
// in chunks from a busy owner.
inline constexpr std::chrono::milliseconds kMostClipboardWait{2000};

// Whether a kind is one worth keeping.
bool clipboard_kind_kept(std::string_view kind);

// Of the kinds an owner offered, in its order, the places of those worth
// keeping: each kind once, only among the first kMostClipboardOffers, at
// most kMostClipboardKinds of them.
std::vector<std::size_t> clipboard_kinds_to_save(const std::vector<std::string>& offered);

// Whether the contents stay within the bounds: only kinds worth keeping,
// each once, at most kMostClipboardKinds entries and kMostClipboardBytes
// bytes together.
bool clipboard_within_bounds(const ClipboardSnapshot& contents);

}  // namespace brindlet
