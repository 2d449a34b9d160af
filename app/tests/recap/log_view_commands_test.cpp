// Under ThreadSanitizer: LogViewRace
//
// The progress view's command through the command table, over a log state
// read from log lines and a run of the same session.
#include "recap/log_view_commands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "recap/game_log.h"
#include "support/command_call.h"
#include "support/fake_shell.h"
#include "support/temp_folder.h"

namespace brindlet {
namespace {

// The date is the same in every line, so the clock text alone puts lines in order. No newline is
// added: the state takes bare lines, and the race test, which writes a file, appends its own.
std::string line(const std::string& clock, const std::string& message) {
  return "2025/12/12 " + clock + " 1004484500 2caa22da [DEBUG Client 1157464] " + message;
}

// The time of the first log line. Expected times are offsets from it, so 13:04:00 is t0 + 240.
const std::int64_t t0 = log_time("2025/12/12 13:00:00");

// Feeds log lines straight into the shared state, with no file and no thread, and stores one run
// that starts at the session's own t0, so that the view has both halves to join.
class LogViewCommand : public ::testing::Test {
 protected:
  LogViewCommand() {
    // The host must hold the state before a command is called; without it log_view answers with an
    // error, as NoLogYet shows.
    host_.manage(shared_);
    // The lines give four stays: town from 13:00 to 13:01, G1_1 with seed 77 until 13:03, town
    // again until 13:04, then G1_1 with seed 78, which no later line closes.
    const std::vector<std::string> lines = {
        line("13:00:00", "Generating level 1 area \"G1_town\" with seed 1"),
        line("13:00:00", "[SCENE] Set Source [Clearfell Encampment]"),
        line("13:01:00", "Generating level 2 area \"G1_1\" with seed 77"),
        line("13:01:00", "[SCENE] Set Source [The Riverbank]"),
        line("13:02:00", ": Me (Mercenary) is now level 2"),
        line("13:02:30", ": Me has been slain."),
        line("13:03:00", "Generating level 1 area \"G1_town\" with seed 5"),
        line("13:04:00", "Generating level 2 area \"G1_1\" with seed 78"),  // still there
    };
    shared_->recap.log_state.with([&](GameLog& log) {
      for (const std::string& text : lines) EXPECT_TRUE(apply_log_line(log, text)) << text;
      // No follower makes a pass here, so what the view reports about the file is set by hand.
      log.looked = true;
      log.path = "/game/logs/Client.txt";
    });
    shared_->recap.progress_store.with([](RunStore& store) {
      // The town's seed 9 matches neither 1 nor 5 in the log, so its 50 can reach the town only by
      // id. Both G1_1 seeds do occur, so 200 and 100 must land on different rows.
      store.runs = {brindlet::Run{
          t0, "Me", {1, 0.5}, {2, 0.1}, 1000, 600, {{"G1_1", 78, 200}, {"G1_town", 9, 50}, {"G1_1", 77, 100}}}};
    });
  }

  CommandAnswer call(Json args) { return testing::call_command(host_, "log_view", std::move(args), "main"); }

  // EXPECT is used because ASSERT works only in a function returning void. An unreadable answer is
  // reported here and becomes a null Json, so the checks that follow fail too.
  Json view(Json args) {
    CommandAnswer answer = call(std::move(args));
    EXPECT_EQ(answer.kind, CommandAnswer::Kind::json) << answer.body;
    auto json = read_json(answer.body);
    EXPECT_TRUE(json) << answer.body;
    return json ? *json : Json();
  }

  // Members are built in this order and destroyed in reverse. host_ is made from events_, shell_
  // and tasks_, so it has to stay below them.
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>("/nonexistent/brindlet/config.json");
  RecordingEventSender events_;
  FakeShell shell_;
  TaskPool tasks_{2};
  CommandHost host_{events_, shell_, tasks_};
};

// Rows run from the latest stay backwards. Both town stays share one row of 60 + 60 = 120 seconds,
// ahead of the river because the second began at 13:03. The two G1_1 stays keep separate rows, so
// four stays make three rows.
TEST_F(LogViewCommand, TheNewestSessionWithItsRunsExperience) {
  Json answer = view({{"now", t0 + 600}});
  EXPECT_EQ(answer["looked"], true);
  EXPECT_EQ(answer["found"], true);
  EXPECT_EQ(answer["playing"], false);
  ASSERT_EQ(answer["sessions"].size(), 1u);
  EXPECT_EQ(answer["sessions"][0]["start"], t0);
  const Json& played = answer["played"];
  EXPECT_EQ(played["start"], t0);
  EXPECT_EQ(played["deaths"], 1);
  // ASSERT, since the lines below index into the rows.
  ASSERT_EQ(played["zones"].size(), 3u);
  // Not playing: the open zone ends at the last line read, 13:04:00.
  const Json& open = played["zones"][0];
  EXPECT_EQ(open["id"], "G1_1");
  EXPECT_EQ(open["seconds"], 0);
  EXPECT_EQ(open["now"], false);
  EXPECT_EQ(open["exp"], 200.0);  // each instance of the area its own, by its seed
  const Json& town = played["zones"][1];
  EXPECT_EQ(town["id"], "G1_town");
  EXPECT_EQ(town["name"], "Clearfell Encampment");
  EXPECT_EQ(town["seconds"], 120);
  EXPECT_EQ(town["exp"], 50.0);  // a town by its id alone, whatever the seed
  const Json& river = played["zones"][2];
  EXPECT_EQ(river["name"], "The Riverbank");
  // From 13:01:00 to 13:03:00; the death at 13:02:30 falls inside this stay.
  EXPECT_EQ(river["seconds"], 120);
  EXPECT_EQ(river["deaths"], 1);
  EXPECT_EQ(river["exp"], 100.0);
  // Level 2 is reported at 13:02:00, 120 seconds after the start. Level 1 has no line of its own
  // in the log and so no entry.
  EXPECT_EQ(played["levels"], Json::parse(R"([{"level":2,"seconds":120}])"));
  EXPECT_EQ(answer["earned"]["level"], 2);
  // The run's 1000 over 600 seconds, scaled to an hour: 1000 * 3600 / 600.
  EXPECT_DOUBLE_EQ(answer["earned"]["an_hour"].get<double>(), 6000.0);

  // A left-out start, a null one and the newest session's own are one view.
  const std::string body = call({{"now", t0 + 600}}).body;
  EXPECT_EQ(call({{"start", nullptr}, {"now", t0 + 600}}).body, body);
  EXPECT_EQ(call({{"start", t0}, {"now", t0 + 600}}).body, body);

  // One second off names no session. The list still comes, with null for the parts that belong to
  // a chosen session.
  Json other = view({{"start", t0 + 1}, {"now", t0 + 600}});
  EXPECT_EQ(other["sessions"].size(), 1u);
  EXPECT_TRUE(other["played"].is_null());
  EXPECT_TRUE(other["earned"].is_null());
}

// Either a game window or the minimized flag counts as playing. The open zone began at t0 + 240,
// so a page time of t0 + 300 gives 60 seconds, and a time before that gives 0, not a negative
// count. The two extreme times check that the subtraction does not overflow: the smallest value
// minus t0 + 240 would not fit in 64 bits.
TEST_F(LogViewCommand, WhilePlayingTheOpenZoneCountsUpToThePagesTime) {
  struct Case {
    const char* what;
    bool window, minimized;
    std::int64_t now;
    bool playing;
    std::int64_t open_seconds;
  } cases[] = {
      {"a game window", true, false, t0 + 300, true, 60},
      {"minimized, no window", false, true, t0 + 300, true, 60},
      {"neither", false, false, t0 + 300, false, 0},
      {"a page clock behind the log", true, false, t0, true, 0},
      {"the earliest time there is", true, false, std::numeric_limits<std::int64_t>::min(), true, 0},
      {"the latest time there is", true, false, std::numeric_limits<std::int64_t>::max(), true,
       std::numeric_limits<std::int64_t>::max() - (t0 + 240)},
  };
  for (const auto& c : cases) {
    // Both inputs are set in every round so that nothing carries over from the row before. The
    // type is spelled out because a bare GameWindow and nullopt have no common type.
    shared_->helper.game_window.replace(c.window ? std::optional<GameWindow>(GameWindow{"PathOfExile", 7})
                                                 : std::nullopt);
    shared_->helper.minimized.store(c.minimized);
    Json answer = view({{"now", c.now}});
    EXPECT_EQ(answer["playing"], c.playing) << c.what;
    const Json& open = answer["played"]["zones"][0];
    EXPECT_EQ(open["seconds"], c.open_seconds) << c.what;
    EXPECT_EQ(open["now"], c.playing) << c.what;
  }
}

// Each row has one fault, with the other key valid or left out. The number past the range is one
// above the largest signed 64-bit value. Texts ending in a colon are only the start of the
// message.
TEST_F(LogViewCommand, FaultyArgumentsNameTheCommandAndTheKey) {
  struct Case {
    const char* what;
    Json args;
    std::string text;
  } cases[] = {
      {"no now", {{"start", t0}}, "command log_view missing required key now"},
      {"now not whole", {{"now", 1.5}}, "invalid args `now` for command `log_view`: "},
      {"now a text", {{"now", "1"}}, "invalid args `now` for command `log_view`: "},
      {"now null", {{"now", nullptr}}, "invalid args `now` for command `log_view`: "},
      {"now past the range", {{"now", 9223372036854775808ull}}, "invalid args `now` for command `log_view`: "},
      {"start a text", {{"start", "x"}, {"now", 1}}, "invalid args `start` for command `log_view`: "},
      {"start not whole", {{"start", 2.5}, {"now", 1}}, "invalid args `start` for command `log_view`: "},
  };
  for (const auto& c : cases) {
    CommandAnswer answer = call(c.args);
    EXPECT_EQ(answer.kind, CommandAnswer::Kind::error) << c.what;
    // Searching backwards from position 0 can match only at the front, so this tests for a prefix.
    EXPECT_EQ(answer.body.rfind(c.text, 0), 0u) << c.what << ": " << answer.body;
  }
}

// Builds its own host, because the fixture hands the state over in its constructor and the first
// call here must come before that. A negative now and another window's name are accepted too.
TEST(LogViewCommandState, NoLogYet) {
  auto shared = std::make_shared<Shared>("/nonexistent/brindlet/config.json");
  RecordingEventSender events;
  FakeShell shell;
  TaskPool tasks{1};
  CommandHost host{events, shell, tasks};
  CommandAnswer early = testing::call_command(host, "log_view", {{"now", 1}}, "main");
  EXPECT_EQ(early.kind, CommandAnswer::Kind::error) << "before setup hands the state over";
  host.manage(shared);
  EXPECT_EQ(testing::call_command(host, "log_view", {{"now", -5}}, "overlay").body,
            R"({"looked":false,"found":false,"playing":false,"sessions":[],"played":null,"earned":null})");
}

// The "log" thread's passes over a growing log file, with the engine's
// game window and the recap's runs changing beside them, while two pages
// ask for the view: each page sees the level only rise, and the last view
// holds every line.
TEST(LogViewRace, ViewsBesideTheLogThreadSeeItsPassesWhole) {
  // The levels reported are 2 to 41, one line each, and each page asks this many times.
  constexpr int kLevels = 40;
  testing::TempFolder folder("brindlet-log-race");
  const std::filesystem::path log_file = folder.path() / "Client.txt";
  // The stream is a temporary, closed at the end of the statement, so the text is in the file
  // before the next pass reads it.
  auto append = [&](const std::string& text) { std::ofstream(log_file, std::ios::app | std::ios::binary) << text; };
  auto clock = [](int second) {
    // Room for any int, though the test's seconds stay under an hour.
    char text[32];
    std::snprintf(text, sizeof text, "13:%02d:%02d", second / 60, second % 60);
    return std::string(text);
  };
  // Written before the first pass, so the level lines that follow belong to a session that has
  // begun.
  append(line(clock(0), "Generating level 1 area \"G1_town\" with seed 1") + "\n");

  auto shared = std::make_shared<Shared>(folder.path() / "config.json");
  RecordingEventSender events;
  FakeShell shell;
  TaskPool tasks{2};
  CommandHost host{events, shell, tasks};
  host.manage(shared);

  GameLogSources sources;
  // Refers to the local log_file, which must outlive the follower.
  sources.installed_log = [&] { return std::optional(log_file); };
  sources.now = [] { return std::chrono::steady_clock::now(); };
  GameLogFollower follower(shared->recap, shared->settings, events, std::move(sources));

  std::thread log_thread([&] {
    for (int level = 2; level <= kLevels + 1; ++level) {
      // Append comes before pass, so each pass has one new line to find. The level doubles as the
      // second, which keeps the times rising.
      append(line(clock(level), ": Me (Mercenary) is now level " + std::to_string(level)) + "\n");
      follower.pass();
      // Alternates between a window and none, so the views switch between playing and not playing
      // as they are built.
      shared->helper.game_window.replace(level % 2 ? std::optional<GameWindow>(GameWindow{"PathOfExile", 7})
                                                   : std::nullopt);
      shared->recap.progress_store.with([&](RunStore& store) {
        store.runs = {brindlet::Run{t0, "Me", {1, 0.5}, {static_cast<std::uint32_t>(level), 0.1}, 1000, 600, {}}};
      });
    }
  });
  // Each thread fills a vector of its own, so the vectors need no lock. A failed ASSERT returns
  // from this lambda only, not from the test.
  auto page = [&](std::vector<std::int64_t>& seen) {
    for (int i = 0; i < kLevels; ++i) {
      CommandAnswer answer = testing::call_command(host, "log_view", {{"now", t0 + 600}}, "main");
      auto view = read_json(answer.body);
      ASSERT_TRUE(view) << answer.body;
      const Json& sessions = (*view)["sessions"];
      // A view taken before the first pass may have no session or no level yet; 0 stands for that
      // and sorts below the first level, 2.
      seen.push_back(sessions.empty() || sessions[0]["to"].is_null() ? 0 : sessions[0]["to"].get<std::int64_t>());
    }
  };
  std::vector<std::int64_t> main_seen, overlay_seen;
  std::thread main_page([&] { page(main_seen); });
  std::thread overlay_page([&] { page(overlay_seen); });
  // All three threads are joined before the vectors are read and the final view is asked for.
  log_thread.join();
  main_page.join();
  overlay_page.join();

  for (const auto* seen : {&main_seen, &overlay_seen}) {
    // Equal neighbours are allowed, since a page may ask several times between two passes. Only a
    // drop fails: it would mean an older state shown after a newer one.
    EXPECT_TRUE(std::is_sorted(seen->begin(), seen->end())) << "a view went back in the log";
  }
  Json last = read_json(testing::call_command(host, "log_view", {{"now", t0 + 600}}, "main").body).value();
  ASSERT_EQ(last["sessions"].size(), 1u);
  EXPECT_EQ(last["sessions"][0]["to"], kLevels + 1);
  // One entry for each level line, 2 to 41, which makes 40.
  EXPECT_EQ(last["played"]["levels"].size(), static_cast<std::size_t>(kLevels));
}

}  // namespace
}  // namespace brindlet
