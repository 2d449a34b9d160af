// The sync between this PC and the account.
#pragma once

#include <vector>

#include "account/account_file.h"
#include "account/account_service.h"

namespace brindlet {

// The prints of the bodies this PC can make now, in kind order; a kind
// without a body (a store without a file) is left out.
std::vector<account::LocalPrint> local_prints(AccountService& service);

// The worker's sync step: while a record is in use, brings this PC's prints
// up to date; then runs a cycle when one is due.
void sync_now(AccountService& service);

}  // namespace brindlet
