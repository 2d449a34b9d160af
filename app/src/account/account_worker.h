// The "account" worker thread: its start, its loop and the publishing of
// the account view.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "account/account_file.h"
#include "account/account_part.h"
#include "account/account_service.h"
#include "base/channel.h"

namespace brindlet {

// What a step changes of the view besides the person and the record's
// members; an empty member keeps the view's value.
struct ViewChanges {
  std::optional<account::SyncState> syncing;
  std::optional<std::optional<std::uint64_t>> synced_at;
  std::optional<std::optional<std::string>> problem;
};

// Rebuilds the published view from the service (name, e-mail and "off" of
// `current`; the person given, else in or out by `current`), applies
// `changes`, and sends "account" to the main window after the view lock is
// let go.
void publish_view(AccountService& service, std::optional<account::SignInState> person = std::nullopt,
                  ViewChanges changes = {});

// Sends the view as the "account" event to the main window; a failure is dropped.
void emit_account(EventSender& events, const account::AccountView& view);

// The worker's start: builds its HTTP client, reads the stored sign-in and
// account.json, places the record (current with a stored sign-in, kept
// without), brings the record in use up to date with this PC and saves it,
// and publishes the view for the first time. None when no HTTP client can
// be built: then nothing is read or published and the worker ends.
std::optional<AccountService> start_account_service(AccountHost host, Shared& shared);

// What one pass calls: each request taken, then the sync step. The worker's
// own are handle_account_request and sync_now; a test may wrap them to see
// the order of the calls.
struct AccountSteps {
  std::function<void(AccountService&, account::AccountRequest)> handle;
  std::function<void(AccountService&)> sync;
};
AccountSteps account_steps();

// The worker's loop: each pass ends the loop when Shared::quitting is set,
// waits up to `request_wait` for a request, handles it and every further
// one already waiting, in order, then runs the sync step. It also ends when
// the channel has no sender left, and when quitting is found set after a
// wait or after a request, so that a request sent to wake the worker at
// quit, and those still queued, are not handled. Ending saves and
// publishes nothing.
void run_account_loop(AccountService& service, Receiver<account::AccountRequest>& receiver,
                      const AccountSteps& steps = account_steps());

// The thread's whole body: the start, then the loop.
void run_account_service(AccountHost host, Shared& shared, Receiver<account::AccountRequest> receiver);

// Starts the thread "account" with the receiving end of the worker's
// channel. The thread holds `shared` until it ends; what `host` refers to
// must outlive it (the caller joins it).
std::thread start_account_thread(AccountHost host, std::shared_ptr<Shared> shared,
                                 Receiver<account::AccountRequest> receiver);

}  // namespace brindlet
