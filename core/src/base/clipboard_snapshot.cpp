/*
 * Applies the bounds on clipboard contents twice: when choosing which offered kinds to save, and
 * when checking finished contents. Both ask clipboard_kind_kept, so they agree on the kinds.
 */
#include "base/clipboard_snapshot.h"

#include <algorithm>

namespace brindlet {

bool clipboard_kind_kept(std::string_view kind) {
  return std::find(std::begin(kKeptClipboardKinds), std::end(kKeptClipboardKinds), kind) !=
         std::end(kKeptClipboardKinds);
}

std::vector<std::size_t> clipboard_kinds_to_save(const std::vector<std::string>& offered) {
  std::vector<std::size_t> places;
  const std::size_t looked_at = std::min(offered.size(), kMostClipboardOffers);
  for (std::size_t i = 0; i < looked_at && places.size() < kMostClipboardKinds; ++i) {
    if (!clipboard_kind_kept(offered[i])) continue;
    // A repeated kind keeps its first place: "STRING", "x", "STRING", "image/png" give places 0
    // and 3.
    const bool again =
        std::any_of(places.begin(), places.end(), [&](std::size_t p) { return offered[p] == offered[i]; });
    if (!again) places.push_back(i);
  }
  return places;
}

bool clipboard_within_bounds(const ClipboardSnapshot& contents) {
  if (contents.size() > kMostClipboardKinds) return false;
  std::size_t bytes = 0;
  for (std::size_t i = 0; i < contents.size(); ++i) {
    if (!clipboard_kind_kept(contents[i].type)) return false;
    for (std::size_t j = 0; j < i; ++j) {
      if (contents[j].type == contents[i].type) return false;
    }
    // bytes is never above the cap here, so the subtraction cannot wrap, as a sum of sizes might.
    if (contents[i].bytes.size() > kMostClipboardBytes - bytes) return false;
    bytes += contents[i].bytes.size();
  }
  return true;
}

}  // namespace brindlet
