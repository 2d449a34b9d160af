// Under ThreadSanitizer: MarketModsCommand
//
// The mod picker's list through the command table: the asks for the static
// data over the worker's real channel while it is missing, then the trade
// site's whole English stat list.
#include "market/market_mods_commands.h"

#include <gtest/gtest.h>

#include <memory>

#include "program/command_table.h"
#include "support/command_call.h"
#include "support/english_stats.h"
#include "support/fake_shell.h"
#include "support/test_data.h"

namespace brindlet {
namespace {

class MarketModsCommand : public ::testing::Test {
 protected:
  MarketModsCommand() {
    auto [sender, receiver] = make_channel<TradeJob>();
    shared_->trade.price_requests = std::move(sender);
    jobs_ = std::move(receiver);
    host_.manage(shared_);
  }

  CommandAnswer mods() { return testing::call_command(host_, "market_mods", Json::object(), "main"); }

  // The refresh jobs sent since the last look; any other job fails.
  int refreshes() {
    int n = 0;
    while (auto job = jobs_.try_recv()) {
      EXPECT_EQ(job->kind, TradeJob::Kind::refresh);
      ++n;
    }
    return n;
  }

  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>("config.json");
  RecordingEventSender events_;
  FakeShell shell_;
  TaskPool tasks_{2};
  CommandHost host_{events_, shell_, tasks_};
  Receiver<TradeJob> jobs_;
};

TEST_F(MarketModsCommand, AnswersNullAndAsksOnceUntilTheListIsThere) {
  BRINDLET_NEEDS_SHARED_DATA();
  EXPECT_EQ(mods().body, "null");
  EXPECT_EQ(refreshes(), 1);
  EXPECT_EQ(mods().body, "null");
  EXPECT_EQ(refreshes(), 0) << "the next ask waits its 30 s";

  auto data = std::make_shared<TradeData>();
  data->stats = testing::english_stat_index();
  // 8,169 rows, one entry for each kind and text.
  ASSERT_EQ(data->stats.entries.size(), 8126u);
  shared_->trade.trade_data.replace(data);

  CommandAnswer answer = mods();
  ASSERT_EQ(answer.kind, CommandAnswer::Kind::json);
  const Json list = read_json(answer.body).value();
  ASSERT_EQ(list.size(), 8126u);
  EXPECT_EQ(refreshes(), 0);
  int without_more = 0;
  for (std::size_t i = 0; i < list.size(); ++i) {
    const StatEntry& entry = data->stats.entries[i];
    ASSERT_EQ(list[i]["id"], entry.id) << "the list's order is kept";
    ASSERT_EQ(list[i]["kind"], enum_name(entry.kind));
    ASSERT_TRUE(list[i]["also"].is_array()) << "also is always written: " << entry.id;
    without_more += list[i]["also"].empty();
  }
  EXPECT_GT(without_more, 0);
  EXPECT_TRUE(events_.events().empty());
}

}  // namespace
}  // namespace brindlet
