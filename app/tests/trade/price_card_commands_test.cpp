// The price card's commands against the shared state, a real data folder
// and a builds store behind the builds seam: the avoided waystone mods go
// through the whole settings change into config.json.
#include "trade/price_card_commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <sstream>

#include "program/command_table.h"
#include "settings/settings_commands.h"
#include "settings/settings_load.h"
#include "support/fake_builds.h"
#include "support/fake_shell.h"
#include "support/temp_folder.h"

namespace brindlet {
namespace {

namespace fs = std::filesystem;
using testing::FakeBuildsStore;

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class PriceCardCommands : public ::testing::Test {
 protected:
  PriceCardCommands() {
    fs::create_directories(data_);
    shared_ = std::make_shared<Shared>(data_ / "config.json");
    shared_->helper.engine_status.with([&](EngineStatus& e) { apply_config(e, default_config()); });
    // A builds store behind the seam, so a view taken while a lock of a
    // higher rank is held stops the test.
    shared_->trade.builds = store_;
    host_.manage(shared_);
  }

  CommandAnswer call(const std::string& name, Json args) {
    std::promise<CommandAnswer> answered;
    auto future = answered.get_future();
    EXPECT_TRUE(dispatch_command(host_, CommandCall{name, std::move(args), std::nullopt, "price",
                                                    [&](CommandAnswer a) { answered.set_value(std::move(a)); }}));
    return future.get();
  }

  // Puts the settings in force and in config.json.
  void settle(const AppConfig& config) {
    shared_->settings.app_settings.replace(config);
    bool owed = false;
    ASSERT_FALSE(save_settings(data_ / "config.json", config, owed));
  }

  std::vector<std::string> avoided() { return shared_->settings.app_settings.copy().price.avoid; }
  std::vector<std::string> avoided_on_disk() {
    auto read = config_from_text(slurp(data_ / "config.json"));
    EXPECT_TRUE(read.ok()) << read.error();
    return read ? read->price.avoid : std::vector<std::string>{};
  }

  testing::TempFolder folder_;
  fs::path data_ = folder_.path() / "data";
  std::shared_ptr<Shared> shared_;
  std::shared_ptr<FakeBuildsStore> store_ = std::make_shared<FakeBuildsStore>(FakeBuildsStore::Document{});
  RecordingEventSender events_;
  FakeShell shell_;
  TaskPool tasks_{4};
  CommandHost host_{events_, shell_, tasks_};
};

TEST_F(PriceCardCommands, AvoidChangesTheListSavesItAndTellsMainThenThePriceWindow) {
  struct Case {
    const char* what;
    std::vector<std::string> before;
    std::string key;
    bool on;
    std::vector<std::string> after;
  };
  const Case cases[] = {
      {"a new key goes at the end", {"Monsters are Armoured"}, "Area has #% increased Magic Monsters", true,
       {"Monsters are Armoured", "Area has #% increased Magic Monsters"}},
      {"an avoided key moves to the end", {"A", "B", "C"}, "A", true, {"B", "C", "A"}},
      {"a key given twice stays once, at the end", {"A", "B", "A", "B"}, "A", true, {"B", "B", "A"}},
      {"off takes every copy out, other copies stay", {"A", "B", "A", "B"}, "A", false, {"B", "B"}},
      {"off for a key that is not there", {"A"}, "Z", false, {"A"}},
      {"keys match byte for byte", {"a", "A "}, "A", false, {"a", "A "}},
      {"an empty key is stored like any other", {}, "", true, {""}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AppConfig config = default_config();
    config.price.avoid = c.before;
    settle(config);
    events_.clear();

    EXPECT_EQ(call("price_avoid", Json{{"key", c.key}, {"on", c.on}}).body, "null");
    EXPECT_EQ(avoided(), c.after);
    EXPECT_EQ(avoided_on_disk(), c.after);
    auto posted = events_.events();
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].window, "main");
    EXPECT_EQ(posted[0].name, "avoid");
    EXPECT_EQ(posted[0].payload, to_json_text(c.after));
    EXPECT_EQ(posted[1].window, "price");
    EXPECT_EQ(posted[1].name, "price");
    EXPECT_NE(posted[1].payload.find(R"("avoid":)" + to_json_text(c.after)), std::string::npos) << posted[1].payload;
  }
  // The start/stop key is the same, so no key was registered or let go.
  EXPECT_TRUE(shell_.registered.empty());
  EXPECT_TRUE(shell_.unregistered.empty());
}

TEST_F(PriceCardCommands, AvoidRefusedBySettingsInForceChangesNothing) {
  struct Case {
    const char* what;
    void (*spoil)(AppConfig&);
    std::string text;
  };
  const Case cases[] = {
      {"a key-pressing rule the player has not allowed",
       [](AppConfig& c) {
         c.autopress_acknowledged = false;
         c.rules.at(0).enabled = true;
         c.rules.at(0).mode = RuleMode::auto_press;
       },
       "Turn on \"Let the app press keys for you\" in Settings first."},
      {"settings that fail their check", [](AppConfig& c) { c.captures_per_second = 200; },
       "Screen checks per second must be 5 to 120."},
      {"a price shortcut that names no key", [](AppConfig& c) { c.price.shortcut = "Ctrl+Nothing"; },
       "Ctrl+Nothing can't be used here. Pick another key."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    AppConfig config = default_config();
    config.price.avoid = {"Monsters are Armoured"};
    c.spoil(config);
    settle(config);
    const std::string before = slurp(data_ / "config.json");
    events_.clear();

    EXPECT_EQ(call("price_avoid", Json{{"key", "Monsters are Armoured"}, {"on", false}}).body, c.text);
    EXPECT_EQ(slurp(data_ / "config.json"), before);
    EXPECT_EQ(avoided(), std::vector<std::string>{"Monsters are Armoured"});
    EXPECT_TRUE(events_.events().empty());
  }
}

// The save of a settings change fails in a folder that cannot be written.
// As root the command runs in a child that becomes "nobody", so that the
// folder's permissions apply.
TEST_F(PriceCardCommands, AvoidInAReadOnlyFolderAnswersTheSaveText) {
  AppConfig config = default_config();
  config.price.avoid = {"Monsters are Armoured"};
  settle(config);
  const std::string before = slurp(data_ / "config.json");
  ASSERT_EQ(::chmod(data_.c_str(), 0555), 0);
  ASSERT_EQ(::chmod(folder_.path().c_str(), 0755), 0);

  const pid_t child = ::fork();
  if (child == 0) {
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(101);
    CommandAnswer answer = price_avoid_command(
        host_, CommandCall{"price_avoid", Json{{"key", "Burning Ground"}, {"on", true}}, std::nullopt, "price", {}});
    if (answer.body != kSaveFailedText) ::_exit(2);
    if (avoided() != std::vector<std::string>{"Monsters are Armoured"}) ::_exit(3);
    if (!events_.events().empty()) ::_exit(4);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_NE(WEXITSTATUS(status), 101) << "could not drop privileges";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2: another answer, 3: the list changed, 4: events were sent";
  EXPECT_EQ(slurp(data_ / "config.json"), before);
  ::chmod(data_.c_str(), 0755);
}

// Changes that meet are applied one after another: none is lost.
TEST_F(PriceCardCommands, AvoidCallsAtOnceLoseNoKey) {
  settle(default_config());
  std::vector<std::future<CommandAnswer>> answers;
  std::vector<std::string> keys;
  for (int i = 0; i < 16; ++i) keys.push_back("Key " + std::to_string(i));
  for (const std::string& key : keys) {
    answers.push_back(std::async(std::launch::async, [this, key] {
      return call("price_avoid", Json{{"key", key}, {"on", true}});
    }));
  }
  for (auto& a : answers) EXPECT_EQ(a.get().body, "null");
  std::vector<std::string> list = avoided();
  EXPECT_EQ(std::set<std::string>(list.begin(), list.end()), std::set<std::string>(keys.begin(), keys.end()));
  EXPECT_EQ(list.size(), keys.size());
  EXPECT_EQ(avoided_on_disk(), list);
}

TEST_F(PriceCardCommands, ArgumentFaultsGetTheBridgesTextAndChangeNothing) {
  struct Case {
    const char* name;
    Json args;
    std::string text;
  };
  const Case cases[] = {
      {"price_avoid", Json{{"on", true}}, "command price_avoid missing required key key"},
      {"price_avoid", Json{{"key", 5}, {"on", true}},
       "invalid args `key` for command `price_avoid`: invalid type: integer `5`, expected a string"},
      {"price_avoid", Json{{"key", "A"}}, "command price_avoid missing required key on"},
      {"price_avoid", Json{{"key", "A"}, {"on", "yes"}},
       "invalid args `on` for command `price_avoid`: invalid type: string \"yes\", expected a boolean"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(call(c.name, c.args).body, c.text);
  }
  EXPECT_FALSE(fs::exists(data_ / "config.json"));
  EXPECT_TRUE(events_.events().empty());
}

}  // namespace
}  // namespace brindlet
