// The live settings record, held as one snapshot that is published anew at
// each change. A reader that runs often (the engine at every tick, the price
// shortcut at every press) takes the whole snapshot with one pointer under
// the lock, copying nothing, and keeps a record no change can alter under it.
#pragma once

#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

#include "base/lock_rank.h"
#include "base/mutex.h"
#include "base/thread_annotations.h"
#include "game/shortcut.h"
#include "settings/settings.h"

namespace brindlet {

// The settings as they were published, with what is read from them once for
// every reader.
struct SettingsSnapshot {
  explicit SettingsSnapshot(AppConfig record);

  const AppConfig config;
  // The price shortcut as the desktop reads it; none when its text names no
  // key.
  const std::optional<Shortcut> price_shortcut;
};

class LiveSettings {
 public:
  explicit LiveSettings(AppConfig config, LockRank rank = LockRank::unranked, const char* name = "lock")
      : lock_(rank, name), current_(std::make_shared<const SettingsSnapshot>(std::move(config))) {}
  LiveSettings(const LiveSettings&) = delete;
  LiveSettings& operator=(const LiveSettings&) = delete;

  AppConfig copy() const {
    LockGuard guard(lock_);
    return current_->config;
  }

  // The snapshot in place now; a change publishes another and leaves this
  // one as it is.
  std::shared_ptr<const SettingsSnapshot> snapshot() const {
    LockGuard guard(lock_);
    return current_;
  }

  // Runs `f` with the record while holding the lock; answers what `f`
  // answers. An `f` that takes the record as const only reads it; any other
  // changes a copy, which is then published in place of the snapshot.
  template <class F>
  decltype(auto) with(F&& f) {
    if constexpr (std::is_invocable_v<F&&, const AppConfig&>) {
      LockGuard guard(lock_);
      return std::forward<F>(f)(std::as_const(current_->config));
    } else {
      std::shared_ptr<const SettingsSnapshot> old;
      LockGuard guard(lock_);
      AppConfig changed = current_->config;
      if constexpr (std::is_void_v<std::invoke_result_t<F&&, AppConfig&>>) {
        std::forward<F>(f)(changed);
        old = publish(std::move(changed));
      } else {
        auto answer = std::forward<F>(f)(changed);
        old = publish(std::move(changed));
        return answer;
      }
    }
  }

  // The old snapshot is let go after the lock, and lives on with the
  // readers still holding it.
  void replace(AppConfig config) {
    auto next = std::make_shared<const SettingsSnapshot>(std::move(config));
    LockGuard guard(lock_);
    current_.swap(next);
  }

 private:
  // Answers the snapshot taken out, for the caller to let go.
  std::shared_ptr<const SettingsSnapshot> publish(AppConfig config) REQUIRES(lock_) {
    auto next = std::make_shared<const SettingsSnapshot>(std::move(config));
    current_.swap(next);
    return next;
  }

  mutable RankedMutex lock_;
  std::shared_ptr<const SettingsSnapshot> current_ GUARDED_BY(lock_);
};

}  // namespace brindlet
