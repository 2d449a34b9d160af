/*
 * Answers the pages' settings calls and carries a new record to config.json, the engine and the
 * live settings. Command bodies get the shared state through with_state and unpack their
 * arguments; save_config and welcomed then build a whole record under settings_write_lock and hand
 * it to replace_settings. That checks the record, registers a changed start/stop key and calls
 * store_settings, which writes the file before the record takes effect.
 */
#include "settings/settings_commands.h"

#include <array>

#include "base/mutex.h"
#include "game/shortcut.h"
#include "platform/desktop_open.h"
#include "settings/settings_check.h"
#include "settings/settings_load.h"

namespace brindlet {

namespace {

// Whether the start/stop key must be registered again: the texts name
// different keys (texts that name no key are compared as texts).
bool toggle_key_changed(const std::string& old_text, const std::string& new_text) {
  auto old_key = parse_shortcut(old_text);
  auto new_key = parse_shortcut(new_text);
  // Two spellings that parse to the same key count as unchanged, so the key is not registered a
  // second time.
  if (old_key && new_key) return !(*old_key == *new_key);
  if (!old_key && !new_key) return old_text != new_text;
  return true;
}

void clear_busy(Shared& shared, ShortcutSlot slot) { shared.helper.set_shortcut_busy(slot, false); }

}  // namespace

std::string save_failure_text(const Error& error) {
  if (is_not_a_file(error)) return std::string(kSettingsNotAFileText);
  if (error.code == std::errc::file_too_large) return std::string(kSettingsTooLargeText);
  return std::string(kSaveFailedText);
}

Result<void> store_settings(Shared& shared, AppConfig next, UnsavedChange unsaved,
                            const std::function<void(bool written)>& before_effect) {
  // An empty result means the file was written. `next` is only read here, because both steps below
  // still need it.
  auto write_failure = save_settings(shared.settings.settings_path, next, shared.settings.settings_copy_owed);
  // Called after a failed write too, so that replace_settings can take back the key it has just
  // registered.
  if (before_effect) before_effect(!write_failure);
  if (!write_failure || unsaved == UnsavedChange::kept) {
    // The engine's copies come first because the next line moves `next` away.
    shared.helper.engine_status.with([&](EngineStatus& status) { apply_config(status, next); });
    shared.settings.app_settings.replace(std::move(next));
    // New game names, rules, keys or a HUD layout: a waiting engine looks
    // again now.
    shared.helper.engine_bell.ring();
  }
  // A kept change still reports its failed write, although it is already in effect.
  if (write_failure) return fail(save_failure_text(*write_failure));
  return {};
}

Result<void> replace_settings(Shared& shared, ShellServices& shell, const AppConfig& old, AppConfig next) {
  // Values are brought within bounds before the checks below, so the record that is checked is the
  // one that gets stored.
  bring_within_bounds(next, BoundsAt::save);
  next.overlay = sanitize_overlay(next.overlay, next.overlay, next.rules);

  if (auto fault = validate_config(next)) return fail(std::move(*fault));
  if (auto fault = check_autopress_consent(next)) return fail(std::move(*fault));
  // The start/stop key is not among these four: a changed one is tried out by registering it
  // below.
  for (const std::string* text :
       {&next.price.shortcut, &next.overlay.shortcut, &next.notes.shortcut, &next.stash.shortcut}) {
    if (!parse_shortcut(*text)) return fail(*text + " can't be used here. Pick another key.");
  }

  const bool toggle_changed = toggle_key_changed(old.toggle_shortcut, next.toggle_shortcut);
  if (toggle_changed) {
    // The last step that can refuse before the file is written. The old key has not been
    // unregistered yet, so a refusal leaves it as it was.
    if (auto registered = shell.register_toggle_key(next.toggle_shortcut); !registered) {
      return registered;
    }
  }

  // What the callback needs from `next` is worked out here, because `next` is moved into
  // store_settings before the callback runs.
  const bool price_changed = next.price.shortcut != old.price.shortcut;
  // Also true whenever the new record hides the overlay, even with the same shortcut.
  const bool overlay_changed = next.overlay.shortcut != old.overlay.shortcut || !next.overlay.shown;
  // Notes and stash are compared as whole records, so a change to any compared field clears their
  // busy flag, not just a new shortcut.
  const bool notes_changed = !(next.notes == old.notes);
  const bool stash_changed = !(next.stash == old.stash);
  const std::string new_toggle = next.toggle_shortcut;
  return store_settings(shared, std::move(next), UnsavedChange::dropped, [&](bool written) {
    // For a change from F5 to F6, a written file drops F5 and a failed write drops F6.
    if (toggle_changed) {
      // Keep exactly one start/stop key: the one the settings file names.
      (void)shell.unregister_shortcut(written ? old.toggle_shortcut : new_toggle);
    }
    // After a failed write the old shortcuts stay in force, so their busy flags stay too.
    if (!written) return;
    if (toggle_changed) clear_busy(shared, ShortcutSlot::toggle);
    if (price_changed) clear_busy(shared, ShortcutSlot::price);
    if (overlay_changed) clear_busy(shared, ShortcutSlot::overlay);
    if (notes_changed) clear_busy(shared, ShortcutSlot::notes);
    if (stash_changed) clear_busy(shared, ShortcutSlot::stash);
  });
}

Result<void> save_page_settings(Shared& shared, ShellServices& shell, AppConfig page, std::uint64_t revision) {
  LockGuard write(shared.settings.settings_write_lock);
  // Compared under the write lock, which raise_settings_revision also requires, so the number
  // can't rise between this check and the store. A page that read revision 7 is refused once the
  // counter stands at 8.
  if (revision != shared.settings.settings_revision.load()) return fail(std::string(kStaleRevisionText));
  // A copy, so that no lock on the live record is held while the new one is checked and written.
  const AppConfig old = shared.settings.app_settings.copy();

  AppConfig next = std::move(page);
  // The HUD layout and the notes side come from the live record, so a page holding older values
  // can't move them back.
  next.hud = old.hud;
  // Once set, the flag stays set: a page that still sends false does not bring the welcome guide
  // back.
  next.welcomed = old.welcomed || next.welcomed;
  next.notes.left = old.notes.left;
  next.overlay = sanitize_overlay(next.overlay, old.overlay, next.rules);
  return replace_settings(shared, shell, old, std::move(next));
}

Result<void> mark_welcomed(Shared& shared, ShellServices& shell) {
  // No revision is asked for: the record is read afresh under the lock and only this flag is
  // edited. It still passes through all the checks of replace_settings, so it can fail like a
  // page's save.
  LockGuard write(shared.settings.settings_write_lock);
  const AppConfig old = shared.settings.app_settings.copy();
  AppConfig next = old;
  next.welcomed = true;
  return replace_settings(shared, shell, old, std::move(next));
}

void raise_settings_revision(Shared& shared) { shared.settings.settings_revision.fetch_add(1); }

void emit_config(EventSender& events) { (void)emit(events, "config"); }

namespace {

CommandAnswer unit_answer(const Result<void>& done) {
  return done ? CommandAnswer::null() : CommandAnswer::error(done.error());
}

// Runs a body that needs the shared state, answering the state's absence.
template <class F>
CommandAnswer with_state(CommandHost& host, const CommandCall& call, F&& body) {
  // The local shared pointer keeps the state alive until the body returns. The double dereference
  // below goes through the Result, then the pointer.
  auto shared = command_state(host, call);
  if (!shared) return CommandAnswer::error(shared.error());
  return body(**shared);
}

}  // namespace

CommandAnswer get_config_command(CommandHost& host, const CommandCall& call) {
  return with_state(host, call, [](Shared& shared) {
    AppConfig copy = shared.settings.app_settings.copy();
    return CommandAnswer::json(answer_config(copy));
  });
}

CommandAnswer config_revision_command(CommandHost& host, const CommandCall& call) {
  return with_state(host, call, [](Shared& shared) {
    return CommandAnswer::json(std::to_string(shared.settings.settings_revision.load()));
  });
}

CommandAnswer save_config_command(CommandHost& host, const CommandCall& call) {
  return with_state(host, call, [&](Shared& shared) {
    // Arguments are unpacked in this order, so a call lacking both is told about "config" first.
    auto config = command_arg<AppConfig>(call, "config");
    if (!config) return CommandAnswer::error(config.error());
    auto revision = command_arg<std::uint64_t>(call, "revision");
    if (!revision) return CommandAnswer::error(revision.error());
    return unit_answer(save_page_settings(shared, host.shell(), std::move(*config), *revision));
  });
}

CommandAnswer welcomed_command(CommandHost& host, const CommandCall& call) {
  return with_state(host, call, [&](Shared& shared) { return unit_answer(mark_welcomed(shared, host.shell())); });
}

CommandAnswer set_words_command(CommandHost& host, const CommandCall& call) {
  return with_state(host, call, [&](Shared& shared) {
    auto words = command_arg<std::map<std::string, std::string>>(call, "words");
    if (!words) return CommandAnswer::error(words.error());
    // The new words are in place before the tray is asked to translate itself.
    shared.words.replace(std::move(*words));
    host.shell().translate_tray();
    return CommandAnswer::null();
  });
}

CommandAnswer open_config_folder_command(CommandHost& host, const CommandCall& call) {
  return with_state(host, call, [](Shared& shared) {
    auto folder = shared.settings.settings_path.parent_path();
    // A bare "config.json" has no parent path and ends here.
    if (folder.empty()) return CommandAnswer::error(std::string(kNoSettingsFolderText));
    return unit_answer(open_folder(folder));
  });
}

CommandAnswer reset_rules_to_defaults_command(CommandHost& host, const CommandCall& call) {
  return with_state(host, call, [](Shared& shared) {
    AppConfig copy = shared.settings.app_settings.copy();
    // Only the copy is edited, so the live rules stay until the page saves.
    copy.rules = default_rules();
    return CommandAnswer::json(answer_config(copy));
  });
}

std::span<const CommandEntry> settings_commands() {
  // Static, because the returned span points into this array after the call has ended.
  static constexpr std::array kEntries{
      CommandEntry{{"get_config", CommandKind::sync}, get_config_command},
      CommandEntry{{"config_revision", CommandKind::sync}, config_revision_command},
      CommandEntry{{"save_config", CommandKind::sync}, save_config_command},
      CommandEntry{{"welcomed", CommandKind::sync}, welcomed_command},
      CommandEntry{{"set_words", CommandKind::sync}, set_words_command},
      CommandEntry{{"open_config_folder", CommandKind::sync}, open_config_folder_command},
      CommandEntry{{"reset_rules_to_defaults", CommandKind::sync}, reset_rules_to_defaults_command},
  };
  return kEntries;
}

}  // namespace brindlet
