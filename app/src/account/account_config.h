// Where the account's services are: the addresses the build was made with,
// or local stand-ins named in the environment (the tests' services).
#pragma once

#include <string>
#include <vector>

#include "account/account_part.h"
#include "platform/environment.h"

namespace brindlet {

// Another sign-in service, and another maker's service, for the whole run.
inline constexpr const char* kAccountSignInVariable = "BRINDLET_ACCOUNT_SIGN_IN";
inline constexpr const char* kAccountServiceVariable = "BRINDLET_ACCOUNT_SERVICE";

// Whether `base` may carry the player's tokens: an https address with a
// host, or, in a build with tests, a plain http one only as
// "http://127.0.0.1[:port]", this PC's loopback address; no query,
// fragment, user part or "/" at the end.
bool usable_account_base(const std::string& base);

// The build's addresses, each replaced by its variable when that is set,
// not empty and usable; trailing "/" removed. A variable that is not
// usable is passed over with a line for the log in `refused`.
account::AccountConfig account_config(const EnvLookup& env, std::vector<std::string>* refused);

}  // namespace brindlet
