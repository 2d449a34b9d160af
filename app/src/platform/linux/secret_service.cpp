// The stored sign-in in the desktop's Secret Service (GNOME Keyring,
// KWallet and friends) through libsecret: one item in the default
// collection, found by its target name. The secret never touches a file or
// a log line of ours; a desktop without the service, or one that refuses,
// leaves the sign-in for this run only.
#include "platform/credentials.h"

#include <libsecret/secret.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "base/unicode_text.h"

namespace brindlet {

namespace {

const SecretSchema* account_schema() {
  static const SecretSchema schema = {
      "app.brindlet.Account",
      SECRET_SCHEMA_NONE,
      {{"target", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr,
      nullptr};
  return &schema;
}

// How long one call may wait. A locked keyring asks the player to unlock
// it first; with nobody to answer (no prompter, or the player away) the
// call would wait for ever and hold up the account worker. The quit does
// not wait for the limit: it cancels the calls under way.
constexpr std::chrono::seconds kCallLimit{60};

// The calls of one handle under way, which a quit cancels at once.
class LiveCalls {
 public:
  // False when the handle's calls are cancelled already: the call is then
  // made cancelled, and gives up at once.
  bool enter(GCancellable* call) {
    std::lock_guard<std::mutex> guard(lock_);
    if (cancelled_) return false;
    live_.insert(call);
    return true;
  }
  void leave(GCancellable* call) {
    std::lock_guard<std::mutex> guard(lock_);
    live_.erase(call);
  }
  void cancel_all() {
    std::lock_guard<std::mutex> guard(lock_);
    cancelled_ = true;
    for (GCancellable* call : live_) g_cancellable_cancel(call);
  }

 private:
  std::mutex lock_;
  bool cancelled_ = false;
  std::set<GCancellable*> live_;
};

// Cancels its call once the limit passes, or when its handle's calls are
// cancelled; libsecret then dismisses a prompt it opened.
class CallDeadline {
 public:
  explicit CallDeadline(LiveCalls& calls)
      : calls_(calls), cancellable_(g_cancellable_new()), watcher_([this] { watch(); }) {
    if (!calls_.enter(cancellable_)) g_cancellable_cancel(cancellable_);
  }
  ~CallDeadline() {
    calls_.leave(cancellable_);
    {
      std::lock_guard<std::mutex> guard(lock_);
      done_ = true;
    }
    ended_.notify_all();
    watcher_.join();
    g_object_unref(cancellable_);
  }
  CallDeadline(const CallDeadline&) = delete;
  CallDeadline& operator=(const CallDeadline&) = delete;

  GCancellable* cancellable() const { return cancellable_; }

 private:
  void watch() {
    std::unique_lock<std::mutex> guard(lock_);
    if (!ended_.wait_for(guard, kCallLimit, [this] { return done_; })) g_cancellable_cancel(cancellable_);
  }

  LiveCalls& calls_;
  GCancellable* cancellable_;
  std::mutex lock_;
  std::condition_variable ended_;
  bool done_ = false;
  std::thread watcher_;  // last: it runs once the others are made
};

// Runs one call of the store. A keyring restarted since the last call
// leaves libsecret holding its closed connection, so a call that fails is
// made once more on a fresh one; a call that ran out of time is not. The
// error itself is dropped: the player is shown nothing for it.
template <class Call>
void with_retry(LiveCalls& calls, Call call) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    GError* error = nullptr;
    {
      CallDeadline deadline(calls);
      call(deadline.cancellable(), &error);
    }
    if (!error) return;
    const bool cancelled = g_error_matches(error, G_IO_ERROR, G_IO_ERROR_CANCELLED);
    g_error_free(error);
    if (cancelled) return;
    secret_service_disconnect();
  }
}

class SecretServiceCredentials : public CredentialStore {
 public:
  std::optional<std::string> read(std::string_view target) override {
    const std::string name(target);
    std::optional<std::string> secret;
    with_retry(calls_, [&](GCancellable* cancellable, GError** error) {
      SecretValue* value =
          secret_password_lookup_binary_sync(account_schema(), cancellable, error, "target", name.c_str(), nullptr);
      if (!value) return;
      gsize length = 0;
      const gchar* bytes = secret_value_get(value, &length);
      std::string text(bytes, length);
      if (!text.empty() && is_valid_utf8(text)) secret = std::move(text);
      secret_value_unref(value);
    });
    return secret;
  }

  void store(std::string_view target, std::string_view secret) override {
    const std::string name(target);
    const std::string label = "Brindlet sign-in (" + name + ")";
    SecretValue* value = secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain");
    with_retry(calls_, [&](GCancellable* cancellable, GError** error) {
      (void)secret_password_store_binary_sync(account_schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value,
                                              cancellable, error, "target", name.c_str(), nullptr);
    });
    secret_value_unref(value);
  }

  void clear(std::string_view target) override {
    const std::string name(target);
    with_retry(calls_, [&](GCancellable* cancellable, GError** error) {
      (void)secret_password_clear_sync(account_schema(), cancellable, error, "target", name.c_str(), nullptr);
    });
  }

  void cancel_calls() override { calls_.cancel_all(); }

 private:
  LiveCalls calls_;
};

}  // namespace

CredentialStore& system_credentials() {
  static SecretServiceCredentials store;
  return store;
}

std::unique_ptr<CredentialStore> own_system_credentials() { return std::make_unique<SecretServiceCredentials>(); }

}  // namespace brindlet
