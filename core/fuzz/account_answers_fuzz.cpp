// What the account's services and the sign-in's browser send back: the
// maker's service's answer with the sync's results in it, the token
// service's answer and its id token's claims, and the request that reaches
// the sign-in's callback server.
#include <string>

#include "account/backend_envelope.h"
#include "account/sign_in_parts.h"
#include "account/sync_answers.h"
#include "account/token_answer.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brindlet;
  using namespace brindlet::account;
  const std::string_view text = input_text(data, size);
  if (auto answer = read_backend_answer(text)) {
    (void)service_count(answer->value);
    if (auto looked = read_looked(answer->value)) (void)first_row(*looked, SyncKind::settings);
    (void)read_pushed(answer->value);
    (void)read_pulled(answer->value);
  }
  if (auto tokens = read_tokens(text)) {
    if (tokens->id_token) (void)read_claims(*tokens->id_token);
  }
  (void)is_invalid_grant(text);
  if (auto claims = read_claims(text)) (void)claims_valid(*claims, "https://auth.example", "brindletdesktop1");
  (void)form_decode(text);
  (void)query_value(text, "state");
  (void)resolve_request_target(text);
  if (callback_head_complete(text)) {
    const CallbackReading reading = read_callback_request(text, "fuzzstate");
    if (reading.answer == CallbackAnswer::signed_in) {
      expect(!reading.code.empty(), "a sign-in's callback carries its code");
    }
  }
  return 0;
}
