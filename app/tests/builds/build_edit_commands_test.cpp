// Under ThreadSanitizer: BuildEditCommandsRace
//
// The Builds tab's edit commands through the real command table, against a
// real builds.json in a temporary data folder: what each writes and holds,
// the events after, and every way a call is refused with nothing changed.
#include "builds/build_edit_commands.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "base/store_file.h"
#include "builds/builds_file.h"
#include "platform/linux/texts.h"
#include "program/command_table.h"
#include "support/command_call.h"
#include "support/fake_shell.h"
#include "support/item_copies.h"
#include "support/stub_opener.h"
#include "support/temp_folder.h"

namespace brindlet {
namespace {

namespace fs = std::filesystem;

constexpr const char* kUnreadText = "Your builds can't be read, so nothing is changed. Restart the app.";
constexpr const char* kDiskText = "Your changes couldn't be saved. Check that your disk isn't full, then try again.";
constexpr const char* kGoneText = "This build isn't here anymore.";

// Both events are expected after each edit, in this order, written as window:name.
const std::vector<std::string> kAfterChange = {"main:builds", "price:price"};

// Flattens the recorded events to strings, so one comparison covers window, name, order and count.
std::vector<std::string> event_list(const RecordingEventSender& events) {
  std::vector<std::string> out;
  for (const auto& e : events.events()) out.push_back(e.window + ":" + e.name);
  return out;
}

Stage stage_of(std::string name, std::set<GearSlot> done = {}) { return Stage{std::move(name), {}, std::move(done)}; }

// Build 1 (active): three stages, the first with the helmet done, a helmet
// and a ring worn. Build 2: no stages. Build 3: its stage past its two
// stages, renamed on adding because its name was taken. Build 4: a guide link; build 5: a stored link that is no web
// address.
Builds start_document() {
  // One parsed item fills both worn slots, so the entries differ only by slot.
  const Item gloves = *parse_item_text(testing::kMagicGloves);
  Builds builds;
  builds.last = 5;
  builds.active = 1;
  Build bow;
  bow.id = 1;
  bow.name = "Storm Bow";
  bow.source = BuildSource::path_of_building;
  bow.stages = {stage_of("Act 1", {GearSlot::helmet}), stage_of("Act 2"), stage_of("Maps")};
  bow.worn = {{GearSlot::helmet, gloves}, {GearSlot::ring1, gloves}};
  Build empty;
  empty.id = 2;
  empty.name = "Empty";
  Build lost;
  lost.id = 3;
  lost.name = "Lost";
  lost.stages = {stage_of("a"), stage_of("b")};
  // The two stages have indexes 0 and 1, so 7 is out of range. Loading and writing must keep it as
  // it is: marking a slot in this build is expected to leave the whole document unchanged, the 7
  // included.
  lost.stage = 7;
  lost.added_as = "Los";
  Build guided;
  guided.id = 4;
  guided.name = "Guided";
  guided.guide = "https://guides.example.test/build?id=4&x='1'";
  // A copy of the guided build, so the two differ only in id and link, and a different outcome in
  // the guide tests comes from the link.
  Build odd = guided;
  odd.id = 5;
  odd.guide = "javascript:alert(1)";
  builds.all = {bow, empty, lost, guided, odd};
  return builds;
}

class BuildEditCommands : public ::testing::Test {
 protected:
  // Gives the host the same state object that the tests read, so in_memory sees what the commands
  // changed.
  BuildEditCommands() { host_.manage(shared_); }

  fs::path file() const { return folder_.path() / "builds.json"; }

  std::string on_disk() const {
    // A file that can't be read gives a marker that no written document equals, so a missing file
    // can't pass for one with the expected content.
    auto read = read_file_bytes(file());
    return read ? *read : "<none>";
  }

  // The store as start-up leaves it after finding `bytes` in builds.json.
  void start_with(const std::string& bytes) {
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before load_builds reads it on the next line.
    std::ofstream(file(), std::ios::binary) << bytes;
    shared_->builds.builds_store.replace(load_builds(folder_.path()));
    events_.clear();
  }

  // Memory is compared in its written form, so the same expected string serves for memory and for
  // disk.
  std::string in_memory() { return write_builds(shared_->builds.builds_store.copy().document); }

  CommandAnswer call(const std::string& name, Json args) {
    return testing::call_command(host_, name, std::move(args), "main");
  }

  testing::TempFolder folder_;
  std::shared_ptr<Shared> shared_ = std::make_shared<Shared>(folder_.path() / "config.json");
  RecordingEventSender events_;
  FakeShell shell_;
  TaskPool tasks_{2};
  // Built from events_, shell_ and tasks_, so it has to be declared after them; it is also
  // destroyed before them.
  CommandHost host_{events_, shell_, tasks_};
};

TEST_F(BuildEditCommands, EachEditIsWrittenHeldAndAnnouncedEvenWhenItChangesNothing) {
  // 70 characters of two bytes make 140 bytes. The rename keeps 60 characters, which is the first
  // 120 bytes; a limit counted in bytes would leave only 30 characters.
  std::string seventy;
  for (int i = 0; i < 70; ++i) seventy += "\xC3\xA9";  // é, two bytes each
  const struct {
    const char* what;
    const char* command;
    Json args;
    // Applied to a fresh start document to get the expected one. An empty function means the
    // document stays the same, yet the write, the null answer and both events are still expected.
    std::function<void(Builds&)> change;  // on the start document
  } cases[] = {
      {"a stage past the last is the last",
       "builds_stage",
       {{"id", 1}, {"stage", 7}},
       [](Builds& b) { b.all[0].stage = 2; }},
      {"a stage in range", "builds_stage", {{"id", 1}, {"stage", 1}}, [](Builds& b) { b.all[0].stage = 1; }},
      {"a stage of a build with no stages is 0", "builds_stage", {{"id", 2}, {"stage", 5}}, [](Builds&) {}},
      {"a stage of an out-of-range build comes back in range",
       "builds_stage",
       {{"id", 3}, {"stage", 0}},
       [](Builds& b) { b.all[2].stage = 0; }},
      {"marking a slot done",
       "builds_mark",
       {{"id", 1}, {"slot", "ring2"}, {"on", true}},
       [](Builds& b) { b.all[0].stages[0].done.insert(GearSlot::ring2); }},
      {"marking a done slot again keeps one entry",
       "builds_mark",
       {{"id", 1}, {"slot", "helmet"}, {"on", true}},
       [](Builds&) {}},
      {"unmarking a done slot",
       "builds_mark",
       {{"id", 1}, {"slot", "helmet"}, {"on", false}},
       [](Builds& b) { b.all[0].stages[0].done.clear(); }},
      {"unmarking a slot that is not done",
       "builds_mark",
       {{"id", 1}, {"slot", "boots"}, {"on", false}},
       [](Builds&) {}},
      {"marking in a build whose stage is no stage changes no stage",
       "builds_mark",
       {{"id", 3}, {"slot", "helmet"}, {"on", true}},
       [](Builds&) {}},
      {"taking off a worn item",
       "builds_take_off",
       {{"id", 1}, {"slot", "helmet"}},
       [](Builds& b) { b.all[0].worn.erase(GearSlot::helmet); }},
      {"taking off a slot with nothing worn", "builds_take_off", {{"id", 1}, {"slot", "boots"}}, [](Builds&) {}},
      {"marking a slot named as a map of its name",
       "builds_mark",
       {{"id", 1}, {"slot", {{"ring2", nullptr}}}, {"on", true}},
       [](Builds& b) { b.all[0].stages[0].done.insert(GearSlot::ring2); }},
      {"taking off a slot named as a map of its name",
       "builds_take_off",
       {{"id", 1}, {"slot", {{"helmet", nullptr}}}},
       [](Builds& b) { b.all[0].worn.erase(GearSlot::helmet); }},
      {"a rename is trimmed of Unicode white space",
       "builds_rename",
       {{"id", 1}, {"name", "\xE3\x80\x80 New  name \t\n"}},
       [](Builds& b) { b.all[0].name = "New  name"; }},
      {"a rename of 70 characters keeps 60, not 60 bytes",
       "builds_rename",
       {{"id", 2}, {"name", seventy}},
       [&](Builds& b) { b.all[1].name = seventy.substr(0, 120); }},
      {"a rename makes the player's name the build's own",
       "builds_rename",
       {{"id", 3}, {"name", "Found"}},
       [](Builds& b) {
         b.all[2].name = "Found";
         // The rename also has to drop the name noted on adding; if it stayed, the written
         // document would differ from the expected one.
         b.all[2].added_as.reset();
       }},
      {"removing the active build leaves none active",
       "builds_remove",
       {{"id", 1}},
       [](Builds& b) {
         b.all.erase(b.all.begin());
         // The active id was 1, the build just removed, so it must not stay behind. Removing build
         // 2 in the next case leaves it alone.
         b.active.reset();
       }},
      {"removing another build keeps the active one",
       "builds_remove",
       {{"id", 2}},
       [](Builds& b) { b.all.erase(b.all.begin() + 1); }},
      {"removing an id of no build", "builds_remove", {{"id", 9}}, [](Builds&) {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from the full document again, so no case depends on an earlier one.
    start_with(write_builds(start_document()));
    fs::remove(file());  // so that a write of an unchanged document shows
    Builds expected = start_document();
    c.change(expected);

    CommandAnswer answer = call(c.command, c.args);
    EXPECT_EQ(answer.kind, CommandAnswer::Kind::json) << answer.body;
    EXPECT_EQ(answer.body, "null");
    // Whole documents are compared, so an edit that also touched another build or field would fail
    // here.
    EXPECT_EQ(on_disk(), write_builds(expected));
    EXPECT_EQ(in_memory(), write_builds(expected));
    EXPECT_EQ(event_list(events_), kAfterChange);
  }
}

TEST_F(BuildEditCommands, RefusedCallsChangeWriteAndSendNothing) {
  const std::string start = write_builds(start_document());
  // Each row has a single fault and is otherwise valid, so the answer can be traced to that fault.
  // A slot may be given as a map, but only with one name whose value is null: two names, or a
  // value such as 1, get the same refusal.
  const struct {
    const char* what;
    const char* command;
    Json args;
    std::string text;  // the answer; empty: null
  } cases[] = {
      {"a stage of no build", "builds_stage", {{"id", 9}, {"stage", 0}}, kGoneText},
      {"a mark of no build", "builds_mark", {{"id", 9}, {"slot", "belt"}, {"on", true}}, kGoneText},
      {"a take-off of no build", "builds_take_off", {{"id", 9}, {"slot", "belt"}}, kGoneText},
      {"a rename of no build", "builds_rename", {{"id", 9}, {"name", "x"}}, kGoneText},
      {"a rename to white space only", "builds_rename", {{"id", 1}, {"name", " \t\xE3\x80\x80 "}}, ""},
      {"no id", "builds_stage", {{"stage", 0}}, "command builds_stage missing required key id"},
      {"an id as text",
       "builds_remove",
       {{"id", "1"}},
       "invalid args `id` for command `builds_remove`: invalid type: string \"1\", expected u64"},
      {"a negative stage",
       "builds_stage",
       {{"id", 1}, {"stage", -1}},
       "invalid args `stage` for command `builds_stage`: invalid value: integer `-1`, expected u64"},
      {"a slot with a capital letter",
       "builds_mark",
       {{"id", 1}, {"slot", "Helmet"}, {"on", true}},
       "invalid args `slot` for command `builds_mark`: unknown variant `Helmet`, expected one of `weapon1`, "
       "`offhand1`, `weapon2`, `offhand2`, `helmet`, `body`, `gloves`, `boots`, `amulet`, `belt`, `ring1`, "
       "`ring2`, `life_flask`, `mana_flask`, `charm1`, `charm2`, `charm3`"},
      {"no on", "builds_mark", {{"id", 1}, {"slot", "helmet"}}, "command builds_mark missing required key on"},
      {"on as text",
       "builds_mark",
       {{"id", 1}, {"slot", "helmet"}, {"on", "true"}},
       "invalid args `on` for command `builds_mark`: invalid type: string \"true\", expected a boolean"},
      {"a slot as a number",
       "builds_take_off",
       {{"id", 1}, {"slot", 4}},
       "invalid args `slot` for command `builds_take_off`: invalid type: integer `4`, expected string or map"},
      {"a slot as a map of two names",
       "builds_mark",
       {{"id", 1}, {"slot", {{"ring1", nullptr}, {"ring2", nullptr}}}, {"on", true}},
       "invalid args `slot` for command `builds_mark`: invalid value: map, expected map with a single key"},
      {"a slot as a map of a name and a value",
       "builds_take_off",
       {{"id", 1}, {"slot", {{"helmet", 1}}}},
       "invalid args `slot` for command `builds_take_off`: invalid value: map, expected map with a single key"},
      {"a name as a number",
       "builds_rename",
       {{"id", 1}, {"name", 5}},
       "invalid args `name` for command `builds_rename`: invalid type: integer `5`, expected a string"},
      {"an id with a fraction",
       "builds_guide",
       {{"id", 1.5}},
       "invalid args `id` for command `builds_guide`: invalid type: floating point `1.5`, expected u64"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Loads the document afresh and clears the events, so a change made by one row can't hide in
    // the next.
    start_with(start);
    CommandAnswer answer = call(c.command, c.args);
    // A rename to white space only is no error: it answers null as a done edit does, and only the
    // unchanged file, memory and event list tell the two apart.
    if (c.text.empty()) {
      EXPECT_EQ(answer.body, "null");
    } else {
      EXPECT_EQ(answer.kind, CommandAnswer::Kind::error);
      EXPECT_EQ(answer.body, c.text);
    }
    // The file stays in place during the call here, because a refusal has to leave it with its
    // starting bytes.
    EXPECT_EQ(on_disk(), start);
    EXPECT_EQ(in_memory(), start);
    EXPECT_TRUE(events_.events().empty());
  }
}

// Every edit, with arguments that would change something.
const struct {
  // Each row differs from what build 1 holds: its stage is 0, ring2 is not done and the helmet is
  // worn. An unchanged document therefore means the edit was refused, not that it had nothing to
  // do.
  const char* command;
  Json args;
} kEdits[] = {
    {"builds_stage", {{"id", 1}, {"stage", 1}}},
    {"builds_mark", {{"id", 1}, {"slot", "ring2"}, {"on", true}}},
    {"builds_take_off", {{"id", 1}, {"slot", "helmet"}}},
    {"builds_rename", {{"id", 1}, {"name", "New"}}},
    {"builds_remove", {{"id", 1}}},
};

TEST_F(BuildEditCommands, AnUnreadStoreRefusesEveryEditAndBuildsJsonKeepsItsBytes) {
  // One stray character after a complete document is enough to make the store unread. The builds
  // are still in the file, so an edit that wrote the store's document over it would lose them.
  const std::string faulty = write_builds(start_document()) + "x";
  for (const auto& edit : kEdits) {
    SCOPED_TRACE(edit.command);
    start_with(faulty);
    CommandAnswer answer = call(edit.command, edit.args);
    EXPECT_EQ(answer.kind, CommandAnswer::Kind::error);
    EXPECT_EQ(answer.body, kUnreadText);
    EXPECT_EQ(on_disk(), faulty);
    // The new document goes to this name first, so its absence shows that the write was not even
    // begun.
    EXPECT_FALSE(fs::exists(folder_.path() / "builds.json.new"));
    EXPECT_TRUE(events_.events().empty());
  }
}

TEST_F(BuildEditCommands, AFailedWriteKeepsMemoryAndFileAsBefore) {
  const std::string start = write_builds(start_document());
  // A folder with the name of the file to be written makes the write fail. start_with writes
  // builds.json directly, so it still works, and the folder blocks every edit in the loop.
  fs::create_directory(folder_.path() / "builds.json.new");
  for (const auto& edit : kEdits) {
    SCOPED_TRACE(edit.command);
    start_with(start);
    CommandAnswer answer = call(edit.command, edit.args);
    EXPECT_EQ(answer.kind, CommandAnswer::Kind::error);
    EXPECT_EQ(answer.body, kDiskText);
    EXPECT_EQ(on_disk(), start);
    // Memory may not run ahead of the file: after a failed write the edit must not show up in the
    // held document either.
    EXPECT_EQ(in_memory(), start);
    EXPECT_TRUE(events_.events().empty());
  }
}

// Edits that run at the same time on the task pool: each is applied to the
// document the one before it left, so none is lost, and builds.json ends as
// memory does.
class BuildEditCommandsRace : public BuildEditCommands {};

TEST_F(BuildEditCommandsRace, MarksSentAtOnceAreAllKept) {
  Builds start = start_document();
  // The start document has the helmet done already. Without clearing it, the loss of the helmet's
  // mark would not show in the result.
  start.all[0].stages[0].done.clear();
  start_with(write_builds(start));
  std::vector<std::future<CommandAnswer>> answers;
  for (GearSlot slot : all_gear_slots()) {
    // A promise can't be copied, so the callback holds it through a shared pointer. That also
    // keeps it alive after this turn of the loop, until the answer arrives.
    auto answered = std::make_shared<std::promise<CommandAnswer>>();
    answers.push_back(answered->get_future());
    Json args = {{"id", 1}, {"slot", std::string(enum_name(slot))}, {"on", true}};
    // No answer is waited for inside the loop, so the marks can overlap on the pool.
    ASSERT_TRUE(
        dispatch_command(host_, CommandCall{"builds_mark", std::move(args), std::nullopt, "main",
                                            [answered](CommandAnswer a) { answered->set_value(std::move(a)); }}));
  }
  for (auto& answer : answers) {
    // The time limit turns an answer that never comes into a failed test instead of one that
    // hangs.
    ASSERT_EQ(answer.wait_for(std::chrono::seconds(10)), std::future_status::ready);
    EXPECT_EQ(answer.get().body, "null");
  }
  Builds expected = start;
  // Done slots are kept in a set, so the order in which the marks finished makes no difference to
  // the written document.
  for (GearSlot slot : all_gear_slots()) expected.all[0].stages[0].done.insert(slot);
  EXPECT_EQ(in_memory(), write_builds(expected));
  EXPECT_EQ(on_disk(), write_builds(expected));
  // Two events for each mark: the 17 slot names in the refusal text above make 34. Only the count
  // is checked, since events of marks running together may interleave.
  EXPECT_EQ(events_.events().size(), 2 * kGearSlotCount);
}

// builds_guide with a stand-in xdg-open on PATH that records its arguments.
class BuildGuide : public BuildEditCommands {
 protected:
  // Every guide test starts with the five builds loaded and no events recorded.
  void SetUp() override { start_with(write_builds(start_document())); }

  // What the opener was given, once it ran; empty when it did not run
  // within `wait`.
  std::string opened(std::chrono::milliseconds wait = std::chrono::seconds(5)) {
    return opener_.wait_next(wait).value_or("");
  }

  // The folder belongs to the base class, so it exists before this member is built and is removed
  // only after it is destroyed.
  testing::StubOpener opener_{folder_.path()};
};

TEST_F(BuildGuide, TheStoredWebLinkReachesTheBrowserAsOneArgument) {
  CommandAnswer answer = call("builds_guide", {{"id", 4}});
  EXPECT_EQ(answer.body, "null");
  // The 1 is the number of arguments, followed by the argument itself. The link holds & and
  // quotes, which a shell would act on; getting it back unchanged shows that it was passed on as
  // it is.
  EXPECT_EQ(opened(), "1\nhttps://guides.example.test/build?id=4&x='1'\n");
  EXPECT_TRUE(events_.events().empty());
  // Opening a guide only reads the store, so the file keeps its bytes and no event is sent.
  EXPECT_EQ(on_disk(), write_builds(start_document()));
}

TEST_F(BuildGuide, NoBuildOrNoWebLinkIsABuildNoLongerHere) {
  for (std::uint64_t id : {1, 5, 9}) {  // no link, a link that is no web address, no build
    CommandAnswer answer = call("builds_guide", {{"id", id}});
    EXPECT_EQ(answer.kind, CommandAnswer::Kind::error) << id;
    // A stored link that is no web address gets the same text as a missing build, so the caller
    // can't tell the cases apart.
    EXPECT_EQ(answer.body, kGoneText) << id;
  }
  // Checked once after the loop, so it covers all three ids. When nothing is opened the full wait
  // is spent, which is why it is much shorter than the default of five seconds.
  EXPECT_EQ(opened(std::chrono::milliseconds(200)), "");
}

TEST_F(BuildGuide, NoOpenerGivesTheBrowserText) {
  setenv("PATH", (folder_.path() / "nowhere").c_str(), 1);
  CommandAnswer answer = call("builds_guide", {{"id", 4}});
  EXPECT_EQ(answer.kind, CommandAnswer::Kind::error);
  EXPECT_EQ(answer.body, kBrowserFailedLinuxText);
}

}  // namespace
}  // namespace brindlet
