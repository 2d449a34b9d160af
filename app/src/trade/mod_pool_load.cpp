#include "trade/mod_pool_load.h"

#include <system_error>
#include <thread>
#include <utility>

#include "base/store_file.h"
#include "item/mods.h"
#include "trade/static_data.h"

namespace brindlet {

namespace {

// The pool of "mods.json", or none when the file is missing or does not read.
std::shared_ptr<const ModPool> file_pool(const std::filesystem::path& path) {
  auto text = read_file_bytes_at_most(path, kDataFileBytes);
  if (!text) return nullptr;
  auto pool = read_mod_pool(*text);
  if (!pool) return nullptr;
  return std::make_shared<const ModPool>(std::move(*pool));
}

void send_mods(const DataLoads& app) {
  if (app.events) app.events->emit("mods");
}

// Ends a load: the next unforced one waits `wait`.
void finish(const DataLoads& app, Shared& shared, std::chrono::seconds wait) {
  const auto next = app.now() + wait;
  shared.trade.mod_pool.with([&](ModPoolState& state) {
    state.loading = false;
    state.next_load = next;
  });
  send_mods(app);
}

// A new pool from the export, or none when a download or the build fails.
std::shared_ptr<const ModPool> export_pool(const DataLoads& app) {
  auto mods = download_data_file(mod_export_url(app.mod_export, "mods"), app.stop);
  if (!mods) return nullptr;
  auto bases = download_data_file(mod_export_url(app.mod_export, "base_items"), app.stop);
  if (!bases) return nullptr;
  auto pool = read_mod_export(*mods, *bases);
  if (!pool) return nullptr;
  return std::make_shared<const ModPool>(std::move(*pool));
}

}  // namespace

std::string mod_export_url(std::string_view base, std::string_view name) {
  return std::string(base) + "/poe2/" + std::string(name) + ".min.json";
}

void start_mod_pool_load(const DataLoads& app, std::shared_ptr<Shared> shared, bool forced) {
  const auto now = app.now();
  const bool start = shared->trade.mod_pool.with([&](ModPoolState& state) {
    if (state.loading) return false;
    if (!forced && state.next_load && now < *state.next_load) return false;
    state.loading = true;
    return true;
  });
  if (!start) return;
  try {
    std::thread([app, shared] { load_mod_pool(app, *shared); }).detach();
  } catch (const std::system_error&) {
    // No thread: the next start tries again rather than finding a load
    // marked as running for ever.
    shared->trade.mod_pool.with([](ModPoolState& state) { state.loading = false; });
  }
}

void load_mod_pool(const DataLoads& app, Shared& shared) {
  std::optional<std::filesystem::path> path;
  if (app.folder) path = *app.folder / "mods.json";
  if (path) {
    if (auto pool = file_pool(*path)) {
      const bool fresh = file_is_fresh(*path);
      shared.trade.mod_pool.with([&](ModPoolState& state) {
        if (!state.pool) state.pool = std::move(pool);
      });
      send_mods(app);
      if (fresh) return finish(app, shared, kModPoolLoaded);
    }
  }
  auto pool = export_pool(app);
  if (!pool) return finish(app, shared, kModPoolFailed);
  // A pool that can't be kept still serves for this run.
  if (path) (void)write_cache_bytes(*path, write_mod_pool(*pool));
  // The old pool is let go after the lock: the last holder frees it.
  std::shared_ptr<const ModPool> old;
  shared.trade.mod_pool.with([&](ModPoolState& state) { old = std::exchange(state.pool, std::move(pool)); });
  finish(app, shared, kModPoolLoaded);
}

}  // namespace brindlet
