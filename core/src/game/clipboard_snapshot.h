// The clipboard as plain values: its contents, one entry per data type its
// owner offered, and how a snapshot of another owner's contents is put
// together from what that owner offers and sends.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace brindlet {

struct ClipboardEntry {
  std::string type;  // the system's name of the type, e.g. "text/plain", "image/png"
  std::string bytes;
  bool operator==(const ClipboardEntry&) const = default;
};
using ClipboardSnapshot = std::vector<ClipboardEntry>;

// One type an owner offers: its name and the desktop's handle of it.
struct OfferedType {
  std::string name;
  std::uint64_t handle = 0;
};

// Whether a name is one of the selection protocol's own targets (the list
// of targets, a time stamp, a request for several, ...) rather than a type
// of data.
bool is_protocol_target(std::string_view name);

// The snapshot of what an owner offers: the data types in the order
// offered, with what `fetch` brings of each; a protocol target is never
// fetched, a type already in the snapshot is not fetched again, and a type
// whose fetch brings nothing is left out (a later offer of it is fetched).
ClipboardSnapshot snapshot_of(const std::vector<OfferedType>& offered,
                              const std::function<std::optional<std::string>(const OfferedType&)>& fetch);

}  // namespace brindlet
