// The account's part of the live state: how the other threads reach the
// "account" worker. The worker owns everything else of the account on its
// own thread; others only send it requests, read the view it publishes and
// set its two flags.
//
// | lock     | rank  | guards                                              |
// |----------|-------|-----------------------------------------------------|
// | requests | alone | the sending end of the worker's channel, one send   |
// | view     | alone | the published AccountView, one copy or rebuild      |
//
// The two are never held together: `accept_account_link` reads the person
// under the view lock, lets it go and only then sends. The event "account"
// goes out after the view lock is let go.
#pragma once

#include <atomic>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "account/account_view.h"
#include "account/sign_in_parts.h"
#include "account/sync_kind.h"
#include "base/channel.h"
#include "base/guarded.h"
#include "base/lock_rank.h"
#include "base/result.h"

namespace brindlet::account {

struct SignInRequest {};
struct SignOutRequest {};
struct SyncNowRequest {};
// Kinds in the caller's order; a kind may repeat.
struct ChooseRequest {
  std::vector<SyncKind> kinds;
  bool on = false;
};
// A question; the worker sends exactly one answer on `reply`: success or a
// sentence for the player. A request dropped unhandled drops `reply`, which
// the waiting command sees as the end of the channel.
struct AskRequest {
  std::string text;
  Sender<Result<void>> reply;
};

using AccountRequest = std::variant<SignInRequest, SignOutRequest, SyncNowRequest, ChooseRequest, AskRequest>;

// The addresses of the account's two services. Release builds take them
// from the build's configuration, all https; tests hand their stand-ins'.
struct AccountConfig {
  std::string sign_in_base;  // the sign-in service, no "/" at the end; the id token's issuer
  std::string client_id;     // 16 ASCII letters and digits
  std::string service_base;  // the maker's service, no "/" at the end
  // The program always listens on the registered ports; a test that must
  // not meet another run on this PC names ports of its own.
  CallbackPorts callback_ports = kCallbackPorts;
};

struct AccountPart {
  AccountPart() : AccountPart(make_channel<AccountRequest>()) {}
  AccountPart(const AccountPart&) = delete;
  AccountPart& operator=(const AccountPart&) = delete;

  Guarded<Sender<AccountRequest>> requests;
  Guarded<AccountView> view{AccountView{}, LockRank::alone, "account_view"};
  // Set by `account_stop`; the waiting sign-in clears it when it starts and
  // looks at it every 100 ms.
  std::atomic<bool> sign_in_stop{false};
  // Set when the account link arrived; taken by `account_asked_for`.
  std::atomic<bool> sign_in_asked{false};

  // The worker's receiving end, until setup hands it to the worker.
  Receiver<AccountRequest> receiver;

  AccountConfig config;

 private:
  explicit AccountPart(std::pair<Sender<AccountRequest>, Receiver<AccountRequest>> channel)
      : requests(std::move(channel.first), LockRank::alone, "account_requests"), receiver(std::move(channel.second)) {}
};

// Sends a request to the worker under the requests lock. The outcome is not
// looked at: a request sent after the worker ended is dropped.
inline void send_account_request(AccountPart& part, AccountRequest request) {
  part.requests.with([&](const Sender<AccountRequest>& sender) { sender.send(std::move(request)); });
}

}  // namespace brindlet::account
