/*
 * Answers the main page's account commands from the shared account state. Sign-in, sign-out, sync
 * and choose build a request and pass it to one helper, which hands it to the worker; the others
 * read the published view or touch a flag directly. Each command must first get the shared state,
 * and a failure there becomes its error answer. A table at the end ties the command names to these
 * functions.
 */
#include "account/account_commands.h"

#include <array>
#include <utility>
#include <vector>

#include "account/account_part.h"
#include "account/account_view.h"
#include "account/sync_kind.h"

namespace brindlet {

namespace {

// The null answer tells only that the request was handed on. What comes of it is not part of the
// answer, so a caller must not take null as proof that the sign-in or sync took place.
CommandAnswer send_request(CommandHost& host, const CommandCall& call, account::AccountRequest request) {
  auto shared = command_state(host, call);
  if (!shared) return CommandAnswer::error(shared.error());
  account::send_account_request((*shared)->account, std::move(request));
  return CommandAnswer::null();
}

}  // namespace

CommandAnswer account_view_command(CommandHost& host, const CommandCall& call) {
  auto shared = command_state(host, call);
  if (!shared) return CommandAnswer::error(shared.error());
  // Copied under the lock, written after it is let go.
  const account::AccountView view = (*shared)->account.view.with([](const account::AccountView& v) { return v; });
  return CommandAnswer::json(account::write_account_view(view));
}

CommandAnswer account_asked_for_command(CommandHost& host, const CommandCall& call) {
  auto shared = command_state(host, call);
  if (!shared) return CommandAnswer::error(shared.error());
  // Reading and clearing are one atomic step. With a separate load and store, a link arriving
  // between the two would be wiped without being reported.
  const bool asked = (*shared)->account.sign_in_asked.exchange(false);
  return CommandAnswer::json(asked ? "true" : "false");
}

CommandAnswer account_sign_in_command(CommandHost& host, const CommandCall& call) {
  return send_request(host, call, account::SignInRequest{});
}

CommandAnswer account_stop_command(CommandHost& host, const CommandCall& call) {
  auto shared = command_state(host, call);
  if (!shared) return CommandAnswer::error(shared.error());
  (*shared)->account.sign_in_stop.store(true);
  return CommandAnswer::null();
}

CommandAnswer account_sign_out_command(CommandHost& host, const CommandCall& call) {
  return send_request(host, call, account::SignOutRequest{});
}

CommandAnswer account_sync_command(CommandHost& host, const CommandCall& call) {
  return send_request(host, call, account::SyncNowRequest{});
}

// Both arguments are read before anything is sent, so a bad "on" cannot leave a half-made choice
// behind. "kinds" is read first, so its error is the one given when both are faulty.
CommandAnswer account_choose_command(CommandHost& host, const CommandCall& call) {
  auto kinds = command_arg<std::vector<account::SyncKind>>(call, "kinds");
  if (!kinds) return CommandAnswer::error(kinds.error());
  auto on = command_arg<bool>(call, "on");
  if (!on) return CommandAnswer::error(on.error());
  return send_request(host, call, account::ChooseRequest{std::move(*kinds), *on});
}

std::span<const CommandEntry> account_commands() {
  // Static because the returned span only points at the entries; a plain local array would be gone
  // once the function returns.
  static constexpr std::array kEntries{
      CommandEntry{{"account_view", CommandKind::sync}, account_view_command},
      CommandEntry{{"account_asked_for", CommandKind::sync}, account_asked_for_command},
      CommandEntry{{"account_sign_in", CommandKind::sync}, account_sign_in_command},
      CommandEntry{{"account_stop", CommandKind::sync}, account_stop_command},
      CommandEntry{{"account_sign_out", CommandKind::sync}, account_sign_out_command},
      CommandEntry{{"account_sync", CommandKind::sync}, account_sync_command},
      CommandEntry{{"account_choose", CommandKind::sync}, account_choose_command},
  };
  return kEntries;
}

}  // namespace brindlet
