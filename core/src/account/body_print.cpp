/*
 * Hashes a body with libsodium and returns the digest as text.
 */
#include "account/body_print.h"

#include <array>
#include <cstdint>

#include <sodium.h>

#include "base/base64.h"

namespace brindlet::account {

std::string body_print(std::string_view body) {
  std::array<std::uint8_t, crypto_hash_sha256_BYTES> digest{};
  crypto_hash_sha256(digest.data(), reinterpret_cast<const unsigned char*>(body.data()), body.size());
  // The 32 bytes are 256 bits, which take 43 characters of six bits.
  return base64url_encode(digest);
}

}  // namespace brindlet::account
