// The release signature check against keys and signatures made by the real
// minisign program, and altered copies of them.
#include "update/signature.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "base/base64.h"
#include "support/minisign_tool.h"
#include "support/temp_folder.h"

namespace brindlet::update {
namespace {

using testing::base64_of;
using testing::MinisignKey;
using testing::TempFolder;

// A few KB that are not all one byte, so a changed byte anywhere matters.
std::string release_bytes() {
  // The i / 7 term keeps the data from repeating every 256 bytes, which i * 131 alone would do:
  // byte 0 is 0, and byte 256 is 36 (256 / 7) instead of 0 again.
  std::string bytes;
  for (int i = 0; i < 4000; ++i) bytes.push_back(static_cast<char>((i * 131 + i / 7) & 0xFF));
  return bytes;
}

// Splits at LF only and leaves out the empty piece after a final newline, so "a\nb\n" and "a\nb"
// both give two lines. A CR stays at the end of its line.
std::vector<std::string> lines_of(const std::string& file) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < file.size()) {
    const std::size_t end = file.find('\n', start);
    // On a last line without a newline, end is npos and the count becomes huge; substr cuts it to
    // what is left, and the next line then stops the loop before npos + 1 wraps to 0.
    lines.push_back(file.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return lines;
}

// Puts a newline after each line, the last one too, so a text that went through lines_of without a
// final newline comes back with one.
std::string joined_lines(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

// The signature file with the bytes of its second line (alg, key id,
// signature) changed by `edit`.
std::string with_signature_bytes(const std::string& file, const std::function<void(std::string&)>& edit) {
  // Only the line at index 1 is encoded anew. Both comments and the global signature keep their
  // text, so a case built here differs from a real signature file in that one place. Within the
  // bytes, 0 and 1 are the algorithm, 2 to 9 the key id, and the signature starts at 10.
  auto lines = lines_of(file);
  std::string bytes = base64_decode(lines.at(1)).value();
  edit(bytes);
  lines[1] = base64_of(bytes);
  return joined_lines(lines);
}

// The index counts from 0: untrusted comment, signature, trusted comment, global signature. An
// index past the end throws from at().
std::string with_line(const std::string& file, std::size_t index, const std::string& line) {
  auto lines = lines_of(file);
  lines.at(index) = line;
  return joined_lines(lines);
}

// The lines after the removed one move up by one place. The index must be below the number of
// lines, because erase does not check it as at() does in with_line.
std::string without_line(const std::string& file, std::size_t index) {
  auto lines = lines_of(file);
  lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(index));
  return joined_lines(lines);
}

// Holds two minisign key pairs for each test. Signatures are checked against key_, the public half
// of maker_; other_ serves to make signatures that are well formed but come from the wrong key.
class Signature : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with a missing
    // key pair or with key_ still at its default value.
    ASSERT_TRUE(maker_.made()) << "minisign is needed by these tests";
    ASSERT_TRUE(other_.made());
    auto key = read_public_key(maker_.public_base64());
    ASSERT_TRUE(key.ok()) << key.error();
    key_ = *key;
  }

  // Must stay declared before the two keys: members are built in order of declaration and both
  // initializers take this folder's path. It is also destroyed after them.
  TempFolder folder_{"brindlet-signature"};
  MinisignKey maker_{folder_.path(), "maker"};
  MinisignKey other_{folder_.path(), "other"};
  PublicKey key_;
};

TEST_F(Signature, PublicKeyFilesOfMinisignAreRead) {
  const std::string file = maker_.public_file();
  // The form the build setting holds: base64 of the whole two-line file.
  EXPECT_EQ(maker_.public_base64().size(), 152u);

  // The line with the key is 42 bytes once decoded: 2 of algorithm, 8 of key id and 32 of key.
  // That is where the offsets 2 and 10 below come from.
  const auto lines = lines_of(file);
  ASSERT_EQ(lines.size(), 2u);
  const std::string raw = base64_decode(lines[1]).value();
  ASSERT_EQ(raw.size(), 42u);
  EXPECT_EQ(std::string(key_.key_id.begin(), key_.key_id.end()), raw.substr(2, 8));
  EXPECT_EQ(std::string(key_.key.begin(), key_.key.end()), raw.substr(10));

  // Both forms carry the same key line, so they must read to the same key and id. A CR left on the
  // line would spoil its base64.
  std::string crlf = lines[0] + "\r\n" + lines[1] + "\r\n";
  std::string no_final_newline = lines[0] + "\n" + lines[1];
  for (const std::string& form : {crlf, no_final_newline}) {
    auto key = read_public_key(base64_of(form));
    ASSERT_TRUE(key.ok()) << key.error();
    EXPECT_EQ(key->key, key_.key);
    EXPECT_EQ(key->key_id, key_.key_id);
  }
}

TEST_F(Signature, MalformedPublicKeysAreRefused) {
  const auto lines = lines_of(maker_.public_file());
  std::string raw = base64_decode(lines[1]).value();
  // "ED" is accepted as the algorithm of a signature (prehashed) but has to be refused in a public
  // key, so this case shows that the two are not read by one shared rule.
  std::string other_alg = raw;
  other_alg[1] = 'D';
  struct Case {
    const char* name;
    std::string base64;
  };
  // Most cases wrap their damage in valid outer base64, so that the refusal has to come from
  // reading the inner file. Dropping one character of the key line leaves 55, not a multiple of
  // four, while the 41 and 43 byte keys are proper base64 of the wrong length.
  const Case cases[] = {
      {"not base64", "not base64!"},
      {"base64 of the key line alone", lines[1]},
      {"one line", base64_of(lines[1] + "\n")},
      {"no comment line", base64_of("comment: x\n" + lines[1] + "\n")},
      {"key line not base64", base64_of(lines[0] + "\n" + lines[1].substr(1) + "\n")},
      {"key one byte short", base64_of(lines[0] + "\n" + base64_of(raw.substr(0, 41)) + "\n")},
      {"key one byte long", base64_of(lines[0] + "\n" + base64_of(raw + "x") + "\n")},
      {"another algorithm", base64_of(lines[0] + "\n" + base64_of(other_alg) + "\n")},
      {"a third line", base64_of(lines[0] + "\n" + lines[1] + "\nmore\n")},
      {"empty", ""},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(read_public_key(c.base64).ok()) << c.name;
  }
}

TEST_F(Signature, ReleasesSignedByTheMakerPass) {
  const std::string bytes = release_bytes();
  const Version v0130 = parse_version("0.1.30").value();
  const std::string prehashed = maker_.sign(bytes, "timestamp:1798761600\tversion:0.1.30");
  const std::string legacy = maker_.sign(bytes, "timestamp:1798761600\tversion:0.1.30", true);
  // Makes sure the tool really produced both kinds. If the two calls gave the same kind, the table
  // below would test one path twice and still pass.
  ASSERT_EQ(base64_decode(lines_of(prehashed).at(1)).value().substr(0, 2), "ED");
  ASSERT_EQ(base64_decode(lines_of(legacy).at(1)).value().substr(0, 2), "Ed");

  // The maker signed the trusted comment without a CR, so the CR LF case passes only if the CR is
  // taken off before the comment is checked and its version read.
  const auto crlf = [](const std::string& file) {
    std::string out;
    for (const std::string& line : lines_of(file)) out += line + "\r\n";
    return out;
  };
  struct Case {
    const char* name;
    std::string file;
    std::string signature;
    // Null asks for no version: the signatures must still hold, but the comment may name none, or
    // another such as 9.9.9.
    const Version* required;
  };
  // A version field may stand anywhere among the tab-separated fields, and leading v letters are
  // dropped before it is parsed: "vv0.1.30" passes, although parse_version itself refuses a text
  // that starts with v.
  const Case cases[] = {
      {"prehashed", bytes, prehashed, &v0130},
      {"legacy", bytes, legacy, &v0130},
      {"version field first", bytes, maker_.sign(bytes, "version:0.1.30\tfile:brindlet"), &v0130},
      {"version with a v", bytes, maker_.sign(bytes, "timestamp:1\tversion:v0.1.30"), &v0130},
      {"version with two v", bytes, maker_.sign(bytes, "version:vv0.1.30"), &v0130},
      {"no version asked, none named", bytes, maker_.sign(bytes, "timestamp:1"), nullptr},
      {"no version asked, another named", bytes, maker_.sign(bytes, "version:9.9.9"), nullptr},
      {"no final newline", bytes, prehashed.substr(0, prehashed.size() - 1), &v0130},
      {"lines ending in CR LF", bytes, crlf(prehashed), &v0130},
      {"empty file", "", maker_.sign("", "version:0.1.30", false, "empty.bin"), &v0130},
      {"empty file, legacy", "", maker_.sign("", "version:0.1.30", true, "empty.bin"), &v0130},
  };
  for (const Case& c : cases) {
    auto verified = verify_release(c.file, base64_of(c.signature), key_, c.required);
    // The streamed error() is evaluated only when the expectation fails, so it is not asked of a
    // success.
    EXPECT_TRUE(verified.ok()) << c.name << ": " << verified.error();
  }
}

TEST_F(Signature, AlteredReleasesAndSignaturesFailAtTheRightCheck) {
  const std::string bytes = release_bytes();
  std::string changed = bytes;
  // Flips one bit and keeps the length, so the size of the file cannot give the change away.
  changed[2345] = static_cast<char>(changed[2345] ^ 0x01);
  const Version v0130 = parse_version("0.1.30").value();
  const std::string comment = "timestamp:1798761600\tversion:0.1.30";
  const std::string prehashed = maker_.sign(bytes, comment);
  const std::string legacy = maker_.sign(bytes, comment, true);
  const std::string by_other = other_.sign(bytes, comment);
  const std::string other_id = base64_decode(lines_of(by_other).at(1)).value().substr(2, 8);
  const std::string maker_id = base64_decode(lines_of(prehashed).at(1)).value().substr(2, 8);
  // With equal ids, the cases that expect "another key" could not be told from those that fail on
  // the signature itself.
  ASSERT_NE(other_id, maker_id);

  struct Case {
    const char* name;
    std::string file;
    std::string signature_base64;  // the whole signature file, as the manifest holds it
    std::string reason;            // a piece of the failure's text: which check caught it
  };
  // The expected reasons also fix the order of the checks. The other key under the maker's id gets
  // past the id check and fails on the signature. A comment edited to 0.1.31 fails as a comment
  // that does not match, before its version is compared; the wrong-version cases are therefore
  // signed anew by the maker, so that everything but the version holds. That comparison is exact:
  // 0.1.30+2 is not 0.1.30.
  const Case cases[] = {
      {"signed with another key", bytes, base64_of(by_other), "another key"},
      {"another key under the maker's key id", bytes,
       base64_of(with_signature_bytes(by_other, [&](std::string& b) { b.replace(2, 8, maker_id); })),
       "does not match its signature"},
      {"a changed key id", bytes,
       base64_of(with_signature_bytes(prehashed, [](std::string& b) { b[5] = static_cast<char>(b[5] ^ 0x40); })),
       "another key"},
      {"a changed byte of the file", changed, base64_of(prehashed), "does not match its signature"},
      {"a changed byte of the file, legacy", changed, base64_of(legacy), "does not match its signature"},
      {"one byte more in the file", bytes + "x", base64_of(prehashed), "does not match its signature"},
      {"a changed byte of the signature", bytes,
       base64_of(with_signature_bytes(prehashed, [](std::string& b) { b[40] = static_cast<char>(b[40] ^ 1); })),
       "does not match its signature"},
      {"a legacy signature called prehashed", bytes,
       base64_of(with_signature_bytes(legacy, [](std::string& b) { b[1] = 'D'; })), "does not match its signature"},
      {"a prehashed signature called legacy", bytes,
       base64_of(with_signature_bytes(prehashed, [](std::string& b) { b[1] = 'd'; })), "does not match its signature"},
      {"an unknown algorithm", bytes, base64_of(with_signature_bytes(prehashed, [](std::string& b) { b[1] = 'X'; })),
       "algorithm"},
      {"the trusted comment edited to another version", bytes,
       base64_of(with_line(prehashed, 2, "trusted comment: timestamp:1798761600\tversion:0.1.31")),
       "trusted comment does not match"},
      {"the trusted comment edited to the same fields reordered", bytes,
       base64_of(with_line(prehashed, 2, "trusted comment: version:0.1.30\ttimestamp:1798761600")),
       "trusted comment does not match"},
      {"a global signature changed", bytes, base64_of(with_line(prehashed, 3, base64_of(std::string(64, 'g')))),
       "trusted comment does not match"},
      {"another version named", bytes, base64_of(maker_.sign(bytes, "timestamp:1\tversion:0.1.31")),
       "names version 0.1.31"},
      {"a pre-release of the version named", bytes, base64_of(maker_.sign(bytes, "version:0.1.30-rc.1")),
       "names version"},
      {"a build of the version named", bytes, base64_of(maker_.sign(bytes, "version:0.1.30+2")), "names version"},
      {"no version named", bytes, base64_of(maker_.sign(bytes, "timestamp:1798761600\tfile:release.bin")),
       "names no version"},
      {"version field with a prefix", bytes, base64_of(maker_.sign(bytes, "timestamp:1\tapp-version:0.1.30")),
       "names no version"},
      {"not a version named", bytes, base64_of(maker_.sign(bytes, "version:latest")), "not a release version"},
      {"an empty version named", bytes, base64_of(maker_.sign(bytes, "version:v")), "not a release version"},
      {"not base64", bytes, "%%%" + base64_of(prehashed), "not base64"},
      {"base64 of the signature line alone", bytes, lines_of(prehashed).at(1), "four lines"},
      {"signature line not base64", bytes, base64_of(with_line(prehashed, 1, "RUR*" + lines_of(prehashed)[1])),
       "not base64"},
      {"global signature not base64", bytes, base64_of(with_line(prehashed, 3, "kN7")), "not base64"},
      {"signature one byte short", bytes,
       base64_of(with_signature_bytes(prehashed, [](std::string& b) { b.pop_back(); })), "wrong length"},
      {"global signature one byte short", bytes, base64_of(with_line(prehashed, 3, base64_of(std::string(63, 'g')))),
       "wrong length"},
      // With a line gone, the lines that are left stand in the wrong places.
      {"no untrusted comment line", bytes, base64_of(without_line(prehashed, 0)), "no comment line"},
      {"no trusted comment line", bytes, base64_of(without_line(prehashed, 2)), "no trusted comment"},
      {"no global signature line", bytes, base64_of(without_line(prehashed, 3)), "global signature has a wrong"},
      {"three lines and no final newline", bytes,
       base64_of(without_line(prehashed, 3).substr(0, without_line(prehashed, 3).size() - 1)), "four lines"},
      {"trusted comment without its prefix", bytes,
       base64_of(with_line(prehashed, 2, "timestamp:1798761600\tversion:0.1.30")), "no trusted comment"},
      {"untrusted comment without its prefix", bytes, base64_of(with_line(prehashed, 0, "signature")),
       "no comment line"},
      {"a fifth line", bytes, base64_of(prehashed + "more\n"), "four lines"},
      {"empty", bytes, "", "four lines"},
  };
  // The two cases without a global signature line differ in the final newline alone. With it, the
  // empty text after the newline counts as a fourth line and is refused for its length; without
  // it, there are three lines and the count is refused.
  for (const Case& c : cases) {
    auto verified = verify_release(c.file, c.signature_base64, key_, &v0130);
    // Has to be fatal, because the next line reads error(), which only a failure holds.
    ASSERT_FALSE(verified.ok()) << c.name;
    EXPECT_NE(verified.error().find(c.reason), std::string::npos) << c.name << ": " << verified.error();
  }
}

// minisign's own check agrees with ours on the two kinds: a release it
// takes passes here too, so the tests above are not checking our own
// reading of a format minisign would not write.
TEST_F(Signature, MinisignItselfTakesWhatPassesHere) {
  const std::string bytes = release_bytes();
  for (bool legacy : {false, true}) {
    // Has to run before minisign does: with no signature path given, -V looks for
    // release.bin.minisig beside release.bin, so the check relies on the files this call leaves in
    // the folder.
    const std::string signature = maker_.sign(bytes, "version:0.1.30", legacy);
    const std::filesystem::path file = folder_.path() / "release.bin";
    EXPECT_TRUE(testing::run_minisign("-V -q -p " + testing::quoted((folder_.path() / "maker.pub").string()) + " -m " +
                                      testing::quoted(file.string())))
        << (legacy ? "legacy" : "prehashed");
    const Version v0130 = parse_version("0.1.30").value();
    // Takes the same signature text that minisign has just judged, so both verdicts are about one
    // signature of each kind.
    EXPECT_TRUE(verify_release(bytes, base64_of(signature), key_, &v0130).ok());
  }
}

}  // namespace
}  // namespace brindlet::update
