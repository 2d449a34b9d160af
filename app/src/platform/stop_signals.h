// The window-less start's wait: until a stop request (SIGINT or SIGTERM)
// comes, serving a waitable handle meanwhile.
#pragma once

#include <cstdint>
#include <functional>

namespace brindlet {

// Blocks SIGINT and SIGTERM in the calling thread, and so in every thread it
// starts afterwards, so that they wait for wait_for_stop_signal. A thread
// that a library started before (the script engine of the web views starts
// one as it loads, before main) still takes them: there they are caught and
// passed on to the wait instead of ending the process (or, for one started
// ignored, as SIGINT in a shell's background job, being lost). Once a
// process; later calls only block them in the caller.
void hold_stop_signals();

// Waits until SIGINT or SIGTERM arrives, held by hold_stop_signals.
// Meanwhile calls `on_readable` on this thread each time `handle` (one the
// system waits on) has something to read; a negative `handle` is not
// watched, nor is one that fails.
void wait_for_stop_signal(std::intptr_t handle, const std::function<void()>& on_readable);

}  // namespace brindlet
