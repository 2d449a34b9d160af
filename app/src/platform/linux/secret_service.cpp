// The stored sign-in in the desktop's Secret Service (GNOME Keyring,
// KWallet and friends) through libsecret: one item in the default
// collection, found by its target name. The secret never touches a file or
// a log line of ours; a desktop without the service, or one that refuses,
// leaves the sign-in for this run only.
#include "platform/credentials.h"

#include <libsecret/secret.h>

#include <string>

#include "base/unicode_text.h"

namespace brindlet {

namespace {

const SecretSchema* account_schema() {
  static const SecretSchema schema = {
      "app.brindlet.Account",
      SECRET_SCHEMA_NONE,
      {{"target", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
      0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr};
  return &schema;
}

// Runs one call of the store. A keyring restarted since the last call
// leaves libsecret holding its closed connection, so a call that fails is
// made once more on a fresh one. The error itself is dropped: the player
// is shown nothing for it.
template <class Call>
void with_retry(Call call) {
  for (int attempt = 0; attempt < 2; ++attempt) {
    GError* error = nullptr;
    call(&error);
    if (!error) return;
    g_error_free(error);
    secret_service_disconnect();
  }
}

class SecretServiceCredentials : public CredentialStore {
 public:
  std::optional<std::string> read(std::string_view target) override {
    const std::string name(target);
    std::optional<std::string> secret;
    with_retry([&](GError** error) {
      SecretValue* value =
          secret_password_lookup_binary_sync(account_schema(), nullptr, error, "target", name.c_str(), nullptr);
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
    with_retry([&](GError** error) {
      (void)secret_password_store_binary_sync(account_schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value,
                                              nullptr, error, "target", name.c_str(), nullptr);
    });
    secret_value_unref(value);
  }

  void clear(std::string_view target) override {
    const std::string name(target);
    with_retry([&](GError** error) {
      (void)secret_password_clear_sync(account_schema(), nullptr, error, "target", name.c_str(), nullptr);
    });
  }
};

}  // namespace

CredentialStore& system_credentials() {
  static SecretServiceCredentials store;
  return store;
}

}  // namespace brindlet
