// Loading the mod pool: from "mods.json" in the trade data folder at once,
// then, when that file is missing, unreadable or a day old, from the
// community data export, on a thread of its own. Loads start on their own
// (each static-data refresh asks, throttled by `next_load`) or when the
// player asks again (forced). "mods" goes to every window after a pool
// from the file is published and at the end of every load.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "shell/shared.h"
#include "trade/data_loads.h"

namespace brindlet {

// The wait before the next unforced load after one that ended with a pool,
// and after one whose download or build failed.
inline constexpr std::chrono::seconds kModPoolLoaded{86'400};
inline constexpr std::chrono::seconds kModPoolFailed{300};

// "<base>/poe2/<name>.min.json"; `name` is "mods" or "base_items".
std::string mod_export_url(std::string_view base, std::string_view name);

// Starts a load unless one runs or, when not forced, `next_load` has not
// come yet. A forced start leaves `next_load` as it is. Returns at once.
void start_mod_pool_load(const DataLoads& app, std::shared_ptr<Shared> shared, bool forced);

// The body of a load thread (start_mod_pool_load sets `loading` first).
void load_mod_pool(const DataLoads& app, Shared& shared);

}  // namespace brindlet
