// An update's signature is checked twice (after the download and again
// before the install): verifying a 100 MB release, prehashed ("ED") and
// legacy ("Ed"). The key and signature files are made here with libsodium in
// minisign's format, so the benchmark needs no minisign program.
#include <benchmark/benchmark.h>
#include <sodium.h>

#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "base/base64.h"
#include "update/signature.h"

namespace {

using namespace brindlet;

// Times the check of a signed release of this size, once for each signature form. signed_release()
// makes random file bytes, a fresh key pair and both signature files a single time, and both
// benchmarks share them. verify() then reads the key and version before its loop, so only
// verify_release() is timed.
constexpr std::size_t kReleaseBytes = 100 * 1000 * 1000;

std::string base64_of(const std::string& bytes) {
  return base64_encode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

const unsigned char* bytes_of(const std::string& text) { return reinterpret_cast<const unsigned char*>(text.data()); }

struct SignedRelease {
  std::string file;
  std::string public_key_base64;
  std::string prehashed_base64;
  std::string legacy_base64;
};

std::string detached(const std::string& message, const unsigned char* secret) {
  // An Ed25519 detached signature has a fixed length, so the buffer is sized up front and the
  // length output is passed as null.
  std::string out(crypto_sign_BYTES, '\0');
  crypto_sign_detached(reinterpret_cast<unsigned char*>(out.data()), nullptr, bytes_of(message), message.size(),
                       secret);
  return out;
}

// The four-line signature file minisign writes for `file`.
std::string signature_file(const std::string& file, bool prehashed, const std::string& key_id,
                           const unsigned char* secret, const std::string& trusted_comment) {
  std::string signed_bytes = file;
  if (prehashed) {
    // The prehashed form signs a 64-byte unkeyed BLAKE2b digest in place of the file; the legacy
    // form signs the file's own bytes.
    signed_bytes.assign(crypto_generichash_BYTES_MAX, '\0');
    crypto_generichash(reinterpret_cast<unsigned char*>(signed_bytes.data()), signed_bytes.size(), bytes_of(file),
                       file.size(), nullptr, 0);
  }
  const std::string signature = detached(signed_bytes, secret);
  // The second signature covers the first one plus the trusted comment, so a changed comment no
  // longer verifies.
  const std::string global = detached(signature + trusted_comment, secret);
  // The signature line encodes 2 bytes of form, 8 of key id and 64 of signature: 74 bytes, or 100
  // base64 characters.
  return "untrusted comment: signature from minisign secret key\n" +
         base64_of(std::string(prehashed ? "ED" : "Ed") + key_id + signature) +
         "\ntrusted comment: " + trusted_comment + "\n" + base64_of(global) + "\n";
}

const SignedRelease& signed_release() {
  static const SignedRelease release = [] {
    // sodium_init() returns 1 when the library is already set up, so only a negative result is a
    // failure. It has to come before the random bytes and the key pair.
    if (sodium_init() < 0) std::abort();
    SignedRelease made;
    made.file.resize(kReleaseBytes);
    randombytes_buf(made.file.data(), made.file.size());
    unsigned char public_key[crypto_sign_PUBLICKEYBYTES];
    unsigned char secret[crypto_sign_SECRETKEYBYTES];
    crypto_sign_keypair(public_key, secret);
    // One id goes into the public key and both signature files, since minisign's format uses it to
    // pair a signature with its key.
    std::string key_id(8, '\0');
    randombytes_buf(key_id.data(), key_id.size());
    // Base64 is applied twice: first to the 42 key bytes on the second line, then to the whole
    // two-line text. The signature files below are wrapped whole in the same way.
    made.public_key_base64 = base64_of(
        "untrusted comment: minisign public key\n" +
        base64_of("Ed" + key_id + std::string(reinterpret_cast<char*>(public_key), sizeof public_key)) + "\n");
    // Keep this version the same as the one verify() parses and passes along.
    const std::string comment = "timestamp:1798761600\tfile:brindlet\tversion:0.1.30";
    made.prehashed_base64 = base64_of(signature_file(made.file, true, key_id, secret, comment));
    made.legacy_base64 = base64_of(signature_file(made.file, false, key_id, secret, comment));
    return made;
  }();
  return release;
}

void verify(benchmark::State& state, bool prehashed) {
  // The first call makes the release, before any timing starts.
  const SignedRelease& release = signed_release();
  const auto key = update::read_public_key(release.public_key_base64);
  const auto version = update::parse_version("0.1.30");
  if (!key.ok() || !version) {
    state.SkipWithError("the key or version was not read");
    return;
  }
  const std::string& signature = prehashed ? release.prehashed_base64 : release.legacy_base64;
  for (auto _ : state) {
    auto verified = update::verify_release(release.file, signature, *key, &*version);
    if (!verified.ok()) {
      state.SkipWithError(verified.error().c_str());
      // Leaving at the first failure keeps a rejected signature from being reported as a speed.
      return;
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * release.file.size()));
}

void BM_VerifyPrehashed(benchmark::State& state) { verify(state, true); }
void BM_VerifyLegacy(benchmark::State& state) { verify(state, false); }
BENCHMARK(BM_VerifyPrehashed)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_VerifyLegacy)->Unit(benchmark::kMillisecond);

}  // namespace
