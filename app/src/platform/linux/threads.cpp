#include "platform/threads.h"

#include <pthread.h>

#include <algorithm>
#include <string>

namespace brindlet {

namespace {

// The kernel keeps 16 bytes of a thread's name, the closing zero included;
// pthread_setname_np refuses a longer one outright, so it is cut instead.
constexpr std::size_t kNameBytes = 15;

void* run_work(void* arg) {
  (*static_cast<const std::function<void()>*>(arg))();
  return nullptr;
}

}  // namespace

void name_this_thread(std::string_view name) {
  const std::string kept(name.substr(0, std::min(name.size(), kNameBytes)));
  (void)pthread_setname_np(pthread_self(), kept.c_str());
}

bool run_on_large_stack(const std::function<void()>& work) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  pthread_t thread;
  bool started = pthread_attr_setstacksize(&attr, kLargeStackBytes) == 0 &&
                 pthread_create(&thread, &attr, run_work, const_cast<std::function<void()>*>(&work)) == 0;
  pthread_attr_destroy(&attr);
  if (!started) return false;
  pthread_join(thread, nullptr);
  return true;
}

}  // namespace brindlet
