// What the pages see of the player's account: who is signed in, how the
// sync stands and the last problem. The account worker rebuilds it; the
// "account_view" command and the "account" event carry it to the main page.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "account/sync_kind.h"
#include "base/json_record.h"

namespace brindlet::account {

enum class SignInState { out, waiting, in };
enum class SyncState { idle, working, done, failed };

struct AccountView {
  bool available = true;
  SignInState person = SignInState::out;
  std::optional<std::string> name;
  std::optional<std::string> email;
  SyncState syncing = SyncState::idle;
  std::optional<std::uint64_t> synced_at;  // seconds since 1970
  std::optional<std::string> problem;      // an English sentence the page translates
  std::vector<SyncKind> off;

  bool operator==(const AccountView&) const = default;
};

// The view as the pages get it: an object of the eight members in this
// order, an absent one written as null.
std::string write_account_view(const AccountView& view);

}  // namespace brindlet::account

namespace brindlet {

template <>
struct JsonEnum<account::SignInState> {
  static constexpr std::array names{std::string_view("out"), std::string_view("waiting"), std::string_view("in")};
};

template <>
struct JsonEnum<account::SyncState> {
  static constexpr std::array names{std::string_view("idle"), std::string_view("working"), std::string_view("done"),
                                    std::string_view("failed")};
};

}  // namespace brindlet
