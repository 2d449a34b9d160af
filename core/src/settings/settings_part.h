// The settings subsystem's part of the live state: where the settings live,
// the live record and the locks that serialise its replacement.
//
// | lock                | rank | guards                                              |
// |---------------------|------|-----------------------------------------------------|
// | build_switch_lock   | 10   | nothing but itself: held for a whole build switch   |
// | settings_write_lock | 30   | every replacement of the settings record, from      |
// |                     |      | reading the live record until the new one is saved  |
// |                     |      | and in place                                        |
// | app_settings        | 60   | the live settings record, its published snapshot    |
// |                     |      | (held only to copy, take or replace it)             |
//
// Order: build_switch_lock -> builds store lock -> settings_write_lock ->
// app_settings or the engine status lock (one of the two, never both).
// Publishing a HUD layout holds settings_write_lock while it takes
// app_settings and then the engine status.
#pragma once

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <utility>

#include "base/guarded.h"
#include "base/lock_rank.h"
#include "base/thread_annotations.h"
#include "settings/live_settings.h"
#include "settings/settings.h"

namespace brindlet {

inline constexpr LockRank kBuildSwitchRank{10};
inline constexpr LockRank kBuildsStoreRank{20};
inline constexpr LockRank kSettingsWriteRank{30};
inline constexpr LockRank kSettingsRank{60};

struct SettingsPart {
  explicit SettingsPart(std::filesystem::path settings, AppConfig config = default_config())
      : settings_path(std::move(settings)), app_settings(std::move(config), kSettingsRank, "app_settings") {}
  SettingsPart(const SettingsPart&) = delete;
  SettingsPart& operator=(const SettingsPart&) = delete;

  // config.json in the data folder; never changes. Every store of the data
  // folder derives its own path from it.
  const std::filesystem::path settings_path;
  std::filesystem::path data_dir() const { return settings_path.parent_path(); }

  // The live settings record; the engine and the price shortcut read its
  // snapshot, published anew at each change.
  LiveSettings app_settings;
  // Raised by one, under settings_write_lock, each time the settings are
  // changed from outside the pages (sync, build switch); a page save checks it.
  std::atomic<std::uint64_t> settings_revision{0};

  RankedMutex settings_write_lock{kSettingsWriteRank, "settings_write_lock"};
  RankedMutex build_switch_lock{kBuildSwitchRank, "build_switch_lock"};

  // Set once by setup: config.json was missing or unreadable at start.
  bool settings_were_new = false;
  // config.json failed to load at start and its broken copy could not be
  // made: every save of the settings tries the copy first (save_settings).
  bool settings_copy_owed GUARDED_BY(settings_write_lock) = false;
};

}  // namespace brindlet
