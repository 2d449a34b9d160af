// The player's stored sign-in: one secret per target name, kept by the
// desktop's own secret store, never in a file of ours.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace brindlet {

class CredentialStore {
 public:
  virtual ~CredentialStore() = default;
  // The secret stored under `target` when it is non-empty valid UTF-8;
  // nothing otherwise, also when the store cannot be reached.
  virtual std::optional<std::string> read(std::string_view target) = 0;
  // Replaces the secret under `target`. A store that refuses is not
  // reported: the sign-in then lasts for this run only.
  virtual void store(std::string_view target, std::string_view secret) = 0;
  // Removes the secret under `target`; nothing when there is none.
  virtual void clear(std::string_view target) = 0;
  // Ends the calls waiting now and has every later one give up at once (a
  // read then finds nothing), for good: for the quit, which must not wait on
  // a keyring prompt that nobody answers. Any thread may call it.
  virtual void cancel_calls() {}
};

// The desktop's secret store.
CredentialStore& system_credentials();
// The desktop's secret store through a handle of its own, whose
// cancel_calls ends only the calls made through it.
std::unique_ptr<CredentialStore> own_system_credentials();

}  // namespace brindlet
