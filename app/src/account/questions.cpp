#include "account/questions.h"

#include <cstdio>
#include <system_error>
#include <thread>
#include <utility>

#include "account/backend_call.h"
#include "account/tokens.h"
#include "shell/version.h"

namespace brindlet {

std::string question_app() { return std::string(kAppVersion) + " linux"; }

void handle_ask(AccountService& service, account::AskRequest request) {
  Result<void> reply;
  // Without a current record there is nobody to ask for: no renewal and
  // nothing sent, only the sign-out that tells the player to sign in.
  if (!service.current) {
    sign_out(service, std::string(kSignInAgainText));
    reply = fail(kSignInThenAskText);
  } else {
    Json args = Json::object();
    args["app"] = question_app();
    args["text"] = request.text;
    auto outcome = call_backend(service, CallKind::mutation, "support:ask", args);
    if (auto* error = std::get_if<CallError>(&outcome)) {
      switch (error->kind) {
        case CallError::Kind::signed_out:
          sign_out(service, std::string(kSignInAgainText));
          reply = fail(kSignInThenAskText);
          break;
        case CallError::Kind::message:
          reply = fail(error->text);
          break;
        case CallError::Kind::failed:
          reply = fail(kQuestionUnreachableText);
          break;
      }
    }
  }
  // Nobody may wait any more; then the reply is dropped.
  (void)request.reply.send(std::move(reply));
}

Result<void> ask_and_wait(Shared& shared, const std::string& text) { return ask_and_wait(shared, text, kAskWait); }

Result<void> ask_and_wait(Shared& shared, const std::string& text, std::chrono::milliseconds wait) {
  auto [sender, receiver] = make_channel<Result<void>>();
  // A worker that is gone drops the request and with it the sender, which
  // ends the wait at once.
  account::send_account_request(shared.account, account::AskRequest{text, std::move(sender)});
  auto reply = receiver.recv_for(wait);
  if (!reply) return fail(kQuestionUnreachableText);
  return std::move(*reply);
}

CommandAnswer account_ask_command(CommandHost& host, const CommandCall& call) {
  auto state = command_state(host, call);
  if (!state) return CommandAnswer::error(state.error());
  auto text = command_arg<std::string>(call, "text");
  if (!text) return CommandAnswer::error(text.error());
  if (!call.respond) return CommandAnswer::null();
  try {
    std::thread([shared = std::move(*state), text = std::move(*text), respond = call.respond] {
      Result<void> outcome = ask_and_wait(*shared, text);
      respond(outcome ? CommandAnswer::null() : CommandAnswer::error(outcome.error()));
    }).detach();
  } catch (const std::system_error&) {
    return CommandAnswer::error(kQuestionUnreachableText);
  }
  return CommandAnswer::later();
}

}  // namespace brindlet
