// The price window's builds over the real builds store and builds.json in a
// temporary data folder: the card's fit to the active build, and a worn
// item recorded by price_wear in the file.
#include "builds/price_builds.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "builds/builds_file.h"
#include "program/command_table.h"
#include "support/command_call.h"
#include "support/fake_shell.h"
#include "support/temp_folder.h"
#include "support/test_files.h"

namespace brindlet {
namespace {

namespace fs = std::filesystem;

const std::string kLife = "+52 to maximum Life";
const std::string kCold = "+30% to Cold Resistance";
const std::string kFire = "+30% to Fire Resistance";

// All the lines go into one explicit mod, so an item with two wanted lines still has a single
// entry in mods.
Item ring(std::string name, std::vector<std::string> lines) {
  Item item;
  item.item_class = "Rings";
  item.rarity = Rarity::rare;
  item.name = std::move(name);
  item.base_line = "Ruby Ring";
  item.mods = {ItemMod{ModKind::explicit_, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::move(lines)}};
  return item;
}

// Without a base the slot asks for mods alone.
Gear wanting(GearSlot slot, std::vector<std::string> mods, std::optional<std::string> base = std::nullopt) {
  Gear g;
  g.slot = slot;
  g.mods = std::move(mods);
  g.base = std::move(base);
  return g;
}

const Item kOther = ring("Doom Band", {kFire});

// Build 3 is active: its current stage "Maps" wants life and fire in the
// first ring, life and cold in the second; it keeps an (empty) list of
// saved checks with it. Build 5 is another build.
Builds two_builds() {
  Build storm;
  storm.id = 3;
  storm.name = "Stormcaller";
  storm.source = BuildSource::path_of_building;
  storm.stages = {Stage{"Campaign", {wanting(GearSlot::amulet, {kLife})}, {}},
                  Stage{"Maps",
                        {wanting(GearSlot::ring1, {kLife, kFire}), wanting(GearSlot::ring2, {kLife, kCold})},
                        {GearSlot::ring1}}};
  // The stage is an index from zero, so 1 is "Maps".
  storm.stage = 1;
  storm.worn[GearSlot::ring1] = kOther;
  storm.setup = Setup{{}, std::vector<KeptCheck>{}, std::nullopt};
  Build other;
  other.id = 5;
  other.name = "Other";
  other.stages = {Stage{"Act 1", {wanting(GearSlot::ring2, {kLife})}, {}}};
  Builds builds;
  builds.last = 5;
  builds.active = 3;
  builds.all = {storm, other};
  return builds;
}

// Runs price_wear through a real command host, with the events recorded instead of sent. A test
// first fills the store with start_with, then puts a check in the price window with show_check,
// and then calls wear; afterwards it compares the file, the store in memory and the posted events.
class PriceBuildsStore : public ::testing::Test {
 protected:
  PriceBuildsStore() {
    // The folder must exist before start_with saves into it. The members below are already
    // initialized when this body runs.
    fs::create_directories(data_);
    shared_ = std::make_shared<Shared>(data_ / "config.json");
    // PriceBuilds works on the same builds state that the tests read and change through shared_,
    // so both see each change.
    shared_->trade.builds = std::make_shared<PriceBuilds>(shared_->builds);
    host_.manage(shared_);
  }

  // builds.json as given, loaded the way setup loads it.
  void start_with(const Builds& builds) {
    // save_builds gives a value that tests false on success. A failed ASSERT leaves only this
    // helper, not the test that called it.
    ASSERT_FALSE(save_builds(builds_file(), builds));
    shared_->builds.builds_store.replace(load_builds(data_));
  }

  // Reads the file anew, so it shows what was written and not what memory holds. A file that does
  // not read fails the test and gives empty builds, which keeps the caller from using a missing
  // value.
  Builds on_disk() {
    auto read = read_builds(testing::read_file(builds_file().string()));
    EXPECT_TRUE(read.ok()) << (read.ok() ? "" : read.error());
    return read.ok() ? *read : Builds{};
  }

  // The check replaces any others and becomes the active one. Its id has to be 8 for wear to name
  // it.
  void show_check(std::uint64_t id, Item item) {
    shared_->trade.price_window.with([&](PriceWindow& w) {
      Check check;
      check.id = id;
      check.item = std::move(item);
      check.state = CheckState::of(CheckState::Kind::empty);
      w.checks = {check};
      w.active = id;
      w.shown = PriceShown::card;
    });
  }

  CommandAnswer wear(bool on) { return testing::call_command(host_, "price_wear", Json{{"id", 8}, {"on", on}}); }

  fs::path builds_file() const { return data_ / "builds.json"; }

  // The order of these members matters: data_ is made from folder_, and host_ takes events_,
  // shell_ and tasks_. Destruction runs backwards, so the host goes before what it uses and the
  // folder goes last.
  testing::TempFolder folder_;
  fs::path data_ = folder_.path() / "data";
  std::shared_ptr<Shared> shared_;
  RecordingEventSender events_;
  FakeShell shell_;
  TaskPool tasks_{2};
  CommandHost host_{events_, shell_, tasks_};
};

TEST_F(PriceBuildsStore, AWornItemReachesBuildsJson) {
  start_with(two_builds());
  // Set beforehand, so that finding it false later shows that the write cleared it.
  shared_->builds.builds_store.with([](BuildsStore& s) { s.rewrite_owed = true; });
  // The first ring wants life and fire, of which this item has 1 of 2; the second wants life and
  // cold, 2 of 2. So it goes to ring2, and "Doom Band" stays in ring1.
  const Item checked = ring("Storm Loop", {kLife, kCold});
  show_check(8, checked);

  ASSERT_EQ(wear(true).body, "null");
  Builds after = two_builds();
  after.all[0].worn[GearSlot::ring2] = checked;
  // Comparing the written text covers everything that write_builds puts in the file, the other
  // build and the setup included.
  EXPECT_EQ(write_builds(on_disk()), write_builds(after)) << "the second ring fits it in full; the rest is kept";
  EXPECT_EQ(write_builds(shared_->builds.builds_store.copy().document), write_builds(after));
  EXPECT_FALSE(shared_->builds.builds_store.copy().rewrite_owed) << "the whole file was written";

  std::vector<PostedEvent> posted = events_.events();
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[0].window, "main");
  EXPECT_EQ(posted[0].name, "builds");
  EXPECT_EQ(posted[1].name, "price");
  EXPECT_NE(posted[1].payload.find(R"("build":{"build":"Stormcaller","stage":"Maps","slot":"ring2","mods":[)"
                                   R"({"text":"+52 to maximum Life","met":true},)"
                                   R"({"text":"+30% to Cold Resistance","met":true}],"have":2,"of":2,"worn":true})"),
            std::string::npos)
      << posted[1].payload;

  // Cleared so that the count of two below is for the second call alone.
  events_.clear();
  ASSERT_EQ(wear(false).body, "null");
  EXPECT_EQ(write_builds(on_disk()), write_builds(two_builds())) << "taken off again";
  EXPECT_EQ(events_.events().size(), 2u);
}

TEST_F(PriceBuildsStore, AChangeThatCannotBeMadeLeavesFileAndMemory) {
  struct Case {
    const char* what;
    std::optional<std::uint64_t> active;
    bool blocked;  // a folder stands where builds.json.new goes
    std::string_view text;
  };
  const Case cases[] = {
      {"no build is active", std::nullopt, false, kBuildGoneText},
      {"the active id names no build", 9, false, kBuildGoneText},
      {"builds.json cannot be written", 3, true, kBuildsNotSavedText},
  };
  // One check serves all the cases, since start_with replaces the builds and leaves the price
  // window as it is.
  show_check(8, ring("Storm Loop", {kLife, kCold}));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Builds builds = two_builds();
    builds.active = c.active;
    start_with(builds);
    // Taken after start_with, which writes the file itself; from here on the bytes must stay the
    // same.
    const std::string bytes = testing::read_file(builds_file().string());
    // This has to come after start_with, whose own save must succeed. The inner folder keeps the
    // outer one from being empty, so a plain remove cannot clear it away.
    if (c.blocked) fs::create_directories(data_ / "builds.json.new" / "in-the-way");
    events_.clear();

    EXPECT_EQ(wear(true).body, c.text);
    EXPECT_EQ(testing::read_file(builds_file().string()), bytes);
    EXPECT_EQ(write_builds(shared_->builds.builds_store.copy().document), write_builds(builds));
    EXPECT_TRUE(events_.events().empty());
    // Clears the way again, so that a blocked case does not reach into the next one.
    fs::remove_all(data_ / "builds.json.new");
  }
}

TEST_F(PriceBuildsStore, AnUnreadableBuildsJsonAnswersItsText) {
  // This is well-formed JSON, so it is refused for what the build holds and not for its syntax.
  const std::string garbage = R"({"last":3,"active":3,"all":[{"id":3,"name":"Stormcaller"}]})";
  testing::write_file(builds_file(), garbage);
  shared_->builds.builds_store.replace(load_builds(data_));
  ASSERT_FALSE(shared_->builds.builds_store.copy().file) << "the file did not read";
  // With a good document in memory the active build is found, so the answer can only come from the
  // state of the file. The file must keep its bytes and not be overwritten from memory.
  shared_->builds.builds_store.with([](BuildsStore& s) { s.document = two_builds(); });
  show_check(8, ring("Storm Loop", {kLife, kCold}));

  EXPECT_EQ(wear(true).body, kBuildsUnreadableText);
  EXPECT_EQ(testing::read_file(builds_file().string()), garbage);
  EXPECT_TRUE(events_.events().empty());
}

TEST_F(PriceBuildsStore, TheActiveBuildIsACopyChoosingByTheStoresRules) {
  // A second PriceBuilds over the same state as the fixture's; it holds no builds of its own, so
  // it follows start_with below.
  PriceBuilds builds(shared_->builds);
  EXPECT_EQ(builds.active_build(), nullptr) << "an empty store";
  EXPECT_EQ(builds.active_id(), std::nullopt);

  Builds document = two_builds();
  // gear[0] of "Maps" is the first ring. An amulet's base there makes no difference until a pool
  // can tell what kind of base it is.
  document.all[0].stages[1].gear[0].base = "Jade Amulet";
  start_with(document);
  EXPECT_EQ(builds.active_id(), 3u);
  std::shared_ptr<const FitBuild> copy = builds.active_build();
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->name(), "Stormcaller");
  EXPECT_EQ(copy->stage_names(), (std::vector<std::string_view>{"Campaign", "Maps"}));
  EXPECT_EQ(copy->stage(), 1u);
  ASSERT_NE(copy->worn(GearSlot::ring1), nullptr);
  EXPECT_EQ(copy->worn(GearSlot::ring1)->name, "Doom Band");
  EXPECT_EQ(copy->worn(GearSlot::ring2), nullptr);

  const Item checked = ring("Storm Loop", {kLife, kFire});
  // Without a pool the odd base does not count against the first ring, which wins with 2 of 2 over
  // the second ring's 1 of 2.
  std::optional<SlotFit> fit = copy->slot_table(checked, nullptr);
  ASSERT_TRUE(fit);
  EXPECT_EQ(fit->slot, GearSlot::ring1) << "life and fire, in full";
  EXPECT_EQ(fit->wanted, (std::vector<std::string>{kLife, kFire}));
  EXPECT_EQ(fit->met, (std::vector<bool>{true, true}));
  EXPECT_EQ(fit->have, 2u);
  EXPECT_EQ(fit->of, 2u);

  ModPool pool;
  // The pool marks the base as an amulet's, so the first ring drops out and the second is chosen
  // although it has just life of its two mods.
  pool.bases.emplace("Jade Amulet", Base{"item", {"amulet", "default"}});
  fit = copy->slot_table(checked, &pool);
  ASSERT_TRUE(fit);
  EXPECT_EQ(fit->slot, GearSlot::ring2) << "by the pool, the first ring wants an amulet's base";

  // The change reaches both memory and the file, but not the copy taken before it.
  ASSERT_TRUE(builds.change_build(3, [&](EditableBuild& b) { b.set_worn(GearSlot::ring1, std::nullopt); }));
  EXPECT_NE(copy->worn(GearSlot::ring1), nullptr) << "a copy taken earlier stays as it was";
  EXPECT_EQ(builds.active_build()->worn(GearSlot::ring1), nullptr);
  EXPECT_EQ(on_disk().all[0].worn.size(), 0u);

  shared_->builds.builds_store.with([](BuildsStore& s) { s.document.active = 9; });
  EXPECT_EQ(builds.active_build(), nullptr) << "the active id names no build";
}

}  // namespace
}  // namespace brindlet
