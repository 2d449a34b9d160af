/*
 * Sends each request for the account worker to its handler by its type. A sync request runs
 * nothing here: it only moves the due time to now, and a changed choice of kinds does the same
 * after saving.
 */
#include "account/account_requests.h"

#include <algorithm>
#include <type_traits>
#include <utility>
#include <variant>

#include "account/account_store.h"
#include "account/account_worker.h"
#include "account/questions.h"
#include "account/sign_in.h"
#include "account/tokens.h"

namespace brindlet {

void choose_kinds(AccountService& service, const account::ChooseRequest& choose) {
  if (!service.current) return;
  std::vector<account::SyncKind>& off = service.current->off;
  // Removing first serves both directions: for on it is the whole change, and for off it keeps a
  // kind already listed from being listed again. With A and B off, switching B and C off gives A,
  // B, C.
  for (account::SyncKind kind : choose.kinds) std::erase(off, kind);
  if (!choose.on) off.insert(off.end(), choose.kinds.begin(), choose.kinds.end());
  save_account_file(*service.current, service.file_path);
  service.sync_due = service.host.clock.monotonic();
  publish_view(service);
}

void handle_account_request(AccountService& service, account::AccountRequest request) {
  std::visit(
      [&](auto& message) {
        using Message = std::decay_t<decltype(message)>;
        if constexpr (std::is_same_v<Message, account::SignInRequest>) {
          handle_sign_in(service);
        } else if constexpr (std::is_same_v<Message, account::SignOutRequest>) {
          handle_sign_out(service);
        } else if constexpr (std::is_same_v<Message, account::SyncNowRequest>) {
          service.sync_due = service.host.clock.monotonic();
        } else if constexpr (std::is_same_v<Message, account::ChooseRequest>) {
          choose_kinds(service, message);
        } else {
          // A request type added without a branch of its own stops the build here instead of being
          // handled as a question.
          static_assert(std::is_same_v<Message, account::AskRequest>);
          handle_ask(service, std::move(message));
        }
      },
      request);
}

}  // namespace brindlet
