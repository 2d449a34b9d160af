#include "account/callback_server.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace brindlet {

using account::CallbackAnswer;
using account::CallbackReading;

namespace {

// A connection accepted and not yet answered, with what it has sent.
struct Pending {
  std::unique_ptr<LoopbackConnection> connection;
  std::chrono::steady_clock::time_point deadline;
  std::string collected;
};

void answer_page(LoopbackConnection& connection, const CallbackReading& reading, const CallbackWait& wait) {
  const account::CallbackPage& page = account::callback_page(reading.answer);
  if (page.translated) {
    write_callback_page(connection, page.status, wait.shown(page.heading), wait.shown(page.message));
  } else {
    write_callback_page(connection, page.status, page.heading, page.message);
  }
}

// Reads what one ready connection has. The reading once its request is
// whole; a not-here reading when it failed, ended, sent too much or took
// too long; nothing while more is to come.
std::optional<CallbackReading> read_more(Pending& pending, const CallbackWait& wait) {
  char buffer[account::kCallbackReadBytes];
  const std::optional<std::size_t> got = pending.connection->read(buffer, sizeof buffer);
  if (!got || *got == 0) return CallbackReading{};
  pending.collected.append(buffer, *got);
  if (pending.collected.size() > account::kCallbackRequestBytes) return CallbackReading{};
  if (account::callback_head_complete(pending.collected)) {
    return account::read_callback_request(pending.collected, wait.state);
  }
  if (wait.clock.monotonic() > pending.deadline) return CallbackReading{};
  return std::nullopt;
}

// Milliseconds from `now` to `then`, rounded up, none below zero.
std::chrono::milliseconds until(std::chrono::steady_clock::time_point now, std::chrono::steady_clock::time_point then) {
  if (then <= now) return std::chrono::milliseconds(0);
  return std::chrono::ceil<std::chrono::milliseconds>(then - now);
}

}  // namespace

void write_callback_page(LoopbackConnection& connection, std::string_view status, std::string_view heading,
                         std::string_view message) {
  const std::string body = account::callback_answer_body(heading, message);
  if (connection.write(account::callback_answer_header(status, body))) (void)connection.write(body);
}

CallbackResult wait_for_callback(LoopbackListener& listener, const CallbackWait& wait) {
  // Every connection is waited on together, each under its own deadline,
  // so that idle ones cannot hold up the browser's return.
  std::vector<Pending> pending;
  auto answer_and_close = [&](std::size_t at, const CallbackReading& reading) {
    answer_page(*pending[at].connection, reading, wait);
    pending.erase(pending.begin() + static_cast<std::ptrdiff_t>(at));
  };
  for (;;) {
    if (wait.quitting.load()) return {CallbackEnd::quitting, {}};
    const auto now = wait.clock.monotonic();
    if (now >= wait.deadline) return {CallbackEnd::timed_out, {}};
    if (wait.stop.load()) return {CallbackEnd::stopped, {}};

    std::chrono::milliseconds poll_wait = kCallbackPollWait;
    for (std::size_t i = pending.size(); i-- > 0;) {
      if (now > pending[i].deadline) {
        answer_and_close(i, CallbackReading{});
      } else {
        poll_wait = std::min(poll_wait, until(now, pending[i].deadline) + std::chrono::milliseconds(1));
      }
    }
    std::vector<LoopbackConnection*> waited;
    waited.reserve(pending.size());
    for (const Pending& p : pending) waited.push_back(p.connection.get());
    const LoopbackReady ready = listener.wait_for_any(waited, poll_wait);

    for (std::size_t i = pending.size(); i-- > 0;) {
      if (i >= ready.readable.size() || !ready.readable[i]) continue;
      std::optional<CallbackReading> reading = read_more(pending[i], wait);
      if (!reading) continue;
      answer_and_close(i, *reading);
      if (reading->answer == CallbackAnswer::signed_in) return {CallbackEnd::code, std::move(reading->code)};
      if (reading->answer == CallbackAnswer::not_signed_in) return {CallbackEnd::refused, {}};
    }
    if (ready.listener) {
      std::unique_ptr<LoopbackConnection> connection = listener.accept_within(std::chrono::milliseconds(0));
      // The time-outs bound a write, and a read the wait found ready.
      if (connection && connection->set_time_outs(wait.connection_wait)) {
        if (pending.size() == kCallbackPendingMost) answer_and_close(0, CallbackReading{});
        pending.push_back({std::move(connection), wait.clock.monotonic() + wait.connection_wait, {}});
      } else if (connection) {
        // Not waited on, but answered "not here" like every other refusal:
        // the small page fits the new socket's buffer, so the write does
        // not wait on the browser.
        answer_page(*connection, CallbackReading{}, wait);
      }
    }
  }
}

}  // namespace brindlet
