// The main window's page in the whole program on a private X session: it
// opens on the Auto helper tab, a change in the Settings tab reaches
// config.json, every tab is photographed in English and German, and a
// watched skill slot is kept in config.json.
#include <gtest/gtest.h>

#include "support/test_files.h"

#include "platform/linux/desktop_parts.h"
#include "support/gtk_shell.h"
#include "support/web_test.h"
#include "support/x_session.h"

#include <gdk/gdkx.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <variant>

#include "settings/settings.h"

namespace brindlet {
namespace {

namespace fs = std::filesystem;
using testing::photograph;
using testing::pump_for;
using testing::pump_until;
using testing::read_file;
using testing::run_js;
using testing::wait_loaded;

// Waits in the page until `test` (a JavaScript expression) holds; answers it.
std::string until(WebKitWebView* view, const std::string& test) {
  return run_js(view, "for (let i = 0; i < 200 && !(" + test +
                          "); i++) await new Promise((ok) => setTimeout(ok, 50));\n"
                          "return Boolean(" +
                          test + ");")
      .value;
}

class MainPage : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::XSession::start(); }

  void SetUp() override {
    root_ = fs::temp_directory_path() / ("brindlet-main-page-" + std::to_string(getpid()));
    fs::remove_all(root_);
    fs::create_directories(root_ / "run");
    chmod((root_ / "run").c_str(), 0700);
    setenv("XDG_DATA_HOME", (root_ / "data").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", (root_ / "run").c_str(), 1);
    // Welcomed already, so the guide does not cover the pictures.
    AppConfig config = default_config();
    config.welcomed = true;
    fs::create_directories(folder());
    std::ofstream(folder() / "config.json") << config_file_text(config);
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path folder() const { return root_ / "data" / "app.brindlet"; }

  fs::path root_;
};

void photograph_tabs(WebKitWebView* view, GtkWindow* window, const std::string& language) {
  for (const char* tab : {"live", "builds", "market", "tools", "settings"}) {
    std::string v = tab;
    run_js(view, "document.getElementById('tab-" + v + "').click(); return null;");
    EXPECT_EQ(until(view, "App.view === '" + v +
                              "' && !Main.changing() && [...document.querySelectorAll('main > section')]"
                              ".filter((s) => !s.hidden).length === 1"),
              "true")
        << v;
    EXPECT_TRUE(photograph(window, "page-" + language + "-" + v + ".png"));
  }
}

void drive(GtkShell& shell, const fs::path& folder) {
  WebKitWebView* view = shell.view("main");
  GtkWindow* window = shell.window("main");
  ASSERT_TRUE(wait_loaded(view));
  ASSERT_EQ(until(view, "document.body.classList.contains('ready') && App.cfg !== null"), "true");
  EXPECT_EQ(run_js(view,
                   "return [App.view, document.querySelector('#tabs [aria-selected=\"true\"]').dataset.view, "
                   "document.getElementById('live').hidden, document.getElementById('settings').hidden];")
                .value,
            "[\"live\",\"live\",false,true]");
  EXPECT_EQ(run_js(view, "return document.querySelectorAll('#levels .level-panel').length;").value, "2");

  // A change in the Settings tab goes through save_config into config.json.
  run_js(view, "document.getElementById('tab-settings').click(); return null;");
  ASSERT_EQ(until(view, "App.view === 'settings' && !Main.changing()"), "true");
  // The toast before the change: the save must add none.
  std::string toast_before = run_js(view, "return document.getElementById('toast').textContent;").value;
  run_js(view,
         "const box = document.querySelector('#settings-pane-2 .number input');\n"
         "box.value = '45';\n"
         "box.dispatchEvent(new Event('change'));\n"
         "return null;");
  bool saved = pump_until(
      [&] {
        auto config = config_from_text(read_file(folder / "config.json"));
        return config && config->captures_per_second == 45;
      },
      5000);
  EXPECT_TRUE(saved);
  pump_for(200);
  EXPECT_EQ(run_js(view, "return document.getElementById('toast').textContent;").value, toast_before);

  photograph_tabs(view, window, "en");

  // German: the language is chosen in the page and the page reloads.
  run_js(view, "localStorage.setItem('language', 'de'); location.reload(); return null;");
  pump_for(500);
  ASSERT_TRUE(wait_loaded(view));
  ASSERT_EQ(until(view, "typeof App !== 'undefined' && document.body.classList.contains('ready')"), "true");
  EXPECT_EQ(run_js(view, "return [LANG, document.documentElement.lang, App.view];").value, "[\"de\",\"de\",\"live\"]");
  EXPECT_EQ(run_js(view, "return document.getElementById('tab-settings').textContent === tr('Settings');").value,
            "true");
  photograph_tabs(view, window, "de");
}

TEST_F(MainPage, OpensOnTheAutoHelperTabSavesSettingsAndIsPhotographedInEnglishAndGerman) {
  DesktopParts desktop = linux_desktop_parts(true);
  GtkShell shell;
  shell.on_ready = [&] {
    drive(shell, folder());
    shell.on_tray_menu("quit");
  };
  EXPECT_EQ(run({"brindlet"}, shell, desktop), 0);
}

// The first slot's key is the left mouse button: watching it saves its rule,
// and the page keeps it instead of reloading the settings without it.
void watch_first_skill(WebKitWebView* view, const fs::path& folder) {
  ASSERT_TRUE(wait_loaded(view));
  ASSERT_EQ(until(view,
                  "document.body.classList.contains('ready') && App.cfg !== null && "
                  "document.querySelectorAll('.skill-slot').length === 8"),
            "true");
  run_js(view,
         "document.querySelectorAll('.skill-slot')[0].click();\n"
         "document.querySelector('.skill-panel [role=\"switch\"]').click();\n"
         "return null;");
  auto watched = [](const AppConfig& config) {
    return std::any_of(config.rules.begin(), config.rules.end(), [](const RuleConfig& r) {
      const auto* skill = std::get_if<SkillCondition>(&r.condition.node);
      return skill != nullptr && skill->slot == 0 && r.key == 0x01 && r.id == "skill-1";
    });
  };
  EXPECT_TRUE(pump_until(
      [&] {
        auto config = config_from_text(read_file(folder / "config.json"));
        return config && watched(*config);
      },
      30000))
      << read_file(folder / "config.json");
  // Saved and not taken back: the switch stays on, no refusal is shown.
  EXPECT_EQ(until(view, "!savePending()"), "true");
  EXPECT_EQ(run_js(view,
                   "return [App.cfg.rules.some((r) => r.id === 'skill-1' && r.key === 1), "
                   "document.querySelector('.skill-panel [role=\"switch\"]').getAttribute('aria-checked'), "
                   "document.getElementById('toast').textContent.includes('Pick a key')];")
                .value,
            "[true,\"true\",false]");
  auto config = config_from_text(read_file(folder / "config.json"));
  ASSERT_TRUE(config);
  EXPECT_TRUE(watched(*config));
}

TEST_F(MainPage, WatchingTheFirstSkillSlotKeepsItsLeftButtonRuleInConfigJson) {
  DesktopParts desktop = linux_desktop_parts(true);
  GtkShell shell;
  shell.on_ready = [&] {
    watch_first_skill(shell.view("main"), folder());
    shell.on_tray_menu("quit");
  };
  EXPECT_EQ(run({"brindlet"}, shell, desktop), 0);
}

}  // namespace
}  // namespace brindlet
