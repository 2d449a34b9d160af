#include "account/backend_call.h"

#include "account/backend_envelope.h"
#include "account/http_date.h"
#include "account/tokens.h"

namespace brindlet {

namespace {

CallError failed() { return CallError{CallError::Kind::failed, {}}; }

}  // namespace

std::string_view call_kind_name(CallKind kind) { return kind == CallKind::query ? "query" : "mutation"; }

void note_service_clock(AccountService& service, std::string_view date_value) {
  if (auto offset = account::clock_offset_from(date_value, service.host.clock.system_ms())) {
    service.clock_offset = *offset;
  }
}

std::variant<Json, CallError> call_backend(AccountService& service, CallKind kind, std::string_view path,
                                           const Json& args) {
  HttpRequest request;
  request.method = "POST";
  request.url = service.config.service_base + "/api/" + std::string(call_kind_name(kind));
  request.body = account::write_backend_call(path, args);
  for (int attempt = 1; attempt <= 2; ++attempt) {
    // A refusal of the held token on the first attempt forces a renewal for
    // the second; only the token step itself can say the sign-in is gone.
    auto token = refresh_tokens(service, attempt == 2);
    if (auto* error = std::get_if<TokenError>(&token)) {
      return CallError{*error == TokenError::signed_out ? CallError::Kind::signed_out : CallError::Kind::failed, {}};
    }
    request.headers = {{"Authorization", "Bearer " + std::get<std::string>(token)},
                       {"Content-Type", "application/json"}};
    auto answer = service.client.send(request);
    request.headers.clear();  // the token does not outlive its request
    if (!answer) return failed();
    // Every answer of the service tells its clock, a refusal's too.
    std::string date = answer->header("date");
    if (!date.empty()) note_service_clock(service, date);
    if (answer->status == 401) continue;
    // Only 401 is looked at: a 500 carrying a success is a success.
    auto read = account::read_backend_answer(answer->body);
    if (!read) return failed();
    if (read->success) return std::move(read->value);
    const std::string code = read->error_data.value_or("");
    if (code == "signed_out") continue;
    if (code == "empty") return CallError{CallError::Kind::message, kEmptyText};
    if (code == "too_big") return CallError{CallError::Kind::message, kTooBigText};
    if (code == "too_many") return CallError{CallError::Kind::message, kTooManyText};
    return failed();
  }
  return failed();
}

}  // namespace brindlet
