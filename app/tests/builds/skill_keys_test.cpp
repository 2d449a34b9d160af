// The skill-bar keys read from the game's settings file: the section rules
// and each slot line's value, the rules the skill bar makes on those keys
// passing the settings check, then the command over a real file in a
// temporary home's Proton prefix.
#include "builds/skill_keys.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "program/command_table.h"
#include "settings/settings_check.h"
#include "support/command_call.h"
#include "support/fake_shell.h"
#include "support/temp_folder.h"
#include "support/test_files.h"

namespace brindlet {
namespace {

namespace fs = std::filesystem;

// A section with the eight slot lines, slot 4's value given.
std::string section(const std::string& header, const std::string& slot4) {
  std::string text = header + "\n";
  // The null stands for slot 4, whose value the caller gives; values[slot - 1] turns slots 1 to 8
  // into indexes 0 to 7.
  const char* values[] = {"1", "5", "2", nullptr, "69", "82", "84", "70"};
  for (int slot = 1; slot <= 8; ++slot) {
    text += "use_bound_skill" + std::to_string(slot) + "=" + (values[slot - 1] ? values[slot - 1] : slot4) + "\n";
  }
  return text;
}

// The seven other keys must match those that section writes, or each comparison built on the two
// fails.
SkillKeys with_slot4(std::uint16_t key) { return {1, 5, 2, key, 69, 82, 84, 70}; }

// A value is a key from 1 to 254, with an optional second word 2 that adds 0x200 for Ctrl: "81 2"
// gives 81 + 512 = 593. Another second word, such as 1 or x, makes the whole value 0, while words
// after the second are ignored. A plus sign before a number is accepted. An empty value gives 0
// and not the slot's default, because the line itself is there.
TEST(SkillKeys, SlotLineValues) {
  const struct {
    std::string value;
    std::uint16_t key;
  } cases[] = {
      {"81", 81},
      {"81 2", 81 + 0x200},
      {"81 1", 0},
      {"", 0},
      {"300", 0},
      {"+81", 81},
      {"0", 0},
      {"254", 254},
      {"255", 0},
      {"81\t 2 7", 81 + 0x200},
      {"81 +2", 81 + 0x200},
      {"81 x", 0},
      {"x 2", 0},
      {"+", 0},
      {"8a", 0},
      {"70000 2", 0},
      {"300 2", 0},
      {"81\xC2\xA0"
       "2",
       81 + 0x200},  // a no-break space splits words
  };
  for (const auto& c : cases) {
    EXPECT_EQ(read_skill_keys(section("[ACTION_KEYS]", c.value)), with_slot4(c.key)) << "'" << c.value << "'";
  }
}

TEST(SkillKeys, SectionsAndMissingLines) {
  const std::string action = section("[ACTION_KEYS]", "81");
  const std::string wasd = section("[WASD_ACTION_KEYS]", "87 2");
  std::string lacks_slot8 = section("[ACTION_KEYS]", "81");
  // Slot 8 is the last line, so erasing from its name to the end of the text removes just that
  // line.
  lacks_slot8.erase(lacks_slot8.find("use_bound_skill8"));
  // The keys are taken whole or not at all: one missing slot line gives the defaults for all
  // eight. The wasd mode likewise falls back to the defaults without its own section, even though
  // [ACTION_KEYS] is complete. substr(14) skips "[ACTION_KEYS]" and its line break, 13 + 1
  // characters, so that the upper-case line can stand first in the section.
  const struct {
    const char* name;
    std::string text;
    SkillKeys keys;
  } cases[] = {
      {"the action keys", "[General]\nx=1\n" + action + "[Other]\nuse_bound_skill4=9\n", with_slot4(81)},
      {"wasd picks its own section", action + "user_input_mode=wasd\n" + wasd, with_slot4(87 + 0x200)},
      {"wasd without its section", action + "  user_input_mode=wasd  \n", kDefaultSkillKeys},
      {"no section", "use_bound_skill1=1\n", kDefaultSkillKeys},
      {"a slot line missing", lacks_slot8, kDefaultSkillKeys},
      {"the slot line after the next section", lacks_slot8 + "[Next]\nuse_bound_skill8=70\n", kDefaultSkillKeys},
      {"upper case is no slot line", "[ACTION_KEYS]\nUSE_BOUND_SKILL1=9\n" + action.substr(14), with_slot4(81)},
      {"empty", "", kDefaultSkillKeys},
  };
  for (const auto& c : cases) EXPECT_EQ(read_skill_keys(c.text), c.keys) << c.name;

  // Indented lines and carriage returns read like any others; the first
  // slot line of a slot counts.
  std::string indented;
  // Each line break becomes a carriage return, a line break and three spaces, so every line after
  // the first is indented; the tab below indents the header.
  for (char ch : action) indented += ch == '\n' ? std::string("\r\n   ") : std::string(1, ch);
  EXPECT_EQ(read_skill_keys("\t" + indented), with_slot4(81));
  // The added line is still in the [ACTION_KEYS] section, so slot 4 appears twice there and 81
  // wins over 9.
  EXPECT_EQ(read_skill_keys(action + "use_bound_skill4=9\n"), with_slot4(81));
}

// The skill bar's own keys, as its page holds them.
std::vector<std::uint16_t> page_default_keys() {
  // Read from the page's source, so a key changed there is checked here without a second list to
  // keep up.
  const std::string page = testing::read_file(std::string(BRINDLET_UI_DIR) + "/js/skills.js");
  const std::string name = "const DEFAULT_SKILL_KEYS = [";
  const std::size_t start = page.find(name);
  EXPECT_NE(start, std::string::npos) << "skills.js names no DEFAULT_SKILL_KEYS";
  // EXPECT does not end the function, and adding to npos would give a wrong start, so it returns
  // here.
  if (start == std::string::npos) return {};
  const std::size_t from = start + name.size();
  std::istringstream list(page.substr(from, page.find(']', from) - from));
  std::vector<std::uint16_t> keys;
  for (std::string item; std::getline(list, item, ',');) {
    // Base 0 takes both decimal and 0x numbers, and stoul skips blanks before them. It throws on
    // an item without a number, so the list must not end in a comma followed by blanks.
    keys.push_back(static_cast<std::uint16_t>(std::stoul(item, nullptr, 0)));
  }
  return keys;
}

// The settings with one more rule as the skill bar makes it when a slot is
// watched, key presses allowed.
AppConfig watching(std::size_t slot, std::uint16_t key, RuleMode mode) {
  AppConfig config = default_config();
  // Needed for the two modes that press keys to get through check_autopress_consent.
  config.autopress_acknowledged = true;
  RuleConfig rule;
  rule.id = "skill-" + std::to_string(slot + 1);
  rule.name = "Skill " + std::to_string(slot + 1);
  rule.key = key;
  rule.mode = mode;
  rule.sound = Sound::bell;
  rule.cooldown_ms = 1000;
  rule.debounce_ticks = 1;
  // The condition counts slots from 0, the id and name from 1: slot 3 makes "skill-4" and "Skill
  // 4".
  rule.condition.node = SkillCondition{slot};
  config.rules.push_back(rule);
  return config;
}

TEST(SkillBarRules, EveryDefaultKeyInEveryModePassesTheSettingsCheck) {
  const std::vector<std::uint16_t> page = page_default_keys();
  // Without this an empty list from the page would pass, as the loop over its slots would check
  // nothing.
  ASSERT_EQ(page.size(), kDefaultSkillKeys.size());
  const struct {
    const char* name;
    std::vector<std::uint16_t> keys;
  } sources[] = {
      {"the skill bar's defaults", page},
      {"the defaults without the game's file", {kDefaultSkillKeys.begin(), kDefaultSkillKeys.end()}},
  };
  for (const auto& source : sources) {
    for (std::size_t slot = 0; slot < source.keys.size(); ++slot) {
      for (RuleMode mode : {RuleMode::disabled, RuleMode::alert_only, RuleMode::auto_press, RuleMode::both}) {
        const AppConfig config = watching(slot, source.keys[slot], mode);
        EXPECT_EQ(validate_config(config), std::nullopt)
            << source.name << ", slot " << slot + 1 << ", mode " << static_cast<int>(mode);
        EXPECT_EQ(check_autopress_consent(config), std::nullopt);
      }
    }
  }
}

// Every key the game's file can bind a slot to, with and without Ctrl, is
// one a rule may press. (A few are the start/stop or price key and clash
// with it, which is another message.)
TEST(SkillBarRules, EveryKeyTheGamesFileGivesIsOneARulePresses) {
  // These are the values that read as a key; 0 and 255 give none. With " 2" added, the keys go up
  // to 254 + 512 = 766.
  for (int value = 1; value <= 254; ++value) {
    for (const std::string& line : {std::to_string(value), std::to_string(value) + " 2"}) {
      std::string text = "[ACTION_KEYS]\n";
      for (int slot = 1; slot <= 8; ++slot) text += "use_bound_skill" + std::to_string(slot) + "=" + line + "\n";
      const SkillKeys keys = read_skill_keys(text);
      // A key of 0 would mean that the line was not read as a key, and the rules below would then
      // test nothing of it.
      ASSERT_NE(keys[0], 0) << line;
      for (std::size_t slot = 0; slot < keys.size(); ++slot) {
        const auto refused = validate_config(watching(slot, keys[slot], RuleMode::alert_only));
        // Just this one message fails the test, so its wording must stay the same as in
        // validate_config; with other words the comparison would hold for every key.
        EXPECT_NE(refused, "Pick a key for Skill " + std::to_string(slot + 1) + ".") << "'" << line << "'";
      }
    }
  }
}

// Runs the skill_keys command with HOME pointing into a temporary folder, so that the player's
// real settings file is not read. The file is absent until a test writes it at ini().
class SkillKeysCommand : public ::testing::Test {
 protected:
  SkillKeysCommand() {
    ::setenv("HOME", home().c_str(), 1);
    ::unsetenv("WINEPREFIX");
    host_.manage(shared_);
  }
  // The environment belongs to the whole process, so HOME is put back for the tests that run after
  // this one, or unset if it was not there.
  ~SkillKeysCommand() override {
    if (earlier_home_) {
      ::setenv("HOME", earlier_home_->c_str(), 1);
    } else {
      ::unsetenv("HOME");
    }
  }

  fs::path home() const { return root_.path() / "home"; }
  fs::path ini() const {
    return home() / ".local/share/Steam/steamapps/compatdata/2694490/pfx/drive_c/users/steamuser/Documents" /
           "My Games/Path of Exile 2/poe2_production_Config.ini";
  }
  std::string keys() { return testing::call_command(host_, "skill_keys", Json::object(), "main").body; }

  // Initialized before the constructor's body changes HOME. It is a copy, because the pointer from
  // getenv may no longer be valid after setenv.
  std::optional<std::string> earlier_home_ =
      std::getenv("HOME") ? std::optional<std::string>(std::getenv("HOME")) : std::nullopt;
  // Comes before shared_, whose path is made from it, and before the constructor's body, which
  // calls home().
  testing::TempFolder root_{"brindlet-skill-keys"};
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>(root_.path() / "data" / "config.json");
  RecordingEventSender events_;
  FakeShell shell_;
  TaskPool tasks_{1};
  CommandHost host_{events_, shell_, tasks_};
};

TEST_F(SkillKeysCommand, TheGamesFileElseTheDefaults) {
  EXPECT_EQ(keys(), "[1,5,2,81,69,82,84,70]") << "no game folder";
  fs::create_directories(ini().parent_path());
  EXPECT_EQ(keys(), "[1,5,2,81,69,82,84,70]") << "no file";

  // A whole section, so the defaults play no part: "87 2" gives 87 + 512 = 599, and 300 is out of
  // range and makes slot 5 alone 0.
  testing::write_file(ini(),
                      "[ACTION_KEYS]\nuse_bound_skill1=1\nuse_bound_skill2=4\nuse_bound_skill3=2\n"
                      "use_bound_skill4=87 2\nuse_bound_skill5=300\nuse_bound_skill6=82\n"
                      "use_bound_skill7=84\nuse_bound_skill8=70\n");
  EXPECT_EQ(keys(), "[1,4,2,599,0,82,84,70]");

  testing::write_file(ini(), "[ACTION_KEYS]\nuse_bound_skill1=1\xFF\n");
  EXPECT_EQ(keys(), "[1,5,2,81,69,82,84,70]") << "not UTF-8";
  // The keys come back as the command's answer; no event is posted for them.
  EXPECT_TRUE(events_.events().empty());
}

}  // namespace
}  // namespace brindlet
