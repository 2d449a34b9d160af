#include "settings/settings_load.h"

#include <algorithm>
#include <string_view>
#include <system_error>

#include "base/json.h"
#include "base/json_store.h"
#include "game/keys.h"

namespace brindlet {

namespace fs = std::filesystem;

namespace {

// The start and stop shortcut of generation 2 and earlier, and the one that
// replaced it.
constexpr std::string_view kOldToggleShortcut = "F9";
constexpr std::string_view kToggleShortcut = "Ctrl+9";

// An old rate of exactly this interval leaves the rate as it is.
constexpr std::uint64_t kUnsetTickInterval = 50;

// The two tunings written by generation 1 and earlier. Exact comparisons: a
// tuning the player changed, or a NaN, is left alone.
bool is_old_tuning(const MeterTuning& t) {
  if (t.strip_width != 0.3 || t.min_row_coverage != 0.35 || t.max_gap_rows != 4 || t.pale_top != 0.0) {
    return false;
  }
  return (t.top_inset == 0.04 && t.bottom_inset == 0.04) || (t.top_inset == 0.02 && t.bottom_inset == 0.08);
}

MeterTuning successor_tuning() {
  MeterTuning t;
  t.strip_width = 0.3;
  t.min_row_coverage = 0.35;
  t.max_gap_rows = 4;
  t.top_inset = 0.0;
  t.bottom_inset = 0.04;
  t.pale_top = 0.07;
  return t;
}

// Each rule whose id is that of a built-in rule takes the built-in rule's
// sound (generation 3 and earlier played other sounds for them).
void upgrade_sounds(std::vector<RuleConfig>& rules) {
  const std::vector<RuleConfig> defaults = default_rules();
  for (auto& rule : rules) {
    for (const auto& builtin : defaults) {
      if (builtin.id == rule.id) {
        rule.sound = builtin.sound;
        break;
      }
    }
  }
}

// F9 becomes Ctrl+9 unless Ctrl+9 is already in use by the price check or by
// any rule's key, whatever the rule's mode.
void upgrade_toggle_shortcut(AppConfig& config) {
  if (config.toggle_shortcut != kOldToggleShortcut) return;
  if (config.price.shortcut == kToggleShortcut) return;
  for (const auto& rule : config.rules) {
    if (key_display_name(rule.key) == kToggleShortcut) return;
  }
  config.toggle_shortcut = std::string(kToggleShortcut);
}

void upgrade(AppConfig& config) {
  const std::uint32_t generation = config.meter_version;
  if (generation <= 1) {
    for (auto& rule : config.rules) upgrade_meter_tuning(rule.condition);
  }
  if (generation <= 3) upgrade_sounds(config.rules);
  if (generation < 3) upgrade_toggle_shortcut(config);
  config.meter_version = kMeterVersion;
}

void repair(AppConfig& config) {
  if (config.tick_interval_ms) {
    const std::uint64_t interval = *config.tick_interval_ms;
    if (interval != kUnsetTickInterval) {
      config.captures_per_second = static_cast<std::uint32_t>(1000 / std::clamp<std::uint64_t>(interval, 1, 1000));
    }
    config.tick_interval_ms.reset();
  }
  bring_within_bounds(config, BoundsAt::load);
  config.overlay = sanitize_overlay(config.overlay, config.overlay, config.rules);

  // In this order: a panel switched off here no longer blocks the next ones.
  if (key_taken(config.rules, config.overlay.shortcut, {config.toggle_shortcut, config.price.shortcut})) {
    config.overlay.shown = false;
  }
  if (notes_key_taken(config)) config.notes.shown = false;
  if (stash_key_taken(config)) config.stash.shown = false;
}

bool is_utf8(std::string_view bytes) { return lossy_utf8(bytes) == bytes; }

// The record in bytes read from the settings file.
Result<AppConfig> config_from_bytes(std::string_view bytes) {
  if (!is_utf8(bytes)) return fail(ErrorKind::unreadable, "the settings file is not UTF-8 text");
  auto read = config_from_text(bytes);
  if (!read) return fail(ErrorKind::unreadable, read.error());
  AppConfig config = std::move(read).value();
  upgrade(config);
  repair(config);
  return config;
}

// The reader's error, its text completed with the system's description.
Error read_failure(Error error) {
  error.text += ": " + error.code.message();
  return error;
}

// A load, and whether a file that failed to load is to be copied.
struct FileLoad {
  Result<AppConfig> load;
  bool copy_wanted = false;  // a regular file, refused for what it holds or its size
  bool missing = false;      // nothing at the path
};

FileLoad load_file(const fs::path& path) {
  Result<std::string> read = read_file_bytes_at_most(path, kMaxSettingsBytes);
  if (!read && is_missing(read.failure())) return {default_config(), false, true};
  if (!read) return {read_failure(read.failure()), read.failure().code == std::errc::file_too_large, false};
  Result<AppConfig> load = config_from_bytes(read.value());
  const bool refused = !load;
  return {std::move(load), refused, false};
}

// Whether the file system says there is nothing at `path`; an unanswered
// question counts as "something".
bool nothing_at(const fs::path& path) {
  std::error_code ec;
  const bool exists = fs::exists(path, ec);
  return !exists && !ec;
}

// config.json's text written, unless it is more than the loader reads
// back: such a file would be taken for a broken one at the next start.
std::optional<Error> write_config_file(const fs::path& path, const AppConfig& config) {
  const std::string text = config_file_text(config);
  if (text.size() > kMaxSettingsBytes) {
    return fail(ErrorKind::io, "config.json would be over its bound", std::make_error_code(std::errc::file_too_large));
  }
  return write_store_bytes(path, text, kTempJson, /*create_folder=*/true);
}

void write_settings(const fs::path& path, const AppConfig& config) { (void)write_config_file(path, config); }

fs::path broken_copy_path(const fs::path& settings_path) {
  fs::path copy = settings_path;
  copy.replace_extension("broken.json");
  return copy;
}

}  // namespace

void upgrade_meter_tuning(Condition& condition) {
  if (auto* globe = std::get_if<Condition::Globe>(&condition.node)) {
    if (is_old_tuning(globe->tuning)) globe->tuning = successor_tuning();
  } else if (auto* all = std::get_if<Condition::All>(&condition.node)) {
    for (auto& member : all->all) upgrade_meter_tuning(member);
  } else if (auto* any = std::get_if<Condition::Any>(&condition.node)) {
    for (auto& member : any->any) upgrade_meter_tuning(member);
  }
}

Result<AppConfig> load_config(const fs::path& path) { return load_file(path).load; }

StartupSettings load_startup_settings(const fs::path& settings_path) {
  FileLoad file = load_file(settings_path);
  StartupSettings out{default_config(), file.missing || !file.load};

  if (file.load) {
    out.config = std::move(file.load).value();
    if (out.config.hud && !hud_is_plausible(*out.config.hud)) {
      out.config.hud.reset();
      write_settings(settings_path, out.config);
    }
  } else if (file.copy_wanted) {
    out.broken_copy_owed = copy_to_store(settings_path, broken_copy_path(settings_path), kTempJson).has_value();
  }

  if (nothing_at(settings_path)) write_settings(settings_path, out.config);
  return out;
}

std::optional<Error> save_settings(const fs::path& path, const AppConfig& config, bool& broken_copy_owed) {
  if (broken_copy_owed) {
    auto error = copy_to_store(path, broken_copy_path(path), kTempJson);
    if (error && error->code != std::errc::no_such_file_or_directory) return error;
    broken_copy_owed = false;
  }
  return write_config_file(path, config);
}

}  // namespace brindlet
