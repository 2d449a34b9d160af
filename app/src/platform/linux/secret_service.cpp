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

// Drops the error; the caller shows nothing for it.
void drop(GError* error) {
  if (error) g_error_free(error);
}

class SecretServiceCredentials : public CredentialStore {
 public:
  std::optional<std::string> read(std::string_view target) override {
    const std::string name(target);
    GError* error = nullptr;
    SecretValue* value =
        secret_password_lookup_binary_sync(account_schema(), nullptr, &error, "target", name.c_str(), nullptr);
    drop(error);
    std::optional<std::string> secret;
    if (value) {
      gsize length = 0;
      const gchar* bytes = secret_value_get(value, &length);
      std::string text(bytes, length);
      if (!text.empty() && is_valid_utf8(text)) secret = std::move(text);
      secret_value_unref(value);
    }
    forget_connection();
    return secret;
  }

  void store(std::string_view target, std::string_view secret) override {
    const std::string name(target);
    const std::string label = "Brindlet sign-in (" + name + ")";
    SecretValue* value = secret_value_new(secret.data(), static_cast<gssize>(secret.size()), "text/plain");
    GError* error = nullptr;
    (void)secret_password_store_binary_sync(account_schema(), SECRET_COLLECTION_DEFAULT, label.c_str(), value,
                                            nullptr, &error, "target", name.c_str(), nullptr);
    drop(error);
    secret_value_unref(value);
    forget_connection();
  }

  void clear(std::string_view target) override {
    const std::string name(target);
    GError* error = nullptr;
    (void)secret_password_clear_sync(account_schema(), nullptr, &error, "target", name.c_str(), nullptr);
    drop(error);
    forget_connection();
  }

 private:
  // The store is used a few times a run; a fresh connection each time
  // finds a keyring that was restarted since, rather than the old one's
  // closed connection.
  static void forget_connection() { secret_service_disconnect(); }
};

}  // namespace

CredentialStore& system_credentials() {
  static SecretServiceCredentials store;
  return store;
}

}  // namespace brindlet
