#include "program/app.h"
#include "program/command_table.h"

#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "helper/engine.h"
#include "recap/game_log.h"
#include "platform/paths.h"
#include "platform/autostart.h"
#include "platform/linux/pulse_output.h"
#include "platform/stop_signals.h"
#include "platform/linux/x11_platform.h"
#include "helper/player.h"
#include "trade/search_history.h"
#include "shell/second_launch.h"
#include "settings/settings_load.h"
#include "game/shortcut.h"
#include "trade/trade_views.h"
#include "trade/trade_worker.h"
#include "shell/version.h"
#include "settings/waiter.h"

namespace brindlet {

namespace {

constexpr std::size_t kContextStackBytes = 8 * 1024 * 1024;

void* run_work(void* arg) {
  (*static_cast<const std::function<void()>*>(arg))();
  return nullptr;
}

// Starts the "sound" thread with the receiving end of the sound channel. It
// ends by itself once every sender is gone.
void start_sound_thread(Receiver<SoundMessage> receiver) {
  std::thread([receiver = std::move(receiver)]() mutable {
    pthread_setname_np(pthread_self(), "sound");
    PulseOutput output;
    sound_player(std::move(receiver), output);
  }).detach();
}

}  // namespace

bool run_on_large_stack(const std::function<void()>& work) {
  pthread_attr_t attr;
  if (pthread_attr_init(&attr) != 0) return false;
  pthread_t thread;
  bool started = pthread_attr_setstacksize(&attr, kContextStackBytes) == 0 &&
                 pthread_create(&thread, &attr, run_work, const_cast<std::function<void()>*>(&work)) == 0;
  pthread_attr_destroy(&attr);
  if (!started) return false;
  pthread_join(thread, nullptr);
  return true;
}

AppContext build_app_context() {
  return AppContext{std::string(kProductName), std::string(kAppVersion), std::string(kAppIdentifier)};
}

void copy_earlier_data(const std::filesystem::path& data, std::string_view identifier) {
  namespace fs = std::filesystem;
  std::error_code error;
  if (data.filename() != identifier || fs::exists(data / "config.json", error)) return;
  fs::path earlier = data.parent_path() / kEarlierIdentifier;
  if (!fs::is_regular_file(earlier / "config.json", error)) return;
  fs::create_directories(data, error);
  if (error) return;
  for (const char* name : {"searches.json", "market-searches.json", "config.json"}) {
    if (!fs::exists(earlier / name, error) || fs::exists(data / name, error)) continue;
    if (!fs::copy_file(earlier / name, data / name, error) || error) return;
  }
}

Application::Application(EventSender& events, ShellServices& services)
    : tasks_(TaskPool::default_size()), services_(services), host_(events, services, tasks_) {}

Application::~Application() {
  if (auto shared = host_.shared()) shared->quitting = true;
  if (engine_thread_.joinable()) engine_thread_.join();
  if (price_thread_.joinable()) price_thread_.join();
  if (log_thread_.joinable()) log_thread_.join();
}

Result<void> Application::setup(const std::vector<std::string>& args) {
  auto folder = data_dir();
  if (!folder) return fail("no private folder for the settings: set HOME or XDG_DATA_HOME");
  copy_earlier_data(*folder, kAppIdentifier);
  auto settings_path = *folder / "config.json";
  StartupSettings loaded = load_startup_settings(settings_path);
  EngineStatus engine;
  apply_config(engine, loaded.config);
  const std::string toggle = loaded.config.toggle_shortcut;
  auto shared = std::make_shared<Shared>(settings_path, std::move(loaded.config), std::move(engine));
  shared->settings_were_new = loaded.settings_were_new;
  load_search_stores(*shared);
  shared->run_store.replace(load_run_store(settings_path.parent_path() / "progress.json"));
  auto [sound_sender, sound_receiver] = make_channel<SoundMessage>();
  shared->sound_sender = std::move(sound_sender);
  start_sound_thread(std::move(sound_receiver));
  accept_account_link(*shared, args);
  if (!services_.register_toggle_key(toggle)) shared->set_shortcut_busy(ShortcutSlot::toggle, true);
  auto [price_sender, price_receiver] = make_channel<price::TradeJob>();
  shared->price_requests = std::move(price_sender);
  host_.manage(shared);
  // The engine has a desktop connection of its own, closed once it has
  // ended; a run without a desktop has no game to watch.
  engine_platform_ = X11Platform::open();
  if (Platform* platform = engine_platform_.get()) {
    // The status pass runs the overlay side on the engine thread, with the
    // engine's connection.
    overlay_upkeep_ = std::make_unique<OverlayRecapUpkeep>(*shared, *platform, host_.events(), gamepads_,
                                                           services_.overlay_window());
    engine_thread_ = std::thread([shared, platform, overlay = overlay_upkeep_.get(), &events = host_.events(),
                                  &shell = services_] {
      pthread_setname_np(pthread_self(), "engine");
      EngineDeps deps{shared, events, shell, *platform};
      deps.overlay = overlay;
      engine_loop(deps);
    });
  }
  price_thread_ = start_trade_worker(shared, host_.events(), std::make_shared<EventTradeViews>(*shared, host_.events()),
                                     std::move(price_receiver));
  shared->price_requests.send(price::TradeJob::refresh());
  // The running game's folder comes from the engine's window tracker, through
  // Shared::game_window; without a desktop there is none and the other
  // sources serve alone.
  log_thread_ = std::thread([shared, &events = host_.events()] {
    follow_game_log(*shared, events, GameLogSources::system(*shared));
  });
  // Keeps the entry's command line current (the program may have moved) and
  // starts a waiter; one already running makes the new one end at once.
  AutostartSystem autostart = autostart_system();
  if (autostart_enabled(kAppIdentifier, autostart.env)) {
    (void)set_autostart(kAppIdentifier, settings_path, true, autostart);
  }
  return {};
}

bool Application::dispatch(CommandCall call) { return dispatch_command(host_, std::move(call)); }

int run(const std::vector<std::string>& args, WindowShell& shell) {
  if (is_waiter_command_line(args)) {
    WaiterDeps deps = WaiterDeps::system();
    wait_for_game(args[2], args[3], deps);
    return kExitOk;
  }

  AppContext context;
  if (!run_on_large_stack([&] { context = build_app_context(); })) {
    std::fputs("unable to create thread with 8MiB stack\n", stderr);
    return kExitFatal;
  }

  Application app(shell.events(), shell.services());
  AppAssembly assembly;
  assembly.args = args;
  assembly.state = [&] { return app.shared(); };
  assembly.setup = [&] { return app.setup(args); };
  assembly.command_handler = [&](CommandCall call) { return app.dispatch(std::move(call)); };
  assembly.on_second_instance = [&](const std::vector<std::string>& later, const std::string&) {
    on_second_instance(app.shared(), shell.events(), [&] { shell.show_main_window(); }, later);
  };
  return shell.run(context, assembly);
}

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
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);

  if (auto socket = instance_socket_path(context.identifier)) {
    instance_.emplace(SingleInstance::acquire(*socket, HandOver{current_folder(), assembly.args}));
    if (instance_->role() == SingleInstance::Role::handed_over) return kExitOk;
  }

  auto ready = assembly.setup();
  if (!ready) {
    std::fprintf(stderr, "error while running %s: %s\n", context.product.c_str(), ready.error().c_str());
    return kExitFatal;
  }
  std::printf("%s %s is running without windows. Press Ctrl+C to quit.\n", context.product.c_str(),
              context.version.c_str());
  std::fflush(stdout);
  const int later_starts = instance_ ? instance_->listen_fd() : -1;
  wait_for_stop_signal(later_starts, [&] {
    std::optional<HandOver> hand_over = instance_->accept_one();
    if (hand_over && assembly.on_second_instance) assembly.on_second_instance(hand_over->args, hand_over->cwd);
  });
  return kExitOk;
}

}  // namespace brindlet
