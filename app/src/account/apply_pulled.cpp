#include "account/apply_pulled.h"

#include <array>
#include <optional>
#include <string>
#include <utility>
#include <variant>

#include "account/body_print.h"
#include "account/synced_bodies.h"
#include "base/mutex.h"
#include "settings/settings_commands.h"

namespace brindlet {

namespace {

using account::Applied;
using account::Arrived;
using account::OwnKey;
using account::OwnKeys;
using account::Settings;
using account::SyncKind;
using account::Triggers;

// Which synced shortcuts keep this PC's key in place of the pulled one.
struct KeptKeys {
  bool toggle = false;
  bool price = false;
  bool overlay = false;
};

// In the order they are tried: as few of this PC's keys as will do, the
// start/stop key before the price key before the overlay key.
constexpr std::array<KeptKeys, 8> kChoices{{
    {false, false, false},
    {true, false, false},
    {false, true, false},
    {false, false, true},
    {true, true, false},
    {true, false, true},
    {false, true, true},
    {true, true, true},
}};

SyncKind kind_of(const Arrived& item) {
  return std::holds_alternative<Settings>(item.body) ? SyncKind::settings : SyncKind::triggers;
}

// Whether this PC's body of an item's kind is no longer the one the cycle
// started from: the player changed something while the sync ran.
bool changed_here(const AppConfig& live, std::span<const Arrived> items) {
  for (const Arrived& item : items) {
    if (account::push_item(kind_of(item), live, item.own_keys) != item.before) return true;
  }
  return false;
}

// Keeps this PC's key for one shortcut: the pair remembers which synced key
// it stands in for.
void keep_own_key(bool keep, std::string& pulled, const std::string& ours, std::optional<OwnKey>& slot) {
  if (!keep) return;
  slot = OwnKey{ours, pulled};
  pulled = ours;
}

// The members a settings body carries, put into `config`; the overlay's
// hidden list stays (it comes with the triggers). Answers the own keys of
// the choice. The volume is lowered when the record is replaced.
OwnKeys put_settings(AppConfig& config, Settings pulled, const KeptKeys& choice) {
  OwnKeys own_keys;
  keep_own_key(choice.toggle, pulled.toggle_shortcut, config.toggle_shortcut, own_keys[0]);
  keep_own_key(choice.price, pulled.price.shortcut, config.price.shortcut, own_keys[1]);
  keep_own_key(choice.overlay, pulled.overlay.shortcut, config.overlay.shortcut, own_keys[2]);
  config.toggle_shortcut = std::move(pulled.toggle_shortcut);
  config.game_picture = pulled.game_picture;
  config.volume = pulled.volume;
  config.price = std::move(pulled.price);
  pulled.overlay.hidden = std::move(config.overlay.hidden);
  config.overlay = std::move(pulled.overlay);
  return own_keys;
}

// The members a triggers body carries; the overlay's placement stays.
void put_triggers(AppConfig& config, const Triggers& pulled) {
  config.rules = pulled.rules;
  config.overlay.hidden = pulled.hidden;
  config.autopress_acknowledged = pulled.autopress_acknowledged;
}

}  // namespace

bool apply_synced(Shared& shared, ShellServices& shell, std::span<const Arrived> items, Applied& applied) {
  if (items.empty()) return true;
  for (const KeptKeys& choice : kChoices) {
    const AppConfig old = shared.settings.app_settings.copy();
    // `again` is never cleared: a later item applied alone must not hide
    // that an earlier one was skipped for a change made here.
    if (changed_here(old, items)) {
      applied.again = true;
      return true;
    }

    AppConfig next = old;
    std::optional<OwnKeys> own_keys;
    for (const Arrived& item : items) {
      if (const auto* settings = std::get_if<Settings>(&item.body)) {
        own_keys = put_settings(next, *settings, choice);
      } else {
        put_triggers(next, std::get<Triggers>(item.body));
      }
    }
    if (auto replaced = replace_settings(shared, shell, old, std::move(next)); !replaced) {
      applied.problem = replaced.error();
      continue;
    }
    raise_settings_revision(shared);

    const AppConfig now = shared.settings.app_settings.copy();
    for (const Arrived& item : items) {
      applied.done.push_back(
          {item.kind, item.version, account::body_print(*account::push_item(kind_of(item), now, own_keys))});
    }
    if (own_keys) applied.own_keys = std::move(own_keys);
    return true;
  }
  return false;
}

void apply_pulled(Shared& shared, EventSender& events, ShellServices& shell, std::vector<Arrived> arrived,
                  std::shared_ptr<ApplyHandOff> hand_off, Sender<Applied> reply) {
  bool applied_any = false;
  {
    Applied applied;
    LockGuard write(shared.settings.settings_write_lock);
    if (!hand_off || !hand_off->abandoned) {
      if (apply_synced(shared, shell, arrived, applied)) {
        applied.problem.reset();
      } else if (arrived.size() >= 2) {
        // Whatever can be used of the batch is used: each item alone.
        int failed = 0;
        for (const Arrived& item : arrived) {
          if (!apply_synced(shared, shell, std::span(&item, 1), applied)) ++failed;
        }
        if (failed == 0) applied.problem.reset();
      }
    }
    // Sent before the lock is let go: a cycle that gives up takes the lock
    // to mark the hand-off, then looks once more for this answer.
    applied_any = !applied.done.empty();
    (void)reply.send(std::move(applied));
  }
  if (applied_any) emit_config(events);
}

}  // namespace brindlet
