// The Builds tab's view and the market search of one wanted piece, through
// the real command table, over a builds store filled in place.
#include "builds/builds_view.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "builds/builds_file.h"
#include "program/command_table.h"
#include "support/command_call.h"
#include "support/english_stats.h"
#include "support/fake_shell.h"
#include "support/temp_folder.h"
#include "support/test_data.h"
#include "support/test_files.h"
#include "trade/stat_list.h"

namespace brindlet {
namespace {

// All lines go into one mod, as with an item mod that prints several lines.
ItemMod explicit_mod(std::vector<std::string> lines) {
  ItemMod mod;
  mod.kind = ModKind::explicit_;
  mod.lines = std::move(lines);
  return mod;
}

// Without lines the item gets no mods at all, rather than one empty mod.
Item item_of(std::string item_class, std::string name, std::vector<std::string> lines = {},
             Rarity rarity = Rarity::rare) {
  Item item;
  item.item_class = std::move(item_class);
  item.rarity = rarity;
  item.name = std::move(name);
  if (!lines.empty()) item.mods = {explicit_mod(std::move(lines))};
  return item;
}

// With neither mods nor base the slot is named but nothing certain is wanted in it; such a piece
// still counts as one thing to have. A wanted unique or level is set by the caller afterwards.
Gear gear(GearSlot slot, std::vector<std::string> mods = {}, std::optional<std::string> base = std::nullopt) {
  Gear g;
  g.slot = slot;
  g.mods = std::move(mods);
  g.base = std::move(base);
  return g;
}

// The stage is an index from 0 and is not checked here, so tests can store one past the end.
Build build(std::uint64_t id, std::string name, std::vector<Stage> stages = {}, std::uint64_t stage = 0) {
  Build b;
  b.id = id;
  b.name = std::move(name);
  b.stages = std::move(stages);
  b.stage = stage;
  return b;
}

// Wanted by the first ring below. The worn ring has 40 life and 12 fire resistance but no cold, so
// it meets two of the three lines.
const std::vector<std::string> kRingLines = {"+30 to maximum Life", "+10% to Fire Resistance",
                                             "+20% to Cold Resistance"};

// Fixture that puts builds straight into the shared store and asks the commands about them. The
// sending end of the price worker's channel goes to the program, and the test keeps the receiving
// end to see which jobs were asked for.
class BuildsViewCommand : public ::testing::Test {
 protected:
  BuildsViewCommand() {
    auto [sender, receiver] = make_channel<TradeJob>();
    shared_->trade.price_requests = std::move(sender);
    jobs_ = std::move(receiver);
    host_.manage(shared_);
  }

  // The path leads nowhere on purpose: the view and the search have to work from the store in
  // memory, and a store with a path counts as read.
  void store(Builds builds, bool readable = true) {
    std::optional<std::filesystem::path> file;
    if (readable) file = "/nonexistent/brindlet-test/builds.json";
    shared_->builds.builds_store.replace(BuildsStore{std::move(builds), file, false});
  }

  // The tags decide an item class: "two_hand_weapon" with "mace" gives the market category
  // "weapon.twomace", and "one_hand_weapon" with "mace" gives "One Hand Maces". Tests call this
  // late to compare answers with and without the pool.
  void give_pool() {
    auto pool = std::make_shared<ModPool>();
    pool->bases.emplace("Oak Greathammer", Base{"item", {"mace", "two_hand_weapon", "weapon"}});
    pool->bases.emplace("Wooden Club", Base{"item", {"mace", "one_hand_weapon", "weapon"}});
    pool->bases.emplace("Iron Plate", Base{"item", {"body_armour", "str_armour"}});
    shared_->trade.mod_pool.with([&](ModPoolState& s) { s.pool = pool; });
  }

  // The market search needs this index to turn the text of a wanted mod into the trade site's stat
  // id.
  void give_stats() {
    auto data = std::make_shared<TradeData>();
    data->stats = testing::english_stat_index();
    shared_->trade.trade_data.replace(data);
  }

  // Returns the raw text, so a test can hold the order of the keys as well as their values.
  std::string view_text() {
    CommandAnswer answer = testing::call_command(host_, "builds_view", Json::object(), "main");
    EXPECT_EQ(answer.kind, CommandAnswer::Kind::json) << answer.body;
    return answer.body;
  }
  Json view() { return read_json(view_text()).value(); }

  CommandAnswer market(Json args) { return testing::call_command(host_, "builds_market", std::move(args), "main"); }

  // Empties the queue while counting, without waiting. A second call therefore counts just the
  // jobs sent since the first, which also makes it a way to clear the queue.
  int refreshes() {
    int n = 0;
    while (auto job = jobs_.try_recv()) n += job->kind == TradeJob::Kind::refresh ? 1 : 0;
    return n;
  }

  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>("/nonexistent/brindlet-test/config.json");
  RecordingEventSender events_;
  FakeShell shell_;
  TaskPool tasks_{2};
  CommandHost host_{events_, shell_, tasks_};
  Receiver<TradeJob> jobs_;
};

TEST_F(BuildsViewCommand, TheWholeViewInItsKeyOrder) {
  BRINDLET_NEEDS_SHARED_DATA();
  // Stage index 1 makes "Maps" the current stage. "Campaign" has its helmet marked as done with
  // nothing worn, and the mark alone gives it 1 of 1.
  Build storm = build(
      3, "Stormcaller",
      {Stage{"Campaign", {gear(GearSlot::helmet, {}, "Iron Cap")}, {GearSlot::helmet}}, Stage{"Maps", {}, {}}}, 1);
  storm.class_name = "Sorceress";
  storm.level = 90;
  storm.source = BuildSource::path_of_building;
  storm.author = "Ann";
  storm.guide = "https://guides.test/storm";
  // A wanted unique carries no mod lines, so it counts as one thing: worn or not.
  Gear unique;
  unique.slot = GearSlot::ring2;
  unique.unique = "Ventor's Gamble";
  unique.level = 40;
  storm.stages[1].gear = {gear(GearSlot::ring1, kRingLines), unique, gear(GearSlot::body, {}, "Iron Plate")};
  storm.worn[GearSlot::ring1] = item_of("Rings", "Doom Loop", {"+40 to maximum Life", "+12% to Fire Resistance"});
  storm.worn[GearSlot::ring2] = item_of("Rings", "Ventor's Gamble", {}, Rarity::unique);
  Builds builds;
  // The highest id in use, in step with the build "Fresh" below.
  builds.last = 5;
  builds.active = 3;
  builds.all = {storm, build(5, "Fresh")};
  store(builds);

  // "Maps" has 1 of 3: the first ring meets two of three lines and so is not had, the second is
  // the wanted unique, and no body armour is worn. The guide is told as true and its address is
  // left out. The body's class is null because its base cannot be looked up without the pool.
  EXPECT_EQ(view_text(),
            R"({"unread":false,"full":false,"all":[)"
            R"({"id":3,"name":"Stormcaller","class":"Sorceress","level":90,"source":"path_of_building","stages":2},)"
            R"({"id":5,"name":"Fresh","class":null,"level":null,"source":"setup","stages":0}],)"
            R"("build":{"id":3,"name":"Stormcaller","class":"Sorceress","author":"Ann","guide":true,"stage":1,)"
            R"("stages":[{"name":"Campaign","have":1,"of":1},{"name":"Maps","have":1,"of":3}],"gear":[)"
            R"({"slot":"ring1","class":null,"base":null,"unique":null,"level":null,"mods":[)"
            R"({"text":"+30 to maximum Life","met":true},{"text":"+10% to Fire Resistance","met":true},)"
            R"({"text":"+20% to Cold Resistance","met":false}],"worn":"Doom Loop","marked":false,"has":false,)"
            R"("have":2,"of":3},)"
            R"({"slot":"ring2","class":null,"base":null,"unique":"Ventor's Gamble","level":40,"mods":[],)"
            R"("worn":"Ventor's Gamble","marked":false,"has":true,"have":1,"of":1},)"
            R"({"slot":"body","class":null,"base":"Iron Plate","unique":null,"level":null,"mods":[],)"
            R"("worn":null,"marked":false,"has":false,"have":0,"of":1}]}})");

  give_pool();
  EXPECT_EQ(view()["build"]["gear"][2]["class"], "Body Armours") << "the base's class once the pool is there";
  // Asking for the view changes nothing, so no event goes out.
  EXPECT_TRUE(events_.events().empty());
}

TEST_F(BuildsViewCommand, StoresWithoutABuildInUse) {
  BRINDLET_NEEDS_SHARED_DATA();
  store(Builds{});
  EXPECT_EQ(view_text(), R"({"unread":false,"full":false,"all":[],"build":null})");
  testing::TempFolder data;
  // The one build has an id and nothing else, which is too little to read. The view then says
  // unread, so that it is not taken for an empty list.
  testing::write_file(data.path() / "builds.json", R"({"last":1,"active":1,"all":[{"id":1}]})");
  shared_->builds.builds_store.replace(load_builds(data.path()));
  EXPECT_EQ(view_text(), R"({"unread":true,"full":false,"all":[],"build":null})") << "builds.json did not read";

  Builds gone;
  // Neither build has id 9. The list is still sent, and just the build in use is null.
  gone.active = 9;
  gone.all = {build(1, "One"), build(2, "Two")};
  store(gone);
  Json v = view();
  EXPECT_TRUE(v["build"].is_null());
  ASSERT_EQ(v["all"].size(), 2u);
  EXPECT_EQ(v["all"][1]["name"], "Two");

  // The last count with room and the first without: 29 builds are not full, 30 are.
  for (std::size_t count : {29u, 30u}) {
    Builds many;
    for (std::size_t i = 1; i <= count; ++i) many.all.push_back(build(i, "Build " + std::to_string(i)));
    store(many);
    EXPECT_EQ(view()["full"], count >= 30) << count << " builds";
  }
}

TEST_F(BuildsViewCommand, AStageIndexPastTheLastStage) {
  BRINDLET_NEEDS_SHARED_DATA();
  // With two stages the valid indexes are 0 and 1, so 2 is the first one past the end and 7 is
  // well past it.
  for (std::uint64_t stage : {2u, 7u}) {
    Builds builds;
    builds.active = 1;
    builds.all = {build(
        1, "Past",
        {Stage{"Act 1", {gear(GearSlot::helmet), gear(GearSlot::boots)}, {GearSlot::boots}}, Stage{"Act 2", {}, {}}},
        stage)};
    store(builds);
    // Copies the part it needs, since the whole view is a temporary that ends with this line.
    const Json b = view()["build"];
    // The index is sent as stored, not pulled back to the last stage.
    EXPECT_EQ(b["stage"], stage);
    // An empty array and not null, so a reader can walk it as usual.
    EXPECT_EQ(b["gear"], Json::array());
    // The stage tallies do not depend on the current stage. In "Act 1" the marked boots count and
    // the helmet does not; a stage without gear is 0 of 0.
    EXPECT_EQ(b["stages"], read_json(R"([{"name":"Act 1","have":1,"of":2},{"name":"Act 2","have":0,"of":0}])").value());
  }
}

TEST_F(BuildsViewCommand, EachCellOfTheCurrentStage) {
  BRINDLET_NEEDS_SHARED_DATA();
  give_pool();
  // Gloves and helmet are marked by the player; the other four pieces are judged by what is worn.
  Build b = build(1, "Cells", {Stage{"Now", {}, {GearSlot::gloves, GearSlot::helmet}}});
  b.stages[0].gear = {
      gear(GearSlot::gloves, {"+20 to Strength", "+10 to Dexterity"}),  // marked, nothing worn
      gear(GearSlot::helmet),                                           // marked, nothing wanted
      gear(GearSlot::weapon1, {"+10 to Strength"}, "Wooden Club"),      // worn of another class
      gear(GearSlot::weapon2, {"+10 to Strength"}),                     // the same, no base wanted
      gear(GearSlot::boots, {"+20 to Strength", "+10 to Dexterity", "+5% to Cold Resistance"}),  // two of three
      gear(GearSlot::belt, {"+10 to Strength"}),                                                 // met in full
  };
  // One mace is worn in both weapon slots, so the two cells differ just by the base they want. Its
  // 20 Strength is more than the 10 wanted.
  const Item mace = item_of("Two Hand Maces", "Skull Crack", {"+20 to Strength"});
  b.worn = {{GearSlot::weapon1, mace},
            {GearSlot::weapon2, mace},
            {GearSlot::boots, item_of("Boots", "Gale Stride", {"+25 to Strength", "+10 to Dexterity"})},
            {GearSlot::belt, item_of("Belts", "Cord", {"+10 to Strength"})}};
  // Built by hand with an active id, since without one the view has no build and no cells.
  Builds builds;
  builds.active = 1;
  builds.all = {b};
  store(builds);

  struct Cell {
    const char* slot;
    Json worn;
    bool marked, has;
    // These count mod lines; a piece that wants no lines counts as 1.
    int have, of;
    std::vector<bool> met;
  };
  // A mark makes has true but leaves the line count alone: the gloves are had with 0 of 2. For the
  // first weapon a two hand mace cannot stand in for a Wooden Club, so its line is not met
  // although the number would do. The boots meet two of three lines, which is not enough.
  const Cell cells[] = {
      {"gloves", nullptr, true, true, 0, 2, {false, false}},
      {"helmet", nullptr, true, true, 0, 1, {}},
      {"weapon1", "Skull Crack", false, false, 0, 1, {false}},
      {"weapon2", "Skull Crack", false, true, 1, 1, {true}},
      {"boots", "Gale Stride", false, false, 2, 3, {true, true, false}},
      {"belt", "Cord", false, true, 1, 1, {true}},
  };
  Json v = view();
  const Json& cells_seen = v["build"]["gear"];
  // Stops here when the counts differ, as the loop would otherwise index past the cells.
  ASSERT_EQ(cells_seen.size(), std::size(cells));
  for (std::size_t i = 0; i < std::size(cells); ++i) {
    const Cell& c = cells[i];
    const Json& seen = cells_seen[i];
    EXPECT_EQ(seen["slot"], c.slot);
    EXPECT_EQ(seen["worn"], c.worn) << c.slot;
    EXPECT_EQ(seen["marked"], c.marked) << c.slot;
    EXPECT_EQ(seen["has"], c.has) << c.slot;
    EXPECT_EQ(seen["have"], c.have) << c.slot;
    EXPECT_EQ(seen["of"], c.of) << c.slot;
    std::vector<bool> met;
    for (const Json& line : seen["mods"]) met.push_back(line["met"].get<bool>());
    EXPECT_EQ(met, c.met) << c.slot;
  }
  EXPECT_EQ(cells_seen[2]["class"], "One Hand Maces");
  // Gloves, helmet, second weapon and belt are had; the first weapon and the boots are not, which
  // gives 4 of 6.
  EXPECT_EQ(v["build"]["stages"], read_json(R"([{"name":"Now","have":4,"of":6}])").value());

  // Without the pool the mace is judged by its lines alone.
  shared_->trade.mod_pool.with([](ModPoolState& s) { s.pool.reset(); });
  // The view is worked out anew at each call, so the missing pool shows at once.
  v = view();
  EXPECT_EQ(v["build"]["gear"][2]["has"], true);
  EXPECT_EQ(v["build"]["gear"][2]["class"], nullptr);
  // With no pool the club's class is unknown and cannot rule the mace out. The first weapon is now
  // had too, and 4 becomes 5.
  EXPECT_EQ(v["build"]["stages"], read_json(R"([{"name":"Now","have":5,"of":6}])").value());
}

TEST_F(BuildsViewCommand, AWantedUniqueIsHadOnlyAsThatUnique) {
  BRINDLET_NEEDS_SHARED_DATA();
  // Wants the unique by name alone, with no base and no mods.
  Gear wanted;
  wanted.slot = GearSlot::amulet;
  wanted.unique = "Astramentis";
  struct Case {
    Item worn;
    bool has;
  };
  // Both the rarity and the exact name have to fit: a rare that happens to bear the name fails,
  // and so does a unique spelled with a small letter.
  const Case cases[] = {
      {item_of("Amulets", "Astramentis", {}, Rarity::unique), true},
      {item_of("Amulets", "Astramentis", {}, Rarity::rare), false},
      {item_of("Amulets", "astramentis", {}, Rarity::unique), false},
  };
  for (const Case& c : cases) {
    Build b = build(1, "U", {Stage{"Now", {wanted}, {}}});
    b.worn[GearSlot::amulet] = c.worn;
    Builds builds;
    builds.active = 1;
    builds.all = {b};
    store(builds);
    const Json cell = view()["build"]["gear"][0];
    EXPECT_EQ(cell["has"], c.has) << c.worn.name;
    // For a wanted unique have is 0 or 1 and follows has.
    EXPECT_EQ(cell["have"], c.has ? 1 : 0) << c.worn.name;
    EXPECT_EQ(cell["of"], 1);
  }
}

// Adds a build whose two stages both want a helmet on the same base, the first with no mods and
// the second with two. An answer therefore shows which stage the search was made from.
class BuildsMarketCommand : public BuildsViewCommand {
 protected:
  BuildsMarketCommand() {
    Build b =
        build(4, "Smasher",
              {Stage{"Campaign", {gear(GearSlot::helmet, {}, "Iron Cap")}, {}},
               Stage{"Maps",
                     {gear(GearSlot::helmet, {"+80 to maximum Life", "+30% to Fire Resistance"}, "Iron Cap"),
                      gear(GearSlot::ring1, {"+80 to maximum Life"}), gear(GearSlot::weapon1, {}, "Oak Greathammer")},
                     {}}},
              1);
    Builds builds;
    builds.active = 4;
    builds.all = {b};
    store(builds);
  }

  // Gives back a null Json after an error, so the failure is reported with the answer's text and
  // the body is not read as a search.
  Json search(Json args) {
    CommandAnswer answer = market(std::move(args));
    EXPECT_EQ(answer.kind, CommandAnswer::Kind::json) << answer.body;
    return answer.kind == CommandAnswer::Kind::json ? read_json(answer.body).value() : Json();
  }
};

TEST_F(BuildsMarketCommand, TheSearchOfThePieceInTheCurrentStage) {
  BRINDLET_NEEDS_SHARED_DATA();
  give_stats();
  // With mods wanted, the search goes by slot and numbers: the text stays empty and the base "Iron
  // Cap" is not asked for. "+80 to maximum Life" becomes the stat "# to maximum Life" with a
  // minimum of 80 and no maximum. The category comes from the slot, and uniques are left out.
  EXPECT_EQ(market({{"id", 4}, {"slot", "helmet"}}).body,
            R"({"text":"","filters":{"category":{"min":null,"max":null,"option":"armour.helmet"},)"
            R"("rarity":{"min":null,"max":null,"option":"nonunique"}},"stats":[)"
            R"({"id":"explicit.stat_3299347043","text":"# to maximum Life","kind":"explicit","min":80.0,"max":null,)"
            R"("enabled":true},{"id":"explicit.stat_3372524247","text":"#% to Fire Resistance","kind":"explicit",)"
            R"("min":30.0,"max":null,"enabled":true}],"sort":null})");
  // The slot may also come as a map with one key and a null value, which reads like the plain
  // name. This ring has no base, so the slot alone gives the category.
  EXPECT_EQ(search({{"id", 4}, {"slot", {{"ring1", nullptr}}}})["filters"]["category"]["option"], "accessory.ring");

  // Before the mod data, and while no load runs, a weapon searches all weapons.
  EXPECT_EQ(search({{"id", 4}, {"slot", "weapon1"}})["filters"]["category"]["option"], "weapon");
  EXPECT_FALSE(shared_->trade.mod_pool.with([](const ModPoolState& s) { return s.loading; }))
      << "the command starts no load";
  give_pool();
  // With the pool the base "Oak Greathammer" is known as a two hand mace, and the category narrows
  // from all weapons to that.
  EXPECT_EQ(search({{"id", 4}, {"slot", "weapon1"}})["filters"]["category"]["option"], "weapon.twomace");

  // After a stage switch the piece of the new stage.
  shared_->builds.builds_store.with([](BuildsStore& s) { s.document.all[0].stage = 0; });
  // The helmet of stage 0 wants no mods, so its base is the one thing left to search for and
  // becomes the text.
  const Json first = search({{"id", 4}, {"slot", "helmet"}});
  EXPECT_EQ(first["text"], "Iron Cap");
  EXPECT_EQ(first["stats"], Json::array());
  EXPECT_TRUE(events_.events().empty());
}

TEST_F(BuildsMarketCommand, ArgumentsThatDoNotRead) {
  BRINDLET_NEEDS_SHARED_DATA();
  give_stats();
  struct Case {
    Json args;
    std::string error;
  };
  // The cases run from missing keys over wrong types to unknown names. A map with two keys is
  // refused though one key is fine, and "Helmet" is refused because slot names must match in case.
  const Case cases[] = {
      {{{"slot", "helmet"}}, "command builds_market missing required key id"},
      {{{"id", 4}}, "command builds_market missing required key slot"},
      {{{"id", "4"}, {"slot", "helmet"}},
       "invalid args `id` for command `builds_market`: invalid type: string \"4\", expected u64"},
      {{{"id", 4}, {"slot", {{"ring1", nullptr}, {"ring2", nullptr}}}},
       "invalid args `slot` for command `builds_market`: invalid value: map, expected map with a single key"},
      {{{"id", 4}, {"slot", "Helmet"}},
       "invalid args `slot` for command `builds_market`: unknown variant `Helmet`, expected one of `weapon1`, "
       "`offhand1`, `weapon2`, `offhand2`, `helmet`, `body`, `gloves`, `boots`, `amulet`, `belt`, `ring1`, `ring2`, "
       "`life_flask`, `mana_flask`, `charm1`, `charm2`, `charm3`"},
      {{{"id", 4}, {"slot", 3}},
       "invalid args `slot` for command `builds_market`: invalid type: integer `3`, expected string or map"},
  };
  for (const Case& c : cases) {
    CommandAnswer answer = market(c.args);
    EXPECT_EQ(answer.kind, CommandAnswer::Kind::error) << c.args.dump();
    // Compares the full text, so a change in the wording of an argument error shows here.
    EXPECT_EQ(answer.body, c.error) << c.args.dump();
  }
}

TEST_F(BuildsMarketCommand, NoSuchPieceOrNoDataYet) {
  BRINDLET_NEEDS_SHARED_DATA();
  give_stats();
  const std::string gone = "This build isn't here anymore.";
  // An unknown build, and a known build whose current stage has no boots: both get the same
  // answer.
  for (const Json& args : {Json{{"id", 5}, {"slot", "helmet"}}, Json{{"id", 4}, {"slot", "boots"}}}) {
    EXPECT_EQ(market(args).body, gone) << args.dump();
  }
  // The build has stages 0 and 1, so index 2 points at none.
  shared_->builds.builds_store.with([](BuildsStore& s) { s.document.all[0].stage = 2; });
  EXPECT_EQ(market({{"id", 4}, {"slot", "helmet"}}).body, gone) << "the stage index past the last stage";
  // Puts the stage back, so that the answers below cannot come from the missing stage.
  shared_->builds.builds_store.with([](BuildsStore& s) { s.document.all[0].stage = 1; });

  const std::string missing = "The trade site's mod list isn't here yet. Try again in a moment.";
  // The stats are still there, so the loading flag alone turns the search away. With the flag off
  // and no pool, the search in the earlier test went through.
  shared_->trade.mod_pool.with([](ModPoolState& s) { s.loading = true; });
  CommandAnswer loading = market({{"id", 4}, {"slot", "helmet"}});
  EXPECT_EQ(loading.kind, CommandAnswer::Kind::error);
  EXPECT_EQ(loading.body, missing) << "the mod data is loading";
  // Cleared again, so the next refusal can come from the missing stats alone.
  shared_->trade.mod_pool.with([](ModPoolState& s) { s.loading = false; });

  // Takes the stat list away. The queue is emptied right after, so jobs from earlier calls cannot
  // spoil the count at the end.
  shared_->trade.trade_data.replace(nullptr);
  (void)refreshes();
  // Without the list the mods cannot be turned into stat ids. The command does not wait for it: it
  // answers with the error at once and leaves the loading to the worker.
  CommandAnswer no_stats = market({{"id", 4}, {"slot", "helmet"}});
  EXPECT_EQ(no_stats.kind, CommandAnswer::Kind::error);
  EXPECT_EQ(no_stats.body, missing);
  EXPECT_EQ(refreshes(), 1) << "the worker is asked for the stat list";
}

}  // namespace
}  // namespace brindlet
