// The print of a synced body: what the sync compares instead of the body.
#pragma once

#include <string>
#include <string_view>

namespace brindlet::account {

// The SHA-256 digest of the body's bytes in URL-safe base64 without
// padding: always 43 characters.
std::string body_print(std::string_view body);

}  // namespace brindlet::account
