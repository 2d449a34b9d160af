// The window-less start's wait: until a stop request (SIGINT or SIGTERM)
// comes, serving a descriptor meanwhile.
#pragma once

#include <functional>

namespace brindlet {

// Waits until SIGINT or SIGTERM arrives, which every thread of the process
// must have blocked (the program blocks them before it starts any thread).
// Meanwhile calls `on_readable` on this thread each time `fd` has something
// to read; a negative `fd` is not watched, nor is one that fails.
void wait_for_stop_signal(int fd, const std::function<void()>& on_readable);

}  // namespace brindlet
