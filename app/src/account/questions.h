// Questions to the maker's service.
#pragma once

#include <chrono>
#include <string>

#include "account/account_part.h"
#include "account/account_service.h"
#include "base/result.h"
#include "shell/commands.h"

namespace brindlet {

// What the player reads when a question could not be handed over or
// answered in time.
inline constexpr const char* kQuestionUnreachableText = "Can't reach your account right now. Try again in a moment.";
// A question while the sign-in is gone.
inline constexpr const char* kSignInThenAskText = "Sign in again, then send your question.";

// How long "account_ask" waits for the worker's reply.
inline constexpr std::chrono::seconds kAskWait{300};

// The "app" the service is told: the version and this system's name.
std::string question_app();

// The worker's answer to an Ask request: sends exactly one reply.
void handle_ask(AccountService& service, account::AskRequest request);

// The body of "account_ask": sends the question to the worker and waits
// for its reply, at most 300 seconds, on the calling thread.
Result<void> ask_and_wait(Shared& shared, const std::string& text);
// The same with a wait of the caller's choosing.
Result<void> ask_and_wait(Shared& shared, const std::string& text, std::chrono::milliseconds wait);

// `account_ask` {text}: null when the service took the question, else the
// sentence for the player. Its wait runs on a thread of its own, so that a
// slow worker holds none of the command threads.
CommandAnswer account_ask_command(CommandHost& host, const CommandCall& call);

}  // namespace brindlet
