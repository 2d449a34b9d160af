// This PC's side of the sync: the bodies it holds now, the push of one
// kind to the account and the recording of a kind as synced.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

#include "account/account_service.h"
#include "account/backend_call.h"
#include "account/own_keys.h"
#include "account/sync_kind.h"

namespace brindlet {

// What a sync step gives the cycle: whether to run once more at once, or
// why it could not go on.
using SyncResult = std::variant<bool, CallError>;

// A copy of the own keys of the record in use (the signed-in one, else the
// one kept); none without either or without own keys.
std::optional<account::OwnKeys> copy_own_keys(AccountService& service);

// This PC's body of the kind made now from the live data: the settings and
// triggers under the settings lock; the saved searches copied under their
// store's lock and written after it. None for a store without a file: that
// kind does not sync on this PC.
std::optional<std::string> push_items(AccountService& service, account::SyncKind kind);

// Records that the account's `version` of the kind has this print, and
// saves the account file; nothing while nobody is signed in. A saved-search
// kind whose store could not be written is written once more, and while it
// still fails the kind is not recorded: the file on disk does not hold
// what was synced, and the next cycle pulls the kind again.
void record_synced(AccountService& service, account::SyncKind kind, std::uint64_t version, const std::string& print);

// Sends this PC's body to replace the account's version `base`. Stored:
// recorded, and no need to run again. Not stored (the account moved on
// meanwhile): run again at once.
SyncResult push_changes(AccountService& service, account::SyncKind kind, const std::string& body, std::uint64_t base);

// What the player reads when a sync cycle could not reach the account.
inline constexpr const char* kSyncUnreachableText = "Can't reach your account. Your changes wait on this PC.";

}  // namespace brindlet
