// Minisign signatures of release files, checked with Ed25519 (libsodium).
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "base/result.h"
#include "update/version.h"

namespace brindlet::update {

// The maker's update key: base64 of the two-line minisign public-key file
// (an untrusted comment line, then base64 of "Ed", the 8-byte key id and the
// 32-byte Ed25519 public key).
struct PublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

Result<PublicKey> read_public_key(std::string_view base64_file);

// Checks `file` against `signature_base64`, base64 of the four-line minisign
// signature file: an untrusted comment, base64 of "Ed" (the file signed) or
// "ED" (its BLAKE2b-512 signed), the key id and the 64-byte signature; the
// "trusted comment: " line; base64 of the global signature over the
// signature and the trusted comment. In this order: the key id must be the
// key's, the signature must verify, then the global signature; only then,
// when `required` is given, the trusted comment's tab-separated field
// "version:" (leading "v" letters dropped) must be a version equal to
// `*required` in the release order. Fails with a text for the log.
Result<void> verify_release(std::string_view file, std::string_view signature_base64, const PublicKey& key,
                            const Version* required);

}  // namespace brindlet::update
