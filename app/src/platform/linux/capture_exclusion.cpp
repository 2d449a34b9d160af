#include "platform/capture_exclusion.h"

#include <map>
#include <mutex>

namespace brindlet {

namespace {

std::mutex g_lock;
std::map<WindowHandle, bool>& flags() {
  static std::map<WindowHandle, bool> map;
  return map;
}

}  // namespace

bool set_capture_excluded(WindowHandle window, bool excluded) {
  if (window == 0) return false;
  std::lock_guard guard(g_lock);
  flags()[window] = excluded;
  return true;
}

std::optional<bool> capture_excluded(WindowHandle window) {
  if (window == 0) return std::nullopt;
  std::lock_guard guard(g_lock);
  auto it = flags().find(window);
  return it != flags().end() && it->second;
}

}  // namespace brindlet
