// The wait for the browser's return to the sign-in's callback address: all
// connections at once, each answered with a small page, until the
// callback of this attempt comes, the player stops, the program quits or
// the time is up.
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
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

// The most connections waited on at once; a newer one takes the place of
// the oldest, which is answered "not here".
inline constexpr std::size_t kCallbackPendingMost = 64;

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
  std::chrono::milliseconds connection_wait{2000};  // one connection's time to send its request; write time-out
  AccountClock& clock;
  const std::atomic<bool>& stop;
  const std::atomic<bool>& quitting;
  // The shown text for an English text of the pages.
  std::function<std::string(const std::string&)> shown;
};

// Waits for the callback: every connection accepted is waited on together
// with the others, each given `connection_wait` from its accepting to send
// its whole request, and each answered with its page and closed once its
// request is read, it fails or its time is up.
CallbackResult wait_for_callback(LoopbackListener& listener, const CallbackWait& wait);

// Writes one whole page: the header, then the body if the header went out.
// Write failures are dropped.
void write_callback_page(LoopbackConnection& connection, std::string_view status, std::string_view heading,
                         std::string_view message);

}  // namespace brindlet
