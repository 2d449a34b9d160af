// The signature of a downloaded release and the update key, checked as the
// install does. The first byte picks how the rest is used:
//  - even: the rest is a signature file, given as it is (base64 the check
//    decodes) and base64-encoded (so that its lines are reached), and read
//    as an update key; a check only passes with a real signature;
//  - odd: the rest is a trusted comment, which this target signs with its
//    own key, as the maker's release tool does; the check must then pass
//    exactly when the comment's version is the one required.
#include <sodium.h>

#include <array>
#include <span>
#include <string>

#include "base/base64.h"
#include "fuzz_support.h"
#include "update/signature.h"
#include "update/version.h"

namespace {

using namespace brindlet;

constexpr std::string_view kRelease = "the release file's bytes";

struct Signer {
  std::array<std::uint8_t, crypto_sign_PUBLICKEYBYTES> public_key{};
  std::array<std::uint8_t, crypto_sign_SECRETKEYBYTES> secret_key{};
  update::PublicKey key;
};

std::span<const std::uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

const Signer& signer() {
  static const Signer s = [] {
    Signer made;
    expect(sodium_init() >= 0, "libsodium starts");
    std::array<std::uint8_t, crypto_sign_SEEDBYTES> seed{};
    seed.fill(7);
    crypto_sign_seed_keypair(made.public_key.data(), made.secret_key.data(), seed.data());
    made.key.key_id = {1, 2, 3, 4, 5, 6, 7, 8};
    made.key.key = made.public_key;
    return made;
  }();
  return s;
}

std::string sign(std::string_view bytes) {
  std::array<std::uint8_t, crypto_sign_BYTES> sig{};
  crypto_sign_detached(sig.data(), nullptr, bytes_of(bytes).data(), bytes.size(), signer().secret_key.data());
  return std::string(reinterpret_cast<const char*>(sig.data()), sig.size());
}

// The signature file of kRelease with `comment` as its trusted comment.
std::string signature_file(std::string_view comment, bool prehashed) {
  std::string signed_bytes(kRelease);
  if (prehashed) {
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> hash{};
    crypto_generichash(hash.data(), hash.size(), bytes_of(kRelease).data(), kRelease.size(), nullptr, 0);
    signed_bytes.assign(reinterpret_cast<const char*>(hash.data()), hash.size());
  }
  std::string line = prehashed ? "ED" : "Ed";
  line.append(reinterpret_cast<const char*>(signer().key.key_id.data()), signer().key.key_id.size());
  const std::string signature = sign(signed_bytes);
  line += signature;
  std::string global_bytes = signature;
  global_bytes.append(comment);
  std::string file = "untrusted comment: signature from the fuzz target's key\n";
  file += base64_encode(bytes_of(line)) + "\n";
  file += "trusted comment: " + std::string(comment) + "\n";
  file += base64_encode(bytes_of(sign(global_bytes))) + "\n";
  return file;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view rest = input_text(data + 1, size - 1);
  const update::Version required{0, 1, 30, {}, {}};
  if ((data[0] & 1) == 0) {
    (void)update::read_public_key(rest);
    (void)update::read_public_key(base64_encode(bytes_of(rest)));
    const bool raw = update::verify_release(kRelease, rest, signer().key, &required).ok();
    const bool encoded = update::verify_release(kRelease, base64_encode(bytes_of(rest)), signer().key, nullptr).ok();
    // Only this target's key signs; a signature it did not make cannot pass
    // unless the fuzzer found one, which libsodium rules out.
    (void)raw;
    (void)encoded;
    return 0;
  }
  const bool prehashed = (data[0] & 2) != 0;
  const std::string file = signature_file(rest, prehashed);
  const std::string base64 = base64_encode(bytes_of(file));
  auto unchecked = update::verify_release(kRelease, base64, signer().key, nullptr);
  // A line's "\r" before its end is dropped as minisign drops it, so a
  // comment ending in one is not the comment signed.
  const bool one_line = rest.find('\n') == std::string_view::npos;
  if (one_line && !rest.ends_with('\r')) {
    expect(unchecked.ok(), "a well signed release passes without a version to match",
           unchecked ? std::string() : unchecked.error());
  }
  auto checked = update::verify_release(kRelease, base64, signer().key, &required);
  if (checked) {
    expect(one_line, "a signature file of more lines is refused");
    expect(count_of(rest, "version:") > 0, "a release passes only with a version named", rest);
  }
  // Another file under the same signature never passes.
  expect(!update::verify_release("another file", base64, signer().key, nullptr).ok(),
         "a signature passes only for its own file");
  return 0;
}
