// The wait for the browser's return to the sign-in's callback address: one
// connection at a time, each answered with a small page, until the
// callback of this attempt comes, the player stops, the program quits or
// the time is up.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <string_view>

#include "account/account_service.h"
#include "account/sign_in_parts.h"
#include "platform/loopback_listener.h"

namespace brindlet {

// How often the wait looks at the stop flags and the deadline while no
// browser is connected.
inline constexpr std::chrono::milliseconds kCallbackPollWait{100};

enum class CallbackEnd {
  code,       // the callback brought a code
  refused,    // the callback came without one
  timed_out,  // the deadline passed
  stopped,    // the player stopped the attempt
  quitting,   // the program is quitting
};

struct CallbackResult {
  CallbackEnd end = CallbackEnd::timed_out;
  std::string code;
};

struct CallbackWait {
  std::string_view state;
  std::chrono::steady_clock::time_point deadline;
  std::chrono::milliseconds connection_wait{2000};  // read/write time-outs and read deadline of one connection
  AccountClock& clock;
  const std::atomic<bool>& stop;
  const std::atomic<bool>& quitting;
  // The shown text for an English text of the pages.
  std::function<std::string(const std::string&)> shown;
};

CallbackResult wait_for_callback(LoopbackListener& listener, const CallbackWait& wait);

// Reads one request from the connection and answers it; the connection is
// not used after this.
account::CallbackReading answer_callback(LoopbackConnection& connection, const CallbackWait& wait);

// Writes one whole page: the header, then the body if the header went out.
// Write failures are dropped.
void write_callback_page(LoopbackConnection& connection, std::string_view status, std::string_view heading,
                         std::string_view message);

}  // namespace brindlet
