// Events the backend sends to the pages without being asked.
//
// Each event name has a fixed target: every window, or one window by its
// label. Senders serialise the payload and post it; posting never waits for
// the main thread, and a failure to send is dropped by the callers.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "base/mutex.h"
#include "base/result.h"

namespace brindlet {

// Window labels.
inline constexpr std::string_view kMainWindow = "main";
inline constexpr std::string_view kPriceWindow = "price";
inline constexpr std::string_view kOverlayWindow = "overlay";

// The window an event goes to; nothing means every window. Unknown names
// give an error.
Result<std::optional<std::string_view>> event_target(std::string_view name);

// Every event name the backend sends, in the routes' order.
std::vector<std::string_view> event_names();

// Letters, digits, "-", "/", ":" and "_", at least one.
bool valid_event_name(std::string_view name);

// What carries events to the windows. The desktop shell posts them to the
// main loop; tests record them.
class EventSender {
 public:
  virtual ~EventSender() = default;
  // `window` empty: every window. `payload` is JSON text.
  virtual Result<void> post(std::string_view window, std::string_view name, std::string payload) = 0;
};

// Sends an event to its target windows with an already written payload.
Result<void> emit_text(EventSender& sender, std::string_view name, std::string payload_json);

// Sends an event with a payload (null for the events that carry none).
inline Result<void> emit(EventSender& sender, std::string_view name, const Json& payload = nullptr) {
  return emit_text(sender, name, write_json(payload));
}

struct PostedEvent {
  std::string window;  // empty: every window
  std::string name;
  std::string payload;
};

// Keeps every posted event, for tests and for a run without windows.
class RecordingEventSender : public EventSender {
 public:
  Result<void> post(std::string_view window, std::string_view name, std::string payload) override;
  std::vector<PostedEvent> events() const;
  void clear();

 private:
  mutable Mutex lock_;
  std::vector<PostedEvent> events_ GUARDED_BY(lock_);
};

}  // namespace brindlet
