// The release manifest: which release it announces for this copy, and the
// manifests that announce none.
#include "update/manifest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace brindlet::update {
namespace {

// The order matters: the reader tries these keys from the front and takes the first one the
// manifest has, so the more specific key has to come first.
const std::vector<std::string> kOwnCopyKeys = {"linux-x86_64-binary", "linux-x86_64"};

// The parts of a release as they are written in the manifest, before the version is parsed.
struct Expected {
  std::string version;
  std::string url;
  std::string signature;
};

// A manifest can name its download in two ways: per platform under "platforms", or once for all at
// the top level. The top-level fields are used only when "platforms" is absent.
TEST(Manifest, TakesTheFirstPlatformKeyPresent) {
  struct Case {
    const char* name;
    std::string body;
    Expected release;
  };
  // The second case swaps the entries and gets the same result, so the caller's list decides and
  // not the order in the text. In the third, the deb entry is passed over because its key is not
  // in the list. In the last, even another platform's entry may be a bare 7, since only the chosen
  // entry is looked into.
  const Case cases[] = {
      {"the first key",
       R"({"version":"0.1.30","notes":"n","pub_date":"2027-01-01T00:00:00Z","platforms":{
           "linux-x86_64-binary":{"url":"https://h/b","signature":"c2ln"},
           "linux-x86_64":{"url":"https://h/x","signature":"eA=="}}})",
       {"0.1.30", "https://h/b", "c2ln"}},
      {"the first key wins whatever the order written",
       R"({"version":"0.1.30","platforms":{
           "linux-x86_64":{"url":"https://h/x","signature":"eA=="},
           "linux-x86_64-binary":{"url":"https://h/b","signature":"c2ln"}}})",
       {"0.1.30", "https://h/b", "c2ln"}},
      {"only the fallback key",
       R"({"version":"0.1.30","platforms":{
           "linux-x86_64-deb":{"url":"https://h/d","signature":"ZA=="},
           "linux-x86_64":{"url":"https://h/x","signature":"eA=="}}})",
       {"0.1.30", "https://h/x", "eA=="}},
      {"top-level url and signature without platforms",
       R"({"version":"0.1.30-beta.1","url":"https://h/t","signature":"dA=="})",
       {"0.1.30-beta.1", "https://h/t", "dA=="}},
      {"platforms win over top-level fields",
       R"({"version":"0.1.30","url":"https://h/t","signature":"dA==","platforms":{
           "linux-x86_64":{"url":"https://h/x","signature":"eA=="}}})",
       {"0.1.30", "https://h/x", "eA=="}},
      {"members not looked at may be of any type",
       R"({"version":"1.0.0+7","notes":5,"pub_date":null,"extra":[1,{"a":2}],"platforms":{
           "windows-x86_64":7,
           "linux-x86_64":{"url":"https://h/x","signature":"eA==","size":3}}})",
       {"1.0.0+7", "https://h/x", "eA=="}},
  };
  for (const Case& c : cases) {
    auto release = read_manifest(c.body, kOwnCopyKeys);
    // Stops at the first failed read, since the checks below reach into the release.
    ASSERT_TRUE(release.ok()) << c.name << ": " << release.error();
    // The text must come through unchanged, with a part such as "-beta.1" or "+7" still on it.
    EXPECT_EQ(release->version_text, c.release.version) << c.name;
    // The release also carries the parsed version, which must agree with that text.
    EXPECT_EQ(release->version, parse_version(c.release.version).value()) << c.name;
    EXPECT_EQ(release->url, c.release.url) << c.name;
    EXPECT_EQ(release->signature, c.release.signature) << c.name;
  }
}

// The reader either gives a complete release or fails; it never hands back one with a part
// missing.
TEST(Manifest, RefusesMalformedManifestsAndOnesWithoutThisPlatform) {
  struct Case {
    const char* name;
    std::string body;
  };
  // Some refusals depend on where the fault lies. An empty "platforms" still counts as present, so
  // good top-level fields beside it do not help. A key given twice is refused anywhere, even
  // inside "notes", although the type of "notes" doesn't matter. That way a second url can't
  // quietly take the place of the first. The version needs three parts and no leading "v".
  // Well-formed JSON must also be an object at the top, and nothing but white space may follow it.
  const Case cases[] = {
      {"neither key", R"({"version":"0.1.30","platforms":{
           "linux-x86_64-deb":{"url":"https://h/d","signature":"ZA=="}}})"},
      {"empty platforms", R"({"version":"0.1.30","platforms":{}})"},
      {"platforms present but empty, top-level fields ignored",
       R"({"version":"0.1.30","url":"https://h/t","signature":"dA==","platforms":{}})"},
      {"no platforms and no url", R"({"version":"0.1.30","signature":"dA=="})"},
      {"no platforms and no signature", R"({"version":"0.1.30","url":"https://h/t"})"},
      {"repeated key at the top", R"({"version":"0.1.30","version":"9.9.9","url":"https://h/t","signature":"dA=="})"},
      {"repeated platform key", R"({"version":"0.1.30","platforms":{
           "linux-x86_64":{"url":"https://h/x","signature":"eA=="},
           "linux-x86_64":{"url":"https://evil/x","signature":"eA=="}}})"},
      {"repeated key inside an entry", R"({"version":"0.1.30","platforms":{
           "linux-x86_64":{"url":"https://h/x","url":"https://evil/x","signature":"eA=="}}})"},
      {"repeated key in a member not looked at",
       R"({"version":"0.1.30","notes":{"a":1,"a":2},"url":"https://h/t","signature":"dA=="})"},
      {"version missing", R"({"url":"https://h/t","signature":"dA=="})"},
      {"version a number", R"({"version":30,"url":"https://h/t","signature":"dA=="})"},
      {"version not a release version", R"({"version":"v0.1.30","url":"https://h/t","signature":"dA=="})"},
      {"version with two parts", R"({"version":"0.1","url":"https://h/t","signature":"dA=="})"},
      {"url not a string", R"({"version":"0.1.30","url":["https://h/t"],"signature":"dA=="})"},
      {"signature not a string", R"({"version":"0.1.30","url":"https://h/t","signature":null})"},
      {"platforms not an object", R"({"version":"0.1.30","platforms":["linux-x86_64"]})"},
      {"platform entry not an object", R"({"version":"0.1.30","platforms":{"linux-x86_64":"https://h/x"}})"},
      {"entry url not a string", R"({"version":"0.1.30","platforms":{
           "linux-x86_64":{"url":1,"signature":"eA=="}}})"},
      {"entry without signature", R"({"version":"0.1.30","platforms":{
           "linux-x86_64":{"url":"https://h/x"}}})"},
      // The first key present decides; a broken entry there is not passed over.
      {"first key present but broken", R"({"version":"0.1.30","platforms":{
           "linux-x86_64-binary":{"url":"https://h/b"},
           "linux-x86_64":{"url":"https://h/x","signature":"eA=="}}})"},
      {"an array", R"([{"version":"0.1.30","url":"https://h/t","signature":"dA=="}])"},
      {"a string", R"("0.1.30")"},
      {"not JSON", "<html>404</html>"},
      {"cut short", R"({"version":"0.1.30","url":"https://h/t")"},
      {"empty", ""},
      {"trailing text", R"({"version":"0.1.30","url":"https://h/t","signature":"dA=="} x)"},
  };
  for (const Case& c : cases) {
    auto release = read_manifest(c.body, kOwnCopyKeys);
    ASSERT_FALSE(release.ok()) << c.name;
    // A manifest without an entry for this platform gives the same kind of error as one that isn't
    // JSON, so a caller can't tell the two apart by the kind.
    EXPECT_EQ(release.kind(), ErrorKind::unreadable) << c.name;
    // Only the presence of a message is checked, which leaves its wording free to change.
    EXPECT_FALSE(release.error().empty()) << c.name;
  }
}

// The platform keys come from the caller alone: the reader adds none of its own and doesn't fall
// back on an entry nobody asked for.
TEST(Manifest, NoKeysFindNoPlatformEntry) {
  const std::string body = R"({"version":"0.1.30","platforms":{"linux-x86_64":{"url":"u","signature":"s"}}})";
  // The body has a complete entry, and still nothing is found with an empty list of keys.
  EXPECT_FALSE(read_manifest(body, {}).ok());
  // The first key is missing from the body, so the search goes on to the second. Compare the
  // broken entry above, where the key is present and the search ends there.
  const std::vector<std::string> deb_keys = {"linux-x86_64-deb", "linux-x86_64"};
  auto release = read_manifest(body, deb_keys);
  ASSERT_TRUE(release.ok()) << release.error();
  // The url is handed on as written; the reader doesn't ask whether "u" is a usable address.
  EXPECT_EQ(release->url, "u");
}

}  // namespace
}  // namespace brindlet::update
