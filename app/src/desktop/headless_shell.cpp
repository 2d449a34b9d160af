/*
 * Runs the application without windows, from the start to a stop signal. HeadlessShell::run blocks
 * the stop signals, claims the single-instance guard, runs the setup and then waits, passing the
 * arguments of later starts to the application. A start that hands over, is refused or fails in
 * setup returns before the wait and keeps nothing for quitting. The shortcut methods only parse
 * the text, and grab nothing.
 */
#include "desktop/headless_shell.h"

#include <cstdio>

#include "game/shortcut.h"
#include "platform/stop_signals.h"
#include "shell/quit_steps.h"

namespace brindlet {

void block_stop_signals() { hold_stop_signals(); }

Result<void> HeadlessShell::register_toggle_key(std::string_view text) {
  if (!parse_shortcut(text)) return fail(toggle_key_refused_text(text));
  return {};
}

Result<void> HeadlessShell::unregister_shortcut(std::string_view text) {
  if (auto key = parse_shortcut(text); !key) return std::move(key).take_error();
  return {};
}

int HeadlessShell::run(const AppContext& context, AppAssembly& assembly) {
  // Block the stop signals first so that no thread started by setup takes them.
  block_stop_signals();

  // Without a socket path instance_ stays empty: the program starts unguarded, and later_starts
  // below becomes -1.
  if (auto socket = instance_socket_path(context.identifier)) {
    instance_.emplace(SingleInstance::acquire(*socket, HandOver{current_folder(), assembly.args}));
    if (instance_->role() == SingleInstance::Role::handed_over) return kExitOk;
    if (instance_->role() == SingleInstance::Role::refused) {
      std::fprintf(stderr, "error while running %s: %s\n", context.product.c_str(), instance_->problem().c_str());
      return kExitFatal;
    }
  }

  auto ready = assembly.setup();
  if (!ready) {
    std::fprintf(stderr, "error while running %s: %s\n", context.product.c_str(), ready.error().c_str());
    return kExitFatal;
  }
  std::printf("%s %s is running without windows. Press Ctrl+C to quit.\n", context.product.c_str(),
              context.version.c_str());
  // Piped output is fully buffered, so without the flush the line could stay unseen until exit.
  std::fflush(stdout);
  const int later_starts = instance_ ? static_cast<int>(instance_->ready_handle()) : -1;
  wait_for_stop_signal(later_starts, [&] {
    for (const HandOver& hand_over : instance_->serve()) {
      if (assembly.on_second_instance) assembly.on_second_instance(hand_over.args, hand_over.cwd);
    }
  });
  // No window, so no placement to keep; the runs are kept as on every quit.
  if (auto shared = assembly.state ? assembly.state() : nullptr) keep_for_quit(*shared, {}, std::nullopt);
  return kExitOk;
}

}  // namespace brindlet
