// Listens on the callback ports.
//
// The account in the whole program, run in this process on a private X
// session against the stand-in sign-in and maker's services, with the
// stand-in browser as the desktop's opener: the player signs in from the
// main page and the corner shows their initial; a second start with the
// account link opens the account panel; "Sync now" ends with everything up
// to date; a question goes to the service; signing out leaves nothing of
// the account on this PC.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "fake_account_service.h"
#include "platform/credentials.h"
#include "platform/linux/desktop_parts.h"
#include "shell/version.h"
#include "support/gtk_shell.h"
#include "support/program_home.h"
#include "support/scoped_variable.h"
#include "support/secret_service_session.h"
#include "support/sign_in_rig.h"
#include "support/test_files.h"
#include "support/web_test.h"
#include "support/x_session.h"

#include <stdlib.h>

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace brindlet {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::pump_until;
using testing::run_and_pump;
using testing::wait_loaded;

// Long enough for a busy machine under the sanitizers: only a broken run reaches it.
constexpr int kWait = testing::kLongWait;

// Names the parts of the main page by what the player reads.
constexpr const char* kPage = R"js(
  const says = (node) => (node ? (node.textContent || '').replace(/\s+/g, ' ').trim() : '');
  const shown = (node) => Boolean(node) && !node.closest('[hidden], [inert]') && getComputedStyle(node).visibility === 'visible';
  const corner = document.querySelector('#corner > button');
  const panel = document.getElementById('account-panel');
  const named = (text, root = document) => [...root.querySelectorAll('button, [role="button"], textarea')]
    .filter(shown).filter((n) => n.getAttribute('aria-label') === text || says(n) === text);
)js";

using testing::ScopedVariable;

class AccountProgram : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::XSession::start(); }

  // Runs the program in this process; `script` runs once it is up, then it quits.
  int run_program(const std::function<void(GtkShell&)>& script) {
    DesktopParts desktop = linux_desktop_parts(true);
    GtkShell shell;
    shell.on_ready = [&] {
      EXPECT_TRUE(wait_loaded(shell.view("main")));
      script(shell);
      shell.on_tray_menu("quit");
    };
    return run({"brindlet"}, shell, desktop);
  }

  json value(GtkShell& shell, const std::string& body) {
    return testing::page_value(shell.view("main"), std::string(kPage) + body);
  }
  bool until(GtkShell& shell, const std::string& body, int ms = kWait) {
    return testing::page_until(shell.view("main"), std::string(kPage) + body, ms);
  }
  // What the player sees of the account, and what the services were asked.
  std::string page_text(GtkShell& shell) {
    std::string asked;
    for (const auto& r : service_.requests()) {
      asked += "\n  " + r.method + " " + r.target.substr(0, 120) + " " + r.function + " -> " + std::to_string(r.status);
    }
    return value(shell, "return [says(corner), panel.className, says(panel).slice(0, 400)];").dump() + asked;
  }

  // A keyring of the test's own, unlocked, on the desktop's bus, that the
  // program keeps the sign-in in; made before the home, whose folders the
  // program uses.
  testing::SecretServiceSession secrets_;
  bool keyring_ = [this] {
    std::optional<std::string> why = secrets_.start_on_this_bus();
    if (why) ADD_FAILURE() << *why;
    return !why;
  }();
  testing::ProgramHome home_{"account"};
  fake_account::FakeAccountService service_{std::string(kClientId)};
  ScopedVariable sign_in_{"BRINDLET_ACCOUNT_SIGN_IN", service_.base()};
  ScopedVariable maker_{"BRINDLET_ACCOUNT_SERVICE", service_.base()};
  testing::StandinBrowserOnPath browser_{home_.root()};
};

TEST_F(AccountProgram, SignInSyncAskSignOut) {
  const fs::path account_file = home_.data() / "account.json";
  int code =
      run_program([&](GtkShell& shell) {
        // Signed out: the corner offers the sign-in, and its panel's button starts it.
        ASSERT_TRUE(until(shell, "return shown(corner) && says(corner) === 'Sign in';")) << page_text(shell);
        ASSERT_TRUE(until(shell, "corner.click(); return shown(panel);")) << page_text(shell);
        ASSERT_EQ(
            value(shell,
                  "const b = named('Sign in', panel); if (b.length !== 1) return false; b[0].click(); return true;"),
            true)
            << page_text(shell);

        // The stand-in browser went through the authorization to the callback;
        // the corner shows the player's initial and the panel their name.
        ASSERT_TRUE(until(shell, "return says(corner) === 'A';")) << page_text(shell);
        EXPECT_EQ(service_.requests("/oauth/authorize").size(), 1u);
        EXPECT_EQ(service_.codes().size(), 1u);
        json saved = json::parse(testing::file_bytes(account_file), nullptr, false);
        EXPECT_EQ(saved.value("user", ""), "user-1");
        EXPECT_EQ(saved.value("name", ""), "Ada Lovelace");
        // The refresh token went to the keyring, and into no file.
        std::optional<std::string> token = system_credentials().read("app.brindlet/account");
        ASSERT_TRUE(token.has_value());
        EXPECT_TRUE(service_.refresh_token_known(*token));
        EXPECT_EQ(testing::file_bytes(account_file).find(*token), std::string::npos);

        // The first sync after the sign-in pushes this PC's four kinds.
        ASSERT_TRUE(pump_until([&] { return service_.synced("user-1", "market").has_value(); }, kWait));
        EXPECT_TRUE(service_.synced("user-1", "settings").has_value());
        EXPECT_TRUE(service_.synced("user-1", "triggers").has_value());

        // A second start with the account link opens the panel of the signed-in player.
        ASSERT_TRUE(until(shell,
                          "document.body.click(); document.dispatchEvent(new KeyboardEvent('keydown', {key: "
                          "'Escape'})); return !shown(panel);"))
            << page_text(shell);
        EXPECT_EQ(run_and_pump({BRINDLET_EXE, "brindlet://account"}), 0);
        ASSERT_TRUE(until(shell, "return shown(panel) && says(panel).includes('Ada Lovelace');")) << page_text(shell);

        // "Sync now" asks the service again and ends with everything up to date.
        const std::size_t looks = service_.requests("sync:status").size();
        ASSERT_EQ(
            value(shell,
                  "const b = named('Sync now', panel); if (b.length !== 1) return false; b[0].click(); return true;"),
            true)
            << page_text(shell);
        ASSERT_TRUE(pump_until([&] { return service_.requests("sync:status").size() > looks; }, kWait));
        EXPECT_TRUE(until(shell, "return says(panel).includes('Everything is up to date');")) << page_text(shell);

        // A question from the help page reaches the service.
        ASSERT_EQ(
            value(
                shell,
                "const b = named('Ask for help', panel); if (b.length !== 1) return false; b[0].click(); return true;"),
            true)
            << page_text(shell);
        ASSERT_TRUE(until(shell, R"js(
      const box = named('Your question', panel)[0];
      if (!box) return false;
      box.value = 'Where do my saved searches go?';
      box.dispatchEvent(new Event('input', { bubbles: true }));
      const send = named('Send', panel)[0];
      if (!send || send.disabled) return false;
      send.click();
      return true;
    )js")) << page_text(shell);
        ASSERT_TRUE(until(shell, "return says(panel).includes('Sent. You get the answer by email.');"))
            << page_text(shell);
        ASSERT_EQ(service_.questions().size(), 1u);

        // Signing out revokes the sign-in and leaves no account file.
        ASSERT_TRUE(until(shell, R"js(
      const back = named('Back', panel)[0];
      if (back) back.click();
      const out = named('Sign out', panel)[0];
      if (!out) return false;
      out.click();
      return true;
    )js")) << page_text(shell);
        ASSERT_TRUE(until(shell, "return says(corner) === 'Sign in';")) << page_text(shell);
        EXPECT_TRUE(pump_until([&] { return !fs::exists(account_file); }, kWait));
        EXPECT_EQ(service_.revoked(), std::vector<std::string>{*token});
        EXPECT_FALSE(system_credentials().read("app.brindlet/account").has_value());
      });
  EXPECT_EQ(code, 0);
}

}  // namespace
}  // namespace brindlet
