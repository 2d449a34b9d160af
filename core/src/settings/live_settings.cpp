/*
 * Fills a settings snapshot, parsing the price shortcut once.
 */
#include "settings/live_settings.h"

namespace brindlet {

namespace {

std::optional<Shortcut> shortcut_of(const std::string& text) {
  auto read = parse_shortcut(text);
  if (!read) return std::nullopt;
  return read.value();
}

}  // namespace

// config is declared first, so it already holds the moved record when the shortcut is read.
SettingsSnapshot::SettingsSnapshot(AppConfig record)
    : config(std::move(record)), price_shortcut(shortcut_of(config.price.shortcut)) {}

}  // namespace brindlet
