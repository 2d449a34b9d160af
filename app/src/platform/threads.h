// What the program asks of the system's threads beyond std::thread: a name
// that tools listing the process's threads show, and a stack larger than the
// default for work that recurses deeply.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>

namespace brindlet {

// The stack of a thread started by `run_on_large_stack`: 8 MiB.
inline constexpr std::size_t kLargeStackBytes = 8 * 1024 * 1024;

// Names the calling thread. Systems keep a few characters only (15 on some):
// the names the program gives fit in that. A name that cannot be set leaves
// the thread as it was.
void name_this_thread(std::string_view name);

// Runs `work` on a new thread with a stack of kLargeStackBytes and waits for
// it. False when the thread cannot be started.
bool run_on_large_stack(const std::function<void()>& work);

}  // namespace brindlet
