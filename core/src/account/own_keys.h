// The shortcuts this PC uses in place of synced ones it cannot use, kept
// in the account file and swapped back before a settings body leaves.
#pragma once

#include <array>
#include <optional>
#include <string>

namespace brindlet::account {

// A key this PC uses in place of a synced key it cannot use: first this
// PC's key, then the synced key it stands in for.
using OwnKey = std::array<std::string, 2>;

// One slot per synced shortcut, by position: the start/stop key, the
// price-check key, the overlay key. An empty slot: this PC uses the synced
// key. In the account file: null, or an array of exactly three entries,
// each null or an array of exactly two texts.
using OwnKeys = std::array<std::optional<OwnKey>, 3>;

enum class OwnKeySlot { toggle, price, overlay };

}  // namespace brindlet::account
