// Questions to the maker's service.
#pragma once

#include <string>

#include "account/account_part.h"
#include "account/account_service.h"
#include "base/result.h"

namespace brindlet {

// The worker's answer to an Ask request: sends exactly one reply.
void handle_ask(AccountService& service, account::AskRequest request);

// The body of "account_ask": sends the question to the worker and waits
// for its reply, at most 300 seconds, on the calling thread.
Result<void> ask_and_wait(Shared& shared, const std::string& text);

}  // namespace brindlet
