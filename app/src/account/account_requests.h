// The worker's answer to each request of its channel, one at a time on the
// worker thread.
#pragma once

#include "account/account_part.h"
#include "account/account_service.h"

namespace brindlet {

// SignIn: the browser sign-in (or, while someone is signed in, a sync due
// at once); SignOut: the player's own sign-out; SyncNow: the next sync due
// at once; Choose: what this PC syncs; Ask: a question, answered on its
// reply channel.
void handle_account_request(AccountService& service, account::AccountRequest request);

// Choose while someone is signed in: every listed kind leaves the record's
// "off" list; with `on` false the listed kinds are then added at its end in
// the given order (a kind given twice is there twice). The record is saved,
// the next sync falls due at once and the view is published, even when the
// list stayed the same. While nobody is signed in nothing changes.
void choose_kinds(AccountService& service, const account::ChooseRequest& choose);

}  // namespace brindlet
