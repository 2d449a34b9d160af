// The whole life of the process: the mode choice, the autostart waiter, and
// the assembly of the application for a normal start.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "base/result.h"
#include "overlay/game_keys.h"
#include "overlay/overlay_upkeep.h"
#include "platform/credentials.h"
#include "platform/desktop.h"
#include "program/game_shortcuts.h"
#include "shell/commands.h"
#include "shell/events.h"
#include "shell/shared.h"
#include "shell/shell_services.h"
#include "trade/data_loads.h"
#include "trade/price_shortcut.h"

namespace brindlet {

// Exit codes.
inline constexpr int kExitOk = 0;
inline constexpr int kExitFatal = 101;

// The program's built-in identity, built once per process on a thread with a
// large stack before the event loop starts.
struct AppContext {
  std::string product;
  std::string version;
  std::string identifier;
};

// What a normal start hands the window shell: the callbacks it runs on its
// main thread.
struct AppAssembly {
  // The program's own command line (program path first).
  std::vector<std::string> args;
  // The shared state once setup has built it; nothing before.
  std::function<std::shared_ptr<Shared>()> state;
  // A later start of the program handed over its arguments (program path
  // first) and its working folder.
  std::function<void(const std::vector<std::string>& args, const std::string& cwd)> on_second_instance;
  // Runs once when the event loop is ready; an error ends the process.
  std::function<Result<void>()> setup;
  // Serves every page call; false when no command has the call's name.
  std::function<bool(CommandCall)> command_handler;
};

// The desktop shell: single-instance guard, windows, tray, global shortcuts
// and the event loop.
class WindowShell {
 public:
  virtual ~WindowShell() = default;
  // Runs the event loop on the calling thread until the application quits;
  // answers the process's exit code.
  virtual int run(const AppContext& context, AppAssembly& assembly) = 0;
  // Where events for the pages go.
  virtual EventSender& events() = 0;
  // The shortcut and tray services the commands use.
  virtual ShellServices& services() = 0;
  // Shows, unminimises and focuses the main window (maximised the first time
  // when the saved placement says so); nothing without windows.
  virtual void show_main_window() {}
};

// The identifier of the maker's earlier edition, whose data folder lies
// beside ours.
inline constexpr std::string_view kEarlierIdentifier = "com.brindlet.app";

// Copies searches.json, market-searches.json and config.json, in that order,
// from the earlier edition's folder into `data` when `data` is named after
// the identifier, has no config.json, and the earlier folder has one. Files
// already in `data` stay; the first failed copy ends the step.
void copy_earlier_data(const std::filesystem::path& data, std::string_view identifier);

// Builds the built-in application context.
AppContext build_app_context();

// The process entry: the waiter for the waiter's command line, otherwise the
// normal start with the given shell and the desktop's parts, which outlive
// the call. Answers the exit code.
int run(const std::vector<std::string>& args, WindowShell& shell, DesktopParts& desktop);

// The running application of a normal start: what setup builds and the
// dispatcher serves. `desktop` outlives it.
class Application {
 public:
  Application(EventSender& events, ShellServices& services, DesktopParts& desktop);
  ~Application();

  // Resolves the data folder, brings over the earlier edition's data, loads
  // the settings, builds the shared state, starts the "sound" thread with
  // the desktop's output, looks for the account link in the arguments,
  // registers the start/stop key, reads the runs of progress.json, hands the
  // state to the dispatcher, opens the engine's connection to the desktop
  // and, when there is one, builds the overlay upkeep and starts the
  // "engine" thread; then starts the "price" thread with a refresh job and
  // the "log" thread, renews the autostart entry when it is on, and starts the
  // "account" thread last.
  Result<void> setup(const std::vector<std::string>& args);
  bool dispatch(CommandCall call);

  std::shared_ptr<Shared> shared() const { return host_.shared(); }
  CommandHost& host() { return host_; }
  // What the engine's status pass calls for the overlay and the run recap;
  // null before setup and without a desktop.
  OverlayUpkeep* overlay_upkeep() const { return overlay_upkeep_.get(); }

 private:
  ShellServices& services_;
  DesktopParts& desktop_;
  // The account's stored sign-in; its calls are cancelled first at the
  // quit, before the account thread is joined, and it goes last.
  std::unique_ptr<CredentialStore> credentials_;
  // Declared after the host: the pool runs what is still queued when it
  // ends, and those commands reach the host.
  CommandHost host_;
  TaskPool tasks_;
  // The engine's own connection to the desktop. Only the engine thread uses
  // it, with the threads it starts and joins before it ends; the destructor
  // joins the engine thread before the connection closes.
  std::unique_ptr<Platform> engine_platform_;
  std::thread engine_thread_;
  std::thread price_thread_;
  std::thread log_thread_;
  // Joined last: at quit it ends at its next pass, or when the sign-in or
  // sync cycle it is in ends.
  std::thread account_thread_;
  // The events of the data loads' threads, closed first when the
  // application ends: those threads are not waited for.
  std::shared_ptr<LoadEvents> load_events_;
  std::unique_ptr<OverlayRecapUpkeep> overlay_upkeep_;
  // The price shortcut's handler; it waits for its checks when it goes,
  // after the engine thread that calls it has ended.
  std::unique_ptr<PriceShortcuts> price_shortcuts_;
  // The overlay's game-time keys; it waits for its stash toggles when it
  // goes, before the price handler goes.
  std::unique_ptr<GameKeys> game_keys_;
  // The four game-time keys the engine registers, each handed to its own
  // handler above; the engine thread that presses them has ended before.
  std::unique_ptr<JoinedGameShortcuts> shortcuts_;
};

}  // namespace brindlet
