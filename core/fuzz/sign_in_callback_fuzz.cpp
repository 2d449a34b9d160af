// The request that reaches the sign-in's callback server, which any
// program on this PC can send: collected the way the server collects it,
// in reads of kCallbackReadBytes, until its head is whole or more than
// kCallbackRequestBytes came. What follows the head must not change how it
// reads, and a sign-in it lets through carries a code and is let through
// for this attempt's state alone.
#include <algorithm>
#include <string>

#include "account/sign_in_parts.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace brindlet;
  using namespace brindlet::account;
  const std::string_view sent = input_text(data, size);
  constexpr std::string_view kState = "fuzzstate";
  std::string collected;
  std::size_t at = 0;
  while (at < sent.size()) {
    const std::size_t take = std::min(kCallbackReadBytes, sent.size() - at);
    collected.append(sent.substr(at, take));
    at += take;
    if (collected.size() > kCallbackRequestBytes) return 0;
    if (callback_head_complete(collected)) break;
  }
  if (!callback_head_complete(collected)) return 0;
  const CallbackReading reading = read_callback_request(collected, kState);
  const CallbackReading later = read_callback_request(collected + "\r\nX-After: 1\r\n\r\nbody", kState);
  expect(later.answer == reading.answer && later.code == reading.code,
         "what follows the request's head does not change how it reads", collected);
  if (reading.answer == CallbackAnswer::signed_in) {
    expect(!reading.code.empty(), "a sign-in carries a code", collected);
    expect(read_callback_request(collected, "otherstate").answer == CallbackAnswer::not_here,
           "a sign-in is let through for this attempt's state only", collected);
  }
  if (reading.answer != CallbackAnswer::not_here) {
    (void)callback_answer_body(callback_page(reading.answer).heading, callback_page(reading.answer).message);
  }
  return 0;
}
