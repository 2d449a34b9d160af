/*
 * Finds a command by name in one fixed table and runs its body, at once on the calling thread or
 * as a task, according to its kind. Both ways end in run_and_answer, which hands the answer to the
 * call's respond. Bodies can get the app's state through command_state, which fails until
 * CommandHost::manage has been given one. The same table yields the names and kinds that
 * registered_commands gives out.
 */
#include "commands.h"

#include <array>

#include "autostart_commands.h"
#include "auto_commands.h"
#include "auto_status.h"
#include "hud_commands.h"
#include "overlay_commands.h"
#include "settings_commands.h"
#include "trade_links.h"
#include "version.h"

namespace brindlet {

namespace {

// A command's body: unpacks its arguments with `command_arg`, runs, and
// gives the answer.
using CommandBody = CommandAnswer (*)(CommandHost&, const CommandCall&);

struct CommandEntry {
  CommandInfo info;
  CommandBody body;
};

template <class T>
CommandAnswer answer_json(const T& value) {
  return CommandAnswer::json(to_json_text(value));
}

CommandAnswer app_version(CommandHost&, const CommandCall&) {
  return answer_json(std::string(kAppVersion));
}

// Commands join this table as their subsystems are built.
constexpr std::array kCommands{
    CommandEntry{{"app_version", CommandKind::sync}, app_version},
    CommandEntry{{"get_config", CommandKind::sync}, get_config_command},
    CommandEntry{{"config_revision", CommandKind::sync}, config_revision_command},
    CommandEntry{{"save_config", CommandKind::sync}, save_config_command},
    CommandEntry{{"welcomed", CommandKind::sync}, welcomed_command},
    CommandEntry{{"set_words", CommandKind::sync}, set_words_command},
    CommandEntry{{"open_config_folder", CommandKind::sync}, open_config_folder_command},
    CommandEntry{{"reset_rules_to_defaults", CommandKind::sync}, reset_rules_to_defaults_command},
    CommandEntry{{"start_with_game", CommandKind::async}, start_with_game_command},
    CommandEntry{{"starts_with_game", CommandKind::async}, starts_with_game_command},
    CommandEntry{{"format_key", CommandKind::sync}, format_key_command},
    CommandEntry{{"play_sound", CommandKind::sync}, play_sound_command},
    CommandEntry{{"price_site", CommandKind::async}, price_site_command},
    CommandEntry{{"market_site", CommandKind::async}, market_site_command},
    CommandEntry{{"get_status", CommandKind::sync}, get_status_command},
    CommandEntry{{"set_armed", CommandKind::sync}, set_armed_command},
    CommandEntry{{"detect_hud", CommandKind::async}, detect_hud_command},
    CommandEntry{{"live_view", CommandKind::async}, live_view_command},
    CommandEntry{{"skills_view", CommandKind::async}, skills_view_command},
    CommandEntry{{"overlay_view", CommandKind::async}, overlay_view_command},
};

// Names outside 7 to 23 bytes are turned away before the search. The longest in the table,
// reset_rules_to_defaults, has exactly 23, so a longer one would not be found unless the bound
// grows with it. The entry returned lives as long as the program.
const CommandEntry* find_command(std::string_view name) {
  if (name.size() < 7 || name.size() > 23) return nullptr;
  for (const auto& entry : kCommands) {
    if (entry.info.name == name) return &entry;
  }
  return nullptr;
}

// The body runs even when the call has no respond to take the answer.
void run_and_answer(const CommandEntry& entry, CommandHost& host, CommandCall& call) {
  CommandAnswer answer = entry.body(host, call);
  if (call.respond) call.respond(std::move(answer));
}

// A span of CommandInfo needs the infos side by side, while in kCommands a body follows each one,
// hence the copy.
std::array<CommandInfo, kCommands.size()> make_infos() {
  std::array<CommandInfo, kCommands.size()> out{};
  for (std::size_t i = 0; i < kCommands.size(); ++i) out[i] = kCommands[i].info;
  return out;
}

const std::array<CommandInfo, kCommands.size()> kInfos = make_infos();

}  // namespace

// The first state given stays; later calls change nothing.
void CommandHost::manage(std::shared_ptr<Shared> shared) {
  std::lock_guard guard(lock_);
  if (!shared_) shared_ = std::move(shared);
}

// The caller gets a share of its own, so the state stays alive after the lock is released. Null
// before manage.
std::shared_ptr<Shared> CommandHost::shared() const {
  std::lock_guard guard(lock_);
  return shared_;
}

std::span<const CommandInfo> registered_commands() { return kInfos; }

std::string command_not_found_text(std::string_view name) {
  return "Command " + std::string(name) + " not found";
}

Result<std::shared_ptr<Shared>> command_state(CommandHost& host, const CommandCall& call) {
  auto shared = host.shared();
  if (!shared) {
    return fail("state not managed for field `state` on command `" + call.name +
                "`. The app is still starting; try again in a moment.");
  }
  return shared;
}

// False means that the name is not in the table and respond was not called. True says only that it
// was found: an async command may still be running.
bool dispatch_command(CommandHost& host, CommandCall call) {
  const CommandEntry* entry = find_command(call.name);
  if (!entry) return false;
  if (entry->info.kind == CommandKind::sync) {
    run_and_answer(*entry, host, call);
  } else {
    // The task owns the call but holds the host by reference, so the host must outlive its tasks.
    host.tasks().spawn([entry, &host, call = std::move(call)]() mutable { run_and_answer(*entry, host, call); });
  }
  return true;
}

}  // namespace brindlet
