// The stored sign-in in a real Secret Service (a private GNOME Keyring):
// kept across a restart of the keyring, replaced, cleared, and a desktop
// without the service.
#include <stdlib.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "platform/credentials.h"
#include "support/secret_service_session.h"

namespace brindlet {
namespace {

using testing::SecretServiceSession;

constexpr const char* kTarget = "app.brindlet/account";

TEST(SecretService, KeepsTheSignInAcrossARestart) {
  SecretServiceSession session;
  const std::optional<std::string> failed = session.start();
  ASSERT_EQ(failed, std::nullopt);
  CredentialStore& store = system_credentials();
  store.clear(kTarget);
  EXPECT_EQ(store.read(kTarget), std::nullopt);
  store.store(kTarget, "refresh-\xc3\xa9-1");
  store.store(kTarget, "refresh-\xc3\xa9-2");
  EXPECT_EQ(store.read(kTarget), "refresh-\xc3\xa9-2");
  // Another target is another item.
  EXPECT_EQ(store.read("app.brindlet/other"), std::nullopt);

  ASSERT_EQ(session.restart_keyring(), std::nullopt);
  EXPECT_EQ(store.read(kTarget), "refresh-\xc3\xa9-2");

  store.clear(kTarget);
  EXPECT_EQ(store.read(kTarget), std::nullopt);
  store.clear(kTarget);  // nothing to clear: no harm
  EXPECT_EQ(store.read(kTarget), std::nullopt);
}

TEST(SecretService, ASecretThatIsNotUtf8OrEmptyReadsAsNone) {
  SecretServiceSession session;
  ASSERT_EQ(session.start(), std::nullopt);
  CredentialStore& store = system_credentials();
  for (const std::string& secret : {std::string("\xff\xfe token"), std::string("\xed\xa0\x80"), std::string()}) {
    store.store(kTarget, secret);
    EXPECT_EQ(store.read(kTarget), std::nullopt);
  }
  store.clear(kTarget);
}

TEST(SecretService, WithoutASecretServiceNothingHappens) {
  SecretServiceSession session;  // its folders, but no bus started
  setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/brindlet-test-bus", 1);
  CredentialStore& store = system_credentials();
  store.store(kTarget, "refresh-1");
  EXPECT_EQ(store.read(kTarget), std::nullopt);
  store.clear(kTarget);
}

}  // namespace
}  // namespace brindlet
