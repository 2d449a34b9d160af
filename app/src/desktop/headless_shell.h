// A shell without windows, for a start without a display.
#pragma once

#include <optional>
#include <string_view>

#include "platform/single_instance.h"
#include "program/app.h"
#include "shell/events.h"
#include "shell/shell_services.h"

namespace brindlet {

// Holds SIGINT and SIGTERM for the headless shell's loop (hold_stop_signals):
// blocked in the calling thread and every thread it starts afterwards, and
// caught in the threads that libraries started before.
void block_stop_signals();

// Takes the single-instance guard as the windowed shell does (a later start
// hands its arguments over and ends), runs setup, then waits until SIGINT or
// SIGTERM, taking later starts meanwhile. With no main window to show, a
// later start's arguments still go through on_second_instance, so the
// account link is marked as with windows. There is no desktop to grab keys
// from and no tray: shortcut texts are only checked.
class HeadlessShell : public WindowShell, public ShellServices {
 public:
  int run(const AppContext& context, AppAssembly& assembly) override;
  EventSender& events() override { return events_; }
  ShellServices& services() override { return *this; }

  Result<void> register_toggle_key(std::string_view text) override;
  Result<void> unregister_shortcut(std::string_view text) override;
  void translate_tray() override {}
  void release_instance() override {
    if (instance_) instance_->release();
  }
  bool take_instance_back() override { return !instance_ || instance_->take_back(); }

 private:
  RecordingEventSender events_;
  // Held for the shell's life, so that no later start runs while this one
  // is still ending.
  std::optional<SingleInstance> instance_;
};

}  // namespace brindlet
