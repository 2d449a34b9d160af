// Signed-in calls to the maker's service.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "account/account_service.h"
#include "base/json.h"

namespace brindlet {

enum class CallKind { query, mutation };

struct CallError {
  enum class Kind { failed, signed_out, message };
  Kind kind = Kind::failed;
  std::string text;  // the sentence of a `message`
};

// Calls one function of the service with the id token, renewing it once
// when the service refuses it. Blocks the worker for the whole exchange.
std::variant<Json, CallError> call_backend(AccountService& service, CallKind kind, std::string_view path,
                                           const Json& args);

}  // namespace brindlet
