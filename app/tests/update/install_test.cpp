// The install of a downloaded release, with real files, real processes and
// real minisign signatures: the user's own copy replaced by a stand-in
// program that records its arguments, and the Debian package handed to a
// stand-in privilege prompt that records what it was given.
#include "update/install.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/self_install.h"
#include "platform/single_instance.h"
#include "support/command_call.h"
#include "support/fake_shell.h"
#include "support/minisign_keys.h"
#include "support/temp_folder.h"
#include "support/test_files.h"

namespace brindlet {
namespace {

namespace fs = std::filesystem;
using brindlet::testing::file_bytes;
using namespace std::chrono_literals;

constexpr std::string_view kFailed = "The update couldn't be installed.";
const std::string kDebianBytes =
    std::string("!<arch>\ndebian-binary   1700000000  0     0     100644  4         `\n2.0\n");

bool is_root() { return ::geteuid() == 0; }

// The lines a stand-in recorded, once its file is there. The wait has a
// bound far past any start, so a program that never ran fails the test
// rather than hanging it; nothing is asserted about how long it took.
std::optional<std::vector<std::string>> recorded_args(const fs::path& file) {
  for (int tries = 0; tries < 2000 && !fs::exists(file); ++tries) std::this_thread::sleep_for(10ms);
  if (!fs::exists(file)) return std::nullopt;
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<fs::path> updater_folders(const fs::path& folder) {
  std::vector<fs::path> found;
  std::error_code error;
  for (const auto& entry : fs::directory_iterator(folder, error)) {
    if (entry.path().filename().string().find("-updater-") != std::string::npos) found.push_back(entry.path());
  }
  return found;
}

class InstallTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    keys_ = new brindlet::testing::TempFolder("brindlet-update-keys");
    signer_ = new brindlet::testing::ReleaseKey(keys_->path(), "maker");
    ASSERT_TRUE(signer_->made()) << "minisign could not make a key";
  }
  static void TearDownTestSuite() {
    delete signer_;
    delete keys_;
  }

  void SetUp() override {
    program_bytes_ = file_bytes(BRINDLET_STANDIN_PROGRAM);
    ASSERT_TRUE(
        program_bytes_.starts_with("\x7f"
                                   "ELF"));
    fs::create_directories(home() / "app");
    fs::create_directories(records());
    fs::create_directories(home() / "bin");
    copy_path_ = home() / "app" / "brindlet";
    std::ofstream(copy_path_, std::ios::binary) << "the running copy";
    ::setenv("BRINDLET_STANDIN_RECORD", records().c_str(), 1);
    ::unsetenv("BRINDLET_STANDIN_STATUS");
    ::unsetenv("BRINDLET_STANDIN_COPY");
    ::unsetenv("BRINDLET_STANDIN_COPIER");

    shared_ = std::make_shared<Shared>(home() / "config.json");
    RunStore runs;
    runs.path = home() / "progress.json";
    brindlet::Run run;
    run.start = 17;
    run.who = "Ama";
    run.from = {1, 0.0};
    run.now = {2, 0.5};
    runs.runs.push_back(run);
    shared_->recap.progress_store.replace(std::move(runs));
    shared_->update.configure(update::UpdaterEntry{{"http://127.0.0.1:9"}, signer_->pubkey(), true});
    shared_->update.copy = update::CopyKind::own_copy;
    shared_->update.copy_path = copy_path_;
    shared_->update.start_args = {"/old/place/brindlet", "--minimized", "two words"};

    system_.package_program = home() / "bin" / "brindlet";
    system_.prompt = home() / "bin" / "pkexec";
    system_.cache_folder = [this] { return std::optional<fs::path>(home() / "cache"); };
    system_.run = [](const fs::path& program, const std::vector<std::string>& args) {
      return run_and_wait(program, args);
    };
    system_.launch = [](const fs::path& program, const std::vector<std::string>& args) {
      return launch_detached(program, args);
    };
    system_.end_process = [this](int status) { ended_.push_back(status); };
  }

  const fs::path& home() const { return home_.path(); }
  fs::path records() const { return home() / "records"; }

  // A download of `bytes` signed for 0.1.30, put in the slot.
  void fill_ready(const std::string& bytes, std::optional<std::string> signed_bytes = std::nullopt) {
    update::Release release;
    release.version_text = "0.1.30";
    release.version = *update::parse_version("0.1.30");
    release.url = "http://127.0.0.1:9/brindlet";
    release.signature = signer_->sign_release(signed_bytes.value_or(bytes), "0.1.30");
    shared_->update.ready->replace(update::Downloaded{std::move(release), bytes});
  }

  bool slot_empty() { return !shared_->update.ready->copy().has_value(); }

  Result<void> install() { return install_ready(*shared_, shell_, system_); }

  static brindlet::testing::TempFolder* keys_;
  static brindlet::testing::ReleaseKey* signer_;
  brindlet::testing::TempFolder home_{"brindlet-install"};
  std::string program_bytes_;
  fs::path copy_path_;
  std::shared_ptr<Shared> shared_;
  FakeShell shell_;
  InstallSystem system_;
  std::vector<int> ended_;
};

brindlet::testing::TempFolder* InstallTest::keys_ = nullptr;
brindlet::testing::ReleaseKey* InstallTest::signer_ = nullptr;

TEST_F(InstallTest, TheOwnCopyIsReplacedAndTheNewProgramStartsWithTheFormerArguments) {
  fill_ready(program_bytes_);
  ASSERT_TRUE(install()) << "install failed";
  EXPECT_EQ(file_bytes(copy_path_), program_bytes_);
  EXPECT_EQ(fs::status(copy_path_).permissions() & fs::perms::all, static_cast<fs::perms>(0755));
  auto args = recorded_args(records() / "brindlet.args");
  ASSERT_TRUE(args) << "the new copy never started";
  EXPECT_EQ(*args, (std::vector<std::string>{"--minimized", "two words"}));
  EXPECT_EQ(ended_, std::vector<int>{0});
  EXPECT_TRUE(slot_empty());
  EXPECT_TRUE(updater_folders(home() / "app").empty());
  // The runs were on disk before anything was started.
  EXPECT_NE(file_bytes(home() / "progress.json").find("Ama"), std::string::npos);
  EXPECT_EQ(shell_.instance_steps, (std::vector<std::string>{"placement", "release"}));
}

TEST_F(InstallTest, ASecondCallAfterOneDownloadFails) {
  fill_ready(program_bytes_);
  ASSERT_TRUE(install());
  ended_.clear();
  EXPECT_FALSE(install());
  EXPECT_TRUE(ended_.empty());
}

TEST_F(InstallTest, WithoutADownloadOrAnUpdaterNothingIsInstalled) {
  EXPECT_FALSE(install()) << "empty slot";
  Shared bare(home() / "config.json");
  EXPECT_FALSE(install_ready(bare, shell_, system_)) << "no updater";
  EXPECT_TRUE(shell_.instance_steps.empty());
  EXPECT_FALSE(fs::exists(home() / "progress.json"));
}

// Failures of the own copy's install: each answers a failure with the slot
// empty, leaves no new folder beside the copy, and starts nothing.
struct OwnCopyFailure {
  const char* name;
  std::string bytes;                        // what was downloaded
  std::optional<std::string> signed_bytes;  // what the signature is of, when not the bytes
  enum Place { beside, under_a_file } place = beside;
  bool copy_replaced = false;  // the new bytes are in place all the same
};

TEST_F(InstallTest, AFailedOwnCopyInstallLeavesTheProgramRunning) {
  const std::string program = file_bytes(BRINDLET_STANDIN_PROGRAM);
  const OwnCopyFailure cases[] = {
      {"not a program", "#!/bin/sh\necho not ELF\n", std::nullopt},
      {"a Debian package for an own copy", kDebianBytes, std::nullopt},
      {"the bytes changed after signing", program + "x", program},
      {"the copy's folder is a file", program, std::nullopt, OwnCopyFailure::under_a_file},
      // Passes the first-bytes check and the rename, then cannot be run.
      {"a program that does not start",
       std::string("\x7f"
                   "ELF") +
           "no machine code",
       std::nullopt, OwnCopyFailure::beside, true},
  };
  for (const OwnCopyFailure& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(copy_path_, std::ios::binary | std::ios::trunc) << "the running copy";
    if (c.place == OwnCopyFailure::under_a_file) {
      std::ofstream(home() / "plain", std::ios::binary) << "x";
      shared_->update.copy_path = home() / "plain" / "brindlet";
    } else {
      shared_->update.copy_path = copy_path_;
    }
    shell_.instance_steps.clear();
    fill_ready(c.bytes, c.signed_bytes);
    EXPECT_FALSE(install());
    EXPECT_TRUE(slot_empty());
    EXPECT_TRUE(ended_.empty());
    EXPECT_EQ(file_bytes(copy_path_), c.copy_replaced ? c.bytes : "the running copy");
    EXPECT_TRUE(updater_folders(home() / "app").empty());
    EXPECT_TRUE(updater_folders(home()).empty());
    if (c.copy_replaced) {
      EXPECT_EQ(shell_.instance_steps, (std::vector<std::string>{"placement", "release", "take back"}));
    } else {
      EXPECT_EQ(std::count(shell_.instance_steps.begin(), shell_.instance_steps.end(), "release"), 0);
    }
  }
  EXPECT_FALSE(fs::exists(records() / "brindlet.args"));
}

TEST_F(InstallTest, AFolderTheUserMayNotWriteFailsBeforeAnythingIsWritten) {
  if (is_root()) GTEST_SKIP() << "the system lets root write any folder";
  fill_ready(program_bytes_);
  fs::permissions(home() / "app", fs::perms::owner_read | fs::perms::owner_exec);
  EXPECT_FALSE(install());
  fs::permissions(home() / "app", fs::perms::owner_all);
  EXPECT_EQ(file_bytes(copy_path_), "the running copy");
  EXPECT_TRUE(updater_folders(home() / "app").empty());
  EXPECT_TRUE(ended_.empty());
}

TEST_F(InstallTest, ACopyThatCannotUpdateItselfInstallsNothing) {
  shared_->update.copy = update::CopyKind::other;
  fill_ready(program_bytes_);
  EXPECT_FALSE(install());
  EXPECT_TRUE(slot_empty());
  EXPECT_EQ(file_bytes(copy_path_), "the running copy");
  EXPECT_TRUE(shell_.instance_steps.empty());
}

// The guard is handed to the new program: free while it starts, and taken
// back when it could not start.
TEST_F(InstallTest, TheSingleInstanceGoesToTheNewProgramOrComesBack) {
  const fs::path socket = home() / "guard.sock";
  SingleInstance running = SingleInstance::acquire(socket, {"/", {"brindlet"}});
  ASSERT_EQ(running.role(), SingleInstance::Role::first);
  shell_.instance = &running;
  const HandOverLimits quick{.answer_wait = 300ms};

  fill_ready(std::string("\x7f"
                         "ELF") +
             "no machine code");
  EXPECT_FALSE(install());
  // Held again: a later start finds a listener (which, unserved here, does
  // not answer it).
  EXPECT_EQ(SingleInstance::acquire(socket, {"/", {"brindlet"}}, quick).role(), SingleInstance::Role::refused);

  fill_ready(program_bytes_);
  ASSERT_TRUE(install());
  SingleInstance next = SingleInstance::acquire(socket, {"/", {"brindlet"}}, quick);
  EXPECT_EQ(next.role(), SingleInstance::Role::first);
}

// The Debian package, handed to a stand-in for the privilege prompt.
struct PackageCase {
  const char* name;
  std::string bytes;
  const char* prompt_status;  // what the prompt answers
  bool installed;
};

TEST_F(InstallTest, ThePackageGoesThroughThePromptAndIsNeverKept) {
  shared_->update.copy = update::CopyKind::debian_package;
  fs::copy_file(BRINDLET_STANDIN_PROGRAM, system_.prompt);
  fs::copy_file(BRINDLET_STANDIN_PROGRAM, system_.package_program);
  const PackageCase cases[] = {
      {"installed", kDebianBytes, "0", true},
      {"refused at the prompt", kDebianBytes, "126", false},
      {"the installer failed", kDebianBytes, "1", false},
  };
  for (const PackageCase& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(records());
    fs::create_directories(records());
    ended_.clear();
    shell_.instance_steps.clear();
    ::setenv("BRINDLET_STANDIN_STATUS", c.prompt_status, 1);
    ::setenv("BRINDLET_STANDIN_COPY", (home() / "handed.deb").c_str(), 1);
    ::setenv("BRINDLET_STANDIN_COPIER", system_.prompt.filename().c_str(), 1);
    fill_ready(c.bytes);
    EXPECT_EQ(static_cast<bool>(install()), c.installed);
    EXPECT_TRUE(slot_empty());
    // What the prompt was given, while it ran.
    auto prompt = recorded_args(records() / "pkexec.args");
    ASSERT_TRUE(prompt) << "the prompt never ran";
    ASSERT_EQ(prompt->size(), 4u);
    const fs::path file = (*prompt)[3];
    EXPECT_EQ((std::vector<std::string>(prompt->begin(), prompt->begin() + 3)),
              (std::vector<std::string>{"/usr/bin/apt-get", "install", "-y"}));
    EXPECT_EQ(file.filename(), "brindlet_0.1.30_amd64.deb");
    EXPECT_EQ(file.parent_path().parent_path(), home() / "cache");
    // The installed program runs on its own, a stand-in too: what was
    // handed is read once it has ended, so that nothing of it is still to
    // come (nor lands in the next case).
    if (c.installed) {
      auto started = recorded_args(records() / "brindlet.args");
      ASSERT_TRUE(started) << "the installed program never started";
      EXPECT_EQ(*started, (std::vector<std::string>{"--minimized", "two words"}));
    }
    EXPECT_EQ(file_bytes(home() / "handed.deb"), c.bytes);
    EXPECT_EQ(file_bytes(home() / "handed.deb.mode"), "0600 0700\n") << "the file's and its folder's modes";
    // Gone afterwards, with its folder.
    EXPECT_FALSE(fs::exists(file.parent_path()));
    EXPECT_TRUE(fs::is_empty(home() / "cache"));
    if (c.installed) {
      EXPECT_EQ(ended_, std::vector<int>{0});
      EXPECT_EQ(shell_.instance_steps, (std::vector<std::string>{"placement", "release"}));
    } else {
      EXPECT_TRUE(ended_.empty());
      EXPECT_EQ(shell_.instance_steps, std::vector<std::string>{"placement"});
      EXPECT_FALSE(fs::exists(records() / "brindlet.args"));
    }
  }
}

TEST_F(InstallTest, APackageThatIsNoDebianArchiveNeverReachesThePrompt) {
  shared_->update.copy = update::CopyKind::debian_package;
  fs::copy_file(BRINDLET_STANDIN_PROGRAM, system_.prompt);
  for (const std::string& bytes : {program_bytes_, std::string("!<arch>\nother-member")}) {
    fill_ready(bytes);
    EXPECT_FALSE(install());
    EXPECT_TRUE(slot_empty());
  }
  EXPECT_FALSE(fs::exists(records() / "pkexec.args"));
  EXPECT_FALSE(fs::exists(home() / "cache") && !fs::is_empty(home() / "cache"));
}

// The real end of the process, in a forked child of this test (which shares
// its folders): it exits with status 0 once the new copy has started.
TEST_F(InstallTest, TheProcessEndsWithStatusZeroOnceTheNewCopyRuns) {
  GTEST_FLAG_SET(death_test_style, "fast");
  fill_ready(program_bytes_);
  EXPECT_EXIT(
      {
        system_.end_process = [](int status) { end_process_now(status); };
        (void)install();
        std::fprintf(stderr, "install returned\n");
        std::_Exit(3);
      },
      ::testing::ExitedWithCode(0), "");
  auto args = recorded_args(records() / "brindlet.args");
  ASSERT_TRUE(args) << "the new copy never started";
  EXPECT_EQ(*args, (std::vector<std::string>{"--minimized", "two words"}));
}

// Through the command table, as the page calls it: every failure is the one
// sentence.
TEST_F(InstallTest, TheCommandAnswersTheOneFailureSentence) {
  TaskPool tasks(2);
  RecordingEventSender events;
  CommandHost host(events, shell_, tasks);
  EXPECT_EQ(brindlet::testing::call_command(host, "install_update").body, kFailed) << "before setup";
  host.manage(shared_);
  CommandAnswer empty = brindlet::testing::call_command(host, "install_update");
  EXPECT_EQ(empty.kind, CommandAnswer::Kind::error);
  EXPECT_EQ(empty.body, kFailed);
  fill_ready("not a program");
  EXPECT_EQ(brindlet::testing::call_command(host, "install_update").body, kFailed);
  EXPECT_TRUE(slot_empty());
}

}  // namespace
}  // namespace brindlet
