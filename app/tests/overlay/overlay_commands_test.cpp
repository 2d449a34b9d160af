/*
 * Sends the overlay's commands through the command host and checks every place a change should
 * reach: the live settings, the engine's copy of the rules, config.json, the events to the pages
 * and the calls on the overlay window. The first test needs only the current view and builds its
 * own host; the others share a fixture with a temporary folder and a recording window. Placement
 * and level changes take effect in memory first and stay there even when the save fails. Fitting
 * and ending the editing work on the overlay's state and its window, and fitting reaches the
 * window only once a frame is known.
 */
#include "overlay/overlay_commands.h"
#include "program/command_table.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <future>
#include <limits>
#include <sstream>

#include "overlay/overlay_upkeep.h"
#include "overlay/overlay_window.h"
#include "settings/settings_commands.h"
#include "support/command_call.h"
#include "support/fake_shell.h"
#include "support/recording_overlay.h"
#include "support/temp_folder.h"

namespace brindlet {
namespace {

namespace fs = std::filesystem;
using testing::RecordingOverlayShell;

// Asking for the view is not the same as sending it: last_view stays unset and no event goes out,
// so a second call gives the same answer.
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
    // The answer may come from a pool thread, so the caller waits on the future. The promise is
    // captured by reference and lives until get has returned.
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
  EXPECT_TRUE(
      first.body.starts_with("{\"on\":true,\"editing\":false,\"shield\":false,\"start_key\":\"Ctrl+9\","
                             "\"notes\":true,"));
  EXPECT_FALSE(shared->overlay.overlay_state.copy().last_view);
  EXPECT_EQ(call().body, first.body);
  EXPECT_TRUE(events.events().empty());
}

RuleConfig rule_of(std::string id, Condition condition) {
  RuleConfig rule;
  rule.id = id;
  rule.name = id;
  rule.condition = std::move(condition);
  rule.key = 49;
  return rule;
}

Condition::Globe globe(Globe which, double below) {
  Condition::Globe g;
  g.globe = which;
  g.below = below;
  return g;
}

// The default rules, one whose main globe test lies two lists deep, and one
// that reads only the skill bar.
AppConfig test_config() {
  AppConfig config = default_config();
  config.rules.push_back(
      rule_of("nested", Condition::All{{Condition::Any{{globe(Globe::mana, 0.4)}}, Condition::Skill{2}}}));
  config.rules.push_back(rule_of("skill", Condition::Skill{1}));
  config.overlay.shortcut = "Ctrl+Shift+O";
  return config;
}

class OverlayCommands : public ::testing::Test {
 protected:
  OverlayCommands() {
    shared_ = std::make_shared<Shared>(folder_.path() / "config.json", test_config());
    // The engine keeps its own copy of the rules, so it is given the same settings, and the tests
    // can check that both copies change together.
    shared_->helper.engine_status.with([](EngineStatus& e) { apply_config(e, test_config()); });
    shell_.overlay = &window_;
    host_.manage(shared_);
  }

  CommandAnswer call(const std::string& name, Json args = Json::object()) {
    return testing::call_command(host_, name, std::move(args), "overlay");
  }
  // The level is taken as JSON so that text and numbers that aren't finite can be sent too.
  CommandAnswer level(const std::string& id, Json value) {
    return call("overlay_level", Json{{"id", id}, {"level", std::move(value)}});
  }

  AppConfig live() { return shared_->settings.app_settings.copy(); }
  OverlayConfig overlay() { return live().overlay; }
  // Nothing comes back when there is no file, which the tests use as proof that no save took
  // place. A file that is there but can't be read back fails the test.
  std::optional<AppConfig> on_disk() {
    std::ifstream in(folder_.path() / "config.json", std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    auto read = config_from_text(text.str());
    EXPECT_TRUE(read.ok()) << read.error();
    return read ? std::optional<AppConfig>(*read) : std::nullopt;
  }
  std::optional<double> level_of(const std::vector<RuleConfig>& rules, const std::string& id) {
    for (const RuleConfig& rule : rules) {
      if (rule.id == id) return condition_level(rule.condition);
    }
    // Fails the test outright, so an unknown id isn't taken for a rule without a level.
    ADD_FAILURE() << "no rule " << id;
    return std::nullopt;
  }
  std::vector<std::string> payloads(const std::string& name) {
    std::vector<std::string> out;
    for (const PostedEvent& e : events_.events()) {
      if (e.name == name) out.push_back(e.payload);
    }
    return out;
  }
  // Gives the overlay a frame; until then a fit doesn't reach the window.
  void place(double zoom) {
    shared_->overlay.overlay_state.with([&](OverlayState& s) {
      s.overlay_frame = OverlayFrame{zoom, 0, 0, 1920, 1080};
    });
  }
  // A folder under the temporary file's name makes every save of config.json fail.
  void block_config_writes() { fs::create_directories(folder_.path() / "config.json.tmp"); }

  testing::TempFolder folder_{"brindlet-overlay-commands"};
  std::shared_ptr<Shared> shared_;
  RecordingEventSender events_;
  RecordingOverlayShell window_;
  FakeShell shell_;
  TaskPool tasks_{2};
  CommandHost host_{events_, shell_, tasks_};
};

// Values out of range are moved to the nearest limit and not refused: 1.5 becomes 1, -3 becomes 0
// and a size of 0.1 becomes 0.6.
TEST_F(OverlayCommands, SetStoresThePlacementInRangeAndSavesIt) {
  struct Case {
    const char* what;
    Json placed;
    double x, y, size, opacity;
    std::vector<std::string> hidden;
  };
  // The cases run one after another on the same settings. The empty object follows a placement at
  // 0.5 and 0.25 yet ends at 0.27 and 0.79, so missing fields take the defaults and not the values
  // in force. An array gives the fields by position: shown, shortcut, x, y, size, opacity, hidden.
  const Case cases[] = {
      {"out of range", Json{{"x", 1.5}, {"y", -3}, {"size", 0.1}, {"opacity", 5}}, 1, 0, 0.6, 1, {}},
      {"inside the ranges", Json{{"x", 0.5}, {"y", 0.25}, {"size", 2}, {"opacity", 0.2}}, 0.5, 0.25, 2, 0.2, {}},
      {"an empty object: the defaults", Json::object(), 0.27, 0.79, 1, 1, {}},
      {"by position, shown only", Json::array({false}), 0.27, 0.79, 1, 1, {}},
      {"by position", Json::array({true, "Ctrl+P", 0.1, 0.2, 1.5, 0.5, {"skill"}}), 0.1, 0.2, 1.5, 0.5, {"skill"}},
      {"hidden: a gone rule dropped, a repeated one kept",
       Json{{"hidden", {"nested", "gone", "life-flask", "nested"}}},
       0.27,
       0.79,
       1,
       1,
       {"nested", "life-flask", "nested"}},
      {"own key and shown switch ignored",
       Json{{"shown", false}, {"shortcut", "Ctrl+P"}, {"x", 0.4}},
       0.4,
       0.79,
       1,
       1,
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(call("overlay_set", Json{{"placed", c.placed}}).body, "null");
    OverlayConfig stored = overlay();
    EXPECT_EQ(stored.x, c.x);
    EXPECT_EQ(stored.y, c.y);
    EXPECT_EQ(stored.size, c.size);
    EXPECT_EQ(stored.opacity, c.opacity);
    EXPECT_EQ(stored.hidden, c.hidden);
    // Two of the cases send shown as false and two send another shortcut, but this command changes
    // neither.
    EXPECT_TRUE(stored.shown);
    EXPECT_EQ(stored.shortcut, "Ctrl+Shift+O");
    auto disk = on_disk();
    ASSERT_TRUE(disk);
    EXPECT_EQ(disk->overlay, stored);
    EXPECT_EQ(disk->rules, live().rules);
  }
  // Each change reached the overlay page; the last one carries x 0.4.
  auto sent = payloads("overlay");
  ASSERT_FALSE(sent.empty());
  EXPECT_NE(sent.back().find("\"x\":0.4,"), std::string::npos) << sent.back();
  EXPECT_EQ(sent.back(), write_overlay_view(overlay_view_of(*shared_)));
}

// Arguments are read in full before anything is changed. The second area of the fit is one number
// short, and the good first one must not be stored either.
TEST_F(OverlayCommands, ArgumentErrorsChangeNothing) {
  struct Case {
    const char* command;
    Json args;
    const char* text;
  };
  const Case cases[] = {
      {"overlay_set", Json{{"placed", Json::array({true, "k", 0, 0, 1, 1, Json::array(), 7})}},
       "invalid args `placed` for command `overlay_set`: invalid length 8, expected fewer elements in array"},
      {"overlay_set", Json{{"placed", Json{{"x", "left"}}}},
       "invalid args `placed` for command `overlay_set`: invalid type: string \"left\", expected f64"},
      {"overlay_set", Json{{"placed", 3}},
       "invalid args `placed` for command `overlay_set`: invalid type: integer `3`, expected struct OverlayConfig"},
      {"overlay_fit", Json{{"areas", Json::array({Json::array({0, 0, 10, 10}), Json::array({1, 2, 3})})}},
       "invalid args `areas` for command `overlay_fit`: invalid length 3, expected an array of length 4"},
      {"overlay_level", Json{{"id", "life-flask"}, {"level", "low"}},
       "invalid args `level` for command `overlay_level`: invalid type: string \"low\", expected f64"},
      {"overlay_level", Json{{"level", 0.5}}, "command overlay_level missing required key id"},
  };
  // Areas and a frame are set beforehand. Without them a fit that wrongly went ahead could leave
  // no trace in the state or at the window.
  const std::vector<OverlayArea> before{{5, 5, 20, 20}};
  shared_->overlay.overlay_state.with([&](OverlayState& s) { s.fit_areas = before; });
  place(1.0);
  const AppConfig config = live();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    CommandAnswer answer = call(c.command, c.args);
    EXPECT_EQ(answer.kind, CommandAnswer::Kind::error);
    EXPECT_EQ(answer.body, c.text);
  }
  EXPECT_EQ(live(), config);
  EXPECT_FALSE(on_disk());
  EXPECT_EQ(shared_->overlay.overlay_state.copy().fit_areas, before);
  EXPECT_TRUE(window_.regions.empty());
  EXPECT_TRUE(events_.events().empty());
}

TEST_F(OverlayCommands, LevelMovesTheMainGlobeTestWithinItsRange) {
  struct Case {
    const char* id;
    double asked;
    double level;
    const char* payload;
  };
  const Case cases[] = {
      {"life-flask", 0, 0.01, R"({"id":"life-flask","level":0.01})"},
      {"life-flask", 1, 0.99, R"({"id":"life-flask","level":0.99})"},
      {"mana-flask", -4, 0.01, R"({"id":"mana-flask","level":0.01})"},
      {"mana-flask", 0.35, 0.35, R"({"id":"mana-flask","level":0.35})"},
      {"nested", 0.6, 0.6, R"({"id":"nested","level":0.6})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id + std::string(" at ") + std::to_string(c.asked));
    // Cleared for each case, so exactly one level event is expected and not a growing list.
    events_.clear();
    ASSERT_EQ(level(c.id, c.asked).body, "null");
    EXPECT_EQ(level_of(live().rules, c.id), c.level);
    EXPECT_EQ(level_of(shared_->helper.engine_status.copy().rules, c.id), c.level);
    auto disk = on_disk();
    ASSERT_TRUE(disk);
    EXPECT_EQ(disk->rules, live().rules);
    EXPECT_EQ(payloads("level"), std::vector<std::string>{c.payload});
  }
  // The nested rule's skill test and its other lists are as they were.
  AppConfig expected = test_config();
  // Each rule ends at the last level asked of it: life-flask went to 0.01 and then 0.99,
  // mana-flask to 0.01 and then 0.35. Everything else must equal the starting rules.
  main_condition(expected.rules[0].condition)->below = 0.99;
  main_condition(expected.rules[1].condition)->below = 0.35;
  expected.rules[3].condition = Condition::All{{Condition::Any{{globe(Globe::mana, 0.6)}}, Condition::Skill{2}}};
  EXPECT_EQ(live().rules, expected.rules);
}

// This rule has no globe test to move, so its condition stays the same. The level is still brought
// into range, 2 becoming 0.99, and the file is written and the event sent.
TEST_F(OverlayCommands, LevelOfASkillRuleStillSavesAndTells) {
  ASSERT_EQ(level("skill", 2).body, "null");
  EXPECT_EQ(live().rules, test_config().rules);
  auto disk = on_disk();
  ASSERT_TRUE(disk);
  EXPECT_EQ(disk->rules, test_config().rules);
  EXPECT_EQ(payloads("level"), std::vector<std::string>{R"({"id":"skill","level":0.99})"});
}

// Infinity is not moved to 0.99 as a plain 1 would be: a level that isn't finite is dropped, as an
// unknown rule is. The answer is null all the same, with no save and no event.
TEST_F(OverlayCommands, LevelWithAnUnknownRuleOrNoNumberChangesNothing) {
  const Json asked[][2] = {
      {"gone", 0.5},
      {"Life-flask", 0.5},  // ids are matched exactly
      {"life-flask", std::numeric_limits<double>::infinity()},
      {"life-flask", -std::numeric_limits<double>::infinity()},
      {"life-flask", std::numeric_limits<double>::quiet_NaN()},
  };
  for (const auto& [id, value] : asked) {
    SCOPED_TRACE(id.dump() + " " + value.dump());
    EXPECT_EQ(level(id.get<std::string>(), value).body, "null");
  }
  EXPECT_EQ(live(), test_config());
  EXPECT_FALSE(on_disk());
  EXPECT_TRUE(events_.events().empty());
}

// The error only says that the file wasn't written. The new values stay in force, the engine gets
// them and the pages are told, so all of these agree until a later save.
TEST_F(OverlayCommands, FailedSavesAreAnsweredAndTheChangesKept) {
  block_config_writes();
  CommandAnswer set = call("overlay_set", Json{{"placed", Json{{"x", 0.9}, {"hidden", {"skill"}}}}});
  EXPECT_EQ(set.kind, CommandAnswer::Kind::error);
  EXPECT_EQ(set.body, kSaveFailedText);
  EXPECT_EQ(overlay().x, 0.9);
  EXPECT_EQ(overlay().hidden, std::vector<std::string>{"skill"});
  EXPECT_EQ(payloads("overlay").size(), 1u);

  CommandAnswer moved = level("life-flask", 0.2);
  EXPECT_EQ(moved.kind, CommandAnswer::Kind::error);
  EXPECT_EQ(moved.body, kSaveFailedText);
  EXPECT_EQ(level_of(live().rules, "life-flask"), 0.2);
  EXPECT_EQ(level_of(shared_->helper.engine_status.copy().rules, "life-flask"), 0.2);
  EXPECT_EQ(payloads("level"), std::vector<std::string>{R"({"id":"life-flask","level":0.2})"});
  EXPECT_EQ(payloads("overlay").size(), 2u);  // the meters' rules changed
  EXPECT_FALSE(on_disk());
  EXPECT_TRUE(fs::is_directory(folder_.path() / "config.json.tmp"));
}

TEST_F(OverlayCommands, FitShapesThePlacedWindowAtItsZoom) {
  struct Case {
    double zoom;
    OverlayArea area;
    PixelEdges edges;
  };
  // Edges are scaled and then rounded, and the right and bottom ones come from position plus size.
  // At zoom 1.5, 0.4 gives 0.6 and so 1, while 10.4 gives 15.6 and so 16. In the last case the
  // right edge is -0.5 plus 1, which rounds to 1; rounding the width on its own would give 0.
  const Case cases[] = {
      {1.0, {0.5, 1.5, 2, 2}, {1, 2, 3, 4}},  // halves away from zero
      {1.5, {0.4, 0.5, 10, 10}, {1, 1, 16, 16}},
      {1.0, {-0.5, -1.5, 1, 1}, {-1, -2, 1, -1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zoom);
    place(c.zoom);
    window_.regions.clear();
    const std::vector<OverlayArea> areas{c.area, {0, 0, 10, 10}};
    ASSERT_EQ(call("overlay_fit", Json{{"areas", Json::array({c.area, areas[1]})}}).body, "null");
    EXPECT_EQ(shared_->overlay.overlay_state.copy().fit_areas, areas);
    const PixelEdges second{0, 0, static_cast<std::int32_t>(10 * c.zoom), static_cast<std::int32_t>(10 * c.zoom)};
    EXPECT_EQ(window_.regions, (std::vector<std::vector<PixelEdges>>{{c.edges, second}}));
  }
  window_.regions.clear();
  ASSERT_EQ(call("overlay_fit", Json{{"areas", Json::array()}}).body, "null");
  // One call with an empty list, which is not the same as no call: the old region has to be
  // replaced.
  EXPECT_EQ(window_.regions, (std::vector<std::vector<PixelEdges>>{{}}));  // nothing drawn, every click through
  EXPECT_TRUE(events_.events().empty());
}

// The areas are kept even when they can't be applied yet. First there is a window but no frame,
// then a frame but no window.
TEST_F(OverlayCommands, FitWithoutAFrameOrAWindowOnlyKeepsTheAreas) {
  const std::vector<OverlayArea> areas{{1, 2, 3, 4}};
  ASSERT_EQ(call("overlay_fit", Json{{"areas", Json::array({areas[0]})}}).body, "null");
  EXPECT_EQ(shared_->overlay.overlay_state.copy().fit_areas, areas);

  place(1.0);
  shell_.overlay = nullptr;
  const std::vector<OverlayArea> later{{5, 6, 7, 8}};
  ASSERT_EQ(call("overlay_fit", Json{{"areas", Json::array({later[0]})}}).body, "null");
  EXPECT_EQ(shared_->overlay.overlay_state.copy().fit_areas, later);
  EXPECT_TRUE(window_.regions.empty());
}

TEST_F(OverlayCommands, DoneEndsEditingAndLetsClicksThrough) {
  place(1.0);
  shared_->overlay.overlay_state.with([](OverlayState& s) { s.editing = true; });
  // Puts the window into its editing state first, so that it holds on to clicks and a first view
  // has been sent. Without this the change made by overlay_done could not be told from the
  // starting state.
  apply_overlay(*shared_, events_, &window_);
  ASSERT_EQ(window_.passes, std::vector<bool>{false});

  ASSERT_EQ(call("overlay_done").body, "null");
  EXPECT_FALSE(shared_->overlay.overlay_state.copy().editing);
  EXPECT_EQ(window_.passes, (std::vector<bool>{false, true}));
  auto sent = payloads("overlay");
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_TRUE(sent[1].starts_with(R"({"on":true,"editing":false,)")) << sent[1];

  // Done again: the view is the same, so nothing more is sent.
  ASSERT_EQ(call("overlay_done").body, "null");
  EXPECT_EQ(payloads("overlay").size(), 2u);
}

}  // namespace
}  // namespace brindlet
