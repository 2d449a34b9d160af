#include "program/app.h"
#include "program/command_table.h"

#include <cstdio>
#include <cstdlib>
#include <thread>

#include "account/account_config.h"
#include "account/account_worker.h"
#include "base/mutex.h"
#include "builds/builds_file.h"
#include "builds/price_builds.h"
#include "helper/engine.h"
#include "helper/paste.h"
#include "helper/player.h"
#include "overlay/notes_store.h"
#include "overlay/stash_store.h"
#include "platform/autostart.h"
#include "platform/credentials.h"
#include "platform/environment.h"
#include "platform/paths.h"
#include "platform/threads.h"
#include "recap/game_log.h"
#include "settings/settings_load.h"
#include "settings/waiter.h"
#include "shell/second_launch.h"
#include "shell/version.h"
#include "trade/mod_pool_load.h"
#include "trade/names_load.h"
#include "trade/search_history.h"
#include "trade/trade_data_refresh.h"
#include "trade/trade_views.h"
#include "trade/trade_worker.h"
#include "update/update_setup.h"

namespace brindlet {

namespace {

// Starts the "sound" thread with the receiving end of the sound channel. It
// ends by itself once every sender is gone. The output is made on the
// thread, so the output's own threads carry its name.
void start_sound_thread(Receiver<SoundMessage> receiver, SoundOpener open_output) {
  std::thread([receiver = std::move(receiver), open_output = std::move(open_output)]() mutable {
    name_this_thread("sound");
    std::unique_ptr<SoundOutput> output = open_output();
    if (output) sound_player(std::move(receiver), *output);
  }).detach();
}

}  // namespace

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

Application::Application(EventSender& events, ShellServices& services, DesktopParts& desktop)
    : services_(services),
      desktop_(desktop),
      credentials_(own_system_credentials()),
      host_(events, services, tasks_, &desktop.command_platform()),
      tasks_(TaskPool::default_size()) {}

Application::~Application() {
  if (load_events_) load_events_->close();
  if (auto shared = host_.shared()) {
    shared->quitting = true;
    // Wakes the price worker from its wait for jobs.
    shared->trade.price_requests.close();
    // Wakes the account worker from its wait for requests: it finds
    // quitting set and ends without handling this one.
    account::send_account_request(shared->account, account::SyncNowRequest{});
  }
  // A keyring call may wait on a prompt that nobody answers.
  credentials_->cancel_calls();
  // The chat watchers poll a desktop connection that goes after the program.
  if (auto shared = host_.shared()) end_chat_watchers(shared->helper.typing);
  if (engine_thread_.joinable()) engine_thread_.join();
  if (price_thread_.joinable()) price_thread_.join();
  if (log_thread_.joinable()) log_thread_.join();
  if (account_thread_.joinable()) account_thread_.join();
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
  shared->settings.settings_were_new = loaded.settings_were_new;
  {
    LockGuard write(shared->settings.settings_write_lock);
    shared->settings.settings_copy_owed = loaded.broken_copy_owed;
  }
  std::vector<std::string> refused;
  shared->account.config = account_config(system_env(), &refused);
  // Whether and how this copy can replace itself, and the command line a
  // replacement starts again with.
  set_up_update(shared->update, CopyProbe::system(), system_env(), args, &refused);
  for (const std::string& line : refused) std::fprintf(stderr, "%s\n", line.c_str());
  load_search_stores(*shared);
  shared->builds.builds_store.replace(load_builds(settings_path.parent_path()));
  shared->overlay.stash_store.replace(load_stashes(settings_path.parent_path()));
  shared->overlay.notes_store.replace(load_notes(settings_path));
  shared->trade.builds = std::make_shared<PriceBuilds>(shared->builds);
  shared->recap.progress_store.replace(load_run_store(settings_path.parent_path() / "progress.json"));
  auto [sound_sender, sound_receiver] = make_channel<SoundMessage>();
  shared->helper.sound_sender = std::move(sound_sender);
  start_sound_thread(std::move(sound_receiver), desktop_.sound_opener());
  accept_account_link(*shared, args);
  if (!services_.register_toggle_key(toggle)) shared->helper.set_shortcut_busy(ShortcutSlot::toggle, true);
  auto trade_site = trade_site_from_env(system_env());
  if (!trade_site) {
    std::fprintf(stderr, "%s\n", trade_site.error().c_str());
  } else if (*trade_site) {
    shared->trade.trade_site = std::move(**trade_site);
  }
  auto [price_sender, price_receiver] = make_channel<TradeJob>();
  shared->trade.price_requests = std::move(price_sender);
  load_events_ = std::make_shared<LoadEvents>(host_.events());
  DataLoads loads = data_loads(load_events_);
  // The quit cuts the downloads short, as it does the trade and account
  // transfers: no time limit runs out first.
  loads.stop = &shared->quitting;
  // Held weakly: a state that held itself would never be freed.
  shared->trade.load_mod_pool_again = [loads, weak = std::weak_ptr<Shared>(shared)] {
    if (auto held = weak.lock()) start_mod_pool_load(loads, std::move(held), true);
  };
  host_.manage(shared);
  // The engine has a desktop connection of its own, closed once it has
  // ended; a run without a desktop has no game to watch.
  engine_platform_ = desktop_.open_platform();
  // The price shortcut copies through the commands' connection, opened at
  // the first press: the engine's serves the engine thread alone.
  if (engine_platform_) {
    NamesSource names{[loads, shared](std::string_view code) { return names_for_language(loads, shared, code); },
                      [loads, shared](std::string_view code) { return load_names_file(loads, *shared, code); }};
    price_shortcuts_ = std::make_unique<PriceShortcuts>(
        PriceFlow{shared, nullptr, host_.events(), services_.price_window(), std::move(names), nullptr, {}, {}},
        desktop_.command_platform());
    game_keys_ = std::make_unique<GameKeys>(shared, host_.events(), services_.overlay_window(),
                                            services_.overlay_focus(), desktop_.command_platform());
    shortcuts_ = std::make_unique<JoinedGameShortcuts>(price_shortcuts_.get(), game_keys_.get());
  }
  if (Platform* platform = engine_platform_.get()) {
    // The status pass runs the overlay side on the engine thread, with the
    // engine's connection.
    overlay_upkeep_ = std::make_unique<OverlayRecapUpkeep>(*shared, *platform, host_.events(), desktop_.gamepads(),
                                                           services_.overlay_window());
    engine_thread_ = std::thread([shared, platform, overlay = overlay_upkeep_.get(), &events = host_.events(),
                                  &shell = services_, shortcuts = shortcuts_.get()] {
      name_this_thread("engine");
      EngineDeps deps{shared, events, shell, *platform};
      deps.overlay = overlay;
      deps.overlay_window = shell.overlay_focus();
      deps.shortcuts = shortcuts;
      engine_loop(deps);
    });
  }
  TradeDataSetup trade_data;
  trade_data.trade_folder = trade_dir();
  trade_data.start_mod_pool_load = [loads, shared] { start_mod_pool_load(loads, shared, false); };
  price_thread_ = start_trade_worker(shared, host_.events(),
                                     std::make_shared<EventTradeViews>(trade_reach(*shared), host_.events()),
                                     std::move(price_receiver), trade_data_steps(std::move(trade_data)));
  shared->trade.price_requests.send(TradeJob::refresh());
  // The running game's folder comes from the engine's window tracker, through
  // Shared::game_window; without a desktop there is none and the other
  // sources serve alone.
  log_thread_ = std::thread([shared, &events = host_.events()] {
    follow_game_log(shared->recap, shared->settings, shared->quitting, events, GameLogSources::system(shared->helper));
  });
  // Keeps the entry's command line current (the program may have moved) and
  // starts a waiter; one already running makes the new one end at once.
  AutostartSystem autostart = autostart_system();
  if (autostart_enabled(kAppIdentifier, autostart.env)) {
    (void)set_autostart(kAppIdentifier, settings_path, true, autostart);
  }
  // Last, so that the account's first sync finds the other parts running.
  account_thread_ = start_account_thread(
      AccountHost{host_.events(), services_, *credentials_, system_account_clock(), AccountWaits{}}, shared,
      std::move(shared->account.receiver));
  return {};
}

bool Application::dispatch(CommandCall call) { return dispatch_command(host_, std::move(call)); }

int run(const std::vector<std::string>& args, WindowShell& shell, DesktopParts& desktop) {
  if (is_waiter_command_line(args)) {
    WaiterDeps deps = WaiterDeps::system();
    std::string why;
    if (wait_for_game(args[2], args[3], deps, &why) == WaiterEnd::lock_unusable) {
      std::fprintf(stderr, "%s's game waiter can't run: %s\n", std::string(kProductName).c_str(), why.c_str());
      return kExitFatal;
    }
    return kExitOk;
  }

  AppContext context;
  if (!run_on_large_stack([&] { context = build_app_context(); })) {
    std::fputs("unable to create thread with 8MiB stack\n", stderr);
    return kExitFatal;
  }

  Application app(shell.events(), shell.services(), desktop);
  AppAssembly assembly;
  assembly.args = args;
  assembly.state = [&] { return app.shared(); };
  assembly.setup = [&] { return app.setup(args); };
  assembly.command_handler = [&](CommandCall call) { return app.dispatch(std::move(call)); };
  assembly.on_second_instance = [&](const std::vector<std::string>& later, const std::string&) {
    on_second_instance(
        app.shared(), shell.events(), [&] { shell.show_main_window(); }, later);
  };
  return shell.run(context, assembly);
}

}  // namespace brindlet
