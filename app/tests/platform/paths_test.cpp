/*
 * Checks how folders for data, cache, game documents and downloads are derived from environment
 * variables, a temporary folder and a user id. Most tests pack these inputs into an Environment
 * with make_env and hand it to the function under test, so the real home and variables stay out of
 * play; one test reads the process environment instead. Files, symlinks and modes are real, built
 * below a TempFolder that each such test owns. Expected results are compared as path text, and an
 * empty optional means that no usable folder was found.
 */
#include "platform/paths.h"
#include "support/temp_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

namespace brindlet {
namespace {

namespace fs = std::filesystem;

using Variables = std::map<std::string, std::string>;

// The default uid is the effective user, who also owns whatever the tests create, so the ownership
// test passes unless a case gives another uid.
Environment make_env(Variables vars, fs::path temp = "/tmp-test", unsigned long uid = ::geteuid()) {
  Environment env;
  // The map moves into the closure, so the Environment owns its variables and callers may pass
  // temporaries.
  env.get = [vars = std::move(vars)](const char* name) -> std::optional<std::string> {
    auto it = vars.find(name);
    // A missing variable gives nullopt while one set to "" gives an empty string. The cases for
    // unset and empty variables rely on this difference.
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
  env.temp = std::move(temp);
  env.uid = uid;
  return env;
}

using TempFolder = testing::TempFolder;

// Creates missing parent folders first, since ofstream does not. The temporary stream is closed at
// the end of the statement, so the text is on disk before the code under test reads it. An
// existing file is overwritten.
void write_text(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

// Uses lstat, so a symlink reports itself and not its target. The mask drops the file type bits
// and keeps the permissions, e.g. 040700 becomes 0700. If lstat fails, the check is recorded and
// the zeroed struct yields 0.
mode_t mode_of(const fs::path& path) {
  struct stat info {};
  EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
  return info.st_mode & 07777;
}

// ---------------------------------------------------------------------------
// data_dir

TEST(DataDir, FollowsXdgThenHomeThenTheTemporaryFolder) {
  TempFolder tmp;
  // Carries the same uid that make_env fills in by default, so the name matches the one data_dir
  // builds.
  const std::string fallback = (tmp.path() / ("brindlet-" + std::to_string(::geteuid()))).string();
  const struct {
    const char* name;
    Variables vars;
    std::string expected;
  } cases[] = {
      {"xdg", {{"XDG_DATA_HOME", "/x/data"}, {"HOME", "/home/u"}}, "/x/data/app.brindlet"},
      {"xdg without home", {{"XDG_DATA_HOME", "/x/data"}}, "/x/data/app.brindlet"},
      {"xdg empty", {{"XDG_DATA_HOME", ""}, {"HOME", "/home/u"}}, "/home/u/.local/share/app.brindlet"},
      {"xdg relative", {{"XDG_DATA_HOME", "rel/data"}, {"HOME", "/home/u"}}, "/home/u/.local/share/app.brindlet"},
      {"home only", {{"HOME", "/home/u"}}, "/home/u/.local/share/app.brindlet"},
      {"nothing", {}, fallback},
      {"home empty", {{"HOME", ""}}, fallback},
      {"home relative", {{"HOME", "home/u"}}, fallback},
      {"both relative", {{"XDG_DATA_HOME", "d"}, {"HOME", "h"}}, fallback},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(data_dir(make_env(c.vars, tmp.path())), std::optional<fs::path>(c.expected)) << c.name;
  }
  // Only data_dir has run on this temporary folder so far, so the private folder found here is its
  // work.
  EXPECT_EQ(mode_of(fallback), 0700u);
  // Both functions share one fallback folder: data_dir returns it directly, trade_dir a "trade"
  // entry below it.
  EXPECT_EQ(trade_dir(make_env({}, tmp.path())), std::optional<fs::path>(fs::path(fallback) / "trade"));
}

TEST(DataDir, AnotherUsersTemporaryFolderIsNotUsed) {
  TempFolder tmp;
  fs::path planted = tmp.path() / ("brindlet-" + std::to_string(::geteuid()));
  ASSERT_EQ(::mkdir(planted.c_str(), 0777), 0);
  // mkdir filters its mode through the umask, e.g. 0777 becomes 0755 under 022. chmod sets the
  // exact bits.
  ASSERT_EQ(::chmod(planted.c_str(), 0777), 0);
  EXPECT_EQ(data_dir(make_env({}, tmp.path())), std::nullopt);
  // With the uid one higher, the folder name differs from the planted one, and a folder made by
  // this process would belong to the wrong user.
  EXPECT_EQ(data_dir(make_env({}, tmp.path(), ::geteuid() + 1)), std::nullopt);
}

TEST(DataDir, ProcessEnvironmentIsRead) {
  const char* old = std::getenv("XDG_DATA_HOME");
  // Copied before setenv, which may invalidate the text that getenv returned. Afterwards the old
  // pointer only tells whether the variable was set, so that an unset one is unset again and not
  // left empty.
  const std::string saved = old ? old : "";
  ::setenv("XDG_DATA_HOME", "/from/process", 1);
  std::optional<fs::path> dir = data_dir();
  if (old)
    ::setenv("XDG_DATA_HOME", saved.c_str(), 1);
  else
    ::unsetenv("XDG_DATA_HOME");
  EXPECT_EQ(dir, fs::path("/from/process/app.brindlet"));
}

// ---------------------------------------------------------------------------
// trade_dir and names_cache_path

TEST(TradeDir, UsesTheCacheHomeAndCreatesNothing) {
  TempFolder home;
  const std::string h = home.path().string();
  const struct {
    const char* name;
    Variables vars;
    fs::path expected;
  } cases[] = {
      {"xdg", {{"XDG_CACHE_HOME", h + "/cache"}, {"HOME", h}}, home.path() / "cache/brindlet/trade"},
      {"xdg empty", {{"XDG_CACHE_HOME", ""}, {"HOME", h}}, home.path() / ".cache/brindlet/trade"},
      {"xdg relative", {{"XDG_CACHE_HOME", "cache"}, {"HOME", h}}, home.path() / ".cache/brindlet/trade"},
      {"home", {{"HOME", h}}, home.path() / ".cache/brindlet/trade"},
  };
  for (const auto& c : cases) {
    // The temporary folder is left at its default because each case settles on XDG_CACHE_HOME or
    // HOME before the fallback matters.
    std::optional<fs::path> dir = trade_dir(make_env(c.vars));
    // Stops the test on an empty result, since dereferencing an empty optional in the next check
    // is undefined.
    ASSERT_TRUE(dir) << c.name;
    EXPECT_EQ(*dir, c.expected) << c.name;
  }
  // Every expected path lies below this folder, so anything created on the way would show up here.
  EXPECT_TRUE(fs::is_empty(home.path())) << "nothing may be created";
}

TEST(TradeDir, TemporaryFallbackIsAPrivateFolderNamedAfterTheUser) {
  TempFolder tmp;
  const unsigned long uid = ::geteuid();
  const fs::path base = tmp.path() / ("brindlet-" + std::to_string(uid));

  // 0700 & ~0277 is 0500, a folder its owner cannot write to. The mask applies to the whole
  // process, so it is put back right after the call and before the first ASSERT, which could leave
  // the function early.
  const mode_t old = ::umask(0277);  // would give 0500 without the fix-up
  std::optional<fs::path> dir = trade_dir(make_env({}, tmp.path(), uid));
  ::umask(old);
  ASSERT_TRUE(dir);
  EXPECT_EQ(*dir, base / "trade");
  ASSERT_TRUE(fs::is_directory(base));
  EXPECT_EQ(mode_of(base), 0700u);
  EXPECT_FALSE(fs::exists(base / "trade")) << "the trade folder itself is made by its writers";

  // An existing private folder is accepted again.
  std::optional<fs::path> again = trade_dir(make_env({}, tmp.path(), uid));
  ASSERT_TRUE(again);
  EXPECT_EQ(*again, base / "trade");

  // The names cache of "de" lies in it.
  std::optional<fs::path> names = names_cache_path("de", make_env({}, tmp.path(), uid));
  ASSERT_TRUE(names);
  EXPECT_EQ(*names, base / "trade" / "names-de.json");
}

TEST(TradeDir, TemporaryFallbackRefusesAFolderSomeoneElseCouldControl) {
  const unsigned long uid = ::geteuid();
  const struct {
    const char* name;
    // A plain function pointer, so the lambdas cannot capture anything. That is why the folders
    // come in as arguments and the uid sits in its own field.
    void (*prepare)(const fs::path& tmp, const fs::path& base);
    unsigned long env_uid;
  } cases[] = {
      {"symlink to a private folder",
       [](const fs::path& tmp, const fs::path& base) {
         // The target is private and owned by the user, which leaves the symlink itself as the
         // only reason to refuse.
         fs::create_directory(tmp / "elsewhere");
         ::chmod((tmp / "elsewhere").c_str(), 0700);
         fs::create_directory_symlink(tmp / "elsewhere", base);
       },
       uid},
      {"dangling symlink",
       [](const fs::path& tmp, const fs::path& base) { fs::create_directory_symlink(tmp / "absent", base); }, uid},
      {"folder open to others",
       [](const fs::path&, const fs::path& base) {
         fs::create_directory(base);
         ::chmod(base.c_str(), 0755);
       },
       uid},
      {"folder open to the group",
       [](const fs::path&, const fs::path& base) {
         fs::create_directory(base);
         ::chmod(base.c_str(), 0770);
       },
       uid},
      {"a file", [](const fs::path&, const fs::path& base) { write_text(base, "x"); }, uid},
      // Owned by us, but the environment's user is another one.
      {"other owner",
       [](const fs::path&, const fs::path& base) {
         fs::create_directory(base);
         ::chmod(base.c_str(), 0700);
       },
       uid + 1},
  };
  for (const auto& c : cases) {
    TempFolder tmp;
    // Named after the uid in the environment, not the real one, or the prepared folder would never
    // be looked at. With a real uid of 1000, "other owner" prepares brindlet-1001, owned by 1000.
    const fs::path base = tmp.path() / ("brindlet-" + std::to_string(c.env_uid));
    c.prepare(tmp.path(), base);
    // symlink_status does not follow the link, so a dangling one is recognised too. 0 marks the
    // symlink cases, which skip the mode comparison below.
    const mode_t before = fs::is_symlink(fs::symlink_status(base)) ? 0 : mode_of(base);

    Environment env = make_env({}, tmp.path(), c.env_uid);
    EXPECT_FALSE(trade_dir(env)) << c.name;
    // The names cache lies in the trade folder, so a refusal there must carry over to it.
    EXPECT_FALSE(names_cache_path("de", env)) << c.name;
    if (before != 0) {
      EXPECT_EQ(mode_of(base), before) << c.name << ": a refused folder must not be changed";
    }
  }
}

TEST(NamesCachePath, AcceptsPlainLanguageCodesAndRefusesAnyOther) {
  const Environment env = make_env({{"XDG_CACHE_HOME", "/c"}});
  const struct {
    const char* language;
    const char* expected;
  } accepted[] = {
      {"de", "/c/brindlet/trade/names-de.json"},       {"en", "/c/brindlet/trade/names-en.json"},
      {"pt-BR", "/c/brindlet/trade/names-pt-BR.json"}, {"zh_Hant", "/c/brindlet/trade/names-zh_Hant.json"},
      {"x1", "/c/brindlet/trade/names-x1.json"},
  };
  for (const auto& c : accepted) {
    std::optional<fs::path> path = names_cache_path(c.language, env);
    ASSERT_TRUE(path) << c.language;
    EXPECT_EQ(*path, fs::path(c.expected));
  }

  // The last entry needs its explicit length of 5: built from the bare literal, the view would end
  // at the NUL and be "de", which is accepted. The bytes c3 a9 are a non-ASCII letter in UTF-8.
  const std::string_view refused[] = {
      "", "../x", "a/b", "..", ".", "de.json", "a\\b", "de ", "d\xc3\xa9", "/abs", std::string_view("de\0/x", 5),
  };
  for (std::string_view language : refused) {
    EXPECT_FALSE(names_cache_path(language, env)) << "\"" << std::string(language) << "\"";
  }
}

// ---------------------------------------------------------------------------
// game_documents_dir

constexpr const char* kProton =
    "steamapps/compatdata/2694490/pfx/drive_c/users/steamuser/Documents/My Games/Path of Exile 2";

// Builds a library list with keys counted from "0" in the order given. Paths are written
// unescaped, so one with a quotation mark or backslash must be written by hand. Each entry names
// the app, even if its folder lacks the game, and the nested "apps" block makes a reader cope with
// inner braces.
std::string library_vdf(const std::vector<fs::path>& paths) {
  std::string text = "\"libraryfolders\"\n{\n";
  int n = 0;
  for (const fs::path& path : paths) {
    text += "\t\"" + std::to_string(n++) + "\"\n\t{\n";
    text += "\t\t\"path\"\t\t\"" + path.string() + "\"\n";
    text += "\t\t\"label\"\t\t\"\"\n\t\t\"apps\"\n\t\t{\n\t\t\t\"2694490\"\t\t\"0\"\n\t\t}\n\t}\n";
  }
  return text + "}\n";
}

// Lays out a home, a Steam root and a separate library below one temporary folder. The helpers
// only compute paths; apart from the home made in SetUp, each test creates just the folders it
// wants found. GoogleTest builds a new fixture per test, so nothing carries over.
class GameDocumentsDir : public ::testing::Test {
 protected:
  fs::path home() const { return root_.path() / "home" / "alice"; }
  fs::path steam_root() const { return home() / ".local/share/Steam"; }
  fs::path library() const { return root_.path() / "mnt" / "games" / "SteamLibrary"; }
  fs::path wine_documents(const fs::path& prefix) const {
    return prefix / "drive_c/users/alice/Documents/My Games/Path of Exile 2";
  }

  void SetUp() override { fs::create_directories(home()); }

  std::optional<fs::path> find(Variables extra = {}) const {
    Variables vars = {{"HOME", home().string()}, {"USER", "alice"}};
    // An extra entry replaces a default of the same name, e.g. USER "bob" instead of "alice".
    // Defaults cannot be removed this way, so a test without HOME calls game_documents_dir
    // directly.
    for (auto& [k, v] : extra) vars[k] = v;
    return game_documents_dir(make_env(vars));
  }

  TempFolder root_;
};

TEST_F(GameDocumentsDir, NothingWithoutSteamOrWine) {
  EXPECT_FALSE(find());
  EXPECT_FALSE(game_documents_dir(make_env({})));
}

TEST_F(GameDocumentsDir, ProtonPrefixInTheSteamRoot) {
  fs::create_directories(steam_root() / kProton);
  fs::create_directories(wine_documents(home() / ".wine"));
  EXPECT_EQ(find(), steam_root() / kProton) << "Proton comes before Wine";
}

TEST_F(GameDocumentsDir, ProtonPrefixInALibraryOfLibraryFoldersVdf) {
  fs::create_directories(library() / kProton);
  fs::create_directories(root_.path() / "mnt" / "empty-library");
  // Each entry before the last must be passed over for its own reason: the Steam root and the
  // empty library exist without the game folder, one path is missing, and one is relative.
  write_text(steam_root() / "steamapps/libraryfolders.vdf",
             library_vdf({steam_root(), root_.path() / "mnt" / "missing", root_.path() / "mnt" / "empty-library",
                          "relative/lib", library()}));
  EXPECT_EQ(find(), library() / kProton);
}

TEST_F(GameDocumentsDir, SteamRootsAreLookedAtInOrder) {
  // Only ~/.steam/root exists, as a symlink to a Steam folder elsewhere.
  const fs::path elsewhere = root_.path() / "opt" / "steam";
  fs::create_directories(elsewhere / kProton);
  fs::create_directories(home() / ".steam");
  fs::create_directory_symlink(elsewhere, home() / ".steam/root");
  // The result keeps the symlink in its path and is not resolved to the folder elsewhere.
  EXPECT_EQ(find(), home() / ".steam/root" / kProton);

  // The first root wins when two hold the game.
  fs::create_directories(steam_root() / kProton);
  EXPECT_EQ(find(), steam_root() / kProton);
}

TEST_F(GameDocumentsDir, WinePrefixOfTheUser) {
  fs::create_directories(wine_documents(home() / ".wine"));
  EXPECT_EQ(find(), wine_documents(home() / ".wine"));

  // WINEPREFIX replaces ~/.wine.
  const fs::path prefix = root_.path() / "prefixes" / "poe";
  // ~/.wine still holds a matching folder here, so the empty result shows that it is no longer
  // consulted.
  EXPECT_FALSE(find({{"WINEPREFIX", prefix.string()}}));
  fs::create_directories(wine_documents(prefix));
  EXPECT_EQ(find({{"WINEPREFIX", prefix.string()}}), wine_documents(prefix));

  // Another user's folder is not taken.
  EXPECT_FALSE(find({{"USER", "bob"}}));
  // A user name that is not one path component is not used.
  EXPECT_FALSE(find({{"USER", "../alice"}}));
}

TEST_F(GameDocumentsDir, FallsBackToTheProtonPathOfTheFirstLibrary) {
  // Steam is present but neither library holds the game folder, so the result is the place where
  // it would be, not an empty optional.
  fs::create_directories(steam_root() / "steamapps");
  fs::create_directories(library());
  write_text(steam_root() / "steamapps/libraryfolders.vdf", library_vdf({steam_root(), library()}));
  std::optional<fs::path> found = find();
  ASSERT_TRUE(found);
  EXPECT_EQ(*found, steam_root() / kProton);
  EXPECT_FALSE(fs::exists(*found)) << "nothing is created";
}

TEST_F(GameDocumentsDir, VdfPathValuesWithEscapes) {
  // A library whose folder name holds a quotation mark, written escaped.
  const fs::path odd = root_.path() / "lib \"quoted\"";
  fs::create_directories(odd / kProton);
  // The file holds lib \"quoted\" with its backslashes, which the reader must strip to match the
  // folder on disk. The carriage return after the closing quote must not end up in the path.
  write_text(steam_root() / "steamapps/libraryfolders.vdf", "\"libraryfolders\"\n{\n\t\"0\"\n\t{\n\t\t\"path\"\t\t\"" +
                                                                (root_.path() / "lib \\\"quoted\\\"").string() +
                                                                "\"\r\n\t}\n}\n");
  EXPECT_EQ(find(), odd / kProton);
}

// ---------------------------------------------------------------------------
// downloads_dir

TEST(DownloadsDir, TheDesktopsUserFolderElseDownloadsInTheHome) {
  TempFolder root;
  const std::string home = (root.path() / "home").string();
  const std::string config = (root.path() / "config").string();
  const struct {
    const char* name;
    // nullopt means the file does not exist at all, which differs from a file whose lines are
    // ignored.
    std::optional<std::string> dirs;  // user-dirs.dirs in `config`
    Variables vars;
    std::optional<fs::path> expected;
  } cases[] = {
      {"no file", std::nullopt, {{"HOME", home}, {"XDG_CONFIG_HOME", config}}, fs::path(home) / "Downloads"},
      {"home relative",
       "# written by xdg-user-dirs-update\nXDG_DESKTOP_DIR=\"$HOME/Desktop\"\n  "
       "XDG_DOWNLOAD_DIR=\"$HOME/Ladattavat\"\n",
       {{"HOME", home}, {"XDG_CONFIG_HOME", config}},
       fs::path(home) / "Ladattavat"},
      {"absolute, escaped",
       "XDG_DOWNLOAD_DIR=\"/data/my \\\"dl\\\"\"\n",
       {{"HOME", home}, {"XDG_CONFIG_HOME", config}},
       fs::path("/data/my \"dl\"")},
      {"the later line",
       "XDG_DOWNLOAD_DIR=\"/a\"\r\nXDG_DOWNLOAD_DIR=\"/b\"\r\n",
       {{"HOME", home}, {"XDG_CONFIG_HOME", config}},
       fs::path("/b")},
      {"relative value ignored",
       "XDG_DOWNLOAD_DIR=\"Downloads2\"\n",
       {{"HOME", home}, {"XDG_CONFIG_HOME", config}},
       fs::path(home) / "Downloads"},
      {"unquoted ignored",
       "XDG_DOWNLOAD_DIR=/x\n",
       {{"HOME", home}, {"XDG_CONFIG_HOME", config}},
       fs::path(home) / "Downloads"},
      {"other key",
       "XDG_DOWNLOAD_DIRS=\"/x\"\n",
       {{"HOME", home}, {"XDG_CONFIG_HOME", config}},
       fs::path(home) / "Downloads"},
      {"no home", "XDG_DOWNLOAD_DIR=\"/x\"\n", {{"XDG_CONFIG_HOME", config}}, std::nullopt},
  };
  for (const auto& c : cases) {
    // Removes the file of the previous case, so that a case without one really starts without it.
    // On the first round there is nothing to remove, which is no error.
    fs::remove_all(config);
    if (c.dirs) write_text(fs::path(config) / "user-dirs.dirs", *c.dirs);
    // The expected folders are never created here, so the answer depends on the settings and not
    // on the folder being present.
    EXPECT_EQ(downloads_dir(make_env(c.vars)), c.expected) << c.name;
  }

  // Without XDG_CONFIG_HOME the file is looked for in ~/.config.
  write_text(fs::path(home) / ".config" / "user-dirs.dirs", "XDG_DOWNLOAD_DIR=\"$HOME/DL\"\n");
  // The last case left a file naming "/x" in the config folder. Getting DL shows that only
  // ~/.config was read.
  EXPECT_EQ(downloads_dir(make_env({{"HOME", home}})), fs::path(home) / "DL");
}

}  // namespace
}  // namespace brindlet
