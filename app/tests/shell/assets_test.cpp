/*
 * Compares the page files built into the program with the folders they come from, and checks how
 * they are served. The first tests walk both page folders on disk and match keys, bytes, bounds
 * and script hashes with the embedded table. Two more run the embedding tool on small folders and
 * search the C++ source it writes. The last ones go from a requested path to the file, content
 * type and policy it gets, and decide which addresses count as the program's own pages. The hash
 * helper here works independently of the tool, so both must agree on line ends and format.
 */
#include "shell/assets.h"

#include "settings/settings.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>

namespace brindlet {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as they are, which matters for fonts and for comparing line ends. A
// file that can't be opened gives an empty string.
std::string read_all(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Builds the quoted source expression a content security policy uses for a script: the SHA-256 of
// its text in base64, with line ends normalised first.
std::string sha256_source(std::string text) {
  std::string lf;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Drops a CR just when an LF follows, so "a\r\nb" hashes as "a\nb". A CR on its own stays.
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    lf += text[i];
  }
  unsigned char digest[EVP_MAX_MD_SIZE];
  unsigned int n = 0;
  EVP_Digest(lf.data(), lf.size(), digest, &n, EVP_sha256(), nullptr);
  // A SHA-256 digest of 32 bytes becomes 44 base64 characters, and EVP_EncodeBlock adds a zero
  // byte, so 45 of the 64 are used. Its return value leaves out that zero byte.
  unsigned char b64[64];
  int m = EVP_EncodeBlock(b64, digest, static_cast<int>(n));
  return "'sha256-" + std::string(reinterpret_cast<char*>(b64), static_cast<std::size_t>(m)) + "'";
}

// The written pages and the page files the build makes.
const fs::path kPageFolders[] = {BRINDLET_UI_DIR, BRINDLET_BUILT_PAGES_DIR};

TEST(EmbeddedAssets, HoldEveryPageFileWithItsBytes) {
  std::set<std::string> keys;
  for (const auto& asset : embedded_assets()) keys.insert(std::string(asset.key));
  std::size_t files = 0;
  for (const fs::path& ui : kPageFolders) {
    for (const auto& entry : fs::recursive_directory_iterator(ui)) {
      if (!entry.is_regular_file()) continue;
      ++files;
      // Keys are paths relative to their page folder with forward slashes and a leading one, so
      // js/bounds.js becomes "/js/bounds.js" whichever folder holds it.
      std::string key = "/" + fs::relative(entry.path(), ui).generic_string();
      ASSERT_TRUE(keys.count(key)) << key;
      auto bytes = asset_bytes(key);
      ASSERT_TRUE(bytes) << key;
      EXPECT_EQ(*bytes, read_all(entry.path())) << key;
    }
  }
  // The loop shows that each file on disk is embedded. Equal counts add the other direction:
  // nothing is embedded that has no file.
  EXPECT_EQ(files, embedded_assets().size());
  EXPECT_TRUE(keys.count("/js/bounds.js"));
  EXPECT_TRUE(keys.count("/index.html") && keys.count("/price.html") && keys.count("/overlay.html"));
  EXPECT_FALSE(asset_bytes("/nothing.js"));
}

// The pages' bounds are the table's: each row's key with its lowest and
// highest value, read back as numbers, and no other row.
TEST(EmbeddedAssets, BoundsScriptHoldsEveryBoundedSettingWithItsBounds) {
  auto script = asset_bytes("/js/bounds.js");
  ASSERT_TRUE(script);
  // Fits the exact form in which a row is written. A row in another form would not be found and
  // would show up below as a missing key.
  const std::regex row(R"re('([a-z_.]+)': Object\.freeze\(\{ min: ([-0-9.e]+), max: ([-0-9.e]+) \}\))re");
  std::map<std::string, std::pair<double, double>> rows;
  for (std::sregex_iterator it(script->begin(), script->end(), row), end; it != end; ++it) {
    rows[(*it)[1].str()] = {std::stod((*it)[2].str()), std::stod((*it)[3].str())};
  }
  std::size_t bounded = 0;
  // The callback is generic because the bounded fields may differ in their number type. Both
  // bounds are turned into double before the comparison.
  for_each_bounded_field([&](const auto& field) {
    ++bounded;
    const std::string key(field.setting.key);
    ASSERT_TRUE(rows.count(key)) << key;
    // Compared without tolerance, so the script must write its numbers with enough digits to read
    // back as the same double.
    EXPECT_EQ(rows[key].first, static_cast<double>(field.setting.low)) << key;
    EXPECT_EQ(rows[key].second, static_cast<double>(field.setting.high)) << key;
  });
  // Every bounded field was found above, so equal counts mean that the script has no additional
  // row.
  EXPECT_EQ(rows.size(), bounded);
  EXPECT_EQ(rows.at("captures_per_second"), std::make_pair(5.0, 120.0));
}

// A page naming a file that is not embedded would get the main page in its
// place, which a browser only reports as a script or style that did nothing.
TEST(EmbeddedAssets, EveryFileAPageLoadsIsEmbedded) {
  // Colons, hash signs and question marks are excluded, so full web addresses and links with a
  // fragment or query are passed over.
  const std::regex named(R"re((?:src|href)="([^":#?]+\.(?:js|css|svg|png|woff2?))")re");
  std::size_t loads = 0;
  for (const char* page : {"/index.html", "/price.html", "/overlay.html"}) {
    SCOPED_TRACE(page);
    auto html = asset_bytes(page);
    ASSERT_TRUE(html);
    for (std::sregex_iterator it(html->begin(), html->end(), named), end; it != end; ++it) {
      ++loads;
      std::string path = (*it)[1].str();
      // The three pages lie at the root, so a relative name such as "js/a.js" stands for
      // "/js/a.js".
      std::string key = path.front() == '/' ? path : "/" + path;
      EXPECT_TRUE(asset_bytes(key)) << key;
    }
  }
  // Guards against a pattern that no longer matches the pages: with no match at all, the loop
  // would check nothing and still pass.
  EXPECT_GT(loads, 10u);
}

TEST(EmbeddedAssets, PolicyListsTheHashOfEveryScriptFile) {
  std::set<std::string> expected;
  for (const fs::path& ui : kPageFolders) {
    for (const auto& entry : fs::recursive_directory_iterator(ui)) {
      if (entry.is_regular_file() && entry.path().extension() == ".js") {
        expected.insert(sha256_source(read_all(entry.path())));
      }
    }
  }
  // The two iterators come from separate calls, so the function has to hand out the same storage
  // each time.
  std::set<std::string> listed(embedded_script_hashes().begin(), embedded_script_hashes().end());
  EXPECT_EQ(listed, expected);
  std::string policy = page_policy("/index.html");
  // rfind with position 0 can match just at the start, which makes this a prefix check: the page's
  // policy is the fixed one with something added.
  ASSERT_EQ(policy.rfind(std::string(kSecurityPolicy), 0), 0u);
  std::string added = policy.substr(kSecurityPolicy.size());
  std::string want;
  // Puts one space before each hash, in the order of the table. The comparison below therefore
  // also checks the order, and that this page adds nothing else.
  for (auto h : embedded_script_hashes()) (want += ' ') += h;
  EXPECT_EQ(added, want);
}

// The build tool run on a folder of its own: CR LF scripts hash as LF,
// inline scripts of a page get their own hash, scripts with src none.
TEST(EmbedTool, HashesScriptsAndInlineScripts) {
  // The process id in the name keeps runs at the same time apart. Clearing the folder first
  // removes what a stopped run with the same id left behind.
  fs::path dir = fs::temp_directory_path() / ("embed-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "ui" / "js");
  // Binary mode writes CR LF exactly as given. The stream is a temporary that closes at the end of
  // the statement, so the tool finds a complete file.
  std::ofstream(dir / "ui" / "js" / "a.js", std::ios::binary) << "let a = 1;\r\nlet b = 2;\r\n";
  std::ofstream(dir / "ui" / "page.html", std::ios::binary)
      << "<html><script src=\"js/a.js\"></script><SCRIPT>inline();</SCRIPT></html>";
  fs::path out = dir / "out.cpp";
  std::string command = std::string(BRINDLET_EMBED_TOOL) + " " + (dir / "ui").string() + " " + out.string();
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::string text = read_all(out);
  EXPECT_NE(text.find(sha256_source("let a = 1;\nlet b = 2;\n")), std::string::npos);
  // The inline hash is stored together with its page's key. The tag is in capitals in the page, so
  // the tool must find script tags in any case.
  EXPECT_NE(text.find("{\"/page.html\", \"" + sha256_source("inline();") + "\"}"), std::string::npos);
  EXPECT_NE(text.find("\"/js/a.js\""), std::string::npos);
  std::regex hashes("'sha256-");
  // Two hashes in all: one for a.js and one for the inline script. The tag with src adds none.
  EXPECT_EQ(std::distance(std::sregex_iterator(text.begin(), text.end(), hashes), std::sregex_iterator()), 2);
  // A single argument names no output, and the tool must report that through its exit status. Its
  // message is sent away to keep the test log readable.
  EXPECT_NE(std::system((std::string(BRINDLET_EMBED_TOOL) + " " + dir.string() + " 2>/dev/null").c_str()), 0);
  fs::remove_all(dir);
}

// Folders laid over each other: each one's files under their own paths, and
// a path that two of them hold refused rather than one copy silently lost.
TEST(EmbedTool, JoinsFoldersAndRefusesAPathTwoOfThemHold) {
  fs::path dir = fs::temp_directory_path() / ("embed-join-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "written" / "js");
  fs::create_directories(dir / "made" / "js");
  std::ofstream(dir / "written" / "js" / "a.js", std::ios::binary) << "let a = 1;\n";
  std::ofstream(dir / "made" / "js" / "b.js", std::ios::binary) << "let b = 2;\n";
  // Ends in a space so that the output path can be appended. The last argument is the output, and
  // those before it are the folders to join.
  const std::string tool =
      std::string(BRINDLET_EMBED_TOOL) + " " + (dir / "written").string() + " " + (dir / "made").string() + " ";
  fs::path out = dir / "out.cpp";
  ASSERT_EQ(std::system((tool + out.string()).c_str()), 0);
  std::string text = read_all(out);
  EXPECT_NE(text.find("\"/js/a.js\""), std::string::npos);
  EXPECT_NE(text.find("\"/js/b.js\""), std::string::npos);
  EXPECT_NE(text.find(sha256_source("let b = 2;\n")), std::string::npos);

  // Now both folders hold js/a.js with different text, so neither copy could stand for the other.
  std::ofstream(dir / "made" / "js" / "a.js", std::ios::binary) << "let a = 3;\n";
  EXPECT_NE(std::system((tool + (dir / "again.cpp").string() + " 2>/dev/null").c_str()), 0);
  // The refusal must leave no output file, or a later build step could take a partial one for
  // finished.
  EXPECT_FALSE(fs::exists(dir / "again.cpp"));
  fs::remove_all(dir);
}

TEST(ServeAsset, FallsBackToTheMainPageWithItsPolicy) {
  std::string index = *asset_bytes("/index.html");
  struct Case {
    const char* path;
    const char* key;
    const char* type;
    // Page rows can leave this out; the rows for fonts, images, scripts and styles that exist set
    // it to false.
    bool page = true;  // pages come with their policy, everything else with the strict one
  } cases[] = {
      {"/", "/index.html", "text/html"},
      {"", "/index.html", "text/html"},
      {"/img/none.png", "/index.html", "text/html"},
      {"/price", "/price.html", "text/html"},
      {"/price.html/", "/price.html", "text/html"},
      {"/price%2Ehtml", "/price.html", "text/html"},
      {"/%70rice.html", "/price.html", "text/html"},
      {"/overlay.html", "/overlay.html", "text/html"},
      {"/x.css", "/index.html", "text/css"},
      {"/missing", "/index.html", "text/html"},
      {"/fonts/AlegreyaSansSC-Bold.ttf", "/fonts/AlegreyaSansSC-Bold.ttf", "application/font-sfnt", false},
      {"/fonts/AlegreyaSansSC-Medium.ttf", "/fonts/AlegreyaSansSC-Medium.ttf", "application/font-sfnt", false},
      {"/fonts/AlegreyaSansSC-Regular.ttf", "/fonts/AlegreyaSansSC-Regular.ttf", "application/font-sfnt", false},
      {"/fonts/OFL.txt", "/fonts/OFL.txt", "text/plain", false},
      {"/img/orb.svg", "/img/orb.svg", "image/svg+xml", false},
      {"/logo.svg", "/logo.svg", "image/svg+xml", false},
      {"/js%2Fcore.js", "/js/core.js", "text/javascript", false},
      {"/lang/de.js", "/lang/de.js", "text/javascript", false},
      {"/base.css", "/base.css", "text/css", false},
  };
  for (const auto& c : cases) {
    auto served = serve_asset(c.path);
    ASSERT_TRUE(served) << c.path;
    // Escapes are decoded before the lookup, so "/price%2Ehtml" finds the page. "/price" gets its
    // ending added, "/price.html/" loses its last slash, and an unknown path gives the main page.
    EXPECT_EQ(served->key, c.key) << c.path;
    EXPECT_EQ(served->bytes, *asset_bytes(c.key)) << c.path;
    EXPECT_EQ(served->policy, c.page ? page_policy(c.key) : std::string(kAssetPolicy)) << c.path;
    // The type follows the requested path even when the main page stands in: "/x.css" gets the
    // bytes of index.html as text/css. For "/img/none.png" it is text/html.
    EXPECT_EQ(served->content_type, c.type) << c.path;
  }
  EXPECT_EQ(serve_asset("/img/none.png")->bytes, index);
}

TEST(AssetContentType, FollowsTheExtensionThenTheBytes) {
  // Of the three, the font alone carries a type of its own. The page differs from the text in
  // nothing but its key, which ends in .html.
  EmbeddedAsset text{"/a.js", "", {}, 0};
  EmbeddedAsset font{"/f.ttf", "application/font-sfnt", {}, 0};
  EmbeddedAsset page{"/index.html", "", {}, 0};
  struct Case {
    const char* path;
    const EmbeddedAsset* asset;
    const char* type;
  } cases[] = {
      {"js/account.js", &text, "text/javascript"},
      {"logo.SVG", &text, "image/svg+xml"},
      {"base.css", &text, "text/css"},
      {"fonts/OFL.txt", &text, "text/plain"},
      {"index.HTML", &page, "text/html"},
      {"fonts/AlegreyaSansSC-Bold.ttf", &font, "application/font-sfnt"},
      {"data.bin", &text, "text/html"},
      {"LICENSE", &text, "application/octet-stream"},
      {"builds", &page, "text/html"},
      {"js.d/file", &text, "application/octet-stream"},
  };
  // Endings are compared without regard to case, as "logo.SVG" shows. A dot in a folder name is no
  // ending: "js.d/file" is treated like "LICENSE". An unknown ending such as .bin gives text/html.
  for (const auto& c : cases) EXPECT_EQ(asset_content_type(c.path, *c.asset), c.type) << c.path;
}

TEST(PageOrigin, OnlyTheProgramsOriginCounts) {
  struct Case {
    const char* uri;
    bool own;
  } cases[] = {
      {"brindlet://localhost/index.html", true}, {"brindlet://localhost", true},
      {"brindlet://localhost/", true},           {"brindlet://localhost.evil/index.html", false},
      {"brindlet://localhost:8080/", false},     {"brindlet://account", false},
      {"http://localhost/index.html", false},    {"file:///index.html", false},
      {"BRINDLET://localhost/", false},          {"", false},
  };
  // The scheme and host must match exactly, capitals included, and then the address must end or go
  // on with a slash. A plain prefix check would also accept "localhost.evil" and "localhost:8080".
  for (const auto& c : cases) EXPECT_EQ(is_own_page_uri(c.uri), c.own) << c.uri;
}

}  // namespace
}  // namespace brindlet
