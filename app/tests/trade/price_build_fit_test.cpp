// The price view of the live state marks its checks against the active
// build of the builds store, with the published mod pool; without an active
// build every check's "build" is null.
#include <gtest/gtest.h>

#include <future>

#include "program/command_table.h"
#include "support/command_call.h"
#include "support/fake_builds.h"
#include "support/fake_shell.h"
#include "support/temp_folder.h"
#include "trade/trade_views.h"

namespace brindlet {
namespace {

using testing::FakeBuild;
using testing::FakeBuildsStore;

// All lines go into a single explicit mod, and a ring given no lines still has that one mod, only
// empty.
Item ring(std::string name, std::vector<std::string> lines) {
  Item item;
  item.item_class = "Rings";
  item.rarity = Rarity::rare;
  item.name = std::move(name);
  item.mods = {ItemMod{ModKind::explicit_, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::move(lines)}};
  return item;
}

class PriceBuildFit : public ::testing::Test {
 protected:
  PriceBuildFit() {
    build_.title = "Stormcaller";
    build_.stages = {"Campaign", "Early maps"};
    // Counted from 0, so 1 is "Early maps", the stage the expected view names.
    build_.current = 1;
    build_.gear = {{GearSlot::ring1, "Rings", {"+52 to maximum Life", "+30% to Fire Resistance"}}};
    // The worn ring is not the checked one, so the fit is expected to say "worn":false.
    build_.worn_items = {{GearSlot::ring1, ring("Doom Band", {})}};
    shared_->trade.price_window.with([](PriceWindow& w) {
      Check fits;
      fits.id = 2;
      fits.item = ring("Storm Loop", {"+52 to maximum Life"});
      fits.state = CheckState::of(CheckState::Kind::empty);
      Check empty;
      // This check holds no item, so its "build" is null even while a build is active.
      empty.id = 1;
      empty.state = CheckState::of(CheckState::Kind::no_item);
      w.checks = {fits, empty};
      w.active = 2;
    });
    shared_->trade.mod_pool.with([&](ModPoolState& s) { s.pool = pool_; });
    host_.manage(shared_);
  }

  std::string shown_view() {
    // Earlier events are dropped, so the one expected is the view shown by this call. An empty
    // list gives an empty text instead of an access past its end.
    events_.clear();
    show_price(trade_reach(*shared_), events_);
    auto posted = events_.events();
    EXPECT_EQ(posted.size(), 1u);
    return posted.empty() ? std::string() : posted[0].payload;
  }

  std::string answered_view() { return testing::call_command(host_, "price_view").body; }

  testing::TempFolder folder_;
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>(folder_.path() / "config.json");
  std::shared_ptr<const ModPool> pool_ = std::make_shared<const ModPool>();
  FakeBuild build_;
  RecordingEventSender events_;
  FakeShell shell_;
  TaskPool tasks_{2};
  // The host keeps to the sender, shell and pool given here, so they are declared before it and
  // destroyed after it.
  CommandHost host_{events_, shell_, tasks_};
};

// The checked ring has the life line but not the fire resistance, hence 1 of 2. The text runs to
// the end of the view, so it also fixes the order of the checks.
constexpr std::string_view kChecksWithFit =
    R"("checks":[{"id":2,"pinned":false,"saved":false,"title":null,"search":null,"waystone":null,)"
    R"("build":{"build":"Stormcaller","stage":"Early maps","slot":"ring1","mods":[)"
    R"({"text":"+52 to maximum Life","met":true},{"text":"+30% to Fire Resistance","met":false}],)"
    R"("have":1,"of":2,"worn":false},"state":"empty"},)"
    R"({"id":1,"pinned":false,"saved":false,"title":null,"search":null,"waystone":null,"build":null,)"
    R"("state":"no_item"}]})";

TEST_F(PriceBuildFit, TheActiveBuildMarksTheChecksOfBothViews) {
  shared_->trade.builds = std::make_shared<FakeBuildsStore>(FakeBuildsStore::Document{1, {build_}, std::nullopt});
  const std::string shown = shown_view();
  EXPECT_TRUE(shown.ends_with(kChecksWithFit)) << shown;
  EXPECT_EQ(answered_view(), shown);
  // The store has a copy of build_, and both reach the same last_pool. The pointer seen here
  // therefore shows that the fit was worked out with the published pool itself.
  EXPECT_EQ(build_.last_pool->load(), pool_.get());
}

TEST_F(PriceBuildFit, WithoutAnActiveBuildNoCheckHasAFit) {
  struct Case {
    const char* what;
    std::shared_ptr<BuildsSeam> builds;
  };
  // The cases fail at different steps: there is no store, the store names no active build, or it
  // names id 4, which no build in it has.
  const Case cases[] = {
      {"no builds store", std::make_shared<NoBuilds>()},
      {"no build active", std::make_shared<FakeBuildsStore>(FakeBuildsStore::Document{std::nullopt, {build_}, {}})},
      {"the active id names no build", std::make_shared<FakeBuildsStore>(FakeBuildsStore::Document{4, {build_}, {}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shared_->trade.builds = c.builds;
    const std::string shown = shown_view();
    EXPECT_NE(shown.find(R"("checks":[{"id":2,"pinned":false,"saved":false,"title":null,"search":null,)"
                         R"("waystone":null,"build":null,"state":"empty"},)"),
              std::string::npos)
        << shown;
    // The command's answer and the event have to agree byte for byte, without a build too.
    EXPECT_EQ(answered_view(), shown);
  }
}

}  // namespace
}  // namespace brindlet
