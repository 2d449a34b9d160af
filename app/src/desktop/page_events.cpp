/*
 * Carries events from the posting threads to the page scripts. post puts an event in the queue
 * under the lock, and deliver, run by the main loop, turns it into a script for each attached view
 * it is meant for. A status for a hidden view is held until view_mapped runs it.
 */
#include "desktop/page_events.h"

#include <array>
#include <utility>

#include "shell/page_bridge.h"

namespace brindlet {

PageEvents::PageEvents(WebDesktop& desktop) : desktop_(desktop), alive_(std::make_shared<PageEvents*>(this)) {}

PageEvents::~PageEvents() {
  LockGuard guard(lock_);
  alive_.reset();
}

void PageEvents::attach(std::string_view label, bool attached) {
  // Erasing first means that attaching a label again also drops its held status.
  if (auto it = views_.find(label); it != views_.end()) views_.erase(it);
  if (attached) views_[std::string(label)] = {};
}

void PageEvents::view_mapped(std::string_view label) {
  auto it = views_.find(label);
  if (it == views_.end() || it->second.empty()) return;
  const std::string script = std::exchange(it->second, {});
  desktop_.run_script(label, script);
}

Result<void> PageEvents::post(std::string_view window, std::string_view name, std::string payload) {
  constexpr std::array<std::string_view, 3> labels{kMainWindow, kPriceWindow, kOverlayWindow};
  bool known = window.empty();
  for (auto label : labels) known = known || label == window;
  if (!known) return fail("no window " + std::string(window));
  LockGuard guard(lock_);
  queue_.push_back({std::string(window), std::string(name), std::move(payload)});
  // Further posts join the delivery already asked for.
  if (!asked_) {
    asked_ = true;
    desktop_.when_idle([alive = std::weak_ptr<PageEvents*>(alive_)] {
      if (auto events = alive.lock()) (*events)->deliver();
    });
  }
  return {};
}

void PageEvents::deliver() {
  std::deque<Pending> ready;
  {
    LockGuard guard(lock_);
    // Swapping under the lock lets the scripts run without it.
    ready.swap(queue_);
    asked_ = false;
  }
  for (const auto& event : ready) {
    std::string script = page_event_script(event.name, event.payload);
    for (auto& [label, held] : views_) {
      if (!event.window.empty() && event.window != label) continue;
      if (event.name == "status" && !desktop_.view_mapped(label)) {
        // Overwrites the older one: of three statuses, the third stays.
        held = script;
        continue;
      }
      desktop_.run_script(label, script);
    }
  }
}

}  // namespace brindlet
