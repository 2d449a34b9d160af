/*
 * Decides whether a downloaded file carries a valid minisign signature from a given key.
 * read_public_key unpacks the key once, and verify_release then checks a file against it, both
 * using split_lines to take the decoded text apart. The checks run from format to key id, file
 * signature, global signature and finally version, and each later step relies on the earlier ones
 * having passed. The first failure returns an error and nothing after it runs.
 */
#include "update/signature.h"

#include <sodium.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "base/base64.h"

namespace brindlet::update {
namespace {

constexpr std::string_view kUntrustedPrefix = "untrusted comment: ";
constexpr std::string_view kTrustedPrefix = "trusted comment: ";
constexpr std::string_view kVersionField = "version:";
constexpr std::size_t kAlgBytes = 2;
constexpr std::size_t kKeyIdBytes = 8;
constexpr std::size_t kPublicKeyBytes = kAlgBytes + kKeyIdBytes + crypto_sign_PUBLICKEYBYTES;  // 42
constexpr std::size_t kSignatureBytes = kAlgBytes + kKeyIdBytes + crypto_sign_BYTES;           // 74
// The file is hashed in pieces of this size, so that no second copy of a
// large release is ever made.
constexpr std::size_t kHashPiece = 1 << 16;

// The fixed array sizes in PublicKey and the byte offsets used below depend on these values, so a
// differing libsodium stops the build.
static_assert(crypto_sign_PUBLICKEYBYTES == 32 && crypto_sign_BYTES == 64);
static_assert(crypto_generichash_BYTES_MAX == 64);

// Covers each refusal caused by the key or signature data; a failed start of libsodium is reported
// as an internal error instead.
Error refused(std::string text) { return fail(ErrorKind::unreadable, "update signature: " + std::move(text)); }

// The lines of a minisign file, as minisign itself reads them: each line
// ends at "\n", a "\r" before it is dropped; every line but the last must
// have its "\n", and nothing but an empty remainder may follow the last.
std::optional<std::vector<std::string_view>> split_lines(std::string_view text, std::size_t count) {
  // The returned views point into `text`, so the decoded string must outlive them.
  std::vector<std::string_view> lines;
  lines.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t end = text.find('\n');
    const bool last = i + 1 == count;
    if (end == std::string_view::npos && !last) return std::nullopt;
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    lines.push_back(line);
    // For a count of 2, "a\nb" and "a\nb\n" both pass, while "a\nb\n\n" leaves a "\n" behind and
    // is refused.
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
  }
  if (!text.empty()) return std::nullopt;
  return lines;
}

const std::uint8_t* bytes_of(std::string_view text) { return reinterpret_cast<const std::uint8_t*>(text.data()); }

void hash_file(std::string_view file, std::uint8_t (&out)[crypto_generichash_BYTES_MAX]) {
  // Feeding the pieces in order gives the same hash as one call over the whole file. No key is
  // used, and the output length of 64 bytes is set at the start and must be the same at the end.
  crypto_generichash_state state;
  crypto_generichash_init(&state, nullptr, 0, sizeof out);
  for (std::size_t at = 0; at < file.size(); at += kHashPiece) {
    // The last piece may be shorter: a file of 70000 bytes is hashed as 65536 and then 4464. An
    // empty file skips the loop and yields the hash of no data.
    const std::size_t n = std::min(kHashPiece, file.size() - at);
    crypto_generichash_update(&state, bytes_of(file.substr(at, n)), n);
  }
  crypto_generichash_final(&state, out, sizeof out);
}

// The "version:" field of the tab-separated trusted comment, its leading
// "v" letters dropped ("v0.1.30" names 0.1.30).
std::optional<std::string_view> version_field(std::string_view comment) {
  // Fields are tried from left to right and the first match wins: "a:1\tversion:v0.1.30" yields
  // "0.1.30". The name must stand at the start of a field, and the result is a view into
  // `comment`.
  while (true) {
    const std::size_t tab = comment.find('\t');
    const std::string_view field = comment.substr(0, tab);
    if (field.starts_with(kVersionField)) {
      std::string_view value = field.substr(kVersionField.size());
      while (value.starts_with('v')) value.remove_prefix(1);
      return value;
    }
    if (tab == std::string_view::npos) return std::nullopt;
    comment.remove_prefix(tab + 1);
  }
}

}  // namespace

// There are two layers of base64: the outer one wraps the whole two-line file, the inner one only
// its second line.
Result<PublicKey> read_public_key(std::string_view base64_file) {
  const auto file = base64_decode(base64_file);
  if (!file) return refused("the public key is not base64");
  const auto lines = split_lines(*file, 2);
  if (!lines) return refused("the public key file does not have two lines");
  if (!(*lines)[0].starts_with(kUntrustedPrefix)) return refused("the public key file has no comment line");
  const auto bytes = base64_decode((*lines)[1]);
  if (!bytes) return refused("the public key is not base64");
  // The exact length is checked before the copies below, which take bytes 2 to 9 as the key id and
  // bytes 10 to 41 as the key.
  if (bytes->size() != kPublicKeyBytes) return refused("the public key has a wrong length");
  if (bytes->compare(0, kAlgBytes, "Ed") != 0) return refused("the public key is not an Ed25519 key");
  PublicKey key;
  std::memcpy(key.key_id.data(), bytes->data() + kAlgBytes, kKeyIdBytes);
  std::memcpy(key.key.data(), bytes->data() + kAlgBytes + kKeyIdBytes, key.key.size());
  return key;
}

Result<void> verify_release(std::string_view file, std::string_view signature_base64, const PublicKey& key,
                            const Version* required) {
  // A library that is already started returns 1, which counts as success, so this may run before
  // every check.
  if (sodium_init() < 0) return fail(ErrorKind::internal, "update signature: libsodium could not be started");

  // `lines` and `trusted` are views into this decoded text, which therefore has to live until the
  // end of the function.
  const auto text = base64_decode(signature_base64);
  if (!text) return refused("the signature is not base64");
  const auto lines = split_lines(*text, 4);
  if (!lines) return refused("the signature file does not have four lines");
  if (!(*lines)[0].starts_with(kUntrustedPrefix)) return refused("the signature file has no comment line");
  if (!(*lines)[2].starts_with(kTrustedPrefix)) return refused("the signature file has no trusted comment");
  const std::string_view trusted = (*lines)[2].substr(kTrustedPrefix.size());

  const auto signature = base64_decode((*lines)[1]);
  if (!signature) return refused("the signature line is not base64");
  if (signature->size() != kSignatureBytes) return refused("the signature has a wrong length");
  const auto global = base64_decode((*lines)[3]);
  if (!global) return refused("the global signature is not base64");
  if (global->size() != crypto_sign_BYTES) return refused("the global signature has a wrong length");

  const std::string_view alg = std::string_view(*signature).substr(0, kAlgBytes);
  // The two algorithm names differ only in the case of the second letter, so the comparison must
  // stay case-sensitive.
  const bool prehashed = alg == "ED";
  if (!prehashed && alg != "Ed") return refused("the signature's algorithm is unknown");

  // The id is not a proof of origin. It separates a file signed with a different key from one
  // whose content does not match, so each gets its own message.
  if (std::memcmp(signature->data() + kAlgBytes, key.key_id.data(), kKeyIdBytes) != 0) {
    return refused("the file was signed with another key");
  }
  // Skips the 10 bytes of algorithm name and key id. The length check above guarantees that 64
  // bytes follow.
  const std::uint8_t* const sig = bytes_of(*signature) + kAlgBytes + kKeyIdBytes;

  bool valid = false;
  if (prehashed) {
    std::uint8_t hash[crypto_generichash_BYTES_MAX];
    hash_file(file, hash);
    // In this mode the signed message is the 64-byte hash itself, not the file.
    valid = crypto_sign_verify_detached(sig, hash, sizeof hash, key.key.data()) == 0;
  } else {
    valid = crypto_sign_verify_detached(sig, bytes_of(file), file.size(), key.key.data()) == 0;
  }
  if (!valid) return refused("the file does not match its signature");

  // The global signature covers the signature and the trusted comment, so a
  // comment edited after signing (another version named) is caught here.
  std::string signed_comment(reinterpret_cast<const char*>(sig), crypto_sign_BYTES);
  // Only the text after "trusted comment: " is signed, following the 64 raw signature bytes
  // without algorithm name or key id. Adding the prefix here would make every valid file fail.
  signed_comment.append(trusted);
  if (crypto_sign_verify_detached(bytes_of(*global), bytes_of(signed_comment), signed_comment.size(), key.key.data()) !=
      0) {
    return refused("the trusted comment does not match its signature");
  }

  // The version is read only now because the comment is unproven until the global signature has
  // verified. With a null `required` the comment may name any version or none.
  if (required != nullptr) {
    const auto field = version_field(trusted);
    if (!field) return refused("the trusted comment names no version");
    const auto named = parse_version(*field);
    if (!named) return refused("the trusted comment's version is not a release version");
    // Build metadata counts in this order, so a comment naming 0.1.30+1 is refused when 0.1.30+2
    // is required.
    if (compare_versions(*named, *required) != 0) {
      return refused("the trusted comment names version " + std::string(*field) + ", not " + version_text(*required));
    }
  }
  return {};
}

}  // namespace brindlet::update
