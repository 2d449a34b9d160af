#include "account/account_worker.h"

#include <chrono>
#include <filesystem>
#include <system_error>
#include <utility>

#include "account/account_requests.h"
#include "account/account_store.h"
#include "account/account_view.h"
#include "account/sync_cycle.h"
#include "net/http_client.h"
#include "platform/threads.h"
#include "shell/version.h"

namespace brindlet {

namespace {

// When config.json was last written, in seconds since 1970; none when that
// can't be read.
std::optional<std::int64_t> settings_written(const std::filesystem::path& path) {
  std::error_code error;
  const auto written = std::filesystem::last_write_time(path, error);
  if (error) return std::nullopt;
  const auto since_1970 = std::chrono::file_clock::to_sys(written).time_since_epoch();
  return std::chrono::floor<std::chrono::seconds>(since_1970).count();
}

}  // namespace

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

std::optional<AccountService> start_account_service(AccountHost host, Shared& shared) {
  auto client = build_http_client(kAccountHttpSeconds, &shared.quitting);
  if (!client) return std::nullopt;
  std::optional<AccountService> started;
  started.emplace(host, shared, std::move(*client));
  AccountService& service = *started;
  service.config = shared.account.config;
  service.file_path = account_file_path(shared.settings.settings_path);
  service.credential_target = std::string(kAppIdentifier) + "/account";
  service.refresh_token = host.credentials.read(service.credential_target);

  // A record without a stored sign-in is kept for the same account's next
  // sign-in; a sign-in without a record shows nobody signed in.
  std::optional<account::Saved> record = read_account_file(service.file_path);
  if (service.refresh_token) {
    service.current = std::move(record);
  } else {
    service.kept = std::move(record);
  }
  service.sync_due = host.clock.monotonic();

  const std::uint64_t change_time =
      account::start_change_time(settings_written(shared.settings.settings_path), host.clock.system_seconds());
  const std::vector<account::LocalPrint> prints = local_prints(service);
  if (account::Saved* in_use = service.record()) {
    account::bring_up_to_date(*in_use, kAppVersion, shared.settings.settings_were_new, prints, change_time);
    save_account_file(*in_use, service.file_path);
  }
  publish_view(service);
  return started;
}

AccountSteps account_steps() { return AccountSteps{handle_account_request, sync_now}; }

void run_account_loop(AccountService& service, Receiver<account::AccountRequest>& receiver, const AccountSteps& steps) {
  std::atomic<bool>& quitting = service.shared.quitting;
  while (!quitting.load()) {
    std::optional<account::AccountRequest> request = receiver.recv_for(service.host.waits.request_wait);
    if (quitting.load()) return;
    if (request) {
      steps.handle(service, std::move(*request));
      // A sign-in that ended because the program quits leaves the rest of
      // the batch and the sync step undone.
      while (!quitting.load()) {
        auto next = receiver.try_recv();
        if (!next) break;
        steps.handle(service, std::move(*next));
      }
      if (quitting.load()) return;
    } else if (receiver.finished()) {
      return;
    }
    steps.sync(service);
  }
}

void run_account_service(AccountHost host, Shared& shared, Receiver<account::AccountRequest> receiver) {
  std::optional<AccountService> service = start_account_service(host, shared);
  if (!service) return;
  run_account_loop(*service, receiver);
}

std::thread start_account_thread(AccountHost host, std::shared_ptr<Shared> shared,
                                 Receiver<account::AccountRequest> receiver) {
  return std::thread([host, shared = std::move(shared), receiver = std::move(receiver)]() mutable {
    name_this_thread("account");
    run_account_service(host, *shared, std::move(receiver));
  });
}

}  // namespace brindlet
