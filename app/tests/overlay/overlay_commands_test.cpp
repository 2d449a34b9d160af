#include "overlay/overlay_commands.h"
#include "program/command_table.h"

#include <gtest/gtest.h>

#include <future>

#include "support/fake_shell.h"
#include "overlay/overlay_upkeep.h"

namespace brindlet {
namespace {

TEST(OverlayViewCommand, AnswersTheCurrentViewAndStoresNothing) {
  RecordingEventSender events;
  FakeShell shell;
  TaskPool tasks{1};
  CommandHost host{events, shell, tasks};
  auto shared = std::make_shared<Shared>("/nonexistent/brindlet/config.json");
  host.manage(shared);
  shared->overlay.overlay_state.with([](OverlayState& s) {
    s.overlay_frame = OverlayFrame{1.0, 0, 0, 1920, 1080};
    s.notes_open = true;
  });
  auto call = [&] {
    std::promise<CommandAnswer> answer;
    auto future = answer.get_future();
    CommandCall c{"overlay_view", Json::object(), std::nullopt, "overlay",
                  [&](CommandAnswer a) { answer.set_value(std::move(a)); }};
    EXPECT_TRUE(dispatch_command(host, std::move(c)));
    return future.get();
  };
  CommandAnswer first = call();
  EXPECT_EQ(first.kind, CommandAnswer::Kind::json);
  EXPECT_EQ(first.body, write_overlay_view(overlay_view_of(*shared)));
  EXPECT_TRUE(first.body.starts_with("{\"on\":true,\"editing\":false,\"shield\":false,\"start_key\":\"Ctrl+9\","
                                     "\"notes\":true,"));
  EXPECT_FALSE(shared->overlay.overlay_state.copy().last_view);
  EXPECT_EQ(call().body, first.body);
  EXPECT_TRUE(events.events().empty());
}

}  // namespace
}  // namespace brindlet
