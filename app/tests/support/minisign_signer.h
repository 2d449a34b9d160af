// Keys and signatures made by the real minisign tool, in a folder of the
// test's own, in the forms the update manifest carries them: base64 of the
// public-key file and base64 of the signature file.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "base/base64.h"
#include "platform/processes.h"

namespace brindlet::testing {

inline std::string file_bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

inline std::string base64_of(std::string_view text) {
  return base64_encode({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

class MinisignSigner {
 public:
  // Makes a key pair without a password in `folder`.
  explicit MinisignSigner(std::filesystem::path folder) : folder_(std::move(folder)) {
    std::filesystem::create_directories(folder_);
    auto made = run_and_wait("/usr/bin/minisign", {"-G", "-W", "-p", (folder_ / "pub").string(), "-s",
                                                   (folder_ / "sec").string()},
                             ProgramOutput::read);
    EXPECT_TRUE(made && made->exited && made->status == 0) << "minisign could not make a key";
  }

  // The 152-character base64 of the public-key file.
  std::string public_key() const { return base64_of(file_bytes(folder_ / "pub")); }

  // Base64 of the signature file of `bytes` (prehashed, as minisign signs
  // by default), its trusted comment naming `version`.
  std::string sign(std::string_view bytes, std::string_view version) const {
    const std::filesystem::path file = folder_ / "signed";
    std::ofstream(file, std::ios::binary | std::ios::trunc) << bytes;
    std::filesystem::remove(folder_ / "signed.minisig");
    auto made = run_and_wait("/usr/bin/minisign", {"-S", "-s", (folder_ / "sec").string(), "-m", file.string(), "-t",
                                                   "timestamp:1\tfile:signed\tversion:" + std::string(version)},
                             ProgramOutput::read);
    EXPECT_TRUE(made && made->exited && made->status == 0) << "minisign could not sign";
    return base64_of(file_bytes(folder_ / "signed.minisig"));
  }

 private:
  std::filesystem::path folder_;
};

}  // namespace brindlet::testing
