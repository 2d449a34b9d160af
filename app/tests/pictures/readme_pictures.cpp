// The README's pictures: the whole program run in this process on a private
// X session beside the stand-in game (its life and mana globes drawn), with
// the stand-in trade site serving the repository's own trade data and
// listings. Each picture is written as a PNG into the folder named by
// BRINDLET_PICTURES; tools/screenshots.sh runs this and checks the sizes.
// The main window's tabs are taken at the window's size, what stands over
// the game at the game's size.
#include <gtest/gtest.h>
#include <gtk/gtk.h>

#include <nlohmann/json.hpp>

#include "fake_trade_site.h"
#include "helper/auto_status.h"
#include "platform/linux/desktop_parts.h"
#include "platform/linux/x11_platform.h"
#include "program/app.h"
#include "settings/settings.h"
#include "support/builds_home.h"
#include "support/game_front.h"
#include "support/gtk_shell.h"
#include "support/hud_painter.h"
#include "support/item_copies.h"
#include "support/program_home.h"
#include "support/standin_game.h"
#include "support/test_files.h"
#include "support/web_test.h"
#include "support/x_observer.h"
#include "support/x_session.h"

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>

namespace brindlet {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using testing::pump_for;
using testing::pump_until;
using testing::run_js;
using testing::wait_loaded;

constexpr int kGameWidth = 1600, kGameHeight = 900;
constexpr int kWait = testing::kLongWait;
// The mask form of the chord, for game_in_front; press_chord takes the same keys as keysyms.
constexpr unsigned kCtrlShift = ControlMask | ShiftMask;

std::string test_data(const std::string& name) {
  return testing::read_data_file(std::string(BRINDLET_TEST_DATA) + "/" + name);
}

// An unset or empty variable falls back to a `pictures` folder beside the program: /b/brindlet
// gives /b/pictures.
fs::path pictures_folder() {
  const char* folder = std::getenv("BRINDLET_PICTURES");
  return folder != nullptr && *folder != '\0' ? fs::path(folder) : fs::path(BRINDLET_EXE).parent_path() / "pictures";
}

// Writes the part of the screen at (left, top) of that size as `name`.
bool save_screen(const std::string& name, int left, int top, int width, int height) {
  // Keeps the main loop turning for half a second so that pending drawing reaches the screen
  // first.
  pump_for(500);
  // Reads the root window, so the picture shows whatever stands on the screen there, overlay and
  // game together. Gives null when the area can't be read.
  GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), left, top, width, height);
  if (!shot) return false;
  fs::create_directories(pictures_folder());
  // No place for an error is passed, so a failed write shows up as false and fails the caller's
  // check.
  const bool saved = gdk_pixbuf_save(shot, (pictures_folder() / name).c_str(), "png", nullptr, nullptr);
  g_object_unref(shot);
  return saved;
}

// Put in front of each script by Scene::value and Scene::until. `named` finds visible controls
// whose label, tip, title or text equals the given text exactly. `put` and `pick` send the event
// themselves, because setting a value from a script fires none and the page would not react.
// `opened` catches the error thrown by an engine that doesn't know the selector. `pop` takes the
// last open popover in document order.
constexpr const char* kPage = R"js(
  const says = (node) => (node ? (node.textContent || '').replace(/\s+/g, ' ').trim() : '');
  const shown = (node) => Boolean(node) && !node.closest('[hidden], [inert]');
  const controls = (root) => [...root.querySelectorAll('button, [role="button"], input, textarea, select')].filter(shown);
  const named = (text, root = document) => controls(root)
    .filter((n) => n.getAttribute('aria-label') === text || n.dataset.tip === text || n.title === text || says(n) === text);
  const put = (box, text) => { box.value = text; box.dispatchEvent(new Event('input', { bubbles: true })); };
  const pick = (select, value) => { select.value = value; select.dispatchEvent(new Event('change', { bubbles: true })); };
  const opened = (p) => { try { return Boolean(p) && p.matches(':popover-open'); } catch (e) { return false; } };
  const pop = () => [...document.querySelectorAll('[popover]')].filter(opened).pop() || null;
  const has = (name) => document.body.classList.contains(name);
)js";

// The listings of a fetch answer with maximum life, which the Market's
// search asks for, listed in the last hours rather than when the answer was
// taken.
std::string lately_listed(const std::string& answer) {
  json read = json::parse(answer, nullptr, false);
  json kept = json::array();
  const auto now = std::chrono::system_clock::now();
  // An answer without a result list gives an empty one.
  for (const auto& offer : read.value("result", json::array())) {
    bool life = false;
    for (const auto& mod : offer["item"].value("explicitMods", json::array())) {
      life = life || (mod.is_string() && mod.get<std::string>().find("to maximum Life") != std::string::npos);
    }
    if (!life) continue;
    json changed = offer;
    // Counts the offers kept so far, not the ones read, so dropped offers leave no gap: the first
    // is 23 minutes old, the second 64, the third 105.
    const std::time_t when = std::chrono::system_clock::to_time_t(now - std::chrono::minutes(23 + 41 * kept.size()));
    char text[32];
    // The Z at the end means UTC, hence gmtime and not local time. The text is 20 characters,
    // which fits the buffer.
    std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", std::gmtime(&when));
    changed["listing"]["indexed"] = text;
    kept.push_back(std::move(changed));
  }
  // Replaces the list alone; the answer's other fields stay as they were read.
  read["result"] = kept;
  return read.dump();
}

// The game's HUD as the stand-in draws it: both globes in their frames, as
// the program finds them in the game (full, as when the player starts).
fs::path hud_picture(const fs::path& folder, double life, double mana) {
  Frame frame = testing::draw_hud(kGameWidth, kGameHeight, testing::HudPicture{.life_level = life, .mana_level = mana});
  // Both levels are in the name, so a later picture doesn't overwrite an earlier one: 0.72 and
  // 0.45 give hud-0.720000-0.450000.ppm.
  fs::path path = folder / ("hud-" + std::to_string(life) + "-" + std::to_string(mana) + ".ppm");
  std::ofstream out(path, std::ios::binary);
  // The header of a binary PPM: width, height and highest value, followed by three bytes per pixel
  // with no padding.
  out << "P6\n" << kGameWidth << " " << kGameHeight << "\n255\n";
  for (int y = 0; y < kGameHeight; ++y) {
    for (int x = 0; x < kGameWidth; ++x) {
      const std::uint8_t* p = frame.at(x, y);
      // PPM wants red first while the frame stores blue first, so the bytes go out in reverse. The
      // fourth byte of a pixel is not written.
      out.put(static_cast<char>(p[2])).put(static_cast<char>(p[1])).put(static_cast<char>(p[0]));
    }
  }
  return path;
}

// The widget has a GDK window once it is realized, so this needs a window that has been shown or
// realized.
Window xid(GtkWindow* window) { return gdk_x11_window_get_xid(gtk_widget_get_window(GTK_WIDGET(window))); }

// Everything a script needs during one run of the program. It asks the shell for its state and
// pages while being built, so it is made in on_ready, after the pages have loaded.
struct Scene {
  Scene(GtkShell& shell, testing::XObserver& x) : shell(shell), x(x) {}

  // Stays ahead of `state` and the views: members are initialised in the order they are declared,
  // and those read `shell`.
  GtkShell& shell;
  testing::XObserver& x;
  std::shared_ptr<Shared> state = shell.state();
  WebKitWebView* main = shell.view("main");
  WebKitWebView* overlay = shell.view("overlay");
  WebKitWebView* price = shell.view("price");
  std::unique_ptr<testing::StandinGame> game;
  std::unique_ptr<X11Platform> platform = X11Platform::open();
  // Where the game's client area begins on the screen. Set by game_in_front and used by
  // photograph_game, so the first has to succeed before the second.
  ScreenPoint origin{};
  bool moved = false;

  json value(WebKitWebView* page, const std::string& body) const {
    return testing::page_value(page, std::string(kPage) + body);
  }
  bool until(WebKitWebView* page, const std::string& body, int ms = kWait) const {
    return testing::page_until(page, std::string(kPage) + body, ms);
  }
  // `node` is a JavaScript expression, not a name. The text is cut to 400 characters because it
  // goes into failure messages.
  std::string says(WebKitWebView* page, const std::string& node) const {
    return value(page, "return says(" + node + ").slice(0, 400);").dump();
  }

  bool click_until(int left, int top, const std::function<bool()>& seen) {
    return testing::click_until(x, left, top, seen, kWait);
  }

  // The game at the screen's top left corner, in front, known to the
  // program, and `key` taken.
  bool game_in_front(KeySym key, unsigned modifiers) {
    if (!game || game->window() == 0 || !platform) return false;
    // The window is moved once; later calls leave it in place. XSync has the server handle the
    // move, and the pause gives the window manager time to settle.
    if (!moved) {
      XMoveWindow(x.display(), game->window(), 0, 0);
      XSync(x.display(), False);
      moved = true;
      pump_for(500);
    }
    const auto client = testing::game_in_front(*platform, *state, x, game->window(), key, modifiers, kWait);
    // `origin` keeps its old value when the game can't be brought to the front.
    if (!client) return false;
    origin = *client;
    return true;
  }

  // The main window beside the game, not over it, with the tab of `name`
  // open.
  bool open_tab(const std::string& name) const {
    // Puts the left edge at x = 1640, 40 pixels past the game, so neither covers the other in a
    // picture.
    gtk_window_move(shell.window("main"), kGameWidth + 40, 0);
    // Sends the tab script through value(), so it runs with the helpers of kPage.
    return testing::open_main_tab([&](const std::string& body) { return value(main, body); }, name, kWait);
  }
  bool photograph_main(const std::string& name) const {
    GdkWindow* window = gtk_widget_get_window(GTK_WIDGET(shell.window("main")));
    int left = 0, top = 0;
    gdk_window_get_origin(window, &left, &top);
    return save_screen(name, left, top, gdk_window_get_width(window), gdk_window_get_height(window));
  }
  bool photograph_game(const std::string& name) const {
    return save_screen(name, origin.x, origin.y, kGameWidth, kGameHeight);
  }

  // The overlay's `panel` opened over the game by its key (with Ctrl and
  // Shift), photographed, and put away by the key again.
  void photograph_panel(const std::string& panel, KeySym key, const std::string& name) {
    // An ASSERT leaves this method alone and not the test, so callers wrap the call in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(game_in_front(key, kCtrlShift)) << panel;
    x.press_chord({XK_Control_L, XK_Shift_L, key});
    // The page marks an open panel with a class of that name on its body; waiting for it makes
    // sure the key has worked.
    EXPECT_TRUE(until(overlay, "return has('" + panel + "');"));
    pump_for(1500);
    EXPECT_TRUE(photograph_game(name));
    x.press_chord({XK_Control_L, XK_Shift_L, key});
    // Waits until the panel is gone, or it would stand in the next picture of the game.
    EXPECT_TRUE(until(overlay, "return !has('" + panel + "');"));
  }
};

class ReadmePictures : public ::testing::Test {
 protected:
  // 1600 for the game, a gap of 40, 1120 for the main window and 40 to spare make 2800 pixels. The
  // main window starts at 1640 and so has room up to 2760.
  static void SetUpTestSuite() { testing::XSession::start({kGameWidth + 40 + 1120 + 40, 1000, true}); }

  // Fills the site and writes the settings before run_program starts the program, which then finds
  // both in place.
  void SetUp() override {
    site_.set_data("leagues", R"({"result":[{"id":"Standard","realm":"poe2","text":"Standard"},)"
                              R"({"id":"Hardcore","realm":"poe2","text":"Hardcore"}]})");
    site_.set_data("items", test_data("trade2/history/en-2026-ee2-fixtures/items.json"));
    site_.set_data("stats", test_data("trade2/history/en-2026-ee2-fixtures/stats.json"));
    site_.set_data("static", test_data("trade2/xiletrade/en-US/CurrencyTwo.json"));
    for (const char* file : {"fetch-standard-7-items.json", "fetch-fate-of-the-vaal-20-items.json"}) {
      site_.add_listings(lately_listed(test_data(std::string("trade2/samples/ee2/") + file)));
    }
    setenv("BRINDLET_TRADE_SITE", site_.base().c_str(), 1);
    AppConfig config = default_config();
    config.welcomed = true;
    // Has to match a league in the list given to the site above.
    config.price.league = "Standard";
    // An ofstream doesn't create folders, so this comes before the file is written.
    fs::create_directories(home_.data());
    // The unnamed stream closes at the end of the statement, so the file is complete by the next
    // line.
    std::ofstream(home_.data() / "config.json") << config_file_text(config);
    item_ = root_ / "rare.txt";
    std::ofstream(item_, std::ios::binary) << testing::kRareBodyArmour;
  }

  // Runs the script from on_ready, inside the program's own run(). The script therefore has to
  // wait with the pump helpers, which keep the main loop turning; a plain sleep would stop the
  // program it is watching.
  void run_program(const std::function<void(Scene&)>& script) {
    testing::XObserver x;
    DesktopParts desktop = linux_desktop_parts(true);
    GtkShell shell;
    shell.on_ready = [&] {
      EXPECT_TRUE(wait_loaded(shell.view("main")));
      EXPECT_TRUE(wait_loaded(shell.view("price")));
      EXPECT_TRUE(wait_loaded(shell.view("overlay")));
      Scene scene(shell, x);
      scene.game = std::make_unique<testing::StandinGame>(testing::StandinGame::Options{
          "PathOfExile_x64.exe",
          {"--size", "1600x900", "--picture", hud_picture(root_, 1.0, 1.0).string(), "--item", item_.string()}});
      if (scene.game->window() != 0) {
        // A failed ASSERT in the script returns to this point, so the game is still stopped and
        // the program still told to quit.
        script(scene);
      } else {
        ADD_FAILURE() << "the game did not start";
      }
      scene.game.reset();
      // Without this run() would not return, and the check of its exit code would not be reached.
      shell.on_tray_menu("quit");
    };
    EXPECT_EQ(run({"brindlet"}, shell, desktop), 0);
  }

  fake_trade::FakeTradeSite site_{"8:10:60,15:60:120"};
  testing::ProgramHome home_{"readme-pictures", testing::ProgramHome::Cache::own};
  // Read from home_ and passed on to player_, so these three keep their order.
  const fs::path root_ = home_.root();
  testing::BuildsHome player_{root_};
  fs::path item_;
};

// One run of the program takes all the pictures, in an order that matters: each step leaves the
// windows as the next one needs them.
TEST_F(ReadmePictures, EachPartOfTheProgram) {
  run_program([&](Scene& s) {
    // The Auto helper tab beside the game it reads.
    ASSERT_TRUE(s.open_tab("live"));
    ASSERT_TRUE(s.game_in_front(XK_9, ControlMask)) << "the game did not come to the front";
    s.x.press_chord({XK_Control_L, XK_9});
    // The globes have to be found while they are full, before the next picture lowers them.
    EXPECT_TRUE(pump_until([&] { return current_status(*s.state, nullptr).hud_detected; }, kWait));
    // Then a fight: life at 72%, mana at 45%.
    const std::size_t drawn = s.game->line_count();
    // The line count was taken just before this, so a "drawn" from an earlier picture isn't
    // mistaken for the answer to this one.
    s.game->send("picture " + hud_picture(root_, 0.72, 0.45).string());
    EXPECT_TRUE(testing::game_said(*s.game, "drawn", drawn));
    // The status is known to the program before the page shows it, so the page is waited for as
    // well.
    EXPECT_TRUE(s.until(s.main, "return !says(document.body).includes(tr('Stopped. Nothing will trigger.'));"));
    pump_for(2000);
    EXPECT_TRUE(s.photograph_main("auto-helper.png"));
    // It keeps watching: the default triggers only sound, and life and mana
    // stay above them.

    // A price check over the game.
    ASSERT_TRUE(s.game_in_front(XK_d, ControlMask));
    // 1200 across and 450 down from the game's corner. The pointer is in place before the key is
    // pressed.
    s.x.move_pointer(s.origin.x + kGameWidth * 3 / 4, s.origin.y + kGameHeight / 2);
    s.x.press_chord({XK_Control_L, XK_d});
    // Waits for both the result and the sellers' rows, since the check can be finished before the
    // page has drawn it.
    EXPECT_TRUE(s.until(s.price,
                        "const v = await __BRINDLET__.core.invoke('price_view');"
                        " return v.checks.length > 0 && v.checks[0].state === 'found' &&"
                        " document.querySelectorAll('#sellers .ask').length > 0;"))
        << s.says(s.price, "document.body");
    pump_for(1500);
    EXPECT_TRUE(s.photograph_game("price-check.png"));
    // A click in the game puts the card away.
    const Window price_window = xid(s.shell.window("price"));
    // Clicks at 400 across, well away from where the pointer stood, and waits for the window to
    // go, or the card would show in the later pictures of the game.
    EXPECT_TRUE(s.click_until(s.origin.x + kGameWidth / 4, s.origin.y + kGameHeight / 2,
                              [&] { return !s.x.viewable(price_window); }));

    // The Market tab with the listings of a search.
    ASSERT_TRUE(s.open_tab("market"));
    // `picker` is a function because the list appears after the click and has to be looked up
    // afresh.
    const std::string market =
        "const market = document.getElementById('market');"
        " const picker = () => document.querySelector('.mod-pick');";
    // These scripts return true, or something else such as the text they found, which the failed
    // comparison then prints.
    ASSERT_EQ(s.value(s.main, market + R"js(
      market.querySelector('.adder button').click();
      return true;
    )js"),
              true);
    ASSERT_TRUE(s.until(
        s.main, market + " return opened(picker()) && picker().querySelectorAll('[role=\"option\"]').length > 0;"))
        << s.says(s.main, "document.querySelector('.mod-pick')");
    // The option has to begin with the text, so mods that merely contain it, such as a percentage
    // of maximum life, are passed over.
    ASSERT_EQ(s.value(s.main, market + R"js(
      put(picker().querySelector('input'), 'maximum life');
      const hit = [...picker().querySelectorAll('[role="option"]')].find((o) => says(o).startsWith('# to maximum Life'));
      if (!hit) return says(picker()).slice(0, 300);
      hit.click();
      return true;
    )js"),
              true);
    // Sets 40 in the row's first box. The site's listings were cut down to items with maximum
    // life, so they suit this search.
    ASSERT_EQ(s.value(s.main, market + R"js(
      const row = [...market.querySelectorAll('.filter')].find((r) => says(r).includes('maximum Life'));
      if (!row) return null;
      put(row.querySelector('input'), '40');
      named(tr('Search'), market)[0].click();
      return true;
    )js"),
              true);
    EXPECT_TRUE(
        s.until(s.main,
                "const v = await __BRINDLET__.core.invoke('market_view');"
                " return v.state === 'listed' && document.querySelectorAll('#market article.offer').length > 0;"))
        << s.says(s.main, "document.getElementById('market')");
    pump_for(1500);
    EXPECT_TRUE(s.photograph_main("market.png"));

    // The Builds tab following the game's build planner build.
    ASSERT_TRUE(s.open_tab("builds"));
    const std::string builds = "const builds = document.getElementById('builds');";
    // The script is run again until it returns true, and it clicks in the same pass that finds the
    // button, so there is one click.
    ASSERT_TRUE(s.until(
        s.main, builds + " const b = named(tr('Add a build'), builds)[0]; if (b) b.click(); return Boolean(b);"));
    // Several builds may each have an Add button. From each one this climbs at most five parents
    // and takes the first whose surroundings name Storm Bow; the limit keeps it from reaching a
    // container that holds them all.
    ASSERT_TRUE(s.until(s.main,
                        "const p = pop(); if (!p) return false;"
                        " const add = named(tr('Add'), p).find((n) => { for (let up = n.parentElement, i = 0; up && i "
                        "< 5; up = up.parentElement, i++) {"
                        " if (says(up).includes('Storm Bow')) return true; } return false; });"
                        " if (add) add.click(); return Boolean(add);"))
        << s.says(s.main, "pop()");
    // The popover has to be closed too, or it would cover the tab in the picture.
    EXPECT_TRUE(s.until(s.main, builds + " return pop() === null && says(builds).includes('Storm Bow');"))
        << s.says(s.main, "document.getElementById('builds')");
    pump_for(2000);
    EXPECT_TRUE(s.photograph_main("builds.png"));

    // A note written in the Tools tab, read over the game.
    ASSERT_TRUE(s.open_tab("tools"));
    ASSERT_EQ(s.value(s.main, "App.openTool(2); return true;"), true);
    const std::string pane = "const pane = document.getElementById('tools');";
    ASSERT_TRUE(
        s.until(s.main, pane + " const b = named(tr('New note'), pane)[0]; if (b) b.click(); return Boolean(b);"));
    // Exactly one box of each name, so taking the first one below can't hit the wrong box.
    ASSERT_TRUE(s.until(
        s.main, pane + " return named(tr('Title'), pane).length === 1 && named(tr('Note'), pane).length === 1;"));
    // The doubled backslash leaves \n for JavaScript to turn into a line break; a real line break
    // inside its quotes would be a syntax error.
    ASSERT_EQ(
        s.value(s.main,
                pane + " put(named(tr('Title'), pane)[0], 'Arbiter of Ash');"
                       " put(named(tr('Note'), pane)[0], 'Stand behind the pillars when he raises the hammer.\\n"
                       "Dodge the slam to the left, then hit his back.\\nFire resistance above 75%.'); return true;"),
        true);
    // Gives the typed note a moment to be taken in before the overlay is asked to show it.
    pump_for(1000);
    ASSERT_NO_FATAL_FAILURE(s.photograph_panel("notes", XK_n, "notes-over-game.png"));

    // The stash search panel over the game.
    ASSERT_NO_FATAL_FAILURE(s.photograph_panel("stash", XK_f, "stash-over-game.png"));

    // The Settings tab.
    ASSERT_TRUE(s.open_tab("settings"));
    // No single sign tells that this tab has finished drawing, so it gets a fixed time.
    pump_for(1500);
    EXPECT_TRUE(s.photograph_main("settings.png"));
  });
}

}  // namespace
}  // namespace brindlet
