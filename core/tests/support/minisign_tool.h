// Keys and signatures made by the real minisign program, for the tests of
// the update's signature check. A missing minisign fails the test: it is
// installed with the other test tools.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>

#include "base/base64.h"
#include "support/test_files.h"

namespace brindlet::testing {

inline std::string base64_of(const std::string& bytes) {
  return base64_encode(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
}

// Runs a command line of the test's own making (paths in its temporary
// folder); false, with a failure, when it does not end with status 0.
inline bool run_minisign(const std::string& arguments) {
  const std::string command = "minisign " + arguments + " >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  EXPECT_EQ(status, 0) << command;
  return status == 0;
}

// Single-quoted for /bin/sh; the tests' texts never hold a quote.
inline std::string quoted(const std::string& text) {
  EXPECT_EQ(text.find('\''), std::string::npos) << text;
  return "'" + text + "'";
}

// A key pair without a password, made in `folder` under `name`.
class MinisignKey {
 public:
  MinisignKey(const std::filesystem::path& folder, const std::string& name)
      : public_path_(folder / (name + ".pub")), secret_path_(folder / (name + ".key")) {
    made_ = run_minisign("-G -W -p " + quoted(public_path_.string()) + " -s " + quoted(secret_path_.string()));
  }

  bool made() const { return made_; }
  // The two-line public-key file, and its base64 as the updater entry holds it.
  std::string public_file() const { return read_file(public_path_.string()); }
  std::string public_base64() const { return base64_of(public_file()); }

  // The four-line signature file of `bytes`, with this trusted comment:
  // prehashed ("ED") or, with `legacy`, of the file itself ("Ed").
  std::string sign(const std::string& bytes, const std::string& trusted_comment, bool legacy = false,
                   const std::string& file_name = "release.bin") const {
    const std::filesystem::path file = public_path_.parent_path() / file_name;
    const std::filesystem::path signature = file.string() + ".minisig";
    write_file(file.string(), bytes);
    std::filesystem::remove(signature);
    if (!run_minisign(std::string("-S") + (legacy ? " -l" : "") + " -s " + quoted(secret_path_.string()) + " -m " +
                      quoted(file.string()) + " -x " + quoted(signature.string()) + " -t " + quoted(trusted_comment))) {
      return {};
    }
    return read_file(signature.string());
  }

 private:
  std::filesystem::path public_path_;
  std::filesystem::path secret_path_;
  bool made_ = false;
};

}  // namespace brindlet::testing
