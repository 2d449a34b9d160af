// Stand-in bodies for the account steps whose own files are still being
// written (questions and the signed-in calls to the maker's service), so
// that the worker links and runs. Each does the least that keeps the
// worker's promises: nothing is sent anywhere. This file goes when the
// real bodies arrive.
#include "account/backend_call.h"
#include "account/questions.h"

namespace brindlet {

std::variant<Json, CallError> call_backend(AccountService&, CallKind, std::string_view, const Json&) {
  return CallError{CallError::Kind::failed, {}};
}

void handle_ask(AccountService&, account::AskRequest request) {
  (void)request.reply.send(fail("Can't reach your account right now. Try again in a moment."));
}

}  // namespace brindlet
