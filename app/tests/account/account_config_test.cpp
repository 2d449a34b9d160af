// Where the account's services are: the build's addresses, and which
// stand-ins named in the environment are taken.
#include "account/account_config.h"
#include "shell/version.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace brindlet {
namespace {

// The lambda keeps its own copy of the map, so the lookup stays valid after the argument is gone.
// A name that is not in the map gives nothing, which is different from a variable set to an empty
// text.
EnvLookup env_of(std::map<std::string, std::string> values) {
  return [values](const char* name) -> std::optional<std::string> {
    auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
  };
}

// With an empty environment the result can come only from the build, and no line may be logged
// because nothing was turned down.
TEST(AccountConfig, TheBuildsAddressesAreHttps) {
  std::vector<std::string> refused;
  account::AccountConfig config = account_config(env_of({}), &refused);
  EXPECT_EQ(config.sign_in_base, kSignInUrl);
  EXPECT_EQ(config.service_base, kServiceUrl);
  EXPECT_EQ(config.client_id, kClientId);
  EXPECT_TRUE(usable_account_base(config.sign_in_base));
  EXPECT_TRUE(usable_account_base(config.service_base));
  EXPECT_FALSE(config.sign_in_base.ends_with('/'));
  EXPECT_EQ(config.client_id.size(), 16u);
  // The registered redirects: the program never listens anywhere else.
  EXPECT_EQ(config.callback_ports, (account::CallbackPorts{47613, 47614, 47615}));
  EXPECT_TRUE(refused.empty());
}

TEST(AccountConfig, AStandInIsTakenOnlyOverHttpsOrOnTheLoopback) {
  const struct {
    const char* value;
    std::optional<std::string> taken;  // none: the build's address stays
  } cases[] = {
      {"http://127.0.0.1:47700", "http://127.0.0.1:47700"},
      {"http://127.0.0.1:47700/", "http://127.0.0.1:47700"},
      {"http://127.0.0.1", "http://127.0.0.1"},
      {"http://127.0.0.1/base", std::nullopt},
      {"https://user@example.com", std::nullopt},
      {"https://staging.example.com", "https://staging.example.com"},
      {"https://staging.example.com:8443/api", "https://staging.example.com:8443/api"},
      {"http://staging.example.com", std::nullopt},
      {"http://localhost:47700", std::nullopt},
      {"http://127.0.0.1.example.com", std::nullopt},
      {"http://127.0.0.1:/x", std::nullopt},
      {"http://127.0.0.1:80x", std::nullopt},
      {"http://127.0.0.10:80", std::nullopt},
      {"https://example.com/?a=1", std::nullopt},
      {"https://example.com/#top", std::nullopt},
      {"file:///etc/passwd", std::nullopt},
      {"127.0.0.1:47700", std::nullopt},
      {"https://exa mple.com", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    // Each value is tried through both variables, one at a time, so the 18 values make 36 runs.
    for (const char* variable : {kAccountSignInVariable, kAccountServiceVariable}) {
      SCOPED_TRACE(variable);
      std::vector<std::string> refused;
      account::AccountConfig config = account_config(env_of({{variable, c.value}}), &refused);
      // Made into a std::string so that the texts are compared and not the two pointers.
      const bool sign_in = std::string(variable) == kAccountSignInVariable;
      const std::string& chosen = sign_in ? config.sign_in_base : config.service_base;
      const std::string& other = sign_in ? config.service_base : config.sign_in_base;
      EXPECT_EQ(chosen, c.taken.value_or(std::string(sign_in ? kSignInUrl : kServiceUrl)));
      EXPECT_EQ(other, sign_in ? kServiceUrl : kSignInUrl);  // each variable moves its own service only
      // A refused value leaves exactly one line, and a taken one leaves none. This is an assertion
      // because the first line is read right after it.
      ASSERT_EQ(refused.size(), c.taken ? 0u : 1u);
      if (!c.taken) {
        EXPECT_TRUE(refused[0].starts_with(variable)) << refused[0];
      }
    }
  }
}

// An empty variable counts as one that is not set: the build's address stays and, unlike with a
// faulty value, no line is logged.
TEST(AccountConfig, AnEmptyVariableLeavesTheBuildsAddress) {
  std::vector<std::string> refused;
  account::AccountConfig config =
      account_config(env_of({{kAccountSignInVariable, ""}, {kAccountServiceVariable, ""}}), &refused);
  EXPECT_EQ(config.sign_in_base, kSignInUrl);
  EXPECT_EQ(config.service_base, kServiceUrl);
  EXPECT_TRUE(refused.empty());
}

}  // namespace
}  // namespace brindlet
