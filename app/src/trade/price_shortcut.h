// The price shortcut's handler: each press starts a price check on a thread
// of its own, with the game window as the engine last found it. The threads
// are counted so that the program's end waits for the ones still running.
#pragma once

#include "helper/engine.h"
#include "platform/desktop.h"
#include "shell/counted_threads.h"
#include "trade/price_flow.h"

namespace brindlet {

class PriceShortcuts : public GameShortcuts {
 public:
  // The flow's follow threads are counted with the checks.
  // `desktop` is opened at the first press.
  PriceShortcuts(PriceFlow flow, SharedPlatform& desktop);
  // Waits for the price checks still running.
  ~PriceShortcuts() override;
  PriceShortcuts(const PriceShortcuts&) = delete;
  PriceShortcuts& operator=(const PriceShortcuts&) = delete;

  // Runs on the main thread: a press without a known game window does
  // nothing. A thread that cannot start ends the program.
  void on_price_shortcut() override;

  // Blocks until no price check runs.
  void wait_idle() { threads_.wait_idle(); }

 private:
  PriceFlow flow_;
  SharedPlatform& desktop_;
  // Last: the checks still running are waited for before the flow goes.
  CountedThreads threads_;
};

}  // namespace brindlet
