/*
 * Checks where pob_builds_folder looks for the tool's builds, using made-up environment variables
 * and a home inside a temporary folder, so the real variables and home play no part. The fixture's
 * find() turns a set of variables into an Environment and returns the answer. Tests create folders
 * or a user-dirs.dirs file first, then compare that answer with a path. Since the lookup depends
 * on what exists on disk, the order of steps within a test matters: folders made early still stand
 * for later checks.
 */
#include "platform/paths.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

namespace brindlet {
namespace {

namespace fs = std::filesystem;

using Variables = std::map<std::string, std::string>;

// The lambda owns the map, so the Environment stays usable after this returns. A missing name
// gives nullopt, while a variable set to "" gives an empty string; the LOGNAME case relies on that
// difference.
Environment make_env(Variables vars) {
  Environment env;
  env.get = [vars = std::move(vars)](const char* name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
  env.temp = "/tmp-test";
  return env;
}

// The stream is a temporary, closed at the end of the statement, so the text is on disk before the
// next lookup. Any earlier content is replaced.
void write_text(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

// Must stay relative: joining an absolute path with / would drop the folder to its left.
const fs::path kBuilds = fs::path("Path of Building (PoE2)") / "Builds";

class PobBuildsFolder : public ::testing::Test {
 protected:
  fs::path home() const { return root_.path() / "home" / "alice"; }
  fs::path wine_builds(const fs::path& prefix) const { return prefix / "drive_c/users/alice/Documents" / kBuilds; }
  void SetUp() override { fs::create_directories(home()); }

  std::optional<fs::path> find(Variables extra = {}) const {
    Variables vars = {{"HOME", home().string()}, {"USER", "alice"}};
    // Assignment lets a test replace HOME or USER. It can't unset them, which is why the test
    // without a home calls pob_builds_folder directly.
    for (auto& [k, v] : extra) vars[k] = v;
    return pob_builds_folder(make_env(vars));
  }

  testing::TempFolder root_;
};

TEST_F(PobBuildsFolder, NoHomeGivesNothing) {
  EXPECT_FALSE(pob_builds_folder(make_env({})));
  EXPECT_FALSE(pob_builds_folder(make_env({{"HOME", "relative/home"}, {"USER", "alice"}})));
}

TEST_F(PobBuildsFolder, TheUsersDocumentsWhenNeitherExistsAndNothingIsCreated) {
  EXPECT_EQ(find(), home() / "Documents" / kBuilds);
  EXPECT_FALSE(fs::exists(home() / "Documents"));
}

TEST_F(PobBuildsFolder, TheFirstThatExists) {
  fs::create_directories(wine_builds(home() / ".wine"));
  EXPECT_EQ(find(), wine_builds(home() / ".wine")) << "the tool under Wine";

  const fs::path prefix = root_.path() / "prefixes" / "pob";
  // ~/.wine still holds a builds folder here and the new prefix doesn't yet, so falling back to
  // Documents shows that ~/.wine is no longer tried.
  EXPECT_EQ(find({{"WINEPREFIX", prefix.string()}}), home() / "Documents" / kBuilds) << "WINEPREFIX replaces ~/.wine";
  fs::create_directories(wine_builds(prefix));
  EXPECT_EQ(find({{"WINEPREFIX", prefix.string()}}), wine_builds(prefix));

  // A Documents folder without the tool's folder does not count.
  fs::create_directories(home() / "Documents");
  EXPECT_EQ(find(), wine_builds(home() / ".wine"));

  fs::create_directories(home() / "Documents" / kBuilds);
  EXPECT_EQ(find(), home() / "Documents" / kBuilds) << "the native tool comes first";
}

TEST_F(PobBuildsFolder, TheWineUserIsOnePathComponent) {
  fs::create_directories(wine_builds(home() / ".wine"));
  const struct {
    const char* name;
    Variables vars;
    // True expects the Wine folder of alice, false the fallback in Documents, which doesn't exist
    // here.
    bool wine;
  } cases[] = {
      {"user", {{"USER", "alice"}}, true},
      {"logname when user is unset", {{"USER", ""}, {"LOGNAME", "alice"}}, true},
      {"another user", {{"USER", "bob"}}, false},
      {"a path", {{"USER", "../alice"}}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(find(c.vars), c.wine ? wine_builds(home() / ".wine") : home() / "Documents" / kBuilds) << c.name;
  }
}

TEST_F(PobBuildsFolder, DocumentsOfUserDirsDirs) {
  const fs::path dirs = home() / ".config" / "user-dirs.dirs";
  const std::string h = home().string();
  const fs::path elsewhere = root_.path() / "data" / "Dokumente";
  const struct {
    const char* name;
    // A std::string because one case contains a NUL. Its explicit length of 30 counts the NUL and
    // the final newline; without it the text would end after "$HOME/A".
    std::string file;
    fs::path documents;
  } cases[] = {
      {"from home",
       "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n",
       home() / "Dokumente"},
      {"absolute", "XDG_DOCUMENTS_DIR=\"" + elsewhere.string() + "\"\n", elsewhere},
      {"escaped quotes, leading blanks", "  XDG_DOCUMENTS_DIR=\"$HOME/My \\\"Docs\\\"\"", home() / "My \"Docs\""},
      {"the home itself", "XDG_DOCUMENTS_DIR=\"$HOME\"\n", home()},
      {"the last line counts", "XDG_DOCUMENTS_DIR=\"$HOME/A\"\nXDG_DOCUMENTS_DIR=\"$HOME/B\"\n", home() / "B"},
      {"another key only", "XDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n", home() / "Documents"},
      {"a longer key", "XDG_DOCUMENTS_DIRS=\"$HOME/A\"\n", home() / "Documents"},
      {"commented out", "#XDG_DOCUMENTS_DIR=\"$HOME/A\"\n", home() / "Documents"},
      {"relative", "XDG_DOCUMENTS_DIR=\"Docs\"\n", home() / "Documents"},
      {"a variable that is not HOME", "XDG_DOCUMENTS_DIR=\"$HOMEDIR/A\"\n", home() / "Documents"},
      {"no closing quote", "XDG_DOCUMENTS_DIR=\"$HOME/A\n", home() / "Documents"},
      {"unquoted", "XDG_DOCUMENTS_DIR=$HOME/A\n", home() / "Documents"},
      {"a NUL", std::string("XDG_DOCUMENTS_DIR=\"$HOME/A\0B\"\n", 30), home() / "Documents"},
  };
  for (const auto& c : cases) {
    write_text(dirs, c.file);
    // No builds folder exists during these cases, so the answer is the fallback and shows directly
    // which Documents folder was read from the file.
    EXPECT_EQ(find(), c.documents / kBuilds) << c.name;
  }

  // XDG_CONFIG_HOME holds the file when it is set.
  write_text(dirs, "XDG_DOCUMENTS_DIR=\"$HOME/A\"\n");
  const fs::path config = root_.path() / "config";
  write_text(config / "user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/C\"\n");
  EXPECT_EQ(find({{"XDG_CONFIG_HOME", config.string()}}), home() / "C" / kBuilds);
  // A relative XDG_CONFIG_HOME is ignored, so the file under ~/.config answers again with A
  // instead of C.
  EXPECT_EQ(find({{"XDG_CONFIG_HOME", "relative"}}), home() / "A" / kBuilds);

  // The folder of user-dirs.dirs is the first place looked at.
  fs::create_directories(wine_builds(home() / ".wine"));
  // With the Wine folder present too, A must now exist to win.
  fs::create_directories(home() / "A" / kBuilds);
  EXPECT_EQ(find(), home() / "A" / kBuilds);
}

}  // namespace
}  // namespace brindlet
