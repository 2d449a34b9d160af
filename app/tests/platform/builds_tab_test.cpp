// The Builds tab in the whole program, run in this process on a private X
// session and driven through its real page as a player drives it. The home
// is a player's: the game under a Proton prefix with a build of three
// stages in its build planner and its settings file, two Path of Building
// exports in Documents, a build file in Downloads (support/builds_home.h).
// The trade site is the stand-in on 127.0.0.1 with the real stat list; a
// stand-in xdg-open records what it is handed. What the player does is
// checked where it lands: builds.json, config.json, the planner's files,
// the trash of XDG_DATA_HOME, the opener's log, the site's log and the
// events the page hears. The tab is photographed in English and German.
//
// GLib keeps the first XDG_DATA_HOME it reads for the whole process, so the
// trash of a test lands in its own home only when each test runs in a
// process of its own, as CTest runs them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "fake_trade_site.h"
#include "platform/linux/desktop_parts.h"
#include "settings/settings.h"
#include "support/builds_home.h"
#include "support/fake_build_site.h"
#include "support/gtk_shell.h"
#include "support/program_home.h"
#include "support/shared_trade_data.h"
#include "support/stub_opener.h"
#include "support/test_data.h"
#include "support/test_files.h"
#include "support/web_test.h"
#include "support/x_session.h"

#include <gdk/gdkx.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace brindlet {
namespace {

namespace fs = std::filesystem;
using fake_trade::Endpoint;
using fake_trade::FakeTradeSite;
using nlohmann::json;
using testing::BuildsHome;
using testing::photograph;
using testing::pump_for;
using testing::pump_until;
using testing::run_js;
using testing::wait_loaded;

// Long enough for a busy machine under the sanitizers: only a broken run reaches it.
constexpr int kWait = testing::kLongWait;

// Names the page's parts by what the player reads; put before each script.
// `named` finds the shown controls whose label, tip or text is the text;
// `near` the one of them that stands with `what` (a row's name) and no
// other of its kind; `pop` the popover open now.
constexpr const char* kPage = R"js(
  const builds = document.getElementById('builds');
  const says = (node) => (node ? (node.textContent || '').replace(/\s+/g, ' ').trim() : '');
  const opened = (p) => { try { return p.matches(':popover-open'); } catch (e) { return false; } };
  // Not hidden, not inert, and not in a closed popover or dialog (a control
  // that shows on hover is still there).
  const shown = (node) => Boolean(node) && !node.closest('[hidden], [inert]') &&
    (!node.closest('[popover]') || opened(node.closest('[popover]'))) && (!node.closest('dialog') || node.closest('dialog').open);
  const label = (n) => n.getAttribute('aria-label') || n.dataset.tip || n.title || says(n);
  const controls = (root) => [...root.querySelectorAll('button, [role="button"], input, textarea, select')].filter(shown);
  const named = (text, root = document) => controls(root)
    .filter((n) => n.getAttribute('aria-label') === text || n.dataset.tip === text || n.title === text || says(n) === text);
  const near = (text, what, root = document) => {
    const all = [...new Set(named(text, root).concat(controls(root).filter((n) => (n.getAttribute('aria-label') || '') === text + ' ' + what)))];
    for (const n of all) {
      for (let up = n.parentElement, i = 0; up && up !== root.parentElement && i < 5; up = up.parentElement, i++) {
        if (says(up).includes(what)) {
          if (all.filter((m) => up.contains(m)).length === 1) return n;
          break;
        }
      }
    }
    return null;
  };
  const pop = () => [...document.querySelectorAll('[popover]')].filter(opened).pop() || null;
  const press = (control) => { if (!control) return false; control.click(); return true; };
  const put = (box, text) => { box.value = text; box.dispatchEvent(new Event('input', { bubbles: true })); };
  const key = (box, name) => box.dispatchEvent(new KeyboardEvent('keydown', { key: name, bubbles: true }));
  // The doll's cells of a slot, by their label: the slot's, ", " and the
  // state ("Weapon, ..." is not "Weapon, second set, ...").
  const cells = (slot) => controls(builds).filter((n) => {
    const text = n.getAttribute('aria-label') || says(n);
    return text.startsWith(tr(slot) + ', ') &&
      !['Weapon, second set', 'Other hand, second set'].some((l) => l !== slot && text.startsWith(tr(l) + ', '));
  });
  const cell = (slot) => cells(slot)[0];
  const stagePath = () => [...builds.querySelectorAll('[aria-label]')].find((n) => n.getAttribute('aria-label') === tr('Stage'));
  const stageButtons = () => { const path = stagePath(); return path ? [...path.querySelectorAll('button')] : []; };
  const heard = (name) => (window.heardEvents || []).filter((e) => e === name).length;
)js";

// The program and what a test reaches of it.
struct Scene {
  explicit Scene(GtkShell& shell, fs::path data) : shell(shell), data(std::move(data)) {}

  GtkShell& shell;
  fs::path data;
  WebKitWebView* page = shell.view("main");

  // Answers the script `body` run in the main page after kPage, parsed;
  // null when the script failed.
  json value(const std::string& body) const {
    auto answer = run_js(page, std::string(kPage) + body);
    return answer.ok ? json::parse(answer.value, nullptr, false) : json();
  }
  // Whether the script's answer becomes true within the wait.
  bool until(const std::string& body, int ms = kWait) const {
    return pump_until([&] { return value(body) == true; }, ms);
  }
  // What the tab says, for the messages of failed checks.
  std::string text() const { return value("return says(builds).slice(0, 600);").dump(); }
  std::string popover() const { return value("return says(pop()).slice(0, 600);").dump(); }

  json builds_file() const { return testing::json_file(data / "builds.json"); }
  // The stored build that is in use; null when none.
  json active() const {
    json file = builds_file();
    if (!file.is_object() || !file["active"].is_number()) return json();
    for (const auto& build : file["all"]) {
      if (build["id"] == file["active"]) return build;
    }
    return json();
  }
  // Waits until builds.json holds an active build that passes `test`.
  json until_active(const std::function<bool(const json&)>& test) const {
    json build;
    pump_until(
        [&] {
          build = active();
          return build.is_object() && test(build);
        },
        kWait);
    return build;
  }

  // The Builds tab shown, its page ready, and the "builds" and
  // "build-files" events it hears noted from now on.
  bool open_tab() const {
    if (!until("return document.body.classList.contains('ready') && App.cfg !== null;")) return false;
    value(R"js(
      if (!window.heardEvents) {
        window.heardEvents = [];
        for (const name of ['builds', 'build-files']) await listen(name, () => heardEvents.push(name));
      }
      document.getElementById('tab-builds').click();
      return true;
    )js");
    return until("return App.view === 'builds' && !builds.hidden;");
  }

  // "Add a build", then "Add" on the game's build: it becomes the build in
  // use, on its first stage.
  void follow_the_game_build() const {
    ASSERT_TRUE(until("return press(named(tr('Add a build'), builds)[0]);")) << text();
    ASSERT_TRUE(until("return pop() !== null && near(tr('Add'), 'Storm Bow', pop()) !== null;")) << popover();
    ASSERT_EQ(value("return press(near(tr('Add'), 'Storm Bow', pop()));"), true);
    json build = until_active([](const json& b) { return b["name"] == "Storm Bow"; });
    ASSERT_TRUE(build.is_object()) << builds_file().dump();
    ASSERT_TRUE(until("return pop() === null && stageButtons().length === 3;")) << text();
  }
};

// A rule list as config.json holds it, by the rules' names.
std::vector<std::string> rule_names(const json& rules) {
  std::vector<std::string> names;
  if (rules.is_array()) {
    for (const auto& rule : rules) names.push_back(rule.value("name", std::string("(no name)")));
  }
  return names;
}

class BuildsTab : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { testing::XSession::start(); }

  void SetUp() override {
    BRINDLET_NEEDS_SHARED_DATA();
    testing::serve_english_trade_data(site_);
    setenv("BRINDLET_TRADE_SITE", site_.base().c_str(), 1);
    // Every build link leads to the stand-in's ".test" hosts.
    setenv("BRINDLET_BUILD_SITES", codes_.origin().c_str(), 1);
    // Welcomed, so the guide covers nothing; searching Standard; the
    // default triggers in use.
    AppConfig config = default_config();
    config.welcomed = true;
    config.price.league = "Standard";
    ASSERT_FALSE(config.rules.empty());
    fs::create_directories(home_.data());
    std::ofstream(home_.data() / "config.json") << config_file_text(config);
  }
  void TearDown() override { unsetenv("BRINDLET_BUILD_SITES"); }

  // Runs the program in this process; `script` runs once its main page is
  // loaded, then the program quits.
  void run_program(const std::function<void(Scene&)>& script) {
    DesktopParts desktop = linux_desktop_parts(true);
    GtkShell shell;
    shell.on_ready = [&] {
      EXPECT_TRUE(wait_loaded(shell.view("main")));
      Scene scene(shell, home_.data());
      script(scene);
      shell.on_tray_menu("quit");
    };
    EXPECT_EQ(run({"brindlet"}, shell, desktop), 0);
  }

  // What the opener was handed next, with the count of its arguments; none
  // within the wait.
  std::optional<std::string> next_opened() {
    std::optional<std::string> found;
    pump_until([&] { return (found = opener_.take()).has_value(); }, kWait);
    return found;
  }

  FakeTradeSite site_{"8:10:60,15:60:120"};
  testing::FakeBuildSite codes_;
  testing::ProgramHome home_{"builds-tab", testing::ProgramHome::Cache::own};
  const fs::path root_ = home_.root();
  BuildsHome player_{root_};
  testing::StubOpener opener_{root_};
};

TEST_F(BuildsTab, FollowingTheGameBuildMakesItTheBuildInUseWithItsStagesAndDoll) {
  run_program([&](Scene& s) {
    ASSERT_TRUE(s.open_tab());
    // No builds yet: the empty block invites to follow one.
    EXPECT_TRUE(
        s.until("return says(builds).includes(tr('Follow a build')) &&"
                " named(tr('Add a build'), builds).length === 1 && named(tr(\"Game's builds\"), builds).length === 1;"))
        << s.text();
    EXPECT_FALSE(fs::exists(home_.data() / "builds.json"));

    // "Add a build" lists both folders: the planner's one build of three
    // stages, and the two exports under their file names.
    ASSERT_EQ(s.value("return press(named(tr('Add a build'), builds)[0]);"), true);
    EXPECT_TRUE(
        s.until("const p = pop(); return p !== null && says(p).includes(tr('From the game')) &&"
                " says(p).includes(tr('From Path of Building')) && near(tr('Add'), 'Storm Bow', p) !== null &&"
                " near(tr('Add'), 'Amazon', p) !== null && near(tr('Add'), 'Deadeye', p) !== null;"))
        << s.popover();
    EXPECT_EQ(s.value("return says(pop()).includes(tr('{0} stages', (3).toLocaleString(LOCALE))) ||"
                      " says(pop()).includes(tr('{0} stages', 3));"),
              true)
        << s.popover();

    ASSERT_EQ(s.value("return press(near(tr('Add'), 'Storm Bow', pop()));"), true);
    json build = s.until_active([](const json& b) { return b["name"] == "Storm Bow"; });
    ASSERT_TRUE(build.is_object()) << s.builds_file().dump();
    EXPECT_EQ(build["source"], "game");
    EXPECT_EQ(build["class"], BuildsHome::kPlannerClass);
    EXPECT_EQ(build["author"], BuildsHome::kPlannerAuthor);
    EXPECT_EQ(build["guide"], BuildsHome::kPlannerLink);
    EXPECT_EQ(build["stage"], 0);
    std::vector<std::string> stages;
    for (const auto& stage : build["stages"]) stages.push_back(stage["name"]);
    EXPECT_EQ(stages, BuildsHome::planner_stages());
    ASSERT_EQ(build["stages"].size(), 3u);
    std::vector<std::string> slots;
    for (const auto& gear : build["stages"][0]["gear"]) slots.push_back(gear["slot"]);
    EXPECT_EQ(slots, (std::vector<std::string>{"weapon1", "helmet", "body", "boots", "life_flask"}));

    // The page: the popover closed, the build's name and author in the
    // header, the path of three stages on the first, and the doll with the
    // first stage's five pieces, none of them had.
    EXPECT_TRUE(s.until("return pop() === null && stageButtons().map(says).join('|') === 'Act 1|Act 2|Maps';"))
        << s.text();
    EXPECT_EQ(s.value("return stageButtons().map((b) => b.getAttribute('aria-current'));"),
              json({"step", nullptr, nullptr}));
    EXPECT_EQ(
        s.value("return says(builds).includes('Storm Bow') && says(builds).includes(tr('Guide by {0}', 'Ferra'));"),
        true)
        << s.text();
    EXPECT_TRUE(s.until(
        "return ['Weapon', 'Helmet', 'Body armour', 'Boots', 'Life flask']"
        ".every((slot) => cell(slot) && !cell(slot).disabled && label(cell(slot)) === tr(slot) + ', ' + tr('Missing'))"
        " && ['Gloves', 'Amulet', 'Belt', 'Left ring', 'Right ring', 'Mana flask']"
        ".every((slot) => cell(slot) && cell(slot).disabled);"))
        << s.value("return controls(builds).map(label);").dump();
    EXPECT_EQ(s.value("return says(builds).includes(tr('You have {0} of {1} items for this stage', 0, 5));"), true)
        << s.text();

    // A stage of the path: the next stage's gear, kept in builds.json.
    ASSERT_EQ(s.value("return press(stageButtons()[2]);"), true);
    EXPECT_TRUE(s.active().is_object());
    build = s.until_active([](const json& b) { return b["stage"] == 2; });
    EXPECT_EQ(build["stage"], 2) << s.builds_file().dump();
    EXPECT_TRUE(
        s.until("return stageButtons()[2].getAttribute('aria-current') === 'step' &&"
                " cells('Charm').filter((c) => !c.disabled).length === 1 && cell('Boots') && cell('Boots').disabled;"))
        << s.value("return controls(builds).map(label);").dump();
    EXPECT_GE(s.value("return heard('builds');"), 2);
  });
}

TEST_F(BuildsTab, AMarkReachesBuildsJsonAndTheMarketFinderSearchesTheMarket) {
  run_program([&](Scene& s) {
    ASSERT_TRUE(s.open_tab());
    ASSERT_NO_FATAL_FAILURE(s.follow_the_game_build());

    // The helmet: its base and wanted mods, then "Mark as done".
    ASSERT_EQ(s.value("return press(cell('Helmet'));"), true);
    EXPECT_TRUE(
        s.until("return says(builds).includes('Felt Cap') && says(builds).includes('+30 to maximum Life') &&"
                " says(builds).includes('+15% to Fire Resistance') && named(tr('Mark as done'), builds).length === 1;"))
        << s.text();
    ASSERT_EQ(s.value("return press(named(tr('Mark as done'), builds)[0]);"), true);
    json build = s.until_active([](const json& b) { return b["stages"][0]["done"] == json({"helmet"}); });
    EXPECT_EQ(build["stages"][0]["done"], json({"helmet"})) << s.builds_file().dump();
    EXPECT_EQ(build["stages"][1]["done"], json::array());
    EXPECT_TRUE(
        s.until("return label(cell('Helmet')) === tr('Helmet') + ', ' + tr('You have it') &&"
                " named(tr('Not done'), builds).length === 1 && says(builds).includes(tr('You marked it as done.')) &&"
                " says(builds).includes(tr('You have {0} of {1} items for this stage', 1, 5));"))
        << s.text();

    // The finder asks for the stat list; it comes from the trade site.
    ASSERT_TRUE(
        pump_until([&] { return s.value("return Array.isArray(await invoke('market_mods'));") == true; }, kWait));
    ASSERT_EQ(s.value("return press(named(tr('Find it on the market'), builds)[0]);"), true);
    EXPECT_TRUE(
        s.until("const p = pop(); return p !== null && says(p).includes('maximum Life') &&"
                " says(p).includes('Fire Resistance') && named(tr('Search'), p).length === 1;"))
        << s.popover();
    // What the finder holds is the slot's search: the helmet's category,
    // no unique, and the two wanted lines as the site's stats.
    json search = s.value(
        "const b = await invoke('builds_view'); return await invoke('builds_market', { id: b.build.id, slot: 'helmet' "
        "});");
    ASSERT_TRUE(search.is_object()) << search.dump();
    std::vector<std::string> ids;
    for (const auto& stat : search["stats"]) ids.push_back(stat["id"]);
    EXPECT_EQ(ids, (std::vector<std::string>{"explicit.stat_3299347043", "explicit.stat_3372524247"})) << search.dump();

    // "Search": the Market tab opens and the site is asked for that search.
    ASSERT_EQ(s.value("return press(named(tr('Search'), pop())[0]);"), true);
    EXPECT_TRUE(s.until("return App.view === 'market' && !document.getElementById('market').hidden;"));
    std::vector<fake_trade::LoggedRequest> posted;
    ASSERT_TRUE(pump_until(
        [&] {
          posted = site_.requests(Endpoint::search);
          return !posted.empty();
        },
        kWait));
    EXPECT_EQ(posted[0].target, "/api/trade2/search/poe2/Standard");
    json query = json::parse(posted[0].body, nullptr, false);
    ASSERT_TRUE(query.is_object()) << posted[0].body;
    const std::string body = query.dump();
    for (const char* part : {"explicit.stat_3299347043", "explicit.stat_3372524247", "armour.helmet", "nonunique"}) {
      EXPECT_NE(body.find(part), std::string::npos) << part << " in " << body;
    }
  });
}

TEST_F(BuildsTab, APastedCodeBecomesTheBuildInUseAndSwitchingBackSwapsTheTriggers) {
  const std::string code =
      testing::read_data_file(std::string(BRINDLET_TEST_DATA) + "/pob/codes/monk-13-imported.code.txt");
  std::vector<std::string> first_rules;
  {
    auto config = config_from_text(testing::read_file(home_.data() / "config.json"));
    ASSERT_TRUE(config);
    for (const auto& rule : config->rules) first_rules.push_back(rule.name);
  }
  run_program([&](Scene& s) {
    ASSERT_TRUE(s.open_tab());
    ASSERT_NO_FATAL_FAILURE(s.follow_the_game_build());
    const json game_build = s.active();

    // The code pasted into the add popover with its line break.
    ASSERT_EQ(s.value("return press(named(tr('Add a build'), builds)[0]);"), true);
    const std::string box = "controls(pop()).find((n) => n.placeholder === tr('Paste it here'))";
    ASSERT_TRUE(s.until("return pop() !== null && " + box + " !== undefined;")) << s.popover();
    ASSERT_EQ(s.value("const box = " + box +
                      "; if (box.getAttribute('aria-label') !== tr('From a link or a code')) return null;"
                      "put(box, " +
                      json(code + "\n").dump() +
                      ");"
                      "box.focus(); key(box, 'Enter'); return true;"),
              true)
        << s.popover();
    json build = s.until_active([](const json& b) { return b["source"] == "code"; });
    ASSERT_TRUE(build.is_object()) << s.builds_file().dump();
    EXPECT_FALSE(build["stages"].empty());
    // The game build keeps the triggers that were in place; they stay.
    json file = s.builds_file();
    ASSERT_EQ(file["all"].size(), 2u) << file.dump();
    EXPECT_EQ(file["all"][0]["id"], game_build["id"]);
    EXPECT_EQ(rule_names(file["all"][0]["setup"]["rules"]), first_rules) << file.dump();
    EXPECT_TRUE(s.until("return pop() === null;")) << s.popover();

    // The triggers change as the Auto helper tab saves them: one is left.
    ASSERT_EQ(s.value("App.cfg.rules = App.cfg.rules.slice(0, 1); saveSoon(); return await flushSave();"), true);
    ASSERT_TRUE(pump_until(
        [&] {
          auto config = config_from_text(testing::read_file(home_.data() / "config.json"));
          return config && config->rules.size() == 1;
        },
        kWait));

    // "Your builds" lists both, the code's as "From a code"; picking the
    // game build brings its triggers back and keeps the code's with it.
    ASSERT_EQ(s.value("const picker = controls(builds).find((n) => n.hasAttribute('aria-expanded') &&"
                      " says(n).includes(" +
                      json(build["name"]).dump() +
                      "));"
                      "return press(picker);"),
              true)
        << s.text();
    EXPECT_TRUE(
        s.until("const p = pop(); return p !== null && says(p).includes(tr('From a code')) &&"
                " says(p).includes('Storm Bow');"))
        << s.popover();
    ASSERT_EQ(s.value("const p = pop(); return press(controls(p).find((n) => says(n).includes('Storm Bow')));"), true);
    ASSERT_TRUE(s.until_active([&](const json& b) { return b["id"] == game_build["id"]; }).is_object())
        << s.builds_file().dump();
    std::vector<std::string> now;
    ASSERT_TRUE(pump_until(
        [&] {
          auto config = config_from_text(testing::read_file(home_.data() / "config.json"));
          now.clear();
          if (config) {
            for (const auto& rule : config->rules) now.push_back(rule.name);
          }
          return now == first_rules;
        },
        kWait))
        << testing::read_file(home_.data() / "config.json");
    file = s.builds_file();
    ASSERT_EQ(file["all"].size(), 2u) << file.dump();
    EXPECT_EQ(rule_names(file["all"][1]["setup"]["rules"]), std::vector<std::string>{first_rules[0]}) << file.dump();
    EXPECT_TRUE(s.until("return App.cfg.rules.length === " + std::to_string(first_rules.size()) + ";"));
  });
}

TEST_F(BuildsTab, ALinkIsFetchedFromItsSiteAndALinkToTheRefusedSiteAsksNothing) {
  codes_.serve("/pob/Ch7rono",
               testing::BuildSiteReply{200, testing::read_data_file(std::string(BRINDLET_TEST_DATA) +
                                                                    "/pob/codes/sorceress-chronomancer-97.code.txt")});
  run_program([&](Scene& s) {
    ASSERT_TRUE(s.open_tab());
    ASSERT_TRUE(s.until("return press(named(tr('Add a build'), builds)[0]);")) << s.text();
    const std::string box = "controls(pop()).find((n) => n.placeholder === tr('Paste it here'))";
    ASSERT_TRUE(s.until("return pop() !== null && " + box + " !== undefined;")) << s.popover();

    // A link to the refused site: its text under the box, no request.
    ASSERT_EQ(s.value("const box = " + box +
                      "; put(box, ' https://refused.test/poe2/builds/storm '); key(box, 'Enter');"
                      "return true;"),
              true);
    EXPECT_TRUE(
        s.until("return pop() !== null && [...pop().querySelectorAll('[role=\"alert\"]')].some((n) => shown(n) &&"
                " says(n) === tr(\"Mobalytics doesn't let apps read its pages. Download the build file there, then add "
                "it under Game's builds.\"));"))
        << s.popover();
    EXPECT_TRUE(codes_.requests().empty());
    EXPECT_FALSE(fs::exists(home_.data() / "builds.json"));

    // A link to the code-sharing site: one GET of its code, and the build
    // it holds is the one in use.
    ASSERT_EQ(
        s.value("const box = " + box + "; put(box, 'https://share.test/Ch7rono'); key(box, 'Enter'); return true;"),
        true);
    json build = s.until_active([](const json& b) { return b["source"] == "code"; });
    ASSERT_TRUE(build.is_object()) << s.popover() << s.builds_file().dump();
    EXPECT_FALSE(build["stages"].empty());
    auto asked = codes_.requests();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].method, "GET");
    EXPECT_EQ(asked[0].path, "/pob/Ch7rono");
    EXPECT_TRUE(s.until("return pop() === null && says(builds).includes(" + json(build["name"]).dump() + ");"))
        << s.text();
  });
}

TEST_F(BuildsTab, TheGamesBuildsAreRenamedTakenFromDownloadsTrashedAndTheirFolderOpened) {
  std::vector<json> before;
  for (const auto& name : BuildsHome::planner_files()) {
    before.push_back(json::parse(testing::read_file(player_.planner() / name)));
  }
  const std::string download = testing::read_file(player_.downloads() / BuildsHome::kDownloadFile);
  run_program([&](Scene& s) {
    ASSERT_TRUE(s.open_tab());
    ASSERT_TRUE(s.until("return press(named(tr(\"Game's builds\"), builds)[0]);")) << s.text();
    EXPECT_TRUE(
        s.until("const p = pop(); return p !== null && says(p).includes(tr(\"In the game's build planner\")) &&"
                " says(p).includes('Storm Bow') && says(p).includes(tr('In your Downloads')) &&"
                " near(tr('Add'), 'Frost Witch', p) !== null;"))
        << s.popover();

    // The pen, a new name and Enter: every file's `name` keeps its stage
    // and takes the new build name; nothing else in the files changes.
    ASSERT_EQ(s.value("return press(named(tr('Rename {0}', 'Storm Bow'), pop())[0]);"), true);
    ASSERT_TRUE(s.until("return named(tr('Name'), pop() || document).length === 1;")) << s.popover();
    ASSERT_EQ(
        s.value(
            "const box = named(tr('Name'), pop() || document)[0]; put(box, '  Storm Bow Redux '); key(box, 'Enter');"
            "return true;"),
        true);
    const std::vector<std::string> renamed{"Maps - Storm Bow Redux", "Act 2 - Storm Bow Redux",
                                           "Act 1 - Storm Bow Redux"};
    ASSERT_TRUE(pump_until(
        [&] {
          return json::parse(testing::read_file(player_.planner() / BuildsHome::planner_files()[2]), nullptr, false)
                     .value("name", std::string()) == renamed[2];
        },
        kWait))
        << testing::read_file(player_.planner() / BuildsHome::planner_files()[2]);
    for (std::size_t i = 0; i < before.size(); ++i) {
      json now = json::parse(testing::read_file(player_.planner() / BuildsHome::planner_files()[i]), nullptr, false);
      json expected = before[i];
      expected["name"] = renamed[i];
      EXPECT_EQ(now, expected) << BuildsHome::planner_files()[i];
      // Written back as pretty JSON: two spaces a level, the keys in order,
      // no line end at the end.
      EXPECT_EQ(testing::read_file(player_.planner() / BuildsHome::planner_files()[i]), expected.dump(2));
    }
    EXPECT_TRUE(s.until("return pop() !== null && says(pop()).includes('Storm Bow Redux');")) << s.popover();

    // "Add" of the download copies it into the planner as it is.
    ASSERT_EQ(s.value("return press(near(tr('Add'), 'Frost Witch', pop()));"), true);
    ASSERT_TRUE(pump_until([&] { return fs::exists(player_.planner() / BuildsHome::kDownloadFile); }, kWait))
        << s.popover();
    EXPECT_EQ(testing::read_file(player_.planner() / BuildsHome::kDownloadFile), download);
    EXPECT_TRUE(fs::exists(player_.downloads() / BuildsHome::kDownloadFile));
    EXPECT_TRUE(
        s.until("const p = pop(); return p !== null && !says(p).includes(tr('In your Downloads')) &&"
                " named(tr('Rename {0}', 'Frost Witch'), p).length === 1;"))
        << s.popover();
    EXPECT_GE(s.value("return heard('build-files');"), 2);

    // The cross asks first; "Remove" sends the build's three files to the
    // trash, and the popover comes back without them.
    ASSERT_EQ(s.value("return press(named(tr('Remove {0}', 'Storm Bow Redux'), pop())[0]);"), true);
    ASSERT_TRUE(
        s.until("const d = document.getElementById('ask'); return d.open &&"
                " says(d).includes(tr('Remove {0} from the game?', 'Storm Bow Redux')) &&"
                " (says(d).includes(tr('Its {0} files go to the Recycle Bin.', 3)) ||"
                "  says(d).includes(tr('Its {0} files go to the Recycle Bin.', (3).toLocaleString(LOCALE))));"))
        << s.value("return says(document.getElementById('ask'));").dump();
    ASSERT_EQ(s.value("return press(named(tr('Remove'), document.getElementById('ask'))[0]);"), true);
    const fs::path trash = root_ / "data" / "Trash";
    ASSERT_TRUE(pump_until(
        [&] {
          return std::none_of(BuildsHome::planner_files().begin(), BuildsHome::planner_files().end(),
                              [&](const std::string& name) { return fs::exists(player_.planner() / name); });
        },
        kWait));
    for (const auto& name : BuildsHome::planner_files()) {
      EXPECT_TRUE(fs::is_regular_file(trash / "files" / name)) << name;
      const std::string info = testing::read_file(trash / "info" / (name + ".trashinfo"));
      EXPECT_NE(info.find("[Trash Info]"), std::string::npos) << info;
      EXPECT_NE(info.find("Path="), std::string::npos) << info;
      EXPECT_NE(info.find("/BuildPlanner/" + name), std::string::npos) << info;
    }
    EXPECT_TRUE(fs::exists(player_.planner() / BuildsHome::kDownloadFile));
    EXPECT_TRUE(s.until(
        "const p = pop(); return p !== null && !says(p).includes('Storm Bow') && says(p).includes('Frost Witch');"))
        << s.popover();

    // "Open the folder" hands the planner folder to the opener.
    ASSERT_EQ(s.value("return press(named(tr('Open the folder'), pop())[0]);"), true);
    EXPECT_EQ(next_opened().value_or("(nothing opened)"), "1\n" + player_.planner().string() + "\n");
  });
}

TEST_F(BuildsTab, TheSkillKeysComeFromTheGamesSettingsAndTheTabIsPhotographed) {
  run_program([&](Scene& s) {
    ASSERT_TRUE(s.open_tab());
    EXPECT_EQ(s.value("return await invoke('skill_keys');"), json(BuildsHome::skill_keys()));

    ASSERT_NO_FATAL_FAILURE(s.follow_the_game_build());
    ASSERT_EQ(s.value("return press(cell('Helmet'));"), true);
    ASSERT_TRUE(s.until("return says(builds).includes('Felt Cap');")) << s.text();
    EXPECT_TRUE(photograph(s.shell.window("main"), "builds-en.png"));

    run_js(s.page, "localStorage.setItem('language', 'de'); location.reload(); return null;");
    pump_for(500);
    ASSERT_TRUE(wait_loaded(s.page));
    ASSERT_TRUE(s.open_tab());
    EXPECT_EQ(s.value("return LANG;"), "de");
    ASSERT_TRUE(s.until("return stageButtons().length === 3 && cell('Helmet') !== undefined;")) << s.text();
    ASSERT_EQ(s.value("return press(cell('Helmet'));"), true);
    ASSERT_TRUE(s.until("return says(builds).includes('Felt Cap');")) << s.text();
    EXPECT_TRUE(photograph(s.shell.window("main"), "builds-de.png"));
  });
}

}  // namespace
}  // namespace brindlet
