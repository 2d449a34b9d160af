// Setup's handle for the data loads: the trade folder, and the two
// addresses taken from the environment only when they are web addresses.
#include "trade/data_loads.h"

#include <gtest/gtest.h>

#include <map>

#include "support/temp_folder.h"

namespace brindlet {
namespace {

Environment env_of(std::map<std::string, std::string> vars) {
  Environment env;
  env.get = [vars = std::move(vars)](const char* name) -> std::optional<std::string> {
    auto it = vars.find(name);
    if (it == vars.end()) return std::nullopt;
    return it->second;
  };
  env.temp = "/nonexistent";
  return env;
}

TEST(DataLoads, AddressesComeFromTheEnvironmentOnlyAsWebAddresses) {
  struct Case {
    const char* value;
    std::string mod_export;  // and the names repository: this plus "/", or its own default
  };
  const std::string fallback(kModExportBase);
  for (const Case& c : std::initializer_list<Case>{
           {"https://data.example/export", "https://data.example/export"},
           {"http://127.0.0.1:8080/", "http://127.0.0.1:8080"},
           {"HTTPS://Example.org//", "HTTPS://Example.org"},
           {"", fallback},
           {"ftp://example.org/x", fallback},
           {"file:///etc/passwd", fallback},
           {"http:///no-host", fallback},
           {"example.org/poe2", fallback},
           {"https://exa mple.org", fallback},
           {"javascript:alert(1)", fallback},
       }) {
    SCOPED_TRACE(c.value);
    RecordingEventSender sender;
    auto events = std::make_shared<LoadEvents>(sender);
    DataLoads loads = data_loads(events, env_of({{"BRINDLET_MOD_EXPORT", c.value}, {"BRINDLET_NAMES_DATA", c.value}}));
    EXPECT_EQ(loads.events, events);
    EXPECT_EQ(loads.mod_export, c.mod_export);
    EXPECT_EQ(loads.names_data, c.mod_export == fallback ? std::string(kNamesDataBase) : c.mod_export + "/");
  }
}

TEST(LoadEvents, NothingGoesOutOnceClosed) {
  RecordingEventSender sender;
  LoadEvents events(sender);
  events.emit("mods");
  events.close();
  events.emit("mods");
  ASSERT_EQ(sender.events().size(), 1u);
  EXPECT_EQ(sender.events()[0].name, "mods");
}

TEST(DataLoads, TheRealExportAndNamesRepositoryByDefault) {
  testing::TempFolder home;
  DataLoads loads = data_loads(nullptr, env_of({{"XDG_CACHE_HOME", (home.path() / "cache").string()}}));
  EXPECT_EQ(loads.mod_export, "https://repoe-fork.github.io");
  // Downloads and their weekly refresh need no setting of the player's.
  EXPECT_EQ(loads.names_data, "https://raw.githubusercontent.com/Kvan7/Exiled-Exchange-2/HEAD/renderer/public/data/");
  EXPECT_EQ(loads.folder, home.path() / "cache" / "brindlet" / "trade");
}

}  // namespace
}  // namespace brindlet
