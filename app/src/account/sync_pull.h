// Bringing one kind from the account to this PC.
#pragma once

#include <string>
#include <vector>

#include "account/account_service.h"
#include "account/arrived.h"
#include "account/sync_kind.h"
#include "account/sync_push.h"

namespace brindlet {

// Asks the account for the kind's body. A body equal to `before` (this
// PC's body the cycle started from) is only recorded. Settings and triggers
// join `arrived`, for the main thread to apply. Saved searches are joined
// with this PC's (`merge`) or put in their place, under the store's lock,
// and the store is written; the windows hear of it after the lock is let
// go; the kind is recorded and, when the joined list is not the account's,
// pushed back on the pulled version. A saved list the player changed while
// the cycle ran is left alone and the cycle runs again.
SyncResult pull_changes(AccountService& service, account::SyncKind kind, const std::string& before, bool merge,
                        std::vector<account::Arrived>& arrived);

}  // namespace brindlet
