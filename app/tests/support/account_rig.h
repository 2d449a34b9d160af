// An account worker's state for tests of the signed-in calls: a real HTTP
// client against the stand-in maker's service, a fixed system clock, the
// secret store in memory, and "user-1" signed in with a refresh token the
// service knows.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "account/account_service.h"
#include "fake_account_service.h"
#include "shell/events.h"
#include "shell/shared.h"
#include "support/fake_credentials.h"
#include "support/fake_shell.h"

namespace brindlet::testing {

class FixedAccountClock : public AccountClock {
 public:
  std::int64_t system_ms() override { return ms; }
  std::int64_t ms = 1798761600000;  // Fri, 01 Jan 2027 00:00:00 GMT
};

struct AccountRig {
  static constexpr const char* kTarget = "brindlet-test/account";
  static constexpr const char* kRefresh = "rt-seed";

  explicit AccountRig(const std::string& settings_path = "/nonexistent/brindlet/config.json")
      : owner(std::make_shared<Shared>(settings_path)),
        shared(*owner),
        service(AccountHost{events, shell, credentials, clock, {}}, shared, client()) {
    shared.account.config = {site.base(), site.client_id(), site.base()};
    service.config = shared.account.config;
    service.credential_target = kTarget;
    fake_account::IdClaims claims = site.claims();
    claims.exp = clock.system_seconds() + 3600;
    site.set_claims(claims);
    site.add_refresh_token(kRefresh);
    service.refresh_token = kRefresh;
    credentials.store(kTarget, kRefresh);
    account::Saved record;
    record.app = "0.1.29";
    record.user = "user-1";
    record.name = "Ada Lovelace";
    service.current = record;
  }

  static HttpClient client() {
    auto built = build_http_client(kAccountHttpSeconds);
    if (!built) std::abort();
    return std::move(*built);
  }

  fake_account::FakeAccountService site;
  RecordingEventSender events;
  FakeShell shell;
  FakeCredentials credentials;
  FixedAccountClock clock;
  std::shared_ptr<Shared> owner;  // for a command host
  Shared& shared;
  AccountService service;
};

}  // namespace brindlet::testing
