// The failure texts this build's platform layer answers reach the player
// translated: the pages look a backend text up by its English words, so each
// one must be a key of the translation tables (the lint holds every key to
// all eight tables), and none may send a Linux player to Windows.
#include <gtest/gtest.h>

#include "support/test_files.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "base/json.h"
#include "platform/autostart.h"
#include "platform/desktop_open.h"
#include "platform/game_input.h"

namespace brindlet {
namespace {

TEST(PlatformTexts, AreKeysOfTheTablesAndNameNoWindows) {
  Result<Json> keys = read_json(testing::read_file(std::string(BRINDLET_SOURCE_DIR) + "/tools/lang-keys.json"));
  ASSERT_TRUE(keys.ok());
  ASSERT_TRUE(keys->is_array());
  const std::vector<std::string> list = keys->get<std::vector<std::string>>();

  struct Case {
    const char* name;
    std::string_view text;
  };
  const Case cases[] = {
      {"autostart", autostart_failed_text()},
      {"key press", key_blocked_text()},
      {"browser", browser_failed_text()},
  };
  for (const Case& c : cases) {
    EXPECT_NE(std::find(list.begin(), list.end(), c.text), list.end()) << c.name << ": " << c.text;
    EXPECT_EQ(c.text.find("Windows"), std::string_view::npos) << c.name << ": " << c.text;
  }
}

}  // namespace
}  // namespace brindlet
