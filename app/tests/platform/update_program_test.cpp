// The self-update in the whole program, run in this process on a private X
// session against a stand-in update host: a user's own copy (a file in the
// test's folder, named to the program in place of the test program) is
// offered a newer signed release in the bar under the header, "Update now"
// shows the download's progress, and the install puts the release in place
// and starts it; the process end is recorded instead of taken.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "fake_update_server.h"
#include "platform/linux/desktop_parts.h"
#include "support/gtk_shell.h"
#include "support/minisign_keys.h"
#include "support/program_home.h"
#include "support/scoped_variable.h"
#include "support/test_files.h"
#include "support/web_test.h"
#include "support/x_session.h"
#include "update/update_setup.h"
#include "update/updater_config.h"

#include <stdlib.h>
#include <sys/stat.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

namespace brindlet {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::pump_until;
using testing::wait_loaded;

// Long enough for a busy machine under the sanitizers: only a broken run reaches it.
constexpr int kWait = testing::kLongWait;

constexpr const char* kPage = R"js(
  const says = (node) => (node ? (node.textContent || '').replace(/\s+/g, ' ').trim() : '');
  const bar = document.getElementById('update');
  const open = () => Boolean(bar) && bar.classList.contains('open') && !bar.inert;
)js";

using testing::ScopedVariable;

// Holds the release's answer at half its bytes until the test lets it go,
// so that the page is seen mid-download.
class HalfwayGate {
 public:
  explicit HalfwayGate(std::uint64_t half) : half_(half) {}
  void at(std::uint64_t sent) {
    if (sent < half_) return;
    std::unique_lock<std::mutex> held(lock_);
    reached_ = true;
    opened_.wait_for(held, std::chrono::milliseconds(kWait), [this] { return open_; });
  }
  bool reached() {
    std::lock_guard<std::mutex> held(lock_);
    return reached_;
  }
  void open() {
    {
      std::lock_guard<std::mutex> held(lock_);
      open_ = true;
    }
    opened_.notify_all();
  }

 private:
  const std::uint64_t half_;
  std::mutex lock_;
  std::condition_variable opened_;
  bool reached_ = false;
  bool open_ = false;
};

class UpdateProgram : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::XSession::start(); }

  void SetUp() override {
    ASSERT_TRUE(key_.made()) << "minisign could not make the maker's key";
    fs::create_directories(copy_.parent_path());
    std::ofstream(copy_, std::ios::binary) << "the running copy";
    fs::permissions(copy_, fs::perms(0755));
    fs::create_directories(records_);
  }

  int run_program(const std::function<void(GtkShell&)>& script) {
    DesktopParts desktop = linux_desktop_parts(true);
    GtkShell shell;
    shell.on_ready = [&] {
      EXPECT_TRUE(wait_loaded(shell.view("main")));
      script(shell);
      shell.on_tray_menu("quit");
    };
    return run({"brindlet", "--from-the-update-test"}, shell, desktop);
  }

  json value(GtkShell& shell, const std::string& body) {
    return testing::page_value(shell.view("main"), std::string(kPage) + body);
  }
  bool until(GtkShell& shell, const std::string& body, int ms = kWait) {
    return testing::page_until(shell.view("main"), std::string(kPage) + body, ms);
  }
  std::string bar_text(GtkShell& shell) {
    std::string asked;
    for (const auto& r : server_.requests()) asked += "\n  " + r.method + " " + r.path + " Accept: " + r.accept;
    return value(shell, "return bar ? [bar.className, says(bar)] : 'no bar';").dump() + asked;
  }

  testing::ProgramHome home_{"update"};
  testing::ReleaseKey key_{home_.root(), "maker"};
  fake_update::FakeUpdateServer server_;
  const fs::path copy_ = home_.root() / "own" / "brindlet";
  const fs::path records_ = home_.root() / "records";
  const fs::path ended_ = home_.root() / "ended";
  ScopedVariable endpoint_{kUpdateEndpointVariable, server_.url("/latest.json")};
  ScopedVariable pubkey_{kUpdateKeyVariable, key_.pubkey()};
  ScopedVariable copy_named_{kUpdateCopyVariable, copy_.string()};
  ScopedVariable end_{kUpdateEndVariable, ended_.string()};
  ScopedVariable record_{"BRINDLET_STANDIN_RECORD", records_.string()};
};

TEST_F(UpdateProgram, OfferDownloadAndInstall) {
  const std::string release = testing::file_bytes(BRINDLET_STANDIN_PROGRAM);
  ASSERT_GT(release.size(), 1000u);
  const std::string version = testing::next_version();
  server_.set_manifest(testing::manifest_text(
      version, {{"linux-x86_64-binary", {server_.url("/brindlet-" + version), key_.sign_release(release, version)}}}));
  fake_update::Served file;
  file.body = release;
  file.piece_bytes = release.size() / 20;
  server_.serve("/brindlet-" + version, file);
  HalfwayGate gate(release.size() / 2);
  server_.set_pacer([&gate](std::uint64_t sent) { gate.at(sent); });

  int code =
      run_program([&](GtkShell& shell) {
        // The check at start opens the bar with the offer.
        ASSERT_TRUE(
            until(shell, "return open() && says(bar.querySelector('.title')) === 'Brindlet " + version + " is ready';"))
            << bar_text(shell);
        ASSERT_EQ(value(shell, "bar.querySelector('.now').click(); return true;"), true);

        // Halfway, the bar shows the download's share, and its buttons are gone.
        ASSERT_TRUE(pump_until([&] { return gate.reached(); }, kWait)) << bar_text(shell);
        EXPECT_TRUE(until(shell, R"js(
      const share = says(bar.querySelector('.share'));
      return bar.classList.contains('loading') && /^\d+\s*%$/.test(share) && parseInt(share, 10) > 0 &&
        getComputedStyle(bar.querySelector('.now')).display === 'none';
    )js")) << bar_text(shell);
        gate.open();

        // The install put the release over the copy, started it with this
        // start's arguments less the first, and ended the process with 0.
        ASSERT_TRUE(pump_until([&] { return fs::exists(ended_); }, kWait)) << bar_text(shell);
        EXPECT_EQ(testing::file_bytes(ended_), "0\n");
        EXPECT_EQ(testing::file_bytes(copy_), release);
        EXPECT_EQ(fs::status(copy_).permissions() & fs::perms::all, fs::perms(0755));
        ASSERT_TRUE(pump_until([&] { return fs::exists(records_ / "brindlet.args"); }, kWait));
        EXPECT_EQ(testing::file_bytes(records_ / "brindlet.args"), "--from-the-update-test\n");
        for (const auto& entry : fs::directory_iterator(copy_.parent_path())) {
          EXPECT_EQ(entry.path().filename().string().find("-updater-"), std::string::npos) << entry.path();
        }
      });
  EXPECT_EQ(code, 0);

  const auto asked = server_.requests();
  ASSERT_GE(asked.size(), 3u) << "the check at start, the download's own check, the file";
  EXPECT_EQ(asked.back().path, "/brindlet-" + version);
  EXPECT_EQ(asked.back().accept, "application/octet-stream");
}

}  // namespace
}  // namespace brindlet
