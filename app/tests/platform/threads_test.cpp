// Thread names as the system's tools show them.
#include "platform/threads.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <string>
#include <thread>

namespace brindlet {
namespace {

// The name is set and read back inside a short-lived thread, so the test's own thread keeps its
// name; the join makes seen complete before it is returned.
std::string name_given(std::string_view name) {
  std::string seen;
  std::thread([&] {
    name_this_thread(name);
    char buffer[64] = {};
    if (pthread_getname_np(pthread_self(), buffer, sizeof buffer) == 0) seen = buffer;
  }).join();
  return seen;
}

TEST(Threads, ANameIsShownAsGivenAndALongOneCutToWhatTheSystemKeeps) {
  EXPECT_EQ(name_given("engine"), "engine");
  // Linux keeps 15 bytes and a closing null.
  EXPECT_EQ(name_given("a-thread-name-too-long-to-keep"), "a-thread-name-t");
}

}  // namespace
}  // namespace brindlet
