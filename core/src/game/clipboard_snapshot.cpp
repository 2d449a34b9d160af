/*
 * Reduces the types a clipboard owner offers to those that carry data, and collects the bytes of
 * each.
 */
#include "game/clipboard_snapshot.h"

#include <algorithm>
#include <iterator>

namespace brindlet {

bool is_protocol_target(std::string_view name) {
  // Some of these are requests with an effect: asking for DELETE tells the owner to delete its
  // selection. Others, such as PIXMAP and WINDOW, answer with an X server id, not content.
  static constexpr std::string_view kTargets[] = {"TARGETS", "MULTIPLE", "TIMESTAMP", "SAVE_TARGETS", "DELETE",
                                                  "INSERT_SELECTION", "INSERT_PROPERTY", "PIXMAP", "BITMAP",
                                                  "DRAWABLE", "COLORMAP", "WINDOW", "ATOM_PAIR"};
  return std::find(std::begin(kTargets), std::end(kTargets), name) != std::end(kTargets);
}

ClipboardSnapshot snapshot_of(const std::vector<OfferedType>& offered,
                              const std::function<std::optional<std::string>(const OfferedType&)>& fetch) {
  ClipboardSnapshot snapshot;
  for (const OfferedType& type : offered) {
    if (is_protocol_target(type.name)) continue;
    if (std::any_of(snapshot.begin(), snapshot.end(), [&](const ClipboardEntry& e) { return e.type == type.name; })) {
      continue;
    }
    std::optional<std::string> data = fetch(type);
    // An empty string is still data and is kept; a missing result is what gets dropped.
    if (!data) continue;
    snapshot.push_back(ClipboardEntry{type.name, std::move(*data)});
  }
  return snapshot;
}

}  // namespace brindlet
