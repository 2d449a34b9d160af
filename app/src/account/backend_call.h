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

// The sentences of the service's three error codes a player can act on.
inline constexpr const char* kEmptyText = "Write your question first.";
inline constexpr const char* kTooBigText = "That's too much to send. Make it shorter or remove some saved searches.";
inline constexpr const char* kTooManyText = "You already asked five questions today. Try again tomorrow.";

// Calls one function of the service with the id token, renewing it once
// when the service refuses it. Blocks the worker for the whole exchange.
std::variant<Json, CallError> call_backend(AccountService& service, CallKind kind, std::string_view path,
                                           const Json& args);

// "query" or "mutation": the last segment of the entry point's path.
std::string_view call_kind_name(CallKind kind);

// Sets `clock_offset` from an answer's "Date" header value; one that is no
// HTTP date leaves it as it was.
void note_service_clock(AccountService& service, std::string_view date_value);

}  // namespace brindlet
