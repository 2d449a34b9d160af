// What the Auto helper tab shows against what the game draws: the whole
// program in this process, the stand-in game drawing its own HUD at the
// common window sizes, and the tab's shown readings as the player reads
// them.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>
#include <nlohmann/json.hpp>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/linux/desktop_parts.h"
#include "platform/linux/x11_platform.h"
#include "support/gtk_shell.h"
#include "support/standin_game.h"
#include "support/web_test.h"
#include "support/x_session.h"

namespace brindlet {
namespace {

namespace fs = std::filesystem;
using testing::kLongWait;
using testing::pump_for;
using testing::pump_until;
using testing::run_js;
using testing::wait_loaded;

// The shown value of the life and mana panels ("40%"; the helper is not
// started, so no panel shows a reminder in its place).
std::pair<std::string, std::string> shown_readings(WebKitWebView* main) {
  auto got = run_js(main,
                    "const text = (globe) => { const v = document.querySelector('.level-panel.' + globe + ' .value');"
                    " return v ? v.textContent : ''; };"
                    "return [text('life'), text('mana')];");
  if (!got.ok) return {};
  auto list = nlohmann::json::parse(got.value, nullptr, false);
  if (!list.is_array() || list.size() != 2) return {};
  return {list[0].get<std::string>(), list[1].get<std::string>()};
}

// A shown percentage within four points of the drawn fill; the meter reads
// the liquid's column, a little below the drawn surface.
bool reads(const std::string& shown, double drawn) {
  if (shown.empty() || shown.back() != '%') return false;
  char* end = nullptr;
  long value = std::strtol(shown.c_str(), &end, 10);
  return end && *end == '%' && std::abs(static_cast<double>(value) - drawn * 100.0) <= 4.0;
}

class Readings : public ::testing::TestWithParam<std::pair<int, int>> {
 protected:
  // A screen that holds the largest client with its title bar.
  static void SetUpTestSuite() { testing::XSession::start({2560, 1460, true}); }

  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("brindlet-readings-" + std::to_string(getpid()) + "-" + std::to_string(GetParam().first));
    fs::remove_all(root_);
    fs::create_directories(root_ / "run");
    chmod((root_ / "run").c_str(), 0700);
    fs::create_directories(root_ / "data" / "app.brindlet");
    // A player who has closed the welcome guide once.
    std::ofstream(root_ / "data" / "app.brindlet" / "config.json") << R"({"welcomed": true})";
    setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root_ / "run").c_str(), 1);
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path root_;
};

TEST_P(Readings, TheTabShowsWhatTheGameDraws) {
  // Plain variables, not a structured binding: the lambdas below use them,
  // and Debian's clang 14 cannot capture a binding.
  const int W = GetParam().first;
  const int H = GetParam().second;
  const std::string size = std::to_string(W) + "x" + std::to_string(H);
  // The game starts hurt, as it does for a player who starts the program
  // in the middle of a fight.
  testing::StandinGame game({"PathOfExile_x64.exe", {"--size", size, "--hud", "0.4", "0.8"}});
  ASSERT_NE(game.window(), 0u);

  DesktopParts desktop = linux_desktop_parts(true);
  GtkShell shell;
  shell.on_ready = [&] {
    WebKitWebView* main = shell.view("main");
    EXPECT_TRUE(wait_loaded(main));
    auto platform = X11Platform::open();
    [&] {
      ASSERT_TRUE(platform);
      platform->bring_to_front(game.window());
      ASSERT_TRUE(pump_until([&] { return platform->foreground_window() == game.window(); }, kLongWait));

      auto shows = [&](double life, double mana) {
        std::pair<std::string, std::string> seen;
        bool ok = pump_until(
            [&] {
              seen = shown_readings(main);
              return reads(seen.first, life) && reads(seen.second, mana);
            },
            kLongWait);
        EXPECT_TRUE(ok) << "life shows " << seen.first << " where the game draws " << life * 100 << "%, mana shows "
                        << seen.second << " where it draws " << mana * 100 << "%";
      };
      // Globes that are not full teach no colours: the built-in reading
      // holds.
      shows(0.4, 0.8);
      pump_for(3500);  // at least one more detection attempt
      EXPECT_FALSE(shell.state()->settings.app_settings.copy().hud)
          << "a layout was learnt from globes that are not full";
      shows(0.4, 0.8);

      // Full globes, as in town: the layout for this size is found and kept.
      ASSERT_TRUE(game.command("hud 1 1"));
      ASSERT_TRUE(pump_until(
          [&] {
            auto hud = shell.state()->settings.app_settings.copy().hud;
            return hud && hud->client_width == static_cast<std::uint32_t>(W) &&
                   hud->client_height == static_cast<std::uint32_t>(H);
          },
          kLongWait))
          << "no layout found on the stand-in's full globes";
      shows(1.0, 1.0);
      for (auto [life, mana] :
           {std::pair{0.9, 0.6}, std::pair{0.6, 0.45}, std::pair{0.4, 0.35}, std::pair{0.75, 0.2}}) {
        ASSERT_TRUE(game.command("hud " + std::to_string(life) + " " + std::to_string(mana)));
        shows(life, mana);
      }
    }();
    shell.on_tray_menu("quit");
  };
  EXPECT_EQ(run({"brindlet"}, shell, desktop), 0);
}

INSTANTIATE_TEST_SUITE_P(Sizes, Readings,
                         ::testing::Values(std::pair{1280, 720}, std::pair{1920, 1080}, std::pair{2560, 1440}),
                         [](const auto& info) {
                           return std::to_string(info.param.first) + "x" + std::to_string(info.param.second);
                         });

}  // namespace
}  // namespace brindlet
