// The four kinds of the player's data that are kept the same on all the
// PCs of one account, each travelling as one body.
#pragma once

#include <array>
#include <string_view>

#include "base/json_record.h"

namespace brindlet::account {

enum class SyncKind { settings, triggers, searches, market };

}  // namespace brindlet::account

namespace brindlet {

template <>
struct JsonEnum<account::SyncKind> {
  static constexpr std::array names{std::string_view("settings"), std::string_view("triggers"),
                                    std::string_view("searches"), std::string_view("market")};
};

}  // namespace brindlet
