/*
 * Checks how the settings file is read at the start and written back. Text is parsed, then
 * upgraded by its generation number, then repaired into range, all in memory. The startup path
 * adds what happens on disk: defaults are written for an absent file, a refused file is copied
 * aside and left in place, and a file whose HUD is implausible is rewritten. When that copy fails,
 * a flag is carried into the saves, which must make the copy before they replace the file. The
 * tests work in folders of their own, some in a child process.
 */
#include "settings/settings_load.h"
#include "support/child_run.h"
#include "support/temp_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "base/json.h"
#include "base/store_file.h"
#include "game/keys.h"

namespace brindlet {
namespace {

namespace fs = std::filesystem;

// A fresh folder under the system temporary folder, removed afterwards.
using TempFolder = testing::TempFolder;

// Writes exactly the given length, so texts with NUL bytes inside arrive whole. A failed write
// marks the test as failed, but the ASSERT returns only from this helper and the caller goes on.
void write_bytes(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

// Gives an empty string when the file cannot be read, after recording the failure, so that the
// comparisons that follow do not stop the run.
std::string read_all(const fs::path& path) {
  Result<std::string> read = read_file_bytes(path);
  EXPECT_TRUE(read.ok()) << path << ": " << read.error();
  return read ? read.value() : std::string();
}

// The order of a directory listing is not fixed, so the names are sorted before they are compared.
// Listing the whole folder also shows any temporary file left behind.
std::vector<std::string> names_in(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Writes `text` as config.json in a fresh folder and loads it.
Result<AppConfig> load_text(std::string_view text) {
  // The folder lives until the function returns, so the load is finished before the file is
  // removed.
  TempFolder dir;
  const fs::path path = dir.path() / "config.json";
  write_bytes(path, text);
  return load_config(path);
}

// The loaded record; a failed load fails the test.
AppConfig loaded(std::string_view text) {
  Result<AppConfig> load = load_text(text);
  EXPECT_TRUE(load.ok()) << text << "\n-> " << load.error();
  // A blank record lets the caller's further checks run and fail normally; reading the value of a
  // failed result is avoided.
  return load ? load.value() : AppConfig{};
}

// Runs `body` in a child process; as root the child first becomes the user
// "nobody" so that file permissions apply to it. Returns the child's exit
// code.
template <class Body>
int run_unprivileged(Body body) {
  const uid_t nobody = 65534;
  const bool root = ::geteuid() == 0;
  pid_t child = ::fork();
  if (child == 0) {
    // The group goes first: after setuid the process would no longer have the right to change it.
    // The exit code 101 is kept for this failure, apart from the codes a body returns.
    if (root && (::setgid(nobody) != 0 || ::setuid(nobody) != 0)) ::_exit(101);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // A child that was ended by a signal has no exit code; 102 stands for that, so a crash is not
  // taken for an answer.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 102;
}

// A rule with a skill condition.
std::string rule_json(std::string_view id, std::uint16_t key = 0, std::string_view extra = "") {
  // Leaves out every optional member, such as mode and sound, so the reader's defaults apply
  // unless `extra` sets them. The condition is a skill, which keeps meter tuning out of these
  // tests.
  std::string out = R"({"id":")" + std::string(id) + R"(","name":"R","condition":{"kind":"skill","slot":0},"key":)" +
                    std::to_string(key);
  // Expects the members without a leading comma or braces, as in "sound":"coin".
  if (!extra.empty()) out += "," + std::string(extra);
  return out + "}";
}

// ---------------------------------------------------------------------------
// The file form of the defaults, pinned

constexpr std::string_view kDefaultConfigText = R"({
  "captures_per_second": 30,
  "require_foreground": true,
  "game_picture": false,
  "toggle_shortcut": "Ctrl+9",
  "global_min_press_gap_ms": 150,
  "target_processes": [
    "PathOfExile",
    "PathOfExileSteam",
    "PathOfExile_x64",
    "PathOfExile_x64Steam",
    "PathOfExile_KG"
  ],
  "rules": [
    {
      "id": "life-flask",
      "name": "Life flask",
      "enabled": true,
      "condition": {
        "kind": "globe",
        "globe": "life",
        "below": 0.5,
        "tuning": {
          "strip_width": 0.3,
          "min_row_coverage": 0.35,
          "max_gap_rows": 4,
          "top_inset": 0.0,
          "bottom_inset": 0.04,
          "pale_top": 0.07
        }
      },
      "key": 49,
      "mode": "alert_only",
      "sound": "bell",
      "cooldown_ms": 2500,
      "debounce_ticks": 2
    },
    {
      "id": "mana-flask",
      "name": "Mana flask",
      "enabled": true,
      "condition": {
        "kind": "globe",
        "globe": "mana",
        "below": 0.3,
        "tuning": {
          "strip_width": 0.3,
          "min_row_coverage": 0.35,
          "max_gap_rows": 4,
          "top_inset": 0.0,
          "bottom_inset": 0.04,
          "pale_top": 0.07
        }
      },
      "key": 50,
      "mode": "alert_only",
      "sound": "drop",
      "cooldown_ms": 3000,
      "debounce_ticks": 2
    },
    {
      "id": "energy-shield",
      "name": "Energy shield",
      "enabled": true,
      "condition": {
        "kind": "globe",
        "globe": "energy_shield",
        "below": 0.25,
        "tuning": {
          "strip_width": 0.3,
          "min_row_coverage": 0.35,
          "max_gap_rows": 4,
          "top_inset": 0.0,
          "bottom_inset": 0.04,
          "pale_top": 0.07
        }
      },
      "key": 51,
      "mode": "disabled",
      "sound": "chime",
      "cooldown_ms": 3000,
      "debounce_ticks": 2
    }
  ],
  "price": {
    "shortcut": "Ctrl+D",
    "league": "",
    "status": "available",
    "sellers": true,
    "list": false,
    "avoid": []
  },
  "volume": 60,
  "overlay": {
    "shown": true,
    "shortcut": "Ctrl+Shift+9",
    "x": 0.27,
    "y": 0.79,
    "size": 1.0,
    "opacity": 1.0,
    "hidden": []
  },
  "notes": {
    "shown": true,
    "shortcut": "Ctrl+Shift+N",
    "left": false
  },
  "stash": {
    "shown": true,
    "shortcut": "Ctrl+Shift+F"
  },
  "recap": true,
  "autopress_acknowledged": false,
  "auto_detect_hud": true,
  "welcomed": false,
  "hud": null,
  "meter_version": 4
})";

TEST(DefaultConfigText, FileFormOfTheDefaultsIsPinned) {
  // Compares the whole text, so a changed default, a moved member or another number format (0.0
  // written as 0) fails here. A deliberate change of a default has to be made in the pinned text
  // too.
  EXPECT_EQ(config_file_text(default_config()), kDefaultConfigText);
}

TEST(DefaultConfigText, CompactFormOfTheLifeRuleConditionIsPinned) {
  // Compact and indented layouts go through the same writer and may differ in white space only.
  JsonWriter w(JsonLayout::compact);
  write_condition(w, default_rules().at(0).condition);
  EXPECT_EQ(w.text(),
            R"({"kind":"globe","globe":"life","below":0.5,"tuning":{"strip_width":0.3,)"
            R"("min_row_coverage":0.35,"max_gap_rows":4,"top_inset":0.0,"bottom_inset":0.04,"pale_top":0.07}})");
}

// Closes the circle with the test that writes this text: nothing is lost between writing and
// reading, and neither upgrades nor repairs touch the defaults.
TEST(DefaultConfigText, LoadsBackAsTheDefaults) { EXPECT_EQ(loaded(kDefaultConfigText), default_config()); }

// ---------------------------------------------------------------------------
// load_config: reading

TEST(LoadConfig, MissingFileGivesTheDefaultsAndCreatesNothing) {
  TempFolder dir;
  // In the second path even the folder is absent, which must count as an absent file too and not
  // as an error.
  for (const fs::path& path : {dir.path() / "config.json", dir.path() / "absent" / "config.json"}) {
    Result<AppConfig> load = load_config(path);
    ASSERT_TRUE(load.ok()) << path << ": " << load.error();
    EXPECT_EQ(load.value(), default_config());
    EXPECT_EQ(load.value().meter_version, kMeterVersion);
  }
  // Loading alone creates neither file nor folder; writing the defaults is left to
  // load_startup_settings.
  EXPECT_TRUE(names_in(dir.path()).empty());
}

TEST(LoadConfig, TextsThatGiveTheDefaults) {
  // White space around the record, unknown members and a null interval all leave the defaults as
  // they are.
  const char* texts[] = {
      "{}",
      "{}\n\n",
      "\r\n\t {}\r\n\t ",
      R"({"meter_version":4})",
      R"({"unknown_key":{"anything":[1,2,3]}})",
      R"({"tick_interval_ms":null,"hud":null})",
  };
  for (const char* text : texts) {
    AppConfig config = loaded(text);
    EXPECT_EQ(config, default_config()) << text;
    // A text without a generation counts as old and runs the upgrades, but the built-in values
    // come out unchanged and the number ends at 4.
    EXPECT_EQ(config.meter_version, 4u) << text;
  }
}

struct ErrorCase {
  const char* name;
  std::string bytes;
  // True also for the byte-order mark EF BB BF: it is valid UTF-8, so it passes the first check
  // and fails as JSON.
  bool utf8;  // refused by the JSON reader, not by the UTF-8 check before it
};

TEST(LoadConfig, TextsThatFail) {
  // The UTF-16 rows give their length, 6, because a plain C string would end at the first NUL. The
  // bytes ED A0 80 would encode U+D800, a surrogate, which UTF-8 does not allow.
  const ErrorCase cases[] = {
      {"empty file", "", true},
      {"only white space", " \n", true},
      {"UTF-8 byte-order mark", "\xEF\xBB\xBF{}", true},
      {"UTF-16 LE with byte-order mark", std::string("\xFF\xFE{\0}\0", 6), false},
      {"UTF-16 BE with byte-order mark", std::string("\xFE\xFF\0{\0}", 6), false},
      {"invalid UTF-8 inside a string", "{\"toggle_shortcut\":\"F\xC3\"}", false},
      {"encoded surrogate", "{\"toggle_shortcut\":\"\xED\xA0\x80\"}", false},
      {"text after the record", "{} x", true},
      {"a second record", "{}{}", true},
      {"unfinished", "{\"volume\":", true},
      {"volume 256", R"({"volume":256})", true},
      {"captures negative", R"({"captures_per_second":-1})", true},
      {"rules null", R"({"rules":null})", true},
      {"key given twice", R"({"volume":1,"volume":2})", true},
      {"bad nested record", R"({"price":{"status":"sold"}})", true},
      {"not an object", "42", true},
  };
  for (const auto& c : cases) {
    Result<AppConfig> load = load_text(c.bytes);
    ASSERT_FALSE(load.ok()) << c.name;
    // Bad text has a kind of its own, apart from io. The startup code copies a file aside for the
    // one and leaves the path alone for the other.
    EXPECT_EQ(load.kind(), ErrorKind::unreadable) << c.name << ": " << load.error();
    // Checks both directions: the UTF-8 message appears for the rows that fail that check and for
    // no other row.
    EXPECT_EQ(load.error() == "the settings file is not UTF-8 text", !c.utf8) << c.name << ": " << load.error();
    EXPECT_FALSE(load.error().empty()) << c.name;
  }
}

TEST(LoadConfig, FolderAtThePathIsAnIoError) {
  TempFolder dir;
  const fs::path path = dir.path() / "config.json";
  fs::create_directory(path);
  Result<AppConfig> load = load_config(path);
  ASSERT_FALSE(load.ok());
  EXPECT_EQ(load.kind(), ErrorKind::io);
  // Callers tell this case from other io errors by the failure itself, and saves use the same test
  // to refuse to write there.
  EXPECT_TRUE(is_not_a_file(load.failure())) << load.error();
  EXPECT_EQ(load.failure().code, std::errc::is_a_directory);
}

TEST(LoadConfig, FileWithoutReadPermissionIsAnIoError) {
  TempFolder dir;
  const fs::path path = dir.path() / "config.json";
  write_bytes(path, "{}");
  // The mode is taken away after writing. For root it would mean nothing, hence the child process
  // without privileges.
  ASSERT_EQ(::chmod(path.c_str(), 0), 0);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);  // the unprivileged child must reach the file

  // Tells the outcomes apart by exit code: 0 means it loaded, 2 the wrong kind of error, 3 the
  // wrong system error, and 1 is the expected refusal. GoogleTest checks made inside a forked
  // child would not reach the parent's result.
  int code = run_unprivileged([&] {
    Result<AppConfig> load = load_config(path);
    if (load.ok()) return 0;
    if (load.kind() != ErrorKind::io) return 2;
    return load.failure().code == std::errc::permission_denied ? 1 : 3;
  });
  ASSERT_NE(code, 101) << "could not drop privileges";
  EXPECT_EQ(code, 1) << "expected an io error with EACCES";
}

// ---------------------------------------------------------------------------
// load_config: upgrades

struct ToggleCase {
  const char* name;
  std::string text;
  const char* expected;
};

TEST(LoadConfigUpgrade, StartShortcutF9BecomesCtrl9) {
  // 0x239 is the Ctrl bit 0x200 with 0x39, the character 9. The assertion after it guards the
  // cases, which would prove nothing if the code meant another key.
  const std::string ctrl9_rule = rule_json("r", 0x239);
  ASSERT_EQ(key_display_name(0x239), "Ctrl+9");
  // F9 changes only below generation 3, only in this exact spelling, and only while Ctrl+9 is
  // free. A rule holds the key even when it is switched off, whereas plain 9 is a different key
  // and does not stand in the way.
  const ToggleCase cases[] = {
      {"generation 2, no rules", R"({"meter_version":2,"toggle_shortcut":"F9","rules":[]})", "Ctrl+9"},
      {"generation 1", R"({"meter_version":1,"toggle_shortcut":"F9","rules":[]})", "Ctrl+9"},
      {"no generation", R"({"toggle_shortcut":"F9","rules":[]})", "Ctrl+9"},
      {"default rules", R"({"meter_version":2,"toggle_shortcut":"F9"})", "Ctrl+9"},
      {"generation 3", R"({"meter_version":3,"toggle_shortcut":"F9","rules":[]})", "F9"},
      {"generation 4", R"({"meter_version":4,"toggle_shortcut":"F9","rules":[]})", "F9"},
      {"price check holds Ctrl+9",
       R"({"meter_version":2,"toggle_shortcut":"F9","rules":[],"price":{"shortcut":"Ctrl+9"}})", "F9"},
      {"price check holds ctrl+9 (other case)",
       R"({"meter_version":2,"toggle_shortcut":"F9","rules":[],"price":{"shortcut":"ctrl+9"}})", "Ctrl+9"},
      {"lower-case f9", R"({"meter_version":2,"toggle_shortcut":"f9","rules":[]})", "f9"},
      {"a rule key is Ctrl+9", R"({"meter_version":2,"toggle_shortcut":"F9","rules":[)" + ctrl9_rule + "]}", "F9"},
      {"a switched-off rule key is Ctrl+9",
       R"({"meter_version":2,"toggle_shortcut":"F9","rules":[)" +
           rule_json("r", 0x239, R"("enabled":false,"mode":"disabled")") + "]}",
       "F9"},
      {"a rule key is plain 9", R"({"meter_version":2,"toggle_shortcut":"F9","rules":[)" + rule_json("r", '9') + "]}",
       "Ctrl+9"},
  };
  for (const auto& c : cases) {
    AppConfig config = loaded(c.text);
    EXPECT_EQ(config.toggle_shortcut, c.expected) << c.name;
    // The generation moves on also where the shortcut was kept, so the upgrade is not tried again
    // once the record is saved.
    EXPECT_EQ(config.meter_version, 4u) << c.name;
  }
}

TEST(LoadConfigUpgrade, BuiltInRulesTakeTheBuiltInSound) {
  // Three ids are the built-in ones. The other two come close, one with a suffix and one in other
  // case, and must keep their sound because ids are matched exactly.
  const std::string rules =
      "[" + rule_json("life-flask", 0, R"("sound":"coin")") + "," + rule_json("mana-flask", 0, R"("sound":"coin")") +
      "," + rule_json("energy-shield", 0, R"("sound":"coin")") + "," +
      rule_json("mana-flask-2", 0, R"("sound":"coin")") + "," + rule_json("Life-Flask", 0, R"("sound":"coin")") + "]";
  struct Case {
    const char* generation;  // member text, empty for none
    std::vector<Sound> sounds;
  };
  // Generation 3 still gets the built-in sounds, while generation 4 keeps coin: from then on the
  // stored sound counts as the player's choice.
  const Case cases[] = {
      {"", {Sound::bell, Sound::drop, Sound::chime, Sound::coin, Sound::coin}},
      {R"("meter_version":3,)", {Sound::bell, Sound::drop, Sound::chime, Sound::coin, Sound::coin}},
      {R"("meter_version":4,)", {Sound::coin, Sound::coin, Sound::coin, Sound::coin, Sound::coin}},
  };
  for (const auto& c : cases) {
    const std::string text = "{" + std::string(c.generation) + R"("rules":)" + rules + "}";
    // config_from_text only parses, without upgrades or repairs, and so gives the state before
    // them to compare with.
    auto as_read = config_from_text(text);
    ASSERT_TRUE(as_read.ok()) << as_read.error();
    AppConfig config = loaded(text);
    ASSERT_EQ(config.rules.size(), c.sounds.size()) << text;
    for (std::size_t i = 0; i < c.sounds.size(); ++i) {
      RuleConfig expected = as_read->rules[i];
      // The expected rule is the parsed one with just the sound exchanged, so a change to any
      // other member fails the comparison.
      expected.sound = c.sounds[i];
      EXPECT_EQ(config.rules[i], expected) << text << " rule " << i;  // nothing else changes
    }
  }
}

// The tuning is passed as a whole JSON object, so a case can leave a member out.
std::string globe_rule(std::string_view tuning) {
  return R"({"id":"g","name":"G","key":49,"condition":{"kind":"globe","globe":"life","below":0.5,"tuning":)" +
         std::string(tuning) + "}}";
}

const MeterTuning& first_tuning(const AppConfig& config) {
  // Throws when the first rule holds no globe condition, and refers into the record, which must
  // outlive the reference.
  return std::get<Condition::Globe>(config.rules.at(0).condition.node).tuning;
}

TEST(LoadConfigUpgrade, OldMeterTuningIsReplaced) {
  // The same values as a default MeterTuning; the last test on tuning relies on that.
  const MeterTuning successor{0.3, 0.35, 4, 0.0, 0.04, 0.07};
  struct Case {
    const char* name;
    const char* generation;
    const char* tuning;
    std::optional<MeterTuning> expected;  // none: as read
  };
  // Two old tunings are known, with insets 0.02/0.08 and 0.04/0.04, both with pale_top 0. They are
  // replaced below generation 2 and only when every member matches. A mix such as 0.04/0.08, or a
  // single other value, is taken as the player's own and kept.
  const Case cases[] = {
      {"0.02/0.08", R"("meter_version":1,)",
       R"({"strip_width":0.3,"min_row_coverage":0.35,"max_gap_rows":4,"top_inset":0.02,"bottom_inset":0.08,"pale_top":0})",
       successor},
      {"0.04/0.04", R"("meter_version":1,)",
       R"({"strip_width":0.3,"min_row_coverage":0.35,"max_gap_rows":4,"top_inset":0.04,"bottom_inset":0.04,"pale_top":0})",
       successor},
      {"no generation", "",
       R"({"strip_width":0.3,"min_row_coverage":0.35,"max_gap_rows":4,"top_inset":0.04,"bottom_inset":0.04,"pale_top":0})",
       successor},
      {"pale_top missing reads as 0", R"("meter_version":0,)",
       R"({"strip_width":0.3,"min_row_coverage":0.35,"max_gap_rows":4,"top_inset":0.02,"bottom_inset":0.08})",
       successor},
      {"pale_top 0.01", R"("meter_version":1,)",
       R"({"strip_width":0.3,"min_row_coverage":0.35,"max_gap_rows":4,"top_inset":0.02,"bottom_inset":0.08,"pale_top":0.01})",
       std::nullopt},
      {"generation 2", R"("meter_version":2,)",
       R"({"strip_width":0.3,"min_row_coverage":0.35,"max_gap_rows":4,"top_inset":0.02,"bottom_inset":0.08,"pale_top":0})",
       std::nullopt},
      {"mixed insets 0.04/0.08", R"("meter_version":1,)",
       R"({"strip_width":0.3,"min_row_coverage":0.35,"max_gap_rows":4,"top_inset":0.04,"bottom_inset":0.08,"pale_top":0})",
       std::nullopt},
      {"other strip width", R"("meter_version":1,)",
       R"({"strip_width":0.31,"min_row_coverage":0.35,"max_gap_rows":4,"top_inset":0.04,"bottom_inset":0.04,"pale_top":0})",
       std::nullopt},
      {"other gap", R"("meter_version":1,)",
       R"({"strip_width":0.3,"min_row_coverage":0.35,"max_gap_rows":5,"top_inset":0.04,"bottom_inset":0.04,"pale_top":0})",
       std::nullopt},
      {"other coverage", R"("meter_version":1,)",
       R"({"strip_width":0.3,"min_row_coverage":0.36,"max_gap_rows":4,"top_inset":0.04,"bottom_inset":0.04,"pale_top":0})",
       std::nullopt},
  };
  for (const auto& c : cases) {
    const std::string text = "{" + std::string(c.generation) + R"("rules":[)" + globe_rule(c.tuning) + "]}";
    auto as_read = config_from_text(text);
    ASSERT_TRUE(as_read.ok()) << c.name << ": " << as_read.error();
    AppConfig config = loaded(text);
    ASSERT_EQ(config.rules.size(), 1u) << c.name;
    // Without an expected value the tuning must equal the one just parsed, which means that the
    // upgrade did not touch it.
    EXPECT_EQ(first_tuning(config), c.expected.value_or(first_tuning(*as_read))) << c.name;
  }
}

TEST(LoadConfigUpgrade, OldMeterTuningIsReplacedAtAnyDepth) {
  const char* old_tuning =
      R"({"strip_width":0.3,"min_row_coverage":0.35,"max_gap_rows":4,"top_inset":0.02,"bottom_inset":0.08,"pale_top":0})";
  // Put in twice below, so that an upgrade which stops after the first match is noticed.
  const std::string globe = R"({"kind":"globe","globe":"mana","below":0.3,"tuning":)" + std::string(old_tuning) + "}";
  const std::string text = R"({"meter_version":1,"rules":[{"id":"n","name":"N","key":49,"condition":)"
                           R"({"kind":"any","any":[{"kind":"skill","slot":2},)"
                           R"({"kind":"all","all":[)" +
                           globe + "," + globe + "]}]}}]}";
  AppConfig config = loaded(text);
  ASSERT_EQ(config.rules.size(), 1u);
  const auto& any = std::get<Condition::Any>(config.rules[0].condition.node).any;
  ASSERT_EQ(any.size(), 2u);
  // The skill beside the nested group has no tuning and must come through the walk unchanged.
  EXPECT_EQ(std::get<Condition::Skill>(any[0].node).slot, 2u);
  const auto& all = std::get<Condition::All>(any[1].node).all;
  ASSERT_EQ(all.size(), 2u);
  for (const auto& member : all) {
    EXPECT_EQ(std::get<Condition::Globe>(member.node).tuning, (MeterTuning{0.3, 0.35, 4, 0.0, 0.04, 0.07}));
  }
}

TEST(UpgradeMeterTuning, NaNNeverMatches) {
  // Goes through three members by pointer, setting one at a time to NaN.
  for (double MeterTuning::*field : {&MeterTuning::strip_width, &MeterTuning::top_inset, &MeterTuning::pale_top}) {
    Condition::Globe globe;
    // This is one of the two known old tunings, so without the NaN it would be replaced. The NaN
    // alone prevents the match, because it equals nothing.
    globe.tuning = MeterTuning{0.3, 0.35, 4, 0.04, 0.04, 0.0};
    globe.tuning.*field = std::numeric_limits<double>::quiet_NaN();
    Condition condition(globe);
    upgrade_meter_tuning(condition);
    const MeterTuning& t = std::get<Condition::Globe>(condition.node).tuning;
    // The NaN is still there. A replacement would have put an ordinary number in its place.
    EXPECT_TRUE(std::isnan(t.*field));
    EXPECT_EQ(t.max_gap_rows, 4u);
  }
}

TEST(UpgradeMeterTuning, OnlyTheMatchingMembersChange) {
  Condition::Globe old_globe;
  old_globe.tuning = MeterTuning{0.3, 0.35, 4, 0.04, 0.04, 0.0};
  Condition::Globe own_globe;
  // Differs from the old tuning in the strip width alone, which makes it the player's own.
  own_globe.tuning = MeterTuning{0.5, 0.35, 4, 0.04, 0.04, 0.0};
  Condition condition(Condition::All{{Condition(old_globe), Condition(own_globe), Condition(Condition::Skill{3})}});
  upgrade_meter_tuning(condition);

  Condition::Globe upgraded = old_globe;
  // Only the tuning is exchanged for the default; the globe and the threshold stay those of the
  // old condition.
  upgraded.tuning = MeterTuning{};
  EXPECT_EQ(condition,
            Condition(Condition::All{{Condition(upgraded), Condition(own_globe), Condition(Condition::Skill{3})}}));
}

TEST(LoadConfigUpgrade, GenerationBecomesCurrent) {
  for (const char* text : {R"({"meter_version":0})", R"({"meter_version":3})", R"({"meter_version":5})",
                           R"({"meter_version":4294967295})"}) {
    // Also numbers above the current one come down to 4, up to the largest 32-bit value.
    EXPECT_EQ(loaded(text).meter_version, 4u) << text;
  }
}

TEST(LoadConfigUpgrade, AboveCurrentGenerationRunsNoUpgrade) {
  // Both the shortcut and the sound would be changed in an old record. Generation 9 is above every
  // limit, so they stay, although the number itself becomes 4.
  const std::string text =
      R"({"meter_version":9,"toggle_shortcut":"F9","rules":[)" + rule_json("life-flask", 0, R"("sound":"coin")") + "]}";
  AppConfig config = loaded(text);
  EXPECT_EQ(config.toggle_shortcut, "F9");
  ASSERT_EQ(config.rules.size(), 1u);
  EXPECT_EQ(config.rules[0].sound, Sound::coin);
}

// ---------------------------------------------------------------------------
// load_config: repairs

TEST(LoadConfigRepair, OldRateAndRateClamps) {
  struct Case {
    const char* text;
    std::uint32_t expected;
  };
  // The old interval becomes a rate by whole division, 1000 / 33 = 30, and is then held within 5
  // to 120. It wins over a stored rate, so 20 with 60 gives 50. An interval of 50 is the exception
  // and counts as not set: alone it gives the default 30 instead of 20, and with 60 it gives 60.
  // The list form [60,20] gives 50 too, from its second number.
  const Case cases[] = {
      {R"({"tick_interval_ms":33})", 30},
      {R"({"tick_interval_ms":100})", 10},
      {R"({"tick_interval_ms":7})", 120},   // 142, clamped
      {R"({"tick_interval_ms":1000})", 5},  // 1, clamped
      {R"({"tick_interval_ms":0})", 120},   // counts as 1: 1000
      {R"({"tick_interval_ms":1})", 120},
      {R"({"tick_interval_ms":2000})", 5},  // counts as 1000
      {R"({"tick_interval_ms":18446744073709551615})", 5},
      {R"({"tick_interval_ms":20,"captures_per_second":60})", 50},
      {R"({"tick_interval_ms":25,"captures_per_second":3})", 40},
      {R"({"tick_interval_ms":50,"captures_per_second":60})", 60},
      {R"({"tick_interval_ms":50,"captures_per_second":500})", 120},
      {R"({"tick_interval_ms":50})", 30},
      {R"({"tick_interval_ms":null,"captures_per_second":60})", 60},
      {R"({"captures_per_second":3})", 5},
      {R"({"captures_per_second":0})", 5},
      {R"({"captures_per_second":5})", 5},
      {R"({"captures_per_second":120})", 120},
      {R"({"captures_per_second":500})", 120},
      {R"({"captures_per_second":4294967295})", 120},
      {"[60,20]", 50},
  };
  for (const auto& c : cases) {
    AppConfig config = loaded(c.text);
    EXPECT_EQ(config.captures_per_second, c.expected) << c.text;
    // The interval is used up by the conversion. If it stayed in the record, the next load would
    // override a rate chosen since.
    EXPECT_FALSE(config.tick_interval_ms) << c.text;
    EXPECT_EQ(config_file_text(config).find("tick_interval_ms"), std::string::npos) << c.text;
  }
}

TEST(LoadConfigRepair, VolumeIsAtMost100) {
  struct Case {
    int stored;
    int expected;
  };
  // A byte can hold up to 255, so the values from 101 on are readable and are cut to 100. The
  // reader refuses 256 outright, as the failing texts above show.
  for (const Case c : {Case{150, 100}, Case{255, 100}, Case{101, 100}, Case{100, 100}, Case{0, 0}, Case{37, 37}}) {
    EXPECT_EQ(loaded(R"({"volume":)" + std::to_string(c.stored) + "}").volume, c.expected) << c.stored;
  }
}

TEST(LoadConfigRepair, OverlayIsBroughtIntoRange) {
  // Each number lies beyond its bound and ends on it: the position within 0 to 1, size from 0.6,
  // opacity from 0.2. Among the hidden ids "gone" names no rule and "Mana-flask" differs in case,
  // so both are dropped while the others keep their order.
  AppConfig config = loaded(R"({"overlay":{"shown":true,"shortcut":"Ctrl+Shift+O","x":-1,"y":2.5,)"
                            R"("size":0.1,"opacity":0,"hidden":["life-flask","gone","energy-shield","Mana-flask"]}})");
  EXPECT_TRUE(config.overlay.shown);
  EXPECT_EQ(config.overlay.shortcut, "Ctrl+Shift+O");
  EXPECT_EQ(config.overlay.x, 0.0);
  EXPECT_EQ(config.overlay.y, 1.0);
  EXPECT_EQ(config.overlay.size, 0.6);
  EXPECT_EQ(config.overlay.opacity, 0.2);
  EXPECT_EQ(config.overlay.hidden, (std::vector<std::string>{"life-flask", "energy-shield"}));

  // The same four members past the opposite ends, giving upper bounds of 2.0 for size and 1.0 for
  // opacity.
  config = loaded(R"({"overlay":{"x":2,"y":-0.5,"size":9,"opacity":3}})");
  EXPECT_EQ(config.overlay.x, 1.0);
  EXPECT_EQ(config.overlay.y, 0.0);
  EXPECT_EQ(config.overlay.size, 2.0);
  EXPECT_EQ(config.overlay.opacity, 1.0);

  // Values inside the range come back exactly, without rounding or snapping.
  config = loaded(R"({"overlay":{"x":0.5,"y":0.25,"size":1.5,"opacity":0.5}})");
  EXPECT_EQ(config.overlay.x, 0.5);
  EXPECT_EQ(config.overlay.y, 0.25);
  EXPECT_EQ(config.overlay.size, 1.5);
  EXPECT_EQ(config.overlay.opacity, 0.5);

  // Hidden ids are checked against the loaded rules, not the built-in ones.
  config = loaded(R"({"rules":[],"overlay":{"hidden":["life-flask"]}})");
  // The id is a built-in one, but this record has no rules, so nothing is left for it to hide.
  EXPECT_TRUE(config.overlay.hidden.empty());
}

struct PanelCase {
  const char* name;
  std::string members;  // inside the record's braces
  // Whether each panel is still shown after loading.
  bool overlay, notes, stash;
};

TEST(LoadConfigRepair, PanelsWhoseShortcutClashesAreSwitchedOff) {
  // A lower-case "numpad" name reads as no key, while "Numpad5" is the key
  // Num5 (101): equal as texts, but only one of them meets a rule's key.
  ASSERT_FALSE(normalize_key_name("numpad5"));
  ASSERT_EQ(normalize_key_name("Numpad5").value_or(0), 101);
  const std::string num5_rule = R"("rules":[)" + rule_json("n5", 101) + "]";

  // Overlay, notes and stash are settled in this order, each against the shortcuts and the panels
  // still shown before it. Example: the overlay on Numpad5 meets the rule's key 101 and goes off.
  // The notes on numpad5 equal it as text, but the overlay no longer counts, and their text reads
  // as no key, so they stay. With the overlay kept on, as in the last row, the same texts switch
  // the notes off.
  const PanelCase cases[] = {
      {"defaults", "", true, true, true},
      {"overlay equals start shortcut in lower case", R"("overlay":{"shortcut":"ctrl+9"})", false, true, true},
      {"overlay equals price shortcut", R"("overlay":{"shortcut":"CTRL+D"})", false, true, true},
      {"overlay meets a rule key", R"("overlay":{"shortcut":"1"})", false, true, true},
      {"overlay meets a rule in mode disabled", R"("overlay":{"shortcut":"3"})", true, true, true},
      {"notes equals start shortcut", R"("notes":{"shortcut":"Ctrl+9"})", true, false, true},
      {"notes equals price shortcut", R"("notes":{"shortcut":"ctrl+d"})", true, false, true},
      {"notes equals shown overlay", R"("notes":{"shortcut":"ctrl+shift+9"})", true, false, true},
      {"notes equals overlay that is off", R"("overlay":{"shown":false},"notes":{"shortcut":"Ctrl+Shift+9"})", false,
       true, true},
      {"notes meets a rule key", R"("notes":{"shortcut":"2"})", true, false, true},
      {"stash equals start shortcut", R"("stash":{"shortcut":"Ctrl+9"})", true, true, false},
      {"stash equals shown overlay", R"("stash":{"shortcut":"Ctrl+Shift+9"})", true, true, false},
      {"stash equals shown notes", R"("stash":{"shortcut":"Ctrl+Shift+n"})", true, true, false},
      {"stash equals notes that are off", R"("notes":{"shown":false},"stash":{"shortcut":"Ctrl+Shift+N"})", true, false,
       true},
      {"stash meets a rule key", R"("stash":{"shortcut":"1"})", true, true, false},
      {"overlay switched off here no longer blocks notes",
       num5_rule + R"(,"overlay":{"shortcut":"Numpad5"},"notes":{"shortcut":"numpad5"})", false, true, true},
      {"overlay switched off here no longer blocks stash",
       num5_rule + R"(,"overlay":{"shortcut":"Numpad5"},"stash":{"shortcut":"numpad5"})", false, true, true},
      {"notes switched off here no longer blocks stash",
       num5_rule + R"(,"notes":{"shortcut":"Numpad5"},"stash":{"shortcut":"numpad5"})", true, false, true},
      {"overlay kept on still blocks notes", R"("overlay":{"shortcut":"numpad5"},"notes":{"shortcut":"Numpad5"})", true,
       false, true},
  };
  for (const auto& c : cases) {
    const std::string text = "{" + c.members + "}";
    auto as_read = config_from_text(text);
    ASSERT_TRUE(as_read.ok()) << c.name << ": " << as_read.error();
    AppConfig config = loaded(text);
    EXPECT_EQ(config.overlay.shown, c.overlay) << c.name;
    EXPECT_EQ(config.notes.shown, c.notes) << c.name;
    EXPECT_EQ(config.stash.shown, c.stash) << c.name;
    // The shortcut texts stay as they were.
    EXPECT_EQ(config.overlay.shortcut, as_read->overlay.shortcut) << c.name;
    // The repair clears only the shown flag, so the player finds the shortcut as it was and can
    // change it.
    EXPECT_EQ(config.notes.shortcut, as_read->notes.shortcut) << c.name;
    EXPECT_EQ(config.stash.shortcut, as_read->stash.shortcut) << c.name;
  }
}

TEST(LoadConfigRepair, UpgradedStartShortcutIsWhatThePanelsAreCheckedAgainst) {
  // F9 becomes Ctrl+9 first, so an overlay on Ctrl+9 clashes and one on F9
  // does not.
  AppConfig config = loaded(R"({"meter_version":2,"toggle_shortcut":"F9","rules":[],"overlay":{"shortcut":"Ctrl+9"},)"
                            R"("notes":{"shortcut":"F9"}})");
  // Upgrades run before repairs. In the reverse order the overlay would be compared with F9 and
  // kept, and the notes would be switched off instead.
  EXPECT_EQ(config.toggle_shortcut, "Ctrl+9");
  EXPECT_FALSE(config.overlay.shown);
  EXPECT_TRUE(config.notes.shown);
}

TEST(LoadConfig, LoadingTwiceGivesTheSameRecord) {
  TempFolder dir;
  const fs::path path = dir.path() / "config.json";
  // Touches several upgrades and repairs at once: old generation, F9, an interval, too high a
  // volume, and an overlay that is out of range and clashes with a rule.
  const std::string text = R"({"meter_version":1,"toggle_shortcut":"F9","tick_interval_ms":7,"volume":200,)"
                           R"("overlay":{"x":7,"shortcut":"1"}})";
  write_bytes(path, text);
  Result<AppConfig> first = load_config(path);
  Result<AppConfig> second = load_config(path);
  ASSERT_TRUE(first.ok() && second.ok());
  EXPECT_EQ(first.value(), second.value());
  EXPECT_EQ(read_all(path), text);  // loading never writes
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"config.json"});
}

// ---------------------------------------------------------------------------
// hud_is_plausible

HudLayout plausible_layout() {
  // Every member lies well inside its bounds, so a case that changes one value is decided by that
  // value alone.
  HudLayout layout;
  layout.client_width = 1920;
  layout.client_height = 1080;
  layout.life = GlobeGeom{0.1, 0.9, 0.1};
  layout.mana = GlobeGeom{0.9, 0.9, 0.1};
  return layout;
}

// A named reference: GCC 12 applies `.*` to a copy of a conditional
// expression's result, so `(a ? x : y).*field = v` would change nothing.
GlobeGeom& globe_of(HudLayout& layout, bool life) { return life ? layout.life : layout.mana; }

struct HudCase {
  const char* name;
  // Points at the member to change, so one table can cover the centre and the radius of both
  // globes.
  double GlobeGeom::*field;
  bool life;  // which globe is changed
  double value;
  bool plausible;
};

// Radius 0.04 to 0.15 and cy 0.5 to 1 include their ends. The inner limits for cx do not: life
// must lie left of 0.3 and mana right of 0.7, so exactly 0.3 and 0.7 fail. The startup test
// further down runs through the same rows.
const HudCase kHudCases[] = {
    {"life r 0.04", &GlobeGeom::r, true, 0.04, true},        {"life r 0.15", &GlobeGeom::r, true, 0.15, true},
    {"life r 0.0399", &GlobeGeom::r, true, 0.0399, false},   {"life r 0.1501", &GlobeGeom::r, true, 0.1501, false},
    {"mana r 0.04", &GlobeGeom::r, false, 0.04, true},       {"mana r 0.15", &GlobeGeom::r, false, 0.15, true},
    {"mana r 0.0399", &GlobeGeom::r, false, 0.0399, false},  {"mana r 0.16", &GlobeGeom::r, false, 0.16, false},
    {"life cy 0.5", &GlobeGeom::cy, true, 0.5, true},        {"life cy 1", &GlobeGeom::cy, true, 1.0, true},
    {"life cy 0.4999", &GlobeGeom::cy, true, 0.4999, false}, {"life cy 1.0001", &GlobeGeom::cy, true, 1.0001, false},
    {"mana cy 0.5", &GlobeGeom::cy, false, 0.5, true},       {"mana cy 1", &GlobeGeom::cy, false, 1.0, true},
    {"mana cy 0.49", &GlobeGeom::cy, false, 0.49, false},    {"mana cy 1.01", &GlobeGeom::cy, false, 1.01, false},
    {"life cx 0.2999", &GlobeGeom::cx, true, 0.2999, true},  {"life cx 0.3", &GlobeGeom::cx, true, 0.3, false},
    {"life cx 0", &GlobeGeom::cx, true, 0.0, true},          {"mana cx 0.7001", &GlobeGeom::cx, false, 0.7001, true},
    {"mana cx 0.7", &GlobeGeom::cx, false, 0.7, false},      {"mana cx 1", &GlobeGeom::cx, false, 1.0, true},
};

TEST(HudIsPlausible, Bounds) {
  // The unchanged layout has to pass first, otherwise the refusals below could come from the
  // layout itself.
  EXPECT_TRUE(hud_is_plausible(plausible_layout()));
  for (const auto& c : kHudCases) {
    HudLayout layout = plausible_layout();
    globe_of(layout, c.life).*c.field = c.value;
    EXPECT_EQ(hud_is_plausible(layout), c.plausible) << c.name;
  }
}

TEST(HudIsPlausible, NaNAnywhereIsImplausible) {
  for (bool life : {true, false}) {
    for (double GlobeGeom::*field : {&GlobeGeom::cx, &GlobeGeom::cy, &GlobeGeom::r}) {
      HudLayout layout = plausible_layout();
      // Checks written as "refuse when below or above" would let NaN through, since both
      // comparisons are false; this covers all six members.
      globe_of(layout, life).*field = std::numeric_limits<double>::quiet_NaN();
      EXPECT_FALSE(hud_is_plausible(layout)) << (life ? "life" : "mana");
    }
  }
}

// ---------------------------------------------------------------------------
// load_startup_settings

std::string globe_json(const GlobeGeom& g) {
  // Uses the project's own number writer, so that values such as 0.1501 read back equal; the tests
  // compare the globes exactly.
  return R"({"cx":)" + write_float(g.cx) + R"(,"cy":)" + write_float(g.cy) + R"(,"r":)" + write_float(g.r) + "}";
}

std::string hud_json(const HudLayout& layout) {
  // The client size is fixed to the one plausible_layout sets, and the colours are left to their
  // defaults. Only the globes are taken from the argument.
  return R"({"version":3,"client_width":1920,"client_height":1080,"life":)" + globe_json(layout.life) + R"(,"mana":)" +
         globe_json(layout.mana) + R"(,"life_color":{},"mana_color":{},"es_color":{}})";
}

TEST(LoadStartupSettings, MissingFileWritesTheDefaults) {
  TempFolder dir;
  // Two folders deep, so the write must create the whole way and not just the last step.
  const fs::path path = dir.path() / "data" / "app.brindlet" / "config.json";  // folder not there yet
  StartupSettings start = load_startup_settings(path);
  EXPECT_TRUE(start.settings_were_new);
  EXPECT_EQ(start.config, default_config());
  EXPECT_EQ(read_all(path), config_file_text(default_config()));
  EXPECT_EQ(read_all(path), kDefaultConfigText);
  // Nothing but the file itself: a temporary file used for writing must be gone.
  EXPECT_EQ(names_in(path.parent_path()), std::vector<std::string>{"config.json"});
}

TEST(LoadStartupSettings, ReadableFileIsLeftAsItIs) {
  TempFolder dir;
  const fs::path path = dir.path() / "config.json";
  // The upgrade and the repair change this record in memory, 1000 / 20 = 50 checks per second
  // among it. That alone is no reason to write the file.
  const std::string text = R"({"meter_version":1,"toggle_shortcut":"F9","rules":[],"tick_interval_ms":20})";
  write_bytes(path, text);
  StartupSettings start = load_startup_settings(path);
  EXPECT_FALSE(start.settings_were_new);
  EXPECT_EQ(start.config.toggle_shortcut, "Ctrl+9");
  EXPECT_EQ(start.config.captures_per_second, 50u);
  EXPECT_EQ(start.config.meter_version, 4u);
  EXPECT_EQ(read_all(path), text);
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"config.json"});
}

TEST(LoadStartupSettings, RefusedFileIsCopiedAsItIsAndLeftInPlace) {
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The NUL row has length 24: 13 bytes of record, the NUL, 9 bytes of text, and the NUL that ends
  // the literal. A reader that stops at the first NUL would accept the record with volume 40, and
  // a copy made that way would lose the rest.
  const Case cases[] = {
      {"broken JSON", "{\"volume\": 300, oops\n"},
      {"text after the record", "{}\nx"},
      {"empty file", ""},
      {"UTF-8 byte-order mark", "\xEF\xBB\xBF{}"},
      {"not UTF-8", std::string("\xFF\xFE{\0}\0", 6)},
      {"a NUL and text after the record", std::string("{\"volume\":40}\0 not json", 24)},
      {"volume 256", R"({"volume":256})"},
  };
  for (const auto& c : cases) {
    TempFolder dir;
    const fs::path path = dir.path() / "config.json";
    write_bytes(path, c.bytes);
    StartupSettings start = load_startup_settings(path);
    EXPECT_TRUE(start.settings_were_new) << c.name;
    EXPECT_EQ(start.config, default_config()) << c.name;
    // The file stays where it is until a save replaces it, and the copy has the same bytes, also
    // where they are no text.
    EXPECT_EQ(read_all(path), c.bytes) << c.name;
    EXPECT_EQ(read_all(dir.path() / "config.broken.json"), c.bytes) << c.name;
    EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"config.broken.json", "config.json"})) << c.name;
  }
}

TEST(LoadStartupSettings, EarlierBrokenCopyIsReplaced) {
  TempFolder dir;
  const fs::path path = dir.path() / "config.json";
  write_bytes(dir.path() / "config.broken.json", std::string(5000, 'o'));  // longer than the new copy
  write_bytes(path, "{oops");
  StartupSettings start = load_startup_settings(path);
  EXPECT_TRUE(start.settings_were_new);
  // The former copy was longer, so writing over it without cutting would leave a tail of o's after
  // the new text.
  EXPECT_EQ(read_all(dir.path() / "config.broken.json"), "{oops");
  EXPECT_EQ(read_all(path), "{oops");
}

TEST(LoadStartupSettings, FolderAtThePathIsLeftAlone) {
  TempFolder dir;
  const fs::path path = dir.path() / "config.json";
  fs::create_directory(path);
  StartupSettings start = load_startup_settings(path);
  EXPECT_TRUE(start.settings_were_new);
  EXPECT_EQ(start.config, default_config());
  EXPECT_TRUE(fs::is_directory(path));
  // The defaults are used for this run, but neither a copy nor a file is put into the folder or
  // beside it.
  EXPECT_TRUE(names_in(path).empty());
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"config.json"});
}

TEST(LoadStartupSettings, UnreadableFileIsLeftAlone) {
  TempFolder dir;
  const fs::path path = dir.path() / "config.json";
  write_bytes(path, R"({"volume":5})");
  ASSERT_EQ(::chmod(path.c_str(), 0), 0);
  ASSERT_EQ(::chmod(dir.path().c_str(), 0777), 0);  // the child could write a copy if it tried

  // Runs without privileges, because root could read the file in spite of its mode. The expected
  // code is 1; 0 is never returned, so an early exit with 0 cannot pass.
  int code = run_unprivileged([&] {
    StartupSettings start = load_startup_settings(path);
    if (!start.settings_were_new) return 2;
    if (!(start.config == default_config())) return 3;
    return 1;
  });
  ASSERT_NE(code, 101) << "could not drop privileges";
  EXPECT_EQ(code, 1);
  // Gives the owner the right to read back, which the parent needs when it is not root itself.
  ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
  EXPECT_EQ(read_all(path), R"({"volume":5})");
  EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"config.json"});
}

TEST(LoadStartupSettings, ImplausibleHudIsDroppedAndTheFileRewritten) {
  for (const auto& c : kHudCases) {
    TempFolder dir;
    const fs::path path = dir.path() / "config.json";
    HudLayout layout = plausible_layout();
    globe_of(layout, c.life).*c.field = c.value;
    // No generation: the record is upgraded in memory, which the rewrite shows.
    const std::string text = R"({"toggle_shortcut":"F9","rules":[],"hud":)" + hud_json(layout) + "}";
    write_bytes(path, text);

    StartupSettings start = load_startup_settings(path);
    EXPECT_FALSE(start.settings_were_new) << c.name;
    // A plausible layout leaves the file alone even though the record was upgraded in memory. Only
    // dropping the HUD leads to a rewrite.
    if (c.plausible) {
      ASSERT_TRUE(start.config.hud) << c.name;
      EXPECT_EQ(start.config.hud->life, layout.life) << c.name;
      EXPECT_EQ(start.config.hud->mana, layout.mana) << c.name;
      EXPECT_EQ(read_all(path), text) << c.name;  // byte for byte
    } else {
      EXPECT_FALSE(start.config.hud) << c.name;
      // Equals the defaults without rules: F9 has become Ctrl+9, which is the default shortcut,
      // and the text itself asked for no rules.
      AppConfig expected = default_config();
      expected.rules.clear();
      EXPECT_EQ(start.config, expected) << c.name;
      const std::string written = read_all(path);
      EXPECT_EQ(written, config_file_text(expected)) << c.name;
      // Looks for the member in the written text: the HUD is stored as null and not left out.
      EXPECT_NE(written.find("\n  \"hud\": null,\n"), std::string::npos) << c.name;
    }
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"config.json"}) << c.name;
  }
}

TEST(LoadStartupSettings, FailedRewriteIsDropped) {
  TempFolder dir;
  const fs::path path = dir.path() / "config.json";
  HudLayout layout = plausible_layout();
  // 0.5 lies beyond the limit of 0.3 for the life globe, so the HUD is dropped and a rewrite is
  // due.
  layout.life.cx = 0.5;
  const std::string text = R"({"hud":)" + hud_json(layout) + "}";
  write_bytes(path, text);
  fs::create_directory(dir.path() / "config.json.tmp");  // blocks the writer's temporary file

  StartupSettings start = load_startup_settings(path);
  EXPECT_FALSE(start.settings_were_new);
  // The run goes on with the HUD dropped although the file still holds it. The next start will
  // meet the same layout and try again.
  EXPECT_FALSE(start.config.hud);
  EXPECT_EQ(read_all(path), text);
}

// ---------------------------------------------------------------------------
// load_startup_settings: what stands at the path

// A pipe in config.json's place once made the start wait in open for ever,
// and a link to /dev/zero read until memory ran out. Both load as unreadable
// at once, are neither copied nor replaced, and a save leaves them too.
TEST(LoadStartupSettings, NoRegularFileIsLeftAloneAndNeverSavedOver) {
  TempFolder dir;
  const fs::path path = dir.path() / "config.json";
  // Each case brings its own test of what stands at the path. It must look at the entry itself,
  // because following a link would examine the device behind it.
  struct Case {
    const char* name;
    void (*make)(const fs::path&);
    bool (*still_there)(const fs::path&);
  };
  const Case cases[] = {
      {"a pipe", [](const fs::path& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
       [](const fs::path& p) { return fs::is_fifo(fs::symlink_status(p)); }},
      {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
       [](const fs::path& p) { return fs::is_symlink(p) && fs::read_symlink(p) == "/dev/zero"; }},
  };
  for (const auto& c : cases) {
    fs::remove(path);
    c.make(path);
    // A wait without end would stop the whole test program. In a child it comes back as an exit
    // code of its own, kChildHung, and the message says so.
    const int code = testing::run_in_child([&] {
      StartupSettings start = load_startup_settings(path);
      if (!start.settings_were_new || !(start.config == default_config())) return 1;
      // No copy is owed here: there is no content to keep, so a later save must be refused for
      // what stands at the path and not for a copy.
      if (start.broken_copy_owed) return 2;
      // Called with nothing owed, so the refusal can come only from the path. Code 4 means it was
      // refused for another reason.
      auto refused = save_settings(path, start.config, start.broken_copy_owed);
      if (!refused) return 3;
      return is_not_a_file(*refused) ? 0 : 4;
    });
    EXPECT_EQ(code, 0) << c.name << (code == testing::kChildHung ? ": the start hung" : "");
    EXPECT_TRUE(c.still_there(path)) << c.name;
    EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"config.json"}) << c.name;
  }
}

// Real files are a few KB: one far larger is refused unread (a 200 MB file
// once took a minute and 4 GB to load) and copied like any refused file.
TEST(LoadStartupSettings, FileOverTheBoundIsRefusedAndCopied) {
  struct Case {
    std::uint64_t size;
    // The bound itself still loads; one byte more does not.
    bool loads;
  } cases[] = {{kMaxSettingsBytes, true}, {kMaxSettingsBytes + 1, false}};
  for (const auto& c : cases) {
    TempFolder dir;
    const fs::path path = dir.path() / "config.json";
    // A valid record padded with spaces: only its size can refuse it.
    std::string text = R"({"volume":7})";
    // White space after a record is allowed, so the text stays valid JSON at any length.
    text.resize(c.size, ' ');
    write_bytes(path, text);

    StartupSettings start = load_startup_settings(path);
    EXPECT_EQ(start.settings_were_new, !c.loads) << c.size;
    EXPECT_EQ(start.config.volume, c.loads ? 7 : default_config().volume) << c.size;
    // The copy succeeded, or none was needed, so later saves are free to replace the file.
    EXPECT_FALSE(start.broken_copy_owed);
    EXPECT_TRUE(read_all(path) == text) << c.size << ": the file is left as it is";
    if (c.loads) {
      EXPECT_EQ(names_in(dir.path()), std::vector<std::string>{"config.json"});
    } else {
      // The bound limits what is parsed, not what is copied: the copy has all kMaxSettingsBytes +
      // 1 bytes.
      EXPECT_TRUE(read_all(dir.path() / "config.broken.json") == text) << "copied whole";
      EXPECT_EQ(names_in(dir.path()), (std::vector<std::string>{"config.broken.json", "config.json"}));
    }
  }
}

// Many players keep config.json elsewhere and link it in: it loads through
// the link, and what the start writes goes to the file the link leads to.
TEST(LoadStartupSettings, LinkedFileIsReadAndWrittenThroughTheLink) {
  HudLayout implausible = plausible_layout();
  // Above the largest plausible radius, 0.15, so this target has to be rewritten.
  implausible.life.r = 0.5;
  struct Case {
    const char* name;
    std::optional<std::string> text;  // the target's; none: the link leads nowhere
    std::uint8_t volume;              // loaded
    bool were_new;
    bool rewritten;
  };
  // The last case has no target, so the link leads nowhere. It counts as an absent file, and the
  // defaults are created at the place the link names.
  const Case cases[] = {
      {"a regular file", std::string(R"({"volume":9})"), 9, false, false},
      {"a file whose HUD is dropped", R"({"volume":9,"hud":)" + hud_json(implausible) + "}", 9, false, true},
      {"a missing file", std::nullopt, default_config().volume, true, true},
  };
  for (const auto& c : cases) {
    TempFolder dir;
    fs::create_directories(dir.path() / "data");
    fs::create_directories(dir.path() / "dotfiles");
    const fs::path path = dir.path() / "data" / "config.json";
    const fs::path target = dir.path() / "dotfiles" / "brindlet.json";
    if (c.text) write_bytes(target, *c.text);
    // A relative link is resolved from the folder it stands in, data, and not from the working
    // directory. The writer must do the same to find the target.
    fs::create_symlink("../dotfiles/brindlet.json", path);

    StartupSettings start = load_startup_settings(path);
    EXPECT_EQ(start.config.volume, c.volume) << c.name;
    EXPECT_EQ(start.settings_were_new, c.were_new) << c.name;
    EXPECT_FALSE(start.config.hud) << c.name;
    // Replacing a file by renaming a temporary one onto the path would put a plain file in the
    // link's place; this notices it.
    ASSERT_TRUE(fs::is_symlink(path)) << c.name << ": the link is kept";
    EXPECT_EQ(fs::read_symlink(path), "../dotfiles/brindlet.json") << c.name;
    // The case without a text is among the rewritten ones, so the empty optional is never read.
    EXPECT_EQ(read_all(target), c.rewritten ? config_file_text(start.config) : *c.text) << c.name;
    EXPECT_EQ(names_in(dir.path() / "data"), std::vector<std::string>{"config.json"}) << c.name;
    // The target's folder too must hold nothing but the target, with no temporary file left over.
    EXPECT_EQ(names_in(dir.path() / "dotfiles"), std::vector<std::string>{"brindlet.json"}) << c.name;
  }
}

// Runs `body` with a fresh, nearly empty tmpfs of `bytes` mounted on a
// folder of its own, in a child process with user and mount namespaces of
// its own (no privilege needed, nothing seen outside). The body's answer,
// or kNoSmallDisk when the system allows no such mount.
constexpr int kNoSmallDisk = 99;

// Opens without creating and writes the text in one call; the kernel takes an id map as a single
// write, so it cannot be sent in pieces.
bool write_proc(const char* file, const std::string& text) {
  const int fd = ::open(file, O_WRONLY);
  if (fd < 0) return false;
  const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  ::close(fd);
  return written;
}

template <class Body>
int on_small_disk(std::size_t bytes, Body body) {
  TempFolder mount_point;
  return testing::run_in_child([&] {
    // The ids are asked for before unshare. In the new user namespace they read as the overflow id
    // until a map is written, and the map needs the outer ones.
    const uid_t uid = ::geteuid();
    const gid_t gid = ::getegid();
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return kNoSmallDisk;
    // The order matters: without privileges the kernel accepts a gid map only after setgroups has
    // been denied. Each map has one entry, which makes the caller's own id appear as 0 inside.
    if (!write_proc("/proc/self/setgroups", "deny") ||
        !write_proc("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1") ||
        !write_proc("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) {
      return kNoSmallDisk;
    }
    const std::string size = "size=" + std::to_string(bytes);
    // The mount belongs to the child's namespace and vanishes with it, so the parent has only the
    // empty folder to remove.
    if (::mount("none", mount_point.path().c_str(), "tmpfs", 0, size.c_str()) != 0) return kNoSmallDisk;
    return body(mount_point.path());
  });
}

// Fills the file system of `folder` to the last byte.
void fill_disk(const fs::path& folder) {
  std::FILE* filler = std::fopen((folder / "filler").c_str(), "wb");
  // Returns without a word when the filler cannot be created; the test then notices that the disk
  // is not full, because the copy succeeds.
  if (!filler) return;
  const std::string block(4096, 'f');
  // The flush after each block brings the lack of room to light here. Without it the data could
  // wait in the buffer and the loop would count blocks that were never stored.
  while (std::fwrite(block.data(), 1, block.size(), filler) == block.size() && std::fflush(filler) == 0) {
  }
  std::fclose(filler);
}

// On a full disk the broken copy was once written in place: the earlier copy
// was cut to the part that fitted, or an empty copy was left, and the next
// save then replaced the player's only whole file. Now the earlier copy stays
// whole, and saves fail until the copy can be made.
TEST(LoadStartupSettings, BrokenCopyOnAFullDiskKeepsTheEarlierCopyAndHoldsTheSaves) {
  // Breaks off as JSON, so it is refused and a copy is due. Both texts are long and of different
  // length, so a copy cut short or mixed from the two would show.
  const std::string unreadable = "{\"rules\":[" + std::string(150000, '7') + "oops";
  const std::string earlier = "{" + std::string(90000, 'e');
  for (const bool has_earlier : {true, false}) {
    // The body's exit codes name the step that went wrong: 10 and 11 for the preparation, 1 to 8
    // for the checks in order, 0 for success.
    const int code = on_small_disk(512 * 1024, [&](const fs::path& disk) {
      const fs::path path = disk / "config.json";
      const fs::path copy = disk / "config.broken.json";
      // The writer returns a failure or nothing, so a true value means that the write did not
      // work.
      if (write_file_direct(path, unreadable)) return 10;
      if (has_earlier && write_file_direct(copy, earlier)) return 11;
      fill_disk(disk);

      StartupSettings start = load_startup_settings(path);
      // The start itself succeeds with the defaults; the failed copy is only noted in the flag
      // that the saves receive.
      if (!start.settings_were_new || !start.broken_copy_owed) return 1;
      auto copy_now = [&] { return read_file_bytes(copy); };
      // With an earlier copy it must be whole. Without one there must be no file at all, since an
      // empty one would pass for a copy.
      if (has_earlier ? copy_now().value() != earlier : fs::exists(copy)) return 2;
      auto refused = save_settings(path, start.config, start.broken_copy_owed);
      // The refusal must be an ordinary io error and not the one for a path that holds no file,
      // and the copy must still be owed afterwards.
      if (!refused || refused->kind != ErrorKind::io || is_not_a_file(*refused) || !start.broken_copy_owed) return 3;
      // The unreadable file is still the only whole one, so the refused save must not have touched
      // it.
      if (read_file_bytes(path).value() != unreadable) return 4;
      if (has_earlier ? copy_now().value() != earlier : fs::exists(copy)) return 5;

      // Room again: the save makes the copy, then replaces the file.
      fs::remove(disk / "filler");
      // The flag is cleared by the save that makes the copy, so later saves go straight to the
      // file.
      if (save_settings(path, start.config, start.broken_copy_owed) || start.broken_copy_owed) return 6;
      if (copy_now().value() != unreadable) return 7;
      if (read_file_bytes(path).value() != config_file_text(start.config)) return 8;
      return 0;
    });
    // Systems that forbid user namespaces or such mounts cannot run this test; that is a skip and
    // not a failure.
    if (code == kNoSmallDisk) GTEST_SKIP() << "no tmpfs can be mounted here";
    EXPECT_EQ(code, 0) << (has_earlier ? "with" : "without") << " an earlier copy";
  }
}

// Any failed copy holds the saves, not only a full disk; a copy made later
// releases them.
// The save never writes what the next start would refuse to read.
TEST(SaveSettings, ARecordOverTheReadBoundIsNeverWritten) {
  TempFolder dir;
  const fs::path path = dir.path() / "config.json";
  bool owed = false;
  ASSERT_FALSE(save_settings(path, default_config(), owed));
  // Kept to show that the refused save below leaves the earlier file byte for byte.
  const std::string before = read_all(path);

  AppConfig huge = default_config();
  // The name alone reaches the bound, so with the rest of the record around it the text is
  // certainly above.
  huge.rules[0].name = std::string(kMaxSettingsBytes, 'n');
  auto refused = save_settings(path, huge, owed);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->code, std::errc::file_too_large);
  EXPECT_EQ(read_all(path), before);
  // No half-written temporary file may remain from the refused save either.
  EXPECT_FALSE(fs::exists(dir.path() / "config.json.tmp"));

  // Just under the bound is written, and reads back.
  AppConfig largest = default_config();
  // The text around the name is counted by the size of the default text, which still contains the
  // ten letters of "Life flask". With the 64 bytes of reserve the result ends 74 bytes below the
  // bound.
  largest.rules[0].name = std::string(kMaxSettingsBytes - config_file_text(default_config()).size() - 64, 'n');
  ASSERT_FALSE(save_settings(path, largest, owed));
  // Equal as a whole record, so a name of this length comes back uncut.
  EXPECT_EQ(load_config(path).value(), largest);
}

TEST(SaveSettings, OwedCopyIsMadeBeforeTheFileIsReplaced) {
  TempFolder dir;
  const fs::path path = dir.path() / "config.json";
  write_bytes(path, "{oops");
  fs::create_directory(dir.path() / "config.broken.json.tmp");  // blocks the copy's temporary file
  StartupSettings start = load_startup_settings(path);
  ASSERT_TRUE(start.broken_copy_owed);

  // A change of the player's makes the saved file differ from the defaults, so the load at the end
  // can tell that this record was written.
  AppConfig next = start.config;
  next.volume = 12;
  auto refused = save_settings(path, next, start.broken_copy_owed);
  ASSERT_TRUE(refused);
  // The error is the one from the failed copy, passed on to the caller; the settings file itself
  // was not tried.
  EXPECT_EQ(refused->code, std::errc::is_a_directory);
  EXPECT_TRUE(start.broken_copy_owed);
  // The unreadable text is still in place because the save stopped at the copy.
  EXPECT_EQ(read_all(path), "{oops");

  fs::remove(dir.path() / "config.broken.json.tmp");
  // The same call as before, now with the way open: first the copy, then the new file.
  ASSERT_FALSE(save_settings(path, next, start.broken_copy_owed));
  EXPECT_FALSE(start.broken_copy_owed);
  // Holds the old bytes. Had the file been replaced first, the copy would contain the new
  // settings.
  EXPECT_EQ(read_all(dir.path() / "config.broken.json"), "{oops");
  EXPECT_EQ(load_config(path).value().volume, 12);

  // A file gone since the start has nothing to copy: the save goes ahead.
  bool owed = true;
  fs::remove(path);
  ASSERT_FALSE(save_settings(path, next, owed));
  // The debt is dropped, or every further save would be tried against a file that no longer
  // exists.
  EXPECT_FALSE(owed);
  // The copy made earlier stays, and is neither emptied nor replaced by the new settings.
  EXPECT_EQ(read_all(dir.path() / "config.broken.json"), "{oops");
}

}  // namespace
}  // namespace brindlet
