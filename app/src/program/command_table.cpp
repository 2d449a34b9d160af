/*
 * Joins the subsystems' spans of command entries into one list and answers calls by name from it.
 * The joined list and the list of infos copied from it are built on first use and not changed
 * afterwards, so a pointer to an entry stays good for a task that runs later. A call is looked up
 * by name, then run in place when its command is synchronous, or as a task on the pool otherwise.
 * Both ways end in the same step, which runs the body and sends its answer.
 */
#include "program/command_table.h"

#include <array>
#include <string>
#include <vector>

#include "account/account_commands.h"
#include "account/reports.h"
#include "builds/build_edit_commands.h"
#include "builds/build_files_commands.h"
#include "builds/build_switch.h"
#include "builds/builds_found_commands.h"
#include "builds/builds_view.h"
#include "builds/skill_keys.h"
#include "helper/auto_commands.h"
#include "helper/auto_status.h"
#include "helper/hud_commands.h"
#include "market/market_commands.h"
#include "market/market_mods_commands.h"
#include "market/market_visit.h"
#include "overlay/notes_commands.h"
#include "overlay/overlay_commands.h"
#include "overlay/stash_commands.h"
#include "overlay/stash_find.h"
#include "recap/log_view_commands.h"
#include "searches/search_commands.h"
#include "settings/autostart_commands.h"
#include "settings/settings_commands.h"
#include "shell/version.h"
#include "trade/price_card_commands.h"
#include "trade/price_commands.h"
#include "trade/price_mods_commands.h"
#include "trade/trade_data_refresh.h"
#include "trade/trade_links.h"
#include "update/install.h"
#include "update/update_commands.h"

namespace brindlet {

namespace {

// The program's command names run from 7 characters ("leagues") to 23
// ("reset_rules_to_defaults"). Any page script can send any text as a name:
// one outside that range is refused at once, without a search of the table.
constexpr std::size_t kShortestName = 7;
// Both bounds are inclusive. A command with a name outside them would sit in the table and still
// not be found, so a new name that is shorter or longer has to move its bound too.
constexpr std::size_t kLongestName = 23;

CommandAnswer app_version_command(CommandHost&, const CommandCall&) {
  return CommandAnswer::json(to_json_text(std::string(kAppVersion)));
}

std::span<const CommandEntry> program_commands() {
  static constexpr std::array kEntries{
      CommandEntry{{"app_version", CommandKind::sync}, app_version_command},
  };
  return kEntries;
}

// The subsystems' spans in one list, made once.
const std::vector<CommandEntry>& table() {
  // The lambda runs on the first call only, and threads that arrive during it wait until the list
  // is complete.
  static const std::vector<CommandEntry> joined = [] {
    std::vector<CommandEntry> all;
    for (auto span :
         {program_commands(),       settings_commands(),     autostart_commands(),   auto_commands(),
          trade_link_commands(),    price_window_commands(), search_commands(),      price_mods_commands(),
          trade_data_commands(),    auto_status_commands(),  hud_commands(),         overlay_commands(),
          notes_commands(),         stash_list_commands(),   stash_find_commands(),  price_card_commands(),
          market_search_commands(), market_visit_commands(), market_mods_commands(), build_edit_commands(),
          build_files_commands(),   skill_keys_commands(),   builds_view_commands(), build_switch_commands(),
          builds_found_commands(),  recap_commands(),        account_commands(),     report_commands(),
          update_commands(),        install_commands()}) {
      all.insert(all.end(), span.begin(), span.end());
    }
    return all;
  }();
  return joined;
}

// The infos are copied into a vector of their own because registered_commands hands out a span,
// which needs them side by side in memory.
const std::vector<CommandInfo>& infos() {
  static const std::vector<CommandInfo> listed = [] {
    std::vector<CommandInfo> out;
    for (const CommandEntry& entry : table()) out.push_back(entry.info);
    return out;
  }();
  return listed;
}

const CommandEntry* find_command(std::string_view name) {
  if (name.size() < kShortestName || name.size() > kLongestName) return nullptr;
  // The search goes from the front and stops at the first match, so if two spans held the same
  // name, the one joined earlier would win.
  for (const CommandEntry& entry : table()) {
    if (entry.info.name == name) return &entry;
  }
  return nullptr;
}

void run_and_answer(const CommandEntry& entry, CommandHost& host, CommandCall& call) {
  CommandAnswer answer = entry.body(host, call);
  // An answer of kind `later` is not sent here. The responder is tested first because a call may
  // come without one.
  if (call.respond && answer.kind != CommandAnswer::Kind::later) call.respond(std::move(answer));
}

}  // namespace

std::span<const CommandInfo> registered_commands() { return infos(); }

bool dispatch_command(CommandHost& host, CommandCall call) {
  const CommandEntry* entry = find_command(call.name);
  if (!entry) return false;
  if (entry->info.kind == CommandKind::sync) {
    run_and_answer(*entry, host, call);
  } else {
    // The task owns the call by move, since dispatch_command may return before it runs. The entry
    // lives in the static table, but the host is held by reference and must outlive the task.
    host.tasks().spawn([entry, &host, call = std::move(call)]() mutable { run_and_answer(*entry, host, call); });
  }
  return true;
}

}  // namespace brindlet
