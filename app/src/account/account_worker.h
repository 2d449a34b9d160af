// The "account" worker thread: its start, its loop and the publishing of
// the account view.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "account/account_file.h"
#include "account/account_service.h"

namespace brindlet {

// What a step changes of the view besides the person and the record's
// members; an empty member keeps the view's value.
struct ViewChanges {
  std::optional<account::SyncState> syncing;
  std::optional<std::optional<std::uint64_t>> synced_at;
  std::optional<std::optional<std::string>> problem;
};

// Rebuilds the published view from the service (name, e-mail and "off" of
// `current`; the person given, else in or out by `current`), applies
// `changes`, and sends "account" to the main window after the view lock is
// let go.
void publish_view(AccountService& service, std::optional<account::SignInState> person = std::nullopt,
                  ViewChanges changes = {});

// Sends the view as the "account" event to the main window; a failure is dropped.
void emit_account(EventSender& events, const account::AccountView& view);

}  // namespace brindlet
