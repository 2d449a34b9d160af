// The "account" worker's state. The worker thread owns it whole, so nothing
// in it is locked; other threads reach the account only through
// Shared::account (see account/account_part.h).
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>

#include "account/account_file.h"
#include "account/account_part.h"
#include "net/http_client.h"
#include "platform/credentials.h"
#include "shell/events.h"
#include "shell/shared.h"
#include "shell/shell_services.h"

namespace brindlet {

// The account's clocks. Tests give their own, so that waits of minutes
// pass in no time.
class AccountClock {
 public:
  virtual ~AccountClock() = default;
  // For the worker's timers.
  virtual std::chrono::steady_clock::time_point monotonic() { return std::chrono::steady_clock::now(); }
  // Milliseconds since 1970 (UTC), for what the account file and the
  // service are told.
  virtual std::int64_t system_ms();
  std::uint64_t system_seconds() {
    auto ms = system_ms();
    return ms < 0 ? 0 : static_cast<std::uint64_t>(ms / 1000);
  }
};

AccountClock& system_account_clock();

// The waits of the worker; tests shorten them.
struct AccountWaits {
  std::chrono::milliseconds request_wait{5000};              // a loop pass waits this long for requests
  std::chrono::milliseconds sign_in_wait{300000};            // the browser's time to come back
  std::chrono::milliseconds apply_wait{20000};               // the main thread's time to apply pulled settings
  std::chrono::milliseconds callback_connection_wait{2000};  // one browser connection's time to send its request
};

// What the worker reaches outside itself: the windows' events, the desktop
// shell (its main thread, the main window), the secret store and the clocks.
struct AccountHost {
  EventSender& events;
  ShellServices& shell;
  CredentialStore& credentials;
  AccountClock& clock;
  AccountWaits waits;
};

struct AccountService {
  AccountService(AccountHost host, Shared& shared, HttpClient client)
      : host(host), shared(shared), client(std::move(client)) {}

  AccountHost host;
  Shared& shared;
  HttpClient client;  // 20 s for a whole exchange

  // Shared::account.config at the worker's start.
  account::AccountConfig config;
  std::filesystem::path file_path;  // account.json
  std::string credential_target;    // the identifier + "/account"

  // The record of the signed-in account; present exactly while someone is.
  std::optional<account::Saved> current;
  // The record kept while nobody is signed in, so that the same account
  // signing in again keeps its sync bookkeeping.
  std::optional<account::Saved> kept;

  std::optional<std::string> refresh_token;
  std::optional<std::string> id_token;
  std::uint64_t id_token_expiry = 0;  // seconds since 1970

  std::chrono::steady_clock::time_point sync_due{};
  std::chrono::seconds retry_interval{15};
  std::optional<std::chrono::steady_clock::time_point> fast_window_end;
  bool sync_failed = false;
  std::int64_t clock_offset = 0;  // the service's clock minus this PC's, seconds

  // `current` when present, else `kept`.
  account::Saved* record() { return current ? &*current : kept ? &*kept : nullptr; }
};

}  // namespace brindlet
