/*
 * Checks that switching the login start on writes a correct desktop entry and starts the waiting
 * program, and that switching it off removes the entry. The first tests cover pure text: how
 * arguments are quoted for the Exec line. The later ones run set_autostart against a temporary
 * folder, with the environment, program path and launcher replaced by functions, and a small shell
 * script that records the arguments it was started with. The last group goes through the command
 * table, so the same effects are checked from a command's JSON arguments to its answer.
 */
#include "platform/autostart.h"
#include "platform/linux/desktop_entry.h"
#include "platform/linux/texts.h"
#include "program/command_table.h"
#include "support/test_files.h"

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <map>
#include <sstream>
#include <thread>

#include "platform/desktop_open.h"
#include "platform/processes.h"
#include "settings/autostart_commands.h"
#include "support/fake_shell.h"

extern char** environ;

namespace brindlet {
namespace {

namespace fs = std::filesystem;

// The stream is a temporary, so it is flushed and closed when the statement ends. A script written
// here can therefore be run straight away.
void write_text(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// The NUL-separated arguments a stand-in program wrote.
std::vector<std::string> split_nul(const std::string& text) {
  std::vector<std::string> out;
  std::size_t start = 0;
  // A NUL ends each argument rather than separating two, so "a\0b\0" gives {"a", "b"} with no
  // empty item at the end. Empty arguments in the middle are kept, and so is a tail without a NUL.
  while (start < text.size()) {
    std::size_t end = text.find('\0', start);
    if (end == std::string::npos) end = text.size();
    out.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

// Launches are not waited for by their caller, so the record appears some time later. This polls
// for about five seconds, then answers false.
bool wait_for_file(const fs::path& path) {
  for (int i = 0; i < 500; ++i) {
    if (fs::exists(path) && fs::file_size(path) > 0) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));  // let the writer finish
      return true;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

// Two layers of escaping meet here. Inside quotes a "$" needs a backslash, and the entry file's
// own string rules double that backslash, so "$" is written as two backslashes and "$", and a
// single backslash becomes four. "%" starts a field code and is doubled, but alone it does not
// call for quotes.
TEST(DesktopExec, ArgumentsAreQuotedAndEscapedForTheEntryFile) {
  struct Case {
    std::string argument;
    std::string written;
  } cases[] = {
      {"/usr/bin/brindlet", "/usr/bin/brindlet"},
      {"--wait-for-game", "--wait-for-game"},
      {"app.brindlet", "app.brindlet"},
      {"", "\"\""},
      {"/home/a b/brindlet", "\"/home/a b/brindlet\""},
      {"/x/\"q\"", "\"/x/\\\\\"q\\\\\"\""},
      {"/x/$HOME", "\"/x/\\\\$HOME\""},
      {"/x/a`b", "\"/x/a\\\\`b\""},
      {"/x/a\\b", "\"/x/a\\\\\\\\b\""},
      {"/x/100%", "/x/100%%"},
      {"/x/50% off", "\"/x/50%% off\""},
      {"/x/it's", "\"/x/it's\""},
      {"/x/a;b|c&d", "\"/x/a;b|c&d\""},
      {"/x/\xC3\xA9t\xC3\xA9", "/x/\xC3\xA9t\xC3\xA9"},
  };
  for (const Case& c : cases) EXPECT_EQ(desktop_exec_argument(c.argument), c.written) << c.argument;
  // Control characters have no accepted form in the line, so the answer is empty instead of an
  // altered argument.
  for (const char* refused : {"/x/a\nb", "/x/a\tb", "/x/a\rb", "/x/\x7f"}) {
    EXPECT_FALSE(desktop_exec_argument(refused)) << refused;
  }
  // The length is given because a plain literal would end at the NUL and hide the character under
  // test.
  EXPECT_FALSE(desktop_exec_argument(std::string_view("/x/a\0b", 6)));
  EXPECT_EQ(desktop_exec_line({"/a b/p", "--wait-for-game", "app.brindlet", "/c/config.json"}),
            "\"/a b/p\" --wait-for-game app.brindlet /c/config.json");
  // One argument that cannot be written refuses the whole line.
  EXPECT_FALSE(desktop_exec_line({"/p", "a\nb"}));
}

TEST(DesktopExec, EntryNameIsTheProductForTheOwnIdentifier) {
  EXPECT_EQ(autostart_entry_name("app.brindlet"), "Brindlet");
  EXPECT_EQ(autostart_entry_name("app.other"), "app.other");
}

// A stand-in program that writes its own path and arguments, NUL-separated,
// then leaves a "<record>.done.<pid>" mark.
fs::path make_recorder(const fs::path& program, const fs::path& record) {
  const std::string r = record.string();
  // The record is written under a ".part" name and then renamed, so a reader never meets a
  // half-written one. "$$" stands outside the single quotes so that the shell puts in its process
  // id, which keeps several runs apart. The record's path must hold no single quote.
  write_text(program, "#!/bin/sh\nprintf '%s\\0' \"$0\" \"$@\" > '" + r + ".part.'$$\nmv '" + r + ".part.'$$ '" + r +
                          "'\n: > '" + r + ".done.'$$\n");
  fs::permissions(program, fs::perms::owner_all);
  return program;
}

class Autostart : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "autostart-test-XXXXXX").string();
    // mkdtemp replaces the X's in place, so the string holds the real folder name afterwards.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    // Only named, not created: switching on has to make the missing folders itself.
    config_ = dir_ / "config home";
    // Every character the Exec line must escape, in the folder names. The
    // "%" is in the settings path only: GLib's launcher looks for the program
    // before it undoes "%%".
    program_ = make_recorder(dir_ / "bin $x `y` \"q\" \\ (1)" / "brindlet", dir_ / "launched");
    settings_ = dir_ / "data it's $HOME 50% %f" / "config.json";
  }
  void TearDown() override {
    // Every started stand-in has finished before its folder goes.
    for (int i = 0; i < 500 && finished_launches() < *launches_; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    fs::remove_all(dir_);
  }

  // The mark is the last thing the script writes, one per process id, so the count of marks is the
  // count of finished runs.
  int finished_launches() const {
    int n = 0;
    for (const auto& e : fs::directory_iterator(dir_))
      n += e.path().filename().string().rfind("launched.done.", 0) == 0;
    return n;
  }

  // The functions capture copies of the paths and not the fixture, so a test can take a system,
  // replace one member and leave the rest working.
  AutostartSystem system() const {
    AutostartSystem s;
    s.env = [config = config_](const char* name) -> std::optional<std::string> {
      if (std::string_view(name) == "XDG_CONFIG_HOME") return config.string();
      return std::nullopt;
    };
    s.program = [program = program_] { return std::optional<fs::path>(program); };
    s.launch = [launches = launches_](const fs::path& program, const std::vector<std::string>& args) {
      Result<void> started = launch_detached(program, args);
      // Only a successful start is counted. A failed one leaves no mark, and TearDown would wait
      // for it until its time ran out.
      if (started) ++*launches;
      return started;
    };
    return s;
  }
  fs::path entry() const { return config_ / "autostart" / "app.brindlet.desktop"; }
  bool enabled() const { return autostart_enabled("app.brindlet", system().env); }

  fs::path dir_, config_, program_, settings_;
  // Shared by every copy of the launch function, and atomic so that a start counted on another
  // thread is seen here.
  std::shared_ptr<std::atomic<int>> launches_ = std::make_shared<std::atomic<int>>(0);
};

TEST_F(Autostart, OnWritesTheEntryAndStartsTheWaiter) {
  EXPECT_FALSE(enabled());
  ASSERT_TRUE(set_autostart("app.brindlet", settings_, true, system()).ok());
  EXPECT_TRUE(enabled());
  std::string text = testing::read_file(entry());
  // The entry on disk must be exactly what autostart_entry_text produces.
  EXPECT_EQ(text, *autostart_entry_text("app.brindlet", program_, settings_));
  EXPECT_NE(text.find("\nName=Brindlet\n"), std::string::npos);
  EXPECT_NE(
      text.find("\nExec=" +
                *desktop_exec_line({program_.string(), "--wait-for-game", "app.brindlet", settings_.string()}) + "\n"),
      std::string::npos);
  EXPECT_FALSE(fs::exists(config_ / "autostart" / "app.brindlet.desktop.tmp"));
  ASSERT_TRUE(wait_for_file(dir_ / "launched"));
  EXPECT_EQ(split_nul(testing::read_file(dir_ / "launched")),
            (std::vector<std::string>{program_.string(), "--wait-for-game", "app.brindlet", settings_.string()}));
}

TEST_F(Autostart, DisabledWithoutRemovalReadsAsOffUntilWrittenAgain) {
  for (const char* mark : {"Hidden=true", "X-GNOME-Autostart-enabled=false", "Hidden = true"}) {
    ASSERT_TRUE(set_autostart("app.brindlet", settings_, true, system()).ok());
    ASSERT_TRUE(enabled());
    // The mark goes at the end of an otherwise valid entry, so the file's existence alone must not
    // read as on. The third form has spaces around "=".
    std::ofstream(entry(), std::ios::app) << mark << "\n";
    EXPECT_FALSE(enabled()) << mark;
    // Switching on again replaces the whole file, mark included. Each round starts the script
    // twice, six times in this test.
    ASSERT_TRUE(set_autostart("app.brindlet", settings_, true, system()).ok());
    EXPECT_TRUE(enabled()) << mark;
    EXPECT_EQ(testing::read_file(entry()).find(mark), std::string::npos);
  }
}

TEST_F(Autostart, OffRemovesTheEntryAndNeverFailsWhenItIsGone) {
  // Nothing has been written yet, and off still succeeds.
  EXPECT_TRUE(set_autostart("app.brindlet", settings_, false, system()).ok());
  ASSERT_TRUE(set_autostart("app.brindlet", settings_, true, system()).ok());
  ASSERT_TRUE(set_autostart("app.brindlet", settings_, false, system()).ok());
  EXPECT_FALSE(fs::exists(entry()));
  EXPECT_FALSE(enabled());
  EXPECT_TRUE(set_autostart("app.brindlet", settings_, false, system()).ok());
}

TEST_F(Autostart, FailuresAnswerOneText) {
  AutostartSystem no_program = system();
  no_program.program = [] { return std::optional<fs::path>(); };
  auto done = set_autostart("app.brindlet", settings_, true, no_program);
  ASSERT_FALSE(done.ok());
  EXPECT_EQ(done.error(), kAutostartFailedLinuxText);
  EXPECT_FALSE(fs::exists(entry()));

  // The config home is a file: the entry cannot be written.
  write_text(dir_ / "a file", "x");
  AutostartSystem blocked = system();
  // A folder cannot be made below a regular file, whatever the user's permissions, so this fails
  // for root too.
  blocked.env = [file = dir_ / "a file"](const char* name) -> std::optional<std::string> {
    if (std::string_view(name) == "XDG_CONFIG_HOME") return file.string();
    return std::nullopt;
  };
  done = set_autostart("app.brindlet", settings_, true, blocked);
  ASSERT_FALSE(done.ok());
  EXPECT_EQ(done.error(), kAutostartFailedLinuxText);

  // The waiter cannot be started: the entry stays written.
  AutostartSystem broken = system();
  broken.program = [p = dir_ / "missing program"] { return std::optional<fs::path>(p); };
  done = set_autostart("app.brindlet", settings_, true, broken);
  ASSERT_FALSE(done.ok());
  EXPECT_EQ(done.error(), kAutostartFailedLinuxText);
  // The first case left no entry and the second used another config home, so this entry comes from
  // the call just above: it is written before the launch is tried.
  EXPECT_TRUE(enabled());

  // A settings path no entry line can hold.
  done = set_autostart("app.brindlet", dir_ / "a\nb" / "config.json", true, system());
  EXPECT_FALSE(done.ok());
  // An identifier that is no file name.
  EXPECT_FALSE(set_autostart("../x", settings_, true, system()).ok());
}

// The desktop's own launcher reads the Exec line back into the same arguments.
TEST_F(Autostart, TheDesktopLauncherGetsTheArgumentsUnchanged) {
  std::optional<fs::path> gio = find_program("gio");
  ASSERT_TRUE(gio) << "gio (libglib2.0-bin) is needed for this test";
  // Written directly and not through set_autostart, which would start the script itself and leave
  // a record that gio had no part in.
  write_text(entry(), *autostart_entry_text("app.brindlet", program_, settings_));
  std::vector<std::string> args = {gio->string(), "launch", entry().string()};
  std::vector<char*> argv;
  // These pointers lead into the strings of args, which must stay unchanged until the spawn.
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  ASSERT_EQ(::posix_spawn(&pid, gio->c_str(), nullptr, nullptr, argv.data(), environ), 0);
  // gio bypasses the counting launch function, so its start is added by hand for TearDown to wait
  // for.
  ++*launches_;
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  ASSERT_TRUE(wait_for_file(dir_ / "launched"));
  EXPECT_EQ(split_nul(testing::read_file(dir_ / "launched")),
            (std::vector<std::string>{program_.string(), "--wait-for-game", "app.brindlet", settings_.string()}));
}

class AutostartCommands : public Autostart {
 protected:
  void SetUp() override {
    Autostart::SetUp();
    // The commands take their system from one setting for the whole process. It is set after the
    // base SetUp, because system() copies the paths made there, and put back in TearDown so that
    // later tests do not inherit it.
    use_autostart_system(system());
  }
  void TearDown() override {
    use_autostart_system(AutostartSystem::real());
    Autostart::TearDown();
  }
  // Turns the answer callback into a plain return value. The callback refers to the local promise,
  // and waiting on the future keeps that promise alive until the answer arrives.
  CommandAnswer call(CommandHost& host, const std::string& name, Json args = Json::object()) {
    std::promise<CommandAnswer> answer;
    auto future = answer.get_future();
    CommandCall c{name, std::move(args), std::nullopt, "main",
                  [&](CommandAnswer a) { answer.set_value(std::move(a)); }};
    EXPECT_TRUE(dispatch_command(host, std::move(c))) << name;
    return future.get();
  }

  RecordingEventSender events_;
  FakeShell shell_;
  TaskPool tasks_{2};
  // Built from the three members above, so it must stay declared after them.
  CommandHost host_{events_, shell_, tasks_};
};

TEST_F(AutostartCommands, StartWithGameAndStartsWithGame) {
  // Until manage() hands over the shared state, the command answers with an error.
  CommandAnswer early = call(host_, "start_with_game", Json{{"on", true}});
  EXPECT_EQ(early.kind, CommandAnswer::Kind::error);
  EXPECT_NE(early.body.find("The app is still starting"), std::string::npos);

  host_.manage(std::make_shared<Shared>(settings_));
  EXPECT_EQ(call(host_, "starts_with_game").body, "false");
  CommandAnswer on = call(host_, "start_with_game", Json{{"on", true}});
  EXPECT_EQ(on.kind, CommandAnswer::Kind::json);
  EXPECT_EQ(on.body, "null");
  EXPECT_EQ(call(host_, "starts_with_game").body, "true");
  ASSERT_TRUE(wait_for_file(dir_ / "launched"));
  // The last argument is the settings path, which the command was not given: it comes from the
  // shared state.
  EXPECT_EQ(split_nul(testing::read_file(dir_ / "launched")).back(), settings_.string());

  std::ofstream(entry(), std::ios::app) << "Hidden=true\n";
  EXPECT_EQ(call(host_, "starts_with_game").body, "false");

  // Off also removes an entry that already reads as disabled.
  EXPECT_EQ(call(host_, "start_with_game", Json{{"on", false}}).body, "null");
  EXPECT_EQ(call(host_, "starts_with_game").body, "false");
  EXPECT_FALSE(fs::exists(entry()));

  CommandAnswer missing = call(host_, "start_with_game");
  EXPECT_EQ(missing.kind, CommandAnswer::Kind::error);
  EXPECT_EQ(missing.body, "command start_with_game missing required key on");
  CommandAnswer wrong = call(host_, "start_with_game", Json{{"on", "yes"}});
  EXPECT_EQ(wrong.kind, CommandAnswer::Kind::error);
  // Only the start is compared; the rest of the text describes the failed conversion.
  EXPECT_EQ(wrong.body.rfind("invalid args `on` for command `start_with_game`: ", 0), 0u) << wrong.body;

  AutostartSystem failing = system();
  failing.program = [] { return std::optional<fs::path>(); };
  use_autostart_system(failing);
  CommandAnswer refused = call(host_, "start_with_game", Json{{"on", true}});
  EXPECT_EQ(refused.kind, CommandAnswer::Kind::error);
  EXPECT_EQ(refused.body, kAutostartFailedLinuxText);
}

}  // namespace
}  // namespace brindlet
