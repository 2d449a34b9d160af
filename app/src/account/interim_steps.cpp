// Stand-in bodies for the account steps whose own files are still being
// written (the sign-in, the sign-out, questions, the sync step and the
// desktop's secret store), so that the worker links and runs. Each does the
// least that keeps the worker's promises: nothing is sent anywhere and no
// secret is kept. This file goes when the real bodies arrive.
#include <filesystem>
#include <system_error>

#include "account/account_worker.h"
#include "account/questions.h"
#include "account/sign_in.h"
#include "account/sync_cycle.h"
#include "account/tokens.h"
#include "platform/credentials.h"

namespace brindlet {

void handle_sign_in(AccountService& service) {
  // Signed in already: only a sync due at once, with the quick checks after.
  if (!service.current) return;
  service.sync_due = service.host.clock.monotonic();
  service.fast_window_end = service.sync_due + std::chrono::seconds(900);
}

void handle_sign_out(AccountService& service) {
  service.refresh_token.reset();
  service.id_token.reset();
  service.host.credentials.clear(service.credential_target);
  service.current.reset();
  service.kept.reset();
  std::error_code ignored;
  std::filesystem::remove(service.file_path, ignored);
  publish_view(service, account::SignInState::out,
               ViewChanges{account::SyncState::idle, std::optional<std::uint64_t>{}, std::optional<std::string>{}});
}

void handle_ask(AccountService&, account::AskRequest request) {
  (void)request.reply.send(fail("Can't reach your account right now. Try again in a moment."));
}

std::vector<account::LocalPrint> local_prints(AccountService&) { return {}; }

void sync_now(AccountService&) {}

namespace {

class NoCredentials : public CredentialStore {
 public:
  std::optional<std::string> read(std::string_view) override { return std::nullopt; }
  void store(std::string_view, std::string_view) override {}
  void clear(std::string_view) override {}
};

}  // namespace

CredentialStore& system_credentials() {
  static NoCredentials none;
  return none;
}

}  // namespace brindlet
