#include "account/sync_cycle.h"

#include <algorithm>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "account/account_store.h"
#include "account/account_worker.h"
#include "account/apply_pulled.h"
#include "account/backend_call.h"
#include "account/body_print.h"
#include "account/sync_answers.h"
#include "account/sync_plan.h"
#include "account/sync_pull.h"
#include "account/sync_push.h"
#include "account/tokens.h"
#include "base/channel.h"
#include "base/mutex.h"
#include "base/store_file.h"

namespace brindlet {

using account::SyncKind;

namespace {

inline constexpr const char* kNotUsedHereText = "Some of what you set on your other PC can't be used here. ";

// How a cycle ended.
struct Outcome {
  enum class Kind { success, message, failed, signed_out, stopped };
  Kind kind = Kind::success;
  bool again = false;
  std::string text;  // of a message

  static Outcome of(Kind kind) { return Outcome{kind, false, {}}; }
  static Outcome message(std::string text) { return Outcome{Kind::message, false, std::move(text)}; }
  static Outcome success(bool again) { return Outcome{Kind::success, again, {}}; }
};

Outcome outcome_of(const CallError& error) {
  switch (error.kind) {
    case CallError::Kind::signed_out:
      return Outcome::of(Outcome::Kind::signed_out);
    case CallError::Kind::message:
      return Outcome::message(error.text);
    case CallError::Kind::failed:
      break;
  }
  return Outcome::of(Outcome::Kind::failed);
}

bool quitting(AccountService& service) { return service.shared.quitting.load(); }

bool is_off(const account::Saved& record, SyncKind kind) {
  return std::find(record.off.begin(), record.off.end(), kind) != record.off.end();
}

// The settings as they were before the account's settings or triggers first
// came here, for the player to go back to. A failed copy is no reason to
// hold the sync up.
void keep_settings_before_sync(AccountService& service) {
  const auto& settings = service.shared.settings.settings_path;
  (void)copy_to_store(settings, temporary_path(settings, "before-sync.json"), kTempJson);
}

// Runs the apply on the main thread and waits for its answer. The hand-off
// is marked abandoned before the wait is given up, under the lock the apply
// holds while it changes the settings and answers, so an apply that starts
// later changes nothing; one more look at the channel then takes an answer
// that came just before the mark.
std::optional<account::Applied> apply_on_main(AccountService& service, std::vector<account::Arrived> arrived) {
  auto [sender, receiver] = make_channel<account::Applied>();
  auto hand_off = std::make_shared<ApplyHandOff>();
  auto items = std::make_shared<std::vector<account::Arrived>>(std::move(arrived));
  Shared& shared = service.shared;
  EventSender& events = service.host.events;
  ShellServices& shell = service.host.shell;
  const bool posted = shell.post_to_main([&shared, &events, &shell, items, hand_off, reply = std::move(sender)] {
    apply_pulled(shared, events, shell, std::move(*items), hand_off, reply);
  });
  if (!posted) return std::nullopt;
  if (auto applied = receiver.recv_for(service.host.waits.apply_wait)) return applied;
  // Looked at under the lock: an answer sent by an apply that found the
  // mark would be an empty one, not the apply's.
  LockGuard writing(shared.settings.settings_write_lock);
  hand_off->abandoned = true;
  return receiver.try_recv();
}

Outcome run_kinds(AccountService& service) {
  if (quitting(service)) return Outcome::of(Outcome::Kind::stopped);
  auto status = call_backend(service, CallKind::query, "sync:status", Json::object());
  if (auto* error = std::get_if<CallError>(&status)) return outcome_of(*error);
  auto looked = account::read_looked(std::get<Json>(status));
  if (!looked) return Outcome::of(Outcome::Kind::failed);

  bool again = false;
  std::optional<std::string> text;
  std::vector<account::Arrived> arrived;
  for (SyncKind kind : account::kSyncKinds) {
    if (quitting(service)) return Outcome::of(Outcome::Kind::stopped);
    std::optional<std::string> body = push_items(service, kind);
    if (!body) continue;
    const account::Saved& record = *service.current;
    if (is_off(record, kind)) continue;
    const std::string print = account::body_print(*body);
    auto local = record.here.find(kind);
    const std::uint64_t changed =
        local != record.here.end() ? local->second.changed : service.host.clock.system_seconds();
    auto known = record.known.find(kind);
    const account::SyncStep step = account::decide_sync(kind, account::first_row(*looked, kind),
                                                        known != record.known.end() ? &known->second : nullptr, print,
                                                        account::on_service_clock(changed, service.clock_offset));

    SyncResult result = false;
    switch (step.action) {
      case account::SyncStep::Action::nothing:
        continue;
      case account::SyncStep::Action::push:
        result = push_changes(service, kind, *body, step.base);
        break;
      case account::SyncStep::Action::pull:
        result = pull_changes(service, kind, *body, step.merge, arrived);
        break;
    }
    if (const bool* more = std::get_if<bool>(&result)) {
      again = again || *more;
      continue;
    }
    const CallError& error = std::get<CallError>(result);
    if (error.kind == CallError::Kind::message) {
      text = error.text;
      continue;
    }
    // What the earlier kinds did stays done; what arrived is pulled again
    // by a later cycle.
    return outcome_of(error);
  }

  if (!arrived.empty()) {
    if (quitting(service)) return Outcome::of(Outcome::Kind::stopped);
    const bool first_of_a_kind = std::any_of(arrived.begin(), arrived.end(), [&](const account::Arrived& item) {
      return !service.current->known.contains(item.kind);
    });
    if (first_of_a_kind) keep_settings_before_sync(service);
    std::optional<account::Applied> applied = apply_on_main(service, std::move(arrived));
    if (!applied) return Outcome::of(Outcome::Kind::failed);
    for (const account::AppliedKind& done : applied->done) {
      if (done.kind == SyncKind::settings) service.current->own_keys = applied->own_keys;
      record_synced(service, done.kind, done.version, done.print);
    }
    if (applied->problem) return Outcome::message(kNotUsedHereText + *applied->problem);
    again = again || applied->again;
  }
  if (text) return Outcome::message(*text);
  return Outcome::success(again);
}

void end_cycle(AccountService& service, const Outcome& outcome) {
  if (outcome.kind == Outcome::Kind::stopped) return;
  if (outcome.kind == Outcome::Kind::signed_out) {
    sign_out(service, std::string(kSignInAgainText));
    return;
  }
  const auto now = service.host.clock.monotonic();
  account::CycleEnd end = account::CycleEnd::failed;
  switch (outcome.kind) {
    case Outcome::Kind::success:
      end = outcome.again ? account::CycleEnd::success_again : account::CycleEnd::success;
      break;
    case Outcome::Kind::message:
      end = account::CycleEnd::message;
      break;
    default:
      break;
  }
  const account::NextCycle next = account::next_cycle(end, service.retry_interval, now, service.fast_window_end);
  const bool success = outcome.kind == Outcome::Kind::success;
  service.sync_failed = !success;
  service.sync_due = now + next.delay;
  service.retry_interval = next.retry_interval;
  // The window gives the cycle after a repeated sign-in one close
  // follow-up, for what the other PC sends just after; then it is gone.
  service.fast_window_end.reset();
  if (service.current) save_account_file(*service.current, service.file_path);

  ViewChanges changes;
  if (success) {
    changes.syncing = account::SyncState::done;
    changes.synced_at = std::optional<std::uint64_t>(service.host.clock.system_seconds());
    changes.problem = std::optional<std::string>();
  } else {
    changes.syncing = account::SyncState::failed;
    changes.problem = std::optional<std::string>(
        outcome.kind == Outcome::Kind::message ? outcome.text : std::string(kSyncUnreachableText));
  }
  publish_view(service, std::nullopt, changes);
}

}  // namespace

std::vector<account::LocalPrint> local_prints(AccountService& service) {
  std::vector<account::LocalPrint> prints;
  for (SyncKind kind : account::kSyncKinds) {
    if (auto body = push_items(service, kind)) prints.push_back({kind, account::body_print(*body)});
  }
  return prints;
}

void sync_now(AccountService& service) {
  account::Saved* record = service.record();
  if (!record) return;
  const std::uint64_t now = service.host.clock.system_seconds();
  if (account::take_local_prints(*record, local_prints(service), now)) save_account_file(*record, service.file_path);
  const bool waiting = account::local_change_waiting(*record, now);
  if (!service.current) return;
  const bool due = service.host.clock.monotonic() >= service.sync_due;
  if (!(waiting && !service.sync_failed) && !due) return;

  ViewChanges working;
  working.syncing = account::SyncState::working;
  publish_view(service, std::nullopt, working);
  end_cycle(service, run_kinds(service));
}

}  // namespace brindlet
