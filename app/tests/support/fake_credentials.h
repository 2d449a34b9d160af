// A secret store in memory, for tests of the account worker.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

#include "base/mutex.h"
#include "platform/credentials.h"

namespace brindlet::testing {

class FakeCredentials : public CredentialStore {
 public:
  std::optional<std::string> read(std::string_view target) override {
    LockGuard guard(lock_);
    auto it = secrets_.find(std::string(target));
    if (it == secrets_.end() || it->second.empty()) return std::nullopt;
    return it->second;
  }
  void store(std::string_view target, std::string_view secret) override {
    LockGuard guard(lock_);
    if (refuses_) return;
    secrets_[std::string(target)] = std::string(secret);
  }
  void clear(std::string_view target) override {
    LockGuard guard(lock_);
    secrets_.erase(std::string(target));
  }

  // What is stored under `target`, as stored.
  std::optional<std::string> stored(std::string_view target) const {
    LockGuard guard(lock_);
    auto it = secrets_.find(std::string(target));
    if (it == secrets_.end()) return std::nullopt;
    return it->second;
  }
  // A store that takes nothing, like a desktop without a secret service.
  void refuse_stores(bool refuses) {
    LockGuard guard(lock_);
    refuses_ = refuses;
  }

 private:
  mutable Mutex lock_;
  std::map<std::string, std::string> secrets_ GUARDED_BY(lock_);
  bool refuses_ GUARDED_BY(lock_) = false;
};

}  // namespace brindlet::testing
