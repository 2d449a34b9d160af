// Under ThreadSanitizer: PriceCardCommands PriceWear
//
// The price card's commands against the shared state, a real data folder
// and a builds store behind the builds seam: the avoided waystone mods go
// through the whole settings change into config.json, and a worn item
// through the builds change into builds.json.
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
#include "support/command_call.h"
#include "support/fake_builds.h"
#include "support/fake_shell.h"
#include "support/temp_folder.h"

namespace brindlet {
namespace {

namespace fs = std::filesystem;
using testing::FakeBuild;
using testing::FakeBuildsStore;

// A file that can't be opened gives an empty text, so a check against the expected contents fails
// rather than stops the run.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

class PriceCardCommands : public ::testing::Test {
 protected:
  PriceCardCommands() {
    // Only the folder is made. config.json does not exist until settle() writes it, and the test
    // of argument faults relies on that.
    fs::create_directories(data_);
    shared_ = std::make_shared<Shared>(data_ / "config.json");
    shared_->helper.engine_status.with([&](EngineStatus& e) { apply_config(e, default_config()); });
    // A builds store behind the seam, so a view taken while a lock of a
    // higher rank is held stops the test.
    shared_->trade.builds = store_;
    host_.manage(shared_);
  }

  CommandAnswer call(const std::string& name, Json args) { return testing::call_command(host_, name, std::move(args)); }

  // Puts the settings in force and in config.json.
  void settle(const AppConfig& config) {
    // Memory and file start out equal, so a difference after a command is the command's doing.
    // Nothing is checked here, which lets a test put in force settings that a change would refuse.
    shared_->settings.app_settings.replace(config);
    bool owed = false;
    // An empty result means saved. A failed ASSERT in a helper leaves only the helper, so the test
    // goes on, already marked as failed.
    ASSERT_FALSE(save_settings(data_ / "config.json", config, owed));
  }

  std::vector<std::string> avoided() { return shared_->settings.app_settings.copy().price.avoid; }
  // Reads the list back through the settings parser, so this also shows that the saved file is
  // still a valid config.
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
  // Declared last, because it is built from the sender, shell and pool above and has to be gone
  // before they are.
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
  // "On" takes every copy of the key out and then adds it at the end: {A, B, A, B} with A becomes
  // {B, B} and then {B, B, A}. "Off" is the first half alone. Other keys keep their order and
  // their repeats.
  const Case cases[] = {
      {"a new key goes at the end",
       {"Monsters are Armoured"},
       "Area has #% increased Magic Monsters",
       true,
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
    // settle() and the case before may not count towards the two events expected below, so the
    // list starts empty.
    events_.clear();

    EXPECT_EQ(call("price_avoid", Json{{"key", c.key}, {"on", c.on}}).body, "null");
    EXPECT_EQ(avoided(), c.after);
    EXPECT_EQ(avoided_on_disk(), c.after);
    auto posted = events_.events();
    // Exactly two events, in this order, even when the list stays the same, as with "off" for a
    // key that is not there.
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].window, "main");
    EXPECT_EQ(posted[0].name, "avoid");
    // The main window gets the bare list; the price window gets its whole view, with the list as
    // one field of it.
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
    // A plain function pointer is enough, as these lambdas capture nothing. Each one spoils a
    // setting that has nothing to do with the avoided mods.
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

    // The command goes through the change of the whole settings, so a fault anywhere in them
    // refuses it, even though the key asked for could be taken out.
    EXPECT_EQ(call("price_avoid", Json{{"key", "Monsters are Armoured"}, {"on", false}}).body, c.text);
    // Compared as bytes: the file was not written again with the same contents in another form
    // either.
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
  // The parent has to let other users through. Otherwise the child, once it is "nobody", could not
  // reach the data folder at all and the save would fail for the wrong reason.
  ASSERT_EQ(::chmod(folder_.path().c_str(), 0755), 0);

  const pid_t child = ::fork();
  if (child == 0) {
    // The group goes first, because after setuid the process no longer has the right to change it.
    // Code 101 keeps this failure apart from those of the command.
    if (::geteuid() == 0 && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(101);
    // Called directly and not through call(): fork copies only the calling thread, so the task
    // pool has no workers in the child.
    CommandAnswer answer = price_avoid_command(
        host_, CommandCall{"price_avoid", Json{{"key", "Burning Ground"}, {"on", true}}, std::nullopt, "price", {}});
    if (answer.body != kSaveFailedText) ::_exit(2);
    // This looks at the child's own copy of the state, which the parent can't see, so the findings
    // travel back as exit codes. _exit skips the destructors and exit handlers, which would
    // otherwise remove the folder under the parent.
    if (avoided() != std::vector<std::string>{"Monsters are Armoured"}) ::_exit(3);
    if (!events_.events().empty()) ::_exit(4);
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // A child that died from a signal has no exit code to read, so that is ruled out first.
  ASSERT_TRUE(WIFEXITED(status));
  ASSERT_NE(WEXITSTATUS(status), 101) << "could not drop privileges";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "2: another answer, 3: the list changed, 4: events were sent";
  // The file, unlike memory, is common to both processes, so the parent can check it.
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
    // launch::async gives each call a thread of its own; the default could run them one by one at
    // get(). The key is captured by copy.
    answers.push_back(std::async(std::launch::async, [this, key] {
      return call("price_avoid", Json{{"key", key}, {"on", true}});
    }));
  }
  for (auto& a : answers) EXPECT_EQ(a.get().body, "null");
  std::vector<std::string> list = avoided();
  // The order in which the calls get through is open, so sets are compared. The size check then
  // rules out a key stored twice.
  EXPECT_EQ(std::set<std::string>(list.begin(), list.end()), std::set<std::string>(keys.begin(), keys.end()));
  EXPECT_EQ(list.size(), keys.size());
  // Here the order does count: the file written last has to be the list in force last, so changing
  // and saving may not overtake each other between two calls.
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
      {"price_wear", Json{{"on", true}}, "command price_wear missing required key id"},
      {"price_wear", Json{{"id", -1}, {"on", true}},
       "invalid args `id` for command `price_wear`: invalid value: integer `-1`, expected u64"},
      {"price_wear", Json{{"id", 1}, {"on", 1}},
       "invalid args `on` for command `price_wear`: invalid type: integer `1`, expected a boolean"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // The texts are compared in full, since they reach the caller as the answer. -1 is an integer
    // but does not fit an unsigned id, so it is an invalid value and not an invalid type.
    EXPECT_EQ(call(c.name, c.args).body, c.text);
  }
  // No config.json was written by the fixture, so its absence shows that none of the calls came as
  // far as saving.
  EXPECT_FALSE(fs::exists(data_ / "config.json"));
  EXPECT_TRUE(events_.events().empty());
}

// ---------------------------------------------------------------------------
// price_wear

const std::string kLife = "+52 to maximum Life";
const std::string kCold = "+30% to Cold Resistance";
const std::string kFire = "+30% to Fire Resistance";

Item ring(std::string name, std::vector<std::string> lines) {
  Item item;
  item.item_class = "Rings";
  item.rarity = Rarity::rare;
  item.name = std::move(name);
  item.base_line = "Ruby Ring";
  item.mods = {ItemMod{ModKind::explicit_, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::move(lines)}};
  return item;
}

Item amulet(std::string name) {
  // Starts from a ring with the life line, so the item does carry a line the build wants. Only its
  // class keeps it out of the ring entries.
  Item item = ring(std::move(name), {kLife});
  item.item_class = "Amulets";
  item.base_line = "Jade Amulet";
  return item;
}

class PriceWear : public PriceCardCommands {
 protected:
  // The one build: a stage whose two ring entries want life and one
  // resistance each; no amulet entry.
  static FakeBuild stormcaller() {
    FakeBuild build;
    build.id = 3;
    // A ring with life alone meets 1 of 2 in both slots. One with life and cold meets 1 of 2 in
    // ring1 and 2 of 2 in ring2. The expected slots below follow from this.
    build.gear = {{GearSlot::ring1, "Rings", {kLife, kFire}}, {GearSlot::ring2, "Rings", {kLife, kCold}}};
    return build;
  }

  void use_store(FakeBuildsStore::Document document) {
    // Both pointers have to change together: the commands work on the one in shared_, while
    // worn_names() reads through store_.
    store_ = std::make_shared<FakeBuildsStore>(std::move(document));
    shared_->trade.builds = store_;
  }

  void show_check(std::uint64_t id, std::optional<Item> item) {
    shared_->trade.price_window.with([&](PriceWindow& w) {
      Check check;
      check.id = id;
      check.item = std::move(item);
      // Asks check.item and not the parameter, which has been moved from by now.
      check.state = CheckState::of(check.item ? CheckState::Kind::empty : CheckState::Kind::no_item);
      w.checks = {check};
      w.active = id;
      w.shown = PriceShown::card;
    });
  }

  // Reads the store's present document, not the build a test started from. The slots of all builds
  // go into one map, which is unambiguous because these tests keep one build.
  std::map<GearSlot, std::string> worn_names() {
    std::map<GearSlot, std::string> out;
    for (const auto& b : store_->document().builds) {
      for (const auto& worn : b.worn_items) out[worn.first] = worn.second.name;
    }
    return out;
  }

  fs::path builds_file() const { return data_ / "builds.json"; }
};

TEST_F(PriceWear, WearsOrTakesOffTheChecksItem) {
  const Item x = ring("Storm Loop", {kLife});
  // The same name as the ring above but with the cold line too, so the names expected after a case
  // do not tell the two apart; the slot does.
  const Item x_cold = ring("Storm Loop", {kLife, kCold});
  const Item y = ring("Doom Band", {kLife, kFire});
  const Item z = ring("Pale Coil", {kCold});
  struct Case {
    const char* what;
    Item checked;
    std::map<GearSlot, Item> worn;
    bool on;
    std::map<GearSlot, std::string> after;
    bool worn_shown;
  };
  // "On" first takes the item off wherever it is worn and then picks a slot. Life alone fits both
  // rings equally: it goes to ring1 when both are free, and to ring2 when ring1 is in use. With
  // cold, ring2 wins at 2 of 2 even over the item worn there.
  const Case cases[] = {
      {"worn in two slots, off takes it off both", x, {{GearSlot::ring1, x}, {GearSlot::ring2, x}}, false, {}, false},
      {"worn in two slots, on leaves it in the chosen slot only",
       x,
       {{GearSlot::ring1, x}, {GearSlot::ring2, x}},
       true,
       {{GearSlot::ring1, "Storm Loop"}},
       true},
      {"on replaces another item in the chosen slot",
       x_cold,
       {{GearSlot::ring1, y}, {GearSlot::ring2, z}},
       true,
       {{GearSlot::ring1, "Doom Band"}, {GearSlot::ring2, "Storm Loop"}},
       true},
      {"the choice sees the build with the item taken off",
       x_cold,
       {{GearSlot::ring1, x_cold}},
       true,
       {{GearSlot::ring2, "Storm Loop"}},
       true},
      {"a free slot is taken over one in use",
       x,
       {{GearSlot::ring1, y}},
       true,
       {{GearSlot::ring1, "Doom Band"}, {GearSlot::ring2, "Storm Loop"}},
       true},
      {"an item that fits no entry is taken off and not worn again",
       amulet("Jade Eye"),
       {{GearSlot::amulet, amulet("Jade Eye")}, {GearSlot::ring1, y}},
       true,
       {{GearSlot::ring1, "Doom Band"}},
       false},
      {"off for an item not worn changes nothing",
       x,
       {{GearSlot::ring1, y}},
       false,
       {{GearSlot::ring1, "Doom Band"}},
       false},
  };
  ModPool pool;
  // The pool is held here for the whole test, so its address can be compared with the one the
  // build was last given.
  auto published = std::make_shared<const ModPool>(pool);
  shared_->trade.mod_pool.with([&](ModPoolState& s) { s.pool = published; });
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeBuild build = stormcaller();
    build.worn_items = c.worn;
    // 3 is the id stormcaller() gives its build, which makes it the active one.
    use_store({3, {build}, builds_file()});
    show_check(8, c.checked);
    events_.clear();

    EXPECT_EQ(call("price_wear", Json{{"id", 8}, {"on", c.on}}).body, "null");
    EXPECT_EQ(worn_names(), c.after);
    // The file has to match the store's document after the change, so the two can't drift apart.
    EXPECT_EQ(slurp(builds_file()), FakeBuildsStore::file_text(store_->document()));
    EXPECT_EQ(build.last_pool->load(), published.get());
    auto posted = events_.events();
    // The case that takes off an item not worn also gets both events.
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[0].window, "main");
    EXPECT_EQ(posted[0].name, "builds");
    // The event carries no data: it only says that the builds changed.
    EXPECT_EQ(posted[0].payload, "null");
    EXPECT_EQ(posted[1].name, "price");
    // The redrawn card shows the fit as worn or not.
    const std::string& view = posted[1].payload;
    if (c.worn_shown) {
      EXPECT_NE(view.find(R"("worn":true)"), std::string::npos) << view;
    } else {
      EXPECT_EQ(view.find(R"("worn":true)"), std::string::npos) << view;
    }
  }
}

TEST_F(PriceWear, AFailedChangeAnswersItsTextAndWritesNothing) {
  struct Case {
    const char* what;
    std::optional<std::uint64_t> active;
    bool readable;
    bool blocked;  // the store writer's temporary file cannot be made
    std::string_view text;
  };
  // The second case asks for build 9 where the store has only 3. The third leaves the store
  // without a path, which is how it stands when its file could not be read.
  const Case cases[] = {
      {"no build is active", std::nullopt, true, false, kBuildGoneText},
      {"the active build was removed", 9, true, false, kBuildGoneText},
      {"builds.json was unreadable at start", 3, false, false, kBuildsUnreadableText},
      {"builds.json cannot be written", 3, true, true, kBuildsNotSavedText},
  };
  const Item x = ring("Storm Loop", {kLife});
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeBuild build = stormcaller();
    build.worn_items = {{GearSlot::ring2, x}};
    std::optional<fs::path> path;
    if (c.readable) path = builds_file();
    use_store({c.active, {build}, path});
    // Plants contents that no document would produce, so any write shows. It has to come before
    // the next line, because it uses the same temporary name, builds.json.new.
    ASSERT_FALSE(write_store_bytes(builds_file(), "as it was", "json.new", false));
    // A folder with something in it takes the temporary file's name, so the writer can neither
    // open it as a file nor simply put one in its place.
    if (c.blocked) fs::create_directories(data_ / "builds.json.new" / "in-the-way");
    show_check(8, x);
    events_.clear();

    EXPECT_EQ(call("price_wear", Json{{"id", 8}, {"on", false}}).body, c.text);
    // The item is still worn in memory as well: when the file can't be written, the store does not
    // keep the change.
    EXPECT_EQ(worn_names(), (std::map<GearSlot, std::string>{{GearSlot::ring2, "Storm Loop"}}));
    EXPECT_EQ(slurp(builds_file()), "as it was");
    EXPECT_TRUE(events_.events().empty());
    // Clears the way for a following case; where nothing was made, this does nothing.
    fs::remove_all(data_ / "builds.json.new");
  }
}

TEST_F(PriceWear, WithoutBuildsThereIsNoBuild) {
  shared_->trade.builds = std::make_shared<NoBuilds>();
  show_check(8, ring("Storm Loop", {kLife}));
  // The wording is spelled out here instead of taken from a constant, so a change of the text the
  // player reads fails this test.
  EXPECT_EQ(call("price_wear", Json{{"id", 8}, {"on", true}}).body, "This build isn't here anymore.");
  EXPECT_TRUE(events_.events().empty());
}

TEST_F(PriceWear, ACheckThatIsGoneOrHoldsNoItemChangesNothing) {
  const Item x = ring("Storm Loop", {kLife});
  FakeBuild build = stormcaller();
  build.worn_items = {{GearSlot::ring1, x}};
  use_store({3, {build}, builds_file()});
  for (bool with_item : {true, false}) {
    show_check(8, with_item ? std::optional(x) : std::nullopt);
    // Gone: another id; no item: the check's own.
    EXPECT_EQ(call("price_wear", Json{{"id", with_item ? 5 : 8}, {"on", false}}).body, "null");
  }
  EXPECT_EQ(worn_names(), (std::map<GearSlot, std::string>{{GearSlot::ring1, "Storm Loop"}}));
  // use_store() writes nothing itself, so a file here could only come from the command.
  EXPECT_FALSE(fs::exists(builds_file()));
  EXPECT_TRUE(events_.events().empty());
}

}  // namespace
}  // namespace brindlet
