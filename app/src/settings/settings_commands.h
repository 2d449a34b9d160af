// The settings commands and the one road by which the live settings change:
// store_settings writes a record to config.json and puts it in effect;
// replace_settings checks a whole new record first, edit_settings makes the
// small changes that take effect whether or not they are saved.
//
// Every change holds Shared::settings_write_lock from reading the live
// record until the new one is in place; inside it the live record, the
// engine state and the desktop are each used alone, never two locks at once.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <utility>

#include "base/mutex.h"
#include "base/store_file.h"
#include "base/thread_annotations.h"
#include "settings/settings.h"
#include "shell/commands.h"
#include "shell/shared.h"
#include "shell/shell_services.h"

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

// What becomes of a change of the settings when config.json can't be
// written.
enum class UnsavedChange : std::uint8_t {
  dropped,  // nothing changes
  kept,     // the change is in effect all the same: the player sees what
            // they moved where they left it (it is lost at the end)
};

// The one step that changes the live settings: writes `next` to config.json
// (see save_settings); once it is written, or whatever the write came to
// when the change is kept, calls `before_effect` with whether it was
// written, then puts `next` in place of the live record and of the engine's
// copies (apply_config) and rings the engine. A failed write is answered
// with save_failure_text's message. The caller holds settings_write_lock.
Result<void> store_settings(Shared& shared, AppConfig next, UnsavedChange unsaved,
                            const std::function<void(bool written)>& before_effect = {})
    REQUIRES(shared.settings.settings_write_lock);

// What an edit_settings came to.
struct SettingsEdit {
  bool changed = false;  // the edit changed the record, which was then stored
  Result<void> stored;   // the write's failure, as the player is told it
};

// A small change of the live record, in effect even when it can't be
// saved: under settings_write_lock, `edit` changes a copy of the live record
// and answers whether it changed anything; a changed copy is stored
// (UnsavedChange::kept).
template <class Edit>
SettingsEdit edit_settings(Shared& shared, Edit&& edit) {
  LockGuard write(shared.settings.settings_write_lock);
  AppConfig next = shared.settings.app_settings.copy();
  if (!std::forward<Edit>(edit)(next)) return {};
  return {true, store_settings(shared, std::move(next), UnsavedChange::kept)};
}

// Puts `next` in place of the live record `old`: normalises, validates,
// re-registers a changed start/stop key, then stores it (store_settings,
// UnsavedChange::dropped), clearing the busy flags of changed shortcuts
// before it takes effect. The caller holds settings_write_lock. On failure
// nothing changed.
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
