/*
 * Decides which window an event goes to and hands the event to a sender. emit_text checks the
 * name's characters first and then looks it up in the fixed route table, so a well-formed name
 * without a route is refused too and nothing is posted. The recording sender keeps its own copies
 * under its lock.
 */
#include "shell/events.h"

#include <array>
#include <utility>

namespace brindlet {

namespace {

struct EventRoute {
  std::string_view name;
  std::string_view window;  // empty: every window
};

// The size is written out and must change with the rows: an extra row does not compile, while a
// missing one leaves a route with an empty name that event_names would list.
constexpr std::array<EventRoute, 20> kRoutes{{
    {"status", ""},
    {"hud", ""},
    {"fired", ""},
    {"level", ""},
    {"config", ""},
    {"leagues", ""},
    {"mods", ""},
    {"notes", ""},
    {"overlay", ""},
    {"avoid", kMainWindow},
    {"account", kMainWindow},
    {"account_asked_for", kMainWindow},
    {"update_loaded", kMainWindow},
    {"market", kMainWindow},
    {"market-past", kMainWindow},
    {"builds", kMainWindow},
    {"build-files", kMainWindow},
    {"log", kMainWindow},
    {"price", kPriceWindow},
    {"past", kPriceWindow},
}};

}  // namespace

Result<std::optional<std::string_view>> event_target(std::string_view name) {
  for (const auto& route : kRoutes) {
    if (route.name == name) {
      // Success holding nothing means every window, which is not the error below: "hud" gives
      // nothing, "price" gives the price window.
      if (route.window.empty()) return std::optional<std::string_view>{};
      return std::optional<std::string_view>(route.window);
    }
  }
  return fail("unknown event " + std::string(name));
}

std::vector<std::string_view> event_names() {
  std::vector<std::string_view> names;
  for (const auto& route : kRoutes) names.push_back(route.name);
  return names;
}

bool valid_event_name(std::string_view name) {
  if (name.empty()) return false;
  for (char c : name) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '/' ||
              c == ':' || c == '_';
    if (!ok) return false;
  }
  return true;
}

Result<void> emit_text(EventSender& sender, std::string_view name, std::string payload_json) {
  if (!valid_event_name(name)) return fail("invalid event name " + std::string(name));
  auto target = event_target(name);
  if (!target) return std::move(target).take_error();
  return sender.post(target->value_or(std::string_view{}), name, std::move(payload_json));
}

Result<void> RecordingEventSender::post(std::string_view window, std::string_view name, std::string payload) {
  LockGuard guard(lock_);
  events_.push_back({std::string(window), std::string(name), std::move(payload)});
  return {};
}

std::vector<PostedEvent> RecordingEventSender::events() const {
  LockGuard guard(lock_);
  // The copy is made before the guard lets go.
  return events_;
}

void RecordingEventSender::clear() {
  LockGuard guard(lock_);
  events_.clear();
}

}  // namespace brindlet
