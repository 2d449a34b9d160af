// Calling one command through the real command table, as a page does, and
// waiting for its answer.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>

#include "base/json.h"
#include "program/command_table.h"
#include "shell/commands.h"

namespace brindlet::testing {

// The answer of `name` called from the window `window`; a call the table
// refuses, or one that gives no answer within 10 s, fails the test.
inline CommandAnswer call_command(CommandHost& host, const std::string& name, Json args = Json::object(),
                                  const std::string& window = "price") {
  // Shared: an answer that comes after the wait gave up has somewhere to go.
  auto answered = std::make_shared<std::promise<CommandAnswer>>();
  auto future = answered->get_future();
  EXPECT_TRUE(dispatch_command(host, CommandCall{name, std::move(args), std::nullopt, window,
                                                 [answered](CommandAnswer a) { answered->set_value(std::move(a)); }}))
      << name;
  if (future.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    ADD_FAILURE() << name << " gave no answer";
    return CommandAnswer::error("no answer");
  }
  return future.get();
}

}  // namespace brindlet::testing
