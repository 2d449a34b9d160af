#include "account/callback_server.h"

#include <optional>

namespace brindlet {

using account::CallbackAnswer;
using account::CallbackReading;

namespace {

// The request's bytes, or nothing when the connection failed, ended, sent
// too much or took too long.
std::optional<std::string> collect_request(LoopbackConnection& connection, const CallbackWait& wait) {
  const auto deadline = wait.clock.monotonic() + wait.connection_wait;
  std::string collected;
  char buffer[account::kCallbackReadBytes];
  while (!account::callback_head_complete(collected)) {
    const std::optional<std::size_t> got = connection.read(buffer, sizeof buffer);
    if (!got || *got == 0) return std::nullopt;
    collected.append(buffer, *got);
    if (collected.size() > account::kCallbackRequestBytes) return std::nullopt;
    if (wait.clock.monotonic() > deadline) return std::nullopt;
  }
  return collected;
}

}  // namespace

void write_callback_page(LoopbackConnection& connection, std::string_view status, std::string_view heading,
                         std::string_view message) {
  const std::string body = account::callback_answer_body(heading, message);
  if (connection.write(account::callback_answer_header(status, body))) (void)connection.write(body);
}

CallbackReading answer_callback(LoopbackConnection& connection, const CallbackWait& wait) {
  CallbackReading reading;
  if (connection.set_time_outs(wait.connection_wait)) {
    if (std::optional<std::string> request = collect_request(connection, wait)) {
      reading = account::read_callback_request(*request, wait.state);
    }
  }
  const account::CallbackPage& page = account::callback_page(reading.answer);
  if (page.translated) {
    write_callback_page(connection, page.status, wait.shown(page.heading), wait.shown(page.message));
  } else {
    write_callback_page(connection, page.status, page.heading, page.message);
  }
  return reading;
}

CallbackResult wait_for_callback(LoopbackListener& listener, const CallbackWait& wait) {
  for (;;) {
    if (wait.quitting.load()) return {CallbackEnd::quitting, {}};
    if (wait.clock.monotonic() >= wait.deadline) return {CallbackEnd::timed_out, {}};
    if (wait.stop.load()) return {CallbackEnd::stopped, {}};
    std::unique_ptr<LoopbackConnection> connection = listener.accept_within(kCallbackPollWait);
    if (!connection) continue;
    CallbackReading reading = answer_callback(*connection, wait);
    connection.reset();
    if (reading.answer == CallbackAnswer::signed_in) return {CallbackEnd::code, std::move(reading.code)};
    if (reading.answer == CallbackAnswer::not_signed_in) return {CallbackEnd::refused, {}};
  }
}

}  // namespace brindlet
