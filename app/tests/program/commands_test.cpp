/*
 * Checks how the command host answers calls by name and how events reach their windows, using a
 * recording event sender and a fake shell in place of real ones. Tests that need answers build a
 * Fixture and go through the call helper, which dispatches a CommandCall and blocks until its
 * answer callback fires. The unpacking test never dispatches: it hands a CommandCall straight to
 * the argument readers. The event tests need no host at all and read back what the sender
 * recorded. The command map serves as the reference list that the registered commands are checked
 * against.
 */
#include "shell/commands.h"
#include "program/command_table.h"
#include "shell/version.h"
#include "support/fake_shell.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <future>
#include <map>
#include <set>

namespace brindlet {
namespace {

// These two aliases are the values in the table below, where each command is paired with the kind
// its registration has to declare.
constexpr CommandKind S = CommandKind::sync;
constexpr CommandKind A = CommandKind::async;

// Every command the pages may call, with its kind.
const std::map<std::string_view, CommandKind> kAllCommands = {{"app_version", S},
                                                              {"get_config", S},
                                                              {"config_revision", S},
                                                              {"save_config", S},
                                                              {"welcomed", S},
                                                              {"set_words", S},
                                                              {"open_config_folder", S},
                                                              {"start_with_game", A},
                                                              {"starts_with_game", A},
                                                              {"get_status", S},
                                                              {"set_armed", S},
                                                              {"format_key", S},
                                                              {"reset_rules_to_defaults", S},
                                                              {"play_sound", S},
                                                              {"detect_hud", A},
                                                              {"live_view", A},
                                                              {"leagues", S},
                                                              {"price_view", A},
                                                              {"price_fit", A},
                                                              {"price_search", A},
                                                              {"price_open", A},
                                                              {"price_visit", A},
                                                              {"price_pin", A},
                                                              {"price_avoid", A},
                                                              {"price_wear", A},
                                                              {"price_close", A},
                                                              {"price_past", A},
                                                              {"price_save", A},
                                                              {"price_keep", A},
                                                              {"price_rename", A},
                                                              {"price_recall", A},
                                                              {"price_typing", A},
                                                              {"price_stats", A},
                                                              {"price_mods", A},
                                                              {"price_mods_again", A},
                                                              {"price_site", A},
                                                              {"market_mods", A},
                                                              {"market_view", A},
                                                              {"market_search", A},
                                                              {"market_more", A},
                                                              {"market_past", A},
                                                              {"market_save", A},
                                                              {"market_rename", A},
                                                              {"market_site", A},
                                                              {"market_visit", A},
                                                              {"builds_view", A},
                                                              {"builds_found", A},
                                                              {"builds_add", A},
                                                              {"builds_add_code", A},
                                                              {"builds_switch", A},
                                                              {"builds_remove", A},
                                                              {"builds_rename", A},
                                                              {"builds_stage", A},
                                                              {"builds_mark", A},
                                                              {"builds_take_off", A},
                                                              {"builds_market", A},
                                                              {"builds_guide", S},
                                                              {"builds_site", A},
                                                              {"skill_keys", A},
                                                              {"skills_view", A},
                                                              {"build_files", A},
                                                              {"build_files_add", A},
                                                              {"build_files_take", A},
                                                              {"build_files_rename", A},
                                                              {"build_files_remove", A},
                                                              {"build_files_folder", A},
                                                              {"overlay_view", A},
                                                              {"overlay_fit", A},
                                                              {"overlay_set", A},
                                                              {"overlay_level", A},
                                                              {"overlay_done", A},
                                                              {"notes_view", A},
                                                              {"note_add", A},
                                                              {"note_write", A},
                                                              {"note_open", A},
                                                              {"note_remove", A},
                                                              {"note_picture_add", A},
                                                              {"note_picture_remove", A},
                                                              {"note_picture", A},
                                                              {"notes_side", A},
                                                              {"notes_close", A},
                                                              {"stash_view", A},
                                                              {"stash_text", A},
                                                              {"stash_keep", A},
                                                              {"stash_find", A},
                                                              {"stash_close", A},
                                                              {"stash_typing", A},
                                                              {"stash_forget", A},
                                                              {"log_view", A},
                                                              {"account_view", S},
                                                              {"account_asked_for", S},
                                                              {"account_sign_in", S},
                                                              {"account_stop", S},
                                                              {"account_sign_out", S},
                                                              {"account_sync", S},
                                                              {"account_choose", S},
                                                              {"account_ask", A},
                                                              {"report_view", A},
                                                              {"report_issue", A},
                                                              {"crash_send", A},
                                                              {"crash_forget", A},
                                                              {"newer_version", A},
                                                              {"download_update", A},
                                                              {"install_update", S}};

// The host is built from the other three members, so it has to be declared last. Members are
// constructed in declaration order and destroyed in reverse, which means the sender, shell and
// task pool exist before the host takes them and are still alive while it is torn down. Each test
// makes its own Fixture, so state handed to one host does not carry over to another test.
struct Fixture {
  RecordingEventSender events;
  FakeShell shell;
  TaskPool tasks{2};
  CommandHost host{events, shell, tasks};
};

// Sends one call and waits for its answer.
std::optional<CommandAnswer> call(CommandHost& host, std::string name, Json args = Json::object(),
                                  std::optional<std::string> raw = std::nullopt) {
  // The promise lives behind a shared pointer because a std::promise can't be copied, while a
  // lambda that captures the pointer can. The callback also becomes a co-owner, so an answer that
  // arrives after this function has given up still finds a live promise instead of a dead stack
  // frame.
  auto promise = std::make_shared<std::promise<CommandAnswer>>();
  auto future = promise->get_future();
  // The callback must run at most once per call, since a second set_value on the same promise
  // throws std::future_error.
  CommandCall c{std::move(name), std::move(args), std::move(raw), "main",
                [promise](CommandAnswer a) { promise->set_value(std::move(a)); }};
  // A false result means that the host didn't take the call, so no answer is awaited and the
  // caller gets nullopt straight away. The test for exact names relies on this to tell an unknown
  // name from an answered one.
  if (!dispatch_command(host, std::move(c))) return std::nullopt;
  // Works for both kinds of command: if the answer was already given during dispatch the future is
  // ready and the wait returns at once, otherwise it blocks for up to ten seconds. The limit keeps
  // a lost answer from hanging the whole test run.
  if (future.wait_for(std::chrono::seconds(10)) != std::future_status::ready) {
    // A timeout also returns nullopt, just like a refused call, so the recorded failure is what
    // sets the two apart. ADD_FAILURE is used because the ASSERT macros return without a value and
    // can't be used in a function that returns one.
    ADD_FAILURE() << "no answer";
    return std::nullopt;
  }
  return future.get();
}

// The check runs in one direction: each registered command must be in the map with the same kind,
// but a map entry that isn't registered does not fail the test. Only app_version is required to be
// present.
TEST(Commands, TableHoldsOnlyKnownCommandsWithTheirKinds) {
  // A std::map silently drops a repeated key from its initializer list, so a name entered twice
  // would lower the size and show up here. The number has to be changed along with the table.
  EXPECT_EQ(kAllCommands.size(), 104u);
  std::set<std::string_view> seen;
  for (const auto& info : registered_commands()) {
    auto it = kAllCommands.find(info.name);
    // This has to be an ASSERT, because the next check reads it->second, which is undefined for
    // the end iterator.
    ASSERT_NE(it, kAllCommands.end()) << info.name;
    EXPECT_EQ(info.kind, it->second) << info.name;
    // insert reports false in its second member when the name was already there, which is how a
    // double registration is caught.
    EXPECT_TRUE(seen.insert(info.name).second) << "registered twice: " << info.name;
    // The bounds are the shortest and longest names in the map: "leagues" has 7 characters and
    // "reset_rules_to_defaults" has 23. Adding a name outside that range means moving them.
    EXPECT_GE(info.name.size(), 7u);
    EXPECT_LE(info.name.size(), 23u);
  }
  EXPECT_TRUE(seen.count("app_version"));
}

TEST(Commands, AppVersionAnswersTheVersionText) {
  Fixture f;
  // The answer body is JSON text, so the quotes are part of it: a version of 1.2.3 would be
  // expected as seven characters, not five. Adding the quotes by hand matches only while the
  // version holds no character that JSON has to escape.
  const std::string version_json = "\"" + std::string(kAppVersion) + "\"";
  auto a = call(f.host, "app_version");
  ASSERT_TRUE(a);
  EXPECT_EQ(a->kind, CommandAnswer::Kind::json);
  EXPECT_EQ(a->body, version_json);
  // Works before setup has handed over the shared state, and ignores extra keys.
  a = call(f.host, "app_version", Json{{"extra", 1}});
  ASSERT_TRUE(a);
  EXPECT_EQ(a->body, version_json);
}

TEST(Commands, NamesMatchExactly) {
  Fixture f;
  // The cases cover a changed capital, a missing last letter, a space on either side, all
  // capitals, an empty name and a bare prefix. None may be folded, trimmed or completed to
  // app_version. For the empty name the error text keeps both surrounding spaces, giving two in a
  // row.
  for (const char* name : {"App_version", "app_versio", "app_version ", " app_version", "APP_VERSION", "", "app"}) {
    EXPECT_FALSE(call(f.host, name).has_value()) << name;
    EXPECT_EQ(command_not_found_text(name), std::string("Command ") + name + " not found");
  }
}

// A call carrying the unpacking cases, against the reader of each argument type.
TEST(Commands, ArgumentUnpackingTexts) {
  // The answer callback is left empty, which is fine as this call is only read and never
  // dispatched. The command name matters solely because the error texts quote it.
  CommandCall c{"set_armed", Json{{"armed", "yes"}, {"level", 0.5}, {"start", nullptr}}, std::nullopt, "main", {}};
  auto armed = command_arg<bool>(c, "armed");
  ASSERT_FALSE(armed.ok());
  EXPECT_EQ(armed.error(),
            "invalid args `armed` for command `set_armed`: invalid type: string \"yes\", expected a boolean");

  // A key that isn't there gets a different text from a key with a value of the wrong type, and a
  // plain bool has no fallback for it.
  auto missing = command_arg<bool>(c, "on");
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error(), "command set_armed missing required key on");

  // The same 0.5 is refused here as an unsigned integer and accepted further down as a double, so
  // the reader neither rounds nor truncates a fraction.
  auto count = command_arg<std::uint32_t>(c, "level");
  ASSERT_FALSE(count.ok());
  EXPECT_EQ(count.error(),
            "invalid args `level` for command `set_armed`: invalid type: floating point `0.5`, expected u32");

  // For an optional argument, an explicit null and an absent key both succeed. Compare the missing
  // "on" above, which fails because its type is not optional.
  auto start = command_arg<std::optional<std::int64_t>>(c, "start");
  ASSERT_TRUE(start.ok());
  EXPECT_FALSE(start->has_value());
  auto absent = command_arg<std::optional<std::int64_t>>(c, "later");
  ASSERT_TRUE(absent.ok());
  auto level = command_arg<double>(c, "level");
  ASSERT_TRUE(level.ok());
  EXPECT_EQ(*level, 0.5);

  // With a raw payload set, the error names the bytes payload rather than a missing key, even
  // though the JSON object is empty too. The hex escape ends before the P, which is no hex digit,
  // so the payload is four bytes long.
  CommandCall bytes{"note_picture", Json::object(), std::string("\x89PNG"), "main", {}};
  auto name = command_arg<std::string>(bytes, "name");
  ASSERT_FALSE(name.ok());
  EXPECT_EQ(name.error(), "command note_picture expected a value for key name but the IPC call used a bytes payload");
}

// Asking for the state too early gives an error that names the command, not a null pointer. Once
// state has been handed over, the first one stays: the second manage call leaves it in place.
TEST(Commands, StateIsThereOnlyAfterSetupHandsItOver) {
  Fixture f;
  CommandCall c{"get_config", Json::object(), std::nullopt, "main", {}};
  auto before = command_state(f.host, c);
  ASSERT_FALSE(before.ok());
  EXPECT_NE(before.error().find("get_config"), std::string::npos);

  auto first = std::make_shared<Shared>("/tmp/a/config.json");
  f.host.manage(first);
  f.host.manage(std::make_shared<Shared>("/tmp/b/config.json"));
  auto after = command_state(f.host, c);
  ASSERT_TRUE(after.ok());
  // Compares addresses, so an equal copy would not pass: commands have to share the very object
  // that was handed over.
  EXPECT_EQ(after->get(), first.get());
  // The data directory is the folder of the config path, so "/tmp/a/config.json" gives "/tmp/a". A
  // result of "/tmp/b" would mean that the second state had replaced the first.
  EXPECT_EQ((*after)->settings.data_dir(), "/tmp/a");
}

// emit takes no window, so the target comes from the event name alone. Moving an event to another
// window means changing its row here as well.
TEST(Events, GoToTheirFixedWindows) {
  RecordingEventSender sender;
  struct Case {
    const char* name;
    const char* window;
  };
  const Case cases[] = {
      {"status", ""},
      {"hud", ""},
      {"fired", ""},
      {"level", ""},
      {"config", ""},
      {"leagues", ""},
      {"mods", ""},
      {"notes", ""},
      {"overlay", ""},
      {"avoid", "main"},
      {"account", "main"},
      {"account_asked_for", "main"},
      {"update_loaded", "main"},
      {"market", "main"},
      {"market-past", "main"},
      {"builds", "main"},
      {"build-files", "main"},
      {"log", "main"},
      {"price", "price"},
      {"past", "price"},
  };
  for (const auto& c : cases) {
    // Clearing on each pass makes the size check mean exactly one post per emit, and makes entry 0
    // the event just sent.
    sender.clear();
    ASSERT_TRUE(emit(sender, c.name).ok()) << c.name;
    auto posted = sender.events();
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].window, c.window) << c.name;
    // An event sent without a payload still carries valid JSON, the text null, rather than an
    // empty string.
    EXPECT_EQ(posted[0].payload, "null") << c.name;
  }
  // Starts from an empty record so that the check after the three refused sends proves that a
  // failed emit posts nothing. The refusals are a name differing only in its capital, a name
  // outside the table, and a name with a space passed to emit_text.
  sender.clear();
  EXPECT_FALSE(emit(sender, "Status").ok());
  EXPECT_FALSE(emit(sender, "crash").ok());
  EXPECT_FALSE(emit_text(sender, "bad name", "null").ok());
  EXPECT_TRUE(sender.events().empty());

  // The payload is compared as compact text without spaces. 0.25 has an exact binary form, so it
  // prints back unchanged.
  ASSERT_TRUE(emit(sender, "level", Json{{"id", 3}, {"level", 0.25}}).ok());
  EXPECT_EQ(sender.events().at(0).payload, R"({"id":3,"level":0.25})");
}

TEST(Events, NameCharset) {
  // Together the good names show letters, a digit, hyphen, slash, colon and underscore being
  // accepted.
  for (const char* good : {"a", "market-past", "x/y:z_1"}) EXPECT_TRUE(valid_event_name(good)) << good;
  // An empty name, a space, a dot, a non-ASCII letter and a newline are refused. The newline comes
  // after a valid letter, so checking only the start of a name would not be enough.
  for (const char* bad : {"", "a b", "a.b", "é", "a\n"}) EXPECT_FALSE(valid_event_name(bad)) << bad;
}

}  // namespace
}  // namespace brindlet
