// The start's self-update setup: the updater and its empty slot exist only
// for a copy that can replace itself and has an updater entry; a build with
// tests may name the copy in the environment.
#include "update/update_setup.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "support/minisign_keys.h"
#include "support/temp_folder.h"
#include "update/updater_config.h"

namespace brindlet {
namespace {

namespace fs = std::filesystem;
using update::CopyKind;

// Every row runs the whole setup anew against a temporary home folder, so a row differs from the
// next only in the probe's answer, the named copy and the environment entry. An own copy without
// an entry keeps its kind and path but gets no updater, which shows that the two conditions are
// checked apart.
TEST(UpdateSetup, TheUpdaterExistsOnlyForACopyThatCanReplaceItself) {
  testing::TempFolder home("brindlet-update-setup");
  testing::ReleaseKey key(home.path(), "maker");
  ASSERT_TRUE(key.made());
  const fs::path own = home.path() / "brindlet";
  // The unnamed stream closes at the end of the statement, so the file is complete on disk before
  // setup looks at it.
  std::ofstream(own) << "program";
  const fs::path elsewhere = home.path() / "named" / "brindlet";
  fs::create_directories(elsewhere.parent_path());
  std::ofstream(elsewhere) << "program";

  struct Case {
    const char* name;
    std::optional<fs::path> program;   // the probe's own answer
    std::optional<std::string> named;  // BRINDLET_UPDATE_COPY
    bool entry;                        // a stand-in host and key in the environment
    CopyKind kind;
    // Set in every row, because the check below dereferences it without asking. Rows of kind other
    // hold an empty path, not nullopt.
    std::optional<fs::path> copy_path;
    bool updater;
  };
  const Case cases[] = {
      {"own copy with an entry", own, std::nullopt, true, CopyKind::own_copy, own, true},
      {"own copy without an entry", own, std::nullopt, false, CopyKind::own_copy, own, false},
      {"unknown program with an entry", std::nullopt, std::nullopt, true, CopyKind::other, fs::path(), false},
      {"a folder is no copy", home.path(), std::nullopt, true, CopyKind::other, fs::path(), false},
      {"the copy named by the test", home.path(), elsewhere.string(), true, CopyKind::own_copy, elsewhere, true},
      {"a relative name is passed over", own, "named/brindlet", true, CopyKind::own_copy, own, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::map<std::string, std::string> vars;
    if (c.entry) {
      vars[kUpdateEndpointVariable] = "http://127.0.0.1:9/latest.json";
      vars[kUpdateKeyVariable] = key.pubkey();
    }
    if (c.named) vars[kUpdateCopyVariable] = *c.named;
    // The lookup holds vars by reference, so it may be used only within this pass of the loop.
    EnvLookup env = [&vars](const char* name) -> std::optional<std::string> {
      auto it = vars.find(name);
      return it == vars.end() ? std::nullopt : std::optional<std::string>(it->second);
    };
    CopyProbe probe;
    probe.program = c.program;
    // No file is made under this name and no row's program equals it, so the installed status
    // below must not turn a row into a package copy.
    probe.package_program = home.path() / "usr-bin-brindlet";
    probe.package_status = [] { return std::optional<std::string>("install ok installed"); };
    probe.uid = ::geteuid();

    update::UpdatePart part;
    std::vector<std::string> refused;
    set_up_update(part, probe, env, {"brindlet", "--with-game=5"}, &refused);
    EXPECT_EQ(part.copy, c.kind);
    EXPECT_EQ(part.copy_path, *c.copy_path);
    EXPECT_EQ(part.updater.has_value(), c.updater);
    EXPECT_EQ(part.ready != nullptr, c.updater) << "the slot comes with the updater, and only with it";
    // The slot starts without a value; setup alone puts nothing in it.
    if (part.ready) {
      EXPECT_FALSE(part.ready->copy().has_value());
    }
    EXPECT_EQ(part.start_args, (std::vector<std::string>{"brindlet", "--with-game=5"}));
    // This holds for the relative name too: it is passed over without being reported as refused.
    EXPECT_TRUE(refused.empty());
    if (c.kind == CopyKind::own_copy) {
      // Vectors compare in order, so the more specific key has to come first.
      EXPECT_EQ(part.platform_keys, (std::vector<std::string>{"linux-x86_64-binary", "linux-x86_64"}));
    }
  }
}

}  // namespace
}  // namespace brindlet
