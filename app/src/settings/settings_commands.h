// The settings commands and the one sequence by which a whole new settings
// record replaces the live one.
//
// Every replacement holds Shared::settings_write_lock from reading the live
// record until the new one is in place; inside it the live record, the
// engine state and the desktop are each used alone, never two locks at once.
#pragma once

#include <span>

#include <cstdint>

#include "base/store_file.h"
#include "shell/commands.h"
#include "settings/settings.h"
#include "shell/shared.h"
#include "shell/shell_services.h"
#include "base/thread_annotations.h"

namespace brindlet {

inline constexpr std::string_view kStaleRevisionText =
    "Your other PC just changed something. Make your last change again.";
inline constexpr std::string_view kSaveFailedText =
    "Your changes couldn't be saved. Check that your disk isn't full, then try again.";
inline constexpr std::string_view kNoSettingsFolderText = "The settings folder can't be found.";
// A record too large for config.json to be read back at the next start.
inline constexpr std::string_view kSettingsTooLargeText =
    "Your settings are too large to save. Delete some triggers, then try again.";
// A pipe or a device in config.json's place, which saves never replace.
inline constexpr std::string_view kSettingsNotAFileText =
    "Your changes couldn't be saved: config.json in the settings folder isn't a normal file.";

// What the player is told of a failed write of config.json.
std::string save_failure_text(const Error& error);

// A save from the pages: refused when `revision` is not the current one;
// otherwise the page's record with the live HUD layout, notes side and
// overlay placement, validated, saved, applied and put in place.
Result<void> save_page_settings(Shared& shared, ShellServices& shell, AppConfig page, std::uint64_t revision);

// Marks the welcome guide as seen and saves.
Result<void> mark_welcomed(Shared& shared, ShellServices& shell);

// Puts `next` in place of the live record `old`: normalises, validates,
// re-registers a changed start/stop key, writes config.json, clears the busy
// flags of changed shortcuts, applies to the engine, replaces the live
// record. The caller holds settings_write_lock. On failure nothing changed.
Result<void> replace_settings(Shared& shared, ShellServices& shell, const AppConfig& old, AppConfig next)
    REQUIRES(shared.settings.settings_write_lock);

// Raises the revision and sends "config", for changes made outside the
// pages. The caller raises while it holds settings_write_lock and sends after.
void raise_settings_revision(Shared& shared) REQUIRES(shared.settings.settings_write_lock);
void emit_config(EventSender& events);

CommandAnswer get_config_command(CommandHost& host, const CommandCall& call);
CommandAnswer config_revision_command(CommandHost& host, const CommandCall& call);
CommandAnswer save_config_command(CommandHost& host, const CommandCall& call);
CommandAnswer welcomed_command(CommandHost& host, const CommandCall& call);
CommandAnswer set_words_command(CommandHost& host, const CommandCall& call);
CommandAnswer open_config_folder_command(CommandHost& host, const CommandCall& call);
// Answers the live settings with the three default rules in place of their
// rules; stores nothing (the page saves through save_config).
CommandAnswer reset_rules_to_defaults_command(CommandHost& host, const CommandCall& call);

// The settings commands: this subsystem's span of the command table.
std::span<const CommandEntry> settings_commands();

}  // namespace brindlet
