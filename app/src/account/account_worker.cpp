#include "account/account_worker.h"

#include <utility>

#include "account/account_view.h"

namespace brindlet {

void publish_view(AccountService& service, std::optional<account::SignInState> person, ViewChanges changes) {
  const account::Saved* current = service.current ? &*service.current : nullptr;
  account::AccountView copy = service.shared.account.view.with([&](account::AccountView& view) {
    view.name = current ? current->name : std::nullopt;
    view.email = current ? current->email : std::nullopt;
    view.off = current ? current->off : std::vector<account::SyncKind>{};
    view.person = person ? *person : current ? account::SignInState::in : account::SignInState::out;
    if (changes.syncing) view.syncing = *changes.syncing;
    if (changes.synced_at) view.synced_at = *changes.synced_at;
    if (changes.problem) view.problem = *changes.problem;
    return view;
  });
  emit_account(service.host.events, copy);
}

void emit_account(EventSender& events, const account::AccountView& view) {
  (void)emit_text(events, "account", account::write_account_view(view));
}

}  // namespace brindlet
